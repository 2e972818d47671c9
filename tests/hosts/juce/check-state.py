#!/usr/bin/env python3
"""check-state.py STATE REFERENCE.json: the state juce-vst3-host saved holds BRACKLE's
component stream of 44 bytes, the five plain values brackle-reference printed and bypass 0.
JUCE keeps a VST 3 state as XML with the component's stream in JUCE's own base64
("SIZE." and then 6-bit groups, least significant bits first)."""
import json
import re
import struct
import sys

ALPHABET = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"


def juce_base64(size, text):
    data, bit = bytearray(size), 0
    for c in text:
        digit = ALPHABET.index(c)
        for i in range(6):
            if bit < size * 8 and digit >> i & 1:
                data[bit // 8] |= 1 << bit % 8
            bit += 1
    return bytes(data)


def main(state_path, reference_path):
    text = open(state_path, "rb").read().decode("latin-1")
    match = re.search(r"<IComponent>(\d+)\.([^<]*)</IComponent>", text)
    if not match:
        print("no IComponent state in", text[:80])
        return 1
    data = juce_base64(int(match.group(1)), match.group(2))
    want = json.load(open(reference_path))["values"]
    print(f"component state: {len(data)} bytes")
    if len(data) != 44:
        return 1
    got = list(struct.unpack("<5d", data[:40]))
    bypass = struct.unpack("<i", data[40:])[0]
    print("values", got, "bypass", bypass, "; expected", want, 0)
    return 0 if got == want and bypass == 0 else 1


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
