// Opening and reading files: the search-list walk of OpenFileRead over folders and archives,
// whole-file reads with the journal of configuration files, host files opened by path, and the
// case-insensitive fall-back for case-sensitive hosts. The write side is FileSystemWrite.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "core/lib/Heap.h"
#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/EventLoop.h"
#include "framework/System.h"
#include "framework/files/FileSystemLocal.h"

namespace {

bool EndsWith(const char* text, int length, const char* ending) {
    const int n = static_cast<int>(strlen(ending));
    return length >= n && strcmp(text + length - n, ending) == 0;
}

// A configuration file has its first ".cfg" at the very end of its name: "my.cfg.bak" and
// "a.cfg.cfg" are not configuration files.
bool IsConfigFileName(const char* path) {
    const char* first = strstr(path, ".cfg");
    return first != nullptr && first[4] == '\0';
}

// Lengths are ints; a file that does not fit has none.
int LengthOfSize(long long size) { return (size < 0 || size > INT_MAX - 1) ? -1 : static_cast<int>(size); }

// Whether opening the stat'ed file for reading would be allowed. The owner's read bit answers
// without asking the host again in the usual case.
bool HostFileReadable(const char* path, const struct stat& st) {
    static const uid_t self = geteuid();
    if (st.st_uid == self && (st.st_mode & S_IRUSR)) {
        return true;
    }
    return faccessat(AT_FDCWD, path, R_OK, AT_EACCESS) == 0;
}

}  // namespace

bool vxFileSystemLocal::RefuseUnsafePath(const char* operation, const char* relativePath) {
    if (IsSafeRelativePath(relativePath)) {
        return false;
    }
    common->Warning("vxFileSystemLocal::%s: refused path '%s'", operation, relativePath ? relativePath : "");
    return true;
}

// For a regular file the host's size is the end; seeking there would also make the C library
// read ahead only to learn it. The stream has written nothing yet, so the size is whole.
int vxFileSystemLocal::DirectFileLength(FILE* o) {
    struct stat st;
    if (fstat(fileno(o), &st) == 0 && S_ISREG(st.st_mode)) {
        return LengthOfSize(st.st_size);
    }
    const long position = ftell(o);
    fseek(o, 0, SEEK_END);
    const long end = ftell(o);
    fseek(o, position, SEEK_SET);
    // Lengths are ints; a file that does not fit (or a stream without a length) has none.
    return (end < 0 || end > INT_MAX - 1) ? -1 : static_cast<int>(end);
}

bool vxFileSystemLocal::FileAllowedFromDir(const char* path) {
    const int length = static_cast<int>(strlen(path));
    if (EndsWith(path, length, ".cfg") || EndsWith(path, length, ".dat") || EndsWith(path, length, ".dll") ||
        EndsWith(path, length, ".so") || (length > 6 && EndsWith(path, length, ".dylib")) ||
        (length > 10 && EndsWith(path, length, ".scriptcfg"))) {
        return true;
    }
    if (strncmp(path, "savegames", 9) == 0 &&
        (EndsWith(path, length, ".tga") || EndsWith(path, length, ".txt") || EndsWith(path, length, ".save"))) {
        return true;
    }
    if ((strncmp(path, "screenshots", 11) == 0 || strncmp(path, "maps/game", 9) == 0 ||
         strncmp(path, "guis/assets/splash/addon", 24) == 0) &&
        EndsWith(path, length, ".tga")) {
        return true;
    }
    return false;
}

vxFile_Permanent* vxFileSystemLocal::MakePermanentFile(FILE* handle, const char* name, const char* fullPath, int mode,
                                                       bool sync, int length) const {
    vxFile_Permanent* f = new vxFile_Permanent;
    f->Attach(handle, name, fullPath, mode, length, sync);
    return f;
}

