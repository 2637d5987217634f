// The image manager: names and their normalisation, option merging, the refusals, preloading,
// missing files, level loads and the texture filter state.
#include "tests/renderer/images/ImageTestSupport.h"

#include "framework/decls/DeclManager.h"
#include "session/Session.h"

namespace {

// Gives every test its own initialised manager, installed as the global one, with three small
// textures in the memory file system. Declarations and session are absent for the duration.
class ImageManagerTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        // The last argument is the file's timestamp, which the preload test expects to find on the
        // image record. The 3 by 3 file is there for its size, which is not a power of two.
        files.Add("textures/wall.tga", PlainTGA(4, 2, 32, true), 7);
        files.Add("textures/floor.tga", PlainTGA(2, 2, 24, false), 8);
        files.Add("textures/odd.tga", PlainTGA(3, 3, 24, false), 9);
        manager = new vxImageManagerLocal;
        // Installed before Init, so image code that goes through the global imageManager during
        // Init meets this manager.
        installManager = new vxScopedGlobal<vxImageManager>(imageManager, manager);
        manager->Init();
        // Drops whatever Init reported, so a test can compare all the printed text or all the
        // warnings with its own expectations.
        testCommon.Reset();
    }
    void TearDown() override {
        // The order matters: the manager shuts down while it is still the global one, then the
        // global is put back, and only then is the object deleted. Deleting it first would leave
        // imageManager pointing at freed memory.
        manager->Shutdown();
        delete installManager;
        delete manager;
        // These variables and glConfig outlive the test. Restoring them here covers tests that
        // stop early at a failed assertion.
        cvarSystem->SetCVarString("net_serverDedicated", "0");
        cvarSystem->SetCVarString("com_purgeAll", "0");
        glConfig.maxTextureAnisotropy = 1.0f;
        ImageTest::TearDown();
        // Taken after the base class has cleaned up, so a block that a test or the manager left
        // allocated shows up as a difference.
        EXPECT_EQ(R_StaticAllocCount(), allocCountAtStart);
    }

    // The parameters are in another order than those of ImageFromFile: repeat comes first and the
    // filter last. Cube maps cannot be asked for here, so tests that need one call the manager
    // directly.
    vxImage* FromFile(const char* name, vxTextureRepeat repeat = REPEAT_WRAP, bool allowDownSize = true,
                      vxTextureDepth depth = DEPTH_DEFAULT, vxTextureFilter filter = FILTER_DEFAULT) {
        return manager->ImageFromFile(name, filter, allowDownSize, repeat, depth);
    }

    vxImageManagerLocal* manager = nullptr;
    vxScopedGlobal<vxImageManager>* installManager = nullptr;
    // Media prints go to the declaration manager; none here.
    vxScopedGlobal<vxDeclManager> noDecls{declManager, nullptr};
    vxScopedGlobal<vxSession> noSession{session, nullptr};
};

TEST_F(ImageManagerTest, NamesFindTheSameRecordWhateverTheirSpelling) {
    vxImage* image = FromFile("textures/wall");
    EXPECT_EQ(image->name, "textures/wall");
    // These differ in slash direction, letter case and the .tga ending. All must reduce to
    // "textures/wall", both when requesting an image and when looking one up.
    const char* spellings[] = {"textures\\wall.tga", "TEXTURES/WALL", "Textures/Wall.tga", "textures/wall"};
    for (const char* name : spellings) {
        EXPECT_EQ(FromFile(name), image) << name;
        EXPECT_EQ(manager->GetImage(name), image) << name;
    }
    EXPECT_EQ(manager->GetImage("textures/other"), nullptr);
    // An empty or null name is answered with the default image instead of a null pointer, and the
    // default image's own name is matched without regard to case.
    EXPECT_EQ(manager->GetImage(""), manager->defaultImage);
    EXPECT_EQ(FromFile("DEFAULT"), manager->defaultImage);
    EXPECT_EQ(FromFile(nullptr), manager->defaultImage);
}

TEST_F(ImageManagerTest, OtherWrapOrFilterIsAnotherRecord) {
    vxImage* wrapped = FromFile("textures/wall", REPEAT_WRAP);
    vxImage* clamped = FromFile("textures/wall", REPEAT_CLAMP);
    vxImage* nearest = FromFile("textures/wall", REPEAT_WRAP, true, DEPTH_DEFAULT, FILTER_NEAREST);
    EXPECT_NE(wrapped, clamped);
    EXPECT_NE(wrapped, nearest);
    EXPECT_NE(clamped, nearest);
    // Name alone does not identify a record. Filter and repeat mode take part in the lookup, so
    // the three records share one name.
    EXPECT_EQ(clamped->name, wrapped->name);
    EXPECT_EQ(FromFile("textures/wall", REPEAT_CLAMP), clamped);
    EXPECT_EQ(FromFile("textures/wall", REPEAT_WRAP), wrapped);
    // 22 built-in images, the shadow maps and the three wall records.
    EXPECT_EQ(manager->images.Num(), 22 + MAX_SHADOW_IMAGES + 3);
}

