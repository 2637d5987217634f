// The translation trace: how far a convex trace model (or a point) can move along a line through
// one collision model, and the first contact. Trace-model vertices sweep against model polygons,
// model vertices sweep backwards against trace-model polygons and trace-model edges against model
// edges, with side tests by Pluecker coordinates cached per query on the model's records.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "collision/CollisionModelLocal.h"
#include "core/lib/Color.h"
#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "framework/Common.h"
#include "renderer/RenderWorld.h"
#include "session/Session.h"

namespace {

// Kept squared so it can be compared with LengthSqr directly, with no square root.
constexpr float HUGE_TRANSLATION_SQR = CM_MAX_TRACE_DIST * CM_MAX_TRACE_DIST;

// The cast comes before the shift because the masks are 64 bits wide. n must stay in 0 to 63,
// since a longer shift is undefined, and this limits the vertex and edge numbers a trace model may
// use.
inline uint64_t Bit(int n) { return static_cast<uint64_t>(1) << n; }

// Bounds of the move from start to end with the trace model's size around it.
void SweepBounds(vxTraceWork* tw, const vxVec3& end) {
    // Each axis is ordered by the direction of the move, then padded by one unit. With start 0,
    // end 100 and a size of -16 to 16 the result is -17 to 117. Calling it again with a nearer end
    // shrinks the box, so tw->start and tw->size must be final before the first call.
    for (int i = 0; i < 3; i++) {
        if (end[i] > tw->start[i]) {
            tw->bounds[0][i] = tw->start[i] + tw->size[0][i] - 1.0f;
            tw->bounds[1][i] = end[i] + tw->size[1][i] + 1.0f;
        } else {
            tw->bounds[0][i] = end[i] + tw->size[0][i] - 1.0f;
            tw->bounds[1][i] = tw->start[i] + tw->size[1][i] + 1.0f;
        }
    }
}

}  // namespace

// Returns the fraction at which the point comes within CM_CLIP_EPSILON of the plane's front, or 1
// for no hit. An end at least the epsilon in front, a start behind the plane and a move that does
// not approach it all give 1. If the epsilon were 0.25, d1 = 10 and d2 = -10 would give 9.75 / 20
// = 0.4875. A start already inside the epsilon gives a negative value, which the callers clamp to
// 0.
float vxCollisionModelManagerLocal::TranslationPlaneFraction(const vxPlane& plane, const vxVec3& start,
                                                             const vxVec3& end) {
    const float d2 = plane.Distance(end);
    if (!CM_SideBit(d2 - CM_CLIP_EPSILON)) {
        return 1.0f;
    }
    const float d1 = plane.Distance(start);
    if (!CM_SideBit(d1) && d1 - d2 > 0.0f) {
        return (d1 - CM_CLIP_EPSILON) / (d1 - d2);
    }
    return 1.0f;
}

// Copies the trace model in its own space; Translation then rotates and moves the copy in place.
// Edges count from 1 because polygons store them signed, the sign giving the direction, and 0
// could carry none. All used flags start at 0, and the polygon distances are left for Translation
// to compute once the normals and vertices are in model space. Nothing checks the counts against
// the work arrays.
void vxCollisionModelManagerLocal::SetupTrm(vxTraceWork* tw, const vxTraceModel* trm) {
    tw->numVerts = trm->numVertices;
    for (int i = 0; i < trm->numVertices; i++) {
        tw->verts[i].p = trm->vertices[i];
        tw->verts[i].used = 0;
    }
    tw->numEdges = trm->numEdges;
    for (int i = 1; i <= trm->numEdges; i++) {
        tw->edges[i].vertexNum[0] = trm->edges[i].vertex[0];
        tw->edges[i].vertexNum[1] = trm->edges[i].vertex[1];
        tw->edges[i].used = 0;
    }
    tw->numPolys = trm->numPolygons;
    for (int i = 0; i < trm->numPolygons; i++) {
        tw->polys[i].normal = trm->polygons[i].normal;
        tw->polys[i].numEdges = trm->polygons[i].numEdges;
        for (int j = 0; j < trm->polygons[i].numEdges; j++) {
            tw->polys[i].edges[j] = trm->polygons[i].edges[j];
        }
        tw->polys[i].used = 0;
    }
    tw->trmConvex = trm->convex;
}

