// vxPhysics_Base, the common ground of every physics object that moves: the owning entity, the
// clip mask, gravity, the contacts of the last contact evaluation, the entities touching the
// object (woken when it moves) and the liquid it is in. Every other operation of the interface
// answers as an object without shape that never moves.
#ifndef VX_GAME_PHYSICS_PHYSICS_BASE_H
#define VX_GAME_PHYSICS_PHYSICS_BASE_H

#include "core/lib/List.h"
#include "game/GameServices.h"
#include "game/physics/Physics.h"

class vxSaveGame;
class vxRestoreGame;

// Bounds of the object further than this outside the world's count as outside.
const float WORLD_OUTSIDE_MARGIN = 128.0f;
// The probe along gravity that finds ground contacts, and how many one clip model adds.
const float CONTACT_EPSILON = 0.25f;
const int MAX_GROUND_CONTACTS = 10;

class vxPhysics_Base : public vxPhysics {
public:
    CLASS_PROTOTYPE(vxPhysics_Base);

    vxPhysics_Base();
    ~vxPhysics_Base() override;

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
    // The cleared trace counts as blocked at once: true.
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
    vxPhysics_Liquid* GetLiquid() const override;
    void SetLiquid(vxPhysics_Liquid* newLiquid) override;

    // For the derived classes and their tests.
    void AddGroundContacts(const vxClipModel* clipModel);
    void AddContactEntitiesForContacts();
    void ActivateContactEntities();
    bool IsOutsideWorld() const;
    void DrawVelocity(int id, float linearScale, float angularScale) const;
    float CheckLiquid();
    float IsInLiquid() const { return liquid ? 1.0f : 0.0f; }
    int NumContactEntities() const { return contactEntities.Num(); }
    const vxEntityPtr<vxEntity>& ContactEntityHandle(int index) const { return contactEntities[index]; }

protected:
    // The name warnings give the object by.
    const char* SelfName() const;
    // The model's bounds when the model and this physics both report their changes for owner.
    const vxBounds* TrackedClipBounds(const vxClipModel* model, const vxEntity* owner) const;

    vxEntity* self;
    int clipMask;
    vxVec3 gravityVector;
    vxVec3 gravityNormal;
    vxList<vxContactInfo> contacts;
    vxList<vxEntityPtr<vxEntity>> contactEntities;
    vxPhysics_Liquid* liquid;  // not owned

private:
    void SetGravityVectors(const vxVec3& newGravity);
    // Drops the stale handle at index and says so; false leaves a live one to look at.
    bool DropIfStale(int index);
    bool IsGroundContact(const vxContactInfo& contact) const { return contact.normal * gravityNormal < 0.0f; }
};

#endif
