// The demo file container: header, scheme, the compressed stream and its string table.
#include "framework/files/DemoFile.h"

#include <cstring>

#include "core/lib/Dict.h"
#include "core/lib/Heap.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/files/Compressor.h"
#include "framework/files/FileSystem.h"

// Moves demo data through one compressor laid over an open file. Opening for writing puts the
// header and scheme number straight into the file, uncompressed, and only then starts the coder;
// opening for reading takes them off again to choose the matching coder. Writer and reader build
// the same string table in the same order, so a repeated string travels as its index. Write
// failures and the end of the data are remembered in flags until Close, which ends the coder's
// stream before giving up the file. Both open calls begin with Close, so an object can be used
// again.
vxCVar com_logDemos("com_logDemos", "0", CVF_BOOL | CVF_SYSTEM, "Write demo.log with debug information in it");
vxCVar com_compressDemos("com_compressDemos", "1", CVF_INTEGER | CVF_SYSTEM | CVF_ARCHIVE,
                         "Compression scheme for demo files\n"
                         "0: None    (Fast, large files)\n"
                         "1: LZW     (Fast to compress, Fast to decompress, medium/small files)\n"
                         "2: LZSS    (Slow to compress, Fast to decompress, small files)\n"
                         "3: Huffman (Fast to compress, Slow to decompress, medium files)\n"
                         "See also: The 'CompressDemo' command");
vxCVar com_preloadDemos("com_preloadDemos", "1", CVF_BOOL | CVF_SYSTEM | CVF_ARCHIVE,
                        "Load the whole demo in to RAM before running it");

static const int MAX_NAME = 1024;
static const char DEMO_HEADER[vxDemoFile::HEADER_SIZE] = "Vorn3 1.5.6 MesaGL AmigaOS4 RDEMO";

vxDemoFile::vxDemoFile()
    : writing(false),
      fileImage(nullptr),
      f(nullptr),
      compressor(nullptr),
      demoStrings(16),
      fLog(nullptr),
      log(false),
      writeFailed(false),
      readEnded(false) {}

vxDemoFile::~vxDemoFile() { Close(); }

// Any number without a case, such as 7 or -1, gives LZW. The raw number goes into the header, and
// the reader maps it through this same switch, so both sides still agree.
vxCompressor* vxDemoFile::AllocCompressor(int scheme) {
    switch (scheme) {
        case 0: return vxCompressor::AllocNone();
        case 2: return vxCompressor::AllocLZSS();
        case 3: return vxCompressor::AllocHuffman();
        default: return vxCompressor::AllocLZW();
    }
}

const char* vxDemoFile::GetName() { return f ? f->GetName() : ""; }
const char* vxDemoFile::GetFullPath() { return f ? f->GetFullPath() : ""; }

bool vxDemoFile::OpenForReading(const char* fileName) {
    Close();
    f = fileSystem->OpenFileReadDefault(fileName);
    if (!f) {
        return false;
    }
    if (com_preloadDemos.GetBool()) {
        const int length = f->Length();
        // At least one byte is allocated, since Close takes a non-null fileImage as the sign that
        // f is a memory file to delete.
        fileImage = static_cast<byte*>(Mem_Alloc(length > 0 ? length : 1));
        const int got = length > 0 ? f->Read(fileImage, length) : 0;
        if (got < length) {
            common->Warning("vxDemoFile: %s ended after %d of %d bytes", fileName, got > 0 ? got : 0, length);
        }
        fileSystem->CloseFile(f);
        char name[MAX_NAME];
        vxStr::snPrintf(name, sizeof(name), "preloaded(%s)", fileName);
        // The memory file covers only the bytes that arrived: if 600 of 1,000 were read, the demo
        // ends after 600.
        f = new vxFile_Memory(name, reinterpret_cast<const char*>(fileImage), got > 0 ? got : 0);
    }
    if (com_logDemos.GetBool()) {
        fLog = fileSystem->OpenFileWrite("demoread.log", "fs_savepath");
    }
    writing = false;

    char header[HEADER_SIZE];
    int scheme = 0;
    if (f->Read(header, HEADER_SIZE) == HEADER_SIZE && memcmp(header, DEMO_HEADER, HEADER_SIZE) == 0) {
        f->ReadInt(scheme);
    } else {
        // Without a matching header the file is taken as a plain stream: reading restarts at its
        // first byte and scheme stays 0, no compression.
        f->Rewind();
    }
    compressor = AllocCompressor(scheme);
    // The word length of 8 bits is not stored in the file, so it has to equal the one used in
    // OpenForWriting.
    compressor->Init(f, false, 8);
    return true;
}

bool vxDemoFile::OpenForWriting(const char* fileName) {
    Close();
    f = fileSystem->OpenFileWrite(fileName, "fs_savepath");
    if (!f) {
        return false;
    }
    if (com_logDemos.GetBool()) {
        fLog = fileSystem->OpenFileWrite("demowrite.log", "fs_savepath");
    }
    writing = true;
    const int scheme = com_compressDemos.GetInteger();
    const bool written = f->Write(DEMO_HEADER, HEADER_SIZE) == HEADER_SIZE && f->WriteInt(scheme) == 4;
    f->Flush();
    if (!written) {
        common->Warning("vxDemoFile: could not write the header of %s", fileName);
        // With writing cleared, Close drops the file through CloseFile instead of FinishFile, so
        // an earlier demo of that name is not replaced.
        writing = false;
        Close();
        return false;
    }
    compressor = AllocCompressor(scheme);
    compressor->Init(f, true, 8);
    return true;
}

