// Spawning the player: the first spawn, the resets of every respawn, the weapon entity, the
// spawn point, the script variables, map restarts and the clip model.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/geometry/TraceModel.h"
#include "core/lib/LangDict.h"
#include "core/math/Math.h"
#include "core/text/Lexer.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclPDA.h"
#include "game/SysCvar.h"
#include "game/actors/AFAttachment.h"
#include "game/ai/AAS.h"
#include "game/ai/AASFile.h"
#include "game/ai/AASSettings.h"
#include "game/entities/WorldSpawn.h"
#include "game/gamesys/GameTime.h"
#include "game/items/EntityFx.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"
#include "game/script/ScriptThread.h"
#include "renderer/Model.h"
#include "ui/UserInterface.h"

namespace {

// Solid, body and the player clip.
const int MASK_PLAYERSOLID = 0x109;
const int SKIN_SHADER_PARM = 6;  // the render entity's parameter that the death skin fades by
// The declared value of "g_armorProtection", which the harder skills lower for one game.
const char ARMOR_PROTECTION_DEFAULT[] = "0.3";

// The animation script's booleans, in the order they are linked.
struct vxScriptLink {
    const char* name;
    int* vxPlayer::*member;
};

// LinkScriptVariables and ResetScriptVariables both walk this table, so a new row is at once a
// field the script object must have and a flag that Init sets to 0.
const vxScriptLink SCRIPT_LINKS[] = {
    {"AI_FORWARD", &vxPlayer::aiForward},
    {"AI_BACKWARD", &vxPlayer::aiBackward},
    {"AI_STRAFE_LEFT", &vxPlayer::aiStrafeLeft},
    {"AI_STRAFE_RIGHT", &vxPlayer::aiStrafeRight},
    {"AI_ATTACK_HELD", &vxPlayer::aiAttackHeld},
    {"AI_WEAPON_FIRED", &vxPlayer::aiWeaponFired},
    {"AI_JUMP", &vxPlayer::aiJump},
    {"AI_DEAD", &vxPlayer::aiDead},
    {"AI_CROUCH", &vxPlayer::aiCrouch},
    {"AI_ONGROUND", &vxPlayer::aiOnGround},
    {"AI_ONLADDER", &vxPlayer::aiOnLadder},
    {"AI_HARDLANDING", &vxPlayer::aiHardLanding},
    {"AI_SOFTLANDING", &vxPlayer::aiSoftLanding},
    {"AI_RUN", &vxPlayer::aiRun},
    {"AI_PAIN", &vxPlayer::aiPain},
    {"AI_RELOAD", &vxPlayer::aiReload},
    {"AI_TELEPORT", &vxPlayer::aiTeleport},
    {"AI_TURN_LEFT", &vxPlayer::aiTurnLeft},
    {"AI_TURN_RIGHT", &vxPlayer::aiTurnRight},
};

// The script's boolean type.
const int SCRIPT_BOOLEAN_KIND = 14;

// Gives null when there is no interface manager, which is why the callers test hud and cursor
// before using them.
vxUserInterface* FindGui(const char* name, bool needUnique, bool forceUnique) {
    return userInterfaceManager ? userInterfaceManager->FindGui(name, true, needUnique, forceUnique) : nullptr;
}

// The definition name of a weapon number; "" when the key is missing.
const char* WeaponDefName(const vxDict& spawnArgs, int weaponNum) {
    // The longest possible key is 10 letters, an int of up to 11 characters and the terminator, 22
    // bytes in all, so 32 never cuts it.
    char key[32];
    snprintf(key, sizeof(key), "def_weapon%d", weaponNum);
    return spawnArgs.GetString(key, "");
}

// The first weapon number whose "def_weapon%d" names the definition; -1 when none does.
int WeaponSlotOf(const vxDict& spawnArgs, const char* weaponName) {
    // The name must not be empty: a missing key reads as "", so an empty name would match the
    // first unused number instead of giving -1.
    for (int i = 0; i < MAX_WEAPONS; i++) {
        if (strcmp(WeaponDefName(spawnArgs, i), weaponName) == 0) {
            return i;
        }
    }
    return -1;
}

}  // namespace

