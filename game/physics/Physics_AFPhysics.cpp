// The articulated figure as a physics object: the interface slots, following a bind master,
// pushes, impulses and forces on its bodies, the network snapshot and the save-game record.
#include <cmath>
#include <cstring>

#include "core/lib/BitMsgDelta.h"
#include "core/math/Math.h"
#include "core/math/Quat.h"
#include "core/math/Rotation.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_AF.h"

// Packed floats of the snapshot: 5 exponent and 10 mantissa bits with the sign.
static const int AF_VELOCITY_EXPONENT_BITS = 5;
static const int AF_VELOCITY_MANTISSA_BITS = 10;
// 1 + 5 + 10 = 16 bits for a velocity component. Writer and reader must use the same width, or the
// fields that follow are read from the wrong bits.
static const int AF_VELOCITY_TOTAL_BITS = 1 + AF_VELOCITY_EXPONENT_BITS + AF_VELOCITY_MANTISSA_BITS;
// The largest count that fits the 8 bits given to the number of bodies in the snapshot.
static const int AF_MAX_SNAPSHOT_BODIES = 255;
// The single-precision float nearest pi / 180.
static const float AF_DEG2RAD = 0.017453292f;

// The getters return references, so results for the whole figure are kept here. These objects are
// shared between figures: a result lasts until the next such query and has to be copied to be
// kept.
static vxBounds figureBounds;
static vxBounds figureAbsBounds;
static const vxVec3 zeroVector(0.0f, 0.0f, 0.0f);
// The same holds for velocities: a call for a second body overwrites the result of the first, so
// code comparing two bodies must copy one of them.
static vxVec3 linearVelocityResult;
static vxVec3 angularVelocityResult;
static vxVec3 pushedLinearResult;
static vxVec3 pushedAngularResult;

