// The font file readers behind RegisterFont: the layouts of the classic, wide and packed
// formats and a reader that keeps every read inside the file it was given.
#ifndef VX_RENDERER_WORLD_FONTLOCAL_H
#define VX_RENDERER_WORLD_FONTLOCAL_H

#include <cstdint>

#include "renderer/Font.h"

const int FONT_GLYPH_RECORD_SIZE = 80;
const int FONT_GLYPH_RECORDS_SIZE = 256 * FONT_GLYPH_RECORD_SIZE;  // 20480
const int FONT_CLASSIC_SIZE = FONT_GLYPH_RECORDS_SIZE + 4 + 64;    // 20548
const int FONT_WIDE_HEADER_END = FONT_CLASSIC_SIZE + 20;           // 20568
const int FONT_NAME_DROPPED = 6;                                   // the writer stores names that begin with "fonts/"
const uint32_t FONT_MAX_CODE = 0x10FFFF;
// Glyph sizes past this (no font texture is that large) are clamped as the file is read, and
// glyph scales outside (0, FONT_MAX_GLYPH_SCALE] replaced.
const int FONT_MAX_GLYPH_METRIC = 4096;
const float FONT_MAX_GLYPH_SCALE = 64.0f;

const uint32_t WIDE_FONT_MAGIC = ('v' << 24) | ('x' << 16) | ('t' << 8) | 'f';
const uint32_t WIDE_FONT_VERSION = 0x10001;
const uint32_t PACKED_FONT_MAGIC = ('v' << 24) | ('x' << 16) | ('f' << 8) | 42;
const int PACKED_FONT_HEADER_SIZE = 12;
const int PACKED_GLYPH_SIZE = 10;

struct packedGlyph_t {
    uint8_t width;
    uint8_t height;
    int8_t top;
    int8_t left;
    uint8_t xSkip;
    uint8_t pad;
    uint16_t s;
    uint16_t t;
};

// Little-endian values from a file held in memory; a read past the end fails and yields 0.
class vxFontReader {
public:
    vxFontReader(const uint8_t* bytes, int size) : data(bytes), length(size) {}
    bool Has(int count) const { return count >= 0 && count <= length - position; }
    int Remaining() const { return length - position; }
    int Position() const { return position; }
    void Skip(int count) { position = Has(count) ? position + count : length; }
    uint32_t UInt32();
    int32_t Int32() { return static_cast<int32_t>(UInt32()); }
    uint16_t UInt16();
    float Float();
    uint8_t Byte() { return Has(1) ? data[position++] : 0; }
    const uint8_t* Bytes(int count);

private:
    const uint8_t* data;
    int length;
    int position = 0;
};

// One 80-byte glyph record; the stored texture name loses its first characters ("fonts/").
// False when a size was out of range and clamped.
bool R_ReadFontGlyph(vxFontReader& reader, glyphInfo_t& glyph);
// The one warning for a file's clamped glyphs, when there were any.
void R_WarnFontGlyphsOutOfRange(const char* path, int count);
// The wide-character extension that follows the classic part of the file being read.
bool RegisterWideFont(fontInfo_t& font, vxFontReader& reader, const char* path);
bool R_LoadPackedFont(const char* name, fontInfoEx_t& font);
void R_ConvertPackedGlyph(const packedGlyph_t& packed, int scale, int width, int height, const vxMaterial* material,
                          glyphInfo_t& glyph);

#endif
