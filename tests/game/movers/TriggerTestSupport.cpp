/*
 * Puts the real collision model manager behind the engine's globals, with test materials and
 * in-memory files, and loads one floor brush into it. Load builds the collision models from the
 * parsed map before it starts the clip world, and Free takes them down in the opposite order.
 * PlaceBox gives an entity a linked body for triggers to find.
 */
#include "tests/game/movers/TriggerTestSupport.h"

#include <gtest/gtest.h>

#include "core/lib/Lib.h"
#include "game/physics/Physics.h"

vxClassRecord* vxActivationRecorder::type = nullptr;
const vxEventCallback vxActivationRecorder::eventCallbacks[] = {
    EVENT(EV_Activate, vxActivationRecorder::Event_Activate){nullptr, {nullptr, 0}}};

namespace {

// Taken before any fixture replaces it; the address is set at constant initialisation.
vxCollisionModelManager* const realCollision = collisionModelManager;

}  // namespace

vxFloorCollisionWorld::vxFloorCollisionWorld()
    : installedCollision(collisionModelManager, realCollision),
      installedMaterials(collisionMaterials, &materials),
      installedFiles(fileSystem, &files),
      installedLibFiles(vxLib::fileSystem, &files) {}

void vxFloorCollisionWorld::Load() {
    // Inside is where normal times point plus distance is at most zero, so the top lies at z =
    // -500, the bottom at z = -600 and the sides 1024 units out.
    files.files["maps/floor.map"] =
        "Version 2\n{\n\"classname\" \"worldspawn\"\n{\n brushDef3\n {\n"
        "  ( 1 0 0 -1024 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
        "  ( -1 0 0 -1024 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
        "  ( 0 1 0 -1024 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
        "  ( 0 -1 0 -1024 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
        "  ( 0 0 1 500 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
        "  ( 0 0 -1 -600 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
        " }\n}\n}\n";
    // A failed ASSERT_TRUE returns from Load only: the two steps below are skipped while the
    // caller carries on.
    ASSERT_TRUE(map.Parse("maps/floor.map"));
    collisionModelManager->LoadMap(&map);
    gameLocal->clip.Init();
}

void vxFloorCollisionWorld::Free() {
    gameLocal->clip.Shutdown();
    vxClipModel::ClearTraceModelCache();
    collisionModelManager->FreeMap();
}

void PlaceBox(vxEntity* ent, const vxVec3& origin) {
    ent->spawnArgs.Set("mins", "-16 -16 0");
    ent->spawnArgs.Set("maxs", "16 16 64");
    ent->InitClipModelFromSpawnArgs(origin, mat3Identity);
    ent->PhysicsObject()->SetContents(CONTENTS_BODY);
    ent->PhysicsObject()->LinkClip();
}
