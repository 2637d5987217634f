// Runs the offline tools' tests under the recording common object, so warnings and prints can be
// checked and fatal errors caught, with the static console variables registered and the triangle
// surfaces' allocators set up; each tool's fixture installs the doubles it needs.
#include <gtest/gtest.h>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/support/TestCommon.h"

namespace {

// Some fixtures (the model tests') shut the triangle allocators down when they end: every test
// starts with them set up again.
class vxTriSurfDataListener : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override { R_InitTriSurfData(); }
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::cvarSystem = cvarSystem;
    vxLib::Init();
    vxCVar::RegisterStaticVars();
    cvarSystem->Init();
    R_InitTriSurfData();
    testing::UnitTest::GetInstance()->listeners().Append(new vxTriSurfDataListener);
    const int result = RUN_ALL_TESTS();
    R_ShutdownTriSurfData();
    vxLib::ShutDown();
    return result;
}
