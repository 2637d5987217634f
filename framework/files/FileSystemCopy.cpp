// Copying, renaming and removing host files, removing files and folder trees under the writable
// folders, anonymous temporary files and the release of file lists. A copy is written beside its destination and
// renamed into place, so a failed copy leaves no partial file and keeps an older destination.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

#include "core/lib/Heap.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/FileSystemLocal.h"

namespace {

// Removal selections of RemoveDirRecursive.
const int REMOVE_FILES = 2;
const int REMOVE_FOLDERS = 4;

// Writes the block beside the destination, then renames it over the destination.
bool WriteCopy(const char* data, int length, const char* toOSPath) {
    switch (vxFileSystemLocal::ReplaceHostFile(toOSPath, data, length, false)) {
        case vxFileSystemLocal::REPLACE_DONE: return true;
        case vxFileSystemLocal::REPLACE_CANNOT_CREATE:
            common->Printf("could not create destination file\n");
            return false;
        case vxFileSystemLocal::REPLACE_CANNOT_WRITE:
            common->Warning("short write in vxFileSystemLocal::CopyFile(): %s", toOSPath);
            return false;
        default:
            common->Warning("vxFileSystemLocal::CopyFile: could not replace %s: %s", toOSPath, strerror(errno));
            return false;
    }
}

// lstat's view: symbolic links are reported as links, never followed.
bool IsRealFolder(const char* path) {
    struct stat info;
    return lstat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

vxStr JoinHostPath(const char* folder, const char* name) {
    vxStr path = folder;
    path.StripTrailing('/');
    path.StripTrailing('\\');
    path += "/";
    path += name;
    vxFileSystemLocal::ReplaceSeparators(path, '/');
    return path;
}

}  // namespace

bool vxFileSystemLocal::PerformingCopyFiles() const { return fs_copyfiles.GetInteger() > 0; }

bool vxFileSystemLocal::CopyFile(const char* fromOSPath, const char* toOSPath) {
    common->Printf("copy %s to %s\n", fromOSPath, toOSPath);
    FILE* f = OpenOSFile(fromOSPath, "rb");
    if (!f) {
        return false;
    }
    const int length = DirectFileLength(f);
    if (length < 0) {
        common->Warning("vxFileSystemLocal::CopyFile: %s is too large to copy", fromOSPath);
        fclose(f);
        return false;
    }
    char* data = static_cast<char*>(Mem_Alloc(length + 1));
    const size_t got = fread(data, 1, static_cast<size_t>(length), f);
    fclose(f);
    if (got != static_cast<size_t>(length)) {
        common->Warning("short read in vxFileSystemLocal::CopyFile(): %s", fromOSPath);
        Mem_Free(data);
        return false;
    }
    CreateOSPath(toOSPath);
    const bool copied = WriteCopy(data, length, toOSPath);
    Mem_Free(data);
    return copied;
}

bool vxFileSystemLocal::CopyFile(vxFile* src, const char* toOSPath) {
    common->Printf("copy %s to %s\n", src->GetName(), toOSPath);
    src->Seek(0, SEEK_FROM_END);
    const int length = src->Tell();
    src->Seek(0, SEEK_FROM_START);
    // The block holds a terminator too: the sum is taken in 64 bits.
    if (length < 0 || static_cast<int64_t>(length) + 1 > INT_MAX) {
        common->Warning("Short read in vxFileSystemLocal::CopyFile(): %s", src->GetName());
        return false;
    }
    char* data = static_cast<char*>(Mem_Alloc(length + 1));
    if (src->Read(data, length) != length) {
        common->Warning("Short read in vxFileSystemLocal::CopyFile(): %s", src->GetName());
        Mem_Free(data);
        return false;
    }
    CreateOSPath(toOSPath);
    const bool copied = WriteCopy(data, length, toOSPath);
    Mem_Free(data);
    return copied;
}

vxFile* vxFileSystemLocal::MakeTemporaryFile() {
    FILE* f = tmpfile();
    if (!f) {
        common->Warning("vxFileSystem::MakeTemporaryFile failed: %s", strerror(errno));
        return nullptr;
    }
    return MakePermanentFile(f, "<tempfile>", "<tempfile>", FILE_MODE_READ | FILE_MODE_WRITE, false, 0);
}

// Never replaces: a file that appears at the destination meanwhile stays as it is.
bool vxFileSystemLocal::RenameFile(const char* fromOSPath, const char* toOSPath) {
    if (renameat2(AT_FDCWD, fromOSPath, AT_FDCWD, toOSPath, RENAME_NOREPLACE) == 0) {
        ClearDirCache();
        return true;
    }
    // Folders whose file system cannot rename without replacing: a hard link cannot replace.
    bool moved = false;
    if (errno == EINVAL || errno == ENOSYS) {
        moved = link(fromOSPath, toOSPath) == 0 && unlink(fromOSPath) == 0;
    }
    if (!moved) {
        common->Warning("vxFileSystem::RenameFile: %s to %s: %s", fromOSPath, toOSPath, strerror(errno));
        return false;
    }
    ClearDirCache();
    return true;
}

void vxFileSystemLocal::RemoveExplicitFile(const char* OSPath) {
    if (unlink(OSPath) != 0 && errno != ENOENT) {
        common->Warning("vxFileSystem::RemoveExplicitFile: %s: %s", OSPath, strerror(errno));
    }
    ClearDirCache();
}

void vxFileSystemLocal::RemoveFile(const char* relativePath) {
    if (RefuseUnsafePath("RemoveFile", relativePath)) {
        return;
    }
    // A folder on the way that links elsewhere would make this remove a file outside.
    if (fs_devpath.GetString()[0]) {
        vxStr path = BuildOSPath(fs_devpath.GetString(), gameFolder.c_str(), relativePath);
        if (!IsRealFolder(path.c_str()) && StaysInsideFolder("RemoveFile", fs_devpath.GetString(), path.c_str())) {
            unlink(path.c_str());
        }
    }
    vxStr path = BuildOSPath(fs_savepath.GetString(), gameFolder.c_str(), relativePath);
    if (!IsRealFolder(path.c_str()) && StaysInsideFolder("RemoveFile", fs_savepath.GetString(), path.c_str())) {
        unlink(path.c_str());
    }
    ClearDirCache();
}

void vxFileSystemLocal::RemoveDir(const char* relativePath) { RemoveGameFolder("RemoveDir", relativePath, 0); }

void vxFileSystemLocal::RemoveDirTree(const char* relativePath) { RemoveGameFolder("RemoveDirTree", relativePath, 2); }

void vxFileSystemLocal::RemoveGameFolder(const char* operation, const char* relativePath, int selector) {
    if (!relativePath || !relativePath[0] || vxStr::Compare(relativePath, "/") == 0) {
        return;
    }
    if (RefuseUnsafePath(operation, relativePath)) {
        return;
    }
    const char* base = fs_devpath.GetString()[0] ? fs_devpath.GetString() : fs_savepath.GetString();
    vxStr path = BuildOSPath(base, gameFolder.c_str(), relativePath);
    if (!StaysInsideFolder(operation, base, path.c_str())) {
        return;
    }
    RemoveDirRecursive(path.c_str(), selector);
    ClearDirCache();
}

// Selector 0 removes files and folders, 1 files only, 2 folders only (folders that still hold
// files stay). A symbolic link counts as a file: the link goes, never what it points to.
void vxFileSystemLocal::RemoveDirRecursive(const char* path, int selector) {
    const int selected = selector == 0 ? (REMOVE_FILES | REMOVE_FOLDERS) : (1 << selector);
    struct stat info;
    if (lstat(path, &info) != 0) {
        return;
    }
    if (!S_ISDIR(info.st_mode)) {
        if (selected & REMOVE_FILES) {
            Sys_Printf("Remove file: %s\n", path);
            unlink(path);
        }
        return;
    }
    vxList<vxStr> names;
    ListHostFolder(path, names);
    // Which names are folders is settled before any is removed: a removed sub-folder is no
    // file to remove afterwards.
    vxList<bool> isFolder;
    for (int i = 0; i < names.Num(); i++) {
        isFolder.Append(IsRealFolder(JoinHostPath(path, names[i].c_str()).c_str()));
    }
    for (int i = 0; i < names.Num(); i++) {
        if (isFolder[i]) {
            RemoveDirRecursive(JoinHostPath(path, names[i].c_str()).c_str(), selector);
        }
    }
    if (selected & REMOVE_FILES) {
        for (int i = 0; i < names.Num(); i++) {
            vxStr child = JoinHostPath(path, names[i].c_str());
            if (!isFolder[i]) {
                Sys_Printf("Remove file: %s\n", child.c_str());
                unlink(child.c_str());
            }
        }
    }
    if (selected & REMOVE_FOLDERS) {
        Sys_Printf("Remove dir: %s\n", path);
        rmdir(path);
    }
}

int vxFileSystemLocal::ListHostFolder(const char* folder, vxList<vxStr>& names) {
    names.Clear();
    DIR* dir = opendir(folder);
    if (!dir) {
        return -1;
    }
    while (const dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
            names.Append(entry->d_name);
        }
    }
    closedir(dir);
    return names.Num();
}

void vxFileSystemLocal::FreeFileList(vxFileList* fileList) { delete fileList; }
