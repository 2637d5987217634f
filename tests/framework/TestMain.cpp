// Runs the engine-core tests with the core library started under the recording common object.
#include <gtest/gtest.h>

#include "core/lib/Lib.h"
#include "framework/Threads.h"
#include "tests/support/TestCommon.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::Init();
    // The file system's background thread waits on the engine's trigger events.
    Sys_InitThreads();
    int result = RUN_ALL_TESTS();
    Sys_ShutdownThreads();
    vxLib::ShutDown();
    return result;
}
