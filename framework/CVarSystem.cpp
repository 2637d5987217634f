// The console-variable system: one run-time record per variable name, value validation, the
// rules of who may change a variable and when, registration of the declarations made in code,
// the flag-driven operations (reset, configuration lines, dictionaries). The console commands
// are in CVarCommands.cpp.
#include "framework/CVarSystem.h"
#include "framework/CVarSystemLocal.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/Dict.h"
#include "core/lib/HashIndex.h"
#include "core/lib/Heap.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Math.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/files/File.h"

// Offers one complete line per value, both ends included: for a first word "x" and the range 0 to
// 1 the callback gets "x 0" and "x 1". If first is above last it offers nothing.
void ArgCompletion_Integer(const vxCmdArgs& args, void (*callback)(const char* s), int first, int last) {
    for (int i = first; i <= last; i++) {
        callback(FormatTempString("%s %d", args.Argv(0), i));
    }
}

namespace {

// Update compares these bits to notice two declarations of one name with different types.
const int CVF_TYPE_BITS = CVF_BOOL | CVF_INTEGER | CVF_FLOAT;
// A variable that is stored, shared or protected is never a cheat.
const int CVF_CHEAT_EXEMPT =
    CVF_NOCHEAT | CVF_INIT | CVF_READONLY | CVF_ARCHIVE | CVF_USERINFO | CVF_SERVERINFO | CVF_NETWORKSYNC;
// Stops the build if a flag's value changes or the list above is edited without revisiting this
// mask.
static_assert(CVF_CHEAT_EXEMPT == 0x3CE00, "cheat exemption mask");

// Texts of 32 characters or more are not read as numbers.
const int MAX_NUMERIC_TEXT = 32;

// The C library's leading-integer reading, saturated to the int range instead of overflowing.
int ReadInteger(const char* text) {
    // Reading stops at the first character that is not part of the number: "12abc" gives 12 and
    // "abc" gives 0. Where long is no wider than int, strtol has already saturated and the two
    // tests below never hold.
    const long value = strtol(text, nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

bool HasChar(const char* text, char c) { return strchr(text, c) != nullptr; }

// Completion of boolean variables that were declared without one of their own.
void ArgCompletion_Boolean(const vxCmdArgs& args, void (*callback)(const char* s)) {
    ArgCompletion_Integer(args, callback, 0, 1);
}

// A name that the command buffer and the tokenizer read back as one word.
bool NameReadsBack(const char* name) {
    if (!*name) {
        return false;
    }
    // Read as unsigned bytes, since characters above 127 would otherwise be negative on some
    // platforms and be refused as control characters.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; p++) {
        if (*p <= ' ' || *p == '"' || *p == ';') {
            return false;
        }
    }
    return true;
}

// The value as it can stand between the double quotes of a configuration line: a quote would
// end the text early and a line break would end the command, so either would let the rest of
// the value run as commands when the file is executed. They are left out.
void QuotableValue(const char* value, vxStr& out) {
    out.MakeEmpty();
    for (const char* p = value; *p; p++) {
        if (*p != '"' && *p != '\n' && *p != '\r') {
            out.Append(*p);
        }
    }
}

}  // namespace

vxCVarSystemLocal localCVarSystem;

namespace {

// Filled and handed out by MoveCVarsToDict. Made on first use so that it goes before the
// dictionary's string pools at exit.
vxDict& SharedCVarDict() {
    static vxDict dict;
    return dict;
}

}  // namespace

vxCVarSystem* cvarSystem = &localCVarSystem;

// The core library's variables: it reads them by name, since it cannot declare them itself.
vxCVar lcp_showFailures("lcp_showFailures", "0", CVF_BOOL | CVF_SYSTEM, "show LCP solver failures");

// ---- the declaration list ----

void vxCVar::RegisterStaticVars() {
    // The closed marker differs from null, which is merely an empty list. A second call therefore
    // stops here and registers nothing twice.
    if (staticVars == ClosedList()) {
        return;
    }
    for (vxCVar* cvar = staticVars; cvar; cvar = cvar->next) {
        cvarSystem->Register(cvar);
    }
    // Set even when the list was empty, so registration counts as done either way.
    staticVars = ClosedList();
}

// ---- records ----

vxInternalCVar::vxInternalCVar(const char* newName, const char* newValue, int newFlags) {
    nameString = newName;
    // The inherited name points into the record's own string, so the record does not depend on how
    // long the caller's text lives. The description is handled the same way.
    name = nameString.c_str();
    SetValueText(newValue);
    resetString = newValue;
    descriptionString = "";
    description = descriptionString.c_str();
    flags = newFlags | CVF_MODIFIED;
    // A minimum above the maximum stands for no range: every range test asks for valueMin <
    // valueMax first.
    valueMin = 1.0f;
    valueMax = -1.0f;
    valueStrings = nullptr;
    valueCompletion = nullptr;
    // Must follow the flags, range and value strings, all of which it reads. The reset text is
    // kept as given and is only checked once Reset or Set makes it the value.
    UpdateValue();
    UpdateCheat();
    internalVar = this;
}

// Builds the record from a declaration and copies its texts and value strings, while the
// completion callback is shared. Like the other constructor it starts out marked as modified.
vxInternalCVar::vxInternalCVar(const vxCVar* cvar) {
    nameString = cvar->name;
    name = nameString.c_str();
    SetValueText(cvar->value);
    resetString = cvar->value;
    descriptionString = cvar->description;
    description = descriptionString.c_str();
    flags = cvar->flags | CVF_MODIFIED;
    valueMin = cvar->valueMin;
    valueMax = cvar->valueMax;
    valueStrings = CopyValueStrings(cvar->valueStrings);
    valueCompletion = cvar->valueCompletion;
    UpdateValue();
    UpdateCheat();
    internalVar = this;
}

// One call frees the pointers and the texts together, because CopyValueStrings puts both into a
// single block.
vxInternalCVar::~vxInternalCVar() { Mem_Free(const_cast<char**>(valueStrings)); }

// One block: the pointer array with its closing null, then the texts it points at.
const char** vxInternalCVar::CopyValueStrings(const char** strings) {
    if (!strings) {
        return nullptr;
    }
    int count = 0;
    size_t textBytes = 0;
    for (; strings[count]; count++) {
        textBytes += strlen(strings[count]) + 1;
    }
    // The pointers come first so that they are aligned at the start of the block. For "low" and
    // "high" with 8-byte pointers that is 3 * 8 = 24 bytes, followed by 4 + 5 = 9 bytes of text,
    // 33 in all.
    const size_t pointerBytes = (count + 1) * sizeof(char*);
    char* block = static_cast<char*>(Mem_Alloc(static_cast<int>(pointerBytes + textBytes)));
    if (!block) {
        common->FatalError("vxInternalCVar::CopyValueStrings: out of memory");
    }
    const char** copy = reinterpret_cast<const char**>(block);
    char* text = block + pointerBytes;
    for (int i = 0; i < count; i++) {
        const size_t size = strlen(strings[i]) + 1;
        memcpy(text, strings[i], size);
        copy[i] = text;
        text += size;
    }
    // The loops over the value strings have no count and run until this null.
    copy[count] = nullptr;
    return copy;
}

// Merges a declaration into a record that already exists, either because the name was set earlier
// or because it is declared more than once. The current value is kept, while the reset text,
// description, range, strings and completion follow the latest static declaration.
void vxInternalCVar::Update(const vxCVar* cvar) {
    if (cvar->flags & CVF_STATIC) {
        // Differences are worth a warning only between two declarations. A record that was merely
        // set by name has no declared type or range to compare.
        if (flags & CVF_STATIC) {
            if (vxStr::CompareNoCase(resetString.c_str(), cvar->value) != 0) {
                common->Warning("CVar '%s' declared multiple times with different initial value", name);
            }
            if ((flags & CVF_TYPE_BITS) != (cvar->flags & CVF_TYPE_BITS)) {
                common->Warning("CVar '%s' declared multiple times with different type", name);
            }
            if (valueMin != cvar->valueMin || valueMax != cvar->valueMax) {
                common->Warning("CVar '%s' declared multiple times with different minimum/maximum", name);
            }
        }
        resetString = cvar->value;
        descriptionString = cvar->description;
        // Assigning the string may move its buffer, so the pointer is taken again.
        description = descriptionString.c_str();
        valueMin = cvar->valueMin;
        valueMax = cvar->valueMax;
        // The old block belongs to this record alone; the declaration has its own array, which the
        // copy below reads.
        Mem_Free(const_cast<char**>(valueStrings));
        valueStrings = CopyValueStrings(cvar->valueStrings);
        valueCompletion = cvar->valueCompletion;
        localCVarSystem.SetModifiedFlags(cvar->flags);
    }
    // Flags only accumulate here, and an added one can exempt the variable from being a cheat, so
    // UpdateCheat has to come afterwards.
    flags |= cvar->flags;
    UpdateCheat();
    // The kept value is validated under the declared type and range: a value given before the
    // declaration registered (a "+set" line) must not escape them.
    if (cvar->flags & CVF_STATIC) {
        UpdateValue();
    }
    // After a static declaration the two texts already agree, so this acts only for one without
    // CVF_STATIC. It fills an empty reset text; a different one that is already there stays and is
    // reported.
    if (resetString.Length() == 0) {
        resetString = cvar->value;
    } else if (cvar->value[0] && vxStr::Compare(resetString.c_str(), cvar->value) != 0) {
        common->Warning("cvar \"%s\" given initial values: \"%s\" and \"%s\"\n", name, resetString.c_str(),
                        cvar->value);
    }
}

// Derives the integer and float forms from the text and rewrites the text where it does not fit
// the type. The first matching type wins, in the order bool, integer, float, value strings, plain
// text. It does not mark the variable as modified; that is left to the callers.
void vxInternalCVar::UpdateValue() {
    bool clamped = false;
    if (flags & CVF_BOOL) {
        integerValue = ReadInteger(value) != 0 ? 1 : 0;
        floatValue = static_cast<float>(integerValue);
        // The text of a boolean ends up as "0" or "1": "5" becomes "1", and "yes", which reads as
        // 0, becomes "0".
        if (vxStr::CompareNoCase(value, "0") != 0 && vxStr::CompareNoCase(value, "1") != 0) {
            SetValueText(integerValue ? "1" : "0");
        }
    } else if (flags & CVF_INTEGER) {
        integerValue = ReadInteger(value);
        if (valueMin < valueMax) {
            if (static_cast<float>(integerValue) < valueMin) {
                // With a range of 0 to 10 the text "25" gives 10, and the clamped flag then has
                // the text rewritten to "10".
                integerValue = vxMath::FloatToIntSat(valueMin);
                clamped = true;
            } else if (static_cast<float>(integerValue) > valueMax) {
                integerValue = vxMath::FloatToIntSat(valueMax);
                clamped = true;
            }
        }
        // A number with a fraction passes IsNumeric, hence the extra look for a dot: "3.7" was
        // read as 3 and its text becomes "3".
        if (clamped || !vxStr::IsNumeric(value) || HasChar(value, '.')) {
            SetValueText(vxStr(integerValue).c_str());
        }
        floatValue = static_cast<float>(integerValue);
    } else if (flags & CVF_FLOAT) {
        floatValue = CVarFloatFromText(value);
        if (valueMin < valueMax) {
            // NaN compares false both ways; it must not slip past the range either.
            if (floatValue < valueMin || std::isnan(floatValue)) {
                floatValue = valueMin;
                clamped = true;
            } else if (floatValue > valueMax) {
                floatValue = valueMax;
                clamped = true;
            }
        }
        // A numeric text within the range stays as typed, so "0.50" is not reformatted.
        if (clamped || !vxStr::IsNumeric(value)) {
            SetValueText(vxStr(floatValue).c_str());
        }
        integerValue = vxMath::FloatToIntSat(floatValue);
    } else if (valueStrings && valueStrings[0]) {
        // The integer form is the position in the list, and a text that is not in it falls back to
        // the first entry. With "low" and "high", "high" gives 1 and "mid" gives 0 with the text
        // "low".
        integerValue = 0;
        for (int i = 0; valueStrings[i]; i++) {
            if (vxStr::CompareNoCase(value, valueStrings[i]) == 0) {
                integerValue = i;
                break;
            }
        }
        // The search ignored case but this comparison does not, so "HIGH" is replaced by the
        // declared spelling "high".
        if (vxStr::Compare(value, valueStrings[integerValue]) != 0) {
            SetValueText(valueStrings[integerValue]);
        }
        floatValue = static_cast<float>(integerValue);
    } else if (valueString.Length() < MAX_NUMERIC_TEXT) {
        floatValue = CVarFloatFromText(value);
        integerValue = vxMath::FloatToIntSat(floatValue);
    } else {
        floatValue = 0.0f;
        integerValue = 0;
    }
}

// CVF_CHEAT is worked out from the other flags, so whatever a declaration says about it is
// overwritten: a variable without an exempting flag becomes a cheat. The constructors, Update and
// SetInternal run this after they have settled the flags.
void vxInternalCVar::UpdateCheat() {
    if (flags & CVF_CHEAT_EXEMPT) {
        flags &= ~CVF_CHEAT;
    } else {
        flags |= CVF_CHEAT;
    }
}

// The two switches lift different checks: fromServer skips the multiplayer rules, force skips only
// the read-only and write-protection rules. A refused change prints its reason and leaves the
// record untouched.
void vxInternalCVar::Set(const char* newValue, bool force, bool fromServer) {
    if (!fromServer && localCVarSystem.IsMultiplayer()) {
        if ((flags & CVF_NETWORKSYNC) && localCVarSystem.IsClientActive()) {
            common->Printf("%s is a synced over the network and cannot be changed on a multiplayer client.\n", name);
            return;
        }
        // GetCVarBool gives false for a name without a record, so cheats stay refused until
        // net_allowCheats exists and is on.
        if ((flags & CVF_CHEAT) && !localCVarSystem.GetCVarBool("net_allowCheats")) {
            common->Printf("%s cannot be changed in multiplayer.\n", name);
            return;
        }
    }
    // Null asks for the default. It is replaced before the comparison below, which needs a real
    // text.
    if (!newValue) {
        newValue = resetString.c_str();
    }
    if (!force) {
        if (flags & CVF_READONLY) {
            common->Printf("%s is read only.\n", name);
            return;
        }
        if (flags & CVF_INIT) {
            common->Printf("%s is write protected.\n", name);
            return;
        }
    }
    // The comparison is with the stored text and ignores case, so "ON" over "on" changes nothing
    // and marks nothing. A value that would be clamped still passes: "25" on a variable held at
    // its maximum of 10 ends as "10" again but counts as modified.
    if (vxStr::CompareNoCase(valueString.c_str(), newValue) == 0) {
        return;
    }
    SetValueText(newValue);
    UpdateValue();
    flags |= CVF_MODIFIED;
    // Passes on all flags of the variable, so the system-wide mask tells which kinds of variables
    // have changed.
    localCVarSystem.SetModifiedFlags(flags);
}

// Works beneath Set: it prints nothing, checks no permissions and leaves the modified flags alone.
// UpdateValue still applies, so a reset text outside the range is clamped.
void vxInternalCVar::Reset() {
    SetValueText(resetString.c_str());
    UpdateValue();
}

// ---- the system ----

void vxCVarSystemLocal::Init() {
    cmdSystem->AddCommand("toggle", Toggle_f, CMDF_SYSTEM, "toggles a cvar");
    cmdSystem->AddCommand("set", Set_f, CMDF_SYSTEM, "sets a cvar");
    cmdSystem->AddCommand("sets", SetS_f, CMDF_SYSTEM, "sets a cvar and flags it as server info");
    cmdSystem->AddCommand("setu", SetU_f, CMDF_SYSTEM, "sets a cvar and flags it as user info");
    cmdSystem->AddCommand("sett", SetT_f, CMDF_SYSTEM, "sets a cvar and flags it as tool");
    cmdSystem->AddCommand("seta", SetA_f, CMDF_SYSTEM, "sets a cvar and flags it as archive");
    cmdSystem->AddCommand("reset", Reset_f, CMDF_SYSTEM, "resets a cvar");
    cmdSystem->AddCommand("listCvars", ListCvars_f, CMDF_SYSTEM, "lists cvars");
    cmdSystem->AddCommand("cvar_restart", Restart_f, CMDF_SYSTEM, "restart the cvar system");
    // Whatever was noted as modified before this point, such as by earlier registrations, is
    // forgotten.
    modifiedFlags = 0;
    initialized = true;
}

void vxCVarSystemLocal::Shutdown() {
    DeleteRecords();
    // The dictionary is a function static and would otherwise keep its entries until the program
    // exits.
    SharedCVarDict().Clear();
    initialized = false;
}

void vxCVarSystemLocal::DeleteRecords() {
    for (int i = 0; i < cvars.Num(); i++) {
        delete cvars[i];
    }
    cvars.Clear();
    // The hash holds positions in the list just cleared, so the two are emptied together.
    cvarHash.Free();
}

// Does not look for duplicates: callers first make sure with FindInternal that the name is new.
// The key ignores case, as the lookup does.
void vxCVarSystemLocal::AddRecord(vxInternalCVar* record) {
    const int index = cvars.Append(record);
    cvarHash.Add(vxStr::HashNoCase(record->nameString.c_str()), index);
}

vxInternalCVar* vxCVarSystemLocal::FindInternal(const char* name) const {
    if (!name) {
        return nullptr;
    }
    // Different names can share a hash key, so each candidate's name is compared as well; -1 ends
    // the chain.
    for (int i = cvarHash.First(vxStr::HashNoCase(name)); i != -1; i = cvarHash.Next(i)) {
        if (vxStr::CompareNoCase(cvars[i]->nameString.c_str(), name) == 0) {
            return cvars[i];
        }
    }
    return nullptr;
}

void vxCVarSystemLocal::Register(vxCVar* cvar) {
    if ((cvar->flags & CVF_BOOL) && !cvar->valueCompletion) {
        // Written into the declaration before the record is made or updated, since both copy the
        // callback from there.
        cvar->valueCompletion = ArgCompletion_Boolean;
    }
    cvar->internalVar = cvar;
    vxInternalCVar* record = FindInternal(cvar->name);
    if (record) {
        record->Update(cvar);
    } else {
        record = new vxInternalCVar(cvar);
        AddRecord(record);
    }
    // From here on the declaration refers to the shared record, so several declarations of one
    // name see the same value.
    cvar->internalVar = record;
}

void vxCVarSystemLocal::SetInternal(const char* name, const char* value, int flags) {
    if (!name) {
        return;
    }
    vxInternalCVar* record = FindInternal(name);
    if (record) {
        record->InternalSetString(value);
        // CVF_STATIC marks a variable declared in code, so it cannot be gained by name. Restart
        // deletes records without it, and Update would take a record with it for a second
        // declaration.
        record->flags |= flags & ~CVF_STATIC;
        record->UpdateCheat();
    } else {
        AddRecord(new vxInternalCVar(name, value ? value : "", flags & ~CVF_STATIC));
    }
}

void vxCVarSystemLocal::ResetCVarByName(const char* name) {
    vxInternalCVar* record = FindInternal(name);
    if (record) {
        record->Reset();
    }
}

// A missing variable reads as an empty text, and the getters below give false or zero. The result
// alone does not show whether the name exists.
const char* vxCVarSystemLocal::GetCVarString(const char* name) const {
    const vxInternalCVar* record = FindInternal(name);
    return record ? record->GetString() : "";
}

bool vxCVarSystemLocal::GetCVarBool(const char* name) const {
    const vxInternalCVar* record = FindInternal(name);
    return record ? record->GetBool() : false;
}

int vxCVarSystemLocal::GetCVarInteger(const char* name) const {
    const vxInternalCVar* record = FindInternal(name);
    return record ? record->GetInteger() : 0;
}

float vxCVarSystemLocal::GetCVarFloat(const char* name) const {
    const vxInternalCVar* record = FindInternal(name);
    return record ? record->GetFloat() : 0.0f;
}

void vxCVarSystemLocal::CommandCompletion(void (*callback)(const char* s)) {
    for (int i = 0; i < cvars.Num(); i++) {
        callback(cvars[i]->GetName());
    }
}

void vxCVarSystemLocal::ArgCompletion(const char* cmdString, void (*callback)(const char* s)) {
    vxCmdArgs args;
    args.TokenizeString(cmdString, false);
    for (int i = 0; i < cvars.Num(); i++) {
        vxInternalCVar* record = cvars[i];
        // The first word of the line must be the variable's name. Names are unique among the
        // records, so the search ends at the first hit.
        if (record->valueCompletion && vxStr::CompareNoCase(args.Argv(0), record->GetName()) == 0) {
            record->valueCompletion(args, callback);
            return;
        }
    }
}

void vxCVarSystemLocal::ResetFlaggedVariables(int flags) {
    for (int i = 0; i < cvars.Num(); i++) {
        vxInternalCVar* record = cvars[i];
        if (record->flags & flags) {
            // Forced and treated as coming from the server, so no protection or multiplayer rule
            // stops it. Unlike Reset, going through Set marks the variables that really change as
            // modified.
            record->Set(record->resetString.c_str(), true, true);
        }
    }
}

void vxCVarSystemLocal::RemoveFlaggedAutoCompletion(int flags) {
    for (int i = 0; i < cvars.Num(); i++) {
        if (cvars[i]->flags & flags) {
            // ArgCompletion passes over records without a callback, and a later static declaration
            // of the name installs one again.
            cvars[i]->valueCompletion = nullptr;
        }
    }
}

// The value goes out through Write so that the closing quote and the line end are never cut
// off by the formatter's bound, which would merge the next line into this one.
void vxCVarSystemLocal::WriteFlaggedVariables(int flags, const char* setCmd, vxFile* f) const {
    if (!f) {
        return;
    }
    vxStr value;
    for (int i = 0; i < cvars.Num(); i++) {
        const vxInternalCVar* record = cvars[i];
        if (!(record->flags & flags)) {
            continue;
        }
        // Such a name would be split when the file is read, so the variable is left out with a
        // warning and the others are still written.
        if (!NameReadsBack(record->GetName())) {
            common->Warning("cvar \"%s\" cannot be written to a configuration file", record->GetName());
            continue;
        }
        QuotableValue(record->GetString(), value);
        // With the command "set", a variable x holding a"b is written as set x "ab", the inner
        // quote having been removed by QuotableValue.
        f->Printf("%s %s \"", setCmd, record->GetName());
        f->Write(value.c_str(), value.Length());
        f->Printf("\"\n");
    }
}

// The result is the shared dictionary, not a copy: the next call clears and refills it, and the
// caller must not free it.
const vxDict* vxCVarSystemLocal::MoveCVarsToDict(int flags) const {
    vxDict& dict = SharedCVarDict();
    dict.Clear();
    for (int i = 0; i < cvars.Num(); i++) {
        if (cvars[i]->flags & flags) {
            dict.Set(cvars[i]->GetName(), cvars[i]->GetString());
        }
    }
    return &dict;
}

void vxCVarSystemLocal::SetCVarsFromDict(const vxDict& dict) {
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = dict.GetKeyVal(i);
        vxInternalCVar* record = FindInternal(kv->GetKey().c_str());
        // Keys that name no variable are skipped, so a dictionary can change existing variables
        // but not create new ones.
        if (record) {
            record->ForceSetString(kv->GetValue().c_str());
        }
    }
}
