// The scripted mover's moves and rotations: the phase split of a ramped move, the phase machines
// the physics run steps, and the script events that start, shape and stop motion.
#include <climits>

#include "core/math/Extrapolate.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/entities/MoverEvents.h"
#include "game/gamesys/GameTime.h"
#include "game/movers/Mover.h"
#include "game/script/ScriptThread.h"

namespace {

// Phase lengths in whole 16 ms tics, rounded up; the longest stays within an int.
int SnapToFrame(int ms) { return ms > INT_MAX - 15 ? INT_MAX / 16 * 16 : (ms + 15) / 16 * 16; }

using vxGameTime::SecondsToMs;

// The components are taken in order, so y becomes the yaw.
vxAngles ToAngles(const vxVec3& v) { return vxAngles(v.x, v.y, v.z); }

}  // namespace

// Relative to the bind master, the same space as destPosition, so that the two can be subtracted.
vxVec3 vxMover::LocalOrigin() const {
    vxVec3 origin;
    physicsObj.GetLocalOrigin(origin);
    return origin;
}

vxAngles vxMover::LocalAngles() const {
    vxAngles angles;
    physicsObj.GetLocalAngles(angles);
    return angles;
}

// Rounding a ramp up lengthens the move time by as much, so the stretch at constant speed keeps
// its length. With a time of 1000 ms and ramps of 100 and 50, the ramps become 112 and 64 and the
// time 1026: 850 ms remain between them, as before. A second call changes nothing, as the ramps
// are then multiples of 16.
void vxMover::SnapRamps() {
    // A saturated move time stays the longest there is.
    const int accel = SnapToFrame(accelDuration);
    // The difference needs the old accelDuration, so the field is replaced only after this.
    moveDuration = vxSaturatingInt::Add(moveDuration, accel - accelDuration);
    accelDuration = accel;
    const int decel = SnapToFrame(decelDuration);
    moveDuration = vxSaturatingInt::Add(moveDuration, decel - decelDuration);
    decelDuration = decel;
}

// Each ramp may hold nearly the int range (a script's time saturates): their sum may not.
long long vxMover::RampsDuration() const { return static_cast<long long>(accelDuration) + decelDuration; }

// Picks the phase a motion opens with. Without a speeding-up ramp that is the linear one, unless
// slowing down fills the whole time: for a total of 160, a decelDuration of 96 gives STAGE_LINEAR
// and one of 160 gives STAGE_DECEL.
int vxMover::StageFor(int total) const {
    if (accelDuration) {
        return STAGE_ACCEL;
    }
    return decelDuration < total ? STAGE_LINEAR : STAGE_DECEL;
}

// Ramps that fit are used as they are and the rest is linear. Ramps that don't fit shrink in
// proportion: 304 and 112 in a total of 208 give 304 * 208 / 416 = 152, rounded up to 160, and
// leave 48 for slowing down.
void vxMover::SplitPhases(int total, int& accel, int& linear, int& decel) const {
    const long long ramps = RampsDuration();
    if (ramps > total) {
        // The product is taken in 64 bits, as two large times would overflow an int. Rounding up
        // can't pass total, which both callers have made a multiple of 16.
        accel = SnapToFrame(static_cast<int>(static_cast<long long>(accelDuration) * total / ramps));
        decel = total - accel;
        linear = 0;
    } else {
        accel = accelDuration;
        decel = decelDuration;
        linear = total - accel - decel;
    }
}

