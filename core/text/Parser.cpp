// The parser's sources and token flow: loading and freeing, the stack of source lexers, the
// pending tokens (pushed-back tokens and define expansions, read before the sources), the
// token pipeline, reporting through the current source, and the text marker.
#include "core/text/Parser.h"

#include <cstdarg>
#include <functional>

#include "core/lib/Heap.h"
#include "core/lib/Lib.h"
#include "core/text/TokenReading.h"

namespace {

// Whether p lies within [first, last]; std::less_equal orders pointers into different blocks.
bool PointsInto(const char* p, const char* first, const char* last) {
    return p && first && std::less_equal<const char*>()(first, p) && std::less_equal<const char*>()(p, last);
}

}  // namespace

void vxParser::FreeTokens(vxToken* token) {
    while (token) {
        vxToken* next = token->next;
        delete token;
        token = next;
    }
}

// ---- token lists ----

void vxParser::TokenList::Append(vxToken* token) {
    token->next = nullptr;
    if (last) {
        last->next = token;
    } else {
        first = token;
    }
    last = token;
    count++;
}

void vxParser::TokenList::Clear() {
    FreeTokens(first);
    first = last = nullptr;
    count = 0;
}

vxToken* vxParser::TokenList::Release() {
    vxToken* list = first;
    first = last = nullptr;
    count = 0;
    return list;
}

// ---- construction, loading and freeing ----

vxParser::vxParser() {}

vxParser::vxParser(int newFlags) : flags(newFlags) {}

// The host-path flag is set before loading, so it stays set when the file does not load.
vxParser::vxParser(const char* name, int newFlags, bool os) : osPath(true), flags(newFlags) { loadFile(name, os); }

vxParser::vxParser(const char* text, int length, const char* name, int newFlags) : flags(newFlags) {
    loadMemory(text, length, name);
}

vxParser::~vxParser() {
    FreeSource(false);
    delete spareToken;
}

bool vxParser::loadFile(const char* name, bool os) {
    if (loaded) {
        vxLib::FatalError("vxParser::loadFile: another source already loaded");
    }
    if (!StartSource(new vxLexer(name, 0, os), name)) {
        return false;
    }
    osPath = os;
    return true;
}

bool vxParser::loadMemory(const char* text, int length, const char* name) {
    if (loaded) {
        vxLib::FatalError("vxParser::loadMemory: another source already loaded");
    }
    return StartSource(new vxLexer(text, length, name, 0), name);
}

// The loaded lexer becomes the only source; one that did not load is dropped. A define table
// kept by FreeSource(true) is used as it is; a new one starts with copies of the global
// defines.
bool vxParser::StartSource(vxLexer* script, const char* name) {
    if (!script->IsLoaded()) {
        delete script;
        return false;
    }
    script->SetFlags(flags);
    script->SetPunctuations(punctuations);
    script->next = nullptr;
    fileName = name;
    ClearPending();
    argumentNesting = 0;
    directiveNesting = 0;
    expansionTokens = 0;
    expansionBytes = 0;
    loaded = true;
    scriptStack = script;
    includeDepth = 1;
    if (!defineHash) {
        defineHash = static_cast<parserDefine_t**>(
            Mem_ClearedAlloc(DEFINE_HASH_SIZE * static_cast<int>(sizeof(parserDefine_t*))));
        if (!defineHash) {
            vxLib::FatalError("vxParser: out of memory for the define table");
        }
        CopyGlobalDefines();
    }
    return true;
}

void vxParser::FreeSource(bool keepDefines) {
    while (scriptStack) {
        vxLexer* script = scriptStack;
        scriptStack = script->next;
        delete script;
    }
    includeDepth = 0;
    marker = nullptr;  // it pointed into a text that is gone
    ClearPending();
    if (!keepDefines && defineHash) {
        for (int i = 0; i < DEFINE_HASH_SIZE; i++) {
            while (defineHash[i]) {
                parserDefine_t* define = defineHash[i];
                defineHash[i] = define->hashNext;
                FreeDefine(define);
            }
        }
        Mem_Free(defineHash);
        defineHash = nullptr;
        defineInitials = 0;
    }
    loaded = false;
}

// The pending tokens and the open conditional blocks.
void vxParser::ClearPending() {
    FreeTokens(tokens);
    tokens = nullptr;
    while (conditionals) {
        parserConditional_t* entry = conditionals;
        conditionals = entry->next;
        Mem_Free(entry);
    }
    conditionalDepth = 0;
    skip = 0;
}

