#!/usr/bin/env python3
"""Writes the model converters' sources under base/ (or the folder given as the argument), all of
one model, the semaphore:

- joints "base" (the root, at the origin), "arm" (0 0 44, on base) and "flag" (28 0 44, on arm),
  none turned in the bind pose;
- a post (x and y -2..2, z 0..44, on base) and an arm (x 0..32, y -1..1, z 42..46, on arm) in
  the material models/sources/semaphore, and a flag (x 28..40, y -0.5..0.5, z 46..56, on flag;
  its x = 28 edge half on the arm, half on the flag) in models/sources/flag_<kind>, each box 24
  vertices and 12 outward triangles;
- its animation "wave": 24 frames at 24 a second, the arm turning about y by -60 degrees times
  sin(pi f / 23), the flag about z by 15 degrees times sin(2 pi f / 23);
- models/sources/semaphore.md5meshs: the semaphore as md5mesh text of version 10 with a white
  flag, for the static-model import;
- models/sources/semaphore_v6.md5mesh and semaphore_v6_wave.md5anim: the semaphore as md5 text of
  version 6 with a red flag (bones in object space with bind matrices and parent names; "wave"
  as one channel per animated value of each joint, parent-relative, angles in degrees, and the
  "boundsMin" and "boundsMax" channels, each with the range 0 25);
- models/sources/semaphore.psk and semaphore_wave.psa: the semaphore as PSK chunks (a point and a
  wedge a vertex, raw weights, bones relative to their parents, the first bone's quaternion stored
  mirrored as (-x, y, -z, w)) with an orange flag, and "wave" as a PSA (a key a bone a frame);
- models/sources/semaphore.smd and semaphore_wave.smd: the semaphore as SMD text (nodes, the bind
  pose as its one skeleton frame with Euler angles in radians, the triangles' vertex lines in the
  file's winding with links on every line) with a green flag, and "wave" as SMD frames;
- materials/sources.mtr: the post's material and one flag material per source kind (md5 white,
  v6 red, psk orange, iqm yellow, smd green, gltf blue, glb violet), and their one-colour images
  in textures/sources/.

Standard library only. Images are uncompressed 24-bit TGA; numbers have ten decimals as the
converters write them, so a second run writes the same bytes.
"""
import math
import os
import struct
import sys

JOINTS = [("base", -1, (0.0, 0.0, 0.0)), ("arm", 0, (0.0, 0.0, 44.0)), ("flag", 1, (28.0, 0.0, 44.0))]
POST = ((-2.0, -2.0, 0.0), (2.0, 2.0, 44.0))
ARM = ((0.0, -1.0, 42.0), (32.0, 1.0, 46.0))
FLAG = ((28.0, -0.5, 46.0), (40.0, 0.5, 56.0))

COLOURS = {
    "md5": (255, 255, 255),
    "v6": (220, 30, 30),
    "psk": (255, 140, 0),
    "iqm": (250, 220, 20),
    "smd": (30, 170, 60),
    "gltf": (30, 80, 230),
    "glb": (140, 60, 200),
}
POST_COLOUR = (128, 128, 128)


def num(value):
    return "%.10f" % value


def box_corners(box):
    """The 24 corners, four a face counter-clockwise seen from outside, and their texture
    coordinates running round each face."""
    (ax, ay, az), (bx, by, bz) = box
    faces = [
        [(bx, ay, az), (bx, by, az), (bx, by, bz), (bx, ay, bz)],
        [(ax, by, az), (ax, ay, az), (ax, ay, bz), (ax, by, bz)],
        [(bx, by, az), (ax, by, az), (ax, by, bz), (bx, by, bz)],
        [(ax, ay, az), (bx, ay, az), (bx, ay, bz), (ax, ay, bz)],
        [(ax, ay, bz), (bx, ay, bz), (bx, by, bz), (ax, by, bz)],
        [(ax, by, az), (bx, by, az), (bx, ay, az), (ax, ay, az)],
    ]
    st = [(0.0, 0.0), (1.0, 0.0), (1.0, 1.0), (0.0, 1.0)]
    return [(corner, st[k]) for face in faces for k, corner in enumerate(face)]


def box_triangles(first):
    """Two triangles a face whose normal (c - a) x (b - a) points outward."""
    tris = []
    for f in range(6):
        v = first + f * 4
        tris += [(v, v + 2, v + 1), (v, v + 3, v + 2)]
    return tris


def sub(p, q):
    return (p[0] - q[0], p[1] - q[1], p[2] - q[2])


