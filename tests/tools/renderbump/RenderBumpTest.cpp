// The render-bump tools without a window: the options of both commands and their usage
// errors, the triangle hash, the hierarchy's hits against every triangle's, a tilted plane baked into uniform
// tangent-space and object-space maps, a texel beyond the 4-texel margin left for the bleeding, the bleeding
// passes, and the normals made for a high model whose file gives none.
#include "tools/renderbump/RenderBump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/FrameData.h"
#include "tests/support/TestCommon.h"
#include "tools/ToolCommands.h"

namespace {

// Bakes small surfaces made in memory and compares the resulting pixels with values worked out by
// formula. Surface builds each mesh and remembers it for TearDown, Square supplies the corners of
// flat or tilted planes, and TiltedSource prepares image with a source mesh, its hash and its
// buffers. RenderBump_DrawSurface then fills image from a low-polygon square, and Expected and
// Near judge the texels. The option tests need little more than the captured text and the thrown
// errors.
class RenderBumpTest : public testing::Test {
protected:
    void SetUp() override {
        R_InitTriSurfData();
        testCommon.Reset();
    }
    void TearDown() override {
        // The surfaces have to go back before the surface data they were allocated from is shut
        // down.
        for (triSurf_t* tri : surfaces) {
            R_FreeStaticTriSurf(tri);
        }
        // The hash belongs to the fixture. Tests that make none rely on the pointer being null,
        // where delete does nothing.
        delete image.triHash;
        R_ShutdownFrameData();
        R_ShutdownTriSurfData();
    }
    struct corner_t {
        vxVec3 position;
        float s, t;
    };
    // A surface of triangles; vertex normals and tangents as given, colours the index.
    triSurf_t* Surface(const std::vector<corner_t>& corners, const vxVec3& normal, const vxVec3& t0, const vxVec3& t1) {
        triSurf_t* tri = R_AllocStaticTriSurf();
        R_AllocStaticTriSurfVerts(tri, static_cast<int>(corners.size()));
        R_AllocStaticTriSurfIndexes(tri, static_cast<int>(corners.size()));
        // No vertex is shared: three corners in a row make a triangle and index i names vertex i,
        // so the number of corners must be a multiple of 3. The loop below that turns triangles
        // depends on this.
        tri->numVerts = tri->numIndexes = static_cast<int>(corners.size());
        for (size_t i = 0; i < corners.size(); i++) {
            vxDrawVert& v = tri->verts[i];
            memset(&v, 0, sizeof(v));
            v.position = corners[i].position;
            v.texCoord = vxVec2(corners[i].s, corners[i].t);
            v.normal = normal;
            v.tangents[0] = t0;
            v.tangents[1] = t1;
            // One colour for the whole surface; TiltedPlaneGivesUniformMaps looks for the 200 in
            // the colour map.
            v.color[0] = 200;
            v.color[1] = 100;
            v.color[2] = 50;
            v.color[3] = 255;
            tri->indexes[i] = static_cast<int>(i);
        }
        R_DeriveFacePlanes(tri);
        // Faces must point along the normal given: turn triangles that do not.
        bool turned = false;
        for (int t = 0; t < tri->numIndexes / 3; t++) {
            if (tri->facePlanes[t].Normal() * normal < 0.0f) {
                // Exchanging two corners reverses the winding. Whole vertices are swapped, so
                // texture coordinates stay with their positions, and as no vertex is shared the
                // neighbours keep their facing. The vertex order may therefore differ from the
                // order of the corners passed in.
                std::swap(tri->verts[t * 3 + 1], tri->verts[t * 3 + 2]);
                turned = true;
            }
        }
        if (turned) {
            // The planes of the turned triangles still point the old way until they are derived
            // again.
            R_DeriveFacePlanes(tri);
        }
        surfaces.push_back(tri);
        return tri;
    }
    // Two triangles over the square [lo, hi]^2 at z = slope * y, texture coordinates 0..1.
    std::vector<corner_t> Square(float lo, float hi, float slope, float s0 = 0.0f, float s1 = 1.0f) {
        // Adding 0.0f turns a negative zero into a plain one: slope 0 times y = -1 is -0.0, which
        // would print as "-0.000000" in the bounds text that TriangleHash compares.
        auto at = [slope](float x, float y) { return vxVec3(x, y, slope * y + 0.0f); };
        return {{at(lo, lo), s0, s0}, {at(hi, lo), s1, s0}, {at(hi, hi), s1, s1},
                {at(lo, lo), s0, s0}, {at(hi, hi), s1, s1}, {at(lo, hi), s0, s1}};
    }
    // The high-polygon plane z = 0.2 y over [-2, 2]^2 behind the image.
    void TiltedSource(int size) {
        // The plane z = 0.2 y rises along y, so its normal leans back by the slope: (0, -0.2, 1)
        // before it is normalised.
        vxVec3 n(0.0f, -0.2f, 1.0f);
        n.Normalize();
        // Twice as wide as the [-1, 1] square baked against it, so that rays from the rim still
        // meet the source.
        high = Surface(Square(-2.0f, 2.0f, 0.2f), n, vxVec3(1, 0, 0), vxVec3(0, 1, 0));
        // The size must be set before Allocate, which is given no size of its own and has to take
        // it from the options.
        image.options.width = image.options.height = size;
        image.sourceSurface = high;
        image.triHash = CreateTriHash(high);
        // Over the [-1, 1] square the source lies at most 0.2 from z = 0, well within this reach.
        image.traceDistance = 1.0f;
        image.Allocate();
    }
    // The byte form of a unit normal: 0 becomes 128, 1 becomes 255 and -1 becomes 1, with the
    // fraction cut off. The tilted plane's (0, -0.196, 0.981) gives 128, 103, 252.
    static std::vector<int> Expected(const vxVec3& n) {
        return {static_cast<int>(128 + 127 * n.x), static_cast<int>(128 + 127 * n.y),
                static_cast<int>(128 + 127 * n.z)};
    }
    static bool Near(const byte* texel, const std::vector<int>& expected) {
        for (int c = 0; c < 3; c++) {
            // One step of slack, because a value close to a whole number may be cut to either side
            // of it. The fourth byte is not looked at.
            if (std::abs(texel[c] - expected[c]) > 1) {
                return false;
            }
        }
        return true;
    }
    std::vector<triSurf_t*> surfaces;
    triSurf_t* high = nullptr;
    vxRenderBumpImage image;
};

TEST_F(RenderBumpTest, RenderBumpLines) {
    // The expected sizes are those of the supersampled picture: 256 with the default aa of 1
    // becomes 512, 64 with aa 0 stays 64 and 4096 with aa 1 becomes 8192. Option words match
    // without regard to case, and the dash may be joined to the word, stand alone or be left out.
    // The last two words are the image and the model.
    const struct {
        const char* line;
        int width, height, supersample, passes;
        float trace;
        bool global, color;
        const char* image;
        const char* model;
    } cases[] = {
        {"bump.tga high.obj", 1024, 1024, 1, 8, 0.05f, false, false, "bump.tga", "high.obj"},
        {"-size 256 256 -trace 0.1 maps/plate.tga models/plate.obj", 512, 512, 1, 8, 0.1f, false, false,
         "maps/plate.tga", "models/plate.obj"},
        {"SIZE 64 32 -aa 0 globalMap ColorMap - outline 2 a b", 64, 32, 0, 2, 0.05f, true, true, "a", "b"},
        {"size 4096 4096 aa 1 a b", 8192, 8192, 1, 8, 0.05f, false, false, "a", "b"},
        {"outline 64 trace 2 a b", 1024, 1024, 1, 64, 2.0f, false, false, "a", "b"},
        {"outline 0 a b", 1024, 1024, 1, 0, 0.05f, false, false, "a", "b"},
        {"- trace 0.01 a b", 1024, 1024, 1, 8, 0.01f, false, false, "a", "b"},
        {"trace 1 a b", 1024, 1024, 1, 8, 1.0f, false, false, "a", "b"},
    };
    for (const auto& c : cases) {
        // A fresh object for each line, so the defaults show where a line names no option.
        vxRenderBumpOptions o;
        RenderBump_ParseLine(c.line, o);
        EXPECT_EQ(o.width, c.width) << c.line;
        EXPECT_EQ(o.height, c.height) << c.line;
        EXPECT_EQ(o.supersample, c.supersample) << c.line;
        EXPECT_EQ(o.bleedPasses, c.passes) << c.line;
        EXPECT_FLOAT_EQ(o.traceFraction, c.trace) << c.line;
        EXPECT_EQ(o.writeObjectMap, c.global) << c.line;
        EXPECT_EQ(o.writeColorMap, c.color) << c.line;
        EXPECT_STREQ(o.imageName.c_str(), c.image) << c.line;
        EXPECT_STREQ(o.sourceModelName.c_str(), c.model) << c.line;
    }
    const std::string usage =
        "usage: renderBump [-size width height] [-aa <1-2>] [globalMap] [colorMap] [-trace <0.01 - 1.0>] "
        "normalMapImageFile highPolyModelFile";
    // Sizes of 0, 100 and 8192 are refused, although 4096 doubled to 8192 is taken above. The
    // other lines hold values outside their range, missing words or numbers that do not parse in
    // full. NaN is worth its own line because it compares false with both limits, so a check for
    // too small or too large alone would let it through.
    for (const char* line : {"size 0 0 a b",
                             "size 100 64 a b",
                             "size 8192 8192 aa 0 a b",
                             "aa 4 a b",
                             "size 4096 4096 aa 2 a b",
                             "aa -1 a b",
                             "bogus a b",
                             "size 64 a b",
                             "a",
                             "outline 65 a b",
                             "outline 100000 a b",
                             "outline -1 a b",
                             "trace nan a b",
                             "trace inf a b",
                             "- trace -inf a b",
                             "- trace 0 a b",
                             "trace 0 a b",
                             "- trace -1 a b",
                             "trace -1 a b",
                             "- trace - 1 a b",
                             "trace far a b",
                             "trace 0.1x a b",
                             "trace 0.001 a b"}) {
        vxRenderBumpOptions o;
        try {
            RenderBump_ParseLine(line, o);
            ADD_FAILURE() << line << " was taken";
        } catch (const vxTestError& e) {
            EXPECT_EQ(std::string(e.what()), usage) << line;
        }
    }
    // The unknown word is named in the printed text before the usage error ends the parse. The
    // text is still there because nothing was reset since.
    EXPECT_NE(testCommon.printed.find("WARNING: Unknown option \"bogus\"\n"), std::string::npos);
}

TEST_F(RenderBumpTest, FlatArguments) {
    // modelArg is the index of the model name in argv, with the command itself at 0. A dash on its
    // own takes up an argument, so the name is at 5 in the second row and at 4 in the two after
    // it.
    const struct {
        std::vector<const char*> argv;
        int width, height, modelArg;
    } cases[] = {
        {{"renderbumpFlat", "crate.obj"}, 256, 256, 1},
        {{"renderbumpFlat", "-", "size", "128", "64", "crate.obj"}, 128, 64, 5},
        {{"renderbumpFlat", "Size", "32", "32", "crate.obj"}, 32, 32, 4},
        {{"renderbumpFlat", "-size", "16", "8", "crate.obj"}, 16, 8, 4},
    };
    for (const auto& c : cases) {
        // Starting from 0 shows that the parser itself writes the default of 256.
        int width = 0;
        int height = 0;
        EXPECT_EQ(RenderBumpFlat_ParseArgs(static_cast<int>(c.argv.size()), c.argv.data(), width, height), c.modelArg);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    // No model name, an unknown word, a size with one number (the model name stands where the
    // height belongs) and a width of 0.
    const std::vector<std::vector<const char*>> bad = {{"renderbumpFlat"},
                                                       {"renderbumpFlat", "bogus", "crate.obj"},
                                                       {"renderbumpFlat", "size", "64", "crate.obj"},
                                                       {"renderbumpFlat", "size", "0", "64", "crate.obj"}};
    for (const auto& argv : bad) {
        int width = 0;
        int height = 0;
        try {
            RenderBumpFlat_ParseArgs(static_cast<int>(argv.size()), argv.data(), width, height);
            ADD_FAILURE() << argv.size() << " arguments were taken";
        } catch (const vxTestError& e) {
            EXPECT_EQ(std::string(e.what()), "usage: renderBumpFlat [-size width height] modelfile");
        }
    }
}

TEST_F(RenderBumpTest, FlatModelNamesMustBeRelative) {
    // A path from the root, one that climbs out of its directory and one with a drive prefix but
    // no slash.
    for (const char* name : {"/tmp/crate.obj", "../crate.obj", "C:crate.obj"}) {
        vxCmdArgs args;
        args.AppendArg("renderbumpFlat");
        args.AppendArg(name);
        try {
            RenderBumpFlatCommand(args);
            ADD_FAILURE() << name << " was taken";
        } catch (const vxTestError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("'") + name + "' is not a relative file name") << name;
        }
    }
}

TEST_F(RenderBumpTest, TriangleHash) {
    // A square at z = 0 has no height, so its bounds enclose no volume and cannot be hashed.
    triSurf_t* flat = Surface(Square(-1.0f, 1.0f, 0.0f), vxVec3(0, 0, 1), vxVec3(1, 0, 0), vxVec3(0, 1, 0));
    try {
        delete CreateTriHash(flat);
        ADD_FAILURE() << "a flat model was hashed";
    } catch (const vxTestError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "CreateTriHash: bad bounds: (-1.000000 -1.000000 0.000000) to (1.000000 1.000000 0.000000)");
        EXPECT_FALSE(e.fatal) << "the run ends, not the program";
    }
    TiltedSource(8);
    // Each triangle spans the whole box but one bin below on no axis at its minimum (0).
    EXPECT_NE(testCommon.printed.find("2 triangles made 2000000 links\n"), std::string::npos) << testCommon.printed;
    EXPECT_EQ(image.triHash->numLinkBlocks, 2);
}