// The rows are steps on one image, not separate cases, so their order matters. Row 2 forbids
// downsizing and raises the depth; row 3 asks for less on both counts and changes nothing; row 4
// raises the depth again while downsizing stays forbidden.
TEST_F(ImageManagerTest, OptionsMergeToTheStricterDownSizeAndTheBetterDepth) {
    struct mergeCase_t {
        bool allowDownSize;
        vxTextureDepth depth;
        bool expectedDownSize;
        vxTextureDepth expectedDepth;
        bool reloaded;
    } steps[] = {
        {true, DEPTH_DIFFUSE, true, DEPTH_DIFFUSE, false},
        {false, DEPTH_BUMP, false, DEPTH_BUMP, true},
        {true, DEPTH_DIFFUSE, false, DEPTH_BUMP, false},
        {true, DEPTH_HIGH_QUALITY, false, DEPTH_HIGH_QUALITY, true},
    };
    vxImage* first = nullptr;
    unsigned int texture = 0;
    for (const mergeCase_t& step : steps) {
        vxImage* image = FromFile("textures/floor", REPEAT_WRAP, step.allowDownSize, step.depth);
        // The first step sets the texture that it is then compared with, so its "reloaded" is
        // false by construction.
        if (!first) {
            first = image;
            texture = image->glTexture;
        }
        EXPECT_EQ(image, first);
        EXPECT_EQ(image->allowDownSize, step.expectedDownSize);
        EXPECT_EQ(image->depth, step.expectedDepth);
        // Changed options remake the texture at once while preloading.
        EXPECT_EQ(image->glTexture != texture, step.reloaded);
        // Moves the reference on, so each step is compared with the one before it and not with the
        // first texture.
        texture = image->glTexture;
    }
}

TEST_F(ImageManagerTest, BumpAndSpecularGetTheDefaultWithoutPerPixelLighting) {
    // Both switches are process-wide and are put back by hand. The checks are EXPECTs, which carry
    // on after a failure, so the resets are still reached.
    r_noLight.SetBool(true);
    EXPECT_EQ(FromFile("textures/wall", REPEAT_WRAP, true, DEPTH_BUMP), manager->defaultImage);
    EXPECT_EQ(FromFile("textures/wall", REPEAT_WRAP, true, DEPTH_SPECULAR), manager->defaultImage);
    EXPECT_NE(FromFile("textures/wall", REPEAT_WRAP, true, DEPTH_DIFFUSE), manager->defaultImage);
    r_noLight.SetBool(false);
    simpleLightingMode = true;
    EXPECT_EQ(FromFile("textures/floor", REPEAT_WRAP, true, DEPTH_BUMP), manager->defaultImage);
    simpleLightingMode = false;
    // The same request was refused two lines earlier. It must now give a real image, so a refusal
    // may not be remembered under the name.
    EXPECT_NE(FromFile("textures/floor", REPEAT_WRAP, true, DEPTH_BUMP), manager->defaultImage);
}

TEST_F(ImageManagerTest, RefusedNamesAndCubeConflicts) {
    const std::string longest(255, 'a');
    // 255 characters is the longest accepted name; one more raises an error, which the test's
    // common object throws as vxTestError.
    EXPECT_EQ(FromFile(longest.c_str())->name.Length(), 255);
    const std::string tooLong(256, 'b');
    EXPECT_THROW(FromFile(tooLong.c_str()), vxTestError);
    ASSERT_EQ(testCommon.errors.size(), 1u);
    EXPECT_EQ(testCommon.errors[0], "vxImageManager::AllocImage: \"" + tooLong + "\" is too long\n");

    // No such file exists, but the record is still made and remembers that it was asked for as a
    // cube. The plain request that follows finds that record and conflicts with it.
    manager->ImageFromFile("env/sky", FILTER_DEFAULT, true, REPEAT_WRAP, DEPTH_DEFAULT, CUBE_FILES_NATIVE);
    EXPECT_THROW(FromFile("env/sky"), vxTestError);
    EXPECT_EQ(testCommon.errors.back(), "Image 'env/sky' has been referenced with conflicting cube map states");
}

