// vxTestModel, the entity the test-model console commands spawn in front of the local player so
// that a model and its anims can be looked at inside a running map, with those commands. At most
// one is managed at a time: the game's test-model pointer names it.
#ifndef VX_GAME_ANIM_TESTMODEL_H
#define VX_GAME_ANIM_TESTMODEL_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Vector.h"
#include "game/actors/Actor.h"
#include "game/anim/Anim.h"
#include "game/entities/AnimatedEntity.h"
#include "game/physics/Physics_Parametric.h"

// The joints the head copies from the body are the actor's vxCopyJoint records.

class vxCmdArgs;

class vxTestModel : public vxAnimatedEntity {
public:
    CLASS_PROTOTYPE(vxTestModel);

    vxTestModel();
    ~vxTestModel() override;

    void Spawn();
    // Nothing is saved; a restored test model removes itself.
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    bool WantsScriptObjectAtSpawn() const override { return false; }

    void TestAnim(const vxCmdArgs& args);
    void BlendAnim(const vxCmdArgs& args);
    void NextAnim(const vxCmdArgs& args);
    void PrevAnim(const vxCmdArgs& args);
    void NextFrame(const vxCmdArgs& args);
    void PrevFrame(const vxCmdArgs& args);

    // What the tests read.
    int Anim() const { return anim; }
    int HeadAnim() const { return headAnim; }
    int Mode() const { return mode; }
    int Frame() const { return frame; }
    int AnimTime() const { return animtime; }
    const char* AnimName() const { return animname.c_str(); }
    vxAnimatedEntity* Head() const { return head.GetEntity(); }
    const vxList<vxCopyJoint>& CopyJoints() const { return copyJoints; }
    const vxPhysics_Parametric& ParametricPhysics() const { return physicsObj; }

    // The console commands.
    static void TestModel_f(const vxCmdArgs& args);
    static void TestSkin_f(const vxCmdArgs& args);
    static void TestShaderParm_f(const vxCmdArgs& args);
    static void KeepTestModel_f(const vxCmdArgs& args);
    static void TestAnim_f(const vxCmdArgs& args);
    static void TestParticleStopTime_f(const vxCmdArgs& args);
    static void OnTestModel(const vxCmdArgs& args, void (vxTestModel::*step)(const vxCmdArgs&));
    static void NextAnim_f(const vxCmdArgs& args);
    static void PrevAnim_f(const vxCmdArgs& args);
    static void NextFrame_f(const vxCmdArgs& args);
    static void PrevFrame_f(const vxCmdArgs& args);
    static void TestBlend_f(const vxCmdArgs& args);
    static void ArgCompletion_TestModel(const vxCmdArgs& args, void (*callback)(const char* s));
    static void ArgCompletion_TestAnim(const vxCmdArgs& args, void (*callback)(const char* s));

private:
    void Event_Footstep();
    void SpawnHead(const char* headModel);
    void ApplyMode();
    // Plays the anim once from now; a body anim shorter than the head's loops meanwhile.
    void Restart(int blendTime);
    // Picks the head's anim by the body's name, else its idle; warns of a missing idle when asked.
    void PickHeadAnim(const char* name, bool reportMissingIdle);
    void CopyHeadJoints();
    void PrintAnimLength(const char* what, const char* name, const vxAnimator& from, int num) const;
    void StepAnim(int step);
    void StepFrame(int step);
    void StopAllSounds();

    vxEntityPtr<vxAnimatedEntity> head;
    vxAnimator* headAnimator;
    vxPhysics_Parametric physicsObj;
    vxStr animname;
    int anim;
    int headAnim;
    int mode;
    int frame;
    int starttime;
    int animtime;
    vxList<vxCopyJoint> copyJoints;
    vxVec3 modelOffset;
};

#endif
