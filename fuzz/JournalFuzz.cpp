// libFuzzer target for journal play-back: the input holds a "journal.dat" and a
// "journaldata.dat" (the first two bytes give the event journal's share). The events are
// replayed through the event queue until the journal ends, each pass's input taken into a user
// command, and the configuration records are read back as the file system's ReadFile would.
// The end of a journal and a damaged record are the engine's error path and are caught;
// anything else is a finding.
#include <cstddef>
#include <cstdint>

#include "core/lib/Heap.h"
#include "framework/EventLoop.h"
#include "framework/KeyInput.h"
#include "framework/UsercmdGen.h"
#include "fuzz/FrameworkFuzzSupport.h"

namespace {
vxFuzzFiles files;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    vxKeyTable::Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    size_t eventBytes = static_cast<size_t>(data[0] | (data[1] << 8));
    if (eventBytes > size - 2)
        eventBytes = size - 2;
    const char* text = reinterpret_cast<const char*>(data + 2);
    files.files["journal.dat"].assign(text, eventBytes);
    files.files["journaldata.dat"].assign(text + eventBytes, size - 2 - eventBytes);
    cvarSystem->SetCVarInteger("com_journal", 2);
    eventLoop->Init();
    try {
        for (int pass = 0; pass < 64; pass++) {
            eventLoop->RunEventLoop(false);
            // The replayed input reaches the user commands, as a tic takes it.
            usercmdGen->GetDirectUsercmd();
        }
    } catch (const vxTestError&) {
    }
    try {
        for (int record = 0; record < 64; record++) {
            void* buffer = nullptr;
            if (eventLoop->ReadJournalData("fuzz.cfg", &buffer) < 0)
                break;
            Mem_Free(buffer);
        }
    } catch (const vxTestError&) {
    }
    eventLoop->Shutdown();
    cvarSystem->SetCVarInteger("com_journal", 0);
    // Console events left their text in the command buffer.
    try {
        cmdSystem->ExecuteCommandBuffer();
    } catch (const vxTestError&) {
    }
    testCommon.Reset();
    return 0;
}
