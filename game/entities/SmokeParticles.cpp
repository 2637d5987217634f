// The smoke particle system: a fixed pool of particle records moved between the free list and
// the per-stage lists, emitted by callers frame after frame and drawn by one procedural model.
#include "game/entities/SmokeParticles.h"

#include <cmath>
#include <cstdint>

#include "core/geometry/DrawVert.h"
#include "core/math/Math.h"
#include "framework/decls/DeclParticle.h"
#include "game/GameServices.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/shadows/TriSurf.h"

namespace {

const char* const SMOKE_SNAPSHOT_NAME = "_SmokeParticle_Snapshot_";
// One game frame: a particle is due when it falls between the last frame and this one.
const int SMOKE_FRAME_MS = 16;

// floor(value) held to the int range, so a stage with an absurd timing cannot overflow.
int FloorToInt(float value) {
    // A float cannot hold 2147483647 exactly, so both limits are tested in double, which can.
    const double f = std::floor(static_cast<double>(value));
    // Written as a negated test so that a NaN, for which each comparison is false, also leaves
    // here and never reaches the cast.
    if (!(f > -2147483648.0)) {
        return INT32_MIN;
    }
    if (f > 2147483647.0) {
        return INT32_MAX;
    }
    return static_cast<int>(f);
}

// The generator's step on a raw seed.
int NextSeed(int seed) { return static_cast<int>(static_cast<uint32_t>(seed) * 69069u + 1u); }

}  // namespace

// The pool starts unlinked: with freeSmokes null there is no record to emit until
// CreateSnapshotEntity has run. The handle of -1 and the empty renderEntity let Shutdown run on an
// instance that never had a map.
vxSmokeParticles::vxSmokeParticles()
    : initialized(false),
      renderEntity(),
      renderEntityHandle(-1),
      activeStages(16),
      freeSmokes(nullptr),
      numActiveSmokes(0),
      currentParticleTime(-1) {
    for (vxSmokeParticle& smoke : smokes) {
        smoke.next = nullptr;
        smoke.privateStartTime = 0;
        smoke.index = 0;
        smoke.random.SetSeed(0);
        smoke.origin.Zero();
        smoke.axis.Zero();
    }
}

// Shutdown may already have run at the map's end. A second call finds the handle at -1 and the
// model null, and only relinks the pool.
vxSmokeParticles::~vxSmokeParticles() { Shutdown(); }

// Relinks the array itself, whichever list each record was on. The stage list must be cleared with
// it, or its heads would lead into the free list.
void vxSmokeParticles::FreeAllSmokes() {
    for (int i = 0; i < MAX_SMOKE_PARTICLES - 1; i++) {
        smokes[i].next = &smokes[i + 1];
    }
    smokes[MAX_SMOKE_PARTICLES - 1].next = nullptr;
    freeSmokes = &smokes[0];
    numActiveSmokes = 0;
    activeStages.Clear();
}

// Runs at each map start, before any smoke is emitted. The pool is made ready first, so emitting
// and freeing work even when no render entity can be made.
void vxSmokeParticles::CreateSnapshotEntity() {
    if (initialized) {
        Shutdown();
    }

    FreeAllSmokes();
    // Makes the first view of the new map rebuild, even if its time equals that of the last map's
    // last view.
    currentParticleTime = -1;

    // A game built without the renderer still frees its particles; it only draws none.
    if (!renderModelManager || !gameRenderWorld) {
        return;
    }
    renderEntity = renderEntity_t();
    renderEntity.axis.Identity();
    for (int i = 0; i < 4; i++) {
        renderEntity.shaderParms[i] = 1.0f;
    }
    renderEntity.hModel = renderModelManager->AllocModel();
    renderEntity.hModel->InitEmpty(SMOKE_SNAPSHOT_NAME);
    renderEntity.noShadow = true;
    // The particles can be anywhere and the model is filled only in the callback, so the bounds
    // are simply very wide.
    renderEntity.bounds = vxBounds(vxVec3(-100000.0f, -100000.0f, -100000.0f), vxVec3(100000.0f, 100000.0f, 100000.0f));
    renderEntity.callback = ModelCallback;

    renderEntityHandle = gameRenderWorld->AddEntityDef(&renderEntity);
    initialized = true;
}

