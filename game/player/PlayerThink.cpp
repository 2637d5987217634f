// The player's tic: Think's gates over the user command, the physics move with its movement
// types, the eye height and the ladder steps, air, the first-person view and the collision
// touch. The steps other player work owns are called by name; until that work lands their
// bodies at the end of this file change nothing.
#include "core/lib/Color.h"
#include "game/SysCvar.h"
#include "game/actors/AFAttachment.h"
#include "game/actors/AFVehicle.h"
#include "game/entities/EntityLiveCheck.h"
#include "game/gamesys/GameTime.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"
#include "renderer/Model.h"
#include "renderer/RenderWorld.h"
#include "sound/SoundShader.h"
#include "ui/UserInterface.h"

namespace {

const int BUTTON_INTERACT_UP = 0x40;    // button 6
const int BUTTON_INTERACT_DOWN = 0x80;  // button 7, crouch on the ground
const int ZOOM_STATE_BIT = 0x80;        // of stateBits
const int CONTENTS_PLAYER_BODY = 0x100;
const int CONTENTS_PLAYER_CORPSE = 0x400;
const int CONTENTS_PLAYER_MONSTERCLIP = 0x10;
const int SOUND_CHANNEL_BREATH = 4;
const int LADDER_STEP = 32;
const int AIR_REGAIN_PER_TIC = 10;

}  // namespace

// A vehicle of the articulated figures, once that class exists.
static bool IsVehicle(const vxEntity* ent) {
    // The class record is looked up by name on each call; while no record of that name is
    // registered, the answer is false for every entity.
    const vxClassRecord* vehicle = vxClassRecord::FindByName("vxAFEntity_Vehicle");
    return vehicle && ent->IsOfClass(*vehicle);
}

// The value of an interpolation record at a time: its start value before the start, its end
// value from start plus duration on, linear in between.
static float InterpolatedValue(vxPlayerInterpolate& interp, float time) {
    // The record keeps the last time asked for and its value, so a second query in the same tic is
    // answered without recomputing.
    if (time == interp.currentTime) {
        return interp.currentValue;
    }
    interp.currentTime = time;
    if (time <= interp.startTime) {
        interp.currentValue = interp.startValue;
    } else if (time >= interp.startTime + interp.duration) {
        interp.currentValue = interp.endValue;
    } else {
        // With start 1000, duration 200 and time 1050, f is 0.25, so a move from 90 to 40 gives
        // 77.5. A zero duration never gets to this division, since a time past the start already
        // meets the end test above.
        const float f = (time - interp.startTime) / interp.duration;
        interp.currentValue = interp.startValue + (interp.endValue - interp.startValue) * f;
    }
    return interp.currentValue;
}

