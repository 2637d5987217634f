// The eye-trace display: a segment from the view origin along the view direction is traced
// against every surface whose bounds it touches; those surfaces are tinted and outlined, their
// triangles shown grown by the trace radius when there is one, and the hit point boxed.
#include "renderer/backend/TraceDisplay.h"

#include "core/geometry/Bounds.h"
#include "core/geometry/DrawVert.h"
#include "core/math/Math.h"
#include "renderer/Image.h"
#include "renderer/backend/BackEndDraw.h"
#include "renderer/backend/BackEndGL.h"
#include "renderer/backend/GLState.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/shadows/TriSurfTrace.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/ViewDef.h"

namespace {

const float TRACE_LENGTH = 4000.0f;
const float THICK_TRACE_RADIUS = 5.0f;

vxVec3 Normalised(const vxVec3& v) { return v * vxMath::InvSqrt(v.LengthSqr()); }

void Colour4(float r, float g, float b, float a) {
    const float c[4] = {r, g, b, a};
    bgl.Color4fv(c);
}

}  // namespace

// The caller gives the view origin in the same space as the corners. An origin exactly in the
// triangle's plane still gets an outline, since only a strictly greater distance is rejected.
int R_ExpandedTriangleLoop(const vxVec3& p0, const vxVec3& p1, const vxVec3& p2, float radius, const vxVec3& viewOrigin,
                           vxVec3 loop[EXPANDED_TRI_POINTS]) {
    const vxVec3 p[3] = {p0, p1, p2};
    vxVec3 e[3] = {p0 - p1, p1 - p2, p2 - p0};
    const vxVec3 n = e[0].Cross(e[1]);
    if (n * viewOrigin > n * p0) {
        return 0;
    }
    // The in-plane normals of the three edges.
    for (vxVec3& edge : e) {
        // Crossing the face normal with an edge gives a direction that points out of the triangle
        // for either winding, because both vectors flip together.
        edge = Normalised(n.Cross(edge));
    }
    int count = 0;
    for (int j = 0; j < 3; j++) {
        const int k = (j + 1) % 3;
        // Edges j and k meet at corner p[k]. Halving the angle between their normals twice spreads
        // five directions evenly: at a right-angled corner they lie at 0, 22.5, 45, 67.5 and 90
        // degrees.
        const vxVec3 h = Normalised((e[j] + e[k]) * 0.5f);
        const vxVec3 h1 = Normalised((e[j] + h) * 0.5f);
        const vxVec3 h2 = Normalised((h + e[k]) * 0.5f);
        for (const vxVec3& d : {e[j], h1, h, h2, e[k]}) {
            loop[count++] = p[k] + d * radius;
        }
    }
    return count;
}

void RB_DrawExpandedTris(const triSurf_t* tri, float radius, const vxVec3& localViewOrigin) {
    vxVec3 loop[EXPANDED_TRI_POINTS];
    // A trailing group of fewer than three indexes is ignored.
    for (int i = 0; i + 2 < tri->numIndexes; i += 3) {
        const vxVec3& p0 = tri->verts[tri->indexes[i]].position;
        const vxVec3& p1 = tri->verts[tri->indexes[i + 1]].position;
        const vxVec3& p2 = tri->verts[tri->indexes[i + 2]].position;
        const int count = R_ExpandedTriangleLoop(p0, p1, p2, radius, localViewOrigin, loop);
        if (count == 0) {
            continue;
        }
        qgl.Begin(GL_LINE_LOOP);
        for (int j = 0; j < count; j++) {
            bgl.Vertex3fv(loop[j].ToFloatPtr());
        }
        qgl.End();
    }
}

void RB_ShowTrace(drawSurf_t** surfaces, int count) {
    const int mode = r_showTrace.GetInteger();
    if (mode == 0) {
        return;
    }
    // Mode 2 traces with a radius of 5; other non-zero modes trace a thin line.
    const float radius = mode == 2 ? THICK_TRACE_RADIUS : 0.0f;
    const renderView_t& rv = backEnd.currentView->renderView;
    const vxVec3 start = rv.viewOrigin;
    const vxVec3 end = start + rv.viewAxis[0] * TRACE_LENGTH;

    bgl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    GL_TexEnv(GL_MODULATE);
    // White modulated by the vertex colour gives the plain colour, so no texture coordinates are
    // needed.
    imageManager->whiteImage->Bind();

    const vxVec3 grow(radius, radius, radius);
    for (int i = 0; i < count; i++) {
        const drawSurf_t* surf = surfaces[i];
        const triSurf_t* tri = surf->geometry;
        if (!tri || !tri->verts) {
            continue;
        }
        vxVec3 localStart, localEnd;
        R_GlobalPointToLocal(surf->viewEntity->modelMatrix, start, localStart);
        R_GlobalPointToLocal(surf->viewEntity->modelMatrix, end, localEnd);
        // The bounds grow by the radius so that a thick trace passing just beside a surface is
        // still tested against it.
        if (!vxBounds(tri->bounds[0] - grow, tri->bounds[1] + grow).LineIntersection(localStart, localEnd)) {
            continue;
        }
        // Vertices, bounds and hit point are all in the surface's own space, so its matrix must be
        // loaded before drawing. currentEntity is kept in step with that matrix.
        qgl.LoadMatrixf(surf->viewEntity->modelViewMatrix);
        backEnd.currentEntity = surf->viewEntity;

        GL_State(GLSTATE_SRCBLEND_SRC_ALPHA | GLSTATE_DSTBLEND_ONE_MINUS_SRC_ALPHA);
        Colour4(1, 0, 0, 0.25f);
        RB_DrawTrianglesImmediate(tri);

        // The box ignores depth so that it shows through whatever stands in front.
        GL_State(GLSTATE_DEPTHFUNC_ALWAYS);
        Colour4(1, 1, 1, 1);
        RB_OutlineBounds(tri->bounds);

        if (radius != 0.0f) {
            Colour4(0.5f, 0.5f, 1, 1);
            RB_DrawExpandedTris(tri, radius, localStart);
        }

        // The trace derives the surface's face planes when it has none yet.
        const triSurfHit_t hit = R_LocalTriSurfTrace(localStart, localEnd, const_cast<triSurf_t*>(tri), radius);
        // A fraction of 1 means the segment reached its end without a hit. The box is two units
        // wide around a local point and relies on the matrix loaded above.
        if (hit.fraction < 1.0f) {
            Colour4(1, 1, 1, 1);
            RB_OutlineBounds(vxBounds(hit.point - vxVec3(1, 1, 1), hit.point + vxVec3(1, 1, 1)));
        }
    }
}
