// Homogeneous polyhedra: the entity box swept away from the light to infinity, intersected
// with the light's box by clipping the edges of each against the other's faces.
#include "renderer/backend/InteractionScissor.h"

#include <cstdio>

#include "core/math/Math.h"

#include "renderer/shadows/TriSurf.h"
#include "renderer/world/LightFrontEnd.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderWorldLocal.h"

namespace {

// Finds a screen rectangle around the part of a light's box that an entity's box and its shadow
// can cover. Both boxes become polyhedra with outward face planes, and the entity's lit faces are
// extended away from the light to points with w = 0. The edges of each solid are clipped by the
// other's planes, and the extent of the projected points becomes the rectangle, held within the
// light's own scissor. Face and edge layouts are built once and copied; positions and planes are
// filled into the copies.
const vxVec4 debugRed(1, 0, 0, 1);
const vxVec4 debugBlue(0, 0, 1, 1);
const vxVec4 debugGreen(0, 1, 0, 1);
const vxVec4 debugYellow(1, 1, 0, 1);

// Positive means outside, since the face planes point outward. At w = 1 this is the distance to
// the plane; at w = 0 the offset drops out and only the direction counts.
float PlaneValue(const vxVec4& plane, const vxVec4& p) {
    return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w * p.w;
}

// The winding of a face's first three vertices decides which side is outside. This has to run
// again whenever the vertices change.
void ComputeFacePlanes(shadowPolyhedron& poly) {
    for (int f = 0; f < poly.numPolyFaces; f++) {
        polyFace& face = poly.polyFaces[f];
        R_PlaneFromHomogeneousPoints(poly.polyVerts[face.faceVerts[0]], poly.polyVerts[face.faceVerts[1]],
                                     poly.polyVerts[face.faceVerts[2]], face.facePlane);
    }
}

// Holds only how the corners connect; R_BoxPolyhedron adds positions to a copy. Corners 0 to 3 are
// the top and 4 to 7 lie below them. Each face is wound to point outward, so two neighbours run
// their common edge in opposite directions, which R_BuildPolyhedronEdges relies on.
const shadowPolyhedron& BoxTopology() {
    static shadowPolyhedron box;
    static bool built = false;
    if (!built) {
        static const int faces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {1, 0, 4, 5},
                                        {2, 1, 5, 6}, {3, 2, 6, 7}, {0, 3, 7, 4}};
        box = shadowPolyhedron();
        box.numPolyFaces = 6;
        for (int f = 0; f < 6; f++) {
            for (int k = 0; k < 4; k++) {
                box.polyFaces[f].faceVerts[k] = faces[f][k];
            }
            box.polyFaces[f].numFaceVerts = 4;
            box.polyFaces[f].numAdjacentFaces = 4;
        }
        R_BuildPolyhedronEdges(box);
        built = true;
    }
    return box;
}

// Bit f of mask says that box face f is lit, so mask must be 0 to 63, and each layout is built on
// first use. Mask 0 gives a polyhedron without faces.
const shadowPolyhedron& ShadowTopology(int mask) {
    static shadowPolyhedron topologies[64];
    static bool built[64];
    if (!built[mask]) {
        const shadowPolyhedron& box = BoxTopology();
        shadowPolyhedron& poly = topologies[mask];
        poly = shadowPolyhedron();
        for (int f = 0; f < 6; f++) {
            if (mask & (1 << f)) {
                poly.polyFaces[poly.numPolyFaces++] = box.polyFaces[f];
            }
        }
        if (poly.numPolyFaces > 0) {
            // This first pass pairs the lit faces with each other. A side left at -1 has no lit
            // neighbour, so it is on the silhouette and needs a quad leading away from the light.
            R_BuildPolyhedronEdges(poly);
            const int numLit = poly.numPolyFaces;
            for (int f = 0; f < numLit; f++) {
                const polyFace lit = poly.polyFaces[f];
                for (int k = 0; k < lit.numFaceVerts; k++) {
                    // A point outside a box sees at most three faces, bounded by six silhouette
                    // edges, which makes nine faces. A single lit face has four such edges, which
                    // makes five.
                    if (lit.adjacentFaces[k] != -1 || poly.numPolyFaces >= 9) {
                        continue;
                    }
                    const int cur = lit.faceVerts[k];
                    const int next = lit.faceVerts[(k + 1) % lit.numFaceVerts];
                    polyFace& side = poly.polyFaces[poly.numPolyFaces++];
                    // The quad runs the edge backwards so that the next pass can pair it with the
                    // lit face. Corner i + 8 is corner i pushed to infinity: with only the top
                    // lit, edge 0-1 gives the quad 1, 0, 8, 9.
                    side.faceVerts[0] = next;
                    side.faceVerts[1] = cur;
                    side.faceVerts[2] = cur + 8;
                    side.faceVerts[3] = next + 8;
                    side.numFaceVerts = 4;
                    side.numAdjacentFaces = 4;
                }
            }
            // The second pass starts over with the side quads included. An edge between two points
            // at infinity belongs to one face only, so it finds no partner and stays out of the
            // edge list.
            R_BuildPolyhedronEdges(poly);
        }
        built[mask] = true;
    }
    return topologies[mask];
}

