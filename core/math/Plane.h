// The plane record of brushes, windings, portals, frustums and collision models: a normal
// (a, b, c) and the term d, so a point p lies on the plane when normal . p + d = 0. Also the
// axial classification of a normal, fitting through points and the line where two planes meet.
#ifndef VX_CORE_MATH_PLANE_H
#define VX_CORE_MATH_PLANE_H

#include "core/math/Vector.h"

// Sides of a point relative to a plane; bounds and windings add the crossing code.
constexpr int PLANESIDE_FRONT = 0;
constexpr int PLANESIDE_BACK = 1;
constexpr int PLANESIDE_ON = 2;
constexpr int PLANESIDE_CROSS = 3;

// Results of vxPlane::Type. The first six are the true axial planes, the next three contain
// one axis direction.
enum {
    PLANETYPE_X = 0,
    PLANETYPE_Y = 1,
    PLANETYPE_Z = 2,
    PLANETYPE_NEGX = 3,
    PLANETYPE_NEGY = 4,
    PLANETYPE_NEGZ = 5,
    PLANETYPE_ZEROX = 6,
    PLANETYPE_ZEROY = 7,
    PLANETYPE_ZEROZ = 8,
    PLANETYPE_NONAXIAL = 9
};

class vxPlane {
public:
    float a;
    float b;
    float c;
    float d;

    vxPlane() = default;
    constexpr vxPlane(float aa, float bb, float cc, float dd) : a(aa), b(bb), c(cc), d(dd) {}
    constexpr vxPlane(const vxVec3& normal, float dd) : a(normal.x), b(normal.y), c(normal.z), d(dd) {}

    void Zero() { a = b = c = d = 0.0f; }

    float operator[](int index) const { return (&a)[index]; }
    float& operator[](int index) { return (&a)[index]; }

    vxPlane operator-() const { return vxPlane(-a, -b, -c, -d); }  // the same plane facing the other way

    bool Compare(const vxPlane& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
    bool operator==(const vxPlane& p) const { return Compare(p); }
    bool operator!=(const vxPlane& p) const { return !Compare(p); }

    vxVec3 Normal() const { return vxVec3(a, b, c); }
    void SetNormal(const vxVec3& normal) {
        a = normal.x;
        b = normal.y;
        c = normal.z;
    }
    // Moves the plane along its normal so that it passes through the point.
    void FitThroughPoint(const vxVec3& p) { d = -(a * p.x + b * p.y + c * p.z); }

    // Signed distance, in units of the normal's length.
    float Distance(const vxVec3& p) const { return a * p.x + b * p.y + c * p.z + d; }
    int Side(const vxVec3& p, float epsilon = 0.0f) const;

    int Type() const;
    // Plane through one or two points, or the least-squares plane z = f(x, y) through more.
    bool FitPoints(const vxVec3* points, int numPoints);
    // The line shared with another plane: the point of it nearest the origin and its direction,
    // this normal crossed with the other's (not normalised).
    bool IntersectPlane(const vxPlane& plane, vxVec3& start, vxVec3& dir) const;

    int GetDimension() const { return 4; }
    const float* ToFloatPtr() const { return &a; }
    float* ToFloatPtr() { return &a; }
    const char* ToString(int precision = 2) const;
};

extern const vxPlane zeroPlane;

inline int vxPlane::Side(const vxVec3& p, float epsilon) const {
    const float dist = Distance(p);
    if (dist > epsilon) {
        return PLANESIDE_FRONT;
    }
    if (dist < -epsilon) {
        return PLANESIDE_BACK;
    }
    return PLANESIDE_ON;
}

#endif
