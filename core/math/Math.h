// The math library's constants, the table-seeded inverse square root, the exact and fast
// elementary functions, the saturating float-to-int conversion and the packing of a float
// into a few exponent and mantissa bits for network snapshots.
#ifndef VX_CORE_MATH_MATH_H
#define VX_CORE_MATH_MATH_H

#include <cmath>
#include <cstdint>
#include <cstring>

// Offers each elementary function as an exact version over the standard library or as a cheaper
// approximation. The square roots, apart from RSqrt, start from a seed read out of a shared table,
// so Init has to run first; Newton steps then refine the seed. The 16-suffixed trigonometric
// functions first bring the argument into a short range, evaluate a polynomial there and undo the
// folding by sign, offset or reciprocal. Powers pass through Log16 into Exp2_16, which assembles
// the float from its exponent bits.
class vxMath {
public:
    static constexpr float FloatEpsilon = 1.1920929e-07f;
    static constexpr float Infinity = 1e30f;  // finite on purpose: the engine's "unbounded"
    static constexpr float MsToSec = 0.001f;
    static constexpr float SecToMs = 1000.0f;
    static constexpr float RadToDeg = 57.295776f;
    static constexpr float DegToRad = 0.017453292f;
    static constexpr float SqrtThird = 0.57735026f;
    static constexpr float SqrtHalf = 0.70710677f;
    static constexpr float Sqrt3 = 1.7320508f;
    static constexpr float Sqrt2 = 1.4142135f;
    static constexpr float E = 2.7182817f;
    static constexpr float QuarterPi = 0.7853982f;
    static constexpr float HalfPi = 1.5707964f;
    static constexpr float TwoPi = 6.2831855f;
    static constexpr float Pi = 3.1415927f;

    // Top eight fraction bits of 1/sqrt for inputs in [0.5, 2), in bits 15 to 22.
    static uint32_t invSqrtTable[512];
    // Set at the end of Init. The square roots don't test it: with the table still zero InvSqrt(1)
    // comes out near 0.87.
    static bool initialized;

    // Builds the table. Safe to call again; the table comes out the same.
    static void Init();

    // From the low end: mantissaBits of fraction, exponentBits - 1 of exponent magnitude, the
    // negative-exponent flag, the sign. With 4 and 3 bits, -0.375 = -1.5 * 2^-2 packs to 4 + 16 +
    // 64 + 128 = 212. The fraction is truncated and values beyond the largest are clamped. Zero
    // has no code of its own and packs as the smallest magnitude, here 0.017578125.
    static int FloatToBits(float f, int exponentBits, int mantissaBits);
    // Needs the same two counts that packed the value. Bits above the sign position are ignored,
    // and a packed 0 decodes to 1.0, not 0.
    static float BitsToFloat(int packed, int exponentBits, int mantissaBits);

    // Truncates towards zero, saturating at the int range; NaN gives 0.
    static int FloatToIntSat(float f);

    static float Fabs(float f);

    static float InvSqrt(float x);
    static float InvSqrt16(float x);
    static float Sqrt(float x);
    static float Sqrt16(float x);
    static float Sqrt64(float x);
    static float RSqrt(float x);

    static float Sin(float a) { return std::sin(a); }
    static float Cos(float a) { return std::cos(a); }
    static void SinCos(float a, float& s, float& c) {
        s = std::sin(a);
        c = std::cos(a);
    }
    static float Tan(float a) { return std::tan(a); }
    static float ASin(float a);
    static float ACos(float a);
    static float ATan(float a) { return std::atan(a); }
    static float ATan(float y, float x) { return std::atan2(y, x); }
    static float Pow(float x, float y) { return std::pow(x, y); }
    static float Exp(float f) { return std::exp(f); }
    static float Log(float f) { return std::log(f); }

    static float Sin16(float a);
    static float Cos16(float a);
    static void SinCos16(float a, float& s, float& c);
    // The particles' pair: the same fold, polynomials evaluated unfused in single precision.
    static void FastSinCos(float a, float& s, float& c);
    // The table seed refined by two single-precision Newton steps.
    static float FastInvSqrt(float x);
    static float Tan16(float a);
    static float ASin16(float a);
    static float ACos16(float a);
    static float ATan16(float a);
    static float ATan16(float y, float x);
    static float Pow16(float x, float y);
    static float Exp16(float f);
    static float Log16(float f);

