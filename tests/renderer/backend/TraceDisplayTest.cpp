// The eye-trace display: the grown outline of one triangle on its own, then on llvmpipe the
// tint, bounds and hit box over the surfaces a trace from the view's eye touches, with and
// without the thick trace's grown triangles.
#include <cmath>
#include <memory>
#include <vector>

#include "core/simd/Simd.h"
#include "renderer/Image.h"
#include "renderer/backend/TraceDisplay.h"
#include "tests/renderer/backend/DebugToolsTestSupport.h"

namespace {

using namespace debugToolsTest;

// The plane of p0, p1, p2 and the distance of a point from it.
float DistanceFromPlane(const vxVec3& p0, const vxVec3& p1, const vxVec3& p2, const vxVec3& point) {
    vxVec3 n = (p1 - p0).Cross(p2 - p0);
    n.Normalize();
    return n * (point - p0);
}

TEST(TraceDisplayMaths, ExpandedTriangleIsGrownByTheRadiusAroundEachCornerAndOnlyWhenFacingTheEye) {
    const vxVec3 p[3] = {vxVec3(0, 0, 0), vxVec3(0, 10, 0), vxVec3(10, 0, 0)};
    struct loopCase_t {
        vxVec3 eye;
        int points;
    };
    // Clockwise seen from +z: the triangle faces an eye above it.
    const loopCase_t cases[] = {
        {vxVec3(3, 3, 50), EXPANDED_TRI_POINTS},
        {vxVec3(-100, 40, 1), EXPANDED_TRI_POINTS},
        {vxVec3(3, 3, -50), 0},
        {vxVec3(3, 3, -0.5f), 0},
    };
    for (const loopCase_t& c : cases) {
        SCOPED_TRACE(testing::Message() << "eye z " << c.eye.z);
        vxVec3 loop[EXPANDED_TRI_POINTS];
        const int count = R_ExpandedTriangleLoop(p[0], p[1], p[2], 2.0f, c.eye, loop);
        ASSERT_EQ(count, c.points);
        for (int i = 0; i < count; i++) {
            const vxVec3& corner = p[(i / 5 + 1) % 3];
            EXPECT_NEAR((loop[i] - corner).Length(), 2.0f, 1e-3f) << "point " << i;
            EXPECT_NEAR(DistanceFromPlane(p[0], p[1], p[2], loop[i]), 0.0f, 1e-4f) << "in the plane";
            // Outside the triangle: beyond at least one of its edges.
            const bool inside = loop[i].x > 0.0f && loop[i].y > 0.0f && loop[i].x + loop[i].y < 10.0f;
            EXPECT_FALSE(inside) << "point " << i;
        }
        if (count > 0) {
            // Each corner's run goes from one edge's normal to the next: at p1 from -x to +x+y.
            EXPECT_NEAR(loop[0].x, -2.0f, 1e-3f);
            EXPECT_NEAR(loop[0].y, 10.0f, 1e-3f);
            EXPECT_NEAR(loop[4].x - p[1].x, loop[4].y - p[1].y, 1e-3f);
        }
    }
}

class TraceDisplayTest : public DebugToolsFixture {
protected:
    // Model units of 100 to a clip unit: the 2-unit hit box spans a few pixels.
    void SetUp() override {
        DebugToolsFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (!imageManager->whiteImage) {
            imageManager->Init();
        }
        scaled = entity;
        SetIdentity(scaled.modelViewMatrix);
        for (int i = 0; i < 3; i++) {
            scaled.modelViewMatrix[i * 5] = 0.01f;
        }
        // The fixture's quads face +z: the eye looks down on them from there.
        view.renderView.viewOrigin.Set(0, 0, 1000);
        view.renderView.viewAxis[0].Set(0, 0, -1);
    }
    void TearDown() override {
        cvarSystem->SetCVarString("r_showTrace", "0");
        DebugToolsFixture::TearDown();
    }
    // A quad from (x1, y1) to (x2, y2) in model units at z = 0, with its bounds and face planes.
    struct traceQuad_t {
        testQuad_t quad;
        vxPlane planes[2];
        traceQuad_t(float x1, float y1, float x2, float y2) : quad(x1, y1, x2, y2, 0.0f) {
            quad.tri.bounds = vxBounds(vxVec3(x1, y1, 0), vxVec3(x2, y2, 0));
            simdProcessor->DeriveTriPlanes(planes, quad.verts, 4, quad.indexes, 6);
            quad.tri.facePlanes = planes;
            quad.tri.facePlanesDerived = true;
        }
    };
    drawSurf_t* AddScaled(const triSurf_t* tri) {
        drawSurf_t* s = Add(tri);
        s->viewEntity = &scaled;
        return s;
    }
    // Model (x, y) to pixels.
    static int PixelX(float x) { return static_cast<int>(320.0f + x * 3.2f); }
    static int PixelY(float y) { return static_cast<int>(240.0f + y * 2.4f); }

