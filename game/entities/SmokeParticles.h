// vxSmokeParticles, the game's smoke particle system: short-lived particle effects that belong to
// no entity of their own. Every smoke draws its particles from one fixed pool, keeps them in one
// list per particle stage, and one render entity with a model rebuilt per render time draws all
// of them. The game makes the one instance at start-up; a map builds the render entity at its
// start, frees the finished particles every frame and drops the render entity at its end.
#ifndef VX_GAME_ENTITIES_SMOKEPARTICLES_H
#define VX_GAME_ENTITIES_SMOKEPARTICLES_H

#include <cstdint>

#include "core/lib/List.h"
#include "core/math/Matrix.h"
#include "core/math/Random.h"
#include "core/math/Vector.h"
#include "renderer/RenderWorld.h"

class vxDeclParticle;
class vxParticleStage;

const int MAX_SMOKE_PARTICLES = 10000;

// One live particle, or a free record when it is on the free list.
struct vxSmokeParticle {
    vxSmokeParticle* next;
    int privateStartTime;  // game time the particle began
    int index;             // its number within its stage's cycle
    vxRandomGenerator random;
    vxVec3 origin;
    vxMat3 axis;
};

// A stage with live particles and its list of them, newest first.
struct vxActiveSmokeStage {
    const vxParticleStage* stage;
    vxSmokeParticle* smokes;
    int numSmokes;  // the list's length, so a rebuild sizes its surface without walking it
};

class vxSmokeParticles {
public:
    vxSmokeParticles();
    ~vxSmokeParticles();
    vxSmokeParticles(const vxSmokeParticles&) = delete;
    vxSmokeParticles& operator=(const vxSmokeParticles&) = delete;

    // Map start: the whole pool goes on the free list and the render entity enters the game's
    // render world.
    void CreateSnapshotEntity();
    // Map end: the render entity and its model go, and every particle goes back to the pool.
    void Shutdown();

    // Emits the particles of a system started at systemStartTime that are due this frame; true
    // while the system will emit more in later frames, so the caller calls again next frame.
    bool EmitSmoke(const vxDeclParticle* smoke, int systemStartTime, float diversity, const vxVec3& origin,
                   const vxMat3& axis);
    // Every game frame: gives the particles that lived their life back to the pool.
    void FreeSmokes();

    // Rebuilds the model for a view; false when it stays as it was.
    bool UpdateRenderEntity(renderEntity_t* renderEntity, const renderView_t* renderView);
    // The render entity's callback: forwards to the game's instance.
    static bool ModelCallback(renderEntity_t* renderEntity, const renderView_t* renderView);

    bool IsInitialized() const { return initialized; }
    int NumActiveSmokes() const { return numActiveSmokes; }
    int NumActiveStages() const { return activeStages.Num(); }
    const vxActiveSmokeStage& ActiveStage(int i) const { return activeStages[i]; }
    int RenderEntityHandle() const { return renderEntityHandle; }
    const renderEntity_t& RenderEntity() const { return renderEntity; }

private:
    // The whole pool on the free list in order, no stage active.
    void FreeAllSmokes();
    vxActiveSmokeStage& FindActiveStage(const vxParticleStage* stage);
    // Unlinks the particles whose life is over and returns them to the pool.
    void FreeFinished(vxActiveSmokeStage& active);
    // Unlinks the particle *link points at and puts it on the free list.
    void Release(vxActiveSmokeStage& active, vxSmokeParticle** link);
    // Writes the stage's particles into a new surface of the model; false when none showed.
    bool BuildStageSurface(vxActiveSmokeStage& active, const renderEntity_t* entity, const renderView_t* renderView);
    static float LifeFraction(const vxSmokeParticle& smoke, const vxParticleStage& stage, int gameTime);

    bool initialized;
    renderEntity_t renderEntity;
    int renderEntityHandle;
    vxSmokeParticle smokes[MAX_SMOKE_PARTICLES];
    vxList<vxActiveSmokeStage> activeStages;
    vxSmokeParticle* freeSmokes;
    int numActiveSmokes;
    int currentParticleTime;  // render time of the last rebuild, -1 none
};

#endif