TEST_F(RenderBumpTest, TiltedPlaneGivesUniformMaps) {
    TiltedSource(32);
    // The low-polygon square's tangents are turned a quarter about its normal.
    triSurf_t* low = Surface(Square(-1.0f, 1.0f, 0.0f), vxVec3(0, 0, 1), vxVec3(0, 1, 0), vxVec3(-1, 0, 0));
    RenderBump_DrawSurface(image, low);
    vxVec3 n(0.0f, -0.2f, 1.0f);
    n.Normalize();
    const std::vector<int> object = Expected(n);
    // A tangent-space component is the dot product with one axis of the low vertex: (0, 1, 0)
    // gives n.y, (-1, 0, 0) gives -n.x and the normal gives n.z. With unturned axes the slope
    // would show up in green and not in red.
    const std::vector<int> tangent = Expected(vxVec3(n.y, -n.x, n.z));
    int misses = 0;
    for (int i = 0; i < 32 * 32; i++) {
        // Coverage 0 means the texel lies on the square itself. The square's texture coordinates
        // run from 0 to 1, so that holds for the whole picture.
        const bool good = Near(&image.objectPixels[i * 4], object) && Near(&image.tangentPixels[i * 4], tangent) &&
                          image.coverage[i] == 0.0f && std::abs(image.colorPixels[i * 4] - 200) <= 1;
        // Every bad texel is counted but just the first ten are printed. The increment sits behind
        // the &&, so good texels leave the count alone.
        if (!good && misses++ < 10) {
            ADD_FAILURE() << "texel " << i % 32 << "," << i / 32 << " object " << int(image.objectPixels[i * 4]) << " "
                          << int(image.objectPixels[i * 4 + 1]) << " " << int(image.objectPixels[i * 4 + 2])
                          << " tangent " << int(image.tangentPixels[i * 4]) << " "
                          << int(image.tangentPixels[i * 4 + 1]) << " " << int(image.tangentPixels[i * 4 + 2])
                          << " coverage " << image.coverage[i];
        }
    }
    EXPECT_EQ(misses, 0);
    // Alpha 255 goes with a texel that was drawn; one left alone has 0, as
    // TexelsBeyondTheMarginWaitForTheBleeding checks.
    EXPECT_EQ(image.tangentPixels[3], 255);
}

