// Stencil shadow drawing: a light's shadow volumes counted into the stencil buffer, which the
// view cleared to 128, so that the interactions drawn afterwards under GL_GEQUAL 128 (the pass
// leaves the stencil test on) reach only the pixels outside every volume. Volumes the view lies
// outside go by depth-pass without caps; the others by depth-fail, or by a preloading pass when
// depth-fail is turned off.
#include <GL/gl.h>

#include "framework/GLimp.h"
#include "renderer/Image.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/GLState.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/backend/VertexCache.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"
#include "renderer/world/ViewDef.h"

namespace {

const GLenum VERTEX_PROGRAM = 0x8620;
const GLenum DEPTH_BOUNDS_TEST = 0x8890;
const GLenum ELEMENT_ARRAY_BUFFER = 0x8893;

// The GL entry points of the pass that the shared table does not carry.
struct stencilGL_t {
    bool loaded = false;
    bool ok = false;
    void(APIENTRY* StencilFunc)(GLenum, GLint, GLuint) = nullptr;
    void(APIENTRY* StencilOp)(GLenum, GLenum, GLenum) = nullptr;
    void(APIENTRY* PolygonOffset)(GLfloat, GLfloat) = nullptr;
    void(APIENTRY* EnableClientState)(GLenum) = nullptr;
    void(APIENTRY* DisableClientState)(GLenum) = nullptr;
    void(APIENTRY* VertexPointer)(GLint, GLenum, GLsizei, const void*) = nullptr;
    void(APIENTRY* DrawElements)(GLenum, GLsizei, GLenum, const void*) = nullptr;
    void(APIENTRY* Color3f)(GLfloat, GLfloat, GLfloat) = nullptr;
    void(APIENTRY* ProgramEnvParameter4fv)(GLenum, GLuint, const GLfloat*) = nullptr;
    void(APIENTRY* StencilOpSeparate)(GLenum, GLenum, GLenum, GLenum) = nullptr;
    void(APIENTRY* DepthBounds)(GLclampd, GLclampd) = nullptr;
};

stencilGL_t sgl;

template <typename T>
bool Fetch(T& entry, const char* name) {
    entry = reinterpret_cast<T>(GLimp_ExtensionPointer(name));
    return entry != nullptr;
}

// Fetched on first use, on the thread that holds the context.
bool LoadStencilGL() {
    if (sgl.loaded) {
        return sgl.ok;
    }
    sgl.loaded = true;
    bool ok = true;
    ok &= Fetch(sgl.StencilFunc, "glStencilFunc");
    ok &= Fetch(sgl.StencilOp, "glStencilOp");
    ok &= Fetch(sgl.PolygonOffset, "glPolygonOffset");
    ok &= Fetch(sgl.EnableClientState, "glEnableClientState");
    ok &= Fetch(sgl.DisableClientState, "glDisableClientState");
    ok &= Fetch(sgl.VertexPointer, "glVertexPointer");
    ok &= Fetch(sgl.DrawElements, "glDrawElements");
    ok &= Fetch(sgl.Color3f, "glColor3f");
    sgl.ok = ok;
    if (glConfig.ARBVertexProgramAvailable) {
        Fetch(sgl.ProgramEnvParameter4fv, "glProgramEnvParameter4fvARB");
    }
    sgl.StencilOpSeparate = reinterpret_cast<decltype(sgl.StencilOpSeparate)>(qgl.stencilOpSeparate);
    // The pointer alone says nothing: some drivers hand one out without the extension.
    if (glConfig.depthBoundsTestAvailable) {
        sgl.DepthBounds = reinterpret_cast<decltype(sgl.DepthBounds)>(qgl.depthBoundsEXT);
    }
    return ok;
}

bool DepthBoundsOn() { return glConfig.depthBoundsTestAvailable && sgl.DepthBounds && r_useDepthBoundsTest.GetBool(); }

bool PolygonOffsetOn() { return r_shadowPolygonFactor.GetFloat() != 0.0f || r_shadowPolygonOffset.GetFloat() != 0.0f; }

// The volume's outline or fill in a colour that tells how it was chosen to be drawn.
void ShowShadowVolume(const triSurf_t* tri, int numIndexes, bool external) {
    float r, g, b;
    if (r_showShadows.GetInteger() == 3) {
        r = external ? 0.1f : 1.0f;
        g = external ? 1.0f : 0.1f;
        b = 0.1f;
    } else if (tri->capPlaneBits & SHADOW_CAP_AT_INFINITY) {
        r = 1.0f;
        g = numIndexes == tri->numIndexes ? 0.1f : 0.4f;
        b = 0.1f;
    } else if (numIndexes == tri->numIndexes) {
        r = 0.1f, g = 1.0f, b = 0.1f;
    } else if (numIndexes == tri->noFrontCaps) {
        r = 0.1f, g = 1.0f, b = 0.6f;
    } else {
        r = 0.6f, g = 1.0f, b = 0.1f;
    }
    const float scale = 1.0f / backEnd.overBright;
    sgl.Color3f(r * scale, g * scale, b * scale);
    sgl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    qgl.Disable(GL_STENCIL_TEST);
    GL_Cull(CT_TWO_SIDED);
    RB_DrawShadowElementsWithCounters(tri, numIndexes);
    GL_Cull(CT_FRONT_SIDED);
    qgl.Enable(GL_STENCIL_TEST);
}

// One draw with both faces' operations set at once.
void DrawTwoSided(const triSurf_t* tri, int numIndexes, GLenum faceA, GLenum faceB, GLenum failA, GLenum passA,
                  GLenum failB, GLenum passB) {
    sgl.StencilOpSeparate(faceA, GL_KEEP, failA, passA);
    sgl.StencilOpSeparate(faceB, GL_KEEP, failB, passB);
    RB_DrawShadowElementsWithCounters(tri, numIndexes);
}

// Front faces with the first operations, then back faces with the second.
void DrawOneFaceAtATime(const triSurf_t* tri, int numIndexes, GLenum failFront, GLenum passFront, GLenum failBack,
                        GLenum passBack) {
    GL_Cull(CT_FRONT_SIDED);
    sgl.StencilOp(GL_KEEP, failFront, passFront);
    RB_DrawShadowElementsWithCounters(tri, numIndexes);
    GL_Cull(CT_BACK_SIDED);
    sgl.StencilOp(GL_KEEP, failBack, passBack);
    RB_DrawShadowElementsWithCounters(tri, numIndexes);
}

void CountIntoStencil(const triSurf_t* tri, int numIndexes, bool external) {
    const GLenum incr = static_cast<GLenum>(tr.stencilIncr);
    const GLenum decr = static_cast<GLenum>(tr.stencilDecr);
    const bool depthFail = r_useDalvensReverse.GetBool();
    if (r_useStencilOpSeparate.GetBool() && sgl.StencilOpSeparate) {
        const bool mirror = backEnd.currentView && backEnd.currentView->isMirror;
        const GLenum faceA = mirror ? GL_FRONT : GL_BACK;
        const GLenum faceB = mirror ? GL_BACK : GL_FRONT;
        GL_Cull(CT_TWO_SIDED);
        if (depthFail) {
            if (external) {
                DrawTwoSided(tri, numIndexes, faceA, faceB, GL_KEEP, incr, GL_KEEP, decr);
            } else {
                DrawTwoSided(tri, numIndexes, faceA, faceB, decr, GL_KEEP, incr, GL_KEEP);
            }
            return;
        }
        if (!external) {
            // Preload the count of volumes the near or far plane cuts.
            DrawTwoSided(tri, numIndexes, faceA, faceB, decr, decr, incr, incr);
        }
        DrawTwoSided(tri, numIndexes, faceA, faceB, GL_KEEP, incr, GL_KEEP, decr);
        return;
    }
    if (depthFail) {
        if (external) {
            DrawOneFaceAtATime(tri, numIndexes, GL_KEEP, incr, GL_KEEP, decr);
        } else {
            DrawOneFaceAtATime(tri, numIndexes, decr, GL_KEEP, incr, GL_KEEP);
        }
        return;
    }
    if (!external) {
        DrawOneFaceAtATime(tri, numIndexes, decr, decr, incr, incr);
    }
    DrawOneFaceAtATime(tri, numIndexes, GL_KEEP, incr, GL_KEEP, decr);
}

// How much of the volume to draw and whether the view is known to lie outside it.
int ShadowIndexCount(const drawSurf_t* surf, const triSurf_t* tri, bool& external) {
    const int mode = r_useExternalShadows.GetInteger();
    if (mode == 0) {
        external = false;
        return tri->numIndexes;
    }
    if (mode == 2) {
        external = false;
        return tri->noCaps;
    }
    const viewLight_t* light = backEnd.currentLight;
    if (!(surf->flags & DSF_VIEW_INSIDE_SHADOW)) {
        external = true;
        return tri->noCaps;
    }
    if ((light && light->viewInside) || (tri->capPlaneBits & SHADOW_CAP_AT_INFINITY)) {
        external = false;
        return tri->numIndexes;
    }
    external = true;
    if (!light || (tri->capPlaneBits & light->shadowPlaneBits) == 0) {
        return tri->noCaps;
    }
    return tri->noFrontCaps;
}

void RB_T_ShadowVolume(const drawSurf_t* surf) {
    const triSurf_t* tri = surf->geometry;
    if (tr.backEndRendererHasVertexPrograms && r_useShadowVertexProgram.GetBool() && sgl.ProgramEnvParameter4fv &&
        surf->viewEntity != backEnd.currentEntity && backEnd.currentLight) {
        vxVec3 local;
        R_GlobalPointToLocal(surf->viewEntity->modelMatrix, backEnd.currentLight->lightOrigin, local);
        const float origin[4] = {local.x, local.y, local.z, 0.0f};
        sgl.ProgramEnvParameter4fv(VERTEX_PROGRAM, 4, origin);
    }
    if (!tri || !tri->shadowCache) {
        return;
    }
    sgl.VertexPointer(4, GL_FLOAT, 16, vertexCache.Position(tri->shadowCache));

    bool external = false;
    const int numIndexes = ShadowIndexCount(surf, tri, external);
    if (DepthBoundsOn()) {
        sgl.DepthBounds(surf->scissor.zmin, surf->scissor.zmax);
    }
    if (r_showShadows.GetInteger() != 0) {
        ShowShadowVolume(tri, numIndexes, external);
        return;
    }
    CountIntoStencil(tri, numIndexes, external);
}

}  // namespace

