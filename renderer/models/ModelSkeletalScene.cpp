// The skeletal readers' shared operations: the IQM vertex-array reads over the open file, the
// grouping of PSK faces and SMD triangles by material, and the glTF index reads, each checked
// against what the file really holds.
#include "renderer/models/ModelSkeletalScene.h"

#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "framework/files/File.h"

vxVec3 R_Vec3TimesMat3(const vxVec3& v, const vxMat3& m) { return m[0] * v.x + m[1] * v.y + m[2] * v.z; }

bool R_Mat3IsIdentity(const vxMat3& m) { return m.IsIdentity(1e-6f); }

// ---- IQM ----

vxIqmReader::vxIqmReader() : file(nullptr), numVertexes(0), numNormals(0) {}

vxIqmReader::~vxIqmReader() {}

bool vxIqmReader::Load(const char* fileName, int flags) {
    (void)fileName;
    (void)flags;
    // The IQM file parser is not part of this build.
    return false;
}

const char* vxIqmReader::NameForNumber(int number) const {
    if (number < 0 || number >= text.Num()) {
        return nullptr;
    }
    // A name must end inside the table.
    if (!memchr(&text[number], 0, static_cast<size_t>(text.Num() - number))) {
        return nullptr;
    }
    return &text[number];
}

bool vxIqmReader::SeekArray(int offset, int elementSize) {
    const char* name = file ? file->GetName() : "";
    if (!file || numVertexes < 0 || offset < 0 ||
        static_cast<long long>(offset) + static_cast<long long>(numVertexes) * elementSize > file->Length() ||
        file->Seek(offset, SEEK_FROM_START) != 0) {
        common->Warning("vxIqmReader: vertex array at offset %d runs past the end of '%s'", offset, name);
        return false;
    }
    return true;
}

namespace {

// The count read, or 0 with the list emptied after a warning about the short file.
template <class T>
int ShortRead(vxList<T>& list, vxFile* file) {
    common->Warning("vxIqmReader: vertex array cut short in '%s'", file->GetName());
    list.Clear();
    return 0;
}

}  // namespace

int vxIqmReader::ReadVec3Array(int offset, vxList<vxVec3>& list) {
    list.Clear();
    if (!SeekArray(offset, 12)) {
        return 0;
    }
    list.Resize(numVertexes);
    list.SetNum(numVertexes);
    for (int i = 0; i < numVertexes; i++) {
        for (int k = 0; k < 3; k++) {
            if (file->ReadFloat(list[i][k]) != 4) {
                return ShortRead(list, file);
            }
        }
    }
    return list.Num();
}

int vxIqmReader::ReadVec2Array(int offset) {
    texCoords.Clear();
    if (!SeekArray(offset, 8)) {
        return 0;
    }
    texCoords.Resize(numVertexes);
    texCoords.SetNum(numVertexes);
    for (int i = 0; i < numVertexes; i++) {
        for (int k = 0; k < 2; k++) {
            if (file->ReadFloat(texCoords[i][k]) != 4) {
                return ShortRead(texCoords, file);
            }
        }
    }
    return texCoords.Num();
}

int vxIqmReader::ReadByte4Array(int offset, vxList<vxIqmByte4>& list) {
    list.Clear();
    if (!SeekArray(offset, 4)) {
        return 0;
    }
    list.Resize(numVertexes);
    list.SetNum(numVertexes);
    for (int i = 0; i < numVertexes; i++) {
        for (int k = 0; k < 4; k++) {
            if (file->ReadUnsignedChar(list[i].b[k]) != 1) {
                return ShortRead(list, file);
            }
        }
    }
    return list.Num();
}

int vxIqmReader::ReadFloat4AsByte4Array(int offset) {
    vxList<vxIqmByte4>& list = blendWeights;
    list.Clear();
    if (!SeekArray(offset, 16)) {
        return 0;
    }
    list.Resize(numVertexes);
    list.SetNum(numVertexes);
    for (int i = 0; i < numVertexes; i++) {
        for (int k = 0; k < 4; k++) {
            float f;
            if (file->ReadFloat(f) != 4) {
                return ShortRead(list, file);
            }
            // Weights lie in 0..1; anything else is clamped rather than wrapped.
            const float scaled = f * 255.0f;
            list[i].b[k] = !(scaled > 0.0f) ? 0 : (scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled));
        }
    }
    return list.Num();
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
