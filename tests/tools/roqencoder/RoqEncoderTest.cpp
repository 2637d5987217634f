// The "roq" command end to end: the usage line, the stored bytes of the header chunks, round
// trips through the engine's player, budgets, repeats, the codebook cache, identical runs,
// and the drop errors that end a run on bad input.
#include "tools/roqencoder/RoqEncoder.h"

#include <cstring>

#include "tests/tools/roqencoder/RoqTestSupport.h"

namespace {

// Adds two readers to the shared fixture. One judges a finished video by what the engine's player
// shows, the other recovers the codec's frame budgets from the text a run printed.
class RoqEncoderTest : public RoqTest {
protected:
    // Plays the file frame after frame and compares each picture with its source. The player
    // shows frame k once k + 1 frames are due.
    std::vector<double> PlaybackPsnr(const std::string& name, const std::vector<vxPixelFunction>& sources) {
        // A refused file or a missing picture gives a short vector and a failure that does not
        // stop the test, so callers assert the size before they index the result.
        std::vector<double> psnr;
        std::unique_ptr<vxCinematic> cin(vxCinematic::Alloc());
        if (!cin->InitFromFile(name.c_str(), true)) {
            ADD_FAILURE() << "the player refused " << name;
            return psnr;
        }
        for (size_t k = 0; k < sources.size(); k++) {
            // The division truncates, so one millisecond is added to land past the frame boundary.
            // Frame 0 is asked for at 33 + 1 = 34 ms, frame 1 at 66 + 1 = 67 and frame 2 at 100 +
            // 1 = 101. At 33 ms, 33 * 30 / 1000 is still below one frame.
            const vxCinematicFrame f = cin->ImageForTime(static_cast<int>((k + 1) * 1000 / 30 + 1));
            if (!f.image) {
                ADD_FAILURE() << "no picture for frame " << k;
                break;
            }
            psnr.push_back(Psnr(f, sources[k]));
        }
        return psnr;
    }
    // The budgets the codec announced, one per coded frame.
    std::vector<int> Budgets() const {
        // The text is searched from its start, so the result covers the runs printed since the
        // last testCommon.Reset(). A test that makes several runs resets before the one it wants
        // to measure.
        std::vector<int> budgets;
        const std::string key = "(meant to be ";
        for (size_t at = testCommon.printed.find(key); at != std::string::npos;
             at = testCommon.printed.find(key, at + 1)) {
            // atoi stops at the first character that is not a digit, so the rest of the message
            // needs no parsing.
            budgets.push_back(atoi(testCommon.printed.c_str() + at + key.size()));
        }
        std::vector<int> perFrame;
        // The phrase is taken to be printed twice for a coded frame, so entries 0, 2, 4 and so on
        // are kept and frame k's budget ends up at index k.
        for (size_t i = 0; i < budgets.size(); i += 2) {
            perFrame.push_back(budgets[i]);
        }
        return perFrame;
    }
};

TEST_F(RoqEncoderTest, UsageForAnyOtherArgumentCount) {
    // No words and two words stand on either side of the single parameter file the command takes.
    // Both must end normally with the usage line alone, which is why the whole printed text is
    // compared.
    for (const std::vector<std::string>& words : {std::vector<std::string>{}, {"a.rqp", "b.rqp"}}) {
        testCommon.Reset();
        EXPECT_TRUE(Roq(words));
        EXPECT_EQ(testCommon.printed, "Usage: roq <paramfile>\n");
    }
    testCommon.Reset();
    // A parameter file that can't be opened is reported but is no drop error: the command still
    // returns true and prints its time.
    EXPECT_TRUE(Roq({"missing.rqp"}));
    EXPECT_TRUE(Printed("Error: can't open param file missing.rqp\n"));
    EXPECT_TRUE(Printed("total encoding time: 0 second\n"));
    Text("empty.rqp", "filename video/none.roq\ninput\nend_input\n");
    EXPECT_TRUE(Roq({"empty.rqp"}));
    EXPECT_TRUE(Written("video/none.roq").empty()) << "no frames, no file";
}

TEST_F(RoqEncoderTest, OnePictureHeaderBytesAndPlayback) {
    Picture("pics/still.tga", 320, 240, Gradient(3));
    Text("still.rqp", "filename video/still.roq\ninput\npics/still.tga\nend_input\n");
    Picture("pics/square.tga", 96, 64, MovingSquare(8, 10));
    Text("twice.rqp", "filename video/twice.roq\ninput\npics/square.tga\npics/square.tga\nend_input\n");
    ASSERT_TRUE(Roq({"still.rqp"})) << error;
    // This run's input has a single picture, so the whole chunk list can be checked one by one.
    const vxBytes& file = Written("video/still.roq");
    ASSERT_GE(file.size(), 24u);
    // Numbers are stored low byte first. The picture's width shows up as 0x40, 0x01, which is
    // 0x0140 = 320, and its height as 0xF0, 0x00 = 240.
    const vxBytes head(file.begin(), file.begin() + 24);
    EXPECT_EQ(head, (vxBytes{0x84, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x1E, 0x00, 0x01, 0x10, 0x08, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x40, 0x01, 0xF0, 0x00, 0x08, 0x00, 0x04, 0x00}));
    const std::vector<vxRoqChunk> chunks = RoqChunks(file);
    // Two header chunks, one codebook and one frame. A second codebook or a padding frame for a
    // lone picture would change this count.
    ASSERT_EQ(chunks.size(), 4u);
    EXPECT_EQ(chunks[2].id, 0x1002);
    EXPECT_EQ(chunks[2].size, 2560u);
    EXPECT_EQ(chunks[2].argument, 0);
    EXPECT_EQ(chunks[3].id, 0x1011);
    EXPECT_EQ(chunks[3].argument, 0);
    EXPECT_EQ(disk.basePaths["video/still.roq"], "fs_savepath");
    EXPECT_TRUE(Printed("loadAndDisplayImage: pics/still.tga\nloadAndDisplayImage: 320x240\n"));
    EXPECT_TRUE(Printed("initRoQFile: video/still.roq\n"));
    EXPECT_TRUE(Printed("closeRoQFile: closing RoQ file\n"));
    EXPECT_EQ(screen.updates >= 1, true);
    ASSERT_TRUE(Roq({"twice.rqp"})) << error;
    // The same picture twice makes the second frame an unchanged one, which must still play as
    // well as the first.
    std::vector<double> psnr = PlaybackPsnr("video/twice.roq", {MovingSquare(8, 10), MovingSquare(8, 10)});
    ASSERT_EQ(psnr.size(), 2u);
    EXPECT_GE(psnr[0], 30.0);
    EXPECT_GE(psnr[1], 30.0);

    // A video of one picture plays that picture, at every time asked for.
    Text("one.rqp", "filename video/one.roq\ninput\npics/square.tga\nend_input\n");
    ASSERT_TRUE(Roq({"one.rqp"})) << error;
    // The video holds one frame but is asked for three, at 34, 67 and 101 ms. The player has to
    // keep giving the picture after the video's own frame has passed.
    psnr = PlaybackPsnr("video/one.roq", {MovingSquare(8, 10), MovingSquare(8, 10), MovingSquare(8, 10)});
    ASSERT_EQ(psnr.size(), 3u);
    for (double p : psnr) {
        EXPECT_GE(p, 30.0);
    }
    // Both picture sizes used here, 320x240 and 96x64, are whole multiples of 16, so no cropping
    // warning is due. The streamed front() is evaluated only when the check fails, so it is not
    // called on an empty list.
    EXPECT_TRUE(testCommon.warnings.empty()) << testCommon.warnings.front();
}

// A full-range colour gradient with a saturated red square of 48 pixels at (left, top).
vxPixelFunction FullRangeGradient(int left, int top) {
    // The corner is captured by value because the returned function outlives this call.
    return [left, top](int x, int y) {
        if (x >= left && x < left + 48 && y >= top && y < top + 48) {
            return vxTexel{255, 0, 0, 255};
        }
        // The divisors fit a 320x240 picture: x = 0 gives 0, x = 160 gives 127 and x = 319 gives
        // 255. On a larger picture the values would pass 255 and wrap in the casts below.
        const int r = x * 255 / 319;
        const int g = y * 255 / 239;
        // Blue runs against the other two, from 255 at the top left corner to 0 at the bottom
        // right, so the whole range of the three channels is used.
        return vxTexel{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(255 - (r + g) / 2), 255};
    };
}

// A photograph-like picture: broad shapes in every colour and a fine grain.
vxPixelFunction PhotoLike() {
    return [](int x, int y) {
        // The grain depends on the coordinates alone, so the picture written to disk and the one
        // compared after playback are the same. The products are unsigned because they overflow,
        // and unsigned overflow wraps by definition.
        const unsigned hash = (static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u);
        // The remainder is 0 to 12, which makes the grain -6 to 6. One value is shared by the
        // three channels of a pixel.
        const int grain = static_cast<int>((hash >> 7) % 13u) - 6;
        const double u = x / 320.0;
        const double v = y / 240.0;
        auto channel = [grain](double value) {
            const int c = static_cast<int>(value) + grain;
            // With the amplitudes below, a channel stays within 8 to 248 before the grain and 2 to
            // 254 after it. The clamp matters once somebody raises an amplitude.
            return static_cast<uint8_t>(c < 0 ? 0 : (c > 255 ? 255 : c));
        };
        return vxTexel{channel(128 + 120 * std::sin(6.0 * u + 1.0) * std::cos(4.0 * v)),
                       channel(128 + 110 * std::sin(5.0 * v + 2.0 * u)),
                       channel(128 + 120 * std::cos(7.0 * u * v + 3.0 * u - 2.0 * v)), 255};
    };
}

TEST_F(RoqEncoderTest, FullRangePicturesPlayBackLikeThemselves) {
    // Frame 0 of a still, a picture held over several frames, and a moving square.
    Picture("full/gradient.tga", 320, 240, FullRangeGradient(100, 80));
    Text("gradient.rqp", "filename video/gradient.roq\ninput\nfull/gradient.tga\nend_input\n");
    std::vector<vxPixelFunction> held;
    std::vector<vxPixelFunction> moving;
    for (int k = 0; k < 4; k++) {
        Picture("full/photo" + std::to_string(k) + ".tga", 320, 240, PhotoLike());
        // The four photo files have equal contents, so after the first frame nothing in the
        // picture changes.
        held.push_back(PhotoLike());
        // The square goes from (60, 70) to (78, 82) in steps of 6 and 4 pixels while the gradient
        // behind it stands still, so each step also uncovers background.
        moving.push_back(FullRangeGradient(60 + 6 * k, 70 + 4 * k));
        Picture("full/moving" + std::to_string(k) + ".tga", 320, 240, moving.back());
    }
    Text("held.rqp", "filename video/held.roq\ninput\nfull/photo*.tga [0-3]\nend_input\n");
    Text("moving.rqp", "filename video/moving.roq\ninput\nfull/moving*.tga [0-3]\nend_input\n");
    // The sources serve as the expected pictures and also as the expected frame count, so each
    // list must be as long as its parameter file's input.
    const struct {
        const char* params;
        const char* video;
        std::vector<vxPixelFunction> sources;
    } cases[] = {
        {"gradient.rqp", "video/gradient.roq", {FullRangeGradient(100, 80)}},
        {"held.rqp", "video/held.roq", held},
        {"moving.rqp", "video/moving.roq", moving},
    };
    for (const auto& c : cases) {
        // Budgets() reads everything printed since the last reset. Without this one, the second
        // video's frames would be held against the first video's budgets.
        testCommon.Reset();
        ASSERT_TRUE(Roq({c.params})) << error;
        const std::vector<int> budgets = Budgets();
        int frame = 0;
        for (const vxRoqChunk& chunk : RoqChunks(Written(c.video))) {
            if (chunk.id == 0x1011) {
                // Guards the index below: a frame chunk without an announced budget ends the test
                // here instead of reading past the vector.
                ASSERT_LT(static_cast<size_t>(frame), budgets.size());
                // The 24 bytes allow for the last split, which may carry a frame slightly past its
                // budget.
                EXPECT_LE(static_cast<int>(chunk.size), budgets[static_cast<size_t>(frame)] + 24)
                    << c.video << " frame " << frame;
                frame++;
            }
        }
        EXPECT_EQ(frame, static_cast<int>(c.sources.size())) << c.video;
        const std::vector<double> psnr = PlaybackPsnr(c.video, c.sources);
        // Indexing c.sources and psnr side by side needs a picture for each source, so a short
        // playback stops the test here.
        ASSERT_EQ(psnr.size(), c.sources.size()) << c.video;
        for (size_t k = 0; k < psnr.size(); k++) {
            EXPECT_GE(psnr[k], 30.0) << c.video << " frame " << k;
        }
    }
}

// A true-colour PCX as image tools write it: red, green and blue lines one after the other in
// every scan line, run-length coded.
vxBytes PicturePCX(int width, int height, const vxPixelFunction& pixel) {
    vxBytes b = PCXHeader(width, height, 3, width);
    for (int y = 0; y < height; y++) {
        for (int c = 0; c < 3; c++) {
            // The loop has no step of its own, as x moves on by the length of the run just
            // written. Runs end with the plane's line, so none reaches from red into green.
            for (int x = 0; x < width;) {
                const vxTexel t = pixel(x, y);
                const uint8_t value = c == 0 ? t.r : (c == 1 ? t.g : t.b);
                int run = 1;
                // A run length has six bits, so 63 is the longest. The green line of row 0 in
                // FullRangeGradient is 320 equal bytes: five runs of 63 and one of 5, twelve bytes
                // in all.
                while (x + run < width && run < 63) {
                    const vxTexel n = pixel(x + run, y);
                    if ((c == 0 ? n.r : (c == 1 ? n.g : n.b)) != value) {
                        break;
                    }
                    run++;
                }
                // A byte with its two top bits set is read as a run length. A single value of 0xC0
                // or more therefore needs a length in front: a lone 0xFF is written as 0xC1, 0xFF,
                // while a lone 0x20 goes out bare.
                if (run > 1 || value >= 0xC0) {
                    b.push_back(static_cast<uint8_t>(0xC0 | run));
                }
                b.push_back(value);
                x += run;
            }
        }
    }
    return b;
}

// The user's path for pictures saved as three-plane PCX files: the video shows them, not a
// palette's reading of their bytes.
TEST_F(RoqEncoderTest, ThreePlanePcxPicturesPlayBackLikeThemselves) {
    // The two pictures stress different things: the grain gives many short runs and single bytes,
    // the gradient gives long runs and saturated values that need a length byte.
    disk.Add("pcx/photo.pcx", PicturePCX(320, 240, PhotoLike()), 100);
    disk.Add("pcx/gradient.pcx", PicturePCX(320, 240, FullRangeGradient(100, 80)), 100);
    Text("photo.rqp", "filename video/photo.roq\ninput\npcx/photo.pcx\nend_input\n");
    Text("gradient.rqp", "filename video/gradient.roq\ninput\npcx/gradient.pcx\nend_input\n");
    ASSERT_TRUE(Roq({"photo.rqp"})) << error;
    ASSERT_TRUE(Roq({"gradient.rqp"})) << error;
    const std::vector<double> photo = PlaybackPsnr("video/photo.roq", {PhotoLike()});
    const std::vector<double> gradient = PlaybackPsnr("video/gradient.roq", {FullRangeGradient(100, 80)});
    ASSERT_EQ(photo.size(), 1u);
    ASSERT_EQ(gradient.size(), 1u);
    // A reader that took the three planes for palette indices would give other colours, which the
    // comparison with the source function catches.
    EXPECT_GE(photo[0], 30.0);
    EXPECT_GE(gradient[0], 30.0);
}

TEST_F(RoqEncoderTest, AFailedRunKeepsTheEarlierVideo) {
    Picture("k/a.tga", 32, 32, Gradient(1));
    Picture("k/b.tga", 32, 32, Gradient(2));
    Picture("k/wide.tga", 48, 32, Gradient(3));
    Text("good.rqp", "filename video/keep.roq\ninput\nk/a.tga\nk/b.tga\nend_input\n");
    ASSERT_TRUE(Roq({"good.rqp"})) << error;
    // This is a copy, not a reference, so the later runs can be compared with the bytes as they
    // were before them.
    const vxBytes earlier = Written("video/keep.roq");
    ASSERT_GT(earlier.size(), 24u);
    // The lists start with a good picture and go wrong at the second: a missing file, another
    // size, and a path that climbs out of the game folder.
    const char* const failing[] = {
        "filename video/keep.roq\ninput\nk/a.tga\nk/missing.tga\nend_input\n",
        "filename video/keep.roq\ninput\nk/a.tga\nk/wide.tga\nend_input\n",
        "filename video/keep.roq\ninput\nk/a.tga\nk/../../b.tga\nend_input\n",
    };
    for (const char* text : failing) {
        Text("bad.rqp", text);
        EXPECT_FALSE(Roq({"bad.rqp"})) << text;
        EXPECT_EQ(Written("video/keep.roq"), earlier) << text;
        // "filename " is 9 characters and "video/keep.roq" is 14, so this swaps just the output
        // name. A changed name in the texts above needs new numbers here.
        Text("first.rqp", std::string(text).replace(9, 14, "video/new.roq"));
        EXPECT_FALSE(Roq({"first.rqp"})) << text;
        // The file table is asked directly, since an empty file left behind would also be wrong.
        EXPECT_FALSE(disk.files.count("video/new.roq")) << "a failed first run leaves no file: " << text;
    }
    disk.refuseWrites = true;
    // The same parameter file succeeded above, so the refused write is the one thing that can end
    // this run.
    EXPECT_FALSE(Roq({"good.rqp"}));
    EXPECT_EQ(error, "Unable to open output file video/keep.roq.\n");
    disk.refuseWrites = false;
    EXPECT_EQ(Written("video/keep.roq"), earlier);
}

TEST_F(RoqEncoderTest, MovingSquaresRoundTripWithinBudgetAndRepeatable) {
    std::vector<vxPixelFunction> sources;
    std::string input;
    for (int k = 0; k < 6; k++) {
        // The square moves 3 pixels right and 2 down per frame, from (8, 10) to (23, 20), and
        // stays inside the 96x64 picture.
        sources.push_back(MovingSquare(8 + 3 * k, 10 + 2 * k));
        // File numbers start at 1 to match the range [1-6], while the sources are indexed from 0.
        const std::string name = "seq/frame" + std::to_string(k + 1) + ".tga";
        Picture(name, 96, 64, sources.back());
    }
    Text("seq.rqp", "filename video/seq.roq\nnormalframesize 400\ninput\nseq/frame*.tga [1-6]\nend_input\n");
    ASSERT_TRUE(Roq({"seq.rqp"})) << error;
    // Kept as a copy, because the second run writes the same file.
    const vxBytes first = Written("video/seq.roq");
    EXPECT_EQ(Count("failed....\n"), 6) << "every picture trains its books once";
    EXPECT_EQ(Count("made up 2560 entries\n"), 6);
    EXPECT_FALSE(Written("seq/frame1.tga.cb").empty());

    const std::vector<vxRoqChunk> chunks = RoqChunks(first);
    const std::vector<int> budgets = Budgets();
    ASSERT_EQ(budgets.size(), 6u);
    int frame = 0;
    int infos = 0;
    for (const vxRoqChunk& c : chunks) {
        // The size chunk belongs to the header and must not come again with later frames.
        infos += c.id == 0x1001 ? 1 : 0;
        if (c.id == 0x1011) {
            // The estimate stops the refinement once it reaches the budget; one cel's split
            // may pass it by a few bytes.
            EXPECT_LE(static_cast<int>(c.size), budgets[static_cast<size_t>(frame)] + 24) << "frame " << frame;
            frame++;
        }
    }
    EXPECT_EQ(infos, 1);
    EXPECT_EQ(frame, 6);
    // With normalframesize 400 the cap is 2 * 400 = 800, so this exact value shows that the cap
    // was reached.
    EXPECT_EQ(budgets[1], 800) << "the first frame's savings are capped at twice the normal size";

    const std::vector<double> psnr = PlaybackPsnr("video/seq.roq", sources);
    ASSERT_EQ(psnr.size(), 6u);
    for (size_t k = 0; k < psnr.size(); k++) {
        EXPECT_GE(psnr[k], 30.0) << "frame " << k;
    }

    // Clears the first run's six training messages, which would otherwise be counted again below.
    testCommon.Reset();
    ASSERT_TRUE(Roq({"seq.rqp"})) << error;
    // All six caches are tried and none fails, so the books come from disk. The equal bytes below
    // then show that cached books encode just like freshly trained ones.
    EXPECT_EQ(Count("trying seq/frame"), 6);
    EXPECT_EQ(Count("failed....\n"), 0) << "the second run reads every cache file";
    EXPECT_EQ(Written("video/seq.roq"), first) << "two runs give the same bytes";
}

TEST_F(RoqEncoderTest, TwentyFourToThirtyHoldsThirtyFramesASecond) {
    std::vector<vxPixelFunction> shown;
    for (int k = 1; k <= 8; k++) {
        // Picture 5 is picture 3 again: after the repeat of picture 4, a frame coded against
        // the buffer the player does not hold would keep picture 4 on screen.
        const int at = k == 5 ? 3 : k;
        Picture("r/f" + std::to_string(k) + ".tga", 64, 48, MovingSquare(3 * at, 2 * at));
    }
    // Inputs 4 and 8 are shown twice; the last frame is always coded.
    for (int k : {1, 2, 3, 4, 4, 3, 6, 7, 8, 8}) {
        // These numbers are positions of the square, not file numbers: the sixth entry is 3
        // because file f5 holds picture 3 again.
        shown.push_back(MovingSquare(3 * k, 2 * k));
    }
    Text("r.rqp", "filename video/r.roq\n24_fps_in_30_fps_out\ninput\nr/f*.tga [1-8]\nend_input\n");
    ASSERT_TRUE(Roq({"r.rqp"})) << error;
    std::vector<vxBytes> frames;
    for (const vxRoqChunk& c : RoqChunks(Written("video/r.roq"))) {
        // Frame chunks alone are counted below, so a repeat has to be a full frame chunk to keep
        // the video at its length.
        EXPECT_NE(c.id, 0x1013) << "an empty repeat chunk is no frame to a player";
        if (c.id == 0x1011) {
            frames.push_back(c.data);
        }
    }
    ASSERT_EQ(frames.size(), 10u) << "8 pictures at 24 a second are 10 frames at 30";
    // A repeat moves each of the 48 8x8 cels by 0,0 from the previous picture: code words of
    // eight motion codes, each followed by its cels' bytes, and the empty last word.
    vxBytes still;
    // A 64x48 picture has 8 * 6 = 48 cels, hence six words of eight. The sixteen bits of 0x55,
    // 0x55 hold eight two-bit codes of 1. The whole frame is 6 * (2 + 8) + 2 = 62 bytes.
    for (int word = 0; word < 6; word++) {
        still.push_back(0x55);
        still.push_back(0x55);
        still.insert(still.end(), 8, 0x88);
    }
    still.push_back(0);
    still.push_back(0);
    // Index 4 is the second showing of picture 4, so it must be exactly the frame that moves
    // nothing.
    EXPECT_EQ(frames[4], still);
    // Picture 8 is shown twice as well, but its second showing is the last frame and is coded, so
    // the line of stars appears for picture 4 alone.
    EXPECT_EQ(Count(std::string(67, '*') + "\n"), 1) << "only the last of a run repeats";
    EXPECT_EQ(Count("loadAndDisplayImage: r/f8.tga\n"), 2) << "a repeated picture is still loaded";

    // Played at 30 frames a second, every frame shows its picture: the frames after a repeat
    // are coded against what the player holds.
    const std::vector<double> psnr = PlaybackPsnr("video/r.roq", shown);
    ASSERT_EQ(psnr.size(), shown.size());
    for (size_t k = 0; k < psnr.size(); k++) {
        // The limit is 27 here, lower than the 30 of the other playback tests.
        EXPECT_GE(psnr[k], 27.0) << "frame " << k;
    }
}

TEST_F(RoqEncoderTest, CacheIsTakenOnlyForItsPicturesContents) {
    Picture("c/p.tga", 32, 32, Gradient(1));
    // A planted cache of the right length for the books, but with no tag after them.
    disk.Add("c/p.tga.cb", vxBytes(2560, 0), 500);
    Text("c.rqp", "filename video/c.roq\ninput\nc/p.tga\nend_input\n");
    ASSERT_TRUE(Roq({"c.rqp"})) << error;
    EXPECT_TRUE(Printed("trying c/p.tga.cb\nfailed....\n")) << "books without their picture's tag are not used";
    const vxBytes trained = Written("c/p.tga.cb");
    // 2560 bytes of books and a tag of 12. The tag starts with the picture's width and height, 32
    // and 32, as four bytes each with the low byte first. Its last four bytes are not compared
    // here.
    ASSERT_EQ(trained.size(), 2572u);
    EXPECT_NE(vxBytes(trained.begin(), trained.begin() + 2560), vxBytes(2560, 0));
    EXPECT_EQ(vxBytes(trained.begin() + 2560, trained.begin() + 2568), (vxBytes{32, 0, 0, 0, 32, 0, 0, 0}));
    // Changes the date and nothing else, so a cache choice that still looked at dates would show
    // up as new training.
    disk.files["c/p.tga"].timestamp = 900;
    // The first run printed "failed....", so the check below would find that old text without a
    // reset.
    testCommon.Reset();
    ASSERT_TRUE(Roq({"c.rqp"})) << error;
    EXPECT_FALSE(Printed("failed....")) << "the same picture takes its books, whatever the dates";

    // Another sequence's pictures restored under the same names with older dates: the caches
    // trained on the first sequence are not taken.
    std::vector<vxPixelFunction> first;
    std::vector<vxPixelFunction> second;
    for (int k = 0; k < 3; k++) {
        first.push_back(MovingSquare(4 + 8 * k, 6 + 4 * k));
        second.push_back(PhotoLike());
        Picture("s/p" + std::to_string(k) + ".tga", 96, 64, first.back());
    }
    Text("s.rqp", "filename video/s.roq\ninput\ns/p*.tga [0-2]\nend_input\n");
    ASSERT_TRUE(Roq({"s.rqp"})) << error;
    for (int k = 0; k < 3; k++) {
        const std::string name = "s/p" + std::to_string(k) + ".tga";
        // The new picture is dated 10 and its cache 200, so by date the cache looks current. The
        // size is 96x64 again, so the size in the tag can't tell the two apart either. Only the
        // contents can.
        disk.Add(name, PictureTGA(96, 64, second[static_cast<size_t>(k)]), 10);
        disk.files[name + ".cb"].timestamp = 200;
    }
    testCommon.Reset();
    ASSERT_TRUE(Roq({"s.rqp"})) << error;
    // One failure for each of the three pictures: none of the old caches was taken.
    EXPECT_EQ(Count("failed....\n"), 3);
    const std::vector<double> psnr = PlaybackPsnr("video/s.roq", second);
    ASSERT_EQ(psnr.size(), 3u);
    for (size_t k = 0; k < psnr.size(); k++) {
        EXPECT_GE(psnr[k], 30.0) << "frame " << k;
    }
}

TEST_F(RoqEncoderTest, PictureSizesThePlayerShows) {
    // Only whole 16x16 squares are coded: the video holds that size and says so.
    const struct {
        // Sizes round down to a multiple of 16: 100 becomes 6 * 16 = 96, 250 becomes 240 and 130
        // becomes 128. The last case is already whole and must pass through unchanged.
        int width, height, codedWidth, codedHeight;
    } cases[] = {{100, 100, 96, 96}, {250, 130, 240, 128}, {48, 32, 48, 32}};
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        testCommon.Reset();
        Picture("z/" + size + ".tga", c.width, c.height, MovingSquare(20, 12));
        Text("z.rqp", "filename video/z.roq\ninput\nz/" + size + ".tga\nz/" + size + ".tga\nend_input\n");
        ASSERT_TRUE(Roq({"z.rqp"})) << error;
        const std::vector<vxRoqChunk> chunks = RoqChunks(Written("video/z.roq"));
        ASSERT_GE(chunks.size(), 2u);
        ASSERT_EQ(chunks[1].id, 0x1001);
        EXPECT_EQ(chunks[1].data[0] | (chunks[1].data[1] << 8), c.codedWidth) << size;
        EXPECT_EQ(chunks[1].data[2] | (chunks[1].data[3] << 8), c.codedHeight) << size;
        const bool cropped = c.width != c.codedWidth || c.height != c.codedHeight;
        // The picture is listed twice, yet one warning is expected, so the warning must not be
        // repeated for each frame.
        EXPECT_EQ(testCommon.warnings.size(), cropped ? 1u : 0u) << size;
        if (cropped) {
            EXPECT_EQ(testCommon.warnings.front(),
                      "roqvq: z/" + size + ".tga is " + size + "; the video holds its whole 16x16 squares, " +
                          std::to_string(c.codedWidth) + "x" + std::to_string(c.codedHeight));
        }
        // The source functions get no offset, so the crop has to keep the top left corner: a
        // shifted picture would put the square elsewhere.
        const std::vector<double> psnr = PlaybackPsnr("video/z.roq", {MovingSquare(20, 12), MovingSquare(20, 12)});
        ASSERT_EQ(psnr.size(), 2u) << size;
        EXPECT_GE(psnr[0], 30.0) << size;
        EXPECT_GE(psnr[1], 30.0) << size;
    }

