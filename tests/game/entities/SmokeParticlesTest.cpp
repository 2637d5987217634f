// The smoke system: which particles a call emits and when, the pool and its free list, freeing
// finished particles, the map's render entity and the model rebuilt for a view.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/geometry/DrawVert.h"
#include "framework/decls/DeclParticle.h"
#include "game/entities/SmokeParticles.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/ModelManagerDouble.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

// A model that really holds its surfaces and counts what the smoke asks of it.
class vxSmokeModel : public vxModelDouble {
public:
    int resets = 0;
    // The counters are mutable because the allocation overrides are const. FreeAll deletes
    // surfaces without raising freed, so allocated minus freed gives the surfaces still held only
    // while nothing has been cleared through InitEmpty.
    mutable int allocated = 0;
    mutable int freed = 0;

    ~vxSmokeModel() override { FreeAll(); }
    // Emptying the list here means that a surface count taken after a rebuild covers just what was
    // added since the last reset. Without it a second rebuild would pile its surfaces on top of
    // the first.
    void InitEmpty(const char* modelName) override {
        name = modelName;
        FreeAll();
        resets++;
    }
    // The arrays get the requested capacity, but numVerts and numIndexes are not set from the
    // arguments. The caller has to fill in the counts it really used.
    triSurf_t* AllocSurfaceTriangles(int numVerts, int numIndexes) const override {
        allocated++;
        triSurf_t* tri = new triSurf_t();
        tri->verts = new vxDrawVert[numVerts];
        tri->indexes = new int32_t[numIndexes];
        return tri;
    }
    // The surface is deleted but not looked up in the surfaces list. It must therefore not be in
    // that list, or FreeAll would delete it a second time.
    void FreeSurfaceTriangles(triSurf_t* tri) const override {
        freed++;
        Delete(tri);
    }

private:
    static void Delete(triSurf_t* tri) {
        delete[] tri->verts;
        delete[] tri->indexes;
        delete tri;
    }
    void FreeAll() {
        for (modelSurface_t& s : surfaces) {
            Delete(s.geometry);
        }
        surfaces.clear();
    }
};

class vxSmokeModels : public vxModelManagerDouble {
public:
    vxSmokeModel* last = nullptr;
    int freedModels = 0;

    // The caller owns the model and gives it back through FreeModel. The double just remembers the
    // newest one, which is what the fixture's Model() reads.
    vxRenderModel* AllocModel() override { return last = new vxSmokeModel; }
    void FreeModel(vxRenderModel* model) override {
        // Clearing last only on a match keeps it right in either order of replacement: freeing an
        // older model after a new one was allocated leaves the new one reachable.
        if (model == last) {
            last = nullptr;
        }
        freedModels++;
        delete model;
    }
};

class vxSmokeWorld : public vxRenderWorldDouble {
public:
    std::vector<renderEntity_t> added;
    std::vector<int> freedHandles;

    int AddEntityDef(const renderEntity_t* re) override {
        // The entity is copied, so a test can still inspect what was registered after the caller's
        // own structure has changed.
        added.push_back(*re);
        // A fixed handle lets tests name it outright: RenderEntityHandle() must answer 7, and 7
        // must turn up in freedHandles once per entity dropped.
        return 7;
    }
    void FreeEntityDef(int handle) override { freedHandles.push_back(handle); }
};

// What the stage was asked to write, one entry per particle.
struct vxWrittenParticle {
    int index;
    float frac;
    int seed;
    int birthSeed;
    vxVec3 origin;
};

// A stage whose particles are plain quads; it can be told to write nothing or to write more
// than it promised.
class vxQuadStage : public vxParticleStage {
public:
    int quads = 1;
    bool keepsPromise = true;
    int reported = 0;  // the count it reports when it does not keep its promise
    mutable std::vector<vxWrittenParticle> written;

