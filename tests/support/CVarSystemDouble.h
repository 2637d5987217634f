// A do-nothing vxCVarSystem for tests: no variables, empty texts and zeros, so a test's fake
// overrides only the few operations it exercises.
#ifndef VX_TESTS_SUPPORT_CVARSYSTEMDOUBLE_H
#define VX_TESTS_SUPPORT_CVARSYSTEMDOUBLE_H

#include "framework/CVarSystem.h"

// Implements the console-variable interface with no state behind it. A value given to a setter is
// dropped, so a later getter still returns its fixed answer. A fake that needs set-then-get must
// override both sides, since no method here calls another.
class vxCVarSystemDouble : public vxCVarSystem {
public:
    void Init() override {}
    void Shutdown() override {}
    // True even before Init and after Shutdown, so code that first checks for a started system
    // carries on.
    bool IsInitialized() const override { return true; }
    void Register(vxCVar*) override {}
    vxCVar* Find(const char*) override { return nullptr; }
    void SetCVarString(const char*, const char*, int) override {}
    void SetCVarBool(const char*, bool, int) override {}
    void SetCVarInteger(const char*, int, int) override {}
    void SetCVarFloat(const char*, float, int) override {}
    // An empty text, not null: vxCVarSnapshot::Take builds a std::string from this result, which a
    // null pointer would break.
    const char* GetCVarString(const char*) const override { return ""; }
    bool GetCVarBool(const char*) const override { return false; }
    int GetCVarInteger(const char*) const override { return 0; }
    float GetCVarFloat(const char*) const override { return 0.0f; }
    bool Command(const vxCmdArgs&) override { return false; }
    void CommandCompletion(void (*)(const char*)) override {}
    void ArgCompletion(const char*, void (*)(const char*)) override {}
    void SetModifiedFlags(int) override {}
    int GetModifiedFlags() const override { return 0; }
    void ClearModifiedFlags(int) override {}
    void ResetFlaggedVariables(int) override {}
    void RemoveFlaggedAutoCompletion(int) override {}
    void WriteFlaggedVariables(int, const char*, vxFile*) const override {}
    // Null rather than an empty dictionary, so a test whose code reads the result must override
    // this.
    const vxDict* MoveCVarsToDict(int) const override { return nullptr; }
    void SetCVarsFromDict(const vxDict&) override {}
    void SetMultiplayerQueries(bool (*)(), bool (*)()) override {}
};

#endif
