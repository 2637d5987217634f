// The session object and its frame: the wait for the next tic, the game tics that are due and
// the input that reaches the game.
#include "session/SessionLocal.h"

#include <cstdio>
#include <cstring>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/Input.h"
#include "framework/KeyInput.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "framework/files/FileSystem.h"
#include "game/Game.h"
#include "renderer/RenderSystem.h"
#include "session/AsyncNetwork.h"
#include "sound/SoundSystem.h"
#include "ui/UserInterface.h"

// Runs the session frame by frame: Frame waits until a tic is due, then calls RunGameTic for the
// tics between lastGameTic and latchedTic. A render demo, a missing map, an open menu or a network
// game ends the frame before that step. RunGameTic gives the game one command, logs it and passes
// any text command the game returns to RunSessionCommand, which may change or unload the map.
// Input events take a separate path through ProcessEvent, which offers them to the console, a GUI
// or the key bindings. During a capture Frame also has AVIFrame write numbered images.
vxCVar com_showAngles("com_showAngles", "0", CVF_SYSTEM | CVF_BOOL, "");
vxCVar com_minTics("com_minTics", "1", CVF_SYSTEM, "");
vxCVar com_showTics("com_showTics", "0", CVF_SYSTEM | CVF_BOOL, "");
// 0 waits for tics and runs those that passed. A positive value runs that many each frame without
// waiting, and a negative one does not wait but still runs tics by the clock. Recording a render
// demo overrides it.
vxCVar com_fixedTic("com_fixedTic", "0", CVF_SYSTEM | CVF_INTEGER | CVF_ARCHIVE, "", -1, 10);
vxCVar com_showDemo("com_showDemo", "0", CVF_SYSTEM | CVF_BOOL, "");
vxCVar com_skipGameDraw("com_skipGameDraw", "0", CVF_SYSTEM | CVF_BOOL, "");
vxCVar com_aviDemoSamples("com_aviDemoSamples", "16", CVF_SYSTEM, "");
vxCVar com_aviDemoWidth("com_aviDemoWidth", "256", CVF_SYSTEM, "");
vxCVar com_aviDemoHeight("com_aviDemoHeight", "256", CVF_SYSTEM, "");
vxCVar com_aviDemoTics("com_aviDemoTics", "2", CVF_SYSTEM | CVF_INTEGER, "", 1, 60);
vxCVar com_wipeSeconds("com_wipeSeconds", "1", CVF_SYSTEM, "");
vxCVar com_numQuicksaves("com_numQuicksaves", "4", CVF_SYSTEM | CVF_INTEGER | CVF_ARCHIVE,
                         "number of quicksaves to keep before overwriting the oldest", 1, 99);
vxCVar com_disableAutoSaves("com_disableAutoSaves", "0", CVF_SYSTEM | CVF_BOOL | CVF_ARCHIVE,
                            "Don't create Autosaves when entering a new map");
vxCVar bren_g_skipHitEffect("bren_g_skipHitEffect", "0", CVF_GAME | CVF_BOOL | CVF_ARCHIVE,
                            "Skip all hit effect in game");

// After the variables: the object is built by this file's static initialiser.
vxSessionLocal sessionLocal;
vxSession* session = &sessionLocal;

// Sets the members that Clear leaves alone, then lets Clear do the rest. The GUIs, log indices and
// tic counters set here therefore keep their values when Clear is called later.
vxSessionLocal::vxSessionLocal() {
    menuSoundWorld = nullptr;
    mapListGui = nullptr;
    mainMenuGui = restartGui = loadingGui = introGui = gameOverGui = nullptr;
    testGui = takeNotesGui = msgGui = nullptr;
    demoMainMenu = false;
    numClients = 1;
    logIndex = statIndex = lastSaveIndex = 0;
    latchedTic = lastGameTic = lastDemoTic = 0;
    aviDemoFrameCount = 0.0f;
    aviTicStart = 0;
    timeDemoStartTime = numDemoFrames = demoTimeOffset = 0;
    currentDemoRenderView = renderView_t{};
    guiCommandHandler = nullptr;
    msgRetIndex = -1;
    whiteMaterial = wipeMaterial = nullptr;
    memset(clientCmds, 0, sizeof(clientCmds));
    Clear();
}

