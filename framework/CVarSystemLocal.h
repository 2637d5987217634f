// The console-variable system's implementation: the run-time records and the system object.
// Private to framework/: other code includes only CVarSystem.h. The records and the system live
// in CVarSystem.cpp, the commands (set, toggle, reset, cvar_restart, listCvars and typing a
// name) in CVarCommands.cpp.
#ifndef VX_FRAMEWORK_CVARSYSTEMLOCAL_H
#define VX_FRAMEWORK_CVARSYSTEMLOCAL_H

#include <cstdlib>

#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"

// A value text as the records and the commands read it as a float.
inline float CVarFloatFromText(const char* text) { return strtof(text, nullptr); }

// The run-time record of one variable. It owns its texts; name, value and description of the
// base point into them.
class vxInternalCVar : public vxCVar {
public:
    // A variable created by name: no range, no allowed values, no completion.
    vxInternalCVar(const char* newName, const char* newValue, int newFlags);
    // A variable made from its first declaration.
    explicit vxInternalCVar(const vxCVar* cvar);
    ~vxInternalCVar() override;

    // Merges a further declaration of the same name.
    void Update(const vxCVar* cvar);
    // Puts the value text into the variable's type and range and computes the typed forms.
    void UpdateValue();
    void UpdateCheat();
    void Set(const char* newValue, bool force, bool fromServer);
    void Reset();

    void InternalSetString(const char* newValue) override { Set(newValue, true, false); }
    void InternalSetBool(bool newValue) override { Set(newValue ? "1" : "0", true, false); }
    void InternalSetInteger(int newValue) override { Set(vxStr(newValue).c_str(), true, false); }
    // vxStr of a float is the float text form: "%f" without trailing zeros and dot.
    void InternalSetFloat(float newValue) override { Set(vxStr(newValue).c_str(), true, false); }
    virtual void ForceSetString(const char* newValue) { Set(newValue, true, true); }

    vxStr nameString;
    vxStr resetString;  // what a reset restores
    vxStr valueString;
    vxStr descriptionString;

private:
    void SetValueText(const char* text) {
        valueString = text;
        value = valueString.c_str();
    }
    static const char** CopyValueStrings(const char** strings);
};

class vxCVarSystemLocal : public vxCVarSystem {
public:
    vxCVarSystemLocal() : cvars(16), cvarHash(1024, 1024) {}
    ~vxCVarSystemLocal() override { DeleteRecords(); }

    void Init() override;
    void Shutdown() override;
    bool IsInitialized() const override { return initialized; }

    void Register(vxCVar* cvar) override;
    vxCVar* Find(const char* name) override { return FindInternal(name); }

    void SetCVarString(const char* name, const char* value, int flags) override { SetInternal(name, value, flags); }
    void SetCVarBool(const char* name, bool value, int flags) override { SetInternal(name, value ? "1" : "0", flags); }
    void SetCVarInteger(const char* name, int value, int flags) override {
        SetInternal(name, vxStr(value).c_str(), flags);
    }
    void SetCVarFloat(const char* name, float value, int flags) override {
        SetInternal(name, vxStr(value).c_str(), flags);
    }

    const char* GetCVarString(const char* name) const override;
    bool GetCVarBool(const char* name) const override;
    int GetCVarInteger(const char* name) const override;
    float GetCVarFloat(const char* name) const override;

    bool Command(const vxCmdArgs& args) override;
    void CommandCompletion(void (*callback)(const char* s)) override;
    void ArgCompletion(const char* cmdString, void (*callback)(const char* s)) override;

    void SetModifiedFlags(int flags) override { modifiedFlags |= flags; }
    int GetModifiedFlags() const override { return modifiedFlags; }
    void ClearModifiedFlags(int flags) override { modifiedFlags &= ~flags; }
    void ResetFlaggedVariables(int flags) override;
    void RemoveFlaggedAutoCompletion(int flags) override;
    void WriteFlaggedVariables(int flags, const char* setCmd, vxFile* f) const override;

    const vxDict* MoveCVarsToDict(int flags) const override;
    void SetCVarsFromDict(const vxDict& dict) override;

    void SetMultiplayerQueries(bool (*isMultiplayerQuery)(), bool (*isClientActiveQuery)()) override {
        isMultiplayer = isMultiplayerQuery;
        isClientActive = isClientActiveQuery;
    }
    bool IsMultiplayer() const { return isMultiplayer && isMultiplayer(); }
    bool IsClientActive() const { return isClientActive && isClientActive(); }

    vxInternalCVar* FindInternal(const char* name) const;
    // Sets forced, or creates a variable by name; the flags are added either way.
    void SetInternal(const char* name, const char* value, int flags);
    void ResetCVarByName(const char* name);

    static void Toggle_f(const vxCmdArgs& args);
    static void Set_f(const vxCmdArgs& args);
    static void SetS_f(const vxCmdArgs& args);
    static void SetU_f(const vxCmdArgs& args);
    static void SetT_f(const vxCmdArgs& args);
    static void SetA_f(const vxCmdArgs& args);
    static void Reset_f(const vxCmdArgs& args);
    static void ListCvars_f(const vxCmdArgs& args);
    static void Restart_f(const vxCmdArgs& args);

private:
    bool initialized = false;
    vxList<vxInternalCVar*> cvars;
    vxHashIndex cvarHash;
    int modifiedFlags = 0;
    bool (*isMultiplayer)() = nullptr;
    bool (*isClientActive)() = nullptr;

    void AddRecord(vxInternalCVar* record);
    void DeleteRecords();
    void Restart();
    void ListByFlags(const vxCmdArgs& args, int flags) const;
    static void SetWithFlags(const vxCmdArgs& args, int addedFlags);
};

extern vxCVarSystemLocal localCVarSystem;

#endif
