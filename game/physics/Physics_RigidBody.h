// vxPhysics_RigidBody, the physics of a freely moving solid: one clip model whose trace model
// gives mass and inertia, an explicit Euler step of position, orientation and both momenta, a
// swept move through the clip world answered by a bounce impulse, contact friction, a rest test
// on the support hull, and buoyancy and drag in a liquid.
#ifndef VX_GAME_PHYSICS_PHYSICS_RIGIDBODY_H
#define VX_GAME_PHYSICS_PHYSICS_RIGIDBODY_H

#include "core/math/Vector.h"
#include "game/physics/Physics_Base.h"

class vxODE;

// The integrator's state: handed to it as 18 floats in this order.
struct vxRigidBodyIntegratedState {
    vxVec3 position;         // body origin
    vxMat3 orientation;      // rows are the body axes
    vxVec3 linearMomentum;   // mass times linear velocity
    vxVec3 angularMomentum;  // about the centre of mass, world axes
};

struct vxRigidBodyState {
    int atRest;  // time the body came to rest, -1 while it moves
    float lastTimeStep;
    vxVec3 localOrigin;  // relative to the bind master; else of the last placement
    vxMat3 localAxis;
    vxVec6 pushVelocity;  // given by movers this frame, linear then angular
    vxVec3 externalForce;
    vxVec3 externalTorque;
    vxRigidBodyIntegratedState integrated;
};

class vxPhysics_RigidBody : public vxPhysics_Base {
public:
    CLASS_PROTOTYPE(vxPhysics_RigidBody);

    vxPhysics_RigidBody();
    ~vxPhysics_RigidBody() override;

    void Save(vxSaveGame* savefile) const;
    vxStr RestoreRefusal() const override;
    void Restore(vxRestoreGame* savefile);

    // Settings; values outside [0, 1] leave them as they are.
    void SetFriction(float linear, float angular, float contact);
    void SetBouncyness(float b);
    // The next evaluation drops the body to the floor, testing first whether it starts in solid.
    void DropToFloor();
    // Forgets a drop requested and not yet made.
    void CancelDropToFloor() { dropToFloor = testSolid = false; }
    void NoContact() { noContact = true; }
    // How much of the gravity still pulls the body in a liquid.
    void SetLiquidGravityScale(float scale) { liquidGravityScale = scale; }
    void DisableImpact() { noImpact = true; }
    void EnableImpact() { noImpact = false; }
    // The first impulse or force refused posts the owner's wake event after delayMSec.
    void DisableImpactUntilTouched(int delayMSec);

    void SetClipModel(vxClipModel* model, float density, int id = 0, bool freeOld = true) override;
    vxClipModel* GetClipModel(int id = 0) const override;
    int GetNumClipModels() const override;
    void SetMass(float mass, int id = -1) override;
    float GetMass(int id = -1) const override;
    // The masses this body takes: its inertia scales with the mass, and outside these it or its
    // inverse (three inertias multiplied) would not be finite.
    float LightestMass() const;
    float HeaviestMass() const;
    void SetContents(int contents, int id = -1) override;
    int GetContents(int id = -1) const override;
    const vxBounds& GetBounds(int id = -1) const override;
    const vxBounds& GetAbsBounds(int id = -1) const override;
    const vxBounds* TrackedAbsBounds(const vxEntity* owner) const override;
    bool Evaluate(int timeStepMSec, int endTimeMSec) override;
    void UpdateTime(int endTimeMSec) override;
    int GetTime() const override;
    void GetImpactInfo(int id, const vxVec3& point, vxImpactInfo* info) const override;
    void ApplyImpulse(int id, const vxVec3& point, const vxVec3& impulse) override;
    void AddForce(int id, const vxVec3& point, const vxVec3& force) override;
    void Activate() override;
    void PutToRest() override;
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
    bool ClipTranslation(vxTraceResult& results, const vxVec3& translation, const vxClipModel* model) const override;
    bool ClipRotation(vxTraceResult& results, const vxRotation& rotation, const vxClipModel* model) const override;
    int ClipContents(const vxClipModel* model) const override;
    void DisableClip() override;
    void EnableClip() override;
    void UnlinkClip() override;
    void LinkClip() override;
    bool EvaluateContacts() override;
    void SetMaster(vxEntity* master, bool orientated = true) override;
    void SetPushed(int deltaTime) override;
    const vxVec3& GetPushedLinearVelocity(int id = 0) const override;
    const vxVec3& GetPushedAngularVelocity(int id = 0) const override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;

