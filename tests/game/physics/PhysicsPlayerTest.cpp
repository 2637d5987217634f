// Player movement on the physics room: standing, steps and ledges, slopes, landing, crouching
// under the ceiling, the ladder, water levels, jumps, the wall jump and its window, the flying
// and dead types, delta moves, the guards against broken input, and the bits and bytes of the
// snapshot and the save game with replays after both.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/actors/Actor.h"
#include "game/items/MoveableItem.h"
#include "game/movers/Moveable.h"
#include "game/physics/Clip.h"
#include "game/physics/Physics_Player.h"
#include "tests/game/physics/PhysicsTestSupport.h"

namespace {

const float GRAVITY = 1066.0f;
const float DT = 0.016f;

// The console values a test changes come back afterwards.
class vxScopedCVar {
public:
    vxScopedCVar(vxCVar& cvar, float value) : var(cvar), old(cvar.GetFloat()) { var.SetFloat(value); }
    ~vxScopedCVar() { var.SetFloat(old); }

private:
    vxCVar& var;
    float old;
};

class PhysicsPlayerTest : public PhysicsTest {
protected:
    PhysicsPlayerTest() {
        LoadMap("maps/physics/room.map");
        game.time = 1000;
        // Wall jumps need a world entity to push off.
        SpawnEntity(ENTITYNUM_WORLD, "world")->ReplacePhysicsObject(nullptr);
        player = SpawnEntity(1, "player1");
        phys.reset(NewPlayerPhysics(player));
    }
    ~PhysicsPlayerTest() override {
        player->ReplacePhysicsObject(nullptr);
        phys->SetSelf(nullptr);
    }

    // The physics the player entity would set up: box 32 wide and 74 high, walk 260, crouch 140.
    vxPhysics_Player* NewPlayerPhysics(vxEntity* ent) {
        vxPhysics_Player* p = new vxPhysics_Player;
        p->SetSelf(ent);
        p->SetGravity(vxVec3(0, 0, -GRAVITY));
        vxClipModel* model = new vxClipModel(BoxTrm(vxVec3(-16, -16, 0), vxVec3(16, 16, 74)));
        model->SetContents(CONTENTS_BODY);
        p->SetClipModel(model, 1.0f);
        p->SetClipMask(CONTENTS_SOLID);
        p->SetSpeed(260, 140);
        p->SetMaxStepHeight(16);
        p->SetMaxJumpHeight(120);
        ent->ReplacePhysicsObject(p);
        return p;
    }

    // A new physics object for the player, as a case of a table needs.
    void Fresh() {
        std::unique_ptr<vxPhysics_Player> old(NewPlayerPhysics(player));
        phys.swap(old);
        old->SetSelf(nullptr);
    }

    void Place(const vxVec3& origin, const vxVec3& velocity = vxVec3(0, 0, 0)) {
        phys->SetOrigin(origin);
        phys->SetLinearVelocity(velocity);
    }

    // One 16 ms move with the given input; the game time advances first unless it is given.
    void Move(int forward, int right = 0, int up = 0, float yaw = 0.0f, float pitch = 0.0f, int time = -1) {
        game.time = time >= 0 ? time : game.time + 16;
        vxUsercmd cmd;
        memset(&cmd, 0, sizeof(cmd));
        cmd.forwardMove = static_cast<int8_t>(forward);
        cmd.rightMove = static_cast<int8_t>(right);
        cmd.upMove = static_cast<int8_t>(up);
        phys->SetPlayerInput(cmd, vxAngles(pitch, yaw, 0));
        phys->Evaluate(16, game.time);
    }

    // A solid box entity of the given kind standing at origin; the test removes it.
    template <class T>
    T* SpawnBox(int number, const vxVec3& origin, const vxVec3& mins, const vxVec3& maxs) {
        T* ent = new T;
        ent->entityNumber = number;
        ent->SetName("box");
        game.entities[number] = ent;
        game.spawnIds[number] = 1;
        ent->ReplacePhysicsObject(nullptr);
        boxModel.reset(new vxClipModel(BoxTrm(mins, maxs)));
        boxModel->SetContents(CONTENTS_SOLID);
        boxModel->Link(game.clip, ent, 0, origin, mat3Identity);
        return ent;
    }
    void RemoveBox(int number) {
        boxModel.reset();
        game.RemoveEntity(number);
    }

    const vxVec3& Origin() const { return phys->PlayerGetOrigin(); }
    const vxVec3& Velocity() const { return phys->GetLinearVelocity(); }
    int Flags() const { return phys->GetMoveState().movementFlags; }

