// Renders the 256 character codes (Latin-1; control codes stay empty) of one font at 12, 24
// and 48 points into one alpha texture per size, packed in rows, and writes each size's glyph
// records: 80 bytes each, little-endian, then the glyph scale and an empty 64-byte name. The
// glyph image starts at the pen position, left bearing included, because text is drawn from
// the pen without it.
#include "tools/fontgen/GuiFont.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Rasterises a font with FreeType at three sizes and writes a texture and a data file for each.
// MakeGuiFont opens the library and the face and runs MakeSize per size, stopping at the first
// failure, so files of earlier sizes stay on disk. MakeSize packs the glyphs from left to right in
// rows, notes their metrics and texture coordinates, then writes the texture through WriteAlphaTGA
// and the records field by field, so that neither struct padding nor the host's byte order reaches
// the file. A code without a glyph keeps a zeroed record, because the table is indexed by
// character code.
struct glyphRecord_t {
    int32_t height = 0, top = 0, bottom = 0, pitch = 0, xSkip = 0, imageWidth = 0, imageHeight = 0;
    float s = 0, t = 0, s2 = 0, t2 = 0;
};

// Lowest byte first: 258 becomes 2, 1, 0, 0. Negative metrics arrive here as their two's
// complement bits.
void PutInt(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; i++) {
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
}

// The float's bits are copied, not its value converted: 1.0 is 0x3f800000 and is written as 00 00
// 80 3f.
void PutFloat(std::vector<unsigned char>& out, float f) {
    uint32_t v;
    memcpy(&v, &f, sizeof(v));
    PutInt(out, v);
}

