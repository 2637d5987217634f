// The game-edit model and anim lookups: answers for definitions, files and missing names, the
// random draw among short names, and posed models at frames turned into milliseconds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/GameEdit.h"
#include "game/anim/MD5Anim.h"
#include "renderer/RenderWorld.h"
#include "tests/game/anim/FigureTestSupport.h"

namespace {

// The figure, remembering the joints and skin it was posed with; each pose is a new model.
class vxPosingFigure : public vxFigureModel {
public:
    // The two lists run in parallel, six entries each: entry i of the first gives joint i's name
    // and its parent's index, entry i of the second its pose. Each parent stands before its
    // children, with -1 for the root.
    vxPosingFigure()
        : vxFigureModel(
              "models/figure.md5mesh",
              {{"origin", -1}, {"hips", 0}, {"spine", 1}, {"chest", 2}, {"head", 3}, {"eyelid", 4}},
              {PoseJoint(0, 0, 0, 0, 0, 0), PoseJoint(0, 0, 40, 0, 0, 0), PoseJoint(0, 0, 10, 0.1f, 0, 0),
               PoseJoint(0, 0, 12, 0, 0.1f, 0), PoseJoint(0, 0, 8, 0, 0, 0.05f), PoseJoint(2, 0, 3, 0, 0, 0)}) {}

    // The joints are copied out because the tests read them only after CreatePosedModel has
    // returned. The new model belongs to whoever asked for the pose.
    vxRenderModel* InstantiateDynamicModel(const renderEntity_t* ent, const viewDef_t*, vxRenderModel*) override {
        posedJoints.assign(ent->joints, ent->joints + ent->numJoints);
        posedSkin = ent->customSkin;
        return new vxModelDouble;
    }

    std::vector<vxJointMat> posedJoints;
    // Null until a pose brings a custom skin; each further pose overwrites it, as it does the
    // joints.
    const vxDeclSkin* posedSkin = nullptr;
};

const char* const FIGURE_DEF =
    "{\n"
    "    mesh models/figure.md5mesh\n"
    "    offset ( 1 2 3 )\n"
    "    anim idle1 anims/idle1.md5anim\n"
    "    anim idle2 anims/idle2.md5anim\n"
    "    anim walk anims/walk24.md5anim\n"
    "}\n";

class GameEditAnimTest : public FigureTest {
protected:
    // The base fixture's figure gives way to the recording one, so both the pointer and the entry
    // in models must be set anew, or they would still point at the deleted object. The entity defs
    // then cover three routes to a model: through a model definition, straight to a mesh file, and
    // to a file no model is registered for.
    GameEditAnimTest() {
        delete figure;
        posing = new vxPosingFigure;
        figure = posing;
        models.models["models/figure.md5mesh"] = figure;
        Define("figure", FIGURE_DEF);
        game.defs["byDef"].Set("model", "figure");
        game.defs["byFile"].Set("model", "models/figure.md5mesh");
        game.defs["byFile"].Set("anim walk", "anims/walk24.md5anim");
        game.defs["unknownModel"].Set("model", "models/nothing.md5mesh");
    }

    // The root's x after posing; -1000 when no model came back.
    float PosedRootX(const char* defName, const char* animName, int frame, bool remove = false) {
        // The null check matters beyond the crash: posedJoints keeps the joints of the last
        // successful pose, so a failed one would otherwise answer with an old position. Joint 0 is
        // the origin.
        std::unique_ptr<vxRenderModel> posed(gameEditLocal.CreatePosedModel(figure, defName, animName, frame, remove));
        return posed ? posing->posedJoints[0].ToVec3().x : -1000.0f;
    }

