// libFuzzer targets for the plom-shoot and zor-brik windows (one source, the kind chosen by
// VX_ARCADE_KIND): the input up to its first zero byte is the body of one game window in a GUI;
// the bytes after it drive 200 draws, each after an event, a GUI time and a cursor, then the
// tree is saved, restored and restored again from copies of the save the remaining bytes
// damage. Warnings are how bad input is reported; a crash, a hang, a leak or undefined
// behaviour is a finding.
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
const char* const variables[] = {"gamerunning", "onFire", "onContinue", "onNewGame", "onNewLevel"};
const int DRAWS = 200;

// A byte of the input, or 0 past its end.
uint8_t At(const uint8_t* p, const uint8_t* end) { return p < end ? *p : 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    declManager = nullptr;
    sounds.world = &world;
    soundSystem = &sounds;
    session = &sessionDouble;
    // One tiny board, so the zor-brik levels have bricks to break.
    std::string tga("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x09\x00\x02\x00\x20\x28", 18);
    for (int i = 0; i < 18; i++) {
        tga += std::string("\x40\x80\xc0", 3) + static_cast<char>(i * 15);
    }
    files.files["guis/assets/zorbrik/level1.tga"] = tga;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* split = static_cast<const uint8_t*>(memchr(data, 0, size));
    const size_t bodyLength = split ? static_cast<size_t>(split - data) : size;
    const std::string body(reinterpret_cast<const char*>(data), bodyLength);
    const std::string text =
        std::string("windowDef Desktop { rect 0, 0, 640, 480\n") + VX_ARCADE_KIND + " game {\n" + body + "\n}\n}\n";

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
        gui.SetCursor(At(p + 3, end) * 2.6f - 20.0f, 240.0f);
        if (what & 1) {
            const int key = (what & 2) ? K_MOUSE1 : value;
            sysEvent_t ev = {SYSEV_KEY, key, (what >> 2) & 1, 0, nullptr};
            game->HandleEvent(&ev, nullptr);
        }
        if (what & 8) {
            if (vxWinVar* var = game->GetWinVarByName(variables[value % 5])) {
                var->Set((what & 16) ? "1" : "0");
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
