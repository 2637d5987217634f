// Effect declarations: every keyword, "random" against "delay", the light and model links,
// the lookups that load media, the prints and the parse errors.
#include <gtest/gtest.h>

#include <cmath>

#include "framework/decls/DeclFX.h"
#include "tests/framework/decls/DeclTypesFixture.h"

namespace {

// Parses one effect file that combines the keywords in many ways and compares the resulting
// actions field by field. FX parses on lookup; that parse also asks for models and creates
// material, sound and entity records, which the tests read back through the recorded model names
// and Record. ParseWarnings drops the image loader's messages so that the parser's can be compared
// exactly. The last test replaces a record's text and looks it up again.
class DeclFXTest : public DeclTypesFixture {
protected:
    const vxDeclFX* FX(const char* name) {
        return static_cast<const vxDeclFX*>(declManagerLocal.FindType(DECL_FX, name, false));
    }
    // The effects name materials this fixture does not declare, whose images are missing too:
    // those warnings are the image loader's, not the parser's.
    std::string ParseWarnings() const {
        std::string all;
        for (const std::string& warning : testCommon.warnings) {
            // Searching backwards from position 0 tests the start of the text alone, so a message
            // that mentions the phrase later stays in.
            if (warning.rfind("Couldn't load image: ", 0) != 0) {
                all += warning + "\n";
            }
        }
        return all;
    }
};

const char* const FX_FILE =
    "fx empty { }\n"
    "fx all {\n"
    "  bindto joint1\n"
    "  { name \"flash\" light lights/round, 1, 0.5, 0.25, 300 delay 2 random 0.5, 1.5 duration 3 }\n"
    "  stray\n"
    "  { name flash light lights/square, 0, 1, 0, 100 delay 1 }\n"
    "  { uselight FLASH random 0.5, 1.5 delay 2 }\n"
    "  { uselight nobody fire boom restart 1 size 2 fadeIn 0.5 fadeOut 0.25 rotate 45 }\n"
    "  { name mdl model models/a.lwo }\n"
    "  { useModel mdl trackorigin 1 noshadows ignoreMaster particleTrackVelocity }\n"
    "  { shake 1.5, 2, 300, 1, 10 offset 1, 2, 3 axis 0, 0, 2 }\n"
    "  { sound snd_boom angle 0, 90, 0 }\n"
    "  { particle smoke.prt } { decal decals/burn } { attachlight lights/a } { attachentity models/b.lwo }\n"
    "  { launch proj shockwave wave axis 0, 0, 0 }\n"
    "  { duration 1 wobble }\n"
    "  bindto joint2\n"
    "}\n"
    "fx broken { { shake 1 2 } }\n";

TEST_F(DeclFXTest, KeywordsLinksAndLookups) {
    PutGame("fx/demo.fx", FX_FILE);
    StartTypes();
    const vxDeclFX* empty = FX("empty");
    EXPECT_EQ(empty->actions.Num(), 0);
    EXPECT_EQ(Run("printFX empty").substr(Run("printFX empty").size() - 9), "0 events\n");

    testCommon.Reset();
    const vxDeclFX* fx = FX("all");
    EXPECT_EQ(ParseWarnings(), "file fx/demo.fx, line 15: FX File: bad token\n");
    EXPECT_EQ(fx->GetState(), PARSED);
    // The later bindto replaces joint1, which also shows that parsing goes on past the bad token.
    EXPECT_STREQ(fx->bindJoint.c_str(), "joint2");
    ASSERT_EQ(fx->actions.Num(), 14);
    // Models, particles and attached entities are loaded as they are parsed.
    EXPECT_EQ(models.asked, (std::vector<std::string>{"models/a.lwo", "mdl", "smoke.prt", "models/b.lwo"}));

    const vxFXAction& first = fx->actions[0];
    EXPECT_EQ(first.type, FX_LIGHT);
    EXPECT_STREQ(first.mediaName.c_str(), "lights/round");
    EXPECT_EQ(first.lightTint, vxVec3(1.0f, 0.5f, 0.25f));
    EXPECT_FLOAT_EQ(first.lightRange, 300.0f);
    EXPECT_FLOAT_EQ(first.delay, 0.0f);  // random after delay clears it
    EXPECT_FLOAT_EQ(first.randomMin, 0.5f);
    EXPECT_FLOAT_EQ(first.randomMax, 1.5f);

    // uselight takes the last earlier action of its name, case aside, and copies its light.
    const vxFXAction& used = fx->actions[2];
    // Both flash blocks match by name; they differ in colour and range, so a link to action 0
    // would show as range 300 instead of 100.
    EXPECT_EQ(used.linkedAction, 1);
    EXPECT_EQ(used.lightTint, vxVec3(0.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(used.lightRange, 100.0f);
    EXPECT_FLOAT_EQ(used.delay, 2.0f);  // delay after random stands

    const vxFXAction& unlinked = fx->actions[3];
    EXPECT_EQ(unlinked.type, FX_LIGHT);
    // A name that matches nothing leaves the link at -1 and the tint zero, yet the action stays a
    // light and its remaining keywords are read.
    EXPECT_EQ(unlinked.linkedAction, -1);
    EXPECT_EQ(unlinked.lightTint, vxVec3(0.0f, 0.0f, 0.0f));
    EXPECT_STREQ(unlinked.fire.c_str(), "boom");
    EXPECT_STREQ(unlinked.name.c_str(), "<none>");
    EXPECT_FLOAT_EQ(unlinked.rotate, 45.0f);
    EXPECT_FLOAT_EQ(unlinked.fadeOut, 0.25f);

    // useModel also asks for a model by the link's name, which puts "mdl" among the asked names
    // above.
    const vxFXAction& linkedModel = fx->actions[5];
    EXPECT_EQ(linkedModel.type, FX_MODEL);
    EXPECT_EQ(linkedModel.linkedAction, 4);
    EXPECT_TRUE(linkedModel.followOrigin && linkedModel.noshadows && linkedModel.ignoreMaster &&
                linkedModel.particleTrackVelocity);

    const vxFXAction& shake = fx->actions[6];
    EXPECT_EQ(shake.type, FX_SHAKE);
    EXPECT_FLOAT_EQ(shake.shakeDuration, 1.5f);
    EXPECT_FLOAT_EQ(shake.shakeRange, 300.0f);
    EXPECT_TRUE(shake.shakeFades);
    EXPECT_FLOAT_EQ(shake.shakePush, 10.0f);
    EXPECT_EQ(shake.offset, vxVec3(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(shake.axisGiven);
    // The direction is normalised before it becomes a matrix: 0, 0, 2 must give the axis of 0, 0,
    // 1.
    EXPECT_TRUE(shake.axis == vxVec3(0.0f, 0.0f, 1.0f).ToMat3());
    // This action gave "angle" rather than "axis"; both count as a given axis.
    EXPECT_TRUE(fx->actions[7].axisGiven);
    EXPECT_EQ(fx->actions[7].type, FX_SOUND);
    EXPECT_EQ(fx->actions[8].type, FX_PARTICLE);
    EXPECT_EQ(fx->actions[12].type, FX_SHOCKWAVE);  // the last type keyword wins
    EXPECT_STREQ(fx->actions[12].mediaName.c_str(), "wave");
    EXPECT_FALSE(std::isnan(fx->actions[12].axis[0].x));  // a zero axis gives no NaNs
    // A block without a type keyword is still kept, with -1 as its type.
    EXPECT_EQ(fx->actions[13].type, -1);

    // The media are loaded with the effect.
    EXPECT_NE(Record(DECL_MATERIAL, "lights/round"), nullptr);
    EXPECT_NE(Record(DECL_MATERIAL, "decals/burn"), nullptr);
    EXPECT_NE(Record(DECL_SOUND, "snd_boom"), nullptr);
    // Record neither creates nor parses, so what it finds was made by the effect. The fixture text
    // declares no entityDef proj, hence the defaulted state.
    EXPECT_EQ(Record(DECL_ENTITYDEF, "proj")->GetState(), DEFAULTED);
    EXPECT_NE(Record(DECL_ENTITYDEF, "wave"), nullptr);

    const std::string printed = Run("printFX all");
    // A linked light prints the name it was given, FLASH, where the others print their material.
    EXPECT_NE(printed.find("14 events\nFX_LIGHT lights/round\nFX_LIGHT lights/square\nFX_LIGHT FLASH\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("FX_SOUND snd_boom\nFX_PARTICLE smoke.prt\nFX_DECAL decals/burn\nFX_ATTACHLIGHT lights/a\n"
                           "FX_ATTACHENTITY models/b.lwo\nFX_SHOCKWAVE wave\n"),
              std::string::npos);
    // List is called directly, without the reset that Run does, so earlier output must be cleared
    // first.
    testCommon.Reset();
    fx->List();
    EXPECT_EQ(testCommon.printed, "all, 14 stages\n");
}

TEST_F(DeclFXTest, ParseErrorsAndReloads) {
    PutGame("fx/demo.fx", FX_FILE);
    StartTypes();
    testCommon.Reset();
    const vxDeclFX* broken = FX("broken");
    // The missing comma is reported before the summary that names the declaration, hence at least
    // two warnings with the summary last. The 1 read before the fault stays in the action.
    ASSERT_GE(testCommon.warnings.size(), 2u);
    EXPECT_EQ(testCommon.warnings.back(), "file fx/demo.fx, line 18: FX decl 'broken' had a parse error");
    ASSERT_EQ(broken->actions.Num(), 1);
    EXPECT_FLOAT_EQ(broken->actions[0].shakeDuration, 1.0f);

    // A text without "bindto" no longer binds to the old joint.
    vxDeclLocal* record = Record(DECL_FX, "all");
    record->SetText("fx all { { duration 1 } }");
    // SetText replaces the stored text; invalidating the record makes the next lookup parse it.
    record->Invalidate();
    EXPECT_STREQ(FX("all")->bindJoint.c_str(), "");
    EXPECT_EQ(FX("all")->actions.Num(), 1);
}

}  // namespace
