// Rigid-body network snapshots, save games and the debug drawing of the rb_ variables.
#include <cmath>
#include <cstring>

#include "collision/CollisionModel.h"
#include "core/lib/BitMsgDelta.h"
#include "core/lib/Color.h"
#include "core/lib/Str.h"
#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "core/math/Quat.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/items/Physics_Liquid.h"
#include "game/physics/Clip.h"
#include "game/physics/Physics_RigidBody.h"

namespace {

// Sender and receiver must use the same widths, since the reader takes these bit counts off the
// message without any field markers. Eight exponent bits give the range of an ordinary float,
// while the short mantissa gives up precision.
const int MOMENTUM_EXPONENT_BITS = 8;
const int MOMENTUM_MANTISSA_BITS = 7;
// The leading 1 is the sign bit, so a momentum component takes 1 + 8 + 7 = 16 bits, half of a raw
// float. With 7 mantissa bits, values between 512 and 1024 lie 4 apart.
const int MOMENTUM_TOTAL_BITS = 1 + MOMENTUM_EXPONENT_BITS + MOMENTUM_MANTISSA_BITS;
const int FORCE_EXPONENT_BITS = 8;
const int FORCE_MANTISSA_BITS = 7;
const int FORCE_TOTAL_BITS = 1 + FORCE_EXPONENT_BITS + FORCE_MANTISSA_BITS;
// Shared with the projectiles' network state.
const int PUSH_EXPONENT_BITS = 5;
const int PUSH_MANTISSA_BITS = 10;
// Also 16 bits, but split as 1 + 5 + 10: push velocities get finer steps than momentum or force
// and a much smaller largest value.
const int PUSH_TOTAL_BITS = 1 + PUSH_EXPONENT_BITS + PUSH_MANTISSA_BITS;

// Copies the bit pattern instead of converting the value, so 1.0f becomes 0x3f800000 and not 1.
// BitsFloat is the exact inverse, which lets positions cross the network without rounding.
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

bool Finite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Finite(const vxMat3& m) { return Finite(m[0]) && Finite(m[1]) && Finite(m[2]); }

bool Finite(const vxVec6& v) {
    for (int i = 0; i < 6; i++) {
        if (!std::isfinite(v[i])) {
            return false;
        }
    }
    return true;
}

// The gate for both snapshots and save games. It covers the float members handled by WriteState;
// atRest is an integer and cannot be non-finite. A float member added to the state has to be added
// here too, or a NaN in it would pass.
bool Finite(const vxRigidBodyState& s) {
    return std::isfinite(s.lastTimeStep) && Finite(s.localOrigin) && Finite(s.localAxis) && Finite(s.pushVelocity) &&
           Finite(s.externalForce) && Finite(s.externalTorque) && Finite(s.integrated.position) &&
           Finite(s.integrated.orientation) && Finite(s.integrated.linearMomentum) &&
           Finite(s.integrated.angularMomentum);
}

// The body's fields besides its two states, as Restore reads them.
bool FiniteBody(const float frictions[4], const float masses[4], const vxVec3& centerOfMass, const vxMat3& inertia,
                const vxMat3& inverseInertia) {
    // One index walks both arrays, so each must hold four values. Their order does not matter
    // here, but Restore assigns by index and depends on it.
    for (int i = 0; i < 4; i++) {
        if (!std::isfinite(frictions[i]) || !std::isfinite(masses[i])) {
            return false;
        }
    }
    return Finite(centerOfMass) && Finite(inertia) && Finite(inverseInertia);
}

}  // namespace

// ---- network state ----

