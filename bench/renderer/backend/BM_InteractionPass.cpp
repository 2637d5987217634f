// A full-screen interaction pass at 1024 x 768 on llvmpipe: one point light over a flat quad
// drawn by RB_ARB2_DrawInteractions with the shipped interaction programs, against a minimal
// ARB program pair drawing the same fragments (counted with an occlusion query) with the same
// blend and depth test; and the same frame through the GLSL interaction programs beside ARB2. GL comes up through the
// render system's own start-up, which compiles the programs; the depth buffer is filled once. Each iteration ends with
// glFinish.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cstring>

#include "bench/renderer/BenchStart.h"
#include "core/geometry/DrawVert.h"
#include "renderer/Image.h"
#include "renderer/Material.h"
#include "renderer/backend/ARBProgram.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

namespace {

const int W = benchRenderWidth, H = benchRenderHeight;

struct benchGL_t {
    void(APIENTRY* BindProgramARB)(GLenum, GLuint);
    void(APIENTRY* ProgramStringARB)(GLenum, GLenum, GLsizei, const void*);
    void(APIENTRY* VertexPointer)(GLint, GLenum, GLsizei, const void*);
    void(APIENTRY* DrawElements)(GLenum, GLsizei, GLenum, const void*);
    void(APIENTRY* GenQueries)(GLsizei, GLuint*);
    void(APIENTRY* BeginQuery)(GLenum, GLuint);
    void(APIENTRY* EndQuery)(GLenum);
    void(APIENTRY* GetQueryObjectuiv)(GLuint, GLenum, GLuint*);
} gl;

template <typename T>
bool Fetch(T& entry, const char* name) {
    entry = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    return entry != nullptr;
}

const GLenum VERTEX_PROGRAM = 0x8620, FRAGMENT_PROGRAM = 0x8804, SAMPLES_PASSED = 0x8914, QUERY_RESULT = 0x8866;
// Identifiers the table does not hand out; a program name belongs to one target.
const GLuint FILL_VERTEX_PROGRAM = 190, FILL_FRAGMENT_PROGRAM = 191;

struct scene_t {
    vxDrawVert verts[4];
    int32_t indexes[6] = {0, 1, 2, 0, 2, 3};
    triSurf_t tri = {};
    materialStage_t stages[2];
    materialStage_t lightStage;
    vxMaterial surfaceMaterial, lightMaterial;
    float registers[4] = {0, 1, 0, 0};
    viewEntity_t space = {};
    drawSurf_t surf = {};
    viewLight_t light = {};
    viewDef_t view = {};
    GLuint ourFragments = 0;
    GLuint fillFragments = 0;
} * scene;

vxScreenRect FullScreen() {
    vxScreenRect r;
    r.Clear();
    r.x1 = r.y1 = 0;
    r.x2 = W - 1;
    r.y2 = H - 1;
    return r;
}

void BuildScene() {
    scene_t& s = *scene;
    const float x = W / 2.0f, y = H / 2.0f;
    const float corners[4][2] = {{-x, -y}, {x, -y}, {x, y}, {-x, y}};
    for (int i = 0; i < 4; i++) {
        vxDrawVert& v = s.verts[i];
        memset(static_cast<void*>(&v), 0, sizeof(v));
        v.position = vxVec3(corners[i][0], corners[i][1], 0);
        v.texCoord = vxVec2(i == 1 || i == 2 ? 4.0f : 0.0f, i >= 2 ? 3.0f : 0.0f);
        v.normal = vxVec3(0, 0, 1);
        v.tangents[0] = vxVec3(1, 0, 0);
        v.tangents[1] = vxVec3(0, 1, 0);
        memset(v.color, 255, 4);
    }
    s.tri.numVerts = 4;
    s.tri.verts = s.verts;
    s.tri.numIndexes = 6;
    s.tri.indexes = s.indexes;
    vertexCache.Alloc(s.verts, sizeof(s.verts), &s.tri.ambientCache);

    s.stages[0].lighting = LIGHTING_BUMP;
    s.stages[0].texture.image = imageManager->flatNormalMap;
    s.stages[1].lighting = LIGHTING_DIFFUSE;
    s.stages[1].texture.image = imageManager->whiteImage;
    for (materialStage_t& stage : s.stages) {
        stage.conditionRegister = 1;
        for (int& c : stage.color) {
            c = 1;
        }
    }
    s.surfaceMaterial.stages = s.stages;
    s.surfaceMaterial.numStages = 2;
    s.lightStage.conditionRegister = 1;
    for (int& c : s.lightStage.color) {
        c = 1;
    }
    s.lightStage.texture.image = imageManager->whiteImage;
    s.lightMaterial.stages = &s.lightStage;
    s.lightMaterial.numStages = 1;

    for (int i = 0; i < 16; i++) {
        s.space.modelMatrix[i] = s.space.modelViewMatrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    s.surf.geometry = &s.tri;
    s.surf.viewEntity = &s.space;
    s.surf.material = &s.surfaceMaterial;
    s.surf.registers = s.registers;
    s.surf.scissor = FullScreen();

    const float radius = 2000.0f;
    s.light.lightShader = &s.lightMaterial;
    s.light.registers = s.registers;
    s.light.falloffImage = imageManager->whiteImage;
    s.light.lightOrigin = vxVec3(0, 0, 300);
    s.light.lightProject[0] = vxPlane(0.5f / radius, 0, 0, 0.5f);
    s.light.lightProject[1] = vxPlane(0, 0.5f / radius, 0, 0.5f);
    s.light.lightProject[2] = vxPlane(0, 0, 0, 1);
    s.light.lightProject[3] = vxPlane(0, 0, 0.5f / radius, 0.5f - 300 * 0.5f / radius);
    s.light.scissor = FullScreen();
    s.light.litShadowed = &s.surf;

    s.view.viewport = FullScreen();
    s.view.scissor = FullScreen();
    float* p = s.view.projectionMatrix;
    p[0] = 2.0f / W;
    p[5] = 2.0f / H;
    p[10] = -2.0f / 2000.0f;
    p[15] = 1;
    s.view.renderView.viewOrigin = vxVec3(0, 0, 500);
    s.view.lightChain = &s.light;
}

void DrawQuad() {
    gl.VertexPointer(3, GL_FLOAT, sizeof(vxDrawVert), vertexCache.Position(scene->tri.ambientCache));
    RB_DrawElementsWithCounters(&scene->tri);
}

void SetUpView() {
    qgl.Viewport(0, 0, W, H);
    qgl.Scissor(0, 0, W, H);
    qgl.MatrixMode(GL_PROJECTION);
    qgl.LoadMatrixf(scene->view.projectionMatrix);
    qgl.MatrixMode(GL_MODELVIEW);
    qgl.LoadMatrixf(scene->space.modelViewMatrix);
    backEnd.currentView = &scene->view;
    backEnd.currentScissor = FullScreen();
    backEnd.currentEntity = &scene->space;
    backEnd.lightScale = 1.0f;
    backEnd.depthFunction = GLSTATE_DEPTHFUNC_EQUAL;
}

// The minimal pair: positions as the fixed pipeline, one constant colour.
bool LoadFillPrograms() {
    while (qgl.GetError() != GL_NO_ERROR) {
    }
    const char vp[] = "!!ARBvp1.0\nOPTION ARB_position_invariant;\nEND\n";
    const char fp[] = "!!ARBfp1.0\nMOV result.color, {0.5, 0.5, 0.5, 1};\nEND\n";
    gl.BindProgramARB(VERTEX_PROGRAM, FILL_VERTEX_PROGRAM);
    gl.ProgramStringARB(VERTEX_PROGRAM, 0x8875, static_cast<GLsizei>(strlen(vp)), vp);
    gl.BindProgramARB(FRAGMENT_PROGRAM, FILL_FRAGMENT_PROGRAM);
    gl.ProgramStringARB(FRAGMENT_PROGRAM, 0x8875, static_cast<GLsizei>(strlen(fp)), fp);
    return qgl.GetError() == GL_NO_ERROR;
}

void DrawFill() {
    GL_State(GLSTATE_SRCBLEND_ONE | GLSTATE_DSTBLEND_ONE | GLSTATE_DEPTHMASK | GLSTATE_DEPTHFUNC_EQUAL);
    qgl.Enable(VERTEX_PROGRAM);
    qgl.Enable(FRAGMENT_PROGRAM);
    gl.BindProgramARB(VERTEX_PROGRAM, FILL_VERTEX_PROGRAM);
    gl.BindProgramARB(FRAGMENT_PROGRAM, FILL_FRAGMENT_PROGRAM);
    DrawQuad();
    qgl.Disable(VERTEX_PROGRAM);
    qgl.Disable(FRAGMENT_PROGRAM);
}

GLuint CountFragments(void (*draw)()) {
    GLuint query = 0;
    gl.GenQueries(1, &query);
    gl.BeginQuery(SAMPLES_PASSED, query);
    draw();
    gl.EndQuery(SAMPLES_PASSED);
    GLuint samples = 0;
    gl.GetQueryObjectuiv(query, QUERY_RESULT, &samples);
    return samples;
}

bool StartGL() {
    static int started = -1;
    if (started >= 0) {
        return started == 1;
    }
    started = 0;
    if (!Bench_StartRenderSystem() || !glConfig.allowARB2Path || glConfig.vidWidth != W) {
        return false;
    }
    scene = new scene_t;
    const bool ok = Fetch(gl.BindProgramARB, "glBindProgramARB") && Fetch(gl.ProgramStringARB, "glProgramStringARB") &&
                    Fetch(gl.VertexPointer, "glVertexPointer") && Fetch(gl.DrawElements, "glDrawElements") &&
                    Fetch(gl.GenQueries, "glGenQueries") && Fetch(gl.BeginQuery, "glBeginQuery") &&
                    Fetch(gl.EndQuery, "glEndQuery") && Fetch(gl.GetQueryObjectuiv, "glGetQueryObjectuiv");
    if (!ok || !LoadFillPrograms()) {
        return false;
    }
    BuildScene();

    RB_SetDefaultGLState();
    GL_Cull(CT_TWO_SIDED);
    SetUpView();
    qgl.ClearColor(0, 0, 0, 0);
    qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    GL_State(GLSTATE_COLORMASK | GLSTATE_ALPHAMASK | GLSTATE_DEPTHFUNC_LESS);
    DrawQuad();
    scene->ourFragments = CountFragments(RB_ARB2_DrawInteractions);
    scene->fillFragments = CountFragments(DrawFill);
    started = scene->ourFragments == static_cast<GLuint>(W * H) && scene->fillFragments == scene->ourFragments;
    return started == 1;
}

void BM_InteractionPass_ours(benchmark::State& state) {
    if (!StartGL()) {
        state.SkipWithError("no GL context with the ARB2 path");
        return;
    }
    SetUpView();
    for (auto _ : state) {
        RB_ARB2_DrawInteractions();
        qgl.Finish();
    }
    state.counters["fragments"] = static_cast<double>(scene->ourFragments);
}
BENCHMARK(BM_InteractionPass_ours)->Unit(benchmark::kMillisecond);

void BM_InteractionPass_fill(benchmark::State& state) {
    if (!StartGL()) {
        state.SkipWithError("no GL context with the ARB2 path");
        return;
    }
    SetUpView();
    for (auto _ : state) {
        DrawFill();
        qgl.Finish();
    }
    state.counters["fragments"] = static_cast<double>(scene->fillFragments);
}
BENCHMARK(BM_InteractionPass_fill)->Unit(benchmark::kMillisecond);

// The same frame through the GLSL interaction programs, beside the ARB2 path drawing it.
void BM_GlslInteractions_ours(benchmark::State& state) {
    if (!StartGL() || !glConfig.allowGLSLPath) {
        state.SkipWithError("no GL context with the GLSL and ARB2 paths");
        return;
    }
    SetUpView();
    for (auto _ : state) {
        RB_GLSL_DrawInteractions();
        qgl.Finish();
    }
}
BENCHMARK(BM_GlslInteractions_ours)->Unit(benchmark::kMillisecond);

void BM_GlslInteractions_arb2(benchmark::State& state) {
    if (!StartGL() || !glConfig.allowGLSLPath) {
        state.SkipWithError("no GL context with the GLSL and ARB2 paths");
        return;
    }
    SetUpView();
    for (auto _ : state) {
        RB_ARB2_DrawInteractions();
        qgl.Finish();
    }
}
BENCHMARK(BM_GlslInteractions_arb2)->Unit(benchmark::kMillisecond);

}  // namespace
