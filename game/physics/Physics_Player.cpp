// Player movement: one evaluation, the ground, crouch and ladder tests, the slide move with its
// stepping, friction and acceleration; the movement modes, jumps and delta moves; the network
// snapshot and the save game.
#include "game/physics/Physics_Player.h"

#include <cmath>
#include <cstring>

#include "core/geometry/TraceModel.h"
#include "core/lib/BitMsgDelta.h"
#include "core/math/Rotation.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/actors/Actor.h"
#include "game/entities/Entity.h"
#include "game/items/MoveableItem.h"
#include "game/movers/Moveable.h"
#include "game/physics/Clip.h"
#include "game/physics/Push.h"

// Moves a player's body through one time step. Evaluate unlinks the clip model, then either
// follows the master or runs MovePlayer, and links the body again where it ended. A move
// classifies the surroundings first (liquid, ground, ladder, crouch), picks one movement mode from
// the result, and classifies again at the new place. The modes turn the command into a velocity
// through Friction, CommandScale and Accelerate, and most hand it to SlideMove, which traces the
// body along it and bends it at obstacles. The checks and modes communicate through members such
// as isWalking, hasGroundPlane and groundTrace, so their order matters.
CLASS_DECLARATION(vxPhysics_Actor, vxPhysics_Player)
END_CLASS

int pmoveCount = 0;

namespace {

// The ground plane and the starting direction can take two of the five places, which leaves three
// for obstacles met on the way.
const int MAX_CLIP_PLANES = 5;
const int MAX_SLIDE_BUMPS = 4;
// Compared with the cosine of the slope: 0.7 corresponds to about 45.6 degrees, and anything
// steeper is not walked on.
const float MIN_WALK_NORMAL = 0.7f;
const float STEEP_FALL_SPEED = 150.0f;
const float HARD_LANDING_SPEED = 200.0f;
const int LANDING_TIME = 250;
const float KICKOFF_SPEED = 10.0f;
const float LADDER_WALKING_REACH = 1.0f;
const float LADDER_AIR_REACH = 48.0f;
const float STOP_SPEED = 100.0f;
const float WALK_FRICTION = 60.0f;
const float SPECTATOR_FRICTION = 3.0f;
const float GROUND_IMPULSE_SCALE = 0.1f;
const int PUSH_FLAGS = PUSH_ONLY_MOVEABLES | PUSH_NOT_GROUND_ENTITIES | PUSH_CLIP_MOVE | PUSH_IMPULSE;
// Sliding keeps a little distance from the planes it clips against: into a plane the part
// along it grows by the factor, away from it it shrinks by its inverse.
const float PLAYER_OVERCLIP = 1.001f;
const float PLAYER_INVERSE_OVERCLIP = 1.0f / PLAYER_OVERCLIP;  // 0.999000967

// Removes the part of v along the normal, slightly too much or too little so that the result
// points just off the plane. With normal (0,0,1), a z of -100 gives d = -100.1 and leaves +0.1; a
// z of +100 gives d = 99.9 and also leaves about +0.1.
vxVec3 PlayerClipVelocity(const vxVec3& v, const vxVec3& normal) {
    float d = v * normal;
    if (d < 0.0f) {
        d *= PLAYER_OVERCLIP;
    } else {
        d *= PLAYER_INVERSE_OVERCLIP;
    }
    return v - normal * d;
}

bool PlayerIsFinite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A missing material or material table counts as a surface without flags: neither slick nor
// climbable.
int PlayerSurfaceFlags(const vxMaterial* material) {
    return material && collisionMaterials ? collisionMaterials->GetSurfaceFlags(material) : 0;
}

}  // namespace

vxPhysics_Player::vxPhysics_Player()
    : airJumpEnabled(false),
      facingFlipped(false),
      wallJumpEnabled(false),
      walkSpeed(0.0f),
      crouchSpeed(0.0f),
      maxStepHeight(0.0f),
      maxJumpHeight(0.0f),
      debugLevel(0),
      viewAngles(0.0f, 0.0f, 0.0f),
      stepMsec(0),
      stepSeconds(0.0f),
      playerSpeed(0.0f),
      viewForward(0.0f, 0.0f, 0.0f),
      viewRight(0.0f, 0.0f, 0.0f),
      isWalking(false),
      hasGroundPlane(false),
      groundMaterial(nullptr),
      onLadder(false),
      ladderNormal(0.0f, 0.0f, 0.0f),
      blockingEntity(nullptr),
      deltaMove(0.0f, 0.0f, 0.0f),
      jumpedInAir(false),
      nextJumpTime(0),
      wallJumped(false),
      nextWallJumpTime(0),
      wallJumpDeadline(0),
      wallJumpState(0) {
    // Zeroing the whole state gives it no flags, timers or speeds, and the saved copy is made only
    // after the movement type is set, so that a RestoreState before any SaveState finds a valid
    // state.
    memset(&current, 0, sizeof(current));
    current.movementType = PMTYPE_NORMAL;
    saved = current;
    memset(&command, 0, sizeof(command));
    memset(&groundTrace, 0, sizeof(groundTrace));
    clipMask = 0;
}

vxPhysics_Player::~vxPhysics_Player() {}

// Tells how much of the player's speed survives pushing a given mass. Up to 20 it all does, and
// then the share falls linearly: a mass of 495 gives 1 - 475/950 = 0.5, and from 970 on nothing is
// left.
float vxPhysics_Player::PushVelocityScale(float mass) {
    if (mass < 20.0f) {
        return 1.0f;
    }
    const float scale = 1.0f - std::fmin(mass - 20.0f, 1000.0f) / 950.0f;
    // Above 970 the plain factor turns negative and would pull the body towards the player.
    return scale > 0.0f ? scale : 0.0f;
}

void vxPhysics_Player::SetPlayerInput(const vxUsercmd& cmd, const vxAngles& newViewAngles) {
    command = cmd;
    viewAngles = newViewAngles;
}

void vxPhysics_Player::SetSpeed(float newWalkSpeed, float newCrouchSpeed) {
    walkSpeed = newWalkSpeed;
    crouchSpeed = newCrouchSpeed;
}

// movementTime is one timer shared by knock-back, landing and water jump, so a knock-back that
// comes while it runs is ignored. The flag set here makes Friction and WalkMove treat the ground
// as slick.
void vxPhysics_Player::SetKnockBack(int knockBackTime) {
    if (current.movementTime) {
        return;
    }
    current.movementFlags |= PMFLAG_KNOCKBACK;
    current.movementTime = knockBackTime;
}

// Sweeps the player's own clip model, in its present orientation, from start to end and passes
// self as the entity to ignore.
void vxPhysics_Player::Trace(vxTraceResult& trace, const vxVec3& start, const vxVec3& end) const {
    gameLocal->clip.Translation(trace, start, end, clipModel, clipModel->GetAxis(), clipMask, self);
}

// A player placed before its spawn has given it a body has nothing to link yet.
void vxPhysics_Player::LinkAtOrigin() {
    if (clipModel) {
        clipModel->Link(gameLocal->clip, self, 0, current.origin, clipModel->GetAxis());
    }
}

// Always answers true, whether or not the body moved. The clip model is unlinked for the duration,
// so both ways out have to link it again. The end time is not used.
bool vxPhysics_Player::Evaluate(int timeStepMSec, int) {
    blockingEntity = nullptr;
    liquidLevel = WATERLEVEL_NONE;
    liquidContents = 0;
    const vxVec3 oldOrigin = current.origin;
    clipModel->Unlink();

    if (masterEntity) {
        vxVec3 masterOrigin;
        vxMat3 masterAxis;
        self->GetMasterPosition(masterOrigin, masterAxis);
        // A bound player runs no movement code: the position is the stored local origin carried
        // through the master's present position and axis.
        current.origin = masterOrigin + current.localOrigin * masterAxis;
        LinkAtOrigin();
        // Without time passing the velocity stays what it was.
        if (timeStepMSec > 0) {
            // The factor turns a distance per millisecond into one per second: 2 units in 16 ms
            // give about 125 units a second.
            current.velocity = (current.origin - oldOrigin) * (999.99994f / timeStepMSec);
        }
        // The turn since the last evaluation is the difference from the remembered yaw, which must
        // be replaced afterwards or the same turn would be counted again.
        const float yaw = masterAxis[0].ToYaw();
        masterDeltaYaw = yaw - masterYaw;
        masterYaw = yaw;
        return true;
    }

    ActivateContactEntities();

    // Kept so that the whole state, flags and timers included, can be put back if the move yields
    // NaN or infinity.
    const vxPlayerMoveState start = current;
    MovePlayer(timeStepMSec);
    if (!PlayerIsFinite(current.origin) || !PlayerIsFinite(current.velocity) || !std::isfinite(current.stepUp)) {
        gameLocal->PrintWarning("vxPhysics_Player::Evaluate: non-finite move for entity '%s'", SelfName());
        current = start;
        // A speed that was already broken is not carried into the next move.
        if (!PlayerIsFinite(current.velocity) || !PlayerIsFinite(current.pushVelocity)) {
            current.velocity.Zero();
            current.pushVelocity.Zero();
        }
    }

    LinkAtOrigin();
    if (IsOutsideWorld()) {
        gameLocal->PrintWarning("clip model outside world bounds for entity '%s' at (%s)", SelfName(),
                                current.origin.ToString(0));
    }
    return true;
}

