// The parameter file: ranges, padding, time codes, 24-to-30 repeats, input folders, the order
// of budget keys, the three range errors, and input blocks longer than any fixed table.
#include "tools/roqencoder/RoqParams.h"

#include "tests/tools/roqencoder/RoqTestSupport.h"

namespace {

// Tests the parser without the encoder. Parse leaves its result in params, so a test can read the
// names it returns and then ask params for the other settings.
class RoqParamsTest : public RoqTest {
protected:
    // Parses the text as "p.rqp" and collects every frame name.
    std::vector<std::string> Parse(const std::string& text) {
        Text("p.rqp", text);
        // A fresh object for each parse, since budgets and flags from an earlier text would
        // otherwise carry over into cases that rely on the defaults.
        params = vxRoqParams();
        params.initFromFile("p.rqp");
        std::vector<std::string> names;
        // Reading the names uses up the frames, while FrameCount() still gives the total
        // afterwards, as the tests rely on.
        while (params.HasMoreFrames()) {
            names.push_back(params.NextFrameFileName());
        }
        return names;
    }
    vxRoqParams params;
};

TEST_F(RoqParamsTest, FrameNamesOfEachKindOfLine) {
    // 36 digits in all, to show that the padding width is not bounded by a small buffer.
    const std::string digits36 = std::string(35, '0') + "1";
    // The names are pairs of frame index and expected name, so a long range is checked at its
    // ends. Counting [100-1+3] down gives (100 - 1) / 3 + 1 = 34 frames, the last at index 33. The
    // time codes from 00000000 to 00000100 span one second of 30 frames, and with both ends
    // included that is 31.
    const struct {
        const char* what;
        std::string text;
        int frames;
        std::vector<std::pair<int, std::string>> names;
    } cases[] = {
        {"padded range",
         "input\nframe*.tga [0001-0100]\nend_input",
         100,
         {{0, "frame0001.tga"}, {99, "frame0100.tga"}}},
        {"unpadded range", "input\nframe*.tga [1-100]\nend_input", 100, {{0, "frame1.tga"}, {99, "frame100.tga"}}},
        {"down by three",
         "input\nframe*.tga [100-1+3]\nend_input",
         34,
         {{0, "frame100.tga"}, {1, "frame97.tga"}, {33, "frame1.tga"}}},
        {"bare name", "input\ntitle.tga\nend_input", 1, {{0, "title.tga"}}},
        {"24 to 30",
         "24_fps_in_30_fps_out\ninput\nf*.tga [1-8]\nend_input",
         10,
         {{0, "f1.tga"}, {3, "f4.tga"}, {4, "f4.tga"}, {5, "f5.tga"}, {8, "f8.tga"}, {9, "f8.tga"}}},
        {"time codes",
         "timecode\ninput\ntc*.tga [00000000-00000100]\nend_input",
         31,
         {{0, "tc0000/00000000.tga"}, {30, "tc0000/00000100.tga"}}},
        {"minute and second",
         "timecode\ninput\ntc*.tga [00010100-00010101]\nend_input",
         2,
         {{0, "tc0001/00010100.tga"}}},
        {"blanks from carets", "input\nmy^frame.tga\nend_input", 1, {{0, "my frame.tga"}}},
        {"input folder", "input_dir pics\ninput\nf*.tga [1-2]\nend_input", 2, {{1, "pics/f2.tga"}}},
        {"lines joined and stray groups", "INPUT\nf*.tga [1-2] [a] [b]\nlast.tga\nEND_INPUT", 3, {{2, "last.tga"}}},
        {"padding wider than 32",
         "input\nf*.tga [" + digits36 + "-2]\nend_input",
         2,
         {{1, "f" + std::string(35, '0') + "2.tga"}}},
    };
    for (const auto& c : cases) {
        const std::vector<std::string> names = Parse(c.text);
        ASSERT_EQ(params.FrameCount(), c.frames) << c.what;
        // Stops before the indexing below, which would read past the vector if names were missing.
        ASSERT_EQ(static_cast<int>(names.size()), c.frames) << c.what;
        for (const auto& n : c.names) {
            EXPECT_EQ(names[n.first], n.second) << c.what << " frame " << n.first;
        }
    }
}

TEST_F(RoqParamsTest, BudgetKeysActInFileOrder) {
    // Order matters because fullsearch scales the normal size as it stands: 10000 set before it
    // becomes 15000, while 10000 set after it stays. The bound applies after scaling too, so 60000
    // becomes 90000 and is cut to 65536.
    const struct {
        const char* text;
        int first;
        int normal;
    } cases[] = {
        {"", 57344, 20000},
        {"fullsearch normalframesize 10000", 57344, 10000},
        {"normalframesize 10000 fullsearch", 57344, 15000},
        {"fullsearch", 57344, 30000},
        {"normalframesize 900 timecode", 12288, 4500},
        {"FirstFrameSize 1000", 1000, 20000},
        // Budgets past what a frame chunk holds would overflow the budget sums: bounded.
        {"normalframesize 2147483647", 57344, 65536},
        {"normalframesize -2147483647 firstframesize 99999999", 65536, 0},
        {"normalframesize 60000 fullsearch", 57344, 65536},
    };
    std::string printed;
    for (const auto& c : cases) {
        testCommon.Reset();
        Parse(std::string(c.text) + "\ninput\na.tga\nend_input");
        // Collected across the cases because the reset at the top of the loop drops the printed
        // text, and the two full warnings are looked for after the loop.
        printed += testCommon.printed;
        EXPECT_EQ(params.FirstFrameSize(), c.first) << c.text;
        EXPECT_EQ(params.NormalFrameSize(), c.normal) << c.text;
        // In this table a normal size of 65536 or 0 comes from bounding alone. A case that asks
        // for either value directly would need its own flag.
        const bool bounded = c.normal == 65536 || c.normal == 0;
        EXPECT_EQ(Printed("WARNING: normalframesize "), bounded) << c.text;
    }
    for (const char* warning : {"WARNING: normalframesize -2147483647 is out of range 0 to 65536; using 0\n",
                                "WARNING: firstframesize 99999999 is out of range 0 to 65536; using 65536\n"}) {
        EXPECT_NE(printed.find(warning), std::string::npos) << warning;
    }
    // Several keys share one line, and the last one is unknown: it must not disturb the input
    // block that follows. The palette name comes back with its folder in front, "palettes/warm".
    Parse("filename video/out.roq start_palette warm has_sound no_alpha scaleable 3DO\ninput\na.tga\nend_input");
    EXPECT_STREQ(params.OutputFile(), "video/out.roq");
    EXPECT_STREQ(params.StartPalette(), "palettes/warm");
    EXPECT_TRUE(params.HasSound());
    EXPECT_TRUE(params.NoAlpha());
    EXPECT_TRUE(params.IsScaleable());
    EXPECT_EQ(params.FrameCount(), 1) << "an unknown key is skipped";
    EXPECT_TRUE(Printed("initFromFile: p.rqp\n"));
    EXPECT_TRUE(Printed("  + reading a total of 1 frames in \n"));
}

TEST_F(RoqParamsTest, MalformedRangesAreDropErrors) {
    // A step of 0 would never reach the end of the range, so it has to be refused. A lone "[" is
    // reported like a wrong middle.
    const struct {
        const char* range;
        const char* error;
    } cases[] = {
        {"[1-9+0]", "Error: invalid range step\n"},
        {"[1x9]", "Error: invalid range on middle \n"},
        {"[1-9x]", "Error: invalid range on close\n"},
        {"[", "Error: invalid range on middle \n"},
    };
    for (const auto& c : cases) {
        try {
            Parse(std::string("input\nf*.tga ") + c.range + "\nend_input");
            // Reached only when Parse returns, that is when the bad range was accepted.
            ADD_FAILURE() << c.range << " was taken";
        } catch (const vxTestError& e) {
            // Parse is called without the command around it, so the drop error arrives here as an
            // exception, where Roq would return false.
            EXPECT_EQ(std::string(e.what()), c.error) << c.range;
        }
    }
}

TEST_F(RoqParamsTest, MissingFileAndLongInputBlocks) {
    params.initFromFile("none.rqp");
    // A missing file leaves no frames and throws nothing, in contrast to a malformed range.
    EXPECT_EQ(params.FrameCount(), 0);
    EXPECT_TRUE(Printed("Error: can't open param file none.rqp\n"));

    std::string text = "input\n";
    for (int i = 0; i < 300; i++) {
        text += "p" + std::to_string(i) + ".tga\n";
    }
    // 300 lines of one picture each, so the line count and the frame count must agree, and the
    // last name shows that nothing was cut off.
    const std::vector<std::string> names = Parse(text + "end_input\n");
    ASSERT_EQ(names.size(), 300u);
    EXPECT_EQ(names[299], "p299.tga");
    EXPECT_EQ(params.NumInputLines(), 300);
}

}  // namespace
