// The rotation trace: how far a convex trace model (or a point) can turn about an axis before it
// touches one collision model. An angle θ is carried as t = tan(θ/2), which turns every touching
// condition into a quadratic in t; roots are found in double and only accepted below the best
// tangent so far. Turns are traced in parts of at most 180 degrees, within which every
// coordinate of a turning point has at most one extreme.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "collision/CollisionModelLocal.h"
#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "framework/Common.h"

namespace {

// The comparisons are made on squared lengths, so no square root is taken: 0.00390625 is 1/256,
// the square of 1/16.
constexpr float ON_AXIS_SQR = 0.00390625f;  // (1/16)^2: features this near the axis barely move
// A point this close in front of the shifted plane, or behind it, counts as starting inside the
// clip band and goes down its own path in RotatePointThroughPlane.
constexpr float PLANE_START_EPSILON = 0.0001f;
constexpr float EDGE_BAND_PUSH = 0.2501f;  // a hair beyond the clip distance, so the band test is strict
// Stands for the root at a half turn, where tan(θ/2) has no finite value. It fills the second slot
// when an equation in t loses its square term.
constexpr double MISSING_ROOT = 1e10;
constexpr float POINT_ARC_PIECE = 64.0f;  // what the node walk's extents cover of a point's arc
// 256 pieces of 64 units cover an arc of 16384 units; TracePointArc handles anything longer with a
// single wide walk.
constexpr int MAX_POINT_ARC_PIECES = 256;
// A half-angle tangent of 1e-4 is a turn of about 0.0115 degrees.
constexpr float START_ROOT = 1e-4f;  // a half-angle tangent this small is the start pose

// x times its inverse root is its root. The guard keeps zero away from the inverse root and turns
// a product that rounding made slightly negative, such as 1 - axis[k]^2, into 0.
inline float FastSqrt(float x) { return x > 0.0f ? x * vxMath::FastInvSqrt(x) : 0.0f; }

// Where a point heads at the start of a turn by a positive or negative angle.
inline vxVec3 MotionDirection(const vxVec3& point, const vxVec3& centre, const vxVec3& axis, float angle) {
    // The result is as long as the point's distance from the axis and is not normalised; callers
    // use its sign against a normal or take it as a line's direction. With the axis along +z and a
    // positive angle, (1, 0, 0) heads towards (0, -1, 0), the same sense as RotatePointByTan.
    const vxVec3 v = point - centre;
    return angle > 0.0f ? v.Cross(axis) : axis.Cross(v);
}

inline vxVec3 Turn(const vxVec3& p, const vxVec3& origin, const vxMat3& rotation) {
    return CM_FromModelSpace(p - origin, rotation) + origin;
}

inline vxVec3 FrameCoordinates(const vxVec3& v, const vxMat3& frame) { return CM_FromModelSpace(v, frame); }

// Boxes that just touch are not disjoint, so a contact exactly on a face is still tested.
inline bool BoundsDisjoint(const vxBounds& a, const vxBounds& b) {
    for (int i = 0; i < 3; i++) {
        if (a[0][i] > b[1][i] || a[1][i] < b[0][i]) {
            return true;
        }
    }
    return false;
}

// A null trace model and one whose bounds have no size on any axis both count as a point. Rotation
// and Rotation180 share this test so that they agree on when the end axis is the identity.
inline bool IsPointTrm(const vxTraceModel* trm) {
    if (!trm) {
        return true;
    }
    for (int i = 0; i < 3; i++) {
        if (trm->bounds[1][i] - trm->bounds[0][i] > 0.0f) {
            return false;
        }
    }
    return true;
}

// The first root, in the direction of the turn, of (C - A)t^2 + 2Bt + (C + A) = 0 that is at or
// above minTan and below maxTan; false when the equation has no crossing at all. The result stays
// at maxTan (signed) when no root qualifies.
bool FirstTan(double C, double A, double B, float angle, float minTan, float maxTan, float& result,
              float* next = nullptr) {
    // Putting cos θ = (1 - t^2)/(1 + t^2) and sin θ = 2t/(1 + t^2) into C + A cos θ + B sin θ = 0
    // gives the quadratic. Example: C = 0, A = 1, B = -1 gives a = -1, c = 1, disc = 2, q =
    // -0.4142, and roots 0.4142 and -2.4142; the first is the half-angle tangent of 45 degrees,
    // where cos and sin are equal.
    double roots[2];
    const double a = C - A;
    const double c = C + A;
    // With C equal to A the square term is gone and 2Bt + c = 0 has one finite root. If B is 0 as
    // well, the value does not depend on t in a way that could cross zero, so there is nothing to
    // find.
    if (a == 0.0) {
        if (B == 0.0) {
            return false;
        }
        roots[0] = -0.5 * c / B;
        roots[1] = MISSING_ROOT;
    } else {
        const double disc = B * B - a * c;
        // A double root only grazes zero without changing sign, so it is treated like no root at
        // all.
        if (disc <= 0.0) {
            return false;
        }
        const double r = std::sqrt(disc);
        // The roots multiply to c / a, so once q / a is one of them the other is c / q.
        const double q = B > 0.0 ? r - B : -B - r;
        roots[0] = q / a;
        // q is 0 only when c is: then the other root of the product form is lost, so take it
        // from the sum of the roots.
        roots[1] = q != 0.0 ? c / q : -2.0 * B / a;
    }
    // Negating the roots for a negative turn makes "ahead" positive in both directions, so the
    // comparisons with minTan and maxTan, which are magnitudes, work unchanged. The sign is put
    // back when the result is stored.
    if (angle < 0.0f) {
        roots[0] = -roots[0];
        roots[1] = -roots[1];
    }
    // Starting from maxTan makes "no root qualifies" come out as a result of size maxTan. A return
    // of true is therefore not yet a hit: callers must still check that the magnitude is below
    // tw->maxTan.
    double best = maxTan;
    for (double root : roots) {
        if (root >= minTan && root < best) {
            best = root;
        }
    }
    result = static_cast<float>(angle < 0.0f ? -best : best);
    if (next) {
        // The second output is the other root when it lies beyond the first and below maxTan,
        // otherwise maxTan with the sign of the turn. It is not written when this function returns
        // false, so callers read it after a true return.
        double after = maxTan;
        for (double root : roots) {
            if (root > best && root < after) {
                after = root;
            }
        }
        *next = static_cast<float>(angle < 0.0f ? -after : after);
    }
    return true;
}

// Where the value C + A cos θ + B sin θ stops changing in the direction of the turn, given that it
// moves away from zero at the start (direction > 0); false when both extremes lie behind.
bool ExtremeTan(double A, double B, float angle, float& result) {
    // Setting the derivative to zero gives Bt^2 + 2At - B = 0. Its roots multiply to -1, which
    // puts the two extremes half a turn apart, one on each side of the start. Example: A = 3, B =
    // 4 gives r = 5, q = -2 and roots 0.5 and -2; t = 0.5 means cos 0.6 and sin 0.8, where the
    // varying part peaks at 1.8 + 3.2 = 5.
    double roots[2];
    if (-B == 0.0) {
        if (A == 0.0) {
            return false;
        }
        roots[0] = -0.0 / A;
        roots[1] = MISSING_ROOT;
    } else {
        const double d = A * A + B * B;
        if (d <= 0.0) {
            return false;
        }
        const double r = std::sqrt(d);
        const double q = A < 0.0 ? A + r : A - r;
        roots[0] = q / -B;
        roots[1] = B / q;
    }
    if (angle < 0.0f) {
        roots[0] = -roots[0];
        roots[1] = -roots[1];
    }
    if (roots[0] < 0.0 && roots[1] < 0.0) {
        return false;
    }
    // The larger root, after the sign change for negative turns, is the extreme that lies ahead.
    const double best = roots[0] > roots[1] ? roots[0] : roots[1];
    result = static_cast<float>(angle < 0.0f ? -best : best);
    return true;
}

// C, A and B of a point's plane distance after turning by θ: C + A cos θ + B sin θ.
void PlaneCoefficients(const vxTraceWork* tw, const vxVec3& point, const vxVec3& centre, const vxPlane& plane,
                       double& C, double& A, double& B) {
    // The plane normal and the arm from the centre are split along the columns of the frame, the
    // third of which is the axis. The parts along the axis do not change with the turn and go into
    // C; the other two mix through cos and sin. At θ = 0 the sum C + A is the point's distance at
    // the start.
    const vxVec3 n = plane.Normal();
    const vxVec3 v = point - centre;
    const vxVec3 c0(tw->frame[0][0], tw->frame[1][0], tw->frame[2][0]);
    const vxVec3 c1(tw->frame[0][1], tw->frame[1][1], tw->frame[2][1]);
    const vxVec3 c2(tw->frame[0][2], tw->frame[1][2], tw->frame[2][2]);
    const double nc0 = n * c0, nc1 = n * c1, nc2 = n * c2;
    const double vc0 = v * c0, vc1 = v * c1, vc2 = v * c2;
    C = static_cast<double>(n * centre) + plane.d + nc2 * vc2;
    A = nc0 * vc0 + nc1 * vc1;
    B = nc0 * vc1 - nc1 * vc0;
}

// C, A and B of the side product of the turning trace-model edge with a model edge: the model
// edge turns by -θ about the frame's axis, which is the trace edge turning by θ.
void EdgeCoefficients(const vxTraceWork* tw, const vxPluecker& T, const vxVec3& vStart, const vxVec3& vEnd, double& C,
                      double& A, double& B) {
    // Both ends of the model edge are taken into the frame, where the axis is z through the
    // origin; T must be the trace edge's line in that same frame (plFrame, not pl). Terms that a
    // turn about z leaves alone collect in C, and C + A is the side product at the start pose.
    const vxVec3 p = FrameCoordinates(vStart - tw->origin, tw->frame);
    const vxVec3 q = FrameCoordinates(vEnd - tw->origin, tw->frame);
    const double px = p.x, py = p.y, pz = p.z, qx = q.x, qy = q.y, qz = q.z;
    const double xz = px * qz - qx * pz;
    const double yz = py * qz - qy * pz;
    C = T[0] * (pz - qz) + T[4] * (px * qy - qx * py);
    A = T[1] * (qy - py) + T[2] * yz + T[3] * (px - qx) + T[5] * xz;
    B = T[1] * (qx - px) + T[2] * xz - T[3] * (py - qy) - T[5] * yz;
}

}  // namespace

