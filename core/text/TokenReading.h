// The token-reading helpers of vxLexer and vxParser, written once for both (private to
// core/text). Source is one of the two classes. Besides ReadToken, Error and Warning it has
// two private members for these helpers, which are its friend:
//   GiveBack(token)       puts the token just read back: the lexer moves back over it, the
//                         parser pushes a copy onto its pending tokens
//   PunctuationText(id)   the text of a punctuation identifier, for messages
// What differs between the two on purpose (ReadTokenOnLine, the lexer's raw-text readers)
// stays in the classes; ReadTokenOnLineWhole is the lexer's read through a whole token.
#ifndef VX_CORE_TEXT_TOKENREADING_H
#define VX_CORE_TEXT_TOKENREADING_H

#include "core/lib/Str.h"
#include "core/text/Lexer.h"
#include "core/text/Token.h"

// The words of the helpers' messages: "string", "number" ... for a token type, and
// "decimal integer" and the like for number bits.
const char* TokenTypeWord(int type);
void DescribeNumberBits(int subtype, vxStr& text);

template <class Source>
struct vxTokenReading {
    // ---- expecting ----

    static bool ExpectTokenString(Source& source, const char* string) {
        vxToken token;
        if (!source.ReadToken(&token)) {
            source.Error("couldn't find expected '%s'", string);
            return false;
        }
        if (token != string) {
            source.Error("expected '%s' but found '%s'", string, token.c_str());
            return false;
        }
        return true;
    }

    static bool ExpectTokenType(Source& source, int type, int subtype, vxToken* token) {
        if (!source.ReadToken(token)) {
            source.Error("couldn't read expected token");
            return false;
        }
        if (token->type != type) {
            source.Error("expected a %s but found '%s'", TokenTypeWord(type), token->c_str());
            return false;
        }
        if (token->type == TOKEN_NUMBER) {
            if ((token->subtype & subtype) != subtype) {
                vxStr description;
                DescribeNumberBits(subtype, description);
                source.Error("expected %s but found '%s'", description.c_str(), token->c_str());
                return false;
            }
        } else if (token->type == TOKEN_PUNCTUATION) {
            if (subtype < 0) {
                source.Error("BUG: wrong punctuation subtype");
                return false;
            }
            if (token->subtype != subtype) {
                source.Error("expected '%s' but found '%s'", source.PunctuationText(subtype), token->c_str());
                return false;
            }
        }
        return true;
    }

    static bool ExpectAnyToken(Source& source, vxToken* token) {
        if (!source.ReadToken(token)) {
            source.Error("couldn't read expected token");
            return false;
        }
        return true;
    }

    // ---- testing ----

    static bool CheckTokenString(Source& source, const char* string) {
        vxToken token;
        if (!source.ReadToken(&token)) {
            return false;
        }
        if (token == string) {
            return true;
        }
        source.GiveBack(token);
        return false;
    }

    // The same bit test for every type, so a subtype of 0 matches any token of the type.
    static bool CheckTokenType(Source& source, int type, int subtype, vxToken* token) {
        vxToken read;
        if (!source.ReadToken(&read)) {
            return false;
        }
        if (read.type == type && (read.subtype & subtype) == subtype) {
            *token = read;
            return true;
        }
        source.GiveBack(read);
        return false;
    }

    static bool PeekTokenString(Source& source, const char* string) {
        vxToken token;
        if (!source.ReadToken(&token)) {
            return false;
        }
        source.GiveBack(token);
        return token == string;
    }

    static bool PeekTokenType(Source& source, int type, int subtype, vxToken* token) {
        vxToken read;
        if (!source.ReadToken(&read)) {
            return false;
        }
        source.GiveBack(read);
        if (read.type == type && (read.subtype & subtype) == subtype) {
            *token = read;
            return true;
        }
        return false;
    }

    // ---- skipping ----

    static bool SkipUntilString(Source& source, const char* string) {
        vxToken token;
        while (source.ReadToken(&token)) {
            if (token == string) {
                return true;
            }
        }
        return false;
    }

    static bool SkipRestOfLine(Source& source) {
        vxToken token;
        while (source.ReadToken(&token)) {
            if (token.linesCrossed > 0) {
                source.GiveBack(token);
                return true;
            }
        }
        return false;
    }

