#!/usr/bin/env python3
"""Instructions per call of the effect's ProcessBlock called directly and of process()
through the VST 3 interface (64- and 32-bit), counted by callgrind in brackle_vst3_bench.

Instruction counts do not depend on what else the machine is doing, so these ratios are
the load-free companion of the benchmark's times.

    python3 bench/vst3/instructions_per_call.py build/release/bench/vst3/brackle_vst3_bench
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from callgrind_calls import profile  # noqa: E402

TARGETS = {"Vst3Bits64": 1.1, "Vst3Bits32": 1.3}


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
