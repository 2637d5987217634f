// The HUD: the keys and events the player writes into its GUI each frame and think, the tip,
// info, objective and audio-log windows, the statistics screen and the HUD's script events.
// The GUI definition decides what any of it looks like.
#include <climits>
#include <cstdio>

#include "framework/CVarSystem.h"
#include "game/SysCvar.h"
#include "game/gamesys/GameTime.h"
#include "game/mp/MultiplayerGame.h"
#include "game/player/Player.h"
#include "game/script/ScriptThread.h"
#include "ui/UserInterface.h"

namespace {

const int SOUND_CHANNEL_ANY = 0;
const int SOUND_CHANNEL_ITEM = 7;
// The sound-shader flag of "private": only the hearing player hears it.
const int SOUND_PRIVATE = 1;
const int TIP_TIME_MS = 10000;
const int PICKUP_LINES = 5;
const int PICKUP_LINE_MS = 400;
const int PICKUP_GROUP_MS = 2000;
const int AIM_FADE_MS = 2000;

// Ties a GUI key to a fixed place in the inventory's ammo array, so these counts are shown
// whatever weapon is held.
struct vxFixedAmmoKey {
    const char* key;
    int ammoIndex;
};
const vxFixedAmmoKey FIXED_AMMO_KEYS[] = {{"player_ammo_bullets", 4},
                                          {"player_ammo_shells", 5},
                                          {"player_ammo_cells", 3},
                                          {"player_ammo_cubecharge", 2},
                                          {"player_ammo_exp", 1}};

// The buffer takes the longest int, "-2147483648", which is 11 characters and the terminator.
void SetIntText(vxUserInterface* gui, const char* key, int value) {
    char text[16];
    snprintf(text, sizeof(text), "%i", value);
    gui->SetStateString(key, text);
}

// The format must hold exactly one int conversion, and the finished name is cut at 31 characters.
void NamedEvent(vxUserInterface* gui, const char* fmt, int n) {
    char name[32];
    snprintf(name, sizeof(name), fmt, n);
    gui->HandleNamedEvent(name);
}

// Two digits for a clock field.
void ClockField(char (&out)[16], int value) { snprintf(out, sizeof(out), value > 9 ? "%d" : "0%d", value); }

// Client numbers double as indexes into the entity list. An out-of-range number such as -1, an
// empty place or an entity of another class gives null, so callers can pass an unchecked client
// number.
vxPlayer* ClientPlayer(int client) {
    if (client < 0 || client >= MAX_CLIENTS) {
        return nullptr;
    }
    vxEntity* ent = gameLocal->entities[client];
    return ent && ent->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(ent) : nullptr;
}

}  // namespace

// Nothing is drawn without a weapon, under an influence, through another camera or with the HUD
// switched off. The pulses that RefreshHudStats would clear therefore stay pending until the HUD
// is drawn again.
void vxPlayer::DrawHudOverlay(vxUserInterface* hudGui) {
    const bool influenced = influenceMaterial || influenceEntity.GetEntity();
    vxWeapon* ent = weapon.GetEntity();
    if (!ent || influenced || externalCamera.GetEntity() || gameLocal->GetCamera() || !hudGui || !g_showHud.GetBool()) {
        return;
    }
    // The state and the weapon's own GUI are brought up to date before the redraw, so the picture
    // shows this frame's values.
    RefreshHudStats(hudGui);
    hudGui->SetStateInt("s_debug", cvarSystem ? cvarSystem->GetCVarInteger("s_showLevelMeter") : 0);
    ent->UpdateGUI();
    hudGui->Redraw(gameLocal->realClientTime);
    // The crosshair is drawn after the HUD and so lies over it.
    if (g_mouselook.GetBool() && cursor && ent->ShowCrosshair()) {
        cursor->Redraw(gameLocal->realClientTime);
    }
}