// Works out how long the move takes, splits that into phases, turns the distance into a peak
// velocity and starts the first phase. The time comes from moveSpeed if one is set, otherwise from
// moveDuration.
void vxMover::BeginMove() {
    lastCommand = COMMAND_MOVE;
    // The new move starts without a waiter; Event_SetCallback fills the slot afterwards.
    moveThread = 0;
    moveDelta = destPosition - LocalOrigin();
    // A move of no length ends at once and runs no phase. In vxPathMover this call can begin the
    // next leg, so nothing here may touch the motion after it.
    if (moveDelta == vxVec3(0.0f, 0.0f, 0.0f)) {
        DoneMoving();
        return;
    }
    // Must come before the ramps are summed or split, so that each phase lasts whole frames.
    SnapRamps();
    int total;
    if (moveSpeed == 0.0f) {
        total = moveDuration;
    } else {
        const float dist = moveDelta.Length();
        const long long ramps = RampsDuration();
        // On a ramp the average speed is half the top speed; 0.0005 halves it and turns ms into
        // seconds. At speed 100, two ramps of 160 ms cover 100 * 0.0005 * 320 = 16 units.
        const float rampDist = moveSpeed * 0.0005f * static_cast<float>(ramps);
        if (rampDist < dist) {
            // Of 144 units, the 128 outside those ramps take 1280 ms at full speed, which with the
            // 320 ms of the ramps makes 1600.
            total = vxMath::FloatToIntSat((dist - rampDist) * 1000.0f / moveSpeed + static_cast<float>(ramps));
        } else {
            // The ramps alone cover the distance, so there is no linear phase and the peak is
            // moveSpeed at most: 8 units in 320 ms peak at 50, not 100.
            total = ramps > INT_MAX ? INT_MAX : static_cast<int>(ramps);
        }
    }
    total = SnapToFrame(total);
    // A zero time would divide the velocity by zero: such a move takes one frame.
    if (total <= 0) {
        total = 16;
    }
    // Stays set after the move: a later turn, or a move without a speed, takes its time from here.
    moveDuration = total;

    const int stage = StageFor(total);
    int accel, linear, decel;
    SplitPhases(total, accel, linear, decel);
    // Ramp time counts half, so 144 units in 1600 ms with 320 ms of ramps give 144 * 1000 / 1440 =
    // 100 units per second. The two ramps never exceed total, which keeps the divisor at half of
    // total or more.
    moveDelta *= 1000.0f / (static_cast<float>(total) - static_cast<float>(accel + decel) * 0.5f);
    linearMotion.stage = stage;
    linearMotion.accelSpan = accel;
    linearMotion.linearSpan = linear;
    linearMotion.decelSpan = decel;
    linearMotion.velocity = moveDelta;
    // Runs the first phase now, so the whole motion has to be filled in before this.
    ProcessEventNow(&EV_ReachedPos);
}

// Plans the turn as BeginMove plans a move, but its time comes from moveDuration alone: moveSpeed
// has no say. The difference of the angles is taken as it is, so a target more than 360 degrees
// away gives more than a full turn.
void vxMover::BeginRotation(bool stopWhenDone) {
    rotateThread = 0;
    lastCommand = COMMAND_ROTATE;
    // Event_SetMoveSpeed leaves the time at 0. From 1 ms the rounding below makes at least one
    // frame.
    if (moveDuration == 0) {
        moveDuration = 1;
    }
    const vxAngles current = LocalAngles();
    angleDelta = destAngles - current;
    if (angleDelta == vxAngles(0.0f, 0.0f, 0.0f)) {
        destAngles.Normalize360();
        // Pinned here because DoneRotating does not touch the extrapolation.
        physicsObj.SetAngularExtrapolation(EXTRAP_BASE_ONLY, 0, 0, destAngles, zeroAngles, zeroAngles);
        stopAfterRotation = false;
        DoneRotating();
        return;
    }
    SnapRamps();
    int total = SnapToFrame(moveDuration);
    if (total <= 0) {
        total = 16;
    }
    moveDuration = total;

    const int stage = StageFor(total);
    int accel, linear, decel;
    SplitPhases(total, accel, linear, decel);
    angleDelta *= 1000.0f / (static_cast<float>(total) - static_cast<float>(accel + decel) * 0.5f);
    // A slowing ramp ends at rest, so such a turn finishes on destAngles even if the caller asked
    // for one without an end.
    stopAfterRotation = stopWhenDone || decel != 0;
    angularMotion.stage = stage;
    angularMotion.accelSpan = accel;
    angularMotion.linearSpan = linear;
    angularMotion.decelSpan = decel;
    angularMotion.velocity = angleDelta;
    ProcessEventNow(&EV_ReachedAng);
}

