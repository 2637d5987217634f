// Command demos against an in-memory demo folder: the free numbered name, the file's layout
// (dictionaries, the 1024 bytes of spawn commands, 36-byte little-endian tic records) and the
// commands' texts; the render demos' commands and their recompression. Replaying a written demo on the real
// map is a system test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "core/lib/CmdArgs.h"
#include "framework/CVarSystem.h"
#include "framework/files/DemoFile.h"
#include "framework/files/File.h"
#include "session/SessionLocal.h"
#include "tests/session/SessionDoubles.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

namespace {

// A file on a full disk: writes past its room come up short.
class vxFullDiskFile : public vxFile_Memory {
public:
    vxFullDiskFile(const char* name, int room) : vxFile_Memory(name), room(room) {}
    // A write that crosses the limit stores the part that fits and returns that shorter count, as
    // a real disk does. With room for 1000 bytes and 990 stored, writing 20 stores 10 and returns
    // 10; the next write returns 0.
    int Write(const void* buffer, int len) override {
        const int fits = len < room - Length() ? len : room - Length();
        return fits > 0 ? vxFile_Memory::Write(buffer, fits) : 0;
    }

private:
    // The capacity of the whole file in bytes, not what is left of it; Write subtracts the current
    // length each time.
    int room;
};

// Written files land in `files` when closed; readers read a copy of theirs.
class vxDemoFolder : public vxFileSystemDouble {
public:
    // Keyed by the path exactly as it was passed to the open call, "demos/" and extension
    // included. Tests look up results here and also plant files by hand.
    std::map<std::string, std::string> files;
    // Handles that were opened for reading. CloseFile tells readers from writers by this set
    // alone, so a reader made elsewhere has to be inserted here as well.
    std::set<vxFile*> readers;

    // For a path in the folder this answers with the size and, if a buffer was asked for, sets it
    // to null; the timestamp is left untouched. That is enough for a caller that asks whether a
    // name is taken.
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        auto it = files.find(path);
        if (it == files.end()) {
            return vxFileSystemDouble::ReadFile(path, buffer, timestamp);
        }
        if (buffer) {
            *buffer = nullptr;
        }
        return static_cast<int>(it->second.size());
    }
    // A full disk: copies ("_compressed") hold at most this many bytes; 0 for no limit.
    int copyCapacity = 0;
    // Nothing appears in the folder yet: the path gets its entry, or has its old one replaced,
    // when CloseFile takes the handle back.
    vxFile* OpenFileWrite(const char* path, const char*) override {
        // The limit goes by the name, so a source demo can still be written in full while its
        // compressed copy runs out of room.
        if (copyCapacity > 0 && strstr(path, "_compressed")) {
            return new vxFullDiskFile(path, copyCapacity);
        }
        return new vxFile_Memory(path);
    }
    void RemoveFile(const char* path) override { files.erase(path); }
    vxFile* OpenFileRead(const char* path, int, vxPack**, bool, const char*) override {
        return OpenFileReadDefault(path, true, nullptr);
    }
    vxFile* OpenFileReadDefault(const char* path, bool, const char*) override {
        auto it = files.find(path);
        if (it == files.end()) {
            return nullptr;
        }
        const char* data = it->second.data();
        vxFile* f = new vxFile_Memory(path, data, static_cast<int>(it->second.size()));
        readers.insert(f);
        return f;
    }
    // A reader is just deleted, leaving the stored bytes as they were. Any other handle came from
    // OpenFileWrite, which returns nothing but memory files, so the downcast below holds.
    void CloseFile(vxFile* f) override {
        if (readers.erase(f)) {
            delete f;
            return;
        }
        vxFile_Memory* memory = static_cast<vxFile_Memory*>(f);
        // The file has been written up to its end; it has to be turned to reading before Read can
        // take its bytes out.
        memory->MakeReadOnly();
        std::string bytes(static_cast<size_t>(memory->Length()), '\0');
        // A file closed without a byte written also works: bytes[0] is valid on an empty string,
        // zero bytes are read and the folder gets an empty entry.
        memory->Read(&bytes[0], memory->Length());
        // The name belongs to the file object, so the entry is stored before the delete.
        files[memory->GetName()] = bytes;
        delete f;
    }
};

