// vxFileSystemLocal, the one implementation of vxFileSystem, with its search list of game
// folders and pk4 archives, the archive and listing records and the directory cache. Private
// to framework/files/: other code includes only FileSystem.h.
//
// The object's operations are spread over several sources, one per family:
//   FileSystem.cpp       the object, console variables, Init/Startup/Restart/Shutdown, "path"
//   FileSystemPure.cpp   pure lists, game-pak checksums, file checksums
//   FileSystemAddon.cpp  addon definitions, map lookups, the game library
//   FileSystemBackground.cpp the background read and download thread
//   FileSystemPaths.cpp  path conversion and name comparison
//   FileSystemOpen.cpp   opening and reading files, FindFile and FileIsInPAK
//   FileSystemWrite.cpp  writing and appending, whole files replaced through a temporary file
//   FileSystemCopy.cpp   copying, removing, temporary files
//   FileSystemPak.cpp    pk4 archives, the mod list, download validation
//   FileSystemListing.cpp listings and the directory cache
#ifndef VX_FRAMEWORK_FILES_FILESYSTEMLOCAL_H
#define VX_FRAMEWORK_FILES_FILESYSTEMLOCAL_H

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/lib/Dict.h"
#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/Threads.h"
#include "framework/files/FileSystem.h"

class vxCmdArgs;
class vxFile_Permanent;
class vxZipReaderPool;

// Buckets of an archive's file-name hash.
const int FILE_HASH_SIZE = 1024;
// Records of the directory cache.
const int MAX_CACHED_DIRS = 6;

// Pure status of an archive.
enum { PURE_STATE_UNKNOWN = 0, PURE_STATE_NEUTRAL = 1, PURE_STATE_ALWAYS = 2, PURE_STATE_NEVER = 3 };

// Game-code state of an archive: whether it holds a "binary.conf".
enum { BINARY_UNKNOWN = 0, BINARY_YES = 1, BINARY_NO = 2 };

// One file inside an archive: its lower-cased name with '/' separators, its position in the
// central directory (to reopen it without a name search) and its HashKeyFileName, which
// rejects the other names of a bucket without touching their text.
struct vxPackEntry {
    vxStr name;
    uint64_t position = 0;
    int hashKey = -1;  // stays -1 for entries that are never found (unsafe or unread names)
};

// One entry of a pack on the search list, as FileIsInPAK's index of all packs holds it. Key
// and name text are copied here so that a lookup reads no entry record at all; both stay
// valid as long as the pack, whose entries never change after loading.
struct vxPackEntryRef {
    int hashKey;
    const char* name;
    vxPack* pack;
};

// What an "addon.conf" declares: the packs it needs and its maps, whose dictionaries it owns.
struct vxAddonInfo {
    vxAddonInfo() = default;
    vxAddonInfo(const vxAddonInfo&) = delete;
    vxAddonInfo& operator=(const vxAddonInfo&) = delete;
    ~vxAddonInfo() {
        for (int i = 0; i < mapDecls.Num(); i++) {
            delete mapDecls[i];
        }
    }

    vxList<int> depends;
    vxList<vxDict*> mapDecls;
};

// One loaded pk4, owned by the vxSearchPath that holds it.
class vxPack {
public:
    vxStr pakFilename;       // host path the archive was opened from
    void* handle = nullptr;  // the zip reader's handle (unzFile), open for the pack's life
    int checksum = 0;
    int numfiles = 0;
    int length = 0;
    bool referenced = false;
    int binary = BINARY_UNKNOWN;
    bool addon = false;
    bool addon_search = false;
    vxAddonInfo* addon_info = nullptr;
    int pureStatus = PURE_STATE_UNKNOWN;
    bool isNew = false;  // appended by AddZipFile
    // Entries by HashKeyFileName, sized to the entry count so that chains stay short; a
    // 1024-bucket table would hold ten names a bucket in a pack of ten thousand.
    vxHashIndex hashIndex;
    vxPackEntry* buildBuffer = nullptr;  // all entries, one allocation
    vxZipReaderPool* readers = nullptr;  // idle readers for opening entries; detached at free
};