// Pins the mover to destPosition, which also removes any small error left by the phases, then
// releases the waiting thread. After a spline destPosition is not used, so lastCommand has to be
// tested before it is cleared.
void vxMover::DoneMoving() {
    if (lastCommand != COMMAND_SPLINE) {
        physicsObj.SetLinearExtrapolation(EXTRAP_BASE_ONLY, 0, 0, destPosition, zeroVec3, zeroVec3);
    }
    lastCommand = COMMAND_NONE;
    vxThread::WakeThreadsWaitingFor(moveThread, this);
    moveThread = 0;
    StopSound(MOVER_CHANNEL_MOVE, false);
}

// Sets no angles: callers that want the mover to rest pin them first. Event_Rotate and
// Event_RotateOnce call it merely to release the waiter of the turn they replace.
void vxMover::DoneRotating() {
    lastCommand = COMMAND_NONE;
    vxThread::WakeThreadsWaitingFor(rotateThread, this);
    rotateThread = 0;
    StopSound(MOVER_CHANNEL_MOVE, false);
}

void vxMover::MoveToPos(const vxVec3& pos) {
    destPosition = WorldToMasterLocal(pos);
    BeginMove();
}

// The ramp sounds have their own channel, so "snd_accel" and "snd_move" can play together, and
// "snd_decel" can sound after the move sound was stopped.
void vxMover::UpdateMoveSound(int stage) {
    switch (stage) {
        case STAGE_ACCEL:
            PlaySoundByKey("snd_accel", MOVER_CHANNEL_RAMP, 0, false, nullptr);
            PlaySoundByKey("snd_move", MOVER_CHANNEL_MOVE, 0, false, nullptr);
            break;
        case STAGE_LINEAR: PlaySoundByKey("snd_move", MOVER_CHANNEL_MOVE, 0, false, nullptr); break;
        case STAGE_DECEL:
            StopSound(MOVER_CHANNEL_MOVE, false);
            PlaySoundByKey("snd_decel", MOVER_CHANNEL_RAMP, 0, false, nullptr);
            break;
        case STAGE_DONE: StopSound(MOVER_CHANNEL_MOVE, false); break;
        default: break;
    }
}

// Starts the phase held in linearMotion.stage and stores the one to follow. Each phase starts from
// where the mover is now, so they join without a jump. Spans of 160, 1280 and 160 take four calls:
// three phases, then STAGE_DONE, which ends the move.
void vxMover::Event_UpdateMove() {
    const vxVec3 base = LocalOrigin();
    const vxVec3& velocity = linearMotion.velocity;
    UpdateMoveSound(linearMotion.stage);
    switch (linearMotion.stage) {
        case STAGE_ACCEL:
            physicsObj.SetLinearExtrapolation(EXTRAP_ACCEL_LINEAR, gameLocal->time, linearMotion.accelSpan, base,
                                              velocity, zeroVec3);
            // Phases without length are skipped: spans of 80, 0 and 80 go from speeding up
            // straight to slowing down.
            if (linearMotion.linearSpan > 0) {
                linearMotion.stage = STAGE_LINEAR;
            } else if (linearMotion.decelSpan > 0) {
                linearMotion.stage = STAGE_DECEL;
            } else {
                linearMotion.stage = STAGE_DONE;
            }
            break;
        case STAGE_LINEAR:
            physicsObj.SetLinearExtrapolation(EXTRAP_LINEAR, gameLocal->time, linearMotion.linearSpan, base, velocity,
                                              zeroVec3);
            linearMotion.stage = linearMotion.decelSpan ? STAGE_DECEL : STAGE_DONE;
            break;
        case STAGE_DECEL:
            physicsObj.SetLinearExtrapolation(EXTRAP_DECEL_LINEAR, gameLocal->time, linearMotion.decelSpan, base,
                                              velocity, zeroVec3);
            linearMotion.stage = STAGE_DONE;
            break;
        case STAGE_DONE:
            if (g_debugMover.GetBool()) {
                gameLocal->Print("%d: '%s' move done\n", gameLocal->time, Name());
            }
            // Comes last because an override may begin another move in it, which rewrites
            // linearMotion, and velocity refers into that.
            DoneMoving();
            break;
        default: break;
    }
}

