#!/usr/bin/env python3
"""Writes the program icon (src/platform/win32/orvanta.ico): the application's mark in seven sizes,
16 to 256 pixels, as PNG images in one ICO file. Pure Python, so it runs anywhere:

    python3 tools/make_icon.py src/platform/win32/orvanta.ico
"""
import math
import struct
import sys
import zlib

SIZES = [16, 24, 32, 48, 64, 128, 256]
ACCENT = (0x1F, 0x5F, 0xE0)
SAMPLES = 4  # per axis, for antialiasing


def lighter(c, f):
    return tuple(min(255, int(v * f)) for v in c)


def darker(c, f):
    return tuple(int(v / f) for v in c)


TOP = lighter(ACCENT, 1.18)
BOTTOM = darker(ACCENT, 1.25)


def inside_rounded(x, y, s, r):
    cx = min(max(x, r), s - r)
    cy = min(max(y, r), s - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def on_mark(x, y, s):
    """Whether the point lies on the white mark: an open ring, a rising stroke and a centre dot."""
    m = s * 0.24
    cx = cy = s / 2
    radius = (s - 2 * m) / 2
    half = s * 0.055
    d = math.hypot(x - cx, y - cy)
    angle = math.degrees(math.atan2(cy - y, x - cx)) % 360
    # The arc runs from 60 degrees for 290 degrees (counter-clockwise), leaving a gap at the upper right.
    if abs(d - radius) <= half and 60 <= angle <= 350:
        return True
    # Round caps of the arc ends.
    for a in (60, 350):
        ex = cx + radius * math.cos(math.radians(a))
        ey = cy - radius * math.sin(math.radians(a))
        if math.hypot(x - ex, y - ey) <= half:
            return True
    # The rising stroke from the centre to past the ring's upper right corner.
    tx, ty = cx + radius + s * 0.02, cy - radius - s * 0.02
    vx, vy = tx - cx, ty - cy
    t = max(0.0, min(1.0, ((x - cx) * vx + (y - cy) * vy) / (vx * vx + vy * vy)))
    if math.hypot(x - (cx + t * vx), y - (cy + t * vy)) <= half:
        return True
    return d <= s * 0.07


def render(s):
    rows = []
    r = s * 0.24
    for py in range(s):
        row = bytearray([0])
        for px in range(s):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    if not inside_rounded(x, y, s, r):
                        continue
                    if on_mark(x, y, s):
                        col = (255, 255, 255)
                    else:
                        t = (x + y) / (2 * s)
                        col = tuple(TOP[i] + (BOTTOM[i] - TOP[i]) * t for i in range(3))
                    acc[0] += col[0]
                    acc[1] += col[1]
                    acc[2] += col[2]
                    acc[3] += 1
            n = SAMPLES * SAMPLES
            if acc[3] == 0:
                row += bytes([0, 0, 0, 0])
            else:
                row += bytes([int(acc[0] / acc[3]), int(acc[1] / acc[3]), int(acc[2] / acc[3]),
                              int(255 * acc[3] / n)])
        rows.append(bytes(row))
    return png(s, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = sys.argv[1]
    images = [render(s) for s in SIZES]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip(SIZES, images):
        dim = 0 if s >= 256 else s
        data += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    data += b"".join(images)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