void vxPlayer::RefreshHudStats(vxUserInterface* hudGui) {
    chargeCount = spawnArgs.GetInt("charge_amount", "0");
    const float maxStamina = pm_stamina.GetFloat();
    // A maximum of 0 means stamina is not in use: the bar shows a full 100, and the division below
    // is avoided. Otherwise 45 of 60 shows as 75.
    const bool noStamina = maxStamina == 0.0f;
    // A death leaves the health below 0 by the killing blow; the HUD shows none left.
    hudGui->SetStateInt("player_health", health > 0 ? health : 0);
    hudGui->SetStateInt("player_stamina", noStamina ? 100 : static_cast<int>(stamina * 100.0f / maxStamina));
    hudGui->SetStateInt("player_charges", chargeCount);
    hudGui->SetStateInt("player_armor", inventory.armor);
    hudGui->SetStateInt("player_hr", heartRate);
    hudGui->SetStateInt("player_nostamina", noStamina ? 1 : 0);
    hudGui->SetStateInt("player_lives", numLives);
    hudGui->SetStateInt("player_score", score);
    hudGui->HandleNamedEvent("updateArmorHealthAir");

    // The pulse flags here and below are one-shot: each is cleared once its event has been sent,
    // so one change flashes once. A gain and a drain of health send the same GUI event and differ
    // in the sound.
    if (healthPulse) {
        hudGui->HandleNamedEvent("healthPulse");
        PlaySoundByKey("snd_healthpulse", SOUND_CHANNEL_ITEM, 0, false, nullptr);
        healthPulse = false;
    }
    if (healthTake) {
        hudGui->HandleNamedEvent("healthPulse");
        PlaySoundByKey("snd_healthtake", SOUND_CHANNEL_ITEM, 0, false, nullptr);
        healthTake = false;
    }
    if (inventory.ammoPulse) {
        hudGui->HandleNamedEvent("ammoPulse");
        inventory.ammoPulse = false;
    }
    // The weapon keys are rewritten before the event, so the GUI reacts to the new weapons and not
    // to the old ones.
    if (inventory.weaponPulse) {
        RefreshHudWeapons(true);
        hudGui->HandleNamedEvent("weaponPulse");
        inventory.weaponPulse = false;
    }
    if (inventory.armorPulse) {
        hudGui->HandleNamedEvent("armorPulse");
        inventory.armorPulse = false;
    }
    RefreshHudAmmo(hudGui);
}

// Writes the keys first and sends "updateAmmo" last, so the GUI sees one consistent set. Without a
// GUI or a weapon nothing is written.
void vxPlayer::RefreshHudAmmo(vxUserInterface* hudGui) {
    vxWeapon* ent = weapon.GetEntity();
    if (!hudGui || !ent) {
        return;
    }
    for (const vxFixedAmmoKey& fixed : FIXED_AMMO_KEYS) {
        const int amount = inventory.ammo[fixed.ammoIndex];
        // Every negative amount is shown as the same -1.
        SetIntText(hudGui, fixed.key, amount < 0 ? -1 : amount);
    }
    const int inClip = ent->AmmoInClip();
    const int available = ent->AmmoAvailable();
    const int clipSize = ent->ClipSize();
    const int maxAmmo = ent->MaxAmmo();
    // A negative supply has no number to show, and a weapon that is not ready has none yet; both
    // get a blank clip, "--" as the total and 100 percent.
    if (available < 0 || !ent->IsReady()) {
        hudGui->SetStateString("player_ammo", "");
        hudGui->SetStateString("player_totalammo", "--");
        hudGui->SetStateString("player_ammo_pct", "100");
    } else {
        SetIntText(hudGui, "player_totalammo", available);
        // A clip size of 0 marks a weapon without a clip and would also divide by zero. With 47
        // rounds and clips of 12, the number of clips is 3, rounded down.
        if (clipSize != 0) {
            SetIntText(hudGui, "player_ammo", inClip);
            SetIntText(hudGui, "player_clips", available / clipSize);
        } else {
            hudGui->SetStateString("player_ammo", "--");
            hudGui->SetStateString("player_clips", "--");
        }
        char text[32];
        snprintf(text, sizeof(text), "%i/%i", inClip, available);
        hudGui->SetStateString("player_allammo", text);
        if (maxAmmo > 0) {
            // In 64 bits: a huge supply times 100 overflows an int.
            const long long pct = static_cast<long long>(available) * 100 / maxAmmo;
            // 30 of 120 gives 25. The result may pass 100 when the supply exceeds the maximum, and
            // is limited just to what an int can hold.
            SetIntText(hudGui, "player_ammo_pct", pct > INT_MAX ? INT_MAX : static_cast<int>(pct));
        } else {
            hudGui->SetStateString("player_ammo_pct", "0");
        }
    }
    hudGui->SetStateBool("player_ammo_empty", available == 0);
    // A weapon without a clip is never reported as having an empty or low one.
    hudGui->SetStateBool("player_clip_empty", clipSize != 0 && inClip == 0);
    hudGui->SetStateBool("player_clip_low", clipSize != 0 && inClip <= ent->LowAmmo());
    SetIntText(hudGui, "player_ammo_count", ent->TotalAmmoCount());
    hudGui->HandleNamedEvent("updateAmmo");
}

