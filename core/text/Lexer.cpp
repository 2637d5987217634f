// The lexer: loading, white space and comments, strings with escapes and joining, names,
// numbers, punctuation through a first-byte index, and error reporting by the flags.
#include "core/text/Lexer.h"

#include <climits>
#include <cstdarg>
#include <cstring>

#include "core/lib/Heap.h"
#include "core/lib/LibServices.h"
#include "core/text/TextScanning.h"
#include "core/text/TokenReading.h"

namespace {

const vxPunctuation defaultPunctuations[] = {{">>=", P_SHIFT_RIGHT_ASSIGN},
                                             {"<<=", P_SHIFT_LEFT_ASSIGN},
                                             {"...", P_ELLIPSIS},
                                             {"##", P_TOKEN_PASTE},
                                             {"&&", P_LOGIC_AND},
                                             {"||", P_LOGIC_OR},
                                             {">=", P_GREATER_EQUAL},
                                             {"<=", P_LESS_EQUAL},
                                             {"==", P_EQUAL},
                                             {"!=", P_NOT_EQUAL},
                                             {"*=", P_MUL_ASSIGN},
                                             {"/=", P_DIV_ASSIGN},
                                             {"%=", P_MOD_ASSIGN},
                                             {"+=", P_ADD_ASSIGN},
                                             {"-=", P_SUB_ASSIGN},
                                             {"++", P_INCREMENT},
                                             {"--", P_DECREMENT},
                                             {"&=", P_AND_ASSIGN},
                                             {"|=", P_OR_ASSIGN},
                                             {"^=", P_XOR_ASSIGN},
                                             {">>", P_SHIFT_RIGHT},
                                             {"<<", P_SHIFT_LEFT},
                                             {"->", P_ARROW},
                                             {"::", P_SCOPE},
                                             {".*", P_MEMBER_POINTER},
                                             {"*", P_MUL},
                                             {"/", P_DIV},
                                             {"%", P_MOD},
                                             {"+", P_ADD},
                                             {"-", P_SUB},
                                             {"=", P_ASSIGN},
                                             {"&", P_BIT_AND},
                                             {"|", P_BIT_OR},
                                             {"^", P_BIT_XOR},
                                             {"~", P_BIT_NOT},
                                             {"!", P_LOGIC_NOT},
                                             {">", P_GREATER},
                                             {"<", P_LESS},
                                             {".", P_DOT},
                                             {",", P_COMMA},
                                             {";", P_SEMICOLON},
                                             {":", P_COLON},
                                             {"?", P_QUESTION},
                                             {"(", P_PAREN_OPEN},
                                             {")", P_PAREN_CLOSE},
                                             {"{", P_BRACE_OPEN},
                                             {"}", P_BRACE_CLOSE},
                                             {"[", P_BRACKET_OPEN},
                                             {"]", P_BRACKET_CLOSE},
                                             {"\\", P_BACKSLASH},
                                             {"#", P_HASH},
                                             {"$", P_DOLLAR},
                                             {nullptr, 0}};

const int DEFAULT_PUNCTUATION_ROWS = sizeof(defaultPunctuations) / sizeof(defaultPunctuations[0]);

// Lookup tables of the default table, shared by every lexer and built by the first one.
int defaultPunctuationTable[256];
int defaultNextPunctuation[DEFAULT_PUNCTUATION_ROWS];
bool defaultPunctuationTablesBuilt = false;

char baseFolder[256];

// What a byte may be inside a name: a word byte always, a dash and path bytes by the flags.
// A table, because names are most of what a definition holds; built at compile time, so a
// lexer run while the program's globals are constructed reads it whole.
enum { NAME_WORD = 1, NAME_DASH = 2, NAME_PATH = 4 };
struct vxNameBytes {
    unsigned char kinds[256];
    constexpr vxNameBytes() : kinds{} {
        for (int c = 0; c < 256; c++) {
            const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
            kinds[c] = word ? NAME_WORD : 0;
        }
        kinds['-'] = NAME_DASH;
        kinds[':'] = kinds['.'] = kinds['/'] = kinds['\\'] = NAME_PATH;
    }
};
constexpr vxNameBytes nameBytes;

using vxTextScan::IsDigit;
using vxTextScan::IsHexDigit;
using vxTextScan::IsLetter;

}  // namespace

// Spans never hold a zero byte: every reader stops at one.
void AppendGrowing(vxStr& text, const char* bytes, int count) {
    if (count <= 0) {
        return;
    }
    const int needed = text.Length() + count + 1;
    if (needed > text.Allocated()) {
        // Growth frees the old block, so a span of the text itself is found again by offset.
        const char* own = text.c_str();
        const bool inside = bytes >= own && bytes <= own + text.Length();
        const int offset = inside ? static_cast<int>(bytes - own) : 0;
        const int doubled = text.Allocated() < INT_MAX / 2 ? 2 * text.Allocated() : needed;
        text.Reserve(needed > doubled ? needed : doubled);
        if (inside) {
            bytes = text.c_str() + offset;
        }
    }
    text.Append(bytes, count);
}

