// The GUI font that base/ ships in fonts.pk4 (made by scripts/make-fonts.sh with "exportFont"),
// read through the real file system from the repository's base/ folder: its three sizes register
// with no warning, every texture the wide table counts is in the archive, and the glyphs the text
// drawing relies on, basic and wide, have ink in their rectangle of the texture their material
// names and nothing just below it.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/Sys.h"
#include "framework/decls/DeclManager.h"
#include "renderer/images/ImageFiles.h"
#include "renderer/world/FontLocal.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/framework/files/FileSystemFixture.h"
#include "tests/renderer/GoldenFrameFixture.h"
#include "tests/renderer/world/FontTestSupport.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TempFolder.h"
#include "ui/DeviceContextLocal.h"
#include "ui/Rectangle.h"

namespace {

class FontShippedTest : public FileSystemFixture {
protected:
    void SetUp() override {
        // The file system's background thread needs the thread layer; another suite of this
        // process may have started it already.
        bool threadsUp = false;
        std::thread([&threadsUp] { threadsUp = !Sys_IsMainThread(); }).join();
        if (!threadsUp) {
            Sys_InitThreads();
        }
        FileSystemFixture::SetUp();
        fs_basepath.SetString(VX_TEST_DATA "/../..");
        fs_game.SetString("");
        fileSystemLocal.Init();
        memset(&font, 0, sizeof(font));
        testCommon.Reset();
    }
    void TearDown() override {
        FreeWideFontTables(&font);
        FileSystemFixture::TearDown();
    }
    // A little-endian word of a file of the game, or -1 when the file is shorter.
    static long long FileWord(const char* name, int at) {
        void* buffer = nullptr;
        const int length = fileSystem->ReadFile(name, &buffer, nullptr);
        long long word = -1;
        if (buffer && length >= at + 4) {
            const uint8_t* b = static_cast<const uint8_t*>(buffer) + at;
            word = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<long long>(b[3]) << 24);
        }
        if (buffer) {
            fileSystem->FreeFile(buffer);
        }
        return word;
    }

    vxFontDecls decls;
    vxScopedGlobal<vxDeclManager> installDecls{declManager, &decls};
    fontInfoEx_t font;
};

TEST_F(FontShippedTest, ThreeSizesRegisterWithTheirTexturesAndTheirGlyphsHaveInk) {
    ASSERT_TRUE(tr.RegisterFont("fonts/english", font)) << testCommon.printed;
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];
    EXPECT_GT(font.maxHeightSmall, 8);
    EXPECT_GT(font.maxHeightLarge, 3 * font.maxHeightSmall);
    const fontInfo_t* sizes[3] = {&font.fontInfoSmall, &font.fontInfoMedium, &font.fontInfoLarge};
    const int points[3] = {12, 24, 48};
    for (int s = 0; s < 3; s++) {
        const fontInfo_t& f = *sizes[s];
        EXPECT_FLOAT_EQ(f.glyphScale, 48.0f / points[s]);
        ASSERT_TRUE(f.IsWide()) << points[s];
        // Every texture the file counts is in the archive, and no further one.
        const std::string data = "fonts/english/fontImage_" + std::to_string(points[s]) + ".dat";
        const long long textures = FileWord(data.c_str(), FONT_CLASSIC_SIZE + 8);
        const long long width = FileWord(data.c_str(), FONT_CLASSIC_SIZE + 12);
        ASSERT_GT(textures, 0) << data;
        for (long long t = 1; t <= textures + 1; t++) {
            const std::string name =
                "fonts/english/fontImage_" + std::to_string(t) + "_" + std::to_string(points[s]) + ".tga";
            const int length = fileSystem->ReadFile(name.c_str(), nullptr, nullptr);
            EXPECT_EQ(length, t <= textures ? 18 + width * width * 4 : -1) << name;
        }

        // Letters, the missing-glyph stand-ins, both text cursors, Latin-1 and the wide table.
        for (uint32_t c : {uint32_t('A'), uint32_t('g'), uint32_t('W'), uint32_t('0'), uint32_t('?'), uint32_t('*'),
                           uint32_t('|'), uint32_t('_'), 0xE9u, 0x416u, 0x3A9u, 0x20ACu}) {
            const glyphInfo_t* g = FontGlyphFind(f, c);
            ASSERT_NE(g, nullptr) << c;
            const std::string texture = std::string("fonts/english/") + g->materialName;
            const std::string where = texture + " code " + std::to_string(c);
            ASSERT_NE(decls.Material(texture), nullptr) << where;
            EXPECT_EQ(decls.Material(texture), g->glyph) << where;
            EXPECT_GT(g->xSkip, 0) << where;
            ASSERT_GT(g->imageWidth, 0) << where;
            ASSERT_GT(g->imageHeight, 0) << where;
            EXPECT_EQ(g->bottom % 64, 0) << where;  // in 26.6 units, as the exporter stores it
            byte* pic = nullptr;
            int w = 0, h = 0;
            R_LoadImageFile(texture.c_str(), &pic, &w, &h, nullptr, false);
            ASSERT_NE(pic, nullptr) << where;
            EXPECT_EQ(w, width) << where;
            EXPECT_EQ(h, width) << where;
            const int x0 = static_cast<int>(g->s * w + 0.5f), y0 = static_cast<int>(g->t * h + 0.5f);
            EXPECT_EQ(static_cast<int>(g->s2 * w + 0.5f) - x0, g->imageWidth) << where;
            EXPECT_EQ(static_cast<int>(g->t2 * h + 0.5f) - y0, g->imageHeight) << where;
            int inside = 0;
            for (int y = y0; y < y0 + g->imageHeight; y++) {
                for (int x = x0; x < x0 + g->imageWidth; x++) {
                    inside += pic[(y * w + x) * 4 + 3] > 128;
                }
            }
            EXPECT_GT(inside, 0) << where;
            // The texel row just below the rectangle belongs to no glyph.
            for (int x = x0; x < x0 + g->imageWidth && y0 + g->imageHeight < h; x++) {
                EXPECT_EQ(pic[((y0 + g->imageHeight) * w + x) * 4 + 3], 0) << where;
            }
            R_StaticFree(pic);
        }
        // A proportional font; the space has an advance and no image.
        EXPECT_GT(f.glyphs[static_cast<int>('W')].xSkip, f.glyphs[static_cast<int>('i')].xSkip);
        EXPECT_EQ(f.glyphs[static_cast<int>(' ')].imageWidth, 0);
        EXPECT_GT(f.glyphs[static_cast<int>(' ')].xSkip, 0);
    }
}