TEST_F(ImageManagerTest, FontImagesAreNeverDownSized) {
    vxImage* font = FromFile("fonts/fontImage_0_24", REPEAT_WRAP, true, DEPTH_DEFAULT, FILTER_NEAREST);
    // Downsizing was requested with true, so the path under fonts/ is what turns it off.
    EXPECT_FALSE(font->allowDownSize);
    EXPECT_EQ(font->filter, FILTER_NEAREST);
    vxImage* newFont = FromFile("newfonts/title", REPEAT_WRAP, true, DEPTH_DEFAULT, FILTER_NEAREST);
    EXPECT_FALSE(newFont->allowDownSize);
    // Under newfonts/ the requested nearest filter is replaced by linear, whereas the image under
    // fonts/ above keeps it.
    EXPECT_EQ(newFont->filter, FILTER_LINEAR);
    EXPECT_TRUE(FromFile("textures/wall")->allowDownSize);
}

TEST_F(ImageManagerTest, PreloadMakesTexturesAtOnceOtherwiseOnFirstBind) {
    vxImage* wall = FromFile("textures/wall");
    ASSERT_TRUE(wall->HasTexture());
    EXPECT_EQ(wall->storedWidth, 4);
    EXPECT_EQ(wall->storedHeight, 2);
    EXPECT_TRUE(wall->referencedOutsideLevelLoad);
    EXPECT_EQ(wall->timestamp, 7);
    EXPECT_EQ(TexelAt(wall->pixels, 4, 3, 1), PatternTexel(3, 1));

    // With preloading off, a request makes the record but no texture; the first Bind loads it.
    image_preload.SetBool(false);
    vxImage* odd = FromFile("textures/odd");
    EXPECT_FALSE(odd->HasTexture());
    EXPECT_FALSE(odd->referencedOutsideLevelLoad);
    // A frame number other than zero, so that the value recorded by Bind can be recognised.
    backEnd.frameCount = 12;
    odd->Bind();
    ASSERT_TRUE(odd->HasTexture());
    // 3 by 3 rounds down to 2 by 2.
    EXPECT_EQ(odd->storedWidth, 2);
    EXPECT_EQ(odd->storedHeight, 2);
    EXPECT_EQ(odd->lastBindFrame, 12);
    EXPECT_EQ(odd->bindCounter, 1);
    // The sum is 16 bytes, four per texel of the 2 by 2 image. The wall has a texture too, but was
    // not bound in this frame and adds nothing.
    EXPECT_EQ(manager->SumOfUsedImages(), 2 * 2 * 4);
    backEnd.frameCount = 0;
}

TEST_F(ImageManagerTest, FontPagesAreMadeWhenFirstDrawnEvenWithPreload) {
    // Spelled as the glyph materials give it, and as a font file names it.
    files.Add("fonts/english/fontimage_2_48.tga", PlainTGA(4, 4, 32, true), 10);
    files.Add("fonts/fontImage_1_12.tga", PlainTGA(2, 2, 32, true), 11);
    for (const char* name : {"fonts/english/fontimage_2_48", "fonts/fontImage_1_12"}) {
        vxImage* page = FromFile(name);
        EXPECT_FALSE(page->HasTexture()) << name;
        EXPECT_FALSE(page->referencedOutsideLevelLoad) << name;
        // A second reference with other options does not make it either.
        EXPECT_EQ(FromFile(name, REPEAT_WRAP, false, DEPTH_HIGH_QUALITY), page);
        EXPECT_FALSE(page->HasTexture()) << name;
        page->Bind();
        EXPECT_TRUE(page->HasTexture()) << name;
        EXPECT_FALSE(page->allowDownSize) << name;
    }
    EXPECT_EQ(manager->GetImage("fonts/english/fontimage_2_48")->storedWidth, 4);
    // Other images still come at once.
    EXPECT_TRUE(FromFile("textures/wall")->HasTexture());
}

