#!/usr/bin/env bash
# Builds the Debian package build/package/gaugebench_VERSION_ARCH.deb from
# the default build (cpack -G DEB) and prints its path. Install it with
# `apt-get install ./build/package/gaugebench_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default
rm -f build/package/gaugebench_*.deb
(cd build && cpack -G DEB >/dev/null)
ls build/package/gaugebench_*.deb
