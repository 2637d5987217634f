// The folders the engine works in: base, configuration and save folders from the current
// folder, the executable's folder and the XDG environment settings.
#include <gtest/gtest.h>

#include <libgen.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/lib/Str.h"
#include "framework/System.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommon.h"

namespace {

// Sets or clears one environment variable for the test's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name(name) {
        const char* old = getenv(name);
        hadValue = old != nullptr;
        if (old)
            oldValue = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (hadValue)
            setenv(name, oldValue.c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    bool hadValue;
    std::string oldValue;
};

std::string ExecutableFolder() {
    char link[1024];
    const ssize_t length = readlink("/proc/self/exe", link, sizeof(link) - 1);
    if (length <= 0)
        return "";
    link[length] = '\0';
    return dirname(link);
}

TEST(SystemPathsTest, ConfigurationAndSaveFoldersFollowXdg) {
    struct Case {
        const char* configHome;
        const char* dataHome;
        const char* config;
        const char* save;
    };
    const Case cases[] = {
        {"/home/u/.config", "/home/u/.local/share", "/home/u/.config/quolm3", "/home/u/.local/share/quolm3"},
        {nullptr, nullptr, "Vorn3-Configs", "Vorn3-Saves"},
        {"/cfg", nullptr, "/cfg/quolm3", "Vorn3-Saves"},
        {nullptr, "/data", "Vorn3-Configs", "/data/quolm3"},
        {"", "", "Vorn3-Configs", "Vorn3-Saves"},  // empty means unset, never the root folder
    };
    for (const Case& c : cases) {
        ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
        ScopedEnv data("XDG_DATA_HOME", c.dataHome);
        vxStr path = "stale";
        EXPECT_TRUE(Sys_GetPath(PATH_CONFIG, path));
        EXPECT_STREQ(path.c_str(), c.config);
        EXPECT_TRUE(Sys_GetPath(PATH_SAVE, path));
        EXPECT_STREQ(path.c_str(), c.save);
    }
}

// The base folder is the folder that holds "base", as the file system joins it with "base".
TEST(SystemPathsTest, BaseFolderFromCurrentFolderThenExecutable) {
    char previous[1024];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    const std::string folder = vxTempFolder::Create("vx_paths");
    ASSERT_FALSE(folder.empty());
    ASSERT_EQ(chdir(folder.c_str()), 0);

    testCommon.Reset();
    vxStr path;
    // No "base" here, none beside the test executable: its folder is the last resort.
    EXPECT_TRUE(Sys_GetPath(PATH_BASE, path));
    EXPECT_EQ(path.c_str(), ExecutableFolder());
    ASSERT_EQ(testCommon.warnings.size(), 2u);
    EXPECT_EQ(testCommon.warnings[0], "base path 'base' does not exist");
    EXPECT_EQ(testCommon.warnings[1], "using hardcoded default base path: " + ExecutableFolder());

    ASSERT_EQ(mkdir((folder + "/base").c_str(), 0777), 0);
    testCommon.Reset();
    EXPECT_TRUE(Sys_GetPath(PATH_BASE, path));
    EXPECT_STREQ(path.c_str(), ".");
    EXPECT_TRUE(testCommon.warnings.empty());

    ASSERT_EQ(chdir(previous), 0);
    EXPECT_TRUE(vxTempFolder::RemoveTree(folder));
}

TEST(SystemPathsTest, ExecutableFolderAndUnknownKinds) {
    vxStr path;
    EXPECT_TRUE(Sys_GetPath(PATH_EXE, path));
    EXPECT_EQ(path.c_str(), ExecutableFolder());
    EXPECT_FALSE(Sys_GetPath(7, path));
    EXPECT_STREQ(path.c_str(), "");
    EXPECT_FALSE(Sys_GetPath(-1, path));
}

}  // namespace
