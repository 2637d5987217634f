// The math function timings that open the SIMD self-test: the C library's absolute value and
// square root, the math library's scalar functions and five rotation conversions. Every scalar
// result feeds one running value, which is printed, so no evaluation can be left out.
#include <cmath>

#include "core/lib/Lib.h"
#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "core/math/Matrix.h"
#include "core/math/Quat.h"
#include "core/simd/Simd_Test.h"

using namespace vxSIMD;

namespace {

// What a row makes of the draw's unit value u and signed value x.
enum class MathInput { Signed, Unit, SqrtRange, LogRange };

// One timed function. The function member is a plain pointer, so the lambdas in the table cannot
// capture anything; factor scales how strongly a result acts on the running value.
struct MathRow {
    const char* label;
    MathInput input;
    float (*function)(float);
    float factor;
};

// An arc cosine reaches at most pi, so with this factor a result multiplies the running value by
// no more than 1.
const float ONE_OVER_PI = 1.0f / vxMath::Pi;

// Rows are timed and printed in this order. The input kind has to suit the function: arc sine and
// arc cosine need values from -1 to 1. The factor damps large results: exp(1) is about 2.718,
// which with 0.1 multiplies the running value by about 0.27, where a factor of 1 would more than
// double it.
const MathRow mathRows[] = {
    {"            fabs( tst )", MathInput::Signed, [](float x) { return std::fabs(x); }, 1.0f},
    {"    vxMath::Fabs( tst )", MathInput::Signed, [](float x) { return vxMath::Fabs(x); }, 1.0f},
    {"            sqrt( tst )", MathInput::SqrtRange, [](float x) { return std::sqrt(x); }, 0.01f},
    {"    vxMath::Sqrt( tst )", MathInput::Unit, [](float x) { return vxMath::Sqrt(x); }, 1.0f},
    {"  vxMath::Sqrt16( tst )", MathInput::Unit, [](float x) { return vxMath::Sqrt16(x); }, 1.0f},
    {"  vxMath::Sqrt64( tst )", MathInput::Unit, [](float x) { return vxMath::Sqrt64(x); }, 1.0f},
    {"   vxMath::RSqrt( tst )", MathInput::Unit, [](float x) { return vxMath::RSqrt(x); }, 1.0f},
    {"     vxMath::Sin( tst )", MathInput::Signed, [](float x) { return vxMath::Sin(x); }, 1.0f},
    {"   vxMath::Sin16( tst )", MathInput::Signed, [](float x) { return vxMath::Sin16(x); }, 1.0f},
    {"     vxMath::Cos( tst )", MathInput::Signed, [](float x) { return vxMath::Cos(x); }, 1.0f},
    {"   vxMath::Cos16( tst )", MathInput::Signed, [](float x) { return vxMath::Cos16(x); }, 1.0f},
    {"  vxMath::SinCos( tst )", MathInput::Signed,
     [](float x) {
         // SinCos hands back its results through s and c, so this lambda adapts it to the table's
         // form of one float in and one float out by returning the sine.
         float s, c;
         vxMath::SinCos(x, s, c);
         return s;
     },
     1.0f},
    {"vxMath::SinCos16( tst )", MathInput::Signed,
     [](float x) {
         float s, c;
         vxMath::SinCos16(x, s, c);
         return s;
     },
     1.0f},
    {"     vxMath::Tan( tst )", MathInput::Signed, [](float x) { return vxMath::Tan(x); }, 1.0f},
    {"   vxMath::Tan16( tst )", MathInput::Signed, [](float x) { return vxMath::Tan16(x); }, 1.0f},
    {"    vxMath::ASin( tst )", MathInput::Signed, [](float x) { return vxMath::ASin(x); }, ONE_OVER_PI},
    {"  vxMath::ASin16( tst )", MathInput::Signed, [](float x) { return vxMath::ASin16(x); }, ONE_OVER_PI},
    {"    vxMath::ACos( tst )", MathInput::Signed, [](float x) { return vxMath::ACos(x); }, ONE_OVER_PI},
    {"  vxMath::ACos16( tst )", MathInput::Signed, [](float x) { return vxMath::ACos16(x); }, ONE_OVER_PI},
    {"    vxMath::ATan( tst )", MathInput::Signed, [](float x) { return vxMath::ATan(x); }, 1.0f},
    {"  vxMath::ATan16( tst )", MathInput::Signed, [](float x) { return vxMath::ATan16(x); }, 1.0f},
    {"    vxMath::Pow( tst )", MathInput::Signed, [](float x) { return vxMath::Pow(2.7f, x); }, 0.1f},
    {"  vxMath::Pow16( tst )", MathInput::Signed, [](float x) { return vxMath::Pow16(2.7f, x); }, 0.1f},
    {"    vxMath::Exp( tst )", MathInput::Signed, [](float x) { return vxMath::Exp(x); }, 0.1f},
    {"  vxMath::Exp16( tst )", MathInput::Signed, [](float x) { return vxMath::Exp16(x); }, 0.1f},
    {"    vxMath::Log( tst )", MathInput::LogRange, [](float x) { return vxMath::Log(x); }, 1.0f},
    {"  vxMath::Log16( tst )", MathInput::LogRange, [](float x) { return vxMath::Log16(x); }, 1.0f},
};

// Draws exactly one unit value per call whatever the input kind, so every run moves the generator
// on equally. For u = 0.25, Signed gives -0.5, SqrtRange 35 and LogRange 1.5.
float RowInput(MathInput input, vxSIMDTestRandom& random) {
    const float u = random.Unit();
    const float x = 2.0f * (u - 0.5f);
    switch (input) {
        case MathInput::Unit: return u;
        case MathInput::SqrtRange: return 10.0f + 100.0f * u;
        // At least 1 for any draw, so the logarithm never receives zero or a negative number.
        case MathInput::LogRange: return std::fabs(x) + 1.0f;
        case MathInput::Signed: break;
    }
    return x;
}

// The conversions' results go through a volatile store, so each run does its work.
volatile float conversionSink;

void PrintConversion(const char* label, int best) { PrintTimingLine(label, 1, best, 0); }

}  // namespace

