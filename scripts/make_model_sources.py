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
- models/sources/semaphore.iqm: the semaphore as IQM version 2 with a yellow flag (vertices with
  their bind positions, blend bytes 255 or 128 and 127, joints relative to their parents, "wave"
  as poses whose masks animate only the rotation channels that change, 16-bit frame values and
  the bounds of each frame);
- models/sources/semaphore.gltf (blue flag, its buffer a base64 data URI) and semaphore.glb
  (violet flag, the buffer in the container's binary chunk): a scene whose mesh node carries the
  skin beside the joint nodes (rest translations relative to their parents, rest rotations the
  identity), one primitive per sub-mesh (float weights), and "wave" as translation and rotation
  channels of 24 keys;
- materials/sources.mtr: the post's material and one flag material per source kind (md5 white,
  v6 red, psk orange, iqm yellow, smd green, gltf blue, glb violet), and their one-colour images
  in textures/sources/.

Standard library only. Images are uncompressed 24-bit TGA; numbers have ten decimals as the
converters write them, so a second run writes the same bytes.
"""
import base64
import json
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


def posed_positions(f):
    """Object-space positions of both sub-meshes' vertices in frame f (the bind pose for f < 0)."""
    def turn(axis, degrees):
        c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
        # Row-vector rotation matrices of a right-handed turn about y or z.
        if axis == "y":
            return ((c, 0.0, -s), (0.0, 1.0, 0.0), (s, 0.0, c))
        return ((c, s, 0.0), (-s, c, 0.0), (0.0, 0.0, 1.0))

    def times(v, m):
        return tuple(v[0] * m[0][k] + v[1] * m[1][k] + v[2] * m[2][k] for k in range(3))

    def mat_mul(a, b):
        return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))

    ident = ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0))
    arm = ident if f < 0 else turn("y", arm_degrees(f))
    flag = mat_mul(ident if f < 0 else turn("z", flag_degrees(f)), arm)
    arm_origin, flag_origin = JOINTS[1][2], JOINTS[2][2]
    flag_at = tuple(a + d for a, d in zip(arm_origin, times(sub(flag_origin, arm_origin), arm)))

    def on_arm(p):
        return tuple(a + d for a, d in zip(arm_origin, times(sub(p, arm_origin), arm)))

    def on_flag(p):
        return tuple(a + d for a, d in zip(flag_at, times(sub(p, flag_origin), flag)))

    body = [corner for corner, _ in box_corners(POST)] + [on_arm(c) for c, _ in box_corners(ARM)]
    flag_verts = []
    for corner, _ in box_corners(FLAG):
        if corner[0] == FLAG[0][0]:
            flag_verts.append(tuple((a + b) * 0.5 for a, b in zip(on_arm(corner), on_flag(corner))))
        else:
            flag_verts.append(on_flag(corner))
    return [body, flag_verts]


def quantize(values):
    """A channel as 16-bit values: the offset is the least value, the scale spans the rest."""
    low, high = min(values), max(values)
    scale = (high - low) / 65535.0 if high > low else 0.0
    return low, scale, [int(round((v - low) / scale)) if scale > 0.0 else 0 for v in values]