// The order carries the tic: the new command is gated before anything acts on it, Move turns it
// into motion and refreshes the script variables, the script and animation states then read those,
// and the view is built last from the moved origin.
void vxPlayer::Think() {
    CheckClientPrediction();
    // Taken before the new command replaces the old one, so it holds the buttons of the last tic.
    oldButtons = userCmd.buttons;

    waitForDamage = spawnArgs.GetInt("waitfordamage", "0");
    // Once 1500 ms have passed without damage, the state is set and the script runs at once, ahead
    // of the cinematic return below. This repeats each tic while the condition holds.
    if (waitForDamage > 0 && gameLocal->time > lastDamageTime + 1500) {
        SetStateByName("BlinkOff");
        UpdateScript();
    }

    // This copy is the command as the last tic's gates left it, not the raw input. Edges found
    // against it therefore treat a masked button as released.
    const vxUsercmd previous = userCmd;
    if (entityNumber >= 0 && entityNumber < MAX_CLIENTS) {
        userCmd = gameLocal->clientUserCmds[entityNumber];
    }
    // A skipped cinematic drops the rest of the tic, movement, view and drawing included, although
    // the new command has already been taken over.
    if (gameLocal->inCinematic && gameLocal->skipCinematic) {
        return;
    }
    // Must precede GateInput, which chooses the forward input from the forced move state updated
    // here.
    if (forcedMoveState != 0) {
        UpdateForcedMove();
    }
    UpdateCameraSettings();
    GateInput(previous);

    RefillCharges();
    if (chargeCount > 0 && !IsFullBodyAnim() && forcedMoveState == 0) {
        CheckChargeMoves();
    }
    HandleGroundButtons(previous);
    walkIK.ClearJointMods();
    ApplySpawnAngles();

    // Pain closes the PDA, yet movement is still cleared in that tic because the branch was
    // already entered. Buttons are left alone here.
    if (pdaOpen) {
        if (aiPain && *aiPain) {
            TogglePDA();
        }
        userCmd.forwardMove = userCmd.rightMove = userCmd.upMove = 0;
    } else if (gameLocal->inCinematic || influenceLevel != 0) {
        userCmd.forwardMove = userCmd.rightMove = userCmd.upMove = 0;
    }

    if (forwardChanged) {
        LogAccel(vxVec3(static_cast<float>(userCmd.forwardMove - previous.forwardMove), 0.0f, 0.0f));
    }
    if (userCmd.rightMove != previous.rightMove) {
        LogAccel(vxVec3(0.0f, static_cast<float>(userCmd.rightMove - previous.rightMove), 0.0f));
    }
    HandleButtonEdges(previous);

    if (pdaOpen && pdaGui && pdaGui != focusUI) {
        RouteGuiMouse(pdaGui);
    }
    // Move has not run yet, so this is the push velocity from the previous physics step.
    if (weapon.GetEntity()) {
        WeaponPushVelocity(physics.GetPushedLinearVelocity());
    }
    ProcessUserInput();
    if (!af.IsActive()) {
        UpdateLegsAndAimBlend();
        CopyHeadJointsFromBody();
    }
    // Runs before the script and animation updates below, so they see this tic's ground, crouch,
    // ladder and jump values.
    Move();

    if (!g_stopTime.GetBool()) {
        if (!noClip && !spectating && health > 0 && !IsHidden()) {
            ContactTriggers();
        }
        if (!gameLocal->isMultiplayer) {
            UpdateHeartRate();
            UpdateDamageScaleRecovery();
        }
        UpdateFocus();
        UpdateLocation();
        UpdateScript();
        if (!spectating && !af.IsActive() && !gameLocal->inCinematic) {
            UpdateMovementFlags();
            UpdateAnimStates();
            UpdateEyeBlink();
        }
        // Pain is cleared after the script and animation states had their chance to read it. With
        // g_stopTime set it stays raised.
        if (aiPain) {
            *aiPain = 0;
        }
    }

    CalculateFirstPersonView();
    ComputeRenderView();
    inventory.DepleteArmor();

    if (spectating) {
        // A spectator gets no weapon update, and neither does a living player in a tic that
        // UpdateEditTools claims by returning true.
        UpdateSpectating();
    } else if (health > 0 && !UpdateEditTools()) {
        UpdateWeapon();
    }
    if (health > 0) {
        UpdateAir();
    }
    if (hud && entityNumber == gameLocal->localClientNum) {
        RefreshHudFrame();
    }
    if (interactionMask != 0) {
        UpdateInteractionHud();
    }
    UpdatePowerUps();
    UpdateDeathSkin(false);

    if (gameLocal->isMultiplayer) {
        // The icon shows over other players who lag or chat; the local player's own is kept
        // hidden.
        if (entityNumber != gameLocal->localClientNum && (isLagged || chatting)) {
            UpdateHeadIcon();
        } else {
            HideHeadIcon();
        }
    }
    UpdateShadows();

    if (!g_stopTime.GetBool()) {
        UpdateAnimation();
        Present();
        UpdateDamageEffects();
        LinkHitModel();
        screenView.UpdateShake();
    }
    if (!(thinkFlags & THINK_LOGIC)) {
        gameLocal->Print("player %d not thinking?\n", entityNumber);
    }
    if (g_showEnemies.GetBool()) {
        ShowEnemies();
    }
    gameLocal->portalSkyActive = gameLocal->pvs.CheckAreasForPortalSky(gameLocal->playerPVS, physics.GetOrigin());
    if (kicking && !noClip && !spectating && health > 0 && !IsHidden()) {
        UpdateKick();
    }
}

