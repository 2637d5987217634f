// The surface builders of the skeletal formats and their loading steps. Joints and weights are
// dropped: each unit's corners are gathered one by one (position, texture coordinate, normal)
// and built through the shared welding and corner matching.
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "renderer/models/MD5Converted.h"
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelBuildLocal.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/models/ModelSkeletalScene.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommon.h"
#include "tools/convert/GltfReader.h"
#include "tools/convert/IqmReader.h"
#include "tools/convert/Md5Readers.h"

namespace {

// Turns five skeletal formats into model surfaces along one path. Each Load function parses its
// file, runs the matching Convert function and takes the file's time only once that has succeeded.
// A Convert function lists one material name per unit, creates the surfaces through
// AssignSurfaces, then feeds three corners per triangle to AddCorner and closes the unit with
// FinishUnit. The build object carries the corner lists and the welding state between those calls,
// so a unit must be finished before the next one's corners arrive.
const buildNames_t iqmNames = {"ConvertIQMToModelSurfaces", "IQM"};
const buildNames_t pskNames = {"ConvertPSKToModelSurfaces", "PSK"};
const buildNames_t smdNames = {"ConvertSMDToModelSurfaces", "SMD"};
const buildNames_t md5Names = {"ConvertMD5MeshToModelSurfaces", "MD5Mesh"};
const buildNames_t gltfNames = {"ConvertGLTFToModelSurfaces", "GLTF"};

// One builder call: the units' materials and surfaces, and the corners of the unit in hand.
class vxSkeletalBuild {
public:
    // names is held by reference, so it has to outlive the object; the constants above do.
    vxSkeletalBuild(vxRenderModelStatic* model, const buildNames_t& names) : model(model), names(names) {}

    // Every unit's material and surface, before any is built.
    void AssignSurfaces(const vxList<vxStr>& materialNames) {
        const int numUnits = materialNames.Num();
        materials.SetNum(numUnits);
        surfaces.SetNum(numUnits);
        // materials and surfaces are indexed by unit, in the order of materialNames, and
        // FinishUnit relies on that. With merging on, the surface is looked up by material, so two
        // units may hold the same index.
        for (int u = 0; u < numUnits; u++) {
            materials[u] = declManager->FindMaterial(materialNames[u].c_str(), true);
            surfaces[u] = R_MergeSurfaces() ? R_ModelSurfaceForMaterial(model, materials[u])
                                            : R_AddEmptyModelSurface(model, materials[u]);
        }
    }

    void AddCorner(const vxVec3& position, const vxVec2& texCoord) {
        positions.Append(position);
        texCoords.Append(texCoord);
    }
    // A unit must use one overload throughout: normals is read with the same index as positions,
    // so its length has to be either zero or the full corner count.
    void AddCorner(const vxVec3& position, const vxVec2& texCoord, const vxVec3& normal) {
        AddCorner(position, texCoord);
        normals.Append(normal);
    }

