// The test model and its commands: where it spawns, the texts without one and for bad
// arguments, anim and frame stepping, blending, shader parameters, the clip box, the head and
// its copied joints, and what a restore leaves.
#include <gtest/gtest.h>

#include <string>

#include "core/lib/CmdArgs.h"
#include "game/SysCvar.h"
#include "game/anim/TestModel.h"
#include "game/physics/ClipModel.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"
#include "tests/support/CVarSnapshot.h"

namespace {

// The anims are numbered from 1 in this order: idle 1, walk 2, turn 3. Tests rely on turn being
// the last, so an anim added here changes where nextAnim and prevAnim wrap.
const char* const BODY_DEF =
    "{\n"
    "    mesh models/figure.md5mesh\n"
    "    anim idle anims/idle1.md5anim\n"
    "    anim walk anims/walk24.md5anim\n"
    "    anim turn anims/turn.md5anim\n"
    "}\n";

// Shares "idle" with the body but has no "walk" or "turn". "long" exists only here, to show that
// the body's list decides whether testAnim finds a name.
const char* const HEAD_DEF =
    "{\n"
    "    mesh models/figure.md5mesh\n"
    "    anim idle anims/idle2.md5anim\n"
    "    anim long anims/walk24.md5anim\n"
    "}\n";

// Without "idle" the head has nothing to fall back on when the body plays an anim the head lacks.
const char* const HEAD_WITHOUT_IDLE_DEF =
    "{\n"
    "    mesh models/figure.md5mesh\n"
    "    anim turn anims/turn.md5anim\n"
    "}\n";

class TestModelTest : public AnimatedEntityTest {
protected:
    TestModelTest()
        : modelCvars({"g_testModelAnimate", "g_testModelRotate", "g_testModelBlend", "g_showTestModelFrame"}) {
        // The anim files the definitions name are put into the in-memory file system before a test
        // spawns a model from them.
        for (const char* name : {"walk24", "turn", "idle2"}) {
            files.files[std::string("anims/") + name + ".md5anim"] =
                AnimFixture((std::string(name) + ".md5anim").c_str());
        }
        animDecls.Define("tm_body", BODY_DEF);
        animDecls.Define("tm_head", HEAD_DEF);
        animDecls.Define("tm_head_noidle", HEAD_WITHOUT_IDLE_DEF);
        // Fixed starting values, so no test depends on what the variables held before. The
        // snapshot member is built before this body runs and so sees the earlier values.
        g_testModelAnimate.SetInteger(0);
        g_testModelRotate.SetFloat(0.0f);
        g_testModelBlend.SetInteger(0);
        g_showTestModelFrame.SetBool(false);
        player = SpawnPlayer();
        // The player stands at (10, 20, 0) facing yaw 90, which is along +y. Expected origins
        // below follow from this: 100 units ahead is (10, 120, 0).
        player->PlaceAt(vxVec3(10, 20, 0));
        player->viewAngles = vxAngles(0, 90, 0);
        player->SetViewAxis(vxAngles(0, 90, 0).ToMat3());
        // The handlers receive only the command's arguments, so the player has to be reachable
        // through the game.
        game.localPlayer = player;
    }
    ~TestModelTest() override {
        // Without an argument the command removes the current model. It runs while the player is
        // still set, so no model is left over from the test.
        Run("testModel");
        game.localPlayer = nullptr;
    }

