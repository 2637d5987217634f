// Registering a font: the three point sizes of a classic font, each from its own file with an
// optional wide-character extension, the glyph materials and the size maxima.
#include <cstring>

#include "core/lib/Heap.h"
#include "core/lib/Str.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "renderer/Material.h"
#include "renderer/world/FontLocal.h"
#include "renderer/world/RenderSystemLocal.h"

static const float GUI_SORT = -2.0f;

// A read that doesn't fit moves position to the end, so later reads fail too and don't pick up
// misaligned bytes: with 3 bytes left this gives 0, and so does a UInt16 after it. There is no
// error result, so callers check the length first where a zero would matter.
uint32_t vxFontReader::UInt32() {
    if (!Has(4)) {
        position = length;
        return 0;
    }
    const uint32_t value = ReadLittleUInt32(data + position);
    position += 4;
    return value;
}

uint16_t vxFontReader::UInt16() {
    if (!Has(2)) {
        position = length;
        return 0;
    }
    const uint16_t value = ReadLittleUInt16(data + position);
    position += 2;
    return value;
}

// The bits are taken exactly as stored, NaN included, so callers have to check the range
// themselves. A failed read gives 0.
float vxFontReader::Float() {
    const uint32_t bits = UInt32();
    float value;
    memcpy(&value, &bits, sizeof(value));
    return value;
}

// The pointer leads into the reader's own data and is good only as long as the file buffer is.
const uint8_t* vxFontReader::Bytes(int count) {
    if (!Has(count)) {
        position = length;
        return nullptr;
    }
    const uint8_t* p = data + position;
    position += count;
    return p;
}

// A metric past the bound is clamped to it; false when one was.
static bool BoundGlyphMetric(int& metric) {
    if (metric > FONT_MAX_GLYPH_METRIC) {
        metric = FONT_MAX_GLYPH_METRIC;
        return false;
    }
    if (metric < -FONT_MAX_GLYPH_METRIC) {
        metric = -FONT_MAX_GLYPH_METRIC;
        return false;
    }
    return true;
}

// Consumes 80 bytes in file order: seven integers, four floats, four skipped bytes and a 32-byte
// name. The result tells whether the sizes were in range, not whether the record was complete;
// fields past the end of the data read as zero and the name is then empty. FinishGlyph sets the
// material later.
bool R_ReadFontGlyph(vxFontReader& reader, glyphInfo_t& glyph) {
    glyph.height = reader.Int32();
    glyph.top = reader.Int32();
    glyph.bottom = reader.Int32();
    glyph.pitch = reader.Int32();
    glyph.xSkip = reader.Int32();
    glyph.imageWidth = reader.Int32();
    glyph.imageHeight = reader.Int32();
    // Text widths add these up and widgets multiply them: a bounded glyph keeps that in range.
    bool inRange = true;
    for (int* metric : {&glyph.height, &glyph.top, &glyph.bottom, &glyph.pitch, &glyph.xSkip, &glyph.imageWidth,
                        &glyph.imageHeight}) {
        // The call must stand before inRange: the other way round, && would skip it after the
        // first bad metric and leave the remaining ones unclamped.
        inRange = BoundGlyphMetric(*metric) && inRange;
    }
    glyph.s = reader.Float();
    glyph.t = reader.Float();
    glyph.s2 = reader.Float();
    glyph.t2 = reader.Float();
    reader.Skip(4);
    glyph.glyph = nullptr;
    memset(glyph.materialName, 0, sizeof(glyph.materialName));
    const uint8_t* stored = reader.Bytes(32);
    if (!stored) {
        return inRange;
    }
    // The stored field need not be terminated, and a name shorter than the dropped prefix is
    // empty rather than whatever follows its terminator.
    if (memchr(stored, 0, FONT_NAME_DROPPED)) {
        return inRange;
    }
    const int kept = 32 - FONT_NAME_DROPPED;
    int n = 0;
    while (n < kept && stored[FONT_NAME_DROPPED + n] != 0) {
        n++;
    }
    // The copy brings no terminator; the zeroes written above end the name.
    memcpy(glyph.materialName, stored + FONT_NAME_DROPPED, n);
    return inRange;
}

void R_WarnFontGlyphsOutOfRange(const char* path, int count) {
    if (count > 0) {
        common->Warning("RegisterFont: '%s' has %d glyphs with sizes beyond %d pixels; they are clamped.\n", path,
                        count, FONT_MAX_GLYPH_METRIC);
    }
}

// Frees whatever the two pointers hold, so they must be null or owned by this size alone.
// LoadClassicSize nulls them before RegisterWideFont gets here, and a size whose table was shared
// by ShareEqualIndexTables must not be passed in.
static void ClearWideTables(fontInfo_t& font) {
    Mem_Free(font.indexTable);
    Mem_Free(font.extraGlyphs);
    font.indexTable = nullptr;
    font.extraGlyphs = nullptr;
    font.indexCount = 0;
    font.extraGlyphCount = 0;
}

