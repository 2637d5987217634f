// libFuzzer target for the command buffer: the input is executed as command text, and is also
// the configuration file "self.cfg", so "exec self.cfg" runs it inside itself. The built-in
// commands and the console-variable commands are registered. A run that stops with the
// engine's error is caught; a crash, a hang, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FrameworkFuzzSupport.h"

namespace {
vxFuzzFiles files;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    cvarSystem->Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    files.files["self.cfg"] = text;
    try {
        cmdSystem->BufferCommandText(EXEC_APPEND, text.c_str());
        cmdSystem->BufferCommandText(EXEC_APPEND, "\n");
        // "wait" leaves the rest for later frames.
        for (int frame = 0; frame < 8; frame++) {
            cmdSystem->ExecuteCommandBuffer();
        }
    } catch (const vxTestError&) {
    }
    // Whatever a wait left behind goes before the next input.
    for (int frame = 0; frame < 64; frame++) {
        try {
            cmdSystem->ExecuteCommandBuffer();
        } catch (const vxTestError&) {
        }
    }
    testCommon.Reset();
    return 0;
}
