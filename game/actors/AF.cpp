// The articulated figure of an entity: loading, bind constraints, posing and run-time services.
#include "game/actors/AF.h"

#include "game/physics/Physics.h"

vxAF::vxAF()
    : self(nullptr),
      animator(nullptr),
      modifiedAnim(0),
      baseOrigin(0, 0, 0),
      poseTime(-1),
      restStartTime(-1),
      isLoaded(false),
      isActive(false),
      hasBindConstraints(false) {
    baseAxis.Identity();
    jointMods.SetGranularity(16);
    jointBody.SetGranularity(16);
}

vxAF::~vxAF() {}

bool vxAF::Load(vxEntity*, const char*) { return false; }

void vxAF::AddBindConstraints() {}

void vxAF::RemoveBindConstraints() {}

void vxAF::Save(vxSaveGame*) const {}

void vxAF::Restore(vxRestoreGame*) {}

int vxAF::BodyNumForClipId(int id) const { return id >= 0 ? id : 0; }

void vxAF::GetPhysicsToVisualTransform(vxVec3& origin, vxMat3& axis) const {
    origin = -baseOrigin;
    axis = baseAxis.Transpose();
}

void vxAF::SetPoseFromAnim(vxEntity*, int) {}

void vxAF::ChangePose(vxEntity*, int) {}

bool vxAF::UpdateAnimation() { return false; }

vxBounds vxAF::GetBounds() const {
    vxBounds bounds;
    bounds.Clear();
    return bounds;
}

void vxAF::Start() {}

void vxAF::StartFromCurrentPose(int) {}

void vxAF::Stop() {}

void vxAF::Rest() {}

bool vxAF::TestSolid() const { return false; }

void vxAF::SaveState(vxDict&) const {}

void vxAF::LoadState(const vxDict&) {}

void vxAF::SetConstraintPosition(const char*, const vxVec3&) {}

void vxAF::GetImpactInfo(vxEntity*, int, const vxVec3&, vxImpactInfo* info) {
    info->invMass = 0.0f;
    info->invInertiaTensor.Zero();
    info->position.Zero();
    info->velocity.Zero();
}

void vxAF::ApplyImpulse(vxEntity*, int, const vxVec3&, const vxVec3&) {}

void vxAF::AddForce(vxEntity*, int, const vxVec3&, const vxVec3&) {}

int vxAF::GetTouchingEntities(afTouch_t*, int) { return 0; }

void vxAF::SetBase(vxAFBody*, const vxJointMat*) {}

void vxAF::AddBody(vxAFBody*, const vxJointMat*, const char*, vxAFJointModType) {}

bool vxAF::LoadBody(const vxDeclAFBody*, const vxJointMat*) { return false; }

bool vxAF::LoadConstraint(const vxDeclAFConstraint*) { return false; }

void vxAF::ModelFrame(vxVec3& origin, vxMat3& axis) const {
    origin = baseOrigin;
    axis = baseAxis;
}
