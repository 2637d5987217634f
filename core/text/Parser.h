// vxParser, the preprocessing layer over the lexer: a stack of sources (the loaded text and
// the files it includes), directives ("#include", "#define", conditionals, "#eval" ...),
// "$evalint" and "$evalfloat", string gluing and define expansion, and the same
// token-reading helpers the lexer has.
#ifndef VX_CORE_TEXT_PARSER_H
#define VX_CORE_TEXT_PARSER_H

#include <cstdint>

#include "core/lib/Str.h"
#include "core/text/Lexer.h"
#include "core/text/Token.h"

// Token flag of the parser: a name that is never replaced by a define (a define's own name
// inside its body).
enum { TOKEN_FLAG_NO_EXPANSION = 1 };

// Define flags and built-in kinds.
enum { DEFINE_FIXED = 1 };
enum { BUILTIN_LINE = 1, BUILTIN_FILE = 2, BUILTIN_DATE = 3, BUILTIN_TIME = 4, BUILTIN_STDC = 5 };

// Kinds of open conditional blocks.
enum { INDENT_IF = 1, INDENT_ELSE = 2, INDENT_ELIF = 4, INDENT_IFDEF = 8, INDENT_IFNDEF = 16 };

// One define: a block from the heap holding the record and, right behind it, the name.
struct parserDefine_t {
    char* name;
    int flags;    // DEFINE_FIXED
    int builtin;  // BUILTIN_*, 0 for an ordinary define
    int numParms;
    vxToken* parms;        // parameter names, in order
    vxToken* tokens;       // the body, in order
    parserDefine_t* next;  // global define list
    parserDefine_t* hashNext;
};

// One open conditional block.
struct parserConditional_t {
    int kind;                   // INDENT_*
    int skip;                   // 1 while the block's tokens are dropped
    const vxLexer* source;      // the source it was opened in; null once that source is gone
    parserConditional_t* next;  // the block below
};

// Operands and operators of one evaluation, kept in two small arrays as linked lists.
struct evalValue_t {
    int intValue;
    double floatValue;
    int parentheses;
    evalValue_t* prev;
    evalValue_t* next;
};

struct evalOperator_t {
    int op;  // punctuation identifier of the default table
    int priority;
    int parentheses;
    evalOperator_t* prev;
    evalOperator_t* next;
};

class vxParser {
public:
    static const int DEFINE_HASH_SIZE = 2048;
    static const int MAX_DEFINE_PARMS = 128;
    static const int MAX_EVAL_VALUES = 64;
    static const int MAX_EVAL_OPERATORS = 64;
    // Bounds on what a text can nest, so no text can exhaust the stack or loop for ever.
    static const int MAX_INCLUDE_DEPTH = 64;          // sources on the stack
    static const int MAX_CONDITIONAL_DEPTH = 256;     // open conditional blocks
    static const int MAX_EXPANSION_DEPTH = 256;       // defines expanded from defines
    static const int MAX_ARGUMENT_NESTING = 64;       // define uses inside define arguments
    static const int MAX_DIRECTIVE_NESTING = 16;      // directives inside a directive's tokens
    static const int MAX_EXPANSION_TOKENS = 1 << 16;  // tokens made without reading the text
    static const int MAX_EXPANSION_BYTES = 1 << 24;   // their texts together
    static const int MAX_EXPRESSION_TOKENS = 4096;    // tokens collected for one evaluation

    // A list of tokens that frees what it holds when it goes out of scope, so an error that
    // unwinds through the parser leaves nothing behind.
    struct TokenList {
        vxToken* first = nullptr;
        vxToken* last = nullptr;
        int count = 0;

        TokenList() = default;
        TokenList(const TokenList&) = delete;
        TokenList& operator=(const TokenList&) = delete;
        ~TokenList() { Clear(); }
        void Append(vxToken* token);
        void Clear();
        // Hands the tokens over; the list is empty afterwards.
        vxToken* Release();
    };

    // Deletes every token of a list linked through next.
    static void FreeTokens(vxToken* list);

    // Counts one nesting level for as long as it lives, also when an error unwinds.
    struct NestingGuard {
        int& depth;
        explicit NestingGuard(int& counter) : depth(counter) { depth++; }
        ~NestingGuard() { depth--; }
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;
    };

    vxParser();
    explicit vxParser(int flags);
    vxParser(const char* fileName, int flags = 0, bool osPath = false);
    vxParser(const char* text, int length, const char* name, int flags = 0);
    ~vxParser();

