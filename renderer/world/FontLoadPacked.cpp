// The packed font format under "newfonts/": one file of glyph records and character codes for
// all three sizes, drawn from one texture at scales 4, 2 and 1.
#include <cstring>

#include "core/lib/Heap.h"
#include "core/lib/Str.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "renderer/Material.h"
#include "renderer/images/ImageBimage.h"
#include "renderer/world/FontLocal.h"

namespace {

// Reads one packed file of 48 point glyphs and builds the small, medium and large fonts from it by
// dividing the metrics by 4, 2 and 1. R_LoadPackedFont gathers the records, the material, the
// largest extents and the texture size first, and changes the caller's font only after the checks
// have passed. FillPackedSize then makes each size's tables, which belong to the font, while the
// file's own arrays are freed on return.
const int PACKED_SIZES = 3;
// Runs in step with packedScales: point size times scale is 48 in each pair.
const int packedPointSizes[PACKED_SIZES] = {12, 24, 48};
const int packedScales[PACKED_SIZES] = {4, 2, 1};

// Owns both arrays, so it is passed by reference; a copy would free them twice. A read that fails
// early leaves them null, and Mem_Free has to accept that.
struct packedFile_t {
    int numGlyphs = 0;
    packedGlyph_t* glyphs = nullptr;
    uint32_t* codes = nullptr;

    ~packedFile_t() {
        Mem_Free(glyphs);
        Mem_Free(codes);
    }
};

// The whole file through the file system, released when the object goes.
struct fontFileBuffer_t {
    void* data = nullptr;
    int length = -1;

