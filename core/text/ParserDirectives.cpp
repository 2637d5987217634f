// The parser's directives: the dispatch after "#" and "$", "#include", the conditional
// blocks, "#line", "#error", "#warning", "#pragma", the evaluating directives and the
// collecting of the expressions they hand to the evaluator.
#include "core/text/Parser.h"

#include <cmath>

namespace {

// The magnitude of a 32-bit value; the most negative one has 2147483648.
unsigned int Magnitude(int value) {
    return value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
}

// Truncation toward zero that saturates: NaN gives 0, 2^32 and above all bits.
unsigned int DoubleToUnsignedSat(double value) {
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= 4294967296.0) {
        return 0xFFFFFFFFu;
    }
    return static_cast<unsigned int>(value);
}

}  // namespace

// ---- dispatch ----

// The conditional directives run even while tokens are skipped; any other name is then
// dropped with the rest of its line.
bool vxParser::ProcessDirective() {
    if (directiveNesting >= MAX_DIRECTIVE_NESTING) {
        Error("directives nested deeper than %d", MAX_DIRECTIVE_NESTING);
        return false;
    }
    NestingGuard nesting(directiveNesting);
    vxToken token;
    if (!ReadSourceToken(&token)) {
        Error("found '#' without name");
        return false;
    }
    if (token.linesCrossed > 0) {
        UnreadSourceToken(&token);
        Error("found '#' at end of line");
        return false;
    }
    if (token.type == TOKEN_NAME) {
        if (token == "if") {
            return IfDirective();
        }
        if (token == "ifdef") {
            return IfDefDirective(INDENT_IFDEF);
        }
        if (token == "ifndef") {
            return IfDefDirective(INDENT_IFNDEF);
        }
        if (token == "elif") {
            return ElifDirective();
        }
        if (token == "else") {
            return ElseDirective();
        }
        if (token == "endif") {
            return EndifDirective();
        }
        if (skip > 0) {
            DropRestOfLine();
            return true;
        }
        if (token == "include") {
            return IncludeDirective();
        }
        if (token == "define") {
            return DefineDirective(nullptr);
        }
        if (token == "undef") {
            return UndefDirective();
        }
        if (token == "line") {
            Error("#line directive not supported");
            DropRestOfLine();
            return true;
        }
        if (token == "error") {
            return ErrorDirective(false);
        }
        if (token == "warning") {
            return ErrorDirective(true);
        }
        if (token == "pragma") {
            Warning("#pragma directive not supported");
            DropRestOfLine();
            return true;
        }
        if (token == "eval") {
            return EvalDirective(true);
        }
        if (token == "evalfloat") {
            return EvalDirective(false);
        }
    }
    Error("unknown precompiler directive '%s'", token.c_str());
    return false;
}

// A name other than "evalint" and "evalfloat" is given back without a message, and the "$"
// reaches the caller as a token.
bool vxParser::ProcessDollarDirective() {
    vxToken token;
    if (!ReadSourceToken(&token)) {
        Error("found '$' without name");
        return false;
    }
    if (token.linesCrossed > 0) {
        UnreadSourceToken(&token);
        Error("found '$' at end of line");
        return false;
    }
    if (token.type == TOKEN_NAME) {
        if (token == "evalint") {
            return DollarEvalDirective(true);
        }
        if (token == "evalfloat") {
            return DollarEvalDirective(false);
        }
    }
    UnreadSourceToken(&token);
    return false;
}

void vxParser::DropRestOfLine() {
    vxToken token;
    while (ReadLineToken(&token)) {
    }
}

// ---- #include ----

// A quoted name is looked for beside the including file, then as it is, then under the
// include path; a name in angle brackets only under the include path.
bool vxParser::IncludeDirective() {
    vxToken token;
    if (!ReadSourceToken(&token) || token.linesCrossed > 0) {
        Error("#include without file name");
        return false;
    }
    vxStr path;
    vxLexer* script = nullptr;
    if (token.type == TOKEN_STRING) {
        if (includeDepth >= MAX_INCLUDE_DEPTH) {
            Error("#include nested deeper than %d files", MAX_INCLUDE_DEPTH);
            return false;
        }
        script = new vxLexer;
        path = scriptStack->GetFileName();
        path.StripFilename();
        path += "/";
        path += token.c_str();
        if (!script->LoadFile(path.c_str(), osPath)) {
            path = token.c_str();
            if (!script->LoadFile(path.c_str(), osPath)) {
                path = includePath;
                path += token.c_str();
                if (!script->LoadFile(path.c_str(), osPath)) {
                    delete script;
                    Error("file '%s' not found", path.c_str());
                    return false;
                }
            }
        }
    } else if (token.type == TOKEN_PUNCTUATION && token == "<") {
        const int depthBefore = includeDepth;
        vxStr name;
        bool closed = false;
        while (ReadSourceToken(&token)) {
            if (token.linesCrossed > 0) {
                UnreadSourceToken(&token);
                break;
            }
            if (token.type == TOKEN_PUNCTUATION && token == ">") {
                closed = true;
                break;
            }
            AppendGrowing(name, token);
        }
        if (!closed) {
            Warning("#include missing trailing >");
        }
        if (name.Length() == 0) {
            Error("#include without file name between < >");
            return false;
        }
        // The name ran past the end of the file that holds the directive: that file is gone,
        // so it is no longer on the stack to stop it including itself again and again.
        if ((flags & LEXER_NO_BASE_INCLUDES) || includeDepth < depthBefore) {
            return true;
        }
        if (includeDepth >= MAX_INCLUDE_DEPTH) {
            Error("#include nested deeper than %d files", MAX_INCLUDE_DEPTH);
            return false;
        }
        path = includePath;
        path += name.c_str();
        script = new vxLexer;
        if (!script->LoadFile(path.c_str(), osPath)) {
            delete script;
            Error("file '%s' not found", path.c_str());
            return false;
        }
    } else {
        Error("#include without file name");
        return false;
    }
    script->SetFlags(flags);
    script->SetPunctuations(punctuations);
    PushSource(script);
    return true;
}

