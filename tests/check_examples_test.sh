#!/usr/bin/env bash
# The examples check must find what it claims to: a document whose examples
# the transcripts run with the same output passes; one with differing output,
# a command no transcript runs, or an unmarked command line fails, naming each.
set -uo pipefail
cd "$(dirname "$0")/.."
check=scripts/check-examples.py
fixtures=tests/fixtures/examples
failures=0

output="$($check "$fixtures/good.md" 2>&1)" || { echo "FAIL: good.md: $output"; failures=$((failures + 1)); }

output="$($check "$fixtures/bad.md" 2>&1)"
status=$?
[ "$status" -eq 1 ] || { echo "FAIL: bad.md: exit status $status, expected 1"; failures=$((failures + 1)); }
for text in \
  "bad.md:3: \`build/gaugebench test build/quandel.gau scenarios\` shows other output than in documented-examples.t" \
  "bad.md:11: no transcript runs \`gaugebench render build/quandel.gau -o never.png\`" \
  "bad.md:17: \`gaugebench inspect FILE\` is run by no transcript and not marked <!-- not run: REASON -->"; do
  grep -qF -- "$text" <<<"$output" || { echo "FAIL: bad.md: output lacks: $text"; echo "$output"; failures=$((failures + 1)); }
done

# Without arguments it reads the README and every page in docs/.
output="$($check 2>&1)"
for document in README.md docs/commands.md docs/engines.md docs/viewer.md docs/performance.md; do
  grep -qF -- "$document" <<<"$output" || { echo "FAIL: the default run does not read $document: $output"; failures=$((failures + 1)); }
done

[ "$failures" -eq 0 ] && echo "check-examples finds every planted fault"
exit $((failures > 0))
