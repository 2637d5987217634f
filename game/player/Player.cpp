// The player's class record, construction and destruction, and its small operations: hiding
// and showing, cinematics, the escape key, bone effects, the sound origin, aim points, the
// ladder and navigation answers.
#include "game/player/Player.h"

#include <cstring>

#include "framework/decls/DeclManager.h"
#include "game/actors/AFGibbable.h"
#include "game/items/EntityFx.h"
#include "renderer/RenderWorld.h"
#include "ui/UserInterface.h"

namespace {

// Sets a player's starting state and carries out small operations that mostly pass through the
// actor base class, the weapon entity and the script object. The weapon is a separate entity
// behind a handle, so it is looked up and tested before each use. Script variables are reached
// through pointers that stay null until they are linked, which SetUpScriptObject does again
// whenever the script object has been set up. Entering and leaving a cinematic tie these together:
// body, weapon, HUD and script state change in a fixed order.
const int SOUND_CHANNEL_ANY = 0;
// The channel of PDA audio logs, stopped when a cinematic starts.
const int SOUND_CHANNEL_PDA = 9;

}  // namespace

// Gives the members a defined value before anything is spawned or linked. Indexes that may be
// missing start at -1 where 0 could be a real one, and pointers start at null because later code
// tests them before use.
vxPlayer::vxPlayer() {
    memset(&userCmd, 0, sizeof(userCmd));
    noClip = false;
    godMode = false;
    spawnAnglesSet = false;
    spawnAngles.Zero();
    viewAngles.Zero();
    cmdAngles.Zero();
    buttonMask = 0;
    oldButtons = 0;
    oldFlags = 0;
    lastHitTime = 0;
    lastSoundHitTime = 0;
    spareTime = 0;

    // These point into the script object's storage and stay null until LinkScriptVariables has
    // run. Code that writes through them has to test for null first, as EnterCinematic does with
    // aiDead.
    aiForward = nullptr;
    aiBackward = nullptr;
    aiStrafeLeft = nullptr;
    aiStrafeRight = nullptr;
    aiAttackHeld = nullptr;
    aiWeaponFired = nullptr;
    aiJump = nullptr;
    aiDead = nullptr;
    aiCrouch = nullptr;
    aiOnGround = nullptr;
    aiOnLadder = nullptr;
    aiHardLanding = nullptr;
    aiSoftLanding = nullptr;
    aiRun = nullptr;
    aiPain = nullptr;
    aiReload = nullptr;
    aiTeleport = nullptr;
    aiTurnLeft = nullptr;
    aiTurnRight = nullptr;

    hud = nullptr;
    pdaGui = nullptr;
    pdaOpen = false;
    weaponSlotHomingCube = -1;
    weaponSlotPda = -1;
    weaponSlotFists = -1;
    waitForDamage = 1;
    noDamage = false;
    heartRate = 70;
    lastHeartAdjustTime = 0;
    lastHeartBeatTime = 0;
    lastDamageTime = 0;
    chargeTime = 0;
    chargeCount = 0;
    chargeMoveKind = 0;
    deathSkinEndTime = 0;
    deathSkinActive = false;
    // A time well before the start of the game, so that even at time 0 the last pulse counts as
    // 10000 in the past. lastTeleportFxTime below starts the same way.
    lastArmorPulseTime = -10000;
    stamina = 0.0f;
    healthPool = 0.0f;
    beamView = false;
    nextHealthPulseTime = 0;
    healthPulse = false;
    healthTake = false;
    nextHealthTakeTime = 0;
    weaponsHidden = false;
    spectatedClient = 0;
    colorBar.Zero();
    colorBarIndex = 0;
    scoreboardOpen = false;
    forceScoreboard = false;
    forceRespawn = false;
    spectating = false;
    lastSpectateTeleport = 0;
    lastHitToggle = false;
    forcedReady = false;
    wantSpectate = false;
    weaponGone = false;
    useInitialSpawns = false;
    latchedTeam = -1;
    reservedA = 0;
    reservedB = 0;
    teleportKiller = -1;
    isLagged = false;
    chatting = 0;
    minRespawnTime = 0;
    maxRespawnTime = 0;
    firstPersonViewOrigin.Zero();
    firstPersonViewAxis.Identity();
    interactionWeapon = 0;
    interactionMask = 0;
    cursorSkipOnce = false;
    statDamageTaken = 0;
    hudWeaponSlot = -1;
    numLives = 0;
    score = 0;
    checkpointNumber = -1;
    checkpointOrigin.Zero();
    checkpointCamera.lockedY = false;
    checkpointCamera.lockedZ = false;
    checkpointCamera.lockedYpos = 0.0f;
    checkpointCamera.lockedZpos = 0.0f;
    // The same distance and height as the live camera gets further down, 350 and 50. Change the
    // two pairs together.
    checkpointCamera.dist = 350.0f;
    checkpointCamera.height = 50.0f;
    cursorResetPending = true;
    playerScreenX = 0.0f;
    cursorX = 0;
    cursorY = 0;
    runPressed = false;
    runHeld = false;
    forwardChanged = false;
    forwardFlipped = false;
    facingYaw = 0.0f;
    facingInput = 0.0f;
    inputBlockedUntil = 0;
    interactCooldownUntil = 0;
    cameraSnapZ = true;
    cameraBlendY = false;
    cameraBlendX = false;
    cameraLockedY = false;
    cameraLockedZ = false;
    cameraLockedYpos = 0.0f;
    cameraLockedZpos = 0.0f;
    cameraDist = 350.0f;
    cameraHeight = 50.0f;
    cameraPrevPos.Zero();
    forcedMoveAbortable = false;
    forcedMoveGroundOnly = false;
    forcedMovePositive = false;
    forcedMoveSavedPin = false;
    forcedMoveState = 0;
    forcedMoveDelta.Zero();
    forcedMoveStart.Zero();
    bodyAnglesFrozen = false;
    // Negative means no joint has been found yet. JointWorldPosition answers with the model's
    // origin for such a joint, so aim points can be asked for at any time.
    hipJoint = -1;
    chestJoint = -1;
    headJoint = -1;
    animMoveType = 0;
    animMoveFrozen = false;
    animMoveOption1 = true;
    animMoveOption2 = false;
    facingRealignPending = false;
    kickDef = nullptr;
    kickFxTime = 0;
    kickSoundTime = 0;
    kicking = false;
    kickScale = 0.0f;
    kickDistance = 0.0f;
    kickBounds.Zero();
    kickFromJoint = -1;
    kickToJoint = -1;
    // Only the growth step is set and the list stays empty, so LocateInAAS gives its fallback
    // answer until locations are filled in.
    aasLocations.SetGranularity(16);
    horizontalSpeed = 0.0f;
    legsIdealYaw = 0.0f;
    legsYaw = 0.0f;
    legsForward = true;
    oldViewYaw = 0.0f;
    landingChange = 0;
    landingTime = 0;
    currentWeapon = -1;
    idealWeapon = -1;
    previousWeapon = -1;
    lastSelectedWeapon = -1;
    weaponSwitchTime = 0;
    weaponEnabled = true;
    showWeaponModel = false;
    skin = nullptr;
    powerUpSkin = nullptr;
    projectilesFired = 0;
    projectileHits = 0;
    noAir = false;
    airTics = 0;
    lastAirDamageTime = 0;
    gibDeath = false;
    gibsLaunched = false;
    gibsDirection.Zero();
    fxFovActive = false;
    influenceFov = 0.0f;
    influenceLevel = 0;
    influenceMaterial = nullptr;
    influenceRadius = 0.0f;
    influenceSkin = nullptr;
    for (int i = 0; i < NUM_LOGGED_VIEW_ANGLES; i++) {
        loggedViewAngles[i].Zero();
    }
    for (int i = 0; i < NUM_LOGGED_ACCELS; i++) {
        accelLog[i].time = 0;
        accelLog[i].dir.Zero();
    }
    currentAccel = 0;
    focusUI = nullptr;
    talkCursor = 0;
    focusTime = 0;
    cursor = nullptr;
    lastMouseX = 0;
    lastMouseY = 0;
    tipUp = false;
    objectiveUp = false;
    lastDamageDef = 0;
    lastDamageDir.Zero();
    lastDamageLocation = 0;
    smoothedFrame = 0;
    smoothedOriginUpdated = false;
    smoothedOrigin.Zero();
    smoothedAngles.Zero();
    ready = false;
    respawning = false;
    spareFlag = false;
    lastSpectateChange = 0;
    lastTeleportFxTime = -9999;
    lastSnapshotSequence = 0;
    weaponCatchup = false;
    mpAimClient = -1;
    lastMpAimClient = -1;
    lastMpAimTime = 0;
    mpAimFadeTime = 0;
    mpAimHighlight = false;
    telefragged = false;
    stateBits = 0;
    weaponZoom = false;
    memset(projectileVariants, 0, sizeof(projectileVariants));
    commonEnemy = 0;

    team = 0;
    tourneyRank = 0;
    tourneyLine = 0;
    spawnedTime = 0;
    lastManOver = false;
    lastManPlayAgain = false;
    lastManPresent = false;
    isLeader = false;
    selfSmooth = false;
    hadHighScoreEmail = false;

    entityFlags.networkSync = true;
    // The side view holds the player in its plane from the start.
    SetXLocked(true);
    updateXLock = true;
    SetXLockPosition(0.0f);
}