void vxPlayer::UpdateCameraSettings() {
    if (pm_thirdPersonRange.IsModified()) {
        const float range = pm_thirdPersonRange.GetFloat();
        // A range of zero or less is ignored and cameraDist keeps its value. The modified flag is
        // cleared below all the same, so the rejected value is not tried again until the setting
        // changes.
        if (range > 0.0f && range != cameraDist) {
            cameraDist = range;
            cameraBlendX = true;
            gameLocal->UpdateSeeDistances(cameraDist);
        }
    }
    if (pm_thirdPersonHeight.IsModified() && pm_thirdPersonHeight.GetFloat() != cameraHeight) {
        cameraHeight = pm_thirdPersonHeight.GetFloat();
        cameraSnapZ = false;
    }
    pm_thirdPersonRange.ClearModified();
    pm_thirdPersonHeight.ClearModified();
}

// The blocked periods, the facing realignment, forced movement and the button mask; the strafe
// input never passes. Then the run edge and whether the player's own forward input changed.
void vxPlayer::GateInput(const vxUsercmd& previous) {
    // One branch at most applies, in this order: a blocked period beats the facing realignment,
    // which beats a forced move.
    if (gameLocal->time < inputBlockedUntil) {
        userCmd.forwardMove = userCmd.rightMove = userCmd.upMove = 0;
        userCmd.buttons = 0;
        buttonMask = 0;
    } else if (facingRealignPending) {
        userCmd.forwardMove = 0;
        userCmd.upMove = 0;
    } else if (forcedMoveState != 0) {
        // Forced states 1 and 2 hold the player still; any other nonzero state pushes forward at
        // the full 127, whatever the player presses.
        userCmd.forwardMove = (forcedMoveState == 1 || forcedMoveState == 2) ? 0 : 127;
        if (forcedMoveGroundOnly) {
            userCmd.upMove = userCmd.rightMove = 0;
            userCmd.buttons = 0;
            buttonMask = 0;
        }
    }
    userCmd.rightMove = 0;
    // A masked button stays suppressed until it is let go. With mask 0x80 and buttons 0xC0 the
    // mask stays 0x80 and 0x40 passes; when 0x40 arrives alone the mask drops to 0, and the next
    // press of 0x80 gets through.
    buttonMask &= userCmd.buttons;
    userCmd.buttons &= ~buttonMask;

    // Blocked input reads as a release, so a held run ends there too.
    if ((userCmd.buttons ^ previous.buttons) & UCB_RUN) {
        if (userCmd.buttons & UCB_RUN) {
            // runPressed is raised on the press and is not lowered here, unlike runHeld, which
            // follows the button both ways.
            runPressed = true;
            runHeld = true;
        } else {
            runHeld = false;
        }
    }
    // While forwardFlipped is set, the stored input is compared with its sign turned: a stored 127
    // counts as -127, so a new -127 is no change.
    const int previousForward = forwardFlipped ? -previous.forwardMove : previous.forwardMove;
    forwardChanged = userCmd.forwardMove != previousForward;
}

// The slide, the interaction buttons and crouching by button 7, on the ground only.
void vxPlayer::HandleGroundButtons(const vxUsercmd& previous) {
    // The ground flag is the one Move wrote in an earlier tic, since this tic's Move comes later.
    // Without the script variable none of these actions are available.
    if (!aiOnGround || !*aiOnGround || IsFullBodyAnim() || forcedMoveState != 0) {
        return;
    }
    const int now = gameLocal->time;
    // Swinging from crouch to up starts the slide, but not within 200 ms of landing. The -127
    // written at the end of this function counts as crouching in the next tic, so crouching by
    // button 7 can lead into a slide too.
    if (previous.upMove < 0 && userCmd.upMove > 0 && now > landingTime + 200) {
        StartSlideMove();
    } else if (userCmd.forwardMove == 0 && userCmd.upMove == 0) {
        if (userCmd.buttons & BUTTON_INTERACT_DOWN) {
            if (InteractWithTriggers(4)) {
                userCmd.buttons &= ~BUTTON_INTERACT_DOWN;
                userCmd.upMove = 0;
                // A button still held after an interaction must not turn straight into a crouch.
                // An interaction at 5000 keeps the crouch test below false up to and including
                // 5100.
                interactCooldownUntil = now + 100;
            }
        } else if ((userCmd.buttons & BUTTON_INTERACT_UP) && InteractWithTriggers(2)) {
            userCmd.buttons &= ~BUTTON_INTERACT_UP;
        }
    }
    // With g_mouselook off, button 7 crouches only a player who has no forward input.
    if ((userCmd.buttons & BUTTON_INTERACT_DOWN) && now > interactCooldownUntil && userCmd.upMove == 0 &&
        (g_mouselook.GetBool() || userCmd.forwardMove == 0)) {
        // The button is consumed and becomes full downward movement, so later steps see a crouch
        // and not a button press.
        userCmd.buttons &= ~BUTTON_INTERACT_DOWN;
        userCmd.upMove = -127;
    }
}

