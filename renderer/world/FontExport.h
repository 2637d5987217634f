// Turning a TrueType font into the engine's font files ("exportFont").
#ifndef VX_RENDERER_WORLD_FONTEXPORT_H
#define VX_RENDERER_WORLD_FONTEXPORT_H

#include <cstdint>
#include <vector>

#include "renderer/Font.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_GlyphSlotRec_* FT_GlyphSlot;

// An 8-bit coverage bitmap, or a 1-bit one (mono) of a font without outlines.
struct fontBitmap_t {
    int rows = 0;
    int width = 0;
    int pitch = 0;  // bytes per row
    bool mono = false;
    std::vector<uint8_t> data;
};

// Renders the slot's glyph and fills the glyph's height, top, bottom and pitch; false when
// FreeType cannot render it.
bool R_RenderFontGlyph(FT_Library library, FT_GlyphSlot slot, glyphInfo_t& glyph, fontBitmap_t& bitmap);
// Writes the three sizes of fonts/<language>[/<folder>]; false when nothing could be read.
bool R_ExportFont(const char* fontPath, const char* folder, const char* language, int width);
void R_RegisterFontCommands();

#endif
