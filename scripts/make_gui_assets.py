#!/usr/bin/env python3
"""Writes the small images the engine itself asks of a game folder: the splash screen drawn
while it starts, the GUIs' white image, the two mouse cursors and the scroll-bar pieces. All
are uncompressed 32-bit TGA files, drawn here from a few shapes so they stay tiny.
"""
import os
import struct
import sys


def write_tga(path, width, height, pixel):
    """pixel(x, y) gives (r, g, b, a) with y = 0 the top row."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    body = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b, a = pixel(x, y)
            body += bytes((b, g, r, a))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(header + body)


def splash(x, y):
    # A dark blue field, lighter towards its middle.
    d = abs(x - 31.5) + abs(y - 23.5)
    v = max(0, 60 - int(d))
    return (10 + v // 4, 14 + v // 3, 40 + v, 255)


def arrow(x, y):
    # The classic pointer: a white triangle with a black edge, its tip at the top left.
    if y >= 24 or x > y * 0.6:
        return (0, 0, 0, 0)
    edge = x == 0 or x >= int(y * 0.6) - 1 or y == 23
    return (0, 0, 0, 255) if edge else (255, 255, 255, 255)


def hand(x, y):
    # A pointing finger over a palm.
    finger = 10 <= x < 16 and 2 <= y < 14
    palm = 6 <= x < 24 and 12 <= y < 26
    if not (finger or palm):
        return (0, 0, 0, 0)
    inner_finger = 11 <= x < 15 and 3 <= y < 14
    inner_palm = 7 <= x < 23 and 13 <= y < 25
    return (255, 255, 255, 255) if (inner_finger or inner_palm) else (0, 0, 0, 255)


def bar(x, y):
    edge = x in (0, 15) or y in (0, 15)
    return (90, 90, 90, 255) if edge else (50, 50, 50, 255)


def thumb(x, y):
    edge = x in (0, 15) or y in (0, 15)
    return (200, 200, 200, 255) if edge else (140, 140, 140, 255)


def arrow_button(direction):
    def pixel(x, y):
        # A triangle pointing in the direction, on the bar's colour.
        u, v = {"up": (x, y), "down": (x, 15 - y), "left": (y, x), "right": (y, 15 - x)}[direction]
        inside = 4 <= v <= 11 and abs(u - 7.5) <= (v - 4) * 0.5 + 0.5
        return (220, 220, 220, 255) if inside else bar(x, y)
    return pixel


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "base")
    write_tga(os.path.join(root, "splashscreen.tga"), 64, 48, splash)
    write_tga(os.path.join(root, "guis", "assets", "white.tga"), 8, 8, lambda x, y: (255, 255, 255, 255))
    # The list and edit windows' scroll bars.
    write_tga(os.path.join(root, "guis", "assets", "scrollbarh.tga"), 16, 16, bar)
    write_tga(os.path.join(root, "guis", "assets", "scrollbarv.tga"), 16, 16, bar)
    write_tga(os.path.join(root, "guis", "assets", "scrollbar_thumb.tga"), 16, 16, thumb)
    ui = os.path.join(root, "ui", "assets")
    write_tga(os.path.join(ui, "guicursor_arrow.tga"), 32, 32, arrow)
    write_tga(os.path.join(ui, "guicursor_hand.tga"), 32, 32, hand)
    write_tga(os.path.join(ui, "scrollbarh.tga"), 16, 16, bar)
    write_tga(os.path.join(ui, "scrollbarv.tga"), 16, 16, bar)
    write_tga(os.path.join(ui, "scrollbar_thumb.tga"), 16, 16, thumb)
    for direction in ("up", "down", "left", "right"):
        write_tga(os.path.join(ui, "scrollbar_%s.tga" % direction), 16, 16, arrow_button(direction))


if __name__ == "__main__":
    main()
