// The built-in images' texels and options, the shadow-map targets and the normal palette.
#include "tests/renderer/images/ImageTestSupport.h"

#include "framework/decls/DeclManager.h"

namespace {

// Checks the pictures and settings an image manager creates in Init against fixed expectations.
// Each test gets its own manager: SetUp runs the base fixture before Init, and TearDown undoes
// this in the opposite order. The tests look images up by name or through the manager's pointers,
// and read texels straight from the stored pixel memory. One test regenerates images after
// changing global choices, so the order of its steps matters. The last one reads the tables that
// turn a normal into a palette index.
class ImageBuiltinsTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        manager = new vxImageManagerLocal;
        manager->Init();
    }
    void TearDown() override {
        manager->Shutdown();
        delete manager;
        ImageTest::TearDown();
    }

    // Faces lie one after another at four bytes a texel, so face 5 of the 2 x 2 "_ambient" starts
    // at 5 * 2 * 2 * 4 = 80 bytes. Casting the first factor makes the whole product size_t. The
    // caller must have checked that pixels is set and must ask for a face the image has.
    vxTexel At(const vxImage* image, int x, int y, int face = 0) {
        const byte* faceStart =
            image->pixels + static_cast<size_t>(face) * image->storedWidth * image->storedHeight * 4;
        return TexelAt(faceStart, image->storedWidth, x, y);
    }
    const vxImage* Named(const char* name) { return manager->GetImage(name); }

    vxImageManagerLocal* manager = nullptr;
    // As a member this is built before SetUp and destroyed after TearDown, so it spans both Init
    // and Shutdown of the manager.
    vxScopedGlobal<vxDeclManager> noDecls{declManager, nullptr};
};

// In "_specular2DTable" the row is the exponent: column 128 gives 255 * (128/255)^y, cut down to a
// whole number. Row 2 is 64.25, stored as 64; row 8 is 1.03, stored as 1; row 9 is 0.52, stored as
// 0. Row 0 is 255 even in column 0, because the power 0 gives 1.
TEST_F(ImageBuiltinsTest, TexelsOfTheTables) {
    // Cube map texels pack a unit vector as 128 + 127 * component, cut down. Texel 15 of 32 has
    // its centre at 15.5 / 16 - 1 = -0.031, so the vector is about (0.999, 0.031, 0.031) and the
    // bytes are 254, 131, 131.
    struct texelCase_t {
        const char* image;
        int x, y, face;
        vxTexel expected;
    } cases[] = {
        {"_specularTable", 191, 0, 0, {0, 0, 0, 0}},
        {"_specularTable", 192, 0, 0, {0, 0, 0, 0}},
        {"_specularTable", 255, 0, 0, {255, 255, 255, 255}},
        {"_specular2DTable", 0, 0, 0, {255, 255, 255, 255}},
        {"_specular2DTable", 0, 1, 0, {0, 0, 0, 0}},
        {"_specular2DTable", 128, 0, 0, {255, 255, 255, 255}},
        {"_specular2DTable", 128, 1, 0, {128, 128, 128, 128}},
        {"_specular2DTable", 128, 2, 0, {64, 64, 64, 64}},
        {"_specular2DTable", 128, 3, 0, {32, 32, 32, 32}},
        {"_specular2DTable", 128, 8, 0, {1, 1, 1, 1}},
        {"_specular2DTable", 128, 9, 0, {0, 0, 0, 0}},
        {"_specular2DTable", 255, 255, 0, {255, 255, 255, 255}},
        {"_fog", 64, 64, 0, {255, 255, 255, 0}},
        {"_fog", 0, 30, 0, {255, 255, 255, 255}},
        {"_fog", 127, 127, 0, {255, 255, 255, 255}},
        {"_fogEnter", 40, 40, 0, {255, 255, 255, 0}},
        {"_fogEnter", 0, 0, 0, {255, 255, 255, 255}},
        {"_fogEnter", 28, 28, 0, {255, 255, 255, 127}},
        {"_normalCubeMap", 15, 15, 0, {254, 131, 131, 255}},
        {"_scratchCubeMap", 15, 15, 0, {254, 131, 131, 255}},
        {"_ramp", 77, 0, 0, {77, 77, 77, 77}},
        {"_alphaRamp", 200, 0, 0, {200, 200, 200, 200}},
        {"_alphaNotch", 0, 0, 0, {255, 255, 255, 0}},
        {"_alphaNotch", 1, 0, 0, {255, 255, 255, 255}},
        {"_quadratic", 0, 3, 0, {0, 0, 0, 255}},
        {"_quadratic", 31, 0, 0, {0, 0, 0, 255}},
        {"_quadratic", 15, 1, 0, {255, 255, 255, 255}},
        {"_quadratic", 16, 2, 0, {255, 255, 255, 255}},
        // Clamped to zero: the upload paints the frame (0,0,0,255).
        {"_noFalloff", 0, 5, 0, {0, 0, 0, 255}},
        {"_noFalloff", 63, 15, 0, {0, 0, 0, 255}},
        {"_noFalloff", 30, 8, 0, {255, 255, 255, 255}},
        {"_borderClamp", 31, 0, 0, {0, 0, 0, 0}},
        {"_borderClamp", 16, 16, 0, {255, 255, 255, 255}},
        {"_white", 9, 9, 0, {255, 255, 255, 255}},
        {"_black", 9, 9, 0, {0, 0, 0, 0}},
        {"_currentRender", 0, 0, 0, {16, 32, 48, 96}},
        {"_scratch", 1, 0, 0, {0, 0, 0, 0}},
        // The ambient light (0.5, 0.115, 0.8925) with its X in alpha.
        {"_ambient", 1, 1, 5, {255, 29, 227, 127}},
        {"_flat", 1, 1, 0, {255, 128, 255, 128}},
        {"_default", 3, 3, 0, {0, 0, 0, 0}},
    };
    for (const texelCase_t& c : cases) {
        const vxImage* image = Named(c.image);
        // ASSERT leaves the test here, since the next lines would read through a null pointer.
        ASSERT_NE(image, nullptr) << c.image;
        ASSERT_NE(image->pixels, nullptr) << c.image;
        EXPECT_EQ(At(image, c.x, c.y, c.face), c.expected) << c.image << " at " << c.x << "," << c.y;
    }
    // Every fog frame texel is opaque; the fog entry alphas stay within 0 to 255 by construction.
    for (int i = 0; i < 128; i++) {
        // The loop walks the top row and the left column; the table above also samples the
        // opposite corner (127,127).
        EXPECT_EQ(At(Named("_fog"), i, 0).a, 255);
        EXPECT_EQ(At(Named("_fog"), 0, i).a, 255);
    }
}

