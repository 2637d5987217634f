// The hash index: lazy allocation, chain growth, newest-first buckets, removal with
// renumbering beside a parallel list, copying and the spread diagnostic.
#include <gtest/gtest.h>

#include <vector>

#include "core/lib/HashIndex.h"
#include "core/lib/List.h"

namespace {

// Walks one bucket through First and Next and returns its indices in chain order. Keys that share
// the bucket come out together, so callers see the bucket's contents, not the matches for one key.
// The size limit turns a looped chain into a failed comparison instead of a hang.
std::vector<int> Chain(const vxHashIndex& index, int key) {
    std::vector<int> indices;
    for (int i = index.First(key); i != -1; i = index.Next(i)) {
        indices.push_back(i);
        if (indices.size() > 100000) {
            break;  // a cycle; the comparison that follows fails
        }
    }
    return indices;
}

// The engine's usual pairing: names in a list, their list indices filed under a name hash.
struct NamedList {
    // An index filed in the hash is a position in this list, so both must change together.
    vxList<int> names;
    vxHashIndex hash;

    NamedList(int hashSize, int indexSize) : hash(hashSize, indexSize) {}
    // Consecutive names land in neighbouring buckets: with 16 buckets, name 100 gives 3107, bucket
    // 3, and 101 gives 3138, bucket 2.
    static int Key(int name) { return name * 31 + 7; }

    void Add(int name) { hash.Add(Key(name), names.Append(name)); }
    // A bucket can hold several names, so each candidate is compared with the list itself. Running
    // off the chain returns -1. If a name were added twice, the newest position would be found.
    int Find(int name) const {
        int i = hash.First(Key(name));
        while (i != -1 && names[i] != name) {
            i = hash.Next(i);
        }
        return i;
    }
    // The hash goes first because the key is computed from names[i]; once the list has closed the
    // gap, that position holds another name or none.
    void RemoveAt(int i) {
        hash.RemoveIndex(Key(names[i]), i);
        names.RemoveIndex(i);
    }
};

}  // namespace

TEST(HashIndex, ANewIndexFindsNothingAndAllocatesOnFirstAdd) {
    vxHashIndex index;
    EXPECT_EQ(index.GetHashSize(), 1024);
    EXPECT_EQ(index.GetIndexSize(), 1024);
    EXPECT_EQ(index.GetGranularity(), 1024);
    // These keys sit at both ends of the 1024 buckets, just past them, and at the extremes of int;
    // a negative key must map to a bucket too.
    for (int key : {0, 1, 1023, 1024, -1, 0x7fffffff}) {
        EXPECT_EQ(index.First(key), -1) << key;
    }
    EXPECT_EQ(index.Next(0), -1);
    EXPECT_EQ(index.Next(5000), -1);
    // None of these may write into the shared empty table.
    index.Clear();
    index.Remove(3, 0);
    index.RemoveIndex(3, 7);
    index.Free();
    EXPECT_EQ(index.GetSpread(), 100);
    EXPECT_EQ(index.First(3), -1);
    EXPECT_EQ(index.Next(7), -1);

    // Until allocated, growing the chain only records the size.
    index.ResizeIndex(1025);
    // 1025 rounds up to the next multiple of 1024, which is 2048.
    EXPECT_EQ(index.GetIndexSize(), 2048);
    EXPECT_EQ(index.First(0), -1);
    index.Add(0, 0);
    EXPECT_EQ(index.GetIndexSize(), 2048);
    EXPECT_EQ(index.First(0), 0);
    // The last entry of the recorded size reads as empty, so the allocation on Add covered all
    // 2048 entries.
    EXPECT_EQ(index.Next(2047), -1);
}

TEST(HashIndex, FirstAddAllocatesTheConstructedSizes) {
    vxHashIndex index(128, 16);
    index.Add(5, 0);
    EXPECT_EQ(index.GetHashSize(), 128);
    EXPECT_EQ(index.GetIndexSize(), 16);
    EXPECT_EQ(Chain(index, 5), (std::vector<int>{0}));
    EXPECT_EQ(Chain(index, 5 + 128), (std::vector<int>{0})) << "keys share buckets modulo 128";
    EXPECT_EQ(Chain(index, 6), std::vector<int>{});
    for (int i = 1; i < 16; i++) {
        EXPECT_EQ(index.Next(i), -1);
    }
}

