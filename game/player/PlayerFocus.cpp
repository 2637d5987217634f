// The player's focus: the GUI screen, character or vehicle in front of the eyes. A focused GUI
// gets the player's state and the mouse at the point looked at, and the PDA gets the mouse
// of the user command while it is open.
#include <cstdio>

#include "core/lib/LangDict.h"
#include "framework/Common.h"
#include "framework/Sys.h"
#include "game/SysCvar.h"
#include "game/player/Player.h"
#include "renderer/RenderWorld.h"
#include "ui/UserInterface.h"

namespace {

// Finds the GUI within reach of the eyes and keeps it focused for a short hold after the last hit.
// UpdateFocus saves the old focus, drops it once focusTime has passed, searches again, and then
// compares old with new to send the enter, leave and HUD changes. FocusOnGui does the exact trace
// for one entity, sets the focus fields, fills a newly focused GUI through FillFocusGui and places
// its cursor. RouteGuiMouse is separate and forwards mouse movement to whatever GUI it is given.
const float FOCUS_DISTANCE = 80.0f;
const int MAX_FOCUS_CLIP_MODELS = 4096;
const int FOCUS_HOLD_CHARACTER = 300;
// Added to the game time at each hit, so a brief look away from the screen does not end the focus.
const int FOCUS_HOLD_GUI = 500;
const float MP_AIM_DISTANCE = 768.0f;
const int MP_AIM_CONTENTS = 0x101;

// The classes whose entities the search steps over until their focus is built.
bool IsMonster(const vxEntity* ent) {
    // Looked up once, on the first call, and kept. If the class is not found then, later calls
    // answer false for all entities.
    static const vxClassRecord* monster = vxClassRecord::FindByName("vxAI");
    return monster && ent->IsOfClass(*monster);
}

// The values are relative movement, not a position. A non-empty command returned by the GUI is run
// on the entity that carries it.
void SendMouse(vxUserInterface* ui, int dx, int dy, vxEntity* ent) {
    sysEvent_t ev = {};
    ev.type = SYSEV_MOUSE;
    ev.value = dx;
    ev.value2 = dy;
    const char* command = ui->HandleEvent(&ev, gameLocal->time);
    if (command && command[0]) {
        ent->HandleGuiCommands(ent, command);
    }
}

}  // namespace

