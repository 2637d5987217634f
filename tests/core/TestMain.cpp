// Starts the library under the recording common object, runs the tests, stops the library.
#include <gtest/gtest.h>

#include "core/lib/Lib.h"
#include "tests/support/TestCommon.h"

// vx_core has no engine: the recording object stands in as the engine's common object.
vxCommon* common = &testCommon;

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    vxLib::common = &testCommon;
    vxLib::Init();
    int result = RUN_ALL_TESTS();
    vxLib::ShutDown();
    return result;
}
