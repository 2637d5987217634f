// vxStr, the engine's string value type: a byte string with a 20-byte in-object buffer that
// grows in 32-byte steps and never shrinks. Also the static helpers on plain character
// buffers (bounded copy, append and printf), the exact -1/0/1 comparison family, the name
// hashes, the rotating buffers for temporary formatted texts, path and file-name cutting,
// colour escapes, number texts, UTF-8 and the joining and splitting of string lists.
#ifndef VX_CORE_LIB_STR_H
#define VX_CORE_LIB_STR_H

#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstring>

#include <strings.h>

#include "core/lib/Lib.h"

class vxCmdArgs;
class vxVec4;
template <class T>
class vxList;

class vxStr {
public:
    static const int BASE_BUFFER_SIZE = 20;
    static const int GRANULARITY = 32;

    // What IsValidUTF8 saw.
    enum {
        UTF8_PURE_ASCII = 0,      // only bytes below 128
        UTF8_ENCODED_BOM = 1,     // multi-byte characters, text begins with EF BB BF
        UTF8_ENCODED_NO_BOM = 2,  // multi-byte characters, no byte-order mark
        UTF8_INVALID = 3,
        UTF8_INVALID_BOM = 4  // not UTF-8 although the text begins with the mark
    };
    // Rows of the unit names of FormatWithUnit.
    enum { MEASURE_SIZE = 0, MEASURE_BANDWIDTH = 1 };

    vxStr();
    vxStr(const char* text);
    vxStr(const vxStr& other);
    explicit vxStr(int value);
    explicit vxStr(float value);
    explicit vxStr(bool value);
    ~vxStr() { FreeData(); }

    int Length() const { return length; }
    int Allocated() const { return allocated; }
    const char* c_str() const { return data; }
    // The terminator at Length() may be read and written.
    char operator[](int index) const {
        VX_ASSERT(index >= 0 && index <= length);
        return data[index];
    }
    char& operator[](int index) {
        VX_ASSERT(index >= 0 && index <= length);
        return data[index];
    }

    // Storage.
    void ReAllocate(int amount, bool keepOld);
    void Reserve(int amount, bool keepOld = true) {
        if (amount > allocated) {
            ReAllocate(amount, keepOld);
        }
    }
    void FreeData();
    void Clear();
    void MakeEmpty();

    // Assignment and appending. Texts may point into this string's own characters.
    vxStr& operator=(const vxStr& other);
    vxStr& operator=(const char* text) {
        Assign(text);
        return *this;
    }
    void Assign(const char* text);
    vxStr& operator+=(const char* text);
    void AppendStr(const vxStr& other);
    void Append(char c);
    // Appends count bytes of text, which hold no zero byte; the text may lie in this string.
    void Append(const char* text, int count);
    void Insert(char c, int index);
    void Truncate(int n);

    // Searching. Character and text searches give an index or -1.
    int Find(char c, int start = 0) const { return FindChar(data, c, start, length); }
    int Find(const char* text, bool caseSensitive = true, int start = 0) const {
        return FindText(data, text, caseSensitive, start, length);
    }
    int Last(char c) const;
    static int FindChar(const char* text, char c, int start = 0, int end = -1);
    static int FindText(const char* text, const char* sub, bool caseSensitive = true, int start = 0, int end = -1);
    static bool MatchFilter(const char* filter, const char* text, bool caseSensitive);

    // Name hashes; the hash index files names under these values, so they must never change.
    static int Hash(const char* text);
    static int HashNoCase(const char* text);
    int FileNameHash() const;

    // Editing in place.
    void StripLeading(char c);
    void StripLeadingString(const char* text);
    bool StripLeadingOnce(const char* text);
    void StripTrailing(char c);
    void StripTrailingString(const char* text);
    bool StripTrailingOnce(const char* text);
    void StripTrailingWhitespace();
    void StripWhitespace();
    vxStr& StripQuotes();
    void Replace(const char* oldText, const char* newText);
    void ToLower() { ToLower(data); }
    void ToUpper() { ToUpper(data); }
    static void ToLower(char* text);
    static void ToUpper(char* text);

    // Cutting.
    vxStr Mid(int start, int count) const;
    const char* MidInto(int start, int count, vxStr& result) const;
    const char* Left(int count, vxStr& result) const { return MidInto(0, count, result); }
    const char* Right(int count, vxStr& result) const;

    // Paths and file names. '/' and '\' both separate; extensions are found by the dot alone,
    // so a dot in a folder name counts as an extension dot.
    vxStr& BackSlashesToSlashes();
    vxStr& StripFileExtension();
    vxStr& StripFromFirstDot();
    vxStr& SetFileExtension(const char* extension);
    vxStr& DefaultFileExtension(const char* extension);
    void AppendPath(const char* text);
    vxStr& PrefixIfRelative(const char* base);
    vxStr& StripFilename();
    vxStr& StripPath();
    void ExtractFilePath(vxStr& dest) const;
    void ExtractFileName(vxStr& dest) const;
    void ExtractFileBase(vxStr& dest) const;
    void ExtractFileExtension(vxStr& dest) const;
    static void CanonicalMediaName(const char* name, vxStr& dest);
    static bool EndsWithNoCase(const char* name, const char* extension);

    // Colour escapes: '^' and any following byte but 0 and space; the byte AND 15 picks the
    // colour table entry.
    static bool IsColorEscape(const char* text) { return text[0] == '^' && text[1] != '\0' && text[1] != ' '; }
    static const vxVec4* ColorForIndex(int index);
    static int LengthWithoutColors(const char* text);
    static char* RemoveColors(char* text);
    vxStr& RemoveColors();