TEST_F(ImageManagerTest, MissingFilesGetTheDefaultPattern) {
    vxImage* missing = FromFile("textures/none");
    EXPECT_TRUE(missing->defaulted);
    vxImage* cube =
        manager->ImageFromFile("env/none", FILTER_DEFAULT, true, REPEAT_CLAMP, DEPTH_DEFAULT, CUBE_FILES_NATIVE);
    EXPECT_TRUE(cube->defaulted);
    EXPECT_EQ(testCommon.warnings,
              (std::vector<std::string>{"Couldn't load image: textures/none", "Couldn't load cube image: env/none"}));
    EXPECT_EQ(missing->storedWidth, 16);
    EXPECT_EQ(TexelAt(missing->pixels, 16, 5, 5), (vxTexel{0, 0, 0, 0}));
    EXPECT_EQ(TexelAt(missing->pixels, 16, 0, 0), (vxTexel{0, 0, 0, 0}));

    cvarSystem->SetCVarString("developer", "1");
    vxImage* missingToo = FromFile("textures/none2");
    EXPECT_TRUE(missingToo->defaulted);
    EXPECT_EQ(TexelAt(missingToo->pixels, 16, 5, 5), (vxTexel{32, 32, 32, 255}));
    EXPECT_EQ(TexelAt(missingToo->pixels, 16, 0, 7), (vxTexel{255, 255, 255, 255}));
    EXPECT_EQ(TexelAt(missingToo->pixels, 16, 15, 15), (vxTexel{255, 255, 255, 255}));
    EXPECT_FALSE(FromFile("textures/wall")->defaulted);

    // A defaulted image keeps the options it was asked for, so asking again finds it.
    vxImage* nearest = FromFile("textures/none3", REPEAT_CLAMP, false, DEPTH_BUMP, FILTER_NEAREST);
    EXPECT_TRUE(nearest->defaulted);
    EXPECT_EQ(FromFile("textures/none3", REPEAT_CLAMP, false, DEPTH_BUMP, FILTER_NEAREST), nearest);
    EXPECT_EQ(nearest->filter, FILTER_NEAREST);
    EXPECT_EQ(nearest->repeat, REPEAT_CLAMP);
}

TEST_F(ImageManagerTest, ImageProgramsMakeTheirPixels) {
    vxBytes flat = TGAHeader(2, 4, 4, 24, 0x20);
    // 48 bytes of the same value: a 4 by 4 picture of three bytes per texel with equal height
    // everywhere.
    flat.resize(flat.size() + 4 * 4 * 3, 90);
    files.Add("textures/flat.tga", flat, 40);
    vxImage* bump = FromFile("heightmap(textures/flat.tga, 4)", REPEAT_WRAP, true, DEPTH_DEFAULT);
    ASSERT_TRUE(bump->HasTexture());
    EXPECT_FALSE(bump->defaulted);
    // The request asked for the default depth; the heightmap program itself makes the result a
    // bump map. Its timestamp is that of the source file.
    EXPECT_EQ(bump->depth, DEPTH_BUMP);
    EXPECT_EQ(bump->timestamp, 40);
    // Equal heights have no slope, so the normal points straight out: x and y sit at the midpoint
    // 128 and z is close to its maximum.
    EXPECT_EQ(TexelAt(bump->pixels, 4, 3, 3), (vxTexel{128, 128, 254, 255}));

    // One missing input fails the whole program, even though the wall texture exists.
    vxImage* broken = FromFile("add(textures/wall.tga, textures/none.tga)");
    EXPECT_TRUE(broken->defaulted);
}

TEST_F(ImageManagerTest, LevelLoadPurgesKeepsAndLoads) {
    image_preload.SetBool(false);
    manager->BeginLevelLoad();
    // Inside a level load with preloading off, requests only mark images as wanted. EndLevelLoad
    // makes the textures.
    vxImage* kept = FromFile("textures/wall");
    vxImage* dropped = FromFile("textures/floor");
    manager->EndLevelLoad();
    EXPECT_TRUE(kept->HasTexture());
    EXPECT_TRUE(dropped->HasTexture());

    manager->BeginLevelLoad();
    // Beginning a load clears the marks of the previous level but leaves the textures, so those
    // requested again can be kept without another read.
    EXPECT_FALSE(kept->referencedThisLevel);
    FromFile("textures/wall");
    vxImage* fresh = FromFile("textures/odd");
    EXPECT_FALSE(fresh->HasTexture());
    testCommon.Reset();
    // Floor was not requested again and is purged, wall is kept and odd is new, hence one of each
    // in the report. The built-in images are not counted.
    manager->EndLevelLoad();
    EXPECT_TRUE(kept->HasTexture());
    EXPECT_FALSE(dropped->HasTexture());
    EXPECT_TRUE(fresh->HasTexture());
    EXPECT_TRUE(manager->whiteImage->HasTexture());
    // Searched for as a part of the output, because the elapsed time that follows differs between
    // runs.
    EXPECT_NE(testCommon.printed.find("----- vxImageManager::EndLevelLoad -----\n"
                                      "    1 purged from previous\n"
                                      "    1 kept from previous\n"
                                      "    1 new loaded\n"
                                      "all images loaded in "),
              std::string::npos)
        << testCommon.printed;

    // com_purgeAll drops every file image at the start of the load.
    cvarSystem->SetCVarString("com_purgeAll", "1");
    manager->BeginLevelLoad();
    EXPECT_FALSE(kept->HasTexture());
    EXPECT_TRUE(manager->whiteImage->HasTexture());
    manager->EndLevelLoad();
    // Nothing was requested between the two calls, so the end of the load has no reason to bring
    // the wall back. The white image comes from a generator and survives the purge.
    EXPECT_FALSE(kept->HasTexture());
}

