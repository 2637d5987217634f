// Fixed-size float vectors of two to six components: plain consecutive floats, so an array of
// vectors can be handed to any routine taking a float pointer and a count. Lengths and
// normalisation use the table inverse square root, so a zero vector has length 0 and stays zero.
#ifndef VX_CORE_MATH_VECTOR_H
#define VX_CORE_MATH_VECTOR_H

#include <cmath>

#include "core/math/Math.h"

// Provides the value types that hold points, directions and texture coordinates, and the inline
// arithmetic on them. Plain operators return a new vector, while the compound ones, Normalize and
// the interpolations change the object they are called on. Length and Normalize start from
// LengthSqr and multiply by vxMath::InvSqrt, so neither needs a square root or a division here.
// Each Lerp passes its float pointers and component count to vxLerpFloats, which decides how the
// ends of the range are treated. vxVec5 carries no arithmetic, only access and interpolation.
class vxVec2 {
public:
    // Member order matters: operator[] and ToFloatPtr step through memory from x, so a field
    // placed before or between these two would shift what index 1 reads.
    float x;
    float y;

    // A plain declaration leaves both floats unset, so they must be written before they are read.
    // Writing vxVec2() with the parentheses gives zeros.
    vxVec2() = default;
    constexpr vxVec2(float xx, float yy) : x(xx), y(yy) {}

    void Set(float xx, float yy) {
        x = xx;
        y = yy;
    }
    void Zero() { x = y = 0.0f; }

    // The index is not checked: 0 is x, 1 is y, and anything else lies outside the vector.
    float operator[](int index) const { return (&x)[index]; }
    float& operator[](int index) { return (&x)[index]; }

    vxVec2 operator-() const { return vxVec2(-x, -y); }
    vxVec2 operator+(const vxVec2& a) const { return vxVec2(x + a.x, y + a.y); }
    vxVec2 operator-(const vxVec2& a) const { return vxVec2(x - a.x, y - a.y); }
    float operator*(const vxVec2& a) const { return x * a.x + y * a.y; }  // dot product
    vxVec2 operator*(float a) const { return vxVec2(x * a, y * a); }
    // Divides by a as given, with no test for zero: a nonzero component becomes an infinity and a
    // zero one NaN.
    vxVec2 operator/(float a) const { return vxVec2(x / a, y / a); }
    friend vxVec2 operator*(float a, const vxVec2& b) { return b * a; }
    vxVec2& operator+=(const vxVec2& a);
    vxVec2& operator-=(const vxVec2& a);
    vxVec2& operator*=(float a);
    vxVec2& operator/=(float a);

    // Exact equality: -0 equals +0, and a vector holding a NaN is not equal even to itself.
    bool Compare(const vxVec2& a) const { return x == a.x && y == a.y; }
    bool Compare(const vxVec2& a, float epsilon) const;
    bool operator==(const vxVec2& a) const { return Compare(a); }
    bool operator!=(const vxVec2& a) const { return !Compare(a); }

    float LengthSqr() const { return x * x + y * y; }
    float Length() const;
    float Normalize();  // returns the length before

    int GetDimension() const { return 2; }
    const float* ToFloatPtr() const { return &x; }
    // Points into this vector, so writes through it change the components and it must not outlive
    // the object.
    float* ToFloatPtr() { return &x; }
    const char* ToString(int precision = 2) const;

    void Lerp(const vxVec2& a, const vxVec2& b, float l);
};

// These are needed only as return types below, so declarations are enough here. Code that calls
// ToAngles or ToMat3 needs the full class from its own header.
class vxPolar3;
class vxAngles;
class vxMat3;

class vxVec3 {
public:
    float x;
    float y;
    float z;

    vxVec3() = default;
    constexpr vxVec3(float xx, float yy, float zz) : x(xx), y(yy), z(zz) {}

    void Set(float xx, float yy, float zz) {
        x = xx;
        y = yy;
        z = zz;
    }
    void Zero() { x = y = z = 0.0f; }