// Listings come from the directory cache: every lookup that misses a folder of the search
// list comes here, and listing host folders each time would cost more than the lookup.
bool vxFileSystemLocal::CorrectFolderCase(vxStr& folder) {
    if (folder.Length() == 0 || Sys_GetPathType(folder.c_str()) == PATHTYPE_FOLDER) {
        return folder.Length() != 0;
    }
    const int slash = folder.Last('/');
    if (slash <= 0) {
        return false;
    }
    vxStr parent = folder.Mid(0, slash);
    const vxList<vxStr>* names = CachedOSFiles(parent.c_str(), "/");
    if (!names) {
        if (!CorrectFolderCase(parent)) {
            return false;
        }
        names = CachedOSFiles(parent.c_str(), "/");
    }
    const char* wanted = folder.c_str() + slash + 1;
    for (int i = 0; names && i < names->Num(); i++) {
        if (vxStr::CompareNoCase((*names)[i].c_str(), wanted) != 0) {
            continue;
        }
        vxStr candidate = parent;
        candidate += "/";
        candidate += (*names)[i].c_str();
        if (Sys_GetPathType(candidate.c_str()) == PATHTYPE_FOLDER) {
            folder = candidate;
            return true;
        }
    }
    return false;
}

FILE* vxFileSystemLocal::OpenOSFileWithoutCase(const char* fileName, const char* mode, vxStr* openedPath) {
    vxStr folder = fileName;
    const int slash = folder.Last('/');
    if (slash <= 0) {
        return nullptr;
    }
    vxStr wanted = folder.Mid(slash + 1, folder.Length() - slash - 1);
    folder.Truncate(slash);
    if (!CorrectFolderCase(folder)) {
        return nullptr;
    }
    const vxList<vxStr>* names = CachedOSFiles(folder.c_str(), "");
    for (int i = 0; names && i < names->Num(); i++) {
        if (vxStr::CompareNoCase((*names)[i].c_str(), wanted.c_str()) != 0) {
            continue;
        }
        vxStr candidate = folder;
        candidate += "/";
        candidate += (*names)[i].c_str();
        if (Sys_GetPathType(candidate.c_str()) != PATHTYPE_FILE) {
            continue;
        }
        FILE* fp = fopen(candidate.c_str(), mode);
        if (!fp) {
            common->Warning("vxFileSystemLocal::OpenFileRead: fs_caseSensitiveOS 1 could not open %s",
                            candidate.c_str());
            // A warning may reach a log file whose opening empties the directory cache.
            names = CachedOSFiles(folder.c_str(), "");
            continue;
        }
        if (fs_debug.GetInteger()) {
            common->Printf("vxFileSystemLocal::OpenFileRead: changed %s to %s\n", fileName, candidate.c_str());
        }
        if (openedPath) {
            *openedPath = candidate;
        }
        return fp;
    }
    return nullptr;
}

FILE* vxFileSystemLocal::OpenOSFile(const char* fileName, const char* mode, vxStr* openedPath) {
    const int type = Sys_GetPathType(fileName);
    if (type != PATHTYPE_NONE && type != PATHTYPE_FILE) {
        return nullptr;
    }
    // A read of a path the host does not know cannot succeed as written.
    FILE* fp = (type == PATHTYPE_NONE && mode[0] == 'r') ? nullptr : fopen(fileName, mode);
    if (fp) {
        if (openedPath) {
            *openedPath = fileName;
        }
        return fp;
    }
    if (fs_caseSensitiveOS.GetBool()) {
        return OpenOSFileWithoutCase(fileName, mode, openedPath);
    }
    return nullptr;
}

FILE* vxFileSystemLocal::OpenOSFileCorrectName(vxStr& path, const char* mode) {
    vxStr opened;
    FILE* fp = OpenOSFile(path.c_str(), mode, &opened);
    if (fp) {
        path = opened;
    }
    return fp;
}

// The game-code state is looked up once per pack and kept.
bool vxFileSystemLocal::PackHoldsGameCode(vxPack* pak) const {
    if (pak->binary == BINARY_UNKNOWN) {
        pak->binary = FindPackEntry(pak, "binary.conf", HashKeyFileName("binary.conf")) ? BINARY_YES : BINARY_NO;
    }
    return pak->binary == BINARY_YES;
}