    viewEntity_t scaled;
};

TEST_F(TraceDisplayTest, SurfacesOnTheTraceAreTintedBoxedAndTheHitMarked) {
    traceQuad_t hit(-50, -50, 50, 50);
    traceQuad_t away(60, -20, 90, 20);  // bounds the trace misses
    testQuad_t empty(-1, -1, 1, 1, 0);
    empty.tri.verts = nullptr;
    empty.tri.bounds = vxBounds(vxVec3(-100, -100, -100), vxVec3(100, 100, 100));
    AddScaled(&empty.tri);
    AddScaled(&hit.quad.tri);
    AddScaled(&away.quad.tri);
    struct traceCase_t {
        const char* value;
        bool grown;
    };
    for (const traceCase_t& c : {traceCase_t{"1", false}, traceCase_t{"2", true}}) {
        SCOPED_TRACE(c.value);
        qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        cvarSystem->SetCVarString("r_showTrace", c.value);
        backEnd.counters = backEndState_t::counters_t();
        RunTools();
        const std::vector<unsigned char> frame = Frame();
        const unsigned char* tint = &frame[(PixelY(-30) * WIDTH + PixelX(30)) * 4];
        EXPECT_NEAR(tint[0], 64, 1) << "a quarter of red";
        EXPECT_EQ(tint[1], 0);
        EXPECT_EQ(frame[(PixelY(0) * WIDTH + PixelX(75)) * 4], 0) << "the surface off the trace";
        EXPECT_TRUE(ColourNear(frame, PixelX(-50), PixelY(20), 255, 255, 255)) << "bounds";
        EXPECT_TRUE(ColourNear(frame, PixelX(1), PixelY(0), 255, 255, 255)) << "hit box side";
        EXPECT_TRUE(ColourNear(frame, PixelX(0), PixelY(1), 255, 255, 255)) << "hit box side";
        EXPECT_FALSE(ColourNear(frame, PixelX(5), PixelY(5), 255, 255, 255)) << "outside the hit box";
        // The thick trace grows the triangles by 5 units: outside the quad's sides.
        EXPECT_EQ(ColourNear(frame, PixelX(55), PixelY(0), 128, 128, 255), c.grown);
        EXPECT_EQ(ColourNear(frame, PixelX(0), PixelY(-55), 128, 128, 255), c.grown);
        EXPECT_EQ(backEnd.counters.drawElements, 1) << "one surface tinted";
    }
    cvarSystem->SetCVarString("r_showTrace", "0");
    qgl.Clear(GL_COLOR_BUFFER_BIT);
    const std::vector<unsigned char> before = Frame();
    RunTools();
    EXPECT_EQ(Frame(), before) << "off";
}

TEST_F(TraceDisplayTest, ATraceThroughTheBoundsThatMissesTheTrianglesDrawsNoHitBox) {
    traceQuad_t lone(-50, -50, 50, 50);
    lone.quad.tri.numIndexes = 3;  // the half at the corner (-50, -50)
    AddScaled(&lone.quad.tri);
    view.renderView.viewOrigin.Set(30, 30, 1000);
    cvarSystem->SetCVarString("r_showTrace", "1");
    RunTools();
    const std::vector<unsigned char> frame = Frame();
    EXPECT_NEAR(frame[(PixelY(-30) * WIDTH + PixelX(-30)) * 4], 64, 1) << "tinted all the same";
    EXPECT_TRUE(ColourNear(frame, PixelX(50), PixelY(20), 255, 255, 255)) << "bounds";
    int white, stray;
    std::vector<segment_t> sides;
    const float x1 = static_cast<float>(PixelX(-50)), x2 = static_cast<float>(PixelX(50));
    const float y1 = static_cast<float>(PixelY(-50)), y2 = static_cast<float>(PixelY(50));
    sides = {{x1, y1, x2, y1}, {x1, y2, x2, y2}, {x1, y1, x1, y2}, {x2, y1, x2, y2}};
    CountColour(frame, 255, 255, 255, sides, white, stray);
    EXPECT_GT(white, 500);
    EXPECT_EQ(stray, 0) << "white only on the bounds: no hit box";
}

}  // namespace
