// vxFile_InZip, one entry of a pk4 archive read through a minizip reader of its own, lent by
// the archive's reader pool (or by a pool of its own). minizip finds the entry and opens it
// raw; the stored bytes are read here with positioned reads on the pool's descriptor and
// inflated by zlib directly into the caller's buffer. Left to minizip, every 16 KB would be
// copied once more and inflate would save its 32 KB window after each of them; and minizip
// checks the CRC only when the entry is closed, after the caller has taken the data, so the
// CRC is kept here and the read that delivers the last byte fails on a mismatch.
#include <unistd.h>

#include <cerrno>
#include <climits>

#include <unzip.h>
#include <zlib.h>

#include "framework/Common.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "framework/files/ZipReaderPool.h"

vxFile_InZip::vxFile_InZip()
    : name("invalid"),
      zipFilePos(0),
      fileSize(0),
      z(nullptr),
      pool(nullptr),
      ownPool(false),
      inflater(nullptr),
      input(nullptr),
      inputSize(0),
      storedStart(0),
      storedSize(0),
      storedRead(0),
      entryOpen(false),
      entryCrc(0),
      readCrc(0),
      readPos(0),
      damaged(false) {}

vxFile_InZip::~vxFile_InZip() {
    ReleaseReader();
    FreeInflater();
}

void vxFile_InZip::ReleaseReader() {
    CloseEntry();
    if (pool != nullptr) {
        pool->Release(z);
        if (ownPool) {
            pool->Detach();
        }
    }
    z = nullptr;
    pool = nullptr;
    ownPool = false;
}

void vxFile_InZip::FreeInflater() {
    if (inflater != nullptr) {
        z_stream* stream = static_cast<z_stream*>(inflater);
        inflateEnd(stream);
        delete stream;
        inflater = nullptr;
    }
    delete[] input;
    input = nullptr;
    inputSize = 0;
}

bool vxFile_InZip::OpenArchive(const char* archivePath) {
    ReleaseReader();
    vxZipReaderPool* own = new vxZipReaderPool(archivePath);
    if (!OpenArchive(own)) {
        own->Detach();
        return false;
    }
    ownPool = true;
    return true;
}

bool vxFile_InZip::OpenArchive(vxZipReaderPool* readerPool) {
    ReleaseReader();
    z = readerPool->Acquire();
    pool = z != nullptr ? readerPool : nullptr;
    return z != nullptr;
}

bool vxFile_InZip::OpenEntry(uint64_t entryPosition, const char* fileName, const char* path) {
    name = fileName;
    fullPath = path;
    zipFilePos = entryPosition;
    fileSize = 0;
    CloseEntry();
    FreeInflater();
    unz_file_info64 info;
    if (z == nullptr || unzSetOffset64(z, zipFilePos) != UNZ_OK ||
        unzGetCurrentFileInfo64(z, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        common->Warning("vxFile_InZip: cannot find %s", fullPath.c_str());
        return false;
    }
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
        common->Warning("vxFile_InZip: cannot open %s", fullPath.c_str());
        return false;
    }
    if (!SizesFitArchive(info.compressed_size, info.uncompressed_size)) {
        return false;
    }
    fileSize = static_cast<int>(info.uncompressed_size);
    entryCrc = static_cast<uint32_t>(info.crc);
    storedSize = info.compressed_size;
    if (info.compression_method == Z_DEFLATED) {
        z_stream* stream = new z_stream();
        if (inflateInit2(stream, -MAX_WBITS) != Z_OK) {
            delete stream;
            common->Warning("vxFile_InZip: cannot open %s", fullPath.c_str());
            return false;
        }
        inflater = stream;
        // A small entry takes an input buffer of its own size.
        const ZPOS64_T stored = info.compressed_size;
        inputSize =
            stored < static_cast<ZPOS64_T>(INPUT_BUFFER_SIZE) ? static_cast<int>(stored) + 1 : INPUT_BUFFER_SIZE;
        input = new byte[inputSize];
    }
    // The reader already stands on the entry: open it without a second directory read.
    if (!StartEntry()) {
        common->Warning("vxFile_InZip: cannot open %s", fullPath.c_str());
        return false;
    }
    return true;
}