// Resets everything that describes a single move before running it. The jumped and stepped flags
// and stepUp therefore tell about the latest move only, and the ground and ladder flags start out
// false for the checks to set.
void vxPhysics_Player::MovePlayer(int msec) {
    stepMsec = msec;
    stepSeconds = msec * 0.001f;
    playerSpeed = walkSpeed;
    current.movementFlags &= ~(PMFLAG_JUMPED | PMFLAG_STEPPED_UP | PMFLAG_STEPPED_DOWN);
    current.stepUp = 0.0f;
    pmoveCount++;
    isWalking = false;
    hasGroundPlane = false;
    onLadder = false;
    // The jump key has to drop below 10 before another jump counts, so holding it down gives one
    // jump and not a series.
    if (command.upMove < 10) {
        current.movementFlags &= ~PMFLAG_JUMP_HELD;
    }
    // A frozen player keeps position, velocity and timers as they are; only the per-move fields
    // above were reset.
    if (current.movementType != PMTYPE_FROZEN) {
        RunMovement();
    }
}

void vxPhysics_Player::RunMovement() {
    // The modes work on the velocity without the part that came from being pushed. The full path
    // below adds it back at its end and then clears it.
    current.velocity -= current.pushVelocity;

    vxVec3 forward;
    viewAngles.ToVectors(&forward);
    // The view is turned by the clip model's axis so that it follows the player's own upright.
    // With gravity (0,0,-1) and forward (1,0,0), the cross product gives right as (0,-1,0).
    viewForward = forward * clipModelAxis;
    viewRight = gravityNormal.Cross(viewForward);
    viewRight.Normalize();

    const int type = current.movementType;
    if (type == PMTYPE_SPECTATOR) {
        SpectatorMove();
        DropTimers();
        return;
    }
    if (type == PMTYPE_NOCLIP) {
        NoclipMove();
        DropTimers();
        return;
    }
    // These types take no steering, so the input is cleared before the checks read it: no crouch,
    // jump or ladder climb can start from it.
    if (type == PMTYPE_DEAD || type == PMTYPE_NO_INPUT || type == PMTYPE_DELTA || type == PMTYPE_DELTA_GROUNDED) {
        command.forwardMove = 0;
        command.rightMove = 0;
        command.upMove = 0;
    }

    // Each check uses what the earlier ones set: CheckLadder looks at isWalking from CheckGround,
    // and CheckDuck at onLadder. The timers drop last, so a timer in its final step still counts
    // for the ladder check.
    UpdateLiquidLevel();
    CheckGround();
    CheckLadder();
    CheckDuck();
    DropTimers();

    // The order is the priority: a ladder wins over water, and a water jump under way wins over
    // swimming. A grounded delta type whose player is not walking falls through to the ordinary
    // modes with its input cleared.
    if (type == PMTYPE_DEAD) {
        DeadMove();
    } else if (type == PMTYPE_DELTA || (type == PMTYPE_DELTA_GROUNDED && isWalking)) {
        DeltaMove();
    } else if (onLadder) {
        LadderMove();
    } else if (current.movementFlags & PMFLAG_WATERJUMP) {
        WaterJumpMove();
    } else if (liquidLevel > WATERLEVEL_FEET) {
        WaterMove();
    } else if (!isWalking) {
        AirMove();
    } else {
        WalkMove();
    }

    // The move may have left the ground or entered water, so the liquid and ground members are
    // brought up to date for whoever reads them after the move.
    UpdateLiquidLevel();
    CheckGround();

    current.velocity += current.pushVelocity;
    current.pushVelocity.Zero();
}

// Ends whatever the shared timer was holding. The flags and the time are cleared together, because
// a flag without a time would never expire in DropTimers.
void vxPhysics_Player::ClearTimedState() {
    current.movementFlags &= ~PMFLAG_TIME;
    current.movementTime = 0;
}

// Counts the shared timer down by the step. At 16 ms a landing time of 250 is down to 10 after
// fifteen steps, and the sixteenth clears it rather than let it go negative.
void vxPhysics_Player::DropTimers() {
    if (!current.movementTime) {
        return;
    }
    if (current.movementTime > stepMsec) {
        current.movementTime -= stepMsec;
    } else {
        ClearTimedState();
    }
}

// Works out what the player stands on from the contacts at the present origin, and sets
// groundTrace, isWalking and hasGroundPlane. The outcomes are no ground, kicked off, too steep to
// walk, or walking.
void vxPhysics_Player::CheckGround() {
    // Asked before the contacts are evaluated anew, since the landing test below needs to know
    // whether there was ground before.
    const bool hadGroundContacts = HasGroundContacts();
    const vxVec3& g = gravityNormal;

    // The contacts are taken at the clip model's position, which the traces of a move do not
    // change, so it is brought to the origin first.
    clipModel->SetPosition(current.origin, clipModel->GetAxis());
    EvaluateContacts();

    groundTrace.endpos = current.origin;
    groundTrace.endAxis = clipModel->GetAxis();
    if (contacts.Num()) {
        // Contacts carry no sweep, so the fraction is set by hand: 0 means ground found, 1 means
        // none.
        groundTrace.fraction = 0.0f;
        groundTrace.c = contacts[0];
        vxVec3 normal(0.0f, 0.0f, 0.0f);
        // The normals are combined into one. Two slopes with normals (0.8,0,0.6) and (-0.8,0,0.6)
        // are each too steep, but their sum (0,0,1.2) normalizes to straight up, so the player can
        // stand in the groove between them.
        for (int i = 0; i < contacts.Num(); i++) {
            normal += contacts[i].normal;
        }
        normal.Normalize();
        groundTrace.c.normal = normal;
    } else {
        groundTrace.fraction = 1.0f;
    }

    // A body stuck in solid may have no contact at all; CorrectAllSolid then supplies a floor,
    // which is why this comes before the fraction is judged.
    const int contents = gameLocal->clip.Contents(current.origin, clipModel, clipModel->GetAxis(), MASK_ALL, self);
    if (contents & CONTENTS_SOLID) {
        CorrectAllSolid(groundTrace, contents);
    }

    if (groundTrace.fraction >= 1.0f) {
        isWalking = false;
        hasGroundPlane = false;
        groundEntityPtr.SetSpawnId(0);
        return;
    }

    groundMaterial = groundTrace.c.material;
    groundEntityPtr = gameLocal->entities[groundTrace.c.entityNum & (MAX_GENTITIES - 1)];

    const vxVec3& normal = groundTrace.c.normal;
    // Moving against gravity and away from the surface faster than 10 units a second means leaving
    // it, as at the start of a jump. Without this the player would be taken as walking again while
    // the contact lasts.
    if (-(current.velocity * g) > 0.0f && current.velocity * normal > KICKOFF_SPEED) {
        if (debugLevel) {
            gameLocal->Print("%i:kickoff\n", pmoveCount);
        }
        isWalking = false;
        hasGroundPlane = false;
        return;
    }

    // Too steep to walk but still a plane: isWalking is false and hasGroundPlane true, so AirMove
    // runs and slides along the surface.
    if (-(normal * g) < MIN_WALK_NORMAL) {
        if (debugLevel) {
            gameLocal->Print("%i:steep\n", pmoveCount);
        }
        // Falling speed on a steep surface is held to 150: at 400 the excess of 250 is taken off
        // along gravity, and the sideways speed stays.
        const float fall = current.velocity * g;
        if (fall > STEEP_FALL_SPEED) {
            current.velocity -= g * (fall - STEEP_FALL_SPEED);
        }
        isWalking = false;
        hasGroundPlane = true;
        return;
    }

    isWalking = true;
    hasGroundPlane = true;
    // Touching walkable ground ends a water jump early. This must precede the landing test, which
    // sets the same timer for its own use.
    if (current.movementFlags & PMFLAG_WATERJUMP) {
        ClearTimedState();
    }
    // A landing counts as hard when there was no contact before and the player falls at more than
    // 200 units a second. It starts the timer again even if a knock-back was running.
    if (!hadGroundContacts && -(current.velocity * g) < -HARD_LANDING_SPEED) {
        current.movementFlags |= PMFLAG_LANDING;
        current.movementTime = LANDING_TIME;
    }

    if (self) {
        self->Collide(groundTrace, current.velocity);
    }

    // Looked up through the handle after Collide has run, since the collision handling may have
    // removed the entity.
    vxEntity* ground = groundEntityPtr.GetEntity();
    if (ground) {
        vxImpactInfo info;
        ground->GetImpactInfo(self, groundTrace.c.id, groundTrace.c.point, &info);
        // An inverse mass of 0 marks something that cannot be moved and would also divide by zero.
        // For a body with 0.1 and a fall of 200, the impulse is 200 * 0.1 / 0.1 = 200.
        if (info.invMass != 0.0f && groundEntityPtr.GetEntity()) {
            ground->ApplyImpulse(self, groundTrace.c.id, groundTrace.c.point,
                                 current.velocity * GROUND_IMPULSE_SCALE / info.invMass);
        }
    }
}

