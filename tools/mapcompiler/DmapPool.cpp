// Record pool of the map compiler's trees.
#include "tools/mapcompiler/DmapPool.h"

#include <cstdlib>
#include <new>

namespace {

// Whole records are laid at multiples of half a line, so that the first half of each stays on
// one; split parts at multiples of 16 bytes, so that four small hot parts share a line.
const size_t SLOT_ALIGNMENT = 32;
const size_t SPLIT_ALIGNMENT = 16;

size_t RoundUp(size_t size, size_t alignment) { return (size + alignment - 1) / alignment * alignment; }

unsigned Log2(size_t size) {
    unsigned shift = 0;
    while ((size_t(1) << shift) < size) {
        shift++;
    }
    return shift;
}

}  // namespace

vxDmapPool::vxDmapPool(size_t recordSize, size_t coldSize)
    : slotSize(RoundUp(recordSize, SLOT_ALIGNMENT)),
      coldSlotSize(0),
      hotShift(0),
      coldStart(0),
      blockRecords(0),
      unused(nullptr),
      unusedEnd(nullptr),
      freed(nullptr),
      inUse(0) {
    if (coldSize) {
        // Hot parts at a power of two, so that a part's place in the block is a shift away.
        slotSize = size_t(1) << Log2(RoundUp(recordSize, SPLIT_ALIGNMENT));
        VX_ASSERT(slotSize <= 32);
        coldSlotSize = RoundUp(coldSize, SPLIT_ALIGNMENT);
        hotShift = Log2(slotSize);
        blockRecords = (BLOCK_SIZE - HEADER_SIZE) / (slotSize + coldSlotSize);
        coldStart = RoundUp(HEADER_SIZE + blockRecords * slotSize, SPLIT_ALIGNMENT);
        VX_ASSERT(coldStart + blockRecords * coldSlotSize <= BLOCK_SIZE);
    } else {
        blockRecords = (BLOCK_SIZE - HEADER_SIZE) / slotSize;
    }
    VX_ASSERT(blockRecords > 0);
}

vxDmapPool::~vxDmapPool() { FreeBlocks(); }

void* vxDmapPool::Alloc() {
    inUse++;
    if (freed) {
        freeRecord_t* record = freed;
        freed = record->next;
        return record;
    }
    if (unused == unusedEnd) {
        VX_ASSERT(blocks.size() < (size_t(1) << (32 - HANDLE_BLOCK_SHIFT)));
        char* block = static_cast<char*>(std::aligned_alloc(BLOCK_SIZE, BLOCK_SIZE));
        if (!block) {
            inUse--;
            throw std::bad_alloc();
        }
        new (block) blockHeader_t{static_cast<uint32_t>(blocks.size())};
        blocks.push_back(block);
        unused = block + HEADER_SIZE;
        unusedEnd = unused + blockRecords * slotSize;
    }
    void* record = unused;
    unused += slotSize;
    return record;
}

void vxDmapPool::Free(void* record) {
    if (!record) {
        return;
    }
    VX_ASSERT(inUse > 0);
    inUse--;
    freeRecord_t* f = static_cast<freeRecord_t*>(record);
    f->next = freed;
    freed = f;
}

void vxDmapPool::ReleaseIfUnused() {
    if (inUse == 0) {
        FreeBlocks();
    }
}

void vxDmapPool::FreeBlocks() {
    for (char* block : blocks) {
        std::free(block);
    }
    blocks.clear();
    unused = unusedEnd = nullptr;
    freed = nullptr;
}