// Measures only: no result is compared with a reference, so nothing here passes or fails.
void vxSIMD::Test_MathFunctions() {
    vxLib::Printf("%s", TEST_SEPARATOR);

    // The generator and t are shared by all rows through the reference captures, so adding,
    // removing or moving a row changes the inputs of the later ones and the printed testvar.
    vxSIMDTestRandom random(0);
    float t = 1.0f;
    for (const MathRow& row : mathRows) {
        const int best = TimedRuns([&] {
            // The draw and the update of t happen inside the timed run, so their cost is part of
            // each row's figure.
            const float r = row.function(RowInput(row.input, random));
            // Each value of t depends on the one before. With t = 1 and a draw of 0.06, the sqrt
            // row takes the root of 16, and t becomes (1 + 4) * 4 * 0.01 = 0.2.
            t = (t + r) * r * row.factor;
        });
        PrintTimingLine(row.label, 1, best, 0);
    }
    vxLib::Printf("testvar = %f\n", t);

    // The operands are built once, outside the timed lambdas, so their construction is not part of
    // the conversion figures. q1 and q2 are different rotations, which gives Slerp an arc to
    // interpolate.
    const vxQuat q1 = vxAngles(30.0f, 45.0f, 0.0f).ToQuat();
    const vxQuat q2 = vxAngles(45.0f, 0.0f, 0.0f).ToQuat();
    const vxCQuat c = vxAngles(30.0f, 45.0f, 0.0f).ToQuat().ToCQuat();
    const vxAngles a(30.0f, 40.0f, 50.0f);

    PrintConversion("       vxQuat::ToMat3()", TimedRuns([&] { conversionSink = q1.ToMat3()[0][0]; }));
    PrintConversion("        vxQuat::Slerp()", TimedRuns([&] {
                        vxQuat q;
                        q.Slerp(q1, q2, 0.3f);
                        conversionSink = q.x;
                    }));
    PrintConversion("      vxCQuat::ToQuat()", TimedRuns([&] { conversionSink = c.ToQuat().w; }));
    PrintConversion("     vxAngles::ToQuat()", TimedRuns([&] { conversionSink = a.ToQuat().x; }));
    PrintConversion("     vxAngles::ToMat3()", TimedRuns([&] { conversionSink = a.ToMat3()[0][0]; }));
}
