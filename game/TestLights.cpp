// "testLight", "testPointLight", "popLight", "clearLights", "testFx" and "testBoneFx": lights
// and effects placed from the console, spawned as ordinary map entities.
#include <cmath>

#include "core/geometry/MapFile.h"
#include "core/lib/CmdArgs.h"
#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "core/math/Matrix.h"
#include "framework/CmdSystem.h"
#include "framework/decls/DeclManager.h"
#include "game/EditCommands.h"
#include "game/GameServices.h"
#include "game/entities/Light.h"
#include "game/items/EntityFx.h"
#include "game/player/Player.h"
#include "renderer/RenderWorld.h"

namespace {

// Turns console arguments into a dictionary of spawn keys and lets the normal entity spawner build
// a light from it at the player's view origin. The commands that create something first need a
// local player and leave to cheat, and the two light creators also need a render view. Lights are
// removed through one helper, either the newest or the whole set, and an extra argument takes
// their map entities too. The test effect lives in gameLocal->testFx, which each permitted run of
// its command clears before it may fill it again.
const int MAX_LIGHT_NAMES = 4096;

// The first name of the format that names no entity; the last one when all are taken.
vxStr FreeLightName(const char* format) {
    char name[64];
    for (int i = 0; i < MAX_LIGHT_NAMES; i++) {
        vxStr::snPrintf(name, sizeof(name), format, i);
        if (!gameLocal->FindEntityByName(name)) {
            break;
        }
    }
    return name;
}

// Arguments 2 and 3, 4 and 5, ... as keys and values; a missing value is empty.
void AddArgumentPairs(const vxCmdArgs& args, vxDict& dict) {
    // Argument 0 is the command and argument 1 its own value, so pairs start at 2. With
    // "testPointLight 200 a 1 b", a gets "1" and b is the key without a value.
    for (int i = 2; i < args.Argc(); i += 2) {
        dict.Set(args.Argv(i), args.Argv(i + 1));
    }
}

vxPlayer* CommandPlayer() {
    vxEntity* ent = gameLocal->LocalPlayer();
    return ent && ent->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(ent) : nullptr;
}

// The light that was spawned last: the largest spawn number.
vxLight* LastLight() {
    vxLight* last = nullptr;
    int lastSpawnId = -1;
    for (vxEntity* ent = gameLocal->spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        if (!ent->IsOfClass(vxLight::Type)) {
            continue;
        }
        // Spawn numbers are looked up by entity number. The search starts from -1, so a light
        // whose spawn number is 0 can still win.
        const int spawnId = gameLocal->spawnIds[ent->entityNumber];
        if (spawnId > lastSpawnId) {
            lastSpawnId = spawnId;
            last = static_cast<vxLight*>(ent);
        }
    }
    return last;
}

// With removeFromMap, the light's map entity goes too, so a later map save leaves it out.
void DeleteLight(vxMapFile* map, vxLight* light, bool removeFromMap) {
    if (removeFromMap && map) {
        // The map entity is found by the light's name, so this must come before the delete. A
        // light without a map entity is just deleted.
        if (vxMapEntity* mapEnt = map->FindEntity(light->Name())) {
            map->RemoveEntity(mapEnt);
        }
    }
    delete light;
}

}  // namespace

void vxEditCommands::TestLight(const vxCmdArgs& args) {
    vxPlayer* player = CommandPlayer();
    if (!player || !gameLocal->CheatCommandAllowed(false)) {
        return;
    }
    const renderView_t* view = player->GetRenderView();
    if (!view) {
        return;
    }
    // This is the tangent of half the horizontal view angle: a fov_x of 90 gives tan(45 degrees) =
    // 1. Right and up are scaled by it against a light_target of one view axis, so the light
    // spreads as wide as the view. Both use the same t, which makes the beam square whatever the
    // screen's shape.
    const float t = tanf(0.5f * view->fov_x * vxMath::Pi / 180.0f);
    vxMat3 rotation;
    rotation.Identity();
    vxDict dict;
    dict.Set("rotation", rotation.ToString(2));
    dict.Set("origin", view->viewOrigin.ToString(2));
    dict.Set("light_target", view->viewAxis[0].ToString(2));
    dict.Set("light_right", (view->viewAxis[1] * -t).ToString(2));
    dict.Set("light_up", (view->viewAxis[2] * t).ToString(2));
    dict.Set("light_start", (view->viewAxis[0] * 16.0f).ToString(2));
    dict.Set("light_end", (view->viewAxis[0] * 1000.0f).ToString(2));
    if (args.Argc() >= 2) {
        vxStr texture = args.Argv(1);
        texture.DefaultFileExtension(".tga");
        dict.Set("texture", texture.c_str());
    }
    dict.Set("classname", "light");
    // The pairs come after the defaults, so the console can replace keys such as light_end or
    // classname. The name is set afterwards, so a pair cannot replace the free name.
    AddArgumentPairs(args, dict);
    dict.Set("name", FreeLightName("spawned_light_%d").c_str());
    gameLocal->SpawnEntityFromDict(dict, nullptr, true);
    gameLocal->Print("Created new light\n");
}