// Steps a turn as Event_UpdateMove steps a move. The difference is a turn that need not stop: it
// goes on at its peak velocity until something else sets the angular motion.
void vxMover::Event_UpdateRotation() {
    const vxAngles base = LocalAngles();
    const vxAngles& velocity = angularMotion.velocity;
    UpdateRotationSound(angularMotion.stage);
    switch (angularMotion.stage) {
        case STAGE_ACCEL:
            physicsObj.SetAngularExtrapolation(EXTRAP_ACCEL_LINEAR, gameLocal->time, angularMotion.accelSpan, base,
                                               velocity, zeroAngles);
            if (angularMotion.linearSpan > 0) {
                angularMotion.stage = STAGE_LINEAR;
            } else if (angularMotion.decelSpan > 0) {
                angularMotion.stage = STAGE_DECEL;
            } else {
                angularMotion.stage = STAGE_DONE;
            }
            break;
        case STAGE_LINEAR:
            if (!stopAfterRotation && !angularMotion.decelSpan) {
                // No end: spins at the velocity until stopped.
                physicsObj.SetAngularExtrapolation(EXTRAP_LINEAR | EXTRAP_UNBOUNDED, gameLocal->time, 0, base, velocity,
                                                   zeroAngles);
            } else {
                physicsObj.SetAngularExtrapolation(EXTRAP_LINEAR, gameLocal->time, angularMotion.linearSpan, base,
                                                   velocity, zeroAngles);
            }
            angularMotion.stage = angularMotion.decelSpan ? STAGE_DECEL : STAGE_DONE;
            break;
        case STAGE_DECEL:
            physicsObj.SetAngularExtrapolation(EXTRAP_DECEL_LINEAR, gameLocal->time, angularMotion.decelSpan, base,
                                               velocity, zeroAngles);
            angularMotion.stage = STAGE_DONE;
            break;
        case STAGE_DONE:
            lastCommand = COMMAND_NONE;
            // destAngles may lie outside 0 to 360 to force a direction; only now, with the turn
            // over, can it be normalized without changing the way the mover turns.
            if (stopAfterRotation) {
                destAngles.Normalize360();
                physicsObj.SetAngularExtrapolation(EXTRAP_BASE_ONLY, 0, 0, destAngles, zeroAngles, zeroAngles);
                stopAfterRotation = false;
            } else if (physicsObj.GetAngularExtrapolationType() == EXTRAP_ACCEL_LINEAR) {
                // A rotation that only sped up keeps the speed it reached.
                physicsObj.SetAngularExtrapolation(EXTRAP_LINEAR | EXTRAP_UNBOUNDED, gameLocal->time, 0, base, velocity,
                                                   zeroAngles);
            }
            if (g_debugMover.GetBool()) {
                gameLocal->Print("%d: '%s' rotation done\n", gameLocal->time, Name());
            }
            DoneRotating();
            break;
        default: break;
    }
}

// Makes the present place the destination first, since DoneMoving would otherwise jump the mover
// to the old one. DoneMoving is virtual, so a path mover treats this as the end of its leg.
void vxMover::Event_StopMoving() {
    destPosition = LocalOrigin();
    DoneMoving();
}

// Takes the angles in the middle of the turn and holds them, before the waiting thread is
// released.
void vxMover::Event_StopRotating() {
    destAngles = LocalAngles();
    physicsObj.SetAngularExtrapolation(EXTRAP_BASE_ONLY, 0, 0, destAngles, zeroAngles, zeroAngles);
    DoneRotating();
}

// A speed above 0 overrules any time in BeginMove.
void vxMover::Event_SetMoveSpeed(float speed) {
    if (speed <= 0.0f) {
        gameLocal->RaiseError("Cannot set speed less than or equal to 0.");
    }
    moveSpeed = speed;
    moveDuration = 0;
}

// Clears the speed, without which BeginMove would go on ignoring the time.
void vxMover::Event_SetMoveTime(float seconds) {
    if (seconds <= 0.0f) {
        gameLocal->RaiseError("Cannot set time less than or equal to 0.");
    }
    moveSpeed = 0.0f;
    moveDuration = SecondsToMs(seconds);
}

