// libFuzzer target for the preprocessing parser: arbitrary text, read to its end through
// includes (an in-memory file system), defines, conditionals and evaluations, with the
// token-reading helpers of the parser and the lexer mixed in. Errors that end the parse are
// the engine's error path and are caught; anything else (a crash, a hang, a leak, undefined
// behaviour) is a finding.
//
// The first byte chooses how the text is read, by its low five bits (a capital letter in
// the corpus): bits 0-1 the lexer flags (none, errors that return, also no string joining,
// no messages at all with path names), bit 2 the built-in defines, bit 3 the parser's
// helpers, bit 4 the lexer's helpers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/lib/Lib.h"
#include "core/text/Parser.h"
#include "framework/files/FileSystem.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;

namespace {

// Files the fuzzed text can include: "a.h" holds defines, "self" is the fuzzed text itself
// (so it can include itself under any number of names), every other name is missing.
class vxFuzzFileSystem : public vxFileSystemDouble {
public:
    const uint8_t* input = nullptr;
    size_t inputSize = 0;

    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        static const char defines[] =
            "#ifndef GUARD\n#define GUARD 1\n#define SQUARE(x) ((x)*(x))\n#define NAME \"name\"\n#endif\n";
        const char* data = nullptr;
        size_t size = 0;
        const size_t length = strlen(relativePath);
        if (length >= 3 && strcmp(relativePath + length - 3, "a.h") == 0) {
            data = defines;
            size = sizeof(defines) - 1;
        } else if (length >= 4 && strcmp(relativePath + length - 4, "self") == 0) {
            data = reinterpret_cast<const char*>(input);
            size = inputSize;
        } else {
            if (buffer) {
                *buffer = nullptr;
            }
            return -1;
        }
        if (timestamp) {
            *timestamp = 0;
        }
        if (buffer) {
            char* block = new char[size + 1];
            memcpy(block, data, size);
            block[size] = '\0';
            *buffer = block;
        }
        return static_cast<int>(size);
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

vxFuzzFileSystem fuzzFiles;

const int readFlags[4] = {
    0,
    LEXER_NO_FATAL_ERRORS,
    LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT,
    LEXER_NO_ERRORS | LEXER_NO_WARNINGS | LEXER_ALLOW_PATH_NAMES,
};

bool Start() {
    vxLib::common = &testCommon;
    vxLib::fileSystem = &fuzzFiles;
    vxLib::Init();
    vxParser::AddGlobalDefine("GLOBAL(x) x x");
    return true;
}

// A helper chosen by the token just read. Skipping or collecting a braced section and
// re-reading the text from the marker cost as much as the rest of the text expands to (up to
// the parser's bound for every token read), so they are done only a few times a run.
void UseParserHelper(vxParser& parser, const vxToken& token, int& longReads) {
    vxStr text;
    vxToken other;
    float m[8];
    switch (static_cast<unsigned char>(token[0]) % 12) {
        case 0: parser.CheckTokenString("}"); break;
        case 1:
            if (longReads++ < 4)
                parser.SkipBracedSection(false);
            break;
        case 2:
            if (longReads++ < 4)
                parser.ParseBracedSection(text, 0);
            break;
        case 3: parser.Parse1DMatrix(3, m); break;
        case 4: parser.Parse2DMatrix(2, 2, m); break;
        case 5: parser.ParseInt(); break;
        case 6: parser.ParseFloat(); break;
        case 7: parser.ParseRestOfLine(text); break;
        case 8: parser.ResetMarker(); break;
        case 9: parser.GetTextFromMarker(text, (token.Length() & 1) && longReads++ < 4); break;
        case 10:
            if (longReads++ < 4)
                parser.ParseBracedSectionExact(text, token.Length() % 3 - 1);
            break;
        default: parser.PeekTokenType(TOKEN_NUMBER, NUMBER_INTEGER, &other); break;
    }
}

void ReadWithParser(const char* text, int length, int options) {
    vxParser parser(text, length, "fuzz", readFlags[options & 3]);
    if (options & 4) {
        parser.AddBuiltinDefines();
    }
    vxToken token;
    int longReads = 0;
    // Errors that return let reading go on; the counts bound the work a text that expands a
    // lot may ask for, as the caller's loop would.
    for (int i = 0, failures = 0; i < 100000 && failures < 8; i++) {
        if (!parser.ReadToken(&token)) {
            failures++;
            continue;
        }
        if ((options & 8) && i < 1000) {
            UseParserHelper(parser, token, longReads);
        }
    }
}

void ReadWithLexer(const char* text, int length, int options) {
    vxLexer lexer(text, length, "fuzz", readFlags[options & 3]);
    vxToken token;
    vxStr out;
    float m[8];
    for (int i = 0, failures = 0; i < 100000 && failures < 8; i++) {
        if (!lexer.ReadToken(&token)) {
            failures++;
            continue;
        }
        switch (static_cast<unsigned char>(token[0]) % 8) {
            case 0: lexer.ParseBracedSectionExact(out, token.Length() % 3 - 1); break;
            case 1: lexer.ParseBracedSection(out); break;
            case 2: lexer.Parse3DMatrix(2, 2, 2, m); break;
            case 3: lexer.ReadRestOfLine(out); break;
            case 4: lexer.ParseFloat(nullptr); break;
            case 5: lexer.SkipRestOfLine(); break;
            case 6: lexer.ReadTokenOnLine(&token); break;
            default: lexer.ParseInt(); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = Start();
    (void)started;
    if (size == 0 || size > (1 << 20)) {
        return 0;
    }
    const int options = data[0] & 31;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int length = static_cast<int>(size - 1);
    fuzzFiles.input = data + 1;
    fuzzFiles.inputSize = size - 1;
    testCommon.Reset();
    try {
        if (options & 16) {
            ReadWithLexer(text, length, options);
        } else {
            ReadWithParser(text, length, options);
        }
    } catch (const vxTestError&) {
        // A drop error ends the parse, as it ends the engine's current operation.
    }
    testCommon.Reset();
    return 0;
}
