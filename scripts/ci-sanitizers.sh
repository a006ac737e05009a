#!/usr/bin/env bash
# Builds the bench and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (preset "asan") and runs the whole test suite;
# the last line says how many tests skipped, and why.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset asan >/dev/null
cmake --build --preset asan
status=0
ctest --preset asan -j "$(nproc)" || status=$?
scripts/skipped-tests.sh build-asan
exit "$status"
