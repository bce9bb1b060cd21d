#!/usr/bin/env python3
"""Draws Driftline's application icon and writes its desktop entry into packaging/.

Regenerate:  python3 tools/gen_icons.py            (rewrites packaging/)
Verify:      python3 tools/gen_icons.py --check    (exit 1 when a committed file differs)

Writes packaging/icons/hicolor/<N>x<N>/apps/driftline.png at the freedesktop
sizes (16, 22, 24, 32, 48, 64, 128, 256, 512) and packaging/driftline.desktop;
`cmake --install` copies them to share/icons and share/applications.

The picture: a dusk-violet rounded tile, a dark road sweeping through it in one
bend with its white edge lines and amber centre dash, and a cyan booster streak
leaving the bend. Every size is drawn from the same shapes with 4 x 4 samples
per pixel, so small icons stay clean. Pure Python 3 standard library; the same
script always writes the same bytes.
"""

import argparse
import math
import os
import struct
import sys
import zlib

SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)   # pixels per side
SAMPLES = 4                                       # samples per pixel side

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUT = os.path.join(ROOT, "packaging")

DESKTOP = """[Desktop Entry]
Type=Application
Name=Driftline
GenericName=Drift racing game
Comment=Steer with one finger, drift through the bends, fire the booster
Exec=driftline
Icon=driftline
Terminal=false
Categories=Game;ActionGame;
Keywords=drift;racing;car;endless;
StartupNotify=true
"""

# Colours, linear 0..1 RGB.
TOP = (0.36, 0.20, 0.55)       # tile, upper edge: violet
BOTTOM = (0.98, 0.55, 0.25)    # tile, lower edge: dusk orange
ROAD = (0.13, 0.13, 0.16)
LINE = (0.96, 0.96, 0.96)
DASH = (1.00, 0.76, 0.20)
STREAK = (0.016, 0.965, 1.0)   # the blue cube's cyan


def rounded_square(x, y, r):
    """Inside test of the tile: the unit square with corners of radius r."""
    dx = max(abs(x - 0.5) - (0.5 - r), 0.0)
    dy = max(abs(y - 0.5) - (0.5 - r), 0.0)
    return dx * dx + dy * dy <= r * r and abs(x - 0.5) <= 0.5 and abs(y - 0.5) <= 0.5


# The road's centre line: a circle arc through the tile, centre (cx, cy).
CX, CY, R = 1.05, 1.05, 0.78


def road_coords(x, y):
    """Distance from the road's centre line (signed) and the angle along it."""
    dx, dy = x - CX, y - CY
    return math.hypot(dx, dy) - R, math.atan2(dy, dx)


def shade(x, y):
    """Colour and coverage of one sample (x right, y down, both 0..1)."""
    if not rounded_square(x, y, 0.2):
        return None
    t = y
    col = tuple(TOP[i] * (1 - t) + BOTTOM[i] * t for i in range(3))
    d, ang = road_coords(x, y)
    half = 0.17
    if abs(d) < half:
        col = ROAD
        if abs(d) > half - 0.03:
            col = LINE
        elif abs(d) < 0.018 and math.sin(ang * 28) > 0:
            col = DASH
    # The booster streak: a tapered band just outside the bend.
    sd = d + 0.29
    if abs(sd) < 0.045 * max(0.0, math.sin((ang + math.pi) * 1.9)) and y < 0.75:
        col = STREAK
    return col


def render(n):
    rows = []
    for py in range(n):
        row = bytearray()
        for px in range(n):
            acc = [0.0, 0.0, 0.0]
            cover = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = shade((px + (sx + 0.5) / SAMPLES) / n, (py + (sy + 0.5) / SAMPLES) / n)
                    if c is None:
                        continue
                    cover += 1
                    for i in range(3):
                        acc[i] += c[i]
            k = SAMPLES * SAMPLES
            if cover:
                rgb = [round(255 * (a / cover) ** (1 / 2.2)) for a in acc]
            else:
                rgb = [0, 0, 0]
            row += bytes(rgb + [round(255 * cover / k)])
        rows.append(bytes(row))
    return rows


def png(n, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + r for r in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", n, n, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def outputs():
    files = {os.path.join(OUT, "driftline.desktop"): DESKTOP.encode()}
    for n in SIZES:
        files[os.path.join(OUT, "icons", "hicolor", "%dx%d" % (n, n), "apps", "driftline.png")] = png(n, render(n))
    return files


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="compare with the committed files instead of writing")
    args = ap.parse_args()
    stale = []
    for path, data in outputs().items():
        if args.check:
            try:
                with open(path, "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            if not same:
                stale.append(os.path.relpath(path, ROOT))
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    if stale:
        print("gen_icons: out of date (run tools/gen_icons.py): " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
