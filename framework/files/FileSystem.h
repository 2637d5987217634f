// The file system's interface, reached through the global pointer fileSystem (and the core
// library's copy, vxLib::fileSystem). Only what the core library and the engine core need (the
// whole-file read, folder listings, path conversion, opening for writing and closing) is
// declared so far; the file system's own issue completes the interface.
#ifndef VX_FRAMEWORK_FILES_FILESYSTEM_H
#define VX_FRAMEWORK_FILES_FILESYSTEM_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/files/File.h"

// The names a listing found, handed to the caller and given back with FreeFileList.
class vxFileList {
public:
    const char* GetBasePath() const { return basePath.c_str(); }
    int GetNumFiles() const { return list.Num(); }
    const char* GetFile(int index) const { return list[index].c_str(); }
    const vxList<vxStr>& GetList() const { return list; }

    vxStr basePath;
    vxList<vxStr> list;
};

class vxFileSystem {
public:
    virtual ~vxFileSystem() {}

    // Builds the search path; the common object's game start-up calls it first.
    virtual void Init() {}
    // With reloading set, what a restart keeps survives.
    virtual void Shutdown(bool reloading) { (void)reloading; }

    // The names with the extension ("/" for sub-folders) in one relative folder; with
    // fullRelativePath each name begins with the folder and '/'. Free with FreeFileList.
    virtual vxFileList* ListFiles(const char* relativePath, const char* extension, bool sort = false,
                                  bool fullRelativePath = false, const char* gameDir = nullptr) {
        (void)extension;
        (void)sort;
        (void)fullRelativePath;
        (void)gameDir;
        vxFileList* fileList = new vxFileList;
        fileList->basePath = relativePath;
        return fileList;
    }
    // Every match below the folder, each as a full relative path. Free with FreeFileList.
    virtual vxFileList* ListFilesTree(const char* relativePath, const char* extension, bool sort = false,
                                      const char* gameDir = nullptr) {
        return ListFiles(relativePath, extension, sort, true, gameDir);
    }
    // Deletes a list returned by ListFiles; null does nothing.
    virtual void FreeFileList(vxFileList* fileList) { delete fileList; }

    // Reads a whole game-relative file into a new buffer with a zero byte after the text and
    // returns the length, or -1 when the file is missing (the buffer is then null). Without a
    // buffer pointer only the length and the time stamp are delivered.
    virtual int ReadFile(const char* relativePath, void** buffer, int* timestamp = nullptr) = 0;
    // Releases a buffer returned by ReadFile.
    virtual void FreeFile(void* buffer) = 0;
    // Creates the folders and opens the file for writing under the folder named by the base-path
    // variable; null when the host cannot open it.
    virtual vxFile* OpenFileWrite(const char* relativePath, const char* basePath = "fs_savepath") {
        (void)relativePath;
        (void)basePath;
        return nullptr;
    }
    // The host path of a relative path under the folder that the base-path variable names.
    virtual const char* RelativePathToOSPath(const char* relativePath, const char* basePath = "fs_devpath") {
        (void)basePath;
        return relativePath;
    }
    // The host path that joins a base folder, a game folder and a relative name.
    virtual const char* BuildOSPath(const char* base, const char* game, const char* relativePath) {
        (void)base;
        (void)game;
        return relativePath;
    }
    // Opens a host path for reading; null when missing.
    virtual vxFile* OpenExplicitFileRead(const char* osPath) {
        (void)osPath;
        return nullptr;
    }
    // Closes and deletes a file object; null does nothing.
    virtual void CloseFile(vxFile* f) { delete f; }
};

extern vxFileSystem* fileSystem;

#endif
