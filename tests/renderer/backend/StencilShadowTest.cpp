// The stencil shadow pass on llvmpipe: a cube over a floor, its volume drawn into the stencil
// buffer and read back, against a CPU reference that unprojects every pixel's depth and traces
// it to the light. Every way of counting (depth-pass, depth-fail, preloading, one- or two-sided,
// infinite volumes through the shadow program or clipped ones without it) must give that mask.
#include <SDL.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/ShadowVolume.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/ViewDef.h"
#include "tests/renderer/RenderSystemFixture.h"
#include "tests/renderer/shadows/ShadowVolumeTestSupport.h"

using namespace shadowtest;

namespace {

// Readback buffers below hold W * H entries indexed y * W + x, with row 0 at the bottom, the way
// glReadPixels delivers them.
const int W = 640, H = 480;
// The light hangs straight above the cube, which spans z 24 to 56. Its top edge, 16 out and 94
// below the light, throws the shadow's border on the floor at 16 * 150 / 94, about 25.5 units from
// the centre.
const vxVec3 lightOrigin(0, 0, 150);
const vxVec3 cubeCentre(0, 0, 40);
const float cubeHalf = 16.0f;

// GL entry points the tests call directly, filled by Fetch in SetUp. Each signature, APIENTRY
// included, has to match the driver's function, since Fetch casts the address without any check.
struct testGL_t {
    void(APIENTRY* ClearStencil)(GLint);
    void(APIENTRY* ClearDepth)(GLdouble);
    void(APIENTRY* Vertex3f)(GLfloat, GLfloat, GLfloat);
    void(APIENTRY* GenPrograms)(GLsizei, GLuint*);
    void(APIENTRY* BindProgram)(GLenum, GLuint);
    void(APIENTRY* ProgramString)(GLenum, GLenum, GLsizei, const void*);
    void(APIENTRY* StencilMask)(GLuint);
};

// T is deduced from the member passed in, so the cast takes on that member's signature. The
// function returns void because ASSERT_NE needs that.
template <typename T>
void Fetch(T& entry, const char* name) {
    entry = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    ASSERT_NE(entry, nullptr) << name;
}

struct camera_t {
    const char* name;
    vxVec3 origin;
    vxVec3 target;
    bool insideVolume;
    bool mirror;  // the eye's x flipped, as a mirror view's matrices are
};

const camera_t outside = {"outside", vxVec3(-120, -100, 110), vxVec3(0, 0, 10), false, false};
// Same eye and target as the camera outside, so the flipped handedness is the only difference
// between the two.
const camera_t mirrored = {"mirrored", vxVec3(-120, -100, 110), vxVec3(0, 0, 10), false, true};
// Between the cube and the floor, looking out of the volume along the floor.
const camera_t inside = {"inside", vxVec3(0, 0, 10), vxVec3(60, 0, -25), true, false};

// Column-major 4x4 helpers in double for the reference.
void Multiply(const float a[16], const float b[16], double out[16]) {
    for (int c = 0; c < 4; c++) {
        for (int r = 0; r < 4; r++) {
            double s = 0;
            for (int k = 0; k < 4; k++) {
                // Element (row r, column c) sits at c * 4 + r, so this sums row r of a times
                // column c of b: out = a * b, which applies b to a column vector first.
                s += static_cast<double>(a[k * 4 + r]) * b[c * 4 + k];
            }
            out[c * 4 + r] = s;
        }
    }
}

// Gauss-Jordan elimination on the 4x8 matrix [in | identity]: once the left half is the identity,
// the right half is the inverse. Returns false and leaves out unwritten when the matrix is
// singular.
bool Invert(const double in[16], double out[16]) {
    double m[4][8];
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            m[r][c] = in[c * 4 + r];
            m[r][c + 4] = r == c ? 1.0 : 0.0;
        }
    }
    // The largest entry at or below the diagonal becomes the pivot, which keeps rounding errors
    // small and avoids dividing by a zero that a row exchange can cure.
    for (int c = 0; c < 4; c++) {
        int pivot = c;
        for (int r = c + 1; r < 4; r++) {
            if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) {
                pivot = r;
            }
        }
        if (std::fabs(m[pivot][c]) < 1e-12) {
            return false;
        }
        for (int k = 0; k < 8; k++) {
            std::swap(m[c][k], m[pivot][k]);
        }
        const double inv = 1.0 / m[c][c];
        for (int k = 0; k < 8; k++) {
            m[c][k] *= inv;
        }
        // Clears the column above the pivot as well as below it, so no back substitution is needed
        // afterwards.
        for (int r = 0; r < 4; r++) {
            if (r != c) {
                const double f = m[r][c];
                for (int k = 0; k < 8; k++) {
                    m[r][k] -= f * m[c][k];
                }
            }
        }
    }
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            out[c * 4 + r] = m[r][c + 4];
        }
    }
    return true;
}

