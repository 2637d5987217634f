// Prebuilt shadow volumes and light carving.
#include "tools/mapcompiler/LightShadows.h"

#include <cstring>
#include <vector>

#include "core/geometry/Winding.h"
#include "core/lib/Heap.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "renderer/Material.h"
#include "renderer/shadows/ShadowOptimize.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderWorldLocal.h"
#include "tools/mapcompiler/DmapState.h"
#include "tools/mapcompiler/MapTriGeometry.h"

namespace {

// Builds each light's shadow volume and then cuts the optimize groups along the lights' frustums,
// for entity 0 only. The shadow stage gathers triangles from groups that face away from the light,
// merges them by plane and passes them to CreateLightShadow. The carving stage replaces a group by
// a lit and an unlit part and records the light in the lit one. Both stages cut through
// SplitTriByLightFrustum and skip groups by their bounds, so ComputeGroupBounds has to run before
// either; the shadow stage does so first when it is enabled.
bool CastsShadows(const vxMaterial* material) {
    const int flags = material->GetMaterialFlags();
    return (flags & MATERIAL_FORCESHADOWS) != 0 || (flags & MATERIAL_NOSHADOWS) == 0;
}

// Touching counts.
bool BoundsTouch(const vxBounds& a, const vxBounds& b) {
    for (int i = 0; i < 3; i++) {
        if (a[1][i] < b[0][i] || a[0][i] > b[1][i]) {
            return false;
        }
    }
    return true;
}

// Valid only once HasFrustum has returned true.
const vxBounds& FrustumBounds(const vxDmapLight* light) { return light->def->frustumTris->bounds; }

bool HasFrustum(const vxDmapLight* light) { return light->def && light->def->frustumTris; }

void ComputeGroupBounds(vxDmapEntity* e) {
    for (int a = 0; a < e->numAreas; a++) {
        for (vxOptimizeGroup* g = e->areas[a].groups; g; g = g->next) {
            g->bounds.Clear();
            for (const vxMapTri* t = g->tris; t; t = t->next) {
                for (const vxDrawVert& v : t->verts) {
                    g->bounds.AddPoint(v.position);
                }
            }
        }
    }
}

// The link is cleared so that the result is a list of one, whatever list the source is in.
vxMapTri* SingleCopy(const vxMapTri* tri) {
    vxMapTri* copy = DuplicateMapTri(tri);
    copy->next = nullptr;
    return copy;
}

// The parts of the group's triangles inside the light's frustum.
vxMapTri* InsideParts(const vxDmapLight* light, const vxOptimizeGroup* g, vxMapTri** outsideParts) {
    vxMapTri* inside = nullptr;
    vxMapTri* outside = nullptr;
    vxMapTri** insideTail = &inside;
    vxMapTri** outsideTail = &outside;
    for (const vxMapTri* t = g->tris; t; t = t->next) {
        vxMapTri* in;
        vxMapTri* out;
        SplitTriByLightFrustum(light, t, &in, &out);
        insideTail = AppendTriListAt(insideTail, in);
        if (outsideParts) {
            outsideTail = AppendTriListAt(outsideTail, out);
        } else {
            ReleaseTriList(out);
        }
    }
    if (outsideParts) {
        *outsideParts = outside;
    }
    return inside;
}

// The byte copy takes over the plane, material, bounds and lights recorded so far. The triangles
// are passed in, so that two groups never own one list.
vxOptimizeGroup* CopyGroup(const vxOptimizeGroup* g, vxMapTri* tris) {
    vxOptimizeGroup* copy = static_cast<vxOptimizeGroup*>(Mem_Alloc(sizeof(vxOptimizeGroup)));
    memcpy(static_cast<void*>(copy), g, sizeof(vxOptimizeGroup));
    copy->tris = tris;
    copy->next = nullptr;
    return copy;
}

void BuildLightShadow(vxDmapEntity* e, vxDmapLight* light) {
    const vxRenderLightLocal* def = light->def;
    const vxMaterial* shader = def->lightShader;
    const bool forced = shader && (shader->GetMaterialFlags() & MATERIAL_FORCESHADOWS) != 0;
    // The force flag on the light's material wins over its fog, blend, ambient and no-shadow
    // settings, but not over noShadows in the light's own parameters. A light without a material
    // casts.
    const bool shaderCasts = !shader || forced ||
                             !(shader->fogLight || shader->blendLight || shader->ambientLight ||
                               (shader->GetMaterialFlags() & MATERIAL_NOSHADOWS) != 0);
    if (def->parms.noShadows || !shaderCasts || !HasFrustum(light)) {
        light->shadowSurface = CreateLightShadow(nullptr, def);
        return;
    }
    // Released however the volume's build ends.
    struct casterHolder_t {
        vxOptimizeGroup* list = nullptr;
        ~casterHolder_t() { ReleaseOptimizeGroupList(list); }
    } holder;
    // A reference to the holder's head, so that groups added below are also released by its
    // destructor.
    vxOptimizeGroup*& casters = holder.list;
    // Each caster's list end, so that a light over many groups of one plane does not walk its
    // list once per group.
    struct casterTail_t {
        vxOptimizeGroup* caster;
        // Points at the list end inside the heap-allocated triangles or group, not into the
        // vector, so it stays good when the vector grows.
        vxMapTri** tail;
    };
    std::vector<casterTail_t> tails;
    bool nonOpaque = false;
    for (int a = 0; a < e->numAreas; a++) {
        for (const vxOptimizeGroup* g = e->areas[a].groups; g; g = g->next) {
            // Casters are the groups whose plane faces away from the light or runs through it; a
            // light in front of the plane skips the group.
            if (!g->tris || !CastsShadows(g->material) ||
                dmapGlobals.planes[g->planeNum].Distance(def->globalLightOrigin) > 0.0f ||
                !BoundsTouch(g->bounds, FrustumBounds(light))) {
                continue;
            }
            vxMapTri* inside = InsideParts(light, g, nullptr);
            if (!inside) {
                continue;
            }
            // One caster group a plane, whatever the materials.
            casterTail_t* found = nullptr;
            for (casterTail_t& t : tails) {
                if (t.caster->planeNum == g->planeNum) {
                    found = &t;
                    break;
                }
            }
            if (!found) {
                // Starts without triangles, since those of the area's group are still needed by
                // the carving stage. Only the parts inside the frustum are appended.
                vxOptimizeGroup* caster = CopyGroup(g, nullptr);
                caster->next = casters;
                casters = caster;
                tails.push_back({caster, &caster->tris});
                found = &tails.back();
            }
            found->tail = AppendTriListAt(found->tail, inside);
            nonOpaque |= g->material->Coverage() != COVERAGE_OPAQUE;
        }
    }
    light->shadowSurface = CreateLightShadow(casters, def);
    if (light->shadowSurface && nonOpaque) {
        // The casters do not close the volume: it is always drawn with its caps.
        light->shadowSurface->noCaps = light->shadowSurface->numIndexes;
        light->shadowSurface->noFrontCaps = light->shadowSurface->numIndexes;
    }
}

bool AllStagesAmbient(const vxMaterial* m) { return m->GetNumStages() == m->GetNumAmbientStages(); }

// Rule by rule: whether the light leaves the group as it is.
bool LightPassesGroup(const vxDmapLight* light, const vxOptimizeGroup* g) {
    const vxMaterial* shader = light->def->lightShader;
    const vxMaterial* m = g->material;
    const bool fog = shader && shader->fogLight;
    if (fog) {
        // A fog light passes over materials with no stages and no GUI, those marked noFog and
        // translucent ones. Any other light passes over materials whose stages are all ambient,
        // which includes those with no stages.
        if ((m->GetNumStages() == 0 && !m->GetEntityGui() && !m->HasGui()) || m->noFog ||
            m->Coverage() == COVERAGE_TRANSLUCENT) {
            return true;
        }
    } else if (AllStagesAmbient(m)) {
        return true;
    }
    return !HasFrustum(light) || !BoundsTouch(g->bounds, FrustumBounds(light));
}

bool FacesAwayFromLight(const vxDmapLight* light, const vxOptimizeGroup* g) {
    const vxMaterial* shader = light->def->lightShader;
    // Fog, blend and ambient lights reach a surface from either side, and materials without
    // shadows or self-shadows are treated the same, so the plane test does not apply to them.
    if (shader && (shader->fogLight || shader->blendLight || shader->ambientLight)) {
        return false;
    }
    if (g->material->GetMaterialFlags() & (MATERIAL_NOSHADOWS | MATERIAL_NOSELFSHADOW)) {
        return false;
    }
    return dmapGlobals.planes[g->planeNum].Distance(light->def->parms.origin) <= 0.0f;
}

void CarveAreaByLight(vxDmapArea& area, vxDmapLight* light) {
    vxOptimizeGroup* rebuilt = nullptr;
    for (vxOptimizeGroup* g = area.groups; g;) {
        vxOptimizeGroup* next = g->next;
        if (LightPassesGroup(light, g)) {
            g->next = rebuilt;
            rebuilt = g;
            g = next;
            continue;
        }
        // Tested before the light is added, so that lights[numLights] stays in range. It also
        // stops on a full group that faces away from the light.
        if (g->numLights == MAX_GROUP_LIGHTS) {
            const vxVec3 p = g->tris ? g->tris->verts[0].position : vxVec3(0, 0, 0);
            g->next = next;
            // The area gets back this group and those not yet visited, and the finished ones are
            // released, so every group has one owner when the error is raised. Error must not
            // return here, because rebuilt is no longer valid.
            area.groups = g;
            ReleaseOptimizeGroupList(rebuilt);
            common->Error("MAX_GROUP_LIGHTS around %f %f %f", p.x, p.y, p.z);
        }
        if (FacesAwayFromLight(light, g)) {
            g->next = rebuilt;
            rebuilt = g;
            g = next;
            continue;
        }
        vxMapTri* outside = nullptr;
        vxMapTri* inside = InsideParts(light, g, &outside);
        if (inside) {
            vxOptimizeGroup* lit = CopyGroup(g, inside);
            // With light A already recorded, carving by B leaves A and B on the inside part and
            // only A on the outside part. Both keep the bounds of the whole group, which still
            // enclose them, and meet the next light as separate groups.
            lit->lights[lit->numLights++] = light;
            lit->next = rebuilt;
            rebuilt = lit;
        }
        if (outside) {
            vxOptimizeGroup* unlit = CopyGroup(g, outside);
            unlit->next = rebuilt;
            rebuilt = unlit;
        }
        ReleaseTriList(g->tris);
        Mem_Free(g);
        g = next;
    }
    area.groups = rebuilt;
}

}  // namespace