void vxPhysics_RigidBody::WriteToSnapshot(vxBitMsgDelta& msg) const {
    // The order and widths below are the wire format, and ReadFromSnapshot has to mirror them step
    // for step. Position and rotation go first as raw bits because the local placement is then
    // sent as a difference from them.
    const vxRigidBodyIntegratedState& s = current.integrated;
    // Three quaternion parts stand for the nine matrix elements; the reader rebuilds the matrix
    // from x, y and z alone.
    const vxCQuat cq = s.orientation.ToCQuat();
    const vxCQuat lq = current.localAxis.ToCQuat();
    const float quat[3] = {cq.x, cq.y, cq.z};
    const float localQuat[3] = {lq.x, lq.y, lq.z};
    // Zero in the same packed form as the values it is compared with. Both ends compute it
    // themselves, so it serves as a delta base without being sent.
    const int pushZero = vxMath::FloatToBits(0.0f, PUSH_EXPONENT_BITS, PUSH_MANTISSA_BITS);
    const int forceZero = vxMath::FloatToBits(0.0f, FORCE_EXPONENT_BITS, FORCE_MANTISSA_BITS);

    // Needs the full width because the value can be negative: DebugDraw treats atRest below zero
    // as an active body.
    msg.WriteBits(current.atRest, 32);
    for (int i = 0; i < 3; i++) {
        msg.WriteBits(FloatBits(s.position[i]), 32);
    }
    for (int i = 0; i < 3; i++) {
        msg.WriteBits(FloatBits(quat[i]), 32);
    }
    for (int i = 0; i < 3; i++) {
        msg.WriteBits(vxMath::FloatToBits(s.linearMomentum[i], MOMENTUM_EXPONENT_BITS, MOMENTUM_MANTISSA_BITS),
                      MOMENTUM_TOTAL_BITS);
    }
    for (int i = 0; i < 3; i++) {
        msg.WriteBits(vxMath::FloatToBits(s.angularMomentum[i], MOMENTUM_EXPONENT_BITS, MOMENTUM_MANTISSA_BITS),
                      MOMENTUM_TOTAL_BITS);
    }
    for (int i = 0; i < 3; i++) {
        msg.WriteDelta(FloatBits(s.position[i]), FloatBits(current.localOrigin[i]), 32);
    }
    for (int i = 0; i < 3; i++) {
        msg.WriteDelta(FloatBits(quat[i]), FloatBits(localQuat[i]), 32);
    }
    // pushVelocity has six components and 0 to 2 travel here. The receiver keeps its own values
    // for 3 to 5, as it starts from a copy of its current state.
    for (int i = 0; i < 3; i++) {
        msg.WriteDelta(pushZero, vxMath::FloatToBits(current.pushVelocity[i], PUSH_EXPONENT_BITS, PUSH_MANTISSA_BITS),
                       PUSH_TOTAL_BITS);
    }
    for (int i = 0; i < 3; i++) {
        msg.WriteDelta(forceZero,
                       vxMath::FloatToBits(current.externalForce[i], FORCE_EXPONENT_BITS, FORCE_MANTISSA_BITS),
                       FORCE_TOTAL_BITS);
    }
    for (int i = 0; i < 3; i++) {
        msg.WriteDelta(forceZero,
                       vxMath::FloatToBits(current.externalTorque[i], FORCE_EXPONENT_BITS, FORCE_MANTISSA_BITS),
                       FORCE_TOTAL_BITS);
    }
}