TEST_F(ImageBuiltinsTest, OptionsAndSizes) {
    struct optionCase_t {
        const char* image;
        int width, height;
        vxTextureType type;
        vxTextureFilter filter;
        bool allowDownSize;
        vxTextureRepeat repeat;
        vxTextureDepth depth;
    } cases[] = {
        {"_default", 16, 16, TEXTURE_2D, FILTER_DEFAULT, true, REPEAT_WRAP, DEPTH_DEFAULT},
        {"_white", 16, 16, TEXTURE_2D, FILTER_DEFAULT, false, REPEAT_WRAP, DEPTH_DEFAULT},
        {"_borderClamp", 32, 32, TEXTURE_2D, FILTER_LINEAR, false, REPEAT_CLAMP_TO_BORDER, DEPTH_DEFAULT},
        {"_flat", 2, 2, TEXTURE_2D, FILTER_DEFAULT, true, REPEAT_WRAP, DEPTH_HIGH_QUALITY},
        {"_ambient", 2, 2, TEXTURE_CUBE, FILTER_DEFAULT, true, REPEAT_CLAMP, DEPTH_HIGH_QUALITY},
        {"_specular2DTable", 256, 256, TEXTURE_2D, FILTER_LINEAR, false, REPEAT_CLAMP, DEPTH_HIGH_QUALITY},
        {"_ramp", 256, 1, TEXTURE_2D, FILTER_NEAREST, false, REPEAT_CLAMP, DEPTH_HIGH_QUALITY},
        {"_fog", 128, 128, TEXTURE_2D, FILTER_LINEAR, false, REPEAT_CLAMP, DEPTH_HIGH_QUALITY},
        {"_fogEnter", 64, 64, TEXTURE_2D, FILTER_LINEAR, false, REPEAT_CLAMP, DEPTH_HIGH_QUALITY},
        {"_normalCubeMap", 32, 32, TEXTURE_CUBE, FILTER_LINEAR, false, REPEAT_CLAMP, DEPTH_HIGH_QUALITY},
        {"_noFalloff", 64, 16, TEXTURE_2D, FILTER_DEFAULT, false, REPEAT_CLAMP_TO_ZERO, DEPTH_HIGH_QUALITY},
        {"_quadratic", 32, 4, TEXTURE_2D, FILTER_DEFAULT, false, REPEAT_CLAMP, DEPTH_HIGH_QUALITY},
        {"_accum", 16, 16, TEXTURE_2D, FILTER_DEFAULT, false, REPEAT_WRAP, DEPTH_HIGH_QUALITY},
        {"_shadowMap0_2048", 2048, 2048, TEXTURE_2D, FILTER_LINEAR, true, REPEAT_CLAMP_TO_ZERO_ALPHA,
         DEPTH_HIGH_QUALITY},
        {"_shadowMapCube2_512", 512, 512, TEXTURE_CUBE, FILTER_LINEAR, true, REPEAT_CLAMP, DEPTH_HIGH_QUALITY},
        {"_shadowMapDepth4_256", 256, 256, TEXTURE_2D, FILTER_LINEAR, true, REPEAT_CLAMP_TO_ZERO_ALPHA,
         DEPTH_HIGH_QUALITY},
    };
    for (const optionCase_t& c : cases) {
        vxImage* image = manager->GetImage(c.image);
        ASSERT_NE(image, nullptr) << c.image;
        // The shadow maps are render targets made where a light first draws into them.
        if (strncmp(c.image, "_shadowMap", 10) == 0) {
            EXPECT_FALSE(image->HasTexture()) << c.image;
            // The size and option checks below need a loaded image, and these targets have no
            // texture after Init. The ten characters compared above are just "_shadowMap", so the
            // cube and depth variants take this path too.
            image->LoadTexture(false, false, false);
        }
        EXPECT_EQ(image->storedWidth, c.width) << c.image;
        EXPECT_EQ(image->storedHeight, c.height) << c.image;
        EXPECT_EQ(image->type, c.type) << c.image;
        EXPECT_EQ(image->filter, c.filter) << c.image;
        EXPECT_EQ(image->allowDownSize, c.allowDownSize) << c.image;
        EXPECT_EQ(image->repeat, c.repeat) << c.image;
        EXPECT_EQ(image->depth, c.depth) << c.image;
        // A generator shows that the picture comes from a function, which is what lets the image
        // be made again later.
        EXPECT_NE(image->generator, nullptr) << c.image;
    }
    // The three kinds share one array in runs of five: plain maps end at slot 4, cube maps at 9,
    // depth maps at 14. The digit in each of these names is the slot modulo 5.
    EXPECT_EQ(manager->shadowImages[0]->name, "_shadowMap0_2048");
    EXPECT_EQ(manager->shadowImages[4]->name, "_shadowMap4_256");
    EXPECT_EQ(manager->shadowImages[9]->name, "_shadowMapCube4_256");
    EXPECT_EQ(manager->shadowImages[14]->name, "_shadowMapDepth4_256");
    EXPECT_EQ(manager->defaultImage, Named("_default"));
    EXPECT_EQ(manager->specular2DTableImage, Named("_specular2DTable"));
    EXPECT_TRUE(manager->defaultImage->defaulted);
}

