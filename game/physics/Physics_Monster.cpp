// Monster movement: ground moves with stepping, air and flying moves, the ground test that kicks
// what the monster stands on, rest, pushes, the snapshot and the save block.
#include "game/physics/Physics_Monster.h"

#include <cmath>
#include <cstring>

#include "core/lib/BitMsgDelta.h"
#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "game/SaveGame.h"
#include "game/actors/Actor.h"
#include "game/entities/Entity.h"
#include "game/physics/Clip.h"

// Moves a monster by sweeping its clip model through the world, once per Evaluate. A free, awake
// monster wakes its neighbours, tests the ground, then takes either an air move from its velocity
// or a ground move from delta, and finally relinks the clip model and gathers contacts. A bound
// monster just follows its master, and a resting one is skipped until Activate. The motion lives
// in current, with saved as the copy for RestoreState and SetPushed, while the orientation is held
// by the clip model alone. Changing the origin therefore has to be followed by LinkAtOrigin.
CLASS_DECLARATION(vxPhysics_Actor, vxPhysics_Monster)
END_CLASS

namespace {

// The ground move's clip of a velocity against a plane, leaving it a little off the plane.
const float OVERCLIP = 1.001f;
// Ground pushes what it stands on with this share of its momentum.
const float GROUND_IMPULSE_SCALE = 0.1f;
// Moving up faster than this on the ground leaves it.
const float LEAVE_GROUND_SPEED = 1.0f;

// Copies the bit pattern rather than converting the number, so BitsFloat gives back exactly the
// same float after the trip through a message.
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

bool IsFinite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFinite(const vxMonsterMoveState& s) {
    return IsFinite(s.origin) && IsFinite(s.velocity) && IsFinite(s.localOrigin) && IsFinite(s.pushVelocity);
}

// Takes out the part of v along the normal and leaves a slight motion off the plane. For normal
// (0, 0, 1), a z of -50 gives d = -50.05 and ends at 0.05; a z of 50 gives d of about 49.95 and
// also ends near 0.05. Without this remainder the next trace could catch on the same plane.
void ClipVelocity(vxVec3& v, const vxVec3& normal) {
    float d = v * normal;
    d = d < 0.0f ? d * OVERCLIP : d / OVERCLIP;
    v -= normal * d;
}

// Removes the part of v along g, which must have unit length or be zero. A zero g returns v
// unchanged.
vxVec3 Perpendicular(const vxVec3& v, const vxVec3& g) { return v - g * (v * g); }

// Field order is shared with ReadState, and the two change together.
void WriteState(vxSaveGame* savefile, const vxMonsterMoveState& s) {
    savefile->WriteVec3(s.origin);
    savefile->WriteVec3(s.velocity);
    savefile->WriteVec3(s.localOrigin);
    savefile->WriteVec3(s.pushVelocity);
    savefile->WriteBool(s.onGround);
    savefile->WriteInt(s.atRest);
}

void ReadState(vxRestoreGame* savefile, vxMonsterMoveState& s) {
    savefile->ReadVec3(s.origin);
    savefile->ReadVec3(s.velocity);
    savefile->ReadVec3(s.localOrigin);
    savefile->ReadVec3(s.pushVelocity);
    savefile->ReadBool(s.onGround);
    savefile->ReadInt(s.atRest);
}

vxMonsterMoveState InitialState() {
    vxMonsterMoveState s;
    // A negative atRest means the monster is moving; zero or more is the game time at which it
    // came to rest.
    s.atRest = -1;
    s.onGround = false;
    s.origin.Zero();
    s.velocity.Zero();
    s.localOrigin.Zero();
    s.pushVelocity.Zero();
    return s;
}

}  // namespace