// One game folder under one base folder, owned by its vxSearchPath.
struct vxGameDirectory {
    vxStr path;     // host base folder, taken from a path variable
    vxStr gamedir;  // "base", "korvath", ...
};

// One link of the search list: exactly one of pack and dir is set.
struct vxSearchPath {
    vxPack* pack = nullptr;
    vxGameDirectory* dir = nullptr;
    vxSearchPath* next = nullptr;
};

// One record of the directory cache: a host folder listing for one extension.
class vxDEntry : public vxList<vxStr> {
public:
    virtual ~vxDEntry() {}

    const vxStr& GetDirectory() const { return directory; }
    void SetDirectory(const char* dir) { directory = dir; }
    const vxStr& GetExtension() const { return extension; }
    void SetExtension(const char* ext) { extension = ext; }
    void Clear() {
        directory.Clear();
        extension.Clear();
        vxList<vxStr>::Clear();
    }

private:
    vxStr directory;
    vxStr extension;
};

class vxFileSystemLocal : public vxFileSystem {
public:
    vxFileSystemLocal();

    void Init() override;
    void Restart() override;
    void Shutdown(bool reloading) override;
    bool IsInitialized() const override { return searchPaths != nullptr; }
    bool PerformingCopyFiles() const override;
    vxModList* ListMods() override;
    void FreeModList(vxModList* modList) override;
    vxFileList* ListFiles(const char* relativePath, const char* extension, bool sort = false,
                          bool fullRelativePath = false, const char* gamedir = nullptr) override;
    vxFileList* ListFilesTree(const char* relativePath, const char* extension, bool sort = false,
                              const char* gamedir = nullptr) override;
    void FreeFileList(vxFileList* fileList) override;
    const char* OSPathToRelativePath(const char* OSPath) override;
    const char* RelativePathToOSPath(const char* relativePath, const char* basePath = "fs_devpath") override;
    const char* BuildOSPath(const char* base, const char* game, const char* relativePath) override;
    void CreateOSPath(const char* OSPath) override;
    bool FileIsInPAK(const char* relativePath) override;
    bool FileIsInDownloadedPak(const char* relativePath) override;
    void UpdatePureServerChecksums() override;
    fsPureReply_t SetPureServerChecksums(const int pureChecksums[MAX_PURE_PAKS],
                                         int missingChecksums[MAX_PURE_PAKS]) override;
    void GetPureServerChecksums(int checksums[MAX_PURE_PAKS]) override;
    void SetRestartChecksums(const int pureChecksums[MAX_PURE_PAKS]) override;
    const char* PureRestartFailure() const override { return pureRestartFailure.c_str(); }
    void ClearPureChecksums() override;
    int GetOSMask() override;
    int ReadFile(const char* relativePath, void** buffer, int* timestamp = nullptr) override;
    int ReadFileStart(const char* relativePath, void* buffer, int size, int* timestamp = nullptr) override;
    void FreeFile(void* buffer) override;
    int WriteFile(const char* relativePath, const void* buffer, int size,
                  const char* basePath = "fs_savepath") override;
    void RemoveFile(const char* relativePath) override;
    vxFile* OpenFileReadDefault(const char* relativePath, bool allowCopyFiles = true,
                                const char* gamedir = nullptr) override;
    vxFile* OpenFileWrite(const char* relativePath, const char* basePath = "fs_savepath") override;
    vxFile* OpenFileWriteInPlace(const char* relativePath, const char* basePath = "fs_savepath") override;
    vxFile* OpenFileAppend(const char* relativePath, bool sync = false, const char* basePath = "fs_basepath") override;
    vxFile* OpenFileByMode(const char* relativePath, fsMode_t mode) override;
    vxFile* OpenExplicitFileRead(const char* OSPath) override;
    vxFile* OpenExplicitFileWrite(const char* OSPath) override;
    void CloseFile(vxFile* f) override;
    void BackgroundDownload(vxBackgroundDownload* bgl) override;
    void ResetReadCount() override { readCount = 0; }
    int GetReadCount() override { return readCount; }
    void AddToReadCount(int count) override { readCount += count; }
    void FindGameLibrary(const char* basename, char fullPath[MAX_OSPATH]) override;
    void ClearDirCache() override;
    bool HasExpansionPak() override;
    bool RunningExpansion() override;
    bool CopyFile(const char* fromOSPath, const char* toOSPath) override;
    int ValidateDownloadPak(int checksum, char path[MAX_OSPATH]) override;
    vxFile* MakeTemporaryFile() override;
    int AddZipFile(const char* path) override;
    int PakChecksum(const char* OSPath) override;
    bool RenameFile(const char* fromOSPath, const char* toOSPath) override;
    void RemoveExplicitFile(const char* OSPath) override;
    findFile_t FindFile(const char* path, bool scheduleAddons = false) override;
    int GetNumMaps() override;
    const vxDict* GetMapDecl(int index) override;
    void FindMapScreenshot(const char* path, char* buf, int len) override;
    bool FilenameCompare(const char* s1, const char* s2) const override;
    void RemoveDirTree(const char* relativePath) override;
    void RemoveDir(const char* relativePath) override;
    void StartBackgroundDownloadThread() override;
    bool ReadGamePakChecksums() override;
    vxFile* OpenFileRead(const char* relativePath, int searchFlags = FS_SEARCH_FOLDERS | FS_SEARCH_ARCHIVES,
                         vxPack** foundInPak = nullptr, bool allowCopyFiles = true,
                         const char* gamedir = nullptr) override;

