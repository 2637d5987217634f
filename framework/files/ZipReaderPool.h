// vxZipReaderPool: the idle zip readers (unzFile handles) of one pk4 archive. Opening an
// archive with the zip reader searches for its end record every time, which costs far more
// than reading a small entry; a pool lets each opened entry take a reader that is already
// open and hand it back when the entry is closed. A lent reader belongs to that one entry, so
// entries of one archive opened side by side keep their own positions.
//
// Entries of archives are opened and closed on the main thread only (the background thread
// reads host files only), so the pool takes no lock. The readers read the archive through one
// shared descriptor with positioned reads, so none moves another's position.
#ifndef VX_FRAMEWORK_FILES_ZIPREADERPOOL_H
#define VX_FRAMEWORK_FILES_ZIPREADERPOOL_H

#include <cstdint>

#include "core/lib/Str.h"

class vxZipReaderPool {
public:
    explicit vxZipReaderPool(const char* archivePath);

    // A reader of the archive for one entry's own use, or null when the archive cannot be
    // opened again. Give it back through Release.
    void* Acquire();
    // Takes back a reader with no entry open; it is kept for the next Acquire or closed.
    void Release(void* reader);
    // Called by the owning pack as it is freed, in place of delete: the idle readers close
    // now, and the pool deletes itself once the last lent reader has come back.
    void Detach();

    int IdleCount() const { return idleCount; }
    int LentCount() const { return lentCount; }
    // The archive's host descriptor, shared by all readers (-1 when it cannot be opened).
    int Descriptor() const { return descriptor; }
    uint64_t ArchiveSize() const { return archiveSize; }
    const char* ArchivePath() const { return archivePath.c_str(); }

    // Readers kept open per archive; more entries open at once than this reopen the archive.
    static constexpr int MAX_IDLE_READERS = 4;

private:
    ~vxZipReaderPool();
    vxZipReaderPool(const vxZipReaderPool&) = delete;
    vxZipReaderPool& operator=(const vxZipReaderPool&) = delete;

    vxStr archivePath;
    int descriptor;
    uint64_t archiveSize;
    void* idle[MAX_IDLE_READERS];
    int idleCount;
    int lentCount;
    bool detached;
};

#endif
