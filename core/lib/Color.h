// The named colours, the sixteen-entry colour table that text colour escapes index, and the
// packing of float colours into 32-bit values (one byte per channel) and back.
#ifndef VX_CORE_LIB_COLOR_H
#define VX_CORE_LIB_COLOR_H

#include "core/lib/Lib.h"
#include "core/math/Vector.h"

// Constant-initialised, so they hold their values before any static constructor runs.
extern const vxVec4 colorBlack;
extern const vxVec4 colorWhite;
extern const vxVec4 colorRed;
extern const vxVec4 colorGreen;
extern const vxVec4 colorBlue;
extern const vxVec4 colorYellow;
extern const vxVec4 colorMagenta;
extern const vxVec4 colorCyan;
extern const vxVec4 colorOrange;
extern const vxVec4 colorPurple;
extern const vxVec4 colorPink;
extern const vxVec4 colorBrown;
extern const vxVec4 colorLightGrey;
extern const vxVec4 colorMediumGrey;
extern const vxVec4 colorDarkGrey;

// Entries of the colour escapes "^0" to "^9" (and any escape byte AND 15): black, red, green,
// yellow, blue, cyan, magenta, white, grey, then black up to 15. Read it through
// vxStr::ColorForIndex.
const int COLOR_TABLE_SIZE = 16;
extern const vxVec4 colorEscapeTable[COLOR_TABLE_SIZE];

// Red in the top byte, alpha in the lowest. Channels are not clamped above 1: callers pass 0 to 1.
dword PackColor(const vxVec4& color);
void UnpackColor(dword color, vxVec4& unpacked);
// Red in bits 16-23, green 8-15, blue 0-7, the top byte 0: a light's colour in snapshots.
dword PackColor3(const vxVec3& color);
void UnpackColor3(dword color, vxVec3& unpacked);

#endif
