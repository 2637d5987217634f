// "exportFont": renders a TrueType font at the three GUI sizes into alpha textures and writes
// the font data files the font loader reads, with the wide-character table for every code the
// font maps.
#include "renderer/world/FontExport.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "renderer/world/FontLocal.h"

namespace {

// Reads a font file, renders its mapped characters with FreeType and packs the bitmaps into square
// textures, with one data file per point size. R_ExportFont owns the FreeType library, the font
// bytes and the shared buffers, and runs ExportSize once per size. ExportSize first renders the
// glyphs into a bitmap store, then places them through a fontPacker_t, which writes a texture out
// whenever it is full. The data file has to come last, because a glyph gets its texture's name
// only when that texture is finished.
const int EXPORT_SIZES[3] = {12, 24, 48};
const int TGA_HEADER_SIZE = 18;

// The images one export fills, made once and shared by its three sizes.
struct exportBuffers_t {
    std::vector<uint8_t> coverage;  // W x W, one byte a texel
    std::vector<uint8_t> tga;       // the texture file being written: header, then BGRA texels
};

// A glyph rendered and waiting for its place; its bitmap lies in the size's bitmap store.
struct renderedGlyph_t {
    FT_ULong code;
    glyphInfo_t glyph;
    const uint8_t* bits;
    // These describe the rendered bitmap and can differ from the cell size in glyph when the
    // bitmap did not come from an outline, so CopyBitmap clips one against the other.
    int rows, width, pitch;
    bool mono;
};

// The bitmaps of one size, in blocks that never move once filled: growing one buffer copied
// megabytes of bitmaps at every doubling.
class bitmapStore_t {
public:
    // Copies the bytes and returns an address that stays valid as long as the store lives. Adding
    // a block may move the vector objects, but moving a vector keeps its heap buffer, so earlier
    // addresses still hold.
    const uint8_t* Add(const uint8_t* bits, size_t bytes) {
        // Only the last block is filled. With 1048000 bytes used, another 1000 would pass 1048576,
        // so a new block starts and the 576 left over stay unused. A bitmap larger than a block
        // gets one of its own size.
        if (blocks.empty() || used + bytes > blocks.back().size()) {
            blocks.emplace_back(bytes > BLOCK_SIZE ? bytes : BLOCK_SIZE);
            used = 0;
        }
        uint8_t* at = blocks.back().data() + used;
        // A blank glyph such as a space brings no bytes, and its source pointer may be null, which
        // memcpy must not be given.
        if (bytes) {
            memcpy(at, bits, bytes);
        }
        used += bytes;
        return at;
    }

private:
    static constexpr size_t BLOCK_SIZE = 1 << 20;
    std::vector<std::vector<uint8_t>> blocks;
    size_t used = 0;
};

// One size's packing state: the coverage image being filled and the glyphs made so far.
struct fontPacker_t {
    int width = 0;
    const char* dir = nullptr;
    int pointSize = 0;
    uint8_t* coverage = nullptr;
    std::vector<uint8_t>* tga = nullptr;
    int most = 0;  // the strongest coverage written since the image was cleared
    // The top left corner of the next free cell, and the height shared by the rows. The height is
    // never lowered, not even for a new texture.
    int x = 0, y = 0, rowHeight = 0;
    int textures = 0;
    int firstUnnamed = 0;  // glyphs from here on wait for their texture's name
    // Sized for the character count before placing starts; only the first `placed` entries are
    // filled.
    std::vector<glyphInfo_t> glyphs;
    int placed = 0;
};

// Clearing the lowest set bit leaves zero only for a power of two: 256 & 255 is 0, while 384 & 383
// is 256.
bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Writes the coverage image as a white TGA whose alpha is the coverage scaled so the strongest
// texel is opaque: the file R_WriteTGA makes of that image unflipped, built in one pass.
void WriteCoverageTGA(const fontPacker_t& p, const char* file) {
    // Computed in 64 bits, since the product can pass the int range that WriteFile takes. Of the
    // powers of two, 16384 is the widest that fits; 32768 would need 4 GB.
    const int64_t size = TGA_HEADER_SIZE + static_cast<int64_t>(p.width) * p.width * 4;
    if (p.width > 0xFFFF || size > 0x7FFFFFFF) {
        common->Warning("Export font: texture '%s' of %i x %i is too large to write", file, p.width, p.width);
        return;
    }
    std::vector<uint8_t>& tga = *p.tga;
    // The width is the same for a whole export, so after the first texture this resize finds the
    // memory already there.
    tga.resize(static_cast<size_t>(size));
    uint8_t* header = tga.data();
    memset(header, 0, TGA_HEADER_SIZE);
    header[2] = 2;  // uncompressed true colour
    header[12] = header[14] = static_cast<uint8_t>(p.width & 0xFF);
    header[13] = header[15] = static_cast<uint8_t>(p.width >> 8);
    header[16] = 32;
    header[17] = 0x20;  // top row first
    // White is the same in either channel order, so a texel is (255, 255, 255, alpha).
    uint8_t texel[256][4];
    // The table saves a division per texel. A mono glyph writes 128 at most, so in a purely mono
    // texture 128 becomes 128 * 255 / 128 = 255. Entries above `most` are never looked up, because
    // no texel exceeds it. An empty image has `most` at 0 and turns fully transparent.
    for (int c = 0; c < 256; c++) {
        texel[c][0] = texel[c][1] = texel[c][2] = 255;
        texel[c][3] = static_cast<uint8_t>(p.most ? c * 255 / p.most : 0);
    }
    uint8_t* out = tga.data() + TGA_HEADER_SIZE;
    const size_t pixels = static_cast<size_t>(p.width) * p.width;
    for (size_t i = 0; i < pixels; i++) {
        memcpy(out + i * 4, texel[p.coverage[i]], 4);
    }
    fileSystem->WriteFile(file, tga.data(), static_cast<int>(size));
}

// Writes the current image, names the glyphs on it and clears it for the next. Numbers start at 1
// because the count is raised first. The caller resets x and y.
void FinishTexture(fontPacker_t& p) {
    p.textures++;
    const vxStr file = FormatTempString("%s/fontImage_%i_%i.tga", p.dir, p.textures, p.pointSize);
    common->Printf("Export font: export %d font texture file to '%s'\n", p.textures, file.c_str());
    WriteCoverageTGA(p, file.c_str());
    // The records hold a name without language or folder: the file
    // fonts/english/fontImage_1_24.tga is stored as fonts/fontImage_1_24.tga.
    const vxStr name = FormatTempString("fonts/fontImage_%i_%i.tga", p.textures, p.pointSize);
    for (int i = p.firstUnnamed; i < p.placed; i++) {
        vxStr::Copynz(p.glyphs[i].materialName, name.c_str(), sizeof(p.glyphs[i].materialName));
    }
    p.firstUnnamed = p.placed;
    // Gaps between cells and the unused end of the image are not written by CopyBitmap, so texels
    // of the previous texture would show up there.
    memset(p.coverage, 0, static_cast<size_t>(p.width) * p.width);
    p.most = 0;
}

// Copies the bitmap to the packer's current position, clipped to the glyph's pitch and the image's
// lower edge, and raises `most`. WriteCoverageTGA depends on `most` being no less than any texel
// written here.
void CopyBitmap(fontPacker_t& p, const renderedGlyph_t& r, const uint8_t* bits) {
    const int pitch = r.glyph.pitch;
    const int rows = r.rows < p.width - p.y ? r.rows : p.width - p.y;
    int most = p.most;
    for (int row = 0; row < rows; row++) {
        uint8_t* dst = p.coverage + static_cast<size_t>(p.y + row) * p.width + p.x;
        const uint8_t* src = bits + static_cast<size_t>(row) * r.pitch;
        if (r.mono) {
            const int n = r.width < pitch ? r.width : pitch;
            for (int c = 0; c < n; c++) {
                // Eight texels share a byte, the leftmost in the highest bit: column 10 is tested
                // in src[1] with 0x80 >> 2 = 0x20.
                dst[c] = (src[c >> 3] & (0x80 >> (c & 7))) ? 128 : 0;
                most = dst[c] > most ? dst[c] : most;
            }
        } else {
            const int n = r.pitch < pitch ? r.pitch : pitch;
            memcpy(dst, src, static_cast<size_t>(n));
            uint8_t rowMost = 0;
            for (int c = 0; c < n; c++) {
                rowMost = src[c] > rowMost ? src[c] : rowMost;
            }
            most = rowMost > most ? rowMost : most;
        }
    }
    p.most = most;
}

// Places one rendered glyph, starting a new row or a new texture when it does not fit.
void PlaceGlyph(fontPacker_t& p, const renderedGlyph_t& r, const uint8_t* bits) {
    glyphInfo_t glyph = r.glyph;
    // ExportSize seeds the row height with the tallest glyph, measured with the same rounding, so
    // rows of one size are equally high.
    if (glyph.height > p.rowHeight) {
        p.rowHeight = glyph.height;
    }
    // Each cell is followed by one empty texel, so neighbours do not touch. At width 256 a glyph
    // of pitch 16 still fits at x = 238 (238 + 17 = 255), but at 239 it moves to the next row.
    if (p.x + glyph.pitch + 1 >= p.width) {
        p.x = 0;
        p.y += p.rowHeight + 1;
    }
    // Tested after the row change, as that may have moved y past the end. With a row height of 30
    // and width 256, rows start at 0, 31 and so on up to 217; the next, at 248, gives 279 and
    // opens a new texture.
    if (p.y + p.rowHeight + 1 >= p.width - 1) {
        // Must run before this glyph is stored: FinishTexture names the glyphs up to `placed`, and
        // this one belongs to the next texture.
        FinishTexture(p);
        p.x = 0;
        p.y = 0;
    }
    CopyBitmap(p, r, bits);
    const float w = static_cast<float>(p.width);
    glyph.imageWidth = glyph.pitch;
    glyph.imageHeight = glyph.height;
    glyph.s = p.x / w;
    glyph.t = p.y / w;
    glyph.s2 = (p.x + glyph.pitch) / w;
    glyph.t2 = (p.y + glyph.height) / w;
    p.glyphs[p.placed++] = glyph;
    p.x += glyph.pitch + 1;
}

// Little-endian stores into the font data being built, right on either byte order.
struct dataWriter_t {
    // Moves forward with each store and is not checked against the end, so the buffer must be
    // sized for everything that will be written.
    uint8_t* at;
    void Word(uint32_t v) {
        at[0] = static_cast<uint8_t>(v);
        at[1] = static_cast<uint8_t>(v >> 8);
        at[2] = static_cast<uint8_t>(v >> 16);
        at[3] = static_cast<uint8_t>(v >> 24);
        at += 4;
    }
    void Int(int v) { Word(static_cast<uint32_t>(v)); }
    void Float(float f) {
        uint32_t v;
        // Copies the bit pattern, so the float goes through the same byte order as the integers.
        memcpy(&v, &f, 4);
        Word(v);
    }
    void Bytes(const void* bytes, size_t count) {
        memcpy(at, bytes, count);
        at += count;
    }
    // Writes 12 words and a 32 byte name, 80 bytes in a fixed order. Changing a field here changes
    // the file layout and the size WriteFontData computes.
    void Glyph(const glyphInfo_t& g, int number) {
        Int(g.height);
        Int(g.top);
        Int(g.bottom);
        Int(g.pitch);
        Int(g.xSkip);
        Int(g.imageWidth);
        Int(g.imageHeight);
        Float(g.s);
        Float(g.t);
        Float(g.s2);
        Float(g.t2);
        Int(number);  // the unused material word
        char name[32] = {};
        memcpy(name, g.materialName, sizeof(name));
        Bytes(name, sizeof(name));
    }
};

// Writes the 256 basic records first, then the wide part: six header words, the code to glyph
// index table, the glyph count and the glyph records. A character below 255 is stored twice, once
// in each part.
void WriteFontData(const fontPacker_t& p, const std::vector<int>& indexes) {
    glyphInfo_t classic[256];
    int classicNumber[256];
    memset(classic, 0, sizeof(classic));
    for (int code = 0; code < 256; code++) {
        classicNumber[code] = 0;
    }
    // Code 255 stays empty: the loader never draws it from the basic table.
    for (int code = 0; code < 255 && code < static_cast<int>(indexes.size()); code++) {
        if (indexes[code] >= 0) {
            classic[code] = p.glyphs[indexes[code]];
            classicNumber[code] = indexes[code];
        }
    }
    const vxStr path = FormatTempString("%s/fontImage_%i.dat", p.dir, p.pointSize);
    common->Printf("Export font: export font data file to '%s'\n", path.c_str());
    vxFile* f = fileSystem->OpenFileWrite(path.c_str(), "fs_savepath");
    if (!f) {
        common->Warning("Export font: unable to write '%s'", path.c_str());
        return;
    }
    // Built whole in memory and written at once: the wide table holds thousands of records.
    std::vector<uint8_t> out(static_cast<size_t>(FONT_CLASSIC_SIZE) + 6 * 4 + indexes.size() * 4 + 4 +
                             static_cast<size_t>(p.placed) * FONT_GLYPH_RECORD_SIZE);
    dataWriter_t w = {out.data()};
    for (int code = 0; code < 256; code++) {
        w.Glyph(classic[code], classicNumber[code]);
    }
    // The scale relative to 48 points: 4 for size 12, 2 for 24 and 1 for 48.
    w.Float(48.0f / p.pointSize);
    const char name[64] = {};  // the font name, left empty
    w.Bytes(name, sizeof(name));
    common->Printf("Export font: base -> bytes=%d, target=%d\n", static_cast<int>(w.at - out.data()),
                   FONT_CLASSIC_SIZE);
    w.Word(WIDE_FONT_MAGIC);
    w.Word(WIDE_FONT_VERSION);
    w.Int(p.textures);
    w.Int(p.width);
    w.Int(p.width);
    w.Int(static_cast<int>(indexes.size()));
    // One entry for each code up to the largest, giving the record's number in the table below, or
    // -1 when the code has no glyph.
    for (int index : indexes) {
        w.Int(index);
    }
    w.Int(p.placed);
    for (int i = 0; i < p.placed; i++) {
        w.Glyph(p.glyphs[i], i);
    }
    assert(w.at == out.data() + out.size());
    const int bytes = f->Write(out.data(), static_cast<int>(out.size()));
    common->Printf("Export font: bytes=%d\n", bytes);
    fileSystem->CloseFile(f);
}

// Metrics are in 1/64 pixel, so the edges are rounded outward to whole pixels. With horiBearingY
// 700 and height 800 the bottom goes from -100 to -128 and the top from 700 to 704, making 832 /
// 64 = 13 rows. R_RenderFontGlyph rounds alike, and the two must agree.
int GlyphPixelHeight(const FT_Glyph_Metrics& m) {
    const FT_Pos bottom = (m.horiBearingY - m.height) & ~63;
    const FT_Pos top = (m.horiBearingY + 63) & ~63;
    return static_cast<int>((top - bottom) / 64);
}

void ExportSize(FT_Library library, const uint8_t* font, int fontLength, int pointSize, int width, const char* dir,
                const char* language, exportBuffers_t& buffers) {
    if (!library) {
        common->Warning("Export font: FreeType not initialized.");
        return;
    }
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(library, font, fontLength, 0, &face) != 0) {
        common->Warning("Export font: unable to allocate new face.");
        return;
    }
    FT_CharMap unicode = nullptr;
    for (int i = 0; i < face->num_charmaps; i++) {
        if (face->charmaps[i]->encoding == FT_ENCODING_UNICODE) {
            unicode = face->charmaps[i];
            break;
        }
    }
    if (!unicode || FT_Set_Charmap(face, unicode) != 0) {
        common->Warning("Export font: unicode charmap not found.");
        return;
    }
    common->Printf("Export font: using unicode charmap.\n");
    // The size is set before the first pass, so its tallest glyph is that of the final size.
    if (FT_Set_Char_Size(face, pointSize << 6, pointSize << 6, 72, 72) != 0) {
        common->Warning("Export font: Unable to set face char size.");
        return;
    }
    // One pass loads and renders every glyph, keeping the bitmaps: the tallest glyph seeds the
    // row height before the first is placed, and loading each glyph twice doubled the work.
    std::vector<renderedGlyph_t> rendered;
    rendered.reserve(static_cast<size_t>(face->num_glyphs > 0 ? face->num_glyphs : 0));
    bitmapStore_t store;
    int codeCount = 0;
    FT_ULong largest = 0;
    int maxHeight = 0;
    glyphInfo_t glyph;
    fontBitmap_t bitmap;
    FT_UInt glyphIndex = 0;
    // FreeType walks the mapped codes in rising order and reports the end with glyph index 0. Two
    // codes sharing a glyph are visited separately and get a record each.
    for (FT_ULong code = FT_Get_First_Char(face, &glyphIndex); glyphIndex != 0;
         code = FT_Get_Next_Char(face, code, &glyphIndex)) {
        if (code > FONT_MAX_CODE) {
            continue;
        }
        // Counted before loading, so codes whose glyph fails are included. The count is therefore
        // an upper bound for the glyphs placed, which sizes p.glyphs below.
        codeCount++;
        if (code > largest) {
            largest = code;
        }
        if (FT_Load_Glyph(face, glyphIndex, 0) != 0) {
            continue;
        }
        const int height = GlyphPixelHeight(face->glyph->metrics);
        if (height > maxHeight) {
            maxHeight = height;
        }
        memset(&glyph, 0, sizeof(glyph));
        if (!R_RenderFontGlyph(library, face->glyph, glyph, bitmap)) {
            continue;
        }
        // The whole pixels of the advance plus one: 650 / 64 rounds down to 10, giving 11.
        glyph.xSkip = static_cast<int>(face->glyph->advance.x >> 6) + 1;
        const size_t bytes = static_cast<size_t>(bitmap.rows) * bitmap.pitch;
        // The bitmap object is reused for the next glyph, so its bytes must be copied into the
        // store here.
        rendered.push_back(
            {code, glyph, store.Add(bitmap.data.data(), bytes), bitmap.rows, bitmap.width, bitmap.pitch, bitmap.mono});
    }
    if (codeCount == 0) {
        common->Warning("Export font: get 0 character codes.");
        return;
    }
    common->Printf("Export font: char count=%u, max charcode=%u, max height=%d\n", static_cast<unsigned>(codeCount),
                   static_cast<unsigned>(largest), maxHeight);
    common->Printf("Export font: export font file to '%s/%s'\n", dir, language);

