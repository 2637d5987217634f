// Render demos: the render world's commands recorded one frame per two tics, and played back
// into the session's render world.
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/files/DemoFile.h"
#include "renderer/RenderWorld.h"
#include "session/SessionLocal.h"
#include "sound/SoundWorld.h"

namespace {

// Kind words of the demo stream and the render-demo version this session records.
const int DEMO_KIND_END = 0;
const int DEMO_KIND_RENDER = 1;
const int DEMO_KIND_SOUND = 2;
const int DEMO_KIND_VERSION = 3;
const int RENDER_DEMO_VERSION = 2;
// Playback catches up by at most this many frames.
const int MAX_DEMO_SKIP_FRAMES = 4;

}  // namespace

bool vxSessionLocal::StartRecordingRenderDemo(const char* fileName) {
    if (!rw || !mapSpawned) {
        common->Warning("render demo: no map is loaded to record");
        return false;
    }
    StopRecordingRenderDemo();
    vxDemoFile* demo = new vxDemoFile;
    if (!demo->OpenForWriting(fileName)) {
        common->Warning("render demo: couldn't open %s for writing", fileName);
        delete demo;
        return false;
    }
    renderDemoOut = demo;
    demo->WriteInt(DEMO_KIND_VERSION);
    demo->WriteInt(RENDER_DEMO_VERSION);
    rw->StartWritingDemo(demo);
    return true;
}

void vxSessionLocal::StopRecordingRenderDemo() {
    if (!renderDemoOut) {
        return;
    }
    if (rw) {
        rw->StopWritingDemo();
    }
    vxDemoFile* demo = renderDemoOut;
    renderDemoOut = nullptr;
    demo->Close();
    delete demo;
}

bool vxSessionLocal::StartPlayingRenderDemo(const char* fileName) {
    Stop();
    if (!rw) {
        common->Warning("render demo: no render world to play %s into", fileName);
        return false;
    }
    vxDemoFile* demo = new vxDemoFile;
    if (!demo->OpenForReading(fileName)) {
        common->Warning("render demo: couldn't open %s", fileName);
        delete demo;
        return false;
    }
    // The demo fills an empty world.
    rw->InitFromMap("");
    renderDemoIn = demo;
    renderDemoVersion = 0;
    numDemoFrames = 0;
    lastDemoTic = -1;
    memset(&currentDemoRenderView, 0, sizeof(currentDemoRenderView));
    return true;
}

bool vxSessionLocal::ReadRenderDemoFrame() {
    while (renderDemoIn) {
        int kind = DEMO_KIND_END;
        renderDemoIn->ReadInt(kind);
        switch (kind) {
            case DEMO_KIND_RENDER: {
                // An engine error inside the read stops the session: the demo closes once the
                // read has unwound, never under it.
                readingRenderDemo = true;
                bool frameEnded = false;
                try {
                    frameEnded = rw->ProcessDemoCommand(renderDemoIn, &currentDemoRenderView);
                } catch (...) {
                    EndRenderDemoRead();
                    throw;
                }
                EndRenderDemoRead();
                if (frameEnded) {
                    numDemoFrames++;
                    return true;
                }
                break;
            }
            case DEMO_KIND_SOUND:
                // A sound record's length is its own: without a sound world it cannot be skipped.
                if (!sw) {
                    common->Error("render demo: a sound command without a sound world");
                }
                sw->ProcessDemoCommand(renderDemoIn);
                break;
            case DEMO_KIND_VERSION:
                renderDemoIn->ReadInt(renderDemoVersion);
                common->Printf("reading a v%d render demo\n", renderDemoVersion);
                // Render-demo paths share the save-game readers of the current version.
                saveGameVersion = SAVEGAME_VERSION;
                break;
            case DEMO_KIND_END:
                if (numDemoFrames != 1) {
                    StopPlayingRenderDemo();
                }
                return false;
            default: common->Error("Bad render demo token");
        }
    }
    return false;
}

void vxSessionLocal::EndRenderDemoRead() {
    readingRenderDemo = false;
    if (renderDemoStopPending) {
        renderDemoStopPending = false;
        StopPlayingRenderDemo();
    }
}

void vxSessionLocal::StopPlayingRenderDemo() {
    if (!renderDemoIn) {
        return;
    }
    if (readingRenderDemo) {
        renderDemoStopPending = true;
        return;
    }
    // The world empties first: freeing its entities releases what the demo reader made for them.
    if (rw) {
        rw->InitFromMap("");
    }
    vxDemoFile* demo = renderDemoIn;
    renderDemoIn = nullptr;
    demo->Close();
    delete demo;
}

void vxSessionLocal::AdvanceRenderDemo(bool singleFrameOnly) {
    const int previousDemoTic = lastDemoTic == -1 ? latchedTic - 1 : lastDemoTic;
    int skipFrames = 0;
    bool read = true;
    if (aviCapture || timeDemoMode != TD_NO || singleFrameOnly) {
        lastDemoTic = latchedTic;
    } else {
        const int elapsed = latchedTic - previousDemoTic;
        skipFrames = elapsed / 2 - 1;
        if (skipFrames > MAX_DEMO_SKIP_FRAMES) {
            skipFrames = MAX_DEMO_SKIP_FRAMES;
        }
        lastDemoTic = latchedTic - latchedTic % 2;
        read = elapsed >= 2;
    }
    while (read && renderDemoIn && skipFrames >= 0) {
        if (!ReadRenderDemoFrame()) {
            // A single-frame demo keeps showing its view; any other ends at its end.
            if (!renderDemoIn) {
                Stop();
                StartMenu(false);
            }
            break;
        }
        skipFrames--;
    }
    if (com_showDemo.GetBool()) {
        common->Printf("frame:%i DemoTic:%i latched:%i skip:%i\n", numDemoFrames, lastDemoTic, latchedTic, skipFrames);
    }
}
