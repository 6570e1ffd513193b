#!/usr/bin/env python3
"""Draws the program's seven cursors as text pictures (32x32).

Each file: a first line "hotspot X Y", then 32 rows of 32 characters:
'#' black, '.' white, ' ' transparent.
"""
import os

N = 32
HERE = os.path.dirname(os.path.abspath(__file__))


def inside(poly, x, y):
    """Point in polygon by crossings, at the pixel's centre."""
    px, py = x + 0.5, y + 0.5
    c = False
    for i in range(len(poly)):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % len(poly)]
        if (y1 > py) != (y2 > py):
            t = (py - y1) / (y2 - y1)
            if px < x1 + t * (x2 - x1):
                c = not c
    return c


def outline(fill):
    """Black one-pixel edge around a white shape."""
    img = [[' '] * N for _ in range(N)]
    for y in range(N):
        for x in range(N):
            if not fill(x, y):
                continue
            edge = any(not (0 <= x + dx < N and 0 <= y + dy < N and fill(x + dx, y + dy))
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            img[y][x] = '#' if edge else '.'
    return img


def shape(polys):
    return outline(lambda x, y: any(inside(p, x, y) for p in polys))


def write(name, hot, img):
    # The hotspot is the drawn pixel nearest the point asked for (the tip of the shape).
    opaque = [(x, y) for y in range(N) for x in range(N) if img[y][x] != ' ']
    hot = min(opaque, key=lambda p: (p[0] - hot[0]) ** 2 + (p[1] - hot[1]) ** 2)
    with open(os.path.join(HERE, name + '.txt'), 'w') as f:
        f.write('hotspot %d %d\n' % hot)
        for row in img:
            f.write(''.join(row) + '\n')


# The pointer: a classic arrow with a tail.
arrow = [(1, 1), (1, 22), (6, 17), (10, 26), (13, 25), (9, 16), (16, 16)]
write('CURSOR1', (1, 2), shape([arrow]))

# The hand: a raised index finger over a fist.
finger = [(10, 1), (14, 1), (14, 14), (10, 14)]
fist = [(4, 12), (22, 12), (24, 16), (24, 26), (20, 30), (8, 30), (4, 24)]
thumb = [(1, 15), (5, 13), (8, 19), (5, 21)]
write('CURSOR2', (12, 1), shape([finger, fist, thumb]))

# The wait cursor: an hourglass.
glass = [(6, 2), (26, 2), (26, 5), (17, 16), (26, 27), (26, 30), (6, 30), (6, 27), (15, 16), (6, 5)]
write('CURSOR3', (16, 16), shape([glass]))


def direction(points):
    return shape([points])


# Map scrolling arrows: each points to its side, the hotspot at its tip.
right = [(4, 10), (18, 10), (18, 3), (30, 16), (18, 29), (18, 22), (4, 22)]
write('RC', (30, 16), direction(right))
write('LC', (1, 16), direction([(N - 1 - x, y) for x, y in right]))
up = [(y, N - 1 - x) for x, y in right]
write('UC', (16, 1), direction(up))
write('DC', (16, 30), direction([(x, N - 1 - y) for x, y in up]))
