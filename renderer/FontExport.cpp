// "exportFont": renders a TrueType font at the three GUI sizes into alpha textures and writes
// the font data files the font loader reads, with the wide-character table for every code the
// font maps.
#include "renderer/FontExport.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "renderer/FontLocal.h"
#include "renderer/ImageWrite.h"

namespace {

// Works as a pipeline per point size. The command handler parses its arguments and calls
// R_ExportFont, which loads the font file once and runs ExportSize for each size here. ExportSize
// first walks the character map to measure, then renders each code through R_RenderFontGlyph and
// packs it into a square coverage image held in a fontPacker_t. FinishTexture writes that image
// out whenever it fills and once more at the end. Only then does WriteFontData run, because the
// glyph records need the texture names that FinishTexture fills in.
const int EXPORT_SIZES[3] = {12, 24, 48};

// One size's packing state: the coverage image being filled and the glyphs made so far.
struct fontPacker_t {
    int width = 0;
    // Borrowed from the caller, so the string must outlive the packer.
    const char* dir = nullptr;
    int pointSize = 0;
    std::vector<uint8_t> coverage;
    std::vector<uint8_t> rgba;
    int x = 0, y = 0, rowHeight = 0;
    int textures = 0;
    int firstUnnamed = 0;  // glyphs from here on wait for their texture's name
    std::vector<glyphInfo_t> glyphs;
    // Counts the used entries of glyphs, which ExportSize sizes up front; it is also the number
    // the next placed glyph gets.
    int placed = 0;
};

// A power of two shares no bit with its predecessor: 512 & 511 is 0, but 768 & 767 is 512. Zero
// would pass that test too, hence n > 0.
bool IsPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Turns the coverage image into a white texture with alpha, writes it, names the glyphs on it and
// leaves the packer with a blank image. It does not reset the pen position; PlaceGlyph does that.
void FinishTexture(fontPacker_t& p) {
    const int pixels = p.width * p.width;
    int most = 0;
    for (int i = 0; i < pixels; i++) {
        if (p.coverage[i] > most) {
            most = p.coverage[i];
        }
    }
    // Coverage scaled so the strongest texel is opaque; one division per level, not per texel.
    uint32_t texel[256];  // white with the scaled coverage as alpha, in memory order
    for (int c = 0; c < 256; c++) {
        // With a strongest texel of 128, coverage 64 becomes alpha 127 and 128 becomes 255. Levels
        // above the strongest would wrap in the cast, but no texel has one. A blank image has most
        // at 0 and takes alpha 0 instead of dividing by it.
        const uint8_t rgba[4] = {255, 255, 255, static_cast<uint8_t>(most ? c * 255 / most : 0)};
        memcpy(&texel[c], rgba, 4);
    }
    const uint8_t* coverage = p.coverage.data();
    uint8_t* out = p.rgba.data();
    for (int i = 0; i < pixels; i++) {
        memcpy(out + static_cast<size_t>(i) * 4, &texel[coverage[i]], 4);
    }
    // Counted before the names are built, so texture numbers start at 1.
    p.textures++;
    const vxStr file = FormatTempString("%s/fontImage_%i_%i.tga", p.dir, p.textures, p.pointSize);
    common->Printf("Export font: export %d font texture file to '%s'\n", p.textures, file.c_str());
    R_WriteTGA(file.c_str(), p.rgba.data(), p.width, p.width, false);
    const vxStr name = FormatTempString("fonts/fontImage_%i_%i.tga", p.textures, p.pointSize);
    // PlaceGlyph finishes a full texture before it adds the next glyph, so this range holds just
    // the glyphs drawn on this one.
    for (int i = p.firstUnnamed; i < p.placed; i++) {
        vxStr::Copynz(p.glyphs[i].materialName, name.c_str(), sizeof(p.glyphs[i].materialName));
    }
    p.firstUnnamed = p.placed;
    // Glyphs write only their own rectangles, so old coverage would otherwise show in the gaps of
    // the next texture.
    memset(p.coverage.data(), 0, p.coverage.size());
}

// Copies a bitmap to the pen position. Both row count and row length are clipped, as a bitmap's
// own size can differ from the glyph's cell.
void CopyBitmap(fontPacker_t& p, const fontBitmap_t& bitmap, int pitch) {
    const int rows = bitmap.rows < p.width - p.y ? bitmap.rows : p.width - p.y;
    for (int r = 0; r < rows; r++) {
        uint8_t* dst = &p.coverage[static_cast<size_t>(p.y + r) * p.width + p.x];
        const uint8_t* src = &bitmap.data[static_cast<size_t>(r) * bitmap.pitch];
        if (bitmap.mono) {
            const int n = bitmap.width < pitch ? bitmap.width : pitch;
            for (int c = 0; c < n; c++) {
                // Mono rows hold eight pixels a byte, leftmost in the high bit: column 10 is byte
                // 1, mask 0x20. Set pixels become 128, which FinishTexture scales up to opaque if
                // nothing on the texture is stronger.
                dst[c] = (src[c >> 3] & (0x80 >> (c & 7))) ? 128 : 0;
            }
        } else {
            const int n = bitmap.pitch < pitch ? bitmap.pitch : pitch;
            memcpy(dst, src, static_cast<size_t>(n));
        }
    }
}

// Places one rendered glyph, starting a new row or a new texture when it does not fit.
void PlaceGlyph(fontPacker_t& p, glyphInfo_t glyph, const fontBitmap_t& bitmap) {
    // The row height only grows, and it carries over to later rows and textures.
    if (glyph.height > p.rowHeight) {
        p.rowHeight = glyph.height;
    }
    // One free column is kept between glyphs so that neighbours do not touch. At width 256, a
    // pitch of 16 at x 240 gives 257 and moves to a new row.
    if (p.x + glyph.pitch + 1 >= p.width) {
        p.x = 0;
        p.y += p.rowHeight + 1;
    }
    // Tests the full row height, not this glyph's, since taller glyphs may follow in the row. With
    // width 256 and row height 20, rows start at 0, 21 and so on up to 231; the next, at 252,
    // starts a new texture.
    if (p.y + p.rowHeight + 1 >= p.width - 1) {
        FinishTexture(p);
        p.x = 0;
        p.y = 0;
    }
    CopyBitmap(p, bitmap, glyph.pitch);
    const float w = static_cast<float>(p.width);
    glyph.imageWidth = glyph.pitch;
    glyph.imageHeight = glyph.height;
    // Texture coordinates are fractions of the width: x 64 with pitch 16 on a 256 texture gives s
    // 0.25 and s2 0.3125.
    glyph.s = p.x / w;
    glyph.t = p.y / w;
    glyph.s2 = (p.x + glyph.pitch) / w;
    glyph.t2 = (p.y + glyph.height) / w;
    p.glyphs[p.placed++] = glyph;
    p.x += glyph.pitch + 1;
}

// Writes one fixed-size record. WriteFontData adds FONT_GLYPH_RECORD_SIZE for each call instead of
// summing the writes, so a change of fields must change that constant and the loader with it.
void WriteGlyph(vxFile* f, const glyphInfo_t& g, int number) {
    f->WriteInt(g.height);
    f->WriteInt(g.top);
    f->WriteInt(g.bottom);
    f->WriteInt(g.pitch);
    f->WriteInt(g.xSkip);
    f->WriteInt(g.imageWidth);
    f->WriteInt(g.imageHeight);
    f->WriteFloat(g.s);
    f->WriteFloat(g.t);
    f->WriteFloat(g.s2);
    f->WriteFloat(g.t2);
    f->WriteInt(number);  // the unused material word
    char name[32] = {};
    memcpy(name, g.materialName, sizeof(name));
    f->Write(name, sizeof(name));
}

// Writes the basic table of 256 glyphs first, then the wide section: header, index table and all
// placed glyphs. indexes maps a code to its place in p.glyphs, or to -1. Basic entries are copies
// of the same glyphs and point at the same texture areas.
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
    int bytes = 0;
    for (int code = 0; code < 256; code++) {
        WriteGlyph(f, classic[code], classicNumber[code]);
    }
    bytes += 256 * FONT_GLYPH_RECORD_SIZE;
    // The glyph scale brings every size to the 48 point measure: 12 gives 4, 24 gives 2 and 48
    // gives 1.
    bytes += f->WriteFloat(48.0f / p.pointSize);
    char name[64] = {};
    bytes += f->Write(name, sizeof(name));
    common->Printf("Export font: base -> bytes=%d, target=%d\n", bytes, FONT_CLASSIC_SIZE);
    bytes += f->WriteUnsignedInt(WIDE_FONT_MAGIC);
    bytes += f->WriteUnsignedInt(WIDE_FONT_VERSION);
    bytes += f->WriteInt(p.textures);
    bytes += f->WriteInt(p.width);
    bytes += f->WriteInt(p.width);
    bytes += f->WriteInt(static_cast<int>(indexes.size()));
    for (int index : indexes) {
        bytes += f->WriteInt(index);
    }
    bytes += f->WriteInt(p.placed);
    for (int i = 0; i < p.placed; i++) {
        WriteGlyph(f, p.glyphs[i], i);
    }
    bytes += p.placed * FONT_GLYPH_RECORD_SIZE;
    common->Printf("Export font: bytes=%d\n", bytes);
    fileSystem->CloseFile(f);
}

