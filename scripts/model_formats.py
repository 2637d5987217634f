"""Writers of the interchange model formats the engine imports (ASE text, LightWave objects in
the current and older forms, Collada documents and Maya ASCII scenes), from triangles given in the engine's space: each triangle is
three corners ((x, y, z), (s, t)) in the engine's winding. Each writer stores them in its own
format's axis order, corner order and texture v direction, so that the engine reads back the
same triangles. Python standard library only."""

import struct


def num(value):
    text = "%.6f" % value
    return "0.000000" if text == "-0.000000" else text


def face_normal(tri):
    (a, _), (b, _), (c, _) = tri
    u = [b[i] - a[i] for i in range(3)]
    v = [c[i] - a[i] for i in range(3)]
    n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
    length = sum(x * x for x in n) ** 0.5 or 1.0
    return [x / length for x in n]


def ase_text(comment, bitmap, triangles, node="block"):
    """An ASE scene of one object. The file's corners A, B, C are read as the engine's 0, 2, 1
    and its v as 1 - t; positions are the engine's own."""
    lines = ['*COMMENT "%s"' % comment,
             "*MATERIAL_LIST {", "\t*MATERIAL_COUNT 1", "\t*MATERIAL 0 {",
             "\t\t*MAP_DIFFUSE {",
             '\t\t\t*BITMAP "%s"' % bitmap,
             "\t\t\t*UVW_U_OFFSET 0.0000", "\t\t\t*UVW_V_OFFSET 0.0000",
             "\t\t\t*UVW_U_TILING 1.0000", "\t\t\t*UVW_V_TILING 1.0000", "\t\t\t*UVW_ANGLE 0.0000",
             "\t\t}", "\t}", "}",
             "*GEOMOBJECT {",
             '\t*NODE_NAME "%s"' % node,
             "\t*NODE_TM {",
             "\t\t*TM_ROW0 1.0000 0.0000 0.0000", "\t\t*TM_ROW1 0.0000 1.0000 0.0000",
             "\t\t*TM_ROW2 0.0000 0.0000 1.0000", "\t\t*TM_ROW3 0.0000 0.0000 0.0000",
             "\t}",
             "\t*MESH {",
             "\t\t*TIMEVALUE 0",
             "\t\t*MESH_NUMVERTEX %d" % (3 * len(triangles)),
             "\t\t*MESH_NUMFACES %d" % len(triangles),
             "\t\t*MESH_VERTEX_LIST {"]
    for t, tri in enumerate(triangles):
        for k, (p, _) in enumerate(tri):
            lines.append("\t\t\t*MESH_VERTEX %d %s" % (3 * t + k, " ".join(num(v) for v in p)))
    lines += ["\t\t}", "\t\t*MESH_FACE_LIST {"]
    for t in range(len(triangles)):
        a, b, c = 3 * t, 3 * t + 2, 3 * t + 1
        lines.append("\t\t\t*MESH_FACE %d: A: %d B: %d C: %d AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 0 *MESH_MTLID 0"
                     % (t, a, b, c))
    lines += ["\t\t}", "\t\t*MESH_NUMTVERTEX %d" % (3 * len(triangles)), "\t\t*MESH_TVERTLIST {"]
    for t, tri in enumerate(triangles):
        for k, (_, st) in enumerate(tri):
            lines.append("\t\t\t*MESH_TVERT %d %s %s 0.0000" % (3 * t + k, num(st[0]), num(1.0 - st[1])))
    lines += ["\t\t}", "\t\t*MESH_NUMTVFACES %d" % len(triangles), "\t\t*MESH_TFACELIST {"]
    for t in range(len(triangles)):
        lines.append("\t\t\t*MESH_TFACE %d %d %d %d" % (t, 3 * t, 3 * t + 2, 3 * t + 1))
    lines += ["\t\t}", "\t\t*MESH_NORMALS {"]
    for t, tri in enumerate(triangles):
        n = " ".join(num(v) for v in face_normal(tri))
        lines.append("\t\t\t*MESH_FACENORMAL %d %s" % (t, n))
        for k in (0, 2, 1):
            lines.append("\t\t\t\t*MESH_VERTEXNORMAL %d %s" % (3 * t + k, n))
    lines += ["\t\t}", "\t}", "\t*MATERIAL_REF 0", "}", ""]
    return "\n".join(lines)


def chunk(tag, data, size_format=">I"):
    out = tag.encode("ascii") + struct.pack(size_format, len(data)) + data
    return out + b"\0" if len(data) % 2 else out


def s0(text):
    data = text.encode("ascii") + b"\0"
    return data + b"\0" if len(data) % 2 else data


def form(kind, chunks):
    body = kind.encode("ascii") + b"".join(chunks)
    return b"FORM" + struct.pack(">I", len(body)) + body