// Gives each test an empty in-memory folder in place of the global file system and a cleared
// session. The session is a global that outlives the tests, so what a test sets in it must be
// cleared around it.
class SessionCmdDemoTest : public testing::Test {
protected:
    SessionCmdDemoTest() : installedFiles(fileSystem, &folder) {
        sessionLocal.Clear();
        testCommon.Reset();
        // With no clients and an empty log, a demo written straight away holds a starting state
        // and no tic records. Tests that want records set both values themselves.
        sessionLocal.numClients = 0;
        sessionLocal.logIndex = 0;
        // The demos start where a map did.
        sessionLocal.mapSpawnData.serverInfo.Set("si_map", "two_rooms");
    }
    // The body of the destructor runs before the members are destroyed, so files the session
    // closes here still reach the folder.
    ~SessionCmdDemoTest() override { sessionLocal.Clear(); }

    // The text is split as a console line, so it must begin with the command's name: that is
    // argument 0, and the handlers count it. "writeCmdDemo two words" makes three arguments.
    void Command(void (*handler)(const vxCmdArgs&), const char* text) {
        vxCmdArgs args;
        args.TokenizeString(text, false);
        handler(args);
    }

    vxDemoFolder folder;

private:
    // Declared after the folder on purpose: members are built in order and destroyed in reverse,
    // so the folder exists for as long as the global points to it.
    vxScopedGlobal<vxFileSystem> installedFiles;
};

// The second command finds cmdDemo000 in the folder and moves on to 001. The line with two names
// is refused, which leaves three files for four commands.
TEST_F(SessionCmdDemoTest, UnnamedDemosTakeTheNextFreeNumber) {
    Command(Session_WriteCmdDemo_f, "writeCmdDemo");
    Command(Session_WriteCmdDemo_f, "writeCmdDemo");
    Command(Session_WriteCmdDemo_f, "writeCmdDemo mine");
    Command(Session_WriteCmdDemo_f, "writeCmdDemo two words");
    EXPECT_EQ(1u, folder.files.count("demos/cmdDemo000.cdemo"));
    EXPECT_EQ(1u, folder.files.count("demos/cmdDemo001.cdemo"));
    EXPECT_EQ(1u, folder.files.count("demos/mine.cdemo"));
    EXPECT_EQ(3u, folder.files.size());
    EXPECT_NE(std::string::npos, testCommon.printed.find("writing save data to demos/cmdDemo001.cdemo\n"));
    EXPECT_NE(std::string::npos, testCommon.printed.find("usage: writeCmdDemo [demoName]\n"));
    EXPECT_EQ(1, sessionLocal.numClients) << "no clients counts as one";
}

TEST_F(SessionCmdDemoTest, AllNamesTakenGivesNoneAndWritesNothing) {
    // Takes the numbers 000 to 998, the whole range the search tries: with these present it
    // answers with an empty name.
    for (int n = 0; n < 999; n++) {
        char name[64];
        snprintf(name, sizeof(name), "demos/cmdDemo%03i.cdemo", n);
        folder.files[name] = "x";
    }
    EXPECT_STREQ("", FindUnusedFileName("demos/cmdDemo%03i.cdemo").c_str());
    EXPECT_EQ("no free name left for demos/cmdDemo%03i.cdemo\n", testCommon.printed);
    Command(Session_WriteCmdDemo_f, "writeCmdDemo");
    EXPECT_EQ("x", folder.files["demos/cmdDemo998.cdemo"]) << "the last demo stays";
    // A gap in the middle is found again, so the search starts from the lowest number and does not
    // continue from the highest one in use.
    folder.files.erase("demos/cmdDemo017.cdemo");
    EXPECT_STREQ("demos/cmdDemo017.cdemo", FindUnusedFileName("demos/cmdDemo%03i.cdemo").c_str());
}