    // Runs a command line through the handler its first word names.
    void Run(const char* line) {
        vxCmdArgs args;
        args.TokenizeString(line, false);
        // The first word selects the handler, with case respected, and the handler gets the whole
        // line, so its own arguments start at index 1.
        const std::string cmd = args.Argv(0);
        const struct {
            const char* name;
            void (*handler)(const vxCmdArgs&);
        } table[] = {
            {"testModel", vxTestModel::TestModel_f},
            {"testSkin", vxTestModel::TestSkin_f},
            {"testShaderParm", vxTestModel::TestShaderParm_f},
            {"keepTestModel", vxTestModel::KeepTestModel_f},
            {"testAnim", vxTestModel::TestAnim_f},
            {"testParticleStopTime", vxTestModel::TestParticleStopTime_f},
            {"nextAnim", vxTestModel::NextAnim_f},
            {"prevAnim", vxTestModel::PrevAnim_f},
            {"nextFrame", vxTestModel::NextFrame_f},
            {"prevFrame", vxTestModel::PrevFrame_f},
            {"testBlend", vxTestModel::TestBlend_f},
        };
        for (const auto& row : table) {
            if (cmd == row.name) {
                row.handler(args);
                return;
            }
        }
        // A misspelled command fails the test instead of passing without doing anything.
        FAIL() << "no command " << cmd;
    }
    // What the game and the common object printed since the last call.
    std::string Printed() {
        // The common object's text comes first and the game's after it, whatever order they were
        // printed in. Both are emptied, so a call also serves to discard earlier output.
        std::string all = testCommon.printed + game.printed;
        testCommon.printed.clear();
        game.printed.clear();
        return all;
    }
    // The game's warnings since the last call.
    std::vector<std::string> TakeWarnings() {
        std::vector<std::string> all = game.warnings;
        // The game's warnings precede the common object's, and both lists are emptied for the next
        // call.
        all.insert(all.end(), testCommon.warnings.begin(), testCommon.warnings.end());
        game.warnings.clear();
        testCommon.warnings.clear();
        return all;
    }
    vxTestModel* Spawned(const char* line) {
        Run(line);
        // Read after the handler has run, so it is null when the command spawned nothing.
        return game.testModel;
    }
    // Slot 0 is the newest anim on the channel; a blend moves the older one behind it.
    const vxAnimBlendChannel& BodySlot(vxTestModel* model, int slot = 0) { return model->GetAnimator()->Slot(0, slot); }

    vxRecordingPlayer* player;
    vxCVarSnapshot modelCvars;
};

TEST_F(TestModelTest, SpawnsAHundredUnitsAlongTheViewFacingThePlayerAndReplacesTheLastOne) {
    // Milliseconds: the model's shader parameter 4 takes the negative time in seconds, so 2500
    // gives -2.5.
    game.time = 2500;
    vxTestModel* model = Spawned("testModel tm_body");
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->PhysicsObject()->GetOrigin().Compare(vxVec3(10, 120, 0), 0.01f));
    // The model looks back at the player: 90 plus 180 is a yaw of 270, whose forward axis is (0,
    // -1, 0).
    EXPECT_TRUE(model->PhysicsObject()->GetAxis()[0].Compare(vxVec3(0, -1, 0), 0.001f));
    EXPECT_STREQ(model->spawnArgs.GetString("angle"), "270.000000");
    EXPECT_STREQ(model->spawnArgs.GetString("origin"), "10 120 0");
    EXPECT_FLOAT_EQ(model->GetRenderEntity()->shaderParms[4], -2.5f);
    EXPECT_NE(Printed().find("Added testmodel at origin = '10 120 0',  angles = '"), std::string::npos);

    // Spawning while a model exists removes the old one first, which the printed text shows.
    vxTestModel* second = Spawned("testModel tm_body");
    EXPECT_NE(second, nullptr);
    EXPECT_NE(Printed().find("Removing testmodel models/figure.md5mesh\n"), std::string::npos);

    Run("testModel");
    EXPECT_EQ(game.testModel, nullptr);
    EXPECT_NE(Printed().find("Removing testmodel"), std::string::npos);
}

TEST_F(TestModelTest, TheModelStandsAlongTheBodysFacingOnItsFloorWhateverTheViewAngles) {
    // The side camera leaves a yaw of 90 in the view angles, and the aim a pitch.
    player->viewAngles = vxAngles(30, 90, 0);
    const struct {
        // At a facing of -90 the model lands at y = 20 - 100 = -80 and turns to -90 + 180 = 90. At
        // 0 it lands at x = 10 + 100 = 110 and turns to 180.
        float facing;
        const char* origin;
        float modelYaw;
    } cases[] = {{-90.0f, "10 -80 0", 90.0f}, {0.0f, "110 20 0", 180.0f}};
    for (const auto& c : cases) {
        // Only the body's axis changes between cases. The view angles keep their yaw of 90 and
        // pitch of 30, so a spawn that followed them would miss both origins.
        player->SetViewAxis(vxAngles(0, c.facing, 0).ToMat3());
        vxTestModel* model = Spawned("testModel tm_body");
        ASSERT_NE(model, nullptr) << c.facing;
        EXPECT_STREQ(model->spawnArgs.GetString("origin"), c.origin) << c.facing;
        const vxVec3 facesPlayer = vxAngles(0, c.modelYaw, 0).ToForward();
        EXPECT_TRUE(model->PhysicsObject()->GetAxis()[0].Compare(facesPlayer, 0.001f)) << c.facing;
    }
}

