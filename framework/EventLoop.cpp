// The event queue: hands each frame's input to the key table, the command buffer and the
// session, records it to the journal or plays a journal back in place of the live input.
#include "framework/EventLoop.h"

#include "core/lib/Heap.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Input.h"
#include "framework/KeyInput.h"
#include "framework/System.h"
#include "framework/UsercmdGen.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "session/Session.h"

namespace {

void ArgCompletion_JournalLevel(const vxCmdArgs& args, void (*callback)(const char* s)) {
    ArgCompletion_Integer(args, callback, 0, 2);
}

vxCVar com_journal("com_journal", "0", CVF_INIT | CVF_SYSTEM, "1 = record journal, 2 = play back journal", 0, 2,
                   ArgCompletion_JournalLevel);

// A recorded event carries at most a console command line; anything longer is a broken file.
const int MAX_JOURNAL_PTR_LENGTH = 0x10000;

bool pushOverflowWarned = false;

vxEventQueue eventQueue;

// Bytes still to be read from the file; journals are read front to back.
int BytesLeft(vxFile* f) { return f->Length() - f->Tell(); }

}  // namespace

vxEventQueue* eventLoop = &eventQueue;

void vxEventQueue::Init() {
    timeBase = static_cast<int>(Sys_Milliseconds());
    common->StartupVariable("com_journal", false);

    journalLevel = com_journal.GetInteger();
    const int level = journalLevel;
    if (level == 1) {
        common->Printf("Journaling events\n");
        // In place: a journal is most wanted after a run that died.
        journalFile = fileSystem->OpenFileWriteInPlace("journal.dat");
        journalDataFile = fileSystem->OpenFileWriteInPlace("journaldata.dat");
    } else if (level == 2) {
        common->Printf("Replaying journaled events\n");
        journalFile = fileSystem->OpenFileReadDefault("journal.dat");
        journalDataFile = fileSystem->OpenFileReadDefault("journaldata.dat");
    }
    // The level is kept here, not read from the variable: a later "+set com_journal" must not
    // turn journalling back on without its files.
    if (level != 0 && (!journalFile || !journalDataFile)) {
        Shutdown();
        journalLevel = 0;
        com_journal.SetInteger(0);
        common->Warning("Couldn't open journal files");
    }
}

void vxEventQueue::Shutdown() {
    journalLevel = 0;
    if (journalFile) {
        fileSystem->CloseFile(journalFile);
        journalFile = nullptr;
    }
    if (journalDataFile) {
        fileSystem->CloseFile(journalDataFile);
        journalDataFile = nullptr;
    }
}

void vxEventQueue::Com_PushEvent(const sysEvent_t* event) {
    if (pushHead - pushTail >= static_cast<uint32_t>(MAX_PUSHED_EVENTS)) {
        if (!pushOverflowWarned) {
            pushOverflowWarned = true;
            common->Printf("WARNING: Com_PushEvent overflow\n");
        }
        // The slot about to be reused holds the oldest event.
        sysEvent_t& oldest = pushedEvents[pushHead & (MAX_PUSHED_EVENTS - 1)];
        if (oldest.ptr) {
            Mem_Free(oldest.ptr);
        }
        pushTail++;
    } else {
        pushOverflowWarned = false;
    }
    pushedEvents[pushHead & (MAX_PUSHED_EVENTS - 1)] = *event;
    pushHead++;
}

sysEvent_t vxEventQueue::GetEvent() {
    if (pushHead != pushTail) {
        const sysEvent_t event = pushedEvents[pushTail & (MAX_PUSHED_EVENTS - 1)];
        pushTail++;
        return event;
    }
    return GetRealEvent();
}

sysEvent_t vxEventQueue::GetRealEvent() {
    sysEvent_t event = {};
    if (journalLevel == 2) {
        if (!ReadJournalEvent(event)) {
            common->FatalError("Error reading from journal file");
        }
        // Live input reaches the user commands through the platform's poll lists, which play-back
        // leaves empty.
        usercmdGen->JournaledEvent(event);
        return event;
    }
    event = Sys_GetEvent();
    if (journalLevel == 1) {
        WriteJournalEvent(event);
    }
    return event;
}

