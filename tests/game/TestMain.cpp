// Runs the game tests with the core library started under the recording common object.
#include <gtest/gtest.h>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "tests/support/TestCommon.h"

#ifdef VX_GAME_CORE_ONLY
// Without the engine core the test program owns the engine's globals.
#include "framework/CVarSystem.h"
#include "framework/decls/DeclManager.h"
vxCommon* common = &testCommon;
vxDeclManager* declManager = nullptr;
vxCVarSystem* cvarSystem = nullptr;  // declarations wait in their list
#include "framework/CmdSystem.h"
vxCmdSystem* cmdSystem = nullptr;
// The script tests install their own file system; the compile timing needs no clock.
#include "framework/System.h"
#include "framework/files/FileSystem.h"
vxFileSystem* fileSystem = nullptr;
unsigned int Sys_Milliseconds() { return 0; }
// No collision model manager: the clip world is built but never queried here.
#include "collision/CollisionModel.h"
vxCollisionModelManager* collisionModelManager = nullptr;
vxCollisionMaterials* collisionMaterials = nullptr;
// The game object's slots reach the sound and GUI systems, absent here.
#include "sound/SoundSystem.h"
#include "ui/UserInterface.h"
vxSoundSystem* soundSystem = nullptr;
vxUserInterfaceManager* userInterfaceManager = nullptr;
int editorFlags = 0;
// Nor the renderer and the system clock the frame and the precaching reach.
#include "framework/Sys.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderSystem.h"
vxSys* sys = nullptr;
vxRenderSystem* renderSystem = nullptr;
vxRenderModelManager* renderModelManager = nullptr;
#endif

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::Init();
#ifndef VX_GAME_CORE_ONLY
    // The game's variables read their declared defaults, as in the engine.
    vxLib::cvarSystem = cvarSystem;
    vxCVar::RegisterStaticVars();
    cvarSystem->Init();
#endif
    int result = RUN_ALL_TESTS();
    vxLib::ShutDown();
    return result;
}
