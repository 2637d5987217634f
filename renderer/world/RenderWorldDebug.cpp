// The render world's debug requests: each shape becomes world-space segments queued in the
// back end's debug tables, which keep them until their lifetime has passed; and the outlines of
// the portals a view's flood reached, which the back end's debug tools draw.
#include <cmath>

#include "core/geometry/Box.h"
#include "core/geometry/Frustum.h"
#include "core/geometry/Sphere.h"
#include "core/geometry/Winding.h"
#include "core/lib/Color.h"
#include "core/math/Math.h"
#include "renderer/backend/BackEndGL.h"
#include "renderer/backend/DebugTables.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommands.h"
#include "renderer/world/RenderWorldLocal.h"

namespace {

// Breaks debug shapes into line segments and queues them in the back end's tables, nearly all
// through DebugLine. Boxes, bounds and frustums share one corner order: 0 to 3 go round one face,
// and 4 to 7 are the matching corners of the opposite face. Round shapes are sampled in degrees,
// which DEG turns into radians, and each joins its last point to its first. DrawVisitedPortals is
// the exception: it issues GL calls at once, so it must run where the context is current.
const float DEG = vxMath::Pi / 180.0f;

// The arrow head's circle, made again only when r_debugArrowStep changes.
struct arrowCache_t {
    // Zero matches no step that DebugArrow looks up, since those are above 10, so the first arrow
    // head always builds the table.
    int step = 0;
    int count = 0;  // entries before the closing copy of the first
    float cosines[40];
    float sines[40];
};
arrowCache_t arrowCache;

// Step 30 stores 12 angles, 0 to 330, and the copy of the first at index 12. Step 50 stores 8, and
// the last side of the circle is shorter. Stopping at 39 keeps a slot of the 40 for the closing
// copy.
void BuildArrowCache(int step) {
    arrowCache.count = 0;
    for (int a = 0; a < 360 && arrowCache.count < 39; a += step) {
        arrowCache.cosines[arrowCache.count] = vxMath::Cos16(a * DEG);
        arrowCache.sines[arrowCache.count] = vxMath::Sin16(a * DEG);
        arrowCache.count++;
    }
    // Lets DebugArrow read entry k + 1 for the last k without wrapping the index.
    arrowCache.cosines[arrowCache.count] = arrowCache.cosines[0];
    arrowCache.sines[arrowCache.count] = arrowCache.sines[0];
    arrowCache.step = step;
}

// A unit vector across d in the xy plane; (1, 0, 0) for a vertical d.
vxVec3 SideOf(const vxVec3& d) {
    const float l = std::sqrt(d.x * d.x + d.y * d.y);
    return l > 0.0f ? vxVec3(-d.y / l, d.x / l, 0.0f) : vxVec3(1.0f, 0.0f, 0.0f);
}

// Draws the 12 edges: each pass adds one side of either face and the edge between them. The mask
// wraps corner 3 back to 0. Corners given in another order would draw diagonals.
void BoxEdges(vxRenderWorldLocal* world, const vxVec4& color, const vxVec3 c[8], int lifetime) {
    for (int i = 0; i < 4; i++) {
        const int j = (i + 1) & 3;
        world->DebugLine(color, c[i], c[j], lifetime, false);
        world->DebugLine(color, c[4 + i], c[4 + j], lifetime, false);
        world->DebugLine(color, c[i], c[4 + i], lifetime, false);
    }
}

}  // namespace

// Lines and text are cleared together; polygons have their own call. The tables are shared by all
// worlds, so this reaches further than the world it is called on.
void vxRenderWorldLocal::DebugClearLines(int time) {
    RB_ClearDebugLines(time);
    RB_ClearDebugText(time);
}

void vxRenderWorldLocal::DebugClearPolygons(int time) { RB_ClearDebugPolygons(time); }

void vxRenderWorldLocal::DebugLine(const vxVec4& color, const vxVec3& start, const vxVec3& end, const int lifetime,
                                   const bool depthTest) {
    RB_AddDebugLine(color, start, end, lifetime, depthTest);
}

void vxRenderWorldLocal::DebugPolygon(const vxVec4& color, const vxWinding& winding, const int lifetime,
                                      const bool depthTest) {
    RB_AddDebugPolygon(color, winding, lifetime, depthTest);
}

