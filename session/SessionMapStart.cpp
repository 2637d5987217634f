// Map start: the "map", "devmap" and "testmap" commands, the local game start, the move to a new
// map, the map start itself behind the loading GUI, and the loading screen's redraw during loads.
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/Heap.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/EventLoop.h"
#include "framework/Input.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "framework/UsercmdGen.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "game/Game.h"
#include "renderer/RenderSystem.h"
#include "renderer/RenderWorld.h"
#include "session/AsyncNetwork.h"
#include "session/Connectionless.h"
#include "session/SessionLocal.h"
#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"
#include "ui/UserInterface.h"

// The expected read size of a reload of the map already loaded: its media stay cached.
static const int SAME_MAP_LOAD_BYTES = 30 * 1024 * 1024;
// Game frames run after a fresh start so that everything settles.
static const int SETTLE_FRAMES = 10;
// The loading bar fills in these steps after the load.
static const float LOADING_BAR_STEP = 0.05f;
// The loading screen's redraws during a load: at most ten a second.
static const int PACIFIER_INTERVAL_MSEC = 100;
// ShowLoadingGui lets the loading GUI animate in for at least this many frames, and for this
// long when someone watches it.
static const int LOADING_GUI_SHOW_MSEC = 1000;
static const int LOADING_GUI_SHOW_FRAMES = 10;

// Map names come from the console and the server info: no empty name, no "." or ".." steps.
static bool SafeMapName(const char* name) {
    if (!name[0]) {
        return false;
    }
    const char* step = name;
    for (const char* c = name;; c++) {
        if (static_cast<unsigned char>(*c) < 32 && *c != '\0') {
            return false;
        }
        if (*c == '/' || *c == '\\' || *c == '\0') {
            const size_t size = static_cast<size_t>(c - step);
            if (size == 0 || (size == 1 && step[0] == '.') || (size == 2 && step[0] == '.' && step[1] == '.')) {
                return false;
            }
            if (*c == '\0') {
                return true;
            }
            step = c + 1;
        }
    }
}

static void MapCommand(const vxCmdArgs& args, bool devmap) {
    vxStr map = args.Argv(1);
    if (map.Length() == 0) {
        return;
    }
    map.StripFileExtension();
    if (!SafeMapName(map.c_str())) {
        common->Warning("'%s' is not a map name", args.Argv(1));
        return;
    }
    vxStr fileName = "maps/";
    fileName += map.c_str();
    fileName += ".map";
    const findFile_t found = fileSystem->FindFile(fileName.c_str(), true);
    if (found == FIND_NONE) {
        common->Printf("Can't find map %s\n", fileName.c_str());
        return;
    }
    if (found == FIND_IN_ADDON) {
        common->Printf("map %s is in an addon pak - reloading\n", fileName.c_str());
        vxCmdArgs reload;
        reload.AppendArg(devmap ? "devmap" : "map");
        reload.AppendArg(map.c_str());
        cmdSystem->SetupReloadEngine(reload);
        return;
    }
    cvarSystem->SetCVarBool("developer", devmap);
    sessionLocal.StartNewGame(map.c_str(), true);
}

void Session_Map_f(const vxCmdArgs& args) { MapCommand(args, false); }

void Session_DevMap_f(const vxCmdArgs& args) { MapCommand(args, true); }

void Session_TestMap_f(const vxCmdArgs& args) {
    vxStr map = args.Argv(1);
    if (map.Length() == 0) {
        return;
    }
    map.StripFileExtension();
    cmdSystem->BufferCommandText(EXEC_NOW, "disconnect");
    vxStr text = "dmap maps/";
    text += map.c_str();
    text += ".map";
    cmdSystem->BufferCommandText(EXEC_NOW, text.c_str());
    text = "devmap ";
    text += map.c_str();
    cmdSystem->BufferCommandText(EXEC_NOW, text.c_str());
}

