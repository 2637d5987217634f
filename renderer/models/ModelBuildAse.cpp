// The ASE and Maya ASCII surface builders: one unit per scene object, corners read through the
// faces' position, texture and colour indexes.
#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelBuildLocal.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/models/ModelScene.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

namespace {

// Turns a parsed ASE or Maya scene into the surfaces of a static model. Each converter first finds
// a material for every object and has AssignSurfaces choose the model surface it goes to. It then
// takes the objects one by one: read and check the corners, weld, build the triangles and attach
// them. Materials must come first, since they decide both the surface and whether the file's
// normals are used. A bad index in any object ends the conversion through CornerFailure.
const buildNames_t aseNames = {"ConvertASEToModelSurfaces", "ASE"};
const buildNames_t maNames = {"ConvertMAToModelSurfaces", "MA"};

enum cornerResult_t { CORNERS_OK, CORNERS_BAD_VERTEX, CORNERS_BAD_TEXCOORD };

// Renderer-heap blocks of one builder call, freed on every way out.
template <class T>
struct heapArray_t {
    // A count of zero still allocates one element. No constructor or destructor of T runs, so T
    // must be plain data and each element must be written before it is read.
    explicit heapArray_t(int count)
        : data(static_cast<T*>(R_StaticAlloc((count > 0 ? count : 1) * static_cast<int>(sizeof(T))))) {}
    ~heapArray_t() { R_StaticFree(data); }
    // A copy would free the same block twice.
    heapArray_t(const heapArray_t&) = delete;
    heapArray_t& operator=(const heapArray_t&) = delete;
    T& operator[](int i) { return data[i]; }
    T* data;
};

// These overloads let ReferencedMaterial serve both formats: ASE materials are looked up by their
// bitmap, Maya materials by their name.
const char* MaterialName(const vxAseMaterial* material) { return material->bitmap; }
const char* MaterialName(const vxMayaMaterial* material) { return material->name; }

// A reference outside the material list takes the default material.
template <class materialList_t>
const vxMaterial* ReferencedMaterial(const vxRenderModelStatic* model, const materialList_t& materials, int ref,
                                     const buildNames_t& names) {
    if (ref >= 0 && ref < materials.Num()) {
        return declManager->FindMaterial(MaterialName(materials[ref]), true);
    }
    common->Warning("%s: bad material index %d in %s file %s", names.builder, ref, names.format, model->Name());
    return tr.defaultMaterial;
}

// Surfaces for every object in order: surfaceOf[i] is object i's model surface.
void AssignSurfaces(vxRenderModelStatic* model, const vxMaterial* const* materialOf, int numObjects, bool noMaterials,
                    int* surfaceOf) {
    // A scene without materials puts all its objects on one default surface, even when merging is
    // off; R_AttachUnitSurface then joins them there.
    const int defaultSurface = noMaterials ? R_AddEmptyModelSurface(model, tr.defaultMaterial) : -1;
    for (int i = 0; i < numObjects; i++) {
        if (noMaterials) {
            surfaceOf[i] = defaultSurface;
        } else if (!R_MergeSurfaces()) {
            surfaceOf[i] = R_AddEmptyModelSurface(model, materialOf[i]);
        } else {
            // On an empty model, objects with ordinary materials A, B, A get surfaces 0, 1, 0
            // here, against 0, 1, 2 with merging off. Discrete materials, such as those with a
            // GUI, still get a surface each.
            surfaceOf[i] = R_ModelSurfaceForMaterial(model, materialOf[i]);
        }
    }
}

// Corner k of face f goes to slot f * 3 + k, so corner 1 of face 2 lands in slot 7 and the array
// must hold three slots per face. What the mesh lacks keeps its starting value: texture index 0,
// white, a zero normal. The first bad index ends the read and leaves the remaining slots
// unwritten.
cornerResult_t ReadAseCorners(const vxAseMesh& mesh, bool useTexCoords, bool normalsFromFile, buildCorner_t* corners) {
    vxVec3 normal(0.0f, 0.0f, 0.0f);
    int t = 0;
    uint32_t color = BUILD_WHITE;
    for (int f = 0; f < mesh.numFaces; f++) {
        const vxAseFace& face = mesh.faces[f];
        for (int k = 0; k < 3; k++) {
            const int p = face.vertexIndex[k];
            // R_BuildUnitSurface uses this index on the remap table without a check of its own, so
            // a bad one must be stopped here.
            if (p < 0 || p >= mesh.numVertexes) {
                return CORNERS_BAD_VERTEX;
            }
            if (useTexCoords) {
                t = face.tVertexIndex[k];
                if (t < 0 || t >= mesh.numTVertexes) {
                    return CORNERS_BAD_TEXCOORD;
                }
            }
            if (normalsFromFile) {
                normal = face.vertexNormal[k];
            }
            if (mesh.hasVertexColors) {
                color = R_PackColor(face.vertexColor[k]);
            }
            corners[f * 3 + k] = buildCorner_t{p, t, color, normal};
        }
    }
    return CORNERS_OK;
}

cornerResult_t ReadMayaCorners(const vxMayaMesh& mesh, bool normalsFromFile, buildCorner_t* corners) {
    vxVec3 normal(0.0f, 0.0f, 0.0f);
    int t = 0;
    uint32_t color = BUILD_WHITE;
    for (int f = 0; f < mesh.numFaces; f++) {
        const vxMayaFace& face = mesh.faces[f];
        for (int k = 0; k < 3; k++) {
            const int p = face.vertexNum[k];
            if (p < 0 || p >= mesh.numVertexes) {
                return CORNERS_BAD_VERTEX;
            }
            // Unlike the ASE reader, this one needs no matching count of texture faces: once the
            // mesh has texture coordinates, every corner must have a valid index.
            if (mesh.numTVertexes != 0) {
                t = face.tVertexNum[k];
                if (t < 0 || t >= mesh.numTVertexes) {
                    return CORNERS_BAD_TEXCOORD;
                }
            }
            if (normalsFromFile) {
                normal = face.vertexNormals[k];
            }
            // The colour is kept from corner to corner: one without a usable index takes the
            // colour of the last corner that had one, or white before the first.
            const int c = face.vertexColors[k];
            // A colour index outside the colour array is treated like no colour index.
            if (c != -1 && c != -999 && c >= 0 && c < mesh.numColors) {
                // Colours are four bytes each, so index 3 starts at byte 12.
                color = R_PackColor(mesh.colors + c * 4);
            }
            corners[f * 3 + k] = buildCorner_t{p, t, color, normal};
        }
    }
    return CORNERS_OK;
}

// Call this only for a failure, because any result but CORNERS_BAD_VERTEX is reported as a texture
// coordinate.
bool CornerFailure(vxRenderModelStatic* model, const buildNames_t& names, cornerResult_t result) {
    return R_BuildIndexFailure(model, names, result == CORNERS_BAD_VERTEX ? "vertex" : "tex coord");
}

}  // namespace

