// The event queue: the one road by which input reaches the engine, with its journal and its
// engine-relative millisecond clock.
//
// Journal files (both little-endian on every host):
//   "journal.dat"      one record per delivered event: type, value, value2, ptrLength and a
//                      32-bit pointer word (always 0) as five 32-bit words, then ptrLength bytes
//                      of attached data.
//   "journaldata.dat"  one record per configuration file read while recording: a 32-bit length
//                      n, then n bytes; a file that could not be read has the length -1 and
//                      no bytes, so replay meets it in the same place.
#ifndef VX_FRAMEWORK_EVENTLOOP_H
#define VX_FRAMEWORK_EVENTLOOP_H

#include <cstdint>

#include "framework/Sys.h"

class vxFile;

class vxEventQueue {
public:
    static const int MAX_PUSHED_EVENTS = 64;
    // Bytes of one event record in "journal.dat".
    static const int JOURNAL_EVENT_SIZE = 20;

    void Init();
    void Shutdown();
    // Queues a copy ahead of the system's events.
    void Com_PushEvent(const sysEvent_t* event);
    sysEvent_t GetEvent();
    // The next journaled event when playing back, else the platform's, recorded when recording.
    sysEvent_t GetRealEvent();
    // Dispatches one event and frees its data.
    void ProcessEvent(sysEvent_t event);
    // One pass per frame: runs the command buffer and dispatches every waiting event.
    int RunEventLoop(bool commandExecution = true);
    // Milliseconds since Init.
    int Milliseconds();
    // 0 off, 1 recording, 2 playing back.
    int JournalLevel() const;

    // The file system's whole-file read journals configuration files through these.
    // Appends one "journaldata.dat" record and flushes it; a negative length records a file
    // that could not be read.
    void WriteJournalData(const char* relativePath, const void* data, int length);
    // The next record in a NUL-terminated Mem_ClearedAlloc block, or -1 and a null buffer
    // for a file recorded as missing or when no length word is left. A record whose data
    // cannot be read is fatal.
    int ReadJournalData(const char* relativePath, void** buffer);

    vxFile* journalFile = nullptr;
    vxFile* journalDataFile = nullptr;

private:
    bool ReadJournalEvent(sysEvent_t& event);
    void WriteJournalEvent(const sysEvent_t& event);

    int timeBase = 0;
    // Decided once by Init: 0 off, 1 recording, 2 playing back.
    int journalLevel = 0;
    // Free-running counts; the ring index is the count modulo 64.
    uint32_t pushHead = 0;
    uint32_t pushTail = 0;
    sysEvent_t pushedEvents[MAX_PUSHED_EVENTS] = {};
};

extern vxEventQueue* eventLoop;

#endif