void vxRenderWorldLocal::DrawText(const char* text, const vxVec3& origin, float scale, const vxVec4& color,
                                  const vxMat3& viewAxis, const int align, const int lifetime, bool depthTest) {
    RB_AddDebugText(text, origin, scale, color, viewAxis, align, lifetime, depthTest);
}

// Draws the shaft, then a cone of lines for the head. A step of 10 or less leaves only the shaft,
// which also limits how many lines one arrow can queue.
void vxRenderWorldLocal::DebugArrow(const vxVec4& color, const vxVec3& start, const vxVec3& end, int size,
                                    const int lifetime) {
    DebugLine(color, start, end, lifetime, false);
    const int step = r_debugArrowStep.GetInteger();
    if (step <= 10) {
        return;
    }
    if (step != arrowCache.step) {
        BuildArrowCache(step);
    }
    vxVec3 d = end - start;
    d.Normalize();
    // u and v span the plane across the arrow, in which the head's circle lies.
    const vxVec3 u = SideOf(d);
    const vxVec3 v = u.Cross(d);
    const vxVec3 base = end - d * static_cast<float>(size);
    // The head is as long as it is wide: size 10 puts the circle 10 units behind the tip with a
    // radius of 5.
    const float radius = size * 0.5f;
    // Each entry adds a line to the tip and a side of the circle, so step 30 queues 24 lines
    // besides the shaft.
    for (int k = 0; k < arrowCache.count; k++) {
        const vxVec3 p = base + (u * arrowCache.cosines[k] + v * arrowCache.sines[k]) * radius;
        const vxVec3 next = base + (u * arrowCache.cosines[k + 1] + v * arrowCache.sines[k + 1]) * radius;
        DebugLine(color, p, end, lifetime, false);
        DebugLine(color, p, next, lifetime, false);
    }
}

void vxRenderWorldLocal::DebugWinding(const vxVec4& color, const vxWinding& w, const vxVec3& origin, const vxMat3& axis,
                                      const int lifetime, const bool depthTest) {
    const int n = w.GetNumPoints();
    // Fewer than two points make no edge, and with none place(n - 1) would read index -1.
    if (n < 2) {
        return;
    }
    auto place = [&](int i) { return origin + axis[0] * w[i].x + axis[1] * w[i].y + axis[2] * w[i].z; };
    // Starting from the last point makes the first segment the one that closes the outline.
    vxVec3 last = place(n - 1);
    for (int i = 0; i < n; i++) {
        const vxVec3 p = place(i);
        DebugLine(color, last, p, lifetime, depthTest);
        last = p;
    }
}

void vxRenderWorldLocal::DebugCircle(const vxVec4& color, const vxVec3& origin, const vxVec3& dir, const float radius,
                                     const int numSteps, const int lifetime, const bool depthTest) {
    // Also keeps the division by numSteps below from being by zero.
    if (numSteps < 1) {
        return;
    }
    vxVec3 a, b;
    // Chooses the pair of components to divide by so that l stays well above zero for a unit dir.
    // With |z| up to 0.7, x and y have a squared length of at least 0.51; above that, y and z have
    // a length over 0.7. For dir (1, 0, 0), b is (0, 1, 0) and a is (0, 0, 1).
    if (std::fabs(dir.z) <= 0.7f) {
        const float l = std::sqrt(dir.x * dir.x + dir.y * dir.y);
        b = vxVec3(-dir.y, dir.x, 0.0f) / l;
        a = vxVec3(-dir.z * dir.x, -dir.z * dir.y, l * l) / l;
    } else {
        const float l = std::sqrt(dir.y * dir.y + dir.z * dir.z);
        a = vxVec3(0.0f, dir.z, -dir.y) / l;
        b = vxVec3(l * l, dir.x * dir.y, dir.x * dir.z) / l;
    }
    auto at = [&](int k) {
        const float t = k * (360.0f / numSteps) * DEG;
        return origin + (a * vxMath::Cos16(t) + b * vxMath::Sin16(t)) * radius;
    };
    vxVec3 last = at(0);
    // Runs up to numSteps itself, which is 360 degrees and so closes the circle. With 12 steps, k
    // = 3 is at 90 degrees.
    for (int k = 1; k <= numSteps; k++) {
        const vxVec3 p = at(k);
        DebugLine(color, last, p, lifetime, depthTest);
        last = p;
    }
}

