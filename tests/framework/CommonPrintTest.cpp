// The common object's print path: redirection, truncation, developer output and warnings.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"
#include "framework/System.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/SessionDouble.h"

namespace {

// Kept outside the fixture because the flush callback is a plain function without a user argument;
// SetUp clears it for each test.
std::vector<std::string> flushed;

void Flush(const char* text) { flushed.push_back(text); }

class CommonPrintTest : public testing::Test {
protected:
    void SetUp() override {
        cmdSystem->Init();
        cvarSystem->Init();
        flushed.clear();
        c = std::make_unique<vxCommonLocal>();
        buffer[0] = '\0';
    }
    void TearDown() override {
        // Ending the redirect flushes text that is still waiting, so it comes while the buffer and
        // the common object still exist.
        c->EndRedirect();
        cvarSystem->SetCVarBool("developer", false);
        cmdSystem->Shutdown();
    }

    std::unique_ptr<vxCommonLocal> c;
    // Larger than the longest message, so a cut seen at full size comes from the message limit and
    // not from this buffer.
    char buffer[8192];
};

}  // namespace

TEST_F(CommonPrintTest, RedirectFlushesBeforeOverflowing) {
    // Just 100 bytes are offered: 90 characters fit, and another 20 would make 110, so the first
    // 90 are flushed before the 20 are stored.
    c->BeginRedirect(buffer, 100, Flush);
    c->Printf("%s", std::string(90, 'a').c_str());
    EXPECT_TRUE(flushed.empty());
    c->Printf("%s", std::string(20, 'b').c_str());
    ASSERT_EQ(flushed.size(), 1u);
    EXPECT_EQ(flushed[0], std::string(90, 'a'));
    EXPECT_EQ(std::string(buffer), std::string(20, 'b'));

    // A message that could never fit goes straight to the flush function.
    c->Printf("%s", std::string(150, 'c').c_str());
    // The last print caused two flushes: the waiting 20 characters go first, which keeps the
    // order, then the 150 directly.
    ASSERT_EQ(flushed.size(), 3u);
    EXPECT_EQ(flushed[1], std::string(20, 'b'));
    EXPECT_EQ(flushed[2], std::string(150, 'c'));
    EXPECT_STREQ(buffer, "");

    c->Printf("tail");
    c->EndRedirect();
    EXPECT_EQ(flushed.back(), "tail");
}

TEST_F(CommonPrintTest, RefreshOnPrintRedrawsAtMostTenTimesASecond) {
    vxSessionDouble screen;
    vxScopedGlobal<vxSession> installSession(session, &screen);
    // Not redirected: a redirected print never reaches the screen.
    c->Printf("quiet\n");
    EXPECT_EQ(screen.updates, 0) << "no redraw without refresh on print";

    c->SetRefreshOnPrint(true);
    const unsigned int start = Sys_Milliseconds();
    for (int i = 0; i < 300; i++) {
        c->Printf("line %d\n", i);
    }
    const unsigned int elapsed = Sys_Milliseconds() - start;
    c->SetRefreshOnPrint(false);
    // The first line shows at once, then one redraw per interval at most.
    EXPECT_GE(screen.updates, 1);
    // The allowance grows with the measured time, so a slow machine does not fail: 250 ms permit 2
    // + 2 = 4 redraws for the 300 lines.
    EXPECT_LE(screen.updates, 2 + static_cast<int>(elapsed / 100)) << elapsed << " ms";

    // Switched on again, the next line draws without waiting out the interval.
    const int before = screen.updates;
    c->SetRefreshOnPrint(true);
    c->Printf("again\n");
    c->SetRefreshOnPrint(false);
    EXPECT_EQ(screen.updates, before + 1);
}

TEST_F(CommonPrintTest, BeginRedirectWithZeroSizeKeepsTheCurrentOne) {
    c->BeginRedirect(buffer, 100, Flush);
    char other[16];
    c->BeginRedirect(other, 0, Flush);
    c->Printf("kept");
    EXPECT_STREQ(buffer, "kept");
}

