// The save file's session header and the description file beside it.
#include "session/SaveGameHeader.h"

#include <cstring>

#include "framework/files/File.h"

const char* const SAVEGAME_GAME_VERSION = "Vorn3 1.5.6";

// No text of the header is longer; a longer length is damage, not data.
static const int MAX_HEADER_TEXT = 1024;
// A dictionary of the header holds a player's persistent state: a few hundred pairs at most.
static const int MAX_HEADER_PAIRS = 4096;

static bool WriteText(vxFile* f, const char* text) {
    const int length = static_cast<int>(strlen(text));
    return f->WriteInt(length) == 4 && f->Write(text, length) == length;
}

static bool ReadText(vxFile* f, vxStr* text) {
    int length = 0;
    if (f->ReadInt(length) != 4 || length < 0 || length > MAX_HEADER_TEXT) {
        return false;
    }
    char buffer[MAX_HEADER_TEXT + 1];
    if (f->Read(buffer, length) != length) {
        return false;
    }
    buffer[length] = '\0';
    *text = buffer;
    return true;
}

// The dictionary's file form: a pair count, then each key and value as a text ending in a
// zero byte.
static bool WriteDict(vxFile* f, const vxDict& dict) {
    if (f->WriteInt(dict.GetNumKeyVals()) != 4) {
        return false;
    }
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = dict.GetKeyVal(i);
        const int keyLength = kv->GetKey().Length() + 1;
        const int valueLength = kv->GetValue().Length() + 1;
        if (f->Write(kv->GetKey().c_str(), keyLength) != keyLength ||
            f->Write(kv->GetValue().c_str(), valueLength) != valueLength) {
            return false;
        }
    }
    return true;
}

static bool ReadZeroText(vxFile* f, char (&text)[MAX_HEADER_TEXT]) {
    for (int i = 0; i < MAX_HEADER_TEXT; i++) {
        if (f->Read(&text[i], 1) != 1) {
            return false;
        }
        if (text[i] == '\0') {
            return true;
        }
    }
    return false;
}

static bool ReadDict(vxFile* f, vxDict* dict) {
    dict->Clear();
    int count = 0;
    if (f->ReadInt(count) != 4 || count < 0 || count > MAX_HEADER_PAIRS) {
        return false;
    }
    char key[MAX_HEADER_TEXT];
    char value[MAX_HEADER_TEXT];
    for (int i = 0; i < count; i++) {
        if (!ReadZeroText(f, key) || !ReadZeroText(f, value)) {
            return false;
        }
        if (key[0]) {
            dict->Set(key, value);
        }
    }
    return true;
}

bool WriteSaveGameHeader(vxFile* f, const vxSaveGameHeader& header) {
    if (!WriteText(f, header.gameVersion.c_str()) || f->WriteInt(header.version) != 4 ||
        !WriteText(f, header.mapName.c_str())) {
        return false;
    }
    for (int i = 0; i < SAVEGAME_CLIENTS; i++) {
        if (!WriteDict(f, header.persistent[i])) {
            return false;
        }
    }
    return true;
}

bool ReadSaveGameVersionText(vxFile* f, vxStr* gameVersion) { return ReadText(f, gameVersion); }

bool ReadSaveGameHeaderRest(vxFile* f, vxSaveGameHeader* header) {
    if (f->ReadInt(header->version) != 4 || !ReadText(f, &header->mapName)) {
        return false;
    }
    for (int i = 0; i < SAVEGAME_CLIENTS; i++) {
        if (!ReadDict(f, &header->persistent[i])) {
            return false;
        }
    }
    return true;
}

// A backslash is doubled and a double quote gets one in front, so each line stays one
// quoted string.
static void AppendQuoted(vxStr& out, const char* text) {
    out += "\"";
    for (const char* c = text; *c; c++) {
        if (*c == '\\' || *c == '"') {
            out += "\\";
        }
        const char one[2] = {*c, '\0'};
        out += one;
    }
    out += "\"\n";
}

