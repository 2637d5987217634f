// vxStr storage, assignment, search, editing, comparison and formatting, the rotating
// buffers for temporary texts, and the colour-escape, number and string-list operations.
// Paths are in StrPath.cpp, UTF-8 in StrUtf8.cpp.
#include "core/lib/Str.h"

#include <locale.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/lib/Color.h"
#include "core/lib/List.h"
#include "core/lib/Str_Private.h"

namespace {

using namespace vxStrPrivate;

const int TEMP_TEXT_SIZE = 16384;
const int TEMP_TEXT_COUNT = 4;  // must stay a power of two for the index mask
// The size of a local buffer in snPrintf and FormatV, so each call of either takes 32000 bytes of
// the calling thread's stack.
const int FORMAT_BUFFER_SIZE = 32000;

// Case-insensitive match as the searches and filters define it: upper-case forms equal.
inline bool CharsMatch(byte a, byte b, bool caseSensitive) {
    return caseSensitive ? a == b : ToUpperAscii(a) == ToUpperAscii(b);
}

// The tests run left to right, so p[1] is read only after a '^' and never past the terminator. A
// '^' before a space or at the end of the text counts as an ordinary character.
inline bool IsColorEscapeAt(const byte* p) { return p[0] == '^' && p[1] != '\0' && p[1] != ' '; }

bool HasPathSeparator(const byte* text) {
    for (; *text; text++) {
        if (IsPathSeparator(*text)) {
            return true;
        }
    }
    return false;
}

// Cuts trailing '0's and then trailing '.'s of a fixed-point number text ending at n.
int CutTrailingZeros(char* text, int n) {
    // Zeros go first, then the point they uncover: "2.500" becomes "2.5", and "3.000" becomes "3."
    // and then "3". A text without a point would lose real digits ("100" would become "1"), so
    // callers pass only texts printed with decimals.
    while (n > 0 && text[n - 1] == '0') {
        n--;
    }
    while (n > 0 && text[n - 1] == '.') {
        n--;
    }
    text[n] = '\0';
    return n;
}

// Each thread rotates its own buffers: a text formatted on one thread stays valid however much
// another thread prints.
thread_local char tempTextRing[TEMP_TEXT_COUNT][TEMP_TEXT_SIZE];
// Starts at zero in each thread, so a new thread begins with its first buffer.
thread_local int tempTextIndex;
thread_local char floatTextRing[TEMP_TEXT_COUNT][TEMP_TEXT_SIZE];
thread_local int floatTextIndex;

// Hands out the buffers in turn: index 3 plus 1 is 4, and 4 & 3 is 0. A buffer is handed out again
// on the fourth call after its own, so a caller may hold at most the last four texts of one ring.
char* NextRingBuffer(char ring[][TEMP_TEXT_SIZE], int& index) {
    char* buffer = ring[index];
    index = (index + 1) & (TEMP_TEXT_COUNT - 1);
    return buffer;
}

}  // namespace

// ---- construction and storage ----

vxStr::vxStr() { Init(); }

vxStr::vxStr(const char* text) {
    // Init has to come first, since Reserve and ReAllocate read data, length and allocated. A null
    // text leaves the string as Init made it.
    Init();
    if (text) {
        const int l = static_cast<int>(strlen(text));
        Reserve(l + 1);
        memcpy(data, text, l + 1);
        length = l;
    }
}

vxStr::vxStr(const vxStr& other) {
    Init();
    const int l = other.length;
    Reserve(l + 1);
    // Copied by length, not up to a terminator, so a zero byte inside the text is kept.
    memcpy(data, other.data, l);
    data[l] = '\0';
    length = l;
}

vxStr::vxStr(int value) {
    Init();
    char text[64];
    snprintf(text, sizeof(text), "%d", value);
    Assign(text);
}

vxStr::vxStr(float value) {
    Init();
    char text[64];
    const int n = snPrintf(text, sizeof(text), "%f", value);
    // On overflow snPrintf returns the buffer size, not the last index, so n is brought back to 63
    // before it is used as the end of the text.
    CutTrailingZeros(text, n < static_cast<int>(sizeof(text)) ? n : static_cast<int>(sizeof(text)) - 1);
    Assign(text);
}

vxStr::vxStr(bool value) {
    Init();
    Assign(value ? "1" : "0");
}

// Moves the text to a new heap block of at least amount bytes, terminator included. With keepOld
// false the new block is uninitialised while length still has its old value, so the caller must
// write text, terminator and length before anything reads the string.
void vxStr::ReAllocate(int amount, bool keepOld) {
    // The block always holds the current text, so a short amount can never cut below it.
    if (amount < length + 1) {
        amount = length + 1;
    }
    // Rounds up to a multiple of GRANULARITY, which must be a power of two for the mask to work.
    // With a granularity of 32, an amount of 33 would give 64.
    const int newSize = (amount + GRANULARITY - 1) & ~(GRANULARITY - 1);
    // The new block is made before any member changes, so the old text is still there to copy, and
    // the string is unchanged if new throws.
    char* newBuffer = new char[newSize];
    if (keepOld && data) {
        memcpy(newBuffer, data, length);
        newBuffer[length] = '\0';
    }
    // baseBuffer is part of the object and not a heap block, so it must not reach delete[].
    if (data != baseBuffer) {
        delete[] data;
    }
    data = newBuffer;
    allocated = newSize;
}

// Resets only the pointer: length and allocated still describe the released block. Clear therefore
// runs Init straight afterwards.
void vxStr::FreeData() {
    if (data != baseBuffer) {
        delete[] data;
        data = baseBuffer;
    }
}

void vxStr::Clear() {
    FreeData();
    Init();
}