namespace {

int CountRows(const vxPunctuation* table) {
    int rows = 0;
    while (table[rows].text) {
        rows++;
    }
    return rows;
}

// Chains rows by first byte, each chain from the longest text to the shortest and rows of
// equal length in table order, so the first full match is the longest punctuation.
void BuildPunctuationTables(const vxPunctuation* table, int* first, int* next, int rows) {
    for (int c = 0; c < 256; c++) {
        first[c] = -1;
    }
    for (int i = 0; i < rows; i++) {
        next[i] = -1;
    }
    for (int i = 0; table[i].text; i++) {
        const size_t len = strlen(table[i].text);
        if (len == 0) {
            continue;  // an empty row would match without consuming anything
        }
        int* link = &first[static_cast<unsigned char>(table[i].text[0])];
        while (*link >= 0 && strlen(table[*link].text) >= len) {
            link = &next[*link];
        }
        next[i] = *link;
        *link = i;
    }
}

// The row of the table matching at p, the longest first; -1 for none.
int MatchPunctuation(const vxPunctuation* rows, const int* first, const int* next, const char* p, const char* end) {
    const int c = p < end ? static_cast<unsigned char>(*p) : 0;
    for (int i = first[c]; i >= 0; i = next[i]) {
        const char* text = rows[i].text;
        int n = 0;
        while (text[n] && p + n < end && p[n] == text[n]) {
            n++;
        }
        if (!text[n]) {
            return i;
        }
    }
    return -1;
}

int* AllocInts(int count) {
    int* ints = static_cast<int*>(Mem_Alloc(count * static_cast<int>(sizeof(int))));
    if (!ints) {
        vxLib::FatalError("vxLexer: out of memory for a punctuation table");
    }
    return ints;
}

}  // namespace

// ---- construction and loading ----

vxLexer::vxLexer() { CreatePunctuationTable(defaultPunctuations); }

vxLexer::vxLexer(int flags_) : flags(flags_) { CreatePunctuationTable(defaultPunctuations); }

vxLexer::vxLexer(const char* name, int flags_, bool osPath) : flags(flags_) {
    CreatePunctuationTable(defaultPunctuations);
    LoadFile(name, osPath);
}

vxLexer::vxLexer(const char* text, int textLength, const char* name, int flags_) : flags(flags_) {
    CreatePunctuationTable(defaultPunctuations);
    LoadMemory(text, textLength, name, 1);
}

vxLexer::~vxLexer() { FreeSource(); }

void vxLexer::SetBaseFolder(const char* path) { vxStr::Copynz(baseFolder, path, sizeof(baseFolder)); }

bool vxLexer::LoadFile(const char* name, bool osPath) {
    if (loaded) {
        vxLib::Error("vxLexer::LoadFile: another script already loaded");
        return false;
    }
    if (!name || !name[0] || !vxLib::fileSystem) {
        return false;
    }
    vxStr path;
    if (!osPath && baseFolder[0]) {
        vxStr::Format(path, "%s/%s", baseFolder, name);
    } else {
        path = name;
    }
    // The file system offers only its whole-file read so far, so host paths go through it too.
    void* data = nullptr;
    int time = 0;
    const int size = vxLib::fileSystem->ReadFile(path.c_str(), &data, &time);
    if (size < 0 || !data) {
        return false;
    }
    StartText(static_cast<const char*>(data), size, path.c_str(), 1, time, true);
    return true;
}

bool vxLexer::LoadMemory(const char* text, int textLength, const char* name, int startLine) {
    if (loaded) {
        vxLib::Error("vxLexer::LoadMemory: another script already loaded");
        return false;
    }
    if (!text || textLength < 0) {
        textLength = 0;
    }
    StartText(text, textLength, name, startLine, 0, false);
    return true;
}

// Neither load resets the flags, the error record or the white-space pointers.
void vxLexer::StartText(const char* text, int textLength, const char* name, int startLine, int time, bool owns) {
    if (!punctuationTable) {
        CreatePunctuationTable(punctuations);  // FreeSource released our own tables
    }
    fileName = name;
    buffer = scriptPos = lastScriptPos = text;
    end = text + textLength;
    fileTime = time;
    tokenAvailable = false;
    line = lastLine = startLine;
    ownsBuffer = owns;
    loaded = true;
}