void DrawPolyhedronEdges(viewDef_t* view, const shadowPolyhedron& poly, const vxVec4& color) {
    for (int e = 0; e < poly.numPolyEdges; e++) {
        const vxVec4& a = poly.polyVerts[poly.polyEdges[e].edgeVerts[0]];
        const vxVec4& b = poly.polyVerts[poly.polyEdges[e].edgeVerts[1]];
        // Points at infinity have no finite end to draw.
        if (a.w == 0.0f || b.w == 0.0f) {
            continue;
        }
        view->world->DebugLine(color, vxVec3(a.x, a.y, a.z) * (1.0f / a.w), vxVec3(b.x, b.y, b.z) * (1.0f / b.w), 0,
                               false);
    }
}

void DrawSegments(viewDef_t* view, const segmentList& list, const vxVec4& color) {
    for (int k = 0; k + 1 < list.numSegPoints; k += 2) {
        const vxVec4& a = list.segPoints[k];
        const vxVec4& b = list.segPoints[k + 1];
        if (a.w == 0.0f || b.w == 0.0f) {
            continue;
        }
        view->world->DebugLine(color, vxVec3(a.x, a.y, a.z) * (1.0f / a.w), vxVec3(b.x, b.y, b.z) * (1.0f / b.w), 0,
                               false);
    }
}

// Both matrices are column-major. There is no division by w here, so the caller has to check w
// before it projects the point.
vxVec4 WorldToClip(const viewDef_t& view, const vxVec4& p) {
    const float* mv = view.worldEntity.modelViewMatrix;
    const float* pr = view.projectionMatrix;
    float eye[4];
    for (int r = 0; r < 4; r++) {
        eye[r] = mv[0 * 4 + r] * p.x + mv[1 * 4 + r] * p.y + mv[2 * 4 + r] * p.z + mv[3 * 4 + r] * p.w;
    }
    float clip[4];
    for (int r = 0; r < 4; r++) {
        clip[r] = pr[0 * 4 + r] * eye[0] + pr[1 * 4 + r] * eye[1] + pr[2 * 4 + r] * eye[2] + pr[3 * 4 + r] * eye[3];
    }
    return vxVec4(clip[0], clip[1], clip[2], clip[3]);
}

// The list is started over, not extended, so one list can serve both polyhedra in turn.
void AppendPolyhedronEdges(const shadowPolyhedron& poly, segmentList& segs) {
    segs.numSegPoints = 0;
    for (int e = 0; e < poly.numPolyEdges; e++) {
        segs.segPoints[segs.numSegPoints++] = poly.polyVerts[poly.polyEdges[e].edgeVerts[0]];
        segs.segPoints[segs.numSegPoints++] = poly.polyVerts[poly.polyEdges[e].edgeVerts[1]];
    }
}

// Truncates toward zero; a shadow wholly off screen gives far values, held to the field.
int16_t ToRectCoord(float v) {
    int i = vxMath::FloatToIntSat(v);
    // Stopping at 32000 leaves at least 767 before the limits of int16_t, so the cast cannot wrap.
    i = i < -32000 ? -32000 : (i > 32000 ? 32000 : i);
    return static_cast<int16_t>(i);
}

}  // namespace