// Skips one leading separator; null when the path is one that reads refuse (a ".." or "::"
// anywhere, or nothing left).
const char* vxFileSystemLocal::ReadablePath(const char* relativePath) {
    if (relativePath[0] == '/' || relativePath[0] == '\\' || relativePath[0] == ':') {
        relativePath++;
    }
    if (strstr(relativePath, "..") || strstr(relativePath, "::") || !relativePath[0]) {
        return nullptr;
    }
    return relativePath;
}

// The first file served from a folder that a pure server would not allow ends the chance of
// switching to pure mode without a restart.
void vxFileSystemLocal::NoteLoadFromFolder(const char* relativePath) {
    if (loadedFileFromDir || FileAllowedFromDir(relativePath)) {
        return;
    }
    if (restartChecksums.Num()) {
        common->FatalError(
            "'%s' loaded from directory: Failed to restart with pure mode restrictions for server connect",
            relativePath);
    }
    common->DeveloperPrintf("filesystem: switching to pure mode will require a restart. '%s' loaded from directory.\n",
                            relativePath);
    loadedFileFromDir = true;
}

bool vxFileSystemLocal::FolderMayServe(const vxGameDirectory* dir, const char* relativePath,
                                       const char* gamedir) const {
    if ((fs_restrict.GetBool() || serverPaks.Num()) && !FileAllowedFromDir(relativePath) &&
        !WrittenWhilePure(dir, relativePath)) {
        return false;
    }
    return !(gamedir && gamedir[0] && dir->gamedir != gamedir);
}

static bool HoldsName(const vxList<vxStr>& names, const vxStr& name) {
    for (int i = 0; i < names.Num(); i++) {
        if (names[i] == name) {
            return true;
        }
    }
    return false;
}

bool vxFileSystemLocal::WrittenWhilePure(const vxGameDirectory* dir, const char* relativePath) const {
    if (!serverPaks.Num() || pureWrites.Num() == 0 || dir->path != fs_savepath.GetString()) {
        return false;
    }
    vxStr name = dir->gamedir;
    name.AppendPath(relativePath);
    return HoldsName(pureWrites, name);
}

void vxFileSystemLocal::NotePureWrite(const char* relativePath, const char* basePath) {
    if (!serverPaks.Num() || vxStr::Compare(WriteBaseFolder(basePath), fs_savepath.GetString()) != 0) {
        return;
    }
    vxStr name = gameFolder;
    name.AppendPath(relativePath);
    if (!HoldsName(pureWrites, name)) {
        pureWrites.Append(name);
    }
}

void vxFileSystemLocal::NoteServedFromFolder(const vxGameDirectory* dir, const char* relativePath) {
    if (fs_debug.GetInteger()) {
        common->Printf("vxFileSystem::OpenFileRead: %s (found in '%s/%s')\n", relativePath, dir->path.c_str(),
                       dir->gamedir.c_str());
    }
    // What this run wrote while pure came from the pure archives: no reason for a restart.
    if (!WrittenWhilePure(dir, relativePath)) {
        NoteLoadFromFolder(relativePath);
    }
}

vxFile* vxFileSystemLocal::OpenFromFolder(const vxGameDirectory* dir, const char* relativePath, bool allowCopyFiles,
                                          const char* gamedir) {
    if (!FolderMayServe(dir, relativePath, gamedir)) {
        return nullptr;
    }
    vxStr netpath = BuildOSPath(dir->path.c_str(), dir->gamedir.c_str(), relativePath);
    FILE* fp = OpenOSFileCorrectName(netpath, "rb");
    if (!fp) {
        return nullptr;
    }
    vxFile_Permanent* file =
        MakePermanentFile(fp, relativePath, netpath.c_str(), FILE_MODE_READ, false, DirectFileLength(fp));
    NoteServedFromFolder(dir, relativePath);
    if (allowCopyFiles && fs_copyfiles.GetInteger()) {
        CopyOpenedFile(dir, relativePath, netpath);
    }
    return file;
}