    vxTestEntity* player;
    std::unique_ptr<vxPhysics_Player> phys;
    std::unique_ptr<vxClipModel> boxModel;
};

TEST_F(PhysicsPlayerTest, StandingStillComesToAnExactStop) {
    // The second start is too slow across the floor but not with its fall counted twice, as
    // the walking friction does: it is stopped in full, the fall too.
    const vxVec3 starts[] = {vxVec3(0.5f, 0, 0), vxVec3(0.6f, 0, -0.6f)};
    for (const vxVec3& start : starts) {
        Fresh();
        Place(vxVec3(0, -150, 0.1f), start);
        Move(0);
        EXPECT_EQ(Velocity(), vxVec3(0, 0, 0)) << start.ToString();
        for (int i = 0; i < 4; i++) {
            Move(0);
        }
        EXPECT_TRUE(phys->IsWalking());
        EXPECT_TRUE(phys->HasGroundPlane());
        EXPECT_EQ(Velocity(), vxVec3(0, 0, 0));
        EXPECT_NEAR(Origin().z, 0.0f, 0.3f);
    }
    EXPECT_FALSE(phys->IsAtRest());
    EXPECT_EQ(phys->GetRestStartTime(), -1);
}

TEST_F(PhysicsPlayerTest, WalkSpeedIsTheSameInEveryDirection) {
    struct Case {
        int forward, right, up;
        float speed;
    } cases[] = {
        {127, 0, 0, 260.0f},
        {127, 127, 0, 260.0f},
        {-64, 0, 0, 260.0f * 64 / 127},
        {0, 127, -127, 140.0f},
    };
    for (const Case& c : cases) {
        Fresh();
        Place(vxVec3(-300, -300, 0.1f));
        for (int i = 0; i < 8; i++) {
            Move(c.forward, c.right, c.up);
        }
        const vxVec3 flat(Velocity().x, Velocity().y, 0);
        EXPECT_NEAR(flat.Length(), c.speed, 0.05f) << c.forward << " " << c.right << " " << c.up;
        EXPECT_TRUE(phys->IsWalking());
    }
}

TEST_F(PhysicsPlayerTest, WallsSlideAndCornersStop) {
    // At 45 degrees into the +x wall (away from the ladder): stopped across it, sliding along it.
    Place(vxVec3(480, -200, 0.1f));
    for (int i = 0; i < 10; i++) {
        Move(127, 0, 0, 45);
    }
    EXPECT_LE(Origin().x, 496.0f);
    EXPECT_GT(Origin().y, -180.0f);
    EXPECT_NEAR(Velocity().x, 0.0f, 1.0f);
    // Into the +x +y corner: the crease of the two walls is upright, nothing is left to move.
    Place(vxVec3(480, 480, 0.1f));
    for (int i = 0; i < 10; i++) {
        Move(127, 0, 0, 45);
    }
    EXPECT_LE(Origin().x, 496.0f);
    EXPECT_LE(Origin().y, 496.0f);
    EXPECT_LT(vxVec3(Velocity().x, Velocity().y, 0).Length(), 1.0f);
}

TEST_F(PhysicsPlayerTest, GroundDecisions) {
    phys->SetDebugLevel(true);
    // Moving away from the floor faster than 10 leaves it.
    Place(vxVec3(0, -150, 0.1f), vxVec3(0, 0, 50));
    game.printed.clear();
    Move(0);
    EXPECT_NE(game.printed.find(":kickoff"), std::string::npos) << game.printed;
    EXPECT_FALSE(phys->IsWalking());

    // Falling onto the 50-degree slope: steep, the fall along gravity cut to 150 first.
    Fresh();
    phys->SetDebugLevel(true);
    Place(vxVec3(-200, 192, 106), vxVec3(0, 0, -400));
    game.printed.clear();
    Move(0);
    EXPECT_NE(game.printed.find(":steep"), std::string::npos) << game.printed;
    EXPECT_TRUE(phys->HasGroundPlane());
    EXPECT_FALSE(phys->IsWalking());
    EXPECT_GT(Velocity().z, -150.0f - GRAVITY * DT);

    // Stuck inside the floor with nothing below: a fake floor of the world to walk on.
    Fresh();
    phys->SetDebugLevel(true);
    Place(vxVec3(0, -150, -8));
    game.printed.clear();
    Move(0);
    EXPECT_NE(game.printed.find(":allsolid"), std::string::npos) << game.printed;
    EXPECT_TRUE(phys->IsWalking());
    EXPECT_EQ(phys->GetGroundTrace().c.entityNum, ENTITYNUM_WORLD);
    EXPECT_EQ(phys->GetGroundTrace().c.normal, vxVec3(0, 0, 1));
    EXPECT_EQ(phys->GetGroundEntity(), game.entities[ENTITYNUM_WORLD]);
}

TEST_F(PhysicsPlayerTest, WalkingClimbsTheStepAndStepsDownTheLedge) {
    Place(vxVec3(20, 0, 0.1f));
    float climbed = 0.0f;
    for (int i = 0; i < 30 && !(Flags() & PMFLAG_STEPPED_UP); i++) {
        Move(127);
        climbed = phys->GetStepUp();
    }
    ASSERT_TRUE(Flags() & PMFLAG_STEPPED_UP);
    EXPECT_NEAR(climbed, 16.0f, 0.3f);
    EXPECT_NEAR(Origin().z, 16.0f, 0.3f);
    EXPECT_TRUE(phys->HasStepped());

    // On along the top and off the far edge: snapped down onto the floor in one move.
    bool steppedDown = false;
    for (int i = 0; i < 40 && !steppedDown; i++) {
        Move(127);
        steppedDown = (Flags() & PMFLAG_STEPPED_DOWN) != 0;
        if (steppedDown) {
            EXPECT_LT(phys->GetStepUp(), -15.0f);
        }
    }
    EXPECT_TRUE(steppedDown);
    EXPECT_GT(Origin().x, 128.0f);
    EXPECT_NEAR(Origin().z, 0.0f, 0.3f);
}

TEST_F(PhysicsPlayerTest, FortyFiveDegreesHoldsAndFiftySlides) {
    struct Case {
        vxVec3 start;
        bool walking;
    } cases[] = {
        {vxVec3(-192, 0, 85), true},
        {vxVec3(-200, 192, 110), false},
    };
    for (const Case& c : cases) {
        Fresh();
        Place(c.start);
        for (int i = 0; i < 40 && !phys->HasGroundPlane(); i++) {
            Move(0);
        }
        ASSERT_TRUE(phys->HasGroundPlane()) << c.start.ToString();
        EXPECT_EQ(phys->IsWalking(), c.walking) << c.start.ToString();
        const vxVec3 landed = Origin();
        for (int i = 0; i < 10; i++) {
            Move(0);
        }
        if (c.walking) {
            EXPECT_TRUE(phys->IsWalking());
            EXPECT_LT((Origin() - landed).Length(), 0.5f);
        } else {
            EXPECT_GT(Origin().x - landed.x, 5.0f) << "slides down the slope towards +x";
            EXPECT_LT(Origin().z, landed.z - 5.0f);
        }
    }
}

TEST_F(PhysicsPlayerTest, HardLandingStartsTheLandingTimer) {
    struct Case {
        float fall;
        bool landing;
    } cases[] = {{-300.0f, true}, {-200.0f, false}};
    for (const Case& c : cases) {
        Fresh();
        Place(vxVec3(0, -150, 0.1f), vxVec3(0, 0, c.fall));
        Move(0);
        EXPECT_EQ((Flags() & PMFLAG_LANDING) != 0, c.landing) << c.fall;
        // Set to 250 by the ground test, one move's 16 ms already dropped.
        EXPECT_EQ(phys->GetMoveState().movementTime, c.landing ? 234 : 0) << c.fall;
    }
    // The landing above runs no timer: a knock-back starts one. A running landing is not replaced.
    phys->SetKnockBack(1000);
    EXPECT_EQ(phys->GetMoveState().movementTime, 1000);
    EXPECT_TRUE(Flags() & PMFLAG_KNOCKBACK);
    Fresh();
    Place(vxVec3(0, -150, 0.1f), vxVec3(0, 0, -300));
    Move(0);
    phys->SetKnockBack(1000);
    EXPECT_FALSE(Flags() & PMFLAG_KNOCKBACK);
    EXPECT_EQ(phys->GetMoveState().movementTime, 234);
}

TEST_F(PhysicsPlayerTest, CrouchStaysHeldUnderTheCeiling) {
    Place(vxVec3(320, -384, 0.1f));
    Move(0, 0, -127);
    EXPECT_TRUE(phys->IsCrouching());
    EXPECT_EQ(phys->GetBounds()[1].z, 38.0f);
    EXPECT_EQ(phys->GetPlayerSpeed(), 140.0f);

    // Released under the ceiling at 60: the stand-up trace is blocked.
    for (int i = 0; i < 3; i++) {
        Move(0);
    }
    EXPECT_TRUE(phys->IsCrouching());
    EXPECT_EQ(phys->GetBounds()[1].z, 38.0f);
    EXPECT_EQ(phys->GetPlayerSpeed(), 140.0f);

    // In the open the player stands up again.
    Place(vxVec3(0, -384, 0.1f));
    Move(0);
    EXPECT_FALSE(phys->IsCrouching());
    EXPECT_EQ(phys->GetBounds()[1].z, 74.0f);
    EXPECT_EQ(phys->GetPlayerSpeed(), 260.0f);
}

TEST_F(PhysicsPlayerTest, LadderClimbsAtMostAHundred) {
    Place(vxVec3(479, 0, 0.1f));
    Move(127);
    ASSERT_TRUE(phys->OnLadder());
    EXPECT_EQ(phys->GetLadderNormal(), vxVec3(-1, 0, 0));
    const float startZ = Origin().z;
    for (int i = 0; i < 20; i++) {
        Move(127);
        EXPECT_LE(Velocity().z, 100.0f + 0.01f);
    }
    EXPECT_TRUE(phys->OnLadder());
    EXPECT_GT(Origin().z - startZ, 25.0f);

    // Away from the ladder there is nothing to climb.
    Place(vxVec3(400, 0, 0.1f));
    Move(127);
    EXPECT_FALSE(phys->OnLadder());
}

TEST_F(PhysicsPlayerTest, WaterLevels) {
    struct Case {
        vxVec3 origin;
        int up;
        int level;
    } cases[] = {
        {vxVec3(352, 352, 30), 0, 1},
        {vxVec3(352, 352, 0.1f), 0, 2},
        {vxVec3(352, 352, 0.1f), -127, 3},
        {vxVec3(200, 352, 0.1f), 0, 0},
    };
    for (const Case& c : cases) {
        Fresh();
        Place(c.origin);
        Move(0, 0, c.up);
        EXPECT_EQ(phys->GetLiquidLevel(), c.level) << c.origin.ToString();
        EXPECT_EQ((phys->GetLiquidContents() & CONTENTS_WATER) != 0, c.level > 0);
    }
}

TEST_F(PhysicsPlayerTest, WaistDeepThePlayerSwimsAtHalfSpeed) {
    Place(vxVec3(300, 352, 0.1f));
    for (int i = 0; i < 30; i++) {
        Move(127);
    }
    ASSERT_EQ(phys->GetLiquidLevel(), 2);
    EXPECT_LE(Velocity().Length(), 260.0f * 0.5f + 1.0f);
    EXPECT_GT(Origin().x, 310.0f);
}

TEST_F(PhysicsPlayerTest, IdlePlayersSinkInLiquid) {
    // A player 40 high floats with the head under water, clear of the floor.
    vxScopedCVar height(pm_normalheight, 40.0f);
    struct Case {
        int buttons;
        float sink;
    } cases[] = {{0, 60.0f}, {PM_BUTTON_SINK_SLOW, 30.0f}, {PM_BUTTON_SINK_FAST, 80.0f}};
    for (const Case& c : cases) {
        Fresh();
        Place(vxVec3(352, 352, 5));
        Move(0);
        ASSERT_EQ(phys->GetLiquidLevel(), 3);
        phys->SetLinearVelocity(vxVec3(0, 0, 0));
        vxUsercmd cmd;
        memset(&cmd, 0, sizeof(cmd));
        cmd.buttons = static_cast<uint8_t>(c.buttons);
        game.time += 16;
        phys->SetPlayerInput(cmd, vxAngles(0, 0, 0));
        phys->Evaluate(16, game.time);
        // Accelerated at 4 per second towards the sinking speed.
        EXPECT_FLOAT_EQ(Velocity().z, -4.0f * DT * c.sink) << c.buttons;
    }
}

TEST_F(PhysicsPlayerTest, WaterJumpOutAtWaistDepth) {
    Place(vxVec3(300, 352, 0.1f));
    Move(0);
    ASSERT_EQ(phys->GetLiquidLevel(), 2);
    Move(127, 0, 127);
    ASSERT_TRUE(phys->HasJumped());
    EXPECT_TRUE(Flags() & PMFLAG_WATERJUMP);
    EXPECT_EQ(phys->GetMoveState().movementTime, 2000);
    // 350 up and 200 forward, less a move of gravity and of the floating water jump.
    EXPECT_NEAR(Velocity().z, 350.0f - GRAVITY * DT - DT, 0.01f);
    EXPECT_NEAR(Velocity().x, 200.0f, 0.01f);
    // The water jump runs on until the player falls again.
    for (int i = 0; i < 40 && (Flags() & PMFLAG_WATERJUMP); i++) {
        Move(0);
    }
    EXPECT_FALSE(Flags() & PMFLAG_WATERJUMP);
    EXPECT_EQ(phys->GetMoveState().movementTime, 0);
}

TEST_F(PhysicsPlayerTest, PlacementOperations) {
    Place(vxVec3(100, 0, 10));
    phys->Translate(vxVec3(0, 5, 0));
    EXPECT_EQ(Origin(), vxVec3(100, 5, 10));
    EXPECT_EQ(phys->GetMoveState().localOrigin, vxVec3(100, 5, 10));
    EXPECT_EQ(phys->GetClipModel()->GetOrigin(), vxVec3(100, 5, 10));

    // A turning platform carries the player round and turns the box with it, by the
    // rotation's own matrix.
    const vxRotation turn(vxVec3(0, 0, 0), vxVec3(0, 0, 1), 90);
    const vxVec3 expected = vxVec3(100, 5, 10) * turn.ToMat3();
    phys->Rotate(turn);
    EXPECT_NEAR((Origin() - expected).Length(), 0.0f, 0.001f);
    EXPECT_NEAR(std::fabs(Origin().y), 100.0f, 0.001f);
    EXPECT_EQ(phys->GetClipModel()->GetAxis(), mat3Identity * turn.ToMat3());
    EXPECT_EQ(phys->GetMoveState().localOrigin, Origin());
    EXPECT_EQ(phys->GetGravityAxis(), mat3Identity) << "the gravity frame stays";

    phys->SetAxis(mat3Identity);
    EXPECT_EQ(phys->GetClipModel()->GetAxis(), mat3Identity);

    // Outside the world grown by 128: a warning naming the player, and the move goes on.
    Place(vxVec3(0, 0, 5000));
    game.warnings.clear();
    Move(0);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "clip model outside world bounds for entity 'player1' at (0 0 5000)");
}