// Keeps the current block, so a string that is refilled in a loop doesn't allocate again each
// time; Clear is the one that gives the block back.
void vxStr::MakeEmpty() {
    data[0] = '\0';
    length = 0;
}

// ---- assignment and appending ----

vxStr& vxStr::operator=(const vxStr& other) {
    // Without this test a self-assignment would hand memcpy the same memory as source and target.
    if (&other == this) {
        return *this;
    }
    const int l = other.length;
    if (l + 1 > allocated) {
        // The old text is about to be overwritten, so it isn't carried over to the new block.
        ReAllocate(l + 1, false);
    }
    memcpy(data, other.data, l);
    data[l] = '\0';
    length = l;
    return *this;
}

// Accepts null, which empties the string, and a pointer into this string's own text.
void vxStr::Assign(const char* text) {
    if (!text) {
        MakeEmpty();
        return;
    }
    if (text == data) {
        return;
    }
    if (IsOwnText(text)) {
        // A tail of this string: move it down in place, no allocation.
        const int offset = static_cast<int>(text - data);
        // Source and target overlap, hence memmove; the extra 1 takes the terminator along. With
        // "hello" and text at data + 2, offset is 2, four bytes move and the string becomes "llo"
        // with length 3.
        memmove(data, text, length - offset + 1);
        length -= offset;
        return;
    }
    const int l = static_cast<int>(strlen(text));
    if (l + 1 > allocated) {
        ReAllocate(l + 1, false);
    }
    memcpy(data, text, l + 1);
    length = l;
}

vxStr& vxStr::operator+=(const char* text) {
    if (!text) {
        return *this;
    }
    // Growth releases the old block, so a text inside this string is found again by offset.
    const bool own = IsOwnText(text);
    const int offset = own ? static_cast<int>(text - data) : 0;
    const int l = static_cast<int>(strlen(text));
    const int n = length + l;
    Reserve(n + 1);
    if (own) {
        text = data + offset;
    }
    // Copies l bytes without the terminator. When a string is appended to itself, its terminator
    // lies at data + length, just where the copy begins, so copying it too would make source and
    // target overlap. The terminator is written separately below.
    memcpy(data + length, text, l);
    data[n] = '\0';
    length = n;
    return *this;
}

void vxStr::AppendStr(const vxStr& other) {
    // Also works when other is this string: l and n are taken before length changes, and
    // other.data is read after Reserve, so it already points to the new block.
    const int l = other.length;
    const int n = length + l;
    Reserve(n + 1);
    memcpy(data + length, other.data, l);
    data[n] = '\0';
    length = n;
}

void vxStr::Append(char c) {
    Reserve(length + 2);
    data[length] = c;
    length++;
    data[length] = '\0';
}

// Takes exactly count bytes without looking for a terminator, so the caller must keep count within
// the text. As in operator+=, a source inside this string is found again by offset after growth.
void vxStr::Append(const char* text, int count) {
    if (!text || count <= 0) {
        return;
    }
    const bool own = IsOwnText(text);
    const int offset = own ? static_cast<int>(text - data) : 0;
    const int n = length + count;
    Reserve(n + 1);
    if (own) {
        text = data + offset;
    }
    memcpy(data + length, text, count);
    data[n] = '\0';
    length = n;
}

// An index outside the text is moved to the nearest end: below 0 inserts in front, above length
// appends.
void vxStr::Insert(char c, int index) {
    if (index < 0) {
        index = 0;
    } else if (index > length) {
        index = length;
    }
    Reserve(length + 2);
    // Shifts the tail together with its terminator. For "abd" and index 2, two bytes move ('d' and
    // the zero), which opens the place for 'c'.
    memmove(data + index + 1, data + index, length - index + 1);
    data[index] = c;
    length++;
}

void vxStr::Truncate(int n) {
    if (n < 0) {
        n = 0;  // never write before the buffer
    }
    // Only ever shortens; an n at or beyond length changes nothing.
    if (n < length) {
        data[n] = '\0';
        length = n;
    }
}

// ---- searching ----

int vxStr::Last(char c) const {
    for (int i = length - 1; i >= 0; i--) {
        if (data[i] == c) {
            return i;
        }
    }
    return -1;
}

int vxStr::FindChar(const char* text, char c, int start, int end) {
    // Here end is the index of the last character searched, and -1 stands for the end of the text.
    // An empty text gives an end of -1 and the loop doesn't run. A start below 0 isn't corrected,
    // so callers pass 0 or more.
    if (end == -1) {
        end = static_cast<int>(strlen(text)) - 1;
    }
    for (int i = start; i <= end; i++) {
        if (text[i] == c) {
            return i;
        }
    }
    return -1;
}

int vxStr::FindText(const char* text, const char* sub, bool caseSensitive, int start, int end) {
    // Unlike in FindChar, end is one past the last character searched, so a match must lie wholly
    // before it: "bc" in "abc" has end 3 and l 2, and the last start tried is 1. An empty sub
    // matches at start, as long as start isn't beyond end.
    if (end == -1) {
        end = static_cast<int>(strlen(text));
    }
    const int l = static_cast<int>(strlen(sub));
    const byte* t = Bytes(text);
    const byte* s = Bytes(sub);
    for (int i = start; i <= end - l; i++) {
        int j = 0;
        while (j < l && CharsMatch(t[i + j], s[j], caseSensitive)) {
            j++;
        }
        if (j == l) {
            return i;
        }
    }
    return -1;
}

