// Image programs as text: the canonical text, its round trip, and the refusals.
#include <gtest/gtest.h>

#include "core/text/Lexer.h"
#include "renderer/images/ImageProgram.h"
#include "tests/support/TestCommon.h"

namespace {

TEST(ImageProgramTest, CanonicalTextAndRoundTrip) {
    // Canonical text has one space after "(" and ",", none before ")", and keeps the case of a
    // function name. Outer spaces and quotes are dropped.
    const struct {
        const char* program;
        const char* canonical;
    } cases[] = {
        {"textures/a.tga", "textures/a.tga"},
        {"addnormals(textures/a.tga,heightmap(textures/b.tga,4))",
         "addnormals( textures/a.tga, heightmap( textures/b.tga, 4))"},
        {"  smoothnormals ( textures/n )  ", "smoothnormals( textures/n)"},
        {"scale(textures/a,0.5,0.5,0.5,1)", "scale( textures/a, 0.5, 0.5, 0.5, 1)"},
        {"add(invertAlpha(a),makeIntensity(makeAlpha(invertColor(b))))",
         "add( invertAlpha( a), makeIntensity( makeAlpha( invertColor( b))))"},
        {"HEIGHTMAP(a, 2)", "HEIGHTMAP( a, 2)"},
        {"\"textures/quoted name.tga\"", "textures/quoted name.tga"},
        // The faces of a cube map are named by the inner program alone.
        {"cubeMap(env/sky)", "env/sky)"},
        {"cameraCubeMap(env/sky)", "env/sky)"},
    };
    for (const auto& c : cases) {
        vxStr text;
        ASSERT_EQ(R_CanonicalImageProgramText(c.program, text), IMAGE_PROGRAM_OK) << c.program;
        EXPECT_STREQ(text.c_str(), c.canonical) << c.program;
        // Only results with a space in them are read back, which skips plain names and the cube
        // map cases. The quoted name is skipped because its quotes are gone from the result, so a
        // second read would meet a bare space inside the name.
        if (strchr(c.canonical, ' ') && !strchr(c.program, '"')) {
            vxStr again;
            ASSERT_EQ(R_CanonicalImageProgramText(text.c_str(), again), IMAGE_PROGRAM_OK);
            EXPECT_STREQ(again.c_str(), text.c_str()) << "round trip of " << c.program;
        }
    }
}

TEST(ImageProgramTest, ReadingStopsAtTheProgramsEnd) {
    const char* text = "heightmap(a,4) clamp";
    vxLexer src;
    src.LoadMemory(text, static_cast<int>(strlen(text)), "test");
    src.SetFlags(LEXER_NO_FATAL_ERRORS | LEXER_ALLOW_PATH_NAMES);
    vxStr program;
    ASSERT_EQ(R_ReadImageProgramText(src, program), IMAGE_PROGRAM_OK);
    EXPECT_STREQ(program.c_str(), "heightmap( a, 4)");
    vxToken next;
    // The reader must take nothing past the closing ")": the same lexer still has the word after
    // the program to give.
    ASSERT_TRUE(src.ReadToken(&next));
    EXPECT_STREQ(next.c_str(), "clamp");
}

TEST(ImageProgramTest, BadProgramsAreReported) {
    // Warnings pile up over the calls below, so the checks look at the newest one.
    testCommon.Reset();
    vxStr text;
    // A missing ")" is a warning; reading goes on.
    EXPECT_EQ(R_CanonicalImageProgramText("invertAlpha(a", text), IMAGE_PROGRAM_OK);
    EXPECT_STREQ(text.c_str(), "invertAlpha( a");
    ASSERT_FALSE(testCommon.warnings.empty());
    EXPECT_NE(testCommon.warnings.back().find("couldn't find expected ')'"), std::string::npos);
    // A different token is left where it is.
    EXPECT_EQ(R_CanonicalImageProgramText("add(a b)", text), IMAGE_PROGRAM_OK);
    // The b that stood in the comma's place is still read as the second argument.
    EXPECT_STREQ(text.c_str(), "add( a b)");
    EXPECT_NE(testCommon.warnings.back().find("expected ',' but found 'b'"), std::string::npos);

    EXPECT_EQ(R_CanonicalImageProgramText("", text), IMAGE_PROGRAM_EMPTY);
    // The limit is inclusive: one character more is refused and leaves the text empty.
    const std::string longName(MAX_IMAGE_PROGRAM_TEXT + 1, 'x');
    EXPECT_EQ(R_CanonicalImageProgramText(longName.c_str(), text), IMAGE_PROGRAM_TOO_LONG);
    EXPECT_EQ(text.Length(), 0);
    const std::string fits(MAX_IMAGE_PROGRAM_TEXT, 'x');
    EXPECT_EQ(R_CanonicalImageProgramText(fits.c_str(), text), IMAGE_PROGRAM_OK);

    std::string deep;
    for (int i = 0; i < MAX_IMAGE_PROGRAM_DEPTH; i++) {
        deep += "add(a,";
    }
    // Copied before the innermost b is added, so this one gets a 33rd add while deep stops at 32.
    std::string tooDeep = deep + "add(a,b)";
    deep += "b";
    for (int i = 0; i < MAX_IMAGE_PROGRAM_DEPTH; i++) {
        deep += ")";
        tooDeep += ")";
    }
    // A level takes 9 characters in canonical form, "add( a, " and ")", so 32 levels and the b
    // make 289. Being refused for length shows that the depth itself was accepted.
    EXPECT_EQ(R_CanonicalImageProgramText(deep.c_str(), text), IMAGE_PROGRAM_TOO_LONG);  // fits 32 levels, not 255
    // At 298 characters this would be too long as well, but the depth is what gets reported.
    EXPECT_EQ(R_CanonicalImageProgramText(tooDeep.c_str(), text), IMAGE_PROGRAM_TOO_DEEP);
    EXPECT_NE(testCommon.warnings.back().find("nested deeper than 32 levels"), std::string::npos);
}

}  // namespace
