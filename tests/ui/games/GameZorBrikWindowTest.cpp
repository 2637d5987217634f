// The zor-brik window and its play: the level images and boards, the hit test, the paddle and
// ball steps, power-ups, levels and spare balls, the window protocol and save games.
#include <cstring>

#include "framework/KeyInput.h"
#include "framework/Sys.h"
#include "tests/ui/games/ArcadeTestSupport.h"
#include "ui/games/GameZorBrikWindow.h"

namespace {

// Loads the arcade's zor-brik gui and plays its window in two ways. Some tests set the request
// flags or send keys and run whole frames through Step; others place balls and bricks by hand and
// call a single update such as UpdateBalls. Results are read from the game's fields, the gui's
// events and state strings, the sounds in world.played and the recorded draws. A called update
// leaves its follow-up work, such as sending events and dropping removed sprites, to the next
// frame.
class ZorBrikTest : public vxArcadeTest {
protected:
    ZorBrikTest() {
        // The bounce channel is static and outlives a window, so it is reset before loading.
        // Otherwise the channel numbers a test expects in world.played would depend on the tests
        // run before it.
        vxGameZorBrikWindow::ResetBounceChannel();
        game = Load<vxGameZorBrikWindow>("guis/arcade/zorbrik.gui", &gui);
        // 308 is the paddle's centre, 260 + 96 / 2.
        gui->SetCursor(308.0f, 240.0f);  // the paddle stays where it was made
    }

    // The default keeps the clock at 1000 however often Step is called; a test that needs time to
    // pass gives the time itself.
    void Step(int time = 1000) {
        gui->SetTime(time);
        game->RunFrame();
    }

    // A running game on an empty board with one visible ball at (x, y) moving at (vx, vy).
    ZBEntity* BallAt(float x, float y, float vx, float vy) {
        game->gamerunning = true;
        // NewBall also adds the ball to ballsInPlay, so the helper must not count it again.
        ZBEntity* ball = game->NewBall();
        ball->SetVisible(true);
        ball->position.Set(x, y);
        ball->velocity.Set(vx, vy);
        return ball;
    }

    // The size is that of a level's brick, so the bottom edge is at y + 21.333334. AddBrick counts
    // the brick in brickCount and puts it at the end of its row.
    ZBBrick* BrickAt(int row, float x, float y, int powerUp = POWERUP_NONE) {
        ZBBrick* brick = new ZBBrick(new ZBEntity(game), x, y, 68.77778f, 21.333334f);
        brick->powerUp = powerUp;
        game->AddBrick(row, brick);
        return brick;
    }

    // Goes straight to the window, past the gui, so the cursor plays no part in where the key
    // lands.
    std::string Key(int key, bool down) {
        sysEvent_t ev = {SYSEV_KEY, key, down ? 1 : 0, 0, nullptr};
        return game->HandleEvent(&ev, nullptr);
    }

    // The list keeps all events since the gui was loaded, so a count of 1 means the event was sent
    // once in the whole test, not just in the last frame.
    int EventCount(const char* name) const {
        int n = 0;
        for (const std::string& e : gui->events) {
            n += e == name;
        }
        return n;
    }

