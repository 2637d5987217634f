// vxFile_Permanent, a file on the host over a C library stream that the file system opened.
// Reads and writes ask for the whole remaining count at once and allow the host one empty
// answer before giving up.
#include <cerrno>
#include <cstring>

#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "framework/files/FileSystemLocal.h"

// Wraps one host stream that Attach hands over and this object then owns, until Finish passes it
// on or the destructor closes it. Read, Write and Seek work straight on that stream and do nothing
// useful without one. A failed write or flush sets writeFailed, which stays set until the next
// Attach. With a temporary path set, Finish uses that flag to say whether the temporary may take
// the place of the file at fullPath.
vxFile_Permanent::vxFile_Permanent()
    : name("invalid"), mode(0), fileSize(0), o(nullptr), handleSync(false), writeFailed(false) {}

// What is still buffered reaches the host at close: a full disk shows there.
vxFile_Permanent::~vxFile_Permanent() {
    if (temporary.Length() > 0) {
        Finish();
        return;
    }
    // fclose comes before the mode test so that a read stream is closed too; only a written file's
    // failure earns a warning.
    if (o != nullptr && fclose(o) != 0 && (mode & FILE_MODE_WRITE)) {
        common->Warning("vxFile_Permanent: could not finish writing %s: %s", fullPath.c_str(), strerror(errno));
    }
}

void vxFile_Permanent::Attach(FILE* handle, const char* fileName, const char* hostPath, int fileMode, int length,
                              bool sync) {
    if (o != nullptr) {
        fclose(o);
    }
    o = handle;
    name = fileName;
    fullPath = hostPath;
    mode = fileMode;
    fileSize = length;
    handleSync = sync;
    // ReplaceWhenFinished must therefore be called after Attach, or its path is lost here.
    temporary.Clear();
    writeFailed = false;
}

void vxFile_Permanent::ReplaceWhenFinished(const char* temporaryPath) { temporary = temporaryPath; }

bool vxFile_Permanent::Finish() {
    // Also covers a second call: after the first one the path is empty, so only the remembered
    // result comes back.
    if (temporary.Length() == 0 || o == nullptr) {
        return !writeFailed;
    }
    FILE* stream = o;
    // The stream is given away below, so neither the destructor nor a later call may close it
    // again.
    o = nullptr;
    const vxStr temporaryPath = temporary;
    temporary.Clear();
    if (vxFileSystemLocal::FinishTemporary(stream, temporaryPath.c_str(), fullPath.c_str(), !writeFailed) ==
        vxFileSystemLocal::REPLACE_DONE) {
        return true;
    }
    // Keeps a repeated Finish from reporting success after the replacement failed.
    writeFailed = true;
    common->Warning("could not write %s (%s); the old file is kept", fullPath.c_str(), strerror(errno));
    return false;
}

int vxFile_Permanent::Read(void* buffer, int len) {
    if (!(mode & FILE_MODE_READ)) {
        common->FatalError("vxFile_Permanent::Read: %s not opened in read mode", name.c_str());
        return 0;
    }
    // A negative length would turn into a huge size_t in the fread call.
    if (o == nullptr || len <= 0) {
        return 0;
    }
    char* dest = static_cast<char*>(buffer);
    int remaining = len;
    bool retried = false;
    while (remaining > 0) {
        const size_t got = fread(dest, 1, static_cast<size_t>(remaining), o);
        if (got == 0) {
            // The C library reports a failed read as a short count with the error flag set.
            if (ferror(o)) {
                common->FatalError("vxFile_Permanent::Read: -1 bytes read from %s", name.c_str());
                return 0;
            }
            // The one retry covers the whole call and is not renewed by progress. With len 100,
            // answers of 60, 0 and 0 bytes end here and return 60.
            if (retried) {
                const int done = len - remaining;
                if (fileSystem != nullptr) {
                    fileSystem->AddToReadCount(done);
                }
                return done;
            }
            retried = true;
        }
        remaining -= static_cast<int>(got);
        dest += got;
    }
    if (fileSystem != nullptr) {
        fileSystem->AddToReadCount(len);
    }
    return len;
}

int vxFile_Permanent::Write(const void* buffer, int len) {
    if (!(mode & FILE_MODE_WRITE)) {
        common->FatalError("vxFile_Permanent::Write: %s not opened in write mode", name.c_str());
        return 0;
    }
    if (o == nullptr || len <= 0) {
        return 0;
    }
    const char* src = static_cast<const char*>(buffer);
    int remaining = len;
    bool retried = false;
    while (remaining > 0) {
        const size_t written = fwrite(src, 1, static_cast<size_t>(remaining), o);
        fileSize += static_cast<int>(written);
        if (written == 0) {
            // Success is all or nothing for the caller: if 60 of 100 bytes go in and two empty
            // answers follow, the result is 0, though fileSize has grown by 60.
            if (retried) {
                common->Printf("vxFile_Permanent::Write: 0 bytes written to %s\n", name.c_str());
                writeFailed = true;
                return 0;
            }
            // A full disk sets the error flag; clear it so the second try is a real one.
            clearerr(o);
            retried = true;
        }
        remaining -= static_cast<int>(written);
        src += written;
    }
    // With sync on, a host failure shows in this call instead of at a later flush or close.
    if (handleSync && fflush(o) != 0) {
        common->Printf("vxFile_Permanent::Write: -1 bytes written to %s\n", name.c_str());
        writeFailed = true;
        return 0;
    }
    return len;
}

int vxFile_Permanent::Timestamp() { return static_cast<int>(Sys_FileTimeStamp(o)); }

int vxFile_Permanent::Tell() { return o != nullptr ? static_cast<int>(ftell(o)) : 0; }

void vxFile_Permanent::ForceFlush() {
    if (o != nullptr) {
        Flush();
        setvbuf(o, nullptr, _IONBF, 0);
    }
}

void vxFile_Permanent::Flush() {
    if (o != nullptr && fflush(o) != 0) {
        // Finish later passes this on, so a failed flush also counts against the replacement.
        writeFailed = true;
        common->Warning("vxFile_Permanent::Flush: could not write %s: %s", fullPath.c_str(), strerror(errno));
    }
}

int vxFile_Permanent::Seek(int offset, int origin) {
    int whence;
    switch (origin) {
        case SEEK_FROM_CURRENT: whence = SEEK_CUR; break;
        case SEEK_FROM_END: whence = SEEK_END; break;
        case SEEK_FROM_START: whence = SEEK_SET; break;
        // The return keeps whence from being used unset should FatalError come back.
        default: common->FatalError("vxFile_Permanent::Seek: bad origin for %s\n", name.c_str()); return -1;
    }
    if (o == nullptr) {
        return -1;
    }
    return fseek(o, offset, whence) == 0 ? 0 : -1;
}
