// A 3D line in Pluecker coordinates, six floats p0 to p5, for line-line side and distance
// tests. For the line where planes A and B meet, the direction (A's normal crossed with B's)
// is (-p2, -p5, p4).
#ifndef VX_CORE_MATH_PLUECKER_H
#define VX_CORE_MATH_PLUECKER_H

#include "core/math/Plane.h"

class vxPluecker {
public:
    float p[6];

    vxPluecker() = default;
    constexpr vxPluecker(float p0, float p1, float p2, float p3, float p4, float p5) : p{p0, p1, p2, p3, p4, p5} {}

    void Zero();

    float operator[](int index) const { return p[index]; }
    float& operator[](int index) { return p[index]; }

    bool Compare(const vxPluecker& a) const;
    bool operator==(const vxPluecker& a) const { return Compare(a); }
    bool operator!=(const vxPluecker& a) const { return !Compare(a); }

    // False when the planes are parallel; the six values are written either way.
    bool FromPlaneIntersection(const vxPlane& p1, const vxPlane& p2);
    // Its sign tells on which side one line passes the other; 0 when they meet or are parallel.
    float PermutedInnerProduct(const vxPluecker& a) const;
    // Squared distance between the two lines, -1 when they are parallel.
    float LineDistanceSqr(const vxPluecker& a) const;

    int GetDimension() const { return 6; }
    const float* ToFloatPtr() const { return p; }
    float* ToFloatPtr() { return p; }
    const char* ToString(int precision = 2) const;
};

extern const vxPluecker zeroPluecker;

inline void vxPluecker::Zero() {
    for (float& v : p) {
        v = 0.0f;
    }
}

inline bool vxPluecker::Compare(const vxPluecker& a) const {
    for (int i = 0; i < 6; i++) {
        if (p[i] != a.p[i]) {
            return false;
        }
    }
    return true;
}

inline float vxPluecker::PermutedInnerProduct(const vxPluecker& a) const {
    return p[0] * a.p[4] + p[1] * a.p[5] + p[2] * a.p[3] + p[3] * a.p[2] + p[4] * a.p[0] + p[5] * a.p[1];
}

#endif
