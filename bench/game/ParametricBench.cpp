// The movers and the force field: one evaluation of a mover travelling a closed 16-knot spline,
// and one evaluation of a force field over 200 bodies inside it. The field's inside test is
// answered by the collision double (every gathered body counts as inside), so the figure is the
// field's gathering and its work per body. Both report their heap calls per evaluation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/game/HeapCalls.h"
#include "core/geometry/Curve.h"
#include "core/geometry/TraceModel.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/physics/Clip.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Force_Field.h"
#include "game/physics/Physics_Base.h"
#include "game/physics/Physics_Parametric.h"

namespace {

const int NUM_KNOTS = 16;
const int NUM_BODIES = 200;

// Every body the field gathers is inside its volume.
class vxInsideModels : public vxFuzzCollisionModels {
public:
    int Contents(const vxVec3&, const vxTraceModel*, const vxMat3&, int, vxCollisionModelHandle, const vxVec3&,
                 const vxMat3&) override {
        return 1;
    }
};

// A body that takes the field's forces.
class vxBenchBody : public vxPhysics_Base {
public:
    vxVec3 force = vxVec3(0, 0, 0);
    void AddForce(int, const vxVec3&, const vxVec3& f) override { force += f; }
};

struct vxFieldScene {
    vxFuzzGame game;
    vxInsideModels models;
    std::vector<std::unique_ptr<vxEntity>> entities;
    std::vector<std::unique_ptr<vxBenchBody>> bodies;
    std::vector<std::unique_ptr<vxClipModel>> clipModels;
    vxForce_Field field;

    vxFieldScene() {
        gameLocal = &game;
        collisionModelManager = &models;
        // The field tells players and monsters by their class records.
        static bool started = false;
        if (!started) {
            vxEvent::Init();
            vxClass::InitClasses();
            started = true;
        }
        game.clip.Init();
        vxTraceModel trm;
        trm.SetupBox(vxBounds(vxVec3(-8, -8, -8), vxVec3(8, 8, 8)));
        for (int i = 0; i < NUM_BODIES; i++) {
            entities.emplace_back(new vxEntity);
            bodies.emplace_back(new vxBenchBody);
            entities.back()->entityNumber = 100 + i;
            entities.back()->StorePhysicsObject(bodies.back().get());
            clipModels.emplace_back(new vxClipModel(trm));
            // A 20 x 10 grid of crates on the floor of the field.
            const vxVec3 origin(static_cast<float>(i % 20) * 24 - 240, static_cast<float>(i / 20) * 24 - 120, 8);
            clipModels.back()->Link(game.clip, entities.back().get(), 0, origin, mat3Identity);
        }
        vxTraceModel volume;
        volume.SetupBox(vxBounds(vxVec3(-256, -256, -64), vxVec3(256, 256, 64)));
        vxClipModel* model = new vxClipModel(volume);
        model->SetPosition(vxVec3(0, 0, 32), mat3Identity);
        field.SetClipModel(model);
        field.SetExplosion(1000);
        field.SetMagnitudeType(FORCEFIELD_MAGNITUDE_DECREASING);
        field.SetDistances(0, 400);
    }
    ~vxFieldScene() {
        for (auto& e : entities) {
            e->StorePhysicsObject(nullptr);
        }
    }
};

void BM_SplineMover_ours(benchmark::State& state) {
    vxGameLocal* savedGame = gameLocal;
    vxFuzzGame game;
    gameLocal = &game;
    vxCurve_CatmullRomSpline<vxVec3>* path = new vxCurve_CatmullRomSpline<vxVec3>;
    for (int i = 0; i < NUM_KNOTS; i++) {
        const float a = vxMath::TwoPi * static_cast<float>(i) / NUM_KNOTS;
        path->AddValue(1000.0f * static_cast<float>(i), vxVec3(512 * std::cos(a), 512 * std::sin(a), 64));
    }
    path->SetBoundaryType(BoundaryClosed);
    path->SetCloseTime(1000);
    vxPhysics_Parametric mover;
    mover.SetSpline(path, 500, 500, true);
    const int length = 1000 * (NUM_KNOTS - 1);
    int time = 0;
    const long calls = heapCalls.load();
    for (auto _ : state) {
        time = time + 16 < length ? time + 16 : 0;
        benchmark::DoNotOptimize(mover.Evaluate(16, time));
    }
    state.counters["heap/eval"] =
        static_cast<double>(heapCalls.load() - calls) / static_cast<double>(state.iterations());
    gameLocal = savedGame;
}
BENCHMARK(BM_SplineMover_ours)->Unit(benchmark::kMicrosecond);

void BM_ForceField_ours(benchmark::State& state) {
    vxCollisionModelManager* saved = collisionModelManager;
    vxGameLocal* savedGame = gameLocal;
    {
        vxFieldScene scene;
        const long calls = heapCalls.load();
        for (auto _ : state) {
            scene.field.Evaluate(0);
        }
        state.counters["heap/eval"] =
            static_cast<double>(heapCalls.load() - calls) / static_cast<double>(state.iterations());
        benchmark::DoNotOptimize(scene.bodies[0]->force);
    }
    collisionModelManager = saved;
    gameLocal = savedGame;
}
BENCHMARK(BM_ForceField_ours)->Unit(benchmark::kMicrosecond);

}  // namespace