def lwo2_bytes(surface, color, triangles):
    """A LightWave object of the current form: one layer, a point per corner stored (x, z, y),
    a "TXUV" map giving (s, 1 - t) per point, triangles in the engine's corner order."""
    points = b""
    uvs = b""
    polygons = b"FACE"
    tags = b""
    for t, tri in enumerate(triangles):
        polygons += struct.pack(">H", 3)
        for k, (p, st) in enumerate(tri):
            index = 3 * t + k
            points += struct.pack(">3f", p[0], p[2], p[1])
            uvs += struct.pack(">H2f", index, st[0], 1.0 - st[1])
            polygons += struct.pack(">H", index)
        tags += struct.pack(">HH", t, 0)
    layer = struct.pack(">HH3f", 0, 0, 0.0, 0.0, 0.0) + s0("block")
    vmap = b"TXUV" + struct.pack(">H", 2) + s0("uv") + uvs
    colour = chunk("COLR", struct.pack(">3fH", color[0], color[1], color[2], 0), ">H")
    surf = s0(surface) + s0("") + colour + chunk("DIFF", struct.pack(">fH", 1.0, 0), ">H")
    return form("LWO2", [chunk("TAGS", s0(surface)), chunk("LAYR", layer), chunk("PNTS", points),
                         chunk("VMAP", vmap), chunk("POLS", polygons), chunk("PTAG", b"SURF" + tags),
                         chunk("SURF", surf)])


def lwob_bytes(surface, color, triangles):
    """A LightWave object of the older form: points stored (x, z, y), triangles in the engine's
    corner order, each naming surface 1 of the "SRFS" list. The older form has no texture
    coordinates."""
    points = b""
    polygons = b""
    for t, tri in enumerate(triangles):
        polygons += struct.pack(">H", 3)
        for k, (p, _) in enumerate(tri):
            points += struct.pack(">3f", p[0], p[2], p[1])
            polygons += struct.pack(">H", 3 * t + k)
        polygons += struct.pack(">h", 1)
    colour = chunk("COLR", bytes([int(c * 255) for c in color] + [0]), ">H")
    surf = s0(surface) + colour + chunk("FLAG", struct.pack(">H", 0), ">H")
    return form("LWOB", [chunk("PNTS", points), chunk("SRFS", s0(surface)), chunk("POLS", polygons),
                         chunk("SURF", surf)])


def dae_text(comment, material, triangles, normals=False):
    """A Collada document of one node with one triangle list. The engine reads each triangle's
    corners in the reverse of the file's order and its v as 1 - t; positions are the engine's own.
    The instance's material "a_b-material" names the engine's material "a/b". With normals, each
    corner carries its face's normal."""
    corners = [corner for tri in triangles for corner in reversed(tri)]
    positions = " ".join(num(v) for (p, _) in corners for v in p)
    uvs = " ".join(num(v) for (_, (s, t)) in corners for v in (s, 1.0 - t))
    target = material.replace("/", "_") + "-material"
    n = len(corners)
    p_list = " ".join(("%d %d %d" if normals else "%d %d") % ((i, i, i) if normals else (i, i)) for i in range(n))
    normal_source = []
    normal_input = []
    if normals:
        values = " ".join(num(v) for tri in triangles for _ in range(3) for v in face_normal(tri))
        normal_source = [
            '    <source id="nrm"><float_array id="nrm-array" count="%d">%s</float_array>' % (3 * n, values),
            '      <technique_common><accessor source="#nrm-array" count="%d" stride="3">' % n,
            '        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>',
            "      </accessor></technique_common></source>"]
        normal_input = ['      <input semantic="NORMAL" source="#nrm" offset="2"/>']
    return "\n".join([
        '<?xml version="1.0" encoding="utf-8"?>',
        '<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">',
        "  <asset><contributor><comments>%s</comments></contributor><unit meter=\"1\"/>"
        "<up_axis>Z_UP</up_axis></asset>" % comment,
        '  <library_materials><material id="%s"><instance_effect url="#fx"/></material></library_materials>'
        % target,
        '  <library_geometries><geometry id="mesh"><mesh>',
        '    <source id="pos"><float_array id="pos-array" count="%d">%s</float_array>' % (3 * n, positions),
        '      <technique_common><accessor source="#pos-array" count="%d" stride="3">' % n,
        '        <param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/>',
        "      </accessor></technique_common></source>",
        '    <source id="uv"><float_array id="uv-array" count="%d">%s</float_array>' % (2 * n, uvs),
        '      <technique_common><accessor source="#uv-array" count="%d" stride="2">' % n,
        '        <param name="S" type="float"/><param name="T" type="float"/>',
        "      </accessor></technique_common></source>"] + normal_source + [
        '    <vertices id="verts"><input semantic="POSITION" source="#pos"/></vertices>',
        '    <triangles count="%d" material="m">' % len(triangles),
        '      <input semantic="VERTEX" source="#verts" offset="0"/>',
        '      <input semantic="TEXCOORD" source="#uv" offset="1" set="0"/>'] + normal_input + [
        "      <p>%s</p>" % p_list,
        "    </triangles>",
        "  </mesh></geometry></library_geometries>",
        '  <library_visual_scenes><visual_scene id="scene" name="scene">',
        '    <node id="block" name="block"><instance_geometry url="#mesh"><bind_material><technique_common>',
        '      <instance_material symbol="m" target="#%s"/>' % target,
        "    </technique_common></bind_material></instance_geometry></node>",
        "  </visual_scene></library_visual_scenes>",
        '  <scene><instance_visual_scene url="#scene"/></scene>',
        "</COLLADA>", ""])


