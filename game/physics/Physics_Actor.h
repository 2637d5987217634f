// vxPhysics_Actor, the physics base of everything that walks: one owned clip model kept upright
// against gravity, a mass, the master it may be bound to with the master's turn per evaluation,
// how deep the actor stands in liquid, and the entity it stands on.
#ifndef VX_GAME_PHYSICS_PHYSICS_ACTOR_H
#define VX_GAME_PHYSICS_PHYSICS_ACTOR_H

#include "game/physics/Physics_Base.h"

// How far the actor is under liquid.
enum { WATERLEVEL_NONE = 0, WATERLEVEL_FEET = 1, WATERLEVEL_WAIST = 2, WATERLEVEL_HEAD = 3 };

class vxPhysics_Actor : public vxPhysics_Base {
public:
    CLASS_PROTOTYPE(vxPhysics_Actor);

    vxPhysics_Actor();
    ~vxPhysics_Actor() override;

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void SetClipModel(vxClipModel* model, float density, int id = 0, bool freeOld = true) override;
    vxClipModel* GetClipModel(int id = 0) const override;
    int GetNumClipModels() const override;
    // A mass that is not positive and finite is refused with a warning.
    void SetMass(float mass, int id = -1) override;
    float GetMass(int id = -1) const override;
    void SetContents(int contents, int id = -1) override;
    int GetContents(int id = -1) const override;
    const vxBounds& GetBounds(int id = -1) const override;
    const vxBounds& GetAbsBounds(int id = -1) const override;
    const vxBounds* TrackedAbsBounds(const vxEntity* owner) const override;
    bool IsPushable() const override;
    const vxVec3& GetOrigin(int id = 0) const override;
    const vxMat3& GetAxis(int id = 0) const override;
    void SetGravity(const vxVec3& newGravity) override;
    bool ClipTranslation(vxTraceResult& results, const vxVec3& translation, const vxClipModel* model) const override;
    bool ClipRotation(vxTraceResult& results, const vxRotation& rotation, const vxClipModel* model) const override;
    int ClipContents(const vxClipModel* model) const override;
    void DisableClip() override;
    void EnableClip() override;
    void UnlinkClip() override;
    void LinkClip() override;
    bool EvaluateContacts() override;

    virtual int GetLiquidLevel() const { return liquidLevel; }
    // When a liquid may next splash and sound for this actor; 0 until the first wading touch.
    int nextSplashTime = 0;
    int nextSplashSoundTime = 0;
    virtual int GetLiquidContents() const { return liquidContents; }
    virtual void UpdateLiquidLevel();

    void SetClipModelAxis();
    const vxMat3& GetGravityAxis() const { return clipModelAxis; }
    float GetMasterDeltaYaw() const { return masterDeltaYaw; }
    vxEntity* GetGroundEntity() const { return groundEntityPtr.GetEntity(); }
    float GetInverseMass() const { return inverseMass; }
    vxEntity* GetMasterEntity() const { return masterEntity; }

    // The upright orientation for a gravity direction: the identity for straight down.
    static vxMat3 AxisForGravity(const vxVec3& gravityNormal);

protected:
    vxClipModel* clipModel;  // owned
    vxMat3 clipModelAxis;
    float mass;
    float inverseMass;
    vxEntity* masterEntity;
    float masterYaw;
    float masterDeltaYaw;
    int liquidLevel;
    int liquidContents;
    vxEntityPtr<vxEntity> groundEntityPtr;
};

#endif
