// Stands in for the session until it lands: no menu. Its frame waits for the next asynchronous
// tic, so the main loop runs at the tic rate instead of spinning, and runs a game frame for each
// tic that passed.
#include "system/standins/SessionStandin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/geometry/MapFile.h"
#include "core/lib/CmdArgs.h"
#include "core/math/Angles.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/Input.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "framework/UsercmdGen.h"
#include "framework/files/DemoFile.h"
#include "framework/files/FileSystem.h"
#include "game/Game.h"
#include "renderer/RenderSystem.h"
#include "sound/SoundWorld.h"

// Kind words of the demo stream and the render-demo version this session records.
static const int DEMO_KIND_RENDER = 1;
static const int DEMO_KIND_SOUND = 2;
static const int DEMO_KIND_VERSION = 3;
static const int RENDER_DEMO_VERSION = 2;

// The game takes one user command per client slot.
static const int standinClients = 32;

// A standing player's eyes above the origin at his feet.
static const float standinEyeHeight = 68.0f;

vxSessionStandin sessionStandin;
vxSession* session = &sessionStandin;

namespace {

void Map_f(const vxCmdArgs& args) {
    if (args.Argc() != 2) {
        common->Printf("usage: map <name>\n");
        return;
    }
    sessionStandin.LoadMap(args.Argv(1));
}

// Map names are paths under maps/: plain folder and file names, no parent or current-folder
// steps, nothing that could take the path out of maps/.
bool ValidMapName(const char* name) {
    const size_t length = strlen(name);
    if (length == 0 || length > 128) {
        return false;
    }
    const char* component = name;
    for (const char* c = name;; c++) {
        if (*c == '/' || *c == '\0') {
            const size_t size = static_cast<size_t>(c - component);
            if (size == 0 || (size == 1 && component[0] == '.') ||
                (size == 2 && component[0] == '.' && component[1] == '.')) {
                return false;
            }
            if (*c == '\0') {
                return true;
            }
            component = c + 1;
            continue;
        }
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
                           *c == '_' || *c == '-' || *c == '.';
        if (!plain) {
            return false;
        }
    }
}

// 90 degrees across whatever the window's shape, so nothing looks stretched.
void FitViewToScreen(renderView_t& view) {
    const int width = std::max(1, renderSystem->GetScreenWidth());
    const int height = std::max(1, renderSystem->GetScreenHeight());
    view.fov_x = 90.0f;
    view.fov_y = static_cast<float>(2.0 * std::atan(static_cast<double>(height) / width) * 180.0 / M_PI);
}

// The view from the player start: eye height above its origin, turned by its "angle".
renderView_t ViewFromPlayerStart(const vxDict& epairs) {
    renderView_t view;
    memset(&view, 0, sizeof(view));
    vxVec3 origin;
    epairs.GetVector("origin", "0 0 0", origin);
    view.viewOrigin = origin + vxVec3(0, 0, standinEyeHeight);
    view.viewAxis = vxAngles(0.0f, epairs.GetFloat("angle", "0"), 0.0f).ToMat3();
    view.width = 640;
    view.height = 480;
    FitViewToScreen(view);
    return view;
}

}  // namespace

void vxSessionStandin::Init() {
    cmdSystem->AddCommand("map", Map_f, CMDF_SYSTEM, "loads a map's render world and shows it from its player start");
}

void vxSessionStandin::Shutdown() {
    UnloadMap();
    cmdSystem->RemoveCommand("map");
}

void vxSessionStandin::Stop() {
    // An engine error stops the session from inside a world call (a bad map file, a damaged
    // demo): the world is freed once that call has unwound, never under it.
    if (worldInUse) {
        stopPending = true;
        return;
    }
    StopRecordingRenderDemo();
    StopPlayingRenderDemo();
    UnloadMap();
}

void vxSessionStandin::EndWorldCall() {
    worldInUse = false;
    if (stopPending) {
        stopPending = false;
        Stop();
    }
}