// ---- conditional blocks ----

bool vxParser::IfDirective() {
    int value;
    if (!EvaluateLine(&value, nullptr, true)) {
        return false;
    }
    return PushConditional(INDENT_IF, value == 0);
}

bool vxParser::IfDefDirective(int kind) {
    vxToken token;
    if (!ReadLineToken(&token)) {
        Error("#ifdef without name");
        return false;
    }
    if (token.type != TOKEN_NAME) {
        UnreadSourceToken(&token);
        Error("expected name after #ifdef, found '%s'", token.c_str());
        return false;
    }
    const bool defined = LookupDefine(defineHash, token.c_str()) != nullptr;
    return PushConditional(kind, kind == INDENT_IFDEF ? !defined : defined);
}

// "#elif" decides by its own expression alone: it does not know whether an earlier branch
// of the block was taken.
bool vxParser::ElifDirective() {
    int kind, skipBlock;
    PopConditional(&kind, &skipBlock);
    if (kind == 0 || kind == INDENT_ELSE) {
        Error("misplaced #elif");
        return false;
    }
    int value;
    if (!EvaluateLine(&value, nullptr, true)) {
        return false;
    }
    return PushConditional(INDENT_ELIF, value == 0);
}

// "#else" inverts only the branch directly before it.
bool vxParser::ElseDirective() {
    int kind, skipBlock;
    PopConditional(&kind, &skipBlock);
    if (kind == 0) {
        Error("misplaced #else");
        return false;
    }
    if (kind == INDENT_ELSE) {
        Error("#else after #else");
        return false;
    }
    return PushConditional(INDENT_ELSE, !skipBlock);
}

bool vxParser::EndifDirective() {
    int kind, skipBlock;
    PopConditional(&kind, &skipBlock);
    if (kind == 0) {
        Error("misplaced #endif");
        return false;
    }
    return true;
}

// ---- #error and #warning ----

bool vxParser::ErrorDirective(bool warning) {
    vxToken token;
    if (!ReadLineToken(&token) || token.type != TOKEN_STRING) {
        if (warning) {
            Warning("#warning without string");
        } else {
            Error("#error without string");
        }
        return false;
    }
    if (warning) {
        Warning("#warning: %s", token.c_str());
    } else {
        Error("#error: %s", token.c_str());
    }
    return true;
}

// ---- evaluating directives ----

// The value goes back into the input as a number token, and a "-" before it when negative.
bool vxParser::EvalDirective(bool integer) {
    vxToken token;
    char text[512];
    bool negative;
    if (integer) {
        int value;
        if (!EvaluateLine(&value, nullptr, true)) {
            return false;
        }
        vxStr::snprintfRaw(text, sizeof(text), "%u", Magnitude(value));
        token.subtype = NUMBER_INTEGER | NUMBER_LONG | NUMBER_DECIMAL;
        negative = value < 0;
    } else {
        double value;
        if (!EvaluateLine(nullptr, &value, false)) {
            return false;
        }
        // Printed at single precision.
        vxStr::snprintfRaw(text, sizeof(text), "%1.2f", std::fabs(static_cast<double>(TokenFloatToSingle(value))));
        token.subtype = NUMBER_FLOAT | NUMBER_LONG | NUMBER_DECIMAL;
        negative = value < 0.0;
    }
    UnreadEvaluated(token, text, negative);
    return true;
}

// As "#eval", with the values already cached; "$evalfloat" prints at double precision.
bool vxParser::DollarEvalDirective(bool integer) {
    vxToken token;
    char text[512];
    bool negative;
    if (integer) {
        int value;
        if (!EvaluateParenthesized(&value, nullptr, true)) {
            return false;
        }
        const unsigned int magnitude = Magnitude(value);
        vxStr::snprintfRaw(text, sizeof(text), "%u", magnitude);
        token.subtype = NUMBER_INTEGER | NUMBER_LONG | NUMBER_DECIMAL | NUMBER_VALUES_VALID;
        token.intValue = magnitude;
        token.floatValue = magnitude;
        negative = value < 0;
    } else {
        double value;
        if (!EvaluateParenthesized(nullptr, &value, false)) {
            return false;
        }
        const double magnitude = std::fabs(value);
        vxStr::snprintfRaw(text, sizeof(text), "%1.2f", magnitude);
        token.subtype = NUMBER_FLOAT | NUMBER_LONG | NUMBER_DECIMAL | NUMBER_VALUES_VALID;
        token.intValue = DoubleToUnsignedSat(magnitude);
        token.floatValue = magnitude;
        negative = value < 0.0;
    }
    UnreadEvaluated(token, text, negative);
    return true;
}