// Every field is read whatever it holds; a state that is not finite is dropped whole.
void vxPhysics_RigidBody::ReadFromSnapshot(vxBitMsgDelta& msg) {
    // Decoding works on a copy. That keeps what the message does not carry, such as lastTimeStep,
    // and leaves current untouched if the result is refused.
    vxRigidBodyState state = current;
    vxRigidBodyIntegratedState& s = state.integrated;
    const int pushZero = vxMath::FloatToBits(0.0f, PUSH_EXPONENT_BITS, PUSH_MANTISSA_BITS);
    const int forceZero = vxMath::FloatToBits(0.0f, FORCE_EXPONENT_BITS, FORCE_MANTISSA_BITS);

    state.atRest = msg.ReadBits(32);
    // Elements 0-2 are the position and 3-5 the quaternion. They stay integers for now because the
    // deltas that follow were taken between bit patterns, not between float values.
    int placement[6];
    for (int i = 0; i < 6; i++) {
        placement[i] = msg.ReadBits(32);
    }
    for (int i = 0; i < 3; i++) {
        s.linearMomentum[i] =
            vxMath::BitsToFloat(msg.ReadBits(MOMENTUM_TOTAL_BITS), MOMENTUM_EXPONENT_BITS, MOMENTUM_MANTISSA_BITS);
    }
    for (int i = 0; i < 3; i++) {
        s.angularMomentum[i] =
            vxMath::BitsToFloat(msg.ReadBits(MOMENTUM_TOTAL_BITS), MOMENTUM_EXPONENT_BITS, MOMENTUM_MANTISSA_BITS);
    }
    int local[6];
    // One loop matches two in the writer: local[1] is read against position y, and local[4]
    // against quaternion y. Using any other base would decode a wrong value.
    for (int i = 0; i < 6; i++) {
        local[i] = msg.ReadDelta(placement[i], 32);
    }
    for (int i = 0; i < 3; i++) {
        state.pushVelocity[i] =
            vxMath::BitsToFloat(msg.ReadDelta(pushZero, PUSH_TOTAL_BITS), PUSH_EXPONENT_BITS, PUSH_MANTISSA_BITS);
    }
    for (int i = 0; i < 3; i++) {
        state.externalForce[i] =
            vxMath::BitsToFloat(msg.ReadDelta(forceZero, FORCE_TOTAL_BITS), FORCE_EXPONENT_BITS, FORCE_MANTISSA_BITS);
    }
    for (int i = 0; i < 3; i++) {
        state.externalTorque[i] =
            vxMath::BitsToFloat(msg.ReadDelta(forceZero, FORCE_TOTAL_BITS), FORCE_EXPONENT_BITS, FORCE_MANTISSA_BITS);
    }

    // The reference s points into the copy, so nothing reaches the live body yet.
    s.position.Set(BitsFloat(placement[0]), BitsFloat(placement[1]), BitsFloat(placement[2]));
    state.localOrigin.Set(BitsFloat(local[0]), BitsFloat(local[1]), BitsFloat(local[2]));
    const vxVec3 cq(BitsFloat(placement[3]), BitsFloat(placement[4]), BitsFloat(placement[5]));
    const vxVec3 lq(BitsFloat(local[3]), BitsFloat(local[4]), BitsFloat(local[5]));
    // Huge quaternion parts are finite but square to infinity in the matrix.
    if (Finite(cq) && Finite(lq)) {
        s.orientation = vxCQuat(cq.x, cq.y, cq.z).ToMat3();
        state.localAxis = vxCQuat(lq.x, lq.y, lq.z).ToMat3();
    }
    // The quaternions are tested again because a skipped conversion leaves the old, finite
    // matrices in the copy, and Finite(state) alone would accept them. Finite(state) in turn
    // catches overflow in the conversion: a part of 1e20 is finite, but its square, 1e40, exceeds
    // the float range.
    if (!Finite(cq) || !Finite(lq) || !Finite(state)) {
        gameLocal->PrintWarning("vxPhysics_RigidBody::ReadFromSnapshot: invalid state for entity '%s'", OwnerName());
        // By now the body's fields have all been consumed, so whatever follows in the message is
        // still read from the right place.
        return;
    }
    current = state;
    Relink();
}

// ---- save games ----

void vxPhysics_RigidBody::WriteState(vxSaveGame* savefile, const vxRigidBodyState& state) {
    // No tags or names are written, so this order is the format and ReadState must follow it
    // exactly. Unlike the snapshot, it stores momentum unpacked and all six push components.
    savefile->WriteInt(state.atRest);
    savefile->WriteFloat(state.lastTimeStep);
    savefile->WriteVec3(state.localOrigin);
    savefile->WriteMat3(state.localAxis);
    savefile->WriteVec6(state.pushVelocity);
    savefile->WriteVec3(state.externalForce);
    savefile->WriteVec3(state.externalTorque);
    savefile->WriteVec3(state.integrated.position);
    savefile->WriteMat3(state.integrated.orientation);
    savefile->WriteVec3(state.integrated.linearMomentum);
    savefile->WriteVec3(state.integrated.angularMomentum);
}

// Fills the state completely before judging it, so the file position is right even on a false
// result. The state then holds the bad values, which is why Restore passes in locals and not the
// members.
bool vxPhysics_RigidBody::ReadState(vxRestoreGame* savefile, vxRigidBodyState& state) {
    savefile->ReadInt(state.atRest);
    savefile->ReadFloat(state.lastTimeStep);
    savefile->ReadVec3(state.localOrigin);
    savefile->ReadMat3(state.localAxis);
    savefile->ReadVec6(state.pushVelocity);
    savefile->ReadVec3(state.externalForce);
    savefile->ReadVec3(state.externalTorque);
    savefile->ReadVec3(state.integrated.position);
    savefile->ReadMat3(state.integrated.orientation);
    savefile->ReadVec3(state.integrated.linearMomentum);
    savefile->ReadVec3(state.integrated.angularMomentum);
    return Finite(state);
}

