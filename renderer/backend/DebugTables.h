// The debug lines, texts and polygons that render worlds are asked to show for a while: three
// fixed tables shared by every world, emptied by their clears once an entry's time is up.
#ifndef VX_RENDERER_BACKEND_DEBUGTABLES_H
#define VX_RENDERER_BACKEND_DEBUGTABLES_H

#include <cstdint>

#include "core/geometry/Winding.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"

const int MAX_DEBUG_LINES = 16384;
const int MAX_DEBUG_TEXT = 512;
const int MAX_DEBUG_POLYGONS = 8192;

struct debugLine_t {
    vxVec4 color;
    vxVec3 start, end;
    bool depthTest;
    int32_t expireTime;  // lifetime plus the table's time when added
};

struct debugText_t {
    vxStr text;
    vxVec3 origin;
    float scale;
    vxVec4 color;
    vxMat3 viewAxis;  // characters advance along minus row 1; row 2 is up
    int32_t align;    // 0 left, 1 centred, 2 right
    int32_t expireTime;
    bool depthTest;
};

struct debugPolygon_t {
    vxVec4 color;
    vxWinding winding;  // storage kept for reuse when the entry goes
    bool depthTest;
    int32_t expireTime;
};

// A table's live entries 0 .. count - 1, oldest first, and the time of its last clear.
template <class T, int N>
struct debugTable_t {
    T entries[N];
    int32_t count = 0;
    int32_t time = 0;
};

extern debugTable_t<debugLine_t, MAX_DEBUG_LINES> rb_debugLines;
extern debugTable_t<debugText_t, MAX_DEBUG_TEXT> rb_debugText;
extern debugTable_t<debugPolygon_t, MAX_DEBUG_POLYGONS> rb_debugPolygons;

// A request to a full table is dropped.
void RB_AddDebugLine(const vxVec4& color, const vxVec3& start, const vxVec3& end, int lifeTime, bool depthTest);
void RB_AddDebugText(const char* text, const vxVec3& origin, float scale, const vxVec4& color, const vxMat3& viewAxis,
                     int align, int lifeTime, bool depthTest);
void RB_AddDebugPolygon(const vxVec4& color, const vxWinding& winding, int lifeTime, bool depthTest);
// Time 0 empties a table; any other time keeps the entries expiring after it, in order.
void RB_ClearDebugLines(int time);
void RB_ClearDebugText(int time);
void RB_ClearDebugPolygons(int time);
// Frees every polygon's point storage.
void RB_ShutdownDebugTables();

// The stroke font of the debug texts: glyphs for characters 32 to 126, points in font units
// (x right, y up from the baseline), the pair (-1, -1) lifting the pen between strokes.
const int STROKE_FONT_FIRST_CHAR = 32;
const int STROKE_FONT_LAST_CHAR = 126;
const int STROKE_FONT_GLYPHS = STROKE_FONT_LAST_CHAR - STROKE_FONT_FIRST_CHAR + 1;
const int STROKE_FONT_MAX_POINTS = 55;
const int STROKE_FONT_LINE_HEIGHT = 36;

struct strokeGlyph_t {
    int32_t numVerts;
    int32_t advance;
    int32_t points[STROKE_FONT_MAX_POINTS][2];
};

extern const strokeGlyph_t strokeFontGlyphs[STROKE_FONT_GLYPHS];

// The back end's debug pass: the tables drawn over the current view, in world space.
void RB_DrawDebugLines();
void RB_DrawDebugTexts();
void RB_DrawDebugPolygons();
// One text at once as GL_LINES in the colour's red, green and blue; align 0 left, 1 centred, 2 right.
void RB_DrawStrokeText(const char* text, const vxVec3& origin, float scale, const vxVec4& color, const vxMat3& viewAxis,
                       int align);
// The width the first length characters (0: all) would take; characters without a glyph add nothing.
float RB_StrokeTextWidth(const char* text, float scale, int length);
// The line-segment end points RB_DrawStrokeText sends, two per segment, handed to the sink in order.
typedef void (*strokeVertexSink_t)(void* context, const vxVec3& vertex);
void RB_StrokeTextVertices(const char* text, const vxVec3& origin, float scale, const vxMat3& viewAxis, int align,
                           strokeVertexSink_t sink, void* context);

#endif
