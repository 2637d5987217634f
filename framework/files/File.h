// vxFile, the one stream interface of host files, archive entries, memory buffers, bit
// messages, compressors and demo files: the operations a class replaces, the little-endian
// typed reads and writes and the formatted text writers built once on top of Read and Write.
// Also the four file classes that carry the data: vxFile_Memory, vxFile_BitMsg,
// vxFile_Permanent (a host file) and vxFile_InZip (an entry of a pk4 archive).
//
// The core library reads and writes through vxLibFile, which vxFile extends. The replaceable
// operations are inline so that a test can derive from vxFile without linking the file
// classes; the formatted operations and the larger typed ones live in File.cpp and depend on
// the core library only. The small typed ones are inline: a save game makes one per value.
#ifndef VX_FRAMEWORK_FILES_FILE_H
#define VX_FRAMEWORK_FILES_FILE_H

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/lib/Lib.h"
#include "core/lib/LibServices.h"
#include "core/lib/Str.h"

class vxBitMsg;
class vxZipReaderPool;
class vxVec2;
class vxVec3;
class vxVec4;
class vxVec6;
class vxMat3;

// Seek origins. SEEK_FROM_END counts backwards from the end for memory and archive files;
// a host file hands the offset to the C library unchanged (so it takes -N for N bytes back).
enum { SEEK_FROM_CURRENT = 0, SEEK_FROM_END = 1, SEEK_FROM_START = 2 };

// Open mode bits; the file system may add its own above these.
enum { FILE_MODE_READ = 1, FILE_MODE_WRITE = 2 };

// printf into buffer with the floating-point rule of WriteFloatString: a bare %f, %e, %E, %g
// or %G prints "%1.10f" without trailing zeros and point. A backslash in the format followed
// by t, v, n or a backslash is that character; anything else after a backslash is an error.
// Writes at most bufferSize - 1 characters, always terminates, returns the count written.
int FS_WriteFloatString(char* buffer, int bufferSize, const char* fmt, va_list args);

class vxFile : public vxLibFile {
public:
    virtual ~vxFile() {}

    // The name the file was opened with; "" for objects without one.
    const char* GetName() override { return ""; }
    // The host path (or archive path and entry) the file was opened under.
    virtual const char* GetFullPath() { return ""; }
    // Reads up to len bytes into buffer; returns the number read.
    int Read(void* buffer, int len) override {
        (void)buffer;
        (void)len;
        vxLib::FatalError("vxFile::Read: cannot read from vxFile");
        return 0;
    }
    // Writes len bytes; returns the number written.
    int Write(const void* buffer, int len) override {
        (void)buffer;
        (void)len;
        vxLib::FatalError("vxFile::Write: cannot write to vxFile");
        return 0;
    }
    virtual int Length() { return 0; }
    // Modification time in seconds.
    virtual int Timestamp() { return 0; }
    virtual int Tell() { return 0; }
    // Makes every later write reach the host at once.
    virtual void ForceFlush() {}
    virtual void Flush() {}
    // origin is SEEK_FROM_CURRENT, SEEK_FROM_END or SEEK_FROM_START; 0 on success, -1 on failure.
    virtual int Seek(int offset, int origin) {
        (void)offset;
        (void)origin;
        return -1;
    }
    virtual void Rewind() { Seek(0, SEEK_FROM_START); }
    // Puts a file opened for writing by the file system in place of the old one; false, after a
    // warning, when a write failed (the old file is then kept). Closing the file does the same.
    // Other files have nothing to finish.
    virtual bool Finish() { return true; }
    // Lets the typed reads and writes reach the file's own memory without a call, where the file
    // keeps its data in memory; everything else (Tell, Length, Read, Write, Seek) counts them as
    // if each had been a call. EndValueWindow goes back to one call per value.
    virtual void BeginValueWindow() {}
    virtual void EndValueWindow() {}

