// The articulated figure at run time: posing the bodies from the animation, writing the
// simulated bodies back into the animator, starting and stopping, the stuck test, the "body "
// state keys, moving world constraints and the forwarders of impacts and pushes.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/math/Angles.h"
#include "core/math/JointConvert.h"
#include "core/math/Mat3Rows.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/actors/AF.h"
#include "game/anim/Anim.h"
#include "game/entities/Entity.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"

namespace {

// Carries poses both ways between an entity's animation and a figure's bodies. While the entity
// runs on other physics, SetPoseFromAnim and ChangePose place the bodies from the animated joints;
// once the figure is started, UpdateAnimation turns the bodies' places back into joint poses.
// poseTime and restStartTime keep either direction from repeating work already done.
// StartFromCurrentPose joins the two, so it has to pose before it starts. Impact queries and
// pushes first bring the bodies to the current time.
const char* const BODY_KEY_PREFIX = "body ";

// Inclusive on every axis: boxes that merely share a face count as overlapping, so x ranges 0 to
// 10 and 10 to 20 pass.
bool BoundsOverlap(const vxBounds& a, const vxBounds& b) {
    return a[1].x >= b[0].x && a[1].y >= b[0].y && a[1].z >= b[0].z && a[0].x <= b[1].x && a[0].y <= b[1].y &&
           a[0].z <= b[1].z;
}

}  // namespace

//===============================================================================================
// Posing from the animation
//===============================================================================================

bool vxAF::CanPose(vxEntity* ent, int time) const {
    if (!IsLoaded() || !ent || !ent->GetAnimator() || !ent->GetRenderEntity()) {
        return false;
    }
    // An active figure drives the entity; its bodies are not the animation's.
    return self->PhysicsObject() != &physicsObj && poseTime != time;
}

// The joint's rotation as rows of a vxMat3 (the joint matrix transposed) and its translation.
static void JointRows(const vxJointMat& joint, vxMat3Rows& axis, vxRow4& origin) {
    vxMat3Rows rows;
    LoadJointRows(joint.ToFloatPtr(), rows);
    // A source row holds three rotation terms and then one translation term. Pairing the rows here
    // gathers column 0 and column 1 of the first two rows in low, column 2 and the translations in
    // high.
    const vxRow4 low = __builtin_shufflevector(rows.r0, rows.r1, 0, 4, 1, 5);
    const vxRow4 high = __builtin_shufflevector(rows.r0, rows.r1, 2, 6, 3, 7);
    // Each result takes its third component from the third source row. The fourth lane only
    // repeats the third and carries no value of its own.
    axis.r0 = __builtin_shufflevector(low, rows.r2, 0, 1, 4, 4);
    axis.r1 = __builtin_shufflevector(low, rows.r2, 2, 3, 5, 5);
    axis.r2 = __builtin_shufflevector(high, rows.r2, 0, 1, 6, 6);
    origin = __builtin_shufflevector(high, rows.r2, 2, 3, 7, 7);
}

// The world transform of a body whose joint is where the built frame has it; a joint outside
// the frame stays at the model's origin. The same sums as the vxMat3 operators, on rows.
void vxAF::PosedBody(const vxJointMat* frame, int numJoints, const renderEntity_t* re, const vxAFJointMod& jm,
                     vxVec3& origin, vxMat3& axis) {
    vxRow4 jointOrigin = {0.0f, 0.0f, 0.0f, 0.0f};
    vxMat3Rows jointAxis;
    if (jm.jointHandle >= 0 && jm.jointHandle < numJoints) {
        JointRows(frame[jm.jointHandle], jointAxis, jointOrigin);
    } else {
        // With the identity and a zero joint origin, the body lands at jointBodyOrigin within the
        // model, and no element of the frame is read.
        RowsOf(jointAxis, mat3Identity);
    }
    vxMat3Rows renderAxis, bodyAxis;
    RowsOf(renderAxis, re->axis);
    RowsOf(bodyAxis, jm.jointBodyAxis);
    vxRow4 offset, renderOrigin;
    RowOf(offset, jm.jointBodyOrigin);
    RowOf(renderOrigin, re->origin);
    // The offset is stored in the joint's frame, so it is turned by the joint before the joint's
    // origin is added, and the sum is then turned and moved by the entity. With identity axes, a
    // joint at (10, 0, 40), an offset of (0, 0, 5) and an entity at (100, 0, 0) put the body at
    // (110, 0, 45).
    RowTimes(offset, offset, jointAxis);
    const vxRow4 inModel = jointOrigin + offset;
    vxRow4 turned;
    RowTimes(turned, inModel, renderAxis);
    origin = Vec3Of(renderOrigin + turned);
    // Row vectors multiply from the left, so the order is body in joint, joint in model, model in
    // world. PoseFromBodies undoes exactly this chain; a change to one needs the matching change
    // in the other.
    Product(bodyAxis, bodyAxis, jointAxis);
    Product(bodyAxis, bodyAxis, renderAxis);
    StoreRows(axis, bodyAxis);
}