    vxArcadeGui* gui = nullptr;
    vxGameZorBrikWindow* game = nullptr;
};

TEST_F(ZorBrikTest, SetUpLeavesTheResetFieldsAndThePaddle) {
    EXPECT_EQ(game->numLevels, 2);
    EXPECT_TRUE(game->levelDataLoaded);
    EXPECT_FALSE(game->gamerunning || game->onFire || game->onContinue || game->onNewGame || game->onNewLevel);
    EXPECT_EQ(game->timeSlice, 0.016f);
    EXPECT_EQ(game->ballSpeed, 250.0f);
    EXPECT_EQ(game->ballsRemaining, 3);
    EXPECT_EQ(game->nextBallScore, 10000);
    EXPECT_EQ(game->currentLevel, 1);
    EXPECT_EQ(game->brickCount + game->score + game->ballsInPlay + game->bigPaddleUntil, 0);
    ASSERT_EQ(game->NumEntities(), 1);
    const ZBBrick* paddle = game->GetPaddle();
    EXPECT_EQ(vxVec4(paddle->x, paddle->y, paddle->width, paddle->height), vxVec4(260, 440, 96, 24));
    EXPECT_STREQ(paddle->entity->materialName.c_str(), "game/zorbrik/paddle");
    EXPECT_EQ(paddle->entity->material->GetSort(), -2.0f);
    EXPECT_TRUE(testCommon.warnings.empty());
    // A fresh window draws its paddle without stepping.
    game->Draw(0, 0, 0);
    ASSERT_EQ(dc.rotated.size(), 1u);
    EXPECT_EQ(vxVec4(dc.rotated[0].x, dc.rotated[0].y, dc.rotated[0].w, dc.rotated[0].h), vxVec4(260, 440, 96, 24));
}

TEST_F(ZorBrikTest, LevelImageBuildsBricksByAlpha) {
    // The request flags stand in for what a gui script sets. The next frame acts on the flag once;
    // later frames go on with the same game.
    game->onNewGame = true;
    Step();
    EXPECT_TRUE(game->gamerunning);
    ASSERT_EQ(game->NumBricks(0), 5);
    ASSERT_EQ(game->NumBricks(1), 1);
    EXPECT_EQ(game->brickCount, 6);
    // Alpha 1 and 127 big paddle, 128 and 254 multiball, 255 plain; columns 1 to 5.
    const int kinds[5] = {POWERUP_BIGPADDLE, POWERUP_BIGPADDLE, POWERUP_MULTIBALL, POWERUP_MULTIBALL, POWERUP_NONE};
    // Column 0 starts at 11 and holds no brick. Rows are packed lists, so the brick of column c is
    // at index c - 1: column 1's brick is index 0, at 11 + 68.77778.
    float x = 11.0f;
    for (int c = 0; c < 6; c++) {
        if (c > 0) {
            const ZBBrick* brick = game->GetBrick(0, c - 1);
            EXPECT_EQ(brick->powerUp, kinds[c - 1]) << c;
            EXPECT_EQ(brick->x, x) << c;
            EXPECT_EQ(brick->y, 24.0f);
            EXPECT_EQ(brick->entity->color, vxVec4(1.0f, 128 * 0.003921569f, 0.0f, 1.0f));
        }
        // Added up column by column, as the comparison above is exact: 11 + c * 68.77778 could
        // round differently in the last bit.
        x += 68.77778f;
    }
    const ZBBrick* lower = game->GetBrick(1, 0);
    EXPECT_EQ(lower->y, 24.0f + 21.333334f);
    EXPECT_EQ(lower->entity->color, vxVec4(0, 0, 1, 1));
    // Level 2's image is empty; level 3 wraps to image 1. The counter is the game's: a new
    // level follows a completed one, so it only grows here.
    const int bricksByLevel[2] = {0, 6};
    for (int expected : bricksByLevel) {
        game->onNewLevel = true;
        Step();
        int bricks = 0;
        // Counts the rows themselves, since brickCount does not start again from 0 when a board is
        // replaced.
        for (int r = 0; r < vxGameZorBrikWindow::BOARD_ROWS; r++) {
            bricks += game->NumBricks(r);
        }
        EXPECT_EQ(bricks, expected) << game->currentLevel;
    }
}

// The point is the ball's centre. A hit needs a distance below 12 and a velocity towards the side
// that is hit; at exactly 12 straight out from an edge there is none.
TEST_F(ZorBrikTest, HitTestAroundABrick) {
    // This brick has no sprite and is never added to the game: HitTest needs only the rectangle
    // and the broken flag.
    ZBBrick brick;
    brick.x = 100;
    brick.y = 100;
    brick.width = 50;
    brick.height = 20;  // left 100, right 150, top 100, bottom 120
    // Corner examples: (95, 130) is 5 across and 10 down from the corner (100, 120), about 11.2
    // away and steeper than wide, so it hits the bottom. (92, 128) is 8 and 8, about 11.3 away;
    // the tie goes to the side, and then only with a velocity to the right.
    struct Case {
        float px, py, vx, vy;
        int hit;
    } cases[] = {
        {125, 131.9f, 0, -1, HIT_BOTTOM},  // below, moving up, 11.9 away
        {125, 132, 0, -1, HIT_NONE},       // 12 away
        {125, 131.9f, 0, 1, HIT_NONE},     // below, moving away
        {95, 130, 0, -1, HIT_BOTTOM},      // bottom-left corner, steeper than wide
        {92, 128, 0, -1, HIT_NONE},        // corner at 45 degrees is not the bottom
        {92, 128, 1, -1, HIT_SIDE},        // ... but it is the left side
        {100, 132, 0, -1, HIT_BOTTOM},     // corner 12 away: the approximate length is 11.986
        {125, 88.1f, 0, 1, HIT_TOP},      {125, 88, 0, 1, HIT_NONE},
        {100, 95, 0, 1, HIT_TOP},   // on the left edge's line: the corner rule
        {155, 90, 0, 1, HIT_TOP},   // top-right corner, 11.2 away
        {158, 90, 0, 1, HIT_NONE},  // 12.8 away
        {88.1f, 110, 1, 0, HIT_SIDE},     {88, 110, 1, 0, HIT_NONE},
        {161.9f, 110, -1, 0, HIT_SIDE},   {155, 110, 1, 0, HIT_NONE},  // right of it, moving away
        {158, 125, -1, 0, HIT_SIDE},                                   // bottom-right corner, wider than steep
        {125, 110, 1, 1, HIT_NONE},                                    // inside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(brick.HitTest(vxVec2(c.px, c.py), vxVec2(c.vx, c.vy)), c.hit) << c.px << ", " << c.py;
    }
    // The same point and velocity as the first case, which hit the bottom while the brick was
    // whole.
    brick.broken = true;
    EXPECT_EQ(brick.HitTest(vxVec2(125, 131.9f), vxVec2(0, -1)), HIT_NONE);
}

TEST_F(ZorBrikTest, PaddleBounces) {
    // Paddle at 260..356, top 440: a ball's centre is its corner plus 12.
    struct Case {
        float x, y, vx, vy;
        float outVx, outVy;
    } cases[] = {
        {308, 420, 0, 100, 0, -(100.0f * ZBInvSqrt(100.0f * 100.0f)) * 250.0f},  // straight up
        {332, 420, 0, 100, 0, 0},        // 24 further right: direction (48, 100), checked below
        {308, 420, 0, -100, 0, -100},    // moving up through it: not turned
        {238, 440, 50, 100, -50, 100},   // side hit while falling
        {238, 440, 50, -100, 50, -100},  // side hit while rising: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.vy);
        // Removes the last case's ball, so UpdateBalls moves and tests one ball at a time.
        game->ClearBalls();
        ZBEntity* ball = BallAt(c.x, c.y, c.vx, c.vy);
        // Places the paddle from the cursor before the ball is tested against it; with the cursor
        // at 308 it stays at 260..356.
        game->UpdatePaddle();
        game->UpdateBalls();
        if (c.x == 332) {
            // The sideways part is twice the 24 units between the ball's x of 332 and the paddle's
            // centre at 308. Scaled to ballSpeed 250 this is about (108.2, -225.4). ZBInvSqrt is
            // used here as well because the comparison is exact and a true square root would
            // differ slightly.
            const float inv = ZBInvSqrt(48.0f * 48.0f + 100.0f * 100.0f);
            EXPECT_EQ(ball->velocity, vxVec2(48.0f * inv * 250.0f, -(100.0f * inv) * 250.0f));
        } else {
            EXPECT_EQ(ball->velocity, vxVec2(c.outVx, c.outVy));
        }
    }
}

TEST_F(ZorBrikTest, BallLeavesOnlyPastTheBottom) {
    ZBEntity* kept = BallAt(0, 480.0f, 0, 0);
    // With no spare balls left, losing this one must end the game.
    game->ballsRemaining = 0;
    game->UpdateBalls();
    EXPECT_FALSE(kept->removed);
    EXPECT_EQ(game->ballsInPlay, 1);
    // The limit is strict: a ball at 480 stays in play and one at 480.5 is lost.
    kept->position.y = 480.5f;
    // A falling power-up must go together with the last ball.
    game->NewPowerUp(BrickAt(0, 10, 10, POWERUP_MULTIBALL));
    // Drops the sounds made so far, so that the list below shows the second update alone.
    world.played.clear();
    game->UpdateBalls();
    // Removal only marks the sprite. It leaves the ball list at once but stays allocated until a
    // frame drops it, which is why the pointer can still be read here, before Step.
    EXPECT_TRUE(kept->removed);
    EXPECT_EQ(game->ballsInPlay, 0);
    EXPECT_EQ(game->NumBalls(), 0);
    EXPECT_EQ(game->NumPowerUps(), 0);
    EXPECT_TRUE(game->gameOver);
    EXPECT_EQ(world.played, std::vector<std::string>{"arcade_sadsound 6"});
    // UpdateBalls only sets gameOver; the frame sends the event and clears out the removed
    // sprites.
    Step();
    EXPECT_EQ(EventCount("GameOver"), 1);
    EXPECT_EQ(game->NumEntities(), 2);  // the paddle and the brick
}

TEST_F(ZorBrikTest, OnlyTheFirstBrickInReachBreaks) {
    // All three bricks lie in the same place, so the order of search alone decides: row 3 before
    // row 5, and within row 3 the one added first.
    ZBBrick* first = BrickAt(3, 100, 100);
    BrickAt(3, 100, 100);
    BrickAt(5, 100, 100);
    ZBEntity* ball = BallAt(120, 120, 0, -100);  // centre (132, 132), 10.7 below
    game->UpdateBalls();
    EXPECT_EQ(game->NumBricks(3), 1);
    EXPECT_NE(game->GetBrick(3, 0), first);
    EXPECT_EQ(game->NumBricks(5), 1);
    EXPECT_EQ(game->score, 100);
    EXPECT_EQ(game->brickCount, 2);
    EXPECT_EQ(ball->velocity.y, 100.0f);
    EXPECT_EQ(world.played, std::vector<std::string>{"arcade_brickhit 1"});
    // The broken brick's sprite fades; the last brick's goes at once.
    const ZBEntity* fading = game->GetEntity(1);
    EXPECT_TRUE(fading->fadeOut && !fading->removed);
    game->GetBrick(5, 0)->broken = false;
    game->ClearBalls();
    // Makes the next brick count as the last one, although row 5 still holds another.
    game->brickCount = 1;
    BallAt(120, 120, 0, -100);
    // Taken before the update, because the broken brick leaves its row and GetBrick could no
    // longer reach it.
    const ZBEntity* lastSprite = game->GetBrick(3, 0)->entity;
    game->UpdateBalls();
    EXPECT_TRUE(lastSprite->removed);
}

TEST_F(ZorBrikTest, CeilingSpeedsUpOncePerBoardAndSoundsRotate) {
    ZBEntity* ball = BallAt(100, 10, 0, -100);
    game->UpdateBalls();
    // The first ceiling hit raises the speed by a quarter, 250 * 1.25 = 312.5. The flying ball is
    // only turned and keeps its 100, as the next check shows.
    EXPECT_EQ(game->ballSpeed, 312.5f);
    EXPECT_EQ(ball->velocity.y, 100.0f);
    ball->velocity.y = -100.0f;
    game->UpdateBalls();
    EXPECT_EQ(game->ballSpeed, 312.5f);
    ball->position.Set(610, 200);
    ball->velocity.Set(10, 10);
    game->UpdateBalls();
    EXPECT_EQ(ball->velocity.x, -10.0f);
    // The ball already moves left, away from the wall, so it is neither turned again nor heard.
    game->UpdateBalls();  // nothing this time
    game->ClearBricks();
    // Clearing the board re-arms the speed-up, so the next board's first ceiling hit counts again.
    EXPECT_FALSE(game->ceilingHit);
    EXPECT_EQ(world.played,
              (std::vector<std::string>{"arcade_ballbounce 1", "arcade_ballbounce 2", "arcade_ballbounce 3"}));
}

TEST_F(ZorBrikTest, SpeedsByLevel) {
    // Levels 2 to 5: 50 more each level up to 450 at level 4, then no more.
    const float speeds[] = {350, 400, 450, 450};
    for (float speed : speeds) {
        game->onNewLevel = true;
        Step();
        EXPECT_EQ(game->ballSpeed, speed) << game->currentLevel;
    }
    game->onNewGame = true;
    // Both requests in one frame must end in a new game at level 1, not at level 2.
    game->onNewLevel = true;
    Step();
    EXPECT_EQ(game->currentLevel, 1);
    EXPECT_EQ(game->ballSpeed, 250.0f);
}

TEST_F(ZorBrikTest, MouseOneLaunchesOneBall) {
    Key(K_MOUSE1, false);
    EXPECT_EQ(game->ballsInPlay, 0);
    Key(K_MOUSE1, true);
    ASSERT_EQ(game->NumBalls(), 1);
    const ZBEntity* ball = game->GetBall(0);
    EXPECT_TRUE(ball->visible);
    EXPECT_EQ(ball->position, vxVec2(308, 430));
    // The direction (1, -2) at speed 250. The exact value would be 250 / sqrt(5) = 111.8034; the
    // small difference comes from the approximate inverse square root.
    EXPECT_FLOAT_EQ(ball->velocity.x, 111.80234f);
    EXPECT_FLOAT_EQ(ball->velocity.y, -223.60468f);
    // A ball is already in play, so another press launches nothing.
    Key(K_MOUSE1, true);
    Key(K_MOUSE2, true);
    EXPECT_EQ(game->NumBalls(), 1);
    // Without "gamerunning" it does not move.
    Step();
    EXPECT_EQ(ball->position, vxVec2(308, 430));
}

TEST_F(ZorBrikTest, MultiballWithNoBallInPlay) {
    // The brick is just above the paddle, so its power-up is caught in the first update.
    ZBEntity* p = game->NewPowerUp(BrickAt(0, 260, 420, POWERUP_MULTIBALL));
    game->gamerunning = true;
    game->UpdatePowerUps();
    EXPECT_TRUE(p->removed);
    ASSERT_EQ(game->NumBalls(), 2);
    EXPECT_EQ(game->ballsInPlay, 2);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(game->GetBall(i)->position, vxVec2(300, 416));
        EXPECT_NEAR(game->GetBall(i)->velocity.x, -250.0f, 0.5f);  // the approximate length
        EXPECT_EQ(game->GetBall(i)->velocity.y, 0.0f);
    }
    EXPECT_EQ(world.played, std::vector<std::string>{"arcade_powerup 6"});

