// "exportFont" on a copy of the installed DejaVu Sans: the files it writes are read back by the
// font loader with the glyphs FreeType drew, the wide table reaches beyond Latin-1, every
// texture the records name was written, and the arguments' edge cases warn as they should.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/decls/DeclManager.h"
#include "renderer/images/ImageWrite.h"
#include "renderer/world/FontExport.h"
#include "renderer/world/FontLocal.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/renderer/images/ImageTestSupport.h"
#include "tests/renderer/world/FontTestSupport.h"

namespace {

// Exports a font with R_ExportFont or the "exportFont" command and checks the bytes that come out.
// The host's DejaVu file is read once per suite, and each test puts it into a recording file
// system that stands in for the global one, so output lands in memory. The tests then take the
// recorded .dat and .tga files apart by byte offset, or send them back through tr.RegisterFont to
// close the round trip. Warnings and printed text collect in the shared testCommon, which has to
// be reset before a step whose messages are to be judged alone.
const char* const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Reads through the host's own streams, not through fileSystem, which the fixture replaces. A file
// that can't be opened gives an empty vector instead of an error, so callers have to check for
// that.
vxBytes ReadHostFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return vxBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The top byte is widened to unsigned before its shift, since a byte of 0x80 or more shifted by 24
// would not fit an int. The bytes 01 25 00 00 give 0x2501, or 9473. There is no bounds check: at +
// 4 must lie within the data.
uint32_t LittleWord(const vxBytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Matches any part of a warning, so callers can leave out paths and prefixes. It sees whatever has
// been collected since the last testCommon.Reset().
bool HasWarning(const char* text) {
    for (const std::string& w : testCommon.warnings) {
        if (w.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class FontExportTest : public testing::Test {
protected:
    static void SetUpTestSuite() { dejavu = new vxBytes(ReadHostFile(DEJAVU)); }
    static void TearDownTestSuite() {
        delete dejavu;
        dejavu = nullptr;
    }
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a machine without the font
        // reports this one reason.
        ASSERT_FALSE(dejavu->empty()) << DEJAVU << " missing (fonts-dejavu-core)";
        testCommon.Reset();
        files.Add("fonts/DejaVuSans.ttf", *dejavu);
        // Tests that register nothing still reach the free in TearDown, so the table pointers have
        // to start out null.
        memset(&font, 0, sizeof(font));
    }
    void TearDown() override { FreeWideFontTables(&font); }

    static vxBytes* dejavu;
    vxRecordingFileSystem files;
    // Members are destroyed in reverse order, so the double has to be declared before the guard
    // that points the global at it. The same holds for decls and installDecls.
    vxScopedGlobal<vxFileSystem> installFiles{fileSystem, &files};
    vxFontDecls decls;
    vxScopedGlobal<vxDeclManager> installDecls{declManager, &decls};
    fontInfoEx_t font;
};

vxBytes* FontExportTest::dejavu = nullptr;

TEST_F(FontExportTest, TheLoaderReadsBackWhatWasExported) {
    ASSERT_TRUE(R_ExportFont("fonts/DejaVuSans.ttf", nullptr, "english", 1024));
    for (const char* size : {"12", "24", "48"}) {
        const std::string data = std::string("fonts/english/fontImage_") + size + ".dat";
        EXPECT_EQ(files.basePaths[data], "fs_savepath") << data;
    }
    // Drops whatever the export reported, so that the check below judges the loader alone.
    testCommon.Reset();
    ASSERT_TRUE(tr.RegisterFont("fonts/english", font));
    // The streamed message is evaluated only when the check fails, so warnings[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings[0];

    const fontInfo_t* sizes[3] = {&font.fontInfoSmall, &font.fontInfoMedium, &font.fontInfoLarge};
    // The scale brings each size up to 48 points: 48 / 12 = 4, 48 / 24 = 2, 48 / 48 = 1.
    const float scales[3] = {4.0f, 2.0f, 1.0f};
    for (int s = 0; s < 3; s++) {
        const fontInfo_t& f = *sizes[s];
        EXPECT_EQ(f.glyphScale, scales[s]);
        ASSERT_TRUE(f.IsWide());
        const glyphInfo_t& a = f.glyphs[static_cast<int>('A')];
        EXPECT_GT(a.xSkip, 0);
        EXPECT_EQ(a.imageWidth, a.pitch);
        EXPECT_EQ(a.pitch % 4, 0);
        EXPECT_GT(a.s2, a.s);
        EXPECT_GT(a.t2, a.t);
        // The wide table holds the Cyrillic and Greek letters DejaVu maps.
        for (uint32_t code : {0x416u, 0x3A9u, 0x20ACu}) {
            // This lookup reports a code without a glyph as null. FontGlyphLookup would hand back
            // the '?' glyph and hide a letter that was not exported.
            const glyphInfo_t* g = FontGlyphFind(f, code);
            ASSERT_NE(g, nullptr) << "code " << code;
            EXPECT_GT(g->height, 0) << "code " << code;
        }
        // Every glyph names a texture that was written, and its rectangle holds ink.
        for (int c : {int('A'), int('g'), int('0'), int('?'), 0xE9}) {
            const glyphInfo_t& g = f.glyphs[c];
            // The record keeps only the file name, without its folder, so the folder is put back
            // to find the texture.
            const std::string texture = std::string("fonts/english/") + g.materialName;
            const vxBytes& tga = files.Written(texture);
            ASSERT_FALSE(tga.empty()) << texture << " for code " << c;
            ASSERT_EQ(decls.Material(texture), g.glyph);
            // Bytes 12 and 13 of a TGA header hold the width, low byte first: 00 04 is 1024.
            const int w = tga[12] | (tga[13] << 8);
            EXPECT_EQ(w, 1024);
            int ink = 0;
            // Texture coordinates are fractions of the side. Adding 0.5 rounds to the nearest
            // texel, where plain truncation could land one texel short. The width serves for t as
            // well because the textures are square.
            const int x0 = static_cast<int>(g.s * w + 0.5f), y0 = static_cast<int>(g.t * w + 0.5f);
            // Texel (x, y) starts at 18 + (y * w + x) * 4, after the 18-byte header, and its
            // fourth byte is alpha, the glyph's coverage.
            for (int y = y0; y < y0 + g.imageHeight; y++) {
                for (int x = x0; x < x0 + g.imageWidth; x++) {
                    // Rows are stored as drawn, top first: the header's origin bit says so.
                    ink += tga[18 + (static_cast<size_t>(y) * w + x) * 4 + 3] > 0;
                }
            }
            EXPECT_GT(ink, 0) << "code " << c;
        }
    }
    // Larger sizes draw larger glyphs.
    EXPECT_GT(font.fontInfoLarge.glyphs[static_cast<int>('A')].height,
              3 * font.fontInfoSmall.glyphs[static_cast<int>('A')].height);
}

TEST_F(FontExportTest, ASmallTextureOverflowsIntoNumberedTexturesTheFileCounts) {
    // The language becomes a folder right after "fonts/", so the target "fonts/small" is written
    // under fonts/english/small.
    ASSERT_TRUE(R_ExportFont("fonts/DejaVuSans.ttf", "fonts/small", "english", 256));
    const vxBytes& data = files.Written("fonts/english/small/fontImage_48.dat");
    ASSERT_GT(data.size(), static_cast<size_t>(FONT_WIDE_HEADER_END));
    EXPECT_EQ(LittleWord(data, FONT_CLASSIC_SIZE), WIDE_FONT_MAGIC);
    EXPECT_EQ(LittleWord(data, FONT_CLASSIC_SIZE + 4), WIDE_FONT_VERSION);
    // The third word of the wide extension, after magic and version, counts the textures of this
    // size. Texture numbers start at 1, so the count is also the last valid number.
    const uint32_t textures = LittleWord(data, FONT_CLASSIC_SIZE + 8);
    EXPECT_GT(textures, 2u);
    for (uint32_t t = 1; t <= textures; t++) {
        const std::string name = "fonts/english/small/fontImage_" + std::to_string(t) + "_48.tga";
        // A copy, because R_WriteTGA below adds another file to the same recorder while these
        // bytes are still needed.
        const vxBytes tga = files.Written(name);
        ASSERT_EQ(tga.size(), 18u + 256 * 256 * 4) << name;
        // White texels whose strongest coverage is opaque, stored as the image writer stores
        // that image: the same file, byte for byte.
        std::vector<uint8_t> rgba(256 * 256 * 4);
        int most = 0;
        for (size_t i = 0; i < 256 * 256; i++) {
            const uint8_t* texel = &tga[18 + i * 4];
            ASSERT_TRUE(texel[0] == 255 && texel[1] == 255 && texel[2] == 255) << name << " texel " << i;
            // TGA stores blue first and the writer takes red first, so the two are swapped back
            // before writing the image again.
            rgba[i * 4 + 0] = texel[2];
            rgba[i * 4 + 1] = texel[1];
            rgba[i * 4 + 2] = texel[0];
            rgba[i * 4 + 3] = texel[3];
            most = texel[3] > most ? texel[3] : most;
        }
        EXPECT_EQ(most, 255) << name;
        R_WriteTGA("check.tga", rgba.data(), 256, 256, false);
        EXPECT_TRUE(files.Written("check.tga") == tga) << name;
    }
    // The number after the last must not exist, which proves the count exact and not merely a
    // lower bound.
    EXPECT_TRUE(files.Written("fonts/english/small/fontImage_" + std::to_string(textures + 1) + "_48.tga").empty());
}

// A bitmap font: only its own size renders; a glyph wider than the texture is skipped with a
// warning instead of being copied past the coverage image, and the rest is still written.
TEST_F(FontExportTest, ABitmapFontExportsItsSizeAndSkipsAGlyphWiderThanTheTexture) {
    files.Add("fonts/wide.bdf", ReadHostFile(VX_TEST_DATA "/fonts/wide.bdf"));
    ASSERT_TRUE(R_ExportFont("fonts/wide.bdf", nullptr, "english", 256));
    EXPECT_TRUE(HasWarning("code 9472 (300 x 2) does not fit a 256 texture, skipped"));
    // A bitmap font can't be scaled, so the sizes it lacks give this warning, yet the export as a
    // whole still returns true.
    EXPECT_TRUE(HasWarning("Export font: Unable to set face char size."));
    const vxBytes& data = files.Written("fonts/english/fontImage_12.dat");
    ASSERT_GT(data.size(), static_cast<size_t>(FONT_WIDE_HEADER_END));
    vxFontReader reader(data.data(), static_cast<int>(data.size()));
    glyphInfo_t glyphs[256];
    // The file opens with 256 glyph records in code order, so reading them one after another
    // leaves each at its own code's index.
    for (glyphInfo_t& g : glyphs) {
        R_ReadFontGlyph(reader, g);
    }
    const glyphInfo_t& a = glyphs[static_cast<int>('A')];
    EXPECT_EQ(a.height, 12);
    EXPECT_EQ(a.pitch, 8);
    EXPECT_EQ(a.xSkip, 9);
    EXPECT_STREQ(a.materialName, "fontImage_1_12.tga");
    // The index table runs to the largest code, the skipped one left without a glyph.
    EXPECT_EQ(LittleWord(data, FONT_CLASSIC_SIZE + 20), 9473u);
    // Entries start at offset 24 with four bytes a code, so 9472 has the last one and the glyph
    // count follows it. 0xFFFFFFFF is -1 as a signed int: no glyph.
    EXPECT_EQ(LittleWord(data, FONT_CLASSIC_SIZE + 24 + 9472 * 4), 0xFFFFFFFFu);
    EXPECT_EQ(LittleWord(data, FONT_CLASSIC_SIZE + 24 + 9473 * 4), 1u);  // glyphs placed
    // 'A' drawn from its bitmap: its top row holds the two middle pixels of 0x18, at 128.
    const vxBytes& tga = files.Written("fonts/english/fontImage_1_12.tga");
    ASSERT_EQ(tga.size(), 18u + 256 * 256 * 4);
    const int x0 = static_cast<int>(a.s * 256 + 0.5f), y0 = static_cast<int>(a.t * 256 + 0.5f);
    for (int x = 0; x < 8; x++) {
        const int alpha = tga[18 + (static_cast<size_t>(y0) * 256 + x0 + x) * 4 + 3];
        // 0x18 is 00011000 in binary, so counting from the left only pixels 3 and 4 are set.
        EXPECT_EQ(alpha, (x == 3 || x == 4) ? 255 : 0) << x;
    }
    EXPECT_TRUE(files.Written("fonts/english/fontImage_24.dat").empty());
}

TEST_F(FontExportTest, TheCommandsArgumentsAreCheckedAndDefaulted) {
    R_RegisterFontCommands();
    // The setting belongs to the whole process and is put back at the end. An ASSERT added in
    // between would return early and skip that.
    const std::string savedLang = cvarSystem->GetCVarString("sys_lang");
    cvarSystem->SetCVarString("sys_lang", "");
    // A width of 128 fails the minimum, while 384 passes it and fails only the power-of-two test,
    // so each check is reached by itself.
    struct commandCase_t {
        const char* command;
        const char* expectedWarning;  // null: none
        const char* expectedFile;     // written, or null for nothing
    } cases[] = {
        {"exportFont", nullptr, nullptr},
        {"exportFont fonts/DejaVuSans.ttf \"\" \"\" 128", "Export font width must >= 256!", nullptr},
        {"exportFont fonts/DejaVuSans.ttf \"\" \"\" 384", "Export font width must power of two!", nullptr},
        {"exportFont fonts/missing.ttf", "Export font: Unable to read font file", nullptr},
        {"exportFont fonts/DejaVuSans.ttf", nullptr, "fonts/english/fontImage_12.dat"},
        {"exportFont fonts/DejaVuSans.ttf fonts/myfont french 512", nullptr, "fonts/french/myfont/fontImage_24.dat"},
    };
    for (const commandCase_t& c : cases) {
        testCommon.Reset();
        // Files pile up over the cases, so "nothing written" is judged by an unchanged count.
        const size_t before = files.files.size();
        // EXEC_NOW runs the command before the call returns, so its files and warnings can be
        // checked at once.
        cmdSystem->BufferCommandText(EXEC_NOW, c.command);
        if (c.expectedWarning) {
            EXPECT_TRUE(HasWarning(c.expectedWarning)) << c.command;
        } else {
            EXPECT_TRUE(testCommon.warnings.empty()) << c.command << ": " << testCommon.warnings[0];
        }
        if (c.expectedFile) {
            EXPECT_FALSE(files.Written(c.expectedFile).empty()) << c.command;
        } else {
            EXPECT_EQ(files.files.size(), before) << c.command;
        }
    }
    testCommon.Reset();
    cmdSystem->BufferCommandText(EXEC_NOW, "exportFont");
    EXPECT_NE(testCommon.printed.find("[Usage]: exportFont <font file: *.ttf, *.ttc>"), std::string::npos);
    cvarSystem->SetCVarString("sys_lang", savedLang.c_str());
    // Commands outlive the test, so the one registered above is taken out again.
    cmdSystem->RemoveCommand("exportFont");
}

}  // namespace
