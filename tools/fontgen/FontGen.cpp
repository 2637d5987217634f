// Renders the console's character set and its background picture into TGA files, or with
// --gui the GUI's font files (GuiFont.cpp).
// The character set is a 16 x 16 grid of 16 x 16 texel cells, character c in row c / 16 and
// column c % 16 from the top left, white with the glyph's coverage as alpha. Glyphs are drawn
// twice as wide as the font's shape: the console shows a cell 8 pixels wide and 16 high, which
// gives back the font's own proportions. Cells 10 and 11 are the edit line's insert and
// overwrite cursors; the other control characters are empty. 160 to 255 are Latin-1.
#include "tools/fontgen/GuiFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const int CELL = 16;
const int GRID = 16;
const int SIZE = CELL * GRID;
const int BACKGROUND_SIZE = 128;

// An uncompressed TGA, rows from the top; 4 bytes per pixel carry 8 alpha bits.
bool WriteTGA(const std::string& path, int width, int height, int bytesPerPixel,
              const std::vector<unsigned char>& bgr) {
    unsigned char header[18] = {};
    header[2] = 2;
    header[12] = static_cast<unsigned char>(width & 255);
    header[13] = static_cast<unsigned char>(width >> 8);
    header[14] = static_cast<unsigned char>(height & 255);
    header[15] = static_cast<unsigned char>(height >> 8);
    header[16] = static_cast<unsigned char>(bytesPerPixel * 8);
    header[17] = static_cast<unsigned char>(0x20 | (bytesPerPixel == 4 ? 8 : 0));
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "fontgen: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok =
        fwrite(header, 1, sizeof(header), f) == sizeof(header) && fwrite(bgr.data(), 1, bgr.size(), f) == bgr.size();
    return fclose(f) == 0 && ok;
}

unsigned long CodePointFor(int cell) {
    if (cell == 10) {
        return '_';
    }
    if (cell == 11) {
        return 0x2588;  // full block
    }
    if ((cell >= 32 && cell < 127) || cell >= 160) {
        return static_cast<unsigned long>(cell);
    }
    return 0;
}

// Copies one rendered glyph into its cell, centred on the advance, clipped to the cell.
void PlaceGlyph(FT_Face face, int cell, int baseline, std::vector<unsigned char>& alpha) {
    const FT_GlyphSlot g = face->glyph;
    const int advance = static_cast<int>(g->advance.x >> 6);
    const int left = (CELL - advance) / 2 + g->bitmap_left;
    const int top = baseline - g->bitmap_top;
    const int cellX = (cell % GRID) * CELL;
    const int cellY = (cell / GRID) * CELL;
    for (unsigned row = 0; row < g->bitmap.rows; row++) {
        const int y = top + static_cast<int>(row);
        if (y < 0 || y >= CELL) {
            continue;
        }
        for (unsigned col = 0; col < g->bitmap.width; col++) {
            const int x = left + static_cast<int>(col);
            if (x < 0 || x >= CELL) {
                continue;
            }
            const unsigned char a = g->bitmap.buffer[row * g->bitmap.pitch + col];
            unsigned char& dst = alpha[(cellY + y) * SIZE + cellX + x];
            dst = a > dst ? a : dst;
        }
    }
}

bool MakeCharSet(const char* fontPath, const std::string& outPath) {
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        fprintf(stderr, "fontgen: FreeType did not start\n");
        return false;
    }
    FT_Face face;
    if (FT_New_Face(library, fontPath, 0, &face) != 0) {
        fprintf(stderr, "fontgen: cannot open font %s\n", fontPath);
        FT_Done_FreeType(library);
        return false;
    }
    // 13 pixels high fits ascent and descent into a cell; twice the horizontal resolution.
    FT_Set_Char_Size(face, 0, 13 * 64, 144, 72);
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descent = static_cast<int>(-face->size->metrics.descender >> 6);
    const int baseline = ascent + (CELL - ascent - descent) / 2;
    std::vector<unsigned char> alpha(SIZE * SIZE, 0);
    for (int cell = 0; cell < 256; cell++) {
        const unsigned long code = CodePointFor(cell);
        if (code == 0 || code == ' ') {
            continue;
        }
        const FT_UInt index = FT_Get_Char_Index(face, code);
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) {
            fprintf(stderr, "fontgen: no glyph for character %d\n", cell);
            continue;
        }
        if (code == 0x2588) {
            // The block fills the cell so that the cursor covers the whole character.
            for (int y = 0; y < CELL; y++) {
                for (int x = 0; x < CELL; x++) {
                    alpha[((cell / GRID) * CELL + y) * SIZE + (cell % GRID) * CELL + x] = 255;
                }
            }
            continue;
        }
        PlaceGlyph(face, cell, baseline, alpha);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    std::vector<unsigned char> bgra(SIZE * SIZE * 4);
    for (int i = 0; i < SIZE * SIZE; i++) {
        bgra[i * 4 + 0] = bgra[i * 4 + 1] = bgra[i * 4 + 2] = 255;
        bgra[i * 4 + 3] = alpha[i];
    }
    return WriteTGA(outPath, SIZE, SIZE, 4, bgra);
}

// A dark blue picture, lighter at the top, with a faint grid of lines: calm behind white text.
bool MakeBackground(const std::string& outPath) {
    std::vector<unsigned char> bgr(BACKGROUND_SIZE * BACKGROUND_SIZE * 3);
    for (int y = 0; y < BACKGROUND_SIZE; y++) {
        const double shade = 1.0 - 0.5 * y / (BACKGROUND_SIZE - 1);
        for (int x = 0; x < BACKGROUND_SIZE; x++) {
            const bool line = x % 16 == 0 || y % 16 == 0;
            const double boost = line ? 1.35 : 1.0;
            unsigned char* p = &bgr[(y * BACKGROUND_SIZE + x) * 3];
            p[0] = static_cast<unsigned char>(std::lround(70 * shade * boost));
            p[1] = static_cast<unsigned char>(std::lround(40 * shade * boost));
            p[2] = static_cast<unsigned char>(std::lround(22 * shade * boost));
        }
    }
    return WriteTGA(outPath, BACKGROUND_SIZE, BACKGROUND_SIZE, 3, bgr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--gui") {
        return MakeGuiFont(argv[2], argv[3]) ? 0 : 1;
    }
    if (argc != 3) {
        fprintf(stderr,
                "usage: vx_fontgen <font.ttf> <textures folder>\n"
                "       vx_fontgen --gui <font.ttf> <GUI font folder>\n");
        return 1;
    }
    const std::string folder = argv[2];
    if (!MakeCharSet(argv[1], folder + "/bigchars.tga") || !MakeBackground(folder + "/consoleback.tga")) {
        return 1;
    }
    return 0;
}
