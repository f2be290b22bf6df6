#!/usr/bin/env python3
"""Checks a screenshot of the first loading screen: the background reaches every edge and the
progress bar's frame is centred on the screen.
usage: shot_layout.py SHOT.png"""
import struct
import sys
import zlib


def read_png(path):
    data = open(path, 'rb').read()
    pos, idat = 8, b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            w, h, depth, colour = struct.unpack('>IIBB', body[:10])
        elif kind == b'IDAT':
            idat += body
    if depth != 8 or colour not in (2, 6):
        sys.exit(f'{path}: unsupported PNG (depth {depth}, colour type {colour})')
    bpp = 4 if colour == 6 else 3
    raw, stride, rows, prev, at = zlib.decompress(idat), w * bpp, [], bytearray(w * bpp), 0
    for _ in range(h):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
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