// Gets cos and sin from the half-angle tangent without calling a trigonometric function. The part
// of the arm along the axis is kept and the perpendicular part is turned, so the axis must have
// unit length. Example: axis +z, origin at zero, t = 1 gives c = 0 and s = 1, and (1, 0, 0) goes
// to (0, -1, 0), a turn of 90 degrees.
vxVec3 vxCollisionModelManagerLocal::RotatePointByTan(const vxVec3& point, const vxVec3& origin, const vxVec3& axis,
                                                      float t) {
    const float d = 1.0f / (1.0f + t * t);
    const float c = (1.0f - t * t) * d;
    const float s = 2.0f * t * d;
    const vxVec3 v = point - origin;
    const float along = v * axis;
    const vxVec3 perp = v - axis * along;
    return origin + axis * along + perp * c - axis.Cross(perp) * s;
}

void vxCollisionModelManagerLocal::RotateEdgeByTan(vxVec3& start, vxVec3& end, const vxVec3& origin, const vxVec3& axis,
                                                   float t) {
    start = RotatePointByTan(start, origin, axis, t);
    end = RotatePointByTan(end, origin, axis, t);
}

// Box around the arc from start to end, padded by one unit, which also covers the approximate
// square root. The centre must be the point's own projection on the axis and the turn at most 180
// degrees. Example: centre 0, axis z, from (8, 6, 0) to (8, -6, 0) past (10, 0, 0): the x speed
// changes sign, so x runs from 7 to 11, not 7 to 9.
vxBounds vxCollisionModelManagerLocal::RotationBounds(const vxVec3& centre, const vxVec3& axis, const vxVec3& start,
                                                      const vxVec3& end) {
    const float radiusSqr = (start - centre).LengthSqr();
    const vxVec3 ms = (start - centre).Cross(axis);
    const vxVec3 me = (end - centre).Cross(axis);
    vxBounds b;
    for (int k = 0; k < 3; k++) {
        const float lo = start[k] < end[k] ? start[k] : end[k];
        const float hi = start[k] > end[k] ? start[k] : end[k];
        b[0][k] = lo;
        b[1][k] = hi;
        // A coordinate whose speed has opposite signs at the two ends has its extreme in between.
        // A circle of this radius reaches radius * sqrt(1 - axis[k]^2) from the centre along
        // coordinate k, and the middle of the two ends tells whether it is the high or the low
        // extreme.
        if ((ms[k] > 0.0f && me[k] < 0.0f) || (ms[k] < 0.0f && me[k] > 0.0f)) {
            const float reach = FastSqrt(radiusSqr * (1.0f - axis[k] * axis[k]));
            if ((start[k] + end[k]) * 0.5f - centre[k] > 0.0f) {
                b[1][k] = centre[k] + reach;
            } else {
                b[0][k] = centre[k] - reach;
            }
        }
        b[0][k] -= 1.0f;
        b[1][k] += 1.0f;
    }
    return b;
}

// The search ends at tw->maxTan, so a touch later than the best one so far is reported as a result
// of size maxTan.
bool vxCollisionModelManagerLocal::RotationPlaneTan(const vxTraceWork* tw, const vxVec3& point, const vxVec3& centre,
                                                    const vxPlane& plane, float angle, float minTan, float& result) {
    double C, A, B;
    PlaneCoefficients(tw, point, centre, plane, C, A, B);
    return FirstTan(C, A, B, angle, minTan, tw->maxTan, result);
}

// B is the rate at which the distance grows at θ = 0, and negating it for a negative turn gives
// the rate along the turn. With a rate of zero or less the start itself is the extreme, so the
// result is 0 and the return is true; false means that no extreme was found ahead.
bool vxCollisionModelManagerLocal::RotationPlaneExtremeTan(const vxTraceWork* tw, const vxVec3& point,
                                                           const vxVec3& centre, const vxPlane& plane, float angle,
                                                           float& result, float& direction) {
    double C, A, B;
    PlaneCoefficients(tw, point, centre, plane, C, A, B);
    direction = static_cast<float>(angle < 0.0f ? -B : B);
    if (direction <= 0.0f) {
        result = 0.0f;
        return true;
    }
    return ExtremeTan(A, B, angle, result);
}