// z = 0.1 sin(2x) sin(2y) and its normal.
float PlateHeight(float x, float y) { return 0.1f * std::sin(2 * x) * std::sin(2 * y); }
// The slope along x is 0.1 * 2 cos(2x) sin(2y), hence the 0.2, and the normal of a height field is
// (-dz/dx, -dz/dy, 1) made unit length. At the origin both slopes are 0 and it points straight up.
vxVec3 PlateNormal(float x, float y) {
    vxVec3 n(-0.2f * std::cos(2 * x) * std::sin(2 * y), -0.2f * std::sin(2 * x) * std::cos(2 * y), 1.0f);
    n.Normalize();
    return n;
}

TEST_F(RenderBumpTest, BumpedPlateGivesItsNormalsAtTexelCentres) {
    // z = 0.1 sin(2x) sin(2y) over [-2, 2]^2 in 48 x 48 quads, vertex normals from the formula.
    auto z = PlateHeight;
    auto analytic = PlateNormal;
    // Cells of 4 / 48 = 0.083 keep the flat triangles close to the curved plate.
    const int grid = 48;
    std::vector<corner_t> corners;
    for (int j = 0; j < grid; j++) {
        for (int i = 0; i < grid; i++) {
            const float x0 = -2.0f + 4.0f * i / grid;
            const float y0 = -2.0f + 4.0f * j / grid;
            const float x1 = -2.0f + 4.0f * (i + 1) / grid;
            const float y1 = -2.0f + 4.0f * (j + 1) / grid;
            for (const vxVec2& p :
                 {vxVec2(x0, y0), vxVec2(x1, y0), vxVec2(x1, y1), vxVec2(x0, y0), vxVec2(x1, y1), vxVec2(x0, y1)}) {
                corners.push_back({vxVec3(p.x, p.y, z(p.x, p.y)), 0.0f, 0.0f});
            }
        }
    }
    // The upward normal passed here serves to turn the triangles; the loop after it puts in the
    // real ones. That loop works from the positions, so it does not matter which corners were
    // exchanged.
    high = Surface(corners, vxVec3(0, 0, 1), vxVec3(1, 0, 0), vxVec3(0, 1, 0));
    for (int v = 0; v < high->numVerts; v++) {
        high->verts[v].normal = analytic(high->verts[v].position.x, high->verts[v].position.y);
    }
    image.options.width = image.options.height = 16;
    image.sourceSurface = high;
    image.triHash = CreateTriHash(high);
    image.traceDistance = 1.0f;
    image.Allocate();
    triSurf_t* low = Surface(Square(-1.0f, 1.0f, 0.0f), vxVec3(0, 0, 1), vxVec3(1, 0, 0), vxVec3(0, 1, 0));
    RenderBump_DrawSurface(image, low);
    int checked = 0;
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            // Texel (x, y) sits at texture coordinate (x + 0.5) / 16 of the square [-1, 1]^2.
            const float px = -1.0f + 2.0f * (x + 0.5f) / 16;
            // Row 0 is at -0.9375 and row 15 at 0.9375, half a texel inside the square's edges.
            const float py = -1.0f + 2.0f * (y + 0.5f) / 16;
            const byte* texel = &image.objectPixels[static_cast<size_t>(y * 16 + x) * 4];
            const std::vector<int> expected = Expected(analytic(px, py));
            for (int c = 0; c < 3; c++) {
                // Two steps of slack cover the fraction that is cut off and the normals being
                // blended between grid vertices instead of coming from the formula at the hit.
                EXPECT_LE(std::abs(texel[c] - expected[c]), 2)
                    << x << "," << y << " channel " << c << " got " << int(texel[0]) << " " << int(texel[1]) << " "
                    << int(texel[2]) << " want " << expected[0] << " " << expected[1] << " " << expected[2] << " cov "
                    << image.coverage[y * 16 + x];
            }
            checked++;
        }
    }
    EXPECT_EQ(checked, 256);
}