// X sits in alpha, with red at 255, only while no back end is chosen and normal compression is not
// 1. Either condition changing gives the plain order, but the stored texels change only when
// LoadTexture runs the generator again.
TEST_F(ImageBuiltinsTest, FlatNormalFollowsTheBackEndChoiceAtRegeneration) {
    vxImage* flat = manager->flatNormalMap;
    EXPECT_EQ(At(flat, 0, 0), (vxTexel{255, 128, 255, 128}));
    backEndChosen = true;
    // Setting the flag alone must leave the existing pixels as they were.
    EXPECT_EQ(At(flat, 0, 0), (vxTexel{255, 128, 255, 128}));
    flat->LoadTexture(true, false, false);
    EXPECT_EQ(At(flat, 0, 0), (vxTexel{128, 128, 255, 255}));
    // Taking the first choice back isolates the second: the plain order must now come from the
    // compression setting alone.
    backEndChosen = false;
    image_useNormalCompression.SetInteger(1);
    flat->LoadTexture(true, false, false);
    EXPECT_EQ(At(flat, 1, 1), (vxTexel{128, 128, 255, 255}));
    manager->ambientNormalMap->LoadTexture(true, false, false);
    // Same vector as in the table test, 0.5 * 255 = 127.5 cut to 127, but with X back in red and
    // alpha opaque.
    EXPECT_EQ(At(manager->ambientNormalMap, 0, 0, 2), (vxTexel{127, 29, 227, 255}));
}

TEST_F(ImageBuiltinsTest, NormalPalette) {
    const struct {
        int value, index;
    } levels[] = {{0, 0}, {43, 0}, {44, 0}, {58, 1}, {127, 7}, {128, 8}, {211, 15}, {212, 15}, {255, 15}};
    // Each byte value goes to the nearest level. Values below 43 or above 212 stay at the first or
    // last index, and 127 and 128 part at 127.5, halfway between the levels 126 and 129.
    for (const auto& c : levels) {
        EXPECT_EQ(manager->normalToPaletteIndex[c.value], c.index) << c.value;
    }
    // The sixteen levels, each mapping to itself.
    const int level[16] = {43, 72, 90, 103, 112, 119, 123, 126, 129, 132, 136, 143, 152, 165, 183, 212};
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(manager->normalToPaletteIndex[level[i]], i) << level[i];
    }
    // Between 43 and 72 the halfway point 57.5: 57 goes down, 58 up.
    EXPECT_EQ(manager->normalToPaletteIndex[57], 0);
    // Three bytes per entry. The last entry is reserved for the null normal, so it holds mid-grey
    // instead of the direction its index 15 * 16 + 15 would give.
    const byte* nullNormal = manager->normalPalette + 255 * 3;
    EXPECT_EQ(nullNormal[0], 128);
    EXPECT_EQ(nullNormal[1], 128);
    EXPECT_EQ(nullNormal[2], 128);
    // Entry 7 * 16 + 8 is nearly straight up.
    const byte* up = manager->normalPalette + (7 * 16 + 8) * 3;
    // X index 7 and Y index 8 are the levels on either side of the centre, so red falls just below
    // 128, green just above, and nearly all the length is left for blue.
    EXPECT_EQ(up[0], 127);
    EXPECT_EQ(up[1], 129);
    EXPECT_EQ(up[2], 254);
}

}  // namespace
