// Shared set-up of the declaration fuzz targets: a file system that serves the fuzz input as
// the one file of one declaration folder, the engine core's start-up, and the print and list
// calls the targets make on every declaration.
#ifndef VX_FUZZ_DECLFUZZSUPPORT_H
#define VX_FUZZ_DECLFUZZSUPPORT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/lib/CmdArgs.h"
#include "core/lib/Heap.h"
#include "framework/decls/DeclManager.h"
#include "fuzz/FrameworkFuzzSupport.h"

// "<folder>/fuzz<extension>" holds the input; every other file is missing.
class vxDeclFuzzFile : public vxFileSystemDouble {
public:
    vxDeclFuzzFile(const char* folder_, const char* extension_)
        : folder(folder_), extension(extension_), fileName(folder + "/fuzz" + extension) {}

    const uint8_t* input = nullptr;
    size_t inputSize = 0;

    vxFileList* ListFiles(const char* relativePath, const char* ext, bool, bool, const char*) override {
        vxFileList* list = new vxFileList;
        list->basePath = relativePath;
        if (folder == relativePath && extension == ext) {
            list->list.Append(("fuzz" + extension).c_str());
        }
        return list;
    }
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        if (timestamp)
            *timestamp = 1;
        if (fileName != relativePath) {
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

private:
    const std::string folder;
    const std::string extension;
    const std::string fileName;
};

// "print <name>" for one declaration of the type.
inline void FuzzPrintDecl(declType_t type, const vxDecl* decl) {
    vxCmdArgs args;
    vxStr line = "print ";
    line += decl->GetName();
    args.TokenizeString(line.c_str(), false);
    declManager->PrintType(args, type);
}

inline void FuzzListAll(declType_t type) {
    vxCmdArgs all;
    all.TokenizeString("list all", false);
    declManager->ListType(all, type);
}

#endif
