// Periodic movers: the common physics set-up, blocking, think and records, and the four laws.
#include "game/movers/PeriodicMovers.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "core/lib/BitMsgDelta.h"
#include "core/math/Math.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/entities/MoverEvents.h"
#include "game/gamesys/GameTime.h"
#include "game/physics/ClipModel.h"

namespace {

const int CONTENTS_SOLID_MASK = 1;
// Keeps the divisor in the pendulum's frequency formula away from zero.
const float MIN_PENDULUM_LENGTH = 8.0f;

int Milliseconds(float seconds) { return vxGameTime::SecondsToMs(seconds); }

}  // namespace

CLASS_DECLARATION(vxEntity, vxMover_Periodic)
EVENT(EV_TeamBlocked, vxMover_Periodic::Event_TeamBlocked)
EVENT(EV_PartBlocked, vxMover_Periodic::Event_PartBlocked)
END_CLASS

vxMover_Periodic::vxMover_Periodic() : damage(0.0f) { entityFlags.neverDormant = false; }

vxMover_Periodic::~vxMover_Periodic() {
    // The embedded physics goes before the entity base would touch it again.
    if (PhysicsObject() == &physicsObj) {
        // Only the embedded object is taken off the entity; physics installed by something else is
        // left alone.
        ReplacePhysicsObject(nullptr);
    }
}

void vxMover_Periodic::Spawn() {
    damage = spawnArgs.GetFloat("damage", "0");
    if (!spawnArgs.GetBool("solid", "1")) {
        PhysicsObject()->SetContents(0);
    }
}

// Moves the entity from its present physics over to the embedded parametric one. Subclasses call
// this before giving any extrapolation, since their start places are read back from physicsObj.
void vxMover_Periodic::InitPhysics() {
    physicsObj.SetSelf(this);
    const vxClipModel* model = PhysicsObject()->GetClipModel();
    // An entity without a clip model passes null on, so it moves with no collision shape of its
    // own.
    physicsObj.SetClipModel(model ? new vxClipModel(model) : nullptr, 1.0f);
    physicsObj.SetOrigin(PhysicsObject()->GetOrigin(0));
    physicsObj.SetAxis(PhysicsObject()->GetAxis(0));
    physicsObj.SetClipMask(CONTENTS_SOLID_MASK);
    if (!spawnArgs.GetBool("nopush", "0")) {
        physicsObj.SetPusher(0);
    }
    // This has to come last: the lines above read model, origin and axis through PhysicsObject(),
    // which from here on is physicsObj itself.
    ReplacePhysicsObject(&physicsObj);
}

// With "damage" at its default of 0 the blocker goes unharmed.
void vxMover_Periodic::Event_PartBlocked(vxEntity* blockingEntity) {
    if (damage > 0.0f && blockingEntity) {
        blockingEntity->Damage(this, this, zeroVec3, "damage_moverCrush", damage, -1);
    }
}

// A dormant mover neither runs its physics nor presents itself in that frame.
void vxMover_Periodic::Think() {
    if (CheckDormant()) {
        return;
    }
    RunPhysics();
    Present();
}

void vxMover_Periodic::Save(vxSaveGame* savefile) const {
    savefile->WriteFloat(damage);
    savefile->WriteStaticObject(physicsObj);
}

// Reads in the order Save wrote. The entity is then given the embedded object again, as the
// physics it uses is a member and not something allocated by the load.
void vxMover_Periodic::Restore(vxRestoreGame* savefile) {
    savefile->ReadFloat(damage);
    savefile->ReadStaticObject(physicsObj);
    StorePhysicsObject(&physicsObj);
}

void vxMover_Periodic::WriteToSnapshot(vxBitMsgDelta& msg) const {
    physicsObj.WriteToSnapshot(msg);
    WriteBindToSnapshot(msg);
}

