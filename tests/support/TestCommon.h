// A recording stand-in for the common object: keeps what was printed and warned, and throws
// on Error and FatalError so a test can catch what would end the frame or the process.
#ifndef VX_TESTS_SUPPORT_TESTCOMMON_H
#define VX_TESTS_SUPPORT_TESTCOMMON_H

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Common.h"

struct vxTestError : std::runtime_error {
    bool fatal;
    vxTestError(const std::string& text, bool isFatal) : std::runtime_error(text), fatal(isFatal) {}
};

class vxTestCommon : public vxCommon {
public:
    std::string printed;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    bool toolCommandFailed = false;
    // While set, Error throws the engine's vxException, as the real one does.
    bool clientErrors = false;

    void Reset() {
        printed.clear();
        warnings.clear();
        errors.clear();
        toolCommandFailed = false;
    }

    void Init(int, const char* const*) override {}
    void Shutdown() override {}
    void Quit() override {}
    bool IsInitialized() const override { return true; }
    void Frame() override {}
    void GUIFrame(bool, bool) override {}
    void Async() override {}
    void StartupVariable(const char*, bool) override {}
    void InitTool(int, const vxDict*) override {}
    void ActivateTool(bool) override {}
    void WriteConfigToFile(const char*) override {}
    void WriteFlaggedCVarsToFile(const char*, int, const char*) override {}
    void BeginRedirect(char*, int, void (*)(const char*)) override {}
    void EndRedirect() override {}
    void SetRefreshOnPrint(bool) override {}
    void ToolCommandFailed() override { toolCommandFailed = true; }
    void Printf(const char* fmt, ...) override;
    void VPrintf(const char* fmt, va_list args) override;
    void DeveloperPrintf(const char* fmt, ...) override;
    void Warning(const char* fmt, ...) override;
    void DeveloperWarning(const char* fmt, ...) override;
    void PrintWarnings() override {}
    void ClearWarnings(const char*) override { warnings.clear(); }
    [[noreturn]] void Error(const char* fmt, ...) override;
    [[noreturn]] void FatalError(const char* fmt, ...) override;
    bool SetClientErrors(bool set) override {
        const bool previous = clientErrors;
        clientErrors = set;
        return previous;
    }
    // None unless a test installs one.
    vxLangDict* languageDict = nullptr;
    vxLangDict* GetLanguageDict() override { return languageDict; }
    const char* KeysFromBinding(const char*) override { return ""; }
    const char* BindingFromKey(const char*) override { return ""; }
    int ButtonState(int) override { return 0; }
    int KeyState(int) override { return 0; }
    bool GetAdditionalFunction(int, additionalFunction_t*, void**) override { return false; }
};

// The one instance; each test main installs it as common and vxLib::common.
extern vxTestCommon testCommon;

#endif
