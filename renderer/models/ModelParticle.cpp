// The particle model: finding its declaration and writing each stage's visible particles.
#include "renderer/models/ModelParticle.h"

#include <cstring>

#include "core/math/Math.h"
#include "framework/CVarSystem.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclParticle.h"
#include "renderer/RenderWorld.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommands.h"

// Turns a particle declaration into quads for one view, carrying nothing from frame to frame but
// arrays to reuse. For each usable stage, InstantiateDynamicModel gets a surface with enough room
// from StageSurface, has EmitStage fill in the vertices, and then lays two triangles over every
// four of them. EmitStage works out age and random state from the view time and the entity's
// parameters. The stage index ties it together: it is both the surface identifier and the slot in
// vertexRoom.
static const char* const particleSnapshotName = "_ParametricParticle_Snapshot_";

vxRenderModelPrt::vxRenderModelPrt() : particleDecl(nullptr) {}

void vxRenderModelPrt::InitFromFile(const char* fileName) {
    // Kept because TouchData looks the declaration up again by this name.
    name = fileName;
    particleDecl = static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, fileName));
}

void vxRenderModelPrt::TouchData() {
    particleDecl = static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, name.c_str()));
}

int vxRenderModelPrt::Memory() const {
    int total = vxRenderModelStatic::Memory();
    if (particleDecl != nullptr) {
        total += 52 + 4 * particleDecl->stages.Num();
    }
    return total;
}

// The entity plays no part: the declaration's bounds serve every instance, and the inherited ones
// stand in until there is a declaration.
vxBounds vxRenderModelPrt::Bounds(const renderEntity_t*) const {
    if (particleDecl == nullptr) {
        return bounds;
    }
    return particleDecl->bounds;
}

float vxRenderModelPrt::DepthHack() const { return particleDecl != nullptr ? particleDecl->depthHack : 0.0f; }

// The next state of a particle's random sequence: 32-bit, wrapping.
static int NextRandomState(int state) { return static_cast<int>(static_cast<uint32_t>(state) * 69069u + 1u); }

// The random state of a cycle for an entity's diversity.
static int CycleRandomState(int diversity, int64_t cycle) {
    // The mask keeps the low five bits of the cycle, so the pattern repeats every 32 cycles:
    // cycles 1 and 33 both give 1024. The unsigned shift keeps cycle -1 well defined; it gives
    // 0x7c00, the same as cycle 31.
    return diversity ^ static_cast<int>((static_cast<uint64_t>(cycle) << 10) & 0x7c00u);
}

// The stage surface with identifier i, reused when it has room for the stage's maximum.
static triSurf_t* StageSurface(vxRenderModelPrtSnapshot* model, int stageNum, const vxMaterial* material,
                               int maxVerts) {
    // Stages can be skipped, so the number may jump by more than one; the slots between get 0,
    // meaning no room.
    while (model->vertexRoom.Num() <= stageNum) {
        model->vertexRoom.Append(0);
    }
    int surfaceNum;
    if (model->FindSurfaceById(stageNum, &surfaceNum)) {
        triSurf_t* tri = model->surfaces[surfaceNum].geometry;
        // The room has to come from vertexRoom, since numVerts on the geometry is only what was
        // last drawn, perhaps 120 out of 400.
        if (model->vertexRoom[stageNum] >= maxVerts) {
            R_FreeTriSurfVertexCaches(tri);
            return tri;
        }
        // Sized for an earlier declaration: build it again for this one.
        model->RemoveSurfaceById(stageNum);
    }
    triSurf_t* tri = R_AllocStaticTriSurf();
    if (maxVerts > 0) {
        R_AllocStaticTriSurfVerts(tri, maxVerts);
        // Four vertices make a quad of six indexes, so 40 vertices need 60.
        R_AllocStaticTriSurfIndexes(tri, maxVerts / 4 * 6);
        R_AllocStaticTriSurfPlanes(tri, maxVerts / 4 * 6);
    }
    model->vertexRoom[stageNum] = maxVerts;
    modelSurface_t surf;
    surf.identifier = stageNum;
    surf.material = material;
    surf.geometry = tri;
    model->AddSurface(surf);
    return tri;
}

