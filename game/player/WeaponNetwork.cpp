// The weapon's share of the client/server game: its snapshot fields, the reload and skin network
// events and the client's think.
#include "game/player/Weapon.h"

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"

void vxWeapon::WriteToSnapshot(vxBitMsgDelta&) const {}

void vxWeapon::ReadFromSnapshot(vxBitMsgDelta&) {}

bool vxWeapon::ClientReceiveEvent(int event, int time, const vxBitMsg& msg) {
    return vxEntity::ClientReceiveEvent(event, time, msg);
}

void vxWeapon::ClientThink() {}