void vxPlayer::ApplySpawnAngles() {
    // Done once, and put off while the map is loading. It needs the current command, because the
    // offset is measured from its angles.
    if (spawnAnglesSet || gameLocal->GameState() == GAME_STATE_MAP_LOADING) {
        return;
    }
    spawnAnglesSet = true;
    vxAngles offset;
    for (int i = 0; i < 3; i++) {
        // Command angles count 65536 units to the full turn. A command yaw of 16384 is 90 degrees,
        // so a spawn yaw of 180 needs an offset of 90 for the two to add up to the spawn facing.
        offset[i] = spawnAngles[i] - static_cast<float>(userCmd.angles[i]) * (360.0f / 65536.0f);
    }
    SetViewAnglesOffset(offset);
    viewAngles = spawnAngles;
    oldFlags = userCmd.flags;
}

void vxPlayer::LogAccel(const vxVec3& dir) {
    // The log is a ring: currentAccel keeps counting and the mask picks the slot, overwriting the
    // oldest entry. This works only while NUM_LOGGED_ACCELS is a power of two.
    vxAccelLogEntry& entry = accelLog[currentAccel & (NUM_LOGGED_ACCELS - 1)];
    entry.time = gameLocal->time;
    entry.dir = dir;
    currentAccel++;
}

void vxPlayer::HandleButtonEdges(const vxUsercmd& previous) {
    const int changed = userCmd.buttons ^ previous.buttons;
    // Both pressing and releasing start the 200 ms return of the pitch to level.
    if (changed & UCB_MOUSELOOK) {
        centerView.Init(static_cast<float>(gameLocal->time), 200.0f, viewAngles.pitch, 0.0f);
    }
    if (changed & UCB_ZOOM) {
        // Zooming in needs a weapon in hand; a release, or a press without a weapon, fades back
        // out.
        StartZoom((userCmd.buttons & UCB_ZOOM) && weapon.GetEntity());
    }
    if (weapon.GetEntity()) {
        const bool requested = WeaponZoomRequested();
        // The state bit remembers the weapon's last request, so the fade starts when the request
        // changes. Starting it every tic would keep resetting its 200 ms.
        if (requested != ((stateBits & ZOOM_STATE_BIT) != 0)) {
            stateBits = static_cast<uint8_t>(requested ? (stateBits | ZOOM_STATE_BIT) : (stateBits & ~ZOOM_STATE_BIT));
            StartZoom(requested);
        }
    }
}

void vxPlayer::StartZoom(bool zoomIn) {
    const float now = static_cast<float>(gameLocal->time);
    if (zoomIn) {
        zoomFov.Init(now, 200.0f, CalcFov(false), WeaponZoomFov());
        return;
    }
    float defaultFov = g_fov.GetFloat();
    if (gameLocal->isMultiplayer) {
        // Multiplayer holds the unzoomed view between 90 and 110 degrees: a setting of 80 gives
        // 90, and 120 gives 110.
        defaultFov = defaultFov < 90.0f ? 90.0f : (defaultFov > 110.0f ? 110.0f : defaultFov);
    }
    // Zooming out begins at the value the fade has reached now, so letting go halfway through a
    // zoom causes no jump.
    zoomFov.Init(now, 200.0f, InterpolatedValue(zoomFov, now), defaultFov);
}