// The entity leaves the render world before its model is freed, so that the world never holds an
// entity with a dead model.
void vxSmokeParticles::Shutdown() {
    // The world may already be gone when the game object is deleted after its map.
    if (renderEntityHandle != -1 && gameRenderWorld) {
        gameRenderWorld->FreeEntityDef(renderEntityHandle);
    }
    renderEntityHandle = -1;
    if (renderEntity.hModel) {
        renderModelManager->FreeModel(renderEntity.hModel);
        renderEntity.hModel = nullptr;
    }
    initialized = false;
    // The stages belong to declarations the next level load may purge: no particle outlives
    // its map.
    FreeAllSmokes();
}

// The stage pointer is the key, so two systems using the same stage share one entry and one
// surface. An entry made here may stay empty if no particle is due; FreeSmokes then removes it.
vxActiveSmokeStage& vxSmokeParticles::FindActiveStage(const vxParticleStage* stage) {
    for (int i = 0; i < activeStages.Num(); i++) {
        if (activeStages[i].stage == stage) {
            return activeStages[i];
        }
    }
    vxActiveSmokeStage active;
    active.stage = stage;
    active.smokes = nullptr;
    active.numSmokes = 0;
    return activeStages[activeStages.Append(active)];
}

// For each stage, works out which particle numbers fall due between the last frame and this one,
// and moves that many records from the free list to the stage's list. Nothing is remembered
// between calls: the window comes from the times alone, so a frame without a call loses its
// particles.
bool vxSmokeParticles::EmitSmoke(const vxDeclParticle* smoke, int systemStartTime, float diversity,
                                 const vxVec3& origin, const vxMat3& axis) {
    const int gameTime = gameLocal->time;
    // A rerun prediction frame emitted already; a dedicated server would never free them.
    if (!smoke || !gameLocal->isNewFrame || !gameLocal->LocalPlayer() || systemStartTime > gameTime) {
        return false;
    }

    // The chain of seeds restarts from diversity at each call and runs on across the stages. A
    // caller passing the same diversity every frame gives each frame's first particle the same
    // seed.
    int steppingSeed = vxMath::FloatToIntSat(diversity * 65535.0f);
    bool continues = false;
    for (int s = 0; s < smoke->stages.Num(); s++) {
        const vxParticleStage* stage = smoke->stages[s];
        // LifeFraction divides by lifeTime, so a stage without a positive one must never get a
        // particle.
        if (stage->cycleTimeMs <= 0 || !stage->material || stage->lifeTime <= 0.0f) {
            continue;
        }

        // The part of the cycle over which the births are spread: a cycle of 2000 ms with a
        // bunching of 0.25 gives 500 ms.
        const int final = vxMath::FloatToIntSat(static_cast<float>(stage->cycleTimeMs) * stage->bunching);
        const int delta = gameTime - systemStartTime;
        const int count = stage->particleCount;
        int prev;
        int now;
        if (final == 0) {
            // No spread: every particle at once, in the frame the system starts.
            if (gameTime != systemStartTime) {
                continue;
            }
            prev = -1;
            now = count - 1;
        } else {
            // The highest number due by now. With final 1000, count 10 and delta 208, now is
            // floor(2.08) = 2 and prev is floor(1.92) = 1, so only particle 2 is emitted.
            now = FloorToInt(static_cast<float>(delta) / static_cast<float>(final) * static_cast<float>(count));
            if (now >= count) {
                now = count - 1;
            }
            prev = FloorToInt(static_cast<float>(delta - SMOKE_FRAME_MS) / static_cast<float>(final) *
                              static_cast<float>(count));
            // In the first frame delta - 16 is negative; with final 1000 and count 1000 it would
            // give -16. Holding it at -1 makes the loop start at particle 0.
            if (prev < 0) {
                prev = -1;
            }
            // The last particle was already out a frame ago.
            if (prev >= count) {
                continue;
            }
            if (now < count - 1) {
                continues = true;
            }
        }

        vxActiveSmokeStage& active = FindActiveStage(stage);
        for (int n = prev + 1; n <= now; n++) {
            // The particles left over are dropped, not delayed, because the next call's window
            // starts after this frame. Later stages are skipped too, and true keeps the caller
            // calling.
            if (!freeSmokes) {
                gameLocal->Print("vxSmokeParticles::EmitSmoke: no free smokes with %d active stages\n",
                                 activeStages.Num());
                return true;
            }
            vxSmokeParticle* particle = freeSmokes;
            freeSmokes = particle->next;
            numActiveSmokes++;

            particle->index = n;
            particle->axis = axis;
            particle->origin = origin;
            // The particle keeps its seed before the chain steps on, so the next one gets another.
            particle->random.SetSeed(steppingSeed);
            steppingSeed = NextSeed(steppingSeed);
            // The exact birth time, not the frame's: in the example above particle 2 begins at 200
            // ms and is 8 ms old already. The product is taken in 64 bits because n * final can
            // exceed an int. A count of 0 leaves the loop empty, so the division never sees it.
            particle->privateStartTime = systemStartTime + static_cast<int>(static_cast<int64_t>(n) * final / count);

            particle->next = active.smokes;
            active.smokes = particle;
            active.numSmokes++;
        }
    }
    return continues;
}