    ZBEntity* big = game->NewPowerUp(BrickAt(0, 260, 420, POWERUP_BIGPADDLE));
    gui->SetTime(5000);
    game->UpdatePowerUps();
    EXPECT_TRUE(big->removed);
    // The big paddle lasts 15000 ms from the gui's time at the catch: 5000 + 15000.
    EXPECT_EQ(game->bigPaddleUntil, 20000);
    // The catch only stores the end time; UpdatePaddle changes the size. The paddle grows about
    // its centre, so its left edge is 308 - 160 / 2 = 228.
    game->UpdatePaddle();
    EXPECT_EQ(game->GetPaddle()->width, 160.0f);
    EXPECT_STREQ(game->GetPaddle()->entity->materialName.c_str(), "game/zorbrik/doublepaddle");
    EXPECT_EQ(game->GetPaddle()->x, 228.0f);
}

TEST_F(ZorBrikTest, SpareBallAtTenThousandAndStateKeysWaitForPublication) {
    game->onNewGame = true;
    Step();
    // Written straight to the field, past the scoring code, so nothing marks the score as changed.
    game->score = 500;
    Step();
    EXPECT_STREQ(gui->GetStateString("player_score"), "0") << "a score change waits for a publication";
    // One brick is worth 100, so the next one reaches nextBallScore exactly, and reaching it is
    // enough for the spare ball.
    game->score = 9900;
    BallAt(120, 120, 0, -100);
    // Goes into row 0 behind the level's own five bricks, which are far above the ball, so this is
    // the one that breaks.
    BrickAt(0, 100, 100);
    Step();
    EXPECT_EQ(game->score, 10000);
    EXPECT_EQ(EventCount("extraBall"), 1);
    EXPECT_EQ(game->ballsRemaining, 4);
    EXPECT_EQ(game->nextBallScore, 20000);
    EXPECT_STREQ(gui->GetStateString("player_score"), "10000");
    EXPECT_STREQ(gui->GetStateString("balls_remaining"), "4");
    EXPECT_STREQ(gui->GetStateString("next_ball_score"), "20000");
    EXPECT_STREQ(gui->GetStateString("current_level"), "1");
}