void vxPhysics_Player::CorrectAllSolid(vxTraceResult& trace, int contents) {
    if (debugLevel) {
        gameLocal->Print("%i:allsolid\n", pmoveCount);
    }
    // A contact was found after all, so the real ground stands.
    if (trace.fraction < 1.0f) {
        return;
    }
    // Nothing below yet inside solid: a fake floor of the world keeps the player walking.
    memset(&trace, 0, sizeof(trace));
    // The up direction here is the world's z. The fraction stays 0 from the memset, which
    // CheckGround reads as ground found, with the world as the entity.
    trace.endpos = current.origin;
    trace.endAxis = clipModelAxis;
    trace.c.normal.Set(0.0f, 0.0f, 1.0f);
    trace.c.dist = current.origin.z;
    trace.c.point = current.origin;
    trace.c.contents = contents;
    trace.c.entityNum = ENTITYNUM_WORLD;
    trace.c.type = ContactTraceVertex;
}

// Chooses the body height for this move and rebuilds the clip model when it differs. Crouching
// also lowers playerSpeed, which MovePlayer set to the walking speed, so this has to run before
// the modes read it.
void vxPhysics_Player::CheckDuck() {
    float height;
    if (current.movementType == PMTYPE_DEAD) {
        height = pm_deadheight.GetFloat();
    } else if ((command.upMove < 0 && !onLadder) || current.movementType == PMTYPE_CROUCH) {
        current.movementFlags |= PMFLAG_CROUCHED;
        playerSpeed = crouchSpeed;
        height = pm_crouchheight.GetFloat();
    } else if (current.movementFlags & PMFLAG_CROUCHED) {
        vxTraceResult trace;
        // Rising needs headroom: the crouched body is swept up by the difference of the heights.
        // With 74 and 38 that is 36 units, and anything in the way keeps the player crouched and
        // slow.
        const vxVec3 end = current.origin - gravityNormal * (pm_normalheight.GetFloat() - pm_crouchheight.GetFloat());
        Trace(trace, current.origin, end);
        if (trace.fraction >= 1.0f) {
            current.movementFlags &= ~PMFLAG_CROUCHED;
            height = pm_normalheight.GetFloat();
        } else {
            playerSpeed = crouchSpeed;
            height = pm_crouchheight.GetFloat();
        }
    } else {
        height = pm_normalheight.GetFloat();
    }

    // Heights from the console never turn the box inside out.
    const float lowest = clipModel->GetBounds()[0].z + 1.0f;
    // Written as a negated comparison so that a NaN height is replaced as well. The box is left at
    // least one unit high.
    if (!(height >= lowest)) {
        height = lowest;
    }
    // Rebuilding the trace model is skipped in the common case that the height is unchanged.
    if (height == clipModel->GetBounds()[1].z) {
        return;
    }
    vxBounds bounds = clipModel->GetBounds();
    bounds[1].z = height;
    vxTraceModel trm;
    if (pm_usecylinder.GetBool()) {
        trm.SetupCylinder(bounds, 8);
    } else {
        trm.InitBox();
        trm.SetupBox(bounds);
    }
    clipModel->LoadTraceModel(trm);
}

// Sets onLadder and ladderNormal when a climbable surface lies ahead. While the shared timer runs
// nobody grabs a ladder, so a knock-back or water jump is not cut short by one.
void vxPhysics_Player::CheckLadder() {
    if (current.movementTime) {
        return;
    }
    // A walking player has to press forward to get on, so passing or backing along a ladder does
    // not catch hold of it.
    if (isWalking && command.forwardMove <= 0) {
        return;
    }
    vxVec3 forward = viewForward - gravityNormal * (viewForward * gravityNormal);
    forward.Normalize();
    // On foot the ladder must practically be touched; in the air it is found from 48 units away.
    const float reach = isWalking ? LADDER_WALKING_REACH : LADDER_AIR_REACH;

    vxTraceResult trace;
    Trace(trace, current.origin, current.origin + forward * reach);
    if (trace.fraction >= 1.0f || !(PlayerSurfaceFlags(trace.c.material) & SURF_CLIMBABLE)) {
        return;
    }
    // The surface goes on above the feet: climbable rather than a ledge.
    vxTraceResult up;
    // The second look starts from where the upward sweep ended, which may be less than three
    // quarters of a step if something is overhead.
    Trace(up, current.origin, current.origin - gravityNormal * (0.75f * maxStepHeight));
    Trace(trace, up.endpos, up.endpos + forward * reach);
    if (trace.fraction < 1.0f && (PlayerSurfaceFlags(trace.c.material) & SURF_CLIMBABLE)) {
        ladderNormal = trace.c.normal;
        onLadder = true;
    }
}

// The step over a low obstacle of one blocked bump: up, forward, down. Accepted steps move the
// origin; one that also finished the move sets movedAll; one that got further than the blocked
// trace replaces it.
bool vxPhysics_Player::StepUpBump(vxTraceResult& trace, float& timeLeft, bool& movedAll) {
    const vxVec3& g = gravityNormal;
    // A player in the air may step only if walkable ground lies within a step height below the
    // point of impact. Otherwise a jump against a wall could climb it in steps.
    if (!hasGroundPlane && !onLadder) {
        vxTraceResult probe;
        Trace(probe, trace.endpos, trace.endpos + g * maxStepHeight);
        if (!(probe.fraction < 1.0f && probe.c.normal * g < -MIN_WALK_NORMAL)) {
            return false;
        }
    }

    vxTraceResult up, forward, down;
    // The forward sweep starts from the height actually reached, and uses the time left after the
    // blocked trace. The origin already stands at that trace's end.
    Trace(up, current.origin, current.origin - g * maxStepHeight);
    Trace(forward, up.endpos, up.endpos + current.velocity * timeLeft);
    Trace(down, forward.endpos, forward.endpos + g * maxStepHeight);
    // Coming down on a surface too steep to stand on refuses the step. Finding no floor within the
    // step height does not.
    if (down.fraction < 1.0f && down.c.normal * g >= -MIN_WALK_NORMAL) {
        return false;
    }

    const vxVec3 before = current.origin;
    if (forward.fraction >= 1.0f) {
        current.origin = down.endpos;
        current.movementFlags |= PMFLAG_STEPPED_UP;
        // The sign makes height gained positive: with gravity (0,0,-1), rising 16 gives a product
        // of -16 and adds 16 to stepUp.
        current.stepUp -= g * (current.origin - before);
        movedAll = true;
        return true;
    }
    // The way above is blocked too, but further on. The caller receives that trace so that it
    // clips against the upper obstacle and not the step already climbed.
    if (forward.fraction > trace.fraction) {
        timeLeft *= 1.0f - forward.fraction;
        current.origin = down.endpos;
        current.movementFlags |= PMFLAG_STEPPED_UP;
        current.stepUp -= g * (current.origin - before);
        trace = forward;
        return true;
    }
    return false;
}