namespace {

// One bracketed set of a filter, starting just after its '['. Returns the filter position
// past the closing ']' when the character matches an element, null otherwise (also when the
// set is never closed).
const byte* MatchFilterSet(const byte* filter, byte c, bool caseSensitive) {
    bool found = false;
    while (*filter && !found) {
        // A ']' closes the set unless another ']' follows. In "[a]]" the first ']' is therefore an
        // element and the second one closes.
        if (filter[0] == ']' && filter[1] != ']') {
            break;
        }
        // A range needs a character after the '-'. If that character is ']', it is the upper bound
        // only when doubled; otherwise it closes the set and the '-' is an ordinary element, as in
        // "[a-]".
        if (filter[1] == '-' && filter[2] && (filter[2] != ']' || filter[3] == ']')) {
            byte low = filter[0], high = filter[2], v = c;
            if (!caseSensitive) {
                low = ToUpperAscii(low);
                high = ToUpperAscii(high);
                v = ToUpperAscii(v);
            }
            // Both ends belong to the range. Without case sensitivity the bounds and the character
            // are all upper-cased first, so "[a-f]" accepts 'C'.
            found = v >= low && v <= high;
            filter += 3;
        } else {
            found = CharsMatch(filter[0], c, caseSensitive);
            filter++;
        }
    }
    if (!found) {
        return nullptr;
    }
    // A match stops the loop above in mid-set, so the remaining elements are skipped here by the
    // same closing rule.
    while (*filter && !(filter[0] == ']' && filter[1] != ']')) {
        filter++;
    }
    return *filter ? filter + 1 : nullptr;
}

}  // namespace

// Walks filter and text side by side: '*' skips ahead, '?' takes one character, "[...]" takes one
// of a set, "[[" takes a '[' and other characters match themselves. The walk ends with the filter,
// and text left over at that point isn't looked at: "ab" accepts "abc".
bool vxStr::MatchFilter(const char* filterText, const char* text, bool caseSensitive) {
    const byte* filter = Bytes(filterText);
    const char* name = text;
    vxStr run;
    while (*filter) {
        if (*filter == '*') {
            filter++;
            run.MakeEmpty();
            // Gathers the plain text after the '*' up to the next special character, so that it
            // can be searched for as one piece.
            while (*filter && *filter != '*' && *filter != '?' && !(*filter == '[' && filter[1] != '[')) {
                if (*filter == '[') {
                    filter++;  // "[[" stands for one '['
                }
                run.Append(static_cast<char>(*filter));
                filter++;
            }
            if (run.length == 0) {
                if (!*filter) {
                    return true;
                }
                // Another special character follows the '*' directly; the main loop handles it
                // from the current place in the text, and the '*' has skipped nothing.
                continue;
            }
            const int found = FindText(name, run.data, caseSensitive);
            if (found == -1) {
                return false;
            }
            // Continues behind the first place where the run was found; later places aren't tried
            // if the rest of the filter then fails.
            name += found + run.length;
        } else if (*filter == '?') {
            if (!*name) {
                return false;
            }
            filter++;
            name++;
        } else if (filter[0] == '[' && filter[1] == '[') {
            if (*name != '[') {
                return false;
            }
            filter += 2;
            name++;
        } else if (*filter == '[') {
            filter = MatchFilterSet(filter + 1, static_cast<byte>(*name), caseSensitive);
            if (!filter) {
                return false;
            }
            name++;  // a set never matches the terminator
        } else {
            if (!CharsMatch(*filter, static_cast<byte>(*name), caseSensitive)) {
                return false;
            }
            filter++;
            name++;
        }
    }
    return true;
}

// ---- hashes ----

int vxStr::Hash(const char* text) {
    const byte* t = Bytes(text);
    // Weights each byte by its position, so texts with the same letters in another order usually
    // differ. "ab" gives 119 * 97 + 120 * 98 = 23303. The sum is unsigned because it may wrap on
    // long texts, which would be undefined for a signed int.
    unsigned int hash = 0;
    for (unsigned int i = 0; t[i]; i++) {
        hash += (119 + i) * t[i];
    }
    return static_cast<int>(hash);
}

namespace {

// Each byte lower-cased, looked up: names mix their cases, and a test per byte mispredicts.
// Made at compile time: names are hashed by other files' start-up code too.
struct vxLowerBytes {
    byte lower[256] = {};
    constexpr vxLowerBytes() {
        for (int c = 0; c < 256; c++) {
            lower[c] = static_cast<byte>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        }
    }
};
constexpr vxLowerBytes lowerBytes;

}  // namespace

int vxStr::HashNoCase(const char* text) {
    const byte* t = Bytes(text);
    unsigned int hash = 0;
    // The same sum as in Hash over lower-cased bytes, so "AB" gives 23303 here, the value Hash
    // gives for "ab". Only 'A' to 'Z' are folded.
    for (unsigned int i = 0; t[i]; i++) {
        hash += (119 + i) * lowerBytes.lower[t[i]];
    }
    return static_cast<int>(hash);
}

int vxStr::FileNameHash() const {
    const byte* t = Bytes(data);
    unsigned int hash = 0;
    // Stops at the first '.', so names that differ only after it share a hash; that holds for a
    // dot in a folder name too. The mask below keeps the result in 0 to 1023.
    for (unsigned int i = 0; t[i] && t[i] != '.'; i++) {
        hash += (119 + i) * FoldPath(t[i]);
    }
    return static_cast<int>(hash & 1023);
}

// ---- editing in place ----

void vxStr::StripLeading(char c) {
    if (c == '\0') {
        return;
    }
    int n = 0;
    while (n < length && data[n] == c) {
        n++;
    }
    if (n > 0) {
        // One move for the whole run, terminator included, instead of one for each character
        // removed.
        memmove(data, data + n, length - n + 1);
        length -= n;
    }
}

