// Map source file writing: the exact text against a golden file, write -> read -> write giving
// the same bytes, and the failures a save must survive: an unopenable or unwritable target,
// a failed rename, texts the format cannot hold and paths that leave their folder. Files go
// to a temporary folder that the test's file system maps game paths into.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/geometry/MapFile.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommon.h"

namespace {

namespace fs = std::filesystem;

std::string ReadHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteHostFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Game paths live under root; host paths (starting with '/') are used as given.
class DiskFileSystem : public vxFileSystemDouble {
public:
    std::string root;
    std::string lastBasePath;
    std::string osPath;

    std::string HostPath(const char* path) const { return path[0] == '/' ? path : root + "/" + path; }

    const char* RelativePathToOSPath(const char* relativePath, const char* basePath) override {
        lastBasePath = basePath;
        osPath = root + "/" + relativePath;
        return osPath.c_str();
    }
    void CreateOSPath(const char* path) override {
        std::error_code ignored;
        fs::create_directories(fs::path(path).parent_path(), ignored);
    }
    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        if (buffer)
            *buffer = nullptr;
        if (timestamp)
            *timestamp = 0;
        std::ifstream in(HostPath(path), std::ios::binary);
        if (!in) {
            return -1;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        if (buffer) {
            char* data = new char[text.size() + 1];
            std::memcpy(data, text.data(), text.size());
            data[text.size()] = '\0';
            *buffer = data;
        }
        return static_cast<int>(text.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

class MapFileWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        files.root = vxTempFolder::Create("vx_mapwrite");
        ASSERT_FALSE(files.root.empty());
        saved = vxLib::fileSystem;
        vxLib::fileSystem = &files;
        testCommon.Reset();
    }
    void TearDown() override {
        vxLib::fileSystem = saved;
        EXPECT_TRUE(vxTempFolder::RemoveTree(files.root));
    }

    // Reads a game path; fails the test on a parse error.
    void Load(vxMapFile& map, const char* path) {
        try {
            ASSERT_TRUE(map.Parse(path, true));
        } catch (const vxTestError& e) {
            FAIL() << e.what();
        }
    }
    void LoadFixture(vxMapFile& map, const char* name) {
        WriteHostFile(files.root + "/maps/" + name, ReadHostFile(std::string(VX_TEST_DATA) + "/maps/" + name));
        Load(map, (std::string("maps/") + name).c_str());
    }
    std::string Game(const std::string& path) const { return ReadHostFile(files.root + "/" + path); }
    bool Exists(const std::string& path) const { return fs::exists(files.root + "/" + path); }
    bool Warned(const std::string& text) const {
        for (const std::string& w : testCommon.warnings) {
            if (w.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

    DiskFileSystem files;
    vxLibFileSystem* saved = nullptr;
};

const vxMapPatch* Patch(const vxMapFile& map, int e, int p) {
    const vxMapPrimitive* prim = map.GetEntity(e)->GetPrimitive(p);
    EXPECT_EQ(prim->GetType(), vxMapPrimitive::TYPE_PATCH);
    return static_cast<const vxMapPatch*>(prim);
}

TEST_F(MapFileWriteTest, WritesGoldenTextAndRewritesItUnchanged) {
    vxMapFile map;
    LoadFixture(map, "tiny.map");
    ASSERT_TRUE(map.Write("maps/out.map", "map"));
    EXPECT_EQ(files.lastBasePath, "fs_devpath");
    EXPECT_NE(testCommon.printed.find("writing maps/out.map..."), std::string::npos);
    EXPECT_TRUE(testCommon.warnings.empty());
    const std::string first = Game("maps/out.map");
    EXPECT_EQ(first, ReadHostFile(std::string(VX_TEST_DATA) + "/maps/tiny_written.map"));
    EXPECT_FALSE(Exists("maps/out.map.tmp"));

    // Read back: the values survive, the patch keeps its pairs, the world patch is not moved
    // by the world's origin; writing again gives the same bytes.
    vxMapFile back;
    Load(back, "maps/out.map");
    EXPECT_EQ(back.GetFileVersion(), 2.0f);
    EXPECT_EQ(back.GetGeometryCRC(), map.GetGeometryCRC());
    EXPECT_EQ(Patch(back, 0, 1)->vertices[4].position, vxVec3(5, 10, 0));
    EXPECT_EQ(Patch(back, 1, 1)->vertices[1].position, vxVec3(1, 1, 1));
    EXPECT_STREQ(Patch(back, 1, 1)->epairs.GetString("patchkey"), "patchvalue");
    ASSERT_TRUE(back.Write("maps/again", ".map"));
    EXPECT_EQ(Game("maps/again.map"), first);

    // Saving over the same file keeps replacing it whole.
    ASSERT_TRUE(back.Write("maps/out", "map"));
    EXPECT_EQ(Game("maps/out.map"), first);
}

TEST_F(MapFileWriteTest, NumbersHostPathsAndExtensions) {
    WriteHostFile(files.root + "/maps/small.map",
                  "Version 2\n{\n{\nbrushDef3\n{\n( 0.1 -64 0.5 2 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"m\" 0 0 0\n}\n}\n}\n");
    vxMapFile map;
    Load(map, "maps/small.map");

    // Ten decimals at most, trailing zeros and point removed.
    const std::string host = files.root + "/host/small";
    files.lastBasePath.clear();
    ASSERT_TRUE(map.Write(host.c_str(), ".map", false));
    EXPECT_EQ(files.lastBasePath, "");  // a host path is not resolved through the base folder
    EXPECT_NE(ReadHostFile(host + ".map").find("  ( 0.1000000015 -64 0.5 2 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"m\" 0 0 0\n"),
              std::string::npos);

    // Only the last component's extension is replaced.
    ASSERT_TRUE(map.Write("maps/v1.5/x", "map"));
    EXPECT_TRUE(Exists("maps/v1.5/x.map"));
    ASSERT_TRUE(map.Write("maps/v1.5/y.old", "reg"));
    EXPECT_TRUE(Exists("maps/v1.5/y.reg"));
}

TEST_F(MapFileWriteTest, FailedOpenWarnsAndLeavesNothing) {
    // A regular file where a folder should be: neither the folder nor the file can be made.
    WriteHostFile(files.root + "/blocked", "not a folder");
    vxMapFile map;
    EXPECT_FALSE(map.Write("blocked/x", "map"));
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_NE(testCommon.warnings[0].find("Couldn't open blocked/x.map"), std::string::npos);
    EXPECT_EQ(Game("blocked"), "not a folder");
}

TEST_F(MapFileWriteTest, WriteErrorsKeepTheOldFile) {
    vxMapFile map;
    LoadFixture(map, "tiny.map");
    WriteHostFile(files.root + "/maps/full.map", "old");

    // The temporary file lands on a full device: the error shows at the latest at the flush.
    if (access("/dev/full", W_OK) == 0) {
        ASSERT_EQ(symlink("/dev/full", (files.root + "/maps/full.map.tmp").c_str()), 0);
        EXPECT_FALSE(map.Write("maps/full", "map"));
        EXPECT_TRUE(Warned("Couldn't write maps/full.map"));
        EXPECT_EQ(Game("maps/full.map"), "old");
        EXPECT_FALSE(fs::is_symlink(files.root + "/maps/full.map.tmp"));
    }

    // The rename fails (the target is a folder): the temporary file goes, the folder stays.
    testCommon.Reset();
    fs::create_directories(files.root + "/maps/folder.map/inside");
    EXPECT_FALSE(map.Write("maps/folder", "map"));
    EXPECT_TRUE(Warned("Couldn't write maps/folder.map"));
    EXPECT_TRUE(fs::is_directory(files.root + "/maps/folder.map/inside"));
    EXPECT_FALSE(Exists("maps/folder.map.tmp"));
}

TEST_F(MapFileWriteTest, TextsTheFormatCannotHoldFailTheWrite) {
    struct Case {
        const char* what;
        void (*spoil)(vxMapFile& map);
        const char* warning;
    } cases[] = {
        {"quote in an entity value", [](vxMapFile& m) { m.GetEntity(1)->epairs.Set("name", "say \"hi\""); },
         "entity 1: the pair \"name\""},
        {"line break in an entity key", [](vxMapFile& m) { m.GetEntity(0)->epairs.Set("two\nlines", "v"); },
         "entity 0: the pair \"two"},
        {"carriage return in a brush value",
         [](vxMapFile& m) { m.GetEntity(1)->GetPrimitive(0)->epairs.Set("k", "a\rb"); }, "primitive 0: the pair \"k\""},
        {"quote in a patch key", [](vxMapFile& m) { m.GetEntity(1)->GetPrimitive(1)->epairs.Set("q\"", "v"); },
         "primitive 1: the pair \"q\""},
        {"quote in a side material",
         [](vxMapFile& m) { static_cast<vxMapBrush*>(m.GetEntity(0)->GetPrimitive(0))->GetSide(1)->material = "a\"b"; },
         "primitive 0: the material \"a\"b\""},
        {"line break in a patch material",
         [](vxMapFile& m) { static_cast<vxMapPatch*>(m.GetEntity(0)->GetPrimitive(1))->material = "a\nb"; },
         "primitive 1: the material"},
    };
    for (const Case& c : cases) {
        vxMapFile map;
        LoadFixture(map, "tiny.map");
        WriteHostFile(files.root + "/maps/keep.map", "old");
        c.spoil(map);
        testCommon.Reset();
        EXPECT_FALSE(map.Write("maps/keep", "map")) << c.what;
        EXPECT_TRUE(Warned(c.warning)) << c.what << ": " << (testCommon.warnings.empty() ? "" : testCommon.warnings[0]);
        EXPECT_EQ(Game("maps/keep.map"), "old") << c.what;
        EXPECT_FALSE(Exists("maps/keep.map.tmp")) << c.what;
    }

    // The entity's own write refuses too, writing nothing.
    class Collect : public vxFile {
    public:
        int Write(const void*, int len) override {
            bytes += len;
            return len;
        }
        int bytes = 0;
    } collect;
    vxMapEntity entity;
    entity.epairs.Set("k", "\"");
    EXPECT_FALSE(entity.Write(&collect, 0));
    EXPECT_EQ(collect.bytes, 0);
}

TEST_F(MapFileWriteTest, PathsThatLeaveTheirFolderAreRefused) {
    vxMapFile map;
    LoadFixture(map, "tiny.map");
    const std::string outside = files.root + "/../vx_mapwrite_escape";
    struct Case {
        std::string path;
        bool gamePath;
    } cases[] = {
        {"../escape", true},
        {"maps/../../escape", true},
        {"/tmp/escape", true},
        {"C:/escape", true},
        {"\\escape", true},
        {outside, false},
        {files.root + "/a/../../b", false},
    };
    for (const Case& c : cases) {
        testCommon.Reset();
        EXPECT_FALSE(map.Write(c.path.c_str(), "map", c.gamePath)) << c.path;
        EXPECT_TRUE(Warned("vxMapFile::Write: refused path")) << c.path;
    }
    EXPECT_FALSE(fs::exists(outside + ".map"));
    EXPECT_FALSE(fs::exists(files.root + "/../b.map"));

    // A name that merely holds two dots inside a component is a host path like any other.
    const std::string dotted = files.root + "/v1..2/x";
    EXPECT_TRUE(map.Write(dotted.c_str(), "map", false));
    EXPECT_TRUE(fs::exists(dotted + ".map"));
}

}  // namespace