// Writes the state of all weapon numbers and of the slots to one GUI. The flash adds the weapon
// change event and the ammunition caption of the chosen weapon.
void vxPlayer::RefreshHudWeapons(bool flash) {
    // Starts with this player's own HUD, which may be null; the spectator case below can replace
    // it.
    vxUserInterface* gui = hud;
    // A spectator following this player sees this player's weapons on its own HUD.
    vxPlayer* local = ClientPlayer(gameLocal->localClientNum);
    if (local && local != this && local->spectating && local->spectatedClient == entityNumber) {
        gui = local->hud;
    }
    if (!gui) {
        return;
    }
    char key[32];
    for (int i = 0; i < MAX_WEAPONS; i++) {
        snprintf(key, sizeof(key), "weapon%d", i);
        int shown = 0;
        if ((inventory.weaponBits & (1 << i)) != 0) {
            char defKey[32];
            snprintf(defKey, sizeof(defKey), "def_weapon%d", i);
            // An owned weapon scores one for having a definition and one for being the chosen
            // weapon: an owned weapon 3 gives 1, and 2 while idealWeapon is 3. A weapon not owned
            // stays at 0.
            shown = (spawnArgs.GetString(defKey, "")[0] ? 1 : 0) + (i == idealWeapon ? 1 : 0);
        }
        gui->SetStateInt(key, shown);
    }
    if (flash) {
        gui->HandleNamedEvent("weaponChange");
        snprintf(key, sizeof(key), "weapon%d_slotammotxt", idealWeapon);
        gui->SetStateString("player_slotammotxt", spawnArgs.GetString(key, "Ammo:"));
    }
    // A chosen weapon that sits in neither slot leaves -1, which the GUI shows as the extra slot.
    int slot = -1;
    if (idealWeapon == inventory.weapInSlot[0]) {
        slot = 0;
    } else if (idealWeapon == inventory.weapInSlot[1]) {
        slot = 1;
    }
    // Must come before the keys below, which read hudWeaponSlot. The select event is sent just
    // when this call reports a change, so a plain refresh does not replay it.
    const bool slotChanged = SetHudWeaponSlot(slot);
    gui->SetStateInt("weapon_in_slot0", inventory.weapInSlot[0]);
    gui->SetStateInt("weapon_in_slot1", inventory.weapInSlot[1]);
    gui->SetStateInt("currentSlot", hudWeaponSlot);
    gui->SetStateInt("currentWeapon", idealWeapon);
    if (slotChanged) {
        if (hudWeaponSlot == -1) {
            gui->HandleNamedEvent("selectExtraSlot");
        } else {
            NamedEvent(gui, "selectSlot%d", hudWeaponSlot);
        }
    }
    gui->HandleNamedEvent("updSlotIcons");
}

// ShowPickupLines and UpdateAimText use the HUD without testing it, so this check has to stay
// ahead of them.
void vxPlayer::RefreshHudFrame() {
    if (!hud) {
        return;
    }
    ShowPickupLines();
    UpdateAimText();

    hud->SetStateInt("g_showProjectilePct", g_showProjectilePct.GetInteger());
    if (projectilesFired != 0) {
        char text[32];
        // The doubled percent sign prints one: 3 hits of 8 shots read "Hit % 37.5". The other
        // branch is not a format string and needs no doubling; it also covers zero shots, which
        // would divide by zero.
        snprintf(text, sizeof(text), "Hit %% %.1f",
                 static_cast<float>(projectileHits) / static_cast<float>(projectilesFired) * 100.0f);
        hud->SetStateString("projectilepct", text);
    } else {
        hud->SetStateString("projectilepct", "Hit % 0.0");
    }
    // The lag sign is for the machine's own player in multiplayer; a lagging remote player gets no
    // sign here.
    const bool lagged = isLagged && gameLocal->isMultiplayer && entityNumber == gameLocal->localClientNum;
    hud->SetStateString("hudLag", lagged ? "1" : "0");
}