// Moves the origin along the velocity for the whole step in up to four sweeps. At each hit it may
// step up, push the obstacle, or bend the velocity along the planes met so far. The velocity with
// gravity's full effect is clipped alongside, to become the final one.
bool vxPhysics_Player::SlideMove(bool gravity, bool stepUp, bool stepDown, bool push) {
    const vxVec3& g = gravityNormal;
    vxVec3 planes[MAX_CLIP_PLANES];
    float timeLeft = stepSeconds;
    vxVec3 endVelocity;

    if (gravity) {
        endVelocity = current.velocity + gravityVector * timeLeft;
        // Moving with the mean of the start and end speeds gives the exact distance under constant
        // gravity. From rest with 1000 units/s² and 0.016 s the end speed is 16, the mean 8, and
        // the drop 0.128.
        current.velocity = (current.velocity + endVelocity) * 0.5f;
        if (hasGroundPlane) {
            current.velocity = PlayerClipVelocity(current.velocity, groundTrace.c.normal);
        }
    } else {
        endVelocity = current.velocity;
    }

    int numPlanes = 0;
    if (hasGroundPlane) {
        planes[numPlanes++] = groundTrace.c.normal;
    }
    // The starting direction is stored as if it were a plane, so clipping against the others
    // cannot turn the motion back the way it came.
    planes[numPlanes] = current.velocity;
    planes[numPlanes].Normalize();
    numPlanes++;

    int bump;
    for (bump = 0; bump < MAX_SLIDE_BUMPS; bump++) {
        const vxVec3 end = current.origin + current.velocity * timeLeft;
        vxTraceResult trace;
        Trace(trace, current.origin, end);
        current.origin = trace.endpos;
        // A sweep that stops at a quarter of the way leaves three quarters of the time for the
        // next one.
        timeLeft *= 1.0f - trace.fraction;
        if (trace.fraction >= 1.0f) {
            break;
        }

        bool stepped = false;
        if (stepUp) {
            bool movedAll = false;
            stepped = StepUpBump(trace, timeLeft, movedAll);
            if (movedAll) {
                break;
            }
        }

        // The world cannot be pushed. For other entities the pusher updates the trace with how far
        // the player gets, and the mass it reports slows the player through PushVelocityScale.
        if (push && trace.c.entityNum != ENTITYNUM_WORLD) {
            clipModel->SetPosition(current.origin, clipModel->GetAxis());
            const float mass =
                gameLocal->pusher.ClipTranslationalPush(trace, self, PUSH_FLAGS, end, end - current.origin);
            if (mass > 0.0f) {
                current.velocity *= PushVelocityScale(mass);
            }
            current.origin = trace.endpos;
            timeLeft *= 1.0f - trace.fraction;
            if (trace.fraction >= 1.0f) {
                break;
            }
        }

        // A step climbed is no collision; anything else that stopped the sweep is reported with
        // the speed before clipping.
        if (!stepped && self) {
            self->Collide(trace, current.velocity);
        }

        if (numPlanes >= MAX_CLIP_PLANES) {
            current.velocity.Zero();
            return true;
        }

        // The same plane again: nudge off it instead of storing it twice.
        int i;
        // Normals within 0.999 count as the same plane. The nudge adds one unit of speed away from
        // it, and the next sweep tries again.
        for (i = 0; i < numPlanes; i++) {
            if (trace.c.normal * planes[i] > 0.999f) {
                current.velocity += trace.c.normal;
                break;
            }
        }
        if (i < numPlanes) {
            continue;
        }
        planes[numPlanes++] = trace.c.normal;

        // Finds the first plane the velocity still heads into, with 0.1 as the margin. If there is
        // none, the velocity already leads away and is kept as it is.
        for (i = 0; i < numPlanes; i++) {
            if (current.velocity * planes[i] < 0.1f) {
                break;
            }
        }
        if (i == numPlanes) {
            continue;
        }
        vxVec3 clipVelocity = PlayerClipVelocity(current.velocity, planes[i]);
        vxVec3 endClipVelocity = PlayerClipVelocity(endVelocity, planes[i]);
        for (int j = 0; j < numPlanes; j++) {
            if (j == i || clipVelocity * planes[j] >= 0.1f) {
                continue;
            }
            clipVelocity = PlayerClipVelocity(clipVelocity, planes[j]);
            endClipVelocity = PlayerClipVelocity(endClipVelocity, planes[j]);
            // Clipping against the second plane may send the velocity back into the first. If it
            // does not, the result suits both and the search goes on.
            if (clipVelocity * planes[i] >= 0.0f) {
                continue;
            }
            // Into both planes: slide along their crease.
            vxVec3 dir = planes[i].Cross(planes[j]);
            dir.Normalize();
            clipVelocity = dir * (dir * current.velocity);
            endClipVelocity = dir * (dir * endVelocity);
            for (int k = 0; k < numPlanes; k++) {
                if (k == i || k == j) {
                    continue;
                }
                if (clipVelocity * planes[k] < 0.1f) {
                    // A third plane closes the crease: stop dead rather than jitter.
                    current.velocity.Zero();
                    return true;
                }
            }
        }
        current.velocity = clipVelocity;
        endVelocity = endClipVelocity;
    }

    // Keeps a walking player on stairs and slopes going down. A drop deeper than a step height,
    // with fraction 1, is left for falling, and a fraction near 0 means the feet are already on
    // the floor.
    if (stepDown && hasGroundPlane) {
        vxTraceResult down;
        Trace(down, current.origin, current.origin + g * maxStepHeight);
        if (down.fraction > 0.0001f && down.fraction < 1.0f) {
            const vxVec3 before = current.origin;
            current.origin = down.endpos;
            current.movementFlags |= PMFLAG_STEPPED_DOWN;
            current.stepUp -= g * (current.origin - before);
        }
    }

    if (gravity) {
        // The mean speed served the displacement only; the next step must begin with the full end
        // speed.
        current.velocity = endVelocity;
    }

    // If the sideways part of the velocity has turned against that of the end velocity, the
    // sideways motion is dropped and only the part along gravity is left.
    const vxVec3 flat = current.velocity - g * (current.velocity * g);
    const vxVec3 endFlat = endVelocity - g * (endVelocity * g);
    if (flat * endFlat < 0.0f) {
        current.velocity = g * (current.velocity * g);
    }

    return bump == 0;
}

void vxPhysics_Player::Friction() {
    const vxVec3& g = gravityNormal;
    const float dt = stepSeconds;
    vxVec3 v = current.velocity;
    if (isWalking) {
        v = current.velocity + g * (current.velocity * g);
    }
    const float speed = v.Length();
    // Below one unit a second the sideways motion stops outright, but a fall or rise along gravity
    // goes on. It also keeps the division at the end away from zero.
    if (speed < 1.0f) {
        const float along = current.velocity * g;
        if (std::fabs(along) < 0.00001f) {
            current.velocity.Zero();
        } else {
            current.velocity = g * along;
        }
        return;
    }

    float newSpeed;
    // The slowdown depends on the medium: spectators lose a share of their speed, walkers lose it
    // by ground friction, swimmers by depth. In plain air nothing is lost.
    if (current.movementType == PMTYPE_SPECTATOR) {
        newSpeed = speed * (1.0f - SPECTATOR_FRICTION * dt);
    } else if (isWalking && liquidLevel <= WATERLEVEL_FEET) {
        if ((PlayerSurfaceFlags(groundMaterial) & SURF_SLICK) || (current.movementFlags & PMFLAG_KNOCKBACK)) {
            newSpeed = speed;
        } else {
            // Below 100 the friction acts as if the speed were 100, so slow motion really stops.
            // With a 16 ms step the loss factor is 0.96: a speed of 200 falls to 8, and one of 50
            // would reach -46 and becomes 0.
            const float control = speed < STOP_SPEED ? STOP_SPEED : speed;
            newSpeed = speed - control * WALK_FRICTION * dt;
        }
    } else if (liquidLevel > WATERLEVEL_NONE) {
        // Deeper liquid brakes harder, and three times as hard with ground underfoot. At level 2,
        // 200 units a second and 16 ms without ground, 3.2 is lost.
        newSpeed = speed - speed * liquidLevel * dt * (hasGroundPlane ? 1.5f : 0.5f);
    } else {
        newSpeed = speed;
    }
    // A long step could otherwise reverse the motion instead of stopping it.
    if (newSpeed < 0.0f) {
        newSpeed = 0.0f;
    }
    current.velocity *= newSpeed / speed;
}

// Gives the factor that turns command values into speed so that diagonals are no faster. Forward
// and right at 127 have a combined length of 179.6; the scale is then playerSpeed / 179.6, and the
// wish speed comes out as playerSpeed. Walking leaves the up input out.
float vxPhysics_Player::CommandScale() const {
    const float forward = command.forwardMove;
    const float right = command.rightMove;
    const float up = isWalking ? 0.0f : static_cast<float>(command.upMove);
    float max = std::fabs(forward);
    if (std::fabs(right) > max) {
        max = std::fabs(right);
    }
    if (std::fabs(up) > max) {
        max = std::fabs(up);
    }
    // Without input the square root below would be zero and the division undefined; 0 also tells
    // WaterMove that the player is idle.
    if (max == 0.0f) {
        return 0.0f;
    }
    const float total = std::sqrt(forward * forward + right * right + up * up);
    return playerSpeed * max / (127.0f * total);
}

// Raises the speed along wishDir, which must be a unit vector, up to wishSpeed and never past it.
// Speed already above that is not reduced. With a wish of 100 and 16 ms, air acceleration 6 adds
// at most 9.6, while walking at 10000 reaches the wish at once.
void vxPhysics_Player::Accelerate(const vxVec3& wishDir, float wishSpeed, float accel) {
    const float add = wishSpeed - current.velocity * wishDir;
    if (add <= 0.0f) {
        return;
    }
    float speed = accel * stepSeconds * wishSpeed;
    if (speed > add) {
        speed = add;
    }
    current.velocity += wishDir * speed;
}

// The player keeps no time of its own: GetTime answers from the game clock, so there is nothing to
// set.
void vxPhysics_Player::UpdateTime(int) {}
int vxPhysics_Player::GetTime() const { return gameLocal->time; }

void vxPhysics_Player::GetImpactInfo(int, const vxVec3&, vxImpactInfo* info) const {
    info->invMass = inverseMass;
    // A zero inverse inertia means that an impulse moves the player but never turns it.
    info->invInertiaTensor.Zero();
    info->position.Zero();
    info->velocity = current.velocity;
}

// The point of impact is ignored and the impulse changes only the linear velocity. Noclip players
// are not affected.
void vxPhysics_Player::ApplyImpulse(int, const vxVec3&, const vxVec3& impulse) {
    if (current.movementType != PMTYPE_NOCLIP) {
        current.velocity += impulse * inverseMass;
    }
}

bool vxPhysics_Player::IsAtRest() const { return false; }
int vxPhysics_Player::GetRestStartTime() const { return -1; }

void vxPhysics_Player::SaveState() { saved = current; }

// Contacts are not part of the saved state, so they are found again at the restored position,
// after the model has been linked there.
void vxPhysics_Player::RestoreState() {
    current = saved;
    LinkAtOrigin();
    EvaluateContacts();
}

// The argument is in the master's space while bound and in the world's otherwise. The local origin
// is stored as given, for Evaluate to follow the master with.
void vxPhysics_Player::SetOrigin(const vxVec3& newOrigin, int) {
    current.localOrigin = newOrigin;
    if (masterEntity) {
        vxVec3 masterOrigin;
        vxMat3 masterAxis;
        self->GetMasterPosition(masterOrigin, masterAxis);
        current.origin = masterOrigin + newOrigin * masterAxis;
    } else {
        current.origin = newOrigin;
    }
    LinkAtOrigin();
}

// Keeps the clip model's own position and changes only its orientation. It needs a clip model to
// be present.
void vxPhysics_Player::SetAxis(const vxMat3& newAxis, int) {
    clipModel->Link(gameLocal->clip, self, 0, clipModel->GetOrigin(), newAxis);
}

void vxPhysics_Player::Translate(const vxVec3& translation, int) {
    current.localOrigin += translation;
    current.origin += translation;
    LinkAtOrigin();
}