    int QuadsPerParticle() const override { return quads; }
    // The call is recorded before anything is written, so written counts the calls even when the
    // stage reports zero or a wrong number. With keepsPromise false the loop really writes
    // reported vertices: 8 fills two quads, while 0 or a negative count writes none and is
    // returned as it is.
    int EmitParticle(vxParticleGen* g, vxDrawVert* verts) const override {
        written.push_back({g->index, g->lifeFraction, g->seed.GetSeed(), g->birthSeed.GetSeed(), g->origin});
        const int count = keepsPromise ? quads * 4 : reported;
        for (int i = 0; i < count; i++) {
            // Zeroing the whole vertex gives the fields other than position a defined value. The
            // cast to void* keeps compilers from warning about memset on a class type.
            memset(static_cast<void*>(&verts[i]), 0, sizeof(vxDrawVert));
            // The position encodes who wrote the vertex: x is offset by the particle's index and y
            // by the vertex number. For origin (10, 0, 0), particle 1 writes its first vertex at
            // (11, 0, 0) and its second at (11, 1, 0).
            verts[i].position = g->origin + vxVec3(static_cast<float>(g->index), static_cast<float>(i), 0.0f);
        }
        return count;
    }
};

class SmokeParticlesTest : public GameSystemTest {
protected:
    // The doubles are installed before the body runs, so CreateSnapshotEntity finds both a render
    // world and a model manager. The new frame and the local player matter as well: without either
    // of them EmitSmoke emits nothing.
    SmokeParticlesTest() : worldGuard(gameRenderWorld, &world), modelGuard(renderModelManager, &models) {
        game.time = 1000;
        game.isNewFrame = true;
        game.localPlayer = game.Spawn(1, 1, "player1");
        game.smokeParticles = smoke.get();
        smoke->CreateSnapshotEntity();
    }
    // The smoke goes first, while the doubles are still installed and the declarations still
    // exist, because its active stages point at stages owned by those declarations. The stages are
    // then deleted one by one ahead of the declaration that lists them.
    ~SmokeParticlesTest() override {
        smoke.reset();
        game.smokeParticles = nullptr;
        for (vxDeclParticle* decl : decls) {
            for (int i = 0; i < decl->stages.Num(); i++) {
                delete decl->stages[i];
            }
            delete decl;
        }
    }

    // A declaration of one stage: cycle in ms, bunching, particle count, life in seconds.
    vxQuadStage* AddStage(vxDeclParticle* decl, int cycleMs, float bunching, int count, float life) {
        vxQuadStage* stage = new vxQuadStage;
        stage->material = game.Material("textures/smoke");
        stage->cycleTimeMs = cycleMs;
        stage->bunching = bunching;
        stage->particleCount = count;
        stage->lifeTime = life;
        decl->stages.Append(stage);
        return stage;
    }
    vxDeclParticle* NewDecl() {
        decls.push_back(new vxDeclParticle);
        return decls.back();
    }
    // The optional out parameter hands back the stage, for tests that change its behaviour or read
    // what it was asked to write.
    vxDeclParticle* OneStage(int cycleMs, float bunching, int count, float life, vxQuadStage** stage = nullptr) {
        vxDeclParticle* decl = NewDecl();
        vxQuadStage* s = AddStage(decl, cycleMs, bunching, count, life);
        if (stage) {
            *stage = s;
        }
        return decl;
    }

    // The result tells the caller whether to call again with the same start time: true while
    // particles are still to come, false once the last is out or the call was refused.
    bool Emit(const vxDeclParticle* decl, int startTime, float diversity = 0.0f,
              const vxVec3& origin = vxVec3(0.0f, 0.0f, 0.0f)) {
        vxMat3 axis;
        axis.Identity();
        return smoke->EmitSmoke(decl, startTime, diversity, origin, axis);
    }

    // The indexes of a stage's live particles, newest first; the stage's count agrees.
    std::vector<int> Indexes(int stage) const {
        // New particles are put at the head of the list, so three emitted together read back as
        // {2, 1, 0}.
        std::vector<int> out;
        for (const vxSmokeParticle* p = smoke->ActiveStage(stage).smokes; p; p = p->next) {
            out.push_back(p->index);
        }
        EXPECT_EQ(smoke->ActiveStage(stage).numSmokes, static_cast<int>(out.size()));
        return out;
    }

    renderView_t View(int time, bool force = false) const {
        renderView_t view = {};
        view.time = time;
        view.forceUpdate = force;
        return view;
    }
    // The entity is passed as a copy, but its hModel still points at the shared model, so the
    // surfaces built here can be read through Model(). The result is true when the model was
    // rebuilt.
    bool Rebuild(int time, bool force = false) {
        const renderView_t view = View(time, force);
        renderEntity_t entity = smoke->RenderEntity();
        return smoke->UpdateRenderEntity(&entity, &view);
    }
    // Valid only between CreateSnapshotEntity and Shutdown; once the model is freed, last is null.
    vxSmokeModel& Model() { return *models.last; }