def sub_mesh(boxes):
    """Vertices (st, first weight, weight count), triangles and weights (joint, bias, offset) of
    boxes given as (box, joint)."""
    verts, tris, weights = [], [], []
    for box, joint in boxes:
        first = len(verts)
        for corner, st in box_corners(box):
            if joint == 2 and corner[0] == FLAG[0][0]:
                verts.append((st, len(weights), 2))
                weights.append((1, 0.5, sub(corner, JOINTS[1][2])))
                weights.append((2, 0.5, sub(corner, JOINTS[2][2])))
            else:
                verts.append((st, len(weights), 1))
                weights.append((joint, 1.0, sub(corner, JOINTS[joint][2])))
        tris += box_triangles(first)
    return verts, tris, weights


def md5mesh_text(flag_material, command_line):
    meshes = [("models/sources/semaphore", sub_mesh([(POST, 0), (ARM, 1)])),
              (flag_material, sub_mesh([(FLAG, 2)]))]
    out = ["MD5Version 10\n", 'commandline "%s"\n\n' % command_line]
    out.append("numJoints %d\nnumMeshes %d\n\njoints {\n" % (len(JOINTS), len(meshes)))
    for i, (name, parent, pos) in enumerate(JOINTS):
        line = '\t"%s" %d ( %s ) ( %s )' % (name, parent, " ".join(num(c) for c in pos), " ".join(num(0.0) for _ in range(3)))
        if parent >= 0:
            line += " // %d %s" % (i, JOINTS[parent][0])
        out.append(line + "\n")
    out.append("}\n\n")
    for shader, (verts, tris, weights) in meshes:
        out.append('mesh {\n\tshader "%s"\n\n\tnumverts %d\n' % (shader, len(verts)))
        for i, (st, first, count) in enumerate(verts):
            out.append("\tvert %d ( %s %s ) %d %d\n" % (i, num(st[0]), num(st[1]), first, count))
        out.append("\n\tnumtris %d\n" % len(tris))
        for i, t in enumerate(tris):
            out.append("\ttri %d %d %d %d\n" % (i, t[0], t[1], t[2]))
        out.append("\n\tnumweights %d\n" % len(weights))
        for i, (joint, bias, offset) in enumerate(weights):
            out.append("\tweight %d %d %s ( %s )\n" % (i, joint, num(bias), " ".join(num(c) for c in offset)))
        out.append("\n}\n\n")
    return "".join(out)


NUM_FRAMES = 24


def arm_degrees(f):
    return -60.0 * math.sin(math.pi * f / 23.0)


def flag_degrees(f):
    return 15.0 * math.sin(2.0 * math.pi * f / 23.0)


def v6_num(value):
    text = "%.6f" % value
    return "0.000000" if text == "-0.000000" else text


def md5mesh_v6_text(flag_material):
    meshes = [("models/sources/semaphore", sub_mesh([(POST, 0), (ARM, 1)])),
              (flag_material, sub_mesh([(FLAG, 2)]))]
    out = ["MD5Version 6\n", 'commandline "the semaphore"\n\n', "numbones %d\n" % len(JOINTS)]
    for i, (name, parent, pos) in enumerate(JOINTS):
        out.append('bone %d {\n\tname "%s"\n\tbindpos %s\n\tbindmat 1 0 0 0 1 0 0 0 1\n' %
                   (i, name, " ".join(v6_num(c) for c in pos)))
        if parent >= 0:
            out.append('\tparent "%s"\n' % JOINTS[parent][0])
        out.append("}\n")
    out.append("\nnummeshes %d\n" % len(meshes))
    for m, (shader, (verts, tris, weights)) in enumerate(meshes):
        out.append('mesh %d {\n\tshader "%s"\n\n\tnumverts %d\n' % (m, shader, len(verts)))
        for i, (st, first, count) in enumerate(verts):
            out.append("\tvert %d %s %s %d %d\n" % (i, v6_num(st[0]), v6_num(st[1]), first, count))
        out.append("\n\tnumtris %d\n" % len(tris))
        for i, t in enumerate(tris):
            out.append("\ttri %d %d %d %d\n" % (i, t[0], t[1], t[2]))
        out.append("\n\tnumweights %d\n" % len(weights))
        for i, (joint, bias, offset) in enumerate(weights):
            out.append("\tweight %d %d %s %s\n" % (i, joint, v6_num(bias), " ".join(v6_num(c) for c in offset)))
        out.append("}\n\n")
    return "".join(out)


