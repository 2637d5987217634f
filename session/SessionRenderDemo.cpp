// Render demos: the render world's and the game sound world's commands recorded one frame per
// two tics, played back into the session's worlds, timed, captured and shot; and their commands.
#include <cstring>

#include <cstdio>

#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/System.h"
#include "framework/files/DemoFile.h"
#include "renderer/RenderWorld.h"
#include "session/SaveGameHeader.h"
#include "session/SessionLocal.h"
#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"
#include "ui/UserInterface.h"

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

void vxSessionLocal::StartRecordingRenderDemo(const char* fileName) {
    // The command toggles: a second call stops the recording.
    if (renderDemoOut) {
        StopRecordingRenderDemo();
        return;
    }
    if (!fileName || !fileName[0]) {
        common->Printf("vxSessionLocal::StartRecordingRenderDemo: no name specified\n");
        return;
    }
    if (console) {
        console->Close();
    }
    vxDemoFile* demo = new vxDemoFile;
    if (!demo->OpenForWriting(fileName)) {
        common->Printf("error opening %s\n", fileName);
        delete demo;
        return;
    }
    renderDemoOut = demo;
    common->Printf("recording to %s\n", demo->GetName());
    demo->WriteInt(DEMO_KIND_VERSION);
    demo->WriteInt(RENDER_DEMO_VERSION);
    if (sw) {
        sw->StartWritingDemo(demo);
    }
    if (rw) {
        rw->StartWritingDemo(demo);
    }
}

void vxSessionLocal::StopRecordingRenderDemo() {
    if (!renderDemoOut) {
        common->Printf("vxSessionLocal::StopRecordingRenderDemo: not recording\n");
        return;
    }
    if (sw) {
        sw->StopWritingDemo();
    }
    if (rw) {
        rw->StopWritingDemo();
    }
    vxDemoFile* demo = renderDemoOut;
    renderDemoOut = nullptr;
    const vxStr name = demo->GetName();
    demo->Close();
    common->Printf("stopped recording %s.\n", name.c_str());
    delete demo;
}

bool vxSessionLocal::OpenRenderDemo(const char* fileName) {
    vxDemoFile* demo = new vxDemoFile;
    if (!demo->OpenForReading(fileName)) {
        delete demo;
        return false;
    }
    // The demo fills an empty world.
    if (rw) {
        rw->InitFromMap("");
    }
    renderDemoIn = demo;
    renderDemoVersion = 0;
    numDemoFrames = 0;
    lastDemoTic = -1;
    memset(&currentDemoRenderView, 0, sizeof(currentDemoRenderView));
    return true;
}

static void SilenceForDemo(vxSoundWorld* world) {
    if (world) {
        world->StopAllSounds();
        world->PlayLocalShader("", 0);
    }
}

static const char* Lang(const char* id) {
    vxLangDict* dict = common->GetLanguageDict();
    return dict ? dict->GetString(id) : id;
}

void vxSessionLocal::StartPlayingRenderDemo(const char* fileName) {
    if (!fileName || !fileName[0]) {
        common->Printf("vxSessionLocal::StartPlayingRenderDemo: no name specified\n");
        return;
    }
    SilenceForDemo(sw);
    SilenceForDemo(menuSoundWorld);
    // The stop ends what ran before this demo, never this demo's own timed run.
    const bool quitRun = timeDemoQuitRun;
    timeDemoQuitRun = false;
    Stop();
    timeDemoQuitRun = quitRun;
    if (console) {
        console->Close();
    }
    loadingGui = userInterfaceManager->FindGui("guis/map/loading.gui", true, false, true);
    if (loadingGui) {
        loadingGui->SetStateString("demo", Lang("#str_02087"));
    }
    vxStr name = fileName;
    name.DefaultFileExtension(".demo");
    if (!OpenRenderDemo(name.c_str())) {
        common->Printf("couldn't open %s\n", name.c_str());
        Stop();
        StartMenu(false);
        soundSystem->SetMute(false);
        return;
    }
    insideMapStart = true;
    UpdateScreen(true);
    insideMapStart = false;
    if (loadingGui) {
        loadingGui->SetStateString("demo", "");
    }
    // A demo without a version token is of the first version, read with the oldest saves.
    renderDemoVersion = 1;
    saveGameVersion = SAVEGAME_OLDEST_VERSION;
    AdvanceRenderDemo(true);
    lastDemoTic = -1;
    numDemoFrames = 1;
    timeDemoStartTime = static_cast<int>(Sys_Milliseconds());
}

void vxSessionLocal::TimeRenderDemo(const char* fileName, bool twice) {
    soundSystem->SetMute(true);
    StartPlayingRenderDemo(fileName);
    if (twice && renderDemoIn) {
        // The first pass loads every resource the demo touches; only the second is timed.
        if (loadingGui) {
            loadingGui->SetStateString("demo", Lang("#str_04852"));
            loadingGui->StateChanged(frameTime);
        }
        while (renderDemoIn) {
            insideMapStart = true;
            UpdateScreen(true);
            insideMapStart = false;
            AdvanceRenderDemo(true);
        }
        if (loadingGui) {
            loadingGui->SetStateString("demo", "");
        }
        StartPlayingRenderDemo(fileName);
    }
    if (renderDemoIn) {
        timeDemoMode = TIMEDEMO_RUN;
    }
}

void vxSessionLocal::AVIRenderDemo(const char* fileName) {
    StartPlayingRenderDemo(fileName);
    if (renderDemoIn) {
        BeginAVICapture(fileName);
        UpdateScreen(true);
    }
}