void vxPlayer::ShowPickupLines() {
    const int now = gameLocal->time;
    if (inventory.pickupNotices.Num() == 0 || now <= inventory.nextPickupTime) {
        return;
    }
    // After a quiet spell of more than two seconds past the due time, filling starts at the top
    // line again instead of going on in the middle.
    if (inventory.nextPickupTime != 0 && now - inventory.nextPickupTime > PICKUP_GROUP_MS) {
        inventory.nextPickupSlot = 1;
    }
    char key[32];
    for (int shown = 0; shown < PICKUP_LINES && inventory.pickupNotices.Num() > 0; shown++) {
        const int line = inventory.nextPickupSlot;
        const vxPickupNotice& notice = inventory.pickupNotices[0];
        snprintf(key, sizeof(key), "itemtext%i", line);
        hud->SetStateString(key, notice.name.c_str());
        snprintf(key, sizeof(key), "itemicon%i", line);
        hud->SetStateString(key, notice.icon.c_str());
        NamedEvent(hud, "itemPickup%i", line);
        // The notice is a reference into the list, so it must not be used after this removal.
        inventory.pickupNotices.RemoveIndex(0);
        if (line == 1) {
            inventory.pickupGroupStartTime = now;
        }
        inventory.nextPickupSlot++;
        if (inventory.nextPickupSlot > PICKUP_LINES) {
            inventory.nextPickupSlot = 1;
            inventory.nextPickupTime = inventory.pickupGroupStartTime + PICKUP_GROUP_MS;
        } else {
            inventory.nextPickupTime = now + PICKUP_LINE_MS;
        }
    }
}

// The target is looked at only when the aim was recorded at this very real time. Names appear for
// teammates in team deathmatch; any other target, or none, starts one fade if a name is still
// highlighted.
void vxPlayer::UpdateAimText() {
    const int realTime = gameLocal->realClientTime;
    if (realTime == lastMpAimTime) {
        vxPlayer* aimed = gameLocal->gameType == GAME_TDM ? ClientPlayer(mpAimClient) : nullptr;
        if (aimed && aimed->team == team) {
            hud->SetStateString("aim_text", gameLocal->clientUserInfo[mpAimClient].GetString("ui_name", ""));
            hud->SetStateFloat("aim_color", static_cast<float>(aimed->colorBarIndex));
            hud->HandleNamedEvent("aim_flash");
            mpAimHighlight = true;
            mpAimFadeTime = 0;
        } else if (mpAimHighlight) {
            hud->HandleNamedEvent("aim_fade");
            mpAimFadeTime = realTime;
            mpAimHighlight = false;
        }
    }
    // A fade time of 0 means that no fade is running.
    if (mpAimFadeTime != 0 && realTime - mpAimFadeTime > AIM_FADE_MS) {
        mpAimFadeTime = 0;
    }
}

// Needs a HUD, which the caller must have tested. The name comes from the user info and is shown
// even without a player entity; the colour is then left as it was.
void vxPlayer::ShowAimName(int client) {
    if (client < 0 || client >= MAX_CLIENTS) {
        return;
    }
    hud->SetStateString("aim_text", gameLocal->clientUserInfo[client].GetString("ui_name", ""));
    if (vxPlayer* aimed = ClientPlayer(client)) {
        hud->SetStateFloat("aim_color", static_cast<float>(aimed->colorBarIndex));
    }
    hud->HandleNamedEvent("aim_flash");
}

void vxPlayer::ShowHitFeedback(int time) {
    // Several hits at nearly the same moment make one sound: after a hit at 500, one at 508 is
    // silent and one at 511 is heard.
    if (gameLocal->isMultiplayer && time - lastSoundHitTime > 10) {
        lastSoundHitTime = time;
        PlaySoundByKey("snd_hit_feedback", SOUND_CHANNEL_ANY, SOUND_PRIVATE, false, nullptr);
    }
    if (cursor) {
        cursor->HandleNamedEvent("hitTime");
    }
    if (!hud) {
        return;
    }
    // A player still under the crosshair gets a steady name. Otherwise the last one aimed at is
    // shown and starts to fade at once.
    if (mpAimClient != -1) {
        ShowAimName(mpAimClient);
        mpAimHighlight = true;
        mpAimFadeTime = 0;
    } else if (lastMpAimClient != -1) {
        ShowAimName(lastMpAimClient);
        hud->HandleNamedEvent("aim_fade");
        mpAimHighlight = false;
        mpAimFadeTime = gameLocal->realClientTime;
    }
}

