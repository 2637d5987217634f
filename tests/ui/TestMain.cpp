// Runs the GUI window-layer tests with the core library started under the recording common
// object, so warnings can be checked and fatal errors caught.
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