// A floor cosine of 0.7 lets the monster stand on slopes of up to about 45 degrees. Initialising
// saved from current relies on current being declared first, as members are initialised in
// declaration order.
vxPhysics_Monster::vxPhysics_Monster()
    : current(InitialState()),
      saved(current),
      maxStepHeight(18.0f),
      minFloorCosine(0.7f),
      delta(0.0f, 0.0f, 0.0f),
      forceDeltaMove(false),
      fly(false),
      deltaFromVelocity(false),
      noImpact(false),
      moveResult(MONSTER_MOVE_OK),
      blockingEntity(nullptr) {}

vxPhysics_Monster::~vxPhysics_Monster() {}

void vxPhysics_Monster::Save(vxSaveGame* savefile) const {
    WriteState(savefile, current);
    WriteState(savefile, saved);
    savefile->WriteFloat(maxStepHeight);
    savefile->WriteFloat(minFloorCosine);
    savefile->WriteVec3(delta);
    savefile->WriteBool(forceDeltaMove);
    savefile->WriteBool(fly);
    savefile->WriteBool(deltaFromVelocity);
    savefile->WriteBool(noImpact);
    savefile->WriteInt(moveResult);
    savefile->WriteObject(blockingEntity);
}

// The vectors and limits go into locals first and are taken over together or not at all, so half
// of a damaged motion never mixes with the old one. Flags, move result and blocking entity have no
// such check and are stored as they are read.
void vxPhysics_Monster::Restore(vxRestoreGame* savefile) {
    vxMonsterMoveState savedCurrent, savedSaved;
    ReadState(savefile, savedCurrent);
    ReadState(savefile, savedSaved);
    float stepHeight, floorCosine;
    savefile->ReadFloat(stepHeight);
    savefile->ReadFloat(floorCosine);
    vxVec3 savedDelta;
    savefile->ReadVec3(savedDelta);
    savefile->ReadBool(forceDeltaMove);
    savefile->ReadBool(fly);
    savefile->ReadBool(deltaFromVelocity);
    savefile->ReadBool(noImpact);
    savefile->ReadInt(moveResult);
    ReadEntityObject(savefile, blockingEntity);

    // A damaged value keeps the motion the object had, one warning for the lot.
    if (IsFinite(savedCurrent) && IsFinite(savedSaved) && std::isfinite(stepHeight) && std::isfinite(floorCosine) &&
        IsFinite(savedDelta)) {
        current = savedCurrent;
        saved = savedSaved;
        maxStepHeight = stepHeight;
        minFloorCosine = floorCosine;
        delta = savedDelta;
    } else {
        gameLocal->PrintWarning("vxPhysics_Monster::Restore: non-finite values for '%s'", SelfName());
    }
}

// Puts the clip model into the world at current.origin. Until this runs, other objects still
// collide with the model at its former place. The axis is a parameter because a turn is applied by
// linking with a new one.
void vxPhysics_Monster::LinkAtOrigin(const vxMat3& axis) {
    if (clipModel) {
        clipModel->Link(gameLocal->clip, self, 0, current.origin, axis);
    }
}

// Needs a clip model, whose axis is used unchanged for the whole sweep.
void vxPhysics_Monster::Trace(vxTraceResult& trace, const vxVec3& start, const vxVec3& end) const {
    gameLocal->clip.Translation(trace, start, end, clipModel, clipModel->GetAxis(), clipMask, self);
}

// The counterpart of Activate: setting atRest makes Evaluate return early, and clearing the flag
// stops the entity's physics thinking. Both must be undone together to get the monster moving
// again.
void vxPhysics_Monster::Rest() {
    current.velocity.Zero();
    current.atRest = gameLocal->time;
    if (self) {
        self->ClearActivityFlags(THINK_PHYSICS);
    }
}

