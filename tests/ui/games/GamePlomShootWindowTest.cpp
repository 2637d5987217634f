// The plom-shoot window: the sprites after set-up, firing, the hit box, the shrink timelines,
// levels, the end of the time, the wind and save games.
#include <cmath>
#include <cstring>

#include "framework/CVarSystem.h"
#include "tests/ui/games/ArcadeTestSupport.h"
#include "ui/games/GamePlomShootWindow.h"

namespace {

// Fixture that drives one plom-shoot window by hand: tests write its state directly, run single
// steps at chosen GUI times, then read back sprites, state keys, named events and sounds.
class PlomShootTest : public vxArcadeTest {
protected:
    PlomShootTest() {
        // Load also hands back the GUI, which Step and EventCount need. The angle and force fix
        // the first shot: at 0 and 200 it leaves with velocity (200, 0).
        game = Load<vxGamePlomShootWindow>("guis/arcade/plomshoot.gui", &gui);
        cvarSystem->SetCVarFloat("plomTurretAngle", 0.0f);
        cvarSystem->SetCVarFloat("plomTurretForce", 200.0f);
    }

    void Step(int time) {
        // The time is set first because the step reads it for the shrink and wind timers. Gravity
        // and the countdown go by a fixed 0.016 s a step instead: a jump from 0 to 3000 still
        // takes only 0.016 s off the time remaining.
        gui->SetTime(time);
        game->RunGameStep();
    }

    // A running game with the plom's centre at (cx, cy), moving at (vx, vy), wind still.
    void PlomAt(float cx, float cy, float vx, float vy) {
        game->gamerunning = true;
        // Puts the next wind change at 1073741824 ms, far past the times the tests step to.
        // windForce is not touched and keeps the value it had.
        game->nextWindTime = 1 << 30;
        game->plom->SetVisible(true);
        // position is the top left corner of the 24 by 24 sprite, so half its size comes off the
        // centre.
        game->plom->position.Set(cx - 12.0f, cy - 12.0f);
        game->plom->velocity.Set(vx, vy);
        game->plomHit = false;
        game->plomSize = 1.0f;
    }

    bool Played(const char* what) const {
        for (const std::string& p : world.played) {
            if (p == what) {
                return true;
            }
        }
        return false;
    }
    int EventCount(const char* name) const {
        int n = 0;
        for (const std::string& e : gui->events) {
            n += e == name;
        }
        return n;
    }

