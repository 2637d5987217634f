// The session object: what a fresh session holds and the small interface operations.
#include <gtest/gtest.h>

#include "session/SessionLocal.h"

TEST(SessionTest, StartsClearedWithNoMapAndNoMenu) {
    EXPECT_FALSE(sessionLocal.mapSpawned);
    EXPECT_EQ(sessionLocal.GetActiveMenu(), nullptr);
    EXPECT_STREQ(sessionLocal.GetCurrentMapName(), "");
    EXPECT_LT(sessionLocal.wipeStopTic, sessionLocal.wipeStartTic);
    EXPECT_EQ(sessionLocal.timeDemoMode, TD_NO);
}