// The physics part comes before the bind part, as in WriteToSnapshot; the message is read in
// sequence, so the two must change together. Visuals are refreshed only when the message brought a
// change.
void vxMover_Periodic::ReadFromSnapshot(vxBitMsgDelta& msg) {
    physicsObj.ReadFromSnapshot(msg);
    ReadBindFromSnapshot(msg);
    if (msg.HasChanged()) {
        RefreshVisuals();
    }
}

// ---- rotater ----

CLASS_DECLARATION(vxMover_Periodic, vxRotater)
EVENT(EV_Activate, vxRotater::Event_Activate)
END_CLASS

void vxRotater::Spawn() {
    // Until something triggers it, the rotater counts as its own activator.
    activator = this;
    InitPhysics();
    physicsObj.SetLinearExtrapolation(EXTRAP_BASE_ONLY, gameLocal->time, 0, physicsObj.GetOrigin(0), zeroVec3,
                                      zeroVec3);
    // Zero speed holds the rotater at its spawned angles until an activation supplies a turning
    // speed.
    physicsObj.SetAngularExtrapolation(EXTRAP_LINEAR | EXTRAP_UNBOUNDED, gameLocal->time, 0,
                                       physicsObj.GetAxis(0).ToAngles(), zeroAngles, zeroAngles);
    if (spawnArgs.GetBool("start_on", "0")) {
        // Starting on goes through the same handler as a trigger, so the "rotate" key and the
        // physics agree from the beginning.
        ProcessEventNow1(&EV_Activate, vxEventArg(static_cast<const vxEntity*>(this)));
    }
}

// Each activation flips between turning and standing still. The state is kept in the "rotate" key,
// not in a member: "0" becomes "1" and picks a speed, anything true becomes "0" and leaves delta
// at zero.
void vxRotater::Event_Activate(vxEntity* activatedBy) {
    activator = activatedBy;
    vxAngles delta = zeroAngles;
    if (!spawnArgs.GetBool("rotate", "0")) {
        spawnArgs.Set("rotate", "1");
        const float speed = spawnArgs.GetFloat("speed", "100");
        // One axis at most is used: "x_axis" wins over "y_axis", and with neither the turn is a
        // yaw.
        if (spawnArgs.GetBool("x_axis", "0")) {
            delta.roll = speed;
        } else if (spawnArgs.GetBool("y_axis", "0")) {
            delta.pitch = speed;
        } else {
            delta.yaw = speed;
        }
    } else {
        spawnArgs.Set("rotate", "0");
    }
    // Starting from the current angles at the current time lets the turn begin or stop without a
    // jump.
    physicsObj.SetAngularExtrapolation(EXTRAP_LINEAR | EXTRAP_UNBOUNDED, gameLocal->time, 0,
                                       physicsObj.GetAxis(0).ToAngles(), delta, zeroAngles);
}

void vxRotater::Save(vxSaveGame* savefile) const { savefile->WriteInt(activator.GetSpawnId()); }

// The activator travels as a spawn id, because a pointer from the saving run would mean nothing
// after a load.
void vxRotater::Restore(vxRestoreGame* savefile) {
    int id;
    savefile->ReadInt(id);
    activator.SetSpawnId(id);
}

// ---- bobber ----

CLASS_DECLARATION(vxMover_Periodic, vxBobber)
END_CLASS

void vxBobber::Spawn() {
    const float speed = spawnArgs.GetFloat("speed", "4");
    const float height = spawnArgs.GetFloat("height", "32");
    const float phase = spawnArgs.GetFloat("phase", "0");
    vxVec3 delta(0.0f, 0.0f, height);
    if (spawnArgs.GetBool("x_axis", "0")) {
        delta.Set(height, 0.0f, 0.0f);
    } else if (spawnArgs.GetBool("y_axis", "0")) {
        delta.Set(0.0f, height, 0.0f);
    }
    InitPhysics();
    // The start time is the phase alone, not the current time plus the phase, so bobbers with
    // equal keys keep step whenever they spawn. The defaults give a duration of 4 * 500 = 2000 ms
    // and a delta of 32 * 2 = 64 units; an oversized duration saturates.
    physicsObj.SetLinearExtrapolation(EXTRAP_DECEL_SINE | EXTRAP_UNBOUNDED, Milliseconds(phase),
                                      vxMath::FloatToIntSat(speed * 500.0f), physicsObj.GetOrigin(0), delta * 2.0f,
                                      zeroVec3);
}