vxSessionLocal::~vxSessionLocal() {}

// Only forgets its pointers: it closes no file and frees no demo or sound world, so whatever is
// open must be released before this is called.
void vxSessionLocal::Clear() {
    insideUpdateScreen = false;
    loadingSaveGame = false;
    insideMapStart = false;
    saveGameFile = nullptr;
    saveGameVersion = 0;
    currentMapName.Clear();
    aviDemoShortName.Clear();
    msgFireBack[0].Clear();
    msgFireBack[1].Clear();
    skipTimeMsec = 0;
    rw = nullptr;
    sw = nullptr;
    menuSoundWorld = nullptr;
    renderDemoIn = nullptr;
    renderDemoOut = nullptr;
    cmdDemoFile = nullptr;
    renderDemoVersion = 0;
    syncNextGameFrame = false;
    aviCapture = false;
    mapSpawned = false;
    activeGui = nullptr;
    timeDemoMode = TIMEDEMO_NONE;
    timeDemoQuitRun = false;
    waitingOnBind = false;
    msgRunning = false;
    msgIgnoreButtons = false;
    lastPacifierTime = 0;
    msgRestoreGui = nullptr;
    mapLoadBytes = 0;
    wipeHold = false;
    wipeStopTic = 0;
    wipeStartTic = 1;
    wipeCountsFrames = false;
    frameTics = 0;
    loadGameList.Clear();
    modsList.Clear();
}

namespace {

// Used when no waitForTic is set. A return does not prove that a tic has passed, so Frame's loop
// reads the counter again.
void WaitForAsyncTic() { Sys_WaitForEvent(1); }

// The engine core's variables, found once: a name lookup per tic would cost more than the tic.
vxCVar* EngineCVar(vxCVar*& cached, const char* name) {
    // A failed lookup is not remembered, so a variable registered later is still found.
    if (!cached) {
        cached = cvarSystem->Find(name);
    }
    return cached;
}

bool AsyncInput() {
    static vxCVar* asyncInput = nullptr;
    const vxCVar* v = EngineCVar(asyncInput, "com_asyncInput");
    return v && v->GetBool();
}

int AsyncSound() {
    static vxCVar* asyncSound = nullptr;
    // A missing variable counts as 0, the value at which Frame updates the sound itself.
    const vxCVar* v = EngineCVar(asyncSound, "com_asyncSound");
    return v ? v->GetInteger() : 0;
}

bool NetworkGameActive() { return vxAsyncNetwork::server.IsActive() || vxAsyncNetwork::client.IsActive(); }

// Keeps the GUI cursor current when the tick does not sample the input itself.
void SampleDirectInput() {
    // The returned command is dropped, since both callers leave the frame without running a game
    // tic.
    if (!AsyncInput()) {
        usercmdGen->GetDirectUsercmd();
    }
}

}  // namespace