void vxPlayer::UpdateFocus() {
    // The focus stays frozen during a cinematic: not even the expiry below is checked.
    if (gameLocal->inCinematic) {
        return;
    }
    // Holding attack stops the search unless a character is in focus, so a GUI focus then lasts
    // only until focusTime. This must be read before the expiry clears focusCharacter.
    const bool allowFocus =
        !gameLocal->isMultiplayer && (focusCharacter.GetEntity() || !(userCmd.buttons & UCB_ATTACK));
    // Saved before the expiry, so a focus that lapses and is found again in the same call counts
    // as unchanged and sends no second activation.
    vxEntity* const oldFocusEnt = focusGuiEntity.GetEntity();
    vxUserInterface* const oldFocusUI = focusUI;
    vxEntity* const oldCharacter = focusCharacter.GetEntity();
    const int oldTalkCursor = talkCursor;

    if (gameLocal->time >= focusTime) {
        focusGuiEntity = nullptr;
        focusUI = nullptr;
        focusCharacter = nullptr;
        focusVehicle = nullptr;
        talkCursor = 0;
    }

    if (!spectating) {
        const vxVec3 start = EyePoint();
        const vxVec3 dir = viewAngles.ToForward();
        const vxVec3 end = start + dir * FOCUS_DISTANCE;
        if (gameLocal->isMultiplayer && entityNumber == gameLocal->localClientNum) {
            vxTraceResult trace;
            gameLocal->clip.Translation(trace, start, start + dir * MP_AIM_DISTANCE, nullptr, mat3Identity,
                                        MP_AIM_CONTENTS, this);
            // A fraction of 1 means nothing was hit, and entity numbers below MAX_CLIENTS belong
            // to players. Anything else gives -1.
            const int hit = trace.fraction < 1.0f && trace.c.entityNum < MAX_CLIENTS ? trace.c.entityNum : -1;
            // Recorded only on a change: looking from client 2 to empty space leaves
            // lastMpAimClient at 2 and mpAimClient at -1.
            if (hit != mpAimClient) {
                lastMpAimClient = mpAimClient;
                mpAimClient = hit;
                lastMpAimTime = gameLocal->realClientTime;
            }
        }
        if (allowFocus) {
            // The box around the segment only gathers candidates, and may include entities off the
            // line of sight; the trace in FocusOnGui decides.
            vxBounds bounds(start);
            bounds.AddPoint(end);
            vxClipModel* clipModels[MAX_FOCUS_CLIP_MODELS];
            const int num = gameLocal->clip.ClipModelsTouchingBounds(bounds, -1, clipModels, MAX_FOCUS_CLIP_MODELS);
            const vxEntity* examined = nullptr;
            for (int i = 0; i < num; i++) {
                vxEntity* ent = clipModels[i]->GetEntity();
                // An entity of many clip models answers the same for each of them.
                if (!ent || ent == examined || ent->IsHidden() || IsMonster(ent)) {
                    continue;
                }
                examined = ent;
                if (FocusOnGui(ent, start, end, oldFocusEnt)) {
                    break;
                }
            }
        }
    }

    vxEntity* const newFocusEnt = focusGuiEntity.GetEntity();
    // Entering is judged by the entity, so staying on the same one does not activate its GUI
    // again.
    if (focusUI && newFocusEnt && newFocusEnt != oldFocusEnt) {
        const char* command = focusUI->Activate(true, gameLocal->time);
        if (command && command[0]) {
            newFocusEnt->HandleGuiCommands(newFocusEnt, command);
        }
        PlaySoundByKey("snd_guienter", 0, 0, false, nullptr);
    } else if (!focusUI && oldFocusEnt && oldFocusUI) {
        const char* command = oldFocusUI->Activate(false, gameLocal->time);
        if (command && command[0]) {
            oldFocusEnt->HandleGuiCommands(oldFocusEnt, command);
        }
        PlaySoundByKey("snd_guiexit", 0, 0, false, nullptr);
    }

    if (cursor && talkCursor != oldTalkCursor) {
        cursor->SetStateInt("talkcursor", talkCursor);
    }
    vxEntity* const newCharacter = focusCharacter.GetEntity();
    // The HUD is touched only when the character changes, which keeps the show and hide events
    // from firing at each update.
    if (hud && newCharacter != oldCharacter) {
        if (newCharacter) {
            if (newCharacter->spawnArgs.GetInt("showStatus", "0")) {
                hud->SetStateString("npc", "Status:");
                hud->SetStateString("npc_action", newCharacter->spawnArgs.GetString("shownState", "Inactive"));
            } else {
                hud->SetStateString("npc", newCharacter->spawnArgs.GetString("npc_name", "Joe"));
                const vxLangDict* strings = common ? common->GetLanguageDict() : nullptr;
                hud->SetStateString("npc_action", strings ? strings->GetString("#str_02036") : "#str_02036");
            }
            hud->HandleNamedEvent("showNPC");
        } else {
            hud->SetStateString("npc", "");
            hud->HandleNamedEvent("hideNPC");
        }
    }
}

// The entity's GUI surface along the segment takes the focus and the mouse at the point hit.
bool vxPlayer::FocusOnGui(vxEntity* ent, const vxVec3& start, const vxVec3& end, const vxEntity* previousFocus) {
    renderEntity_t* render = ent->GetRenderEntity();
    if (!render || !render->gui[0] || !render->gui[0]->IsInteractive() || ent->spawnArgs.GetInt("inv_item", "0")) {
        return false;
    }
    if (!gameRenderWorld) {
        return false;
    }
    // An x of -1 marks a miss.
    const guiPoint_t pt = gameRenderWorld->GuiTrace(ent->GetModelDefHandle(), start, end);
    if (pt.x == -1.0f) {
        return false;
    }
    // GUI ids count from 1: id 2 selects gui[1], and an id out of range falls back to the first.
    const int index = pt.guiId >= 1 && pt.guiId <= MAX_RENDERENTITY_GUI ? pt.guiId - 1 : 0;
    vxUserInterface* ui = render->gui[index];
    if (!ui) {
        return false;
    }
    focusUI = ui;
    focusGuiEntity = ent;
    focusCharacter = nullptr;
    focusVehicle = nullptr;
    talkCursor = 0;
    if (ent != previousFocus) {
        FillFocusGui(ent, ui);
    }
    // Mouse events are relative, so the cursor is first pushed far past the top left corner, where
    // the GUI is expected to stop it at 0,0. The second move then acts as a position on the 640 by
    // 480 screen: a hit at 0.5, 0.25 moves it to 320, 120.
    SendMouse(ui, -2000, -2000, ent);
    SendMouse(ui, static_cast<int>(pt.x * 640.0f), static_cast<int>(pt.y * 480.0f), ent);
    focusTime = gameLocal->time + FOCUS_HOLD_GUI;
    return true;
}

