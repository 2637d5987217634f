// The bodies of an articulated figure: mass properties from the clip model, frictions, the
// preferred friction and motor directions, the two alternating states and the sparse product
// with the inverse spatial inertia.
#include <cmath>

#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/items/Physics_Liquid.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_AF.h"

// Keeps the pose, velocity, accumulated force and mass data of one rigid body for a constraint
// solver. Construction resets the fields, attaches the collision model, derives the mass from it
// and then copies the model's pose into both states. Pose, velocity and force queries go through
// the current state, and the setters for preferred directions use its axis to store them relative
// to the body. Save and Restore stream the same fields in the same order, and only the current
// state goes through them.
static void SizeSolverVector(vxVecX& v) {
    v.SetSize(6);
    v.Zero();
}

// Dots the world vector with each row of the axis, which undoes the rotation. With rows (0,1,0),
// (-1,0,0), (0,0,1), world (0,1,0) becomes (1,0,0) in the body.
static vxVec3 BodySpace(const vxMat3& axis, const vxVec3& world) {
    return vxVec3(axis[0] * world, axis[1] * world, axis[2] * world);
}

static void WriteVec6(vxSaveGame* savefile, const vxVec6& v) {
    for (int i = 0; i < 6; i++) {
        savefile->WriteFloat(v[i]);
    }
}

static void ReadVec6(vxRestoreGame* savefile, vxVec6& v) {
    for (int i = 0; i < 6; i++) {
        savefile->ReadFloat(v[i]);
    }
}

vxAFBody::vxAFBody() { Init(); }

// The model must not be null: its mass properties, origin and axis are read here. The body takes
// ownership of it and deletes it on destruction.
vxAFBody::vxAFBody(const vxStr& bodyName, vxClipModel* model, float density) {
    Init();
    name = bodyName;
    clipModel = nullptr;
    SetClipModel(model);
    // Must follow SetClipModel, since the mass is computed from the attached model.
    SetDensity(density);
    // The pose goes into the current state first and is then copied whole, so both states start
    // out identical.
    current->worldOrigin = model->GetOrigin();
    current->worldAxis = model->GetAxis();
    *next = *current;
}

vxAFBody::~vxAFBody() { delete clipModel; }

// Overwrites the model pointer without deleting it, so it suits only a body that holds no model
// yet.
void vxAFBody::Init() {
    name = "noname";
    parent = nullptr;
    clipModel = nullptr;
    primaryConstraint = nullptr;
    tree = nullptr;
    // -1 lies outside the ranges that SetFriction and SetBouncyness accept, so it marks a value
    // nobody has set.
    linearFriction = -1.0f;
    angularFriction = -1.0f;
    contactFriction = -1.0f;
    bouncyness = -1.0f;
    clipMask = 0;
    frictionDirection.Zero();
    contactMotorDirection.Zero();
    contactMotorVelocity = 0.0f;
    contactMotorForce = 0.0f;
    mass = 1.0f;
    invMass = 1.0f;
    centerOfMass.Zero();
    inertiaTensor.Identity();
    inverseInertiaTensor.Identity();
    volume = 1.0f;
    liquidMass = 1.0f;
    invLiquidMass = 1.0f;
    waterLevel = 0.0f;
    for (vxAFBodyState& s : state) {
        s.worldOrigin.Zero();
        s.worldAxis.Identity();
        s.spatialVelocity.Zero();
        s.externalForce.Zero();
    }
    // These two point into the body's own state array, while saved is a separate copy by value.
    current = &state[0];
    next = &state[1];
    saved = state[0];
    atRestOrigin.Zero();
    atRestAxis.Identity();
    SizeSolverVector(solveVector);
    SizeSolverVector(totalForce);
    SizeSolverVector(auxForce);
    SizeSolverVector(acceleration);
    responses = nullptr;
    responseRows = nullptr;
    numResponses = 0;
    maxAuxRow = 0;
    maxSubtreeAuxRow = 0;
    fl.clipMaskSet = false;
    fl.selfCollision = true;
    fl.spatialInertiaSparse = false;
    fl.useFrictionDirection = false;
    fl.useContactMotorDirection = false;
    // Agrees with the solve vector, which was zeroed above.
    fl.solveVectorZero = true;
}