// The animator's frame at that time, built once for all the bodies rather than asked per joint.
const vxJointMat* vxAF::PoseFrame(vxAnimator* entAnimator, int time, int& numJoints) {
    entAnimator->BuildFrame(time);
    vxJointMat* frame = nullptr;
    entAnimator->GetJointList(numJoints, frame);
    if (!entAnimator->ModelDef() || !frame) {
        // A count of zero makes PosedBody treat every joint as outside the frame, so a null frame
        // is never indexed.
        numJoints = 0;
    } else if (numJoints > entAnimator->ModelDef()->NumJoints()) {
        // The smaller of the two counts wins, which keeps joint handles within both the list and
        // the model.
        numJoints = entAnimator->ModelDef()->NumJoints();
    }
    return frame;
}

// Places the bodies without touching their velocities; ChangePose is the variant that derives
// them.
void vxAF::SetPoseFromAnim(vxEntity* ent, int time) {
    if (!CanPose(ent, time)) {
        return;
    }
    poseTime = time;
    int numJoints = 0;
    const vxJointMat* frame = PoseFrame(ent->GetAnimator(), time, numJoints);
    const renderEntity_t* re = ent->GetRenderEntity();
    for (int i = 0; i < jointMods.Num(); i++) {
        const vxAFJointMod& jm = jointMods[i];
        vxAFBody* body = physicsObj.bodies[jm.bodyId];
        PosedBody(frame, numJoints, re, jm, body->current->worldOrigin, body->current->worldAxis);
    }
    // Clip models follow here only for an active figure. StartFromCurrentPose, which poses before
    // isActive is set, updates them itself.
    if (isActive) {
        physicsObj.UpdateClipModels();
    }
}

// Needs an earlier pose to measure from: the velocity is the distance between the bodies' present
// places and the new ones over the time since poseTime.
void vxAF::ChangePose(vxEntity* ent, int time) {
    if (!CanPose(ent, time)) {
        return;
    }
    // Milliseconds become seconds, so velocities are in units per second. Poses 100 ms apart give
    // a factor of 10, and a body that moved 3 units gets a speed of 30. This must be computed
    // before poseTime is overwritten.
    const float invDelta = 1.0f / ((time - poseTime) * 0.001f);
    poseTime = time;
    int numJoints = 0;
    const vxJointMat* frame = PoseFrame(ent->GetAnimator(), time, numJoints);
    const renderEntity_t* re = ent->GetRenderEntity();
    for (int i = 0; i < jointMods.Num(); i++) {
        const vxAFJointMod& jm = jointMods[i];
        vxAFBody* body = physicsObj.bodies[jm.bodyId];
        vxVec3 origin;
        vxMat3 axis;
        PosedBody(frame, numJoints, re, jm, origin, axis);
        // The old origin is read here, so the new one may be stored only after this.
        const vxVec3 velocity = (origin - body->current->worldOrigin) * invDelta;
        // Only the first three components, the linear part, are set; the rest of the spatial
        // velocity stays as it was.
        vxVec6& v = body->current->spatialVelocity;
        v[0] = velocity.x;
        v[1] = velocity.y;
        v[2] = velocity.z;
        body->current->worldOrigin = origin;
        body->current->worldAxis = axis;
    }
    physicsObj.UpdateClipModels();
}

//===============================================================================================
// Writing the physics back
//===============================================================================================

bool vxAF::UpdateAnimation() {
    if (!IsLoaded() || !isActive || !animator || !self->GetRenderEntity()) {
        return false;
    }
    if (physicsObj.IsAtRest()) {
        // A resting figure is written back once more after it settles, then skipped. If it came to
        // rest at 4000, the first call stores 4000 and poses; later calls return false until the
        // figure has a different rest start time.
        if (restStartTime == physicsObj.GetRestStartTime()) {
            return false;  // nothing moved since the last update
        }
        restStartTime = physicsObj.GetRestStartTime();
    }
    PoseFromBodies(gameLocal->time);
    return true;
}

