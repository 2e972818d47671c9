#!/usr/bin/env python3
"""Instructions per call of the effect's single-precision block call (the core binding's
ProcessFloat) and of run() through the LV2 descriptor, without and with an editor's scope
request answered in each cycle, and with the inline display's queue_draw feature,
counted by callgrind in brackle_lv2_bench, 512 frames per call.

    python3 bench/lv2/instructions_per_call.py build/release/bench/lv2/brackle_lv2_bench
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from callgrind_calls import profile  # noqa: E402

TARGET = 1.05


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bench = sys.argv[1]
    direct = profile(bench, "Direct", "(anonymous namespace)::Direct(",
                     "(anonymous namespace)::DirectCall(")
    through = profile(bench, "Lv2Run", "(anonymous namespace)::RunThroughLv2(",
                      "(anonymous namespace)::Lv2Call(")
    scope = profile(bench, "Lv2RunScope", "(anonymous namespace)::RunThroughLv2(",
                    "(anonymous namespace)::Lv2Call(")
    inline_run = profile(bench, "Lv2RunInline", "(anonymous namespace)::RunThroughLv2(",
                     "(anonymous namespace)::Lv2Call(")
    if not direct or not through or not scope or not inline_run:
        sys.exit("no measured call counted")
    ratio = through / direct
    verdict = "met" if ratio <= TARGET else "MISSED"
    print(f"  {'Direct':<8} {direct:9.0f} instructions per 512-frame call ({direct / 512:.2f} per frame)")
    print(f"  {'Lv2Run':<8} {through:9.0f} instructions  {ratio:.3f}x direct (target <= {TARGET}x: {verdict})")
    print(f"  {'Lv2RunScope':<8} {scope:9.0f} instructions with a scope request answered "
          f"(+{scope - through:.0f} over Lv2Run)")
    print(f"  {'Lv2RunInline':<8} {inline_run:9.0f} instructions with the inline display's queue_draw "
          f"(+{inline_run - through:.0f} over Lv2Run, {inline_run / through:.4f}x)")
    return 0 if ratio <= TARGET else 1


if __name__ == "__main__":
    sys.exit(main())
