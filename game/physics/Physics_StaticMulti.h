// vxPhysics_StaticMulti: static physics of an entity made of several separately placed clip
// models. One placement and one clip model per slot, each linked under its slot number; clip
// number -1 addresses every slot.
#ifndef VX_GAME_PHYSICS_PHYSICS_STATICMULTI_H
#define VX_GAME_PHYSICS_PHYSICS_STATICMULTI_H

#include "core/lib/List.h"
#include "game/physics/Physics_Static.h"

// Answers the vxPhysics interface for bodies whose pose changes through the placement setters, a
// restore or snapshot, or Evaluate while bound. The two lists share one index and must stay
// equally long, so code that changes the number of slots has to touch both. SetSelf has to come
// before SetMaster, because the master's pose is asked of that entity. SetClipModel grows the
// lists for an id past the end, while SetOrigin, SetAxis and RemoveIndex ignore such an id.
class vxPhysics_StaticMulti : public vxPhysics {
public:
    CLASS_PROTOTYPE(vxPhysics_StaticMulti);

    vxPhysics_StaticMulti();
    ~vxPhysics_StaticMulti() override;

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void SetSelf(vxEntity* e) override;
    // The slot takes ownership of the model, which the destructor deletes if it is still there.
    // The density is ignored, as these bodies have no mass.
    void SetClipModel(vxClipModel* model, float density, int id = 0, bool freeOld = true) override;
    vxClipModel* GetClipModel(int id = 0) const override;
    int GetNumClipModels() const override;
    void SetMass(float mass, int id = -1) override;
    float GetMass(int id = -1) const override;
    void SetContents(int contents, int id = -1) override;
    int GetContents(int id = -1) const override;
    void SetClipMask(int mask, int id = -1) override;
    int GetClipMask(int id = -1) const override;
    // For -1 the reference points to storage shared by all objects and overwritten by the next
    // such call.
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
    // While bound, the new origin is read as relative to the master.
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

    // Later slots move down by one: after removing slot 1 of three, the former slot 2 answers to
    // 1. With freeClipModel false the model is left to the caller.
    void RemoveIndex(int id = 0, bool freeClipModel = true);

    bool HasMaster() const { return hasMaster; }
    int NumPlacements() const { return current.Num(); }
    // The id is not checked here; it must be below NumPlacements.
    const vxStaticPlacement& GetPlacement(int id) const { return current[id]; }

protected:
    // Not owned. It is used without a null test wherever the master's pose is needed.
    vxEntity* self;
    vxList<vxStaticPlacement> current;
    // Owned; an entry may be null, which marks a slot that has a placement but no model.
    vxList<vxClipModel*> clipModels;
    bool hasMaster;
    // Has meaning only while hasMaster is set; unbinding leaves it unchanged.
    bool isOrientated;

private:
    // False for -1, so methods that accept -1 for all slots test for it separately.
    bool ValidId(int id) const { return id >= 0 && id < clipModels.Num(); }
    void Relink(int id);
    void SetNumSlots(int num);
};

#endif