bool vxSessionStandin::LoadMap(const char* name) {
    if (!ValidMapName(name)) {
        common->Warning("map: '%s' is not a map name (folders and names of letters, digits, '_', '-' and '.')", name);
        return false;
    }
    vxStr stem = "maps/";
    stem += name;
    vxStr procPath = stem;
    procPath += ".proc";
    vxStr mapPath = stem;
    mapPath += ".map";
    if (fileSystem->ReadFile(procPath.c_str(), nullptr, nullptr) < 0) {
        common->Warning("map: no map '%s' (%s not found)", name, procPath.c_str());
        return false;
    }
    vxMapFile mapFile;
    if (!mapFile.Parse(mapPath.c_str())) {
        common->Warning("map: %s not found or unreadable", mapPath.c_str());
        return false;
    }
    const vxMapEntity* start = nullptr;
    for (int i = 0; i < mapFile.GetNumEntities() && !start; i++) {
        const vxMapEntity* e = mapFile.GetEntity(i);
        if (vxStr::CompareNoCase(e->epairs.GetString("classname"), "info_player_start") == 0) {
            start = e;
        }
    }
    if (!start) {
        common->Warning("map: %s has no info_player_start", mapPath.c_str());
        return false;
    }

    StopPlayingRenderDemo();
    UnloadMap();
    renderSystem->BeginLevelLoad();
    world = renderSystem->AllocRenderWorld();
    // The session's world from the start, so a render demo being recorded sees the load.
    rw = world;
    bool loaded = false;
    worldInUse = true;
    try {
        loaded = world && world->InitFromMap(stem.c_str());
    } catch (...) {
        // The world has emptied itself; the level load still ends before the stop frees it.
        renderSystem->EndLevelLoad();
        EndWorldCall();
        throw;
    }
    EndWorldCall();
    renderSystem->EndLevelLoad();
    if (!loaded) {
        common->Warning("map: %s could not be loaded", procPath.c_str());
        UnloadMap();
        return false;
    }
    world->GenerateAllInteractions();
    // The game's light entities light the map; the count is only for the load line.
    for (int i = 0; i < mapFile.GetNumEntities(); i++) {
        if (vxStr::CompareNoCase(mapFile.GetEntity(i)->epairs.GetString("classname"), "light") == 0) {
            numLights++;
        }
    }
    view = ViewFromPlayerStart(start->epairs);
    mapName = name;
    // A game error here unwinds through the engine's error, whose stop ends the map again.
    // Marked first: a start that fails half way is ended like a whole one.
    gameMap = true;
    worldInUse = true;
    try {
        game->StartMap(stem.c_str(), world, sw, false, false, 0);
        game->SpawnPlayer(0);
    } catch (...) {
        EndWorldCall();
        throw;
    }
    EndWorldCall();
    gameTics = 0;
    lastGameTic = com_ticNumber;
    usercmdGen->InitForNewMap();
    // Input that piled up during the load is not meant for the map.
    Sys_ClearEvents();
    common->Printf("map: %s, %i lights\n", name, numLights);
    return true;
}

void vxSessionStandin::UnloadMap() {
    if (gameMap) {
        gameMap = false;
        game->EndMap();
    }
    if (world) {
        renderSystem->FreeRenderWorld(world);
        world = nullptr;
    }
    rw = nullptr;
    numLights = 0;
    mapName.Clear();
}

bool vxSessionStandin::StartRecordingRenderDemo(const char* fileName) {
    if (!world) {
        common->Warning("render demo: no map is loaded to record");
        return false;
    }
    StopRecordingRenderDemo();
    vxDemoFile* demo = new vxDemoFile;
    if (!demo->OpenForWriting(fileName)) {
        common->Warning("render demo: couldn't open %s for writing", fileName);
        delete demo;
        return false;
    }
    renderDemoOut = demo;
    demo->WriteInt(DEMO_KIND_VERSION);
    demo->WriteInt(RENDER_DEMO_VERSION);
    world->StartWritingDemo(demo);
    return true;
}

void vxSessionStandin::StopRecordingRenderDemo() {
    if (!renderDemoOut) {
        return;
    }
    if (world) {
        world->StopWritingDemo();
    }
    vxDemoFile* demo = renderDemoOut;
    renderDemoOut = nullptr;
    demo->Close();
    delete demo;
}

