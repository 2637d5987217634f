// Registers: copying variables into and out of a window's register file, the named register
// list with its hash, and their save and demo records.
#include "ui/RegExp.h"

#include <cstring>

#include "core/lib/LangDict.h"
#include "core/math/Math.h"
#include "core/text/Parser.h"
#include "framework/Common.h"
#include "framework/files/File.h"
#include "ui/WinVar.h"
#include "ui/Window.h"

// Moves values between window variables and the float slots that a window's expressions work on.
// AddRegister and AddConstantRegister build the list, and the name hash finds entries again.
// SetToRegs then loads the slots before an evaluation and GetFromRegs stores the results after it.
// A save game is read into registers that already exist, with their variables linked, so the
// definition has to be parsed first. This table gives the slots per kind in enum order, for
// example 4 for RK_RECT at index 7; strings have 0 because they never pass through the slots.
const int vxRegister::REGISTER_COMPONENTS[RK_NUM_KINDS] = {4, 1, 1, 1, 0, 2, 3, 4};

// Kind -1 lies outside the enum and enabled is false, so the copies skip such a register until a
// record fills it.
vxRegister::vxRegister() : enabled(false), kind(-1), componentCount(0), registerIndex{0, 0, 0, 0}, var(nullptr) {}

// The kind indexes the component table here, so it must already be in the range 0 to RK_NUM_KINDS
// - 1. A string register starts disabled, because the copies have no case for it and would end in
// the fatal error.
vxRegister::vxRegister(const char* regName, int regKind)
    : enabled(regKind != RK_STRING),
      kind(static_cast<int16_t>(regKind)),
      name(regName),
      componentCount(REGISTER_COMPONENTS[regKind]),
      registerIndex{0, 0, 0, 0},
      var(nullptr) {}

// The copies cast var by the register's kind alone, so this test is what keeps those casts valid.
// A null variable fits every kind, since the copies skip a register without one.
bool vxRegister::KindFitsVariable(int kind, const vxWinVar* var) {
    if (!var) {
        return true;
    }
    switch (kind) {
        case RK_VEC4:
        // A three-component register drives a four-component variable; CopyFromRegs leaves its w
        // alone.
        case RK_VEC3: return var->Kind() == WINVAR_VEC4;
        case RK_FLOAT: return var->Kind() == WINVAR_FLOAT;
        case RK_BOOL: return var->Kind() == WINVAR_BOOL;
        case RK_INT: return var->Kind() == WINVAR_INT;
        case RK_STRING: return var->Kind() == WINVAR_STR || var->Kind() == WINVAR_BACKGROUND;
        case RK_VEC2: return var->Kind() == WINVAR_VEC2;
        case RK_RECT: return var->Kind() == WINVAR_RECTANGLE;
        default: return false;
    }
}

