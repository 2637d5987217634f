// The HUD and the aim cursor drawn over the player's scene once per rendered frame.
#include "framework/CVarSystem.h"
#include "game/SysCvar.h"
#include "game/player/Player.h"
#include "ui/UserInterface.h"

void vxPlayer::DrawHudOverlay(vxUserInterface* hudGui) {
    const bool influenced = influenceMaterial || influenceEntity.GetEntity();
    if (!weapon.GetEntity() || influenced || externalCamera.GetEntity() || gameLocal->GetCamera() || !hudGui ||
        !g_showHud.GetBool()) {
        return;
    }
    // The stats, ammo and weapon GUI refresh come with the HUD's own work; the HUD is redrawn
    // with whatever its keys hold.
    hudGui->Redraw(gameLocal->realClientTime);
    if (g_mouselook.GetBool() && cursor) {
        cursor->Redraw(gameLocal->realClientTime);
    }
}

const vxEventDef EV_Player_HideTip("hideTip");
const vxEventDef EV_Player_HideInfo("hideInfo");
const vxEventDef EV_Player_StopAudioLog("stopAudioLog");
const vxEventDef EV_Player_HudEvent("hudEvent", "s");
const vxEventDef EV_Player_SetHudParm("setHudParm", "ss");
const vxEventDef EV_Player_GetHudFloat("getHudFloat", "s", 'f');
const vxEventDef EV_Player_ShowStats("showStats");
const vxEventDef EV_Player_ForceUpdateNpcStatus("forceUpdateNpcStatus");

void vxPlayer::RefreshHudStats(vxUserInterface*) {}
void vxPlayer::RefreshHudAmmo(vxUserInterface*) {}
void vxPlayer::RefreshHudWeapons(bool) {}
void vxPlayer::RefreshHudFrame() {}
void vxPlayer::ShowHitFeedback(int) {}
void vxPlayer::ShowTip(const char*, const char*, bool) {}
void vxPlayer::HideTip() {}
void vxPlayer::ShowInfo(const char*, float) {}
void vxPlayer::HideInfo() {}
void vxPlayer::ShowObjective(const char*) {}
void vxPlayer::HideObjective() {}
void vxPlayer::ShowAudioLog() {}
void vxPlayer::HideAudioLog() {}
void vxPlayer::Event_HudEvent(const char*) {}
void vxPlayer::Event_SetHudParm(const char*, const char*) {}
void vxPlayer::Event_GetHudFloat(const char*) {}
void vxPlayer::Event_ShowStats() {}
void vxPlayer::Event_ForceUpdateNpcStatus() {}
