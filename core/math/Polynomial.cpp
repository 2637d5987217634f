// Polynomial storage, the closed-form real roots up to degree 4 (Cardano and Ferrari), the
// Laguerre complex root finder and the start-up self-test. The root finders work on copies and
// never change the polynomial.
#include "core/math/Polynomial.h"

#include <climits>
#include <cmath>

#include "core/lib/Heap.h"
#include "core/lib/Lib.h"
#include "core/lib/Str.h"

namespace {

// Complex work array: on the stack for the degrees anyone uses, from the heap beyond so that a
// very high degree cannot overrun the stack.
class ComplexScratch {
public:
    explicit ComplexScratch(int count) : data(count <= kInlineCount ? inlineData : new vxComplex[count]) {}
    ~ComplexScratch() {
        if (data != inlineData) {
            delete[] data;
        }
    }
    ComplexScratch(const ComplexScratch&) = delete;
    ComplexScratch& operator=(const ComplexScratch&) = delete;

    vxComplex* data;

private:
    static const int kInlineCount = 32;
    vxComplex inlineData[kInlineCount];
};

// The C library power with a single-precision third, keeping the sign of v.
float SignedCubeRoot(float v) {
    const float third = 0.33333334f;
    if (v >= 0.0f) {
        return std::pow(v, third);
    }
    return -std::pow(-v, third);
}

// Cardano's roots of x^3 + a x^2 + b x + c. Root 0 of every branch is the one the quartic's
// resolvent takes.
int CubicRoots(float a, float b, float c, float* roots) {
    const float p = (3.0f * b - a * a) * 0.33333334f;
    const float q = (2.0f * a * a * a - 9.0f * a * b + 27.0f * c) * 0.037037037f;
    const float disc = q * q / 4.0f + p * p * p / 27.0f;
    const float shift = a / 3.0f;

    if (disc > 0.0f) {
        const float s = std::sqrt(disc);
        const float u = SignedCubeRoot(s - q * 0.5f);
        const float v = SignedCubeRoot(-(q * 0.5f + s));
        roots[0] = u + v - shift;
        return 1;
    }
    if (disc == 0.0f) {
        const float u = -SignedCubeRoot(q * 0.5f);
        roots[0] = 2.0f * u - shift;
        roots[1] = -u - shift;
        roots[2] = roots[1];
        return 3;
    }
    const float r = std::sqrt(-p / 3.0f);
    const float theta = std::atan2(std::sqrt(-disc), -q * 0.5f);
    const float t = theta / 3.0f;
    const float cosT = std::cos(t);
    const float sinT = std::sin(t);
    roots[0] = 2.0f * r * cosT - shift;
    roots[1] = -r * (cosT + vxMath::Sqrt3 * sinT) - shift;
    roots[2] = r * (vxMath::Sqrt3 * sinT - cosT) - shift;
    return 3;
}

// Ferrari's roots of x^4 + a x^3 + b x^2 + c x + d through one root of the resolvent cubic.
int QuarticRoots(float a, float b, float c, float d, float* roots) {
    float resolvent[3];
    CubicRoots(-b, a * c - 4.0f * d, 4.0f * b * d - a * a * d - c * c, resolvent);
    const float y = resolvent[0];

    const float rSqr = a * a / 4.0f - b + y;
    if (rSqr < 0.0f) {
        return 0;
    }
    float r;
    float dSqr;
    float eSqr;
    if (rSqr > 0.0f) {
        r = std::sqrt(rSqr);
        const float t = (4.0f * a * b - 8.0f * c - a * a * a) / (4.0f * r);
        dSqr = 0.75f * a * a - rSqr - 2.0f * b + t;
        eSqr = 0.75f * a * a - rSqr - 2.0f * b - t;
    } else {
        const float s = y * y - 4.0f * d;
        if (s < 0.0f) {
            return 0;
        }
        const float sqrtS = std::sqrt(s);
        r = 0.0f;
        dSqr = 0.75f * a * a - 2.0f * b + 2.0f * sqrtS;
        eSqr = 0.75f * a * a - 2.0f * b - 2.0f * sqrtS;
    }

    int count = 0;
    if (dSqr >= 0.0f) {
        const float dd = std::sqrt(dSqr);
        roots[count++] = -a / 4.0f + (r + dd) / 2.0f;
        roots[count++] = -a / 4.0f + (r - dd) / 2.0f;
    }
    if (eSqr >= 0.0f) {
        const float e = std::sqrt(eSqr);
        roots[count++] = -a / 4.0f + (e - r) / 2.0f;
        roots[count++] = -a / 4.0f - (e + r) / 2.0f;
    }
    return count;
}

}  // namespace