// Whether the segment p -> q passes through the box centre +- half.
bool SegmentHitsBox(const double p[3], const vxVec3& q, const vxVec3& centre, double half) {
    // t runs from 0 at p to 1 at q. Trimming both ends keeps a box that merely touches an end
    // point from counting as a hit.
    double t0 = 1e-4, t1 = 1.0 - 1e-4;
    for (int a = 0; a < 3; a++) {
        const double d = q[a] - p[a];
        const double lo = centre[a] - half - p[a], hi = centre[a] + half - p[a];
        // The segment runs parallel to this pair of faces: it either misses the box altogether or
        // this axis sets no limit, and the division below must not be reached.
        if (std::fabs(d) < 1e-12) {
            if (lo > 0 || hi < 0) {
                return false;
            }
            continue;
        }
        // Entry and exit on this axis narrow the common interval. From (0, 0, 0) to the light, z
        // gives lo 24, hi 56 and d 150, so t0 = 0.16 and t1 = 0.373; x and y are parallel and lie
        // between their faces, so the box is hit.
        double ta = lo / d, tb = hi / d;
        if (ta > tb) {
            std::swap(ta, tb);
        }
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) {
            return false;
        }
    }
    return true;
}

// What the reference says of a pixel. REF_UNSURE covers the empty background, the cube's own
// surface and a thin band along the shadow's border; Compare leaves those pixels out.
enum refPixel_t { REF_LIT, REF_SHADOW, REF_UNSURE };

// One way of drawing the volume. StencilMask turns it into settings: infinite drives both
// r_useTurboShadow and r_useShadowVertexProgram, depthFail r_useDalvensReverse, and separate
// r_useStencilOpSeparate.
struct way_t {
    const char* name;
    bool infinite;  // infinite volume through the shadow program, else a clipped one without it
    bool depthFail;
    bool separate;
    bool viewInsideFlag;  // the front end's mark; clear means depth-pass without caps
};