// ---- settings ----

void vxParser::SetFlags(int newFlags) {
    flags = newFlags;
    for (vxLexer* script = scriptStack; script; script = script->next) {
        script->SetFlags(newFlags);
    }
}

void vxParser::SetIncludePath(const char* path) {
    includePath = path;
    // An empty path stays empty, so an include path never makes names absolute.
    const int n = includePath.Length();
    if (n > 0 && includePath[n - 1] != '/' && includePath[n - 1] != '\\') {
        includePath += "/";
    }
}

const char* vxParser::GetPunctuationFromId(int id) const {
    if (!punctuations) {
        vxLexer lexer;
        return lexer.GetPunctuationFromId(id);
    }
    for (int i = 0; punctuations[i].text; i++) {
        if (punctuations[i].id == id) {
            return punctuations[i].text;
        }
    }
    return "unknown punctuation";
}

int vxParser::GetPunctuationId(const char* text) const {
    if (!punctuations) {
        vxLexer lexer;
        return lexer.GetPunctuationId(text);
    }
    for (int i = 0; punctuations[i].text; i++) {
        if (strcmp(punctuations[i].text, text) == 0) {
            return punctuations[i].id;
        }
    }
    return 0;
}

// ---- the source stack ----

// A file already open on the stack is not read again.
void vxParser::PushSource(vxLexer* script) {
    for (vxLexer* s = scriptStack; s; s = s->next) {
        if (vxStr::CompareNoCase(s->GetFileName(), script->GetFileName()) == 0) {
            Warning("'%s' recursively included", script->GetFileName());
            delete script;
            return;
        }
    }
    script->next = scriptStack;
    scriptStack = script;
    includeDepth++;
}

// Conditional blocks left open by a source that failed part-way keep their place, but can
// no longer match a later source that happens to get the same address.
void vxParser::PopSource() {
    vxLexer* script = scriptStack;
    scriptStack = script->next;
    includeDepth--;
    for (parserConditional_t* entry = conditionals; entry; entry = entry->next) {
        if (entry->source == script) {
            entry->source = nullptr;
        }
    }
    if (PointsInto(marker, script->buffer, script->end)) {
        marker = nullptr;
    }
    delete script;
}

// ---- conditional blocks ----

bool vxParser::PushConditional(int kind, int skipBlock) {
    if (conditionalDepth >= MAX_CONDITIONAL_DEPTH) {
        Error("conditional blocks nested deeper than %d", MAX_CONDITIONAL_DEPTH);
        return false;
    }
    parserConditional_t* entry = static_cast<parserConditional_t*>(Mem_Alloc(sizeof(parserConditional_t)));
    if (!entry) {
        vxLib::FatalError("vxParser: out of memory for a conditional block");
    }
    entry->kind = kind;
    entry->skip = skipBlock != 0;
    entry->source = scriptStack;
    entry->next = conditionals;
    conditionals = entry;
    conditionalDepth++;
    skip += entry->skip;
    return true;
}

// An "#else" or "#endif" never closes a block that another source opened.
void vxParser::PopConditional(int* kind, int* skipBlock) {
    *kind = 0;
    *skipBlock = 0;
    parserConditional_t* entry = conditionals;
    if (!entry || entry->source != scriptStack) {
        return;
    }
    *kind = entry->kind;
    *skipBlock = entry->skip;
    conditionals = entry->next;
    conditionalDepth--;
    skip -= entry->skip;
    Mem_Free(entry);
}

// ---- raw tokens ----

// The first token after the end of an included text counts as lying on a new line.
bool vxParser::ReadSourceToken(vxToken* token) {
    if (!scriptStack) {
        vxLib::FatalError("vxParser::ReadSourceToken: not loaded");
    }
    int changedScript = 0;
    while (!tokens) {
        if (scriptStack->ReadToken(token)) {
            token->linesCrossed += changedScript;
            if (!marker) {
                marker = token->whiteSpaceEnd;
            }
            // Arguments may span many source tokens: what the uses inside them make counts
            // toward the bound of the define they are read for.
            if (argumentNesting == 0) {
                expansionTokens = 0;
                expansionBytes = 0;
            }
            return true;
        }
        if (scriptStack->EndOfFile()) {
            while (conditionals && conditionals->source == scriptStack) {
                Warning("missing #endif");
                int kind, skipBlock;
                PopConditional(&kind, &skipBlock);
            }
            changedScript = 1;
        }
        if (!scriptStack->next) {
            return false;
        }
        PopSource();
    }
    vxToken* front = tokens;
    tokens = front->next;
    *token = *front;
    token->next = nullptr;
    if (spareToken) {
        delete front;
    } else {
        spareToken = front;
    }
    return true;
}

