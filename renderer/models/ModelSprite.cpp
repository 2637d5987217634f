// The sprite model's bounds and its per-view rectangle.
#include "renderer/models/ModelSprite.h"

#include <cstring>

#include "framework/CVarSystem.h"
#include "renderer/RenderWorld.h"
#include "renderer/models/ModelBeam.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"

// Gives an entity's sprite its bounds and builds the four-vertex rectangle drawn for it. The first
// call makes a snapshot with texture coordinates, normals and indexes that do not change. Later
// calls may pass that snapshot back, and only its corner positions, colours and bounds are then
// rewritten.
vxBounds vxRenderModelSprite::Bounds(const renderEntity_t* ent) const {
    if (ent == nullptr) {
        return vxBounds(vxVec3(-8.0f, -8.0f, -8.0f), vxVec3(8.0f, 8.0f, 8.0f));
    }
    const float w = ent->shaderParms[8];
    const float h = ent->shaderParms[9];
    // The larger side sets all three axes, so the box holds the rectangle: width 64 and height 32
    // give a cube from -32 to 32.
    const float half = (w > h ? w : h) * 0.5f;
    return vxBounds(vxVec3(-half, -half, -half), vxVec3(half, half, half));
}

// A new snapshot with the rectangle's fixed vertex members and indexes.
static vxRenderModelStatic* NewSpriteSnapshot() {
    vxRenderModelStatic* model = new vxRenderModelStatic;
    model->InitEmpty("_sprite_Snapshot_");
    triSurf_t* tri = R_AllocStaticTriSurf();
    R_AllocStaticTriSurfVerts(tri, 4);
    R_AllocStaticTriSurfIndexes(tri, 6);
    std::memset(tri->verts, 0, 4 * sizeof(tri->verts[0]));
    static const float st[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (int i = 0; i < 4; i++) {
        tri->verts[i].normal = vxVec3(1.0f, 0.0f, 0.0f);
        tri->verts[i].tangents[0] = vxVec3(0.0f, 1.0f, 0.0f);
        tri->verts[i].tangents[1] = vxVec3(0.0f, 0.0f, 1.0f);
        tri->verts[i].texCoord = vxVec2(st[i][0], st[i][1]);
    }
    // Two triangles share the diagonal from corner 1 to corner 3.
    static const int32_t spriteIndexes[6] = {0, 1, 3, 1, 2, 3};
    std::memcpy(tri->indexes, spriteIndexes, sizeof(spriteIndexes));
    tri->numVerts = 4;
    tri->numIndexes = 6;

    modelSurface_t surf;
    surf.identifier = 0;
    surf.material = tr.defaultMaterial;
    surf.geometry = tri;
    model->AddSurface(surf);
    return model;
}

// Takes over cachedModel: it is either returned refilled or deleted, so the caller must not use
// the old pointer afterwards. Null comes back when the entity or view is missing.
vxRenderModel* vxRenderModelSprite::InstantiateDynamicModel(const renderEntity_t* ent, const viewDef_t* view,
                                                            vxRenderModel* cachedModel) {
    vxRenderModelStatic* model = nullptr;
    if (cachedModel != nullptr) {
        if (!r_useCachedDynamicModels.GetBool()) {
            delete cachedModel;
        } else if (ent == nullptr || view == nullptr) {
            delete cachedModel;
            return nullptr;
        } else {
            // Every cached model handed back to us is one of our own snapshots.
            model = static_cast<vxRenderModelStatic*>(cachedModel);
        }
    }
    if (model == nullptr) {
        if (ent == nullptr || view == nullptr) {
            return nullptr;
        }
        model = NewSpriteSnapshot();
    }

    triSurf_t* tri = model->surfaces[0].geometry;
    // Half sizes, since the rectangle is centred on the origin: width 64 puts the corners at y =
    // 32 and y = -32.
    const float w = ent->shaderParms[8] * 0.5f;
    const float h = ent->shaderParms[9] * 0.5f;
    tri->verts[0].position = vxVec3(0.0f, w, h);
    tri->verts[1].position = vxVec3(0.0f, -w, h);
    tri->verts[2].position = vxVec3(0.0f, -w, -h);
    tri->verts[3].position = vxVec3(0.0f, w, -h);
    unsigned char color[4];
    R_ShaderParmsToColor(ent->shaderParms, color);
    for (int i = 0; i < 4; i++) {
        std::memcpy(tri->verts[i].color, color, 4);
    }

    // Must follow the position writes; the model's bounds are then replaced, not grown, so a
    // shrinking sprite leaves no old extent.
    R_BoundTriSurf(tri);
    model->bounds = tri->bounds;
    return model;
}