    // Builds the gathered corners into unit u's surface and empties the lists.
    void FinishUnit(int u) {
        const int numCorners = positions.Num();
        // The answer must be false when no normals were gathered, because normals[c] is read on
        // the strength of it alone.
        const bool normalsFromFile = R_NormalsFromFile(materials[u], normals.Num() > 0);
        corners.SetNum(numCorners);
        for (int c = 0; c < numCorners; c++) {
            const vxVec3 normal = normalsFromFile ? normals[c] : vxVec3(0.0f, 0.0f, 0.0f);
            // No sharing survives the gathering: corner c refers to position c and texture
            // coordinate c, and the remaps restore it. A quad of two triangles arrives as 6
            // corners; if corner 3 repeats the position of corner 0, the position remap sends 3 to
            // 0.
            corners[c] = buildCorner_t{c, c, BUILD_WHITE, normal};
        }
        buildUnit_t unit;
        // An empty unit passes null and a count of zero, as element 0 of an empty list may not be
        // touched.
        unit.positions = numCorners > 0 ? &positions[0] : nullptr;
        unit.numPositions = numCorners;
        // The remaps belong to weld and are released by its next call of the same kind, so the
        // surface has to be built before another unit is welded.
        unit.positionRemap = weld.WeldPositions(unit.positions, numCorners, model->partialLoad);
        unit.texCoords = numCorners > 0 ? &texCoords[0] : nullptr;
        unit.texCoordRemap = weld.WeldTexCoords(unit.texCoords, numCorners, model->partialLoad);
        unit.corners = numCorners > 0 ? &corners[0] : nullptr;
        unit.numCorners = numCorners;
        unit.normalsFromFile = normalsFromFile;
        unit.normalEpsilon = R_NormalEpsilon();
        unit.texTransform = nullptr;
        R_AttachUnitSurface(model, surfaces[u], R_BuildUnitSurface(unit, names, model->Name()));
        positions.SetNum(0);
        texCoords.SetNum(0);
        normals.SetNum(0);
    }

    bool Fail(const char* what) { return R_BuildIndexFailure(model, names, what); }

private:
    vxRenderModelStatic* model;
    const buildNames_t& names;
    vxList<const vxMaterial*> materials;
    vxList<int> surfaces;
    // positions and texCoords grow together, one entry per corner; normals either keeps pace or
    // stays empty.
    vxList<vxVec3> positions;
    vxList<vxVec2> texCoords;
    vxList<vxVec3> normals;
    vxList<buildCorner_t> corners;
    vxWeldState weld;
};

bool InRange(int index, int count) { return index >= 0 && index < count; }

// The file's time for a model built from it.
void TakeFileTime(vxRenderModelStatic* model, const char* fileName) {
    fileSystem->ReadFile(fileName, nullptr, &model->timestamp);
}

}  // namespace

bool ConvertIQMToModelSurfaces(vxRenderModelStatic* model, const vxIqmReader* iqm) {
    if (!iqm || iqm->meshes.Num() < 1) {
        return false;
    }
    vxList<vxStr> materialNames;
    for (int m = 0; m < iqm->meshes.Num(); m++) {
        const char* name = iqm->NameForNumber(iqm->meshes[m].material);
        // A mesh whose name is not found still gets an entry, since entry m has to belong to mesh
        // m.
        materialNames.Append(name ? name : "");
    }
    vxSkeletalBuild build(model, iqmNames);
    build.AssignSurfaces(materialNames);
    // Decided once for the whole file, which keeps the corners of a unit either all with normals
    // or all without.
    const bool hasNormals = iqm->normals.Num() > 0;
    for (int m = 0; m < iqm->meshes.Num(); m++) {
        const vxIqmMesh& mesh = iqm->meshes[m];
        // The sum is formed in 64 bits so that large values from the file cannot wrap round to a
        // small end and pass the check. With firstTriangle 10 and numTriangles 5 the end is 15:
        // triangles 10 to 14 are read, so at least 15 must be present.
        const long long lastTriangle = static_cast<long long>(mesh.firstTriangle) + mesh.numTriangles;
        if (lastTriangle > iqm->triangles.Num()) {
            return build.Fail("vertex");
        }
        for (int t = static_cast<int>(mesh.firstTriangle); t < lastTriangle; t++) {
            for (int k = 0; k < 3; k++) {
                // Vertex numbers count through the arrays of the whole file, not from the start of
                // the mesh.
                const int v = iqm->triangles[t].vertex[k];
                if (!InRange(v, iqm->positions.Num()) || (hasNormals && !InRange(v, iqm->normals.Num()))) {
                    return build.Fail("vertex");
                }
                // A file without texture coordinates reads them as zero.
                vxVec2 st(0.0f, 0.0f);
                if (iqm->texCoords.Num() > 0) {
                    if (!InRange(v, iqm->texCoords.Num())) {
                        return build.Fail("tex coord");
                    }
                    st = iqm->texCoords[v];
                }
                if (hasNormals) {
                    build.AddCorner(iqm->positions[v], st, iqm->normals[v]);
                } else {
                    build.AddCorner(iqm->positions[v], st);
                }
            }
        }
        build.FinishUnit(m);
    }
    return true;
}

