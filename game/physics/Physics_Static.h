// vxPhysics_Static: the physics of an entity that never moves by itself. One clip model or none,
// a placement, and an optional binding to a master whose movement it follows.
#ifndef VX_GAME_PHYSICS_PHYSICS_STATIC_H
#define VX_GAME_PHYSICS_PHYSICS_STATIC_H

#include "game/physics/Physics.h"

// The network form of one axis (three parts of its compressed quaternion) beside the axis last
// converted each way, so that an axis sent or received unchanged is not converted again.
struct vxNetAxisMemo {
    vxMat3 written;            // the axis last written ...
    int writtenParts[3] = {};  // ... and its parts
    int readParts[3] = {};     // the parts last read ...
    vxMat3 read;               // ... and the finite axis they gave
    bool hasWritten = false;
    bool hasRead = false;
};

// A placement: world origin and axis, and the same relative to the master while bound.
struct vxStaticPlacement {
    vxVec3 origin;
    vxMat3 axis;
    vxVec3 localOrigin;
    vxMat3 localAxis;
    // The network forms of axis and localAxis.
    mutable vxNetAxisMemo axisMemo;
    mutable vxNetAxisMemo localAxisMemo;
};

// The network form of one placement, shared with the multi-body class.
void WriteStaticPlacement(const vxStaticPlacement& placement, vxBitMsgDelta& msg);
// False, and the placement kept, when a value read is not finite.
bool ReadStaticPlacement(vxStaticPlacement& placement, vxBitMsgDelta& msg);

class vxPhysics_Static : public vxPhysics {
public:
    CLASS_PROTOTYPE(vxPhysics_Static);

    vxPhysics_Static();
    ~vxPhysics_Static() override;

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void SetSelf(vxEntity* e) override;
    void SetClipModel(vxClipModel* model, float density, int id = 0, bool freeOld = true) override;
    vxClipModel* GetClipModel(int id = 0) const override;
    int GetNumClipModels() const override;
    void SetMass(float mass, int id = -1) override;
    float GetMass(int id = -1) const override;
    void SetContents(int contents, int id = -1) override;
    int GetContents(int id = -1) const override;
    void SetClipMask(int mask, int id = -1) override;
    int GetClipMask(int id = -1) const override;
    const vxBounds& GetBounds(int id = -1) const override;
    const vxBounds& GetAbsBounds(int id = -1) const override;
    const vxBounds* TrackedAbsBounds(const vxEntity* owner) const override;
    bool OriginIsTrackedPoint(const vxEntity* owner) const override;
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
    void SetGravity(const vxVec3& newGravity) override;
    const vxVec3& GetGravity() const override;
    const vxVec3& GetGravityNormal() const override;
    bool ClipTranslation(vxTraceResult& results, const vxVec3& translation, const vxClipModel* model) const override;
    bool ClipRotation(vxTraceResult& results, const vxRotation& rotation, const vxClipModel* model) const override;
    int ClipContents(const vxClipModel* model) const override;
    void DisableClip() override;
    void EnableClip() override;
    void UnlinkClip() override;
    void LinkClip() override;
    bool EvaluateContacts() override;
    int GetNumContacts() const override;
    const vxContactInfo& GetContact(int num) const override;
    void ClearContacts() override;
    void AddContactEntity(vxEntity* e) override;
    void RemoveContactEntity(vxEntity* e) override;
    bool HasGroundContacts() const override;
    bool IsGroundEntity(int entityNum) const override;
    bool IsGroundClipModel(int entityNum, int id) const override;
    void SetMaster(vxEntity* master, bool orientated = true) override;
    void SetPushed(int deltaTime) override;
    const vxVec3& GetPushedLinearVelocity(int id = 0) const override;
    const vxVec3& GetPushedAngularVelocity(int id = 0) const override;
    const vxTraceResult* GetBlockingTrace() const override;
    vxEntity* GetBlockingEntity() const override;
    int GetLinearEndTime() const override;
    int GetAngularEndTime() const override;
    void WriteToSnapshot(vxBitMsgDelta& msg) const override;
    void ReadFromSnapshot(vxBitMsgDelta& msg) override;

    // What SetClipModel, SetOrigin and SetAxis leave one after another, with one link of the
    // model and one report of the bounds: a spawn places its physics so.
    void PlaceClipModel(vxClipModel* model, const vxVec3& newOrigin, const vxMat3& newAxis);

    bool HasMaster() const { return hasMaster; }
    bool IsOrientated() const { return isOrientated; }
    const vxStaticPlacement& GetPlacement() const { return current; }

protected:
    vxEntity* self;
    vxStaticPlacement current;
    vxClipModel* clipModel;
    bool hasMaster;
    bool isOrientated;

private:
    void Relink();
    // The placement's origin or axis, through the master's when bound; nothing is linked.
    void TakeOrigin(const vxVec3& newOrigin);
    void TakeAxis(const vxMat3& newAxis);
};

#endif