// Turns the position about the rotation's origin and the body with it. While bound, the local
// origin is derived afresh, with the transposed axis serving as the inverse, so the next Evaluate
// does not undo the turn.
void vxPhysics_Player::Rotate(const vxRotation& rotation, int) {
    const vxMat3& rotationAxis = rotation.ToMat3();
    current.origin = (current.origin - rotation.GetOrigin()) * rotationAxis + rotation.GetOrigin();
    if (masterEntity) {
        vxVec3 masterOrigin;
        vxMat3 masterAxis;
        self->GetMasterPosition(masterOrigin, masterAxis);
        current.localOrigin = (current.origin - masterOrigin) * masterAxis.Transpose();
    } else {
        current.localOrigin = current.origin;
    }
    clipModel->Link(gameLocal->clip, self, 0, current.origin, clipModel->GetAxis() * rotationAxis);
}

void vxPhysics_Player::SetLinearVelocity(const vxVec3& newLinearVelocity, int) { current.velocity = newLinearVelocity; }
const vxVec3& vxPhysics_Player::GetLinearVelocity(int) const { return current.velocity; }

// The local origin and yaw are captured on the first binding only; a new master given while one is
// set merely clears the contacts. Recording the yaw here keeps the first Evaluate from reporting
// the master's whole heading as a turn.
void vxPhysics_Player::SetMaster(vxEntity* master, bool) {
    if (master) {
        if (!masterEntity) {
            vxVec3 masterOrigin;
            vxMat3 masterAxis;
            masterEntity = master;
            self->GetMasterPosition(masterOrigin, masterAxis);
            current.localOrigin = (current.origin - masterOrigin) * masterAxis.Transpose();
            masterYaw = masterAxis[0].ToYaw();
        }
        ClearContacts();
    } else if (masterEntity) {
        masterEntity = nullptr;
    }
}

// Derives the push speed from the distance between the saved and the current origin, so SaveState
// must have been called before the push. Motion along gravity is left out, and several pushes add
// up until the next move uses them.
void vxPhysics_Player::SetPushed(int deltaTime) {
    if (deltaTime <= 0) {
        return;
    }
    vxVec3 v = (current.origin - saved.origin) / (deltaTime * 0.001f);
    const float along = v * gravityNormal;
    if (along > 0.0f) {
        v -= gravityNormal * along;
    }
    current.pushVelocity += v;
}

const vxVec3& vxPhysics_Player::GetPushedLinearVelocity(int) const { return current.pushVelocity; }

// ---- Movement modes and jumps ----

namespace {

const float WALK_ACCELERATE = 10000.0f;
const float AIR_ACCELERATE = 6.0f;
const float WATER_ACCELERATE = 4.0f;
const float LADDER_ACCELERATE = 10000.0f;
const float SPECTATOR_ACCELERATE = 8.0f;
const float NOCLIP_ACCELERATE = 10000.0f;
// Milliseconds that must pass after a jump before CheckAirJump accepts another.
const int JUMP_WINDOW = 500;
const int WALL_JUMP_WINDOW = 500;
const int WALL_JUMP_REPEAT = 200;
const int WATER_JUMP_TIME = 2000;
const float WALL_JUMP_SIDE_SPEED = 500.0f;
const float LADDER_PRESS_SPEED = 100.0f;
const float LADDER_MAX_SPEED = 100.0f;

// Removes the part of v along g, which must be a unit vector; what remains is horizontal for that
// gravity.
vxVec3 AcrossGravity(const vxVec3& v, const vxVec3& g) { return v - g * (v * g); }

}  // namespace

// The speed is the square root of k times gravity times maxJumpHeight, directed against gravity.
// With k = 2 this just reaches that height: gravity 800 and height 49 give the root of 78400, or
// 280. The height reached is k/2 of the maximum.
vxVec3 vxPhysics_Player::JumpVelocity(float k) const {
    const vxVec3 a = gravityVector * (k * maxJumpHeight);
    const float length = a.Length();
    // Without gravity a jump has nothing to push against.
    if (!(length > 0.0f)) {
        return vxVec3(0.0f, 0.0f, 0.0f);
    }
    return -(a / length) * std::sqrt(length);
}

void vxPhysics_Player::WalkMove() {
    const vxVec3& g = gravityNormal;
    const vxVec3& groundNormal = groundTrace.c.normal;
    // In deep water a player on the bottom swims off by looking away from the ground or by
    // jumping. CheckJump clears isWalking and hasGroundPlane, so the mode called next treats the
    // player as having left the floor.
    if (liquidLevel > WATERLEVEL_WAIST) {
        if (viewForward * groundNormal > 0.0f || CheckJump()) {
            WaterMove();
            return;
        }
    } else if (CheckJump()) {
        if (liquidLevel == WATERLEVEL_WAIST) {
            WaterMove();
        } else {
            AirMove();
        }
        return;
    }

    Friction();
    const float scale = CommandScale();

    // The directions are laid along the slope, so walking up or down hill is not slowed by
    // pointing into or off the ground. Normalizing restores the length lost in the projection.
    viewForward = PlayerClipVelocity(AcrossGravity(viewForward, g), groundNormal);
    viewRight = PlayerClipVelocity(AcrossGravity(viewRight, g), groundNormal);
    viewForward.Normalize();
    viewRight.Normalize();

    vxVec3 wishDir = viewForward * command.forwardMove + viewRight * command.rightMove;
    float wishSpeed = wishDir.Normalize() * scale;
    if (liquidLevel) {
        // Each liquid level takes a sixth off the top speed: with a playerSpeed of 120 and level 1
        // the limit is 100.
        const float maxSpeed = playerSpeed * (1.0f - liquidLevel * 0.16666667f);
        if (wishSpeed > maxSpeed) {
            wishSpeed = maxSpeed;
        }
    }
    Accelerate(wishDir, wishSpeed, WALK_ACCELERATE);

    // SlideMove is called without gravity here, so on slick ground or in a knock-back it is added
    // by hand and makes the player slide downhill.
    if ((PlayerSurfaceFlags(groundMaterial) & SURF_SLICK) || (current.movementFlags & PMFLAG_KNOCKBACK)) {
        current.velocity += gravityVector * stepSeconds;
    }

    // Following the ground keeps the speed.
    const vxVec3 old = current.velocity;
    current.velocity = PlayerClipVelocity(current.velocity, groundNormal);
    // The length is restored only if the clipped velocity still points forward and both are above
    // one unit a second, which keeps tiny vectors from being blown up.
    if (current.velocity * old > 0.0f && current.velocity.LengthSqr() > 1.0f && old.LengthSqr() > 1.0f) {
        current.velocity.Normalize();
        current.velocity *= old.Length();
    }

    const vxVec3 flat = AcrossGravity(current.velocity, g);
    // A player standing still is not swept at all, so the position does not creep.
    if (flat.x == 0.0f && flat.y == 0.0f && flat.z == 0.0f) {
        return;
    }
    // The push record must be started before the slide, which is the one that calls the pusher.
    gameLocal->pusher.BeginPushRecord();
    SlideMove(false, true, true, true);
}

void vxPhysics_Player::AirMove() {
    const vxVec3& g = gravityNormal;
    // Jumps come before friction and acceleration so that they act on the new velocity. After a
    // wall jump there is no air jump, and either may follow again only once CheckJump or a water
    // jump has reset the flags.
    if (wallJumpEnabled) {
        CheckWallJump();
    }
    if (airJumpEnabled && !jumpedInAir && !wallJumped) {
        CheckAirJump();
    }

    Friction();
    const float scale = CommandScale();

    viewForward = AcrossGravity(viewForward, g);
    viewRight = AcrossGravity(viewRight, g);
    viewForward.Normalize();
    viewRight.Normalize();

    vxVec3 wishDir = AcrossGravity(viewForward * command.forwardMove + viewRight * command.rightMove, g);
    const float wishSpeed = wishDir.Normalize() * scale;
    Accelerate(wishDir, wishSpeed, AIR_ACCELERATE);

    // On a slope too steep to walk the velocity is turned along the surface first, so gravity
    // pulls the player down it.
    if (hasGroundPlane) {
        current.velocity = PlayerClipVelocity(current.velocity, groundTrace.c.normal);
    }
    SlideMove(true, false, false, false);
}