TEST_F(RenderBumpTest, HierarchyFindsWhatEveryTriangleGives) {
    // The bumped plate in 24 x 24 quads; rays through vertices, edges and cell interiors, from
    // above, below and inside, straight, slanted and along an axis, long and short.
    const int grid = 24;
    std::vector<corner_t> corners;
    for (int j = 0; j < grid; j++) {
        for (int i = 0; i < grid; i++) {
            const float x0 = -2.0f + 4.0f * i / grid;
            const float y0 = -2.0f + 4.0f * j / grid;
            const float x1 = -2.0f + 4.0f * (i + 1) / grid;
            const float y1 = -2.0f + 4.0f * (j + 1) / grid;
            for (const vxVec2& p :
                 {vxVec2(x0, y0), vxVec2(x1, y0), vxVec2(x1, y1), vxVec2(x0, y0), vxVec2(x1, y1), vxVec2(x0, y1)}) {
                corners.push_back({vxVec3(p.x, p.y, PlateHeight(p.x, p.y)), 0.0f, 0.0f});
            }
        }
    }
    high = Surface(corners, vxVec3(0, 0, 1), vxVec3(1, 0, 0), vxVec3(0, 1, 0));
    for (int v = 0; v < high->numVerts; v++) {
        high->verts[v].normal = PlateNormal(high->verts[v].position.x, high->verts[v].position.y);
        // Red runs from 20 at x = -2 to 220 at x = 2, inside a byte, so the blended colour tells
        // where on the plate a ray landed.
        high->verts[v].color[0] = static_cast<byte>(120 + 50 * high->verts[v].position.x);
    }
    image.sourceSurface = high;
    image.triHash = CreateTriHash(high);
    const vxVec3 directions[] = {vxVec3(0, 0, 1), vxVec3(0.3f, -0.2f, 1.0f), vxVec3(-0.5f, 0.1f, 0.4f),
                                 vxVec3(0, 0, -1), vxVec3(1, 0, 0.0001f)};
    int rays = 0;
    int hits = 0;
    // The plate stays between -0.1 and 0.1. With a reach of 0.04 the rays that start at -0.3 fall
    // short of it and must miss in both functions.
    for (float trace : {1.0f, 0.04f}) {
        image.traceDistance = trace;
        for (vxVec3 direction : directions) {
            // A copy is normalised, so the table keeps its values for the second trace distance.
            direction.Normalize();
            for (float z : {-0.3f, 0.0f, 0.05f}) {
                // Steps of a third of a cell: multiples of 3 fall on a grid line and the rest fall
                // inside cells. Going from -2 to 74 puts two steps beyond the plate on either
                // side.
                for (int j = -2; j <= 3 * grid + 2; j++) {
                    // A stride of 5 is no multiple of 3, so the columns still take turns between
                    // grid lines and both inner positions: -2, 3, 8 and so on.
                    for (int i = -2; i <= 3 * grid + 2; i += 5) {
                        const vxVec3 point(-2.0f + 4.0f * i / (3 * grid), -2.0f + 4.0f * j / (3 * grid), z);
                        // No unit normal has these values, so a hit that leaves its result
                        // unwritten in one of the functions shows as a difference.
                        vxVec3 normal(9, 9, 9);
                        vxVec3 expectedNormal(9, 9, 9);
                        byte color[4] = {1, 2, 3, 4};
                        byte expectedColor[4] = {1, 2, 3, 4};
                        const bool hit = RenderBump_Trace(image, point, direction, normal, color);
                        // The plain test of every triangle is the reference for the hierarchy and
                        // gets the same input.
                        const bool expected =
                            RenderBump_TraceEveryTriangle(image, point, direction, expectedNormal, expectedColor);
                        rays++;
                        hits += expected ? 1 : 0;
                        // Asserted, since the comparisons below mean nothing once the two disagree
                        // on the hit, and the same mistake could repeat over many rays.
                        ASSERT_EQ(hit, expected) << point.x << "," << point.y << "," << point.z << " trace " << trace;
                        if (expected) {
                            // A ray through a shared edge may be credited to either triangle. Both
                            // have the same vertex normals and colours there, so the blended
                            // results agree within the tolerance.
                            EXPECT_LT((normal - expectedNormal).Length(), 1e-5f) << point.x << "," << point.y;
                            EXPECT_LE(std::abs(color[0] - expectedColor[0]), 1) << point.x << "," << point.y;
                        }
                    }
                }
            }
        }
    }
    // 36960 rays are traced: 2 reaches, 5 directions, 3 heights, 77 rows and 16 columns. The two
    // bounds keep the comparison from passing on hits or misses alone.
    EXPECT_GT(hits, rays / 4) << "the table must hit the plate often";
    EXPECT_LT(hits, rays) << "and miss it sometimes";
}