void vxMover::Event_SetAccelerationTime(float seconds) {
    if (seconds < 0.0f) {
        gameLocal->RaiseError("Cannot set acceleration time less than 0.");
    }
    accelDuration = SecondsToMs(seconds);
}

void vxMover::Event_SetDecelerationTime(float seconds) {
    if (seconds < 0.0f) {
        gameLocal->RaiseError("Cannot set deceleration time less than 0.");
    }
    decelDuration = SecondsToMs(seconds);
}

// Aims at where the entity is now; the mover does not follow it if it moves later.
void vxMover::Event_MoveTo(vxEntity* ent) {
    if (!ent) {
        gameLocal->PrintWarning("Entity not found");
        return;
    }
    destPosition = WorldToMasterLocal(ent->PhysicsObject()->GetOrigin());
    BeginMove();
}

void vxMover::Event_MoveToPos(const vxVec3* pos) { MoveToPos(*pos); }

// Values from -1 to -12 are codes and others a yaw in whole degrees. A yaw of -5 degrees must
// therefore be given as 355, since -5 moves the mover forward along its own yaw. The offset is in
// the bind master's space, like the origin it is added to.
void vxMover::Event_MoveDir(float angle, float distance) {
    // A script's angle may be anything: past the int range it saturates, NaN is 0.
    const int dir = vxMath::FloatToIntSat(angle);
    const vxAngles local = LocalAngles();
    vxVec3 offset;
    switch (dir) {
        case -1:
        case -7: offset.Set(0.0f, 0.0f, distance); break;
        case -2:
        case -8: offset.Set(0.0f, 0.0f, -distance); break;
        // -3 to -6 use the yaw alone, so the move stays level in that space even if the mover is
        // tilted.
        case -3: offset = vxAngles(0.0f, local.yaw + 90.0f, 0.0f).ToForward() * distance; break;
        case -4: offset = vxAngles(0.0f, local.yaw - 90.0f, 0.0f).ToForward() * distance; break;
        case -5: offset = vxAngles(0.0f, local.yaw, 0.0f).ToForward() * distance; break;
        case -6: offset = vxAngles(0.0f, local.yaw + 180.0f, 0.0f).ToForward() * distance; break;
        // -9 to -12 use the full orientation, so pitch and roll tilt the path too.
        case -9:
        case -10: {
            vxVec3 right;
            local.ToVectors(nullptr, &right, nullptr);
            offset = right * (dir == -9 ? -distance : distance);
            break;
        }
        case -11: offset = local.ToForward() * distance; break;
        case -12: offset = local.ToForward() * -distance; break;
        default:
            // This yaw is a world direction, hence the conversion that the codes above don't need.
            offset = WorldToMasterLocalDirection(vxAngles(0.0f, static_cast<float>(dir), 0.0f).ToForward()) * distance;
            break;
    }
    destPosition = LocalOrigin() + offset;
    BeginMove();
}

// Speeds up along the present direction of travel, without a destination. A speed the mover
// already has or exceeds changes nothing.
void vxMover::Event_MoveAccelerateTo(float speed, float seconds) {
    if (seconds < 0.0f) {
        gameLocal->RaiseError("vxMover::Event_MoveAccelerateTo: cannot set acceleration time less than 0.");
    }
    const vxVec3 v = physicsObj.GetLinearVelocity();
    const float s = v.Length();
    // A mover at rest has no direction to keep, and the division by s below needs a length above
    // 0.
    if (s == 0.0f) {
        gameLocal->RaiseError("vxMover::Event_MoveAccelerateTo: not moving.");
    }
    if (speed <= s) {
        return;
    }
    const vxVec3 dir = v * (1.0f / s);
    const int ramp = SnapToFrame(SecondsToMs(seconds));
    lastCommand = COMMAND_MOVE;
    linearMotion.stage = STAGE_ACCEL;
    linearMotion.accelSpan = ramp;
    linearMotion.linearSpan = 0;
    linearMotion.decelSpan = 0;
    UpdateMoveSound(STAGE_ACCEL);
    // The present velocity is the constant part and only the gain is ramped: from 100 to 160, dir
    // * 100 stays and dir * 60 grows from nothing.
    physicsObj.SetLinearExtrapolation(EXTRAP_ACCEL_LINEAR, gameLocal->time, ramp, LocalOrigin(), dir * (speed - s),
                                      dir * s);
}

