// The array allocator and its size tree: the worked sizes, best fit, reuse order, growth in
// place, base block return, and random operations checked against a plain model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "renderer/shadows/ArrayAllocator.h"

namespace {

// 60 is no multiple of 16, so the rounding of block sizes shows in the numbers: 10 vertices are
// 600 bytes and take a block of 608.
struct vert60_t {
    unsigned char bytes[60];
};

// The second argument is the base block size in bytes. One 16-byte header leaves 65,520 bytes, so
// the largest array that fits a normal base block is 16,380 ints.
typedef vxArrayAllocator<int32_t, 65536> smallArrays_t;

// Worked on the ten-vertex test: 608 used + 1,047,936 free + 16 * (1 + 1) for headers = 1,048,576.
// A block lost, counted twice or merged without reclaiming its header breaks the sum.
template <class allocator_t>
void ExpectAccounted(const allocator_t& a) {
    // Every byte of every base block is a header, a used block or a free block.
    EXPECT_EQ(a.GetBaseBlockMemory(),
              a.GetUsedBlockMemory() + a.GetFreeBlockMemory() + 16 * (a.GetNumUsedBlocks() + a.GetNumFreeBlocks()));
}

TEST(TriSurfAllocator, TenVerticesTakeOneBaseBlockAndLeaveOneFreeBlock) {
    vxArrayAllocator<vert60_t, 1 << 20> verts;
    verts.Init();
    vert60_t* v = verts.Alloc(10);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v) % 16, 0u);
    EXPECT_EQ(verts.BlockSize(v), 608);
    EXPECT_EQ(verts.GetNumBaseBlocks(), 1);
    EXPECT_EQ(verts.GetBaseBlockMemory(), 1048576);
    EXPECT_EQ(verts.GetNumUsedBlocks(), 1);
    EXPECT_EQ(verts.GetUsedBlockMemory(), 608);
    EXPECT_EQ(verts.GetNumFreeBlocks(), 1);
    EXPECT_EQ(verts.GetFreeBlockMemory(), 1047936);
    ExpectAccounted(verts);
}

// A refused count still raises the allocation count but takes no base block. Resizing to 0 acts as
// a free: it returns null and raises both the resize count and the free count.
TEST(TriSurfAllocator, CountsOfZeroOrLessGiveNullAndAreCounted) {
    smallArrays_t a;
    a.Init();
    EXPECT_EQ(a.Alloc(0), nullptr);
    EXPECT_EQ(a.Alloc(-1), nullptr);
    EXPECT_EQ(a.GetAllocCount(), 2);
    EXPECT_EQ(a.GetNumBaseBlocks(), 0);
    int32_t* p = a.Alloc(4);
    EXPECT_EQ(a.Resize(p, 0), nullptr);
    EXPECT_EQ(a.GetNumUsedBlocks(), 0);
    EXPECT_EQ(a.GetResizeCount(), 1);
    EXPECT_EQ(a.GetFreeCount(), 1);
}

// The block is 80,000 bytes plus its 16-byte header, with no tail left over to become a free
// block.
TEST(TriSurfAllocator, ARequestLargerThanABaseBlockGetsABlockOfItsOwnSizeUnsplit) {
    smallArrays_t a;
    a.Init();
    int32_t* p = a.Alloc(20000);  // 80,000 bytes
    EXPECT_EQ(a.GetBaseBlockMemory(), 80016);
    EXPECT_EQ(a.BlockSize(p), 80000);
    EXPECT_EQ(a.GetNumFreeBlocks(), 0);
    ExpectAccounted(a);
}

// A split needs 16 bytes for the new header and 1,024 for its contents. Shrinking 4,096 bytes to
// 764 ints (3,056 bytes) leaves exactly 1,040 and splits; 768 ints (3,072 bytes) leave 1,024, so
// the block keeps all 4,096.
TEST(TriSurfAllocator, OnlyASurplusOfAtLeast1040BytesIsSplitOff) {
    struct splitCase_t {
        int newInts;
        int blockSize;
        int freeBlocks;
    } cases[] = {
        {764, 3056, 2},  // surplus 1,040: a 1,024-byte free block besides the tail
        {768, 4096, 1},  // surplus 1,024 stays with the block
    };
    for (const splitCase_t& c : cases) {
        smallArrays_t a;
        a.Init();
        int32_t* p = a.Alloc(1024);
        int32_t* fence = a.Alloc(4);  // keeps the split-off part from joining the tail
        // The fence only does its work if it lies directly behind p: 4,096 bytes of contents, then
        // its own 16-byte header.
        ASSERT_EQ(reinterpret_cast<unsigned char*>(fence), reinterpret_cast<unsigned char*>(p) + 4096 + 16);
        const int tailBytes = a.GetFreeBlockMemory();
        EXPECT_EQ(a.Resize(p, c.newInts), p);
        EXPECT_EQ(a.BlockSize(p), c.blockSize) << c.newInts;
        EXPECT_EQ(a.GetNumFreeBlocks(), c.freeBlocks) << c.newInts;
        EXPECT_EQ(a.GetFreeBlockMemory(), tailBytes + (c.freeBlocks == 2 ? 1024 : 0)) << c.newInts;
        ExpectAccounted(a);
    }
}

