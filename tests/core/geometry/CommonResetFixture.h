// A fixture for the geometry tests that read what the code printed: each test starts with an
// empty common log.
#ifndef VX_TESTS_CORE_GEOMETRY_COMMONRESETFIXTURE_H
#define VX_TESTS_CORE_GEOMETRY_COMMONRESETFIXTURE_H

#include <gtest/gtest.h>

#include "tests/support/TestCommon.h"

class CommonResetTest : public testing::Test {
protected:
    void SetUp() override { testCommon.Reset(); }
};

#endif
