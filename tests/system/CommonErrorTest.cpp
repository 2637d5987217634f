// Errors raised while an error is already under way end the process, never with code 0; an
// error storm is fatal.
#include <gtest/gtest.h>

#include <vector>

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

// The fifth error in a row, each within 100 ms of the one before, is an error storm; a pause of
// 100 ms starts the count again.
TEST(CommonErrorTest, TheFifthQuickErrorInARowIsFatal) {
    const struct {
        std::vector<int> times;
        std::vector<bool> fatal;
    } cases[] = {
        {{1000, 1050, 1100, 1150, 1200, 1201}, {false, false, false, false, true, true}},
        {{1000, 1099, 1198, 1297, 1396}, {false, false, false, false, true}},
        {{1000, 1050, 1100, 1150, 1250, 1300}, {false, false, false, false, false, false}},
        {{1000, 1050, 1100, 1200, 1250, 1300, 1350}, {false, false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        vxCommonLocal common;
        for (size_t i = 0; i < c.times.size(); i++) {
            EXPECT_EQ(common.IsFifthQuickError(c.times[i]), c.fatal[i]) << "error " << i << " at " << c.times[i];
        }
    }
}