// lastGameTic is the tic the game has reached, latchedTic the counter's value when the wait ended;
// their distance is the work due. The steps up to GuiFrameEvents serve menus and demos too, while
// the returns after it pick out the cases with no local tic to run.
void vxSessionLocal::Frame() {
    // Placed before the early returns, so the sound goes on while a tool, a menu or a demo has the
    // screen.
    if (AsyncSound() == 0 && soundSystem) {
        soundSystem->AsyncUpdateWrite(static_cast<int>(Sys_Milliseconds()));
    }
    // An editor that takes over the screen runs the frame itself.
    if (toolActive && (editorFlags & (EDITOR_RADIANT | EDITOR_GUI)) != 0) {
        return;
    }
    if (aviCapture) {
        AVIFrame();
    }
    CountFrameTics();
    // The tic counter goes back when the engine restarts.
    if (latchedTic > com_ticNumber) {
        latchedTic = com_ticNumber;
    }

    // Up to a com_minTics of 1 the target is one tic after the last latch. Above that it counts
    // from the last game tic: with lastGameTic 100 and com_minTics 3 the frame waits for 103.
    int minTic = com_minTics.GetInteger() > 1 ? lastGameTic + com_minTics.GetInteger() : latchedTic + 1;
    if (renderDemoIn) {
        // Normal playback waits for two tics per frame, the pace of recording. A time demo gets a
        // target already reached and so does not wait, and the same goes for numDemoFrames at 1.
        minTic = (timeDemoMode == TIMEDEMO_NONE && numDemoFrames != 1) ? lastDemoTic + 2 : latchedTic;
    } else if (renderDemoOut) {
        // Demos are recorded one frame per two tics.
        minTic = lastGameTic + 2;
    }
    // A recorded demo needs its two tics a frame, fixed tics or not.
    if (com_fixedTic.GetInteger() != 0 && !renderDemoOut) {
        // latchedTic still holds the previous frame's value here, so the target is already met and
        // the loop does not wait.
        minTic = latchedTic;
    }
    // The tick signals trigger event 1 every tic; a signal given while nobody waits is kept,
    // so a tic between the read and the wait is not lost.
    latchedTic = com_ticNumber;
    while (latchedTic < minTic) {
        (waitForTic ? waitForTic : WaitForAsyncTic)();
        latchedTic = com_ticNumber;
    }

    GuiFrameEvents();

    if (renderDemoIn) {
        AdvanceRenderDemo(false);
        return;
    }
    if (!mapSpawned) {
        SampleDirectInput();
        return;
    }
    if (activeGui) {
        SampleDirectInput();
        // Time spent in a menu is not replayed when it closes.
        lastGameTic = latchedTic;
        return;
    }
    if (NetworkGameActive()) {
        return;
    }

    // Changed user variables reach the game before this frame's tics. Clearing the flag afterwards
    // passes each change on once and not every frame.
    if ((cvarSystem->GetModifiedFlags() & CVF_USERINFO) != 0) {
        const vxDict* userInfo = cvarSystem->MoveCVarsToDict(CVF_USERINFO);
        if (userInfo) {
            mapSpawnData.userInfo[0] = *userInfo;
        }
        game->StoreClientUserInfo(0, mapSpawnData.userInfo[0], false, false);
        cvarSystem->ClearModifiedFlags(CVF_USERINFO);
    }

    int numCmdsToRun = latchedTic - lastGameTic;
    if (skipTimeMsec != 0) {
        // Whole tics only: -20 ms skips -1 tic, one more is run.
        const int skip = skipTimeMsec / USERCMD_MSEC;
        // Moving lastGameTic forward drops tics that are due, moving it back adds some: with
        // lastGameTic 98 and latchedTic 100, a skip of 1 leaves one tic to run. Any remainder
        // below a whole tic is lost when skipTimeMsec is zeroed.
        lastGameTic += skip;
        numCmdsToRun -= skip;
        skipTimeMsec = 0;
    }
    // After a long pause only the last MAX_CATCHUP_TICS tics are run. The older ones are dropped,
    // so the game falls behind the clock and does not run a long burst.
    const bool stalled = numCmdsToRun > MAX_CATCHUP_TICS;
    if (stalled) {
        lastGameTic = latchedTic - MAX_CATCHUP_TICS;
    }
    if (renderDemoOut) {
        // The wait aimed at lastGameTic + 2, so fewer than two tics here would break the
        // recording's fixed step. A stall is exempt because lastGameTic was just moved.
        if (!stalled && numCmdsToRun < 2) {
            common->Error("vxSessionLocal::Frame: numCmdsToRun < fixedTic");
        }
        // Exactly two tics per recorded frame, even if more have passed.
        lastGameTic = latchedTic - 2;
    } else if (com_fixedTic.GetInteger() > 0) {
        // The count no longer depends on the clock: at 2 and latchedTic 100, lastGameTic becomes
        // 98 and two tics run.
        lastGameTic = latchedTic - com_fixedTic.GetInteger();
    } else if (aviCapture) {
        // A capture moves the game by a fixed step, however long the images take to write.
        lastGameTic = latchedTic - com_aviDemoTics.GetInteger();
    }

    int count;
    // Overrides the choices above: after a resync request a single tic runs and the rest of the
    // elapsed time is dropped.
    if (syncNextGameFrame) {
        lastGameTic = latchedTic - 1;
        syncNextGameFrame = false;
        count = 1;
    } else {
        // Fixed before the loop, because RunGameTic moves lastGameTic itself.
        count = latchedTic - lastGameTic;
    }
    if (com_showTics.GetBool()) {
        common->Printf("%i ", count);
    }
    for (int i = 0; i < count; i++) {
        RunGameTic();
        // The game ended, or a long game frame asked for a resync.
        if (!mapSpawned || syncNextGameFrame) {
            break;
        }
    }
}