bool vxParser::UnreadSourceToken(const vxToken* token) {
    vxToken* copy = spareToken;
    if (copy) {
        spareToken = nullptr;
        *copy = *token;
    } else {
        copy = new vxToken(*token);
    }
    copy->next = tokens;
    tokens = copy;
    return true;
}

// A lone backslash at the end of a line joins the next line.
bool vxParser::ReadLineToken(vxToken* token) {
    int allowed = 0;
    do {
        if (!ReadSourceToken(token)) {
            return false;
        }
        if (token->linesCrossed > allowed) {
            UnreadSourceToken(token);
            return false;
        }
        allowed = 1;
    } while (*token == "\\");
    return true;
}

// ---- the token pipeline ----

// Directives (also while skipping), skipping, "$" evaluations and define expansion. A string
// is returned as it is; ReadToken glues what follows it.
bool vxParser::ReadExpandedToken(vxToken* token) {
    for (;;) {
        if (!ReadSourceToken(token)) {
            return false;
        }
        if (token->type == TOKEN_PUNCTUATION && *token == "#") {
            if (!ProcessDirective()) {
                return false;
            }
            continue;
        }
        if (skip > 0) {
            continue;
        }
        if (token->type == TOKEN_STRING) {
            return true;
        }
        if (token->type == TOKEN_PUNCTUATION && *token == "$" &&
            !(scriptStack->GetFlags() & LEXER_NO_DOLLAR_PRECOMPILE)) {
            if (ProcessDollarDirective()) {
                continue;
            }
            return true;
        }
        if (token->type == TOKEN_NAME && !(token->flags & TOKEN_FLAG_NO_EXPANSION) &&
            (defineInitials & InitialBit(token->c_str()))) {
            const parserDefine_t* define = LookupDefine(defineHash, token->c_str());
            if (define) {
                if (!PushDefineExpansion(token, define)) {
                    return false;
                }
                continue;
            }
        }
        return true;
    }
}

bool vxParser::ReadToken(vxToken* token) {
    if (!ReadExpandedToken(token)) {
        return false;
    }
    if (token->type == TOKEN_STRING && !(scriptStack->GetFlags() & LEXER_NO_STRING_CONCAT)) {
        GlueStrings(token);
    }
    token->flags &= TOKEN_FLAG_NO_EXPANSION;  // the expansion count stays inside the parser
    return true;
}

// Every string that follows, after its own directives and expansion, joins this one; the
// first other token is pushed back. A loop rather than a recursion, so a long run of strings
// cannot exhaust the stack.
void vxParser::GlueStrings(vxToken* token) {
    vxToken next;
    while (ReadExpandedToken(&next)) {
        if (next.type != TOKEN_STRING) {
            UnreadSourceToken(&next);
            return;
        }
        AppendGrowing(*token, next);
        if (scriptStack->GetFlags() & LEXER_NO_STRING_CONCAT) {
            return;
        }
    }
}

// ---- reporting ----

void vxParser::Error(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (scriptStack) {
        scriptStack->Error("%s", text);
    }
}

void vxParser::Warning(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (scriptStack) {
        scriptStack->Warning("%s", text);
    }
}

// ---- the text marker ----

// The span is kept inside the top source's text: a marker or a pending token from another
// source (or a made token without a place in any text) would give a span across blocks.
void vxParser::GetTextFromMarker(vxStr& out, bool clean) {
    if (!scriptStack) {
        if (!clean) {
            out.MakeEmpty();
        }
        return;
    }
    if (!PointsInto(marker, scriptStack->buffer, scriptStack->scriptPos)) {
        marker = scriptStack->buffer;
    }
    const char* start = marker;
    const char* stop = scriptStack->scriptPos;
    if (tokens && PointsInto(tokens->whiteSpaceStart, start, stop)) {
        stop = tokens->whiteSpaceStart;
    }
    const int length = start ? static_cast<int>(stop - start) : 0;
    if (!clean) {
        out.MakeEmpty();
        AppendGrowing(out, start, length);
        return;
    }
    vxParser temp(start ? start : "", length, "temp", flags);
    vxToken token;
    while (temp.ReadToken(&token)) {
        AppendGrowing(out, token);
    }
}

