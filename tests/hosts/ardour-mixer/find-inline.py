#!/usr/bin/env python3
"""Finds BRACKLE's inline display in a screenshot of Ardour's mixer by the colours its renderer
   draws (lv2/inline/InlinePalette.h): the scope's glass, exact, and the trace over it.
   find-inline.py IMAGE               prints the area (x y width height, the glass plus the
                                      meter at its right) and what it shows; fails when there
                                      is no area or it is blank: no trace, or a flat one
   find-inline.py IMAGE --absent      fails when the area is there
   find-inline.py IMAGE --moved OTHER fails unless the area of IMAGE differs in OTHER, a
                                      screenshot of the same window taken later"""
import subprocess
import sys

GLASS = (0x0B, 0x10, 0x0D)
TRACE = (0xFF, 0xC2, 0x5A)
MIN_GLASS = 200  # a strip is about 100 pixels wide and a quarter of that high
MIN_DENSITY = 0.5  # the glass and the trace over it fill their bounding box
MIN_TRACE_ROWS = 4  # a waveform, not the flat line of silence
CHANGED = 30  # sum of channel differences for a pixel to count as changed
MIN_CHANGED = 20


def load(image):
    size = subprocess.run(["identify", "-format", "%w %h", image], capture_output=True, text=True,
                          check=True).stdout.split()
    rgb = subprocess.run(["convert", image, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    return int(size[0]), int(size[1]), rgb


def pixel(picture, x, y):
    width, _, rgb = picture
    i = 3 * (y * width + x)
    return rgb[i], rgb[i + 1], rgb[i + 2]


# Between the glass and the trace colour: the stroke's anti-aliased mix, red rising fastest.
def on_trace(p):
    return p != GLASS and p[0] > GLASS[0] + 24 and p[0] >= p[1] >= p[2] and p[0] - p[2] > 16


def find(picture):
    width, height, rgb = picture
    xs, ys = [], []
    for index in range(0, len(rgb), 3):
        if (rgb[index], rgb[index + 1], rgb[index + 2]) == GLASS:
            y, x = divmod(index // 3, width)
            xs.append(x)
            ys.append(y)
    if len(xs) < MIN_GLASS:
        return None, f"{len(xs)} pixels of the scope's glass colour"
    left, right, top, bottom = min(xs), max(xs), min(ys), max(ys)
    trace, trace_rows = 0, set()
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if on_trace(pixel(picture, x, y)):
                trace += 1
                trace_rows.add(y)
    glass_width, glass_height = right - left + 1, bottom - top + 1
    density = (len(xs) + trace) / (glass_width * glass_height)
    if density < MIN_DENSITY:
        return None, (f"the glass colour is scattered over {glass_width}x{glass_height} at "
                      f"{left},{top} ({density:.2f} of it)")
    meter = max(2, (glass_width + 13) // 24)  # the meter and its separating column, with room
    area = (left, top, min(width - left, glass_width + meter + 2), glass_height)
    return area, (trace, len(trace_rows))


def main():
    picture = load(sys.argv[1])
    area, seen = find(picture)
    if "--absent" in sys.argv[2:]:
        print("no inline display" if area is None else f"inline display at {area}")
        sys.exit(0 if area is None else 1)
    if area is None:
        print(f"no inline display: {seen}")
        sys.exit(1)
    x, y, w, h = area
    trace, rows = seen
    if "--moved" in sys.argv[2:]:
        other = load(sys.argv[sys.argv.index("--moved") + 1])
        if other[0] < x + w or other[1] < y + h:
            print(f"the other screenshot ({other[0]}x{other[1]}) does not hold {area}")
            sys.exit(1)
        changed = sum(1 for j in range(y, y + h) for i in range(x, x + w)
                      if sum(abs(a - b) for a, b in zip(pixel(picture, i, j), pixel(other, i, j))) > CHANGED)
        print(f"{changed} of {w * h} pixels of the inline display at {x},{y} changed")
        sys.exit(0 if changed >= MIN_CHANGED else 1)
    print(f"{x} {y} {w} {h}: {trace} trace pixels over {rows} rows")
    sys.exit(0 if trace >= (w - 2) // 2 and rows >= MIN_TRACE_ROWS else 1)


if __name__ == "__main__":
    main()
