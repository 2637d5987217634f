// The side view's abilities: interaction offers, forced movement towards a target, kicks
// traced between two joints, charge and slide moves, full-body anim moves, the teleport with
// its exit, level triggers and the jump switches.
#include "collision/CollisionModel.h"
#include "core/lib/Color.h"
#include "framework/decls/DeclEntityDef.h"
#include "framework/decls/DeclManager.h"
#include "game/SysCvar.h"
#include "game/actors/AFAttachment.h"
#include "game/actors/AFEntity.h"
#include "game/gamesys/GameTime.h"
#include "game/items/MoveableItem.h"
#include "game/movers/Moveable.h"
#include "game/player/Player.h"
#include "renderer/RenderWorld.h"
#include "sound/SoundShader.h"
#include "ui/UserInterface.h"

namespace {

// Turns buttons and script events into moves that outlast a frame, with their progress kept in the
// player's fields. StartForcedMove saves the x pin and releases it, UpdateForcedMove steers
// between the target and the starting point, and EndForcedMove puts the pin back, all three
// sharing forcedMoveState. Event_StartKick loads the definition that UpdateKick traces with and
// KickEffects reads for its feedback, so it has to come first. Teleport leaves its destination in
// teleportEntity, which Event_ExitTeleporter needs and then clears. Charge moves choose a script
// state from the buttons and run it in the same call.
const int BUTTON_CHARGE = 0x20;         // button 5
const int BUTTON_INTERACT_UP = 0x40;    // button 6, towards +x
const int BUTTON_INTERACT_DOWN = 0x80;  // button 7, towards -x
const int INTERACT_COOLDOWN = 100;
const float ARRIVAL_DISTANCE = 5.0f;
const float FACING_LEFT = 20.0f;
const float FACING_RIGHT = -20.0f;
const float TELEPORT_RAISE = 0.25f;
const int TELEPORT_FADE_TIME = 500;
const int KICK_CONTENTS = 0x801;
const int SOUND_CHANNEL_KICK = 4;
const int SOUND_CHANNEL_ITEM = 7;
const int CHARGE_REFILL_TIME = 4000;
const int MAX_ANIM_MOVE_TYPE = 4;
// The frenzy factors of PowerUpModifier.
const int FRENZY_PUSH = 0;
const int FRENZY_DAMAGE = 2;
const int FRENZY_REACH = 3;

// Indexed by the low four bits of a material's surface flags. KickEffects builds a sound key from
// the entry, so 2 leads to "snd_stone"; changing a name changes the key that kick definitions must
// supply.
const char* const SURFACE_NAMES[16] = {
    "none",    "metal",    "stone",      "flesh",      "wood",       "cardboard",  "liquid",     "glass",
    "plastic", "ricochet", "surftype10", "surftype11", "surftype12", "surftype13", "surftype14", "surftype15"};

// Indexed by the CHARGE_ values of the enum below, so both lists must keep the same order. Entry 0
// is only a filler, as StartChargeMove turns CHARGE_NONE away before the lookup.
const char* const CHARGE_MOVE_STATES[6] = {"",           "ChargeMoveU", "ChargeMoveUf", "ChargeMoveF", "ChargeMoveDf",
                                           "ChargeMoveD"};
enum { CHARGE_NONE, CHARGE_UP, CHARGE_UP_FORWARD, CHARGE_FORWARD, CHARGE_DOWN_FORWARD, CHARGE_DOWN };

// An entity without the key bleeds. Only an explicit "bleed" "0" sends KickEffects on to the
// surface sounds.
bool Bleeds(const vxEntity* ent) { return ent->spawnArgs.GetInt("bleed", "1") != 0; }

}  // namespace

// ---- interaction ----

void vxPlayer::AddAvailableInteraction(int kinds) { interactionMask |= kinds; }

// The first weapon offered wins until UpdateInteractionHud resets the field: offers of 3 and then
// 5 leave 3. The kinds of both offers are still merged.
void vxPlayer::AddAvailableInteractionWithWeapon(int kinds, int weaponNum) {
    interactionMask |= kinds;
    if (interactionWeapon == -1) {
        interactionWeapon = weaponNum;
    }
}