void vxPlayer::UpdateDamageScaleRecovery() {
    if (g_useDynamicProtection.GetBool() && g_damageScale.GetFloat() < 1.0f && gameLocal->time - lastDamageTime > 500) {
        // After 500 ms without damage the scale climbs by 0.05 a tic: 0.5 becomes 0.55, and 0.98
        // is capped at 1.0.
        const float scale = g_damageScale.GetFloat() + 0.05f;
        g_damageScale.SetFloat(scale > 1.0f ? 1.0f : scale);
    }
}

// The player's own view and its own muzzle flash cast none of its shadows.
void vxPlayer::UpdateShadows() {
    // The added 1 keeps entity 0 from getting id 0, the value that stands here for leaving the
    // shadow visible.
    const int viewId = !gameLocal->isMultiplayer && !g_showPlayerShadow.GetBool() ? entityNumber + 1 : 0;
    const int lightId = entityNumber + 100;
    renderEntity.suppressShadowInViewId = viewId;
    renderEntity.suppressShadowInLightId = lightId;
    // The head is an entity of its own with its own render data, so without this copy it would go
    // on casting a shadow where the body does not.
    if (vxAFAttachment* headEnt = GetHeadEntity()) {
        renderEntity_t* headRender = headEnt->GetRenderEntity();
        headRender->customSkin = influenceSkin;
        headRender->suppressShadowInViewId = viewId;
        headRender->suppressShadowInLightId = lightId;
    }
}

void vxPlayer::ShowEnemies() {
    int count = 0;
    for (vxActor* enemy = enemyList.Next(); enemy; enemy = enemy->EnemyNode().Next()) {
        gameLocal->Print("enemy (%d)'%s'\n", enemy->entityNumber, enemy->Name());
        if (gameRenderWorld) {
            const vxBounds& box = enemy->PhysicsObject()->GetBounds();
            const vxVec3 grow(2.0f, 2.0f, 2.0f);
            // The drawn box is 2 units larger on every side than the enemy's physics bounds.
            const vxBounds bounds(box[0] - grow, box[1] + grow);
            gameRenderWorld->DebugBounds(colorRed, bounds, enemy->PhysicsObject()->GetOrigin(), 0);
        }
        count++;
    }
    gameLocal->Print("%d: enemies\n", count);
}

void vxPlayer::Move() {
    // These three are read before the physics runs, because the ladder, speed and landing checks
    // at the end need the state from before the move.
    const vxVec3 oldOrigin = physics.GetOrigin();
    const vxVec3 oldVelocity = physics.GetLinearVelocity();
    const vxVec3 pushVelocity = physics.GetPushedLinearVelocity();
    physics.SetMaxStepHeight(pm_stepsize.GetFloat());
    physics.SetMaxJumpHeight(pm_jumpheight.GetFloat());

    waitForDamage = spawnArgs.GetInt("waitfordamage", "0");
    noDamage = spawnArgs.GetInt("nodamage", "0") != 0;
    // Reads waitForDamage and noDamage, so both have to be refreshed first.
    SetPhysicsContents();

    const bool softClip = spectating || health <= 0 || noDamage || waitForDamage == 1;
    // The masks differ in 0x100 alone, the contents bit of a normal player body. The soft mask
    // lacks it, so such bodies do not stop a dead, spectating or undamageable player.
    physics.SetClipMask(softClip ? 9 : 0x109);
    physics.SetDebugLevel(g_debugMove.GetBool());
    physics.SetPlayerInput(userCmd, viewAngles);
    SetActivityFlags(THINK_PHYSICS);
    RunPhysics();

    // May shift the origin after the physics step, so it comes before the steps that work from the
    // player's position.
    UpdatePinnedX();
    UpdateAASLocation();
    UpdateEyeHeight();
    UpdateMoveScriptVariables();

    if (physics.OnLadder()) {
        // The height is cut into bands of 32 units, and a sound plays when the band changes:
        // climbing from 60 to 66 goes from band 1 to 2, while 66 to 90 stays silent.
        const int oldStep = static_cast<int>(oldOrigin.z / LADDER_STEP);
        const int newStep = static_cast<int>(physics.GetOrigin().z / LADDER_STEP);
        if (oldStep != newStep) {
            PlaySoundByKey("snd_stepladder", 0, 0, false, nullptr);
        }
    }
    UpdateHorizontalSpeed(pushVelocity);
    CheckLanding(oldOrigin, oldVelocity);
}

