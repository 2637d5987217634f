// vxAF, the articulated figure of an animated entity: the bodies and constraints built from an
// articulated-figure declaration, which body drives which joint of the entity's model, posing
// the bodies from the animation and writing the simulated bodies back into the animator. Every
// figure entity and every actor embeds one by value.
#ifndef VX_GAME_ACTORS_AF_H
#define VX_GAME_ACTORS_AF_H

#include <memory>

#include "core/geometry/Bounds.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "game/physics/Physics_AF.h"

class vxAnimator;
class vxClipModel;
class vxDeclAF;
class vxDeclAFBody;
class vxDeclAFConstraint;
class vxDict;
class vxEntity;
class vxRestoreGame;
class vxSaveGame;
class vxJointMat;
class vxTraceModel;
struct vxImpactInfo;
struct renderEntity_t;

// What a body writes into its joint: the declaration's "mod" word.
enum vxAFJointModType { AF_JOINTMOD_AXIS = 0, AF_JOINTMOD_ORIGIN = 1, AF_JOINTMOD_BOTH = 2 };

// A body that drives a joint, with the body's place in the joint's frame.
struct vxAFJointMod {
    vxAFJointMod() : bodyId(0), jointHandle(0), jointMod(AF_JOINTMOD_AXIS), jointBodyOrigin(0, 0, 0) {
        jointBodyAxis.Identity();
    }

    int bodyId;       // body number in the figure's physics
    int jointHandle;  // joint of the model
    vxAFJointModType jointMod;
    vxVec3 jointBodyOrigin;  // (body origin - joint origin) * transpose(joint axis)
    vxMat3 jointBodyAxis;    // body axis * transpose(joint axis)
};

// One entry of GetTouchingEntities: a clip model that touches one of the figure's bodies.
struct afTouch_t {
    vxEntity* touchedEnt;
    vxClipModel* touchedClipModel;
    vxAFBody* touchedByBody;
};

// The most clip models GetTouchingEntities collects around the figure.
const int AF_MAX_TOUCH_CLIP_MODELS = 4096;

class vxAF {
public:
    vxAF();
    ~vxAF();

    vxAF(const vxAF&) = delete;
    vxAF& operator=(const vxAF&) = delete;

    // Loading (AF.cpp): builds bodies and constraints from the declaration of that file name.
    // Warnings and false on failure; the owner's animator must be set first.
    bool Load(vxEntity* ent, const char* fileName);
    // Loaded for an owner: the owner-bound operations do nothing otherwise.
    bool IsLoaded() const { return isLoaded && self != nullptr; }
    const char* GetName() const { return name.c_str(); }

    // The "bindConstraint " keys of the owner, added when it is bound and removed when unbound.
    void AddBindConstraints();
    void RemoveBindConstraints();

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    // Lets go of the owner a restore read for the figure and its physics: it may be an object of
    // the load's table, which goes before this figure does.
    void ForgetRestoredLinks();

    // A body number for a clip-model number: 0 or more are bodies, ~n names joint n.
    int BodyNumForClipId(int id) const;
    // The offset and axis from the physics (body 0) to the visual model.
    void GetPhysicsToVisualTransform(vxVec3& origin, vxMat3& axis) const;

    // Posing from the animation; ChangePose also gives the bodies the velocity of the move.
    void SetPoseFromAnim(vxEntity* ent, int time);
    void ChangePose(vxEntity* ent, int time);
    // Writes the bodies back into the animator's figure pose; true when it was rewritten.
    bool UpdateAnimation();
    // The bounds of the bodies that drive joints, in model space.
    vxBounds GetBounds() const;

    void Start();
    void StartFromCurrentPose(int inheritVelocityTime);
    void Stop();
    void Rest();
    bool IsActive() const { return isActive; }
    // Pushes bodies that start inside solid out of it; true when any was stuck.
    bool TestSolid() const;

    // The "body " keys of the current pose.
    void SaveState(vxDict& args) const;
    void LoadState(const vxDict& args);