// Runs one tic with a command from one of three sources: a command demo's record, the asynchronous
// input's command for this tic, or a direct sample.
void vxSessionLocal::RunGameTic() {
    vxUsercmd cmd = {};
    int32_t demoHash = 0;
    if (cmdDemoFile) {
        byte record[USERCMD_RECORD_BYTES];
        // A short read is the end of the demo. The file is closed and its pointer cleared, so this
        // same tic goes on with the player's input.
        if (cmdDemoFile->Read(record, USERCMD_RECORD_BYTES) != USERCMD_RECORD_BYTES) {
            common->Printf("Command demo completed at logIndex %i\n", logIndex);
            fileSystem->CloseFile(cmdDemoFile);
            cmdDemoFile = nullptr;
            if (aviCapture) {
                EndAVICapture();
                Shutdown();
            }
        } else {
            Usercmd_ReadRecord(record, cmd, demoHash);
        }
    }
    const bool playingDemo = cmdDemoFile != nullptr;
    if (!playingDemo) {
        // TicCmd is asked for the tic about to run, so lastGameTic is read before it is raised.
        // Demo records come in file order and leave lastGameTic alone.
        cmd = AsyncInput() ? usercmdGen->TicCmd(lastGameTic) : usercmdGen->GetDirectUsercmd();
        lastGameTic++;
    }

    clientCmds[0] = cmd;
    const unsigned int start = Sys_Milliseconds();
    const vxGameReturn ret = game->AdvanceFrame(clientCmds);
    // Added up because one frame may run several tics.
    gameFrameTime += static_cast<int>(Sys_Milliseconds() - start);

    // A hash that differs from the recorded one means the playback has left its course, so it
    // stops before this tic is logged or its session command is run.
    if (playingDemo && ret.consistencyValue != demoHash) {
        common->Printf("Consistency failure on logIndex %i\n", logIndex);
        Stop();
        return;
    }

    // A full log stops growing and does not wrap, so the earliest commands are the ones kept.
    if (logIndex < MAX_LOGGED_USERCMDS) {
        loggedCmds[logIndex].cmd = cmd;
        loggedCmds[logIndex].consistencyHash = ret.consistencyValue;
        // One sample per LOGGED_STATS_INTERVAL commands: sample n belongs to logIndex n *
        // LOGGED_STATS_INTERVAL, as long as both counters start from 0 together.
        if (logIndex % LOGGED_STATS_INTERVAL == 0 && statIndex < MAX_LOGGED_STATS) {
            vxLoggedStats& stats = loggedStats[statIndex];
            stats.health = static_cast<int16_t>(ret.health);
            stats.heartRate = static_cast<int16_t>(ret.heartRate);
            stats.stamina = static_cast<int16_t>(ret.stamina);
            stats.combat = static_cast<int16_t>(ret.combat);
            statIndex++;
        }
        logIndex++;
    }

    syncNextGameFrame = ret.syncNextGameFrame;
    if (ret.sessionCommand[0] != '\0') {
        // Comes last because the command may unload the map or load another.
        RunSessionCommand(ret.sessionCommand);
    }
}

