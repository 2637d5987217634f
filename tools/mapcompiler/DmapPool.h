// Fixed-size records of the map compiler's trees (nodes, portals) handed out from large blocks
// in the order they are made, packed on cache-line boundaries, so that a walk of the tree
// meets its neighbours close together rather than scattered among the windings and brushes
// made between them. Freed records are reused first; the blocks go back to the heap when none
// is in use.
#ifndef VX_TOOLS_MAPCOMPILER_DMAPPOOL_H
#define VX_TOOLS_MAPCOMPILER_DMAPPOOL_H

#include <cstddef>
#include <vector>

class vxDmapPool {
public:
    explicit vxDmapPool(size_t recordSize);
    ~vxDmapPool();

    // Uninitialised memory for one record.
    void* Alloc();
    void Free(void* record);
    // Gives the blocks back when no record is in use.
    void ReleaseIfUnused();

    int InUse() const { return inUse; }

private:
    struct freeRecord_t {
        freeRecord_t* next;
    };

    size_t slotSize;
    std::vector<char*> blocks;
    char* unused;  // the rest of the last block
    char* unusedEnd;
    freeRecord_t* freed;
    int inUse;

    void FreeBlocks();

    vxDmapPool(const vxDmapPool&) = delete;
    vxDmapPool& operator=(const vxDmapPool&) = delete;
};

#endif