void vxLexer::FreeSource() {
    FreePunctuationTables();
    if (ownsBuffer && buffer && vxLib::fileSystem) {
        vxLib::fileSystem->FreeFile(const_cast<char*>(buffer));
    }
    buffer = scriptPos = lastScriptPos = end = nullptr;
    // Nothing may point into a text that is gone.
    whiteSpaceStart = whiteSpaceEnd = nullptr;
    ownsBuffer = false;
    tokenAvailable = false;
    token.MakeEmpty();
    loaded = false;
}

void vxLexer::Reset() {
    scriptPos = lastScriptPos = buffer;
    whiteSpaceStart = whiteSpaceEnd = nullptr;
    tokenAvailable = false;
    line = lastLine = 1;
    token.MakeEmpty();
}

// ---- punctuation tables ----

void vxLexer::CreatePunctuationTable(const vxPunctuation* table) {
    if (table == defaultPunctuations) {
        if (!defaultPunctuationTablesBuilt) {
            BuildPunctuationTables(defaultPunctuations, defaultPunctuationTable, defaultNextPunctuation,
                                   DEFAULT_PUNCTUATION_ROWS);
            defaultPunctuationTablesBuilt = true;
        }
        FreePunctuationTables();
        punctuationTable = defaultPunctuationTable;
        nextPunctuation = defaultNextPunctuation;
    } else {
        if (!punctuationTable || punctuationTable == defaultPunctuationTable) {
            punctuationTable = AllocInts(256);
        }
        if (nextPunctuation && nextPunctuation != defaultNextPunctuation) {
            Mem_Free(nextPunctuation);
        }
        const int rows = CountRows(table) + 1;
        nextPunctuation = AllocInts(rows);
        BuildPunctuationTables(table, punctuationTable, nextPunctuation, rows);
    }
    punctuations = table;
}

void vxLexer::FreePunctuationTables() {
    if (punctuationTable && punctuationTable != defaultPunctuationTable) {
        Mem_Free(punctuationTable);
    }
    if (nextPunctuation && nextPunctuation != defaultNextPunctuation) {
        Mem_Free(nextPunctuation);
    }
    punctuationTable = nullptr;
    nextPunctuation = nullptr;
}

void vxLexer::SetPunctuations(const vxPunctuation* table) {
    CreatePunctuationTable(table ? table : defaultPunctuations);
}

const char* vxLexer::GetPunctuationFromId(int id) const {
    for (int i = 0; punctuations[i].text; i++) {
        if (punctuations[i].id == id) {
            return punctuations[i].text;
        }
    }
    return "unknown punctuation";
}

int vxLexer::GetPunctuationId(const char* text) const {
    for (int i = 0; punctuations[i].text; i++) {
        if (strcmp(punctuations[i].text, text) == 0) {
            return punctuations[i].id;
        }
    }
    return 0;
}

// ---- reading ----

bool vxLexer::ReadToken(vxToken* result) {
    if (!loaded) {
        vxLib::Error("vxLexer::ReadToken: no file loaded");
        return false;
    }
    if (tokenAvailable) {
        tokenAvailable = false;
        *result = token;
        return true;
    }
    lastScriptPos = scriptPos;
    lastLine = line;
    result->MakeEmpty();
    whiteSpaceStart = result->whiteSpaceStart = scriptPos;
    if (!ReadWhiteSpace()) {
        return false;
    }
    whiteSpaceEnd = result->whiteSpaceEnd = scriptPos;
    result->line = line;
    result->linesCrossed = line - lastLine;
    result->flags = 0;

    const int c = ByteAt(scriptPos);
    if (flags & LEXER_ONLY_STRINGS) {
        return (c == '"' || c == '\'') ? ReadString(result, c) : ReadName(result);
    }
    if (IsDigit(c) || (c == '.' && IsDigit(ByteAt(scriptPos + 1)))) {
        if (!ReadNumber(result)) {
            return false;
        }
        const int after = ByteAt(scriptPos);
        if ((flags & LEXER_ALLOW_NUMBER_NAMES) && (IsLetter(after) || after == '_')) {
            return ReadName(result);  // the digits stay at the front of the name
        }
        return true;
    }
    if (c == '"' || c == '\'') {
        return ReadString(result, c);
    }
    if (IsLetter(c) || c == '_') {
        return ReadName(result);
    }
    if ((flags & LEXER_ALLOW_PATH_NAMES) && (c == '\\' || c == '.' || c == '/')) {
        return ReadName(result);
    }
    if (!ReadPunctuation(result)) {
        Error("unknown punctuation %c", c);
        return false;
    }
    return true;
}

const char* vxLexer::PlainWhiteSpaceEnd(int& newLine) const {
    const char* p = scriptPos;
    newLine = line;
    int c;
    while ((c = ByteAt(p)) >= 1 && c <= ' ') {
        if (c == '\n') {
            newLine++;
        }
        p++;
    }
    return p;
}

