// Defines of the parser: the define records and their hash table, the global define list,
// "#define" and "#undef", and the expansion of a use with argument collection, "#" and "##",
// and the built-in defines.
#include "core/text/Parser.h"

#include <climits>
#include <ctime>
#include <functional>

#include "core/lib/Heap.h"
#include "core/lib/Lib.h"

namespace {

// Newest first; every parser copies the whole list when it makes its define table.
parserDefine_t* globalDefines = nullptr;

// A token's flags keep, above TOKEN_FLAG_NO_EXPANSION, how many expansions made it, so a
// define that comes back to itself through other defines is caught.
const int DEPTH_SHIFT = 8;
// With a shift of 8 this is 255, so flags of 0x301 mean TOKEN_FLAG_NO_EXPANSION plus a count of 3.
const int FLAG_BITS = (1 << DEPTH_SHIFT) - 1;

int ExpansionDepth(const vxToken& token) { return token.flags >> DEPTH_SHIFT; }

// Replaces the old count instead of adding to it and keeps the low flag bits, so a body token
// marked TOKEN_FLAG_NO_EXPANSION stays marked when ExpandDefine stamps it.
void SetExpansionDepth(vxToken& token, int depth) { token.flags = (token.flags & FLAG_BITS) | (depth << DEPTH_SHIFT); }

// Weights each byte by its position, so names with the same letters in another order usually
// differ: "ab" sums to 119*97 + 120*98 = 23303, "ba" to 23302.
int DefineHashKey(const char* name) {
    // Unsigned arithmetic wraps where a long name would overflow; the shifts are arithmetic.
    unsigned int sum = 0;
    for (int i = 0; name[i]; i++) {
        sum += static_cast<unsigned int>(119 + i) * static_cast<unsigned char>(name[i]);
    }
    const int h = static_cast<int>(sum);
    // Folds the higher bits into the low 11. The mask works as a modulo only because the table
    // size is a power of two, and it also makes a negative h a valid index. For "ab", 23303 ^ 22 ^
    // 0, masked, gives slot 785.
    return (h ^ (h >> 10) ^ (h >> 20)) & (vxParser::DEFINE_HASH_SIZE - 1);
}

// Copies every token, so source and copy can be freed independently; the TokenList frees the part
// already copied if an error unwinds.
vxToken* CopyTokenList(const vxToken* token) {
    vxParser::TokenList copy;
    for (; token; token = token->next) {
        copy.Append(new vxToken(*token));
    }
    return copy.Release();
}

// The argument lists of one use, freed however the expansion ends.
struct DefineArguments {
    // The slots must start null: ReadDefineArguments takes a null slot for an argument not begun
    // yet, and the destructor passes over all of them, used or not.
    vxToken* lists[vxParser::MAX_DEFINE_PARMS] = {};
    ~DefineArguments() {
        for (vxToken* list : lists) {
            vxParser::FreeTokens(list);
        }
    }
};

// The joined texts of an argument's tokens, without separators.
void StringizeTokens(const vxToken* tokens, vxStr& text) {
    // The arguments tokens a, + and b give "a+b"; an argument without tokens gives an empty text.
    text.MakeEmpty();
    for (const vxToken* t = tokens; t; t = t->next) {
        AppendGrowing(text, *t);
    }
}

}  // namespace

// ---- define records ----

parserDefine_t* vxParser::AllocDefine(const char* name, bool cleared) {
    // Record and name share one allocation, so FreeDefine releases both with one Mem_Free, and the
    // name must never be freed or replaced on its own.
    const size_t nameSize = strlen(name) + 1;
    const int size = static_cast<int>(sizeof(parserDefine_t) + nameSize);
    void* block = cleared ? Mem_ClearedAlloc(size) : Mem_Alloc(size);
    if (!block) {
        vxLib::FatalError("vxParser: out of memory for a define");
    }
    char* nameCopy = static_cast<char*>(block) + sizeof(parserDefine_t);
    memcpy(nameCopy, name, nameSize);
    parserDefine_t* define = static_cast<parserDefine_t*>(block);
    define->name = nameCopy;
    // Every field is set here whether or not the block was cleared, so both ways of allocating
    // give an empty, unlinked define.
    define->flags = 0;
    define->builtin = 0;
    define->numParms = 0;
    define->parms = nullptr;
    define->tokens = nullptr;
    define->next = nullptr;
    define->hashNext = nullptr;
    return define;
}