void vxPlayer::Spawn() {
    if (entityNumber >= MAX_CLIENTS) {
        gameLocal->RaiseError("entityNum > MAX_CLIENTS for player.  Player may only be spawned with a client.");
    }

    cinematic = true;
    // Set before SetClipModel and Init, which both read it: the first then builds the spectator's
    // box and the second leaves the player hidden.
    if (gameLocal->isMultiplayer) {
        spectating = true;
    }

    physics.SetSelf(this);
    // At this point the physics may have no clip model to take a position from, so SetClipModel
    // falls back on the physics object the entity still has. ReplacePhysicsObject therefore comes
    // after it.
    SetClipModel();
    physics.SetMass(spawnArgs.GetFloat("mass", "100"));
    physics.SetContents(CONTENTS_BODY);
    physics.SetClipMask(MASK_PLAYERSOLID);
    ReplacePhysicsObject(&physics);
    InitAASLocations();

    // Remembered before any Init runs, because Init puts this skin back on in multiplayer and in
    // the death test.
    skin = renderEntity.customSkin;

    // The interfaces must exist before Init, which sets the cursor's states and sends events to
    // the HUD only if it finds them.
    SpawnGuis();

    lastHitTime = 0;
    if (declManager) {
        declManager->FindSoundShader("player_sounds_hitArmor");
    }
    // Must come before the first Init: ResetScriptVariables passes over null pointers, so flags
    // linked later would miss their starting values.
    LinkScriptVariables();
    animator.SetOriginOffsetFlag(true);

    // A client does this for every player it spawns, while a server or a single player game does
    // it only for the local one.
    if (gameLocal->isClient || entityNumber == gameLocal->localClientNum) {
        ApplyUserInfo(false);
    }

    CreateHitClipModel();
    screenView.SetPlayerEntity(this);

    // The player's own view does not draw its body, and the body casts no shadow on itself.
    renderEntity.suppressSurfaceInViewId = entityNumber + 1;
    renderEntity.noSelfShadow = true;
    // The head is an entity of its own with its own render entity, so it needs the same view
    // number, or the player would see it from inside.
    if (vxAFAttachment* headEnt = GetHeadEntity()) {
        renderEntity_t* headRender = headEnt->GetRenderEntity();
        headRender->suppressSurfaceInViewId = entityNumber + 1;
        headRender->noSelfShadow = true;
    }

    // In single player SpawnFromSpawnSpot runs Init by way of SpawnToPoint. In multiplayer Init
    // runs here first, and only the side that is not a client goes on to place the player.
    if (!gameLocal->isMultiplayer) {
        SetupWeaponEntity();
        SpawnFromSpawnSpot();
    } else {
        Init(false);
        Hide();
        if (!gameLocal->isClient) {
            SetupWeaponEntity();
            SpawnFromSpawnSpot();
            // Set after the spawn. The player is still a spectator here, so SpawnToPoint leaves
            // the flag alone, and a later spawn as a real player clears it.
            forceRespawn = true;
        }
    }

    if (!gameLocal->isMultiplayer && gameLocal->serverInfo.FindKey("devmap")) {
        if (vxEntity* devmap = gameLocal->FindEntityByName("devmap")) {
            devmap->ActivateTargets(this);
        }
    }

    if (hud) {
        // Init has looked the slot up by now. The test above 0 comes first because a missing
        // weapon gives -1, which must not reach the shift.
        if (weaponSlotHomingCube > 0 && (inventory.weaponBits & (1 << weaponSlotHomingCube))) {
            const int cubeAmmo = inventory.AmmoIndexForName("ammo_cubecharge");
            if (inventory.ammo[cubeAmmo] >= spawnArgs.GetInt("max_ammo_cubecharge", "0")) {
                hud->HandleNamedEvent("homingCubeReady");
            }
        }
        hud->HandleNamedEvent("itemPickup");
    }

    GivePdaEmails();

    // This has to follow the spawn, since Init sets weaponsHidden to false and would undo it.
    if (gameLocal->world && gameLocal->world->spawnArgs.GetBool("no_Weapons")) {
        weaponsHidden = true;
        idealWeapon = 0;
    } else {
        weaponsHidden = false;
    }

    if (hud) {
        hud->StateChanged(gameLocal->time);
    }

    tipUp = false;
    objectiveUp = false;
    // Posted as an event with no delay instead of being handled in the middle of the spawn.
    if (inventory.levelTriggers.Num()) {
        PostEventAfterMs(&EV_Player_LevelTrigger, 0);
    }
    inventory.pdaOpened = false;
    inventory.selPDA = 0;

    // Must come after the spawn: Init restores the health that is raised here, and its
    // ClearHealthGifts would switch the skill 3 health drain off again.
    if (!gameLocal->isMultiplayer) {
        ApplySkillSettings();
    }

    ParseWeaponToggles();
    memset(projectileVariants, 0, sizeof(projectileVariants));

    // A count of 1 or more is kept. Otherwise skill 0 reads the easy key, 1 the medium key and any
    // other value the hard key; a missing key gives 0.
    if (numLives < 1) {
        const int skill = g_skill.GetInteger();
        const char* key = skill == 0 ? "numLives_easy" : (skill == 1 ? "numLives_medium" : "numLives_hard");
        numLives = spawnArgs.GetInt(key, "0");
    }

    SetOnScreen(true);
    updateXLock = true;
}

