// The command-demo tic record on either byte order: the angles, the sequence and the
// consistency value are little-endian at fixed places, the rest lies as the host keeps it, and
// a record written by a little-endian machine reads back the same fields.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/UsercmdGen.h"

namespace {

vxUsercmd SampleCmd() {
    vxUsercmd cmd = {};
    cmd.gameFrame = 0x01020304;
    cmd.gameTime = 0x05060708;
    cmd.duplicateCount = 2;
    cmd.buttons = UCB_ATTACK | UCB_RUN;
    cmd.forwardMove = 127;
    cmd.rightMove = -128;
    cmd.upMove = 1;
    cmd.angles[0] = 0x1122;
    cmd.angles[1] = -2;
    cmd.angles[2] = 0x3344;
    cmd.mouseX = 0x5566;
    cmd.mouseY = -3;
    cmd.impulse = 9;
    cmd.flags = UCF_IMPULSE_SEQUENCE;
    cmd.sequence = 0x0a0b0c0d;
    return cmd;
}

TEST(UsercmdRecordTest, TheRecordKeepsItsLittleEndianFieldsInPlaceOnEitherByteOrder) {
    byte record[USERCMD_RECORD_BYTES];
    const vxUsercmd cmd = SampleCmd();
    Usercmd_WriteRecord(cmd, -0x12345678, record);
    struct {
        int at;
        std::vector<byte> bytes;
    } const fixed[] = {
        {12, {UCB_ATTACK | UCB_RUN, 127, 0x80, 1}},  // buttons and moves
        {16, {0x22, 0x11, 0xfe, 0xff, 0x44, 0x33}},  // angles
        {26, {9, UCF_IMPULSE_SEQUENCE}},             // impulse and flags
        {28, {0x0d, 0x0c, 0x0b, 0x0a}},              // sequence
        {32, {0x88, 0xa9, 0xcb, 0xed}},              // consistency
    };
    for (const auto& field : fixed) {
        EXPECT_EQ(std::vector<byte>(record + field.at, record + field.at + field.bytes.size()), field.bytes)
            << "at byte " << field.at;
    }
    // The frame, time, duplicate count and mouse totals as the host lays them out.
    EXPECT_EQ(memcmp(record, &cmd.gameFrame, 12), 0);
    EXPECT_EQ(memcmp(record + 22, &cmd.mouseX, 4), 0);

    vxUsercmd back;
    int32_t consistency = 0;
    Usercmd_ReadRecord(record, back, consistency);
    EXPECT_EQ(memcmp(&back, &cmd, sizeof(cmd)), 0);
    EXPECT_EQ(consistency, -0x12345678);
}

// A record as the little-endian build writes it, read on this host.
TEST(UsercmdRecordTest, ARecordFromALittleEndianMachineReadsTheSameInputs) {
    const byte written[USERCMD_RECORD_BYTES] = {0x04, 0x03, 0x02, 0x01, 0x08, 0x07,
                                                0x06, 0x05, 0x02, 0x00, 0x00, 0x00,  // frame, time, duplicates
                                                0x03, 0x7f, 0x80, 0x01,              // buttons, moves
                                                0x22, 0x11, 0xfe, 0xff, 0x44, 0x33,  // angles
                                                0x66, 0x55, 0xfd, 0xff,              // mouse
                                                0x09, 0x01,                          // impulse, flags
                                                0x0d, 0x0c, 0x0b, 0x0a,              // sequence
                                                0x88, 0xa9, 0xcb, 0xed};             // consistency
    vxUsercmd cmd;
    int32_t consistency = 0;
    Usercmd_ReadRecord(written, cmd, consistency);
    const vxUsercmd expected = SampleCmd();
    EXPECT_EQ(cmd.buttons, expected.buttons);
    EXPECT_EQ(cmd.forwardMove, expected.forwardMove);
    EXPECT_EQ(cmd.rightMove, expected.rightMove);
    EXPECT_EQ(cmd.upMove, expected.upMove);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(cmd.angles[i], expected.angles[i]) << i;
    }
    EXPECT_EQ(cmd.impulse, expected.impulse);
    EXPECT_EQ(cmd.flags, expected.flags);
    EXPECT_EQ(cmd.sequence, expected.sequence);
    EXPECT_EQ(consistency, -0x12345678);
}

}  // namespace
