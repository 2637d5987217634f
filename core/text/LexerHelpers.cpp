// The lexer's token-reading helpers: expecting and testing tokens, skipping, line-bound
// reading, signed numbers, parenthesised matrices and braced blocks as text. A token that is
// looked at and given back is read again from the text (MoveBack).
#include "core/text/Lexer.h"

#include <cfloat>
#include <cmath>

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

namespace {

// Negation in 32-bit two's complement, defined for every value.
int NegatedInt(unsigned int value) { return static_cast<int>(0u - value); }

}  // namespace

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

// ---- expecting ----

bool vxLexer::ExpectTokenString(const char* string) {
    vxToken token;
    if (!ReadToken(&token)) {
        Error("couldn't find expected '%s'", string);
        return false;
    }
    if (token != string) {
        Error("expected '%s' but found '%s'", string, token.c_str());
        return false;
    }
    return true;
}

bool vxLexer::ExpectTokenType(int type, int subtype, vxToken* token) {
    if (!ReadToken(token)) {
        Error("couldn't read expected token");
        return false;
    }
    if (token->type != type) {
        Error("expected a %s but found '%s'", TokenTypeWord(type), token->c_str());
        return false;
    }
    if (token->type == TOKEN_NUMBER) {
        if ((token->subtype & subtype) != subtype) {
            vxStr description;
            DescribeNumberBits(subtype, description);
            Error("expected %s but found '%s'", description.c_str(), token->c_str());
            return false;
        }
    } else if (token->type == TOKEN_PUNCTUATION) {
        if (subtype < 0) {
            Error("BUG: wrong punctuation subtype");
            return false;
        }
        if (token->subtype != subtype) {
            Error("expected '%s' but found '%s'", GetPunctuationFromId(subtype), token->c_str());
            return false;
        }
    }
    return true;
}

bool vxLexer::ExpectAnyToken(vxToken* token) {
    if (!ReadToken(token)) {
        Error("couldn't read expected token");
        return false;
    }
    return true;
}

// ---- testing ----

bool vxLexer::CheckTokenString(const char* string) {
    vxToken token;
    if (!ReadToken(&token)) {
        return false;
    }
    if (token == string) {
        return true;
    }
    MoveBack();
    return false;
}

// The same bit test for every type, so a subtype of 0 matches any token of the type.
bool vxLexer::CheckTokenType(int type, int subtype, vxToken* token) {
    vxToken read;
    if (!ReadToken(&read)) {
        return false;
    }
    if (read.type == type && (read.subtype & subtype) == subtype) {
        *token = read;
        return true;
    }
    MoveBack();
    return false;
}

bool vxLexer::PeekTokenString(const char* string) {
    vxToken token;
    if (!ReadToken(&token)) {
        return false;
    }
    MoveBack();
    return token == string;
}

bool vxLexer::PeekTokenType(int type, int subtype, vxToken* token) {
    vxToken read;
    if (!ReadToken(&read)) {
        return false;
    }
    MoveBack();
    if (read.type == type && (read.subtype & subtype) == subtype) {
        *token = read;
        return true;
    }
    return false;
}

// ---- skipping ----

bool vxLexer::SkipUntilString(const char* string) {
    vxToken token;
    while (ReadToken(&token)) {
        if (token == string) {
            return true;
        }
    }
    return false;
}

bool vxLexer::SkipRestOfLine() {
    vxToken token;
    while (ReadToken(&token)) {
        if (token.linesCrossed > 0) {
            MoveBack();
            return true;
        }
    }
    return false;
}

// With parseFirstBrace the first token is skipped whatever it is; only a "{" opens a block.
bool vxLexer::SkipBracedSection(bool parseFirstBrace) {
    int depth = parseFirstBrace ? 0 : 1;
    vxToken token;
    do {
        if (!ReadToken(&token)) {
            return false;
        }
        if (token.type == TOKEN_PUNCTUATION) {
            if (token == "{") {
                depth++;
            } else if (token == "}") {
                depth--;
            }
        }
    } while (depth > 0);
    return true;
}

// ---- line-bound reading ----