def iqm_bytes(flag_material):
    """The semaphore as an IQM file of version 2, laid out as the converters' tests build one."""
    text = b""
    names = {}
    for name in ["base", "arm", "flag", "models/sources/semaphore", flag_material, "wave"]:
        names[name] = len(text)
        text += name.encode() + b"\0"
    meshes = [("models/sources/semaphore", sub_mesh([(POST, 0), (ARM, 1)])), (flag_material, sub_mesh([(FLAG, 2)]))]
    bind = posed_positions(-1)
    xyz, st, indexes, weights, triangles, mesh_records = [], [], [], [], [], []
    first_vertex = 0
    for m, (shader, (verts, tris, ws)) in enumerate(meshes):
        for v, (uv, first, count) in enumerate(verts):
            xyz += list(bind[m][v])
            st += list(uv)
            if count == 1:
                indexes += [ws[first][0], 0, 0, 0]
                weights += [255, 0, 0, 0]
            else:
                indexes += [ws[first][0], ws[first + 1][0], 0, 0]
                weights += [128, 127, 0, 0]
        first_triangle = len(triangles)
        triangles += [tuple(i + first_vertex for i in t) for t in tris]
        mesh_records.append((0, names[shader], first_vertex, len(verts), first_triangle, len(tris)))
        first_vertex += len(verts)
    # The usual quaternion of each turn: about y by a, (0, sin(a/2), 0, cos(a/2)).
    arm_y = [math.sin(math.radians(arm_degrees(f)) / 2) for f in range(NUM_FRAMES)]
    arm_w = [math.cos(math.radians(arm_degrees(f)) / 2) for f in range(NUM_FRAMES)]
    flag_z = [math.sin(math.radians(flag_degrees(f)) / 2) for f in range(NUM_FRAMES)]
    flag_w = [math.cos(math.radians(flag_degrees(f)) / 2) for f in range(NUM_FRAMES)]
    channels = [(1, 4, arm_y), (1, 6, arm_w), (2, 5, flag_z), (2, 6, flag_w)]
    local = [(0.0, 0.0, 0.0), JOINTS[1][2], sub(JOINTS[2][2], JOINTS[1][2])]
    poses = []
    quantized = []
    for j in range(3):
        offsets = list(local[j]) + [0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0]
        scales = [0.0] * 10
        mask = 0
        for joint, channel, values in channels:
            if joint == j:
                offsets[channel], scales[channel], q = quantize(values)
                mask |= 1 << channel
                quantized.append(q)
        poses.append((j - 1, mask, offsets, scales))

    body = bytearray()
    base = 124

    def here(present):
        return base + len(body) if present else 0

    ofs_text = here(text)
    body += text
    ofs_meshes = here(mesh_records)
    for record in mesh_records:
        body += struct.pack("<6I", *record)
    arrays = [(0, 7, 3, struct.pack("<%df" % len(xyz), *xyz)), (1, 7, 2, struct.pack("<%df" % len(st), *st)),
              (4, 1, 4, bytes(indexes)), (5, 1, 4, bytes(weights))]
    data_at = []
    for _, _, _, data in arrays:
        data_at.append(here(True))
        body += data
    ofs_arrays = here(True)
    for (kind, fmt, size, _), at in zip(arrays, data_at):
        body += struct.pack("<5I", kind, 0, fmt, size, at)
    ofs_triangles = here(True)
    for t in triangles:
        body += struct.pack("<3i", *t)
    ofs_joints = here(True)
    for j, (name, parent, _) in enumerate(JOINTS):
        body += struct.pack("<Ii3f4f3f", names[name], parent, *local[j], 0.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0)
    ofs_poses = here(True)
    for parent, mask, offsets, scales in poses:
        body += struct.pack("<iI10f10f", parent, mask, *offsets, *scales)
    ofs_anims = here(True)
    body += struct.pack("<3IfI", names["wave"], 0, NUM_FRAMES, 24.0, 0)
    ofs_frames = here(True)
    for f in range(NUM_FRAMES):
        body += struct.pack("<%dH" % len(quantized), *[q[f] for q in quantized])
    ofs_bounds = here(True)
    for f in range(NUM_FRAMES):
        points = [p for part in posed_positions(f) for p in part]
        mins = [min(p[k] for p in points) for k in range(3)]
        maxs = [max(p[k] for p in points) for k in range(3)]
        body += struct.pack("<8f", *mins, *maxs, 0.0, 0.0)
    header = b"INTERQUAKEMODEL\0" + struct.pack(
        "<27I", 2, base + len(body), 0, len(text), ofs_text, len(mesh_records), ofs_meshes, len(arrays),
        first_vertex, ofs_arrays, len(triangles), ofs_triangles, 0, len(JOINTS), ofs_joints, len(poses), ofs_poses,
        1, ofs_anims, NUM_FRAMES, len(quantized), ofs_frames, ofs_bounds, 0, 0, 0, 0)
    return header + bytes(body)


