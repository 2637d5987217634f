// The beam model's bounds and its per-view strip.
#include "renderer/models/ModelBeam.h"

#include <cstring>

#include "core/math/Math.h"
#include "renderer/RenderWorld.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommands.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/ViewDef.h"

// Makes a beam as a flat strip of four vertices, built anew for each view, and gives the box that
// encloses it. The end point is shader parameters 8 to 10 and the width is parameter 11; Bounds
// and InstantiateDynamicModel both read them, so a change of layout must reach both. Both work in
// the entity's model space, through BeamTargetInModelSpace. Parameters 0 to 3 colour the whole
// strip.
void R_ShaderParmsToColor(const float shaderParms[4], unsigned char color[4]) {
    for (int i = 0; i < 4; i++) {
        // A parameter of 1.0 gives 255, but 2.0 gives 510, whose low byte is 254: bright values
        // wrap around.
        color[i] = static_cast<unsigned char>(vxMath::FloatToIntSat(shaderParms[i] * 255.0f) & 0xFF);
    }
}

// The end point in the entity's model space.
static vxVec3 BeamTargetInModelSpace(const renderEntity_t* ent) {
    float modelMatrix[16];
    R_AxisToModelMatrix(ent->axis, ent->origin, modelMatrix);
    const vxVec3 target(ent->shaderParms[8], ent->shaderParms[9], ent->shaderParms[10]);
    vxVec3 local;
    R_GlobalPointToLocal(modelMatrix, target, local);
    return local;
}

vxBounds vxRenderModelBeam::Bounds(const renderEntity_t* ent) const {
    if (ent == nullptr) {
        return vxBounds(vxVec3(-8.0f, -8.0f, -8.0f), vxVec3(8.0f, 8.0f, 8.0f));
    }
    // Starts as a point at the beam's origin. With the target at (10, 0, 0) and a width of 4 the
    // box becomes (-2, -2, -2) to (12, 2, 2).
    vxBounds b(vxVec3(0.0f, 0.0f, 0.0f));
    b.AddPoint(BeamTargetInModelSpace(ent));
    const float width = ent->shaderParms[11];
    if (width != 0.0f) {
        const vxVec3 grow(width * 0.5f, width * 0.5f, width * 0.5f);
        b[0] -= grow;
        b[1] += grow;
    }
    return b;
}

vxRenderModel* vxRenderModelBeam::InstantiateDynamicModel(const renderEntity_t* ent, const viewDef_t* view,
                                                          vxRenderModel* cachedModel) {
    // The strip turns with the viewer, so nothing of an earlier view can be kept.
    delete cachedModel;
    // The cached model is already gone here, so the caller must replace its pointer with the
    // result, even when that is null.
    if (ent == nullptr || view == nullptr) {
        return nullptr;
    }

    vxRenderModelStatic* model = new vxRenderModelStatic;
    model->InitEmpty("_beam_Snapshot_");
    triSurf_t* tri = R_AllocStaticTriSurf();
    R_AllocStaticTriSurfVerts(tri, 4);
    R_AllocStaticTriSurfIndexes(tri, 6);
    std::memset(tri->verts, 0, 4 * sizeof(tri->verts[0]));
    tri->verts[0].texCoord = vxVec2(0.0f, 0.0f);
    tri->verts[1].texCoord = vxVec2(0.0f, 1.0f);
    tri->verts[2].texCoord = vxVec2(1.0f, 0.0f);
    tri->verts[3].texCoord = vxVec2(1.0f, 1.0f);
    static const int32_t beamIndexes[6] = {0, 2, 1, 2, 3, 1};
    std::memcpy(tri->indexes, beamIndexes, sizeof(beamIndexes));
    tri->numVerts = 4;
    tri->numIndexes = 6;

    modelSurface_t surf;
    surf.identifier = 0;
    surf.material = tr.defaultMaterial;
    surf.geometry = tri;
    model->AddSurface(surf);

    float modelMatrix[16];
    R_AxisToModelMatrix(ent->axis, ent->origin, modelMatrix);
    const vxVec3 target = BeamTargetInModelSpace(ent);
    vxVec3 viewer;
    R_GlobalPointToLocal(modelMatrix, view->renderView.viewOrigin, viewer);

    // The cross product is perpendicular to both the beam and the line from the viewer to its
    // middle, which turns the strip's flat side to the viewer. It is normalized first so that a
    // width of 4 moves each edge exactly 2 units from the centre line.
    const vxVec3 toMiddle = target * 0.5f - viewer;
    vxVec3 side = target.Cross(toMiddle);
    side.Normalize();
    const float width = ent->shaderParms[11];
    if (width != 0.0f) {
        side *= width * 0.5f;
    }

    tri->verts[0].position = side;
    tri->verts[1].position = -side;
    tri->verts[2].position = target + side;
    tri->verts[3].position = target - side;
    unsigned char color[4];
    R_ShaderParmsToColor(ent->shaderParms, color);
    for (int i = 0; i < 4; i++) {
        std::memcpy(tri->verts[i].color, color, 4);
    }

    R_BoundTriSurf(tri);
    model->bounds = tri->bounds;
    return model;
}