    fontPacker_t p;
    p.width = width;
    p.dir = dir;
    p.pointSize = pointSize;
    buffers.coverage.assign(static_cast<size_t>(width) * width, 0);
    p.coverage = buffers.coverage.data();
    p.tga = &buffers.tga;
    p.rowHeight = maxHeight;
    p.glyphs.resize(static_cast<size_t>(codeCount));
    // Codes without a glyph keep -1, including those that failed to render or are skipped as too
    // large.
    std::vector<int> indexes(largest + 1, -1);
    for (const renderedGlyph_t& r : rendered) {
        // A glyph larger than a whole texture would write outside the coverage image.
        if (r.glyph.pitch + 1 >= width || r.glyph.height + 2 >= width - 1) {
            common->Warning("Export font: glyph of code %u (%i x %i) does not fit a %i texture, skipped",
                            static_cast<unsigned>(r.code), r.glyph.pitch, r.glyph.height, width);
            continue;
        }
        // The number must be taken before the call, because PlaceGlyph raises `placed`.
        indexes[r.code] = p.placed;
        PlaceGlyph(p, r, r.bits);
    }
    // The last texture is usually only partly filled. Without this call it would not be written
    // and its glyphs would have no name in the data file.
    FinishTexture(p);
    common->Printf("Export font: index=%d, read=%d, total=%d, texture=%d.\n", static_cast<int>(indexes.size()),
                   p.placed, codeCount, p.textures);
    p.glyphs.resize(static_cast<size_t>(p.placed));
    WriteFontData(p, indexes);
}

