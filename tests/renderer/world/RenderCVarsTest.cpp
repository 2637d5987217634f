// The renderer's console variables and their completions: types, ranges, allowed values,
// write protection, and the value lists the console proposes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"

namespace {

// One row sets a console variable to a value and gives the text that must be read back, which
// differs from the input when the value is clamped or replaced.
struct setCase_t {
    const char* name;
    const char* value;
    const char* stored;
};

// Numbers outside the range are moved to its nearer end, so 4096 becomes 2048 and 64 becomes 128.
// A listed name takes the list's spelling, and an unknown one falls back to "best", the list's
// first entry. r_showTrace keeps 7 although its completion proposes three values, so proposals
// alone do not limit a variable.
TEST(RenderCVarsTest, SetValuesAreHeldToTypeRangeAndList) {
    const setCase_t cases[] = {
        {"r_renderer", "ARB2", "arb2"},
        {"r_renderer", "nonsense", "best"},
        {"r_useLightScissors", "2", "1"},
        {"r_shadowMapImageSize", "4096", "2048"},
        {"r_shadowMapImageSize", "64", "128"},
        {"r_znear", "0", "0.001"},
        {"r_brightness", "0.1", "0.5"},
        {"r_useInteractionScissors", "-5", "-2"},
        {"r_showTrace", "7", "7"},
        {"r_shadowMapSamples", "0", "1"},
    };
    for (const setCase_t& c : cases) {
        // Each variable is put back after its row, because the next test reads r_renderer and
        // r_brightness from the same global system. The old text is copied so that it does not
        // hang on a pointer read before the sets.
        const std::string old = cvarSystem->GetCVarString(c.name);
        cvarSystem->SetCVarString(c.name, c.value);
        EXPECT_STREQ(cvarSystem->GetCVarString(c.name), c.stored) << c.name << " " << c.value;
        cvarSystem->SetCVarString(c.name, old.c_str());
    }
}

// These are the live values, so a test that changes one of them without restoring it breaks this
// one.
TEST(RenderCVarsTest, DefaultsAndFlagsThatMatter) {
    EXPECT_STREQ(r_brightness.GetString(), "0.942864");
    EXPECT_STREQ(r_materialOverride.GetString(), "");
    EXPECT_STREQ(r_renderer.GetString(), "arb2");
    EXPECT_EQ(r_mode.GetInteger(), 3);
    EXPECT_EQ(r_centerX.GetFlags() & CVF_RENDERER, 0);
    EXPECT_EQ(r_gamma.GetMinValue(), 0.5f);
    EXPECT_EQ(r_gamma.GetMaxValue(), 3.0f);
    EXPECT_STREQ(r_usePortals.GetDescription(), " 1 = use portals to perform area culling, otherwise draw everything");
    for (vxCVar* protectedVar : {&r_useETC1, &r_useETC1cache, &r_useDXT}) {
        EXPECT_NE(protectedVar->GetFlags() & CVF_INIT, 0) << protectedVar->GetName();
    }
}

// The completion callback receives only the text, so results gather in this shared list, which
// must be cleared before every call.
std::vector<std::string> completions;
void Collect(const char* s) { completions.push_back(s); }

// Each proposal is the first token, a space and a value. With no tokens the name is empty, which
// leaves " 0" and " 1".
TEST(RenderCVarsTest, CompletionsProposeTheRangeOrTheList) {
    vxCmdArgs args;
    args.TokenizeString("r_useInteractionScissors ", false);
    completions.clear();
    r_useInteractionScissors.GetValueCompletion()(args, Collect);
    EXPECT_EQ(completions, (std::vector<std::string>{"r_useInteractionScissors -2", "r_useInteractionScissors -1",
                                                     "r_useInteractionScissors 0", "r_useInteractionScissors 1",
                                                     "r_useInteractionScissors 2"}));
    args.TokenizeString("r_renderer", false);
    completions.clear();
    r_renderer.GetValueCompletion()(args, Collect);
    EXPECT_EQ(completions,
              (std::vector<std::string>{"r_renderer best", "r_renderer arb", "r_renderer arb2", "r_renderer glsl"}));
    args.TokenizeString("r_showTrace", false);
    completions.clear();
    r_showTrace.GetValueCompletion()(args, Collect);
    EXPECT_EQ(completions.size(), 3u);
    vxCmdArgs empty;
    completions.clear();
    r_skipParticles.GetValueCompletion()(empty, Collect);
    EXPECT_EQ(completions, (std::vector<std::string>{" 0", " 1"}));
}

// The first two expectations hold only while R_SortModes has not yet run in this process.
TEST(VidModesTest, SortedListsAndModeSizes) {
    EXPECT_EQ(R_CustomResolutionList(), "r_custom*");
    EXPECT_EQ(R_ModeChoiceValues(), "-1");
    R_SortModes();
    EXPECT_EQ(R_ModeChoiceValues(),
              "-1;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;22;20;21;23;24;25;27;26;28;29;30;31;37;32;36;33;34;35");
    const vxStr texts = R_CustomResolutionList();
    EXPECT_EQ(texts.Find("r_custom*;640x480;720x405;720x480;"), 0);
    // Width decides before height: 1400x1050 has more pixels than 1440x810 but still comes first.
    EXPECT_LT(texts.Find("1400x1050"), texts.Find("1440x810"));
    EXPECT_EQ(std::string(texts.c_str()).substr(texts.Length() - 30), ";3200x2400;3840x2160;4096x2304");
    EXPECT_STREQ(r_vidModes[10].description, "Mode  10: 960x720");
    struct modeCase_t {
        int mode;
        bool known;
        int width, height;
    } cases[] = {
        {-1, true, 720, 486}, {0, true, 320, 240}, {37, true, 2560, 1440}, {38, false, 5, 6}, {-2, false, 5, 6}};
    for (const modeCase_t& c : cases) {
        // 5 and 6 are sentinels: a refused mode must leave both outputs untouched.
        int w = 5, h = 6;
        EXPECT_EQ(R_GetModeInfo(w, h, c.mode), c.known) << c.mode;
        EXPECT_EQ(w, c.width) << c.mode;
        EXPECT_EQ(h, c.height) << c.mode;
    }
}

}  // namespace
