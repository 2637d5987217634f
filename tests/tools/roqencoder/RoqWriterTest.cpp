// The RoQ writer's stored bytes: code words ahead of their argument bytes, the last word
// shifted up, the empty word after a multiple of eight codes, the FCC byte, compacted books
// in entry order, the full book when all 4x4 entries are used, and one RoQ_INFO per file.
#include "tools/roqencoder/RoqEncoder.h"

#include "tests/tools/roqencoder/RoqTestSupport.h"

namespace {

class RoqWriterTest : public RoqTest {
protected:
    void SetUp() override {
        RoqTest::SetUp();
        Picture("w.tga", 32, 16, Gradient(0));
        encoder.loadAndDisplayImage("w.tga");
        encoder.initRoQFile("w.roq");
        // 2x2 entry e: Y = e, U = V = 128; 4x4 entry e: 2x2 entries e, e + 1, e + 2, e + 3.
        byte book[4096] = {};
        for (int e = 0; e < 256; e++) {
            byte* two = book + e * 6;
            two[0] = two[1] = two[2] = two[3] = static_cast<byte>(e);
            two[4] = two[5] = 128;
            for (int q = 0; q < 4; q++) {
                book[1536 + e * 4 + q] = static_cast<byte>((e + q) & 255);
            }
        }
        encoder.StoreCodebook(book);
    }
    // The cel records of a 32 x 16 picture: two 16x16 squares, each with four 8x8 cels and
    // their 4x4 cels (inactive); every 8x8 cel gets the type.
    static std::vector<vxRoqQuadCel> Cels(int type) {
        std::vector<vxRoqQuadCel> cels;
        for (int square = 0; square < 2; square++) {
            vxRoqQuadCel big;
            big.size = 16;
            big.x = static_cast<uint16_t>(square * 16);
            cels.push_back(big);
            for (int q = 0; q < 4; q++) {
                vxRoqQuadCel cel;
                cel.size = 8;
                cel.x = static_cast<uint16_t>(square * 16 + (q & 1) * 8);
                cel.y = static_cast<uint16_t>((q >> 1) * 8);
                cel.type = type;
                cels.push_back(cel);
                for (int c = 0; c < 4; c++) {
                    vxRoqQuadCel small;
                    small.x = static_cast<uint16_t>(cel.x + (c & 1) * 4);
                    small.y = static_cast<uint16_t>(cel.y + (c >> 1) * 4);
                    cels.push_back(small);
                }
            }
        }
        return cels;
    }
    std::vector<vxRoqChunk> Close() {
        encoder.closeRoQFile();
        return RoqChunks(Written("w.roq"));
    }
    vxRoqEncoder encoder;
};

TEST_F(RoqWriterTest, FirstFrameFullBookThenMotOnlyFrame) {
    encoder.writeFrame(Cels(ROQ_MOT));
    encoder.writeFrame(Cels(ROQ_MOT));
    const std::vector<vxRoqChunk> chunks = Close();
    ASSERT_EQ(chunks.size(), 5u);
    EXPECT_EQ(chunks[1].id, 0x1001);
    EXPECT_EQ(chunks[1].data, (vxBytes{32, 0, 16, 0, 8, 0, 4, 0}));
    EXPECT_EQ(chunks[2].id, 0x1002);
    EXPECT_EQ(chunks[2].size, 2560u);
    EXPECT_EQ(chunks[2].argument, 0);
    // Eight MOT codes fill one word; the stream ends with an empty one.
    EXPECT_EQ(chunks[3].id, 0x1011);
    EXPECT_EQ(chunks[3].data, (vxBytes{0, 0, 0, 0}));
    EXPECT_EQ(chunks[4].id, 0x1011) << "no book and no second RoQ_INFO for a frame of MOT cels";
    EXPECT_EQ(chunks[4].data, (vxBytes{0, 0, 0, 0}));
    EXPECT_TRUE(Printed("writeCodeBook: false VQ DATA!!!!\n"));
    EXPECT_TRUE(Printed("writeFrame: outputting 4 bytes to RoQ_QUAD_VQ\n"));
    EXPECT_EQ(encoder.LastFrameSize(), 4);
}

TEST_F(RoqWriterTest, EightCodedCelsAndCompactedBook) {
    encoder.writeFrame(Cels(ROQ_MOT));
    std::vector<vxRoqQuadCel> cels = Cels(ROQ_SLD);
    const int entries[8] = {9, 3, 9, 200, 3, 3, 50, 9};
    int k = 0;
    for (vxRoqQuadCel& cel : cels) {
        if (cel.size == 8) {
            cel.index4 = static_cast<uint16_t>(entries[k++]);
        }
    }
    encoder.writeFrame(cels);
    const std::vector<vxRoqChunk> chunks = Close();
    ASSERT_EQ(chunks.size(), 6u);
    const vxRoqChunk& book = chunks[4];
    ASSERT_EQ(book.id, 0x1002);
    // 4x4 entries 3, 9, 50, 200 use 2x2 entries 3-6, 9-12, 50-53 and 200-203: 16 of them.
    EXPECT_EQ(book.argument, (16 << 8) + 4);
    ASSERT_EQ(book.size, 16u * 6 + 4u * 4);
    EXPECT_EQ(book.data[0], 3) << "2x2 entries in entry order";
    EXPECT_EQ(book.data[6 * 4], 9);
    EXPECT_EQ((vxBytes(book.data.begin() + 96, book.data.begin() + 104)), (vxBytes{0, 1, 2, 3, 4, 5, 6, 7}))
        << "4x4 entries name the new 2x2 numbers";
    // Codes 2 for eight cels: 0xAAAA, then the renumbered entries, then an empty word.
    EXPECT_EQ(chunks[5].data, (vxBytes{0xAA, 0xAA, 1, 0, 1, 3, 0, 0, 2, 1, 0, 0}));
}

TEST_F(RoqWriterTest, PartialWordFccByteAndSplitCels) {
    encoder.writeFrame(Cels(ROQ_MOT));
    std::vector<vxRoqQuadCel> cels = Cels(ROQ_MOT);
    cels[1].type = ROQ_FCC;
    cels[1].motion = static_cast<uint16_t>(((1 + 128) << 8) + (-1 + 128));
    cels[6].type = ROQ_SPLIT;  // the second 8x8 cel carries four 4x4 cels
    for (int c = 7; c <= 10; c++) {
        cels[static_cast<size_t>(c)].size = 4;
        cels[static_cast<size_t>(c)].type = c == 7 ? ROQ_CCC : ROQ_MOT;
    }
    for (int q = 0; q < 4; q++) {
        cels[7].index2[q] = static_cast<uint16_t>(40 + q);
    }
    encoder.writeFrame(cels);
    const std::vector<vxRoqChunk> chunks = Close();
    ASSERT_EQ(chunks.size(), 6u);
    EXPECT_EQ(chunks[4].argument, 4 << 8) << "four 2x2 entries, no 4x4 entries";
    // Codes: FCC, SPLIT, CCC, MOT, MOT, MOT, then six more MOT 8x8 cels = 12 codes.
    // Word 1: 01 11 11 00 00 00 00 00 = 0x7C00; FCC byte ((1 + 8) << 4) + (-1 + 8) = 0x97;
    // CCC bytes 0..3; word 2 holds four MOT codes shifted up: 0.
    EXPECT_EQ(chunks[5].data, (vxBytes{0x00, 0x7C, 0x97, 0, 1, 2, 3, 0x00, 0x00}));
}

TEST_F(RoqWriterTest, FullBookWhenEveryEntryIsUsed) {
    encoder.writeFrame(Cels(ROQ_MOT));
    // 256 PAT cels need a bigger picture's list: reuse 8x8 records as 4x4 ones.
    std::vector<vxRoqQuadCel> cels;
    for (int e = 0; e < 256; e++) {
        vxRoqQuadCel cel;
        cel.size = 4;
        cel.type = ROQ_PAT;
        cel.index4 = static_cast<uint16_t>(255 - e);
        cels.push_back(cel);
    }
    encoder.writeFrame(cels);
    // 256 2x2 entries without any 4x4 entry cannot be written compacted: argument 0 means
    // 256 of each.
    std::vector<vxRoqQuadCel> ccc;
    for (int e = 0; e < 64; e++) {
        vxRoqQuadCel cel;
        cel.size = 4;
        cel.type = ROQ_CCC;
        for (int q = 0; q < 4; q++) {
            cel.index2[q] = static_cast<uint16_t>(e * 4 + q);
        }
        ccc.push_back(cel);
    }
    encoder.writeFrame(ccc);
    const std::vector<vxRoqChunk> chunks = Close();
    ASSERT_EQ(chunks.size(), 8u);
    EXPECT_EQ(chunks[4].size, 2560u);
    EXPECT_EQ(chunks[4].argument, 0);
    EXPECT_EQ(chunks[5].data[2], 255) << "the full book keeps the entry numbers";
    EXPECT_EQ(chunks[6].size, 2560u);
    EXPECT_EQ(chunks[6].argument, 0);
    EXPECT_EQ(chunks[7].data[5], 3) << "the full book keeps the 2x2 numbers";
}

TEST_F(RoqWriterTest, CelsTheWriterRefuses) {
    encoder.writeFrame(Cels(ROQ_MOT));
    const struct {
        int type;
        int motion;
        const char* error;
    } cases[] = {
        {ROQ_DEAD, 0, "dead cels in picture\n"},
        {9, 0, "writeFrame: an error occurred writing the frame\n"},
        {ROQ_FCC, (130 << 8) + 119, "writeFrame: FCC error 10,-1 mean 0,0 at 0,0,8 rmse 0.000000\n"},
    };
    for (const auto& c : cases) {
        std::vector<vxRoqQuadCel> cels = Cels(ROQ_MOT);
        cels[1].type = c.type;
        cels[1].motion = static_cast<uint16_t>(c.motion);
        try {
            encoder.writeFrame(cels);
            ADD_FAILURE() << c.error;
        } catch (const vxTestError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
    Close();
}

}  // namespace
