gaugebench-bitmap makes a gauge's bitmap resource from a PNG picture: 8 bits,
palette index 0 pure black (what the host leaves undrawn), a transparent pixel
made pure black, an opaque black one RGB 1, 1, 1, the other colours in the
order they first appear. A small writer of RGBA pictures and a reader of the
bitmap's fields:

  $ cat > png.py <<'PY'
  > import struct, sys, zlib
  > def chunk(kind, data):
  >     return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
  > def write(name, rows):
  >     raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in rows)
  >     ihdr = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
  >     open(name, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))
  > PY
  $ cat > bmp.py <<'PY'
  > import struct, sys
  > b = open(sys.argv[1], "rb").read()
  > size, offset = struct.unpack_from("<I4xI", b, 2)
  > _, w, h, planes, bits, compression, image, _, _, used, _ = struct.unpack_from("<IiiHHIIiiII", b, 14)
  > print(f"{b[:2].decode()} {size} bytes, {w} x {h}, {bits} bits, compression {compression}, {used} colours, pixels at {offset}")
  > if len(sys.argv) > 2:
  >     sys.exit()
  > print("palette", [tuple(b[54 + 4 * i:54 + 4 * i + 3][::-1]) for i in range(used)])
  > stride = (w + 3) & ~3
  > for y in range(h):
  >     print("row", y, list(b[offset + (h - 1 - y) * stride:][:w]))
  > PY
  $ python3 -c '
  > import png
  > clear, black, red, blue = (9, 9, 9, 0), (0, 0, 0, 255), (200, 0, 0, 255), (0, 0, 200, 200)
  > png.write("face.png", [[clear, red, black], [blue, red, clear]])'
  $ gaugebench-bitmap face.png face.bmp
  $ python3 bmp.py face.bmp
  BM 78 bytes, 3 x 2, 8 bits, compression 0, 4 colours, pixels at 70
  palette [(0, 0, 0), (200, 0, 0), (1, 1, 1), (0, 0, 200)]
  row 0 [0, 1, 2]
  row 1 [3, 1, 0]

The same picture always gives the same bytes:

  $ gaugebench-bitmap face.png again.bmp && cmp face.bmp again.bmp

255 colours besides black fit; one more does not, and nothing is written:

  $ python3 -c '
  > import png
  > png.write("fits.png", [[(i, 7, 7, 255) for i in range(1, 256)]])
  > png.write("many.png", [[(i, 7, 7, 255) for i in range(256)], [(0, 8, 7, 255)] * 256])'
  $ gaugebench-bitmap fits.png fits.bmp && python3 bmp.py fits.bmp header
  BM 1334 bytes, 255 x 1, 8 bits, compression 0, 256 colours, pixels at 1078
  $ gaugebench-bitmap many.png many.bmp
  gaugebench-bitmap: many.png: 257 colours; an 8-bit bitmap holds 255 besides transparent black: reduce the picture's colours
  [1]
  $ ls many.bmp
  ls: cannot access 'many.bmp': No such file or directory
  [2]

A file that is not a PNG picture, a missing one, and bad usage:

  $ echo hello > note.png
  $ gaugebench-bitmap note.png note.bmp
  gaugebench-bitmap: note.png: not a PNG file
  [1]
  $ gaugebench-bitmap missing.png out.bmp
  gaugebench-bitmap: missing.png: cannot open: No such file or directory
  [1]
  $ gaugebench-bitmap face.png
  gaugebench-bitmap: expected a PICTURE and a BITMAP, got 1 operands
  Run 'gaugebench-bitmap --help' for usage.
  [2]
  $ gaugebench-bitmap face.png face.png
  gaugebench-bitmap: face.png: is the input face.png (the same file); refusing to overwrite it
  Run 'gaugebench-bitmap --help' for usage.
  [2]

The picture is left as it was:

  $ gaugebench-bitmap face.png face.bmp && cmp face.bmp again.bmp