void vxSessionLocal::DemoShot(const char* fileName) {
    StartRecordingRenderDemo(fileName);
    UpdateScreen(true);
    StopRecordingRenderDemo();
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
                // A stream that broke ends the data early: the demo is damaged, not over.
                if (renderDemoIn->StreamDamaged()) {
                    common->Error("render demo %s is damaged: its compressed data breaks off", renderDemoIn->GetName());
                }
                // A one-frame demo keeps showing its view, unless it is timed or captured:
                // those would wait for its end for ever.
                if (numDemoFrames != 1 || timeDemoMode != TIMEDEMO_NONE || aviCapture) {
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
        timeDemoMode = TIMEDEMO_NONE;
        return;
    }
    if (readingRenderDemo) {
        renderDemoStopPending = true;
        return;
    }
    const unsigned int endTime = Sys_Milliseconds();
    if (aviCapture) {
        EndAVICapture();
    }
    // The world empties first: freeing its entities releases what the demo reader made for them.
    if (rw) {
        rw->InitFromMap("");
    }
    vxDemoFile* demo = renderDemoIn;
    renderDemoIn = nullptr;
    const vxStr name = demo->GetName();
    demo->Close();
    if (sw) {
        sw->StopAllSounds();
    }
    if (soundSystem) {
        soundSystem->SetPlayingSoundWorld(menuSoundWorld);
    }
    common->Printf("stopped playing %s.\n", name.c_str());
    delete demo;
    if (timeDemoMode != TIMEDEMO_NONE) {
        ReportTimeDemo(endTime);
    }
}

void vxSessionLocal::ReportTimeDemo(unsigned int endTime) {
    const double seconds = (endTime - static_cast<unsigned int>(timeDemoStartTime)) * 0.001;
    char text[256];
    snprintf(text, sizeof(text), "%i frames rendered in %3.1f seconds = %3.1f fps\n", numDemoFrames, seconds,
             seconds > 0.0 ? numDemoFrames / seconds : 0.0);
    common->Printf("%s", text);
    if (timeDemoMode == TIMEDEMO_RUN_AND_QUIT) {
        timeDemoQuitRun = false;
        cmdSystem->BufferCommandText(EXEC_APPEND, "quit\n");
    } else {
        soundSystem->SetMute(true);
        MessageBox(MSGBOX_OK, text, "Time Demo Results", true);
        soundSystem->SetMute(false);
    }
    timeDemoMode = TIMEDEMO_NONE;
}

void vxSessionLocal::AdvanceRenderDemo(bool singleFrameOnly) {
    const int previousDemoTic = lastDemoTic == -1 ? latchedTic - 1 : lastDemoTic;
    int skipFrames = 0;
    bool read = true;
    if (aviCapture || timeDemoMode != TIMEDEMO_NONE || singleFrameOnly) {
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

void Session_RecordDemo_f(const vxCmdArgs& args) {
    if (args.Argc() > 1) {
        char name[1024];
        snprintf(name, sizeof(name), "demos/%s.demo", args.Argv(1));
        sessionLocal.StartRecordingRenderDemo(name);
    } else {
        const vxStr name = FindUnusedFileName("demos/demo%03i.demo");
        if (name.Length()) {
            sessionLocal.StartRecordingRenderDemo(name.c_str());
        }
    }
}

void Session_StopRecording_f(const vxCmdArgs&) { sessionLocal.StopRecordingRenderDemo(); }

static vxStr DemoPath(const char* name) {
    vxStr path = "demos/";
    path += name;
    return path;
}

void Session_PlayDemo_f(const vxCmdArgs& args) {
    if (args.Argc() > 1) {
        sessionLocal.StartPlayingRenderDemo(DemoPath(args.Argv(1)).c_str());
    }
}

void Session_TimeDemo_f(const vxCmdArgs& args) {
    if (args.Argc() > 1) {
        sessionLocal.TimeRenderDemo(DemoPath(args.Argv(1)).c_str(), args.Argc() > 2);
    }
}

void Session_TimeDemoQuit_f(const vxCmdArgs& args) {
    // Set first: an error in the demo's first frame stops the session inside the start.
    sessionLocal.timeDemoQuitRun = true;
    sessionLocal.TimeRenderDemo(DemoPath(args.Argv(1)).c_str(), false);
    if (sessionLocal.timeDemoMode == TIMEDEMO_RUN) {
        sessionLocal.timeDemoMode = TIMEDEMO_RUN_AND_QUIT;
        return;
    }
    sessionLocal.timeDemoQuitRun = false;
    // A demo that did not start has no end to quit at: the script waiting on the run would
    // wait for ever. It quits now, as a failure.
    common->ToolCommandFailed();
    cmdSystem->BufferCommandText(EXEC_APPEND, "quit\n");
}

void Session_AVIDemo_f(const vxCmdArgs& args) { sessionLocal.AVIRenderDemo(DemoPath(args.Argv(1)).c_str()); }

void Session_DemoShot_f(const vxCmdArgs& args) {
    if (args.Argc() == 2) {
        char name[1024];
        snprintf(name, sizeof(name), "demos/shot_%s.demo", args.Argv(1));
        sessionLocal.DemoShot(name);
    } else {
        const vxStr name = FindUnusedFileName("demos/shot%03i.demo");
        if (name.Length()) {
            sessionLocal.DemoShot(name.c_str());
        }
    }
}

void Session_Disconnect_f(const vxCmdArgs&) {
    sessionLocal.Stop();
    sessionLocal.StartMenu(false);
    if (soundSystem) {
        soundSystem->SetMute(false);
    }
}
