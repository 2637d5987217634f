// Fixed-size records of the map compiler's trees (nodes, portals) handed out from large blocks
// in the order they are made, packed on cache-line boundaries, so that a walk of the tree
// meets its neighbours close together rather than scattered among the windings and brushes
// made between them. A record may have a cold part, read by fewer walks: a block then holds the
// hot parts together and the cold ones after them, so that the walks which read only the hot
// parts touch fewer lines. Blocks lie on multiples of their size, so a record's block, and with
// it its cold part and its handle, follows from its address. A handle names a record in 32 bits
// (the block's number and the record's place in it), so that hot parts linking records stay
// small on 64-bit hosts; 0 names none. Freed records are reused first; the blocks go back to
// the heap when none is in use.
#ifndef VX_TOOLS_MAPCOMPILER_DMAPPOOL_H
#define VX_TOOLS_MAPCOMPILER_DMAPPOOL_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/lib/Lib.h"

class vxDmapPool {
public:
    static const size_t BLOCK_SIZE = 1 << 20;

    // A cold size of 0 keeps the record whole; otherwise the hot part may not pass 32 bytes.
    explicit vxDmapPool(size_t recordSize, size_t coldSize = 0);
    ~vxDmapPool();

    // Uninitialised memory for one record (its hot part when it has a cold one).
    void* Alloc();
    void Free(void* record);
    // Gives the blocks back when no record is in use.
    void ReleaseIfUnused();

    int InUse() const { return inUse; }

    // The cold part of a record of this pool, from its hot part.
    void* Cold(const void* hot) const {
        const char* block = BlockOf(hot);
        const size_t slot = static_cast<size_t>(static_cast<const char*>(hot) - block - HEADER_SIZE) >> hotShift;
        return const_cast<char*>(block) + coldStart + slot * coldSlotSize;
    }

    uint32_t Handle(const void* record) const {
        if (!record) {
            return 0;
        }
        const char* block = BlockOf(record);
        const uint32_t offset = static_cast<uint32_t>(static_cast<const char*>(record) - block);
        return reinterpret_cast<const blockHeader_t*>(block)->number << HANDLE_BLOCK_SHIFT | offset >> HANDLE_UNIT_SHIFT;
    }

    void* Record(uint32_t handle) const {
        if (!handle) {
            return nullptr;
        }
        VX_ASSERT((handle >> HANDLE_BLOCK_SHIFT) < blocks.size());
        return RecordIn(blocks.data(), handle);
    }

    // The block table, for walks that decode many handles with RecordIn: it holds until the
    // pool takes a new block.
    char* const* BlockTable() const { return blocks.data(); }
    // The record of a handle other than 0.
    static void* RecordIn(char* const* table, uint32_t handle) {
        return table[handle >> HANDLE_BLOCK_SHIFT] + ((handle & HANDLE_OFFSET_MASK) << HANDLE_UNIT_SHIFT);
    }

private:
    // Offsets in a block are counted in units of 16 bytes: 16 bits cover a block.
    static const unsigned HANDLE_UNIT_SHIFT = 4;
    static const unsigned HANDLE_BLOCK_SHIFT = 16;
    static const uint32_t HANDLE_OFFSET_MASK = (1u << HANDLE_BLOCK_SHIFT) - 1;
    // The block's number sits before its first record, so no handle is 0.
    static const size_t HEADER_SIZE = 64;

    struct blockHeader_t {
        uint32_t number;
    };
    struct freeRecord_t {
        freeRecord_t* next;
    };

    size_t slotSize;  // of the hot part when the record has a cold one
    size_t coldSlotSize;
    unsigned hotShift;
    size_t coldStart;  // offset in the block of the first cold part
    size_t blockRecords;
    std::vector<char*> blocks;
    char* unused;  // the rest of the last block's records
    char* unusedEnd;
    freeRecord_t* freed;
    int inUse;

    static const char* BlockOf(const void* record) {
        return reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(record) & ~static_cast<uintptr_t>(BLOCK_SIZE - 1));
    }
    void FreeBlocks();

    vxDmapPool(const vxDmapPool&) = delete;
    vxDmapPool& operator=(const vxDmapPool&) = delete;
};

#endif
