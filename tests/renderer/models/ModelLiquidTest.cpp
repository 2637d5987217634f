// The liquid model: its file keywords and their bad values, the grid, the drops, the steps
// towards each view's time and the interpolated surface.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/lib/Lib.h"
#include "renderer/models/ModelLiquid.h"
#include "renderer/world/RenderCommands.h"
#include "tests/renderer/models/ModelTestSupport.h"

namespace {

// Runs liquid models from text to drawn surface: Load parses the text, AtTime asks for the surface
// at a time in milliseconds, and the tests compare the result with the model's own pages. The
// parser needs the core library's file system pointer, so the fixture redirects it before any test
// body runs. Each AtTime call that returns a surface hands over a new model for the test to
// delete, and a default model gives null instead. Time in the liquid carries over from call to
// call, so the order of the requested times is part of each test.
class ModelLiquidTest : public vxModelTest {
protected:
    // The parser reads its files through the core library's pointer.
    ModelLiquidTest() : libFilesScope(vxLib::fileSystem, &files) {}
    // Loads the text as a liquid file of that name.
    void Load(vxRenderModelLiquid& liquid, const std::string& text, const char* name = "models/test.liquid") {
        // The 42 is the file's timestamp, which the keyword test expects to find on the loaded
        // model.
        files.Put(name, text, 42);
        liquid.InitFromFile(name);
    }
    // A fixture that cannot be opened gives an empty string here, so the failure shows up later,
    // in the values read from it.
    std::string Fixture(const char* name) {
        std::ifstream in(std::string(VX_TEST_DATA) + "/models/liquid/" + name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The view is cleared so that only the time is set. No cached model is passed, which makes the
    // liquid build a new instance each time instead of refilling an old one.
    vxRenderModel* AtTime(vxRenderModelLiquid& liquid, int ms) {
        std::memset(&view, 0, sizeof(view));
        view.renderView.time = ms;
        return liquid.InstantiateDynamicModel(nullptr, &view, nullptr);
    }
    vxScopedGlobal<vxLibFileSystem> libFilesScope;
    viewDef_t view;
};

TEST_F(ModelLiquidTest, FileKeywordsSetTheModel) {
    vxRenderModelLiquid liquid;
    Load(liquid, Fixture("pond.liquid"));
    ASSERT_FALSE(liquid.IsDefaultModel());
    EXPECT_TRUE(testCommon.warnings.empty());
    EXPECT_EQ(7, liquid.seed);
    EXPECT_EQ(8, liquid.verts_x);
    EXPECT_EQ(6, liquid.verts_y);
    EXPECT_FLOAT_EQ(10.0f, liquid.scale_x);
    EXPECT_FLOAT_EQ(10.0f, liquid.scale_y);
    EXPECT_EQ(0, liquid.liquid_type);
    EXPECT_FLOAT_EQ(0.9f, liquid.density);
    EXPECT_EQ(2, liquid.drop_radius);
    EXPECT_EQ(500.0f, liquid.drop_delay);
    EXPECT_EQ(33, liquid.stepTime);
    EXPECT_EQ(materials.Material("textures/water"), liquid.shader);
    EXPECT_EQ(42, liquid.Timestamp());
    EXPECT_EQ(DM_CONTINUOUS, liquid.IsDynamicModel());

    // Vertices row by row with texture coordinates across the grid.
    const vxDrawVert& corner = liquid.verts[5 * 8 + 7];
    // The grid is 8 x 6, so the last vertex is 5 * 8 + 7 = 47. At 10 units per cell it lies at x =
    // 7 * 10 = 70 and y = 5 * 10 = 50; t runs from 0 down to -1.
    EXPECT_FLOAT_EQ(70.0f, corner.position.x);
    EXPECT_FLOAT_EQ(50.0f, corner.position.y);
    EXPECT_FLOAT_EQ(1.0f, corner.texCoord.x);
    EXPECT_FLOAT_EQ(-1.0f, corner.texCoord.y);
    const vxBounds b = liquid.Bounds();
    EXPECT_FLOAT_EQ(-20.0f, b[0].z);
    EXPECT_FLOAT_EQ(70.0f, b[1].x);
    EXPECT_FLOAT_EQ(50.0f, b[1].y);
}

// The spacing is the default size of 8192 divided by the cells between vertices, one fewer than
// the vertices: 16 give 8192 / 15. Fractions are cut off, so 2.9 means 2 vertices and 60 updates a
// second give 1000 / 60 = 16 ms. The liquid type is stored one lower than written. Keywords ignore
// case, and when one is repeated the last value counts.
TEST_F(ModelLiquidTest, DefaultsAndTruncatedCounts) {
    const struct {
        const char* text;
        int vertsX;
        float scaleX;
        int stepTime;
        int type;
    } cases[] = {
        {"verts_x 16", 16, 8192.0f / 15.0f, 33, 0},     {"verts_x 2.9", 2, 8192.0f, 33, 0},
        {"update_rate 60", 32, 8192.0f / 31.0f, 16, 0}, {"liquid_type 3", 32, 8192.0f / 31.0f, 33, 2},
        {"VERTS_X 4 verts_x 3", 3, 4096.0f, 33, 0},
    };
    for (const auto& c : cases) {
        vxRenderModelLiquid liquid;
        Load(liquid, c.text);
        EXPECT_FALSE(liquid.IsDefaultModel()) << c.text;
        EXPECT_EQ(c.vertsX, liquid.verts_x) << c.text;
        EXPECT_FLOAT_EQ(c.scaleX, liquid.scale_x) << c.text;
        EXPECT_EQ(c.stepTime, liquid.stepTime) << c.text;
        EXPECT_EQ(c.type, liquid.liquid_type) << c.text;
    }
}

// The minus sign is read as a token of its own. This is why "density -x" complains about 'x'
// without the sign, and why a lone minus counts as a missing value. The 1e30 case is far past the
// range of an int, so the count has to be checked before it is converted.
TEST_F(ModelLiquidTest, BadValuesGiveTheDefaultModelWithAWarning) {
    const struct {
        const char* text;
        const char* warning;
    } cases[] = {
        {"verts_x 1", "Invalid # of verts.  Using default model."},
        {"verts_y -3", "Invalid # of verts.  Using default model."},
        {"verts_x 1025", "Invalid # of verts.  Using default model."},
        {"verts_y 1e30", "Invalid # of verts.  Using default model."},
        {"liquid_type 0", "Invalid liquid_type.  Using default model."},
        {"liquid_type 4", "Invalid liquid_type.  Using default model."},
        {"update_rate 0", "Invalid update_rate.  Must be between 0 and 60.  Using default model."},
        {"update_rate 61", "Invalid update_rate.  Must be between 0 and 60.  Using default model."},
        {"seed 1\nwaves 3", "Unknown parameter 'waves'.  Using default model."},
        // Values that are not numbers warn instead of ending the map load.
        {"verts_x A", "Invalid value 'A' for 'verts_x'.  Using default model."},
        {"density -x", "Invalid value 'x' for 'density'.  Using default model."},
        {"seed", "Missing value for 'seed'.  Using default model."},
        {"drop_radius -", "Missing value for 'drop_radius'.  Using default model."},
        {"shader", "Missing value for 'shader'.  Using default model."},
        // Past float's range a value would be an infinity in the grid's size.
        {"size_x 1e39", "Value '1e39' for 'size_x' is out of range.  Using default model."},
        {"density -1e39", "Value '1e39' for 'density' is out of range.  Using default model."},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        vxRenderModelLiquid liquid;
        Load(liquid, c.text, "models/bad.liquid");
        EXPECT_TRUE(liquid.IsDefaultModel()) << c.text;
        ASSERT_FALSE(testCommon.warnings.empty()) << c.text;
        // The last warning is the one compared, and only in part, since the full text also carries
        // the file name that is checked below.
        const std::string& warning = testCommon.warnings.back();
        EXPECT_NE(std::string::npos, warning.find(c.warning)) << warning;
        EXPECT_NE(std::string::npos, warning.find("models/bad.liquid")) << warning;
        // A default model has no grid and draws nothing.
        EXPECT_EQ(nullptr, AtTime(liquid, 100)) << c.text;
    }
    vxRenderModelLiquid missing;
    missing.InitFromFile("models/none.liquid");
    EXPECT_TRUE(missing.IsDefaultModel());
}

TEST_F(ModelLiquidTest, FailedReloadDropsTheOldGrid) {
    vxRenderModelLiquid liquid;
    Load(liquid, "verts_x 4 verts_y 4");
    delete AtTime(liquid, 50);
    // The new count is read before the bad type: the 4 x 4 grid must not be drawn as 16 x 4.
    Load(liquid, "verts_x 16 liquid_type 9");
    EXPECT_TRUE(liquid.IsDefaultModel());
    EXPECT_EQ(nullptr, AtTime(liquid, 100));
    // The vertex list has to be emptied as well, since its 16 old entries would no longer fit the
    // new count. The Reset that follows must also cope with a liquid that has no grid.
    EXPECT_EQ(0, liquid.verts.Num());
    liquid.Reset();
}

TEST_F(ModelLiquidTest, DropTouchesOnlyInnerCellsShortOfTheRadius) {
    vxRenderModelLiquid liquid;
    Load(liquid, "verts_x 12 verts_y 12 drop_height 1");
    std::vector<float> page(12 * 12, 0.0f);
    // The radius is 4 cells. Columns would start at 2 - 4 = -2 but are held at 1, as the border is
    // never written, and end at 5, just short of 2 + 4. Rows run from 2 to 9 in the same way. The
    // drop goes into a page owned by the test, so nothing else can have changed it.
    liquid.WaterDrop(2, 6, page.data());
    for (int y = 0; y < 12; y++) {
        for (int x = 0; x < 12; x++) {
            const float v = page[y * 12 + x];
            const bool reachable = x >= 1 && x <= 5 && y >= 2 && y <= 9;
            if (!reachable) {
                EXPECT_EQ(0.0f, v) << x << "," << y;
            }
        }
    }
    // With a drop height of 1 the centre is the bare peak of the curve. The cell two columns
    // further on is half of the radius away.
    EXPECT_FLOAT_EQ(1.0f, page[6 * 12 + 2]);
    EXPECT_GT(page[6 * 12 + 1], 0.0f);
    EXPECT_GT(page[6 * 12 + 5], 0.0f);
    // Half the radius out: cos(pi / 4) through the polynomial.
    EXPECT_NEAR(std::cos(0.25 * M_PI), page[6 * 12 + 4], 1e-4);
}

// Squaring the first radius overflows an int, the second is negative and the third would divide by
// zero, yet all three files load as real liquids. The limits therefore have to hold while the
// drops are made.
TEST_F(ModelLiquidTest, HugeRadiusNeverWritesOutsideTheGrid) {
    for (const char* text : {"verts_x 4 verts_y 4 drop_radius 2000000000", "verts_x 4 verts_y 4 drop_radius - 7",
                             "verts_x 4 verts_y 4 drop_radius 0"}) {
        vxRenderModelLiquid liquid;
        Load(liquid, text);
        ASSERT_FALSE(liquid.IsDefaultModel());
        for (int t = 0; t < 5; t++) {
            liquid.Update();
        }
        // Two pages of 4 x 4 values lie one after the other in pages, so this covers both.
        for (int i = 0; i < 2 * 16; i++) {
            EXPECT_TRUE(std::isfinite(liquid.pages[i])) << text;
        }
    }
}

TEST_F(ModelLiquidTest, SameSeedAndTimesGiveTheSameSurface) {
    vxRenderModelLiquid a;
    vxRenderModelLiquid b;
    Load(a, Fixture("pond.liquid"));
    Load(b, Fixture("pond.liquid"));
    std::vector<float> first;
    // The times are part of the input: a long gap such as 500 to 1234 skips steps, so the replay
    // after Reset has to ask for the same times in the same order.
    for (int ms : {0, 40, 70, 500, 1234}) {
        vxRenderModel* ma = AtTime(a, ms);
        vxRenderModel* mb = AtTime(b, ms);
        ASSERT_NE(nullptr, ma);
        const triSurf_t* ta = ma->Surface(0)->geometry;
        const triSurf_t* tb = mb->Surface(0)->geometry;
        ASSERT_EQ(ta->numVerts, tb->numVerts);
        for (int i = 0; i < ta->numVerts; i++) {
            EXPECT_EQ(ta->verts[i].position.z, tb->verts[i].position.z);
        }
        if (ms == 1234) {
            for (int i = 0; i < ta->numVerts; i++) {
                first.push_back(ta->verts[i].position.z);
            }
        }
        delete ma;
        delete mb;
    }
    // Reset replays the same drops.
    a.Reset();
    for (int ms : {0, 40, 70, 500, 1234}) {
        vxRenderModel* m = AtTime(a, ms);
        if (ms == 1234) {
            const triSurf_t* t = m->Surface(0)->geometry;
            for (int i = 0; i < t->numVerts; i++) {
                EXPECT_EQ(first[i], t->verts[i].position.z);
            }
        }
        delete m;
    }
    // Without this check two flat surfaces would also count as equal, and the test could pass with
    // no drop made.
    bool moved = false;
    for (float z : first) {
        moved = moved || z != 0.0f;
    }
    EXPECT_TRUE(moved);
}

TEST_F(ModelLiquidTest, FarViewRunsFiveStepsAndInterpolates) {
    vxRenderModelLiquid liquid;
    Load(liquid, "verts_x 6 verts_y 6 update_rate 10");
    ASSERT_EQ(100, liquid.stepTime);
    // At 100 ms a step the view is 1000 steps ahead. The clock jumps to 99500 and five steps bring
    // it to 100000, so a long pause costs no more than a short one.
    delete AtTime(liquid, 100000);
    // 1000 steps ahead: the simulation jumps to 5 steps behind and runs those.
    EXPECT_EQ(100000, liquid.time);

    // Between two steps the surface blends the two newest pages; lerp 0 is the previous page.
    vxRenderModel* m = AtTime(liquid, 100000);
    const triSurf_t* tri = m->Surface(0)->geometry;
    for (int i = 0; i < 36; i++) {
        EXPECT_EQ(liquid.page2[i], tri->verts[i].position.z);
    }
    delete m;
    // 50 ms is half a step, so both pages weigh 0.5. No new step is due before 100100, which is
    // why the time below is unchanged.
    m = AtTime(liquid, 100050);
    tri = m->Surface(0)->geometry;
    for (int i = 0; i < 36; i++) {
        EXPECT_FLOAT_EQ(liquid.page1[i] * 0.5f + 0.5f * liquid.page2[i], tri->verts[i].position.z);
    }
    EXPECT_EQ(100000, liquid.time);
    // A 6 x 6 grid has 5 * 5 cells with two triangles each, so 6 indexes a cell and 150 in total.
    EXPECT_EQ(6 * 5 * 5, tri->numIndexes);
    delete m;
}

}  // namespace
