// Fixed-size records of the map compiler's trees (nodes, portals) handed out from large blocks
// in the order they are made, packed on cache-line boundaries, so that a walk of the tree
// meets its neighbours close together rather than scattered among the windings and brushes
// made between them. A record may have a cold part, read by fewer walks: a block then holds the
// hot parts in its first half and the cold ones in its second, so that the walks which read
// only the hot parts touch half the lines, and a record's cold part lies COLD_OFFSET bytes after
// its hot part. Freed records are reused first; the blocks go back to the heap when none is in
// use.
#ifndef VX_TOOLS_MAPCOMPILER_DMAPPOOL_H
#define VX_TOOLS_MAPCOMPILER_DMAPPOOL_H

#include <cstddef>
#include <vector>

class vxDmapPool {
public:
    static const size_t BLOCK_SIZE = 1 << 20;
    static const size_t COLD_OFFSET = BLOCK_SIZE / 2;

    // A cold size of 0 keeps the record whole; otherwise neither part may pass 32 bytes.
    explicit vxDmapPool(size_t recordSize, size_t coldSize = 0);
    ~vxDmapPool();

    // Uninitialised memory for one record (its hot part when it has a cold one).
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
    size_t blockRecords;
    std::vector<char*> blocks;
    char* unused;  // the rest of the last block's records
    char* unusedEnd;
    freeRecord_t* freed;
    int inUse;

    void FreeBlocks();

    vxDmapPool(const vxDmapPool&) = delete;
    vxDmapPool& operator=(const vxDmapPool&) = delete;
};

#endif