// Probes a short way along gravity and sets both onGround and the ground entity. Without gravity
// or without a hit, both are cleared. On a surface that is too steep the entity is still recorded,
// but onGround is false.
void vxPhysics_Monster::CheckGround(vxMonsterMoveState& state) {
    if (gravityNormal == zeroVec3) {
        state.onGround = false;
        groundEntityPtr = nullptr;
        return;
    }
    vxTraceResult trace;
    Trace(trace, state.origin, state.origin + gravityNormal * CONTACT_EPSILON);
    if (trace.fraction == 1.0f) {
        state.onGround = false;
        groundEntityPtr = nullptr;
        return;
    }
    vxEntity* ground = gameLocal->entities[trace.c.entityNum & (MAX_GENTITIES - 1)];
    groundEntityPtr = ground;
    // The negated product is the cosine of the slope. Level floor gives 1 and passes; a 60 degree
    // slope gives 0.5, which is below 0.7, so the monster is treated as airborne.
    if (-(trace.c.normal * gravityNormal) < minFloorCosine) {
        state.onGround = false;
        return;
    }
    state.onGround = true;
    if (self) {
        self->Collide(trace, state.velocity);
    }
    // What the monster stands on feels its weight moving.
    ground = groundEntityPtr.GetEntity();
    // Collide can run entity code that removes the ground, which is why the entity was fetched
    // again through its handle and is tested for null here. The world itself is never pushed.
    if (trace.c.entityNum != ENTITYNUM_WORLD && ground) {
        vxImpactInfo info;
        ground->GetImpactInfo(self, trace.c.id, trace.c.point, &info);
        // An inverse mass of 0 marks an immovable body, and the test also protects the division
        // below. With an inverse mass of 0.02 and a velocity of -100 along z, the factor is 5 and
        // the impulse -500.
        if (info.invMass != 0.0f) {
            ground->ApplyImpulse(self, 0, trace.c.point, state.velocity * (GROUND_IMPULSE_SCALE / info.invMass));
        }
    }
}

// Sweeps up to three times, turning the move along each surface it hits. start and velocity are
// updated in place. The result is OK when the first sweep is free, SLIDING when a later one is,
// and BLOCKED when the third still hits something.
int vxPhysics_Monster::SlideMove(vxVec3& start, vxVec3& velocity, const vxVec3& displacement) {
    blockingEntity = nullptr;
    vxVec3 move = displacement;
    for (int i = 0; i < 3; i++) {
        vxTraceResult trace;
        Trace(trace, start, start + move);
        start = trace.endpos;
        if (trace.fraction == 1.0f) {
            return i == 0 ? MONSTER_MOVE_OK : MONSTER_MOVE_SLIDING;
        }
        // Holds the last entity hit, so it may be set even when the result is SLIDING.
        if (trace.c.entityNum != ENTITYNUM_NONE) {
            blockingEntity = gameLocal->entities[trace.c.entityNum & (MAX_GENTITIES - 1)];
        }
        // Move and velocity are clipped alike, so the speed left over matches the path taken. A
        // move of (10, 10, 0) against a wall with normal (-1, 0, 0) becomes (-0.01, 10, 0) and
        // carries on along the wall.
        ClipVelocity(move, trace.c.normal);
        ClipVelocity(velocity, trace.c.normal);
    }
    return MONSTER_MOVE_BLOCKED;
}