bool ConvertASEToModelSurfaces(vxRenderModelStatic* model, const vxAseModel* ase) {
    if (!ase || ase->objects.Num() < 1) {
        return false;
    }
    model->timestamp = ase->timeStamp;
    const bool noMaterials = ase->materials.Num() == 0;
    const int numObjects = ase->objects.Num();
    heapArray_t<const vxMaterial*> materialOf(numObjects);
    heapArray_t<int> surfaceOf(numObjects);
    for (int i = 0; i < numObjects; i++) {
        // Without materials every reference is out of range: the renderbump test reads the
        // material of the empty name.
        materialOf[i] = noMaterials ? declManager->FindMaterial("", true)
                                    : ReferencedMaterial(model, ase->materials, ase->objects[i]->materialRef, aseNames);
    }
    AssignSurfaces(model, materialOf.data, numObjects, noMaterials, surfaceOf.data);

    vxWeldState weld;
    for (int i = 0; i < numObjects; i++) {
        const vxAseObject* object = ase->objects[i];
        const vxAseMesh& mesh = object->mesh;
        // A material with a renderbump string overrides the file's normals. The surface is then
        // marked to derive its own, and corners are matched without comparing normals.
        const bool normalsFromFile = R_NormalsFromFile(materialOf[i], mesh.hasNormals);
        // Texture indexes are kept in the mesh's faces, so they count only when there is one
        // texture face for each face. Otherwise the vertices keep zero coordinates.
        const bool useTexCoords = mesh.numTVFaces == mesh.numFaces && mesh.numTVertexes != 0;
        // An object without faces is still built and attached, as a surface with no triangles.
        const int numCorners = mesh.numFaces > 0 ? mesh.numFaces * 3 : 0;
        heapArray_t<buildCorner_t> corners(numCorners);
        cornerResult_t result = ReadAseCorners(mesh, useTexCoords, normalsFromFile, corners.data);
        if (result != CORNERS_OK) {
            return CornerFailure(model, aseNames, result);
        }

        // This start value leaves coordinates unchanged: no offset, tiling of 1 and no rotation.
        buildTexTransform_t transform = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
        const int ref = object->materialRef;
        if (!noMaterials && ref >= 0 && ref < ase->materials.Num()) {
            const vxAseMaterial* material = ase->materials[ref];
            // Only the U offset changes sign. With a tiling of 2, an offset of 0.25 and no angle,
            // u = 0.5 becomes 0.5 * 2 - 0.25 = 0.75.
            transform.uOffset = -material->uOffset;
            transform.vOffset = material->vOffset;
            transform.uTiling = material->uTiling;
            transform.vTiling = material->vTiling;
            transform.sine = std::sin(material->angle);
            transform.cosine = std::cos(material->angle);
        }

        // The unit only points at the corners and the transform, which end with this pass of the
        // loop, so it must be built before then.
        buildUnit_t unit;
        unit.positions = mesh.vertexes;
        unit.numPositions = mesh.numVertexes;
        unit.positionRemap = weld.WeldPositions(mesh.vertexes, mesh.numVertexes, model->partialLoad);
        unit.texCoordRemap = weld.WeldTexCoords(mesh.tVertexes, mesh.numTVertexes, model->partialLoad);
        unit.texCoords = useTexCoords ? mesh.tVertexes : nullptr;
        unit.corners = corners.data;
        unit.numCorners = numCorners;
        unit.normalsFromFile = normalsFromFile;
        unit.normalEpsilon = R_NormalEpsilon();
        unit.texTransform = &transform;
        // The new triangles belong to the model from here on: they become the surface's geometry,
        // or are merged into it and freed.
        R_AttachUnitSurface(model, surfaceOf[i], R_BuildUnitSurface(unit, aseNames, model->Name()));
    }
    return true;
}