// "New game" while a ball flies: the ball goes with the last game, so the next launch puts one
// ball in play, and the new game's score, balls and level show at once, not at the first brick.
TEST_F(ZorBrikTest, NewGameClearsTheBallsAndShowsItsState) {
    game->onNewGame = true;
    Step();
    Key(K_MOUSE1, true);
    ASSERT_EQ(game->ballsInPlay, 1);
    Step(1016);
    game->score = 4200;
    game->ballsRemaining = 1;
    game->currentLevel = 2;
    // Forces a publication, so the old values really stand in the gui before the new game has to
    // replace them.
    game->scoreChanged = true;
    Step(1032);
    ASSERT_STREQ(gui->GetStateString("player_score"), "4200");

    game->onNewGame = true;
    Step(1048);
    EXPECT_EQ(game->ballsInPlay, 0);
    EXPECT_EQ(game->NumBalls(), 0);
    EXPECT_STREQ(gui->GetStateString("player_score"), "0");
    EXPECT_STREQ(gui->GetStateString("balls_remaining"), "3");
    EXPECT_STREQ(gui->GetStateString("current_level"), "1");
    Key(K_MOUSE1, true);
    EXPECT_EQ(game->ballsInPlay, 1);
    EXPECT_EQ(game->NumBalls(), 1);
    int visibleBalls = 0;
    for (int i = 0; i < game->NumEntities(); i++) {
        const ZBEntity* e = game->GetEntity(i);
        // Counts sprites rather than the ball list: a ball left over from the last game would
        // still be drawn though the list no longer held it.
        visibleBalls += e->visible && e->materialName == "game/zorbrik/ball";
    }
    EXPECT_EQ(visibleBalls, 1);
}

