// The font records the render system fills when it registers a font: three sizes of 256 glyphs
// each, with optional wide-character tables.
#ifndef VX_RENDERER_FONT_H
#define VX_RENDERER_FONT_H

#include <cstdint>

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

#endif