// Swimming: tries a jump off the bottom, then a jump out of the water at waist depth, and
// otherwise accelerates slowly toward the wished direction. When WalkMove comes here after its own
// jump, hasGroundPlane is already false and no second jump follows.
void vxPhysics_Player::WaterMove() {
    const vxVec3& g = gravityNormal;
    if (hasGroundPlane && liquidLevel > WATERLEVEL_WAIST && CheckJump()) {
        WaterJumpMove();
        return;
    }

    viewForward = AcrossGravity(viewForward, g);
    viewRight = AcrossGravity(viewRight, g);
    viewForward.Normalize();
    viewRight.Normalize();

    if (CheckWaterJump()) {
        WaterJumpMove();
        return;
    }

    Friction();
    const float scale = CommandScale();

    vxVec3 wishVel;
    if (scale == 0.0f) {
        // No input: the player sinks.
        if (command.buttons & PM_BUTTON_SINK_SLOW) {
            wishVel = g * 30.0f;
        } else if (command.buttons & PM_BUTTON_SINK_FAST) {
            wishVel = g * 80.0f;
        } else {
            wishVel = g * 60.0f;
        }
    } else {
        // With input the sinking shrinks to 30 times the command scale, and a positive up input
        // lifts the player against gravity.
        wishVel = (viewForward * command.forwardMove + viewRight * command.rightMove) * scale + g * 30.0f * scale -
                  g * (command.upMove * scale);
    }

    vxVec3 wishDir = wishVel;
    float wishSpeed = wishDir.Normalize();
    // Swimming reaches at most half the player's speed.
    if (wishSpeed > playerSpeed * 0.5f) {
        wishSpeed = playerSpeed * 0.5f;
    }
    Accelerate(wishDir, wishSpeed, WATER_ACCELERATE);

    const vxVec3& normal = groundTrace.c.normal;
    // Swimming into the bottom follows it instead: the part into the ground is removed, and the
    // speed is then restored.
    if (hasGroundPlane && command.forwardMove != 0 && current.velocity * normal < 0.0f) {
        const float speed = current.velocity.Length();
        current.velocity -= normal * (current.velocity * normal * PLAYER_OVERCLIP);
        current.velocity.Normalize();
        current.velocity *= speed;
    }

    // Vertical speeds beyond 300 on the world's z lose a tenth with each move, so a fast plunge is
    // slowed gradually.
    if (current.velocity.z > 300.0f || current.velocity.z < -300.0f) {
        current.velocity.z *= 0.9f;
    }
    SlideMove(false, true, false, false);
}

void vxPhysics_Player::WaterJumpMove() {
    SlideMove(true, true, false, false);
    // The unit normal, not the gravity vector: the jump out of the water floats.
    current.velocity += gravityNormal * stepSeconds;
    // Once the player begins to fall the water jump is over, and clearing the timer returns
    // control to the ordinary modes.
    if (current.velocity * gravityNormal > 0.0f) {
        ClearTimedState();
    }
}

void vxPhysics_Player::LadderMove() {
    const vxVec3& g = gravityNormal;
    const float up = -(g * viewForward);
    // The sideways speed is replaced by a steady press against the ladder, so the player stays in
    // contact with it; only the climbing speed carries over.
    current.velocity = g * (current.velocity * g) - ladderNormal * LADDER_PRESS_SPEED;

    float climb;
    // The view decides the direction of climbing: level or upward climbs fully, steeply downward
    // descends. In between it runs linearly, from 1 at -0.1 through 0 at -0.5 to -1 at -0.9, so
    // there is no jump at the limits.
    if (up > -0.1f) {
        climb = 1.0f;
    } else if (up < -0.9f) {
        climb = -1.0f;
    } else {
        climb = (up + 0.5f) * 2.5f;
    }

    const float scale = CommandScale();
    vxVec3 wishVel = g * (-0.9f * command.forwardMove * climb * scale);
    if (command.rightMove) {
        vxVec3 right = AcrossGravity(viewRight, g);
        // Sideways movement is kept in the ladder's plane. With the back to the ladder the
        // direction is reversed.
        right -= ladderNormal * (right * ladderNormal);
        right.Normalize();
        if (ladderNormal * viewForward > 0.0f) {
            right = -right;
        }
        wishVel += right * (2.0f * command.rightMove * scale);
    }
    if (command.upMove) {
        wishVel += g * (-0.5f * command.upMove * scale);
    }

    Friction();
    vxVec3 wishDir = wishVel;
    const float wishSpeed = wishDir.Normalize();
    Accelerate(wishDir, wishSpeed, LADDER_ACCELERATE);

    // The speed along gravity is limited to 100 both ways: at -150 the correction removes 50 and
    // leaves -100.
    const float along = current.velocity * g;
    if (along < -LADDER_MAX_SPEED) {
        current.velocity -= g * (along + LADDER_MAX_SPEED);
    } else if (along > LADDER_MAX_SPEED) {
        current.velocity -= g * (along - LADDER_MAX_SPEED);
    }

    // Without climbing input the climb speed decays by the gravity per second.
    if (wishVel * g == 0.0f) {
        if (current.velocity * g < 0.0f) {
            current.velocity += gravityVector * stepSeconds;
            // Stops at zero: without it the decay would carry on past a standstill and set the
            // player moving the other way.
            if (current.velocity * g > 0.0f) {
                current.velocity -= g * (current.velocity * g);
            }
        } else {
            current.velocity -= gravityVector * stepSeconds;
            if (current.velocity * g < 0.0f) {
                current.velocity -= g * (current.velocity * g);
            }
        }
    }

    // Steps up only while pressing forward, which lets the player get over the top edge of the
    // ladder.
    SlideMove(false, command.forwardMove > 0, false, false);
}

// Flies along the view, since viewForward keeps its vertical part here. The slide neither applies
// gravity nor steps or pushes, but it still stops at what the clip mask meets.
void vxPhysics_Player::SpectatorMove() {
    Friction();
    const float scale = CommandScale();
    vxVec3 wishDir = (viewForward * command.forwardMove + viewRight * command.rightMove) * scale;
    const float wishSpeed = wishDir.Normalize();
    Accelerate(wishDir, wishSpeed, SPECTATOR_ACCELERATE);
    SlideMove(false, false, false, false);
}

void vxPhysics_Player::NoclipMove() {
    const float speed = current.velocity.Length();
    if (speed < 20.0f) {
        current.velocity.Zero();
    } else {
        // The control speed cancels out in the scaling, so the factor is 1 - 12 * stepSeconds at
        // any speed: 0.808 for 16 ms. The early stop below 20 keeps it from being zero.
        const float control = std::fmax(speed, 0.3f * playerSpeed);
        float newSpeed = control * (1.0f - 12.0f * stepSeconds);
        if (newSpeed < 0.0f) {
            newSpeed = 0.0f;
        }
        current.velocity *= newSpeed / control;
    }

    const float scale = CommandScale();
    vxVec3 wishDir = (viewForward * command.forwardMove + viewRight * command.rightMove -
                      gravityNormal * static_cast<float>(command.upMove)) *
                     scale;
    const float wishSpeed = wishDir.Normalize();
    Accelerate(wishDir, wishSpeed, NOCLIP_ACCELERATE);
    // The origin moves without a trace, so nothing can block a noclip player.
    current.origin += current.velocity * stepSeconds;
}

// Takes a fixed 20 units a second off with every move on the ground, whatever its length: 90
// becomes 70, and 20 or less becomes 0.
void vxPhysics_Player::DeadMove() {
    if (!isWalking) {
        return;
    }
    const float speed = current.velocity.Length();
    if (speed <= 20.0f) {
        current.velocity.Zero();
    } else {
        current.velocity.Normalize();
        current.velocity *= speed - 20.0f;
    }
}

// Starts a jump from the ground or the bottom of deep water if the key was released since the last
// one and the player is not crouched. Callers must switch to a mode for the air or water when it
// answers true.
bool vxPhysics_Player::CheckJump() {
    if (command.upMove < 10 || (current.movementFlags & (PMFLAG_CROUCHED | PMFLAG_JUMP_HELD))) {
        return false;
    }
    current.movementFlags |= PMFLAG_JUMPED | PMFLAG_JUMP_HELD;
    isWalking = false;
    hasGroundPlane = false;
    // The speed is added to what the player has. The factor 2 reaches the full jump height and
    // 0.2, used in deep water, a tenth of it.
    current.velocity += JumpVelocity(liquidLevel > WATERLEVEL_WAIST ? 0.2f : 2.0f);
    jumpedInAir = false;
    wallJumped = false;
    nextJumpTime = gameLocal->time + JUMP_WINDOW;
    return true;
}

// The second jump in mid-air needs the key released and pressed again, and 500 ms since the jump
// from the ground. It is spent until the next ordinary or water jump.
bool vxPhysics_Player::CheckAirJump() {
    if (nextJumpTime > gameLocal->time || command.upMove < 10 ||
        (current.movementFlags & (PMFLAG_CROUCHED | PMFLAG_JUMP_HELD))) {
        return false;
    }
    current.movementFlags |= PMFLAG_JUMPED | PMFLAG_JUMP_HELD;
    isWalking = false;
    hasGroundPlane = false;
    jumpedInAir = true;
    // Only the world z changes: the horizontal speed carries on.
    current.velocity.z = JumpVelocity(1.5f).z;
    return true;
}

// Launches a player at waist depth out of the water. A running timer blocks it, so a water jump
// cannot begin again while one is under way.
bool vxPhysics_Player::CheckWaterJump() {
    if (current.movementTime || liquidLevel != WATERLEVEL_WAIST || command.upMove < 10 ||
        (current.movementFlags & PMFLAG_CROUCHED)) {
        return false;
    }
    current.movementFlags |= PMFLAG_JUMPED | PMFLAG_JUMP_HELD;
    isWalking = false;
    hasGroundPlane = false;
    current.velocity = gravityNormal * -350.0f;
    if (command.forwardMove > 0) {
        current.velocity += viewForward * 200.0f;
    } else if (command.forwardMove < 0) {
        current.velocity -= viewForward * 200.0f;
    }
    current.movementFlags |= PMFLAG_WATERJUMP;
    // An upper limit of two seconds: walkable ground or the start of the fall usually ends the
    // jump before that.
    current.movementTime = WATER_JUMP_TIME;
    jumpedInAir = false;
    wallJumped = false;
    nextJumpTime = gameLocal->time + JUMP_WINDOW;
    return true;
}

