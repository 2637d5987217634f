// vxLangDict: identifier lookups, new identifiers for the localisation commands, and the
// ".lang" string tables read through the lexer or the buffer scanner and written by Save.
#include "core/lib/LangDict.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lib/LibServices.h"
#include "core/text/Lexer.h"

// Keeps a list of identifier and text pairs, plus a hash from each identifier's number to its
// place in that list; every new pair goes in through AddEntry, which keeps the two in step.
// GetString looks up through the hash, while AddString scans the texts in order and makes a new
// identifier when none matches. Load takes a file through the lexer and LoadFromBuffer scans
// memory with ReadBufferPair; both drop font keys. Pointers handed out for stored entries point
// into the list, so they hold only until the dictionary next changes.
static const char* const STRING_ID_PREFIX = "#str_";
static const int STRING_ID_PREFIX_LENGTH = 5;
static const char* const FONT_KEY_PREFIX = "#font_";
static const int FONT_KEY_PREFIX_LENGTH = 6;

vxLangDict::vxLangDict() : entries(16), baseId(0) {
    // The list has no storage yet, so this only records the step; the first Append then makes room
    // for 256 entries.
    entries.SetGranularity(256);
    numberHash.SetGranularity(256);
    numberHash.ClearFree(4096, 8192);
}

vxLangDict::~vxLangDict() {
    Clear();
    numberHash.Free();
}

void vxLangDict::Clear() {
    // The hash holds positions in the list, so the two are emptied together; a position left
    // behind would point past the end of the list.
    entries.Clear();
    numberHash.Clear();
}

// The number in the characters after the prefix, digits or not, with wrap-around. A key shorter
// than the prefix has no such characters and hashes to 0.
int vxLangDict::GetHashKey(const char* str) {
    int skipped = 0;
    while (skipped < STRING_ID_PREFIX_LENGTH && str[skipped] != '\0') {
        skipped++;
    }
    unsigned int n = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(str + skipped); *c; c++) {
        // "#str_00107" gives 107. Characters other than digits count too: in "#str_1:" the colon
        // adds 58 - 48 = 10, giving 20, the same as "#str_20". Unsigned arithmetic makes the
        // wrap-around well defined.
        n = n * 10u + (static_cast<unsigned int>(*c) - 48u);
    }
    return static_cast<int>(n);
}

// Append returns the new entry's position, which is what the hash stores under the key's number.
// Nothing looks for an existing key, so adding one twice keeps both entries.
void vxLangDict::AddEntry(const char* key, const char* val) {
    vxLangKeyValue kv;
    kv.key = key;
    kv.value = val;
    numberHash.Add(GetHashKey(key), entries.Append(kv));
}

void vxLangDict::AddKeyVal(const char* key, const char* val) { AddEntry(key, val); }

// Null and empty input give an empty string. Text without the prefix comes back as the caller's
// own pointer, and so does an unknown identifier, after a warning.
const char* vxLangDict::GetString(const char* str) const {
    if (str == nullptr || str[0] == '\0') {
        return "";
    }
    if (vxStr::CompareN(str, STRING_ID_PREFIX, STRING_ID_PREFIX_LENGTH) != 0) {
        return str;
    }
    for (int i = numberHash.First(GetHashKey(str)); i != -1; i = numberHash.Next(i)) {
        // Different keys can share a number, as "#str_7" and "#str_007" do, so the whole key
        // decides the match.
        if (vxStr::Compare(entries[i].key.c_str(), str) == 0) {
            return entries[i].value.c_str();
        }
    }
    vxLib::Warning("Unknown string id %s", str);
    return str;
}

// Only ASCII letters count; the bytes of multi-byte UTF-8 characters do not.
static bool HasLetter(const char* str) {
    for (; *str; str++) {
        const char c = *str;
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            return true;
        }
    }
    return false;
}

// Null comes first because strlen needs a real string. Excluded are texts under two bytes,
// identifiers, "gui::" in either case, a leading '$', and texts without a letter: "100%" is
// excluded, "50 hp" is not.
bool vxLangDict::ExcludeString(const char* str) const {
    if (str == nullptr) {
        return true;
    }
    const int length = static_cast<int>(strlen(str));
    if (length < 2) {
        return true;
    }
    if (vxStr::CompareN(str, STRING_ID_PREFIX, STRING_ID_PREFIX_LENGTH) == 0) {
        return true;
    }
    if (vxStr::CompareNoCaseN(str, "gui::", 5) == 0) {
        return true;
    }
    if (str[0] == '$') {
        return true;
    }
    return !HasLetter(str);
}

