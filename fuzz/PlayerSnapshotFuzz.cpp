// libFuzzer target for what a client reads about a player from the server: the input is a run of
// records (a kind byte, a length byte, the bytes) applied in order to one player. Kinds: the
// entity snapshot and the state snapshot, each read against no base or against a base taken
// from the record's first half. The kind byte's upper bits choose whether the player is the
// local client's and whether its snapshot sequence jumps (a stale snapshot). A crash, a hang, a
// leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/geometry/TraceModel.h"
#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "fuzz/EntityFuzzSupport.h"
#include "fuzz/SnapshotFuzzSupport.h"
#include "game/network/NetEventQueue.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"

namespace {

enum { KIND_ENTITY, KIND_ENTITY_WITH_BASE, KIND_STATE, KIND_STATE_WITH_BASE, NUM_KINDS };

void ReadSnapshot(vxPlayer* player, int kind, const uint8_t* bytes, int length) {
    const bool withBase = kind == KIND_ENTITY_WITH_BASE || kind == KIND_STATE_WITH_BASE;
    vxFuzzSnapshot snapshot(withBase, bytes, length);
    if (kind == KIND_ENTITY || kind == KIND_ENTITY_WITH_BASE) {
        player->ReadFromSnapshot(snapshot.reader);
    } else {
        player->ReadStateFromSnapshot(snapshot.reader);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (StartFuzzGame(), true);
    (void)started;
    fuzzGame.isClient = true;
    fuzzGame.isMultiplayer = true;
    fuzzGame.isNewFrame = true;
    fuzzGame.time = 5000;
    fuzzGame.realClientTime = 5000;
    fuzzGame.entityDefBits = -8;

    vxPlayer* player = new vxPlayer;
    player->entityNumber = 1;
    player->health = 100;
    // A spawned player moves on its own physics.
    player->physics.SetSelf(player);
    vxTraceModel box;
    box.SetupBox(vxBounds(vxVec3(-16, -16, 0), vxVec3(16, 16, 74)));
    player->physics.SetClipModel(new vxClipModel(box), 1.0f);
    player->ReplacePhysicsObject(&player->physics);

    size_t pos = 0;
    while (pos + 2 <= size) {
        const int kind = data[pos] % NUM_KINDS;
        fuzzGame.localClientNum = (data[pos] & 0x40) ? 1 : 0;
        player->snapshotSequence += (data[pos] & 0x80) ? 3 : 1;
        int length = data[pos + 1];
        pos += 2;
        if (length > static_cast<int>(size - pos)) {
            length = static_cast<int>(size - pos);
        }
        try {
            ReadSnapshot(player, kind, data + pos, length);
        } catch (const std::exception&) {
        }
        pos += length;
    }
    player->ReplacePhysicsObject(nullptr);
    delete player;
    vxEvent::ClearEventList();
    return 0;
}