TEST_F(ZorBrikTest, EmptyBoardCompletesTheLevelAtThePublication) {
    // Runs without onNewGame, so level 1's bricks are never counted and brickCount is still 0 when
    // the empty board is built.
    game->gamerunning = true;
    Key(K_MOUSE1, true);
    game->onNewLevel = true;  // level 2's empty image
    Step();
    EXPECT_EQ(game->brickCount, 0);
    EXPECT_EQ(EventCount("levelComplete"), 1);
    EXPECT_EQ(game->ballsInPlay, 0);
    EXPECT_EQ(game->NumBalls(), 0);
    // Completing a level does not move on by itself: the level stays 2 until the next onNewLevel.
    EXPECT_STREQ(gui->GetStateString("current_level"), "2");
}

TEST_F(ZorBrikTest, SaveRestoreSaveKeepsTheBytes) {
    game->onNewGame = true;
    Step(100);
    Key(K_MOUSE1, true);
    // Index 2 is a multiball brick. NewPowerUp leaves the brick in its row, so the row still has
    // five after the restore.
    game->NewPowerUp(game->GetBrick(0, 2));
    BallAt(50, 50, 30, 40);
    Step(116);
    const std::string first = Save(game);

    vxArcadeGui* other = nullptr;
    // A second, fresh window, so a field that is not restored shows up as a difference in the
    // bytes instead of keeping its old value.
    vxGameZorBrikWindow* copy = Load<vxGameZorBrikWindow>("guis/arcade/zorbrik.gui", &other);
    ASSERT_TRUE(Restore(copy, first)) << testing::PrintToString(testCommon.warnings);
    EXPECT_EQ(Save(copy), first);
    EXPECT_EQ(copy->NumBalls(), 2);
    EXPECT_EQ(copy->ballsInPlay, 2);
    EXPECT_EQ(copy->NumPowerUps(), 1);
    EXPECT_EQ(copy->NumBricks(0), 5);
    // The paddle must point into the restored sprite list, not at the sprite this window made when
    // it was loaded.
    EXPECT_EQ(copy->GetPaddle()->entity, copy->GetEntity(0));
}