// Reads the extension behind the classic part: a header, the table from character code to glyph
// number, the glyph count and the glyphs. Each count is checked against the bytes left before
// memory is allocated for it. On false both tables are empty, and the font is left with its basic
// glyphs.
bool RegisterWideFont(fontInfo_t& font, vxFontReader& reader, const char* path) {
    ClearWideTables(font);
    if (!reader.Has(20)) {
        common->Warning("RegisterWideFont: '%s' is truncated in its header.\n", path);
        return false;
    }
    const uint32_t magic = reader.UInt32();
    const uint32_t version = reader.UInt32();
    const int files = reader.Int32();
    const int width = reader.Int32();
    const int height = reader.Int32();
    common->Printf("RegisterWideFont: magic=%d, version=%x, files=%d, size=%d x %d.\n", static_cast<int>(magic),
                   version, files, width, height);
    if (magic != WIDE_FONT_MAGIC) {
        common->Warning("RegisterWideFont: new font file magic is wrong: File(%u) != System(%u).\n", magic,
                        WIDE_FONT_MAGIC);
        return false;
    }
    if (version > WIDE_FONT_VERSION) {
        common->Warning("RegisterWideFont: new font file version is wrong: File(%x) != System(%x).\n", version,
                        WIDE_FONT_VERSION);
        return false;
    }
    if (!reader.Has(4)) {
        common->Warning("RegisterWideFont: '%s' is truncated before its index count.\n", path);
        return false;
    }
    const int numIndexes = reader.Int32();
    common->Printf("RegisterWideFont: read %d indexes.\n", numIndexes);
    if (numIndexes == 0) {
        return false;
    }
    // Codes stop at the last Unicode code point, and the table must be in the file.
    if (numIndexes < 0 || static_cast<uint32_t>(numIndexes) > FONT_MAX_CODE + 1) {
        common->Warning("RegisterWideFont: '%s' has a bad index count %d.\n", path, numIndexes);
        return false;
    }
    // The extra 4 bytes are the glyph count behind the table. The limit above keeps the product
    // small: 1114112 * 4 + 4 is 4456452, well inside an int.
    if (!reader.Has(numIndexes * 4 + 4)) {
        common->Warning("RegisterWideFont: '%s' is truncated in its index table (%d indexes).\n", path, numIndexes);
        return false;
    }
    font.indexTable = static_cast<int*>(Mem_Alloc(numIndexes * static_cast<int>(sizeof(int))));
    for (int i = 0; i < numIndexes; i++) {
        // Entries are stored unchecked, so code that uses one must test it against extraGlyphCount
        // first, as LoadClassicSize does.
        font.indexTable[i] = reader.Int32();
    }
    font.indexCount = numIndexes;
    const int numGlyphs = reader.Int32();
    common->Printf("RegisterWideFont: read %d glyphs.\n", numGlyphs);
    if (numGlyphs == 0) {
        ClearWideTables(font);
        return false;
    }
    // Dividing the remaining bytes avoids the overflow that multiplying a huge count by the record
    // size could cause.
    if (numGlyphs < 0 || numGlyphs > reader.Remaining() / FONT_GLYPH_RECORD_SIZE) {
        common->Warning("RegisterWideFont: '%s' has a bad glyph count %d for its %d remaining bytes.\n", path,
                        numGlyphs, reader.Remaining());
        ClearWideTables(font);
        return false;
    }
    font.extraGlyphs = static_cast<glyphInfo_t*>(Mem_Alloc(numGlyphs * static_cast<int>(sizeof(glyphInfo_t))));
    int outOfRange = 0;
    for (int i = 0; i < numGlyphs; i++) {
        outOfRange += R_ReadFontGlyph(reader, font.extraGlyphs[i]) ? 0 : 1;
    }
    R_WarnFontGlyphsOutOfRange(path, outOfRange);
    font.extraGlyphCount = numGlyphs;
    return true;
}

// Gives the glyph its material and counts it toward the size's maxima.
static void FinishGlyph(const char* fontName, glyphInfo_t& glyph, int& maxHeight, int& maxWidth) {
    // A code the font has no picture for names no texture: looking it up would make a default
    // material and image named after the font's folder.
    glyph.glyph = nullptr;
    if (glyph.materialName[0]) {
        const vxStr materialName = FormatTempString("%s/%s", fontName, glyph.materialName);
        glyph.glyph = declManager->FindMaterial(materialName.c_str(), true);
    }
    if (glyph.glyph) {
        glyph.glyph->SetSort(GUI_SORT);
    }
    if (glyph.height > maxHeight) {
        maxHeight = glyph.height;
    }
    // The width maximum comes from xSkip, not from imageWidth.
    if (glyph.xSkip > maxWidth) {
        maxWidth = glyph.xSkip;
    }
}

