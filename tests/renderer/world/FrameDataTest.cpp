// Frame memory: 16-byte steps, block roll-over, requests larger than a block, the two sets and
// the command list each rewind starts.
#include <gtest/gtest.h>

#include <cstdint>

#include "framework/System.h"
#include "renderer/world/FrameData.h"
#include "renderer/world/RenderCommands.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/support/TestCommon.h"

namespace {

class FrameDataTest : public testing::Test {
protected:
    void SetUp() override { R_InitFrameData(); }
    void TearDown() override {
        R_ShutdownFrameData();
        multithreadActive = false;
    }
};

TEST_F(FrameDataTest, RequestsTakeTheNextMultipleOfSixteenAboveThem) {
    struct sizeCase_t {
        int request;
        int taken;
    } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {100, 112}};
    for (const sizeCase_t& c : cases) {
        R_ToggleFrameData();
        const int before = R_FrameDataUsedBytes();
        auto* a = static_cast<unsigned char*>(R_FrameAlloc(c.request));
        auto* b = static_cast<unsigned char*>(R_FrameAlloc(1));
        EXPECT_EQ(b - a, c.taken) << c.request;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
        EXPECT_EQ(R_FrameDataUsedBytes() - before, c.taken + 16) << c.request;
    }
}

TEST_F(FrameDataTest, AFullBlockMovesToTheNextAndTheRewindKeepsTheChain) {
    R_FrameAlloc(MEMORY_BLOCK_SIZE - 64);
    frameBlock_t* first = currentFrameData->currentBlock;
    R_FrameAlloc(100);
    ASSERT_NE(currentFrameData->currentBlock, first);
    frameBlock_t* second = currentFrameData->currentBlock;
    EXPECT_EQ(first->next, second);
    R_ToggleFrameData();
    EXPECT_EQ(currentFrameData->currentBlock, first);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->used, 0);
    EXPECT_GE(currentFrameData->highWaterBytes, MEMORY_BLOCK_SIZE - 48 + 112);
}

// A request larger than a block used to end the program; it gets a block of its own now.
TEST_F(FrameDataTest, ARequestLargerThanABlockGetsItsOwnUntilTheRewind) {
    const int big = MEMORY_BLOCK_SIZE * 2 + 5;
    auto* p = static_cast<unsigned char*>(R_FrameAllocCleared(big));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[big - 1], 0);
    p[big - 1] = 7;
    EXPECT_NE(currentFrameData->oversizeBlocks, nullptr);
    auto* small = static_cast<unsigned char*>(R_FrameAlloc(8));
    EXPECT_TRUE(small < p || small >= p + big);
    R_ToggleFrameData();
    EXPECT_EQ(currentFrameData->oversizeBlocks, nullptr);
}

TEST_F(FrameDataTest, EachRewindStartsTheCommandListWithOneEmptyCommand) {
    R_FrameAlloc(64);
    R_ToggleFrameData();
    ASSERT_NE(currentFrameData->commandHead, nullptr);
    EXPECT_EQ(currentFrameData->commandHead, currentFrameData->commandTail);
    EXPECT_EQ(currentFrameData->commandHead->commandId, RC_NOP);
    EXPECT_EQ(currentFrameData->commandHead->next, nullptr);
}

TEST_F(FrameDataTest, TheSetsAlternateOnlyWithTheRenderThread) {
    frameData_t* single = currentFrameData;
    R_ToggleFrameData();
    EXPECT_EQ(currentFrameData, single);
    multithreadActive = true;
    R_InitFrameData();
    // The first toggle already moved to set 1.
    EXPECT_EQ(currentFrameData, frameDataSets[1]);
    R_ToggleFrameData();
    EXPECT_EQ(currentFrameData, frameDataSets[0]);
    R_ToggleFrameData();
    EXPECT_EQ(currentFrameData, frameDataSets[1]);
    R_ShutdownFrameData();
    EXPECT_EQ(frameDataSets[0], nullptr);
    EXPECT_EQ(currentFrameData, nullptr);
    R_ShutdownFrameData();  // a second call does nothing
}

// The current and main views live in frame memory: a freed frame memory leaves neither behind
// for a later projection to read.
TEST_F(FrameDataTest, FreeingTheFrameMemoryForgetsTheViewsInIt) {
    for (bool reinit : {false, true}) {
        tr.viewDef = static_cast<viewDef_t*>(R_FrameAlloc(sizeof(viewDef_t)));
        tr.primaryView = tr.viewDef;
        if (reinit) {
            R_InitFrameData();
        } else {
            R_ShutdownFrameData();
            R_InitFrameData();
        }
        EXPECT_EQ(tr.viewDef, nullptr) << reinit;
        EXPECT_EQ(tr.primaryView, nullptr) << reinit;
    }
}

}  // namespace