def md5anim_v6_text():
    """One channel per value of each joint, relative to its parent; turns in degrees."""
    def relative(joint):
        name, parent, pos = JOINTS[joint]
        base = JOINTS[parent][2] if parent >= 0 else (0.0, 0.0, 0.0)
        return sub(pos, base)
    channels = []
    for joint, (name, _, _) in enumerate(JOINTS):
        rest = relative(joint)
        for axis, value in zip("xyz", rest):
            channels.append((name, axis, [value] * NUM_FRAMES))
        turns = {"pitch": [0.0] * NUM_FRAMES, "yaw": [0.0] * NUM_FRAMES, "roll": [0.0] * NUM_FRAMES}
        if name == "arm":
            turns["pitch"] = [arm_degrees(f) for f in range(NUM_FRAMES)]
        if name == "flag":
            turns["yaw"] = [flag_degrees(f) for f in range(NUM_FRAMES)]
        for attribute in ("pitch", "yaw", "roll"):
            channels.append((name, attribute, turns[attribute]))
    for bound in ("boundsMin", "boundsMax"):
        for axis in "xyz":
            channels.append((bound, axis, [0.0] * NUM_FRAMES))
    out = ["MD5Version 6\n", 'commandline "wave"\n\n', "numchannels %d\n" % len(channels)]
    for i, (joint, attribute, keys) in enumerate(channels):
        out.append('channel %d {\n\tjoint "%s"\n\tattribute "%s"\n\tstarttime 0\n\tendtime %s\n'
                   '\tframerate 24\n\tstrings 0\n\trange 0 %d\n\tkeys %d\n' %
                   (i, joint, attribute, v6_num((NUM_FRAMES - 1) / 24.0), NUM_FRAMES + 1, len(keys)))
        out.append("".join("\t\t%s\n" % v6_num(k) for k in keys))
        out.append("}\n")
    return "".join(out)


def semaphore_meshes(flag_material):
    """Per sub-mesh: shader, bind positions, texture coordinates, weight lists and triangles."""
    out = []
    for shader, boxes in (("models/sources/semaphore", [(POST, 0), (ARM, 1)]), (flag_material, [(FLAG, 2)])):
        verts, tris, weights = sub_mesh(boxes)
        positions = [corner for box, _ in boxes for corner, _ in box_corners(box)]
        vertex_weights = [weights[first:first + count] for _, first, count in verts]
        out.append((shader, positions, [st for st, _, _ in verts], vertex_weights, tris))
    return out


def relative_position(joint):
    name, parent, pos = JOINTS[joint]
    return sub(pos, JOINTS[parent][2]) if parent >= 0 else pos


def turn_quat(axis, degrees):
    """A right-handed turn as the engine stores it: the usual quaternion's conjugate."""
    half = math.radians(degrees) / 2.0
    q = [0.0, 0.0, 0.0, math.cos(half)]
    q["xyz".index(axis)] = -math.sin(half)
    return q


def psk_chunk(identifier, record_size, count):
    return struct.pack("<20siii", identifier.encode(), 0x1e83b9, record_size, count)


def psk_bone(name, parent, children, quat, position):
    return struct.pack("<64siii4f3ff3f", name.encode(), 0, children, parent, *quat, *position, 1.0, 1.0, 1.0, 1.0)


def psk_bones():
    # Bone 0 is stored mirrored as (-x, y, -z, w); unturned it is the identity either way.
    return b"".join(psk_bone(name, max(parent, 0), 1 if i < 2 else 0, (0.0, 0.0, 0.0, 1.0), relative_position(i))
                    for i, (name, parent, _) in enumerate(JOINTS))


def psk_bytes(flag_material):
    meshes = semaphore_meshes(flag_material)
    positions = [p for m in meshes for p in m[1]]
    out = [psk_chunk("ACTRHEAD", 0, 0), psk_chunk("PNTS0000", 12, len(positions))]
    out += [struct.pack("<3f", *p) for p in positions]
    out.append(psk_chunk("VTXW0000", 16, len(positions)))
    point = 0
    for m, (_, _, sts, _, _) in enumerate(meshes):
        for st in sts:
            out.append(struct.pack("<I2fB3x", point, st[0], st[1], m))
            point += 1
    out.append(psk_chunk("FACE0000", 12, sum(len(m[4]) for m in meshes)))
    first = 0
    for m, (_, positions_m, _, _, tris) in enumerate(meshes):
        out += [struct.pack("<3HBBI", first + a, first + b, first + c, m, 0, 1) for a, b, c in tris]
        first += len(positions_m)
    out.append(psk_chunk("MATT0000", 88, len(meshes)))
    out += [struct.pack("<64s24x", m[0].encode()) for m in meshes]
    out += [psk_chunk("REFSKELT", 120, len(JOINTS)), psk_bones()]
    raws = []
    point = 0
    for _, _, _, vertex_weights, _ in meshes:
        for weights in vertex_weights:
            raws += [struct.pack("<fii", bias, point, joint) for joint, bias, _ in weights]
            point += 1
    out += [psk_chunk("RAWWEIGHTS", 12, len(raws))] + raws
    return b"".join(out)