// Tries the plain slide on copies first and only then a raised one, so that start and velocity
// stay untouched for the second attempt. The caller's values are written once the better of the
// two is known.
int vxPhysics_Monster::StepMove(vxVec3& start, vxVec3& velocity, const vxVec3& displacement) {
    if (displacement == zeroVec3) {
        return MONSTER_MOVE_OK;
    }
    const vxVec3 down = gravityNormal * maxStepHeight;
    vxVec3 noStepPos = start;
    vxVec3 noStepVel = velocity;
    const int result = SlideMove(noStepPos, noStepVel, displacement);
    vxTraceResult trace;

    if (result == MONSTER_MOVE_OK) {
        velocity = noStepVel;
        if (gravityNormal == zeroVec3) {
            start = noStepPos;
            return MONSTER_MOVE_OK;
        }
        // Free: keep to the floor when it is within a step below.
        Trace(trace, noStepPos, noStepPos + down);
        // This keeps the monster on stairs and slopes going down: a floor 10 units below is within
        // the 18 unit step, so the monster is set on it instead of falling. A floor directly
        // underneath counts too, so an ordinary walk also reports STEPPED.
        if (trace.fraction < 1.0f) {
            start = trace.endpos;
            return MONSTER_MOVE_STEPPED;
        }
        start = noStepPos;
        return MONSTER_MOVE_OK;
    }

    if (blockingEntity && blockingEntity->IsOfClass(vxActor::Type)) {
        // Actors are never stepped over.
        Trace(trace, noStepPos, noStepPos + down);
        start = trace.endpos;
        velocity = noStepVel;
        return MONSTER_MOVE_BLOCKED;
    }
    // Without gravity there is no up or down to step along, so the slide result stands as it is.
    if (gravityNormal == zeroVec3) {
        return result;
    }

    // Rises by at most one step height. If there is no headroom at all, the slide result is used;
    // with a low ceiling the attempt goes on from the height reached.
    Trace(trace, start, start - down);
    if (trace.fraction == 0.0f) {
        start = noStepPos;
        velocity = noStepVel;
        return result;
    }
    vxVec3 stepPos = trace.endpos;
    vxVec3 stepVel = velocity;
    // Repeats the full displacement from the raised position. This call also resets
    // blockingEntity, so afterwards it describes the raised attempt, even if the plain slide is
    // chosen in the end.
    if (SlideMove(stepPos, stepVel, displacement) == MONSTER_MOVE_BLOCKED) {
        start = noStepPos;
        velocity = noStepVel;
        return result;
    }
    // Comes back down to find the floor of the step. For a ledge 10 units high, the monster rises
    // 18, moves forward and sinks 8. If the slide stopped after 2 units and the step went 8
    // forward, the squared distances are 164 against 4, so the step wins, provided the floor isn't
    // too steep.
    Trace(trace, stepPos, stepPos + down);
    // The step counts when it got further and ends on floor.
    if ((trace.endpos - start).LengthSqr() > (noStepPos - start).LengthSqr() &&
        -(trace.c.normal * gravityNormal) >= minFloorCosine) {
        start = trace.endpos;
        velocity = stepVel;
        return MONSTER_MOVE_STEPPED;
    }
    start = noStepPos;
    velocity = noStepVel;
    return MONSTER_MOVE_SLIDING;
}

