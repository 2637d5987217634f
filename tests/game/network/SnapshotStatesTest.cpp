// The packed states of one snapshot: what is kept comes back byte for byte and in order, also
// after the buffer grows under them, and what is not kept leaves nothing.
#include <gtest/gtest.h>

#include <vector>

#include "game/network/SnapshotStates.h"

namespace {

const int ROOM = 512;

// A state of numBits bits, each byte telling its entity and position apart.
void WriteState(vxSnapshotStates& states, int entity, int numBits, vxBitMsg& state) {
    states.BeginState(state, ROOM);
    for (int i = 0; i < numBits / 8; i++) {
        state.WriteBits((entity * 7 + i) & 0xff, 8);
    }
    if (numBits % 8 != 0) {
        state.WriteBits(1, numBits % 8);
    }
}

TEST(SnapshotStatesTest, KeptStatesComeBackInOrderAcrossGrowthAndDroppedOnesLeaveNothing) {
    vxSnapshotStates states;
    // Sizes of 0 to 500 bytes with odd bit counts: far more than the first buffer holds.
    std::vector<int> kept;
    for (int entity = 0; entity < 200; entity++) {
        vxBitMsg state;
        const int numBits = (entity * 37) % 4000 + (entity % 3);
        WriteState(states, entity, numBits, state);
        if (entity % 5 == 4) {
            continue;  // begun, not kept: its room goes to the next one
        }
        states.KeepState(entity, state);
        kept.push_back(entity);
    }
    size_t next = 0;
    vxSnapshotStates::View view;
    for (int offset = 0; offset < states.End(); next++) {
        offset = states.At(offset, view);
        ASSERT_LT(next, kept.size());
        const int entity = kept[next];
        const int numBits = (entity * 37) % 4000 + (entity % 3);
        EXPECT_EQ(view.entityNumber, entity);
        EXPECT_EQ(view.size, (numBits + 7) / 8) << entity;
        EXPECT_EQ(view.writeBit, numBits % 8) << entity;
        for (int i = 0; i < numBits / 8; i++) {
            ASSERT_EQ(view.data[i], (entity * 7 + i) & 0xff) << entity << " byte " << i;
        }
    }
    EXPECT_EQ(next, kept.size());

    states.Clear();
    EXPECT_EQ(states.End(), 0);
    vxBitMsg state;
    WriteState(states, 9, 24, state);
    states.KeepState(9, state);
    ASSERT_GT(states.End(), 0);
    EXPECT_EQ(states.At(0, view), states.End());
    EXPECT_EQ(view.entityNumber, 9);
    EXPECT_EQ(view.size, 3);
}

// A state that does not fit its room overflows and empties itself, as a message does; what
// was kept before it stays.
TEST(SnapshotStatesTest, AStateOverItsRoomOverflowsWithoutTouchingTheOthers) {
    vxSnapshotStates states;
    vxBitMsg first;
    WriteState(states, 1, 40, first);
    states.KeepState(1, first);
    vxBitMsg big;
    states.BeginState(big, 16);
    for (int i = 0; i < 20; i++) {
        big.WriteBits(0xff, 8);
    }
    EXPECT_TRUE(big.IsOverflowed());
    vxSnapshotStates::View view;
    states.At(0, view);
    EXPECT_EQ(view.entityNumber, 1);
    ASSERT_EQ(view.size, 5);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(view.data[i], (7 + i) & 0xff);
    }
}

}  // namespace
