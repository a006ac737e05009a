#!/usr/bin/env bash
# Makes the README's pictures of the gauge from the built module and bench:
# quandel.png (the gauge at rest, three times enlarged), quandel-areas.png
# (its mouse areas and the overflow view) and lever-tour.webp (the lever tour,
# scenarios/lever-tour.txt, animated). They go into DIR, docs/ by default:
# run it after a change that alters them and commit the result. The test
# DocsPictures makes them into a folder of its own and fails while a
# committed one differs. GAUGEBENCH and QUANDEL_GAU name the programs to use
# (default: build/gaugebench and build/quandel.gau).
set -euo pipefail
source=$(realpath "$(dirname "$0")/..")
# Paths given are taken from the caller's folder.
out=$(realpath -m -- "${1:-$source/docs}")
gaugebench=$(realpath -m -- "${GAUGEBENCH:-$source/build/gaugebench}")
module=$(realpath -m -- "${QUANDEL_GAU:-$source/build/quandel.gau}")
cd "$source"
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT

mkdir -p "$out"
"$gaugebench" render "$module" --scale 3 -o "$out/quandel.png"
"$gaugebench" render "$module" --scale 3 --areas --overflow -o "$out/quandel-areas.png"
"$gaugebench" play "$module" scenarios/lever-tour.txt --scale 3 -o "$frames" \
  --animation "$out/lever-tour.webp" >/dev/null
echo "wrote $out/quandel.png, $out/quandel-areas.png and $out/lever-tour.webp"
