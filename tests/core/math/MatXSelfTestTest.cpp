// The matrix self-test: on a sound library every check passes and nothing is warned.
#include <gtest/gtest.h>

#include "core/math/MatX.h"
#include "tests/support/TestCommon.h"

TEST(MatXSelfTest, RunsWithoutFailures) {
    testCommon.Reset();
    const int failures = vxMatX::Test();
    for (const std::string& warning : testCommon.warnings) {
        ADD_FAILURE() << warning;
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(testCommon.warnings.size(), static_cast<size_t>(failures));
}