TEST_F(SessionCmdDemoTest, TheFileHoldsTheStartingStateThenLittleEndianTicRecords) {
    sessionLocal.mapSpawnData.serverInfo.Set("si_map", "two_rooms");
    sessionLocal.mapSpawnData.userInfo[0].Set("ui_name", "player");
    sessionLocal.mapSpawnData.spawnUsercmds[0].forwardMove = 5;
    sessionLocal.numClients = 1;
    sessionLocal.logIndex = 2;
    // The two records differ in the low byte of the angle (02, then 03) and of the hash (0d, then
    // 0e), so swapped bytes or a record written twice would show in the checks below.
    for (int i = 0; i < 2; i++) {
        // The log keeps what earlier tests left in it; a fresh command clears the fields that are
        // not set here.
        sessionLocal.loggedCmds[i].cmd = vxUsercmd();
        sessionLocal.loggedCmds[i].cmd.angles[0] = static_cast<short>(0x0102 + i);
        sessionLocal.loggedCmds[i].cmd.sequence = 0x01020304;
        sessionLocal.loggedCmds[i].consistencyHash = 0x0a0b0c0d + i;
    }
    // Called directly, the session takes the full path; the console command is what adds "demos/"
    // and ".cdemo".
    sessionLocal.WriteCmdDemo("demos/layout.cdemo");
    const std::string& bytes = folder.files["demos/layout.cdemo"];

    // The dictionaries read back in their order, then the spawn commands, then the records.
    vxFile_Memory f("layout", bytes.data(), static_cast<int>(bytes.size()));
    vxMapSpawnData read;
    read.serverInfo.ReadFromFileHandle(&f);
    EXPECT_STREQ("two_rooms", read.serverInfo.GetString("si_map"));
    // Dictionaries are stored for every client slot, used or not, user info before persistent
    // info. Reading fewer pairs would leave the file position short of the spawn commands.
    for (int i = 0; i < MAX_SESSION_CLIENTS; i++) {
        read.userInfo[i].ReadFromFileHandle(&f);
        read.persistentInfo[i].ReadFromFileHandle(&f);
    }
    EXPECT_STREQ("player", read.userInfo[0].GetString("ui_name"));
    f.Read(read.spawnUsercmds, 1024);
    EXPECT_EQ(5, read.spawnUsercmds[0].forwardMove);
    // An assertion that ends the test, because the checks below index up to 72 bytes past this
    // position.
    ASSERT_EQ(static_cast<size_t>(f.Tell()) + 2 * 36, bytes.size()) << "two records of 36 bytes, nothing after";
    const unsigned char* record = reinterpret_cast<const unsigned char*>(bytes.data()) + f.Tell();
    EXPECT_EQ(0x02, record[16]) << "the first view angle, low byte first";
    EXPECT_EQ(0x01, record[17]);
    EXPECT_EQ(0x04, record[28]) << "the value at bytes 28 to 31, low byte first";
    EXPECT_EQ(0x01, record[31]);
    EXPECT_EQ(0x0d, record[32]) << "the consistency hash, low byte first";
    EXPECT_EQ(0x0a, record[35]);
    // The angle was 0x0103 in the second record, so its low byte is 3; the hash 0x0a0b0c0e
    // likewise starts with 0x0e.
    EXPECT_EQ(0x03, record[36 + 16]) << "the second record's angle";
    EXPECT_EQ(0x0e, record[36 + 32]);
}

TEST_F(SessionCmdDemoTest, ExitingWithoutADemoSaysSo) {
    Command(Session_ExitCmdDemo_f, "exitCmdDemo");
    EXPECT_EQ("not reading from a cmdDemo\n", testCommon.printed);
    sessionLocal.WriteCmdDemo("");
    // Searches rather than compares, since the text of the exit command is still in the printed
    // output.
    EXPECT_NE(std::string::npos, testCommon.printed.find("vxSessionLocal::WriteCmdDemo: no name specified\n"));
}

// Before any map has started there is no start to replay: the command says so and writes
// nothing, also under a name of its own choosing.
TEST_F(SessionCmdDemoTest, NoMapStartedWritesNoDemo) {
    // Takes away the map name that the fixture put in, which leaves the session as it is before a
    // first map.
    sessionLocal.mapSpawnData.serverInfo.Clear();
    Command(Session_WriteCmdDemo_f, "writeCmdDemo early");
    Command(Session_WriteCmdDemo_f, "writeCmdDemo");
    EXPECT_TRUE(folder.files.empty());
    EXPECT_NE(std::string::npos,
              testCommon.printed.find("writeCmdDemo: no map has been started, demos/early.cdemo not written\n"))
        << testCommon.printed;
    EXPECT_EQ(std::string::npos, testCommon.printed.find("writing save data")) << testCommon.printed;
}

// A demo written uncompressed, its stream of three blocks' worth of bytes.
std::string WriteDemo(const char* name, int bytes) {
    std::string stream;
    for (int i = 0; i < bytes; i++) {
        // The letters repeat every 7 bytes, and 65535 leaves a remainder of 1 when divided by 7. A
        // run of 65535 bytes lost or moved therefore shifts the letters and shows when the streams
        // are compared.
        stream += static_cast<char>('a' + i % 7);
    }
    // The variable stays at 0 afterwards, so a test that checks its restoring must set its own
    // value after calling this.
    cvarSystem->SetCVarInteger("com_compressDemos", 0);
    vxDemoFile demo;
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns a string.
    EXPECT_TRUE(demo.OpenForWriting(name));
    demo.Write(stream.data(), static_cast<int>(stream.size()));
    // Closing hands the file to CloseFile, which is what puts the demo into the folder.
    demo.Close();
    return stream;
}