void ExportFont_f(const vxCmdArgs& args) {
    if (args.Argc() < 2) {
        common->Printf(
            "[Usage]: %s <font file: *.ttf, *.ttc> [<output font folder name: e.g. XXX will export to "
            "'fonts/XXX/', empty to 'fonts/'> <language: default using cvar `sys_lang`> <texture width(power of "
            "two): default 256, e.g. 256, 512, 1024, 2048, 4096...]\n",
            args.Argc() > 0 ? args.Argv(0) : "");
        return;
    }
    const char* folder = args.Argc() > 2 ? args.Argv(2) : "";
    vxStr language = args.Argc() > 3 ? args.Argv(3) : "";
    if (language.Length() == 0) {
        language = cvarSystem->GetCVarString("sys_lang");
    }
    if (language.Length() == 0) {
        language = "english";
    }
    // Text that is not a number gives 0 and is refused below.
    const int width = atoi(args.Argc() > 4 ? args.Argv(4) : "256");
    if (width <= 255) {
        common->Warning("Export font width must >= 256!");
        return;
    }
    R_ExportFont(args.Argv(1), folder[0] ? folder : nullptr, language.c_str(), width);
}

}  // namespace

// Rounds the glyph's box outward to whole pixels and renders into it. An outline is shifted in
// place on the way, so the slot has to be loaded again before another call.
bool R_RenderFontGlyph(FT_Library library, FT_GlyphSlot slot, glyphInfo_t& glyph, fontBitmap_t& bitmap) {
    const FT_Glyph_Metrics& m = slot->metrics;
    const FT_Pos left = m.horiBearingX & ~63;
    const FT_Pos right = (m.horiBearingX + m.width + 63) & ~63;
    const FT_Pos bottom = (m.horiBearingY - m.height) & ~63;
    const FT_Pos top = (m.horiBearingY + 63) & ~63;
    const int width = static_cast<int>((right - left) / 64);
    const int height = static_cast<int>((top - bottom) / 64);
    // Rows are padded to a multiple of four bytes, so a width of 13 gives a pitch of 16 with three
    // blank columns on the right.
    const int pitch = (width + 3) & ~3;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        bitmap.rows = height;
        bitmap.width = pitch;
        bitmap.pitch = pitch;
        bitmap.mono = false;
        bitmap.data.assign(static_cast<size_t>(height) * pitch, 0);
        FT_Bitmap target;
        memset(&target, 0, sizeof(target));
        target.rows = static_cast<unsigned>(height);
        target.width = static_cast<unsigned>(pitch);
        target.pitch = pitch;
        target.pixel_mode = FT_PIXEL_MODE_GRAY;
        target.num_grays = 256;
        target.buffer = bitmap.data.data();
        // Moves the box's lower left corner to the origin, where the target bitmap begins. Both
        // offsets are whole pixels, so the outline keeps its position on the pixel grid.
        FT_Outline_Translate(&slot->outline, -left, -bottom);
        // A glyph with no area, such as a space, skips rendering yet succeeds, so its advance
        // still reaches the font.
        if (height > 0 && pitch > 0 && FT_Outline_Get_Bitmap(library, &slot->outline, &target) != 0) {
            return false;
        }
    } else {
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0) {
            return false;
        }
        const FT_Bitmap& b = slot->bitmap;
        bitmap.rows = static_cast<int>(b.rows);
        bitmap.width = static_cast<int>(b.width);
        bitmap.pitch = b.pitch < 0 ? -b.pitch : b.pitch;
        bitmap.mono = b.pixel_mode == FT_PIXEL_MODE_MONO;
        bitmap.data.assign(b.buffer, b.buffer + static_cast<size_t>(bitmap.rows) * bitmap.pitch);
    }
    glyph.height = height;
    glyph.top = static_cast<int>(m.horiBearingY >> 6) + 1;
    glyph.bottom = static_cast<int>(bottom);
    glyph.pitch = pitch;
    return true;
}