// The central directory's sizes are the archive's word, and a hostile archive can claim
// anything: stored bytes beyond the archive's end, or more than deflate could make of the whole
// archive (at most 1032 bytes from one). Such an entry is refused before anything is allocated
// for it; a smaller lie is caught by the read, which ends early or fails its CRC.
bool vxFile_InZip::SizesFitArchive(uint64_t compressed, uint64_t uncompressed) const {
    const uint64_t archiveSize = pool != nullptr ? pool->ArchiveSize() : 0;
    const bool fits = compressed <= archiveSize && uncompressed <= archiveSize * MAX_DEFLATE_RATIO &&
                      uncompressed <= static_cast<uint64_t>(INT_MAX);
    if (!fits) {
        common->Warning(
            "vxFile_InZip: %s: entry '%s' claims %llu bytes from %llu stored in an archive of %llu bytes, "
            "refused",
            pool != nullptr ? pool->ArchivePath() : "", name.c_str(), static_cast<unsigned long long>(uncompressed),
            static_cast<unsigned long long>(compressed), static_cast<unsigned long long>(archiveSize));
    }
    return fits;
}

bool vxFile_InZip::ReopenEntry() {
    CloseEntry();
    return z != nullptr && unzSetOffset64(z, zipFilePos) == UNZ_OK && StartEntry();
}

bool vxFile_InZip::StartEntry() {
    int method = 0;
    int level = 0;
    if (unzOpenCurrentFile2(z, &method, &level, 1) != UNZ_OK) {
        return false;
    }
    storedStart = unzGetCurrentFileZStreamPos64(z);
    storedRead = 0;
    if (inflater != nullptr) {
        z_stream* stream = static_cast<z_stream*>(inflater);
        inflateReset(stream);
        stream->next_in = input;
        stream->avail_in = 0;
    }
    entryOpen = true;
    readCrc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    readPos = 0;
    damaged = false;
    return true;
}

