// What the actor's channel and perception tests share: a figure model definition with torso,
// legs, head and eyelid channels and the anims the channel rules tell apart (one that keeps idle
// channels off it), a head model, a script object with two state functions, an actor whose
// channel states are set up directly on its animators, and a reading of what a channel plays.
#ifndef VX_TESTS_GAME_ACTORS_ACTORANIMTESTSUPPORT_H
#define VX_TESTS_GAME_ACTORS_ACTORANIMTESTSUPPORT_H

#include <memory>
#include <string>

#include "core/lib/Lib.h"
#include "game/actors/AFAttachment.h"
#include "game/actors/Actor.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"

namespace actortest {

// Anims of the body: "fire" keeps idle channels off it, "run_walk" is the prefixed "walk".
const char* const BODY_DEF =
    "{\n"
    "    mesh models/figure.md5mesh\n"
    "    channel torso ( *spine -*head )\n"
    "    channel legs ( origin hips )\n"
    "    channel head ( head )\n"
    "    channel eyelids ( eyelid )\n"
    "    anim idle anims/idle1.md5anim\n"
    "    anim walk anims/walk24.md5anim\n"
    "    anim run_walk anims/turn.md5anim\n"
    "    anim fire anims/turn.md5anim { prevent_idle_override }\n"
    "    anim blink anims/idle2.md5anim\n"
    "}\n";

// The head knows "walk" and its own "idle", not "fire".
const char* const HEAD_DEF =
    "{\n"
    "    mesh models/figure.md5mesh\n"
    "    channel eyelids ( eyelid )\n"
    "    anim idle anims/idle2.md5anim\n"
    "    anim walk anims/walk24.md5anim\n"
    "    anim blink anims/idle1.md5anim\n"
    "}\n";

const char* const ACTOR_SCRIPT =
    "float torsoRuns;\n"
    "float legsRuns;\n"
    "object actor_test {\n"
    "    void init();\n"
    "    void Torso_Idle();\n"
    "    void Legs_Idle();\n"
    "};\n"
    "void actor_test::init() { }\n"
    "void actor_test::Torso_Idle() { torsoRuns = torsoRuns + 1; }\n"
    "void actor_test::Legs_Idle() { legsRuns = legsRuns + 1; }\n";

// An actor whose protected state the tests read and set.
class vxAnimTestActor : public vxActor {
public:
    using vxActor::allowEyeFocus;
    using vxActor::allowPain;
    using vxActor::animPrefix;
    using vxActor::blinkAnim;
    using vxActor::blinkMax;
    using vxActor::blinkMin;
    using vxActor::blinkTime;
    using vxActor::eyeOffset;
    using vxActor::fovDot;
    using vxActor::fullBodyAnim;
    using vxActor::head;
    using vxActor::headAnim;
    using vxActor::legsAnim;
    using vxActor::torsoAnim;

    vxAnimator& Body() { return animator; }
    // The channel states as the actor's set-up leaves them: the head on the head entity's
    // channel 0 when there is one, else on the body's channel 3.
    void SetUpChannels() {
        vxAFAttachment* headEnt = head.GetEntity();
        headAnim.Init(this, headEnt ? headEnt->GetAnimator() : &animator, headEnt ? ANIMCHANNEL_ALL : ANIMCHANNEL_HEAD);
        torsoAnim.Init(this, &animator, ANIMCHANNEL_TORSO);
        legsAnim.Init(this, &animator, ANIMCHANNEL_LEGS);
    }
};

// What a channel's newest slot plays: the anim, its start and the ms it fades in over.
struct Playing {
    std::string anim;
    int start;
    int blend;
    bool operator==(const Playing& o) const { return anim == o.anim && start == o.start && blend == o.blend; }
};

inline std::ostream& operator<<(std::ostream& out, const Playing& p) {
    return out << "{" << p.anim << " from " << p.start << " blend " << p.blend << "}";
}

// The fade of a slot that started at now: from its last start weight to its first end weight.
// A fade of 0 or 1 ms reads as 0.
inline int BlendOf(const vxAnimBlendChannel& slot, int now) {
    const float startWeight = slot.WeightAt(now - 8);
    int lastStart = now - 8;
    for (int t = now - 8; t < now + 5000; t++) {
        const float w = slot.WeightAt(t);
        if (w == slot.FinalWeight()) {
            const int blend = t - lastStart;
            return blend <= 1 ? 0 : blend;
        }
        if (w == startWeight) {
            lastStart = t;
        }
    }
    return -1;
}

class ActorAnimTest : public AnimatedEntityTest {
protected:
    ActorAnimTest() : program(new vxScriptProgram) {
        for (const char* anim : {"idle2", "walk24", "turn"}) {
            files.files[std::string("anims/") + anim + ".md5anim"] =
                AnimFixture((std::string(anim) + ".md5anim").c_str());
        }
        animDecls.Define("actor_body", BODY_DEF);
        animDecls.Define("actor_head", HEAD_DEF);
        // The states need no script event, so the definitions file can be empty.
        files.files["script/vorn_defs.script"] = "";
        game.program = program.get();
        program->Startup(nullptr);
        program->CompileText("actor_test.script", ACTOR_SCRIPT, false);
        vxThread::Restart();
        game.time = 1000;
    }
    ~ActorAnimTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxThread::Restart();
        program.reset();
        game.program = nullptr;
    }

    // The actor spawned from its keys through the class's spawn, with the script object and the
    // channel states set directly; with a head entity on the "head" joint when asked.
    vxAnimTestActor* NewActor(bool withHead, vxDict keys = vxDict()) {
        if (!keys.FindKey("name")) {
            keys.Set("name", "actor");
        }
        keys.Set("model", "actor_body");
        game.spawnArgs = keys;
        vxAnimTestActor* actor = new vxAnimTestActor;
        actor->RunSpawn();
        game.spawnArgs.Clear();
        actor->scriptObject.SetType("actor_test");
        if (withHead) {
            vxAFAttachment* headEnt = Spawn<vxAFAttachment>(Keys({{"name", "actor_head"}, {"model", "actor_head"}}));
            headEnt->SetBody(actor, "actor_head", actor->Body().GetJointHandle("head"));
            actor->head = headEnt;
        }
        actor->SetUpChannels();
        return actor;
    }

    static Playing On(vxAnimator& animator, int channel, int now) {
        const vxAnimBlendChannel& slot = animator.Slot(channel, 0);
        return {slot.AnimName(), slot.StartTime(), BlendOf(slot, now)};
    }

    float ReturnedFloat() const { return *game.program->returnDef->value.floatPtr; }
    std::string ReturnedString() const { return game.program->returnStringDef->value.stringPtr; }
    float Global(const char* name) const { return *game.program->GetDefList(name)->value.floatPtr; }

    // The script compiler reads its files through the library's file system.
    vxScopedGlobal<vxLibFileSystem> libFilesSwap{vxLib::fileSystem, &files};
    std::unique_ptr<vxScriptProgram> program;
};

}  // namespace actortest

#endif