// Works in two phases over several moves. A side input without the jump key opens a 500 ms window,
// and a jump press inside it tries the wall on the opposite side. Because the window opens only
// with the key up, a held key cannot trigger it.
bool vxPhysics_Player::CheckWallJump() {
    const int now = gameLocal->time;
    if (now < nextWallJumpTime) {
        return false;
    }
    // Flipping the facing mirrors the input, so the same side of the world is meant either way.
    const int side = facingFlipped ? -command.forwardMove : command.forwardMove;
    if (command.upMove < 1) {
        // The side input opens the window in which a jump press makes the wall jump.
        if (side < 0 && wallJumpState != 1) {
            wallJumpState = 1;
            wallJumpDeadline = now + WALL_JUMP_WINDOW;
        } else if (side > 0 && wallJumpState != 2) {
            wallJumpState = 2;
            wallJumpDeadline = now + WALL_JUMP_WINDOW;
        } else if (side == 0 && wallJumpState != 0) {
            wallJumpState = 0;
            wallJumpDeadline = 0;
        }
        return false;
    }
    if (wallJumpDeadline < now || (wallJumpState != 1 && wallJumpState != 2)) {
        return false;
    }
    const int wallSide = wallJumpState == 1 ? 1 : 0;
    // The window is used up and the 200 ms pause begins before the wall is looked for, so an
    // attempt with no wall nearby costs as much as one that succeeds.
    wallJumpDeadline = 0;
    wallJumpState = 0;
    nextWallJumpTime = now + WALL_JUMP_REPEAT;
    if (!CheckWallBeside(wallSide)) {
        return false;
    }

    // With gravity 1000 the length is 160000 and its root gives an upward speed of 400. The old
    // velocity is replaced entirely.
    const vxVec3 a = gravityVector * -160.0f;
    const float length = a.Length();
    current.velocity = length > 0.0f ? (a / length) * std::sqrt(length) : vxVec3(0.0f, 0.0f, 0.0f);
    // State 1 looked for a wall toward negative y and launches toward positive y, so the push
    // always leads away from the wall.
    current.velocity.y += wallSide == 1 ? WALL_JUMP_SIDE_SPEED : -WALL_JUMP_SIDE_SPEED;
    current.movementFlags |= PMFLAG_JUMPED | PMFLAG_JUMP_HELD;
    isWalking = false;
    hasGroundPlane = false;
    wallJumped = true;
    return true;
}

// Only world geometry and fixed entities carry a wall jump: not characters or loose objects.
bool vxPhysics_Player::CheckWallBeside(int side) const {
    // Sweeps a small box, starting 5 units above the origin, 40 units along the world's y axis to
    // the chosen side.
    const vxBounds box(vxVec3(-5.0f, -5.0f, 0.0f), vxVec3(5.0f, 5.0f, 35.0f));
    const vxVec3 start = current.origin + vxVec3(0.0f, 0.0f, 5.0f);
    const vxVec3 end = current.origin + vxVec3(0.0f, side == 0 ? 40.0f : -40.0f, 5.0f);
    vxTraceResult trace;
    gameLocal->clip.TraceBounds(trace, start, end, box, CONTENTS_SOLID | CONTENTS_RENDERMODEL, self);
    if (trace.fraction >= 1.0f) {
        return false;
    }
    const vxEntity* wall = gameLocal->GetTraceEntity(trace);
    return wall && !wall->IsOfClass(vxActor::Type) && !wall->IsOfClass(vxMoveableItem::Type) &&
           !wall->IsOfClass(vxMoveable::Type);
}

// Moves the player by a displacement set from outside instead of by input. The velocity is derived
// from it for others to read, while the displacement itself is what moves the body.
void vxPhysics_Player::DeltaMove() {
    if (liquidLevel > WATERLEVEL_WAIST) {
        // Deep water halves the displacement.
        deltaMove *= 0.5f;
    }
    // A zero step cannot turn the displacement into a speed.
    if (stepSeconds > 0.0f) {
        current.velocity = AcrossGravity(deltaMove / stepSeconds, gravityNormal);
    }
    if (deltaMove.x == 0.0f && deltaMove.y == 0.0f && deltaMove.z == 0.0f) {
        if (!isWalking) {
            current.velocity += gravityVector * stepSeconds;
        }
        return;
    }
    if (!isWalking) {
        // In the air a small drop is mixed into the displacement: with gravity 1000 and a 16 ms
        // step it is 1.92 units.
        deltaMove += gravityVector * stepSeconds * 0.12f;
    }
    StepSlideDelta(current.origin, current.velocity, deltaMove);
    // Used up, so that the same displacement is not applied again in the next move.
    deltaMove.Zero();
    if (!isWalking) {
        current.velocity += gravityVector * stepSeconds;
    }
}

// Sweeps origin by the displacement, turning it and the velocity along what it hits. Answers 0 for
// a free path, 1 if it got through after being deflected, and 2 if all three sweeps were blocked.
// The entity hit last stays in blockingEntity.
int vxPhysics_Player::SlideDelta(vxVec3& origin, vxVec3& velocity, const vxVec3& displacement) {
    blockingEntity = nullptr;
    vxVec3 move = displacement;
    for (int i = 0; i < 3; i++) {
        vxTraceResult trace;
        Trace(trace, origin, origin + move);
        origin = trace.endpos;
        if (trace.fraction >= 1.0f) {
            return i == 0 ? 0 : 1;
        }
        if (trace.c.entityNum != ENTITYNUM_NONE) {
            blockingEntity = gameLocal->entities[trace.c.entityNum & (MAX_GENTITIES - 1)];
        }
        move = PlayerClipVelocity(move, trace.c.normal);
        velocity = PlayerClipVelocity(velocity, trace.c.normal);
    }
    return 2;
}

// Tries the plain slide on copies first. If that was deflected, it tries the same displacement
// again from a step height up and keeps whichever way got further, so origin and velocity change
// only once the choice is made.
void vxPhysics_Player::StepSlideDelta(vxVec3& origin, vxVec3& velocity, const vxVec3& displacement) {
    if (displacement.x == 0.0f && displacement.y == 0.0f && displacement.z == 0.0f) {
        return;
    }
    const vxVec3& g = gravityNormal;
    const bool noGravity = g.x == 0.0f && g.y == 0.0f && g.z == 0.0f;
    vxVec3 o = origin;
    vxVec3 v = velocity;
    vxTraceResult down;

    const int slid = SlideDelta(o, v, displacement);
    if (slid == 0) {
        velocity = v;
        if (noGravity) {
            origin = o;
        } else {
            // After a free slide the player is set down on a floor within a step height; over a
            // deeper drop the position stays and falling takes over.
            Trace(down, o, o + g * maxStepHeight);
            origin = down.fraction < 1.0f ? down.endpos : o;
        }
        return;
    }
    if (blockingEntity && blockingEntity->IsOfClass(vxActor::Type)) {
        // Never step over characters.
        Trace(down, o, o + g * maxStepHeight);
        origin = down.endpos;
        velocity = v;
        return;
    }
    if (noGravity) {
        return;
    }

    vxTraceResult up;
    Trace(up, origin, origin - g * maxStepHeight);
    // No room overhead for a step, so the plain slide stands.
    if (up.fraction == 0.0f) {
        origin = o;
        velocity = v;
        return;
    }
    vxVec3 p = up.endpos;
    vxVec3 w = velocity;
    // The raised attempt starts again from the original place and velocity. If it is blocked in
    // all three sweeps it is dropped.
    if (SlideDelta(p, w, displacement) == 2) {
        origin = o;
        velocity = v;
        return;
    }
    Trace(down, p, p + g * maxStepHeight);
    // Squared distances are enough to compare. The raised way must also end on ground flat enough
    // to stand on, otherwise a player could be lifted onto a steep face.
    if ((down.endpos - origin).LengthSqr() > (o - origin).LengthSqr() && down.c.normal * g <= -MIN_WALK_NORMAL) {
        origin = down.endpos;
        velocity = w;
    } else {
        origin = o;
        velocity = v;
    }
}

// ---- Network snapshot and save game ----

