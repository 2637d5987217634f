// Console variables: the declaration every subsystem makes statically (vxCVar) and the
// interface of the system that keeps their run-time records.
#ifndef VX_FRAMEWORK_CVARSYSTEM_H
#define VX_FRAMEWORK_CVARSYSTEM_H

#include <cstdint>

#include "core/lib/Lib.h"
#include "core/lib/LibServices.h"
#include "framework/CmdSystem.h"

class vxCmdArgs;
class vxDict;
class vxFile;

enum {
    CVF_ALL = -1,
    CVF_BOOL = 1 << 0,
    CVF_INTEGER = 1 << 1,
    CVF_FLOAT = 1 << 2,
    CVF_SYSTEM = 1 << 3,
    CVF_RENDERER = 1 << 4,
    CVF_SOUND = 1 << 5,
    CVF_GUI = 1 << 6,
    CVF_GAME = 1 << 7,
    CVF_TOOL = 1 << 8,
    CVF_USERINFO = 1 << 9,
    CVF_SERVERINFO = 1 << 10,
    CVF_NETWORKSYNC = 1 << 11,
    CVF_STATIC = 1 << 12,
    CVF_CHEAT = 1 << 13,
    CVF_NOCHEAT = 1 << 14,
    CVF_INIT = 1 << 15,
    CVF_READONLY = 1 << 16,
    CVF_ARCHIVE = 1 << 17,
    CVF_MODIFIED = 1 << 18
};

class vxCVar;

// Extends the core library's lookups, vxLibCVarSystem.
class vxCVarSystem : public vxLibCVarSystem {
public:
    virtual ~vxCVarSystem() {}

    virtual void Init() = 0;
    virtual void Shutdown() = 0;
    virtual bool IsInitialized() const = 0;

    virtual void Register(vxCVar* cvar) = 0;
    virtual vxCVar* Find(const char* name) = 0;

    virtual void SetCVarString(const char* name, const char* value, int flags = 0) = 0;
    virtual void SetCVarBool(const char* name, bool value, int flags = 0) = 0;
    virtual void SetCVarInteger(const char* name, int value, int flags = 0) = 0;
    virtual void SetCVarFloat(const char* name, float value, int flags = 0) = 0;

    virtual const char* GetCVarString(const char* name) const = 0;
    virtual bool GetCVarBool(const char* name) const = 0;
    virtual int GetCVarInteger(const char* name) const = 0;
    virtual float GetCVarFloat(const char* name) const = 0;

    // The typed-name command: returns whether the first word named a variable.
    virtual bool Command(const vxCmdArgs& args) = 0;
    virtual void CommandCompletion(void (*callback)(const char* s)) = 0;
    virtual void ArgCompletion(const char* cmdString, void (*callback)(const char* s)) = 0;

    virtual void SetModifiedFlags(int flags) = 0;
    virtual int GetModifiedFlags() const = 0;
    virtual void ClearModifiedFlags(int flags) = 0;
    virtual void ResetFlaggedVariables(int flags) = 0;
    virtual void RemoveFlaggedAutoCompletion(int flags) = 0;
    virtual void WriteFlaggedVariables(int flags, const char* setCmd, vxFile* f) const = 0;

    virtual const vxDict* MoveCVarsToDict(int flags) const = 0;
    virtual void SetCVarsFromDict(const vxDict& dict) = 0;

    // Set's multiplayer refusals ask these: whether the session runs a multiplayer game and
    // whether the asynchronous network client is active. The session and the network install
    // them when they start; a null query answers no, so until then every game is single player.
    virtual void SetMultiplayerQueries(bool (*isMultiplayer)(), bool (*isClientActive)()) = 0;
};

extern vxCVarSystem* cvarSystem;

// Completes a variable's value with each whole number from first to last, for the completion
// functions of integer variables.
void ArgCompletion_Integer(const vxCmdArgs& args, void (*callback)(const char* s), int first, int last);

#if defined(__GNUC__)
#define VX_CVAR_NOINLINE __attribute__((noinline))
#else
#define VX_CVAR_NOINLINE
#endif