    // The 16-bit sine's and arc tangent's polynomials, for code that folds the angle itself.
    static float SinPoly(float a, float s);
    static float ATanPoly(float s);

private:
    // Copying the bytes avoids the undefined behaviour of reading a float through an integer
    // pointer.
    static uint32_t Bits(float f) {
        uint32_t b;
        memcpy(&b, &f, sizeof(b));
        return b;
    }
    static float FromBits(uint32_t b) {
        float f;
        memcpy(&f, &b, sizeof(f));
        return f;
    }
    static double InvSqrtSeed(float x);
    static float CosPoly(float s);
    static float FoldHalfTurn(float a, float& cosSign);
    static float ArcPoly(float a);
    static float Exp2_16(float a);
};

inline int vxMath::FloatToIntSat(float f) {
    if (std::isnan(f)) {
        return 0;
    }
    // The limit is 2^31 because INT32_MAX has no exact float. -2^31 does fit an int, so the lower
    // test is strict. Casting a value outside these limits would be undefined.
    if (f >= 2147483648.0f) {
        return INT32_MAX;
    }
    if (f < -2147483648.0f) {
        return INT32_MIN;
    }
    return static_cast<int>(f);
}

// Clearing the sign bit needs no branch and also turns -0 into 0.
inline float vxMath::Fabs(float f) { return FromBits(Bits(f) & 0x7FFFFFFFu); }

// Exponent (380 - E) / 2 with the table's fraction; for 0 a large finite value, so x * InvSqrt(x) is 0.
inline double vxMath::InvSqrtSeed(float x) {
    const uint32_t b = Bits(x);
    const uint32_t exponent = (b >> 23) & 0xFFu;
    // The lowest exponent bit and the top eight fraction bits. That exponent bit selects the table
    // half, making up for the half lost when the exponent is halved. For x = 4 the index is 256
    // and the seed about 0.499.
    const uint32_t index = (b >> 15) & 0x1FFu;
    return FromBits((((380u - exponent) << 22) & 0xFF800000u) | invSqrtTable[index]);
}

// Each step roughly squares the relative error: for x = 1 the seed 0.998 becomes 0.999994, then 1
// to float precision. The steps run in double, so only the result is rounded to float.
inline float vxMath::InvSqrt(float x) {
    const double h = 0.5f * x;
    double y = InvSqrtSeed(x);
    y = y * (1.5 - y * y * h);
    y = y * (1.5 - y * y * h);
    return static_cast<float>(y);
}

inline float vxMath::InvSqrt16(float x) {
    const double h = 0.5f * x;
    const double y = InvSqrtSeed(x);
    return static_cast<float>(y * (1.5 - y * y * h));
}

// x must not be negative. The seed ignores the sign bit, so a negative x yields a meaningless
// finite number instead of NaN; the Cholesky updates therefore test their pivot before calling
// this.
inline float vxMath::Sqrt(float x) { return x * InvSqrt(x); }

inline float vxMath::Sqrt16(float x) { return x * InvSqrt16(x); }

// The third step is applied to x * y so that only the final product is rounded.
inline float vxMath::Sqrt64(float x) {
    const double h = 0.5f * x;
    double y = InvSqrtSeed(x);
    y = y * (1.5 - y * y * h);
    y = y * (1.5 - y * y * h);
    const double root = x * y;
    return static_cast<float>(root * (1.5 - y * y * h));
}

// Takes its seed from integer arithmetic on the bits, not from the table, so it works before Init.
// A single Newton step makes it coarser than InvSqrt.
inline float vxMath::RSqrt(float x) {
    const uint32_t shifted = static_cast<uint32_t>(static_cast<int32_t>(Bits(x)) >> 1);
    const float r = FromBits(0x5F3759DFu - shifted);
    return r * (1.5f - 0.5f * x * r * r);
}

inline float vxMath::ASin(float a) {
    // Clamping keeps an input that rounding pushed just past 1 from becoming NaN. A NaN input
    // fails both tests and stays NaN.
    if (a <= -1.0f) {
        return -HalfPi;
    }
    if (a >= 1.0f) {
        return HalfPi;
    }
    return std::asin(a);
}

inline float vxMath::ACos(float a) {
    if (a <= -1.0f) {
        return Pi;
    }
    if (a >= 1.0f) {
        return 0.0f;
    }
    return std::acos(a);
}

// s must be a * a, with a already within [-pi/2, pi/2]. Each fused step rounds once; separate
// multiplies and adds could change the last bits.
inline float vxMath::SinPoly(float a, float s) {
    float p = std::fmaf(s, -2.39e-08f, 2.7526e-06f);
    p = std::fmaf(s, p, -1.98409e-04f);
    p = std::fmaf(s, p, 8.3333319e-03f);
    p = std::fmaf(s, p, -0.16666667f);
    p = std::fmaf(s, p, 1.0f);
    return a * p;
}