    // Copies an open file to a host path; false after a warning when it cannot be done whole.
    bool CopyFile(vxFile* src, const char* toOSPath);

    // Console command handlers.
    static void Dir_f(const vxCmdArgs& args);
    static void DirTree_f(const vxCmdArgs& args);
    static void Path_f(const vxCmdArgs& args);
    static void TouchFile_f(const vxCmdArgs& args);
    static void TouchFileList_f(const vxCmdArgs& args);
    static void ArgCompletion_DirFiles(const vxCmdArgs& args, void (*callback)(const char* s));

    // The search list's first entry; null while uninitialised. Tests read the order from it.
    const vxSearchPath* GetSearchPaths() const { return searchPaths; }

    enum { REPLACE_DONE, REPLACE_CANNOT_CREATE, REPLACE_CANNOT_WRITE, REPLACE_CANNOT_RENAME };
    // Replaces a host file whole through a temporary file beside it; REPLACE_DONE, or the step
    // that failed with errno set (the old file is then untouched).
    static int ReplaceHostFile(const char* hostPath, const void* data, int length, bool sync);
    // Creates a temporary file of a name no other writer uses beside a host path; its
    // descriptor (temporary names it), or -1 with errno set.
    static int CreateTemporaryBeside(const char* hostPath, vxStr& temporary);
    // Flushes, syncs and closes a temporary file's stream and renames it over the host path
    // when written and all that succeeded; else removes it. REPLACE_DONE or the failed step.
    static int FinishTemporary(FILE* stream, const char* temporary, const char* hostPath, bool written);
    // Whether a relative path that is about to be written or removed is safe: not empty, not
    // absolute, no drive or stream ':' and no ".." component.
    static bool IsSafeRelativePath(const char* relativePath);
    // Replaces every '/' and '\\' with the given character, in place.
    static void ReplaceSeparators(vxStr& path, char sep = '/');
    // Bucket of a name in a 1024-bucket archive table: the name up to its first dot.
    static int HashFileName(const char* fname);
    // Key of the packs' hash indexes: a hash of the whole name with HashFileName's folding,
    // so that names differing only in ASCII case or in '\\' against '/' share it.
    static int HashKeyFileName(const char* fname);
    // Sort order of pk4 and mod names: without case, ASCII letters only.
    static int CompareNamesNoCase(const vxStr* a, const vxStr* b);
    // Buckets of a hash index for that many names: a power of two, two buckets a name.
    static int PackHashSize(int entries);

private:
    // Whether a game folder value is one plain name: no separator, ':' or "..", no leading '.'
    // (the empty name, no game folder, is plain).
    static bool IsPlainFolderName(const char* name);
    // Puts a game-folder variable back to its default, with a warning, unless it is plain.
    static void KeepPlainGameFolder(vxCVar& variable, const char* defaultFolder);
    // Start-up steps.
    void Startup();
    void SetupGameDirectories(const char* gameName);
    void AddGameDirectory(const char* path, const char* dir);
    void RegisterCommands();
    void RemoveCommands();
    void FreeSearchList(vxSearchPath*& list);
    // Ends the program when the search list does not exist.
    void CheckInitialized() const;