namespace {

// Kept out of line so that the failure path adds no bulk to the inlined copies. The message goes
// through "%s" so that it is not read as a format string.
__attribute__((noinline, cold)) void BadRegType(const char* message) { common->FatalError("%s", message); }

// The copies run for every register around every evaluation; kept inline in the list loops.
inline void CopyToRegs(const vxRegister& reg, float* registers) {
    const vxWinVar* var = reg.var;
    const int kind = reg.kind;
    const int componentCount = reg.componentCount;
    const uint16_t* registerIndex = reg.registerIndex;
    // Both directions use the same test. A variable bound to a dictionary, or with its eval flag
    // off, neither feeds the slots nor receives results from them.
    if (!reg.enabled || !var || var->GetDict() || !var->GetEval()) {
        return;
    }
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    switch (kind) {
        case RK_VEC4:
        case RK_VEC3: {
            // RK_VEC3 shares this case: w is loaded into v[3], but its component count of 3 stops
            // the loop below before w reaches a slot.
            const vxVec4& value = static_cast<const vxWinVec4*>(var)->Value();
            v[0] = value.x;
            v[1] = value.y;
            v[2] = value.z;
            v[3] = value.w;
            break;
        }
        case RK_RECT: {
            const vxRectangle& value = static_cast<const vxWinRectangle*>(var)->Value();
            v[0] = value.x;
            v[1] = value.y;
            v[2] = value.w;
            v[3] = value.h;
            break;
        }
        case RK_FLOAT: v[0] = *static_cast<const vxWinFloat*>(var); break;
        case RK_BOOL: v[0] = *static_cast<const vxWinBool*>(var) ? 1.0f : 0.0f; break;
        // The slots are floats, so integers beyond 2^24 are rounded: 16777217 arrives as 16777216.
        case RK_INT: v[0] = static_cast<float>(static_cast<int>(*static_cast<const vxWinInt*>(var))); break;
        case RK_VEC2: {
            const vxVec2& value = static_cast<const vxWinVec2*>(var)->Value();
            v[0] = value.x;
            v[1] = value.y;
            break;
        }
        default: BadRegType("vxRegister::SetToRegs: bad reg type");
    }
    // The second bound keeps both four-element arrays in range whatever componentCount holds.
    for (int i = 0; i < componentCount && i < 4; i++) {
        registers[registerIndex[i]] = v[i];
    }
}

// The reverse of CopyToRegs: the slots are gathered first, then written to the variable as one
// value through SetValue.
inline void CopyFromRegs(const vxRegister& reg, const float* registers) {
    vxWinVar* var = reg.var;
    const int kind = reg.kind;
    const int componentCount = reg.componentCount;
    const uint16_t* registerIndex = reg.registerIndex;
    if (!reg.enabled || !var || var->GetDict() || !var->GetEval()) {
        return;
    }
    float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < componentCount && i < 4; i++) {
        v[i] = registers[registerIndex[i]];
    }
    switch (kind) {
        case RK_VEC4: static_cast<vxWinVec4*>(var)->SetValue(vxVec4(v[0], v[1], v[2], v[3])); break;
        case RK_VEC3: {
            vxWinVec4* vec = static_cast<vxWinVec4*>(var);
            // Only x, y and z come from the slots. The variable's present w is passed back in,
            // since v[3] is just the zero it started with.
            vec->SetValue(vxVec4(v[0], v[1], v[2], vec->Value().w));
            break;
        }
        case RK_RECT: static_cast<vxWinRectangle*>(var)->SetValue(vxRectangle(v[0], v[1], v[2], v[3])); break;
        case RK_FLOAT: static_cast<vxWinFloat*>(var)->SetValue(v[0]); break;
        // Every nonzero result counts as true, so 0.25 and -1 both switch the variable on.
        case RK_BOOL: static_cast<vxWinBool*>(var)->SetValue(v[0] != 0.0f); break;
        case RK_INT: static_cast<vxWinInt*>(var)->SetValue(vxMath::FloatToIntSat(v[0])); break;
        case RK_VEC2: static_cast<vxWinVec2*>(var)->SetValue(vxVec2(v[0], v[1])); break;
        default: BadRegType("vxRegister::GetFromRegs: bad reg type");
    }
}

}  // namespace

void vxRegister::SetToRegs(float* registers) const { CopyToRegs(*this, registers); }

void vxRegister::GetFromRegs(const float* registers) const { CopyFromRegs(*this, registers); }

// The field order is the record format and must match ReadFromSaveGame. The name is written as a
// length and its bytes, without a terminator. The variable's own data follows only when one is
// linked, so the reader needs a link in the same cases.
void vxRegister::WriteToSaveGame(vxFile* file) const {
    file->WriteBool(enabled);
    file->WriteShort(kind);
    file->WriteInt(componentCount);
    for (uint16_t index : registerIndex) {
        file->WriteUnsignedShort(index);
    }
    int len = name.Length();
    file->WriteInt(len);
    file->Write(name.c_str(), len);
    if (var) {
        var->WriteToSaveGame(file);
    }
}