bool ConvertMAToModelSurfaces(vxRenderModelStatic* model, const vxMayaModel* ma) {
    if (!ma || ma->meshes.Num() < 1) {
        return false;
    }
    model->timestamp = ma->timeStamp;
    const bool noMaterials = ma->materials.Num() == 0;
    const int numObjects = ma->meshes.Num();
    heapArray_t<const vxMaterial*> materialOf(numObjects);
    heapArray_t<int> surfaceOf(numObjects);
    for (int i = 0; i < numObjects; i++) {
        const int ref = ma->meshes[i]->materialRef;
        // A negative reference takes the default material without a warning, while one past the
        // end of a list that has entries goes through ReferencedMaterial and warns.
        if (ref < 0) {
            materialOf[i] = tr.defaultMaterial;
        } else if (noMaterials) {
            materialOf[i] = declManager->FindMaterial("", true);
        } else {
            materialOf[i] = ReferencedMaterial(model, ma->materials, ref, maNames);
        }
    }
    // Without materials the surface is the shared default one whatever materialOf holds, but
    // materialOf still decides about the normals below.
    AssignSurfaces(model, materialOf.data, numObjects, noMaterials, surfaceOf.data);

    vxWeldState weld;
    for (int i = 0; i < numObjects; i++) {
        const vxMayaMesh& mesh = *ma->meshes[i];
        const bool normalsFromFile = R_NormalsFromFile(materialOf[i], mesh.normalsParsed);
        const int numCorners = mesh.numFaces > 0 ? mesh.numFaces * 3 : 0;
        heapArray_t<buildCorner_t> corners(numCorners);
        cornerResult_t result = ReadMayaCorners(mesh, normalsFromFile, corners.data);
        if (result != CORNERS_OK) {
            return CornerFailure(model, maNames, result);
        }
        buildUnit_t unit;
        unit.positions = mesh.vertexes;
        unit.numPositions = mesh.numVertexes;
        unit.positionRemap = weld.WeldPositions(mesh.vertexes, mesh.numVertexes, model->partialLoad);
        unit.texCoordRemap = weld.WeldTexCoords(mesh.tvertexes, mesh.numTVertexes, model->partialLoad);
        unit.texCoords = mesh.numTVertexes != 0 ? mesh.tvertexes : nullptr;
        unit.corners = corners.data;
        unit.numCorners = numCorners;
        unit.normalsFromFile = normalsFromFile;
        unit.normalEpsilon = R_NormalEpsilon();
        // Maya coordinates are copied to the vertices as they are.
        unit.texTransform = nullptr;
        R_AttachUnitSurface(model, surfaceOf[i], R_BuildUnitSurface(unit, maNames, model->Name()));
    }
    return true;
}
