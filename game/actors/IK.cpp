// The leg and arm solvers: rest-pose measurements at Init, the two-bone solve and the bone
// frames, the walk's floor-following with smoothing, pivot and waist clearances, and the reach.
#include "game/actors/IK.h"

#include <cmath>

#include "core/geometry/TraceModel.h"
#include "core/lib/Str.h"
#include "core/math/JointTransform.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/anim/Anim.h"
#include "game/entities/Entity.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "renderer/Model.h"

namespace {

// Solid and "ikclip".
const int IK_TRACE_CONTENTS = 1 | 64;
// Turn, in degrees either way from the stored yaw, up to which UpdatePivot keeps the same foot
// pinned; beyond it a new pin is taken.
const float IK_PIVOT_KEEP_DEGREES = 30.0f;
// Drawn only while ik_debug is on: limb bones in red, bend directions in green, the foot polygon
// at the end of its floor trace in blue.
const vxVec4 IK_DEBUG_LEG(1, 0, 0, 1);
const vxVec4 IK_DEBUG_DIR(0, 1, 0, 1);
const vxVec4 IK_DEBUG_FOOT(0, 0, 1, 1);

const char* OriginText(const vxEntity* ent) {
    const vxPhysics* phys = ent->PhysicsObject();
    // The entity may have no physics object yet when a warning is printed, so the zero vector is
    // shown instead.
    return phys ? phys->GetOrigin().ToString(0) : vxVec3(0, 0, 0).ToString(0);
}

// A spawn key of limb n: the prefix and the number.
struct LimbKey {
    // Prefix "ik_foot" and number 1 give "ik_foot1". The text lives inside the object, so a
    // temporary's .text may be used only within the expression that makes it; keep the LimbKey
    // itself if the key is needed longer.
    LimbKey(const char* prefix, int n) { vxStr::snPrintf(text, sizeof(text), "%s%d", prefix, n); }
    char text[64];
};

// Heights grow against gravity.
float Height(const vxVec3& normal, const vxVec3& point) { return -(normal * point); }

// The animated joint's model-space frame; zero and identity when the animator lacks it.
void JointFrame(vxAnimator* animator, int joint, vxVec3& origin, vxMat3& axis) {
    // Joints are sampled at gameLocal->time, so frames read during one Evaluate all belong to the
    // same moment of the animation.
    if (!animator->GetJointTransform(joint, gameLocal->time, origin, axis)) {
        origin.Zero();
        axis.Identity();
    }
}

void DebugLine(const vxVec4& color, const vxVec3& start, const vxVec3& end) {
    gameLocal->DebugLine(color, start, end, 0, false);
}

// The two end joints of one limb with the bend towards dir, measured in the rest pose.
void MeasureLimb(const vxJointMat* joints, int upper, int middle, int end, int dirJoint, vxVec3& upperForward,
                 vxVec3& middleForward, float& upperLength, float& lowerLength, vxMat3& upperToJoint,
                 vxMat3& lowerToJoint) {
    const vxVec3 upperPos = joints[upper].ToVec3();
    const vxVec3 middlePos = joints[middle].ToVec3();
    const vxVec3 endPos = joints[end].ToVec3();
    const vxMat3 upperAxis = joints[upper].ToMat3();
    const vxMat3 middleAxis = joints[middle].ToMat3();
    // Without a direction joint the limb bends towards the model's x axis. A direction joint gives
    // the bend by its position relative to the knee or elbow, not by its own axis.
    const vxVec3 dir = dirJoint >= 0 ? joints[dirJoint].ToVec3() - middlePos : vxVec3(1, 0, 0);
    // Multiplying by the transposed joint axis stores the bend direction in the joint's own space.
    // Evaluate multiplies it by the animated joint axis and the model axis to get it back in world
    // space, so the bend follows the animation.
    upperForward = dir * upperAxis.Transpose();
    middleForward = dir * middleAxis.Transpose();
    vxMat3 bone;
    upperLength = vxIK::GetBoneAxis(upperPos, middlePos, dir, bone);
    // The constant rotation from bone frame to joint frame: upperToJoint * bone gives upperAxis
    // back. Evaluate puts the newly solved bone frame in place of the rest one and so gets the
    // joint axis that belongs to it.
    upperToJoint = upperAxis * bone.Transpose();
    lowerLength = vxIK::GetBoneAxis(middlePos, endPos, dir, bone);
    lowerToJoint = middleAxis * bone.Transpose();
}

// A joint handle of a spawn key that must name a joint; the game error "<solver>::Init: invalid
// <part> joint '<name>'" otherwise (some of the texts end in a line break).
int RequiredJoint(vxEntity* self, vxAnimator* animator, const char* key, const char* solver, const char* part,
                  bool lineBreak) {
    // A key absent from the spawn args and a name the model lacks end in the same error, because
    // only the resulting handle is tested.
    const char* jointName = self->spawnArgs.GetString(key, "");
    const int joint = animator->GetJointHandle(jointName);
    if (joint < 0) {
        gameLocal->RaiseError("%s::Init: invalid %s joint '%s'%s", solver, part, jointName, lineBreak ? "\n" : "");
    }
    return joint;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// vxIK

vxIK::vxIK()
    : initialized(false),
      jointModsSet(false),
      self(nullptr),
      animator(nullptr),
      modifiedAnim(0),
      modelOffset(0, 0, 0) {}

vxIK::~vxIK() {}

// The cvar is read on each call, so switching ik_enable takes effect without another Init.
bool vxIK::IsInitialized() const { return initialized && ik_enable.GetBool(); }

// Finds the animator and the animation to measure, and returns false with a warning when one is
// lacking. It leaves initialized alone: the derived Init sets that only after its limbs are
// measured. Self and animator may already be set when it fails.
bool vxIK::Init(vxEntity* ent, const char* anim, const vxVec3& offset) {
    if (!ent) {
        return false;
    }
    self = ent;
    animator = ent->GetAnimator();
    if (!animator || !animator->ModelDef()) {
        gameLocal->PrintWarning("vxIK::Init: IK for entity '%s' at (%s) has no model set.", ent->Name(),
                                OriginText(ent));
        return false;
    }
    if (!animator->ModelDef()->RenderModel()) {
        gameLocal->PrintWarning("vxIK::Init: IK for entity '%s' at (%s) uses default model.", ent->Name(),
                                OriginText(ent));
        return false;
    }
    if (!animator->ModelHandle()) {
        gameLocal->PrintWarning("vxIK::Init: IK for entity '%s' at (%s) has no model set.", ent->Name(),
                                OriginText(ent));
        return false;
    }
    // Animation number 0 means not found here, in BuildRestPose's caller chain and in Save, so it
    // can't stand for a real animation.
    modifiedAnim = animator->GetAnim(anim);
    if (!modifiedAnim) {
        gameLocal->PrintWarning("vxIK::Init: IK for entity '%s' at (%s) has no modified animation.", ent->Name(),
                                OriginText(ent));
        return false;
    }
    modelOffset = offset;
    return true;
}

void vxIK::Evaluate() {}

// The base knows no joints, so it only drops the flag; the derived versions also remove the
// overrides from the animator.
void vxIK::ClearJointMods() { jointModsSet = false; }

// Returns a new array the caller must free with delete[], or null with numJoints set to 0 when the
// model has no joints. The pose is model-space, taken from the first source anim of modifiedAnim,
// so Init must have succeeded first.
vxJointMat* vxIK::BuildRestPose(int& numJoints) const {
    const vxRenderModel* model = animator->ModelHandle();
    const vxModelAnim* anim = animator->AnimByNumber(modifiedAnim);
    numJoints = model->NumJoints();
    if (numJoints <= 0) {
        numJoints = 0;
        return nullptr;
    }
    vxJointMat* joints = new vxJointMat[numJoints];
    const vxMD5Anim* md5 = anim ? anim->SourceAnim(0) : nullptr;
    if (md5) {
        // Both offsets go into the pose. They shift all joints alike, so the bone lengths and
        // directions MeasureLimb takes as differences don't depend on them.
        const vxVec3 offset = animator->ModelDef()->ModelOffset() + modelOffset;
        ANIM_CreateAnimFrame(model, md5, numJoints, joints, 1, offset, animator->OriginOffsetFlag());
    } else {
        // With no source anim all joints coincide, which makes each measured bone length 0.
        // SolveTwoBones then finds every target out of reach and takes its midpoint branch.
        for (int i = 0; i < numJoints; i++) {
            joints[i].SetRotation(mat3Identity);
            joints[i].SetTranslation(vxVec3(0, 0, 0));
        }
    }
    return joints;
}

// Places the joint between two bones of length len0 and len1 so that the limb runs from startPos
// to endPos and bends towards dir. With lengths 5 and 5 and a distance of 8, x is (64 + 25 - 25) /
// 16 = 4 and y is sqrt(25 - 16) = 3: the joint lies 4 along the line and 3 off it.
bool vxIK::SolveTwoBones(const vxVec3& startPos, const vxVec3& endPos, const vxVec3& dir, float len0, float len1,
                         vxVec3& jointPos) {
    vxVec3 vec0 = endPos - startPos;
    const float length = vec0.Length();
    // A target on the start point has no bend plane: treat it as out of reach, never divide by 0.
    if (length > len0 + len1 || length < std::fabs(len0 - len1) || length <= 0.0f) {
        // Out of reach means too far or too near: bones of 10 and 4 cover distances from 6 to 14.
        // The midpoint lies on the straight line, so a caller that ignores the result still gets a
        // limb aimed at the target.
        jointPos = startPos + 0.5f * vec0;
        return false;
    }
    vec0 *= 1.0f / length;
    // Only the part of dir at right angles to the line decides the side of the bend; a part along
    // the line would spoil the distances x and y stand for.
    vxVec3 vec1 = dir - vec0 * (dir * vec0);
    vec1.Normalize();
    const float x = (length * length + len0 * len0 - len1 * len1) / (2.0f * length);
    const float y2 = len0 * len0 - x * x;
    // At full stretch x equals len0 and rounding can push y2 just below zero, where sqrt would
    // give NaN.
    const float y = y2 > 0.0f ? std::sqrt(y2) : 0.0f;
    jointPos = startPos + x * vec0 + y * vec1;
    return true;
}

// Builds the bone's frame as rows: along the bone, towards dir at right angles to it, and their
// cross product. Returns the distance between the points, which MeasureLimb keeps as the bone
// length. Measuring and solving must both use this function, because the stored bone-to-joint
// rotations hold only for this choice and order of rows.
float vxIK::GetBoneAxis(const vxVec3& startPos, const vxVec3& endPos, const vxVec3& dir, vxMat3& axis) {
    axis[0] = endPos - startPos;
    const float length = axis[0].Normalize();
    axis[1] = dir - axis[0] * (dir * axis[0]);
    axis[1].Normalize();
    axis[2] = axis[1].Cross(axis[0]);
    return length;
}

void vxIK::CheckSavedJoint(vxRestoreGame* savefile, int joint) const {
    // Without a model the animator answers nothing for any joint; with one, handles must fit it.
    if (!animator || !animator->ModelDef()) {
        return;
    }
    // Handle -1 is accepted because it is what unused limbs and absent direction joints hold.
    const int numJoints = animator->ModelDef()->NumJoints();
    if (joint < -1 || joint >= numJoints) {
        savefile->Error("vxIK::Restore: joint %d is not one of the model's %d joints", joint, numJoints);
    }
}

// Restore reads these fields in the same order. The animator isn't written, as Restore gets it
// from the entity again.
void vxIK::Save(vxSaveGame* savefile) const {
    savefile->WriteBool(initialized);
    savefile->WriteBool(jointModsSet);
    savefile->WriteObject(self);
    // The animation is stored by name and looked up again on load, so its number may differ
    // between the two sessions.
    savefile->WriteString(animator && modifiedAnim ? animator->AnimName(modifiedAnim) : "");
    savefile->WriteVec3(modelOffset);
}

// All five saved values are read before the first early return, so that a derived Restore
// continues at the right place in the file even when the entity or its model is gone.
void vxIK::Restore(vxRestoreGame* savefile) {
    vxStr animName;
    savefile->ReadBool(initialized);
    savefile->ReadBool(jointModsSet);
    ReadEntityObject(savefile, self);
    savefile->ReadString(animName);
    savefile->ReadVec3(modelOffset);

    animator = nullptr;
    modifiedAnim = 0;
    if (!self) {
        return;
    }
    animator = self->GetAnimator();
    if (!animator || !animator->ModelDef()) {
        gameLocal->PrintWarning("vxIK::Restore: IK for entity '%s' at (%s) has no model set.", self->Name(),
                                OriginText(self));
        return;
    }
    // A missing animation only warns. The limb measurements come from the save, and Evaluate
    // doesn't need modifiedAnim, so the solver can go on without it.
    modifiedAnim = animator->GetAnim(animName.c_str());
    if (!modifiedAnim) {
        gameLocal->PrintWarning("vxIK::Restore: IK for entity '%s' at (%s) has no modified animation.", self->Name(),
                                OriginText(self));
    }
}

// ---------------------------------------------------------------------------------------------
// vxIK_Walk

vxIK_Walk::vxIK_Walk()
    : footModel(nullptr),
      numLegs(0),
      enabledLegs(0),
      waistJoint(-1),
      smoothing(0.75f),
      waistSmoothing(0.5f),
      footShift(0.0f),
      waistShift(0.0f),
      minWaistFloorDist(0.0f),
      minWaistAnkleDist(0.0f),
      footUpTrace(32.0f),
      footDownTrace(32.0f),
      tiltWaist(false),
      usePivot(false),
      pivotFoot(-1),
      pivotYaw(0.0f),
      pivotPos(0, 0, 0),
      oldHeightsValid(false),
      oldWaistHeight(0.0f),
      waistOffset(0, 0, 0) {
    // Handle -1 marks a joint as absent, which CheckSavedJoint accepts for the slots past numLegs.
    for (int i = 0; i < IK_MAX_LEGS; i++) {
        footJoints[i] = ankleJoints[i] = kneeJoints[i] = hipJoints[i] = dirJoints[i] = -1;
        hipForward[i].Zero();
        kneeForward[i].Zero();
        upperLegLength[i] = lowerLegLength[i] = 0.0f;
        upperLegToHipJoint[i].Identity();
        lowerLegToKneeJoint[i].Identity();
        oldAnkleHeights[i] = 0.0f;
    }
}

vxIK_Walk::~vxIK_Walk() { delete footModel; }

// Reads the leg count first, then resolves the joints, measures the rest pose and reads the tuning
// values. Initialized becomes true only at the very end, so a failed Init on a new object leaves
// IsInitialized false.
bool vxIK_Walk::Init(vxEntity* ent, const char* anim, const vxVec3& offset) {
    if (!ent) {
        return false;
    }
    numLegs = ent->spawnArgs.GetInt("ik_numLegs", "0");
    // A negative count would make a negative shift in EnableAll.
    if (numLegs < 0) {
        gameLocal->PrintWarning("vxIK_Walk::Init: entity '%s' at (%s) has a negative ik_numLegs %d: no legs",
                                ent->Name(), OriginText(ent), numLegs);
        numLegs = 0;
    }
    if (numLegs > IK_MAX_LEGS) {
        // The per-leg arrays have IK_MAX_LEGS slots, and the loops here and in Evaluate run to
        // numLegs.
        numLegs = IK_MAX_LEGS;
    }
    // No legs is a success with nothing to do: Init returns true but doesn't set initialized.
    // Callers must ask IsInitialized, not this result, whether there is anything to evaluate.
    if (numLegs == 0) {
        return true;
    }
    if (!vxIK::Init(ent, anim, offset)) {
        return false;
    }

    enabledLegs = 0;
    for (int i = 0; i < numLegs; i++) {
        // Spawn keys count from 1 and the arrays and mask bits from 0: leg 0 reads ik_foot1,
        // ik_ankle1 and so on. Three legs leave the mask at binary 111, which is 7.
        const int n = i + 1;
        footJoints[i] = RequiredJoint(ent, animator, LimbKey("ik_foot", n).text, "vxIK_Walk", "foot", false);
        ankleJoints[i] = RequiredJoint(ent, animator, LimbKey("ik_ankle", n).text, "vxIK_Walk", "ankle", false);
        kneeJoints[i] = RequiredJoint(ent, animator, LimbKey("ik_knee", n).text, "vxIK_Walk", "knee", true);
        hipJoints[i] = RequiredJoint(ent, animator, LimbKey("ik_hip", n).text, "vxIK_Walk", "hip", true);
        // The direction joint is optional, so it is looked up without an error; a negative handle
        // makes MeasureLimb use the x axis.
        dirJoints[i] = animator->GetJointHandle(ent->spawnArgs.GetString(LimbKey("ik_dir", n).text, ""));
        enabledLegs |= 1 << i;
    }
    waistJoint = RequiredJoint(ent, animator, "ik_waist", "vxIK_Walk", "waist", true);

    // Measured after the joint checks, whose errors end Init.
    int numJoints;
    vxJointMat* joints = BuildRestPose(numJoints);

    for (int i = 0; i < numLegs; i++) {
        if (joints) {
            MeasureLimb(joints, hipJoints[i], kneeJoints[i], ankleJoints[i], dirJoints[i], hipForward[i],
                        kneeForward[i], upperLegLength[i], lowerLegLength[i], upperLegToHipJoint[i],
                        lowerLegToKneeJoint[i]);
        }
        oldAnkleHeights[i] = 0.0f;
    }
    delete[] joints;

    // Both smoothing values are the share of the old height kept on each evaluation: 0 follows at
    // once, 0.75 covers a quarter of the remaining way, and 1 would never move.
    smoothing = ent->spawnArgs.GetFloat("ik_smoothing", "0.75");
    waistSmoothing = ent->spawnArgs.GetFloat("ik_waistSmoothing", "0.75");
    footShift = ent->spawnArgs.GetFloat("ik_footShift", "0");
    waistShift = ent->spawnArgs.GetFloat("ik_waistShift", "0");
    minWaistFloorDist = ent->spawnArgs.GetFloat("ik_minWaistFloorDist", "0");
    minWaistAnkleDist = ent->spawnArgs.GetFloat("ik_minWaistAnkleDist", "0");
    footUpTrace = ent->spawnArgs.GetFloat("ik_footUpTrace", "32");
    footDownTrace = ent->spawnArgs.GetFloat("ik_footDownTrace", "32");
    tiltWaist = ent->spawnArgs.GetBool("ik_tiltWaist", "0");
    usePivot = ent->spawnArgs.GetBool("ik_usePivot", "0");

    // The size is the full edge of the square: 4 gives h = 2 and corners at -2 and 2 in a flat
    // polygon. A size of zero or less makes no new model, and on a new object TraceFloor then
    // passes null.
    const float h = ent->spawnArgs.GetFloat("ik_footSize", "4") * 0.5f;
    if (h > 0.0f) {
        const vxVec3 points[4] = {vxVec3(h, h, 0), vxVec3(-h, h, 0), vxVec3(-h, -h, 0), vxVec3(h, -h, 0)};
        vxTraceModel trm;
        trm.SetupPolygon(points, 4);
        delete footModel;
        footModel = new vxClipModel(trm);
    }

    initialized = true;
    return true;
}

// Sets one bit per leg, so 4 legs give 16 - 1 = 15. Dropping the old heights makes the next
// Evaluate record the current pose instead of smoothing from heights of before the pause.
void vxIK_Walk::EnableAll() {
    enabledLegs = (1 << numLegs) - 1;
    oldHeightsValid = false;
}

void vxIK_Walk::DisableAll() {
    enabledLegs = 0;
    oldHeightsValid = false;
}

// Unlike EnableAll this keeps the old heights. While other legs stay enabled, Evaluate tracks a
// disabled leg's ankle too, so the leg blends to the floor by smoothing instead of jumping.
void vxIK_Walk::EnableLeg(int num) {
    if (num < 0 || num >= numLegs) {
        gameLocal->PrintWarning("vxIK_Walk::EnableLeg: leg %d out of range (%d legs)", num, numLegs);
        return;
    }
    enabledLegs |= 1 << num;
}

void vxIK_Walk::DisableLeg(int num) {
    if (num < 0 || num >= numLegs) {
        gameLocal->PrintWarning("vxIK_Walk::DisableLeg: leg %d out of range (%d legs)", num, numLegs);
        return;
    }
    // The leg is still solved while any other is enabled, but its shift target becomes 0, so it
    // eases back to the animated height.
    enabledLegs &= ~(1 << num);
}

// Sweeps the foot polygon from start to end; callers use only results.endpos.
void vxIK_Walk::TraceFloor(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxMat3& axis) {
    gameLocal->clip.Translation(results, start, end, footModel, axis, IK_TRACE_CONTENTS, self);
}

// Pins the lowest foot's sample point to one world position while the entity turns a little, so
// the floor height under it doesn't change with each degree. Only footPos changes, which feeds the
// floor trace; ankle targets still come from the animated joints.
void vxIK_Walk::UpdatePivot(const vxMat3& modelAxis, vxVec3* footPos, int lowestFoot) {
    const float yaw = modelAxis[0].ToYaw();
    if (pivotFoot == lowestFoot) {
        float a = yaw - pivotYaw;
        // Brings the difference into the range above -180 up to 180. Yaw 10 against a stored 350
        // gives -340, then 20, which is within 30, so the pin holds across the wrap.
        if (a < 0.0f || a >= 360.0f) {
            a -= std::floor(a / 360.0f) * 360.0f;
        }
        if (a > 180.0f) {
            a -= 360.0f;
        }
        if (std::fabs(a) <= IK_PIVOT_KEEP_DEGREES) {
            footPos[pivotFoot] = pivotPos;
            return;
        }
    }
    // Reached when another foot is lowest or the turn is too large. The foot's present position is
    // kept as the new pin, so this evaluation traces where the animation puts it. The initial
    // pivotFoot of -1 matches no leg, so the first call ends here.
    pivotFoot = lowestFoot;
    pivotYaw = yaw;
    pivotPos = footPos[lowestFoot];
}

// Whether a ground or other contact of the entity is with a vxPlat or a class derived from it.
// Evaluate tests the physics object for null before calling this.
bool vxIK_Walk::OnPlat() const {
    // Looked up once, on the first call, and kept for the rest of the run, null included.
    static const vxClassRecord* platType = vxClassRecord::FindByName("vxPlat");
    if (!platType) {
        return false;
    }
    const vxPhysics* phys = self->PhysicsObject();
    for (int i = 0; i < phys->GetNumContacts(); i++) {
        const int num = phys->GetContact(i).entityNum;
        // A contact's number is checked against the entity table before it is used as an index,
        // and the slot itself may be empty.
        const vxEntity* ent = num >= 0 && num < MAX_GENTITIES ? gameLocal->entities[num] : nullptr;
        if (ent && ent->IsOfClass(*platType)) {
            return true;
        }
    }
    return false;
}

// Raises waistOffset where the waist would come too near the floor or the highest ankle. Normal
// points along gravity, so a negative factor on it moves the waist up; neither step ever lowers
// it.
void vxIK_Walk::ClampWaist(const vxVec3& waistOrigin, const vxMat3& modelAxis, const vxVec3& normal,
                           float largestAnkle) {
    // Only a waist that is being lowered can be brought too near the floor by the offset, so the
    // trace is skipped otherwise.
    if (minWaistFloorDist > 0.0f && normal * waistOffset > 0.0f) {
        vxTraceResult results;
        const vxVec3 start = waistOrigin;
        const vxVec3 end = waistOrigin + waistOffset + normal * minWaistFloorDist;
        TraceFloor(results, start, end, modelAxis);
        // The room below the lowered waist. With a minimum of 10, a waist lowered by 6 and a trace
        // that ends 12 below the animated waist, d is 6; the offset is raised by 4, which leaves
        // the waist lowered by 2 and 10 above the trace end.
        const float d = normal * (results.endpos - waistOrigin - waistOffset);
        if (d < minWaistFloorDist) {
            waistOffset += normal * (d - minWaistFloorDist);
        }
    }
    // Measured after the floor step, so it includes any raise made there. With the waist at 30,
    // the highest ankle at 25 and a minimum of 10, the factor is 30 - 35 = -5 and the waist rises
    // to 35.
    const float waistHeight = Height(normal, waistOrigin + waistOffset);
    if (minWaistAnkleDist > 0.0f && waistHeight - largestAnkle < minWaistAnkleDist) {
        waistOffset += normal * (waistHeight - (minWaistAnkleDist + largestAnkle));
    }
}

// Works in stages: trace the floor under each foot, turn the heights into smoothed ankle targets,
// shift the waist, solve each leg from the shifted hip, then override the joints. Smoothing
// advances by a fixed share per call, not by time, so repeated calls within one frame must be
// stopped by the isNewFrame test.
void vxIK_Walk::Evaluate() {
    if (!self || !animator || !gameLocal->isNewFrame || !enabledLegs || !self->PhysicsObject()) {
        return;
    }
    const vxPhysics* phys = self->PhysicsObject();
    const vxVec3 normal = phys->GetGravityNormal();
    const vxMat3 modelAxis = self->GetRenderEntity()->axis;
    const vxVec3 modelOrigin = phys->GetOrigin() + modelOffset * modelAxis;
    // Built for the same time JointFrame asks for, before the first joint is read.
    animator->BuildFrame(gameLocal->time);

    vxVec3 footPos[IK_MAX_LEGS];
    vxVec3 jointOrigin;
    vxMat3 jointAxis;
    // Taken over all legs, disabled ones included, and used only to choose the pivot foot.
    int lowestFoot = 0;
    float lowestHeight = 1e30f;
    for (int i = 0; i < numLegs; i++) {
        JointFrame(animator, footJoints[i], jointOrigin, jointAxis);
        footPos[i] = modelOrigin + jointOrigin * modelAxis;
        const float height = Height(normal, footPos[i]);
        if (height < lowestHeight) {
            lowestHeight = height;
            lowestFoot = i;
        }
    }
    if (usePivot) {
        // Must come before the floor traces, which start from the foot position it may replace.
        UpdatePivot(modelAxis, footPos, lowestFoot);
    }

    float floorHeights[IK_MAX_LEGS];
    for (int i = 0; i < numLegs; i++) {
        // The 0 is only a filler: the shift loop reads a floor height for enabled legs alone.
        floorHeights[i] = 0.0f;
        if (!(enabledLegs & (1 << i))) {
            continue;
        }
        vxTraceResult results;
        // Starts above the foot, against gravity, so that a step higher than the animated foot is
        // still found. The identity axis keeps the foot square aligned to the world however the
        // model is turned.
        TraceFloor(results, footPos[i] - normal * footUpTrace, footPos[i] + normal * footDownTrace, mat3Identity);
        floorHeights[i] = Height(normal, results.endpos);
        if (ik_debug.GetBool() && footModel) {
            const vxTraceModel* trm = footModel->GetTraceModel();
            const int count = trm ? trm->numVertices : 0;
            for (int j = 0; j < count; j++) {
                DebugLine(IK_DEBUG_FOOT, results.endpos + trm->vertices[j],
                          results.endpos + trm->vertices[(j + 1) % count]);
            }
        }
    }

    const bool onGround = phys->HasGroundContacts();
    const bool onPlat = OnPlat();
    const float originHeight = Height(normal, phys->GetOrigin());
    float smallestShift = 1e30f;
    float largestAnkle = -1e30f;
    vxVec3 ankleTargets[IK_MAX_LEGS];
    vxMat3 ankleAxes[IK_MAX_LEGS];
    for (int i = 0; i < numLegs; i++) {
        float shift = 0.0f;
        if ((enabledLegs & (1 << i)) && onGround) {
            // How far the floor under this foot lies above the entity's origin: an origin at 100
            // and a floor at 108 give a shift of 8. Off the ground the shift stays 0, which lets
            // the legs ease back to the animation.
            shift = floorHeights[i] - originHeight + footShift;
        }
        // Taken before smoothing, since the waist has its own smoothing below. A disabled leg
        // counts with 0.
        if (shift < smallestShift) {
            smallestShift = shift;
        }
        JointFrame(animator, ankleJoints[i], jointOrigin, ankleAxes[i]);
        const vxVec3 ankle = modelOrigin + jointOrigin * modelAxis;
        const float ankleHeight = Height(normal, ankle);
        // On a vxPlat the ankles take the new height at once; smoothing would make them trail
        // behind the moving floor.
        if (oldHeightsValid && !onPlat) {
            // Leaves the ankle at old + (1 - smoothing) * (wanted - old). Wanted 8, old 0 and
            // smoothing 0.75 give a height of 2 now and 3.5 on the next call.
            shift -= smoothing * (ankleHeight + shift - oldAnkleHeights[i]);
        }
        oldAnkleHeights[i] = ankleHeight + shift;
        if (oldAnkleHeights[i] > largestAnkle) {
            largestAnkle = oldAnkleHeights[i];
        }
        // Only the height changes; the ankle stays above or below its animated place. Minus normal
        // is up, so a positive shift lifts it.
        ankleTargets[i] = ankle - normal * shift;
    }

    vxMat3 waistAxis;
    JointFrame(animator, waistJoint, jointOrigin, waistAxis);
    const vxVec3 waistOrigin = modelOrigin + jointOrigin * modelAxis;
    // The waist follows the foot with the smallest shift, so that the leg with the lowest floor
    // can still reach it: shifts of 0 and -6 lower the waist by 6, and the other leg bends more.
    waistOffset = -normal * (smallestShift + waistShift);
    ClampWaist(waistOrigin, modelAxis, normal, largestAnkle);
    const float waistHeight = Height(normal, waistOrigin + waistOffset);
    if (!oldHeightsValid) {
        // The first evaluation only records where everything is.
        oldWaistHeight = waistHeight;
        // No joint is overridden on this call. The recorded heights give the next call a real
        // starting point, where the zeros from Init would pull the pose towards height 0.
        oldHeightsValid = true;
        return;
    }
    // Takes back part of the change since the last call: from 40 to a wanted 44 with a smoothing
    // of 0.75, the waist ends at 41. This runs after ClampWaist, so the clearances are approached
    // over several evaluations and not met at once.
    waistOffset += normal * (waistSmoothing * (waistHeight - oldWaistHeight));
    oldWaistHeight = Height(normal, waistOrigin + waistOffset);

    // For a rotation the transpose is the inverse; it takes world axes and offsets back to model
    // space.
    const vxMat3 modelAxisT = modelAxis.Transpose();
    vxMat3 hipAxes[IK_MAX_LEGS];
    vxMat3 kneeAxes[IK_MAX_LEGS];
    for (int i = 0; i < numLegs; i++) {
        JointFrame(animator, hipJoints[i], jointOrigin, jointAxis);
        // The hip is moved by the waist's offset because the waist joint will carry it along when
        // the override is applied.
        const vxVec3 hip = modelOrigin + waistOffset + jointOrigin * modelAxis;
        const vxVec3 hipDir = hipForward[i] * jointAxis * modelAxis;
        JointFrame(animator, kneeJoints[i], jointOrigin, jointAxis);
        const vxVec3 kneeDir = kneeForward[i] * jointAxis * modelAxis;
        vxVec3 knee;
        // The result may be ignored: out of reach, the knee is the midpoint and the leg points
        // straight at its target. Of the leg joints only the axes are overridden, so the bones
        // aren't stretched.
        SolveTwoBones(hip, ankleTargets[i], kneeDir, upperLegLength[i], lowerLegLength[i], knee);
        vxMat3 bone;
        GetBoneAxis(hip, knee, hipDir, bone);
        // Read from the left: joint relative to bone, bone in world space, then back to model
        // space. In the rest pose this yields the rest axis of the hip again.
        hipAxes[i] = upperLegToHipJoint[i] * bone * modelAxisT;
        GetBoneAxis(knee, ankleTargets[i], kneeDir, bone);
        kneeAxes[i] = lowerLegToKneeJoint[i] * bone * modelAxisT;
        if (ik_debug.GetBool()) {
            DebugLine(IK_DEBUG_LEG, hip, knee);
            DebugLine(IK_DEBUG_LEG, knee, ankleTargets[i]);
            DebugLine(IK_DEBUG_DIR, knee, knee + hipDir);
            DebugLine(IK_DEBUG_DIR, knee, knee + kneeDir);
        }
    }

    // Written only after the last joint has been read, so no leg is solved from a pose that
    // another leg's result has already changed.
    animator->SetJointAxis(waistJoint, JMOD_WORLD_REPLACE, waistAxis);
    // Despite the mode's name the values passed are in model space: the model origin is taken off
    // and the axis undone.
    animator->SetJointPos(waistJoint, JMOD_WORLD_REPLACE, (waistOrigin + waistOffset - modelOrigin) * modelAxisT);
    for (int i = 0; i < numLegs; i++) {
        animator->SetJointAxis(hipJoints[i], JMOD_WORLD_REPLACE, hipAxes[i]);
        animator->SetJointAxis(kneeJoints[i], JMOD_WORLD_REPLACE, kneeAxes[i]);
        // The ankle gets back its own animated axis, so the foot keeps its animated tilt however
        // the bones above it were turned.
        animator->SetJointAxis(ankleJoints[i], JMOD_WORLD_REPLACE, ankleAxes[i]);
    }
    jointModsSet = true;
}

// Removes the same overrides Evaluate sets; a joint added there must be added here too. The flag
// makes repeated calls cheap and skips calls before the first solve.
void vxIK_Walk::ClearJointMods() {
    if (!self || !animator || !jointModsSet) {
        return;
    }
    animator->SetJointAxis(waistJoint, JMOD_NONE, mat3Identity);
    animator->SetJointPos(waistJoint, JMOD_NONE, vxVec3(0, 0, 0));
    for (int i = 0; i < numLegs; i++) {
        animator->SetJointAxis(hipJoints[i], JMOD_NONE, mat3Identity);
        animator->SetJointAxis(kneeJoints[i], JMOD_NONE, mat3Identity);
        animator->SetJointAxis(ankleJoints[i], JMOD_NONE, mat3Identity);
    }
    jointModsSet = false;
}

void vxIK_Walk::Save(vxSaveGame* savefile) const {
    vxIK::Save(savefile);
    savefile->WriteClipModel(footModel);
    savefile->WriteInt(numLegs);
    savefile->WriteInt(enabledLegs);
    // Arrays are written one kind after another and at full IK_MAX_LEGS length whatever numLegs
    // is, so changing that constant changes the save layout.
    for (const int* joints : {footJoints, ankleJoints, kneeJoints, hipJoints, dirJoints}) {
        for (int i = 0; i < IK_MAX_LEGS; i++) {
            savefile->WriteJoint(joints[i]);
        }
    }
    savefile->WriteJoint(waistJoint);
    for (const vxVec3* v : {hipForward, kneeForward}) {
        for (int i = 0; i < IK_MAX_LEGS; i++) {
            savefile->WriteVec3(v[i]);
        }
    }
    for (const float* f : {upperLegLength, lowerLegLength}) {
        for (int i = 0; i < IK_MAX_LEGS; i++) {
            savefile->WriteFloat(f[i]);
        }
    }
    for (const vxMat3* m : {upperLegToHipJoint, lowerLegToKneeJoint}) {
        for (int i = 0; i < IK_MAX_LEGS; i++) {
            savefile->WriteMat3(m[i]);
        }
    }
    // Restore lists the same eight values in the same order; a new one must go into both lists at
    // the same place.
    for (float f : {smoothing, waistSmoothing, footShift, waistShift, minWaistFloorDist, minWaistAnkleDist, footUpTrace,
                    footDownTrace}) {
        savefile->WriteFloat(f);
    }
    savefile->WriteBool(tiltWaist);
    savefile->WriteBool(usePivot);
    savefile->WriteInt(pivotFoot);
    savefile->WriteFloat(pivotYaw);
    savefile->WriteVec3(pivotPos);
    savefile->WriteBool(oldHeightsValid);
    savefile->WriteFloat(oldWaistHeight);
    for (int i = 0; i < IK_MAX_LEGS; i++) {
        savefile->WriteFloat(oldAnkleHeights[i]);
    }
    savefile->WriteVec3(waistOffset);
}

void vxIK_Walk::Restore(vxRestoreGame* savefile) {
    vxIK::Restore(savefile);
    // The old model is freed before the read puts a new pointer here, which the destructor then
    // owns.
    delete footModel;
    footModel = nullptr;
    savefile->ReadClipModel(footModel);
    savefile->ReadInt(numLegs);
    // Checked as soon as it is read, because numLegs bounds the loops over the fixed arrays in
    // Evaluate.
    if (numLegs < 0 || numLegs > IK_MAX_LEGS) {
        savefile->Error("vxIK_Walk::Restore: %d legs", numLegs);
    }
    savefile->ReadInt(enabledLegs);
    for (int* joints : {footJoints, ankleJoints, kneeJoints, hipJoints, dirJoints}) {
        for (int i = 0; i < IK_MAX_LEGS; i++) {
            savefile->ReadJoint(joints[i]);
            CheckSavedJoint(savefile, joints[i]);
        }
    }
    savefile->ReadJoint(waistJoint);
    CheckSavedJoint(savefile, waistJoint);
    for (vxVec3* v : {hipForward, kneeForward}) {
        for (int i = 0; i < IK_MAX_LEGS; i++) {
            savefile->ReadVec3(v[i]);
        }
    }
    for (float* f : {upperLegLength, lowerLegLength}) {
        for (int i = 0; i < IK_MAX_LEGS; i++) {
            savefile->ReadFloat(f[i]);
        }
    }
    for (vxMat3* m : {upperLegToHipJoint, lowerLegToKneeJoint}) {
        for (int i = 0; i < IK_MAX_LEGS; i++) {
            savefile->ReadMat3(m[i]);
        }
    }
    for (float* f : {&smoothing, &waistSmoothing, &footShift, &waistShift, &minWaistFloorDist, &minWaistAnkleDist,
                     &footUpTrace, &footDownTrace}) {
        savefile->ReadFloat(*f);
    }
    savefile->ReadBool(tiltWaist);
    savefile->ReadBool(usePivot);
    savefile->ReadInt(pivotFoot);
    // UpdatePivot uses the value as an index into footPos, so it must be -1 for none or an
    // existing leg.
    if (pivotFoot < -1 || pivotFoot >= IK_MAX_LEGS || (pivotFoot >= 0 && pivotFoot >= numLegs)) {
        savefile->Error("vxIK_Walk::Restore: pivot foot %d of %d legs", pivotFoot, numLegs);
    }
    savefile->ReadFloat(pivotYaw);
    savefile->ReadVec3(pivotPos);
    // The heights are saved with their flag, so smoothing goes on after a load where it stopped
    // instead of recording the pose afresh.
    savefile->ReadBool(oldHeightsValid);
    savefile->ReadFloat(oldWaistHeight);
    for (int i = 0; i < IK_MAX_LEGS; i++) {
        savefile->ReadFloat(oldAnkleHeights[i]);
    }
    savefile->ReadVec3(waistOffset);
}

// ---------------------------------------------------------------------------------------------
// vxIK_Reach

vxIK_Reach::vxIK_Reach() : numArms(0), enabledArms(0) {
    for (int i = 0; i < IK_MAX_ARMS; i++) {
        handJoints[i] = elbowJoints[i] = shoulderJoints[i] = dirJoints[i] = -1;
        shoulderForward[i].Zero();
        elbowForward[i].Zero();
        upperArmLength[i] = lowerArmLength[i] = 0.0f;
        upperArmToShoulderJoint[i].Identity();
        lowerArmToElbowJoint[i].Identity();
    }
}

vxIK_Reach::~vxIK_Reach() {}

// Follows the same order as the walk's Init, but needs no foot model or tuning values. No arms
// returns true without setting initialized.
bool vxIK_Reach::Init(vxEntity* ent, const char* anim, const vxVec3& offset) {
    if (!ent) {
        return false;
    }
    numArms = ent->spawnArgs.GetInt("ik_numArms", "0");
    if (numArms < 0) {
        gameLocal->PrintWarning("vxIK_Reach::Init: entity '%s' at (%s) has a negative ik_numArms %d: no arms",
                                ent->Name(), OriginText(ent), numArms);
        numArms = 0;
    }
    if (numArms > IK_MAX_ARMS) {
        numArms = IK_MAX_ARMS;
    }
    if (numArms == 0) {
        return true;
    }
    if (!vxIK::Init(ent, anim, offset)) {
        return false;
    }

    enabledArms = 0;
    for (int i = 0; i < numArms; i++) {
        const int n = i + 1;
        handJoints[i] = RequiredJoint(ent, animator, LimbKey("ik_hand", n).text, "vxIK_Reach", "hand", false);
        elbowJoints[i] = RequiredJoint(ent, animator, LimbKey("ik_elbow", n).text, "vxIK_Reach", "elbow", true);
        // Shoulder, elbow and hand take the places of hip, knee and ankle, so MeasureLimb and the
        // two-bone solve serve both kinds of limb.
        shoulderJoints[i] =
            RequiredJoint(ent, animator, LimbKey("ik_shoulder", n).text, "vxIK_Reach", "shoulder", true);
        dirJoints[i] = animator->GetJointHandle(ent->spawnArgs.GetString(LimbKey("ik_elbowDir", n).text, ""));
        enabledArms |= 1 << i;
    }
    int numJoints;
    vxJointMat* joints = BuildRestPose(numJoints);
    for (int i = 0; i < numArms; i++) {
        if (joints) {
            MeasureLimb(joints, shoulderJoints[i], elbowJoints[i], handJoints[i], dirJoints[i], shoulderForward[i],
                        elbowForward[i], upperArmLength[i], lowerArmLength[i], upperArmToShoulderJoint[i],
                        lowerArmToElbowJoint[i]);
        }
    }
    delete[] joints;
    initialized = true;
    return true;
}

// Pulls each hand back to where a trace from the shoulder ends, and bends the elbow to fit.
// Nothing is smoothed or remembered between calls, so unlike the walk it needs no new-frame test.
void vxIK_Reach::Evaluate() {
    if (!self || !animator) {
        return;
    }
    const renderEntity_t* re = self->GetRenderEntity();
    // The origin is the render entity's, already where the model is drawn, so modelOffset isn't
    // added as the walk does with the physics origin.
    const vxVec3 modelOrigin = re->origin;
    const vxMat3 modelAxis = re->axis;
    const vxMat3 modelAxisT = modelAxis.Transpose();
    vxMat3 shoulderAxes[IK_MAX_ARMS];
    vxMat3 elbowAxes[IK_MAX_ARMS];
    vxVec3 jointOrigin;
    vxMat3 jointAxis;
    for (int i = 0; i < numArms; i++) {
        JointFrame(animator, shoulderJoints[i], jointOrigin, jointAxis);
        const vxVec3 shoulder = modelOrigin + jointOrigin * modelAxis;
        const vxVec3 shoulderDir = shoulderForward[i] * jointAxis * modelAxis;
        JointFrame(animator, handJoints[i], jointOrigin, jointAxis);
        const vxVec3 hand = modelOrigin + jointOrigin * modelAxis;
        vxTraceResult results;
        // Sweeps from shoulder to animated hand against solid contents, without a clip model.
        gameLocal->clip.Translation(results, shoulder, hand, nullptr, mat3Identity, CONTENTS_SOLID, self);
        const vxVec3 target = results.endpos;
        JointFrame(animator, elbowJoints[i], jointOrigin, jointAxis);
        const vxVec3 elbowDir = elbowForward[i] * jointAxis * modelAxis;
        vxVec3 elbow;
        // With arm bones of 13 and 15 and a trace that ends 14 from the shoulder, x is (196 + 169
        // - 225) / 28 = 5 and y is 12: the elbow moves out towards elbowDir as the hand comes
        // nearer.
        SolveTwoBones(shoulder, target, elbowDir, upperArmLength[i], lowerArmLength[i], elbow);
        vxMat3 bone;
        GetBoneAxis(shoulder, elbow, shoulderDir, bone);
        shoulderAxes[i] = upperArmToShoulderJoint[i] * bone * modelAxisT;
        GetBoneAxis(elbow, target, elbowDir, bone);
        elbowAxes[i] = lowerArmToElbowJoint[i] * bone * modelAxisT;
        if (ik_debug.GetBool()) {
            DebugLine(IK_DEBUG_LEG, shoulder, elbow);
            DebugLine(IK_DEBUG_LEG, elbow, target);
            DebugLine(IK_DEBUG_DIR, elbow, elbow + shoulderDir);
            DebugLine(IK_DEBUG_DIR, elbow, elbow + elbowDir);
        }
    }
    // As with the legs, the overrides wait until every arm has been read and solved.
    for (int i = 0; i < numArms; i++) {
        animator->SetJointAxis(shoulderJoints[i], JMOD_WORLD_REPLACE, shoulderAxes[i]);
        animator->SetJointAxis(elbowJoints[i], JMOD_WORLD_REPLACE, elbowAxes[i]);
    }
    jointModsSet = true;
}

// Does nothing until Evaluate has set overrides, and clears the flag so that a second call returns
// at once.
void vxIK_Reach::ClearJointMods() {
    if (!self || !animator || !jointModsSet) {
        return;
    }
    for (int i = 0; i < numArms; i++) {
        animator->SetJointAxis(shoulderJoints[i], JMOD_NONE, mat3Identity);
        animator->SetJointAxis(elbowJoints[i], JMOD_NONE, mat3Identity);
        animator->SetJointAxis(handJoints[i], JMOD_NONE, mat3Identity);
    }
    jointModsSet = false;
}

// Base fields first, then counts and full-length arrays grouped by kind; Restore must mirror this
// order exactly.
void vxIK_Reach::Save(vxSaveGame* savefile) const {
    vxIK::Save(savefile);
    savefile->WriteInt(numArms);
    savefile->WriteInt(enabledArms);
    for (const int* joints : {handJoints, elbowJoints, shoulderJoints, dirJoints}) {
        for (int i = 0; i < IK_MAX_ARMS; i++) {
            savefile->WriteJoint(joints[i]);
        }
    }
    for (const vxVec3* v : {shoulderForward, elbowForward}) {
        for (int i = 0; i < IK_MAX_ARMS; i++) {
            savefile->WriteVec3(v[i]);
        }
    }
    for (const float* f : {upperArmLength, lowerArmLength}) {
        for (int i = 0; i < IK_MAX_ARMS; i++) {
            savefile->WriteFloat(f[i]);
        }
    }
    for (const vxMat3* m : {upperArmToShoulderJoint, lowerArmToElbowJoint}) {
        for (int i = 0; i < IK_MAX_ARMS; i++) {
            savefile->WriteMat3(m[i]);
        }
    }
}

void vxIK_Reach::Restore(vxRestoreGame* savefile) {
    vxIK::Restore(savefile);
    savefile->ReadInt(numArms);
    // Bounds the arm loops over the fixed arrays, so it is tested before anything else is read.
    if (numArms < 0 || numArms > IK_MAX_ARMS) {
        savefile->Error("vxIK_Reach::Restore: %d arms", numArms);
    }
    savefile->ReadInt(enabledArms);
    for (int* joints : {handJoints, elbowJoints, shoulderJoints, dirJoints}) {
        for (int i = 0; i < IK_MAX_ARMS; i++) {
            savefile->ReadJoint(joints[i]);
            // Each handle is checked against the restored model, which vxIK::Restore has to have
            // found by now.
            CheckSavedJoint(savefile, joints[i]);
        }
    }
    for (vxVec3* v : {shoulderForward, elbowForward}) {
        for (int i = 0; i < IK_MAX_ARMS; i++) {
            savefile->ReadVec3(v[i]);
        }
    }
    for (float* f : {upperArmLength, lowerArmLength}) {
        for (int i = 0; i < IK_MAX_ARMS; i++) {
            savefile->ReadFloat(f[i]);
        }
    }
    for (vxMat3* m : {upperArmToShoulderJoint, lowerArmToElbowJoint}) {
        for (int i = 0; i < IK_MAX_ARMS; i++) {
            savefile->ReadMat3(m[i]);
        }
    }
}
