// Casters and checks shared by the shadow-volume tests and benchmarks: closed meshes built in
// code, facing bytes from the face planes, and a weld-based test for closed, consistently
// wound volumes.
#ifndef VX_TESTS_RENDERER_SHADOWS_SHADOWVOLUMETESTSUPPORT_H
#define VX_TESTS_RENDERER_SHADOWS_SHADOWVOLUMETESTSUPPORT_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/math/Vector.h"
#include "renderer/shadows/TriSurf.h"

namespace shadowtest {

struct meshSpec_t {
    std::vector<vxVec3> positions;
    std::vector<vxVec2> texCoords;
    std::vector<int> indexes;
};

inline void AddQuadFace(meshSpec_t& m, const vxVec3& a, const vxVec3& b, const vxVec3& c, const vxVec3& d,
                        bool mirrorS) {
    const int base = static_cast<int>(m.positions.size());
    const vxVec3 p[4] = {a, b, c, d};
    const float s[4] = {0, 1, 1, 0}, t[4] = {0, 0, 1, 1};
    for (int k = 0; k < 4; k++) {
        m.positions.push_back(p[k]);
        m.texCoords.push_back(vxVec2(mirrorS ? 1.0f - s[k] : s[k], t[k]));
    }
    const int idx[6] = {0, 2, 1, 0, 3, 2};  // front side outward
    for (int k : idx) {
        m.indexes.push_back(base + k);
    }
}

// A cube of half size h, four vertices a face; mirrored flips s on every other face.
inline meshSpec_t Cube(float h, bool mirrored) {
    meshSpec_t m;
    const vxVec3 c[6][4] = {
        {{h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}}, {{-h, h, -h}, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}},
        {{h, h, -h}, {-h, h, -h}, {-h, h, h}, {h, h, h}}, {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}},
        {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}}, {{-h, h, -h}, {h, h, -h}, {h, -h, -h}, {-h, -h, -h}}};
    for (int f = 0; f < 6; f++) {
        AddQuadFace(m, c[f][0], c[f][1], c[f][2], c[f][3], mirrored && (f & 1));
    }
    return m;
}

inline meshSpec_t Tetrahedron() {
    meshSpec_t m;
    m.positions = {{10, 10, 10}, {-10, -10, 10}, {-10, 10, -10}, {10, -10, -10}};
    m.texCoords.assign(4, vxVec2(0, 0));
    m.indexes = {0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2};
    return m;
}

inline meshSpec_t OpenQuad() {
    meshSpec_t m;
    AddQuadFace(m, {-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}, false);
    return m;
}

// A closed sphere of 2 * slices * (stacks - 1) triangles with single pole vertices.
inline meshSpec_t Sphere(int slices, int stacks, float radius) {
    meshSpec_t m;
    m.positions.push_back(vxVec3(0, 0, radius));
    for (int i = 1; i < stacks; i++) {
        const float phi = 3.14159265f * i / stacks;
        for (int j = 0; j < slices; j++) {
            const float theta = 2.0f * 3.14159265f * j / slices;
            m.positions.push_back(vxVec3(radius * std::sin(phi) * std::cos(theta),
                                         radius * std::sin(phi) * std::sin(theta), radius * std::cos(phi)));
        }
    }
    m.positions.push_back(vxVec3(0, 0, -radius));
    m.texCoords.assign(m.positions.size(), vxVec2(0, 0));
    const int south = static_cast<int>(m.positions.size()) - 1;
    auto ring = [slices](int i, int j) { return 1 + (i - 1) * slices + (j % slices); };
    for (int j = 0; j < slices; j++) {
        m.indexes.insert(m.indexes.end(), {0, ring(1, j + 1), ring(1, j)});
        m.indexes.insert(m.indexes.end(), {south, ring(stacks - 1, j), ring(stacks - 1, j + 1)});
    }
    for (int i = 1; i < stacks - 1; i++) {
        for (int j = 0; j < slices; j++) {
            const int a = ring(i, j), b = ring(i, j + 1), c = ring(i + 1, j + 1), d = ring(i + 1, j);
            m.indexes.insert(m.indexes.end(), {a, b, c, a, c, d});
        }
    }
    return m;
}

// Vertices and indexes only.
inline triSurf_t* MakeRawSurf(const meshSpec_t& m) {
    triSurf_t* tri = R_AllocStaticTriSurf();
    tri->numVerts = static_cast<int>(m.positions.size());
    R_AllocStaticTriSurfVerts(tri, tri->numVerts);
    for (int i = 0; i < tri->numVerts; i++) {
        memset(static_cast<void*>(&tri->verts[i]), 0, sizeof(tri->verts[i]));
        tri->verts[i].position = m.positions[i];
        tri->verts[i].texCoord = m.texCoords[i];
    }
    tri->numIndexes = static_cast<int>(m.indexes.size());
    R_AllocStaticTriSurfIndexes(tri, tri->numIndexes);
    for (int k = 0; k < tri->numIndexes; k++) {
        tri->indexes[k] = m.indexes[k];
    }
    return tri;
}

// A finished static surface, as the model loader makes it.
inline triSurf_t* MakeSurf(const meshSpec_t& m) {
    triSurf_t* tri = MakeRawSurf(m);
    R_CleanupTriSurf(tri, true, true, false);
    return tri;
}

