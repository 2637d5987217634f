// Allocation functions: empty and bad sizes, the aligned layout in every phase, counting,
// cleared and copied blocks, and the reserve block on a failing aligned allocation.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "core/lib/Heap.h"
#include "core/lib/Lib.h"
#include "core/simd/Simd.h"
#include "tests/support/TestCommon.h"

static const int CLEARED_SMALLEST = 268435455;

static void ExpectStats(const allocStats_t& s, int count, int smallest, int largest, int total) {
    EXPECT_EQ(s.count, count);
    EXPECT_EQ(s.smallest, smallest);
    EXPECT_EQ(s.largest, largest);
    EXPECT_EQ(s.total, total);
}

static void* StoredRawPointer(void* block) {
    void* raw;
    memcpy(&raw, static_cast<byte*>(block) - sizeof(void*), sizeof(raw));
    return raw;
}

// The block is 16-byte aligned and the C allocator's block starts a pointer's size to 15
// bytes more before it. Writing every byte lets the sanitizer check the block's extent.
static void ExpectAlignedLayout(void* block, int size) {
    ASSERT_NE(block, nullptr);
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    EXPECT_EQ(address % 16, 0u) << size;
    const uintptr_t raw = reinterpret_cast<uintptr_t>(StoredRawPointer(block));
    EXPECT_GE(address - raw, sizeof(void*)) << size;
    EXPECT_LE(address - raw, sizeof(void*) + 15) << size;
    memset(block, 0x5a, static_cast<size_t>(size));
}

// Runs the body with the heap stopped, as before the library's start or after its stop.
template <typename Body>
static void WithoutHeap(Body body) {
    Mem_Shutdown();
    body();
    Mem_Init();
}

TEST(HeapAlloc, EmptySizesAndEmptyBlocks) {
    Mem_ClearFrameStats();
    EXPECT_EQ(Mem_Alloc(0), nullptr);
    EXPECT_EQ(Mem_Alloc16(0), nullptr);
    EXPECT_EQ(Mem_ClearedAlloc(0), nullptr);
    Mem_Free(nullptr);
    Mem_Free16(nullptr);

    allocStats_t allocs, frees;
    Mem_GetFrameStats(allocs, frees);
    ExpectStats(allocs, 0, CLEARED_SMALLEST, -1, 0);
    ExpectStats(frees, 0, CLEARED_SMALLEST, -1, 0);
}

TEST(HeapAlloc, NegativeSizesFailWithoutCounting) {
    testCommon.Reset();
    Mem_ClearFrameStats();
    EXPECT_EQ(Mem_Alloc(-1), nullptr);
    EXPECT_EQ(Mem_ClearedAlloc(-100), nullptr);
    allocStats_t allocs, frees;
    Mem_GetFrameStats(allocs, frees);
    EXPECT_EQ(allocs.count, 0);

    try {
        Mem_Alloc16(-5);
        FAIL() << "a failed aligned allocation must be fatal";
    } catch (const vxTestError& e) {
        EXPECT_TRUE(e.fatal);
        EXPECT_STREQ(e.what(), "malloc failure for -5");
    }
}

TEST(HeapAlloc16, AlignedWithHiddenHeaderAndUncounted) {
    Mem_ClearFrameStats();
    const int sizes[] = {1, 3, 4, 15, 16, 17, 100, 4096};
    for (int round = 0; round < 4; round++) {
        for (int size : sizes) {
            void* block = Mem_Alloc16(size);
            ExpectAlignedLayout(block, size);
            Mem_Free16(block);
        }
    }
    allocStats_t allocs, frees;
    Mem_GetFrameStats(allocs, frees);
    EXPECT_EQ(allocs.count, 0);
    EXPECT_EQ(frees.count, 0);
}

// Aligned blocks keep one layout in every phase, so a block may outlive the heap object.
TEST(HeapAlloc16, BlocksCrossTheHeapStopAndStart) {
    void* fromRunning = Mem_Alloc16(40);
    ExpectAlignedLayout(fromRunning, 40);
    void* fromStopped = nullptr;
    WithoutHeap([&] {
        Mem_Free16(fromRunning);
        fromStopped = Mem_Alloc16(40);
        ExpectAlignedLayout(fromStopped, 40);
    });
    Mem_Free16(fromStopped);

    WithoutHeap([] {
        void* block = Mem_Alloc16(1);
        ExpectAlignedLayout(block, 1);
        Mem_Free16(block);
    });
}