void R_PlaneFromHomogeneousPoints(const vxVec4& pa, const vxVec4& pb, const vxVec4& pc, vxVec4& plane) {
    vxVec4 a = pa, b = pb, c = pc;
    // Turning the three points keeps their winding, and with it the side the normal points to. The
    // point in a must be finite because the offset is divided by its w.
    for (int turn = 0; turn < 2 && a.w == 0.0f; turn++) {
        const vxVec4 t = a;
        a = b;
        b = c;
        c = t;
    }
    // All three points are at infinity, and plane keeps what it held.
    if (a.w == 0.0f) {
        return;
    }
    const vxVec3 av(a.x, a.y, a.z);
    // Multiplying by w instead of dividing lets b and c be at infinity, where they act as
    // directions. The points (0, 0, 5, 1), (1, 0, 0, 0) and (0, 1, 0, 0) give the normal (0, 0, 1)
    // and the offset -5.
    const vxVec3 bigB = vxVec3(b.x, b.y, b.z) * a.w - av * b.w;
    const vxVec3 bigC = vxVec3(c.x, c.y, c.z) * a.w - av * c.w;
    vxVec3 n = bigB.Cross(bigC);
    n.Normalize();
    plane.Set(n.x, n.y, n.z, -(n * av) / a.w);
}

// Pairs up faces that run the same edge in opposite directions, and records each pair as
// neighbours and as one edge. Earlier results are cleared first, so it can run again after faces
// are added.
void R_BuildPolyhedronEdges(shadowPolyhedron& poly) {
    for (int f = 0; f < poly.numPolyFaces; f++) {
        for (int k = 0; k < poly.polyFaces[f].numAdjacentFaces; k++) {
            poly.polyFaces[f].adjacentFaces[k] = -1;
        }
    }
    poly.numPolyEdges = 0;
    for (int a = 0; a < poly.numPolyFaces; a++) {
        polyFace& fa = poly.polyFaces[a];
        for (int k = 0; k < fa.numFaceVerts; k++) {
            if (fa.adjacentFaces[k] != -1) {
                continue;
            }
            const int p = fa.faceVerts[k];
            const int q = fa.faceVerts[(k + 1) % fa.numFaceVerts];
            bool found = false;
            // Searching later faces is enough: a match fills in both faces, so a partner with a
            // lower number has already been recorded.
            for (int bi = a + 1; bi < poly.numPolyFaces && !found; bi++) {
                polyFace& fb = poly.polyFaces[bi];
                for (int j = 0; j < fb.numFaceVerts; j++) {
                    const int r = fb.faceVerts[j];
                    const int s = fb.faceVerts[(j + 1) % fb.numFaceVerts];
                    if (r == q && s == p) {
                        // The largest shadow needs exactly 15: three lit faces have 3 edges
                        // between them, 6 on the silhouette and 6 leading away.
                        if (poly.numPolyEdges < 15) {
                            polyEdge& edge = poly.polyEdges[poly.numPolyEdges++];
                            edge.edgeVerts[0] = p;
                            edge.edgeVerts[1] = q;
                            edge.edgeFaces[0] = a;
                            edge.edgeFaces[1] = bi;
                        }
                        fa.adjacentFaces[k] = bi;
                        fb.adjacentFaces[j] = a;
                        found = true;
                        break;
                    }
                    if (r == p && s == q) {
                        fprintf(stderr, "why am I here?\n");
                    }
                }
            }
        }
    }
}

// The corner order has to match the face table in BoxTopology, or the planes would not point
// outward.
shadowPolyhedron R_BoxPolyhedron(const vxBounds& bounds) {
    shadowPolyhedron box = BoxTopology();
    const vxVec3& lo = bounds[0];
    const vxVec3& hi = bounds[1];
    box.polyVerts[0].Set(lo.x, lo.y, hi.z, 1);
    box.polyVerts[1].Set(hi.x, lo.y, hi.z, 1);
    box.polyVerts[2].Set(hi.x, hi.y, hi.z, 1);
    box.polyVerts[3].Set(lo.x, hi.y, hi.z, 1);
    box.polyVerts[4].Set(lo.x, lo.y, lo.z, 1);
    box.polyVerts[5].Set(hi.x, lo.y, lo.z, 1);
    box.polyVerts[6].Set(hi.x, hi.y, lo.z, 1);
    box.polyVerts[7].Set(lo.x, hi.y, lo.z, 1);
    box.numPolyVerts = 8;
    ComputeFacePlanes(box);
    return box;
}

