// The engine started with standard input and standard error closed: both are reopened on
// /dev/null before anything else is opened, so no file or socket takes their numbers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/TempFolder.h"

namespace {

std::string DescriptorTarget(pid_t pid, int fd) {
    char link[256], target[1024];
    snprintf(link, sizeof(link), "/proc/%d/fd/%d", static_cast<int>(pid), fd);
    const ssize_t length = readlink(link, target, sizeof(target) - 1);
    if (length <= 0)
        return "";
    target[length] = '\0';
    return target;
}

TEST(StandardDescriptorsTest, ClosedDescriptorsAreReopenedOnDevNull) {
    const std::string folder = vxTempFolder::Create("vx_stdio");
    ASSERT_FALSE(folder.empty());
    const std::string outputPath = folder + "/output.txt";
    ASSERT_EQ(mkdir((folder + "/base").c_str(), 0777), 0);
    std::ofstream(folder + "/base/default.cfg") << "\n";
    // The renderer stops without its default material.
    mkdir((folder + "/base/materials").c_str(), 0777);
    std::ofstream(folder + "/base/materials/default.mtr")
        << "_default\n{\n\t{\n\t\tblend blend\n\t\tmap _default\n\t}\n}\n";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(99);
        const int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        dup2(out, 1);
        close(out);
        close(0);
        close(2);
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        const std::string config = folder + "/config", save = folder + "/save";
        execl(VX_ENGINE_PATH, VX_ENGINE_PATH, "+set", "fs_configpath", config.c_str(), "+set", "fs_savepath",
              save.c_str(), "+echo", "MARK_up", static_cast<char*>(nullptr));
        _exit(98);
    }
    std::string output;
    for (int waited = 0; waited < 60000 && output.find("MARK_up") == std::string::npos; waited += 20) {
        usleep(20000);
        std::ifstream in(outputPath);
        std::stringstream text;
        text << in.rdbuf();
        output = text.str();
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            break;
    }
    EXPECT_NE(output.find("MARK_up"), std::string::npos) << output;
    EXPECT_EQ(DescriptorTarget(pid, 0), "/dev/null");
    EXPECT_EQ(DescriptorTarget(pid, 2), "/dev/null");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(vxTempFolder::RemoveTree(folder));
}

}  // namespace
