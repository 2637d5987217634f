// Actors: what the spawn reads and builds (defaults, the x lock, the field of view, the pain
// delay, the head and its copied joints, attachments, the eye height, the sound joint), the
// script state (the loop guard, a restarted state, a waiting thread, the pending action, the
// errors with and without a thread) and the record through save, restore and save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/actors/AFAttachment.h"
#include "game/actors/Actor.h"
#include "game/anim/AnimCache.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "tests/game/actors/ActorTestAccess.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/ModelDefDoubles.h"

namespace {

// A joint's place in its list is its number, which parent refers to and the tests compare with; -1
// marks the root. Parents stand before their children.
struct vxTestJoint {
    const char* name;
    int parent;
    float x, y, z;  // from the parent
};

// The body: the left eye stands at z 64 in the rest pose.
const std::vector<vxTestJoint> BODY_JOINTS = {
    {"origin", -1, 0, 0, 0}, {"hips", 0, 0, 0, 30}, {"chest", 1, 0, 0, 20},
    {"neck", 2, 0, 0, 10},   {"eye_l", 3, 2, 1, 4},
};
// In the head the skull is 1, the jaw 2 and the eye 3. These differ from the body's numbers for
// the joints they are copied from or share a name with, except that jaw and chest are both 2.
const std::vector<vxTestJoint> HEAD_JOINTS = {
    {"origin", -1, 0, 0, 0},
    {"skull", 0, 0, 0, 2},
    {"jaw", 1, 1, 0, -1},
    {"eye_l", 1, 2, 1, 5},
};

// The joints carry no rotation, so their offsets simply add up along the chain: the neck rests at
// 30 + 20 + 10 = 60.
vxFigureModel* MakeModel(const char* name, const std::vector<vxTestJoint>& joints) {
    std::vector<std::pair<const char*, int>> skeleton;
    std::vector<vxJointQuat> pose;
    for (const vxTestJoint& j : joints) {
        skeleton.emplace_back(j.name, j.parent);
        pose.push_back(PoseJoint(j.x, j.y, j.z, 0, 0, 0));
    }
    return new vxFigureModel(name, skeleton, pose);
}

// A one-frame anim of the joints, the second joint raised by lift.
std::string AnimText(const std::vector<vxTestJoint>& joints, float lift) {
    // No component is animated, so the single frame holds no values and the pose is the base frame
    // itself. The hierarchy and the base frame list the joints in the same order, as the format
    // requires.
    std::string text = "MD5Version 10\ncommandline \"\"\nnumFrames 1\nnumJoints " + std::to_string(joints.size()) +
                       "\nframeRate 24\nnumAnimatedComponents 0\nhierarchy {\n";
    char line[128];
    for (const vxTestJoint& j : joints) {
        snprintf(line, sizeof(line), "\"%s\" %d 0 0\n", j.name, j.parent);
        text += line;
    }
    text += "}\nbounds {\n( -10 -10 0 ) ( 10 10 70 )\n}\nbaseframe {\n";
    for (size_t i = 0; i < joints.size(); i++) {
        const vxTestJoint& j = joints[i];
        // Raising joint 1 carries its children along: with a lift of 2 the body's hips go to 32
        // and the left eye from 64 to 66.
        snprintf(line, sizeof(line), "( %g %g %g ) ( 0 0 0 )\n", j.x, j.y, j.z + (i == 1 ? lift : 0.0f));
        text += line;
    }
    return text + "}\nframe 0 {\n}\n";
}

// The functions print a word with a trailing space, so a test reads the order of runs from
// game.printed. flip and flop hand over to each other without ever waiting, which drives the loop
// guard. restart asks for itself once, held back by the global afterwards. no_init has no init
// function, for the constructor error.
const char* const SCRIPT =
    "object actor_obj { void init(); void idle(); void flip(); void flop(); void waiter(); void restart(); };\n"
    "float restarted;\n"
    "void actor_obj::init() { sys.print(\"init \"); }\n"
    "void actor_obj::idle() { sys.print(\"idle \"); sys.waitFrame(); }\n"
    "void actor_obj::flip() { sys.print(\"flip \"); self.setState(\"flop\"); }\n"
    "void actor_obj::flop() { sys.print(\"flop \"); self.setState(\"flip\"); }\n"
    "void actor_obj::waiter() { sys.print(\"wait \"); sys.wait(0.1); sys.print(\"woke \"); sys.wait(1); }\n"
    "void actor_obj::restart() {\n"
    "  sys.print(\"start \");\n"
    "  if (!restarted) { restarted = 1; self.setState(\"restart\"); }\n"
    "  sys.waitFrame();\n"
    "}\n"
    "object no_init { void sleep(); };\n"
    "void no_init::sleep() { }\n";

// Placed in front of SCRIPT when it is compiled, since the script calls setState on self and the
// compiler needs the declaration first.
const char* const EVENT_DECLARATIONS =
    "scriptEvent void setState(string name);\n"
    "scriptEvent void setNextState(string name);\n"
    "scriptEvent string getState();\n";

size_t Count(const std::string& text, const std::string& word) {
    size_t n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        n++;
    }
    return n;
}