// Loads one size and its maxima from one file. The buffer is freed on every way out; by then the
// metrics and names have been copied into the font, which keeps no pointer into the file.
static bool LoadClassicSize(const char* fontName, int pointSize, fontInfo_t& font, int& maxHeight, int& maxWidth) {
    const vxStr path = FormatTempString("%s/fontImage_%i.dat", fontName, pointSize);
    vxStr::Copynz(font.name, path.c_str(), sizeof(font.name));
    void* buffer = nullptr;
    const int length = fileSystem->ReadFile(path.c_str(), &buffer, nullptr);
    if (length < 1 || !buffer) {
        if (buffer) {
            fileSystem->FreeFile(buffer);
        }
        common->Warning("RegisterFont: couldn't find font: '%s'", path.c_str());
        return false;
    }
    if (length < FONT_CLASSIC_SIZE) {
        common->Warning("RegisterFont: font file '%s' is truncated (%d bytes, %d needed).\n", path.c_str(), length,
                        FONT_CLASSIC_SIZE);
        fileSystem->FreeFile(buffer);
        return false;
    }
    vxFontReader reader(static_cast<const uint8_t*>(buffer), length);
    int outOfRange = 0;
    for (glyphInfo_t& glyph : font.glyphs) {
        outOfRange += R_ReadFontGlyph(reader, glyph) ? 0 : 1;
    }
    R_WarnFontGlyphsOutOfRange(path.c_str(), outOfRange);
    font.glyphScale = reader.Float();
    // Every size is drawn as the 48-point one; the writer stores 48 / size.
    if (!(font.glyphScale > 0.0f && font.glyphScale <= FONT_MAX_GLYPH_SCALE)) {
        const float written = 48.0f / static_cast<float>(pointSize);
        common->Warning("RegisterFont: '%s' has a glyph scale of %g; %g is used.\n", path.c_str(),
                        static_cast<double>(font.glyphScale), static_cast<double>(written));
        font.glyphScale = written;
    }
    reader.Skip(64);
    font.indexCount = 0;
    font.indexTable = nullptr;
    font.extraGlyphCount = 0;
    font.extraGlyphs = nullptr;

    if (length > FONT_WIDE_HEADER_END) {
        common->DeveloperPrintf("Font '%s (%d)' is new format.\n", fontName, pointSize);
        // The result can be ignored: after a failure indexCount is 0, the first loop below does
        // nothing and the basic glyphs are still finished.
        RegisterWideFont(font, reader, path.c_str());
    } else {
        common->DeveloperPrintf("Font '%s (%d)' is old format.\n", fontName, pointSize);
    }

    maxHeight = 0;
    maxWidth = 0;
    for (int i = 0; i < font.indexCount; i++) {
        // Several codes may name the same glyph, which is then finished again with the same
        // outcome. Numbers outside the array are passed over: with 100 extra glyphs, both -1 and
        // 100 are skipped.
        const int number = font.indexTable[i];
        if (number >= 0 && number < font.extraGlyphCount) {
            FinishGlyph(fontName, font.extraGlyphs[number], maxHeight, maxWidth);
        }
    }
    // Glyph 255 is read but never drawn from the basic table.
    for (int i = 0; i < 255; i++) {
        FinishGlyph(fontName, font.glyphs[i], maxHeight, maxWidth);
    }
    fileSystem->FreeFile(buffer);
    return true;
}

// The sizes of a font cover the same characters, so their index tables (256 KB each for the
// whole Basic Multilingual Plane) are mostly equal: the sizes then share the first copy, which
// FreeWideFontTables frees once.
static void ShareEqualIndexTables(fontInfo_t* const sizes[3]) {
    for (int i = 1; i < 3; i++) {
        for (int j = 0; j < i; j++) {
            fontInfo_t& size = *sizes[i];
            const fontInfo_t& earlier = *sizes[j];
            // Equal counts are required before memcmp, so neither table is read past its end, and
            // the pointer test keeps a table that is already shared from being freed. If all three
            // match, medium and large end up on small's table; if only medium and large match,
            // large takes medium's.
            if (size.indexTable && earlier.indexTable && size.indexTable != earlier.indexTable &&
                size.indexCount == earlier.indexCount &&
                memcmp(size.indexTable, earlier.indexTable, static_cast<size_t>(size.indexCount) * sizeof(int)) == 0) {
                Mem_Free(size.indexTable);
                size.indexTable = earlier.indexTable;
                break;
            }
        }
    }
}

bool vxRenderSystemLocal::RegisterFont(const char* fontName, fontInfoEx_t& font) {
    // Only a match at position 0 counts, so a name with the prefix further in is still loaded as a
    // classic font.
    if (vxStr::FindText(fontName, "newfonts/", true, 0) == 0) {
        return R_LoadPackedFont(fontName, font);
    }
    memset(&font, 0, sizeof(font));
    static const int pointSizes[3] = {12, 24, 48};
    fontInfo_t* sizes[3] = {&font.fontInfoSmall, &font.fontInfoMedium, &font.fontInfoLarge};
    int* maxima[3][2] = {{&font.maxHeightSmall, &font.maxWidthSmall},
                         {&font.maxHeightMedium, &font.maxWidthMedium},
                         {&font.maxHeightLarge, &font.maxWidthLarge}};
    for (int i = 0; i < 3; i++) {
        // One size that can't be loaded fails the whole font, and the sizes after it are not
        // tried.
        if (!LoadClassicSize(fontName, pointSizes[i], *sizes[i], *maxima[i][0], *maxima[i][1])) {
            return false;
        }
    }
    ShareEqualIndexTables(sizes);
    return true;
}

void R_ShutdownFonts() {}
