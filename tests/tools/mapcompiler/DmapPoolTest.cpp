// The tree records' pool: records that never overlap, are reused once freed, and memory that
// outlives no record it still holds; with cold parts, each apart from every other part; and
// handles that name each record alone.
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
// keeps what was written to it, so no part of one record lies on a part of another; the hot
// parts made in a row lie side by side, and every record's handle names it alone.
TEST(DmapPoolTest, ColdPartsLieApartAndHandlesNameTheirRecords) {
    struct shape_t {
        size_t hotSize, coldSize, alignment;
    };
    // A record with a hot part of a half line, and the portals' shape: a quarter line of hot
    // handles with a cold part twice its size.
    const shape_t shapes[] = {{32, 24, 32}, {16, 32, 16}};
    for (const shape_t& shape : shapes) {
        SCOPED_TRACE(shape.hotSize);
        const int SPLIT_RECORDS = 60000;  // several blocks
        vxDmapPool pool(shape.hotSize, shape.coldSize);
        EXPECT_EQ(pool.Handle(nullptr), 0u);
        EXPECT_EQ(pool.Record(0), nullptr);
        std::vector<unsigned char*> records;
        auto fill = [&](unsigned char* hot, int i) {
            memset(hot, i & 0xff, shape.hotSize);
            memset(pool.Cold(hot), ~i & 0xff, shape.coldSize);
        };
        auto holds = [&](const unsigned char* hot, int i) {
            const unsigned char* cold = static_cast<const unsigned char*>(pool.Cold(hot));
            for (size_t k = 0; k < shape.hotSize; k++) {
                if (hot[k] != (i & 0xff)) {
                    return false;
                }
            }
            for (size_t k = 0; k < shape.coldSize; k++) {
                if (cold[k] != (~i & 0xff)) {
                    return false;
                }
            }
            return true;
        };
        int sideBySide = 0;
        for (int i = 0; i < SPLIT_RECORDS; i++) {
            records.push_back(static_cast<unsigned char*>(pool.Alloc()));
            ASSERT_EQ(reinterpret_cast<uintptr_t>(records.back()) % shape.alignment, 0u);
            sideBySide += i > 0 && records[static_cast<size_t>(i)] == records[static_cast<size_t>(i) - 1] + shape.hotSize;
            fill(records.back(), i);
        }
        EXPECT_GT(sideBySide, SPLIT_RECORDS - 10);  // all but the first of each block
        for (int i = 0; i < SPLIT_RECORDS; i += 3) {
            pool.Free(records[static_cast<size_t>(i)]);
        }
        for (int i = 0; i < SPLIT_RECORDS; i += 3) {
            records[static_cast<size_t>(i)] = static_cast<unsigned char*>(pool.Alloc());
            fill(records[static_cast<size_t>(i)], i);
        }
        std::set<uintptr_t> parts;
        std::set<uint32_t> handles;
        for (int i = 0; i < SPLIT_RECORDS; i++) {
            unsigned char* r = records[static_cast<size_t>(i)];
            ASSERT_TRUE(holds(r, i)) << i;
            parts.insert(reinterpret_cast<uintptr_t>(r));
            parts.insert(reinterpret_cast<uintptr_t>(pool.Cold(r)));
            const uint32_t handle = pool.Handle(r);
            ASSERT_NE(handle, 0u);
            ASSERT_EQ(pool.Record(handle), r) << i;
            handles.insert(handle);
        }
        EXPECT_EQ(parts.size(), 2u * SPLIT_RECORDS);
        EXPECT_EQ(handles.size(), static_cast<size_t>(SPLIT_RECORDS));
        for (unsigned char* r : records) {
            pool.Free(r);
        }
        pool.ReleaseIfUnused();
    }
}

// Whole records have handles too: the tree's nodes are named by them.
TEST(DmapPoolTest, WholeRecordsHaveHandles) {
    vxDmapPool pool(96);
    std::vector<void*> records;
    for (int i = 0; i < 30000; i++) {  // three blocks
        records.push_back(pool.Alloc());
    }
    std::set<uint32_t> handles;
    for (void* r : records) {
        const uint32_t handle = pool.Handle(r);
        ASSERT_NE(handle, 0u);
        ASSERT_EQ(pool.Record(handle), r);
        handles.insert(handle);
    }
    EXPECT_EQ(handles.size(), records.size());
    for (void* r : records) {
        pool.Free(r);
    }
}

}  // namespace