    explicit fontFileBuffer_t(const char* path) { length = fileSystem->ReadFile(path, &data, nullptr); }
    ~fontFileBuffer_t() {
        if (data) {
            fileSystem->FreeFile(data);
        }
    }
    // An empty file counts as missing.
    bool Found() const { return length > 0 && data; }
};

bool ReadPackedFile(const char* path, packedFile_t& packed) {
    fontFileBuffer_t file(path);
    if (!file.Found()) {
        return false;
    }
    vxFontReader reader(static_cast<const uint8_t*>(file.data), file.length);
    if (reader.UInt32() != PACKED_FONT_MAGIC) {
        common->Warning("Wrong version in %s", path);
        return false;
    }
    // These values are not used, but each read moves the reader on to the glyph count.
    reader.UInt16();  // point size
    reader.UInt16();  // ascender
    reader.UInt16();  // descender
    const int numGlyphs = reader.UInt16();
    // The count comes from 16 bits, so this sum stays far inside an int. Checking it here lets the
    // loops below read without testing for the end.
    const int needed = PACKED_FONT_HEADER_SIZE + numGlyphs * (PACKED_GLYPH_SIZE + 4);
    if (file.length < needed) {
        common->Warning("R_LoadPackedFont: '%s' is truncated (%d bytes, %d needed for %d glyphs).\n", path, file.length,
                        needed, numGlyphs);
        return false;
    }
    packed.numGlyphs = numGlyphs;
    packed.glyphs = static_cast<packedGlyph_t*>(Mem_Alloc(numGlyphs * static_cast<int>(sizeof(packedGlyph_t))));
    packed.codes = static_cast<uint32_t*>(Mem_Alloc(numGlyphs * static_cast<int>(sizeof(uint32_t))));
    for (int i = 0; i < numGlyphs; i++) {
        packedGlyph_t& g = packed.glyphs[i];
        g.width = reader.Byte();
        g.height = reader.Byte();
        // Both bytes are signed: 0xFE is read as -2.
        g.top = static_cast<int8_t>(reader.Byte());
        g.left = static_cast<int8_t>(reader.Byte());
        g.xSkip = reader.Byte();
        g.pad = reader.Byte();
        g.s = reader.UInt16();
        g.t = reader.UInt16();
    }
    int beyond = 0;
    // The codes follow the records as a separate array in the same order, so codes[i] belongs to
    // glyphs[i]. A code beyond the limit keeps its place, and FillPackedSize passes over it.
    for (int i = 0; i < numGlyphs; i++) {
        packed.codes[i] = reader.UInt32();
        if (packed.codes[i] > FONT_MAX_CODE) {
            beyond++;
        }
    }
    if (beyond > 0) {
        common->Warning("R_LoadPackedFont: '%s' has %d glyphs with character codes beyond 0x%X; they are left out.\n",
                        path, beyond, FONT_MAX_CODE);
    }
    return true;
}

// The largest height and advance of the 256 records of an old_ file; false when it is missing.
bool ReadOldMaxima(const char* fontName, int pointSize, int& maxHeight, int& maxWidth) {
    const vxStr path = FormatTempString("%s/old_%d.dat", fontName, pointSize);
    fontFileBuffer_t file(path.c_str());
    if (!file.Found()) {
        return false;
    }
    if (file.length < FONT_GLYPH_RECORDS_SIZE) {
        common->Warning(
            "R_LoadPackedFont: '%s' is truncated (%d bytes, %d needed); the packed glyphs size the "
            "font.\n",
            path.c_str(), file.length, FONT_GLYPH_RECORDS_SIZE);
        return false;
    }
    vxFontReader reader(static_cast<const uint8_t*>(file.data), file.length);
    maxHeight = 0;
    maxWidth = 0;
    int outOfRange = 0;
    for (int i = 0; i < 256; i++) {
        glyphInfo_t glyph;
        outOfRange += R_ReadFontGlyph(reader, glyph) ? 0 : 1;
        if (glyph.height > maxHeight) {
            maxHeight = glyph.height;
        }
        if (glyph.xSkip > maxWidth) {
            maxWidth = glyph.xSkip;
        }
    }
    R_WarnFontGlyphsOutOfRange(path.c_str(), outOfRange);
    return true;
}

// Expects a zeroed font, since codes without a glyph are not written in the basic table.
void FillPackedSize(const packedFile_t& packed, int scale, int width, int height, const vxMaterial* material,
                    fontInfo_t& font) {
    font.glyphScale = static_cast<float>(scale);
    // The basic table takes the first glyph of each code; 255 stays empty.
    int first[255];
    for (int& number : first) {
        number = -1;
    }
    // Walking backwards lets the lowest record win: if records 5 and 9 share a code, 9 is stored
    // first and 5 replaces it.
    for (int i = packed.numGlyphs - 1; i >= 0; i--) {
        if (packed.codes[i] < 255) {
            first[packed.codes[i]] = i;
        }
    }
    for (int code = 0; code < 255; code++) {
        if (first[code] >= 0) {
            R_ConvertPackedGlyph(packed.glyphs[first[code]], scale, width, height, material, font.glyphs[code]);
        }
    }
    uint32_t largest = 0;
    for (int i = 0; i < packed.numGlyphs; i++) {
        // Codes beyond the limit are ignored here, as a single one would otherwise set the size of
        // the index table.
        if (packed.codes[i] <= FONT_MAX_CODE && packed.codes[i] > largest) {
            largest = packed.codes[i];
        }
    }
    // Never less than one entry, so a file without glyphs still gets a table holding a single -1.
    font.indexCount = packed.numGlyphs > 0 ? static_cast<int>(largest) + 1 : 1;
    font.indexTable = static_cast<int*>(Mem_Alloc(font.indexCount * static_cast<int>(sizeof(int))));
    for (int i = 0; i < font.indexCount; i++) {
        font.indexTable[i] = -1;
    }
    // Walking forwards, the last record of a shared code wins here: with 5 and 9 the wide table
    // points to 9. Record numbers equal positions in extraGlyphs, which is why that array keeps
    // the records with codes beyond the limit.
    for (int i = 0; i < packed.numGlyphs; i++) {
        if (packed.codes[i] <= FONT_MAX_CODE) {
            font.indexTable[packed.codes[i]] = i;
        }
    }
    font.extraGlyphCount = packed.numGlyphs;
    font.extraGlyphs = static_cast<glyphInfo_t*>(Mem_Alloc(packed.numGlyphs * static_cast<int>(sizeof(glyphInfo_t))));
    for (int i = 0; i < packed.numGlyphs; i++) {
        R_ConvertPackedGlyph(packed.glyphs[i], scale, width, height, material, font.extraGlyphs[i]);
    }
}

}  // namespace

