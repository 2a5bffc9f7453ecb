#!/usr/bin/env python3
"""Draws the map's station icons (26 x 32, 24-bit BMP) into data/bmp."""
import os
import struct
import sys

W, H = 26, 32
COLOURS = {  # body colour per icon: normal, selected, no SN, selected no SN, connected
    1: (40, 90, 200),
    2: (240, 200, 20),
    3: (150, 150, 150),
    4: (240, 140, 30),
    5: (30, 170, 60),
}
WHITE, BLACK = (255, 255, 255), (20, 20, 20)


def pixel(x, y, body):
    # an antenna mast with a round head over a small box
    cx = W // 2
    if 2 <= y <= 10 and (x - cx) ** 2 + (y - 6) ** 2 <= 16:
        return BLACK if (x - cx) ** 2 + (y - 6) ** 2 > 9 else body
    if 10 < y < 20 and abs(x - cx) <= 1:
        return BLACK
    if 19 <= y <= 30 and 3 <= x <= W - 4:
        edge = y in (19, 30) or x in (3, W - 4)
        return BLACK if edge else body
    return WHITE


def bmp(body):
    row = (W * 3 + 3) & ~3
    data = bytearray()
    for y in range(H - 1, -1, -1):
        line = bytearray()
        for x in range(W):
            r, g, b = pixel(x, y, body)
            line += bytes((b, g, r))
        data += line + b"\0" * (row - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return header + info + data


out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "bmp")
os.makedirs(out, exist_ok=True)
for n, colour in COLOURS.items():
    with open(os.path.join(out, "Bitmap%d.bmp" % n), "wb") as f:
        f.write(bmp(colour))