def ma_text(comment, texture, triangles, normals=False):
    """A Maya ASCII scene of one mesh under one transform, its texture through a file node, a
    lambert and a shading group. The file is Y up: the engine's (x, y, z) is written (x, z, -y),
    v as 1 - t, and each face's corners 0, 2, 1, as the engine reads them back 0, 1, 2. Every
    corner has a vertex of its own and each face three edges of its own; with normals, each
    corner carries its face's normal."""
    corners = [corner for (a, b, c) in triangles for corner in (a, c, b)]
    n = len(corners)
    vt = " ".join("%s %s %s" % (num(p[0]), num(p[2]), num(-p[1])) for (p, _) in corners)
    uv = " ".join("%s %s" % (num(s_), num(1.0 - t)) for (_, (s_, t)) in corners)
    edges = " ".join("%d %d 0" % (f * 3 + k, f * 3 + (k + 1) % 3) for f in range(len(triangles)) for k in range(3))
    faces = " ".join("f 3 %d %d %d mu 0 3 %d %d %d" % (f * 3, f * 3 + 1, f * 3 + 2, f * 3, f * 3 + 1, f * 3 + 2)
                     for f in range(len(triangles)))
    return "\n".join([
        "//Maya ASCII scene",
        "//%s" % comment,
        'createNode transform -n "block";',
        'createNode mesh -n "blockShape" -p "block";',
        '\tsetAttr -s %d ".vt[0:%d]" %s;' % (n, n - 1, vt),
        '\tsetAttr -s %d ".ed[0:%d]" %s;' % (n, n - 1, edges),
        '\tsetAttr ".uvst[0].uvsn" -type "string" "map1";',
        '\tsetAttr -s %d ".uvst[0].uvsp[0:%d]" -type "float2" %s;' % (n, n - 1, uv),
    ] + ([
        # Before the faces: the reader takes everything after ".fc" in the node as faces.
        '\tsetAttr -s %d ".n[0:%d]" -type "float3" %s;' % (n, n - 1, " ".join(
            "%s %s %s" % (num(m[0]), num(m[2]), num(-m[1])) for tri in triangles for m in [face_normal(tri)] * 3))]
        if normals else []) + [
        '\tsetAttr -s %d ".fc[0:%d]" -type "polyFaces" %s;' % (len(triangles), len(triangles) - 1, faces),
        'createNode file -n "blockFile";',
        '\tsetAttr ".ftn" -type "string" "%s";' % texture,
        'createNode lambert -n "blockShader";',
        'createNode shadingEngine -n "blockSG";',
        'connectAttr "blockFile.oc" "blockShader.c";',
        'connectAttr "blockShader.oc" "blockSG.ss";',
        'connectAttr "blockShape.iog" "blockSG.dsm" -na;',
        ""])


def roofed_block(size, roof):
    """A block of size units standing on its origin under a four-sided roof roof units high:
    four walls, a floor and the roof, 14 triangles in the engine's winding (counter-clockwise
    seen from outside), each wall's image spanning it once."""
    h = size / 2.0
    top = size
    apex = (0.0, 0.0, top + roof)
    corners = [(-h, -h), (h, -h), (h, h), (-h, h)]
    tris = []
    for i in range(4):
        (x0, y0), (x1, y1) = corners[i], corners[(i + 1) % 4]
        low0, low1, high0, high1 = (x0, y0, 0.0), (x1, y1, 0.0), (x0, y0, top), (x1, y1, top)
        # Seen from outside the wall runs low0 -> low1 to the right; listed clockwise, turned below.
        tris.append(((low0, (0.0, 1.0)), (high0, (0.0, 0.0)), (high1, (1.0, 0.0))))
        tris.append(((low0, (0.0, 1.0)), (high1, (1.0, 0.0)), (low1, (1.0, 1.0))))
        tris.append(((high0, (0.0, 1.0)), (apex, (0.5, 0.0)), (high1, (1.0, 1.0))))
    floor = [(c[0], c[1], 0.0) for c in corners]
    tris.append(((floor[0], (0.0, 0.0)), (floor[1], (1.0, 0.0)), (floor[2], (1.0, 1.0))))
    tris.append(((floor[0], (0.0, 0.0)), (floor[2], (1.0, 1.0)), (floor[3], (0.0, 1.0))))
    return [(a, c, b) for a, b, c in tris]
