#!/usr/bin/env python3
"""Writes the two 9 x 12 zor-brik level images of the arcade tests. Level 1's top row holds
one brick of each alpha class (0, 1, 127, 128, 254, 255) and its second row one plain brick;
level 2 is empty. Pixels are (r, g, b, a) with y = 0 the top row."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write_tga(path, width, height, pixel):
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    body = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b, a = pixel(x, y)
            body += bytes((b, g, r, a))
    with open(path, "wb") as out:
        out.write(header + body)


TOP_ALPHAS = [0, 1, 127, 128, 254, 255, 0, 0, 0]


def level1(x, y):
    if y == 0:
        return (255, 128, 0, TOP_ALPHAS[x])
    if y == 1 and x == 4:
        return (0, 0, 255, 255)
    return (0, 0, 0, 0)


def main():
    write_tga(os.path.join(HERE, "level1.tga"), 9, 12, level1)
    write_tga(os.path.join(HERE, "level2.tga"), 9, 12, lambda x, y: (0, 0, 0, 0))


if __name__ == "__main__":
    main()