// The walkable area of a navigation file under a floor point, searched with the file's own box
// up to 32 units high; 0 without settings or an area.
static int PlayerAreaAt(const vxAAS* aas, const vxVec3& floor) {
    const vxAASSettings* settings = aas ? aas->GetSettings() : nullptr;
    if (!settings) {
        return 0;
    }
    const vxVec3& size = settings->boundingBoxes[0][1];
    // The upper corner is mirrored to make the lower one, and only the top is replaced. A file box
    // reaching (16, 16, 72) is searched from (-16, -16, -72) to (16, 16, 32).
    const vxBounds bounds(-size, vxVec3(size.x, size.y, 32.0f));
    return aas->PointReachableAreaNum(floor, bounds, AREA_REACHABLE_WALK);
}

void vxPlayer::InitAASLocations() {
    aasLocations.SetGranularity(1);
    aasLocations.SetNum(gameLocal->NumAAS());
    // Without navigation there is no area to find, and no floor to look for.
    if (aasLocations.Num() == 0) {
        return;
    }
    vxVec3 floor;
    GetFloorPosition(64.0f, floor);
    // Slot i belongs to navigation file i, and UpdateAASLocation relies on the same pairing. An
    // area of 0 is stored here, as there is no earlier one to keep.
    for (int i = 0; i < aasLocations.Num(); i++) {
        aasLocations[i].areaNum = PlayerAreaAt(gameLocal->GetAAS(i), floor);
        aasLocations[i].pos = floor;
    }
}

// Off the floor the player keeps the last areas it stood in, which the monsters go on seeking.
void vxPlayer::UpdateAASLocation() {
    vxVec3 floor;
    if (aasLocations.Num() == 0 || gameLocal->NumAAS() == 0 || !GetFloorPosition(64.0f, floor)) {
        return;
    }
    // The list got its size at spawn, so the loop is also held to the number of navigation files
    // the game has now.
    for (int i = 0; i < aasLocations.Num() && i < gameLocal->NumAAS(); i++) {
        const int area = PlayerAreaAt(gameLocal->GetAAS(i), floor);
        // Each slot is judged alone: area 0 in one file leaves that slot's old area and position
        // together, while the other slots move on.
        if (area) {
            aasLocations[i].areaNum = area;
            aasLocations[i].pos = floor;
        }
    }
}

// Single player takes the HUD and cursor names from the spawn arguments. In multiplayer only the
// local player gets a HUD and no cursor is made here, so both pointers may stay null.
void vxPlayer::SpawnGuis() {
    if (!gameLocal->isMultiplayer) {
        const char* hudName = spawnArgs.GetString("hud", "");
        if (hudName[0]) {
            hud = FindGui(hudName, false, true);
            if (hud) {
                hud->Activate(true, gameLocal->time);
            }
        }
        const char* cursorName = spawnArgs.GetString("cursor", "");
        if (cursorName[0]) {
            cursor = FindGui(cursorName, false, false);
            if (cursor) {
                cursor->Activate(true, gameLocal->time);
            }
        }
        pdaGui = FindGui("guis/pda.gui", false, true);
        pdaOpen = false;
    } else if (entityNumber == gameLocal->localClientNum) {
        hud = FindGui("guis/mphud.gui", false, true);
        if (hud) {
            hud->Activate(true, gameLocal->time);
        }
    }
}

// Hands every collected email to the declaration of the first PDA in the inventory. Without a PDA,
// or without its declaration, nothing is handed over.
void vxPlayer::GivePdaEmails() {
    if (!inventory.pdas.Num()) {
        return;
    }
    const vxDeclPDA* pda =
        static_cast<const vxDeclPDA*>(declManager->FindType(DECL_PDA, inventory.pdas[0].c_str(), false));
    if (!pda) {
        return;
    }
    for (int i = 0; i < inventory.emails.Num(); i++) {
        pda->AddEmail(inventory.emails[i].c_str());
    }
    vxLangDict* strings = common ? common->GetLanguageDict() : nullptr;
    // With no language dictionary the string key itself becomes the text.
    pda->SetSecurity(strings ? strings->GetString("#str_00066") : "#str_00066");
}