// ---- pendulum ----

CLASS_DECLARATION(vxMover_Periodic, vxPendulum)
END_CLASS

void vxPendulum::Spawn() {
    const float speed = spawnArgs.GetFloat("speed", "30");
    const float phase = spawnArgs.GetFloat("phase", "0");
    float freq;
    // A swing needs a positive frequency: any other takes the one of the pendulum's length.
    if (!spawnArgs.GetFloatWithin("freq", "", FLT_MIN, FLT_MAX, freq)) {
        // The length is how far the model's lower bound lies from its origin, the point it swings
        // about.
        float length = std::fabs(PhysicsObject()->GetBounds(-1)[0].z);
        // Written as a negated comparison so that a NaN length also falls back to the minimum.
        if (!(length >= MIN_PENDULUM_LENGTH)) {
            length = MIN_PENDULUM_LENGTH;
        }
        // Longer pendulums swing more slowly. With gravity 1200 and length 100 the root is
        // sqrt(1200 / 300) = 2, and 2 / TwoPi gives about 0.318 swings a second.
        freq = std::sqrt(g_gravity.GetFloat() / (3.0f * length)) / vxMath::TwoPi;
    }
    InitPhysics();
    physicsObj.SetLinearExtrapolation(EXTRAP_BASE_ONLY, 0, 0, physicsObj.GetOrigin(0), zeroVec3, zeroVec3);
    // The duration is half a swing's period: 0.318 a second gives about 1571 ms. A frequency close
    // to zero would push the quotient past the int range, hence the saturating conversion. The
    // default speed of 30 is passed as a roll of 60.
    physicsObj.SetAngularExtrapolation(EXTRAP_DECEL_SINE | EXTRAP_UNBOUNDED, Milliseconds(phase),
                                       vxMath::FloatToIntSat(500.0f / freq), physicsObj.GetAxis(0).ToAngles(),
                                       vxAngles(0.0f, 0.0f, speed * 2.0f), zeroAngles);
}

// ---- riser ----

CLASS_DECLARATION(vxMover_Periodic, vxRiser)
EVENT(EV_Activate, vxRiser::Event_Activate)
END_CLASS

void vxRiser::Spawn() {
    InitPhysics();
    if (!spawnArgs.GetBool("solid", "1")) {
        // Set on physicsObj after InitPhysics, so it reaches the object the riser moves with.
        physicsObj.SetContents(0);
    }
    physicsObj.SetLinearExtrapolation(EXTRAP_BASE_ONLY, 0, 0, physicsObj.GetOrigin(0), zeroVec3, zeroVec3);
}

// With "hide" set, activations alternate: a visible riser only disappears, and the next activation
// shows it and starts a rise.
void vxRiser::Event_Activate(vxEntity*) {
    if (!IsHidden() && spawnArgs.GetBool("hide", "0")) {
        Hide();
        return;
    }
    Show();
    const float height = spawnArgs.GetFloat("height", "32");
    const float time = spawnArgs.GetFloat("time", "4");
    // Without EXTRAP_UNBOUNDED the motion ends after its duration, 4000 ms by default. It starts
    // from wherever the riser is now, so a further activation continues from there and does not
    // return to the spawn place.
    physicsObj.SetLinearExtrapolation(EXTRAP_LINEAR, gameLocal->time, Milliseconds(time), physicsObj.GetOrigin(0),
                                      vxVec3(0.0f, 0.0f, height), zeroVec3);
}