// 0 at birth and 1 at the end of life; times are in milliseconds and lifeTime in seconds. An age
// of 500 ms with a lifeTime of 2 gives 0.25.
float vxSmokeParticles::LifeFraction(const vxSmokeParticle& smoke, const vxParticleStage& stage, int gameTime) {
    return static_cast<float>(gameTime - smoke.privateStartTime) * 0.001f / stage.lifeTime;
}

// The link is the stage's head or the next field of the particle before, so no search for a
// predecessor is needed. Afterwards *link is already the following particle, and a caller must not
// advance.
void vxSmokeParticles::Release(vxActiveSmokeStage& active, vxSmokeParticle** link) {
    vxSmokeParticle* smoke = *link;
    *link = smoke->next;
    // Its next field can be reused only now that *link holds the rest of the stage's list.
    smoke->next = freeSmokes;
    freeSmokes = smoke;
    numActiveSmokes--;
    active.numSmokes--;
}

void vxSmokeParticles::FreeFinished(vxActiveSmokeStage& active) {
    const int gameTime = gameLocal->time;
    vxSmokeParticle** link = &active.smokes;
    while (*link) {
        if (LifeFraction(**link, *active.stage, gameTime) >= 1.0f) {
            Release(active, link);
        } else {
            link = &(*link)->next;
        }
    }
}

void vxSmokeParticles::FreeSmokes() {
    for (int i = 0; i < activeStages.Num();) {
        FreeFinished(activeStages[i]);
        // Removing an entry brings another to index i, so i stays where it is.
        if (!activeStages[i].smokes) {
            activeStages.RemoveIndex(i);
        } else {
            i++;
        }
    }
}

// The callback is a plain function pointer without an object, hence the detour through gameLocal.
// With no instance the model is left untouched.
bool vxSmokeParticles::ModelCallback(renderEntity_t* renderEntity, const renderView_t* renderView) {
    if (!gameLocal->smokeParticles) {
        return true;
    }
    return gameLocal->smokeParticles->UpdateRenderEntity(renderEntity, renderView);
}

bool vxSmokeParticles::UpdateRenderEntity(renderEntity_t* entity, const renderView_t* renderView) {
    // The model is emptied only when it is rebuilt: a second view of the same render time
    // keeps drawing what the first one built.
    if (!renderView) {
        return false;
    }
    if (renderView->time == currentParticleTime && !renderView->forceUpdate) {
        return false;
    }
    currentParticleTime = renderView->time;
    entity->hModel->InitEmpty(SMOKE_SNAPSHOT_NAME);

    for (int i = 0; i < activeStages.Num();) {
        vxActiveSmokeStage& active = activeStages[i];
        // Such a stage is not drawn but keeps its entry, so FreeSmokes can still age its
        // particles.
        if (!active.stage->material) {
            i++;
            continue;
        }
        // A stage that drew nothing stays while it holds particles: dropping the entry would lose
        // their records to the pool.
        if (BuildStageSurface(active, entity, renderView) || active.smokes) {
            i++;
        } else {
            activeStages.RemoveIndex(i);
        }
    }
    return true;
}

