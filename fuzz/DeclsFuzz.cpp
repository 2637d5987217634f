// libFuzzer target for declaration files: the input is one material file, split into
// declarations at start-up (any type keyword may appear in it), then every declaration of every
// type is parsed, listed and printed. Errors that end an operation are the engine's error path
// and are caught; anything else (a crash, a hang, a leak, undefined behaviour) is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/Heap.h"
#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

namespace {

// One file, "materials/fuzz.mtr", holding the input.
class vxFuzzFileSystem : public vxFileSystemDouble {
public:
    const uint8_t* input = nullptr;
    size_t inputSize = 0;

    vxFileList* ListFiles(const char* relativePath, const char* extension, bool, bool, const char*) override {
        vxFileList* list = new vxFileList;
        list->basePath = relativePath;
        if (strcmp(relativePath, "materials") == 0 && strcmp(extension, ".mtr") == 0) {
            list->list.Append("fuzz.mtr");
        }
        return list;
    }
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        if (timestamp)
            *timestamp = 1;
        if (strcmp(relativePath, "materials/fuzz.mtr") != 0) {
            if (buffer)
                *buffer = nullptr;
            if (timestamp)
                *timestamp = -1;
            return -1;
        }
        if (buffer) {
            char* copy = static_cast<char*>(Mem_Alloc(static_cast<int>(inputSize) + 1));
            memcpy(copy, input, inputSize);
            copy[inputSize] = '\0';
            *buffer = copy;
        }
        return static_cast<int>(inputSize);
    }
    void FreeFile(void* buffer) override { Mem_Free(buffer); }
};

vxFuzzFileSystem fuzzFileSystem;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::Init();
    vxLib::cvarSystem = cvarSystem;
    vxCVar::RegisterStaticVars();
    cmdSystem->Init();
    fileSystem = &fuzzFileSystem;
    vxLib::fileSystem = &fuzzFileSystem;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) {
        return 0;
    }
    fuzzFileSystem.input = data;
    fuzzFileSystem.inputSize = size;
    try {
        declManager->Init();
        for (int type = 0; type < declManager->GetNumDeclTypes(); type++) {
            const declType_t declType = static_cast<declType_t>(type);
            if (type == DECL_MODELDEF || type == DECL_MODELEXPORT) {
                continue;  // registered by the game
            }
            for (int i = 0; i < declManager->GetNumDecls(declType); i++) {
                const vxDecl* decl = declManager->DeclByIndex(declType, i, true);
                vxCmdArgs args;
                vxStr line = "print ";
                line += decl->GetName();
                args.TokenizeString(line.c_str(), false);
                declManager->PrintType(args, declType);
            }
            vxCmdArgs all;
            all.TokenizeString("list all", false);
            declManager->ListType(all, declType);
        }
        declManager->GetChecksum();
    } catch (const vxTestError&) {
    }
    declManager->Shutdown();
    testCommon.Reset();
    return 0;
}