def gltf_document(flag_material):
    """The semaphore as glTF: the JSON object (without its buffer's uri) and the buffer's bytes."""
    meshes = [("models/sources/semaphore", sub_mesh([(POST, 0), (ARM, 1)])), (flag_material, sub_mesh([(FLAG, 2)]))]
    bind = posed_positions(-1)
    data = bytearray()
    views, accessors = [], []

    def accessor(raw, component_type, kind, count):
        while len(data) % 4:
            data.append(0)
        views.append({"buffer": 0, "byteOffset": len(data), "byteLength": len(raw)})
        data.extend(raw)
        accessors.append({"bufferView": len(views) - 1, "componentType": component_type, "count": count,
                          "type": kind})
        return len(accessors) - 1

    def floats(values, kind, components):
        return accessor(struct.pack("<%df" % len(values), *values), 5126, kind, len(values) // components)

    primitives = []
    for m, (shader, (verts, tris, ws)) in enumerate(meshes):
        xyz, st, joints, weights = [], [], [], []
        for v, (uv, first, count) in enumerate(verts):
            xyz += list(bind[m][v])
            st += list(uv)
            for k in range(4):
                joints.append(ws[first + k][0] if k < count else 0)
                weights.append(ws[first + k][1] if k < count else 0.0)
        # The converter reverses the winding, so each triangle (a, b, c) is stored (a, c, b).
        indexes = [i for t in tris for i in (t[0], t[2], t[1])]
        primitives.append({
            "attributes": {"POSITION": floats(xyz, "VEC3", 3), "TEXCOORD_0": floats(st, "VEC2", 2),
                           "JOINTS_0": accessor(bytes(joints), 5121, "VEC4", len(verts)),
                           "WEIGHTS_0": floats(weights, "VEC4", 4)},
            "indices": accessor(struct.pack("<%dH" % len(indexes), *indexes), 5123, "SCALAR", len(indexes)),
            "material": m})
    times = floats([f / 24.0 for f in range(NUM_FRAMES)], "SCALAR", 1)
    local = [(0.0, 0.0, 0.0), JOINTS[1][2], sub(JOINTS[2][2], JOINTS[1][2])]
    arm = [(0.0, math.sin(math.radians(arm_degrees(f)) / 2), 0.0, math.cos(math.radians(arm_degrees(f)) / 2))
           for f in range(NUM_FRAMES)]
    flag = [(0.0, 0.0, math.sin(math.radians(flag_degrees(f)) / 2), math.cos(math.radians(flag_degrees(f)) / 2))
            for f in range(NUM_FRAMES)]
    rotations = [[(0.0, 0.0, 0.0, 1.0)] * NUM_FRAMES, arm, flag]
    samplers, channels = [], []
    for j in range(3):
        for path, keys in (("translation", [c for _ in range(NUM_FRAMES) for c in local[j]]),
                           ("rotation", [c for q in rotations[j] for c in q])):
            output = floats(keys, "VEC3" if path == "translation" else "VEC4", 3 if path == "translation" else 4)
            samplers.append({"input": times, "output": output, "interpolation": "LINEAR"})
            channels.append({"sampler": len(samplers) - 1, "target": {"node": 1 + j, "path": path}})
    nodes = [{"name": "semaphore", "mesh": 0, "skin": 0}]
    for j, (name, parent, _) in enumerate(JOINTS):
        node = {"name": name}
        if any(local[j]):
            node["translation"] = list(local[j])
        if j + 1 < len(JOINTS):
            node["children"] = [j + 2]
        nodes.append(node)
    document = {
        "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0, 1]}], "nodes": nodes,
        "bufferViews": views, "buffers": [{"byteLength": len(data)}], "accessors": accessors,
        "materials": [{"name": "models/sources/semaphore"}, {"name": flag_material}],
        "meshes": [{"primitives": primitives}], "skins": [{"joints": [1, 2, 3]}],
        "animations": [{"name": "wave", "samplers": samplers, "channels": channels}]}
    return document, bytes(data)


def gltf_text(flag_material):
    document, data = gltf_document(flag_material)
    document["buffers"][0]["uri"] = "data:application/octet-stream;base64," + base64.b64encode(data).decode()
    return json.dumps(document, indent=1) + "\n"


def glb_bytes(flag_material):
    document, data = gltf_document(flag_material)
    text = json.dumps(document).encode()
    text += b" " * (-len(text) % 4)
    data += b"\0" * (-len(data) % 4)
    return (struct.pack("<3I", 0x46546C67, 2, 12 + 8 + len(text) + 8 + len(data)) +
            struct.pack("<2I", len(text), 0x4E4F534A) + text + struct.pack("<2I", len(data), 0x004E4942) + data)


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
    write(root, "models/sources/semaphore.iqm", iqm_bytes("models/sources/flag_iqm"))
    write(root, "models/sources/semaphore.gltf", gltf_text("models/sources/flag_gltf"))
    write(root, "models/sources/semaphore.glb", glb_bytes("models/sources/flag_glb"))
    write(root, "materials/sources.mtr", materials_text())
    write(root, "textures/sources/semaphore.tga", tga(8, 8, POST_COLOUR))
    for kind, colour in COLOURS.items():
        write(root, "textures/sources/flag_%s.tga" % kind, tga(8, 8, colour))


if __name__ == "__main__":
    main()
