"""Inclusive instructions per call of one function called from another, counted by
callgrind in a Google Benchmark program: the load-free companion of the benchmarks' times.
Used by bench/lv2/instructions_per_call.py."""
import os
import re
import subprocess
import tempfile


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
