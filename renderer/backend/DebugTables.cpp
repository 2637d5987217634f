// The debug tables: fixed arrays filled by the render worlds' debug requests and drawn by the
// back end's debug pass; a clear removes what has expired and keeps the rest in order.
#include "renderer/backend/DebugTables.h"

// In each table the first count entries are live. The time field holds the value given to the last
// clear, and new entries count their lifetime from it.
debugTable_t<debugLine_t, MAX_DEBUG_LINES> rb_debugLines;
debugTable_t<debugText_t, MAX_DEBUG_TEXT> rb_debugText;
debugTable_t<debugPolygon_t, MAX_DEBUG_POLYGONS> rb_debugPolygons;

namespace {

// Copies the points into the entry's own storage, growing it without keeping the old points;
// an entry whose storage cannot grow keeps no points.
void CopyPoints(vxWinding& to, const vxWinding& from) {
    // Room is secured before any point is written, and the count is set last.
    const int n = from.GetNumPoints();
    if (!to.EnsureCapacity(n, false)) {
        to.SetNumPoints(0);
        return;
    }
    for (int i = 0; i < n; i++) {
        to[i] = from[i];
    }
    to.SetNumPoints(n);
}

}  // namespace

void RB_AddDebugLine(const vxVec4& color, const vxVec3& start, const vxVec3& end, int lifeTime, bool depthTest) {
    auto& t = rb_debugLines;
    // A full table drops the new request and keeps the older ones.
    if (t.count >= MAX_DEBUG_LINES) {
        return;
    }
    debugLine_t& line = t.entries[t.count++];
    line.color = color;
    line.start = start;
    line.end = end;
    line.depthTest = depthTest;
    // With a table time of 1000 and a lifetime of 500 the entry expires at 1500: a clear at 1499
    // keeps it, one at 1500 removes it. A lifetime of 0 does not outlast a clear at the same or a
    // later time.
    line.expireTime = lifeTime + t.time;
}

void RB_AddDebugText(const char* text, const vxVec3& origin, float scale, const vxVec4& color, const vxMat3& viewAxis,
                     int align, int lifeTime, bool depthTest) {
    auto& t = rb_debugText;
    if (t.count >= MAX_DEBUG_TEXT) {
        return;
    }
    debugText_t& entry = t.entries[t.count++];
    // A null text still takes an entry, but as an empty string, for which RB_DrawStrokeText draws
    // nothing.
    entry.text = text ? text : "";
    entry.origin = origin;
    entry.scale = scale;
    entry.color = color;
    entry.viewAxis = viewAxis;
    entry.align = align;
    entry.expireTime = lifeTime + t.time;
    entry.depthTest = depthTest;
}

void RB_AddDebugPolygon(const vxVec4& color, const vxWinding& winding, int lifeTime, bool depthTest) {
    auto& t = rb_debugPolygons;
    if (t.count >= MAX_DEBUG_POLYGONS) {
        return;
    }
    debugPolygon_t& poly = t.entries[t.count++];
    poly.color = color;
    CopyPoints(poly.winding, winding);
    poly.depthTest = depthTest;
    poly.expireTime = lifeTime + t.time;
}

void RB_ClearDebugLines(int time) {
    auto& t = rb_debugLines;
    t.time = time;
    // Time 0 means drop everything, whatever the expiry times say.
    if (time == 0) {
        t.count = 0;
        return;
    }
    // Survivors slide down in place. Since kept never passes i, no unread entry is overwritten:
    // expiry times 5, 20, 30 at time 10 leave 20 and 30 in slots 0 and 1.
    int kept = 0;
    for (int i = 0; i < t.count; i++) {
        if (t.entries[i].expireTime > time) {
            t.entries[kept++] = t.entries[i];
        }
    }
    t.count = kept;
}

void RB_ClearDebugText(int time) {
    auto& t = rb_debugText;
    t.time = time;
    if (time == 0) {
        t.count = 0;
        // Goes over the whole array, not just the live part, because slots past count can still
        // hold strings from earlier.
        for (debugText_t& entry : t.entries) {
            entry.text.Clear();
        }
        return;
    }
    int kept = 0;
    for (int i = 0; i < t.count; i++) {
        if (t.entries[i].expireTime > time) {
            if (kept != i) {
                t.entries[kept] = t.entries[i];
            }
            kept++;
        }
    }
    t.count = kept;
}

void RB_ClearDebugPolygons(int time) {
    auto& t = rb_debugPolygons;
    t.time = time;
    if (time == 0) {
        t.count = 0;
        return;
    }
    int kept = 0;
    for (int i = 0; i < t.count; i++) {
        debugPolygon_t& from = t.entries[i];
        if (from.expireTime > time) {
            if (kept != i) {
                // Moved field by field so that the points go through CopyPoints into the storage
                // the target slot already owns. If that storage cannot grow, the entry is kept
                // without points.
                debugPolygon_t& to = t.entries[kept];
                to.color = from.color;
                CopyPoints(to.winding, from.winding);
                to.depthTest = from.depthTest;
                to.expireTime = from.expireTime;
            }
            kept++;
        }
    }
    t.count = kept;
}

void RB_ShutdownDebugTables() {
    // Covers every slot, since ordinary clears only lower count and leave windings behind in the
    // unused ones.
    for (debugPolygon_t& poly : rb_debugPolygons.entries) {
        poly.winding.Clear();
    }
    rb_debugPolygons.count = 0;
}
