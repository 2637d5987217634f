// Starts the library under the recording common object, runs the tests, stops the library.
#include <gtest/gtest.h>

#include "core/lib/Lib.h"
#include "tests/core/TestCommon.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    vxLib::common = &testCommon;
    vxLib::Init();
    int result = RUN_ALL_TESTS();
    vxLib::ShutDown();
    return result;
}