namespace {

// Copies the bits rather than converting the value, so a float passes through the integer message
// unchanged.
int FloatBits(float f) {
    int bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

float BitsFloat(int bits) {
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// Packs a float into fewer bits for the message, so a velocity loses precision where the origin,
// sent whole, does not.
int PackVelocity(float f) {
    return vxMath::FloatToBits(f, PLAYER_VELOCITY_EXPONENT_BITS, PLAYER_VELOCITY_MANTISSA_BITS);
}

float UnpackVelocity(int bits) {
    return vxMath::BitsToFloat(bits, PLAYER_VELOCITY_EXPONENT_BITS, PLAYER_VELOCITY_MANTISSA_BITS);
}

bool IsFiniteState(const vxPlayerMoveState& state) {
    return PlayerIsFinite(state.origin) && PlayerIsFinite(state.velocity) && PlayerIsFinite(state.localOrigin) &&
           PlayerIsFinite(state.pushVelocity) && std::isfinite(state.stepUp);
}

// Writes the state in the order ReadMoveState expects; the two have to be changed together.
void WriteMoveState(vxSaveGame* savefile, const vxPlayerMoveState& state) {
    savefile->WriteVec3(state.origin);
    savefile->WriteVec3(state.velocity);
    savefile->WriteVec3(state.localOrigin);
    savefile->WriteVec3(state.pushVelocity);
    savefile->WriteFloat(state.stepUp);
    savefile->WriteInt(state.movementType);
    savefile->WriteInt(state.movementFlags);
    savefile->WriteInt(state.movementTime);
}

void ReadMoveState(vxRestoreGame* savefile, vxPlayerMoveState& state) {
    savefile->ReadVec3(state.origin);
    savefile->ReadVec3(state.velocity);
    savefile->ReadVec3(state.localOrigin);
    savefile->ReadVec3(state.pushVelocity);
    savefile->ReadFloat(state.stepUp);
    savefile->ReadInt(state.movementType);
    savefile->ReadInt(state.movementFlags);
    savefile->ReadInt(state.movementTime);
}

}  // namespace

void vxPhysics_Player::WriteToSnapshot(vxBitMsgDelta& msg) const {
    // The packed form of zero is the delta base on both sides; it must be packed just like the
    // values compared with it.
    const int packedZero = PackVelocity(0.0f);
    for (int i = 0; i < 3; i++) {
        msg.WriteBits(FloatBits(current.origin[i]), 32);
    }
    for (int i = 0; i < 3; i++) {
        msg.WriteBits(PackVelocity(current.velocity[i]), PLAYER_VELOCITY_TOTAL_BITS);
    }
    for (int i = 0; i < 3; i++) {
        // The world origin is the base for the local one, so it has to come first in the message.
        msg.WriteDelta(FloatBits(current.origin[i]), FloatBits(current.localOrigin[i]), 32);
    }
    for (int i = 0; i < 3; i++) {
        msg.WriteDelta(packedZero, PackVelocity(current.pushVelocity[i]), PLAYER_VELOCITY_TOTAL_BITS);
    }
    msg.WriteDelta(0, FloatBits(current.stepUp), 32);
    // Three bits hold types 0 to 7: the delta-grounded type reaches clients as normal.
    msg.WriteBits(current.movementType, PLAYER_MOVEMENT_TYPE_BITS);
    msg.WriteBits(current.movementFlags, PLAYER_MOVEMENT_FLAGS_BITS);
    msg.WriteDelta(0, current.movementTime, 32);
}

void vxPhysics_Player::ReadFromSnapshot(vxBitMsgDelta& msg) {
    const int packedZero = PackVelocity(0.0f);
    vxPlayerMoveState state = current;
    int originBits[3];
    for (int i = 0; i < 3; i++) {
        // The raw bits are kept because the local origin is decoded against exactly what was sent.
        originBits[i] = msg.ReadBits(32);
        state.origin[i] = BitsFloat(originBits[i]);
    }
    for (int i = 0; i < 3; i++) {
        state.velocity[i] = UnpackVelocity(msg.ReadBits(PLAYER_VELOCITY_TOTAL_BITS));
    }
    for (int i = 0; i < 3; i++) {
        state.localOrigin[i] = BitsFloat(msg.ReadDelta(originBits[i], 32));
    }
    for (int i = 0; i < 3; i++) {
        state.pushVelocity[i] = UnpackVelocity(msg.ReadDelta(packedZero, PLAYER_VELOCITY_TOTAL_BITS));
    }
    state.stepUp = BitsFloat(msg.ReadDelta(0, 32));
    state.movementType = msg.ReadBits(PLAYER_MOVEMENT_TYPE_BITS);
    state.movementFlags = msg.ReadBits(PLAYER_MOVEMENT_FLAGS_BITS);
    state.movementTime = msg.ReadDelta(0, 32);

    // Checked after the whole state has been read, so a rejected one leaves the old state and
    // still consumes its part of the message.
    if (IsFiniteState(state)) {
        current = state;
    } else {
        gameLocal->PrintWarning("vxPhysics_Player::ReadFromSnapshot: non-finite state for '%s'", SelfName());
    }
    // Links the body also after a rejected state, then at the position it already had.
    if (clipModel) {
        LinkAtOrigin();
    }
}

// The order of the writes is the save format and is matched read by read in Restore.
void vxPhysics_Player::Save(vxSaveGame* savefile) const {
    WriteMoveState(savefile, current);
    WriteMoveState(savefile, saved);
    savefile->WriteFloat(walkSpeed);
    savefile->WriteFloat(crouchSpeed);
    savefile->WriteFloat(maxStepHeight);
    savefile->WriteFloat(maxJumpHeight);
    savefile->WriteInt(debugLevel);
    savefile->WriteUserCmd(command);
    savefile->WriteAngles(viewAngles);
    savefile->WriteInt(stepMsec);
    savefile->WriteFloat(stepSeconds);
    savefile->WriteFloat(playerSpeed);
    savefile->WriteVec3(viewForward);
    savefile->WriteVec3(viewRight);
    savefile->WriteBool(isWalking);
    savefile->WriteBool(hasGroundPlane);
    savefile->WriteTraceResult(groundTrace);
    savefile->WriteMaterial(groundMaterial);
    savefile->WriteBool(onLadder);
    savefile->WriteVec3(ladderNormal);
    savefile->WriteInt(liquidLevel);
    savefile->WriteInt(liquidContents);
    savefile->WriteBool(jumpedInAir);
    savefile->WriteBool(airJumpEnabled);
    savefile->WriteInt(nextJumpTime);
    savefile->WriteBool(facingFlipped);
    savefile->WriteBool(wallJumped);
    savefile->WriteBool(wallJumpEnabled);
    savefile->WriteInt(nextWallJumpTime);
    savefile->WriteVec3(deltaMove);
    savefile->WriteObject(blockingEntity);
    // Stored twice: the stored games carry both copies.
    savefile->WriteInt(liquidLevel);
    savefile->WriteInt(liquidContents);
}

// Values that must be finite go into locals and are committed together at the end. The flags,
// times, traces and pointers go straight into the members, so they are replaced even when the rest
// is refused.
void vxPhysics_Player::Restore(vxRestoreGame* savefile) {
    vxPlayerMoveState readCurrent, readSaved;
    ReadMoveState(savefile, readCurrent);
    ReadMoveState(savefile, readSaved);
    // Holds walk speed, crouch speed, step height and jump height, in the order they were written.
    float speeds[4];
    for (float& speed : speeds) {
        savefile->ReadFloat(speed);
    }
    savefile->ReadInt(debugLevel);
    savefile->ReadUserCmd(command);
    vxAngles angles;
    savefile->ReadAngles(angles);
    savefile->ReadInt(stepMsec);
    float seconds, speed;
    savefile->ReadFloat(seconds);
    savefile->ReadFloat(speed);
    vxVec3 forward, right;
    savefile->ReadVec3(forward);
    savefile->ReadVec3(right);
    savefile->ReadBool(isWalking);
    savefile->ReadBool(hasGroundPlane);
    savefile->ReadTraceResult(groundTrace);
    savefile->ReadMaterial(groundMaterial);
    savefile->ReadBool(onLadder);
    vxVec3 normal;
    savefile->ReadVec3(normal);
    savefile->ReadInt(liquidLevel);
    savefile->ReadInt(liquidContents);
    savefile->ReadBool(jumpedInAir);
    savefile->ReadBool(airJumpEnabled);
    savefile->ReadInt(nextJumpTime);
    savefile->ReadBool(facingFlipped);
    savefile->ReadBool(wallJumped);
    savefile->ReadBool(wallJumpEnabled);
    savefile->ReadInt(nextWallJumpTime);
    vxVec3 move;
    savefile->ReadVec3(move);
    ReadEntityObject(savefile, blockingEntity);
    // The wall-jump input is not stored: it starts over.
    wallJumpDeadline = 0;
    wallJumpState = 0;
    // The second copy overwrites the first. It has to be read even so, or whatever follows in the
    // stream would be out of step.
    savefile->ReadInt(liquidLevel);
    savefile->ReadInt(liquidContents);

    // A damaged value keeps what the object had, one warning for the lot.
    bool finite = IsFiniteState(readCurrent) && IsFiniteState(readSaved) && PlayerIsFinite(forward) &&
                  PlayerIsFinite(right) && PlayerIsFinite(normal) && PlayerIsFinite(move) &&
                  std::isfinite(angles.pitch) && std::isfinite(angles.yaw) && std::isfinite(angles.roll) &&
                  std::isfinite(seconds) && std::isfinite(speed);
    for (float s : speeds) {
        finite &= std::isfinite(s);
    }
    // One bad number refuses the whole group, so the object never mixes restored speeds and
    // positions with its old ones.
    if (finite) {
        current = readCurrent;
        saved = readSaved;
        walkSpeed = speeds[0];
        crouchSpeed = speeds[1];
        maxStepHeight = speeds[2];
        maxJumpHeight = speeds[3];
        viewAngles = angles;
        stepSeconds = seconds;
        playerSpeed = speed;
        viewForward = forward;
        viewRight = right;
        ladderNormal = normal;
        deltaMove = move;
    } else {
        gameLocal->PrintWarning("vxPhysics_Player::Restore: non-finite values for '%s'", SelfName());
    }

    // Placed upright for its gravity. One saved linked is linked again there: until the next
    // evaluation the others' traces and moves of the load's first frame meet it, as they met
    // the saved game's.
    if (clipModel) {
        // Noted before the model is moved, so that one which was not in the world when saved is
        // not put there by the load.
        const bool linked = clipModel->IsLinked();
        clipModel->SetPosition(clipModel->GetOrigin(), clipModelAxis);
        if (linked) {
            clipModel->Link(gameLocal->clip, self, 0, clipModel->GetOrigin(), clipModel->GetAxis());
        }
    }
}