void vxPlayer::Interact() {
    if (!InteractWithTriggers(1)) {
        PlaySoundByKey("snd_noInteraction", SOUND_CHANNEL_ITEM, 0, false, nullptr);
    }
}

// Shows the offers gathered since the last call and then forgets them, so whoever offers an
// interaction has to add it again before each call for it to stay visible.
void vxPlayer::UpdateInteractionHud() {
    if (hud) {
        if (interactionMask & 1) {
            hud->HandleNamedEvent("interactImpulse");
        }
        if (interactionMask & 2) {
            hud->HandleNamedEvent("interactUp");
        }
        if (interactionMask & 4) {
            hud->HandleNamedEvent("interactDown");
        }
        if (interactionWeapon != -1) {
            hud->SetStateInt("weapon_interactNum", interactionWeapon);
            hud->HandleNamedEvent("interactWeapon");
        }
    }
    // The reset stands outside the hud check, so offers do not pile up while there is no HUD.
    interactionMask = 0;
    interactionWeapon = -1;
}

// ---- forced movement ----

void vxPlayer::SetXPositionLock(bool locked) {
    // During a forced move the x pin has to stay released, so the request is only stored and
    // EndForcedMove applies it. Calling SetXLocked here at that time would stop the move.
    if (forcedMoveState != 0) {
        forcedMoveSavedPin = locked;
    } else {
        SetXLocked(locked);
    }
}

// Returns false without touching the running move when one is active, when there is no target or
// when the conditions fail. A ground-only move needs the player on the ground; any other needs no
// forward or upward input. The force argument skips both conditions, but not the first two checks.
bool vxPlayer::StartForcedMove(vxEntity* target, int blockTime, bool abortable, bool groundOnly, bool force) {
    // Set before the checks, so a refused attempt starts the cooldown too.
    interactCooldownUntil = gameLocal->time + INTERACT_COOLDOWN;
    if (forcedMoveState != 0 || !target) {
        return false;
    }
    if (!force) {
        const bool onGround = aiOnGround && *aiOnGround;
        if (groundOnly && !onGround) {
            return false;
        }
        if (!groundOnly && (userCmd.forwardMove != 0 || userCmd.upMove > 0)) {
            return false;
        }
    }
    forcedMoveTarget = target;
    // Kept for the whole move: it is the goal when the player turns back (state 4).
    forcedMoveStart = physics.GetOrigin();
    const vxVec3 toTarget = target->PhysicsObject()->GetOrigin() - forcedMoveStart;
    forcedMoveDelta.Set(toTarget.x, toTarget.y, 0.0f);
    // The pin has to be read before the next line releases it, or EndForcedMove would always
    // restore a released pin.
    forcedMoveSavedPin = IsXLocked();
    SetXLocked(false);
    forcedMoveAbortable = abortable;
    forcedMoveGroundOnly = groundOnly;
    facingRealignPending = true;
    forcedMovePositive = toTarget.x > 0.0f;
    if (blockTime > 0) {
        inputBlockedUntil = vxGameTime::TimeAfterMs(gameLocal->time, blockTime);
    }
    // States of a move: 3 heads for the target, 4 heads back to the start, 2 is aborted and waits,
    // 1 has arrived and holds there. 0 means no move.
    forcedMoveState = 3;
    return true;
}