TEST_F(RenderBumpTest, TexelsBeyondTheMarginWaitForTheBleeding) {
    TiltedSource(64);
    // A square covering texture coordinates 0.25 to 0.5: texels 15.5 to 31.5.
    triSurf_t* low = Surface(Square(-0.5f, 0.5f, 0.0f, 0.25f, 0.5f), vxVec3(0, 0, 1), vxVec3(1, 0, 0), vxVec3(0, 1, 0));
    RenderBump_DrawSurface(image, low);
    auto texel = [this](int x, int y) { return &image.tangentPixels[static_cast<size_t>(y * 64 + x) * 4]; };
    EXPECT_EQ(image.coverage[20 * 64 + 20], 0.0f);
    // Texel 13 is 2.5 texels outside the edge at 15.5, inside the margin of 4.
    EXPECT_EQ(image.coverage[20 * 64 + 13], 1.0f) << "within the margin";
    // Texel 5 is 10.5 away from the edge on both axes. It keeps the bytes of a zero vector and an
    // alpha of 0.
    const byte* far = texel(5, 5);
    EXPECT_EQ(far[0], 128);
    EXPECT_EQ(far[1], 128);
    EXPECT_EQ(far[2], 128);
    EXPECT_EQ(far[3], 0);
}

TEST_F(RenderBumpTest, BleedingFillsTheNeighboursOfFilledTexels) {
    const int size = 8;
    // 128 in the colour channels is the zero vector, which the bleeding takes as an empty texel.
    std::vector<byte> map(size * size * 4, 128);
    auto at = [&map](int x, int y) { return &map[static_cast<size_t>(y * size + x) * 4]; };
    at(3, 3)[0] = 255;  // +x
    at(4, 3)[1] = 255;  // +y
    BleedNormalMap(map.data(), size, size);
    int filled = 0;
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            // The two filled texels and the ring around them cover columns 2 to 5 and rows 2 to 4,
            // 4 * 3 = 12 texels. One call must fill this ring and no more, so texels filled during
            // the call may not serve as sources in it.
            const bool neighbour = x >= 2 && x <= 5 && y >= 2 && y <= 4;
            const bool changed = at(x, y)[0] != 128 || at(x, y)[1] != 128;
            filled += changed ? 1 : 0;
            EXPECT_EQ(changed, neighbour) << x << "," << y;
        }
    }
    EXPECT_EQ(filled, 12);
    // Between both: the normalised sum of +x and +y.
    EXPECT_EQ(at(3, 2)[0], static_cast<int>(128 + 127 * std::sqrt(0.5f)));
    // 127 * 0.7071 = 89.8, so both channels come to 217 once the fraction is cut off.
    EXPECT_EQ(at(3, 2)[1], static_cast<int>(128 + 127 * std::sqrt(0.5f)));
    EXPECT_EQ(at(2, 3)[0], 255) << "beside +x only";
    EXPECT_EQ(at(2, 3)[3], 128) << "alpha is left alone";

    std::vector<byte> colors(size * size * 4, 128);
    auto colorAt = [&colors](int x, int y) { return &colors[static_cast<size_t>(y * size + x) * 4]; };
    // One channel away from 128 is enough to make a texel count as filled.
    colorAt(0, 0)[0] = 200;
    colorAt(1, 0)[0] = 100;
    BleedColorMap(colors.data(), size, size);
    EXPECT_EQ(colorAt(0, 1)[0], 150) << "the plain average";
    // (7, 7) touches (0, 0) across both edges but not (1, 0), so it gets 200 and not the average.
    EXPECT_EQ(colorAt(7, 7)[0], 200) << "neighbours wrap at the edges";
    EXPECT_EQ(colorAt(3, 3)[0], 128);
}

}  // namespace

