// Start-up, shutdown and stop of the session, and its small console commands.
#include <cinttypes>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "game/Game.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderSystem.h"
#include "session/AsyncNetwork.h"
#include "session/SessionLocal.h"
#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"
#include "ui/ListGUI.h"
#include "ui/UserInterface.h"

namespace {

// These wrappers fix the folder and the extension, because a completion function in the command
// table receives just the arguments and the callback. For this one that means .map files under
// maps/.
void ArgCompletion_MapName(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "maps/", 1, ".map", nullptr);
}

void ArgCompletion_DemoName(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "demos/", 1, ".demo", nullptr);
}

void ArgCompletion_GuiName(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "guis/", 1, ".gui", nullptr);
}

// The rows of later work (demos, save games, notes) join in their places when they land.
struct SessionCommand {
    const char* name;
    cmdHandlerFn handler;
    // A mask of CMDF_ bits. Rows join them with |, as saveGame does with CMDF_SYSTEM and
    // CMDF_CHEAT.
    int flags;
    const char* description;
    // Null for a command whose argument gets no completion.
    argCompletionFn completion;
};

// Init registers every row in this order, so a new console command needs its handler and one row
// here, with no call of its own. Several handlers live in the session's other source files.
const SessionCommand sessionCommands[] = {
    {"writePrecache", Session_WritePrecache_f, CMDF_SYSTEM | CMDF_CHEAT, "writes precache commands", nullptr},
    {"map", Session_Map_f, CMDF_SYSTEM, "loads a map", ArgCompletion_MapName},
    {"devmap", Session_DevMap_f, CMDF_SYSTEM, "loads a map in developer mode", ArgCompletion_MapName},
    {"testmap", Session_TestMap_f, CMDF_SYSTEM, "tests a map", ArgCompletion_MapName},
    {"writeCmdDemo", Session_WriteCmdDemo_f, CMDF_SYSTEM, "writes a command demo", nullptr},
    {"playCmdDemo", Session_PlayCmdDemo_f, CMDF_SYSTEM, "plays back a command demo", nullptr},
    {"timeCmdDemo", Session_TimeCmdDemo_f, CMDF_SYSTEM, "times a command demo", nullptr},
    {"exitCmdDemo", Session_ExitCmdDemo_f, CMDF_SYSTEM, "exits a command demo", nullptr},
    {"aviCmdDemo", Session_AVICmdDemo_f, CMDF_SYSTEM, "writes AVIs for a command demo", nullptr},
    {"aviGame", Session_AVIGame_f, CMDF_SYSTEM, "writes AVIs for the current game", nullptr},
    {"recordDemo", Session_RecordDemo_f, CMDF_SYSTEM, "records a demo", nullptr},
    {"stopRecording", Session_StopRecording_f, CMDF_SYSTEM, "stops demo recording", nullptr},
    {"playDemo", Session_PlayDemo_f, CMDF_SYSTEM, "plays back a demo", ArgCompletion_DemoName},
    {"timeDemo", Session_TimeDemo_f, CMDF_SYSTEM, "times a demo", ArgCompletion_DemoName},
    {"timeDemoQuit", Session_TimeDemoQuit_f, CMDF_SYSTEM, "times a demo and quits", ArgCompletion_DemoName},
    {"aviDemo", Session_AVIDemo_f, CMDF_SYSTEM, "writes AVIs for a demo", ArgCompletion_DemoName},
    {"compressDemo", Session_CompressDemo_f, CMDF_SYSTEM, "compresses a demo file", ArgCompletion_DemoName},
    {"disconnect", Session_Disconnect_f, CMDF_SYSTEM, "disconnects from a game", nullptr},
    {"demoShot", Session_DemoShot_f, CMDF_SYSTEM, "writes a screenshot for a demo", nullptr},
    {"testGUI", Session_TestGUI_f, CMDF_SYSTEM, "tests a gui", ArgCompletion_GuiName},
    {"saveGame", Session_SaveGame_f, CMDF_SYSTEM | CMDF_CHEAT, "saves a game", nullptr},
    {"loadGame", Session_LoadGame_f, CMDF_SYSTEM | CMDF_CHEAT, "loads a game", ArgCompletion_SaveGame},
    {"takeViewNotes", Session_TakeViewNotes_f, CMDF_SYSTEM, "take notes about the current map from the current view",
     nullptr},
    {"takeViewNotes2", Session_TakeViewNotes2_f, CMDF_SYSTEM, "extended take view notes", nullptr},
    {"rescanSI", Session_RescanSI_f, CMDF_SYSTEM, "internal - rescan serverinfo cvars and tell game", nullptr},
    {"hitch", Session_Hitch_f, CMDF_SYSTEM | CMDF_CHEAT, "hitches the game", nullptr},
    {"skipHitEffect", Session_SkipHitEffect_f, CMDF_GAME, "skip all hit effect in game", nullptr},
    {"r_multithead", Session_MultiThread_f, CMDF_SYSTEM, "test multi-threading state", nullptr},
};