    // The order of these members matters. Members are destroyed in reverse, so the guards go
    // before the doubles they refer to, and smoke is constructed after both guards are in place.
    vxSmokeWorld world;
    vxSmokeModels models;
    vxScopedGlobal<vxRenderWorld> worldGuard;
    vxScopedGlobal<vxRenderModelManager> modelGuard;
    std::unique_ptr<vxSmokeParticles> smoke{new vxSmokeParticles};
    std::vector<vxDeclParticle*> decls;
};

TEST_F(SmokeParticlesTest, EmissionFollowsTheStageTiming) {
    struct Case {
        const char* what;
        int cycleMs;
        float bunching;
        int count;
        int age;  // game time - start time
        std::vector<int> emitted;
        bool more;
    };
    // Particle i is due at i * cycle * bunching / count ms, and a call emits those due within the
    // 16 ms frame that ends now. With 100 particles over 1000 ms they are 10 ms apart, so at 25 ms
    // the frame covers 10 and 20 and emits 1 and 2. Half bunched with 10 particles, the spacing is
    // 50 ms, and at 260 ms the one due at 250, number 5, comes out. The frame's earlier end is
    // excluded, which is why an unbunched burst is not repeated 16 ms later.
    const Case cases[] = {
        {"no bunching: all at the start", 1000, 0.0f, 4, 0, {3, 2, 1, 0}, false},
        {"no bunching: none a frame later", 1000, 0.0f, 4, 16, {}, false},
        {"the first frame", 1000, 1.0f, 10, 0, {0}, true},
        {"100 ms in", 1000, 1.0f, 10, 100, {1}, true},
        {"a frame that spans two particles", 1000, 1.0f, 100, 25, {2, 1}, true},
        {"half bunched, 260 ms in", 1000, 0.5f, 10, 260, {5}, true},
        {"the last particle's frame", 1000, 1.0f, 10, 905, {9}, false},
        {"after the last particle", 1000, 1.0f, 10, 990, {}, false},
        {"long done", 1000, 1.0f, 10, 5000, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Setting up the entity again also empties the active stages and particles, so no case
        // sees what the one before it emitted.
        smoke->CreateSnapshotEntity();
        const vxDeclParticle* decl = OneStage(c.cycleMs, c.bunching, c.count, 10.0f);
        // The clock stays at 1000 and the start moves back instead. An age of 5000 gives a start
        // of -4000, so negative start times are covered too.
        EXPECT_EQ(Emit(decl, game.time - c.age), c.more);
        EXPECT_EQ(smoke->NumActiveSmokes(), static_cast<int>(c.emitted.size()));
        // Whether a call that emits nothing leaves a stage behind is not pinned down here; the
        // other branch just insists that such a case expected no particles.
        if (smoke->NumActiveStages() == 1) {
            EXPECT_EQ(Indexes(0), c.emitted);
        } else {
            EXPECT_TRUE(c.emitted.empty());
        }
    }
}

TEST_F(SmokeParticlesTest, ParticlesStartInTurnWithSteppedSeeds) {
    // Half bunched over 1000 ms, 4 particles: one every 125 ms; diversity 0.5 seeds 32767.
    const vxDeclParticle* decl = OneStage(1000, 0.5f, 4, 10.0f);
    // The loop below runs 26 frames, from 600 to 1000. The particle due at 125 comes out in the
    // frame at 128, yet its privateStartTime must read 125: the due time is stored, not the
    // frame's time.
    const int start = game.time - 400;
    std::vector<int> starts;
    std::vector<int> seeds;
    for (int t = start; t <= start + 400; t += 16) {
        game.time = t;
        Emit(decl, start, 0.5f);
    }
    for (const vxSmokeParticle* p = smoke->ActiveStage(0).smokes; p; p = p->next) {
        // The list runs newest first, so inserting at the front turns the result into emission
        // order.
        starts.insert(starts.begin(), p->privateStartTime - start);
        seeds.insert(seeds.begin(), p->random.GetSeed());
    }
    EXPECT_EQ(starts, (std::vector<int>{0, 125, 250, 375}));
    // Each call starts the stepping seed again: a particle's seed depends on its place in
    // its frame's batch, one batch per frame here.
    EXPECT_EQ(seeds, (std::vector<int>{32767, 32767, 32767, 32767}));

    // All at once, the seeds step through the batch.
    smoke->CreateSnapshotEntity();
    Emit(OneStage(1000, 0.0f, 3, 10.0f), game.time, 0.5f);
    std::vector<int> batch;
    for (const vxSmokeParticle* p = smoke->ActiveStage(0).smokes; p; p = p->next) {
        batch.insert(batch.begin(), p->random.GetSeed());
    }
    // The arithmetic is unsigned because the product does not fit an int, and signed overflow
    // would be undefined. 32767 * 69069 + 1 is 2263183924, which becomes -2031783372 as an int;
    // the next step converts back to unsigned for the same reason.
    const int second = static_cast<int>(32767u * 69069u + 1u);
    EXPECT_EQ(batch, (std::vector<int>{32767, second, static_cast<int>(static_cast<uint32_t>(second) * 69069u + 1u)}));
    // Negative diversity truncates toward zero.
    smoke->CreateSnapshotEntity();
    Emit(OneStage(1000, 0.0f, 1, 10.0f), game.time, -0.5f);
    EXPECT_EQ(smoke->ActiveStage(0).smokes->random.GetSeed(), -32767);
}

TEST_F(SmokeParticlesTest, CallsThatEmitNothing) {
    const vxDeclParticle* decl = OneStage(1000, 0.0f, 4, 1.0f);
    struct Case {
        const char* what;
        const vxDeclParticle* decl;
        int startTime;
        bool newFrame;
        bool player;
    };
    // Each row breaks a single condition and leaves the others good, so a refusal can be put down
    // to that condition. The future start is just 1 ms past the clock.
    const Case cases[] = {
        {"no declaration", nullptr, 1000, true, true},
        {"a start in the future", decl, 1001, true, true},
        {"a predicted frame run again", decl, 1000, false, true},
        {"no local client", decl, 1000, true, false},
    };
    // Kept aside because the loop clears game.localPlayer for the last case.
    vxEntity* player = game.localPlayer;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.isNewFrame = c.newFrame;
        game.localPlayer = c.player ? player : nullptr;
        EXPECT_FALSE(Emit(c.decl, c.startTime));
        EXPECT_EQ(smoke->NumActiveSmokes(), 0);
        EXPECT_EQ(smoke->NumActiveStages(), 0);
    }
}