// Everything is read into locals and checked before the members are assigned at the end, so an
// early return leaves the register as it was.
bool vxRegister::ReadFromSaveGame(vxFile* file) {
    byte readEnabled = 0;
    short readKind = 0;
    int readCount = 0;
    unsigned short readIndex[4];
    int len = 0;
    if (file->Read(&readEnabled, 1) != 1 || file->ReadShort(readKind) != 2 || file->ReadInt(readCount) != 4) {
        return false;
    }
    for (unsigned short& index : readIndex) {
        if (file->ReadUnsignedShort(index) != 2) {
            return false;
        }
    }
    if (file->ReadInt(len) != 4) {
        return false;
    }
    // The kind must be one this register can drive, and every slot must lie in the file.
    // A string register never runs: one saved as enabled would end the program at the next
    // evaluation.
    if (readKind < 0 || readKind >= RK_NUM_KINDS || readCount != REGISTER_COMPONENTS[readKind] ||
        !KindFitsVariable(readKind, var) || (readKind == RK_STRING && readEnabled)) {
        return false;
    }
    // All four indexes are checked, including those the kind does not use; the constructors set
    // these to 0, which passes.
    for (int i = 0; i < 4; i++) {
        if (readIndex[i] >= vxWindow::MAX_EXPRESSION_REGISTERS) {
            return false;
        }
    }
    // The length is tested before it sizes the allocation below.
    if (len < 0 || !SaveGameLengthFits(file, len)) {
        return false;
    }
    vxStr readName;
    if (len > 0) {
        char* text = new char[len + 1];
        // The result is kept in a flag so that the buffer is freed before a short read returns
        // false.
        bool ok = file->Read(text, len) == len;
        text[len] = '\0';
        readName = text;
        delete[] text;
        if (!ok) {
            return false;
        }
    }
    // The variable reads its part last, after the register's own fields have passed, because its
    // data ends the record.
    if (var && !var->ReadFromSaveGame(file)) {
        return false;
    }
    enabled = readEnabled != 0;
    kind = readKind;
    componentCount = readCount;
    memcpy(registerIndex, readIndex, sizeof(registerIndex));
    name = readName;
    return true;
}

// ---- list ----

vxRegisterList::vxRegisterList() : regs(4), regHash(1024, 1024) { regHash.SetGranularity(1024); }

vxRegisterList::~vxRegisterList() { regHash.Free(); }

// Must ignore case as FindRegister's comparison does, or equal names would land under different
// keys. For "Ab" the sum is 97 * 119 + 98 * 120 = 23303, the same as for "ab". The sum is
// unsigned, so a long name wraps around without undefined behaviour.
int vxRegisterList::NameKey(const char* name) {
    uint32_t key = 0;
    for (int i = 0; name[i]; i++) {
        uint32_t c = static_cast<unsigned char>(name[i]);
        if (c >= 'A' && c <= 'Z') {
            c += 'a' - 'A';
        }
        key += c * static_cast<uint32_t>(119 + i);
    }
    return static_cast<int>(key);
}

// Different names can share a key, so each candidate on the chain is compared by name. The hash
// yields positions in regs, not pointers.
vxRegister* vxRegisterList::FindRegister(const char* name) {
    int key = NameKey(name);
    for (int i = regHash.First(key); i != -1; i = regHash.Next(i)) {
        if (vxStr::CompareNoCase(regs[i]->name.c_str(), name) == 0) {
            return regs[i];
        }
    }
    return nullptr;
}

namespace {

// A text is looked up whole; a list of ';'-separated entries (a choice window's choices), each
// entry by itself, with the blanks around it kept.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// For "Yes ; No" the dictionary is asked for "Yes" and then "No"; the blank after the first and
// the one before the second are copied through unchanged.
vxStr LocalisedText(const char* text, const vxLangDict& dict) {
    if (!strchr(text, ';')) {
        return dict.GetString(text);
    }
    const vxStr all(text);
    const int length = all.Length();
    vxStr result;
    // The loop ends only when an entry reaches the end of the text, so a trailing ';' produces one
    // more, empty entry.
    for (int start = 0;;) {
        int end = start;
        while (end < length && all[end] != ';') {
            end++;
        }
        int first = start;
        while (first < end && IsBlank(all[first])) {
            first++;
        }
        int last = end;
        // Stopping at first matters for an entry of blanks only: they all count as leading, and
        // the part after the entry is empty, so they are not copied twice.
        while (last > first && IsBlank(all[last - 1])) {
            last--;
        }
        result += all.Mid(start, first - start).c_str();
        result += dict.GetString(all.Mid(first, last - first).c_str());
        result += all.Mid(last, end - last).c_str();
        if (end == length) {
            return result;
        }
        result += ";";
        start = end + 1;
    }
}

}  // namespace

void vxRegisterList::ParseValue(vxRegister* reg, int kind, vxParser* src, vxWindow* win, bool localise) {
    if (kind == RK_STRING) {
        vxToken token;
        if (!src->ReadToken(&token)) {
            return;
        }
        // The token has been consumed by now, so a null register still moves the parser past its
        // value.
        if (!reg) {
            return;
        }
        vxStr text = token.c_str();
        if (localise && common->GetLanguageDict()) {
            text = LocalisedText(token.c_str(), *common->GetLanguageDict());
        }
        if (reg->var) {
            reg->var->Init(text.c_str(), win);
        }
        return;
    }
    int count = vxRegister::REGISTER_COMPONENTS[kind];
    for (int i = 0; i < count; i++) {
        // The expression is not evaluated here: the returned number is the slot that will hold its
        // result, and that is what the register stores.
        int result = win->ParseExpression(src, nullptr);
        // A register that must not drive its variable still reads its text, so the definition
        // after it parses as written.
        if (reg) {
            reg->registerIndex[i] = static_cast<uint16_t>(result);
        }
        // Commas stand between components only: a rectangle reads four expressions and three
        // commas.
        if (i < count - 1) {
            src->ExpectTokenString(",");
        }
    }
}