// Does not unlink anything: the caller must first take the define off the global list or its hash
// chain, as RemoveGlobalDefine and UndefDirective do.
void vxParser::FreeDefine(parserDefine_t* define) {
    FreeTokens(define->parms);
    FreeTokens(define->tokens);
    Mem_Free(define);
}

// The table owns the define from here on and must already exist. The newest entry goes to the
// front of its chain, so it hides an older one of the same name.
void vxParser::FileDefine(parserDefine_t* define) {
    const int key = DefineHashKey(define->name);
    define->hashNext = defineHash[key];
    defineHash[key] = define;
    // 'A' (65) sets bit 1 and 'a' (97) sets bit 33. UndefDirective leaves the bit set because
    // other names may share it, so a set bit only means that a lookup is needed.
    defineInitials |= InitialBit(define->name);
}

// Walks a single hash chain and returns the first match, which is the one filed last. The result
// still belongs to the table and is gone once the name is undefined.
parserDefine_t* vxParser::LookupDefine(parserDefine_t* const* table, const char* name) {
    if (!table) {
        return nullptr;
    }
    for (parserDefine_t* define = table[DefineHashKey(name)]; define; define = define->hashNext) {
        if (vxStr::Compare(define->name, name) == 0) {
            return define;
        }
    }
    return nullptr;
}

// Follows next, the link of the global list, and not hashNext; a define in a hash table is not
// reachable this way.
parserDefine_t* vxParser::FindDefineInList(parserDefine_t* list, const char* name) {
    for (parserDefine_t* define = list; define; define = define->next) {
        if (vxStr::Compare(define->name, name) == 0) {
            return define;
        }
    }
    return nullptr;
}

// The index doubles as the slot in the argument lists: with parameters (a, b), "b" gives 1 and its
// tokens are in lists[1].
int vxParser::FindDefineParameter(const parserDefine_t* define, const char* name) {
    int i = 0;
    for (const vxToken* parm = define->parms; parm; parm = parm->next, i++) {
        if (*parm == name) {
            return i;
        }
    }
    return -1;
}

// The copy has its own tokens and null links, so the caller owns it until it files or frees it.
parserDefine_t* vxParser::CopyDefine(const parserDefine_t* define) const {
    parserDefine_t* copy = AllocDefine(define->name, false);
    copy->flags = define->flags;
    copy->builtin = define->builtin;
    copy->numParms = define->numParms;
    copy->tokens = CopyTokenList(define->tokens);
    copy->parms = CopyTokenList(define->parms);
    return copy;
}

// First means the lowest occupied hash slot, not the oldest define, so this can also be a
// built-in. The caller owns the copy.
parserDefine_t* vxParser::CopyFirstDefine() const {
    if (!defineHash) {
        return nullptr;
    }
    for (int i = 0; i < DEFINE_HASH_SIZE; i++) {
        if (defineHash[i]) {
            return CopyDefine(defineHash[i]);
        }
    }
    return nullptr;
}

void vxParser::PrintDefine(const parserDefine_t* define) {
    vxLib::Printf("define->name = %s\n", define->name);
    vxLib::Printf("define->flags = %d\n", define->flags);
    vxLib::Printf("define->builtin = %d\n", define->builtin);
    vxLib::Printf("define->numparms = %d\n", define->numParms);
}

// ---- global defines and defines from text ----

// The define the text made, not merely the first of the table: the temporary parser also
// holds copies of the global defines.
parserDefine_t* vxParser::ParseDefineText(const char* text) {
    // The text is read as a source of its own, so "SIZE 4" gives a define SIZE with the body 4,
    // parsed by the same code as a directive in a file.
    vxParser source;
    if (!source.loadMemory(text, static_cast<int>(strlen(text)), "*defineString")) {
        return nullptr;
    }
    parserDefine_t* made = nullptr;
    // Both tests matter: DefineDirective hands out the define as soon as it is filed, so made can
    // be set even though the parameters or the body failed.
    if (!source.DefineDirective(&made) || !made) {
        return nullptr;
    }
    // The original stays in the temporary parser's table, so the caller gets a copy that does not
    // depend on that parser.
    return source.CopyDefine(made);
}