    // Number texts. The unit forms write into this string and return the unit 0 (B) to 3 (GB).
    int FormatWithUnit(const char* format, float value, int measure);
    int FormatInUnit(const char* format, float value, int unit, int measure);
    static vxStr FormatNumber(int number);

    // UTF-8. The decoders stop at a terminator inside a sequence rather than read past it.
    static bool IsValidUTF8(const byte* bytes, int maxLength, int& encoding);
    static bool IsValidUTF8(const char* text, int maxLength, int& encoding) {
        return IsValidUTF8(reinterpret_cast<const byte*>(text), maxLength, encoding);
    }
    static int UTF8Length(const byte* bytes);
    static uint32_t UTF8Char(const byte* bytes, int& index);
    static uint32_t UTF8Char(const char* text, int& index) {
        return UTF8Char(reinterpret_cast<const byte*>(text), index);
    }
    void AppendUTF8(uint32_t codePoint);

    // Lists of strings. Joining appends to the destination's text; splitting appends to the
    // list and returns the number of tokens, duplicates included.
    static void Join(vxStr& dest, const vxList<vxStr>& list, const char* separator);
    static void JoinUnique(vxStr& dest, const vxList<vxStr>& list, const char* separator);
    static int Split(vxList<vxStr>& list, const char* text, char separator);
    static int SplitUnique(vxList<vxStr>& list, const char* text, char separator);

    // Character classes of plain texts.
    static bool IsNumeric(const char* text);
    // True for a non-empty relative path without "..", ':' or a leading separator: what a
    // typed command may name below one of the engine's folders.
    static bool IsPlainRelativePath(const char* path);
    static bool HasUpper(const char* text);
    static bool HasLower(const char* text);

    // Comparison; every result is exactly -1, 0 or 1, bytes compared as unsigned values,
    // case folding only 'A' to 'Z'. The C library compares as unsigned bytes too, so the
    // exact forms keep only the sign of its result.
    static int Compare(const char* s1, const char* s2) { return Sign(strcmp(s1, s2)); }
    static int CompareN(const char* s1, const char* s2, int n) {
        return n <= 0 ? 0 : Sign(strncmp(s1, s2, static_cast<size_t>(n)));
    }
    // The C library's case-insensitive compares fold exactly 'A' to 'Z' in the "C" locale and
    // are much faster than a byte loop; a locale object of our own keeps them there whatever
    // locale the process sets. Before static initialisation has made it, a byte loop serves.
    static int CompareNoCase(const char* s1, const char* s2) {
        return cLocale ? Sign(strcasecmp_l(s1, s2, cLocale)) : CompareNoCaseLoop(s1, s2, INT_MAX);
    }
    static int CompareNoCaseN(const char* s1, const char* s2, int n) {
        if (n <= 0) {
            return 0;
        }
        return cLocale ? Sign(strncasecmp_l(s1, s2, static_cast<size_t>(n), cLocale)) : CompareNoCaseLoop(s1, s2, n);
    }
    static int CompareNoColor(const char* s1, const char* s2);
    static int ComparePath(const char* s1, const char* s2);
    static int ComparePathN(const char* s1, const char* s2, int n);

    // Plain character buffers.
    static void Copynz(char* dest, const char* src, int destSize);
    static void Append(char* dest, int size, const char* src);
    static int snPrintf(char* dest, int size, const char* fmt, ...) VX_PRINTF_LIKE(3, 4);
    static int vsnPrintf(char* dest, int size, const char* fmt, va_list args);
    static int snprintfRaw(char* dest, size_t size, const char* fmt, ...) VX_PRINTF_LIKE(3, 4);
    static int vsnprintfRaw(char* dest, size_t size, const char* fmt, va_list args);

    // Formatting into a string; -1 when the text was cut.
    static int Format(vxStr& dest, const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
    static int FormatV(vxStr& dest, const char* fmt, va_list args);
    // The text of the values in the next of the calling thread's four rotating buffers, valid for
    // three more calls on that thread.
    static const char* FloatArrayToString(const float* values, int count, int precision);

    // Strings keep no pool of their own: these hooks do nothing.
    static void InitMemory();
    static void ShutdownMemory();
    static void PurgeMemory();
    static void ShowMemoryUsage(const vxCmdArgs& args);

private:
    static const locale_t cLocale;
    static int Sign(int difference) { return (difference > 0) - (difference < 0); }
    static int CompareNoCaseLoop(const char* s1, const char* s2, int n);

    int length;
    char* data;
    int allocated;
    char baseBuffer[BASE_BUFFER_SIZE];

    void Init() {
        length = 0;
        data = baseBuffer;
        allocated = BASE_BUFFER_SIZE;
        baseBuffer[0] = '\0';
    }
    // True when the pointer lies within the characters or terminator of this string.
    bool IsOwnText(const char* text) const { return text >= data && text <= data + length; }
};

inline bool operator==(const vxStr& a, const vxStr& b) { return vxStr::Compare(a.c_str(), b.c_str()) == 0; }
inline bool operator==(const vxStr& a, const char* b) { return vxStr::Compare(a.c_str(), b) == 0; }
inline bool operator==(const char* a, const vxStr& b) { return vxStr::Compare(a, b.c_str()) == 0; }
inline bool operator!=(const vxStr& a, const vxStr& b) { return !(a == b); }
inline bool operator!=(const vxStr& a, const char* b) { return !(a == b); }
inline bool operator!=(const char* a, const vxStr& b) { return !(a == b); }

// Formats into the next of the calling thread's four rotating 16384-byte buffers; the text stays
// valid through that thread's next three calls. Longer texts are cut.
char* FormatTempString(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);

#endif