TEST_F(PhysicsPlayerTest, JumpsAndAirJumps) {
    const float ground = std::sqrt(2.0f * 120.0f * GRAVITY);
    const float air = std::sqrt(1.5f * 120.0f * GRAVITY);
    EXPECT_NEAR(ground, 505.8f, 0.05f);
    EXPECT_NEAR(air, 438.0f, 0.05f);

    phys->airJumpEnabled = true;
    Place(vxVec3(0, -150, 0.1f));
    Move(0);
    Move(0, 0, 127);
    ASSERT_TRUE(phys->HasJumped());
    // One move of gravity has acted on the jump speed already.
    EXPECT_NEAR(Velocity().z, ground - GRAVITY * DT, 0.01f);
    const int jumpTime = game.time;

    // Held: no second jump. Released and pressed within 500 ms: refused.
    Move(0, 0, 127);
    EXPECT_FALSE(phys->HasJumped());
    Move(0);
    Move(0, 0, 127, 0, 0, jumpTime + 250);
    EXPECT_FALSE(phys->HasJumped());

    Move(0, 0, 0, 0, 0, jumpTime + 480);
    phys->SetLinearVelocity(vxVec3(50, 0, -40));
    Move(0, 0, 127, 0, 0, jumpTime + 500);
    ASSERT_TRUE(phys->HasJumped());
    EXPECT_NEAR(Velocity().z, air - GRAVITY * DT, 0.01f);
    EXPECT_NEAR(Velocity().x, 50.0f, 0.01f);

    // Once per ground jump.
    Move(0, 0, 0, 0, 0, jumpTime + 600);
    Move(0, 0, 127, 0, 0, jumpTime + 616);
    EXPECT_FALSE(phys->HasJumped());
}