// An empty dictionary starts at baseId itself; otherwise the result is one above the larger of
// baseId and the highest number present. With baseId 1000 and a highest key of "#str_00001234" it
// is 1235. Keys with no leading digits after the prefix read as 0 through atoi and do not raise
// it.
int vxLangDict::GetNextId() const {
    if (entries.Num() == 0) {
        return baseId;
    }
    int id = baseId;
    for (int i = 0; i < entries.Num(); i++) {
        vxStr work = entries[i].key;
        work.StripLeadingString(STRING_ID_PREFIX);
        const int n = atoi(work.c_str());
        if (n > id) {
            id = n;
        }
    }
    return id + 1;
}

// An equal text reuses the first entry that holds it, so repeated calls with one text make one
// identifier. A new number is padded to eight digits: 12 becomes "#str_00000012".
const char* vxLangDict::AddString(const char* str) {
    if (ExcludeString(str)) {
        return str;
    }
    for (int i = 0; i < entries.Num(); i++) {
        if (vxStr::Compare(entries[i].value.c_str(), str) == 0) {
            return entries[i].key.c_str();
        }
    }
    AddEntry(FormatTempString("#str_%08i", GetNextId()), str);
    // The stored key is returned rather than the formatted temporary, so the result lives as long
    // as the entry stays in place.
    return entries[entries.Num() - 1].key.c_str();
}

// Clearing comes before the file is read, so a failed load with clear set leaves the dictionary
// empty. A table that breaks off early still returns true and keeps the pairs read up to there.
bool vxLangDict::Load(const char* fileName, bool clear) {
    if (clear) {
        Clear();
    }
    vxLexer src(LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT | LEXER_ALLOW_MULTI_CHAR_LITERALS |
                LEXER_ALLOW_BACKSLASH_STRING_CONCAT);
    void* buffer = nullptr;
    const int length = vxLib::fileSystem->ReadFile(fileName, &buffer);
    // An empty file counts as a failure too, and it may come with a buffer that has to be
    // released.
    if (length <= 0) {
        if (buffer != nullptr) {
            vxLib::fileSystem->FreeFile(buffer);
        }
        return false;
    }
    const char* text = static_cast<const char*>(buffer);
    // strlen relies on the zero byte that ReadFile puts after the data.
    if (!src.LoadMemory(text, static_cast<int>(strlen(text)), fileName, 1)) {
        vxLib::fileSystem->FreeFile(buffer);
        return false;
    }
    // A missing brace costs the first token, as the lexer's warning says; reading goes on.
    src.ExpectTokenString("{");
    vxToken key;
    vxToken value;
    for (;;) {
        if (!src.ReadToken(&key)) {
            // The missing brace is reported only when the lexer has not already flagged an error
            // that ended the reading.
            if (!src.HadError()) {
                src.Warning("missing '}' at the end of the string table");
            }
            break;
        }
        if (key == "}") {
            break;
        }
        if (!src.ReadToken(&value)) {
            if (!src.HadError()) {
                src.Warning("no text for '%s' at the end of the string table", key.c_str());
            }
            break;
        }
        // A closing brace where a text was due ends the table, and the key before it is dropped.
        if (value == "}") {
            break;
        }
        if (vxStr::CompareN(key.c_str(), FONT_KEY_PREFIX, FONT_KEY_PREFIX_LENGTH) != 0) {
            AddEntry(key.c_str(), value.c_str());
        }
    }
    vxLib::Printf("%i strings read from %s\n", entries.Num(), fileName);
    vxLib::fileSystem->FreeFile(buffer);
    return true;
}

