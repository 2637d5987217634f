#!/usr/bin/env bash
# Makes the small OGG Vorbis and MP3 sines the sound tests decode. Needs python3, oggenc
# (Debian's vorbis-tools) and lame (Debian's lame). Each is a quarter second; the mono ones
# are 440 Hz, the stereo ones 440 Hz on the left and 1320 Hz on the right, at half scale.
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for rate in 11025 22050 44100; do
  for channels in 1 2; do
    name="sine_${rate}_${channels}ch"
    python3 - "$work/$name.wav" "$rate" "$channels" <<'PY'
import math, struct, sys, wave
path, rate, channels = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
frames = rate // 4
with wave.open(path, "wb") as w:
    w.setnchannels(channels)
    w.setsampwidth(2)
    w.setframerate(rate)
    data = bytearray()
    for i in range(frames):
        left = int(16384 * math.sin(2 * math.pi * 440 * i / rate))
        right = int(16384 * math.sin(2 * math.pi * 1320 * i / rate))
        data += struct.pack("<h", left)
        if channels == 2:
            data += struct.pack("<h", right)
    w.writeframes(bytes(data))
PY
    oggenc --quiet -q 4 -o "$name.ogg" "$work/$name.wav"
    # lame would pick a lower rate for some of these on its own.
    lame --quiet --cbr -b 64 --resample "$(python3 -c "print($rate / 1000)")" "$work/$name.wav" "$name.mp3"
  done
done
