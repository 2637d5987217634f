// vxPhysics_Parametric: the physics of scripted movers (doors, platforms, elevators, rotating and
// bobbing objects). Position and orientation are functions of game time given by the motions the
// owner sets up: linear and angular extrapolations and interpolations, or a spline path travelled
// at an interpolated distance. Each frame places the result relative to a bind master, lets the
// pusher clear the way when the object pushes, and commits the move unless the push was blocked.
// The object ignores mass, forces, impulses and being pushed.
#ifndef VX_GAME_PHYSICS_PHYSICS_PARAMETRIC_H
#define VX_GAME_PHYSICS_PHYSICS_PARAMETRIC_H

#include "core/geometry/Curve.h"
#include "core/math/Angles.h"
#include "core/math/Extrapolate.h"
#include "core/math/Interpolate.h"
#include "game/physics/Physics_Base.h"

class vxSaveGame;
class vxRestoreGame;

// The motion state; the object holds a current and a saved copy. Evaluate writes only the pose,
// the fields above linearMotion, and SaveState copies the rest only when a writer changed them.
struct vxParametricState {
    int time;    // end time of the last evaluation, or game time of the last motion set-up
    int atRest;  // game time the object came to rest; -1 while it moves
    vxVec3 origin;
    vxAngles angles;
    vxMat3 axis;
    vxVec3 localOrigin;    // from the motions, in the master's space when bound
    vxAngles localAngles;  // in the master's space when bound oriented
    vxMotion::vxExtrapolate<vxVec3> linearMotion;
    vxMotion::vxExtrapolate<vxAngles> angularMotion;
    vxMotion::vxInterpolateAccelDecelLinear<vxVec3> linearMove;     // in force while its duration is not 0
    vxMotion::vxInterpolateAccelDecelLinear<vxAngles> angularMove;  // in force while its duration is not 0
    vxCurve_Spline<vxVec3>* path;                                   // owned by the object; the saved copy shares it
    vxMotion::vxInterpolateAccelDecelLinear<float> pathDistance;    // distance along the path over time
    bool pathAngles;                                                // the orientation follows the path
};

// The length of a path between two knot times, kept while the knots stay where they were, and
// the path's speed at t0 once a search inside the pair has measured it.
struct vxPathPairLength {
    float t0;
    float t1;
    float length;
    float startSpeed = 0.0f;
    bool startSpeedKnown = false;  // cleared whenever the pair is measured anew
};

class vxPhysics_Parametric : public vxPhysics_Base {
public:
    CLASS_PROTOTYPE(vxPhysics_Parametric);

    vxPhysics_Parametric();
    ~vxPhysics_Parametric() override;

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // Operations for the owning movers; the motion set-ups activate the object.
    void SetPusher(int flags);
    bool IsPusher() const { return pushesEntities; }
    // Note the order: the profiled speed before the base speed.
    void SetLinearExtrapolation(int type, int time, int duration, const vxVec3& base, const vxVec3& speed,
                                const vxVec3& baseSpeed);
    void SetAngularExtrapolation(int type, int time, int duration, const vxAngles& base, const vxAngles& speed,
                                 const vxAngles& baseSpeed);
    int GetLinearExtrapolationType() const { return current.linearMotion.extrapolationType; }
    int GetAngularExtrapolationType() const { return current.angularMotion.extrapolationType; }
    void SetLinearInterpolation(int time, int accelTime, int decelTime, int duration, const vxVec3& startPos,
                                const vxVec3& endPos);
    void SetAngularInterpolation(int time, int accelTime, int decelTime, int duration, const vxAngles& startAng,
                                 const vxAngles& endAng);
    // Takes ownership of the path (null for none).
    void SetSpline(vxCurve_Spline<vxVec3>* spline, int accelTime, int decelTime, bool useSplineAngles);
    vxCurve_Spline<vxVec3>* GetSpline() const { return current.path; }
    int GetSplineAccelTime() const;
    int GetSplineDecelTime() const;
    bool UsesSplineAngles() const { return current.pathAngles; }
    void GetLocalOrigin(vxVec3& curOrigin) const { curOrigin = current.localOrigin; }
    void GetLocalAngles(vxAngles& curAngles) const { curAngles = current.localAngles; }
    void GetAngles(vxAngles& curAngles) const { curAngles = current.angles; }
    const vxParametricState& GetState() const { return current; }
    bool MotionFinished() const;

