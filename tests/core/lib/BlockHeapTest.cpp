// Block heap and element pool: sizes, splitting and merging at the edges, best fit with the
// last-filed tie rule, base blocks, and a long random run against a model that predicts every
// address and counter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/lib/BlockHeap.h"
#include "core/lib/BlockPool.h"
#include "core/lib/Lib.h"
#include "tests/support/TestCommon.h"

namespace {

// The two instances the engine uses: sample memory and event arguments.
typedef vxBlockHeap<byte, 1 << 20, 1024> soundHeap_t;
typedef vxBlockHeap<byte, 16384, 256> eventHeap_t;

struct HeapCounts {
    int numBase, baseMemory, numUsed, usedMemory, numFree, freeMemory;
    bool operator==(const HeapCounts& o) const {
        return numBase == o.numBase && baseMemory == o.baseMemory && numUsed == o.numUsed &&
               usedMemory == o.usedMemory && numFree == o.numFree && freeMemory == o.freeMemory;
    }
};

std::ostream& operator<<(std::ostream& os, const HeapCounts& c) {
    return os << "base " << c.numBase << "/" << c.baseMemory << " used " << c.numUsed << "/" << c.usedMemory << " free "
              << c.numFree << "/" << c.freeMemory;
}

template <class heap_t>
HeapCounts CountsOf(const heap_t& heap) {
    return {heap.GetNumBaseBlocks(),   heap.GetBaseBlockMemory(), heap.GetNumUsedBlocks(),
            heap.GetUsedBlockMemory(), heap.GetNumFreeBlocks(),   heap.GetFreeBlockMemory()};
}

TEST(BlockHeapTest, EmptyAndNegativeRequestsGiveNullButCount) {
    eventHeap_t heap;
    heap.Init();
    EXPECT_EQ(heap.Alloc(0), nullptr);
    EXPECT_EQ(heap.Alloc(-5), nullptr);
    EXPECT_EQ(heap.GetNumAllocs(), 2);
    EXPECT_EQ(heap.GetNumBaseBlocks(), 0);
    heap.Free(nullptr);
    EXPECT_EQ(heap.GetNumFrees(), 1);
    EXPECT_EQ(heap.GetNumUsedBlocks(), 0);
}

// The first request on an empty heap: the base block taken and how it is split.
TEST(BlockHeapTest, FirstRequestTakesAndSplitsABaseBlock) {
    struct Case {
        int request;
        HeapCounts event;
        HeapCounts sound;
    };
    const Case cases[] = {
        {5, {1, 16384, 1, 16, 1, 16336}, {1, 1048576, 1, 16, 1, 1048528}},
        {16, {1, 16384, 1, 16, 1, 16336}, {1, 1048576, 1, 16, 1, 1048528}},
        {17, {1, 16384, 1, 32, 1, 16320}, {1, 1048576, 1, 32, 1, 1048512}},
        // Larger than a base block: exactly the rounded request plus a header, not split.
        {20000, {1, 20016, 1, 20000, 0, 0}, {1, 1048576, 1, 20000, 1, 1028544}},
        {1048577, {1, 1048608, 1, 1048592, 0, 0}, {1, 1048608, 1, 1048592, 0, 0}},
    };
    for (const Case& c : cases) {
        eventHeap_t eventHeap;
        eventHeap.Init();
        byte* e = eventHeap.Alloc(c.request);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % 16, 0u);
        memset(e, 0xab, static_cast<size_t>(c.request));
        EXPECT_EQ(CountsOf(eventHeap), c.event) << c.request;

        soundHeap_t soundHeap;
        soundHeap.Init();
        byte* s = soundHeap.Alloc(c.request);
        ASSERT_NE(s, nullptr);
        memset(s, 0xab, static_cast<size_t>(c.request));
        EXPECT_EQ(CountsOf(soundHeap), c.sound) << c.request;
    }
}