    // Formatted text with "\n" written as "\r\n"; text beyond 4094 characters is cut.
    // Returns the number of bytes written.
    int Printf(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
    // Formatted text as it is; text beyond 4094 characters is cut.
    int VPrintf(const char* fmt, va_list args);
    // printf through FS_WriteFloatString; text beyond 4095 characters is cut.
    int WriteFloatString(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);

    // Typed values, little-endian in the file on every host. Each returns the byte count its
    // one Read or Write returned; a read that comes up short stores 0 (false, zero vector).
    int ReadInt(int& value) {
        unsigned int bits;
        const int result = ReadUnsignedInt(bits);
        value = static_cast<int>(bits);
        return result;
    }
    int ReadUnsignedInt(unsigned int& value) {
        byte bytes[4];
        const int result = ReadValueBytes(bytes, 4);
        value = result == 4 ? ReadLittleUInt32(bytes) : 0;
        return result;
    }
    int ReadShort(short& value) {
        unsigned short bits;
        const int result = ReadUnsignedShort(bits);
        value = static_cast<short>(bits);
        return result;
    }
    int ReadUnsignedShort(unsigned short& value) {
        byte bytes[2];
        const int result = ReadValueBytes(bytes, 2);
        value = result == 2 ? ReadLittleUInt16(bytes) : 0;
        return result;
    }
    int ReadChar(char& value) {
        unsigned char c;
        const int result = ReadUnsignedChar(c);
        value = static_cast<char>(c);
        return result;
    }
    int ReadUnsignedChar(unsigned char& value) {
        byte c;
        const int result = ReadValueBytes(&c, 1);
        value = result == 1 ? c : 0;
        return result;
    }
    int ReadFloat(float& value) {
        unsigned int bits;
        const int result = ReadUnsignedInt(bits);
        memcpy(&value, &bits, sizeof(bits));
        return result;
    }
    int ReadBool(bool& value) {
        unsigned char c;
        const int result = ReadUnsignedChar(c);
        value = c != 0;
        return result;
    }
    // An int length, then that many characters. Returns the characters read; a negative or
    // unreadable length returns 0 and leaves the string as it was.
    int ReadString(vxStr& string);
    int ReadVec2(vxVec2& vec);
    int ReadVec3(vxVec3& vec);
    int ReadVec4(vxVec4& vec);
    int ReadVec6(vxVec6& vec);
    int ReadMat3(vxMat3& mat);
    // A run of up to MAX_WORD_RUN 32-bit fields (ints or floats) taken as one value, each
    // stored little-endian; a read that comes up short stores zeros.
    static const int MAX_WORD_RUN = 16;
    int ReadWords(void* words, int count);
    int WriteWords(const void* words, int count);

    int WriteInt(int value) { return WriteUnsignedInt(static_cast<unsigned int>(value)); }
    int WriteUnsignedInt(unsigned int value) {
        byte bytes[4];
        WriteLittleUInt32(bytes, value);
        return WriteValueBytes(bytes, 4);
    }
    int WriteShort(short value) { return WriteUnsignedShort(static_cast<unsigned short>(value)); }
    int WriteUnsignedShort(unsigned short value) {
        byte bytes[2];
        WriteLittleUInt16(bytes, value);
        return WriteValueBytes(bytes, 2);
    }
    int WriteChar(char value) { return WriteUnsignedChar(static_cast<unsigned char>(value)); }
    int WriteUnsignedChar(unsigned char value) { return WriteValueBytes(&value, 1); }
    int WriteFloat(float value) {
        unsigned int bits;
        memcpy(&bits, &value, sizeof(bits));
        return WriteUnsignedInt(bits);
    }
    int WriteBool(bool value) { return WriteUnsignedChar(value ? 1 : 0); }
    // Returns the characters written, not counting the length in front.
    int WriteString(const char* string);
    int WriteVec2(const vxVec2& vec);
    int WriteVec3(const vxVec3& vec);
    int WriteVec4(const vxVec4& vec);
    int WriteVec6(const vxVec6& vec);
    int WriteMat3(const vxMat3& mat);

    // Raw bytes taken as one value: through the lent window where they fit, else one Write or
    // Read, with the same results. Nothing (len 0) takes the call too: without a window both
    // cursors are null, and a copy to null is undefined even of no bytes.
    int WriteValueBytes(const void* bytes, int len) {
        if (len > 0 && writeLimit - writeCursor >= len) {
            memcpy(writeCursor, bytes, static_cast<size_t>(len));
            writeCursor += len;
            return len;
        }
        return Write(bytes, len);
    }
    int ReadValueBytes(void* bytes, int len) {
        if (len > 0 && readLimit - readCursor >= len) {
            memcpy(bytes, readCursor, static_cast<size_t>(len));
            readCursor += len;
            return len;
        }
        return Read(bytes, len);
    }

protected:
    // The memory a file lends the typed values (BeginValueWindow): [cursor, limit) may be
    // written or read in place. Null when none is lent, so every value takes a call.
    byte* writeCursor = nullptr;
    byte* writeLimit = nullptr;
    const byte* readCursor = nullptr;
    const byte* readLimit = nullptr;
};

// A file over memory: an owned buffer that grows in steps while it is written, a caller's
// buffer of fixed capacity to write into, or a caller's data to read. The step starts at
// GROWTH_STEP and becomes half the buffer as the buffer grows, so writing a large file in
// small pieces copies it a few times, not once per step.
class vxFile_Memory : public vxFile {
public:
    vxFile_Memory();
    explicit vxFile_Memory(const char* name);
    // Writes into the caller's buffer; it never grows and is never released.
    vxFile_Memory(const char* name, char* data, int capacity);
    // Reads the caller's data; never released.
    vxFile_Memory(const char* name, const char* data, int length);
    ~vxFile_Memory() override;