void vxSessionLocal::StartNewGame(const char* mapName, bool devmap) {
    if (vxAsyncNetwork::server.IsActive()) {
        common->Printf("Server running, use si_map / serverMapRestart\n");
        return;
    }
    if (vxAsyncNetwork::client.IsActive()) {
        common->Printf("Client running, disconnect from server first\n");
        return;
    }
    mapSpawnData.userInfo[0].Clear();
    mapSpawnData.persistentInfo[0].Clear();
    mapSpawnData.userInfo[0] = *cvarSystem->MoveCVarsToDict(CVF_USERINFO);
    mapSpawnData.serverInfo.Clear();
    mapSpawnData.serverInfo = *cvarSystem->MoveCVarsToDict(CVF_SERVERINFO);
    mapSpawnData.serverInfo.Set("si_gameType", "singleplayer");
    if (devmap) {
        mapSpawnData.serverInfo.Set("devmap", "1");
    }
    mapSpawnData.syncedCVars.Clear();
    mapSpawnData.syncedCVars = *cvarSystem->MoveCVarsToDict(CVF_NETWORKSYNC);
    MoveToNewMap(mapName);
}

void vxSessionLocal::MoveToNewMap(const char* mapName) {
    mapSpawnData.serverInfo.Set("si_map", mapName);
    vxSessionStartMap(this, false);
    if (mapSpawnData.serverInfo.GetInt("devmap") == 0) {
        if (com_disableAutoSaves.GetBool()) {
            common->Printf("Autosave at the beginning of the level disabled with `com_disableAutoSaves` = 1");
        } else {
            SaveGame(SessionAutosaveName(mapName).c_str(), true);
        }
    }
    SetGUI(nullptr, nullptr);
}

// The wipe before a load runs to its end while the old screen is drawn under it. At least one
// frame runs: the wipe's capture queued the old map's view, which must be drawn while that map's
// surfaces and materials still exist, before the unload and the level load free them.
static void RunWipeToEnd(vxSessionLocal* s) {
    if (com_ticNumber == 0) {
        // The asynchronous tick has not started: one frame of it is all there can be.
        s->wipeStopTic = 0;
        s->UpdateScreen(true);
        return;
    }
    do {
        s->UpdateScreen(true);
        if (Sys_QuitRequested()) {
            // A signal or the window's close asked to quit: it ends the wipe, and the engine,
            // before the load would hold it back.
            cmdSystem->BufferCommandText(EXEC_NOW, "quit");
            return;
        }
        if (s->wipeCountsFrames) {
            s->CountFrameTics();
        } else if (com_ticNumber < s->wipeStopTic) {
            Sys_WaitForEvent(1);
        }
    } while (s->WipeTic() < s->wipeStopTic);
}

// After the load the bar steps on from where the reads left it, one screen per step.
static void FillLoadingBar(vxSessionLocal* s) {
    if (!s->loadingGui || !s->mapLoadBytes) {
        return;
    }
    float pct = s->loadingGui->GetStateFloat("map_loading");
    if (pct < 0.0f) {
        pct = 0.0f;
    }
    while (pct < 1.0f) {
        s->loadingGui->SetStateFloat("map_loading", pct);
        s->loadingGui->StateChanged(frameTime);
        Sys_GrabInput();
        s->UpdateScreen(true);
        if (pct >= 0.95f) {
            break;
        }
        pct += LOADING_BAR_STEP;
    }
}

