// RoQ playback of streams this test writes: codebook pixels in both codebook forms, cell
// order, motion copies, frame timing from the header, looping and restarts, the end without
// looping, a stream's last frame, a JPEG first frame, and damaged streams that must end without a crash or a hang.
#include "tests/renderer/images/ImageTestSupport.h"

#include <jpeglib.h>

#include <memory>

#include "renderer/Cinematic.h"
#include "renderer/world/RenderCVars.h"
#include "tests/renderer/images/CinematicRoqWriter.h"

namespace {

// The colour conversion written out from its tables, for expected pixels.
vxTexel Yuv(int y, int u, int v) {
    // One table entry in 64ths of a colour step, truncated to an integer: i from 0 to 255 becomes
    // an odd number from -255 to 255, times the scale. The 32 is half a step for rounding; green
    // has two chroma terms, so only one of them carries it.
    auto t = [](float scale, float add, int i) { return static_cast<int>((2.0f * i - 255.0f) * scale + add); };
    // Widens 8 bits to 14 by repeating the top bits below, so 255 becomes 16383 and still gives
    // 255 after the shift by 6.
    const int yy = (y << 6) | (y >> 2);
    auto clamp = [](int c) { return static_cast<uint8_t>(c < 0 ? 0 : (c > 255 ? 255 : c)); };
    // For (128, 128, 128) yy is 8224. Red is (8224 + 77) >> 6 = 129, green (8224 - 11 + 8) >> 6 =
    // 128 and blue (8224 + 89) >> 6 = 129, so neutral chroma is not exactly grey. Alpha is 0.
    return {clamp((yy + t(45.364f, 32.0f, v)) >> 6),
            clamp((yy + t(-11.51248f, 0.0f, u) + t(-23.35248f, 32.0f, v)) >> 6),
            clamp((yy + t(57.204f, 32.0f, u)) >> 6), 0};
}

// 2x2 entry k is a flat luminance 4k + 3 (distinct for every k); 4x4 entry k repeats it.
std::vector<std::vector<uint8_t>> Flat2(int count) {
    std::vector<std::vector<uint8_t>> cells;
    for (int k = 0; k < count; k++) {
        const uint8_t y = static_cast<uint8_t>((4 * k + 3) & 255);
        cells.push_back({y, y, y, y, 128, 128});
    }
    return cells;
}
std::vector<std::vector<uint8_t>> Flat4(int count) {
    std::vector<std::vector<uint8_t>> cells;
    for (int k = 0; k < count; k++) {
        const uint8_t i = static_cast<uint8_t>(k);
        // The four bytes are indices into the 2x2 book, not luminances, so Flat2 must supply at
        // least as many entries as this does.
        cells.push_back({i, i, i, i});
    }
    return cells;
}
vxTexel FlatColor(int k) { return Yuv((4 * k + 3) & 255, 128, 128); }

// A 16x16 frame whose four 8x8 cells take 8x8 entries a, b, c, d.
vxRoqBytes PaintCells(int a, int b, int c, int d) {
    // Code 2 takes a 4x4 entry, one byte, and doubles it to fill an 8x8 cell. Four of them pack
    // into the word 0xAA00, so the data is 00 AA a b c d.
    vxRoqFrame f;
    for (int e : {a, b, c, d}) {
        f.Code(2);
        f.Byte(e);
    }
    return f.data;
}

// A looping test stream: frame k paints its top-left cell with entry k.
vxRoqBytes CountingStream(int frames, int framesPerSecond = 30) {
    vxRoqWriter w(framesPerSecond);
    w.Info(16, 16);
    // Argument 0 stands for 256 entries in each book: 256 * 6 + 256 * 4 = 2560 bytes.
    w.Codebook(0, Flat2(256), Flat4(256));
    for (int k = 0; k < frames; k++) {
        vxRoqFrame f;
        f.Code(2);
        f.Byte(k);
        // Code 0 takes no argument byte and leaves its cell alone, so only the top-left cell tells
        // the frames apart.
        f.Code(0);
        f.Code(0);
        f.Code(0);
        w.Chunk(0x1011, 0, f.data);
    }
    w.End();
    return w.bytes;
}

// Compresses a two-coloured picture in memory. The error manager is the library's standard one,
// which ends the process on a failure, so there is no error path here.
vxRoqBytes Jpeg(int width, int height) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With out null the library allocates the buffer itself and grows it as needed. Destroying the
    // compressor does not release it, hence the free at the end.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that has to be set before this call.
    jpeg_set_defaults(&cinfo);
    // Top quality keeps the flat halves close to pure red and blue, which the thresholds in the
    // JPEG test count on.
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(width * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Red in the top half, blue below.
        const bool top = cinfo.next_scanline < cinfo.image_height / 2;
        for (int x = 0; x < width; x++) {
            row[x * 3 + 0] = top ? 255 : 0;
            row[x * 3 + 1] = 0;
            row[x * 3 + 2] = top ? 0 : 255;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // The buffer address and size are final only after this, so the copy has to follow it.
    jpeg_finish_compress(&cinfo);
    vxRoqBytes bytes(out, out + size);
    jpeg_destroy_compress(&cinfo);
    free(out);
    return bytes;
}

class CinematicTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        vxCinematic::InitCinematic();
        r_skipROQ.SetBool(false);
        backEnd.currentView = nullptr;
    }
    // The player goes before the shared cinematic state it was allocated under, and that goes
    // before the base fixture.
    void TearDown() override {
        cin.reset();
        vxCinematic::ShutdownCinematic();
        ImageTest::TearDown();
    }
    // Replaces both the stored stream and the player, so a test can open several streams in turn.
    // The bare name is looked up in the video folder. True means only that the file header was
    // accepted: damage in later chunks shows up when ImageForTime decodes them.
    bool Open(const vxRoqBytes& stream, bool looping) {
        files.Add("video/test.roq", stream);
        cin.reset(vxCinematic::Alloc());
        return cin->InitFromFile("test.roq", looping);
    }
    // Four bytes per pixel, rows imageWidth wide. Nothing is checked here, so callers first assert
    // that the image is not null.
    static vxTexel Pixel(const vxCinematicFrame& f, int x, int y) {
        const uint8_t* p = f.image + (y * f.imageWidth + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    bool Warned(const char* text) const {
        for (const std::string& w : testCommon.warnings) {
            if (w.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::unique_ptr<vxCinematic> cin;
};

TEST_F(CinematicTest, CodebookPixelsAndCellOrder) {
    vxRoqWriter w;
    w.Info(16, 16);
    // A solid entry: luminance 128 with neutral chroma.
    w.Codebook(0x0101, {{128, 128, 128, 128, 128, 128}}, {{0, 0, 0, 0}});
    w.Chunk(0x1011, 0, PaintCells(0, 0, 0, 0));
    w.End();
    ASSERT_TRUE(Open(w.bytes, true));
    // A looping stream plays at once, without the ResetTime that one without looping needs.
    vxCinematicFrame f = cin->ImageForTime(0);
    ASSERT_NE(f.image, nullptr);
    EXPECT_EQ(f.imageWidth, 16);
    EXPECT_EQ(f.imageHeight, 16);
    EXPECT_EQ(f.status, FMV_PLAY);
    EXPECT_EQ(Pixel(f, 0, 0), (vxTexel{129, 128, 129, 0}));
    EXPECT_EQ(Pixel(f, 15, 15), (vxTexel{129, 128, 129, 0}));

    // Cells run top-left, top-right, bottom-left, bottom-right, and 4x4 quadrants likewise.
    vxRoqWriter o;
    o.Info(16, 16);
    o.Codebook(0, Flat2(256), Flat4(256));
    // The eight codes 2, 2, 3, 2, 3, 0, 0, 2 fill exactly one word, 0xAEC2, so the data is that
    // word followed by the bytes 1 to 8.
    vxRoqFrame frame;
    frame.Code(2);
    frame.Byte(1);
    frame.Code(2);
    frame.Byte(2);
    frame.Code(3);  // bottom-left in quadrants
    // Inside a split cell, code 2 means a 4x4 entry at its own size, for the quadrant at (0, 8).
    frame.Code(2);
    frame.Byte(3);
    frame.Code(3);  // four 2x2 entries
    frame.Byte(4);
    frame.Byte(5);
    frame.Byte(6);
    frame.Byte(7);
    frame.Code(0);
    frame.Code(0);
    frame.Code(2);
    frame.Byte(8);
    o.Chunk(0x1011, 0, frame.data);
    o.End();
    ASSERT_TRUE(Open(o.bytes, true));
    f = cin->ImageForTime(0);
    ASSERT_NE(f.image, nullptr);
    EXPECT_EQ(Pixel(f, 0, 0), FlatColor(1));
    EXPECT_EQ(Pixel(f, 8, 0), FlatColor(2));
    EXPECT_EQ(Pixel(f, 0, 8), FlatColor(3));
    // The second quadrant starts at (4, 8) and its four 2x2 blocks at (4, 8), (6, 8), (4, 10) and
    // (6, 10); the last is sampled at its far corner.
    EXPECT_EQ(Pixel(f, 4, 8), FlatColor(4));
    EXPECT_EQ(Pixel(f, 6, 8), FlatColor(5));
    EXPECT_EQ(Pixel(f, 4, 10), FlatColor(6));
    EXPECT_EQ(Pixel(f, 7, 11), FlatColor(7));
    EXPECT_EQ(Pixel(f, 0, 12), (vxTexel{0, 0, 0, 0})) << "code 0 leaves the cleared buffer";
    EXPECT_EQ(Pixel(f, 15, 15), FlatColor(8));
}

TEST_F(CinematicTest, BothCodebookForms) {
    // 0x0010: 256 2x2 entries and 16 4x4 entries; entry 15 of the 4x4 book repeats 2x2 entry 15.
    vxRoqWriter w;
    w.Info(16, 16);
    auto cells2 = Flat2(256);
    // The other luminances have the form 4k + 3, so 250 belongs to this entry alone.
    cells2[255] = {250, 250, 250, 250, 128, 128};
    w.Codebook(0x0010, cells2, Flat4(16));
    vxRoqFrame f;
    // The codes are 2, 3, 3; the five left in the word are 0 and leave the other three quadrants
    // and the two lower cells as they are.
    f.Code(2);
    f.Byte(15);
    f.Code(3);
    f.Code(3);
    for (int k = 0; k < 4; k++) {
        f.Byte(255);
    }
    w.Chunk(0x1011, 0, f.data);
    w.End();
    ASSERT_TRUE(Open(w.bytes, true));
    vxCinematicFrame frame = cin->ImageForTime(0);
    ASSERT_NE(frame.image, nullptr);
    EXPECT_EQ(Pixel(frame, 0, 0), FlatColor(15));
    // (9, 1) lies in the top-left quadrant of the second cell, the only one painted there.
    EXPECT_EQ(Pixel(frame, 9, 1), Yuv(250, 128, 128));
    EXPECT_TRUE(testCommon.warnings.empty());

    // 0x0000: 256 of each, so 4x4 entry 255 exists.
    vxRoqWriter all;
    all.Info(16, 16);
    all.Codebook(0, Flat2(256), Flat4(256));
    all.Chunk(0x1011, 0, PaintCells(255, 0, 0, 0));
    all.End();
    ASSERT_TRUE(Open(all.bytes, true));
    frame = cin->ImageForTime(0);
    ASSERT_NE(frame.image, nullptr);
    EXPECT_EQ(Pixel(frame, 3, 3), FlatColor(255));
}

TEST_F(CinematicTest, MotionCopyFromThePreviousFrame) {
    vxRoqWriter w;
    w.Info(16, 16);
    w.Codebook(0, Flat2(256), Flat4(256));
    w.Chunk(0x1011, 0, PaintCells(1, 2, 3, 4));
    // Mean (0, 0); byte 0x08 is dx = -8, dy = 0: the top-left cell copies the one to its right.
    vxRoqFrame f;
    // The high nibble less 8 is dx, the low nibble less 8 is dy, and the source is the cell's
    // position minus both. So 0x08 reads from (0 + 8, 0 - 0) = (8, 0), while 0x0F in the next cell
    // would read from row -7.
    f.Code(1);
    f.Byte(0x08);
    f.Code(1);
    f.Byte(0x0F);  // dx = -8, dy = 7: before the start of the other buffer, skipped
    f.Code(0);
    f.Code(1);
    f.Byte(0xFF);  // dx = dy = 7: the bottom-right cell copies from (1, 1)
    w.Chunk(0x1011, 0, f.data);
    w.End();
    ASSERT_TRUE(Open(w.bytes, true));
    vxCinematicFrame first = cin->ImageForTime(0);
    ASSERT_NE(first.image, nullptr);
    EXPECT_EQ(Pixel(first, 0, 0), FlatColor(1));
    // 2000 / 30 truncates to 66, and 66 ms is only 1.98 frames. The extra millisecond makes it
    // 2.01, so the second frame is decoded.
    vxCinematicFrame second = cin->ImageForTime(2 * 1000 / 30 + 1);
    ASSERT_NE(second.image, nullptr);
    EXPECT_NE(second.image, first.image) << "odd frames decode into the second buffer";
    EXPECT_EQ(Pixel(second, 0, 0), FlatColor(2));
    // The skipped cell shows entry 2 although frame 0 was decoded into the other buffer: the
    // second buffer starts out with the first picture too.
    EXPECT_EQ(Pixel(second, 8, 0), FlatColor(2));
    EXPECT_EQ(Pixel(second, 0, 8), FlatColor(3));
    // The copy reads the previous picture, not the one being built, where the cell around (1, 1)
    // already holds entry 2. Pixel (15, 15) comes from (8, 8), so it stays entry 4.
    EXPECT_EQ(Pixel(second, 8, 8), FlatColor(1));
    EXPECT_EQ(Pixel(second, 15, 15), FlatColor(4));
}

TEST_F(CinematicTest, FrameRateFromTheHeader) {
    const struct {
        int header;
        int expectedFrame;
    } cases[] = {{32, 31}, {24, 24}, {30, 30}};
    for (const auto& c : cases) {
        // 40 frames are more than one second needs at these rates, so the stream does not loop
        // before the check.
        ASSERT_TRUE(Open(CountingStream(40, c.header), true));
        vxCinematicFrame f = cin->ImageForTime(1000);
        ASSERT_NE(f.image, nullptr) << c.header;
        // After frames 0 .. n-1 the top-left cell shows entry n - 1.
        EXPECT_EQ(Pixel(f, 0, 0), FlatColor(c.expectedFrame - 1)) << c.header;
    }
}

TEST_F(CinematicTest, LoopingRestartsWhenTimeGoesBack) {
    ASSERT_TRUE(Open(CountingStream(40), true));
    vxCinematicFrame f = cin->ImageForTime(1000);
    ASSERT_NE(f.image, nullptr);
    EXPECT_EQ(Pixel(f, 0, 0), FlatColor(29));
    // Going back restarts the stream, and this call decodes just the first frame. The next call at
    // the same time catches up to 500 * 30 / 1000 = 15 frames, which is entry 14.
    f = cin->ImageForTime(500);
    ASSERT_NE(f.image, nullptr);
    EXPECT_EQ(Pixel(f, 0, 0), FlatColor(0)) << "the restart shows the first frame";
    f = cin->ImageForTime(500);
    EXPECT_EQ(Pixel(f, 0, 0), FlatColor(14)) << "then catches up";
    // Past the end the stream loops on.
    for (int t = 600; t < 4000; t += 97) {
        f = cin->ImageForTime(t);
        ASSERT_NE(f.image, nullptr) << t;
    }
}

TEST_F(CinematicTest, EndWithoutLooping) {
    ASSERT_TRUE(Open(CountingStream(5), false));
    EXPECT_EQ(cin->ImageForTime(0).image, nullptr) << "idle until started";
    cin->ResetTime(0);
    // The first call after ResetTime shows frame 0, although 100 ms at 30 frames per second would
    // already be frame 3.
    vxCinematicFrame f = cin->ImageForTime(100);
    ASSERT_NE(f.image, nullptr);
    EXPECT_EQ(Pixel(f, 0, 0), FlatColor(0));
    // Five frames last about 167 ms, so this is far past the end. The player hands out its last
    // picture once, with idle status, and an empty frame from then on.
    f = cin->ImageForTime(100 + 10000);
    ASSERT_NE(f.image, nullptr);
    EXPECT_EQ(f.status, FMV_IDLE);
    EXPECT_EQ(Pixel(f, 0, 0), FlatColor(4)) << "the last picture";
    f = cin->ImageForTime(100 + 20000);
    EXPECT_EQ(f.image, nullptr);
    EXPECT_EQ(f.imageWidth, 0);
    EXPECT_EQ(f.status, 0);
}

TEST_F(CinematicTest, AStreamEndingInAFrameShowsThatFrame) {
    // Written as an encoder writes: nothing after the last frame's chunk.
    auto stream = [](int frames) {
        vxRoqWriter w;
        w.Info(16, 16);
        w.Codebook(0, Flat2(256), Flat4(256));
        for (int k = 0; k < frames; k++) {
            // Painting starts at entry 1, so the picture differs from the cells painted with entry
            // 0.
            w.Chunk(0x1011, 0, PaintCells(k + 1, 0, 0, 0));
        }
        return w.bytes;
    };
    for (bool looping : {true, false}) {
        ASSERT_TRUE(Open(stream(1), looping));
        cin->ResetTime(0);
        // One frame lasts about 33 ms, so each step of 40 ms is past the end and the looping
        // stream must show its only picture again.
        for (int t = 0; t < 300; t += 40) {
            const vxCinematicFrame f = cin->ImageForTime(t);
            ASSERT_NE(f.image, nullptr) << "a video of one picture, at " << t << (looping ? " looping" : "");
            EXPECT_EQ(Pixel(f, 0, 0), FlatColor(1));
            // Without looping the next call would give an empty frame, as in EndWithoutLooping.
            if (!looping) {
                break;
            }
        }
        // The message is built only if the check fails, and then the list has a front element.
        EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings.front();
    }
    ASSERT_TRUE(Open(stream(3), false));
    cin->ResetTime(0);
    ASSERT_NE(cin->ImageForTime(100).image, nullptr);
    const vxCinematicFrame f = cin->ImageForTime(100 + 10000);
    ASSERT_NE(f.image, nullptr);
    EXPECT_EQ(Pixel(f, 0, 0), FlatColor(3)) << "the last frame";
}

TEST_F(CinematicTest, JpegFirstFrameIsStoredBottomUp) {
    vxRoqWriter w;
    w.Info(16, 16);
    w.Chunk(0x1012, 0, Jpeg(16, 16));
    w.End();
    ASSERT_TRUE(Open(w.bytes, true));
    vxCinematicFrame f = cin->ImageForTime(0);
    ASSERT_NE(f.image, nullptr);
    // The JPEG is red at the top, yet row 1 comes out blue: the rows are stored in reverse. Rows 1
    // and 14 keep clear of the middle, where compression mixes the colours.
    const vxTexel top = Pixel(f, 3, 1);
    const vxTexel bottom = Pixel(f, 3, 14);
    EXPECT_GT(top.b, 200) << top;
    EXPECT_LT(top.r, 60) << top;
    EXPECT_GT(bottom.r, 200) << bottom;
    EXPECT_EQ(bottom.a, 0);

    // A JPEG of another size than the stream is refused.
    vxRoqWriter wrong;
    wrong.Info(16, 16);
    // 32 x 8 has as many pixels as 16 x 16, so comparing only the amount of data would let it
    // through.
    wrong.Chunk(0x1012, 0, Jpeg(32, 8));
    wrong.End();
    testCommon.Reset();
    ASSERT_TRUE(Open(wrong.bytes, true));
    EXPECT_EQ(cin->ImageForTime(0).image, nullptr);
    EXPECT_TRUE(Warned("video/test.roq"));
}

TEST_F(CinematicTest, SkipAndRefusals) {
    ASSERT_TRUE(Open(CountingStream(3), true));
    r_skipROQ.SetBool(true);
    // Skipping yields no picture but does not end the stream: it plays once the cvar is off again.
    EXPECT_EQ(cin->ImageForTime(0).image, nullptr);
    r_skipROQ.SetBool(false);
    EXPECT_NE(cin->ImageForTime(0).image, nullptr);
    EXPECT_EQ(cin->AnimationLength(), 100000);

    // The first two bytes read as 0x1184, where the writer puts 0x1084.
    EXPECT_FALSE(Open({0x84, 0x11, 0, 0, 0, 0, 30, 0}, true)) << "wrong signature";
    cin.reset(vxCinematic::Alloc());
    EXPECT_FALSE(cin->InitFromFile("missing.roq", true));
    // A name with a folder is opened as it stands.
    files.Add("other/clip.roq", CountingStream(2));
    EXPECT_TRUE(cin->InitFromFile("other/clip.roq", true));
}

TEST_F(CinematicTest, DamagedStreamsEndWithoutAPicture) {
    vxRoqWriter noPicture;
    noPicture.Info(16, 16);
    noPicture.End();
    vxRoqWriter frameFirst;
    frameFirst.Chunk(0x1011, 0, PaintCells(0, 0, 0, 0));
    frameFirst.End();
    vxRoqWriter shortCodebook;
    shortCodebook.Info(16, 16);
    // Argument 0 calls for 2560 bytes and the chunk has 100.
    shortCodebook.Chunk(0x1002, 0, vxRoqBytes(100, 7));
    // A single byte is not even a whole code word.
    shortCodebook.Chunk(0x1011, 0, {0xFF});
    shortCodebook.End();
    vxRoqWriter oddSize;
    // 12 is a multiple of 4 but not of 8.
    oddSize.Info(12, 16);
    oddSize.End();
    vxRoqWriter huge;
    huge.Info(16, 16);
    // A bare chunk header of type 0x1011 with size 0x010001 and no data behind it.
    huge.bytes.insert(huge.bytes.end(), {0x11, 0x10, 0x01, 0x00, 0x01, 0, 0, 0});  // 65537 bytes
    vxRoqWriter tooManyCells;
    tooManyCells.Info(1024, 1024);
    tooManyCells.End();
    // The first chunk's header comes with the file header and is checked like the others.
    vxRoqBytes hugeFirst = CountingStream(1);
    // The file header takes 8 bytes and the chunk type 2, so bytes 10 to 12 are the first chunk's
    // size, here 0xFFFFFF.
    hugeFirst[10] = hugeFirst[11] = hugeFirst[12] = 0xFF;
    vxRoqWriter unknown;
    unknown.Info(16, 16);
    unknown.Chunk(0x7777, 0, vxRoqBytes(20, 0));
    unknown.End();
    // A false in warns asserts nothing: such a stream may warn or stay quiet, as long as it gives
    // no picture.
    const struct {
        const char* what;
        vxRoqBytes stream;
        bool warns;
    } cases[] = {
        {"stream information only", noPicture.bytes, false},
        {"frame before the stream information", frameFirst.bytes, true},
        {"codebook longer than its chunk", shortCodebook.bytes, true},
        {"size not a multiple of 8", oddSize.bytes, true},
        {"chunk above 65536 bytes", huge.bytes, false},
        {"cell lists too long", tooManyCells.bytes, true},
        {"first chunk above 65536 bytes", hugeFirst, true},
        {"unknown chunk type", unknown.bytes, false},
    };
    for (const auto& c : cases) {
        for (bool looping : {false, true}) {
            testCommon.Reset();
            ASSERT_TRUE(Open(c.stream, looping)) << c.what;
            cin->ResetTime(0);
            // Six calls per stream. With looping on, a stream without a picture invites endless
            // restarts, so each call also has to return.
            for (int t = 0; t < 3000; t += 500) {
                const vxCinematicFrame f = cin->ImageForTime(t);
                EXPECT_EQ(f.image, nullptr) << c.what;
            }
            if (c.warns) {
                EXPECT_TRUE(Warned("video/test.roq")) << c.what;
            }
        }
    }
}

TEST_F(CinematicTest, DemoVideoOfTheGameFolder) {
    const vxBytes demo = ReadDataFile("../../base/video/demo.roq");
    // More than the file header and the first chunk header, 8 bytes each.
    ASSERT_GT(demo.size(), 16u);
    ASSERT_TRUE(Open(demo, true));
    int pictures = 0;
    for (int t = 0; t < 3000; t += 40) {
        const vxCinematicFrame f = cin->ImageForTime(t);
        pictures += f.image != nullptr && f.imageWidth == 64 && f.imageHeight == 64;
    }
    // 3000 / 40 = 75 calls, so each of them must give a 64 x 64 picture.
    EXPECT_EQ(pictures, 75);
    EXPECT_TRUE(testCommon.warnings.empty());
}

}  // namespace