TEST_F(ZorBrikTest, SaveLayoutAfterTheBaseWindow) {
    const std::string bytes = Save(game);
    const size_t at = GameDataStart(game);
    // Five variables, the fields to ceilingHit, one sprite (the paddle) and two empty lists.
    const int fieldBytes = 10 + 4 + 1 + 4 * 3 + 1 + 4 * 7 + 1;
    // The size 5 is given because the bytes contain zeros, where a plain C string would end. 0x13
    // is 19, the length of the material name.
    const std::string paddleRecord = std::string("\x01\x13\x00\x00\x00", 5) + "game/zorbrik/paddle";
    EXPECT_EQ(StoredInt(bytes, at + fieldBytes), 1);
    EXPECT_EQ(bytes.compare(at + fieldBytes + 4, paddleRecord.size(), paddleRecord), 0);
    EXPECT_EQ(StoredInt(bytes, at + 10 + 4 + 1), 2);
    // The paddle's brick record, then twelve empty rows.
    const size_t tail = 25 + 12 * 4;
    // Stops here if the save is too short, as the unsigned subtraction below would wrap to a huge
    // offset.
    ASSERT_GT(bytes.size(), tail);
    const size_t paddle = bytes.size() - tail;
    EXPECT_EQ(vxVec4(StoredFloat(bytes, paddle), StoredFloat(bytes, paddle + 4), StoredFloat(bytes, paddle + 8),
                     StoredFloat(bytes, paddle + 12)),
              vxVec4(260, 440, 96, 24));
    EXPECT_EQ(StoredInt(bytes, paddle + 21), 0);
    EXPECT_EQ(bytes.compare(bytes.size() - 48, 48, std::string(48, '\0')), 0);
}