vxFile* vxFileSystemLocal::OpenFromPack(vxPack* pak, const char* relativePath, int hashKey, int searchFlags) {
    if (pak->hashIndex.First(hashKey) == -1 || !PackAllowedByPureList(pak)) {
        return nullptr;
    }
    if ((searchFlags & FS_BINARY_ONLY) && !PackHoldsGameCode(pak)) {
        return nullptr;
    }
    const vxPackEntry* entry = FindPackEntry(pak, relativePath, hashKey);
    if (!entry) {
        return nullptr;
    }
    // A damaged or lying entry has been reported; a good copy further down may still serve.
    vxFile* file = ReadFileFromZip(pak, entry, relativePath);
    if (!file) {
        return nullptr;
    }
    if (!pak->referenced && !(searchFlags & FS_NO_REFERENCE)) {
        if (fs_debug.GetInteger()) {
            common->Printf("vxFileSystem::OpenFileRead: %s -> adding %s to referenced paks\n", relativePath,
                           pak->pakFilename.c_str());
        }
        pak->referenced = true;
    }
    if (fs_debug.GetInteger()) {
        common->Printf("vxFileSystem::OpenFileRead: %s (found in '%s')\n", relativePath, pak->pakFilename.c_str());
    }
    return file;
}

// Addon packs held back from the search list serve without the pure check, the binary filter
// or the referenced mark.
vxFile* vxFileSystemLocal::OpenFromAddons(const char* relativePath, int hashKey, vxPack** foundInPak) {
    for (vxSearchPath* search = addonPaks; search; search = search->next) {
        vxPack* pak = search->pack;
        const vxPackEntry* entry = FindPackEntry(pak, relativePath, hashKey);
        vxFile* file = entry ? ReadFileFromZip(pak, entry, relativePath) : nullptr;
        if (!file) {
            continue;
        }
        if (foundInPak) {
            *foundInPak = pak;
        }
        if (fs_debug.GetInteger()) {
            common->Printf("vxFileSystem::OpenFileRead: %s (found in addon pk4 '%s')\n", relativePath,
                           pak->pakFilename.c_str());
        }
        return file;
    }
    return nullptr;
}

vxFile* vxFileSystemLocal::OpenFileRead(const char* relativePath, int searchFlags, vxPack** foundInPak,
                                        bool allowCopyFiles, const char* gamedir) {
    CheckInitialized();
    if (!relativePath) {
        common->FatalError("vxFileSystemLocal::OpenFileRead: NULL 'relativePath' parameter passed\n");
    }
    if (foundInPak) {
        *foundInPak = nullptr;
    }
    relativePath = ReadablePath(relativePath);
    if (!relativePath) {
        return nullptr;
    }
    const int hashKey = HashKeyFileName(relativePath);
    for (vxSearchPath* search = searchPaths; search; search = search->next) {
        vxFile* file = nullptr;
        if (search->dir && (searchFlags & FS_SEARCH_FOLDERS)) {
            file = OpenFromFolder(search->dir, relativePath, allowCopyFiles, gamedir);
        } else if (search->pack && (searchFlags & FS_SEARCH_ARCHIVES)) {
            file = OpenFromPack(search->pack, relativePath, hashKey, searchFlags);
            if (file && foundInPak) {
                *foundInPak = search->pack;
            }
        }
        if (file) {
            return file;
        }
    }
    if (searchFlags & FS_SEARCH_ADDONS) {
        vxFile* file = OpenFromAddons(relativePath, hashKey, foundInPak);
        if (file) {
            return file;
        }
    }
    if (fs_debug.GetInteger()) {
        common->Printf("Can't find %s\n", relativePath);
    }
    return nullptr;
}