// Unlike the plane version this takes the direction from tw->angle, since the trace edge is
// treated as the one that moves.
bool vxCollisionModelManagerLocal::RotationEdgeTan(const vxTraceWork* tw, const vxPluecker& plFrame,
                                                   const vxVec3& vStart, const vxVec3& vEnd, float minTan,
                                                   float& result, float* next) {
    double C, A, B;
    EdgeCoefficients(tw, plFrame, vStart, vEnd, C, A, B);
    return FirstTan(C, A, B, tw->angle, minTan, tw->maxTan, result, next);
}

bool vxCollisionModelManagerLocal::RotationEdgeExtremeTan(const vxTraceWork* tw, const vxPluecker& plFrame,
                                                          const vxVec3& vStart, const vxVec3& vEnd, float& result,
                                                          float& direction) {
    double C, A, B;
    EdgeCoefficients(tw, plFrame, vStart, vEnd, C, A, B);
    // Away from zero is the growing magnitude, whichever side the lines start on.
    const bool sameSign = (tw->angle > 0.0f) == (C + A > 0.0);
    // B is the rate of the side product for a positive turn. The product grows in size when that
    // rate, taken along the turn, has the sign of the starting value C + A; the two sign tests
    // fold into one comparison.
    direction = static_cast<float>(sameSign ? B : -B);
    if (direction <= 0.0f) {
        result = 0.0f;
        return true;
    }
    return ExtremeTan(A, B, tw->angle, result);
}

// Finds where a point turning about centre comes within the clip distance of a plane's front side.
// The centre has to be the point's projection on tw->axis. The angle is passed separately because
// model vertices turn the opposite way, so tanHalfAngle carries the sign of this angle and callers
// compare its magnitude. The test against tw->maxTan and against the face's edges is left to the
// caller.
bool vxCollisionModelManagerLocal::RotatePointThroughPlane(const vxTraceWork* tw, const vxVec3& start,
                                                           const vxVec3& end, const vxPlane& planeIn,
                                                           const vxVec3& centre, float angle, float& tanHalfAngle,
                                                           vxVec3& collisionPoint, vxVec3& motionDir) const {
    vxPlane plane = planeIn;
    plane.d -= CM_CLIP_EPSILON;  // the point has to stay the clip distance in front
    const float centreDist = plane.Distance(centre);
    // A circle whose centre is farther from the plane than its radius cannot reach it in any pose.
    if (centreDist * centreDist > (start - centre).LengthSqr()) {
        return false;
    }
    const vxVec3 n = plane.Normal();
    const float startDist = plane.Distance(start);
    bool fromBand = startDist <= PLANE_START_EPSILON;
    if (n * MotionDirection(start, centre, tw->axis, angle) >= 0.0f) {
        // Heading away at the start: it touches only when it ends behind and comes back.
        if (plane.Distance(end) >= 0.0f || n * MotionDirection(end, centre, tw->axis, angle) > 0.0f) {
            return false;
        }
    }
    float t;
    if (!fromBand) {
        if (!RotationPlaneTan(tw, start, centre, plane, angle, 0.0f, t)) {
            return false;
        }
    } else {
        float tE, direction;
        if (!RotationPlaneExtremeTan(tw, start, centre, plane, angle, tE, direction)) {
            return false;
        }
        if (direction > 0.0f) {
            // The peak is where the point starts to come back. When an earlier touch has already
            // been found before it, this plane can add nothing.
            if (!(tw->maxTan > std::fabs(tE))) {
                return false;
            }
            // The search starts at the peak, because a root before it is the point leaving the
            // band and not a touch. If the path does not cross the shifted plane at all, the peak
            // itself becomes the stop.
            if (!RotationPlaneTan(tw, start, centre, plane, angle, std::fabs(tE), t)) {
                t = tE;
            }
        } else if (planeIn.Distance(start) < 0.0f) {
            // Behind the surface and going deeper: as for a translation, that is no touch.
            return false;
        } else {
            t = 0.0f;  // inside the clip band and closing in
        }
    }
    tanHalfAngle = t;
    // At t = 0 the start is used as it is, so no rounding from the rotation enters.
    collisionPoint = t != 0.0f ? RotatePointByTan(start, centre, tw->axis, t) : start;
    motionDir = MotionDirection(collisionPoint, centre, tw->axis, angle);
    return true;
}

// Decides whether two edges, and not just the lines through them, meet at this tangent. Both are
// viewed along the direction of motion: each edge must have its ends on different sides of the
// plane that holds the other edge and that direction. On success it returns the crossing point on
// the turned trace edge and a normal that is neither normalised nor oriented; on failure neither
// output is written.
bool vxCollisionModelManagerLocal::EdgeCollisionPoint(const vxTraceWork* tw, const vxVec3& startIn, const vxVec3& endIn,
                                                      const vxVec3& vStart, const vxVec3& vEnd, float tanHalfAngle,
                                                      vxVec3& point, vxVec3& normal) const {
    vxVec3 s = startIn, e = endIn;
    if (tanHalfAngle != 0.0f) {
        RotateEdgeByTan(s, e, tw->origin, tw->axis, tanHalfAngle);
    }
    const vxVec3 ms = (s - tw->origin).Cross(tw->axis);
    const vxVec3 me = (e - tw->origin).Cross(tw->axis);
    // The two ends of the edge move in different directions; the faster one is taken as the
    // viewing direction, so an end lying on the axis, which has no motion, is not picked while the
    // other end moves.
    vxVec3 dir = ms.LengthSqr() > me.LengthSqr() ? ms : me;
    if (tw->angle < 0.0f) {
        dir = -dir;
    }
    const vxVec3 n1 = (e - s).Cross(dir);
    const float d1 = n1 * (vStart - s);
    const float d2 = n1 * (vEnd - s);
    // An end lying exactly in the plane gives 0 and passes, so edges that meet at a vertex still
    // count.
    if ((d1 > 0.0f && d2 > 0.0f) || (d1 < 0.0f && d2 < 0.0f)) {
        return false;
    }
    const vxVec3 n2 = (vEnd - vStart).Cross(dir);
    const float ds = n2 * (s - vStart);
    const float de = n2 * (e - vStart);
    if ((ds > 0.0f && de > 0.0f) || (ds < 0.0f && de < 0.0f)) {
        return false;
    }
    // Equal values of the same sign were refused above, so here both are 0: the trace edge lies in
    // the plane, no single crossing point exists, and the division below would be by zero.
    if (ds == de) {
        return false;
    }
    // The crossing divides the edge in the ratio of the two distances: ds = 3 and de = -1 puts it
    // three quarters of the way from s to e.
    point = s + (e - s) * (ds / (ds - de));
    normal = (e - s).Cross(vEnd - vStart);
    return true;
}

// ---- feature tests ----