TEST_F(TestModelTest, ModelFilesGetTheirExtensionAndAnUnloadableOneSpawnsNothing) {
    // A name without an extension is asked for as ".ase". The load fails, and the command then
    // prints its message and leaves no test model.
    Run("testModel models/box");
    EXPECT_EQ(game.testModel, nullptr);
    EXPECT_EQ(Printed(), "Can't register model\n");
    EXPECT_EQ(models.asked.back(), "models/box.ase");
    // A name starting with an underscore is asked for as it stands, without an extension.
    Run("testModel _box");
    EXPECT_EQ(models.asked.back(), "_box");
}

TEST_F(TestModelTest, WithoutATestModelEachCommandPrintsItsWording) {
    // The wording and the full stop differ between commands, so each text is compared whole. The
    // lines carry complete arguments, so the message can only be about the absent model.
    struct Case {
        const char* line;
        const char* text;
    } cases[] = {
        {"testSkin skins/red", "No active testModel\n"},
        {"testShaderParm 1 1", "No active testModel\n"},
        {"keepTestModel", "No active testModel.\n"},
        {"testAnim walk", "No testModel active.\n"},
        {"testParticleStopTime", "No testModel active.\n"},
        {"nextAnim", "No testModel active.\n"},
        {"prevAnim", "No testModel active.\n"},
        {"nextFrame", "No testModel active.\n"},
        {"prevFrame", "No testModel active.\n"},
        {"testBlend walk turn 4", "No testModel active.\n"},
    };
    for (const Case& c : cases) {
        Run(c.line);
        EXPECT_EQ(Printed(), c.text) << c.line;
    }
}

TEST_F(TestModelTest, BadArgumentsPrintTheUsageAndNotFoundTexts) {
    ASSERT_NE(Spawned("testModel tm_body"), nullptr);
    // Discards what the spawn printed, as each case below compares the whole output.
    Printed();
    // Set after the spawn, so that a parameter of -4 can only come from the "time" word and not
    // from spawning. The word is given in capitals to show that case does not matter.
    game.time = 4000;
    // Parameters run from 0 to 11, so 12 and -1 are the nearest values outside. The last two rows
    // are valid and print nothing.
    struct Case {
        const char* line;
        const char* text;
    } cases[] = {
        {"testAnim", "usage: testanim <animname>\n"},
        {"testAnim run", "Animation 'run' not found.\n"},
        {"testBlend walk turn", "usage: testblend <anim1> <anim2> <frames>\n"},
        {"testBlend run turn 3", "Animation 'run' not found.\n"},
        {"testBlend walk jump 3", "Animation 'jump' not found.\n"},
        {"testShaderParm 4", "USAGE: testShaderParm <parmNum> <float | \"time\">\n"},
        {"testShaderParm 12 1", "parmNum 12 out of range\n"},
        {"testShaderParm -1 1", "parmNum -1 out of range\n"},
        {"testShaderParm 4 TIME", ""},
        {"testShaderParm 11 0.25", ""},
    };
    for (const Case& c : cases) {
        Run(c.line);
        EXPECT_EQ(Printed(), c.text) << c.line;
    }
    EXPECT_FLOAT_EQ(game.testModel->GetRenderEntity()->shaderParms[4], -4.0f);
    EXPECT_FLOAT_EQ(game.testModel->GetRenderEntity()->shaderParms[11], 0.25f);
    // None of the refused commands selected an anim, so the number is still 0.
    EXPECT_EQ(game.testModel->Anim(), 0);
}