// Meant to run while forcedMoveState is not 0. With no move there is no target either, and the
// call would end in the warning below.
void vxPlayer::UpdateForcedMove() {
    if (noClip) {
        EndForcedMove();
        return;
    }
    interactCooldownUntil = gameLocal->time + INTERACT_COOLDOWN;
    // Buttons are ignored until the pending realignment of the facing is done, and throughout a
    // move that cannot be aborted.
    if (forcedMoveAbortable && !facingRealignPending) {
        const int positive = forcedMovePositive ? 1 : 0;
        // Button 7 points to -x and button 6 to +x; 7 wins when both are held.
        int chosen = 0;
        if (userCmd.buttons & BUTTON_INTERACT_DOWN) {
            // The button is compared with the side the target lies on. With the target towards +x
            // (positive is 1), button 7 gives 3 + 1 = 4, back to the start, and button 6 gives 4 -
            // 1 = 3, on to the target. With the target towards -x the results swap.
            chosen = 3 + positive;
        } else if (userCmd.buttons & BUTTON_INTERACT_UP) {
            chosen = 4 - positive;
        }
        // An aborted move (state 2) accepts only the way back, not a new run at the target.
        if (chosen != 0 && (forcedMoveState != 2 || chosen == 4)) {
            forcedMoveState = chosen;
        }
    }
    vxEntity* target = forcedMoveTarget.GetEntity();
    // State 4 needs no target, as its goal is the stored starting point, so a vanished target does
    // not stop the return.
    if (!target && forcedMoveState != 4) {
        // A script or trigger may remove the target during the move: ending the map for it
        // would be far worse than ending the move.
        // The pin stays where the player got to.
        gameLocal->PrintWarning("Forced movement but no forcedMovTarget!");
        EndForcedMove();
        return;
    }
    const vxVec3 goal = forcedMoveState == 4 ? forcedMoveStart : target->PhysicsObject()->GetOrigin();
    const vxVec3& origin = physics.GetOrigin();
    forcedMoveDelta.Set(goal.x - origin.x, goal.y - origin.y, 0.0f);
    // States 1 and 2 only keep forcedMoveDelta up to date. They stay in force until a button or
    // another call changes them.
    if (forcedMoveState != 3 && forcedMoveState != 4) {
        return;
    }
    // Distance along y counts only for ground-only moves. The limits differ at the edge: exactly 5
    // units is near enough in y but not yet in x.
    const bool arrivedY = !forcedMoveGroundOnly || vxMath::Fabs(forcedMoveDelta.y) <= ARRIVAL_DISTANCE;
    if (!arrivedY || vxMath::Fabs(forcedMoveDelta.x) >= ARRIVAL_DISTANCE) {
        return;
    }
    if (forcedMoveState == 3) {
        // A target with "allowLock" "0" does not end the move on arrival. It goes to state 1,
        // which keeps the target and the saved pin, and a player in the air is stopped there. Such
        // a target is not activated by this path.
        if (target->spawnArgs.GetInt("allowLock", "1") == 0) {
            if (!(aiOnGround && *aiOnGround)) {
                physics.SetLinearVelocity(vxVec3(0.0f, 0.0f, 0.0f));
            }
            forcedMoveState = 1;
            return;
        }
        // Reached only in state 3, so a player who turned back to the start does not set off the
        // target.
        if (target->spawnArgs.GetInt("noTrigWhenReached", "0") == 0 && target->RespondsTo(EV_Activate)) {
            target->ProcessEventNow1(&EV_Activate, vxEventArg(static_cast<const vxEntity*>(this)));
        }
    }
    EndForcedMove();
    // Input held on arrival decides which way the player faces next; without input the facing is
    // left alone.
    if (userCmd.forwardMove > 0) {
        facingInput = FACING_RIGHT;
    } else if (userCmd.forwardMove < 0) {
        facingInput = FACING_LEFT;
    }
}

// Leaves the player in state 2 and does not end the move: the pin stays released and the target
// stays set. A player already heading back keeps doing so.
void vxPlayer::AbortForcedMove() {
    if (forcedMoveState == 0) {
        return;
    }
    if (forcedMoveState != 4) {
        forcedMoveState = 2;
    }
    // Without the abortable flag UpdateForcedMove reads no buttons, so state 2 can then be left
    // only through EndForcedMove.
    if (!forcedMoveAbortable) {
        gameLocal->PrintWarning("BlockForcedMov but cannot be aborted! trapped!");
    }
}