// Loads and renders the glyph of one code; false when it has none.
bool LoadCodeGlyph(FT_Library library, FT_Face face, FT_ULong code, glyphInfo_t& glyph, fontBitmap_t& bitmap) {
    memset(&glyph, 0, sizeof(glyph));
    if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), 0) != 0) {
        return false;
    }
    return R_RenderFontGlyph(library, face->glyph, glyph, bitmap);
}

// Metrics are in 1/64 pixel. The top is rounded up and the bottom down, as in R_RenderFontGlyph,
// so both agree on the height. A bearing of 600 and a height of 700 give top 640 and bottom -128,
// which is 12 rows.
int GlyphPixelHeight(const FT_Glyph_Metrics& m) {
    const FT_Pos bottom = (m.horiBearingY - m.height) & ~63;
    const FT_Pos top = (m.horiBearingY + 63) & ~63;
    return static_cast<int>((top - bottom) / 64);
}

// Exports one point size; any failure before packing only warns and leaves no files for that size.
// The face is not released here but with the library in R_ExportFont. At 72 dpi a point equals a
// pixel.
void ExportSize(FT_Library library, const uint8_t* font, int fontLength, int pointSize, int width, const char* dir,
                const char* language) {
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
    std::vector<FT_ULong> codes;
    FT_ULong largest = 0;
    int maxHeight = 0;
    FT_UInt glyphIndex = 0;
    // The walk ends when FreeType returns glyph index 0. Dropping codes above FONT_MAX_CODE also
    // bounds the index table, which has an entry for every code up to the largest kept.
    for (FT_ULong code = FT_Get_First_Char(face, &glyphIndex); glyphIndex != 0;
         code = FT_Get_Next_Char(face, code, &glyphIndex)) {
        if (code > FONT_MAX_CODE) {
            continue;
        }
        codes.push_back(code);
        if (code > largest) {
            largest = code;
        }
        // The height comes from the metrics alone: rasterising here would only be thrown away.
        if (FT_Load_Glyph(face, FT_Get_Char_Index(face, code), 0) == 0) {
            const int height = GlyphPixelHeight(face->glyph->metrics);
            if (height > maxHeight) {
                maxHeight = height;
            }
        }
    }
    if (codes.empty()) {
        common->Warning("Export font: get 0 character codes.");
        return;
    }
    common->Printf("Export font: char count=%u, max charcode=%u, max height=%d\n", static_cast<unsigned>(codes.size()),
                   static_cast<unsigned>(largest), maxHeight);
    common->Printf("Export font: export font file to '%s/%s'\n", dir, language);

    fontPacker_t p;
    p.width = width;
    p.dir = dir;
    p.pointSize = pointSize;
    p.coverage.assign(static_cast<size_t>(width) * width, 0);
    p.rgba.assign(static_cast<size_t>(width) * width * 4, 0);
    // Starting from the tallest glyph gives every row the same height, whatever order the glyphs
    // come in.
    p.rowHeight = maxHeight;
    // Room for every code, since PlaceGlyph stores by number without growing the list; the unused
    // tail is cut after packing.
    p.glyphs.resize(codes.size());
    std::vector<int> indexes(largest + 1, -1);
    glyphInfo_t glyph;
    fontBitmap_t bitmap;
    for (FT_ULong code : codes) {
        if (!LoadCodeGlyph(library, face, code, glyph, bitmap)) {
            continue;
        }
        // The advance is cut to whole pixels, then one is added: 655 / 64 gives 10, stored as 11.
        glyph.xSkip = static_cast<int>(face->glyph->advance.x >> 6) + 1;
        // A glyph larger than a whole texture would write outside the coverage image.
        if (glyph.pitch + 1 >= width || glyph.height + 2 >= width - 1) {
            common->Warning("Export font: glyph of code %u (%i x %i) does not fit a %i texture, skipped",
                            static_cast<unsigned>(code), glyph.pitch, glyph.height, width);
            continue;
        }
        // Must come before PlaceGlyph, which advances p.placed. Skipped codes keep -1.
        indexes[code] = p.placed;
        PlaceGlyph(p, glyph, bitmap);
    }
    // The last texture is still unwritten and its glyphs unnamed, so this has to happen before the
    // data file is written.
    FinishTexture(p);
    common->Printf("Export font: index=%d, read=%d, total=%d, texture=%d.\n", static_cast<int>(indexes.size()),
                   p.placed, static_cast<int>(codes.size()), p.textures);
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
    // Text that is not a number yields 0 and is turned away by the check below.
    const int width = atoi(args.Argc() > 4 ? args.Argv(4) : "256");
    if (width <= 255) {
        common->Warning("Export font width must >= 256!");
        return;
    }
    R_ExportFont(args.Argv(1), folder[0] ? folder : nullptr, language.c_str(), width);
}

}  // namespace

