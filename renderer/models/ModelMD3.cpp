// The MD3 model: loading through the MD3 reader and the per-entity static model of one frame
// or a blend of two.
#include "renderer/models/ModelMD3.h"

#include <cstring>

#include "core/geometry/DrawVert.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "renderer/RenderWorld.h"
#include "renderer/shadows/TriSurf.h"

namespace {

// Shader parameters of the entity: the frame, the frame blended from, and the blend fraction.
const int MD3_FRAME_PARM = 8;
const int MD3_OLD_FRAME_PARM = 9;
const int MD3_BACKLERP_PARM = 10;

}  // namespace

vxRenderModelMD3::~vxRenderModelMD3() {
    // The file data belongs to this model, while the materials are only referred to and are not
    // deleted.
    delete md3;
    materials.Clear();
}

// Can run again on a loaded model. The old data is freed and md3 set to null first, so after a
// failed load Bounds and InstantiateDynamicModel find no data and take their fallback paths.
void vxRenderModelMD3::InitFromFile(const char* fileName) {
    name = fileName;
    delete md3;
    md3 = nullptr;
    materials.Clear();

    void* buffer = nullptr;
    const int length = fileSystem->ReadFile(fileName, &buffer, nullptr);
    vxMD3Data* data = new vxMD3Data;
    // A null buffer makes the load fail, so a file that yielded none needs no separate test. The
    // reader copies what it keeps, which lets the buffer be freed right after.
    const bool loaded = LoadMD3Data(static_cast<const unsigned char*>(buffer), length, fileName, *data, materials);
    if (buffer != nullptr) {
        fileSystem->FreeFile(buffer);
    }
    if (!loaded) {
        // Nothing of a failed file is kept, so instantiation yields no model.
        delete data;
        // Surfaces read before the fault may already have added their materials.
        materials.Clear();
        MakeDefaultModel();
        return;
    }
    md3 = data;
}

// Without an entity or loaded data the answer is a cube of 20 units around the origin. Otherwise
// it is the box stored in the file for the entity's current frame.
vxBounds vxRenderModelMD3::Bounds(const renderEntity_t* ent) const {
    if (ent == nullptr || md3 == nullptr) {
        return vxBounds(vxVec3(-10.0f, -10.0f, -10.0f), vxVec3(10.0f, 10.0f, 10.0f));
    }
    const int frame = MD3_ClampFrame(ent->shaderParms[MD3_FRAME_PARM], md3->frames.Num());
    vxBounds result;
    result.Clear();
    result.AddPoint(md3->frames[frame].bounds[0]);
    result.AddPoint(md3->frames[frame].bounds[1]);
    return result;
}

vxRenderModel* vxRenderModelMD3::InstantiateDynamicModel(const renderEntity_t* ent, const viewDef_t* view,
                                                         vxRenderModel* cachedModel) {
    (void)view;
    // The cached model is never reused: it is destroyed even when null is returned, so the caller
    // must not touch it after this call.
    delete cachedModel;
    if (ent == nullptr || md3 == nullptr) {
        return nullptr;
    }
    vxRenderModelStatic* staticModel = new vxRenderModelStatic;
    staticModel->bounds.Clear();
    const int frame = MD3_ClampFrame(ent->shaderParms[MD3_FRAME_PARM], md3->frames.Num());
    const int oldFrame = MD3_ClampFrame(ent->shaderParms[MD3_OLD_FRAME_PARM], md3->frames.Num());
    const float backLerp = ent->shaderParms[MD3_BACKLERP_PARM];

    for (int s = 0; s < md3->surfaces.Num(); s++) {
        const md3Surface_t& surface = *md3->surfaces[s];
        triSurf_t* tri = R_AllocStaticTriSurf();
        R_AllocStaticTriSurfVerts(tri, surface.numVerts);
        R_AllocStaticTriSurfIndexes(tri, surface.numTris * 3);
        tri->bounds.Clear();

        // The surface's first shader decides the material. No shader, or an index of -1, gives a
        // null material.
        const int materialIndex = surface.shaderMaterials.Num() > 0 ? surface.shaderMaterials[0] : -1;
        const vxMaterial* material = materialIndex >= 0 ? materials[materialIndex] : nullptr;

        if (surface.numVerts > 0) {
            // Only position and texCoord are filled in below, so the other vertex fields stay
            // zero.
            std::memset(tri->verts, 0, sizeof(vxDrawVert) * static_cast<size_t>(surface.numVerts));
            MD3_LerpPositions(surface, frame, oldFrame, backLerp, tri->verts);
            for (int i = 0; i < surface.numVerts; i++) {
                tri->verts[i].texCoord = surface.texCoords[i];
            }
        }
        tri->numVerts = surface.numVerts;
        tri->numIndexes = surface.numTris * 3;
        if (tri->numIndexes > 0) {
            std::memcpy(tri->indexes, &surface.indexes[0], sizeof(int32_t) * static_cast<size_t>(tri->numIndexes));
        }
        // Needs the vertices and counts set above, and must come before the bounds are added to
        // the model's.
        R_BoundTriSurf(tri);

        // The surface count so far serves as the identifier, giving 0, 1, 2 in file order.
        modelSurface_t added = {staticModel->NumSurfaces(), material, tri};
        staticModel->AddSurface(added);
        staticModel->bounds.AddPoint(tri->bounds[0]);
        staticModel->bounds.AddPoint(tri->bounds[1]);
    }
    return staticModel;
}