// Does nothing without a move, so callers such as Teleport need not check first. The target is
// looked up afresh, because its activation may just have removed it; in that case the pin position
// is left as it was.
void vxPlayer::EndForcedMove() {
    if (forcedMoveState == 0) {
        return;
    }
    const vxEntity* target = forcedMoveTarget.GetEntity();
    // The pin's position is set before the pin is restored and before forcedMoveStart is zeroed,
    // since state 4 still needs that point. With noClip the player is pinned where he is, whatever
    // the goal was.
    if (noClip) {
        SetXLockPosition(physics.GetOrigin().x);
    } else if (forcedMoveState == 4) {
        SetXLockPosition(forcedMoveStart.x);
    } else if (target) {
        SetXLockPosition(target->PhysicsObject()->GetOrigin().x);
    }
    forcedMoveDelta.Zero();
    forcedMoveStart.Zero();
    SetXLocked(forcedMoveSavedPin);
    forcedMoveTarget = nullptr;
    forcedMoveAbortable = false;
    forcedMoveState = 0;
    facingRealignPending = true;
}

// ---- charges, slides and anim moves ----

void vxPlayer::RefillCharges() {
    // Gives back one charge at a time, by writing the "charge_amount" spawn argument and not
    // chargeCount itself. The timer restarts on each refill, so an empty player needs two waits of
    // more than 4000 ms to reach "2". A count of 2 or more is left alone.
    if (chargeCount <= 1 && gameLocal->time > chargeTime + CHARGE_REFILL_TIME) {
        spawnArgs.Set("charge_amount", chargeCount == 1 ? "2" : "1");
        chargeTime = gameLocal->time;
    }
}

void vxPlayer::StartChargeMove() {
    if (chargeMoveKind <= CHARGE_NONE || chargeMoveKind > CHARGE_DOWN) {
        return;
    }
    // A script without the state has no such charge, and chargeTime then stays untouched, so the
    // refill is not put off.
    const vxScriptFunction* state = GetScriptFunction(CHARGE_MOVE_STATES[chargeMoveKind]);
    if (!state) {
        return;
    }
    chargeTime = gameLocal->time;
    SetState(state);
    // Runs the new state at once. CheckChargeMoves relies on this when it starts two charges in a
    // row.
    UpdateScript();
}

// The order of the tests is the priority: up beats down, and down counts only in the air. With
// charge, button 7 and forward input all held, the player gets CHARGE_DOWN_FORWARD in the air but
// CHARGE_FORWARD on the ground. Negative forwardMove counts as forward too.
void vxPlayer::CheckChargeMoves() {
    const int buttons = userCmd.buttons;
    const bool forward = userCmd.forwardMove != 0;
    const bool charge = (buttons & BUTTON_CHARGE) != 0;
    const bool down = (buttons & BUTTON_INTERACT_DOWN) != 0;
    const bool onGround = aiOnGround && *aiOnGround;
    if (charge && (buttons & BUTTON_INTERACT_UP)) {
        chargeMoveKind = forward ? CHARGE_UP_FORWARD : CHARGE_UP;
    } else if (!onGround && charge && down) {
        chargeMoveKind = forward ? CHARGE_DOWN_FORWARD : CHARGE_DOWN;
    } else if (charge && forward) {
        chargeMoveKind = CHARGE_FORWARD;
    } else {
        chargeMoveKind = CHARGE_NONE;
        return;
    }
    StartChargeMove();
    // A diagonal dive runs its own state and then the forward one within the same call, leaving
    // chargeMoveKind at CHARGE_FORWARD.
    if (chargeMoveKind == CHARGE_DOWN_FORWARD) {
        chargeMoveKind = CHARGE_FORWARD;
        StartChargeMove();
    }
}

// A script without the slide state has no slide.
void vxPlayer::StartSlideMove() { RunScriptState("SlideMove"); }

void vxPlayer::Event_SetFullBodyAnimOn(int type, int option1, int option2) {
    facingRealignPending = false;
    SetFullBodyAnim(true);
    if (type > MAX_ANIM_MOVE_TYPE) {
        gameLocal->RaiseError("Unknown animMoveType!");
    }
    animMoveType = type;
    animMoveOption1 = option1 != 0;
    animMoveOption2 = option2 != 0;
}

