// The event queue: dispatch to the key table, the command buffer and the session; the journal
// recorded from SDL input and played back with the same dispatch; its stored bytes; broken
// journals; the configuration-file journal; the pushed-event ring.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "core/lib/Heap.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/EventLoop.h"
#include "framework/Input.h"
#include "framework/KeyInput.h"
#include "framework/UsercmdGen.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "session/Session.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/SdlEvents.h"
#include "tests/support/TestCommon.h"

namespace {

typedef std::vector<std::string> Texts;

// Everything handed out, in order: session events and the commands the buffer ran.
Texts dispatched;

// The event's data pointer is left out, so texts from a recorded run and its replay can be
// compared. Pressing A gives "1 97 1": the key type, the code of 'a', and 1 for down.
std::string Describe(const sysEvent_t* e) {
    char text[128];
    snprintf(text, sizeof(text), "%d %d %d", e->type, e->value, e->value2);
    return text;
}

// Args(1, -1) takes everything after the command name, so "rec hello world" is noted as "rec:hello
// world" and a bare "rec" as "rec:". Commands thus land in the same list as session events, which
// lets a test check their relative order.
void Rec_f(const vxCmdArgs& args) { dispatched.push_back(std::string("rec:") + args.Args(1, -1)); }

// A session that only notes the events it is handed. The other overrides are there to satisfy the
// interface and have no effect on the tests.
class vxRecordingSession : public vxSession {
public:
    void Init() override {}
    void Shutdown() override {}
    void Stop() override {}
    void UpdateScreen(bool) override {}
    void PacifierUpdate() override {}
    void Frame() override {}
    bool IsMultiplayer() override { return false; }
    bool ProcessEvent(const sysEvent_t* event) override {
        dispatched.push_back(Describe(event));
        return false;
    }
    void StartMenu(bool) override {}
    void GuiFrameEvents() override {}
    const char* GetCurrentMapName() override { return ""; }
    vxUserInterface* GetActiveMenu() override { return nullptr; }
    void SetPlayingSoundWorld() override {}
};

// Journal files in memory: what was written is kept by name when the file is closed, and read
// back from there.
class vxJournalFileSystem : public vxFileSystemDouble {
public:
    // Contents by file name. They outlive the files themselves, so a journal recorded at level 1
    // can be replayed at level 2 in the same test, and a test can plant or inspect the bytes
    // directly.
    std::map<std::string, std::string> stored;
    std::set<std::string> refused;
    // Files open for writing, with the name each is to be stored under. An entry lives from
    // OpenFileWrite to CloseFile, and its presence is what tells CloseFile a writer from a reader.
    std::map<vxFile*, std::string> writing;
    int openFiles = 0;
    // Counts attempts, including refused ones, so zero proves that nobody even tried to open a
    // file.
    int opens = 0;

