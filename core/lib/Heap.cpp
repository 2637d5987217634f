// Allocation functions over the C allocator: counting, the aligned block layout and the
// reserve block.
#include "core/lib/Heap.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "core/lib/Lib.h"

static const int STATS_CLEARED_SMALLEST = 0x0fffffff;
static const int DEFRAG_BLOCK_START_SIZE = 1 << 30;

// The aligned header holds the C allocator's pointer right before the block, in a field as
// wide as a pointer; the raw block is at least that far and at most 15 bytes more in front.
static const size_t ALIGNED_HEADER_SIZE = sizeof(void*);
static const size_t ALIGNED_EXTRA = 16 + ALIGNED_HEADER_SIZE;

allocStats_t mem_allocTotals = {0, STATS_CLEARED_SMALLEST, -1, 0};
allocStats_t mem_frameAllocStats = {0, STATS_CLEARED_SMALLEST, -1, 0};
allocStats_t mem_frameFreeStats = {0, STATS_CLEARED_SMALLEST, -1, 0};
vxHeap* mem_heapObject = nullptr;

vxHeap::vxHeap() : liveAllocCount(0), defragBlock(nullptr) {}

vxHeap::~vxHeap() { free(defragBlock); }

static void ClearStats(allocStats_t& stats) {
    stats.count = 0;
    stats.smallest = STATS_CLEARED_SMALLEST;
    stats.largest = -1;
    stats.total = 0;
}

static void RecordSize(allocStats_t& stats, int size) {
    stats.count++;
    if (size < stats.smallest) {
        stats.smallest = size;
    }
    if (size > stats.largest) {
        stats.largest = size;
    }
    stats.total += size;
}

// The live blocks of Mem_AllocPages. Few large buffers are alive at once (a file being read
// and decoded, on the main and the background load threads); when the table is full a block
// comes from the heap instead.
struct pageBlock_t {
    void* block;
    size_t bytes;
};
static const int MAX_PAGE_BLOCKS = 16;
static pageBlock_t pageBlocks[MAX_PAGE_BLOCKS];
static std::mutex pageBlockLock;
static memAllocPages_t platformAllocPages = nullptr;
static memFreePages_t platformFreePages = nullptr;

// Pages start on a page boundary, which few heap blocks do: only those are looked up.
static const uintptr_t PAGE_OFFSET_MASK = 4095;

static void* AllocPageBlock(size_t bytes) {
    std::lock_guard<std::mutex> hold(pageBlockLock);
    if (!platformAllocPages) {
        return nullptr;
    }
    for (pageBlock_t& entry : pageBlocks) {
        if (!entry.block) {
            void* block = platformAllocPages(bytes);
            if (block) {
                entry.block = block;
                entry.bytes = bytes;
            }
            return block;
        }
    }
    return nullptr;
}

// False when the block is not one of Mem_AllocPages' pages.
static bool FreePageBlock(void* block) {
    if ((reinterpret_cast<uintptr_t>(block) & PAGE_OFFSET_MASK) != 0) {
        return false;
    }
    std::lock_guard<std::mutex> hold(pageBlockLock);
    for (pageBlock_t& entry : pageBlocks) {
        if (entry.block == block) {
            platformFreePages(block, entry.bytes);
            entry.block = nullptr;
            entry.bytes = 0;
            return true;
        }
    }
    return false;
}

void Mem_SetPageFunctions(memAllocPages_t allocPages, memFreePages_t freePages) {
    std::lock_guard<std::mutex> hold(pageBlockLock);
    // Blocks handed out go back through the functions that made them.
    for (const pageBlock_t& entry : pageBlocks) {
        assert(!entry.block);
        (void)entry;
    }
    platformAllocPages = allocPages && freePages ? allocPages : nullptr;
    platformFreePages = allocPages && freePages ? freePages : nullptr;
}

// The heap keeps no block sizes, so every operation records 0.
static const int RECORDED_SIZE = 0;

// A negative size is a request no allocator can meet: it fails instead of wrapping to a huge
// unsigned size.
static void* SystemAlloc(int size) {
    if (size < 0) {
        return nullptr;
    }
    return malloc(static_cast<size_t>(size));
}

static void CountAlloc() {
    mem_heapObject->liveAllocCount++;
    RecordSize(mem_frameAllocStats, RECORDED_SIZE);
    RecordSize(mem_allocTotals, RECORDED_SIZE);
}

void Mem_Init() {
    vxHeap* heap = new vxHeap;
    mem_heapObject = heap;
    ClearStats(mem_frameAllocStats);
    ClearStats(mem_frameFreeStats);
}

void Mem_Shutdown() {
    vxHeap* heap = mem_heapObject;
    mem_heapObject = nullptr;
    delete heap;
}