// Undoes what the other anim move events changed, including a scaled gravity, so a move that used
// Event_SetGravityInAnimMove must end here.
void vxPlayer::Event_SetFullBodyAnimOff() {
    SetFullBodyAnim(false);
    animMoveType = 0;
    animMoveFrozen = false;
    animMoveOption1 = true;
    animMoveOption2 = false;
    facingRealignPending = true;
    physics.SetGravity(gameLocal->GetGravity());
}

void vxPlayer::Event_SetGravityInAnimMove(float scale) {
    // A negative scale is a request to freeze, not an upward pull: gravity itself stays at full
    // strength. A later scale of zero or more does not clear the flag; Event_SetFullBodyAnimOff
    // does.
    if (scale < 0.0f) {
        animMoveFrozen = true;
        scale = 1.0f;
    } else if (scale == 0.0f) {
        // A zero gravity would leave the physics without a down direction.
        scale = 0.0001f;
    }
    physics.SetGravity(gameLocal->GetGravity() * scale);
}

// Takes the animation's movement over the last 16 ms and turns it from model space by the model's
// axis, then by the gravity axis.
void vxPlayer::GetAnimMoveDelta(const vxMat3& oldAxis, const vxMat3& axis, vxVec3& delta) {
    animator.GetMoveDelta(gameLocal->time - 16, gameLocal->time, delta);
    delta = delta * axis;
    const vxVec3 offset = animator.ModelDef() ? animator.ModelDef()->ModelOffset() : vxVec3(0.0f, 0.0f, 0.0f);
    if (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f) {
        // When the model's origin is offset, a turn swings it around the player. This adds the
        // difference between the old and the new place of the offset, which is zero when both axes
        // are equal.
        delta += offset * oldAxis - offset * axis;
    }
    delta = delta * physics.GetGravityAxis();
}

void vxPlayer::Event_DoubleJumpEnabled(int enabled) { physics.airJumpEnabled = enabled != 0; }
void vxPlayer::Event_WallJumpEnabled(int enabled) { physics.wallJumpEnabled = enabled != 0; }

void vxPlayer::Event_StartAutoMelee(float damageMult, int trailNum) {
    if (vxWeapon* ent = weapon.GetEntity()) {
        ent->StartAutoMelee(damageMult, trailNum);
    }
}

void vxPlayer::Event_StopAutoMelee() {
    if (vxWeapon* ent = weapon.GetEntity()) {
        ent->StopAutoMelee();
    }
}

// ---- kicks ----

void vxPlayer::Event_StartKick(const char* defName, float scale) {
    kickScale = scale;
    const vxDecl* decl = declManager ? declManager->FindType(DECL_ENTITYDEF, defName, false) : nullptr;
    if (!decl) {
        gameLocal->RaiseError("No kickDef");
    }
    kickDef = static_cast<const vxDeclEntityDef*>(decl);
    kickDefName = kickDef->GetName();
    const vxDict& dict = kickDef->keyValues;
    kickFromJoint = animator.GetJointHandle(dict.GetString("from_joint", ""));
    kickToJoint = animator.GetJointHandle(dict.GetString("to_joint", ""));
    // The width is a half extent: the default of 1 gives a box from -1 to 1, two units across.
    const float width = dict.GetFloat("kick_tracerWidth", "1");
    kickBounds = vxBounds(vxVec3(-width, -width, -width), vxVec3(width, width, width));
    kickDistance = dict.GetFloat("kick_distance", "0");
    kickLastEntity = nullptr;
    kicking = true;
    // Holds back the surface sound, and the wound effects of entities outside the struck classes,
    // for the first 100 ms of a kick.
    kickFxTime = gameLocal->time + 100;
    kickSoundTime = gameLocal->time + 100;
}

