// The golden-frame harness itself: the window it renders in, the tolerance edges of both
// comparisons, a known difference caught and left on disk, the update switch and the switch
// equivalence helper failing when a setting changes the frame.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include "tests/renderer/GoldenFrameFixture.h"
#include "tests/support/TempFolder.h"

namespace {

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// The harness's own provoked failures leave nothing behind: their files, then the folder if
// no real failure shares it.
void RemoveProvokedFailures(const std::vector<std::string>& names) {
    const std::string folder = GoldenFrame_FailureFolder();
    for (const std::string& name : names) {
        remove((folder + "/" + name).c_str());
    }
    rmdir(folder.c_str());
}

// Sets an environment variable for the scope, putting back what was there.
class vxScopedEnv {
public:
    vxScopedEnv(const char* n, const char* value) : name(n) {
        const char* old = getenv(n);
        had = old != nullptr;
        if (had) {
            saved = old;
        }
        value ? setenv(n, value, 1) : unsetenv(n);
    }
    ~vxScopedEnv() { had ? setenv(name, saved.c_str(), 1) : unsetenv(name); }

private:
    const char* name;
    std::string saved;
    bool had = false;
};

vxFrame Flat(int w, int h, unsigned char r, unsigned char g, unsigned char b) {
    vxFrame f(w, h);
    for (int i = 0; i < w * h; i++) {
        f.rgba[i * 4 + 0] = r;
        f.rgba[i * 4 + 1] = g;
        f.rgba[i * 4 + 2] = b;
        f.rgba[i * 4 + 3] = 255;
    }
    return f;
}

TEST(GoldenFrameCompare, ToleranceAndShareEdges) {
    struct compareCase_t {
        int delta;        // added to the red channel of the differing pixels
        int differing;    // how many of the 200 x 100 pixels are changed
        int alphaDelta;   // alpha is never compared
        bool acceptable;  // under the committed-frame rule
        int counted;      // pixels the comparison reports as differing
    } cases[] = {
        {2, 20000, 0, true, 0},   {3, 1, 0, true, 1},       {3, 100, 0, true, 100},   {3, 101, 0, false, 101},
        {255, 100, 0, true, 100}, {0, 20000, 200, true, 0}, {-3, 101, 0, false, 101},
    };
    for (const compareCase_t& c : cases) {
        const vxFrame expected = Flat(200, 100, 100, 50, 25);
        vxFrame actual = expected;
        for (int i = 0; i < c.differing; i++) {
            unsigned char* p = actual.At(i % 200, i / 200);
            p[0] = static_cast<unsigned char>(std::min(255, std::max(0, p[0] + c.delta)));
            p[3] = static_cast<unsigned char>(p[3] - c.alphaDelta);
        }
        const vxFrameDifference d = GoldenFrame_Compare(actual, expected, goldenFrameTolerance);
        EXPECT_EQ(d.differing, c.counted) << c.delta << " on " << c.differing;
        EXPECT_EQ(GoldenFrame_Acceptable(d), c.acceptable) << c.delta << " on " << c.differing;
    }
    EXPECT_FALSE(GoldenFrame_Acceptable(GoldenFrame_Compare(Flat(2, 2, 0, 0, 0), Flat(2, 3, 0, 0, 0), 2)));
}

TEST(GoldenFrameCompare, PngRoundTripKeepsColoursAndTheDifferenceMarksOnlyWhatDiffers) {
    vxTempFolder folder("golden");
    vxFrame frame = Flat(7, 5, 10, 200, 30);  // odd width: rows are not a multiple of 4 bytes
    frame.At(6, 4)[2] = 255;
    ASSERT_TRUE(GoldenFrame_WritePNG(folder / "f.png", frame));
    vxFrame back;
    ASSERT_TRUE(GoldenFrame_ReadPNG(folder / "f.png", back));
    ASSERT_EQ(back.width, 7);
    ASSERT_EQ(back.height, 5);
    EXPECT_EQ(GoldenFrame_Compare(back, frame, 0).differing, 0);
    EXPECT_EQ(back.At(6, 4)[2], 255);

    const vxFrame diff = GoldenFrame_DifferenceImage(back, Flat(7, 5, 10, 200, 30), 2);
    EXPECT_EQ(diff.At(6, 4)[0], 255);
    EXPECT_EQ(diff.At(6, 4)[1], 0);
    EXPECT_NE(diff.At(0, 0)[0], 255);

    EXPECT_FALSE(GoldenFrame_ReadPNG(folder / "missing.png", back));
    FILE* f = fopen((folder / "bad.png").c_str(), "wb");
    fputs("not a png", f);
    fclose(f);
    EXPECT_FALSE(GoldenFrame_ReadPNG(folder / "bad.png", back));
}

TEST(GoldenFrameCompare, AMissingGoldenFailsAndKeepsTheFrame) {
    vxScopedEnv noUpdate("VX_UPDATE_GOLDEN", nullptr);
    const testing::AssertionResult r = MatchesGolden(Flat(4, 4, 1, 2, 3), "no_such_golden_frame");
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("VX_UPDATE_GOLDEN=1"), std::string::npos) << r.message();
    EXPECT_TRUE(FileExists(GoldenFrame_FailureFolder() + "/no_such_golden_frame.png"));
    RemoveProvokedFailures({"no_such_golden_frame.png"});
}

