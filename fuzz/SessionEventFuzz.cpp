// libFuzzer target for the session's frame and input: the input is a sequence of steps, each a
// system event through ProcessEvent, tics passing before a Frame, an AddSkipTime, a session
// command the game's next frame returns, or a change of the frame's variables. The game, the
// render and sound systems, the GUIs and the console are recording doubles; the asynchronous
// tick is a fake behind trigger event 1. An engine error (a map the render world refuses) stops
// the session as the engine's error path does. No frame may run more than its catch-up limit of
// game tics, and the logs stay inside their bounds. A map start a tic asks for runs the game's
// settle frames on the spawn commands: those are the load's, not the frame's tics, and only a map
// start runs them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/KeyInput.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "game/Game.h"
#include "session/SessionLocal.h"
#include "tests/session/SessionRecorders.h"
#include "tests/support/DeclManagerDouble.h"

namespace {

// The game double: counts its tics apart from a map start's settle frames and hands back the
// session command the input chose, once.
class vxFuzzGame : public vxLogGame {
public:
    explicit vxFuzzGame(vxCallLog* callLog) : vxLogGame(callLog) {}
    char next[sizeof(vxGameReturn::sessionCommand)] = "";
    int escapeAnswer = ESC_MAIN;
    vxGameReturn AdvanceFrame(const vxUsercmd* cmds) override {
        if (cmds == sessionLocal.mapSpawnData.spawnUsercmds) {
            if (!sessionLocal.insideMapStart) {
                abort();  // settle frames outside a map start
            }
            return vxGameReturn{};
        }
        advances++;
        vxGameReturn ret = {};
        strncpy(ret.sessionCommand, next, sizeof(ret.sessionCommand) - 1);
        next[0] = '\0';
        return ret;
    }
    int HandleEscapeKey(vxUserInterface** gui) override {
        *gui = nullptr;
        return escapeAnswer;
    }
};

// Every file is there; reads count nothing.
class vxFuzzMapFiles : public vxFuzzFiles {
public:
    findFile_t FindFile(const char*, bool) override { return FIND_FOUND; }
};

const char* const sessionCommands[] = {
    "map two_rooms", "devmap other", "died",      "disconnect", "endOfDemo",         "map",
    "map ../up",     "map .",        "map a/./b", "devmap",     "map two_rooms.map", "unknown words here",
};

vxCallLog callLog;
vxFuzzGame fuzzGame(&callLog);
vxLogRenderSystem render(&callLog);
vxLogRenderWorld world(&callLog);
vxLogSoundSystem sound(&callLog);
vxLogConsole quietConsole(&callLog);
vxLogUsercmdGen usercmds(&callLog);
vxLogGuiManager guis(&callLog);
vxDeclManagerDouble decls;
vxFuzzMapFiles files;
vxLogSoundWorld menuWorld("menuWorld", &callLog), gameWorld("gameWorld", &callLog);
vxLogGui mainMenu("mainMenu", &callLog);
vxLangDict language;

void FakeTick() { com_ticNumber++; }

bool Start() {
    StartFuzzEngineCore(&files);
    testCommon.languageDict = &language;
    game = &fuzzGame;
    renderSystem = &render;
    soundSystem = &sound;
    console = &quietConsole;
    usercmdGen = &usercmds;
    userInterfaceManager = &guis;
    declManager = &decls;
    guis.files.insert("guis/map/loading.gui");
    return true;
}

void Reset() {
    testCommon.Reset();
    sessionLocal.Clear();
    sessionLocal.rw = &world;
    sessionLocal.sw = &gameWorld;
    sessionLocal.menuSoundWorld = &menuWorld;
    sessionLocal.mainMenuGui = &mainMenu;
    sessionLocal.loadingGui = nullptr;
    sessionLocal.waitForTic = FakeTick;
    sessionLocal.mapSpawned = true;
    sessionLocal.logIndex = sessionLocal.statIndex = 0;
    com_ticNumber = 1000;
    sessionLocal.latchedTic = sessionLocal.lastGameTic = com_ticNumber;
    com_fixedTic.SetInteger(0);
    com_minTics.SetInteger(1);
    com_aviDemoTics.SetInteger(2);
    world.loads = true;
    fuzzGame.next[0] = '\0';
    fuzzGame.escapeAnswer = ESC_MAIN;
}

void Step(const uint8_t* at) {
    const uint8_t op = at[0] % 7;
    const uint8_t a = at[1];
    const uint8_t b = at[2];
    switch (op) {
        case 0:
        case 1: {
            sysEvent_t event = {};
            event.type = op == 0 ? SYSEV_KEY : static_cast<sysEventType_t>(b % 8);
            event.value = op == 0 && a % 4 == 0 ? K_ESCAPE : a;
            event.value2 = b & 1;
            sessionLocal.ProcessEvent(&event);
            break;
        }
        case 2: {
            com_ticNumber += a % 80;
            const int before = fuzzGame.advances;
            sessionLocal.Frame();
            if (fuzzGame.advances - before > MAX_CATCHUP_TICS) {
                abort();  // a frame ran more tics than it may catch up
            }
            break;
        }
        case 3: sessionLocal.AddSkipTime(static_cast<int16_t>(a | (b << 8))); break;
        case 4:
            strcpy(fuzzGame.next, sessionCommands[a % (sizeof(sessionCommands) / sizeof(sessionCommands[0]))]);
            world.loads = (b & 1) == 0;
            break;
        case 5:
            com_fixedTic.SetInteger(static_cast<int>(a % 12) - 1);
            com_minTics.SetInteger(1 + b % 4);
            com_aviDemoTics.SetInteger(1 + b / 64);
            sessionLocal.syncNextGameFrame = (a & 0x80) != 0;
            break;
        default:
            fuzzGame.escapeAnswer = a % 3;
            sessionLocal.activeGui = b & 1 ? &mainMenu : nullptr;
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    Reset();
    for (size_t i = 0; i + 3 <= size; i += 3) {
        try {
            Step(data + i);
        } catch (const vxTestError&) {
            // The engine's error path stops the session and goes on.
            sessionLocal.Stop();
        }
        if (sessionLocal.logIndex > MAX_LOGGED_USERCMDS || sessionLocal.statIndex > MAX_LOGGED_STATS) {
            abort();
        }
        if (callLog.size() > 100000) {
            callLog.clear();
        }
    }
    // Commands the session buffered ("disconnect") are dropped with the input.
    cmdSystem->ExecuteCommandBuffer();
    sessionLocal.Stop();
    callLog.clear();
    return 0;
}