TEST_F(TestModelTest, TestAnimPicksTheAnimAndNextAndPrevWrapAroundTheList) {
    vxTestModel* model = Spawned("testModel tm_body");
    ASSERT_NE(model, nullptr);
    const vxAnimator* body = model->GetAnimator();
    const int walk = body->GetAnim("walk");
    Printed();
    Run("testAnim walk");
    // In milliseconds, printed as seconds with three decimals: a length of 958, for instance,
    // would show as 0.958.
    const int length = body->AnimLength(walk);
    char expected[128];
    snprintf(expected, sizeof(expected), "anim 'walk', %d.%03d seconds, 24 frames\n", length / 1000, length % 1000);
    EXPECT_EQ(Printed(), expected);
    EXPECT_EQ(model->Anim(), walk);
    // Selecting an anim resets the mode to -1. The next frame then sees a mode that differs from
    // the variable and starts the anim on the body.
    EXPECT_EQ(model->Mode(), -1);

    Frames(model, 1);
    EXPECT_EQ(model->Mode(), 0);
    EXPECT_EQ(BodySlot(model).AnimNum(), walk);

    Run("nextAnim");  // turn, the last
    EXPECT_EQ(model->Anim(), 3);
    EXPECT_STREQ(model->AnimName(), "turn");
    // From the last anim, 3, the step wraps to 1 and not to 0, which stands for no anim. prevAnim
    // goes the other way, from 1 to 3.
    Run("nextAnim");
    EXPECT_EQ(model->Anim(), 1);
    Run("prevAnim");
    EXPECT_EQ(model->Anim(), 3);
    // Stepping to another anim starts again at frame 1.
    EXPECT_EQ(model->Frame(), 1);
    EXPECT_NE(Printed().find("anim 'turn', "), std::string::npos);
}

TEST_F(TestModelTest, FramesStepOnlyInTheFrameByFrameModesAndWrap) {
    vxTestModel* model = Spawned("testModel tm_body");
    ASSERT_NE(model, nullptr);
    Run("testAnim turn");  // 5 frames
    Printed();
    // In these modes the frame commands neither print nor move the frame.
    for (int animate : {0, 1, 2, 4}) {
        g_testModelAnimate.SetInteger(animate);
        Run("nextFrame");
        Run("prevFrame");
        EXPECT_EQ(Printed(), "") << animate;
        EXPECT_EQ(model->Frame(), 0);
    }
    g_testModelAnimate.SetInteger(3);
    // Frames count from 1 and the model is still at 0, so a step back wraps to the last frame, 5.
    // The step forward from there goes to 1.
    Run("prevFrame");
    EXPECT_EQ(model->Frame(), 5);
    EXPECT_EQ(Printed(),
              "^5 Anim: ^7turn\n^5Frame: ^7"
              "5/5\n\n");
    Run("nextFrame");
    EXPECT_EQ(model->Frame(), 1);
    Run("nextFrame");
    EXPECT_EQ(model->Frame(), 2);
    // The command only stores the frame number; the body's channel shows it once a frame has run.
    Frames(model, 1);
    EXPECT_EQ(model->Mode(), 3);
    EXPECT_EQ(BodySlot(model).FrameAt(game.time), 2);

    // Frame by frame with the origin offset removed.
    g_testModelAnimate.SetInteger(5);
    // Makes sure the variable accepts 5. If its range ended lower, the checks below would run in
    // another mode.
    EXPECT_EQ(g_testModelAnimate.GetInteger(), 5);
    Run("nextFrame");
    EXPECT_EQ(model->Frame(), 3);
    Frames(model, 1);
    EXPECT_EQ(model->Mode(), 5);
    EXPECT_EQ(BodySlot(model).FrameAt(game.time), 3);
}

