// Image programs run over small TGA files: each operation's bytes, the normal-map arithmetic,
// sizes, time stamps and depth, and the programs that must fail without pixels or leaks.
#include "tests/renderer/images/ImageTestSupport.h"

#include <cmath>

#include "core/text/Lexer.h"
#include "renderer/images/ImageProgram.h"

namespace {

// A top-first 32-bit TGA of the given texels.
vxBytes TexelsTGA(int width, int height, const std::vector<vxTexel>& texels) {
    vxBytes b = TGAHeader(2, width, height, 32, 0x20);
    for (const vxTexel& t : texels) {
        b.insert(b.end(), {t.b, t.g, t.r, t.a});
    }
    return b;
}

vxBytes FilledTGA(int width, int height, vxTexel t) {
    return TexelsTGA(width, height, std::vector<vxTexel>(static_cast<size_t>(width) * height, t));
}

class ImageProgramPixelsTest : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        files.Add("t.tga", FilledTGA(1, 1, {30, 60, 90, 7}), 100);
        files.Add("w.tga", FilledTGA(1, 1, {255, 200, 100, 255}), 300);
        files.Add("flat.tga", FilledTGA(4, 4, {100, 100, 100, 255}), 50);
    }
    void TearDown() override {
        ImageTest::TearDown();
        EXPECT_EQ(R_StaticAllocCount(), allocCountAtStart);
    }
    // Runs a program into pic, width, height, timestamp and depth.
    void Run(const char* program) {
        Free();
        depth = DEPTH_DEFAULT;
        R_LoadImageProgram(program, &pic, &width, &height, &timestamp, &depth);
    }
    vxTexel At(int x, int y) const { return TexelAt(pic, width, x, y); }

    vxTextureDepth depth = DEPTH_DEFAULT;
};

TEST_F(ImageProgramPixelsTest, TexelOperations) {
    const struct {
        const char* program;
        vxTexel expected;
    } cases[] = {
        {"t", {30, 60, 90, 7}},
        {"makeAlpha(t)", {255, 255, 255, 60}},
        {"makeIntensity(t)", {30, 30, 30, 30}},
        {"invertAlpha(t)", {30, 60, 90, 248}},
        {"invertColor(t)", {225, 195, 165, 7}},
        {"invertColor(makeAlpha(t))", {0, 0, 0, 60}},
        {"scale(w, 0.5, 0.5, 0.5, 1)", {127, 100, 50, 255}},
        // Products above 255 are held there, not wrapped to their low byte.
        {"scale(w, 2, 1.5, 0, 1)", {255, 255, 0, 255}},
        // A token that is not a number counts as 0.
        {"scale(w, 1, x, 1, 1)", {255, 0, 100, 255}},
        {"add(t, w)", {255, 255, 190, 255}},
        {"add(w, w)", {255, 255, 200, 255}},
        {"MAKEALPHA ( t )", {255, 255, 255, 60}},
    };
    for (const auto& c : cases) {
        Run(c.program);
        ASSERT_NE(pic, nullptr) << c.program;
        EXPECT_EQ(width, 1);
        EXPECT_EQ(height, 1);
        EXPECT_EQ(At(0, 0), c.expected) << c.program;
        EXPECT_EQ(depth, DEPTH_DEFAULT) << c.program;
    }
}

TEST_F(ImageProgramPixelsTest, HeightMapOfAFlatMapUsesTheEstimatedRoots) {
    Run("heightmap(flat, 4)");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(depth, DEPTH_BUMP);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++) {
            EXPECT_EQ(At(x, y), (vxTexel{128, 128, 254, 255})) << x << "," << y;
        }
    }
    // Once a back end is chosen the height goes to alpha.
    backEndChosen = true;
    Run("heightmap(flat, 4)");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(At(2, 1), (vxTexel{128, 128, 254, 100}));
}

