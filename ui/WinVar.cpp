// Window variables: binding, the state key, and per kind the text forms and save records.
#include "ui/WinVar.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lib/Dict.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

namespace {

// C library atoi rules, without the undefined result of an out-of-range text.
int TextToInt(const char* text) {
    // strtol stops at the limits of long, and the tests below bring a wider long into int range.
    // So "3000000000" gives 2147483647, "12abc" gives 12 and "abc" gives 0.
    long v = strtol(text, nullptr, 10);
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

// The four-float scans of Set: commas when the text holds one, else blanks. Components from the
// first field that does not parse on keep their values.
void ScanFloats(const char* text, float* out, int count) {
    static const char* const commaForms[] = {"%f", "%f,%f", "%f,%f,%f", "%f,%f,%f,%f"};
    static const char* const blankForms[] = {"%f", "%f %f", "%f %f %f", "%f %f %f %f"};
    // One comma anywhere selects the comma form, which allows blanks after a comma but not before
    // it: "1, 2" gives two numbers, "1 ,2" only the first.
    const char* form = strchr(text, ',') ? commaForms[count - 1] : blankForms[count - 1];
    // All four slots exist even for a shorter target, because four pointers are passed to sscanf
    // whatever the count; it ignores those the form does not use.
    float v[4] = {out[0], count > 1 ? out[1] : 0.0f, count > 2 ? out[2] : 0.0f, count > 3 ? out[3] : 0.0f};
    int n = sscanf(text, form, &v[0], &v[1], &v[2], &v[3]);
    // Only parsed fields are copied: "10,20" scanned into 1, 2, 3, 4 leaves 10, 20, 3, 4. For an
    // empty text sscanf returns EOF, which is negative, and nothing changes.
    for (int i = 0; i < n && i < count; i++) {
        out[i] = v[i];
    }
}

// A short read counts as failure, though the buffer may already be partly filled.
bool ReadRaw(vxFile* file, void* data, int size) { return file->Read(data, size) == size; }

}  // namespace

bool SaveGameLengthFits(vxFile* file, int len) {
    // A length past the end of the stream is a damaged record, not a text to allocate; a
    // stream that cannot tell its length gets a bound no save-game text comes near.
    const int unknownLengthLimit = 1 << 24;
    int total = file->Length();
    if (total > 0) {
        // In a stream of 100 bytes read up to 40, a length of 60 still fits and 61 does not.
        return len <= total - file->Tell();
    }
    return len <= unknownLengthLimit;
}

// The terminating zero is not written; ReadSaveGameText adds it again. An empty text is just the
// length.
void WriteSaveGameText(vxFile* file, const vxStr& text) {
    int len = text.Length();
    file->WriteInt(len);
    if (len > 0) {
        file->Write(text.c_str(), len);
    }
}

bool ReadSaveGameText(vxFile* file, vxStr& text) {
    int len = 0;
    // ReadInt reports the bytes it read, so anything but 4 means the record was cut short.
    if (file->ReadInt(len) != 4) {
        return false;
    }
    if (len <= 0) {
        text.Assign("");
        return true;
    }
    // Must come before the allocation, or a damaged length could ask for up to 2 GB.
    if (!SaveGameLengthFits(file, len)) {
        return false;
    }
    char* read = new char[len + 1];
    bool ok = ReadRaw(file, read, len);
    read[len] = '\0';
    // The target is assigned only after a full read, so a truncated record leaves the old text in
    // place.
    if (ok) {
        text = read;
    }
    delete[] read;
    return ok;
}

// ---- base ----

vxWinVar::vxWinVar() : guiDict(nullptr), name(nullptr), eval(true) {}

vxWinVar::~vxWinVar() { delete[] name; }

// Keeps its own copy of the name; null leaves the variable unnamed. The old name is freed first,
// so newName must not point into it.
void vxWinVar::SetName(const char* newName) {
    delete[] name;
    name = nullptr;
    if (newName) {
        size_t len = strlen(newName);
        name = new char[len + 1];
        memcpy(name, newName, len + 1);
    }
}

void vxWinVar::SetGuiInfo(vxDict* dict, const char* newName) {
    guiDict = dict;
    SetName(newName);
}

const char* vxWinVar::GetName() const {
    if (!name) {
        return "";
    }
    if (name[0] == '*') {
        if (!guiDict) {
            return "";
        }
        // With the name "*slot" and a state where slot holds "health", the result is "health".
        // That pointer belongs to the dictionary, so use it before the entry changes.
        const vxKeyValue* kv = guiDict->FindKey(name + 1);
        return kv ? kv->GetValue().c_str() : "";
    }
    return name;
}

void vxWinVar::Init(const char* text, vxWindow* win) {
    // Cleared first so that, after this call, a non-null guiDict tells the overriding Init methods
    // that the text was a binding. It also keeps the Set below from writing a literal into a
    // formerly bound state key.
    guiDict = nullptr;
    // "gui::" and at least one more character; the fifth character is not looked at.
    if (strlen(text) > 5 && strncmp(text, "gui:", 4) == 0) {
        // "gui::health" binds to "health". The length test guarantees at least one character here,
        // so a bare "gui::" falls through and is set as a literal.
        SetName(text + 5);
        if (win && win->GetGui()) {
            guiDict = win->GetGui()->GetStateDict();
        }
        if (win) {
            win->AddBoundVariable(this);
        }
        return;
    }
    Set(text);
}

int vxWinVar::Size() const { return RECORD_SIZE + (name ? static_cast<int>(strlen(name)) : 0); }

// Neither the name nor the dictionary is saved. A record is therefore read into a variable that
// its window has already set up and bound, and reading changes the variable without writing to the
// state.
void vxWinVar::WriteToSaveGame(vxFile* file) const { file->WriteBool(eval); }

bool vxWinVar::ReadFromSaveGame(vxFile* file) {
    // A byte, not a bool: any value but 0 reads as true.
    byte value;
    if (!ReadRaw(file, &value, 1)) {
        return false;
    }
    eval = value != 0;
    return true;
}

const char* vxWinVar::KeyForUpdate() const {
    if (!name || !guiDict) {
        return nullptr;
    }
    const char* key = GetName();
    return key[0] ? key : nullptr;
}

void vxWinVar::WriteState(const char* text) const {
    if (!guiDict) {
        return;
    }
    const char* key = GetName();
    if (key[0]) {
        guiDict->Set(key, text);
    }
}

// A plain name gives a key even without a dictionary, so callers must first check guiDict or
// KeyForUpdate.
const char* vxWinVar::ReadState() const {
    const char* key = GetName();
    const vxKeyValue* kv = key[0] ? guiDict->FindKey(key) : nullptr;
    return kv ? kv->GetValue().c_str() : nullptr;
}

// ---- bool ----

void vxWinBool::Init(const char* text, vxWindow* win) {
    vxWinVar::Init(text, win);
    // For a literal the base Init has already called this class's Set. Only a bound variable gets
    // here, to take its first value from the state; a missing key counts as 0 and is not created.
    if (guiDict) {
        const char* v = ReadState();
        data = TextToInt(v ? v : "0") != 0;
    }
}

void vxWinBool::Set(const char* text) {
    // Any non-zero number is true, and the state receives the normalised form: setting "2" on a
    // bound variable stores "1".
    data = TextToInt(text) != 0;
    WriteState(c_str());
}

void vxWinBool::Update() {
    // A key that cannot be resolved leaves the value alone, whereas a resolved key missing from
    // the state resets it to false.
    if (KeyForUpdate()) {
        const char* v = ReadState();
        data = TextToInt(v ? v : "0") != 0;
    }
}

// The text sits in a temporary shared buffer, so copy it to keep it past later formatting calls.
const char* vxWinBool::c_str() const { return FormatTempString("%i", data ? 1 : 0); }

vxWinBool& vxWinBool::operator=(bool value) {
    data = value;
    WriteState(c_str());
    return *this;
}

void vxWinBool::WriteToSaveGame(vxFile* file) const {
    vxWinVar::WriteToSaveGame(file);
    file->WriteBool(data);
}

bool vxWinBool::ReadFromSaveGame(vxFile* file) {
    byte value;
    if (!vxWinVar::ReadFromSaveGame(file) || !ReadRaw(file, &value, 1)) {
        return false;
    }
    // Reached only when both reads succeeded, so a cut record leaves data as it was; eval comes
    // first in the record and may already be updated.
    data = value != 0;
    return true;
}

// ---- text ----

void vxWinStr::Init(const char* text, vxWindow* win) {
    vxWinVar::Init(text, win);
    if (guiDict) {
        const char* v = ReadState();
        data = v ? v : "";
    }
}

void vxWinStr::Set(const char* text) {
    data = text;
    WriteState(data.c_str());
}

void vxWinStr::Update() {
    if (KeyForUpdate()) {
        const char* v = ReadState();
        // A resolved key that is missing from the state empties the text.
        data = v ? v : "";
    }
}

vxWinStr& vxWinStr::operator=(const char* text) {
    Set(text);
    return *this;
}

int vxWinStr::Size() const {
    int size = vxWinVar::Size();
    // Text that fits the string's built-in buffer adds nothing; only a separate allocation is
    // counted.
    if (data.Allocated() > vxStr::BASE_BUFFER_SIZE) {
        size += data.Allocated();
    }
    return size;
}

void vxWinStr::WriteToSaveGame(vxFile* file) const {
    vxWinVar::WriteToSaveGame(file);
    WriteSaveGameText(file, data);
}

bool vxWinStr::ReadFromSaveGame(vxFile* file) {
    // The order follows the record, flag first and then text, and a failed flag stops before the
    // text is touched.
    return vxWinVar::ReadFromSaveGame(file) && ReadSaveGameText(file, data);
}

// ---- int ----

void vxWinInt::Init(const char* text, vxWindow* win) {
    vxWinVar::Init(text, win);
    if (guiDict) {
        const char* v = ReadState();
        data = TextToInt(v ? v : "0");
    }
}

void vxWinInt::Set(const char* text) {
    data = TextToInt(text);
    // Writes the parsed number back, not the given text: setting "12abc" stores "12".
    WriteState(c_str());
}

void vxWinInt::Update() {
    if (KeyForUpdate()) {
        const char* v = ReadState();
        data = TextToInt(v ? v : "0");
    }
}

const char* vxWinInt::c_str() const { return FormatTempString("%i", data); }

vxWinInt& vxWinInt::operator=(int value) {
    data = value;
    WriteState(c_str());
    return *this;
}

void vxWinInt::WriteToSaveGame(vxFile* file) const {
    vxWinVar::WriteToSaveGame(file);
    file->WriteInt(data);
}

bool vxWinInt::ReadFromSaveGame(vxFile* file) {
    // Read into a local so that a failed read cannot disturb data.
    int value;
    if (!vxWinVar::ReadFromSaveGame(file) || file->ReadInt(value) != 4) {
        return false;
    }
    data = value;
    return true;
}

// ---- float ----

void vxWinFloat::Init(const char* text, vxWindow* win) {
    vxWinVar::Init(text, win);
    if (guiDict) {
        const char* v = ReadState();
        // Text that does not start with a number reads as 0.
        data = static_cast<float>(atof(v ? v : "0"));
    }
}

void vxWinFloat::Set(const char* text) {
    data = static_cast<float>(atof(text));
    WriteState(c_str());
}

void vxWinFloat::Update() {
    if (KeyForUpdate()) {
        const char* v = ReadState();
        data = static_cast<float>(atof(v ? v : "0"));
    }
}

// Six decimals go into the state, so a bound 0.1234567 comes back from the next Update as
// 0.123457. Save records hold the float itself.
const char* vxWinFloat::c_str() const { return FormatTempString("%f", data); }

vxWinFloat& vxWinFloat::operator=(float value) {
    data = value;
    WriteState(c_str());
    return *this;
}

void vxWinFloat::WriteToSaveGame(vxFile* file) const {
    vxWinVar::WriteToSaveGame(file);
    file->WriteFloat(data);
}

bool vxWinFloat::ReadFromSaveGame(vxFile* file) {
    float value;
    if (!vxWinVar::ReadFromSaveGame(file) || file->ReadFloat(value) != 4) {
        return false;
    }
    data = value;
    return true;
}

// ---- rectangle ----

namespace {

// Fills four consecutive floats. The rectangle code passes the address of x and relies on y, w and
// h following it in memory; a missing key gives four zeros.
void ReadStateVec4(const vxDict* dict, const char* key, float* out) {
    vxVec4 v;
    dict->GetVec4(key, "0 0 0 0", v);
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
}

}  // namespace

void vxWinRectangle::Init(const char* text, vxWindow* win) {
    vxWinVar::Init(text, win);
    if (guiDict) {
        ReadStateVec4(guiDict, GetName(), &data.x);
    }
}

void vxWinRectangle::Set(const char* text) {
    // Fields absent from the text keep their values, and then the whole rectangle is written:
    // "10,20" changes x and y, but the state receives all four numbers.
    ScanFloats(text, &data.x, 4);
    WriteState(c_str());
}

void vxWinRectangle::Update() {
    if (const char* key = KeyForUpdate()) {
        ReadStateVec4(guiDict, key, &data.x);
    }
}

// This is the text the state receives, so a bound rectangle gets back from Update whatever
// ToString(2) kept of it.
const char* vxWinRectangle::c_str() const { return vxVec4(data.x, data.y, data.w, data.h).ToString(2); }

vxWinRectangle& vxWinRectangle::operator=(const vxRectangle& value) {
    data = value;
    WriteState(c_str());
    return *this;
}

void vxWinRectangle::WriteToSaveGame(vxFile* file) const {
    vxWinVar::WriteToSaveGame(file);
    file->WriteVec4(vxVec4(data.x, data.y, data.w, data.h));
}

bool vxWinRectangle::ReadFromSaveGame(vxFile* file) {
    vxVec4 v;
    // 16 bytes are the four 4-byte floats of the record.
    if (!vxWinVar::ReadFromSaveGame(file) || file->ReadVec4(v) != 16) {
        return false;
    }
    // The record carries width and height in the vector's z and w, matching the order in which
    // WriteToSaveGame packs them.
    data.Set(v.x, v.y, v.z, v.w);
    return true;
}

// ---- two-vector ----

void vxWinVec2::Init(const char* text, vxWindow* win) {
    vxWinVar::Init(text, win);
    if (guiDict) {
        guiDict->GetVec2(GetName(), "0 0", data);
    }
}

void vxWinVec2::Set(const char* text) {
    // Scans straight into the vector, which needs y to follow x in memory. A text with one number
    // changes x only.
    ScanFloats(text, &data.x, 2);
    WriteState(c_str());
}

void vxWinVec2::Update() {
    if (const char* key = KeyForUpdate()) {
        guiDict->GetVec2(key, "0 0", data);
    }
}

const char* vxWinVec2::c_str() const { return data.ToString(2); }

vxWinVec2& vxWinVec2::operator=(const vxVec2& value) {
    data = value;
    WriteState(c_str());
    return *this;
}

void vxWinVec2::WriteToSaveGame(vxFile* file) const {
    vxWinVar::WriteToSaveGame(file);
    file->WriteVec2(data);
}

bool vxWinVec2::ReadFromSaveGame(vxFile* file) {
    vxVec2 v;
    // Two floats make 8 bytes; a shorter read leaves data untouched.
    if (!vxWinVar::ReadFromSaveGame(file) || file->ReadVec2(v) != 8) {
        return false;
    }
    data = v;
    return true;
}

// ---- four-vector ----

void vxWinVec4::Init(const char* text, vxWindow* win) {
    vxWinVar::Init(text, win);
    if (guiDict) {
        guiDict->GetVec4(GetName(), "0 0 0 0", data);
    }
}

void vxWinVec4::Set(const char* text) {
    ScanFloats(text, &data.x, 4);
    WriteState(c_str());
}

void vxWinVec4::Update() {
    if (const char* key = KeyForUpdate()) {
        guiDict->GetVec4(key, "0 0 0 0", data);
    }
}

const char* vxWinVec4::c_str() const { return data.ToString(2); }

// Also updates the state when bound. SetValue changes the variable alone, and the next Update
// would then replace it with the state's value.
vxWinVec4& vxWinVec4::operator=(const vxVec4& value) {
    data = value;
    WriteState(c_str());
    return *this;
}

void vxWinVec4::WriteToSaveGame(vxFile* file) const {
    vxWinVar::WriteToSaveGame(file);
    file->WriteVec4(data);
}

bool vxWinVec4::ReadFromSaveGame(vxFile* file) {
    vxVec4 v;
    if (!vxWinVar::ReadFromSaveGame(file) || file->ReadVec4(v) != 16) {
        return false;
    }
    data = v;
    return true;
}

// ---- background ----

void vxWinBackground::ResolveMaterial() {
    // SetMaterialPtr only stores the slot. The pointer behind it is filled by the next Set, Update
    // or restore.
    if (!materialSlot) {
        return;
    }
    // An empty name means no material and is not looked up. The slot is written in either case, so
    // it does not keep the material of an earlier name.
    if (materialName.Length() == 0) {
        *materialSlot = nullptr;
    } else {
        *materialSlot = declManager ? declManager->FindMaterial(materialName.c_str(), true) : nullptr;
    }
}

// The base Init reaches this by virtual call for a literal name. For a bound one, vxWinStr::Init
// puts the state text into the inherited data, and materialName gets its value at the first
// Update.
void vxWinBackground::Set(const char* text) {
    materialName = text;
    WriteState(materialName.c_str());
    ResolveMaterial();
}

void vxWinBackground::Update() {
    if (KeyForUpdate()) {
        const char* v = ReadState();
        materialName = v ? v : "";
        // The material is looked up on every bound update, even if the name is unchanged.
        ResolveMaterial();
    }
}

vxWinBackground& vxWinBackground::operator=(const char* text) {
    Set(text);
    return *this;
}

int vxWinBackground::Size() const {
    int size = vxWinVar::Size();
    if (materialName.Allocated() > vxStr::BASE_BUFFER_SIZE) {
        size += materialName.Allocated();
    }
    return size;
}

void vxWinBackground::WriteToSaveGame(vxFile* file) const {
    // Skips vxWinStr's version on purpose of layout: the record has the same form, but its text is
    // materialName instead of the inherited data.
    vxWinVar::WriteToSaveGame(file);
    WriteSaveGameText(file, materialName);
}

bool vxWinBackground::ReadFromSaveGame(vxFile* file) {
    if (!vxWinVar::ReadFromSaveGame(file) || !ReadSaveGameText(file, materialName)) {
        return false;
    }
    // A pointer cannot be saved, so the material is found again from the restored name.
    ResolveMaterial();
    return true;
}

// ---- list ----

void vxWinVarList::Set(const char* text) {
    for (int i = 0; i < list.Num(); i++) {
        // Each bound member also writes the text, in its own form, under its own state key.
        list[i]->Set(text);
    }
}

void vxWinVarList::Update() {
    for (int i = 0; i < list.Num(); i++) {
        list[i]->Update();
    }
}

void vxWinVarList::SetGuiInfo(vxDict* dict) {
    for (int i = 0; i < list.Num(); i++) {
        // The value text may live in a rotating buffer: copy it before the name changes.
        vxStr value = list[i]->c_str();
        // A member whose text is "health" is now bound to the key "health", and a text starting
        // with '*' becomes an indirection. The member's value stays as it is until the next
        // Update.
        list[i]->SetGuiInfo(dict, value.c_str());
    }
}
