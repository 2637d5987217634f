#!/usr/bin/env python3
# Writes the DDS fixtures beside this script: one good 8 x 8 DXT1 file with four levels and the
# broken files the reader must refuse. Run it again after changing it; the output is committed.
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def header(width, height, fourcc=b"DXT1", levels=4, size=124, flags=None):
    if flags is None:
        flags = 0xA1007 if levels > 1 else 0x81007
    h = b"DDS " + struct.pack("<7I", size, flags, height, width, 0, 0, levels if levels > 1 else 0)
    h += b"\0" * 44
    h += struct.pack("<2I", 32, 0x4) + fourcc + b"\0" * 20
    h += struct.pack("<I", 0x401008 if levels > 1 else 0x1000) + b"\0" * 16
    assert len(h) == 128
    return h


def dxt1_levels(width, height, levels):
    data = b""
    for i in range(levels):
        blocks = ((width + 3) // 4) * ((height + 3) // 4)
        # Colour 0 red, colour 1 blue, index pattern by level so levels differ.
        data += (struct.pack("<HH", 0xF800, 0x001F) + bytes([0x1B * (i + 1) & 0xFF] * 4)) * blocks
        width, height = max(width // 2, 1), max(height // 2, 1)
    return data


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


good = header(8, 8) + dxt1_levels(8, 8, 4)
write("good.dds", good)
write("len123.dds", good[:123])
write("len124.dds", good[:124])
write("len128.dds", good[:128])
write("badfourcc.dds", header(8, 8, fourcc=b"DXT9") + dxt1_levels(8, 8, 4))
write("cutlevel.dds", good[:-1])
write("levels15.dds", header(16384, 16384, levels=15) + dxt1_levels(8, 8, 4))
write("headersize.dds", header(8, 8, size=100) + dxt1_levels(8, 8, 4))
