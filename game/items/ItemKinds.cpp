// The item kinds: powerups, video discs, PDAs, the inventory remover and the objective completion.
#include "game/items/ItemKinds.h"

#include "game/SaveGame.h"
#include "game/player/Player.h"
#include "ui/UserInterface.h"

CLASS_DECLARATION(vxItem, vxItemPowerup)
END_CLASS

CLASS_DECLARATION(vxItem, vxVideoCDItem)
END_CLASS

CLASS_DECLARATION(vxItem, vxPDAItem)
END_CLASS

CLASS_DECLARATION(vxEntity, vxItemRemover)
EVENT(EV_Activate, vxItemRemover::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxItemRemover, vxObjectiveComplete)
EVENT(EV_Activate, vxObjectiveComplete::Event_Activate)
EVENT(EV_GetPlayerPos, vxObjectiveComplete::Event_GetPlayerPos)
EVENT(EV_HideObjective, vxObjectiveComplete::Event_HideObjective)
END_CLASS

namespace {

// The objective window stays up until the player is further than this from where it stood.
const float OBJECTIVE_WALK_AWAY = 64.0f;
const int OBJECTIVE_SETTLE_MS = 2000;
const int OBJECTIVE_CHECK_MS = 100;

vxPlayer* LocalPlayer() { return static_cast<vxPlayer*>(gameLocal->LocalPlayer()); }

}  // namespace

void vxItemPowerup::Spawn() {
    powerupTime = spawnArgs.GetInt("time", "30");
    powerupType = spawnArgs.GetInt("type", "0");
}

void vxItemPowerup::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(powerupTime);
    savefile->WriteInt(powerupType);
}

void vxItemPowerup::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(powerupTime);
    savefile->ReadInt(powerupType);
}

bool vxItemPowerup::GiveToPlayer(vxPlayer* player) {
    if (!player || player->spectating) {
        return false;
    }
    player->GivePowerUp(powerupType, powerupTime * 1000);
    return true;
}

bool vxVideoCDItem::GiveToPlayer(vxPlayer* player) {
    const char* video = spawnArgs.GetString("video", "");
    if (player && video[0]) {
        player->GiveVideo(video, &spawnArgs);
    }
    return true;
}

bool vxPDAItem::GiveToPlayer(vxPlayer* player) {
    if (player) {
        player->GivePDA(spawnArgs.GetString("pda_name", ""), &spawnArgs);
    }
    return true;
}

void vxItemRemover::RemoveItem(vxPlayer* player) {
    const char* remove = spawnArgs.GetString("remove", "");
    if (!remove[0]) {
        return;
    }
    vxList<vxDict*>& items = player->inventory.items;
    for (int i = 0; i < items.Num(); i++) {
        const char* name = items[i]->GetString("inv_name", "");
        if (name[0] && vxStr::CompareNoCase(name, remove) == 0) {
            vxDict* item = items[i];
            items.RemoveIndex(i);
            delete item;
            return;
        }
    }
}

void vxItemRemover::Event_Activate(vxEntity* activator) {
    if (activator && activator->IsOfClass(vxPlayer::Type)) {
        RemoveItem(static_cast<vxPlayer*>(activator));
    }
}

void vxObjectiveComplete::Spawn() {
    spawnArgs.Set("objEnabled", "0");
    Hide();
}

void vxObjectiveComplete::Save(vxSaveGame* savefile) const { savefile->WriteVec3(playerPosition); }

void vxObjectiveComplete::Restore(vxRestoreGame* savefile) { savefile->ReadVec3(playerPosition); }

void vxObjectiveComplete::Event_Activate(vxEntity*) {
    vxPlayer* player = LocalPlayer();
    if (!spawnArgs.GetBool("objEnabled", "0") || !player) {
        return;
    }
    player->RemoveInventoryItemByName(spawnArgs.GetString("remove", ""));
    if (spawnArgs.FindKey("inv_objective") && player->hud) {
        player->hud->SetStateString("objective", "2");
        player->hud->SetStateString("objectivetext", spawnArgs.GetString("objectivetext", ""));
        player->hud->SetStateString("objectivetitle", spawnArgs.GetString("objectivetitle", ""));
        player->CompleteObjective(spawnArgs.GetString("objectivetitle", ""));
        PostEventAfterMs(&EV_GetPlayerPos, OBJECTIVE_SETTLE_MS);
    }
}

void vxObjectiveComplete::Event_GetPlayerPos() {
    if (vxPlayer* player = LocalPlayer()) {
        playerPosition = player->PhysicsObject()->GetOrigin();
        PostEventAfterMs1(&EV_HideObjective, OBJECTIVE_CHECK_MS, player);
    }
}

void vxObjectiveComplete::Event_HideObjective(vxEntity*) {
    vxPlayer* player = LocalPlayer();
    if (!player) {
        return;
    }
    const vxVec3 moved = player->PhysicsObject()->GetOrigin() - playerPosition;
    const float lengthSqr = moved.LengthSqr();
    const float distance = lengthSqr > 0.0f ? lengthSqr * vxMath::RSqrt(lengthSqr) : 0.0f;
    if (distance > OBJECTIVE_WALK_AWAY) {
        if (player->hud) {
            player->hud->HandleNamedEvent("closeObjective");
        }
        PostEventAfterMs(&EV_ImmediateRemove, 0);
    } else {
        PostEventAfterMs1(&EV_HideObjective, OBJECTIVE_CHECK_MS, player);
    }
}