// FindGui's arguments for the session's menus: load when missing, shared, a menu.
vxUserInterface* FindMenuGui(const char* name) { return userInterfaceManager->FindGui(name, true, false, true); }

}  // namespace

// Registers the commands, then builds the worlds, then loads the menus. The order inside matters:
// the sound worlds are made from the render world, and both lists are configured with the main
// menu GUI. Shutdown releases the worlds and the map list made here.
void vxSessionLocal::Init() {
    common->Printf("----- Initializing Session -----\n");
    for (const SessionCommand& c : sessionCommands) {
        cmdSystem->AddCommand(c.name, c.handler, c.flags, c.description, c.completion);
    }

    // The render world comes first because both sound worlds are allocated with it.
    rw = renderSystem->AllocRenderWorld();
    sw = soundSystem->AllocSoundWorld(rw);
    menuSoundWorld = soundSystem->AllocSoundWorld(rw);

    mainMenuGui = FindMenuGui("guis/mainmenu.gui");
    // The demo's menu is tried only when the full one is missing. demoMainMenu becomes true only
    // if that second lookup succeeds; with neither menu found it keeps its value and mainMenuGui
    // stays null.
    if (!mainMenuGui) {
        mainMenuGui = FindMenuGui("guis/demo_mainmenu.gui");
        demoMainMenu = mainMenuGui != nullptr;
    }
    mapListGui = userInterfaceManager->AllocListGUI();
    if (mapListGui) {
        mapListGui->Config(mainMenuGui, "mapList");
    }
    vxAsyncNetwork::client.serverList.GUIConfig(mainMenuGui, "serverList");
    restartGui = FindMenuGui("guis/restart.gui");
    gameOverGui = FindMenuGui("guis/gameover.gui");
    msgGui = FindMenuGui("guis/msg.gui");
    takeNotesGui = FindMenuGui("guis/takeNotes.gui");
    introGui = FindMenuGui("guis/intro.gui");

    whiteMaterial = declManager->FindMaterial("_white");

    testGui = nullptr;
    activeGui = nullptr;
    guiCommandHandler = nullptr;

    // Only a set variable is acted on. When it is off, the three hit variables keep whatever
    // values they already have instead of being reset.
    if (bren_g_skipHitEffect.GetBool()) {
        SetHitEffect(true);
    }
    common->Printf("session initialized\n");
    common->Printf("--------------------------------------\n");
}