TEST_F(ImageManagerTest, DedicatedServerLoadsNoImages) {
    image_preload.SetBool(false);
    cvarSystem->SetCVarString("net_serverDedicated", "1");
    manager->BeginLevelLoad();
    vxImage* wall = FromFile("textures/wall");
    testCommon.Reset();
    // A dedicated server skips both the loading and the report, but the call must still end the
    // level load, as the last check shows.
    manager->EndLevelLoad();
    EXPECT_FALSE(wall->HasTexture());
    EXPECT_EQ(testCommon.printed, "");
    EXPECT_FALSE(manager->insideLevelLoad);
}

TEST_F(ImageManagerTest, ImagesReferencedOutsideALevelLoadSurviveIt) {
    // Preloading makes this texture at once and marks it as referenced outside a level load. That
    // mark keeps it although the level does not ask for it, unlike the floor texture in the level
    // load test.
    vxImage* menu = FromFile("textures/wall");
    manager->BeginLevelLoad();
    manager->EndLevelLoad();
    EXPECT_TRUE(menu->HasTexture());
}

TEST_F(ImageManagerTest, GeneratorsAreKeptPerName) {
    EXPECT_EQ(manager->ImageFromFunction("_white", R_WhiteImage), manager->whiteImage);
    EXPECT_EQ(testCommon.printed, "");
    // The name decides: the existing image is returned with its generator unchanged in identity,
    // and the mismatch is only printed. The request before it, with the matching generator, must
    // print nothing.
    EXPECT_EQ(manager->ImageFromFunction("_white", R_BlackImage), manager->whiteImage);
    EXPECT_EQ(testCommon.printed, "WARNING: reused image _white with mixed generators\n");
    // Built-in names ignore the options of file requests.
    EXPECT_EQ(FromFile("_white", REPEAT_CLAMP, false, DEPTH_BUMP), manager->whiteImage);
}

TEST_F(ImageManagerTest, RecordsMadeBeforeInitStayFindable) {
    // A separate manager that is not installed as the global one. Init has to add the built-in
    // images without losing the records already entered.
    vxImageManagerLocal early;
    vxImage* wall = early.ImageFromFile("textures/wall", FILTER_DEFAULT, true, REPEAT_WRAP, DEPTH_DEFAULT);
    early.Init();
    EXPECT_EQ(early.GetImage("textures/wall"), wall);
    EXPECT_EQ(early.ImageFromFile("textures/wall", FILTER_DEFAULT, true, REPEAT_WRAP, DEPTH_DEFAULT), wall);
    EXPECT_NE(early.GetImage("_white"), nullptr);
    // Needed before the object goes out of scope, as TearDown compares the allocation count and
    // shuts down only the fixture's manager.
    early.Shutdown();
}

TEST_F(ImageManagerTest, TextureFilterFollowsItsVariables) {
    EXPECT_EQ(manager->minFilter, 0x2703);  // GL_LINEAR_MIPMAP_LINEAR
    EXPECT_EQ(manager->magFilter, 0x2601);
    // The hardware limit is 1 at this point, which caps the value whatever the variable asks for.
    EXPECT_EQ(manager->anisotropy, 1.0f);

    glConfig.maxTextureAnisotropy = 4.0f;
    image_filter.SetString("gl_nearest");
    // Asks for more than the limit of 4 set above, so 4 is used. The later request for 2 is within
    // the limit and is taken as it is.
    image_anisotropy.SetString("8");
    image_lodbias.SetString("-0.5");
    // Applies the changed variables and clears their modified flags, so an unchanged setting is
    // not applied again.
    manager->CheckCvars();
    EXPECT_EQ(manager->minFilter, 0x2600);
    EXPECT_EQ(manager->magFilter, 0x2600);
    EXPECT_EQ(manager->anisotropy, 4.0f);
    EXPECT_EQ(manager->lodBias, -0.5f);
    EXPECT_FALSE(image_filter.IsModified());
    EXPECT_FALSE(image_anisotropy.IsModified());
    EXPECT_FALSE(image_lodbias.IsModified());

    image_anisotropy.SetString("2");
    manager->CheckCvars();
    EXPECT_EQ(manager->anisotropy, 2.0f);
    image_lodbias.SetString("0");
}

}  // namespace