// Runs actors on files and model definitions kept in memory. The script program stays empty until
// a test calls CompileScript, so tests that do not call it cover an actor without a script thread.
class ActorTest : public MapEntityTest {
protected:
    ActorTest() {
        // Thread state is reached through static calls and can outlive a fixture, so it is reset
        // here and again in the destructor.
        vxThread::Restart();
        files.files["anims/actor_rest.md5anim"] = AnimText(BODY_JOINTS, 0.0f);
        files.files["anims/actor_idle.md5anim"] = AnimText(BODY_JOINTS, 2.0f);
        files.files["anims/head_rest.md5anim"] = AnimText(HEAD_JOINTS, 0.0f);
        models.models["models/actor.md5mesh"] = MakeModel("models/actor.md5mesh", BODY_JOINTS);
        models.models["models/head.md5mesh"] = MakeModel("models/head.md5mesh", HEAD_JOINTS);
        // The three definitions differ on purpose. "actor" has an idle anim but no blink,
        // "actor_still" a blink but no idle, and the head model names an anim after the key
        // def_head.
        modelDecls.Define("actor",
                          "{ mesh models/actor.md5mesh anim ik_pose anims/actor_rest.md5anim "
                          "anim idle anims/actor_idle.md5anim }");
        modelDecls.Define("actor_still", "{ mesh models/actor.md5mesh anim blink anims/actor_rest.md5anim }");
        modelDecls.Define("head_model",
                          "{ mesh models/head.md5mesh anim blink anims/head_rest.md5anim "
                          "anim def_head anims/head_rest.md5anim }");
        // The swapped file system knows just what is put into files, so the script definitions are
        // copied in from the source tree.
        std::ifstream defs(std::string(VX_SOURCE_DIR) + "/base/script/vorn_defs.script");
        std::stringstream defsText;
        defsText << defs.rdbuf();
        files.files["script/vorn_defs.script"] = defsText.str();
        game.program = &program;
        game.gameState = GAME_STATE_RUNNING;
        game.time = 1000;
    }
    ~ActorTest() override {
        // Entities go first, while the program, the model definitions and the swapped globals they
        // were spawned with are still in place.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxThread::Restart();
        // The program is a member that is about to be destroyed, so the game must not keep its
        // address.
        game.program = nullptr;
        // The model definitions hold their anims: they go before the cache frees them.
        modelDecls.Clear();
        animCache.Shutdown();
    }

    // Call this before spawning an actor with a scriptobject key, because the spawn looks the type
    // up in the compiled program.
    void CompileScript() {
        program.Startup(nullptr);
        program.CompileText("test.script", (std::string(EVENT_DECLARATIONS) + SCRIPT).c_str(), false);
    }

    // Takes the keys by value, so adding the name leaves the caller's dictionary alone. The
    // default "a" appears in the expected texts; a second actor in the same test is given its own
    // name.
    vxActor* SpawnActor(vxDict keys) {
        if (!keys.FindKey("name")) {
            keys.Set("name", "a");
        }
        return Spawn<vxActor>(keys);
    }
    // The model and the head are forced, but a head_joint from the caller is kept, so that a test
    // can name a joint that does not exist.
    vxActor* HeadedActor(vxDict keys = vxDict()) {
        keys.Set("model", "actor");
        keys.Set("def_head", "head_model");
        if (!keys.FindKey("head_joint")) {
            keys.Set("head_joint", "neck");
        }
        return SpawnActor(keys);
    }