TEST_F(SmokeParticlesTest, StagesThatCannotShowAreSkipped) {
    vxDeclParticle* decl = NewDecl();
    // The first three stages each lack one thing: a material, a lifetime, a cycle time. The fourth
    // has them all.
    AddStage(decl, 1000, 0.0f, 2, 1.0f)->material = nullptr;
    AddStage(decl, 1000, 0.0f, 2, 0.0f);
    AddStage(decl, 0, 0.0f, 2, 1.0f);
    vxQuadStage* shown = AddStage(decl, 1000, 0.0f, 2, 1.0f);
    EXPECT_FALSE(Emit(decl, game.time));
    ASSERT_EQ(smoke->NumActiveStages(), 1);
    // Active stages are numbered by when they became active, not by their place in the
    // declaration: the fourth declared stage is number 0 here.
    EXPECT_EQ(smoke->ActiveStage(0).stage, shown);
    EXPECT_EQ(smoke->NumActiveSmokes(), 2);
}

TEST_F(SmokeParticlesTest, TheFreeListRunsInPoolOrderAndTakesBackTheLastFreedFirst) {
    const vxDeclParticle* decl = OneStage(1000, 0.0f, 3, 1.0f);
    Emit(decl, game.time);
    // The pointer stays usable for comparison after the particle is freed, since particles go back
    // to a fixed pool and keep their addresses.
    const vxSmokeParticle* newest = smoke->ActiveStage(0).smokes;
    // Neighbours in the pool are handed out in rising address order, and the list links newest to
    // oldest, so following next steps down one slot at a time.
    EXPECT_EQ(newest->next, newest - 1);
    EXPECT_EQ(newest->next->next, newest - 2);

    game.time += 1000;
    smoke->FreeSmokes();
    EXPECT_EQ(smoke->NumActiveSmokes(), 0);
    EXPECT_EQ(smoke->NumActiveStages(), 0);
    // Freed from the list's head down, each pushed in front: the oldest is taken first now.
    Emit(OneStage(1000, 0.0f, 1, 1.0f), game.time);
    EXPECT_EQ(smoke->ActiveStage(0).smokes, newest - 2);
}