void vxCollisionModelManagerLocal::RotateTrmVertexThroughPolygon(vxTraceWork* tw, vxCollisionPolygon* poly,
                                                                 vxTraceVertex* v, int vertexNum) {
    // The side bit is set for the current polygon by RotateThroughPolygon just before this call.
    // When the axis runs through a convex trace model, a vertex with that bit set is skipped.
    if (tw->trmConvex && tw->axisThroughTrm && v->planeSide) {
        return;
    }
    if (BoundsDisjoint(v->rotationBounds, poly->bounds)) {
        return;
    }
    if (v->rotationBounds.PlaneSide(poly->plane, 0.1f) != PLANESIDE_CROSS) {
        return;
    }
    float t;
    vxVec3 point, dir;
    if (!RotatePointThroughPlane(tw, v->p, v->endp, poly->plane, v->rotationOrigin, tw->angle, t, point, dir)) {
        return;
    }
    // Refuses a touch no earlier than the best one, including a result that came back as maxTan
    // because no root qualified. Once maxTan is 0, no further touch gets past this test.
    if (!(std::fabs(t) < tw->maxTan)) {
        return;
    }
    // The point is inside the face when the line along its motion passes every edge on the inner
    // side. The cached lines run in the edge's stored direction, so the sign is reversed for edges
    // the polygon uses backwards (negative numbers). A product of exactly 0 counts as inside.
    vxPluecker path;
    CM_LineFromRay(path, point, dir);
    for (int j = 0; j < poly->numEdges; j++) {
        const float side = tw->edgeLineCache[j].PermutedInnerProduct(path);
        if (poly->edges[j] > 0 ? side < 0.0f : side > 0.0f) {
            return;
        }
    }
    // Lowering maxTan is what records the hit: later features are searched below it, and
    // Rotation180 works out the fraction from its final value.
    tw->maxTan = std::fabs(t);
    vxContactInfo& c = tw->trace.c;
    c.type = ContactTraceVertex;
    c.normal = poly->plane.Normal();
    c.dist = -poly->plane.d;
    c.contents = poly->contents;
    c.material = poly->material;
    c.modelFeature = poly->id;
    c.trmFeature = vertexNum;
    c.point = point;
}

// Works the other way round: the trace model stands still in its start pose and the model vertex
// turns by the opposite angle. That lets the start-pose face plane and edge lines be used
// unchanged. The centre is the vertex's projection on the axis, cached by RotateThroughPolygon.
void vxCollisionModelManagerLocal::RotateModelVertexThroughTrmPolygon(vxTraceWork* tw, vxTracePolygon* trmpoly,
                                                                      vxCollisionPolygon* poly, vxCollisionVertex* v,
                                                                      const vxVec3& centre) {
    const vxVec3& q = v->pos;
    const vxPlane plane(trmpoly->normal, trmpoly->dist);
    if (tw->trmConvex && tw->axisThroughTrm && plane.Distance(q) < 0.0f) {
        return;
    }
    // The face's box covers its whole sweep, so a vertex outside it cannot be met by the face at
    // any angle of this part.
    for (int i = 0; i < 3; i++) {
        if (q[i] < trmpoly->rotationBounds[0][i] || q[i] > trmpoly->rotationBounds[1][i]) {
            return;
        }
    }
    if ((q - centre).LengthSqr() < ON_AXIS_SQR) {
        return;
    }
    // modelVertexRotation is set up with the negated angle and must agree with the -tw->angle
    // passed below.
    const vxVec3 end = Turn(q, tw->origin, tw->modelVertexRotation.ToMat3());
    float t;
    vxVec3 point, dir;
    if (!RotatePointThroughPlane(tw, q, end, plane, centre, -tw->angle, t, point, dir)) {
        return;
    }
    if (!(std::fabs(t) < tw->maxTan)) {
        return;
    }
    vxPluecker path;
    CM_LineFromRay(path, point, dir);
    for (int i = 0; i < trmpoly->numEdges; i++) {
        const int e = trmpoly->edges[i];
        const float side = tw->edges[std::abs(e)].pl.PermutedInnerProduct(path);
        if (e > 0 ? side < 0.0f : side > 0.0f) {
            return;
        }
    }
    // The tangent belongs to a turn the other way, so its sign is dropped and only its size is
    // stored.
    tw->maxTan = std::fabs(t);
    vxContactInfo& c = tw->trace.c;
    c.type = ContactModelVertex;
    c.normal = -trmpoly->normal;
    c.dist = c.normal * q;
    c.contents = poly->contents;
    c.material = poly->material;
    c.modelFeature = static_cast<int>(v - tw->model->vertices);
    c.trmFeature = static_cast<int>(trmpoly - tw->polys);
    c.point = q;
}

