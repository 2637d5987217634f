// The target base, the family's internal events and the simple targets: enabling triggers,
// secrets, the lock-path flag, plat positions, removing, showing, hiding, damaging, door locks
// and the level music.
#include "game/movers/Target.h"

#include "game/SaveGame.h"
#include "game/movers/BinaryMover.h"
#include "game/movers/Trigger.h"
#include "game/player/Player.h"

// The restore event keeps the name maps and scripts have always posted it by.
const vxEventDef EV_RestoreInfluence("<RestoreInfluece>", nullptr);
const vxEventDef EV_GatherEntities("<GatherEntities>", nullptr);
// The letters give the argument types, a float and an int, and must match the parameters of the
// handler, Event_Flash(float, int).
const vxEventDef EV_Flash("<Flash>", "fd");
const vxEventDef EV_ClearFlash("<ClearFlash>", "f");
const vxEventDef EV_TipOff("<TipOff>", nullptr);
const vxEventDef EV_RestoreVolume("<RestoreVolume>", nullptr);

CLASS_DECLARATION(vxEntity, vxTarget)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_Remove)
EVENT(EV_Activate, vxTarget_Remove::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_Show)
EVENT(EV_Activate, vxTarget_Show::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_Show_Repeat)
EVENT(EV_Activate, vxTarget_Show_Repeat::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_Hide_Repeat)
EVENT(EV_Activate, vxTarget_Hide_Repeat::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_Damage)
EVENT(EV_Activate, vxTarget_Damage::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_LockDoor)
EVENT(EV_Activate, vxTarget_LockDoor::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_StopMusic)
EVENT(EV_Activate, vxTarget_StopMusic::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_EnableTargets)
EVENT(EV_Activate, vxTarget_EnableTargets::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_Secret)
EVENT(EV_Activate, vxTarget_Secret::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_NoLockPath)
EVENT(EV_Activate, vxTarget_NoLockPath::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_SetPlatPos)
EVENT(EV_Activate, vxTarget_SetPlatPos::Event_Activate)
END_CLASS

vxPlayer* vxTarget::LocalPlayer() {
    vxEntity* ent = gameLocal->LocalPlayer();
    // The class check guards the cast: a local entity of another class also yields null.
    return ent && ent->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(ent) : nullptr;
}

// The index is moved past a slot before its entity is returned, so the caller's next call resumes
// behind it. With three clients and slot 1 empty, the calls return slot 0 (index now 1), slot 2
// (index now 3), then null. A negative index ends the walk at once.
vxPlayer* vxTarget::NextClientPlayer(int& index) {
    while (index >= 0 && index < gameLocal->numClients && index < MAX_GENTITIES) {
        vxEntity* ent = gameLocal->entities[index++];
        if (ent && ent->IsOfClass(vxPlayer::Type)) {
            return static_cast<vxPlayer*>(ent);
        }
    }
    return nullptr;
}

// Removal is posted, not done on the spot, so no entity disappears while this loop is still
// walking the targets. The remover then queues itself and works only once.
void vxTarget_Remove::Event_Activate(vxEntity*) {
    for (int i = 0; i < targets.Num(); i++) {
        if (vxEntity* ent = LiveTarget(i)) {
            ent->PostEventAfterMs(&EV_ImmediateRemove, 0);
        }
    }
    PostEventAfterMs(&EV_ImmediateRemove, 0);
}

void vxTarget_Show::Event_Activate(vxEntity*) {
    for (int i = 0; i < targets.Num(); i++) {
        if (vxEntity* ent = LiveTarget(i)) {
            ent->Show();
        }
    }
    // This makes it a one-time target; vxTarget_Show_Repeat differs only in staying in the map.
    PostEventAfterMs(&EV_ImmediateRemove, 0);
}

void vxTarget_Show_Repeat::Event_Activate(vxEntity*) {
    for (int i = 0; i < targets.Num(); i++) {
        if (vxEntity* ent = LiveTarget(i)) {
            ent->Show();
        }
    }
}

void vxTarget_Hide_Repeat::Event_Activate(vxEntity*) {
    for (int i = 0; i < targets.Num(); i++) {
        if (vxEntity* ent = LiveTarget(i)) {
            ent->Hide();
        }
    }
}

