// The file-system tests' fixture: a fresh temporary folder holding the base, save and
// configuration folders, the file system's variables pointed at it, and helpers to lay out
// files. The real file system (fileSystemLocal) is brought up by the tests that need it and
// always shut down afterwards.
#ifndef VX_TESTS_FRAMEWORK_FILES_FILESYSTEMFIXTURE_H
#define VX_TESTS_FRAMEWORK_FILES_FILESYSTEMFIXTURE_H

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/files/FileSystemLocal.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestCommon.h"

class FileSystemFixture : public testing::Test {
protected:
    void SetUp() override {
        root = vxTempFolder::Create("vx_fs");
        ASSERT_FALSE(root.empty());
        // Put back afterwards: the file system is shut down, and suites after this one in the
        // same process install their own.
        savedFileSystem = fileSystem;
        savedLibFileSystem = vxLib::fileSystem;
        vxLib::cvarSystem = cvarSystem;
        vxCVar::RegisterStaticVars();
        cmdSystem->Init();
        fileSystem = &fileSystemLocal;
        vxLib::fileSystem = &fileSystemLocal;
        fs_basepath.SetString((root + "/basepath").c_str());
        fs_savepath.SetString((root + "/save").c_str());
        fs_configpath.SetString((root + "/config").c_str());
        fs_devpath.SetString("");
        fs_cdpath.SetString("");
        fs_game.SetString("korvath");
        fs_game_base.SetString("");
        fs_caseSensitiveOS.SetBool(true);
        fs_restrict.SetBool(false);
        fs_copyfiles.SetInteger(0);
        fs_debug.SetInteger(0);
        testCommon.Reset();
    }
    void TearDown() override {
        fileSystemLocal.Shutdown(false);
        cmdSystem->Shutdown();
        fileSystem = savedFileSystem;
        vxLib::fileSystem = savedLibFileSystem;
        EXPECT_TRUE(vxTempFolder::RemoveTree(root));
    }

    // Writes a file below the temporary root, creating its folders.
    void Put(const std::string& name, const std::string& text) {
        const std::string path = root + "/" + name;
        for (size_t at = path.find('/', root.size() + 1); at != std::string::npos; at = path.find('/', at + 1)) {
            mkdir(path.substr(0, at).c_str(), 0777);
        }
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string Get(const std::string& name) const {
        std::ifstream in(root + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Exists(const std::string& name) const {
        struct stat st;
        return lstat((root + "/" + name).c_str(), &st) == 0;
    }

    // Brings the file system up on a base folder that holds default.cfg.
    void StartWithDefaults() {
        Put("basepath/base/default.cfg", "// defaults\n");
        fileSystemLocal.Init();
    }

    // ReadFile's text, or "<missing>".
    std::string ReadText(const char* relativePath) {
        void* buffer = nullptr;
        const int length = fileSystemLocal.ReadFile(relativePath, &buffer);
        if (length < 0) {
            EXPECT_EQ(buffer, nullptr);
            return "<missing>";
        }
        std::string text(static_cast<const char*>(buffer), static_cast<size_t>(length));
        fileSystemLocal.FreeFile(buffer);
        return text;
    }

    std::string root;
    vxFileSystem* savedFileSystem = nullptr;
    vxLibFileSystem* savedLibFileSystem = nullptr;
};

#endif