// Run-length encoded 32-bit TGA, rows from the top: white, the coverage as alpha.
bool WriteAlphaTGA(const std::string& path, int size, const std::vector<unsigned char>& alpha) {
    std::vector<unsigned char> out(18, 0);
    out[2] = 10;
    // The size is split into a low and a high byte: 1024 gives 0 and 4.
    out[12] = static_cast<unsigned char>(size & 255);
    out[13] = static_cast<unsigned char>(size >> 8);
    out[14] = out[12];
    out[15] = out[13];
    out[16] = 32;
    // 0x20 puts the first row at the top, and the 8 is the number of alpha bits.
    out[17] = 0x28;
    for (int y = 0; y < size; y++) {
        const unsigned char* row = &alpha[static_cast<size_t>(y) * size];
        int x = 0;
        while (x < size) {
            // Packets end with their row. One holds at most 128 pixels, because its length less
            // one has to fit 7 bits: a run of 5 is written as 0x84 and a single pixel.
            int run = 1;
            while (x + run < size && run < 128 && row[x + run] == row[x]) {
                run++;
            }
            if (run > 1) {
                out.insert(out.end(), {static_cast<unsigned char>(0x80 | (run - 1)), 255, 255, 255, row[x]});
                x += run;
                continue;
            }
            int raw = 1;
            // Raw pixels are gathered until the next two are equal, so that those can start a run.
            // The row 1 2 3 3 gives a raw packet of 2 and a run of 2; the last pixel of a row has
            // no neighbour and is simply taken.
            while (x + raw < size && raw < 128 && (x + raw + 1 >= size || row[x + raw] != row[x + raw + 1])) {
                raw++;
            }
            out.push_back(static_cast<unsigned char>(raw - 1));
            for (int i = 0; i < raw; i++) {
                out.insert(out.end(), {255, 255, 255, row[x + i]});
            }
            x += raw;
        }
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "fontgen: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    // The file is closed even after a short write, and a failure that shows only when buffers are
    // flushed counts too.
    return fclose(f) == 0 && ok;
}

bool HasGlyph(int code) { return (code >= 32 && code < 127) || code >= 160; }

bool MakeSize(FT_Face face, int pointSize, int textureSize, const std::string& folder) {
    // At 72 dots per inch a point is a pixel; FreeType takes the size in 64ths of a point.
    if (FT_Set_Char_Size(face, 0, pointSize * 64, 72, 72) != 0) {
        fprintf(stderr, "fontgen: cannot set %d points\n", pointSize);
        return false;
    }
    std::vector<unsigned char> alpha(static_cast<size_t>(textureSize) * textureSize, 0);
    glyphRecord_t glyphs[256];
    int x = 0, y = 0, rowHeight = 0;
    for (int code = 0; code < 256; code++) {
        if (!HasGlyph(code)) {
            continue;
        }
        const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(code));
        // A missing glyph is reported but does not fail the size; its record stays zero.
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) {
            fprintf(stderr, "fontgen: no glyph for character %d\n", code);
            continue;
        }
        const FT_GlyphSlot g = face->glyph;
        // A positive bearing becomes empty columns in the image: a bitmap 5 wide with a bearing of
        // 2 takes 7 columns. A negative one counts as 0.
        const int left = g->bitmap_left > 0 ? g->bitmap_left : 0;
        const int width = static_cast<int>(g->bitmap.width) + left;
        const int height = static_cast<int>(g->bitmap.rows);
        glyphRecord_t& r = glyphs[code];
        r.xSkip = static_cast<int32_t>(g->advance.x >> 6);
        // The extra 1 keeps an empty texel between neighbours. In a 256 texture, a glyph 5 wide at
        // x = 250 reaches 256 and starts a new row, below the tallest glyph of the last one.
        if (x + width + 1 >= textureSize) {
            x = 0;
            y += rowHeight + 1;
            rowHeight = 0;
        }
        // Both files are written after this loop, so a size that does not fit leaves neither.
        if (y + height + 1 >= textureSize) {
            fprintf(stderr, "fontgen: %d-point glyphs do not fit %d x %d\n", pointSize, textureSize, textureSize);
            return false;
        }
        for (int row = 0; row < height; row++) {
            for (unsigned col = 0; col < g->bitmap.width; col++) {
                alpha[static_cast<size_t>(y + row) * textureSize + x + left + col] =
                    g->bitmap.buffer[row * g->bitmap.pitch + static_cast<int>(col)];
            }
        }
        r.height = height;
        r.top = g->bitmap_top;
        // Relative to the baseline: a top of 9 and a height of 12 give -3, three rows below it.
        r.bottom = g->bitmap_top - height;
        r.pitch = width;
        r.imageWidth = width;
        r.imageHeight = height;
        r.s = static_cast<float>(x) / textureSize;
        r.t = static_cast<float>(y) / textureSize;
        // The end coordinates stop at the image and leave out the empty texel.
        r.s2 = static_cast<float>(x + width) / textureSize;
        r.t2 = static_cast<float>(y + height) / textureSize;
        x += width + 1;
        if (height > rowHeight) {
            rowHeight = height;
        }
    }

    // Image names are looked up in lower case.
    const std::string textureName = "fontimage_1_" + std::to_string(pointSize) + ".tga";
    if (!WriteAlphaTGA(folder + "/" + textureName, textureSize, alpha)) {
        return false;
    }
    // Every record names the texture, so every glyph's material resolves to it.
    char storedName[32] = {};
    snprintf(storedName, sizeof(storedName), "fonts/%s", textureName.c_str());
    std::vector<unsigned char> out;
    // Seven integers, four floats, a zero integer and 32 name bytes make 28 + 16 + 4 + 32 = 80.
    // With the scale and the last 64 bytes the file has 256 * 80 + 68 = 20548.
    for (const glyphRecord_t& r : glyphs) {
        for (int32_t v : {r.height, r.top, r.bottom, r.pitch, r.xSkip, r.imageWidth, r.imageHeight}) {
            PutInt(out, static_cast<uint32_t>(v));
        }
        for (float f : {r.s, r.t, r.s2, r.t2}) {
            PutFloat(out, f);
        }
        PutInt(out, 0);
        out.insert(out.end(), storedName, storedName + sizeof(storedName));
    }
    // Relative to the 48-point size: 4 for 12 points, 2 for 24 and 1 for 48.
    PutFloat(out, 48.0f / pointSize);
    out.resize(out.size() + 64, 0);

    const std::string dataPath = folder + "/fontImage_" + std::to_string(pointSize) + ".dat";
    FILE* f = fopen(dataPath.c_str(), "wb");
    if (!f) {
        fprintf(stderr, "fontgen: cannot write %s\n", dataPath.c_str());
        return false;
    }
    const bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    return fclose(f) == 0 && ok;
}

}  // namespace

bool MakeGuiFont(const char* fontPath, const std::string& folder) {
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
    const bool ok =
        MakeSize(face, 12, 256, folder) && MakeSize(face, 24, 512, folder) && MakeSize(face, 48, 1024, folder);
    // The face goes first: closing the library would destroy it as well and leave the handle
    // dangling.
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return ok;
}
