#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test; the last
# line says how many tests skipped, and why (scripts/skipped-tests.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
status=0
# As many tests at once as there are processors (the long ones start first).
ctest --preset default -j "$(nproc)" || status=$?
scripts/skipped-tests.sh build
exit "$status"