// Takes a null folder as none and drops a leading "fonts/" in any case, since the output path adds
// its own: "Fonts/menu" becomes "menu".
bool R_ExportFont(const char* fontPath, const char* folder, const char* language, int width) {
    if (folder && vxStr::CompareNoCaseN(folder, "fonts/", 6) == 0) {
        folder += 6;
    }
    if (width < 256) {
        width = 256;
    }
    if (!IsPowerOfTwo(width)) {
        common->Warning("Export font width must power of two!");
        return false;
    }
    const char* type = folder ? folder : "";
    common->Printf("Export font file(font=%s, type=%s, language=%s, texture width=%d)......\n", fontPath, type,
                   language, width);
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        // The run goes on without a library; ExportSize then warns for each size and writes
        // nothing.
        common->Printf("Export font: Unable to initialize FreeType.\n");
        library = nullptr;
    }
    void* buffer = nullptr;
    const int length = fileSystem->ReadFile(fontPath, &buffer, nullptr);
    if (length <= 0 || !buffer) {
        if (buffer) {
            fileSystem->FreeFile(buffer);
        }
        if (library) {
            FT_Done_FreeType(library);
        }
        common->Warning("Export font: Unable to read font file");
        return false;
    }
    common->Printf("Export font: Load font '%s' %d bytes.\n", fontPath, length);
    const vxStr dir = folder && folder[0] ? FormatTempString("fonts/%s/%s", language, folder)
                                          : FormatTempString("fonts/%s", language);
    exportBuffers_t buffers;
    for (int size : EXPORT_SIZES) {
        common->Printf("Export point size %d......\n", size);
        ExportSize(library, static_cast<const uint8_t*>(buffer), length, size, width, dir.c_str(), language, buffers);
    }
    // The order matters: a face made from memory reads the caller's bytes and does not copy them,
    // so the font buffer may be freed only after the library and its faces are gone.
    if (library) {
        FT_Done_FreeType(library);  // also releases the faces
    }
    fileSystem->FreeFile(buffer);
    common->Printf("Export font file done(font=%s, type=%s, language=%s, texture width=%d).\n", fontPath, type,
                   language, width);
    return true;
}

void R_RegisterFontCommands() {
    cmdSystem->AddCommand("exportFont", ExportFont_f, CMDF_RENDERER,
                          "Convert ttf/ttc font file to VORN3 wide character font file");
}