TEST(TriSurfAllocator, TheBlockFreedLastIsReusedFirst) {
    smallArrays_t a;
    a.Init();
    int32_t* first = a.Alloc(100);
    // The one-int arrays stay in use between the two, so the freed blocks can't merge with each
    // other or with the tail and remain two free blocks of equal size, 400 bytes.
    a.Alloc(1);
    int32_t* second = a.Alloc(100);
    a.Alloc(1);
    a.Free(first);
    a.Free(second);
    EXPECT_EQ(a.Alloc(100), second);
    EXPECT_EQ(a.Alloc(100), first);
    ExpectAccounted(a);
}

TEST(TriSurfAllocator, BestFitTakesTheSmallestBlockThatHolds) {
    smallArrays_t a;
    a.Init();
    int32_t* big = a.Alloc(2000);
    a.Alloc(1);
    int32_t* small = a.Alloc(600);
    a.Alloc(1);
    a.Free(big);
    a.Free(small);
    // 2,000 bytes fit the freed blocks of 2,400 and 8,000 as well as the tail, and the tightest
    // wins. The next request, 6,000 bytes, then has to pass over the larger tail and take the
    // 8,000-byte block.
    EXPECT_EQ(a.Alloc(500), small);
    EXPECT_EQ(a.Alloc(1500), big);
}

TEST(TriSurfAllocator, GrowingKeepsTheAddressWhenTheNextBlockIsFreeElseMovesTheContents) {
    smallArrays_t a;
    a.Init();
    int32_t* p = a.Alloc(100);
    for (int i = 0; i < 100; i++) {
        p[i] = i * 7;
    }
    // Nothing follows p but the free tail, so 400 bytes grow to 1,200 in place. The fence
    // allocated next closes that way, and the resize to 2,000 ints has to move.
    EXPECT_EQ(a.Resize(p, 300), p);
    int32_t* fence = a.Alloc(4);
    int32_t* moved = a.Resize(p, 2000);
    EXPECT_NE(moved, p);
    EXPECT_NE(moved, fence);
    // Only the first 100 ints were ever written; the rest of the 300 hold no known values to
    // compare.
    for (int i = 0; i < 100; i++) {
        ASSERT_EQ(moved[i], i * 7);
    }
    EXPECT_EQ(a.GetNumUsedBlocks(), 2);
    // The old block went back: the next request that fits takes it.
    EXPECT_EQ(a.Alloc(300), p);
    ExpectAccounted(a);
}

TEST(TriSurfAllocator, AWhollyFreeBaseBlockIsOneBlockAndIsReturnedToTheHeap) {
    smallArrays_t a;
    a.Init();
    int32_t* x = a.Alloc(3000);
    int32_t* y = a.Alloc(3000);
    int32_t* z = a.Alloc(3000);
    int32_t* other = a.Alloc(20000);  // a second base block
    // Freeing the middle block first exercises merging in both directions: x has to absorb the
    // free y behind it, then z has to join the free block before it and the tail after it.
    a.Free(y);
    a.Free(x);
    a.Free(z);
    EXPECT_EQ(a.GetNumFreeBlocks(), 1);
    EXPECT_EQ(a.GetFreeBlockMemory(), 65536 - 16);
    EXPECT_EQ(a.GetNumEmptyBaseBlocks(), 1);
    a.FreeEmptyBaseBlocks();
    EXPECT_EQ(a.GetNumBaseBlocks(), 1);
    EXPECT_EQ(a.GetBaseBlockMemory(), 80016);
    EXPECT_EQ(a.GetNumFreeBlocks(), 0);
    EXPECT_EQ(a.BlockSize(other), 80000);
    a.Free(other);
    a.FreeEmptyBaseBlocks();
    EXPECT_EQ(a.GetNumBaseBlocks(), 0);
    EXPECT_EQ(a.GetBaseBlockMemory(), 0);
}