// Exact normals (with real square roots) for a texel of a height map; the bytes made with the
// estimates may differ from these by one.
vxTexel ReferenceNormal(const std::vector<int>& h, int size, int i, int j, double s) {
    auto at = [&](int y, int x) { return h[static_cast<size_t>((y % size) * size + (x % size))]; };
    const double dy = (at(i, j) - at(i + 1, j)) * s;
    const double dx1 = (at(i, j) - at(i, j + 1)) * s;
    const double dx2 = (at(i + 1, j) - at(i + 1, j + 1)) * s;
    const double w1 = 1 / std::sqrt(dx1 * dx1 + dy * dy + 1);
    const double w2 = 1 / std::sqrt(dx2 * dx2 + dy * dy + 1);
    double n[3] = {w1 * dx1 + w2 * dx2, (w1 + w2) * dy, w1 + w2};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    vxTexel t;
    t.r = static_cast<uint8_t>(127 * n[0] / len + 128);
    t.g = static_cast<uint8_t>(127 * n[1] / len + 128);
    t.b = static_cast<uint8_t>(127 * n[2] / len + 128);
    t.a = 255;
    return t;
}

TEST_F(ImageProgramPixelsTest, HeightMapSlopesPointDownhillAndWrap) {
    // Heights rise to the right in columns 1 and 2 and fall back at the wrap; row 2 is a ridge.
    const std::vector<int> heights = {0, 40, 80, 0, 0, 40, 80, 0, 60, 60, 60, 60, 0, 40, 80, 0};
    std::vector<vxTexel> texels;
    for (int h : heights) {
        texels.push_back({static_cast<uint8_t>(h), static_cast<uint8_t>(h), static_cast<uint8_t>(h), 255});
    }
    files.Add("slope.tga", TexelsTGA(4, 4, texels));
    Run("heightmap(slope, 64)");
    ASSERT_NE(pic, nullptr);
    for (int i = 0; i < 4; i++) {
        for (int j = 0; j < 4; j++) {
            const vxTexel want = ReferenceNormal(heights, 4, i, j, 64.0 / 256.0);
            const vxTexel got = At(j, i);
            EXPECT_NEAR(got.r, want.r, 1) << i << "," << j;
            EXPECT_NEAR(got.g, want.g, 1) << i << "," << j;
            EXPECT_NEAR(got.b, want.b, 1) << i << "," << j;
        }
    }
    // Uphill to the right makes red fall below 128; the wrap back to 0 raises it.
    EXPECT_LT(At(0, 0).r, 128);
    EXPECT_GT(At(2, 0).r, 128);
}

TEST_F(ImageProgramPixelsTest, AddNormals) {
    const struct {
        vxTexel first, second, expected;
    } cases[] = {
        {{128, 128, 255, 9}, {128, 128, 255, 9}, {128, 128, 255, 255}},
        {{128, 128, 255, 9}, {255, 128, 128, 9}, {217, 128, 217, 255}},
        // A short normal gets its z rebuilt to unit length.
        {{128, 128, 128, 0}, {255, 128, 128, 0}, {217, 128, 217, 255}},
        // Its estimated length is just below 1 while x * x + y * y is just above: no root of a
        // negative number, z becomes 0.
        {{255, 129, 128, 0}, {128, 128, 128, 0}, {254, 128, 128, 255}},
    };
    for (const auto& c : cases) {
        std::vector<byte> a = {c.first.r, c.first.g, c.first.b, c.first.a};
        const std::vector<byte> b = {c.second.r, c.second.g, c.second.b, c.second.a};
        R_AddNormalMaps(a.data(), b.data(), 1, 1);
        EXPECT_EQ(TexelAt(a.data(), 1, 0, 0), c.expected) << c.first << " + " << c.second;
    }
}

TEST_F(ImageProgramPixelsTest, AddNormalsPointSamplesTheSecondToTheFirstsSize) {
    files.Add("n4.tga", FilledTGA(4, 4, {128, 128, 255, 255}));
    files.Add(
        "n2.tga",
        TexelsTGA(2, 2, {{128, 128, 255, 255}, {128, 128, 255, 255}, {128, 128, 255, 255}, {255, 128, 128, 255}}));
    Run("addnormals(n4, n2)");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(depth, DEPTH_BUMP);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++) {
            const bool tilted = x >= 2 && y >= 2;
            EXPECT_EQ(At(x, y), tilted ? (vxTexel{217, 128, 217, 255}) : (vxTexel{128, 128, 255, 255}))
                << x << "," << y;
        }
    }
}