// AddBodyBounds on rows: the body's box placed and taken into lo to hi.
static void GatherBodyBounds(const vxAFBody* body, const vxRow4& origin, const vxMat3Rows& axis, vxRow4& lo,
                             vxRow4& hi) {
    const vxBounds& box = body->GetClipModel()->GetBounds();
    vxRow4 boxLo, boxHi, placedLo, placedHi;
    RowOf(boxLo, box[0]);
    RowOf(boxHi, box[1]);
    PlaceBoxRows(boxLo, boxHi, origin, axis, placedLo, placedHi);
    WidenRows(lo, hi, placedLo, placedHi);
}

// The same sums as the vxMat3, vxVec3 and vxBounds operators, on rows held in registers.
void vxAF::PoseFromBodies(int time) {
    vxVec3 modelOrigin;
    vxMat3 modelAxis;
    ModelFrame(modelOrigin, modelAxis);
    vxMat3Rows modelAxisT;
    // For a rotation the transpose is the inverse, so multiplying by it takes world vectors and
    // axes into the model's frame.
    RowsOf(modelAxisT, modelAxis.Transpose());
    vxRow4 modelOriginRow;
    RowOf(modelOriginRow, modelOrigin);

    animator->InitAFPose();
    vxBounds cleared;
    cleared.Clear();
    vxRow4 lo, hi;
    RowOf(lo, cleared[0]);
    RowOf(hi, cleared[1]);
    for (int i = 0; i < jointMods.Num(); i++) {
        const vxAFJointMod& jm = jointMods[i];
        const vxAFBody* body = physicsObj.bodies[jm.bodyId];
        // The body in the model's frame: the bounds and the joint are both taken from it.
        vxMat3Rows bodyAxis;
        RowsOf(bodyAxis, body->GetWorldAxis());
        Product(bodyAxis, bodyAxis, modelAxisT);
        vxRow4 bodyOrigin;
        RowOf(bodyOrigin, body->GetWorldOrigin());
        bodyOrigin -= modelOriginRow;
        RowTimes(bodyOrigin, bodyOrigin, modelAxisT);
        // Done before the joint 0 test below, so a body on the origin joint still counts towards
        // the bounds although it poses no joint.
        GatherBodyBounds(body, bodyOrigin, bodyAxis, lo, hi);
        // Joint 0 is the model's origin, which the entity's own transform carries.
        if (jm.jointHandle == 0) {
            continue;
        }
        vxMat3Rows jointAxis;
        RowsOf(jointAxis, jm.jointBodyAxis);
        // Solves PosedBody's product for the joint: the body's axis is jointBodyAxis times the
        // joint's axis, so the transposed jointBodyAxis times the body's axis gives the joint's
        // axis back.
        TransposedProduct(jointAxis, jointAxis, bodyAxis);
        vxRow4 offset;
        RowOf(offset, jm.jointBodyOrigin);
        // The offset is turned by the joint axis just recovered, then subtracted from the body's
        // origin. In the example of PosedBody, the body at (110, 0, 45) is (10, 0, 45) in the
        // model, and less (0, 0, 5) the joint is back at (10, 0, 40).
        RowTimes(offset, offset, jointAxis);
        vxMat3 axis;
        StoreRows(axis, jointAxis);
        animator->SetAFPoseJointMod(jm.jointHandle, static_cast<vxAFPoseMode>(jm.jointMod), axis,
                                    Vec3Of(bodyOrigin - offset));
    }
    vxBounds bounds(Vec3Of(lo), Vec3Of(hi));
    // A margin of 5 units on each side of the bodies' box: a height of 0 to 70 is passed on as -5
    // to 75. GetBounds returns the box without it.
    bounds[0] -= vxVec3(5, 5, 5);
    bounds[1] += vxVec3(5, 5, 5);
    animator->FinishAFPose(modifiedAnim, bounds, time);
    animator->SetAFPoseBlendWeight(1.0f);
}

void vxAF::AddBodyBounds(const vxAFBody* body, const vxVec3& origin, const vxMat3& axis, vxBounds& bounds) {
    vxBounds bodyBounds;
    bodyBounds.FromTransformedBounds(body->GetClipModel()->GetBounds(), origin, axis);
    bounds += bodyBounds;
}

