#!/usr/bin/env python3
"""Float WAV files exported by Ardour: compare them sample by sample, or turn one into the
headerless float64 files of juce-vst3-host and brackle-reference.
  wavtool.py check A.wav --frames N [--rate SR] [--sounding]
                                               exit 0 when A holds N stereo frames at SR
                                               (default 48000); --sounding: and neither
                                               channel is silent
  wavtool.py compare A.wav B.wav [--differ]   exit 0 when identical (with --differ: when
                                               both are as long but not identical)
  wavtool.py to-raw IN.wav OUT.raw
  wavtool.py compare-raw A.wav B.raw          the WAV against a float64 render, bit for bit
"""
import array
import struct
import sys


def read_float_wav(path):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as error:
        raise SystemExit(f"{path}: {error.strerror}")
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise SystemExit(f"{path}: not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if fmt is None or samples is None:
        raise SystemExit(f"{path}: no fmt or data chunk")
    code, channels, rate, _, _, bits = fmt
    if code not in (3, 0xFFFE) or bits != 32:
        raise SystemExit(f"{path}: not 32-bit float (format {code}, {bits} bits)")
    values = array.array("f")
    values.frombytes(samples)
    return channels, rate, values


def describe(a, b, channels):
    if len(a) != len(b):
        return False, f"lengths differ: {len(a) // channels} and {len(b) // channels} frames"
    ba, bb = a.tobytes(), b.tobytes()
    if ba == bb:
        return True, f"identical, {len(a) // channels} frames"
    first = next(i for i in range(len(a)) if ba[4 * i:4 * i + 4] != bb[4 * i:4 * i + 4])
    worst = max(abs(x - y) for x, y in zip(a, b))
    return False, f"first difference at frame {first // channels}, max difference {worst:.3g}"


def peak(values):
    return max((abs(v) for v in values), default=0.0)


# Far below the test signal through BRACKLE at any setting the checks use, far above the
# residue of a silent export.
SILENCE = 1e-3


def option(argv, name, default=None):
    return argv[argv.index(name) + 1] if name in argv[:-1] else default


def check(argv):
    channels, rate, values = read_float_wav(argv[1])
    frames = len(values) // max(channels, 1)
    want_frames, want_rate = int(option(argv, "--frames", "-1")), int(option(argv, "--rate", "48000"))
    peaks = [peak(values[c::channels]) for c in range(channels)]
    print(f"{argv[1]}: {frames} frames, {channels} channels at {rate} Hz, peaks "
          + ", ".join(f"{p:.6f}" for p in peaks))
    errors = []
    if frames != want_frames:
        errors.append(f"{frames} frames, expected {want_frames}")
    if channels != 2 or rate != want_rate:
        errors.append(f"expected 2 channels at {want_rate} Hz")
    if "--sounding" in argv and (not peaks or min(peaks) < SILENCE):
        errors.append(f"a channel is silent (peak below {SILENCE})")
    print("\n".join(errors) or "as expected")
    return 1 if errors else 0


def main(argv):
    if len(argv) >= 2 and argv[0] == "check":
        return check(argv)
    if len(argv) >= 3 and argv[0] == "compare":
        ca, _, a = read_float_wav(argv[1])
        cb, _, b = read_float_wav(argv[2])
        same, text = describe(a, b, ca) if ca == cb else (False, "channel counts differ")
        print(f"{argv[1]} vs {argv[2]}: {text}; peaks {peak(a):.6f}, {peak(b):.6f}")
        if "--differ" in argv:
            return 0 if len(a) == len(b) and len(a) > 0 and not same else 1
        return 0 if same and len(a) > 0 else 1
    if len(argv) == 3 and argv[0] == "to-raw":
        channels, _, values = read_float_wav(argv[1])
        if channels != 2:
            raise SystemExit(f"{argv[1]}: {channels} channels, expected 2")
        array.array("d", values).tofile(open(argv[2], "wb"))
        return 0
    if len(argv) == 3 and argv[0] == "compare-raw":
        channels, _, a = read_float_wav(argv[1])
        raw = array.array("d")
        with open(argv[2], "rb") as f:
            raw.frombytes(f.read())
        b = array.array("f", raw)
        if array.array("d", b) != raw:
            print(f"{argv[2]}: holds values that are not single precision")
            return 1
        same, text = describe(a, b, channels)
        print(f"{argv[1]} vs {argv[2]}: {text}")
        return 0 if same else 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