void SplitTriByLightFrustum(const vxDmapLight* light, const vxMapTri* tri, vxMapTri** inside, vxMapTri** outside) {
    *inside = nullptr;
    *outside = nullptr;
    // The winding is cut by the six planes in turn. What lies in front of a plane is outside for
    // good and set aside; what lies behind goes on to the next. A triangle crossing two planes can
    // so give two outside pieces and one inside remainder.
    vxWinding* remaining = TriToWinding(tri);
    std::vector<vxWinding*> pieces;
    for (int i = 0; i < 6 && remaining; i++) {
        vxWinding* front;
        vxWinding* back;
        remaining->Split(light->def->frustum[i], 0.0f, &front, &back);
        delete remaining;
        remaining = back;
        if (front) {
            pieces.push_back(front);
        }
    }
    if (!remaining) {
        // Wholly outside: the triangle itself, not its pieces.
        for (vxWinding* w : pieces) {
            delete w;
        }
        *outside = SingleCopy(tri);
        return;
    }
    // No plane cut anything off, so the triangle is wholly inside and is copied whole rather than
    // rebuilt from its winding.
    if (pieces.empty()) {
        delete remaining;
        *inside = SingleCopy(tri);
        return;
    }
    *inside = WindingToTris(remaining, tri);
    delete remaining;
    vxMapTri** outsideTail = outside;
    for (vxWinding* w : pieces) {
        outsideTail = AppendTriListAt(outsideTail, WindingToTris(w, tri));
        delete w;
    }
}

