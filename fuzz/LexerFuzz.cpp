// libFuzzer target for the lexer on raw text: the text read to its end as tokens, then again
// through the lexer's own parsing helpers (numbers, matrices, braced sections, the rest of a
// line), then by two lexers side by side, one through the in-place reads and one through whole
// tokens, which must agree on every answer, field, message and position, and likewise the
// in-place word, integer and quoted-text reads beside token reads. The first byte's low
// bits choose the lexer flags, from none to every permissive one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lib/Lib.h"
#include "core/text/Lexer.h"
#include "core/text/Token.h"
#include "core/text/TokenReading.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;

namespace {

const int FLAG_SETS[8] = {
    0,
    LEXER_NO_ERRORS | LEXER_NO_WARNINGS,
    LEXER_NO_FATAL_ERRORS,
    LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT | LEXER_ALLOW_BACKSLASH_STRING_CONCAT,
    LEXER_NO_FATAL_ERRORS | LEXER_ALLOW_PATH_NAMES | LEXER_ALLOW_NUMBER_NAMES | LEXER_ALLOW_IP_ADDRESSES,
    LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_MULTI_CHAR_LITERALS,
    LEXER_NO_FATAL_ERRORS | LEXER_ONLY_STRINGS | LEXER_ALLOW_FLOAT_EXCEPTIONS,
    LEXER_NO_ERRORS | LEXER_NO_WARNINGS | LEXER_ALLOW_PATH_NAMES | LEXER_ONLY_STRINGS,
};

void ReadTokens(const char* text, int length, int flags) {
    vxLexer lexer(flags);
    lexer.LoadMemory(text, length, "fuzz");
    vxToken token;
    while (lexer.ReadToken(&token)) {
    }
}

void ReadWithHelpers(const char* text, int length, int flags) {
    vxLexer lexer(flags);
    lexer.LoadMemory(text, length, "fuzz");
    vxToken token;
    vxStr rest;
    float matrix[27];
    for (int step = 0; step < 256 && !lexer.EndOfFile(); step++) {
        switch (step % 8) {
            case 0: lexer.ParseInt(); break;
            case 1: lexer.ParseFloat(); break;
            case 2: lexer.Parse1DMatrix(3, matrix); break;
            case 3: lexer.Parse3DMatrix(3, 3, 3, matrix); break;
            case 4: lexer.SkipBracedSection(false); break;
            case 5: lexer.ParseBracedSection(rest); break;
            case 6: lexer.ReadRestOfLine(rest); break;
            default:
                if (lexer.ReadTokenOnLine(&token))
                    lexer.unreadToken(&token);
                lexer.ReadToken(&token);
                break;
        }
    }
}

using Reading = vxTokenReading<vxLexer>;

// One lexer of a pair, with what its last step answered.
struct vxSide {
    vxLexer lexer;
    vxToken token;
    std::string answer;
    explicit vxSide(int flags) : lexer(flags) {}
};

std::string Offset(const char* p, const char* text) { return p ? std::to_string(p - text) : "null"; }

// What the step left: the answer, the token's fields and the lexer's positions. The number
// values are computed last, so the next read meets a token that holds them.
std::string State(vxSide& side, const char* text) {
    vxToken& t = side.token;
    uint64_t bits;
    memcpy(&bits, &t.floatValue, sizeof(bits));
    const std::string fields =
        side.answer + " '" + t.c_str() + "' " + std::to_string(t.type) + " " + std::to_string(t.subtype) + " " +
        std::to_string(t.line) + " " + std::to_string(t.linesCrossed) + " " + std::to_string(t.intValue) + " " +
        std::to_string(bits) + " " + Offset(t.whiteSpaceStart, text) + " " + Offset(t.whiteSpaceEnd, text);
    const std::string positions =
        std::to_string(side.lexer.GetFileOffset()) + " " + std::to_string(side.lexer.GetLineNum()) + " " +
        std::to_string(side.lexer.NumLinesCrossed()) + " " + std::to_string(side.lexer.GetLastWhiteSpaceStart()) + " " +
        std::to_string(side.lexer.GetLastWhiteSpaceEnd());
    const double value = t.GetFloatValue();
    memcpy(&bits, &value, sizeof(bits));
    return fields + " | " + positions + " = " + std::to_string(t.GetIntValue()) + " " + std::to_string(bits);
}

const char* const WORDS[] = {"(", ")", "{", ",", "-", "->", "x", "ab", "MD5Version", ""};

// One step on one side: the in-place read (fast) or the whole-token read; an error that ends
// the operation is part of the answer.
void Step(vxSide& side, int kind, bool fast) {
    try {
        const char* word = WORDS[kind / 4 % (sizeof(WORDS) / sizeof(WORDS[0]))];
        switch (kind % 4) {
            case 0:
                side.answer = (fast ? side.lexer.ReadTokenOnLine(&side.token)
                                    : Reading::ReadTokenOnLineWhole(side.lexer, &side.token))
                                  ? "1"
                                  : "0";
                break;
            case 1:
                side.answer = (fast ? side.lexer.CheckTokenString(word) : Reading::CheckTokenString(side.lexer, word))
                                  ? "1"
                                  : "0";
                break;
            case 2: {
                float value = fast ? side.lexer.ParseFloat() : Reading::ParseFloat(side.lexer, nullptr);
                uint32_t bits;
                memcpy(&bits, &value, sizeof(bits));
                side.answer = std::to_string(bits);
                break;
            }
            default: side.answer = std::to_string(fast ? side.lexer.ParseInt() : Reading::ParseInt(side.lexer)); break;
        }
    } catch (const vxTestError& error) {
        side.answer = std::string("error ") + error.what();
    }
}

void LoadBoth(vxSide& fast, vxSide& whole, const char* text, int length) {
    fast.lexer.LoadMemory(text, length, "fuzz");
    whole.lexer.LoadMemory(text, length, "fuzz");
}

void CompareFastAndWhole(const char* text, int length, int flags, const uint8_t* choices, size_t count) {
    vxSide fast(flags);
    vxSide whole(flags);
    LoadBoth(fast, whole, text, length);
    for (int step = 0; step < 256 && !whole.lexer.EndOfFile(); step++) {
        const int kind = count ? choices[step % count] : step;
        const size_t before = testCommon.warnings.size();
        Step(fast, kind, true);
        const size_t between = testCommon.warnings.size();
        Step(whole, kind, false);
        const size_t after = testCommon.warnings.size();
        bool same = State(fast, text) == State(whole, text) && between - before == after - between;
        for (size_t i = 0; same && i < between - before; i++) {
            same = testCommon.warnings[before + i] == testCommon.warnings[between + i];
        }
        if (!same) {
            abort();
        }
        if (fast.answer == "0" || fast.answer.compare(0, 5, "error") == 0) {
            // On over what was not taken; a read that ends the operation ends the text.
            try {
                vxToken skipped;
                if (!fast.lexer.ReadToken(&skipped) | !whole.lexer.ReadToken(&skipped)) {
                    return;
                }
            } catch (const vxTestError&) {
                return;
            }
        }
        testCommon.warnings.clear();
    }
}

std::string Positions(const vxLexer& lexer) {
    return std::to_string(lexer.GetFileOffset()) + " " + std::to_string(lexer.GetLineNum()) + " " +
           std::to_string(lexer.NumLinesCrossed()) + " " + std::to_string(lexer.GetLastWhiteSpaceStart()) + " " +
           std::to_string(lexer.GetLastWhiteSpaceEnd());
}

// The token read an in-place read stands for: its answer and text, or the error's.
std::string ReadWhole(vxLexer& lexer, vxToken& token, bool onLine) {
    try {
        const bool read = onLine ? Reading::ReadTokenOnLineWhole(lexer, &token) : lexer.ReadToken(&token);
        return read ? std::string("1 ") + std::to_string(token.type) + " '" + token.c_str() + "'" : "0";
    } catch (const vxTestError& error) {
        return std::string("error ") + error.what();
    }
}

// The in-place word, integer and quoted-text reads beside the token reads they stand for:
// taken, they must give what the token held with the same positions and no message; refused,
// nothing may have moved, and the token read that follows must agree with the other side.
bool InPlaceStep(vxSide& fast, vxSide& whole, int kind) {
    const std::string before = Positions(fast.lexer);
    const bool onLine = kind % 4 == 1 || kind % 4 == 2;
    const size_t start = testCommon.warnings.size();
    const std::string wholeAnswer = ReadWhole(whole.lexer, whole.token, onLine);
    const size_t wholeMessages = testCommon.warnings.size() - start;
    const std::string text = whole.token.c_str();
    const char* span = nullptr;
    int length = 0;
    unsigned int value = 0;
    bool taken = false;
    std::string expected;
    switch (kind % 4) {
        case 0:
            if (fast.lexer.CheckNameInPlace((text + "x").c_str()) || Positions(fast.lexer) != before) {
                abort();
            }
            taken = fast.lexer.CheckNameInPlace(text.c_str());
            expected = std::string("1 ") + std::to_string(TOKEN_NAME) + " '" + text + "'";
            break;
        case 1:
            taken = fast.lexer.ReadNameOnLineInPlace(span, length);
            expected =
                std::string("1 ") + std::to_string(TOKEN_NAME) + " '" + std::string(span ? span : "", length) + "'";
            break;
        case 2:
            taken = fast.lexer.ReadIntegerOnLineInPlace(value);
            expected = std::string("1 ") + std::to_string(TOKEN_NUMBER) + " '" + text + "'";
            if (taken && ((whole.token.subtype & NUMBER_FLOAT) || whole.token.GetIntValue() != value)) {
                return false;
            }
            break;
        default:
            taken = fast.lexer.ReadStringInPlace(span, length);
            expected =
                std::string("1 ") + std::to_string(TOKEN_STRING) + " '" + std::string(span ? span : "", length) + "'";
            break;
    }
    if (taken) {
        return wholeAnswer == expected && wholeMessages == 0 && testCommon.warnings.size() == start &&
               Positions(fast.lexer) == Positions(whole.lexer);
    }
    if (Positions(fast.lexer) != before) {
        return false;
    }
    const size_t between = testCommon.warnings.size();
    const std::string fastAnswer = ReadWhole(fast.lexer, fast.token, onLine);
    bool same = fastAnswer == wholeAnswer && testCommon.warnings.size() - between == wholeMessages &&
                Positions(fast.lexer) == Positions(whole.lexer);
    for (size_t i = 0; same && i < wholeMessages; i++) {
        same = testCommon.warnings[start + i] == testCommon.warnings[between + i];
    }
    return same;
}

void CompareInPlaceAndTokens(const char* text, int length, int flags, const uint8_t* choices, size_t count) {
    vxSide fast(flags);
    vxSide whole(flags);
    LoadBoth(fast, whole, text, length);
    for (int step = 0; step < 256 && !whole.lexer.EndOfFile(); step++) {
        if (!InPlaceStep(fast, whole, count ? choices[step % count] : step)) {
            abort();
        }
        if (fast.lexer.GetFileOffset() != whole.lexer.GetFileOffset()) {
            abort();
        }
        testCommon.warnings.clear();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vxLib::common = &testCommon;
    vxLib::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int flags = FLAG_SETS[data[0] & 7];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try {
        ReadTokens(text.c_str(), static_cast<int>(text.size()), flags);
    } catch (const vxTestError&) {
    }
    try {
        ReadWithHelpers(text.c_str(), static_cast<int>(text.size()), flags);
    } catch (const vxTestError&) {
    }
    testCommon.Reset();
    // The steps come from the text's own bytes, so the fuzzer steers them.
    CompareFastAndWhole(text.c_str(), static_cast<int>(text.size()), flags, data + 1, size - 1);
    testCommon.Reset();
    CompareInPlaceAndTokens(text.c_str(), static_cast<int>(text.size()), flags, data + 1, size - 1);
    testCommon.Reset();
    return 0;
}