// Tests one trace edge against the edges of a polygon. Each pair goes through a pre-check of the
// boxes, a choice of candidate tangents from the line equations, a check that the segments
// themselves meet, and then the contact is stored. It relies on edgeLineCache holding this
// polygon's edges.
void vxCollisionModelManagerLocal::RotateTrmEdgeThroughPolygon(vxTraceWork* tw, vxCollisionPolygon* poly,
                                                               vxTraceEdge* trmEdge, int trmEdgeNum) {
    if (tw->trmConvex && tw->axisThroughTrm && tw->verts[trmEdge->vertexNum[0]].planeSide &&
        tw->verts[trmEdge->vertexNum[1]].planeSide) {
        return;
    }
    // No plane-side early out here: the polygon's edges are tested with this polygon only, and
    // an edge swept wholly behind this face can still meet the edge from the neighbouring face.
    if (BoundsDisjoint(trmEdge->rotationBounds, poly->bounds)) {
        return;
    }
    const vxCollisionModel* model = tw->model;
    for (int j = 0; j < poly->numEdges; j++) {
        const int edgeNum = poly->edges[j];
        const vxCollisionEdge* edge = &model->edges[std::abs(edgeNum)];
        // A stamped edge was already tested against all used trace edges while handling an earlier
        // polygon. RotateThroughPolygon stamps edges after its trace-edge loop; stamping them
        // earlier would make this loop skip them.
        if (edge->visitStamp == visitCounter || edge->isInternal) {
            continue;
        }
        const vxVec3& v0 = model->vertices[edge->vertexIndex[0]].pos;
        const vxVec3& v1 = model->vertices[edge->vertexIndex[1]].pos;
        // F and S are the ends in the order in which this polygon walks the edge, which is
        // reversed when the edge number is negative.
        const vxVec3& F = edgeNum < 0 ? v1 : v0;
        const vxVec3& S = edgeNum < 0 ? v0 : v1;
        vxBounds edgeBounds;
        edgeBounds.Clear();
        edgeBounds.AddPoint(F);
        edgeBounds.AddPoint(S);
        if (BoundsDisjoint(edgeBounds, trmEdge->rotationBounds)) {
            continue;
        }
        // The band is the strip between the model edge and a copy pushed out along the edge's
        // normal. Opposite signs of s0 and s1 below mean the trace edge's line starts between the
        // two.
        const vxVec3 band = edge->normal * EDGE_BAND_PUSH;
        vxPluecker banded;
        CM_LineFromPoints(banded, v0 + band, v1 + band);
        const float s0 = trmEdge->pl.PermutedInnerProduct(tw->edgeLineCache[j]);
        const float s1 = trmEdge->pl.PermutedInnerProduct(banded);
        // At most two candidate tangents: the first crossing, and the one after it in case the
        // first is no touch of the two segments.
        float candidates[2];
        int numCandidates = 0;
        if ((s0 > 0.0f && s1 < 0.0f) || (s0 < 0.0f && s1 > 0.0f)) {
            // The trace edge's line starts inside the band around the model edge.
            float tE, direction;
            if (!RotationEdgeExtremeTan(tw, trmEdge->plFrame, v0 + band, v1 + band, tE, direction)) {
                continue;
            }
            // Moving away from the pushed line: only a crossing after the farthest pose is a
            // return into the band, so the search starts at tE. Without such a crossing tE is the
            // one candidate left.
            if (direction > 0.0f) {
                if (!(tw->maxTan > std::fabs(tE))) {
                    continue;
                }
                float t;
                if (RotationEdgeTan(tw, trmEdge->plFrame, v0 + band, v1 + band, std::fabs(tE), t, &candidates[1])) {
                    if (std::fabs(t) >= tw->maxTan) {
                        continue;
                    }
                    candidates[0] = t;
                    numCandidates = 2;
                } else {
                    candidates[0] = tE;
                    numCandidates = 1;
                }
            } else {
                // Already in the band and not moving away from it, so the candidate is the start
                // pose.
                candidates[0] = 0.0f;
                numCandidates = 1;
            }
        } else {
            // Starting outside the band, the first crossing is looked for from the start, with the
            // line held off by the clip distance.
            const vxVec3 clip = edge->normal * CM_CLIP_EPSILON;
            float t;
            if (!RotationEdgeTan(tw, trmEdge->plFrame, v0 + clip, v1 + clip, 0.0f, t, &candidates[1]) ||
                std::fabs(t) >= tw->maxTan) {
                continue;
            }
            candidates[0] = t;
            numCandidates = 2;
        }
        // Lines parallel at the start cross at t = 0 without touching; the real touch, if any, is
        // the second root.
        float t = 0.0f;
        vxVec3 point, normal;
        bool found = false;
        for (int k = 0; k < numCandidates && !found; k++) {
            t = candidates[k];
            // The first candidate was compared with maxTan when it was stored; the second is
            // maxTan in size when no further root exists, and is dropped here.
            if (k > 0 && !(std::fabs(t) < tw->maxTan)) {
                break;
            }
            found = EdgeCollisionPoint(tw, trmEdge->start, trmEdge->end, F, S, t, point, normal);
        }
        if (!found) {
            // Near the end of a segment the band can be reached beside the segment while the
            // segment itself crosses the edge later: then stop at the band all the same. Roots
            // at the very start come from lines parallel there and stand for no touch.
            float t0;
            for (int k = numCandidates - 1; k >= 0 && !found; k--) {
                const float band = std::fabs(candidates[k]);
                if (band < START_ROOT || band >= tw->maxTan) {
                    continue;
                }
                // Looks for a later meeting with the model edge itself, without any push. The
                // point and normal then come from that pose, while the tangent stored is the
                // earlier one at which the band was reached.
                if (RotationEdgeTan(tw, trmEdge->plFrame, v0, v1, band, t0) && std::fabs(t0) < tw->maxTan &&
                    EdgeCollisionPoint(tw, trmEdge->start, trmEdge->end, F, S, t0, point, normal)) {
                    t = candidates[k];
                    found = true;
                }
            }
        }
        if (!found) {
            continue;
        }
        const vxVec3 fromAxis = point - tw->origin;
        // Takes the part along the axis out of the offset, leaving the distance of the touch from
        // the axis; a touch within 1/16 of it is ignored, as for vertices.
        if ((fromAxis - tw->axis * (fromAxis * tw->axis)).LengthSqr() < ON_AXIS_SQR) {
            continue;
        }
        normal *= vxMath::FastInvSqrt(normal.LengthSqr());
        float dist = normal * F;
        // The cross product can point either way. It is flipped so that the start of the trace
        // edge, in its start pose, lies on the positive side, and the distance changes sign with
        // it.
        if (normal * trmEdge->start - dist < 0.0f) {
            normal = -normal;
            dist = -dist;
        }
        tw->maxTan = std::fabs(t);
        vxContactInfo& c = tw->trace.c;
        c.type = ContactEdgeEdge;
        c.normal = normal;
        c.dist = dist;
        c.contents = poly->contents;
        c.material = poly->material;
        c.modelFeature = edgeNum;
        c.trmFeature = trmEdgeNum;
        c.point = point;
        // No tangent can be below 0, so the other edges of this polygon cannot improve on this
        // hit.
        if (t == 0.0f) {
            break;
        }
    }
}

// Tests one polygon against everything the trace model has: its vertices, its edges, then the
// polygon's vertices against its faces. Cheap refusals come first, and the caches are filled once
// before the feature tests read them. Returns 1 when nothing more can be gained, either because
// the turn is blocked at the start or because a convex model is known to be missed.
int vxCollisionModelManagerLocal::RotateThroughPolygon(vxTraceWork* tw, vxCollisionPolygon* poly) {
    if (poly->visitStamp == visitCounter) {
        return 0;
    }
    // Stamped before the other refusals, so a polygon that is reached again in the same query
    // costs one comparison.
    poly->visitStamp = visitCounter;
    if (!(poly->contents & tw->contentMask)) {
        return 0;
    }
    if (BoundsDisjoint(tw->bounds, poly->bounds)) {
        return 0;
    }
    if (tw->trmConvex && tw->axisThroughTrm && poly->plane.Distance(tw->start) < 0.0f) {
        return 0;
    }
    // Turning leaves the distance along the axis unchanged, so the trace model stays inside a slab
    // at right angles to it. A polygon wholly outside the slab cannot be met.
    if (std::fabs(CM_BoundsPlaneDistance(poly->bounds, tw->sweepPlane1)) > tw->sweepPlaneMargin1) {
        return 0;
    }
    const int side = tw->bounds.PlaneSide(poly->plane, 0.1f);
    if (side == PLANESIDE_FRONT) {
        // A convex model lies entirely behind the plane of each of its faces. If the whole sweep
        // is in front of one of them, the sweep misses the model and the walk can end.
        if (tw->isConvex) {
            tw->stopTrace = true;
            return 1;
        }
        return 0;
    }
    if (side == PLANESIDE_BACK) {
        return 0;
    }
    if (poly->numEdges > CM_MAX_POLYGON_EDGES) {
        return 0;  // never built so; the caches could not hold it
    }
    for (int i = 0; i < tw->numVerts; i++) {
        tw->verts[i].planeSide = CM_SideBit(poly->plane.Distance(tw->verts[i].p));
    }
    vxCollisionModel* model = tw->model;
    for (int j = 0; j < poly->numEdges; j++) {
        const int edgeNum = poly->edges[j];
        const vxCollisionEdge* edge = &model->edges[std::abs(edgeNum)];
        CM_LineFromPoints(tw->edgeLineCache[j], model->vertices[edge->vertexIndex[0]].pos,
                          model->vertices[edge->vertexIndex[1]].pos);
        // Centres are kept in polygon order, so entry j belongs to the vertex where the polygon's
        // edge j begins, while the line above keeps the edge's stored direction.
        const vxVec3& v = model->vertices[edge->vertexIndex[edgeNum < 0 ? 1 : 0]].pos;
        tw->rotationOriginCache[j] = tw->origin + tw->axis * ((v - tw->origin) * tw->axis);
    }
    // The closing entry lets the last edge look up the centre of its far end as j + 1, so the
    // cache needs one slot more than the polygon has edges.
    tw->rotationOriginCache[poly->numEdges] = tw->rotationOriginCache[0];

    if (tw->pointTrace) {
        RotateTrmVertexThroughPolygon(tw, poly, &tw->verts[0], 0);
    } else {
        for (int i = 0; i < tw->numVerts; i++) {
            if (tw->verts[i].used) {
                RotateTrmVertexThroughPolygon(tw, poly, &tw->verts[i], i);
            }
        }
        for (int i = 1; i <= tw->numEdges; i++) {
            if (tw->edges[i].used) {
                RotateTrmEdgeThroughPolygon(tw, poly, &tw->edges[i], i);
            }
        }
        for (int j = 0; j < poly->numEdges; j++) {
            const int edgeNum = poly->edges[j];
            vxCollisionEdge* edge = &model->edges[std::abs(edgeNum)];
            if (edge->visitStamp == visitCounter) {
                continue;
            }
            // The stamp is set after all trace edges have been run against this polygon, so its
            // shared edges are skipped for the neighbours from now on.
            edge->visitStamp = visitCounter;
            if (edge->isInternal) {
                continue;
            }
            for (int k = 0; k < 2; k++) {
                // The exclusive or swaps the ends of a reversed edge, so k = 0 is the polygon's
                // vertex j and k = 1 the next, matching rotationOriginCache[j + k].
                vxCollisionVertex* v = &model->vertices[edge->vertexIndex[k ^ (edgeNum < 0 ? 1 : 0)]];
                if (v->visitStamp == visitCounter) {
                    continue;
                }
                // A vertex is shared by several edges and polygons, and one test against all trace
                // faces is enough for a query.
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
                for (int p = 0; p < tw->numPolys; p++) {
                    if (tw->polys[p].used) {
                        RotateModelVertexThroughTrmPolygon(tw, &tw->polys[p], poly, v, tw->rotationOriginCache[j + k]);
                    }
                }
            }
        }
    }
    return tw->maxTan == 0.0f ? 1 : 0;
}