// Returns whether the origin changed, except that a bound monster always reports true. Only the
// time step matters; the end time is ignored.
bool vxPhysics_Monster::Evaluate(int timeStepMSec, int) {
    const float dt = timeStepMSec * 0.001f;
    liquidLevel = WATERLEVEL_NONE;
    liquidContents = 0;
    moveResult = MONSTER_MOVE_OK;
    blockingEntity = nullptr;
    const vxVec3 oldOrigin = current.origin;

    // A bound monster takes its place from the master, with localOrigin turned into world space,
    // and sweeps nothing. Velocity is derived from the distance covered: 4 units in 16 ms give 250
    // units per second. This path returns before gravity, ground test and contacts.
    if (masterEntity) {
        vxVec3 masterOrigin;
        vxMat3 masterAxis;
        self->GetMasterPosition(masterOrigin, masterAxis);
        current.origin = masterOrigin + current.localOrigin * masterAxis;
        LinkAtOrigin(clipModel->GetAxis());
        // A zero step keeps the velocity it has.
        if (timeStepMSec != 0) {
            current.velocity = (current.origin - oldOrigin) / dt;
        }
        const float yaw = masterAxis[0].ToYaw();
        masterDeltaYaw = yaw - masterYaw;
        masterYaw = yaw;
        return true;
    }

    if (current.atRest >= 0) {
        return false;
    }

    // Neighbours are woken before the move, while they are still touching, so that whatever rests
    // on or against the monster can react to it leaving.
    ActivateContactEntities();
    // The push is taken out here and added back after the move, so that the ground test, the
    // choice of move and the clipping work without it. It is then zeroed, so a push lasts for one
    // evaluation.
    current.velocity -= current.pushVelocity;
    // The model is out of the world from here until LinkAtOrigin below; an early return added in
    // between would leave the monster without collision.
    clipModel->Unlink();
    UpdateLiquidLevel();
    CheckGround(current);

    const bool noGravity = gravityNormal == zeroVec3;
    // Speed against gravity, positive when rising: a velocity of (0, 0, 50) under a gravity
    // direction of (0, 0, -1) gives 50. Without gravity the z axis stands in for up.
    const float upSpeed = noGravity ? current.velocity.z : -(current.velocity * gravityNormal);
    bool air;
    // The order decides: flying beats all, and forceDeltaMove keeps the ground move even with no
    // floor below. Otherwise a monster on the ground leaves it only when rising faster than the
    // threshold, so tiny upward remainders from clipping don't lift it off.
    if (fly) {
        air = true;
    } else if (forceDeltaMove) {
        air = false;
    } else if (current.onGround) {
        air = upSpeed > LEAVE_GROUND_SPEED;
    } else {
        air = true;
    }

    if (air) {
        if (upSpeed < 0.0f) {
            moveResult = MONSTER_MOVE_FALLING;
        } else {
            current.onGround = false;
            moveResult = MONSTER_MOVE_OK;
        }
        // In the air the displacement comes from velocity, so a value given to SetDelta is
        // overwritten.
        delta = current.velocity * dt;
        if (delta != zeroVec3) {
            moveResult = SlideMove(current.origin, current.velocity, delta);
            delta.Zero();
        }
        if (!fly) {
            // Gravity is added after the slide, so it shows in the displacement from the next
            // evaluation on. At 800 units per second squared and a 16 ms step, it adds 12.8 units
            // per second.
            current.velocity += gravityVector * dt;
        }
    } else {
        // Either source sets the other: velocity gives the displacement, or the displacement gives
        // the velocity, (2, 0, 0) in 16 ms becoming 125 units per second. Velocity then loses its
        // part along gravity, while delta keeps its own. A zero step leaves velocity alone to
        // avoid dividing by zero.
        if (deltaFromVelocity) {
            delta = current.velocity * dt;
            current.velocity = Perpendicular(current.velocity, gravityNormal);
        } else if (timeStepMSec != 0) {
            current.velocity = Perpendicular(delta / dt, gravityNormal);
        }
        // On the ground, no displacement means standing still, so the monster goes to rest and
        // costs nothing until something activates it.
        if (delta == zeroVec3) {
            Rest();
        } else {
            moveResult = StepMove(current.origin, current.velocity, delta);
            // A displacement is used once; the next ground move needs a new SetDelta or
            // deltaFromVelocity.
            delta.Zero();
        }
    }

    LinkAtOrigin(clipModel->GetAxis());
    // Contacts are gathered after linking, so they belong to the new position.
    EvaluateContacts();
    current.velocity += current.pushVelocity;
    current.pushVelocity.Zero();

    // Resting stops a monster that has left the world from falling on and warning again at each
    // evaluation.
    if (IsOutsideWorld()) {
        gameLocal->PrintWarning("clip model outside world bounds for entity '%s' at (%s)", SelfName(),
                                current.origin.ToString(0));
        Rest();
    }
    return current.origin != oldOrigin;
}

void vxPhysics_Monster::UpdateTime(int) {}
int vxPhysics_Monster::GetTime() const { return gameLocal->time; }

// Reports the same inverse mass and velocity for any point, since the monster has no spin to
// account for; the remaining fields stay zero.
void vxPhysics_Monster::GetImpactInfo(int, const vxVec3&, vxImpactInfo* info) const {
    memset(info, 0, sizeof(*info));
    info->invMass = inverseMass;
    info->velocity = current.velocity;
}