// Ends what is still running before freeing what it runs on: the capture and Stop both use the
// sound world that is deleted further down. The pointers are set to null as their objects go, so
// the tests on rw and sw elsewhere see that there is no world left.
void vxSessionLocal::Shutdown() {
    // This has to precede the deletion of sw, since EndAVICapture closes the captured sound
    // through it and then writes the parameter file.
    if (aviCapture) {
        EndAVICapture();
    }
    if (timeDemoMode == TIMEDEMO_RUN) {
        timeDemoMode = TIMEDEMO_RUN_AND_QUIT;
    }
    // A quit during a timed run ends it as asked, not as a failure.
    timeDemoQuitRun = false;
    Stop();

    if (rw) {
        renderSystem->FreeRenderWorld(rw);
        rw = nullptr;
    }
    delete sw;
    sw = nullptr;
    delete menuSoundWorld;
    menuSoundWorld = nullptr;

    // Emptying the server information also removes si_map, the key WriteCmdDemo looks at to decide
    // whether a map has been started.
    mapSpawnData.serverInfo.Clear();
    mapSpawnData.syncedCVars.Clear();
    for (int i = 0; i < MAX_SESSION_CLIENTS; i++) {
        mapSpawnData.userInfo[i].Clear();
        mapSpawnData.persistentInfo[i].Clear();
    }
    // The list came from the interface manager, so it is shut down and handed back there instead
    // of being deleted.
    if (mapListGui) {
        mapListGui->Shutdown();
        userInterfaceManager->FreeListGUI(mapListGui);
        mapListGui = nullptr;
    }
    Clear();
}

// Brings the session back to having no demo, map, connection or active GUI. It can run when little
// or nothing is active, because the files and worlds are tested first. StartPlayingCmdDemo calls
// it before opening its file, and Shutdown before freeing the worlds. The timed run is checked
// first, while renderDemoIn still shows whether a demo was playing.
void vxSessionLocal::Stop() {
    // A timed run stopped before its demo's end has no end to quit at: the script waiting on it
    // would wait for ever.
    if (timeDemoQuitRun && renderDemoIn) {
        // Cleared at once, so a later Stop does not report the same failure and queue a second
        // quit.
        timeDemoQuitRun = false;
        common->Printf("timeDemoQuit: the demo stopped before its end\n");
        common->ToolCommandFailed();
        // Appended to the command buffer, so the quit runs after this function has finished its
        // cleanup, not in the middle of it.
        cmdSystem->BufferCommandText(EXEC_APPEND, "quit\n");
    }
    ClearWipe();
    StopPlayingRenderDemo();
    if (game) {
        game->EndMap();
    }
    // The null pointer is also the signal that playback is over: the loop in TimeCmdDemo runs for
    // as long as cmdDemoFile is set.
    if (cmdDemoFile) {
        fileSystem->CloseFile(cmdDemoFile);
        cmdDemoFile = nullptr;
    }
    if (renderDemoOut) {
        StopRecordingRenderDemo();
    }
    mapSpawned = false;
    vxAsyncNetwork::client.Shutdown();
    vxAsyncNetwork::server.StopServer();
    if (sw) {
        sw->StopAllSounds();
    }
    // An error that leaves a screen update or a map start midway would skip the code that clears
    // these, so they are reset here.
    insideUpdateScreen = false;
    insideMapStart = false;
    // A map start the error broke off still ends its GUI load: the GUIs it did not ask for go, as
    // at the end of a load, or every refused load would keep the last one's until a map started.
    if (guiLevelLoadOpen) {
        guiLevelLoadOpen = false;
        userInterfaceManager->EndLevelLoad();
    }
    SetGUI(nullptr, nullptr);
}

// Skipping sets the three variables to 0. Recovering does not bring back the values from before
// the skip: it issues "reset g_dvTime" and the like, which returns each variable to its default.
// EXEC_NOW runs each command immediately, so the resets are done before the closing message
// prints.
void vxSessionLocal::SetHitEffect(bool skip) {
    static const char* const hitEffectVars[] = {"g_dvTime", "g_kickTime", "g_knockback"};
    if (skip) {
        common->Printf("Skip hit effect\n");
        for (const char* name : hitEffectVars) {
            cvarSystem->SetCVarInteger(name, 0);
        }
        common->Printf("set g_dvTime 0;set g_kickTime 0;set g_knockback 0\n");
    } else {
        common->Printf("Recovery hit effect\n");
        for (const char* name : hitEffectVars) {
            vxStr reset = "reset ";
            reset += name;
            cmdSystem->BufferCommandText(EXEC_NOW, reset.c_str());
        }
        common->Printf("reset g_dvTime;reset g_kickTime;reset g_knockback\n");
    }
}

