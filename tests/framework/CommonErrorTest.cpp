// Errors raised while an error is already under way end the process, never with code 0; an
// error storm is fatal; one client's error on a dedicated server only unwinds to the server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "session/Session.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/SessionDouble.h"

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

// The fatal path prints its banner before it ends the process: a redirect that sees it leaves
// with its own code, so a test tells it from any other end.
const int FATAL_BANNER_EXIT = 7;
void ExitOnFatal(const char*) {
    if (errorCommon->GetErrorState() == ERP_FATAL) {
        _exit(FATAL_BANNER_EXIT);
    }
}

vxCommonLocal* RedirectedCommon() {
    static char buffer[1];
    cmdSystem->Init();
    cvarSystem->Init();
    errorCommon = new vxCommonLocal;
    errorCommon->BeginRedirect(buffer, sizeof(buffer), ExitOnFatal);
    return errorCommon;
}

// Without OpenGL running, as on a dedicated server.
void ClientErrorsThenOneOutside() {
    vxCommonLocal* common = RedirectedCommon();
    common->SetClientErrors(true);
    for (int i = 0; i < 2; i++) {
        try {
            common->Error("client error %d", i);
        } catch (vxException&) {
        }
    }
    common->SetClientErrors(false);
    common->Error("the server's own error");
}

void ClientErrorStorm() {
    vxCommonLocal* common = RedirectedCommon();
    common->SetClientErrors(true);
    for (int i = 0; i < 10; i++) {
        try {
            common->Error("client error %d", i);
        } catch (vxException&) {
        }
    }
    _exit(0);
}

class vxStopCountingSession : public vxSessionDouble {
public:
    int stops = 0;
    void Stop() override { stops++; }
};

}  // namespace

// A client's error throws its text for the server to drop the client with, and leaves no error
// under way: the next one is a new error, not one inside the first. The game goes on.
TEST(CommonErrorTest, AClientsErrorOnlyUnwindsToTheServer) {
    cmdSystem->Init();
    cvarSystem->Init();
    vxStopCountingSession stopping;
    vxScopedGlobal<vxSession> sessionScope(session, &stopping);
    vxCommonLocal common;
    EXPECT_FALSE(common.SetClientErrors(true));
    for (const char* text : {"Failed to spawn player as 'player_x'", "a second one"}) {
        try {
            common.Error("%s", text);
            ADD_FAILURE() << "Error returned";
        } catch (vxException& error) {
            EXPECT_STREQ(error.error, text);
        }
        EXPECT_EQ(common.GetErrorState(), ERP_NONE);
    }
    EXPECT_TRUE(common.SetClientErrors(false));
    EXPECT_EQ(stopping.stops, 0);
    // A peer's errors are not kept for the session's error list, which they could fill.
    EXPECT_EQ(common.GetErrorList().Num(), 0);
}

TEST(CommonErrorDeathTest, AnErrorOutsideTheClientsIsFatalWithoutOpenGL) {
    EXPECT_EXIT(ClientErrorsThenOneOutside(), testing::ExitedWithCode(FATAL_BANNER_EXIT), "");
}

// Each client's error drops only its client, so a row of them from many clients ends nothing.
TEST(CommonErrorDeathTest, ARowOfClientErrorsIsNoStorm) {
    EXPECT_EXIT(ClientErrorStorm(), testing::ExitedWithCode(0), "");
}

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
