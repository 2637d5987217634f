// The engine's globals the physics fuzz targets link against, without the engine.
#include "collision/CollisionModel.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "tests/support/TestCommon.h"

vxCommon* common = &testCommon;
vxDeclManager* declManager = nullptr;
vxCVarSystem* cvarSystem = nullptr;
vxCmdSystem* cmdSystem = nullptr;
vxFileSystem* fileSystem = nullptr;
vxCollisionMaterials* collisionMaterials = nullptr;
unsigned int Sys_Milliseconds() { return 0; }
