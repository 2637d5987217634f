// A do-nothing vxFileSystem for tests: every operation answers "nothing there" (null files,
// -1 reads, empty lists), so a test's fake overrides only the few operations it exercises.
#ifndef VX_TESTS_SUPPORT_FILESYSTEMDOUBLE_H
#define VX_TESTS_SUPPORT_FILESYSTEMDOUBLE_H

#include "framework/files/FileSystem.h"

// Stands in for the engine's file system without touching a disk, answering from constants. It has
// no fields, so calls don't affect one another and none has to come first, not even Init. The only
// objects it makes are the lists from ListMods and ListFiles, which the caller hands back to
// FreeModList and FreeFileList. A derived fake such as vxFetchFileSystemDouble replaces single
// methods and can pass them on to the real file system.
class vxFileSystemDouble : public vxFileSystem {
public:
    void Init() override {}
    void Restart() override {}
    void Shutdown(bool) override {}
    bool IsInitialized() const override { return true; }
    bool PerformingCopyFiles() const override { return false; }
    vxModList* ListMods() override { return new vxModList; }
    void FreeModList(vxModList* modList) override { delete modList; }
    // An empty list rather than null; the caller owns it until it goes to FreeFileList.
    vxFileList* ListFiles(const char* relativePath, const char*, bool, bool, const char*) override {
        vxFileList* fileList = new vxFileList;
        fileList->basePath = relativePath;
        return fileList;
    }
    vxFileList* ListFilesTree(const char* relativePath, const char* extension, bool sort,
                              const char* gamedir) override {
        // A virtual call, so a fake that overrides ListFiles alone changes the tree listing too.
        return ListFiles(relativePath, extension, sort, true, gamedir);
    }
    void FreeFileList(vxFileList* fileList) override { delete fileList; }
    const char* OSPathToRelativePath(const char*) override { return ""; }
    // Hands back the caller's own pointer, so the result lasts only as long as the argument does.
    const char* RelativePathToOSPath(const char* relativePath, const char*) override { return relativePath; }
    const char* BuildOSPath(const char*, const char*, const char* relativePath) override { return relativePath; }
    void CreateOSPath(const char*) override {}
    bool FileIsInPAK(const char*) override { return false; }
    bool FileIsInDownloadedPak(const char*) override { return false; }
    void UpdatePureServerChecksums() override {}
    fsPureReply_t SetPureServerChecksums(const int[MAX_PURE_PAKS], int missing[MAX_PURE_PAKS]) override {
        // The list ends at its first 0, so one write makes it empty; the entries after it stay as
        // they were.
        missing[0] = 0;
        return PURE_REPLY_OK;
    }
    void GetPureServerChecksums(int checksums[MAX_PURE_PAKS]) override { checksums[0] = 0; }
    void SetRestartChecksums(const int[MAX_PURE_PAKS]) override {}
    const char* PureRestartFailure() const override { return ""; }
    void ClearPureChecksums() override {}
    // -1 has its bits all set, so a test for any one OS bit succeeds.
    int GetOSMask() override { return -1; }
    int ReadFile(const char*, void** buffer, int* timestamp) override {
        // Both out parameters are optional. The buffer is nulled as well as -1 returned, for
        // callers that check the pointer and not the length.
        if (buffer)
            *buffer = nullptr;
        if (timestamp)
            *timestamp = -1;
        return -1;
    }
    // Nothing to release, since ReadFile here allocates nothing; a fake whose ReadFile does must
    // override this too.
    void FreeFile(void*) override {}
    int WriteFile(const char*, const void*, int, const char*) override { return -1; }
    void RemoveFile(const char*) override {}
    vxFile* OpenFileReadDefault(const char*, bool, const char*) override { return nullptr; }
    vxFile* OpenFileWrite(const char*, const char*) override { return nullptr; }
    vxFile* OpenFileAppend(const char*, bool, const char*) override { return nullptr; }
    vxFile* OpenFileByMode(const char*, fsMode_t) override { return nullptr; }
    vxFile* OpenExplicitFileRead(const char*) override { return nullptr; }
    vxFile* OpenExplicitFileWrite(const char*) override { return nullptr; }
    // Takes ownership: the file must come from new, and null does nothing.
    void CloseFile(vxFile* f) override { delete f; }
    // Marked completed before the call returns, so a caller polling the flag doesn't wait for a
    // thread that StartBackgroundDownloadThread never starts.
    void BackgroundDownload(vxBackgroundDownload* bgl) override { bgl->completed = true; }
    void ResetReadCount() override {}
    int GetReadCount() override { return 0; }
    void AddToReadCount(int) override {}
    void FindGameLibrary(const char*, char fullPath[MAX_OSPATH]) override { fullPath[0] = '\0'; }
    void ClearDirCache() override {}
    bool HasExpansionPak() override { return false; }
    bool RunningExpansion() override { return false; }
    bool CopyFile(const char*, const char*) override { return false; }
    int ValidateDownloadPak(int, char[MAX_OSPATH]) override { return 0; }
    vxFile* MakeTemporaryFile() override { return nullptr; }
    int AddZipFile(const char*) override { return 0; }
    int PakChecksum(const char*) override { return 0; }
    bool RenameFile(const char*, const char*) override { return false; }
    void RemoveExplicitFile(const char*) override {}
    findFile_t FindFile(const char*, bool) override { return FIND_NONE; }
    int GetNumMaps() override { return 0; }
    const vxDict* GetMapDecl(int) override { return nullptr; }
    void FindMapScreenshot(const char*, char* buf, int len) override {
        if (len > 0)
            buf[0] = '\0';
    }
    // True means the names differ: the nonzero result of a comparison in the style of strcmp. A
    // match is false.
    bool FilenameCompare(const char* s1, const char* s2) const override { return vxStr::CompareNoCase(s1, s2) != 0; }
    void RemoveDirTree(const char*) override {}
    void RemoveDir(const char*) override {}
    void StartBackgroundDownloadThread() override {}
    bool ReadGamePakChecksums() override { return true; }
    vxFile* OpenFileRead(const char*, int, vxPack**, bool, const char*) override { return nullptr; }
};

#endif
