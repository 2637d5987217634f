// The renderer tests' shipped-map session.
#include "tests/renderer/ShippedMapSession.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/geometry/MapFile.h"
#include "core/math/Angles.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "game/Game.h"
#include "renderer/RenderSystem.h"

// Loads a map's render world with the view from its player start, and draws screen updates through
// the game. LoadMap reads the .map file first, for the start and the light count, and allocates a
// world only once a start is found. Each of its failures warns and leaves no world and a light
// count of zero.
vxShippedMapSession shippedMap;

namespace {

// A standing player's eyes above the origin at his feet.
const float eyeHeight = 68.0f;

renderView_t ViewFromPlayerStart(const vxDict& epairs) {
    renderView_t view;
    memset(&view, 0, sizeof(view));
    vxVec3 origin;
    epairs.GetVector("origin", "0 0 0", origin);
    view.viewOrigin = origin + vxVec3(0, 0, eyeHeight);
    view.viewAxis = vxAngles(0.0f, epairs.GetFloat("angle", "0"), 0.0f).ToMat3();
    view.width = 640;
    view.height = 480;
    // 90 degrees across whatever the window's shape, so nothing looks stretched.
    const int width = std::max(1, renderSystem->GetScreenWidth());
    const int height = std::max(1, renderSystem->GetScreenHeight());
    view.fov_x = 90.0f;
    // The vertical angle follows the window's shape: 640 by 480 gives 2 * atan(0.75), about 73.7
    // degrees, and a square window gives 90.
    view.fov_y = static_cast<float>(2.0 * std::atan(static_cast<double>(height) / width) * 180.0 / M_PI);
    return view;
}

}  // namespace

bool vxShippedMapSession::LoadMap(const char* name) {
    UnloadMap();
    const std::string stem = std::string("maps/") + name;
    vxMapFile mapFile;
    if (!mapFile.Parse((stem + ".map").c_str())) {
        common->Warning("%s.map not found or unreadable", stem.c_str());
        return false;
    }
    const vxMapEntity* start = nullptr;
    for (int i = 0; i < mapFile.GetNumEntities(); i++) {
        const vxDict& epairs = mapFile.GetEntity(i)->epairs;
        // The first start wins, but the loop runs on because lights may follow it.
        if (vxStr::CompareNoCase(epairs.GetString("classname"), "info_player_start") == 0 && !start) {
            start = mapFile.GetEntity(i);
        }
        if (vxStr::CompareNoCase(epairs.GetString("classname"), "light") == 0) {
            numLights++;
        }
    }
    if (!start) {
        common->Warning("%s.map has no info_player_start", stem.c_str());
        // The loop may already have counted lights, and there is no world for them.
        numLights = 0;
        return false;
    }
    renderSystem->BeginLevelLoad();
    world = renderSystem->AllocRenderWorld();
    rw = world;
    const bool loaded = world && world->InitFromMap(stem.c_str());
    // Ends the level load before the result is looked at, so a map that fails to load does not
    // leave it open.
    renderSystem->EndLevelLoad();
    if (!loaded) {
        common->Warning("%s.proc could not be loaded", stem.c_str());
        UnloadMap();
        return false;
    }
    world->GenerateAllInteractions();
    // The start belongs to the local mapFile, so the view is worked out before this returns.
    view = ViewFromPlayerStart(start->epairs);
    return true;
}

void vxShippedMapSession::UnloadMap() {
    // Without a world this just resets the fields, so it may be called at any time, even twice.
    if (world) {
        renderSystem->FreeRenderWorld(world);
        world = nullptr;
    }
    rw = nullptr;
    numLights = 0;
}

void vxShippedMapSession::UpdateScreen(bool) {
    updates++;
    renderSystem->BeginFrame(renderSystem->GetScreenWidth(), renderSystem->GetScreenHeight());
    // With no world or no game the frame is still begun and ended, with just the console drawn.
    if (world && game) {
        game->DrawClientView(0);
    }
    console->Draw(false);
    renderSystem->EndFrame(nullptr, nullptr);
}