    float operator[](int index) const { return (&x)[index]; }
    float& operator[](int index) { return (&x)[index]; }

    vxVec3 operator-() const { return vxVec3(-x, -y, -z); }
    vxVec3 operator+(const vxVec3& a) const { return vxVec3(x + a.x, y + a.y, z + a.z); }
    vxVec3 operator-(const vxVec3& a) const { return vxVec3(x - a.x, y - a.y, z - a.z); }
    float operator*(const vxVec3& a) const { return x * a.x + y * a.y + z * a.z; }  // dot product
    vxVec3 operator*(float a) const { return vxVec3(x * a, y * a, z * a); }
    vxVec3 operator/(float a) const { return vxVec3(x / a, y / a, z / a); }
    friend vxVec3 operator*(float a, const vxVec3& b) { return b * a; }
    vxVec3& operator+=(const vxVec3& a);
    vxVec3& operator-=(const vxVec3& a);
    vxVec3& operator*=(float a);
    vxVec3& operator/=(float a);

    bool Compare(const vxVec3& a) const { return x == a.x && y == a.y && z == a.z; }
    bool Compare(const vxVec3& a, float epsilon) const;
    bool operator==(const vxVec3& a) const { return Compare(a); }
    bool operator!=(const vxVec3& a) const { return !Compare(a); }

    // Order matters, since swapping the operands negates the result: (1, 0, 0) cross (0, 1, 0) is
    // (0, 0, 1), forward cross left giving up. Parallel vectors give the zero vector.
    vxVec3 Cross(const vxVec3& a) const { return vxVec3(y * a.z - z * a.y, z * a.x - x * a.z, x * a.y - y * a.x); }
    float LengthSqr() const { return x * x + y * y + z * z; }
    float Length() const;
    float Normalize();  // returns the length before
    void SnapToAxis();

    int GetDimension() const { return 3; }
    const float* ToFloatPtr() const { return &x; }
    float* ToFloatPtr() { return &x; }
    const char* ToString(int precision = 2) const;

    // Degrees counted upwards from 0, with negative results of atan2 raised by 360: (0, -1, 0)
    // gives 270, not -90. A vector with no horizontal part gives 0.
    float ToYaw() const;
    // Degrees from 0 up to 360, so directions below the horizon land in the upper range: (1, 0, 1)
    // gives 45 and (1, 0, -1) gives 315. Straight down gives 270, and so does the zero vector.
    float ToPitch() const;
    vxPolar3 ToPolar() const;
    vxAngles ToAngles() const;  // pitch and yaw of the direction, roll 0
    // The vector is copied into the first row without being normalised, and its length carries
    // over to the third: (2, 0, 0) gives the rows (2, 0, 0), (0, 1, 0) and (0, 0, 2). Pass a unit
    // vector when a pure rotation is wanted.
    vxMat3 ToMat3() const;      // an axis matrix whose first row is this vector

    void Lerp(const vxVec3& a, const vxVec3& b, float l);
    // The result is built in a temporary before it is assigned, so this vector may itself be a or
    // b. Halfway between two perpendicular unit vectors both weights are about 0.707, which keeps
    // the result at unit length.
    void SLerp(const vxVec3& a, const vxVec3& b, float t);
    // Replaces z only. The length it works from includes the z held on entry, so that value
    // affects the result.
    void ProjectOntoSphere(float radius);
};

// A direction's length and angles in degrees; the pitch has the sign of the angle records
// (positive looks down).
class vxPolar3 {
public:
    float radius;
    float yaw;
    // ToPolar stores the negated ToPitch without wrapping it, so a direction 45 degrees below the
    // horizon is held as -315, the same angle as 45. Code that compares pitches must normalise
    // them first.
    float pitch;