    // pk4 archives (FileSystemPak.cpp; PackHoldsGameCode in FileSystemOpen.cpp).
    vxPack* LoadZipFile(const char* path);
    vxAddonInfo* ReadAddonDef(vxPack* pak, const vxPackEntry* entry);
    vxStr ModDescription(const char* mod);
    void FreePack(vxPack* pack);
    vxFile* ReadFileFromZip(vxPack* pak, const vxPackEntry* entry, const char* relativePath);
    // The entry a pack serves for a name (the latest of the central directory among equal
    // names), given the name's HashKeyFileName; null when it has none.
    const vxPackEntry* FindPackEntry(const vxPack* pak, const char* name, int hashKey) const;
    // Whether a stored entry name and a looked-up name are equal under FilenameCompare; a
    // stored name is lower case, so the byte comparison usually settles it.
    bool SamePackName(const char* stored, const char* name) const {
        return strcmp(stored, name) == 0 || !FilenameCompare(stored, name);
    }
    // Whether a pack holds a "binary.conf", as FS_BINARY_ONLY asks.
    bool PackHoldsGameCode(vxPack* pak) const;
    // FileIsInPAK's index of every pack on the search list, so that a lookup walks one bucket
    // however many packs there are. It is rebuilt when the packs on the list change.
    bool AllPacksIndexIsCurrent() const;
    void BuildAllPacksIndex();

    // Listings and the directory cache (FileSystemListing.cpp).
    void GetExtensionList(const char* extension, vxList<vxStr>& extensionList) const;
    int GetFileList(const char* relativePath, const vxList<vxStr>& extensions, vxList<vxStr>& list,
                    vxHashIndex& hashIndex, bool fullRelativePath, const char* gamedir = nullptr);
    int GetFileListTree(const char* relativePath, const vxList<vxStr>& extensions, vxList<vxStr>& list,
                        vxHashIndex& hashIndex, const char* gamedir = nullptr);
    int AddUnique(const char* name, vxList<vxStr>& list, vxHashIndex& hashIndex) const;
    int ListingHashSize() const;
    // Warns and returns true for a folder that a listing must not look into.
    static bool RefuseListing(const char* operation, const char* relativePath);
    int ListOSFiles(const char* directory, const char* extension, vxList<vxStr>& list);
    // The directory cache's listing of a host folder, listed now when it is not cached; null
    // when the folder cannot be read. Valid until the next listing or ClearDirCache.
    const vxList<vxStr>* CachedOSFiles(const char* directory, const char* extension);

    // The entry index (FileSystemPak.cpp) and the listings' pack and host walks
    // (FileSystemListing.cpp).
    // Reads the central directory into the pack's entries and the CRCs the checksum covers;
    // the number of entries read, fewer than the pack's count when a record is damaged.
    int IndexZipEntries(vxPack* pak, vxList<byte>& crcs);
    // Whether a pack may serve listings while a pure list is active.
    bool PackAllowedByPureList(vxPack* pak);
    // Lists the entries of one pack directly inside a folder.
    void AddPackEntries(const vxPack* pak, const char* relativePath, const vxList<vxStr>& extensions,
                        vxList<vxStr>& list, vxHashIndex& hashIndex, bool fullRelativePath) const;

