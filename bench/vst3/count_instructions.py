#!/usr/bin/env python3
"""Instructions per stereo frame of every case of brackle_vst3_bench (the plain model, the
copy loop, the effect's ProcessBlock called directly and process() through the VST 3
interface at 64 and 32 bits, separate and in place) at every setting of its table, counted
by callgrind over steady-state blocks only.

Instruction counts do not depend on what else the machine is doing: this is the load-free
companion of the benchmark's times.

    python3 bench/vst3/count_instructions.py build/release/bench/vst3/brackle_vst3_bench
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

BLOCKS = 20
FRAMES = 512


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bench = sys.argv[1]
    counts = {}
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "cg.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--collect-atstart=no",
                        "--callgrind-out-file=" + out, bench, "--count", str(BLOCKS)],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for dump in glob.glob(out + ".*"):
            name = total = None
            with open(dump) as f:
                for line in f:
                    m = re.match(r"desc: Trigger: Client Request: (.*)", line)
                    if m:
                        name = m.group(1).strip()
                    m = re.match(r"(?:totals|summary): (\d+)", line)
                    if m:
                        total = int(m.group(1))
            if name and total is not None:
                counts[name] = total / (BLOCKS * FRAMES)
    if not counts:
        sys.exit("no counted dumps")
    subjects, settings = [], []
    for name in counts:
        subject, setting = name.split("/", 1)
        if subject not in subjects:
            subjects.append(subject)
        if setting not in settings:
            settings.append(setting)
    order = ["Plain", "Copy", "Direct", "DirectInPlace", "Vst3Bits64", "Vst3Bits64InPlace",
             "Vst3Bits32", "Vst3Bits32InPlace"]
    subjects.sort(key=lambda s: order.index(s) if s in order else len(order))
    settings.sort(key=lambda s: (float(re.match(r"ds([\d.]+)", s).group(1)), s))
    print("instructions per stereo frame (callgrind, %d blocks of %d after settling)" % (BLOCKS, FRAMES))
    print("| setting | " + " | ".join(subjects) + " |")
    print("|---|" + "---:|" * len(subjects))
    for setting in settings:
        cells = ["%.1f" % counts[s + "/" + setting] if s + "/" + setting in counts else "-"
                 for s in subjects]
        print("| " + setting + " | " + " | ".join(cells) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