TEST(HashIndex, ChainGrowsInStepsOfTheGranularityWithNewEntriesEmpty) {
    vxHashIndex allocated;
    allocated.Add(1, 0);
    allocated.Add(1, 1023);
    allocated.Add(2, 5000);
    // Index 5000 needs 5001 entries, which rounds up to 5 * 1024 = 5120.
    EXPECT_EQ(allocated.GetIndexSize(), 5120);
    EXPECT_EQ(Chain(allocated, 1), (std::vector<int>{1023, 0}));
    EXPECT_EQ(Chain(allocated, 2), (std::vector<int>{5000}));
    for (int i = 1024; i < 5120; i++) {
        ASSERT_EQ(allocated.Next(i), -1) << i;
    }

    vxHashIndex unallocated;
    unallocated.Add(2, 5000);
    EXPECT_EQ(unallocated.GetIndexSize(), 5001) << "the first allocation is exact";
    // Index 5001 no longer fits in 5001 entries, so this Add grows an allocated chain and the
    // rounding applies.
    unallocated.Add(2, 5001);
    EXPECT_EQ(unallocated.GetIndexSize(), 5120);
    EXPECT_EQ(Chain(unallocated, 2), (std::vector<int>{5001, 5000}));
}

// A chain following a list far past its granularity: the sizes read as the steps, every index
// is found under its key newest first, and the entries grown into stay empty.
TEST(HashIndex, AChainGrownPastManyStepsKeepsEveryLookup) {
    vxHashIndex index(128, 16);
    index.SetGranularity(16);
    const int count = 3000;
    for (int i = 0; i < count; i++) {
        // With 128 buckets the keys 0 to 96 each get a bucket of their own, so a chain holds one
        // key only.
        index.Add(i % 97, i);
        // The expected size is the smallest multiple of 16 above i: 16 while i is at most 15, then
        // 32 from i = 16.
        ASSERT_EQ(index.GetIndexSize(), (i + 16) / 16 * 16) << i;
    }
    for (int key = 0; key < 97; key++) {
        std::vector<int> expected;
        for (int i = count - 1; i >= 0; i--) {
            if (i % 97 == key) {
                expected.push_back(i);
            }
        }
        ASSERT_EQ(Chain(index, key), expected) << key;
    }
    index.ResizeIndex(count + 100);
    // The request for 3100 entries rounds up to 3104, and none from 3000 upward has been filed.
    for (int i = count; i < index.GetIndexSize(); i++) {
        ASSERT_EQ(index.Next(i), -1) << i;
    }
    // Removing with renumbering after the growth keeps the rest in step.
    index.RemoveIndex(5, 5);
    EXPECT_EQ(Chain(index, 5).back(), 101) << "the old 102 renumbered";
    EXPECT_EQ(Chain(index, 4).back(), 4) << "indices below stay";
    const vxHashIndex copy(index);
    EXPECT_EQ(copy.GetIndexSize(), index.GetIndexSize());
    EXPECT_EQ(Chain(copy, 40), Chain(index, 40));
}

TEST(HashIndex, ResizeIndexRoundsUpToTheGranularity) {
    struct Case {
        int granularity;
        int request;
        int expected;         // recorded before the first allocation
        int expectedOneMore;  // one entry more once allocated
    };
    // Each size is a round-up: with granularity 16, a request of 17 gives 32, and asking for 33
    // then gives 48. Granularity 0 means no rounding, so 37 stays 37 and one more gives 38.
    const Case cases[] = {{1024, 1, 1024, 2048}, {1024, 1024, 1024, 2048}, {1024, 1025, 2048, 3072},
                          {16, 17, 32, 48},      {16, 32, 32, 48},         {0, 37, 37, 38}};
    for (const Case& c : cases) {
        // Starting from an index size of 0 leaves ResizeIndex alone to decide the size the first
        // Add allocates.
        vxHashIndex index(16, 0);
        index.SetGranularity(c.granularity);
        index.ResizeIndex(c.request);
        EXPECT_EQ(index.GetIndexSize(), c.expected) << c.granularity << "/" << c.request;
        index.Add(0, 0);
        EXPECT_EQ(index.GetIndexSize(), c.expected);
        index.ResizeIndex(1);
        EXPECT_EQ(index.GetIndexSize(), c.expected) << "never shrinks";
        index.ResizeIndex(c.expected + 1);
        EXPECT_EQ(index.GetIndexSize(), c.expectedOneMore) << c.granularity << "/" << c.request;
        EXPECT_EQ(Chain(index, 0), (std::vector<int>{0}));
        for (int i = 1; i < c.expectedOneMore; i++) {
            ASSERT_EQ(index.Next(i), -1) << i;
        }
    }
}