    vxMemoryFiles files;
    // The doubles are declared before the swaps that point at them. Destruction runs in reverse,
    // so the globals are restored before the doubles go.
    vxScopedGlobal<vxFileSystem> filesSwap{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> libFilesSwap{vxLib::fileSystem, &files};
    vxModelDeclsDouble modelDecls;
    vxScopedGlobal<vxDeclManager> modelDeclsSwap{declManager, &modelDecls};
    vxScriptProgram program;
};

TEST_F(ActorTest, SpawnReadsItsKeysWithTheirDefaults) {
    // Without a fov key the stored value is the cosine of 45 degrees, half of 90. The pain delay
    // is given in seconds and kept in milliseconds: 0.25 becomes 250, and 1e30 stops at the
    // largest int instead of overflowing. Any number but 0 locks x, as "2" shows.
    const struct {
        vxDict keys;
        float fovDot;
        int painDelay;
        bool xLocked;
        bool updateXLock;
    } cases[] = {
        {vxDict(), std::cos(45.0f * (vxMath::Pi / 180.0f)), 0, true, true},
        {Keys({{"fov", "0"}}), 1.0f, 0, true, true},
        {Keys({{"pain_delay", "0.25"}}), std::cos(45.0f * (vxMath::Pi / 180.0f)), 250, true, true},
        {Keys({{"isXlocked", "0"}}), std::cos(45.0f * (vxMath::Pi / 180.0f)), 0, false, true},
        {Keys({{"updXlock", "0"}, {"isXlocked", "2"}}), std::cos(45.0f * (vxMath::Pi / 180.0f)), 0, true, false},
        {Keys({{"pain_delay", "1e30"}}), std::cos(45.0f * (vxMath::Pi / 180.0f)), 2147483647, true, true},
    };
    for (const auto& c : cases) {
        vxDict keys = c.keys;
        // The x lock position is taken from the spawn origin, hence the 7 expected below.
        keys.Set("origin", "7 8 9");
        vxActor* a = SpawnActor(keys);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(vxActorTestAccess::FovDot(*a), c.fovDot);
        EXPECT_EQ(vxActorTestAccess::PainDelay(*a), c.painDelay);
        EXPECT_EQ(a->IsXLocked(), c.xLocked);
        EXPECT_EQ(vxActorTestAccess::UpdateXLock(*a), c.updateXLock);
        EXPECT_EQ(a->XLockPosition(), 7.0f);
        EXPECT_EQ(vxActorTestAccess::BlinkMin(*a), 500);
        EXPECT_EQ(vxActorTestAccess::BlinkMax(*a), 8000);
        EXPECT_EQ(a->CurrentState(), nullptr);
        EXPECT_EQ(a->ScriptThread(), nullptr);
        // The cases share the name "a", so each actor is removed before the next one spawns.
        game.RemoveEntity(a->entityNumber);
    }
    vxActor* ranked = SpawnActor(Keys({{"name", "r"},
                                       {"rank", "3"},
                                       {"team", "2"},
                                       {"finalBoss", "1"},
                                       {"pain_threshold", "12"},
                                       {"offsetModel", "1 2 3"},
                                       {"use_combat_bbox", "1"}}));
    ASSERT_NE(ranked, nullptr);
    EXPECT_EQ(ranked->Rank(), 3);
    EXPECT_EQ(ranked->Team(), 2);
    EXPECT_TRUE(ranked->IsFinalBoss());
    EXPECT_EQ(vxActorTestAccess::PainThreshold(*ranked), 12);
    EXPECT_EQ(vxActorTestAccess::ModelOffset(*ranked), vxVec3(1, 2, 3));
    EXPECT_TRUE(vxActorTestAccess::UseCombatBBox(*ranked));
}

TEST_F(ActorTest, WithoutAHeadTheHeadChannelIsTheBodysChannelThree) {
    vxActor* a = SpawnActor(Keys({{"model", "actor_still"}}));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetHeadEntity(), nullptr);
    EXPECT_TRUE(vxActorTestAccess::Attachments(*a).Num() == 0);
    vxAnimChannelState& headState = vxActorTestAccess::HeadAnim(*a);
    // With no head entity the head's anim state drives the body's animator on a channel of its
    // own, so head anims still have somewhere to play.
    EXPECT_EQ(headState.GetAnimator(), a->GetAnimator());
    EXPECT_EQ(headState.Channel(), ANIMCHANNEL_HEAD);
    EXPECT_EQ(vxActorTestAccess::TorsoAnim(*a).Channel(), ANIMCHANNEL_TORSO);
    EXPECT_EQ(vxActorTestAccess::LegsAnim(*a).Channel(), ANIMCHANNEL_LEGS);
    EXPECT_EQ(vxActorTestAccess::BlinkAnim(*a), a->GetAnimator()->GetAnim("blink")) << "the body's own blink";
    // A missing anim is number 0 on both sides and would satisfy the comparison above, so the
    // number itself is checked too.
    EXPECT_NE(vxActorTestAccess::BlinkAnim(*a), 0);
}

TEST_F(ActorTest, TheHeadHangsAtItsJointWithTheSoundKeys) {
    vxActor* a = HeadedActor(Keys({{"origin", "10 0 0"}, {"snd_pain", "ouch"}, {"bleed", "1"}}));
    ASSERT_NE(a, nullptr);
    vxAFAttachment* head = a->GetHeadEntity();
    ASSERT_NE(head, nullptr);
    EXPECT_STREQ(head->Name(), "a_head");
    EXPECT_EQ(head->BodyEntity(), a);
    // Joint 3 is the neck, which HeadedActor passes as head_joint.
    EXPECT_EQ(head->GetAttachJoint(), 3) << "no \"head\" zone: the head joint takes the damage";
    EXPECT_STREQ(head->spawnArgs.GetString("snd_pain"), "ouch");
    EXPECT_TRUE(head->IsBoundTo(a));
    EXPECT_EQ(head->GetBindJoint(), 3);
    // The actor's x of 10 plus the neck's rest height of 60.
    EXPECT_EQ(head->PhysicsObject()->GetOrigin(), vxVec3(10, 0, 60));
    // The head is listed among the attachments, so code that walks the list meets it as well.
    ASSERT_EQ(vxActorTestAccess::Attachments(*a).Num(), 1);
    EXPECT_EQ(vxActorTestAccess::Attachments(*a)[0].ent.GetEntity(), head);
    vxAnimChannelState& headState = vxActorTestAccess::HeadAnim(*a);
    EXPECT_EQ(headState.GetAnimator(), head->GetAnimator());
    // The head has an animator to itself, so its state uses the channel for the whole skeleton and
    // not the body's head channel.
    EXPECT_EQ(headState.Channel(), ANIMCHANNEL_ALL);
    EXPECT_EQ(vxActorTestAccess::BlinkAnim(*a), head->GetAnimator()->GetAnim("blink"));
    // The head's idle anim goes by the key's own name.
    EXPECT_EQ(head->GetAnimator()->CurrentAnim(ANIMCHANNEL_ALL)->AnimNum(), head->GetAnimator()->GetAnim("def_head"));
}