bool vxSessionStandin::StartPlayingRenderDemo(const char* fileName) {
    Stop();
    vxDemoFile* demo = new vxDemoFile;
    if (!demo->OpenForReading(fileName)) {
        common->Warning("render demo: couldn't open %s", fileName);
        delete demo;
        return false;
    }
    renderDemoIn = demo;
    renderDemoVersion = 0;
    memset(&demoView, 0, sizeof(demoView));
    world = renderSystem->AllocRenderWorld();
    rw = world;
    return true;
}

bool vxSessionStandin::ReadRenderDemoFrame() {
    while (renderDemoIn) {
        int kind = 0;
        renderDemoIn->ReadInt(kind);
        switch (kind) {
            case DEMO_KIND_RENDER: {
                bool frameEnded = false;
                worldInUse = true;
                try {
                    frameEnded = world->ProcessDemoCommand(renderDemoIn, &demoView);
                } catch (...) {
                    EndWorldCall();
                    throw;
                }
                EndWorldCall();
                if (frameEnded) {
                    return true;
                }
                break;
            }
            case DEMO_KIND_SOUND:
                // A sound record's length is its own: without a sound world it cannot be skipped.
                if (!sw) {
                    common->Error("render demo: a sound command without a sound world");
                }
                sw->ProcessDemoCommand(renderDemoIn);
                break;
            case DEMO_KIND_VERSION:
                renderDemoIn->ReadInt(renderDemoVersion);
                common->Printf("reading a v%d render demo\n", renderDemoVersion);
                break;
            case 0: StopPlayingRenderDemo(); return false;
            default: common->Error("Bad render demo token");
        }
    }
    return false;
}

void vxSessionStandin::StopPlayingRenderDemo() {
    if (!renderDemoIn) {
        return;
    }
    // The world goes first: freeing its entities releases what the demo reader made for them.
    UnloadMap();
    vxDemoFile* demo = renderDemoIn;
    renderDemoIn = nullptr;
    demo->Close();
    delete demo;
}

// One frame of the whole screen: the local player's view when a map runs, the console over it.
void vxSessionStandin::UpdateScreen(bool) {
    if (insideUpdateScreen) {
        return;
    }
    insideUpdateScreen = true;
    renderSystem->BeginFrame(renderSystem->GetScreenWidth(), renderSystem->GetScreenHeight());
    if (renderDemoIn) {
        if (ReadRenderDemoFrame() && demoView.fov_x > 0.0f && demoView.fov_y > 0.0f) {
            world->RenderScene(&demoView);
        }
    } else if (world && gameMap) {
        // The game draws what its local player sees.
        const unsigned int drawStart = Sys_Milliseconds();
        game->DrawClientView(0);
        gameDrawTime += static_cast<int>(Sys_Milliseconds() - drawStart);
    }
    console->Draw(false);
    if (cvarSystem->GetCVarBool("com_speeds")) {
        renderSystem->EndFrame(&frontEndTime, &backEndTime);
    } else {
        renderSystem->EndFrame(nullptr, nullptr);
    }
    insideUpdateScreen = false;
}

void vxSessionStandin::Frame() {
    if (latchedTic > com_ticNumber) {
        latchedTic = com_ticNumber;
    }
    const int minTic = latchedTic + 1;
    latchedTic = com_ticNumber;
    while (latchedTic < minTic) {
        Sys_WaitForEvent(1);
        latchedTic = com_ticNumber;
    }
    RunGameTics();
}

void vxSessionStandin::RunGameTics() {
    if (!gameMap) {
        return;
    }
    const int latest = com_ticNumber;
    // A tic counter that went back (an engine restart) starts the count again.
    if (lastGameTic > latest) {
        lastGameTic = latest;
    }
    vxUsercmd cmds[standinClients];
    memset(cmds, 0, sizeof(cmds));
    while (gameMap && lastGameTic < latest) {
        lastGameTic++;
        // The tic thread buffers a command per tic only when it samples the input itself.
        cmds[0] = cvarSystem->GetCVarBool("com_asyncInput") ? usercmdGen->TicCmd(lastGameTic)
                                                            : usercmdGen->GetDirectUsercmd();
        game->AdvanceFrame(cmds);
        gameTics++;
    }
}
