// The targets that act on the player: gifts of items, e-mails and clearances, taking weapons,
// the level's weapon ban, stamina, the mission objective and the small player actions.
#include "core/lib/LangDict.h"
#include "framework/Common.h"
#include "game/SysCvar.h"
#include "game/entities/WorldSpawn.h"
#include "game/items/Item.h"
#include "game/movers/Target.h"
#include "game/player/Player.h"
#include "ui/UserInterface.h"

// Hands out, takes away or switches what players have when a target is activated, with the details
// read from its spawn keys. Gifts, mail, clearance, the objective and the numbered actions go to
// the local player and do nothing when there is none, while weapon removal, the weapon ban and
// stamina walk the clients with NextClientPlayer. Item gifts take the longest path: a definition
// is looked up, spawned as a real entity under a fresh name, then passed to the player.
CLASS_DECLARATION(vxTarget, vxTarget_Give)
EVENT(EV_Activate, vxTarget_Give::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_GiveEmail)
EVENT(EV_Activate, vxTarget_GiveEmail::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_GiveSecurity)
EVENT(EV_Activate, vxTarget_GiveSecurity::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_RemoveWeapons)
EVENT(EV_Activate, vxTarget_RemoveWeapons::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_EnableLevelWeapons)
EVENT(EV_Activate, vxTarget_EnableLevelWeapons::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_EnableStamina)
EVENT(EV_Activate, vxTarget_EnableStamina::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_SetPrimaryObjective)
EVENT(EV_Activate, vxTarget_SetPrimaryObjective::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_PlayerUtils)
EVENT(EV_Activate, vxTarget_PlayerUtils::Event_Activate)
END_CLASS

namespace {

// Names the given entities for the whole run of the program; never saved.
int giveNum = 0;

const int GIVE_ON_SPAWN_MS = 50;
const float WEAPON_SELECT_DELAY = 0.5f;
// The objective shown when a target names none, from the language dictionary.
const char* const DEFAULT_OBJECTIVE_TEXT = "#str_41000";

enum { PLAYER_XLOCK_ON = 4, PLAYER_ADD_POINTS = 5, PLAYER_SHOW_INFO = 7 };

}  // namespace

int vxTarget_Give::GiveNum() { return giveNum; }

void vxTarget_Give::Spawn() {
    if (spawnArgs.GetInt("onSpawn", "0")) {
        // The gift waits 50 ms after the spawn and arrives as an ordinary activation; the
        // activator may be null because Event_Activate ignores it.
        PostEventAfterMs1(&EV_Activate, GIVE_ON_SPAWN_MS, vxEventArg(static_cast<const vxEntity*>(nullptr)));
    }
}

void vxTarget_Give::Event_Activate(vxEntity*) {
    if (spawnArgs.GetInt("development", "0") && !developer.GetInteger()) {
        return;
    }
    vxPlayer* player = LocalPlayer();
    if (!player) {
        return;
    }
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("item"); kv; kv = spawnArgs.MatchPrefix("item", kv)) {
        const vxDict* def = gameLocal->LookupEntityDefDict(kv->GetValue().c_str(), false);
        if (!def) {
            continue;
        }
        // A copy, since the name and class set below must not leak into the definition that later
        // spawns use.
        vxDict dict = *def;
        if (!dict.FindKey("classname")) {
            dict.Set("classname", kv->GetValue().c_str());
        }
        // The counter is shared by these targets and rises with each attempt, so names run
        // givenitem_0, givenitem_1 and do not repeat within a run.
        dict.Set("name", FormatTempString("givenitem_%i", giveNum++));
        vxEntity* ent = nullptr;
        gameLocal->SpawnEntityFromDict(dict, &ent, true);
        // The cast needs this test: a definition may name an entity that is not an item, and that
        // one is spawned but not given.
        if (ent && ent->IsOfClass(vxItem::Type)) {
            static_cast<vxItem*>(ent)->GiveToPlayer(player);
        }
        // The local player may have gone with what the item did.
        player = LocalPlayer();
        if (!player) {
            return;
        }
    }
}