TEST_F(ActorTest, NoHeadOnAClientOrWithoutItsJoint) {
    game.isClient = true;
    vxActor* onClient = HeadedActor(Keys({{"name", "c"}}));
    ASSERT_NE(onClient, nullptr);
    EXPECT_EQ(onClient->GetHeadEntity(), nullptr);
    // Back to a server before the next spawn: on a client the head is skipped, and the missing
    // joint would not be noticed.
    game.isClient = false;

    const std::string error = ErrorOf([&] { HeadedActor(Keys({{"name", "j"}, {"head_joint", "tail"}})); });
    EXPECT_EQ(error, "Joint 'tail' not found for 'head_joint' on 'j'");
}

TEST_F(ActorTest, CopyJointsFromTheKeysAndEveryFrame) {
    // The rest of the key names the body's joint and the value the head's. Two of the six keys
    // survive: an empty value is skipped silently, "tail" and "chest2" are not in the body, and
    // "nose" is not in the head. The unknown ones are warned about and dropped, and the spawn goes
    // on.
    vxActor* a = HeadedActor(Keys({{"copy_joint_world chest", "jaw"},
                                   {"copy_joint neck", "skull"},
                                   {"copy_joint hips", ""},
                                   {"copy_joint tail", "jaw"},
                                   {"copy_joint_world chest2", "jaw"},
                                   {"copy_joint eye_l", "nose"}}));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(game.warnings, (std::vector<std::string>{"Unknown copy_joint 'tail' on entity a",
                                                       "Unknown copy_joint 'chest2' on entity a",
                                                       "Unknown copy_joint 'nose' on head of entity a"}));
    const vxList<vxCopyJoint>& copies = vxActorTestAccess::CopyJoints(*a);
    ASSERT_EQ(copies.Num(), 2);
    // The two copies are told apart by their mode, so the test does not depend on the order in
    // which they are stored.
    const vxCopyJoint& worldCopy = copies[0].mod == JMOD_WORLD_REPLACE ? copies[0] : copies[1];
    const vxCopyJoint& localCopy = copies[0].mod == JMOD_WORLD_REPLACE ? copies[1] : copies[0];
    EXPECT_EQ(worldCopy.mod, JMOD_WORLD_REPLACE);
    // The body's chest and the head's jaw are both joint 2; the local copy below goes from the
    // neck, 3, to the skull, 1.
    EXPECT_EQ(worldCopy.from, 2);
    EXPECT_EQ(worldCopy.to, 2);
    EXPECT_EQ(localCopy.mod, JMOD_LOCAL_REPLACE);
    EXPECT_EQ(localCopy.from, 3);
    EXPECT_EQ(localCopy.to, 1);

    vxAnimator* headAnimator = a->GetHeadEntity()->GetAnimator();
    a->CopyHeadJointsFromBody();
    ASSERT_EQ(headAnimator->NumJointMods(), 2);
    const vxJointMod* world = nullptr;
    const vxJointMod* local = nullptr;
    // The conditional chooses which pointer is assigned: the jaw is joint 2, anything else goes to
    // local. If both modifiers were for one joint, the other pointer would stay null and the
    // asserts would catch it.
    for (int i = 0; i < 2; i++) {
        const vxJointMod& mod = headAnimator->JointModAt(i);
        (mod.jointnum == 2 ? world : local) = &mod;
    }
    ASSERT_NE(world, nullptr);
    ASSERT_NE(local, nullptr);
    // The world transform arrives relative to the head: the chest is 10 below the neck.
    EXPECT_EQ(world->transformPos, JMOD_WORLD_REPLACE);
    // The chest rests at 30 + 20 = 50 and the head hangs at the neck's 60, so 50 - 60 = -10.
    EXPECT_EQ(world->pos, vxVec3(0, 0, -10));
    EXPECT_EQ(local->jointnum, 1);
    EXPECT_EQ(local->transformPos, JMOD_LOCAL_REPLACE);
    // A local copy takes the offset from the joint's parent, here 10 above the chest, and not a
    // height above the actor's origin.
    EXPECT_EQ(local->pos, vxVec3(0, 0, 10)) << "the neck's place under the chest";
}

TEST_F(ActorTest, EyeHeightFromTheKeyTheIdlePoseOrTheBounds) {
    // The key wins even though this model has an idle anim to measure.
    vxActor* keyed = SpawnActor(Keys({{"name", "k"}, {"model", "actor"}, {"eye_height", "50"}}));
    ASSERT_NE(keyed, nullptr);
    EXPECT_EQ(keyed->EyeHeight(), 50.0f);

    // The idle pose lifts the hips by 2: the eye stands at 66, with the model offset on top.
    vxActor* posed =
        SpawnActor(Keys({{"name", "p"}, {"model", "actor"}, {"bone_leftEye", "eye_l"}, {"offsetModel", "0 0 1"}}));
    ASSERT_NE(posed, nullptr);
    EXPECT_EQ(vxActorTestAccess::LeftEyeJoint(*posed), 4);
    // 64 at rest, 2 from the idle pose and 1 from the model offset make 67.
    EXPECT_EQ(posed->EyeHeight(), 67.0f);
    EXPECT_EQ(posed->GetAnimator()->CurrentAnim(ANIMCHANNEL_ALL)->AnimNum(), 0) << "the pose is cleared again";
    // The render view has to start at the same eye point, so a change to the eye height moves
    // both.
    const renderView_t* view = posed->GetRenderView();
    EXPECT_EQ(view->viewOrigin, posed->EyePoint());
    EXPECT_EQ(view->viewOrigin, vxVec3(0, 0, 67));

    vxActor* unposed = SpawnActor(Keys({{"name", "u"}, {"model", "actor_still"}, {"bone_leftEye", "eye_l"}}));
    ASSERT_NE(unposed, nullptr);
    // The eye joint is named, but this model has no idle anim to pose it, so the height falls back
    // to 6 below the top of the bounds.
    EXPECT_EQ(unposed->EyeHeight(), unposed->PhysicsObject()->GetBounds()[1].z - 6.0f);
}

