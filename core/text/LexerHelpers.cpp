// The lexer's token-reading helpers. Most are written once for the lexer and the parser in
// TokenReading.h; a token the lexer looks at and gives back is read again from the text
// (MoveBack). Its own are the line-bound readers and the raw-text ones.
#include "core/text/Lexer.h"

#include <cmath>

#include "core/text/TokenReading.h"

const char* TokenTypeWord(int type) {
    switch (type) {
        case TOKEN_STRING: return "string";
        case TOKEN_LITERAL: return "literal";
        case TOKEN_NUMBER: return "number";
        case TOKEN_NAME: return "name";
        case TOKEN_PUNCTUATION: return "punctuation";
        default: return "unknown type";
    }
}

void DescribeNumberBits(int subtype, vxStr& text) {
    text.MakeEmpty();
    if (subtype & NUMBER_DECIMAL) {
        text = "decimal ";
    }
    if (subtype & NUMBER_HEX) {
        text = "hex ";
    }
    if (subtype & NUMBER_OCTAL) {
        text = "octal ";
    }
    if (subtype & NUMBER_BINARY) {
        text = "binary ";
    }
    if (subtype & NUMBER_UNSIGNED) {
        text += "unsigned ";
    }
    if (subtype & NUMBER_LONG) {
        text += "long ";
    }
    if (subtype & NUMBER_FLOAT) {
        text += "float ";
    }
    if (subtype & NUMBER_INTEGER) {
        text += "integer ";
    }
    text.StripTrailing(' ');
}

// The halfway point between FLT_MAX and the next power of two: from there on, rounding to
// nearest gives infinity.
float TokenFloatToSingle(double value) {
    const double roundsToInfinity = 0x1.ffffffp127;
    if (std::isnan(value)) {
        return static_cast<float>(value);
    }
    if (std::fabs(value) >= roundsToInfinity) {
        return value > 0.0 ? HUGE_VALF : -HUGE_VALF;
    }
    return static_cast<float>(value);
}

namespace {

using Reading = vxTokenReading<vxLexer>;

}  // namespace

bool vxLexer::ExpectTokenString(const char* string) {
    // A bracket, the usual thing expected in number-heavy texts, is taken without a token.
    const bool bracket =
        (string[0] == '(' || string[0] == ')' || string[0] == '{' || string[0] == '}') && string[1] == '\0';
    if (bracket && ReadPlainBracket(string[0])) {
        return true;
    }
    return Reading::ExpectTokenString(*this, string);
}

bool vxLexer::ExpectTokenType(int type, int subtype, vxToken* token) {
    return Reading::ExpectTokenType(*this, type, subtype, token);
}

bool vxLexer::ExpectAnyToken(vxToken* token) { return Reading::ExpectAnyToken(*this, token); }

// CheckTokenString is the lexer's own (Lexer.cpp): it compares punctuation in place.

bool vxLexer::CheckTokenType(int type, int subtype, vxToken* token) {
    return Reading::CheckTokenType(*this, type, subtype, token);
}

bool vxLexer::PeekTokenString(const char* string) { return Reading::PeekTokenString(*this, string); }

bool vxLexer::PeekTokenType(int type, int subtype, vxToken* token) {
    return Reading::PeekTokenType(*this, type, subtype, token);
}

bool vxLexer::SkipUntilString(const char* string) { return Reading::SkipUntilString(*this, string); }

bool vxLexer::SkipRestOfLine() { return Reading::SkipRestOfLine(*this); }

bool vxLexer::SkipBracedSection(bool parseFirstBrace) { return Reading::SkipBracedSection(*this, parseFirstBrace); }

const char* vxLexer::ParseRestOfLine(vxStr& out) { return Reading::ParseRestOfLine(*this, out); }

int vxLexer::ParseInt() {
    unsigned int value;
    double unused;
    if (ReadPlainNumber(true, value, unused)) {
        return static_cast<int>(value);
    }
    return Reading::ParseInt(*this);
}

