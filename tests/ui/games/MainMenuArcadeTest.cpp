// The shipped main menu played through the menu itself: clicks at the buttons' places, the
// arcade's games stepping once a draw, and what the player then sees read from the windows: each
// game to its end screen and on through the buttons after it, each with its own score; and the
// question the saves ask before one is written over, and Escape back to the game.
#include <string>

#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "tests/ui/games/ArcadeTestSupport.h"
#include "ui/SimpleWindow.h"
#include "ui/games/GamePlomShootWindow.h"
#include "ui/games/GameZVKWindow.h"
#include "ui/games/GameZorBrikWindow.h"
#include "ui/games/ZVKEntities.h"

namespace {

std::string ReadShipped(const std::string& relative) {
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/base/" + relative, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class MainMenuArcadeTest : public vxArcadeTest {
protected:
    MainMenuArcadeTest() {
        for (int kind = ZVK_ASTEROID; kind < ZVK_KIND_COUNT; kind++) {
            for (int i = 0; i < ZVKPoolSize(kind); i++) {
                ZVKPoolEntry(kind, i)->Release();
            }
        }
        AddFile("guis/mainmenu.gui", ReadShipped("guis/mainmenu.gui"));
        for (const char* level : {"level1.tga", "level2.tga", "level3.tga"}) {
            const std::string path = std::string("guis/assets/zorbrik/") + level;
            AddFile(path.c_str(), ReadShipped(path));
        }
        menu = new vxArcadeGui();
        EXPECT_TRUE(menu->InitFromFile("guis/mainmenu.gui"));
        Click(320, 340);  // "Arcade"
    }
    ~MainMenuArcadeTest() override {
        for (int kind = ZVK_ASTEROID; kind < ZVK_KIND_COUNT; kind++) {
            for (int i = 0; i < ZVKPoolSize(kind); i++) {
                ZVKPoolEntry(kind, i)->Release();
            }
        }
    }

    vxWindow* Window(const char* name) {
        vxWindowDrawEntry* entry = menu->GetDesktop()->FindChildByName(name);
        EXPECT_TRUE(entry && entry->win) << name;
        return entry ? entry->win : nullptr;
    }
    template <class Kind>
    Kind* Game(const char* name) {
        return static_cast<Kind*>(Window(name));
    }
    // A variable of a window, or of a simple window (one without scripts).
    std::string Var(const char* window, const char* var) {
        vxWindowDrawEntry* entry = menu->GetDesktop()->FindChildByName(window);
        if (!entry || (!entry->win && !entry->simp)) {
            ADD_FAILURE() << "no window " << window;
            return "<none>";
        }
        vxWinVar* v = entry->win ? entry->win->GetWinVarByName(var) : entry->simp->GetWinVarByName(var);
        if (!v) {
            return "<none>";
        }
        v->Update();
        return v->c_str();
    }
    bool Visible(const char* window) { return Var(window, "visible") == "1"; }
    std::string Text(const char* window) { return Var(window, "text"); }

    // A press and release of the left button with the cursor at (x, y) on the 640 x 480 menu;
    // the command text the menu hands the session.
    std::string Click(float x, float y) {
        menu->SetCursor(x, y);
        std::string commands;
        for (int down = 1; down >= 0; down--) {
            sysEvent_t ev = {SYSEV_KEY, K_MOUSE1, down, 0, nullptr};
            const char* command = menu->HandleEvent(&ev, now);
            commands += command ? command : "";
        }
        Frames(2);
        return commands;
    }
    // Draws the menu, which steps the game whose panel is open once a draw.
    void Frames(int count) {
        for (int i = 0; i < count; i++) {
            now += 16;
            menu->Redraw(now);
        }
    }

    vxArcadeGui* menu = nullptr;  // owned by the manager
    int now = 1000;
};

// "Fire" goes while the plom flies and is back after "New game"; the time runs out to "Time is
// up", which "Continue" and "New game" both take away. Score and level show from the start.
TEST_F(MainMenuArcadeTest, PlomShootPlaysToTheEndOfTheTimeAndOnAgain) {
    Click(320, 160);  // "Plom Shoot"
    ASSERT_TRUE(Visible("PlomPanel"));
    EXPECT_EQ(Text("PlomScore"), "0");
    EXPECT_EQ(Text("PlomLevel"), "1");
    Click(55, 42);  // "New game"
    EXPECT_TRUE(Visible("PlomFire"));
    EXPECT_EQ(Text("PlomScore"), "0");
    EXPECT_EQ(Text("PlomLevel"), "1");
    Click(155, 42);  // "Fire"
    EXPECT_FALSE(Visible("PlomFire")) << "hidden while the plom flies";
    EXPECT_TRUE(Game<vxGamePlomShootWindow>("PlomGame")->plom->visible);
    Click(55, 42);  // "New game" while it flies
    EXPECT_TRUE(Visible("PlomFire"));
    EXPECT_FALSE(Visible("PlomGameOver"));

    Frames(3800);  // 60 s of 16 ms steps
    EXPECT_TRUE(Visible("PlomGameOver"));
    EXPECT_EQ(Text("PlomTime"), "0.0");
    EXPECT_FALSE(Visible("ZorMessage")) << "the plom's end is its own";
    EXPECT_FALSE(Visible("ZVKMessage"));
    Click(255, 42);  // "Continue"
    EXPECT_FALSE(Visible("PlomGameOver"));
    EXPECT_FALSE(Game<vxGamePlomShootWindow>("PlomGame")->gameOver);
    Frames(3800);
    ASSERT_TRUE(Visible("PlomGameOver"));
    Click(55, 42);  // "New game"
    EXPECT_FALSE(Visible("PlomGameOver"));
    EXPECT_TRUE(Visible("PlomFire"));
    Frames(10);
    EXPECT_FALSE(Visible("PlomGameOver"));
    Click(585, 42);  // "Back"
    EXPECT_FALSE(Visible("PlomPanel"));
}

// A cleared board shows "Board cleared" and "Next level", which goes on to the second board; a
// game over shows "Game over" until "Continue".
TEST_F(MainMenuArcadeTest, ZorBrikClearsABoardAndGoesOnToTheNextLevel) {
    Click(320, 220);  // "Zor-Brik"
    ASSERT_TRUE(Visible("ZorPanel"));
    Click(340, 11);  // "New game"
    vxGameZorBrikWindow* game = Game<vxGameZorBrikWindow>("ZorGame");
    ASSERT_TRUE(game->gamerunning);
    EXPECT_GT(game->brickCount, 1);
    EXPECT_FALSE(Visible("ZorNextLevel"));
    // The board down to its last brick, and a ball just below it, on its way up.
    game->ClearBricks();
    game->AddBrick(3, new ZBBrick(new ZBEntity(game), 100, 100, 68.77778f, 21.333334f));
    game->brickCount = 1;
    ZBEntity* ball = game->NewBall();
    ball->SetVisible(true);
    ball->position.Set(120, 120);
    ball->velocity.Set(0, -100);
    Frames(5);
    EXPECT_EQ(game->brickCount, 0);
    EXPECT_TRUE(Visible("ZorMessage"));
    EXPECT_EQ(Text("ZorMessage"), "Board cleared");
    ASSERT_TRUE(Visible("ZorNextLevel"));
    EXPECT_FALSE(Visible("ZVKMessage")) << "the board's end is its own";
    EXPECT_FALSE(Visible("PlomGameOver"));
    EXPECT_EQ(Text("ZorScore"), "100");

    Click(520, 11);  // "Next level"
    EXPECT_FALSE(Visible("ZorNextLevel"));
    EXPECT_FALSE(Visible("ZorMessage"));
    EXPECT_EQ(game->currentLevel, 2);
    EXPECT_GT(game->brickCount, 0) << "the second board";
    EXPECT_EQ(Text("ZorLevel"), "2");

    // The last ball lost.
    game->ballsRemaining = 0;
    ZBEntity* last = game->NewBall();
    last->SetVisible(true);
    last->position.Set(300, 470);
    last->velocity.Set(0, 300);
    Frames(20);
    ASSERT_TRUE(game->gameOver);
    Frames(1);
    EXPECT_TRUE(Visible("ZorMessage"));
    EXPECT_EQ(Text("ZorMessage"), "Game over");
    Click(430, 11);  // "Continue"
    EXPECT_FALSE(Visible("ZorMessage"));
    EXPECT_FALSE(game->gameOver);
}

// Three rescues clear ZVK's first level: the message shows, "Begin level" takes it away and
// starts the second. The score it shows is its own, not the other games'.
TEST_F(MainMenuArcadeTest, ZVKCompletesALevelAndBeginsTheNext) {
    Click(320, 280);  // "ZVK"
    ASSERT_TRUE(Visible("ZVKPanel"));
    Click(60, 469);  // "Begin level"
    vxGameZVKWindow* game = Game<vxGameZVKWindow>("ZVKGame");
    ASSERT_TRUE(game->gameState.running);
    EXPECT_FALSE(Visible("ZVKMessage"));
    for (int i = 0; i < 3; i++) {
        ZVKAstronaut* a = ZVKAstronaut::Allocate(game, vxVec3(0, 0, 50), 0.0f, 0.0f, 1);
        game->AddEntity(a);
        game->RescueAstronaut(a);
    }
    Frames(2);
    EXPECT_FALSE(game->gameState.running);
    ASSERT_TRUE(Visible("ZVKMessage"));
    EXPECT_EQ(Text("ZVKMessage"), "Level complete: Begin level for the next");
    EXPECT_FALSE(Visible("ZorMessage")) << "the level's end is ZVK's own";
    EXPECT_FALSE(Visible("ZorNextLevel"));
    const std::string score = Text("ZVKScore");
    EXPECT_NE(score, "");
    EXPECT_NE(score, "0");
    EXPECT_NE(Text("ZorScore"), score);
    EXPECT_NE(Text("PlomScore"), score);
    // "Continue" after the level's end neither plays the finished level again nor skips one.
    Click(170, 469);  // "Continue"
    Frames(2);
    EXPECT_FALSE(game->gameState.running);
    EXPECT_EQ(Text("ZVKScore"), score);

    Click(60, 469);  // "Begin level"
    EXPECT_FALSE(Visible("ZVKMessage"));
    EXPECT_TRUE(game->gameState.running);
    EXPECT_EQ(game->gameState.currentLevel, 1);
    // Health at 0: "Game over", which "Continue" takes away.
    game->DamagePlayer(1000);
    Frames(2);
    EXPECT_EQ(Text("ZVKHealth"), "0");
    EXPECT_EQ(Text("ZVKMessage"), "Game over: Continue or Reset");
    EXPECT_TRUE(Visible("ZVKMessage"));
    EXPECT_FALSE(Visible("PlomGameOver"));
    EXPECT_FALSE(Visible("ZorMessage"));
    Click(170, 469);  // "Continue"
    EXPECT_FALSE(Visible("ZVKMessage"));
    EXPECT_TRUE(game->gameState.running);
}

// "Save" under a taken name writes nothing and sends the menu a named event: an ordinary save
// asks whether to write over it, and "Overwrite" sends the forced save; "Cancel" sends nothing.
// An automatic save's name is refused with a notice. Each answer closes its panel.
TEST_F(MainMenuArcadeTest, ASaveOfATakenNameAsksBeforeItIsWrittenOver) {
    Click(320, 420);  // the arcade's "Back"
    ASSERT_FALSE(Visible("ArcadePanel"));
    const struct {
        const char* event;
        const char* panel;
        float x, y;  // the answer's button
        const char* command;
    } answers[] = {{"saveGameOverwrite", "OverwritePanel", 320, 260, "saveGame 1"},
                   {"saveGameOverwrite", "OverwritePanel", 320, 320, ""},
                   {"autosaveOverwriteError", "AutosaveNamePanel", 320, 260, ""}};
    for (const auto& a : answers) {
        SCOPED_TRACE(std::string(a.event) + " answered at " + std::to_string(a.y));
        EXPECT_FALSE(Visible(a.panel));
        menu->HandleNamedEvent(a.event);
        Frames(1);
        ASSERT_TRUE(Visible(a.panel));
        EXPECT_EQ(Click(320, 230), "") << "the panel keeps the menu's buttons below from the click";
        EXPECT_TRUE(Visible(a.panel));
        EXPECT_EQ(Click(a.x, a.y), a.command);
        EXPECT_FALSE(Visible(a.panel));
    }
    EXPECT_FALSE(Visible("OverwritePanel"));
}

// Escape in the menu hands the session "close", which goes back to the game the menu was opened
// from; with the save-name field focused too, and over an unanswered question about a save,
// which goes with it.
TEST_F(MainMenuArcadeTest, EscapeAsksToGoBackToTheGame) {
    Click(320, 420);  // the arcade's "Back"
    for (const char* where : {"over the buttons", "in the save-name field", "over the overwrite question"}) {
        SCOPED_TRACE(where);
        if (std::string(where) == "in the save-name field") {
            Click(530, 318);
        }
        if (std::string(where) == "over the overwrite question") {
            menu->HandleNamedEvent("saveGameOverwrite");
            Frames(1);
            ASSERT_TRUE(Visible("OverwritePanel"));
        }
        std::string commands;
        for (int down = 1; down >= 0; down--) {
            sysEvent_t ev = {SYSEV_KEY, K_ESCAPE, down, 0, nullptr};
            const char* command = menu->HandleEvent(&ev, now);
            commands += command ? command : "";
        }
        EXPECT_EQ(commands, "close");
        Frames(1);
        EXPECT_FALSE(Visible("OverwritePanel"));
    }
}

}  // namespace
