#!/usr/bin/python3
"""Draws the 32-pixel toolbar and menu images beside their 16-pixel originals, in the same
palette and style: hard-edged shapes with one-pixel outlines, no blending.

    python3 draw-32.py        (writes NAME-32.xpm beside this script)
"""
import math
import os

SIZE = 32


class Canvas:
    def __init__(self):
        self.px = [["."] * SIZE for _ in range(SIZE)]

    def set(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x] if 0 <= x < SIZE and 0 <= y < SIZE else "."

    def rect(self, x0, y0, x1, y1, fill, outline=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                self.set(x, y, outline if edge and outline else fill)

    def hline(self, x0, x1, y, c):
        for x in range(x0, x1 + 1):
            self.set(x, y, c)

    def vline(self, x, y0, y1, c):
        for y in range(y0, y1 + 1):
            self.set(x, y, c)

    def mask(self, inside):
        return {(x, y) for y in range(SIZE) for x in range(SIZE) if inside(x + 0.5, y + 0.5)}

    def shape(self, cells, fill, outline=None):
        """Fills a set of cells; with an outline, cells next to the outside take the outline."""
        for x, y in cells:
            edge = any((x + dx, y + dy) not in cells for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            self.set(x, y, outline if outline and edge else fill)

    def xpm(self, name, colours):
        used = sorted({c for row in self.px for c in row} - {"."})
        lines = [f'"{SIZE} {SIZE} {len(used) + 1} 1",', '". c None",']
        lines += [f'"{c} c {colours[c]}",' for c in used]
        lines += [f'"{"".join(row)}",' for row in self.px]
        lines[-1] = lines[-1].rstrip(",")
        return "/* XPM */\nstatic char *" + name + "_xpm[] = {\n" + "\n".join(lines) + "\n};\n"


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def polygon(points):
    def inside(x, y):
        hit = False
        for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
            if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                hit = not hit
        return hit
    return inside


COLOURS = {"#": "#000000", "n": "#000080", "w": "#FFFFFF", "o": "#808000", "y": "#FFFF00",
           "g": "#808080", "r": "#FF0000", "m": "#800000"}


def cut():
    c = Canvas()
    # Blades from the top corners, crossing above the handles.
    for (ax, ay, bx, by) in ((3, 1, 21, 21), (28, 1, 10, 21)):
        c.shape(c.mask(lambda x, y: segment_distance(x, y, ax + 0.5, ay + 0.5, bx + 0.5, by + 0.5) <= 1.3), "#")
    c.set(15, 13, "w")  # the pivot
    for cx in (8.5, 23.5):
        ring = c.mask(lambda x, y: 3.0 <= math.hypot((x - cx) / 1.15, y - 25.5) <= 5.2)
        c.shape(ring, "n")
    return c


def copy():
    c = Canvas()
    c.rect(1, 2, 16, 23, "w", "#")
    for y in range(6, 22, 3):
        c.hline(4, 13 if y % 2 else 11, y, "#")
    c.rect(9, 10, 28, 31, "w", "n")
    c.rect(10, 11, 27, 30, "w", "n")
    for i, y in enumerate(range(15, 29, 3)):
        c.hline(13, 24 if i % 3 else 20, y, "n")
    return c


def paste():
    c = Canvas()
    c.rect(1, 5, 26, 30, "o", "#")
    c.rect(9, 1, 18, 9, "y", "#")
    c.rect(12, 3, 15, 5, "#")  # the clip's slot
    c.rect(3, 8, 9, 8, "#")
    c.rect(18, 8, 24, 8, "#")
    c.rect(12, 12, 31, 31, "w", "n")
    c.rect(13, 13, 30, 30, "w", "n")
    for i, y in enumerate(range(16, 29, 3)):
        c.hline(16, 27 if i % 2 == 0 else 24, y, "#")
    return c


def cross():
    c = Canvas()
    for (ax, ay, bx, by) in ((5, 5, 26, 26), (26, 5, 5, 26)):
        c.shape(c.mask(lambda x, y: segment_distance(x, y, ax + 0.5, ay + 0.5, bx + 0.5, by + 0.5) <= 2.2), "#")
    return c


def plus():
    c = Canvas()
    c.shape(c.mask(lambda x, y: (13 <= x < 19 and 4 <= y < 28) or (4 <= x < 28 and 13 <= y < 19)), "w", "#")
    return c


def minus():
    c = Canvas()
    c.shape(c.mask(lambda x, y: 4 <= x < 28 and 13 <= y < 19), "w", "#")
    return c


def notepad():
    c = Canvas()
    c.rect(4, 4, 27, 29, "w", "g")
    c.rect(5, 5, 26, 28, "w", "g")
    for x in range(7, 26, 4):  # the spiral's rings over the top edge
        c.vline(x, 1, 6, "#")
        c.vline(x + 1, 2, 6, "#")
        c.set(x + 1, 6, "w")
    for y, right in ((11, 23), (15, 21), (19, 23), (23, 17)):
        c.hline(8, right, y, "#")
        c.hline(8, right, y + 1, "#")
    return c


def folder():
    c = Canvas()
    # The folder's back with its tab, then the open front leaning out of it.
    c.shape(c.mask(polygon([(1, 7), (8, 7), (10, 9), (23, 9), (23, 14), (1, 27)])), "o", "#")
    c.shape(c.mask(lambda x, y: 1 <= x < 24 and 9 <= y < 28 and polygon([(1, 7), (8, 7), (10, 9), (23, 9), (23, 28), (1, 28)])(x, y)), "o", "#")
    c.shape(c.mask(polygon([(7, 14), (31, 14), (25, 28), (1, 28)])), "y", "#")
    return c


def flame():
    c = Canvas()
    streak = c.mask(polygon([(2, 31), (4, 26), (12, 16), (20, 8), (27, 2), (29, 1), (29, 6), (26, 10),
                             (19, 18), (11, 26), (5, 30)]))
    for x, y in streak:
        # The lower right edge in the darker red, as in the small one.
        shade = (x + 1, y) not in streak or (x + 1, y + 1) not in streak and (x, y + 1) not in streak
        c.set(x, y, "m" if shade else "r")
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for fn in (cut, copy, paste, cross, plus, minus, notepad, folder, flame):
        name = fn.__name__
        with open(os.path.join(here, f"{name}-32.xpm"), "w") as f:
            f.write(fn().xpm(f"{name}_32", COLOURS))


if __name__ == "__main__":
    main()