// Divides the metrics by the scale but leaves the texture coordinates at full size, as all sizes
// draw the same texels. Division drops the fraction: height 37 and top 30 at scale 4 give 9 and 7,
// so bottom is -2.
void R_ConvertPackedGlyph(const packedGlyph_t& packed, int scale, int width, int height, const vxMaterial* material,
                          glyphInfo_t& glyph) {
    memset(&glyph, 0, sizeof(glyph));
    glyph.height = packed.height / scale;
    glyph.top = packed.top / scale;
    glyph.bottom = glyph.top - glyph.height;
    glyph.pitch = (packed.width + packed.left) / scale;
    glyph.xSkip = packed.xSkip / scale;
    glyph.imageWidth = packed.width / scale;
    glyph.imageHeight = packed.height / scale;
    glyph.glyph = material;
    // The rectangle is widened by half a texel on each side. With s 100, width 20 and a 512
    // texture it runs from 99.5 / 512 to 120.5 / 512.
    glyph.s = (packed.s - 0.5f) / width;
    glyph.t = (packed.t - 0.5f) / height;
    glyph.s2 = (packed.s + packed.width + 0.5f) / width;
    glyph.t2 = (packed.t + packed.height + 0.5f) / height;
}

bool R_LoadPackedFont(const char* name, fontInfoEx_t& font) {
    const vxStr path = FormatTempString("%s/48.dat", name);
    packedFile_t packed;
    if (!ReadPackedFile(path.c_str(), packed)) {
        return false;
    }
    vxStr materialName = path;
    materialName.SetFileExtension("bimage");
    const vxMaterial* material = declManager->FindMaterial(materialName.c_str(), true);
    if (material) {
        material->SetSort(-2.0f);
    }

    int maxHeight[PACKED_SIZES];
    int maxWidth[PACKED_SIZES];
    for (int i = 0; i < PACKED_SIZES; i++) {
        if (ReadOldMaxima(name, packedPointSizes[i], maxHeight[i], maxWidth[i])) {
            // Brought up to 48 point units, because the results are scaled down again below: 11 at
            // 12 points becomes 44, and 44 * 0.25 is 11. The packed glyphs used otherwise are in
            // those units already.
            maxHeight[i] *= packedScales[i];
            maxWidth[i] *= packedScales[i];
            continue;
        }
        maxHeight[i] = 0;
        maxWidth[i] = 0;
        for (int g = 0; g < packed.numGlyphs; g++) {
            if (packed.glyphs[g].height > maxHeight[i]) {
                maxHeight[i] = packed.glyphs[g].height;
            }
            if (packed.glyphs[g].xSkip > maxWidth[i]) {
                maxWidth[i] = packed.glyphs[g].xSkip;
            }
        }
    }

    int width = 0;
    int height = 0;
    if (!vxBinaryImage::ReadGenerated(materialName.c_str(), &width, &height)) {
        return false;
    }
    // The texture size divides every texture coordinate.
    if (width < 1 || height < 1) {
        common->Warning("R_LoadPackedFont: '%s' has a texture of %d x %d.\n", materialName.c_str(), width, height);
        return false;
    }

    // Done after the last check, so a failed load leaves the caller's font as it was. Tables the
    // font already holds are not freed here, so it must not own any.
    memset(&font, 0, sizeof(font));
    font.maxHeightSmall = static_cast<int>(maxHeight[0] * 0.25f);
    font.maxWidthSmall = static_cast<int>(maxWidth[0] * 0.25f);
    font.maxHeightMedium = static_cast<int>(maxHeight[1] * 0.5f);
    font.maxWidthMedium = static_cast<int>(maxWidth[1] * 0.5f);
    font.maxHeightLarge = maxHeight[2];
    font.maxWidthLarge = maxWidth[2];
    // The order must match packedScales, small to large.
    fontInfo_t* sizes[PACKED_SIZES] = {&font.fontInfoSmall, &font.fontInfoMedium, &font.fontInfoLarge};
    for (int i = 0; i < PACKED_SIZES; i++) {
        FillPackedSize(packed, packedScales[i], width, height, material, *sizes[i]);
    }
    return true;
}
