// What the anim tests share: the committed md5anim fixtures served by game path through a file
// system double that counts its reads, and a fixture that installs it with the recording game
// and empties the animation cache after each test.
#ifndef VX_TESTS_GAME_ANIM_ANIMTESTSUPPORT_H
#define VX_TESTS_GAME_ANIM_ANIMTESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "game/anim/AnimCache.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

// The text of tests/data/game/anim/<name>.
inline std::string AnimFixture(const char* name) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/game/anim/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class vxAnimFiles : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> files;
    int reads = 0;

    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        auto it = files.find(path);
        if (timestamp) {
            *timestamp = it == files.end() ? -1 : 1;
        }
        if (buffer) {
            *buffer = nullptr;
        }
        if (it == files.end()) {
            return -1;
        }
        reads++;
        if (buffer) {
            char* copy = new char[it->second.size() + 1];
            std::memcpy(copy, it->second.data(), it->second.size());
            copy[it->second.size()] = '\0';
            *buffer = copy;
        }
        return static_cast<int>(it->second.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

class AnimTest : public testing::Test {
protected:
    AnimTest() {
        testCommon.Reset();
        files.files["anims/walk.md5anim"] = AnimFixture("walk.md5anim");
        files.files["anims/still.md5anim"] = AnimFixture("still.md5anim");
        files.files["anims/second.md5anim"] = AnimFixture("second.md5anim");
    }
    ~AnimTest() override { animCache.Shutdown(); }

    // The error a call raises, "" when it raises none.
    template <class F>
    static std::string ErrorOf(F call) {
        try {
            call();
        } catch (const vxTestError& e) {
            return e.what();
        }
        return "";
    }

    vxAnimFiles files;
    vxScopedGlobal<vxFileSystem> filesSwap{fileSystem, &files};
    vxGameLocalDouble game;
    vxScopedGlobal<vxGameLocal> gameSwap{gameLocal, &game};
};

#endif
