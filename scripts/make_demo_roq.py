#!/usr/bin/env python3
"""Writes base/video/demo.roq: a tiny RoQ stream of our own for the demo game.

64 x 64 pixels at 30 frames a second: one codebook of colour ramps, a first frame painted from
it, then 29 frames that pan the picture by motion copies and repaint a moving cell. The player
reads codes two bits at a time from the top of little-endian 16-bit words, each word placed
where its first code is needed.
"""
import os
import struct
import sys

WIDTH, HEIGHT, FRAMES = 64, 64, 30


def chunk(kind, argument, data):
    size = len(data)
    return struct.pack("<HBBBBH", kind, size & 255, (size >> 8) & 255, size >> 16, 0, argument) + data


class Frame:
    def __init__(self):
        self.data = bytearray()
        self.word = 0
        self.used = 8

    def code(self, c):
        if self.used == 8:
            self.word = len(self.data)
            self.data += b"\0\0"
            self.used = 0
        value = self.data[self.word] | (self.data[self.word + 1] << 8)
        value |= c << (2 * (7 - self.used))
        self.data[self.word] = value & 255
        self.data[self.word + 1] = value >> 8
        self.used += 1

    def byte(self, b):
        self.data.append(b & 255)


def codebook():
    data = bytearray()
    for k in range(256):
        y = (k * 7) & 255
        data += bytes([y, y, (y + 40) & 255, (y + 40) & 255, (k * 3) & 255, 255 - k])
    for k in range(256):
        data += bytes([k, (k + 1) & 255, (k + 16) & 255, (k + 17) & 255])
    return chunk(0x1002, 0, bytes(data))


def frames():
    cells = (WIDTH // 8) * (HEIGHT // 8)
    out = []
    first = Frame()
    for i in range(cells):
        first.code(2)
        first.byte(i * 4)
    out.append(first.data)
    for n in range(1, FRAMES):
        f = Frame()
        for i in range(cells):
            if i == n % cells:
                f.code(2)
                f.byte(255 - n)
            else:
                # Mean (0, 0): byte 0x78 copies from one pixel to the right (dx = -1, dy = 0).
                f.code(1)
                f.byte(0x78)
        out.append(f.data)
    return out


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "base", "video", "demo.roq")
    stream = struct.pack("<HHHH", 0x1084, 0xFFFF, 0xFFFF, 30)
    stream += chunk(0x1001, 0, struct.pack("<HHHH", WIDTH, HEIGHT, 8, 4))
    stream += codebook()
    for data in frames():
        stream += chunk(0x1011, 0, bytes(data))
    # The player reads one header past the last chunk it shows.
    stream += chunk(0x1013, 0, bytes(24))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(stream)
    print("wrote %s (%d bytes)" % (path, len(stream)))


if __name__ == "__main__":
    main()
