#!/usr/bin/env python3
"""Draws the pictures of the project `gaugebench new` writes (template/pictures/)
as indexed PNG files, palette entry 0 transparent. Run by hand when a picture
changes; the pictures are committed beside the template."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "scripts"))
import indexed_png  # noqa: E402

PICTURES = Path(__file__).parent / "template" / "pictures"


def write_png(name, width, height, palette, pixel):
    indexed_png.write_png(PICTURES / name, width, height, palette, pixel)


# Face 100 x 50: a dark blue face with a light rim, the strip's slot at the
# top middle and a scale of five ticks (one a setting, 20 pixels apart) below.
FACE = [(0, 0, 0), (20, 32, 64), (210, 220, 235), (1, 1, 1), (250, 200, 40)]


def face(x, y):
    if x < 2 or y < 2 or x >= 98 or y >= 48:
        return 2
    if 40 <= x < 60 and 4 <= y < 28:
        return 3
    if 30 <= y < 34 and (x - 10) % 20 == 0 and 10 <= x <= 90:
        return 4
    return 1


write_png("face.png", 100, 50, FACE, face)

# Strip 16 x 100: five bands of 20 rows, darker to lighter, a white line at
# each band's top; its window is 16 x 20.
STRIP = [(0, 0, 0), (40, 90, 40), (60, 130, 60), (90, 170, 80), (140, 200, 100), (200, 230, 140),
         (250, 250, 250)]
write_png("strip.png", 16, 100, STRIP, lambda x, y: 6 if y % 20 == 0 else 1 + y // 20)
write_png("strip-window.png", 16, 20, STRIP, lambda x, y: 1)

# Pointer 5 x 10: an orange wedge pointing up, transparent around it.
POINTER = [(0, 0, 0), (250, 140, 30)]
write_png("pointer.png", 5, 10, POINTER, lambda x, y: 1 if abs(x - 2) <= y // 2 else 0)
