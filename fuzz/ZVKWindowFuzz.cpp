// libFuzzer target for the ZVK window: the input up to its first zero byte is the window's body
// (its keys and data texts); the bytes after it drive 300 draws, each after a mouse event, a GUI
// time, a cursor and a variable write, then the tree is saved, restored, and restored again
// from copies of the save the remaining bytes damage. Warnings are how bad input is reported; a
// crash, a hang, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/math/Matrix.h"
#include "core/text/Parser.h"
#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "fuzz/ArcadeFuzzSupport.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "session/Session.h"
#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"
#include "tests/support/NullDrawContext.h"
#include "tests/support/SessionDouble.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

namespace {

vxFuzzFiles files;
CountingSoundWorld world;
OneWorldSoundSystem sounds;
vxSessionDouble sessionDouble;
const char* const variables[] = {"beginLevel", "resetGame", "continueGame", "refreshGuiData"};
const int DRAWS = 300;

uint8_t At(const uint8_t* p, const uint8_t* end) { return p < end ? *p : 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    declManager = nullptr;
    sounds.world = &world;
    soundSystem = &sounds;
    session = &sessionDouble;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* split = static_cast<const uint8_t*>(memchr(data, 0, size));
    const size_t bodyLength = split ? static_cast<size_t>(split - data) : size;
    const std::string body(reinterpret_cast<const char*>(data), bodyLength);
    // A playable table first, so the draws reach the rules; the fuzzed keys may change it.
    const std::string text =
        "windowDef Desktop { rect 0, 0, 640, 480\ngameZVKDef game {\n"
        "levelcount 1 weaponCount 2 leveldata01 \"10 2\" "
        "asteroiddata01 \"2000 3000 100 200 0 1 0 100 1 10 50\" "
        "astronautdata01 \"2000 3000 0 1 0 200 1 100 -50\" "
        "powerupdata01 \"2000 3000 0 1 0 300\" weapondata01 \"5000 1 16\" "
        "weapondata02 \"5000 3 32\"\n" +
        body + "\n}\n}\n";

    testCommon.Reset();
    CountingDrawContext dc;
    vxUserInterfaceLocal gui;
    vxWindow* game = ParseArcadeGame(gui, &dc, text);
    if (!game) {
        return 0;
    }
    const uint8_t* p = split ? split + 1 : data + size;
    const uint8_t* end = data + size;
    int time = 0;
    // Four bytes a draw: what happens, a value, the time step and the cursor.
    for (int i = 0; i < DRAWS; i++, p += 4) {
        const uint8_t what = At(p, end);
        const uint8_t value = At(p + 1, end);
        time += At(p + 2, end) * 8;
        gui.SetTime(time);
        gui.SetCursor(At(p + 3, end) * 2.6f - 20.0f, value * 2.0f - 16.0f);
        if (what & 1) {
            sysEvent_t ev = {SYSEV_KEY, (what & 2) ? K_MOUSE1 : K_MOUSE2, (what >> 2) & 1, 0, nullptr};
            game->HandleEvent(&ev, nullptr);
        }
        if (what & 8) {
            if (vxWinVar* var = game->GetWinVarByName(variables[(what >> 4) & 3])) {
                var->Set((what & 64) ? "1" : "0");
            }
        }
        try {
            game->Draw(time, 0.0f, 0.0f);
        } catch (const vxException&) {
        }
    }
    PlayDamagedArcadeSaves(gui, game, p, end, time);
    return dc.sprites + world.played == SIZE_MAX ? 1 : 0;
}