vxPlayer::~vxPlayer() {
    // The player owns its weapon: it goes now, so a player spawned next under the same name can
    // make its own.
    if (vxWeapon* ent = weapon.GetEntity()) {
        // The link back is cut before the delete, so nothing that runs while the weapon is
        // destroyed can reach the half-destroyed player through it.
        ent->owner = nullptr;
        delete ent;
    }
    weapon = nullptr;
    HideHeadIcon();
}

void vxPlayer::SetUpScriptObject() {
    // The base class goes first, because the test below looks at the script object as it stands
    // after that call.
    vxActor::SetUpScriptObject();
    // A new script object type has new storage: the linked variables must point into it.
    if (scriptObject.HasObject()) {
        LinkScriptVariables();
    }
}

// The weapon's world model belongs to another entity and would stay visible if only the body were
// hidden.
void vxPlayer::Hide() {
    vxActor::Hide();
    if (vxWeapon* ent = weapon.GetEntity()) {
        ent->HideWorldModel();
    }
}

void vxPlayer::Show() {
    vxActor::Show();
    if (vxWeapon* ent = weapon.GetEntity()) {
        ent->ShowWorldModel();
    }
}

void vxPlayer::HideHeadIcon() { headIcon.FreeIcon(); }

// Called again as the state changes, it either draws or frees the icon, so no stale one stays
// behind. The local player gets none over their own head.
void vxPlayer::UpdateHeadIcon() {
    if (entityNumber != gameLocal->localClientNum && (isLagged || chatting)) {
        headIcon.DrawAtJoint(this, headJoint);
    } else {
        headIcon.FreeIcon();
    }
}