// Returns the decoded stream, whatever scheme the file was written with, so a copy can be compared
// with its source byte by byte.
std::string ReadDemo(const char* name) {
    vxDemoFile demo;
    EXPECT_TRUE(demo.OpenForReading(name)) << name;
    std::string stream;
    char block[4096];
    // The last read is usually short, so the count returned is appended and not the block size.
    // The loop ends on a count of 0 or less.
    for (int n = demo.Read(block, sizeof(block)); n > 0; n = demo.Read(block, sizeof(block))) {
        stream.append(block, n);
    }
    demo.Close();
    return stream;
}

TEST_F(SessionCmdDemoTest, CompressingADemoKeepsItsStreamUnderTheNewScheme) {
    const std::string stream = WriteDemo("demos/walk.demo", 2 * 65535 + 10);
    WriteDemo("demos/walk.dem2", 2 * 65535 + 10);
    // Set after the demos are written, as WriteDemo leaves 0 behind. The command changes these two
    // settings while it works, and known values here let the loop check that both come back.
    cvarSystem->SetCVarInteger("com_compressDemos", 1);
    cvarSystem->SetCVarBool("com_preloadDemos", true);
    // The order matters: the fourth case compresses the copy left by the cases before it. The
    // others write the same output again, and the source walk.dem2 also gives a copy ending in
    // .demo.
    const struct {
        const char* command;
        const char* output;
        bool huffman;
    } cases[] = {
        {"compressDemo walk", "demos/walk_compressed.demo", false},
        {"compressDemo walk 3", "demos/walk_compressed.demo", true},
        {"compressDemo walk none", "demos/walk_compressed.demo", false},
        {"compressDemo walk_compressed.demo 2", "demos/walk_compressed_compressed.demo", false},
        {"compressDemo walk.dem2", "demos/walk_compressed.demo", false},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        Command(Session_CompressDemo_f, c.command);
        ASSERT_EQ(1u, folder.files.count(c.output)) << c.command;
        // A Huffman stream carries no length: the last byte's padding bits may decode as a few
        // more bytes, which a demo's own finishing record makes harmless.
        const std::string copy = ReadDemo(c.output);
        // At most 7 bits of the last byte are padding and the shortest possible code is 1 bit
        // long, so no more than 7 extra bytes can be decoded.
        const size_t spare = c.huffman ? 7 : 0;
        EXPECT_GE(copy.size(), stream.size()) << c.command;
        EXPECT_LE(copy.size(), stream.size() + spare) << c.command;
        // Compares just the length of the source stream, so the spare bytes of a Huffman copy do
        // not count.
        EXPECT_TRUE(copy.compare(0, stream.size(), stream) == 0)
            << c.command << ": the copy differs from byte "
            << std::mismatch(stream.begin(), stream.end(), copy.begin(), copy.end()).first - stream.begin();
        // The first dots end the heading line. The three before "Done" are progress, for a stream
        // of 131080 bytes, which is two full blocks of 65535 and 10 bytes more.
        EXPECT_NE(std::string::npos, testCommon.printed.find("...\n...Done\n")) << c.command << testCommon.printed;
        EXPECT_EQ(1, cvarSystem->GetCVarInteger("com_compressDemos")) << "restored after " << c.command;
        EXPECT_TRUE(cvarSystem->GetCVarBool("com_preloadDemos")) << "restored after " << c.command;
    }
}

// A demo with an empty stream still gets its copy, a header and no dots.
TEST_F(SessionCmdDemoTest, AnEmptyDemoCopiesWithoutADot) {
    WriteDemo("demos/empty.demo", 0);
    testCommon.Reset();
    Command(Session_CompressDemo_f, "compressDemo empty 3");
    // The dots here all belong to the heading; "Done" follows on its own line with no progress
    // before it.
    EXPECT_EQ("Compressing demos/empty.demo to demos/empty_compressed.demo...\nDone\n", testCommon.printed);
    ASSERT_EQ(1u, folder.files.count("demos/empty_compressed.demo"));
    // The scheme takes 4 bytes after the header and is written even when no data follows it.
    EXPECT_EQ(static_cast<size_t>(vxDemoFile::HEADER_SIZE) + 4, folder.files["demos/empty_compressed.demo"].size())
        << "the header and the scheme";
}