TEST_F(PhysicsPlayerTest, JumpWithTheHeadUnderLiquidIsWeak) {
    // A player 40 high stands with the head under the 48-deep water.
    vxScopedCVar height(pm_normalheight, 40.0f);
    Place(vxVec3(352, 352, 0.1f));
    Move(0);
    Move(0);
    ASSERT_EQ(phys->GetLiquidLevel(), 3);
    const float sinking = Velocity().z;
    Move(0, 0, 127);
    ASSERT_TRUE(phys->HasJumped());
    EXPECT_TRUE(phys->GetMoveState().movementFlags & PMFLAG_JUMP_HELD);
    // sqrt(0.2 x 120 x 1066) on top of the sinking speed, less one move of gravity and of the
    // floating water jump.
    EXPECT_NEAR(Velocity().z, sinking + std::sqrt(0.2f * 120.0f * GRAVITY) - GRAVITY * DT - DT, 0.01f);
}

TEST_F(PhysicsPlayerTest, WallJumpWithinItsWindowAndTheMissAfter) {
    struct Case {
        int delay;
        bool jumps;
    } cases[] = {{500, true}, {501, false}};
    for (const Case& c : cases) {
        Fresh();
        phys->wallJumpEnabled = true;
        // In the air, 30 units from the +y wall, looking along +x.
        Place(vxVec3(0, 482, 200));
        const int start = 5000;
        Move(127, 0, 0, 0, 0, start);
        EXPECT_EQ(phys->GetWallJumpState(), 2);
        EXPECT_EQ(phys->GetWallJumpDeadline(), start + 500);
        Move(127, 0, 127, 0, 0, start + c.delay);
        EXPECT_EQ(phys->HasJumped(), c.jumps) << c.delay;
        if (c.jumps) {
            EXPECT_NEAR(Velocity().z, std::sqrt(160.0f * GRAVITY) - GRAVITY * DT, 0.01f);
            EXPECT_NEAR(Velocity().y, -500.0f, 0.01f);
            EXPECT_EQ(phys->GetWallJumpState(), 0);
        }
    }
}

TEST_F(PhysicsPlayerTest, WallJumpNeedsAWall) {
    phys->wallJumpEnabled = true;
    Place(vxVec3(0, -150, 200));
    Move(127, 0, 0, 0, 0, 5000);
    Move(127, 0, 127, 0, 0, 5100);
    EXPECT_FALSE(phys->HasJumped());
    EXPECT_EQ(phys->GetWallJumpState(), 0) << "the press used up the window";
}

TEST_F(PhysicsPlayerTest, WallJumpsPushOffFixedThingsOnly) {
    enum { FIXED, CHARACTER, ITEM, MOVEABLE };
    for (int kind : {FIXED, CHARACTER, ITEM, MOVEABLE}) {
        Fresh();
        phys->wallJumpEnabled = true;
        // A pillar 30 units along +y from a player in the air.
        const vxVec3 at(0, -120, 150);
        const vxVec3 mins(-16, 0, 0), maxs(16, 32, 100);
        if (kind == FIXED) {
            SpawnBox<vxTestEntity>(10, at, mins, maxs);
        } else if (kind == CHARACTER) {
            SpawnBox<vxActor>(10, at, mins, maxs);
        } else if (kind == ITEM) {
            SpawnBox<vxMoveableItem>(10, at, mins, maxs);
        } else {
            SpawnBox<vxMoveable>(10, at, mins, maxs);
        }
        Place(vxVec3(0, -150, 200));
        Move(127, 0, 0, 0, 0, 5000);
        Move(127, 0, 127, 0, 0, 5100);
        EXPECT_EQ(phys->HasJumped(), kind == FIXED) << kind;
        RemoveBox(10);
    }
}

TEST_F(PhysicsPlayerTest, WalkingIntoAFixedEntityStopsAtIt) {
    // Through the pusher: a fixed entity is not pushed, the move is clipped at it.
    SpawnBox<vxTestEntity>(10, vxVec3(0, -300, 0), vxVec3(-16, -16, 0), vxVec3(16, 16, 100));
    Place(vxVec3(-60, -300, 0.1f));
    for (int i = 0; i < 20; i++) {
        Move(127);
    }
    EXPECT_LE(Origin().x, -32.0f);
    EXPECT_GT(Origin().x, -33.0f);
    RemoveBox(10);
}