TEST_F(SmokeParticlesTest, AnEmptyPoolReportsOncePerCallAndKeepsTheSmokeGoing) {
    const vxDeclParticle* all = OneStage(1000, 0.0f, MAX_SMOKE_PARTICLES, 10.0f);
    // Taking exactly the last free particle is not a shortage: the call answers false and prints
    // nothing.
    EXPECT_FALSE(Emit(all, game.time));
    EXPECT_EQ(smoke->NumActiveSmokes(), MAX_SMOKE_PARTICLES);
    EXPECT_EQ(game.printed, "");

    const vxDeclParticle* more = OneStage(1000, 0.0f, 5, 10.0f);
    // Unbunched smoke would normally be finished after one call. True here means the particles are
    // still owed, so the caller keeps asking.
    EXPECT_TRUE(Emit(more, game.time));
    // Five particles went without, but the message appears once. It counts 2 stages because the
    // new stage is already active when the pool turns out to be empty.
    EXPECT_EQ(game.printed, "vxSmokeParticles::EmitSmoke: no free smokes with 2 active stages\n");
    EXPECT_EQ(smoke->NumActiveSmokes(), MAX_SMOKE_PARTICLES);
    // The particles already out stay.
    EXPECT_EQ(static_cast<int>(Indexes(0).size()), MAX_SMOKE_PARTICLES);
    EXPECT_TRUE(Indexes(1).empty());

    // Once some are back the caller's next call gets them.
    game.time += 10000;
    // The 10 seconds just added equal the particles' lifetime, so the whole pool comes back. The
    // second stage, which never got a particle, is dropped as well.
    smoke->FreeSmokes();
    EXPECT_EQ(smoke->NumActiveStages(), 0);
    // A fresh start is needed, because an unbunched stage emits only in the frame of its start
    // time.
    const int start = game.time;
    game.printed.clear();
    EXPECT_FALSE(Emit(more, start));
    EXPECT_EQ(smoke->NumActiveSmokes(), 5);
    EXPECT_EQ(game.printed, "");
}

TEST_F(SmokeParticlesTest, FreeSmokesDropsFinishedParticlesAndEmptyStagesInOrder) {
    // Three systems with lives of 1, 0.5 and 2 s, all emitted at once.
    const vxDeclParticle* a = OneStage(1000, 0.0f, 2, 1.0f);
    const vxDeclParticle* b = OneStage(1000, 0.0f, 3, 0.5f);
    const vxDeclParticle* c = OneStage(1000, 0.0f, 1, 2.0f);
    Emit(a, game.time);
    Emit(b, game.time);
    Emit(c, game.time);
    ASSERT_EQ(smoke->NumActiveStages(), 3);

    // The lifetime's end counts as finished: at 499 ms the particles living 0.5 s are all still
    // there, and at exactly 500 ms they go.
    game.time += 499;
    smoke->FreeSmokes();
    EXPECT_EQ(smoke->NumActiveSmokes(), 6);
    game.time += 1;
    smoke->FreeSmokes();
    EXPECT_EQ(smoke->NumActiveSmokes(), 3);
    ASSERT_EQ(smoke->NumActiveStages(), 2);
    // Removing the middle stage closes the gap without reordering the rest, so the third stage
    // moves from place 2 to place 1.
    EXPECT_EQ(smoke->ActiveStage(0).stage, a->stages[0]);
    EXPECT_EQ(smoke->ActiveStage(1).stage, c->stages[0]);
    EXPECT_EQ(Indexes(0).size(), 2u);
    game.time += 500;
    smoke->FreeSmokes();
    ASSERT_EQ(smoke->NumActiveStages(), 1);
    EXPECT_EQ(smoke->ActiveStage(0).stage, c->stages[0]);
    EXPECT_EQ(smoke->NumActiveSmokes(), 1);
}

