// Conversion settings: the option parser's rules, the copy into the caller's places, the
// printout and the output-path rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/math/Angles.h"
#include "tests/support/TestCommon.h"
#include "tools/convert/ConvertSettings.h"

namespace {

// The first token stands for the command name and is not read as an option, so a bare "c" parses
// to 0 bits. Quotes inside the line keep a spaced value such as "0 0 10" together as one argument.
vxCmdArgs Args(const char* line) {
    vxCmdArgs args;
    args.TokenizeString(line, false);
    return args;
}

// Copies the names into standard containers so that one comparison checks count, order and text
// together.
std::vector<std::string> Animations(const vxMd5ConvertSettings& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.animations.Num(); i++) {
        out.push_back(s.animations[i].c_str());
    }
    return out;
}

}  // namespace

TEST(ConvertSettings, OptionsFollowTheParserRules) {
    const std::string dash = "Expect param name, but read '-'";
    // One row holds a command line and everything the parser should leave behind: returned bits,
    // settings and warnings.
    struct optionCase_t {
        const char* line;
        // Marks which settings were given and accepted: 1 mesh, 2 scale, 4 flags, 8 offset, 16
        // rotation, 32 animations, 64 save path. A value that fails to parse leaves its bit clear.
        int bits;
        const char* mesh;
        const char* type;
        // Stays at -1 when no valid scale was read, as after "abc" or after 1e39, which is too
        // large for a float.
        float scale;
        // 1 is add origin and 2 is rename origin. They do not combine: with both options the
        // result is 2, whichever comes first.
        int flags;
        vxVec3 offset;
        std::vector<std::string> animations;
        const char* savePath;
        // Compared as a whole list, so an extra, missing or reordered warning fails the row.
        std::vector<std::string> warnings;
    };
    const vxVec3 zero(0, 0, 0);
    // A bad option does not stop the parse. In "-colour red -scale 2", 'colour' and then 'red' are
    // each tried as a name and warned about, the next '-' is reported because a name was still
    // expected, and "scale 2" is then read normally, giving bits 1 | 2. An option or dash that
    // ends the line is dropped without a warning. Repeated animations are kept once, and option
    // names ignore case.
    const optionCase_t cases[] = {
        {"c zombie.psk run.psa walk.psa run.psa",
         1 | 32,
         "zombie.psk",
         "psk",
         -1.0f,
         0,
         zero,
         {"run.psa", "walk.psa"},
         "",
         {}},
        {"c zombie.psk -addOrigin -renameOrigin", 1 | 4, "zombie.psk", "psk", -1.0f, 2, zero, {}, "", {}},
        {"c zombie.psk -renameOrigin -addOrigin", 1 | 4, "zombie.psk", "psk", -1.0f, 2, zero, {}, "", {}},
        {"c zombie.psk -scale abc", 1, "zombie.psk", "psk", -1.0f, 0, zero, {}, "", {"Parse scale value 'abc' fail"}},
        {"c zombie.psk -scale -addOrigin", 1 | 4, "zombie.psk", "psk", -1.0f, 1, zero, {}, "", {dash}},
        {"c zombie.psk -offset 10", 1, "zombie.psk", "psk", -1.0f, 0, zero, {}, "", {"Parse offset value '10' fail"}},
        {"c zombie.psk -scale 1e39", 1, "zombie.psk", "psk", -1.0f, 0, zero, {}, "", {"Parse scale value '1e39' fail"}},
        {"c zombie.psk -offset \"0 -1e39 0\"",
         1,
         "zombie.psk",
         "psk",
         -1.0f,
         0,
         zero,
         {},
         "",
         {"Parse offset value '0 -1e39 0' fail"}},
        {"c zombie.psk -offset \"0 0 10\"", 1 | 8, "zombie.psk", "psk", -1.0f, 0, vxVec3(0, 0, 10), {}, "", {}},
        {"c zombie.psk -colour red -scale 2",
         1 | 2,
         "zombie.psk",
         "psk",
         2.0f,
         0,
         zero,
         {},
         "",
         {"Unknown param name 'colour'", "Unknown param name 'red'", dash}},
        {"c zombie.psk -animation run.psa walk.psa -savePath out",
         1 | 32 | 64,
         "zombie.psk",
         "psk",
         -1.0f,
         0,
         zero,
         {"run.psa", "walk.psa"},
         "out",
         {}},
        {"c zombie.psk -rotation \"0 90\"",
         1,
         "zombie.psk",
         "psk",
         -1.0f,
         0,
         zero,
         {},
         "",
         {"Parse rotation value '0 90' fail"}},
        {"c - - SCALE 3 model.iqm", 1 | 2, "model.iqm", "iqm", 3.0f, 0, zero, {}, "", {dash}},
        {"c zombie.psk -scale", 1, "zombie.psk", "psk", -1.0f, 0, zero, {}, "", {}},
        {"c zombie.psk -", 1, "zombie.psk", "psk", -1.0f, 0, zero, {}, "", {}},
        {"c", 0, "", "", -1.0f, 0, zero, {}, "", {}},
    };
    for (const optionCase_t& c : cases) {
        SCOPED_TRACE(c.line);
        testCommon.Reset();
        // Built anew for each row, so options missing from the line show their defaults and
        // nothing carries over from the row before.
        vxMd5ConvertSettings settings;
        EXPECT_EQ(ParseConvertOptions(Args(c.line), settings), c.bits);
        EXPECT_STREQ(settings.mesh.c_str(), c.mesh);
        EXPECT_STREQ(settings.type.c_str(), c.type);
        EXPECT_EQ(settings.scale, c.scale);
        EXPECT_EQ(settings.flags, c.flags);
        EXPECT_EQ(settings.offset.x, c.offset.x);
        EXPECT_EQ(settings.offset.z, c.offset.z);
        EXPECT_EQ(Animations(settings), c.animations);
        EXPECT_STREQ(settings.savePath.c_str(), c.savePath);
        EXPECT_EQ(testCommon.warnings, c.warnings);
    }
}

