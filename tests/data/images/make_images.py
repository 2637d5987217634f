#!/usr/bin/env python3
"""Writes the image fixtures under tests/data/images/ (good and broken files), the image fuzz
seeds under tests/data/fuzz/ and the demo game's textures under base/textures/demo/.

Every file is made here from code: small pictures, byte layouts written field by field, PNG
through zlib and a tiny baseline JPEG encoder. Run from anywhere; the output is deterministic.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def pattern(x, y):
    """A distinct RGBA colour per position."""
    return ((10 + x * 29) & 255, (15 + y * 37) & 255, (200 - 7 * x - 3 * y) & 255, (255 - x * 3 - y * 5) & 255)


# ---- TGA ----

def tga_header(image_type, w, h, bits, attributes):
    return struct.pack("<BBBHHBHHHHBB", 0, 0, image_type, 0, 0, 0, 0, 0, w, h, bits, attributes)


def tga_plain(w, h, bits, pixel):
    out = bytearray(tga_header(3 if bits == 8 else 2, w, h, bits, 0))
    for y in range(h - 1, -1, -1):  # bottom row first
        for x in range(w):
            r, g, b, a = pixel(x, y)
            out += bytes([r]) if bits == 8 else bytes([b, g, r] + ([a] if bits == 32 else []))
    return bytes(out)


def tga_rle(w, h, bits, pixel, top_first):
    """Run-length packets that run on across rows: runs of equal texels, raw packets otherwise."""
    rows = range(h) if top_first else range(h - 1, -1, -1)
    texels = [pixel(x, y) for y in rows for x in range(w)]
    size = bits // 8

    def stored(t):
        r, g, b, a = t
        return bytes([b, g, r] + ([a] if size == 4 else []))

    out = bytearray(tga_header(10, w, h, bits, 0x20 if top_first else 0))
    i = 0
    while i < len(texels):
        run = 1
        while i + run < len(texels) and run < 128 and texels[i + run] == texels[i]:
            run += 1
        if run > 1:
            out += bytes([0x80 | (run - 1)]) + stored(texels[i])
            i += run
            continue
        raw = 1
        while i + raw < len(texels) and raw < 128 and (i + raw + 1 >= len(texels) or texels[i + raw] != texels[i + raw + 1]):
            raw += 1
        out += bytes([raw - 1]) + b"".join(stored(t) for t in texels[i:i + raw])
        i += raw
    return bytes(out)


# ---- BMP ----

def bmp(w, h, bits, top_down):
    stride = (w * bits + 31) // 32 * 4
    start = 1078 if bits == 8 else 54
    size = start + stride * h
    out = bytearray(b"BM" + struct.pack("<IIIIiiHHIIiiII", size, 0, start, 40, w, -h if top_down else h, 1, bits,
                                        0, stride * h, 2835, 2835, 0, 0))
    if bits == 8:
        for i in range(256):
            out += bytes([i, 255 - i, i // 2, 0])
    for i in range(h):
        y = i if top_down else h - 1 - i
        row = bytearray()
        for x in range(w):
            r, g, b, a = pattern(x, y)
            if bits == 8:
                row.append((x * 16 + y) & 255)
            elif bits == 24:
                row += bytes([b, g, r])
            else:
                row += bytes([b, g, r, a])
        row += b"\xee" * (stride - len(row))
        out += row
    return bytes(out)


# ---- PCX ----

def pcx(w, h):
    header = bytearray(struct.pack("<BBBBHHHH", 10, 5, 1, 8, 0, 0, w - 1, h - 1))
    header += b"\0" * (128 - len(header))
    data = bytearray()
    for y in range(h):
        x = 0
        while x < w:
            value = (x // 3 + y * 5) & 255
            run = 1
            while x + run < w and run < 63 and ((x + run) // 3 + y * 5) & 255 == value:
                run += 1
            if run > 1 or value >= 0xC0:
                data += bytes([0xC0 | run, value])
            else:
                data.append(value)
            x += run
    palette = b"".join(bytes([i, 255 - i, i ^ 0x55]) for i in range(256))
    return bytes(header + data + palette)


# ---- PNG ----

def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(w, h, color_type, rows, palette=None, transparency=None, bit_depth=8):
    ihdr = struct.pack(">IIBBBBB", w, h, bit_depth, color_type, 0, 0, 0)
    raw = b"".join(b"\0" + bytes(row) for row in rows)
    out = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr)
    if palette:
        out += png_chunk(b"PLTE", bytes(palette))
    if transparency:
        out += png_chunk(b"tRNS", bytes(transparency))
    return out + png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b"")


# ---- JPG: baseline, one grey component, our own Huffman tables ----

ZIGZAG = [0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7,
          14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46,
          53, 60, 61, 54, 47, 55, 62, 63]


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def put(self, code, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((code >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)  # byte stuffing
                self.acc = 0
                self.count = 0

    def flush(self):
        while self.count:
            self.put(1, 1)


def magnitude(v):
    size = 0 if v == 0 else int(abs(v)).bit_length()
    bits = v if v >= 0 else v + (1 << size) - 1
    return size, bits


def jpg_grey(w, h, pixel, quality_scale=1):
    quant = [max(1, min(255, quality_scale * (1 + (i // 8 + i % 8)))) for i in range(64)]  # natural order
    # Every DC category (12 symbols) has a 4-bit code, every AC symbol an 8-bit code.
    dc_symbols = list(range(12))
    ac_symbols = [0x00, 0xF0] + [(run << 4) | size for run in range(16) for size in range(1, 11)]
    dc_codes = {s: (i, 4) for i, s in enumerate(dc_symbols)}
    ac_codes = {s: (i, 8) for i, s in enumerate(ac_symbols)}

    def dht(table_class, table_id, length, symbols):
        bits = [0] * 16
        bits[length - 1] = len(symbols)
        body = bytes([(table_class << 4) | table_id]) + bytes(bits) + bytes(symbols)
        return b"\xff\xc4" + struct.pack(">H", len(body) + 2) + body

    writer = BitWriter()
    previous_dc = 0
    for by in range(0, h, 8):
        for bx in range(0, w, 8):
            block = [[pixel(min(bx + x, w - 1), min(by + y, h - 1)) - 128 for x in range(8)] for y in range(8)]
            coefficients = []
            for v in range(8):
                for u in range(8):
                    cu = math.sqrt(0.5) if u == 0 else 1.0
                    cv = math.sqrt(0.5) if v == 0 else 1.0
                    s = sum(block[y][x] * math.cos((2 * x + 1) * u * math.pi / 16) *
                            math.cos((2 * y + 1) * v * math.pi / 16) for y in range(8) for x in range(8))
                    coefficients.append(int(round(0.25 * cu * cv * s / quant[v * 8 + u])))
            zz = [coefficients[ZIGZAG[i]] for i in range(64)]
            size, bits = magnitude(zz[0] - previous_dc)
            previous_dc = zz[0]
            writer.put(*dc_codes[size])
            writer.put(bits, size)
            run = 0
            for k in range(1, 64):
                if zz[k] == 0:
                    run += 1
                    continue
                while run > 15:
                    writer.put(*ac_codes[0xF0])
                    run -= 16
                size, bits = magnitude(zz[k])
                writer.put(*ac_codes[(run << 4) | size])
                writer.put(bits, size)
                run = 0
            if run:
                writer.put(*ac_codes[0x00])
    writer.flush()

    dqt = b"\xff\xdb" + struct.pack(">HB", 67, 0) + bytes(quant[ZIGZAG[i]] for i in range(64))
    sof = b"\xff\xc0" + struct.pack(">HBHHBBBB", 11, 8, h, w, 1, 1, 0x11, 0)
    sos = b"\xff\xda" + struct.pack(">HBBBBBB", 8, 1, 1, 0x00, 0, 63, 0)
    return (b"\xff\xd8" + dqt + sof + dht(0, 0, 4, dc_symbols) + dht(1, 0, 8, ac_symbols) + sos +
            bytes(writer.out) + b"\xff\xd9")


def jpg_code_mismatch():
    """An 8 by 8 grey JPG whose DC table holds 256 codes, the last of 9 bits. A table builder
    that keeps symbol 255 out of its fast table decodes the scan's first bits 1111111100 to a
    symbol whose code differs: the decoder's invariant breaks."""
    quant = bytes([1] * 64)
    dc_bits = [0] * 16
    dc_bits[7] = 255
    dc_bits[8] = 1
    dc = bytes([0x00]) + bytes(dc_bits) + bytes(256)
    ac = bytes([0x10, 1] + [0] * 15) + bytes([0x00])
    dqt = b"\xff\xdb" + struct.pack(">HB", 67, 0) + quant
    sof = b"\xff\xc0" + struct.pack(">HBHHBBBB", 11, 8, 8, 8, 1, 1, 0x11, 0)
    sos = b"\xff\xda" + struct.pack(">HBBBBBB", 8, 1, 1, 0x00, 0, 63, 0)
    return (b"\xff\xd8" + dqt + sof + b"\xff\xc4" + struct.pack(">H", len(dc) + 2) + dc + b"\xff\xc4" +
            struct.pack(">H", len(ac) + 2) + ac + sos + b"\xff\x00\x00\x00\x00\x00" + b"\xff\xd9")


