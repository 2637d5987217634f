// vxAnimatedEntity, the base of every entity with a skeletal model driven by an animator:
// animated props, figure entities, actors. It adds the animation step of the think, joints in
// world space and the wound effects that stick to joints: decals, overlays, blood pools, impact
// sounds by surface type and smoke that follows its joint.
#ifndef VX_GAME_ENTITIES_ANIMATEDENTITY_H
#define VX_GAME_ENTITIES_ANIMATEDENTITY_H

#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "game/anim/Anim.h"
#include "game/entities/Entity.h"

class vxDeclParticle;
class vxMaterial;

// One smoke source of a wound, relative to its joint; the entity owns its list.
struct vxJointDamageEffect {
    int jointNum;
    vxVec3 localOrigin;  // in the joint's frame
    vxVec3 localNormal;  // in the joint's frame
    int time;            // -1 not started, 0 finished (freed at the next update)
    const vxDeclParticle* type;
    vxJointDamageEffect* next;
};

class vxAnimatedEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxAnimatedEntity);

    // The entity event that carries a splat to the clients.
    enum { EVENT_ADD_DAMAGE_EFFECT = vxEntity::EVENT_MAXEVENTS, EVENT_MAXEVENTS };

    vxAnimatedEntity();
    ~vxAnimatedEntity() override;

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    void ClientThink() override;
    void SetModel(const char* modelname) override;
    vxAnimator* GetAnimator() override { return &animator; }
    void ApplyWoundEffect(const vxTraceResult& collision, const vxVec3& velocity, const char* damageDefName,
                          vxEntity* soundEnt) override;
    bool ClientReceiveEvent(int event, int time, const vxBitMsg& msg) override;
    // The surface type of hits on materials that have none.
    virtual int GetDefaultSurfaceType() const { return 1; }

    // The animation step; nothing without THINK_ANIMATE.
    void UpdateAnimation();
    // A joint's transform in world space at that time; false for a joint the animator lacks.
    bool JointWorldTransform(int jointHandle, int currentTime, vxVec3& offset, vxMat3& axis);
    // A joint's model-space transform in one frame of an anim, without touching the animator.
    bool GetJointTransformForAnim(int jointHandle, int animNum, int frameTime, vxVec3& offset, vxMat3& axis) const;
    // Sound, decals, blood pool, overlays and smoke of one hit on a joint.
    void ApplySplatEffect(int jointNum, const vxVec3& origin, const vxVec3& normal, const vxVec3& dir,
                          const vxDict* damageDef, const vxMaterial* collisionMaterial, vxEntity* soundEnt);
    // The smoke of the joint wounds, every think while THINK_DAMAGE_EFFECTS is set.
    void UpdateDamageEffects();
    void FreeJointDamageEffects();

    const vxJointDamageEffect* JointDamageEffects() const { return jointDamageEffects; }
    int NextBloodPoolTime() const { return nextBloodPoolTime; }

protected:
    // The frame step of Think and ClientThink, without the THINK_ANIMATE test of UpdateAnimation.
    bool AnimationStep();

    vxAnimator animator;
    vxJointDamageEffect* jointDamageEffects;
    int nextBloodPoolTime;

private:
    void Event_GetJointHandle(const char* jointname);
    void Event_ClearAllJoints();
    void Event_ClearJoint(int jointnum);
    void Event_SetJointPos(int jointnum, int transformType, const vxVec3* pos);
    void Event_SetJointAngle(int jointnum, int transformType, const vxVec3* angles);
    void Event_GetJointPos(int jointnum);
    void Event_GetJointAngle(int jointnum);
};

#endif