    vxPolar3() = default;
    // Yaw comes before pitch here, while vxVec3::ToAngles passes pitch first to vxAngles. All
    // three are floats, so swapped arguments compile without complaint.
    constexpr vxPolar3(float r, float yawDegrees, float pitchDegrees)
        : radius(r), yaw(yawDegrees), pitch(pitchDegrees) {}
};

class vxVec4 {
public:
    float x;
    float y;
    float z;
    float w;

    vxVec4() = default;
    constexpr vxVec4(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}

    void Set(float xx, float yy, float zz, float ww) {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    void Zero() { x = y = z = w = 0.0f; }

    float operator[](int index) const { return (&x)[index]; }
    float& operator[](int index) { return (&x)[index]; }

    vxVec4 operator-() const { return vxVec4(-x, -y, -z, -w); }
    vxVec4 operator+(const vxVec4& a) const { return vxVec4(x + a.x, y + a.y, z + a.z, w + a.w); }
    vxVec4 operator-(const vxVec4& a) const { return vxVec4(x - a.x, y - a.y, z - a.z, w - a.w); }
    float operator*(const vxVec4& a) const { return x * a.x + y * a.y + z * a.z + w * a.w; }  // dot
    vxVec4 operator*(float a) const { return vxVec4(x * a, y * a, z * a, w * a); }
    vxVec4 operator/(float a) const { return vxVec4(x / a, y / a, z / a, w / a); }
    friend vxVec4 operator*(float a, const vxVec4& b) { return b * a; }
    vxVec4& operator+=(const vxVec4& a);
    vxVec4& operator-=(const vxVec4& a);
    vxVec4& operator*=(float a);
    vxVec4& operator/=(float a);

    bool Compare(const vxVec4& a) const { return x == a.x && y == a.y && z == a.z && w == a.w; }
    bool Compare(const vxVec4& a, float epsilon) const;
    bool operator==(const vxVec4& a) const { return Compare(a); }
    bool operator!=(const vxVec4& a) const { return !Compare(a); }

    // w counts like the other components, here and in the dot product, so a position with w = 1
    // has a length one would not expect from x, y and z alone.
    float LengthSqr() const { return x * x + y * y + z * z + w * w; }
    float Length() const;
    float Normalize();  // returns the length before

    int GetDimension() const { return 4; }
    const float* ToFloatPtr() const { return &x; }
    float* ToFloatPtr() { return &x; }
    const char* ToString(int precision = 2) const;

    void Lerp(const vxVec4& a, const vxVec4& b, float l);
};

// A position with texture coordinates s and t: the point of a winding.
class vxVec5 {
public:
    float x;
    float y;
    float z;
    float s;
    float t;

    vxVec5() = default;
    constexpr vxVec5(float xx, float yy, float zz, float ss, float tt) : x(xx), y(yy), z(zz), s(ss), t(tt) {}

    void Zero() { x = y = z = s = t = 0.0f; }

    // Indexes 0 to 2 are the position, 3 is s and 4 is t.
    float operator[](int index) const { return (&x)[index]; }
    float& operator[](int index) { return (&x)[index]; }

    int GetDimension() const { return 5; }
    const float* ToFloatPtr() const { return &x; }
    float* ToFloatPtr() { return &x; }
    const char* ToString(int precision = 2) const;

    void Lerp(const vxVec5& a, const vxVec5& b, float l);
};

// Six floats without names of their own, kept in an array so that the operations can be loops. The
// binary +, -, * and / by a scalar are built on the compound forms, so a change to one of those
// changes both.
class vxVec6 {
public:
    float p[6];

    vxVec6() = default;
    constexpr vxVec6(float a0, float a1, float a2, float a3, float a4, float a5) : p{a0, a1, a2, a3, a4, a5} {}

    void Zero();

    float operator[](int index) const { return p[index]; }
    float& operator[](int index) { return p[index]; }

