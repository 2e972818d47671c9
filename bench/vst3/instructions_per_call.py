#!/usr/bin/env python3
"""Instructions per call of the effect's ProcessBlock called directly and of process()
through the VST 3 interface (64- and 32-bit), counted by callgrind in brackle_vst3_bench.

Instruction counts do not depend on what else the machine is doing, so these ratios are
the load-free companion of the benchmark's times.

    python3 bench/vst3/instructions_per_call.py build/release/bench/vst3/brackle_vst3_bench
"""
import os
import re
import subprocess
import sys
import tempfile

TARGETS = {"Vst3Bits64": 1.1, "Vst3Bits32": 1.3}


def inclusive_per_call(profile, caller, function):
    """Inclusive instructions per call of `function` called from `caller` (name prefixes) in
    a callgrind profile, whose names may be compressed to ids."""
    names = {}
    calls = cost = 0
    pending = None  # calls=N seen; the next cost line is its inclusive cost
    target = False
    in_caller = False
    with open(profile) as f:
        for line in f:
            m = re.match(r"c?fn=\((\d+)\)(?: (.*))?", line)
            if m:
                if m.group(2):
                    names[m.group(1)] = m.group(2)
                name = names.get(m.group(1), "")
                if line.startswith("fn="):
                    in_caller = name.startswith(caller)
                else:
                    target = in_caller and name.startswith(function)
                continue
            if line.startswith("calls="):
                pending = int(line.split("=")[1].split()[0]) if target else None
                continue
            if pending is not None:
                fields = line.split()
                calls += pending
                cost += int(fields[1])
                pending = None
    return cost / calls if calls else None


def profile(bench, case, caller, function):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "callgrind.out")
        subprocess.run(
            ["valgrind", "--tool=callgrind", "--compress-strings=yes", "--callgrind-out-file=" + out,
             bench, "--benchmark_filter=^" + case + "/", "--benchmark_min_time=0.05"],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return inclusive_per_call(out, caller, function)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bench = sys.argv[1]
    # Only the timed loop's calls count: the settling calls before it come from other callers.
    direct = profile(bench, "Direct", "(anonymous namespace)::Direct(", "Brackle::ProcessBlock(")
    if not direct:
        sys.exit("no call of Brackle::ProcessBlock counted")
    print(f"  {'Direct':<12} {direct:9.0f} instructions per 512-frame call")
    missed = False
    for case, target in TARGETS.items():
        # A whole host call: the host's ProcessBuffers::Process around process().
        through = profile(bench, case, "(anonymous namespace)::ThroughVst3(",
                          "vst3host::ProcessBuffers::Process(")
        if not through:
            sys.exit(f"no call of process() counted in {case}")
        ratio = through / direct
        missed |= ratio > target
        verdict = "met" if ratio <= target else "MISSED"
        print(f"  {case:<12} {through:9.0f} instructions  {ratio:.3f}x direct (target <= {target}x: {verdict})")
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
