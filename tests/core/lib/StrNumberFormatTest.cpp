// vxStr::vsnPrintf's own writing of plain text, "%d" and "%.10f" (the model writers' lines)
// against the C library's: every float bit pattern class, exact ties, signed zeros, values
// at the range's edge, integers at their limits and texts that do not fit.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/lib/Str.h"

namespace {

int Ours(char* dest, int size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int len = vxStr::vsnPrintf(dest, size, fmt, args);
    va_end(args);
    return len;
}

std::string Library(const char* fmt, double a, int i, double b) {
    char text[1024];
    snprintf(text, sizeof(text), fmt, a, i, b);
    return text;
}

void ExpectSame(double a, int i, double b) {
    const char* fmt = "\tweight %.10f %d ( %.10f ) 100%%\n";
    char text[1024];
    const int len = Ours(text, sizeof(text), fmt, a, i, b);
    const std::string want = Library(fmt, a, i, b);
    EXPECT_EQ(std::string(text), want) << a << " " << i << " " << b;
    EXPECT_EQ(len, static_cast<int>(want.size()));
}

TEST(StrNumberFormat, FixedTenMatchesTheLibrary) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.5,
                                  1e-11,
                                  -1e-11,
                                  5e-11,  // about half of the last digit
                                  -5e-11,
                                  1.5e-10,
                                  2.5e-10,
                                  0.00000000005,
                                  123456.789,
                                  999999999.9999999,
                                  -999999999.9999999,
                                  1e9,  // past the range: the library's path
                                  -1e9,
                                  1e300,
                                  INFINITY,
                                  -INFINITY,
                                  NAN,
                                  DBL_MIN,
                                  DBL_TRUE_MIN,
                                  static_cast<double>(FLT_MIN),
                                  static_cast<double>(FLT_TRUE_MIN),
                                  static_cast<double>(FLT_MAX),
                                  1.0 / 3.0,
                                  2.0 / 3.0,
                                  0.1,
                                  0.7,
                                  static_cast<double>(0.1f)};
    // Exact ties at the eleventh decimal: k / 2^11 has eleven decimals ending in 5 for odd k.
    for (int k = 1; k < 4096; k += 2) {
        values.push_back(k / 2048.0 * 1e-7);
        values.push_back(static_cast<double>(k) / 2048.0);
    }
    std::mt19937 random(1234);
    for (int n = 0; n < 50000; n++) {
        uint32_t bits = static_cast<uint32_t>(random());
        float f;
        memcpy(&f, &bits, sizeof(f));
        values.push_back(static_cast<double>(f));
        values.push_back(std::ldexp(static_cast<double>(random()), static_cast<int>(random() % 80) - 60));
    }
    for (size_t v = 0; v + 1 < values.size(); v++) {
        ExpectSame(values[v], static_cast<int>(v) - 100, values[v + 1]);
        if (HasFailure()) {
            break;
        }
    }
}

TEST(StrNumberFormat, IntegersAndOtherFormats) {
    for (int i : {0, 1, -1, 9, 10, -10, 123456789, INT_MAX, INT_MIN, INT_MIN + 1}) {
        ExpectSame(0.25, i, -0.25);
    }
    // Formats with anything else go to the library, as before.
    char text[64];
    EXPECT_EQ(Ours(text, sizeof(text), "%.3f %s %5d|%.10g", 1.23456, "x", 7, 0.1), 17);
    EXPECT_STREQ(text, "1.235 x     7|0.1");
    // A text that does not fit is refused and cut as the library cuts it.
    char small[8];
    EXPECT_EQ(Ours(small, sizeof(small), "%.10f", 1.0), -1);
    EXPECT_STREQ(small, "1.00000");
    EXPECT_EQ(Ours(small, sizeof(small), "%d%d", 1234, 567), 7);
    EXPECT_STREQ(small, "1234567");
    EXPECT_EQ(Ours(small, sizeof(small), "%d%d", 1234, 5678), -1);
    EXPECT_STREQ(small, "1234567");
}

}  // namespace
