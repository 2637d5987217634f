// Blocks, error measures and codebooks of the RoQ codec: the alpha rule, the nearly-equal
// test, truncated luma, small and duplicate training sets, the grey entry's YUV bytes, the
// first entry on ties, the Shell sort's order and the file form of the books.
#include "tools/roqencoder/RoqCodec.h"

#include <algorithm>
#include <memory>

#include "tools/roqencoder/RoqEncoder.h"

#include "tests/tools/roqencoder/RoqTestSupport.h"

namespace {

// Checks the codec on blocks, vectors and books small enough to work out by hand, and on a set of
// 3000 vectors whose trained books are measured against a simple sampled one. Further down,
// RoqDrawTest runs an encoder over one picture, then hands drawImage cel lists of its own and
// compares the two reference pictures.
class RoqCodecTest : public RoqTest {};

// A square block of four-byte pixels with one value in the three colour channels. Every fourth
// byte is set opaque, since pixels without alpha in both blocks drop out of the error.
std::vector<byte> Block(int size, byte value) {
    std::vector<byte> b(static_cast<size_t>(size) * size * 4, value);
    for (size_t i = 3; i < b.size(); i += 4) {
        b[i] = 255;
    }
    return b;
}

TEST_F(RoqCodecTest, ErrorMeasures) {
    std::vector<byte> a = Block(4, 100);
    std::vector<byte> b = a;
    for (size_t i = 0; i < b.size(); i += 4) {
        // Each of the 16 pixels adds 1, so the mean is 16 / 16 and its root 1.
        b[i] = 101;
    }
    EXPECT_FLOAT_EQ(CelRmse4(a.data(), b.data()), 1.0f) << "off by one in one channel of every pixel";
    b = a;
    // 2 * 2 = 4 over 16 pixels is 0.25, whose root is 0.5.
    b[1] = 102;
    EXPECT_FLOAT_EQ(CelRmse4(a.data(), b.data()), 0.5f) << "off by two in one channel of one pixel";
    b = a;
    a[0] = 0;
    // Red still differs by 100 in this pixel, but with both alphas at 0 it adds nothing.
    a[3] = b[3] = 0;
    EXPECT_FLOAT_EQ(BlockRmse(a.data(), b.data(), 4), 0.0f) << "pixels without alpha in both do not count";

    a = Block(4, 100);
    b = a;
    b[0] = 104;  // 16 / 16 = 1
    EXPECT_TRUE(BlocksNearlyEqual(a.data(), b.data(), 4));
    b[1] = 101;  // 17 / 16 = 1 in integers
    EXPECT_TRUE(BlocksNearlyEqual(a.data(), b.data(), 4));
    b[2] = 106;  // 53 / 16 = 3
    EXPECT_FALSE(BlocksNearlyEqual(a.data(), b.data(), 4));

    const byte red[4] = {100, 0, 0, 255};
    const byte mixed[4] = {10, 20, 30, 255};
    // 0.299 * 100 = 29.9, cut to 29 and not rounded to 30.
    EXPECT_EQ(RoqLuma(red), 29);
    EXPECT_EQ(RoqLuma(mixed), 18) << "2.99 + 11.74 + 3.42 truncated";
}

TEST_F(RoqCodecTest, BlocksAreClippedAndOpaque) {
    vxRoqImage picture;
    picture.Init(6, 5);
    for (int i = 0; i < 6 * 5; i++) {
        picture.Pixels()[i * 4] = static_cast<byte>(i);
        picture.Pixels()[i * 4 + 3] = 7;
    }
    byte out[4 * 4 * 4] = {};
    GetBlock(out, 4, 4, 2, picture);
    // Columns 4 and 5 of rows 2 to 4, packed as rows of two.
    const int expected[6] = {16, 17, 22, 23, 28, 29};
    for (int k = 0; k < 6; k++) {
        EXPECT_EQ(out[k * 4], expected[k]) << k;
        EXPECT_EQ(out[k * 4 + 3], 255) << "alpha is always 255";
    }
    EXPECT_EQ(out[6 * 4], 0) << "nothing past the clipped pixels";
    vxRoqImage copy;
    copy = picture;
    // Assigning a picture to itself must keep its pixels; an assignment that freed its buffer
    // before copying would lose them.
    copy = copy;
    EXPECT_EQ(memcmp(copy.Pixels(), picture.Pixels(), 6 * 5 * 4), 0);
}

TEST_F(RoqCodecTest, QuantizeSmallAndDuplicateSets) {
    vxRoqCodec codec;
    // 256 entries of 12 components, filled with 7 so that untouched entries can be told from
    // written ones.
    std::vector<double> book(256 * 12, 7.0);
    std::vector<byte> vectors(10 * 12);
    for (size_t i = 0; i < vectors.size(); i++) {
        vectors[i] = static_cast<byte>(i);
    }
    std::vector<float> weights(10, 1.0f);
    testCommon.Reset();
    codec.QuantizeVectors(10, 12, vectors.data(), weights.data(), book.data(), true);
    // Component i of the whole set is simply i, so the last one of vector 9 is 9 * 12 + 11 = 119.
    EXPECT_EQ(book[9 * 12 + 11], 119.0);
    EXPECT_EQ(book[10 * 12], 7.0) << "entries past the set keep their values";
    EXPECT_FALSE(Printed("VQ took")) << "small sets are copied without the timing line";

    std::fill(book.begin(), book.end(), 0.0);
    vectors.assign(300 * 12, 42);
    weights.assign(300, 1.0f);
    codec.QuantizeVectors(300, 12, vectors.data(), weights.data(), book.data(), false);
    // The 300 equal vectors are joined into one before the entries are counted, and its weight is
    // their sum.
    EXPECT_EQ(weights[0], 300.0f);
    EXPECT_EQ(book[0], 42.0);
    EXPECT_EQ(book[12], 0.0);
    EXPECT_TRUE(Printed("VQ: has 1 entries to process\n"));
    EXPECT_TRUE(Printed("First vq = 0\n last vq = 0\n"));

    const byte probe[12] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
    std::fill(book.begin(), book.end(), 0.0);
    for (int k = 0; k < 12; k++) {
        // Both entries are 1 away from the probe in each component and tie at 12, while the zero
        // entries are at 300.
        book[3 * 12 + k] = 4.0;
        book[8 * 12 + k] = 6.0;
    }
    EXPECT_EQ(vxRoqCodec::NearestEntry(probe, 12, book.data()), 3) << "the first entry wins a tie";
}

// The weighted squared error of a set against a book of 256 entries.
double BookError(const std::vector<byte>& vectors, int dim, const double* book) {
    double sum = 0.0;
    for (size_t i = 0; i < vectors.size(); i += static_cast<size_t>(dim)) {
        // The book has to be full, as NearestEntry is given no count of entries.
        const int e = vxRoqCodec::NearestEntry(&vectors[i], dim, book);
        for (int k = 0; k < dim; k++) {
            const double d = book[e * dim + k] - vectors[i + static_cast<size_t>(k)];
            sum += d * d;
        }
    }
    return sum;
}

TEST_F(RoqCodecTest, MergedBooksCoverTheWholeSet) {
    vxRoqCodec codec;
    const int count = 3000;
    std::vector<byte> vectors(static_cast<size_t>(count) * 12);
    for (int i = 0; i < count; i++) {
        for (int k = 0; k < 12; k++) {
            // The first component of each triple climbs from 0 to 255 over the set, the second
            // jumps about and the third stays at 90. No two vectors are equal, so all 3000 enter
            // the merging.
            vectors[static_cast<size_t>(i) * 12 + k] =
                static_cast<byte>(k % 3 == 0 ? i * 255 / (count - 1) : (k % 3 == 1 ? (i * 37) % 256 : 90));
        }
    }
    // The book of every 3000/256th vector: what a trained book must at least match.
    std::vector<double> steps(256 * 12);
    for (int e = 0; e < 256; e++) {
        for (int k = 0; k < 12; k++) {
            // Entry 255 takes vector 255 * 3000 / 256 = 2988, so the samples spread over the whole
            // climb.
            steps[static_cast<size_t>(e) * 12 + k] = vectors[static_cast<size_t>(e * count / 256) * 12 + k];
        }
    }
    const double stepsError = BookError(vectors, 12, steps.data());
    for (bool windowed : {false, true}) {
        // Made anew for each pass, because QuantizeVectors changes the weights it is given.
        std::vector<float> weights(count, 1.0f);
        std::vector<double> book(256 * 12, -1.0);
        testCommon.Reset();
        screen.updates = 0;
        codec.QuantizeVectors(count, 12, vectors.data(), weights.data(), book.data(), windowed);
        EXPECT_TRUE(
            Printed("VQ: has 3000 entries to process\nVQ: has 2560 entries to process\n"
                    "VQ: has 2048 entries to process\nVQ: has 1536 entries to process\n"
                    "VQ: has 1024 entries to process\nVQ: has 512 entries to process\nFirst vq = "))
            << "progress every 512 merges";
        // One update for each of the five lines from 2560 to 512; the opening line of 3000 brings
        // none.
        EXPECT_EQ(screen.updates, 5);
        EXPECT_TRUE(Printed("VQ took "));
        // The entries reach both ends of the set, not only the vectors merged last.
        double lowest = 255.0;
        double highest = 0.0;
        for (int e = 0; e < 256; e++) {
            lowest = std::min(lowest, book[e * 12]);
            highest = std::max(highest, book[e * 12]);
        }
        // The first component runs from 0 to 255 in the set, so an entry is wanted within 8 of
        // either end.
        EXPECT_LE(lowest, 8.0) << (windowed ? "windowed" : "");
        EXPECT_GE(highest, 247.0) << (windowed ? "windowed" : "");
        EXPECT_LT(BookError(vectors, 12, book.data()), stepsError) << (windowed ? "windowed" : "");
    }
}

TEST_F(RoqCodecTest, FileFormOfTheBooks) {
    vxRoqCodec codec;
    for (int e = 0; e < 256; e++) {
        for (int k = 0; k < 12; k++) {
            codec.Book2()[e * 12 + k] = e;
        }
        for (int k = 0; k < 48; k++) {
            // Shifted by one, so the number of a 4x4 entry differs from that of the 2x2 entry it
            // should name. Entry 255 wraps to 0.
            codec.Book4()[e * 48 + k] = (e + 1) % 256;
        }
    }
    byte form[4096] = {};
    codec.MakeFileForm(form);
    // A 2x2 entry takes 6 bytes, four for Y and one each for U and V, so the 4x4 entries begin at
    // 256 * 6 = 1536.
    EXPECT_EQ((std::vector<byte>(form + 6 * 77, form + 6 * 78)), (std::vector<byte>{77, 77, 77, 77, 128, 128}))
        << "a grey entry has Y = c and U = V = 128";
    EXPECT_EQ((std::vector<byte>(form + 1536 + 4 * 5, form + 1536 + 4 * 6)), (std::vector<byte>{6, 6, 6, 6}))
        << "4x4 entries name the nearest 2x2 entries of their quarters";
    codec.RebuildBooks(form);
    EXPECT_EQ(codec.Book2()[77 * 12 + 4], 77.0) << "the grey entry is rebuilt exactly";
    // 4x4 entry 5 names 2x2 entry 6 for all four quarters, and that entry is the grey 6.
    EXPECT_EQ(codec.Book4()[5 * 48 + 47], 6.0);
}

TEST_F(RoqCodecTest, SortByErrorIsDescending) {
    float errors[7] = {3, 9, 1, 9, 5, 0, 7};
    int indexes[7] = {0, 1, 2, 3, 4, 5, 6};
    vxRoqCodec::SortByError(errors, indexes, 7);
    EXPECT_EQ((std::vector<float>(errors, errors + 7)), (std::vector<float>{9, 9, 7, 5, 3, 1, 0}));
    // The indexes move with their errors: 7 came from place 6 and 0 from place 5. The two nines
    // tie, and the order of their indexes is not checked.
    EXPECT_EQ(indexes[2], 6);
    EXPECT_EQ(indexes[6], 5);
    vxRoqCodec::SortByError(errors, indexes, 0);
}

}  // namespace

