// libFuzzer target for command demos: the input is a ".cdemo" played through the session into
// the map its server information names, with a game double that answers every tic with the
// consistency value of the input's first byte. The dictionaries are bounded by the bytes left, a
// short record ends playback, a map name with unsafe steps is refused by the map start, and
// playback stops with the session: no demo file stays open and nothing leaks.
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

// The game double: counts its tics and answers each with the same consistency value.
class vxFuzzGame : public vxLogGame {
public:
    explicit vxFuzzGame(vxCallLog* callLog) : vxLogGame(callLog) {}
    int consistency = 0;
    vxGameReturn AdvanceFrame(const vxUsercmd*) override {
        advances++;
        vxGameReturn ret = {};
        ret.consistencyValue = consistency;
        return ret;
    }
};

// Every file is there; reads count nothing.
class vxFuzzMapFiles : public vxFuzzFiles {
public:
    findFile_t FindFile(const char*, bool) override { return FIND_FOUND; }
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    testCommon.Reset();
    sessionLocal.Clear();
    sessionLocal.rw = &world;
    sessionLocal.sw = &gameWorld;
    sessionLocal.menuSoundWorld = &menuWorld;
    sessionLocal.mainMenuGui = &mainMenu;
    fuzzGame.consistency = size > 0 ? data[0] : 0;
    files.files["demos/fuzz.cdemo"].assign(reinterpret_cast<const char*>(data), size);
    try {
        sessionLocal.StartPlayingCmdDemo("fuzz");
        // Each tic reads a 36-byte record: the data bounds the tics a demo can play.
        for (size_t tic = 0; sessionLocal.cmdDemoFile && tic <= size / 36 + 2; tic++) {
            sessionLocal.RunGameTic();
        }
        if (sessionLocal.cmdDemoFile) {
            abort();  // the records ran out, yet the demo still plays
        }
    } catch (const vxTestError&) {
        // A refused map or damaged state ends the session as the engine's error path does.
    }
    sessionLocal.Stop();
    if (sessionLocal.cmdDemoFile || sessionLocal.logIndex > MAX_LOGGED_USERCMDS) {
        abort();
    }
    callLog.clear();
    return 0;
}