void vxPhysics_RigidBody::Save(vxSaveGame* savefile) const {
    // The same layout twice, current first. Restore tells the two apart by position alone.
    WriteState(savefile, current);
    WriteState(savefile, saved);

    savefile->WriteFloat(linearFriction);
    savefile->WriteFloat(angularFriction);
    savefile->WriteFloat(contactFriction);
    savefile->WriteFloat(bouncyness);
    // The clip model sits between the friction and mass groups, so Restore has to read it at that
    // point, before it can know whether the numbers after it are finite.
    savefile->WriteClipModel(clipModel);

    savefile->WriteFloat(mass);
    savefile->WriteFloat(volume);
    savefile->WriteFloat(liquidGravityScale);
    savefile->WriteFloat(inverseMass);

    savefile->WriteVec3(centerOfMass);
    savefile->WriteMat3(inertiaTensor);
    savefile->WriteMat3(inverseInertiaTensor);

    // Restore reads these six as flags[0] to flags[5]; changing the order here would silently swap
    // their meanings there.
    savefile->WriteBool(dropToFloor);
    savefile->WriteBool(testSolid);
    savefile->WriteBool(noImpact);
    savefile->WriteBool(noContact);
    savefile->WriteBool(hasMaster);
    savefile->WriteBool(isOrientated);

    savefile->WriteInt(wakeDelay);
    savefile->WriteBool(wakePending);
}

vxStr vxPhysics_RigidBody::InvalidStateMessage() const {
    vxStr message;
    vxStr::Format(message, "vxPhysics_RigidBody::Restore: invalid state for entity '%s'", OwnerName());
    return message;
}

// The check Restore makes, on the fields Save writes.
vxStr vxPhysics_RigidBody::RestoreRefusal() const {
    // The arrays only group the members for FiniteBody. A default-constructed string is the answer
    // for a body whose numbers Restore would accept; otherwise the caller gets the same text that
    // Restore prints.
    const float frictions[4] = {linearFriction, angularFriction, contactFriction, bouncyness};
    const float masses[4] = {mass, volume, liquidGravityScale, inverseMass};
    if (Finite(current) && Finite(saved) &&
        FiniteBody(frictions, masses, centerOfMass, inertiaTensor, inverseInertiaTensor)) {
        return vxStr();
    }
    return InvalidStateMessage();
}

// Read whole before anything changes: a save with a value that is not finite leaves the body
// as it was, but for the clip model, which comes back either way.
void vxPhysics_RigidBody::Restore(vxRestoreGame* savefile) {
    vxRigidBodyState newCurrent, newSaved;
    bool finite = ReadState(savefile, newCurrent);
    // The compound assignment makes the second read happen whatever the first returned. Writing
    // finite && ReadState(...) would skip it after a bad first state, and everything after it
    // would be read from the wrong offset.
    finite &= ReadState(savefile, newSaved);

    float frictions[4];
    for (float& f : frictions) {
        savefile->ReadFloat(f);
    }
    // The body owns its clip model, so the old one is freed before its replacement is read.
    // Clearing the pointer keeps the member from naming freed memory while ReadClipModel runs.
    delete clipModel;
    clipModel = nullptr;
    savefile->ReadClipModel(clipModel);

    float masses[4];
    for (float& f : masses) {
        savefile->ReadFloat(f);
    }
    vxVec3 newCenterOfMass;
    vxMat3 newInertia, newInverseInertia;
    savefile->ReadVec3(newCenterOfMass);
    savefile->ReadMat3(newInertia);
    savefile->ReadMat3(newInverseInertia);

    bool flags[6];
    for (bool& b : flags) {
        savefile->ReadBool(b);
    }
    int newWakeDelay;
    bool newWakePending;
    savefile->ReadInt(newWakeDelay);
    savefile->ReadBool(newWakePending);

    // Tested only after the last read, so a refused body still consumes its whole record and the
    // next object in the save starts where it should.
    finite &= FiniteBody(frictions, masses, newCenterOfMass, newInertia, newInverseInertia);
    if (!finite) {
        gameLocal->PrintWarning("%s", InvalidStateMessage().c_str());
        return;
    }

    // Nothing from here on can fail, so the numbers and flags change together or not at all. The
    // indices follow the order of writing in Save: masses[2], for instance, is liquidGravityScale.
    current = newCurrent;
    saved = newSaved;
    linearFriction = frictions[0];
    angularFriction = frictions[1];
    contactFriction = frictions[2];
    bouncyness = frictions[3];
    mass = masses[0];
    volume = masses[1];
    liquidGravityScale = masses[2];
    inverseMass = masses[3];
    centerOfMass = newCenterOfMass;
    inertiaTensor = newInertia;
    inverseInertiaTensor = newInverseInertia;
    dropToFloor = flags[0];
    testSolid = flags[1];
    noImpact = flags[2];
    noContact = flags[3];
    hasMaster = flags[4];
    isOrientated = flags[5];
    wakeDelay = newWakeDelay;
    wakePending = newWakePending;
}