    vxArcadeGui* gui = nullptr;
    vxGamePlomShootWindow* game = nullptr;
};

TEST_F(PlomShootTest, SetUpMakesTheSevenSpritesInOrder) {
    struct Row {
        const char* material;
        float w, h, x, y;
        bool visible;
    };
    // A row's number is the sprite's index, which saves and the drawing order depend on. The goal
    // at y = 164 hangs right below the 64 high helicopter at 100.
    const Row rows[] = {
        {"game/plomshoot/turret", 272, 144, -44, 260, true}, {"game/plomshoot/turret_base", 144, 160, 16, 280, true},
        {"game/plomshoot/plom", 24, 24, 0, 0, false},        {"game/plomshoot/helicopter", 64, 64, 550, 100, true},
        {"game/plomshoot/goal", 64, 64, 550, 164, true},     {"game/plomshoot/wind", 100, 40, 500, 430, true},
        {"game/plomshoot/gun_blast", 64, 64, 0, 0, false},
    };
    ASSERT_EQ(game->NumEntities(), 7);
    for (int i = 0; i < 7; i++) {
        const PSEntity* e = game->GetEntity(i);
        SCOPED_TRACE(rows[i].material);
        EXPECT_STREQ(e->materialName.c_str(), rows[i].material);
        EXPECT_EQ(e->material, decls.FindMaterial(rows[i].material, true));
        EXPECT_EQ(e->material->GetSort(), -2.0f);
        EXPECT_EQ(vxVec4(e->width, e->height, e->position.x, e->position.y),
                  vxVec4(rows[i].w, rows[i].h, rows[i].x, rows[i].y));
        EXPECT_EQ(e->visible, rows[i].visible);
    }
    const PSEntity* members[6] = {game->turret, game->plom, game->helicopter, game->goal, game->wind, game->gunBlast};
    const int indices[6] = {0, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(game->IndexOf(members[i]), indices[i]);
    }
    EXPECT_FALSE(game->gamerunning);
    EXPECT_EQ(game->timeRemaining, 60.0f);
    EXPECT_EQ(game->currentLevel, 1);

    // Drawn last to first: the turret over the rest; hidden sprites not at all.
    dc.rotated.clear();
    game->Draw(0, 0, 0);
    // Seven sprites less the hidden plom and gun blast. With the blast at index 6 hidden, the wind
    // at 5 is drawn first.
    ASSERT_EQ(dc.rotated.size(), 5u);
    EXPECT_EQ(dc.rotated.back().material, game->turret->material);
    EXPECT_EQ(dc.rotated.front().material, game->wind->material);
}

TEST_F(PlomShootTest, FirstShotLeavesTheTurretLevelAtTheForce) {
    game->onNewGame = true;
    Step(984);
    // Done after the new game's step, since a running game draws a new wind when one is due, and a
    // wind left over could spoil the exact figures below.
    game->windForce = 0.0f;
    game->nextWindTime = 1 << 30;
    game->onFire = true;
    Step(1000);
    // Fired at (176, 334) with (200, 0), then one step of gravity and motion.
    EXPECT_EQ(game->plom->velocity.x, 200.0f);
    // Gravity is 240 a second squared: 0.016 * 240 = 3.84. It is added before the move, so the
    // same step already drops the plom by 3.84 * 0.016, about 0.061.
    EXPECT_FLOAT_EQ(game->plom->velocity.y, 0.016f * 240.0f);
    EXPECT_FLOAT_EQ(game->plom->position.x, 176.0f + 200.0f * 0.016f);
    EXPECT_FLOAT_EQ(game->plom->position.y, 334.0f + 3.84f * 0.016f);
    EXPECT_TRUE(game->plom->visible);
    EXPECT_FLOAT_EQ(game->gunBlast->position.x, 151.0f);
    EXPECT_FLOAT_EQ(game->gunBlast->position.y, 310.0f);
    EXPECT_TRUE(game->gunBlast->fadeOut);
    EXPECT_FALSE(game->onFire);
    EXPECT_TRUE(game->gamerunning);
    EXPECT_EQ(EventCount("DisableFireButton"), 1);
    EXPECT_TRUE(Played("arcade_turretshoot -1"));
    // The new game shows its score and level at once, not only after the first hit.
    EXPECT_STREQ(gui->GetStateString("player_score", "none"), "0");
    EXPECT_STREQ(gui->GetStateString("current_level", "none"), "1");
    EXPECT_STREQ(gui->GetStateString("time_remaining"), "60.0");
}

TEST_F(PlomShootTest, HitBoxIsStrictOnEverySide) {
    // The helicopter at (550, 100), 64 x 64: centres strictly inside (566, 585) x (112, 157).
    struct Case {
        // The box sits inside the sprite, 16 to 35 from its left and 12 to 57 from its top, so a
        // centre at 566 misses and one at 566.1 hits.
        float cx, cy;
        bool hit;
    } cases[] = {
        {575, 130, true},    {566, 130, false}, {566.1f, 130, true}, {585, 130, false},
        {584.9f, 130, true}, {575, 112, false}, {575, 112.1f, true}, {575, 157.1f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cx << ", " << c.cy);
        // A hit sends the helicopter falling, so it is put back for each case. Four of the eight
        // cases hit, which stays short of the fifth hit that raises the level.
        game->helicopter->position.Set(550, 100);
        game->helicopter->velocity.Zero();
        // Placed so that the centre lands on the point after gravity is applied but before the move.
        PlomAt(c.cx, c.cy, 0.0f, -3.84f);
        Step(5000);
        EXPECT_EQ(game->plomHit, c.hit);
    }
}

TEST_F(PlomShootTest, RightMovingHitTurnsBackAndShrinksOverTwoSeconds) {
    PlomAt(575, 130, 100, -3.84f);
    Step(10000);
    ASSERT_TRUE(game->plomHit);
    // The sideways speed is reversed and cut to 0.666 of itself: 100 becomes -66.6.
    EXPECT_FLOAT_EQ(game->plom->velocity.x, -66.6f);
    EXPECT_FALSE(game->plom->visible);
    EXPECT_STREQ(game->helicopter->materialName.c_str(), "game/plomshoot/helicopter_broken");
    EXPECT_EQ(game->helicopter->velocity.y, 230.0f);
    EXPECT_EQ(game->goal->velocity.y, 230.0f);
    EXPECT_STREQ(gui->GetStateString("player_score"), "1");
    EXPECT_TRUE(Played("arcade_balloonpop -1"));

    // The shrink began at 10000, so 11999 is 1 ms before its 2000 ms are up and 12001 is 1 ms
    // after. The fire button comes back only when the size reaches 0.
    Step(11999);
    EXPECT_GT(game->plomSize, 0.0f);
    EXPECT_EQ(EventCount("EnableFireButton"), 0);
    Step(12001);
    EXPECT_EQ(game->plomSize, 0.0f);
    EXPECT_EQ(EventCount("EnableFireButton"), 1);
    // A new target fades in where the first started.
    EXPECT_STREQ(game->goal->materialName.c_str(), "game/plomshoot/goal");
    EXPECT_STREQ(game->helicopter->materialName.c_str(), "game/plomshoot/helicopter");
    EXPECT_TRUE(game->helicopter->visible && game->helicopter->fadeIn && game->goal->fadeIn);
}

TEST_F(PlomShootTest, MissShrinksOverThreeQuarterSeconds) {
    // Far enough to the right to count as a miss in its first step. The shrink starts at 1000 and
    // its 750 ms end between 1749 and 1751.
    PlomAt(680, 50, 100, 0);
    Step(1000);
    ASSERT_TRUE(game->plomShrinking);
    Step(1749);
    EXPECT_GT(game->plomSize, 0.0f);
    Step(1751);
    EXPECT_EQ(game->plomSize, 0.0f);
    EXPECT_EQ(EventCount("EnableFireButton"), 1);
}

TEST_F(PlomShootTest, FifthHitRaisesTheLevelAndTheHelicopterSpeed) {
    game->playerScore = 4;
    PlomAt(575, 130, 50, -3.84f);
    const float before = game->timeRemaining;
    Step(3000);
    EXPECT_EQ(game->playerScore, 5);
    EXPECT_EQ(game->currentLevel, 2);
    EXPECT_STREQ(gui->GetStateString("current_level"), "2");
    EXPECT_TRUE(Played("arcade_levelcomplete1 3"));
    EXPECT_FLOAT_EQ(game->timeRemaining, before - 0.016f + 30.0f);

    // Out of the hit cycle, a helicopter below 240 turns up at level speed, one at 29 down.
    const struct {
        int level;
        float y, speed;
    } moves[] = {{2, 241, -30}, {3, 241, -60}, {2, 29, 30}, {3, 100, 0}};
    for (const auto& m : moves) {
        // Ends the hit cycle by hand and parks the plom in the corner, where no new hit can
        // disturb the helicopter's speed. That speed is 30 for each level past the first: 30 at
        // level 2, 60 at level 3.
        game->plomHit = false;
        game->plomShrinking = false;
        game->plomSize = 0.0f;
        game->plom->position.Set(0, 0);
        game->currentLevel = m.level;
        game->helicopter->position.y = m.y;
        game->helicopter->velocity.y = 0.0f;
        Step(4000);
        EXPECT_EQ(game->helicopter->velocity.y, m.speed) << m.level << " " << m.y;
    }
}

TEST_F(PlomShootTest, TimeRunningOutSendsGameOverAndEndsHits) {
    game->gamerunning = true;
    // Less than one step of 0.016 s, so the count would pass zero; it has to stop at exactly 0.
    game->timeRemaining = 0.01f;
    Step(2000);
    EXPECT_TRUE(game->gameOver);
    EXPECT_EQ(EventCount("GameOver"), 1);
    EXPECT_EQ(game->timeRemaining, 0.0f);
    EXPECT_STREQ(gui->GetStateString("time_remaining"), "0.0");
    // PlomAt sets gamerunning again but leaves gameOver set, and that alone must keep a plom
    // inside the box from scoring and the event from being sent twice.
    PlomAt(575, 130, 0, -3.84f);
    Step(2016);
    EXPECT_FALSE(game->plomHit);
    EXPECT_EQ(EventCount("GameOver"), 1);

    game->timeRemaining = 1e9f;
    Step(2032);
    EXPECT_STREQ(gui->GetStateString("time_remaining"), "99999.0");
}

TEST_F(PlomShootTest, WindIsSeededWithTheGuiTime) {
    game->gamerunning = true;
    Step(1);
    // Seed 1: the first draw 69070 & 0x7fff = 3534 gives w = (3534 / 32768 - 0.5) * 150.
    const float w = (3534.0f / 32768.0f - 0.5f) * 150.0f;
    // A draw below zero is moved 25 further from it: w is about -58.82, the force -83.82, and the
    // wind sprite turns to 180 degrees.
    EXPECT_FLOAT_EQ(game->windForce, w - 25.0f);
    EXPECT_EQ(game->wind->rotation, 180.0f);
    // The width follows the force: ((83.82 - 100) * 0.01 + 1) * 100 = 83.82, cut to 83. At x = 501
    // - 83 = 418 the right edge stays at 501.
    const int n = static_cast<int>(((std::fabs(w - 25.0f) - 100.0f) * 0.01f + 1.0f) * 100.0f);
    EXPECT_EQ(game->wind->width, static_cast<float>(n));
    EXPECT_EQ(game->wind->position.x, static_cast<float>(501 - n));
    // Unsigned, because the product passes 32 bits and has to wrap. Its low 15 bits are 1015, so
    // the next wind is due at 1 + 7000 + 1015 = 8016.
    const unsigned int second = 69069u * 69070u + 1u;
    EXPECT_EQ(game->nextWindTime, 1 + 7000 + static_cast<int>(second & 0x7fff) % 5000);
}

TEST_F(PlomShootTest, SaveRestoreSaveKeepsTheBytes) {
    game->onNewGame = true;
    Step(500);
    game->onFire = true;
    Step(516);
    Step(532);
    const std::string first = Save(game);

    vxArcadeGui* other = nullptr;
    vxGamePlomShootWindow* copy = Load<vxGamePlomShootWindow>("guis/arcade/plomshoot.gui", &other);
    ASSERT_TRUE(Restore(copy, first));
    EXPECT_EQ(Save(copy), first);
    EXPECT_EQ(copy->NumEntities(), 7);
    EXPECT_EQ(copy->IndexOf(copy->gunBlast), 6);
    EXPECT_EQ(copy->plom->velocity.x, game->plom->velocity.x);
    EXPECT_STREQ(copy->helicopter->materialName.c_str(), "game/plomshoot/helicopter");
}

TEST_F(PlomShootTest, SaveLayoutAfterTheBaseWindow) {
    const std::string bytes = Save(game);
    const size_t at = GameDataStart(game);
    // Four variables of two bytes, then the fields from timeSlice to nextWindTime.
    const int fieldBytes = 8 + 4 + 4 + 1 + 4 + 4 + 1 + 1 + 4 + 1 + 4 + 4 + 4 + 4 + 4;
    EXPECT_EQ(StoredInt(bytes, at + fieldBytes), 7);
    EXPECT_EQ(StoredFloat(bytes, at + 8), 0.016f);
    // The turret's record: its name, then 8 floats and 5 flag bytes in the record's order.
    EXPECT_EQ(StoredInt(bytes, at + fieldBytes + 4), 21);
    EXPECT_EQ(bytes.compare(at + fieldBytes + 8, 21, "game/plomshoot/turret"), 0);
    // The six member indices close the record.
    const int expected[6] = {0, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(StoredInt(bytes, bytes.size() - 24 + 4 * i), expected[i]) << i;
    }
}

TEST_F(PlomShootTest, DamagedSavesAreRefusedWithTheSpritesKept) {
    const std::string good = Save(game);
    std::string badIndex = good;
    // The last index is the gun blast's; 7 is one past the seven sprites.
    StoreInt(badIndex, badIndex.size() - 4, 7);
    std::string negative = good;
    StoreInt(negative, negative.size() - 24, -1);
    // Ten bytes off the end leave three of the six indices whole and the fourth cut in half.
    const std::string cut = good.substr(0, good.size() - 10);
    const std::string* damaged[] = {&badIndex, &negative, &cut};
    for (const std::string* bytes : damaged) {
        testCommon.Reset();
        EXPECT_FALSE(Restore(game, *bytes));
        EXPECT_FALSE(testCommon.warnings.empty());
        EXPECT_EQ(game->NumEntities(), 7);
        EXPECT_NE(game->turret, nullptr);
        EXPECT_NE(game->gunBlast, nullptr);
        game->Draw(0, 0, 0);
    }
    EXPECT_TRUE(Restore(game, good));
}

}  // namespace
