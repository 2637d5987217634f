// The weapon's share of the client/server game: its snapshot fields, the reload and skin network
// events and the client's think.
#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "framework/decls/DeclManager.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"

namespace {

// A reload start older than this is dropped: the reload it announced is over.
const int MAX_RELOAD_EVENT_AGE = 999;

void SetScriptBool(int* var, bool value) {
    if (var) {
        *var = value;
    }
}

}  // namespace

void vxWeapon::WriteToSnapshot(vxBitMsgDelta& msg) const {
    msg.WriteBits(ammoClip, -ASYNC_AMMO_CLIP_BITS);
    msg.WriteBits(lightOn, 1);
    msg.WriteBits(isFiring, 1);
}

void vxWeapon::ReadFromSnapshot(vxBitMsgDelta& msg) {
    ammoClip = msg.ReadBits(-ASYNC_AMMO_CLIP_BITS);
    const bool snapshotLight = msg.ReadBits(1) != 0;
    isFiring = msg.ReadBits(1) != 0;

    // Another player's weapon follows the server's firing; the local player's runs its own.
    if (owner && owner->entityNumber != gameLocal->localClientNum && WEAPON_NETFIRING) {
        if (!*WEAPON_NETFIRING && isFiring) {
            idealState = "Fire";
        } else if (*WEAPON_NETFIRING && !isFiring) {
            idealState = "Idle";
        }
        *WEAPON_NETFIRING = isFiring;
    }

    // The script toggles the light in answer; lightOn follows from it.
    if (snapshotLight != lightOn && isLinked) {
        SetScriptBool(WEAPON_RELOAD, true);
    }
}

// The skin of a server's skin number; none for -1, and none with a warning for a number that
// names no skin declaration here.
const vxDeclSkin* vxWeapon::SkinFromServer(int wireIndex) const {
    if (wireIndex == -1) {
        return nullptr;
    }
    const int index = gameLocal->ClientRemapDecl(DECL_SKIN, wireIndex);
    if (!declManager || index < 0 || index >= declManager->GetNumDecls(DECL_SKIN)) {
        gameLocal->PrintWarning("weapon '%s': the server's skin %d is no skin declaration", Name(), wireIndex);
        return nullptr;
    }
    return declManager->SkinByIndex(index, true);
}

bool vxWeapon::ClientReceiveEvent(int event, int time, const vxBitMsg& msg) {
    switch (event) {
        case EVENT_RELOAD: {
            // The sender's time is outside input: the age is taken in 64 bits.
            const long long age = static_cast<long long>(gameLocal->time) - time;
            if (age <= MAX_RELOAD_EVENT_AGE) {
                SetScriptBool(WEAPON_NETRELOAD, true);
                SetScriptBool(WEAPON_NETENDRELOAD, false);
            }
            return true;
        }
        case EVENT_ENDRELOAD: SetScriptBool(WEAPON_NETENDRELOAD, true); return true;
        case EVENT_CHANGESKIN:
            renderEntity.customSkin = SkinFromServer(msg.ReadLong());
            RefreshVisuals();
            return true;
        default: return vxEntity::ClientReceiveEvent(event, time, msg);
    }
}

void vxWeapon::ClientThink() { UpdateAnimation(); }