bool vxParser::AddGlobalDefine(const char* text) {
    parserDefine_t* define = ParseDefineText(text);
    if (!define) {
        return false;
    }
    // Parsers that already have their table hold copies and do not see the new define.
    define->next = globalDefines;
    globalDefines = define;
    return true;
}

bool vxParser::RemoveGlobalDefine(const char* name) {
    // Walking the address of each link lets the head and a middle entry be unlinked by the same
    // assignment. Only the first match is removed.
    for (parserDefine_t** link = &globalDefines; *link; link = &(*link)->next) {
        if (vxStr::Compare((*link)->name, name) == 0) {
            parserDefine_t* define = *link;
            *link = define->next;
            FreeDefine(define);
            return true;
        }
    }
    return false;
}

void vxParser::RemoveAllGlobalDefines() {
    while (globalDefines) {
        parserDefine_t* define = globalDefines;
        // The head moves on before the free, because next lies inside the block being released.
        globalDefines = define->next;
        FreeDefine(define);
    }
}

void vxParser::CopyGlobalDefines() {
    for (const parserDefine_t* define = globalDefines; define; define = define->next) {
        // Each parser gets its own copies, so an "#undef" in one text frees only that parser's
        // define and leaves the global list intact.
        FileDefine(CopyDefine(define));
    }
}

// Without a define table (nothing loaded yet) there is nowhere to put the define.
bool vxParser::AddDefine(const char* text) {
    parserDefine_t* define = ParseDefineText(text);
    if (!define) {
        return false;
    }
    if (!defineHash) {
        FreeDefine(define);
        return false;
    }
    // An existing define of the same name is neither replaced nor reported: the new one hides it,
    // and an "#undef" of the new one brings it back.
    FileDefine(define);
    return true;
}

// Built-ins are filed without a body; ExpandBuiltinDefine makes their token at each use.
void vxParser::AddBuiltinDefines() {
    static const struct {
        const char* name;
        int builtin;
    } builtins[] = {{"__LINE__", BUILTIN_LINE},
                    {"__FILE__", BUILTIN_FILE},
                    {"__DATE__", BUILTIN_DATE},
                    {"__TIME__", BUILTIN_TIME},
                    {"__STDC__", BUILTIN_STDC}};
    if (!defineHash) {
        return;
    }
    for (const auto& builtin : builtins) {
        parserDefine_t* define = AllocDefine(builtin.name, false);
        // Being fixed makes "#define" of such a name an error, while "#undef" only warns and
        // leaves it in place.
        define->flags = DEFINE_FIXED;
        define->builtin = builtin.builtin;
        FileDefine(define);
    }
}

// ---- #define and #undef ----

// Every token of the directive comes from its own logical line, except the first one after
// "(", which goes through the whole pipeline.
bool vxParser::DefineDirective(parserDefine_t** made) {
    vxToken token;
    // Later failures can leave a define with only part of its parameters or body in the table, so
    // false does not mean that nothing was defined.
    if (!ReadLineToken(&token)) {
        Error("#define without name");
        return false;
    }
    if (token.type != TOKEN_NAME) {
        UnreadSourceToken(&token);
        Error("expected name after #define, found '%s'", token.c_str());
        return false;
    }
    const parserDefine_t* old = LookupDefine(defineHash, token.c_str());
    if (old) {
        if (old->flags & DEFINE_FIXED) {
            Error("can't redefine '%s'", token.c_str());
            return false;
        }
        Warning("redefinition of '%s'", token.c_str());
        // UndefDirective reads the name from the line itself, so it is given back first. The local
        // token keeps the name for the new define, while old is freed by that call and must not be
        // used after it.
        UnreadSourceToken(&token);
        if (!UndefDirective()) {
            return false;
        }
    }
    parserDefine_t* define = AllocDefine(token.c_str(), true);
    // Filed before the rest is parsed, so the table owns it on every error return and nothing has
    // to be freed here.
    FileDefine(define);
    if (made) {
        *made = define;
    }
    // A name alone on its line is a complete define with an empty body; its uses expand to
    // nothing.
    if (!ReadLineToken(&token)) {
        return true;
    }
    // A "(" right after the name opens the parameter list; after white space it is body.
    // Parameters and body tokens belong to the define (already in the table) from the start.
    if (token == "(" && !std::less<const char*>()(token.whiteSpaceStart, token.whiteSpaceEnd)) {
        // A ")" right after the "(" leaves numParms at 0. Otherwise CheckTokenString has given the
        // token back, and ReadDefineParameters reads it as the first name.
        if (!CheckParameterListEnd(define) && !ReadDefineParameters(define)) {
            return false;
        }
        if (!ReadLineToken(&token)) {
            return true;
        }
    }
    return ReadDefineBody(define, token);
}