// Each comparison sets the same camera and depth buffer up twice: Reference derives the expected
// shadow from depth alone, StencilMask runs the real pass, and Compare counts the pixels where
// they disagree.
class StencilShadowTest : public RenderSystemTest {
protected:
    void SetUp() override {
        RenderSystemTest::SetUp();
        // A skip in the base SetUp does not leave this function by itself, and the GL lookups
        // below need a context.
        if (IsSkipped()) {
            return;
        }
        R_InitTriSurfData();
        Fetch(gl.ClearStencil, "glClearStencil");
        Fetch(gl.ClearDepth, "glClearDepth");
        Fetch(gl.Vertex3f, "glVertex3f");
        Fetch(gl.GenPrograms, "glGenProgramsARB");
        Fetch(gl.BindProgram, "glBindProgramARB");
        Fetch(gl.ProgramString, "glProgramStringARB");
        Fetch(gl.StencilMask, "glStencilMask");
        r_shadows.SetBool(true);
        cube = MakeSurf(Cube(cubeHalf, false));
        for (int i = 0; i < cube->numVerts; i++) {
            cube->verts[i].position += cubeCentre;
        }
        // Worked out after the move, so that the bounds enclose the cube where it now stands.
        R_BoundTriSurf(cube);
        // The masks are read as bytes and counted from 128, the middle of an 8-bit range.
        ASSERT_EQ(glConfig.stencilBits, 8);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            R_FreeStaticTriSurfNow(cube);
            // Settings and back-end state are global and outlive the test, so each goes back to a
            // fixed value for whichever test runs next.
            r_shadows.SetBool(false);
            r_useDalvensReverse.SetBool(true);
            r_useStencilOpSeparate.SetBool(true);
            r_useExternalShadows.SetInteger(1);
            r_useTurboShadow.SetBool(true);
            r_useShadowVertexProgram.SetBool(true);
            r_showShadows.SetInteger(0);
            tr.backEndRendererHasVertexPrograms = false;
            // These point at members of this fixture, which is destroyed after the test.
            backEnd.currentView = nullptr;
            backEnd.currentLight = nullptr;
            backEnd.currentEntity = nullptr;
            backEnd.overBright = 1.0f;
        }
        RenderSystemTest::TearDown();
        R_ShutdownTriSurfData();
    }

    // Rebuilds the view from zero, so nothing carries over from an earlier camera. The axes are
    // forward, left and up; left comes from a cross product with the world's z, so the camera must
    // not look straight up or down.
    void SetCamera(const camera_t& cam) {
        memset(static_cast<void*>(&view), 0, sizeof(view));
        view.viewport.x1 = view.viewport.y1 = 0;
        // The rectangle's ends are inclusive, hence 639 and 479.
        view.viewport.x2 = W - 1;
        view.viewport.y2 = H - 1;
        view.scissor = view.viewport;
        view.renderView.viewOrigin = cam.origin;
        vxVec3 forward = cam.target - cam.origin;
        forward.Normalize();
        vxVec3 left = vxVec3(0, 0, 1).Cross(forward);
        left.Normalize();
        const vxVec3 up = forward.Cross(left);
        view.renderView.viewAxis[0] = forward;
        view.renderView.viewAxis[1] = left;
        view.renderView.viewAxis[2] = up;
        view.renderView.fov_x = 90.0f;
        // Keeps pixels square: tan 45 degrees is 1, times 480 / 640 is 0.75, whose arc tangent is
        // 36.87 degrees, doubled to about 73.74.
        view.renderView.fov_y = 2.0f * std::atan(std::tan(vxMath::Pi / 4) * H / W) * 180.0f / vxMath::Pi;
        R_BuildViewMatrix(&view);
        R_BuildProjectionMatrix(&view);
        if (cam.mirror) {
            view.isMirror = true;
            // Elements 0, 4, 8 and 12 are the row that yields eye-space x. Negating them reverses
            // the winding of every triangle on screen. It has to follow R_BuildViewMatrix, which
            // fills this matrix.
            for (int c = 0; c < 4; c++) {
                view.worldEntity.modelViewMatrix[c * 4] = -view.worldEntity.modelViewMatrix[c * 4];
            }
        }
    }

    // Floor and cube into the depth buffer; stencil cleared to 128.
    void FillDepth() {
        // Loads the matrices SetCamera left in the view, so that has to run first.
        backEnd.currentView = &view;
        RB_SetDefaultGLState();
        qgl.Viewport(0, 0, W, H);
        // glClear is bounded by the scissor rectangle, so it must span the window before the clear
        // below.
        qgl.Scissor(0, 0, W, H);
        backEnd.currentScissor = view.scissor;
        qgl.MatrixMode(GL_PROJECTION);
        qgl.LoadMatrixf(view.projectionMatrix);
        qgl.MatrixMode(GL_MODELVIEW);
        qgl.LoadMatrixf(view.worldEntity.modelViewMatrix);
        // Without culling the winding does not matter, so a mirrored view fills the same surfaces.
        GL_Cull(CT_TWO_SIDED);
        GL_State(0);
        // glClear also obeys the stencil write mask; a narrower one left by an earlier pass would
        // keep old bits alive.
        gl.StencilMask(255);
        // Starting halfway leaves room to count both up and down. A pixel that ends above 128 is
        // in shadow.
        gl.ClearStencil(128);
        gl.ClearDepth(1.0);
        qgl.ClearColor(0, 0, 0, 1);
        qgl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        vxImage::UnbindCurrentUnit();
        qgl.Color4f(0, 0, 0, 1);  // black, so that shown volumes are all the colour there is
        qgl.Begin(GL_TRIANGLES);
        const float f = 300.0f;
        const float floor[6][2] = {{-f, -f}, {f, -f}, {f, f}, {-f, -f}, {f, f}, {-f, f}};
        for (const auto& p : floor) {
            gl.Vertex3f(p[0], p[1], 0.0f);
        }
        for (int k = 0; k < cube->numIndexes; k++) {
            const vxVec3& p = cube->verts[cube->indexes[k]].position;
            gl.Vertex3f(p.x, p.y, p.z);
        }
        qgl.End();
        // As the view leaves it: the pass itself must turn the test on.
        qgl.Disable(GL_STENCIL_TEST);
    }

    // The cube's volume for the way, its vertices in the vertex cache; null for none.
    triSurf_t* MakeVolume(bool infinite) {
        // Turned on here whatever the test wants for the pass itself; StencilMask applies
        // shadowsInPass only after the volume exists.
        r_shadows.SetBool(true);
        r_useTurboShadow.SetBool(infinite);
        lightShadowFrustum_t frustums[MAX_SHADOW_FRUSTUMS];
        memset(static_cast<void*>(frustums), 0, sizeof(frustums));
        renderLight_t parms;
        memset(static_cast<void*>(&parms), 0, sizeof(parms));
        parms.axis.Identity();
        parms.origin = lightOrigin;
        // Large enough to take in the cube and the whole floor, which reaches 300 units along each
        // axis.
        parms.lightRadius = vxVec3(1000, 1000, 1000);
        parms.pointLight = true;
        const int count = R_BuildShadowFrustums(parms, lightOrigin, nullptr, frustums);
        std::vector<uint8_t> facing = Facing(cube, lightOrigin);
        const shadowLight_t light = {lightOrigin, count, frustums};
        triSurf_t* vol =
            R_CreateShadowVolume(view.worldEntity.modelMatrix, cube, light, SHADOWGEN_DYNAMIC, facing.data(), nullptr);
        if (!vol) {
            return nullptr;
        }
        std::vector<vxVec4> verts = VolumeVerts(vol, cube);
        vertexCache.Alloc(verts.data(), static_cast<int>(verts.size() * sizeof(vxVec4)), &vol->shadowCache);
        // The caller owns the volume and hands it back with R_FreeStaticTriSurfNow.
        return vol;
    }

    // Draws the volume the given way and reads the stencil back.
    std::vector<unsigned char> StencilMask(const camera_t& cam, const way_t& way, float overBright = 1.0f) {
        // The order matters: FillDepth loads the camera's matrices, and MakeVolume reads the world
        // entity's model matrix from the same view.
        SetCamera(cam);
        FillDepth();
        triSurf_t* vol = MakeVolume(way.infinite);
        EXPECT_NE(vol, nullptr) << way.name;
        std::vector<unsigned char> mask(W * H, 0);
        if (!vol) {
            return mask;
        }
        r_shadows.SetBool(shadowsInPass);
        r_useDalvensReverse.SetBool(way.depthFail);
        r_useStencilOpSeparate.SetBool(way.separate);
        r_useShadowVertexProgram.SetBool(way.infinite);
        tr.backEndRendererHasVertexPrograms = true;

        memset(static_cast<void*>(&light), 0, sizeof(light));
        light.lightOrigin = lightOrigin;
        light.viewInside = true;
        light.shadowPlaneBits = 63;
        memset(static_cast<void*>(&surf), 0, sizeof(surf));
        surf.geometry = vol;
        surf.viewEntity = &view.worldEntity;
        surf.scissor = view.scissor;
        // With the flag clear the pass treats the eye as outside the volume and may leave the caps
        // out.
        surf.flags = way.viewInsideFlag ? DSF_VIEW_INSIDE_SHADOW : 0;
        backEnd.currentLight = &light;
        backEnd.overBright = overBright;

        if (way.infinite) {
            // Bound before the pass, because the infinite volume's vertices reach their final
            // place through this program.
            BindShadowProgram();
        }
        RB_StencilShadowPass(&surf);
        if (way.infinite) {
            // Switched off again so that the next FillDepth is transformed by the fixed-function
            // matrices it loads.
            qgl.Disable(GL_VERTEX_PROGRAM_ARB);
        }
        // Rows are packed without padding, matching the W * H buffer whatever the width.
        qgl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        qgl.ReadPixels(0, 0, W, H, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, mask.data());
        EXPECT_EQ(qgl.GetError(), static_cast<GLenum>(GL_NO_ERROR)) << way.name;
        R_FreeStaticTriSurfNow(vol);
        return mask;
    }

    void BindShadowProgram() {
        // The program is built on first use and kept for the rest of the test; 0 means not built
        // yet.
        if (!program) {
            std::ifstream in(std::string(VX_TEST_DATA) + "/../../base/glprogs/shadow.vp", std::ios::binary);
            std::stringstream all;
            all << in.rdbuf();
            const std::string text = all.str();
            // An ARB program string has to begin with its "!!ARBvp" header, so any text before it
            // is skipped and the length below is shortened by as much.
            const size_t start = text.find("!!ARBvp");
            ASSERT_NE(start, std::string::npos);
            gl.GenPrograms(1, &program);
            gl.BindProgram(GL_VERTEX_PROGRAM_ARB, program);
            gl.ProgramString(GL_VERTEX_PROGRAM_ARB, 0x8875, static_cast<GLsizei>(text.size() - start),
                             text.c_str() + start);  // GL_PROGRAM_FORMAT_ASCII_ARB
            // A program the driver cannot parse raises a GL error, which is caught here rather
            // than showing up as a wrong mask.
            ASSERT_EQ(qgl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
        qgl.Enable(GL_VERTEX_PROGRAM_ARB);
        gl.BindProgram(GL_VERTEX_PROGRAM_ARB, program);
    }

    // The depth buffer of the scene traced to the light, per pixel.
    std::vector<refPixel_t> Reference(const camera_t& cam) {
        SetCamera(cam);
        FillDepth();
        std::vector<float> depth(W * H);
        qgl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        qgl.ReadPixels(0, 0, W, H, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
        double mvp[16], inv[16];
        // Takes world to clip space. A mirrored view's flip is already in the modelview, so its
        // pixels unproject to the right world points without special handling.
        Multiply(view.projectionMatrix, view.worldEntity.modelViewMatrix, mvp);
        EXPECT_TRUE(Invert(mvp, inv));
        std::vector<refPixel_t> ref(W * H, REF_UNSURE);
        const double margin = 0.75;  // world units either side of the cube's silhouette
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < W; x++) {
                const float d = depth[y * W + x];
                // Depth still at the cleared value means nothing was drawn there, so there is no
                // point to trace.
                if (d >= 1.0f) {
                    continue;
                }
                // Window to normalised device coordinates, taken at the pixel's centre. Pixel
                // (320, 240) at depth 0.5 gives x = 641 / 640 - 1 = 0.0016, y = 0.0021 and z = 0.
                const double ndc[4] = {2.0 * (x + 0.5) / W - 1.0, 2.0 * (y + 0.5) / H - 1.0, 2.0 * d - 1.0, 1.0};
                double p[4] = {0, 0, 0, 0};
                for (int r = 0; r < 4; r++) {
                    for (int k = 0; k < 4; k++) {
                        p[r] += inv[k * 4 + r] * ndc[k];
                    }
                }
                // The inverse yields homogeneous coordinates, so dividing by w is what gives the
                // world position.
                const double world[3] = {p[0] / p[3], p[1] / p[3], p[2] / p[3]};
                bool onCube = true;
                for (int a = 0; a < 3; a++) {
                    // Within 17 units of the centre on all three axes; the extra unit absorbs
                    // depth rounding. Floor points lie 40 below the centre and never qualify.
                    onCube &= std::fabs(world[a] - cubeCentre[a]) < cubeHalf + 1.0;
                }
                if (onCube) {
                    continue;  // the caster's own faces: self-shadowing is decided at its edges
                }
                // Shadow needs a hit on the box shrunk to 15.25, light a miss of the box grown to
                // 16.75. On the floor along the x axis that means shadow up to about 24.1 units
                // out and lit from about 26.9; between them the pixel stays unsure.
                if (SegmentHitsBox(world, lightOrigin, cubeCentre, cubeHalf - margin)) {
                    ref[y * W + x] = REF_SHADOW;
                } else if (!SegmentHitsBox(world, lightOrigin, cubeCentre, cubeHalf + margin)) {
                    ref[y * W + x] = REF_LIT;
                }
            }
        }
        return ref;
    }

    struct comparison_t {
        int shadowed = 0, lit = 0, wrong = 0;
    };
    // The shadowed and lit totals come from the reference, not the mask, so the tests' minimum
    // counts show that the scene really holds enough of both.
    static comparison_t Compare(const std::vector<refPixel_t>& ref, const std::vector<unsigned char>& mask) {
        comparison_t c;
        for (int i = 0; i < W * H; i++) {
            if (ref[i] == REF_UNSURE) {
                continue;
            }
            const bool shadow = mask[i] > 128;
            const bool expected = ref[i] == REF_SHADOW;
            c.shadowed += expected;
            c.lit += !expected;
            c.wrong += shadow != expected;
        }
        return c;
    }

    bool shadowsInPass = true;  // r_shadows while the pass runs; volumes are made with it on
    testGL_t gl = {};
    GLuint program = 0;
    triSurf_t* cube = nullptr;
    viewDef_t view;
    viewLight_t light;
    drawSurf_t surf;
};

