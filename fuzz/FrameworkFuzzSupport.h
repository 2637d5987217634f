// Shared start-up of the engine-core fuzz targets: the recording common object (errors throw
// and are caught by the targets), the console variables and the command system, and a file
// system double that serves named buffers from memory.
#ifndef VX_FUZZ_FRAMEWORKFUZZSUPPORT_H
#define VX_FUZZ_FRAMEWORKFUZZSUPPORT_H

#include <cstring>
#include <map>
#include <string>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

// Files by name; every other name is missing, and writes are kept by name.
class vxFuzzFiles : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> files;

    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        if (timestamp)
            *timestamp = 0;
        if (buffer)
            *buffer = nullptr;
        auto it = files.find(relativePath);
        if (it == files.end())
            return -1;
        if (buffer) {
            char* block = new char[it->second.size() + 1];
            memcpy(block, it->second.data(), it->second.size());
            block[it->second.size()] = '\0';
            *buffer = block;
        }
        return static_cast<int>(it->second.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
    vxFile* OpenFileReadDefault(const char* relativePath, bool, const char*) override {
        auto it = files.find(relativePath);
        if (it == files.end())
            return nullptr;
        // A const buffer: the constructor for caller data to read.
        const char* text = it->second.c_str();
        return new vxFile_Memory(relativePath, text, static_cast<int>(it->second.size()));
    }
    vxFile* OpenFileRead(const char* relativePath, int, vxPack**, bool, const char*) override {
        return OpenFileReadDefault(relativePath, true, nullptr);
    }
    int WriteFile(const char* relativePath, const void* buffer, int size, const char*) override {
        files[relativePath].assign(static_cast<const char*>(buffer), static_cast<size_t>(size));
        return size;
    }
    void CloseFile(vxFile* f) override { delete f; }
};

// The engine core as the tests start it, once per fuzzing process.
inline void StartFuzzEngineCore(vxFileSystem* files) {
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::cvarSystem = cvarSystem;
    vxLib::Init();
    vxCVar::RegisterStaticVars();
    cmdSystem->Init();
    fileSystem = files;
    vxLib::fileSystem = files;
}

#endif