// This entity is passed as both sources of the damage, so the activator plays no part in it.
// Without "def_damage" the targets take "damage_generic".
void vxTarget_Damage::Event_Activate(vxEntity*) {
    const vxStr damage = spawnArgs.GetString("def_damage", "damage_generic");
    for (int i = 0; i < targets.Num(); i++) {
        if (vxEntity* ent = LiveTarget(i)) {
            ent->Damage(this, this, vxVec3(0.0f, 0.0f, 0.0f), damage.c_str(), 1.0f, -1);
        }
    }
}

// Each door is switched by its own state, not by a state kept here. With "locked" at 2, a locked
// door is set to 0 and an unlocked one to 2, so a mixed group swaps over. Targets that aren't
// doors are passed over.
void vxTarget_LockDoor::Event_Activate(vxEntity*) {
    const int level = spawnArgs.GetInt("locked", "1");
    for (int i = 0; i < targets.Num(); i++) {
        vxEntity* ent = LiveTarget(i);
        if (!ent || !ent->IsOfClass(vxDoor::Type)) {
            continue;
        }
        vxDoor* door = static_cast<vxDoor*>(ent);
        door->Lock(door->IsLocked() ? 0 : level);
    }
}

void vxTarget_StopMusic::Event_Activate(vxEntity*) { gameLocal->StopMusic(); }

vxTarget_EnableTargets::vxTarget_EnableTargets() : toggle(false), enable(false) {}

void vxTarget_EnableTargets::Spawn() {
    toggle = spawnArgs.GetInt("toggle", "0") != 0;
    enable = spawnArgs.GetInt("enable", "1") != 0;
}

// The enable flag has to be saved because a toggling target changes it during play, after which it
// may no longer agree with its key.
void vxTarget_EnableTargets::Save(vxSaveGame* savefile) const {
    savefile->WriteBool(toggle);
    savefile->WriteBool(enable);
}

void vxTarget_EnableTargets::Restore(vxRestoreGame* savefile) {
    savefile->ReadBool(toggle);
    savefile->ReadBool(enable);
}

void vxTarget_EnableTargets::Event_Activate(vxEntity*) {
    // The event is chosen once, so all targets of one activation get the same one. With "toggle"
    // and "enable" both 1, the first activation sends EV_Enable, the second EV_Disable, and so on.
    const vxEventDef* ev = enable ? &EV_Enable : &EV_Disable;
    for (int i = 0; i < targets.Num(); i++) {
        vxEntity* ent = LiveTarget(i);
        // Targets that have no handler for the event are left out, so mixed target lists are
        // allowed.
        if (ent && ent->RespondsTo(*ev)) {
            ent->ProcessEventNow(ev);
        }
    }
    // Flipped after the loop, so the change first shows at the next activation.
    if (toggle) {
        enable = !enable;
    }
}

vxTarget_Secret::vxTarget_Secret() : found(false) {}

// Secrets are counted as they spawn, which gives the total whether or not they are ever found.
void vxTarget_Secret::Spawn() { gameLocal->numSecrets++; }

// Saving the flag keeps a secret already found from being credited again after a load.
void vxTarget_Secret::Save(vxSaveGame* savefile) const { savefile->WriteBool(found); }

void vxTarget_Secret::Restore(vxRestoreGame* savefile) { savefile->ReadBool(found); }

void vxTarget_Secret::Event_Activate(vxEntity*) {
    if (found) {
        return;
    }
    // Set before the player is looked up: an activation with no local player still uses the secret
    // up, and later ones credit nobody.
    found = true;
    if (vxPlayer* player = LocalPlayer()) {
        player->FoundSecret();
    }
}

void vxTarget_NoLockPath::Event_Activate(vxEntity*) {
    // Flips the key on this target itself: a missing or zero "allowLock" becomes "1", any other
    // number "0".
    spawnArgs.Set("allowLock", FormatTempString("%i", spawnArgs.GetInt("allowLock", "0") == 0 ? 1 : 0));
}

void vxTarget_SetPlatPos::Event_Activate(vxEntity*) {
    // vxPlat's handler takes 0, the default here, as a request to go up and any other value as one
    // to go down. A plat already at or heading for the wanted end ignores it.
    const int pos = spawnArgs.GetInt("useDestPos", "0");
    for (int i = 0; i < targets.Num(); i++) {
        vxEntity* ent = LiveTarget(i);
        if (ent && ent->RespondsTo(EV_Plat_GoToPos)) {
            ent->ProcessEventNow1(&EV_Plat_GoToPos, vxEventArg(pos));
        }
    }
}