TEST_F(SessionCmdDemoTest, ACopyThatDoesNotFitIsRemovedAndTold) {
    // The stream is 196605 bytes and the copy may hold 1000. Scheme 0 stores it uncompressed, so
    // it cannot shrink to fit.
    WriteDemo("demos/walk.demo", 3 * 65535);
    cvarSystem->SetCVarInteger("com_compressDemos", 1);
    folder.copyCapacity = 1000;
    testCommon.Reset();
    Command(Session_CompressDemo_f, "compressDemo walk 0");
    // The folder stores a file when it is closed, so the command must close the short copy before
    // removing it; in the other order the close would put it back.
    EXPECT_EQ(0u, folder.files.count("demos/walk_compressed.demo"));
    EXPECT_NE(std::string::npos, testCommon.printed.find("Could not write demos/walk_compressed.demo"))
        << testCommon.printed;
    EXPECT_EQ(std::string::npos, testCommon.printed.find("Done")) << testCommon.printed;
    // The failing path has to restore the setting as well, or later recordings would use the
    // scheme of the failed copy.
    EXPECT_EQ(1, cvarSystem->GetCVarInteger("com_compressDemos")) << "restored";
}

TEST_F(SessionCmdDemoTest, CompressDemoReportsWhatItCannotDo) {
    Command(Session_CompressDemo_f, "compressDemo missing");
    EXPECT_EQ("Could not open demos/missing.demo for reading\n", testCommon.printed);
    testCommon.Reset();
    Command(Session_CompressDemo_f, "compressDemo");
    Command(Session_CompressDemo_f, "compressDemo a 2 3");
    const std::string usage =
        "use: CompressDemo <file> [scheme]\nscheme is the same as com_compressDemo, defaults to 2";
    // There is no reset between the two calls, one with too few arguments and one with too many,
    // and the usage text has no final line break, so the output is the text twice in a row.
    EXPECT_EQ(usage + usage, testCommon.printed);
}

// Recording toggles; stopping, playing and timing without a demo report it and change nothing.
TEST_F(SessionCmdDemoTest, RenderDemoCommandsReportWhatTheyCannotDo) {
    // The cases share one session and depend on their order. "recordDemo other" finds walk still
    // recording and stops it instead of starting a new demo, so the next call can start demo000.
    const struct {
        void (*handler)(const vxCmdArgs&);
        const char* command;
        const char* printed;
    } cases[] = {
        {Session_StopRecording_f, "stopRecording", "vxSessionLocal::StopRecordingRenderDemo: not recording\n"},
        {Session_RecordDemo_f, "recordDemo walk", "recording to demos/walk.demo\n"},
        {Session_RecordDemo_f, "recordDemo other", "stopped recording demos/walk.demo.\n"},
        {Session_RecordDemo_f, "recordDemo", "recording to demos/demo000.demo\n"},
        {Session_StopRecording_f, "stopRecording", "stopped recording demos/demo000.demo.\n"},
        {Session_PlayDemo_f, "playDemo", ""},
        {Session_TimeDemo_f, "timeDemo", ""},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        Command(c.handler, c.command);
        EXPECT_EQ(c.printed, testCommon.printed) << c.command;
    }
    // The recording wrote the version token and the render-demo version after the header.
    vxDemoFile demo;
    // The file is in the folder because stopping the recording closed it; the reads below need it
    // open.
    ASSERT_TRUE(demo.OpenForReading("demos/walk.demo"));
    int token = 0, version = 0;
    demo.ReadInt(token);
    demo.ReadInt(version);
    EXPECT_EQ(3, token);
    EXPECT_EQ(2, version);
    demo.Close();

    testCommon.Reset();
    sessionLocal.StartRecordingRenderDemo("");
    EXPECT_EQ("vxSessionLocal::StartRecordingRenderDemo: no name specified\n", testCommon.printed);
    testCommon.Reset();
    sessionLocal.StartPlayingRenderDemo("");
    EXPECT_EQ("vxSessionLocal::StartPlayingRenderDemo: no name specified\n", testCommon.printed);
    // Set by hand, as if a timing run were under way, though no demo is open.
    sessionLocal.timeDemoMode = TIMEDEMO_RUN;
    sessionLocal.StopPlayingRenderDemo();
    EXPECT_EQ(TIMEDEMO_NONE, sessionLocal.timeDemoMode) << "stopping without a demo clears the timing";
}