TEST_F(ActorTest, TheSoundJointWarningNamesTheActorAndItsPlace) {
    vxActor* a = SpawnActor(Keys({{"model", "actor"}, {"origin", "1 2 3"}, {"sound_bone", "mouth"}}));
    ASSERT_NE(a, nullptr);
    // A missing sound joint costs a warning and leaves -1; the actor still spawns.
    EXPECT_EQ(vxActorTestAccess::SoundJoint(*a), -1);
    ASSERT_FALSE(game.warnings.empty());
    EXPECT_EQ(game.warnings.back(), "vxAnimated 'a' at (1 2 3): cannot find joint 'mouth' for sound playback");
    vxActor* b = SpawnActor(Keys({{"name", "b"}, {"model", "actor"}, {"sound_bone", "neck"}}));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(vxActorTestAccess::SoundJoint(*b), 3);
}

TEST_F(ActorTest, AttachmentsSpawnFromTheKeysAtTheirJoints) {
    // Makes the test game create entities from its defs, which the attachment keys depend on.
    game.spawnForReal = true;
    // The chest rests at z 50 and the def's own origin adds 1 relative to the joint, which gives
    // the 51 expected below.
    game.defs["gun"] =
        Keys({{"spawnclass", "vxSpawnTestEntity"}, {"joint", "chest"}, {"origin", "0 0 1"}, {"remove", "1"}});
    game.defs["badge"] = Keys({{"spawnclass", "vxSpawnTestEntity"}, {"joint", "neck"}});
    vxActor* a = SpawnActor(Keys({{"model", "actor"}, {"def_attach", "gun"}, {"def_attach2", "badge"}}));
    ASSERT_NE(a, nullptr);
    const vxList<vxActorAttachment>& attached = vxActorTestAccess::Attachments(*a);
    ASSERT_EQ(attached.Num(), 2);
    vxEntity* gun = attached[0].ent.GetEntity();
    vxEntity* badge = attached[1].ent.GetEntity();
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(badge, nullptr);
    // The attachment gets these keys from the actor's spawn; the def of the gun sets neither.
    EXPECT_STREQ(gun->spawnArgs.GetString("no_touch"), "1");
    EXPECT_STREQ(gun->spawnArgs.GetString("dropToFloor"), "0");
    EXPECT_TRUE(gun->IsBoundTo(a));
    EXPECT_EQ(gun->GetBindJoint(), 2);
    EXPECT_EQ(gun->PhysicsObject()->GetOrigin(), vxVec3(0, 0, 51));
    EXPECT_EQ(badge->GetBindJoint(), 3);

    // What hangs on the actor hides and shows with it.
    a->Hide();
    EXPECT_TRUE(gun->IsHidden());
    EXPECT_TRUE(badge->IsHidden());
    a->Show();
    EXPECT_FALSE(gun->IsHidden());
    EXPECT_FALSE(badge->IsHidden());

    // Only the attachments marked "remove" go.
    a->RemoveAttachments();
    // Removal takes effect when time moves on, so a frame has to pass before the handles are read.
    Advance(16);
    // The list keeps its entry; the handle of the removed entity now resolves to null, so users of
    // the list must test for that.
    EXPECT_EQ(attached[0].ent.GetEntity(), nullptr);
    EXPECT_NE(attached[1].ent.GetEntity(), nullptr);

    EXPECT_EQ(ErrorOf([&] {
                  // The first error names the def that could not be spawned. The one for a missing
                  // joint names the attached entity's class instead, so "stray" does not appear in
                  // it.
                  SpawnActor(Keys({{"name", "m"}, {"model", "actor"}, {"def_attach", "nothing"}}));
              }),
              "Couldn't spawn 'nothing' to attach to entity 'm'");
    game.defs["stray"] = Keys({{"spawnclass", "vxSpawnTestEntity"}, {"joint", "tail"}});
    EXPECT_EQ(ErrorOf([&] {
                  SpawnActor(Keys({{"name", "s"}, {"model", "actor"}, {"def_attach", "stray"}}));
              }),
              "Joint 'tail' not found for attaching 'vxSpawnTestEntity' on 's'");
}

TEST_F(ActorTest, TheScriptObjectNeedsATypeAndAConstructor) {
    CompileScript();
    EXPECT_EQ(ErrorOf([&] {
                  SpawnActor(Keys({{"name", "x"}, {"scriptobject", "nothing"}}));
              }),
              "Script object 'nothing' not found on entity 'x'.");
    EXPECT_EQ(ErrorOf([&] {
                  SpawnActor(Keys({{"name", "y"}, {"scriptobject", "no_init"}}));
              }),
              "Missing constructor on 'no_init' for entity 'y'");
    // An actor without the key spawns normally; the error comes from asking for the construction
    // explicitly.
    vxActor* plain = SpawnActor(Keys({{"name", "z"}}));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(ErrorOf([&] { plain->ConstructScriptObject(); }),
              "No scriptobject set on 'z'.  Check the '*unknown*' entityDef.");
}

