// Runs the tools' tests under the recording common object; each test installs the files it reads.
#include <gtest/gtest.h>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "tests/support/TestCommon.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::Init();
    vxCVar::RegisterStaticVars();
    cvarSystem->Init();
    const int result = RUN_ALL_TESTS();
    vxLib::ShutDown();
    return result;
}
