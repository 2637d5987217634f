// The Pluecker line of two planes and the distance between two lines.
#include "core/math/Pluecker.h"

#include "core/lib/Str.h"

constexpr vxPluecker zeroPluecker(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);

bool vxPluecker::FromPlaneIntersection(const vxPlane& p1, const vxPlane& p2) {
    p[0] = p2.d * p1.c - p1.d * p2.c;
    p[1] = p1.d * p2.b - p2.d * p1.b;
    p[2] = p2.c * p1.b - p1.c * p2.b;
    p[3] = p2.d * p1.a - p1.d * p2.a;
    p[4] = p2.b * p1.a - p1.b * p2.a;
    p[5] = p1.a * p2.c - p2.a * p1.c;
    return p[2] != 0.0f || p[5] != 0.0f || p[4] != 0.0f;
}

float vxPluecker::LineDistanceSqr(const vxPluecker& a) const {
    // The cross product of the two directions, up to order and sign.
    const float crossA = a.p[4] * p[5] - a.p[5] * p[4];
    const float crossB = a.p[4] * p[2] - p[4] * a.p[2];
    const float crossC = a.p[5] * p[2] - p[5] * a.p[2];
    if (crossA == 0.0f && crossB == 0.0f && crossC == 0.0f) {
        return -1.0f;  // parallel
    }
    const float side = PermutedInnerProduct(a);
    const float den = a.p[4] * (p[2] * crossB + p[5] * crossA) + a.p[5] * (p[2] * crossC - p[4] * crossA) -
                      a.p[2] * (p[5] * crossC + p[4] * crossB);
    const float s = side / den;
    return s * s * (crossA * crossA + crossB * crossB + crossC * crossC);
}

const char* vxPluecker::ToString(int precision) const { return vxStr::FloatArrayToString(p, 6, precision); }