TEST_F(SmokeParticlesTest, TheSnapshotEntity) {
    ASSERT_EQ(world.added.size(), 1u);
    // This refers into the vector, which may reallocate when the second entity is added, so it
    // must not be used after the next CreateSnapshotEntity.
    const renderEntity_t& re = world.added[0];
    EXPECT_TRUE(smoke->IsInitialized());
    EXPECT_EQ(smoke->RenderEntityHandle(), 7);
    ASSERT_NE(re.hModel, nullptr);
    EXPECT_STREQ(re.hModel->Name(), "_SmokeParticle_Snapshot_");
    EXPECT_EQ(re.callback, &vxSmokeParticles::ModelCallback);
    EXPECT_TRUE(re.noShadow);
    EXPECT_TRUE(re.axis.IsIdentity(0.0f));
    EXPECT_EQ(re.bounds[0], vxVec3(-100000.0f, -100000.0f, -100000.0f));
    EXPECT_EQ(re.bounds[1], vxVec3(100000.0f, 100000.0f, 100000.0f));
    for (int i = 0; i < MAX_ENTITY_SHADER_PARMS; i++) {
        EXPECT_EQ(re.shaderParms[i], i < 4 ? 1.0f : 0.0f) << i;
    }

    // A second map start drops the first entity and model.
    smoke->CreateSnapshotEntity();
    EXPECT_EQ(world.freedHandles, (std::vector<int>{7}));
    EXPECT_EQ(models.freedModels, 1);
    EXPECT_EQ(world.added.size(), 2u);
}

TEST_F(SmokeParticlesTest, MapEndDropsTheEntityAndTheNextMapStartsWithTheWholePool) {
    // Filling the pool makes a leak visible: if a single particle failed to come back, the equally
    // large emission at the end would run short and print.
    Emit(OneStage(1000, 0.0f, MAX_SMOKE_PARTICLES, 10.0f), game.time);
    game.EndMap();
    // Every particle is back in the pool: none keeps a stage of a declaration the next
    // level load may purge.
    EXPECT_EQ(smoke->NumActiveSmokes(), 0);
    EXPECT_EQ(smoke->NumActiveStages(), 0);
    EXPECT_FALSE(smoke->IsInitialized());
    EXPECT_EQ(smoke->RenderEntityHandle(), -1);
    EXPECT_EQ(world.freedHandles, (std::vector<int>{7}));
    EXPECT_EQ(models.freedModels, 1);
    // Shutting down twice frees nothing twice.
    smoke->Shutdown();
    EXPECT_EQ(world.freedHandles.size(), 1u);
    EXPECT_EQ(models.freedModels, 1);

    // The render world is put back after the map's end, since CreateSnapshotEntity sets up no
    // entity without one.
    gameRenderWorld = &world;
    game.printed.clear();
    smoke->CreateSnapshotEntity();
    EXPECT_FALSE(Emit(OneStage(1000, 0.0f, MAX_SMOKE_PARTICLES, 10.0f), game.time));
    EXPECT_EQ(smoke->NumActiveSmokes(), MAX_SMOKE_PARTICLES);
    EXPECT_EQ(game.printed, "");
}

