// The game stand-in's media precache: it records what the engine hands it, and nothing under
// the tools that load no media.
#include <gtest/gtest.h>

#include "core/lib/Dict.h"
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

TEST_F(GameStandinTest, PrecacheRecordsTheDictionariesUnlessATool) {
    ASSERT_EQ(game, &gameStandin);
    vxDict dict;
    dict.Set("classname", "demo_light");
    game->PrecacheDictMedia(&dict);
    dict.Set("classname", "changed after the call");
    game->PrecacheDictMedia(&dict);
    // A null dictionary raises precachedNone and adds no name, so the list stays at two.
    game->PrecacheDictMedia(nullptr);
    ASSERT_EQ(gameStandin.precachedNames.Num(), 2);
    EXPECT_EQ(gameStandin.precachedNames[0], "demo_light");
    EXPECT_EQ(gameStandin.precachedNames[1], "changed after the call");
    EXPECT_EQ(gameStandin.precachedNone, 1);

    // Either flag alone stops the recording, for a dictionary and for null alike.
    for (int tool : {static_cast<int>(EDITOR_RADIANT), 0x800}) {
        editorFlags = tool;
        game->PrecacheDictMedia(&dict);
        game->PrecacheDictMedia(nullptr);
        EXPECT_EQ(gameStandin.precachedNames.Num(), 2) << tool;
        EXPECT_EQ(gameStandin.precachedNone, 1) << tool;
    }
    // Other tools precache as the game does.
    editorFlags = 0x4;
    game->PrecacheDictMedia(&dict);
    EXPECT_EQ(gameStandin.precachedNames.Num(), 3);

    gameStandin.ShutdownGame();
    EXPECT_EQ(gameStandin.precachedNames.Num(), 0);
}

}  // namespace