// A console variable declared in code. Until the console-variable system starts, declarations
// wait in a list; afterwards a new declaration registers at once through cvarSystem.
// Every access goes through internalVar, the record that holds the live value.
class vxCVar {
public:
    vxCVar(const char* name, const char* value, int flags, const char* description,
           argCompletionFn valueCompletion = nullptr) {
        Init(name, value, flags, description, 1.0f, -1.0f, nullptr, valueCompletion);
    }
    vxCVar(const char* name, const char* value, int flags, const char* description, float valueMin, float valueMax,
           argCompletionFn valueCompletion = nullptr) {
        Init(name, value, flags, description, valueMin, valueMax, nullptr, valueCompletion);
    }
    vxCVar(const char* name, const char* value, int flags, const char* description, const char** valueStrings,
           argCompletionFn valueCompletion = nullptr) {
        Init(name, value, flags, description, 1.0f, -1.0f, valueStrings, valueCompletion);
    }
    virtual ~vxCVar() {}

    const char* GetName() const { return internalVar->name; }
    int GetFlags() const { return internalVar->flags; }
    const char* GetDescription() const { return internalVar->description; }
    float GetMinValue() const { return internalVar->valueMin; }
    float GetMaxValue() const { return internalVar->valueMax; }
    const char** GetValueStrings() const { return internalVar->valueStrings; }
    argCompletionFn GetValueCompletion() const { return internalVar->valueCompletion; }

    bool IsModified() const { return (internalVar->flags & CVF_MODIFIED) != 0; }
    void SetModified() { internalVar->flags |= CVF_MODIFIED; }
    void ClearModified() { internalVar->flags &= ~CVF_MODIFIED; }

    const char* GetString() const { return internalVar->value; }
    bool GetBool() const { return internalVar->integerValue != 0; }
    int GetInteger() const { return internalVar->integerValue; }
    float GetFloat() const { return internalVar->floatValue; }

    void SetString(const char* value) { internalVar->InternalSetString(value); }
    void SetBool(bool value) { internalVar->InternalSetBool(value); }
    void SetInteger(int value) { internalVar->InternalSetInteger(value); }
    void SetFloat(float value) { internalVar->InternalSetFloat(value); }

    void SetInternalVar(vxCVar* cvar) { internalVar = cvar; }

    // Registers every waiting declaration (most recent first) and closes the list. Boolean
    // variables declared without a completion get the "0"/"1" completion when they register.
    static void RegisterStaticVars();

protected:
    vxCVar() {}

    const char* name = nullptr;
    const char* value = nullptr;
    const char* description = nullptr;
    int flags = 0;
    float valueMin = 1.0f;
    float valueMax = -1.0f;
    const char** valueStrings = nullptr;
    argCompletionFn valueCompletion = nullptr;
    int integerValue = 0;
    float floatValue = 0.0f;
    vxCVar* internalVar = nullptr;
    vxCVar* next = nullptr;

private:
    void Init(const char* name, const char* value, int flags, const char* description, float valueMin, float valueMax,
              const char** valueStrings, argCompletionFn valueCompletion);

    virtual void InternalSetString(const char*) {}
    virtual void InternalSetBool(bool) {}
    virtual void InternalSetInteger(int) {}
    virtual void InternalSetFloat(float) {}

    // Links the declaration into the waiting list, or registers it once the list is closed.
    // Kept out of line: inlined into a function with a local declaration, the compiler cannot
    // see that the list is closed by then and warns that the local's address escapes.
    VX_CVAR_NOINLINE static void LinkOrRegister(vxCVar* cvar) {
        if (staticVars != ClosedList()) {
            cvar->next = staticVars;
            staticVars = cvar;
        } else {
            cvarSystem->Register(cvar);
        }
    }

    // Head of the waiting declarations; ClosedList() once they have been registered.
    static inline vxCVar* staticVars = nullptr;
    static vxCVar* ClosedList() { return reinterpret_cast<vxCVar*>(~static_cast<uintptr_t>(0)); }

    friend class vxCVarSystemLocal;
    friend class vxInternalCVar;
};

inline void vxCVar::Init(const char* name_, const char* value_, int flags_, const char* description_, float valueMin_,
                         float valueMax_, const char** valueStrings_, argCompletionFn valueCompletion_) {
    name = name_;
    value = value_;
    flags = flags_ | CVF_STATIC;
    description = description_;
    valueMin = valueMin_;
    valueMax = valueMax_;
    valueStrings = valueStrings_;
    valueCompletion = valueCompletion_;
    integerValue = 0;
    floatValue = 0.0f;
    internalVar = this;
    LinkOrRegister(this);
}

#endif