inline float vxMath::CosPoly(float s) {
    float p = std::fmaf(s, -2.605e-07f, 2.47609e-05f);
    p = std::fmaf(s, p, -1.3888397e-03f);
    p = std::fmaf(s, p, 4.1666642e-02f);
    p = std::fmaf(s, p, -0.5f);
    return std::fmaf(s, p, 1.0f);
}

// Brings an angle into [-pi/2, pi/2]; cosSign is the sign the cosine must take back.
inline float vxMath::FoldHalfTurn(float a, float& cosSign) {
    if (a < 0.0f || a >= TwoPi) {
        // Subtracting whole turns leaves [0, 2 pi): -1 becomes about 5.283, which the last quarter
        // below turns back into -1.
        a -= std::floor(a / TwoPi) * TwoPi;
    }
    if (a < Pi) {
        if (a > HalfPi) {
            cosSign = -1.0f;
            return Pi - a;
        }
        cosSign = 1.0f;
        return a;
    }
    if (a > Pi + HalfPi) {
        cosSign = 1.0f;
        return a - TwoPi;
    }
    cosSign = -1.0f;
    // Mirroring about pi keeps the sine and negates the cosine. For 5 pi / 4 it returns -pi / 4
    // with cosSign -1.
    return Pi - a;
}

inline float vxMath::Sin16(float a) {
    float cosSign;
    a = FoldHalfTurn(a, cosSign);
    return SinPoly(a, a * a);
}

inline float vxMath::Cos16(float a) {
    float cosSign;
    a = FoldHalfTurn(a, cosSign);
    return cosSign * CosPoly(a * a);
}

inline void vxMath::SinCos16(float a, float& s, float& c) {
    float cosSign;
    a = FoldHalfTurn(a, cosSign);
    const float sq = a * a;
    s = SinPoly(a, sq);
    c = cosSign * CosPoly(sq);
}

inline void vxMath::FastSinCos(float a, float& s, float& c) {
    float cosSign;
    a = FoldHalfTurn(a, cosSign);
    const float t = a * a;
    // The coefficients are kept apart from SinPoly's (8.3333315e-03 here, 8.3333319e-03 there), so
    // the two need not agree bit for bit.
    s = a * (((((-2.39e-08f * t + 2.7526e-06f) * t - 1.98409e-04f) * t + 8.3333315e-03f) * t - 0.16666667f) * t + 1.0f);
    c = cosSign *
        (((((-2.605e-07f * t + 2.47609e-05f) * t - 1.3888397e-03f) * t + 4.1666642e-02f) * t - 0.5f) * t + 1.0f);
}

// Left to right, so 0 gives a large finite value and x * FastInvSqrt(x) is 0.
inline float vxMath::FastInvSqrt(float x) {
    const float h = 0.5f * x;
    float y = static_cast<float>(InvSqrtSeed(x));
    // For x = 0 this step raises y to about 2e19, whose square overflows a float. Forming y * y
    // first would then make the next step 0 * infinity, a NaN.
    y = y * (1.5f - h * y * y);
    y = y * (1.5f - h * y * y);
    return y;
}

inline float vxMath::Tan16(float a) {
    if (a < 0.0f || a >= Pi) {
        a -= std::floor(a / Pi) * Pi;
    }
    bool reciprocal;
    if (a < HalfPi) {
        reciprocal = a > QuarterPi;
        if (reciprocal) {
            a = HalfPi - a;
        }
    } else {
        reciprocal = a <= HalfPi + QuarterPi;
        // Uses tan(a) = 1 / tan(pi/2 - a) around pi/2 and the period pi above 3 pi / 4, so the
        // polynomial sees at most pi/4 in magnitude. For a = 2 it gets -0.429, and the reciprocal
        // gives -2.185. Exactly HalfPi leaves 0 and returns infinity.
        a = reciprocal ? HalfPi - a : a - Pi;
    }
    const float s = a * a;
    float p = 0.0029005250f + s * 0.0095168091f;
    p = 0.024565089f + s * p;
    p = 0.053374059f + s * p;
    p = 0.13339239f + s * p;
    p = 0.33333141f + s * p;
    const float t = a * (1.0f + s * p);
    return reciprocal ? 1.0f / t : t;
}

// For a in [0, 1], sqrt(1 - a) * ArcPoly(a) approximates acos(a). Negative arguments are mirrored
// by the callers.
inline float vxMath::ArcPoly(float a) { return 1.5707288f + a * (-0.2121144f + a * (0.0742610f + a * -0.0187293f)); }

