// The variable-size vector: padding and alignment of every kind of storage, borrowed storage
// that is never replaced, the placement of temporaries in the vector ring, and temporaries
// that stay intact while they are held.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "core/math/VecX.h"

static bool IsAligned16(const void* p) {
    void* q = const_cast<void*>(p);
    size_t space = 64;
    return std::align(16, 1, q, space) == p;
}

// A vector of n elements 1, 2, 3, ...
static void FillCounting(vxVecX& v, int n, float first = 1.0f) {
    v.SetSize(n);
    for (int i = 0; i < n; i++) {
        v[i] = first + static_cast<float>(i);
    }
}

TEST(VecX, StorageIsAlignedAndPaddedWithZeros) {
    vxVecX v(5);
    EXPECT_EQ(5, v.GetSize());
    EXPECT_EQ(8, v.GetAllocated());
    EXPECT_TRUE(IsAligned16(v.ToFloatPtr()));
    for (int i = 0; i < 5; i++) {
        v[i] = 7.0f;
    }
    // Shrinking keeps the block and zeroes the new tail up to the multiple of four.
    v.SetSize(2);
    EXPECT_EQ(8, v.GetAllocated());
    EXPECT_EQ(0.0f, v.ToFloatPtr()[2]);
    EXPECT_EQ(0.0f, v.ToFloatPtr()[3]);
    v.SetSize(5);
    for (int i = 5; i < 8; i++) {
        EXPECT_EQ(0.0f, v.ToFloatPtr()[i]) << i;
    }
    vxVecX e(0);
    EXPECT_EQ(0, e.GetAllocated());
    vxVecX eight(8);
    EXPECT_EQ(8, eight.GetAllocated());
}

TEST(VecX, BorrowedStorageIsNeverReplacedOrFreed) {
    alignas(16) float block[12];
    for (float& f : block) {
        f = 9.0f;
    }
    {
        vxVecX v;
        v.SetData(6, block);
        EXPECT_EQ(-1, v.GetAllocated());
        EXPECT_EQ(block, v.ToFloatPtr());
        EXPECT_EQ(0.0f, block[6]);
        EXPECT_EQ(0.0f, block[7]);
        EXPECT_EQ(9.0f, block[8]);
        v.SetSize(10);  // larger than a fresh vector of 6 would hold, still the same block
        EXPECT_EQ(block, v.ToFloatPtr());
        EXPECT_EQ(-1, v.GetAllocated());
        EXPECT_EQ(0.0f, block[10]);
        EXPECT_EQ(0.0f, block[11]);
    }
    // An owned block given up for a borrowed one is freed (the sanitizer build checks both).
    vxVecX w(100);
    w.SetData(4, block);
    EXPECT_EQ(block, w.ToFloatPtr());

    vxWorkVecX work(7);
    EXPECT_EQ(-1, work.GetAllocated());
    EXPECT_TRUE(IsAligned16(work.ToFloatPtr()));
    EXPECT_EQ(0.0f, work.ToFloatPtr()[7]);
    vxWorkVecX large(5000);  // beyond the stack part of the scratch block
    EXPECT_TRUE(IsAligned16(large.ToFloatPtr()));
    large.Zero();
    EXPECT_EQ(0.0f, large[4999]);
}

TEST(VecX, AssignmentCopiesAndResetsTheRing) {
    vxVecX a;
    FillCounting(a, 6);
    vxVecX neg = -a;  // moves or keeps the temporary, never copies
    EXPECT_GT(vxVecX::TempRingIndex(), 0);
    vxVecX b;
    b = neg;
    EXPECT_EQ(0, vxVecX::TempRingIndex());
    EXPECT_EQ(6, b.GetSize());
    EXPECT_EQ(8, b.GetAllocated());
    EXPECT_EQ(-3.0f, b[2]);
    EXPECT_NE(neg.ToFloatPtr(), b.ToFloatPtr());
    vxVecX c(b);
    EXPECT_TRUE(c == b);
    EXPECT_NE(b.ToFloatPtr(), c.ToFloatPtr());
}

// The placement rules: forward while the block fits, else back to the ring start.
TEST(VecX, TemporariesFollowTheRing) {
    vxVecX big, rest, one, full;
    FillCounting(big, 600);
    FillCounting(rest, 424);
    FillCounting(one, 1);
    FillCounting(full, 1024);

    vxVecX reset;
    reset = one;
    const float* start;
    {
        vxVecX t = -big;
        start = t.ToFloatPtr();
        EXPECT_TRUE(IsAligned16(start));
        EXPECT_EQ(600, vxVecX::TempRingIndex());
        EXPECT_EQ(600, t.GetAllocated());
    }
    {
        vxVecX t = -big;  // 600 + 600 > 1024: wraps over the first, which is gone
        EXPECT_EQ(start, t.ToFloatPtr());
        EXPECT_EQ(600, vxVecX::TempRingIndex());
    }
    {
        vxVecX t = -rest;  // exactly fills the rest
        EXPECT_EQ(start + 600, t.ToFloatPtr());
        EXPECT_EQ(1024, vxVecX::TempRingIndex());
    }
    {
        vxVecX t = -one;
        EXPECT_EQ(start, t.ToFloatPtr());
        EXPECT_EQ(4, t.GetAllocated());
        EXPECT_EQ(0.0f, t.ToFloatPtr()[1]);
    }
    reset = one;
    {
        vxVecX t = -full;
        EXPECT_EQ(start, t.ToFloatPtr());
        EXPECT_EQ(1024, vxVecX::TempRingIndex());
        EXPECT_EQ(-1024.0f, t[1023]);
    }
    reset = one;
    {
        vxVecX t = -one;
        EXPECT_EQ(start, t.ToFloatPtr());
    }
}

