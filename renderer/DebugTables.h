// The debug lines, texts and polygons that render worlds are asked to show for a while: three
// fixed tables shared by every world, emptied by their clears once an entry's time is up.
#ifndef VX_RENDERER_DEBUGTABLES_H
#define VX_RENDERER_DEBUGTABLES_H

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

#endif