inline float vxMath::ASin16(float a) {
    if (Bits(a) & 0x80000000u) {
        if (a <= -1.0f) {
            return -HalfPi;
        }
        // Here 1 + a is 1 - |a|, so the product is acos(|a|), and subtracting pi/2 gives the
        // negative arc sine.
        return std::sqrt(1.0f + a) * ArcPoly(-a) - HalfPi;
    }
    if (a >= 1.0f) {
        return HalfPi;
    }
    return HalfPi - std::sqrt(1.0f - a) * ArcPoly(a);
}

inline float vxMath::ACos16(float a) {
    if (Bits(a) & 0x80000000u) {
        if (a <= -1.0f) {
            return Pi;
        }
        return Pi - std::sqrt(1.0f + a) * ArcPoly(-a);
    }
    if (a >= 1.0f) {
        return 0.0f;
    }
    return std::sqrt(1.0f - a) * ArcPoly(a);
}

// atan(a) is a * ATanPoly(a * a) for |a| up to 1; larger arguments must be inverted first.
inline float vxMath::ATanPoly(float s) {
    float q = 0.0028662258f;
    q = std::fmaf(q, s, -0.016165737f);
    q = std::fmaf(q, s, 0.042909615f);
    q = std::fmaf(q, s, -0.075289637f);
    q = std::fmaf(q, s, 0.10656264f);
    q = std::fmaf(q, s, -0.14208899f);
    q = std::fmaf(q, s, 0.19993551f);
    q = std::fmaf(q, s, -0.33333147f);
    return std::fmaf(q, s, 1.0f);
}

inline float vxMath::ATan16(float a) {
    if (Fabs(a) > 1.0f) {
        const float b = 1.0f / a;
        // The sign bit is read instead of comparing with 0 because a = -infinity gives b = -0,
        // which must still select -HalfPi.
        const float quarter = (Bits(b) & 0x80000000u) ? -HalfPi : HalfPi;
        return quarter - b * ATanPoly(b * b);
    }
    return a * ATanPoly(a * a);
}

// Not four-quadrant: the signs enter only through the quotient.
inline float vxMath::ATan16(float y, float x) {
    if (Fabs(y) > Fabs(x)) {
        const float b = x / y;
        const float quarter = (Bits(b) & 0x80000000u) ? -HalfPi : HalfPi;
        return quarter - b * ATanPoly(b * b);
    }
    const float q = y / x;
    return q * ATanPoly(q * q);
}

// 2^a: the integer part goes straight into the exponent field, the fraction into a rational form.
inline float vxMath::Exp2_16(float a) {
    int i = FloatToIntSat(Fabs(a));
    if (Bits(a) & 0x80000000u) {
        // Rounds down so that f is not negative: -1.25 gives i = -2 and f = 0.75. Whole negative
        // numbers land one lower, with f = 1. A saturated INT32_MAX becomes INT32_MIN without
        // overflow.
        i = -i - 1;
    }
    if (i > 127) {
        return HUGE_VALF;
    }
    if (i < -126) {
        return 0.0f;
    }
    float factor = FromBits(static_cast<uint32_t>(i + 127) << 23);
    float f = a - static_cast<float>(i);
    // Moving half a power into factor leaves f in [0, 0.5], the range the rational form has to
    // cover.
    if (f >= 0.5f) {
        f -= 0.5f;
        factor *= Sqrt2;
    }
    const float u = f * f;
    const float w = f * (7.2152891f + 0.057690073f * u);
    return factor * ((20.818924f + u + w) / (20.818924f + u - w));
}

inline float vxMath::Exp16(float f) { return Exp2_16(f * 1.4426950f); }

// x^y is 2^(y * log2 x). Log16 drops the sign of x, so a negative base acts as its magnitude.
inline float vxMath::Pow16(float x, float y) { return Exp2_16(y * (Log16(x) * 1.4426950f)); }

inline float vxMath::Log16(float f) {
    const uint32_t b = Bits(f);
    const int exponent = static_cast<int>((b >> 23) & 0xFFu);
    // Forces the exponent so that y lies in [0.5, 1); y * Sqrt2 is then centred around 1, keeping
    // |z| below about 0.172. The half power this adds is taken back by the + 0.5 below. For f = 8:
    // 3.5 * 0.6931 - 0.3466 = 2.0794. Zero gives about -88.03, not minus infinity.
    const float y = FromBits((b & 0x007FFFFFu) | (126u << 23));
    const float z = (y * Sqrt2 - 1.0f) / (y * Sqrt2 + 1.0f);
    const float s = z * z;
    const float series = 2.0f + s * (0.66666663f + s * (0.40000597f + s * (0.28525382f + s * 0.23762456f)));
    return (static_cast<float>(exponent - 127) + 0.5f) * 0.69314718f + z * series;
}

#endif