    vxFile* OpenFileWrite(const char* relativePath, const char* basePath) override {
        opens++;
        // Only the save path is accepted; a journal written under another base path would fail to
        // open and the test would notice.
        if (refused.count(relativePath) || std::string(basePath) != "fs_savepath") {
            return nullptr;
        }
        vxFile_Memory* f = new vxFile_Memory(relativePath);
        writing[f] = relativePath;
        openFiles++;
        return f;
    }
    vxFile* OpenFileReadDefault(const char* relativePath, bool, const char*) override {
        opens++;
        // A name that was never stored fails like a refused one. Tests that plant a journal by
        // hand must therefore store journaldata.dat as well, even as an empty string, or the
        // replay falls back to live input.
        if (refused.count(relativePath) || !stored.count(relativePath)) {
            return nullptr;
        }
        // Bound by reference, so the pointer handed to the memory file points into the map entry
        // and not into a local copy that would end with this call.
        const std::string& data = stored[relativePath];
        openFiles++;
        return new vxFile_Memory(relativePath, data.data(), static_cast<int>(data.size()));
    }
    void CloseFile(vxFile* f) override {
        if (!f) {
            return;
        }
        auto it = writing.find(f);
        // Readers are not in the map, so closing one leaves the stored bytes as they were. The
        // cast below relies on the map holding nothing but the vxFile_Memory objects made in
        // OpenFileWrite.
        if (it != writing.end()) {
            vxFile_Memory* m = static_cast<vxFile_Memory*>(f);
            m->MakeReadOnly();
            std::string data(static_cast<size_t>(m->Length()), '\0');
            m->Read(&data[0], m->Length());
            stored[it->second] = data;
            writing.erase(it);
        }
        openFiles--;
        delete f;
    }
};

// Builds one journal record: five 32-bit words, low byte first, then the data. The words are type,
// value, value2, data length and a zero, so the length sits at bytes 12 to 15, which is where the
// broken-journal test patches it. The cast to unsigned keeps the shifts well defined for negative
// values.
std::string Record(int type, int value, int value2, const std::string& data = "") {
    std::string r(20, '\0');
    const int words[5] = {type, value, value2, static_cast<int>(data.size()), 0};
    for (int w = 0; w < 5; w++) {
        for (int b = 0; b < 4; b++) {
            r[w * 4 + b] = static_cast<char>((static_cast<unsigned int>(words[w]) >> (8 * b)) & 0xff);
        }
    }
    return r + data;
}

// Gives an empty string when the file cannot be opened, so a caller should check the size before
// relying on the content. Binary mode matters because the journal must come back byte for byte.
std::string ReadFixture(const char* name) {
    const std::string path = std::string(VX_TEST_DATA) + "/journal/" + name;
    std::string data;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        return data;
    }
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), f)) > 0) {
        data.append(buffer, got);
    }
    fclose(f);
    return data;
}

// A console line the way the platform layer queues one.
void PushConsole(const char* text) {
    // The terminator is counted: "rec one" is sent as 8 bytes. The size travels as a number in
    // data1 and the text in data2. The copy is allocated with Mem_Alloc and not freed here, since
    // it leaves with the event.
    const int size = static_cast<int>(strlen(text)) + 1;
    char* copy = static_cast<char*>(Mem_Alloc(size));
    memcpy(copy, text, static_cast<size_t>(size));
    SDL_Event e = {};
    e.type = SDL_USEREVENT;
    e.user.code = SYS_USEREVENT_CONSOLE;
    e.user.data1 = reinterpret_cast<void*>(static_cast<intptr_t>(size));
    e.user.data2 = copy;
    SDL_PushEvent(&e);
}

sysEvent_t Event(int type, int value, int value2 = 0, void* ptr = nullptr, int ptrLength = 0) {
    sysEvent_t e = {};
    e.type = type;
    e.value = value;
    e.value2 = value2;
    e.ptr = ptr;
    e.ptrLength = ptrLength;
    return e;
}

class EventLoopTest : public testing::Test {
protected:
    // SDL's event queue exists once per process, so the subsystem is started for the whole suite
    // and each test only empties the queue.
    static void SetUpTestSuite() { SDL_InitSubSystem(SDL_INIT_EVENTS); }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    void SetUp() override {
        vxLib::cvarSystem = cvarSystem;
        vxCVar::RegisterStaticVars();
        cmdSystem->Init();
        cmdSystem->AddCommand("rec", Rec_f, CMDF_SYSTEM, "records its arguments");
        cvarSystem->SetCVarInteger("com_journal", 0);
        // A test may leave live input unread, as the replay test does with its Q key. Flushing
        // here keeps such leftovers out of the next test's dispatch.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        dispatched.clear();
        testCommon.Reset();
    }
    void TearDown() override {
        // Shutting the event loop down first closes any journal a test left running, so the count
        // of open files checked at the end shows real leaks only.
        eventLoop->Shutdown();
        cvarSystem->SetCVarInteger("com_journal", 0);
        Sys_ClearEvents();
        cmdSystem->Shutdown();
        EXPECT_EQ(files.openFiles, 0);
    }