// The "fs_copyfiles" mirroring of a file just served from a folder into the save folder.
void vxFileSystemLocal::CopyOpenedFile(const vxGameDirectory* dir, const char* relativePath, const vxStr& openedPath) {
    vxStr mirror = BuildOSPath(fs_savepath.GetString(), dir->gamedir.c_str(), relativePath);
    vxStr onDiskName = openedPath;
    onDiskName.StripPath();
    mirror.StripFilename();
    mirror += "/";
    mirror += onDiskName.c_str();
    // The mirror is a write below the save folder like any other.
    if (!StaysInsideFolder("OpenFileRead", fs_savepath.GetString(), mirror.c_str())) {
        return;
    }

    const bool fromCD = dir->path == fs_cdpath.GetString();
    const bool fromBase = dir->path == fs_basepath.GetString();
    const bool fromSave = dir->path == fs_savepath.GetString();
    switch (fs_copyfiles.GetInteger()) {
        case 1:
            if (fromCD)
                CopyFile(openedPath.c_str(), mirror.c_str());
            break;
        case 2:
            if (fromCD) {
                CopyFile(openedPath.c_str(), mirror.c_str());
            } else if (fromSave || fromBase) {
                vxStr cdPath = BuildOSPath(fs_cdpath.GetString(), dir->gamedir.c_str(), relativePath);
                FILE* cdFile = OpenOSFile(cdPath.c_str(), "r");
                FILE* mirrorFile = cdFile ? OpenOSFile(mirror.c_str(), "r") : nullptr;
                const bool newer = mirrorFile && Sys_FileTimeStamp(cdFile) > Sys_FileTimeStamp(mirrorFile);
                if (cdFile)
                    fclose(cdFile);
                if (mirrorFile)
                    fclose(mirrorFile);
                if (newer)
                    CopyFile(cdPath.c_str(), mirror.c_str());
            }
            break;
        case 3:
            if (fromCD || fromBase)
                CopyFile(openedPath.c_str(), mirror.c_str());
            break;
        case 4:
            if (fromCD && !fromBase)
                CopyFile(openedPath.c_str(), mirror.c_str());
            break;
        default: break;
    }
}

vxFile* vxFileSystemLocal::OpenFileReadDefault(const char* relativePath, bool allowCopyFiles, const char* gamedir) {
    return OpenFileRead(relativePath, FS_SEARCH_FOLDERS | FS_SEARCH_ARCHIVES, nullptr, allowCopyFiles, gamedir);
}

int vxFileSystemLocal::ReadFile(const char* relativePath, void** buffer, int* timestamp) {
    CheckInitialized();
    if (!relativePath || !relativePath[0]) {
        common->FatalError("vxFileSystemLocal::ReadFile with empty name\n");
    }
    if (timestamp) {
        *timestamp = -1;
    }
    if (buffer) {
        *buffer = nullptr;
    }
    // Configuration files go through the journal: recorded as they are read, and replayed from
    // the journal instead of the disk.
    const bool journaled = eventLoop && buffer && IsConfigFileName(relativePath);
    if (journaled && eventLoop->JournalLevel() == 2) {
        return eventLoop->ReadJournalData(relativePath, buffer);
    }
    // A failed read is recorded too, or replay would hand this file's record to the next one.
    const bool recording = journaled && eventLoop->JournalLevel() == 1;
    auto failed = [&]() {
        if (recording) {
            eventLoop->WriteJournalData(relativePath, nullptr, -1);
        }
        return -1;
    };
    if (!buffer) {
        return FindFileLength(relativePath, timestamp);
    }
    vxFile* f = OpenFileReadDefault(relativePath, true, nullptr);
    if (!f) {
        return failed();
    }
    const int length = f->Length();
    if (timestamp) {
        *timestamp = f->Timestamp();
    }
    // The block holds a terminator too: the sum is taken in 64 bits.
    if (length < 0 || static_cast<int64_t>(length) + 1 > INT_MAX) {
        common->Warning("vxFileSystemLocal::ReadFile: %s is too large to read whole", relativePath);
        CloseFile(f);
        return failed();
    }
    // Every byte is overwritten or the read fails, so the block needs no clearing. A whole
    // file is read, used and freed: a large one gets pages of its own.
    char* data = static_cast<char*>(Mem_AllocPages(length + 1));
    const int got = f->Read(data, length);
    CloseFile(f);
    if (got != length) {
        common->Warning("vxFileSystemLocal::ReadFile: short read of %s (%d of %d bytes)", relativePath, got, length);
        Mem_Free(data);
        return failed();
    }
    data[length] = '\0';
    if (recording) {
        eventLoop->WriteJournalData(relativePath, data, length);
    }
    loadCount++;
    loadStack++;
    *buffer = data;
    return length;
}