TEST_F(PhysicsPlayerTest, DeltaMovesNeverStepOverCharacters) {
    phys->SetMovementType(PMTYPE_DELTA);
    for (bool character : {false, true}) {
        // A box 16 high, like the step, in the player's way.
        const vxVec3 at(0, -300, 0);
        const vxVec3 mins(-16, -16, 0), maxs(16, 16, 16);
        if (character) {
            SpawnBox<vxActor>(10, at, mins, maxs);
        } else {
            SpawnBox<vxTestEntity>(10, at, mins, maxs);
        }
        Place(vxVec3(-40, -300, 0.1f));
        for (int i = 0; i < 6; i++) {
            phys->SetDeltaMove(vxVec3(8, 0, 0));
            Move(0);
        }
        if (character) {
            EXPECT_LT(Origin().z, 1.0f);
            EXPECT_LE(Origin().x, -32.0f);
        } else {
            EXPECT_NEAR(Origin().z, 16.0f, 0.3f);
        }
        RemoveBox(10);
    }
}

TEST_F(PhysicsPlayerTest, FlyingAndDeadTypes) {
    // Spectator: no gravity, friction 1 - 3 dt each move.
    phys->SetMovementType(PMTYPE_SPECTATOR);
    Place(vxVec3(0, -150, 100), vxVec3(300, 0, 0));
    Move(0);
    EXPECT_FLOAT_EQ(Velocity().x, 300.0f * (1.0f - 3.0f * DT));
    EXPECT_EQ(Velocity().z, 0.0f);

    // Noclip: below 20 it stops at once, it flies through walls, impulses are ignored.
    phys->SetMovementType(PMTYPE_NOCLIP);
    Place(vxVec3(0, -150, 100), vxVec3(10, 0, 0));
    Move(0);
    EXPECT_EQ(Velocity(), vxVec3(0, 0, 0));
    EXPECT_EQ(Origin(), vxVec3(0, -150, 100));
    phys->ApplyImpulse(0, Origin(), vxVec3(1000, 0, 0));
    EXPECT_EQ(Velocity(), vxVec3(0, 0, 0));
    Place(vxVec3(500, 0, 100));
    for (int i = 0; i < 20; i++) {
        Move(127);
    }
    EXPECT_GT(Origin().x, 528.0f) << "through the +x wall";

    // Dead: bounds 20 high, shortened by 20 each move on the ground, no input.
    phys->SetMovementType(PMTYPE_DEAD);
    Place(vxVec3(0, -150, 0.1f), vxVec3(100, 0, 0));
    Move(127, 0, 127);
    EXPECT_EQ(phys->GetBounds()[1].z, 20.0f);
    EXPECT_NEAR(Velocity().x, 80.0f, 0.001f);
    EXPECT_EQ(phys->GetUpMove(), 0);
    Move(0, 0, 0);
    EXPECT_EQ(phys->GetBounds()[1].z, 20.0f) << "a dead player never stands up";

    // Frozen: nothing moves.
    phys->SetMovementType(PMTYPE_FROZEN);
    Place(vxVec3(0, -150, 50), vxVec3(100, 0, 0));
    Move(127);
    EXPECT_EQ(Origin(), vxVec3(0, -150, 50));

    // Impulses act through the inverse mass otherwise.
    phys->SetMovementType(PMTYPE_NORMAL);
    phys->SetLinearVelocity(vxVec3(0, 0, 0));
    phys->ApplyImpulse(0, Origin(), vxVec3(1000, 0, 0));
    EXPECT_FLOAT_EQ(Velocity().x, 10.0f);
}

TEST_F(PhysicsPlayerTest, DeltaMoveClimbsTheStep) {
    phys->SetMovementType(PMTYPE_DELTA);
    Place(vxVec3(40, 0, 0.1f));
    for (int i = 0; i < 6; i++) {
        phys->SetDeltaMove(vxVec3(8, 0, 0));
        Move(0);
        EXPECT_EQ(phys->GetDeltaMove(), vxVec3(0, 0, 0)) << "consumed";
    }
    EXPECT_NEAR(Origin().z, 16.0f, 0.3f);
    EXPECT_GT(Origin().x, 64.0f);
    EXPECT_NEAR(Velocity().x, 8.0f / DT, 0.5f);
}

TEST_F(PhysicsPlayerTest, DeltaGroundedMovesOnlyOnTheGround) {
    phys->SetMovementType(PMTYPE_DELTA_GROUNDED);
    Place(vxVec3(0, -150, 100));
    phys->SetDeltaMove(vxVec3(8, 0, 0));
    Move(0);
    EXPECT_EQ(Origin().x, 0.0f) << "in the air: no input, no delta";
    EXPECT_LT(Velocity().z, 0.0f);
}

TEST_F(PhysicsPlayerTest, PushFactorNeverTurnsNegative) {
    struct Case {
        float mass, scale;
    } cases[] = {
        {0.5f, 1.0f}, {19.9f, 1.0f}, {20.0f, 1.0f}, {495.0f, 0.5f}, {970.0f, 0.0f}, {1000.0f, 0.0f}, {5000.0f, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(vxPhysics_Player::PushVelocityScale(c.mass), c.scale, 1e-6f) << c.mass;
        EXPECT_GE(vxPhysics_Player::PushVelocityScale(c.mass), 0.0f);
    }
}

TEST_F(PhysicsPlayerTest, ZeroTimeStepsAndZeroGravity) {
    // A pushed player with no time passing keeps its push velocity.
    Place(vxVec3(0, -150, 0.1f));
    phys->SaveState();
    phys->Translate(vxVec3(16, 0, 0));
    phys->SetPushed(0);
    EXPECT_EQ(phys->GetPushedLinearVelocity(), vxVec3(0, 0, 0));
    phys->SetPushed(16);
    EXPECT_NEAR(phys->GetPushedLinearVelocity().x, 1000.0f, 0.01f);
    // Pushed along gravity: that part is dropped.
    phys->ClearPushedVelocity();
    phys->SaveState();
    phys->Translate(vxVec3(0, 0, -8));
    phys->SetPushed(16);
    EXPECT_EQ(phys->GetPushedLinearVelocity(), vxVec3(0, 0, 0));

    // Jumping and walking without gravity stay finite and jump nowhere.
    phys->SetGravity(vxVec3(0, 0, 0));
    Place(vxVec3(0, -150, 0.1f));
    Move(127, 0, 127);
    Move(127, 0, 127);
    EXPECT_TRUE(std::isfinite(Velocity().x) && std::isfinite(Velocity().y) && std::isfinite(Velocity().z));
    EXPECT_TRUE(std::isfinite(Origin().x) && std::isfinite(Origin().z));
    EXPECT_EQ(Velocity().z, 0.0f);
    EXPECT_TRUE(game.warnings.empty());
}

TEST_F(PhysicsPlayerTest, BrokenInputKeepsTheBoxAndTheState) {
    // Heights from the console never build inverted bounds.
    {
        vxScopedCVar dead(pm_deadheight, -5.0f);
        phys->SetMovementType(PMTYPE_DEAD);
        Place(vxVec3(0, -150, 0.1f));
        Move(0);
        EXPECT_EQ(phys->GetBounds()[1].z, 1.0f);
        EXPECT_LT(phys->GetBounds()[0].z, phys->GetBounds()[1].z);
    }
    phys->SetMovementType(PMTYPE_NORMAL);

    // A move that turns non-finite goes back to where it started, with one warning; flying
    // without collision nothing else catches it.
    phys->SetMovementType(PMTYPE_NOCLIP);
    Place(vxVec3(0, -150, 50));
    const vxVec3 before = Origin();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    phys->SetLinearVelocity(vxVec3(nan, 0, 0));
    game.warnings.clear();
    Move(127);
    EXPECT_EQ(Origin(), before);
    EXPECT_EQ(Velocity(), vxVec3(0, 0, 0));
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find("player1"), std::string::npos) << game.warnings[0];
    Move(127);
    EXPECT_GT(Origin().x, before.x) << "moves again";
}

