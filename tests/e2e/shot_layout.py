#!/usr/bin/env python3
"""Checks a screenshot of the first loading screen: the background reaches every edge and the
progress bar's frame is centred on the screen.
usage: shot_layout.py SHOT.png"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "art"))
import png2ppm  # noqa: E402


def read_png(path):
    """Width, height and a pixel reader (x, y) -> (r, g, b), through the art tools' PNG reader."""
    w, h, bpp, rows = png2ppm.read_png(path)
    return w, h, lambda x, y: tuple(rows[y][x * bpp:x * bpp + 3])


def main():
    path = sys.argv[1]
    w, h, px = read_png(path)
    fails = []
    for x, y in ((2, 2), (w - 3, 2), (2, h - 3), (w - 3, h - 3), (w - 3, h // 2)):
        if max(px(x, y)) < 12:
            fails.append(f'black at ({x}, {y}): the background does not reach the edge')
    # The bar's frame is the lavender outline in the lower quarter.
    xs = [x for y in range(int(h * 0.74), int(h * 0.84), 2) for x in range(0, w, 2)
          if (lambda r, g, b: b > 200 and r > 140 and b - g > 40)(*px(x, y))]
    if not xs:
        fails.append('no progress bar frame found')
    else:
        centre = (min(xs) + max(xs)) / 2
        if abs(centre - w / 2) > w * 0.01:
            fails.append(f'bar centred at x {centre:.0f}, screen centre {w / 2:.0f}')
    for f in fails:
        print(f'{path}: {f}')
    sys.exit(1 if fails else 0)


if __name__ == '__main__':
    main()
