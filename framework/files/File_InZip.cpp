// vxFile_InZip, one entry of a pk4 archive read through a minizip reader of its own. The zip
// reader checks an entry's CRC only when the entry is closed, after the caller has taken the
// data; so every byte decompressed since the entry was opened also runs through a CRC-32 here,
// and the read that delivers the last byte fails when it does not match.
#include <climits>

#include <unzip.h>
#include <zlib.h>

#include "framework/Common.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"

vxFile_InZip::vxFile_InZip()
    : name("invalid"),
      zipFilePos(0),
      fileSize(0),
      z(nullptr),
      entryOpen(false),
      entryCrc(0),
      readCrc(0),
      readPos(0),
      damaged(false) {}

vxFile_InZip::~vxFile_InZip() {
    CloseEntry();
    if (z != nullptr) {
        unzClose(z);
    }
}

bool vxFile_InZip::OpenArchive(const char* archivePath) {
    CloseEntry();
    if (z != nullptr) {
        unzClose(z);
    }
    z = unzOpen64(archivePath);
    return z != nullptr;
}

bool vxFile_InZip::OpenEntry(uint64_t entryPosition, const char* fileName, const char* path) {
    name = fileName;
    fullPath = path;
    zipFilePos = entryPosition;
    fileSize = 0;
    CloseEntry();
    unz_file_info64 info;
    if (z == nullptr || unzSetOffset64(z, zipFilePos) != UNZ_OK ||
        unzGetCurrentFileInfo64(z, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        common->Warning("vxFile_InZip: cannot find %s", fullPath.c_str());
        return false;
    }
    if (info.uncompressed_size > static_cast<ZPOS64_T>(INT_MAX)) {
        common->Warning("vxFile_InZip: %s is too large to read", fullPath.c_str());
        return false;
    }
    fileSize = static_cast<int>(info.uncompressed_size);
    entryCrc = static_cast<uint32_t>(info.crc);
    if (!ReopenEntry()) {
        common->Warning("vxFile_InZip: cannot open %s", fullPath.c_str());
        return false;
    }
    return true;
}

bool vxFile_InZip::ReopenEntry() {
    CloseEntry();
    if (z == nullptr || unzSetOffset64(z, zipFilePos) != UNZ_OK || unzOpenCurrentFile(z) != UNZ_OK) {
        return false;
    }
    entryOpen = true;
    readCrc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    readPos = 0;
    damaged = false;
    return true;
}

void vxFile_InZip::CloseEntry() {
    if (!entryOpen) {
        return;
    }
    // Only reached when our own check did not see the whole entry go by.
    if (unzCloseCurrentFile(z) == UNZ_CRCERROR && !damaged) {
        common->Warning("vxFile_InZip::Read: CRC error in %s", fullPath.c_str());
    }
    entryOpen = false;
}

// Decompresses the next bytes of the entry; negative when the entry is damaged.
int vxFile_InZip::ReadEntry(void* buffer, int len) {
    if (damaged) {
        return -1;
    }
    if (len <= 0) {
        return 0;
    }
    const int got = unzReadCurrentFile(z, buffer, static_cast<unsigned>(len));
    if (got < 0) {
        damaged = entryOpen;
        if (damaged) {
            common->Warning("vxFile_InZip::Read: %s is damaged (zip error %d)", fullPath.c_str(), got);
        }
        return got;
    }
    readCrc = static_cast<uint32_t>(crc32(readCrc, static_cast<const Bytef*>(buffer), static_cast<uInt>(got)));
    const int before = readPos;
    readPos += got;
    if (readPos == fileSize && before < fileSize && readCrc != entryCrc) {
        damaged = true;
        common->Warning("vxFile_InZip::Read: CRC error in %s", fullPath.c_str());
        return UNZ_CRCERROR;
    }
    if (got < len && readPos < fileSize) {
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

int vxFile_InZip::Tell() { return static_cast<int>(unztell(z)); }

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
        case SEEK_FROM_END:
            target = static_cast<int64_t>(fileSize) - offset;
            break;
        case SEEK_FROM_START:
            break;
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
        default:
            common->FatalError("vxFile_InZip::Seek: bad origin for %s\n", name.c_str());
            return -1;
    }
    if (!ReopenEntry()) {
        return -1;
    }
    if (target <= 0) {
        return 0;
    }
    return Skip(target > INT_MAX ? INT_MAX : static_cast<int>(target));
}
