// Runs the collision tests under the recording common object, with the test material table,
// files served from memory or tests/data/collision and render models from a double.
#include <gtest/gtest.h>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/files/FileSystem.h"
#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/ModelManagerDouble.h"
#include "tests/support/TestCommon.h"

vxCollisionMaterials* engineCollisionMaterials = nullptr;
vxModelManagerDouble testRenderModels;

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::fileSystem = &testFiles;
    fileSystem = &testFiles;
    vxLib::Init();
    vxCVar::RegisterStaticVars();
    cvarSystem->Init();
    engineCollisionMaterials = collisionMaterials;
    collisionMaterials = &testMaterials;
    renderModelManager = &testRenderModels;
    const int result = RUN_ALL_TESTS();
    collisionModelManager->FreeMap();
    vxLib::ShutDown();
    return result;
}