TEST_F(ImageProgramPixelsTest, SmoothNormalsSkipsEmptyTexelsAndWraps) {
    std::vector<vxTexel> texels(16, vxTexel{0, 0, 0, 40});
    texels[1 * 4 + 1] = {255, 128, 128, 41};
    files.Add("sparse.tga", TexelsTGA(4, 4, texels));
    files.Add("empty.tga", FilledTGA(4, 4, {128, 128, 128, 77}));
    Run("smoothnormals(sparse)");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(depth, DEPTH_BUMP);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++) {
            // Only texels whose 3 x 3 neighbourhood (wrapping) holds (1, 1) see its normal;
            // the rest have nothing to average and become flat. Alpha stays.
            const bool near = (x == 0 || x == 1 || x == 2) && (y == 0 || y == 1 || y == 2);
            const uint8_t alpha = (x == 1 && y == 1) ? 41 : 40;
            const vxTexel want = near ? vxTexel{255, 128, 128, alpha} : vxTexel{128, 128, 255, alpha};
            EXPECT_EQ(At(x, y), want) << x << "," << y;
        }
    }
    Run("smoothnormals(empty)");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(At(3, 3), (vxTexel{128, 128, 255, 77}));
}

TEST_F(ImageProgramPixelsTest, TimeStampsSizesAndParsingOnly) {
    files.Add("big.tga", FilledTGA(4, 2, {1, 2, 3, 4}), 500);
    Run("add(t, w)");
    EXPECT_EQ(timestamp, 300);  // the newer of the two
    Run("add(big, t)");
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(At(3, 1), (vxTexel{31, 62, 93, 11}));
    EXPECT_EQ(timestamp, 500);

    // Without pixels only the time stamps are looked up.
    int stamp = -5;
    R_LoadImageProgram("heightmap(addnormals(t, big), 2)", nullptr, nullptr, nullptr, &stamp);
    EXPECT_EQ(stamp, 500);
    // Pixels without a size to report still come back whole.
    byte* bare = nullptr;
    R_LoadImageProgram("invertAlpha(big)", &bare, nullptr, nullptr, nullptr);
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(TexelAt(bare, 4, 3, 1), (vxTexel{1, 2, 3, 251}));
    R_StaticFree(bare);
}

TEST_F(ImageProgramPixelsTest, FailuresLeaveNoPixels) {
    const char* failing[] = {
        "missing",
        "add(t, missing)",
        "add(missing, t)",
        "addnormals(flat, missing)",
        "heightmap(missing, 4)",
        "smoothnormals(missing)",
        // These succeed without pixels; their callers must not combine nothing.
        "scale(missing, 1, 1, 1, 1)",
        "add(invertAlpha(missing), t)",
        "add(t, makeAlpha(missing))",
        "heightmap(invertColor(missing), 4)",
        "",
    };
    for (const char* program : failing) {
        Run(program);
        EXPECT_EQ(pic, nullptr) << program;
        EXPECT_EQ(width, 0) << program;
    }
}

TEST_F(ImageProgramPixelsTest, CubeMapsInsideAProgramFailWithAWarning) {
    for (const char* face : {"_px", "_nx", "_py", "_ny", "_pz", "_nz"}) {
        files.Add(std::string("env/sky") + face + ".tga", FilledTGA(2, 2, {1, 2, 3, 4}), 70);
    }
    testCommon.Reset();
    Run("cubeMap(env/sky)");
    EXPECT_EQ(pic, nullptr);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("cubeMap( env/sky ) makes six faces"), std::string::npos);
    Run("add(t, cameraCubeMap(env/sky))");
    EXPECT_EQ(pic, nullptr);

    // Reading the text only asks whether the faces are there.
    const struct {
        const char* text;
        bool readable;
    } parses[] = {
        {"cubeMap(env/sky) next", true},
        {"cameraCubeMap(env/sky) next", false},  // the camera faces are named otherwise
    };
    for (const auto& p : parses) {
        vxLexer src;
        src.LoadMemory(p.text, static_cast<int>(strlen(p.text)), p.text);
        src.SetFlags(LEXER_NO_FATAL_ERRORS | LEXER_ALLOW_PATH_NAMES);
        EXPECT_EQ(R_EvaluateImageProgram(src, nullptr, nullptr, nullptr, nullptr, nullptr), p.readable) << p.text;
        if (p.readable) {
            vxToken next;
            ASSERT_TRUE(src.ReadToken(&next));
            EXPECT_STREQ(next.c_str(), "next");
        }
    }
}

}  // namespace
