// libFuzzer target for pk4 archives: the input is an archive in a game folder; the real file
// system indexes it at start-up, lists it, and reads and seeks every entry it names. A damaged
// archive or entry must end in a warning and a failed read, never in a crash, a hang, a leak
// or undefined behaviour.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Threads.h"
#include "framework/files/FileSystemLocal.h"
#include "tests/support/TestCommon.h"

namespace {

std::string root;

void WriteHostFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        abort();
    if (size)
        fwrite(data, 1, size, f);
    fclose(f);
}

void ReadEveryEntry(const vxPack* pak) {
    for (int i = 0; i < pak->numfiles; i++) {
        const char* name = pak->buildBuffer[i].name.c_str();
        if (!name[0])
            continue;
        void* buffer = nullptr;
        if (fileSystemLocal.ReadFile(name, &buffer) >= 0)
            fileSystemLocal.FreeFile(buffer);
        vxFile* f = fileSystemLocal.OpenFileRead(name);
        if (!f)
            continue;
        char scratch[64];
        f->Seek(f->Length() / 2, SEEK_FROM_START);
        f->Read(scratch, sizeof(scratch));
        f->Seek(1, SEEK_FROM_END);
        f->Read(scratch, sizeof(scratch));
        fileSystemLocal.CloseFile(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::cvarSystem = cvarSystem;
    vxLib::Init();
    // The file system starts its background thread, which waits on the trigger events.
    Sys_InitThreads();
    vxCVar::RegisterStaticVars();
    cmdSystem->Init();
    fileSystem = &fileSystemLocal;
    vxLib::fileSystem = &fileSystemLocal;
    char pattern[] = "/tmp/vx_pk4fuzz_XXXXXX";
    if (!mkdtemp(pattern))
        abort();
    root = pattern;
    mkdir((root + "/base").c_str(), 0777);
    WriteHostFile(root + "/base/default.cfg", reinterpret_cast<const uint8_t*>("//\n"), 3);
    fs_basepath.SetString(root.c_str());
    fs_savepath.SetString(root.c_str());
    fs_configpath.SetString(root.c_str());
    fs_game.SetString("");
    fileSystemLocal.Init();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteHostFile(root + "/base/fuzz.pk4", data, size);
    try {
        fileSystemLocal.Restart();
        for (const vxSearchPath* s = fileSystemLocal.GetSearchPaths(); s; s = s->next) {
            if (s->pack)
                ReadEveryEntry(s->pack);
        }
        fileSystemLocal.FreeFileList(fileSystemLocal.ListFilesTree("", ""));
    } catch (const vxTestError&) {
    }
    testCommon.Reset();
    return 0;
}