// Builds two planes at right angles that both contain the line of the move, so distance from them
// measures how far something lies to the side of the path. A move along +x gives the normals (0,
// 1, 0) and (0, 0, -1). TranslateThroughPolygon uses them to reject polygons that the sweep box
// alone would let through on a diagonal move.
void vxCollisionModelManagerLocal::SetupSweepPlanes(vxTraceWork* tw) {
    const float lengthSqr = tw->dir.LengthSqr();
    // A move too short to normalise is taken as vertical.
    const vxVec3 d = lengthSqr > 0.0f ? tw->dir * vxMath::FastInvSqrt(lengthSqr) : vxVec3(0.0f, 0.0f, 1.0f);
    const float xy = d.x * d.x + d.y * d.y;
    // A vertical move has no horizontal part to normalise, so fixed x and y normals stand in and
    // the division by zero is avoided.
    if (xy == 0.0f) {
        tw->sweepPlane1.SetNormal(vxVec3(1.0f, 0.0f, 0.0f));
        tw->sweepPlane2.SetNormal(vxVec3(0.0f, -d.z, 0.0f));
    } else {
        const float s = vxMath::FastInvSqrt(xy);
        tw->sweepPlane1.SetNormal(vxVec3(-d.y * s, d.x * s, 0.0f));
        tw->sweepPlane2.SetNormal(vxVec3(d.x * d.z * s, d.y * d.z * s, -xy * s));
    }
    tw->sweepPlane1.FitThroughPoint(tw->start);
    tw->sweepPlane2.FitThroughPoint(tw->start);
}

// Stores the contact just written to tw->trace.c and puts the fraction back to 1, so that the
// feature tests go on accepting hits on other features. Once the list is full the contact is
// dropped and the fraction keeps its value.
void vxCollisionModelManagerLocal::AddContact(vxTraceWork* tw) {
    if (tw->numContacts < tw->maxContacts) {
        tw->contacts[tw->numContacts++] = tw->trace.c;
        tw->trace.fraction = 1.0f;
    }
}

// ---- feature tests ----

void vxCollisionModelManagerLocal::TranslateTrmVertexThroughPolygon(vxTraceWork* tw, vxCollisionPolygon* poly,
                                                                    vxTraceVertex* v, int bitNum) {
    // The plane test comes first because it is cheap: a hit no nearer than the best so far ends
    // the work before any edge is looked at.
    const float f = TranslationPlaneFraction(poly->plane, v->p, v->endp);
    if (f >= tw->trace.fraction) {
        return;
    }
    const vxCollisionModel* model = tw->model;
    const uint64_t bit = Bit(bitNum);
    for (int j = 0; j < poly->numEdges; j++) {
        const int edgeNum = poly->edges[j];
        vxCollisionEdge* edge = &model->edges[std::abs(edgeNum)];
        // Each model edge holds one bit per trace-model vertex, telling on which side the vertex's
        // path passes. The bit is worked out from the edge's stored direction, so neighbouring
        // polygons that share the edge can reuse it whichever way they run along it.
        if (!(edge->sideBitsValid & bit)) {
            edge->sideBitsValid |= bit;
            edge->sideBits &= ~bit;
            if (CM_SideBit(tw->edgeLineCache[j].PermutedInnerProduct(v->pl))) {
                edge->sideBits |= bit;
            }
        }
        // A negative edge number means the polygon runs along the edge backwards, so the expected
        // side flips too. One edge passed on the wrong side is enough to put the path outside the
        // polygon.
        if (static_cast<int>((edge->sideBits >> bitNum) & 1) != (edgeNum < 0 ? 1 : 0)) {
            return;
        }
    }
    tw->trace.fraction = f > 0.0f ? f : 0.0f;
    vxContactInfo& c = tw->trace.c;
    c.type = ContactTraceVertex;
    c.normal = poly->plane.Normal();
    // The plane stores d for n * x + d = 0 while a contact stores dist for n * x = dist, hence the
    // sign change.
    c.dist = -poly->plane.d;
    c.contents = poly->contents;
    c.material = poly->material;
    c.modelFeature = poly->id;
    c.trmFeature = bitNum;
    c.point = v->p + (v->endp - v->p) * tw->trace.fraction;
    if (tw->collectContacts) {
        AddContact(tw);
        // Retiring the vertex limits it to one contact per query, even where several polygons meet
        // beneath it.
        v->used = 0;
    }
}

// The one-vertex form of the test above. There is a single side bit per edge, so the edge's
// visitStamp itself marks the bit as computed and sideBits is overwritten whole. In a trace with a
// real trace model the same stamp means that the edge is finished, so the two uses must not be
// mixed within one query.
void vxCollisionModelManagerLocal::TranslatePointThroughPolygon(vxTraceWork* tw, vxCollisionPolygon* poly,
                                                                vxTraceVertex* v) {
    const float f = TranslationPlaneFraction(poly->plane, v->p, v->endp);
    if (f >= tw->trace.fraction) {
        return;
    }
    const vxCollisionModel* model = tw->model;
    for (int j = 0; j < poly->numEdges; j++) {
        const int edgeNum = poly->edges[j];
        vxCollisionEdge* edge = &model->edges[std::abs(edgeNum)];
        if (edge->visitStamp != visitCounter) {
            edge->visitStamp = visitCounter;
            edge->sideBits = static_cast<uint64_t>(CM_SideBit(v->pl.PermutedInnerProduct(tw->edgeLineCache[j])));
        }
        if (static_cast<int>(edge->sideBits & 1) != (edgeNum < 0 ? 1 : 0)) {
            return;
        }
    }
    tw->trace.fraction = f > 0.0f ? f : 0.0f;
    vxContactInfo& c = tw->trace.c;
    c.type = ContactTraceVertex;
    c.normal = poly->plane.Normal();
    c.dist = -poly->plane.d;
    c.contents = poly->contents;
    c.material = poly->material;
    c.modelFeature = poly->id;
    c.trmFeature = 0;
    c.point = v->p + (v->endp - v->p) * tw->trace.fraction;
    if (tw->collectContacts) {
        AddContact(tw);
        v->used = 0;
    }
}