class GoldenFrameHarnessTest : public GoldenFrameTest {
protected:
    // Red on the left half, opaque blue at the bottom right, half-transparent green across
    // the middle: virtual-screen units, half of them in pixels.
    vxFrame DrawQuadrants(float greenAlpha = 0.5f) {
        tr.BeginFrame(goldenFrameWidth, goldenFrameHeight);
        tr.SetColor4(1, 0, 0, 1);
        tr.DrawStretchPic(0, 0, 320, 480, 0, 0, 1, 1, whiteMaterial);
        tr.SetColor4(0, 0, 1, 1);
        tr.DrawStretchPic(400, 300, 240, 180, 0, 0, 1, 1, whiteMaterial);
        tr.SetColor4(0, 1, 0, greenAlpha);
        tr.DrawStretchPic(160, 200, 320, 80, 0, 0, 1, 1, whiteMaterial);
        return GoldenFrame_Finish();
    }
    // The same picture worked out by hand, one pixel of slack around each edge.
    static bool Quadrants(int x, int y, float rgb[3]) {
        auto nearEdge = [](int v, int a, int b) { return (v >= a - 1 && v <= a) || (v >= b - 1 && v <= b); };
        if (nearEdge(x, 0, 160) || nearEdge(x, 200, 320) || nearEdge(x, 80, 240) || nearEdge(y, 150, 240) ||
            nearEdge(y, 100, 140)) {
            return false;
        }
        rgb[0] = x < 160 ? 1.0f : 0.0f;
        rgb[1] = 0;
        rgb[2] = (x >= 200 && y >= 150) ? 1.0f : 0.0f;
        if (x >= 80 && x < 240 && y >= 100 && y < 140) {
            for (int c = 0; c < 3; c++) {
                rgb[c] *= 0.5f;
            }
            rgb[1] = 0.5f;
        }
        return true;
    }
};

TEST_F(GoldenFrameHarnessTest, TheWindowIsTheFixedSizeAndTheFrameMatchesByHandAndOnDisk) {
    const vxFrame frame = DrawQuadrants();
    ASSERT_EQ(frame.width, goldenFrameWidth);
    ASSERT_EQ(frame.height, goldenFrameHeight);
    EXPECT_TRUE(MatchesColours(frame, "harness_quadrants_by_hand", Quadrants));
    EXPECT_TRUE(MatchesGolden(frame, "harness_quadrants"));
}

TEST_F(GoldenFrameHarnessTest, AKnownDifferenceIsCaughtAndLeftOnDisk) {
    vxScopedEnv noUpdate("VX_UPDATE_GOLDEN", nullptr);
    // A strip 40% opaque instead of half: 0.1 of green is 25/255 off on 160 x 40 pixels.
    const vxFrame frame = DrawQuadrants(0.4f);
    const testing::AssertionResult byHand = MatchesColours(frame, "harness_changed_by_hand", Quadrants);
    EXPECT_FALSE(byHand);
    const testing::AssertionResult onDisk = MatchesGolden(frame, "harness_changed");
    EXPECT_FALSE(onDisk) << "the committed frame has no golden of this name";
    const testing::AssertionResult changed = MatchesGolden(frame, "harness_quadrants");
    EXPECT_FALSE(changed);
    EXPECT_NE(std::string(changed.message()).find("pixels differ"), std::string::npos) << changed.message();
    EXPECT_TRUE(FileExists(GoldenFrame_FailureFolder() + "/harness_quadrants.png"));
    EXPECT_TRUE(FileExists(GoldenFrame_FailureFolder() + "/harness_quadrants_diff.png"));
    RemoveProvokedFailures({"harness_changed_by_hand.png", "harness_changed_by_hand_diff.png", "harness_changed.png",
                            "harness_quadrants.png", "harness_quadrants_diff.png"});
}

TEST_F(GoldenFrameHarnessTest, SwitchEquivalenceHoldsForTheGuiFrameAndCatchesASettingThatChangesIt) {
    auto scene = [this] { return DrawQuadrants(); };
    EXPECT_TRUE(SameFrameUnderSettings("harness", scene,
                                       {{"r_useScissor", "0"}, {"r_useStateCaching", "0"}, {"r_multithread", "1"}}));
    EXPECT_FALSE(multithreadActive);
    // A setting that does change the picture must be reported.
    auto dependent = [this] { return DrawQuadrants(cvarSystem->GetCVarBool("r_useScissor") ? 0.5f : 0.25f); };
    const testing::AssertionResult r = SameFrameUnderSettings("harness_dependent", dependent, {{"r_useScissor", "0"}});
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("r_useScissor 0"), std::string::npos) << r.message();
    EXPECT_TRUE(cvarSystem->GetCVarBool("r_useScissor")) << "the setting is put back";
    RemoveProvokedFailures({"harness_dependent_r_useScissor_0.png", "harness_dependent_r_useScissor_0_diff.png"});
}

}  // namespace
