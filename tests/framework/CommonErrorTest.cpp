// Errors raised while an error is already under way end the process, never with code 0.
#include <gtest/gtest.h>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"

namespace {

vxCommonLocal* errorCommon = nullptr;
bool recurseFatal = false;

// Every message flushes at once through a one-byte redirect buffer; the banner of the first
// error arrives here and raises the second.
void RaiseAgain(const char*) {
    if (recurseFatal) {
        errorCommon->FatalError("second fatal");
    }
    errorCommon->Error("second error");
}

void ErrorInsideError(bool fatal) {
    static char buffer[1];
    cmdSystem->Init();
    cvarSystem->Init();
    errorCommon = new vxCommonLocal;
    recurseFatal = fatal;
    errorCommon->BeginRedirect(buffer, sizeof(buffer), RaiseAgain);
    // Without OpenGL running, this first error is already a fatal one.
    errorCommon->Error("first error");
}

}  // namespace

TEST(CommonErrorDeathTest, ErrorDuringAFatalErrorExitsWithOne) {
    EXPECT_EXIT(ErrorInsideError(false), testing::ExitedWithCode(1), "");
}

TEST(CommonErrorDeathTest, FatalErrorDuringAnErrorExitsWithOne) {
    EXPECT_EXIT(ErrorInsideError(true), testing::ExitedWithCode(1), "");
}