void vxAFBody::SetClipModel(vxClipModel* model) {
    // The comparison lets the same model be set again without deleting the object that is about to
    // be stored.
    if (clipModel && clipModel != model) {
        delete clipModel;
    }
    clipModel = model;
}

vxVec3 vxAFBody::GetLinearVelocity() const {
    const vxVec6& v = current->spatialVelocity;
    return vxVec3(v[0], v[1], v[2]);
}

vxVec3 vxAFBody::GetAngularVelocity() const {
    const vxVec6& v = current->spatialVelocity;
    return vxVec3(v[3], v[4], v[5]);
}

// All three values are accepted or rejected together: one bad argument leaves the earlier
// frictions untouched. Linear and angular must lie in 0 to 1, while contact has no upper limit.
void vxAFBody::SetFriction(float linear, float angular, float contact) {
    // Written so that a NaN fails every test.
    if (!(linear >= 0.0f && linear <= 1.0f && angular >= 0.0f && angular <= 1.0f && contact >= 0.0f)) {
        gameLocal->PrintWarning(
            "vxAFBody::SetFriction: friction out of range, linear = %.1f, angular = %.1f, contact = %.1f", linear,
            angular, contact);
        return;
    }
    linearFriction = linear;
    angularFriction = angular;
    contactFriction = contact;
}

void vxAFBody::SetBouncyness(float bounce) {
    if (!(bounce >= 0.0f && bounce <= 1.0f)) {
        gameLocal->PrintWarning("vxAFBody::SetBouncyness: bouncyness out of range, bounce = %.1f", bounce);
        return;
    }
    bouncyness = bounce;
}

// Recomputes everything that depends on mass, including the liquid mass, so a liquid mass set
// earlier is replaced. A model must be attached first.
void vxAFBody::SetDensity(float density, const vxMat3& inertiaScale) {
    clipModel->GetMassProperties(density, mass, centerOfMass, inertiaTensor);

    // The negated test also catches NaN. The fallback is a unit mass with identity inertia, which
    // keeps the divisions below finite.
    if (!(mass > 0.0f) || !std::isfinite(mass)) {
        gameLocal->PrintWarning("vxAFBody::SetDensity: invalid mass for body '%s'", name.c_str());
        mass = 1.0f;
        centerOfMass.Zero();
        inertiaTensor.Identity();
    }
    // The spelling of this message is the engine's own.
    if (std::fabs(centerOfMass.x) > 0.0001f || std::fabs(centerOfMass.y) > 0.0001f ||
        std::fabs(centerOfMass.z) > 0.0001f) {
        gameLocal->PrintWarning("vxAFBody::SetDentity: center of mass not at origin for body '%s'", name.c_str());
    }
    // The body's origin is treated as its center of mass, so an offset is only warned about and
    // then dropped.
    centerOfMass.Zero();
    invMass = 1.0f / mass;

    // Applied before the inverse is built, so that the inverse includes the scale.
    if (inertiaScale != mat3Identity) {
        inertiaTensor *= inertiaScale;
    }

    bool offDiagonal = false;
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            if (i != j && std::fabs(inertiaTensor[i][j]) > 0.001f) {
                offDiagonal = true;
            }
        }
    }
    // Real off-diagonal terms need a full matrix inverse. Terms of at most 0.001 are cleared
    // instead, and each diagonal entry is inverted alone, so 4 becomes 0.25.
    if (offDiagonal) {
        inverseInertiaTensor = inertiaTensor;
        inverseInertiaTensor.InverseSelf();
    } else {
        for (int i = 0; i < 3; i++) {
            for (int j = 0; j < 3; j++) {
                if (i != j) {
                    inertiaTensor[i][j] = 0.0f;
                }
            }
        }
        inverseInertiaTensor.Zero();
        for (int i = 0; i < 3; i++) {
            inverseInertiaTensor[i][i] = 1.0f / inertiaTensor[i][i];
        }
    }

    liquidMass = mass;
    invLiquidMass = invMass;
    // A density of 0 or NaN would make the volume, and every buoyancy force after it, non-finite:
    // such a body keeps the volume of unit density.
    volume = (density > 0.0f && std::isfinite(density)) ? mass / density : mass;
}

