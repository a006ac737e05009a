#!/usr/bin/env bash
# Installs what is missing, builds the gauge module and the bench's programs
# (the tests are built by scripts/test.sh), shows the
# module as the host finds it, renders the gauge at rest as build/quandel.png,
# runs the scenarios against their golden frames, and plays the lever tour as
# build/lever-tour.webp. It writes only into build/: the README's pictures in
# docs/ are made by scripts/docs-pictures.sh, and the test DocsPictures says
# when a committed one is stale.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default
cmake --build --preset programs
build/gaugebench inspect build/quandel.gau
build/gaugebench render build/quandel.gau --scale 3 -o build/quandel.png
echo "wrote build/quandel.png"
build/gaugebench test build/quandel.gau scenarios -o build/scenarios
build/gaugebench play build/quandel.gau scenarios/lever-tour.txt --scale 3 -o build/scenarios \
  --animation build/lever-tour.webp