// ---- set-up ----

void vxCollisionModelManagerLocal::SetupRotationTrm(vxTraceWork* tw, const vxTraceModel* trm, const vxMat3& trmAxis,
                                                    bool modelRotated, const vxMat3& modelAxis, const vxVec3& start,
                                                    float startAngle, float endAngle) {
    // Brings the trace model into the model's space at its start pose and derives everything the
    // feature tests read. Steps depend on each other: vertices first, then edges from vertices,
    // faces from edges, and the overall bounds from faces. Rotation180 must already have set the
    // origin, axis, frame and angle in model space.
    tw->pointTrace = false;
    SetupTrm(tw, trm);
    const bool trmRotated = CM_IsRotated(trmAxis);
    const vxRotation startRotation(tw->origin, tw->axis, startAngle);
    const vxRotation endRotation(tw->origin, tw->axis, endAngle);
    const vxMat3& startMat = startRotation.ToMat3();
    const vxMat3& endMat = endRotation.ToMat3();

    for (int i = 0; i < tw->numVerts; i++) {
        vxTraceVertex& v = tw->verts[i];
        if (trmRotated) {
            v.p = CM_FromModelSpace(v.p, trmAxis);
        }
        v.p += start;
        if (modelRotated) {
            v.p = CM_ToModelSpace(v.p, modelAxis);
        }
        // Both angles are measured from the unturned pose, so the end position has to be computed
        // before v.p is replaced by its position at startAngle.
        v.endp = Turn(v.p, tw->origin, endMat);
        if (startAngle != 0.0f) {
            v.p = Turn(v.p, tw->origin, startMat);
        }
    }
    // The walk follows the trace model's offset point, which goes through the same chain of
    // transforms as the vertices.
    tw->start = start + (trmRotated ? CM_FromModelSpace(trm->offset, trmAxis) : trm->offset);
    if (modelRotated) {
        tw->start = CM_ToModelSpace(tw->start, modelAxis);
    }
    tw->end = Turn(tw->start, tw->origin, endMat);
    if (startAngle != 0.0f) {
        tw->start = Turn(tw->start, tw->origin, startMat);
    }

    for (int i = 0; i < tw->numVerts; i++) {
        vxTraceVertex& v = tw->verts[i];
        v.rotationOrigin = tw->origin + tw->axis * ((v.p - tw->origin) * tw->axis);
        v.rotationBounds = RotationBounds(v.rotationOrigin, tw->axis, v.p, v.endp);
        v.used = (v.p - v.rotationOrigin).LengthSqr() > ON_AXIS_SQR;
    }
    for (int i = 1; i <= tw->numEdges; i++) {
        vxTraceEdge& e = tw->edges[i];
        const vxTraceVertex& a = tw->verts[e.vertexNum[0]];
        const vxTraceVertex& b = tw->verts[e.vertexNum[1]];
        // An edge is left out when both of its ends are within 1/16 of the axis.
        e.used = a.used | b.used;
        e.start = a.p;
        e.end = b.p;
        CM_LineFromPoints(e.pl, e.start, e.end);
        CM_LineFromPoints(e.plFrame, FrameCoordinates(e.start - tw->origin, tw->frame),
                          FrameCoordinates(e.end - tw->origin, tw->frame));
        // A point on the edge stays between the two ends as they turn, so a box around both arcs
        // holds the whole sweep.
        e.rotationBounds = a.rotationBounds;
        e.rotationBounds.AddBounds(b.rotationBounds);
        // Cleared here because the axis test below keeps each edge's side in it.
        e.bitNum = 0;
    }
    tw->bounds.Clear();
    for (int i = 0; i < tw->numPolys; i++) {
        vxTracePolygon& poly = tw->polys[i];
        if (trmRotated) {
            poly.normal = CM_FromModelSpace(poly.normal, trmAxis);
        }
        if (modelRotated) {
            poly.normal = CM_ToModelSpace(poly.normal, modelAxis);
        }
        // The vertices of a later part start turned; their faces turn with them.
        if (startAngle != 0.0f) {
            poly.normal = CM_FromModelSpace(poly.normal, startMat);
        }
        poly.used = 1;
        // Both ends of the first edge lie in the face, so it does not matter that the sign of the
        // edge number is ignored. The value is the plane's d, the negated product with the normal.
        poly.dist = poly.numEdges > 0 ? -(poly.normal * tw->edges[std::abs(poly.edges[0])].start) : 0.0f;
        poly.rotationBounds.Clear();
        for (int j = 0; j < poly.numEdges; j++) {
            poly.rotationBounds.AddBounds(tw->edges[std::abs(poly.edges[j])].rotationBounds);
        }
        tw->bounds.AddBounds(poly.rotationBounds);
    }
    // Without faces nothing was added to the bounds, so they shrink to the start point.
    if (tw->bounds.IsCleared()) {
        tw->bounds = vxBounds(tw->start, tw->start);
    }
    // Takes the larger reach to either side, because extents are symmetric about the path: with
    // the start at 0 and bounds from -30 to 50 this gives 50 plus what was there.
    for (int i = 0; i < 3; i++) {
        const float lo = std::fabs(tw->bounds[0][i] - tw->start[i]);
        const float hi = std::fabs(tw->bounds[1][i] - tw->start[i]);
        tw->extents[i] = (lo > hi ? lo : hi) + tw->extents[i];  // extents holds sag + 1 on entry
    }

    if (tw->trmConvex) {
        if (tw->start == tw->origin) {
            tw->axisThroughTrm = true;
        } else {
            vxPluecker axisLine;
            CM_LineFromRay(axisLine, tw->origin, tw->axis);
            for (int i = 0; i < tw->numPolys && !tw->axisThroughTrm; i++) {
                const vxTracePolygon& poly = tw->polys[i];
                // A line through a convex solid has to enter through a face whose normal points
                // against it, so testing the faces that do not point along the axis is enough.
                if (poly.normal * tw->axis > 0.0f) {
                    continue;
                }
                bool inside = true;
                for (int j = 0; j < poly.numEdges && inside; j++) {
                    vxTraceEdge& e = tw->edges[std::abs(poly.edges[j])];
                    // Two faces share an edge, so its side is worked out once: bit 2 says it is
                    // known and bit 1 holds the side. The expected side is reversed for a face
                    // that uses the edge backwards.
                    if (!(e.bitNum & 2)) {
                        e.bitNum = 2 | CM_SideBit(e.pl.PermutedInnerProduct(axisLine));
                    }
                    inside = (e.bitNum & 1) == (poly.edges[j] < 0 ? 1 : 0);
                }
                tw->axisThroughTrm = inside;
            }
        }
    }

    // The slab lies around the start at right angles to the axis. Its half width is the largest
    // distance along the axis of any vertex from the start, plus one unit, and holds for the whole
    // turn.
    tw->sweepPlane1.SetNormal(tw->axis);
    tw->sweepPlane1.FitThroughPoint(tw->start);
    float margin = 0.0f;
    const float startAlong = tw->start * tw->axis;
    for (int i = 0; i < tw->numVerts; i++) {
        const float d = std::fabs(tw->verts[i].p * tw->axis - startAlong);
        if (d > margin) {
            margin = d;
        }
    }
    tw->sweepPlaneMargin1 = margin + 1.0f;
    tw->modelVertexRotation.Set(tw->origin, tw->axis, -tw->angle);
}