// Sound is heard from the player's own external camera if there is one, then from the game's
// current camera, and only without either from the body as the base class places it.
bool vxPlayer::ComputeSoundOrigin(vxVec3& origin, vxMat3& axis) {
    vxEntity* camera = externalCamera.GetEntity();
    if (!camera) {
        camera = gameLocal->GetCamera();
    }
    if (camera) {
        const renderView_t* view = camera->GetRenderView();
        origin = view->viewOrigin;
        axis = view->viewAxis;
        return true;
    }
    return vxActor::ComputeSoundOrigin(origin, axis);
}

// Answers where head and chest would be if the player still stood at lastSightPos, in the current
// pose. With the origin at (100,0,0), the head at (100,0,70) and a last sighting at (40,0,0), the
// offset is (-60,0,0) and the head point (40,0,70).
void vxPlayer::GetAimPoints(const vxVec3& lastSightPos, vxVec3& headPos, vxVec3& chestPos) const {
    const vxVec3 offset = lastSightPos - physics.GetOrigin();
    headPos = JointWorldPosition(headJoint) + offset;
    chestPos = JointWorldPosition(chestJoint) + offset;
}

vxVec3 vxPlayer::JointWorldPosition(int joint) const {
    vxVec3 pos;
    vxMat3 axis;
    // The negative test comes first, so the animator is never asked for a joint that does not
    // exist. The cast is there because the transform lookup is not const, while this query is.
    if (joint < 0 || !const_cast<vxAnimator&>(animator).GetJointTransform(joint, gameLocal->time, pos, axis)) {
        return renderEntity.origin;
    }
    // The joint position is relative to the model, so it is turned by the model's axis before the
    // origin is added.
    return renderEntity.origin + pos * renderEntity.axis;
}

bool vxPlayer::OnLadder() const { return physics.OnLadder(); }

// Entry i of aasLocations belongs to the game's AAS number i, and the loop stops at the shorter of
// the two. A null or unknown aas gives area 0 with the player's current origin.
void vxPlayer::LocateInAAS(const vxAAS* aas, vxVec3& pos, int& areaNum) {
    if (aas) {
        for (int i = 0; i < aasLocations.Num() && i < gameLocal->NumAAS(); i++) {
            if (gameLocal->GetAAS(i) == aas) {
                areaNum = aasLocations[i].areaNum;
                pos = aasLocations[i].pos;
                return;
            }
        }
    }
    areaNum = 0;
    pos = physics.GetOrigin();
}

