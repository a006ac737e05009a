#!/usr/bin/env bash
# Installs the Debian packages that the build (bench, tests, quandel.gau and
# the man pages), scripts/build.sh and scripts/package.sh need, when any is
# missing (python3-yaml: the documents check, scripts/check-docs.sh;
# python3-cram: the command-line transcripts in tests/transcripts/; man-db:
# the test that reads the man pages as `man -l` shows them; gdb: the tests
# that drive it against `play --gdb`; lcov: genhtml reads the coverage
# tracefiles; libdwarf-dev: the symbol file's line table). The
# browser tests install their own (scripts/install-browser-deps.sh), and so do
# the sanitizer and fuzz builds (scripts/ci-extra.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-packages.sh \
  cmake ninja-build make pkg-config g++ clang \
  g++-mingw-w64-i686-win32 binutils-mingw-w64-i686 \
  libunicorn-dev libcapstone-dev libdwarf-dev libpng-dev zlib1g-dev libwebp-dev \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libcli11-dev nlohmann-json3-dev libcpp-httplib-dev libtomlplusplus-dev \
  help2man man-db file dpkg-dev libxml2-utils python3-yaml python3-cram \
  gdb lcov