// The box is in the model's frame, not the world's, and covers just the bodies that a joint
// modification refers to.
vxBounds vxAF::GetBounds() const {
    vxBounds bounds;
    bounds.Clear();
    vxVec3 modelOrigin;
    vxMat3 modelAxis;
    ModelFrame(modelOrigin, modelAxis);
    const vxMat3 modelAxisT = modelAxis.Transpose();
    for (int i = 0; i < jointMods.Num(); i++) {
        const vxAFBody* body = physicsObj.bodies[jointMods[i].bodyId];
        AddBodyBounds(body, (body->GetWorldOrigin() - modelOrigin) * modelAxisT, body->GetWorldAxis() * modelAxisT,
                      bounds);
    }
    return bounds;
}

//===============================================================================================
// Starting and stopping
//===============================================================================================

void vxAF::Start() {
    if (!IsLoaded() || !animator) {
        return;
    }
    // Channels and joint modifications are cleared so that the pose written from the bodies is not
    // mixed with animation still playing.
    animator->ClearAllChannels(gameLocal->time, 0);
    animator->ClearJointMods();
    // Once this is the entity's physics object, CanPose refuses, so any pose taken from the
    // animation has to be set before this call.
    self->ReplacePhysicsObject(&physicsObj);
    physicsObj.EnableClip();
    physicsObj.Activate();
    isActive = true;
}

void vxAF::StartFromCurrentPose(int inheritVelocityTime) {
    if (!IsLoaded()) {
        return;
    }
    if (inheritVelocityTime > 0) {
        // The bodies take the velocity of the last that-many milliseconds of animation.
        physicsObj.PutToRest();
        // Two poses are needed for a velocity: the first places the bodies in the past, the second
        // moves them to the present and divides by the time between. The first also sets poseTime
        // back, so the second is not skipped even if the figure was already posed for this frame.
        SetPoseFromAnim(self, gameLocal->time - inheritVelocityTime);
        ChangePose(self, gameLocal->time);
    } else {
        SetPoseFromAnim(self, gameLocal->time);
    }
    physicsObj.UpdateClipModels();
    // Runs while the bodies can still be shifted unseen: the push out of solids comes before the
    // figure starts and before the first pose is written back and presented.
    TestSolid();
    Start();
    UpdateAnimation();
    self->UpdateModel();
    self->Present();
}

// Clearing isActive ends UpdateAnimation's write-back. The entity's physics object is not changed
// here, so as long as it is still this figure's, CanPose goes on refusing.
void vxAF::Stop() {
    physicsObj.UnlinkClip();
    isActive = false;
}

void vxAF::Rest() { physicsObj.PutToRest(); }

// Besides reporting, it moves the stuck bodies; const covers only the figure itself, not the body
// states reached through pointers. With af_testSolid off nothing is tested or moved.
bool vxAF::TestSolid() const {
    if (!IsLoaded() || !af_testSolid.GetBool()) {
        return false;
    }
    bool stuck = false;
    for (int i = 0; i < physicsObj.bodies.Num(); i++) {
        vxAFBody* body = physicsObj.bodies[i];
        vxAFBodyState* state = body->current;
        vxTraceResult trace;
        // Start and end are the same point, so this asks whether the body is in something solid
        // where it stands.
        if (!gameLocal->clip.Translation(trace, state->worldOrigin, state->worldOrigin, body->GetClipModel(),
                                         state->worldAxis, body->clipMask, self)) {
            continue;
        }
        const vxVec3 normal = trace.c.normal;
        const float depth = std::fabs(trace.c.point * normal - trace.c.dist);
        // The push goes along the contact normal by the depth plus 8 units: a body 2 units deep
        // moves 10. Each body is moved at most once per call.
        state->worldOrigin += normal * (depth + 8.0f);
        gameLocal->PrintDeveloperMessage("%s: body '%s' stuck in %d (normal = %.2f %.2f %.2f, depth = %.2f)",
                                         self->Name(), body->GetName().c_str(), trace.c.contents, normal.x, normal.y,
                                         normal.z, depth);
        stuck = true;
    }
    return stuck;
}

//===============================================================================================
// State keys
//===============================================================================================

