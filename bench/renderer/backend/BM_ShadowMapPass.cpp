// The shadow-map pass of a spot light on llvmpipe: a 64 x 64 grid of caster quads (8,192
// triangles) across the light's volume rendered by RB_ShadowMapPass into its 1024 x 1024 map,
// against a minimal peer drawing the same casters depth-only (one position-only program, colour
// writes off) into the same frame buffer after clearing its depth. Each iteration ends with
// glFinish. _still is what a frame pays for a still light whose map already holds its casters:
// the check that the passes would draw the same, with no pass drawn. _moved is a point light's
// kept cube side where two small casters in opposite corners move every frame in front of a
// wall: drawn again only about each of them, against the peer drawing the side whole.
// Bar: on the shipped map at 640 x 480 (llvmpipe, 2 threads, r_finish 1) the shadow-mapped
// frame within 2x of the stencil frame (ambitious 1.2x); a still light draws no pass at all.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/renderer/BenchStart.h"
#include "renderer/Image.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/FrameBuffer.h"
#include "renderer/backend/GLSLProgram.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

namespace {

const int GRID = 64;
const int LOD = 1;
const int EDGE = 1024;
const GLenum VERTEX_SHADER = 0x8B31, FRAGMENT_SHADER = 0x8B30;

struct casters_t {
    std::vector<float> verts;
    std::vector<int32_t> indexes;
    triSurf_t tri = {};
    viewEntity_t space = {};
    drawSurf_t surf = {};
    viewLight_t light = {};
    viewDef_t view = {};
    GLuint fillProgram = 0;
    GLint fillMVP = -1;
} * casters;

// Quads in the light's texture space, tilted so that depth varies across each one.
void BuildCasters() {
    casters_t& c = *casters;
    for (int j = 0; j <= GRID; j++) {
        for (int i = 0; i <= GRID; i++) {
            const float s = i / static_cast<float>(GRID), t = j / static_cast<float>(GRID);
            const float v[4] = {s, t, 0.3f + 0.4f * s * t, 1.0f};
            c.verts.insert(c.verts.end(), v, v + 4);
        }
    }
    for (int j = 0; j < GRID; j++) {
        for (int i = 0; i < GRID; i++) {
            const int a = j * (GRID + 1) + i, b = a + 1, d = a + GRID + 1, e = d + 1;
            const int32_t quad[6] = {a, b, e, a, e, d};
            c.indexes.insert(c.indexes.end(), quad, quad + 6);
        }
    }
    c.tri.numVerts = (GRID + 1) * (GRID + 1);
    c.tri.numIndexes = static_cast<int>(c.indexes.size());
    c.tri.indexes = c.indexes.data();
    vertexCache.Alloc(c.verts.data(), static_cast<int>(c.verts.size() * sizeof(float)), &c.tri.shadowCache);
    for (int i = 0; i < 4; i++) {
        c.space.modelMatrix[i * 5] = 1.0f;
        c.light.shadowMatrix[i * 5] = 1.0f;
    }
    c.surf.geometry = &c.tri;
    c.surf.viewEntity = &c.space;
    c.light.shadowLod = LOD;
    c.light.lightOrigin = vxVec3(0.5f, 0.5f, -1.0f);
    c.view.viewport.x2 = glConfig.vidWidth - 1;
    c.view.viewport.y2 = glConfig.vidHeight - 1;
    c.view.scissor = c.view.viewport;
}

bool LoadFillProgram() {
    const char vs[] =
        "#version 100\nattribute vec4 attr_Vertex;\nuniform mat4 u_mvp;\n"
        "void main() { gl_Position = u_mvp * attr_Vertex; }\n";
    const char fs[] = "#version 100\nvoid main() { gl_FragColor = vec4(1.0); }\n";
    const GLuint program = qgl.CreateProgram();
    qgl.AttachShader(program, R_CreateShader(VERTEX_SHADER, vs));
    qgl.AttachShader(program, R_CreateShader(FRAGMENT_SHADER, fs));
    qgl.BindAttribLocation(program, GLSL_ATTR_VERTEX, "attr_Vertex");
    qgl.LinkProgram(program);
    casters->fillProgram = program;
    casters->fillMVP = qgl.GetUniformLocation(program, "u_mvp");
    return casters->fillMVP != -1 && qgl.GetError() == GL_NO_ERROR;
}

bool StartGL() {
    static int started = -1;
    if (started >= 0) {
        return started == 1;
    }
    started = 0;
    if (!Bench_StartRenderSystem()) {
        return false;
    }
    casters = new casters_t;
    R_LinkPendingGLSLPrograms();
    if (!glConfig.allowGLSLPath || !shadowMapFrameBuffers[LOD] || !LoadFillProgram()) {
        return false;
    }
    BuildCasters();
    RB_SetDefaultGLState();
    backEnd.currentView = &casters->view;
    backEnd.currentLight = &casters->light;
    started = 1;
    return true;
}

// The depth-only peer: the same frame buffer and map attachments, the same casters and matrix.
void DrawFill() {
    char name[32];
    snprintf(name, sizeof(name), "_shadowMapDepth%d_%d", LOD, EDGE);
    vxImage* depth = imageManager->GetImage(name);
    Framebuffer* fb = shadowMapFrameBuffers[LOD];
    fb->Bind();
    fb->AttachImageDepth(depth);
    qgl.Viewport(0, 0, EDGE, EDGE);
    qgl.Scissor(0, 0, EDGE, EDGE);
    GL_State(0);
    qgl.Clear(GL_DEPTH_BUFFER_BIT);
    GL_State(GLSTATE_COLORMASK | GLSTATE_ALPHAMASK);
    GL_Cull(CT_TWO_SIDED);
    qgl.UseProgram(casters->fillProgram);
    // [0,1] texture space onto clip space.
    const float mvp[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, -1, -1, -1, 1};
    qgl.UniformMatrix4fv(casters->fillMVP, 1, GL_FALSE, mvp);
    qgl.EnableVertexAttribArray(GLSL_ATTR_VERTEX);
    qgl.VertexAttribPointer(GLSL_ATTR_VERTEX, 4, GL_FLOAT, GL_FALSE, 16,
                            vertexCache.Position(casters->tri.shadowCache));
    RB_DrawElementsWithCounters(&casters->tri);
    qgl.DisableVertexAttribArray(GLSL_ATTR_VERTEX);
    qgl.UseProgram(0);
    Framebuffer::BindNull();
    GL_State(0);
}

void BM_ShadowMapPass_ours(benchmark::State& state) {
    if (!StartGL()) {
        state.SkipWithError("no GL context with the GLSL path and shadow-map frame buffers");
        return;
    }
    for (auto _ : state) {
        RB_ShadowMapPass(&casters->surf, -1, true);
        qgl.Finish();
    }
    state.counters["triangles"] = casters->tri.numIndexes / 3;
}
BENCHMARK(BM_ShadowMapPass_ours)->Unit(benchmark::kMillisecond);

void BM_ShadowMapPass_still(benchmark::State& state) {
    if (!StartGL()) {
        state.SkipWithError("no GL context with the GLSL path and shadow-map frame buffers");
        return;
    }
    const bool skipped[6] = {};
    casters->light.shadowsAll = &casters->surf;
    uint64_t signatures[6];
    RB_ShadowMapSignatures(&casters->light, -1, -1, skipped, signatures);
    RB_ShadowMapPass(&casters->surf, -1, true);
    RB_ShadowMapSideRemember(&casters->light, -1, signatures[0]);
    for (auto _ : state) {
        RB_ShadowMapSignatures(&casters->light, -1, -1, skipped, signatures);
        if (!RB_ShadowMapSideHolds(&casters->light, -1, signatures[0])) {
            RB_ShadowMapPass(&casters->surf, -1, true);
        }
        qgl.Finish();
    }
    casters->light.shadowsAll = nullptr;
    state.counters["triangles"] = casters->tri.numIndexes / 3;
}
BENCHMARK(BM_ShadowMapPass_still)->Unit(benchmark::kMillisecond);

void BM_ShadowMapPass_fill(benchmark::State& state) {
    if (!StartGL()) {
        state.SkipWithError("no GL context with the GLSL path and shadow-map frame buffers");
        return;
    }
    for (auto _ : state) {
        DrawFill();
        qgl.Finish();
    }
    state.counters["triangles"] = casters->tri.numIndexes / 3;
}
BENCHMARK(BM_ShadowMapPass_fill)->Unit(benchmark::kMillisecond);

// A point light before a wall across its +X side, and two small casters in opposite corners.
struct movedScene_t {
    triSurf_t tris[3] = {};
    viewEntity_t spaces[3] = {};
    drawSurf_t surfs[3] = {};
    viewLight_t light = {};
} * moved;

void BuildMoved() {
    moved = new movedScene_t;
    const float quads[3][4][4] = {
        {{60, -100, -100, 1}, {60, 100, -100, 1}, {60, 100, 100, 1}, {60, -100, 100, 1}},
        {{40, -28, -28, 1}, {40, -20, -28, 1}, {40, -20, -20, 1}, {40, -28, -20, 1}},
        {{40, 18, 18, 1}, {40, 26, 18, 1}, {40, 26, 26, 1}, {40, 18, 26, 1}},
    };
    static int32_t quadIndexes[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 3; i++) {
        triSurf_t& tri = moved->tris[i];
        tri.numVerts = 4;
        tri.numIndexes = 6;
        tri.indexes = quadIndexes;
        vertexCache.Alloc(quads[i], sizeof(quads[i]), &tri.shadowCache);
        tri.casterBounds = vxBounds(vxVec3(quads[i][0][0], quads[i][0][1], quads[i][0][2]),
                                    vxVec3(quads[i][2][0], quads[i][2][1], quads[i][2][2]));
        tri.hasCasterBounds = true;
        for (int k = 0; k < 4; k++) {
            moved->spaces[i].modelMatrix[k * 5] = 1.0f;
        }
        moved->surfs[i].geometry = &tri;
        moved->surfs[i].viewEntity = &moved->spaces[i];
        moved->surfs[i].nextInChain = i < 2 ? &moved->surfs[i + 1] : nullptr;
    }
    moved->light.lightIsPoint = true;
    moved->light.lightOrigin = vxVec3(10, 0, 0);
    moved->light.shadowLod = LOD;
    moved->light.shadowsAll = &moved->surfs[0];
}

// One frame of the +X side with both small casters a little further along; whether it was
// drawn only about them.
bool DrawMovedFrame(bool whole, int frame) {
    const bool skipped[6] = {};
    uint64_t signatures[6];
    for (int i = 1; i < 3; i++) {
        moved->spaces[i].modelMatrix[13] = static_cast<float>(frame % 8);
    }
    backEnd.currentLight = &moved->light;
    RB_ShadowMapSignatures(&moved->light, 0, 0, skipped, signatures);
    shadowTexelRects_t rects;
    const bool partly = !whole && RB_ShadowMapSideChangedRects(&moved->light, 0, &rects);
    if (partly) {
        RB_ShadowMapPass(moved->light.shadowsAll, 0, true, rects);
    } else {
        RB_ShadowMapPass(moved->light.shadowsAll, 0, true);
    }
    RB_ShadowMapSideRemember(&moved->light, 0, signatures[0]);
    backEnd.currentLight = &casters->light;
    return partly;
}

void MovedBenchmark(benchmark::State& state, bool whole) {
    if (!StartGL()) {
        state.SkipWithError("no GL context with the GLSL path and shadow-map frame buffers");
        return;
    }
    if (!moved) {
        BuildMoved();
    }
    RB_ForgetShadowMaps();
    // The first frame may make the map's textures, which the second draws whole again; the
    // next ones as timed, so that the rasteriser has built its code for them.
    int frame = 0;
    DrawMovedFrame(true, frame++);
    DrawMovedFrame(true, frame++);
    for (int i = 0; i < 4; i++) {
        DrawMovedFrame(whole, frame++);
    }
    qgl.Finish();
    int partly = 0;
    for (auto _ : state) {
        partly += DrawMovedFrame(whole, frame++) ? 1 : 0;
        qgl.Finish();
    }
    state.counters["partly"] = benchmark::Counter(partly, benchmark::Counter::kAvgIterations);
    RB_ForgetShadowMaps();
}

void BM_ShadowMapPass_moved_ours(benchmark::State& state) { MovedBenchmark(state, false); }
BENCHMARK(BM_ShadowMapPass_moved_ours)->Unit(benchmark::kMillisecond);

void BM_ShadowMapPass_moved_whole(benchmark::State& state) { MovedBenchmark(state, true); }
BENCHMARK(BM_ShadowMapPass_moved_whole)->Unit(benchmark::kMillisecond);

}  // namespace
