// The event argument memory: the block heap with the event system's sizes, against its edge
// cases and a random model of live blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "game/gamesys/EventArgs.h"

namespace {

// Drives one heap per test through its public calls and judges it by its counters and the
// addresses it returns. The constructor starts the heap and the destructor shuts it down, so no
// test sees another's blocks. The expected numbers rest on sizes rounded up to 16, a 16-byte
// header before each block and an ordinary base block of 16384 bytes. Fixed cases come first, then
// shuffled and random ones with set seeds.
class EventArgumentHeapTest : public testing::Test {
protected:
    EventArgumentHeapTest() { heap.Init(); }
    ~EventArgumentHeapTest() override { heap.Shutdown(); }

    // Every byte of the base blocks is a header, a used or a free block.
    void ExpectAccountedFor() {
        // After a single Alloc(5) this reads 16 used + 16336 free + two headers of 16 = 16384.
        EXPECT_EQ(heap.GetBaseBlockMemory(), heap.GetUsedBlockMemory() + heap.GetFreeBlockMemory() +
                                                 16 * (heap.GetNumUsedBlocks() + heap.GetNumFreeBlocks()));
    }

    vxEventArgumentHeap heap;
};

TEST_F(EventArgumentHeapTest, RoundsSplitsAndTakesBaseBlocksByTheEdgeTable) {
    // Zero and negative sizes give null and take no base block.
    EXPECT_EQ(heap.Alloc(0), nullptr);
    EXPECT_EQ(heap.Alloc(-4), nullptr);

    unsigned char* small = heap.Alloc(5);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 16, 0u);
    EXPECT_EQ(heap.GetUsedBlockMemory(), 16);
    EXPECT_EQ(heap.GetBaseBlockMemory(), 16384);
    // The base block loses the used block's header, its 16 bytes and the header of the free rest,
    // which leaves 16336.
    EXPECT_EQ(heap.GetFreeBlockMemory(), 16384 - 16 - 16 - 16);
    ExpectAccountedFor();

    // 20000 bytes do not fit in the 16336 left, so the request gets a base block of its own, sized
    // 20000 plus one header.
    unsigned char* large = heap.Alloc(20000);
    EXPECT_EQ(heap.GetNumBaseBlocks(), 2);
    EXPECT_EQ(heap.GetBaseBlockMemory(), 16384 + 20016);
    EXPECT_EQ(heap.GetUsedBlockMemory(), 16 + 20000);  // not split
    heap.Free(large);
    heap.Free(small);
    EXPECT_EQ(heap.GetNumUsedBlocks(), 0);
    ExpectAccountedFor();
}

TEST_F(EventArgumentHeapTest, SplitsOnlyWhenTheExcessReaches272) {
    struct Case {
        int freeSize;
        int remaining;  // free bytes after Alloc(16) took it
    };
    // Taking 16 from 288 leaves an excess of 272: the block is split, a header takes 16 and 256
    // stay free. Taking 16 from 272 leaves 256, which is too little to split.
    for (Case c : {Case{288, 256}, Case{272, 0}}) {
        SCOPED_TRACE(c.freeSize);
        heap.Shutdown();
        heap.Init();
        unsigned char* first = heap.Alloc(c.freeSize);
        // With the rest in use, the block freed next has no free neighbour to merge with and is
        // the one place Alloc(16) can be served from.
        unsigned char* rest = heap.Alloc(heap.GetFreeBlockMemory());  // the rest of the base block
        ASSERT_EQ(heap.GetFreeBlockMemory(), 0);
        heap.Free(first);
        ASSERT_EQ(heap.GetFreeBlockMemory(), c.freeSize);
        int usedBefore = heap.GetUsedBlockMemory();
        unsigned char* taken = heap.Alloc(16);
        EXPECT_EQ(taken, first);
        EXPECT_EQ(heap.GetFreeBlockMemory(), c.remaining);
        // A block too small to split is handed out whole.
        EXPECT_EQ(heap.GetUsedBlockMemory(), usedBefore + (c.remaining ? 16 : c.freeSize));
        EXPECT_EQ(heap.GetNumBaseBlocks(), 1);
        heap.Free(taken);
        heap.Free(rest);
        ExpectAccountedFor();
    }
}