// A point's walk goes in straight pieces whose extents cover an arc of at most 64 units, so nodes
// beside a long arc are still reached.
void vxCollisionModelManagerLocal::TracePointArc(vxTraceWork* tw, float startAngle, float endAngle) {
    // The length of the arc sets the number of pieces: a radius of 100 over 90 degrees is about
    // 157 units, or 2.45 pieces, rounded up to 3.
    const float arc = tw->radius * std::fabs(endAngle - startAngle) * vxMath::DegToRad;
    const int pieces = static_cast<int>(std::ceil(arc / POINT_ARC_PIECE));
    if (pieces <= 1) {
        TraceThroughModel(tw);
        return;
    }
    if (pieces > MAX_POINT_ARC_PIECES) {
        // A huge circle: one walk with extents over the whole arc, as a turning box has.
        for (int i = 0; i < 3; i++) {
            const float lo = std::fabs(tw->bounds[0][i] - tw->start[i]);
            const float hi = std::fabs(tw->bounds[1][i] - tw->start[i]);
            tw->extents[i] = (lo > hi ? lo : hi) + 1.0f;
        }
        TraceThroughModel(tw);
        return;
    }
    const vxVec3 base = tw->start;
    vxVec3 from = base;
    for (int i = 1; i <= pieces && !tw->stopTrace; i++) {
        // Each position is turned from the start and not from the previous one, so rounding does
        // not build up, and the last piece ends exactly at tw->end. The pieces only choose which
        // nodes are visited; a polygon is tested against the whole arc and, through its stamp,
        // once.
        const vxRotation step(tw->origin, tw->axis, tw->angle * static_cast<float>(i) / pieces);
        const vxVec3 to = i == pieces ? tw->end : Turn(base, tw->origin, step.ToMat3());
        TraceThroughNode(tw, tw->model->root, from, to, 0.0f, 1.0f);
        from = to;
    }
}

// ---- the queries ----

void vxCollisionModelManagerLocal::Rotation180(vxTraceResult* results, const vxVec3& rotationOrigin,
                                               const vxVec3& rotationAxis, float startAngle, float endAngle,
                                               const vxVec3& start, const vxTraceModel* trm, const vxMat3& trmAxis,
                                               int contentMask, vxCollisionModelHandle handle,
                                               const vxVec3& modelOrigin, const vxMat3& modelAxis) {
    // Negative handles and calls before any map are refused like the contents query does.
    if (handle < 0 || handle > CM_MAX_MODELS || handle > maxModels) {
        // Returning here leaves the results as the caller passed them.
        common->Printf("vxCollisionModelManagerLocal::Rotation180: invalid model handle\n");
        return;
    }
    if (!models || !models[handle]) {
        common->Printf("vxCollisionModelManagerLocal::Rotation180: invalid model\n");
        return;
    }
    // The work area is made on first use and kept. It is shared by all rotation queries, so a
    // second one must not start while one is running, and the fields set below have to be reset
    // for every call.
    if (!rotationWork) {
        rotationWork = new vxTraceWork;
    }
    vxTraceWork* tw = rotationWork;
    // A new counter value makes the stamps left by earlier queries stale, which spares clearing
    // them.
    visitCounter++;
    float angle = endAngle - startAngle;
    angle = angle > 180.0f ? 180.0f : (angle < -180.0f ? -180.0f : angle);
    memset(&tw->trace, 0, sizeof(tw->trace));
    tw->angle = angle;
    tw->contentMask = contentMask;
    tw->trace.fraction = 1.0f;
    tw->axisThroughTrm = false;
    tw->stopTrace = false;
    tw->rotation = true;
    tw->positionTest = false;
    tw->trmConvex = true;
    tw->collectContacts = false;
    tw->contacts = nullptr;
    tw->maxContacts = 0;
    tw->numContacts = 0;
    // The tangent of half the angle is the limit that hits lower: 90 degrees gives 1. At 180
    // degrees the half angle is only nearly a right angle in floating point, so the value is huge
    // but finite.
    tw->maxTan = std::fabs(static_cast<float>(std::tan(vxMath::Pi * angle / 360.0)));
    const float initialMaxTan = tw->maxTan;
    tw->model = models[handle];
    tw->isConvex = tw->model->isConvex;

    const vxVec3 relStart = start - modelOrigin;
    tw->axis = rotationAxis;
    const vxVec3 axisPoint = rotationOrigin - modelOrigin;
    // Slides the origin along the axis to the height of the start, which makes the start's
    // distance from it the radius of the circle. The axis must have unit length.
    tw->origin = axisPoint + tw->axis * ((relStart - axisPoint) * tw->axis);
    const float radiusSqr = (relStart - tw->origin).LengthSqr();
    tw->radius = FastSqrt(radiusSqr);
    // How far an arc of this radius leaves a 64-unit chord.
    const float sag = radiusSqr <= 1024.0f ? tw->radius : tw->radius - std::sqrt(radiusSqr - 1024.0f);
    const bool modelRotated = CM_IsRotated(modelAxis);
    if (modelRotated) {
        tw->axis = CM_ToModelSpace(tw->axis, modelAxis);
        tw->origin = CM_ToModelSpace(tw->origin, modelAxis);
    }
    const vxVec3& a = tw->axis;
    const float xy = a.x * a.x + a.y * a.y;
    // An axis along z would make the general form divide by zero, so it has its own frame. In both
    // forms the columns are two perpendicular directions and then the axis, which is the layout
    // that PlaneCoefficients and EdgeCoefficients expect. It is built after the axis has been
    // taken into model space.
    if (xy == 0.0f) {
        tw->frame = vxMat3(1.0f, 0.0f, a.x, 0.0f, a.z, a.y, 0.0f, -a.y, a.z);
    } else {
        const float s = vxMath::FastInvSqrt(xy);
        tw->frame = vxMat3(-s * a.y, -s * a.x * a.z, a.x, s * a.x, -s * a.y * a.z, a.y, 0.0f, std::sqrt(xy), a.z);
    }

    const bool pointTrace = IsPointTrm(trm);
    // A point becomes a trace model with one vertex and no edges or faces, so the vertex test can
    // be used for it unchanged.
    if (pointTrace) {
        vxVec3 p = modelRotated ? CM_ToModelSpace(relStart, modelAxis) : relStart;
        // As with the vertices of a trace model, the end is taken from the unturned position
        // before p moves to startAngle.
        tw->end = Turn(p, tw->origin, vxRotation(tw->origin, tw->axis, endAngle).ToMat3());
        if (startAngle != 0.0f) {
            p = Turn(p, tw->origin, vxRotation(tw->origin, tw->axis, startAngle).ToMat3());
        }
        tw->start = p;
        vxTraceVertex& v = tw->verts[0];
        v.used = 1;
        v.p = tw->start;
        v.endp = tw->end;
        v.rotationOrigin = tw->origin + tw->axis * ((v.p - tw->origin) * tw->axis);
        v.rotationBounds = RotationBounds(v.rotationOrigin, tw->axis, v.p, v.endp);
        tw->numVerts = 1;
        tw->numEdges = 0;
        tw->numPolys = 0;
        tw->pointTrace = true;
        // Room for the arc to bulge away from a straight piece. At a radius of 40 the sag is 40 -
        // sqrt(1600 - 1024) = 16, so the extents are 17.
        tw->extents.Set(sag + 1.0f, sag + 1.0f, sag + 1.0f);
        tw->bounds = v.rotationBounds;
        tw->sweepPlane1.SetNormal(tw->axis);
        tw->sweepPlane1.FitThroughPoint(tw->start);
        tw->sweepPlaneMargin1 = 1.0f;
        TracePointArc(tw, startAngle, endAngle);
    } else {
        tw->extents.Set(sag + 1.0f, sag + 1.0f, sag + 1.0f);
        SetupRotationTrm(tw, trm, trmAxis, modelRotated, modelAxis, relStart, startAngle, endAngle);
        TraceThroughModel(tw);
    }

    *results = tw->trace;
    float stopAngle;
    // An unchanged limit means no feature was hit. Comparing with the saved value gives an exact
    // fraction of 1 and the exact end angle, free of the rounding in the arc tangent.
    if (tw->maxTan == initialMaxTan) {
        results->fraction = 1.0f;
        stopAngle = endAngle;
    } else {
        // Converts the half-angle tangent back to degrees: with an angle of 90 and a tangent of
        // 0.4142 the stop is at 45 degrees, a fraction of 0.5. The angle cannot be 0 here, since
        // the limit can only have dropped from a value above 0.
        results->fraction = std::fabs(2.0f * std::atan(tw->maxTan) * (180.0f / vxMath::Pi) / angle);
        stopAngle = startAngle + angle * results->fraction;
    }
    // Uses the caller's origin and axis, because those in the work area may have been moved into
    // model space.
    const vxRotation stop(rotationOrigin, rotationAxis, stopAngle);
    results->endpos = Turn(start, rotationOrigin, stop.ToMat3());
    results->endAxis = pointTrace ? mat3Identity : trmAxis * stop.ToMat3();
    if (results->fraction < 1.0f) {
        vxContactInfo& c = results->c;
        // Takes the contact back to the caller's space. The normal is rotated first because the
        // distance then grows by the model origin's product with the rotated normal; rotation
        // alone leaves the distance as it is.
        if (modelRotated) {
            c.normal = CM_FromModelSpace(c.normal, modelAxis);
            c.point = CM_FromModelSpace(c.point, modelAxis);
        }
        c.point += modelOrigin;
        c.dist += modelOrigin * c.normal;
    }
}