def psa_bytes():
    keys = NUM_FRAMES * len(JOINTS)
    out = [psk_chunk("ANIMHEAD", 0, 0), psk_chunk("BONENAME", 120, len(JOINTS)), psk_bones()]
    out.append(psk_chunk("ANIMINFO", 168, 1))
    out.append(struct.pack("<64s64s4i3f3i", b"wave", b"none", len(JOINTS), 0, 0, keys, 1.0, float(NUM_FRAMES), 24.0,
                           0, 0, NUM_FRAMES))
    out.append(psk_chunk("ANIMKEYS", 32, keys))
    for f in range(NUM_FRAMES):
        turns = [(0.0, 0.0, 0.0, 1.0), turn_quat("y", arm_degrees(f)), turn_quat("z", flag_degrees(f))]
        for joint in range(len(JOINTS)):
            out.append(struct.pack("<3f4ff", *relative_position(joint), *turns[joint], 1.0))
    return b"".join(out)


def smd_num(value):
    text = "%.6f" % value
    return "0.000000" if text == "-0.000000" else text


def smd_nodes():
    return "nodes\n" + "".join('%d "%s" %d\n' % (i, name, parent) for i, (name, parent, _) in enumerate(JOINTS)) + "end\n"


def smd_frame(time, arm, flag):
    angles = [(0.0, 0.0, 0.0), (0.0, math.radians(arm), 0.0), (0.0, 0.0, math.radians(flag))]
    out = ["time %d\n" % time]
    for joint in range(len(JOINTS)):
        values = list(relative_position(joint)) + list(angles[joint])
        out.append("%d %s\n" % (joint, " ".join(smd_num(v) for v in values)))
    return "".join(out)


def smd_text(flag_material):
    out = ["version 1\n", smd_nodes(), "skeleton\n", smd_frame(0, 0.0, 0.0), "end\n", "triangles\n"]
    for shader, positions, sts, vertex_weights, tris in semaphore_meshes(flag_material):
        for tri in tris:
            a, b, c = (positions[i] for i in tri)
            u, v = sub(c, a), sub(b, a)
            n = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
            length = math.sqrt(sum(x * x for x in n))
            n = tuple(x / length for x in n)
            out.append(shader + "\n")
            # The file's winding is the md5 triangle's reverse.
            for i in reversed(tri):
                weights = vertex_weights[i]
                values = list(positions[i]) + list(n) + [sts[i][0], 1.0 - sts[i][1]]
                links = " ".join("%d %s" % (joint, smd_num(bias)) for joint, bias, _ in weights)
                out.append("%d %s %d %s\n" % (weights[0][0], " ".join(smd_num(x) for x in values), len(weights), links))
    out.append("end\n")
    return "".join(out)


def smd_wave_text():
    frames = "".join(smd_frame(f, arm_degrees(f), flag_degrees(f)) for f in range(NUM_FRAMES))
    return "version 1\n" + smd_nodes() + "skeleton\n" + frames + "end\n"


def materials_text():
    out = ["// The model converters' semaphore (scripts/make_model_sources.py): its post and arm, and one\n",
           "// flag a source kind, so each converted copy shows where it came from.\n\n"]
    out.append("models/sources/semaphore\n{\n\tdiffusemap\ttextures/sources/semaphore.tga\n}\n")
    for kind in COLOURS:
        out.append("\nmodels/sources/flag_%s\n{\n\tdiffusemap\ttextures/sources/flag_%s.tga\n}\n" % (kind, kind))
    return "".join(out)


def tga(width, height, colour):
    """An uncompressed 24-bit image of one colour."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 24, 0x20)
    r, g, b = colour
    return header + bytes((b, g, r)) * (width * height)


def write(root, path, data):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(full, mode, **({} if mode == "wb" else {"newline": "\n"})) as out:
        out.write(data)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "base")
    write(root, "models/sources/semaphore.md5meshs", md5mesh_text("models/sources/flag_md5", "the semaphore"))
    write(root, "models/sources/semaphore_v6.md5mesh", md5mesh_v6_text("models/sources/flag_v6"))
    write(root, "models/sources/semaphore_v6_wave.md5anim", md5anim_v6_text())
    write(root, "models/sources/semaphore.psk", psk_bytes("models/sources/flag_psk"))
    write(root, "models/sources/semaphore_wave.psa", psa_bytes())
    write(root, "models/sources/semaphore.smd", smd_text("models/sources/flag_smd"))
    write(root, "models/sources/semaphore_wave.smd", smd_wave_text())
    write(root, "materials/sources.mtr", materials_text())
    write(root, "textures/sources/semaphore.tga", tga(8, 8, POST_COLOUR))
    for kind, colour in COLOURS.items():
        write(root, "textures/sources/flag_%s.tga" % kind, tga(8, 8, colour))


if __name__ == "__main__":
    main()