// The first array takes all 65,520 usable bytes, which forces the second into a new base block.
// Even if the heap places the two base blocks side by side, each has to stay separate, since each
// is returned to the heap on its own.
TEST(TriSurfAllocator, BlocksOfDifferentBaseBlocksNeverMerge) {
    smallArrays_t a;
    a.Init();
    int32_t* fill = a.Alloc((65536 - 16) / 4);  // a whole base block
    int32_t* next = a.Alloc(10);                // the start of the second
    a.Free(fill);
    a.Free(next);
    EXPECT_EQ(a.GetNumFreeBlocks(), 2);
    EXPECT_EQ(a.GetNumEmptyBaseBlocks(), 2);
    ExpectAccounted(a);
}

// Shutdown also drops arrays still in use and resets the counters, and Init makes the allocator
// usable again.
TEST(TriSurfAllocator, ShutdownEmptiesEverythingAndASecondShutdownDoesNothing) {
    smallArrays_t a;
    a.Init();
    a.Alloc(10);
    a.Alloc(30000);
    a.Shutdown();
    EXPECT_EQ(a.GetNumBaseBlocks(), 0);
    EXPECT_EQ(a.GetNumUsedBlocks(), 0);
    EXPECT_EQ(a.GetAllocCount(), 0);
    a.Shutdown();
    a.Init();
    EXPECT_NE(a.Alloc(1), nullptr);
}

// Random allocations, resizes and frees; every live array keeps its own fill, so any overlap
// between blocks shows as a changed value.
TEST(TriSurfAllocator, RandomOperationsMatchAPlainModel) {
    smallArrays_t a;
    a.Init();
    struct live_t {
        int count;
        int32_t tag;
    };
    std::map<int32_t*, live_t> live;
    std::mt19937 random(1234);
    int32_t nextTag = 1;
    auto fill = [](int32_t* p, const live_t& l) {
        for (int i = 0; i < l.count; i++) {
            // Counts stay at 30,000 or less, so i never reaches the tag's part of the value, and
            // no two arrays share a value. At most one tag is used per step, so 4,000 * 65,536
            // still fits an int32_t.
            p[i] = l.tag * 65536 + i;
        }
    };
    auto intact = [](const int32_t* p, const live_t& l) {
        for (int i = 0; i < l.count; i++) {
            if (p[i] != l.tag * 65536 + i) {
                return false;
            }
        }
        return true;
    };
    for (int step = 0; step < 4000; step++) {
        const int op = static_cast<int>(random() % 10);
        // About one request in eight may ask for up to 30,000 ints, or 120,000 bytes, which goes
        // beyond the normal base block and brings in blocks of their own size.
        const int count =
            (random() % 8 == 0) ? static_cast<int>(random() % 30000) + 1 : static_cast<int>(random() % 600) + 1;
        // Half the steps allocate, three in ten resize and two in ten free. An empty model has to
        // allocate, or the modulo by live.size() below would divide by zero.
        if (op < 5 || live.empty()) {
            int32_t* p = a.Alloc(count);
            ASSERT_NE(p, nullptr);
            ASSERT_EQ(live.count(p), 0u);
            live_t l = {count, nextTag++};
            fill(p, l);
            live[p] = l;
        } else {
            auto it = live.begin();
            std::advance(it, static_cast<long>(random() % live.size()));
            int32_t* p = it->first;
            live_t l = it->second;
            ASSERT_TRUE(intact(p, l)) << "step " << step;
            // The entry goes before the resize because the array may come back at another address,
            // which is the map's key.
            live.erase(it);
            if (op < 8) {
                int32_t* q = a.Resize(p, count);
                // A resize keeps only the shorter of the two lengths, so the old tag is checked
                // over that part before the array is refilled with a new one.
                const int kept = count < l.count ? count : l.count;
                live_t kl = {kept, l.tag};
                ASSERT_TRUE(intact(q, kl)) << "contents lost on resize at step " << step;
                live_t nl = {count, nextTag++};
                fill(q, nl);
                live[q] = nl;
            } else {
                a.Free(p);
            }
        }
        if (step % 97 == 0) {
            // Returning empty base blocks midway tests that live arrays in the others stay
            // untouched.
            a.FreeEmptyBaseBlocks();
        }
    }
    int usedBytes = 0;
    for (const auto& entry : live) {
        ASSERT_EQ(reinterpret_cast<uintptr_t>(entry.first) % 16, 0u);
        ASSERT_TRUE(intact(entry.first, entry.second));
        const int aligned = (entry.second.count * 4 + 15) & ~15;
        const int size = a.BlockSize(entry.first);
        EXPECT_GE(size, aligned);
        // A block may exceed its rounded request by less than 1,040 bytes, the surplus at which it
        // would have been split.
        EXPECT_LT(size - aligned - 16, 1024);
        usedBytes += size;
    }
    EXPECT_EQ(a.GetNumUsedBlocks(), static_cast<int>(live.size()));
    EXPECT_EQ(a.GetUsedBlockMemory(), usedBytes);
    ExpectAccounted(a);
    for (const auto& entry : live) {
        a.Free(entry.first);
    }
    // With nothing in use, merging has to leave exactly one free block in each base block.
    EXPECT_EQ(a.GetNumFreeBlocks(), a.GetNumBaseBlocks());
    a.FreeEmptyBaseBlocks();
    EXPECT_EQ(a.GetBaseBlockMemory(), 0);
}

