// vxBrushChain: a singly linked list of AAS brushes (the map's brushes, the copies per bounding
// box, the brushes of a tree node) and the passes over a whole list: plane numbering, flagging
// sides on a plane, splitting by a plane, chopping overlaps apart and the merge stage. Also the
// throttled progress printer of the compiler's stages.
#ifndef VX_TOOLS_AASCOMPILER_BRUSHCHAIN_H
#define VX_TOOLS_AASCOMPILER_BRUSHCHAIN_H

#include "core/geometry/Bounds.h"
#include "core/lib/Lib.h"
#include "core/math/Plane.h"

class vxBrush;
class vxPlaneTable;

// Whether two brushes may be merged or cut by each other; a null test allows every pair.
typedef bool (*vxBrushTest)(const vxBrush* b1, const vxBrush* b2);

class vxBrushChain {
public:
    vxBrushChain() : head(nullptr), tail(nullptr), count(0), sideCount(0) {}
    // The chain frees nothing: its brushes go with Erase, DeleteAll or whoever took them.
    ~vxBrushChain() {}
    vxBrushChain(const vxBrushChain&) = delete;
    vxBrushChain& operator=(const vxBrushChain&) = delete;

    void Append(vxBrush* brush);
    void AppendChain(vxBrushChain& other);
    void Prepend(vxBrush* brush);
    // The other chain's brushes end up in reverse order in front of this chain's.
    void PrependChain(vxBrushChain& other);
    void Unlink(vxBrush* brush);
    void Erase(vxBrush* brush);
    vxBrushChain* Clone() const;
    void DeleteAll();
    // Forgets the brushes without deleting them.
    void Clear() { head = tail = nullptr, count = sideCount = 0; }
    vxBounds ComputeBounds() const;

    void FlagSidesOnPlane(const vxPlane& plane, int flag);
    void NumberPlanes(vxPlaneTable& planes);
    void SplitByPlane(const vxPlane& plane, int planeNum, vxBrushChain& front, vxBrushChain& back,
                      bool useBestSide) const;
    void ChopOverlaps(vxBrushTest test);
    void MergeBrushes(vxBrushTest test);

    vxBrush* head;
    vxBrush* tail;
    int count;
    int sideCount;

private:
    bool Contains(const vxBrush* brush) const;
};

// At most one line per 500 ms, one clock for the whole program; messages under 1024 characters.
void PrintThrottled(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);

#endif