// Sweeps one trace-model edge against the polygon's edges. Two side tests first establish that the
// lines cross within both segments; after that the fraction comes from Pluecker products, and the
// contact plane is spanned by the two edges.
void vxCollisionModelManagerLocal::TranslateTrmEdgeThroughPolygon(vxTraceWork* tw, vxCollisionPolygon* poly,
                                                                  vxTraceEdge* trmEdge) {
    vxCollisionModel* model = tw->model;
    for (int j = 0; j < poly->numEdges; j++) {
        const int edgeNum = poly->edges[j];
        vxCollisionEdge* edge = &model->edges[std::abs(edgeNum)];
        // A stamped edge was finished with an earlier polygon of this query, against every used
        // trace-model edge. The stamp is set later in TranslateThroughPolygon, so it does not hide
        // the edge from the remaining trace-model edges of the current polygon.
        if (edge->visitStamp == visitCounter || edge->isInternal) {
            continue;
        }
        const vxPluecker& edgeLine = tw->edgeLineCache[j];
        int sides[2];
        for (int k = 0; k < 2; k++) {
            const int vn = trmEdge->vertexNum[k];
            const uint64_t bit = Bit(vn);
            if (!(edge->sideBitsValid & bit)) {
                edge->sideBitsValid |= bit;
                edge->sideBits &= ~bit;
                if (CM_SideBit(edgeLine.PermutedInnerProduct(tw->verts[vn].pl))) {
                    edge->sideBits |= bit;
                }
            }
            sides[k] = static_cast<int>((edge->sideBits >> vn) & 1);
        }
        // Both ends of the trace-model edge pass the model edge on the same side, so the edge
        // between them cannot sweep across it.
        if (sides[0] == sides[1]) {
            continue;
        }
        const bool reversed = edgeNum < 0;
        // The vertices are taken in polygon order, because vertexPathCache[j] and [j + 1] hold the
        // paths of this edge's first and second vertex in that order.
        vxCollisionVertex* pv[2] = {&model->vertices[edge->vertexIndex[reversed ? 1 : 0]],
                                    &model->vertices[edge->vertexIndex[reversed ? 0 : 1]]};
        const uint64_t tbit = Bit(trmEdge->bitNum);
        for (int k = 0; k < 2; k++) {
            if (!(pv[k]->sideBitsValid & tbit)) {
                pv[k]->sideBitsValid |= tbit;
                pv[k]->sideBits &= ~tbit;
                if (CM_SideBit(tw->vertexPathCache[j + k].PermutedInnerProduct(trmEdge->pl))) {
                    pv[k]->sideBits |= tbit;
                }
            }
            sides[k] = static_cast<int>((pv[k]->sideBits >> trmEdge->bitNum) & 1);
        }
        // The same test with the roles exchanged: both ends of the model edge pass the moving edge
        // on one side, so the crossing would lie beyond the model edge.
        if (sides[0] == sides[1]) {
            continue;
        }
        const vxVec3& cross = trmEdge->cross;
        // The product of the two lines is zero when they meet, and it changes linearly as the
        // trace-model edge moves. den is the change over the whole move, so the lines meet at -num
        // / den; num = -6 and den = 24 give 0.25. A den of zero means that the move never brings
        // them closer to meeting.
        const float den = edgeLine[4] * cross[0] + edgeLine[5] * cross[1] + edgeLine[2] * cross[2];
        if (den == 0.0f) {
            continue;
        }
        const float num = edgeLine.PermutedInnerProduct(trmEdge->pl);
        const float f = num == 0.0f ? 0.0f : -num / den;
        if (f < 0.0f) {
            continue;
        }
        const vxVec3& a = model->vertices[edge->vertexIndex[0]].pos;
        const vxVec3& b = model->vertices[edge->vertexIndex[1]].pos;
        vxPluecker pushed;
        // The crossing is solved again with the model edge pushed out by the clip epsilon along
        // its normal. This second fraction is the one reported, so the move stops just short of
        // the edge, as it does for planes.
        CM_LineFromPoints(pushed, a + edge->normal * CM_CLIP_EPSILON, b + edge->normal * CM_CLIP_EPSILON);
        const float den2 = pushed[4] * cross[0] + pushed[5] * cross[1] + pushed[2] * cross[2];
        if (den2 == 0.0f) {
            continue;
        }
        const float num2 = pushed.PermutedInnerProduct(trmEdge->pl);
        float f2 = num2 == 0.0f ? 0.0f : -num2 / den2;
        // If the pushed edge is met later than the real one, the move comes from the side the
        // normal points away from, and that is no hit. f may exceed 1 while f2 does not: a move
        // that ends within the epsilon still counts.
        if (f2 > 1.0f || f2 > f) {
            continue;
        }
        if (f2 < 0.0f) {
            f2 = 0.0f;
        }
        if (tw->trace.fraction > f2) {
            tw->trace.fraction = f2;
            vxContactInfo& c = tw->trace.c;
            vxVec3 normal = (b - a).Cross(trmEdge->end - trmEdge->start);
            const float lengthSqr = normal.LengthSqr();
            if (lengthSqr > 0.0f) {
                normal *= vxMath::FastInvSqrt(lengthSqr);
            }
            float dist = normal * a;
            // The cross product can point either way. Normal and distance are negated together,
            // which keeps the plane the same and makes it face the trace model.
            if (normal * trmEdge->start - dist < 0.0f) {
                normal = -normal;
                dist = -dist;
            }
            c.type = ContactEdgeEdge;
            c.normal = normal;
            c.dist = dist;
            c.contents = poly->contents;
            c.material = poly->material;
            // The edge number keeps the sign it has in the polygon, so a reader must take its
            // absolute value before indexing the model's edges.
            c.modelFeature = edgeNum;
            c.trmFeature = trmEdge->bitNum;
            // w is the normal of the plane swept by the trace-model edge, reordered from the
            // precomputed cross terms. The contact point is where the model edge pierces that
            // plane: with a at 3 and b at -1 from it, the point lies 3/4 of the way from a to b. A
            // model edge parallel to the plane falls back to a.
            const vxVec3 w(cross[2], -cross[1], cross[0]);
            const float wd = w * a - w * b;
            c.point = std::fabs(wd) > FLT_EPSILON ? a + (b - a) * ((w * a - w * trmEdge->start) / wd) : a;
            if (tw->collectContacts) {
                AddContact(tw);
            }
        }
    }
}