// A temporary that is still held must not be overwritten by a later one: the later one is
// placed on the heap instead, and the held one keeps its values.
TEST(VecX, HeldTemporariesAreNotOverwritten) {
    vxVecX a, b, c, d, one;
    FillCounting(a, 600, 1.0f);
    FillCounting(b, 600, 1000.0f);
    FillCounting(c, 600, -50.0f);
    FillCounting(d, 600, 0.5f);
    FillCounting(one, 1);

    vxVecX reset;
    reset = one;
    {
        vxVecX first = a - b;  // at the ring start
        const float* ringStart = first.ToFloatPtr();
        vxVecX second = c + d;  // would wrap over first
        EXPECT_NE(ringStart, second.ToFloatPtr());
        std::less<const float*> before;
        EXPECT_TRUE(before(second.ToFloatPtr(), ringStart) || before(ringStart + 1024, second.ToFloatPtr()));
        EXPECT_EQ(600, vxVecX::TempRingIndex());  // the heap fallback leaves the ring alone
        for (int i = 0; i < 600; i++) {
            ASSERT_EQ(a[i] - b[i], first[i]) << i;
            ASSERT_EQ(c[i] + d[i], second[i]) << i;
        }
    }

    // The expression form: both halves and the sum all live at once.
    reset = one;
    vxVecX result;
    result = (a - b) + (c * 2.0f);
    for (int i = 0; i < 600; i++) {
        ASSERT_EQ((a[i] - b[i]) + c[i] * 2.0f, result[i]) << i;
    }

    // A result kept in a named vector across an assignment (which resets the index) survives
    // the next temporaries too.
    vxVecX kept = a * 3.0f;
    reset = one;
    vxVecX later = -d;
    EXPECT_NE(kept.ToFloatPtr(), later.ToFloatPtr());
    for (int i = 0; i < 600; i++) {
        ASSERT_EQ(a[i] * 3.0f, kept[i]) << i;
        ASSERT_EQ(-d[i], later[i]) << i;
    }

    // Larger than the whole ring: on the heap, right, and freed with its holder.
    vxVecX huge;
    FillCounting(huge, 3000);
    vxVecX negated;
    negated = -huge;
    EXPECT_EQ(-3000.0f, negated[2999]);
    EXPECT_EQ(3000, negated.GetSize());
}

TEST(VecX, ArithmeticAndComparison) {
    vxVecX a, b;
    FillCounting(a, 5);
    FillCounting(b, 5, 10.0f);
    vxVecX s;
    s = a + b;
    EXPECT_EQ(11.0f, s[0]);
    EXPECT_EQ(19.0f, s[4]);
    EXPECT_EQ(0.0f, s.ToFloatPtr()[5]);
    s = b - a;
    EXPECT_EQ(9.0f, s[3]);
    s = 2.0f * a;
    EXPECT_EQ(10.0f, s[4]);
    EXPECT_EQ(1 * 10 + 2 * 11 + 3 * 12 + 4 * 13 + 5 * 14, a * b);
    s = a;
    s += b;
    s -= a;
    EXPECT_TRUE(s == b);
    s *= 0.5f;
    EXPECT_EQ(5.0f, s[0]);
    s[0] = 5.25f;
    vxVecX h;
    h = b * 0.5f;
    EXPECT_FALSE(s.Compare(h));
    EXPECT_TRUE(s.Compare(h, 0.25f));
    EXPECT_FALSE(s.Compare(h, 0.2f));
    vxVecX shorter;
    FillCounting(shorter, 4);
    EXPECT_FALSE(shorter.Compare(a, 100.0f));
    s.Negate();
    EXPECT_EQ(-5.25f, s[0]);
    s.Zero(3);
    EXPECT_EQ(3, s.GetSize());
    EXPECT_EQ(0.0f, s[0]);
}

TEST(VecX, RandomUsesTheEngineGenerator) {
    vxVecX v;
    v.Random(3, 1);
    EXPECT_EQ(3534.0f / 32768.0f, v[0]);
    uint32_t state = 1;
    for (int i = 0; i < 3; i++) {
        state = state * 69069u + 1u;
        EXPECT_EQ(static_cast<float>(state & 0x7fff) / 32768.0f, v[i]);
    }
    v.Random(2, -1.0f, 3.0f);
    EXPECT_EQ(-1.0f + 7067.0f * 4.0f / 32768.0f, v[0]);
    EXPECT_EQ(3, v.GetSize());
}

TEST(VecX, TextForm) {
    vxVecX v;
    FillCounting(v, 3);
    v[1] = 2.5f;
    EXPECT_EQ(std::string("1 2.5 3"), v.ToString(2));
}