void vxAF::SaveState(vxDict& args) const {
    for (int i = 0; i < jointMods.Num(); i++) {
        const vxAFBody* body = physicsObj.GetBody(jointMods[i].bodyId);
        vxStr key = BODY_KEY_PREFIX;
        key += body->GetName().c_str();
        vxStr value = body->GetWorldOrigin().ToString(8);
        value += " ";
        value += body->GetWorldAxis().ToAngles().ToString(8);
        args.Set(key.c_str(), value.c_str());
    }
}

// Each key stands alone: an unknown body or a bad value gives a warning and leaves that body where
// it was, while the other keys still apply. Velocities are not part of the state.
void vxAF::LoadState(const vxDict& args) {
    const int prefixLength = static_cast<int>(std::strlen(BODY_KEY_PREFIX));
    for (const vxKeyValue* kv = args.MatchPrefix(BODY_KEY_PREFIX); kv; kv = args.MatchPrefix(BODY_KEY_PREFIX, kv)) {
        const vxStr& key = kv->GetKey();
        vxStr bodyName;
        // Drops the five characters of the prefix, so "body head" looks up the body "head".
        key.Right(key.Length() - prefixLength, bodyName);
        vxAFBody* body = physicsObj.GetBodyByName(bodyName.c_str());
        if (!body) {
            gameLocal->PrintWarning("Unknown body part %s in articulated figure %s", bodyName.c_str(), name.c_str());
            continue;
        }
        vxVec3 origin;
        vxAngles angles;
        // The numbers go to locals first, so a value that breaks off, such as "1 2 3 0 90" with
        // five numbers, never leaves a body half updated. Text after the sixth number is ignored.
        if (std::sscanf(kv->GetValue().c_str(), "%f %f %f %f %f %f", &origin.x, &origin.y, &origin.z, &angles.pitch,
                        &angles.yaw, &angles.roll) != 6) {
            gameLocal->PrintWarning("Body part %s in articulated figure %s needs six numbers: '%s'", bodyName.c_str(),
                                    name.c_str(), kv->GetValue().c_str());
            continue;
        }
        // A NaN place once went to the physics and the clip models as it was.
        const float values[6] = {origin.x, origin.y, origin.z, angles.pitch, angles.yaw, angles.roll};
        // The count above does not catch this case, as sscanf also reads "nan" and "inf" as
        // numbers.
        bool finite = true;
        for (float value : values) {
            finite = finite && std::isfinite(value);
        }
        if (!finite) {
            gameLocal->PrintWarning("Body part %s in articulated figure %s needs finite numbers: '%s'",
                                    bodyName.c_str(), name.c_str(), kv->GetValue().c_str());
            continue;
        }
        body->current->worldOrigin = origin;
        body->current->worldAxis = angles.ToMat3();
    }
    // Once after the loop is enough, since the loop changes only body states and the clip models
    // are then brought to them together.
    physicsObj.UpdateClipModels();
}

//===============================================================================================
// World constraints and forwarders
//===============================================================================================

void vxAF::SetConstraintPosition(const char* constraintName, const vxVec3& pos) {
    vxAFConstraint* constraint = physicsObj.GetConstraintByName(constraintName);
    if (!constraint) {
        gameLocal->PrintWarning("can't find a constraint with the name '%s'", constraintName);
        return;
    }
    // A second body means the constraint joins two parts of the figure; only one tied to the world
    // can be moved.
    if (constraint->GetBody2()) {
        gameLocal->PrintWarning("constraint '%s' does not bind to another entity", constraintName);
        return;
    }
    vxVec3 anchor;
    // GetAnchor is called on the concrete classes, so the type decides the cast. A new constraint
    // type needs its own case here, or it ends in the warning.
    switch (constraint->GetType()) {
        case AF_CONSTRAINT_BALLANDSOCKETJOINT:
            anchor = static_cast<vxAFConstraint_BallAndSocketJoint*>(constraint)->GetAnchor();
            break;
        case AF_CONSTRAINT_UNIVERSALJOINT:
            anchor = static_cast<vxAFConstraint_UniversalJoint*>(constraint)->GetAnchor();
            break;
        case AF_CONSTRAINT_HINGE: anchor = static_cast<vxAFConstraint_Hinge*>(constraint)->GetAnchor(); break;
        default: gameLocal->PrintWarning("cannot set the constraint position for '%s'", constraintName); return;
    }
    // Translate takes a distance, not a place: from an anchor at (40, 0, 20) to a position of (50,
    // 0, 20) it is given (10, 0, 0).
    constraint->Translate(pos - anchor);
}

