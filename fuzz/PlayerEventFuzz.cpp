// libFuzzer target for the player's network events: the input is a run of records (a kind byte,
// a length byte, the bytes: event number, time and payload capped at the 128 bytes an event
// carries) delivered to one player as a client from the server. (The server's direction performs
// impulses, which reach the world: it waits for a harness with a collision world.)
// The kind byte's upper bits choose whether the player spectates and whether it is the local
// client's. A crash, a hang, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/geometry/TraceModel.h"
#include "core/lib/BitMsg.h"
#include "fuzz/EntityFuzzSupport.h"
#include "game/network/NetEventQueue.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"

namespace {

void ReceiveEvent(vxPlayer* player, bool onServer, const uint8_t* bytes, int length) {
    if (length < 5) {
        return;
    }
    int time;
    memcpy(&time, bytes + 1, 4);
    byte buffer[MAX_EVENT_PARAM_SIZE];
    int payload = length - 5;
    if (payload > MAX_EVENT_PARAM_SIZE) {
        payload = MAX_EVENT_PARAM_SIZE;
    }
    memcpy(buffer, bytes + 5, payload);
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.SetSize(payload);
    msg.BeginReading();
    if (onServer) {
        player->ServerReceiveEvent(bytes[0], time, msg);
    } else {
        player->ClientReceiveEvent(bytes[0], time, msg);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (StartFuzzGame(), true);
    (void)started;
    fuzzGame.isMultiplayer = true;
    fuzzGame.isNewFrame = true;
    fuzzGame.time = 5000;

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
        const bool onServer = false;
        fuzzGame.isClient = !onServer;
        fuzzGame.isServer = onServer;
        fuzzGame.localClientNum = (data[pos] & 0x40) ? 1 : 0;
        player->spectating = (data[pos] & 0x80) != 0;
        int length = data[pos + 1];
        pos += 2;
        if (length > static_cast<int>(size - pos)) {
            length = static_cast<int>(size - pos);
        }
        try {
            ReceiveEvent(player, onServer, data + pos, length);
        } catch (const std::exception&) {
        }
        pos += length;
    }
    player->ReplacePhysicsObject(nullptr);
    delete player;
    vxEvent::ClearEventList();
    return 0;
}