// Works ring by ring in steps of 15 degrees, with 24 points on each. The previous array holds the
// ring before, so every point can be joined to its neighbour and to the point above it. One sphere
// queues 24 x 24 x 2 = 1152 lines, which matters for the shared table.
void vxRenderWorldLocal::DebugSphere(const vxVec4& color, const vxSphere& sphere, const int lifetime, bool depthTest) {
    const vxVec3& o = sphere.GetOrigin();
    const float r = sphere.GetRadius();
    vxVec3 previous[24];
    // Every entry starts at the top point, so the first ring's connecting lines all meet there.
    for (vxVec3& p : previous) {
        p = o + vxVec3(0.0f, 0.0f, r);
    }
    for (int ring = 15; ring <= 360; ring += 15) {
        const float si = vxMath::Sin16(ring * DEG), ci = vxMath::Cos16(ring * DEG);
        vxVec3 q(o.x, o.y + r * si, o.z + r * ci);
        for (int k = 0; k < 24; k++) {
            const float j = 15.0f * (k + 1) * DEG;
            const vxVec3 p(o.x + r * si * vxMath::Sin16(j), o.y + r * si * vxMath::Cos16(j), o.z + r * ci);
            DebugLine(color, q, p, lifetime, depthTest);
            DebugLine(color, q, previous[k], lifetime, depthTest);
            // Stored only after the line to the old entry is queued; q then moves on to the next
            // point of this ring.
            previous[k] = q;
            q = p;
        }
    }
}

void vxRenderWorldLocal::DebugBounds(const vxVec4& color, const vxBounds& bounds, const vxVec3& org,
                                     const int lifetime) {
    // Bounds whose minimum x lies above the maximum hold nothing and draw nothing.
    if (bounds[0].x > bounds[1].x) {
        return;
    }
    const vxVec3& mn = bounds[0];
    const vxVec3& mx = bounds[1];
    // Listed in the order BoxEdges expects: round the lower face, then round the upper one.
    const vxVec3 c[8] = {org + vxVec3(mn.x, mn.y, mn.z), org + vxVec3(mx.x, mn.y, mn.z), org + vxVec3(mx.x, mx.y, mn.z),
                         org + vxVec3(mn.x, mx.y, mn.z), org + vxVec3(mn.x, mn.y, mx.z), org + vxVec3(mx.x, mn.y, mx.z),
                         org + vxVec3(mx.x, mx.y, mx.z), org + vxVec3(mn.x, mx.y, mx.z)};
    BoxEdges(this, color, c, lifetime);
}

void vxRenderWorldLocal::DebugBox(const vxVec4& color, const vxBox& box, const int lifetime) {
    vxVec3 c[8];
    box.ToPoints(c);
    BoxEdges(this, color, c, lifetime);
}

void vxRenderWorldLocal::DebugFrustum(const vxVec4& color, const vxFrustum& frustum, const bool showFromOrigin,
                                      const int lifetime) {
    vxVec3 c[8];
    frustum.ToPoints(c);
    // With a near distance of zero there is no near face to outline, and the side edges alone
    // reach the near corners. Lines from the origin are drawn only when asked for and only when a
    // gap lies in front of the near face.
    if (frustum.GetNearDistance() > 0.0f) {
        for (int i = 0; i < 4; i++) {
            DebugLine(color, c[i], c[(i + 1) & 3], lifetime, false);
        }
        if (showFromOrigin) {
            for (int i = 0; i < 4; i++) {
                DebugLine(color, frustum.GetOrigin(), c[i], lifetime, false);
            }
        }
    }
    for (int i = 0; i < 4; i++) {
        DebugLine(color, c[4 + i], c[4 + ((i + 1) & 3)], lifetime, false);
        DebugLine(color, c[i], c[4 + i], lifetime, false);
    }
}