// The counterpart for slowing down; a target speed at or above the present one changes nothing.
void vxMover::Event_MoveDecelerateTo(float speed, float seconds) {
    if (seconds < 0.0f) {
        gameLocal->RaiseError("vxMover::Event_MoveDecelerateTo: cannot set deceleration time less than 0.");
    }
    const vxVec3 v = physicsObj.GetLinearVelocity();
    const float s = v.Length();
    if (s == 0.0f) {
        gameLocal->RaiseError("vxMover::Event_MoveDecelerateTo: not moving.");
    }
    if (speed >= s) {
        return;
    }
    const vxVec3 dir = v * (1.0f / s);
    const int ramp = SnapToFrame(SecondsToMs(seconds));
    lastCommand = COMMAND_MOVE;
    linearMotion.stage = STAGE_DECEL;
    linearMotion.accelSpan = 0;
    linearMotion.linearSpan = 0;
    linearMotion.decelSpan = ramp;
    PlaySoundByKey("snd_decel", MOVER_CHANNEL_RAMP, 0, false, nullptr);
    PlaySoundByKey("snd_move", MOVER_CHANNEL_MOVE, 0, false, nullptr);
    // The speed to keep is the constant part and the surplus fades: from 160 to 100, dir * 60 runs
    // out and dir * 100 remains.
    physicsObj.SetLinearExtrapolation(EXTRAP_DECEL_LINEAR, gameLocal->time, ramp, LocalOrigin(), dir * (s - speed),
                                      dir * speed);
}

// Turns one axis downwards: from 30 to 90 the target becomes -270, a turn of 300 degrees down. The
// other axes keep their last destAngles. An axis already at the angle does not turn.
void vxMover::Event_RotateDownTo(int axis, float angle) {
    // As unsigned, a negative axis becomes a large number, so one test covers both ends.
    if (static_cast<unsigned>(axis) > 2) {
        gameLocal->RaiseError("Invalid axis");
    }
    const vxAngles current = LocalAngles();
    destAngles[axis] = angle;
    if (current[axis] < destAngles[axis]) {
        destAngles[axis] -= 360.0f;
    }
    BeginRotation(true);
}

// Turns one axis upwards: from 90 to 30 the target becomes 390, a turn of 300 degrees up.
void vxMover::Event_RotateUpTo(int axis, float angle) {
    if (static_cast<unsigned>(axis) > 2) {
        gameLocal->RaiseError("Invalid axis");
    }
    const vxAngles current = LocalAngles();
    destAngles[axis] = angle;
    if (current[axis] > destAngles[axis]) {
        destAngles[axis] += 360.0f;
    }
    BeginRotation(true);
}

// Does not look for the shorter way: from 10 to 350 the mover turns 340 degrees up.
void vxMover::Event_RotateTo(const vxVec3* angles) {
    destAngles = ToAngles(*angles);
    BeginRotation(true);
}

// Takes degrees per second, while BeginRotation wants a target, so the rate is turned into the
// angle covered in the planned time.
void vxMover::Event_Rotate(const vxVec3* rate) {
    // BeginRotation clears rotateThread without waking it, so the thread waiting for the old turn
    // is released first.
    if (rotateThread) {
        DoneRotating();
    }
    // Ramps count half, the same weight BeginRotation divides by, so the rate comes out again:
    // with 1600 ms and 320 ms of ramps, a rate of 90 gives 129.6 degrees, and 129.6 * 1000 / 1440
    // is 90.
    const long long t = moveDuration - RampsDuration() / 2;
    destAngles = LocalAngles() + ToAngles(*rate) * (0.001f * static_cast<float>(t));
    BeginRotation(false);
}

// The angles are an amount to add, so 720 makes two full turns.
void vxMover::Event_RotateOnce(const vxVec3* angles) {
    if (rotateThread) {
        DoneRotating();
    }
    destAngles = LocalAngles() + ToAngles(*angles);
    BeginRotation(true);
}