// Carries over the bit pattern, not the value: 1.0f becomes 0x3F800000. memcpy does this within
// the language's aliasing rules.
static int FloatBits(float f) {
    int bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

static float BitsFloat(int bits) {
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// Loses precision: a mantissa of 10 bits replaces the 23 of a float, so velocities read from a
// snapshot can differ slightly from those written.
static int PackVelocity(float f) {
    return vxMath::FloatToBits(f, AF_VELOCITY_EXPONENT_BITS, AF_VELOCITY_MANTISSA_BITS);
}

static float UnpackVelocity(int bits) {
    return vxMath::BitsToFloat(bits, AF_VELOCITY_EXPONENT_BITS, AF_VELOCITY_MANTISSA_BITS);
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

static void WriteVec2(vxSaveGame* savefile, const vxVec2& v) {
    savefile->WriteFloat(v.x);
    savefile->WriteFloat(v.y);
}

static void ReadVec2(vxRestoreGame* savefile, vxVec2& v) {
    savefile->ReadFloat(v.x);
    savefile->ReadFloat(v.y);
}

// For a row vector the product reads from left to right: into body space, through the body's
// inverse inertia, back to world space. It depends on the present orientation and is therefore
// worked out anew for each use.
static vxMat3 InverseWorldInertia(const vxAFBody* body) {
    const vxMat3& axis = body->current->worldAxis;
    return axis.Transpose() * body->inverseInertiaTensor * axis;
}

//===============================================================================================
// Clip models, mass and bounds
//===============================================================================================

void vxPhysics_AF::SetClipModel(vxClipModel*, float, int, bool) {}

// An id that names no body gives null, which callers must be ready for.
vxClipModel* vxPhysics_AF::GetClipModel(int id) const { return ValidBodyId(id) ? bodies[id]->clipModel : nullptr; }

int vxPhysics_AF::GetNumClipModels() const { return bodies.Num(); }

// An id that names no body sets the mass wanted for the whole figure. It goes to forceTotalMass;
// totalMass, which GetMass reads, is not touched here.
void vxPhysics_AF::SetMass(float mass, int id) {
    if (!ValidBodyId(id)) {
        forceTotalMass = mass;
    }
    changedAF = true;
}

// A single body answers with its liquid mass when its own waterLevel is above zero, the whole
// figure when the liquid flag is set. The masses asked for one by one need not add up to the
// whole.
float vxPhysics_AF::GetMass(int id) const {
    if (ValidBodyId(id)) {
        const vxAFBody* b = bodies[id];
        return b->waterLevel > 0.0f ? b->liquidMass : b->mass;
    }
    if (!liquid) {
        return totalMass;
    }
    float sum = 0.0f;
    for (int i = 0; i < bodies.Num(); i++) {
        sum += bodies[i]->liquidMass;
    }
    return sum;
}

void vxPhysics_AF::SetContents(int contents, int id) {
    if (ValidBodyId(id)) {
        bodies[id]->clipModel->SetContents(contents);
        return;
    }
    for (int i = 0; i < bodies.Num(); i++) {
        bodies[i]->clipModel->SetContents(contents);
    }
}

// Without a valid id the flags are ORed, so a set bit says that at least one body has it, not
// which.
int vxPhysics_AF::GetContents(int id) const {
    if (ValidBodyId(id)) {
        return bodies[id]->clipModel->GetContents();
    }
    int contents = 0;
    for (int i = 0; i < bodies.Num(); i++) {
        contents |= bodies[i]->clipModel->GetContents();
    }
    return contents;
}

// Without a valid id the box encloses the bodies' boxes in the space of the first body, not in
// world space. A figure with no bodies gives a zero box.
const vxBounds& vxPhysics_AF::GetBounds(int id) const {
    if (ValidBodyId(id)) {
        return bodies[id]->clipModel->GetBounds();
    }
    if (!bodies.Num()) {
        figureBounds.Zero();
        return figureBounds;
    }
    const vxAFBodyState* first = bodies[0]->current;
    const vxMat3 toFirst = first->worldAxis.Transpose();
    figureBounds = bodies[0]->clipModel->GetBounds();
    for (int i = 1; i < bodies.Num(); i++) {
        const vxAFBodyState* s = bodies[i]->current;
        vxBounds placed;
        // Places the body as seen from the first one. With the first unturned at (10, 0, 0), a
        // body at (10, 0, 20) gets its box at (0, 0, 20).
        placed.FromTransformedBounds(bodies[i]->clipModel->GetBounds(), (s->worldOrigin - first->worldOrigin) * toFirst,
                                     s->worldAxis * toFirst);
        figureBounds.AddBounds(placed);
    }
    return figureBounds;
}

// Uses the world boxes held by the clip models, so a moved body counts at its new place only after
// UpdateClipModels has linked it there.
const vxBounds& vxPhysics_AF::GetAbsBounds(int id) const {
    if (ValidBodyId(id)) {
        return bodies[id]->clipModel->GetAbsBounds();
    }
    if (!bodies.Num()) {
        figureAbsBounds.Zero();
        return figureAbsBounds;
    }
    figureAbsBounds = bodies[0]->clipModel->GetAbsBounds();
    for (int i = 1; i < bodies.Num(); i++) {
        figureAbsBounds.AddBounds(bodies[i]->clipModel->GetAbsBounds());
    }
    return figureAbsBounds;
}

//===============================================================================================
// Time, impacts, impulses and forces
//===============================================================================================

void vxPhysics_AF::UpdateTime(int) {}

// The figure keeps no clock: UpdateTime does nothing, and the game time is the answer.
int vxPhysics_AF::GetTime() const { return gameLocal->time; }

// An id that names no body gives zeros throughout; an inverse mass of zero describes something
// that no impulse moves.
void vxPhysics_AF::GetImpactInfo(int id, const vxVec3& point, vxImpactInfo* info) const {
    if (!ValidBodyId(id)) {
        memset(info, 0, sizeof(*info));
        return;
    }
    const vxAFBody* b = bodies[id];
    info->invMass = liquid ? b->invLiquidMass : b->invMass;
    info->invInertiaTensor = InverseWorldInertia(b);
    info->position = point - b->current->worldOrigin;
    // position is the arm from the body origin to the point, and the cross product adds the speed
    // due to spin. A spin of (0, 0, 2) with an arm of (3, 0, 0) adds (0, 6, 0).
    info->velocity = b->GetLinearVelocity() + b->GetAngularVelocity().Cross(info->position);
}

void vxPhysics_AF::ApplyImpulse(int id, const vxVec3& point, const vxVec3& impulse) {
    // Comparing squares saves a root. With a threshold of 100 an impulse of (60, 80, 0) has 10000
    // against 10000 and is applied; a shorter one is dropped without waking the figure.
    if (!ValidBodyId(id) || noImpact || impulse.LengthSqr() < impulseThreshold * impulseThreshold) {
        return;
    }
    vxAFBody* b = bodies[id];
    const float invMass = liquid ? b->invLiquidMass : b->invMass;
    const vxVec3 linear = b->GetLinearVelocity() + impulse * invMass;
    // The world inverse inertia is symmetric: the row-vector product is the column one.
    const vxVec3 angular =
        b->GetAngularVelocity() + (point - b->current->worldOrigin).Cross(impulse) * InverseWorldInertia(b);
    // Elements 0 to 2 are the linear velocity and 3 to 5 the angular one. Both new values are
    // complete before the first is written, so neither is worked out from a half-changed state.
    vxVec6& v = b->current->spatialVelocity;
    for (int i = 0; i < 3; i++) {
        v[i] = linear[i];
        v[3 + i] = angular[i];
    }
    // A figure at rest takes no step, so without this the new velocity would have no effect.
    Activate();
}

// There is no threshold as in ApplyImpulse: a force of any size wakes the figure. The velocity is
// not changed here; the force is handed to the body.
void vxPhysics_AF::AddForce(int id, const vxVec3& point, const vxVec3& force) {
    if (noImpact || !ValidBodyId(id)) {
        return;
    }
    bodies[id]->AddForce(point, force);
    Activate();
}

// atRest is -1 while the figure moves and otherwise the game time at which it came to rest, so 0
// counts as rest as well.
bool vxPhysics_AF::IsAtRest() const { return current.atRest >= 0; }

int vxPhysics_AF::GetRestStartTime() const { return current.atRest; }

// noImpact decides first. After that a free figure can be pushed, and one with a master only if
// forcePushable is set.
bool vxPhysics_AF::IsPushable() const {
    if (noImpact) {
        return false;
    }
    return masterBody ? forcePushable : true;
}

// The figure's state and the states of its bodies belong together as one moment. RestoreState goes
// back to it, and SetPushed measures the movement since.
void vxPhysics_AF::SaveState() {
    saved = current;
    for (int i = 0; i < bodies.Num(); i++) {
        bodies[i]->saved = *bodies[i]->current;
    }
}

void vxPhysics_AF::RestoreState() {
    current = saved;
    for (int i = 0; i < bodies.Num(); i++) {
        *bodies[i]->current = bodies[i]->saved;
    }
    // The contacts belonged to the positions just given up, so they are found again for the
    // restored ones.
    EvaluateContacts();
}

//===============================================================================================
// Placement
//===============================================================================================

void vxPhysics_AF::TranslateWorldConstraints(const vxVec3& translation) {
    // Unlike Translate this pays no heed to worldConstraintsLocked. SetMaster uses it to change
    // the space the data is expressed in, which locked constraints need as well.
    for (int i = 0; i < constraints.Num(); i++) {
        if (!constraints[i]->body2) {
            constraints[i]->Translate(translation);
        }
    }
}

// The turning counterpart, under the same rule. SetMaster calls the two in opposite orders when it
// binds and when it releases.
void vxPhysics_AF::RotateWorldConstraints(const vxRotation& rotation) {
    for (int i = 0; i < constraints.Num(); i++) {
        if (!constraints[i]->body2) {
            constraints[i]->Rotate(rotation);
        }
    }
}

// Moves the whole figure so that its first body lands on newOrigin, which is in master space when
// bound. With an unturned master at (100, 0, 0), the value (0, 0, 8) means (100, 0, 8); a first
// body at (90, 0, 8) then shifts the figure by (10, 0, 0).
void vxPhysics_AF::SetOrigin(const vxVec3& newOrigin, int) {
    if (!bodies.Num()) {
        return;
    }
    vxVec3 target = newOrigin;
    if (masterBody) {
        target = masterBody->current->worldOrigin + newOrigin * masterBody->current->worldAxis;
    }
    Translate(target - bodies[0]->current->worldOrigin, -1);
}

void vxPhysics_AF::SetAxis(const vxMat3& newAxis, int) {
    if (!bodies.Num()) {
        return;
    }
    vxMat3 target = newAxis;
    if (masterBody) {
        target = newAxis * masterBody->current->worldAxis;
    }
    // The turn from the present axis to the target: the current axis times its transpose is the
    // identity, so the current axis times this product is the target.
    vxRotation rotation = (bodies[0]->current->worldAxis.Transpose() * target).ToRotation();
    // Turning about the first body's origin leaves that body in its place while the others swing
    // round it.
    rotation.SetOrigin(bodies[0]->current->worldOrigin);
    Rotate(rotation, -1);
}

void vxPhysics_AF::Translate(const vxVec3& translation, int) {
    // Locked constraints stay where they are while the bodies move. The others all get the call,
    // and those with a body2 are left to ignore it, as the limits do.
    if (!worldConstraintsLocked) {
        for (int i = 0; i < constraints.Num(); i++) {
            constraints[i]->Translate(translation);
        }
    }
    for (int i = 0; i < bodies.Num(); i++) {
        bodies[i]->current->worldOrigin += translation;
    }
    Activate();
    // The clip models are linked with positions of their own; without this, clip queries would
    // still find the figure at its old place.
    UpdateClipModels();
}

void vxPhysics_AF::Rotate(const vxRotation& rotation, int) {
    if (!worldConstraintsLocked) {
        for (int i = 0; i < constraints.Num(); i++) {
            constraints[i]->Rotate(rotation);
        }
    }
    const vxMat3& m = rotation.ToMat3();
    for (int i = 0; i < bodies.Num(); i++) {
        vxAFBodyState* s = bodies[i]->current;
        // The position turns about the rotation's origin, the axis takes the matrix alone.
        // spatialVelocity is not turned, so a moving body keeps its direction of travel in the
        // world.
        s->worldOrigin = (s->worldOrigin - rotation.GetOrigin()) * m + rotation.GetOrigin();
        s->worldAxis = s->worldAxis * m;
    }
    Activate();
    UpdateClipModels();
}

// Refers to the live state, unlike the velocity getters: the value changes as the body moves, so
// copy it to remember a position. An id that names no body gives the zero vector.
const vxVec3& vxPhysics_AF::GetOrigin(int id) const {
    return ValidBodyId(id) ? bodies[id]->current->worldOrigin : zeroVector;
}

const vxMat3& vxPhysics_AF::GetAxis(int id) const {
    return ValidBodyId(id) ? bodies[id]->current->worldAxis : mat3Identity;
}

// Replaces the linear half and leaves the spin alone; SetAngularVelocity does the reverse. Both
// wake the figure.
void vxPhysics_AF::SetLinearVelocity(const vxVec3& velocity, int id) {
    if (!ValidBodyId(id)) {
        return;
    }
    vxVec6& v = bodies[id]->current->spatialVelocity;
    v[0] = velocity.x;
    v[1] = velocity.y;
    v[2] = velocity.z;
    Activate();
}

void vxPhysics_AF::SetAngularVelocity(const vxVec3& velocity, int id) {
    if (!ValidBodyId(id)) {
        return;
    }
    vxVec6& v = bodies[id]->current->spatialVelocity;
    v[3] = velocity.x;
    v[4] = velocity.y;
    v[5] = velocity.z;
    Activate();
}

const vxVec3& vxPhysics_AF::GetLinearVelocity(int id) const {
    if (!ValidBodyId(id)) {
        return zeroVector;
    }
    linearVelocityResult = bodies[id]->GetLinearVelocity();
    return linearVelocityResult;
}

const vxVec3& vxPhysics_AF::GetAngularVelocity(int id) const {
    if (!ValidBodyId(id)) {
        return zeroVector;
    }
    angularVelocityResult = bodies[id]->GetAngularVelocity();
    return angularVelocityResult;
}

//===============================================================================================
// Clip queries and clip models
//===============================================================================================

bool vxPhysics_AF::ClipTranslation(vxTraceResult& results, const vxVec3& translation, const vxClipModel* model) const {
    // 1 means the way is free. The loop lowers it to the smallest fraction found, as the figure
    // can go no further than its most hindered body.
    results.fraction = 1.0f;
    for (int i = 0; i < bodies.Num(); i++) {
        const vxAFBody* b = bodies[i];
        if (!b->clipModel->IsTraceModel()) {
            continue;
        }
        const vxAFBodyState* s = b->current;
        vxTraceResult trace;
        // A given model is the sole obstacle tested; without one the sweep goes through the clip
        // world.
        if (model) {
            gameLocal->clip.TranslationModel(trace, s->worldOrigin, s->worldOrigin + translation, b->clipModel,
                                             s->worldAxis, clipMask, model->Handle(), model->GetOrigin(),
                                             model->GetAxis());
        } else {
            gameLocal->clip.Translation(trace, s->worldOrigin, s->worldOrigin + translation, b->clipModel, s->worldAxis,
                                        clipMask, self);
        }
        // The strict comparison keeps the earlier body when two are stopped at the same fraction.
        if (trace.fraction < results.fraction) {
            results = trace;
        }
    }
    // The trace ends where the body that hit ends; this replaces it with the place of the first
    // body, which stands for the figure. With that body at the origin, a translation of (40, 0, 0)
    // and a fraction of 0.25, endpos is (10, 0, 0).
    if (bodies.Num()) {
        results.endpos = bodies[0]->current->worldOrigin + translation * results.fraction;
        results.endAxis = bodies[0]->current->worldAxis;
    } else {
        // With no bodies nothing can be hit, and the figure counts as starting from the world
        // origin.
        results.endpos = translation;
        results.endAxis = mat3Identity;
    }
    return results.fraction < 1.0f;
}

bool vxPhysics_AF::ClipRotation(vxTraceResult& results, const vxRotation& rotation, const vxClipModel* model) const {
    // The same search as in ClipTranslation. The bodies turn about the rotation's origin and not
    // their own, so the figure keeps its shape during the sweep.
    results.fraction = 1.0f;
    for (int i = 0; i < bodies.Num(); i++) {
        const vxAFBody* b = bodies[i];
        if (!b->clipModel->IsTraceModel()) {
            continue;
        }
        const vxAFBodyState* s = b->current;
        vxTraceResult trace;
        if (model) {
            gameLocal->clip.RotationModel(trace, s->worldOrigin, rotation, b->clipModel, s->worldAxis, clipMask,
                                          model->Handle(), model->GetOrigin(), model->GetAxis());
        } else {
            gameLocal->clip.Rotation(trace, s->worldOrigin, rotation, b->clipModel, s->worldAxis, clipMask, self);
        }
        if (trace.fraction < results.fraction) {
            results = trace;
        }
    }
    if (bodies.Num()) {
        // Cuts the turn down to the part that was free: 90 degrees stopped at 0.5 becomes 45. The
        // first body's end position and axis follow from this shorter turn.
        vxRotation partial = rotation;
        partial.SetAngle(rotation.GetAngle() * results.fraction);
        const vxAFBodyState* first = bodies[0]->current;
        results.endpos = (first->worldOrigin - partial.GetOrigin()) * partial.ToMat3() + partial.GetOrigin();
        results.endAxis = first->worldAxis * partial.ToMat3();
    }
    return results.fraction < 1.0f;
}

int vxPhysics_AF::ClipContents(const vxClipModel* model) const {
    int contents = 0;
    for (int i = 0; i < bodies.Num(); i++) {
        const vxAFBody* b = bodies[i];
        if (!b->clipModel->IsTraceModel()) {
            continue;
        }
        const vxAFBodyState* s = b->current;
        if (model) {
            // A mask of -1 has all bits set, so contents of any kind are reported, not just those
            // in clipMask.
            contents |= gameLocal->clip.ContentsModel(s->worldOrigin, b->clipModel, s->worldAxis, -1, model->Handle(),
                                                      model->GetOrigin(), model->GetAxis());
        } else {
            contents |= gameLocal->clip.Contents(s->worldOrigin, b->clipModel, s->worldAxis, -1, nullptr);
        }
    }
    return contents;
}

void vxPhysics_AF::DisableClip() {
    for (int i = 0; i < bodies.Num(); i++) {
        bodies[i]->clipModel->Disable();
    }
}

void vxPhysics_AF::EnableClip() {
    for (int i = 0; i < bodies.Num(); i++) {
        bodies[i]->clipModel->Enable();
    }
}

void vxPhysics_AF::UnlinkClip() {
    for (int i = 0; i < bodies.Num(); i++) {
        bodies[i]->clipModel->Unlink();
    }
}

// Linking needs the present positions, so it is the same work as an update.
void vxPhysics_AF::LinkClip() { UpdateClipModels(); }

void vxPhysics_AF::UpdateClipModels() {
    for (int i = 0; i < bodies.Num(); i++) {
        vxAFBody* b = bodies[i];
        // The model's own id is passed back in and stays as it was, while origin and axes come
        // from the current state. Code that writes the states directly, as Translate and
        // ReadFromSnapshot do, has to call this afterwards.
        b->clipModel->Link(gameLocal->clip, self, b->clipModel->GetId(), b->current->worldOrigin,
                           b->current->worldAxis);
    }
}

//===============================================================================================
// Master and pushes
//===============================================================================================

void vxPhysics_AF::SetMaster(vxEntity* master, bool) {
    if (master) {
        // The entity answers with the position of the master it is bound to.
        vxVec3 masterOrigin;
        vxMat3 masterAxis;
        if (self) {
            self->GetMasterPosition(masterOrigin, masterAxis);
        } else {
            // Without an entity to ask, the master counts as standing unturned at the world
            // origin.
            masterOrigin.Zero();
            masterAxis.Identity();
        }
        // The constraints are converted on the first bind alone. In a figure already bound they
        // are in master space, and converting again would shift them twice; such a call just
        // refreshes the master's position below.
        if (!masterBody) {
            masterBody = new vxAFBody();
            // World-bound constraints now hold their data in master space.
            TranslateWorldConstraints(-masterOrigin);
            // World to local takes this order, first the shift and then the inverse turn. With an
            // unturned master at (100, 0, 0), an apex at (110, 0, 0) becomes (10, 0, 0).
            RotateWorldConstraints(masterAxis.Transpose().ToRotation());
            Activate();
        }
        masterBody->current->worldOrigin = masterOrigin;
        masterBody->current->worldAxis = masterAxis;
    } else if (masterBody) {
        // Undoes the conversion in reverse, turn before shift, with the last known pose of the
        // master, so the constraints stay where it carried them. The pose is inside masterBody, so
        // the delete has to come after.
        RotateWorldConstraints(masterBody->current->worldAxis.ToRotation());
        TranslateWorldConstraints(masterBody->current->worldOrigin);
        delete masterBody;
        masterBody = nullptr;
        Activate();
    }
}

void vxPhysics_AF::SetPushed(int deltaTime) {
    if (!bodies.Num()) {
        return;
    }
    const vxAFBody* b = bodies[0];
    // The turn since the last SaveState, which must have run before the figure was moved. The
    // first body stands for the whole figure.
    const vxRotation rotation = (b->saved.worldAxis.Transpose() * b->current->worldAxis).ToRotation();
    // Turns milliseconds into a rate per second: 16 gives 62.5, so a shift of 2 units counts as
    // 125 units a second. deltaTime must not be zero.
    const float k = 1.0f / (deltaTime * 0.001f);
    const vxVec3 linear = (b->current->worldOrigin - b->saved.worldOrigin) * k;
    // The angle goes from degrees to radians. The minus changes from the sense of vxRotation to
    // that of the angular velocities here, for which omega cross arm is the velocity.
    const vxVec3 angular = rotation.GetVec() * (-(rotation.GetAngle() * AF_DEG2RAD)) * k;
    for (int i = 0; i < 3; i++) {
        // Adds to what is already there, so several pushes sum up.
        current.pushVelocity[i] += linear[i];
        current.pushVelocity[3 + i] += angular[i];
    }
}

// The figure has one push velocity, so the body id makes no difference.
const vxVec3& vxPhysics_AF::GetPushedLinearVelocity(int) const {
    pushedLinearResult.Set(current.pushVelocity[0], current.pushVelocity[1], current.pushVelocity[2]);
    return pushedLinearResult;
}

const vxVec3& vxPhysics_AF::GetPushedAngularVelocity(int) const {
    pushedAngularResult.Set(current.pushVelocity[3], current.pushVelocity[4], current.pushVelocity[5]);
    return pushedAngularResult;
}

//===============================================================================================
// Network snapshot
//===============================================================================================

void vxPhysics_AF::WriteToSnapshot(vxBitMsgDelta& msg) const {
    // Velocities are sent as differences from a packed zero. Both sides can work out that base, so
    // no earlier snapshot is needed.
    const int zeroBits = PackVelocity(0.0f);
    msg.WriteBits(current.atRest, 32);
    // Times, positions and quaternion parts go as full 32-bit patterns and arrive as they were;
    // the velocities are the values cut to 16 bits.
    msg.WriteBits(FloatBits(current.noMoveElapsed), 32);
    msg.WriteBits(FloatBits(current.activeTime), 32);
    for (int i = 0; i < 6; i++) {
        msg.WriteDelta(zeroBits, PackVelocity(current.pushVelocity[i]), AF_VELOCITY_TOTAL_BITS);
    }
    // A figure of 300 bodies sends its first 255, and the reader leaves the others as they are.
    const int num = bodies.Num() < AF_MAX_SNAPSHOT_BODIES ? bodies.Num() : AF_MAX_SNAPSHOT_BODIES;
    msg.WriteBits(num, 8);
    for (int i = 0; i < num; i++) {
        const vxAFBodyState* s = bodies[i]->current;
        // Three components are enough for a unit quaternion, as the fourth follows from its length
        // when the reader builds the matrix.
        const vxCQuat quat = s->worldAxis.ToCQuat();
        for (int k = 0; k < 3; k++) {
            msg.WriteBits(FloatBits(s->worldOrigin[k]), 32);
        }
        msg.WriteBits(FloatBits(quat.x), 32);
        msg.WriteBits(FloatBits(quat.y), 32);
        msg.WriteBits(FloatBits(quat.z), 32);
        for (int k = 0; k < 6; k++) {
            msg.WriteDelta(zeroBits, PackVelocity(s->spatialVelocity[k]), AF_VELOCITY_TOTAL_BITS);
        }
    }
}

// Reads the sent number of body records whatever the figure holds, so that a client whose
// figure differs still leaves the bits of later entities where they belong.
void vxPhysics_AF::ReadFromSnapshot(vxBitMsgDelta& msg) {
    const int zeroBits = PackVelocity(0.0f);
    // A value that is not finite clears this and leads to a warning at the end. Returning early
    // instead would leave the rest of the figure's bits unread.
    bool valid = true;
    const int atRest = msg.ReadBits(32);
    const float noMoveElapsed = BitsFloat(msg.ReadBits(32));
    const float activeTime = BitsFloat(msg.ReadBits(32));
    vxVec6 push;
    for (int i = 0; i < 6; i++) {
        push[i] = UnpackVelocity(msg.ReadDelta(zeroBits, AF_VELOCITY_TOTAL_BITS));
        valid = valid && std::isfinite(push[i]);
    }
    // These values are taken together or not at all, so one bad number cannot leave a mix of old
    // and new state.
    if (std::isfinite(noMoveElapsed) && std::isfinite(activeTime) && valid) {
        current.atRest = atRest;
        current.noMoveElapsed = noMoveElapsed;
        current.activeTime = activeTime;
        current.pushVelocity = push;
    } else {
        valid = false;
    }

    const int num = msg.ReadBits(8);
    for (int i = 0; i < num; i++) {
        float values[6];
        for (int k = 0; k < 6; k++) {
            values[k] = BitsFloat(msg.ReadBits(32));
        }
        vxVec6 velocity;
        for (int k = 0; k < 6; k++) {
            velocity[k] = UnpackVelocity(msg.ReadDelta(zeroBits, AF_VELOCITY_TOTAL_BITS));
        }
        // The test stands after the reads, so the bits of a surplus record are used up before it
        // is dropped.
        if (i >= bodies.Num()) {
            continue;
        }
        bool finite = true;
        for (int k = 0; k < 6; k++) {
            finite = finite && std::isfinite(values[k]) && std::isfinite(velocity[k]);
        }
        // Finite components can still give an unusable matrix: 1e30 is finite, but its square
        // overflows a float. The nine elements are therefore checked too.
        const vxMat3 axis = vxCQuat(values[3], values[4], values[5]).ToMat3();
        for (int k = 0; k < 9; k++) {
            finite = finite && std::isfinite(axis[k / 3][k % 3]);
        }
        // A bad record costs its own body the update; the loop goes on and the others still get
        // theirs.
        if (!finite) {
            valid = false;
            continue;
        }
        vxAFBodyState* s = bodies[i]->current;
        s->worldOrigin.Set(values[0], values[1], values[2]);
        s->worldAxis = axis;
        s->spatialVelocity = velocity;
    }
    if (!valid) {
        gameLocal->PrintWarning("vxPhysics_AF::ReadFromSnapshot: invalid state for entity '%s'", EntityName());
    }
    UpdateClipModels();
}

//===============================================================================================
// Save game
//===============================================================================================

// The figure's record opens with its version, the form that saves the constraints' multipliers.
// Records of the earlier form open with the rest time, -1 or a game time, which no version is.
static const int AF_RECORD_VERSION = -2;

// One layout serves both current and saved, and ReadState must follow it field by field.
// lastTimeStep is part of it, though the snapshot leaves it out.
void vxPhysics_AF::WriteState(vxSaveGame* savefile, const vxAFState& state) {
    savefile->WriteInt(state.atRest);
    savefile->WriteFloat(state.noMoveElapsed);
    savefile->WriteFloat(state.activeTime);
    savefile->WriteFloat(state.lastTimeStep);
    WriteVec6(savefile, state.pushVelocity);
}

void vxPhysics_AF::ReadState(vxRestoreGame* savefile, vxAFState& state) {
    savefile->ReadInt(state.atRest);
    savefile->ReadFloat(state.noMoveElapsed);
    savefile->ReadFloat(state.activeTime);
    savefile->ReadFloat(state.lastTimeStep);
    ReadVec6(savefile, state.pushVelocity);
}

void vxPhysics_AF::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(AF_RECORD_VERSION);
    WriteState(savefile, current);
    WriteState(savefile, saved);

    // The count precedes the records so that Restore can compare it with the rebuilt figure before
    // reading a body.
    savefile->WriteInt(bodies.Num());
    for (int i = 0; i < bodies.Num(); i++) {
        bodies[i]->Save(savefile);
    }
    // The flag tells Restore whether a master record follows.
    savefile->WriteBool(masterBody != nullptr);
    if (masterBody) {
        masterBody->Save(savefile);
    }
    savefile->WriteInt(constraints.Num());
    for (int i = 0; i < constraints.Num(); i++) {
        constraints[i]->Save(savefile);
    }

    // Decides at the end of Restore whether the trees are built at once.
    savefile->WriteBool(changedAF);
    savefile->WriteFloat(linearFriction);
    savefile->WriteFloat(angularFriction);
    savefile->WriteFloat(contactFriction);
    savefile->WriteFloat(bouncyness);
    savefile->WriteFloat(totalMass);
    savefile->WriteFloat(forceTotalMass);
    savefile->WriteBool(fixedDensityBuoyancy);
    savefile->WriteFloat(liquidDensity);
    WriteVec2(savefile, suspendVelocity);
    WriteVec2(savefile, suspendAcceleration);

    // The order of this list is part of the record format and must match the addresses in Restore,
    // 19 in both. The values carry no names, so two swapped entries would load without an error.
    const float floats[] = {noMoveTime,
                            noMoveTranslation,
                            noMoveRotation,
                            minMoveTime,
                            maxMoveTime,
                            impulseThreshold,
                            timeScale,
                            timeScaleRampStart,
                            timeScaleRampEnd,
                            jointFrictionScale,
                            jointFrictionDent,
                            jointFrictionDentStart,
                            jointFrictionDentEnd,
                            jointFrictionDentScale,
                            contactFrictionScale,
                            contactFrictionDent,
                            contactFrictionDentStart,
                            contactFrictionDentEnd,
                            contactFrictionDentScale};
    for (float f : floats) {
        savefile->WriteFloat(f);
    }

    savefile->WriteBool(enableCollision);
    savefile->WriteBool(selfCollision);
    savefile->WriteBool(comeToRest);
    savefile->WriteBool(linearTime);
    savefile->WriteBool(noImpact);
    savefile->WriteBool(worldConstraintsLocked);
    savefile->WriteBool(forcePushable);
}

// Restore refuses a figure whose constraints hold a multiplier it cannot take.
vxStr vxPhysics_AF::RestoreRefusal() const {
    // The first refusal found is returned; an empty string means that no constraint objects.
    for (int i = 0; i < constraints.Num(); i++) {
        const vxStr refusal = constraints[i]->RestoreRefusal();
        if (refusal.Length()) {
            return refusal;
        }
    }
    return vxStr();
}

// The entity rebuilt the figure from its declaration first; a save of another figure is an
// error, never read into the wrong bodies or constraints.
void vxPhysics_AF::Restore(vxRestoreGame* savefile) {
    int version;
    savefile->ReadInt(version);
    // Tested before anything else is read, as another layout would put values into the wrong
    // fields. A record of the earlier form begins with -1 or a game time and so fails here.
    if (version != AF_RECORD_VERSION) {
        savefile->Error(
            "vxPhysics_AF::Restore: entity '%s' has a figure record of another version (%d, this build reads %d)",
            EntityName(), version, AF_RECORD_VERSION);
    }
    ReadState(savefile, current);
    ReadState(savefile, saved);

    int num;
    savefile->ReadInt(num);
    // The loop below reads one record for each body the figure has. With another count it would
    // run into the data that follows, or stop short of it.
    if (num != bodies.Num()) {
        savefile->Error("vxPhysics_AF::Restore: entity '%s' has %d bodies, the save holds %d", EntityName(),
                        bodies.Num(), num);
    }
    for (int i = 0; i < bodies.Num(); i++) {
        bodies[i]->Restore(savefile);
    }
    bool hasMaster;
    savefile->ReadBool(hasMaster);
    if (hasMaster) {
        // A master from before the load is replaced, not filled in; deleting null does nothing.
        delete masterBody;
        masterBody = new vxAFBody();
        masterBody->Restore(savefile);
    }
    savefile->ReadInt(num);
    if (num != constraints.Num()) {
        savefile->Error("vxPhysics_AF::Restore: entity '%s' has %d constraints, the save holds %d", EntityName(),
                        constraints.Num(), num);
    }
    for (int i = 0; i < constraints.Num(); i++) {
        // Ties the constraint to this figure before its record is read.
        constraints[i]->SetPhysics(this);
        constraints[i]->Restore(savefile);
    }

    savefile->ReadBool(changedAF);
    savefile->ReadFloat(linearFriction);
    savefile->ReadFloat(angularFriction);
    savefile->ReadFloat(contactFriction);
    savefile->ReadFloat(bouncyness);
    savefile->ReadFloat(totalMass);
    savefile->ReadFloat(forceTotalMass);
    savefile->ReadBool(fixedDensityBuoyancy);
    savefile->ReadFloat(liquidDensity);
    ReadVec2(savefile, suspendVelocity);
    ReadVec2(savefile, suspendAcceleration);

    // Addresses let one loop fill the members; their order is that of the list in Save.
    float* floats[] = {&noMoveTime,
                       &noMoveTranslation,
                       &noMoveRotation,
                       &minMoveTime,
                       &maxMoveTime,
                       &impulseThreshold,
                       &timeScale,
                       &timeScaleRampStart,
                       &timeScaleRampEnd,
                       &jointFrictionScale,
                       &jointFrictionDent,
                       &jointFrictionDentStart,
                       &jointFrictionDentEnd,
                       &jointFrictionDentScale,
                       &contactFrictionScale,
                       &contactFrictionDent,
                       &contactFrictionDentStart,
                       &contactFrictionDentEnd,
                       &contactFrictionDentScale};
    for (float* f : floats) {
        savefile->ReadFloat(*f);
    }

    savefile->ReadBool(enableCollision);
    savefile->ReadBool(selfCollision);
    savefile->ReadBool(comeToRest);
    savefile->ReadBool(linearTime);
    savefile->ReadBool(noImpact);
    savefile->ReadBool(worldConstraintsLocked);
    savefile->ReadBool(forcePushable);

    // The trees are no part of the record. A figure that had them at the save gets them now, so
    // the flag stays as saved (a figure at rest takes no step that would clear it); one that had
    // not built them yet builds them at its first step, as it would have.
    if (!changedAF) {
        BuildTrees();
        // Puts the saved value back, whatever BuildTrees leaves in the flag.
        changedAF = false;
    }
    // The body states were replaced above, so the clip models have to be linked again at the
    // restored places.
    UpdateClipModels();
}