// Writes the visible particles of one stage; returns the vertex count written.
static int EmitStage(const vxParticleStage* stage, const renderEntity_t* ent, const viewDef_t* view, vxDrawVert* verts,
                     int maxVerts) {
    const int viewTime = view->renderView.time;
    const int cycleMs = stage->cycleTimeMs;
    // With a view time of 10000, parameter 4 at -8 and a time offset of 0.5, the stage is 10000 -
    // 8000 - 500 = 1500 ms old. Holding it in 64 bits keeps the later subtraction of the bunch
    // offset from overflowing.
    const int64_t stageAge = vxMath::FloatToIntSat(static_cast<float>(viewTime) + ent->shaderParms[4] * 1000.0f -
                                                   stage->timeOffset * 1000.0f);
    const int64_t stageCycle = stageAge / cycleMs;
    const int diversity = vxMath::FloatToIntSat(ent->shaderParms[5] * 32767.0f);
    int current = CycleRandomState(diversity, stageCycle);
    // Particles released late in a cycle can still be living in the one before, so both sequences
    // are needed.
    int previous = CycleRandomState(diversity, stageCycle - 1);
    const float stopTime = ent->shaderParms[8];
    const int quadVerts = stage->QuadsPerParticle() * 4;

    vxParticleGen g;
    g.entity = ent;
    g.view = &view->renderView;
    g.origin = vxVec3(0.0f, 0.0f, 0.0f);
    g.axis.Identity();
    g.frameBlend = 0.0f;

    int numVerts = 0;
    for (int p = 0; p < stage->particleCount; p++) {
        // Both sequences advance for every particle, drawn or not, so each particle's numbers
        // do not depend on which others are visible.
        current = NextRandomState(current);
        previous = NextRandomState(previous);

        // Spreads the births over the life time: with a life of 2 s, bunching 1 and 4 particles,
        // particle 1 starts 500 ms after particle 0.
        const int64_t bunchOffset =
            vxMath::FloatToIntSat(stage->lifeTime * stage->bunching * 1000.0f * static_cast<float>(p) /
                                  static_cast<float>(stage->particleCount));
        const int64_t particleAge = stageAge - bunchOffset;
        const int64_t particleCycle = particleAge / cycleMs;
        // Not born yet. Division rounds toward zero, so an age of -300 in a 1000 ms cycle still
        // gives cycle 0; the negative life fraction rejects that one below.
        if (particleCycle < 0) {
            continue;
        }
        // Zero means no limit; a value of 3 allows cycles 0, 1 and 2.
        if (stage->cycles != 0.0f && !(stage->cycles > static_cast<float>(particleCycle))) {
            continue;
        }
        // At stage age 2200 with 2000 ms cycles, a particle offset by 500 has age 1700: it is in
        // cycle 0 while the stage is in cycle 1, so it keeps the previous state.
        const int randomState = particleCycle == stageCycle ? current : previous;
        const int64_t inCycle = particleAge - particleCycle * cycleMs;
        // The view time less the time in the cycle is the moment of birth. With a stop time of 5,
        // a particle born at 4900 lives out its life and one born at 5000 never appears.
        if (stopTime != 0.0f && !(static_cast<float>(viewTime - inCycle) < stopTime * 1000.0f)) {
            continue;
        }
        const float frac = static_cast<float>(inCycle) * 0.001f / stage->lifeTime;
        // Above 1 the particle has died and waits for its next cycle. The negated test also
        // rejects a NaN, such as 0 / 0 from a zero life time.
        if (!(frac >= 0.0f && frac <= 1.0f)) {
            continue;
        }
        // Checked before the call, because EmitParticle writes straight into the surface's array.
        if (numVerts + quadVerts > maxVerts) {
            break;
        }
        g.index = p;
        g.lifeFraction = frac;
        g.seed.SetSeed(randomState);
        g.age = stage->lifeTime * frac;
        g.birthSeed.SetSeed(randomState);
        const int written = stage->EmitParticle(&g, verts + numVerts);
        // Only whole quads the stage promised room for are kept.
        if (written > 0 && written <= quadVerts) {
            // A count of 7 keeps 4, and the next particle overwrites the rest.
            numVerts += written & ~3;
        }
    }
    return numVerts;
}

// Takes over cachedModel: it is either reused and returned or deleted, so the caller must go on
// with the returned pointer only, which may be null.
vxRenderModel* vxRenderModelPrt::InstantiateDynamicModel(const renderEntity_t* ent, const viewDef_t* view,
                                                         vxRenderModel* cachedModel) {
    vxRenderModelPrtSnapshot* model = nullptr;
    if (cachedModel != nullptr) {
        if (r_useCachedDynamicModels.GetBool()) {
            if (ent == nullptr || view == nullptr || r_skipParticles.GetBool()) {
                delete cachedModel;
                return nullptr;
            }
            // The renderer hands back what this model returned last time.
            model = static_cast<vxRenderModelPrtSnapshot*>(cachedModel);
        } else {
            delete cachedModel;
        }
    }
    if (model == nullptr) {
        if (ent == nullptr || view == nullptr || r_skipParticles.GetBool()) {
            return nullptr;
        }
        model = new vxRenderModelPrtSnapshot;
        model->InitEmpty(particleSnapshotName);
    }
    if (particleDecl == nullptr) {
        return model;
    }

    for (int i = 0; i < particleDecl->stages.Num(); i++) {
        const vxParticleStage* stage = particleDecl->stages[i];
        // A negative cycle length would divide the ages wrongly: treated as none.
        if (stage->material == nullptr || stage->cycleTimeMs <= 0) {
            continue;
        }
        if (stage->disabled) {
            model->RemoveSurfaceById(i);
            continue;
        }
        // Computed in 64 bits so that the test below can turn away a stage whose index count would
        // not fit an int.
        const int64_t maxVerts =
            static_cast<int64_t>(stage->particleCount > 0 ? stage->particleCount : 0) * stage->QuadsPerParticle() * 4;
        if (maxVerts / 4 * 6 > 0x7fffffff) {
            continue;
        }
        triSurf_t* tri = StageSurface(model, i, stage->material, static_cast<int>(maxVerts));
        const int numVerts = maxVerts > 0 ? EmitStage(stage, ent, view, tri->verts, static_cast<int>(maxVerts)) : 0;

        const int quads = numVerts / 4;
        for (int q = 0; q < quads; q++) {
            const int v = q * 4;
            int32_t* idx = tri->indexes + q * 6;
            // Corners 0 and 3 form the shared diagonal. The second quad starts at vertex 4 and
            // gives 4 6 7 and 4 7 5.
            idx[0] = v;
            idx[1] = v + 2;
            idx[2] = v + 3;
            idx[3] = v;
            idx[4] = v + 3;
            idx[5] = v + 1;
        }
        // The vertices were just rewritten, so tangents and planes derived from the old ones no
        // longer count.
        tri->tangentsDerived = false;
        tri->facePlanesDerived = false;
        tri->numVerts = numVerts;
        tri->numIndexes = quads * 6;
        // The declared stage bounds are used, which saves a pass over the vertices.
        tri->bounds = stage->bounds;
    }
    return model;
}
