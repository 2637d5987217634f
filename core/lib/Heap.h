// The engine's raw allocation functions. Blocks come from the C allocator; while the library
// runs the plain functions count allocations and frees for the console's memory overlay, and
// the aligned pair hands out 16-byte aligned blocks with a hidden header in every phase.
#ifndef VX_CORE_LIB_HEAP_H
#define VX_CORE_LIB_HEAP_H

#include <cstddef>

// Statistics of one kind of operation. Sizes are not tracked, so smallest, largest and total
// stay 0 once anything is recorded and count is the number of operations.
struct allocStats_t {
    int count;
    int smallest;
    int largest;
    int total;
};

// The heap object: its presence between Mem_Init and Mem_Shutdown switches the counting on.
// It owns the reserve block that a failing aligned allocation gives back first.
class vxHeap {
public:
    vxHeap();
    ~vxHeap();

    int liveAllocCount;  // counted allocations minus counted frees
    void* defragBlock;   // the reserve, or null

private:
    vxHeap(const vxHeap&) = delete;
    vxHeap& operator=(const vxHeap&) = delete;
};

extern allocStats_t mem_allocTotals;      // live blocks; never cleared
extern allocStats_t mem_frameAllocStats;  // allocations since the last frame clear
extern allocStats_t mem_frameFreeStats;   // frees since the last frame clear
extern vxHeap* mem_heapObject;            // null before Mem_Init and after Mem_Shutdown

void Mem_Init();
void Mem_Shutdown();

// Null for a size of 0 or less and when memory runs out.
void* Mem_Alloc(int size);
void Mem_Free(void* ptr);
// Null for a size of 0. A negative size is fatal like running out of memory ("malloc failure
// for %i"). Free with Mem_Free16, in any phase of the library.
void* Mem_Alloc16(int size);
void Mem_Free16(void* ptr);
// Mem_Alloc for a large, short-lived buffer (a whole file, decoded texels): from
// MEM_PAGE_BLOCK_BYTES up the block gets pages of its own from the platform, which go back to
// the system when Mem_Free frees it. A heap block instead stays resident once free, as a hole
// the next blocks may never fill. Smaller blocks, and any block while the platform gives no
// pages, come from the heap as with Mem_Alloc.
void* Mem_AllocPages(int size);
const int MEM_PAGE_BLOCK_BYTES = 2 << 20;
// The platform's page functions for Mem_AllocPages (null for none): pages are handed out
// page-aligned and given back with the size they were asked for.
typedef void* (*memAllocPages_t)(size_t bytes);
typedef void (*memFreePages_t)(void* block, size_t bytes);
void Mem_SetPageFunctions(memAllocPages_t allocPages, memFreePages_t freePages);
// Mem_Alloc with the block filled with zeros.
void* Mem_ClearedAlloc(int size);
// A counted copy of the text with its terminator, freed with Mem_Free.
char* Mem_CopyString(const char* in);

// Reserves the largest block of 1 GB halved down that the C allocator grants, once.
void Mem_AllocDefragBlock();
// Hands the C allocator's free pages back to the system (where it can), so the holes a load's
// temporary blocks leave do not stay resident.
void Mem_ReturnFreePages();

void Mem_ClearFrameStats();
void Mem_GetFrameStats(allocStats_t& allocs, allocStats_t& frees);
void Mem_GetStats(allocStats_t& stats);

class vxCmdArgs;
// The "memoryDump" and "memoryDumpCompressed" commands. The heap keeps counts, not a record
// per block, so a dump is the counts.
void Mem_Dump_f(const vxCmdArgs& args);
void Mem_DumpCompressed_f(const vxCmdArgs& args);

#endif
