// The console's shipped pictures: the character set made by tools/fontgen has a glyph in every
// printable cell and nothing in the space cell, and text drawn with the engine's own
// "textures/bigchars" material puts ink on screen where the characters are, in their colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/lib/Color.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/world/RenderCommon.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/support/ScopedGlobal.h"

namespace {

const std::string BASE = VX_TEST_DATA "/../../base/";

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An uncompressed TGA as fontgen writes it, turned into RGBA rows from the top.
struct tga_t {
    int width = 0, height = 0, bits = 0;
    std::vector<unsigned char> rgba;
};

tga_t ReadTGA(const std::string& path) {
    tga_t t;
    const std::string file = ReadFile(path);
    if (file.size() < 18 || file[2] != 2) {
        return t;
    }
    const auto* h = reinterpret_cast<const unsigned char*>(file.data());
    const int width = h[12] | h[13] << 8, height = h[14] | h[15] << 8, bytes = h[16] / 8;
    if ((bytes != 3 && bytes != 4) || file.size() < 18 + static_cast<size_t>(width) * height * bytes) {
        return t;
    }
    const bool topFirst = (h[17] & 0x20) != 0;
    t.width = width;
    t.height = height;
    t.bits = h[16];
    t.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; y++) {
        const unsigned char* row = h + 18 + static_cast<size_t>(topFirst ? y : height - 1 - y) * width * bytes;
        for (int x = 0; x < width; x++) {
            unsigned char* out = &t.rgba[(static_cast<size_t>(y) * width + x) * 4];
            out[0] = row[x * bytes + 2];
            out[1] = row[x * bytes + 1];
            out[2] = row[x * bytes + 0];
            out[3] = bytes == 4 ? row[x * bytes + 3] : 255;
        }
    }
    return t;
}

// The ink of one 16 x 16 cell: covered texels, and the columns and rows they span.
struct ink_t {
    int texels = 0, columns = 0, rows = 0;
};

