// The font records the render system fills when it registers a font: three sizes of 256 glyphs
// each, with optional wide-character tables.
#ifndef VX_RENDERER_FONT_H
#define VX_RENDERER_FONT_H

#include <cstdint>

#include "core/lib/Heap.h"

class vxMaterial;

struct vxGlyph {
    int height;
    int top;
    int bottom;
    int pitch;
    int xSkip;  // advance
    int imageWidth;
    int imageHeight;
    float s;
    float t;
    float s2;
    float t2;
    const vxMaterial* glyph;
    char materialName[32];
};

struct vxFontSize {
    vxGlyph glyphs[256];
    float glyphScale;
    char name[64];
    // Wide characters: code points below indexCount map through indexTable to extraGlyphs
    // (negative for none).
    int indexCount;
    int* indexTable;
    int extraGlyphCount;
    vxGlyph* extraGlyphs;

    bool IsWide() const { return indexCount > 0; }
};

struct fontInfoEx_t {
    vxFontSize fontInfoSmall;
    vxFontSize fontInfoMedium;
    vxFontSize fontInfoLarge;
    int maxHeight;
    int maxWidth;
    int maxHeightSmall;
    int maxWidthSmall;
    int maxHeightMedium;
    int maxWidthMedium;
    int maxHeightLarge;
    int maxWidthLarge;
    char name[64];
};
typedef fontInfoEx_t vxFontSet;
typedef vxGlyph glyphInfo_t;
typedef vxFontSize fontInfo_t;

const int FONT_MISSING_DRAWN = '?';
const int FONT_MISSING_MEASURED = '*';

// The glyph of a code point: bytes directly, others through the wide table; null when the
// font has none for it. Every table entry is checked, so a bad table never reads outside.
inline const glyphInfo_t* FontGlyphFind(const fontInfo_t& font, uint32_t code) {
    if (code < 256) {
        return &font.glyphs[code];
    }
    if (font.indexTable && code < static_cast<uint32_t>(font.indexCount)) {
        const int number = font.indexTable[code];
        if (font.extraGlyphs && number >= 0 && number < font.extraGlyphCount) {
            return &font.extraGlyphs[number];
        }
    }
    return nullptr;
}

// A missing glyph is drawn as '?'.
inline const glyphInfo_t& FontGlyphLookup(const fontInfo_t& font, uint32_t code) {
    const glyphInfo_t* glyph = FontGlyphFind(font, code);
    return glyph ? *glyph : font.glyphs[FONT_MISSING_DRAWN];
}

// A missing glyph is measured as '*'.
inline float FontGlyphAdvance(const fontInfo_t& font, uint32_t code, float scale) {
    const glyphInfo_t* glyph = FontGlyphFind(font, code);
    return (glyph ? glyph->xSkip : font.glyphs[FONT_MISSING_MEASURED].xSkip) * (scale * font.glyphScale);
}

inline float FontGlyphHeight(const fontInfo_t& font, uint32_t code, float scale) {
    const glyphInfo_t* glyph = FontGlyphFind(font, code);
    return (glyph ? glyph->height : font.glyphs[FONT_MISSING_MEASURED].height) * (scale * font.glyphScale);
}

// Releases the wide tables of the three sizes; the 256 basic glyphs stay usable.
inline void FreeWideFontTables(fontInfoEx_t* font) {
    if (!font) {
        return;
    }
    vxFontSize* sizes[3] = {&font->fontInfoSmall, &font->fontInfoMedium, &font->fontInfoLarge};
    // Sizes may share one index table (RegisterFont keeps one copy of equal ones): each table
    // is freed once.
    bool ownsTable[3];
    for (int i = 0; i < 3; i++) {
        ownsTable[i] = true;
        for (int j = 0; j < i; j++) {
            ownsTable[i] = ownsTable[i] && sizes[j]->indexTable != sizes[i]->indexTable;
        }
    }
    for (int i = 0; i < 3; i++) {
        if (ownsTable[i]) {
            Mem_Free(sizes[i]->indexTable);
        }
    }
    for (vxFontSize* size : sizes) {
        Mem_Free(size->extraGlyphs);
        size->indexTable = nullptr;
        size->extraGlyphs = nullptr;
        size->indexCount = 0;
        size->extraGlyphCount = 0;
    }
}

// Called by the renderer's shutdown; fonts belong to their callers, so there is nothing to do.
void R_ShutdownFonts();

#endif