const char* vxLexer::PlainNameEnd(const char* start) const {
    const int allowed = NAME_WORD | ((flags & LEXER_ALLOW_PATH_NAMES) ? NAME_PATH : 0);
    const char* p = start + 1;
    while (nameBytes.kinds[ByteAt(p)] & allowed) {
        p++;
    }
    return p - start <= MAX_TOKEN_LENGTH ? p : nullptr;
}

bool vxLexer::NextTokenReadsSafely(const char*& start, int& newLine) const {
    if (!loaded || tokenAvailable || (flags & LEXER_ONLY_STRINGS)) {
        return false;
    }
    start = PlainWhiteSpaceEnd(newLine);
    if (end - start > MAX_TOKEN_LENGTH) {
        return false;  // a long text could hold a token over the cap, which fails
    }
    const int c = ByteAt(start);
    if (IsLetter(c) || c == '_') {
        return true;
    }
    if (IsDigit(c) || (c == '.' && IsDigit(ByteAt(start + 1)))) {
        if (c == '0' && ByteAt(start + 1) != '.') {
            return true;  // octal, hex or binary digits, which never fail
        }
        // Decimal: a second dot fails, a "#" after one dot is reported.
        const char* p = start;
        int dots = 0;
        while (IsDigit(ByteAt(p)) || ByteAt(p) == '.') {
            dots += ByteAt(p) == '.';
            p++;
        }
        return dots == 0 || (dots == 1 && ByteAt(p) != '#');
    }
    // A comment, a string, the end, or a path name, which the token path reads.
    const bool pathName = (flags & LEXER_ALLOW_PATH_NAMES) && (c == '\\' || c == '.');
    if (c == 0 || c == '/' || c == '"' || c == '\'' || pathName) {
        return false;
    }
    return MatchPunctuation(punctuations, punctuationTable, nextPunctuation, start, end) >= 0;
}

// The marks ReadToken leaves for a token from start to after.
void vxLexer::TakePlainToken(const char* start, const char* after, int newLine) {
    lastScriptPos = scriptPos;
    lastLine = line;
    whiteSpaceStart = scriptPos;
    whiteSpaceEnd = start;
    line = newLine;
    scriptPos = after;
}

bool vxLexer::ReadPlainNumber(bool noFraction, unsigned int& intValue, double& floatValue) {
    if (!loaded || tokenAvailable || (flags & LEXER_ONLY_STRINGS)) {
        return false;
    }
    int newLine;
    const char* start = PlainWhiteSpaceEnd(newLine);
    return ReadPlainNumberAt(start, newLine, noFraction, intValue, floatValue);
}

bool vxLexer::ReadPlainNumberAt(const char* start, int newLine, bool noFraction, unsigned int& intValue,
                                double& floatValue) {
    if (!IsDigit(ByteAt(start))) {
        return false;
    }
    const char* p = start;
    int dots = 0;
    // The whole part's digits, taken while scanning; 64 bits wrap, but only the low 32 bits
    // and values of few digits are used.
    uint64_t digits = 0;
    const char* wholeEnd;
    if (ByteAt(p) == '0' && ByteAt(p + 1) != '.') {
        p++;  // a lone 0: anything after it is another base, a suffix or a second number
        wholeEnd = p;
    } else {
        while (IsDigit(ByteAt(p))) {
            digits = digits * 10u + static_cast<unsigned int>(*p - '0');
            p++;
        }
        wholeEnd = p;
        while (IsDigit(ByteAt(p)) || ByteAt(p) == '.') {
            dots += ByteAt(p) == '.';
            p++;
        }
    }
    const int after = ByteAt(p);
    const bool ends = after <= ' ' || after == '(' || after == ')' || after == '{' || after == '}' || after == '[' ||
                      after == ']' || after == ',' || after == ';';
    const int MAX_PLAIN_DIGITS = 64;
    if (!ends || dots > (noFraction ? 0 : 1) || p - start > MAX_PLAIN_DIGITS) {
        return false;
    }
    // The token's own accumulations, in the same order: a decimal integer wraps in 32 bits, a
    // fraction adds its digits by falling powers of a tenth.
    const unsigned int whole = static_cast<unsigned int>(digits);
    double value = whole;
    if (dots != 0) {
        value = vxTextScan::AccumulateWholeDigits(start, wholeEnd, digits);
        double weight = 0.1;
        for (const char* q = wholeEnd + 1; q < p; q++) {
            value += (*q - '0') * weight;
            weight *= 0.1;
        }
    }
    intValue = whole;
    floatValue = value;
    TakePlainToken(start, p, newLine);
    return true;
}

bool vxLexer::ReadPlainBracket(int bracket) {
    if (!loaded || tokenAvailable || (flags & LEXER_ONLY_STRINGS) || punctuations != defaultPunctuations) {
        return false;
    }
    int newLine;
    const char* start = PlainWhiteSpaceEnd(newLine);
    if (ByteAt(start) != bracket) {
        return false;
    }
    TakePlainToken(start, start + 1, newLine);
    return true;
}