    // Starts the queue at a journal level; false when it fell back to live input.
    bool StartJournal(int level) {
        // The level has to be set before Init, which is where journalling is decided; a later
        // change of the variable does not start it. When a journal file cannot be opened the level
        // drops to 0, so the comparison below gives false.
        cvarSystem->SetCVarInteger("com_journal", level);
        eventLoop->Init();
        return eventLoop->JournalLevel() == level;
    }
    void StopJournal() {
        // Closing the files is what moves the recorded bytes into files.stored, so a test must
        // call this before it looks at them or replays them.
        eventLoop->Shutdown();
        cvarSystem->SetCVarInteger("com_journal", 0);
    }
    // Plays the stored journal.dat until it ends; returns the fatal error text.
    std::string PlayUntilError(int maxPasses = 10) {
        // The end of a journal shows up as a fatal error, which the test's common system throws as
        // vxTestError. The limit on passes keeps a replay that never fails from hanging the test;
        // it then returns an empty string, which no caller expects.
        for (int i = 0; i < maxPasses; i++) {
            try {
                eventLoop->RunEventLoop(true);
            } catch (const vxTestError& e) {
                EXPECT_TRUE(e.fatal);
                return e.what();
            }
        }
        return "";
    }

    // The two doubles are declared before the scoped globals that point at them. Members are
    // destroyed in reverse order, so the globals are released while the doubles still exist.
    vxJournalFileSystem files;
    vxRecordingSession recordingSession;
    vxScopedGlobal<vxFileSystem> useFiles{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> useLibFiles{vxLib::fileSystem, &files};
    vxScopedGlobal<vxSession> useSession{session, &recordingSession};
};

// ---------------------------------------------------------------------------------------------
// Dispatch

TEST_F(EventLoopTest, KeyGoesToKeyTableAndSessionConsoleTextOnlyToTheBuffer) {
    vxKeyTable::Init();
    PushKey(true, SDL_SCANCODE_A, SDLK_a);
    PushConsole("rec one");
    PushConsole("rec two");
    PushText("x");
    // Console text is run before the next event is handled, which is why both "rec" results appear
    // ahead of the typed character in the list below. Neither console event shows up as a session
    // event.
    EXPECT_EQ(eventLoop->RunEventLoop(true), 0);
    EXPECT_TRUE(vxKeyTable::IsDown('a'));
    // Each text runs as its own command although neither ends its line.
    EXPECT_EQ(dispatched, Texts({"1 97 1", "rec:one", "rec:two", "2 120 0"}));
    vxKeyTable::Shutdown();
}

TEST_F(EventLoopTest, WithoutCommandExecutionTheBufferWaits) {
    PushConsole("rec later");
    // With false the text is only put into the command buffer. It stays there until something runs
    // the buffer, here the explicit call two lines on.
    eventLoop->RunEventLoop(false);
    EXPECT_TRUE(dispatched.empty());
    cmdSystem->ExecuteCommandBuffer();
    EXPECT_EQ(dispatched, Texts({"rec:later"}));
}

TEST_F(EventLoopTest, AQuitFromThePlatformRunsBeforeAPendingWait) {
    cmdSystem->AddCommand(
        "quit", [](const vxCmdArgs&) { dispatched.push_back("quit"); }, CMDF_SYSTEM, "records the quit");
    // Running the buffer once makes the wait take hold, so ordinary text added later has to queue
    // behind it.
    cmdSystem->BufferCommandText(EXEC_APPEND, "wait 100000\nrec after the wait\n");
    cmdSystem->ExecuteCommandBuffer();
    // A signal or the window's close button arrives as console text while the wait is pending.
    PushConsole("rec typed");
    // Upper case on purpose: it must still be recognised as the quit command. It overtakes the
    // wait, while "rec typed", which arrived earlier, stays behind it.
    PushConsole("QUIT");
    eventLoop->RunEventLoop(true);
    EXPECT_EQ(dispatched, Texts({"quit"}));
    cmdSystem->RemoveCommand("quit");
}

TEST_F(EventLoopTest, OffInitOpensNothingAndSaysNothingAboutTheJournal) {
    ASSERT_TRUE(StartJournal(0));
    EXPECT_EQ(files.opens, 0);
    // The first letter is left out so that both "Journal" and "journal" would be found.
    EXPECT_EQ(testCommon.printed.find("ournal"), std::string::npos);
    EXPECT_EQ(eventLoop->journalFile, nullptr);
    // Read straight after Init, the clock must show less than a second, which holds only if it
    // starts counting around Init.
    const int now = eventLoop->Milliseconds();
    EXPECT_GE(now, 0);
    EXPECT_LT(now, 1000);
}

// ---------------------------------------------------------------------------------------------
// Journal

TEST_F(EventLoopTest, RecordThenReplayGivesTheSameDispatch) {
    // Three passes are recorded, and the replay has to run the same number. The empty one counts
    // too, because each pass writes its own end record even when nothing happened.
    ASSERT_TRUE(StartJournal(1));
    EXPECT_EQ(testCommon.printed, "Journaling events\n");
    PushKey(true, SDL_SCANCODE_W, SDLK_w);
    PushMotion(4, -7);
    eventLoop->RunEventLoop(true);
    eventLoop->RunEventLoop(true);  // an empty frame
    PushConsole("rec hello world");
    // One text event with two characters becomes two character events, 33 and 34.
    PushText("\x21\x22");
    PushKey(false, SDL_SCANCODE_W, SDLK_w);
    eventLoop->RunEventLoop(true);
    StopJournal();
    const Texts recorded = dispatched;
    ASSERT_EQ(recorded, Texts({"1 119 1", "3 4 -7", "rec:hello world", "2 33 0", "2 34 0", "1 119 0"}));

    dispatched.clear();
    testCommon.Reset();
    ASSERT_TRUE(StartJournal(2));
    EXPECT_EQ(testCommon.printed, "Replaying journaled events\n");
    // Live input is not read while playing back.
    PushKey(true, SDL_SCANCODE_Q, SDLK_q);
    for (int pass = 0; pass < 3; pass++) {
        eventLoop->RunEventLoop(true);
    }
    EXPECT_EQ(dispatched, recorded);
    // The journal is shorter than the run from here on.
    EXPECT_EQ(PlayUntilError(), "Error reading from journal file");
}

// The user commands take live input from the platform's poll lists, which only live events
// fill: replayed keys, mouse buttons, motion, the wheel and joystick axes must reach them too.
TEST_F(EventLoopTest, ReplayedInputMakesTheUserCommandsOfTheRecordedRun) {
    vxKeyTable::Init();
    vxKeyTable::SetBinding('w', "_forward");
    vxKeyTable::SetBinding(K_MOUSE1, "_attack");
    vxKeyTable::SetBinding(K_MWHEELUP, "_impulse3");
    cvarSystem->SetCVarString("m_smooth", "1");
    cvarSystem->SetCVarString("m_strafeSmooth", "1");
    // Each frame's input; the mouse and the stick end where they started, so the running mouse
    // totals and the stick's held value are the same when the replay starts.
    const auto frameInput = [](int frame) {
        switch (frame) {
            case 0:
                PushKey(true, SDL_SCANCODE_W, SDLK_w);
                PushMotion(5, -3);
                break;
            case 1:
                PushButton(true, SDL_BUTTON_LEFT);
                PushWheel(0, 1);
                PushAxis(0, 12000);
                break;
            case 2:
                PushKey(false, SDL_SCANCODE_W, SDLK_w);
                PushButton(false, SDL_BUTTON_LEFT);
                PushMotion(-5, 3);
                PushAxis(0, 0);
                break;
            default: break;
        }
    };
    // The fourth frame gets no input, so its command shows that the releases from the third frame
    // have taken effect and stay so.
    const int frames = 4;
    // Runs before the recording and again before the replay, so both begin with the same view
    // angles and an empty mouse history. Without the second call the yaw turned while recording
    // would carry over and no replayed command would match.
    const auto startGenerator = [] {
        // Takes in what earlier replays left, before the view is reset.
        usercmdGen->GetDirectUsercmd();
        usercmdGen->InitForNewMap();
        // Empties the mouse history that every command shares.
        for (int i = 0; i < 8; i++) {
            usercmdGen->GetDirectUsercmd();
        }
    };
    // Centres the stick, then drains the queue until it reports no event, at most 100 times, so
    // the first recorded frame holds nothing but its own input.
    PushAxis(0, 0);
    for (int i = 0; i < 100 && Sys_GetEvent().type != SYSEV_NONE; i++) {
    }
    startGenerator();

    std::vector<vxUsercmd> recorded;
    ASSERT_TRUE(StartJournal(1));
    for (int frame = 0; frame < frames; frame++) {
        frameInput(frame);
        eventLoop->RunEventLoop(true);
        recorded.push_back(usercmdGen->GetDirectUsercmd());
    }
    StopJournal();
    EXPECT_EQ(recorded[0].forwardMove, 127);
    EXPECT_NE(recorded[0].angles[1], 0) << "the mouse turned the view";
    EXPECT_EQ(recorded[1].buttons & UCB_ATTACK, UCB_ATTACK);
    EXPECT_EQ(recorded[1].impulse, 3);
    // Integer division: an axis value of 12000 gives a sideways move of 46.
    EXPECT_EQ(recorded[1].rightMove, 12000 / 256);
    EXPECT_EQ(recorded[2].forwardMove, 0);
    EXPECT_EQ(recorded[3].buttons & UCB_ATTACK, 0);

    startGenerator();
    ASSERT_TRUE(StartJournal(2));
    for (int frame = 0; frame < frames; frame++) {
        SCOPED_TRACE(frame);
        eventLoop->RunEventLoop(true);
        const vxUsercmd replayed = usercmdGen->GetDirectUsercmd();
        // Whole commands are compared, so a difference in a field the message does not print still
        // fails the test.
        EXPECT_TRUE(replayed == recorded[frame])
            << "forward " << int(replayed.forwardMove) << " buttons " << int(replayed.buttons) << " impulse "
            << int(replayed.impulse) << " yaw " << replayed.angles[1] << " of " << recorded[frame].angles[1];
    }
    StopJournal();
    vxKeyTable::Shutdown();
}

TEST_F(EventLoopTest, RecordedBytesMatchTheGoldenJournal) {
    const std::string golden = ReadFixture("golden.dat");
    // 107 bytes are two passes. The first is a key and an end record, 20 + 20. The second is a
    // console record with the 7 bytes of "rec hi" and its terminator, a mouse record and an end
    // record, 27 + 20 + 20. The check also catches a missing fixture, which reads as empty.
    ASSERT_EQ(golden.size(), 107u);
    ASSERT_TRUE(StartJournal(1));
    PushKey(true, SDL_SCANCODE_A, SDLK_a);
    eventLoop->RunEventLoop(true);
    PushConsole("rec hi");
    PushMotion(3, -2);
    eventLoop->RunEventLoop(true);
    StopJournal();
    EXPECT_EQ(files.stored["journal.dat"], golden);
    EXPECT_EQ(files.stored["journaldata.dat"], "");
}

TEST_F(EventLoopTest, GoldenJournalPlaysBack) {
    files.stored["journal.dat"] = ReadFixture("golden.dat");
    files.stored["journaldata.dat"] = "";
    ASSERT_TRUE(StartJournal(2));
    // A replayed pass stops at its end record, so the first call yields the key alone and the
    // console text and motion wait for the second.
    eventLoop->RunEventLoop(true);
    EXPECT_EQ(dispatched, Texts({"1 97 1"}));
    eventLoop->RunEventLoop(true);
    EXPECT_EQ(dispatched, Texts({"1 97 1", "rec:hi", "3 3 -2"}));
}

TEST_F(EventLoopTest, EachPassEndsWithTwentyBytesAndDataFollowsItsRecord) {
    ASSERT_TRUE(StartJournal(1));
    eventLoop->RunEventLoop(false);
    eventLoop->RunEventLoop(false);
    PushConsole("quit");
    eventLoop->RunEventLoop(false);
    StopJournal();
    // The 5 in the string constructor takes in the terminator of "quit", so that record is 25
    // bytes. The two empty passes give 20 bytes each and the third pass ends with 20 more, 85 in
    // all.
    const std::string expected =
        Record(0, 0, 0) + Record(0, 0, 0) + Record(SYSEV_CONSOLE, 0, 0, std::string("quit", 5)) + Record(0, 0, 0);
    EXPECT_EQ(files.stored["journal.dat"].size(), 20u + 20u + 25u + 20u);
    EXPECT_EQ(files.stored["journal.dat"], expected);
}

TEST_F(EventLoopTest, BrokenJournalStopsWithTheReadError) {
    const std::string key = Record(SYSEV_KEY, 'k', 1);
    const std::string none = Record(0, 0, 0);
    // The replacements at offset 12 change only the length word: to -1, to 0x7fffffff, and to 5
    // where just 3 bytes follow.
    std::string lengthMinusOne = Record(SYSEV_CONSOLE, 0, 0);
    lengthMinusOne.replace(12, 4, "\xff\xff\xff\xff", 4);
    std::string lengthHuge = Record(SYSEV_CONSOLE, 0, 0) + "rec";
    lengthHuge.replace(12, 4, "\xff\xff\xff\x7f", 4);
    std::string lengthTooLong = Record(SYSEV_CONSOLE, 0, 0) + "rec";
    lengthTooLong.replace(12, 4, "\x05\x00\x00\x00", 4);
    // All 65537 bytes are really present and an end record follows, so the size alone must make
    // the replay refuse it.
    const std::string overCap = Record(SYSEV_CONSOLE, 0, 0, std::string(0x10001, ' '));
    // The last column is what gets dispatched before the error. Events are handled as they are
    // read, so a good key ahead of the damage still arrives, while a damaged console record adds
    // nothing.
    const struct {
        const char* what;
        std::string journal;
        Texts dispatched;
    } cases[] = {
        {"empty file", "", {}},
        {"cut record", key.substr(0, 19), {}},
        {"cut after a whole pass", key + none + key.substr(0, 10), {"1 107 1"}},
        {"negative data length", lengthMinusOne + "rec", {}},
        {"data length beyond the file", lengthHuge, {}},
        {"data cut short", lengthTooLong, {}},
        {"data longer than any console line", overCap + none, {}},
        {"key then missing end of pass", key, {"1 107 1"}},
    };
    for (const auto& c : cases) {
        files.stored["journal.dat"] = c.journal;
        files.stored["journaldata.dat"] = "";
        ASSERT_TRUE(StartJournal(2)) << c.what;
        dispatched.clear();
        EXPECT_EQ(PlayUntilError(), "Error reading from journal file") << c.what;
        EXPECT_EQ(dispatched, c.dispatched) << c.what;
        StopJournal();
    }
}

// Data without its NUL still reads as a terminated text.
TEST_F(EventLoopTest, JournaledConsoleTextWithoutTerminatorStaysInBounds) {
    // The record announces 3 bytes, "rec" without a terminator. It must run as the bare command;
    // any stray bytes read past the end would change the name or appear as arguments after "rec:".
    files.stored["journal.dat"] = Record(SYSEV_CONSOLE, 0, 0, "rec") + Record(0, 0, 0);
    files.stored["journaldata.dat"] = "";
    ASSERT_TRUE(StartJournal(2));
    eventLoop->RunEventLoop(true);
    cmdSystem->ExecuteCommandBuffer();
    EXPECT_EQ(dispatched, Texts({"rec:"}));
}

TEST_F(EventLoopTest, JournalFilesThatCannotBeOpenedSwitchJournalingOff) {
    const struct {
        int level;
        const char* refused;
        const char* printed;
    } cases[] = {
        {1, "journal.dat", "Journaling events\n"},
        {1, "journaldata.dat", "Journaling events\n"},
        {2, "journal.dat", "Replaying journaled events\n"},
        {2, "journaldata.dat", "Replaying journaled events\n"},
    };
    for (const auto& c : cases) {
        // Both files exist, so the refused one is the only cause of failure. Each level is tried
        // with either file refused, which covers a failure before and after the other file has
        // been opened.
        files.stored["journal.dat"] = "";
        files.stored["journaldata.dat"] = "";
        files.refused = {c.refused};
        testCommon.Reset();
        EXPECT_FALSE(StartJournal(c.level)) << c.level << c.refused;
        EXPECT_EQ(testCommon.printed, c.printed);
        EXPECT_EQ(testCommon.warnings, std::vector<std::string>{"Couldn't open journal files"});
        EXPECT_EQ(eventLoop->JournalLevel(), 0);
        EXPECT_EQ(eventLoop->journalFile, nullptr);
        EXPECT_EQ(eventLoop->journalDataFile, nullptr);
        // The file that did open is not left open.
        EXPECT_EQ(files.openFiles, 0);
        // A later "+set com_journal" does not turn journalling back on without its files:
        // live events still arrive, and nothing is written or replayed.
        cvarSystem->SetCVarInteger("com_journal", c.level);
        EXPECT_EQ(eventLoop->JournalLevel(), 0);
        SDL_Event event = {};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = SDLK_a;
        SDL_PushEvent(&event);
        EXPECT_NO_THROW(eventLoop->RunEventLoop(false)) << c.level << c.refused;
        cvarSystem->SetCVarInteger("com_journal", 0);
    }
}

TEST_F(EventLoopTest, ConfigurationFilesRoundTripThroughTheDataJournal) {
    ASSERT_TRUE(StartJournal(1));
    testCommon.Reset();
    // The journal entry holds a length and the bytes but no name. Reads are matched to writes by
    // order alone, so a replay must ask for the files in the order they were recorded.
    eventLoop->WriteJournalData("autoexec.cfg", "bind x y", 8);
    eventLoop->WriteJournalData("empty.cfg", "", 0);
    eventLoop->WriteJournalData("missing.cfg", nullptr, -1);
    eventLoop->WriteJournalData("last.cfg", "z", 1);
    EXPECT_EQ(testCommon.printed,
              "Writing autoexec.cfg to journal file.\nWriting empty.cfg to journal file.\n"
              "Writing missing.cfg to journal file.\nWriting last.cfg to journal file.\n");
    StopJournal();
    // A file that could not be read is a record of length -1 with no bytes.
    EXPECT_EQ(files.stored["journaldata.dat"], std::string("\x08\x00\x00\x00"
                                                           "bind x y"
                                                           "\x00\x00\x00\x00"
                                                           "\xff\xff\xff\xff"
                                                           "\x01\x00\x00\x00"
                                                           "z",
                                                           25));

    ASSERT_TRUE(StartJournal(2));
    testCommon.Reset();
    void* buffer = nullptr;
    // The result is the file's length, and the buffer gets a terminator beyond it, so even the
    // empty file yields a real buffer. The caller owns it and releases it with Mem_Free.
    EXPECT_EQ(eventLoop->ReadJournalData("autoexec.cfg", &buffer), 8);
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(static_cast<char*>(buffer), "bind x y");
    Mem_Free(buffer);
    EXPECT_EQ(eventLoop->ReadJournalData("empty.cfg", &buffer), 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(static_cast<char*>(buffer), "");
    Mem_Free(buffer);
    EXPECT_EQ(testCommon.printed, "Loading autoexec.cfg from journal file.\nLoading empty.cfg from journal file.\n");
    // The missing file is missing again, and the record after it stays in step.
    EXPECT_EQ(eventLoop->ReadJournalData("missing.cfg", &buffer), -1);
    // The variable still held the freed buffer of the previous file, so this checks that a missing
    // file sets the pointer to null and does not leave it alone.
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(eventLoop->ReadJournalData("last.cfg", &buffer), 1);
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(static_cast<char*>(buffer), "z");
    Mem_Free(buffer);
    // No length word left: the file counts as missing.
    EXPECT_EQ(eventLoop->ReadJournalData("default.cfg", &buffer), -1);
    EXPECT_EQ(buffer, nullptr);
}

TEST_F(EventLoopTest, BrokenDataJournalRecordsAreFatal) {
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"cut data", std::string("\x0a\x00\x00\x00"
                                 "abc",
                                 7)},
        {"length beyond the file", std::string("\xff\xff\xff\x7f"
                                               "abc",
                                               7)},
    };
    for (const auto& c : cases) {
        files.stored["journal.dat"] = "";
        files.stored["journaldata.dat"] = c.data;
        ASSERT_TRUE(StartJournal(2)) << c.what;
        void* buffer = nullptr;
        try {
            eventLoop->ReadJournalData("a.cfg", &buffer);
            // Reached only if the read did not throw.
            ADD_FAILURE() << c.what;
        } catch (const vxTestError& e) {
            EXPECT_TRUE(e.fatal);
            EXPECT_STREQ(e.what(), "Read from journalDataFile failed") << c.what;
        }
        EXPECT_EQ(buffer, nullptr);
        StopJournal();
    }
    // A short length word is not an error, nor is any negative length: both read as missing.
    for (const std::string& data : {std::string("\x01\x00", 2), std::string("\xfe\xff\xff\xff"
                                                                            "abc",
                                                                            7)}) {
        // journal.dat is still stored, empty, from the loop above, so the replay can start. The
        // first case has 2 of the 4 length bytes; the second has a length of -2, and the bytes
        // after it are not read as data.
        files.stored["journaldata.dat"] = data;
        ASSERT_TRUE(StartJournal(2));
        void* buffer = nullptr;
        EXPECT_EQ(eventLoop->ReadJournalData("a.cfg", &buffer), -1);
        EXPECT_EQ(buffer, nullptr);
        StopJournal();
    }
}