void vxPlayer::Event_StopKick() {
    kicking = false;
    kickLastEntity = nullptr;
    kickScale = 1.0f;
}

bool vxPlayer::TraceBounds(vxTraceResult& result, const vxVec3& start, const vxVec3& end, const vxBounds& bounds,
                           int contentMask, const vxEntity* passEntity) {
    gameLocal->ClipTraceBounds(result, start, end, bounds[0], bounds[1], contentMask, passEntity);
    return result.fraction < 1.0f;
}

// Traces one step of the kick and returns true only if it did damage. A client returns early, so
// damage and impulses come from the server or the single-player game.
bool vxPlayer::UpdateKick() {
    if (!kickDef) {
        gameLocal->RaiseError("No kickDef");
    }
    if (gameLocal->isClient) {
        return false;
    }
    const vxDict& dict = kickDef->keyValues;
    const vxVec3 from = JointWorldPosition(kickFromJoint);
    vxVec3 dir = JointWorldPosition(kickToJoint) - from;
    // The joints give only the direction; the reach comes from the definition. Joints 20 units
    // apart with "kick_distance" 40 and a factor of 1 trace 40 units from the first joint.
    dir.Normalize();
    const vxVec3 end = from + dir * (kickDistance * PowerUpModifier(FRENZY_REACH));
    vxTraceResult tr;
    const bool hit = TraceBounds(tr, from, end, kickBounds, KICK_CONTENTS, this);
    if (g_debugWeapon.GetBool() && gameRenderWorld) {
        gameRenderWorld->DebugLine(colorYellow, from, end, 100);
        gameRenderWorld->DebugBounds(colorBlue, kickBounds, from, 100);
        gameRenderWorld->DebugBounds(colorRed, kickBounds, end, 100);
    }
    if (!hit || tr.c.entityNum < 0 || tr.c.entityNum >= MAX_GENTITIES) {
        return false;
    }
    vxEntity* ent = gameLocal->entities[tr.c.entityNum];
    // A hit attachment is kept as the entity struck. Anything else, an empty slot included, is
    // resolved by GetTraceEntity.
    if (!ent || !ent->IsOfClass(vxAFAttachment::Type)) {
        ent = gameLocal->GetTraceEntity(tr);
    }
    // Keeps a kick that lasts several frames from hurting the same entity on each of them. Only
    // damage sets kickLastEntity, so something that merely gets pushed is pushed again on every
    // call that hits it.
    if (!ent || ent == kickLastEntity.GetEntity()) {
        return false;
    }
    bool damaged = false;
    if (ent->entityFlags.takedamage && ent->spawnArgs.GetInt("platform", "0") == 0) {
        vxVec3 kickDir;
        dict.GetVector("kickDir", "0 0 0", kickDir);
        // The definition gives the direction relative to the model, so it is turned into world
        // space. It steers only the damage; the push below follows the traced line.
        kickDir = kickDir * renderEntity.axis;
        // Negative ids encode a joint as -1 - joint, which is what ~ yields: -1 is joint 0 and -5
        // is joint 4. Ids from 0 up carry no joint and become -1.
        const int location = tr.c.id >= 0 ? -1 : ~tr.c.id;
        ent->Damage(this, this, kickDir, kickDefName.c_str(), kickScale * PowerUpModifier(FRENZY_DAMAGE), location);
        kickLastEntity = ent;
        damaged = true;
    }
    vxVec3 push = dir * (dict.GetFloat("push", "0") * PowerUpModifier(FRENZY_PUSH));
    if (ent->health <= 0 && ent->IsOfClass(vxAFEntity_Base::Type) && static_cast<vxAFEntity_Base*>(ent)->IsActiveAF()) {
        push *= static_cast<float>(dict.GetInt("pushAFMult", "1"));
    }
    ent->ApplyImpulse(this, tr.c.id, tr.c.point, push);
    KickEffects(ent, tr, push, damaged);
    return damaged;
}

