#!/usr/bin/env python3
"""Writes base/sound/demo/tone.wav: the demo game's one sample, a tenth of a second of a 440 Hz
tone, 22,050 Hz 16-bit mono, fading in and out so it does not click. Its shader is
"demo/tone" in base/sound/demo.sndshd.
"""
import math
import os
import struct
import sys

RATE, SECONDS, FREQUENCY = 22050, 0.1, 440.0


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "base")
    count = int(RATE * SECONDS)
    fade = count // 10
    samples = bytearray()
    for i in range(count):
        gain = min(1.0, i / fade, (count - 1 - i) / fade)
        value = int(12000 * gain * math.sin(2.0 * math.pi * FREQUENCY * i / RATE))
        samples += struct.pack("<h", value)
    header = b"RIFF" + struct.pack("<I", 36 + len(samples)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(samples))
    folder = os.path.join(root, "sound", "demo")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "tone.wav"), "wb") as out:
        out.write(header + samples)


if __name__ == "__main__":
    main()
