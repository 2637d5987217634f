// The JSON reader: a recursive-descent reader over tokens, with a state per object and per
// array, and the JSON number reader that joins the tokens a number may be split into. Tokens
// come either from a vxLexer, switched to JSON's "\/" and "\u" escapes while it is read, or
// from a scanner of our own over a text in memory, which tokenizes as the lexer does and adds
// what JSON needs: the same escapes (decoded to UTF-8) and exponents written with an
// upper-case E.
#include "core/text/Json.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/lib/LibServices.h"
#include "core/math/Math.h"
#include "core/text/Lexer.h"
#include "core/text/TextScanning.h"

namespace {

struct jsonToken {
    int type = 0;              // TOKEN_*; 0 at the end of the input
    bool integer = false;      // a number without fraction or exponent
    bool ownExponent = false;  // a number carrying its own exponent, after "e" or "E"
    bool spaced = false;       // white space or a comment came before it
    const char* text = "";     // terminated for strings; other kinds may point into the input
    int length = 0;
};

bool TextIs(const jsonToken& t, const char* text) {
    const size_t n = strlen(text);
    return static_cast<size_t>(t.length) == n && memcmp(t.text, text, n) == 0;
}

bool IsPunctuation(const jsonToken& t, char c) {
    return t.type == TOKEN_PUNCTUATION && t.length == 1 && t.text[0] == c;
}

using vxTextScan::IsDigit;
using vxTextScan::IsHexDigit;
using vxTextScan::IsLetter;

// Where the reader's tokens come from. Only the token just read can be given back.
class vxJSONTokenSource {
public:
    virtual ~vxJSONTokenSource() = default;
    virtual bool Read(jsonToken& token) = 0;
    virtual void Unread() = 0;
    // Reports a formatted message as the lexer's Error does.
    virtual void Error(const char* message) = 0;
    // Whether the text of a token that is not a string stays valid after later reads.
    virtual bool KeepsText() const = 0;