vxPolynomial::vxPolynomial() : degree(-1), allocated(0), coefficient(nullptr) {}

vxPolynomial::vxPolynomial(int d) : degree(-1), allocated(0), coefficient(nullptr) {
    Resize(d);
    for (int i = 0; i <= degree; i++) {
        coefficient[i] = 0.0f;
    }
}

vxPolynomial::vxPolynomial(float a, float b) : degree(-1), allocated(0), coefficient(nullptr) {
    Resize(1);
    coefficient[0] = a;
    coefficient[1] = b;
}

vxPolynomial::vxPolynomial(float a, float b, float c) : degree(-1), allocated(0), coefficient(nullptr) {
    Resize(2);
    coefficient[0] = a;
    coefficient[1] = b;
    coefficient[2] = c;
}

vxPolynomial::vxPolynomial(float a, float b, float c, float d) : degree(-1), allocated(0), coefficient(nullptr) {
    Resize(3);
    coefficient[0] = a;
    coefficient[1] = b;
    coefficient[2] = c;
    coefficient[3] = d;
}

vxPolynomial::vxPolynomial(float a, float b, float c, float d, float e)
    : degree(-1), allocated(0), coefficient(nullptr) {
    Resize(4);
    coefficient[0] = a;
    coefficient[1] = b;
    coefficient[2] = c;
    coefficient[3] = d;
    coefficient[4] = e;
}

vxPolynomial::vxPolynomial(const vxPolynomial& p) : degree(-1), allocated(0), coefficient(nullptr) { *this = p; }

vxPolynomial::~vxPolynomial() { Mem_Free16(coefficient); }

vxPolynomial& vxPolynomial::operator=(const vxPolynomial& p) {
    Resize(p.degree);
    for (int i = 0; i <= degree; i++) {
        coefficient[i] = p.coefficient[i];
    }
    return *this;
}

// Grows the storage to whole blocks of four floats; the old coefficients are not kept.
void vxPolynomial::Resize(int newDegree) {
    if (newDegree > INT_MAX / static_cast<int>(sizeof(float)) - 8) {
        vxLib::Error("vxPolynomial::Resize: degree %d is too large", newDegree);
    }
    const int count = newDegree + 1;
    if (count > allocated) {
        Mem_Free16(coefficient);
        allocated = (count + 3) & ~3;
        coefficient = static_cast<float*>(Mem_Alloc16(allocated * static_cast<int>(sizeof(float))));
    }
    degree = newDegree;
}

int vxPolynomial::FindRealRoots(float* roots) const {
    if (degree < 1) {
        return 0;
    }
    if (degree > 4) {
        ComplexScratch complexRoots(degree);
        FindComplexRoots(complexRoots.data);
        int count = 0;
        for (int i = 0; i < degree; i++) {
            if (complexRoots.data[i].i == 0.0f) {
                roots[count++] = complexRoots.data[i].r;
            }
        }
        return count;
    }

    // Normalised copy with a leading coefficient of 1.
    float c[5];
    for (int i = 0; i <= degree; i++) {
        c[i] = coefficient[i];
    }
    if (c[degree] != 1.0f) {
        const float inv = 1.0f / c[degree];
        for (int i = 0; i < degree; i++) {
            c[i] *= inv;
        }
        c[degree] = 1.0f;
    }

    switch (degree) {
        case 1: roots[0] = -c[0]; return 1;
        case 2: {
            const float b = c[1];
            const float ds = b * b - 4.0f * c[0];
            if (ds < 0.0f) {
                return 0;
            }
            if (ds == 0.0f) {
                roots[0] = b * -0.5f;
                return 1;
            }
            const float s = std::sqrt(ds);
            roots[0] = -(b + s) * 0.5f;
            roots[1] = (s - b) * 0.5f;
            return 2;
        }
        case 3: return CubicRoots(c[2], c[1], c[0], roots);
        default: return QuarticRoots(c[3], c[2], c[1], c[0], roots);
    }
}