// Punctuation and names, what definitions and headers check for, are compared in place after
// plain white space; where ReadToken could read anything else the token path answers. A
// mismatch leaves the positions a token read and given back would.
bool vxLexer::CheckTokenString(const char* string) {
    if (!loaded || tokenAvailable || (flags & LEXER_ONLY_STRINGS) || punctuations != defaultPunctuations) {
        return vxTokenReading<vxLexer>::CheckTokenString(*this, string);
    }
    int newLine;
    const char* start = PlainWhiteSpaceEnd(newLine);
    const int c = ByteAt(start);
    if (IsLetter(c) || c == '_') {
        return CheckPlainName(start, newLine, string);
    }
    // A comment, a number, a string or a path name, in ReadToken's order of tests.
    const bool other = c == 0 || c == '/' || IsDigit(c) || (c == '.' && IsDigit(ByteAt(start + 1))) || c == '"' ||
                       c == '\'' || ((flags & LEXER_ALLOW_PATH_NAMES) && (c == '\\' || c == '.'));
    const int row = other ? -1 : MatchPunctuation(punctuations, punctuationTable, nextPunctuation, start, end);
    if (row < 0) {
        return vxTokenReading<vxLexer>::CheckTokenString(*this, string);
    }
    const char* text = punctuations[row].text;
    TakePlainToken(start, start + strlen(text), newLine);
    if (strcmp(text, string) == 0) {
        return true;
    }
    MoveBack();
    return false;
}

// A name, the words of headers and definitions, compared where it stands.
bool vxLexer::CheckPlainName(const char* start, int newLine, const char* string) {
    const char* after = PlainNameEnd(start);
    if (!after) {
        return vxTokenReading<vxLexer>::CheckTokenString(*this, string);
    }
    const size_t length = static_cast<size_t>(after - start);
    TakePlainToken(start, after, newLine);
    if (strncmp(start, string, length) == 0 && string[length] == '\0') {
        return true;
    }
    MoveBack();
    return false;
}

// Names and integers read where they stand, for definitions.
const char* vxLexer::PlainNameAhead(const char*& start, int& newLine) const {
    if (!loaded || tokenAvailable || (flags & LEXER_ONLY_STRINGS)) {
        return nullptr;
    }
    start = PlainWhiteSpaceEnd(newLine);
    const int c = ByteAt(start);
    return IsLetter(c) || c == '_' ? PlainNameEnd(start) : nullptr;
}

bool vxLexer::CheckNameInPlace(const char* name) {
    const char* start;
    int newLine;
    const char* after = PlainNameAhead(start, newLine);
    if (!after) {
        return false;
    }
    // The name holds no zero byte, so a shorter word stops the loop at its terminator.
    const char* p = start;
    while (p < after && *p == *name) {
        p++;
        name++;
    }
    if (p != after || *name != '\0') {
        return false;
    }
    TakePlainToken(start, after, newLine);
    return true;
}

bool vxLexer::ReadNameOnLineInPlace(const char*& start, int& length) {
    int newLine;
    const char* after = PlainNameAhead(start, newLine);
    if (!after || newLine != line) {
        return false;
    }
    length = static_cast<int>(after - start);
    TakePlainToken(start, after, newLine);
    return true;
}

bool vxLexer::ReadIntegerOnLineInPlace(unsigned int& value) {
    if (!loaded || tokenAvailable || (flags & LEXER_ONLY_STRINGS)) {
        return false;
    }
    int newLine;
    const char* start = PlainWhiteSpaceEnd(newLine);
    double unused;
    return newLine == line && ReadPlainNumberAt(start, newLine, true, value, unused);
}

bool vxLexer::ReadStringInPlace(const char*& start, int& length) {
    if (!loaded || tokenAvailable || (flags & (LEXER_ONLY_STRINGS | LEXER_JSON_ESCAPES))) {
        return false;
    }
    int newLine;
    const char* open = PlainWhiteSpaceEnd(newLine);
    if (ByteAt(open) != '"') {
        return false;
    }
    const bool escapes = !(flags & LEXER_NO_STRING_ESCAPES);
    const char* close = open + 1;
    int c = vxTextScan::SkipQuotedRun(close, end, '"', escapes);
    if (c != '"' || close - open - 1 > MAX_TOKEN_LENGTH) {
        return false;
    }
    // A string that another could join (after white space, a comment or a backslash) is the
    // token path's to read.
    if (!(flags & LEXER_NO_STRING_CONCAT) || (flags & LEXER_ALLOW_BACKSLASH_STRING_CONCAT)) {
        const char* after = close + 1;
        while ((c = ByteAt(after)) >= 1 && c <= ' ') {
            after++;
        }
        if (c == '"' || c == '/' || c == '\\') {
            return false;
        }
    }
    start = open + 1;
    length = static_cast<int>(close - start);
    TakePlainToken(open, close + 1, newLine);
    return true;
}