// Only the bytes asked for are read: opening a file of a folder reads nothing yet, and one in
// an archive inflates no further than asked.
int vxFileSystemLocal::ReadFileStart(const char* relativePath, void* buffer, int size, int* timestamp) {
    CheckInitialized();
    // An empty name fails as ReadFile fails it; configuration files go through the journal whole.
    if (!relativePath || !relativePath[0] || (eventLoop && IsConfigFileName(relativePath))) {
        return vxFileSystem::ReadFileStart(relativePath, buffer, size, timestamp);
    }
    VX_ASSERT(size >= 0);
    if (timestamp) {
        *timestamp = -1;
    }
    vxFile* f = OpenFileReadDefault(relativePath, true, nullptr);
    if (!f) {
        return -1;
    }
    const int length = f->Length();
    if (timestamp) {
        *timestamp = f->Timestamp();
    }
    if (length < 0) {
        CloseFile(f);
        return -1;
    }
    const int wanted = length < size ? length : size;
    const int got = f->Read(buffer, wanted);
    CloseFile(f);
    if (got != wanted) {
        common->Warning("vxFileSystemLocal::ReadFileStart: short read of %s (%d of %d bytes)", relativePath, got,
                        wanted);
        return -1;
    }
    return got;
}

bool vxFileSystemLocal::StatFromFolder(const vxGameDirectory* dir, const char* relativePath, int* length,
                                       int* timestamp) {
    if (!FolderMayServe(dir, relativePath, nullptr)) {
        return false;
    }
    const vxStr netpath = BuildOSPath(dir->path.c_str(), dir->gamedir.c_str(), relativePath);
    struct stat st;
    if (stat(netpath.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !HostFileReadable(netpath.c_str(), st)) {
        return false;
    }
    *length = LengthOfSize(st.st_size);
    if (timestamp) {
        *timestamp = static_cast<int>(st.st_mtime);
    }
    NoteServedFromFolder(dir, relativePath);
    return true;
}

// The answers of OpenFileRead's file without reading it. A file found in a folder as named
// answers from one stat; one that may need its name's case corrected, or that lies in an
// archive, is opened as a read would open it.
int vxFileSystemLocal::FindFileLength(const char* relativePath, int* timestamp) {
    relativePath = ReadablePath(relativePath);
    if (!relativePath) {
        return -1;
    }
    const int hashKey = HashKeyFileName(relativePath);
    for (vxSearchPath* search = searchPaths; search; search = search->next) {
        vxFile* file = nullptr;
        if (search->dir) {
            int length = -1;
            if (StatFromFolder(search->dir, relativePath, &length, timestamp)) {
                return length;
            }
            if (fs_caseSensitiveOS.GetBool()) {
                file = OpenFromFolder(search->dir, relativePath, false, nullptr);
            }
        } else if (search->pack) {
            file = OpenFromPack(search->pack, relativePath, hashKey, FS_SEARCH_FOLDERS | FS_SEARCH_ARCHIVES);
        }
        if (file) {
            const int length = file->Length();
            if (timestamp) {
                *timestamp = file->Timestamp();
            }
            CloseFile(file);
            return length;
        }
    }
    if (fs_debug.GetInteger()) {
        common->Printf("Can't find %s\n", relativePath);
    }
    return -1;
}

void vxFileSystemLocal::FreeFile(void* buffer) {
    CheckInitialized();
    if (!buffer) {
        common->FatalError("vxFileSystemLocal::FreeFile( NULL )");
    }
    loadStack--;
    Mem_Free(buffer);
}

vxFile* vxFileSystemLocal::OpenExplicitFileRead(const char* OSPath) {
    CheckInitialized();
    if (fs_debug.GetInteger()) {
        common->Printf("vxFileSystem::OpenExplicitFileRead: %s\n", OSPath);
    }
    common->DeveloperPrintf("vxFileSystem::OpenExplicitFileRead - reading from: %s\n", OSPath);
    FILE* fp = OpenOSFile(OSPath, "rb");
    if (!fp) {
        return nullptr;
    }
    return MakePermanentFile(fp, OSPath, OSPath, FILE_MODE_READ, false, DirectFileLength(fp));
}

vxFile* vxFileSystemLocal::OpenFileByMode(const char* relativePath, fsMode_t mode) {
    switch (mode) {
        case FS_READ: return OpenFileRead(relativePath, FS_SEARCH_FOLDERS | FS_SEARCH_ARCHIVES, nullptr, true, nullptr);
        case FS_WRITE: return OpenFileWrite(relativePath, "fs_savepath");
        case FS_APPEND: return OpenFileAppend(relativePath, true, "fs_basepath");
    }
    common->FatalError("vxFileSystemLocal::OpenFileByMode: bad mode");
    return nullptr;
}

void vxFileSystemLocal::CloseFile(vxFile* f) {
    CheckInitialized();
    delete f;
}

findFile_t vxFileSystemLocal::FindFile(const char* path, bool scheduleAddons) {
    vxPack* pak = nullptr;
    vxFile* f = OpenFileRead(path, FS_SEARCH_FOLDERS | FS_SEARCH_ARCHIVES | FS_SEARCH_ADDONS, &pak, true, nullptr);
    if (!f) {
        return FIND_NONE;
    }
    CloseFile(f);
    if (!pak) {
        return FIND_FOUND;
    }
    if (scheduleAddons && pak->addon) {
        bool listed = false;
        for (int i = 0; i < addonChecksums.Num(); i++) {
            listed = listed || addonChecksums[i] == pak->checksum;
        }
        if (!listed) {
            addonChecksums.Append(pak->checksum);
        }
    }
    return (pak->addon && !pak->addon_search) ? FIND_IN_ADDON : FIND_FOUND;
}

bool vxFileSystemLocal::FileIsInDownloadedPak(const char* relativePath) {
    vxPack* pak = nullptr;
    vxFile* f =
        OpenFileRead(relativePath, FS_SEARCH_FOLDERS | FS_SEARCH_ARCHIVES | FS_NO_REFERENCE, &pak, false, nullptr);
    if (!f) {
        return false;
    }
    CloseFile(f);
    return pak && pak->isNew;
}

bool vxFileSystemLocal::FileIsInPAK(const char* relativePath) {
    CheckInitialized();
    if (!relativePath) {
        common->FatalError("vxFileSystemLocal::FileIsInPAK: NULL 'relativePath' parameter passed\n");
    }
    relativePath = ReadablePath(relativePath);
    if (!relativePath) {
        return false;
    }
    // The answer does not depend on which pack holds the file, so one index of all packs
    // serves instead of a walk along the search list.
    if (!AllPacksIndexIsCurrent()) {
        BuildAllPacksIndex();
    }
    const int hashKey = HashKeyFileName(relativePath);
    for (int i = allPacksIndex.First(hashKey); i != -1; i = allPacksIndex.Next(i)) {
        const vxPackEntryRef& ref = allPacksEntries[i];
        if (ref.hashKey == hashKey && SamePackName(ref.name, relativePath) && PackAllowedByPureList(ref.pack)) {
            return true;
        }
    }
    return false;
}
