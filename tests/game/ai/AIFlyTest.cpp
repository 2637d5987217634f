// Flying and the move steps: speed easing from rest, the bob's phase per entity, the tilt of a
// monster without a fly speed, each move type holding the X lock, and a slide across the rooms.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/ai/AIMoveTestSupport.h"

using A = vxAIMoveTestAccess;

namespace {

// Steps monsters tic by tic through their movement functions and checks the resulting velocities,
// angles and positions against worked numbers or against a second run. The fixture spawns monsters
// from key lists, and A opens their inner state so that a test can set speeds and move types
// directly. The lock, slide and seeded tests advance the clock first and then call the step that
// fits the move type. The last two tests rest on repeatability: positions recorded in one run must
// come out the same when the same start is played again.
bool Finite(const vxVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

TEST_F(AIMoveTest, FlySpeedEasesFromRestAndTowardsTheMoveSpeed) {
    vxAI* m = Monster(Keys({{"origin", "0 0 100"}}));
    vxVec3 vel(0, 0, 0);
    A::Move(*m).speed = 0.0f;
    m->AdjustFlySpeed(vel);
    EXPECT_EQ(vel, vxVec3(0, 0, 0)) << "at rest it stays at rest";

    // The expectations use a 16 ms tic: a loss of 0.15 a second, then a pull by 0.016 of the gap
    // towards the move's speed. From 100 the loss leaves 99.76; a move speed of 0 eases that to
    // about 98.16, and 200 raises it to about 101.36. With 50 the pull alone would leave about
    // 98.96, so the 50 comes from the cap, which a move speed of 0 does not set off.
    const struct {
        float moveSpeed;
        vxVec3 vel;
        float expected;  // speed after one tic
    } cases[] = {
        {0.0f, vxVec3(100, 0, 0), 100.0f * (1 - 0.15f * 0.016f) * (1 - 0.016f)},
        {200.0f, vxVec3(100, 0, 0), 100.0f * (1 - 0.15f * 0.016f) + (200.0f - 100.0f * (1 - 0.15f * 0.016f)) * 0.016f},
        {50.0f, vxVec3(0, 100, 0), 50.0f},  // limited to the move's speed
    };
    for (const auto& c : cases) {
        A::Move(*m).speed = c.moveSpeed;
        vxVec3 v = c.vel;
        m->AdjustFlySpeed(v);
        EXPECT_NEAR(v.Length(), c.expected, 0.05f) << c.moveSpeed;
        // The cross product in the plane is zero when old and new velocity are parallel, so a
        // result of the right length but turned aside would fail here.
        EXPECT_NEAR(v.x * c.vel.y - v.y * c.vel.x, 0.0f, 1e-3f) << "the direction stays";
    }
}

TEST_F(AIMoveTest, BobPhasesAre497MsApartPerEntityNumber) {
    vxAI* a = Monster(Keys({{"name", "a"}, {"origin", "0 0 100"}}));
    vxAI* b = Monster(Keys({{"name", "b"}, {"origin", "0 0 100"}}));
    A::FlyBobStrength(*a) = A::FlyBobStrength(*b) = 10.0f;
    // The phase is taken as the time plus 497 ms per entity number, so b at 20000 - apart must bob
    // as a does at 20000. With neighbouring numbers apart is 497 and b is asked at 19503. Equal
    // numbers would make the comparison prove nothing, hence the assert.
    const int apart = (b->entityNumber - a->entityNumber) * 497;
    ASSERT_NE(apart, 0);
    game.time = 20000;
    vxVec3 va(0, 0, 0);
    a->AddFlyBob(va);
    game.time = 20000 - apart;
    vxVec3 vb(0, 0, 0);
    b->AddFlyBob(vb);
    EXPECT_NEAR(va.y, vb.y, 1e-5f);
    EXPECT_NEAR(va.z, vb.z, 1e-5f);
    // Two zero bobs would match as well, so a's bob has to be a real one.
    EXPECT_NE(va, vxVec3(0, 0, 0));
    vxVec3 still(0, 0, 0);
    A::FlyBobStrength(*a) = 0.0f;
    a->AddFlyBob(still);
    EXPECT_EQ(still, vxVec3(0, 0, 0));
}

TEST_F(AIMoveTest, TiltOfAFlyerWithoutFlySpeedStaysLevel) {
    // Both rows share the roll keys and the sideways velocity, so the fly speed alone decides
    // whether a roll builds up. A speed of 0 must give a roll of exactly 0, and neither row may
    // bring a NaN or infinity into the angles or the view axis.
    const struct {
        float flySpeed;
        bool tilted;
    } cases[] = {{0.0f, false}, {100.0f, true}};
    for (const auto& c : cases) {
        vxAI* m = Monster(Keys({{"origin", "0 0 100"}, {"fly_roll_scale", "90"}, {"fly_roll_max", "60"}}));
        A::FlySpeed(*m) = c.flySpeed;
        A::Physics(*m).SetLinearVelocity(vxVec3(0, 200, 50));
        for (int i = 0; i < 10; i++) {
            m->UpdateFlyTilt();
        }
        EXPECT_TRUE(std::isfinite(A::FlyRoll(*m)) && std::isfinite(A::FlyPitch(*m)));
        EXPECT_EQ(A::FlyRoll(*m) != 0.0f, c.tilted) << c.flySpeed;
        for (int r = 0; r < 3; r++) {
            EXPECT_TRUE(Finite(m->ViewAxis()[r]));
        }
        game.RemoveEntity(m->entityNumber);
    }
}

TEST_F(AIMoveTest, EveryMoveTypeEndsItsStepOnTheLockedX) {
    const int types[] = {MOVETYPE_ANIM, MOVETYPE_SLIDE, MOVETYPE_FLY, MOVETYPE_STATIC};
    for (int type : types) {
        vxAI* m = Monster(Keys({{"origin", "10 0 1"}, {"isXlocked", "1"}}));
        A::SetMoveType(*m, type);
        ASSERT_TRUE(m->MoveToPositionDirect(vxVec3(200, 150, 0)));
        for (int i = 0; i < 20; i++) {
            Advance(16);
            // Written again before each step, this gives the step a fresh push of 300 along x,
            // which is 4.8 units a tic, on top of a goal far off the plane. The x must come back
            // as exactly 10, since a small error left in each tic could add up.
            A::Physics(*m).SetLinearVelocity(vxVec3(300, 100, 0));
            switch (type) {
                case MOVETYPE_ANIM: m->AnimMove(); break;
                case MOVETYPE_SLIDE: m->SlideMove(); break;
                case MOVETYPE_FLY: m->FlyMove(); break;
                default: m->StaticMove(); break;
            }
            ASSERT_EQ(m->PhysicsObject()->GetOrigin().x, 10.0f) << "type " << type << " tic " << i;
            ASSERT_TRUE(Finite(m->PhysicsObject()->GetOrigin()));
        }
        game.RemoveEntity(m->entityNumber);
    }
}

TEST_F(AIMoveTest, ASlideAlongTheRouteCrossesTheDoorway) {
    vxAAS* nav = TwoRooms();
    vxAI* m = Monster(Keys({{"origin", "0 -150 0"}, {"use_aas", "aas48"}, {"fly_speed", "200"}}));
    A::SetMoveType(*m, MOVETYPE_SLIDE);
    const vxVec3 goal(0, 150, 0);
    ASSERT_TRUE(m->MoveToPosition(goal));
    // A distance above zero shows that the navigation has a route, so a slide that does not arrive
    // cannot be blamed on a missing one.
    const float travel = m->TravelDistance(m->PhysicsObject()->GetOrigin(), goal);
    ASSERT_GT(travel, 0.0f);
    std::vector<vxVec3> first;
    int tics = 0;
    // The limit of 1000 tics, 16 seconds of game time, ends the loop when a slide gets stuck.
    for (; tics < 1000 && !m->MoveDone(); tics++) {
        Advance(16);
        m->SlideMove();
        const vxVec3& org = m->PhysicsObject()->GetOrigin();
        first.push_back(org);
        // The probe sits one unit above the origin, clear of the floor plane; area 0 means that
        // the point lies in no navigation area.
        ASSERT_NE(nav->PointAreaNum(org + vxVec3(0, 0, 1)), 0) << "off the floor at tic " << tics;
    }
    EXPECT_TRUE(m->MoveDone()) << tics << " tics, travel " << travel;
    EXPECT_EQ(m->Move().moveStatus, MOVE_STATUS_DONE);
    EXPECT_GT(m->PhysicsObject()->GetOrigin().y, 100.0f) << "in the west room";

    // The same start again gives the same positions, bit for bit.
    game.RemoveEntity(m->entityNumber);
    vxAI* again = Monster(Keys({{"origin", "0 -150 0"}, {"use_aas", "aas48"}, {"fly_speed", "200"}}));
    A::SetMoveType(*again, MOVETYPE_SLIDE);
    ASSERT_TRUE(again->MoveToPosition(goal));
    // The clock is not set back before this second run, so equal positions also show that the
    // slide does not depend on the absolute time.
    for (size_t i = 0; i < first.size(); i++) {
        Advance(16);
        again->SlideMove();
        ASSERT_EQ(again->PhysicsObject()->GetOrigin(), first[i]) << "tic " << i;
    }
}

}  // namespace

namespace {

// Seeded runs of commands and enemy changes, each move type stepped for 200 tics: nothing
// raises, every position stays finite, and a run repeats itself exactly.
std::vector<vxVec3> SeededRun(AIMoveTest& t, vxAI* m, vxAI* other, unsigned int seed) {
    // The commands come from a generator of their own, so draws from game.random cannot shift the
    // list. Bits 8 to 23 are taken because the lowest bits of such a generator repeat after very
    // few steps.
    unsigned int s = seed;
    auto next = [&s]() {
        s = s * 1103515245u + 12345u;
        return (s >> 8) & 0xffff;
    };
    auto coord = [&next]() { return static_cast<float>(next() % 600) - 300.0f; };
    std::vector<vxVec3> positions;
    for (int tic = 0; tic < 200; tic++) {
        // A new command comes at tics 0, 20, 40 and so on, ten in a run, and has 20 tics to act.
        // The draws include null targets, ranges of 0 and slides of 0 to 2.99 seconds.
        if (tic % 20 == 0) {
            const vxVec3 p(coord(), coord(), static_cast<float>(next() % 100));
            switch (next() % 12) {
                case 0: m->MoveToPosition(p); break;
                case 1: m->MoveToPositionDirect(p); break;
                case 2: m->SlideTo(p, (next() % 300) / 100.0f); break;
                case 3: m->Wander(); break;
                case 4: m->MoveToEntity(next() & 1 ? other : nullptr); break;
                case 5: m->MoveToEnemy(); break;
                case 6: m->FaceEnemy(); break;
                case 7: m->SetEnemy(next() & 1 ? other : nullptr); break;
                case 8: m->MoveOutOfRange(other, static_cast<float>(next() % 400)); break;
                case 9: m->MoveToCover(other, p); break;
                case 10: m->MoveToEnemyHeight(); break;
                default: m->StopMove(MOVE_STATUS_DONE); break;
            }
        }
        t.AdvanceFor(16);
        m->UpdateEnemy();
        switch (m->Move().moveType) {
            case MOVETYPE_ANIM: m->AnimMove(); break;
            case MOVETYPE_SLIDE: m->SlideMove(); break;
            case MOVETYPE_FLY: m->FlyMove(); break;
            default: m->StaticMove(); break;
        }
        positions.push_back(m->PhysicsObject()->GetOrigin());
    }
    return positions;
}

}  // namespace

// SeededRun is a free function and no member of the fixture, so it moves the clock through this
// forwarder.
void AIMoveTest::AdvanceFor(int ms) { Advance(ms); }

TEST_F(AIMoveTest, SeededCommandSequencesStayFiniteAndRepeat) {
    TwoRooms();
    const int types[] = {MOVETYPE_ANIM, MOVETYPE_SLIDE, MOVETYPE_FLY, MOVETYPE_STATIC};
    // The move type and both lock keys come from the two lowest bits of the seed. Seed 1 is a
    // locked slide, and seed 5 has the same setup with other commands.
    for (unsigned int seed = 1; seed <= 8; seed++) {
        std::vector<vxVec3> runs[2];
        for (int r = 0; r < 2; r++) {
            // Both runs must start from the same random seed and the same clock, or they would
            // drift apart without any fault in the movement.
            game.random.SetSeed(seed);
            game.time = game.previousTime = 1000;
            vxAI* m = Monster(Keys({{"origin", "0 -150 0"},
                                    {"use_aas", "aas48"},
                                    {"isXlocked", seed & 1 ? "1" : "0"},
                                    {"updXlock", seed & 2 ? "1" : "0"}}));
            vxAI* other = Monster(Keys({{"name", "o"}, {"origin", "20 150 0"}}));
            m->SetOnScreen(true);
            other->SetOnScreen(true);
            A::SetMoveType(*m, types[seed % 4]);
            runs[r] = SeededRun(*this, m, other, seed);
            for (const vxVec3& p : runs[r]) {
                ASSERT_TRUE(Finite(p)) << "seed " << seed;
            }
            game.RemoveEntity(m->entityNumber);
            game.RemoveEntity(other->entityNumber);
        }
        ASSERT_EQ(runs[0].size(), runs[1].size());
        for (size_t i = 0; i < runs[0].size(); i++) {
            ASSERT_EQ(runs[0][i], runs[1][i]) << "seed " << seed << " tic " << i;
        }
    }
}