void vxLexer::unreadToken(const vxToken* pushed) {
    if (tokenAvailable) {
        vxLib::FatalError("vxLexer::unreadToken, unread token twice\n");
    }
    token = *pushed;
    tokenAvailable = true;
}

bool vxLexer::ReadWhiteSpace() { return vxTextScan::SkipWhiteSpace(scriptPos, end, line, *this); }

bool vxLexer::ReadString(vxToken* result, int quote) {
    result->type = quote == '"' ? TOKEN_STRING : TOKEN_LITERAL;
    scriptPos++;
    // Joined strings are read one after another into the same token.
    for (;;) {
        if (!ReadQuotedText(result, quote)) {
            return false;
        }
        const int joined = JoinNextString(quote);
        if (joined < 0) {
            return false;
        }
        if (joined == 0) {
            break;
        }
    }
    if (result->type == TOKEN_LITERAL) {
        result->subtype = static_cast<unsigned char>((*result)[0]);
        if (result->Length() != 1 && !(flags & LEXER_ALLOW_MULTI_CHAR_LITERALS)) {
            Warning("literal is not one character long");
        }
    } else {
        result->subtype = result->Length();
    }
    return true;
}

// Takes the bytes up to the closing quote, which is stepped over.
bool vxLexer::ReadQuotedText(vxToken* result, int quote) {
    const bool escapes = !(flags & LEXER_NO_STRING_ESCAPES);
    for (;;) {
        const char* run = scriptPos;
        const int c = vxTextScan::SkipQuotedRun(scriptPos, end, quote, escapes);
        if (!TakeSpan(result, run, static_cast<int>(scriptPos - run))) {
            SkipRestOfQuotedText(quote, escapes);
            return false;
        }
        if (c == quote) {
            scriptPos++;
            return true;
        }
        if (c == '\\' && (flags & LEXER_JSON_ESCAPES) && ByteAt(scriptPos + 1) == 'u') {
            ReadUnicodeEscape(*result);
        } else if (c == '\\') {
            // Append, not a text append: an unknown escape yields a zero byte that is kept.
            if (result->Length() + 2 > result->Allocated()) {
                result->Reserve(2 * result->Allocated());
            }
            result->Append(static_cast<char>(ReadEscapeCharacter()));
        } else if (c == 0) {
            Error("missing trailing quote");
            return false;
        } else {
            Error("newline inside string");
            return false;
        }
    }
}

// After an over-long token: steps to the end of its quoted text, where reading it would have
// ended, without keeping the bytes, so that reading goes on after it. Of an escape only a
// backslash or the quote after the backslash could be mistaken for an end.
void vxLexer::SkipRestOfQuotedText(int quote, bool escapes) {
    for (;;) {
        const int c = vxTextScan::SkipQuotedRun(scriptPos, end, quote, escapes);
        if (c == quote) {
            scriptPos++;
            return;
        }
        if (c != '\\') {
            return;  // the end of the text or a line feed, which a read stops at too
        }
        scriptPos++;
        const int escaped = ByteAt(scriptPos);
        if (escaped == quote || escaped == '\\') {
            scriptPos++;
        }
    }
}

bool vxLexer::TakeSpan(vxToken* result, const char* start, int count) {
    if (!(flags & LEXER_JSON_ESCAPES) && count > MAX_TOKEN_LENGTH - result->Length()) {
        Error("token longer than %d bytes", MAX_TOKEN_LENGTH);
        return false;
    }
    AppendGrowing(*result, start, count);
    return true;
}

// After a closing quote: 1 when another quoted text joins (its opening quote stepped over),
// 0 when none does (the white space after the string is left unread), -1 after an error.
int vxLexer::JoinNextString(int quote) {
    const bool concat = !(flags & LEXER_NO_STRING_CONCAT);
    const bool backslashConcat = !concat && (flags & LEXER_ALLOW_BACKSLASH_STRING_CONCAT) && quote == '"';
    if (!concat && !backslashConcat) {
        return 0;
    }
    const char* savedPos = scriptPos;
    const int savedLine = line;
    if (ReadWhiteSpace()) {
        if (concat && ByteAt(scriptPos) == quote) {
            scriptPos++;
            return 1;
        }
        if (backslashConcat && ByteAt(scriptPos) == '\\') {
            scriptPos++;
            if (!ReadWhiteSpace() || ByteAt(scriptPos) != quote) {
                Error("expecting string after '' terminated line");
                return -1;
            }
            scriptPos++;
            return 1;
        }
    }
    scriptPos = savedPos;
    line = savedLine;
    return 0;
}

