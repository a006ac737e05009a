#!/usr/bin/env bash
# CI: the programs as a user gets them, outside the build tree.
#  1. cmake --install into a temporary prefix, which is then moved elsewhere
#     (the programs find each other and the module from their own folder);
#     from there: --version, the man page's examples, gaugebench_stats's
#     default module, `gaugebench view` starting the installed viewer, and
#     `man -l` on both pages. The example of another gauge (examples/trim/)
#     passes its scenarios with golden frames there. No program holds a path of the build folder.
#     A copy of the trim fixture, a gauge's own project, is built there with
#     the installed gaugebench package alone (headers, CMake functions,
#     gaugebench-bitmap): the same bytes as the build tree's trim.gau, read by
#     `gaugebench inspect`, its ctest passing with JUnit and HTML reports.
#  2. A prefix that cannot be written fails with CMake's message; a second
#     install repairs a damaged file.
#  3. The Debian package: its fields, its files, its dependencies resolvable
#     by apt (simulated); unpacked with dpkg-deb -x into a scratch folder
#     (never installed on this machine) and run from there.
# Runs after scripts/test.sh, on its build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
source=$PWD
build=$PWD/build

fail() { echo "ci-install: $*" >&2; exit 1; }
step() { echo "ci-install: $*"; }

build_log=$(cmake --build --preset default 2>&1) || fail "the build failed: $build_log"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || fail "no project version in $build/CMakeCache.txt"