    // position is the place of the centre of mass. The centre of buoyancy of the submerged
    // vertices; false when none is in a liquid.
    virtual bool TestSubmerged(const vxVec3& position, const vxMat3& axis, vxVec3& centre, float& fraction) const;
    virtual float GetSubmergedFraction(const vxVec3& position, const vxMat3& axis) const;

    // For the entities, the forces and the tests.
    const vxRigidBodyState& GetState() const { return current; }
    const vxVec3& GetCenterOfMass() const { return centerOfMass; }
    const vxMat3& GetInertiaTensor() const { return inertiaTensor; }
    const vxMat3& GetInverseInertiaTensor() const { return inverseInertiaTensor; }
    float GetInverseMass() const { return inverseMass; }
    float GetVolume() const { return volume; }
    float GetBouncyness() const { return bouncyness; }
    float GetLinearFriction() const { return linearFriction; }
    float GetAngularFriction() const { return angularFriction; }
    float GetContactFriction() const { return contactFriction; }
    int GetLiquidRestStartTime() const { return liquidRestStartTime; }

    // The steps of the frame after the integration, in the order it calls them. The swept
    // move may change next and the liquid; the impulse answers the owner's Collide.
    bool CheckForCollisions(float timeStep, vxRigidBodyState& next, vxTraceResult& collision);
    bool CollisionImpulse(const vxTraceResult& collision, vxVec3& impulse);
    void ContactFriction(float timeStep);
    bool TestIfAtRest();
    void DropToFloorAndRest();
    // The debug drawing of the rb_ variables; the frame step calls it.
    void DebugDraw() const;

private:
    // The warning Restore gives for a save it does not take, and the refusal of such a save.
    vxStr InvalidStateMessage() const;
    // The world centre of mass, world inverse inertia tensor and velocities of the current state.
    vxVec3 MassCenter() const;
    vxMat3 WorldInverseInertia() const;
    vxVec3 LinearVelocity() const;
    vxVec3 AngularVelocity() const;

    bool FollowMaster(float timeStep);
    void Integrate(float timeStep, vxRigidBodyState& next);
    static void RigidBodyDerivatives(float t, const void* clientData, const float* state, float* derivatives);
    void EnterLiquid(vxRigidBodyState& next, vxTraceResult& liquidTrace);
    // Stops the body where it is and takes the physics think away from its owner.
    void Rest();
    void RefuseImpact();
    void Relink();
    // The names warnings give the owner by.
    const char* OwnerName() const;
    const char* OwnerClassName() const;
    bool UsableVelocity(vxVec3& velocity, float maxSpeed, const char* what) const;

    static void WriteState(vxSaveGame* savefile, const vxRigidBodyState& state);
    static bool ReadState(vxRestoreGame* savefile, vxRigidBodyState& state);

    vxRigidBodyState current;
    vxRigidBodyState saved;
    float linearFriction;
    float angularFriction;
    float contactFriction;
    float bouncyness;
    vxClipModel* clipModel;  // owned
    float mass;
    float inverseMass;
    vxVec3 centerOfMass;
    vxMat3 inertiaTensor;
    vxMat3 inverseInertiaTensor;  // scaled by 1/6
    vxODE* integrator;            // owned
    bool dropToFloor;
    bool testSolid;
    bool noImpact;
    bool noContact;
    bool hasMaster;
    bool isOrientated;
    int wakeDelay;
    bool wakePending;
    float liquidGravityScale;
    float volume;
    int liquidRestStartTime;

    // What the velocity queries hand out.
    mutable vxVec3 linearVelocityResult;
    mutable vxVec3 angularVelocityResult;
    mutable vxVec3 pushedLinearResult;
    mutable vxVec3 pushedAngularResult;
};

#endif