// Inner keys equal their last child's, children stay within four and in key order, and every
// child names its parent.
typedef vxSizeTree<int*, 4> intTree_t;

// Walks the subtree in child order and appends the leaf keys, so the caller can check sorting and
// count. A set object marks a leaf. The result comes back through keys because ASSERT macros need
// a void function; a failure leaves only the current call.
void CheckNode(const intTree_t::node_t* node, std::vector<int>& keys) {
    if (node->object) {
        keys.push_back(node->key);
        return;
    }
    ASSERT_LE(node->numChildren, 4);
    int counted = 0;
    const intTree_t::node_t* last = nullptr;
    for (const intTree_t::node_t* c = node->firstChild; c; c = c->next) {
        ASSERT_EQ(c->parent, node);
        ASSERT_EQ(c->prev, last);
        CheckNode(c, keys);
        last = c;
        counted++;
    }
    ASSERT_EQ(node->lastChild, last);
    ASSERT_EQ(counted, node->numChildren);
    // The root is exempt, as no parent searches by its key.
    if (last && node->parent) {
        ASSERT_EQ(node->key, last->key);
    }
}

TEST(TriSurfSizeTree, RandomAddsAndRemovesKeepTheTreeOrderedAndSearchable) {
    intTree_t tree;
    tree.Init();
    std::multimap<int, intTree_t::node_t*> model;
    static int objects[1];
    std::mt19937 random(99);
    for (int step = 0; step < 6000; step++) {
        if (model.empty() || random() % 3 != 0) {
            const int key = static_cast<int>(random() % 200) * 16;
            // The model keeps the node pointer that Add returned, so a leaf has to stay at its
            // address while inner nodes split and merge around it. The shared object only needs to
            // be non-null.
            model.insert({key, tree.Add(&objects[0], key)});
        } else {
            auto it = model.begin();
            std::advance(it, static_cast<long>(random() % model.size()));
            tree.Remove(it->second);
            model.erase(it);
        }
        if (step % 50 == 0) {
            std::vector<int> keys;
            CheckNode(tree.GetRoot(), keys);
            ASSERT_EQ(keys.size(), model.size());
            ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "step " << step;
        }
        // Stored keys end at 199 * 16 = 3,184 while wanted reaches 3,504, so searches with no
        // answer occur too. Only keys are compared, because several nodes may share one.
        const int wanted = static_cast<int>(random() % 220) * 16;
        const auto found = model.lower_bound(wanted);
        const intTree_t::node_t* node = tree.FindSmallestLargerEqual(wanted);
        if (found == model.end()) {
            ASSERT_EQ(node, nullptr);
        } else {
            ASSERT_NE(node, nullptr);
            ASSERT_EQ(node->key, found->first);
        }
    }
    while (!model.empty()) {
        tree.Remove(model.begin()->second);
        model.erase(model.begin());
    }
    EXPECT_EQ(tree.GetRoot()->numChildren, 0);
    // The one node left is the root itself.
    EXPECT_EQ(tree.GetNodeCount(), 1);
}

// Eight equal keys exceed the four children a node may have, so the newest-first order has to hold
// across several nodes. The allocator's reuse of the block freed last needs this same order.
TEST(TriSurfSizeTree, EqualKeysAreFoundNewestFirst) {
    intTree_t tree;
    tree.Init();
    static int objects[8];
    for (int i = 0; i < 8; i++) {
        tree.Add(&objects[i], 64);
    }
    for (int i = 7; i >= 0; i--) {
        intTree_t::node_t* node = tree.FindSmallestLargerEqual(64);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->object, &objects[i]);
        tree.Remove(node);
    }
    EXPECT_EQ(tree.FindSmallestLargerEqual(1), nullptr);
}

}  // namespace