TEST_F(ActorTest, TheConstructorRunsAtTheFirstUpdate) {
    CompileScript();
    vxActor* a = SpawnActor(Keys({{"scriptobject", "actor_obj"}}));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->ScriptThread(), nullptr);
    // The spawn creates the thread without running it, so the script's init cannot see an actor
    // that is still being set up.
    EXPECT_EQ(game.printed.find("init"), std::string::npos);
    a->UpdateScript();
    EXPECT_NE(game.printed.find("init "), std::string::npos);
}

TEST_F(ActorTest, TheLoopGuardAllowsTwentyRunsAndWarnsOnce) {
    CompileScript();
    vxActor* a = SpawnActor(Keys({{"scriptobject", "actor_obj"}}));
    ASSERT_NE(a, nullptr);
    a->UpdateScript();  // the constructor
    a->SetStateByName("flip");
    // Cleared after the constructor's run, so that the counts below cover the flip and flop passes
    // alone.
    game.printed.clear();
    game.warnings.clear();
    a->UpdateScript();
    // The limit counts passes whatever the state: flip starts, the two alternate, and the
    // twentieth pass is a flop.
    EXPECT_EQ(Count(game.printed, "flip ") + Count(game.printed, "flop "), 20u) << game.printed;
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find("vxActor::UpdateScript: exited loop to prevent lockup"), std::string::npos);
    // The change asked for in the last pass is made at the next call.
    game.printed.clear();
    a->UpdateScript();
    // That last flop asked for flip, and the request is kept when the loop gives up, so the next
    // call begins with it.
    EXPECT_EQ(game.printed.substr(0, 5), "flip ");
    // The warnings were not cleared in between: the second call ran into the guard as well and
    // added its own.
    EXPECT_EQ(game.warnings.size(), 2u);
}

TEST_F(ActorTest, SettingTheRunningStateRestartsItInTheSameUpdate) {
    CompileScript();
    vxActor* a = SpawnActor(Keys({{"scriptobject", "actor_obj"}}));
    ASSERT_NE(a, nullptr);
    a->UpdateScript();
    a->SetStateByName("restart");
    game.printed.clear();
    a->UpdateScript();
    // The first pass sets the script's global and asks for its own name. That counts as a change
    // of state, so the function starts over; the second pass skips the request and waits for a
    // frame, which ends the update.
    EXPECT_EQ(game.printed, "start start ");
    EXPECT_TRUE(game.warnings.empty());
}

TEST_F(ActorTest, AWaitingThreadReturnsAtOnce) {
    CompileScript();
    vxActor* a = SpawnActor(Keys({{"scriptobject", "actor_obj"}}));
    ASSERT_NE(a, nullptr);
    a->UpdateScript();
    a->SetStateByName("waiter");
    game.printed.clear();
    a->UpdateScript();
    // The script waits 0.1 seconds, that is 100 ms. After 16 the thread is still waiting, so the
    // second update adds nothing and "woke" is not printed.
    Advance(16);
    a->UpdateScript();
    EXPECT_EQ(game.printed, "wait ");
    // A state asked for meanwhile starts afresh at the next update: the wait went with the
    // function the thread left.
    vxActorTestAccess::Event_SetNextState(*a, "idle");
    game.printed.clear();
    // No time passes before this update, so "idle" is printed because the wait was dropped, not
    // because it ran out.
    a->UpdateScript();
    EXPECT_EQ(game.printed, "idle ");
    EXPECT_STREQ(a->CurrentState()->Name(), a->IdealState()->Name());
}

TEST_F(ActorTest, UnknownStatesRaiseTheirErrors) {
    vxActor* plain = SpawnActor(Keys({{"name", "p"}}));
    ASSERT_NE(plain, nullptr);
    // No script thread yet: the game's own error.
    EXPECT_EQ(ErrorOf([&] { plain->SetStateByName("run"); }).find("Unknown function 'run' in"), 0u);
    // Null is refused before any thread is needed, so this holds for an actor without a script
    // too.
    EXPECT_EQ(ErrorOf([&] { plain->SetState(nullptr); }), "vxActor::SetState: Null state");

    CompileScript();
    vxActor* a = SpawnActor(Keys({{"scriptobject", "actor_obj"}}));
    ASSERT_NE(a, nullptr);
    const std::string error = ErrorOf([&] { a->SetStateByName("run"); });
    // With a script object the message names the object, and the thread's error may put text of
    // its own in front, so the words are searched for anywhere in it.
    EXPECT_NE(error.find("Unknown function 'run' in 'actor_obj'"), std::string::npos) << error;
}

TEST_F(ActorTest, FinishActionClearsOnlyThePendingOne) {
    vxActor* a = SpawnActor(vxDict());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->ScriptWaitsForAction(), nullptr);
    a->SetPendingAction("reload");
    // The name is compared with its case, so "Reload" leaves the pending "reload" alone.
    vxActorTestAccess::Event_FinishAction(*a, "Reload");
    EXPECT_STREQ(a->ScriptWaitsForAction(), "reload");
    vxActorTestAccess::Event_FinishAction(*a, "reload");
    EXPECT_EQ(a->ScriptWaitsForAction(), nullptr);
}