bool vxLexer::ReadTokenOnLine(vxToken* token) {
    vxToken read;
    if (!ReadToken(&read)) {
        MoveBack();
        return false;
    }
    if (read.linesCrossed == 0) {
        *token = read;
        return true;
    }
    MoveBack();
    token->MakeEmpty();
    return false;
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

const char* vxLexer::ParseRestOfLine(vxStr& out) {
    out.MakeEmpty();
    vxToken token;
    while (ReadToken(&token)) {
        if (token.linesCrossed > 0) {
            MoveBack();
            break;
        }
        if (out.Length() > 0) {
            AppendGrowing(out, " ", 1);
        }
        AppendGrowing(out, token);
    }
    return out.c_str();
}

// ---- numbers ----

int vxLexer::ParseInt() {
    vxToken token;
    if (!ReadToken(&token)) {
        Error("couldn't read expected integer");
        return 0;
    }
    if (token.type == TOKEN_PUNCTUATION && token == "-") {
        ExpectTokenType(TOKEN_NUMBER, NUMBER_INTEGER, &token);
        return token.type == TOKEN_NUMBER ? NegatedInt(token.GetIntValue()) : 0;
    }
    if (token.type != TOKEN_NUMBER) {
        Error("expected integer value, found '%s'", token.c_str());
        return 0;
    }
    return static_cast<int>(token.GetIntValue());
}

bool vxLexer::ParseBool() {
    vxToken token;
    if (!ExpectTokenType(TOKEN_NUMBER, 0, &token)) {
        Error("couldn't read expected boolean");
        return false;
    }
    return token.GetIntValue() != 0;
}

float vxLexer::ParseFloat(bool* errorFlag) {
    if (errorFlag) {
        *errorFlag = false;
    }
    vxToken token;
    if (!ReadToken(&token)) {
        if (errorFlag) {
            Warning("couldn't read expected floating point number");
            *errorFlag = true;
        } else {
            Error("couldn't read expected floating point number");
        }
        return 0.0f;
    }
    if (token.type == TOKEN_PUNCTUATION && token == "-") {
        ExpectTokenType(TOKEN_NUMBER, 0, &token);
        return token.type == TOKEN_NUMBER ? -TokenFloatToSingle(token.GetFloatValue()) : 0.0f;
    }
    if (token.type != TOKEN_NUMBER) {
        if (errorFlag) {
            Warning("expected float value, found '%s'", token.c_str());
            *errorFlag = true;
        } else {
            Error("expected float value, found '%s'", token.c_str());
        }
        return 0.0f;
    }
    return TokenFloatToSingle(token.GetFloatValue());
}

// A value that fails is reported and stored as 0; the closing parenthesis decides.
bool vxLexer::Parse1DMatrix(int x, float* m) {
    if (!ExpectTokenString("(")) {
        return false;
    }
    for (int i = 0; i < x; i++) {
        m[i] = ParseFloat();
    }
    return ExpectTokenString(")");
}

bool vxLexer::Parse2DMatrix(int y, int x, float* m) {
    if (!ExpectTokenString("(")) {
        return false;
    }
    for (int i = 0; i < y; i++) {
        if (!Parse1DMatrix(x, m + i * x)) {
            return false;
        }
    }
    return ExpectTokenString(")");
}

bool vxLexer::Parse3DMatrix(int z, int y, int x, float* m) {
    if (!ExpectTokenString("(")) {
        return false;
    }
    for (int i = 0; i < z; i++) {
        if (!Parse2DMatrix(y, x, m + i * x * y)) {
            return false;
        }
    }
    return ExpectTokenString(")");
}

// ---- braced blocks as text ----

// "{" then every token followed by a blank, strings in quotes, "\r\n" for each line crossed.
const char* vxLexer::ParseBracedSection(vxStr& out) {
    out.MakeEmpty();
    if (!ExpectTokenString("{")) {
        return out.c_str();
    }
    out = "{";
    int depth = 1;
    vxToken token;
    do {
        if (!ReadToken(&token)) {
            Error("missing closing brace");
            return out.c_str();
        }
        for (int i = 0; i < token.linesCrossed; i++) {
            AppendGrowing(out, "\r\n", 2);
        }
        if (token.type == TOKEN_PUNCTUATION) {
            if (token[0] == '{') {
                depth++;
            } else if (token[0] == '}') {
                depth--;
            }
        }
        if (token.type == TOKEN_STRING) {
            AppendGrowing(out, "\"", 1);
            AppendGrowing(out, token);
            AppendGrowing(out, "\"", 1);
        } else {
            AppendGrowing(out, token);
        }
        AppendGrowing(out, " ", 1);
    } while (depth > 0);
    return out.c_str();
}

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
