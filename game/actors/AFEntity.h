// vxAFEntity_Base, the entity whose body an articulated figure can drive: ragdolls, corpses,
// steam pipes, claws, vehicles and, through the gibbable figures, every character. It loads the
// figure its spawn arguments name, keeps a hit clip model on the drawn mesh, forwards impacts,
// impulses and forces into the figure, and plays a sound when the active figure hits something.
#ifndef VX_GAME_ACTORS_AFENTITY_H
#define VX_GAME_ACTORS_AFENTITY_H

#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "game/actors/AF.h"
#include "game/entities/AnimatedEntity.h"

class vxClipModel;

// "gib" (damage declaration name).
extern const vxEventDef EV_Gib;
// "SetConstraintPosition" (constraint name, position).
extern const vxEventDef EV_SetConstraintPosition;

class vxAFEntity_Base : public vxAnimatedEntity {
public:
    CLASS_PROTOTYPE(vxAFEntity_Base);

    vxAFEntity_Base();
    ~vxAFEntity_Base() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    void ForgetRestoredLinks() override;

    void Think() override;
    void FreeModelDef() override;
    bool UpdatePoseControllers() override;
    bool GetVisualOffset(vxVec3& origin, vxMat3& axis) override;
    bool Collide(const vxTraceResult& collision, const vxVec3& velocity) override;
    void GetImpactInfo(vxEntity* ent, int id, const vxVec3& point, vxImpactInfo* info) override;
    void ApplyImpulse(vxEntity* ent, int id, const vxVec3& point, const vxVec3& impulse) override;
    void AddForce(vxEntity* ent, int id, const vxVec3& point, const vxVec3& force) override;
    void ShowEditingDialog() override;

    // Loads the figure of "articulatedFigure" and starts it where the entity spawned; false
    // without the key, a game error when the figure does not load.
    virtual bool LoadAF();
    virtual void LinkHitModel();
    virtual void UnlinkHitModel();
    // What the entity adds to its figure beyond the declaration (a vehicle's wheels): a restore
    // rebuilds the figure and calls this before it reads the figure's saved physics.
    virtual void AddFigureParts() {}

    // Makes the hit clip model of the current render model, or rebinds the one there is.
    void SetHitModel();
    // Disabling puts the hit model's contents aside; enabling gives them back.
    void EnableHitModel(bool enable);
    int BodyNumForClipId(int id) const { return af.BodyNumForClipId(id); }
    // Called by binding and unbinding.
    void AddBindConstraints() { af.AddBindConstraints(); }
    void RemoveBindConstraints() { af.RemoveBindConstraints(); }
    // The figure's pose and the bind keys, for the commands that write entities into a map.
    void CopyBindConstraintKeys(vxDict& args) const;
    static void DropArticulatedFigures(vxEntity* ent, const char* type, vxList<vxEntity*>* list);

    // Set while the figure runs (started, not stopped).
    bool IsActiveAF() const { return af.IsActive(); }
    const char* GetAFName() const { return af.GetName(); }
    vxAF* GetAF() { return &af; }
    const vxAF* GetAF() const { return &af; }
    vxPhysics_AF* GetAFPhysics() { return af.GetPhysics(); }
    vxClipModel* GetHitModel() const { return hitModel; }
    int GetHitModelContents() const { return hitModelContents; }
    int NextCollideSoundTime() const { return nextCollideSoundTime; }

protected:
    vxAF af;
    vxClipModel* hitModel;  // owned
    int hitModelContents;   // put aside while hits are disabled, 0 otherwise
    vxVec3 spawnOrigin;
    vxMat3 spawnAxis;
    int nextCollideSoundTime;

private:
    void Event_SetConstraintPosition(const char* name, const vxVec3* pos);
};

#endif
