// The stencil shadow pass on llvmpipe: a cube's clipped volume over a floor counted into the
// stencil buffer by RB_StencilShadowPass (two-sided, depth-fail), against stencil-only quads
// that cover as many pixels as the volume rasterises, counted once with an occlusion query.
// Both clear the stencil first and end with glFinish; the depth buffer is filled once.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/renderer/BenchStart.h"
#include "renderer/RenderWorld.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/ShadowVolume.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/ViewDef.h"

namespace {

const int W = benchWindowWidth, H = benchWindowHeight;

// Entry points fetched by name in StartGL. They are null until it has run, so the drawing helpers
// below must not be called before it.
struct benchGL_t {
    void(APIENTRY* ClearStencil)(GLint);
    void(APIENTRY* StencilMask)(GLuint);
    void(APIENTRY* StencilFunc)(GLenum, GLint, GLuint);
    void(APIENTRY* StencilOp)(GLenum, GLenum, GLenum);
    void(APIENTRY* Vertex3f)(GLfloat, GLfloat, GLfloat);
    void(APIENTRY* VertexPointer)(GLint, GLenum, GLsizei, const void*);
    void(APIENTRY* GenQueries)(GLsizei, GLuint*);
    void(APIENTRY* BeginQuery)(GLenum, GLuint);
    void(APIENTRY* EndQuery)(GLenum);
    void(APIENTRY* GetQueryObjectuiv)(GLuint, GLenum, GLuint*);
} gl;

// One scene shared by both benchmarks. StartGL fills it once, and the benchmarks then read it
// without rebuilding anything.
struct scene_t {
    viewDef_t view;
    viewLight_t light;
    drawSurf_t surf;
    triSurf_t* cube = nullptr;
    triSurf_t* volume = nullptr;
    GLuint fragments = 0;  // what the volume rasterises, both faces
} scene;

// A false return for a missing entry point lets StartGL chain the fetches with && and stop at the
// first one that fails.
template <typename T>
bool Fetch(T& entry, const char* name) {
    entry = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    return entry != nullptr;
}

// A closed cube of half size h about centre, the engine's winding (clockwise from outside).
triSurf_t* Cube(const vxVec3& centre, float h) {
    // Each face lists its four corners counter-clockwise as seen from outside, relative to the
    // centre. Faces don't share vertices, hence 24 vertices rather than 8.
    const vxVec3 c[6][4] = {
        {{h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}}, {{-h, h, -h}, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}},
        {{h, h, -h}, {-h, h, -h}, {-h, h, h}, {h, h, h}}, {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}},
        {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}}, {{-h, h, -h}, {h, h, -h}, {h, -h, -h}, {-h, -h, -h}}};
    triSurf_t* tri = R_AllocStaticTriSurf();
    tri->numVerts = 24;
    R_AllocStaticTriSurfVerts(tri, 24);
    tri->numIndexes = 36;
    R_AllocStaticTriSurfIndexes(tri, 36);
    // Turns each corner list round into two clockwise triangles: corners 0, 2, 1 and 0, 3, 2. The
    // facing test in StartGL depends on this order for its outward normals.
    const int quad[6] = {0, 2, 1, 0, 3, 2};
    for (int f = 0; f < 6; f++) {
        for (int k = 0; k < 4; k++) {
            // The other vertex attributes are zeroed first, as only the position is given a value
            // here.
            memset(static_cast<void*>(&tri->verts[f * 4 + k]), 0, sizeof(tri->verts[0]));
            tri->verts[f * 4 + k].position = c[f][k] + centre;
        }
        for (int k = 0; k < 6; k++) {
            // Face f owns vertices 4f to 4f + 3, so face 5 uses 20 to 23 and fills indexes 30 to
            // 35.
            tri->indexes[f * 6 + k] = f * 4 + quad[k];
        }
    }
    R_CleanupTriSurf(tri, true, true, false);
    return tri;
}

