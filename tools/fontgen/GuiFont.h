// The GUI's classic font files: three point sizes of one TrueType font, each a data file of
// 256 glyph records beside its glyph texture.
#ifndef VX_TOOLS_FONTGEN_GUIFONT_H
#define VX_TOOLS_FONTGEN_GUIFONT_H

#include <string>

// Writes fontImage_12.dat, _24 and _48 with fontimage_1_<size>.tga into folder.
bool MakeGuiFont(const char* fontPath, const std::string& folder);

#endif