// At a backslash inside quotes; leaves the read position after the escape.
int vxLexer::ReadEscapeCharacter() {
    scriptPos++;
    const int c = ByteAt(scriptPos);
    int value;
    if (c == 'x' || IsDigit(c)) {
        value = vxTextScan::ScanNumericEscape(scriptPos, end);
    } else {
        value = c == '/' && (flags & LEXER_JSON_ESCAPES) ? c : vxTextScan::NamedEscapeValue(c);
        if (value < 0) {
            Error("unknown escape char");
            return 0;  // the character stays in the input as an ordinary one
        }
        scriptPos++;
    }
    if (value > 255) {
        Warning("too large value in escape character");
        value = 255;
    }
    return value;
}

// At the backslash of "\uXXXX": the character's UTF-8 bytes are appended.
void vxLexer::ReadUnicodeEscape(vxStr& text) {
    scriptPos++;
    const int codePoint = vxTextScan::ScanUnicodeEscape(scriptPos, end);
    if (codePoint < 0) {
        Error("\\u must be followed by four hexadecimal digits");
        return;  // the "u" stays in the input as an ordinary character
    }
    char bytes[4];
    AppendGrowing(text, bytes, vxTextScan::EncodeUTF8(static_cast<unsigned int>(codePoint), bytes));
}

bool vxLexer::ReadName(vxToken* result) {
    const int allowed =
        NAME_WORD | ((flags & LEXER_ONLY_STRINGS) ? NAME_DASH : 0) | ((flags & LEXER_ALLOW_PATH_NAMES) ? NAME_PATH : 0);
    const char* p = scriptPos + 1;  // the first byte is always taken
    while (nameBytes.kinds[ByteAt(p)] & allowed) {
        p++;
    }
    const char* start = scriptPos;
    scriptPos = p;
    if (!TakeSpan(result, start, static_cast<int>(p - start))) {
        return false;
    }
    result->type = TOKEN_NAME;
    result->subtype = result->Length();
    return true;
}

// ---- numbers ----

// Classifies the number into the subtype bits while reading it; the values are computed only
// when asked for. Neither a sign nor a suffix becomes part of the text.
bool vxLexer::ReadNumber(vxToken* result) {
    result->type = TOKEN_NUMBER;
    result->subtype = 0;
    result->intValue = 0;
    result->floatValue = 0.0;
    const char* p = scriptPos;
    const int c = ByteAt(p);
    const int c2 = ByteAt(p + 1);
    bool isFloat = false;
    bool special = false;
    if (c == '0' && (c2 == 'x' || c2 == 'X')) {
        p += 2;
        while (IsHexDigit(ByteAt(p))) {
            p++;
        }
        result->subtype = NUMBER_HEX | NUMBER_INTEGER;
    } else if (c == '0' && (c2 == 'b' || c2 == 'B')) {
        p += 2;
        while (ByteAt(p) == '0' || ByteAt(p) == '1') {
            p++;
        }
        result->subtype = NUMBER_BINARY | NUMBER_INTEGER;
    } else if (c == '0' && c2 != '.') {
        // A lone 0 is octal too; 09 is the octal 0 followed by the number 9.
        p++;
        while (ByteAt(p) >= '0' && ByteAt(p) <= '7') {
            p++;
        }
        result->subtype = NUMBER_OCTAL | NUMBER_INTEGER;
    } else {
        int dots = 0;
        while (IsDigit(ByteAt(p)) || ByteAt(p) == '.') {
            dots += ByteAt(p) == '.';
            p++;
        }
        if (dots > 1) {
            return ReadAddress(result, p, dots);
        }
        result->subtype = NUMBER_DECIMAL | (dots ? NUMBER_FLOAT : NUMBER_INTEGER);
        isFloat = dots == 1;
        if (ByteAt(p) == 'e') {
            result->subtype = NUMBER_DECIMAL | NUMBER_FLOAT;
            isFloat = true;
            p++;
            if (ByteAt(p) == '-' || ByteAt(p) == '+') {
                p++;
            }
            while (IsDigit(ByteAt(p))) {
                p++;
            }
        } else if (dots == 1 && ByteAt(p) == '#') {
            p = ReadSpecialFloat(result, p);
            special = true;
        }
    }
    const char* start = scriptPos;
    scriptPos = p;
    if (!TakeSpan(result, start, static_cast<int>(p - start))) {
        return false;
    }
    if (special && !(flags & LEXER_ALLOW_FLOAT_EXCEPTIONS)) {
        Error("parsed %s", result->c_str());
    }
    if (isFloat) {
        ReadFloatSuffix(result);
    } else {
        ReadIntegerSuffix(result);
    }
    return true;
}