TEST_F(ZorBrikTest, DamagedSavesAreRefused) {
    game->onNewGame = true;
    Step(100);
    Key(K_MOUSE1, true);
    const std::string good = Save(game);
    // The ball list follows the sprites; find it from the end: paddle record and 12 rows of
    // bricks lie after it.
    const int bricks = 6;
    // Counted back from the end: 48 + 150 bytes of rows and bricks, 25 for the paddle, 4 for the
    // empty power-up list's count and 4 for the ball's index itself.
    const size_t ballIndexAt = good.size() - (12 * 4 + bricks * 25) - 25 - 4 - 4;
    // Proves the offset before anything is damaged; if the layout changes, the test stops here
    // instead of spoiling some other field.
    ASSERT_EQ(StoredInt(good, ballIndexAt), game->IndexOf(game->GetBall(0)));
    std::string badBall = good;
    // An index far beyond the sprite list.
    StoreInt(badBall, ballIndexAt, 1000);
    std::string badBrick = good;
    StoreInt(badBrick, good.size() - 10 * 4 - 4, -1);  // row 1's brick, before 10 empty rows
    std::string hugeCount = good;
    // The sprite count: far more sprites than the save has bytes for.
    StoreInt(hugeCount, GameDataStart(game) + 10 + 4 + 1 + 12 + 1 + 28 + 1, 0x7fffffff);
    // Leaves one byte of the last row's four-byte count.
    const std::string cut = good.substr(0, good.size() - 3);
    const std::string* damaged[] = {&badBall, &badBrick, &hugeCount, &cut};
    for (const std::string* bytes : damaged) {
        // Forgets earlier warnings, so each damaged save has to bring its own.
        testCommon.Reset();
        EXPECT_FALSE(Restore(game, *bytes));
        EXPECT_FALSE(testCommon.warnings.empty());
        // A refused restore must still leave a paddle with a sprite, since the window goes on
        // being drawn and played. The next damaged save is read into this same window.
        ASSERT_NE(game->GetPaddle(), nullptr);
        ASSERT_NE(game->GetPaddle()->entity, nullptr);
        game->gamerunning = true;
        game->Draw(200, 0, 0);
    }
    EXPECT_TRUE(Restore(game, good));
    EXPECT_EQ(Save(game), good);
}