TEST_F(PhysicsPlayerTest, BoundPlayerFollowsItsMaster) {
    vxTestEntity* lift = SpawnEntity(2, "lift");
    player->bound = true;
    player->masterOrigin.Set(0, -150, 0);
    Place(vxVec3(0, -150, 10));
    phys->SetMaster(lift);
    EXPECT_FALSE(phys->IsPushable());
    player->masterOrigin.Set(16, -150, 0);
    player->masterAxis = vxAngles(0, 90, 0).ToMat3();
    phys->Evaluate(16, game.time + 16);
    EXPECT_EQ(Origin(), vxVec3(16, -150, 10));
    EXPECT_NEAR(Velocity().x, 1000.0f, 0.01f);
    EXPECT_NEAR(phys->GetMasterDeltaYaw(), 90.0f, 0.001f);
    // No time passing: the velocity stays.
    player->masterOrigin.Set(32, -150, 0);
    phys->Evaluate(0, game.time);
    EXPECT_EQ(Origin(), vxVec3(32, -150, 10));
    EXPECT_NEAR(Velocity().x, 1000.0f, 0.01f);
    player->bound = false;
    phys->SetMaster(nullptr);
    EXPECT_TRUE(phys->IsPushable());
    EXPECT_EQ(Origin(), vxVec3(32, -150, 10)) << "unbinding keeps the place";
}

// ---- Snapshots ----

struct vxSnapshotBuffer {
    unsigned char data[256];
    vxBitMsg msg;
    vxSnapshotBuffer() {
        memset(data, 0, sizeof(data));
        msg.Init(data, sizeof(data));
    }
};

TEST_F(PhysicsPlayerTest, SnapshotCarriesTheSentFieldsAndItsBits) {
    Place(vxVec3(1, 2, 3), vxVec3(100, 0, -50));
    phys->SetMovementType(PMTYPE_DELTA_GROUNDED);
    // A knock-back of no time: the flag 0x40 without a timer.
    phys->SetKnockBack(0);
    vxSnapshotBuffer out;
    {
        vxBitMsgDelta writer;
        writer.InitWriting(nullptr, nullptr, &out.msg);
        phys->WriteToSnapshot(writer);
    }
    // 3 x 32 origin, 3 x 16 velocity, then one bit each for the unchanged local origin, push,
    // step and time fields, 3 type and 8 flag bits.
    EXPECT_EQ(out.msg.GetNumBitsWritten(), 96 + 48 + 3 + 3 + 1 + 3 + 8 + 1);
    // Little-endian floats 1, 2, 3; the packed velocities 0x1a40 (100), 0x7801 (0 packs as the
    // smallest value) and 0x9640 (-50); then the flag 0x40 at bit 160.
    const unsigned char golden[] = {0x00, 0x00, 0x80, 0x3f, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40,
                                    0x40, 0x40, 0x1a, 0x01, 0x78, 0x40, 0x96, 0x00, 0x00, 0x01};
    ASSERT_EQ(out.msg.GetSize(), static_cast<int>(sizeof(golden)));
    EXPECT_EQ(std::vector<unsigned char>(out.data, out.data + sizeof(golden)),
              std::vector<unsigned char>(golden, golden + sizeof(golden)));

    vxTestEntity* other = SpawnEntity(3, "client");
    std::unique_ptr<vxPhysics_Player> client(NewPlayerPhysics(other));
    out.msg.BeginReading();
    vxBitMsgDelta reader;
    reader.InitReading(nullptr, nullptr, &out.msg);
    client->ReadFromSnapshot(reader);
    const vxPlayerMoveState& got = client->GetMoveState();
    EXPECT_EQ(got.origin, vxVec3(1, 2, 3));
    EXPECT_EQ(got.localOrigin, vxVec3(1, 2, 3));
    const float packedZero = vxMath::BitsToFloat(vxMath::FloatToBits(0.0f, 5, 10), 5, 10);
    EXPECT_EQ(got.velocity, vxVec3(100, packedZero, -50));
    EXPECT_EQ(got.pushVelocity, vxVec3(packedZero, packedZero, packedZero));
    EXPECT_EQ(got.movementFlags, PMFLAG_KNOCKBACK);
    // The type keeps its three bits: delta-grounded arrives as normal.
    EXPECT_EQ(got.movementType, PMTYPE_NORMAL);
    EXPECT_EQ(client->GetClipModel()->GetOrigin(), vxVec3(1, 2, 3));
    other->ReplacePhysicsObject(nullptr);
    client->SetSelf(nullptr);
}

