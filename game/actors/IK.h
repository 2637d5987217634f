// Inverse kinematics on top of the animator: the walk solver bends legs so that feet rest on the
// floor under them and moves the waist to match, the reach solver stops hands at the first solid
// surface between shoulder and hand. Both read animated joints and write joint modifications.
#ifndef VX_GAME_ACTORS_IK_H
#define VX_GAME_ACTORS_IK_H

#include "core/math/Matrix.h"
#include "core/math/Vector.h"

class vxAnimator;
class vxClipModel;
class vxEntity;
class vxJointMat;
class vxRestoreGame;
class vxSaveGame;
struct vxTraceResult;

const int IK_MAX_LEGS = 8;
const int IK_MAX_ARMS = 2;

class vxIK {
public:
    vxIK();
    virtual ~vxIK();

    vxIK(const vxIK&) = delete;
    vxIK& operator=(const vxIK&) = delete;

    // Takes the entity's animator and the rest-pose anim; warnings and false without them.
    virtual bool Init(vxEntity* self, const char* anim, const vxVec3& modelOffset);
    virtual void Evaluate();
    virtual void ClearJointMods();

    bool IsInitialized() const;
    bool JointModsSet() const { return jointModsSet; }
    int ModifiedAnim() const { return modifiedAnim; }

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // The joint that bends two bones so that they reach from start to end, bent towards dir;
    // false (and the midpoint) when the end is out of reach.
    static bool SolveTwoBones(const vxVec3& startPos, const vxVec3& endPos, const vxVec3& dir, float len0, float len1,
                              vxVec3& jointPos);
    // The frame of a bone: row 0 along it, row 1 towards dir; the bone's length.
    static float GetBoneAxis(const vxVec3& startPos, const vxVec3& endPos, const vxVec3& dir, vxMat3& axis);

protected:
    // The model's joints in the rest pose (first md5 anim of modifiedAnim at 1 ms); the caller
    // frees the array with delete[]; null when the model has no joints.
    vxJointMat* BuildRestPose(int& numJoints) const;
    // Errors naming a saved joint handle that the model lacks: a damaged save.
    void CheckSavedJoint(vxRestoreGame* savefile, int joint) const;

    bool initialized;
    bool jointModsSet;
    vxEntity* self;
    vxAnimator* animator;
    int modifiedAnim;
    vxVec3 modelOffset;
};

class vxIK_Walk : public vxIK {
public:
    vxIK_Walk();
    ~vxIK_Walk() override;

    bool Init(vxEntity* self, const char* anim, const vxVec3& modelOffset) override;
    void Evaluate() override;
    void ClearJointMods() override;

    void EnableAll();
    void DisableAll();
    void EnableLeg(int num);
    void DisableLeg(int num);

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    int NumLegs() const { return numLegs; }
    int EnabledLegs() const { return enabledLegs; }
    int PivotFoot() const { return pivotFoot; }
    const vxVec3& PivotPos() const { return pivotPos; }
    float OldWaistHeight() const { return oldWaistHeight; }
    float OldAnkleHeight(int leg) const { return oldAnkleHeights[leg]; }
    const vxVec3& WaistOffset() const { return waistOffset; }
    float UpperLegLength(int leg) const { return upperLegLength[leg]; }
    float LowerLegLength(int leg) const { return lowerLegLength[leg]; }

protected:
    // The floor under a foot; tests and benchmarks put a plain floor in place of the clip world.
    virtual void TraceFloor(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxMat3& axis);

    vxClipModel* footModel;  // owned
    int numLegs;
    int enabledLegs;
    int footJoints[IK_MAX_LEGS];
    int ankleJoints[IK_MAX_LEGS];
    int kneeJoints[IK_MAX_LEGS];
    int hipJoints[IK_MAX_LEGS];
    int dirJoints[IK_MAX_LEGS];
    int waistJoint;
    vxVec3 hipForward[IK_MAX_LEGS];
    vxVec3 kneeForward[IK_MAX_LEGS];
    float upperLegLength[IK_MAX_LEGS];
    float lowerLegLength[IK_MAX_LEGS];
    vxMat3 upperLegToHipJoint[IK_MAX_LEGS];
    vxMat3 lowerLegToKneeJoint[IK_MAX_LEGS];
    float smoothing;
    float waistSmoothing;
    float footShift;
    float waistShift;
    float minWaistFloorDist;
    float minWaistAnkleDist;
    float footUpTrace;
    float footDownTrace;
    bool tiltWaist;
    bool usePivot;
    int pivotFoot;
    float pivotYaw;
    vxVec3 pivotPos;
    bool oldHeightsValid;
    float oldWaistHeight;
    float oldAnkleHeights[IK_MAX_LEGS];
    vxVec3 waistOffset;

private:
    // Steps of Evaluate.
    void UpdatePivot(const vxMat3& modelAxis, vxVec3* footPos, int lowestFoot);
    bool OnPlat() const;
    void ClampWaist(const vxVec3& waistOrigin, const vxMat3& modelAxis, const vxVec3& normal, float largestAnkle);
};

class vxIK_Reach : public vxIK {
public:
    vxIK_Reach();
    ~vxIK_Reach() override;

    bool Init(vxEntity* self, const char* anim, const vxVec3& modelOffset) override;
    void Evaluate() override;
    void ClearJointMods() override;

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    int NumArms() const { return numArms; }
    int EnabledArms() const { return enabledArms; }

protected:
    int numArms;
    int enabledArms;
    int handJoints[IK_MAX_ARMS];
    int elbowJoints[IK_MAX_ARMS];
    int shoulderJoints[IK_MAX_ARMS];
    int dirJoints[IK_MAX_ARMS];
    vxVec3 shoulderForward[IK_MAX_ARMS];
    vxVec3 elbowForward[IK_MAX_ARMS];
    float upperArmLength[IK_MAX_ARMS];
    float lowerArmLength[IK_MAX_ARMS];
    vxMat3 upperArmToShoulderJoint[IK_MAX_ARMS];
    vxMat3 lowerArmToElbowJoint[IK_MAX_ARMS];
};

#endif