// An integer as the save file stores it.
std::vector<char> LittleEndian(int value) {
    // Going through unsigned keeps the shifts well defined for negative values: 7 becomes 07 00 00
    // 00 and -1 becomes ff ff ff ff.
    const uint32_t u = static_cast<uint32_t>(value);
    return {static_cast<char>(u & 0xff), static_cast<char>((u >> 8) & 0xff), static_cast<char>((u >> 16) & 0xff),
            static_cast<char>(u >> 24)};
}

// Save, restore, save: the objects the record refers to are those the restore made.
class ActorSaveTest : public ActorTest {
protected:
    // Writes the object table and then the actor's own record. An object's place in the table,
    // counted from 1, is how the restore finds it again, so callers must keep the order. The
    // qualified call runs exactly vxActor's Save, even for a derived actor.
    std::vector<char> Save(vxActor& a, const std::vector<const vxClass*>& table) {
        std::vector<char> buffer(16384);
        vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
        {
            // The inner block ends the save game before the length is taken, so whatever it does
            // on destruction is already in the buffer.
            vxSaveGame savefile(&out);
            for (const vxClass* obj : table) {
                savefile.AddObject(obj);
            }
            savefile.WriteObjectTable();
            a.vxActor::Save(&savefile);
        }
        // The buffer starts at a fixed 16384 bytes; cutting it to what was written lets two
        // records be compared as a whole.
        buffer.resize(out.Tell());
        return buffer;
    }
};

TEST_F(ActorSaveTest, SaveRestoreSaveGivesTheSameBytes) {
    CompileScript();
    vxActor* a = HeadedActor(Keys({{"scriptobject", "actor_obj"}, {"copy_joint neck", "skull"}, {"team", "4"}}));
    vxActor* e1 = SpawnActor(Keys({{"name", "e1"}}));
    vxActor* e2 = SpawnActor(Keys({{"name", "e2"}}));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(e1, nullptr);
    ASSERT_NE(e2, nullptr);
    // Two enemies, so that the order of the list is tested along with its length.
    e1->EnemyNode().AddToEnd(a->EnemyList());
    e2->EnemyNode().AddToEnd(a->EnemyList());
    a->UpdateScript();
    a->SetStateByName("idle");
    a->UpdateScript();
    a->SetPendingAction("reload");
    vxActorTestAccess::DamageGroups(*a).Append("head");
    vxActorTestAccess::DamageScale(*a).Append(2.0f);
    vxActorTestAccess::AnimPrefix(*a) = "gun";

    a->SetAnimState(ACTOR_ANIMGROUP_TORSO, "idle", 4);

    // Everything the record points to has to be listed. The order fixes the numbers used below:
    // the actor is 1, the enemies 2 and 3, the script thread 4.
    std::vector<const vxClass*> table = {a,
                                         e1,
                                         e2,
                                         a->ScriptThread(),
                                         a->GetHeadEntity(),
                                         vxActorTestAccess::HeadAnim(*a).GetThread(),
                                         vxActorTestAccess::TorsoAnim(*a).GetThread(),
                                         vxActorTestAccess::LegsAnim(*a).GetThread()};
    const std::vector<char> first = Save(*a, table);

    // Restored into the table's own actor, as a load does, after its animator's restore.
    vxFile_Memory in("save", first.data(), static_cast<int>(first.size()));
    vxRestoreGame restore(&in);
    // Creates an object for each class in the table before any record is read, so that pointers to
    // later objects can already be resolved.
    restore.CreateObjects();
    vxActor* b = static_cast<vxActor*>(restore.GetObject(1));
    // The restore checks joints against the body and looks the states up by name, so the model and
    // the script type must be set beforehand.
    b->GetAnimator()->SetModel("actor");
    ASSERT_TRUE(b->scriptObject.SetType("actor_obj"));
    b->vxActor::Restore(&restore);

    std::vector<const vxClass*> again;
    // Counting starts at 1, where the first saved object sits. The restored objects go into the
    // new table in the same order, so the references get the same numbers and the bytes can match.
    for (int i = 1; i < restore.NumObjects(); i++) {
        again.push_back(restore.GetObject(i));
    }
    EXPECT_EQ(Save(*b, again), first);
    EXPECT_EQ(b->EnemyList().Num(), 2);
    EXPECT_EQ(b->EnemyList().Next(), restore.GetObject(2));
    EXPECT_EQ(b->ScriptThread(), restore.GetObject(4));
    // A handle finds the entity that is live in the game, which is still a's head and not the copy
    // made from the table.
    EXPECT_EQ(b->GetHeadEntity(), a->GetHeadEntity()) << "the head by its handle";
    ASSERT_NE(b->CurrentState(), nullptr);
    EXPECT_STREQ(b->CurrentState()->Name(), a->CurrentState()->Name());
    EXPECT_STREQ(b->ScriptWaitsForAction(), "reload");
    EXPECT_STREQ(b->GetAnimState(ACTOR_ANIMGROUP_TORSO), "idle");
    EXPECT_EQ(b->Team(), 4);

    // The restored objects belong to the test; b lets go of a's head and of the threads.
    b->EnemyList().Clear();
    b->ForgetRestoredLinks();
    vxActorTestAccess::ForgetEntities(*b);
    for (int i = 1; i < restore.NumObjects(); i++) {
        delete restore.GetObject(i);
    }
}