// Sizes the surface for every particle on the list, then walks the list once, releasing the
// finished ones and writing the rest. Drawing therefore frees particles as well, by the game clock
// and not the view's time.
bool vxSmokeParticles::BuildStageSurface(vxActiveSmokeStage& active, const renderEntity_t* entity,
                                         const renderView_t* renderView) {
    const vxParticleStage* stage = active.stage;
    vxRenderModel* model = entity->hModel;

    // A stage asking absurd quad counts of a particle would overflow the surface's sizes.
    const int quadsPerParticle = stage->QuadsPerParticle();
    const int64_t quads = static_cast<int64_t>(active.numSmokes) * quadsPerParticle;
    // The index count is the larger of the two sizes, so this one test covers the vertices too.
    // With all 10000 particles in one stage it trips at 35792 quads each.
    if (quadsPerParticle < 1 || quads * 6 > INT32_MAX) {
        FreeFinished(active);
        return false;
    }
    const int maxVerts = static_cast<int>(quads * 4);
    const int particleVerts = quadsPerParticle * 4;

    triSurf_t* tri = model->AllocSurfaceTriangles(maxVerts, static_cast<int>(quads * 6));
    tri->numVerts = 0;
    tri->bounds = vxBounds(vxVec3(-99999.0f, -99999.0f, -99999.0f), vxVec3(99999.0f, 99999.0f, 99999.0f));

    vxParticleGen g;
    g.entity = entity;
    g.view = renderView;
    g.frameBlend = 0.0f;

    const int gameTime = gameLocal->time;
    vxSmokeParticle** link = &active.smokes;
    while (*link) {
        vxSmokeParticle* smoke = *link;
        const float frac = LifeFraction(*smoke, *stage, gameTime);
        if (frac >= 1.0f) {
            Release(active, link);
            continue;
        }
        // The room is checked before the stage writes, never after it wrote past the end.
        if (tri->numVerts + particleVerts > maxVerts) {
            // The surface is not part of the model yet, so it is given back here before the error
            // is raised.
            model->FreeSurfaceTriangles(tri);
            gameLocal->RaiseError("vxSmokeParticles::UpdateRenderEntity: miscounted verts");
        }
        g.index = smoke->index;
        g.lifeFraction = frac;
        g.age = frac * stage->lifeTime;
        g.origin = smoke->origin;
        g.axis = smoke->axis;
        // Both start from the stored seed, which is not advanced here, so a particle draws the
        // same random numbers at each rebuild and keeps its course.
        g.seed = smoke->random;
        g.birthSeed = smoke->random;
        const int written = stage->EmitParticle(&g, tri->verts + tri->numVerts);
        if (written < 0 || written > particleVerts) {
            model->FreeSurfaceTriangles(tri);
            gameLocal->RaiseError("vxSmokeParticles::UpdateRenderEntity: miscounted verts");
        }
        // A particle may write fewer vertices than its share, or none; counting what was written
        // leaves no gaps.
        tri->numVerts += written;
        link = &smoke->next;
    }

    if (tri->numVerts == 0) {
        model->FreeSurfaceTriangles(tri);
        return false;
    }

    const int numQuads = tri->numVerts / 4;
    for (int q = 0; q < numQuads; q++) {
        const int v = q * 4;
        int32_t* idx = tri->indexes + q * 6;
        // Two triangles sharing the diagonal from the first to the fourth vertex. The second quad,
        // with v = 4, gets 4 6 7 and 4 7 5.
        idx[0] = v;
        idx[1] = v + 2;
        idx[2] = v + 3;
        idx[3] = v;
        idx[4] = v + 3;
        idx[5] = v + 1;
    }
    tri->numIndexes = numQuads * 6;

    modelSurface_t surface;
    surface.identifier = 0;
    surface.material = stage->material;
    surface.geometry = tri;
    model->AddSurface(surface);
    return true;
}
