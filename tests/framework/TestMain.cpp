// Runs the engine-core tests with the core library started under the recording common object.
#include <gtest/gtest.h>

#include "core/lib/Lib.h"
#include "tests/support/TestCommon.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::Init();
    int result = RUN_ALL_TESTS();
    vxLib::ShutDown();
    return result;
}