bool ConvertPSKToModelSurfaces(vxRenderModelStatic* model, const vxPskReader* psk) {
    if (!psk) {
        return false;
    }
    vxList<vxList<const vxPskFace*>> groups;
    vxList<vxStr> names;
    // Both early returns come before the build object exists, so model is still untouched.
    if (psk->GroupFacesByMaterial(groups, names) < 1) {
        return false;
    }
    vxSkeletalBuild build(model, pskNames);
    build.AssignSurfaces(names);
    const bool hasNormals = psk->normals.Num() != 0;
    for (int g = 0; g < groups.Num(); g++) {
        for (int f = 0; f < groups[g].Num(); f++) {
            const vxPskFace* face = groups[g][f];
            for (int k = 0; k < 3; k++) {
                // A face reaches its vertex in two steps: the wedge holds the texture coordinate
                // and the number of a point, and that number selects both position and normal.
                // Wedges with different texture coordinates can thus share a point.
                const int w = face->wedges[k];
                if (!InRange(w, psk->wedges.Num())) {
                    return build.Fail("vertex");
                }
                const vxPskWedge& wedge = psk->wedges[w];
                if (wedge.point >= static_cast<uint32_t>(psk->points.Num()) ||
                    (hasNormals && wedge.point >= static_cast<uint32_t>(psk->normals.Num()))) {
                    return build.Fail("vertex");
                }
                const vxVec2 st(wedge.u, wedge.v);
                if (hasNormals) {
                    build.AddCorner(psk->points[wedge.point], st, psk->normals[wedge.point]);
                } else {
                    build.AddCorner(psk->points[wedge.point], st);
                }
            }
        }
        build.FinishUnit(g);
    }
    return true;
}

bool ConvertSMDToModelSurfaces(vxRenderModelStatic* model, const vxSmdReader* smd) {
    if (!smd) {
        return false;
    }
    vxList<vxList<int32_t>> groups;
    vxList<vxStr> names;
    if (smd->GroupTrianglesByMaterial(groups, names) < 1) {
        return false;
    }
    vxSkeletalBuild build(model, smdNames);
    build.AssignSurfaces(names);
    for (int g = 0; g < groups.Num(); g++) {
        for (int t = 0; t < groups[g].Num(); t++) {
            // Each triangle holds its vertices whole, so there is no vertex number to check, and a
            // normal is passed for each corner.
            for (const vxSmdVertex& v : smd->triangles[groups[g][t]].verts) {
                build.AddCorner(v.position, v.texCoord, v.normal);
            }
        }
        build.FinishUnit(g);
    }
    return true;
}

bool ConvertMD5MeshToModelSurfaces(vxRenderModelStatic* model, const vxMd5ConvertMesh* md5,
                                   const vxList<vxList<vxDrawVert>>& meshVertices) {
    if (!md5 || md5->meshes.Num() < 1) {
        return false;
    }
    vxList<vxStr> names;
    for (int m = 0; m < md5->meshes.Num(); m++) {
        names.Append(md5->meshes[m].shader);
    }
    vxSkeletalBuild build(model, md5Names);
    // Vertex lists are matched to meshes by position, so the counts have to agree. Testing before
    // AssignSurfaces means a mismatch is found before any surface is assigned.
    if (meshVertices.Num() != md5->meshes.Num()) {
        return build.Fail("vertex");
    }
    build.AssignSurfaces(names);
    for (int m = 0; m < md5->meshes.Num(); m++) {
        const vxList<vxMd5ConvertTri>& tris = md5->meshes[m].tris;
        const vxList<vxDrawVert>& verts = meshVertices[m];
        for (int t = 0; t < tris.Num(); t++) {
            for (int k = 0; k < 3; k++) {
                const int v = tris[t].indexes[k];
                if (!InRange(v, verts.Num())) {
                    return build.Fail("vertex");
                }
                build.AddCorner(verts[v].position, verts[v].texCoord, verts[v].normal);
            }
        }
        build.FinishUnit(m);
    }
    return true;
}

