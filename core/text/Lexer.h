// vxLexer turns one script text (a file or a block of memory) into vxTokens: quoted strings
// and literals, numbers, names and punctuation, skipping white space and comments and
// counting lines. Every text format of the engine is read through it, directly or through
// the preprocessing parser.
#ifndef VX_CORE_TEXT_LEXER_H
#define VX_CORE_TEXT_LEXER_H

#include "core/lib/Str.h"
#include "core/text/Token.h"

// Lexer flags.
enum {
    LEXER_NO_ERRORS = 0x1,                         // Error only records that it happened
    LEXER_NO_WARNINGS = 0x2,                       // Warning prints nothing
    LEXER_NO_FATAL_ERRORS = 0x4,                   // Error becomes a warning and reading goes on
    LEXER_NO_STRING_CONCAT = 0x8,                  // adjacent quoted strings stay apart
    LEXER_NO_STRING_ESCAPES = 0x10,                // a backslash in quotes is an ordinary byte
    LEXER_NO_DOLLAR_PRECOMPILE = 0x20,             // the parser's "$" evaluations are off
    LEXER_NO_BASE_INCLUDES = 0x40,                 // the parser skips includes in angle brackets
    LEXER_ALLOW_PATH_NAMES = 0x80,                 // names may hold and begin with path characters
    LEXER_ALLOW_NUMBER_NAMES = 0x100,              // 123abc is one name
    LEXER_ALLOW_IP_ADDRESSES = 0x200,              // 1.2.3.4 and 1.2.3.4:80 are numbers
    LEXER_ALLOW_FLOAT_EXCEPTIONS = 0x400,          // 1.#INF and its kin are no error
    LEXER_ALLOW_MULTI_CHAR_LITERALS = 0x800,       // no warning for 'ab'
    LEXER_ALLOW_BACKSLASH_STRING_CONCAT = 0x1000,  // with NO_STRING_CONCAT: "a" \ "b" is joined
    LEXER_ONLY_STRINGS = 0x2000,                   // every unquoted token is a name, "-" included
    LEXER_JSON_ESCAPES = 0x4000                    // set by the JSON reader: "\/", and "\uXXXX" as UTF-8
};

// Identifiers of the default punctuation table; the preprocessing parser relies on them.
enum {
    P_SHIFT_RIGHT_ASSIGN = 1,
    P_SHIFT_LEFT_ASSIGN = 2,
    P_ELLIPSIS = 3,
    P_TOKEN_PASTE = 4,
    P_LOGIC_AND = 5,
    P_LOGIC_OR = 6,
    P_GREATER_EQUAL = 7,
    P_LESS_EQUAL = 8,
    P_EQUAL = 9,
    P_NOT_EQUAL = 10,
    P_MUL_ASSIGN = 11,
    P_DIV_ASSIGN = 12,
    P_MOD_ASSIGN = 13,
    P_ADD_ASSIGN = 14,
    P_SUB_ASSIGN = 15,
    P_INCREMENT = 16,
    P_DECREMENT = 17,
    P_AND_ASSIGN = 18,
    P_OR_ASSIGN = 19,
    P_XOR_ASSIGN = 20,
    P_SHIFT_RIGHT = 21,
    P_SHIFT_LEFT = 22,
    P_ARROW = 23,
    P_SCOPE = 24,
    P_MEMBER_POINTER = 25,
    P_MUL = 26,
    P_DIV = 27,
    P_MOD = 28,
    P_ADD = 29,
    P_SUB = 30,
    P_ASSIGN = 31,
    P_BIT_AND = 32,
    P_BIT_OR = 33,
    P_BIT_XOR = 34,
    P_BIT_NOT = 35,
    P_LOGIC_NOT = 36,
    P_GREATER = 37,
    P_LESS = 38,
    P_DOT = 39,
    P_COMMA = 40,
    P_SEMICOLON = 41,
    P_COLON = 42,
    P_QUESTION = 43,
    P_PAREN_OPEN = 44,
    P_PAREN_CLOSE = 45,
    P_BRACE_OPEN = 46,
    P_BRACE_CLOSE = 47,
    P_BRACKET_OPEN = 48,
    P_BRACKET_CLOSE = 49,
    P_BACKSLASH = 50,
    P_HASH = 51,
    P_DOLLAR = 52
};

// One row of a punctuation table; a table ends with a row whose text is null.
struct vxPunctuation {
    const char* text;
    int id;
};

// Shared by the readers of the lexer and the parser.
// A token's double value at single precision; beyond float's range it is infinite, as the
// hardware would round it, without the undefined conversion.
float TokenFloatToSingle(double value);
// Appends to a text that may grow large, doubling its storage rather than growing it a
// little at a time, so building a long text is not quadratic.
void AppendGrowing(vxStr& text, const char* more, int count);
inline void AppendGrowing(vxStr& text, const vxStr& more) { AppendGrowing(text, more.c_str(), more.Length()); }