void vxSessionStartMap(vxSessionLocal* s, bool noFadeWipe) {
    console->Close();
    if (s->IsMultiplayer()) {
        s->SetGUI(nullptr, nullptr);
    }
    // Asked before the unload, which closes a demo.
    const bool watched = s->LoadingScreenIsWatched();
    soundSystem->SetMute(true);
    if (s->menuSoundWorld) {
        s->menuSoundWorld->ClearAllSoundEmitters();
    }
    if (s->sw && s->sw->IsPaused()) {
        s->sw->UnPause();
    }
    if (!noFadeWipe) {
        s->StartWipe("wipeMaterial", true);
        RunWipeToEnd(s);
    }

    vxStr mapString = s->mapSpawnData.serverInfo.GetString("si_map");
    vxStr fullMapName = "maps/";
    fullMapName += mapString.c_str();
    fullMapName.StripFileExtension();

    s->UnloadMap();
    const bool sameMap = fullMapName == s->currentMapName;
    if (!sameMap) {
        s->currentMapName = fullMapName;
        declManager->BeginLevelLoad();
        renderSystem->BeginLevelLoad();
        soundSystem->BeginLevelLoad();
    }
    userInterfaceManager->BeginLevelLoad();
    s->guiLevelLoadOpen = true;
    userInterfaceManager->Reload(true);
    s->LoadLoadingGui(mapString.c_str());

    s->insideMapStart = true;
    fileSystem->ResetReadCount();
    s->mapLoadBytes = sameMap ? SAME_MAP_LOAD_BYTES : s->GetMapLoadSize(mapString.c_str());
    s->ClearWipe();
    if (com_ticNumber != 0) {
        s->ShowLoadingGui(watched);
    }
    common->ClearWarnings(mapString.c_str());
    Sys_GrabMouseCursor(false);
    if (!vxAsyncNetwork::server.IsActive() && !vxAsyncNetwork::client.IsActive()) {
        s->numClients = 1;
    }
    const unsigned int startTime = Sys_Milliseconds();
    common->Printf("----- Map Initialization -----\n");
    // The name may be a server's: shown as text, never as terminal controls.
    common->Printf("Map: %s\n", PeerText(mapString.c_str()).c_str());

    // An unsafe name never reaches the render world; it fails like a map that does not load.
    // The error goes back to the menu, which must be heard.
    if (!SafeMapName(mapString.c_str()) || !s->rw->InitFromMap(fullMapName.c_str())) {
        s->insideMapStart = false;
        soundSystem->SetMute(false);
        common->Error("couldn't load %s", PeerText(fullMapName.c_str()).c_str());
    }

    usercmdGen->InitForNewMap();
    memset(s->mapSpawnData.spawnUsercmds, 0, sizeof(s->mapSpawnData.spawnUsercmds));
    for (int i = 0; i < s->numClients; i++) {
        game->StoreClientUserInfo(i, s->mapSpawnData.userInfo[i], vxAsyncNetwork::client.IsActive(), false);
        game->StoreClientPersistentDict(i, s->mapSpawnData.persistentInfo[i]);
    }

    vxStr gameMapName = fullMapName;
    gameMapName += ".map";
    bool started = false;
    if (s->loadingSaveGame && s->saveGameFile) {
        started = game->InitFromSaveGame(gameMapName.c_str(), s->rw, s->sw, s->saveGameFile);
        if (!started) {
            s->loadingSaveGame = false;
            fileSystem->CloseFile(s->saveGameFile);
            s->saveGameFile = nullptr;
            common->Warning("WARNING: Loading savegame failed, will restart the map with the player persistent data!");
        }
    }
    const bool networkGame = vxAsyncNetwork::server.IsActive() || vxAsyncNetwork::client.IsActive();
    if (!started) {
        game->StoreServerInfo(s->mapSpawnData.serverInfo);
        game->StartMap(gameMapName.c_str(), s->rw, s->sw, vxAsyncNetwork::server.IsActive(),
                       vxAsyncNetwork::client.IsActive(), static_cast<int>(Sys_Milliseconds()));
    }
    if (!networkGame && !s->loadingSaveGame) {
        for (int i = 0; i < s->numClients; i++) {
            game->SpawnPlayer(i);
        }
    }
    // The game's own media, with the sound-conversion script of a build run.
    game->PrecacheDictMedia(nullptr);
    if (!sameMap) {
        renderSystem->EndLevelLoad();
        soundSystem->EndLevelLoad(mapString.c_str());
        declManager->EndLevelLoad();
        s->SetMapLoadSize(mapString.c_str(), fileSystem->GetReadCount());
    }
    userInterfaceManager->EndLevelLoad();
    s->guiLevelLoadOpen = false;
    if (!networkGame && !s->loadingSaveGame) {
        for (int i = 0; i < SETTLE_FRAMES; i++) {
            game->AdvanceFrame(s->mapSpawnData.spawnUsercmds);
        }
    }
    common->Printf("%6d msec to load %s\n", static_cast<int>(Sys_Milliseconds() - startTime), mapString.c_str());
    s->rw->GenerateAllInteractions();
    // The load's parse buffers and scratch are freed by now; their pages need not stay.
    Mem_ReturnFreePages();
    common->PrintWarnings();

    FillLoadingBar(s);
    s->StartWipe("wipe2Material", false);
    usercmdGen->Clear();
    s->logIndex = 0;
    s->statIndex = 0;
    s->lastSaveIndex = 0;
    s->latchedTic = com_ticNumber;
    s->lastGameTic = s->latchedTic;

    console->ClearNotifyLines();
    s->insideMapStart = false;
    Sys_SetPhysicalWorkMemory(-1, -1);
    soundSystem->SetPlayingSoundWorld(s->sw);
    if (s->sw && s->sw->IsPaused()) {
        s->sw->UnPause();
    }
    soundSystem->SetMute(false);
    s->mapSpawned = true;
    Sys_ClearEvents();
}