// The velocity changes by impulse times inverse mass: 500 on a mass of 100 adds 5. With noImpact
// set, the impulse is dropped and a resting monster isn't woken either.
void vxPhysics_Monster::ApplyImpulse(int, const vxVec3&, const vxVec3& impulse) {
    if (noImpact) {
        return;
    }
    current.velocity += impulse * inverseMass;
    Activate();
}

void vxPhysics_Monster::Activate() {
    current.atRest = -1;
    if (self) {
        self->SetActivityFlags(THINK_PHYSICS);
    }
}

void vxPhysics_Monster::PutToRest() { Rest(); }
bool vxPhysics_Monster::IsAtRest() const { return current.atRest >= 0; }
int vxPhysics_Monster::GetRestStartTime() const { return current.atRest; }
void vxPhysics_Monster::SaveState() { saved = current; }

// Links and evaluates contacts again because neither is part of the saved state. The orientation
// isn't either, so the clip model keeps the axis it has now.
void vxPhysics_Monster::RestoreState() {
    current = saved;
    if (clipModel) {
        LinkAtOrigin(clipModel->GetAxis());
    }
    EvaluateContacts();
}

// For a bound monster newOrigin is relative to the master and is turned into world space;
// otherwise local and world origin are the same. The raw value is kept in localOrigin, from which
// Evaluate later follows the master.
void vxPhysics_Monster::SetOrigin(const vxVec3& newOrigin, int) {
    current.localOrigin = newOrigin;
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    if (masterEntity && self->GetMasterPosition(masterOrigin, masterAxis)) {
        current.origin = masterOrigin + newOrigin * masterAxis;
    } else {
        current.origin = newOrigin;
    }
    if (clipModel) {
        LinkAtOrigin(clipModel->GetAxis());
    }
    Activate();
}

void vxPhysics_Monster::SetAxis(const vxMat3& newAxis, int) {
    LinkAtOrigin(newAxis);
    Activate();
}

void vxPhysics_Monster::Translate(const vxVec3& translation, int) {
    current.localOrigin += translation;
    current.origin += translation;
    if (clipModel) {
        LinkAtOrigin(clipModel->GetAxis());
    }
    Activate();
}

// Turns the origin about the rotation's own centre and the clip model's axis by the same matrix.
// localOrigin is then worked out backwards from the new world position, the transposed master axis
// undoing the mapping that SetOrigin and Evaluate apply.
void vxPhysics_Monster::Rotate(const vxRotation& rotation, int) {
    const vxMat3& m = rotation.ToMat3();
    current.origin = (current.origin - rotation.GetOrigin()) * m + rotation.GetOrigin();
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    if (masterEntity && self->GetMasterPosition(masterOrigin, masterAxis)) {
        current.localOrigin = (current.origin - masterOrigin) * masterAxis.Transpose();
    } else {
        current.localOrigin = current.origin;
    }
    if (clipModel) {
        LinkAtOrigin(clipModel->GetAxis() * m);
    }
    Activate();
}

void vxPhysics_Monster::SetLinearVelocity(const vxVec3& newLinearVelocity, int) {
    current.velocity = newLinearVelocity;
    Activate();
}

const vxVec3& vxPhysics_Monster::GetLinearVelocity(int) const { return current.velocity; }

// Binding stores the present offset in the master's space, so the monster doesn't jump when
// Evaluate starts to follow. GetMasterPosition is asked of the entity, which must know its master
// by then. Contacts are dropped because bound evaluation doesn't renew them; unbinding wakes the
// monster so that it can fall or settle.
void vxPhysics_Monster::SetMaster(vxEntity* master, bool) {
    if (master) {
        if (!masterEntity) {
            vxVec3 masterOrigin;
            vxMat3 masterAxis;
            self->GetMasterPosition(masterOrigin, masterAxis);
            masterEntity = master;
            current.localOrigin = (current.origin - masterOrigin) * masterAxis.Transpose();
            masterYaw = masterAxis[0].ToYaw();
        }
        ClearContacts();
    } else if (masterEntity) {
        masterEntity = nullptr;
        Activate();
    }
}