// The game's answers follow from the commands it is given and the frames it has run, as a
// real game's do: a replay that feeds other commands gets other answers.
class vxStatGame : public vxRecordingGame {
public:
    // The answers depend on nothing but the command, the health so far and the frame count, so the
    // same commands from a fresh game give the same results.
    vxGameReturn AdvanceFrame(const vxUsercmd* cmds) override {
        frames++;
        // Zeroes the fields not set below, so they cannot differ between recording and replay.
        vxGameReturn ret = {};
        // The mask binds tighter than the question mark: a tic with the attack button costs 3
        // health, any other costs nothing.
        health -= cmds[0].buttons & UCB_ATTACK ? 3 : 0;
        ret.health = health;
        // Whole-number division: a forward move of 127 gives 70 + 31 = 101, and -60 gives 70 - 15
        // = 55.
        ret.heartRate = 70 + cmds[0].forwardMove / 4;
        ret.stamina = 100 - frames % 50;
        ret.combat = cmds[0].angles[1];
        // Joins health and angle in one number, so a change in either shows. With health 97 and
        // angle 311 it is 97 * 65536 + 311 = 6357303.
        ret.consistencyValue = health * 65536 + cmds[0].angles[1];
        return ret;
    }
    int health = 100;
};

// A walk that fires now and then and turns as it goes.
class vxWalkingUsercmdGen : public vxTicUsercmdGen {
public:
    // The first attack comes with command 7. The move is 127 for commands 1 to 19, -60 for 20 to
    // 39, and so on. The angle wraps in 16 bits: command 106 gives 32966, stored as -32570.
    vxUsercmd GetDirectUsercmd() override {
        vxUsercmd cmd = {};
        cmd.sequence = ++made;
        cmd.buttons = static_cast<uint8_t>(made % 7 == 0 ? UCB_ATTACK : 0);
        cmd.forwardMove = static_cast<int8_t>(made % 40 < 20 ? 127 : -60);
        cmd.angles[1] = static_cast<int16_t>(made * 311);
        return cmd;
    }
    // Replay does not reset this. If a replay took live commands instead of the demo's, they would
    // carry on from the recording, with sequence 11 after ten tics, and the comparisons would
    // fail.
    int made = 0;
};

class SessionCmdDemoReplayTest : public SessionCmdDemoTest {
protected:
    SessionCmdDemoReplayTest() : installedGame(game, &statGame), installedCmds(usercmdGen, &walk) {
        // The walk is made in GetDirectUsercmd, so the tics must take their commands from there
        // and not from asynchronous input.
        cvarSystem->SetCVarBool("com_asyncInput", false);
    }

    // Tics run through the session, then written as demos/NAME.cdemo; the bytes of the file.
    std::string Record(const char* name, int tics) {
        // The running tics fill the session's log; writing the demo then saves the starting state
        // and that log.
        for (int i = 0; i < tics; i++) {
            sessionLocal.RunGameTic();
        }
        sessionLocal.numClients = 1;
        const std::string path = std::string("demos/") + name + ".cdemo";
        sessionLocal.WriteCmdDemo(path.c_str());
        return folder.files[path];
    }

    // Plays the bytes' records from the first, at the given offset, into an empty log as the
    // session does once the map has started again, until the demo ends.
    void Replay(const std::string& bytes, size_t firstRecord) {
        // Assigned in place, so the global still points to this object. Health and frames start
        // over; otherwise the health lost while recording would carry into the replay and its
        // consistency values would not match.
        statGame = vxStatGame();
        sessionLocal.logIndex = sessionLocal.statIndex = 0;
        vxFile* f = new vxFile_Memory("replay.cdemo", bytes.data(), static_cast<int>(bytes.size()));
        // Registered as a reader so that CloseFile deletes it; without this its bytes would be
        // stored in the folder as a newly written file.
        folder.readers.insert(f);
        // Jumps over the dictionaries and the spawn commands, as no map is started here.
        f->Seek(static_cast<int>(firstRecord), SEEK_FROM_START);
        sessionLocal.cmdDemoFile = f;
        // Counts whole records: ten records less 20 bytes are 340 bytes, which is 9.
        const size_t records = (bytes.size() - firstRecord) / USERCMD_RECORD_BYTES;
        // Finding the end takes a tic beyond the last record. The bound leaves room for that and
        // stops the loop if the demo is never closed.
        for (size_t i = 0; i < records + 2 && sessionLocal.cmdDemoFile; i++) {
            sessionLocal.RunGameTic();
        }
        EXPECT_EQ(nullptr, sessionLocal.cmdDemoFile) << "the demo did not end";
    }