// These all carry the view-inside flag, so they keep their caps and hold for an eye inside the
// volume too. Tests pick rows by index, so the order matters.
const way_t ways[] = {
    {"infinite, depth-fail, two-sided", true, true, true, true},
    {"infinite, depth-fail, one face at a time", true, true, false, true},
    {"infinite, preload, two-sided", true, false, true, true},
    {"infinite, preload, one face at a time", true, false, false, true},
    {"clipped without program, depth-fail, two-sided", false, true, true, true},
    {"clipped without program, depth-fail, one face at a time", false, true, false, true},
    {"clipped without program, preload, two-sided", false, false, true, true},
    {"clipped without program, preload, one face at a time", false, false, false, true},
};
// The clear flag alone selects depth-pass here: depthFail is set in the first two rows and clear
// in the others.
const way_t depthPassWays[] = {
    {"infinite, depth-pass, two-sided", true, true, true, false},
    {"infinite, depth-pass, one face at a time", true, true, false, false},
    {"clipped without program, depth-pass, two-sided", false, false, true, false},
    {"clipped without program, depth-pass, one face at a time", false, false, false, false},
};

TEST_F(StencilShadowTest, EveryWayMatchesTheTracedReferenceWithTheCameraOutside) {
    // The reference does not depend on how the volume is drawn, so one serves all twelve ways.
    const std::vector<refPixel_t> ref = Reference(outside);
    for (const way_t* list : {ways, depthPassWays}) {
        // The pointer tells the tables apart; these counts have to follow any row added to either.
        const int count = list == ways ? 8 : 4;
        for (int i = 0; i < count; i++) {
            const comparison_t c = Compare(ref, StencilMask(outside, list[i]));
            EXPECT_GT(c.shadowed, 2000) << list[i].name;
            EXPECT_GT(c.lit, 20000) << list[i].name;
            EXPECT_EQ(c.wrong, 0) << list[i].name;
        }
    }
}