def huge_png(good):
    """The header of a good PNG claiming 60000 by 60000 texels, with its CRC mended."""
    ihdr = good[12:16] + struct.pack(">II", 60000, 60000) + good[24:29]
    return good[:12] + ihdr + struct.pack(">I", zlib.crc32(ihdr) & 0xFFFFFFFF) + good[33:]


def main():
    images = os.path.join(ROOT, "tests", "data", "images")
    broken = os.path.join(images, "broken")
    fuzz = os.path.join(ROOT, "tests", "data", "fuzz")
    demo = os.path.join(ROOT, "base", "textures", "demo")

    def stripes(x, y):
        return (255, 0, 0, 255) if (x // 3 + y) % 3 == 0 else pattern(x % 2, y)

    good = {
        "plain24.tga": tga_plain(7, 5, 24, pattern),
        "gray8.tga": tga_plain(6, 4, 8, pattern),
        "rle32_top.tga": tga_rle(9, 6, 32, stripes, True),
        "rle24.tga": tga_rle(9, 6, 24, stripes, False),
        "pal8.bmp": bmp(5, 3, 8, False),
        "rgb24.bmp": bmp(5, 3, 24, False),
        "topdown32.bmp": bmp(4, 3, 32, True),
        "runs.pcx": pcx(10, 4),
        "rgba.png": png(6, 4, 6, [[c for x in range(6) for c in pattern(x, y)] for y in range(4)]),
        "palette.png": png(4, 2, 3, [[0, 1, 2, 1], [2, 1, 0, 0]], palette=[10, 20, 30, 40, 50, 60, 70, 80, 90],
                           transparency=[128]),
        "grey.jpg": jpg_grey(16, 16, lambda x, y: 40 + x * 8 + y * 4),
    }
    for name, data in good.items():
        write(os.path.join(images, name), data)

    rle = good["rle24.tga"]
    bmp24 = good["rgb24.bmp"]
    pcx_file = good["runs.pcx"]
    png_file = good["rgba.png"]
    jpg_file = good["grey.jpg"]
    bad = {
        # Runs and raw packets that promise more texels than the stream holds.
        "rle_overrun.tga": rle[:18] + bytes([0x7F]) + b"\x01\x02\x03" * 10,
        "huge.tga": tga_header(2, 65535, 65535, 32, 0) + b"\0" * 64,
        "short_header.tga": rle[:11],
        "negative_width.bmp": bmp24[:18] + struct.pack("<i", -5) + bmp24[22:],
        "short_rows.bmp": bmp24[:22] + struct.pack("<i", 40) + bmp24[26:],
        "huge.bmp": bmp24[:18] + struct.pack("<ii", 100000, 100000) + bmp24[26:],
        # A run of 63 texels on the last row of a 2 by 1 picture.
        "run_overflow.pcx": pcx_file[:8] + struct.pack("<HH", 1, 0) + pcx_file[12:128] + b"\xff\x07" + pcx_file[-768:],
        "short.pcx": pcx_file[:200],
        "truncated.png": png_file[:len(png_file) // 2],
        "bad_crc.png": png_file[:30] + bytes([png_file[30] ^ 0xFF]) + png_file[31:],
        "huge.png": huge_png(png_file),
        "truncated.jpg": jpg_file[:len(jpg_file) // 2],
        "garbage.jpg": b"\xff\xd8\xff\xc0\x00\x11" + b"\x08\xff\xff" + b"\x7f" * 40,
        # A Huffman table declaring 320 codes, more than a table holds; after the frame header
        # and the first scan, where a decoder meets tables of progressive files.
        "huffman_overflow.jpg": jpg_file[:-2] + b"\xff\xc4" + struct.pack(">H", 19) + bytes([0x10] + [20] * 16) +
        b"\xff\xd9",
        "huffman_mismatch.jpg": jpg_code_mismatch(),
    }
    for name, data in bad.items():
        write(os.path.join(broken, name), data)

    seeds = {
        "tga": ["plain24.tga", "gray8.tga", "rle32_top.tga", "rle24.tga"],
        "bmp": ["pal8.bmp", "rgb24.bmp", "topdown32.bmp"],
        "pcx": ["runs.pcx"],
        "png": ["rgba.png", "palette.png"],
        "jpg": ["grey.jpg"],
    }
    for kind, names in seeds.items():
        for name in names:
            write(os.path.join(fuzz, "image_" + kind, name), good[name])
    write(os.path.join(fuzz, "image_jpg", "huffman_mismatch.jpg"), bad["huffman_mismatch.jpg"])

    # The demo game's textures: stone floor tiles and a brick wall, 64 by 64.
    def floor(x, y):
        edge = x % 32 in (0, 31) or y % 32 in (0, 31)
        shade = 96 + 24 * (((x // 32) + (y // 32)) % 2)
        return (40, 40, 44, 255) if edge else (shade, shade - 8, shade - 20, 255)

    def wall(x, y):
        row = y // 8
        offset = 8 if row % 2 else 0
        mortar = y % 8 == 7 or (x + offset) % 16 == 15
        tint = 20 * (((x + offset) // 16 + row) % 3)
        grain = (x * 7919 + y * 104729 + x * y * 31) % 17 - 8
        if mortar:
            return (180 + grain, 180 + grain, 170 + grain)
        return (150 + tint + grain, 60 + tint // 2 + grain, 40 + grain)

    write(os.path.join(demo, "floor.tga"), tga_rle(64, 64, 24, floor, False))
    write(os.path.join(demo, "wall.png"), png(64, 64, 2, [[c for x in range(64) for c in wall(x, y)] for y in range(64)]))


if __name__ == "__main__":
    main()