void vxPlayer::ApplySkillSettings() {
    const int skill = g_skill.GetInteger();
    if (skill < 2) {
        // Only skills 0 and 1 have this floor: a player who arrives with 10 health starts with 25,
        // but keeps the 10 on skill 2 or 3.
        if (health < 25) {
            health = 25;
        }
        if (g_useDynamicProtection.GetBool()) {
            g_damageScale.SetFloat(1.0f);
        }
        // A harder game earlier in the session must not leave its armour rule behind.
        g_armorProtection.SetString(ARMOR_PROTECTION_DEFAULT);
    } else {
        g_damageScale.SetFloat(1.0f);
        g_armorProtection.SetFloat(0.2f);
        // Flag and first due time are set together, counted from the current game time.
        // ClearHealthGifts clears both at the next Init.
        if (skill == 3) {
            healthTake = true;
            nextHealthTakeTime = vxGameTime::TimeAfter(gameLocal->time, g_healthTakeTime.GetFloat());
        }
    }
}

// Turns each spawn argument whose key starts with the prefix into a list of weapon numbers, stored
// under the whole key. The value "3 4" gives the list 3, 4.
void vxPlayer::ParseWeaponToggles() {
    static const char PREFIX[] = "weapontoggle";
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix(PREFIX); kv; kv = spawnArgs.MatchPrefix(PREFIX, kv)) {
        const vxStr& key = kv->GetKey();
        vxWeaponToggle toggle;
        // The length must stay below the array size to leave room for the terminator. A longer key
        // would be cut in the copy and no longer match the key it is stored under.
        if (key.Length() >= static_cast<int>(sizeof(toggle.name))) {
            gameLocal->PrintWarning("weapon toggle key '%s' is longer than %d characters; ignored", key.c_str(),
                                    static_cast<int>(sizeof(toggle.name)) - 1);
            continue;
        }
        vxStr::Copynz(toggle.name, key.c_str(), sizeof(toggle.name));
        vxLexer src(kv->GetValue().c_str(), kv->GetValue().Length(), "toggleData");
        vxToken token;
        while (src.ReadToken(&token)) {
            // Text that is not a number counts as weapon 0.
            toggle.toggleList.Append(atoi(token.c_str()));
        }
        weaponToggles.Set(key.c_str(), toggle);
    }
}

