// The shader, key and script targets: colours and toggled shader parms, material and global
// time, key-value pairs into entities and their GUIs, and script functions of the targets'
// objects with their three errors.
#include <gtest/gtest.h>

#include <memory>

#include "game/entities/Light.h"
#include "game/script/ScriptProgram.h"
#include "tests/game/movers/TargetTestSupport.h"
#include "tests/game/script/ScriptTestSupport.h"

namespace {

using Texts = std::vector<std::string>;

// Covers targets that write into other entities: shader parms, time offsets, spawn args, GUI state
// and script calls. The receiving entities are spawned first and the target after them, because
// Target resolves its "target" keys in the service it runs. Activation then takes effect at once,
// and the tests read the result straight from the receiver. GUI doubles and the script program are
// locals that entities or the game point to, so those links are cut before a test ends. This
// struct merely gives the tests access to the script fixture's shipped definitions.
struct Scripts : ScriptTest {
    static std::string Definitions() { return ShippedDefinitions(); }
};

class TargetShaderTest : public TargetTest {
protected:
    // Reads the entity's own render parms without a range check. The colour sits in parms 0 to 2.
    static float Parm(vxEntity* ent, int parm) { return ent->GetRenderEntity()->shaderParms[parm]; }
};

TEST_F(TargetShaderTest, ShaderParmSevenTogglesAndHalfNeverFlips) {
    vxTargetRecorder* box = Recorder("box");
    box->SetColor(0.2f, 0.3f, 0.4f);
    // With "toggle" set, a parm is applied first and its stored key flipped afterwards, and only 0
    // and 1 flip. Parm 7 goes out as 1 and is stored as 0, then goes out as 0 and is stored as 1.
    // Parm 5 is neither, so 0.5 stays.
    auto* parm = Target<vxTarget_SetShaderParm>(
        Keys({{"name", "p"}, {"target", "box"}, {"shaderParm7", "1"}, {"shaderParm5", "0.5"}, {"toggle", "1"}}));
    Texts stored;
    std::vector<float> seen;
    for (int i = 0; i < 3; i++) {
        ActivateBy(parm);
        seen.push_back(Parm(box, 7));
        stored.push_back(parm->spawnArgs.GetString("shaderParm7"));
        EXPECT_STREQ(parm->spawnArgs.GetString("shaderParm5"), "0.5");
        EXPECT_EQ(Parm(box, 5), 0.5f);
    }
    EXPECT_EQ(seen, (std::vector<float>{1.0f, 0.0f, 1.0f}));
    // The flipped value is written back as a formatted float, hence six decimals, while the
    // untouched shaderParm5 keeps its original text.
    EXPECT_EQ(stored, (Texts{"0.000000", "1.000000", "0.000000"}));
    EXPECT_EQ(Parm(box, 0), 0.2f) << "no _color key, no colour change";

    auto* color = Target<vxTarget_SetShaderParm>(Keys({{"name", "c"}, {"target", "box"}, {"_color", "1 0 0.5"}}));
    ActivateBy(color);
    EXPECT_EQ(Parm(box, 0), 1.0f);
    EXPECT_EQ(Parm(box, 1), 0.0f);
    EXPECT_EQ(Parm(box, 2), 0.5f);
}

TEST_F(TargetShaderTest, MaterialTimeRestartsOnTargetsLightsAndGlobalParms) {
    vxTargetRecorder* box = Recorder("box");
    // A light keeps the offset in its light parms, apart from a render entity's, so it needs its
    // own check.
    vxLight* lamp = Spawn<vxLight>(Keys({{"name", "lamp"}}));
    auto* time = Target<vxTarget_SetShaderTime>(Keys({{"name", "t"}, {"target", "box"}, {"target2", "lamp"}}));
    // Set after the spawns and before the activation. At 5250 ms the offset is -5.25 seconds,
    // which brings the material time back to zero at this moment.
    game.time = 5250;
    // The product in single precision, as the engine forms it.
    const float expected = -(5250.0f * 0.001f);
    ActivateBy(time);
    EXPECT_EQ(Parm(box, SHADERPARM_TIMEOFFSET), expected);
    EXPECT_EQ(lamp->LightParms().shaderParms[SHADERPARM_TIMEOFFSET], expected);

    // The valid indices run from 0 to 11, so -1 and 12 test both edges. Text that isn't a number
    // reads as 0 and therefore does write parm 0.
    const struct {
        const char* parm;
        int index;  // -1: nothing changes
    } cases[] = {{"0", 0}, {"11", 11}, {"-1", -1}, {"12", -1}, {"x", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parm);
        // 7 is a marker no activation writes, so a store to a wrong slot shows up in the loop
        // below.
        for (float& p : game.globalShaderParms) {
            p = 7.0f;
        }
        auto* global = Target<vxTarget_SetGlobalShaderTime>(Keys({{"name", "g"}, {"globalParm", c.parm}}));
        ActivateBy(global);
        for (int i = 0; i < MAX_GLOBAL_SHADER_PARMS; i++) {
            // For index -1 no i matches, so the whole array must still hold the marker.
            EXPECT_EQ(game.globalShaderParms[i], i == c.index ? expected : 7.0f) << i;
        }
        // Frees the name "g" for the next row.
        game.RemoveEntity(global->entityNumber);
    }
}

TEST_F(TargetShaderTest, KeyValPairsGoIntoTheTargetsAndGuiKeysIntoTheirGuis) {
    vxTargetRecorder* panel = Recorder("panel");
    // The doubles go into slots 0 and 2, leaving slot 1 out, to show that the GUIs are visited
    // past a gap.
    vxGuiDouble first, third;
    panel->GetRenderEntity()->gui[0] = &first;
    panel->GetRenderEntity()->gui[2] = &third;
    // Keys match by the prefix "keyval" in any case. A pair needs a non-empty name before the ';',
    // so ";leading" and "nosplit" are dropped without stopping the others.
    auto* keys = Target<vxTarget_SetKeyVal>(Keys({{"name", "k"},
                                                  {"target", "panel"},
                                                  {"keyval", "gui_label;hello;world"},
                                                  {"KEYVAL2", "skin;red"},
                                                  {"keyval3", ";leading"},
                                                  {"keyval4", "nosplit"}}));
    ActivateBy(keys);
    EXPECT_STREQ(panel->spawnArgs.GetString("gui_label"), "hello;world") << "split at the first ';'";
    EXPECT_STREQ(panel->spawnArgs.GetString("skin"), "red");
    EXPECT_STREQ(first.state.GetString("gui_label"), "hello;world");
    EXPECT_STREQ(third.state.GetString("gui_label"), "hello;world");
    EXPECT_EQ(first.state.FindKey("skin"), nullptr) << "only gui_ keys reach the GUIs";
    EXPECT_EQ(panel->spawnArgs.FindKey(""), nullptr);
    EXPECT_EQ(panel->spawnArgs.FindKey("nosplit"), nullptr);
    // The panel outlives these two locals, so their addresses must not stay in its GUI slots.
    panel->GetRenderEntity()->gui[0] = nullptr;
    panel->GetRenderEntity()->gui[2] = nullptr;
}

TEST_F(TargetShaderTest, CallObjectFunctionRunsTheTargetsFunctionOrRaisesItsErrors) {
    vxScriptFiles files;
    files.files["script/vorn_defs.script"] = Scripts::Definitions();
    // The game and the library have separate file system pointers; both are aimed at the same
    // in-memory files. They are declared before the program, so the program is destroyed while
    // they still stand.
    vxScopedGlobal<vxFileSystem> filesInstalled(fileSystem, &files);
    vxScopedGlobal<vxLibFileSystem> libFilesInstalled(vxLib::fileSystem, &files);
    std::unique_ptr<vxScriptProgram> program(new vxScriptProgram);
    game.program = program.get();
    program->Startup(nullptr);
    // An empty text from ErrorOf means no error was raised. The assert stops here on a compile
    // failure, because the type "panel" would not exist for the steps below.
    ASSERT_EQ(ErrorOf([&] {
                  program->CompileText("test.script",
                                       "object panel {\n"
                                       "    void press();\n"
                                       "    void twice(float n);\n"
                                       "};\n"
                                       "void panel::press() { self.setKey(\"pressed\", \"yes\"); }\n"
                                       "void panel::twice(float n) {}\n",
                                       false);
              }),
              "");
    vxTargetRecorder* typed = Recorder("typed");
    ASSERT_TRUE(typed->scriptObject.SetType("panel"));
    Recorder("plain");

    // The untyped entity comes first on purpose: skipping it must not keep the call from reaching
    // the second target.
    auto* call = Target<vxTarget_CallObjectFunction>(
        Keys({{"name", "caller"}, {"target", "plain"}, {"target2", "typed"}, {"call", "press"}}));
    ActivateBy(call);
    EXPECT_STREQ(typed->spawnArgs.GetString("pressed"), "yes") << "run at once; the untyped target skipped";

    auto* missing =
        Target<vxTarget_CallObjectFunction>(Keys({{"name", "lost"}, {"target", "typed"}, {"call", "absent"}}));
    EXPECT_EQ(ErrorOf([&] { ActivateBy(missing); }),
              "Function 'absent' not found on entity 'typed' for function call from 'lost'");
    // "twice" wants a float besides the object itself, while the target passes just the object, so
    // the call is refused before it runs.
    auto* wrong = Target<vxTarget_CallObjectFunction>(Keys({{"name", "bad"}, {"target", "typed"}, {"call", "twice"}}));
    EXPECT_EQ(ErrorOf([&] { ActivateBy(wrong); }),
              "Function 'twice' on entity 'typed' has the wrong number of parameters for function call from 'bad'");

    // The entity is removed in the fixture's destructor, after the program is gone, so its script
    // object is released while the type it refers to still exists.
    typed->scriptObject.Free();
    // The program is freed at the end of this scope; the game must not keep its address.
    game.program = nullptr;
}

}  // namespace
