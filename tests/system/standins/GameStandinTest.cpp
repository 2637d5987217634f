// The game stand-in's media precache: it keeps what the engine hands it, and nothing under the
// tools that load no media.
#include <gtest/gtest.h>

#include "framework/Common.h"
#include "system/standins/GameStandin.h"

namespace {

class GameStandinTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedFlags = editorFlags;
        editorFlags = 0;
        gameStandin.ShutdownGame();
    }
    void TearDown() override {
        editorFlags = savedFlags;
        gameStandin.ShutdownGame();
    }
    int savedFlags = 0;
};

TEST_F(GameStandinTest, PrecacheKeepsTheDictionariesUnlessATool) {
    ASSERT_EQ(game, &gameStandin);
    vxDict dict;
    dict.Set("classname", "demo_light");
    dict.Set("model", "models/lamp");
    game->PrecacheDictMedia(&dict);
    dict.Set("classname", "changed after the call");
    game->PrecacheDictMedia(nullptr);
    ASSERT_EQ(gameStandin.precachedDicts.Num(), 1);
    EXPECT_STREQ(gameStandin.precachedDicts[0].GetString("classname"), "demo_light");
    EXPECT_STREQ(gameStandin.precachedDicts[0].GetString("model"), "models/lamp");
    EXPECT_EQ(gameStandin.precachedNone, 1);

    for (int tool : {static_cast<int>(EDITOR_RADIANT), 0x800}) {
        editorFlags = tool;
        game->PrecacheDictMedia(&dict);
        game->PrecacheDictMedia(nullptr);
        EXPECT_EQ(gameStandin.precachedDicts.Num(), 1) << tool;
        EXPECT_EQ(gameStandin.precachedNone, 1) << tool;
    }
    // Other tools precache as the game does.
    editorFlags = 0x4;
    game->PrecacheDictMedia(&dict);
    EXPECT_EQ(gameStandin.precachedDicts.Num(), 2);

    gameStandin.ShutdownGame();
    EXPECT_EQ(gameStandin.precachedDicts.Num(), 0);
}

}  // namespace
