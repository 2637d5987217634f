// Record pool of the map compiler's trees.
#include "tools/mapcompiler/DmapPool.h"

#include <cstdlib>
#include <new>

#include "core/lib/Lib.h"

namespace {

const size_t LINE_SIZE = 64;
// Records are laid at multiples of half a line, so that the first half of each stays on one.
const size_t SLOT_ALIGNMENT = 32;
const size_t BLOCK_SIZE = 1 << 20;

}  // namespace

vxDmapPool::vxDmapPool(size_t recordSize)
    : slotSize((recordSize + SLOT_ALIGNMENT - 1) / SLOT_ALIGNMENT * SLOT_ALIGNMENT),
      unused(nullptr),
      unusedEnd(nullptr),
      freed(nullptr),
      inUse(0) {
    VX_ASSERT(slotSize <= BLOCK_SIZE);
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
        unusedEnd = block + BLOCK_SIZE / slotSize * slotSize;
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