// The length is checked against what the file still holds before anything is allocated, so a
// broken or cut record stops play-back instead of reading garbage.
bool vxEventQueue::ReadJournalEvent(sysEvent_t& event) {
    if (!journalFile) {
        return false;
    }
    unsigned char record[JOURNAL_EVENT_SIZE];
    if (journalFile->Read(record, JOURNAL_EVENT_SIZE) != JOURNAL_EVENT_SIZE) {
        return false;
    }
    event.type = static_cast<int>(ReadLittleUInt32(record));
    event.value = static_cast<int>(ReadLittleUInt32(record + 4));
    event.value2 = static_cast<int>(ReadLittleUInt32(record + 8));
    event.ptrLength = static_cast<int>(ReadLittleUInt32(record + 12));
    // The pointer word of the recording process means nothing here.
    event.ptr = nullptr;
    if (event.ptrLength == 0) {
        return true;
    }
    if (event.ptrLength < 0 || event.ptrLength > MAX_JOURNAL_PTR_LENGTH || event.ptrLength > BytesLeft(journalFile)) {
        event.ptrLength = 0;
        return false;
    }
    // One byte more than recorded keeps a damaged console text terminated.
    event.ptr = Mem_ClearedAlloc(event.ptrLength + 1);
    if (journalFile->Read(event.ptr, event.ptrLength) != event.ptrLength) {
        Mem_Free(event.ptr);
        event.ptr = nullptr;
        event.ptrLength = 0;
        return false;
    }
    return true;
}

void vxEventQueue::WriteJournalEvent(const sysEvent_t& event) {
    unsigned char record[JOURNAL_EVENT_SIZE];
    WriteLittleUInt32(record, static_cast<uint32_t>(event.type));
    WriteLittleUInt32(record + 4, static_cast<uint32_t>(event.value));
    WriteLittleUInt32(record + 8, static_cast<uint32_t>(event.value2));
    WriteLittleUInt32(record + 12, static_cast<uint32_t>(event.ptrLength));
    // Addresses are not stored: the word keeps the record at 20 bytes on every host.
    WriteLittleUInt32(record + 16, 0);
    if (!journalFile || journalFile->Write(record, JOURNAL_EVENT_SIZE) != JOURNAL_EVENT_SIZE) {
        common->FatalError("Error writing to journal file");
    }
    if (event.ptrLength != 0 && journalFile->Write(event.ptr, event.ptrLength) != event.ptrLength) {
        common->FatalError("Error writing to journal file");
    }
}

void vxEventQueue::WriteJournalData(const char* relativePath, const void* data, int length) {
    if (!journalDataFile) {
        return;
    }
    common->DeveloperPrintf("Writing %s to journal file.\n", relativePath);
    unsigned char lengthWord[4];
    WriteLittleUInt32(lengthWord, static_cast<uint32_t>(length < 0 ? -1 : length));
    journalDataFile->Write(lengthWord, 4);
    if (length > 0) {
        journalDataFile->Write(data, length);
    }
    journalDataFile->Flush();
}

int vxEventQueue::ReadJournalData(const char* relativePath, void** buffer) {
    *buffer = nullptr;
    if (!journalDataFile) {
        return -1;
    }
    common->DeveloperPrintf("Loading %s from journal file.\n", relativePath);
    unsigned char lengthWord[4];
    if (journalDataFile->Read(lengthWord, 4) != 4) {
        return -1;
    }
    const int length = static_cast<int>(ReadLittleUInt32(lengthWord));
    if (length < 0) {
        return -1;  // the file was missing while recording
    }
    if (length > BytesLeft(journalDataFile)) {
        common->FatalError("Read from journalDataFile failed");
    }
    char* data = static_cast<char*>(Mem_ClearedAlloc(length + 1));
    if (journalDataFile->Read(data, length) != length) {
        Mem_Free(data);
        common->FatalError("Read from journalDataFile failed");
    }
    *buffer = data;
    return length;
}

void vxEventQueue::ProcessEvent(sysEvent_t event) {
    if (event.type == SYSEV_KEY) {
        vxKeyTable::Key_Event(event.value, event.value2 != 0);
    }
    if (event.type == SYSEV_CONSOLE) {
        const char* text = static_cast<const char*>(event.ptr);
        if (text && vxStr::CompareNoCase(text, "quit") == 0) {
            // A quit from a signal, the window or the terminal is not held back by a pending "wait".
            cmdSystem->BufferCommandText(EXEC_NOW, "quit");
        } else if (text) {
            cmdSystem->BufferCommandText(EXEC_APPEND, text);
        }
        cmdSystem->BufferCommandText(EXEC_APPEND, "\n");
    } else if (session) {
        session->ProcessEvent(&event);
    }
    if (event.ptr) {
        Mem_Free(event.ptr);
    }
}

int vxEventQueue::RunEventLoop(bool commandExecution) {
    while (true) {
        // Commands bound to the previous event run before the next one is handled.
        if (commandExecution) {
            cmdSystem->ExecuteCommandBuffer();
        }
        const sysEvent_t event = GetEvent();
        if (event.type == SYSEV_NONE) {
            // Only a damaged journal attaches data to the end of a pass.
            if (event.ptr) {
                Mem_Free(event.ptr);
            }
            return 0;
        }
        ProcessEvent(event);
    }
}

int vxEventQueue::Milliseconds() {
    // Unsigned so that the difference wraps like the clock instead of overflowing.
    return static_cast<int>(Sys_Milliseconds() - static_cast<unsigned int>(timeBase));
}

int vxEventQueue::JournalLevel() const { return journalLevel; }
