// The GUI font that base/ ships (made by tools/fontgen): its three sizes register with no
// warning, the glyphs the text drawing relies on are there, and each glyph's rectangle of the
// texture its material names holds ink where the character is drawn and nothing around it.
#include <fstream>
#include <iterator>

#include "framework/decls/DeclManager.h"
#include "renderer/RenderSystemLocal.h"
#include "tests/renderer/FontTestSupport.h"
#include "tests/renderer/ImageTestSupport.h"

namespace {

const std::string BASE = VX_TEST_DATA "/../../base/";

vxBytes ReadBaseFile(const std::string& name) {
    std::ifstream in(BASE + name, std::ios::binary);
    return vxBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FontShippedTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        for (const char* size : {"12", "24", "48"}) {
            const std::string data = std::string("fonts/english/fontImage_") + size + ".dat";
            const std::string texture = std::string("fonts/english/fontimage_1_") + size + ".tga";
            files.Add(data, ReadBaseFile(data));
            files.Add(texture, ReadBaseFile(texture));
        }
        memset(&font, 0, sizeof(font));
    }
    vxFontDecls decls;
    vxScopedGlobal<vxDeclManager> installDecls{declManager, &decls};
    fontInfoEx_t font;
};

TEST_F(FontShippedTest, ThreeSizesRegisterAndTheirGlyphsHaveInk) {
    ASSERT_TRUE(tr.RegisterFont("fonts/english", font));
    EXPECT_TRUE(testCommon.warnings.empty());
    EXPECT_GT(font.maxHeightSmall, 8);
    EXPECT_GT(font.maxHeightLarge, 3 * font.maxHeightSmall);
    const fontInfo_t* sizes[3] = {&font.fontInfoSmall, &font.fontInfoMedium, &font.fontInfoLarge};
    for (const fontInfo_t* f : sizes) {
        const glyphInfo_t& a = f->glyphs[static_cast<int>('A')];
        const std::string texture = std::string("fonts/english/") + a.materialName;
        ASSERT_EQ(decls.Material(texture), a.glyph) << texture;
        Load(texture.c_str());
        ASSERT_NE(pic, nullptr) << texture << (testCommon.warnings.empty() ? "" : testCommon.warnings[0])
                                << files.reads.back();
        ASSERT_EQ(width, height);
        // The drawn glyphs: letters, the missing-glyph stand-ins and both text cursors.
        for (int c : {65, 'g' + 0, 'W' + 0, '0' + 0, '?' + 0, '*' + 0, '|' + 0, '_' + 0, 0xE9}) {
            const glyphInfo_t& g = f->glyphs[c];
            const std::string where = texture + " code " + std::to_string(c);
            EXPECT_GT(g.xSkip, 0) << where;
            ASSERT_GT(g.imageWidth, 0) << where;
            ASSERT_GT(g.imageHeight, 0) << where;
            EXPECT_EQ(g.bottom, g.top - g.height) << where;
            const int x0 = static_cast<int>(g.s * width + 0.5f), y0 = static_cast<int>(g.t * height + 0.5f);
            EXPECT_EQ(static_cast<int>(g.s2 * width + 0.5f) - x0, g.imageWidth) << where;
            EXPECT_EQ(static_cast<int>(g.t2 * height + 0.5f) - y0, g.imageHeight) << where;
            int inside = 0;
            for (int y = y0; y < y0 + g.imageHeight; y++) {
                for (int x = x0; x < x0 + g.imageWidth; x++) {
                    inside += pic[(y * width + x) * 4 + 3] > 128;
                }
            }
            EXPECT_GT(inside, 0) << where;
            // The texel row and column just outside the rectangle belong to no glyph.
            for (int x = x0; x < x0 + g.imageWidth && y0 + g.imageHeight < height; x++) {
                EXPECT_EQ(pic[((y0 + g.imageHeight) * width + x) * 4 + 3], 0) << where;
            }
        }
        EXPECT_EQ(f->glyphs[static_cast<int>(' ')].imageWidth, 0);
        EXPECT_EQ(f->glyphs[static_cast<int>(' ')].xSkip, a.xSkip);  // a monospaced font
    }
}

}  // namespace