// Resets the state that a life starts with. SpawnToPoint calls it on every spawn, with true only
// for a checkpoint respawn, which takes health from the spawn arguments; otherwise health and the
// rest come from RestorePersistentInfo.
void vxPlayer::Init(bool keepSpawnHealth) {
    noClip = false;
    godMode = false;
    stateBits = 0;
    oldButtons = 0;
    oldFlags = 0;
    // A checkpoint respawn keeps the wanted weapon, so the player can get back the one held
    // before.
    if (!keepSpawnHealth) {
        idealWeapon = -1;
    }
    currentWeapon = -1;
    previousWeapon = -1;
    lastSelectedWeapon = -1;
    weaponSwitchTime = 0;
    weaponEnabled = true;

    // Each of these is -1 when no "def_weapon" key names the weapon, so test before using one as
    // an index or a shift.
    weaponSlotHomingCube = WeaponSlotOf(spawnArgs, "weapon_homingcube");
    weaponSlotPda = WeaponSlotOf(spawnArgs, "weapon_pda");
    weaponSlotFists = WeaponSlotOf(spawnArgs, "weapon_fists");

    const vxDict* userInfo = UserInfo();
    showWeaponModel = userInfo ? userInfo->GetBool("ui_showGun", "0") : false;

    heartRateInterp.Init(0.0f, 0.0f, 0.0f, 0.0f);
    lastHeartAdjustTime = 0;
    lastHeartBeatTime = 0;
    lastDamageTime = 0;
    lastArmorPulseTime = -10000;
    chargeCount = spawnArgs.GetInt("charge_amount", "2");
    zoomFov.Init(0.0f, 0.0f, 0.0f, 0.0f);
    weaponZoom = false;
    centerView.Init(0.0f, 0.0f, 0.0f, 0.0f);
    landingChange = 0;
    landingTime = 0;
    fxFovActive = false;
    influenceFov = 0.0f;
    influenceLevel = 0;
    influenceEntity = nullptr;
    influenceMaterial = nullptr;
    influenceRadius = 0.0f;
    influenceSkin = nullptr;
    currentAccel = 0;
    focusGuiEntity = nullptr;
    focusUI = nullptr;
    focusCharacter = nullptr;
    talkCursor = 0;
    focusTime = 0;
    focusVehicle = nullptr;

    screenView.ResetEffects();
    entityFlags.takedamage = true;

    if (keepSpawnHealth) {
        health = spawnArgs.GetInt("health", "100");
        ClearHealthGifts();
        SetupWeaponEntity();
    } else {
        RestorePersistentInfo();
        // Follows the restore, so that no pending health gift or drain is carried into the new
        // life.
        ClearHealthGifts();
        SetupWeaponEntity();
        // Reset again after the restore, so that no weapon counts as held or last used until one
        // is raised.
        currentWeapon = -1;
        previousWeapon = -1;
        lastSelectedWeapon = -1;
    }
    // The owned weapons take their HUD slots, and the HUD shows them from the first frame.
    SlotOwnedWeapons();
    RefreshHudWeapons(false);

    heartRate = 70;
    if (heartRateInterp.endValue != 70.0f) {
        // No duration and 70 at both ends: the rate is steady at 70 from now on.
        heartRateInterp.Init(static_cast<float>(gameLocal->time), 0.0f, 70.0f, 70.0f);
    }

    legsForward = true;
    legsIdealYaw = 0.0f;
    legsYaw = 0.0f;
    oldViewYaw = 0.0f;

    if (!gameLocal->isMultiplayer || gameLocal->isServer) {
        ApplyMovementKeys();
    }

    // This changes the console variable itself, and must do so before the next read, so that
    // stamina starts at 0 on such a map.
    if (gameLocal->world && gameLocal->world->spawnArgs.GetBool("no_stamina")) {
        pm_stamina.SetFloat(0.0f);
    }
    stamina = pm_stamina.GetFloat();
    airTics = vxMath::FloatToIntSat(pm_air.GetFloat());
    noAir = false;
    gibDeath = false;
    gibsLaunched = false;
    gibsDirection.Zero();
    physics.SetGravity(gameLocal->GetGravity());
    SetEyeHeight(pm_normalviewheight.GetFloat());

    const char* model = spawnArgs.GetString("model", "");
    // The model goes on before FindBodyJoints, which looks the joints up in the animator.
    if (model[0]) {
        SetModel(model);
    }
    if (cursor) {
        cursor->SetStateInt("talkcursor", 0);
        cursor->SetStateString("combatcursor", "1");
        cursor->SetStateString("itemcursor", "0");
        cursor->SetStateString("guicursor", "0");
    }

    // The skin remembered by Spawn wins in multiplayer and the death test. Otherwise "spawn_skin"
    // is used, which SelectInitialSpawnPoint may have set from the spawn point just before. Both
    // paths put the fade parameter back to 0.
    if ((gameLocal->isMultiplayer || g_testDeath.GetBool()) && skin) {
        SetSkin(skin);
        renderEntity.shaderParms[SKIN_SHADER_PARM] = 0.0f;
    } else if (spawnArgs.FindKey("spawn_skin")) {
        skin = declManager->FindSkin(spawnArgs.GetString("spawn_skin"));
        SetSkin(skin);
        renderEntity.shaderParms[SKIN_SHADER_PARM] = 0.0f;
    }

    FindBodyJoints();

    // The flags are reset before the script object is constructed and run, so the script's first
    // update sees a player standing on the ground.
    ResetScriptVariables();

    ConstructScriptObject();
    UpdateScript();

    forceScoreboard = false;
    forcedReady = false;
    externalCamera = nullptr;
    lastSpectateChange = 0;
    weaponsHidden = false;
    tipUp = false;
    objectiveUp = false;
    teleportEntity = nullptr;
    // Far enough back for the one second test in SpawnToPoint to pass even at game time 0, where 0
    // + 9999 is above 1000.
    lastTeleportFxTime = -9999;
    spareFlag = false;
    teleportKiller = -1;

    if (!spectating) {
        Show();
    }

    mpAimClient = -1;
    lastMpAimClient = -1;
    lastMpAimTime = 0;
    mpAimFadeTime = 0;
    mpAimHighlight = false;
    if (hud) {
        hud->HandleNamedEvent("aim_clear");
    }
    ui_chat.SetBool(false);

    // The camera fields are already set, by the spawn point's keys or the checkpoint. Clearing the
    // modified mark keeps this write from looking like a change made at the console.
    pm_thirdPersonRange.SetFloat(cameraDist);
    pm_thirdPersonRange.ClearModified();
    pm_thirdPersonHeight.SetFloat(cameraHeight);
    pm_thirdPersonHeight.ClearModified();

    // Damage taken goes on adding up across checkpoint respawns.
    if (!keepSpawnHealth) {
        statDamageTaken = 0;
    }

    ResetSideViewInput();
}