void SetView(viewDef_t& view) {
    // Fields not named below stay zero, so this must come before any of them is set.
    memset(static_cast<void*>(&view), 0, sizeof(view));
    // The rectangle's upper bounds are inclusive, hence width and height less one, while
    // glViewport and glScissor in StartGL take the full sizes.
    view.viewport.x2 = W - 1;
    view.viewport.y2 = H - 1;
    view.scissor = view.viewport;
    view.renderView.viewOrigin.Set(-120, -100, 110);
    // Looks from the eye towards a point 10 units above the middle of the floor.
    vxVec3 forward = vxVec3(0, 0, 10) - view.renderView.viewOrigin;
    forward.Normalize();
    // World up crossed with forward gives left. The eye must not be straight above or below its
    // target, or this product would be zero and have no direction.
    vxVec3 left = vxVec3(0, 0, 1).Cross(forward);
    left.Normalize();
    view.renderView.viewAxis[0] = forward;
    view.renderView.viewAxis[1] = left;
    // Forward and left are already unit length and at right angles, so their product needs no
    // normalising.
    view.renderView.viewAxis[2] = forward.Cross(left);
    view.renderView.fov_x = 90.0f;
    // Goes with 90 degrees across at a 4:3 shape: twice the arctangent of 0.75 is about 73.74
    // degrees.
    view.renderView.fov_y = 73.74f;
    // Both matrices are built last, from the origin, axes and angles set above.
    R_BuildViewMatrix(&view);
    R_BuildProjectionMatrix(&view);
}

void FillDepth() {
    // The state is reset before the clear because glClear obeys the write masks.
    GL_State(0);
    GL_Cull(CT_TWO_SIDED);
    qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    qgl.Begin(GL_TRIANGLES);
    // A 600 x 600 floor at height 0. The cube in StartGL spans heights 24 to 56, so it hangs clear
    // of the floor with the light above it.
    const float f = 300.0f;
    const float floor[6][2] = {{-f, -f}, {f, -f}, {f, f}, {-f, -f}, {f, f}, {-f, f}};
    for (const auto& p : floor) {
        gl.Vertex3f(p[0], p[1], 0.0f);
    }
    for (int k = 0; k < scene.cube->numIndexes; k++) {
        const vxVec3& p = scene.cube->verts[scene.cube->indexes[k]].position;
        gl.Vertex3f(p.x, p.y, p.z);
    }
    qgl.End();
}

// The fragments the volume rasterises with every test passing.
GLuint CountVolumeFragments() {
    GLuint query = 0;
    gl.GenQueries(1, &query);
    // With the depth function at always and the stencil test off, no fragment is rejected, so
    // hidden parts of the volume count too. The masks keep the query from disturbing the stored
    // depth.
    GL_State(GLSTATE_DEPTHFUNC_ALWAYS | GLSTATE_DEPTHMASK | GLSTATE_COLORMASK | GLSTATE_ALPHAMASK);
    GL_Cull(CT_TWO_SIDED);
    qgl.Disable(GL_STENCIL_TEST);
    gl.VertexPointer(4, GL_FLOAT, 16, vertexCache.Position(scene.volume->shadowCache));
    gl.BeginQuery(0x8914, query);  // GL_SAMPLES_PASSED
    RB_DrawShadowElementsWithCounters(scene.volume, scene.volume->numIndexes);
    gl.EndQuery(0x8914);
    GLuint samples = 0;
    // Asking for the result waits until the GPU has finished the query, which is fine here since
    // this runs once, outside the timed loops.
    gl.GetQueryObjectuiv(query, 0x8866, &samples);  // GL_QUERY_RESULT
    // Both benchmarks rely on the stencil test being on, so it is restored before returning.
    qgl.Enable(GL_STENCIL_TEST);
    return samples;
}