ink_t CellInk(const tga_t& t, int cell) {
    ink_t ink;
    int minX = 16, maxX = -1, minY = 16, maxY = -1;
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            const int px = (cell % 16) * 16 + x, py = (cell / 16) * 16 + y;
            if (t.rgba[(static_cast<size_t>(py) * t.width + px) * 4 + 3] > 96) {
                ink.texels++;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    ink.columns = maxX - minX + 1;
    ink.rows = maxY - minY + 1;
    return ink;
}

TEST(ConsoleFontTest, CharacterSetHasInkInItsPrintableCellsOnly) {
    const tga_t t = ReadTGA(BASE + "textures/bigchars.tga");
    ASSERT_EQ(t.width, 256);
    ASSERT_EQ(t.height, 256);
    ASSERT_EQ(t.bits, 32);
    for (int cell = 0; cell < 256; cell++) {
        const bool printable = (cell > 32 && cell < 127) || cell == 10 || cell == 11;
        const bool empty = cell < 10 || (cell > 11 && cell <= 32) || (cell >= 127 && cell < 160);
        const int texels = CellInk(t, cell).texels;
        if (printable) {
            EXPECT_GT(texels, 3) << "cell " << cell;
        }
        if (empty) {
            EXPECT_EQ(texels, 0) << "cell " << cell;
        }
    }
    // White everywhere: the vertex colour alone colours the text.
    for (size_t i = 0; i < t.rgba.size(); i += 4) {
        ASSERT_EQ(t.rgba[i] + t.rgba[i + 1] + t.rgba[i + 2], 3 * 255) << i / 4;
    }
    // Glyphs are stretched to the cell's width (a cell shows 8 pixels wide) and keep their
    // height: 'M' fills most columns, '|' most rows, 'g' reaches below the baseline of 'a',
    // and the overwrite cursor covers its cell.
    EXPECT_GE(CellInk(t, 'M').columns, 11);
    EXPECT_GE(CellInk(t, '|').rows, 12);
    EXPECT_GT(CellInk(t, 'g').rows, CellInk(t, 'a').rows + 2);
    EXPECT_EQ(CellInk(t, 11).texels, 256);
    EXPECT_GT(CellInk(t, 0xe9).texels, CellInk(t, 'e').texels);  // e acute has its accent
}

TEST(ConsoleFontTest, BackgroundIsDarkAndNotFlat) {
    const tga_t t = ReadTGA(BASE + "textures/consoleback.tga");
    ASSERT_GT(t.width, 0);
    int brightest = 0;
    int darkest = 255;
    for (size_t i = 0; i < t.rgba.size(); i += 4) {
        brightest = std::max({brightest, int(t.rgba[i]), int(t.rgba[i + 1]), int(t.rgba[i + 2])});
        darkest = std::min(darkest, int(t.rgba[i + 2]));
    }
    EXPECT_LT(brightest, 128);  // white text stays readable over it
    EXPECT_LT(darkest, brightest);
}

// The engine's material text for `name` from base/materials/engine.mtr.
std::string EngineMaterial(const std::string& name) {
    const std::string file = ReadFile(BASE + "materials/engine.mtr");
    const size_t at = file.find("\n" + name + "\n");
    if (at == std::string::npos) {
        return "";
    }
    size_t end = at + name.size() + 2;
    int depth = 0;
    for (; end < file.size(); end++) {
        if (file[end] == '{') {
            depth++;
        } else if (file[end] == '}' && --depth == 0) {
            break;
        }
    }
    return file.substr(at + 1, end - at);
}

tga_t loadedFile;
void LoadFromFile(vxImage* image) {
    R_CreateImage(image, loadedFile.rgba.data(), loadedFile.width, loadedFile.height, image->filter, false,
                  image->repeat, DEPTH_HIGH_QUALITY);
}

class ConsoleFontDrawTest : public RenderSystemTest {
protected:
    vxMaterialDeclsDouble decls;
    vxImageManagerDouble images;

    std::unique_ptr<vxTestMaterial> Parse(const char* name) {
        vxScopedGlobal<vxDeclManager> installDecls{declManager, &decls};
        vxScopedGlobal<vxImageManager> installImages{imageManager, &images};
        return std::unique_ptr<vxTestMaterial>(new vxTestMaterial(EngineMaterial(name), name));
    }

    // Bright pixels (any channel above 100) inside a virtual-screen box.
    static int Bright(const std::vector<unsigned char>& pixels, int x0, int y0, int x1, int y1, int channel = -1) {
        int n = 0;
        for (int y = y0; y < y1; y++) {
            for (int x = x0; x < x1; x++) {
                const unsigned char* p = At(pixels, x, y);
                if (channel >= 0 ? p[channel] > 100 : (p[0] > 100 || p[1] > 100 || p[2] > 100)) {
                    n++;
                }
            }
        }
        return n;
    }
};

TEST_F(ConsoleFontDrawTest, ConsoleTextLeavesInkWhereTheCharactersAre) {
    std::unique_ptr<vxTestMaterial> chars = Parse("textures/bigchars");
    std::unique_ptr<vxTestMaterial> back = Parse("console");
    ASSERT_TRUE(chars->parsed);
    ASSERT_TRUE(back->parsed);
    ASSERT_GT((*chars)->GetNumStages(), 0);
    ASSERT_GT((*back)->GetNumStages(), 0);
    vxImage* font = (*chars)->GetStage(0)->texture.image;
    vxImage* picture = (*back)->GetStage(0)->texture.image;
    ASSERT_NE(font, nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_STREQ(font->name.c_str(), "textures/bigchars");
    EXPECT_STREQ(picture->name.c_str(), "textures/consoleback");
    loadedFile = ReadTGA(BASE + "textures/bigchars.tga");
    ASSERT_EQ(loadedFile.width, 256);
    font->generator = LoadFromFile;
    loadedFile = ReadTGA(BASE + "textures/consoleback.tga");
    ASSERT_GT(loadedFile.width, 0);
    R_CreateImage(picture, loadedFile.rgba.data(), loadedFile.width, loadedFile.height, picture->filter, false,
                  picture->repeat, DEPTH_HIGH_QUALITY);
    loadedFile = ReadTGA(BASE + "textures/bigchars.tga");

    const char* lines[] = {"^2vorn3^7 console", "]map demo/box", "Hello from the console font", "", "BIG  xyz  0123"};
    tr.BeginFrame(640, 480);
    tr.SetColor4(1, 1, 1, 1);
    tr.DrawStretchPic(0, 0, 640, 240, 0, 0, 1, 1, back->material.get());
    for (int i = 0; i < 5; i++) {
        tr.DrawSmallString(8, 16 + i * 16, lines[i], colorWhite, false, chars->material.get());
    }
    tr.DrawBigString(8, 160, "BIG", colorWhite, false, chars->material.get());
    tr.DrawSmallString(8, 200, "red", colorRed, true, chars->material.get());
    std::vector<unsigned char> pixels(640 * 480 * 4);
    tr.FinishFrame(pixels.data(), nullptr, nullptr);

    // "Hello" in line 3 has ink; the blank line and the gap in line 5 have none.
    EXPECT_GT(Bright(pixels, 8, 48, 48, 64), 40);
    EXPECT_EQ(Bright(pixels, 8, 64, 632, 80), 0);
    EXPECT_GT(Bright(pixels, 8, 80, 32, 96), 20);                // "BIG"
    EXPECT_EQ(Bright(pixels, 8 + 3 * 8, 80, 8 + 5 * 8, 96), 0);  // the two spaces
    EXPECT_EQ(Bright(pixels, 8 + 28 * 8, 48, 632, 64), 0);       // past the line's end
    // Big cells are 16 wide: "BIG" reaches past the 24 pixels the small one covers.
    EXPECT_GT(Bright(pixels, 8, 160, 56, 176), Bright(pixels, 8, 80, 32, 96));
    EXPECT_GT(Bright(pixels, 36, 160, 56, 176), 20);
    // Colours come from the vertices: "vorn3" after ^2 is green, "red" forced red.
    EXPECT_GT(Bright(pixels, 8, 16, 48, 32, 1), 20);
    EXPECT_EQ(Bright(pixels, 8, 16, 48, 32, 0), 0);
    EXPECT_GT(Bright(pixels, 8, 200, 32, 216, 0), 10);
    EXPECT_EQ(Bright(pixels, 8, 200, 32, 216, 1), 0);
    // The background shows: not the cleared black, and below it the frame is cleared.
    const unsigned char* backPixel = At(pixels, 600, 120);
    EXPECT_GT(backPixel[0] + backPixel[1] + backPixel[2], 20);
    ExpectColour(At(pixels, 600, 400), 0, 0, 0, "below the console");

    R_DeleteImageTexture(font);
    R_DeleteImageTexture(picture);
}

}  // namespace