TEST_F(TestModelTest, TestBlendCyclesTheSecondAnimInOverTheFramesAtTwentyFourASecond) {
    vxTestModel* model = Spawned("testModel tm_body");
    ASSERT_NE(model, nullptr);
    game.time = 3000;
    // 12 frames at 24 a second last 500 ms, so from 3000 the weight of "turn" is 0 at the start,
    // one half at 3250 and full at 3500.
    Run("testBlend walk turn 12");
    const vxAnimBlendChannel& newest = BodySlot(model, 0);
    EXPECT_STREQ(newest.AnimName(), "turn");
    EXPECT_STREQ(model->AnimName(), "turn");
    EXPECT_NEAR(newest.WeightAt(3000), 0.0f, 0.01f);
    EXPECT_NEAR(newest.WeightAt(3250), 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(newest.WeightAt(3500), 1.0f);
}

TEST_F(TestModelTest, SizeGivesAnUnsolidClipBoxStandingOnTheOrigin) {
    game.defs["tm_sized"].Set("model", "tm_body");
    // Width and depth are centred on the origin and the height starts at it: 32 32 64 gives a box
    // from (-16, -16, 0) to (16, 16, 64).
    game.defs["tm_sized"].Set("size", "32 32 64");
    vxTestModel* model = Spawned("testModel tm_sized");
    ASSERT_NE(model, nullptr);
    const vxClipModel* clip = model->ParametricPhysics().GetClipModel();
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->GetBounds()[0].Compare(vxVec3(-16, -16, 0), 0.001f));
    EXPECT_TRUE(clip->GetBounds()[1].Compare(vxVec3(16, 16, 64), 0.001f));
    // Contents of 0 keep the box from blocking anything.
    EXPECT_EQ(clip->GetContents(), 0);
}

TEST_F(TestModelTest, TheTurnSpeedIsTheVariableTimesTheNumberAboveSix) {
    vxTestModel* model = Spawned("testModel tm_body");
    ASSERT_NE(model, nullptr);
    g_testModelRotate.SetFloat(2.0f);
    Frames(model, 1);
    const auto& turn = model->ParametricPhysics().GetState().angularMotion;
    EXPECT_EQ(turn.extrapolationType, 66);
    // Compared exactly, because 6.0000005f is the float next above 6. EXPECT_FLOAT_EQ tolerates a
    // few such steps and would also accept a plain 2 * 6, which the next check rules out.
    EXPECT_EQ(turn.speed.yaw, 2.0f * 6.0000005f);
    EXPECT_NE(turn.speed.yaw, 12.0f);
}

TEST_F(TestModelTest, AHeadCopiesTheNamedJointsAndMissingJointsAreSkippedWithWarnings) {
    vxDict& def = game.defs["tm_headed"];
    def.Set("model", "tm_body");
    def.Set("def_head", "tm_head");
    def.Set("head_joint", "head");
    def.Set("snd_footstep", "step");
    // The joint's name is part of the key and the value stays empty. "copy_joint_world" replaces
    // the joint in world space and "copy_joint" in local space.
    def.Set("copy_joint_world chest", "");
    def.Set("copy_joint spine", "");
    def.Set("copy_joint nose", "");
    vxTestModel* model = Spawned("testModel tm_headed");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->Head(), nullptr);
    EXPECT_STREQ(model->Head()->spawnArgs.GetString("snd_footstep"), "step");
    // Sound keys are handed on to the head, but def_head stays with the body.
    EXPECT_EQ(model->Head()->spawnArgs.FindKey("def_head"), nullptr);
    EXPECT_EQ(model->Head()->GetBindMaster(), model);
    std::vector<std::string> warnings = TakeWarnings();
    // Only "nose" is unknown. It is dropped with a warning, which leaves chest at index 0 and
    // spine at 1 in the list below.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Unknown copy_joint 'nose'"), std::string::npos);
    const vxAnimator* body = model->GetAnimator();
    ASSERT_EQ(model->CopyJoints().Num(), 2);
    EXPECT_EQ(model->CopyJoints()[0].mod, JMOD_WORLD_REPLACE);
    EXPECT_EQ(model->CopyJoints()[0].from, body->GetJointHandle("chest"));
    EXPECT_EQ(model->CopyJoints()[1].mod, JMOD_LOCAL_REPLACE);
    EXPECT_EQ(model->CopyJoints()[1].to, body->GetJointHandle("spine"));

    Frames(model, 1);
    vxAnimator* headAnimator = model->Head()->GetAnimator();
    // The copied joints reach the head's animator when a frame runs, one joint mod for each entry
    // in the list.
    ASSERT_EQ(headAnimator->NumJointMods(), 2);

    // Kept in a local because the model can no longer be asked for its head once the command has
    // removed it.
    vxAnimatedEntity* headEnt = model->Head();
    Run("testModel");
    // The head's removal is posted as an event and not carried out at once, so its pointer can
    // still be used here.
    EXPECT_NE(PostedAt(headEnt, &EV_Remove), -1);
}