void vxSessionLocal::LoadLoadingGui(const char* mapName) {
    vxStr stripped = mapName;
    stripped.StripFileExtension();
    stripped.StripPath();
    char guiName[1024];
    snprintf(guiName, sizeof(guiName), "guis/map/%s.gui", stripped.c_str());
    game->PlayInOwnSoundWorld(guiName);
    const char* name = userInterfaceManager->CheckGui(guiName) ? guiName : "guis/map/loading.gui";
    loadingGui = userInterfaceManager->FindGui(name, true, false, true);
    if (loadingGui) {
        loadingGui->SetStateFloat("map_loading", 0.0f);
    }
}

bool vxSessionLocal::LoadingScreenIsWatched() const {
    if (eventLoop && eventLoop->JournalLevel() != 0) {
        return false;
    }
    if (cmdDemoFile || renderDemoIn || renderDemoOut || timeDemoMode != TIMEDEMO_NONE || aviCapture) {
        return false;
    }
    if (cvarSystem->GetCVarInteger("net_serverDedicated") != 0) {
        return false;
    }
    return !cmdSystem->NextCommandIs("quit");
}

void vxSessionLocal::ShowLoadingGui(bool watched) {
    console->Close();
    unsigned int (*clock)() = loadingClock ? loadingClock : Sys_Milliseconds;
    const unsigned int stop = clock() + (watched ? LOADING_GUI_SHOW_MSEC : 0);
    // Under fixed tics the hold is counted in the tics the frames stand for, as the wipe is.
    const bool countFrames = com_fixedTic.GetInteger() > 0;
    const int holdTics = watched ? LOADING_GUI_SHOW_MSEC / USERCMD_MSEC : 0;
    int tics = 0;
    for (int rounds = 0; rounds < LOADING_GUI_SHOW_FRAMES || (countFrames ? tics < holdTics : clock() < stop);
         rounds++) {
        frameTime = com_ticNumber * USERCMD_MSEC;
        session->Frame();
        session->UpdateScreen(false);
        tics += TicsPerFixedFrame();
    }
}

void vxSessionLocal::PacifierUpdate() {
    if (!insideMapStart || insideUpdateScreen) {
        return;
    }
    if (Sys_IsRenderThread()) {
        return;
    }
    const int time = eventLoop->Milliseconds();
    if (time - lastPacifierTime < PACIFIER_INTERVAL_MSEC) {
        return;
    }
    lastPacifierTime = time;
    if (loadingGui && mapLoadBytes) {
        loadingGui->SetStateFloat("map_loading", static_cast<float>(fileSystem->GetReadCount()) / mapLoadBytes);
        loadingGui->StateChanged(frameTime);
    }
    Sys_GrabInput();
    UpdateScreen(true);
    // The network keeps its peers alive while the map loads.
    vxAsyncNetwork::client.PacifierUpdate();
    vxAsyncNetwork::server.PacifierUpdate();
}