// Treats the trace model as standing still while a model vertex moves by -dir, which gives the
// same fraction as the real motion. pl is the line of that reversed path. The polygon is passed
// along just to supply the contents and material of the contact.
void vxCollisionModelManagerLocal::TranslateVertexThroughTrmPolygon(vxTraceWork* tw, vxTracePolygon* trmpoly,
                                                                    vxCollisionPolygon* poly, vxCollisionVertex* v,
                                                                    const vxVec3& endp, const vxPluecker& pl) {
    const vxPlane plane(trmpoly->normal, trmpoly->dist);
    const float f = TranslationPlaneFraction(plane, v->pos, endp);
    if (f >= tw->trace.fraction) {
        return;
    }
    for (int i = 0; i < trmpoly->numEdges; i++) {
        const int e = trmpoly->edges[i];
        const vxTraceEdge& edge = tw->edges[std::abs(e)];
        const uint64_t bit = Bit(edge.bitNum);
        // These bits, one per trace-model edge, are shared with the edge-edge test, which fills
        // them from the same product of path and edge line. A change to the sign convention in one
        // place has to be made in the other.
        if (!(v->sideBitsValid & bit)) {
            v->sideBitsValid |= bit;
            v->sideBits &= ~bit;
            if (CM_SideBit(pl.PermutedInnerProduct(edge.pl))) {
                v->sideBits |= bit;
            }
        }
        if (static_cast<int>((v->sideBits >> edge.bitNum) & 1) != (e < 0 ? 1 : 0)) {
            return;
        }
    }
    tw->trace.fraction = f > 0.0f ? f : 0.0f;
    vxContactInfo& c = tw->trace.c;
    c.type = ContactModelVertex;
    c.normal = -trmpoly->normal;
    c.dist = trmpoly->dist;
    c.contents = poly->contents;
    c.material = poly->material;
    c.modelFeature = static_cast<int>(v - tw->model->vertices);
    c.trmFeature = static_cast<int>(trmpoly - tw->polys);
    c.point = v->pos + (endp - v->pos) * tw->trace.fraction;
    if (tw->collectContacts) {
        AddContact(tw);
    }
}