void vxStr::StripLeadingString(const char* text) {
    const int l = static_cast<int>(strlen(text));
    if (l == 0) {
        return;
    }
    int n = 0;
    // Removes whole repeats only: taking "ab" from "ababac" counts n up to 4 and leaves "ac".
    while (length - n >= l && memcmp(data + n, text, l) == 0) {
        n += l;
    }
    if (n > 0) {
        memmove(data, data + n, length - n + 1);
        length -= n;
    }
}

// Returns whether the text was there and has been removed. An empty text returns false and, like a
// failed match, leaves the string as it was.
bool vxStr::StripLeadingOnce(const char* text) {
    const int l = static_cast<int>(strlen(text));
    if (l == 0 || length < l || memcmp(data, text, l) != 0) {
        return false;
    }
    memmove(data, data + l, length - l + 1);
    length -= l;
    return true;
}

void vxStr::StripTrailing(char c) {
    while (length > 0 && data[length - 1] == c) {
        length--;
        data[length] = '\0';
    }
}

void vxStr::StripTrailingString(const char* text) {
    const int l = static_cast<int>(strlen(text));
    if (l == 0) {
        return;
    }
    while (length >= l && memcmp(data + length - l, text, l) == 0) {
        length -= l;
        data[length] = '\0';
    }
}

bool vxStr::StripTrailingOnce(const char* text) {
    const int l = static_cast<int>(strlen(text));
    if (l == 0 || length < l || memcmp(data + length - l, text, l) != 0) {
        return false;
    }
    length -= l;
    data[length] = '\0';
    return true;
}

void vxStr::StripTrailingWhitespace() {
    // The cast matters where char is signed: bytes from 128 up would be negative there, compare
    // below ' ' and be stripped as blanks.
    while (length > 0 && static_cast<byte>(data[length - 1]) <= ' ') {
        length--;
        data[length] = '\0';
    }
}

void vxStr::StripWhitespace() {
    StripTrailingWhitespace();
    // Only spaces at the front; tabs and other control bytes go only at the end.
    StripLeading(' ');
}

vxStr& vxStr::StripQuotes() {
    // Without a leading quote nothing changes, not even a closing one. With it, a missing end
    // quote is accepted: both "\"abc\"" and "\"abc" become abc.
    if (data[0] != '"') {
        return *this;
    }
    // A lone quote is both first and last; it leaves the empty string.
    const int newLength = (length >= 2 && data[length - 1] == '"') ? length - 2 : length - 1;
    memmove(data, data + 1, newLength);
    data[newLength] = '\0';
    length = newLength;
    return *this;
}

void vxStr::Replace(const char* oldText, const char* newText) {
    const int oldLength = static_cast<int>(strlen(oldText));
    if (oldLength == 0) {
        return;  // an empty text would match everywhere
    }
    int count = 0;
    // Counts matches without overlap, just as the rebuilding loop below finds them, so the
    // reserved size fits: in "aaa" the text "aa" counts once.
    for (int i = 0; i < length; i++) {
        if (strncmp(data + i, oldText, oldLength) == 0) {
            count++;
            i += oldLength - 1;
        }
    }
    if (count == 0) {
        return;
    }
    // This string is rebuilt below, so texts that point into it are copied first.
    vxStr oldCopy, newCopy;
    if (IsOwnText(oldText)) {
        oldCopy = oldText;
        oldText = oldCopy.data;
    }
    if (IsOwnText(newText)) {
        newCopy = newText;
        newText = newCopy.data;
    }
    const int newLength = static_cast<int>(strlen(newText));
    // The rebuild reads from this copy because it writes over data from the front, and a longer
    // newText would overwrite characters not yet read.
    const vxStr source(*this);
    Reserve(length + (newLength - oldLength) * count + 2, false);
    int j = 0;
    for (int i = 0; i < source.length;) {
        if (strncmp(source.data + i, oldText, oldLength) == 0) {
            memcpy(data + j, newText, newLength);
            j += newLength;
            i += oldLength;
        } else {
            data[j++] = source.data[i++];
        }
    }
    data[j] = '\0';
    length = j;
}

void vxStr::ToLower(char* text) {
    for (byte* t = reinterpret_cast<byte*>(text); *t; t++) {
        // Besides 'A' to 'Z', the bytes 192 to 223 also move up by 32, so 200 becomes 232. That
        // fits single-byte Latin text; multi-byte sequences would be changed.
        if ((*t >= 'A' && *t <= 'Z') || (*t >= 192 && *t <= 223)) {
            *t += 32;
        }
    }
}

void vxStr::ToUpper(char* text) {
    for (byte* t = reinterpret_cast<byte*>(text); *t; t++) {
        if ((*t >= 'a' && *t <= 'z') || *t >= 224) {
            *t -= 32;
        }
    }
}

// ---- cutting ----

vxStr vxStr::Mid(int start, int count) const {
    vxStr result;
    MidInto(start, count, result);
    return result;
}

const char* vxStr::MidInto(int start, int count, vxStr& result) const {
    // The result may be this very string; the cut then goes through a separate string.
    if (&result == this) {
        // Emptying the destination first would lose the text to cut from.
        vxStr part;
        const bool taken = MidInto(start, count, part) != nullptr;
        result = part;
        return taken ? result.data : nullptr;
    }
    result.MakeEmpty();
    // A negative start becomes 0 and count isn't reduced for it: start -2 with count 3 gives the
    // first three characters.
    if (start < 0) {
        start = 0;
    }
    if (length == 0 || count <= 0 || start >= length) {
        // Null tells the caller that nothing was cut; result is already the empty string by then.
        return nullptr;
    }
    if (count > length - start) {
        count = length - start;
    }
    result.Reserve(count + 1, false);
    memcpy(result.data, data + start, count);
    result.data[count] = '\0';
    result.length = count;
    return result.data;
}

