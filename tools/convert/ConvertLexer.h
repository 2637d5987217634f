// The token reads the converters' text readers share: keywords, tokens, numbers and counts, each
// false once the lexer has reported a fault, and refusals reported as lexer errors.
#ifndef VX_TOOLS_CONVERT_CONVERTLEXER_H
#define VX_TOOLS_CONVERT_CONVERTLEXER_H

#include <cstdarg>
#include <cstdint>

#include "core/lib/Str.h"
#include "core/text/Lexer.h"
#include "core/text/Token.h"
#include "framework/files/FileSystem.h"
#include "renderer/models/ModelNumbers.h"

// Malformed text warns and fails the read instead of ending the running map.
const int CONVERT_LEXER_FLAGS = LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES | LEXER_NO_FATAL_ERRORS;

class vxConvertLexer {
public:
    vxConvertLexer(int flags, int textLength) : lex(flags), textLength(textLength) {}

    bool Load(const char* text, int length, const char* name) { return lex.LoadMemory(text, length, name); }

    bool Expect(const char* word) { return lex.ExpectTokenString(word) && !lex.HadError(); }

    bool Token(vxStr& out) {
        vxToken token;
        if (!lex.ReadToken(&token)) {
            if (!lex.HadError()) {
                lex.Error("unexpected end of file");
            }
            return false;
        }
        out = token;
        return !lex.HadError();
    }

    bool Skip() {
        vxStr ignored;
        return Token(ignored);
    }

    bool Int(int32_t& value) {
        value = lex.ParseInt();
        return !lex.HadError();
    }

    // Numbers beyond float's range or not finite are refused as the lexer's error.
    bool Float(float& value) { return ParseFiniteFloat(lex, value); }

    bool Vector(int n, float* values) { return ParseFiniteVector(lex, n, values); }

    // A count no larger than the text could list; below 1 reads nothing.
    bool Count(int32_t& count) {
        if (!Int(count)) {
            return false;
        }
        if (count > textLength) {
            lex.Error("Invalid size: %d", count);
            return false;
        }
        if (count < 0) {
            count = 0;
        }
        return true;
    }

    // A lexer error (a warning under the no-fatal flag) naming the file and line; false.
    bool Refuse(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) {
        char text[512];
        va_list args;
        va_start(args, fmt);
        vxStr::vsnPrintf(text, sizeof(text), fmt, args);
        va_end(args);
        lex.Error("%s", text);
        return false;
    }

    vxLexer lex;
    int textLength;
};

// The file's text through the file system (freed with FreeFile); false when it cannot be read.
inline bool LoadConvertText(const char* path, char** text, int* length) {
    void* buffer = nullptr;
    *length = fileSystem->ReadFile(path, &buffer, nullptr);
    if (*length < 0 || buffer == nullptr) {
        return false;
    }
    *text = static_cast<char*>(buffer);
    return true;
}

#endif
