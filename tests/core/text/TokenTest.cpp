// Number values of tokens: every number kind, wrapping and saturation, the special float
// forms, addresses, and the engine's own accumulation (which differs from strtod).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/text/Lexer.h"
#include "core/text/Token.h"
#include "tests/support/TestCommon.h"

namespace {

vxToken ReadNumberToken(const char* text, int flags = LEXER_ALLOW_IP_ADDRESSES | LEXER_ALLOW_FLOAT_EXCEPTIONS) {
    vxLexer lexer(text, static_cast<int>(strlen(text)), "number", flags);
    vxToken token;
    EXPECT_TRUE(lexer.ReadToken(&token)) << text;
    EXPECT_EQ(token.type, TOKEN_NUMBER) << text;
    return token;
}

uint32_t FloatBits(double value) {
    const float f = static_cast<float>(value);
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

}  // namespace

TEST(TokenNumberValue, ValuesOfEveryKind) {
    const double inf = HUGE_VAL;
    const struct {
        const char* text;
        unsigned int intValue;
        double floatValue;
    } cases[] = {
        {"0x1F", 31, 31.0},
        {"0XfF", 255, 255.0},
        {"017", 15, 15.0},
        {"0b101", 5, 5.0},
        {"0", 0, 0.0},
        {"0x", 0, 0.0},
        {"0b", 0, 0.0},
        {"42", 42, 42.0},
        {"4294967295", 0xFFFFFFFFu, 4294967295.0},
        {"4294967296", 0, 0.0},  // integers wrap, and the float value is the wrapped integer
        {"4294967297", 1, 1.0},
        {"4294967296.0", 0xFFFFFFFFu, 4294967296.0},
        {"1.5", 1, 1.5},
        {"2.999", 2, 2.999},
        {"16777217.0", 16777216, 16777217.0},  // the integer goes through single precision
        {"1e5", 100000, 100000.0},
        {"2.5e-1", 0, 0.25},
        {"1.5e2", 150, 150.0},
        {"1e+2", 100, 100.0},
        {"1e", 1, 1.0},
        {".5", 0, 0.5},
        {"5.", 5, 5.0},
        {"1e999999999", 0xFFFFFFFFu, inf},
        {"1e-999999999", 0, 0.0},
        {"0e999999999", 0, 0.0},
        {"1.#INF", 0xFFFFFFFFu, inf},
        {"1.2.3.4", 1416052592u, 1416052592.0},
        {"1.2.3.4:80", 1416052592u, 1416052592.0},
        {"192.168.0.42", 3189439396u, 3189439396.0},
        {"1234.5.6.7", 561885052u, 561885052.0},  // four digits are filled out like an empty group
    };
    for (const auto& c : cases) {
        vxToken token = ReadNumberToken(c.text);
        EXPECT_EQ(token.GetIntValue(), c.intValue) << c.text;
        EXPECT_DOUBLE_EQ(token.GetFloatValue(), c.floatValue) << c.text;
        EXPECT_TRUE(token.subtype & NUMBER_VALUES_VALID) << c.text;
    }
}

TEST(TokenNumberValue, FloatsAccumulateDigitByDigit) {
    // Each fraction digit adds digit times a weight that shrinks by 0.1, so 0.3 is 3 * 0.1,
    // one ulp above the C library's nearest double.
    vxToken token = ReadNumberToken("0.3");
    EXPECT_EQ(token.GetFloatValue(), 3 * 0.1);
    EXPECT_NE(token.GetFloatValue(), 0.3);
    // The power of ten is built by repeated multiplication.
    double power = 1.0;
    for (int i = 0; i < 25; i++) {
        power *= 10.0;
    }
    EXPECT_EQ(ReadNumberToken("1e25").GetFloatValue(), power);
    // So is the whole part: from 16 digits on, a step may round, and the result can differ
    // from the nearest double of the integer (1.2345678901234568e17 and 1e18 here).
    const struct {
        const char* text;
        double value;
    } wholes[] = {{"999999999999999.5", 999999999999999.5},
                  {"123456789012345678.5", 1.234567890123457e17},
                  {"999999999999999999.0", 1.0000000000000001e18},
                  {"9999999999999999999e0", 1.0000000000000002e19}};
    for (const auto& w : wholes) {
        EXPECT_EQ(ReadNumberToken(w.text).GetFloatValue(), w.value) << w.text;
    }
}

TEST(TokenNumberValue, HugeTextsSaturate) {
    std::string digits = "1" + std::string(400, '0');
    vxToken mantissa = ReadNumberToken(digits.c_str());
    mantissa.subtype = NUMBER_DECIMAL | NUMBER_FLOAT;  // the same digits read as a float
    EXPECT_EQ(mantissa.GetFloatValue(), HUGE_VAL);
    EXPECT_EQ(mantissa.GetIntValue(), 0xFFFFFFFFu);

    vxToken exponent = ReadNumberToken("1.5e99999999999999999999");
    EXPECT_EQ(exponent.GetFloatValue(), HUGE_VAL);
    vxToken tiny = ReadNumberToken(("0." + std::string(400, '0') + "1").c_str());
    EXPECT_EQ(tiny.GetFloatValue(), 0.0);
    EXPECT_EQ(tiny.GetIntValue(), 0u);
}

TEST(TokenNumberValue, SpecialFloatForms) {
    vxToken indefinite = ReadNumberToken("1.#IND");
    EXPECT_TRUE(indefinite.subtype & NUMBER_INDEFINITE);
    EXPECT_TRUE(std::isnan(indefinite.GetFloatValue()));
    EXPECT_EQ(FloatBits(indefinite.GetFloatValue()), 0xFFC00000u);
    EXPECT_EQ(indefinite.GetIntValue(), 0u);

    for (const char* text : {"1.#NAN", "1.#QNAN", "1.#SNAN"}) {
        vxToken nan = ReadNumberToken(text);
        EXPECT_TRUE(nan.subtype & NUMBER_NAN) << text;
        EXPECT_EQ(FloatBits(nan.GetFloatValue()), 0x7FC00000u) << text;
        EXPECT_EQ(nan.GetIntValue(), 0u) << text;
    }
}

TEST(TokenNumberValue, HandMadeTokensAndOtherTypes) {
    vxToken token;
    token = "1.2.3.4";
    token.type = TOKEN_NUMBER;
    token.subtype = NUMBER_IP_ADDRESS;
    EXPECT_EQ(token.GetIntValue(), 1416052592u);

    // Values are cached: the text is not looked at again.
    token = "9.9.9.9";
    EXPECT_EQ(token.GetIntValue(), 1416052592u);

    vxToken name;
    name = "123";
    name.type = TOKEN_NAME;
    name.subtype = 3;
    EXPECT_EQ(name.GetIntValue(), 0u);
    EXPECT_EQ(name.GetFloatValue(), 0.0);

    vxToken odd;
    odd = "12";
    odd.type = TOKEN_NUMBER;
    odd.subtype = NUMBER_LONG;  // no base bit: no value
    EXPECT_EQ(odd.GetIntValue(), 0u);
}

TEST(TokenWhiteSpace, ClearTokenWhiteSpace) {
    const char text[] = "a\n\n  b";
    vxLexer lexer(text, static_cast<int>(strlen(text)), "ws");
    vxToken token;
    ASSERT_TRUE(lexer.ReadToken(&token));
    ASSERT_TRUE(lexer.ReadToken(&token));
    EXPECT_EQ(token.linesCrossed, 2);
    EXPECT_EQ(token.whiteSpaceStart, text + 1);
    EXPECT_EQ(token.whiteSpaceEnd, text + 5);
    token.ClearTokenWhiteSpace();
    EXPECT_EQ(token.whiteSpaceStart, nullptr);
    EXPECT_EQ(token.whiteSpaceEnd, nullptr);
    EXPECT_EQ(token.linesCrossed, 0);
    EXPECT_EQ(token.line, 3);
}