void vxAFBody::SetClipMask(int mask) {
    clipMask = mask;
    // The flag tells a mask deliberately set to 0 from the 0 that Init leaves.
    fl.clipMaskSet = true;
}

// Takes a world direction but stores it relative to the body, so it turns along with the body.
// GetFrictionDirection rotates it back with whatever the axis is at that time.
void vxAFBody::SetFrictionDirection(const vxVec3& dir) {
    frictionDirection = BodySpace(current->worldAxis, dir);
    fl.useFrictionDirection = true;
}

bool vxAFBody::GetFrictionDirection(vxVec3& dir) const {
    // When no direction was set, dir is left as the caller passed it.
    if (!fl.useFrictionDirection) {
        return false;
    }
    dir = frictionDirection * current->worldAxis;
    return true;
}

// Stored relative to the body in the same way as the friction direction, with its own flag.
void vxAFBody::SetContactMotorDirection(const vxVec3& dir) {
    contactMotorDirection = BodySpace(current->worldAxis, dir);
    fl.useContactMotorDirection = true;
}

bool vxAFBody::GetContactMotorDirection(vxVec3& dir) const {
    if (!fl.useContactMotorDirection) {
        return false;
    }
    dir = contactMotorDirection * current->worldAxis;
    return true;
}

// Adds the spin's share, angular velocity cross arm, to the linear velocity. With linear (1,0,0),
// angular (0,0,2) and an arm of (3,0,0), the result is (1,6,0).
vxVec3 vxAFBody::GetPointVelocity(const vxVec3& point) const {
    const vxVec3 r = point - current->worldOrigin;
    return GetLinearVelocity() + GetAngularVelocity().Cross(r);
}

// Adds to what is already accumulated: force in elements 0 to 2, moment about the body origin in 3
// to 5. A force (0,0,5) at arm (0,2,0) adds the moment (10,0,0).
void vxAFBody::AddForce(const vxVec3& point, const vxVec3& force) {
    const vxVec3 moment = (point - current->worldOrigin).Cross(force);
    vxVec6& f = current->externalForce;
    for (int i = 0; i < 3; i++) {
        f[i] += force[i];
        f[3 + i] += moment[i];
    }
}

// Relies on the matrix having a diagonal upper-left block, a full lower-right block and zeros
// elsewhere, so 12 products replace 36. If the sparse flag is not set, dst stays unchanged.
void vxAFBody::InverseWorldSpatialInertiaMultiply(vxVecX& dst, const float* v) const {
    if (!fl.spatialInertiaSparse) {
        gameLocal->PrintWarning("spatial inertia is not sparse for body %s", name.c_str());
        return;
    }
    const float* m = inverseWorldSpatialInertia.ToFloatPtr();
    // dst needs room for six floats and must not share storage with v, because v[3] and v[4] are
    // still read after d[3] is written.
    float* d = dst.ToFloatPtr();
    d[0] = m[0 * 6 + 0] * v[0];
    d[1] = m[1 * 6 + 1] * v[1];
    d[2] = m[2 * 6 + 2] * v[2];
    d[3] = m[3 * 6 + 3] * v[3] + m[3 * 6 + 4] * v[4] + m[3 * 6 + 5] * v[5];
    d[4] = m[4 * 6 + 3] * v[3] + m[4 * 6 + 4] * v[4] + m[4 * 6 + 5] * v[5];
    d[5] = m[5 * 6 + 3] * v[3] + m[5 * 6 + 4] * v[4] + m[5 * 6 + 5] * v[5];
}

