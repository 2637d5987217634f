// The file system for a test or benchmark of the client's archive fetch: the pure verdict says
// the archives of the list set here are missing, and the fetch's file work goes to the real
// file system (which the caller starts on a temporary folder).
#ifndef VX_TESTS_SUPPORT_FETCHFILESYSTEMDOUBLE_H
#define VX_TESTS_SUPPORT_FETCHFILESYSTEMDOUBLE_H

#include <cstring>
#include <vector>

#include "framework/files/FileSystemLocal.h"
#include "tests/support/FileSystemDouble.h"

class vxFetchFileSystemDouble : public vxFileSystemDouble {
public:
    std::vector<int> missing;
    fsPureReply_t SetPureServerChecksums(const int[MAX_PURE_PAKS], int out[MAX_PURE_PAKS]) override {
        memset(out, 0, sizeof(int) * MAX_PURE_PAKS);
        for (size_t i = 0; i < missing.size() && i + 1 < MAX_PURE_PAKS; i++) {
            out[i] = missing[i];
        }
        return PURE_REPLY_MISSING;
    }
    findFile_t FindFile(const char*, bool) override { return FIND_FOUND; }
    vxFile* OpenExplicitFileRead(const char* path) override { return fileSystemLocal.OpenExplicitFileRead(path); }
    vxFile* OpenExplicitFileWrite(const char* path) override { return fileSystemLocal.OpenExplicitFileWrite(path); }
    void CloseFile(vxFile* f) override { fileSystemLocal.CloseFile(f); }
    void CreateOSPath(const char* path) override { fileSystemLocal.CreateOSPath(path); }
    void BackgroundDownload(vxBackgroundDownload* bgl) override { fileSystemLocal.BackgroundDownload(bgl); }
    int PakChecksum(const char* path) override { return fileSystemLocal.PakChecksum(path); }
    bool RenameFile(const char* from, const char* to) override { return fileSystemLocal.RenameFile(from, to); }
    void RemoveExplicitFile(const char* path) override { fileSystemLocal.RemoveExplicitFile(path); }
    int AddZipFile(const char* path) override { return fileSystemLocal.AddZipFile(path); }
};

#endif