TEST_F(PhysicsPlayerTest, SnapshotRoundTripOfAMovingPlayer) {
    Place(vxVec3(0, -150, 0.1f));
    for (int i = 0; i < 10; i++) {
        Move(127, 40, 0, 30);
    }
    phys->SaveState();
    phys->Translate(vxVec3(3, 0, 0));
    phys->SetPushed(16);
    phys->SetKnockBack(300);
    const vxPlayerMoveState sent = phys->GetMoveState();

    vxSnapshotBuffer out;
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, nullptr, &out.msg);
    phys->WriteToSnapshot(writer);
    vxTestEntity* other = SpawnEntity(3, "client");
    std::unique_ptr<vxPhysics_Player> client(NewPlayerPhysics(other));
    out.msg.BeginReading();
    vxBitMsgDelta reader;
    reader.InitReading(nullptr, nullptr, &out.msg);
    client->ReadFromSnapshot(reader);
    const vxPlayerMoveState& got = client->GetMoveState();
    EXPECT_EQ(got.origin, sent.origin);
    EXPECT_EQ(got.localOrigin, sent.localOrigin);
    EXPECT_EQ(got.stepUp, sent.stepUp);
    EXPECT_EQ(got.movementType, sent.movementType);
    EXPECT_EQ(got.movementFlags, sent.movementFlags & 0xff);
    EXPECT_EQ(got.movementTime, 300);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(got.velocity[i], vxMath::BitsToFloat(vxMath::FloatToBits(sent.velocity[i], 5, 10), 5, 10));
        EXPECT_EQ(got.pushVelocity[i], vxMath::BitsToFloat(vxMath::FloatToBits(sent.pushVelocity[i], 5, 10), 5, 10));
    }
    EXPECT_NE(got.pushVelocity.x, 0.0f);
    other->ReplacePhysicsObject(nullptr);
    client->SetSelf(nullptr);
}

TEST_F(PhysicsPlayerTest, SnapshotWithNonFiniteValuesKeepsTheState) {
    Place(vxVec3(5, -150, 0.1f));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    vxSnapshotBuffer out;
    out.msg.WriteBits(0, 32);
    int bits;
    memcpy(&bits, &nan, 4);
    out.msg.WriteBits(bits, 32);
    out.msg.WriteBits(0, 32);
    for (int i = 0; i < 8; i++) {
        out.msg.WriteBits(0, 16);
    }
    out.msg.BeginReading();
    vxBitMsgDelta reader;
    reader.InitReading(nullptr, nullptr, &out.msg);
    game.warnings.clear();
    phys->ReadFromSnapshot(reader);
    EXPECT_EQ(Origin(), vxVec3(5, -150, 0.1f));
    EXPECT_EQ(game.warnings.size(), 1u);
}

// ---- Determinism, prediction and the save game ----

// The seeded commands of a replay: walking, strafing, jumping and crouching in all directions.
struct vxCommandSeries {
    std::vector<vxUsercmd> cmds;
    std::vector<float> yaws;
    explicit vxCommandSeries(int count) {
        unsigned int seed = 1234;
        auto next = [&seed]() {
            seed = seed * 69069u + 1u;
            return static_cast<int>((seed >> 16) & 0x7fff);
        };
        for (int i = 0; i < count; i++) {
            vxUsercmd cmd;
            memset(&cmd, 0, sizeof(cmd));
            cmd.forwardMove = static_cast<int8_t>(next() % 255 - 127);
            cmd.rightMove = static_cast<int8_t>(next() % 255 - 127);
            const int up = next() % 10;
            cmd.upMove = static_cast<int8_t>(up == 0 ? 127 : up == 1 ? -127 : 0);
            cmds.push_back(cmd);
            yaws.push_back(static_cast<float>(next() % 360));
        }
    }
};

unsigned int HashState(const vxPlayerMoveState& s) {
    unsigned char bytes[sizeof(float) * 13 + sizeof(int) * 3];
    float floats[13] = {s.origin.x,       s.origin.y,       s.origin.z,      s.velocity.x,    s.velocity.y,
                        s.velocity.z,     s.localOrigin.x,  s.localOrigin.y, s.localOrigin.z, s.pushVelocity.x,
                        s.pushVelocity.y, s.pushVelocity.z, s.stepUp};
    int ints[3] = {s.movementType, s.movementFlags, s.movementTime};
    memcpy(bytes, floats, sizeof(floats));
    memcpy(bytes + sizeof(floats), ints, sizeof(ints));
    unsigned int h = 2166136261u;
    for (unsigned char b : bytes) {
        h = (h ^ b) * 16777619u;
    }
    return h;
}

bool SameBits(const vxPlayerMoveState& a, const vxPlayerMoveState& b) { return memcmp(&a, &b, sizeof(a)) == 0; }

class PhysicsPlayerReplayTest : public PhysicsPlayerTest {
protected:
    PhysicsPlayerReplayTest() : series(1000) {}

    void Run(vxPhysics_Player& p, int from, int to) {
        for (int i = from; i < to; i++) {
            game.time = 2000 + 16 * i;
            p.SetPlayerInput(series.cmds[i], vxAngles(0, series.yaws[i], 0));
            p.Evaluate(16, game.time);
        }
    }

    vxCommandSeries series;
};

TEST_F(PhysicsPlayerReplayTest, PredictionReplaysTheSameBits) {
    phys->airJumpEnabled = true;
    Place(vxVec3(0, -150, 0.1f));
    Run(*phys, 0, 500);
    phys->SaveState();
    Run(*phys, 500, 1000);
    const vxPlayerMoveState first = phys->GetMoveState();
    phys->RestoreState();
    // The crouch at the save point is part of the movement flags, the box follows them.
    Run(*phys, 500, 1000);
    EXPECT_TRUE(SameBits(phys->GetMoveState(), first));
    EXPECT_EQ(HashState(first), 0x460df5a2u) << std::hex << HashState(first);
}

TEST_F(PhysicsPlayerReplayTest, SaveAndRestoreReplayTheSameBits) {
    phys->airJumpEnabled = true;
    Place(vxVec3(0, -150, 0.1f));
    Run(*phys, 0, 500);

    std::vector<char> buffer(1 << 16);
    vxFile_Memory out("save", buffer.data(), 1 << 16);
    {
        vxSaveGame savefile(&out);
        savefile.AddObject(player);
        savefile.WriteObjectTable();
        vxClipModel::SaveTraceModels(&savefile);
        phys->vxPhysics_Base::Save(&savefile);
        phys->vxPhysics_Actor::Save(&savefile);
        phys->Save(&savefile);
    }
    Run(*phys, 500, 1000);
    const vxPlayerMoveState first = phys->GetMoveState();

    // The original leaves the world; the restored object takes its place.
    player->ReplacePhysicsObject(nullptr);
    phys->SetSelf(nullptr);
    phys.reset();
    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    vxClipModel::RestoreTraceModels(&restore);
    phys.reset(new vxPhysics_Player);
    phys->vxPhysics_Base::Restore(&restore);
    phys->vxPhysics_Actor::Restore(&restore);
    phys->Restore(&restore);
    EXPECT_EQ(in.Tell(), out.Tell()) << "read exactly what was written";
    // The stream made its own entity: the restored physics goes back to the test's.
    phys->SetSelf(player);
    player->ReplacePhysicsObject(phys.get());
    restore.DeleteObjects();
    Run(*phys, 500, 1000);
    EXPECT_TRUE(SameBits(phys->GetMoveState(), first));
}