// The token-reading helpers both classes share (core/text/TokenReading.h).
template <class Source>
struct vxTokenReading;

class vxLexer {
public:
    // The longest token text read; a longer token is an error, so hostile text cannot make a
    // token and its copies grow without bound. Well above any text the engine's formats hold
    // in one token; JSON strings (embedded buffers) are not capped.
    static const int MAX_TOKEN_LENGTH = 16 * 1024 * 1024;

    vxLexer();
    explicit vxLexer(int flags);
    // The caller tests IsLoaded afterwards.
    vxLexer(const char* fileName, int flags = 0, bool osPath = false);
    // Loads the text as LoadMemory does, from line 1.
    vxLexer(const char* text, int length, const char* name, int flags = 0);
    ~vxLexer();

    vxLexer(const vxLexer&) = delete;
    vxLexer& operator=(const vxLexer&) = delete;

    // Loading. A text already loaded is refused with a drop error. A file that cannot be read
    // gives false without a message.
    bool LoadFile(const char* fileName, bool osPath = false);
    // The text is read in place and must stay valid while the lexer uses it. Reading stops
    // at the length or at a zero byte, whichever comes first.
    bool LoadMemory(const char* text, int length, const char* name, int startLine = 1);
    void FreeSource();
    // Shared by all lexers; at most 255 characters are kept.
    static void SetBaseFolder(const char* path);

    bool IsLoaded() const { return loaded; }
    const char* GetFileName() const { return fileName.c_str(); }
    int GetFileTime() const { return fileTime; }
    int GetLineNum() const { return line; }
    // Bytes from the start of the text to the read position.
    int GetFileOffset() const { return static_cast<int>(scriptPos - buffer); }
    // Bytes from the read position to the end of the text.
    int GetRemainingLength() const { return static_cast<int>(end - scriptPos); }
    int GetFlags() const { return flags; }
    void SetFlags(int newFlags) { flags = newFlags; }

    // Reading. False at the end of the text or after an error that returned.
    bool ReadToken(vxToken* result);
    // At most one token can be pushed back; a second push-back ends the program.
    void unreadToken(const vxToken* pushed);
    bool EndOfFile() const { return scriptPos >= end; }
    void Reset();
    int NumLinesCrossed() const { return line - lastLine; }
    // The white space before the last token read; returns its length.
    int GetLastWhiteSpace(vxStr& whiteSpace) const;
    int GetLastWhiteSpaceStart() const;
    int GetLastWhiteSpaceEnd() const;

    // Punctuation. A null table selects the default one.
    void SetPunctuations(const vxPunctuation* table);
    const char* GetPunctuationFromId(int id) const;
    int GetPunctuationId(const char* text) const;

    // Token-reading helpers. A token looked at and given back is read again from the text
    // (the read position moves back over it), so the push-back slot is left alone.
    bool ExpectTokenString(const char* string);
    bool ExpectTokenType(int type, int subtype, vxToken* token);
    bool ExpectAnyToken(vxToken* token);
    bool CheckTokenString(const char* string);
    bool CheckTokenType(int type, int subtype, vxToken* token);
    bool PeekTokenString(const char* string);
    bool PeekTokenType(int type, int subtype, vxToken* token);
    bool SkipUntilString(const char* string);
    bool SkipRestOfLine();
    // Without parseFirstBrace the opening brace has already been read.
    bool SkipBracedSection(bool parseFirstBrace = true);
    bool ReadTokenOnLine(vxToken* token);
    // In-place reads for definitions made mostly of plain words. Each reads a plain name or a
    // decimal integer after plain white space as ReadToken would, leaving the same positions;
    // for anything else it reads nothing and answers false, so the caller's token path reads
    // (and reports) what stands there.
    bool CheckNameInPlace(const char* name);
    // The name on the current line: where its bytes stand in the text, and how many.
    bool ReadNameOnLineInPlace(const char*& start, int& length);
    // A decimal integer on the current line, with the value its token would give.
    bool ReadIntegerOnLineInPlace(unsigned int& value);
    // A double-quoted text that no escape, line end or joined string continues: its bytes
    // between the quotes.
    bool ReadStringInPlace(const char*& start, int& length);
    // Appends the raw rest of the line, control characters as blanks, trimmed.
    const char* ReadRestOfLine(vxStr& out);
    const char* ParseRestOfLine(vxStr& out);
    int ParseInt();
    bool ParseBool();
    // With an error flag the failures are warnings and set the flag.
    float ParseFloat(bool* errorFlag = nullptr);
    bool Parse1DMatrix(int x, float* m);
    bool Parse2DMatrix(int y, int x, float* m);
    bool Parse3DMatrix(int z, int y, int x, float* m);
    // A braced block rebuilt from its tokens.
    const char* ParseBracedSection(vxStr& out);
    // A braced block copied as it stands; tabs 0 or more re-indents it, -1 keeps it exact.
    const char* ParseBracedSectionExact(vxStr& out, int tabs = -1);