// A face is lit when the light is strictly outside its plane. A light inside the box lights none,
// and the result has no faces, which R_ClipSegmentsToPolyhedron treats as no limit at all.
shadowPolyhedron R_ShadowPolyhedron(const shadowPolyhedron& box, const vxVec4& light) {
    int mask = 0;
    for (int f = 0; f < 6; f++) {
        if (PlaneValue(box.polyFaces[f].facePlane, light) > 0.0f) {
            mask |= 1 << f;
        }
    }
    shadowPolyhedron poly = ShadowTopology(mask);
    if (poly.numPolyFaces == 0) {
        return poly;
    }
    for (int i = 0; i < 8; i++) {
        const vxVec4& c = box.polyVerts[i];
        poly.polyVerts[i] = c;
        // This is the direction from the light to the corner: a light at (0, 0, 10) and a corner
        // at (1, 2, 0) give (1, 2, -10) with w = 0.
        poly.polyVerts[i + 8].Set(light.w * c.x - c.w * light.x, light.w * c.y - c.w * light.y,
                                  light.w * c.z - c.w * light.z, 0.0f);
    }
    poly.numPolyVerts = 16;
    ComputeFacePlanes(poly);
    return poly;
}

// Cuts each segment by every face and appends what is left. The output list is not cleared, so the
// caller must set its count first and can gather several calls in it.
void R_ClipSegmentsToPolyhedron(const shadowPolyhedron& poly, const segmentList& in, segmentList& out) {
    for (int k = 0; k + 1 < in.numSegPoints; k += 2) {
        vxVec4 p0 = in.segPoints[k];
        vxVec4 p1 = in.segPoints[k + 1];
        bool kept = true;
        for (int f = 0; f < poly.numPolyFaces && kept; f++) {
            const float u = PlaneValue(poly.polyFaces[f].facePlane, p0);
            const float t = PlaneValue(poly.polyFaces[f].facePlane, p1);
            if (u > 0.0f && t > 0.0f) {
                kept = false;
            } else if (u > 0.0f || t > 0.0f) {
                // One value is positive and the other is not, so u - t is not zero. With u = 3 and
                // t = -1 the cut is (3 * p1 + p0) / 4, where the plane value is 0. Blending w as
                // well lets an end at infinity be cut without a special case.
                const float inv = 1.0f / (u - t);
                const vxVec4 cut = (p1 * u - p0 * t) * inv;
                (u > 0.0f ? p0 : p1) = cut;
            }
        }
        if (kept && out.numSegPoints + 2 <= 2 * MAX_SCISSOR_SEGMENTS) {
            out.segPoints[out.numSegPoints++] = p0;
            out.segPoints[out.numSegPoints++] = p1;
        }
    }
}