// What a newly focused GUI shows of the player: the inventory, the security names, health,
// stamina and armour, and the entity's own "gui_parm" keys.
void vxPlayer::FillFocusGui(vxEntity* ent, vxUserInterface* ui) {
    char key[64];
    ui->SetStateInt("inv_count", inventory.items.Num());
    for (int i = 0; i < inventory.items.Num(); i++) {
        const vxDict* item = inventory.items[i];
        snprintf(key, sizeof(key), "inv_name_%i", i);
        ui->SetStateString(key, item->GetString("inv_name"));
        snprintf(key, sizeof(key), "inv_icon_%i", i);
        ui->SetStateString(key, item->GetString("inv_icon"));
        snprintf(key, sizeof(key), "inv_text_%i", i);
        ui->SetStateString(key, item->GetString("inv_text"));
        if (const vxKeyValue* id = item->MatchPrefix("inv_id")) {
            snprintf(key, sizeof(key), "inv_id_%i", i);
            ui->SetStateString(key, id->GetValue().c_str());
        }
        // The item's name itself also becomes a variable set to 1, so a GUI can test whether the
        // player carries it.
        ui->SetStateInt(item->GetString("inv_name"), 1);
    }
    for (int i = 0; i < inventory.pdaSecurity.Num(); i++) {
        if (inventory.pdaSecurity[i].Length()) {
            ui->SetStateInt(inventory.pdaSecurity[i].c_str(), 1);
        }
    }
    char value[32];
    snprintf(value, sizeof(value), "%i", health);
    ui->SetStateString("player_health", value);
    // Without stamina the variable is 0: the bar stands full, as the HUD shows it.
    const float maxStamina = pm_stamina.GetFloat();
    // The cast truncates: 30 of 80 gives 37, not 38. The test also avoids a division by zero.
    const int staminaPercent = maxStamina > 0.0f ? static_cast<int>(100.0f * stamina / maxStamina) : 100;
    snprintf(value, sizeof(value), "%i%%", staminaPercent);
    ui->SetStateString("player_stamina", value);
    snprintf(value, sizeof(value), "%i%%", inventory.armor);
    ui->SetStateString("player_armor", value);
    // Passing the previous match back in continues the search, so each matching key is copied
    // under its own full name.
    for (const vxKeyValue* kv = ent->spawnArgs.MatchPrefix("gui_parm"); kv;
         kv = ent->spawnArgs.MatchPrefix("gui_parm", kv)) {
        ui->SetStateString(kv->GetKey().c_str(), kv->GetValue().c_str());
    }
}

// The command carries running mouse totals, so the event gets the difference: 100 then 130 sends
// 30. The gui must not be null.
void vxPlayer::RouteGuiMouse(vxUserInterface* gui) {
    if (userCmd.mouseX == lastMouseX && userCmd.mouseY == lastMouseY) {
        return;
    }
    sysEvent_t ev = {};
    ev.type = SYSEV_MOUSE;
    ev.value = userCmd.mouseX - lastMouseX;
    ev.value2 = userCmd.mouseY - lastMouseY;
    gui->HandleEvent(&ev, gameLocal->time);
    // Stored after sending; without this the same movement would be sent again on the next call.
    lastMouseX = userCmd.mouseX;
    lastMouseY = userCmd.mouseY;
}