bool StartGL() {
    // -1 means not tried, 0 failed and 1 ready. It is set to 0 before any work, so an early return
    // is remembered and the next benchmark skips without trying again.
    static int started = -1;
    if (started >= 0) {
        return started == 1;
    }
    started = 0;
    if (!Bench_StartGL() || !GL_LoadStateFunctions()) {
        return false;
    }
    bool ok = Fetch(gl.ClearStencil, "glClearStencil") && Fetch(gl.StencilMask, "glStencilMask") &&
              Fetch(gl.StencilFunc, "glStencilFunc") && Fetch(gl.StencilOp, "glStencilOp") &&
              Fetch(gl.Vertex3f, "glVertex3f") && Fetch(gl.VertexPointer, "glVertexPointer") &&
              Fetch(gl.GenQueries, "glGenQueries") && Fetch(gl.BeginQuery, "glBeginQuery") &&
              Fetch(gl.EndQuery, "glEndQuery") && Fetch(gl.GetQueryObjectuiv, "glGetQueryObjectuiv");
    qgl.stencilOpSeparate = SDL_GL_GetProcAddress("glStencilOpSeparate");
    if (!ok || !qgl.stencilOpSeparate) {
        return false;
    }
    // The wrapping operations count modulo 256, so a pixel that passes 255 or 0 on the way still
    // ends at the right value once the opposite faces are counted.
    tr.stencilIncr = 0x8507;  // GL_INCR_WRAP
    tr.stencilDecr = 0x8508;
    glConfig.ARBVertexBufferObjectAvailable = true;
    glConfig.isInitialized = true;
    vertexCache.Init();
    R_InitTriSurfData();
    r_shadows.SetBool(true);
    r_useTurboShadow.SetBool(false);

    SetView(scene.view);
    backEnd.currentView = &scene.view;
    scene.cube = Cube(vxVec3(0, 0, 40), 16.0f);
    const vxVec3 origin(0, 0, 150);
    lightShadowFrustum_t frustums[MAX_SHADOW_FRUSTUMS];
    memset(static_cast<void*>(frustums), 0, sizeof(frustums));
    renderLight_t parms;
    memset(static_cast<void*>(&parms), 0, sizeof(parms));
    parms.axis.Identity();
    parms.origin = origin;
    parms.lightRadius.Set(1000, 1000, 1000);
    parms.pointLight = true;
    const int count = R_BuildShadowFrustums(parms, origin, nullptr, frustums);
    // One entry for each of the cube's 12 triangles, plus a last one that stays 1.
    std::vector<uint8_t> facing(13, 1);
    for (int t = 0; t < 12; t++) {
        const int32_t* idx = scene.cube->indexes + 3 * t;
        const vxVec3& a = scene.cube->verts[idx[0]].position;
        // The edges are crossed in the order third corner, second corner, which points the normal
        // outwards for clockwise triangles.
        const vxVec3 n = (scene.cube->verts[idx[2]].position - a).Cross(scene.cube->verts[idx[1]].position - a);
        // 1 when the light is on the outer side of the triangle's plane. The light is at height
        // 150 over the centre: the top at 56 gives a positive product, the bottom at 24 a negative
        // one, and the sides are also negative, the light being 16 units behind each. So just the
        // two top triangles get 1.
        facing[t] = n * (origin - a) >= 0.0f ? 1 : 0;
    }
    const shadowLight_t light = {origin, count, frustums};
    scene.volume = R_CreateShadowVolume(scene.view.worldEntity.modelMatrix, scene.cube, light, SHADOWGEN_STATIC,
                                        facing.data(), nullptr);
    if (!scene.volume) {
        return false;
    }
    // A shadow vertex is four floats, 16 bytes, the same stride that CountVolumeFragments gives to
    // glVertexPointer.
    vertexCache.Alloc(scene.volume->shadowVerts, scene.volume->numVerts * 16, &scene.volume->shadowCache);

    memset(static_cast<void*>(&scene.light), 0, sizeof(scene.light));
    scene.light.lightOrigin = origin;
    scene.light.viewInside = true;
    scene.light.shadowPlaneBits = 63;
    memset(static_cast<void*>(&scene.surf), 0, sizeof(scene.surf));
    scene.surf.geometry = scene.volume;
    scene.surf.viewEntity = &scene.view.worldEntity;
    scene.surf.scissor = scene.view.scissor;
    scene.surf.flags = DSF_VIEW_INSIDE_SHADOW;
    backEnd.currentLight = &scene.light;

    RB_SetDefaultGLState();
    qgl.Viewport(0, 0, W, H);
    qgl.Scissor(0, 0, W, H);
    backEnd.currentScissor = scene.view.scissor;
    qgl.MatrixMode(GL_PROJECTION);
    qgl.LoadMatrixf(scene.view.projectionMatrix);
    qgl.MatrixMode(GL_MODELVIEW);
    qgl.LoadMatrixf(scene.view.worldEntity.modelViewMatrix);
    // The stencil mask also limits glClear, so it and the clear value are set before FillDepth
    // clears. Starting at 128 leaves room to count both up and down.
    gl.StencilMask(255);
    gl.ClearStencil(128);
    qgl.Enable(GL_STENCIL_TEST);
    FillDepth();
    // Needs the matrices, the cached vertices and the default state from the steps above.
    scene.fragments = CountVolumeFragments();
    // An empty volume counts as a failed start, since the fill benchmark would then have nothing
    // to match.
    started = scene.fragments > 0 ? 1 : 0;
    return started == 1;
}

