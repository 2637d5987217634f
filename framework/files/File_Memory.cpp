// vxFile_Memory, the file over memory that text writers build and readers wrap, and
// vxFile_BitMsg, the file view of a network bit message. Both depend on the core library only.
#include <climits>
#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/lib/Heap.h"
#include "framework/files/File.h"

//
// vxFile_Memory
//

vxFile_Memory::vxFile_Memory()
    : name("*unknown*"),
      mode(FILE_MODE_WRITE),
      maxSize(0),
      fileSize(0),
      allocated(0),
      granularity(GROWTH_STEP),
      filePtr(nullptr),
      curPos(0),
      lendsWindow(false) {}

vxFile_Memory::vxFile_Memory(const char* fileName) : vxFile_Memory() { name = fileName; }

// The caller's memory takes the writes, and a nonzero maxSize makes WriteData refuse to grow past
// it. One byte is kept for the terminator, so a capacity of 16 takes 15 bytes of data.
vxFile_Memory::vxFile_Memory(const char* fileName, char* data, int capacity) : vxFile_Memory() {
    name = fileName;
    maxSize = capacity;
    allocated = capacity;
    filePtr = data;
}

vxFile_Memory::vxFile_Memory(const char* fileName, const char* data, int length) : vxFile_Memory() {
    name = fileName;
    SetReadData(data, length);
}

vxFile_Memory::~vxFile_Memory() {
    if (OwnsBuffer()) {
        Mem_Free(filePtr);
    }
}

// The data is wrapped, not copied, so the caller must keep it alive and unchanged in place for as
// long as this file reads it.
void vxFile_Memory::SetReadData(const char* data, int length) {
    // A buffer this file grew is its own; pointing elsewhere must not leak it.
    if (OwnsBuffer()) {
        Mem_Free(filePtr);
    }
    mode = FILE_MODE_READ;
    maxSize = 0;
    fileSize = length;
    allocated = 0;
    // Never written through: the mode stays read until the data is let go.
    filePtr = const_cast<char*>(data);
    curPos = 0;
    // Replaces cursors that may still point into the former buffer. No Settle comes first, because
    // the old position and size are dropped anyway.
    LendWindow();
}

void vxFile_Memory::MakeReadOnly() {
    Settle();
    mode = FILE_MODE_READ;
    Rewind();
}

// The mode stays as it was. Without freeMemory the buffer and its allocated size are kept, so the
// next writes start at its beginning without a new allocation.
void vxFile_Memory::Clear(bool freeMemory) {
    fileSize = 0;
    granularity = GROWTH_STEP;
    if (freeMemory && OwnsBuffer()) {
        Mem_Free(filePtr);
        allocated = 0;
        filePtr = nullptr;
    }
    curPos = 0;
    LendWindow();
}

// From here until EndValueWindow the cursors may be moved directly, without a call to Read or
// Write. curPos and fileSize then lag behind until Settle takes the cursor's position back.
void vxFile_Memory::BeginValueWindow() {
    Settle();
    lendsWindow = true;
    LendWindow();
}

void vxFile_Memory::EndValueWindow() {
    Settle();
    lendsWindow = false;
    LendWindow();
}

// Must run before anything uses curPos or fileSize. If the write cursor stands 10 bytes in and
// fileSize is 8, both become 10 and the terminator goes to index 10. A cursor moved back leaves
// fileSize alone. The cursors themselves are not changed, so a second call does no harm.
void vxFile_Memory::Settle() {
    if (writeCursor != nullptr) {
        curPos = static_cast<int>(writeCursor - reinterpret_cast<byte*>(filePtr));
        if (curPos > fileSize) {
            fileSize = curPos;
            filePtr[fileSize] = '\0';
        }
    } else if (readCursor != nullptr) {
        curPos = static_cast<int>(readCursor - reinterpret_cast<const byte*>(filePtr));
    }
}

// Must follow every change of filePtr, curPos, fileSize, allocated or mode, since the cursors are
// computed from them. Null cursors mean that no window is lent.
void vxFile_Memory::LendWindow() {
    writeCursor = nullptr;
    writeLimit = nullptr;
    readCursor = nullptr;
    readLimit = nullptr;
    if (!lendsWindow || filePtr == nullptr) {
        return;
    }
    byte* base = reinterpret_cast<byte*>(filePtr);
    if (mode & FILE_MODE_WRITE) {
        if (allocated > curPos) {
            writeCursor = base + curPos;
            // The last allocated byte is held back for the terminator Settle writes. With 16 bytes
            // allocated and curPos 15, cursor and limit meet and the window is empty.
            writeLimit = base + allocated - 1;
        }
    } else if (mode & FILE_MODE_READ) {
        readCursor = base + curPos;
        readLimit = base + fileSize;
    }
}

int vxFile_Memory::Read(void* buffer, int len) {
    Settle();
    const int count = ReadData(buffer, len);
    LendWindow();
    return count;
}

int vxFile_Memory::Write(const void* buffer, int len) {
    Settle();
    const int count = WriteData(buffer, len);
    // WriteData may have moved the buffer, which leaves the old cursors pointing into freed memory
    // until this call.
    LendWindow();
    return count;
}

int vxFile_Memory::Seek(int offset, int origin) {
    Settle();
    const int result = SeekData(offset, origin);
    LendWindow();
    return result;
}