void vxPlayer::EnterCinematic() {
    Hide();
    if (hud) {
        hud->HandleNamedEvent("audioLogDown");
    }
    StopSound(SOUND_CHANNEL_PDA, false);
    if (hud) {
        hud->HandleNamedEvent("radioChatterDown");
    }
    // Without this the player would keep the speed they had and drift on during the scene.
    physics.SetLinearVelocity(vxVec3(0.0f, 0.0f, 0.0f));
    RunScriptState("EnterCinematic");
    if (vxWeapon* ent = weapon.GetEntity()) {
        ent->EnterCinematic();
    }
    // The variables are reset after the script state has run, so that state still sees the old
    // values. aiDead is written after the reset to agree with health again: health 0 gives 1,
    // health 1 gives 0.
    ResetScriptVariables();
    if (aiDead) {
        *aiDead = health < 1 ? 1 : 0;
    }
}

// Mirrors EnterCinematic in reverse: there the script state runs before the weapon is told, here
// the weapon comes back before the script state runs.
void vxPlayer::ExitCinematic() {
    Show();
    if (vxWeapon* ent = weapon.GetEntity()) {
        ent->ExitCinematic();
    }
    RunScriptState("ExitCinematic");
}

// True means the key has been used up. A running cinematic takes it first, even with the PDA open,
// and then the answer is whether the skip succeeded. With neither, false leaves the key to the
// caller.
bool vxPlayer::HandleEscape() {
    if (gameLocal->inCinematic) {
        return SkipCinematic();
    }
    if (pdaOpen) {
        TogglePDA();
        return true;
    }
    cursorSkipOnce = true;
    return false;
}

bool vxPlayer::SkipCinematic() {
    // Played before the skip is tried, so the key is answered by a sound even when the skip is
    // refused.
    PlaySoundByKey("snd_skipcinematic", SOUND_CHANNEL_ANY, 0, false, nullptr);
    return gameLocal->SkipCinematic();
}

void vxPlayer::RunScriptState(const char* stateName) {
    // A script object without the state skips it.
    if (!scriptObject.GetFunction(stateName)) {
        return;
    }
    SetStateByName(stateName);
    // The script is updated within this call, so the new state has had a run before the caller
    // goes on. EnterCinematic depends on that when it resets the variables afterwards.
    UpdateScript();
}

// An unknown bone prints a message and starts no effect.
void vxPlayer::StartBoneFx(const char* fx, const char* bone) {
    const int joint = animator.GetJointHandle(bone);
    if (joint < 0) {
        gameLocal->Print("Cannot find bone %s\n", bone);
        return;
    }
    vxVec3 offset;
    vxMat3 axis;
    animator.GetJointTransform(joint, gameLocal->time, offset, axis);
    // Bone position and axis are relative to the body. Both are turned by the physics axis, and
    // the position is then moved to the physics origin, to give the effect its place in the world.
    const vxVec3 origin = physics.GetOrigin() + offset * physics.GetAxis();
    const vxMat3 fxAxis = axis * physics.GetAxis();
    vxEntityFx::StartFxOnEntity(fx, &origin, &fxAxis, this, true, true, -1);
}

void vxPlayer::Event_SetSkin(const char* skinName) {
    skin = declManager->FindSkin(skinName);
    SetSkin(skin);
}

void vxPlayer::SetHomingCube(vxEntity* projectile) { homingCubeProjectile = projectile; }

void vxPlayer::AlignViewAnglesOffset(const vxAngles& angles) { viewAngles = angles; }

void vxPlayer::JointTransformByName(const char*, const char*) {}
void vxPlayer::PlaceAtSpawnPoint(const vxVec3&, const vxAngles& angles) { viewAngles = angles; }
void vxPlayer::SetExternalCamera(vxEntity*) {}
void vxPlayer::ChangeInfluenceLevel(int) {}
void vxPlayer::SetInfluenceVisuals(const char*, float, const vxDeclSkin*, vxEntity*) {}
void vxPlayer::FadeScreenToClear(const vxVec4&, int) {}

bool vxPlayer::SpawnItemInFront(const char* itemClass, int distanceSteps, int heightSteps) {
    vxDict args;
    args.Set("classname", itemClass);
    // Along the body's level facing: the side camera rewrites the view angles every frame.
    const vxVec3 forward = ViewAxis()[0];
    // Half a turn from the player's facing makes the item look back at the player: a yaw of 90
    // gives 270. The sum is not wrapped, so 270 gives 450.
    args.Set("angle", FormatTempString("%f", forward.ToYaw() + 180.0f));
    // A distance step is 60 units and a height step 120, with 5 more to lift the item off the
    // player's origin height. Two steps forward and one up put it 120 ahead and 125 above.
    const vxVec3 origin =
        physics.GetOrigin() + forward * (distanceSteps * 60.0f) + vxVec3(0.0f, 0.0f, heightSteps * 120.0f + 5.0f);
    args.Set("origin", origin.ToString(2));
    args.Set("spin", "1");
    return gameLocal->SpawnEntityFromDict(args);
}
