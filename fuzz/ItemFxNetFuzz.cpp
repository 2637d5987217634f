// libFuzzer target for what a client reads about items and effects from the server: the input's
// first byte picks a waiting item, a moveable item or a running effect; the rest is a run of
// records (a kind byte, a length byte, the bytes) applied in order to it. Kinds: the snapshot
// through ReadFromSnapshot (against no base or a base taken from the record's first half), a
// network event 2, 3 or 4 (the record's first byte picks it) with the rest as payload, and a
// frame of the client's think. A crash, a hang, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "fuzz/ItemFxFuzzSupport.h"
#include "fuzz/SnapshotFuzzSupport.h"
#include "game/network/NetEventQueue.h"

namespace {

enum { KIND_SNAPSHOT, KIND_SNAPSHOT_WITH_BASE, KIND_EVENT, KIND_THINK, NUM_KINDS };

void ReceiveEvent(vxEntity* ent, const uint8_t* bytes, int length) {
    if (length < 1) {
        return;
    }
    byte buffer[MAX_EVENT_PARAM_SIZE];
    memcpy(buffer, bytes + 1, length - 1);
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.SetSize(length - 1);
    msg.BeginReading();
    ent->ClientReceiveEvent(vxItem::EVENT_PICKUP + bytes[0] % 3, fuzzGame.time, msg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (StartItemFxFuzz(), true);
    (void)started;
    if (size < 1) {
        return 0;
    }
    SpawnFuzzEntities(nullptr);
    fuzzGame.clip.Init();
    fuzzGame.time = 5000;
    fuzzGame.realClientTime = 5000;
    fuzzGame.random.SetSeed(0);
    vxEntity* ent = SpawnSubject(data[0] % FUZZ_NUM_SUBJECTS);
    fuzzGame.isClient = true;
    fuzzGame.isNewFrame = true;
    fuzzGame.localClientNum = 0;

    size_t pos = 1;
    while (ent && pos + 2 <= size) {
        const int kind = data[pos] % NUM_KINDS;
        int length = data[pos + 1];
        pos += 2;
        if (length > static_cast<int>(size - pos)) {
            length = static_cast<int>(size - pos);
        }
        const int capped = length < MAX_EVENT_PARAM_SIZE ? length : MAX_EVENT_PARAM_SIZE;
        try {
            if (kind == KIND_EVENT) {
                ReceiveEvent(ent, data + pos, capped);
            } else if (kind == KIND_THINK) {
                fuzzGame.time += 16;
                fuzzGame.realClientTime = fuzzGame.time;
                ent->ClientThink();
            } else {
                ReadFuzzSnapshot(ent, kind == KIND_SNAPSHOT_WITH_BASE, data + pos, capped);
            }
        } catch (const std::exception&) {
        }
        pos += length;
    }
    fuzzGame.isClient = false;
    RemoveFuzzEntities();
    fuzzGame.clip.Shutdown();
    return 0;
}
