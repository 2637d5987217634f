// The whole engine inside the fuzzing process, started once as the executable starts it: the
// real file system on the source tree's base/ (only read) under a temporary save folder, the
// declarations, the collision models, the renderer on SDL's offscreen driver, the game with its
// script program and base/script/, and the session; sound is off. Inputs reach the engine as
// files in the save folder and as console commands, and an error takes the engine's own way
// (the session stops, the map ends and its objects are deleted) before it is caught here, where
// the executable's frame catches it.
#ifndef VX_FUZZ_SHIPPEDMAPFUZZSUPPORT_H
#define VX_FUZZ_SHIPPEDMAPFUZZSUPPORT_H

#include <signal.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/FileSystem.h"
#include "session/SessionLocal.h"

// Mesa keeps the error text of a failed program compile for the context's lifetime (as the
// sanitizer tree's tests/renderer/mesa-lsan.supp says); the engine starts GL once per process.
extern "C" const char* __lsan_default_suppressions() { return "leak:swrast_dri.so\n"; }
// Leaks are looked for after each input (libFuzzer's own check). At exit the GL driver is
// unloaded already, so what it kept has no module name a suppression could match.
extern "C" const char* __lsan_default_options() { return "leak_check_at_exit=0"; }

namespace shippedMapFuzz {

inline std::string saveFolder;

// The executable's quit shuts the engine down before it exits; so does the fuzzing process, or
// everything the engine holds would count as leaked.
inline void ShutDownEngine() { common->Shutdown(); }

inline void RemoveSaveFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(saveFolder, ignored);
}

// libFuzzer's handlers (its time limit runs on SIGALRM, its interrupt on SIGINT) come back after
// the engine installed its own quit-on-signal ones.
class vxFuzzerSignals {
public:
    vxFuzzerSignals() {
        for (size_t i = 0; i < sizeof(kept) / sizeof(kept[0]); i++) {
            sigaction(signals[i], nullptr, &kept[i]);
        }
    }
    void Restore() const {
        for (size_t i = 0; i < sizeof(kept) / sizeof(kept[0]); i++) {
            sigaction(signals[i], &kept[i], nullptr);
        }
    }

private:
    const int signals[3] = {SIGALRM, SIGINT, SIGTERM};
    struct sigaction kept[3];
};

}  // namespace shippedMapFuzz

// Starts the engine once per process.
inline void StartShippedMapEngine() {
    using namespace shippedMapFuzz;
    std::string folder = std::filesystem::temp_directory_path().string() + "/vx_shipped_map_XXXXXX";
    if (!mkdtemp(&folder[0])) {
        perror("mkdtemp");
        abort();
    }
    saveFolder = folder;
    atexit(RemoveSaveFolder);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);

    const std::vector<std::string> words = {
        "fs_basepath", VX_SOURCE_DIR, "fs_savepath",     saveFolder, "fs_configpath",        saveFolder,
        "s_noSound",   "1",           "com_wipeSeconds", "0",        "com_disableAutoSaves", "1"};
    std::vector<std::string> args;
    for (size_t i = 0; i + 1 < words.size(); i += 2) {
        args.insert(args.end(), {"+set", words[i], words[i + 1]});
    }
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    const vxFuzzerSignals fuzzerSignals;
    common->Init(static_cast<int>(argv.size()), argv.data());
    fuzzerSignals.Restore();
    atexit(ShutDownEngine);
    // The game's tics are run here, one after another; the clock's tics only pace the frame.
    Sys_StopAsyncTimer();
}

namespace shippedMapFuzz {

inline bool errorPending = false;
inline unsigned int lastErrorTime = 0;

// Errors less than 100 ms apart are an error storm, which the engine ends as fatal. A player's
// errors come frames apart; inputs come at once, so an input after an error waits for the storm
// window to pass.
inline void WaitOutErrorStorm() {
    const unsigned int STORM_MSEC = 101;
    while (errorPending && Sys_Milliseconds() - lastErrorTime < STORM_MSEC) {
        Sys_Sleep(5);
    }
    errorPending = false;
}

inline void NoteError() {
    errorPending = true;
    lastErrorTime = Sys_Milliseconds();
}

}  // namespace shippedMapFuzz

// One console command run at once; false when it ended in the engine's error.
inline bool RunShippedMapCommand(const char* text) {
    shippedMapFuzz::WaitOutErrorStorm();
    try {
        cmdSystem->BufferCommandText(EXEC_NOW, text);
        return true;
    } catch (const vxException&) {
        shippedMapFuzz::NoteError();
        return false;
    }
}

// Writes a file into the save folder, where the file system finds it before base/.
inline void WriteShippedMapFile(const char* relativePath, const void* data, size_t size) {
    if (fileSystem->WriteFile(relativePath, data, static_cast<int>(size)) != static_cast<int>(size)) {
        fprintf(stderr, "could not write %s into the save folder\n", relativePath);
        abort();
    }
}

// Up to COUNT game tics of the running map, as the session's frame runs them; stops when the map
// ended (an error, a map change that failed).
inline int RunShippedMapTics(int count) {
    int run = 0;
    try {
        for (; run < count && sessionLocal.mapSpawned; run++) {
            sessionLocal.RunGameTic();
        }
    } catch (const vxException&) {
        shippedMapFuzz::NoteError();
    }
    return run;
}

// Back to no map, as "disconnect" goes there.
inline void EndShippedMap() {
    RunShippedMapCommand("disconnect");
    if (sessionLocal.mapSpawned) {
        fprintf(stderr, "the map is still spawned after disconnect\n");
        abort();
    }
}

#endif