// Only the first word selects the action, without regard to case; an unknown word is ignored.
void vxSessionLocal::RunSessionCommand(const char* text) {
    vxCmdArgs args;
    args.TokenizeString(text, false);
    const char* word = args.Argv(0);
    if (vxStr::CompareNoCase(word, "map") == 0) {
        // The players' persistent data is saved before the move so that it carries over to the
        // next map; a client without any gets an empty dictionary, not the previous map's data.
        // "devmap" skips this step and leaves persistentInfo as it is.
        for (int i = 0; i < numClients && i < MAX_SESSION_CLIENTS; i++) {
            const vxDict* persistent = game->GetClientPersistentDict(i);
            if (persistent) {
                mapSpawnData.persistentInfo[i] = *persistent;
            } else {
                mapSpawnData.persistentInfo[i].Clear();
            }
        }
        // An earlier "devmap" leaves this key in serverInfo, where it would mark the next ordinary
        // map as well.
        mapSpawnData.serverInfo.Delete("devmap");
        MoveToNewMap(args.Argv(1));
    } else if (vxStr::CompareNoCase(word, "devmap") == 0) {
        mapSpawnData.serverInfo.Set("devmap", "1");
        MoveToNewMap(args.Argv(1));
    } else if (vxStr::CompareNoCase(word, "died") == 0) {
        // Clears mapSpawned, so Frame's tic loop ends after this tic and later frames stop before
        // the game step.
        UnloadMap();
        SetGUI(restartGui, nullptr);
    } else if (vxStr::CompareNoCase(word, "disconnect") == 0) {
        // EXEC_INSERT only queues the text, so the disconnect does not happen inside the running
        // game tic. EXEC_NOW below runs its command at once.
        cmdSystem->BufferCommandText(EXEC_INSERT, "stoprecording ; disconnect");
    } else if (vxStr::CompareNoCase(word, "endOfDemo") == 0) {
        cmdSystem->BufferCommandText(EXEC_NOW, "endOfDemo");
    }
}

// Can be called with no game and no demo open, since the parts that need one test for it. Clearing
// mapSpawned is what makes Frame and ProcessEvent treat the map as gone.
void vxSessionLocal::UnloadMap() {
    StopPlayingRenderDemo();
    if (game) {
        game->EndMap();
    }
    if (cmdDemoFile) {
        fileSystem->CloseFile(cmdDemoFile);
        cmdDemoFile = nullptr;
    }
    if (renderDemoOut) {
        StopRecordingRenderDemo();
    }
    mapSpawned = false;
}

// True means the event was used. The order sets the precedence: Escape with no menu open, the
// console, the test GUI, the active GUI, then the key bindings. False comes back only when a map
// is running and the event is not a key press.
bool vxSessionLocal::ProcessEvent(const sysEvent_t* event) {
    const bool keyDown = event->type == SYSEV_KEY && event->value2 != 0;
    // Handled ahead of the console, so one press closes the console and can open the menu as well.
    if (!activeGui && keyDown && event->value == K_ESCAPE) {
        console->Close();
        if (game) {
            vxUserInterface* gui = nullptr;
            // The game chooses: it can supply a GUI of its own or ask for nothing to happen, and
            // any other answer opens the main menu. The key counts as used in each case.
            const int answer = game->HandleEscapeKey(&gui);
            if (answer == ESC_GUI) {
                SetGUI(gui, nullptr);
            } else if (answer != ESC_IGNORE) {
                StartMenu(false);
            }
        } else {
            StartMenu(false);
        }
        return true;
    }
    if (console->ProcessEvent(event, false)) {
        return true;
    }
    if (testGui) {
        if (keyDown && event->value == K_ESCAPE) {
            testGui = nullptr;
            return true;
        }
        const char* command = testGui->HandleEvent(event, frameTime);
        if (command && command[0] != '\0') {
            // The test GUI's command is only printed, not carried out.
            common->Printf("testGui event returned: '%s'\n", command);
        }
        return true;
    }
    if (activeGui) {
        HandleMenuEvent(event);
        return true;
    }
    if (mapSpawned) {
        if (keyDown) {
            vxKeyTable::ExecKeyBinding(event->value);
            return true;
        }
        return false;
    }
    // With no GUI and no map, nothing else can take the input, so the console is offered the event
    // it declined above, now with its second argument true.
    console->ProcessEvent(event, true);
    return true;
}

bool vxSessionLocal::IsMultiplayer() { return NetworkGameActive(); }

void vxSessionLocal::SetPlayingSoundWorld() {
    // The main, intro and loading GUIs play the menu's sound world. A message box does so only
    // without a map, so one shown over a running game leaves the game's sound on, as does any
    // other GUI.
    const bool menuHeard = activeGui && (activeGui == mainMenuGui || activeGui == introGui || activeGui == loadingGui ||
                                         (activeGui == msgGui && !mapSpawned));
    soundSystem->SetPlayingSoundWorld(menuHeard ? menuSoundWorld : sw);
}

