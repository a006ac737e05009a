#!/usr/bin/env bash
# Says how many tests the last ctest run in BUILD (default: build/) skipped,
# and why: ctest lists the skipped tests but not GoogleTest's reasons, which
# stand only in its log (BUILD/Testing/Temporary/LastTest.log). One line for
# one reason; otherwise the count, then each reason with its count. Prints
# nothing when no test skipped.
set -euo pipefail
cd "$(dirname "$0")/.."

log="${1:-build}/Testing/Temporary/LastTest.log"
[ -f "$log" ] || exit 0
# A skipped test's output holds "FILE:LINE: Skipped", then the reason.
marker=':[0-9]+: Skipped$'
count=$(grep -cE "$marker" "$log" || true)
[ "$count" -gt 0 ] || exit 0
reasons=$(grep -A1 -E "$marker" "$log" | grep -vE -e "$marker" -e '^--$' |
  sed 's/^$/(no reason given)/' | sort | uniq -c | sort -rn)
if [ "$(wc -l <<<"$reasons")" -eq 1 ]; then
  echo "$count tests skipped: $(sed -E 's/^ *[0-9]+ //' <<<"$reasons")"
else
  echo "$count tests skipped:"
  sed -E 's/^ *([0-9]+) /  \1: /' <<<"$reasons"
fi
