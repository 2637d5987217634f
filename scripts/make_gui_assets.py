#!/usr/bin/env python3
"""Writes the small images the engine itself asks of a game folder: the splash screen drawn
while it starts, the GUIs' white image, the two mouse cursors, the scroll-bar pieces and the
arcade's sprites and zor-brik boards and the server browser's icons. All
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


# ---- the arcade's sprites ----

def disc(cx, cy, r, colour, edge=(0, 0, 0, 255)):
    """A filled circle with a dark rim, clear outside."""
    def pixel(x, y):
        d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
        if d > r:
            return (0, 0, 0, 0)
        return edge if d > r - 1.5 else colour
    return pixel


def box(x0, y0, x1, y1, colour, edge=(0, 0, 0, 255)):
    """A filled rectangle from (x0, y0) to (x1, y1) inclusive with a dark edge, clear outside."""
    def pixel(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return (0, 0, 0, 0)
        return edge if x in (x0, x1) or y in (y0, y1) else colour
    return pixel


def turret(x, y):
    # A barrel pointing right from the pivot at the image's centre (the window rotates it there).
    if 33 <= x < 62 and 14 <= y < 18:
        return (150, 160, 170, 255)
    return disc(32, 16, 6, (110, 120, 130, 255))(x, y)


def turret_base(x, y):
    # A mound under the pivot.
    if y >= 8 and abs(x - 15.5) <= (y - 8) * 0.8 + 4:
        return (90, 70, 50, 255)
    return (0, 0, 0, 0)


def helicopter(broken):
    body = (200, 60, 50, 255) if not broken else (90, 80, 80, 255)
    def pixel(x, y):
        if y == 3 and (broken is False or x < 20):
            return (40, 40, 40, 255)  # the rotor
        if 14 <= x <= 16 and 3 <= y <= 8:
            return (40, 40, 40, 255)
        return disc(15.5, 16, 9, body)(x, y)
    return pixel


def goal(dead):
    colour = (250, 220, 60, 255) if not dead else (80, 70, 40, 255)
    def pixel(x, y):
        if 15 <= x <= 16 and y < 10:
            return (40, 40, 40, 255)  # the rope up to the helicopter
        return box(6, 10, 25, 28, colour)(x, y)
    return pixel


def wind(x, y):
    # An arrow pointing right over the whole image; the window stretches and turns it.
    head = x >= 24 and abs(y - 7.5) <= (31 - x) * 0.9
    shaft = x < 24 and 5 <= y <= 10
    return (200, 230, 255, 200) if head or shaft else (0, 0, 0, 0)


def blast(x, y):
    d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
    if d > 15:
        return (0, 0, 0, 0)
    return (255, 240 - int(d * 8), 80, 255 - int(d * 15))


def brick(x, y):
    # White, so the level image's colour tints it; a darker rim.
    return (170, 170, 170, 255) if x in (0, 31) or y in (0, 15) else (255, 255, 255, 255)


def powerup(letter_rows, colour):
    def pixel(x, y):
        inner = box(0, 0, 31, 15, colour)(x, y)
        row = y - 4
        col = x - 13
        if 0 <= row < 7 and 0 <= col < 5 and letter_rows[row][col] == "#":
            return (255, 255, 255, 255)
        return inner
    return pixel


LETTER_B = ["####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."]
LETTER_M = ["#...#", "##.##", "#.#.#", "#...#", "#...#", "#...#", "#...#"]


def arcade_assets(root):
    plom = os.path.join(root, "guis", "assets", "plomshoot")
    write_tga(os.path.join(plom, "turret.tga"), 64, 32, turret)
    write_tga(os.path.join(plom, "turret_base.tga"), 32, 32, turret_base)
    write_tga(os.path.join(plom, "plom.tga"), 16, 16, disc(8, 8, 7, (90, 200, 90, 255)))
    write_tga(os.path.join(plom, "helicopter.tga"), 32, 32, helicopter(False))
    write_tga(os.path.join(plom, "helicopter_broken.tga"), 32, 32, helicopter(True))
    write_tga(os.path.join(plom, "goal.tga"), 32, 32, goal(False))
    write_tga(os.path.join(plom, "goal_dead.tga"), 32, 32, goal(True))
    write_tga(os.path.join(plom, "wind.tga"), 32, 16, wind)
    write_tga(os.path.join(plom, "gun_blast.tga"), 32, 32, blast)
    zor = os.path.join(root, "guis", "assets", "zorbrik")
    write_tga(os.path.join(zor, "ball.tga"), 16, 16, disc(8, 8, 7, (240, 240, 240, 255)))
    write_tga(os.path.join(zor, "paddle.tga"), 32, 8, box(0, 0, 31, 7, (80, 160, 240, 255)))
    write_tga(os.path.join(zor, "doublepaddle.tga"), 64, 8, box(0, 0, 63, 7, (240, 160, 80, 255)))
    write_tga(os.path.join(zor, "brick.tga"), 32, 16, brick)
    write_tga(os.path.join(zor, "powerup_bigpaddle.tga"), 32, 16, powerup(LETTER_B, (200, 120, 40, 255)))
    write_tga(os.path.join(zor, "powerup_multiball.tga"), 32, 16, powerup(LETTER_M, (60, 140, 200, 255)))
    # The boards, 9 x 12 with a pixel a brick: its colour, and its alpha the power-up it drops
    # (255 none, 1 to 127 the big paddle, 128 to 254 three balls, 0 no brick).
    for number, board in enumerate(BOARDS, 1):
        write_tga(os.path.join(zor, "level%d.tga" % number), 9, 12, board)


ROW_COLOURS = [(230, 60, 60), (230, 150, 50), (230, 220, 60), (80, 200, 90), (70, 150, 230), (160, 90, 220)]


def board_rows(x, y):
    # Level 1: six coloured rows, a big-paddle brick and a multiball brick among them.
    if 2 <= y < 8:
        r, g, b = ROW_COLOURS[y - 2]
        alpha = 64 if (x, y) == (2, 4) else 192 if (x, y) == (6, 3) else 255
        return (r, g, b, alpha)
    return (0, 0, 0, 0)


def board_checks(x, y):
    # Level 2: a chequer board, multiballs at its corners.
    if 1 <= y < 9 and (x + y) % 2 == 0:
        alpha = 192 if (x, y) in ((0, 2), (8, 2), (0, 8), (8, 8)) else 255
        return (220 - y * 15, 120, 60 + y * 20, alpha)
    return (0, 0, 0, 0)


def board_arch(x, y):
    # Level 3: an arch, a big paddle at its top.
    inside = 2 <= y < 10 and (abs(x - 4) >= 2 or y < 4)
    if not inside:
        return (0, 0, 0, 0)
    return (120 + y * 12, 200 - y * 10, 220, 64 if (x, y) == (4, 2) else 255)


BOARDS = [board_rows, board_checks, board_arch]


def rock(x, y):
    # A lumpy grey asteroid with two craters.
    d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
    if d > 13 + 2 * ((x * 7 + y * 3) % 3 == 0):
        return (0, 0, 0, 0)
    crater = ((x - 11) ** 2 + (y - 12) ** 2) < 9 or ((x - 20) ** 2 + (y - 19) ** 2) < 6
    shade = 110 + int((x - y) * 2)
    return (shade - 40, shade - 45, shade - 50, 255) if crater else (shade, shade - 5, shade - 10, 255)


def astronaut(x, y):
    # A white suit with an orange visor, arms out.
    head = ((x - 15.5) ** 2 + (y - 8) ** 2) < 25
    visor = ((x - 15.5) ** 2 + (y - 8) ** 2) < 9
    body = 11 <= x <= 20 and 12 <= y <= 24
    arms = 4 <= x <= 27 and 14 <= y <= 17
    legs = (11 <= x <= 14 or 17 <= x <= 20) and 24 < y <= 30
    if visor:
        return (240, 150, 40, 255)
    if head or body or arms or legs:
        return (235, 235, 240, 255)
    return (0, 0, 0, 0)


def fireball(x, y):
    d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
    if d > 15:
        return (0, 0, 0, 0)
    return (255, max(0, 230 - int(d * 12)), max(0, 120 - int(d * 10)), max(0, 255 - int(d * 14)))


def teleport(x, y):
    d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
    if d > 15 or int(d) % 4 >= 2:
        return (0, 0, 0, 0)
    return (120, 200, 255, 220)


# Each power's colour and letter: health, super blaster, nuke, rescue, bonus points, damage.
POWERS = [("Health", (60, 200, 80), "H"), ("SuperBlaster", (240, 200, 40), "S"), ("Nuke", (230, 70, 40), "N"),
          ("Rescue", (80, 160, 240), "R"), ("BonusPoints", (200, 120, 240), "P"), ("Damage", (120, 120, 120), "D")]
LETTERS = {
    "H": ["#...#", "#...#", "#####", "#...#", "#...#"], "S": ["#####", "#....", "#####", "....#", "#####"],
    "N": ["#...#", "##..#", "#.#.#", "#..##", "#...#"], "R": ["####.", "#...#", "####.", "#..#.", "#...#"],
    "P": ["####.", "#...#", "####.", "#....", "#...."], "D": ["###..", "#..#.", "#...#", "#..#.", "###.."],
}


def power_face(colour, letter, open_face):
    def pixel(x, y):
        d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
        if d > 15:
            return (0, 0, 0, 0)
        if not open_face:
            # A closed capsule: the colour behind a grey shell.
            return (150, 150, 160, 255) if d > 11 or x % 6 == 0 else colour + (255,)
        row, col = (y - 8) // 3, (x - 8) // 3
        if 0 <= row < 5 and 0 <= col < 5 and LETTERS[letter][row][col] == "#":
            return (255, 255, 255, 255)
        return colour + (255,)
    return pixel


def crosshair(colour):
    def pixel(x, y):
        d = ((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5
        ring = 11 <= d <= 13
        cross = (abs(x - 15.5) < 1 and (y < 8 or y > 23)) or (abs(y - 15.5) < 1 and (x < 8 or x > 23))
        return colour + (255,) if ring or cross else (0, 0, 0, 0)
    return pixel


def zvk_assets(root):
    zvk = os.path.join(root, "guis", "assets", "zvk")
    write_tga(os.path.join(zvk, "asteroid.tga"), 32, 32, rock)
    write_tga(os.path.join(zvk, "astronaut.tga"), 32, 32, astronaut)
    write_tga(os.path.join(zvk, "fball.tga"), 32, 32, fireball)
    write_tga(os.path.join(zvk, "teleport.tga"), 32, 32, teleport)
    for name, colour, letter in POWERS:
        write_tga(os.path.join(zvk, "powerup%sClosed.tga" % name), 32, 32, power_face(colour, letter, False))
        write_tga(os.path.join(zvk, "powerup%sOpen.tga" % name), 32, 32, power_face(colour, letter, True))
    write_tga(os.path.join(zvk, "crosshair_standard.tga"), 32, 32, crosshair((120, 255, 120)))
    write_tga(os.path.join(zvk, "crosshair_super.tga"), 32, 32, crosshair((255, 200, 60)))


def browser_icon(colour, letter_rows):
    """A 16x16 badge in the colour with a 5x5 letter in white."""
    def pixel(x, y):
        if x in (0, 15) or y in (0, 15):
            return (0, 0, 0, 255)
        lx, ly = (x - 3) // 2, (y - 3) // 2
        if 0 <= lx < 5 and 0 <= ly < 5 and 3 <= x < 13 and 3 <= y < 13 and letter_rows[ly][lx] == "#":
            return (255, 255, 255, 255)
        return colour
    return pixel


BROWSER_LETTERS = {
    "A": [".###.", "#...#", "#####", "#...#", "#...#"],
    "X": ["#...#", ".#.#.", "..#..", ".#.#.", "#...#"],
    "M": ["#...#", "##.##", "#.#.#", "#...#", "#...#"],
    "V": ["#...#", "#...#", "#...#", ".#.#.", "..#.."],
}


def browser_assets(root):
    browser = os.path.join(root, "guis", "assets", "browser")
    icons = [("antiCheat", (200, 60, 60, 255), "A"), ("vorn3XP", (200, 140, 40, 255), "X"),
             ("vorn3Mod", (60, 140, 200, 255), "M"), ("vorn3", (60, 160, 80, 255), "V")]
    for name, colour, letter in icons:
        write_tga(os.path.join(browser, name + ".tga"), 16, 16, browser_icon(colour, BROWSER_LETTERS[letter]))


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
    arcade_assets(root)
    zvk_assets(root)
    browser_assets(root)


if __name__ == "__main__":
    main()
