// vxZipReaderPool: idle zip readers of one archive, reused by the entries opened from it.
// The readers share one host descriptor and read it with pread at positions of their own:
// no reader moves another's position, and minizip's many small seeks cost no system call.
#include "framework/files/ZipReaderPool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include <unzip.h>

namespace {

// Bytes read around a position at once: minizip reads headers a few bytes at a time.
const int STREAM_BUFFER_SIZE = 4096;

// One reader's view of the shared descriptor, with a buffer of the bytes around its position.
struct ZipStream {
    int descriptor;
    uint64_t size;
    uint64_t position;
    int error;
    uint64_t bufferStart;
    int bufferLength;
    char buffer[STREAM_BUFFER_SIZE];
};

// Reads at the stream's position without moving it; bytes read, 0 at the end, -1 on errors.
ssize_t ReadAt(ZipStream* s, void* out, size_t size) {
    for (;;) {
        const ssize_t got = pread(s->descriptor, out, size, static_cast<off_t>(s->position));
        if (got >= 0 || errno != EINTR) {
            if (got < 0) {
                s->error = errno;
            }
            return got;
        }
    }
}

voidpf ZCALLBACK StreamOpen(voidpf opaque, const void* filename, int mode) {
    (void)filename;
    const vxZipReaderPool* pool = static_cast<const vxZipReaderPool*>(opaque);
    if (pool->Descriptor() < 0 || (mode & ZLIB_FILEFUNC_MODE_WRITE)) {
        return nullptr;
    }
    ZipStream* s = new ZipStream;
    s->descriptor = pool->Descriptor();
    s->size = pool->ArchiveSize();
    s->position = 0;
    s->error = 0;
    s->bufferStart = 0;
    s->bufferLength = 0;
    return s;
}

// Small reads go through the buffer; reads of a buffer or more go straight to the caller.
uLong ZCALLBACK StreamRead(voidpf opaque, voidpf stream, void* buf, uLong size) {
    (void)opaque;
    ZipStream* s = static_cast<ZipStream*>(stream);
    char* out = static_cast<char*>(buf);
    uLong done = 0;
    while (done < size) {
        const uint64_t bufferEnd = s->bufferStart + static_cast<uint64_t>(s->bufferLength);
        if (s->position >= s->bufferStart && s->position < bufferEnd) {
            const uint64_t available = bufferEnd - s->position;
            const uLong part = size - done < available ? size - done : static_cast<uLong>(available);
            memcpy(out + done, s->buffer + (s->position - s->bufferStart), part);
            done += part;
            s->position += part;
            continue;
        }
        if (size - done >= static_cast<uLong>(STREAM_BUFFER_SIZE)) {
            const ssize_t got = ReadAt(s, out + done, size - done);
            if (got <= 0) {
                break;
            }
            done += static_cast<uLong>(got);
            s->position += static_cast<uint64_t>(got);
            continue;
        }
        const ssize_t got = ReadAt(s, s->buffer, sizeof(s->buffer));
        if (got <= 0) {
            break;
        }
        s->bufferStart = s->position;
        s->bufferLength = static_cast<int>(got);
    }
    return done;
}

uLong ZCALLBACK StreamWrite(voidpf opaque, voidpf stream, const void* buf, uLong size) {
    (void)opaque;
    (void)stream;
    (void)buf;
    (void)size;
    return 0;
}

ZPOS64_T ZCALLBACK StreamTell(voidpf opaque, voidpf stream) {
    (void)opaque;
    return static_cast<ZipStream*>(stream)->position;
}

long ZCALLBACK StreamSeek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin) {
    (void)opaque;
    ZipStream* s = static_cast<ZipStream*>(stream);
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: s->position = offset; return 0;
        case ZLIB_FILEFUNC_SEEK_CUR: s->position += offset; return 0;
        case ZLIB_FILEFUNC_SEEK_END:
            if (offset > s->size) {
                return -1;
            }
            s->position = s->size - offset;
            return 0;
        default: return -1;
    }
}

int ZCALLBACK StreamClose(voidpf opaque, voidpf stream) {
    (void)opaque;
    delete static_cast<ZipStream*>(stream);
    return 0;
}

int ZCALLBACK StreamError(voidpf opaque, voidpf stream) {
    (void)opaque;
    return static_cast<ZipStream*>(stream)->error;
}

}  // namespace

vxZipReaderPool::vxZipReaderPool(const char* path)
    : archivePath(path), descriptor(-1), archiveSize(0), idle(), idleCount(0), lentCount(0), detached(false) {
    descriptor = open(path, O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (descriptor >= 0 && fstat(descriptor, &info) == 0) {
        archiveSize = static_cast<uint64_t>(info.st_size);
    }
}

vxZipReaderPool::~vxZipReaderPool() {
    while (idleCount > 0) {
        unzClose(static_cast<unzFile>(idle[--idleCount]));
    }
    if (descriptor >= 0) {
        close(descriptor);
    }
}

void* vxZipReaderPool::Acquire() {
    void* reader = nullptr;
    if (idleCount > 0) {
        reader = idle[--idleCount];
    } else {
        zlib_filefunc64_def functions = {StreamOpen, StreamRead,  StreamWrite, StreamTell,
                                         StreamSeek, StreamClose, StreamError, this};
        reader = unzOpen2_64(archivePath.c_str(), &functions);
    }
    if (reader) {
        lentCount++;
    }
    return reader;
}

void vxZipReaderPool::Release(void* reader) {
    if (!reader) {
        return;
    }
    lentCount--;
    if (!detached && idleCount < MAX_IDLE_READERS) {
        idle[idleCount++] = reader;
        return;
    }
    unzClose(static_cast<unzFile>(reader));
    if (detached && lentCount == 0) {
        delete this;
    }
}

void vxZipReaderPool::Detach() {
    detached = true;
    while (idleCount > 0) {
        unzClose(static_cast<unzFile>(idle[--idleCount]));
    }
    if (lentCount == 0) {
        delete this;
    }
}
