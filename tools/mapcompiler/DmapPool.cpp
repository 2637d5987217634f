// Record pool of the map compiler's trees.
#include "tools/mapcompiler/DmapPool.h"

#include <cstdlib>
#include <new>

#include "core/lib/Lib.h"

namespace {

const size_t LINE_SIZE = 64;
// Records are laid at multiples of half a line, so that the first half of each stays on one.
const size_t SLOT_ALIGNMENT = 32;

size_t SlotSize(size_t recordSize) { return (recordSize + SLOT_ALIGNMENT - 1) / SLOT_ALIGNMENT * SLOT_ALIGNMENT; }

}  // namespace

vxDmapPool::vxDmapPool(size_t recordSize, size_t coldSize)
    : slotSize(SlotSize(recordSize)),
      blockRecords(BLOCK_SIZE / slotSize),
      unused(nullptr),
      unusedEnd(nullptr),
      freed(nullptr),
      inUse(0) {
    VX_ASSERT(slotSize <= BLOCK_SIZE);
    if (coldSize) {
        // Both halves in slots of one size: the cold slot of a record is then half a block on.
        VX_ASSERT(slotSize == SLOT_ALIGNMENT && SlotSize(coldSize) == SLOT_ALIGNMENT);
        blockRecords = COLD_OFFSET / slotSize;
    }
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
        char* block = static_cast<char*>(std::aligned_alloc(LINE_SIZE, BLOCK_SIZE));
        if (!block) {
            throw std::bad_alloc();
        }
        blocks.push_back(block);
        unused = block;
        unusedEnd = block + blockRecords * slotSize;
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
