// What the skeletal-format surface builders read of the converters' file readers (IQM, PSK,
// SMD, glTF/GLB): the records each reader fills and the grouping of faces by material. The IQM
// and glTF readers are the converters' own; for the others the file-level parsing is still to
// come and their Load answers false.
#ifndef VX_RENDERER_MODELS_MODELSKELETALSCENE_H
#define VX_RENDERER_MODELS_MODELSKELETALSCENE_H

#include <cstdint>

#include "core/geometry/DrawVert.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "tools/convert/GltfReader.h"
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

#endif
