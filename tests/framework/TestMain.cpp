// Runs the engine-core tests with the recording common object installed and the core library,
// the thread primitives and the declared console variables up. The command and console-variable
// systems are started by the fixtures that use them, so no test sees another's commands.
#include <gtest/gtest.h>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/Threads.h"
#include "tests/support/TestCommon.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::cvarSystem = cvarSystem;
    vxLib::Init();
    // The file system's background thread waits on the engine's trigger events.
    Sys_InitThreads();
    vxCVar::RegisterStaticVars();
    int result = RUN_ALL_TESTS();
    Sys_ShutdownThreads();
    vxLib::ShutDown();
    return result;
}