// The number, its subtype and values already set, gets the text; a "-" goes before it when
// the value was negative.
void vxParser::UnreadEvaluated(vxToken& number, const char* text, bool negative) {
    number = text;
    number.type = TOKEN_NUMBER;
    UnreadMadeToken(number);
    if (negative) {
        UnreadMinusToken();
    }
}

void vxParser::UnreadMinusToken() {
    vxToken token;
    token = "-";
    token.type = TOKEN_PUNCTUATION;
    token.subtype = P_SUB;
    UnreadMadeToken(token);
}

// A token made by a directive lies on the current line of the top source, at no place in
// its text.
void vxParser::UnreadMadeToken(vxToken& token) {
    token.line = scriptStack->GetLineNum();
    token.ClearTokenWhiteSpace();
    token.flags = 0;
    UnreadSourceToken(&token);
}

// ---- collecting expressions ----

// The evaluator fails long before this many tokens; a bound keeps an expression that
// defines blow up from filling the memory first.
bool vxParser::CollectedTooLong(int count) {
    if (count < MAX_EXPRESSION_TOKENS) {
        return false;
    }
    Error("expression longer than %d tokens", MAX_EXPRESSION_TOKENS);
    return true;
}

// "defined" and the name after it are collected as they are; any other name must be a
// define, whose tokens then take its place in the input. An undefined name is an error in a
// directive's line and a warning in a "$" expression.
int vxParser::CollectName(const vxToken& name, bool& afterDefined, bool undefinedWarns) {
    if (afterDefined) {
        afterDefined = false;
        return NAME_COLLECTED;
    }
    if (name == "defined") {
        afterDefined = true;
        return NAME_COLLECTED;
    }
    const parserDefine_t* define = LookupDefine(defineHash, name.c_str());
    if (!define) {
        if (undefinedWarns) {
            Warning("can't Evaluate '%s', not defined", name.c_str());
        } else {
            Error("can't Evaluate '%s', not defined", name.c_str());
        }
        return NAME_FAILED;
    }
    return PushDefineExpansion(&name, define) ? NAME_EXPANDED : NAME_FAILED;
}

// The rest of the logical line. Names are expanded, except the one after "defined".
bool vxParser::EvaluateLine(int* intValue, double* floatValue, bool integer) {
    ClearOutputs(intValue, floatValue);
    vxToken token;
    if (!ReadLineToken(&token)) {
        Error("no value after #if/#elif");
        return false;
    }
    TokenList collected;
    bool afterDefined = false;
    do {
        if (token.type == TOKEN_NAME) {
            const int name = CollectName(token, afterDefined, false);
            if (name == NAME_FAILED) {
                return false;
            }
            if (name == NAME_EXPANDED) {
                continue;
            }
        } else if (token.type != TOKEN_NUMBER && token.type != TOKEN_PUNCTUATION) {
            Error("can't Evaluate '%s'", token.c_str());
            return false;
        }
        if (CollectedTooLong(collected.count)) {
            return false;
        }
        collected.Append(new vxToken(token));
    } while (ReadLineToken(&token));
    return EvaluateTokens(collected.first, intValue, floatValue, integer);
}

// "$evalint(...)" and "$evalfloat(...)": raw tokens from any line up to the closing
// parenthesis; the first token is taken as the opening one without a look.
bool vxParser::EvaluateParenthesized(int* intValue, double* floatValue, bool integer) {
    ClearOutputs(intValue, floatValue);
    vxToken token;
    if (!ReadSourceToken(&token)) {
        Error("no leading ( after $evalint/$evalfloat");
        return false;
    }
    if (!ReadSourceToken(&token)) {
        Error("nothing to Evaluate");
        return false;
    }
    TokenList collected;
    bool afterDefined = false;
    int depth = 1;
    do {
        if (token.type == TOKEN_NAME) {
            const int name = CollectName(token, afterDefined, true);
            if (name == NAME_FAILED) {
                return false;
            }
            if (name == NAME_EXPANDED) {
                continue;
            }
        } else if (token.type == TOKEN_NUMBER || token.type == TOKEN_PUNCTUATION) {
            if (token[0] == '(') {
                depth++;
            } else if (token[0] == ')') {
                depth--;
            }
            if (depth <= 0) {
                break;
            }
        } else {
            Error("can't Evaluate '%s'", token.c_str());
            return false;
        }
        if (CollectedTooLong(collected.count)) {
            return false;
        }
        collected.Append(new vxToken(token));
    } while (ReadSourceToken(&token));
    return EvaluateTokens(collected.first, intValue, floatValue, integer);
}
