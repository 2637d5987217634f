// Plane classification, fitting and the line of two planes.
#include "core/math/Plane.h"

#include <cmath>

#include "core/lib/Str.h"
#include "core/math/Matrix.h"

// Works on planes stored as a normal and a distance term: sorts normals by their zero components,
// fits a plane to a set of points and finds the line two planes share. Fitting ends in one common
// tail that normalises and snaps the normal before deriving d from it. Both the fit and the
// intersection report failure through their return value and leave their results unwritten in that
// case.
constexpr vxPlane zeroPlane(0.0f, 0.0f, 0.0f, 0.0f);

// Exact comparisons with 0: only normals lying exactly in an axis or a coordinate plane count.
int vxPlane::Type() const {
    if (a == 0.0f) {
        if (b == 0.0f) {
            // A normal of all zeros also arrives here and yields PLANETYPE_NEGZ.
            return c > 0.0f ? PLANETYPE_Z : PLANETYPE_NEGZ;
        }
        if (c != 0.0f) {
            return PLANETYPE_ZEROX;
        }
        return b > 0.0f ? PLANETYPE_Y : PLANETYPE_NEGY;
    }
    if (b == 0.0f) {
        if (c != 0.0f) {
            return PLANETYPE_ZEROY;
        }
        return a > 0.0f ? PLANETYPE_X : PLANETYPE_NEGX;
    }
    return c != 0.0f ? PLANETYPE_NONAXIAL : PLANETYPE_ZEROZ;
}

bool vxPlane::FitPoints(const vxVec3* points, int numPoints) {
    if (numPoints <= 0) {
        return false;
    }
    if (numPoints == 1) {
        a = 0.0f;
        b = 0.0f;
        c = 1.0f;
        d = -points[0].z;
        return true;
    }

    vxVec3 normal;
    vxVec3 origin;
    if (numPoints == 2) {
        // Of the planes through both points, the one whose normal is nearest +z.
        const vxVec3 delta = points[1] - points[0];
        // Perpendicular to delta by construction: delta (1, 0, 1) gives (-1, 0, 1), whose dot
        // product with delta is 0.
        normal.Set(-delta.x * delta.z, -delta.y * delta.z, delta.x * delta.x + delta.y * delta.y);
        origin = points[0];
    } else {
        // Least squares of z over x and y, about the mean; vertical planes cannot be fitted.
        vxVec3 sum(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < numPoints; i++) {
            sum += points[i];
        }
        origin = sum * (1.0f / static_cast<float>(numPoints));

        float sxx = 0.0f;
        float sxy = 0.0f;
        float syy = 0.0f;
        float sxz = 0.0f;
        float syz = 0.0f;
        for (int i = 0; i < numPoints; i++) {
            const vxVec3 dev = points[i] - origin;
            sxx += dev.x * dev.x;
            sxy += dev.x * dev.y;
            syy += dev.y * dev.y;
            sxz += dev.x * dev.z;
            syz += dev.y * dev.z;
        }
        vxMat2 inverse(sxx, sxy, sxy, syy);
        // Points in one line when seen along z leave the slopes undetermined, so the matrix has no
        // inverse.
        if (!inverse.InverseSelf()) {
            return false;
        }
        // The fitted slopes of z over x and y, negated, with 1 for z form the normal.
        normal.Set(-(inverse[0][0] * sxz + inverse[0][1] * syz), -(inverse[1][0] * sxz + inverse[1][1] * syz), 1.0f);
    }

    normal.Normalize();
    normal.SnapToAxis();
    SetNormal(normal);
    // Must follow the snap, so that the final normal still passes through origin.
    d = -(normal * origin);
    return true;
}

bool vxPlane::IntersectPlane(const vxPlane& plane, vxVec3& start, vxVec3& dir) const {
    const vxVec3 n = Normal();
    const vxVec3 m = plane.Normal();
    const float nn = n * n;
    const float mm = m * m;
    const float nm = n * m;
    // Equals the squared length of the cross product, so the threshold below depends on the
    // lengths of both normals.
    const double det = static_cast<double>(nn) * mm - static_cast<double>(nm) * nm;
    if (std::fabs(static_cast<float>(det)) < 1e-6f) {
        return false;  // parallel
    }

    dir = n.Cross(m);
    const double inv = 1.0 / det;
    const float fa = static_cast<float>((plane.d * nm - d * mm) * inv);
    const float fb = static_cast<float>((d * nm - plane.d * nn) * inv);
    // Solves both plane equations within the span of the normals. Planes (1, 0, 0, -2) and (0, 1,
    // 0, -3) give fa 2, fb 3 and start (2, 3, 0).
    start = fa * n + fb * m;
    return true;
}

const char* vxPlane::ToString(int precision) const { return vxStr::FloatArrayToString(ToFloatPtr(), 4, precision); }
