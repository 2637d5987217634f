// The write side of the file system: files opened for writing or appending under a base
// folder, host files opened by path, and whole files written through a temporary file beside
// them and renamed into place, so that a full disk or a failed write never leaves the old
// file emptied or cut. A file opened for writing goes to such a temporary file too and is put
// in place when it is finished. A write never follows a symbolic link out of its base folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lib/Heap.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/files/FileSystemLocal.h"

namespace {

const int FILE_MODE_APPEND = 4;

// Whether path is root itself or lies below it.
bool IsWithin(const char* root, const char* path) {
    const size_t n = strlen(root);
    if (n == 1 && root[0] == '/') {
        return true;
    }
    return strncmp(path, root, n) == 0 && (path[n] == '\0' || path[n] == '/');
}

// The resolved form of the deepest folder of path that exists; false when none does.
bool ResolveDeepestFolder(const char* path, vxStr& resolved) {
    vxStr prefix = path;
    char buffer[PATH_MAX];
    while (prefix.Length() > 0) {
        const int slash = prefix.Last('/');
        if (slash < 0) {
            return false;
        }
        prefix.Truncate(slash > 0 ? slash : 1);
        if (realpath(prefix.c_str(), buffer)) {
            resolved = buffer;
            return true;
        }
        if (slash == 0) {
            return false;
        }
    }
    return false;
}

// Opens a host file for writing without following a link in its last component. Existing
// folders, devices and pipes are not opened.
FILE* OpenHostForWrite(const char* path, bool append) {
    struct stat info;
    if (lstat(path, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode)) {
        return nullptr;
    }
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC);
    const int fd = open(path, flags, 0666);
    if (fd < 0) {
        return nullptr;
    }
    FILE* f = fdopen(fd, append ? "ab" : "wb");
    if (!f) {
        close(fd);
    }
    return f;
}

bool WriteAll(int fd, const char* data, int length) {
    int done = 0;
    while (done < length) {
        const ssize_t wrote = write(fd, data + done, static_cast<size_t>(length - done));
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            if (wrote == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        done += static_cast<int>(wrote);
    }
    return true;
}

// Told apart from every other temporary file of this process; the process id tells
// processes apart.
std::atomic<unsigned int> temporaryCounter{0};

}  // namespace