vxScreenRect R_PreciseInteractionScissor(const scissorLight_t& light, const vxBounds& entityBounds, const float m[16],
                                         viewDef_t* view) {
    // At -2 the light box is drawn in red, the entity box in blue, the clipped segments in green
    // and the final rectangle in yellow.
    const bool debug = r_useInteractionScissors.GetInteger() == -2 && view->world;

    const shadowPolyhedron lightBox = R_BoxPolyhedron(light.frustumBounds);
    if (debug) {
        DrawPolyhedronEdges(view, lightBox, debugRed);
    }
    shadowPolyhedron entityBox = R_BoxPolyhedron(entityBounds);
    for (int i = 0; i < entityBox.numPolyVerts; i++) {
        const vxVec4 v = entityBox.polyVerts[i];
        entityBox.polyVerts[i].Set(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
                                   m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
                                   m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w, v.w);
    }
    // The planes still describe the box before the transform, and R_ShadowPolyhedron picks the lit
    // faces by them.
    ComputeFacePlanes(entityBox);
    if (debug) {
        DrawPolyhedronEdges(view, entityBox, debugBlue);
    }

    const vxVec4 lightPoint(light.globalLightOrigin.x, light.globalLightOrigin.y, light.globalLightOrigin.z, 1.0f);
    shadowPolyhedron shadow = R_ShadowPolyhedron(entityBox, lightPoint);
    if (shadow.numPolyFaces > 0 && shadow.numPolyEdges == 0) {
        R_BuildPolyhedronEdges(shadow);
    }

    segmentList in, out;
    out.numSegPoints = 0;
    // Both directions are needed: clipping only the shadow's edges would miss corners of the light
    // box that lie inside the shadow. With the light inside the entity's box, the shadow has no
    // edges and no faces, so the whole light box is kept.
    AppendPolyhedronEdges(shadow, in);
    R_ClipSegmentsToPolyhedron(lightBox, in, out);
    AppendPolyhedronEdges(lightBox, in);
    R_ClipSegmentsToPolyhedron(shadow, in, out);
    if (debug) {
        DrawSegments(view, out, debugGreen);
    }

    vxScreenRect rect;
    rect.Clear();
    rect.zmin = light.viewScissor.zmin;
    rect.zmax = light.viewScissor.zmax;
    if (out.numSegPoints == 0) {
        return rect;  // the shadow misses the light volume
    }

    float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
    for (int k = 0; k < out.numSegPoints; k++) {
        const vxVec4 c = WorldToClip(*view, out.segPoints[k]);
        // A point level with the eye or behind it has no usable projection, so the result falls
        // back to the light's whole scissor.
        if (c.w <= 0.0f) {
            return light.viewScissor;
        }
        const float x = c.x / c.w, y = c.y / c.w;
        minX = x < minX ? x : minX;
        maxX = x > maxX ? x : maxX;
        minY = y < minY ? y : minY;
        maxY = y > maxY ? y : maxY;
    }

    const vxScreenRect& vp = view->viewport;
    const float halfWidth = (vp.x2 - vp.x1 + 1) * 0.5f;
    const float halfHeight = (vp.y2 - vp.y1 + 1) * 0.5f;
    // Each limit is held on its outer side only. For a viewport from 0 to 639, halfWidth is 320
    // and minX = -0.5 gives 160. A shadow off to the right, with minX = 3 and maxX = 4, gives x1 =
    // 1280 and x2 = 640, an inverted rectangle.
    const float x1 = minX < -1.0f ? vp.x1 : (minX + 1.0f) * halfWidth + vp.x1;
    const float x2 = maxX > 1.0f ? 2.0f * halfWidth + vp.x1 : (maxX + 1.0f) * halfWidth + vp.x1;
    const float y1 = minY < -1.0f ? vp.y1 : (minY + 1.0f) * halfHeight + vp.y1;
    const float y2 = ((maxY < 1.0f ? maxY : 1.0f) + 1.0f) * halfHeight + vp.y1;
    rect.x1 = ToRectCoord(x1);
    rect.x2 = ToRectCoord(x2);
    rect.y1 = ToRectCoord(y1);
    rect.y2 = ToRectCoord(y2);
    rect.Expand();
    // Intersecting comes last, so the result stays within the light's scissor even after
    // expanding.
    rect.Intersect(light.viewScissor);
    if (debug && !rect.IsEmpty()) {
        view->world->DebugScreenRect(debugYellow, rect, view);
    }
    return rect;
}

// The light must have a viewLight, whose scissor is both the outer limit and the fallback.
vxScreenRect R_PreciseInteractionScissor(vxRenderLightLocal* light, vxRenderEntityLocal* entity, viewDef_t* view) {
    scissorLight_t parms;
    parms.globalLightOrigin = light->globalLightOrigin;
    parms.viewScissor = light->viewLight->scissor;
    if (!light->frustumTris) {
        return parms.viewScissor;  // no volume derived: nothing narrower is known
    }
    parms.frustumBounds = light->frustumTris->bounds;
    // The reference bounds are in the entity's own space and need its modelMatrix; the light's
    // bounds are used as they stand.
    return R_PreciseInteractionScissor(parms, entity->referenceBounds, entity->modelMatrix, view);
}
