// The OBJ surface builder and the OBJ loading step: every corner of an object carries its own
// position, texture coordinate and normal, so corner c reads entry c of each list.
#include "framework/decls/DeclManager.h"
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelBuildLocal.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/models/ModelObj.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommon.h"

namespace {

const buildNames_t objNames = {"ConvertOBJToModelSurfaces", "OBJ"};

// The reader fills zero normals for faces written without any; an object whose normals are all
// zero has none, and its normals are made rather than every corner kept apart.
bool HasNormals(const vxList<vxVec3>& normals) {
    // One non-zero component anywhere is enough; an empty list counts as having no normals.
    for (int i = 0; i < normals.Num(); i++) {
        if (normals[i].x != 0.0f || normals[i].y != 0.0f || normals[i].z != 0.0f) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool ConvertOBJToModelSurfaces(vxRenderModelStatic* model, const vxObjModel* obj) {
    if (!obj || obj->objects.Num() < 1) {
        return false;
    }
    model->timestamp = obj->timestamp;
    const int numObjects = obj->objects.Num();
    // These two arrays are plain allocations without an owner object, so each way out after this
    // point has to free them.
    int* surfaceOf = static_cast<int*>(R_StaticAlloc(numObjects * static_cast<int>(sizeof(int))));
    const vxMaterial** materialOf =
        static_cast<const vxMaterial**>(R_StaticAlloc(numObjects * static_cast<int>(sizeof(vxMaterial*))));
    // Surfaces are assigned for all objects before any geometry is built. With merging on, objects
    // can receive the same index and their triangles are joined; with it off, each object gets a
    // surface of its own.
    for (int i = 0; i < numObjects; i++) {
        materialOf[i] = declManager->FindMaterial(obj->objects[i]->material.c_str(), true);
        surfaceOf[i] = R_MergeSurfaces() ? R_ModelSurfaceForMaterial(model, materialOf[i])
                                         : R_AddEmptyModelSurface(model, materialOf[i]);
    }

    vxWeldState weld;
    for (int i = 0; i < numObjects; i++) {
        const vxObjObject* object = obj->objects[i];
        const int numPositions = object->vertexes.Num();
        const int numTexCoords = object->texcoords.Num();
        // Only the number of indexes is used, rounded down to whole triangles: 8 indexes give 6
        // corners. The index values are not read, since corner c takes entry c of each list.
        const int numCorners = object->indexes.Num() / 3 * 3;
        const bool normalsFromFile = R_NormalsFromFile(materialOf[i], HasNormals(object->normals));
        const bool useTexCoords = numTexCoords > 0;
        // Room for at least one corner is requested, so an object without triangles does not ask
        // for a zero-sized block.
        buildCorner_t* corners =
            static_cast<buildCorner_t*>(R_StaticAlloc((numCorners > 0 ? numCorners : 1) * sizeof(buildCorner_t)));
        const char* bad = nullptr;
        for (int tri = 0; tri < numCorners / 3 && !bad; tri++) {
            for (int k = 0; k < 3; k++) {
                // Reads each triangle back to front, which reverses its winding: triangle 1 takes
                // entries 5, 4, 3 for its corners 0, 1, 2.
                const int c = tri * 3 + 2 - k;
                if (c >= numPositions) {
                    bad = "vertex";
                    break;
                }
                if (useTexCoords && c >= numTexCoords) {
                    bad = "tex coord";
                    break;
                }
                vxVec3 normal(0.0f, 0.0f, 0.0f);
                // Running out of normals is not an error: the corner keeps the zero normal.
                // Missing positions, or a non-empty texture coordinate list that is too short,
                // stop the build.
                if (normalsFromFile && c < object->normals.Num()) {
                    normal = object->normals[c];
                }
                corners[tri * 3 + k] = buildCorner_t{c, useTexCoords ? c : 0, BUILD_WHITE, normal};
            }
        }
        // The break leaves only the inner loop; the outer one ends because its condition tests
        // bad. The corners belong to this object and the other two arrays to the whole call, so
        // all three are released before the failure is reported.
        if (bad) {
            R_StaticFree(corners);
            R_StaticFree(surfaceOf);
            R_StaticFree(materialOf);
            return R_BuildIndexFailure(model, objNames, bad);
        }
        buildUnit_t unit;
        unit.positions = object->vertexes.Num() > 0 ? &object->vertexes[0] : nullptr;
        unit.numPositions = numPositions;
        unit.positionRemap = weld.WeldPositions(unit.positions, numPositions, model->partialLoad);
        // Without texture coordinates the unit carries null here, and the index 0 stored in its
        // corners is just a filler.
        unit.texCoords = useTexCoords ? &object->texcoords[0] : nullptr;
        unit.texCoordRemap = weld.WeldTexCoords(unit.texCoords, numTexCoords, model->partialLoad);
        unit.corners = corners;
        unit.numCorners = numCorners;
        unit.normalsFromFile = normalsFromFile;
        unit.normalEpsilon = R_NormalEpsilon();
        unit.texTransform = nullptr;
        R_AttachUnitSurface(model, surfaceOf[i], R_BuildUnitSurface(unit, objNames, model->Name()));
        // The corners are needed only while the unit's surface is built, so they can go once it is
        // attached.
        R_StaticFree(corners);
    }
    R_StaticFree(surfaceOf);
    R_StaticFree(materialOf);
    return true;
}

// Returns false only when no record could be loaded. The record belongs to this function, which
// deletes it after conversion, and the converter's own result does not change the answer.
bool R_ImportOBJ(vxRenderModelStatic* model, const char* fileName) {
    vxObjModel* obj = LoadOBJRecord(fileName);
    if (!obj) {
        return false;
    }
    // A file without faces leaves the model without surfaces, as the builder's answer says.
    ConvertOBJToModelSurfaces(model, obj);
    delete obj;
    return true;
}