// A free block is split only when the rest holds a header and a minimum-size block.
TEST(BlockHeapTest, SplitThresholdIsHeaderPlusMinimumBlock) {
    // Build each free block between two used ones, so nothing merges with it.
    struct Sized {
        int freeSize, request;
        bool split;
    };
    const Sized sound[] = {
        {16 + 1024, 16, false}, {16 + 1040, 16, true}, {160 + 1040, 160, true}, {160 + 1024, 160, false}};
    for (const Sized& c : sound) {
        soundHeap_t heap;
        heap.Init();
        byte* before = heap.Alloc(64);
        byte* middle = heap.Alloc(c.freeSize);
        byte* after = heap.Alloc(64);
        heap.Free(middle);
        const int freeBefore = heap.GetNumFreeBlocks();
        byte* got = heap.Alloc(c.request);
        EXPECT_EQ(got, middle) << c.freeSize;
        EXPECT_EQ(heap.GetUsedBlockMemory(), 128 + (c.split ? c.request : c.freeSize)) << c.freeSize;
        EXPECT_EQ(heap.GetNumFreeBlocks(), freeBefore - (c.split ? 0 : 1)) << c.freeSize;
        heap.Free(before);
        heap.Free(after);
    }
    // Event heap: minimum block 256, so 288 asked for 16 splits and 272 does not.
    const Sized event[] = {{288, 16, true}, {272, 16, false}};
    for (const Sized& c : event) {
        eventHeap_t heap;
        heap.Init();
        heap.Alloc(64);
        byte* middle = heap.Alloc(c.freeSize);
        heap.Alloc(64);
        heap.Free(middle);
        const int freeMemory = heap.GetFreeBlockMemory();
        EXPECT_EQ(heap.Alloc(c.request), middle);
        EXPECT_EQ(heap.GetFreeBlockMemory(), freeMemory - (c.split ? 32 : c.freeSize)) << c.freeSize;
    }
}

TEST(BlockHeapTest, ThreeNeighboursFreedInAnyOrderMergeIntoOne) {
    int order[3] = {0, 1, 2};
    do {
        eventHeap_t heap;
        heap.Init();
        byte* guard = heap.Alloc(16);
        byte* blocks[3] = {heap.Alloc(48), heap.Alloc(96), heap.Alloc(32)};
        byte* tail = heap.Alloc(16);
        const int freeBlocks = heap.GetNumFreeBlocks();
        for (int i : order) {
            heap.Free(blocks[i]);
        }
        EXPECT_EQ(heap.GetNumFreeBlocks(), freeBlocks + 1);
        // The merged block is handed out whole for exactly its size, at the first address.
        EXPECT_EQ(heap.Alloc(48 + 96 + 32 + 32), blocks[0]);
        EXPECT_EQ(heap.GetNumFreeBlocks(), freeBlocks);
        heap.Free(guard);
        heap.Free(tail);
    } while (std::next_permutation(order, order + 3));
}

// A second free would file the block twice; the heap stops there in every build, with its
// counts and lists as they were.
TEST(BlockHeapTest, FreeingABlockTwiceIsAFatalError) {
    for (bool mergesWithANeighbour : {false, true}) {
        eventHeap_t heap;
        heap.Init();
        byte* before = heap.Alloc(64);
        byte* twice = heap.Alloc(64);
        byte* after = heap.Alloc(64);
        if (mergesWithANeighbour) {
            heap.Free(after);  // merges with the free rest; the block freed next takes both
        }
        heap.Free(twice);
        const HeapCounts counts = CountsOf(heap);
        testCommon.Reset();
        EXPECT_THROW(heap.Free(twice), vxTestError);
        EXPECT_EQ(testCommon.errors,
                  std::vector<std::string>{"vxBlockHeap: a block of " +
                                           std::to_string(mergesWithANeighbour ? 16288 : 64) + " bytes freed twice"});
        testCommon.Reset();
        EXPECT_EQ(CountsOf(heap), counts);
        EXPECT_EQ(heap.Alloc(64), twice);
        heap.Free(before);
    }
}

