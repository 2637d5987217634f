// The per-client snapshot records: an entity's acknowledged state, the base of the next delta,
// and a snapshot waiting for its acknowledgement with the states it carried.
#ifndef VX_GAME_NETWORK_NETENTITYSTATE_H
#define VX_GAME_NETWORK_NETENTITYSTATE_H

#include "core/lib/BitMsg.h"
#include "game/EntityLimits.h"
#include "game/network/SnapshotStates.h"

const int MAX_ENTITY_STATE_SIZE = 512;
const int ENTITY_PVS_WORDS = (MAX_GENTITIES + 31) >> 5;

struct vxNetEntityState {
    int entityNumber;
    vxBitMsg state;  // over stateBuf
    byte stateBuf[MAX_ENTITY_STATE_SIZE];
};

struct vxClientSnapshot {
    int sequence;
    // Kept through the snapshot pool's free list, so that the oldest snapshot's storage serves
    // the newest.
    vxSnapshotStates states;
    int pvs[ENTITY_PVS_WORDS];  // bit n % 32 of word n / 32 is entity n
    vxClientSnapshot* next;     // in the client's list, newest first
};

#endif
