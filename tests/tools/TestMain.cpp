// Runs the tools' tests with the core library started under the recording common object, so
// warnings and prints can be checked and fatal errors caught, and the console-variable system up.
#include <gtest/gtest.h>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "tests/support/TestCommon.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::cvarSystem = cvarSystem;
    vxLib::Init();
    vxCVar::RegisterStaticVars();
    cvarSystem->Init();
    int result = RUN_ALL_TESTS();
    vxLib::ShutDown();
    return result;
}