    vxStatGame statGame;
    vxWalkingUsercmdGen walk;

private:
    vxScopedGlobal<vxGame> installedGame;
    vxScopedGlobal<vxUsercmdGen> installedCmds;
};

TEST_F(SessionCmdDemoReplayTest, AReplayedDemoLogsTheSameCommandsAndStatistics) {
    // Statistics are logged at tic 0 and then once per interval, so four intervals and 5 tics more
    // give the five entries asserted below.
    const int tics = 4 * LOGGED_STATS_INTERVAL + 5;
    const std::string bytes = Record("walk", tics);
    // Copied out, because the replay writes its own results into the same arrays.
    std::vector<vxLoggedCmd> cmds(sessionLocal.loggedCmds, sessionLocal.loggedCmds + tics);
    std::vector<vxLoggedStats> stats(sessionLocal.loggedStats, sessionLocal.loggedStats + sessionLocal.statIndex);
    ASSERT_EQ(5u, stats.size());
    // With constant health, comparing the statistics would prove little.
    ASSERT_NE(stats.front().health, stats.back().health) << "the walk fired";

    testCommon.Reset();
    // The start of the records is counted back from the end, since the dictionaries before them
    // vary in length.
    Replay(bytes, bytes.size() - tics * USERCMD_RECORD_BYTES);
    // An exact match, so a consistency failure printed along the way would fail here too.
    EXPECT_EQ("Command demo completed at logIndex " + std::to_string(tics) + "\n", testCommon.printed);
    for (int i = 0; i < tics; i++) {
        EXPECT_TRUE(cmds[i].cmd == sessionLocal.loggedCmds[i].cmd) << "tic " << i;
        EXPECT_EQ(cmds[i].cmd.sequence, sessionLocal.loggedCmds[i].cmd.sequence) << "tic " << i;
        EXPECT_EQ(cmds[i].consistencyHash, sessionLocal.loggedCmds[i].consistencyHash) << "tic " << i;
    }
    // The replay may log more entries than the recording did; those that the recording has are the
    // ones compared.
    ASSERT_GE(sessionLocal.statIndex, 5);
    for (size_t i = 0; i < stats.size(); i++) {
        const vxLoggedStats& replayed = sessionLocal.loggedStats[i];
        EXPECT_EQ(stats[i].health, replayed.health) << i;
        EXPECT_EQ(stats[i].heartRate, replayed.heartRate) << i;
        EXPECT_EQ(stats[i].stamina, replayed.stamina) << i;
        EXPECT_EQ(stats[i].combat, replayed.combat) << i;
    }
}

// A cut last record ends the playback as the end of the file does; a record whose consistency
// value the game does not give again stops the demo there.
TEST_F(SessionCmdDemoReplayTest, ACutOrAlteredRecordEndsThePlayback) {
    const int tics = 10;
    const std::string bytes = Record("walk", tics);
    const size_t firstRecord = bytes.size() - tics * USERCMD_RECORD_BYTES;
    std::string altered = bytes;
    // Byte 34 of a record lies in its consistency value, at bytes 32 to 35. Flipping its lowest
    // bit changes the value by 65536. Records count from 0, so the fifth is reported as logIndex
    // 4.
    altered[firstRecord + 4 * USERCMD_RECORD_BYTES + 34] ^= 1;
    // Cutting 20 bytes leaves 16 of the tenth record and cutting 35 leaves one. Either way nine
    // whole records remain and the tenth must not be played. The last case has no records at all.
    const struct {
        const char* what;
        std::string bytes;
        const char* printed;
    } cases[] = {
        {"whole", bytes, "Command demo completed at logIndex 10\n"},
        {"cut in the last record", bytes.substr(0, bytes.size() - 20), "Command demo completed at logIndex 9\n"},
        {"cut to one byte of it", bytes.substr(0, bytes.size() - 35), "Command demo completed at logIndex 9\n"},
        {"altered fifth record", altered, "Consistency failure on logIndex 4\n"},
        {"written right after the map start", bytes.substr(0, firstRecord), "Command demo completed at logIndex 0\n"},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        Replay(c.bytes, firstRecord);
        EXPECT_EQ(c.printed, testCommon.printed) << c.what;
    }
}