// Renders the loaded glyph into a bitmap that owns its pixels and fills in the glyph's measures.
// Position, texture coordinates, material name and advance are left to the callers.
bool R_RenderFontGlyph(FT_Library library, FT_GlyphSlot slot, glyphInfo_t& glyph, fontBitmap_t& bitmap) {
    const FT_Glyph_Metrics& m = slot->metrics;
    const FT_Pos left = m.horiBearingX & ~63;
    const FT_Pos right = (m.horiBearingX + m.width + 63) & ~63;
    const FT_Pos bottom = (m.horiBearingY - m.height) & ~63;
    const FT_Pos top = (m.horiBearingY + 63) & ~63;
    const int width = static_cast<int>((right - left) / 64);
    const int height = static_cast<int>((top - bottom) / 64);
    // Rounded up to a multiple of 4: a width of 9 gives 12.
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
        // Moves the lower left corner of the rounded box to the origin, where the target bitmap
        // begins.
        FT_Outline_Translate(&slot->outline, -left, -bottom);
        // An empty outline, such as a space, is not rasterised but still succeeds, so the code
        // keeps its advance.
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
        // Asked of the result, because a glyph that is already a bitmap keeps its own pixel
        // format.
        bitmap.mono = b.pixel_mode == FT_PIXEL_MODE_MONO;
        // Copied because the slot's bitmap is replaced by the next glyph loaded.
        bitmap.data.assign(b.buffer, b.buffer + static_cast<size_t>(bitmap.rows) * bitmap.pitch);
    }
    glyph.height = height;
    glyph.top = static_cast<int>(m.horiBearingY >> 6) + 1;
    // Stays in 1/64 pixel, while the other measures are whole pixels.
    glyph.bottom = static_cast<int>(bottom);
    glyph.pitch = pitch;
    return true;
}