    // ---- end of packs and listings

public:
    // Pure lists (FileSystemPure.cpp).
    int GetPackStatus(vxPack* pak);
    // The first pack of the search list with the checksum, then (with searchAddons) of the
    // addon list; null when none has it.
    vxPack* FindPackByChecksum(int checksum, bool searchAddons) const;
    vxPack* FindArchiveForFileChecksum(const char* relativePath, int checksum, bool reference);
    // The MD4 block checksum of a whole open file; 0 after a warning when it cannot be read.
    int GetFileChecksum(vxFile* file);
    // The packs a pure server lets serve files, in order.
    const vxList<vxPack*>& GetPureList() const { return serverPaks; }
    // Addon definitions (FileSystemAddon.cpp): a new record, or null after a lexer warning.
    static vxAddonInfo* ParseAddonDef(const char* buf, int len);
    void FollowAddonDependencies(vxPack* pak);
    // Background requests (FileSystemBackground.cpp). A CA file trusted besides the system's
    // store, for tests that serve HTTPS with a certificate of their own; null for none.
    static void SetDownloadCAFile(const char* path);
    static int BackgroundThread(void* parameter);
    // The first addon list entry; tests read it.
    const vxSearchPath* GetAddonPaths() const { return addonPaks; }

private:
    bool FileChecksum(vxFile* file, int& checksum);
    void ReadGamePakForOS(vxPack* pak, const vxPackEntry& entry);
    // Keeps the addon packs that are asked for on the search list, moves the others away.
    void SortAddonPaks();
    // Puts the packs of the restart checksum list in pure order.
    void OrderForPureRestart();

    // Opening (FileSystemOpen.cpp).
    // The path a read or listing looks up: one leading separator skipped; null for a path that
    // could leave the game folders (".." or "::" anywhere) or an empty one.
    static const char* ReadablePath(const char* relativePath);
    void NoteLoadFromFolder(const char* relativePath);
    // Whether a folder of the search list may serve the file at all: restrictions and the mod.
    bool FolderMayServe(const vxGameDirectory* dir, const char* relativePath, const char* gamedir) const;
    // Whether this run wrote the file into the save folder while pure: a conversion made from
    // what the pure archives hold, which pure mode may read back.
    bool WrittenWhilePure(const vxGameDirectory* dir, const char* relativePath) const;
    void NotePureWrite(const char* relativePath, const char* basePath);
    void NoteServedFromFolder(const vxGameDirectory* dir, const char* relativePath);
    // The length and time stamp of a file that ReadFile would read, -1 when there is none.
    int FindFileLength(const char* relativePath, int* timestamp);
    // True with the answers when the folder holds the file as named and it can be read.
    bool StatFromFolder(const vxGameDirectory* dir, const char* relativePath, int* length, int* timestamp);
    // The steps of OpenFileRead for one search-list entry; null to go on with the next one.
    vxFile* OpenFromFolder(const vxGameDirectory* dir, const char* relativePath, bool allowCopyFiles,
                           const char* gamedir);
    vxFile* OpenFromPack(vxPack* pak, const char* relativePath, int hashKey, int searchFlags);
    vxFile* OpenFromAddons(const char* relativePath, int hashKey, vxPack** foundInPak);
    // Opens a host file; with fs_caseSensitiveOS set a name not found as written is looked up
    // again without case, folder by folder. openedPath receives the path as opened.
    FILE* OpenOSFile(const char* fileName, const char* mode, vxStr* openedPath = nullptr);
    FILE* OpenOSFileCorrectName(vxStr& path, const char* mode);
    FILE* OpenOSFileWithoutCase(const char* fileName, const char* mode, vxStr* openedPath);
    // Rewrites the folders of a host path to the letter case found on disk; false when a
    // folder is missing in every case.
    bool CorrectFolderCase(vxStr& folder);
    // Warns and returns true when a relative path must not be written or removed.
    static bool RefuseUnsafePath(const char* operation, const char* relativePath);
    static int DirectFileLength(FILE* o);
    static bool FileAllowedFromDir(const char* path);
    vxFile_Permanent* MakePermanentFile(FILE* handle, const char* name, const char* fullPath, int mode, bool sync,
                                        int length) const;
    void CopyOpenedFile(const vxGameDirectory* dir, const char* relativePath, const vxStr& openedPath);