vxStr FormatSaveGameDescription(const vxSaveGameDescription& description) {
    vxStr out;
    AppendQuoted(out, description.description.c_str());
    AppendQuoted(out, description.mapTitle.c_str());
    AppendQuoted(out, description.autosaveShot.c_str());
    return out;
}

// One quoted string from the text at *pos, undoing the escapes; false at a missing quote.
static bool ParseQuoted(const char* text, int length, int* pos, vxStr* out) {
    int i = *pos;
    while (i < length && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) {
        i++;
    }
    if (i >= length || text[i] != '"') {
        return false;
    }
    i++;
    vxStr value;
    while (i < length && text[i] != '"') {
        if (text[i] == '\\' && i + 1 < length) {
            i++;
        }
        if (text[i] == '\0') {
            return false;
        }
        const char one[2] = {text[i], '\0'};
        value += one;
        i++;
    }
    if (i >= length) {
        return false;
    }
    *pos = i + 1;
    *out = value;
    return true;
}

bool ParseSaveGameDescription(const char* text, int length, vxSaveGameDescription* description) {
    int pos = 0;
    return ParseQuoted(text, length, &pos, &description->description) &&
           ParseQuoted(text, length, &pos, &description->mapTitle) &&
           ParseQuoted(text, length, &pos, &description->autosaveShot);
}

// Which bytes the scrub turns into '_': punctuation, quotes, spaces and bytes with the high bit.
struct vxScrubTable {
    bool replace[256];
    vxScrubTable() {
        static const char* const replaced = "',.~!@#$%^&*()[]{}<>\\|/=?+;:-'";
        for (int c = 0; c < 256; c++) {
            replace[c] = (c != 0 && strchr(replaced, c) != nullptr) || c == '"' || c == ' ' || c >= 0x80;
        }
    }
};

void ScrubSaveGameFileName(vxStr& name) {
    // Made once: the scrub runs for every save written and listed.
    static const vxScrubTable table;
    name.RemoveColors();
    // Only the save's own extension goes: a name cut at its last dot made "run.1" and "run.2"
    // one file, the second save silently over the first.
    static const char extension[] = ".save";
    const int length = static_cast<int>(sizeof(extension)) - 1;
    if (name.Length() > length && vxStr::CompareNoCase(name.c_str() + name.Length() - length, extension) == 0) {
        name.Truncate(name.Length() - length);
    }
    for (int i = 0; i < name.Length(); i++) {
        if (table.replace[static_cast<unsigned char>(name[i])]) {
            name[i] = '_';
        }
    }
}

namespace {

bool KeptInSaveFileName(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

vxStr SaveGameFileName(const char* saveName) {
    static const char hex[] = "0123456789ABCDEF";
    vxStr name = saveName;
    name.RemoveColors();
    vxStr fileName;
    for (int i = 0; i < name.Length(); i++) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (KeptInSaveFileName(c)) {
            fileName.Append(static_cast<char>(c));
            continue;
        }
        fileName.Append('%');
        fileName.Append(hex[c >> 4]);
        fileName.Append(hex[c & 15]);
    }
    return fileName;
}

vxStr SaveGameNameFromFile(const char* fileName) {
    vxStr name;
    for (int i = 0; fileName[i]; i++) {
        const unsigned char c = static_cast<unsigned char>(fileName[i]);
        if (KeptInSaveFileName(c)) {
            name.Append(static_cast<char>(c));
            continue;
        }
        const int high = c == '%' ? HexDigitValue(fileName[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(fileName[i + 2]) : -1;
        const char decoded = static_cast<char>(high * 16 + low);
        if (low < 0 || KeptInSaveFileName(static_cast<unsigned char>(decoded)) || decoded == '\0') {
            return fileName;
        }
        name.Append(decoded);
        i += 2;
    }
    // A name whose colour escapes went would spell another file: only a round trip is a name.
    return SaveGameFileName(name.c_str()) == fileName ? name : vxStr(fileName);
}
