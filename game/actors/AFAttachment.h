// vxAFAttachment, an animated entity that belongs to another entity (its body) at one of the
// body's joints: the heads of characters and of figures with an attached head. Everything that
// happens to it physically is passed to the body, tagged with the joint, so a hit on a head
// counts as a hit on the character.
#ifndef VX_GAME_ACTORS_AFATTACHMENT_H
#define VX_GAME_ACTORS_AFATTACHMENT_H

#include "core/math/Vector.h"
#include "game/entities/AnimatedEntity.h"

class vxClipModel;

class vxAFAttachment : public vxAnimatedEntity {
public:
    CLASS_PROTOTYPE(vxAFAttachment);

    vxAFAttachment();
    ~vxAFAttachment() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // Hangs the attachment on the body's joint with that model; it copies the body's "bleed".
    void SetBody(vxEntity* bodyEnt, const char* headModel, int attachJoint);
    // Detaches and hides it.
    void ClearBody();
    // Where damage and projectiles credit hits on the attachment.
    vxEntity* BodyEntity() const { return body; }
    int GetAttachJoint() const { return attachJoint; }
    int GetIdleAnim() const { return idleAnim; }
    vxClipModel* GetHitModel() const { return hitModel; }

    // Cycles "idle" on channel 0 unless it already plays there.
    void PlayIdleAnim(int blendTime);
    // Makes the hit clip model of the current render model, or rebinds the one there is; its
    // owner is the body.
    void SetHitModel();

    void Think() override;
    void Hide() override;
    void Show() override;
    void GetImpactInfo(vxEntity* ent, int id, const vxVec3& point, vxImpactInfo* info) override;
    void ApplyImpulse(vxEntity* ent, int id, const vxVec3& point, const vxVec3& impulse) override;
    void AddForce(vxEntity* ent, int id, const vxVec3& point, const vxVec3& force) override;
    void Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3& dir, const char* damageDefName,
                float damageScale, int location) override;
    void ApplyWoundEffect(const vxTraceResult& collision, const vxVec3& velocity, const char* damageDefName,
                          vxEntity* soundEnt) override;

    virtual void LinkHitModel();
    virtual void UnlinkHitModel();

protected:
    vxEntity* body;         // not owned; null when detached
    vxClipModel* hitModel;  // owned
    int idleAnim;           // 0 for none
    int attachJoint;        // joint of the body, -1 for none
};

#endif