    vxParser(const vxParser&) = delete;
    vxParser& operator=(const vxParser&) = delete;

    // Loading while loaded is fatal. A text that does not load leaves the parser unloaded.
    bool loadFile(const char* fileName, bool osPath = false);
    // The text must stay valid while it is read.
    bool loadMemory(const char* text, int length, const char* name);
    // Drops every source; keepDefines carries the defines into the next load.
    void FreeSource(bool keepDefines = false);
    bool IsLoaded() const { return loaded; }
    const char* GetFileName() const { return fileName.c_str(); }
    // The name of the source being read (an included file while it is read); "" when none.
    const char* GetCurrentFileName() const { return scriptStack ? scriptStack->GetFileName() : ""; }

    // Settings.
    void SetFlags(int newFlags);
    int GetFlags() const { return flags; }
    // Only sources loaded afterwards use the table; null is the lexer's default table.
    void SetPunctuations(const vxPunctuation* table) { punctuations = table; }
    void SetIncludePath(const char* path);
    static void SetBaseFolder(const char* path) { vxLexer::SetBaseFolder(path); }
    const char* GetPunctuationFromId(int id) const;
    int GetPunctuationId(const char* text) const;

    // The next token after directives, skipping, string gluing, "$" evaluations and defines.
    bool ReadToken(vxToken* token);
    // The next raw token from the pending tokens or the sources. Bits of the flags above
    // TOKEN_FLAG_NO_EXPANSION count the define expansions that made the token.
    bool ReadSourceToken(vxToken* token);
    // A copy goes to the front of the pending tokens.
    bool UnreadSourceToken(const vxToken* token);
    // The next raw token only if it continues the logical line (a trailing "\" joins lines).
    bool ReadLineToken(vxToken* token);