    // The bytes the tree read so far holds, by the reader's count, and the most it may hold.
    int64_t held = 0;
    int64_t limit = 0;
};

void Report(vxJSONTokenSource& source, const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
void Report(vxJSONTokenSource& source, const char* fmt, ...) {
    char message[1024];
    va_list args;
    va_start(args, fmt);
    vxStr::vsnPrintf(message, sizeof(message), fmt, args);
    va_end(args);
    source.Error(message);
}

// Reports a message whose one argument is the token's text; returns false for the caller.
bool Fail(vxJSONTokenSource& source, const char* fmt, const char* text, int length) {
    char copy[1024];
    const int n = length < static_cast<int>(sizeof(copy)) - 1 ? length : static_cast<int>(sizeof(copy)) - 1;
    memcpy(copy, text, static_cast<size_t>(n));
    copy[n] = '\0';
    Report(source, fmt, copy);
    return false;
}

bool Fail(vxJSONTokenSource& source, const char* fmt, const jsonToken& t) {
    return Fail(source, fmt, t.text, t.length);
}

// ---- the memory a tree holds ----

// What the C allocator adds to every block, by our count.
const int64_t BLOCK_OVERHEAD = 16;

// The heap block of a text longer than a string's own buffer.
int64_t TextBytes(int length) { return length + 1 > vxStr::BASE_BUFFER_SIZE ? length + 1 + BLOCK_OVERHEAD : 0; }

// Counts bytes the tree takes; false, with a report, once the document's bound is passed.
bool Hold(vxJSONTokenSource& source, int64_t bytes) {
    source.held += bytes;
    if (source.held <= source.limit) {
        return true;
    }
    Report(source, "Parse JSON: the document needs more than %lld bytes of memory\n",
           static_cast<long long>(source.limit));
    return false;
}

// ---- tokens from a lexer ----

// The lexer takes JSON's escapes while the reader uses it; its flags are the caller's again
// afterwards, also when an error unwinds through the reader.
class vxJSONLexerSource : public vxJSONTokenSource {
public:
    // The tree may hold what the bound allows for the text the lexer has left.
    explicit vxJSONLexerSource(vxLexer& lexer_) : lexer(lexer_), savedFlags(lexer_.GetFlags()) {
        lexer.SetFlags(savedFlags | LEXER_JSON_ESCAPES);
        limit = vxJSONParser::MemoryBound(lexer.GetRemainingLength());
    }
    ~vxJSONLexerSource() override { lexer.SetFlags(savedFlags); }
    vxJSONLexerSource(const vxJSONLexerSource&) = delete;
    vxJSONLexerSource& operator=(const vxJSONLexerSource&) = delete;

    bool Read(jsonToken& t) override {
        const bool ok = lexer.ReadToken(&token);
        t.type = ok ? token.type : 0;
        t.integer = token.type == TOKEN_NUMBER && (token.subtype & NUMBER_INTEGER) != 0;
        // The lexer keeps a lower-case exponent inside a float's token.
        t.ownExponent = ok && token.type == TOKEN_NUMBER && !t.integer && token.Find('e') >= 0;
        t.spaced = token.whiteSpaceStart != token.whiteSpaceEnd;
        t.text = ok ? token.c_str() : "";
        t.length = ok ? token.Length() : 0;
        return ok;
    }
    void Unread() override { lexer.unreadToken(&token); }
    void Error(const char* message) override { lexer.Error("%s", message); }
    bool KeepsText() const override { return false; }

private:
    vxLexer& lexer;
    const int savedFlags;
    vxToken token;
};

// ---- tokens from a text in memory ----

// Tokenizes as the lexer does with no flags: white space is every byte from 1 to 32, comments
// are skipped, quoted texts take the lexer's escapes and join when only white space parts
// them, and punctuation is the longest text of the lexer's default table. Numbers follow
// JSON: digits with at most one dot and an optional exponent after "e" or "E".
class vxJSONTextSource : public vxJSONTokenSource {
public:
    vxJSONTextSource(const char* text, int length, const char* name_)
        : pos(text), end(text + (length > 0 && text ? length : 0)), name(name_) {
        if (!text) {
            pos = end = nullptr;
        }
    }
    ~vxJSONTextSource() override { delete[] scratch; }
    vxJSONTextSource(const vxJSONTextSource&) = delete;
    vxJSONTextSource& operator=(const vxJSONTextSource&) = delete;

    bool Read(jsonToken& t) override;
    void Unread() override { pushed = true; }
    void Error(const char* message) override { vxLib::Error("file %s, line %d: %s", name, line, message); }
    bool KeepsText() const override { return true; }
    // Also how the shared white-space scanner reports a nested comment.
    void Warning(const char* message) { vxLib::Warning("file %s, line %d: %s", name, line, message); }

private:
    int ByteAt(const char* p) const { return vxTextScan::ByteAt(p, end); }
    bool Scan(jsonToken& t);
    bool SkipWhiteSpace() { return vxTextScan::SkipWhiteSpace(pos, end, line, *this); }
    bool ScanString(jsonToken& t, int quote);
    bool ScanQuotedText(int quote);
    int JoinNextString(int quote);
    void ScanEscape();
    void ScanUnicodeEscape();
    bool ScanNumber(jsonToken& t);
    bool ScanPunctuation(jsonToken& t);
    void Keep(const char* bytes, int count);
    void KeepByte(int c);

    const char* pos;
    const char* end;
    const char* name;
    int line = 1;
    bool pushed = false;
    jsonToken last;
    char* scratch = nullptr;  // the text of the last quoted token, terminated
    int scratchLength = 0;
    int scratchSize = 0;
    vxLexer punctuation;  // answers which texts the default punctuation table holds
};

bool vxJSONTextSource::Read(jsonToken& t) {
    if (pushed) {
        pushed = false;
        t = last;
        return true;
    }
    const bool ok = Scan(last);
    t = last;
    return ok;
}

bool vxJSONTextSource::Scan(jsonToken& t) {
    t = jsonToken();
    const char* start = pos;
    if (!SkipWhiteSpace()) {
        return false;
    }
    t.spaced = pos != start;
    const int c = ByteAt(pos);
    if (IsDigit(c) || (c == '.' && IsDigit(ByteAt(pos + 1)))) {
        return ScanNumber(t);
    }
    if (c == '"' || c == '\'') {
        return ScanString(t, c);
    }
    if (IsLetter(c) || c == '_') {
        const char* p = pos + 1;
        while (IsLetter(ByteAt(p)) || IsDigit(ByteAt(p)) || ByteAt(p) == '_') {
            p++;
        }
        t.type = TOKEN_NAME;
        t.text = pos;
        t.length = static_cast<int>(p - pos);
        pos = p;
        return true;
    }
    if (!ScanPunctuation(t)) {
        char message[64];
        snprintf(message, sizeof(message), "unknown punctuation %c", c);
        Error(message);
        return false;
    }
    return true;
}

bool vxJSONTextSource::ScanString(jsonToken& t, int quote) {
    t.type = quote == '"' ? TOKEN_STRING : TOKEN_LITERAL;
    pos++;
    scratchLength = 0;
    for (;;) {
        if (!ScanQuotedText(quote)) {
            return false;
        }
        const int joined = JoinNextString(quote);
        if (joined == 0) {
            break;
        }
    }
    Keep("", 0);  // makes room for the terminator
    scratch[scratchLength] = '\0';
    t.text = scratch;
    t.length = scratchLength;
    if (t.type == TOKEN_LITERAL && t.length != 1) {
        Warning("literal is not one character long");
    }
    return true;
}

// Takes the bytes up to the closing quote, which is stepped over.
bool vxJSONTextSource::ScanQuotedText(int quote) {
    for (;;) {
        const char* run = pos;
        const int c = vxTextScan::SkipQuotedRun(pos, end, quote, true);
        Keep(run, static_cast<int>(pos - run));
        if (c == quote) {
            pos++;
            return true;
        }
        if (c == '\\') {
            ScanEscape();
        } else if (c == 0) {
            Error("missing trailing quote");
            return false;
        } else {
            Error("newline inside string");
            return false;
        }
    }
}

// After a closing quote: 1 when another quoted text follows past white space only (its
// quote stepped over), else 0 with the read position left after the closing quote.
int vxJSONTextSource::JoinNextString(int quote) {
    const char* savedPos = pos;
    const int savedLine = line;
    if (SkipWhiteSpace() && ByteAt(pos) == quote) {
        pos++;
        return 1;
    }
    pos = savedPos;
    line = savedLine;
    return 0;
}

// At a backslash inside quotes: the lexer's escapes, and JSON's "\/" and "\u".
void vxJSONTextSource::ScanEscape() {
    pos++;
    const int c = ByteAt(pos);
    if (c == 'u') {
        ScanUnicodeEscape();
        return;
    }
    if (c == 'x' || IsDigit(c)) {
        int value = vxTextScan::ScanNumericEscape(pos, end);
        if (value > 255) {
            Warning("too large value in escape character");
            value = 255;
        }
        KeepByte(value);
        return;
    }
    const int value = c == '/' ? c : vxTextScan::NamedEscapeValue(c);
    if (value < 0) {
        Error("unknown escape char");
        return;  // the character stays in the input as an ordinary one
    }
    pos++;
    KeepByte(value);
}

// At the "u" of "\uXXXX", decoded to UTF-8.
void vxJSONTextSource::ScanUnicodeEscape() {
    const int codePoint = vxTextScan::ScanUnicodeEscape(pos, end);
    if (codePoint < 0) {
        Error("\\u must be followed by four hexadecimal digits");
        return;
    }
    char bytes[4];
    Keep(bytes, vxTextScan::EncodeUTF8(static_cast<unsigned int>(codePoint), bytes));
}

// Digits with at most one dot, then an exponent when "e" or "E" is followed by digits (with
// an optional sign). Signs before numbers are punctuation tokens of their own.
bool vxJSONTextSource::ScanNumber(jsonToken& t) {
    const char* p = pos;
    int dots = 0;
    while (IsDigit(ByteAt(p)) || ByteAt(p) == '.') {
        dots += ByteAt(p) == '.';
        p++;
    }
    t.type = TOKEN_NUMBER;
    t.text = pos;
    if (dots > 1) {
        t.length = static_cast<int>(p - pos);
        pos = p;
        Error("more than one dot in number");
        return false;
    }
    t.integer = dots == 0;
    const int e = ByteAt(p);
    if (e == 'e' || e == 'E') {
        const char* q = p + 1;
        if (ByteAt(q) == '+' || ByteAt(q) == '-') {
            q++;
        }
        if (IsDigit(ByteAt(q))) {
            while (IsDigit(ByteAt(q))) {
                q++;
            }
            p = q;
            t.integer = false;
            t.ownExponent = true;
        }
    }
    t.length = static_cast<int>(p - pos);
    pos = p;
    return true;
}

// The longest text of the lexer's default table that the input begins with.
bool vxJSONTextSource::ScanPunctuation(jsonToken& t) {
    const int c = ByteAt(pos);
    int length = 0;
    const int next = ByteAt(pos + 1);
    if (c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || (c == ':' && next != ':') ||
        (c == '-' && next != '=' && next != '-' && next != '>')) {
        length = 1;  // the frequent ones, which no longer text begins with here
    } else {
        for (int n = 3; n >= 1 && length == 0; n--) {
            char text[4] = {0, 0, 0, 0};
            bool whole = true;
            for (int i = 0; i < n; i++) {
                text[i] = static_cast<char>(ByteAt(pos + i));
                whole = whole && text[i] != 0;
            }
            if (whole && punctuation.GetPunctuationId(text) != 0) {
                length = n;
            }
        }
        if (length == 0) {
            return false;
        }
    }
    t.type = TOKEN_PUNCTUATION;
    t.text = pos;
    t.length = length;
    pos += length;
    return true;
}

void vxJSONTextSource::Keep(const char* bytes, int count) {
    if (scratchLength + count + 1 > scratchSize) {
        int size = scratchSize > 0 ? scratchSize : 256;
        while (size < scratchLength + count + 1) {
            size *= 2;
        }
        char* grown = new char[size];
        if (scratchLength > 0) {
            memcpy(grown, scratch, static_cast<size_t>(scratchLength));
        }
        delete[] scratch;
        scratch = grown;
        scratchSize = size;
    }
    if (count > 0) {
        memcpy(scratch + scratchLength, bytes, static_cast<size_t>(count));
        scratchLength += count;
    }
}

void vxJSONTextSource::KeepByte(int c) {
    const char b = static_cast<char>(c);
    Keep(&b, 1);
}

// ---- numbers ----

// The text of a number as its tokens are joined; short ones stay off the heap.
class vxJSONNumberText {
public:
    void Append(const char* bytes, int count) {
        if (!heap && length + count < static_cast<int>(sizeof(inline_))) {
            memcpy(inline_ + length, bytes, static_cast<size_t>(count));
            length += count;
            inline_[length] = '\0';
            return;
        }
        if (!heap) {
            heap = true;
            big = inline_;
        }
        for (int i = 0; i < count; i++) {
            big.Append(bytes[i]);
        }
        length += count;
    }
    const char* c_str() const { return heap ? big.c_str() : inline_; }
    int Length() const { return length; }

private:
    char inline_[64] = {0};
    int length = 0;
    bool heap = false;
    vxStr big;
};

const float floatPowersOf10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
const double doublePowersOf10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The float nearest to m * 10^exp10 when one rounding step is enough to find it: both factors
// are exact and the one multiplication or division is correctly rounded. In double precision
// the second rounding to float is trusted only away from the midpoints between floats.
bool ExactDecimalToFloat(uint64_t m, int exp10, bool negative, float* out) {
    float f;
    if (m == 0) {
        f = 0.0f;
    } else if (m <= (1u << 24) && exp10 >= -10 && exp10 <= 10) {
        const float fm = static_cast<float>(m);
        f = exp10 < 0 ? fm / floatPowersOf10[-exp10] : fm * floatPowersOf10[exp10];
    } else if (m < (static_cast<uint64_t>(1) << 53) && exp10 >= -22 && exp10 <= 22) {
        const double dm = static_cast<double>(m);
        const double d = exp10 < 0 ? dm / doublePowersOf10[-exp10] : dm * doublePowersOf10[exp10];
        f = static_cast<float>(d);
        if (!std::isfinite(f) || f == 0.0f) {
            return false;
        }
        const double fd = f;
        const double below = (fd + static_cast<double>(std::nextafterf(f, 0.0f))) * 0.5;
        const double above = (fd + static_cast<double>(std::nextafterf(f, HUGE_VALF))) * 0.5;
        const double slack = (std::nextafter(d, HUGE_VAL) - d) * 2.0;
        if (d - below <= slack || above - d <= slack) {
            return false;
        }
    } else {
        return false;
    }
    *out = negative ? -f : f;
    return true;
}

// A well-formed decimal text (-?digits[.digits][(e|E)[+-]digits]) converted as the C library
// converts it, or false when the text is another shape or needs the library's full method.
bool SimpleTextToFloat(const char* s, float* out) {
    const bool negative = *s == '-';
    s += negative;
    uint64_t m = 0;
    int digits = 0;
    int exp10 = 0;
    bool any = false;
    for (; IsDigit(*s); s++) {
        any = true;
        if (m == 0 && *s == '0') {
            continue;
        }
        if (digits == 19) {
            return false;
        }
        m = m * 10 + static_cast<uint64_t>(*s - '0');
        digits++;
    }
    if (*s == '.') {
        for (s++; IsDigit(*s); s++) {
            any = true;
            if (m == 0 && *s == '0') {
                exp10--;
                continue;
            }
            if (digits == 19) {
                return false;
            }
            m = m * 10 + static_cast<uint64_t>(*s - '0');
            digits++;
            exp10--;
        }
    }
    if (!any) {
        return false;
    }
    if (*s == 'e' || *s == 'E') {
        s++;
        const bool negativeExponent = *s == '-';
        if (*s == '-' || *s == '+') {
            s++;
        }
        if (!IsDigit(*s)) {
            return false;
        }
        int e = 0;
        for (; IsDigit(*s); s++) {
            if (e > 1000) {
                return false;
            }
            e = e * 10 + (*s - '0');
        }
        exp10 += negativeExponent ? -e : e;
    }
    return *s == '\0' && ExactDecimalToFloat(m, exp10, negative, out);
}

// -?digits with at most nine of them always fits an int.
bool SimpleTextToInt(const char* s, int* out) {
    const bool negative = *s == '-';
    s += negative;
    int value = 0;
    int digits = 0;
    for (; IsDigit(*s); s++, digits++) {
        if (digits == 9) {
            return false;
        }
        value = value * 10 + (*s - '0');
    }
    if (digits == 0 || *s != '\0') {
        return false;
    }
    *out = negative ? -value : value;
    return true;
}

bool AllDigits(const jsonToken& t) {
    for (int i = 0; i < t.length; i++) {
        if (!IsDigit(static_cast<unsigned char>(t.text[i]))) {
            return false;
        }
    }
    return t.length > 0;
}

// A name that is an exponent marker: "e" or "E", possibly with the exponent's digits, which
// the lexer reads as one name (1E5 gives the number 1 and the name E5).
bool IsExponentName(const jsonToken& t) {
    if ((t.type != TOKEN_NAME && t.type != TOKEN_LITERAL) || t.length < 1 || (t.text[0] | 0x20) != 'e') {
        return false;
    }
    for (int i = 1; i < t.length; i++) {
        if (!IsDigit(static_cast<unsigned char>(t.text[i]))) {
            return false;
        }
    }
    return true;
}

// What the number reader has seen of a number, and the text joined from its tokens.
struct vxJSONNumberState {
    vxJSONNumberText text;
    bool mantissa = false;
    bool leadingMinus = false;
    bool marker = false;  // "e" or "E"
    bool exponentSign = false;
    bool exponent = false;  // the exponent's digits
    bool isFloat = false;
};

// What one token does to the number: joins it, ends it (the token is given back), or breaks it
// (reported).
enum numberStep_t { NUMBER_STEP_TAKEN, NUMBER_STEP_ENDED, NUMBER_STEP_FAILED };

const char* const numberExpected = "Parse JSONNumber: Except number value\n";
const char* const exponentExpected = "Parse JSONNumber: Except E number value\n";

numberStep_t StepFailed(vxJSONTokenSource& source, const char* message) {
    Report(source, "%s", message);
    return NUMBER_STEP_FAILED;
}

numberStep_t TakeMantissa(vxJSONNumberState& n, const jsonToken& t) {
    if (n.mantissa) {
        return NUMBER_STEP_ENDED;
    }
    n.isFloat = !t.integer;
    n.text.Append(t.text, t.length);
    n.mantissa = true;
    if (t.ownExponent) {
        n.marker = n.exponent = n.isFloat = true;
    }
    return NUMBER_STEP_TAKEN;
}

// The exponent's digits. The lexer reads 09 as 0 and 9, so digits that follow the exponent
// without a blank continue it.
numberStep_t TakeExponentDigits(vxJSONTokenSource& source, vxJSONNumberState& n, const jsonToken& t) {
    if (n.exponent && !(t.integer && !t.spaced && AllDigits(t))) {
        return NUMBER_STEP_ENDED;
    }
    if (!t.integer || !AllDigits(t)) {
        return StepFailed(source, exponentExpected);
    }
    n.text.Append(t.text, t.length);
    n.exponent = true;
    return NUMBER_STEP_TAKEN;
}

// "e" or "E", possibly with the exponent's digits in the same name.
numberStep_t TakeExponentMarker(vxJSONTokenSource& source, vxJSONNumberState& n, const jsonToken& t) {
    if (n.marker) {
        return n.exponent ? NUMBER_STEP_ENDED : StepFailed(source, exponentExpected);
    }
    if (!n.mantissa) {
        return StepFailed(source, numberExpected);
    }
    n.text.Append(t.text, t.length);
    n.marker = n.isFloat = true;
    n.exponent = t.length > 1;
    return NUMBER_STEP_TAKEN;
}

numberStep_t TakeLeadingMinus(vxJSONTokenSource& source, vxJSONNumberState& n) {
    if (n.mantissa) {
        return NUMBER_STEP_ENDED;
    }
    if (n.leadingMinus) {
        return StepFailed(source, numberExpected);
    }
    n.text.Append("-", 1);
    n.leadingMinus = true;
    return NUMBER_STEP_TAKEN;
}

numberStep_t TakeExponentSign(vxJSONTokenSource& source, vxJSONNumberState& n, const jsonToken& t) {
    if (n.exponent) {
        return NUMBER_STEP_ENDED;
    }
    if (n.exponentSign) {
        return StepFailed(source, exponentExpected);
    }
    n.text.Append(t.text, 1);
    n.exponentSign = true;
    return NUMBER_STEP_TAKEN;
}

numberStep_t TakeNumberToken(vxJSONTokenSource& source, vxJSONNumberState& n, const jsonToken& t) {
    if (t.type == TOKEN_NUMBER) {
        return n.marker ? TakeExponentDigits(source, n, t) : TakeMantissa(n, t);
    }
    if (IsExponentName(t)) {
        return TakeExponentMarker(source, n, t);
    }
    if (IsPunctuation(t, '-') && !n.marker) {
        return TakeLeadingMinus(source, n);
    }
    if ((IsPunctuation(t, '-') || IsPunctuation(t, '+')) && n.marker) {
        return TakeExponentSign(source, n, t);
    }
    return NUMBER_STEP_ENDED;
}

// The text of a complete number into the value: an exponent keeps its form, so the writer
// prints the number back as it was given.
bool ConvertNumber(vxJSONTokenSource& source, const vxJSONNumberState& n, vxJSONValue& target) {
    const char* text = n.text.c_str();
    vxJSONNumber number;
    if (n.marker || n.isFloat) {
        float f = 0.0f;
        if (!SimpleTextToFloat(text, &f) && sscanf(text, n.marker ? "%e" : "%f", &f) != 1) {
            return Fail(source,
                        n.marker ? "Parse JSONNumber: Parse E float number error '%s'\n"
                                 : "Parse JSONNumber: Parse float number error '%s'\n",
                        text, n.text.Length());
        }
        number = vxJSONNumber{n.marker ? JSON_NUMBER_EXPONENT : JSON_NUMBER_FRACTION, f, vxMath::FloatToIntSat(f)};
    } else {
        int i = 0;
        if (!SimpleTextToInt(text, &i) && sscanf(text, "%d", &i) != 1) {
            return Fail(source, "Parse JSONNumber: Parse integer number error '%s'\n", text, n.text.Length());
        }
        number = vxJSONNumber{JSON_NUMBER_INTEGER, static_cast<float>(i), i};
    }
    target.type = JSON_NUMBER;
    target.payload.number = number;
    return true;
}

// A number may come as several tokens (-1.5E-3 is "-", 1.5, E, "-" and 3): they are joined
// until a token ends the number, which is given back.
bool ReadNumber(vxJSONTokenSource& source, vxJSONValue& target) {
    vxJSONNumberState n;
    bool giveBack = false;
    jsonToken t;
    while (source.Read(t)) {
        const numberStep_t step = TakeNumberToken(source, n, t);
        if (step == NUMBER_STEP_FAILED) {
            return false;
        }
        if (step == NUMBER_STEP_ENDED) {
            giveBack = true;
            break;
        }
    }
    if (!n.mantissa) {
        Report(source, "%s", numberExpected);
        return false;
    }
    if (n.marker && !n.exponent) {
        Report(source, "%s", exponentExpected);
        return false;
    }
    if (!ConvertNumber(source, n, target)) {
        return false;
    }
    if (giveBack) {
        source.Unread();
    }
    return true;
}

// ---- values, objects and arrays ----

// Owns a container while it is being read, so a failure or a drop error thrown by an error
// report frees it with every member read so far.
class vxJSONContainerGuard {
public:
    explicit vxJSONContainerGuard(const vxJSONValue& value_) : value(value_) {}
    ~vxJSONContainerGuard() { value.FreeData(); }
    vxJSONValue Release() {
        const vxJSONValue kept = value;
        value.type = JSON_NULL;
        return kept;
    }
    vxJSONContainerGuard(const vxJSONContainerGuard&) = delete;
    vxJSONContainerGuard& operator=(const vxJSONContainerGuard&) = delete;

private:
    vxJSONValue value;
};

bool ReadObject(vxJSONTokenSource& source, vxJSONValue& target, int depth);
bool ReadArray(vxJSONTokenSource& source, vxJSONValue& target, int depth);

void ReportTooDeep(vxJSONTokenSource& source) {
    Report(source, "Parse JSON: nesting deeper than %d levels\n", vxJSONParser::MAX_DEPTH);
}

bool MakeString(vxJSONTokenSource& source, vxJSONValue& target, const jsonToken& t) {
    if (!Hold(source, static_cast<int64_t>(sizeof(vxStr)) + BLOCK_OVERHEAD + TextBytes(t.length))) {
        return false;
    }
    vxStr* text = new vxStr;
    text->Reserve(t.length + 1, false);
    if (!memchr(t.text, 0, static_cast<size_t>(t.length))) {
        text->Assign(t.text);
    } else {
        for (int i = 0; i < t.length; i++) {
            text->Append(t.text[i]);
        }
    }
    target.type = JSON_STRING;
    target.payload.string = text;
    return true;
}

// A value inside a container at the given depth (0 when read on its own).
bool ReadValue(vxJSONTokenSource& source, vxJSONValue& target, int depth) {
    jsonToken t;
    if (!source.Read(t)) {
        Report(source, "Parse JSONValue: Except any value\n");
        return false;
    }
    switch (t.type) {
        case TOKEN_STRING: return MakeString(source, target, t);
        case TOKEN_NAME:
        case TOKEN_LITERAL:
            if (TextIs(t, "true") || TextIs(t, "false")) {
                target.type = JSON_BOOL;
                target.payload.boolean = TextIs(t, "true") ? 1 : 0;
                return true;
            }
            if (TextIs(t, "null")) {
                target.type = JSON_NULL;
                target.payload.boolean = 0;
                return true;
            }
            return Fail(source, "Parse JSONValue: Unexpect literal token '%s'\n", t);
        case TOKEN_NUMBER: source.Unread(); return ReadNumber(source, target);
        case TOKEN_PUNCTUATION:
            if (IsPunctuation(t, '[') || IsPunctuation(t, '{')) {
                if (depth >= vxJSONParser::MAX_DEPTH) {
                    ReportTooDeep(source);
                    return false;
                }
                return IsPunctuation(t, '[') ? ReadArray(source, target, depth + 1)
                                             : ReadObject(source, target, depth + 1);
            }
            if (IsPunctuation(t, '-')) {
                source.Unread();
                return ReadNumber(source, target);
            }
            return Fail(source, "Parse JSONValue: Unexpect punctuation token '%s'\n", t);
        default: return Fail(source, "Parse JSONValue: Unexpect other type token: %s\n", t);
    }
}

enum { EXPECT_KEY, EXPECT_COLON, EXPECT_COMMA };

bool FailObject(vxJSONTokenSource& source, int state, const jsonToken& t) {
    if (state == EXPECT_KEY) {
        return Fail(source, "Parse JSONObject: Expect name string but found '%s'\n", t);
    }
    if (state == EXPECT_COLON) {
        return Fail(source, "Parse JSONObject: Expect ':' but found '%s'\n", t);
    }
    return Fail(source, "Parse JSONObject: Expect ',' or '}' but found '%s'\n", t);
}

// Lists double while they are read and take the granularity of 16 again at the end, which
// gives the same list as growing by 16 each time without copying it over and over.
template <class T>
void MakeRoomFor(vxList<T>& list, bool& grew) {
    if (list.Num() == list.NumAllocated() && list.Num() >= 64) {
        list.SetGranularity(list.Num());
        grew = true;
    }
}

// A member: its node, its key there and in the key list (with the list's reserve), and its
// share of the chains.
int64_t MemberBytes(int keyLength) {
    return static_cast<int64_t>(sizeof(vxJSONNode)) + BLOCK_OVERHEAD + 2 * TextBytes(keyLength) +
           2 * static_cast<int64_t>(sizeof(vxStr)) + 2 * static_cast<int64_t>(sizeof(vxJSONNode*));
}

// After the "{".
bool ReadObject(vxJSONTokenSource& source, vxJSONValue& target, int depth) {
    if (!Hold(source, static_cast<int64_t>(sizeof(vxJSONObject)) + BLOCK_OVERHEAD)) {
        return false;
    }
    vxJSONValue building;
    building.type = JSON_OBJECT;
    building.payload.object = new vxJSONObject;
    vxJSONContainerGuard guard(building);
    vxJSONObject& object = *building.payload.object;

    jsonToken t;
    int state = EXPECT_KEY;
    vxJSONValue* slot = nullptr;
    bool grew = false;
    for (;;) {
        if (!source.Read(t)) {
            return FailObject(source, state, t);
        }
        if (t.type == TOKEN_STRING) {
            if (state != EXPECT_KEY) {
                return FailObject(source, state, t);
            }
            MakeRoomFor(object.keys, grew);
            bool existed;
            slot = &object.FindOrAdd(t.text, &existed);
            if (existed) {
                slot->Clear();  // the value read next replaces it; the key keeps its place
            } else if (!Hold(source, MemberBytes(t.length))) {
                return false;
            }
            state = EXPECT_COLON;
        } else if (IsPunctuation(t, ':')) {
            if (state != EXPECT_COLON) {
                return FailObject(source, state, t);
            }
            if (!ReadValue(source, *slot, depth)) {
                Report(source, "Parse JSONObject: Expect value but found '%s'\n", ":");
                return false;
            }
            state = EXPECT_COMMA;
        } else if (IsPunctuation(t, ',')) {
            if (state != EXPECT_COMMA) {
                return FailObject(source, state, t);
            }
            state = EXPECT_KEY;
        } else if (IsPunctuation(t, '}')) {
            if (state == EXPECT_COLON) {
                return FailObject(source, state, t);
            }
            if (grew) {
                object.keys.SetGranularity(16);
            }
            if (!Hold(source, (object.keys.NumAllocated() - object.keys.Num()) * static_cast<int64_t>(sizeof(vxStr)))) {
                return false;
            }
            target = guard.Release();
            return true;
        } else {
            return FailObject(source, state, t);
        }
    }
}

// After the "[".
bool ReadArray(vxJSONTokenSource& source, vxJSONValue& target, int depth) {
    if (!Hold(source, static_cast<int64_t>(sizeof(vxList<vxJSONValue>)) + BLOCK_OVERHEAD)) {
        return false;
    }
    vxJSONValue building;
    building.type = JSON_ARRAY;
    building.payload.array = new vxList<vxJSONValue>(16);
    vxJSONContainerGuard guard(building);
    vxList<vxJSONValue>& elements = *building.payload.array;

    jsonToken t;
    bool expectValue = true;
    bool grew = false;
    vxStr startText;
    for (;;) {
        if (!source.Read(t)) {
            return Fail(source,
                        expectValue ? "Parse JSONArray: Expect value but found '%s'\n"
                                    : "Parse JSONArray: Expect ',' or ']' but found '%s'\n",
                        t);
        }
        if (IsPunctuation(t, ',')) {
            if (expectValue) {
                return Fail(source, "Parse JSONArray: Expect value but found '%s'\n", t);
            }
            expectValue = true;
        } else if (IsPunctuation(t, ']')) {
            if (grew) {
                elements.SetGranularity(16);
            }
            const int64_t unused = elements.NumAllocated() - elements.Num();
            if (!Hold(source, unused * static_cast<int64_t>(sizeof(vxJSONValue)))) {
                return false;
            }
            target = guard.Release();
            return true;
        } else if (t.type != TOKEN_PUNCTUATION || IsPunctuation(t, '{') || IsPunctuation(t, '[') ||
                   IsPunctuation(t, '-')) {
            if (!expectValue) {
                return Fail(source, "Parse JSONArray: Expect ',' or ']' but found '%s'\n", t);
            }
            // Kept for the report in case reading the element overwrites the token.
            const bool keepText = !source.KeepsText() && t.type != TOKEN_STRING;
            if (keepText) {
                startText = t.text;
            }
            const char* start = t.text;
            const int startLength = t.length;
            // The element and the list's reserve behind it.
            if (!Hold(source, 2 * static_cast<int64_t>(sizeof(vxJSONValue)))) {
                return false;
            }
            MakeRoomFor(elements, grew);
            elements.Append(vxJSONValue());
            source.Unread();
            if (!ReadValue(source, elements[elements.Num() - 1], depth)) {
                if (keepText) {
                    return Fail(source, "Parse JSONArray: Expect value but found '%s'\n", startText.c_str(),
                                startText.Length());
                }
                return Fail(source, "Parse JSONArray: Expect value but found '%s'\n", start, startLength);
            }
            expectValue = false;
        }
        // any other punctuation is passed over
    }
}

bool ReadRoot(vxJSONTokenSource& source, vxJSONValue& target) {
    jsonToken t;
    if (!source.Read(t)) {
        return false;
    }
    // Only the text counts here, not the token type.
    if (TextIs(t, "{")) {
        return ReadObject(source, target, 1);
    }
    if (TextIs(t, "[")) {
        return ReadArray(source, target, 1);
    }
    return Fail(source, "Parse JSON: root must be object or array, but found '%s'\n", t);
}

// Frees a buffer of the file system however the reading ends.
class vxJSONFileBuffer {
public:
    explicit vxJSONFileBuffer(void* data_) : data(data_) {}
    ~vxJSONFileBuffer() { vxLib::fileSystem->FreeFile(data); }
    vxJSONFileBuffer(const vxJSONFileBuffer&) = delete;
    vxJSONFileBuffer& operator=(const vxJSONFileBuffer&) = delete;

private:
    void* data;
};

}  // namespace

int64_t vxJSONParser::MemoryBound(int64_t textLength) {
    return MAX_BYTES_BESIDES_TEXT + MAX_BYTES_PER_TEXT_BYTE * (textLength > 0 ? textLength : 0);
}

bool vxJSONParser::Parse(vxJSONValue& target, vxLexer& lexer) {
    vxJSONLexerSource source(lexer);
    return ReadRoot(source, target);
}

bool vxJSONParser::ParseText(vxJSONValue& target, const char* text, int length) {
    return ParseTextWithin(target, text, length, MemoryBound(length));
}

bool vxJSONParser::ParseTextWithin(vxJSONValue& target, const char* text, int length, int64_t maxBytes) {
    vxJSONTextSource source(text, length, "<implicit json file>");
    source.limit = maxBytes;
    return ReadRoot(source, target);
}

// Read through the file system as the lexer's LoadFile does, then scanned in memory.
bool vxJSONParser::ParseFile(vxJSONValue& target, const char* fileName) {
    if (!fileName || !fileName[0] || !vxLib::fileSystem) {
        return false;
    }
    void* data = nullptr;
    const int size = vxLib::fileSystem->ReadFile(fileName, &data, nullptr);
    if (size < 0 || !data) {
        return false;
    }
    vxJSONFileBuffer owner(data);
    vxJSONTextSource source(static_cast<const char*>(data), size, fileName);
    source.limit = MemoryBound(size);
    return ReadRoot(source, target);
}

// The opening bracket's check only reports; reading goes on as after one.
bool vxJSONParser::ParseObject(vxJSONValue& target, vxLexer& lexer) {
    lexer.ExpectTokenString("{");
    vxJSONLexerSource source(lexer);
    return ReadObject(source, target, 1);
}

bool vxJSONParser::ParseArray(vxJSONValue& target, vxLexer& lexer) {
    lexer.ExpectTokenString("[");
    vxJSONLexerSource source(lexer);
    return ReadArray(source, target, 1);
}

bool vxJSONParser::ParseValue(vxJSONValue& target, vxLexer& lexer) {
    vxJSONLexerSource source(lexer);
    return ReadValue(source, target, 0);
}

bool ParseJSONNumber(vxJSONValue& value, vxLexer& lexer) {
    vxJSONLexerSource source(lexer);
    return ReadNumber(source, value);
}