// The first use of a name creates the register; a later use relinks it and reads new slots. Only
// text read at creation is localised.
void vxRegisterList::AddRegister(const char* name, int kind, vxParser* src, vxWindow* win, vxWinVar* var) {
    if (kind < 0 || kind >= RK_NUM_KINDS) {
        common->FatalError("vxRegisterList::AddRegister: bad reg type");
    }
    vxRegister* reg = FindRegister(name);
    if (reg) {
        // The stored kind stays; a variable of another class would be written with the wrong
        // layout, so such a reuse keeps the old link and drops what the key gives.
        if (!vxRegister::KindFitsVariable(reg->kind, var) || !vxRegister::KindFitsVariable(kind, var)) {
            common->Warning(
                "register '%s' of window '%s' in gui '%s' reused for a variable of another kind; value ignored", name,
                win->GetName(), win->GetGuiSourceFile());
            ParseValue(nullptr, kind, src, win, false);
            return;
        }
        reg->var = var;
        // The key's kind decides how many expressions are read. A RK_VEC3 key reusing a RK_VEC4
        // register replaces three slots, and the fourth keeps its old index.
        ParseValue(reg, kind, src, win, false);
        return;
    }
    reg = new vxRegister(name, kind);
    reg->var = var;
    VX_ASSERT(vxRegister::KindFitsVariable(kind, var));
    ParseValue(reg, kind, src, win, true);
    // The hash stores the position that Append returns, so registers must keep their places in the
    // list.
    int index = regs.Append(reg);
    regHash.Add(NameKey(name), index);
}

// Does nothing if the name is already registered, so an earlier definition wins. No text is
// parsed: each component gets a slot holding a constant. Values beyond the kind's component count
// are ignored, so RK_VEC2 uses only a and b.
void vxRegisterList::AddConstantRegister(const char* name, int kind, float a, float b, float c, float d, vxWindow* win,
                                         vxWinVar* var) {
    if (kind < 0 || kind >= RK_NUM_KINDS || FindRegister(name)) {
        return;
    }
    vxRegister* reg = new vxRegister(name, kind);
    reg->var = var;
    const float values[4] = {a, b, c, d};
    for (int i = 0; i < reg->componentCount; i++) {
        reg->registerIndex[i] = static_cast<uint16_t>(win->expressionConstant(values[i]));
    }
    int index = regs.Append(reg);
    regHash.Add(NameKey(name), index);
}

// Deletes the registers but not the variables they point to. List and hash are cleared together,
// because the hash positions mean nothing once the list is empty.
void vxRegisterList::Reset() {
    for (int i = 0; i < regs.Num(); i++) {
        delete regs[i];
    }
    regs.Clear();
    regHash.Clear();
}

void vxRegisterList::SetToRegs(float* registers) const {
    for (int i = 0; i < regs.Num(); i++) {
        CopyToRegs(*regs[i], registers);
    }
}

void vxRegisterList::GetFromRegs(const float* registers) const {
    for (int i = 0; i < regs.Num(); i++) {
        CopyFromRegs(*regs[i], registers);
    }
}

void vxRegisterList::WriteToSaveGame(vxFile* file) const {
    int num = regs.Num();
    file->WriteInt(num);
    for (int i = 0; i < num; i++) {
        regs[i]->WriteToSaveGame(file);
    }
}

// Records are matched to registers by position. A count below the list's is accepted and leaves
// the remaining registers unchanged. If a record fails, those before it have already been updated.
bool vxRegisterList::ReadFromSaveGame(vxFile* file, const char* guiName) {
    int num = 0;
    if (file->ReadInt(num) != 4 || num < 0 || num > regs.Num()) {
        common->Warning("gui '%s': bad register count in the save game", guiName);
        return false;
    }
    for (int i = 0; i < num; i++) {
        if (!regs[i]->ReadFromSaveGame(file)) {
            common->Warning("gui '%s': bad register record %d in the save game", guiName, i);
            return false;
        }
    }
    return true;
}
