// What the skeletal-format surface builders read of the converters' file readers (IQM, PSK,
// SMD, glTF/GLB): the records each reader fills, the grouping of faces by material and the
// glTF accessor's element read. The IQM reader is the converters' own; for the others the
// file-level parsing is still to come and their Load answers false.
#ifndef VX_RENDERER_MODELS_MODELSKELETALSCENE_H
#define VX_RENDERER_MODELS_MODELSKELETALSCENE_H

#include <cstdint>

#include "core/geometry/DrawVert.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "tools/convert/IqmReader.h"

class vxFile;

// The row vector times the 3 x 3 matrix: x * row 0 + y * row 1 + z * row 2.
vxVec3 R_Vec3TimesMat3(const vxVec3& v, const vxMat3& m);
// True when no element differs from the identity's by more than 1e-6.
bool R_Mat3IsIdentity(const vxMat3& m);

struct vxPskWedge {
    int32_t point;
    float u, v;
    int32_t material;
};

// Begins with its three wedge numbers, as the grouping's users read it.
struct vxPskFace {
    int32_t wedges[3];
    int32_t material;
};

class vxPskReader {
public:
    vxPskReader();
    ~vxPskReader();

    bool Load(const char* fileName);
    // One group per material, in material order, holding the faces that use it; a face whose
    // material is not in the list warns and goes to no group. Returns the group count.
    int GroupFacesByMaterial(vxList<vxList<const vxPskFace*>>& faceLists, vxList<vxStr>& names) const;

    vxStr fileName;
    vxList<vxVec3> points;
    vxList<vxPskWedge> wedges;
    vxList<vxPskFace> faces;
    vxList<vxStr> materials;
    int numNormals;          // non-zero when the file has normals
    vxList<vxVec3> normals;  // one per point

private:
    vxPskReader(const vxPskReader&) = delete;
    vxPskReader& operator=(const vxPskReader&) = delete;
};

struct vxSmdVertex {
    int32_t parentBone;
    vxVec3 position;
    vxVec3 normal;
    vxVec2 texCoord;
};

struct vxSmdTriangle {
    vxStr material;
    vxSmdVertex verts[3];
};

class vxSmdReader {
public:
    vxSmdReader();

    bool Load(const char* fileName);
    // One group per material name, in the order the names first appear. Returns the count.
    int GroupTrianglesByMaterial(vxList<vxList<const vxSmdTriangle*>>& triangleLists, vxList<vxStr>& names) const;

    vxList<vxSmdTriangle> triangles;
};

// glTF component types.
enum {
    GLTF_BYTE = 5120,
    GLTF_UNSIGNED_BYTE = 5121,
    GLTF_SHORT = 5122,
    GLTF_UNSIGNED_SHORT = 5123,
    GLTF_UNSIGNED_INT = 5125,
    GLTF_FLOAT = 5126
};

class vxGltfAccessor {
public:
    // Reads the first three components of element i, widened to 32 bits (floats toward zero as
    // unsigned). False, with nothing written, when there is no data or the three components
    // do not lie inside the accessor's bytes.
    bool ReadInt3(int i, int32_t out[3]) const;

    const uint8_t* data = nullptr;  // none when the accessor has no data
    int dataSize = 0;               // bytes readable from data
    int elementSize = 0;
    int byteStride = 0;  // of its buffer view; 0 when packed
    int componentType = 0;
    int count = 0;
};

// One primitive as the reader decoded it: the index accessor, the vertices and the material.
struct vxGltfPrimitive {
    vxGltfAccessor indexes;
    vxList<vxDrawVert> vertices;
    vxStr material;
};

class vxGltfReader {
public:
    vxGltfReader();
    ~vxGltfReader();

    // ".gltf" as JSON text, ".glb" as the container form.
    bool Load(const char* fileName);
    // Per mesh an index list (three per triangle), its vertices and its material name. Returns
    // the mesh count; 0 after a warning when an index read falls outside its accessor.
    int BuildMeshes(vxList<vxList<int32_t>>& indexLists, vxList<vxList<vxDrawVert>>& vertexLists, vxList<vxStr>& names,
                    int flags) const;

    vxStr fileName;
    vxList<vxGltfPrimitive> primitives;
    vxList<uint8_t> buffer;  // the binary data the accessors point into

private:
    vxGltfReader(const vxGltfReader&) = delete;
    vxGltfReader& operator=(const vxGltfReader&) = delete;
};

#endif
