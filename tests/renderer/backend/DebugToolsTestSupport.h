// The debug overlay's test fixture: the back end's hand-built 640 x 480 view with a world
// entity, surfaces added by the test, and frame read-back with colour counts near segments.
#ifndef VX_TESTS_RENDERER_BACKEND_DEBUGTOOLSTESTSUPPORT_H
#define VX_TESTS_RENDERER_BACKEND_DEBUGTOOLSTESTSUPPORT_H

#include <cmath>
#include <memory>
#include <vector>

#include "framework/System.h"
#include "renderer/backend/BackEndGL.h"
#include "renderer/backend/DebugTables.h"
#include "renderer/world/RenderCVars.h"
#include "tests/renderer/backend/BackEndDrawTestSupport.h"
#include "tests/renderer/materials/MaterialTestSupport.h"

// Named, so that its short names stay out of the other suites' way.
namespace debugToolsTest {

const int WIDTH = 640;
const int HEIGHT = 480;

// Clip coordinates of the centre of a pixel column or row.
inline float Column(int column) { return (static_cast<float>(column) + 0.5f) / 320.0f - 1.0f; }
inline float Row(int row) { return (static_cast<float>(row) + 0.5f) / 240.0f - 1.0f; }

struct segment_t {
    float x1, y1, x2, y2;  // pixels
};

inline float DistanceToSegment(float px, float py, const segment_t& s) {
    const float dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const float lengthSqr = dx * dx + dy * dy;
    float f = lengthSqr > 0.0f ? ((px - s.x1) * dx + (py - s.y1) * dy) / lengthSqr : 0.0f;
    f = f < 0.0f ? 0.0f : f > 1.0f ? 1.0f : f;
    return std::hypot(px - (s.x1 + f * dx), py - (s.y1 + f * dy));
}

// A quad between pixel centres, drawn as the fixture's two triangles; reversed, it faces away.
struct pixelQuad_t {
    int x1, y1, x2, y2;
    testQuad_t quad;
    pixelQuad_t(int ax, int ay, int bx, int by, float z, bool reversed = false)
        : x1(ax), y1(ay), x2(bx), y2(by), quad(Column(ax), Row(ay), Column(bx), Row(by), z) {
        if (reversed) {
            const int32_t back[6] = {0, 1, 2, 2, 1, 3};
            memcpy(quad.indexes, back, sizeof(back));
        }
    }
    // The four sides and the shared diagonal, from (x1, y2) to (x2, y1).
    void Edges(std::vector<segment_t>& out) const {
        const float a = static_cast<float>(x1), b = static_cast<float>(x2);
        const float c = static_cast<float>(y1), d = static_cast<float>(y2);
        out.push_back({a, c, b, c});
        out.push_back({a, d, b, d});
        out.push_back({a, c, a, d});
        out.push_back({b, c, b, d});
        out.push_back({a, d, b, c});
    }
};

class DebugToolsFixture : public BackEndDrawFixture {
protected:
    void SetUp() override {
        BackEndDrawFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        memset(static_cast<void*>(&entity), 0, sizeof(entity));
        SetIdentity(entity.modelMatrix);
        SetIdentity(entity.modelViewMatrix);
        view.entityChain = &entity;
        // Text written along +x with up along +y, as the identity view sees the xy plane.
        view.renderView.viewAxis = vxMat3(vxVec3(0, 0, 1), vxVec3(-1, 0, 0), vxVec3(0, 1, 0));
        RB_ClearDebugLines(0);
        RB_ClearDebugText(0);
        RB_ClearDebugPolygons(0);
    }
    void TearDown() override {
        for (const char* name : {"r_showTris",
                                 "r_showEdges",
                                 "r_showNormals",
                                 "r_showViewEntitys",
                                 "r_showLights",
                                 "r_showSilhouette",
                                 "r_showTexturePolarity",
                                 "r_showTangentSpace",
                                 "r_showVertexColor",
                                 "r_showUnsmoothedTangents",
                                 "r_showTextureVectors",
                                 "r_showDominantTri",
                                 "r_debugLineDepthTest",
                                 "r_showLightCount",
                                 "r_showShadowCount",
                                 "r_showOverDraw",
                                 "r_showDepth",
                                 "r_showIntensity",
                                 "r_testGamma",
                                 "r_testGammaBias",
                                 "r_showPortals",
                                 "r_showTrace"}) {
            cvarSystem->SetCVarString(name, "0");
        }
        multithreadActive = false;
        RB_ClearDebugLines(0);
        BackEndDrawFixture::TearDown();
    }
    drawSurf_t* Add(const triSurf_t* tri) {
        surfs.emplace_back(new drawSurf_t(MakeSurf(tri, &view.worldEntity)));
        drawSurf_t* s = surfs.back().get();
        s->material = whiteMaterial;
        list.push_back(s);
        return s;
    }
    // Fills a quad in grey, writing depth, as the view's own passes would have.
    static void Fill(const testQuad_t& q, float grey) {
        qgl.Enable(GL_DEPTH_TEST);
        GL_State(0);
        GL_Cull(CT_TWO_SIDED);
        qgl.Color4f(grey, grey, grey, 1);
        RB_DrawTrianglesImmediate(&q.tri);
    }
    // The tools as the view drawing leaves the state for them: depth test on, front faces.
    void RunTools() {
        GL_Cull(CT_FRONT_SIDED);
        qgl.Enable(GL_DEPTH_TEST);
        RB_RenderDebugTools(list.data(), static_cast<int>(list.size()));
    }
    static std::vector<unsigned char> Frame() {
        std::vector<unsigned char> p(WIDTH * HEIGHT * 4);
        qgl.ReadBuffer(GL_BACK);
        qgl.ReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
    // Pixels of exactly this colour: how many, and how many lie further than 1.5 pixels from
    // every segment given.
    static void CountColour(const std::vector<unsigned char>& frame, int r, int g, int b,
                            const std::vector<segment_t>& allowed, int& count, int& stray) {
        count = stray = 0;
        for (int y = 0; y < HEIGHT; y++) {
            for (int x = 0; x < WIDTH; x++) {
                const unsigned char* p = &frame[(y * WIDTH + x) * 4];
                if (p[0] != r || p[1] != g || p[2] != b) {
                    continue;
                }
                count++;
                bool near = false;
                for (const segment_t& s : allowed) {
                    near = near || DistanceToSegment(static_cast<float>(x), static_cast<float>(y), s) <= 1.5f;
                }
                stray += near ? 0 : 1;
            }
        }
    }
    // Whether a pixel of this colour lies within one pixel of (x, y).
    static bool ColourNear(const std::vector<unsigned char>& frame, int x, int y, int r, int g, int b) {
        for (int dy = -1; dy <= 1; dy++) {
            for (int dx = -1; dx <= 1; dx++) {
                const unsigned char* p = &frame[((y + dy) * WIDTH + x + dx) * 4];
                if (p[0] == r && p[1] == g && p[2] == b) {
                    return true;
                }
            }
        }
        return false;
    }

    viewEntity_t entity;
    std::vector<std::unique_ptr<drawSurf_t>> surfs;
    std::vector<drawSurf_t*> list;
};

}  // namespace debugToolsTest

#endif