const char* vxStr::Right(int count, vxStr& result) const {
    // Asking for the whole text or more copies all of it and returns a pointer even if it is
    // empty. A count of 0 or less on a non-empty string goes to MidInto, which returns null.
    if (count >= length) {
        result = *this;
        return result.data;
    }
    return MidInto(length - count, count, result);
}

// ---- character classes ----

bool vxStr::IsPlainRelativePath(const char* path) {
    // The search for ".." is by text and not by path part, so a name such as "a..b" is refused as
    // well. Null and the empty text are refused before the searches run.
    return path && path[0] != '\0' && path[0] != '/' && path[0] != '\\' && !strchr(path, ':') && !strstr(path, "..");
}

bool vxStr::IsNumeric(const char* text) {
    // One leading '-' and at most one '.' are allowed; a '+', an exponent or a blank makes the
    // answer false. Digits aren't required, so an empty text passes.
    if (*text == '-') {
        text++;
    }
    bool dot = false;
    for (; *text; text++) {
        if (*text == '.') {
            if (dot) {
                return false;
            }
            dot = true;
        } else if (*text < '0' || *text > '9') {
            return false;
        }
    }
    return true;
}

bool vxStr::HasUpper(const char* text) {
    if (!text) {
        return false;
    }
    for (const byte* t = Bytes(text); *t; t++) {
        if ((*t >= 'A' && *t <= 'Z') || (*t >= 192 && *t <= 223)) {
            return true;
        }
    }
    return false;
}

bool vxStr::HasLower(const char* text) {
    if (!text) {
        return false;
    }
    for (const byte* t = Bytes(text); *t; t++) {
        if ((*t >= 'a' && *t <= 'z') || *t >= 224) {
            return true;
        }
    }
    return false;
}

// ---- comparison ----

const locale_t vxStr::cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));

int vxStr::CompareNoCaseLoop(const char* s1, const char* s2, int n) {
    const byte* a = Bytes(s1);
    const byte* b = Bytes(s2);
    // Compares at most n characters and returns 0 once they are used up. Case folding is done only
    // for bytes that differ, so equal text costs one comparison per byte.
    for (; n > 0; n--) {
        byte c1 = *a++;
        byte c2 = *b++;
        if (c1 != c2) {
            c1 = ToLowerAscii(c1);
            c2 = ToLowerAscii(c2);
            if (c1 != c2) {
                return c1 > c2 ? 1 : -1;
            }
        }
        if (c1 == '\0') {
            return 0;
        }
    }
    return 0;
}

int vxStr::CompareNoColor(const char* s1, const char* s2) {
    const byte* a = Bytes(s1);
    const byte* b = Bytes(s2);
    for (;;) {
        // A loop, not a single test, because escapes can follow one another: "^1^2Red" compares
        // equal to "red".
        while (IsColorEscapeAt(a)) {
            a += 2;
        }
        while (IsColorEscapeAt(b)) {
            b += 2;
        }
        const byte c1 = ToLowerAscii(*a++);
        const byte c2 = ToLowerAscii(*b++);
        if (c1 != c2) {
            return c1 > c2 ? 1 : -1;
        }
        if (c1 == '\0') {
            return 0;
        }
    }
}

int vxStr::ComparePath(const char* s1, const char* s2) {
    const byte* a = Bytes(s1);
    const byte* b = Bytes(s2);
    for (int i = 0;; i++) {
        const byte c1 = FoldPath(a[i]);
        const byte c2 = FoldPath(b[i]);
        if (c1 != c2) {
            // Entries inside sub-folders sort before the plain files of a folder.
            const bool folder1 = HasPathSeparator(a + i);
            const bool folder2 = HasPathSeparator(b + i);
            if (folder1 != folder2) {
                return folder1 ? -1 : 1;
            }
            return c1 > c2 ? 1 : -1;
        }
        if (c1 == '\0') {
            return 0;
        }
    }
}

int vxStr::ComparePathN(const char* s1, const char* s2, int n) {
    const byte* a = Bytes(s1);
    const byte* b = Bytes(s2);
    for (int i = 0; i < n; i++) {
        const byte c1 = FoldPath(a[i]);
        const byte c2 = FoldPath(b[i]);
        if (c1 != c2) {
            // n limits only where a difference is looked for: this test reads each text on to its
            // terminator, so both must be terminated even if they are longer than n.
            const bool folder1 = HasPathSeparator(a + i);
            const bool folder2 = HasPathSeparator(b + i);
            if (folder1 != folder2) {
                return folder1 ? -1 : 1;
            }
            return c1 > c2 ? 1 : -1;
        }
        if (c1 == '\0') {
            return 0;
        }
    }
    return 0;
}

// ---- plain character buffers ----

void vxStr::Copynz(char* dest, const char* src, int destSize) {
    if (!src) {
        vxLib::Warning("vxStr::Copynz: NULL src");
        return;
    }
    if (destSize < 1) {
        vxLib::Warning("vxStr::Copynz: destsize < 1");
        return;
    }
    // strncpy writes no terminator when src fills the room, hence the next line. For a shorter src
    // it fills the rest of dest with zeros, so all destSize bytes must be writable.
    strncpy(dest, src, static_cast<size_t>(destSize) - 1);
    dest[destSize - 1] = '\0';
}

void vxStr::Append(char* dest, int size, const char* src) {
    // Bounded by size, so an unterminated destination is reported, never overrun.
    int l = 0;
    while (l < size && dest[l]) {
        l++;
    }
    if (l >= size) {
        vxLib::Error("vxStr::Append: already overflowed");
    }
    // If Error returns, size - l is at most 0 here, and Copynz refuses that without writing.
    Copynz(dest + l, src, size - l);
}

