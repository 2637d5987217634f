// The player physics' two readers: the first byte chooses. Odd: arbitrary delta messages into
// the snapshot reader, with and without a base; the state stays finite. Even: mutated real
// saves of the player physics (base, actor and player blocks); damaged counts and references
// end the load with the restore error, non-finite values keep the old state, and what restores
// is saved again.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/lib/BitMsgDelta.h"
#include "framework/files/File.h"
#include "fuzz/PhysicsFuzzSupport.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/physics/Physics_Player.h"

namespace {

vxFuzzGame fuzzGame;
vxFuzzCollisionModels fuzzModels;

void Start() {
    vxLib::common = &testCommon;
    gameLocal = &fuzzGame;
    vxEvent::Init();
    vxClass::InitClasses();
    fuzzGame.clip.Init();
}

bool Finite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool FiniteState(const vxPlayerMoveState& s) {
    return Finite(s.origin) && Finite(s.velocity) && Finite(s.localOrigin) && Finite(s.pushVelocity) &&
           std::isfinite(s.stepUp);
}

void FuzzSnapshot(const uint8_t* data, size_t size) {
    if (size < 2) {
        return;
    }
    // The first byte splits the rest into a base and a delta message.
    const size_t baseSize = data[0] % size;
    vxBitMsg base;
    base.Init(data + 1, static_cast<int>(baseSize));
    base.SetSize(static_cast<int>(baseSize));
    vxBitMsg delta;
    delta.Init(data + 1 + baseSize, static_cast<int>(size - 1 - baseSize));
    delta.SetSize(static_cast<int>(size - 1 - baseSize));

    vxPhysics_Player player;
    for (int useBase = 0; useBase < 2; useBase++) {
        base.BeginReading();
        delta.BeginReading();
        vxBitMsgDelta reader;
        reader.InitReading(useBase ? &base : nullptr, nullptr, &delta);
        player.ReadFromSnapshot(reader);
        if (!FiniteState(player.GetMoveState()) || player.GetMoveState().movementType > 7) {
            __builtin_trap();
        }
    }
}

void FuzzRestore(const uint8_t* data, size_t size) {
    vxFile_Memory file("save", reinterpret_cast<const char*>(data), static_cast<int>(size));
    vxRestoreGame savefile(&file);
    vxPhysics_Player* player = new vxPhysics_Player;
    bool restored = false;
    try {
        savefile.CreateObjects();
        vxClipModel::RestoreTraceModels(&savefile);
        player->vxPhysics_Base::Restore(&savefile);
        player->vxPhysics_Actor::Restore(&savefile);
        player->Restore(&savefile);
        restored = true;
    } catch (const vxFuzzError&) {
    }
    if (restored) {
        if (!FiniteState(player->GetMoveState()) || !FiniteState(player->GetSavedMoveState())) {
            __builtin_trap();
        }
        vxFile_Memory out("again");
        vxSaveGame again(&out);
        again.WriteObjectTable();
        vxClipModel::SaveTraceModels(&again);
        player->vxPhysics_Base::Save(&again);
        player->vxPhysics_Actor::Save(&again);
        player->Save(&again);
    }
    // A failed load has destroyed the entities already: the physics object must not ask them.
    player->SetSelf(nullptr);
    if (player->GetClipModel()) {
        player->UnlinkClip();
    }
    delete player;
    if (restored) {
        savefile.DeleteObjects();
    }
}

}  // namespace

vxCollisionModelManager* collisionModelManager = &fuzzModels;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    if (size < 1) {
        return 0;
    }
    if (data[0] & 1) {
        FuzzSnapshot(data + 1, size - 1);
    } else {
        FuzzRestore(data + 1, size - 1);
    }
    return 0;
}
