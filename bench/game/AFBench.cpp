// The articulated figure: a 15-box ragdoll chained by ball-and-socket joints lying on a floor
// beside ODE's dWorldStep and dWorldQuickStep on the same boxes, joints and plane; the same in
// the air (15 and 30 bodies) and at rest; a full ragdoll with hinges, limits, a universal joint
// and joint friction beside ODE with hinges, stops, a universal and ball joints; the auxiliary
// solve beside LAPACK's sposv on J M^-1 J^T; a four-wheeled vehicle; the snapshot of a figure.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/game/HeapCalls.h"
#include "core/geometry/TraceModel.h"
#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "core/lib/Lib.h"
#include "core/math/Math.h"
#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_AF.h"

#ifdef VX_HAVE_ODE
#include <ode/ode.h>
#endif

#ifdef VX_HAVE_LAPACK
// Times steps of articulated figures built in code, with ODE scenes and a dense LAPACK solve as
// peers when those libraries are configured. The figures share one lazily built world, which
// supplies the game, a flat floor at z 0 and the owning entity. A builder creates bodies, joins
// them and wakes the figure; a runner then advances a 16 ms clock, first through untimed warm-up
// steps and then through the timed ones. The auxiliary solve stops partway through a step instead,
// so that one stage is timed alone. The ODE scenes repeat the same boxes, density, gravity and
// step length.
extern "C" void sposv_(const char* uplo, const int* n, const int* nrhs, float* a, const int* lda, float* b,
                       const int* ldb, int* info);
#endif