TEST(HeapStats, CountsOperationsOnlyWhileRunning) {
    allocStats_t before;
    Mem_GetStats(before);
    Mem_ClearFrameStats();

    void* a = Mem_Alloc(10);
    void* b = Mem_Alloc(20);
    void* c = Mem_Alloc(30);
    const int liveBefore = mem_heapObject->liveAllocCount;
    Mem_Free(b);
    EXPECT_EQ(mem_heapObject->liveAllocCount, liveBefore - 1);

    allocStats_t allocs, frees, totals;
    Mem_GetFrameStats(allocs, frees);
    ExpectStats(allocs, 3, 0, 0, 0);
    ExpectStats(frees, 1, 0, 0, 0);
    Mem_GetStats(totals);
    EXPECT_EQ(totals.count, before.count + 2);
    EXPECT_EQ(totals.total, 0);

    Mem_ClearFrameStats();
    Mem_GetFrameStats(allocs, frees);
    ExpectStats(allocs, 0, CLEARED_SMALLEST, -1, 0);
    ExpectStats(frees, 0, CLEARED_SMALLEST, -1, 0);

    // Blocks of the running phase freed after the stop, and blocks of the stopped phase,
    // pass straight through.
    WithoutHeap([&] {
        Mem_Free(a);
        void* d = Mem_Alloc(8);
        ASSERT_NE(d, nullptr);
        Mem_Free(d);
        allocStats_t stopped;
        Mem_GetStats(stopped);
        EXPECT_EQ(stopped.count, before.count + 2);
    });
    Mem_Free(c);
    Mem_GetStats(totals);
    EXPECT_EQ(totals.count, before.count + 1);
}

TEST(HeapAlloc, ClearedBlockIsZeroWithAndWithoutTheProcessor) {
    // A small block and one large enough to come straight from the system, each over memory
    // just dirtied and freed.
    byte* block = nullptr;
    for (int size : {100, 8 << 20}) {
        void* dirty = Mem_Alloc(size);
        memset(dirty, 0xab, static_cast<size_t>(size));
        Mem_Free(dirty);
        block = static_cast<byte*>(Mem_ClearedAlloc(size));
        ASSERT_NE(block, nullptr);
        for (int i = 0; i < size; i++) {
            ASSERT_EQ(block[i], 0) << size << " at " << i;
        }
        Mem_Free(block);
    }

    vxSIMD::Shutdown();
    block = static_cast<byte*>(Mem_ClearedAlloc(64));
    vxSIMD::Init();
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 64; i++) {
        ASSERT_EQ(block[i], 0) << i;
    }
    Mem_Free(block);
}

TEST(HeapAlloc, CopyStringIsACountedCopy) {
    Mem_ClearFrameStats();
    char* empty = Mem_CopyString("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], '\0');
    const char text[] = "bind mouse1 _attack";
    char* copy = Mem_CopyString(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);

    allocStats_t allocs, frees;
    Mem_GetFrameStats(allocs, frees);
    EXPECT_EQ(allocs.count, 2);
    Mem_Free(empty);
    Mem_Free(copy);
}

// The reserve is given back on the first failure, re-reserved, and the failure still ends the
// program when the retry fails too.
TEST(HeapDefrag, ReserveIsFreedAndRetakenOnFailure) {
    testCommon.Reset();
    const std::regex reserved("Allocated a [0-9]+ mb defrag block\n");

    Mem_AllocDefragBlock();
    ASSERT_NE(mem_heapObject->defragBlock, nullptr);
    EXPECT_TRUE(std::regex_match(testCommon.printed, reserved)) << testCommon.printed;

    testCommon.Reset();
    Mem_AllocDefragBlock();
    EXPECT_EQ(testCommon.printed, "");

    EXPECT_THROW(Mem_Alloc16(-1), vxTestError);
    const std::string freeing = "Freeing defragBlock on alloc of -1.\n";
    ASSERT_EQ(testCommon.printed.compare(0, freeing.size(), freeing), 0) << testCommon.printed;
    EXPECT_TRUE(std::regex_match(testCommon.printed.substr(freeing.size()), reserved)) << testCommon.printed;
    ASSERT_EQ(testCommon.errors.size(), 1u);
    EXPECT_EQ(testCommon.errors[0], "malloc failure for -1");

    // The stop gives the reserve back.
    Mem_Shutdown();
    Mem_Init();
    EXPECT_EQ(mem_heapObject->defragBlock, nullptr);
}

// Only the GNU C allocator of a plain build gives free pages back to measure.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define VX_HEAP_TRIM_MEASURED 1
// Resident bytes of this process, from the kernel's page counts.
static long ResidentBytes() {
    FILE* f = fopen("/proc/self/statm", "r");
    long pages = 0, resident = -1;
    if (f) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2) {
            resident = -1;
        }
        fclose(f);
    }
    return resident < 0 ? -1 : resident * sysconf(_SC_PAGESIZE);
}
#endif

// 64 MB of small blocks freed below one kept block, as a load leaves its scratch under what it
// keeps: the free pages in the middle of the heap go back to the system.
TEST(HeapTrim, FreePagesBelowALiveBlockGoBack) {
#if !defined(VX_HEAP_TRIM_MEASURED)
    GTEST_SKIP() << "only the GNU C allocator of a plain build returns free pages";
#else
    const int count = 64 * 1024;
    std::vector<void*> blocks(count);
    for (void*& block : blocks) {
        block = Mem_Alloc(1000);
        ASSERT_NE(block, nullptr);
        memset(block, 1, 1000);
    }
    void* kept = Mem_Alloc(1000);
    for (void* block : blocks) {
        Mem_Free(block);
    }
    const long before = ResidentBytes();
    ASSERT_GT(before, 0);
    Mem_ReturnFreePages();
    const long after = ResidentBytes();
    EXPECT_LT(after, before - 32L * 1024 * 1024) << before << " -> " << after;
    Mem_Free(kept);
#endif
}

