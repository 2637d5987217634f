// libFuzzer target for the md5camera reader: the input is a camera text parsed from memory into
// a camera (the first byte picks its cycle count: once, three times or for ever). What parses is
// asked for its view at steps over three passes, so a cut, frame or rate that sends a frame
// index out of its list, or a pass that never ends, is found; a malformed file is a lexer
// error (caught here), as is an error raised while computing a view; crashes, hangs, reads past
// the input and leaks are findings.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "fuzz/EntityFuzzSupport.h"
#include "game/entities/Camera.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (StartFuzzGame(), true);
    (void)started;
    if (size < 1) {
        return 0;
    }
    const int cycles[] = {1, 3, -1};
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    vxCameraAnim* camera = new vxCameraAnim;
    try {
        camera->ParseCamera(text.c_str(), static_cast<int>(text.size()), "fuzz.md5camera");
    } catch (const std::exception&) {
    }
    if (camera->NumFrames() > 0) {
        camera->cycle = cycles[data[0] % 3];
        camera->starttime = 0;
        const int pass = camera->CycleLength();
        const int step = pass / 20 + 1;
        renderView_t view;
        // An error the view raises ends the map in the engine: a refusal, not a finding.
        try {
            for (int time = -16; time <= 3 * pass + 32; time += step) {
                fuzzGame.time = time;
                camera->GetViewParms(&view);
            }
        } catch (const std::exception&) {
        }
    }
    delete camera;
    return 0;
}