int vxAF::ForwardedBody(int id) {
    // Brings the bodies to where the animation shows them now, so the world-space point of the
    // impact is measured against current places. It does nothing when the figure drives the entity
    // or was already posed for this time.
    SetPoseFromAnim(self, gameLocal->time);
    const int body = BodyNumForClipId(id);
    // Callers index with the result, so every number outside the body list becomes -1, which they
    // test for.
    return body >= 0 && body < physicsObj.bodies.Num() ? body : -1;
}

void vxAF::GetImpactInfo(vxEntity*, int id, const vxVec3& point, vxImpactInfo* info) {
    const int body = ForwardedBody(id);
    if (body < 0) {
        // An inverse mass and inertia of zero stand for something that cannot be moved, and
        // filling every field keeps the caller from reading unset values.
        info->invMass = 0.0f;
        info->invInertiaTensor.Zero();
        info->position.Zero();
        info->velocity.Zero();
        return;
    }
    physicsObj.GetImpactInfo(body, point, info);
}

void vxAF::ApplyImpulse(vxEntity*, int id, const vxVec3& point, const vxVec3& impulse) {
    const int body = ForwardedBody(id);
    // Squared lengths are compared to spare a square root. With a threshold of 10, an impulse of
    // length 6 is dropped as 36 is below 100; one of exactly 10 passes.
    if (body < 0 || physicsObj.noImpact ||
        impulse.LengthSqr() < physicsObj.impulseThreshold * physicsObj.impulseThreshold) {
        return;
    }
    physicsObj.ApplyImpulse(body, point, impulse);
    // Wakes a resting figure, which would otherwise not respond to the push.
    physicsObj.Activate();
}

// Unlike ApplyImpulse there is no threshold, so even a small force wakes the figure; noImpact
// still blocks it.
void vxAF::AddForce(vxEntity*, int id, const vxVec3& point, const vxVec3& force) {
    const int body = ForwardedBody(id);
    if (body < 0 || physicsObj.noImpact) {
        return;
    }
    physicsObj.AddForce(body, point, force);
    physicsObj.Activate();
}

// Returns the number of entries filled in. Entries are per clip model, so an entity with several
// touching models can appear more than once.
int vxAF::GetTouchingEntities(afTouch_t* touchList, int maxTouch) {
    if (!IsLoaded() || !touchList || maxTouch <= 0) {
        return 0;
    }
    vxClipModel* clipModels[AF_MAX_TOUCH_CLIP_MODELS];
    // One query over the whole figure's box collects the candidates, at most
    // AF_MAX_TOUCH_CLIP_MODELS, which each body is then tested against.
    const int numClipModels =
        gameLocal->clip.ClipModelsTouchingBounds(physicsObj.GetAbsBounds(), -1, clipModels, AF_MAX_TOUCH_CLIP_MODELS);
    int numTouching = 0;
    for (int i = 0; i < jointMods.Num(); i++) {
        vxAFBody* body = physicsObj.GetBody(jointMods[i].bodyId);
        const vxClipModel* bodyModel = body->GetClipModel();
        for (int j = 0; j < numClipModels; j++) {
            vxClipModel* cm = clipModels[j];
            // The cheap tests come first: models already listed, the figure's own entity, models
            // that are not trace models and boxes apart from this body's never reach the exact
            // contents test below.
            if (!cm || cm->GetEntity() == self || !cm->IsTraceModel() ||
                !BoundsOverlap(bodyModel->GetAbsBounds(), cm->GetAbsBounds())) {
                continue;
            }
            if (!gameLocal->clip.ContentsModel(body->GetWorldOrigin(), bodyModel, body->GetWorldAxis(), -1,
                                               cm->Handle(), cm->GetOrigin(), cm->GetAxis())) {
                continue;
            }
            // The list is the caller's: never past its capacity.
            if (numTouching >= maxTouch) {
                return numTouching;
            }
            touchList[numTouching].touchedEnt = cm->GetEntity();
            touchList[numTouching].touchedClipModel = cm;
            touchList[numTouching].touchedByBody = body;
            numTouching++;
            // The model is credited to the first body that touches it, in the order of the joint
            // modifications; the null makes later bodies pass over it.
            clipModels[j] = nullptr;  // each clip model once
        }
    }
    return numTouching;
}
