#!/usr/bin/env python3
"""Counts the pixels of the page's accent colour in one knob's column (the lower half of the
   page, one fifth of its width), where a knob's arc and its focus ring are drawn.
   knob-accent.py IMAGE KNOB_INDEX     IMAGE: the page alone (the helper's window)"""
import subprocess
import sys

from importlib.machinery import SourceFileLoader
from pathlib import Path

check = SourceFileLoader("check_screenshot", str(Path(__file__).with_name("check-screenshot.py"))).load_module()


def main():
    image, knob = sys.argv[1], int(sys.argv[2])
    width = int(subprocess.run(["identify", "-format", "%w", image], capture_output=True,
                               text=True, check=True).stdout)
    rgb = subprocess.run(["convert", image, "-depth", "8", "rgb:-"], capture_output=True,
                         check=True).stdout
    height = len(rgb) // 3 // width
    count = 0
    for y in range(height // 2, height):
        row = y * width
        for x in range(knob * width // 5, (knob + 1) * width // 5):
            i = 3 * (row + x)
            if check.near((rgb[i], rgb[i + 1], rgb[i + 2]), check.ACCENT):
                count += 1
    print(count)


if __name__ == "__main__":
    main()