void* Mem_Alloc(int size) {
    if (size == 0) {
        return nullptr;
    }
    void* block = SystemAlloc(size);
    // A failed allocation is not a live block, so it is not counted.
    if (!mem_heapObject || !block) {
        return block;
    }
    mem_heapObject->liveAllocCount++;
    RecordSize(mem_frameAllocStats, RECORDED_SIZE);
    RecordSize(mem_allocTotals, RECORDED_SIZE);
    return block;
}

void Mem_Free(void* ptr) {
    if (!ptr) {
        return;
    }
    if (mem_heapObject) {
        RecordSize(mem_frameFreeStats, RECORDED_SIZE);
        mem_heapObject->liveAllocCount--;
        mem_allocTotals.count--;
        mem_allocTotals.total -= RECORDED_SIZE;
    }
    if (!FreePageBlock(ptr)) {
        free(ptr);
    }
}

void* Mem_AllocPages(int size) {
    if (size < MEM_PAGE_BLOCK_BYTES) {
        return Mem_Alloc(size);
    }
    void* block = AllocPageBlock(static_cast<size_t>(size));
    if (!block) {
        return Mem_Alloc(size);
    }
    if (mem_heapObject) {
        CountAlloc();
    }
    return block;
}

static void* SystemAlloc16(int size) {
    if (size < 0) {
        return nullptr;
    }
    return malloc(static_cast<size_t>(size) + ALIGNED_EXTRA);
}

static void* ReserveDefragBlock(int& reservedSize) {
    for (int size = DEFRAG_BLOCK_START_SIZE; size > 0; size >>= 1) {
        void* block = malloc(static_cast<size_t>(size));
        if (block) {
            reservedSize = size;
            return block;
        }
    }
    return nullptr;
}

static void AllocDefragBlock(vxHeap& heap) {
    int size = 0;
    heap.defragBlock = ReserveDefragBlock(size);
    if (heap.defragBlock) {
        vxLib::Printf("Allocated a %i mb defrag block\n", size / (1 << 20));
    }
}

void* Mem_Alloc16(int size) {
    if (size == 0) {
        return nullptr;
    }
    void* raw = SystemAlloc16(size);
    if (!raw && mem_heapObject && mem_heapObject->defragBlock) {
        vxLib::Printf("Freeing defragBlock on alloc of %i.\n", size);
        free(mem_heapObject->defragBlock);
        mem_heapObject->defragBlock = nullptr;
        raw = SystemAlloc16(size);
        AllocDefragBlock(*mem_heapObject);
    }
    if (!raw) {
        vxLib::FatalError("malloc failure for %i", size);
    }
    byte* base = static_cast<byte*>(raw);
    const size_t misalignment = reinterpret_cast<uintptr_t>(base) & 15;
    size_t offset = (16 - misalignment) & 15;
    if (offset < ALIGNED_HEADER_SIZE) {
        offset += 16;
    }
    byte* aligned = base + offset;
    memcpy(aligned - ALIGNED_HEADER_SIZE, &raw, sizeof(raw));
    return aligned;
}

void Mem_Free16(void* ptr) {
    if (!ptr) {
        return;
    }
    void* raw;
    memcpy(&raw, static_cast<byte*>(ptr) - ALIGNED_HEADER_SIZE, sizeof(raw));
    free(raw);
}

void* Mem_ClearedAlloc(int size) {
    if (size <= 0) {
        return nullptr;
    }
    // The C allocator's own clearing: fresh pages from the system are zero already and stay
    // untouched, so a large, mostly empty table costs only the pages written.
    void* block = calloc(1, static_cast<size_t>(size));
    if (!mem_heapObject || !block) {
        return block;
    }
    mem_heapObject->liveAllocCount++;
    RecordSize(mem_frameAllocStats, RECORDED_SIZE);
    RecordSize(mem_allocTotals, RECORDED_SIZE);
    return block;
}

char* Mem_CopyString(const char* in) {
    const size_t length = strlen(in) + 1;
    char* copy = static_cast<char*>(Mem_Alloc(static_cast<int>(length)));
    if (!copy) {
        return nullptr;
    }
    memcpy(copy, in, length);
    return copy;
}

void Mem_AllocDefragBlock() {
    if (mem_heapObject && !mem_heapObject->defragBlock) {
        AllocDefragBlock(*mem_heapObject);
    }
}

void Mem_ReturnFreePages() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

void Mem_ClearFrameStats() {
    ClearStats(mem_frameAllocStats);
    ClearStats(mem_frameFreeStats);
}

void Mem_GetFrameStats(allocStats_t& allocs, allocStats_t& frees) {
    allocs = mem_frameAllocStats;
    frees = mem_frameFreeStats;
}

void Mem_GetStats(allocStats_t& stats) { stats = mem_allocTotals; }

void Mem_Dump_f(const vxCmdArgs&) {
    allocStats_t stats;
    Mem_GetStats(stats);
    vxLib::Printf("%d blocks allocated; the heap keeps no record of each block\n", stats.count);
}

void Mem_DumpCompressed_f(const vxCmdArgs& args) { Mem_Dump_f(args); }