bool vxParser::ReadDefineParameters(parserDefine_t* define) {
    vxToken token;
    // Points at the link to fill next, so parameters are appended in order without a special case
    // for the first.
    vxToken** parmTail = &define->parms;
    for (;;) {
        if (!ReadLineToken(&token)) {
            Error("expected define parameter");
            return false;
        }
        if (token.type != TOKEN_NAME) {
            Error("invalid define parameter");
            return false;
        }
        // Names must be unique because the body finds its argument by name, and a second parameter
        // of the same name could never be reached.
        if (FindDefineParameter(define, token.c_str()) >= 0) {
            Error("two the same define parameters");
            return false;
        }
        vxToken* parm = new vxToken(token);
        // A define can outlive the text it was read from, so its tokens keep no white space
        // positions; clearing the flags also drops the expansion count of the token read.
        parm->ClearTokenWhiteSpace();
        parm->flags = 0;
        parm->next = nullptr;
        *parmTail = parm;
        parmTail = &parm->next;
        define->numParms++;
        // Names and separators alternate: "(a, b)" ends with two parameters, while "(a,)" fails on
        // the next round because ")" is not a name.
        if (!ReadLineToken(&token)) {
            Error("define parameters not terminated");
            return false;
        }
        if (token == ")") {
            return true;
        }
        if (token != ",") {
            Error("define not terminated");
            return false;
        }
    }
}

bool vxParser::ReadDefineBody(parserDefine_t* define, const vxToken& first) {
    vxToken token = first;
    vxToken** bodyTail = &define->tokens;
    vxToken* last = nullptr;
    // The caller has already read the first token, so the body gets at least one, and the check
    // after the loop can use define->tokens and last without a null test.
    do {
        last = new vxToken(token);
        last->ClearTokenWhiteSpace();
        last->flags = 0;
        last->next = nullptr;
        *bodyTail = last;
        bodyTail = &last->next;
        // With "#define x x + 1" the inner x is marked, so the expansion ends as x + 1 instead of
        // growing on every pass.
        if (last->type == TOKEN_NAME && *last == define->name) {
            last->flags |= TOKEN_FLAG_NO_EXPANSION;
            Warning("recursive define (removed recursion)");
        }
    } while (ReadLineToken(&token));
    // "##" joins the tokens on both sides of it, so it can neither open nor close a body.
    if (*define->tokens == "##" || *last == "##") {
        Error("define with misplaced ##");
        return false;
    }
    return true;
}

// The first token after "(" goes through the whole pipeline, so a directive may run inside
// it; while it reads, the define in the making is fixed, so that directive cannot redefine or
// remove (free) it under us.
bool vxParser::CheckParameterListEnd(parserDefine_t* define) {
    // The destructor lifts the flag again even when an error unwinds out of the read.
    struct FixedWhileReading {
        parserDefine_t* define;
        explicit FixedWhileReading(parserDefine_t* d) : define(d) { define->flags |= DEFINE_FIXED; }
        ~FixedWhileReading() { define->flags &= ~DEFINE_FIXED; }
    } fixed(define);
    return CheckTokenString(")");
}