// The order matters: FinishCompress still writes to f, and a failure message needs its name, so
// both come before the file is closed. The memory file is deleted before the image it reads from
// is freed. With nothing open this only resets the state and returns true.
bool vxDemoFile::Close() {
    if (writing && compressor && !compressor->FinishCompress()) {
        ReportWriteFailure();
    }
    bool written = !writeFailed;
    if (f) {
        // A preloaded demo reads from a memory file of its own, not one the file system made.
        if (fileImage) {
            delete f;
        } else if (writing) {
            // The demo replaces an earlier one of its name only when it was written whole.
            written = fileSystem->FinishFile(f) && written;
        } else {
            fileSystem->CloseFile(f);
        }
        f = nullptr;
    }
    if (fLog) {
        fileSystem->CloseFile(fLog);
        fLog = nullptr;
    }
    Mem_Free(fileImage);
    fileImage = nullptr;
    delete compressor;
    compressor = nullptr;
    for (int i = 0; i < demoStrings.Num(); i++) {
        delete demoStrings[i];
    }
    demoStrings.Clear();
    stringIndex.Clear();
    writing = false;
    writeFailed = false;
    readEnded = false;
    return written;
}

void vxDemoFile::ReportWriteFailure() {
    if (!writeFailed) {
        common->Warning("vxDemoFile: writing %s failed; the demo ends there", GetName());
        writeFailed = true;
    }
}

// Ask before Close, which deletes the compressor and with it the answer; without one the result is
// false.
bool vxDemoFile::StreamDamaged() const { return compressor != nullptr && compressor->StreamDamaged(); }

// Any short read sets readEnded, which stays set until Close. When nothing at all arrives, the
// first four bytes are cleared, so an integer read at the end of the data is 0 rather than
// whatever the buffer held.
int vxDemoFile::Read(void* buffer, int len) {
    const int got = compressor ? compressor->Read(buffer, len) : 0;
    if (got < len) {
        readEnded = true;
    }
    if (got == 0 && len >= 4) {
        memset(buffer, 0, 4);
    }
    return got;
}

int vxDemoFile::Write(const void* buffer, int len) {
    const int written = compressor ? compressor->Write(buffer, len) : 0;
    if (written < len && writing) {
        ReportWriteFailure();
    }
    return written;
}

void vxDemoFile::SetLog(bool state, const char* prefix) {
    log = state;
    if (prefix) {
        logStr = prefix;
    }
}

void vxDemoFile::Log(const char* text) {
    if (fLog && text && text[0]) {
        fLog->Write(text, static_cast<int>(strlen(text)));
    }
}

void vxDemoFile::LogLine(const char* what) {
    char line[MAX_NAME];
    vxStr::snPrintf(line, sizeof(line), "%s > %s\n", logStr.c_str(), what);
    Log(line);
}

// The returned text belongs to the table and lives until Close. Each string is its own heap
// object, so growing the list moves only pointers and earlier results stay valid.
const char* vxDemoFile::AddString(const char* str) {
    vxStr* copy = new vxStr(str);
    // The table can grow large; it grows by half its size rather than in small steps.
    if (demoStrings.Num() == demoStrings.NumAllocated() && demoStrings.Num() >= 64) {
        // From 64 entries the list grows to 96, then to 144.
        demoStrings.Resize(demoStrings.Num() + demoStrings.Num() / 2);
    }
    stringIndex.Add(vxStr::Hash(str), demoStrings.Append(copy));
    return copy->c_str();
}

// A new string is sent as -1 followed by its text, a known one as its table index: writing "a",
// "b", "a" sends -1 "a", -1 "b", 0. The strcmp is needed because different strings can share a
// hash.
void vxDemoFile::WriteHashString(const char* str) {
    if (log && fLog) {
        LogLine("Writing hash string");
    }
    for (int i = stringIndex.First(vxStr::Hash(str)); i != -1; i = stringIndex.Next(i)) {
        if (strcmp(demoStrings[i]->c_str(), str) == 0) {
            WriteInt(i);
            return;
        }
    }
    AddString(str);
    WriteInt(-1);
    WriteString(str);
}

// Adds each new string just as WriteHashString did, so indices match only if every hash string is
// read in the order it was written.
const char* vxDemoFile::ReadHashString() {
    if (log && fLog) {
        LogLine("Reading hash string");
    }
    int index;
    ReadInt(index);
    if (index == -1) {
        vxStr text;
        ReadString(text);
        return AddString(text.c_str());
    }
    // Valid indices run from 0 to Num() - 1: with three strings, 3 is already out of range.
    if (index < -1 || index >= demoStrings.Num()) {
        Close();
        common->Error("demo hash index out of range");
    }
    return demoStrings[index]->c_str();
}

void vxDemoFile::WriteDict(const vxDict& dict) {
    const int num = dict.GetNumKeyVals();
    WriteInt(num);
    for (int i = 0; i < num; i++) {
        const vxKeyValue* kv = dict.GetKeyVal(i);
        WriteHashString(kv->GetKey().c_str());
        WriteHashString(kv->GetValue().c_str());
    }
}

// A damaged count stops at the end of the data instead of reading zeros for ever.
void vxDemoFile::ReadDict(vxDict& dict) {
    dict.Clear();
    int num = 0;
    if (ReadInt(num) != 4) {
        return;
    }
    for (int i = 0; i < num; i++) {
        // Key and value are copied out of the table. The end of the data is tested only after both
        // reads, so a pair that ran into it is dropped while the earlier pairs stay in dict.
        vxStr key = ReadHashString();
        vxStr value = ReadHashString();
        if (readEnded) {
            return;
        }
        dict.Set(key.c_str(), value.c_str());
    }
}