// A null or empty name takes the test GUI away, so testGUI without an argument turns the test off.
void vxSessionLocal::TestGUI(const char* name) { testGui = (name && name[0]) ? FindMenuGui(name) : nullptr; }

void Session_WritePrecache_f(const vxCmdArgs& args) {
    if (args.Argc() != 2) {
        common->Printf("USAGE: writePrecache <execFile>\n");
        return;
    }
    vxStr name = args.Argv(1);
    // Added only when the name has no extension: "maps" becomes "maps.cfg", while "maps.txt" stays
    // as typed.
    name.DefaultFileExtension(".cfg");
    vxFile* f = fileSystem->OpenFileWrite(name.c_str(), "fs_configpath");
    if (!f) {
        common->Warning("writePrecache: couldn't open %s for writing", name.c_str());
        return;
    }
    // The three managers write one after another into the same open file: declarations, then
    // models, then GUIs.
    declManager->WritePrecacheCommands(f);
    renderModelManager->WritePrecacheCommands(f);
    userInterfaceManager->WritePrecacheCommands(f);
    fileSystem->CloseFile(f);
}

void Session_TestGUI_f(const vxCmdArgs& args) { sessionLocal.TestGUI(args.Argv(1)); }

void Session_RescanSI_f(const vxCmdArgs&) {
    const vxDict* serverInfo = cvarSystem->MoveCVarsToDict(CVF_SERVERINFO);
    if (serverInfo) {
        // Copied by value over the whole dictionary, so keys that are no longer server information
        // disappear. A command demo written afterwards carries this new copy.
        sessionLocal.mapSpawnData.serverInfo = *serverInfo;
    }
    // The game is told only while this machine runs a server; otherwise just the session's copy
    // changes.
    if (game && vxAsyncNetwork::server.IsActive()) {
        game->StoreServerInfo(sessionLocal.mapSpawnData.serverInfo);
    }
}

void Session_Hitch_f(const vxCmdArgs& args) {
    // Holding the tick's section stops the tic counter too.
    vxSoundWorld* playing = soundSystem ? soundSystem->GetPlayingSoundWorld() : nullptr;
    // With no sound world playing, the command only sleeps and the section is not taken. The same
    // local pointer decides both halves, so each enter has its leave, and the steps are undone in
    // reverse order.
    if (playing) {
        soundSystem->SetMute(true);
        playing->Pause();
        Sys_EnterCriticalSection(0);
    }
    // "hitch 250" sleeps 250 milliseconds. Without an argument, or with more than one, it is 100;
    // text that is not a number gives 0.
    const int milliseconds = args.Argc() == 2 ? atoi(args.Argv(1)) : 100;
    Sys_Sleep(milliseconds);
    if (playing) {
        Sys_LeaveCriticalSection(0);
        playing->UnPause();
        soundSystem->SetMute(false);
    }
}

void Session_SkipHitEffect_f(const vxCmdArgs& args) {
    // Compared as text: only exactly "0" restores the effects. No argument, "1" and even "00" all
    // skip them.
    const bool skip = args.Argc() < 2 || strcmp(args.Argv(1), "0") != 0;
    sessionLocal.SetHitEffect(skip);
}

// Only reports: it prints the state and the handles and switches nothing.
void Session_MultiThread_f(const vxCmdArgs&) {
    common->Printf("[Brenlow]: Multi-Thread current is %s.\n", multithreadActive ? "enabled" : "disabled");
    common->Printf("             - Main thread handle is %lu.\n",
                   static_cast<unsigned long>(reinterpret_cast<uintptr_t>(Sys_GetMainThreadHandle())));
    const sysThreadInfo& render = Sys_GetRenderThreadInfo();
    // A null handle means there is no render thread to describe, so the other branch prints the
    // same line with a placeholder name and 0.
    if (render.threadHandle) {
        common->Printf("             - Render thread(%s) handle is %lu.\n", render.name ? render.name : "",
                       static_cast<unsigned long>(reinterpret_cast<uintptr_t>(render.threadHandle)));
    } else {
        common->Printf("             - Render thread(%s) handle is %lu.\n", "<NULL>", 0ul);
    }
}
