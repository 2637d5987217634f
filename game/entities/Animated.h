// vxAnimated, a map prop with an animated model that plays a script of anims when activated:
// one anim or a numbered sequence, each cycled a set number of times, optionally advancing by
// itself and removing itself at the end, firing its targets after each anim. It can also turn
// into a ragdoll, fire projectiles from one joint towards another and place its sounds at a joint.
#ifndef VX_GAME_ENTITIES_ANIMATED_H
#define VX_GAME_ENTITIES_ANIMATED_H

#include "game/GameServices.h"
#include "game/actors/AFAttachment.h"
#include "game/actors/AFGibbable.h"

// The prop's events; the miscellaneous classes' file defines them.
extern const vxEventDef EV_StartSpring;  // "<start>", shared with the spring
extern const vxEventDef EV_LaunchMissiles;
extern const vxEventDef EV_LaunchMissilesUpdate;
extern const vxEventDef EV_AnimDone;
extern const vxEventDef EV_StartRagdoll;
// "footstep", "leftFoot" and "rightFoot", the frame commands' footstep events.
extern const vxEventDef EV_Footstep;
extern const vxEventDef EV_FootstepLeft;
extern const vxEventDef EV_FootstepRight;

class vxAnimated : public vxAFEntity_Gibbable {
public:
    CLASS_PROTOTYPE(vxAnimated);

    vxAnimated();
    ~vxAnimated() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // The sound joint in model space; the model origin when there is none.
    bool ComputeSoundOrigin(vxVec3& origin, vxMat3& axis) override;
    // The figure of "ragdoll"; false without the key.
    bool LoadAF() override;

    int NumAnims() const { return numAnims; }
    int CurrentAnimIndex() const { return currentAnimIndex; }
    int CurrentAnim() const { return anim; }
    int BlendFrames() const { return blendFrames; }
    int SoundJoint() const { return soundJoint; }
    bool Activated() const { return activated; }
    vxEntity* Activator() const { return activator.GetEntity(); }

private:
    void PlayNextAnim();
    // Cycles anim from now with the blend and the "cycle" count; "<AnimDone>" with index when the
    // cycles end.
    void CycleAnim(int cycles, int index);
    // The time offset restarted, the frame rebuilt and presented.
    void Refresh();
    void DebugAnimPrint(const char* what) const;
    const char* OriginText() const;
    // True after a warning when the model left the anim out because its converted file does not
    // load: the prop stays in its pose and the map goes on.
    bool WarnLackingAnim(const char* animName) const;

    void Event_Activate(vxEntity* activator);
    void Event_Start();
    void Event_StartRagdoll();
    void Event_AnimDone(int animIndex);
    void Event_Footstep();
    void Event_LaunchMissiles(const char* projectileName, const char* sound, const char* launchJoint,
                              const char* targetJoint, int numShots, float frameDelay);
    void Event_LaunchMissilesInternal(int launchJoint, int targetJoint, int numShots, int frameDelay);

    int numAnims;
    int currentAnimIndex;
    int anim;
    int blendFrames;
    int soundJoint;
    vxEntityPtr<vxEntity> activator;
    bool activated;
};

#endif
