// vxPhysics, the interface through which an entity, the game frame, forces and the pusher drive
// an entity's physics object, and the impact record of a body at a point. Clip numbers select a
// clip model or body of objects that have several; times are milliseconds of game time.
#ifndef VX_GAME_PHYSICS_PHYSICS_H
#define VX_GAME_PHYSICS_PHYSICS_H

#include "collision/CollisionModel.h"
#include "core/geometry/Bounds.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "framework/Common.h"
#include "game/gamesys/Class.h"

class vxBitMsgDelta;
class vxClipModel;
class vxEntity;
class vxPhysics_Liquid;
class vxRotation;

struct vxImpactInfo {
    float invMass;            // 0 for an immovable object
    vxMat3 invInertiaTensor;  // world axes
    vxVec3 position;          // impact point relative to the centre of mass
    vxVec3 velocity;          // of the body at the impact point
};

class vxPhysics : public vxClass {
public:
    ABSTRACT_PROTOTYPE(vxPhysics);

    ~vxPhysics() override;

    static int SnapTimeToPhysicsFrame(int t);

    virtual void SetSelf(vxEntity* e) = 0;
    virtual void SetClipModel(vxClipModel* model, float density, int id = 0, bool freeOld = true) = 0;
    virtual void SetClipBox(const vxBounds& bounds, float density);
    virtual vxClipModel* GetClipModel(int id = 0) const = 0;
    virtual int GetNumClipModels() const = 0;
    virtual void SetMass(float mass, int id = -1) = 0;
    virtual float GetMass(int id = -1) const = 0;
    virtual void SetContents(int contents, int id = -1) = 0;
    virtual int GetContents(int id = -1) const = 0;
    virtual void SetClipMask(int mask, int id = -1) = 0;
    virtual int GetClipMask(int id = -1) const = 0;
    virtual const vxBounds& GetBounds(int id = -1) const = 0;
    virtual const vxBounds& GetAbsBounds(int id = -1) const = 0;
    // What GetAbsBounds(-1) answers from when every change to it is reported for owner
    // (ReportEntityBounds), or null: the entity's bounds questions then walk it every time.
    virtual const vxBounds* TrackedAbsBounds(const vxEntity*) const { return nullptr; }
    // True when those tracked bounds are the point GetOrigin(0) itself, so that every move of the
    // origin is reported as a change of them: the origin questions then trust the filed point.
    virtual bool OriginIsTrackedPoint(const vxEntity*) const { return false; }
    virtual bool Evaluate(int timeStepMSec, int endTimeMSec) = 0;
    virtual void UpdateTime(int endTimeMSec) = 0;
    virtual int GetTime() const = 0;
    virtual void GetImpactInfo(int id, const vxVec3& point, vxImpactInfo* info) const = 0;
    virtual void ApplyImpulse(int id, const vxVec3& point, const vxVec3& impulse) = 0;
    virtual void AddForce(int id, const vxVec3& point, const vxVec3& force) = 0;
    virtual void Activate() = 0;
    virtual void PutToRest() = 0;
    virtual bool IsAtRest() const = 0;
    virtual int GetRestStartTime() const = 0;
    virtual bool IsPushable() const = 0;
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;
    // What the object's save-game Restore would refuse in its present state, "" when nothing: a
    // save refuses to write what its load would refuse.
    virtual vxStr RestoreRefusal() const { return vxStr(); }
    virtual void SetOrigin(const vxVec3& newOrigin, int id = -1) = 0;
    virtual void SetAxis(const vxMat3& newAxis, int id = -1) = 0;
    virtual void Translate(const vxVec3& translation, int id = -1) = 0;
    virtual void Rotate(const vxRotation& rotation, int id = -1) = 0;
    virtual const vxVec3& GetOrigin(int id = 0) const = 0;
    virtual const vxMat3& GetAxis(int id = 0) const = 0;
    virtual void SetLinearVelocity(const vxVec3& newLinearVelocity, int id = 0) = 0;
    virtual void SetAngularVelocity(const vxVec3& newAngularVelocity, int id = 0) = 0;
    virtual const vxVec3& GetLinearVelocity(int id = 0) const = 0;
    virtual const vxVec3& GetAngularVelocity(int id = 0) const = 0;
    virtual void SetGravity(const vxVec3& newGravity) = 0;
    virtual const vxVec3& GetGravity() const = 0;
    virtual const vxVec3& GetGravityNormal() const = 0;
    virtual bool ClipTranslation(vxTraceResult& results, const vxVec3& translation, const vxClipModel* model) const = 0;
    virtual bool ClipRotation(vxTraceResult& results, const vxRotation& rotation, const vxClipModel* model) const = 0;
    virtual int ClipContents(const vxClipModel* model) const = 0;
    virtual void DisableClip() = 0;
    virtual void EnableClip() = 0;
    virtual void UnlinkClip() = 0;
    virtual void LinkClip() = 0;
    virtual bool EvaluateContacts() = 0;
    virtual int GetNumContacts() const = 0;
    virtual const vxContactInfo& GetContact(int num) const = 0;
    virtual void ClearContacts() = 0;
    virtual void AddContactEntity(vxEntity* e) = 0;
    virtual void RemoveContactEntity(vxEntity* e) = 0;
    virtual bool HasGroundContacts() const = 0;
    virtual bool IsGroundEntity(int entityNum) const = 0;
    virtual bool IsGroundClipModel(int entityNum, int id) const = 0;
    virtual void SetMaster(vxEntity* master, bool orientated = true) = 0;
    virtual void SetPushed(int deltaTime) = 0;
    virtual const vxVec3& GetPushedLinearVelocity(int id = 0) const = 0;
    virtual const vxVec3& GetPushedAngularVelocity(int id = 0) const = 0;
    virtual const vxTraceResult* GetBlockingTrace() const = 0;
    virtual vxEntity* GetBlockingEntity() const = 0;
    virtual int GetLinearEndTime() const = 0;
    virtual int GetAngularEndTime() const = 0;
    virtual void WriteToSnapshot(vxBitMsgDelta& msg) const = 0;
    virtual void ReadFromSnapshot(vxBitMsgDelta& msg) = 0;
    virtual vxPhysics_Liquid* GetLiquid() const { return nullptr; }
    virtual void SetLiquid(vxPhysics_Liquid*) {}
};

#endif