// The starting state of a small demo, byte for byte: the server info and the 32 pairs of
// client dictionaries, the 1024 bytes of spawn commands, then its one tic record.
TEST_F(SessionCmdDemoTest, TheStartOfADemoIsTheGolden) {
    // The order in which the keys are set is the order in the file, so moving these lines would
    // change the bytes.
    sessionLocal.mapSpawnData.serverInfo.Set("si_map", "two_rooms");
    sessionLocal.mapSpawnData.serverInfo.Set("si_gameType", "singleplayer");
    sessionLocal.mapSpawnData.userInfo[0].Set("ui_name", "player");
    sessionLocal.mapSpawnData.persistentInfo[0].Set("health", "100");
    sessionLocal.mapSpawnData.spawnUsercmds[0].forwardMove = 5;
    sessionLocal.mapSpawnData.spawnUsercmds[0].angles[1] = 0x0102;
    sessionLocal.numClients = 1;
    sessionLocal.logIndex = 1;
    sessionLocal.loggedCmds[0].cmd = vxUsercmd();
    sessionLocal.loggedCmds[0].cmd.angles[0] = 0x0304;
    sessionLocal.loggedCmds[0].cmd.sequence = 7;
    sessionLocal.loggedCmds[0].consistencyHash = 0x0a0b0c0d;
    Command(Session_WriteCmdDemo_f, "writeCmdDemo golden");
    const std::string& written = folder.files["demos/golden.cdemo"];

    std::ifstream in(VX_TEST_DATA "/session/golden.cdemo", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Keeps the bytes that were produced, so they can be compared with the expected file after a
    // failure.
    if (written != golden) {
        std::ofstream(testing::TempDir() + "golden.cdemo", std::ios::binary) << written;
    }
    // Compared as a condition, so a failure prints the first differing position instead of two
    // binary strings.
    EXPECT_TRUE(written == golden)
        << "differs from byte "
        << std::mismatch(golden.begin(), golden.end(), written.begin(), written.end()).first - golden.begin()
        << "; written to " << testing::TempDir() << "golden.cdemo";
}

// A demo cut inside its 1024 bytes of spawn commands once started the map with them half read.
TEST_F(SessionCmdDemoTest, ADemoCutInsideItsSpawnCommandsIsRefused) {
    std::ifstream in(VX_TEST_DATA "/session/golden.cdemo", std::ios::binary);
    const std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The golden demo has a single tic record, so what comes before it ends with the spawn
    // commands.
    const size_t spawnEnd = golden.size() - USERCMD_RECORD_BYTES;
    ASSERT_GT(spawnEnd, 1024u);
    // The spawn commands lack one byte, lack their second half, or are absent altogether, with the
    // file ending right after the dictionaries.
    for (const size_t cut : {spawnEnd - 1, spawnEnd - 512, spawnEnd - 1024}) {
        SCOPED_TRACE(cut);
        folder.files["demos/cut.cdemo"] = golden.substr(0, cut);
        testCommon.Reset();
        sessionLocal.StartPlayingCmdDemo("cut");
        ASSERT_EQ(testCommon.warnings.size(), 1u);
        EXPECT_EQ(testCommon.warnings[0], "demos/cut.cdemo is truncated: it ends inside its starting state");
        EXPECT_EQ(sessionLocal.cmdDemoFile, nullptr);
        // Readers leave the set only through CloseFile, so a handle that was left open would still
        // be in it.
        EXPECT_TRUE(folder.readers.empty()) << "the file is closed";
        EXPECT_FALSE(sessionLocal.mapSpawned);
    }
}

TEST_F(SessionCmdDemoTest, WriteCmdDemoNamesItsFileOrShowsItsUse) {
    const struct {
        const char* command;
        const char* printed;
        // Null when the command should write nothing.
        const char* file;
    } cases[] = {
        {"writeCmdDemo walk", "writing save data to demos/walk.cdemo\n", "demos/walk.cdemo"},
        {"writeCmdDemo", "writing save data to demos/cmdDemo000.cdemo\n", "demos/cmdDemo000.cdemo"},
        {"writeCmdDemo a b", "usage: writeCmdDemo [demoName]\n", nullptr},
    };
    for (const auto& c : cases) {
        testCommon.Reset();
        // Emptied before each case, so the unnamed demo gets number 000 and the size below counts
        // this command's file alone.
        folder.files.clear();
        Command(Session_WriteCmdDemo_f, c.command);
        EXPECT_EQ(c.printed, testCommon.printed) << c.command;
        EXPECT_EQ(c.file ? 1u : 0u, folder.files.size()) << c.command;
        if (c.file) {
            EXPECT_EQ(1u, folder.files.count(c.file)) << c.command;
        }
    }
}

}  // namespace