    // Reports "file %s, line %d: %s"; the flags decide whether an error ends the current
    // engine operation, becomes a warning or is only recorded.
    void Error(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
    void Warning(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
    bool HadError() const { return hadError; }

private:
    // The byte at p as 0..255, or 0 at and beyond the end: a text given with a length needs
    // no terminator.
    int ByteAt(const char* p) const { return p < end ? static_cast<unsigned char>(*p) : 0; }

    // Puts the last token read back into the text, with the white space before it.
    void MoveBack() {
        scriptPos = lastScriptPos;
        line = lastLine;
    }
    // For the shared token-reading helpers: a token looked at is read again from the text.
    void GiveBack(const vxToken&) { MoveBack(); }
    const char* PunctuationText(int id) const { return GetPunctuationFromId(id); }
    void StartText(const char* text, int textLength, const char* name, int startLine, int time, bool owns);
    void CreatePunctuationTable(const vxPunctuation* table);
    void FreePunctuationTables();
    bool ReadWhiteSpace();
    bool ReadString(vxToken* result, int quote);
    bool ReadQuotedText(vxToken* result, int quote);
    void SkipRestOfQuotedText(int quote, bool escapes);
    // Appends a span of the text to the token; false, after the error, when the token would
    // grow past MAX_TOKEN_LENGTH.
    bool TakeSpan(vxToken* result, const char* start, int count);
    int JoinNextString(int quote);
    int ReadEscapeCharacter();
    void ReadUnicodeEscape(vxStr& text);
    bool ReadName(vxToken* result);
    bool ReadNumber(vxToken* result);
    void ReadIntegerSuffix(vxToken* result);
    void ReadFloatSuffix(vxToken* result);
    bool ReadAddress(vxToken* result, const char* p, int dots);
    const char* ReadSpecialFloat(vxToken* result, const char* p);
    bool ReadPunctuation(vxToken* result);
    // Number-heavy texts read their numbers and brackets without a token. Each takes the plain
    // case only, after white space without comments: a decimal number (no fraction with
    // noFraction) ending before white space, the end, a bracket or a separator, or the bracket
    // given; it reads what ReadToken and the token's value would, leaving the same positions.
    // False, with nothing read, for anything else, which ReadToken then reads.
    bool ReadPlainNumber(bool noFraction, unsigned int& intValue, double& floatValue);
    bool ReadPlainNumberAt(const char* start, int newLine, bool noFraction, unsigned int& intValue, double& floatValue);
    bool ReadPlainBracket(int bracket);
    // The white space ahead when it holds no comment: where the next byte is, and its line.
    const char* PlainWhiteSpaceEnd(int& newLine) const;
    // True when the next token follows plain white space and ReadToken reads it without any
    // message or failure: a name, a number without a second dot or a "#", or a punctuation of
    // the table. Gives where it begins and its line.
    bool NextTokenReadsSafely(const char*& start, int& newLine) const;
    // The end of a name beginning at start, or null where the token path could answer
    // otherwise (a name longer than a token may be).
    const char* PlainNameEnd(const char* start) const;
    void TakePlainToken(const char* start, const char* after, int newLine);
    bool CheckPlainName(const char* start, int newLine, const char* string);
    // The end of the plain name after plain white space, or null where there is none.
    const char* PlainNameAhead(const char*& start, int& newLine) const;

    bool loaded = false;
    vxStr fileName;
    bool ownsBuffer = false;
    const char* buffer = nullptr;
    const char* scriptPos = nullptr;
    const char* end = nullptr;
    const char* lastScriptPos = nullptr;
    const char* whiteSpaceStart = nullptr;
    const char* whiteSpaceEnd = nullptr;
    int fileTime = 0;
    int line = 0;
    int lastLine = 0;
    bool tokenAvailable = false;
    int flags = 0;
    const vxPunctuation* punctuations = nullptr;
    int* punctuationTable = nullptr;
    int* nextPunctuation = nullptr;
    vxToken token;
    vxLexer* next = nullptr;  // link of the preprocessing parser's source stack
    bool hadError = false;

    friend class vxParser;  // keeps its stack of sources through next
    friend struct vxTokenReading<vxLexer>;
};

#endif