    const char* GetName() override { return name.c_str(); }
    const char* GetFullPath() override { return name.c_str(); }
    int Read(void* buffer, int len) override;
    int Write(const void* buffer, int len) override;
    int Length() override {
        Settle();
        return fileSize;
    }
    int Tell() override {
        Settle();
        return curPos;
    }
    int Seek(int offset, int origin) override;
    // The window is the buffer itself: a writer's room up to its capacity (one byte kept for the
    // terminator), a reader's data up to its end. A write past the room grows the buffer as a
    // Write does and lends the window again.
    void BeginValueWindow() override;
    void EndValueWindow() override;

    // Reads the caller's data from now on, as the read constructor does; the name stays.
    void SetReadData(const char* data, int length);
    // Turns a written file into a reader of the same bytes, from the start.
    void MakeReadOnly();
    // Empties the file; with freeMemory an owned buffer is released too.
    void Clear(bool freeMemory = true);

    static const int GROWTH_STEP = 16384;

protected:
    bool OwnsBuffer() const { return maxSize == 0 && allocated > 0 && filePtr != nullptr; }
    // Takes what the typed values wrote or read in the window into curPos and fileSize.
    void Settle();
    // Lends the window at curPos again after the buffer, the mode or the position changed.
    void LendWindow();
    int ReadData(void* buffer, int len);
    int WriteData(const void* buffer, int len);
    int SeekData(int offset, int origin);

    vxStr name;
    int mode;
    int maxSize;  // 0 for an owned buffer that grows, else the caller buffer's capacity
    int fileSize;
    int allocated;  // 0 for caller data being read
    int granularity;
    char* filePtr;
    int curPos;  // offset from filePtr
    bool lendsWindow;
};

// A file view of a bit message: a writable message is written, a read-only one is read.
class vxFile_BitMsg : public vxFile {
public:
    explicit vxFile_BitMsg(vxBitMsg& msg);
    explicit vxFile_BitMsg(const vxBitMsg& msg);

    const char* GetName() override { return name.c_str(); }
    const char* GetFullPath() override { return name.c_str(); }
    // A null buffer skips.
    int Read(void* buffer, int len) override;
    int Write(const void* buffer, int len) override;
    // Both report the message's size in bytes.
    int Length() override;
    int Tell() override;

private:
    vxStr name;
    int mode;
    const vxBitMsg* msg;
    vxBitMsg* writeMsg;  // the same message when it is writable, else null
};

// A file on the host, over a C library stream that the file system opened.
class vxFile_Permanent : public vxFile {
public:
    vxFile_Permanent();
    ~vxFile_Permanent() override;

    // Takes ownership of an open stream; the file system calls it once after opening.
    // sync flushes the stream after every write.
    void Attach(FILE* handle, const char* name, const char* fullPath, int mode, int length, bool sync);
    // The stream writes to this temporary file, which Finish renames over fullPath when
    // every write succeeded.
    void ReplaceWhenFinished(const char* temporaryPath);
    // The host stream, for the background reader.
    FILE* GetFilePtr() { return o; }

