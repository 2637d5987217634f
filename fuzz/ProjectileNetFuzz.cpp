// libFuzzer target for what a client reads about a projectile from the server: the input is a
// run of records (a kind byte, a length byte, the bytes) applied in order to one client
// projectile with an owner among the fuzz entities. Kinds: the snapshot through ReadFromSnapshot
// (against no base or a base taken from the record's first half), the impact effect (event 2)
// through ClientReceiveEvent, and a frame of the client's think. A crash, a hang, a leak or
// undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "fuzz/EntityFuzzSupport.h"
#include "fuzz/SnapshotFuzzSupport.h"
#include "game/items/Projectile.h"
#include "game/network/NetEventQueue.h"

namespace {

enum { KIND_SNAPSHOT, KIND_SNAPSHOT_WITH_BASE, KIND_EVENT, KIND_THINK, NUM_KINDS };

void ReceiveEvent(vxProjectile* p, const uint8_t* bytes, int length) {
    byte buffer[MAX_EVENT_PARAM_SIZE];
    memcpy(buffer, bytes, length);
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.SetSize(length);
    msg.BeginReading();
    p->ClientReceiveEvent(vxProjectile::EVENT_DAMAGE_EFFECT, fuzzGame.time, msg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (StartFuzzGame(), true);
    (void)started;
    SpawnFuzzEntities(nullptr);
    fuzzGame.isClient = true;
    fuzzGame.isNewFrame = true;
    fuzzGame.time = 5000;
    fuzzGame.realClientTime = 5000;
    fuzzGame.localClientNum = 0;

    // No clip model: a client's body flies without the clip world this target does not have.
    vxDict args;
    args.Set("classname", "projectile_fuzz");
    args.Set("mass", "1");
    args.Set("velocity", "300 0 0");
    args.Set("fuse", "2");
    args.Set("detonate_on_world", "1");
    args.Set("snd_explode", "boom");
    args.Set("mtr_explode_light_shader", "lights/boom");
    args.Set("explode_light_radius", "64");
    args.Set("mtr_wound", "marks/hole");
    vxEntity* ent = fuzzGame.CreateEntityInstance(vxProjectile::Type, &args);
    vxProjectile* p = static_cast<vxProjectile*>(ent);

    size_t pos = 0;
    while (p && pos + 2 <= size) {
        const int kind = data[pos] % NUM_KINDS;
        int length = data[pos + 1];
        pos += 2;
        if (length > static_cast<int>(size - pos)) {
            length = static_cast<int>(size - pos);
        }
        const int capped = length < MAX_EVENT_PARAM_SIZE ? length : MAX_EVENT_PARAM_SIZE;
        try {
            if (kind == KIND_EVENT) {
                ReceiveEvent(p, data + pos, capped);
            } else if (kind == KIND_THINK) {
                fuzzGame.time += 16;
                p->ClientThink();
            } else {
                ReadFuzzSnapshot(p, kind == KIND_SNAPSHOT_WITH_BASE, data + pos, capped);
            }
        } catch (const std::exception&) {
        }
        pos += length;
    }
    fuzzGame.isClient = false;
    RemoveFuzzEntities();
    return 0;
}