namespace {

// A codec left by a run over one picture, with both reference pictures drawn, so a test can
// hand drawImage cel lists of its own.
class RoqDrawTest : public RoqTest {
protected:
    // Writes a script for one picture, runs it through a new encoder and keeps that encoder's
    // codec, so a pointer from an earlier call must not be used again. keys is an extra script
    // line and may be empty.
    void Encode(int width, int height, const char* keys) {
        Picture("d.tga", width, height, Gradient(2));
        Text("d.rqp", std::string("filename d.roq\n") + keys + "\ninput\nd.tga\nend_input\n");
        encoder.reset(new vxRoqEncoder);
        roqEncoder = encoder.get();
        encoder->encodeStream("d.rqp");
        codec = encoder->Codec();
        // An assertion in a helper returns from the helper and not from the test.
        ASSERT_EQ(codec->FrameCount(), 1);
    }
    void TearDown() override {
        // The global is cleared before the encoder goes, so that it is not left pointing at freed
        // memory.
        roqEncoder = nullptr;
        encoder.reset();
        RoqTest::TearDown();
    }
    // Gives reference n a distinct value at every pixel.
    void Pattern(int n) {
        vxRoqImage* picture = codec->Reference(n);
        for (int i = 0; i < picture->Width() * picture->Height(); i++) {
            byte* p = picture->Pixels() + i * 4;
            // i % 251 and i / 251 together give the pixel's number back: i = 252 is stored as 1,
            // 1. The third byte names the reference picture.
            p[0] = static_cast<byte>(i % 251);
            p[1] = static_cast<byte>(i / 251);
            p[2] = static_cast<byte>(n);
            p[3] = 255;
        }
    }
    static std::vector<byte> At(vxRoqImage* picture, int x, int y) {
        const byte* p = picture->Pixels() + (y * picture->Width() + x) * 4;
        return std::vector<byte>(p, p + 4);
    }
    // One FCC cel of size 8 at (x, y) with the vector.
    void DrawFcc(int x, int y, int dx, int dy) {
        vxRoqQuadCel cel;
        cel.size = 8;
        cel.x = static_cast<uint16_t>(x);
        cel.y = static_cast<uint16_t>(y);
        cel.type = ROQ_FCC;
        // dx sits in the high byte and dy in the low one, both offset by 128: (1, -1) gives 129 *
        // 256 + 127 = 33151. Both must stay from -128 to 127, or dy would spill into dx.
        cel.motion = static_cast<uint16_t>(((dx + 128) << 8) + dy + 128);
        codec->Cels() = {cel};
        codec->drawImage();
    }
    std::unique_ptr<vxRoqEncoder> encoder;
    vxRoqCodec* codec = nullptr;
};

TEST_F(RoqDrawTest, FirstFrameInBothPicturesAndMotUntouched) {
    Encode(32, 32, "");
    EXPECT_EQ(memcmp(codec->Reference(0)->Pixels(), codec->Reference(1)->Pixels(), 32 * 32 * 4), 0);
    EXPECT_TRUE(Printed("drawImage: used "));
    // Gives the picture about to be drawn into a content that differs from the other reference. A
    // MOT cel that copied from there would change the pixel at (9, 9), which lies inside the cel.
    Pattern(1);
    const std::vector<byte> before = At(codec->Reference(1), 9, 9);
    vxRoqQuadCel mot;
    mot.size = 8;
    mot.x = mot.y = 8;
    mot.type = ROQ_MOT;
    codec->Cels() = {mot};
    codec->drawImage();
    EXPECT_EQ(At(codec->Reference(1), 9, 9), before);
    mot.type = ROQ_DEAD;
    codec->Cels() = {mot};
    try {
        codec->drawImage();
        ADD_FAILURE() << "a DEAD cel was drawn";
    } catch (const vxTestError& e) {
        EXPECT_EQ(std::string(e.what()), "bad code!!\n");
    }
}

TEST_F(RoqDrawTest, MotionCopiesAndTheirDoubling) {
    // The source is the cel's place minus the vector. Plain, (8, 8) with (1, -1) reads from (7,
    // 9); scaleable doubles both parts and reads from (6, 10); the picture four times as wide
    // doubles x alone, giving (6, 9). In the last row 0 - 14 is held at 0, and 16 + 16 = 32 is
    // held at 24, the last place where 8 rows fit in 32.
    const struct {
        const char* what;
        int width;
        int height;
        const char* keys;
        int x, y, dx, dy;
        int sourceX, sourceY;
    } cases[] = {
        {"plain", 32, 32, "", 8, 8, 1, -1, 7, 9},
        {"scaleable", 32, 32, "scaleable", 8, 8, 1, -1, 6, 10},
        {"four times as wide", 128, 32, "", 8, 8, 1, -1, 6, 9},
        {"clamped to the picture", 32, 32, "scaleable", 0, 16, 7, -8, 0, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case encodes again, so the next drawImage writes to reference 1 and reads from
        // reference 0 every time.
        Encode(c.width, c.height, c.keys);
        Pattern(0);
        DrawFcc(c.x, c.y, c.dx, c.dy);
        // Offsets 0 and 7 are two opposite corners of the 8 x 8 cel, so a copy that is shifted or
        // cut short shows at one of them.
        for (int r = 0; r < 8; r += 7) {
            EXPECT_EQ(At(codec->Reference(1), c.x + r, c.y + r), At(codec->Reference(0), c.sourceX + r, c.sourceY + r));
        }
    }
}

}  // namespace