// The contents and movement type of the tic, first match of the table.
void vxPlayer::SetPhysicsContents() {
    int contents = CONTENTS_PLAYER_BODY;
    int type = PMTYPE_NORMAL;
    bool rootMovement = false;
    // A full body animation outranks all other cases, so noclip, spectating and death do not
    // decide the movement type until it ends.
    if (IsFullBodyAnim() && animMoveFrozen) {
        type = PMTYPE_FROZEN;
    } else if (IsFullBodyAnim()) {
        static const int ANIM_MOVE_TYPES[5] = {PMTYPE_FROZEN, PMTYPE_DELTA, PMTYPE_DELTA_GROUNDED, PMTYPE_FROZEN,
                                               PMTYPE_NO_INPUT};
        // An animMoveType outside 0 to 4 freezes the player instead of reading past the table.
        // Types 1 and 2 are the ones that move by the animation's own delta.
        type = animMoveType >= 0 && animMoveType < 5 ? ANIM_MOVE_TYPES[animMoveType] : PMTYPE_FROZEN;
        rootMovement = type == PMTYPE_DELTA || type == PMTYPE_DELTA_GROUNDED;
    } else if (noClip) {
        contents = 0;
        type = PMTYPE_NOCLIP;
    } else if (spectating) {
        contents = 0;
        type = PMTYPE_SPECTATOR;
    } else if (health <= 0) {
        contents = CONTENTS_PLAYER_CORPSE | CONTENTS_PLAYER_MONSTERCLIP;
        type = PMTYPE_DEAD;
    } else if (gameLocal->inCinematic || gameLocal->GetCamera() || externalCamera.GetEntity() || influenceLevel == 2) {
        type = PMTYPE_FROZEN;
    } else if (SideViewLockActive()) {
        type = PMTYPE_CROUCH;
        rootMovement = true;
    } else if (waitForDamage == 1 || noDamage) {
        // The movement stays normal here; only the contents change, from 0x100 to 0x400.
        contents = CONTENTS_PLAYER_CORPSE;
    }
    physics.SetContents(contents);
    physics.SetMovementType(type);
    if (rootMovement) {
        // The animation's displacement for this tic is turned into the gravity frame and handed
        // over before RunPhysics, which Move calls afterwards.
        vxVec3 delta;
        GetAnimMoveDelta(renderEntity.axis, renderEntity.axis, delta);
        physics.SetDeltaMove(delta * physics.GetGravityAxis());
    }
}

// The side view holds x: noclip moves the plane with buttons 6 and 7, a pin keeps it, and a
// free player drags it along.
void vxPlayer::UpdatePinnedX() {
    vxVec3 origin = physics.GetOrigin();
    if (noClip) {
        // The plane moves 5 units a tic, and holding both buttons cancels out. HandleGroundButtons
        // normally leaves them alone in noclip, because UpdateMoveScriptVariables reports the
        // player as off the ground then.
        if (userCmd.forwardMove == 0) {
            if (userCmd.buttons & BUTTON_INTERACT_DOWN) {
                xLockPosition -= 5.0f;
            }
            if (userCmd.buttons & BUTTON_INTERACT_UP) {
                xLockPosition += 5.0f;
            }
        }
        origin.x = xLockPosition;
        physics.SetOrigin(origin);
    } else if (xLocked) {
        if (origin.x != xLockPosition) {
            origin.x = xLockPosition;
            physics.SetOrigin(origin);
        }
    } else {
        // Following the free player means that a later pin takes hold where the player stands,
        // without a jump.
        xLockPosition = origin.x;
    }
}

void vxPlayer::UpdateEyeHeight() {
    float target;
    if (spectating) {
        target = 0.0f;
    } else if (health <= 0) {
        target = pm_deadviewheight.GetFloat();
    } else if (physics.IsCrouching()) {
        target = pm_crouchviewheight.GetFloat();
    } else if (GetBindMaster() && IsVehicle(GetBindMaster())) {
        target = 0.0f;
    } else {
        target = pm_normalviewheight.GetFloat();
    }
    if (spectating) {
        // Spectators take the height at once; everyone else eases towards it.
        SetEyeHeight(target);
    } else if (EyeHeight() != target) {
        const float rate = pm_crouchrate.GetFloat();
        // The rate is the share of the old height kept each tic. At 0.9, going from 70 to 30 gives
        // 66 first, then 62.4, in ever smaller steps. A rate of 1 would never move the eyes.
        SetEyeHeight(EyeHeight() * rate + target * (1.0f - rate));
    }
}