class ZorBrikLevelsTest : public vxArcadeTest {
protected:
    // Writes a one-window gui around the given keys and loads it. The path is the same each time,
    // so a later call replaces the earlier text; the window is named "game", which the warnings
    // quote.
    vxGameZorBrikWindow* LoadWith(const char* keys) {
        AddFile("guis/arcade/levels.gui", std::string("windowDef Desktop { gameZorBrikDef game { ") + keys + " } }");
        return Load<vxGameZorBrikWindow>("guis/arcade/levels.gui");
    }
};

TEST_F(ZorBrikLevelsTest, BadLevelCountsAndImagesAreWarnedAndPlayable) {
    struct Case {
        const char* keys;
        int levels;
        const char* warning;
    } cases[] = {
        {"numLevels 0", 1, "numLevels 0"},
        {"numLevels 2 numLevels 5", 2, "second numLevels"},
        {"numLevels 3", 3, "guis/assets/zorbrik/level3.tga"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        testCommon.Reset();
        vxGameZorBrikWindow* game = LoadWith(c.keys);
        ASSERT_NE(game, nullptr);
        EXPECT_EQ(game->numLevels, c.levels);
        EXPECT_TRUE(Warned(c.warning));
        // Every missing record is an empty board.
        const unsigned char* last = game->LevelRecord(c.levels - 1);
        if (c.levels != 2) {
            // 432 bytes are one board: 12 rows of 36 bytes.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(last), 432), std::string(432, '\0'));
        }
        // Building the last level has no check of its own; it has to get through an empty record
        // without failing.
        game->currentLevel = c.levels;
        game->BuildLevel();
    }
}

// Without "numLevels" no board is ever loaded: the window says so, once, and plays empty.
TEST_F(ZorBrikLevelsTest, AWindowWithoutALevelCountWarns) {
    vxGameZorBrikWindow* game = LoadWith("rect 0, 0, 640, 480");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_TRUE(Warned("zor-brik window 'game' in 'guis/arcade/levels.gui' has no numLevels"));
    game->onNewGame = true;
    game->RunFrame();
    EXPECT_EQ(game->brickCount, 0);
    testCommon.Reset();
    // The counterpart: with a count given, this warning must not appear.
    LoadWith("numLevels 1");
    EXPECT_FALSE(Warned("no numLevels"));
}

TEST_F(ZorBrikLevelsTest, ShortImageFillsWhatItHolds) {
    // A 2 x 1 image: two plain bricks at the top left.
    std::string tga("\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x01\x00\x20\x28", 18);
    tga += std::string("\x00\x00\xff\xff\x00\xff\x00\xff", 8);
    AddFile("guis/assets/zorbrik/level1.tga", tga);
    vxGameZorBrikWindow* game = LoadWith("numLevels 1");
    EXPECT_TRUE(Warned("is 2 x 1"));
    game->BuildLevel();
    // The rest of the board stays empty instead of the whole image being refused.
    EXPECT_EQ(game->brickCount, 2);
    // TGA stores a pixel's blue first and its red third, so this also checks that the two are not
    // swapped.
    EXPECT_EQ(game->GetBrick(0, 0)->entity->color, vxVec4(1, 0, 0, 1));
}

}  // namespace