void RB_StencilShadowPass(const drawSurf_t* first) {
    if (!r_shadows.GetBool() || !first) {
        return;
    }
    if (!LoadStencilGL()) {
        return;
    }
    // Nothing earlier in the view turns the test on, and the interaction loops that call this
    // pass rely on it: without it the volumes neither count nor hold back the lit surfaces.
    qgl.Enable(GL_STENCIL_TEST);
    vxImage::UnbindCurrentUnit();
    sgl.DisableClientState(GL_TEXTURE_COORD_ARRAY);

    const int show = r_showShadows.GetInteger();
    if (show == 0) {
        GL_State(GLSTATE_DEPTHMASK | GLSTATE_REDMASK | GLSTATE_GREENMASK | GLSTATE_BLUEMASK | GLSTATE_ALPHAMASK);
    } else if (show == 2) {
        GL_State(GLSTATE_DSTBLEND_ONE | GLSTATE_DEPTHMASK);
    } else {
        GL_State(GLSTATE_DEPTHFUNC_ALWAYS | GLSTATE_POLYMODE_LINE);
    }
    const bool offset = PolygonOffsetOn();
    if (offset) {
        sgl.PolygonOffset(r_shadowPolygonFactor.GetFloat(), -r_shadowPolygonOffset.GetFloat());
        qgl.Enable(GL_POLYGON_OFFSET_FILL);
    }
    sgl.StencilFunc(GL_ALWAYS, 1, 255);
    const bool bounds = DepthBoundsOn();
    if (bounds) {
        qgl.Enable(DEPTH_BOUNDS_TEST);
    }

    RB_RenderDrawSurfChainWithFunction(first, RB_T_ShadowVolume);

    GL_Cull(CT_FRONT_SIDED);
    if (offset) {
        qgl.Disable(GL_POLYGON_OFFSET_FILL);
    }
    if (bounds) {
        qgl.Disable(DEPTH_BOUNDS_TEST);
    }
    sgl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    sgl.StencilFunc(GL_GEQUAL, 128, 255);
    sgl.StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void RB_DrawShadowElementsWithCounters(const triSurf_t* tri, int numIndexes) {
    if (!LoadStencilGL()) {
        return;
    }
    backEnd.counters.shadowElements++;
    backEnd.counters.shadowIndexes += numIndexes;
    backEnd.counters.shadowVertexes += tri->numVerts;
    // Never more than the volume holds, even for a single triangle.
    const int count = r_singleTriangle.GetBool() && numIndexes > 3 ? 3 : numIndexes;
    if (tri->indexCache && r_useIndexBuffers.GetBool()) {
        sgl.DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, vertexCache.Position(tri->indexCache));
        backEnd.counters.vboIndexes += numIndexes;
        return;
    }
    if (r_useIndexBuffers.GetBool()) {
        UnbindIndex(ELEMENT_ARRAY_BUFFER);
    }
    sgl.DrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, tri->indexes);
}