    vxVec6 operator-() const;
    vxVec6 operator+(const vxVec6& a) const;
    vxVec6 operator-(const vxVec6& a) const;
    float operator*(const vxVec6& a) const;  // dot product
    vxVec6 operator*(float a) const;
    vxVec6 operator/(float a) const;
    friend vxVec6 operator*(float a, const vxVec6& b) { return b * a; }
    vxVec6& operator+=(const vxVec6& a);
    vxVec6& operator-=(const vxVec6& a);
    vxVec6& operator*=(float a);
    vxVec6& operator/=(float a);

    bool Compare(const vxVec6& a) const;
    bool Compare(const vxVec6& a, float epsilon) const;
    bool operator==(const vxVec6& a) const { return Compare(a); }
    bool operator!=(const vxVec6& a) const { return !Compare(a); }

    // Both operands are vectors, so this picks the dot product and not the scaling overload.
    float LengthSqr() const { return *this * *this; }
    float Length() const;
    float Normalize();  // returns the length before

    int GetDimension() const { return 6; }
    const float* ToFloatPtr() const { return p; }
    float* ToFloatPtr() { return p; }
    const char* ToString(int precision = 2) const;
};

// The extern is needed: a const object at namespace scope is otherwise private to its source file.
// The file that defines these includes this header first, which gives its definitions external
// linkage.
extern const vxVec2 zeroVec2;
extern const vxVec3 zeroVec3;
extern const vxVec4 zeroVec4;
extern const vxVec5 zeroVec5;
extern const vxVec6 zeroVec6;
extern const vxVec6 infinityVec6;

// vxVec2

inline vxVec2& vxVec2::operator+=(const vxVec2& a) {
    x += a.x;
    y += a.y;
    return *this;
}
inline vxVec2& vxVec2::operator-=(const vxVec2& a) {
    x -= a.x;
    y -= a.y;
    return *this;
}
// The factor is passed by value, so v *= v.x scales both components by the old x even though x is
// overwritten first.
inline vxVec2& vxVec2::operator*=(float a) {
    x *= a;
    y *= a;
    return *this;
}
inline vxVec2& vxVec2::operator/=(float a) {
    x /= a;
    y /= a;
    return *this;
}
inline bool vxVec2::Compare(const vxVec2& a, float epsilon) const {
    return std::fabs(x - a.x) <= epsilon && std::fabs(y - a.y) <= epsilon;
}
inline float vxVec2::Length() const {
    const float sqr = LengthSqr();
    // sqr / sqrt(sqr) is sqrt(sqr): for (3, 4) this is 25 * 0.2 = 5, to the precision of InvSqrt.
    // The zero vector relies on InvSqrt(0) being finite, as 0 times an infinity would be NaN.
    return sqr * vxMath::InvSqrt(sqr);
}
inline float vxVec2::Normalize() {
    // The squared length must be taken before the components change, because the return value is
    // the old length: (3, 4) becomes about (0.6, 0.8) and 5 is returned. A result of 0 tells the
    // caller there was no direction to normalise.
    const float sqr = LengthSqr();
    const float inv = vxMath::InvSqrt(sqr);
    x *= inv;
    y *= inv;
    return sqr * inv;
}

// vxVec3

inline vxVec3& vxVec3::operator+=(const vxVec3& a) {
    x += a.x;
    y += a.y;
    z += a.z;
    return *this;
}
inline vxVec3& vxVec3::operator-=(const vxVec3& a) {
    x -= a.x;
    y -= a.y;
    z -= a.z;
    return *this;
}
inline vxVec3& vxVec3::operator*=(float a) {
    x *= a;
    y *= a;
    z *= a;
    return *this;
}
inline vxVec3& vxVec3::operator/=(float a) {
    x /= a;
    y /= a;
    z /= a;
    return *this;
}
inline bool vxVec3::Compare(const vxVec3& a, float epsilon) const {
    return std::fabs(x - a.x) <= epsilon && std::fabs(y - a.y) <= epsilon && std::fabs(z - a.z) <= epsilon;
}
inline float vxVec3::Length() const {
    const float sqr = LengthSqr();
    return sqr * vxMath::InvSqrt(sqr);
}
inline float vxVec3::Normalize() {
    const float sqr = LengthSqr();
    const float inv = vxMath::InvSqrt(sqr);
    x *= inv;
    y *= inv;
    z *= inv;
    return sqr * inv;
}

// Exact comparisons: only vectors already on an axis, or with two zero components, move.
inline void vxVec3::SnapToAxis() {
    // The zero vector also takes this branch and becomes (0, 0, -1), because z > 0 fails for it.
    if (x == 0.0f && y == 0.0f) {
        z = z > 0.0f ? 1.0f : -1.0f;
    } else if (x == 0.0f && z == 0.0f) {
        y = y > 0.0f ? 1.0f : -1.0f;
    } else if (y == 0.0f && z == 0.0f) {
        x = x > 0.0f ? 1.0f : -1.0f;
    } else if (std::fabs(x) == 1.0f) {
        // Reached when at least two components are nonzero. An x of exactly 1 or -1 clears the
        // rest, so (1, 0.01, 0) becomes (1, 0, 0), while (0.999, 0.01, 0) passes through every
        // test unchanged.
        y = z = 0.0f;
    } else if (std::fabs(y) == 1.0f) {
        x = z = 0.0f;
    } else if (std::fabs(z) == 1.0f) {
        x = y = 0.0f;
    }
}

// vxVec4

inline vxVec4& vxVec4::operator+=(const vxVec4& a) {
    x += a.x;
    y += a.y;
    z += a.z;
    w += a.w;
    return *this;
}
inline vxVec4& vxVec4::operator-=(const vxVec4& a) {
    x -= a.x;
    y -= a.y;
    z -= a.z;
    w -= a.w;
    return *this;
}
inline vxVec4& vxVec4::operator*=(float a) {
    x *= a;
    y *= a;
    z *= a;
    w *= a;
    return *this;
}
inline vxVec4& vxVec4::operator/=(float a) {
    x /= a;
    y /= a;
    z /= a;
    w /= a;
    return *this;
}
inline bool vxVec4::Compare(const vxVec4& a, float epsilon) const {
    return std::fabs(x - a.x) <= epsilon && std::fabs(y - a.y) <= epsilon && std::fabs(z - a.z) <= epsilon &&
           std::fabs(w - a.w) <= epsilon;
}
inline float vxVec4::Length() const {
    const float sqr = LengthSqr();
    return sqr * vxMath::InvSqrt(sqr);
}
inline float vxVec4::Normalize() {
    const float sqr = LengthSqr();
    const float inv = vxMath::InvSqrt(sqr);
    x *= inv;
    y *= inv;
    z *= inv;
    // w is scaled with the others, so this makes a four-component unit vector and is not a
    // division by w.
    w *= inv;
    return sqr * inv;
}

// vxVec6

inline void vxVec6::Zero() {
    for (float& v : p) {
        v = 0.0f;
    }
}
inline vxVec6 vxVec6::operator-() const { return vxVec6(-p[0], -p[1], -p[2], -p[3], -p[4], -p[5]); }
inline vxVec6 vxVec6::operator+(const vxVec6& a) const {
    vxVec6 r = *this;
    // The compound operator returns a reference to the local r, but the function returns by value,
    // so the sum is copied out before r goes away.
    return r += a;
}
inline vxVec6 vxVec6::operator-(const vxVec6& a) const {
    vxVec6 r = *this;
    return r -= a;
}
inline float vxVec6::operator*(const vxVec6& a) const {
    return p[0] * a.p[0] + p[1] * a.p[1] + p[2] * a.p[2] + p[3] * a.p[3] + p[4] * a.p[4] + p[5] * a.p[5];
}
inline vxVec6 vxVec6::operator*(float a) const {
    vxVec6 r = *this;
    return r *= a;
}
inline vxVec6 vxVec6::operator/(float a) const {
    vxVec6 r = *this;
    return r /= a;
}
inline vxVec6& vxVec6::operator+=(const vxVec6& a) {
    for (int i = 0; i < 6; i++) {
        p[i] += a.p[i];
    }
    return *this;
}
inline vxVec6& vxVec6::operator-=(const vxVec6& a) {
    for (int i = 0; i < 6; i++) {
        p[i] -= a.p[i];
    }
    return *this;
}
inline vxVec6& vxVec6::operator*=(float a) {
    for (float& v : p) {
        v *= a;
    }
    return *this;
}
inline vxVec6& vxVec6::operator/=(float a) {
    for (float& v : p) {
        v /= a;
    }
    return *this;
}
inline bool vxVec6::Compare(const vxVec6& a) const {
    for (int i = 0; i < 6; i++) {
        if (p[i] != a.p[i]) {
            return false;
        }
    }
    return true;
}
inline bool vxVec6::Compare(const vxVec6& a, float epsilon) const {
    for (int i = 0; i < 6; i++) {
        // Written as a negated <= so that a NaN difference counts as unequal; a plain > would let
        // it pass. Two equal infinities also differ by NaN, so they fail here although the exact
        // Compare accepts them.
        if (!(std::fabs(p[i] - a.p[i]) <= epsilon)) {
            return false;
        }
    }
    return true;
}
inline float vxVec6::Length() const {
    const float sqr = LengthSqr();
    return sqr * vxMath::InvSqrt(sqr);
}
inline float vxVec6::Normalize() {
    const float sqr = LengthSqr();
    const float inv = vxMath::InvSqrt(sqr);
    *this *= inv;
    return sqr * inv;
}

// a for l <= 0 or NaN, b for l >= 1, else one fused multiply-add per component. out may be a or b.
// Inline, so a loop compiled for a processor with fused multiply-add gets the instruction.
inline void vxLerpFloats(float* out, const float* a, const float* b, float l, int count) {
    // The negated test sends NaN here along with zero and negative values, so a bad fraction
    // yields a and does not spread into the result.
    if (!(l > 0.0f)) {
        for (int i = 0; i < count; i++) {
            out[i] = a[i];
        }
    } else if (l >= 1.0f) {
        // Copying makes the end exact, which the formula cannot promise: from a = 1e8 to b = 1, b
        // - a rounds to -1e8 and the sum would be 0 instead of 1.
        for (int i = 0; i < count; i++) {
            out[i] = b[i];
        }
    } else {
        for (int i = 0; i < count; i++) {
            // With a = 10, b = 20 and l = 0.25 this gives 12.5. The product is not rounded before
            // the addition, so writing it as separate operations can change the last bit. Each
            // step reads only element i before writing it, which is why out may equal a or b; an
            // overlap shifted by an element would read values already overwritten.
            out[i] = std::fmaf(l, b[i] - a[i], a[i]);
        }
    }
}

inline void vxVec2::Lerp(const vxVec2& a, const vxVec2& b, float l) {
    // The last argument must match the number of floats in the class, since vxLerpFloats has no
    // other way to know where the vectors end.
    vxLerpFloats(ToFloatPtr(), a.ToFloatPtr(), b.ToFloatPtr(), l, 2);
}

inline void vxVec3::Lerp(const vxVec3& a, const vxVec3& b, float l) {
    vxLerpFloats(ToFloatPtr(), a.ToFloatPtr(), b.ToFloatPtr(), l, 3);
}

inline void vxVec4::Lerp(const vxVec4& a, const vxVec4& b, float l) {
    vxLerpFloats(ToFloatPtr(), a.ToFloatPtr(), b.ToFloatPtr(), l, 4);
}

inline void vxVec5::Lerp(const vxVec5& a, const vxVec5& b, float l) {
    // Position and texture coordinates move by the same fraction, so a point cut from an edge
    // keeps the s and t that belong to its place on it.
    vxLerpFloats(ToFloatPtr(), a.ToFloatPtr(), b.ToFloatPtr(), l, 5);
}

#endif