work=$(mktemp -d)
viewer_pid=""
cleanup() {
  if [ -n "$viewer_pid" ]; then kill "$viewer_pid" 2>/dev/null; wait "$viewer_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Runs the installed programs under PREFIX from a folder outside the sources.
check_programs() {
  local prefix=$1 module=$1/share/quandel/quandel.gau
  mkdir -p "$work/run" && cd "$work/run"
  for program in gaugebench gaugebench-view gaugebench_stats gaugebench-bitmap; do
    [ "$("$prefix/bin/$program" --version)" = "$program $version" ] || fail "$program --version is not '$program $version'"
  done
  PATH="$prefix/bin:$PATH" gaugebench inspect "$module" >inspect.txt
  grep -q "^Linkage at quandel.gau" inspect.txt || fail "inspect from $prefix shows no Linkage"
  PATH="$prefix/bin:$PATH" gaugebench render "$module" --scale 2 -o at-rest.png
  [ "$(head -c 8 at-rest.png | od -An -tx1 | tr -d ' ')" = "89504e470d0a1a0a" ] || fail "render wrote no PNG"
  # The other gauge installed as an example, with its scenarios and golden frames.
  local trim=$1/share/quandel/examples/trim
  PATH="$prefix/bin:$PATH" gaugebench test "$trim/trim.gau" "$trim" -o trim-frames >trim.txt 2>&1 ||
    fail "the installed trim example fails its scenarios: $(cat trim.txt)"
  grep -q "^2 passed, 0 failed$" trim.txt || fail "the installed trim example ran: $(tail -1 trim.txt)"
  # The flap gauge, whose scenarios need its host model beside them.
  local flaps=$1/share/quandel/examples/flaps
  PATH="$prefix/bin:$PATH" gaugebench test "$flaps/flaps.gau" "$flaps" -o flaps-frames >flaps.txt 2>&1 ||
    fail "the installed flaps example fails its scenarios: $(cat flaps.txt)"
  grep -q "^2 passed, 0 failed$" flaps.txt || fail "the installed flaps example ran: $(tail -1 flaps.txt)"
  cd "$source"
}

# --- 1. cmake --install, then the tree moved --------------------------------
cmake --install "$build" --prefix "$work/first/prefix" >/dev/null
for file in bin/gaugebench bin/gaugebench-view bin/gaugebench_stats bin/gaugebench-bitmap share/quandel/quandel.gau \
            include/gaugebench/gauge.h include/gaugebench/layout.h \
            share/cmake/gaugebench/gaugebench-config.cmake share/cmake/gaugebench/gauge-toolchain.cmake \
            share/quandel/examples/lever-tour.txt share/doc/gaugebench/README.md \
            share/quandel/examples/trim/trim.gau share/quandel/examples/trim/trim-tour.txt \
            share/quandel/examples/trim/host-model.toml share/quandel/host-models/speed-brake.toml \
            share/quandel/examples/flaps/flaps.gau share/quandel/examples/flaps/host-model.toml \
            share/doc/gaugebench/docs/host-model-file.md \
            share/doc/gaugebench/docs/host-model.md share/doc/gaugebench/docs/commands.md \
            share/doc/gaugebench/docs/engines.md share/doc/gaugebench/docs/viewer.md \
            share/doc/gaugebench/docs/performance.md \
            share/man/man1/gaugebench.1.gz share/man/man1/gaugebench_stats.1.gz \
            share/man/man1/gaugebench-bitmap.1.gz; do
  [ -f "$work/first/prefix/$file" ] || fail "cmake --install left out $file"
done
# The symbol image is for debugging the build, not part of what ships.
[ -z "$(find "$work/first/prefix" -name '*.sym')" ] || fail "cmake --install installed a symbol image"
mkdir -p "$work/moved/elsewhere"
mv "$work/first/prefix" "$work/moved/elsewhere/prefix"
prefix=$work/moved/elsewhere/prefix
check_programs "$prefix"

# The man page's examples, with the package's /usr read as this prefix.
cd "$work/run"
examples=$(zcat "$prefix/share/man/man1/gaugebench.1.gz" |
  sed -n '/^\.SH EXAMPLES/,/^\.SH/p' | grep '^gaugebench ' | grep -v ' view ' |
  sed -e 's/\\-/-/g' -e "s#/usr/#$prefix/#g")
[ "$(echo "$examples" | wc -l)" -ge 3 ] || fail "the man page's EXAMPLES section lost its commands"
while IFS= read -r example; do
  PATH="$prefix/bin:$PATH" bash -c "$example" >/dev/null || fail "man page example failed: $example"
done <<<"$examples"
# test's reports from the installed tree: the HTML report with its own
# page, JUnit that follows tests/junit.xsd, one animation per scenario.
PATH="$prefix/bin:$PATH" gaugebench test "$prefix/share/quandel/quandel.gau" "$prefix/share/quandel/examples" \
  -o test-out --report report --junit junit.xml --animation-dir animations >/dev/null ||
  fail "test with its reports failed from $prefix"
for file in index.html report.js report.css report-data.js; do
  [ -s "report/$file" ] || fail "test --report left out $file"
done
xmllint --noout --schema "$source/tests/junit.xsd" junit.xml 2>/dev/null || fail "the JUnit report does not follow tests/junit.xsd"
[ -s animations/lever-tour.webp ] || fail "test --animation-dir wrote no lever-tour.webp"
cd "$source"
step "installed tree runs from $prefix: --version, inspect, render, the trim and flaps examples' scenarios, $(echo "$examples" | wc -l) man page examples, test's reports"

# A gauge's own project built with the installed package alone. The package
# is found from the installed programs on PATH, with no flag; the generator
# comes from the environment (this machine's CI has ninja, and maybe no make).
# The step sits here, not in ctest, because it needs an installed tree, which
# only this script makes: it costs one configure and build of a small gauge.
gauge=$work/my-gauge
cp -r "$source/tests/fixtures/trim" "$gauge"
export CMAKE_GENERATOR=Ninja
(cd "$gauge" && PATH="$prefix/bin:$PATH" cmake -B build) >"$work/gauge.log" 2>&1 ||
  fail "the trim project does not configure with the installed package: $(cat "$work/gauge.log")"
PATH="$prefix/bin:$PATH" cmake --build "$gauge/build" >"$work/gauge.log" 2>&1 ||
  fail "the trim project does not build with the installed package: $(cat "$work/gauge.log")"
unset CMAKE_GENERATOR
cmp -s "$gauge/build/trim.gau" "$build/trim/trim.gau" ||
  fail "trim.gau built with the installed package differs from the build tree's"
[ -s "$gauge/build/trim.gau.sym" ] || fail "the installed package wrote no trim.gau.sym"
PATH="$prefix/bin:$PATH" gaugebench inspect "$gauge/build/trim.gau" >"$work/gauge-inspect.txt" ||
  fail "gaugebench inspect cannot read the trim.gau the installed package built"
grep -q "^Linkage at " "$work/gauge-inspect.txt" && grep -qF "trim indicator (bench fixture)" "$work/gauge-inspect.txt" ||
  fail "inspect does not show the Linkage and gauge name of the installed package's trim.gau: $(cat "$work/gauge-inspect.txt")"
(cd "$gauge/build" && PATH="$prefix/bin:$PATH" ctest --output-on-failure) >"$work/gauge-ctest.log" 2>&1 ||
  fail "the trim project's ctest fails: $(cat "$work/gauge-ctest.log")"
grep -q "100% tests passed, 0 tests failed out of 1" "$work/gauge-ctest.log" ||
  fail "the trim project's ctest ran: $(tail -3 "$work/gauge-ctest.log")"
xmllint --noout --schema "$source/tests/junit.xsd" "$gauge/build/trim.junit.xml" 2>/dev/null ||
  fail "the trim project's ctest wrote no JUnit report that follows tests/junit.xsd"
[ -s "$gauge/build/trim-report/index.html" ] || fail "the trim project's ctest wrote no HTML report"
if leaks=$(grep -rlF "$source" "$gauge/build"); then
  fail "the trim project's build names the source tree $source in: $leaks"
fi
step "a gauge project built with the installed package alone: trim.gau as the build tree's, inspect reads it, its ctest passes"

# The whole path of a new gauge, from the installed prefix alone: the
# transcript that ctest runs against the build tree, with no package named
# in the environment (CMake finds it from bin/ on PATH) and no source file
# in reach.
cp "$source/tests/transcripts/new-gauge.t" "$work/new-gauge.t"
(cd "$work" && env -u gaugebench_DIR PATH="$prefix/bin:$PATH" cram3 --shell=/bin/bash new-gauge.t) >"$work/new-gauge.log" 2>&1 ||
  fail "gaugebench new's project does not build and pass from the installed prefix: $(cat "$work/new-gauge.log")"
step "gaugebench new, configure, build, inspect, ctest: the new gauge passes from the installed prefix"

# gaugebench_stats measures the module installed beside it by default.
stats=$("$prefix/bin/gaugebench_stats" --cold-runs=1 --benchmark_filter='^none$' 2>&1) ||
  fail "gaugebench_stats failed: $stats"
grep -qxF "Module: $prefix/share/quandel/quandel.gau" <<<"$stats" ||
  fail "gaugebench_stats did not measure the installed module: $(echo "$stats" | grep '^Module')"

# `gaugebench view` becomes the installed gaugebench-view and serves the page.
"$prefix/bin/gaugebench" view "$prefix/share/quandel/quandel.gau" --port 0 >"$work/view.out" 2>&1 &
viewer_pid=$!
for _ in $(seq 150); do grep -q "http://127.0.0.1:" "$work/view.out" && break; sleep 0.1; done
port=$(grep -o "http://127.0.0.1:[0-9]*" "$work/view.out" | head -1 | sed 's/.*://')
[ -n "$port" ] || fail "gaugebench view printed no address: $(cat "$work/view.out")"
[ "$(readlink "/proc/$viewer_pid/exe")" = "$prefix/bin/gaugebench-view" ] ||
  fail "gaugebench view runs $(readlink "/proc/$viewer_pid/exe"), not the installed viewer"
exec 3<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /api/state HTTP/1.0\r\nHost: 127.0.0.1:%s\r\n\r\n' "$port" >&3
answer=$(cat <&3)
exec 3<&-
grep -q "^HTTP/1.[01] 200 " <<<"$answer" || fail "the installed viewer answered: $(echo "$answer" | head -1)"
kill "$viewer_pid"
wait "$viewer_pid" || true
viewer_pid=""
step "gaugebench_stats measured the installed module; gaugebench view ran the installed viewer on port $port"

# Both man pages render; gaugebench's carries every command and the scenario
# format, gaugebench_stats's its flags (checked in the page's source without
# its font changes, where no line breaking gets in the way).
command -v man >/dev/null || "$source/scripts/install-packages.sh" man-db >/dev/null
man_text() { zcat "$prefix/share/man/man1/$1.1.gz" | sed -e 's/\\f[BIRP]//g' -e 's/\\[,/]//g' -e 's/\\-/-/g'; }
for page in gaugebench gaugebench_stats; do
  LC_ALL=C MANWIDTH=100 man -l "$prefix/share/man/man1/$page.1.gz" >"$work/$page.txt" 2>"$work/man.err" ||
    fail "man -l $page.1.gz: $(cat "$work/man.err")"
  grep -q "^NAME" "$work/$page.txt" || fail "man -l $page.1.gz shows no NAME section"
done
for text in "gaugebench inspect [OPTIONS] FILE" "gaugebench render [OPTIONS] FILE" \
            "gaugebench play [OPTIONS] FILE SCRIPT" "gaugebench view [OPTIONS] FILE" \
            "expect event EVENT VALUE" "--watch-writes" "--version" "gaugebench_stats (1)"; do
  grep -qF -- "$text" <<<"$(man_text gaugebench)" || fail "the gaugebench man page lacks '$text'"
done
for text in "--module=FILE" "--cold-runs=N" "--benchmark_filter=REGEX" "gaugebench (1)"; do
  grep -qF -- "$text" <<<"$(man_text gaugebench_stats)" || fail "the gaugebench_stats man page lacks '$text'"
done
step "man -l shows both pages"

# No absolute path of the build folder is compiled into the programs.
for program in "$prefix"/bin/*; do
  objcopy -O binary --only-section=.rodata "$program" "$work/rodata"
  ! grep -qaF "$build" "$work/rodata" || fail "$(basename "$program") holds the path $build"
done

# --- 2. A prefix that cannot be written; a damaged install repaired ---------
touch "$work/a-file"
if cmake --install "$build" --prefix "$work/a-file" >"$work/bad.out" 2>&1; then
  fail "cmake --install into a regular file succeeded"
fi
grep -q "CMake Error" "$work/bad.out" || fail "cmake --install into a regular file: $(cat "$work/bad.out")"
cmake --install "$build" --prefix "$work/second" >/dev/null
: >"$work/second/bin/gaugebench"
rm "$work/second/share/quandel/quandel.gau"
cmake --install "$build" --prefix "$work/second" >/dev/null
cmp -s "$work/second/bin/gaugebench" "$build/gaugebench" || fail "a second install left bin/gaugebench damaged"
cmp -s "$work/second/share/quandel/quandel.gau" "$build/quandel.gau" || fail "a second install did not restore the module"
step "an unwritable prefix fails ($(grep -m1 -o 'file cannot create directory: [^ ]*' "$work/bad.out" || echo "CMake Error")); a second install repairs"

# --- 3. The Debian package ---------------------------------------------------
rm -f "$build"/package/gaugebench_*.deb
(cd "$build" && cpack -G DEB) >"$work/cpack.out" 2>&1 || fail "cpack -G DEB: $(cat "$work/cpack.out")"
deb=$(ls "$build"/package/gaugebench_*.deb)
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = gaugebench ] || fail "package name $(field Package)"
[ "$(field Version)" = "$version" ] || fail "package version $(field Version), not $version"
[ "$(field Maintainer)" = "quandel developers <maintainers@quandel.invalid>" ] || fail "maintainer $(field Maintainer)"
# The emulator, libpng and libwebp are linked into the programs; the
# disassembler, loaded only for fault reports, is named by the package itself.
for library in libcapstone libcpp-httplib libbenchmark libstdc++6 libc6; do
  grep -q "$library" <<<"$(field Depends)" || fail "Depends lacks $library: $(field Depends)"
done
# Building a gauge with the package needs these; apt installs Recommends by default.
for recommended in cmake "make | ninja-build" clang g++-mingw-w64-i686-win32; do
  grep -qF "$recommended" <<<"$(field Recommends)" || fail "Recommends lacks $recommended: $(field Recommends)"
done
description=$(field Description)
[ "$(wc -l <<<"$description")" -ge 3 ] && ! grep -q "^ ;" <<<"$description" ||
  fail "the package's description is not a summary and a long text: $description"
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/gaugebench ./usr/bin/gaugebench-view ./usr/bin/gaugebench_stats ./usr/bin/gaugebench-bitmap \
            ./usr/include/gaugebench/gauge.h ./usr/share/cmake/gaugebench/gaugebench-config.cmake \
            ./usr/share/quandel/quandel.gau ./usr/share/quandel/examples/trim/trim.gau \
            ./usr/share/man/man1/gaugebench.1.gz \
            ./usr/share/doc/gaugebench/README.md ./usr/share/doc/gaugebench/docs/commands.md; do
  grep -q " $file\$" <<<"$contents" || fail "the package lacks $file"
done
# apt can satisfy every dependency (a simulation: nothing is installed).
apt-get install --simulate -qq "$deb" >"$work/apt.out" 2>&1 || fail "apt cannot install the package: $(cat "$work/apt.out")"
dpkg-deb -x "$deb" "$work/unpacked"
check_programs "$work/unpacked/usr"
step "$(basename "$deb") ($(stat -c %s "$deb") bytes), Depends: $(field Depends)"
step "unpacked with dpkg-deb -x: inspect and render run from $work/unpacked/usr"