TEST_F(SmokeParticlesTest, WithoutTheRendererTheSmokeRunsUndrawn) {
    struct Case {
        const char* what;
        bool models;
        bool world;
    };
    const Case cases[] = {{"no model manager", false, true}, {"no render world", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The entity made by the fixture has to go while both doubles are still installed; after
        // that the guards can take one of them away for the rest of the iteration.
        smoke->Shutdown();
        world.added.clear();
        vxScopedGlobal<vxRenderModelManager> noModels(renderModelManager, c.models ? &models : nullptr);
        vxScopedGlobal<vxRenderWorld> noWorld(gameRenderWorld, c.world ? &world : nullptr);
        smoke->CreateSnapshotEntity();
        EXPECT_FALSE(smoke->IsInitialized());
        EXPECT_EQ(smoke->RenderEntityHandle(), -1);
        EXPECT_TRUE(world.added.empty());
        // Emission, ageing and freeing depend on the game clock and the pool alone, so all three
        // must work with no entity or model to draw into.
        EXPECT_FALSE(Emit(OneStage(1000, 0.0f, 3, 1.0f), game.time));
        EXPECT_EQ(smoke->NumActiveSmokes(), 3);
        game.time += 1000;
        smoke->FreeSmokes();
        EXPECT_EQ(smoke->NumActiveSmokes(), 0);
        smoke->Shutdown();
    }
}

TEST_F(SmokeParticlesTest, TheRebuildWritesOneSurfaceOfQuadsPerStage) {
    vxQuadStage* one = nullptr;
    vxQuadStage* two = nullptr;
    const vxDeclParticle* a = OneStage(1000, 0.0f, 3, 1.0f, &one);
    const vxDeclParticle* b = OneStage(1000, 0.0f, 2, 2.0f, &two);
    // Two particles of two quads come to 16 vertices and 24 indexes, against 12 and 18 for three
    // particles of one quad. The differing sizes show up any mix-up of the stages.
    two->quads = 2;
    Emit(a, game.time, 0.0f, vxVec3(10.0f, 0.0f, 0.0f));
    Emit(b, game.time - 500, 0.0f);  // bunching 0 with an earlier start emits nothing
    Emit(b, game.time);
    // The same 250 ms is a quarter of the first stage's 1 s life and an eighth of the second's 2 s
    // life, which the fractions below check.
    game.time += 250;

    EXPECT_TRUE(Rebuild(5000));
    ASSERT_EQ(Model().NumSurfaces(), 2);
    const struct {
        int verts;
        const vxQuadStage* stage;
    } expected[] = {{12, one}, {16, two}};
    for (int s = 0; s < 2; s++) {
        SCOPED_TRACE(s);
        const modelSurface_t* surf = Model().Surface(s);
        EXPECT_EQ(surf->identifier, 0);
        EXPECT_EQ(surf->material, expected[s].stage->material);
        const triSurf_t* tri = surf->geometry;
        ASSERT_EQ(tri->numVerts, expected[s].verts);
        ASSERT_EQ(tri->numIndexes, expected[s].verts / 4 * 6);
        // The surface's bounds stay one unit inside the entity's own bounds of 100000.
        EXPECT_EQ(tri->bounds[1], vxVec3(99999.0f, 99999.0f, 99999.0f));
        for (int q = 0; q < tri->numVerts / 4; q++) {
            const int v = q * 4;
            // The two triangles share the diagonal from v to v + 3. For the second quad, v is 4
            // and the indexes are 4, 6, 7 and 4, 7, 5.
            const int want[6] = {v, v + 2, v + 3, v, v + 3, v + 1};
            for (int k = 0; k < 6; k++) {
                EXPECT_EQ(tri->indexes[q * 6 + k], want[k]) << "quad " << q;
            }
        }
    }
    // The stage saw each particle's age, number, seed and origin, newest first.
    ASSERT_EQ(one->written.size(), 3u);
    EXPECT_EQ(one->written[0].index, 2);
    EXPECT_FLOAT_EQ(one->written[0].frac, 0.25f);
    EXPECT_EQ(one->written[0].origin, vxVec3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(one->written[0].seed, one->written[0].birthSeed);
    EXPECT_FLOAT_EQ(two->written[0].frac, 0.125f);
    // Each surface holds what its stage wrote for each particle in turn.
    EXPECT_EQ(Model().Surface(0)->geometry->verts[4].position, vxVec3(11.0f, 0.0f, 0.0f));
    EXPECT_EQ(Model().allocated, 2);
}

TEST_F(SmokeParticlesTest, OneRebuildPerRenderTime) {
    vxQuadStage* stage = nullptr;
    Emit(OneStage(1000, 0.0f, 2, 1.0f, &stage), game.time);
    const renderEntity_t entity = smoke->RenderEntity();

    EXPECT_TRUE(Rebuild(100));
    // Each rebuild asks the stage for both particles, so the size of written serves as a rebuild
    // counter that grows by 2.
    EXPECT_EQ(stage->written.size(), 2u);
    // The same time again leaves the model as it was built.
    EXPECT_FALSE(Rebuild(100));
    EXPECT_EQ(stage->written.size(), 2u);
    EXPECT_EQ(Model().NumSurfaces(), 1);
    // A forced view or a new time rebuilds.
    EXPECT_TRUE(Rebuild(100, true));
    EXPECT_EQ(stage->written.size(), 4u);
    // Only the view's time has moved; the game clock stands still throughout this test. The model
    // thus follows the render time, not the game time.
    EXPECT_TRUE(Rebuild(116));
    EXPECT_EQ(stage->written.size(), 6u);
    EXPECT_EQ(Model().NumSurfaces(), 1);
    // No view, no rebuild.
    renderEntity_t copy = entity;
    EXPECT_FALSE(smoke->UpdateRenderEntity(&copy, nullptr));
    EXPECT_EQ(stage->written.size(), 6u);

    // The installed callback reaches the game's instance, and answers true without one.
    const renderView_t view = View(200);
    EXPECT_TRUE(entity.callback(&copy, &view));
    EXPECT_EQ(stage->written.size(), 8u);
    EXPECT_FALSE(entity.callback(&copy, &view));
    game.smokeParticles = nullptr;
    EXPECT_TRUE(entity.callback(&copy, &view));
    EXPECT_EQ(stage->written.size(), 8u);
}

TEST_F(SmokeParticlesTest, TheRebuildFreesFinishedParticlesAndDropsEmptyStages) {
    vxQuadStage* hidden = nullptr;
    vxQuadStage* shortLived = nullptr;
    vxQuadStage* longLived = nullptr;
    Emit(OneStage(1000, 0.0f, 2, 1.0f, &hidden), game.time);
    Emit(OneStage(1000, 0.0f, 2, 0.5f, &shortLived), game.time);
    Emit(OneStage(1000, 0.0f, 2, 1.0f, &longLived), game.time);
    // The reported count is left at 0, so this stage is asked about its particles but writes no
    // vertices.
    hidden->keepsPromise = false;
    game.time += 500;

    EXPECT_TRUE(Rebuild(1));
    // The invisible stage keeps its particles and gives its surface back; the short-lived
    // one is done, its particles are back in the pool and the stage is gone.
    EXPECT_EQ(smoke->NumActiveSmokes(), 4);
    ASSERT_EQ(smoke->NumActiveStages(), 2);
    EXPECT_EQ(smoke->ActiveStage(0).stage, hidden);
    EXPECT_EQ(smoke->ActiveStage(1).stage, longLived);
    EXPECT_EQ(Indexes(0).size(), 2u);
    // An expired particle is freed without its stage being asked to draw it.
    EXPECT_TRUE(shortLived->written.empty());
    ASSERT_EQ(Model().NumSurfaces(), 1);
    EXPECT_EQ(Model().Surface(0)->geometry->numVerts, 8);
    // The hidden stage's surface was handed back and the long-lived stage's one kept, so the
    // difference is 1 whether or not the expired stage was ever given a surface.
    EXPECT_EQ(Model().allocated - Model().freed, 1);
}

TEST_F(SmokeParticlesTest, AStageWritingMoreThanItPromisedIsCaughtBeforeThePastTheEndWrite) {
    struct Case {
        const char* what;
        int particles;
        int reported;
        size_t calls;  // particles the stage got to write before the error
    };
    // Two one-quad particles come to 8 vertices, so a first call writing 8 has used up both
    // shares. Five out of 12 would still fit the total, so comparing the sum with the room is not
    // enough: the count has to be checked after every particle, hence one call in each row.
    const Case cases[] = {
        {"one particle's room filled twice over", 2, 8, 1},
        {"a negative count", 2, -4, 1},
        {"five vertices for a quad", 3, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This also brings a new model whose counters start at zero, so the balance at the end of
        // the loop belongs to this case alone.
        smoke->CreateSnapshotEntity();
        vxQuadStage* stage = nullptr;
        Emit(OneStage(1000, 0.0f, c.particles, 1.0f, &stage), game.time);
        stage->keepsPromise = false;
        stage->reported = c.reported;
        // The clock does not move between cases, so the view is forced; otherwise a rebuild could
        // be skipped as already done for this time and no error would be raised.
        const std::string error = ErrorOf([&] { Rebuild(game.time, true); });
        EXPECT_EQ(error, "vxSmokeParticles::UpdateRenderEntity: miscounted verts");
        EXPECT_EQ(stage->written.size(), c.calls);
        // The surface under construction went back to the model.
        EXPECT_EQ(Model().allocated, Model().freed);
    }
}

}  // namespace