TEST(BlockHeapTest, EqualSizesHandOutTheLastFreedFirst) {
    eventHeap_t heap;
    heap.Init();
    std::vector<byte*> blocks;
    for (int i = 0; i < 12; i++) {
        blocks.push_back(heap.Alloc(64));
        heap.Alloc(16);  // keeps the 64s apart
    }
    const int order[] = {3, 9, 0, 7, 5, 11};
    for (int i : order) {
        heap.Free(blocks[i]);
    }
    for (int k = 5; k >= 0; k--) {
        EXPECT_EQ(heap.Alloc(64), blocks[order[k]]) << k;
    }
}

TEST(BlockHeapTest, EmptyBaseBlocksAreReturnedOnlyOnRequest) {
    eventHeap_t heap;
    heap.Init();
    byte* a = heap.Alloc(10000);
    byte* b = heap.Alloc(10000);  // the first base block cannot hold both
    byte* c = heap.Alloc(100);
    ASSERT_EQ(heap.GetNumBaseBlocks(), 2);
    heap.Free(a);
    heap.FreeEmptyBaseBlocks();
    EXPECT_EQ(heap.GetNumBaseBlocks(), 1);
    EXPECT_EQ(heap.GetBaseBlockMemory(), 16384);
    heap.Free(b);
    EXPECT_EQ(heap.GetNumBaseBlocks(), 1);  // the one with c stays
    heap.FreeEmptyBaseBlocks();
    EXPECT_EQ(heap.GetNumBaseBlocks(), 1);
    heap.Free(c);
    EXPECT_EQ(heap.GetNumFreeBlocks(), 1);
    EXPECT_EQ(heap.GetFreeBlockMemory(), 16384 - 16);
    heap.FreeEmptyBaseBlocks();
    EXPECT_EQ(CountsOf(heap), (HeapCounts{0, 0, 0, 0, 0, 0}));
    // The heap goes on after it gave everything back.
    EXPECT_NE(heap.Alloc(100), nullptr);
    EXPECT_EQ(heap.GetNumBaseBlocks(), 1);
}

TEST(BlockHeapTest, FixedBlocksWithoutAllocationsRefuseWhatDoesNotFit) {
    soundHeap_t heap;
    heap.Init();
    heap.SetAllowAllocs(false);
    EXPECT_EQ(heap.Alloc(16), nullptr);
    heap.SetFixedBlocks(2);
    EXPECT_EQ(CountsOf(heap), (HeapCounts{2, 2 << 20, 0, 0, 2, 2 * ((1 << 20) - 16)}));
    heap.SetFixedBlocks(1);
    EXPECT_EQ(heap.GetNumBaseBlocks(), 2);
    EXPECT_EQ(heap.Alloc((1 << 20) - 15), nullptr);
    byte* whole = heap.Alloc((1 << 20) - 16);
    ASSERT_NE(whole, nullptr);
    EXPECT_NE(heap.Alloc(1000), nullptr);
    EXPECT_EQ(heap.Alloc((1 << 20) - 16), nullptr);
    EXPECT_EQ(heap.GetNumBaseBlocks(), 2);
}