// The three angles differ, so swapping any two of them would change the matrix. The minus in -30
// sits inside the quoted value and does not start a new option.
TEST(ConvertSettings, RotationOptionTakesPitchYawRoll) {
    vxMd5ConvertSettings settings;
    EXPECT_EQ(ParseConvertOptions(Args("c m.smd -rotation \"10 90 -30\""), settings), 1 | 16);
    const vxMat3 expected = vxAngles(10, 90, -30).ToMat3();
    for (int r = 0; r < 3; r++) {
        for (int k = 0; k < 3; k++) {
            EXPECT_FLOAT_EQ(settings.rotation[r][k], expected[r][k]);
        }
    }
}

TEST(ConvertSettings, CommandOptionsCopyOnlyWhatWasGiven) {
    // The places start with values that differ from the parser's defaults, so an unwanted copy
    // would show.
    vxStr mesh = "keep.psk";
    int flags = 7;
    float scale = 5.0f;
    vxVec3 offset(1, 2, 3);
    vxMat3 rotation = mat3Identity;
    vxList<vxStr> animations;
    animations.Append("old");
    vxStr savePath = "keep";
    testCommon.Reset();
    const int bits = RunConvertCommandOptions(Args("c zombie.psk -scale 2 run.psa"), &mesh, &flags, &scale, &offset,
                                              &rotation, &animations, &savePath);
    EXPECT_EQ(bits, 1 | 2 | 32);
    EXPECT_STREQ(mesh.c_str(), "zombie.psk");
    EXPECT_EQ(scale, 2.0f);
    // No flag option was given, so the caller's 7 survives instead of being overwritten with 0.
    EXPECT_EQ(flags, 7);
    EXPECT_EQ(offset.y, 2.0f);
    EXPECT_STREQ(savePath.c_str(), "keep");
    // The parsed list replaces the caller's list: "old" is gone, not followed by "run.psa".
    ASSERT_EQ(animations.Num(), 1);
    EXPECT_STREQ(animations[0].c_str(), "run.psa");
    // Every place may be absent.
    EXPECT_EQ(RunConvertCommandOptions(Args("c a.iqm -savePath out -addOrigin"), nullptr, nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr),
              1 | 4 | 64);
}

TEST(ConvertSettings, PrintShowsEveryField) {
    vxMd5ConvertSettings settings;
    ParseConvertOptions(Args("c models/zombie.psk run.psa walk.psa -addOrigin -scale 1.5 -offset \"1 2 3\""), settings);
    // Reset after the parse, so the text compared below comes from Print alone.
    testCommon.Reset();
    settings.Print();
    EXPECT_EQ(testCommon.printed,
              "entityDef: <none>\n"
              "Type: psk\n"
              "Mesh: models/zombie.psk\n"
              "Scale: 1.500000\n"
              "Flags: 0x1\n"
              "  Add origin bone\n"
              "Offset: 1.000000, 2.000000, 3.000000\n"
              // The identity turns back into a pitch of negative zero.
              "Rotation angle: -0.000000, 0.000000, 0.000000\n"
              "Save path: \n"
              "Animations 2\n"
              "  0: run.psa\n"
              "  1: walk.psa\n");
}

TEST(ConvertSettings, OutputPaths) {
    struct pathCase_t {
        const char* source;
        // The leading dot is optional, and an empty extension keeps the source's own.
        const char* extension;
        // A given folder replaces the source's whole directory, with a slash added if it lacks
        // one: "models/monster/zombie.psk" with "md5convert/zombie" becomes
        // "md5convert/zombie/zombie.md5mesh". Null and empty both keep the source's directory.
        const char* folder;
        const char* expected;
    };
    const pathCase_t cases[] = {
        {"models/zombie.psk", ".md5mesh", "out/", "out/zombie.md5mesh"},
        {"models/zombie.psk", ".md5mesh", "out", "out/zombie.md5mesh"},
        {"models/monster/zombie.psk", ".md5mesh", "", "models/monster/zombie.md5mesh"},
        {"models/monster/zombie.psk", ".md5mesh", nullptr, "models/monster/zombie.md5mesh"},
        {"models/monster/zombie.psk", ".md5mesh", "md5convert/zombie", "md5convert/zombie/zombie.md5mesh"},
        {"models/zombie.psk", "md5mesh", "", "models/zombie.md5mesh"},
        {"models/zombie.psk", "", "out", "out/zombie.psk"},
        {"zombie", ".md5mesh", "", "zombie.md5mesh"},
    };
    for (const pathCase_t& c : cases) {
        EXPECT_STREQ(MakeConvertOutputPath(c.source, c.extension, c.folder).c_str(), c.expected) << c.source;
    }
}
