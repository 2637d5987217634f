// Arbitrary delta messages into the static, monster, figure, parametric and rigid-body physics
// snapshot readers, with and without a base: every read consumes its bits (the figure's as many
// body records as were sent, whatever it holds) and a non-finite value keeps the old state.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/geometry/TraceModel.h"
#include "core/lib/BitMsgDelta.h"
#include "core/simd/Simd.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics_AF.h"
#include "game/physics/Physics_Monster.h"
#include "game/physics/Physics_Parametric.h"
#include "game/physics/Physics_RigidBody.h"
#include "game/physics/Physics_StaticMulti.h"

vxCollisionModelManager* collisionModelManager = nullptr;

namespace {

vxFuzzGame fuzzGame;

void Start() {
    vxLib::common = &testCommon;
    // The figure's solver vectors clear themselves through the SIMD processor.
    vxSIMD::Init();
    gameLocal = &fuzzGame;
}

bool Finite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Finite(const vxMat3& m) { return Finite(m[0]) && Finite(m[1]) && Finite(m[2]); }

bool Finite(const vxRigidBodyState& s) {
    const vxRigidBodyIntegratedState& i = s.integrated;
    return Finite(s.localOrigin) && Finite(s.localAxis) && Finite(s.externalForce) && Finite(s.externalTorque) &&
           Finite(i.position) && Finite(i.orientation) && Finite(i.linearMomentum) && Finite(i.angularMomentum);
}

void AddBodies(vxPhysics_AF& figure, int count) {
    for (int i = 0; i < count; i++) {
        vxAFBody* body = new vxAFBody();
        body->name = i == 0 ? "a" : i == 1 ? "b" : "c";
        body->SetClipModel(new vxClipModel());
        figure.AddBody(body);
    }
}

bool Finite(const vxPhysics_AF& figure) {
    for (int i = 0; i < figure.GetNumClipModels(); i++) {
        const vxVec3& v = figure.GetLinearVelocity(i);
        const vxVec3& w = figure.GetAngularVelocity(i);
        if (!Finite(figure.GetOrigin(i)) || !Finite(figure.GetAxis(i)) || !Finite(v) || !Finite(w)) {
            return false;
        }
    }
    const vxAFState& s = figure.GetCurrentState();
    return std::isfinite(s.noMoveElapsed) && std::isfinite(s.activeTime);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    if (size < 2) {
        return 0;
    }
    // The first byte splits the rest into a base and a delta message.
    const size_t baseSize = size > 1 ? data[0] % size : 0;
    vxBitMsg base;
    base.Init(data + 1, static_cast<int>(baseSize));
    base.SetSize(static_cast<int>(baseSize));
    vxBitMsg delta;
    delta.Init(data + 1 + baseSize, static_cast<int>(size - 1 - baseSize));
    delta.SetSize(static_cast<int>(size - 1 - baseSize));

    vxPhysics_Static single;
    vxPhysics_StaticMulti multi;
    multi.SetClipModel(nullptr, 1.0f, 0);
    vxPhysics_Monster monster;
    vxPhysics_AF figure;
    AddBodies(figure, 3);
    vxPhysics_Parametric mover;
    vxPhysics_RigidBody rigid;
    for (int useBase = 0; useBase < 2; useBase++) {
        base.BeginReading();
        delta.BeginReading();
        vxBitMsgDelta reader;
        reader.InitReading(useBase ? &base : nullptr, nullptr, &delta);
        single.ReadFromSnapshot(reader);
        multi.ReadFromSnapshot(reader);
        monster.ReadFromSnapshot(reader);
        figure.ReadFromSnapshot(reader);
        mover.ReadFromSnapshot(reader);
        rigid.ReadFromSnapshot(reader);
        const vxMonsterMoveState& state = monster.CurrentState();
        if (!Finite(single.GetOrigin()) || !Finite(single.GetAxis()) || !Finite(multi.GetOrigin(0)) ||
            !Finite(multi.GetAxis(0)) || !Finite(state.origin) || !Finite(state.velocity) ||
            !Finite(state.localOrigin) || !Finite(state.pushVelocity) || !Finite(figure) ||
            !Finite(mover.GetOrigin()) || !Finite(mover.GetAxis()) || !Finite(rigid.GetState())) {
            __builtin_trap();
        }
    }
    // The motions set up from the messages evaluate without a fault, whatever the kinds.
    mover.Evaluate(16, 1000);
    return 0;
}
