`inspect` lists the resources, and `--json` holds them too, field for field:

  $ gaugebench inspect "$QUANDEL_GAU" | grep -A1 '^  RT_BITMAP 0x4500'
    RT_BITMAP 0x4500 language 1033 size 217592
      51 x 4164, 8 bits, planes 1, compression 0, stride 52, biSizeImage 216528

  $ gaugebench inspect "$QUANDEL_GAU" --json | python3 -c '
  > import json, sys
  > for r in json.load(sys.stdin)["resources"]:
  >     b = r.get("bitmap")
  >     print(r["typeLabel"], r["idLabel"], r["size"], *((b["width"], b["height"], b["bitCount"]) if b else ()))'
  RT_BITMAP 0x1000 14592 74 178 8
  RT_BITMAP 0x2000 12080 71 153 8
  RT_BITMAP 0x4000 1172 10 9 8
  RT_BITMAP 0x4500 217592 51 4164 8
  RT_BITMAP 0x4503 11620 51 203 8
  RT_VERSION 0x1 600
