// Capture of a game or a demo as numbered images, its sound, and the parameter file from which
// the video encoder builds the video.
#include <cstdio>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "session/SessionLocal.h"
#include "sound/SoundWorld.h"

void vxSessionLocal::BeginAVICapture(const char* name) {
    vxStr shortName = name;
    shortName.StripPath();
    shortName.StripFileExtension();
    aviDemoShortName = shortName;
    aviTicStart = 0;
    aviCapture = true;
    aviWriteFailed = false;
    aviImagesWritten = 0;
    aviDemoFrameCount = 0;
    if (sw) {
        char folder[1024];
        snprintf(folder, sizeof(folder), "demos/%s/", aviDemoShortName.c_str());
        sw->AVIOpen(folder, aviDemoShortName.c_str());
    }
}

void vxSessionLocal::EndAVICapture() {
    if (sw) {
        sw->AVIClose();
    }
    const char* name = aviDemoShortName.c_str();
    // The first image is written before the count reaches one.
    int frames = static_cast<int>(aviDemoFrameCount);
    if (frames < 1 && aviImagesWritten > 0) {
        frames = 1;
    }
    if (frames < 1 && !aviWriteFailed) {
        // Ended before its first frame: there is nothing to encode, so no parameter file either.
        common->Warning("the capture of %s failed: it ended before its first image", name);
        aviCapture = false;
        return;
    }
    char path[1024];
    snprintf(path, sizeof(path), "demos/%s/%s.roqParam", name, name);
    // Written as bytes: the file's Printf would end the lines with a carriage return too.
    char text[2048];
    const int length = snprintf(
        text, sizeof(text), "INPUT_DIR demos/%s\nFILENAME demos/%s/%s.RoQ\n\nINPUT\n%s_*.tga [00000-%05i]\nEND_INPUT\n",
        name, name, name, name, frames - 1);
    if (length < 0 || length >= static_cast<int>(sizeof(text)) ||
        fileSystem->WriteFile(path, text, length, "fs_savepath") != length) {
        common->Warning("could not write the video parameters %s", path);
    }
    if (aviWriteFailed) {
        common->Warning("the capture of %s failed: its images could not be written", name);
    } else {
        common->Printf("captured %i frames for %s.\n", frames, name);
    }
    aviCapture = false;
}

void vxSessionLocal::AVIGame(const char* name) {
    if (aviCapture) {
        EndAVICapture();
        return;
    }
    if (!mapSpawned) {
        common->Printf("No map spawned.\n");
    }
    vxStr captureName = name;
    if (captureName.Length() == 0) {
        captureName = FindUnusedFileName("demos/game%03i.game");
        if (captureName.Length() == 0) {
            return;
        }
        // A byte in the file reserves the name for the next capture.
        fileSystem->WriteFile(captureName.c_str(), captureName.c_str(), 1, "fs_savepath");
    }
    BeginAVICapture(captureName.c_str());
}

void Session_AVIGame_f(const vxCmdArgs& args) { sessionLocal.AVIGame(args.Argv(1)); }

void Session_AVICmdDemo_f(const vxCmdArgs& args) {
    sessionLocal.StartPlayingCmdDemo(args.Argv(1));
    // A demo that did not start leaves only the menu to capture, an image a frame until the
    // engine quits, and then a report of frames captured "for" it.
    if (!sessionLocal.cmdDemoFile) {
        common->Printf("aviCmdDemo: %s is not playing, nothing captured\n", args.Argv(1));
        return;
    }
    sessionLocal.BeginAVICapture(args.Argv(1));
}