    // Writing (FileSystemWrite.cpp).
    // The base folder a write or remove under the named variable goes to.
    const char* WriteBaseFolder(const char* basePathVariable) const;
    // Whether the existing folders of a host path below a base folder stay inside it; false,
    // with a warning, when a symbolic link leads out.
    static bool StaysInsideFolder(const char* operation, const char* base, const char* hostPath);
    // The host path of a write under a base-path variable, with its folders created; empty,
    // after a warning, for a path that must not be written (unsafe, through a link).
    vxStr PrepareWritePath(const char* operation, const char* relativePath, const char* basePath);

    // Removing (FileSystemCopy.cpp).
    // RemoveDir and RemoveDirTree: a game folder below fs_devpath, else below fs_savepath.
    void RemoveGameFolder(const char* operation, const char* relativePath, int selector);
    void RemoveDirRecursive(const char* path, int selector);
    // Every name of a host folder except "." and ".."; -1 when it cannot be read.
    static int ListHostFolder(const char* folder, vxList<vxStr>& names);

    // Fields, in the order of the object's record.
    vxSearchPath* searchPaths;
    int readCount;
    int loadCount;
    int loadStack;
    vxStr gameFolder;
    vxSearchPath* addonPaks;
    vxDict mapDict;
    vxBackgroundDownload* backgroundDownloads;
    vxBackgroundDownload defaultBackgroundDownload;
    sysThreadInfo backgroundThread;
    std::atomic<bool> backgroundThreadExit;
    vxList<vxPack*> serverPaks;
    bool loadedFileFromDir;
    vxList<int> restartChecksums;
    vxStr pureRestartFailure;
    // "<game folder>/<relative path>" of the save folder's files this run wrote while pure, until
    // the pure lock or the file system goes.
    vxList<vxStr> pureWrites;
    vxList<int> addonChecksums;
    int restartGamePakChecksum;
    int gameDLLChecksum;
    int gamePakChecksum;
    int gamePakForOS[6];
    vxDEntry dir_cache[MAX_CACHED_DIRS];
    int dir_cache_index;
    int dir_cache_count;
    int d3xp;

    // FileIsInPAK's index of all packs: their entries, the packs in list order, and the
    // number of packs freed when it was built (a freed pack's address may come back).
    vxHashIndex allPacksIndex;
    vxList<vxPackEntryRef> allPacksEntries;
    vxList<const vxPack*> allPacksOrder;
    int allPacksFreedCount;
    int packsFreedCount;

    // Result buffers of the path conversions; the next call overwrites them.
    char osPathBuffer[MAX_OSPATH];
    char relativePathBuffer[MAX_OSPATH];
};

extern vxFileSystemLocal fileSystemLocal;

// The file system's console variables.
extern vxCVar fs_restrict;
extern vxCVar fs_debug;
extern vxCVar fs_copyfiles;
extern vxCVar fs_basepath;
extern vxCVar fs_configpath;
extern vxCVar fs_savepath;
extern vxCVar fs_cdpath;
extern vxCVar fs_devpath;
extern vxCVar fs_game;
extern vxCVar fs_game_base;
extern vxCVar fs_caseSensitiveOS;
extern vxCVar fs_searchAddons;

#endif
