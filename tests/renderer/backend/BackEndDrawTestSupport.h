// A hand-built view for the back end's drawing tests: a 640 x 480 viewport whose projection and
// world model-view are identity, so model coordinates in [-1, 1] are clip coordinates, and
// triangle surfaces made of flat quads in that space.
#ifndef VX_TESTS_RENDERER_BACKEND_BACKENDDRAWTESTSUPPORT_H
#define VX_TESTS_RENDERER_BACKEND_BACKENDDRAWTESTSUPPORT_H

#include <cstring>
#include <vector>

#include "core/geometry/DrawVert.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommon.h"
#include "tests/renderer/RenderSystemFixture.h"

inline void SetIdentity(float m[16]) {
    memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// A quad from (x1, y1) to (x2, y2) at depth z as two triangles, clockwise as the engine's front
// faces are: the first covers the corner (x1, y1), the second the corner (x2, y2).
struct testQuad_t {
    vxDrawVert verts[4];
    int32_t indexes[6] = {0, 2, 1, 2, 3, 1};
    triSurf_t tri;

    testQuad_t(float x1, float y1, float x2, float y2, float z) {
        memset(static_cast<void*>(verts), 0, sizeof(verts));
        const float xs[4] = {x1, x2, x1, x2};
        const float ys[4] = {y1, y1, y2, y2};
        for (int i = 0; i < 4; i++) {
            verts[i].position.Set(xs[i], ys[i], z);
            verts[i].texCoord.Set(i & 1 ? 1.0f : 0.0f, i & 2 ? 1.0f : 0.0f);
            for (unsigned char& c : verts[i].color) {
                c = 255;
            }
        }
        memset(static_cast<void*>(&tri), 0, sizeof(tri));
        tri.numVerts = 4;
        tri.verts = verts;
        tri.numIndexes = 6;
        tri.indexes = indexes;
    }
    testQuad_t(const testQuad_t&) = delete;
    testQuad_t& operator=(const testQuad_t&) = delete;
    // The vertices as a frame temporary, as the front end leaves them.
    void Cache() { tri.ambientCache = vertexCache.AllocFrameTemp(verts, sizeof(verts)); }
};

class BackEndDrawFixture : public RenderSystemTest {
protected:
    void SetUp() override {
        RenderSystemTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        memset(static_cast<void*>(&view), 0, sizeof(view));
        view.viewport = {0, 0, 639, 479, 0.0f, 1.0f};
        view.scissor = {0, 0, 639, 479, 0.0f, 1.0f};
        SetIdentity(view.projectionMatrix);
        SetIdentity(view.worldEntity.modelMatrix);
        SetIdentity(view.worldEntity.modelViewMatrix);
        RB_SetDefaultGLState();
        backEnd.currentView = &view;
        backEnd.counters = backEndState_t::counters_t();
        qgl.MatrixMode(GL_PROJECTION);
        qgl.LoadMatrixf(view.projectionMatrix);
        qgl.MatrixMode(GL_MODELVIEW);
        qgl.LoadMatrixf(view.worldEntity.modelViewMatrix);
        qgl.Viewport(0, 0, 640, 480);
        qgl.Disable(GL_SCISSOR_TEST);
        qgl.ClearColor(0, 0, 0, 1);
        qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        qgl.Disable(GL_DEPTH_TEST);
        GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
        GL_Cull(CT_TWO_SIDED);
    }
    void TearDown() override {
        for (const char* name : {"r_singleTriangle", "r_useIndexBuffers"}) {
            cvarSystem->SetCVarString(name, "0");
        }
        cvarSystem->SetCVarString("r_useScissor", "1");
        backEnd.currentView = nullptr;
        RenderSystemTest::TearDown();
    }
    // Pixel (x, y) of the back buffer, y up.
    static std::vector<unsigned char> Pixel(int x, int y) {
        std::vector<unsigned char> p(4);
        qgl.ReadBuffer(GL_BACK);
        qgl.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }
    drawSurf_t MakeSurf(const triSurf_t* tri, const viewEntity_t* entity) {
        drawSurf_t s;
        memset(static_cast<void*>(&s), 0, sizeof(s));
        s.geometry = tri;
        s.viewEntity = entity;
        s.scissor = view.scissor;
        return s;
    }

    viewDef_t view;
};

#endif
