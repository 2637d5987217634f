// The session object and its frame: the wait for the next tic, the game tics that are due and
// the input that reaches the game.
#include "session/SessionLocal.h"

#include <cstring>

#include "framework/CVarSystem.h"

vxCVar com_showAngles("com_showAngles", "0", CVF_SYSTEM | CVF_BOOL, "");
vxCVar com_minTics("com_minTics", "1", CVF_SYSTEM, "");
vxCVar com_showTics("com_showTics", "0", CVF_SYSTEM | CVF_BOOL, "");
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
    timeDemoMode = TD_NO;
    waitingOnBind = false;
    msgRunning = false;
    msgIgnoreButtons = false;
    lastPacifierTime = 0;
    msgRestoreGui = nullptr;
    mapLoadBytes = 0;
    wipeHold = false;
    wipeStopTic = 0;
    wipeStartTic = 1;
    loadGameList.Clear();
    modsList.Clear();
}

void vxSessionLocal::Frame() {}

void vxSessionLocal::RunGameTic() {}

void vxSessionLocal::UnloadMap() {}

void vxSessionLocal::AVIFrame() {}

void vxSessionLocal::EndAVICapture() {}

void vxSessionLocal::RunSessionCommand(const char*) {}

bool vxSessionLocal::ProcessEvent(const sysEvent_t*) { return false; }

bool vxSessionLocal::IsMultiplayer() { return false; }

void vxSessionLocal::AddSkipTime(int milliseconds) { skipTimeMsec += milliseconds; }

const char* vxSessionLocal::GetCurrentMapName() { return currentMapName.c_str(); }

int vxSessionLocal::GetSaveGameVersion() { return saveGameVersion; }

void vxSessionLocal::SetPlayingSoundWorld() {}

void vxSessionLocal::UpdateScreenForGame(unsigned char*, bool) {}

vxUserInterface* vxSessionLocal::GetActiveMenu() { return activeGui; }
