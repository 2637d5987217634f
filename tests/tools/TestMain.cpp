// Runs the offline tools' tests under the recording common object, so warnings and prints can be
// checked and fatal errors caught, with the static console variables registered and the triangle
// surfaces' allocators set up; each tool's fixture installs the doubles it needs.
#include <gtest/gtest.h>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/support/TestCommon.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::cvarSystem = cvarSystem;
    vxLib::Init();
    vxCVar::RegisterStaticVars();
    cvarSystem->Init();
    R_InitTriSurfData();
    const int result = RUN_ALL_TESTS();
    R_ShutdownTriSurfData();
    vxLib::ShutDown();
    return result;
}