void vxPlayer::KickEffects(vxEntity* ent, const vxTraceResult& tr, const vxVec3& push, bool damaged) {
    const vxDict& dict = kickDef->keyValues;
    const vxClassRecord* brittle = vxClassRecord::FindByName("vxBrittleFracture");
    const bool struck = (brittle && ent->IsOfClass(*brittle)) || ent->IsOfClass(vxAnimatedEntity::Type) ||
                        ent->IsOfClass(vxMoveable::Type) || ent->IsOfClass(vxMoveableItem::Type);
    // Entities of the struck classes get their wound effect on every hit. Others must wait for
    // kickFxTime, which both cases push forward.
    if (Bleeds(ent)) {
        if (struck) {
            kickFxTime = gameLocal->time + 500;
            ent->ApplyWoundEffect(tr, push, kickDefName.c_str(), nullptr);
        } else if (gameLocal->time > kickFxTime) {
            kickFxTime = gameLocal->time + 300;
            ent->ApplyWoundEffect(tr, push, kickDefName.c_str(), this);
        }
        return;
    }
    int type = tr.c.material && collisionMaterials ? collisionMaterials->GetSurfaceFlags(tr.c.material) & 15 : 0;
    if (type == 0) {
        type = 1;  // the player's default surface
    }
    // The surface picks the key, with "snd_metal" as the fallback when the definition lacks it.
    const char* soundName = dict.GetString(FormatTempString("snd_%s", SURFACE_NAMES[type & 15]), "");
    if (!soundName[0]) {
        soundName = dict.GetString("snd_metal", "");
    }
    if (gameLocal->time <= kickFxTime) {
        return;
    }
    kickFxTime = gameLocal->time + 200;
    // Two gates apply to the sound. The 200 ms one above holds for every hit, while the one-second
    // gap is waived for a hit that did damage.
    if (!soundName[0] || !(damaged || gameLocal->time > kickSoundTime)) {
        return;
    }
    const vxSoundShader* shader = declManager ? declManager->FindSoundShader(soundName, true) : nullptr;
    StartSoundShader(shader, SOUND_CHANNEL_KICK, 0, true, nullptr);
    kickSoundTime = gameLocal->time + 1000;
}

// ---- teleports and level triggers ----

void vxPlayer::Teleport(const vxVec3& origin, const vxAngles& angles, vxEntity* destination) {
    if (vxWeapon* ent = weapon.GetEntity()) {
        ent->LowerWeapon();
    }
    // Has to come before the new pin position: ending a move pins x to its target or start, which
    // would overwrite the destination's x.
    EndForcedMove();
    SetXLockPosition(origin.x);
    screenView.Fade(vxVec4(0.0f, 0.0f, 0.0f, 0.0f), TELEPORT_FADE_TIME);
    cameraSnapZ = true;
    cameraBlendY = false;
    inputBlockedUntil = gameLocal->time + TELEPORT_FADE_TIME;

    physics.SetOrigin(origin + vxVec3(0.0f, 0.0f, TELEPORT_RAISE));
    if (!gameLocal->isMultiplayer) {
        vxVec3 floor;
        // In single player the origin found by the floor search replaces the raised one. Its x is
        // pinned again so the pin agrees with the player's real position.
        if (GetFloorPosition(16.0f, floor)) {
            physics.SetOrigin(floor);
            SetXLockPosition(floor.x);
        }
    }
    walkIK.EnableAll();

    if (destination) {
        // With "keepSpeed" set, velocity and view carry over and only the camera keys are applied.
        // Without a destination the angles argument goes unused.
        if (destination->spawnArgs.GetInt("keepSpeed", "0") == 0) {
            physics.SetLinearVelocity(vxVec3(0.0f, 0.0f, 0.0f));
            vxAngles offset;
            for (int i = 0; i < 3; i++) {
                // Command angles are 16-bit, 65536 to a full turn. The offset makes command plus
                // offset equal the wanted angle: a command yaw of 8192 is 45 degrees, so facing 90
                // needs an offset of 45.
                offset[i] = angles[i] - static_cast<float>(userCmd.angles[i]) * (360.0f / 65536.0f);
            }
            SetViewAnglesOffset(offset);
            viewAngles = angles;
        }
        ApplyCameraKeys(destination);
    }
    // A yaw strictly between 0 and 180 faces left, so 90 gives 20; 0, 180 and 270 give -20.
    facingInput = viewAngles.yaw > 0.0f && viewAngles.yaw < 180.0f ? FACING_LEFT : FACING_RIGHT;
    legsYaw = 0.0f;
    legsIdealYaw = 0.0f;
    oldViewYaw = viewAngles.yaw;

    if (gameLocal->isMultiplayer) {
        FadeScreenToClear(colorWhite, 140);
    }
    RefreshVisuals();
    teleportEntity = destination;
    if (!gameLocal->isClient && !noClip) {
        gameLocal->Telefrag(this, destination != nullptr || !gameLocal->isMultiplayer);
    }
}