// ---- debug drawing ----

void vxPhysics_RigidBody::DebugDraw() const {
    if (!clipModel) {
        return;
    }
    const vxRigidBodyIntegratedState& s = current.integrated;
    // rb_showBodies draws bodies in any state, rb_showActive just those whose atRest is negative.
    if (rb_showBodies.GetBool() || (rb_showActive.GetBool() && current.atRest < 0)) {
        if (collisionModelManager) {
            collisionModelManager->DrawModel(clipModel->Handle(), clipModel->GetOrigin(), clipModel->GetAxis(),
                                             vxVec3(0.0f, 0.0f, 0.0f), 0.0f);
        }
    }

    const bool texts = rb_showMass.GetBool() || rb_showInertia.GetBool() || rb_showBuoyancy.GetBool();
    vxMat3 viewAxis = mat3Identity;
    vxAngles viewAngles;
    // The view angles are needed only to turn text towards the player. Without them the identity
    // axis stays and the text is still drawn.
    if (texts && gameLocal->PlayerViewAngles(viewAngles)) {
        viewAxis = viewAngles.ToMat3();
    }
    const vxVec3 massCenter = MassCenter();

    if (rb_showMass.GetBool()) {
        float shown = mass;
        if (liquid) {
            // Shows the mass left after subtracting the displaced liquid. With mass 50, volume
            // 100, half submerged and density 0.2 it is 50 - 100 * 0.5 * 0.2 = 40; a negative
            // number means the liquid displaced outweighs the body.
            shown = mass - volume * GetSubmergedFraction(massCenter, s.orientation) * liquid->GetDensity();
        }
        gameLocal->DrawText(FormatTempString("\n%1.2f", shown), s.position, 0.08f, colorCyan, viewAxis, 1, 0, false);
    }
    if (rb_showInertia.GetBool()) {
        const vxMat3& I = inertiaTensor;
        // Drawn at the same position as the mass, so the three leading line breaks, against one
        // there, put the matrix lower down.
        gameLocal->DrawText(FormatTempString("\n\n\n( %.1f %.1f %.1f )\n( %.1f %.1f %.1f )\n( %.1f %.1f %.1f )", I[0].x,
                                             I[0].y, I[0].z, I[1].x, I[1].y, I[1].z, I[2].x, I[2].y, I[2].z),
                            s.position, 0.05f, colorCyan, viewAxis, 1, 0, false);
    }
    if (rb_showVelocity.GetBool()) {
        DrawVelocity(clipModel->GetId(), 0.1f, 4.0f);
    }
    if (rb_showBuoyancy.GetBool() && liquid) {
        vxVec3 centre;
        float fraction;
        // Fills both centre and fraction, which have no value before the call. The arrow then runs
        // from the centre of mass to that centre.
        TestSubmerged(massCenter, s.orientation, centre, fraction);
        gameLocal->DebugArrow(colorGreen, massCenter, centre, 1, 0);
        gameLocal->DrawText(FormatTempString("%1.2f", fraction), massCenter, 0.08f, colorCyan, viewAxis, 1, 0, false);
    }
}