// Digits with two or more dots, read up to p: a dotted address when addresses are allowed
// and it has exactly three dots, with an optional ":" and port.
bool vxLexer::ReadAddress(vxToken* result, const char* p, int dots) {
    const char* start = scriptPos;
    scriptPos = p;
    if (!TakeSpan(result, start, static_cast<int>(p - start))) {
        return false;
    }
    if (!(flags & LEXER_ALLOW_IP_ADDRESSES)) {
        Error("more than one dot in number");
        return false;
    }
    if (dots != 3) {
        Error("ip address should have three dots");
        return false;
    }
    result->subtype = NUMBER_IP_ADDRESS;
    if (ByteAt(p) == ':') {
        p++;
        while (IsDigit(ByteAt(p))) {
            p++;
        }
        result->subtype |= NUMBER_IP_PORT;
        const char* port = scriptPos;
        scriptPos = p;
        if (!TakeSpan(result, port, static_cast<int>(p - port))) {
            return false;
        }
    }
    return true;
}

// At the "#" of 1.#INF and its kin; returns the position after the form and its digits. The
// "#" and three bytes (four for QNAN and SNAN) are taken whether or not a form matched, but
// never past the end of the text.
const char* vxLexer::ReadSpecialFloat(vxToken* result, const char* p) {
    static const struct {
        const char* name;
        int bits;
    } forms[] = {{"INF", NUMBER_INFINITE},
                 {"IND", NUMBER_INDEFINITE},
                 {"NAN", NUMBER_NAN},
                 {"QNAN", NUMBER_NAN},
                 {"SNAN", NUMBER_NAN}};
    int take = 3;
    for (const auto& form : forms) {
        int n = 0;
        while (form.name[n] && ByteAt(p + 1 + n) == form.name[n]) {
            n++;
        }
        if (!form.name[n]) {
            result->subtype |= form.bits;
            take = n;
            break;
        }
    }
    p++;
    for (int i = 0; i < take && ByteAt(p) != 0; i++, p++) {
        if (*p == '\n') {
            line++;  // every line feed stepped over is counted
        }
    }
    while (IsDigit(ByteAt(p))) {
        p++;
    }
    return p;
}

// Up to two of l, L, u, U ("ul", "lu", "ll" and "uu" alike).
void vxLexer::ReadIntegerSuffix(vxToken* result) {
    for (int i = 0; i < 2; i++) {
        const int c = ByteAt(scriptPos);
        if (c == 'l' || c == 'L') {
            result->subtype |= NUMBER_LONG;
        } else if (c == 'u' || c == 'U') {
            result->subtype |= NUMBER_UNSIGNED;
        } else {
            return;
        }
        scriptPos++;
    }
}

void vxLexer::ReadFloatSuffix(vxToken* result) {
    const int c = ByteAt(scriptPos);
    if (c == 'f' || c == 'F') {
        result->subtype |= NUMBER_SINGLE;
        scriptPos++;
    } else if (c == 'l' || c == 'L') {
        result->subtype |= NUMBER_EXTENDED;
        scriptPos++;
    } else {
        result->subtype |= NUMBER_DOUBLE;  // also for white space, the end, or any other byte
    }
}

bool vxLexer::ReadPunctuation(vxToken* result) {
    const int i = MatchPunctuation(punctuations, punctuationTable, nextPunctuation, scriptPos, end);
    if (i < 0) {
        return false;
    }
    result->Assign(punctuations[i].text);
    scriptPos += result->Length();
    result->type = TOKEN_PUNCTUATION;
    result->subtype = punctuations[i].id;
    return true;
}

// ---- reporting ----

void vxLexer::Error(const char* fmt, ...) {
    hadError = true;
    if (flags & LEXER_NO_ERRORS) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (flags & LEXER_NO_FATAL_ERRORS) {
        vxLib::Warning("file %s, line %d: %s", fileName.c_str(), line, text);
    } else {
        vxLib::Error("file %s, line %d: %s", fileName.c_str(), line, text);
    }
}

void vxLexer::Warning(const char* fmt, ...) {
    if (flags & LEXER_NO_WARNINGS) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    vxLib::Warning("file %s, line %d: %s", fileName.c_str(), line, text);
}

// ---- white space of the last token ----

int vxLexer::GetLastWhiteSpace(vxStr& whiteSpace) const {
    whiteSpace.MakeEmpty();
    if (whiteSpaceStart && whiteSpaceEnd > whiteSpaceStart) {
        AppendGrowing(whiteSpace, whiteSpaceStart, static_cast<int>(whiteSpaceEnd - whiteSpaceStart));
    }
    return whiteSpace.Length();
}

int vxLexer::GetLastWhiteSpaceStart() const { return whiteSpaceStart ? static_cast<int>(whiteSpaceStart - buffer) : 0; }

int vxLexer::GetLastWhiteSpaceEnd() const { return whiteSpaceEnd ? static_cast<int>(whiteSpaceEnd - buffer) : 0; }