void vxSessionLocal::UpdateScreenForGame(unsigned char* pixels, bool outOfSequence) {
    if (!pixels) {
        UpdateScreen(outOfSequence);
        return;
    }
    // Drawing can lead back into a screen update; a nested call returns here without starting a
    // second frame and leaves pixels untouched.
    if (insideUpdateScreen) {
        return;
    }
    insideUpdateScreen = true;
    if (outOfSequence) {
        Sys_GrabMouseCursor(false);
    }
    renderSystem->BeginFrame(renderSystem->GetScreenWidth(), renderSystem->GetScreenHeight());
    Draw();
    if (cvarSystem->GetCVarBool("com_speeds")) {
        renderSystem->EndFrame(&frontEndTime, &backEndTime);
    } else {
        renderSystem->FinishFrame(pixels, nullptr, nullptr);
    }
    insideUpdateScreen = false;
}

void vxSessionLocal::AVIFrame() {
    char name[1024];
    snprintf(name, sizeof(name), "demos/%s/%s_%05i.tga", aviDemoShortName.c_str(), aviDemoShortName.c_str(),
             aviTicStart);
    // 30 images per second of game time: 62.5 tics per second. A render demo plays one of its
    // frames each frame while captured, and each is one image: at 0.96 a frame, a 120-frame demo
    // gave 115 and two of its frames overwrote each other.
    aviDemoFrameCount += renderDemoIn ? 1.0f : com_aviDemoTics.GetInteger() * 0.48f;
    // At 4 tics per image the count grows by 1.92. When it reaches 3.84 with aviTicStart at 1, the
    // loop writes images 1 and 2 and the call at the end writes 3, so the numbering has no gap. A
    // render demo adds exactly 1 and skips the loop.
    if (aviTicStart + 1 != static_cast<int>(aviDemoFrameCount)) {
        // Images were skipped: repeat this one in their places.
        const int repeats = static_cast<int>(aviDemoFrameCount - aviTicStart);
        for (int i = 0; i < repeats; i++) {
            AVIWriteImage(name);
            aviTicStart++;
            snprintf(name, sizeof(name), "demos/%s/%s_%05i.tga", aviDemoShortName.c_str(), aviDemoShortName.c_str(),
                     aviTicStart);
        }
    }
    // The name is already built, so this sets the number for the next frame only.
    aviTicStart = static_cast<int>(aviDemoFrameCount);
    // Keeps console messages out of the captured image.
    console->ClearNotifyLines();
    AVIWriteImage(name);
}

// One image of a capture; a folder that refuses it fails the capture.
void vxSessionLocal::AVIWriteImage(const char* name) {
    // An image an earlier capture left would pass for this one: one that cannot be removed
    // cannot be told from a fresh one either.
    fileSystem->RemoveFile(name);
    // With no buffer to fill, the read serves as an existence test: a negative length means there
    // is no such file.
    const bool stale = fileSystem->ReadFile(name, nullptr, nullptr) >= 0;
    renderSystem->TakeScreenshot(com_aviDemoWidth.GetInteger(), com_aviDemoHeight.GetInteger(), name,
                                 com_aviDemoSamples.GetInteger(), nullptr);
    // The screenshot call gives no result to test, so a file that was absent before it and present
    // after it is the proof of success.
    const bool written = !stale && fileSystem->ReadFile(name, nullptr, nullptr) >= 0;
    if (written) {
        aviImagesWritten++;
    } else if (!aviWriteFailed) {
        // The flag is set with the first failure, so a folder that refuses every image gives one
        // warning and not one per frame.
        common->Warning("could not write the captured image %s", name);
        aviWriteFailed = true;
    }
}

// Amounts add up until Frame next reaches its game step and turns the total into tics. A positive
// total skips tics, a negative one runs extra.
void vxSessionLocal::AddSkipTime(int milliseconds) { skipTimeMsec += milliseconds; }

// Points into the member's own text, so it holds only until the map name changes.
const char* vxSessionLocal::GetCurrentMapName() { return currentMapName.c_str(); }

int vxSessionLocal::GetSaveGameVersion() { return saveGameVersion; }

// Null while no menu is open.
vxUserInterface* vxSessionLocal::GetActiveMenu() { return activeGui; }