// Here speed works as a time in seconds: 4 gives a duration of 2000 ms, and a phase of 0.25 a
// start time of 1000 ms. A tiny speed can still give a duration of 0, which is why both are
// tested.
void vxMover::Event_Bob(float speed, float phase, const vxVec3* depth) {
    const int duration = vxMath::FloatToIntSat(speed * 500.0f);
    // A swing of no length or no time has no speed: the motion stays as it was.
    if (speed <= 0.0f || duration <= 0 || *depth == vxVec3(0.0f, 0.0f, 0.0f)) {
        gameLocal->PrintWarning("'%s': bob needs a speed above 0 and a depth", Name());
        return;
    }
    physicsObj.SetLinearExtrapolation(EXTRAP_DECEL_SINE | EXTRAP_UNBOUNDED,
                                      vxMath::FloatToIntSat(phase * 1000.0f * speed), duration, LocalOrigin(),
                                      *depth * 2.0f, zeroVec3);
}

// Here speed divides the length of depth: a depth of 10 at speed 5 gives d = 2 seconds and a
// duration of 2000 ms.
void vxMover::Event_Sway(float speed, float phase, const vxVec3* depth) {
    const float len = depth->Length();
    // The test avoids a division by zero; a d of 0 then fails the duration check before 1 / d is
    // reached.
    const float d = speed > 0.0f ? len / speed : 0.0f;
    const int duration = vxMath::FloatToIntSat(d * 1000.0f);
    if (speed <= 0.0f || len == 0.0f || duration <= 0) {
        gameLocal->PrintWarning("'%s': sway needs a speed above 0 and a depth", Name());
        return;
    }
    physicsObj.SetAngularExtrapolation(EXTRAP_DECEL_SINE | EXTRAP_UNBOUNDED, vxMath::FloatToIntSat(phase * 1000.0f * d),
                                       duration, LocalAngles(), ToAngles(*depth) * (1.0f / (d * 0.70710677f)),
                                       zeroAngles);
}

// Stores the calling script thread as the waiter for the last command. The command is used up by
// this, so a second call without a new motion answers 0, as does one after a motion that has
// already ended.
void vxMover::Event_SetCallback() {
    if (lastCommand == COMMAND_ROTATE && !rotateThread) {
        lastCommand = COMMAND_NONE;
        rotateThread = vxThread::CurrentThreadNum();
        vxThread::ReturnInt(1);
    } else if ((lastCommand == COMMAND_MOVE || lastCommand == COMMAND_SPLINE) && !moveThread) {
        lastCommand = COMMAND_NONE;
        moveThread = vxThread::CurrentThreadNum();
        vxThread::ReturnInt(1);
    } else {
        vxThread::ReturnInt(0);
    }
}

// Called with the entity in the way, which may be null; then there is nothing to damage.
void vxMover::Event_PartBlocked(vxEntity* blockingEntity) {
    if (damage > 0.0f && blockingEntity) {
        blockingEntity->Damage(this, this, vxVec3(0.0f, 0.0f, 0.0f), "damage_moverCrush", damage, -1);
    }
    if (g_debugMover.GetBool()) {
        gameLocal->Print("%d: '%s' blocked by '%s'\n", gameLocal->time, Name(),
                         blockingEntity ? blockingEntity->Name() : "");
    }
}

void vxMover::Event_TeamBlocked(vxEntity* blockedPart, vxEntity* blockingEntity) {
    if (g_debugMover.GetBool()) {
        gameLocal->Print("%d: '%s' stopped due to team member '%s' blocked by '%s'\n", gameLocal->time, Name(),
                         blockedPart ? blockedPart->Name() : "", blockingEntity ? blockingEntity->Name() : "");
    }
}

// Tests for any linear extrapolation other than holding still, so a bob counts as moving.
void vxMover::Event_IsMoving() {
    vxThread::ReturnInt(physicsObj.GetLinearExtrapolationType() == EXTRAP_BASE_ONLY ? 0 : 1);
}

void vxMover::Event_IsRotating() {
    vxThread::ReturnInt(physicsObj.GetAngularExtrapolationType() == EXTRAP_BASE_ONLY ? 0 : 1);
}
