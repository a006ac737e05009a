#!/usr/bin/env bash
# Runs the project's scenarios over quandel.gau with --coverage, prints the
# three figures, turns the tracefile into HTML with lcov's genhtml (when it is
# installed), and fails when a line or a branch of gauge/'s own code went
# unreached, the routines no host action calls aside: those are listed in
# scripts/coverage-exclusions.txt, one a line with the reason, and in the
# README.
# Usage: scripts/check-coverage.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build}")
out="$build/coverage"
mkdir -p "$out"
"$build/gaugebench" test "$build/quandel.gau" scenarios -o "$out/frames" --coverage "$out/quandel.info" |
  grep '^coverage: '
if command -v genhtml >/dev/null; then
  # The tracefile names sources from gauge/, where the module was built.
  (cd gauge && genhtml --quiet --branch-coverage -o "$out/html" "$out/quandel.info")
  echo "check-coverage: HTML in $out/html/index.html"
fi

python3 - "$out/quandel.info" scripts/coverage-exclusions.txt <<'PY'
import re, sys
tracefile, exclusions = sys.argv[1], sys.argv[2]
excluded = {}
for line in open(exclusions):
    line = line.strip()
    if line and not line.startswith("#"):
        name, _, reason = line.partition(" ")
        excluded[name] = reason.strip()

missed, used = [], set()
for record in open(tracefile).read().split("end_of_record"):
    source = re.search(r"^SF:(.*)$", record, re.M)
    if not source or source.group(1).startswith("../"):
        continue  # the kit's headers are not gauge/'s code
    source = source.group(1)
    # Each routine spans from its line to the next routine's.
    starts = sorted((int(l), n) for l, n in re.findall(r"^FN:(\d+),(.*)$", record, re.M))
    def routine(number):
        owner = None
        for start, name in starts:
            if start <= number:
                owner = name
        return owner
    unreached = [(int(l), "line") for l in re.findall(r"^DA:(\d+),0$", record, re.M)]
    unreached += [(int(l), "branch " + b + "/" + w)
                  for l, b, w in re.findall(r"^BRDA:(\d+),(\d+),(\d+),(?:0|-)$", record, re.M)]
    for number, what in sorted(unreached):
        owner = routine(number)
        if owner in excluded:
            used.add(owner)
        else:
            missed.append(f"{source}:{number}: {what} never reached (in {owner})")
for name in sorted(excluded):
    if name in used:
        print(f"check-coverage: excluded {name}: {excluded[name]}")
for line in missed:
    print("check-coverage: " + line, file=sys.stderr)
if missed:
    print(f"check-coverage: {len(missed)} lines or branches of gauge/ unreached; add the scenario that reaches "
          "them (or, for a routine no host action calls, an exclusion with its reason)", file=sys.stderr)
    sys.exit(1)
print("check-coverage: every line and branch of gauge/ is reached, exclusions aside")
PY
