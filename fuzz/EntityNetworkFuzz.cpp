// libFuzzer target for what a client reads about entities from the server: the input is a
// run of records (a kind byte, a length byte, the bytes) applied in order to a table of four
// plain entities. Kinds: an entity network event (event number, time and payload, capped at
// the 128 bytes an event carries) through ClientReceiveEvent, and the bind, colour and GUI
// state snapshot fields through their readers, so that bind loops and unbinds follow each
// other. A crash, a hang, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "fuzz/EntityFuzzSupport.h"
#include "game/network/NetEventQueue.h"

namespace {

enum { KIND_EVENT, KIND_BIND, KIND_COLOR, KIND_GUI, NUM_KINDS };

// Reads one snapshot field from the bytes as the delta of an empty base.
void ReadSnapshot(vxEntity* ent, int kind, const uint8_t* bytes, int length) {
    byte buffer[MAX_EVENT_PARAM_SIZE];
    memcpy(buffer, bytes, length);
    vxBitMsg delta;
    delta.Init(buffer, sizeof(buffer));
    delta.SetSize(length);
    delta.BeginReading();
    vxBitMsgDelta reader;
    reader.InitReading(nullptr, nullptr, &delta);
    switch (kind) {
        case KIND_BIND: ent->ReadBindFromSnapshot(reader); break;
        case KIND_COLOR: ent->ReadColorFromSnapshot(reader); break;
        default: ent->ReadGuiFromSnapshot(reader); break;
    }
}

void ReceiveEvent(vxEntity* ent, const uint8_t* bytes, int length) {
    if (length < 5) {
        return;
    }
    int time;
    memcpy(&time, bytes + 1, 4);
    byte buffer[MAX_EVENT_PARAM_SIZE];
    const int payload = length - 5;
    memcpy(buffer, bytes + 5, payload);
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.SetSize(payload);
    msg.BeginReading();
    ent->ClientReceiveEvent(bytes[0], time, msg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (StartFuzzGame(), true);
    (void)started;
    fuzzGame.isClient = true;
    fuzzGame.isNewFrame = true;
    fuzzGame.time = 5000;
    fuzzGame.realClientTime = 5000;
    vxFuzzGui gui;
    SpawnFuzzEntities(&gui);

    size_t pos = 0;
    while (pos + 2 <= size) {
        const int kind = data[pos] % NUM_KINDS;
        vxEntity* ent = fuzzGame.entities[FUZZ_FIRST_ENTITY + (data[pos] / NUM_KINDS) % FUZZ_NUM_ENTITIES];
        int length = data[pos + 1];
        pos += 2;
        if (length > static_cast<int>(size - pos)) {
            length = static_cast<int>(size - pos);
        }
        const int used = length;
        if (length > MAX_EVENT_PARAM_SIZE + 5) {
            length = MAX_EVENT_PARAM_SIZE + 5;
        }
        try {
            if (kind == KIND_EVENT) {
                ReceiveEvent(ent, data + pos, length);
            } else {
                ReadSnapshot(ent, kind, data + pos, length < MAX_EVENT_PARAM_SIZE ? length : MAX_EVENT_PARAM_SIZE);
            }
        } catch (const std::exception&) {
        }
        pos += used;
    }
    RemoveFuzzEntities();
    return 0;
}
