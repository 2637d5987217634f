#!/usr/bin/env python3
"""Writes the importers' cube fixtures beside this file: one 2-unit cube centred on the origin,
each face's image spanning it once, each corner with its face's normal where the format stores
normals, in every imported format (cube.ase, cube_lwo2.lwo,
cube_lwob.lwo, cube.dae, cube.ma). Each format stores the same triangles in its own axis order, corner order and
texture v direction (scripts/model_formats.py), so the engine builds the same surfaces from all
of them. Python standard library only:
    python3 tests/data/models/import/make_cubes.py"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "..", "..", "scripts"))
import model_formats  # noqa: E402


def cube():
    """12 triangles counter-clockwise seen from outside, in the engine's space."""
    faces = [
        ((1, -1, -1), (1, 1, -1), (1, 1, 1), (1, -1, 1)),
        ((-1, 1, -1), (-1, -1, -1), (-1, -1, 1), (-1, 1, 1)),
        ((1, 1, -1), (-1, 1, -1), (-1, 1, 1), (1, 1, 1)),
        ((-1, -1, -1), (1, -1, -1), (1, -1, 1), (-1, -1, 1)),
        ((-1, -1, 1), (1, -1, 1), (1, 1, 1), (-1, 1, 1)),
        ((-1, 1, -1), (1, 1, -1), (1, -1, -1), (-1, -1, -1)),
    ]
    st = ((0.0, 1.0), (1.0, 1.0), (1.0, 0.0), (0.0, 0.0))
    tris = []
    for quad in faces:
        corners = [(tuple(float(v) for v in quad[k]), st[k]) for k in range(4)]
        tris.append((corners[0], corners[1], corners[2]))
        tris.append((corners[0], corners[2], corners[3]))
    return tris


def main():
    tris = cube()
    with open(os.path.join(HERE, "cube.ase"), "w", newline="\n") as out:
        out.write(model_formats.ase_text("make_cubes.py: the importers' cube",
                                         "C:\\cubes\\base\\textures\\cube", tris, "cube"))
    with open(os.path.join(HERE, "cube_lwo2.lwo"), "wb") as out:
        out.write(model_formats.lwo2_bytes("textures/cube", (1.0, 1.0, 1.0), tris))
    with open(os.path.join(HERE, "cube_lwob.lwo"), "wb") as out:
        out.write(model_formats.lwob_bytes("textures/cube", (1.0, 1.0, 1.0), tris))
    with open(os.path.join(HERE, "cube.dae"), "w", newline="\n") as out:
        out.write(model_formats.dae_text("make_cubes.py: the importers' cube", "textures/cube", tris,
                                         normals=True))
    with open(os.path.join(HERE, "cube.ma"), "w", newline="\n") as out:
        out.write(model_formats.ma_text("make_cubes.py: the importers' cube", "C:/cubes/base/textures/cube", tris,
                                        normals=True))


if __name__ == "__main__":
    main()
