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
#include "tests/support/MemoryFiles.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"

// The text of tests/data/game/anim/<name>.
inline std::string AnimFixture(const char* name) {
    std::ifstream in(std::string(VX_TEST_DATA) + "/game/anim/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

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

    vxMemoryFiles files;
    vxScopedGlobal<vxFileSystem> filesSwap{fileSystem, &files};
    vxGameLocalDouble game;
    vxScopedGlobal<vxGameLocal> gameSwap{gameLocal, &game};
};

#endif