TEST_F(StencilShadowTest, CappedWaysMatchTheReferenceWithTheCameraInsideTheVolume) {
    const std::vector<refPixel_t> ref = Reference(inside);
    for (const way_t& way : ways) {
        const comparison_t c = Compare(ref, StencilMask(inside, way));
        EXPECT_GT(c.shadowed, 2000) << way.name;
        EXPECT_GT(c.lit, 20000) << way.name;
        EXPECT_EQ(c.wrong, 0) << way.name;
    }
    // Depth-pass is only right from outside: from inside the near plane cuts the volume open.
    const comparison_t c = Compare(ref, StencilMask(inside, depthPassWays[0]));
    // A control: many wrong pixels show that the eye really is inside the volume, so the matches
    // above are not won by an easy camera.
    EXPECT_GT(c.wrong, 1000);
}

TEST_F(StencilShadowTest, AMirrorViewExchangesTheFacesAndStillMatches) {
    const std::vector<refPixel_t> ref = Reference(mirrored);
    for (const way_t& way : {ways[0], ways[1], ways[2], depthPassWays[0]}) {
        const comparison_t c = Compare(ref, StencilMask(mirrored, way));
        EXPECT_GT(c.shadowed, 2000) << way.name;
        EXPECT_EQ(c.wrong, 0) << way.name;
    }
}