    vxGameEditLocal gameEditLocal;
    vxPosingFigure* posing;
};

TEST_F(GameEditAnimTest, LookupsAnswerTheDefinitionsModelOffsetAndAnimsAndNothingForMissingNames) {
    vxDict noModel;
    EXPECT_EQ(gameEditLocal.RenderModelFromEntityDefName("byDef"), figure);
    EXPECT_EQ(gameEditLocal.RenderModelFromEntityDefName("byFile"), figure);
    EXPECT_EQ(gameEditLocal.RenderModelFromEntityDefName("unknownModel"), nullptr);
    EXPECT_EQ(gameEditLocal.RenderModelFromEntityDefName("noSuchDef"), nullptr);
    EXPECT_EQ(gameEditLocal.ModelDefRenderModel("figure"), figure);
    EXPECT_EQ(gameEditLocal.ModelDefOffset("byDef"), vxVec3(1, 2, 3));
    EXPECT_EQ(gameEditLocal.ModelDefOffset("byFile"), vxVec3(0, 0, 0));
    EXPECT_EQ(gameEditLocal.ModelDefOffset("noSuchDef"), vxVec3(0, 0, 0));
    // Three anims are defined but the count is 4, since index 0 is an empty slot: names are found
    // at 1 to 3, while 0 and 4 both give an empty string.
    EXPECT_EQ(gameEditLocal.NumAnims(&game.defs["byDef"]), 4);
    EXPECT_EQ(gameEditLocal.NumAnims(&noModel), 0);
    EXPECT_STREQ(gameEditLocal.AnimFullName(&game.defs["byDef"], 2), "idle2");
    EXPECT_STREQ(gameEditLocal.AnimFullName(&game.defs["byDef"], 0), "");
    EXPECT_STREQ(gameEditLocal.AnimFullName(&game.defs["byDef"], 4), "");
    EXPECT_STREQ(gameEditLocal.AnimFullName(&noModel, 1), "");
    const vxMD5Anim* walk = gameEditLocal.FindAnimByFile("anims/walk24.md5anim");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(gameEditLocal.FindAnimByDef("byDef", "walk"), walk);
    EXPECT_EQ(gameEditLocal.AnimFrameCount(walk), 24);
    EXPECT_EQ(gameEditLocal.AnimLength(walk), walk->Length());
    EXPECT_EQ(gameEditLocal.AnimLength(nullptr), 0);
    EXPECT_EQ(gameEditLocal.FindAnimByDef("byDef", "run"), nullptr);
    // The "anim walk" key is not consulted by this lookup, though CreatePosedModel does accept it
    // for the same def.
    EXPECT_EQ(gameEditLocal.FindAnimByDef("byFile", "walk"), nullptr);
    EXPECT_EQ(gameEditLocal.FindAnimByDef("noSuchDef", "walk"), nullptr);
}

TEST_F(GameEditAnimTest, ThePlaceholderModelIsNeverHandedOut) {
    // Both defs lead to this one object, so a single flag shuts the route by definition and the
    // route by file.
    figure->defaulted = true;
    EXPECT_EQ(gameEditLocal.RenderModelFromEntityDefName("byDef"), nullptr);
    EXPECT_EQ(gameEditLocal.RenderModelFromEntityDefName("byFile"), nullptr);
    EXPECT_EQ(gameEditLocal.CreatePosedModel(figure, "byDef", "walk", 0, false), nullptr);
}

TEST_F(GameEditAnimTest, AShortNameDrawsAmongItsAnimsByTheGamesGeneratorAndAFullNameIsExact) {
    const vxMD5Anim* idle1 = animCache.GetAnim("anims/idle1.md5anim");
    const vxMD5Anim* idle2 = animCache.GetAnim("anims/idle2.md5anim");
    // The comparison holds only while the game's generator starts from the same seed and each
    // short-name lookup draws exactly once; an extra draw would put the two sequences out of step.
    // An even draw means idle1, an odd one idle2.
    vxRandom reference(0);
    for (int i = 0; i < 12; i++) {
        const vxMD5Anim* expected = reference.RandomInt() % 2 ? idle2 : idle1;
        EXPECT_EQ(gameEditLocal.FindAnimByDef("byDef", "idle"), expected);
    }
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(gameEditLocal.FindAnimByDef("byDef", "idle2"), idle2);
    }
}

TEST_F(GameEditAnimTest, PosedFramesTurnIntoWholeMillisecondsAtTwentyFourASecond) {
    // The walk moves the origin 1 along x a frame over 24 frames; the definition adds 1.
    struct Case {
        const char* def;
        const char* anim;
        // The frame becomes frame * 1000 / 24 ms with the fraction dropped. Frame 12 gives 500 ms,
        // so x is 12 plus the offset's 1; frame 1 gives 41 ms, which is 41 * 24 / 1000 = 0.984 of
        // a frame, so 1.984.
        int frame;
        bool remove;
        float rootX;
    } cases[] = {
        {"byDef", "walk", 0, false, 1.0f},
        {"byDef", "walk", 12, false, 13.0f},
        {"byDef", "walk", 1, false, 1.984f},   // 41 ms, not 41.67
        {"byDef", "walk", 24, false, 24.0f},   // 1000 ms is past the end: the last frame holds
        {"byDef", "walk", 12, true, 1.0f},     // the offset replaces the root's translation
        {"byFile", "walk", 12, false, 12.0f},  // "anim walk" names the file; no offset
        {"byFile", "anims/walk24.md5anim", 6, false, 6.0f},
        {"byFile", "run", 6, false, -1000.0f},
        {"byDef", "run", 6, false, -1000.0f},
        {"noSuchDef", "walk", 6, false, -1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.def) + " " + c.anim + " " + std::to_string(c.frame));
        // The tolerance must stay well under 0.016, the gap between 1.984 and the 2.0 that an
        // unrounded time would give.
        EXPECT_NEAR(PosedRootX(c.def, c.anim, c.frame, c.remove), c.rootX, 1e-3f);
    }
    // The names that found nothing above did so silently.
    EXPECT_EQ(TakeWarnings().size(), 0u);
}

TEST_F(GameEditAnimTest, PosedModelsWearTheSkinKeyOverTheDefinitionsSkin) {
    decls.skins.insert("skins/red");
    // Called for what it leaves in posing; the returned position is of no interest here.
    PosedRootX("byDef", "walk", 0);
    EXPECT_EQ(posing->posedSkin, nullptr);
    game.defs["byDef"].Set("skin", "skins/red");
    PosedRootX("byDef", "walk", 0);
    EXPECT_EQ(posing->posedSkin, decls.FindSkin("skins/red", true));
    EXPECT_EQ(posing->posedJoints.size(), 6u);
}

}  // namespace