// Undefining an unknown name, or a fixed one, still returns true; false is only for a missing or
// invalid name. DefineDirective relies on this after ruling out fixed defines itself.
bool vxParser::UndefDirective() {
    vxToken token;
    if (!ReadLineToken(&token)) {
        Error("undef without name");
        return false;
    }
    if (token.type != TOKEN_NAME) {
        UnreadSourceToken(&token);
        Error("expected name but found '%s'", token.c_str());
        return false;
    }
    const int key = DefineHashKey(token.c_str());
    // As in RemoveGlobalDefine, the address of the link is kept so that the chain is closed before
    // the define is freed.
    for (parserDefine_t** link = &defineHash[key]; *link; link = &(*link)->hashNext) {
        if (vxStr::Compare((*link)->name, token.c_str()) == 0) {
            parserDefine_t* define = *link;
            if (define->flags & DEFINE_FIXED) {
                Warning("can't undef '%s'", token.c_str());
            } else {
                *link = define->hashNext;
                FreeDefine(define);
            }
            break;
        }
    }
    return true;
}

// ---- expansion ----

// Name with name or integer, string with string, number with number when neither is hex or
// binary and not both are floats. A merged number computes its values again from its text.
bool vxParser::MergeTokens(vxToken* left, const vxToken* right) {
    bool merge = false;
    if (left->type == TOKEN_NAME) {
        merge = right->type == TOKEN_NAME || (right->type == TOKEN_NUMBER && !(right->subtype & NUMBER_FLOAT));
    } else if (left->type == TOKEN_STRING) {
        merge = right->type == TOKEN_STRING;
    } else if (left->type == TOKEN_NUMBER && right->type == TOKEN_NUMBER) {
        const int notMergeable = NUMBER_HEX | NUMBER_BINARY;
        merge = !(left->subtype & notMergeable) && !(right->subtype & notMergeable) &&
                !((left->subtype & NUMBER_FLOAT) && (right->subtype & NUMBER_FLOAT));
        if (merge) {
            // The stored values belong to the old text: after 1 ## 2 they would still say 1.
            left->subtype &= ~NUMBER_VALUES_VALID;
        }
    }
    if (merge) {
        AppendGrowing(*left, *right);
    }
    return merge;
}

// Every token an expansion makes is counted, with its text, until the text is read again, so a
// define that grows without end (or doubles itself level by level, in tokens or through "#")
// stops with an error.
bool vxParser::CountExpansionToken(const parserDefine_t* define, const vxToken& made) {
    // The 65536th token is still accepted and the next one fails.
    if (++expansionTokens > MAX_EXPANSION_TOKENS) {
        Error("define '%s' expands to more than %d tokens", define->name, MAX_EXPANSION_TOKENS);
        return false;
    }
    // The token limit alone would not do, since "#" can pack a long argument into one token. The
    // sum is 64 bits wide, so it passes the limit long before it could overflow.
    expansionBytes += made.Length();
    if (expansionBytes > MAX_EXPANSION_BYTES) {
        Error("define '%s' expands to more than %d bytes", define->name, MAX_EXPANSION_BYTES);
        return false;
    }
    return true;
}

// All tokens come raw, from any later line. A define named in the arguments is expanded in
// place; only punctuation separates and nests arguments, so a quoted "," stays an argument.
bool vxParser::ReadDefineArguments(const parserDefine_t* define, vxToken** args, int room) {
    vxToken token;
    if (!ReadSourceToken(&token)) {
        Error("define '%s' missing parameters", define->name);
        return false;
    }
    // Checked before any argument is stored, because numParms decides which slots are used and
    // args has only room of them.
    if (define->numParms > room) {
        Error("define with more than %d parameters", room);
        return false;
    }
    if (token.type != TOKEN_PUNCTUATION || token != "(") {
        UnreadSourceToken(&token);
        Error("define '%s' missing parameters", define->name);
        return false;
    }
    // The opening "(" is already counted. In F(a, (b, c)) the second comma stands at depth 2, so
    // it belongs to the second argument and only two slots are filled.
    int depth = 1;
    // Starting as if after a comma makes an empty first argument warn too.
    bool lastWasComma = true;
    vxToken* last = nullptr;
    for (int n = 0;;) {
        if (!ReadSourceToken(&token)) {
            Error("define '%s' incomplete", define->name);
            return false;
        }
        const bool punctuation = token.type == TOKEN_PUNCTUATION;
        if (punctuation && token == "," && depth == 1) {
            if (lastWasComma) {
                Warning("too many comma's");
            }
            if (n >= define->numParms) {
                Warning("too many define parameters");
            }
            if (n + 1 >= room) {
                Error("define '%s' with too many parameters", define->name);
                return false;
            }
            n++;
            lastWasComma = true;
            // The next token must start a new list in the next slot instead of being linked behind
            // the previous argument.
            last = nullptr;
            continue;
        }
        if (punctuation && token == "(") {
            depth++;
        } else if (punctuation && token == ")") {
            if (--depth == 0) {
                // numParms is at least 1 here, since ExpandDefine reads arguments only for defines
                // with parameters.
                if (!args[define->numParms - 1]) {
                    Warning("too few define parameters");
                }
                return true;
            }
        } else if (token.type == TOKEN_NAME) {
            const parserDefine_t* inner = LookupDefine(defineHash, token.c_str());
            if (inner) {
                // The expansion goes to the front of the pending tokens and the loop reads it from
                // there, so its own punctuation counts: if PAIR is defined as 1, 2, then F(PAIR)
                // passes two arguments.
                if (!PushDefineExpansion(&token, inner)) {
                    return false;
                }
                continue;
            }
        }
        lastWasComma = false;
        // Tokens of surplus arguments are read, so the closing ")" is still found, but they are
        // dropped.
        if (n < define->numParms) {
            vxToken* t = new vxToken(token);
            t->next = nullptr;
            if (last) {
                last->next = t;
            } else {
                args[n] = t;
            }
            last = t;
        }
    }
}