void vxTarget_GiveEmail::Event_Activate(vxEntity*) {
    vxPlayer* player = LocalPlayer();
    if (!player) {
        return;
    }
    // Without a PDA the mail is not kept for later; the target must be activated again once the
    // player has one.
    if (player->GetPDA()) {
        player->GiveEmail(spawnArgs.GetString("email"));
    } else {
        player->ShowTip(spawnArgs.GetString("text_infoTitle"), spawnArgs.GetString("text_PDANeeded"), true);
    }
}

void vxTarget_GiveSecurity::Event_Activate(vxEntity*) {
    if (vxPlayer* player = LocalPlayer()) {
        player->GiveSecurity(spawnArgs.GetString("text_security"));
    }
}

void vxTarget_RemoveWeapons::Event_Activate(vxEntity*) {
    int index = 0;
    while (vxPlayer* player = NextClientPlayer(index)) {
        for (const vxKeyValue* kv = spawnArgs.MatchPrefix("weapon"); kv; kv = spawnArgs.MatchPrefix("weapon", kv)) {
            player->RemoveWeaponByKey(kv->GetValue().c_str());
        }
        // Done once per player after the last removal, so the selection is made against the
        // weapons that remain.
        player->SelectWeapon(player->idealWeapon, true, false);
    }
}

void vxTarget_EnableLevelWeapons::Event_Activate(vxEntity*) {
    const bool disable = spawnArgs.GetInt("disable", "0") != 0;
    if (gameLocal->world) {
        // The world's key holds the ban beyond this call; the loop below reaches the clients
        // present now.
        gameLocal->world->spawnArgs.Set("no_Weapons", disable ? "1" : "0");
    }
    const vxStr weapon = spawnArgs.GetString("weapon");
    int index = 0;
    while (vxPlayer* player = NextClientPlayer(index)) {
        if (disable) {
            player->ProcessEventNow(&EV_Player_DisableWeapon);
            continue;
        }
        player->ProcessEventNow(&EV_Player_EnableWeapon);
        if (weapon.Length()) {
            player->PostEventAfterSec1(&EV_Player_SelectWeapon, WEAPON_SELECT_DELAY, vxEventArg(weapon.c_str()));
        }
    }
}

void vxTarget_EnableStamina::Event_Activate(vxEntity*) {
    const bool enable = spawnArgs.GetInt("enable", "0") != 0;
    int index = 0;
    while (vxPlayer* player = NextClientPlayer(index)) {
        // pm_stamina is one cvar for the whole game, so with several clients the value of the last
        // one stays.
        pm_stamina.SetFloat(enable ? player->spawnArgs.GetFloat("pm_stamina", "0") : 0.0f);
    }
}

void vxTarget_SetPrimaryObjective::Event_Activate(vxEntity*) {
    vxPlayer* player = LocalPlayer();
    if (!player || !player->pdaGui) {
        return;
    }
    const char* text = spawnArgs.GetString("text");
    // The key's presence decides, not its length: an empty "text" sets an empty objective, an
    // absent one brings the default. With no dictionary the raw id is shown.
    if (!spawnArgs.FindKey("text")) {
        vxLangDict* strings = common ? common->GetLanguageDict() : nullptr;
        text = strings ? strings->GetString(DEFAULT_OBJECTIVE_TEXT) : DEFAULT_OBJECTIVE_TEXT;
    }
    player->pdaGui->SetStateString("missionobjective", text);
}

void vxTarget_PlayerUtils::Event_Activate(vxEntity*) {
    vxPlayer* player = LocalPlayer();
    // An absent key must stop here, as it would read as 0 and reach the default branch, which
    // releases the position lock.
    if (!player || !spawnArgs.FindKey("actionId")) {
        return;
    }
    switch (spawnArgs.GetInt("actionId", "0")) {
        case PLAYER_XLOCK_ON: player->SetXPositionLock(true); break;
        case PLAYER_ADD_POINTS: player->AddPoints(spawnArgs.GetInt("score", "0")); break;
        case PLAYER_SHOW_INFO: {
            const char* info = spawnArgs.GetString("infoText");
            if (info[0]) {
                player->ShowInfo(info, spawnArgs.GetFloat("time", "6"));
            }
            break;
        }
        default: player->SetXPositionLock(false); break;
    }
}