bool ConvertGLTFToModelSurfaces(vxRenderModelStatic* model, const vxGltfReader* gltf) {
    if (!gltf) {
        return false;
    }
    vxList<vxList<int32_t>> indexLists;
    vxList<vxList<vxDrawVert>> vertexLists;
    vxList<vxStr> names;
    if (gltf->BuildMeshes(indexLists, vertexLists, names, 0) < 1) {
        return false;
    }
    vxSkeletalBuild build(model, gltfNames);
    build.AssignSurfaces(names);
    // glTF winds its triangles the other way round.
    static const int cornerOrder[3] = {0, 2, 1};
    for (int m = 0; m < indexLists.Num(); m++) {
        const vxList<int32_t>& indexes = indexLists[m];
        const vxList<vxDrawVert>& verts = vertexLists[m];
        // Indexes left over after the last full triple are ignored. Swapping the last two corners
        // reverses the winding and keeps the first corner: indexes 7, 8, 9 are added as 7, 9, 8.
        for (int t = 0; t + 2 < indexes.Num(); t += 3) {
            for (int k : cornerOrder) {
                const int v = indexes[t + k];
                if (!InRange(v, verts.Num())) {
                    return build.Fail("vertex");
                }
                build.AddCorner(verts[v].position, verts[v].texCoord, verts[v].normal);
            }
        }
        build.FinishUnit(m);
    }
    return true;
}

bool LoadIQM(vxRenderModelStatic* model, const char* fileName) {
    vxIqmReader reader;
    // The conversion runs only if loading succeeded, and a failure in either skips the timestamp.
    if (!reader.Load(fileName, 1) || !ConvertIQMToModelSurfaces(model, &reader)) {
        return false;
    }
    TakeFileTime(model, fileName);
    return true;
}

bool LoadPSK(vxRenderModelStatic* model, const char* fileName) {
    vxPskReader reader;
    if (!reader.Load(fileName) || !ConvertPSKToModelSurfaces(model, &reader)) {
        return false;
    }
    TakeFileTime(model, fileName);
    return true;
}

bool LoadSMD(vxRenderModelStatic* model, const char* fileName) {
    vxSmdReader reader;
    if (!reader.Load(fileName) || !ConvertSMDToModelSurfaces(model, &reader)) {
        return false;
    }
    TakeFileTime(model, fileName);
    return true;
}

bool LoadMD5Mesh(vxRenderModelStatic* model, const char* fileName) {
    vxMd5ConvertMesh mesh;
    if (!vxMd5MeshReader::Parse(mesh, fileName)) {
        return false;
    }
    vxList<vxList<vxDrawVert>> meshVertices;
    // The conversion takes positions, texture coordinates and normals from these lists, and only
    // indexes and shader names from mesh, so they have to be computed first.
    vxMd5MeshReader::ComputeMeshVertices(mesh, meshVertices);
    if (!ConvertMD5MeshToModelSurfaces(model, &mesh, meshVertices)) {
        return false;
    }
    TakeFileTime(model, fileName);
    return true;
}

bool LoadGLTF(vxRenderModelStatic* model, const char* fileName) {
    vxGltfReader reader;
    // With the skins: a skinned mesh stands where its skin puts it at rest.
    if (!reader.Load(fileName, 2) || !ConvertGLTFToModelSurfaces(model, &reader)) {
        return false;
    }
    TakeFileTime(model, fileName);
    return true;
}