bool vxLexer::ParseBool() { return Reading::ParseBool(*this); }

float vxLexer::ParseFloat(bool* errorFlag) {
    unsigned int unused;
    double value;
    if (ReadPlainNumber(false, unused, value)) {
        if (errorFlag) {
            *errorFlag = false;
        }
        return TokenFloatToSingle(value);
    }
    return Reading::ParseFloat(*this, errorFlag);
}

// As the shared reader, through the lexer's own number and bracket readers.
bool vxLexer::Parse1DMatrix(int x, float* m) {
    if (!ExpectTokenString("(")) {
        return false;
    }
    for (int i = 0; i < x; i++) {
        m[i] = ParseFloat();
    }
    return ExpectTokenString(")");
}

bool vxLexer::Parse2DMatrix(int y, int x, float* m) { return Reading::Parse2DMatrix(*this, y, x, m); }

bool vxLexer::Parse3DMatrix(int z, int y, int x, float* m) { return Reading::Parse3DMatrix(*this, z, y, x, m); }

// The lexer's has no indentation.
const char* vxLexer::ParseBracedSection(vxStr& out) { return Reading::ParseBracedSection(*this, out, -1); }

// ---- line-bound reading ----

// A token that cannot fail to read is read straight into the caller's token, its fields first
// set as a fresh token's, or, on a later line, left where it is as a whole read would leave
// it; anything else goes through a whole token.
bool vxLexer::ReadTokenOnLine(vxToken* token) {
    const char* start;
    int newLine;
    if (!NextTokenReadsSafely(start, newLine)) {
        return Reading::ReadTokenOnLineWhole(*this, token);
    }
    if (newLine != line) {
        TakePlainToken(start, start, newLine);
        MoveBack();
        token->MakeEmpty();
        return false;
    }
    token->intValue = 0;
    token->floatValue = 0.0;
    token->next = nullptr;
    const bool read = ReadToken(token);
    VX_ASSERT(read && token->linesCrossed == 0);
    return read;
}

// The line feed is left for the next read, which counts it.
const char* vxLexer::ReadRestOfLine(vxStr& out) {
    const char* start = scriptPos;
    while (ByteAt(scriptPos) != 0 && ByteAt(scriptPos) != '\n') {
        scriptPos++;
    }
    const int count = static_cast<int>(scriptPos - start);
    const int first = out.Length();
    AppendGrowing(out, start, count);
    for (int i = first; i < out.Length(); i++) {
        if (static_cast<unsigned char>(out[i]) <= ' ') {
            out[i] = ' ';
        }
    }
    out.StripLeading(' ');
    out.StripTrailing(' ');
    return out.c_str();
}

// ---- braced blocks as text ----

// Character by character. Re-indenting drops the blanks and tabs that begin a line and puts
// tabs in their place, counted after the brace that begins the line has changed the level.
const char* vxLexer::ParseBracedSectionExact(vxStr& out, int tabs) {
    out.MakeEmpty();
    if (!ExpectTokenString("{")) {
        return out.c_str();
    }
    out = "{";
    int depth = 1;
    bool skipWhite = false;
    const bool doTabs = tabs >= 0;
    while (depth > 0 && ByteAt(scriptPos) != 0) {
        const char c = *scriptPos++;
        if ((c == ' ' || c == '\t') && skipWhite) {
            continue;
        }
        if (c == '\n') {
            line++;
            if (doTabs) {
                skipWhite = true;
                AppendGrowing(out, &c, 1);
                continue;
            }
        } else if (c == '{') {
            depth++;
            tabs++;
        } else if (c == '}') {
            depth--;
            tabs--;
        }
        if (skipWhite) {
            skipWhite = false;
            for (int i = tabs; i > 0; i--) {
                AppendGrowing(out, "\t", 1);
            }
        }
        AppendGrowing(out, &c, 1);
    }
    return out.c_str();
}
