// The skeletal readers' shared operations: the grouping of PSK faces and SMD triangles by
// material and the glTF index reads, each checked against what the file really holds.
#include "renderer/models/ModelSkeletalScene.h"

#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "framework/files/File.h"

vxVec3 R_Vec3TimesMat3(const vxVec3& v, const vxMat3& m) { return m[0] * v.x + m[1] * v.y + m[2] * v.z; }

bool R_Mat3IsIdentity(const vxMat3& m) { return m.IsIdentity(1e-6f); }

// ---- PSK ----

vxPskReader::vxPskReader() : numNormals(0) {}

vxPskReader::~vxPskReader() {}

bool vxPskReader::Load(const char* name) {
    fileName = name;
    // The PSK file parser is not part of this build.
    return false;
}

int vxPskReader::GroupFacesByMaterial(vxList<vxList<const vxPskFace*>>& faceLists, vxList<vxStr>& names) const {
    faceLists.Clear();
    names.Clear();
    const int numGroups = materials.Num();
    faceLists.SetNum(numGroups);
    for (int m = 0; m < numGroups; m++) {
        names.Append(materials[m]);
    }
    int unplaced = 0;
    for (int f = 0; f < faces.Num(); f++) {
        const int m = faces[f].material;
        if (m < 0 || m >= numGroups) {
            unplaced++;
            continue;
        }
        faceLists[m].Append(&faces[f]);
    }
    if (unplaced > 0) {
        common->Warning("vxPskReader: %d faces with a bad material number in '%s'", unplaced, fileName.c_str());
    }
    return numGroups;
}

// ---- SMD ----

vxSmdReader::vxSmdReader() {}

bool vxSmdReader::Load(const char* fileName) {
    (void)fileName;
    // The SMD file parser is not part of this build.
    return false;
}

int vxSmdReader::GroupTrianglesByMaterial(vxList<vxList<const vxSmdTriangle*>>& triangleLists,
                                          vxList<vxStr>& names) const {
    triangleLists.Clear();
    names.Clear();
    for (int t = 0; t < triangles.Num(); t++) {
        const vxSmdTriangle& tri = triangles[t];
        int group = 0;
        while (group < names.Num() && names[group] != tri.material) {
            group++;
        }
        if (group == names.Num()) {
            names.Append(tri.material);
            triangleLists.SetNum(group + 1);
        }
        triangleLists[group].Append(&tri);
    }
    return names.Num();
}

// ---- glTF ----

namespace {

int ComponentSize(int componentType) {
    switch (componentType) {
        case GLTF_BYTE:
        case GLTF_UNSIGNED_BYTE: return 1;
        case GLTF_SHORT:
        case GLTF_UNSIGNED_SHORT: return 2;
        default: return 4;
    }
}

uint32_t LittleU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Toward zero as an unsigned value; NaN, negatives and values past the range saturate.
uint32_t FloatToUnsignedSat(float f) {
    if (!(f > 0.0f)) {
        return 0;
    }
    if (f >= 4294967296.0f) {
        return 0xffffffffu;
    }
    return static_cast<uint32_t>(f);
}

int32_t ReadComponent(const uint8_t* p, int componentType) {
    switch (componentType) {
        case GLTF_BYTE: return static_cast<int8_t>(p[0]);
        case GLTF_UNSIGNED_BYTE: return p[0];
        case GLTF_SHORT: return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
        case GLTF_UNSIGNED_SHORT: return static_cast<uint16_t>(p[0] | p[1] << 8);
        case GLTF_FLOAT: {
            const uint32_t bits = LittleU32(p);
            float f;
            memcpy(&f, &bits, 4);
            return static_cast<int32_t>(FloatToUnsignedSat(f));
        }
        default: return static_cast<int32_t>(LittleU32(p));
    }
}

}  // namespace

bool vxGltfAccessor::ReadInt3(int i, int32_t out[3]) const {
    if (!data || i < 0) {
        return false;
    }
    const int size = ComponentSize(componentType);
    const long long stride = byteStride > 0 ? byteStride : elementSize;
    const long long start = static_cast<long long>(i) * stride;
    if (start + 3LL * size > dataSize) {
        return false;
    }
    for (int k = 0; k < 3; k++) {
        out[k] = ReadComponent(data + start + k * size, componentType);
    }
    return true;
}

vxGltfReader::vxGltfReader() {}

vxGltfReader::~vxGltfReader() {}

bool vxGltfReader::Load(const char* name) {
    fileName = name;
    // The glTF and GLB parsers are not part of this build.
    return false;
}

int vxGltfReader::BuildMeshes(vxList<vxList<int32_t>>& indexLists, vxList<vxList<vxDrawVert>>& vertexLists,
                              vxList<vxStr>& names, int flags) const {
    (void)flags;
    indexLists.Clear();
    vertexLists.Clear();
    names.Clear();
    const int numMeshes = primitives.Num();
    indexLists.SetNum(numMeshes);
    vertexLists.SetNum(numMeshes);
    for (int m = 0; m < numMeshes; m++) {
        const vxGltfPrimitive& prim = primitives[m];
        names.Append(prim.material);
        vertexLists[m] = prim.vertices;
        // Index accessors are scalar and packed: triangle t is elements 3t, 3t + 1, 3t + 2.
        const int numTris = prim.indexes.count / 3;
        for (int t = 0; t < numTris; t++) {
            int32_t tri[3];
            if (!prim.indexes.ReadInt3(t * 3, tri)) {
                common->Warning("vxGltfReader: index read outside its accessor in '%s'", fileName.c_str());
                indexLists.Clear();
                vertexLists.Clear();
                names.Clear();
                return 0;
            }
            for (int k = 0; k < 3; k++) {
                indexLists[m].Append(tri[k]);
            }
        }
    }
    return numMeshes;
}