    const char* GetName() override { return name.c_str(); }
    const char* GetFullPath() override { return fullPath.c_str(); }
    int Read(void* buffer, int len) override;
    int Write(const void* buffer, int len) override;
    int Length() override { return fileSize; }
    int Timestamp() override;
    int Tell() override;
    void ForceFlush() override;
    void Flush() override;
    int Seek(int offset, int origin) override;
    bool Finish() override;

private:
    vxStr name;
    vxStr fullPath;
    vxStr temporary;  // empty unless the file replaces fullPath when finished
    int mode;
    int fileSize;
    FILE* o;
    bool handleSync;
    bool writeFailed;
};

// One entry of a pk4 archive, read through a zip reader of its own so that entries of one
// archive can be read side by side. The zip reader finds the entry and checks its headers;
// the stored bytes are then read here, in large steps, and inflated straight into the
// caller's buffer. Seeking reopens the entry and decompresses forward. Every byte delivered
// goes through a CRC-32, checked when the last byte arrives: a damaged entry is reported,
// never handed over as good data.
class vxFile_InZip : public vxFile {
public:
    vxFile_InZip();
    ~vxFile_InZip() override;

    // Opens this file's own reader on the archive at a host path; false when it cannot.
    bool OpenArchive(const char* archivePath);
    // Takes a reader from an archive's pool instead, handed back when this file is deleted;
    // false when the pool has none and cannot open one.
    bool OpenArchive(vxZipReaderPool* pool);
    // Opens the entry at a central-directory position (as the zip reader's unzGetOffset64
    // reports it) and takes its uncompressed length; false, with a warning, when it cannot.
    bool OpenEntry(uint64_t entryPosition, const char* name, const char* fullPath);

    const char* GetName() override { return name.c_str(); }
    const char* GetFullPath() override { return fullPath.c_str(); }
    // Negative on archive errors: a damaged stream, a CRC mismatch at the end, a read error.
    int Read(void* buffer, int len) override;
    int Write(const void* buffer, int len) override;
    int Length() override { return fileSize; }
    // The zip reader's parameter error when no entry is open.
    int Tell() override;
    void ForceFlush() override;
    void Flush() override;
    int Seek(int offset, int origin) override;

    static const int SKIP_BUFFER_SIZE = 32768;
    // Most stored bytes read from the archive in one step; what they inflate to stays in
    // the cache for the CRC.
    static const int INPUT_BUFFER_SIZE = 64 * 1024;
    // Most bytes deflate makes of one stored byte.
    static const int MAX_DEFLATE_RATIO = 1032;

private:
    void ReleaseReader();
    // False, with a warning naming the archive and the entry, for sizes the archive cannot hold.
    bool SizesFitArchive(uint64_t compressed, uint64_t uncompressed) const;
    bool ReopenEntry();
    // Opens the entry the reader stands on, raw, and starts counting from its first byte.
    bool StartEntry();
    void CloseEntry();
    void FreeInflater();
    // Reads up to len of the entry's stored bytes; 0 at their end, negative on errors.
    int ReadStored(byte* buffer, int len);
    int ReadEntry(void* buffer, int len);
    // Inflates into the buffer until it is full or the stored bytes end, keeping the CRC;
    // negative on errors.
    int InflateEntry(byte* buffer, int len);
    int Skip(int count);

    vxStr name;
    vxStr fullPath;
    uint64_t zipFilePos;
    int fileSize;
    void* z;                // the zip reader's handle (unzFile), lent by pool
    vxZipReaderPool* pool;  // where z goes back to, and the archive's host descriptor
    bool ownPool;           // the pool was made for this file alone
    void* inflater;         // z_stream of a deflated entry; null for a stored one
    byte* input;            // stored bytes waiting for the inflater
    int inputSize;
    uint64_t storedStart;  // host offset of the entry's stored bytes
    uint64_t storedSize;
    uint64_t storedRead;
    bool entryOpen;
    uint32_t entryCrc;  // as the central directory records it
    uint32_t readCrc;   // of the bytes delivered since the entry was opened
    int readPos;
    bool damaged;  // reported once; later reads fail at once
};

#endif