    // Path lengths: Romberg integration of the path's speed to R(4,4), and the time at which the
    // length from the first knot reaches a value (Newton steps within the knot interval).
    static float ArcLength(const vxCurve<vxVec3>& path, float t0, float t1);
    // The pair lengths may come from a memo of earlier calls (null for none); a pair whose knot
    // times moved is measured again, so the answer is the same either way.
    static float TimeAtArcLength(const vxCurve<vxVec3>& path, float length, float epsilon,
                                 vxList<vxPathPairLength>* memo = nullptr);

    void SetClipModel(vxClipModel* model, float density, int id = 0, bool freeOld = true) override;
    vxClipModel* GetClipModel(int id = 0) const override;
    int GetNumClipModels() const override;
    void SetMass(float mass, int id = -1) override;
    float GetMass(int id = -1) const override;
    void SetContents(int contents, int id = -1) override;
    int GetContents(int id = -1) const override;
    const vxBounds& GetBounds(int id = -1) const override;
    const vxBounds& GetAbsBounds(int id = -1) const override;
    const vxBounds* TrackedAbsBounds(const vxEntity* owner) const override;
    bool Evaluate(int timeStepMSec, int endTimeMSec) override;
    void UpdateTime(int endTimeMSec) override;
    int GetTime() const override;
    void Activate() override;
    bool IsAtRest() const override;
    int GetRestStartTime() const override;
    bool IsPushable() const override;
    void SaveState() override;
    void RestoreState() override;
    void SetOrigin(const vxVec3& newOrigin, int id = -1) override;
    void SetAxis(const vxMat3& newAxis, int id = -1) override;
    void Translate(const vxVec3& translation, int id = -1) override;
    void Rotate(const vxRotation& rotation, int id = -1) override;
    const vxVec3& GetOrigin(int id = 0) const override;
    const vxMat3& GetAxis(int id = 0) const override;
    void SetLinearVelocity(const vxVec3& newLinearVelocity, int id = 0) override;
    void SetAngularVelocity(const vxVec3& newAngularVelocity, int id = 0) override;
    const vxVec3& GetLinearVelocity(int id = 0) const override;
    const vxVec3& GetAngularVelocity(int id = 0) const override;
    void DisableClip() override;
    void EnableClip() override;
    void UnlinkClip() override;
    void LinkClip() override;
    void SetMaster(vxEntity* master, bool orientated = true) override;
    const vxTraceResult* GetBlockingTrace() const override;
    vxEntity* GetBlockingEntity() const override;
    int GetLinearEndTime() const override;
    int GetAngularEndTime() const override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;

private:
    void Relink();
    // Angles to axis and back, as ToMat3 and ToAngles answer; the last answer of each is kept,
    // since a mover's orientation seldom changes from frame to frame and the sines and arc
    // tangents cost more than the compare.
    const vxMat3& AxisOfAngles(const vxAngles& angles);
    const vxAngles& AnglesOfAxis(const vxMat3& axis);
    // The master's origin and axis; false (zero and identity) when unbound.
    bool MasterPosition(vxVec3& masterOrigin, vxMat3& masterAxis) const;

    vxParametricState current;
    vxParametricState saved;
    bool axisMemoValid;
    vxAngles axisMemoAngles;
    vxMat3 axisMemo;
    bool anglesMemoValid;
    vxMat3 anglesMemoAxis;
    vxAngles anglesMemo;
    bool pushesEntities;
    vxClipModel* clipModel;  // owned; may be null
    int pushFlags;
    vxTraceResult blockingTrace;
    bool blocked;
    bool bound;
    bool orientedWithMaster;
    vxList<vxPathPairLength> pathLengths;  // memo of the path's pair lengths; sized by SetSpline
    bool motionsSaved;  // the saved state's motions are the current ones; cleared by every writer of them
};

// The state record of the save game, shared by the current and the saved state.
void WriteParametricState(vxSaveGame* savefile, const vxParametricState& state);
// Sets the motions up again from what it read; the path is left as it was.
void ReadParametricState(vxRestoreGame* savefile, vxParametricState& state);

#endif