TEST_F(EventArgumentHeapTest, HandsOutTheLastFreedOfEqualBlocksFirst) {
    unsigned char* a = heap.Alloc(32);
    // The two small blocks keep a and b apart. Without them the freed neighbours would merge and
    // there would be no two equal blocks to choose from.
    unsigned char* keepA = heap.Alloc(16);
    unsigned char* b = heap.Alloc(32);
    unsigned char* keepB = heap.Alloc(16);
    heap.Free(a);
    heap.Free(b);
    // The large free rest of the base block could serve this too, but the exact fit is taken, and
    // b was freed last.
    EXPECT_EQ(heap.Alloc(32), b);
    EXPECT_EQ(heap.Alloc(32), a);
    (void)keepA;
    (void)keepB;
}

TEST_F(EventArgumentHeapTest, FreeingEveryBlockInAnyOrderLeavesOneFreeBlock) {
    std::mt19937 random(7);
    for (int round = 0; round < 20; round++) {
        std::vector<unsigned char*> blocks;
        for (int i = 0; i < 40; i++) {
            // Sizes run from 16 to 215, at most 224 after rounding. With headers, 40 blocks need
            // at most 40 * 240 = 9600 bytes, so one base block is enough.
            blocks.push_back(heap.Alloc(16 + static_cast<int>(random() % 200)));
        }
        ASSERT_EQ(heap.GetNumBaseBlocks(), 1);
        std::shuffle(blocks.begin(), blocks.end(), random);
        for (unsigned char* p : blocks) {
            heap.Free(p);
        }
        EXPECT_EQ(heap.GetNumFreeBlocks(), 1);
        // Freed neighbours merge until a single header is left: 16384 - 16 = 16368. The next round
        // starts from this state, without a new Init.
        EXPECT_EQ(heap.GetFreeBlockMemory(), 16384 - 16);
    }
}

// Random event-sized blocks, each filled with its own byte: no two live blocks overlap.
TEST_F(EventArgumentHeapTest, LiveBlocksNeverOverlapAndEverythingIsAccountedFor) {
    struct Live {
        unsigned char* p;
        int size;
        unsigned char fill;
    };
    std::vector<Live> live;
    std::mt19937 random(99);
    for (int step = 0; step < 20000; step++) {
        // With 55 takes to 45 frees in 100 steps the set grows by about a tenth of the steps, to
        // around 2000 live blocks.
        if (live.empty() || random() % 100 < 55) {
            // Gives sizes from 4 to 2048, many of them not multiples of 16.
            int size = 4 + static_cast<int>(random() % 2045);
            unsigned char* p = heap.Alloc(size);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
            unsigned char fill = static_cast<unsigned char>(step);
            memset(p, fill, static_cast<size_t>(size));
            live.push_back({p, size, fill});
        } else {
            size_t index = random() % live.size();
            Live gone = live[index];
            // Checked just before the block is freed, so a header or another block written over it
            // since it was filled shows up here.
            for (int i = 0; i < gone.size; i++) {
                ASSERT_EQ(gone.p[i], gone.fill) << "step " << step;
            }
            heap.Free(gone.p);
            // The last entry fills the gap; the order of the list does not matter because the
            // index is random.
            live[index] = live.back();
            live.pop_back();
        }
        if (step % 1000 == 0) {
            ExpectAccountedFor();
            EXPECT_EQ(heap.GetNumUsedBlocks(), static_cast<int>(live.size()));
        }
    }
    heap.Shutdown();
    EXPECT_EQ(heap.GetNumBaseBlocks(), 0);  // blocks still in use went too
    EXPECT_EQ(heap.GetBaseBlockMemory(), 0);
    // Started again so that the destructor's Shutdown meets a running heap.
    heap.Init();
}

}  // namespace