    // With parseFirstBrace the first token is skipped whatever it is; only a "{" opens a block.
    static bool SkipBracedSection(Source& source, bool parseFirstBrace) {
        int depth = parseFirstBrace ? 0 : 1;
        vxToken token;
        do {
            if (!source.ReadToken(&token)) {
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

    // The lexer's line-bound read through a whole token, for what its in-place read leaves: a
    // failed read leaves the caller's token as it was, a token on a later line empties only
    // its text, and either way the read position goes back.
    static bool ReadTokenOnLineWhole(Source& source, vxToken* token) {
        vxToken read;
        if (!source.ReadToken(&read)) {
            source.GiveBack(read);
            return false;
        }
        if (read.linesCrossed == 0) {
            *token = read;
            return true;
        }
        source.GiveBack(read);
        token->MakeEmpty();
        return false;
    }

    static const char* ParseRestOfLine(Source& source, vxStr& out) {
        out.MakeEmpty();
        vxToken token;
        while (source.ReadToken(&token)) {
            if (token.linesCrossed > 0) {
                source.GiveBack(token);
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

    static int ParseInt(Source& source) {
        vxToken token;
        if (!source.ReadToken(&token)) {
            source.Error("couldn't read expected integer");
            return 0;
        }
        if (token.type == TOKEN_PUNCTUATION && token == "-") {
            ExpectTokenType(source, TOKEN_NUMBER, NUMBER_INTEGER, &token);
            // Negation in 32-bit two's complement, defined for every value.
            return token.type == TOKEN_NUMBER ? static_cast<int>(0u - token.GetIntValue()) : 0;
        }
        if (token.type != TOKEN_NUMBER) {
            source.Error("expected integer value, found '%s'", token.c_str());
            return 0;
        }
        return static_cast<int>(token.GetIntValue());
    }

    static bool ParseBool(Source& source) {
        vxToken token;
        if (!ExpectTokenType(source, TOKEN_NUMBER, 0, &token)) {
            source.Error("couldn't read expected boolean");
            return false;
        }
        return token.GetIntValue() != 0;
    }

    // With an error flag the failures of this member are warnings and set the flag; those of
    // ExpectTokenType after a "-" stay errors.
    static float ParseFloat(Source& source, bool* errorFlag) {
        if (errorFlag) {
            *errorFlag = false;
        }
        vxToken token;
        if (!source.ReadToken(&token)) {
            if (errorFlag) {
                source.Warning("couldn't read expected floating point number");
                *errorFlag = true;
            } else {
                source.Error("couldn't read expected floating point number");
            }
            return 0.0f;
        }
        if (token.type == TOKEN_PUNCTUATION && token == "-") {
            ExpectTokenType(source, TOKEN_NUMBER, 0, &token);
            return token.type == TOKEN_NUMBER ? -TokenFloatToSingle(token.GetFloatValue()) : 0.0f;
        }
        if (token.type != TOKEN_NUMBER) {
            if (errorFlag) {
                source.Warning("expected float value, found '%s'", token.c_str());
                *errorFlag = true;
            } else {
                source.Error("expected float value, found '%s'", token.c_str());
            }
            return 0.0f;
        }
        return TokenFloatToSingle(token.GetFloatValue());
    }

    // A value that fails is reported and stored as 0; the closing parenthesis decides.
    static bool Parse1DMatrix(Source& source, int x, float* m) {
        if (!ExpectTokenString(source, "(")) {
            return false;
        }
        for (int i = 0; i < x; i++) {
            m[i] = ParseFloat(source, nullptr);
        }
        return ExpectTokenString(source, ")");
    }

    static bool Parse2DMatrix(Source& source, int y, int x, float* m) {
        if (!ExpectTokenString(source, "(")) {
            return false;
        }
        for (int i = 0; i < y; i++) {
            if (!Parse1DMatrix(source, x, m + i * x)) {
                return false;
            }
        }
        return ExpectTokenString(source, ")");
    }

    static bool Parse3DMatrix(Source& source, int z, int y, int x, float* m) {
        if (!ExpectTokenString(source, "(")) {
            return false;
        }
        for (int i = 0; i < z; i++) {
            if (!Parse2DMatrix(source, y, x, m + i * x * y)) {
                return false;
            }
        }
        return ExpectTokenString(source, ")");
    }

    // ---- braced blocks as text ----

    // "{" then every token followed by a blank, strings in quotes, "\r\n" for each line
    // crossed. With tabs 0 or more a token that begins a line is indented by the depth, one
    // level less for a closing brace; -1 indents nothing.
    static const char* ParseBracedSection(Source& source, vxStr& out, int tabs) {
        out.MakeEmpty();
        if (!ExpectTokenString(source, "{")) {
            return out.c_str();
        }
        out = "{";
        const bool doTabs = tabs >= 0;
        int depth = 1;
        vxToken token;
        do {
            if (!source.ReadToken(&token)) {
                source.Error("missing closing brace");
                return out.c_str();
            }
            for (int i = 0; i < token.linesCrossed; i++) {
                AppendGrowing(out, "\r\n", 2);
            }
            if (doTabs && token.linesCrossed > 0) {
                int indent = tabs;
                if (token[0] == '}' && indent > 0) {
                    indent--;
                }
                for (; indent > 0; indent--) {
                    AppendGrowing(out, "\t", 1);
                }
            }
            if (token.type == TOKEN_PUNCTUATION) {
                if (token[0] == '{') {
                    depth++;
                    tabs += doTabs;
                } else if (token[0] == '}') {
                    depth--;
                    tabs -= doTabs;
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
};

#endif
