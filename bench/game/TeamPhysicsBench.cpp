// A bind team moved by its master beside its floor: one game frame of a 64-member team whose
// master follows a scripted circle (the master's run evaluates every member, refreshing those
// that moved), against the same 64 physics evaluations in a flat loop.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/game/EntityBenchWorld.h"
#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_Static.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

// A mover's path given by script: a circle of radius 64 about the origin, turning with it.
class vxScriptedPhysics : public vxPhysics_Static {
public:
    bool Evaluate(int, int endTimeMSec) override {
        const float angle = static_cast<float>(endTimeMSec) * 0.001f;
        current.origin = vxVec3(std::cos(angle) * 64.0f, std::sin(angle) * 64.0f, 0.0f);
        current.axis = vxAngles(0.0f, angle * vxMath::RadToDeg, 0.0f).ToMat3();
        return true;
    }
};

const int TEAM_SIZE = 64;

// Members bound to the master, each to the one before it in turn, so the chain is a tree of
// both shapes.
class vxTeamFixture : public vxEntityBenchWorld {
public:
    vxTeamFixture() : vxEntityBenchWorld(&world) {
        for (int i = 0; i < TEAM_SIZE; i++) {
            vxEntity* ent = new vxEntity;
            game.RegisterEntity(ent);
            ent->spawnArgs.Set("noclipmodel", "1");
            ent->InitClipModelFromSpawnArgs(vxVec3(static_cast<float>(i) * 8.0f, 0.0f, 0.0f), mat3Identity);
            team.push_back(ent);
        }
        scripted.SetSelf(team[0]);
        team[0]->ReplacePhysicsObject(&scripted);
        for (int i = 1; i < TEAM_SIZE; i++) {
            team[i]->Bind(team[i % 2 ? 0 : i - 1], true);
        }
        team[0]->SetActivityFlags(THINK_PHYSICS);
    }
    ~vxTeamFixture() {
        for (int i = TEAM_SIZE - 1; i >= 0; i--) {
            delete team[i];
        }
    }
    void NextFrame() {
        game.previousTime = game.time;
        game.time += 16;
    }

    vxRenderWorldDouble world;
    vxScriptedPhysics scripted;
    std::vector<vxEntity*> team;
};

void BM_TeamPhysics_ours(benchmark::State& state) {
    vxTeamFixture fixture;
    for (auto _ : state) {
        fixture.NextFrame();
        benchmark::DoNotOptimize(fixture.team[0]->RunPhysics());
    }
    state.SetItemsProcessed(state.iterations() * TEAM_SIZE);
}
BENCHMARK(BM_TeamPhysics_ours);

// The floor: each member's state saved and its physics evaluated, in one flat loop.
void BM_TeamPhysics_loop(benchmark::State& state) {
    vxTeamFixture fixture;
    std::vector<vxPhysics*> physics;
    for (vxEntity* ent : fixture.team) {
        physics.push_back(ent->PhysicsObject());
    }
    for (auto _ : state) {
        fixture.NextFrame();
        bool moved = false;
        for (vxPhysics* phys : physics) {
            phys->SaveState();
            moved |= phys->Evaluate(16, fixture.game.time);
        }
        benchmark::DoNotOptimize(moved);
    }
    state.SetItemsProcessed(state.iterations() * TEAM_SIZE);
}
BENCHMARK(BM_TeamPhysics_loop);

}  // namespace