void vxEditCommands::TestPointLight(const vxCmdArgs& args) {
    vxPlayer* player = CommandPlayer();
    if (!player || !gameLocal->CheatCommandAllowed(false)) {
        return;
    }
    const renderView_t* view = player->GetRenderView();
    if (!view) {
        return;
    }
    vxDict dict;
    dict.Set("origin", view->viewOrigin.ToString(2));
    // Without an argument the "light" key gets 300.
    dict.Set("light", args.Argc() >= 2 ? args.Argv(1) : "300");
    dict.Set("classname", "light");
    AddArgumentPairs(args, dict);
    dict.Set("name", FreeLightName("light_%d").c_str());
    gameLocal->SpawnEntityFromDict(dict, nullptr, true);
    gameLocal->Print("Created new point light\n");
}

void vxEditCommands::PopLight(const vxCmdArgs& args) {
    if (!gameLocal->CheatCommandAllowed(true)) {
        return;
    }
    vxMapFile* map = gameLocal->MapFile();
    vxLight* light = LastLight();
    if (!light) {
        gameLocal->Print("No lights to clear.\n");
        return;
    }
    gameLocal->Print("Removing light %i\n", light->LightHandle());
    // Only the presence of an argument counts; its text is not read.
    DeleteLight(map, light, args.Argc() > 1);
}

void vxEditCommands::ClearLights(const vxCmdArgs& args) {
    vxMapFile* map = gameLocal->MapFile();
    gameLocal->Print("Clearing all lights.\n");
    vxEntity* next = nullptr;
    for (vxEntity* ent = gameLocal->spawnedEntities.Next(); ent; ent = next) {
        // The successor is read first, because the delete below may destroy the node that leads to
        // it.
        next = ent->spawnNode.Next();
        if (ent->IsOfClass(vxLight::Type)) {
            DeleteLight(map, static_cast<vxLight*>(ent), args.Argc() > 1);
        }
    }
}

void vxEditCommands::TestFx(const vxCmdArgs& args) {
    vxPlayer* player = CommandPlayer();
    if (!player || !gameLocal->CheatCommandAllowed(true)) {
        return;
    }
    // The old effect goes before the arguments are checked, so the command without a name only
    // clears it. The pointer is reset because that path returns without storing a new one.
    if (gameLocal->testFx) {
        delete gameLocal->testFx;
        gameLocal->testFx = nullptr;
    }
    if (args.Argc() < 2) {
        return;
    }
    vxDict fxArgs;
    // Along the body's level facing: the side camera rewrites the view angles every frame.
    const vxVec3 origin = player->PhysicsObject()->GetOrigin() + player->ViewAxis()[0] * 100.0f;
    fxArgs.Set("origin", origin.ToString(2));
    fxArgs.Set("test", "1");
    fxArgs.Set("fx", args.Argv(1));
    gameLocal->testFx = static_cast<vxEntityFx*>(gameLocal->CreateEntityInstance(vxEntityFx::Type, &fxArgs));
}

void vxEditCommands::TestBoneFx(const vxCmdArgs& args) {
    vxPlayer* player = CommandPlayer();
    if (!player || !gameLocal->CheatCommandAllowed(true)) {
        return;
    }
    if (args.Argc() != 3 && args.Argc() != 4) {
        gameLocal->Print("usage: testBoneFx <fxName> <boneName>\n");
        return;
    }
    player->StartBoneFx(args.Argv(1), args.Argv(2));
}

void vxEditCommands::FxNameCompletion(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_DeclName(args, callback, DECL_FX);
}
