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
