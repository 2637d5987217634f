// Host folders and file facts: folder listings by extension and for folders only, path types,
// folder creation and removal, stream time stamps and the current folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/System.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommon.h"

namespace {

class HostFilesTest : public testing::Test {
protected:
    void SetUp() override {
        folder = vxTempFolder::Create("vx_hostfiles");
        ASSERT_FALSE(folder.empty());
        testCommon.Reset();
    }
    void TearDown() override {
        cvarSystem->SetCVarBool("fs_debug", false);
        EXPECT_TRUE(vxTempFolder::RemoveTree(folder));
    }

    std::string Path(const std::string& name) const { return folder + "/" + name; }
    void MakeFile(const std::string& name) { std::ofstream(Path(name)) << "x"; }
    void MakeFolder(const std::string& name) { ASSERT_EQ(mkdir(Path(name).c_str(), 0777), 0); }

    static std::vector<std::string> Sorted(const vxList<vxStr>& list) {
        std::vector<std::string> names;
        for (int i = 0; i < list.Num(); i++)
            names.push_back(list[i].c_str());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string folder;
};

TEST_F(HostFilesTest, ListFilesByExtensionAndFolders) {
    MakeFile("autoexec.cfg");
    MakeFile("default.cfg");
    MakeFile("readme.txt");
    MakeFile("noext");
    MakeFolder("cfg");
    MakeFolder("maps");
    MakeFolder("x.cfg");
    struct Case {
        const char* extension;
        std::vector<std::string> names;
    };
    const std::vector<std::string> allFiles = {"autoexec.cfg", "default.cfg", "noext", "readme.txt"};
    const Case cases[] = {
        {".CFG", {"autoexec.cfg", "default.cfg"}},  // case ignored; folders never match
        {".txt", {"readme.txt"}},
        {".pk4", {}},
        {"/", {"cfg", "maps", "x.cfg"}},  // folders only, without "." and ".."
        {"", allFiles},
        {nullptr, allFiles},
    };
    for (const Case& c : cases) {
        vxList<vxStr> list;
        list.Append("stale");
        const int count = Sys_ListFiles(folder.c_str(), c.extension, list);
        EXPECT_EQ(count, static_cast<int>(c.names.size())) << (c.extension ? c.extension : "null");
        EXPECT_EQ(Sorted(list), c.names) << (c.extension ? c.extension : "null");
    }
}

// Links are listed as what they lead to, and a link that leads nowhere not at all.
TEST_F(HostFilesTest, LinksAreListedAsWhatTheyLeadTo) {
    MakeFile("real.cfg");
    MakeFolder("realdir");
    ASSERT_EQ(symlink(Path("real.cfg").c_str(), Path("linked.cfg").c_str()), 0);
    ASSERT_EQ(symlink(Path("realdir").c_str(), Path("linkdir.cfg").c_str()), 0);
    ASSERT_EQ(symlink(Path("missing.cfg").c_str(), Path("gone.cfg").c_str()), 0);
    vxList<vxStr> list;
    Sys_ListFiles(folder.c_str(), ".cfg", list);
    EXPECT_EQ(Sorted(list), (std::vector<std::string>{"linked.cfg", "real.cfg"}));
    Sys_ListFiles(folder.c_str(), "", list);
    EXPECT_EQ(Sorted(list), (std::vector<std::string>{"linked.cfg", "real.cfg"}));
    Sys_ListFiles(folder.c_str(), "/", list);
    EXPECT_EQ(Sorted(list), (std::vector<std::string>{"linkdir.cfg", "realdir"}));
}

// A walk down the folder listings ends: no folder lists itself or its parent.
TEST_F(HostFilesTest, FolderWalkReachesTheBottom) {
    MakeFolder("a");
    MakeFolder("a/b");
    MakeFile("a/b/deep.cfg");
    std::vector<std::string> found;
    std::vector<std::string> pending = {folder};
    for (int steps = 0; !pending.empty() && steps < 100; steps++) {
        const std::string current = pending.back();
        pending.pop_back();
        vxList<vxStr> list;
        Sys_ListFiles(current.c_str(), "/", list);
        for (int i = 0; i < list.Num(); i++)
            pending.push_back(current + "/" + list[i].c_str());
        Sys_ListFiles(current.c_str(), ".cfg", list);
        for (int i = 0; i < list.Num(); i++)
            found.push_back(list[i].c_str());
    }
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(found, std::vector<std::string>{"deep.cfg"});
}

TEST_F(HostFilesTest, ListingAMissingFolderFails) {
    const std::string missing = Path("missing");
    vxList<vxStr> list;
    list.Append("stale");
    EXPECT_EQ(Sys_ListFiles(missing.c_str(), "", list), -1);
    EXPECT_EQ(list.Num(), 0);
    EXPECT_EQ(testCommon.printed, "");

    cvarSystem->SetCVarBool("fs_debug", true);
    EXPECT_EQ(Sys_ListFiles(missing.c_str(), "", list), -1);
    EXPECT_EQ(testCommon.printed, "Sys_ListFiles: opendir " + missing + " failed\n");
    testCommon.Reset();
    MakeFile("one.cfg");
    EXPECT_EQ(Sys_ListFiles(folder.c_str(), "", list), 1);
    EXPECT_EQ(testCommon.printed, "Sys_ListFiles: 1 entries in " + folder + "\n");
}

TEST_F(HostFilesTest, PathTypes) {
    MakeFile("file");
    MakeFolder("folder");
    EXPECT_EQ(Sys_GetPathType(Path("missing").c_str()), PATHTYPE_NONE);
    EXPECT_EQ(Sys_GetPathType(Path("file").c_str()), PATHTYPE_FILE);
    EXPECT_EQ(Sys_GetPathType(Path("folder").c_str()), PATHTYPE_FOLDER);
    EXPECT_EQ(Sys_GetPathType("/dev/null"), PATHTYPE_OTHER);
}

TEST_F(HostFilesTest, MakeAndRemoveFolders) {
    const std::string made = Path("made");
    EXPECT_EQ(Sys_Mkdir(made.c_str()), 0);
    EXPECT_EQ(Sys_GetPathType(made.c_str()), PATHTYPE_FOLDER);
    EXPECT_NE(Sys_Mkdir(made.c_str()), 0);
    MakeFile("made/inside");
    EXPECT_NE(Sys_Rmdir(made.c_str()), 0);  // not empty
    ASSERT_EQ(unlink(Path("made/inside").c_str()), 0);
    EXPECT_EQ(Sys_Rmdir(made.c_str()), 0);
    EXPECT_EQ(Sys_GetPathType(made.c_str()), PATHTYPE_NONE);
}

TEST_F(HostFilesTest, StreamTimeStampAndCurrentFolder) {
    MakeFile("stamped");
    struct utimbuf times = {1000000000, 1234567890};
    ASSERT_EQ(utime(Path("stamped").c_str(), &times), 0);
    FILE* f = fopen(Path("stamped").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Sys_FileTimeStamp(f), 1234567890);
    fclose(f);
    EXPECT_EQ(Sys_FileTimeStamp(nullptr), 0);

    char expected[1024];
    ASSERT_NE(getcwd(expected, sizeof(expected)), nullptr);
    EXPECT_STREQ(Sys_CurrentDirectory(), expected);
}

}  // namespace