bool vxParser::ExpandBuiltinDefine(const vxToken* use, const parserDefine_t* define, vxToken** first, vxToken** last) {
    *first = *last = nullptr;
    // No token with a true result means that the use simply disappears.
    if (define->builtin == BUILTIN_STDC) {
        Warning("__STDC__ not supported\n");
        return true;
    }
    if (define->builtin < BUILTIN_LINE || define->builtin > BUILTIN_TIME) {
        return true;
    }
    // Starting from the use gives the new token its place in the text, including linesCrossed,
    // which PushDefineExpansion takes into account.
    vxToken* token = new vxToken(*use);
    token->next = nullptr;
    token->flags = 0;
    SetExpansionDepth(*token, ExpansionDepth(*use) + 1);
    char text[1024];
    if (define->builtin == BUILTIN_LINE) {
        // This is the line of the use. ExpandDefine stamps body tokens with the line of their use,
        // so __LINE__ inside a define reports where the define was used, not where it was written.
        vxStr::snprintfRaw(text, sizeof(text), "%d", use->line);
        *token = text;
        token->type = TOKEN_NUMBER;
        // The values are marked valid, so both the integer and the float must be filled in here.
        token->subtype = NUMBER_INTEGER | NUMBER_DECIMAL | NUMBER_VALUES_VALID;
        token->intValue = static_cast<unsigned int>(use->line);
        token->floatValue = use->line;
    } else if (define->builtin == BUILTIN_FILE) {
        *token = scriptStack->GetFileName();
        token->type = TOKEN_NAME;
        token->subtype = token->Length();
    } else {
        const time_t now = time(nullptr);
        struct tm local;
        if (!localtime_r(&now, &local)) {
            memset(&local, 0, sizeof(local));
        }
        char formatted[1024];
        if (strftime(formatted, sizeof(formatted), define->builtin == BUILTIN_DATE ? "%b %d %Y" : "%H:%M:%S", &local) ==
            0) {
            // When strftime returns 0 the contents of the buffer are unspecified, so it is made an
            // empty string before being printed.
            formatted[0] = '\0';
        }
        vxStr::snprintfRaw(text, sizeof(text), "\"%s\"", formatted);
        *token = text;
        token->type = TOKEN_STRING;
        token->subtype = token->Length();
    }
    *first = *last = token;
    return true;
}

