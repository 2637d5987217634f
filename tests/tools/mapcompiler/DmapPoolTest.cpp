// The tree records' pool: records that never overlap, are reused once freed, and memory that
// outlives no record it still holds; with cold parts, each at its fixed distance from the hot
// part and apart from every other part.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "tools/mapcompiler/DmapPool.h"

namespace {

const size_t RECORD_SIZE = 40;  // not a multiple of the slot alignment
const int RECORDS = 60000;      // several blocks

void Fill(void* record, int i) { memset(record, i & 0xff, RECORD_SIZE); }

bool Holds(const void* record, int i) {
    const unsigned char* bytes = static_cast<const unsigned char*>(record);
    for (size_t k = 0; k < RECORD_SIZE; k++) {
        if (bytes[k] != (i & 0xff)) {
            return false;
        }
    }
    return true;
}

TEST(DmapPoolTest, RecordsStayApartAreReusedAndOutliveARelease) {
    vxDmapPool pool(RECORD_SIZE);
    std::vector<void*> records;
    for (int i = 0; i < RECORDS; i++) {
        records.push_back(pool.Alloc());
        ASSERT_EQ(reinterpret_cast<uintptr_t>(records.back()) % 32, 0u);
        Fill(records.back(), i);
    }
    for (int i = 0; i < RECORDS; i++) {
        ASSERT_TRUE(Holds(records[static_cast<size_t>(i)], i)) << i;
    }
    // Half freed, as many taken again: the freed ones come back, nothing new.
    std::set<void*> freed;
    for (int i = 0; i < RECORDS; i += 2) {
        pool.Free(records[static_cast<size_t>(i)]);
        freed.insert(records[static_cast<size_t>(i)]);
    }
    pool.Free(nullptr);
    EXPECT_EQ(pool.InUse(), RECORDS / 2);
    for (int i = 0; i < RECORDS; i += 2) {
        void* again = pool.Alloc();
        EXPECT_EQ(freed.count(again), 1u);
        records[static_cast<size_t>(i)] = again;
        Fill(again, i);
    }
    // Records in use keep their memory through a release.
    pool.ReleaseIfUnused();
    for (int i = 0; i < RECORDS; i++) {
        ASSERT_TRUE(Holds(records[static_cast<size_t>(i)], i)) << i;
    }
    for (void* r : records) {
        pool.Free(r);
    }
    EXPECT_EQ(pool.InUse(), 0);
    pool.ReleaseIfUnused();
    Fill(pool.Alloc(), 1);
}

// Hot and cold parts of records over several blocks, some freed and taken again: every part
// keeps what was written to it, so no part of one record lies on a part of another.
TEST(DmapPoolTest, ColdPartsLieApartAtTheirOffset) {
    const size_t HOT_SIZE = 32, COLD_SIZE = 24;
    const int SPLIT_RECORDS = 40000;  // three blocks
    vxDmapPool pool(HOT_SIZE, COLD_SIZE);
    std::vector<unsigned char*> records;
    auto fill = [&](unsigned char* hot, int i) {
        memset(hot, i & 0xff, HOT_SIZE);
        memset(hot + vxDmapPool::COLD_OFFSET, ~i & 0xff, COLD_SIZE);
    };
    auto holds = [&](const unsigned char* hot, int i) {
        for (size_t k = 0; k < HOT_SIZE; k++) {
            if (hot[k] != (i & 0xff)) {
                return false;
            }
        }
        for (size_t k = 0; k < COLD_SIZE; k++) {
            if (hot[vxDmapPool::COLD_OFFSET + k] != (~i & 0xff)) {
                return false;
            }
        }
        return true;
    };
    for (int i = 0; i < SPLIT_RECORDS; i++) {
        records.push_back(static_cast<unsigned char*>(pool.Alloc()));
        ASSERT_EQ(reinterpret_cast<uintptr_t>(records.back()) % 32, 0u);
        fill(records.back(), i);
    }
    for (int i = 0; i < SPLIT_RECORDS; i += 3) {
        pool.Free(records[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < SPLIT_RECORDS; i += 3) {
        records[static_cast<size_t>(i)] = static_cast<unsigned char*>(pool.Alloc());
        fill(records[static_cast<size_t>(i)], i);
    }
    std::set<uintptr_t> parts;
    for (int i = 0; i < SPLIT_RECORDS; i++) {
        ASSERT_TRUE(holds(records[static_cast<size_t>(i)], i)) << i;
        parts.insert(reinterpret_cast<uintptr_t>(records[static_cast<size_t>(i)]));
        parts.insert(reinterpret_cast<uintptr_t>(records[static_cast<size_t>(i)]) + vxDmapPool::COLD_OFFSET);
    }
    EXPECT_EQ(parts.size(), 2u * SPLIT_RECORDS);
    for (unsigned char* r : records) {
        pool.Free(r);
    }
    pool.ReleaseIfUnused();
}

}  // namespace