int vxFile_InZip::ReadStored(byte* buffer, int len) {
    const uint64_t left = storedSize - storedRead;
    const size_t want = left < static_cast<uint64_t>(len) ? static_cast<size_t>(left) : static_cast<size_t>(len);
    size_t done = 0;
    while (done < want) {
        const ssize_t got =
            pread(pool->Descriptor(), buffer + done, want - done, static_cast<off_t>(storedStart + storedRead + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return UNZ_ERRNO;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    storedRead += done;
    return static_cast<int>(done);
}

// A raw entry has no CRC for the zip reader to check, so closing reports nothing.
void vxFile_InZip::CloseEntry() {
    if (!entryOpen) {
        return;
    }
    unzCloseCurrentFile(z);
    entryOpen = false;
}

int vxFile_InZip::InflateEntry(byte* buffer, int len) {
    z_stream* stream = static_cast<z_stream*>(inflater);
    stream->next_out = buffer;
    stream->avail_out = static_cast<uInt>(len);
    // Z_FINISH when this read ends the entry: a stream that completes in one call then needs
    // no window, which spares small entries its allocation.
    const int flush = readPos + len == fileSize ? Z_FINISH : Z_NO_FLUSH;
    while (stream->avail_out > 0) {
        if (stream->avail_in == 0) {
            const int got = ReadStored(input, inputSize);
            if (got <= 0) {
                return got < 0 ? got : len - static_cast<int>(stream->avail_out);
            }
            stream->next_in = input;
            stream->avail_in = static_cast<uInt>(got);
        }
        // The CRC runs over each step's output while it is still in the cache.
        Bytef* const stepStart = stream->next_out;
        const int status = inflate(stream, flush);
        readCrc = static_cast<uint32_t>(crc32(readCrc, stepStart, static_cast<uInt>(stream->next_out - stepStart)));
        if (status == Z_STREAM_END) {
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            return status;
        }
    }
    return len - static_cast<int>(stream->avail_out);
}

// Delivers the next bytes of the entry; negative when the entry is damaged.
int vxFile_InZip::ReadEntry(void* buffer, int len) {
    if (damaged) {
        return -1;
    }
    if (len <= 0) {
        return 0;
    }
    if (!entryOpen) {
        return UNZ_PARAMERROR;
    }
    const int want = len < fileSize - readPos ? len : fileSize - readPos;
    if (want == 0) {
        return 0;
    }
    byte* out = static_cast<byte*>(buffer);
    int got = 0;
    if (inflater != nullptr) {
        got = InflateEntry(out, want);
    } else {
        got = ReadStored(out, want);
        if (got > 0) {
            readCrc = static_cast<uint32_t>(crc32(readCrc, out, static_cast<uInt>(got)));
        }
    }
    if (got < 0) {
        damaged = true;
        common->Warning("vxFile_InZip::Read: %s is damaged (zip error %d)", fullPath.c_str(), got);
        return got;
    }
    readPos += got;
    if (readPos == fileSize && readCrc != entryCrc) {
        damaged = true;
        common->Warning("vxFile_InZip::Read: CRC error in %s", fullPath.c_str());
        return UNZ_CRCERROR;
    }
    if (got < want) {
        damaged = true;
        common->Warning("vxFile_InZip::Read: %s ended after %d of %d bytes", fullPath.c_str(), readPos, fileSize);
    }
    return got;
}

int vxFile_InZip::Read(void* buffer, int len) {
    const int result = ReadEntry(buffer, len);
    if (result > 0 && fileSystem != nullptr) {
        fileSystem->AddToReadCount(result);
    }
    return result;
}

int vxFile_InZip::Write(const void* buffer, int len) {
    (void)buffer;
    (void)len;
    common->FatalError("vxFile_InZip::Write: cannot write to the zipped file %s", name.c_str());
    return 0;
}

void vxFile_InZip::ForceFlush() {
    common->FatalError("vxFile_InZip::ForceFlush: cannot flush the zipped file %s", name.c_str());
}

void vxFile_InZip::Flush() { common->FatalError("vxFile_InZip::Flush: cannot flush the zipped file %s", name.c_str()); }

int vxFile_InZip::Tell() { return entryOpen ? readPos : UNZ_PARAMERROR; }

// Decompresses count bytes into scratch space on the stack; 0 when all of them came.
int vxFile_InZip::Skip(int count) {
    char scratch[SKIP_BUFFER_SIZE];
    int skipped = 0;
    while (skipped < count - SKIP_BUFFER_SIZE) {
        if (ReadEntry(scratch, SKIP_BUFFER_SIZE) != SKIP_BUFFER_SIZE) {
            return -1;
        }
        skipped += SKIP_BUFFER_SIZE;
    }
    const int rest = count - skipped;
    return ReadEntry(scratch, rest) == rest ? 0 : -1;
}

int vxFile_InZip::Seek(int offset, int origin) {
    int64_t target = offset;
    switch (origin) {
        case SEEK_FROM_END: target = static_cast<int64_t>(fileSize) - offset; break;
        case SEEK_FROM_START: break;
        case SEEK_FROM_CURRENT:
            if (offset >= 0) {
                return Skip(offset);
            }
            // Backwards means from the start again, forwards to the target.
            target = static_cast<int64_t>(readPos) + offset;
            if (target < 0) {
                return -1;
            }
            break;
        default: common->FatalError("vxFile_InZip::Seek: bad origin for %s\n", name.c_str()); return -1;
    }
    if (!ReopenEntry()) {
        return -1;
    }
    if (target <= 0) {
        return 0;
    }
    return Skip(target > INT_MAX ? INT_MAX : static_cast<int>(target));
}