    // Larger than the player's cell lists: refused at the first picture, before any training.
    for (const char* size : {"800x600", "1024x512", "800x592"}) {
        // atoi stops at the "x", which gives the width. The height is read from the character
        // after it.
        const int width = atoi(size);
        const int height = atoi(strchr(size, 'x') + 1);
        testCommon.Reset();
        Picture("z/big.tga", width, height, Gradient(1));
        Text("big.rqp", "filename video/big.roq\ninput\nz/big.tga\nz/big.tga\nend_input\n");
        EXPECT_FALSE(Roq({"big.rqp"})) << size;
        // The limit is 6540 * 64 = 418560 pixels. 800x592 has 100 * 74 = 7400 cells and is a
        // multiple of 16 both ways, so it shows that the refusal does not depend on cropping.
        EXPECT_EQ(error, std::string("roqvq: z/big.tga is ") + size +
                             ", over the 6540 8x8 cells (418560 pixels) a RoQ player shows");
        EXPECT_FALSE(Printed("segment: making")) << size;
        EXPECT_FALSE(disk.files.count("video/big.roq")) << size;
    }
}

TEST_F(RoqEncoderTest, BadInputEndsTheRunWithADropError) {
    Picture("b/big.tga", 32, 32, Gradient(1));
    Picture("b/other.tga", 48, 32, Gradient(2));
    Picture("b/tiny.tga", 8, 32, Gradient(3));
    // The errors are compared whole, including whether they end in a line break, which differs
    // between the messages.
    const struct {
        const char* what;
        const char* text;
        const char* error;
    } cases[] = {
        {"unreadable picture", "filename v.roq \ninput\nb/none.tga\nend_input\n",
         "roqvq: unable to load image b/none.tga\n"},
        {"another size", "filename v.roq \ninput\nb/big.tga\nb/other.tga\nend_input\n",
         "roqvq: b/other.tga is 48x32, the video is 32x32"},
        {"under 16 pixels", "filename v.roq \ninput\nb/tiny.tga\nend_input\n",
         "roqvq: b/tiny.tga is smaller than 16x16"},
        {"absolute output", "filename /tmp/v.roq \ninput\nb/big.tga\nend_input\n",
         "Error: '/tmp/v.roq' is not a relative file name\n"},
        {"output above the game", "filename ../v.roq \ninput\nb/big.tga\nend_input\n",
         "Error: '../v.roq' is not a relative file name\n"},
        {"drive prefix", "filename C:v.roq \ninput\nb/big.tga\nend_input\n",
         "Error: 'C:v.roq' is not a relative file name\n"},
        {"input folder above", "filename v.roq input_dir ../b \ninput\nbig.tga\nend_input\n",
         "Error: '../b' is not a relative file name\n"},
        {"picture above", "filename v.roq \ninput\nb/../../big.tga\nend_input\n",
         "Error: 'b/../../big.tga' is not a relative file name\n"},
    };
    for (const auto& c : cases) {
        Text("bad.rqp", c.text);
        EXPECT_FALSE(Roq({"bad.rqp"})) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        // roqEncoder has to be null again after a failed run, as the next case starts another run
        // in the same process.
        EXPECT_EQ(roqEncoder, nullptr) << c.what;
    }
    disk.refuseWrites = true;
    // A valid picture and a valid name, so the refused write is the only cause left for the error.
    Text("bad.rqp", "filename v.roq \ninput\nb/big.tga\nend_input\n");
    EXPECT_FALSE(Roq({"bad.rqp"}));
    EXPECT_EQ(error, "Unable to open output file v.roq.\n");
}

}  // namespace