namespace {

// Seconds, the same length as the 16 ms that Step passes to Evaluate; ODE and the auxiliary scene
// take it in this form. With GRAVITY, a free body gains 1066 * 0.016 = about 17 units per second
// in each step.
const float STEP = 0.016f;
const float GRAVITY = 1066.0f;
const float DENSITY = 0.01f;
// Half extents, so a link measures 8 x 4 x 4 units. The spacing and joint anchors in Chain and
// OdeChain are written for this half length of 4 and must change with it.
const vxVec3 LINK_HALF(4.0f, 2.0f, 2.0f);

// The world is a floor at z 0 (a 2048-unit cube below it for the clip world's bounds): box trace
// models stop on it, and touch it within the contact depth.
class vxFloorModels : public vxFuzzCollisionModels {
public:
    bool GetModelBounds(vxCollisionModelHandle, vxBounds& bounds) const override {
        bounds = vxBounds(vxVec3(-32768, -32768, -1024), vxVec3(32768, 32768, 1024));
        return true;
    }
    // Sweeps the model's vertices against the plane z = 0 and keeps the smallest fraction, which
    // is enough for a convex box on an endless flat floor. Only handle 0 is the floor; for another
    // handle, or without a trace model, the move completes with fraction 1.
    void Translation(vxTraceResult* results, const vxVec3& start, const vxVec3& end, const vxTraceModel* trm,
                     const vxMat3& trmAxis, int, vxCollisionModelHandle handle, const vxVec3&, const vxMat3&) override {
        memset(results, 0, sizeof(*results));
        results->fraction = 1.0f;
        results->endAxis = trmAxis;
        if (trm && handle == 0) {
            const vxVec3 move = end - start;
            for (int i = 0; i < trm->numVertices; i++) {
                const vxVec3 v = trm->vertices[i] * trmAxis + start;
                const float zEnd = v.z + move.z;
                // A vertex that ends on or above the floor never blocks, so a box that has sunk in
                // can still rise out of it.
                if (zEnd >= 0.0f) {
                    continue;
                }
                // The share of the move made before the vertex reaches z 0. From z 2 to z -4 it is
                // 2 / (2 + 4) = 1/3, which puts the hit point at 2 - 6/3 = 0. A vertex that starts
                // on or below the floor and ends below it gives 0, which blocks the whole move.
                const float f = v.z <= 0.0f ? 0.0f : v.z / (v.z - zEnd);
                if (f < results->fraction) {
                    results->fraction = f;
                    results->c.point = v + move * f;
                }
            }
        }
        if (results->fraction < 1.0f) {
            results->c.normal.Set(0, 0, 1);
            results->c.contents = 1;
        }
        results->endpos = start + (end - start) * results->fraction;
    }
    // Reports one contact for each vertex near the floor, up to maxContacts, so a box lying flat
    // gives four. The return value is the number of entries written.
    int Contacts(vxContactInfo* contacts, int maxContacts, const vxVec3& start, const vxVec6& dir, float depth,
                 const vxTraceModel* trm, const vxMat3& trmAxis, int, vxCollisionModelHandle handle, const vxVec3&,
                 const vxMat3&) override {
        if (!trm || handle != 0) {
            return 0;
        }
        int num = 0;
        for (int i = 0; i < trm->numVertices && num < maxContacts; i++) {
            const vxVec3 v = trm->vertices[i] * trmAxis + start;
            // The vertex is moved by depth along the linear part of dir and skipped only if it is
            // above the floor both before and after. With dir z -1 and depth 0.25, a vertex at z
            // 0.2 reaches -0.05 and counts, while one at 0.3 stops at 0.05 and does not. A vertex
            // already at or below z 0 counts whatever the direction.
            if (v.z + dir[2] * depth > 0.0f && v.z > 0.0f) {
                continue;
            }
            vxContactInfo& c = contacts[num++];
            memset(&c, 0, sizeof(c));
            // The point is projected onto the floor plane, so it lies on the surface even when the
            // vertex is above or below it.
            c.point.Set(v.x, v.y, 0.0f);
            c.normal.Set(0, 0, 1);
            c.contents = 1;
        }
        return num;
    }
};

// Keeps the last warning, which a benchmark reports as its label.
class vxBenchGame : public vxFuzzGame {
public:
    std::string lastWarning;
    // Text beyond 1023 characters is cut off. The count is raised as well as the text kept,
    // because the runners test the count to decide whether to label a result.
    void PrintWarning(const char* fmt, ...) override {
        char text[1024];
        va_list args;
        va_start(args, fmt);
        vsnprintf(text, sizeof(text), fmt, args);
        va_end(args);
        lastWarning = text;
        warnings++;
    }
};

// The game, the floor and the entity of the figures, made once.
struct vxBenchWorld {
    vxBenchGame game;
    vxFloorModels models;
    vxEntity entity;
    // The process-wide systems are set up only if nothing has done so yet. The global pointers
    // refer to members of this object, so it has to live as long as any figure is stepped. They
    // are set before clip.Init, which needs the world bounds from the floor models.
    vxBenchWorld() {
        if (simdProcessor == nullptr) {
            vxSIMD::Init();
        }
        if (!cvarSystem->IsInitialized()) {
            cvarSystem->Init();
            vxCVar::RegisterStaticVars();
        }
        if (!vxLib::common) {
            vxLib::common = common;
        }
        gameLocal = &game;
        collisionModelManager = &models;
        game.clip.Init();
        game.gravity.Set(0, 0, -GRAVITY);
        // The entity's number and its slot in game.entities must agree, so that a lookup by number
        // finds the owner of the figures.
        entity.entityNumber = 1;
        game.entities[1] = &entity;
    }
};

// A function-local static is built on the first call, when a benchmark runs, and not during static
// initialisation, where the order relative to the globals its constructor uses is not fixed across
// source files.
vxBenchWorld& World() {
    static vxBenchWorld world;
    return world;
}

// The box is symmetric about its own origin, so origin is also its centre. A link has a volume of
// 8 * 4 * 4 = 128 and, at DENSITY 0.01, a mass of 1.28; vxOdeScene::Box arrives at the same mass.
vxAFBody* NewBox(const char* name, const vxVec3& origin, const vxVec3& half) {
    vxTraceModel trm;
    trm.SetupBox(vxBounds(-half, half));
    vxClipModel* model = new vxClipModel(trm);
    model->SetPosition(origin, mat3Identity);
    model->SetContents(CONTENTS_BODY);
    return new vxAFBody(vxStr(name), model, DENSITY);
}

std::unique_ptr<vxPhysics_AF> NewFigure() {
    vxBenchWorld& world = World();
    std::unique_ptr<vxPhysics_AF> af(new vxPhysics_AF());
    af->SetSelf(&world.entity);
    af->SetClipMask(CONTENTS_SOLID);
    // A figure that came to rest during the timed loop would make the remaining steps almost free
    // and pull the average down.
    af->comeToRest = false;
    return af;
}

// n links along x at height z joined at their faces by ball-and-socket joints.
std::unique_ptr<vxPhysics_AF> Chain(int n, float z) {
    std::unique_ptr<vxPhysics_AF> af = NewFigure();
    vxAFBody* previous = nullptr;
    for (int i = 0; i < n; i++) {
        vxAFBody* b = NewBox(("link" + std::to_string(i)).c_str(), vxVec3(i * 8.0f, 0, z), LINK_HALF);
        af->AddBody(b);
        if (previous) {
            vxAFConstraint_BallAndSocketJoint* j =
                new vxAFConstraint_BallAndSocketJoint(vxStr(("joint" + std::to_string(i)).c_str()), b, previous);
            // The anchor is halfway between two neighbouring centres, on the face they share: link
            // 1 is at x 8 and link 0 at x 0, so their joint is at x 4. A chain of n links gets n -
            // 1 joints, since the first link has no predecessor.
            j->SetAnchor(vxVec3(i * 8.0f - 4.0f, 0, z));
            af->AddConstraint(j);
        }
        previous = b;
    }
    // The order matters: Activate comes last and leaves the figure awake, whereas
    // BM_RagdollRest_ours calls PutToRest once more to undo that.
    af->PutToRest();
    af->Activate();
    return af;
}

// The clock belongs to the caller and is passed by reference, so the timed steps carry on from the
// warm-up without a jump. The game's time is moved before Evaluate, so both show the same moment
// during the step.
void Step(vxPhysics_AF& af, int& time) {
    time += 16;
    World().game.time = time;
    af.Evaluate(16, time);
}

void RunFigure(benchmark::State& state, vxPhysics_AF& af, int warmup) {
    int time = 0;
    for (int i = 0; i < warmup; i++) {
        Step(af, time);
    }
    // Read after the warm-up, so allocations made while the figure first touches down and its
    // buffers grow are left out. kAvgIterations then divides the difference by the number of timed
    // steps.
    const long heapBefore = heapCalls.load();
    for (auto _ : state) {
        Step(af, time);
    }
    state.counters["heap/step"] =
        benchmark::Counter(static_cast<double>(heapCalls.load() - heapBefore), benchmark::Counter::kAvgIterations);
    // A figure that has gone to sleep or raised a warning did not do the work the benchmark is
    // meant to time, so the label marks the figure instead of letting it pass as a normal result.
    if (af.IsAtRest() || World().game.warnings) {
        state.SetLabel("resting or warned: " + World().game.lastWarning);
    }
}

void BM_RagdollStep_ours(benchmark::State& state) {
    // The height of 2 equals the link's half height, so the chain starts with its underside
    // exactly on the floor.
    std::unique_ptr<vxPhysics_AF> af = Chain(15, 2.0f);
    RunFigure(state, *af, 60);
}
BENCHMARK(BM_RagdollStep_ours)->Unit(benchmark::kMicrosecond);

void BM_RagdollAir_ours(benchmark::State& state) {
    std::unique_ptr<vxPhysics_AF> af = Chain(static_cast<int>(state.range(0)), 500.0f);
    // With collision off nothing ever stops the fall, so the time goes to the joints and the
    // motion of the bodies, without floor contacts. The two sizes show how that cost grows with
    // the number of bodies.
    af->enableCollision = false;
    RunFigure(state, *af, 10);
}
BENCHMARK(BM_RagdollAir_ours)->Arg(15)->Arg(30)->Unit(benchmark::kMicrosecond);

void BM_RagdollRest_ours(benchmark::State& state) {
    std::unique_ptr<vxPhysics_AF> af = Chain(15, 2.0f);
    af->PutToRest();
    int time = 0;
    for (auto _ : state) {
        Step(*af, time);
    }
}
BENCHMARK(BM_RagdollRest_ours)->Unit(benchmark::kMicrosecond);

// Knees and elbows on hinges with limits, shoulders, hips and neck on cone-limited
// ball-and-socket joints, a universal waist, joint friction on all of them.
std::unique_ptr<vxPhysics_AF> FullRagdoll() {
    std::unique_ptr<vxPhysics_AF> af = NewFigure();
    // The position in this table is the body index that the joint calls below use, so inserting or
    // reordering a part means renumbering them. All centres are at z 3 with a half height of 2,
    // which leaves a gap of 1 unit to the floor that the warm-up steps close.
    struct Part {
        const char* name;
        vxVec3 origin;
        vxVec3 half;
    } parts[15] = {
        {"pelvis", vxVec3(0, 0, 3), vxVec3(4, 6, 2)},      {"waist", vxVec3(8, 0, 3), vxVec3(4, 6, 2)},
        {"chest", vxVec3(16, 0, 3), vxVec3(4, 7, 2)},      {"head", vxVec3(26, 0, 3), vxVec3(3, 3, 2)},
        {"lupperarm", vxVec3(18, 12, 3), vxVec3(4, 2, 2)}, {"lforearm", vxVec3(26, 12, 3), vxVec3(4, 2, 2)},
        {"lhand", vxVec3(32, 12, 3), vxVec3(2, 2, 2)},     {"rupperarm", vxVec3(18, -12, 3), vxVec3(4, 2, 2)},
        {"rforearm", vxVec3(26, -12, 3), vxVec3(4, 2, 2)}, {"rhand", vxVec3(32, -12, 3), vxVec3(2, 2, 2)},
        {"lthigh", vxVec3(-10, 4, 3), vxVec3(6, 2, 2)},    {"lshin", vxVec3(-22, 4, 3), vxVec3(6, 2, 2)},
        {"rthigh", vxVec3(-10, -4, 3), vxVec3(6, 2, 2)},   {"rshin", vxVec3(-22, -4, 3), vxVec3(6, 2, 2)},
        {"lfoot", vxVec3(-30, 4, 3), vxVec3(2, 2, 2)},
    };
    vxAFBody* b[15];
    for (int i = 0; i < 15; i++) {
        b[i] = NewBox(parts[i].name, parts[i].origin, parts[i].half);
        af->AddBody(b[i]);
    }
    // The same axis is given for both sides of the limit, so each joint starts in the middle of
    // its cone. Both lambdas index b, which must be filled before they are called.
    auto ball = [&](const char* name, int child, int parent, const vxVec3& anchor, const vxVec3& axis) {
        vxAFConstraint_BallAndSocketJoint* j = new vxAFConstraint_BallAndSocketJoint(vxStr(name), b[child], b[parent]);
        j->SetAnchor(anchor);
        j->SetConeLimit(axis, axis, 60.0f);
        j->SetFriction(0.05f);
        af->AddConstraint(j);
    };
    auto hinge = [&](const char* name, int child, int parent, const vxVec3& anchor, const vxVec3& axis) {
        vxAFConstraint_Hinge* j = new vxAFConstraint_Hinge(vxStr(name), b[child], b[parent]);
        j->SetAnchor(anchor);
        // Every hinge turns about z; the axis parameter serves only the limit and points along the
        // limb.
        j->SetAxis(vxVec3(0, 0, 1));
        j->SetLimit(axis, axis, 90.0f);
        j->SetFriction(0.05f);
        af->AddConstraint(j);
    };
    // This joint and the 13 below link each body except the pelvis to one parent, so the 15 bodies
    // form a tree without loops.
    vxAFConstraint_UniversalJoint* waist = new vxAFConstraint_UniversalJoint(vxStr("waistjoint"), b[1], b[0]);
    waist->SetAnchor(vxVec3(4, 0, 3));
    waist->SetShafts(vxVec3(1, 0, 0), vxVec3(-1, 0, 0));
    waist->SetFriction(0.05f);
    af->AddConstraint(waist);
    ball("spine", 2, 1, vxVec3(12, 0, 3), vxVec3(1, 0, 0));
    ball("neck", 3, 2, vxVec3(22, 0, 3), vxVec3(1, 0, 0));
    ball("lshoulder", 4, 2, vxVec3(14, 12, 3), vxVec3(1, 0, 0));
    hinge("lelbow", 5, 4, vxVec3(22, 12, 3), vxVec3(1, 0, 0));
    hinge("lwrist", 6, 5, vxVec3(30, 12, 3), vxVec3(1, 0, 0));
    ball("rshoulder", 7, 2, vxVec3(14, -12, 3), vxVec3(1, 0, 0));
    hinge("relbow", 8, 7, vxVec3(22, -12, 3), vxVec3(1, 0, 0));
    hinge("rwrist", 9, 8, vxVec3(30, -12, 3), vxVec3(1, 0, 0));
    ball("lhip", 10, 0, vxVec3(-4, 4, 3), vxVec3(-1, 0, 0));
    hinge("lknee", 11, 10, vxVec3(-16, 4, 3), vxVec3(-1, 0, 0));
    ball("rhip", 12, 0, vxVec3(-4, -4, 3), vxVec3(-1, 0, 0));
    hinge("rknee", 13, 12, vxVec3(-16, -4, 3), vxVec3(-1, 0, 0));
    hinge("lankle", 14, 11, vxVec3(-28, 4, 3), vxVec3(-1, 0, 0));
    af->PutToRest();
    af->Activate();
    return af;
}

void BM_RagdollFull_ours(benchmark::State& state) {
    std::unique_ptr<vxPhysics_AF> af = FullRagdoll();
    RunFigure(state, *af, 60);
}
BENCHMARK(BM_RagdollFull_ours)->Unit(benchmark::kMicrosecond);

// A 32 x 16 x 8 chassis on four suspensions driving along x.
void BM_Vehicle_ours(benchmark::State& state) {
    std::unique_ptr<vxPhysics_AF> af = NewFigure();
    vxAFBody* chassis = NewBox("chassis", vxVec3(0, 0, 14), vxVec3(16, 8, 4));
    af->AddBody(chassis);
    vxTraceModel wheel;
    wheel.SetupBox(vxBounds(vxVec3(-4, -2, -4), vxVec3(4, 2, 4)));
    std::vector<std::unique_ptr<vxClipModel>> wheels;
    const vxVec3 mounts[4] = {vxVec3(12, 8, 10), vxVec3(12, -8, 10), vxVec3(-12, 8, 10), vxVec3(-12, -8, 10)};
    for (int i = 0; i < 4; i++) {
        // The vector owns the wheel models and the suspension is handed a bare pointer, so the
        // vector has to stay alive while the figure is stepped.
        wheels.emplace_back(new vxClipModel(wheel));
        vxAFConstraint_Suspension* s = new vxAFConstraint_Suspension();
        s->Setup(("wheel" + std::to_string(i)).c_str(), chassis, mounts[i], mat3Identity, wheels.back().get());
        s->SetSuspension(2.0f, 6.0f, 400.0f, 40.0f, 2.0f);
        // The first two mounts are the ones at x 12, so the motor drives the pair at the front.
        s->EnableMotor(i < 2);
        s->SetMotorForce(2000.0f);
        s->SetMotorVelocity(100.0f);
        af->AddConstraint(s);
    }
    af->PutToRest();
    af->Activate();
    int time = 0;
    for (int i = 0; i < 60; i++) {
        Step(*af, time);
    }
    int steps = 0;
    for (auto _ : state) {
        Step(*af, time);
        // Back to the start now and then, so that it never drives out of the world.
        if (++steps % 512 == 0) {
            state.PauseTiming();
            // 512 steps are about 8.2 seconds, or some 820 units at 100 units per second, far
            // inside the 32768 units of the world bounds. Only x is reset, so height, heading and
            // speed carry on, and the move itself is kept out of the timing.
            af->Translate(vxVec3(-af->GetOrigin(0).x, 0, 0));
            state.ResumeTiming();
        }
    }
    if (af->IsAtRest() || World().game.warnings) {
        state.SetLabel("resting or warned: " + World().game.lastWarning);
    }
    // Body 0 is the chassis. Its speed along x shows whether the vehicle was really driving while
    // it was timed.
    state.counters["speed"] = af->GetLinearVelocity(0).x;
}
BENCHMARK(BM_Vehicle_ours)->Unit(benchmark::kMicrosecond);

void BM_FigureSnapshot_ours(benchmark::State& state) {
    std::unique_ptr<vxPhysics_AF> af = FullRagdoll();
    // The reader is built by the same function, so it has the same bodies and constraints in the
    // same order as the figure that wrote the snapshot.
    std::unique_ptr<vxPhysics_AF> reader = FullRagdoll();
    int time = 0;
    for (int i = 0; i < 30; i++) {
        Step(*af, time);
    }
    std::vector<byte> buffer(4096);
    for (auto _ : state) {
        vxBitMsg msg;
        // Starting the message afresh in each pass puts writing back at the front of the buffer,
        // so the 4096 bytes have to hold one snapshot and not a growing series. Neither side is
        // given a base message.
        msg.Init(buffer.data(), static_cast<int>(buffer.size()));
        msg.BeginWriting();
        vxBitMsgDelta out;
        out.InitWriting(nullptr, nullptr, &msg);
        af->WriteToSnapshot(out);
        msg.BeginReading();
        vxBitMsgDelta in;
        in.InitReading(nullptr, nullptr, &msg);
        reader->ReadFromSnapshot(in);
        benchmark::DoNotOptimize(reader->GetOrigin(3));
    }
}
BENCHMARK(BM_FigureSnapshot_ours)->Unit(benchmark::kMicrosecond);

//===============================================================================================
// The auxiliary solve
//===============================================================================================

// A chain of bodies (primary joints) and rows / 3 auxiliary ball-and-socket joints, each from a
// body of its own to one a few links further on, evaluated once; the benchmark times the auxiliary
// forces alone. The chain has ten bodies more than there are auxiliary joints, so that the rows
// stay independent and the system solves at every size (more rows than the chain's freedom left
// would make it singular, and every solve fail).
struct vxAuxiliaryScene {
    std::unique_ptr<vxPhysics_AF> af;
    explicit vxAuxiliaryScene(int rows) {
        // A ball-and-socket joint takes three rows: 30 rows make 10 joints on a chain of 20
        // bodies. That chain has 20 * 6 - 19 * 3 = 63 degrees of freedom left, more than the 30
        // rows use up.
        const int joints = rows / 3;
        af = Chain(joints + 10, 500.0f);
        unsigned seed = 7;
        for (int i = 0; i < joints; i++) {
            seed = seed * 1103515245u + 12345u;
            const int a = i;
            // The partner is 2 to 8 links further on, so it is never the neighbour that a primary
            // joint already holds. The furthest index is joints - 1 + 8 = joints + 7, inside the
            // chain of joints + 10. The fixed seed gives the same layout in each run and for both
            // solvers.
            const int b = i + 2 + static_cast<int>((seed >> 16) % 7);
            vxAFConstraint_BallAndSocketJoint* j = new vxAFConstraint_BallAndSocketJoint(
                vxStr(("aux" + std::to_string(i)).c_str()), af->bodies[a], af->bodies[b]);
            j->SetAnchor((af->bodies[a]->GetWorldOrigin() + af->bodies[b]->GetWorldOrigin()) * 0.5f);
            af->AddConstraint(j);
        }
        // These are the stages of a step up to the auxiliary solve, and each uses results of those
        // before it. The trees are built again because joints were added after Chain returned, and
        // they sort the loop-closing joints into the auxiliary list. Nothing moves the bodies
        // afterwards, so repeated solves start from the same state.
        af->BuildTrees();
        af->changedAF = false;
        af->EvaluateBodies();
        af->EvaluateConstraints(STEP);
        af->AddFrameConstraints();
        af->PrimaryFactor();
        af->PrimaryForces(STEP);
    }
    // One solve as the benchmark runs it: true when it found the forces of every auxiliary row.
    bool Solves() {
        for (int i = 0; i < af->auxiliaryConstraints.Num(); i++) {
            // Emptying lambda first means a size left by an earlier solve cannot pass for success.
            // A full-length lambda afterwards shows that this call wrote it. A scene without
            // auxiliary constraints counts as not solved.
            af->auxiliaryConstraints[i]->lambda.SetSize(0);
        }
        af->AuxiliaryForces(STEP);
        for (int i = 0; i < af->auxiliaryConstraints.Num(); i++) {
            if (af->auxiliaryConstraints[i]->lambda.GetSize() != af->auxiliaryConstraints[i]->J1.GetNumRows()) {
                return false;
            }
        }
        return af->auxiliaryConstraints.Num() > 0;
    }
};

void BM_AuxiliaryForces_ours(benchmark::State& state) {
    vxAuxiliaryScene scene(static_cast<int>(state.range(0)));
    // Checked once before the timing, since a solve that gives up early would otherwise show as a
    // very fast one.
    if (!scene.Solves()) {
        state.SkipWithError("the auxiliary system does not solve");
        return;
    }
    for (auto _ : state) {
        scene.af->AuxiliaryForces(STEP);
    }
}
BENCHMARK(BM_AuxiliaryForces_ours)->Arg(30)->Arg(60)->Arg(135)->Unit(benchmark::kMicrosecond);

#ifdef VX_HAVE_LAPACK
// The same rows: A = J M^-1 J^T built densely over all bodies, and the unbounded system solved
// by a Cholesky factorisation.
void BM_AuxiliaryForces_lapack(benchmark::State& state) {
    vxAuxiliaryScene scene(static_cast<int>(state.range(0)));
    vxPhysics_AF& af = *scene.af;
    const int numBodies = af.bodies.Num();
    const int n6 = numBodies * 6;
    std::vector<float> jacobian;
    std::vector<float> rhs;
    for (int i = 0; i < af.auxiliaryConstraints.Num(); i++) {
        const vxAFConstraint* c = af.auxiliaryConstraints[i];
        for (int r = 0; r < c->J1.GetNumRows(); r++) {
            // Each row is stored across all bodies, six columns for each, with at most two blocks
            // filled. For 30 rows that is 20 * 6 = 120 columns, 12 of them in use. A side without
            // a body leaves its block at zero.
            std::vector<float> row(n6, 0.0f);
            for (int side = 0; side < 2; side++) {
                const vxAFBody* body = side ? c->body2 : c->body1;
                if (!body) {
                    continue;
                }
                int index = 0;
                while (af.bodies[index] != body) {
                    index++;
                }
                for (int k = 0; k < 6; k++) {
                    row[index * 6 + k] = (side ? c->J2 : c->J1)[r][k];
                }
            }
            jacobian.insert(jacobian.end(), row.begin(), row.end());
            rhs.push_back(c->c1[r]);
        }
    }
    const int n = static_cast<int>(rhs.size());
    std::vector<float> a(n * n);
    std::vector<float> b(n);
    std::vector<float> scaled(n6);
    for (auto _ : state) {
        for (int i = 0; i < n; i++) {
            const float* ji = &jacobian[i * n6];
            for (int k = 0; k < n6; k++) {
                const vxAFBody* body = af.bodies[k / 6];
                // Only the diagonal of the inverse inertia is used. The scene is never stepped, so
                // the boxes remain aligned with the world axes, where a box's inertia has no other
                // terms.
                scaled[k] = ji[k] * body->inverseWorldSpatialInertia[k % 6][k % 6];
            }
            for (int j = 0; j <= i; j++) {
                const float* jj = &jacobian[j * n6];
                float sum = 0.0f;
                for (int k = 0; k < n6; k++) {
                    sum += scaled[k] * jj[k];
                }
                a[j * n + i] = sum;
            }
            // A small addition to the diagonal helps the matrix stay positive definite under
            // rounding, which a Cholesky factorisation requires.
            a[i * n + i] += 1e-4f;
            b[i] = -rhs[i];
        }
        const int one = 1;
        int info = 0;
        sposv_("U", &n, &one, a.data(), &n, b.data(), &n, &info);
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_AuxiliaryForces_lapack)->Arg(30)->Arg(60)->Arg(135)->Unit(benchmark::kMicrosecond);
#endif

//===============================================================================================
// ODE
//===============================================================================================

#ifdef VX_HAVE_ODE
struct vxOdeScene {
    dWorldID world;
    dSpaceID space;
    dJointGroupID contacts;
    std::vector<dBodyID> bodies;

    vxOdeScene() {
        // A scene is constructed for each benchmark run, while the library needs its
        // initialisation only once in the process.
        static bool initialised = false;
        if (!initialised) {
            dInitODE();
            initialised = true;
        }
        world = dWorldCreate();
        dWorldSetGravity(world, 0, 0, -GRAVITY);
        space = dHashSpaceCreate(nullptr);
        contacts = dJointGroupCreate(0);
        dCreatePlane(space, 0, 0, 1, 0);
    }
    // The space takes its geoms with it and the world its bodies and remaining joints, so the ids
    // kept in bodies need no release of their own.
    ~vxOdeScene() {
        dJointGroupDestroy(contacts);
        dSpaceDestroy(space);
        dWorldDestroy(world);
    }

    dBodyID Box(const vxVec3& origin, const vxVec3& half) {
        dBodyID b = dBodyCreate(world);
        dMass m;
        // ODE takes full side lengths for both the mass and the geom, hence the doubling of the
        // half extents.
        dMassSetBox(&m, DENSITY, half.x * 2, half.y * 2, half.z * 2);
        dBodySetMass(b, &m);
        dBodySetPosition(b, origin.x, origin.y, origin.z);
        dGeomID g = dCreateBox(space, half.x * 2, half.y * 2, half.z * 2);
        dGeomSetBody(g, b);
        bodies.push_back(b);
        return b;
    }

    static void NearCallback(void* data, dGeomID o1, dGeomID o2) {
        vxOdeScene* scene = static_cast<vxOdeScene*>(data);
        dBodyID b1 = dGeomGetBody(o1);
        dBodyID b2 = dGeomGetBody(o2);
        // Joined boxes meet at their faces, and contacts there would work against the joint. The
        // floor plane has no body, so its pairs always pass this test.
        if (b1 && b2 && dAreConnected(b1, b2)) {
            return;
        }
        dContact contact[10];
        // The last argument is the stride: the contact geoms sit inside larger dContact records,
        // so dCollide must step by the whole record.
        const int n = dCollide(o1, o2, 10, &contact[0].geom, sizeof(dContact));
        for (int i = 0; i < n; i++) {
            contact[i].surface.mode = dContactBounce;
            contact[i].surface.mu = 0.8;
            contact[i].surface.bounce = 0.4;
            contact[i].surface.bounce_vel = 2.0;
            dJointID c = dJointCreateContact(scene->world, scene->contacts, &contact[i]);
            dJointAttach(c, b1, b2);
        }
    }

    void Step(bool quick) {
        dSpaceCollide(space, this, &NearCallback);
        if (quick) {
            dWorldQuickStep(world, STEP);
        } else {
            dWorldStep(world, STEP);
        }
        // Contact joints hold for a single step. If the group were not emptied, old contacts would
        // pile up and both the motion and the cost would drift.
        dJointGroupEmpty(contacts);
    }
};

// The same layout as Chain(15, 2.0f): centres 8 units apart, anchors on the shared faces,
// undersides on the floor.
void OdeChain(vxOdeScene& scene) {
    dBodyID previous = nullptr;
    for (int i = 0; i < 15; i++) {
        dBodyID b = scene.Box(vxVec3(i * 8.0f, 0, 2.0f), LINK_HALF);
        if (previous) {
            dJointID j = dJointCreateBall(scene.world, nullptr);
            dJointAttach(j, b, previous);
            dJointSetBallAnchor(j, i * 8.0f - 4.0f, 0, 2.0f);
        }
        previous = b;
    }
}

void RunOde(benchmark::State& state, vxOdeScene& scene, bool quick) {
    // The same 60 warm-up steps as the ragdoll benchmarks on the other side, so both are timed
    // after about one simulated second.
    for (int i = 0; i < 60; i++) {
        scene.Step(quick);
    }
    for (auto _ : state) {
        scene.Step(quick);
    }
}

void BM_RagdollStep_ode(benchmark::State& state) {
    vxOdeScene scene;
    OdeChain(scene);
    RunOde(state, scene, false);
}
BENCHMARK(BM_RagdollStep_ode)->Unit(benchmark::kMicrosecond);

void BM_RagdollStep_odequick(benchmark::State& state) {
    vxOdeScene scene;
    OdeChain(scene);
    RunOde(state, scene, true);
}
BENCHMARK(BM_RagdollStep_odequick)->Unit(benchmark::kMicrosecond);

// The full ragdoll's bodies with hinges and their stops, a universal joint and ball joints.
void BM_RagdollFull_ode(benchmark::State& state) {
    vxOdeScene scene;
    // This figure is never stepped. It serves as the plan from which positions, sizes and joint
    // centres are read in the starting pose.
    std::unique_ptr<vxPhysics_AF> shape = FullRagdoll();
    std::vector<dBodyID> b;
    for (int i = 0; i < shape->bodies.Num(); i++) {
        const vxBounds& bounds = shape->bodies[i]->GetClipModel()->GetBounds();
        // The upper corner of a box centred on its origin is its half extent, which is what Box
        // expects. Bodies are added in index order, so b can be indexed with the ids from
        // GetBodyId.
        b.push_back(scene.Box(shape->bodies[i]->GetWorldOrigin(), bounds[1]));
    }
    for (int i = 0; i < shape->GetNumConstraints(); i++) {
        const vxAFConstraint* c = shape->GetConstraint(i);
        int i1 = shape->GetBodyId(c->GetBody1());
        int i2 = shape->GetBodyId(c->GetBody2());
        vxVec3 center;
        const_cast<vxAFConstraint*>(c)->GetCenter(center);
        dJointID j;
        switch (c->GetType()) {
            case AF_CONSTRAINT_HINGE:
                j = dJointCreateHinge(scene.world, nullptr);
                // In each case the joint is attached before its anchor and axes are set, because
                // ODE stores those relative to the attached bodies.
                dJointAttach(j, b[i1], b[i2]);
                dJointSetHingeAnchor(j, center.x, center.y, center.z);
                dJointSetHingeAxis(j, 0, 0, 1);
                // ODE takes hinge stops in radians; 1.57 is just under 90 degrees to either side
                // of the starting pose.
                dJointSetHingeParam(j, dParamLoStop, -1.57);
                dJointSetHingeParam(j, dParamHiStop, 1.57);
                break;
            case AF_CONSTRAINT_UNIVERSALJOINT:
                j = dJointCreateUniversal(scene.world, nullptr);
                dJointAttach(j, b[i1], b[i2]);
                dJointSetUniversalAnchor(j, center.x, center.y, center.z);
                dJointSetUniversalAxis1(j, 0, 1, 0);
                dJointSetUniversalAxis2(j, 0, 0, 1);
                break;
            // The remaining constraints of the full ragdoll are its ball-and-socket joints. They
            // become plain ball joints here, without the cone limits and friction set in
            // FullRagdoll.
            default:
                j = dJointCreateBall(scene.world, nullptr);
                dJointAttach(j, b[i1], b[i2]);
                dJointSetBallAnchor(j, center.x, center.y, center.z);
                break;
        }
    }
    RunOde(state, scene, false);
}
BENCHMARK(BM_RagdollFull_ode)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
