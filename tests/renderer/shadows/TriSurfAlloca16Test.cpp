// Large temporaries: the stack-or-heap rule of "AOS4_maxAllocStackMemory", the heap messages,
// and the release at the end of the scope, also when an error unwinds it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/CVarSystem.h"
#include "renderer/shadows/Alloca16.h"
#include "tests/support/TestCommon.h"

namespace {

// Tests here set AOS4_maxAllocStackMemory, take a temporary through a vxTempBuffer, and judge the
// result by HeapBlock() and by the text collected in testCommon.printed. Both the setting and that
// text outlive a test, so SetUp clears the text and TearDown puts the setting back.
class TriSurfAlloca16Test : public testing::Test {
protected:
    void SetUp() override { testCommon.Reset(); }
    void TearDown() override { AOS4_maxAllocStackMemory.SetString("262144"); }
};

// Takes one temporary of bytes and reports whether it came from the heap.
bool TakesHeap(int bytes) {
    vxTempBuffer holder;
    auto* p = static_cast<unsigned char*>(TempAlloca16(holder, bytes));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    // Writing the first and last byte touches both ends of the range; with 0 bytes, p[bytes - 1]
    // would lie before it.
    if (bytes > 0) {
        p[0] = 1;
        p[bytes - 1] = 2;
    }
    // The answer is taken before holder is destroyed, and its destruction adds the free message to
    // the printed text.
    return holder.HeapBlock() != nullptr;
}

// The heap is used once bytes reach the setting, and a setting of -1 keeps every size on the
// stack. The requested size counts, not the padded one: at 100, a request of 99 stays on the stack
// although 99 + 15 is 114.
TEST_F(TriSurfAlloca16Test, TheSettingChoosesStackOrHeap) {
    struct ruleCase_t {
        const char* setting;
        int bytes;
        bool heap;
    } cases[] = {
        {"262144", 262143, false}, {"262144", 262144, true}, {"262144", 6000, false}, {"262144", 300000, true},
        {"0", 16, true},           {"0", 1, true},           {"-1", 300000, false},   {"-1", 16, false},
        {"100", 100, true},        {"100", 99, false},
    };
    for (const ruleCase_t& c : cases) {
        AOS4_maxAllocStackMemory.SetString(c.setting);
        testCommon.Reset();
        EXPECT_EQ(TakesHeap(c.bytes), c.heap) << c.setting << " " << c.bytes;
        EXPECT_EQ(testCommon.printed.empty(), !c.heap) << c.setting << " " << c.bytes;
    }
}

TEST_F(TriSurfAlloca16Test, AHeapTemporaryIsAnnouncedAlignedZeroedAndFreed) {
    AOS4_maxAllocStackMemory.SetString("0");
    std::string expected;
    {
        vxTempBuffer holder;
        auto* p = static_cast<unsigned char*>(TempAlloca16(holder, 40));
        for (int i = 0; i < 40; i++) {
            ASSERT_EQ(p[i], 0);
        }
        char line[256];
        // 55 is 40 + 15: moving up to a 16-byte boundary skips at most 15 bytes, so 40 still fit
        // behind it.
        snprintf(line, sizeof(line), "[AmigaOS4]: %p alloca16 on heap memory %p(40 bytes) <- %p(55 bytes)\n",
                 static_cast<void*>(&holder), static_cast<void*>(p), holder.HeapBlock());
        expected = line;
        EXPECT_EQ(testCommon.printed, expected);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(holder.HeapBlock()) < 16, true);
        // Built while holder still owns the block, because its address is needed for a message
        // that appears only after the scope ends.
        snprintf(line, sizeof(line), "[AmigaOS4]: %p free alloca16 heap memory %p\n", static_cast<void*>(&holder),
                 holder.HeapBlock());
        expected += line;
    }
    EXPECT_EQ(testCommon.printed, expected);
}

TEST_F(TriSurfAlloca16Test, TheUnalignedFormHasItsOwnMessage) {
    AOS4_maxAllocStackMemory.SetString("0");
    vxTempBuffer holder;
    void* p = TempAlloca(holder, 24);
    char line[256];
    snprintf(line, sizeof(line), "[AmigaOS4]: %p alloca on heap memory %p(24 bytes)\n", static_cast<void*>(&holder), p);
    EXPECT_EQ(testCommon.printed, line);
    EXPECT_EQ(p, holder.HeapBlock());
    FreeHeapAlloca16(holder);
    EXPECT_EQ(holder.HeapBlock(), nullptr);
    FreeHeapAlloca16(holder);  // a second release does nothing
    EXPECT_EQ(testCommon.printed.find("free alloca16 heap memory") != std::string::npos, true);
}

TEST_F(TriSurfAlloca16Test, AnErrorUnwindingTheOperationStillFreesTheHeapBlock) {
    AOS4_maxAllocStackMemory.SetString("0");
    try {
        vxTempBuffer holder;
        TempAlloca16(holder, 64);
        // Error throws vxTestError here, so only holder's destructor can release the block.
        common->Error("stop");
    } catch (const vxTestError&) {
    }
    EXPECT_NE(testCommon.printed.find("free alloca16 heap memory"), std::string::npos) << testCommon.printed;
}

}  // namespace