// Names the entity that will kill this player on leaving the teleporter. Event_ExitTeleporter uses
// the number up; -1 means none.
void vxPlayer::SetPendingTelefrag(int entityNum) { teleportKiller = entityNum; }

void vxPlayer::Event_ExitTeleporter() {
    vxEntity* exit = teleportEntity.GetEntity();
    if (!exit) {
        gameLocal->PrintDeveloperMessage("Event_ExitTeleporter player %d while not being teleported\n", entityNumber);
        return;
    }
    const float push = exit->spawnArgs.GetFloat("push", "300");
    if (gameLocal->isServer) {
        ServerSendEvent(EVENT_EXIT_TELEPORTER, nullptr, false, -1);
    }
    externalCamera = nullptr;
    if (!spectating) {
        Show();
    }
    const vxMat3 exitAxis = exit->PhysicsObject()->GetAxis();
    physics.SetOrigin(exit->PhysicsObject()->GetOrigin() + vxVec3(0.0f, 0.0f, TELEPORT_RAISE));
    viewAngles = exitAxis.ToAngles();
    // The player leaves along the exit's forward axis at the speed in "push", 300 by default,
    // whatever speed he entered with.
    physics.SetLinearVelocity(exitAxis[0] * push);
    physics.ClearPushedVelocity();
    FadeScreenToClear(colorWhite, 120);
    walkIK.EnableAll();
    RefreshVisuals();
    PlaySoundByKey("snd_teleport_exit", 0, 0, false, nullptr);

    vxEntity* killer =
        teleportKiller >= 0 && teleportKiller < MAX_GENTITIES ? gameLocal->entities[teleportKiller] : nullptr;
    // With a killer set, this player is the one who dies and nobody else is telefragged. The
    // number is cleared before the damage, so it is used up even when its slot is empty.
    if (teleportKiller != -1) {
        teleportKiller = -1;
        if (killer) {
            Damage(killer, killer, vxVec3(0.0f, 0.0f, 0.0f), "damage_telefrag", 1.0f, -1);
        }
    } else {
        gameLocal->Telefrag(this, false);
    }
    teleportEntity = nullptr;
}

// Activates the triggers stored for the current map. Path and extension are dropped first, so
// "maps/a/b.map" is compared as "b", ignoring case. Entries stay in the inventory.
void vxPlayer::Event_LevelTrigger() {
    vxStr mapName = gameLocal->GetMapName();
    mapName.StripPath();
    mapName.StripFileExtension();
    for (int i = inventory.levelTriggers.Num() - 1; i >= 0; i--) {
        const vxLevelTrigger& trigger = inventory.levelTriggers[i];
        if (vxStr::CompareNoCase(mapName.c_str(), trigger.levelName.c_str()) != 0) {
            continue;
        }
        if (vxEntity* ent = gameLocal->FindEntityByName(trigger.triggerName.c_str())) {
            // Posted with a 1 ms delay, so the activation does not run inside this loop while it
            // holds a reference into the list.
            ent->PostEventAfterMs1(&EV_Activate, 1, vxEventArg(static_cast<const vxEntity*>(this)));
        }
    }
}
