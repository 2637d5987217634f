// The skeletal readers' shared operations: the grouping of PSK faces and SMD triangles by
// material, each checked against what the file really holds.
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