void vxPlayer::UpdateMoveScriptVariables() {
    const bool still = noClip || gameLocal->inCinematic || influenceLevel == 2;
    if (aiCrouch) {
        *aiCrouch = still ? 0 : physics.IsCrouching();
    }
    // Influence level 2 reports the player as grounded, while noclip or a cinematic without it
    // reports off the ground.
    if (aiOnGround) {
        *aiOnGround = still ? influenceLevel == 2 : physics.HasGroundContacts();
    }
    if (aiOnLadder) {
        *aiOnLadder = still ? 0 : physics.OnLadder();
    }
    if (aiJump) {
        *aiJump = still ? 0 : physics.HasJumped();
        if (*aiJump) {
            // A jump is logged as an upward entry beside the input changes from Think.
            LogAccel(vxVec3(0.0f, 0.0f, 200.0f));
        }
    }
}

// Breathing: the head under water uses air, and out of it the air comes back. Without a
// positive "pm_air" there is nothing to run out of.
void vxPlayer::UpdateAir() {
    const int maxAir = pm_air.GetInteger();
    const bool underWater = physics.GetLiquidLevel() >= 3;
    // Leaving here also protects the division by maxAir at the end. noAir still follows the water,
    // so the state is right if a limit is set later.
    if (maxAir <= 0) {
        noAir = underWater;
        if (hud) {
            hud->SetStateString("player_air", "100");
        }
        return;
    }
    if (underWater) {
        // noAir still holds the last tic's answer, which makes this the moment of going under.
        if (!noAir) {
            PlaySoundByKey("snd_water_swim", SOUND_CHANNEL_BREATH, 0, false, nullptr);
            if (hud) {
                hud->HandleNamedEvent("noAir");
            }
        }
        airTics--;
        if (airTics < 0) {
            // Held at zero, so the next tic under water goes below it again and repeats the damage
            // check.
            airTics = 0;
            const vxDict* damageDef = gameLocal->FindEntityDefDict("damage_noair", false);
            // The delay between two hits comes from the damage definition, and is 3 seconds if the
            // definition or its key is absent.
            const int delay = damageDef ? vxGameTime::SecondsToMs(damageDef->GetFloat("delay", "3.0")) : 3000;
            if (gameLocal->time > vxGameTime::TimeAfterMs(lastAirDamageTime, delay)) {
                Damage(nullptr, nullptr, vxVec3(0.0f, 0.0f, 0.0f), "damage_noair", 1.0f, INVALID_JOINT);
                lastAirDamageTime = gameLocal->time;
            }
        }
    } else {
        if (noAir) {
            // Surfacing makes a sound only when over a tenth of the air is gone: with a limit of
            // 1800, below 1620 tics.
            if (airTics < 0.9f * maxAir) {
                PlaySoundByKey("snd_water_exit", 0, SSF_GLOBAL, false, nullptr);
            }
            StopSound(SOUND_CHANNEL_BREATH, false);
        }
        if (airTics < maxAir) {
            // Air returns ten times as fast as it is used. The "Air" event fires in the tic that
            // fills it up, and not again while it stays full.
            airTics += AIR_REGAIN_PER_TIC;
            if (airTics >= maxAir) {
                airTics = maxAir;
                if (hud) {
                    hud->HandleNamedEvent("Air");
                }
            }
        }
    }
    noAir = underWater;
    if (hud) {
        // Whole percent, rounded down: 900 of 1800 gives 50, and 1799 gives 99.
        hud->SetStateInt("player_air", airTics * 100 / maxAir);
    }
}

void vxPlayer::CalculateFirstPersonView() {
    const int modelView = pm_modelView.GetInteger();
    // Mode 1 uses the model's view at all times, mode 2 only after death.
    if (modelView == 1 || (modelView == 2 && health <= 0)) {
        CalculateModelView();
        return;
    }
    GetViewPosition(firstPersonViewOrigin, firstPersonViewAxis);
}