// The test main has run the library start.
TEST(HeapPhases, LibraryStartMadeTheHeapAndProcessor) {
    EXPECT_NE(mem_heapObject, nullptr);
    ASSERT_NE(simdProcessor, nullptr);
    EXPECT_STREQ(simdProcessor->GetName(), "generic code");
}

// Pages handed out by a recording platform: page-aligned blocks of the C allocator, so the
// sanitizer still checks their extent.
namespace {
struct pagesRecord_t {
    std::vector<std::pair<void*, size_t>> live;
    int made = 0;
    int freed = 0;
    size_t freedBytes = 0;
    bool refuse = false;
};
pagesRecord_t pagesRecord;

void* RecordingAllocPages(size_t bytes) {
    if (pagesRecord.refuse) {
        return nullptr;
    }
    void* block = aligned_alloc(4096, (bytes + 4095) & ~static_cast<size_t>(4095));
    pagesRecord.live.emplace_back(block, bytes);
    pagesRecord.made++;
    return block;
}

void RecordingFreePages(void* block, size_t bytes) {
    for (size_t i = 0; i < pagesRecord.live.size(); i++) {
        if (pagesRecord.live[i].first == block) {
            EXPECT_EQ(pagesRecord.live[i].second, bytes);
            pagesRecord.live.erase(pagesRecord.live.begin() + static_cast<long>(i));
            break;
        }
    }
    pagesRecord.freed++;
    pagesRecord.freedBytes += bytes;
    free(block);
}

class HeapPages : public testing::Test {
protected:
    void SetUp() override {
        pagesRecord = pagesRecord_t();
        Mem_SetPageFunctions(RecordingAllocPages, RecordingFreePages);
    }
    void TearDown() override {
        EXPECT_TRUE(pagesRecord.live.empty()) << "a block of pages was never given back";
        Mem_SetPageFunctions(nullptr, nullptr);
    }
};
}  // namespace

// From the limit up a block is the platform's pages and Mem_Free gives them back with their
// size; below it, or while the platform refuses, the block is the heap's and never reaches it.
TEST_F(HeapPages, LargeBlocksArePagesGivenBackByMemFree) {
    struct {
        int size;
        bool refuse;
        bool pages;
    } cases[] = {
        {MEM_PAGE_BLOCK_BYTES - 1, false, false},
        {MEM_PAGE_BLOCK_BYTES, false, true},
        {MEM_PAGE_BLOCK_BYTES + 12345, false, true},
        {MEM_PAGE_BLOCK_BYTES, true, false},
    };
    for (const auto& c : cases) {
        pagesRecord = pagesRecord_t();
        pagesRecord.refuse = c.refuse;
        allocStats_t before;
        Mem_GetStats(before);
        byte* block = static_cast<byte*>(Mem_AllocPages(c.size));
        ASSERT_NE(block, nullptr) << c.size;
        memset(block, 0x5a, static_cast<size_t>(c.size));
        EXPECT_EQ(pagesRecord.made, c.pages ? 1 : 0) << c.size;
        allocStats_t during;
        Mem_GetStats(during);
        EXPECT_EQ(during.count, before.count + 1) << "a block of pages is counted like any other";
        Mem_Free(block);
        allocStats_t after;
        Mem_GetStats(after);
        EXPECT_EQ(after.count, before.count);
        EXPECT_EQ(pagesRecord.freed, c.pages ? 1 : 0) << c.size;
        EXPECT_EQ(pagesRecord.freedBytes, c.pages ? static_cast<size_t>(c.size) : 0u) << c.size;
    }
}

// Blocks beyond the table's room come from the heap, and a page-aligned heap block is not
// taken for pages: every block goes back where it came from (the sanitizer sees a wrong free).
TEST_F(HeapPages, HeapBlocksAndAFullTableStayOnTheHeap) {
    std::vector<void*> blocks;
    for (int i = 0; i < 20; i++) {
        blocks.push_back(Mem_AllocPages(MEM_PAGE_BLOCK_BYTES));
        ASSERT_NE(blocks.back(), nullptr);
    }
    const int made = pagesRecord.made;
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 20);
    for (void* block : blocks) {
        Mem_Free(block);
    }
    EXPECT_EQ(pagesRecord.freed, made);
    // Counted as a block that Mem_Alloc made, so the counts stay even.
    void* aligned = aligned_alloc(4096, 4096);
    ASSERT_NE(aligned, nullptr);
    mem_heapObject->liveAllocCount++;
    mem_allocTotals.count++;
    Mem_Free(aligned);
    EXPECT_EQ(pagesRecord.freed, made);
}
