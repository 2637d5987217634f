// The temporary base folder the file-system benchmarks read from: <root>/base with a
// default.cfg, and the one global file system pointed at it.
#ifndef VX_BENCH_FRAMEWORK_BENCHBASEFOLDER_H
#define VX_BENCH_FRAMEWORK_BENCHBASEFOLDER_H

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Threads.h"
#include "framework/files/FileSystemLocal.h"
#include "tests/support/TempFolder.h"

inline void WriteBenchText(const std::string& name, const char* text) {
    FILE* f = fopen(name.c_str(), "wb");
    if (!f)
        abort();
    fputs(text, f);
    fclose(f);
}

// A new temporary folder holding base/default.cfg; answers its path.
inline std::string MakeBaseFolder(const char* name) {
    const std::string root = vxTempFolder::Create(name);
    if (root.empty())
        abort();
    mkdir((root + "/base").c_str(), 0777);
    WriteBenchText(root + "/base/default.cfg", "// defaults\n");
    return root;
}

inline void PointFileSystemAt(const std::string& root) {
    fs_basepath.SetString(root.c_str());
    fs_savepath.SetString(root.c_str());
    fs_configpath.SetString(root.c_str());
    fs_game.SetString("");
}

// Another benchmark file may have started the global file system already: then it is only
// restarted on the new folder. Answers whether this call started it (and so should shut it down).
inline bool StartFileSystemAt(const std::string& root) {
    if (fileSystemLocal.IsInitialized()) {
        PointFileSystemAt(root);
        fileSystemLocal.Restart();
        return false;
    }
    // The file system's background thread waits on the engine's trigger events.
    static bool threadsReady = false;
    if (!threadsReady) {
        Sys_InitThreads();
        threadsReady = true;
    }
    vxLib::cvarSystem = cvarSystem;
    vxCVar::RegisterStaticVars();
    cmdSystem->Init();
    fileSystem = &fileSystemLocal;
    vxLib::fileSystem = &fileSystemLocal;
    PointFileSystemAt(root);
    fileSystemLocal.Init();
    return true;
}

inline void RemoveBaseFolder(const std::string& root) {
    if (!vxTempFolder::RemoveTree(root))
        perror("remove");
}

#endif