TEST_F(StencilShadowTest, WithShadowsOffOrShownTheStencilIsUntouched) {
    const way_t way = ways[0];
    backEnd.counters = backEndState_t::counters_t();
    shadowsInPass = false;
    // Gathers four masks in all, one with shadows off and one for each display mode, so that a
    // single count over them covers every case.
    std::vector<unsigned char> mask = StencilMask(outside, way);
    EXPECT_EQ(backEnd.counters.shadowElements, 0);
    shadowsInPass = true;
    for (int show : {1, 2, 3}) {
        r_showShadows.SetInteger(show);
        const std::vector<unsigned char> shown = StencilMask(outside, way);
        mask.insert(mask.end(), shown.begin(), shown.end());
    }
    int changed = 0;
    for (unsigned char v : mask) {
        changed += v != 128;
    }
    EXPECT_EQ(changed, 0);
    // The counters run on across the loop: nothing from the run with shadows off, then one draw
    // for each of the three modes.
    EXPECT_EQ(backEnd.counters.shadowElements, 3);  // shown volumes are drawn once each
}

TEST_F(StencilShadowTest, ShownVolumesAreRedWithCapsAtInfinityAndHalvedByOverBright) {
    r_showShadows.SetInteger(2);  // filled and added
    for (float overBright : {1.0f, 2.0f}) {
        // The stencil mask is dropped; the call is made for the colours it leaves in the frame
        // buffer.
        StencilMask(outside, ways[0], overBright);
        std::vector<unsigned char> pixels(W * H * 4);
        qgl.ReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // One face in front of the floor gives the colour itself: (1, 0.1, 0.1) / overBright.
        const float r = 255.0f / overBright, g = 25.5f / overBright;
        int single = 0, greenish = 0;
        for (int i = 0; i < W * H; i++) {
            const unsigned char* p = &pixels[i * 4];
            single += std::fabs(p[0] - r) <= 2.0f && std::fabs(p[1] - g) <= 2.0f && std::fabs(p[2] - g) <= 2.0f;
            greenish += p[1] > p[0];
        }
        EXPECT_GT(single, 2000) << "overBright " << overBright;
        // Adding several faces keeps red ahead of green and the background is black, so green
        // above red would mean some other colour was drawn.
        EXPECT_EQ(greenish, 0) << "overBright " << overBright;
    }
}