// A ridge of two squares meeting at x = 0, its corners unwelded as a partial load leaves them:
// without normals, every corner gets the mean of the faces at its position; a normal the file
// gave is kept.
TEST_F(RenderBumpTest, MissingNormalsAreMadeFromTheFacesAround) {
    // The height falls from 1 at x = 0 to 0 at x = -1 and x = 1, so the two slopes meet at a right
    // angle.
    auto corner = [](float x, float y) { return corner_t{vxVec3(x, y, 1.0f - std::fabs(x)), 0.0f, 0.0f}; };
    std::vector<corner_t> corners = {corner(-1, 0), corner(0, 0),  corner(0, 1), corner(-1, 0),
                                     corner(0, 1),  corner(-1, 1), corner(0, 0), corner(1, 0),
                                     corner(1, 1),  corner(0, 0),  corner(1, 1), corner(0, 1)};
    triSurf_t* ridge = Surface(corners, vxVec3(0, 0, 1), vxVec3(1, 0, 0), vxVec3(0, 1, 0));
    const vxVec3 given(0.6f, 0.0f, 0.8f);
    for (int v = 0; v < ridge->numVerts; v++) {
        // A zero normal stands for a missing one. Vertex 7 alone has a normal, which leaves 11 to
        // be made.
        ridge->verts[v].normal = v == 7 ? given : vxVec3(0, 0, 0);
    }
    EXPECT_EQ(FillMissingNormals(ridge, "models/ridge.obj"), 11);
    EXPECT_NE(testCommon.printed.find("models/ridge.obj: 11 of 12 vertexes have no normal"), std::string::npos)
        << testCommon.printed;
    const float half = std::sqrt(0.5f);
    for (int v = 0; v < ridge->numVerts; v++) {
        SCOPED_TRACE(v);
        const vxDrawVert& vert = ridge->verts[v];
        vxVec3 expected = vert.position.x < -0.5f ? vxVec3(-half, 0, half) : vxVec3(half, 0, half);
        if (vert.position.x == 0.0f) {
            // On the ridge: the corner at y = 0 is in one left face and two right ones, the
            // corner at y = 1 in two left faces and one right one.
            const float tenth = std::sqrt(0.1f);
            // At y = 0 one left and two right faces add up to half * (1, 0, 3), and the unit form
            // of that is (1, 0, 3) / sqrt(10). At y = 1 the counts are exchanged and x changes
            // sign.
            expected = vxVec3(vert.position.y == 0.0f ? tenth : -tenth, 0.0f, 3.0f * tenth);
        }
        if (v == 7) {
            expected = given;
        }
        EXPECT_NEAR(vert.normal.x, expected.x, 1e-5f);
        EXPECT_NEAR(vert.normal.y, expected.y, 1e-5f);
        EXPECT_NEAR(vert.normal.z, expected.z, 1e-5f);
    }
    // A surface whose every vertex has a normal is left as it is.
    testCommon.Reset();
    // The first call has written every missing normal, so the second finds none to make and prints
    // nothing.
    EXPECT_EQ(FillMissingNormals(ridge, "models/ridge.obj"), 0);
    EXPECT_EQ(ridge->verts[0].normal.x, -half);
    EXPECT_TRUE(testCommon.printed.empty());
}
