// Opening web addresses: only http and https addresses are handed on, the "openurl.sh"
// helper comes from the executable's folder alone, and the address reaches it as one
// argument. The helper cases run in a copy of this test program placed beside a helper.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "core/lib/CmdArgs.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Sys.h"
#include "framework/System.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommon.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A helper that records its argument count and first argument beside itself.
void WriteHelper(const std::string& path, const std::string& record) {
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" >> \"" << record << ".tmp\"\nmv \"" << record
                        << ".tmp\" \"" << record << "\"\n";
    chmod(path.c_str(), 0755);
}

std::string WaitForText(const std::string& path, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 10) {
        const std::string text = ReadText(path);
        if (!text.empty())
            return text;
        usleep(10000);
    }
    return "";
}

class OpenURLTest : public testing::Test {
protected:
    void SetUp() override {
        folder = vxTempFolder::Create("vx_openurl");
        ASSERT_FALSE(folder.empty());
        testCommon.Reset();
    }
    void TearDown() override { EXPECT_TRUE(vxTempFolder::RemoveTree(folder)); }

    std::string folder;
};

TEST_F(OpenURLTest, RefusesEverythingButWebAddresses) {
    const char* refused[] = {"file:///etc/passwd",
                             "javascript:alert(1)",
                             "ftp://example.com/",
                             "/bin/sh",
                             "-e http://example.com/",
                             "http:/example.com",
                             "http://example.com/\nrm -rf x",
                             ""};
    for (const char* url : refused) {
        testCommon.Reset();
        sys->OpenURL(url, false);
        EXPECT_EQ(testCommon.printed, "Open URL: " + std::string(url) + "\nOpenURL '" + url + "' failed\n") << url;
    }
    const std::string longAddress = "http://example.com/" + std::string(1100, 'a');
    testCommon.Reset();
    sys->OpenURL(longAddress.c_str(), false);
    EXPECT_NE(testCommon.printed.find("OpenURL '" + longAddress + "' failed\n"), std::string::npos);
}

// A "file://" address is opened only for a regular file below the save folder (a verified
// update the engine wrote there), never a folder, a file elsewhere or a link leading out.
TEST_F(OpenURLTest, OpensSavedFilesOnly) {
    const std::string save = folder + "/save";
    ASSERT_EQ(mkdir(save.c_str(), 0777), 0);
    ASSERT_EQ(mkdir((save + "/sub").c_str(), 0777), 0);
    std::ofstream(save + "/sub/update.bin") << "update";
    std::ofstream(folder + "/outside.bin") << "outside";
    ASSERT_EQ(symlink((folder + "/outside.bin").c_str(), (save + "/link.bin").c_str()), 0);
    const std::string oldSave = cvarSystem->GetCVarString("fs_savepath");
    cvarSystem->SetCVarString("fs_savepath", save.c_str());
    struct Case {
        std::string url;
        bool opened;
    } cases[] = {
        {"file://" + save + "/sub/update.bin", true},
        {"FILE://" + save + "/sub/../sub/update.bin", true},
        {"file://" + save + "/sub", false},
        {"file://" + save + "/missing.bin", false},
        {"file://" + save + "/link.bin", false},
        {"file://" + folder + "/outside.bin", false},
        {"file://" + save + "/../outside.bin", false},
        {"file://" + save, false},
        {"file://" + save + "x/sub/update.bin", false},
    };
    for (const Case& c : cases) {
        testCommon.Reset();
        sys->OpenURL(c.url.c_str(), false);
        // Opened addresses go on to look for the helper, which this folder does not have.
        const bool opened = testCommon.printed.find("Can't find URL script") != std::string::npos;
        EXPECT_EQ(opened, c.opened) << c.url << "\n" << testCommon.printed;
        if (!c.opened) {
            EXPECT_EQ(testCommon.printed, "Open URL: " + c.url + "\nOpenURL '" + c.url + "' failed\n");
        }
    }
    cvarSystem->SetCVarString("fs_savepath", oldSave.c_str());
}

// Downloads and the game write into the save and game folders; a helper found there is
// never run.
TEST_F(OpenURLTest, IgnoresHelpersInSaveAndBaseFolders) {
    WriteHelper(folder + "/openurl.sh", folder + "/ran.txt");
    const std::string oldSave = cvarSystem->GetCVarString("fs_savepath");
    const std::string oldBase = cvarSystem->GetCVarString("fs_basepath");
    cvarSystem->SetCVarString("fs_savepath", folder.c_str());
    cvarSystem->SetCVarString("fs_basepath", folder.c_str());
    sys->OpenURL("HTTPS://example.com/", false);
    cvarSystem->SetCVarString("fs_savepath", oldSave.c_str());
    cvarSystem->SetCVarString("fs_basepath", oldBase.c_str());

    EXPECT_NE(testCommon.printed.find("Can't find URL script 'openurl.sh' in "), std::string::npos)
        << testCommon.printed;
    EXPECT_NE(testCommon.printed.find("OpenURL 'HTTPS://example.com/' failed\n"), std::string::npos);
    EXPECT_EQ(WaitForText(folder + "/ran.txt", 200), "");
}

// Runs only inside the copy that OpensThroughTheExecutablesHelper makes.
TEST_F(OpenURLTest, DISABLED_HelperBesideTheExecutable) {
    const char* url = getenv("VX_OPENURL_ADDRESS");
    ASSERT_NE(url, nullptr);
    sys->OpenURL(url, false);
    EXPECT_NE(testCommon.printed.find("URL script: "), std::string::npos) << testCommon.printed;

    // With quit the helper waits for the exit path, and later addresses are ignored.
    int quits = 0;
    static int* quitCounter = &quits;
    cmdSystem->AddCommand(
        "quit", [](const vxCmdArgs&) { (*quitCounter)++; }, 0, "");
    sys->OpenURL("https://example.com/later", true);
    EXPECT_STREQ(Sys_GetExitSpawn() + strlen(Sys_GetExitSpawn()) - strlen("/openurl.sh"), "/openurl.sh");
    testCommon.Reset();
    sys->OpenURL("https://example.com/ignored", false);
    EXPECT_EQ(testCommon.printed, "Sys_OpenURL: already in a doexit sequence, ignoring https://example.com/ignored\n");
    cmdSystem->ExecuteCommandBuffer();
    EXPECT_EQ(quits, 1);
    Sys_SetExitSpawn(nullptr);
}

TEST_F(OpenURLTest, OpensThroughTheExecutablesHelper) {
    char self[1024];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    ASSERT_GT(length, 0);
    self[length] = '\0';
    const std::string copy = folder + "/vx_system_tests";
    {
        std::ifstream from(self, std::ios::binary);
        std::ofstream to(copy, std::ios::binary);
        to << from.rdbuf();
    }
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    WriteHelper(folder + "/openurl.sh", folder + "/opened.txt");

    const std::string url = "https://example.com/a'b\"c;$(touch " + folder + "/pwned)&d=`id`";
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("VX_OPENURL_ADDRESS", url.c_str(), 1);
        execl(copy.c_str(), copy.c_str(), "--gtest_filter=OpenURLTest.DISABLED_HelperBesideTheExecutable",
              "--gtest_also_run_disabled_tests", static_cast<char*>(nullptr));
        _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(WaitForText(folder + "/opened.txt", 5000), "1\n" + url + "\n");
    EXPECT_NE(access((folder + "/pwned").c_str(), F_OK), 0);
}

}  // namespace