// Splits a turn into parts that Rotation180 can handle. Parts are given by absolute angles from
// the same start pose, so a part does not depend on the rounded end of the one before, and a hit's
// end position is already right for the whole turn.
void vxCollisionModelManagerLocal::Rotation(vxTraceResult* results, const vxVec3& start, const vxRotation& rotation,
                                            const vxTraceModel* trm, const vxMat3& trmAxis, int contentMask,
                                            vxCollisionModelHandle handle, const vxVec3& modelOrigin,
                                            const vxMat3& modelAxis) {
    // If the handle is refused further on, the caller is left with this zeroed result, whose
    // fraction is 0.
    memset(results, 0, sizeof(*results));
    const float angle = rotation.GetAngle();
    if (!std::isfinite(angle)) {
        // No part of a turn by NaN or an infinity ever ends; the model stays where it is.
        common->Warning("vxCollisionModelManagerLocal::Rotation: turn by a non-finite angle refused");
        results->fraction = 0.0f;
        results->endpos = start;
        results->endAxis = IsPointTrm(trm) ? mat3Identity : trmAxis;
        return;
    }
    // With no turn there is no path to trace, so the query becomes a test of the position. The
    // handle is checked here because this branch does not go through Rotation180.
    if (angle == 0.0f) {
        if (handle < 0 || handle > CM_MAX_MODELS || handle > maxModels || !models || !models[handle]) {
            common->Printf("vxCollisionModelManagerLocal::Rotation: invalid model handle\n");
            return;
        }
        TestTrmAtPosition(results, start, trm, trmAxis, contentMask, handle, modelOrigin, modelAxis);
        return;
    }
    const vxVec3& origin = rotation.GetOrigin();
    const vxVec3& axis = rotation.GetVec();
    if (angle > -180.0f && angle < 180.0f) {
        Rotation180(results, origin, axis, 0.0f, angle, start, trm, trmAxis, contentMask, handle, modelOrigin,
                    modelAxis);
        return;
    }
    // Turns of at least 180 and less than 360 degrees are halved, so each part stays below 180;
    // longer ones run three parts of 120. The extra degree in the limit keeps rounding from
    // cutting off the last part.
    float step, limit;
    if (angle >= 360.0f) {
        step = 120.0f;
        limit = 361.0f;
    } else if (angle <= -360.0f) {
        step = -120.0f;
        limit = 361.0f;
    } else {
        step = angle * 0.5f;
        limit = std::fabs(angle) + 1.0f;
    }
    // One full turn meets every pose a longer turn can reach.
    for (float partStart = 0.0f;; partStart += step) {
        Rotation180(results, origin, axis, partStart, partStart + step, start, trm, trmAxis, contentMask, handle,
                    modelOrigin, modelAxis);
        // The fraction of the part becomes a fraction of the whole: for 270 degrees in two parts
        // of 135, a hit at 0.4 of the second gives (0.4 * 135 + 135) / 270 = 0.7. A refused handle
        // also leaves here, with its fraction of 0.
        if (results->fraction < 1.0f) {
            results->fraction = (results->fraction * step + partStart) / angle;
            return;
        }
        // The next part would end at partStart + 2 * step, and it runs only if that is below the
        // limit. For 360 degrees the ends are 120, 240 and 360, and the next, 480, is past 361.
        if (std::fabs(partStart + 2.0f * step) >= limit) {
            break;
        }
    }
    // A miss ends at the angle asked for, not at the last part's end.
    results->fraction = 1.0f;
    const vxRotation full(origin, axis, angle);
    results->endpos = Turn(start, origin, full.ToMat3());
    results->endAxis = IsPointTrm(trm) ? mat3Identity : trmAxis * full.ToMat3();
}
