#!/usr/bin/env bash
# gaugebench view end to end: installs what the browser tests need (chromium,
# Node 18 or newer and npm: scripts/install-browser-deps.sh), starts a viewer
# on the built module, one on the trim test gauge and one on the flap test
# gauge with its host model, runs the browser tests
# (Playwright driving Debian's chromium, headless) and the load test against
# them, stops them, and prints "N passed, N failed".
# ESLint checks the page's script and the tests first, as one more test.
# Expects build/gaugebench, build/quandel.gau, build/trim/trim.gau and build/flaps/flaps.gau
# (scripts/test.sh builds them); BUILD_DIR picks another build directory.
# The report test's screenshot goes to BUILD/report.png; with
# UPDATE_SCREENSHOT=1 it replaces the README's docs/report.png instead.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
build=${BUILD_DIR:-build}
case "$build" in /*) build_path=$build ;; *) build_path=$PWD/$build ;; esac

scripts/install-browser-deps.sh || exit 1
for file in gaugebench quandel.gau trim/trim.gau flaps/flaps.gau; do
  if [ ! -e "$build/$file" ]; then
    echo "test-browser: $build/$file is missing; run scripts/test.sh first" >&2
    exit 1
  fi
done
(cd tests/browser && npm ci --no-audit --no-fund --loglevel=error) || exit 1

# The page's script and these tests, linted first (ESLint, pinned in
# tests/browser/package-lock.json; its config names the files).
if ESLINT_USE_FLAT_CONFIG=true tests/browser/node_modules/.bin/eslint --config tests/browser/eslint.config.js \
    --max-warnings 0 bench/view/page tests/browser; then
  echo "ok   lint: ESLint finds nothing in the page's script or the tests"
  lint_passed=1 lint_failed=0
else
  echo "FAIL lint: ESLint found problems in the page or the tests (above)"
  lint_passed=0 lint_failed=1
fi

server_log=$(mktemp)
trim_log=$(mktemp)
flaps_log=$(mktemp)
"$build/gaugebench" view "$build/quandel.gau" --port 0 >"$server_log" 2>&1 &
server=$!
"$build/gaugebench" view "$build/trim/trim.gau" --port 0 >"$trim_log" 2>&1 &
trim_server=$!
"$build/gaugebench" view "$build/flaps/flaps.gau" --port 0 \
  --host-model tests/fixtures/flaps/scenarios/host-model.toml >"$flaps_log" 2>&1 &
flaps_server=$!
cleanup() {
  kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  kill "$trim_server" 2>/dev/null && wait "$trim_server" 2>/dev/null
  kill "$flaps_server" 2>/dev/null && wait "$flaps_server" 2>/dev/null
  rm -f "$server_log" "$trim_log" "$flaps_log"
}
trap cleanup EXIT

# The address a viewer printed (LOG, PID), once it is listening.
viewer_url() {
  local found=""
  for _ in $(seq 100); do
    found=$(grep -o 'http://127\.0\.0\.1:[0-9]*/' "$1" | head -n 1)
    [ -n "$found" ] && break
    kill -0 "$2" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$found" ]; then
    echo "test-browser: the viewer did not start:" >&2
    cat "$1" >&2
    return 1
  fi
  echo "$found"
}
url=$(viewer_url "$server_log" "$server") && trim_url=$(viewer_url "$trim_log" "$trim_server") &&
  flaps_url=$(viewer_url "$flaps_log" "$flaps_server") || {
  echo "0 passed, 1 failed"
  exit 1
}
echo "test-browser: viewers at $url (quandel.gau), $trim_url (trim.gau) and $flaps_url (flaps.gau)"

passed=$lint_passed
failed=$lint_failed
# run_suite SUITE [URL MODULE]: the quandel.gau viewer unless told otherwise.
run_suite() {
  local output result
  output=$(cd tests/browser && VIEW_URL="${2:-$url}" GAUGEBENCH="$build_path/gaugebench" \
    GAUGE_MODULE="$build_path/${3:-quandel.gau}" timeout 240 node "$1" 2>&1)
  echo "$output"
  result=$(printf '%s\n' "$output" | grep -E '^RESULT passed=[0-9]+ failed=[0-9]+$' | tail -n 1)
  if [ -z "$result" ]; then
    echo "FAIL $1 did not finish"
    failed=$((failed + 1))
    return
  fi
  passed=$((passed + $(echo "$result" | sed -E 's/.*passed=([0-9]+).*/\1/')))
  failed=$((failed + $(echo "$result" | sed -E 's/.*failed=([0-9]+).*/\1/')))
}

started=$(date +%s)
run_suite view.test.mjs
run_suite load.test.mjs
run_suite trim.test.mjs "$trim_url" trim/trim.gau
run_suite flaps.test.mjs "$flaps_url" flaps/flaps.gau
# The HTML report of a failing run, and its screenshot.
screenshot=$build_path/report.png
[ "${UPDATE_SCREENSHOT:-0}" = 1 ] && screenshot=$PWD/docs/report.png
REPORT_SCREENSHOT=$screenshot SCENARIOS=$PWD/scenarios run_suite report.test.mjs

# Each viewer must have lived through all of it, and stop cleanly when asked.
stop_viewer() {
  local pid=$1 log=$2 name=$3
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    if wait "$pid"; then
      echo "ok   viewer ($name): stops cleanly on SIGTERM"
      passed=$((passed + 1))
    else
      echo "FAIL viewer ($name): exit status $? on SIGTERM"
      failed=$((failed + 1))
    fi
  else
    echo "FAIL viewer ($name): it is no longer running"
    cat "$log"
    failed=$((failed + 1))
  fi
}
stop_viewer "$server" "$server_log" quandel.gau
stop_viewer "$trim_server" "$trim_log" trim.gau
stop_viewer "$flaps_server" "$flaps_log" flaps.gau
echo "test-browser: $(($(date +%s) - started)) s"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