    // Moves a constraint that ties the figure to the world.
    void SetConstraintPosition(const char* name, const vxVec3& pos);

    void GetImpactInfo(vxEntity* ent, int id, const vxVec3& point, vxImpactInfo* info);
    void ApplyImpulse(vxEntity* ent, int id, const vxVec3& point, const vxVec3& impulse);
    void AddForce(vxEntity* ent, int id, const vxVec3& point, const vxVec3& force);

    // Fills at most maxTouch entries of touchList; returns how many were written.
    int GetTouchingEntities(afTouch_t* touchList, int maxTouch);

    vxPhysics_AF* GetPhysics() { return &physicsObj; }
    const vxPhysics_AF* GetPhysics() const { return &physicsObj; }
    vxEntity* GetSelf() const { return self; }
    void SetAnimator(vxAnimator* a) { animator = a; }
    vxAnimator* GetAnimator() const { return animator; }
    int GetModifiedAnim() const { return modifiedAnim; }
    const vxVec3& GetBaseOrigin() const { return baseOrigin; }
    const vxMat3& GetBaseAxis() const { return baseAxis; }
    const vxList<vxAFJointMod>& GetJointMods() const { return jointMods; }
    const vxList<int>& GetJointBody() const { return jointBody; }
    int GetPoseTime() const { return poseTime; }
    int GetRestStartTime() const { return restStartTime; }
    bool HasBindConstraints() const { return hasBindConstraints; }

    // The hinge limit's reference direction: a unit vector perpendicular to the hinge axis.
    static vxVec3 HingeLimitLeft(const vxVec3& axis);

protected:
    // Tests reach the state a loaded figure would have.
    friend struct vxAFTestAccess;

    vxStr name;
    vxPhysics_AF physicsObj;
    vxEntity* self;
    vxAnimator* animator;
    int modifiedAnim;
    vxVec3 baseOrigin;
    vxMat3 baseAxis;
    vxList<vxAFJointMod> jointMods;
    vxList<int> jointBody;
    int poseTime;
    int restStartTime;
    bool isLoaded;
    bool isActive;
    bool hasBindConstraints;

private:
    // Loading (AF.cpp).
    void ApplySettings(const vxDeclAF* file);
    void DeleteStaleParts(const vxDeclAF* file);
    vxClipModel* NewBodyClipModel(const vxTraceModel& trm, int contents, int id, const vxVec3& origin,
                                  const vxMat3& axis);
    static int ClampJointMod(int mod);
    // Writes the bodies into the animator's figure pose as of the given time (AFPose.cpp).
    void PoseFromBodies(int time);
    vxVec3 BindAnchor(const vxAFBody* body, const char* jointName, const vxVec3& modelOrigin,
                      const vxMat3& modelAxis) const;
    // The owner's origin as messages print it.
    const char* OwnerOrigin() const;
    void SetBase(vxAFBody* body, const vxJointMat* joints);
    void AddBody(vxAFBody* body, const vxJointMat* joints, const char* jointName, vxAFJointModType mod);
    bool LoadBody(const vxDeclAFBody* fb, const vxJointMat* joints);
    bool LoadConstraint(const vxDeclAFConstraint* fc);
    void AddOwnedConstraint(std::unique_ptr<vxAFConstraint> constraint);
    // The model's world frame implied by body 0.
    void ModelFrame(vxVec3& origin, vxMat3& axis) const;

    // Posing (AFPose.cpp).
    bool CanPose(vxEntity* ent, int time) const;
    static const vxJointMat* PoseFrame(vxAnimator* entAnimator, int time, int& numJoints);
    static void PosedBody(const vxJointMat* frame, int numJoints, const renderEntity_t* re, const vxAFJointMod& jm,
                          vxVec3& origin, vxMat3& axis);
    static void AddBodyBounds(const vxAFBody* body, const vxVec3& origin, const vxMat3& axis, vxBounds& bounds);
    // Poses the bodies now and maps a clip-model number to a body number; -1 for none.
    int ForwardedBody(int id);
};

#endif