TEST_F(CommonPrintTest, LongMessageIsCutWithALineFeed) {
    c->BeginRedirect(buffer, sizeof(buffer), Flush);
    c->Printf("%s", std::string(5000, 'x').c_str());
    const std::string text = buffer;
    // 4094 characters and the line feed make 4095, which with the terminator fills 4096 bytes.
    ASSERT_EQ(text.size(), 4095u);
    EXPECT_EQ(text.substr(0, 4094), std::string(4094, 'x'));
    EXPECT_EQ(text.back(), '\n');
}

TEST_F(CommonPrintTest, DeveloperOutputOnlyInDeveloperMode) {
    c->BeginRedirect(buffer, sizeof(buffer), Flush);
    c->DeveloperPrintf("hidden\n");
    EXPECT_STREQ(buffer, "");
    cvarSystem->SetCVarBool("developer", true);
    c->DeveloperPrintf("shown %d\n", 1);
    EXPECT_STREQ(buffer, "^1shown 1\n");
}

TEST_F(CommonPrintTest, WarningsPrintAndAreCollected) {
    c->ClearWarnings("testing");
    c->BeginRedirect(buffer, sizeof(buffer), Flush);
    // Warning adds the prefix and a missing line feed but does not double one already given; the
    // collected text has neither.
    c->Warning("disk %s", "full");
    c->Warning("with line end\n");
    c->Warning("disk %s", "full");
    // With developer mode off this is neither printed nor collected, so the list stays at two.
    c->DeveloperWarning("quiet");
    // In the console's warning colour, which the terminal drops.
    EXPECT_STREQ(buffer, "^3WARNING: disk full\n^3WARNING: with line end\n^3WARNING: disk full\n");
    ASSERT_EQ(c->GetWarningList().Num(), 2) << "a repeated warning is kept once";
    EXPECT_STREQ(c->GetWarningList()[1].c_str(), "with line end");

    cvarSystem->SetCVarBool("developer", true);
    c->DeveloperWarning("loud");
    EXPECT_EQ(c->GetWarningList().Num(), 3);

    // Emptying the buffer by hand before the redirect ends keeps the earlier warnings out of the
    // listing.
    buffer[0] = '\0';
    c->EndRedirect();
    c->BeginRedirect(buffer, sizeof(buffer), Flush);
    c->PrintWarnings();
    const std::string listing = buffer;
    EXPECT_NE(listing.find("during testing"), std::string::npos) << listing;
    EXPECT_NE(listing.find("^3WARNING: loud\n"), std::string::npos) << listing;

    c->ClearWarnings("next");
    EXPECT_EQ(c->GetWarningList().Num(), 0);
    EXPECT_STREQ(c->GetWarningCaption(), "next");
}

TEST_F(CommonPrintTest, TimestampsPrefixSecondsOrMilliseconds) {
    c->BeginRedirect(buffer, sizeof(buffer), Flush);
    cvarSystem->SetCVarInteger("com_timestampPrints", 2);
    c->Printf("ms");
    // Set back before the assertions: a failed ASSERT leaves the test at once, and TearDown does
    // not reset this variable.
    cvarSystem->SetCVarInteger("com_timestampPrints", 0);
    const std::string text = buffer;
    ASSERT_EQ(text.front(), '[');
    // The "ms" here is the printed message, not a unit; the stamp ends at the bracket.
    EXPECT_EQ(text.substr(text.size() - 3), "]ms");
}

TEST_F(CommonPrintTest, AdditionalFunctions) {
    additionalFunction_t function = nullptr;
    // Starts as non-null so that the call is seen to write null.
    void* userArg = &function;
    ASSERT_TRUE(c->GetAdditionalFunction(FT_IsDemo, &function, &userArg));
    EXPECT_EQ(userArg, nullptr);
    EXPECT_FALSE(function());
    ASSERT_TRUE(c->GetAdditionalFunction(FT_IsDebugger, &function, nullptr));
    EXPECT_FALSE(function());
    // The pointer from the call above is still in function, so an unknown number has to clear it
    // as well as return false.
    EXPECT_FALSE(c->GetAdditionalFunction(99, &function, nullptr));
    EXPECT_EQ(function, nullptr);
}