// Runs the cheap rejections, fills the line caches, then tries the three kinds of feature contact.
// Returns 1 when the caller can stop going through the node's list: the fraction is 0, or a convex
// model has been ruled out.
int vxCollisionModelManagerLocal::TranslateThroughPolygon(vxTraceWork* tw, vxCollisionPolygon* poly) {
    // A polygon can be referenced from several nodes. It is stamped before the other rejections,
    // so a polygon once refused is not looked at again in this query.
    if (poly->visitStamp == visitCounter) {
        return 0;
    }
    poly->visitStamp = visitCounter;
    if (!(poly->contents & tw->contentMask)) {
        return 0;
    }
    for (int i = 0; i < 3; i++) {
        if (tw->bounds[0][i] > poly->bounds[1][i] || tw->bounds[1][i] < poly->bounds[0][i]) {
            return 0;
        }
    }
    // Polygons are solid from the front alone. A move exactly parallel to the plane still goes on,
    // as it can run into the polygon's edges.
    if (poly->plane.Normal() * tw->dir > 0.0f) {
        return 0;
    }
    // Both sweep planes contain the path, so a polygon whose bounds lie farther from either of
    // them than the margin is off to the side of everything that moves.
    if (std::fabs(CM_BoundsPlaneDistance(poly->bounds, tw->sweepPlane1)) > tw->sweepPlaneMargin1 ||
        std::fabs(CM_BoundsPlaneDistance(poly->bounds, tw->sweepPlane2)) > tw->sweepPlaneMargin2) {
        return 0;
    }
    if (poly->numEdges > CM_MAX_POLYGON_EDGES) {
        return 0;  // never built so; the caches could not hold it
    }
    const float oldFraction = tw->trace.fraction;
    vxCollisionModel* model = tw->model;

    // Edge lines and the paths of the polygon's vertices.
    for (int j = 0; j < poly->numEdges; j++) {
        const int edgeNum = poly->edges[j];
        vxCollisionEdge* edge = &model->edges[std::abs(edgeNum)];
        // An old stamp means that the side bits are left over from an earlier query or are not yet
        // final in this one. Clearing the valid mask is enough, since a bit is read just after its
        // valid bit has been checked.
        if (edge->visitStamp != visitCounter) {
            edge->sideBitsValid = 0;
        }
        CM_LineFromPoints(tw->edgeLineCache[j], model->vertices[edge->vertexIndex[0]].pos,
                          model->vertices[edge->vertexIndex[1]].pos);
        vxCollisionVertex* v = &model->vertices[edge->vertexIndex[edgeNum < 0 ? 1 : 0]];
        if (v->visitStamp != visitCounter) {
            v->sideBitsValid = 0;
        }
        CM_LineFromRay(tw->vertexPathCache[j], v->pos, -tw->dir);
    }
    // The first path is repeated after the last, so that index j + 1 also works for the closing
    // edge of the polygon.
    tw->vertexPathCache[poly->numEdges] = tw->vertexPathCache[0];

    if (tw->pointTrace) {
        TranslatePointThroughPolygon(tw, poly, &tw->verts[0]);
    } else {
        const int side = tw->bounds.PlaneSide(poly->plane, 0.1f);
        // A sweep box wholly in front of one face of a convex model cannot touch any part of it,
        // so the whole trace ends. For other models this dismisses just the one polygon.
        if (side == PLANESIDE_FRONT) {
            if (tw->isConvex) {
                tw->stopTrace = true;
                return 1;
            }
            return 0;
        }
        if (side == PLANESIDE_BACK) {
            return 0;
        }
        for (int i = 0; i < tw->numVerts; i++) {
            if (tw->verts[i].used) {
                TranslateTrmVertexThroughPolygon(tw, poly, &tw->verts[i], i);
            }
        }
        for (int i = 1; i <= tw->numEdges; i++) {
            if (tw->edges[i].used) {
                TranslateTrmEdgeThroughPolygon(tw, poly, &tw->edges[i]);
            }
        }
        // Edges are stamped here, after the loop over the trace-model edges. Stamping them earlier
        // would make TranslateTrmEdgeThroughPolygon skip them.
        for (int j = 0; j < poly->numEdges; j++) {
            const int edgeNum = poly->edges[j];
            vxCollisionEdge* edge = &model->edges[std::abs(edgeNum)];
            if (edge->visitStamp == visitCounter) {
                continue;
            }
            edge->visitStamp = visitCounter;
            if (edge->isInternal) {
                continue;
            }
            // Both ends are tried because internal edges are skipped: a corner may be reachable
            // through just one outer edge, and the vertex stamp prevents repeated work.
            for (int k = 0; k < 2; k++) {
                vxCollisionVertex* v = &model->vertices[edge->vertexIndex[k ^ (edgeNum < 0 ? 1 : 0)]];
                if (v->visitStamp == visitCounter) {
                    continue;
                }
                v->visitStamp = visitCounter;
                bool outside = false;
                for (int a = 0; a < 3; a++) {
                    if (v->pos[a] < tw->bounds[0][a] || v->pos[a] > tw->bounds[1][a]) {
                        outside = true;
                    }
                }
                if (outside) {
                    continue;
                }
                const vxVec3 endp = v->pos - tw->dir;
                for (int p = 0; p < tw->numPolys; p++) {
                    if (tw->polys[p].used) {
                        TranslateVertexThroughTrmPolygon(tw, &tw->polys[p], poly, v, endp, tw->vertexPathCache[j + k]);
                    }
                }
            }
        }
    }
    // A nearer hit shortens the sweep box, so later polygons beyond it fail the bounds test. This
    // is skipped while collecting contacts, where AddContact resets the fraction and the full box
    // is still needed.
    if (tw->trace.fraction < oldFraction && !tw->collectContacts) {
        SweepBounds(tw, tw->start + tw->dir * tw->trace.fraction);
    }
    return tw->trace.fraction == 0.0f ? 1 : 0;
}

// ---- the node walk ----

