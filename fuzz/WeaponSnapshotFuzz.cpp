// libFuzzer target for what a client reads about a weapon from the server: the input is a run
// of records (a kind byte, a length byte, the bytes) applied in order to one weapon with an
// owner. Kinds: a network event (event number, time and payload, capped at the 128 bytes an
// event carries) through ClientReceiveEvent, and the snapshot through ReadFromSnapshot, read
// against no base or against a base taken from the record's first half. The kind byte's upper
// bits choose whether the owner is the local client and whether the script variables are
// bound. A crash, a hang, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "fuzz/EntityFuzzSupport.h"
#include "fuzz/SnapshotFuzzSupport.h"
#include "game/network/NetEventQueue.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"

namespace {

enum { KIND_EVENT, KIND_SNAPSHOT, KIND_SNAPSHOT_WITH_BASE, NUM_KINDS };

// The nine booleans a weapon script holds.
int scriptBools[9];

void BindScriptVariables(vxWeapon* weapon, bool bound) {
    int** vars[] = {&weapon->WEAPON_ATTACK,       &weapon->WEAPON_RELOAD,      &weapon->WEAPON_SPECIAL,
                    &weapon->WEAPON_SPECIAL_HOLD, &weapon->WEAPON_NETRELOAD,   &weapon->WEAPON_NETENDRELOAD,
                    &weapon->WEAPON_NETFIRING,    &weapon->WEAPON_RAISEWEAPON, &weapon->WEAPON_LOWERWEAPON};
    for (int i = 0; i < 9; i++) {
        *vars[i] = bound ? &scriptBools[i] : nullptr;
    }
    weapon->isLinked = bound;
}

void ReceiveEvent(vxWeapon* weapon, const uint8_t* bytes, int length) {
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
    weapon->ClientReceiveEvent(bytes[0], time, msg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (StartFuzzGame(), true);
    (void)started;
    fuzzGame.isClient = true;
    fuzzGame.isNewFrame = true;
    fuzzGame.time = 5000;
    fuzzGame.realClientTime = 5000;
    fuzzGame.localClientNum = 0;
    memset(scriptBools, 0, sizeof(scriptBools));

    // The owner is only read: a player that was never spawned will do.
    vxPlayer* owner = new vxPlayer;
    owner->entityNumber = 1;
    vxWeapon* weapon = new vxWeapon;
    weapon->owner = owner;

    size_t pos = 0;
    while (pos + 2 <= size) {
        const int kind = data[pos] % NUM_KINDS;
        fuzzGame.localClientNum = (data[pos] & 0x40) ? 1 : 0;
        BindScriptVariables(weapon, (data[pos] & 0x80) == 0);
        int length = data[pos + 1];
        pos += 2;
        if (length > static_cast<int>(size - pos)) {
            length = static_cast<int>(size - pos);
        }
        const int used = length;
        try {
            if (kind == KIND_EVENT) {
                ReceiveEvent(weapon, data + pos, length < MAX_EVENT_PARAM_SIZE + 5 ? length : MAX_EVENT_PARAM_SIZE + 5);
            } else {
                ReadFuzzSnapshot(weapon, kind == KIND_SNAPSHOT_WITH_BASE, data + pos,
                                 length < MAX_EVENT_PARAM_SIZE ? length : MAX_EVENT_PARAM_SIZE);
            }
        } catch (const std::exception&) {
        }
        pos += used;
    }
    BindScriptVariables(weapon, false);
    weapon->owner = nullptr;
    delete weapon;
    delete owner;
    vxEvent::ClearEventList();
    return 0;
}
