// vxDemoFile, the container of recorded demos: a short uncompressed header naming the
// compression scheme, then everything through that scheme's compressor. Repeated texts go
// through a per-file table of strings, written once and then referred to by index.
#ifndef VX_FRAMEWORK_FILES_DEMOFILE_H
#define VX_FRAMEWORK_FILES_DEMOFILE_H

#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/files/File.h"

class vxCompressor;
class vxCVar;
class vxDict;

class vxDemoFile : public vxFile {
public:
    vxDemoFile();
    ~vxDemoFile() override;

    // Both close first; false, with the demo closed, when the file cannot be opened (or, for
    // writing, its header cannot be written).
    bool OpenForReading(const char* fileName);
    bool OpenForWriting(const char* fileName);
    // Finishes the stream and releases everything; safe on a closed demo. False when a write of
    // the demo failed (already warned).
    bool Close();

    // Valid while the demo stays open. An index outside the table closes the demo and raises
    // "demo hash index out of range".
    const char* ReadHashString();
    void WriteHashString(const char* str);

    void ReadDict(vxDict& dict);
    void WriteDict(const vxDict& dict);

    // The prefix changes only when one is given.
    void SetLog(bool state, const char* prefix);
    void Log(const char* text);

    // Whether the compressed stream broke while reading (already warned): the demo's data
    // ended early, and a reader treats it as damaged, not as ended.
    bool StreamDamaged() const;

    // The compressor of a scheme: 0 none, 2 LZSS, 3 Huffman, anything else LZW.
    static vxCompressor* AllocCompressor(int scheme);

    const char* GetName() override;
    const char* GetFullPath() override;
    // An empty read of 4 bytes or more sets the first int of the buffer to 0, so a reader
    // asking for a record kind at the end of the demo gets 0.
    int Read(void* buffer, int len) override;
    int Write(const void* buffer, int len) override;

    static const int HEADER_SIZE = 34;

private:
    void ReportWriteFailure();
    const char* AddString(const char* str);
    // "<prefix> > <what>" and a line end.
    void LogLine(const char* what);

    bool writing;
    byte* fileImage;
    vxFile* f;
    vxCompressor* compressor;
    vxList<vxStr*> demoStrings;
    vxHashIndex stringIndex;  // the writer's lookup of demoStrings
    vxFile* fLog;
    bool log;
    vxStr logStr;
    bool writeFailed;
    bool readEnded;  // a read came up short: the data is over
};

extern vxCVar com_logDemos;
extern vxCVar com_compressDemos;
extern vxCVar com_preloadDemos;

#endif