void vxPlayer::ClearHealthGifts() {
    nextHealthTakeTime = 0;
    healthPool = 0.0f;
    nextHealthPulseTime = 0;
    healthPulse = false;
    healthTake = false;
}

void vxPlayer::FindBodyJoints() {
    struct JointKey {
        const char* key;
        int vxPlayer::*member;
    };
    static const JointKey JOINT_KEYS[] = {
        {"bone_hips", &vxPlayer::hipJoint}, {"bone_chest", &vxPlayer::chestJoint}, {"bone_head", &vxPlayer::headJoint}};
    for (const JointKey& jk : JOINT_KEYS) {
        const char* jointName = spawnArgs.GetString(jk.key, "");
        this->*jk.member = animator.GetJointHandle(jointName);
        if (this->*jk.member == INVALID_JOINT) {
            // The member holds -1 rather than the animator's own invalid value before the error is
            // raised.
            this->*jk.member = -1;
            gameLocal->RaiseError("Joint '%s' not found for '%s' on '%s'", jointName, jk.key, Name());
        }
    }
}

// Writes through the linked pointers and skips those not linked yet. All the flags become 0 except
// the ground flag, which is set to 1 afterwards.
void vxPlayer::ResetScriptVariables() {
    for (const vxScriptLink& link : SCRIPT_LINKS) {
        if (int* var = this->*link.member) {
            *var = 0;
        }
    }
    if (aiOnGround) {
        *aiOnGround = 1;
    }
}

// Gives the side view neutral values. The lock position and facingInput are provisional: after
// Init, SpawnToPoint sets them from the spawn origin and yaw.
void vxPlayer::ResetSideViewInput() {
    SetXLockPosition(0.0f);
    SetXLocked(true);
    playerScreenX = 0.0f;
    facingYaw = 0.0f;
    facingInput = 0.0f;
    forcedMoveDelta.Zero();
    forcedMoveStart.Zero();
    forcedMoveAbortable = false;
    forcedMoveGroundOnly = false;
    forcedMovePositive = false;
    forcedMoveSavedPin = false;
    forcedMoveState = 0;
    forcedMoveTarget = nullptr;
    cursorResetPending = true;
    facingRealignPending = false;
    cursorX = 0;
    cursorY = 0;
    runPressed = false;
    runHeld = false;
    forwardChanged = false;
    forwardFlipped = false;
    inputBlockedUntil = 0;
    interactCooldownUntil = 0;
    cameraBlendX = false;
    cameraSnapZ = true;
    cameraBlendY = false;
}

// Points each member straight into the script object's own storage, so a write through it is what
// the script reads. The pointers are good only while that storage stays in place.
void vxPlayer::LinkScriptVariables() {
    for (const vxScriptLink& link : SCRIPT_LINKS) {
        unsigned char* var = scriptObject.GetVariable(link.name, SCRIPT_BOOLEAN_KIND);
        if (!var) {
            gameLocal->RaiseError("Missing '%s' field in script object '%s'", link.name, scriptObject.GetTypeName());
        }
        this->*link.member = reinterpret_cast<int*>(var);
    }
}

// May be called again and again: an existing weapon entity is cleared and reused, otherwise one is
// spawned. A client never spawns it. In both cases no weapon counts as current afterwards.
void vxPlayer::SetupWeaponEntity() {
    if (vxWeapon* ent = weapon.GetEntity()) {
        ent->Clear();
        currentWeapon = -1;
    } else if (!gameLocal->isClient) {
        vxDict weaponClass;
        weaponClass.Set("spawnclass", "vxWeapon");
        vxEntity* spawned = nullptr;
        gameLocal->SpawnFromEntityDef(vxDict(), &spawned, weaponClass, "vxWeapon");
        // Anything that is not a vxWeapon is refused, which leaves the handle empty and makes the
        // owner step below do nothing.
        weapon = spawned && spawned->IsOfClass(vxWeapon::Type) ? static_cast<vxWeapon*>(spawned) : nullptr;
        if (vxWeapon* made = weapon.GetEntity()) {
            made->SetOwner(this);
        }
        currentWeapon = -1;
    }
    for (int i = 0; i < MAX_WEAPONS; i++) {
        const char* weaponName = WeaponDefName(spawnArgs, i);
        if (weaponName[0]) {
            // The result is dropped; the lookup alone is wanted, so that the definitions are found
            // before a weapon is drawn. Unused numbers are skipped.
            gameLocal->FindEntityDefDict(weaponName, false);
        }
    }
}

