// A complex number of two floats, the working type of the polynomial root finder. Square roots
// inside the magnitude and the principal root go through the table inverse square root, so the
// results match on every host.
#ifndef VX_CORE_MATH_COMPLEX_H
#define VX_CORE_MATH_COMPLEX_H

#include "core/math/Math.h"

class vxComplex {
public:
    float r;  // real part
    float i;  // imaginary part

    vxComplex() = default;
    constexpr vxComplex(float real, float imaginary) : r(real), i(imaginary) {}

    void Set(float real, float imaginary) {
        r = real;
        i = imaginary;
    }
    void Zero() { r = i = 0.0f; }

    vxComplex operator-() const { return vxComplex(-r, -i); }
    vxComplex operator+(const vxComplex& a) const { return vxComplex(r + a.r, i + a.i); }
    vxComplex operator-(const vxComplex& a) const { return vxComplex(r - a.r, i - a.i); }
    vxComplex operator*(const vxComplex& a) const { return vxComplex(r * a.r - i * a.i, i * a.r + r * a.i); }
    vxComplex operator/(const vxComplex& a) const;
    vxComplex operator*(float a) const { return vxComplex(r * a, i * a); }
    friend vxComplex operator*(float a, const vxComplex& b) { return vxComplex(a * b.r, a * b.i); }
    friend vxComplex operator/(float a, const vxComplex& b);
    vxComplex& operator+=(const vxComplex& a);
    vxComplex& operator-=(const vxComplex& a);

    bool Compare(const vxComplex& a) const { return r == a.r && i == a.i; }
    bool operator==(const vxComplex& a) const { return Compare(a); }
    bool operator!=(const vxComplex& a) const { return !Compare(a); }

    // Magnitude without overflow of the squares: the larger part times sqrt(1 + ratio^2).
    float Abs() const;
    // Principal square root: non-negative real part.
    vxComplex Sqrt() const;
};

inline vxComplex& vxComplex::operator+=(const vxComplex& a) {
    r += a.r;
    i += a.i;
    return *this;
}

inline vxComplex& vxComplex::operator-=(const vxComplex& a) {
    r -= a.r;
    i -= a.i;
    return *this;
}

#endif