// The order of the writes is the format: a field added or moved here needs the same change in
// Restore.
void vxAFBody::Save(vxSaveGame* savefile) const {
    savefile->WriteFloat(linearFriction);
    savefile->WriteFloat(angularFriction);
    savefile->WriteFloat(contactFriction);
    savefile->WriteFloat(bouncyness);
    savefile->WriteInt(clipMask);
    savefile->WriteVec3(frictionDirection);
    savefile->WriteVec3(contactMotorDirection);
    savefile->WriteFloat(contactMotorVelocity);
    savefile->WriteFloat(contactMotorForce);
    savefile->WriteFloat(volume);
    savefile->WriteFloat(liquidMass);
    savefile->WriteFloat(invLiquidMass);
    savefile->WriteFloat(mass);
    savefile->WriteFloat(invMass);
    savefile->WriteVec3(centerOfMass);
    savefile->WriteMat3(inertiaTensor);
    savefile->WriteMat3(inverseInertiaTensor);
    savefile->WriteVec3(current->worldOrigin);
    savefile->WriteMat3(current->worldAxis);
    WriteVec6(savefile, current->spatialVelocity);
    WriteVec6(savefile, current->externalForce);
    savefile->WriteVec3(atRestOrigin);
    savefile->WriteMat3(atRestAxis);
}

void vxAFBody::Restore(vxRestoreGame* savefile) {
    savefile->ReadFloat(linearFriction);
    savefile->ReadFloat(angularFriction);
    savefile->ReadFloat(contactFriction);
    savefile->ReadFloat(bouncyness);
    savefile->ReadInt(clipMask);
    savefile->ReadVec3(frictionDirection);
    savefile->ReadVec3(contactMotorDirection);
    savefile->ReadFloat(contactMotorVelocity);
    savefile->ReadFloat(contactMotorForce);
    savefile->ReadFloat(volume);
    savefile->ReadFloat(liquidMass);
    savefile->ReadFloat(invLiquidMass);
    savefile->ReadFloat(mass);
    savefile->ReadFloat(invMass);
    savefile->ReadVec3(centerOfMass);
    savefile->ReadMat3(inertiaTensor);
    savefile->ReadMat3(inverseInertiaTensor);
    // Fills whichever state is current at this moment; the next state is not touched.
    savefile->ReadVec3(current->worldOrigin);
    savefile->ReadMat3(current->worldAxis);
    ReadVec6(savefile, current->spatialVelocity);
    ReadVec6(savefile, current->externalForce);
    savefile->ReadVec3(atRestOrigin);
    savefile->ReadMat3(atRestAxis);
}

// Returns the submerged share, from 0 to 1, and also stores it in waterLevel. Without a liquid or
// a model the share is 0.
float vxAFBody::SetWaterLevel(vxPhysics_Liquid* l, const vxVec3& gravityNormal, bool fullTest) {
    float level = 0.0f;
    if (l && clipModel) {
        const vxBounds& local = clipModel->GetBounds();
        if (!fullTest) {
            const vxVec3 depth = l->DepthAt(current->worldOrigin);
            // Half the model's unrotated height is compared with the depth at the body origin. For
            // z bounds of -8 to 8, h is 8, so a depth of 2 gives 0.25 and 8 or more gives 1.
            const float h = std::fabs(local[1].z - local[0].z) * 0.5f;
            if (depth.z < 0.0f) {
                level = 0.0f;
            } else {
                // A flat clip model under the surface is all in.
                level = (h > 0.0f && h >= depth.z) ? depth.z / h : 1.0f;
            }
        } else {
            vxBounds shifted(local[0] - centerOfMass, local[1] - centerOfMass);
            vxBounds turned;
            // The full test uses the bounds as rotated by the current axis, so a tilted body is
            // measured by its extent along gravity.
            turned.FromTransformedBounds(shifted, zeroVec3, current->worldAxis.Transpose());
            const float height = std::fabs(2.0f * (turned[1] * gravityNormal));
            // Samples half a height from the origin along gravity, at the body's low end. With a
            // height of 16, a depth of 4 there gives 4 / 16 = 0.25.
            const vxVec3 depth = l->DepthAt(current->worldOrigin + gravityNormal * (height * 0.5f));
            const float d = std::fabs(depth * gravityNormal);
            if (d > height) {
                level = 1.0f;
            } else if (depth.x == -1.0f && depth.y == -1.0f && depth.z == -1.0f) {
                level = 0.0f;
            } else {
                level = height > 0.0f ? d / height : 1.0f;
            }
        }
    }
    waterLevel = level;
    return level;
}