TEST_F(StencilShadowTest, CountersFollowTheDrawsEachWayMakes) {
    struct counterCase_t {
        way_t way;
        // The value given to r_useExternalShadows: 0 draws every index, 1 leaves the caps out when
        // the eye is outside, 2 leaves them out regardless.
        int externalMode;
        int draws;
        bool capsLeftOut;
    };
    const counterCase_t cases[] = {
        {ways[0], 1, 1, false},                                           // depth-fail, two-sided: one draw with caps
        {ways[1], 1, 2, false},                                           // one face at a time
        {ways[2], 1, 2, false},                                           // preload then the external pair, two-sided
        {ways[3], 1, 4, false},                                           // the same one face at a time
        {depthPassWays[0], 1, 1, true},                                   // outside the volume: side quads only
        {depthPassWays[1], 1, 2, true}, {ways[0], 2, 1, true},            // forced to no caps, counted as inside
        {ways[3], 2, 4, true},          {depthPassWays[0], 0, 1, false},  // every index, counted as inside
    };
    for (const counterCase_t& k : cases) {
        r_useExternalShadows.SetInteger(k.externalMode);
        backEnd.counters = backEndState_t::counters_t();
        SetCamera(outside);
        // Built only to learn its index and vertex counts, which are read before it is freed.
        // StencilMask makes an equal one from the same camera and light.
        triSurf_t* vol = MakeVolume(k.way.infinite);
        ASSERT_NE(vol, nullptr);
        const int indexes = k.capsLeftOut ? vol->noCaps : vol->numIndexes;
        const int verts = vol->numVerts;
        R_FreeStaticTriSurfNow(vol);
        // Reset again so that making this volume does not add to the figures checked below.
        backEnd.counters = backEndState_t::counters_t();
        StencilMask(outside, k.way);
        EXPECT_EQ(backEnd.counters.shadowElements, k.draws) << k.way.name << " mode " << k.externalMode;
        // Each draw counts its full index range: ways[3] in mode 1 makes 4 draws, so 4 *
        // numIndexes. Vertices count in full for each draw even when the caps are left out.
        EXPECT_EQ(backEnd.counters.shadowIndexes, k.draws * indexes) << k.way.name << " mode " << k.externalMode;
        EXPECT_EQ(backEnd.counters.shadowVertexes, k.draws * verts) << k.way.name;
        EXPECT_EQ(backEnd.counters.drawElements, 0);
    }
}