int vxCollisionModelManagerLocal::TestNodeReferences(vxTraceWork* tw, vxCollisionNode* node) {
    // A position test asks whether the trace model is stuck where it stands, which a fraction of 0
    // reports. Brushes are tried before polygons, and a point is tested against brushes alone.
    if (tw->positionTest) {
        if (tw->trace.fraction == 0.0f) {
            return 0;
        }
        for (vxCollisionBrushRef* ref = node->brushes; ref; ref = ref->next) {
            if (ref->b && TestTrmVerticesInBrush(tw, ref->b)) {
                return 1;
            }
        }
        if (!tw->pointTrace) {
            for (vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
                if (ref->p && TestTrmInPolygon(tw, ref->p)) {
                    return 1;
                }
            }
        }
        return 0;
    }
    if (tw->rotation) {
        for (vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
            if (ref->p && RotateThroughPolygon(tw, ref->p)) {
                tw->stopTrace = true;  // touching at the start, or in front of a convex model
                return 1;
            }
        }
        return 0;
    }
    for (vxCollisionPolygonRef* ref = node->polygons; ref; ref = ref->next) {
        if (ref->p && TranslateThroughPolygon(tw, ref->p)) {
            return 1;
        }
    }
    return 0;
}

// Walks the tree from near to far, recursing into the near child and looping on the far one. f1
// and f2 are the fractions of the whole move at p1 and p2, so a hit at or before f1 proves that
// nothing in this part can be nearer.
void vxCollisionModelManagerLocal::TraceThroughNode(vxTraceWork* tw, vxCollisionNode* node, const vxVec3& p1in,
                                                    const vxVec3& p2in, float f1in, float f2in) {
    vxVec3 p1 = p1in;
    vxVec3 p2 = p2in;
    float f1 = f1in;
    float f2 = f2in;
    while (node) {
        if (tw->stopTrace || tw->trace.fraction <= f1) {
            return;
        }
        // References are tested before the leaf check, so interior nodes that hold polygons are
        // covered as well.
        if (node->polygons || (tw->positionTest && node->brushes)) {
            TestNodeReferences(tw, node);
            if (tw->positionTest && tw->trace.fraction == 0.0f) {
                return;
            }
        }
        if (node->axis == -1) {
            return;
        }
        const int a = node->axis;
        const float t1 = p1[a] - node->dist;
        const float t2 = p2[a] - node->dist;
        // The trace is walked as a line, so the split plane is thickened by the trace model's
        // extent on this axis. A child is skipped when both ends lie beyond that thickness on the
        // other side.
        const float e = tw->extents[a];
        if (t1 >= e && t2 >= e) {
            node = node->children[0];
            continue;
        }
        if (t1 < -e && t2 < -e) {
            node = node->children[1];
            continue;
        }
        float frac, frac2;
        int side;
        // The two parts overlap for as long as the box straddles the plane. With t1 = 10, t2 = -10
        // and e = 2, the near child gets the move up to 0.6 and the far child gets it from 0.4.
        if (t1 < t2) {
            const float idist = 1.0f / (t1 - t2);
            frac2 = (t1 + e) * idist;
            frac = (t1 - e) * idist;
            side = 1;
        } else if (t1 > t2) {
            const float idist = 1.0f / (t1 - t2);
            frac2 = (t1 - e) * idist;
            frac = (t1 + e) * idist;
            side = 0;
        } else {
            // No movement across this plane, which includes position tests: both children get the
            // whole segment.
            frac = 1.0f;
            frac2 = 0.0f;
            side = 0;
        }
        frac = frac < 0.0f ? 0.0f : (frac > 1.0f ? 1.0f : frac);
        frac2 = frac2 < 0.0f ? 0.0f : (frac2 > 1.0f ? 1.0f : frac2);
        TraceThroughNode(tw, node->children[side], p1, p1 + (p2 - p1) * frac, f1, f1 + frac * (f2 - f1));
        p1 = p1 + (p2 - p1) * frac2;
        f1 = f1 + frac2 * (f2 - f1);
        node = node->children[side ^ 1];
    }
}

void vxCollisionModelManagerLocal::TraceThroughModel(vxTraceWork* tw) {
    TraceThroughNode(tw, tw->model->root, tw->start, tw->end, 0.0f, 1.0f);
}

// ---- the query ----