int vxFile_Memory::ReadData(void* buffer, int len) {
    if (!(mode & FILE_MODE_READ)) {
        vxLib::FatalError("vxFile_Memory::Read: %s not opened in read mode", name.c_str());
        return 0;
    }
    if (len <= 0) {
        return 0;
    }
    const int left = fileSize - curPos;
    // A read past the end is cut short: at position 7 of 10 bytes, a request for 8 returns 3, and
    // the next one returns 0.
    const int count = len < left ? len : left;
    if (count > 0) {
        memcpy(buffer, filePtr + curPos, static_cast<size_t>(count));
        curPos += count;
    }
    return count;
}

int vxFile_Memory::WriteData(const void* buffer, int len) {
    if (!(mode & FILE_MODE_WRITE)) {
        vxLib::FatalError("vxFile_Memory::Write: %s not opened in write mode", name.c_str());
        return 0;
    }
    if (len < 0) {
        return 0;
    }
    // Room for the data and one terminating byte, counted in 64 bits so no length overflows.
    const int64_t shortfall = static_cast<int64_t>(curPos) + len + 1 - allocated;
    if (shortfall > 0) {
        // A fixed buffer refuses the whole write; no part of it is stored and the position stays.
        if (maxSize != 0) {
            vxLib::Error("vxFile_Memory::Write: exceeded maximum size %d", maxSize);
            return 0;
        }
        // Rounds up to whole steps, and always beyond the shortfall: with a granularity of 1000, a
        // shortfall of 2500 gives 3000 and one of 3000 gives 4000.
        int64_t extra = granularity * (shortfall / granularity + 1);
        // Near the int limit the enlarged step can overshoot although the data would still fit, so
        // the base step is tried before giving up.
        if (allocated + extra > INT_MAX) {
            extra = GROWTH_STEP * (shortfall / GROWTH_STEP + 1);
        }
        if (allocated + extra > INT_MAX) {
            vxLib::Error("vxFile_Memory::Write: %s cannot grow beyond %d bytes", name.c_str(), allocated);
            return 0;
        }
        char* grown = static_cast<char*>(Mem_Alloc(static_cast<int>(allocated + extra)));
        if (grown == nullptr) {
            vxLib::Error("vxFile_Memory::Write: %s cannot grow beyond %d bytes", name.c_str(), allocated);
            return 0;
        }
        if (allocated > 0) {
            memcpy(grown, filePtr, static_cast<size_t>(allocated));
        }
        if (OwnsBuffer()) {
            Mem_Free(filePtr);
        }
        filePtr = grown;
        allocated += static_cast<int>(extra);
        // A fixed step would copy a large file over and over while it is written: the next
        // step is half of what the file holds now, in whole base steps.
        const int half = allocated / 2 / GROWTH_STEP * GROWTH_STEP;
        // Ten base steps allocated make the next step five; up to three keep it at one.
        granularity = half > GROWTH_STEP ? half : GROWTH_STEP;
    }
    if (len > 0) {
        memcpy(filePtr + curPos, buffer, static_cast<size_t>(len));
    }
    curPos += len;
    // Writing after a seek backwards overwrites; the data ends at the furthest byte written.
    if (curPos > fileSize) {
        fileSize = curPos;
    }
    // Runs for a length of 0 too, so an empty write to a new file still allocates a buffer and
    // leaves a valid empty string.
    filePtr[fileSize] = '\0';
    return len;
}

// An offset from the end counts backwards: 10 in a file of 100 bytes gives 90. A target out of
// range returns -1 but still moves the position, to the start or the end.
int vxFile_Memory::SeekData(int offset, int origin) {
    int64_t position;
    switch (origin) {
        case SEEK_FROM_CURRENT: position = static_cast<int64_t>(curPos) + offset; break;
        case SEEK_FROM_END: position = static_cast<int64_t>(fileSize) - offset; break;
        case SEEK_FROM_START: position = offset; break;
        default: vxLib::FatalError("vxFile_Memory::Seek: bad origin for %s\n", name.c_str()); return -1;
    }
    if (position < 0) {
        curPos = 0;
        return -1;
    }
    if (position > fileSize) {
        curPos = fileSize;
        return -1;
    }
    curPos = static_cast<int>(position);
    return 0;
}

//
// vxFile_BitMsg
//

vxFile_BitMsg::vxFile_BitMsg(vxBitMsg& message)
    : name("*unknown*"), mode(FILE_MODE_WRITE), msg(&message), writeMsg(&message) {}

// writeMsg stays null for a const message; the mode check in Write keeps it from being used.
vxFile_BitMsg::vxFile_BitMsg(const vxBitMsg& message)
    : name("*unknown*"), mode(FILE_MODE_READ), msg(&message), writeMsg(nullptr) {}

int vxFile_BitMsg::Read(void* buffer, int len) {
    if (!(mode & FILE_MODE_READ)) {
        vxLib::FatalError("vxFile_BitMsg::Read: %s not opened in read mode", name.c_str());
        return 0;
    }
    // No position is kept in this class; how far reading has come is the message's own state.
    return msg->ReadData(buffer, len);
}

int vxFile_BitMsg::Write(const void* buffer, int len) {
    if (!(mode & FILE_MODE_WRITE)) {
        vxLib::FatalError("vxFile_BitMsg::Write: %s not opened in write mode", name.c_str());
        return 0;
    }
    writeMsg->WriteData(buffer, len);
    return len;
}

int vxFile_BitMsg::Length() { return msg->GetSize(); }

int vxFile_BitMsg::Tell() { return msg->GetSize(); }
