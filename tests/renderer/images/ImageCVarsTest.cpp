// The image console variables: defaults, the archived set and value completion.
#include "tests/renderer/images/ImageTestSupport.h"

#include "core/lib/CmdArgs.h"

namespace {

// Checks the flags and default values of the image variables, and the values offered when one is
// completed on the command line. Completion reports each candidate through a plain function
// pointer, which carries no context, so Collect gathers the results in this file-wide list.
// Whoever starts a completion must empty the list first, or results of an earlier one stay in
// front.
std::vector<std::string> completions;
// Stores a copy as std::string, so the list does not depend on how long the caller's text lives.
void Collect(const char* s) { completions.push_back(s); }

TEST(ImageCVarsTest, DefaultsAndArchiving) {
    // These seven are the exceptions; a variable that is not named here is expected to carry
    // CVF_ARCHIVE.
    const char* const notArchived[] = {"image_colorMipLevels",     "image_writePrecompressedTextures",
                                       "image_writeNormalTGA",     "image_writeNormalTGAPalletized",
                                       "image_writeTGA",           "image_useOfflineCompression",
                                       "image_showBackgroundLoads"};
    const vxCVar* const all[] = {&image_filter,
                                 &image_anisotropy,
                                 &image_lodbias,
                                 &image_downSize,
                                 &image_forceDownSize,
                                 &image_roundDown,
                                 &image_colorMipLevels,
                                 &image_preload,
                                 &image_useCompression,
                                 &image_useAllFormats,
                                 &image_useNormalCompression,
                                 &image_usePrecompressedTextures,
                                 &image_writePrecompressedTextures,
                                 &image_writeNormalTGA,
                                 &image_writeNormalTGAPalletized,
                                 &image_writeTGA,
                                 &image_useOfflineCompression,
                                 &image_cacheMinK,
                                 &image_cacheMegs,
                                 &image_useCache,
                                 &image_showBackgroundLoads,
                                 &image_downSizeSpecular,
                                 &image_downSizeBump,
                                 &image_downSizeSpecularLimit,
                                 &image_downSizeBumpLimit,
                                 &image_ignoreHighQuality,
                                 &image_downSizeLimit};
    int archived = 0;
    for (const vxCVar* cvar : all) {
        bool expectArchived = true;
        for (const char* name : notArchived) {
            // Compare gives 0 on a match, and the && keeps the result false once one name has
            // matched.
            expectArchived = expectArchived && vxStr::Compare(name, cvar->GetName()) != 0;
        }
        // Tested in both directions: a missing archive flag fails, and so does one on a variable
        // listed as an exception.
        EXPECT_EQ((cvar->GetFlags() & CVF_ARCHIVE) != 0, expectArchived) << cvar->GetName();
        EXPECT_NE(cvar->GetFlags() & CVF_RENDERER, 0) << cvar->GetName();
        archived += expectArchived;
    }
    // 27 variables less 7 exceptions. The sum counts expectations, not flags, so a misspelled name
    // in the exception list shows up here as 21.
    EXPECT_EQ(archived, 20);
    // Looked up by name and compared as text, so this also shows that the variables are registered
    // with cvarSystem.
    EXPECT_STREQ(cvarSystem->GetCVarString("image_filter"), "GL_LINEAR_MIPMAP_LINEAR");
    EXPECT_STREQ(cvarSystem->GetCVarString("image_useNormalCompression"), "2");
    EXPECT_STREQ(cvarSystem->GetCVarString("image_cacheMinK"), "200");
    EXPECT_STREQ(cvarSystem->GetCVarString("image_downSizeLimit"), "256");
    EXPECT_NE(image_useNormalCompression.GetFlags() & CVF_INTEGER, 0);
    EXPECT_NE(image_roundDown.GetFlags() & CVF_BOOL, 0);
}

TEST(ImageCVarsTest, FilterCompletesWithItsSixValues) {
    completions.clear();
    // The space after the name asks for values of the variable. Each candidate comes back as the
    // whole command line, name included, and the vector comparison fixes the order as well as the
    // set.
    cvarSystem->ArgCompletion("image_filter ", Collect);
    EXPECT_EQ(completions, (std::vector<std::string>{"image_filter GL_LINEAR_MIPMAP_NEAREST",
                                                     "image_filter GL_LINEAR_MIPMAP_LINEAR", "image_filter GL_NEAREST",
                                                     "image_filter GL_LINEAR", "image_filter GL_NEAREST_MIPMAP_NEAREST",
                                                     "image_filter GL_NEAREST_MIPMAP_LINEAR"}));
    // Collect only appends, so without this the six filter lines would precede the two below.
    completions.clear();
    cvarSystem->ArgCompletion("image_preload ", Collect);
    // A boolean variable offers exactly 0 and 1.
    EXPECT_EQ(completions, (std::vector<std::string>{"image_preload 0", "image_preload 1"}));
}

}  // namespace