void vxPlayer::SelectInitialSpawnPoint(vxVec3& origin, vxAngles& angles) {
    vxEntity* spot = gameLocal->SelectInitialSpawnPoint(this);
    const char* spotSkin = spot->spawnArgs.GetString("skin", nullptr);
    if (spotSkin) {
        // Stored in the player's own arguments, where Init finds it. It stays for later respawns,
        // and a spot without a skin leaves the earlier one in force.
        spawnArgs.Set("spawn_skin", spotSkin);
    }
    ApplyCameraKeys(spot);
    // The entity's own event, known to the event system by its script name.
    if (const vxEventDef* activateTargets = vxEventDef::FindEvent("activateTargets")) {
        spot->PostEventAfterMs1(activateTargets, 0, this);
    }
    origin = spot->PhysicsObject()->GetOrigin();
    // The player's box starts at its origin, so the 5 units keep its base clear of the floor: a
    // spot at height 64 gives 69.
    origin.z += 5.0f;
    angles = spot->PhysicsObject()->GetAxis().ToAngles();
}

// The common path of every placed spawn. The order matters: Init resets the state, the physics is
// restored and moved, the view is turned, and Think runs last on the finished result.
void vxPlayer::SpawnToPoint(const vxVec3& origin, const vxAngles& angles, bool keepSpawnHealth) {
    respawning = true;
    Init(keepSpawnHealth);

    entityFlags.noknockback = false;
    StopAF();
    // Makes the player physics the active one again, whatever object was in use before the
    // respawn.
    ReplacePhysicsObject(&physics);
    physics.SetClipModelAxis();
    physics.EnableClip();

    if (!spectating) {
        EnableHitModel(true);
    }
    physics.SetLinearVelocity(vxVec3(0.0f, 0.0f, 0.0f));

    if (!spectating) {
        PlaceAt(origin);
    } else {
        vxVec3 raised = origin;
        // A spectator's box is centred on its origin instead of standing on it, so it is lifted:
        // with a normal height of 74 it starts 99 units up.
        raised.z += pm_normalheight.GetFloat() + 25.0f;
        PlaceAt(raised);
    }
    // Every spawn is also the first checkpoint. The origin is saved without the spectator's lift,
    // along with the camera fields that SpawnAtCheckpoint puts back.
    checkpointOrigin = origin;
    checkpointCamera.lockedY = cameraLockedY;
    checkpointCamera.lockedZ = cameraLockedZ;
    checkpointCamera.lockedYpos = cameraLockedYpos;
    checkpointCamera.lockedZpos = cameraLockedZpos;
    checkpointCamera.dist = cameraDist;
    checkpointCamera.height = cameraHeight;

    // The view offset makes the current command's angles read as the spawn angles.
    viewAngles.Zero();
    SetViewAnglesOffset(vxAngles(0.0f, 0.0f, 0.0f));
    vxAngles offset;
    for (int i = 0; i < 3; i++) {
        // Command angles are 16 bit, with 65536 steps to a full turn. For a spawn yaw of 90 and a
        // command yaw of 8192, which is 45 degrees, the offset is 45.
        offset[i] = angles[i] - userCmd.angles[i] * (360.0f / 65536.0f);
    }
    SetViewAnglesOffset(offset);
    viewAngles = angles;
    spawnAngles = angles;
    spawnAnglesSet = false;

    // Only a yaw strictly between 0 and 180 gives 20. A yaw of 90 gives 20, while 0, 180 and -90
    // all give -20.
    facingInput = angles.yaw > 0.0f && angles.yaw < 180.0f ? 20.0f : -20.0f;
    oldViewYaw = angles.yaw;
    legsIdealYaw = 0.0f;
    legsYaw = 0.0f;
    legsForward = true;

    if (spectating) {
        Hide();
    } else {
        Show();
    }

    if (gameLocal->isMultiplayer) {
        if (!spectating && gameLocal->time - lastTeleportFxTime > 1000) {
            vxEntityFx::StartFxOnEntity(spawnArgs.GetString("fx_spawn", ""), &origin, nullptr, this, true, false, -1);
            lastTeleportFxTime = gameLocal->time;
        }
        // Raised after Init, which has just reset the flag with the others.
        if (aiTeleport) {
            *aiTeleport = 1;
        }
    } else {
        // In single player the effect marks only a checkpoint respawn, not the arrival on a map.
        if (keepSpawnHealth) {
            vxEntityFx::StartFxOnEntity(spawnArgs.GetString("fx_spawn", ""), &origin, nullptr, this, false, false, -1);
        }
        if (aiTeleport) {
            *aiTeleport = 0;
        }
    }

    // Comes after PlaceAt, because the telefrag concerns whatever stands at the new position. A
    // spectator has no solid place to claim and skips it.
    if (!spectating) {
        physics.SetClipMask(MASK_PLAYERSOLID);
        gameLocal->Telefrag(this, false);
    }

    physics.SetKnockBack(100);
    minRespawnTime = gameLocal->time;
    maxRespawnTime = gameLocal->time;
    // A spectator keeps the request, so the real spawn is still due.
    if (!spectating) {
        forceRespawn = false;
    }

    externalCamera = nullptr;
    // Replaces the 0 that ResetSideViewInput set during Init.
    SetXLockPosition(origin.x);
    gameLocal->UpdateSeeDistances(cameraDist);

    SetActivityFlags(THINK_LOGIC);
    // Thinks once at once, with respawning still true, so the new position and view take effect
    // without waiting for the next frame.
    Think();

    respawning = false;
    telefragged = false;
}

