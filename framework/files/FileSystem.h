// The file system's interface, reached through the global pointer fileSystem (and, for the
// operations of vxLibFileSystem, the core library's copy vxLib::fileSystem): the search list of game folders and pk4
// archives, opening, reading and writing files, listings, path conversion, pure lists, addons and the background
// request thread. The implementation (vxFileSystemLocal) is private to framework/files/.
#ifndef VX_FRAMEWORK_FILES_FILESYSTEM_H
#define VX_FRAMEWORK_FILES_FILESYSTEM_H

#include <atomic>
#include <cstring>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/files/File.h"

class vxDict;
class vxPack;

// Size of the 0-terminated checksum arrays exchanged with the network layer.
const int MAX_PURE_PAKS = 128;
// Size of the host-path buffers the file system fills (FindGameLibrary, path results).
const int MAX_OSPATH = 1024;

// Search flags of OpenFileRead.
enum { FS_SEARCH_FOLDERS = 1, FS_SEARCH_ARCHIVES = 2, FS_NO_REFERENCE = 4, FS_BINARY_ONLY = 8, FS_SEARCH_ADDONS = 16 };

// Results of FindFile.
enum findFile_t { FIND_NONE = 0, FIND_FOUND = 1, FIND_IN_ADDON = 2 };

// Replies of SetPureServerChecksums.
enum fsPureReply_t { PURE_REPLY_OK = 0, PURE_REPLY_RESTART = 1, PURE_REPLY_MISSING = 2 };

// Modes of OpenFileByMode.
enum fsMode_t { FS_READ = 0, FS_WRITE = 1, FS_APPEND = 2 };

// Download states of a background request.
enum { DL_WAIT = 0, DL_INPROGRESS = 1, DL_DONE = 2, DL_ABORTING = 3, DL_FAILED = 4 };

// One background request (a block read of an open file, or a URL download), owned by the
// requester; it must stay valid until completed is set. The thread writes completed last
// (release): once it reads true, every other field holds its final value. While a download
// runs the requester may read dltotal and dlnow and write status (DL_ABORTING) only.
// A read ends DL_DONE, or DL_FAILED when fewer than length bytes arrived. A download with a
// dltotal above 0 set before queuing accepts no more than that many bytes.
struct vxBackgroundDownload {
    vxBackgroundDownload* next = nullptr;  // queue link, managed by the file system
    int opcode = 0;                        // 0 download a URL, 1 read from a file
    vxFile* f = nullptr;
    int position = 0;
    int length = 0;
    void* buffer = nullptr;
    vxStr url;
    char dlerror[1024] = {};
    std::atomic<int> dltotal{0};
    std::atomic<int> dlnow{0};
    int dlstatus = 0;
    std::atomic<int> status{DL_WAIT};
    std::atomic<bool> completed{false};
};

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

// The installed game modifications: folder names and one-line descriptions, same order.
class vxModList {
public:
    int GetNumMods() const { return mods.Num(); }
    const char* GetMod(int index) const { return mods[index].c_str(); }
    const char* GetDescription(int index) const { return descriptions[index].c_str(); }

    vxList<vxStr> mods;
    vxList<vxStr> descriptions;
};

class vxFileSystem : public vxLibFileSystem {
public:
    virtual ~vxFileSystem() {}

