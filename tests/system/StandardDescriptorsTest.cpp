// The engine started with standard input and standard error closed: both are reopened on
// /dev/null before anything else is opened, so no file or socket takes their numbers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/EngineProcess.h"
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
    ASSERT_TRUE(vxMakeEngineBase(folder));
    {
        vxEngineOptions options;
        options.folder = folder;
        options.closeInputAndError = true;
        options.environment = {{"SDL_VIDEODRIVER", "no-such-driver"}};
        vxEngineProcess engine(options);
        ASSERT_TRUE(engine.Start({"+set", "fs_configpath", folder + "/config", "+set", "fs_savepath", folder + "/save",
                                  "+echo", "MARK_up"}));
        EXPECT_TRUE(engine.WaitForOutput("MARK_up", 60000)) << engine.Output();
        EXPECT_EQ(DescriptorTarget(engine.Pid(), 0), "/dev/null");
        EXPECT_EQ(DescriptorTarget(engine.Pid(), 2), "/dev/null");
    }
    EXPECT_TRUE(vxTempFolder::RemoveTree(folder));
}

}  // namespace