bool vxParser::ExpandDefine(const vxToken* use, const parserDefine_t* define, vxToken** first, vxToken** last) {
    *first = *last = nullptr;
    // A token from the text has count 0, so its expansion is level 1. If A expands to B and B to
    // A, the levels go 1, 2, 3 and so on until a use with count 256 is refused.
    const int depth = ExpansionDepth(*use) + 1;
    if (depth > MAX_EXPANSION_DEPTH) {
        Error("define '%s' expands itself or nests deeper than %d levels", define->name, MAX_EXPANSION_DEPTH);
        return false;
    }
    if (define->builtin) {
        return ExpandBuiltinDefine(use, define, first, last);
    }
    DefineArguments args;
    if (define->numParms > 0) {
        if (argumentNesting >= MAX_ARGUMENT_NESTING) {
            Error("define '%s' used inside arguments nested deeper than %d", define->name, MAX_ARGUMENT_NESTING);
            return false;
        }
        // The level lasts only while the arguments are read; defines nested there come back here
        // through PushDefineExpansion and add their own.
        NestingGuard nesting(argumentNesting);
        if (!ReadDefineArguments(define, args.lists, MAX_DEFINE_PARMS)) {
            return false;
        }
    }
    TokenList list;
    for (const vxToken* dt = define->tokens; dt; dt = dt->next) {
        const int parm = dt->type == TOKEN_NAME ? FindDefineParameter(define, dt->c_str()) : -1;
        if (parm >= 0) {
            // A parameter may stand in the body several times, so each place gets fresh copies.
            // They keep the line and expansion count they had as arguments instead of taking those
            // of this define.
            for (const vxToken* at = args.lists[parm]; at; at = at->next) {
                if (!CountExpansionToken(define, *at)) {
                    return false;
                }
                list.Append(new vxToken(*at));
            }
            continue;
        }
        vxToken* t;
        if (*dt == "#") {
            const int stringized = dt->next ? FindDefineParameter(define, dt->next->c_str()) : -1;
            // Only the "#" is dropped; the token after it is handled as usual in the next round.
            if (stringized < 0) {
                Warning("stringizing operator without define parameter");
                continue;
            }
            // Steps over the parameter name, which would otherwise be substituted a second time
            // after its string.
            dt = dt->next;
            t = new vxToken;
            StringizeTokens(args.lists[stringized], *t);
            t->type = TOKEN_STRING;
            t->subtype = t->Length();
        } else {
            t = new vxToken(*dt);
        }
        t->line = use->line;
        SetExpansionDepth(*t, depth);
        // Appended before it is counted, so the list already owns the token if the limit makes
        // this return.
        list.Append(t);
        if (!CountExpansionToken(define, *t)) {
            return false;
        }
    }
    // "##" merges its neighbours; a chain a ## b ## c becomes one token.
    for (vxToken* t = list.first; t;) {
        vxToken* paste = t->next;
        // After a merge t stays where it is: a takes in b and becomes ab, then meets the next "##"
        // and becomes abc. A "##" with nothing behind it is left as a token.
        if (paste && *paste == "##" && paste->next) {
            vxToken* right = paste->next;
            if (!MergeTokens(t, right)) {
                Error("can't merge '%s' with '%s'", t->c_str(), right->c_str());
                return false;
            }
            t->next = right->next;
            // Without this, last would point at the deleted token, and PushDefineExpansion would
            // link the pending tokens behind freed memory.
            if (right == list.last) {
                list.last = t;
            }
            delete paste;
            delete right;
            continue;
        }
        t = t->next;
    }
    *last = list.last;
    *first = list.Release();
    // The end of the list is read before Release, which empties it.
    return true;
}

// The tokens are only queued: defines among them are expanded when they are read again, at the
// level stamped on them. An empty expansion succeeds and queues nothing.
bool vxParser::PushDefineExpansion(const vxToken* use, const parserDefine_t* define) {
    vxToken* first;
    vxToken* last;
    if (!ExpandDefine(use, define, &first, &last)) {
        return false;
    }
    if (first) {
        // A built-in's token already carries the use's count, so a define that keeps coming
        // back through __FILE__ doubles it each time: it stops at the largest count.
        const int crossed = first->linesCrossed;
        // The first token inherits the line breaks before the use, so a reader that stops at a
        // line end still sees them: a use that crossed 2 lines and a first token with 0 give 2.
        first->linesCrossed = use->linesCrossed > INT_MAX - crossed ? INT_MAX : crossed + use->linesCrossed;
        // Tokens already pending follow the expansion, so what stood after the use is still read
        // after it.
        last->next = tokens;
        tokens = first;
    }
    return true;
}
