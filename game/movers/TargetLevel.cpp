// The level, session and HUD targets: the session command and map changes, level triggers, the
// wait for the attack button, tips and the player's camera keys.
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/items/Item.h"
#include "game/movers/Target.h"
#include "game/player/Player.h"

// Answers an activation by reading the target's spawn keys at that moment and acting on the
// session or the players. A session command is left as text in gameLocal->sessionCommand, where a
// later target overwrites an earlier one. Two targets stay busy across frames: the button wait
// uses its THINK_LOGIC flag as its armed state, and the tip runs as a chain of posted events, from
// showing the text, through noting where the player stands, to repeated distance checks.
CLASS_DECLARATION(vxTarget, vxTarget_SessionCommand)
EVENT(EV_Activate, vxTarget_SessionCommand::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_EndLevel)
EVENT(EV_Activate, vxTarget_EndLevel::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_LevelTrigger)
EVENT(EV_Activate, vxTarget_LevelTrigger::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_WaitForButton)
EVENT(EV_Activate, vxTarget_WaitForButton::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_Tip)
EVENT(EV_Activate, vxTarget_Tip::Event_Activate)
EVENT(EV_GetPlayerPos, vxTarget_Tip::Event_GetPlayerPos)
EVENT(EV_TipOff, vxTarget_Tip::Event_TipOff)
END_CLASS

CLASS_DECLARATION(vxTarget, vxTarget_Camera)
EVENT(EV_Activate, vxTarget_Camera::Event_Activate)
END_CLASS

namespace {

const float TIP_RETRY_SECONDS = 0.5f;
const int TIP_CHECK_MS = 100;
// How far the player walks from where it stood before its tip closes.
const float TIP_WALK_AWAY = 300.0f;

}  // namespace

void vxTarget_SessionCommand::Event_Activate(vxEntity*) { gameLocal->sessionCommand = spawnArgs.GetString("command"); }

void vxTarget_EndLevel::Event_Activate(vxEntity*) {
    // The end of the game ignores "nextMap": the return comes before that key is read.
    if (spawnArgs.GetInt("endOfGame", "0")) {
        g_nightmare.SetBool(true);
        gameLocal->sessionCommand = "disconnect";
        return;
    }
    const vxKeyValue* nextMap = spawnArgs.FindKey("nextMap");
    if (!nextMap) {
        gameLocal->Print("target '%s' has no \"nextMap\" key\n", Name());
        return;
    }
    // The trailing space separates command and map name: a "nextMap" of "e1" with "devmap" 1 gives
    // "devmap e1".
    gameLocal->sessionCommand = spawnArgs.GetInt("devmap", "0") ? "devmap " : "map ";
    gameLocal->sessionCommand += nextMap->GetValue().c_str();
}

void vxTarget_LevelTrigger::Event_Activate(vxEntity*) {
    const vxStr levelName = spawnArgs.GetString("levelName");
    const vxStr triggerName = spawnArgs.GetString("triggerName");
    int index = 0;
    while (vxPlayer* player = NextClientPlayer(index)) {
        player->SetLevelTrigger(levelName.c_str(), triggerName.c_str());
    }
}

void vxTarget_WaitForButton::Event_Activate(vxEntity*) {
    // A second activation during the wait cancels it and fires nothing.
    if (thinkFlags & THINK_LOGIC) {
        ClearActivityFlags(THINK_LOGIC);
        return;
    }
    cinematic = true;
    SetActivityFlags(THINK_LOGIC);
}

void vxTarget_WaitForButton::Think() {
    if (!(thinkFlags & THINK_LOGIC)) {
        ClearActivityFlags(thinkFlags);
        return;
    }
    vxPlayer* player = LocalPlayer();
    // A press, not a held button: down now and up in the command before.
    if (player && (player->userCmd.buttons & UCB_ATTACK) && !(player->oldButtons & UCB_ATTACK)) {
        player->userCmd.buttons &= ~UCB_ATTACK;
        // The wait ends before the targets run, so one that activates this entity again starts a
        // new wait instead of cancelling this one.
        ClearActivityFlags(THINK_LOGIC);
        ActivateTargets(player);
    }
}

vxTarget_Tip::vxTarget_Tip() : playerPos(0.0f, 0.0f, 0.0f) {}

void vxTarget_Tip::Save(vxSaveGame* savefile) const { savefile->WriteVec3(playerPos); }

void vxTarget_Tip::Restore(vxRestoreGame* savefile) { savefile->ReadVec3(playerPos); }

void vxTarget_Tip::Event_Activate(vxEntity* activator) {
    vxPlayer* player = LocalPlayer();
    if (!player) {
        return;
    }
    // While a tip is already up, the same activation is posted again half a second later, until
    // the screen is free.
    if (player->tipUp) {
        PostEventAfterSec1(&EV_Activate, TIP_RETRY_SECONDS, vxEventArg(static_cast<const vxEntity*>(activator)));
        return;
    }
    player->ShowTip(spawnArgs.GetString("text_title"), spawnArgs.GetString("text_tip"), true);
    // The position is taken after the minimum time, so steps during the first 2 seconds (by
    // default) do not count towards closing the tip.
    PostEventAfterMs(&EV_GetPlayerPos, spawnArgs.GetInt("minTimeMs", "2000"));
}

void vxTarget_Tip::Event_GetPlayerPos() {
    vxPlayer* player = LocalPlayer();
    if (player && player->tipUp) {
        playerPos = player->PhysicsObject()->GetOrigin();
        PostEventAfterMs(&EV_TipOff, TIP_CHECK_MS);
    }
}

void vxTarget_Tip::Event_TipOff() {
    vxPlayer* player = LocalPlayer();
    // A tip closed by other means ends the chain here, since no further check is posted.
    if (!player || !player->tipUp) {
        return;
    }
    // The distance includes height; exactly 300 units still keeps the tip up.
    if ((player->PhysicsObject()->GetOrigin() - playerPos).Length() > TIP_WALK_AWAY) {
        player->HideTip();
    } else {
        PostEventAfterMs(&EV_TipOff, TIP_CHECK_MS);
    }
}

void vxTarget_Camera::Event_Activate(vxEntity*) {
    if (vxPlayer* player = LocalPlayer()) {
        player->ApplyCameraKeys(this);
    }
}