void vxPlayer::SpawnFromSpawnSpot() {
    vxVec3 origin;
    vxAngles angles;
    // Must come first: it sets the skin and camera values that Init reads inside SpawnToPoint.
    SelectInitialSpawnPoint(origin, angles);
    SpawnToPoint(origin, angles, false);
}

void vxPlayer::SpawnAtCheckpoint() {
    // Restored before SpawnToPoint, since Init copies the distance and height to the console
    // variables and the checkpoint is then saved again from these same fields.
    cameraLockedY = checkpointCamera.lockedY;
    cameraLockedZ = checkpointCamera.lockedZ;
    cameraLockedYpos = checkpointCamera.lockedYpos;
    cameraLockedZpos = checkpointCamera.lockedZpos;
    cameraDist = checkpointCamera.dist;
    cameraHeight = checkpointCamera.height;
    // The yaw of 0 makes facingInput -20, and true refills health from the spawn arguments.
    SpawnToPoint(checkpointOrigin, vxAngles(0.0f, 0.0f, 0.0f), true);
}

void vxPlayer::Restart() {
    // A client only resets its state; choosing a spawn point and placing the player is left to the
    // other side.
    if (gameLocal->isClient) {
        Init(false);
    } else {
        SpawnFromSpawnSpot();
    }
    useInitialSpawns = true;
}

void vxPlayer::PrepareForMapRestart() {
    inventory.ClearPowerUps();
    Spectate(true);
    // Together with the spectator state this keeps a respawn pending through the restart, until
    // SpawnToPoint places a player who is not spectating.
    forceRespawn = true;
    ShutdownAnimStateThreads();
    FreeSoundEmitter(false);
}

// Builds the collision shape for the current mode, so spectating must be right before the call.
// With a width of 32 and a height of 74 a player's box runs from (-16, -16, 0) to (16, 16, 74).
void vxPlayer::SetClipModel() {
    vxBounds bounds;
    if (spectating) {
        const float half = pm_spectatebbox.GetFloat() * 0.5f;
        bounds[0].Set(-half, -half, -half);
        bounds[1].Set(half, half, half);
    } else {
        const float halfWidth = pm_bboxwidth.GetFloat() * 0.5f;
        bounds[0].Set(-halfWidth, -halfWidth, 0.0f);
        bounds[1].Set(halfWidth, halfWidth, pm_normalheight.GetFloat());
    }
    vxTraceModel trm;
    if (pm_usecylinder.GetBool()) {
        trm.SetupCylinder(bounds, 8);
    } else {
        trm.SetupBox(bounds);
    }
    const vxClipModel* old = physics.GetClipModel();
    // Read before the old model is replaced, so the new shape appears where the player already is.
    const vxVec3 origin = old ? old->GetOrigin() : PhysicsObject()->GetOrigin();
    vxClipModel* model = new vxClipModel(trm);
    vxMat3 axis;
    axis.Identity();
    model->SetPosition(origin, axis);
    // The new model is handed over to the physics and is not freed here; the old pointer must not
    // be used after this call.
    physics.SetClipModel(model, 1.0f);
}