// The windows below keep their flags and timers without a HUD, so a HUD that comes later
// starts from the right state.
void vxPlayer::ShowTip(const char* title, const char* text, bool autoHide) {
    // A tip already up wins: the new text is dropped and the running timer is left alone.
    if (tipUp) {
        return;
    }
    if (hud) {
        hud->SetStateString("tip", text);
        hud->SetStateString("tiptitle", title);
        hud->HandleNamedEvent("tipWindowUp");
    }
    if (autoHide) {
        // An earlier tip's event may still be pending. If that tip was closed by hand after 3
        // seconds and a new one came at 5, the old event would close it at 10, halfway through its
        // time.
        CancelEvents(&EV_Player_HideTip);
        PostEventAfterMs(&EV_Player_HideTip, TIP_TIME_MS);
    }
    tipUp = true;
}

void vxPlayer::HideTip() {
    if (hud) {
        hud->HandleNamedEvent("tipWindowDown");
    }
    tipUp = false;
}

// Unlike a tip, a new info text replaces the one on show and restarts the timer.
void vxPlayer::ShowInfo(const char* text, float seconds) {
    if (hud) {
        hud->SetStateString("info", text);
        hud->HandleNamedEvent("infoWindowUp");
    }
    CancelEvents(&EV_Player_HideInfo);
    PostEventAfterMs(&EV_Player_HideInfo, vxGameTime::SecondsToMs(seconds));
}

void vxPlayer::HideInfo() {
    if (hud) {
        hud->HandleNamedEvent("infoWindowDown");
    }
}

// The caller picks the opening event, while HideObjective closes with one fixed event for all of
// them.
void vxPlayer::ShowObjective(const char* eventName) {
    if (hud) {
        hud->HandleNamedEvent(eventName);
    }
    objectiveUp = true;
}

void vxPlayer::HideObjective() {
    if (hud) {
        hud->HandleNamedEvent("closeObjective");
    }
    objectiveUp = false;
}

void vxPlayer::ShowAudioLog() {
    if (hud) {
        hud->HandleNamedEvent("audioLogUp");
    }
}

void vxPlayer::HideAudioLog() {
    if (hud) {
        hud->HandleNamedEvent("audioLogDown");
    }
}

void vxPlayer::Event_HudEvent(const char* eventName) {
    if (hud) {
        hud->HandleNamedEvent(eventName);
    }
}

void vxPlayer::Event_SetHudParm(const char* key, const char* value) {
    if (hud) {
        hud->SetStateString(key, value);
    }
}

// A value is returned to the script in either case, 0 without a HUD.
void vxPlayer::Event_GetHudFloat(const char* key) { vxThread::ReturnFloat(hud ? hud->GetStateFloat(key, "0") : 0.0f); }

void vxPlayer::Event_ShowStats() {
    if (!hud) {
        return;
    }
    // Game time is in milliseconds. 3725000 makes 3725 seconds and reads "01:02:05"; the hours
    // start again at 0 after 23.
    const int s = static_cast<int>(gameLocal->time * 0.001f);
    char hours[16];
    char minutes[16];
    char seconds[16];
    ClockField(hours, (s / 3600) % 24);
    ClockField(minutes, (s / 60) % 60);
    ClockField(seconds, s % 60);
    char text[64];
    snprintf(text, sizeof(text), "%s:%s:%s", hours, minutes, seconds);
    hud->SetStateString("time_on_hud", text);
    snprintf(text, sizeof(text), "%d / %d", gameLocal->numMonstersKilled, gameLocal->numMonsters);
    hud->SetStateString("killed_ratio", text);
    snprintf(text, sizeof(text), "%d / %d", gameLocal->numSecretsFound, gameLocal->numSecrets);
    hud->SetStateString("secrets_ratio", text);
    hud->SetStateInt("health_lost", statDamageTaken);
    hud->HandleNamedEvent("showStats");
}

void vxPlayer::Event_ForceUpdateNpcStatus() {
    vxEntity* character = focusCharacter.GetEntity();
    // Just a focused character whose "showStatus" key is not 0 is reported; otherwise the HUD
    // keeps its last text.
    if (!character || !hud || character->spawnArgs.GetInt("showStatus", "0") == 0) {
        return;
    }
    hud->SetStateString("npc", "Status:");
    hud->SetStateString("npc_action", character->spawnArgs.GetString("shownState", "Inactive"));
}