void vxCollisionModelManagerLocal::Translation(vxTraceResult* results, const vxVec3& start, const vxVec3& end,
                                               const vxTraceModel* trm, const vxMat3& trmAxis, int contentMask,
                                               vxCollisionModelHandle handle, const vxVec3& modelOrigin,
                                               const vxMat3& modelAxis) {
    // An early refusal returns this zeroed result, so fraction is 0 there. A contact query also
    // leaves it zeroed and reports through the contact list.
    memset(results, 0, sizeof(*results));
    // Negative handles and calls before any map are refused like the contents query does.
    if (handle < 0 || handle > CM_MAX_MODELS || handle > maxModels) {
        common->Printf("vxCollisionModelManagerLocal::Translation: invalid model handle\n");
        return;
    }
    if (!models || !models[handle]) {
        common->Printf("vxCollisionModelManagerLocal::Translation: invalid model\n");
        return;
    }
    // Without a direction there is nothing to sweep, so the call becomes a position test.
    if (start == end) {
        TestTrmAtPosition(results, start, trm, trmAxis, contentMask, handle, modelOrigin, modelAxis);
        return;
    }
    // The work area is allocated once and reused by later queries. With it and the stamps on the
    // model records shared, one query must finish before the next begins.
    if (!traceWork) {
        traceWork = new vxTraceWork;
    }
    vxTraceWork* tw = traceWork;
    // Raising the counter outdates every stamp on the models' records at once, without visiting
    // them.
    visitCounter++;
    memset(&tw->trace, 0, sizeof(tw->trace));
    tw->contentMask = contentMask;
    tw->trace.fraction = 1.0f;
    tw->rotation = false;
    tw->stopTrace = false;
    tw->positionTest = false;
    tw->trmConvex = true;
    tw->collectContacts = collectContacts;
    tw->contacts = contacts;
    tw->maxContacts = maxContacts;
    tw->numContacts = 0;
    tw->model = models[handle];
    tw->isConvex = tw->model->isConvex;
    tw->start = start - modelOrigin;
    tw->end = end - modelOrigin;
    // dir is the full move and not a unit vector, so p + dir is an end point and a fraction scales
    // it directly.
    tw->dir = end - start;

    const bool modelRotated = CM_IsRotated(modelAxis);
    bool pointTrace = !trm;
    if (trm) {
        // A trace model with no size on any axis is traced as a point. Size on a single axis is
        // enough to need the full test.
        pointTrace = true;
        for (int i = 0; i < 3; i++) {
            if (trm->bounds[1][i] - trm->bounds[0][i] > 0.0f) {
                pointTrace = false;
            }
        }
    }

    if (pointTrace) {
        if (modelRotated) {
            tw->start = CM_ToModelSpace(tw->start, modelAxis);
            tw->end = CM_ToModelSpace(tw->end, modelAxis);
            tw->dir = CM_ToModelSpace(tw->dir, modelAxis);
        }
        for (int i = 0; i < 3; i++) {
            tw->bounds[0][i] = (tw->start[i] < tw->end[i] ? tw->start[i] : tw->end[i]) - 1.0f;
            tw->bounds[1][i] = (tw->start[i] > tw->end[i] ? tw->start[i] : tw->end[i]) + 1.0f;
        }
        tw->size.Zero();
        tw->extents.Set(1.0f, 1.0f, 1.0f);
        SetupSweepPlanes(tw);
        tw->numVerts = 1;
        tw->numEdges = 0;
        tw->numPolys = 0;
        tw->verts[0].used = 1;
        tw->verts[0].p = tw->start;
        tw->verts[0].endp = tw->start + tw->dir;
        CM_LineFromRay(tw->verts[0].pl, tw->start, tw->dir);
        tw->sweepPlaneMargin1 = tw->sweepPlaneMargin2 = 1.0f;
        tw->pointTrace = true;
    } else {
        // This limit applies to trace models; the point path above has none. The move is reported
        // as blocked at its start.
        if (tw->dir.LengthSqr() > HUGE_TRANSLATION_SQR) {
            results->fraction = 0.0f;
            results->endpos = start;
            results->endAxis = trmAxis;
            results->c.point = start;
            if (session && session->rw) {
                session->rw->DebugArrow(colorRed, start, end, 1, 0);
            }
            common->Printf("vxCollisionModelManagerLocal::Translation: huge translation\n");
            return;
        }
        tw->pointTrace = false;
        tw->size.Clear();
        SetupTrm(tw, trm);
        const bool trmRotated = CM_IsRotated(trmAxis);
        // Order matters: rotate by the trace model's axis, add the start relative to the model's
        // origin, then turn into the model's space.
        for (int i = 0; i < tw->numVerts; i++) {
            vxVec3& p = tw->verts[i].p;
            if (trmRotated) {
                p = CM_FromModelSpace(p, trmAxis);
            }
            p += tw->start;
            if (modelRotated) {
                p = CM_ToModelSpace(p, modelAxis);
            }
        }
        const vxVec3 offset = trmRotated ? CM_FromModelSpace(trm->offset, trmAxis) : trm->offset;
        // The offset is added after the vertices are placed, or it would shift them too. From here
        // on tw->start is the point from which size and extents are measured.
        tw->start += offset;
        tw->end += offset;
        if (modelRotated) {
            tw->start = CM_ToModelSpace(tw->start, modelAxis);
            tw->end = CM_ToModelSpace(tw->end, modelAxis);
            tw->dir = CM_ToModelSpace(tw->dir, modelAxis);
        }
        for (int i = 0; i < tw->numPolys; i++) {
            vxVec3& n = tw->polys[i].normal;
            if (trmRotated) {
                n = CM_FromModelSpace(n, trmAxis);
            }
            if (modelRotated) {
                n = CM_ToModelSpace(n, modelAxis);
            }
        }
        for (int i = 0; i < tw->numPolys; i++) {
            vxTracePolygon& poly = tw->polys[i];
            // A convex shape can first touch something with its leading faces alone, so the rest
            // are left out. A box moving straight down keeps one face, four edges and four
            // vertices. A shape that is not convex keeps everything.
            if (!tw->trmConvex || poly.normal * tw->dir > 0.0f) {
                poly.used = 1;
                for (int j = 0; j < poly.numEdges; j++) {
                    vxTraceEdge& edge = tw->edges[std::abs(poly.edges[j])];
                    edge.used = 1;
                    tw->verts[edge.vertexNum[0]].used = 1;
                    tw->verts[edge.vertexNum[1]].used = 1;
                }
            }
        }
        for (int i = 0; i < tw->numVerts; i++) {
            vxTraceVertex& v = tw->verts[i];
            if (v.used) {
                tw->size.AddPoint(v.p - tw->start);
                v.endp = v.p + tw->dir;
                CM_LineFromRay(v.pl, v.p, tw->dir);
            }
        }
        for (int i = 1; i <= tw->numEdges; i++) {
            vxTraceEdge& edge = tw->edges[i];
            if (edge.used) {
                edge.start = tw->verts[edge.vertexNum[0]].p;
                edge.end = tw->verts[edge.vertexNum[1]].p;
                CM_LineFromPoints(edge.pl, edge.start, edge.end);
                const vxVec3 d = edge.start - edge.end;
                // The change in the edge line's Pluecker coordinates over the move, computed once
                // here and reused for each model edge it is tested against. The order of the terms
                // must match the den formula in TranslateTrmEdgeThroughPolygon.
                edge.cross.Set(tw->dir.y * d.x - tw->dir.x * d.y, tw->dir.z * d.x - tw->dir.x * d.z,
                               tw->dir.z * d.y - tw->dir.y * d.z);
                // Edge numbers serve as bit positions in the vertices' side masks, so they must
                // stay below 64.
                edge.bitNum = i;
            }
        }
        for (int i = 0; i < tw->numPolys; i++) {
            vxTracePolygon& poly = tw->polys[i];
            if (poly.used && poly.numEdges > 0) {
                // Needs the edge starts set in the loop above. Either end of the edge lies in the
                // polygon's plane, so the edge's direction does not matter.
                poly.dist = -(poly.normal * tw->edges[std::abs(poly.edges[0])].start);
            }
        }
        // When no polygon was marked, no vertex was added to the size; the sweep then gets the
        // bounds of a point.
        if (tw->size.IsCleared()) {
            tw->size.Zero();
        }
        SweepBounds(tw, tw->end);
        for (int i = 0; i < 3; i++) {
            const float lo = std::fabs(tw->size[0][i]);
            const float hi = std::fabs(tw->size[1][i]);
            tw->extents[i] = (lo > hi ? lo : hi) + 1.0f;
        }
        SetupSweepPlanes(tw);
        tw->sweepPlaneMargin1 = tw->sweepPlaneMargin2 = 0.0f;
        for (int i = 0; i < tw->numVerts; i++) {
            if (!tw->verts[i].used) {
                continue;
            }
            // The sweep planes contain the direction of the move, so a vertex keeps its distance
            // from them all the way and the start positions are enough.
            const float d1 = std::fabs(tw->sweepPlane1.Distance(tw->verts[i].p));
            const float d2 = std::fabs(tw->sweepPlane2.Distance(tw->verts[i].p));
            if (d1 > tw->sweepPlaneMargin1) {
                tw->sweepPlaneMargin1 = d1;
            }
            if (d2 > tw->sweepPlaneMargin2) {
                tw->sweepPlaneMargin2 = d2;
            }
        }
        tw->sweepPlaneMargin1 += 1.0f;
        tw->sweepPlaneMargin2 += 1.0f;
    }

    TraceThroughModel(tw);

    auto toWorld = [&](vxContactInfo& c) {
        if (modelRotated) {
            c.normal = CM_FromModelSpace(c.normal, modelAxis);
            c.point = CM_FromModelSpace(c.point, modelAxis);
        }
        if (modelOrigin.x != 0.0f || modelOrigin.y != 0.0f || modelOrigin.z != 0.0f) {
            c.point += modelOrigin;
            // The normal must already be in world space here. A plane at height 8 with normal (0,
            // 0, 1) in a model at height 100 gets dist 108.
            c.dist += modelOrigin * c.normal;
        }
    };
    if (tw->collectContacts) {
        for (int i = 0; i < tw->numContacts; i++) {
            toWorld(tw->contacts[i]);
        }
        numContacts = tw->numContacts;
        return;
    }
    *results = tw->trace;
    // Computed from the caller's own start and end, so neither the offset nor the model's rotation
    // has to be undone.
    results->endpos = start + (end - start) * results->fraction;
    results->endAxis = tw->pointTrace ? mat3Identity : trmAxis;
    numContacts = tw->numContacts;
    if (results->fraction < 1.0f) {
        // A tiny fraction can round away when added to start. The fraction is then set to 0 so
        // that it agrees with an end position that did not move.
        if (!tw->pointTrace && results->fraction > 0.0f && results->endpos == start) {
            results->fraction = 0.0f;
        }
        toWorld(results->c);
    }
}