// One byte per triangle plus a final 1: 1 where the light is on or in front of the face.
inline std::vector<uint8_t> Facing(const triSurf_t* tri, const vxVec3& light) {
    const int numTris = tri->numIndexes / 3;
    std::vector<uint8_t> facing(numTris + 1, 1);
    for (int t = 0; t < numTris; t++) {
        const vxVec3& a = tri->verts[tri->indexes[3 * t]].position;
        const vxVec3& b = tri->verts[tri->indexes[3 * t + 1]].position;
        const vxVec3& c = tri->verts[tri->indexes[3 * t + 2]].position;
        // Clockwise seen from the front: the normal of (c - a) x (b - a) points out of it.
        const vxVec3 n = (c - a).Cross(b - a);
        facing[t] = n * (light - a) >= 0.0f ? 1 : 0;
    }
    return facing;
}

// Positions of a volume's vertices: its own shadow vertices, or the doubled source vertices of
// an infinite volume.
inline std::vector<vxVec4> VolumeVerts(const triSurf_t* vol, const triSurf_t* source) {
    std::vector<vxVec4> out(vol->numVerts);
    for (int i = 0; i < vol->numVerts; i++) {
        if (vol->shadowVerts) {
            out[i] = vol->shadowVerts[i];
        } else {
            const vxVec3& p = source->verts[i >> 1].position;
            out[i].Set(p.x, p.y, p.z, (i & 1) ? 0.0f : 1.0f);
        }
    }
    return out;
}

// Empty when the triangles form closed, consistently wound sheets: after welding positions
// within tolerance and dropping collapsed triangles, every directed edge a->b is matched by as
// many b->a. Otherwise a description of the first open edge.
inline std::string ManifoldProblem(const std::vector<vxVec4>& verts, const int32_t* indexes, int numIndexes,
                                   float tolerance) {
    for (int k = 0; k < numIndexes; k++) {
        if (indexes[k] < 0 || indexes[k] >= static_cast<int>(verts.size())) {
            return "index " + std::to_string(indexes[k]) + " out of range";
        }
    }
    // Weld through a grid of cells the size of the tolerance, searching the neighbours.
    std::vector<int> weld(verts.size());
    std::map<std::tuple<long, long, long, int>, std::vector<int>> cells;
    std::vector<vxVec4> reps;
    auto cellOf = [tolerance](float v) { return static_cast<long>(std::floor(v / tolerance)); };
    for (size_t i = 0; i < verts.size(); i++) {
        const vxVec4& p = verts[i];
        const long cx = cellOf(p.x), cy = cellOf(p.y), cz = cellOf(p.z);
        const int w = p.w == 0.0f ? 0 : 1;
        int found = -1;
        for (long dx = -1; dx <= 1 && found < 0; dx++) {
            for (long dy = -1; dy <= 1 && found < 0; dy++) {
                for (long dz = -1; dz <= 1 && found < 0; dz++) {
                    auto it = cells.find(std::make_tuple(cx + dx, cy + dy, cz + dz, w));
                    if (it == cells.end()) {
                        continue;
                    }
                    for (int r : it->second) {
                        const vxVec4& q = reps[r];
                        if (std::fabs(q.x - p.x) <= tolerance && std::fabs(q.y - p.y) <= tolerance &&
                            std::fabs(q.z - p.z) <= tolerance) {
                            found = r;
                            break;
                        }
                    }
                }
            }
        }
        if (found < 0) {
            found = static_cast<int>(reps.size());
            reps.push_back(p);
            cells[std::make_tuple(cx, cy, cz, w)].push_back(found);
        }
        weld[i] = found;
    }
    std::unordered_map<uint64_t, int> edges;
    std::unordered_map<uint64_t, int> firstIndex;
    auto key = [](int a, int b) { return (static_cast<uint64_t>(a) << 32) | static_cast<uint32_t>(b); };
    for (int k = 0; k + 2 < numIndexes; k += 3) {
        const int v[3] = {weld[indexes[k]], weld[indexes[k + 1]], weld[indexes[k + 2]]};
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) {
            continue;
        }
        for (int e = 0; e < 3; e++) {
            edges[key(v[e], v[(e + 1) % 3])]++;
            firstIndex.emplace(key(v[e], v[(e + 1) % 3]), k);
        }
    }
    for (const auto& entry : edges) {
        const int a = static_cast<int>(entry.first >> 32), b = static_cast<int>(entry.first & 0xffffffffu);
        auto back = edges.find(key(b, a));
        const int reverse = back == edges.end() ? 0 : back->second;
        if (reverse != entry.second) {
            const vxVec4& p = reps[a];
            const vxVec4& q = reps[b];
            return "edge (" + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + " w" +
                   std::to_string(p.w) + ") -> (" + std::to_string(q.x) + " " + std::to_string(q.y) + " " +
                   std::to_string(q.z) + " w" + std::to_string(q.w) + ") used " + std::to_string(entry.second) +
                   " times, reversed " + std::to_string(reverse) + ", first at index " +
                   std::to_string(firstIndex[entry.first]);
        }
    }
    return "";
}

}  // namespace shadowtest

#endif