TEST_F(StencilShadowTest, ThePassLeavesTheStateTheInteractionsExpect) {
    // A non-zero offset gives the pass a reason to enable polygon offset, so the check below shows
    // that it is disabled again.
    cvarSystem->SetCVarString("r_shadowPolygonOffset", "-1");
    StencilMask(outside, ways[1]);
    GLint func = 0, ref = 0, fail = 0, zfail = 0, zpass = 0;
    qgl.GetIntegerv(GL_STENCIL_FUNC, &func);
    qgl.GetIntegerv(GL_STENCIL_REF, &ref);
    qgl.GetIntegerv(GL_STENCIL_FAIL, &fail);
    qgl.GetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &zfail);
    qgl.GetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &zpass);
    // The test passes where 128 >= stencil, so light is added to pixels at 128 or below and held
    // back from those counted above it, the same split Compare uses.
    EXPECT_EQ(func, GL_GEQUAL);
    EXPECT_EQ(ref, 128);
    EXPECT_EQ(fail, GL_KEEP);
    EXPECT_EQ(zfail, GL_KEEP);
    EXPECT_EQ(zpass, GL_KEEP);
    GLint stencilOn = 0;
    qgl.GetIntegerv(GL_STENCIL_TEST, &stencilOn);
    EXPECT_EQ(stencilOn, 1) << "the interactions that follow are held back by it";
    EXPECT_EQ(glState.cullMode, CT_FRONT_SIDED);
    // Starts at 1 because 0 is the expected answer: a query that wrote nothing would then fail the
    // check.
    GLint offsetOn = 1;
    qgl.GetIntegerv(GL_POLYGON_OFFSET_FILL, &offsetOn);
    EXPECT_EQ(offsetOn, 0);
    EXPECT_EQ(backEnd.currentEntity, &view.worldEntity);
}

}  // namespace