TEST(BlockHeapTest, ShutdownFreesBlocksInUseAndTheHeapCanStartAgain) {
    eventHeap_t heap;
    heap.Init();
    heap.SetLockMemory(true);
    heap.SetAllowAllocs(false);
    heap.SetFixedBlocks(1);
    heap.Alloc(100);
    heap.Alloc(100000 - 100);  // refused
    heap.Shutdown();
    EXPECT_EQ(CountsOf(heap), (HeapCounts{0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(heap.GetNumAllocs(), 0);
    EXPECT_TRUE(heap.GetAllowAllocs());
    EXPECT_FALSE(heap.GetLockMemory());
    heap.Init();
    EXPECT_NE(heap.Alloc(100000), nullptr);
    EXPECT_EQ(heap.GetBaseBlockMemory(), 100016);
}

// The model: base blocks as lists of blocks in address order; free blocks carry the order in
// which they were filed, since the most recently filed of equal size is found first.
class HeapModel {
public:
    HeapModel(int baseSize, int minSize) : baseSize(baseSize), minSize(minSize) {}

    struct Place {
        int base;
        int offset;  // of the header within the base block
        bool newBase;
    };

    bool allowAllocs = true;

    bool Alloc(int num, Place& place) {
        const int bytes = (num + 15) & ~15;
        int bestBase = -1, bestIndex = -1;
        for (int b = 0; b < static_cast<int>(bases.size()); b++) {
            for (int i = 0; i < static_cast<int>(bases[b].blocks.size()); i++) {
                const Block& k = bases[b].blocks[i];
                if (!k.free || k.size < bytes) {
                    continue;
                }
                if (bestBase < 0) {
                    bestBase = b, bestIndex = i;
                    continue;
                }
                const Block& best = bases[bestBase].blocks[bestIndex];
                if (k.size < best.size || (k.size == best.size && k.filed > best.filed)) {
                    bestBase = b, bestIndex = i;
                }
            }
        }
        place.newBase = bestBase < 0;
        if (bestBase < 0) {
            if (!allowAllocs) {
                return false;
            }
            Base base;
            base.bytes = std::max(bytes + 16, baseSize);
            base.blocks.push_back({0, base.bytes - 16, false, 0});
            bases.push_back(base);
            bestBase = static_cast<int>(bases.size()) - 1;
            bestIndex = 0;
        }
        Base& base = bases[bestBase];
        Block& block = base.blocks[bestIndex];
        block.free = false;
        if (block.size - bytes >= 16 + minSize) {
            Block rest = {block.offset + 16 + bytes, block.size - bytes - 16, false, 0};
            block.size = bytes;
            base.blocks.insert(base.blocks.begin() + bestIndex + 1, rest);
            Release(base, bestIndex + 1);
        }
        place.base = bestBase;
        place.offset = base.blocks[bestIndex].offset;
        return true;
    }

    void Free(int baseIndex, int offset) {
        Base& base = bases[baseIndex];
        for (int i = 0; i < static_cast<int>(base.blocks.size()); i++) {
            if (base.blocks[i].offset == offset) {
                Release(base, i);
                return;
            }
        }
        ADD_FAILURE() << "no block at " << offset;
    }

    // Indices of the base blocks returned, in the order they were held.
    std::vector<int> FreeEmptyBaseBlocks() {
        std::vector<int> removed;
        for (int b = 0; b < static_cast<int>(bases.size()); b++) {
            if (bases[b].alive && bases[b].blocks.size() == 1 && bases[b].blocks[0].free) {
                bases[b].alive = false;
                bases[b].blocks.clear();
                removed.push_back(b);
            }
        }
        return removed;
    }

    HeapCounts Counts() const {
        HeapCounts c = {0, 0, 0, 0, 0, 0};
        for (const Base& base : bases) {
            if (!base.alive) {
                continue;
            }
            c.numBase++;
            c.baseMemory += base.bytes;
            for (const Block& k : base.blocks) {
                (k.free ? c.numFree : c.numUsed)++;
                (k.free ? c.freeMemory : c.usedMemory) += k.size;
            }
        }
        return c;
    }

private:
    struct Block {
        int offset, size;
        bool free;
        long filed;
    };
    struct Base {
        int bytes = 0;
        bool alive = true;
        std::vector<Block> blocks;
    };

    void Release(Base& base, int i) {
        if (i + 1 < static_cast<int>(base.blocks.size()) && base.blocks[i + 1].free) {
            base.blocks[i].size += base.blocks[i + 1].size + 16;
            base.blocks.erase(base.blocks.begin() + i + 1);
        }
        if (i > 0 && base.blocks[i - 1].free) {
            base.blocks[i - 1].size += base.blocks[i].size + 16;
            base.blocks.erase(base.blocks.begin() + i);
            i--;
        }
        base.blocks[i].free = true;
        base.blocks[i].filed = ++filing;
    }

    int baseSize, minSize;
    long filing = 0;
    std::vector<Base> bases;
};

// Each step frees (a roll below freeShare of 100) or allocates; at maxLive blocks it frees.
template <class heap_t>
void RunAgainstModel(int baseSize, int minSize, unsigned seed, int steps, int maxLive, int largest,
                     unsigned freeShare = 50) {
    heap_t heap;
    heap.Init();
    HeapModel model(baseSize, minSize);
    std::mt19937 random(seed);
    struct Live {
        byte* ptr;
        int size;
        int base, offset;
        byte fill;
    };
    std::vector<Live> live;
    std::map<int, byte*> baseStart;  // model base index -> real header address of its start
    for (int step = 0; step < steps; step++) {
        const unsigned roll = random() % 100;
        if (roll < 2) {
            for (int b : model.FreeEmptyBaseBlocks()) {
                baseStart.erase(b);
            }
            heap.FreeEmptyBaseBlocks();
        } else if (roll == 2) {
            model.allowAllocs = !model.allowAllocs;
            heap.SetAllowAllocs(model.allowAllocs);
        } else if (!live.empty() && (roll < freeShare || static_cast<int>(live.size()) >= maxLive)) {
            const size_t pick = random() % live.size();
            const Live l = live[pick];
            std::vector<byte> expected(static_cast<size_t>(l.size), l.fill);
            ASSERT_EQ(memcmp(l.ptr, expected.data(), expected.size()), 0) << "block overwritten, step " << step;
            heap.Free(l.ptr);
            model.Free(l.base, l.offset);
            live.erase(live.begin() + static_cast<long>(pick));
        } else {
            const int size =
                random() % 8 == 0 ? 1 + static_cast<int>(random() % largest) : 1 + static_cast<int>(random() % 600);
            HeapModel::Place place;
            const bool modelGot = model.Alloc(size, place);
            byte* ptr = heap.Alloc(size);
            ASSERT_EQ(ptr != nullptr, modelGot) << "step " << step;
            if (!ptr) {
                continue;
            }
            if (place.newBase) {
                baseStart[place.base] = ptr - 16;
            }
            ASSERT_EQ(ptr, baseStart[place.base] + place.offset + 16) << "step " << step << " size " << size;
            const byte fill = static_cast<byte>(step);
            memset(ptr, fill, static_cast<size_t>(size));
            live.push_back({ptr, size, place.base, place.offset, fill});
        }
        ASSERT_EQ(CountsOf(heap), model.Counts()) << "step " << step;
    }
}

TEST(BlockHeapTest, RandomRunMatchesTheModel) {
    // Small blocks over many base blocks give deep free trees; large ones force new bases.
    RunAgainstModel<eventHeap_t>(16384, 256, 1, 20000, 400, 40000);
    RunAgainstModel<vxBlockHeap<byte, 4096, 16>>(4096, 16, 2, 20000, 600, 9000);
    RunAgainstModel<soundHeap_t>(1 << 20, 1024, 3, 4000, 200, 3 << 20);
    // The sound cache's working set: a thousand blocks of up to 64 KiB, long enough for its
    // free tree to be rebuilt many times over (tens of thousands of steps, as the benchmark).
    RunAgainstModel<soundHeap_t>(1 << 20, 1024, 4, 30000, 1000, 1 << 16, 30);
}

TEST(BlockPoolTest, GrowsByWholeBlocksAndReusesFreedElements) {
    vxBlockPool<int, 4> pool;
    std::vector<int*> elements;
    for (int i = 0; i < 5; i++) {
        elements.push_back(pool.Alloc());
        *elements.back() = i;
    }
    EXPECT_EQ(pool.GetTotalCount(), 8);
    EXPECT_EQ(pool.GetAllocCount(), 5);
    EXPECT_EQ(std::set<int*>(elements.begin(), elements.end()).size(), 5u);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(*elements[i], i);
    }
    pool.Free(elements[2]);
    EXPECT_EQ(pool.GetAllocCount(), 4);
    EXPECT_EQ(pool.Alloc(), elements[2]);
    pool.Shutdown();
    EXPECT_EQ(pool.GetTotalCount(), 0);
    EXPECT_EQ(pool.GetAllocCount(), 0);
    EXPECT_NE(pool.Alloc(), nullptr);
    EXPECT_EQ(pool.GetTotalCount(), 4);
}

}  // namespace