void BM_StencilPass_ours(benchmark::State& state) {
    if (!StartGL()) {
        state.SkipWithError("no GL context with a stencil buffer");
        return;
    }
    for (auto _ : state) {
        // Without a clear in each iteration the counts would pile up from one pass to the next.
        // Depth is left as StartGL filled it.
        qgl.Clear(GL_STENCIL_BUFFER_BIT);
        RB_StencilShadowPass(&scene.surf);
        qgl.Finish();
    }
    state.counters["fragments"] = static_cast<double>(scene.fragments);
}
BENCHMARK(BM_StencilPass_ours);

void BM_StencilPass_fill(benchmark::State& state) {
    if (!StartGL()) {
        state.SkipWithError("no GL context with a stencil buffer");
        return;
    }
    // Whole screens, then rows of a last one, summing to the volume's fragments.
    const int screens = static_cast<int>(scene.fragments / (W * H));
    // In a 640 x 480 window, 700,000 fragments would make 2 whole screens and 85,600 left over,
    // which is 133 rows. The last 480 fragments, less than one row, are dropped.
    const int rows = static_cast<int>((scene.fragments % (W * H)) / W);
    qgl.MatrixMode(GL_PROJECTION);
    qgl.LoadMatrixf(scene.view.projectionMatrix);
    for (auto _ : state) {
        qgl.Clear(GL_STENCIL_BUFFER_BIT);
        GL_State(GLSTATE_DEPTHFUNC_ALWAYS | GLSTATE_DEPTHMASK | GLSTATE_COLORMASK | GLSTATE_ALPHAMASK);
        GL_Cull(CT_TWO_SIDED);
        gl.StencilFunc(GL_ALWAYS, 1, 255);
        // Depth and stencil both always pass, so it is the third operation, the wrapping
        // increment, that runs for each fragment.
        gl.StencilOp(GL_KEEP, GL_KEEP, 0x8507);
        qgl.MatrixMode(GL_PROJECTION);
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        // With both matrices at identity the quad's corners are clip coordinates, and -1 to 1
        // spans the viewport.
        qgl.LoadMatrixf(identity);
        qgl.MatrixMode(GL_MODELVIEW);
        qgl.LoadMatrixf(identity);
        qgl.Begin(GL_TRIANGLES);
        // The loop runs once more than the number of whole screens, for the partial one. Its top
        // edge for 133 rows of 480 is -1 + 266 / 480, about -0.45; with 0 rows the quad has no
        // area and draws nothing.
        for (int s = 0; s <= screens; s++) {
            const float top = s < screens ? 1.0f : -1.0f + 2.0f * rows / H;
            const float quad[6][2] = {{-1, -1}, {1, -1}, {1, top}, {-1, -1}, {1, top}, {-1, top}};
            for (const auto& p : quad) {
                gl.Vertex3f(p[0], p[1], 0.0f);
            }
        }
        qgl.End();
        qgl.Finish();
        // Puts the view's projection back, as StartGL loaded it once and won't load it again.
        qgl.MatrixMode(GL_PROJECTION);
        qgl.LoadMatrixf(scene.view.projectionMatrix);
        qgl.MatrixMode(GL_MODELVIEW);
    }
    // The operation stays in the context after the loop, so it is set back to keep; otherwise
    // later drawing would go on counting.
    gl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    state.counters["fragments"] = static_cast<double>(scene.fragments);
}
BENCHMARK(BM_StencilPass_fill);

}  // namespace