TEST(HashIndex, BucketsHoldTheNewestIndexFirst) {
    vxHashIndex index(16, 16);
    index.Add(7, 1);
    index.Add(7, 3);
    index.Add(7 + 16, 2);  // same bucket, other key
    index.Add(8, 4);
    // Order follows the time of adding, not the number: 2 was filed last, so it leads 3 and 1.
    EXPECT_EQ(Chain(index, 7), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(Chain(index, 8), (std::vector<int>{4}));
}

TEST(HashIndex, RemoveUnlinksOneIndexFromItsBucket) {
    vxHashIndex index(16, 16);
    for (int i : {1, 2, 3, 4}) {
        index.Add(5, i);
    }
    index.Remove(5, 3);  // middle
    EXPECT_EQ(Chain(index, 5), (std::vector<int>{4, 2, 1}));
    index.Remove(5, 4);  // head
    EXPECT_EQ(Chain(index, 5), (std::vector<int>{2, 1}));
    // Index 9 lies within the 16 entries but was never filed; the next two calls go past the end
    // and below zero. All three must leave the chain alone.
    index.Remove(5, 9);  // not there
    index.Remove(5, 100000);
    index.Remove(5, -1);
    EXPECT_EQ(Chain(index, 5), (std::vector<int>{2, 1}));
    index.Remove(5, 1);  // tail
    EXPECT_EQ(Chain(index, 5), (std::vector<int>{2}));
}

TEST(HashIndex, RemoveIndexRenumbersTheIndicesAbove) {
    NamedList list(16, 16);
    for (int name : {100, 101, 102, 103, 104}) {
        list.Add(name);
    }
    // Taking out 102 moves 103 and 104 from positions 3 and 4 to 2 and 3, and the hash has to
    // follow.
    list.RemoveAt(2);
    EXPECT_EQ(list.Find(100), 0);
    EXPECT_EQ(list.Find(101), 1);
    EXPECT_EQ(list.Find(102), -1);
    EXPECT_EQ(list.Find(103), 2);
    EXPECT_EQ(list.Find(104), 3);
    EXPECT_EQ(Chain(list.hash, NamedList::Key(104)), (std::vector<int>{3}));
    EXPECT_EQ(list.hash.Next(4), -1) << "the top entry of the chain is emptied";
}

// Many names in few buckets, removed in a scattered order: after every removal each name is
// found at its list position and the buckets hold exactly the names left.
TEST(HashIndex, RemoveIndexKeepsAParallelListInStep) {
    NamedList list(8, 4);
    list.hash.SetGranularity(4);
    const int count = 120;
    for (int i = 0; i < count; i++) {
        // 37 shares no factor with 1000, so the 120 names are all different. Find(removed) can
        // only return -1 below because of that.
        list.Add(i * 37 % 1000);
    }
    int step = 0;
    while (list.names.Num() > 0) {
        // The position jumps about: 11 of 120, then 64 of 119, then 117 of 118, which is the last
        // element.
        int at = (step * 53 + 11) % list.names.Num();
        step++;
        int removed = list.names[at];
        list.RemoveAt(at);
        ASSERT_EQ(list.Find(removed), -1);
        size_t filed = 0;
        for (int i = 0; i < list.names.Num(); i++) {
            ASSERT_EQ(list.Find(list.names[i]), i) << "after " << step << " removals";
        }
        // Bucket numbers serve as keys here, since a key below 8 selects the bucket of that
        // number. The total exposes stale or doubled entries that lookups by name could miss.
        for (int bucket = 0; bucket < 8; bucket++) {
            filed += Chain(list.hash, bucket).size();
        }
        ASSERT_EQ(filed, static_cast<size_t>(list.names.Num()));
    }
}

TEST(HashIndex, ClearEmptiesTheBucketsAndKeepsTheSizes) {
    vxHashIndex index(32, 64);
    index.Add(3, 10);
    index.Clear();
    EXPECT_EQ(Chain(index, 3), std::vector<int>{});
    EXPECT_EQ(index.GetHashSize(), 32);
    EXPECT_EQ(index.GetIndexSize(), 64);
    index.Add(3, 11);
    EXPECT_EQ(Chain(index, 3), (std::vector<int>{11}));

    index.FreeAndResize(64, 8);
    EXPECT_EQ(index.First(3), -1);
    EXPECT_EQ(index.GetHashSize(), 64);
    EXPECT_EQ(index.GetIndexSize(), 8);
    // Key 35 would share bucket 3 with key 3 among 32 buckets, but has bucket 35 among 64.
    index.Add(3 + 32, 0);
    EXPECT_EQ(Chain(index, 3), std::vector<int>{}) << "now 64 buckets";
    EXPECT_EQ(Chain(index, 3 + 32), (std::vector<int>{0}));

    index.ClearFree(128, 16);
    EXPECT_EQ(index.GetHashSize(), 128);
    EXPECT_EQ(index.First(3 + 32), -1);
}

TEST(HashIndexCopy, CopiesTablesAndSizesIntoStorageOfItsOwn) {
    vxHashIndex source(16, 8);
    source.SetGranularity(8);
    source.Add(1, 0);
    source.Add(1, 2);
    source.Add(2, 1);

    vxHashIndex sameSizes(16, 8);
    // This entry must vanish on assignment; the check of key 9 below would show it if the old
    // contents survived.
    sameSizes.Add(9, 5);
    vxHashIndex otherSizes(64, 2048);
    otherSizes.Add(9, 5);
    vxHashIndex unallocated;
    // The targets cover tables of equal size, tables of different size, and none allocated yet.
    for (vxHashIndex* target : {&sameSizes, &otherSizes, &unallocated}) {
        *target = source;
        EXPECT_EQ(target->GetHashSize(), 16);
        EXPECT_EQ(target->GetIndexSize(), 8);
        EXPECT_EQ(target->GetGranularity(), 8);
        EXPECT_EQ(Chain(*target, 1), (std::vector<int>{2, 0}));
        EXPECT_EQ(Chain(*target, 2), (std::vector<int>{1}));
        EXPECT_EQ(Chain(*target, 9), std::vector<int>{});
    }
    unallocated.Add(1, 7);
    EXPECT_EQ(Chain(source, 1), (std::vector<int>{2, 0})) << "the copy has tables of its own";

    vxHashIndex constructed(source);
    EXPECT_EQ(Chain(constructed, 1), (std::vector<int>{2, 0}));

    vxHashIndex empty(256, 32);
    // Copying from a source that never allocated must drop the target's entries yet still take
    // over its sizes.
    sameSizes = empty;
    EXPECT_EQ(sameSizes.First(1), -1);
    EXPECT_EQ(sameSizes.GetHashSize(), 256);
    EXPECT_EQ(sameSizes.GetIndexSize(), 32);
    // Key 17 falls in bucket 1 of 16 but in bucket 17 of 256, so chain 1 stays empty only if the
    // new size is in use.
    sameSizes.Add(1 + 16, 3);
    EXPECT_EQ(Chain(sameSizes, 1), std::vector<int>{}) << "256 buckets after the copy";
}

TEST(HashIndexCopy, SelfAssignmentLeavesTheIndexUnchanged) {
    vxHashIndex index(16, 8);
    index.Add(4, 0);
    index.Add(4, 6);
    vxHashIndex& alias = index;
    // Source and target are one object here, so an assignment that released its tables before
    // reading them would lose the chain.
    index = alias;
    EXPECT_EQ(Chain(index, 4), (std::vector<int>{6, 0}));
    EXPECT_EQ(index.GetHashSize(), 16);
    EXPECT_EQ(index.GetIndexSize(), 8);

    // The same check for an index with no tables of its own yet.
    vxHashIndex empty(32, 4);
    vxHashIndex& emptyAlias = empty;
    empty = emptyAlias;
    EXPECT_EQ(empty.GetHashSize(), 32);
    EXPECT_EQ(empty.First(0), -1);
}

TEST(HashIndex, SpreadMeasuresHowEvenlyTheBucketsFill) {
    vxHashIndex even(64, 64);
    EXPECT_EQ(even.GetSpread(), 100);
    for (int i = 0; i < 64; i++) {
        even.Add(i, i);
    }
    EXPECT_EQ(even.GetSpread(), 100);

    vxHashIndex one(64, 64);
    one.Add(3, 0);
    EXPECT_EQ(one.GetSpread(), 100);

    // All 64 in one bucket: average 1, that bucket 63 off (error 62), the rest 1 off (no error).
    vxHashIndex piled(64, 64);
    for (int i = 0; i < 64; i++) {
        // Each key is 5 plus a multiple of 64, so all of them reach bucket 5.
        piled.Add(5 + 64 * i, i);
    }
    // Integer division makes the penalty 6200 / 64 = 96, so the expected spread is 4.
    EXPECT_EQ(piled.GetSpread(), 100 - 62 * 100 / 64);
}
