#!/usr/bin/env python3
"""Draws the application's bundle icons into this folder.

The picture: a light identity card, with a person symbol and three text lines, on a dark blue
square with rounded corners; everything outside the rounded corners is fully transparent.

Only the Python standard library is used, so the icons can be redrawn on any machine:
    python3 config/desktop-icons/draw-icons.py
Shapes are signed distance fields in unit coordinates, so every size is drawn from the same
geometry with one-pixel anti-aliased edges rather than scaled down from a large bitmap.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

BACKGROUND = (22, 52, 112)   # dark blue
CARD = (241, 245, 250)       # light card
PERSON = (37, 88, 170)       # person symbol
LINES = (148, 163, 184)      # text lines


def rounded_rect(x, y, left, top, right, bottom, radius):
    """Signed distance from (x, y) to a rounded rectangle (negative inside)."""
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - radius


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


# Layers from bottom to top: (colour, distance function).
LAYERS = [
    (BACKGROUND, lambda x, y: rounded_rect(x, y, 0.0, 0.0, 1.0, 1.0, 0.19)),
    (CARD, lambda x, y: rounded_rect(x, y, 0.13, 0.23, 0.87, 0.77, 0.07)),
    # The person: a head and the shoulders below it, cut off by the card's photo frame.
    (PERSON, lambda x, y: circle(x, y, 0.315, 0.425, 0.075)),
    (PERSON, lambda x, y: max(rounded_rect(x, y, 0.20, 0.53, 0.43, 0.74, 0.10), y - 0.665)),
    # Three text lines, the last one shorter.
    (LINES, lambda x, y: rounded_rect(x, y, 0.50, 0.375, 0.79, 0.425, 0.025)),
    (LINES, lambda x, y: rounded_rect(x, y, 0.50, 0.475, 0.79, 0.525, 0.025)),
    (LINES, lambda x, y: rounded_rect(x, y, 0.50, 0.575, 0.70, 0.625, 0.025)),
]


def coverage(distance, pixel):
    """Area of a pixel covered by a shape, from the distance to its edge at the pixel's centre."""
    return min(max(0.5 - distance / pixel, 0.0), 1.0)


def render(size):
    pixel = 1.0 / size
    rows = []
    for j in range(size):
        row = bytearray()
        y = (j + 0.5) * pixel
        for i in range(size):
            x = (i + 0.5) * pixel
            r = g = b = a = 0.0
            for colour, shape in LAYERS:
                c = coverage(shape(x, y), pixel)
                if c == 0.0:
                    continue
                # "over" compositing in premultiplied form
                r = colour[0] * c + r * (1 - c)
                g = colour[1] * c + g * (1 - c)
                b = colour[2] * c + b * (1 - c)
                a = c + a * (1 - c)
            if a > 0.0:
                row += bytes((round(r / a), round(g / a), round(b / a), round(a * 255)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(rows):
    size = len(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico(images):
    """An ICO file whose entries are PNG images (readable by every current desktop)."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for size, data in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return header + entries + blobs


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    cache = {}

    def image(size):
        if size not in cache:
            cache[size] = png(render(size))
        return cache[size]

    write("32x32.png", image(32))
    write("128x128.png", image(128))
    write("128x128@2x.png", image(256))
    write("icon.png", image(512))
    write("icon.ico", ico([(s, image(s)) for s in (16, 24, 32, 48, 64, 128, 256)]))


if __name__ == "__main__":
    main()
