#!/usr/bin/env bash
# Builds the fuzz targets (preset "fuzz") and runs each for a bounded time
# (FUZZ_SECONDS, 75 by default), side by side as the processors allow,
# on a starting corpus copied into a temporary folder: the built module, its corrupted
# copies, its resources, its symbol table and hostile ones (a deeply nested C++ name), the
# scenarios and raw requests to the viewer (the composition target starts from nothing:
# any bytes are geometry). Fails on any crash, leak, timeout or memory blow-up, printing
# the input that caused it.
# Needs the built module (scripts/build.sh or scripts/test.sh first).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${FUZZ_SECONDS:-75}
module=${QUANDEL_GAU:-build/quandel.gau}
[ -f "$module" ] || { echo "ci-fuzz: $module is missing; build it first" >&2; exit 1; }

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pe" "$work/resources" "$work/symbols" "$work/scenario" "$work/view" "$work/composition" "$work/model"
build-fuzz/fuzz/write_fuzz_corpus "$module" "$work/pe" "$work/resources" "$work/symbols"
cp "$module" "$work/pe/"
cp scenarios/*.txt "$work/scenario/"
# The host model files the project ships.
cp models/speed-brake.toml "$work/model/"
cp tests/fixtures/trim/scenarios/host-model.toml "$work/model/trim.toml"
cp tests/fixtures/flaps/scenarios/host-model.toml "$work/model/flaps.toml"
# The line tables of the built symbol files, packed as line_table_fuzz reads
# them: four sections, the first three each after its 4-byte size.
mkdir -p "$work/lines"
for sym in "$module.sym" build/trim/trim.gau.sym; do
  [ -f "$sym" ] || continue
  python3 - "$sym" "$work/lines/$(basename "$sym")" <<'PY'
import struct, subprocess, sys, tempfile, os
out = b""
names = [".debug_info", ".debug_abbrev", ".debug_line", ".debug_str"]
with tempfile.TemporaryDirectory() as folder:
    for i, name in enumerate(names):
        path = os.path.join(folder, name)
        subprocess.run(["i686-w64-mingw32-objcopy", "--dump-section", f"{name}={path}", sys.argv[1],
                        os.path.join(folder, "copy")], check=True)
        data = open(path, "rb").read()
        out += (struct.pack("<I", len(data)) if i < 3 else b"") + data
open(sys.argv[2], "wb").write(out)
PY
done
# Whole raw requests as a browser or a script sends them to the viewer.
port=$(sed -n 's/^inline constexpr int kDefaultViewPort = \([0-9]*\);.*/\1/p' bench/support/view_port.h)
[ -n "$port" ] || { echo "ci-fuzz: no kDefaultViewPort in bench/support/view_port.h" >&2; exit 1; }
host="Host: 127.0.0.1:$port"
request() { printf '%b' "$2" >"$work/view/$1"; }
request page "GET / HTTP/1.1\r\n$host\r\n\r\n"
request state "GET /api/state?since=3&overflow=1&have=1-2c HTTP/1.1\r\n$host\r\nRange: bytes=0-9,20-29\r\n\r\n"
request frame "GET /api/frame.png?scale=4&areas=1 HTTP/1.1\r\n$host\r\n\r\n"
post() { request "$1" "POST $2 HTTP/1.1\r\n$host\r\nOrigin: http://127.0.0.1:$port\r\nContent-Type: application/json\r\nContent-Length: ${#3}\r\n\r\n$3"; }
post click /api/click '{"x":10,"y":100}'
post click-area /api/click-area '{"index":2}'
post variable /api/variable '{"token":326,"value":4096}'
post model /api/model '{"rate":10922,"target":16382}'
post run /api/run '{"running":false}'
post step /api/step '{}'
post recording /api/recording '{"on":true}'
post check /api/recording/check '{"check":"variables"}'
request script "GET /api/recording HTTP/1.1\r\n$host\r\n\r\n"
request constants "GET /api/constants HTTP/1.1\r\n$host\r\n\r\n"
request chunked "POST /api/reset HTTP/1.1\r\n$host\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n"

# The targets run side by side, as many at once as there are processors
# (FUZZ_JOBS=N to choose), each for the same bounded time; their results are
# printed in the order below once all have ended.
jobs=${FUZZ_JOBS:-$(nproc)}
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "ci-fuzz: FUZZ_JOBS must be a whole number from 1, not '$jobs'" >&2; exit 2; }
targets=(pe_reader_fuzz resource_decoders_fuzz symbol_reader_fuzz line_table_fuzz scenario_parser_fuzz host_model_fuzz
         view_request_fuzz composition_fuzz)
corpus_of_target() {
  case $1 in
    pe_reader_fuzz) echo "$work/pe" ;;
    resource_decoders_fuzz) echo "$work/resources" ;;
    symbol_reader_fuzz) echo "$work/symbols" ;;
    line_table_fuzz) echo "$work/lines" ;;
    scenario_parser_fuzz) echo "$work/scenario" ;;
    host_model_fuzz) echo "$work/model" ;;
    view_request_fuzz) echo "$work/view" ;;
    composition_fuzz) echo "$work/composition" ;;
  esac
}
fuzz() {
  local target=$1
  build-fuzz/fuzz/"$target" "$(corpus_of_target "$target")" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=1024 -print_final_stats=1 -artifact_prefix="$work/$target-" >"$work/$target.log" 2>&1
  echo $? >"$work/$target.status"
}
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz "$target" &
  running=$((running + 1))
done
wait
status=0
for target in "${targets[@]}"; do
  corpus=$(corpus_of_target "$target") log="$work/$target.log"
  if [ "$(cat "$work/$target.status" 2>/dev/null)" = 0 ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "ci-fuzz: $target: $runs executions in ${seconds} s, corpus $(ls "$corpus" | wc -l) inputs, nothing found"
  else
    echo "ci-fuzz: $target FAILED" >&2
    grep -v '^#[0-9]' "$log" | tail -60 >&2
    for artifact in "$work/$target"-*; do
      [ -f "$artifact" ] || continue
      echo "ci-fuzz: input $(basename "$artifact") ($(stat -c %s "$artifact") bytes), first 512 bytes:" >&2
      od -A x -t x1z -N 512 "$artifact" >&2
    done
    status=1
  fi
done
exit $status