// The length of dir is the height of the cone. radius1 is the size at apex and radius2 the size at
// the far end; the normalized copy is used only to find the directions across it.
void vxRenderWorldLocal::DebugCone(const vxVec4& color, const vxVec3& apex, const vxVec3& dir, float radius1,
                                   float radius2, const int lifetime) {
    const vxVec3 far = apex + dir;
    vxVec3 d = dir;
    d.Normalize();
    const vxVec3 u = SideOf(d);
    const vxVec3 v = d.Cross(u);
    auto around = [&](const vxVec3& centre, float r, int degrees) {
        const float t = degrees * DEG;
        return centre + (v * vxMath::Cos16(t) + u * vxMath::Sin16(t)) * r;
    };
    for (int t = 20; t <= 360; t += 20) {
        const vxVec3 p2a = around(far, radius2, t - 20), p2 = around(far, radius2, t);
        // A zero radius1 brings the side lines together in the apex, for 36 lines in all;
        // otherwise a second circle is drawn there, for 54.
        if (radius1 != 0.0f) {
            const vxVec3 p1a = around(apex, radius1, t - 20), p1 = around(apex, radius1, t);
            DebugLine(color, p1a, p1, lifetime, false);
            DebugLine(color, p2a, p2, lifetime, false);
            DebugLine(color, p1, p2, lifetime, false);
        } else {
            DebugLine(color, p2a, p2, lifetime, false);
            DebugLine(color, p2, apex, lifetime, false);
        }
    }
}

// Each axis is drawn 20 units both ways in the same colour, so the colour tells the axis but not
// its sign.
void vxRenderWorldLocal::DebugAxis(const vxVec3& origin, const vxMat3& axis) {
    const vxVec4* colors[3] = {&colorWhite, &colorGreen, &colorBlue};
    for (int k = 0; k < 3; k++) {
        DebugArrow(*colors[k], origin, origin + axis[k] * 20.0f, 2, 0);
        DebugArrow(*colors[k], origin, origin - axis[k] * 20.0f, 2, 0);
    }
}

void vxRenderWorldLocal::DebugScreenRect(const vxVec4& color, const vxScreenRect& rect, const viewDef_t* view) {
    const vxScreenRect& vp = view->viewport;
    const float cx = (vp.x2 - vp.x1) * 0.5f;
    const float cy = (vp.y2 - vp.y1) * 0.5f;
    // One unit beyond the near plane, so the outline is not clipped away by it.
    const float dist = r_znear.GetFloat() + 1.0f;
    // h and v are half the width and height of the view at that distance; with a fov_x of 90, h
    // equals dist.
    const float h = dist * std::tan(view->renderView.fov_x * 0.5f * DEG);
    const float v = dist * std::tan(view->renderView.fov_y * 0.5f * DEG);
    const vxVec3& o = view->renderView.viewOrigin;
    const vxMat3& axis = view->renderView.viewAxis;
    auto corner = [&](float px, float py) {
        // Maps a viewport pixel to -1..1 about the centre and scales it to that plane. In a
        // viewport 640 wide, cx is 320, so px 160 lies half of h along axis[1] and px 640 a full h
        // the other way. The y term grows along axis[2]. The viewport must have width and height,
        // as both divide here.
        return o + axis[0] * dist + axis[1] * ((cx - px) / cx * h) + axis[2] * ((py - cy) / cy * v);
    };
    const vxVec3 c[4] = {corner(rect.x1, rect.y1), corner(rect.x2, rect.y1), corner(rect.x2, rect.y2),
                         corner(rect.x1, rect.y2)};
    for (int i = 0; i < 4; i++) {
        DebugLine(color, c[i], c[(i + 1) & 3], 0, false);
    }
}

void vxRenderWorldLocal::DrawVisitedPortals(const viewDef_t* view) const {
    const bool* visited = view->areaVisited;
    // The visited flags are indexed by area number, so they mean nothing for a view of another
    // world.
    if (!visited || view->world != this) {
        return;
    }
    for (int i = 0; i < numPortalAreas; i++) {
        if (!visited[i]) {
            continue;
        }
        for (const areaPortal_t* p = worldAreas[i].firstPortal; p; p = p->nextInArea) {
            if (!p->winding) {
                continue;
            }
            // The range tests come first because they guard the index into visited. Green marks a
            // portal whose far area was reached, red one where the flood stopped or whose target
            // is no area of this world.
            const bool reached = p->targetArea >= 0 && p->targetArea < numPortalAreas && visited[p->targetArea];
            if (reached) {
                bgl.Color3f(0, 1, 0);
            } else {
                bgl.Color3f(1, 0, 0);
            }
            qgl.Begin(GL_LINE_LOOP);
            for (int j = 0; j < p->winding->GetNumPoints(); j++) {
                const vxVec5& point = (*p->winding)[j];
                // Passes the address of x, from which three floats are read; the point's other two
                // components are not used.
                bgl.Vertex3fv(&point.x);
            }
            qgl.End();
        }
    }
}
