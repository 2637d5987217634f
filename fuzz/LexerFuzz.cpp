// libFuzzer target for the lexer on raw text: the text read to its end as tokens, then again
// through the lexer's own parsing helpers (numbers, matrices, braced sections, the rest of a
// line). The first byte's low bits choose the lexer flags, from none to every permissive one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/lib/Lib.h"
#include "core/text/Lexer.h"
#include "core/text/Token.h"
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
    return 0;
}
