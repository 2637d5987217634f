// Arbitrary delta messages into the static and monster physics snapshot readers, with and
// without a base: every read consumes its bits and a non-finite value keeps the old state.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/geometry/TraceModel.h"
#include "core/lib/BitMsgDelta.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/entities/Entity.h"
#include "game/physics/Physics_Monster.h"
#include "game/physics/Physics_StaticMulti.h"

vxCollisionModelManager* collisionModelManager = nullptr;

namespace {

vxFuzzGame fuzzGame;

void Start() {
    vxLib::common = &testCommon;
    gameLocal = &fuzzGame;
}

bool Finite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Finite(const vxMat3& m) { return Finite(m[0]) && Finite(m[1]) && Finite(m[2]); }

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
    for (int useBase = 0; useBase < 2; useBase++) {
        base.BeginReading();
        delta.BeginReading();
        vxBitMsgDelta reader;
        reader.InitReading(useBase ? &base : nullptr, nullptr, &delta);
        single.ReadFromSnapshot(reader);
        multi.ReadFromSnapshot(reader);
        monster.ReadFromSnapshot(reader);
        const vxMonsterMoveState& state = monster.CurrentState();
        if (!Finite(single.GetOrigin()) || !Finite(single.GetAxis()) || !Finite(multi.GetOrigin(0)) ||
            !Finite(multi.GetAxis(0)) || !Finite(state.origin) || !Finite(state.velocity) ||
            !Finite(state.localOrigin) || !Finite(state.pushVelocity)) {
            __builtin_trap();
        }
    }
    return 0;
}