int vxPolynomial::FindComplexRoots(vxComplex* roots) const {
    if (degree < 0) {
        return degree;
    }
    ComplexScratch work(degree + 1);
    vxComplex* a = work.data;
    for (int i = 0; i <= degree; i++) {
        a[i].Set(coefficient[i], 0.0f);
    }

    // One root at a time, each divided out before the next search.
    for (int m = degree; m >= 1; m--) {
        vxComplex x(0.0f, 0.0f);
        LaguerreRoot(a, m, x);
        if (vxMath::Fabs(x.i) < 2e-6f * vxMath::Fabs(x.r)) {
            x.i = 0.0f;
        }
        roots[m - 1] = x;
        vxComplex b = a[m];
        for (int j = m - 1; j >= 0; j--) {
            const vxComplex c = a[j];
            a[j] = b;
            b = x * b + c;
        }
    }

    // Deflation loses accuracy; polish every root against the full polynomial.
    for (int i = 0; i <= degree; i++) {
        a[i].Set(coefficient[i], 0.0f);
    }
    for (int i = 0; i < degree; i++) {
        LaguerreRoot(a, degree, roots[i]);
    }

    for (int i = 1; i < degree; i++) {
        const vxComplex x = roots[i];
        int j = i - 1;
        while (j >= 0 && roots[j].r > x.r) {
            roots[j + 1] = roots[j];
            j--;
        }
        roots[j + 1] = x;
    }
    return degree;
}

int vxPolynomial::LaguerreRoot(const vxComplex* a, int m, vxComplex& x) {
    // Fractions of the step taken every tenth iteration, to break limit cycles.
    static const float frac[9] = {0.0f, 0.5f, 0.25f, 0.75f, 0.13f, 0.38f, 0.62f, 0.88f, 1.0f};
    const float fm = static_cast<float>(m);

    int it;
    for (it = 1; it <= 80; it++) {
        vxComplex b = a[m];
        float err = b.Abs();
        vxComplex d(0.0f, 0.0f);
        vxComplex f(0.0f, 0.0f);
        const float abx = x.Abs();
        for (int j = m - 1; j >= 0; j--) {
            f = x * f + d;
            d = x * d + b;
            b = x * b + a[j];
            err = b.Abs() + abx * err;
        }
        // An exact zero is a root even when the error bound is 0 too (x = 0 on a zero constant
        // term); the division by b below would otherwise turn it into NaN.
        const float absB = b.Abs();
        if (absB < err * 1e-6f || absB == 0.0f) {
            return it;
        }

        const vxComplex g = d / b;
        const vxComplex g2 = g * g;
        const vxComplex h = g2 - 2.0f * f / b;
        const vxComplex sq = ((fm - 1.0f) * (fm * h - g2)).Sqrt();
        vxComplex gp = g + sq;
        const vxComplex gm = g - sq;
        const float absP = gp.Abs();
        const float absM = gm.Abs();
        if (absP < absM) {
            gp = gm;
        }

        vxComplex dx;
        if ((absP > absM ? absP : absM) > 0.0f) {
            dx = fm / gp;
        } else {
            // No direction to go: step off along a turning angle.
            const float angle = static_cast<float>(it);
            dx.Set((1.0f + abx) * std::cos(angle), (1.0f + abx) * std::sin(angle));
        }

        const vxComplex x1 = x - dx;
        if (x == x1) {
            return it;
        }
        if (it % 10 != 0) {
            x = x1;
        } else {
            x -= frac[it / 10] * dx;
        }
    }
    return it;
}

const char* vxPolynomial::ToString(int precision) const {
    return vxStr::FloatArrayToString(coefficient, degree + 1, precision);
}

// Exercises every branch of the root finders once at start-up; the roots are not checked.
void vxPolynomial::SelfTest() {
    float roots[4];
    vxComplex complexRoots[3];

    vxPolynomial p(4.0f, -5.0f);
    p.FindRealRoots(roots);

    p = vxPolynomial(3.0f, 4.0f, -5.0f);
    p.FindRealRoots(roots);

    p = vxPolynomial(-2.0f, 3.0f, 4.0f, 1.0f);
    p.FindRealRoots(roots);

    p = vxPolynomial(-2.0f, 3.0f, 4.0f, 5.0f);
    p.FindRealRoots(roots);

    p = vxPolynomial(1.0f, 2.0f, 3.0f, 4.0f, -5.0f);
    p.FindRealRoots(roots);

    p = vxPolynomial(-2.0f, 3.0f, 4.0f, 1.0f);
    p.FindComplexRoots(complexRoots);

    p = vxPolynomial(-2.0f, 3.0f, 4.0f, 5.0f);
    p.FindComplexRoots(complexRoots);
}
