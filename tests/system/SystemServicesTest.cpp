// The system layer's small services: save-list time stamps by language, the interface
// object's library and event operations, the processor description, the stubs and the
// delayed program start at exit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Sys.h"
#include "framework/System.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommon.h"

namespace {

// Builds a time stamp from calendar fields read as UTC. struct tm counts years from 1900 and
// months from 0, so 2024, 3, 2 is stored as 124, 2, 2. timegm ignores TZ, unlike mktime, and the
// seconds stay zero.
time_t UtcTime(int year, int month, int day, int hour, int minute) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return timegm(&t);
}

TEST(SystemServicesTest, TimeStampTextByLanguage) {
    const char* oldTz = getenv("TZ");
    // Copied before setenv, which may invalidate the text getenv returned. Afterwards oldTz serves
    // only as a null check that tells an unset TZ from an empty one.
    const std::string savedTz = oldTz ? oldTz : "";
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new TZ, so local time equals UTC and the expected hours hold
    // on a machine in another zone.
    tzset();
    struct Case {
        const char* language;
        int hour;
        int minute;
        const char* text;
    };
    // English puts the month first and uses a 12-hour clock, where hour 0 prints as 12am and hour
    // 12 as 12pm. The other languages here put the day first and keep 24 hours. "ENGLISH" shows
    // that case does not matter.
    const Case cases[] = {
        {"english", 13, 5, "03/02/2024\t01:05pm"}, {"ENGLISH", 13, 5, "03/02/2024\t01:05pm"},
        {"english", 0, 30, "03/02/2024\t12:30am"}, {"english", 12, 0, "03/02/2024\t12:00pm"},
        {"english", 9, 7, "03/02/2024\t09:07am"},  {"german", 13, 5, "02/03/2024\t13:05"},
        {"french", 0, 30, "02/03/2024\t00:30"},
    };
    for (const Case& c : cases) {
        cvarSystem->SetCVarString("sys_lang", c.language);
        EXPECT_STREQ(Sys_TimeStampToText(UtcTime(2024, 3, 2, c.hour, c.minute)), c.text) << c.language << c.hour;
    }
    // The variable is shared by the whole test process, so the last case's "french" must not stay
    // set for later tests.
    cvarSystem->SetCVarString("sys_lang", "english");
    if (oldTz)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST(SystemServicesTest, InterfaceObjectOnThisPlatform) {
    EXPECT_EQ(sys->LoadLibrary("/any/path.so"), 0u);
    EXPECT_EQ(sys->GetLibraryProc(0, "GetGameAPI"), nullptr);
    char name[16];
    sys->LibraryFileName("game", name, sizeof(name));
    EXPECT_STREQ(name, "game.so");
    // Five bytes hold four characters and the terminator, so "game.so" is cut to "game" and still
    // ends properly.
    char small[5];
    sys->LibraryFileName("game", small, sizeof(small));
    EXPECT_STREQ(small, "game");
    EXPECT_STREQ(sys->FPU_GetState(), "");
    EXPECT_TRUE(sys->FPU_StackIsEmpty());
    EXPECT_STREQ(sys->GetProcessorString(), "generic");
    EXPECT_NE(sys->GetProcessorId() & PROCESSOR_GENERIC, 0);

    // A mouse button travels as a key event: button 1 becomes key 187, and value2 carries the
    // pressed state as 1.
    const sysEvent_t button = sys->GenerateMouseButtonEvent(1, true);
    EXPECT_EQ(button.type, SYSEV_KEY);
    EXPECT_EQ(button.value, 187);
    EXPECT_EQ(button.value2, 1);
    EXPECT_EQ(button.ptr, nullptr);
    const sysEvent_t move = sys->GenerateMouseMoveEvent(-3, 4);
    EXPECT_EQ(move.type, SYSEV_MOUSE);
    EXPECT_EQ(move.value, -3);
    EXPECT_EQ(move.value2, 4);
    const sysEvent_t pair = sys->GenerateValuePairEvent(7, 8);
    EXPECT_EQ(pair.type, 5);
    EXPECT_EQ(pair.value, 7);
    EXPECT_EQ(pair.value2, 8);
}

TEST(SystemServicesTest, ProcessorLabelTables) {
    struct Case {
        int number;
        const char* family;
        const char* model;
    };
    // Family and model are looked up independently, so 8 has a model label but no family. Numbers
    // outside a table, such as 22 and -1, give "unknown". Each label brings its own line feed.
    const Case cases[] = {
        {0, "unknown\n", "unknown\n"},
        {1, "PowerPC 60x\n", "PPC 603 E\n"},
        {3, "G4 PowerPC 74xx\n", "PPC 750 CXE\n"},
        {7, "E5500 PowerPC\n", "PPC 74xx (Vger type)\n"},
        {8, "unknown\n", "PPC 74xx (Apollo type)\n"},
        {9, "unknown\n", "PPC 405 LP\n"},
        {21, "unknown\n", "PPC P50XX\n"},
        {22, "unknown\n", "unknown\n"},
        {-1, "unknown\n", "unknown\n"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(Sys_CPUFamilyName(c.number), c.family) << c.number;
        EXPECT_STREQ(Sys_CPUModelName(c.number), c.model) << c.number;
    }
}

// What the function writes on standard output.
std::string CaptureStandardOutput(const std::function<void()>& run) {
    // Empties the stdio buffer first; text still waiting there would otherwise land in the capture
    // file.
    fflush(stdout);
    char pattern[] = "/tmp/vx_stdout_XXXXXX";
    const int capture = mkstemp(pattern);
    if (capture < 0)
        return "";
    const int saved = dup(1);
    dup2(capture, 1);
    run();
    // Must come before descriptor 1 is put back, or buffered output of the run would go to the
    // real standard output and be missing from the result.
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(capture);
    // Opened anew by name, so reading starts at offset 0, and the file can be unlinked only after
    // this.
    std::ifstream in(pattern);
    std::stringstream text;
    text << in.rdbuf();
    unlink(pattern);
    return text.str();
}

// The description goes straight to standard output, one label per line in a fixed order.
TEST(SystemServicesTest, ProcessorDescriptionLines) {
    std::string model;
    const std::string out = CaptureStandardOutput([&model] { model = Sys_GetCPUString(); });
    std::vector<std::string> lines;
    // Collects only text ended by a line feed; a trailing piece without one is left out.
    for (size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        lines.push_back(out.substr(at, end - at));
    }
    // Four labelled lines and the closing CPU line are the minimum. Cache lines come between them,
    // so their loop below runs zero times when there are exactly five.
    ASSERT_GE(lines.size(), 5u) << out;
    const char* labels[] = {"CPU Family: ", "CPU Model: ", "CPU Vector Unit: ", "CPU Speed: "};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(lines[i].compare(0, strlen(labels[i]), labels[i]), 0) << out;
    }
    for (size_t i = 4; i + 1 < lines.size(); i++) {
        // Skips a two-character prefix such as L3, then compares 11 bytes: the ten of "CacheSize:"
        // and the single byte A0.
        EXPECT_EQ(lines[i].compare(2, 11, "CacheSize:\xA0"), 0) << out;
    }
    const std::string last = "CPU:\xA0" + model + " V";
    EXPECT_EQ(lines.back().compare(0, last.size(), last), 0) << out;
    // The L3 line must appear exactly when sysconf reports a positive size; 0 and -1 both mean no
    // line.
    EXPECT_EQ(out.find("L3CacheSize") != std::string::npos, sysconf(_SC_LEVEL3_CACHE_SIZE) > 0) << out;
    EXPECT_NE(out.find(vectorUnitAvailable ? "CPU Vector Unit: AltiVec\n" : "CPU Vector Unit: none\n"),
              std::string::npos);
}

TEST(SystemServicesTest, PlatformStubs) {
    testCommon.Reset();
    EXPECT_EQ(Sys_GetDriveFreeSpace("/"), 1024000);
    Sys_SetPhysicalWorkMemory(1, 2);
    EXPECT_EQ(testCommon.printed, "TODO: Sys_GetDriveFreeSpace\nTODO: Sys_SetPhysicalWorkMemory\n");
    EXPECT_EQ(Sys_GetSystemRam(), 2048);
}

// Counts runs of the test's own "quit" command, which lets the test see the request without ending
// the process.
int quitCount = 0;
void CountQuit(const vxCmdArgs&) { quitCount++; }

TEST(SystemServicesTest, StartProcessWithQuitWaitsForTheExit) {
    testCommon.Reset();
    cmdSystem->AddCommand("quit", CountQuit, 0, "");
    quitCount = 0;
    sys->StartProcess("/opt/vorn3/updater", true);
    EXPECT_EQ(testCommon.printed, "Sys_StartProcess /opt/vorn3/updater (delaying until final exit)\n");
    EXPECT_STREQ(Sys_GetExitSpawn(), "/opt/vorn3/updater");
    // StartProcess only queues the quit; the count moves from 0 to 1 when the command buffer is
    // executed.
    EXPECT_EQ(quitCount, 0);
    cmdSystem->ExecuteCommandBuffer();
    EXPECT_EQ(quitCount, 1);
    // The command and the stored program path outlive this test, so both are cleared. A null path
    // reads back as an empty string.
    cmdSystem->RemoveCommand("quit");
    Sys_SetExitSpawn(nullptr);
    EXPECT_STREQ(Sys_GetExitSpawn(), "");
}

// The spawner starts the program itself, with its argument as one vector entry: no shell
// ever reads the text.
TEST(SystemServicesTest, SpawnProcessPassesOneArgumentWithoutAShell) {
    const std::string folder = vxTempFolder::Create("vx_spawn");
    ASSERT_FALSE(folder.empty());
    const std::string script = folder + "/record.sh";
    // The script records its argument count and first argument in a temporary file, then renames
    // it, so the polling loop cannot read a half-written args.txt. The unnamed stream closes at
    // the end of the statement, before the script is started.
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/args.tmp\"\n"
                             "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    // Quotes, a semicolon and a command substitution: a shell evaluating this text could split it
    // or create the marker files checked below.
    const std::string argument = "a'b \"c\" ;touch " + folder + "/pwned $(touch " + folder + "/pwned2)";
    EXPECT_TRUE(Sys_SpawnProcess(script.c_str(), argument.c_str()));
    std::string recorded;
    // The script runs as a separate process, so its record is polled for every 10 ms, up to about
    // five seconds.
    for (int waited = 0; waited < 5000 && recorded.empty(); waited += 10) {
        std::ifstream in(folder + "/args.txt");
        std::stringstream text;
        text << in.rdbuf();
        recorded = text.str();
        if (recorded.empty())
            usleep(10000);
    }
    EXPECT_EQ(recorded, "1\n" + argument + "\n");
    EXPECT_NE(access((folder + "/pwned").c_str(), F_OK), 0);
    EXPECT_NE(access((folder + "/pwned2").c_str(), F_OK), 0);

    // Starts as true so that the check below passes only if the spawner really returned false.
    bool started = true;
    const std::string out =
        CaptureStandardOutput([&] { started = Sys_SpawnProcess((folder + "/missing").c_str(), nullptr); });
    EXPECT_FALSE(started);
    EXPECT_EQ(out, "Sys_SpawnProcess: " + folder + "/missing: No such file or directory\n");
    EXPECT_TRUE(vxTempFolder::RemoveTree(folder));
}

}  // namespace

// Pages of their own come page-aligned, zeroed and writable to their last byte, and go back.
TEST(SystemPages, LargeBlocksArePagesOfTheirOwn) {
    // One byte, exactly one 4096-byte page, and 2097169 bytes, which is 512 pages plus 17 bytes
    // and so ends inside a page.
    const size_t sizes[] = {1, 4096, (2u << 20) + 17};
    for (size_t bytes : sizes) {
        unsigned char* block = static_cast<unsigned char*>(Sys_AllocPages(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4096, 0u) << bytes;
        EXPECT_EQ(block[0], 0);
        EXPECT_EQ(block[bytes - 1], 0);
        memset(block, 0x77, bytes);
        // The size handed back is the one that was requested, not a rounded one.
        Sys_FreePages(block, bytes);
    }
    // A request for zero bytes yields null, so there is nothing to free.
    EXPECT_EQ(Sys_AllocPages(0), nullptr);
}
