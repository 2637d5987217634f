// The out-of-line complex operations: Smith's quotient, the magnitude and the principal root.
#include "core/math/Complex.h"

// Smith's method: divide through by the larger component of the divisor so the intermediate
// products stay in range.
vxComplex vxComplex::operator/(const vxComplex& a) const {
    if (vxMath::Fabs(a.r) >= vxMath::Fabs(a.i)) {
        const float s = a.i / a.r;
        const float t = 1.0f / (a.r + s * a.i);
        return vxComplex((r + s * i) * t, (i - s * r) * t);
    }
    const float s = a.r / a.i;
    const float t = 1.0f / (s * a.r + a.i);
    return vxComplex((r * s + i) * t, (i * s - r) * t);
}

vxComplex operator/(float a, const vxComplex& b) { return vxComplex(a, 0.0f) / b; }

float vxComplex::Abs() const {
    const float x = vxMath::Fabs(r);
    const float y = vxMath::Fabs(i);
    if (x == 0.0f) {
        return y;
    }
    if (y == 0.0f) {
        return x;
    }
    if (x > y) {
        const float t = y / x;
        return x * vxMath::Sqrt(1.0f + t * t);
    }
    const float t = x / y;
    return y * vxMath::Sqrt(1.0f + t * t);
}

vxComplex vxComplex::Sqrt() const {
    if (r == 0.0f && i == 0.0f) {
        return vxComplex(0.0f, 0.0f);
    }
    const float x = vxMath::Fabs(r);
    const float y = vxMath::Fabs(i);
    float w;
    if (x >= y) {
        const float t = y / x;
        w = vxMath::Sqrt(x) * vxMath::Sqrt(0.5f * (1.0f + vxMath::Sqrt(1.0f + t * t)));
    } else {
        const float t = x / y;
        w = vxMath::Sqrt(y) * vxMath::Sqrt(0.5f * (t + vxMath::Sqrt(1.0f + t * t)));
    }
    if (r >= 0.0f) {
        return vxComplex(w, i / (2.0f * w));
    }
    return vxComplex(y / (2.0f * w), i >= 0.0f ? w : -w);
}