// ---------------------------------------------------------------------------------------------
// Pushed events

TEST_F(EventLoopTest, PushedEventsComeFirstAndAFullRingDropsTheOldest) {
    // Pushing two events more than the ring holds drops values 0 and 1, so reading starts at 2.
    // Each event carries its own allocation, which passes to whoever takes the event out.
    const int ring = vxEventQueue::MAX_PUSHED_EVENTS;
    for (int i = 0; i < ring; i++) {
        sysEvent_t e = Event(SYSEV_CHAR, i, 0, Mem_Alloc(4), 4);
        eventLoop->Com_PushEvent(&e);
    }
    EXPECT_EQ(testCommon.printed, "");
    for (int i = ring; i < ring + 2; i++) {
        sysEvent_t e = Event(SYSEV_CHAR, i, 0, Mem_Alloc(4), 4);
        eventLoop->Com_PushEvent(&e);
    }
    // Once per run of overflowing pushes; the dropped events' data is freed (the leak checker
    // of the sanitizer build sees it otherwise).
    EXPECT_EQ(testCommon.printed, "WARNING: Com_PushEvent overflow\n");
    PushKey(true, SDL_SCANCODE_B, SDLK_b);
    for (int i = 2; i < ring + 2; i++) {
        sysEvent_t e = eventLoop->GetEvent();
        EXPECT_EQ(e.value, i);
        Mem_Free(e.ptr);
    }
    // The live key arrived before any pushed event was taken, yet it is delivered only once the
    // ring is empty.
    EXPECT_EQ(eventLoop->GetEvent().value, 'b');

    // A push that finds room clears the flag, so the next overflow prints again.
    testCommon.Reset();
    // One push too many: value 0 is dropped and 1 up to the ring size remain.
    for (int i = 0; i <= ring; i++) {
        sysEvent_t e = Event(SYSEV_CHAR, i);
        eventLoop->Com_PushEvent(&e);
    }
    EXPECT_EQ(testCommon.printed, "WARNING: Com_PushEvent overflow\n");
    for (int i = 1; i <= ring; i++) {
        EXPECT_EQ(eventLoop->GetEvent().value, i);
    }
    EXPECT_EQ(eventLoop->GetEvent().type, SYSEV_NONE);
}

TEST_F(EventLoopTest, RingWorksAcrossManyPushes) {
    int pushed = 0;
    int taken = 0;
    for (int round = 0; round < 100; round++) {
        // Batch sizes vary from 1 up to at most the ring size, so the start position moves on and
        // batches straddle the wrap at different places. Each round empties the ring again, so it
        // can be filled but never overflows, and the order must hold across all rounds.
        const int batch = 1 + round % vxEventQueue::MAX_PUSHED_EVENTS;
        for (int j = 0; j < batch; j++) {
            sysEvent_t e = Event(SYSEV_KEY, pushed++, 1);
            eventLoop->Com_PushEvent(&e);
        }
        for (int j = 0; j < batch; j++) {
            ASSERT_EQ(eventLoop->GetEvent().value, taken++);
        }
    }
    EXPECT_EQ(eventLoop->GetEvent().type, SYSEV_NONE);
    EXPECT_EQ(testCommon.printed, "");
}

}  // namespace