    // Builds the search list, starts the background thread and checks for "default.cfg".
    virtual void Init() = 0;
    // Shuts down keeping the restart lists, then starts again.
    virtual void Restart() = 0;
    // Releases everything; with reloading set, the restart and addon checksum lists survive.
    virtual void Shutdown(bool reloading) = 0;
    // Whether the search list exists.
    virtual bool IsInitialized() const = 0;
    // Whether "fs_copyfiles" mirrors files into the save folder.
    virtual bool PerformingCopyFiles() const = 0;
    // The installed mods; entry 0 is the base game. Free with FreeModList.
    virtual vxModList* ListMods() = 0;
    virtual void FreeModList(vxModList* modList) = 0;
    // The names with the extension ('|' separates several, "/" asks for folders) in one
    // relative folder; with fullRelativePath each name begins with the folder and '/'.
    virtual vxFileList* ListFiles(const char* relativePath, const char* extension, bool sort = false,
                                  bool fullRelativePath = false, const char* gamedir = nullptr) = 0;
    // Every match below the folder, each as a full relative path.
    virtual vxFileList* ListFilesTree(const char* relativePath, const char* extension, bool sort = false,
                                      const char* gamedir = nullptr) = 0;
    // Deletes a list returned by a listing; null does nothing.
    virtual void FreeFileList(vxFileList* fileList) = 0;
    // The relative path inside a game folder or an archive, "" on failure. The result lives in
    // a buffer that the next call overwrites.
    virtual const char* OSPathToRelativePath(const char* OSPath) = 0;
    // The host path of a relative path under the folder that the base-path variable names.
    virtual const char* RelativePathToOSPath(const char* relativePath, const char* basePath = "fs_devpath") = 0;
    // base/game/relativePath with '/' separators, in a buffer that the next call overwrites.
    virtual const char* BuildOSPath(const char* base, const char* game, const char* relativePath) = 0;
    // Creates every folder of a host path before its last component.
    virtual void CreateOSPath(const char* OSPath) = 0;
    // Whether an allowed archive of the search list holds the file.
    virtual bool FileIsInPAK(const char* relativePath) = 0;
    // Whether the copy a read would open came in a pack downloaded from a server (AddZipFile).
    virtual bool FileIsInDownloadedPak(const char* relativePath) = 0;
    virtual void UpdatePureServerChecksums() = 0;
    virtual fsPureReply_t SetPureServerChecksums(const int pureChecksums[MAX_PURE_PAKS],
                                                 int missingChecksums[MAX_PURE_PAKS]) = 0;
    virtual void GetPureServerChecksums(int checksums[MAX_PURE_PAKS]) = 0;
    virtual void SetRestartChecksums(const int pureChecksums[MAX_PURE_PAKS]) = 0;
    // Why the last restart could not take the pure list's order, or "" when it could (or had
    // no list): the restart then goes on without pure restrictions.
    virtual const char* PureRestartFailure() const = 0;
    virtual void ClearPureChecksums() = 0;
    virtual int GetOSMask() = 0;
    // Reads a whole file into a new buffer with a zero byte after the data and returns the
    // length, or -1 when the file is missing or cannot be read whole (the buffer is then null).
    // Without a buffer pointer only the length and the time stamp are delivered.
    virtual int ReadFile(const char* relativePath, void** buffer, int* timestamp = nullptr) = 0;
    // Releases a buffer returned by ReadFile.
    virtual void FreeFile(void* buffer) = 0;
    // Reads at most size bytes from the start of a file into the caller's buffer (no zero byte
    // after them) and returns how many, or -1 as ReadFile does; fewer than size means the whole
    // file was read. For a header checked without reading a large file whole. This form reads
    // the whole file; a file system that can stop early does.
    virtual int ReadFileStart(const char* relativePath, void* buffer, int size, int* timestamp = nullptr) {
        void* whole = nullptr;
        const int length = ReadFile(relativePath, &whole, timestamp);
        if (length < 0 || !whole) {
            return -1;
        }
        const int count = length < size ? length : size;
        memcpy(buffer, whole, static_cast<size_t>(count));
        FreeFile(whole);
        return count;
    }
    // Writes a whole file under the base-path variable's folder; the bytes written or -1.
    virtual int WriteFile(const char* relativePath, const void* buffer, int size,
                          const char* basePath = "fs_savepath") = 0;
    // Deletes the file under the development and save folders.
    virtual void RemoveFile(const char* relativePath) = 0;
    // OpenFileRead with folders and archives searched.
    virtual vxFile* OpenFileReadDefault(const char* relativePath, bool allowCopyFiles = true,
                                        const char* gamedir = nullptr) = 0;
    // Creates the folders and opens the file for writing; null when the host cannot open it.
    // The bytes go to a temporary file beside it, renamed over the old file when the file is
    // closed and every write succeeded: a reader never sees a cut file.
    virtual vxFile* OpenFileWrite(const char* relativePath, const char* basePath = "fs_savepath") = 0;
    // Opens the file for writing in place, emptied: for the few writers that read the file back
    // while they write it, or whose every byte must be on the disk should the engine die (a
    // journal). A failed write leaves it cut. A file system without the difference opens it as
    // OpenFileWrite does.
    virtual vxFile* OpenFileWriteInPlace(const char* relativePath, const char* basePath = "fs_savepath") {
        return OpenFileWrite(relativePath, basePath);
    }
    virtual vxFile* OpenFileAppend(const char* relativePath, bool sync = false,
                                   const char* basePath = "fs_basepath") = 0;
    virtual vxFile* OpenFileByMode(const char* relativePath, fsMode_t mode) = 0;
    // Host paths, opened as given.
    virtual vxFile* OpenExplicitFileRead(const char* OSPath) = 0;
    virtual vxFile* OpenExplicitFileWrite(const char* OSPath) = 0;
    // Closes and deletes a file object; null does nothing. A file from OpenFileWrite is put in
    // place of the old one as it closes (or the old one kept, after a warning).
    virtual void CloseFile(vxFile* f) = 0;
    // Closes a file from OpenFileWrite like CloseFile; false when a write failed and the old
    // file was kept, so that the caller can fail what it was doing.
    bool FinishFile(vxFile* f) {
        const bool finished = f != nullptr && f->Finish();
        CloseFile(f);
        return finished;
    }
    // The core library's open and close: the same files.
    vxLibFile* OpenLibFileWrite(const char* relativePath, const char* basePath) final {
        return OpenFileWrite(relativePath, basePath);
    }
    void CloseLibFile(vxLibFile* f) final { CloseFile(static_cast<vxFile*>(f)); }
    // Queues a request for the background thread (or serves an archive read at once).
    virtual void BackgroundDownload(vxBackgroundDownload* bgl) = 0;
    // Bytes read through file objects, reset and read around a level load.
    virtual void ResetReadCount() = 0;
    virtual int GetReadCount() = 0;
    virtual void AddToReadCount(int count) = 0;
    // The host path of the game library, "" when there is none.
    virtual void FindGameLibrary(const char* basename, char fullPath[MAX_OSPATH]) = 0;
    virtual void ClearDirCache() = 0;
    virtual bool HasExpansionPak() = 0;
    virtual bool RunningExpansion() = 0;
    // Copies a host file; false (after a warning, with no partial destination left) when the
    // source cannot be read or the destination cannot be written whole.
    virtual bool CopyFile(const char* fromOSPath, const char* toOSPath) = 0;
    // The length of a pack a client may download, with its relative path; 0 when refused.
    virtual int ValidateDownloadPak(int checksum, char path[MAX_OSPATH]) = 0;
    // An anonymous read-write file deleted when closed; null on failure.
    virtual vxFile* MakeTemporaryFile() = 0;
    // Appends a downloaded pack (relative to the save folder); its checksum, or 0.
    virtual int AddZipFile(const char* path) = 0;
    // The checksum a host file would have as a pack, without adding it to the search list; 0
    // when it is no readable pack.
    virtual int PakChecksum(const char* OSPath) = 0;
    // Moves a host file to a name that does not exist yet; false (nothing moved) otherwise.
    virtual bool RenameFile(const char* fromOSPath, const char* toOSPath) = 0;
    // Deletes a host file.
    virtual void RemoveExplicitFile(const char* OSPath) = 0;
    virtual findFile_t FindFile(const char* path, bool scheduleAddons = false) = 0;
    virtual int GetNumMaps() = 0;
    virtual const vxDict* GetMapDecl(int index) = 0;
    virtual void FindMapScreenshot(const char* path, char* buf, int len) = 0;
    // False when the names are equal without case, with '\\' and ':' equal to '/'.
    virtual bool FilenameCompare(const char* s1, const char* s2) const = 0;
    // Removes the empty folders of a tree under the development or save folder.
    virtual void RemoveDirTree(const char* relativePath) = 0;
    // Removes a folder with everything in it under the development or save folder.
    virtual void RemoveDir(const char* relativePath) = 0;
    virtual void StartBackgroundDownloadThread() = 0;
    virtual bool ReadGamePakChecksums() = 0;
    // Walks the search list; a new file owned by the caller (CloseFile), or null.
    virtual vxFile* OpenFileRead(const char* relativePath, int searchFlags = FS_SEARCH_FOLDERS | FS_SEARCH_ARCHIVES,
                                 vxPack** foundInPak = nullptr, bool allowCopyFiles = true,
                                 const char* gamedir = nullptr) = 0;
};

extern vxFileSystem* fileSystem;

// Whether a name a server sent may be a downloaded pack: "<game folder>/<name>.pk4" relative to
// the save folder, both plain names, the folder "base", fs_game_base or fs_game. AddZipFile takes
// no other.
bool FS_IsDownloadPakName(const char* path);

// Writes what a memory file holds as one whole file through fileSystem->WriteFile (a
// temporary file renamed over the old one); the bytes written, or -1 with the old file kept.
int FS_WriteMemoryFile(vxFile_Memory& file, const char* relativePath, const char* basePath);

#endif