TEST_F(ActorSaveTest, CountsBeyondTheBytesLeftAndUnknownStatesStopTheRestore) {
    CompileScript();
    vxActor* a = SpawnActor(Keys({{"scriptobject", "actor_obj"}}));
    ASSERT_NE(a, nullptr);
    a->UpdateScript();
    a->SetStateByName("idle");
    const std::vector<char> record = Save(*a, {a, a->ScriptThread()});

    // The enemy count follows the object table, team, rank and view axis; its high byte made
    // large asks for more enemies than bytes are left.
    int enemyCountAt = 4;
    // The table is a count of 4 bytes, then for each object a length of 4 and the characters of
    // its class name. With a name of 7 characters and "vxThread" that is 4 + 11 + 12 = 27.
    for (const char* className : {a->GetType()->classname, "vxThread"}) {
        enemyCountAt += 4 + static_cast<int>(strlen(className));
    }
    // Team and rank take 4 bytes each and the view axis nine floats, 36 in all. These 44 bytes
    // bring the example to offset 71.
    enemyCountAt += 4 + 4 + 36;
    std::vector<char> huge = record;
    // The actor has no enemies, so four zero bytes are expected here. If the layout of the record
    // changes, this stops the test before it damages some other field.
    ASSERT_EQ(huge[enemyCountAt] | huge[enemyCountAt + 1] | huge[enemyCountAt + 2] | huge[enemyCountAt + 3], 0);
    // In the highest byte 1 means 16777216 enemies, far more than a record of at most 16384 bytes
    // can hold.
    huge[enemyCountAt + 3] = 0x01;
    vxActor* b = SpawnActor(Keys({{"name", "b"}}));
    ASSERT_NE(b, nullptr);
    EXPECT_NE(ErrorOf([&] { RestoreRecord(*b, huge); }).find("bad count"), std::string::npos);

    // A state the restoring object does not have.
    vxActor* c = SpawnActor(Keys({{"name", "c"}}));
    ASSERT_NE(c, nullptr);
    // The type is valid but has no idle function, so the saved state name cannot be resolved in
    // it.
    ASSERT_TRUE(c->scriptObject.SetType("no_init"));
    const std::string error = ErrorOf([&] {
        vxFile_Memory in("save", record.data(), static_cast<int>(record.size()));
        vxRestoreGame restore(&in);
        restore.CreateObjects();
        c->vxActor::Restore(&restore);
    });
    // The error freed the load's objects, the thread c read among them.
    c->ForgetRestoredLinks();
    EXPECT_NE(error.find("Unknown function 'idle' in 'no_init'"), std::string::npos) << error;
}

TEST_F(ActorSaveTest, RestoredCopyJointsMustFitTheBody) {
    vxActor* a = HeadedActor(Keys({{"copy_joint neck", "skull"}}));
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(vxActorTestAccess::CopyJoints(*a).Num(), 1);
    const std::vector<char> record = Save(*a, {a});
    // The copy joint's record: mode 2, body joint 3, head joint 1.
    std::vector<char> pattern;
    // Each field takes 4 bytes, so the mode is at offset 0, the body's joint at 4 and the head's
    // at 8. The cases below use these offsets.
    for (int field : {static_cast<int>(JMOD_LOCAL_REPLACE), 3, 1}) {
        const std::vector<char> bytes = LittleEndian(field);
        pattern.insert(pattern.end(), bytes.begin(), bytes.end());
    }
    // Finds the record by its content, so the test does not depend on what is saved before it.
    const auto found = std::search(record.begin(), record.end(), pattern.begin(), pattern.end());
    ASSERT_NE(found, record.end());
    const size_t at = found - record.begin();

    // The body has 5 joints, numbered 0 to 4, so 5 is the first one beyond the end; -1 tests the
    // lower bound.
    const struct {
        size_t offset;
        int value;
        const char* error;
    } cases[] = {
        {0, 7, "vxActor::Restore: bad joint mode 7 on 'b'"},
        {0, -1, "vxActor::Restore: bad joint mode -1 on 'b'"},
        {4, 5, "vxActor::Restore: joint 5 out of range on 'b'"},
        {4, -1, "vxActor::Restore: joint -1 out of range on 'b'"},
    };
    // Has the same model as a but no head, and takes all the restores below, the failing ones
    // first.
    vxActor* b = SpawnActor(Keys({{"name", "b"}, {"model", "actor"}}));
    ASSERT_NE(b, nullptr);
    for (const auto& c : cases) {
        std::vector<char> bad = record;
        const std::vector<char> bytes = LittleEndian(c.value);
        std::copy(bytes.begin(), bytes.end(), bad.begin() + at + c.offset);
        EXPECT_EQ(ErrorOf([&] { RestoreRecord(*b, bad); }), c.error);
    }
    vxFile_Memory in("save", record.data(), static_cast<int>(record.size()));
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    b->vxActor::Restore(&restore);
    // The intact record still loads after the failures, and the count of 1 shows that the failed
    // attempts left no copies behind.
    EXPECT_EQ(vxActorTestAccess::CopyJoints(*b).Num(), 1);
    // The table's actor belongs to the test: b lets go of it first.
    b->ForgetRestoredLinks();
    restore.DeleteObjects();
}

}  // namespace