TEST_F(TestModelTest, AMissingHeadJointLeavesTheModelHeadless) {
    vxDict& def = game.defs["tm_badhead"];
    def.Set("model", "tm_body");
    def.Set("def_head", "tm_head");
    // The figure has no joint of this name. The body spawns all the same, without a head and with
    // a single warning.
    def.Set("head_joint", "neck");
    vxTestModel* model = Spawned("testModel tm_badhead");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Head(), nullptr);
    std::vector<std::string> warnings = TakeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Joint 'neck' not found for 'head_joint'"), std::string::npos);
}

TEST_F(TestModelTest, ALongerHeadAnimSetsTheLengthAndTheBodyLoopsUntilItEnds) {
    vxDict& def = game.defs["tm_headed"];
    def.Set("model", "tm_body");
    def.Set("def_head", "tm_head");
    def.Set("head_joint", "head");
    vxTestModel* model = Spawned("testModel tm_headed");
    ASSERT_NE(model, nullptr);
    game.time = 5000;
    Run("testAnim long");  // the body has no "long": not found
    EXPECT_EQ(Printed().find("Animation 'long' not found.\n") != std::string::npos, true);
    Run("testAnim idle");
    // The head plays the anim with the same name as the body's when it has one.
    vxAnimator* headAnimator = model->Head()->GetAnimator();
    EXPECT_STREQ(headAnimator->AnimFullName(model->HeadAnim()), "idle");
    // The changed definition takes effect with the next spawn, so the model is spawned again after
    // each change.
    def.Set("def_head", "tm_head_noidle");
    model = Spawned("testModel tm_headed");
    ASSERT_NE(model, nullptr);
    Printed();
    // The head has no "walk", so "idle" is tried next. As this head lacks that too, a message is
    // printed and its anim number stays 0.
    Run("testAnim walk");
    EXPECT_NE(Printed().find("Missing 'idle' anim for head.\n"), std::string::npos);
    EXPECT_EQ(model->HeadAnim(), 0);

    // The head's walk is longer than the body's idle.
    def.Set("def_head", "tm_head");
    // Gives the head an "idle" made from the 24 frame walk, so that the same name is longer on the
    // head than on the body.
    animDecls.Define("tm_head_walk", "{\n mesh models/figure.md5mesh\n anim idle anims/walk24.md5anim\n}\n");
    def.Set("def_head", "tm_head_walk");
    model = Spawned("testModel tm_headed");
    ASSERT_NE(model, nullptr);
    Run("testAnim idle");
    headAnimator = model->Head()->GetAnimator();
    // The longer of the two anims sets the time. The body's cycle count of -1 makes it repeat
    // while the head plays once.
    EXPECT_EQ(model->AnimTime(), headAnimator->AnimLength(model->HeadAnim()));
    EXPECT_GT(model->AnimTime(), model->GetAnimator()->AnimLength(model->Anim()));
    Frames(model, 1);
    EXPECT_EQ(BodySlot(model).CycleCount(), -1);
    EXPECT_EQ(headAnimator->Slot(0, 0).CycleCount(), 1);
}

TEST_F(TestModelTest, KeepTestModelLeavesTheEntityUnmanaged) {
    vxTestModel* model = Spawned("testModel tm_body");
    ASSERT_NE(model, nullptr);
    Printed();
    Run("keepTestModel");
    // The game lets go of the model while the entity stays in its table, so a later testModel
    // command would not remove it.
    EXPECT_EQ(game.testModel, nullptr);
    // rfind with position 0 can match only at the start, so this checks that the text begins with
    // "modelDef ".
    EXPECT_EQ(Printed().rfind("modelDef ", 0), 0u);
    EXPECT_EQ(game.entities[model->entityNumber], model);
}

TEST_F(TestModelTest, ARestoredTestModelRemovesItselfAndNothingIsSaved) {
    vxTestModel* model = Spawned("testModel tm_body");
    ASSERT_NE(model, nullptr);
    // Saved beforehand, because the model must not be touched once it has removed itself.
    const int number = model->entityNumber;
    // A null save file works because a test model reads nothing back.
    model->Restore(nullptr);
    // Time has to move on before the checks, so that the removal the restore asked for can take
    // place.
    Advance(16);
    EXPECT_EQ(game.entities[number], nullptr);
    EXPECT_EQ(game.testModel, nullptr);
}

}  // namespace
