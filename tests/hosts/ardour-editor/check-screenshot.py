#!/usr/bin/env python3
"""Tells whether a screenshot shows BRACKLE's editor page, alive, rather than a blank or
   foreign window.
   check-screenshot.py IMAGE           the page: enough colours and spread, and enough pixels
                                       of the page's accent colour (--accent in
                                       resources/web/style.css: knob arcs, value readouts)
   check-screenshot.py IMAGE --live    also: the page shows the session's values (Resolution
                                       at its top, Downsample at its bottom: the first knob's
                                       column holds far more accent than the second's; with
                                       the page's defaults both are at 50 % and alike) and
                                       the oscilloscope draws a waveform, not a flat line
                                       (--trace pixels spread over many rows of the upper half)
   IMAGE must be the page alone (the helper's window, 1024 x 627) for --live."""
import subprocess
import sys

ACCENT = (0xFF, 0xAD, 0x33)
TRACE = (0xFF, 0xC2, 0x5A)
NEAR = 60  # sum of channel differences; antialiased edges still count
MIN_ACCENT = 1500
MIN_COLUMN_RATIO = 2.0
MIN_TRACE_ROWS = 20


def near(pixel, colour):
    return abs(pixel[0] - colour[0]) + abs(pixel[1] - colour[1]) + abs(pixel[2] - colour[2]) < NEAR


def main():
    image, live = sys.argv[1], "--live" in sys.argv[2:]
    stats = subprocess.run(["identify", "-format", "%w %h %k %[fx:standard_deviation]", image],
                           capture_output=True, text=True, check=True).stdout.split()
    width, height, colours, deviation = int(stats[0]), int(stats[1]), int(stats[2]), float(stats[3])
    rgb = subprocess.run(["convert", image, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    pixels = list(zip(rgb[0::3], rgb[1::3], rgb[2::3]))
    accent = 0
    column_accent = [0] * 5  # the five knobs side by side, lower half of the page
    trace_rows = set()
    for index, pixel in enumerate(pixels):
        y, x = divmod(index, width)
        if near(pixel, ACCENT):
            accent += 1
            if y >= height // 2:
                column_accent[min(4, x * 5 // width)] += 1
        elif y < height // 2 and x < width * 7 // 8 and near(pixel, TRACE):
            trace_rows.add(y)
    report = (f"{width}x{height}, {colours} colours, standard deviation {deviation:.4f}, "
              f"{accent} accent pixels")
    ok = colours > 16 and deviation > 0.01 and accent >= MIN_ACCENT
    if live:
        ratio = column_accent[0] / max(1, column_accent[1])
        report += (f", Resolution/Downsample knob accent {column_accent[0]}/{column_accent[1]}"
                   f" = {ratio:.1f}, trace over {len(trace_rows)} rows")
        ok = ok and ratio >= MIN_COLUMN_RATIO and len(trace_rows) >= MIN_TRACE_ROWS
    print(report)
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
