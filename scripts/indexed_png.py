"""Writes small indexed PNG pictures, palette entry 0 transparent: the pictures
of the test gauges and of the project `gaugebench new` writes are drawn with it
(tests/fixtures/trim/make_pictures.py, kit/template-pictures.py)."""
import struct
import zlib
from pathlib import Path


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def write_png(path: Path, width, height, palette, pixel):
    """pixel(x, y) gives a palette index, y from the top row; index 0 is transparent."""
    rows = b"".join(b"\0" + bytes(pixel(x, y) for x in range(width)) for y in range(height))
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0))
    png += chunk(b"PLTE", b"".join(bytes(colour) for colour in palette))
    png += chunk(b"tRNS", b"\0")
    png += chunk(b"IDAT", zlib.compress(rows, 9))
    png += chunk(b"IEND", b"")
    path.write_bytes(png)
