// Command demos: the map's starting state and the logged user command of every tic, written
// from the session's log and replayed through the game tic by tic; the timing run replays one
// as fast as the machine allows.
#include <cstdio>
#include <cstring>

#include "core/lib/Lib.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "session/SessionLocal.h"
#include "ui/UserInterface.h"

static const int TICS_PER_TIMED_MINUTE = 3600;
static const int TICS_PER_TIMED_SECOND = 60;

vxStr FindUnusedFileName(const char* format) {
    char name[1024];
    for (int n = 0; n < 999; n++) {
        snprintf(name, sizeof(name), format, n);
        if (fileSystem->ReadFile(name, nullptr, nullptr) < 0) {
            return name;
        }
    }
    // Handing out the last name again would write over its file.
    common->Printf("no free name left for %s\n", format);
    return "";
}

// The starting state: the server information, each client's two dictionaries, then the
// clients' spawn commands as they lie in memory.
static void WriteStartingState(vxFile* f, const vxMapSpawnData& data) {
    data.serverInfo.WriteToFileHandle(f);
    for (int i = 0; i < MAX_SESSION_CLIENTS; i++) {
        data.userInfo[i].WriteToFileHandle(f);
        data.persistentInfo[i].WriteToFileHandle(f);
    }
    f->Write(data.spawnUsercmds, static_cast<int>(sizeof(data.spawnUsercmds)));
}

// False when the file ends inside the spawn commands (a cut in the dictionaries is their error).
static bool ReadStartingState(vxFile* f, vxMapSpawnData& data) {
    data.serverInfo.ReadFromFileHandle(f);
    for (int i = 0; i < MAX_SESSION_CLIENTS; i++) {
        data.userInfo[i].ReadFromFileHandle(f);
        data.persistentInfo[i].ReadFromFileHandle(f);
    }
    const int size = static_cast<int>(sizeof(data.spawnUsercmds));
    return f->Read(data.spawnUsercmds, size) == size;
}

void vxSessionLocal::WriteCmdDemo(const char* demoName) {
    if (!demoName || !demoName[0]) {
        common->Printf("vxSessionLocal::WriteCmdDemo: no name specified\n");
        return;
    }
    // A demo replays from a map's start: before any map has started there is none to replay,
    // and the file would only fail later as a map with no name.
    if (!mapSpawnData.serverInfo.GetString("si_map")[0]) {
        common->Printf("writeCmdDemo: no map has been started, %s not written\n", demoName);
        return;
    }
    common->Printf("writing save data to %s\n", demoName);
    vxFile* f = fileSystem->OpenFileWrite(demoName, "fs_savepath");
    if (!f) {
        common->Printf("Couldn't open for writing %s\n", demoName);
        return;
    }
    WriteStartingState(f, mapSpawnData);
    if (numClients <= 0) {
        numClients = 1;
    }
    // The log holds one command a tic; more clients than it holds would read past it.
    int records = numClients * logIndex;
    if (records > MAX_LOGGED_USERCMDS || records < 0) {
        records = MAX_LOGGED_USERCMDS;
    }
    for (int i = 0; i < records; i++) {
        byte record[USERCMD_RECORD_BYTES];
        Usercmd_WriteRecord(loggedCmds[i].cmd, loggedCmds[i].consistencyHash, record);
        f->Write(record, USERCMD_RECORD_BYTES);
    }
    fileSystem->CloseFile(f);
}

static vxStr CmdDemoPath(const char* demoName) {
    vxStr path = "demos/";
    path += demoName;
    path.DefaultFileExtension(".cdemo");
    return path;
}

void vxSessionLocal::StartPlayingCmdDemo(const char* demoName) {
    Stop();
    const vxStr path = CmdDemoPath(demoName);
    cmdDemoFile =
        fileSystem->OpenFileRead(path.c_str(), FS_SEARCH_FOLDERS | FS_SEARCH_ARCHIVES, nullptr, true, nullptr);
    if (!cmdDemoFile) {
        common->Printf("Couldn't open %s\n", path.c_str());
        return;
    }
    // A demo cut inside its starting state once started the map with spawn commands half read.
    if (!ReadStartingState(cmdDemoFile, mapSpawnData)) {
        common->Warning("%s is truncated: it ends inside its starting state", path.c_str());
        fileSystem->CloseFile(cmdDemoFile);
        cmdDemoFile = nullptr;
        return;
    }
    loadingGui = userInterfaceManager->FindGui("guis/map/loading.gui", true, false, true);
    vxSessionStartMap(this, false);

    // The map start closed the file with the old map: open it again at the first tic record.
    cmdDemoFile =
        fileSystem->OpenFileRead(path.c_str(), FS_SEARCH_FOLDERS | FS_SEARCH_ARCHIVES, nullptr, true, nullptr);
    if (!cmdDemoFile) {
        common->Printf("Couldn't open %s\n", path.c_str());
        return;
    }
    ReadStartingState(cmdDemoFile, mapSpawnData);
    RunGameTic();
}

void vxSessionLocal::TimeCmdDemo(const char* demoName) {
    StartPlayingCmdDemo(demoName);
    ClearWipe();
    UpdateScreen();
    const unsigned int start = Sys_Milliseconds();
    unsigned int minuteStart = start;
    int count = 0;
    int minute = 0;
    if (cmdDemoFile) {
        RunGameTic();
        count = 1;
    }
    while (cmdDemoFile) {
        RunGameTic();
        count++;
        if (count / TICS_PER_TIMED_MINUTE != minute) {
            minute = count / TICS_PER_TIMED_MINUTE;
            const unsigned int now = Sys_Milliseconds();
            common->Printf("minute %i took %3.1f seconds\n", minute, (now - minuteStart) * 0.001);
            minuteStart = now;
            UpdateScreen();
        }
    }
    common->Printf("%i seconds of game, replayed in %5.1f seconds\n", count / TICS_PER_TIMED_SECOND,
                   (Sys_Milliseconds() - start) * 0.001);
}

void Session_WriteCmdDemo_f(const vxCmdArgs& args) {
    if (args.Argc() == 1) {
        const vxStr name = FindUnusedFileName("demos/cmdDemo%03i.cdemo");
        if (name.Length()) {
            sessionLocal.WriteCmdDemo(name.c_str());
        }
    } else if (args.Argc() == 2) {
        char name[1024];
        snprintf(name, sizeof(name), "demos/%s.cdemo", args.Argv(1));
        sessionLocal.WriteCmdDemo(name);
    } else {
        common->Printf("usage: writeCmdDemo [demoName]\n");
    }
}

void Session_PlayCmdDemo_f(const vxCmdArgs& args) { sessionLocal.StartPlayingCmdDemo(args.Argv(1)); }

void Session_TimeCmdDemo_f(const vxCmdArgs& args) { sessionLocal.TimeCmdDemo(args.Argv(1)); }

void Session_ExitCmdDemo_f(const vxCmdArgs&) {
    if (!sessionLocal.cmdDemoFile) {
        common->Printf("not reading from a cmdDemo\n");
        return;
    }
    fileSystem->CloseFile(sessionLocal.cmdDemoFile);
    common->Printf("Command demo exited at logIndex %i\n", sessionLocal.logIndex);
    sessionLocal.cmdDemoFile = nullptr;
}