int vxStr::snPrintf(char* dest, int size, const char* fmt, ...) {
    // The text is built here and then copied, so an argument may point into dest.
    char buffer[FORMAT_BUFFER_SIZE];
    va_list args;
    va_start(args, fmt);
    int len = vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    if (static_cast<unsigned int>(len) >= sizeof(buffer)) {
        vxLib::Error("vxStr::snPrintf: overflowed buffer");
    }
    if (len >= size) {
        vxLib::Warning("vxStr::snPrintf: overflow of %i in %i\n", len, size);
        // A cut text returns size, one more than the characters stored, so callers detect it with
        // a result >= size and must not use that result as an index.
        len = size;
    }
    Copynz(dest, buffer, size);
    return len;
}

namespace {

#if defined(__SIZEOF_INT128__)
// "%.10f" of d written at out (at most 22 bytes) when |d| < 1e9 and the decimal point is '.':
// the exact value times 1e10 rounded half to even, as the C library rounds it, and a minus
// sign whenever the sign bit is set. False, nothing written, otherwise.
bool FormatFixedTen(double d, char* out, int* length) {
    uint64_t bits;
    memcpy(&bits, &d, sizeof(bits));
    const bool negative = (bits >> 63) != 0;
    const int exponent = static_cast<int>((bits >> 52) & 0x7ff);
    const uint64_t fraction = bits & ((1ull << 52) - 1);
    // The first test catches infinities and NaN. The bound keeps the scaled value below 1e19,
    // which an unsigned 64-bit integer can hold.
    if (exponent == 0x7ff || !(d < 1e9 && d > -1e9)) {
        return false;
    }
    // Normal numbers have an implied top bit that isn't stored; numbers with a zero exponent field
    // lack it and use the fixed exponent -1074.
    const uint64_t mantissa = exponent == 0 ? fraction : fraction | (1ull << 52);
    const int shift = (exponent == 0 ? -1074 : exponent - 1075) + 10;
    // d * 1e10 = mantissa * 5^10 * 2^shift, with mantissa * 5^10 below 2^77.
    const unsigned __int128 product = static_cast<unsigned __int128>(mantissa) * 9765625u;
    uint64_t scaled;
    if (shift >= 0) {
        // The 10 in shift is the 2^10 of 10^10 = 5^10 * 2^10. For 0.5 the mantissa is 2^52 and
        // shift is -43, so the value becomes 2^9 * 9765625 = 5000000000, printed as
        // "0.5000000000".
        scaled = static_cast<uint64_t>(product << shift);
    } else if (-shift >= 100) {
        // The product is below 2^77, so dividing by 2^100 or more leaves far less than a half.
        // This also keeps the shifts below from reaching the 128-bit width, where they would be
        // undefined.
        scaled = 0;  // below half of the last digit
    } else {
        const int s = -shift;
        unsigned __int128 whole = product >> s;
        const unsigned __int128 rest = product - (whole << s);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (s - 1);
        // An exact half goes to the even neighbour: 2.5 last digits become 2, and 3.5 become 4.
        if (rest > half || (rest == half && (whole & 1) != 0)) {
            whole++;
        }
        scaled = static_cast<uint64_t>(whole);
    }
    char digits[24];
    int n = 0;
    uint64_t integer = scaled / 10000000000ull;
    uint64_t decimals = scaled % 10000000000ull;
    do {
        digits[n++] = static_cast<char>('0' + integer % 10);
        integer /= 10;
    } while (integer != 0);
    int at = 0;
    if (negative) {
        out[at++] = '-';
    }
    while (n > 0) {
        out[at++] = digits[--n];
    }
    out[at++] = '.';
    // Filled from the right over exactly ten places, so leading zeros stay: decimals of 500000000
    // give "0500000000".
    for (int k = 9; k >= 0; k--) {
        out[at + k] = static_cast<char>('0' + decimals % 10);
        decimals /= 10;
    }
    *length = at + 10;
    return true;
}

// A format of plain text, "%d", "%.10f" and "%%" only, the model writers' number lines, written
// without the C library's float conversion, which is most of such a text's cost. -1 when the
// format holds anything else, a value takes the general path or the text does not fit: the
// caller then formats with vsnprintf, its arguments untouched.
int FormatPlainNumbers(char* dest, int size, const char* fmt, va_list args) {
    // The whole format is checked before any argument is read. A lone '%' at the end fails too,
    // since none of the accepted forms follows it.
    for (const char* p = fmt; *p != '\0'; p++) {
        if (*p != '%') {
            continue;
        }
        if (p[1] == 'd' || p[1] == '%') {
            p++;
        } else if (strncmp(p + 1, ".10f", 4) == 0) {
            p += 4;
        } else {
            return -1;
        }
    }
    // The C library prints the decimal point of the current locale and FormatFixedTen always
    // writes '.', so the two agree only where the locale uses '.' as well.
    const struct lconv* numbers = localeconv();
    if (numbers == nullptr || strcmp(numbers->decimal_point, ".") != 0) {
        return -1;
    }
    int at = 0;
    for (const char* p = fmt; *p != '\0'; p++) {
        char piece[32];
        int length = 0;
        if (*p != '%') {
            piece[0] = *p;
            length = 1;
        } else if (p[1] == '%') {
            piece[0] = '%';
            length = 1;
            p++;
        } else if (p[1] == 'd') {
            const int value = va_arg(args, int);
            // Negating as unsigned also works for the smallest int: -2147483648 gives 2147483648,
            // which a signed int can't hold.
            uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
            char digits[12];
            int n = 0;
            do {
                digits[n++] = static_cast<char>('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
            if (value < 0) {
                piece[length++] = '-';
            }
            while (n > 0) {
                piece[length++] = digits[--n];
            }
            p++;
        } else {
            if (!FormatFixedTen(va_arg(args, double), piece, &length)) {
                return -1;
            }
            p += 4;
        }
        // One byte has to stay free for the terminator. Earlier pieces may already be in dest when
        // this gives up; vsnPrintf then writes the text anew from the start.
        if (at + length >= size) {
            return -1;
        }
        memcpy(dest + at, piece, static_cast<size_t>(length));
        at += length;
    }
    dest[at] = '\0';
    return at;
}
#endif

}  // namespace

// Returns the text's length, or -1 when it was cut or formatting failed. A cut text still stands
// in dest, terminated at its last byte.
int vxStr::vsnPrintf(char* dest, int size, const char* fmt, va_list args) {
    if (size <= 0) {
        return -1;  // there is no byte to terminate
    }
#if defined(__SIZEOF_INT128__)
    va_list plain;
    // FormatPlainNumbers may take some arguments and then give up. Working on a copy leaves args
    // at the first argument for vsnprintf.
    va_copy(plain, args);
    const int fast = FormatPlainNumbers(dest, size, fmt, plain);
    va_end(plain);
    if (fast >= 0) {
        return fast;
    }
#endif
    const int len = vsnprintf(dest, static_cast<size_t>(size), fmt, args);
    dest[size - 1] = '\0';
    if (len < 0 || len >= size) {
        return -1;
    }
    return len;
}

int vxStr::snprintfRaw(char* dest, size_t size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    // Returns what vsnprintf returns, the length the full text would have needed, even when it was
    // cut; vsnPrintf gives -1 in that case and snPrintf gives size.
    const int len = vsnprintf(dest, size, fmt, args);
    va_end(args);
    return len;
}

int vxStr::vsnprintfRaw(char* dest, size_t size, const char* fmt, va_list args) {
    return vsnprintf(dest, size, fmt, args);
}

// ---- formatting into strings and temporary texts ----

int vxStr::Format(vxStr& dest, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int l = FormatV(dest, fmt, args);
    va_end(args);
    return l;
}

int vxStr::FormatV(vxStr& dest, const char* fmt, va_list args) {
    // Formatting goes to this buffer before dest is touched, so the arguments may include dest's
    // own text. A text that is too long is cut and still assigned, and the result is -1.
    char buffer[FORMAT_BUFFER_SIZE];
    const int l = vsnPrintf(buffer, FORMAT_BUFFER_SIZE - 1, fmt, args);
    buffer[FORMAT_BUFFER_SIZE - 1] = '\0';
    dest.Assign(buffer);
    return l;
}

char* FormatTempString(const char* fmt, ...) {
    char* buffer = NextRingBuffer(tempTextRing, tempTextIndex);
    va_list args;
    va_start(args, fmt);
    // Longer texts are cut to 16383 characters without a report. The result belongs to the ring
    // and must be neither freed nor kept past the next three calls on this thread.
    vsnprintf(buffer, TEMP_TEXT_SIZE, fmt, args);
    va_end(args);
    return buffer;
}

const char* vxStr::FloatArrayToString(const float* values, int count, int precision) {
    char* buffer = NextRingBuffer(floatTextRing, floatTextIndex);
    buffer[0] = '\0';
    if (count <= 0) {
        return buffer;
    }
    char format[16];
    // Builds the format for one value: "%%" prints as '%', so a precision of 2 gives "%.2f". After
    // the first value it is rebuilt with a leading space as the separator.
    snPrintf(format, sizeof(format), "%%.%df", precision);
    int n = 0;
    for (int i = 0; i < count; i++) {
        n += snPrintf(buffer + n, TEMP_TEXT_SIZE - n, format, values[i]);
        if (n >= TEMP_TEXT_SIZE) {
            break;  // full: the text was cut and terminated at the last byte
        }
        // With precision 0 there is no point in the text, and cutting zeros would turn 100 into 1.
        // With precision 2, the values 1.5 and 2 give "1.50" and " 2.00", cut to "1.5 2".
        if (precision > 0) {
            n = CutTrailingZeros(buffer, n);
        }
        if (i == 0) {
            snPrintf(format, sizeof(format), " %%.%df", precision);
        }
    }
    return buffer;
}

// ---- colour escapes ----

const vxVec4* vxStr::ColorForIndex(int index) { return &colorEscapeTable[index & (COLOR_TABLE_SIZE - 1)]; }

int vxStr::LengthWithoutColors(const char* text) {
    if (!text) {
        return 0;
    }
    // Counts bytes, so a character stored in several bytes counts several times. "^1Red" gives 3.
    int count = 0;
    const byte* t = Bytes(text);
    while (*t) {
        if (IsColorEscapeAt(t)) {
            t += 2;
            continue;
        }
        count++;
        t++;
    }
    return count;
}

char* vxStr::RemoveColors(char* text) {
    // Works in place: the write position never gets ahead of the read position, because each step
    // reads at least as much as it writes.
    const byte* from = Bytes(text);
    char* to = text;
    while (*from) {
        if (IsColorEscapeAt(from)) {
            from += 2;
            continue;
        }
        *to++ = static_cast<char>(*from++);
    }
    *to = '\0';
    return text;
}

vxStr& vxStr::RemoveColors() {
    RemoveColors(data);
    // The static function shortens the text behind the string's back, so length has to be measured
    // again.
    length = static_cast<int>(strlen(data));
    return *this;
}

// ---- number texts ----

namespace {

const int UNIT_COUNT = 4;
const char* const unitNames[2][UNIT_COUNT] = {{"B", "KB", "MB", "GB"}, {"B/s", "KB/s", "MB/s", "GB/s"}};
// 2 to the power -10 x unit; exact, so scaling by them equals dividing by the unit size.
const float unitScales[UNIT_COUNT] = {1.0f, 1.0f / 1024.0f, 1.0f / 1048576.0f, 1.0f / 1073741824.0f};

const int THOUSANDS_GROUPS = 3;
const int thousandsGroups[THOUSANDS_GROUPS] = {1000000000, 1000000, 1000};
const int NUMBER_WIDTH = 11;

int ClampIndex(int value, int count) { return value < 0 ? 0 : (value >= count ? count - 1 : value); }

}  // namespace

int vxStr::FormatWithUnit(const char* format, float value, int measure) {
    int unit = 3;
    // A limit itself stays in the smaller unit: 1024 is shown in the first unit, 1536 as 1.5 in
    // the second. Negative values also take the first unit, whatever their size.
    if (value <= 1024.0f) {
        unit = 0;
    } else if (value <= 1048576.0f) {
        unit = 1;
    } else if (value <= 1073741824.0f) {
        unit = 2;
    }
    return FormatInUnit(format, value, unit, measure);
}

// Out-of-range unit and measure indices are held to the table rather than read past it.
int vxStr::FormatInUnit(const char* format, float value, int unit, int measure) {
    unit = ClampIndex(unit, UNIT_COUNT);
    measure = ClampIndex(measure, 2);
    Format(*this, format, value * unitScales[unit]);
    Append(' ');
    *this += unitNames[measure][unit];
    return unit;
}

// Each piece goes through the temporary-text ring, so a call uses up to four of its buffers.
vxStr vxStr::FormatNumber(int number) {
    // Negative numbers match no group and keep their sign in the remainder.
    int counts[THOUSANDS_GROUPS];
    for (int i = 0; i < THOUSANDS_GROUPS; i++) {
        // Splits off the groups from the largest down: 1234567 gives counts of 0, 1 and 234 and
        // leaves 567, which prints as "1,234,567".
        counts[i] = number >= thousandsGroups[i] ? number / thousandsGroups[i] : 0;
        number -= counts[i] * thousandsGroups[i];
    }
    vxStr text;
    bool printed = false;
    for (int i = 0; i < THOUSANDS_GROUPS; i++) {
        // After the first printed group the others need all three digits, or 1000005 would come
        // out as "1,0,5" instead of "1,000,005".
        if (printed) {
            text += FormatTempString("%3.3i,", counts[i]);
        } else if (counts[i] != 0) {
            text += FormatTempString("%i,", counts[i]);
            printed = true;
        }
    }
    text += FormatTempString(printed ? "%3.3i" : "%i", number);
    // Pads on the left to 11 characters so that columns line up; "1,234,567" gets two spaces.
    // Longer texts, such as "1,000,000,000", aren't cut.
    while (text.length < NUMBER_WIDTH) {
        text.Insert(' ', 0);
    }
    return text;
}

// ---- lists of strings ----

void vxStr::Join(vxStr& dest, const vxList<vxStr>& list, const char* separator) {
    // Adds to what dest already holds, without a separator in front of the first item. A null
    // separator joins the items directly.
    const int count = list.Num();
    for (int i = 0; i < count; i++) {
        dest.AppendStr(list[i]);
        if (i < count - 1 && separator) {
            dest += separator;
        }
    }
}

namespace {

// A linear search, so the callers that keep a list free of duplicates take time that grows with
// the square of its length.
bool ListHas(const vxList<vxStr>& list, const vxStr& item) {
    for (int i = 0; i < list.Num(); i++) {
        if (list[i] == item) {
            return true;
        }
    }
    return false;
}

// Runs of separators give no empty tokens; every token counts, appended or not.
int SplitTokens(vxList<vxStr>& list, const char* text, char separator, bool unique) {
    // A null or empty text adds nothing and returns 0. The list isn't emptied here, so the new
    // tokens follow the ones it already has.
    if (!text || !text[0]) {
        return 0;
    }
    vxStr copy(text);
    copy.StripLeading(separator);
    copy.StripTrailing(separator);
    int count = 0;
    int start = 0;
    vxStr token;
    for (;;) {
        const int end = copy.Find(separator, start);
        if (end < 0) {
            break;
        }
        if (end > start) {
            copy.MidInto(start, end - start, token);
            count++;
            // The check covers the whole list, including items from before this call. For "a,b,a"
            // into an empty list, unique appends two tokens and still returns 3.
            if (!unique || !ListHas(list, token)) {
                list.Append(token);
            }
        }
        if (end == copy.Length() - 1) {
            break;
        }
        start = end + 1;
    }
    // The last token has no separator behind it, so the loop above ends before taking it.
    if (start < copy.Length()) {
        copy.MidInto(start, copy.Length() - start, token);
        count++;
        if (!unique || !ListHas(list, token)) {
            list.Append(token);
        }
    }
    return count;
}

}  // namespace

void vxStr::JoinUnique(vxStr& dest, const vxList<vxStr>& list, const char* separator) {
    vxList<vxStr> distinct;
    // Keeps the first of equal items and thereby the order of first appearance; the source list
    // stays unchanged.
    for (int i = 0; i < list.Num(); i++) {
        if (!ListHas(distinct, list[i])) {
            distinct.Append(list[i]);
        }
    }
    Join(dest, distinct, separator);
}

int vxStr::Split(vxList<vxStr>& list, const char* text, char separator) {
    return SplitTokens(list, text, separator, false);
}

int vxStr::SplitUnique(vxList<vxStr>& list, const char* text, char separator) {
    return SplitTokens(list, text, separator, true);
}

// ---- memory hooks ----

void vxStr::InitMemory() {}
// ReAllocate gets each string's block directly from new[], with no shared pool behind it, so there
// is nothing for this hook to release.
void vxStr::ShutdownMemory() {}
void vxStr::PurgeMemory() {}
void vxStr::ShowMemoryUsage(const vxCmdArgs&) {}
