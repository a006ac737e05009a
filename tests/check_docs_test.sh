#!/usr/bin/env bash
# The documents check must find what it claims to: run on small documents and
# workflows (tests/fixtures/docs/), it passes the good ones and fails the bad
# ones naming each missing path and function.
set -uo pipefail
cd "$(dirname "$0")/.."
check=scripts/check-docs.sh
fixtures=tests/fixtures/docs
failures=0

# The check run once for each set of ARGS: its output and exit status.
declare -A outputs=() statuses=()
run_check() {
  if [ -z "${statuses[$1]+set}" ]; then
    # shellcheck disable=SC2086
    outputs[$1]="$($check $1 2>&1)"
    statuses[$1]=$?
  fi
  output=${outputs[$1]} actual=${statuses[$1]}
}

# expect STATUS "ARGS" [TEXT...]: the check exits with STATUS and its output
# holds every TEXT (a fixed string).
expect() {
  local status="$1" args="$2"
  shift 2
  local output actual
  run_check "$args"
  if [ "$actual" -ne "$status" ]; then
    echo "FAIL: $check $args: exit status $actual, expected $status; output:"
    echo "$output"
    failures=$((failures + 1))
    return
  fi
  for text in "$@"; do
    if ! grep -qF -- "$text" <<<"$output"; then
      echo "FAIL: $check $args: output lacks: $text; output:"
      echo "$output"
      failures=$((failures + 1))
    fi
  done
}

# refuse "ARGS" TEXT...: the output names none of the TEXTs.
refuse() {
  local args="$1" output actual
  shift
  run_check "$args"
  for text in "$@"; do
    if grep -qF -- "$text" <<<"$output"; then
      echo "FAIL: $check $args: output should not name: $text"
      failures=$((failures + 1))
    fi
  done
}

expect 0 "--workflow $fixtures/runs-ci.yml $fixtures/good.md" "every named path and function exists"

expect 1 "--workflow $fixtures/runs-ci.yml $fixtures/wrong.md" \
  "names tests/fixtures/docs/missing.h, which does not exist" \
  "names tests/fixtures/docs/*.nothing, which does not exist" \
  "names absentFunction in tests/fixtures/docs/sample.h, which is not there" \
  "names Sample::absent in tests/fixtures/docs/sample.h, which is not there" \
  "names Other::member in tests/fixtures/docs/sample.h, which is not there" \
  "names tests/fixtures/docs/gone.md, which does not exist" \
  "names AbsentBareName, which is in no source file" \
  "names Sample::absentMember, which is in no source file" \
  "names splitAbsent in tests/fixtures/docs/sample.h, which is not there" \
  "links to tests/fixtures/docs/good.md#no-such-heading, a heading tests/fixtures/docs/good.md does not have" \
  "links to tests/fixtures/docs/wrong.md#nowhere, a heading tests/fixtures/docs/wrong.md does not have" \
  "11 problem(s)"
refuse "--workflow $fixtures/runs-ci.yml $fixtures/wrong.md" "sampleFunction in" "names Sample::member"

expect 1 "--workflow $fixtures/runs-ci.yml $fixtures/pathless.md" "names no repository path at all"
expect 1 "--workflow $fixtures/runs-ci.yml $fixtures/absent.md" "$fixtures/absent.md: no such document"

expect 1 "--workflow $fixtures/no-ci-run.yml $fixtures/good.md" "no-ci-run.yml: no step runs .ci/run"
expect 1 "--workflow $fixtures/not-yaml.yml $fixtures/good.md" "not-yaml.yml: not valid YAML"

# Without documents named it reads the README and every page in docs/.
output="$($check 2>&1)"
for document in README.md docs/commands.md docs/engines.md docs/viewer.md docs/performance.md docs/host-model.md; do
  grep -qF -- "$document" <<<"$output" || { echo "FAIL: the default run does not read $document: $output"; failures=$((failures + 1)); }
done

if [ "$failures" -gt 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "the documents check finds every planted fault"