void BuildLightShadows(vxDmapEntity* e) {
    common->Printf("----- BuildLightShadows -----\n");
    const unsigned int start = Sys_Milliseconds();
    ComputeGroupBounds(e);
    for (int i = 0; i < dmapGlobals.lights.Num(); i++) {
        // A light gets a call even when it casts nothing; CreateLightShadow then receives no
        // casters.
        BuildLightShadow(e, dmapGlobals.lights[i]);
    }
    const unsigned int end = Sys_Milliseconds();
    common->Printf("%5.1f seconds for BuildLightShadows\n", static_cast<double>(end - start) * 0.001);
}

void CarveGroupsByLight(vxDmapEntity* e) {
    common->Printf("----- CarveGroupsByLight -----\n");
    const unsigned int start = Sys_Milliseconds();
    // Without the shadow stage the groups have no bounds yet.
    if (dmapGlobals.shadowOpt <= 0) {
        ComputeGroupBounds(e);
    }
    // Each light works on the groups the previous lights left behind, so the pieces get smaller
    // from light to light.
    for (int i = 0; i < dmapGlobals.lights.Num(); i++) {
        for (int a = 0; a < e->numAreas; a++) {
            CarveAreaByLight(e->areas[a], dmapGlobals.lights[i]);
        }
    }
    const unsigned int end = Sys_Milliseconds();
    common->Printf("%5.1f seconds for CarveGroupsByLight\n", static_cast<double>(end - start) * 0.001);
}

void BuildEntityLightStage(vxDmapEntity* e) {
    if (dmapGlobals.currentEntity != 0) {
        return;
    }
    // Shadows come first, so that they are built from the groups before carving splits them.
    if (dmapGlobals.shadowOpt > 0) {
        BuildLightShadows(e);
    }
    if (!dmapGlobals.noLightCarve) {
        CarveGroupsByLight(e);
    }
}