bool R_ExportFont(const char* fontPath, const char* folder, const char* language, int width) {
    // Drops a leading "fonts/" in any case, as the path built below adds its own.
    if (folder && vxStr::CompareNoCaseN(folder, "fonts/", 6) == 0) {
        folder += 6;
    }
    // Smaller widths are raised here, while one such as 300 is refused by the next check.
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
    // Folder "cjk" with language "english" gives "fonts/english/cjk". The folder can be empty here
    // even when one was passed, after its prefix is dropped.
    const vxStr dir = folder && folder[0] ? FormatTempString("fonts/%s/%s", language, folder)
                                          : FormatTempString("fonts/%s", language);
    for (int size : EXPORT_SIZES) {
        common->Printf("Export point size %d......\n", size);
        ExportSize(library, static_cast<const uint8_t*>(buffer), length, size, width, dir.c_str(), language);
    }
    if (library) {
        FT_Done_FreeType(library);  // also releases the faces
    }
    // FreeType reads a memory face straight from this buffer, so it is freed only after the
    // library and its faces are gone.
    fileSystem->FreeFile(buffer);
    common->Printf("Export font file done(font=%s, type=%s, language=%s, texture width=%d).\n", fontPath, type,
                   language, width);
    return true;
}

void R_RegisterFontCommands() {
    cmdSystem->AddCommand("exportFont", ExportFont_f, CMDF_RENDERER,
                          "Convert ttf/ttc font file to VORN3 wide character font file");
}
