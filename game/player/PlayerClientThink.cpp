// The prediction think a network client runs for every player from its snapshots: the
// command with its gates, impulses, speeds and view, the smoothing of other players' views,
// the move unless lagged, the views, the weapon, the HUD and the visuals.
#include "game/SysCvar.h"
#include "game/actors/AFAttachment.h"
#include "game/player/Player.h"
#include "renderer/RenderWorld.h"

namespace {

const int BUTTON_SCORES = 0x08;

float NormalizedDelta(float angle) {
    while (angle > 180.0f) {
        angle -= 360.0f;
    }
    while (angle < -180.0f) {
        angle += 360.0f;
    }
    return angle;
}

}  // namespace

void vxPlayer::ClientThink() {
    const bool localPlayer = entityNumber == gameLocal->localClientNum;
    oldButtons = userCmd.buttons;
    oldFlags = userCmd.flags;
    if (entityNumber >= 0 && entityNumber < MAX_CLIENTS) {
        userCmd = gameLocal->clientUserCmds[entityNumber];
    }
    if (!localPlayer) {
        userCmd.buttons &= ~UCB_ATTACK;
    }
    buttonMask &= userCmd.buttons;
    userCmd.buttons &= ~buttonMask;
    if (pdaOpen) {
        userCmd.forwardMove = userCmd.rightMove = userCmd.upMove = 0;
    }
    walkIK.ClearJointMods();

    if (gameLocal->isNewFrame && (userCmd.flags & UCF_IMPULSE_SEQUENCE) != (oldFlags & UCF_IMPULSE_SEQUENCE)) {
        SendImpulse(userCmd.impulse);
    }
    scoreboardOpen = (userCmd.buttons & BUTTON_SCORES) != 0 || forceScoreboard;
    AdjustSpeed();
    UpdateViewAngles();
    SmoothOtherPlayersView(localPlayer);

    if (!af.IsActive()) {
        UpdateLegsAndAimBlend();
    }
    if (!isLagged) {
        Move();
    }
    UpdateFocus();
    if (!spectating && !af.IsActive()) {
        UpdateMovementFlags();
        UpdateAnimStates();
        UpdateEyeBlink();
    }
    if (aiPain) {
        *aiPain = 0;
    }
    CalculateFirstPersonView();
    ComputeRenderView();

    if (!gameLocal->inCinematic && weapon.GetEntity() && health > 0 && !(gameLocal->isMultiplayer && spectating)) {
        UpdateWeapon();
    }
    if (localPlayer && hud) {
        RefreshHudFrame();
    }
    if (gameLocal->isNewFrame) {
        UpdatePowerUps();
    }
    UpdateDeathSkin(false);
    UpdateShadows();

    if (!gameLocal->inCinematic) {
        UpdateAnimation();
    }
    if (gameLocal->isMultiplayer) {
        UpdateHeadIcon();
    }
    Present();
    UpdateDamageEffects();
    LinkHitModel();
    if (gameLocal->isNewFrame && localPlayer) {
        screenView.UpdateShake();
    }
    gameLocal->portalSkyActive = gameLocal->pvs.CheckAreasForPortalSky(gameLocal->playerPVS, physics.GetOrigin());
}

// Other players' view angles ease towards what the snapshots said, once a frame; a turn of 90
// degrees or more is taken at once.
void vxPlayer::SmoothOtherPlayersView(bool localPlayer) {
    if (gameLocal->frameNum >= smoothedFrame && !localPlayer) {
        const float yaw = NormalizedDelta(viewAngles.yaw - smoothedAngles.yaw);
        const float pitch = NormalizedDelta(viewAngles.pitch - smoothedAngles.pitch);
        const float roll = NormalizedDelta(viewAngles.roll - smoothedAngles.roll);
        if (vxMath::Fabs(yaw) < 90.0f && vxMath::Fabs(pitch) < 90.0f) {
            const float f = gameLocal->clientSmoothing;
            viewAngles.pitch = NormalizedDelta(viewAngles.pitch - f * pitch);
            viewAngles.yaw = NormalizedDelta(viewAngles.yaw - f * yaw);
            viewAngles.roll = NormalizedDelta(viewAngles.roll - f * roll);
        }
        smoothedAngles = viewAngles;
    }
    smoothedOriginUpdated = false;
}
