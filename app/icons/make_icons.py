#!/usr/bin/python3
# Draws the window's icon at 32 and 16 pixels, and the same drawing scalable (blocklab.svg, for
# desktops and software centres): a picture cut into blocks of gray levels, with the top-left
# coefficient of each block marked, in a 16-colour palette. Run with Debian's python3 (it needs
# PIL): /usr/bin/python3 app/icons/make_icons.py
from pathlib import Path

from PIL import Image

HERE = Path(__file__).resolve().parent

# 16 colours: a frame, the mark, and a gray ramp.
FRAME = (24, 48, 96)
MARK = (240, 140, 20)
RAMP = [(v, v, v) for v in (0, 24, 48, 72, 96, 120, 144, 168, 192, 216, 240, 255)]
PALETTE = [FRAME, MARK, (255, 255, 255), (60, 90, 150)] + RAMP
assert len(PALETTE) == 16


def level(bx, by, blocks):
    """Gray of block (bx, by): a diagonal ramp, light at the bottom right."""
    t = (bx + by) / (2 * (blocks - 1))
    return 4 + round(t * (len(RAMP) - 1))


def draw(size):
    img = Image.new("P", (size, size), 0)
    flat = []
    for c in PALETTE:
        flat.extend(c)
    img.putpalette(flat)
    blocks = 4
    cell = (size - 2) // blocks   # at least one pixel of frame on each side
    start = (size - blocks * cell) // 2
    mark = max(1, cell // 4)
    px = img.load()
    for by in range(blocks):
        for bx in range(blocks):
            g = level(bx, by, blocks)
            for y in range(cell):
                for x in range(cell):
                    xx, yy = start + bx * cell + x, start + by * cell + y
                    edge = size >= 32 and (x == cell - 1 or y == cell - 1)
                    if x < mark and y < mark:
                        px[xx, yy] = 1      # the kept coefficient
                    elif edge:
                        px[xx, yy] = 3      # block border
                    else:
                        px[xx, yy] = g
    return img


def svg(size=256, blocks=4):
    """The drawing of draw() as SVG: the frame, the gray blocks with a border, the marks."""
    hexa = lambda c: "#%02x%02x%02x" % c
    inset = size // 16
    cell = (size - 2 * inset) / blocks
    border = cell / 16
    mark = cell / 4
    parts = [f'<rect width="{size}" height="{size}" rx="{inset}" fill="{hexa(FRAME)}"/>']
    for by in range(blocks):
        for bx in range(blocks):
            x, y = inset + bx * cell, inset + by * cell
            gray = hexa(PALETTE[level(bx, by, blocks)])
            parts.append(f'<rect x="{x:g}" y="{y:g}" width="{cell:g}" height="{cell:g}" '
                         f'fill="{hexa(PALETTE[3])}"/>')
            parts.append(f'<rect x="{x:g}" y="{y:g}" width="{cell - border:g}" '
                         f'height="{cell - border:g}" fill="{gray}"/>')
            parts.append(f'<rect x="{x:g}" y="{y:g}" width="{mark:g}" height="{mark:g}" '
                         f'fill="{hexa(MARK)}"/>')
    body = "\n  ".join(parts)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
            f'viewBox="0 0 {size} {size}">\n  {body}\n</svg>\n')


for size in (32, 16):
    draw(size).save(HERE / f"blocklab-{size}.png", optimize=True)
(HERE / "blocklab.svg").write_text(svg())