// Reads one pair of the buffer form from the key's opening quote at pos; leaves pos after the
// value's line. False when the pair is a font entry and is dropped.
bool vxLangDict::ReadBufferPair(const char* text, int length, const char* name, int& pos, int& line) {
    const char* keyStart = text + pos + 1;
    // Each search covers only the bytes left before length. When nothing is left the count is 0,
    // memchr returns null, and Error ends the call, so the pointers below are never null.
    const char* keyEnd = static_cast<const char*>(memchr(keyStart, '"', text + length - keyStart));
    if (keyEnd == nullptr) {
        vxLib::Error("%s File ended while reading key at line %d", name, line);
    }
    const char* valueQuote = static_cast<const char*>(memchr(keyEnd + 1, '"', text + length - (keyEnd + 1)));
    if (valueQuote == nullptr) {
        vxLib::Error("%s File ended while reading value at line %d", name, line);
    }
    const std::string key(keyStart, keyEnd);
    // By the time a missing quote is noticed, line has moved on to the next line, so the error
    // reports this one.
    const int valueLine = line;
    vxStr value;
    bool closed = false;
    pos = static_cast<int>(valueQuote - text) + 1;
    // An unescaped line end, not a quote, stops the text, so a pair takes the rest of its line.
    // The last line may lack a line end if its quote is there.
    while (pos < length) {
        uint32_t c = vxStr::UTF8Char(text, pos);
        if (c == '\n') {
            line++;
            break;
        }
        if (c == '"') {
            // An unescaped quote is dropped and reading goes on: "say "hi" now" gives the text say
            // hi now.
            closed = true;
            continue;
        }
        if (c == '\r') {
            continue;
        }
        if (c == '\\') {
            // A backslash as the very last byte has nothing to escape and is dropped.
            if (pos >= length) {
                break;
            }
            c = vxStr::UTF8Char(text, pos);
            if (c == 'n') {
                c = '\n';
            } else if (c == 't') {
                c = '\t';
            } else if (c != '"' && c != '\\') {
                // The escaped character is kept without its backslash. An escaped line end
                // therefore joins the text and reading continues on the next line, which must
                // still be counted.
                vxLib::Warning("Unknown escape sequence %x at line %d", c, line);
                if (c == '\n') {
                    line++;
                }
            }
        }
        value.AppendUTF8(c);
    }
    if (!closed) {
        vxLib::Error("%s File ended while reading value at line %d", name, valueLine);
    }
    // This check waits until the text has been scanned, so that pos has already passed the font
    // entry's line.
    if (vxStr::CompareN(key.c_str(), FONT_KEY_PREFIX, FONT_KEY_PREFIX_LENGTH) == 0) {
        return false;
    }
    AddEntry(key.c_str(), value.c_str());
    return true;
}

// Line numbers count from 0 here. The scan works on a terminated copy, so a buffer given by
// length alone is never read past its end.
bool vxLangDict::LoadFromBuffer(const char* buffer, int length, const char* name) {
    if (buffer == nullptr || length <= 0) {
        return false;
    }
    const std::string copy(buffer, static_cast<size_t>(length));
    const char* text = copy.c_str();
    int line = 0;
    int pos = 0;
    int pairsRead = 0;
    while (pos < length) {
        const char c = text[pos];
        // A single slash outside a pair starts a comment that runs to the line end; one on a last
        // line without a line end finishes the scan.
        if (c == '/') {
            const char* newline = static_cast<const char*>(memchr(text + pos, '\n', length - pos));
            if (newline == nullptr) {
                break;
            }
            pos = static_cast<int>(newline - text) + 1;
            line++;
        } else if (c == '}') {
            break;
        } else if (c == '\n') {
            line++;
            pos++;
        } else if (c == '"') {
            // The call moves pos and line past the pair, including its line end, so nothing is
            // counted twice. Font entries return false and stay out of the count.
            if (ReadBufferPair(text, length, name, pos, line)) {
                pairsRead++;
            }
        } else {
            pos++;
        }
    }
    vxLib::Printf("%i strings read\n", pairsRead);
    return true;
}

// Tabs, line ends, double quotes and backslashes are written as escapes, which both readers
// turn back into their characters.
static void AppendEscaped(vxStr& line, const char* text) {
    for (const char* c = text; *c; c++) {
        switch (*c) {
            case '\t': line += "\\t"; break;
            case '\n':
            case '\r': line += "\\n"; break;
            case '"': line += "\\\""; break;
            case '\\': line += "\\\\"; break;
            default: line.Append(*c); break;
        }
    }
}

static void WriteText(vxLibFile* f, const vxStr& text) { f->Write(text.c_str(), text.Length()); }

// Entries are written in list order, so a reload keeps that order. Keys go out as they are; only
// texts are escaped. Font keys dropped by the readers are not in the list and so are not written.
void vxLangDict::Save(const char* fileName) const {
    vxLibFile* f = vxLib::fileSystem->OpenLibFileWrite(fileName, "fs_savepath");
    if (f == nullptr) {
        vxLib::Error("vxLangDict::Save: couldn't open %s for writing", fileName);
    }
    WriteText(f, "// string table\n// english\n//\n\n{\n");
    vxStr line;
    for (int i = 0; i < entries.Num(); i++) {
        line = "\t\"";
        line += entries[i].key.c_str();
        line += "\"\t\"";
        AppendEscaped(line, entries[i].value.c_str());
        line += "\"\n";
        WriteText(f, line);
    }
    WriteText(f, "\n}\n");
    vxLib::fileSystem->CloseLibFile(f);
}