    // Reported through the lexer of the current source, with its file and line; nothing
    // without a source.
    void Error(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
    void Warning(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);

    // The source text from the marker (the first token read after a reset) to the read
    // position; clean re-reads it and joins the token texts.
    void ResetMarker() { marker = nullptr; }
    void GetTextFromMarker(vxStr& out, bool clean);

    // Token-reading helpers, as the lexer's but through ReadToken; a token given back is
    // pushed back.
    bool ExpectTokenString(const char* string);
    bool ExpectTokenType(int type, int subtype, vxToken* token);
    bool ExpectAnyToken(vxToken* token);
    bool CheckTokenString(const char* string);
    bool CheckTokenType(int type, int subtype, vxToken* token);
    bool PeekTokenString(const char* string);
    bool PeekTokenType(int type, int subtype, vxToken* token);
    bool SkipUntilString(const char* string);
    bool SkipRestOfLine();
    bool SkipBracedSection(bool parseFirstBrace = true);
    bool ReadTokenOnLine(vxToken* token);
    const char* ParseRestOfLine(vxStr& out);
    int ParseInt();
    bool ParseBool();
    float ParseFloat();
    // A plain decimal number read without a token, as the lexer's own number readers do: it
    // gives what ReadToken and the token's values would and leaves the same positions. False,
    // with nothing read, where a token is pending or skipped, or the lexer's reader refuses it;
    // ReadToken then reads (and reports) what stands there.
    bool ReadPlainNumber(bool noFraction, unsigned int& intValue, double& floatValue);
    bool Parse1DMatrix(int x, float* m);
    bool Parse2DMatrix(int y, int x, float* m);
    bool Parse3DMatrix(int z, int y, int x, float* m);
    // Tabs 0 or more indents the lines of the block by their depth.
    const char* ParseBracedSection(vxStr& out, int tabs = -1);
    const char* ParseBracedSectionExact(vxStr& out, int tabs = -1);
    int GetLastWhiteSpace(vxStr& whiteSpace) const;
    void UnreadToken(const vxToken* token) { UnreadSourceToken(token); }

    // Global defines, copied by every parser when it makes its define table.
    static bool AddGlobalDefine(const char* text);
    static bool RemoveGlobalDefine(const char* name);
    static void RemoveAllGlobalDefines();
    // A new define from the text of a "#define" line after the word, or null.
    static parserDefine_t* ParseDefineText(const char* text);
    static void PrintDefine(const parserDefine_t* define);
    static void FreeDefine(parserDefine_t* define);
    static parserDefine_t* LookupDefine(parserDefine_t* const* table, const char* name);
    static parserDefine_t* FindDefineInList(parserDefine_t* list, const char* name);
    static int FindDefineParameter(const parserDefine_t* define, const char* name);

    // Defines of this parser; a source must have been loaded.
    bool AddDefine(const char* text);
    parserDefine_t* CopyDefine(const parserDefine_t* define) const;
    parserDefine_t* CopyFirstDefine() const;
    void CopyGlobalDefines();
    void AddBuiltinDefines();
    bool ExpandDefine(const vxToken* use, const parserDefine_t* define, vxToken** first, vxToken** last);
    bool PushDefineExpansion(const vxToken* use, const parserDefine_t* define);

    // Directives and evaluation.
    bool ProcessDirective();
    bool ProcessDollarDirective();
    bool EvaluateLine(int* intValue, double* floatValue, bool integer);
    bool EvaluateParenthesized(int* intValue, double* floatValue, bool integer);
    void UnreadMinusToken();
    bool EvaluateTokens(vxToken* tokens, int* intValue, double* floatValue, bool integer);
    static int OperatorPriority(int op);

private:
    // For the shared token-reading helpers: a token looked at is pushed back, and the
    // punctuation named in messages is that of the current source's table.
    void GiveBack(const vxToken& token) { UnreadSourceToken(&token); }
    const char* PunctuationText(int id) const { return scriptStack->GetPunctuationFromId(id); }
    friend struct vxTokenReading<vxParser>;

    void ClearPending();
    bool StartSource(vxLexer* script, const char* name);
    void PushSource(vxLexer* script);
    void PopSource();
    bool PushConditional(int kind, int skip);
    void PopConditional(int* kind, int* skip);
    bool ReadExpandedToken(vxToken* token);
    void GlueStrings(vxToken* token);

    bool ReadDefineArguments(const parserDefine_t* define, vxToken** args, int room);
    bool ExpandBuiltinDefine(const vxToken* use, const parserDefine_t* define, vxToken** first, vxToken** last);
    bool CountExpansionToken(const parserDefine_t* define, const vxToken& made);
    static bool MergeTokens(vxToken* left, const vxToken* right);
    static parserDefine_t* AllocDefine(const char* name, bool cleared);
    static uint64_t InitialBit(const char* name) { return uint64_t{1} << (static_cast<unsigned char>(name[0]) & 63); }
    // Puts the define in this parser's table.
    void FileDefine(parserDefine_t* define);
    bool DefineDirective(parserDefine_t** made);
    bool CheckParameterListEnd(parserDefine_t* define);
    // The parameter names after "(", separated by ",", up to ")".
    bool ReadDefineParameters(parserDefine_t* define);
    // The body from token, its first token, to the end of the logical line.
    bool ReadDefineBody(parserDefine_t* define, const vxToken& first);

    bool IncludeDirective();
    bool UndefDirective();
    bool IfDirective();
    bool IfDefDirective(int kind);
    bool ElifDirective();
    bool ElseDirective();
    bool EndifDirective();
    bool ErrorDirective(bool warning);
    bool EvalDirective(bool integer);
    bool DollarEvalDirective(bool integer);
    void DropRestOfLine();
    void UnreadEvaluated(vxToken& number, const char* text, bool negative);
    void UnreadMadeToken(vxToken& token);
    // What CollectName did with a name of an expression.
    enum { NAME_COLLECTED, NAME_EXPANDED, NAME_FAILED };
    int CollectName(const vxToken& name, bool& afterDefined, bool undefinedWarns);
    bool CollectedTooLong(int count);
    static void ClearOutputs(int* intValue, double* floatValue);

    bool loaded = false;
    vxStr fileName;
    vxStr includePath;
    bool osPath = false;
    const vxPunctuation* punctuations = nullptr;
    int flags = 0;
    vxLexer* scriptStack = nullptr;
    vxToken* tokens = nullptr;  // pending tokens, front first
    // The last pending token read, kept for the next one given back: a line read gives one back
    // at every line end.
    vxToken* spareToken = nullptr;
    parserDefine_t** defineHash = nullptr;
    // A bit for the first byte (modulo 64) of every name put in the table since it was made:
    // a name whose bit is clear is defined by nothing, and most names of a text are not.
    uint64_t defineInitials = 0;
    parserConditional_t* conditionals = nullptr;
    int skip = 0;
    const char* marker = nullptr;

    // What the bounds above count.
    int includeDepth = 0;
    int conditionalDepth = 0;
    int argumentNesting = 0;
    int directiveNesting = 0;
    int expansionTokens = 0;
    int64_t expansionBytes = 0;
};

#endif