void vxPhysics_Monster::SetPushed(int deltaTime) {
    // A zero step says nothing about a velocity.
    if (deltaTime == 0) {
        return;
    }
    // Measures the push from the saved origin, so SaveState has to run before the push moves the
    // monster. Several pushes add up until Evaluate clears them.
    current.pushVelocity += (current.origin - saved.origin) / (deltaTime * 0.001f);
}

const vxVec3& vxPhysics_Monster::GetPushedLinearVelocity(int) const { return current.pushVelocity; }

// A zero delta is stored but doesn't wake a resting monster.
void vxPhysics_Monster::SetDelta(const vxVec3& d) {
    delta = d;
    if (delta != zeroVec3) {
        Activate();
    }
}

// Origins travel as exact float bits, velocities in a shorter 16-bit form that loses precision.
// ReadFromSnapshot must take the same fields in the same order and widths.
void vxPhysics_Monster::WriteToSnapshot(vxBitMsgDelta& msg) const {
    const int zeroBits = vxMath::FloatToBits(0.0f, VELOCITY_EXPONENT_BITS, VELOCITY_MANTISSA_BITS);
    for (int i = 0; i < 3; i++) {
        msg.WriteBits(FloatBits(current.origin[i]), 32);
    }
    for (int i = 0; i < 3; i++) {
        msg.WriteBits(vxMath::FloatToBits(current.velocity[i], VELOCITY_EXPONENT_BITS, VELOCITY_MANTISSA_BITS), 16);
    }
    for (int i = 0; i < 3; i++) {
        // The local origin is coded against the origin just written, and the push below against
        // zero, its value after each free evaluation.
        msg.WriteDelta(FloatBits(current.origin[i]), FloatBits(current.localOrigin[i]), 32);
    }
    for (int i = 0; i < 3; i++) {
        msg.WriteDelta(
            zeroBits, vxMath::FloatToBits(current.pushVelocity[i], VELOCITY_EXPONENT_BITS, VELOCITY_MANTISSA_BITS), 16);
    }
    msg.WriteBits(current.atRest, 32);
    msg.WriteBits(current.onGround ? 1 : 0, 1);
}

void vxPhysics_Monster::ReadFromSnapshot(vxBitMsgDelta& msg) {
    const int zeroBits = vxMath::FloatToBits(0.0f, VELOCITY_EXPONENT_BITS, VELOCITY_MANTISSA_BITS);
    // Works on a copy, so a refused snapshot leaves the current motion whole. The finite check
    // waits until the last field has been read, which keeps the message position right for
    // whatever follows.
    vxMonsterMoveState s = current;
    int originBits[3];
    for (int i = 0; i < 3; i++) {
        // The raw bits are kept because the local origin below is decoded against exactly this
        // base.
        originBits[i] = msg.ReadBits(32);
        s.origin[i] = BitsFloat(originBits[i]);
    }
    for (int i = 0; i < 3; i++) {
        s.velocity[i] = vxMath::BitsToFloat(msg.ReadBits(16), VELOCITY_EXPONENT_BITS, VELOCITY_MANTISSA_BITS);
    }
    for (int i = 0; i < 3; i++) {
        s.localOrigin[i] = BitsFloat(msg.ReadDelta(originBits[i], 32));
    }
    for (int i = 0; i < 3; i++) {
        s.pushVelocity[i] =
            vxMath::BitsToFloat(msg.ReadDelta(zeroBits, 16), VELOCITY_EXPONENT_BITS, VELOCITY_MANTISSA_BITS);
    }
    s.atRest = msg.ReadBits(32);
    s.onGround = msg.ReadBits(1) != 0;
    if (!IsFinite(s)) {
        gameLocal->PrintWarning("vxPhysics_Monster::ReadFromSnapshot: non-finite values for '%s'", SelfName());
        return;
    }
    current = s;
}