// A glyph's material as an implicit material of its texture is: one blended stage of the
// image, coloured by the text colour.
class vxTextureDecls : public vxDeclManagerDouble {
public:
    const vxMaterial* FindMaterial(const char* name, bool) override {
        std::unique_ptr<vxMaterial>& m = materials[name];
        if (!m) {
            m.reset(new vxMaterial);
            MakeFlatMaterial(*m);
            m->stages[0].texture.image =
                imageManager->ImageFromFile(name, FILTER_DEFAULT, false, REPEAT_CLAMP, DEPTH_DEFAULT);
        }
        return m.get();
    }
    std::map<std::string, std::unique_ptr<vxMaterial>> materials;
};

// Text in the shipped font drawn by the GUI's draw context in the golden window, from the
// repository's base/ through the real file system.
class FontShippedFrameTest : public GoldenFrameTest {
protected:
    void SetUp() override {
        root = vxTempFolder::Create("vx_fontframe");
        ASSERT_FALSE(root.empty());
        fileSystem = &fileSystemLocal;
        vxLib::fileSystem = &fileSystemLocal;
        fs_basepath.SetString(VX_TEST_DATA "/../..");
        fs_savepath.SetString((root + "/save").c_str());
        fs_configpath.SetString((root + "/config").c_str());
        fs_devpath.SetString("");
        fs_cdpath.SetString("");
        fs_game.SetString("");
        fs_game_base.SetString("");
        fileSystemLocal.Init();
        GoldenFrameTest::SetUp();
    }
    void TearDown() override {
        GoldenFrameTest::TearDown();
        fileSystemLocal.Shutdown(false);
        EXPECT_TRUE(vxTempFolder::RemoveTree(root));
    }
    std::string root;
};

TEST_F(FontShippedFrameTest, TheThreeSizesDrawLatinAndWideText) {
    vxTextureDecls decls;
    vxScopedGlobal<vxDeclManager> installDecls(declManager, &decls);
    cvarSystem->SetCVarString("sys_lang", "english");
    vxGuiDrawContextLocal dc;
    dc.Init();
    // base/ ships none of the draw context's own images (plain fills, cursors): those are missing.
    std::vector<std::string>& warnings = testCommon.warnings;
    warnings.erase(std::remove_if(warnings.begin(), warnings.end(),
                                  [](const std::string& w) { return w.rfind("Couldn't load image: ", 0) == 0; }),
                   warnings.end());
    ASSERT_TRUE(warnings.empty()) << warnings[0];

    // Text bytes of 0x80 and above are UTF-8 only where a wide-character language is set.
    const std::string savedWide = cvarSystem->GetCVarString("bren_gui_wideCharLang");
    cvarSystem->SetCVarString("bren_gui_wideCharLang", "1");
    tr.BeginFrame(goldenFrameWidth, goldenFrameHeight);  // the GUI's 640 x 480 drawn at half size
    const struct {
        const char* text;
        float scale;
        float y;
    } lines[] = {
        {"Small 12: The quick brown fox jumps over the lazy dog.", 0.25f, 10},
        {"Medium 24: Grüße, déjà vu, ½ € 100", 0.5f, 50},
        {"Large 48: Wg?*|_", 1.0f, 110},
        {"Жук Ωμέγα ŒÆ", 1.0f, 210},
        {"Wide 12: Жук Ωμέγα € ©", 0.25f, 330},
        {"^1red ^2green ^7white", 0.5f, 380},
    };
    for (const auto& line : lines) {
        dc.DrawText(line.text, line.scale, DT_LEFT, vxVec4(1, 1, 0.6f, 1), vxRectangle(20, line.y, 600, 100), false, -1,
                    false, nullptr, 0);
    }
    const vxFrame frame = GoldenFrame_Finish();
    dc.Shutdown();
    cvarSystem->SetCVarString("bren_gui_wideCharLang", savedWide.c_str());
    EXPECT_TRUE(MatchesGolden(frame, "font_shipped_text"));
}

}  // namespace