// Touch handling happens as a side effect; every path returns false, and a client does nothing at
// all.
bool vxPlayer::Collide(const vxTraceResult& collision, const vxVec3& velocity) {
    (void)velocity;
    if (gameLocal->isClient) {
        return false;
    }
    const int num = collision.c.entityNum;
    vxEntity* other = num >= 0 && num < MAX_GENTITIES ? gameLocal->entities[num] : nullptr;
    if (!other) {
        return false;
    }
    // The signal may remove the other entity, so its life is checked again before it is used for
    // the touch event.
    const vxLiveCheck alive(other);
    other->FireSignal(SIG_TOUCH);
    if (!alive.Alive()) {
        return false;
    }
    if (spectating) {
        // Spectators send their own event, so they never set off an ordinary touch.
        if (other->RespondsTo(EV_Player_SpectatorTouch)) {
            other->ProcessEventNow2(&EV_Player_SpectatorTouch, vxEventArg(static_cast<const vxEntity*>(this)),
                                    vxEventArg(&collision));
        }
    } else if (other->RespondsTo(EV_Touch)) {
        other->ProcessEventNow2(&EV_Touch, vxEventArg(static_cast<const vxEntity*>(this)), vxEventArg(&collision));
    }
    return false;
}

// Nothing in the game sets a side-view lock yet: the movement type of its row is never taken.
bool vxPlayer::SideViewLockActive() const { return false; }
bool vxPlayer::WeaponZoomRequested() const { return weaponZoom; }
float vxPlayer::WeaponZoomFov() const {
    const vxWeapon* held = weapon.GetEntity();
    // Without a weapon the base view is returned, so a zoom towards it changes little or nothing.
    return held ? static_cast<float>(held->GetZoomFov()) : BaseFov();
}
void vxPlayer::WeaponPushVelocity(const vxVec3& velocity) {
    if (vxWeapon* held = weapon.GetEntity()) {
        held->SetPushVelocity(velocity);
    }
}
// The first-person view from the model's "camera" joint, turned with the body and kicked by damage.
void vxPlayer::CalculateModelView() {
    const int joint = animator.GetJointHandle("camera");
    vxVec3 jointOrigin;
    vxMat3 jointAxis;
    if (joint < 0 || !animator.GetJointTransform(joint, gameLocal->time, jointOrigin, jointAxis)) {
        // A model without the joint has no view of its own: the eyes serve.
        GetViewPosition(firstPersonViewOrigin, firstPersonViewAxis);
        return;
    }
    vxAngles angles = screenView.KickOffset();
    angles.yaw += viewAxis[0].ToYaw();
    const vxMat3& gravityAxis = physics.GetGravityAxis();
    // The joint position is relative to the model, so it is turned by the body and gravity axes
    // before the world origin is added.
    firstPersonViewOrigin = physics.GetOrigin() + (jointOrigin + modelOffset) * (viewAxis * gravityAxis);
    firstPersonViewAxis = angles.ToMat3() * jointAxis * gravityAxis;
}
// Leaves the vehicle the player sits in, or enters the one 80 units ahead of the eyes.
void vxPlayer::UseVehicle() {
    vxEntity* ent = GetBindMaster();
    if (!ent || !IsVehicle(ent)) {
        const vxVec3 start = EyePoint();
        vxTraceResult trace;
        gameLocal->clip.Translation(trace, start, start + viewAngles.ToForward() * 80.0f, nullptr, mat3Identity, 0x801,
                                    this);
        // A trace that ran its full length, or hit something outside the entity table, counts as
        // no vehicle.
        ent = trace.fraction < 1.0f && trace.c.entityNum >= 0 && trace.c.entityNum < MAX_GENTITIES
                  ? gameLocal->entities[trace.c.entityNum]
                  : nullptr;
        if (!ent || !IsVehicle(ent)) {
            return;
        }
        Hide();
    } else {
        Show();
    }
    // The cast relies on IsVehicle having accepted the entity on both paths. The player is already
    // hidden or shown by the time Use runs.
    static_cast<vxAFEntity_Vehicle*>(ent)->Use(this);
}
