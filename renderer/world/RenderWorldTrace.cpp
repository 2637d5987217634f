// Line queries against what the world draws: model hit tests on one entity or every entity the
// segment's bounds reach, the spot of an in-world GUI under a ray, and a quick test against the
// world's solid space. Triangle work runs in model space; only the end points are transformed.
#include <cstring>

#include "core/lib/Str.h"
#include "framework/Common.h"
#include "renderer/Material.h"
#include "renderer/Model.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/shadows/TriSurfTrace.h"
#include "renderer/world/EntityFrontEnd.h"
#include "renderer/world/GuiSurface.h"
#include "renderer/world/RenderWorldLocal.h"
#include "renderer/world/ViewDef.h"

namespace {

// Traces a segment through model triangles by moving its end points into an entity's model space
// and mapping the nearest hit back to world space. BeginEntityTrace fills an entityTrace_t, then
// TraceEntitySurface runs per surface and overwrites the caller's modelTrace_t when it finds a
// nearer hit. trace.fraction is the shared state: it starts at 1, falls with nearer hits, and a
// final value below 1 is what the callers report as a hit. GuiTrace does its own transform and
// turns the hit into texture-axis coordinates, while FastWorldTrace hands the segment to the area
// tree instead of testing models.
const int MAX_TRACE_AREAS = 128;

// Models of the player's own body and weapon, which a trace from the player's eye must skip.
const char* const skippedModelNames[] = {
    "models/md5/characters/player/vr3xp_spplayer.md5mesh",
    "models/md5/characters/player/head/vr3xp_head.md5mesh",
    "models/md5/weapons/pistol_world/worldpistol.md5mesh",
};
const char* const skippedMaterialName = "muzzlesmokepuff";

// Touching bounds count as overlapping.
bool BoundsOverlap(const vxBounds& a, const vxBounds& b) {
    for (int i = 0; i < 3; i++) {
        // One axis with a gap separates the boxes. Extents 0..8 and 8..16 pass, since 8 < 8 is
        // false; 0..8 and 9..16 do not.
        if (a[1][i] < b[0][i] || a[0][i] > b[1][i]) {
            return false;
        }
    }
    return true;
}

vxBounds SegmentBounds(const vxVec3& start, const vxVec3& end) {
    vxBounds bounds;
    // Clear leaves the bounds inverted, so the two points set minimum and maximum whichever way
    // the segment runs: from x = 10 to x = 2 the extent becomes 2..10.
    bounds.Clear();
    bounds.AddPoint(start);
    bounds.AddPoint(end);
    return bounds;
}

const vxMaterial* ResolvedMaterial(const modelSurface_t* surf, const renderEntity_t& parms) {
    return R_EntitySurfaceMaterial(surf->material, parms.customSkin, parms.customShader);
}

// The segment in one entity's model space, and where its hits go.
struct entityTrace_t {
    // Borrowed, like model: both must outlive the trace, and parms is handed on to modelTrace_t as
    // the hit entity.
    const renderEntity_t* parms;
    const vxRenderModel* model;
    float modelMatrix[16];
    vxVec3 localStart;
    vxVec3 localEnd;
};

void BeginEntityTrace(entityTrace_t& et, const renderEntity_t& parms, const vxRenderModel* model, const vxVec3& start,
                      const vxVec3& end) {
    et.parms = &parms;
    et.model = model;
    R_AxisToModelMatrix(parms.axis, parms.origin, et.modelMatrix);
    // An affine map keeps ratios along a line, so a fraction found between the local points holds
    // for the world segment too. That is what lets hits on different entities be compared.
    R_GlobalPointToLocal(et.modelMatrix, start, et.localStart);
    R_GlobalPointToLocal(et.modelMatrix, end, et.localEnd);
}

// Traces one surface; a strictly nearer hit replaces the trace's. True when it did.
bool TraceEntitySurface(modelTrace_t& trace, const entityTrace_t& et, int surfaceNum, triSurf_t* geometry,
                        const vxMaterial* material, float radius) {
    const triSurfHit_t hit = R_LocalTriSurfTrace(et.localStart, et.localEnd, geometry, radius);
    // Written as a negated less-than so that a NaN fraction is rejected along with equal ones.
    // With trace.fraction at 0.4, another hit at 0.4 leaves the earlier one in place.
    if (!(hit.fraction < trace.fraction)) {
        return false;
    }
    const vxMat3& axis = et.parms->axis;
    trace.fraction = hit.fraction;
    R_LocalPointToGlobal(et.modelMatrix, hit.point, trace.point);
    trace.normal = hit.normal.x * axis[0] + hit.normal.y * axis[1] + hit.normal.z * axis[2];
    trace.material = material;
    trace.entity = et.parms;
    trace.jointNumber = et.model->NearestJoint(surfaceNum, hit.indexes[0], hit.indexes[1], hit.indexes[2]);
    return true;
}

bool ModelHasCollisionSurfaces(const vxRenderModel* model, const renderEntity_t& parms) {
    for (int i = 0; i < model->NumSurfaces(); i++) {
        const vxMaterial* material = ResolvedMaterial(model->Surface(i), parms);
        if (material && (material->GetSurfaceFlags() & SURF_COLLISION)) {
            return true;
        }
    }
    return false;
}

bool IsSkippedModelName(const char* name) {
    for (const char* skipped : skippedModelNames) {
        if (vxStr::Compare(name, skipped) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool vxRenderWorldLocal::ModelTrace(modelTrace_t& trace, int entityHandle, const vxVec3& start, const vxVec3& end,
                                    float radius) const {
    // Set before the early returns so that a failed call still leaves a defined fraction. The
    // other fields are written on a hit and stay untouched otherwise.
    trace.fraction = 1.0f;
    if (entityHandle < 0 || entityHandle >= entityDefs.Num()) {
        return false;
    }
    vxRenderEntityLocal* def = entityDefs[entityHandle];
    // A callback supplies the model when the entity is instantiated.
    if (!def || (!def->parms.hModel && !def->parms.callback)) {
        return false;
    }
    const vxRenderModel* model = R_EntityDefDynamicModel(def);
    if (!model) {
        return false;
    }
    const renderEntity_t& parms = def->parms;
    // Decided for the whole model before the loop: a collision surface late in the list must also
    // rule out the drawn surfaces ahead of it.
    const bool collisionOnly = ModelHasCollisionSurfaces(model, parms);
    entityTrace_t et;
    BeginEntityTrace(et, parms, model, start, end);
    for (int i = 0; i < model->NumSurfaces(); i++) {
        const modelSurface_t* surf = model->Surface(i);
        const vxMaterial* material = ResolvedMaterial(surf, parms);
        if (!material || !surf->geometry) {
            continue;
        }
        if (collisionOnly) {
            if (!(material->GetSurfaceFlags() & SURF_COLLISION)) {
                continue;
            }
        } else {
            const materialCoverage_t coverage = material->Coverage();
            // Without collision surfaces the drawn ones stand in, and coverage other than opaque
            // or perforated lets the trace through.
            if (!R_MaterialIsDrawn(material) || (coverage != COVERAGE_OPAQUE && coverage != COVERAGE_PERFORATED)) {
                continue;
            }
        }
        TraceEntitySurface(trace, et, i, surf->geometry, material, radius);
    }
    return trace.fraction < 1.0f;
}

bool vxRenderWorldLocal::TraceAll(modelTrace_t& trace, const vxVec3& start, const vxVec3& end, bool skipDynamic,
                                  bool skipListed, float size) const {
    trace.fraction = 1.0f;
    // The nearest point so far. Starting at end makes the first LineIntersection tests cover the
    // full segment, and it stays there on a miss.
    trace.point = end;
    vxBounds traceBounds = SegmentBounds(start, end);

    int areas[MAX_TRACE_AREAS];
    const int numAreas = BoundsInAreas(traceBounds, areas, MAX_TRACE_AREAS);
    for (int a = 0; a < numAreas; a++) {
        const areaReference_t* head = &worldAreas[areas[a]].entityRefs;
        // The list is circular with the area's entityRefs as its sentinel. An entity linked into
        // several areas is met again in each, which cannot change the result, as a repeated hit is
        // not strictly nearer.
        for (const areaReference_t* ref = head->areaNext; ref != head; ref = ref->areaNext) {
            vxRenderEntityLocal* def = ref->entity;
            const renderEntity_t& parms = def->parms;
            if (!parms.hModel) {
                continue;
            }
            const vxRenderModel* model = parms.hModel;
            if (model->IsDynamicModel() != DM_STATIC) {
                // The skips come before R_EntityDefDynamicModel, so a skipped model is not
                // instantiated just to be thrown away.
                if (skipDynamic || (skipListed && IsSkippedModelName(model->Name()))) {
                    continue;
                }
                model = R_EntityDefDynamicModel(def);
                if (!model) {
                    continue;
                }
            }
            vxBounds worldBounds;
            worldBounds.FromTransformedBounds(model->Bounds(&parms), parms.origin, parms.axis);
            // Tests against trace.point rather than end, so a near hit prunes what lies behind it.
            // After a hit at fraction 0.25 on a 1000 unit segment, an entity whose box begins 300
            // units along is dropped here.
            if (!BoundsOverlap(worldBounds, traceBounds) || !worldBounds.LineIntersection(start, trace.point)) {
                continue;
            }
            entityTrace_t et;
            // The full segment is traced even after a hit, so that fractions stay measured against
            // the same length.
            BeginEntityTrace(et, parms, model, start, end);
            for (int i = 0; i < model->NumSurfaces(); i++) {
                const modelSurface_t* surf = model->Surface(i);
                const vxMaterial* material = ResolvedMaterial(surf, parms);
                if (!material || !surf->geometry) {
                    continue;
                }
                if (skipListed && vxStr::Compare(material->GetName(), skippedMaterialName) == 0) {
                    continue;
                }
                vxBounds surfBounds;
                surfBounds.FromTransformedBounds(surf->geometry->bounds, parms.origin, parms.axis);
                if (!BoundsOverlap(surfBounds, traceBounds) || !surfBounds.LineIntersection(start, trace.point)) {
                    continue;
                }
                if (TraceEntitySurface(trace, et, i, surf->geometry, material, size)) {
                    // Later entities and surfaces must lie nearer than this hit.
                    traceBounds = SegmentBounds(start, start + trace.fraction * (end - start));
                }
            }
        }
    }
    return trace.fraction < 1.0f;
}

guiPoint_t vxRenderWorldLocal::GuiTrace(int entityHandle, const vxVec3& start, const vxVec3& end) const {
    // Returned as is when no GUI is hit. guiId alone does not tell a miss from a hit, because a
    // hit on a material with HasGui or GlobalGui may also carry 0.
    guiPoint_t pt = {-1.0f, -1.0f, 0};
    if (entityHandle < 0 || entityHandle >= entityDefs.Num()) {
        common->Printf("vxRenderWorld::GuiTrace: invalid handle %i\n", entityHandle);
        return pt;
    }
    const vxRenderEntityLocal* def = entityDefs[entityHandle];
    if (!def) {
        common->Printf("vxRenderWorld::GuiTrace: handle %i is NULL\n", entityHandle);
        return pt;
    }
    const renderEntity_t& parms = def->parms;
    const vxRenderModel* model = parms.hModel;
    // Geometry is taken straight from hModel here, so entities whose shape comes from a callback
    // or a dynamic model are turned away.
    if (parms.callback || !model || model->IsDynamicModel() != DM_STATIC) {
        return pt;
    }
    vxVec3 localStart, localEnd;
    R_GlobalPointToLocal(def->modelMatrix, start, localStart);
    R_GlobalPointToLocal(def->modelMatrix, end, localEnd);
    for (int i = 0; i < model->NumSurfaces(); i++) {
        const modelSurface_t* surf = model->Surface(i);
        if (!surf->geometry || !surf->material || !R_MaterialIsDrawn(surf->material)) {
            continue;
        }
        const vxMaterial* material = ResolvedMaterial(surf, parms);
        if (!material || (material->GetEntityGui() == 0 && !material->HasGui() && !material->GlobalGui())) {
            continue;
        }
        const triSurfHit_t hit = R_LocalTriSurfTrace(localStart, localEnd, surf->geometry, 0.0f);
        if (!(hit.fraction < 1.0f)) {
            continue;
        }
        vxVec3 origin, axis[3];
        R_SurfaceToTextureAxis(surf->geometry, origin, axis);
        const float len0 = axis[0].LengthSqr(), len1 = axis[1].LengthSqr();
        if (len0 == 0.0f || len1 == 0.0f) {
            // Collinear texture coordinates place no GUI point: dividing would hand out NaN.
            continue;
        }
        const vxVec3 local = hit.point - origin;
        // Projecting on an axis and dividing by its squared length gives the position as a share
        // of that axis. With axis[0] = (4, 0, 0) and local.x = 3 this is 12 / 16 = 0.75.
        pt.x = (local * axis[0]) / len0;
        pt.y = (local * axis[1]) / len1;
        pt.guiId = material->GetEntityGui();
        return pt;
    }
    return pt;
}

bool vxRenderWorldLocal::FastWorldTrace(modelTrace_t& trace, const vxVec3& start, const vxVec3& end) const {
    // Clears material, entity and the rest, so a miss returns zeroed fields with fraction 1. The
    // memset requires modelTrace_t to stay a type that may be filled bytewise.
    memset(static_cast<void*>(&trace), 0, sizeof(trace));
    trace.fraction = 1.0f;
    if (!areaTree || numAreaNodes <= 0) {
        return false;
    }
    TraceAreaTree(trace, -1, 0, 0.0f, 1.0f, start, end);
    return trace.fraction < 1.0f;
}