// ---- token-reading helpers ----

namespace {

using Reading = vxTokenReading<vxParser>;

}  // namespace

bool vxParser::ExpectTokenString(const char* string) { return Reading::ExpectTokenString(*this, string); }

bool vxParser::ExpectTokenType(int type, int subtype, vxToken* token) {
    return Reading::ExpectTokenType(*this, type, subtype, token);
}

bool vxParser::ExpectAnyToken(vxToken* token) { return Reading::ExpectAnyToken(*this, token); }

bool vxParser::CheckTokenString(const char* string) { return Reading::CheckTokenString(*this, string); }

bool vxParser::CheckTokenType(int type, int subtype, vxToken* token) {
    return Reading::CheckTokenType(*this, type, subtype, token);
}

bool vxParser::PeekTokenString(const char* string) { return Reading::PeekTokenString(*this, string); }

bool vxParser::PeekTokenType(int type, int subtype, vxToken* token) {
    return Reading::PeekTokenType(*this, type, subtype, token);
}

bool vxParser::SkipUntilString(const char* string) { return Reading::SkipUntilString(*this, string); }

bool vxParser::SkipRestOfLine() { return Reading::SkipRestOfLine(*this); }

bool vxParser::SkipBracedSection(bool parseFirstBrace) { return Reading::SkipBracedSection(*this, parseFirstBrace); }

// A token on a later line is pushed back and the caller's token stays as it was.
bool vxParser::ReadTokenOnLine(vxToken* token) {
    vxToken read;
    if (!ReadToken(&read)) {
        return false;
    }
    if (read.linesCrossed == 0) {
        *token = read;
        return true;
    }
    UnreadSourceToken(&read);
    return false;
}

const char* vxParser::ParseRestOfLine(vxStr& out) { return Reading::ParseRestOfLine(*this, out); }

// Numbers are never directives nor defines, so only pending and skipped tokens stand between
// the caller and the lexer; what ReadSourceToken does for a token read is done here too.
bool vxParser::ReadPlainNumber(bool noFraction, unsigned int& intValue, double& floatValue) {
    if (!scriptStack || tokens || skip > 0) {
        return false;
    }
    if (!scriptStack->ReadPlainNumber(noFraction, intValue, floatValue)) {
        return false;
    }
    if (!marker) {
        marker = scriptStack->whiteSpaceEnd;
    }
    if (argumentNesting == 0) {
        expansionTokens = 0;
        expansionBytes = 0;
    }
    return true;
}

int vxParser::ParseInt() {
    unsigned int value;
    double unused;
    if (ReadPlainNumber(true, value, unused)) {
        return static_cast<int>(value);
    }
    return Reading::ParseInt(*this);
}

bool vxParser::ParseBool() { return Reading::ParseBool(*this); }

float vxParser::ParseFloat() {
    unsigned int unused;
    double value;
    if (ReadPlainNumber(false, unused, value)) {
        return TokenFloatToSingle(value);
    }
    return Reading::ParseFloat(*this, nullptr);
}

bool vxParser::Parse1DMatrix(int x, float* m) { return Reading::Parse1DMatrix(*this, x, m); }

bool vxParser::Parse2DMatrix(int y, int x, float* m) { return Reading::Parse2DMatrix(*this, y, x, m); }

bool vxParser::Parse3DMatrix(int z, int y, int x, float* m) { return Reading::Parse3DMatrix(*this, z, y, x, m); }

const char* vxParser::ParseBracedSection(vxStr& out, int tabs) { return Reading::ParseBracedSection(*this, out, tabs); }

// The raw text of the current source: defines and pending tokens play no part.
const char* vxParser::ParseBracedSectionExact(vxStr& out, int tabs) {
    if (!scriptStack) {
        out.MakeEmpty();
        return out.c_str();
    }
    return scriptStack->ParseBracedSectionExact(out, tabs);
}

int vxParser::GetLastWhiteSpace(vxStr& whiteSpace) const {
    if (!scriptStack) {
        whiteSpace.MakeEmpty();
        return 0;
    }
    return scriptStack->GetLastWhiteSpace(whiteSpace);
}