TEST_F(PhysicsPlayerTest, SaveBytesInOrder) {
    Place(vxVec3(1, 2, 3), vxVec3(4, 5, 6));
    phys->SetMovementType(PMTYPE_CROUCH);
    phys->SaveState();
    phys->wallJumpEnabled = true;
    std::vector<char> buffer(1 << 12);
    vxFile_Memory out("save", buffer.data(), 1 << 12);
    {
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        phys->Save(&savefile);
    }
    vxBytes state;
    state.Vec3(vxVec3(1, 2, 3)).Vec3(vxVec3(4, 5, 6)).Vec3(vxVec3(1, 2, 3)).Vec3(vxVec3(0, 0, 0)).Float(0);
    state.Int(PMTYPE_CROUCH).Int(0).Int(0);
    vxBytes expected;
    expected.Int(0);
    expected.bytes.insert(expected.bytes.end(), state.bytes.begin(), state.bytes.end());
    expected.bytes.insert(expected.bytes.end(), state.bytes.begin(), state.bytes.end());
    expected.Float(260).Float(140).Float(16).Float(120).Int(0);
    // The user command: three ints, four bytes, five shorts, two bytes, an int.
    expected.Int(0).Int(0).Int(0);
    expected.bytes.insert(expected.bytes.end(), 4 + 10 + 2, 0);
    expected.Int(0);
    expected.Vec3(vxVec3(0, 0, 0));                        // view angles
    expected.Int(0).Float(0).Float(0);                     // step ms, seconds, speed
    expected.Vec3(vxVec3(0, 0, 0)).Vec3(vxVec3(0, 0, 0));  // view forward, right
    expected.Bool(false).Bool(false);                      // walking, ground plane
    expected.Float(0).Vec3(vxVec3(0, 0, 0)).Vec3(vxVec3(0, 0, 0)).Vec3(vxVec3(0, 0, 0)).Vec3(vxVec3(0, 0, 0));
    expected.Int(0).Vec3(vxVec3(0, 0, 0)).Vec3(vxVec3(0, 0, 0)).Float(0).Int(0).String("").Int(0).Int(0).Int(0).Int(0);
    expected.String("");                                 // ground material
    expected.Bool(false).Vec3(vxVec3(0, 0, 0));          // ladder
    expected.Int(0).Int(0);                              // liquid
    expected.Bool(false).Bool(false).Int(0);             // air jump
    expected.Bool(false).Bool(false).Bool(true).Int(0);  // wall jump
    expected.Vec3(vxVec3(0, 0, 0)).Int(0);               // delta move, blocking entity
    expected.Int(0).Int(0);                              // liquid again
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin(), buffer.begin() + out.Tell()), expected.bytes);
}

TEST_F(PhysicsPlayerTest, RestoreWithNonFiniteValuesKeepsTheState) {
    Place(vxVec3(1, 2, 3));
    std::vector<char> buffer(1 << 12);
    vxFile_Memory out("save", buffer.data(), 1 << 12);
    {
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        phys->Save(&savefile);
    }
    // The first float of the block, after the empty object table: the current origin's x.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    memcpy(buffer.data() + 4, &nan, 4);

    vxTestEntity* other = SpawnEntity(3, "restored");
    std::unique_ptr<vxPhysics_Player> restored(NewPlayerPhysics(other));
    restored->SetOrigin(vxVec3(7, 8, 9));
    restored->SetMaxStepHeight(10);
    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    game.warnings.clear();
    restored->Restore(&restore);
    EXPECT_EQ(in.Tell(), out.Tell());
    EXPECT_EQ(restored->PlayerGetOrigin(), vxVec3(7, 8, 9));
    EXPECT_EQ(restored->GetMaxStepHeight(), 10.0f) << "the damaged block is refused as a whole";
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find("'restored'"), std::string::npos) << game.warnings[0];
    other->ReplacePhysicsObject(nullptr);
    restored->SetSelf(nullptr);
}

// The box comes back upright and linked as saved: left out of the clip world until the player's
// next evaluation, the others' traces of the load's first frame went through it.
TEST_F(PhysicsPlayerTest, RestoreUnderTurnedGravityKeepsTheUprightBoxLinked) {
    phys->SetGravity(vxVec3(GRAVITY, 0, 0));
    Place(vxVec3(0, -150, 100));
    const vxMat3 upright = phys->GetGravityAxis();
    ASSERT_NE(upright, mat3Identity);
    ASSERT_TRUE(phys->GetClipModel()->IsLinked());

    std::vector<char> buffer(1 << 16);
    vxFile_Memory out("save", buffer.data(), 1 << 16);
    {
        vxSaveGame savefile(&out);
        savefile.AddObject(player);
        savefile.WriteObjectTable();
        vxClipModel::SaveTraceModels(&savefile);
        phys->vxPhysics_Base::Save(&savefile);
        phys->vxPhysics_Actor::Save(&savefile);
        phys->Save(&savefile);
    }
    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    vxClipModel::RestoreTraceModels(&restore);
    vxPhysics_Player restored;
    restored.vxPhysics_Base::Restore(&restore);
    restored.vxPhysics_Actor::Restore(&restore);
    restored.Restore(&restore);
    EXPECT_EQ(restored.GetClipModel()->GetAxis(), upright);
    EXPECT_TRUE(restored.GetClipModel()->IsLinked());
    EXPECT_EQ(restored.GetClipModel()->GetAbsBounds(), phys->GetClipModel()->GetAbsBounds());
    EXPECT_EQ(restored.GetWallJumpState(), 0);
    EXPECT_EQ(restored.GetMoveState().origin, vxVec3(0, -150, 100));
    restored.UnlinkClip();
    restored.ClearContacts();
    restored.SetSelf(nullptr);
    restore.DeleteObjects();
}

TEST_F(PhysicsPlayerTest, ClassRecord) {
    EXPECT_STREQ(vxPhysics_Player::Type.classname, "vxPhysics_Player");
    EXPECT_STREQ(vxPhysics_Player::Type.superclass, "vxPhysics_Actor");
    EXPECT_TRUE(phys->IsOfClass(vxPhysics_Actor::Type));
    EXPECT_EQ(phys->GetTime(), game.time);
    vxImpactInfo info;
    phys->SetLinearVelocity(vxVec3(1, 2, 3));
    phys->GetImpactInfo(0, vxVec3(9, 9, 9), &info);
    EXPECT_EQ(info.invMass, 0.01f);
    EXPECT_EQ(info.velocity, vxVec3(1, 2, 3));
    EXPECT_EQ(info.position, vxVec3(0, 0, 0));
}

}  // namespace