// "<file>.<pid>-<n>.tmp", created exclusively: two engines writing one name never share, nor
// remove, each other's temporary file. A name taken (by a process that ended half-way and
// had this id) is skipped, never reused.
int vxFileSystemLocal::CreateTemporaryBeside(const char* hostPath, vxStr& temporary) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW;
    for (int attempt = 0; attempt < 64; attempt++) {
        const unsigned int n = temporaryCounter.fetch_add(1);
        char suffix[48];
        snprintf(suffix, sizeof(suffix), ".%ld-%u.tmp", static_cast<long>(getpid()), n);
        temporary = hostPath;
        temporary += suffix;
        const int fd = open(temporary.c_str(), flags, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Puts a finished temporary file in place of the file. written says every write before
// reached the stream; the stream is flushed, synced and closed here, and on any failure the
// temporary file is removed and the old file kept.
int vxFileSystemLocal::FinishTemporary(FILE* stream, const char* temporary, const char* hostPath, bool written) {
    int error = written ? 0 : (errno != 0 ? errno : EIO);
    if (error == 0 && ferror(stream)) {
        error = EIO;
    }
    if (error == 0 && fflush(stream) != 0) {
        error = errno;
    }
    if (error == 0 && fsync(fileno(stream)) != 0) {
        error = errno;
    }
    // A full disk often shows only when the last blocks reach it, at close.
    if (fclose(stream) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        unlink(temporary);
        errno = error;
        return REPLACE_CANNOT_WRITE;
    }
    if (rename(temporary, hostPath) != 0) {
        const int renameError = errno;
        unlink(temporary);
        errno = renameError;
        return REPLACE_CANNOT_RENAME;
    }
    return REPLACE_DONE;
}

// The path is built below the base folder, so its deepest existing folder is the base or lies
// below it, unless a link on the way leads elsewhere.
bool vxFileSystemLocal::StaysInsideFolder(const char* operation, const char* base, const char* hostPath) {
    char buffer[PATH_MAX];
    vxStr folder;
    if (!realpath(base, buffer) || !ResolveDeepestFolder(hostPath, folder)) {
        // Nothing below a base folder that does not exist yet can lead elsewhere.
        return true;
    }
    if (IsWithin(buffer, folder.c_str())) {
        return true;
    }
    common->Warning("vxFileSystem::%s: refused %s: a symbolic link leads out of %s", operation, hostPath, base);
    return false;
}

// Where a write under a base folder goes, with its folders made; empty when it must not go.
vxStr vxFileSystemLocal::PrepareWritePath(const char* operation, const char* relativePath, const char* basePath) {
    if (RefuseUnsafePath(operation, relativePath)) {
        return vxStr();
    }
    const char* base = WriteBaseFolder(basePath);
    vxStr hostPath = BuildOSPath(base, gameFolder.c_str(), relativePath);
    if (!StaysInsideFolder(operation, base, hostPath.c_str())) {
        return vxStr();
    }
    CreateOSPath(hostPath.c_str());
    struct stat info;
    if (lstat(hostPath.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        common->Warning("vxFileSystem::%s: refused %s: it is a symbolic link", operation, hostPath.c_str());
        return vxStr();
    }
    return hostPath;
}

const char* vxFileSystemLocal::WriteBaseFolder(const char* basePathVariable) const {
    const char* base = cvarSystem->GetCVarString(basePathVariable);
    return (base && base[0]) ? base : fs_savepath.GetString();
}

vxFile* vxFileSystemLocal::OpenFileWrite(const char* relativePath, const char* basePath) {
    CheckInitialized();
    ClearDirCache();
    const vxStr OSpath = PrepareWritePath("OpenFileWrite", relativePath, basePath);
    if (OSpath.Length() == 0) {
        return nullptr;
    }
    if (fs_debug.GetInteger()) {
        common->Printf("vxFileSystem::OpenFileWrite: %s\n", OSpath.c_str());
    }
    common->DeveloperPrintf("writing to: %s\n", OSpath.c_str());
    struct stat info;
    if (lstat(OSpath.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        // A folder, device or pipe is never replaced.
        return nullptr;
    }
    vxStr temporary;
    const int fd = CreateTemporaryBeside(OSpath.c_str(), temporary);
    FILE* fp = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!fp) {
        const int error = errno;
        if (fd >= 0) {
            close(fd);
            unlink(temporary.c_str());
        }
        common->Warning("vxFileSystem::OpenFileWrite: could not create a temporary file beside %s (%s)", OSpath.c_str(),
                        strerror(error));
        return nullptr;
    }
    NotePureWrite(relativePath, basePath);
    vxFile_Permanent* f = MakePermanentFile(fp, relativePath, OSpath.c_str(), FILE_MODE_WRITE, false, 0);
    f->ReplaceWhenFinished(temporary.c_str());
    return f;
}

vxFile* vxFileSystemLocal::OpenFileWriteInPlace(const char* relativePath, const char* basePath) {
    CheckInitialized();
    ClearDirCache();
    const vxStr OSpath = PrepareWritePath("OpenFileWriteInPlace", relativePath, basePath);
    if (OSpath.Length() == 0) {
        return nullptr;
    }
    if (fs_debug.GetInteger()) {
        common->Printf("vxFileSystem::OpenFileWriteInPlace: %s\n", OSpath.c_str());
    }
    FILE* fp = OpenHostForWrite(OSpath.c_str(), false);
    if (!fp) {
        return nullptr;
    }
    NotePureWrite(relativePath, basePath);
    return MakePermanentFile(fp, relativePath, OSpath.c_str(), FILE_MODE_WRITE, false, 0);
}

vxFile* vxFileSystemLocal::OpenFileAppend(const char* relativePath, bool sync, const char* basePath) {
    CheckInitialized();
    const vxStr OSpath = PrepareWritePath("OpenFileAppend", relativePath, basePath);
    if (OSpath.Length() == 0) {
        return nullptr;
    }
    if (fs_debug.GetInteger()) {
        common->Printf("vxFileSystem::OpenFileAppend: %s\n", OSpath.c_str());
    }
    FILE* fp = OpenHostForWrite(OSpath.c_str(), true);
    if (!fp) {
        return nullptr;
    }
    return MakePermanentFile(fp, relativePath, OSpath.c_str(), FILE_MODE_WRITE | FILE_MODE_APPEND, sync,
                             DirectFileLength(fp));
}

vxFile* vxFileSystemLocal::OpenExplicitFileWrite(const char* OSPath) {
    CheckInitialized();
    if (fs_debug.GetInteger()) {
        common->Printf("vxFileSystem::OpenExplicitFileWrite: %s\n", OSPath);
    }
    common->DeveloperPrintf("writing to: %s\n", OSPath);
    CreateOSPath(OSPath);
    FILE* fp = OpenOSFile(OSPath, "wb");
    if (!fp) {
        return nullptr;
    }
    return MakePermanentFile(fp, OSPath, OSPath, FILE_MODE_WRITE, false, 0);
}

// The new content goes to a temporary file beside the file; only when every write, the flush
// to the disk and the close succeeded is it renamed over the file. sync waits for the disk, so
// that a crash right after leaves the old file or the new one, never an empty one.
int vxFileSystemLocal::ReplaceHostFile(const char* hostPath, const void* data, int length, bool sync) {
    vxStr temporary;
    const int fd = CreateTemporaryBeside(hostPath, temporary);
    if (fd < 0) {
        return REPLACE_CANNOT_CREATE;
    }
    bool written = WriteAll(fd, static_cast<const char*>(data), length);
    if (written && sync && fsync(fd) != 0) {
        written = false;
    }
    const int writeError = errno;
    // A full disk often shows only when the last blocks reach it, at close.
    if (close(fd) != 0) {
        written = false;
    }
    if (!written) {
        unlink(temporary.c_str());
        errno = writeError;
        return REPLACE_CANNOT_WRITE;
    }
    if (rename(temporary.c_str(), hostPath) != 0) {
        const int renameError = errno;
        unlink(temporary.c_str());
        errno = renameError;
        return REPLACE_CANNOT_RENAME;
    }
    return REPLACE_DONE;
}

int vxFileSystemLocal::WriteFile(const char* relativePath, const void* buffer, int size, const char* basePath) {
    CheckInitialized();
    if (!relativePath || !buffer) {
        common->FatalError("vxFileSystemLocal::WriteFile: NULL parameter");
    }
    ClearDirCache();
    const vxStr OSpath = PrepareWritePath("WriteFile", relativePath, basePath);
    if (OSpath.Length() == 0 || size < 0) {
        common->Printf("Failed to open %s\n", relativePath);
        return -1;
    }
    if (fs_debug.GetInteger()) {
        common->Printf("vxFileSystem::WriteFile: %s\n", OSpath.c_str());
    }
    common->DeveloperPrintf("writing to: %s\n", OSpath.c_str());
    const int result = ReplaceHostFile(OSpath.c_str(), buffer, size, true);
    if (result == REPLACE_CANNOT_CREATE) {
        common->Printf("Failed to open %s\n", relativePath);
        common->Warning(
            "vxFileSystemLocal::WriteFile: could not create a temporary file beside %s (%s); the old "
            "file is kept",
            OSpath.c_str(), strerror(errno));
        return -1;
    }
    if (result != REPLACE_DONE) {
        common->Warning("vxFileSystemLocal::WriteFile: could not write %s (%s); the old file is kept", OSpath.c_str(),
                        strerror(errno));
        return -1;
    }
    // A conversion written while pure is made from the pure archives: pure mode reads it back.
    NotePureWrite(relativePath, basePath);
    return size;
}

int FS_WriteMemoryFile(vxFile_Memory& file, const char* relativePath, const char* basePath) {
    file.MakeReadOnly();
    const int length = file.Length();
    char* data = static_cast<char*>(Mem_Alloc(length + 1));
    const int got = file.Read(data, length);
    const int written = got == length ? fileSystem->WriteFile(relativePath, data, length, basePath) : -1;
    Mem_Free(data);
    return written;
}
