// Runs the system-layer and common-object tests with the recording common object installed,
// the core library, the command and console-variable systems and the thread primitives up.
#include <gtest/gtest.h>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Threads.h"
#include "tests/support/TestCommon.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::cvarSystem = cvarSystem;
    vxLib::Init();
    Sys_InitThreads();
    cmdSystem->Init();
    cvarSystem->Init();
    vxCVar::RegisterStaticVars();
    int result = RUN_ALL_TESTS();
    vxLib::ShutDown();
    return result;
}
