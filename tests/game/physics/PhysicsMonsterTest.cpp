// Monster movement on the physics room: ground moves that step up, step down, slide and stop at
// actors; jumps, falls, flying and forced ground moves; rest and waking; impulses, pushes and the
// bound branch; the world-bounds guard; the ground kick; the snapshot bits and the save block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "core/math/Math.h"
#include "core/math/Rotation.h"
#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/physics/Physics_Monster.h"
#include "tests/game/physics/PhysicsTestSupport.h"

namespace {

// Both boxes have their origin at the feet. LOW_BOX is 16 high, below the default step height of
// 18, so a monster can step onto it unless another rule forbids that.
const vxBounds SMALL_BOX(vxVec3(-8, -8, 0), vxVec3(8, 8, 56));
const vxBounds LOW_BOX(vxVec3(-16, -16, 0), vxVec3(16, 16, 16));
// Kept positive and negated where the fixture sets it. One step of 16 ms adds 1066 * 0.016 =
// 17.056 to the falling speed.
const float GRAVITY = 1066.0f;

// Couples a message with the storage it writes to. The message refers to the buffer of the same
// object, so pass it by reference: a copied message would still use the first object's buffer.
struct vxMsg {
    unsigned char buffer[1024];
    vxBitMsg msg;
    vxMsg() {
        memset(buffer, 0, sizeof(buffer));
        msg.Init(buffer, sizeof(buffer));
        msg.BeginWriting();
    }
    // Returns the bytes in use, including a last byte that is partly filled. Its spare bits are
    // zero because the buffer is cleared first.
    std::vector<unsigned char> Bytes() const { return std::vector<unsigned char>(buffer, buffer + msg.GetSize()); }
};

// Bits packed from the lowest of each byte up, written by hand for the golden snapshots.
struct vxBitPacker {
    std::vector<unsigned char> bytes;
    int bits = 0;
    // Appends the low count bits of value, lowest first, and starts a new zero byte at each
    // multiple of 8. Put(5, 3) on an empty packer gives 0x05, and Put(3, 2) after it fills bits 3
    // and 4, giving 0x1d. The count may not exceed 32, the width of the shifted value.
    vxBitPacker& Put(unsigned int value, int count) {
        for (int i = 0; i < count; i++, bits++) {
            if (bits % 8 == 0) {
                bytes.push_back(0);
            }
            bytes.back() |= ((value >> i) & 1) << (bits % 8);
        }
        return *this;
    }
    vxBitPacker& Float(float f) {
        unsigned int v;
        // Copies the raw representation, so the float goes out bit for bit and without rounding.
        memcpy(&v, &f, 4);
        return Put(v, 32);
    }
};

// A sign bit, 5 exponent bits and 10 mantissa bits make the 16 bits a packed velocity takes.
// Packing loses precision, so tests compare a value read back with Unpacked(f), not with f.
int Packed(float f) { return vxMath::FloatToBits(f, 5, 10); }
float Unpacked(float f) { return vxMath::BitsToFloat(Packed(f), 5, 10); }

class PhysicsMonsterTest : public PhysicsTest {
protected:
    PhysicsMonsterTest() {
        game.gravity.Set(0, 0, -GRAVITY);
        LoadMap("maps/physics/room.map");
    }

    // Builds the entity by hand because its class varies: the actor and moveable tests need their
    // own types. That means setting the number, the name, the game's entity slot and the spawn id
    // here. The physics stays in the fixture's deque and the entity gets a plain pointer to it.
    template <class T = vxTestEntity>
    T* Place(int number, const char* name, const vxVec3& origin, const vxBounds& box = SMALL_BOX) {
        T* ent = new T;
        ent->entityNumber = number;
        ent->SetName(name);
        game.entities[number] = ent;
        game.spawnIds[number] = 1;
        physics.emplace_back(new vxPhysics_Monster);
        vxPhysics_Monster* phys = physics.back().get();
        phys->SetSelf(ent);
        phys->SetClipMask(CONTENTS_SOLID);
        vxClipModel* model = new vxClipModel(BoxTrm(box[0], box[1]));
        model->SetContents(CONTENTS_SOLID);
        phys->SetClipModel(model, 1.0f);
        phys->SetOrigin(origin);
        ent->ReplacePhysicsObject(phys);
        return ent;
    }
    // The cast is unchecked, so it may be used just for entities whose current physics came from
    // Place.
    static vxPhysics_Monster* Phys(vxEntity* ent) { return static_cast<vxPhysics_Monster*>(ent->PhysicsObject()); }
    // Uses entity number 10 each time. A test that wants a second monster clears the physics list
    // and removes entity 10 first.
    vxPhysics_Monster* Monster(const vxVec3& origin) { return Phys(Place(10, "imp", origin)); }
    // Advances the clock before evaluating, so the physics is given the end time of its step. The
    // result is true when the monster moved and false when it rests.
    bool Step(vxPhysics_Monster* m) {
        game.time += 16;
        return m->Evaluate(16, game.time);
    }

    // Clearing this before removing the entity destroys the physics first, while its owner still
    // exists. As a member of the derived fixture it also goes before the PhysicsTest part.
    std::deque<std::unique_ptr<vxPhysics_Monster>> physics;
};

TEST_F(PhysicsMonsterTest, ClassRecordAndDefaults) {
    EXPECT_STREQ(vxPhysics_Monster::Type.classname, "vxPhysics_Monster");
    EXPECT_STREQ(vxPhysics_Monster::Type.superclass, "vxPhysics_Actor");
    vxPhysics_Monster* m = Monster(vxVec3(0, -300, 0.1f));
    EXPECT_EQ(m->GetMaxStepHeight(), 18.0f);
    // A new monster is awake although it stands still. It has to run a step before it can come to
    // rest.
    EXPECT_FALSE(m->IsAtRest());
    EXPECT_EQ(m->GetMoveResult(), MONSTER_MOVE_OK);
    vxImpactInfo info;
    m->SetLinearVelocity(vxVec3(1, 2, 3));
    m->GetImpactInfo(0, vxVec3(5, 5, 5), &info);
    // The inverse mass of 0.01 belongs to the default mass of 100: passing a density to
    // SetClipModel did not change it. The velocity is the plain linear one and the position stays
    // zero, whatever point was asked about.
    EXPECT_EQ(info.invMass, 0.01f);
    EXPECT_EQ(info.velocity, vxVec3(1, 2, 3));
    EXPECT_EQ(info.position, vxVec3(0, 0, 0));
}

// The 16-unit step spans x 64..128 and y -64..64; the box is 16 wide.
TEST_F(PhysicsMonsterTest, GroundMovesTable) {
    // The step up moves x from 40 to 64, which puts the box front at 72, past the step's face at
    // 64, so it ends 16 higher. With a step height of 10 the front stops 0.25 before the face, at
    // x 55.75. Off the ledge the box's back is at 132, beyond 128, and the 16-unit drop is within
    // the step height, so the monster is set down and does not fall.
    struct Case {
        const char* what;
        vxVec3 start;
        vxVec3 delta;
        float stepHeight;
        int result;
        vxVec3 end;
    } cases[] = {
        // Traces stop 0.25 short of what they hit: a monster rests 0.25 above the floor.
        {"floor", vxVec3(0, -300, 0.25f), vxVec3(24, 0, 0), 18, MONSTER_MOVE_STEPPED, vxVec3(24, -300, 0.25f)},
        {"step up", vxVec3(40, 0, 0.25f), vxVec3(24, 0, 0), 18, MONSTER_MOVE_STEPPED, vxVec3(64, 0, 16.25f)},
        {"step too high", vxVec3(40, 0, 0.25f), vxVec3(24, 0, 0), 10, MONSTER_MOVE_SLIDING, vxVec3(55.75f, 0, 0.25f)},
        {"off the ledge", vxVec3(100, 0, 16.25f), vxVec3(40, 0, 0), 18, MONSTER_MOVE_STEPPED, vxVec3(140, 0, 0.25f)},
        // The slide along the wall keeps the whole displacement's length.
        {"along the wall", vxVec3(-490, -200, 0.25f), vxVec3(-24, 24, 0), 18, MONSTER_MOVE_SLIDING,
         vxVec3(-503.75f, -162.25f, 0.25f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vxPhysics_Monster* m = Monster(c.start);
        m->SetMaxStepHeight(c.stepHeight);
        m->SetDelta(c.delta);
        EXPECT_TRUE(Step(m));
        // In the wall case the first leg covers 13.75 on both axes, to y -186.25. The second leg
        // then takes the full 24 along the wall, ending at -162.25. A slide with just the
        // remaining distance would end at -176.
        EXPECT_EQ(m->GetMoveResult(), c.result);
        EXPECT_NEAR((m->GetOrigin() - c.end).Length(), 0.0f, 0.05f) << m->GetOrigin().ToString();
        EXPECT_TRUE(m->OnGround());
        // The delta is consumed: the next evaluation rests.
        EXPECT_FALSE(Step(m));
        EXPECT_TRUE(m->IsAtRest());
        // The physics goes before its entity, and number 10 is free for the next row.
        physics.clear();
        game.RemoveEntity(10);
    }
}

// Both rounds use the same box and the same move; the class of the obstacle is the single
// difference. Its near side is at x 84, so a blocked monster stops with its origin near 76, while
// the other one completes its 24 units to x 84 on top of the box, at z 16.1.
TEST_F(PhysicsMonsterTest, ActorsAreNeverSteppedOver) {
    for (bool actor : {true, false}) {
        SCOPED_TRACE(actor);
        vxEntity* low = nullptr;
        if (actor) {
            low = Place<vxPushTestActor>(11, "low", vxVec3(100, -200, 0.1f), LOW_BOX);
        } else {
            low = Place<vxTestEntity>(11, "low", vxVec3(100, -200, 0.1f), LOW_BOX);
        }
        vxPhysics_Monster* m = Monster(vxVec3(60, -200, 0.1f));
        m->SetDelta(vxVec3(24, 0, 0));
        Step(m);
        EXPECT_EQ(m->GetMoveResult(), actor ? MONSTER_MOVE_BLOCKED : MONSTER_MOVE_STEPPED);
        // The blocking entity is reported for an actor, and a move that steps over its obstacle
        // reports none.
        EXPECT_EQ(m->GetSlideMoveEntity(), actor ? low : nullptr);
        EXPECT_NEAR(m->GetOrigin().z, actor ? 0.0f : 16.1f, 0.3f);
        EXPECT_NEAR(m->GetOrigin().x, actor ? 76.0f : 84.0f, 0.3f);
        physics.clear();
        game.RemoveEntity(10);
        game.RemoveEntity(11);
    }
}

TEST_F(PhysicsMonsterTest, AirBranchesJumpFallFlyAndForcedGround) {
    const float fall = GRAVITY * 0.016f;
    // A jump leaves the ground.
    vxPhysics_Monster* m = Monster(vxVec3(0, -300, 0.1f));
    m->SetLinearVelocity(vxVec3(0, 0, 200));
    Step(m);
    EXPECT_EQ(m->GetMoveResult(), MONSTER_MOVE_OK);
    EXPECT_FALSE(m->OnGround());
    // The speed loses one step of gravity, but the height gained is 200 * 0.016 = 3.2. The
    // position therefore moves with the velocity from before gravity was added.
    EXPECT_FLOAT_EQ(m->GetLinearVelocity().z, 200 - fall);
    EXPECT_NEAR(m->GetOrigin().z, 0.1f + 3.2f, 0.01f);
    physics.clear();
    game.RemoveEntity(10);

    // Dropped in the air: still at first, then falling, which a free slide reports as a move.
    m = Monster(vxVec3(0, -300, 100));
    Step(m);
    EXPECT_EQ(m->GetMoveResult(), MONSTER_MOVE_OK);
    // The first step from a standstill gains speed without moving. The second step moves by that
    // speed, about 0.27 units down.
    EXPECT_FLOAT_EQ(m->GetLinearVelocity().z, -fall);
    Step(m);
    EXPECT_EQ(m->GetMoveResult(), MONSTER_MOVE_OK);
    EXPECT_LT(m->GetOrigin().z, 100.0f);
    // With no time to move in, no slide takes place and the result is plain falling. This is the
    // way to tell it from the free slide, which reports a move.
    m->Evaluate(0, game.time);
    EXPECT_EQ(m->GetMoveResult(), MONSTER_MOVE_FALLING);

    // Flying adds no gravity, even on the ground.
    m->UseFlyMove(true);
    m->SetLinearVelocity(vxVec3(50, 0, 0));
    const vxVec3 before = m->GetOrigin();
    Step(m);
    EXPECT_EQ(m->GetLinearVelocity(), vxVec3(50, 0, 0));
    // 50 * 0.016 = 0.8 units along x. The exact comparisons of velocity and height show that no
    // gravity is mixed in.
    EXPECT_NEAR(m->GetOrigin().x, before.x + 0.8f, 1e-4f);
    EXPECT_EQ(m->GetOrigin().z, before.z);

    // A forced ground move in the air: no floor within a step, so a plain move.
    m->UseFlyMove(false);
    m->UseVelocityMove(true);
    m->SetDelta(vxVec3(10, 0, 0));
    const vxVec3 start = m->GetOrigin();
    Step(m);
    EXPECT_EQ(m->GetMoveResult(), MONSTER_MOVE_OK);
    EXPECT_EQ(m->GetOrigin(), start + vxVec3(10, 0, 0));
    // The velocity is derived from the move: 10 units in 0.016 s is 625. The falling speed from
    // before is gone, since the forced ground move has no vertical part.
    EXPECT_FLOAT_EQ(m->GetLinearVelocity().x, 625.0f);
    EXPECT_EQ(m->GetLinearVelocity().z, 0.0f);
    physics.clear();
    game.RemoveEntity(10);

    // The velocity drives the ground move.
    m = Monster(vxVec3(0, -300, 0.1f));
    m->SetDeltaFromVelocity(true);
    m->SetLinearVelocity(vxVec3(100, 0, 0));
    Step(m);
    EXPECT_EQ(m->GetMoveResult(), MONSTER_MOVE_STEPPED);
    // The delta is made from the velocity, 100 * 0.016 = 1.6, and deriving the velocity back from
    // the move leaves it at 100.
    EXPECT_NEAR(m->GetOrigin().x, 1.6f, 1e-4f);
    EXPECT_EQ(m->GetLinearVelocity(), vxVec3(100, 0, 0));
}

// A monster on the floor with no delta rests in its first step, records the time and clears
// THINK_PHYSICS on its entity. Whatever gives it motion has to set that flag again, or the entity
// would stay asleep with work pending.
TEST_F(PhysicsMonsterTest, RestWakingAndImpulses) {
    vxEntity* ent = Place(10, "imp", vxVec3(0, -300, 0.1f));
    vxPhysics_Monster* m = Phys(ent);
    EXPECT_FALSE(Step(m));
    EXPECT_TRUE(m->IsAtRest());
    EXPECT_EQ(m->GetRestStartTime(), game.time);
    EXPECT_FALSE(ent->thinkFlags & THINK_PHYSICS);
    EXPECT_FALSE(Step(m));

    // A zero delta does not wake it, so passing one in each frame costs no thinking. A real delta
    // wakes it for one moving step, after which it rests again.
    m->SetDelta(vxVec3(0, 0, 0));
    EXPECT_TRUE(m->IsAtRest());
    m->SetDelta(vxVec3(4, 0, 0));
    EXPECT_FALSE(m->IsAtRest());
    EXPECT_TRUE(ent->thinkFlags & THINK_PHYSICS);
    EXPECT_TRUE(Step(m));
    EXPECT_FALSE(Step(m));

    // Impulses are ignored entirely while impact is off.
    m->DisableImpact();
    m->ApplyImpulse(0, vxVec3(0, 0, 0), vxVec3(500, 0, 0));
    EXPECT_TRUE(m->IsAtRest());
    EXPECT_EQ(m->GetLinearVelocity(), vxVec3(0, 0, 0));
    m->EnableImpact();
    m->ApplyImpulse(0, vxVec3(0, 0, 0), vxVec3(500, 0, 0));
    EXPECT_FALSE(m->IsAtRest());
    // The change in speed is impulse times inverse mass: 500 * 0.01 = 5.
    EXPECT_EQ(m->GetLinearVelocity(), vxVec3(5, 0, 0));
    m->PutToRest();
    EXPECT_TRUE(m->IsAtRest());
    EXPECT_EQ(m->GetLinearVelocity(), vxVec3(0, 0, 0));
}

// The push velocity is the distance from the saved state divided by the time: (8 0 -16) over 1000
// ms is the same vector per second, its part along gravity included. A time of 0 would divide by
// zero, so SetPushed(0) leaves the value alone.
TEST_F(PhysicsMonsterTest, PushesKeepTheirPartAlongGravityAndZeroStepsChangeNothing) {
    vxPhysics_Monster* m = Monster(vxVec3(0, -300, 40));
    m->SaveState();
    m->Translate(vxVec3(8, 0, -16));
    m->SetPushed(1000);
    EXPECT_EQ(m->GetPushedLinearVelocity(), vxVec3(8, 0, -16));
    m->SetPushed(0);
    EXPECT_EQ(m->GetPushedLinearVelocity(), vxVec3(8, 0, -16));
    // The push already moved the monster: its own move takes it out, and it is spent.
    Step(m);
    EXPECT_EQ(m->GetPushedLinearVelocity(), vxVec3(0, 0, 0));
    EXPECT_NEAR(m->GetLinearVelocity().x, 0.0f, 1e-4f);
    // The push of 8 units per second is subtracted for one step: 8 - 0.128 = 7.872.
    EXPECT_NEAR(m->GetOrigin().x, 8.0f - 8.0f * 0.016f, 1e-4f);
    // Goes back to the state stored before the push, which undoes the position and the push
    // velocity together.
    m->RestoreState();
    EXPECT_EQ(m->GetOrigin(), vxVec3(0, -300, 40));
    EXPECT_EQ(m->GetPushedLinearVelocity(), vxVec3(0, 0, 0));

    // A ground move of no time still moves by its delta but leaves the velocity finite.
    physics.clear();
    game.RemoveEntity(10);
    m = Monster(vxVec3(0, -300, 0.25f));
    m->SetLinearVelocity(vxVec3(0, 0, 0));
    m->SetDelta(vxVec3(4, 0, 0));
    EXPECT_TRUE(m->Evaluate(0, game.time));
    // Velocity is normally the move divided by the step time. With a time of 0 that quotient is
    // not finite, so the old velocity has to stay.
    EXPECT_EQ(m->GetLinearVelocity(), vxVec3(0, 0, 0));
    EXPECT_NEAR(m->GetOrigin().x, 4.0f, 1e-4f);
}

TEST_F(PhysicsMonsterTest, BoundMonstersFollowTheirMaster) {
    vxTestEntity* ent = Place(10, "rider", vxVec3(10, -300, 40));
    vxTestEntity* master = SpawnEntity(11, "train");
    vxPhysics_Monster* m = Phys(ent);
    // The test entity answers with these master values in place of the train's real position. They
    // must be set before SetMaster, which stores the offset from them: (10 -300 40) minus (0 -300
    // 0) is (10 0 40).
    ent->bound = true;
    ent->masterOrigin.Set(0, -300, 0);
    m->SetMaster(master);
    EXPECT_FALSE(m->IsPushable());
    EXPECT_EQ(m->CurrentState().localOrigin, vxVec3(10, 0, 40));

    ent->masterOrigin.Set(16, -300, 0);
    ent->masterAxis = vxAngles(0, 90, 0).ToMat3();
    EXPECT_TRUE(Step(m));
    // A yaw of 90 degrees turns the local (10 0 40) into (0 10 40), and the master's (16 -300 0)
    // is added. The move of (6 10 0) in 0.016 s makes the velocity (375 625 0).
    EXPECT_NEAR((m->GetOrigin() - vxVec3(16, -290, 40)).Length(), 0.0f, 1e-4f);
    const vxVec3 velocity = m->GetLinearVelocity();
    EXPECT_NEAR((velocity - vxVec3(375, 625, 0)).Length(), 0.0f, 0.1f);
    EXPECT_NEAR(m->GetMasterDeltaYaw(), 90.0f, 1e-3f);
    // A zero step keeps the velocity.
    EXPECT_TRUE(m->Evaluate(0, game.time));
    EXPECT_EQ(m->GetLinearVelocity(), velocity);

    // Unbinding makes the monster pushable and wakes it, so that it runs its own movement again
    // from where the master left it.
    m->SetMaster(nullptr);
    EXPECT_TRUE(m->IsPushable());
    EXPECT_FALSE(m->IsAtRest());
}

TEST_F(PhysicsMonsterTest, LeavingTheWorldWarnsAndRests) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        vxVec3 origin;
        const char* warning;
    } cases[] = {
        {vxVec3(0, 0, -5000), "clip model outside world bounds for entity 'imp' at (0 0 -5000)"},
        {vxVec3(nan, 0, 0), nullptr},
    };
    for (const Case& c : cases) {
        vxPhysics_Monster* m = Monster(c.origin);
        // Cleared after placing the monster, because placing it at a bad origin may already warn.
        // What is counted comes from the step alone.
        game.warnings.clear();
        Step(m);
        // A non-finite origin has the clip model's link complain first.
        ASSERT_EQ(game.warnings.size(), c.warning ? 1u : 2u);
        if (c.warning) {
            EXPECT_EQ(game.warnings[0], c.warning);
        }
        EXPECT_EQ(game.warnings.back().find("clip model outside world bounds for entity 'imp'"), 0u);
        // Coming to rest with zero velocity keeps the monster from falling on and repeating the
        // warning every frame.
        EXPECT_TRUE(m->IsAtRest());
        EXPECT_EQ(m->GetLinearVelocity(), vxVec3(0, 0, 0));
        physics.clear();
        game.RemoveEntity(10);
    }
}

TEST_F(PhysicsMonsterTest, GroundEntitiesFeelTheMonsterAndStaleHandlesAreDropped) {
    vxPushTestMoveable* crate = Place<vxPushTestMoveable>(11, "crate", vxVec3(0, -300, 0.1f), LOW_BOX);
    // The crate's top is at z 16.1, so the monster starts 0.1 above it and lands within the step.
    vxPhysics_Monster* m = Monster(vxVec3(0, -300, 16.2f));
    m->SetLinearVelocity(vxVec3(0, 0, -100));
    Step(m);
    EXPECT_TRUE(m->OnGround());
    EXPECT_EQ(m->GetGroundEntity(), crate);
    // 0.1 of the velocity per unit of inverse mass.
    EXPECT_EQ(crate->record.calls, std::vector<std::string>({"impulse 0 0 -1000"}));

    // Entities touching the monster that are gone are forgotten when it moves.
    vxEntity* gone = SpawnEntity(12, "gone");
    m->AddContactEntity(gone);
    m->AddContactEntity(crate);
    ASSERT_EQ(m->NumContactEntities(), 2);
    game.RemoveEntity(12);
    m->SetDelta(vxVec3(1, 0, 0));
    Step(m);
    ASSERT_EQ(m->NumContactEntities(), 1);
    EXPECT_EQ(m->ContactEntityHandle(0).GetEntity(), crate);
}

// The whole layout is 231 bits. Origin goes as three raw floats and velocity as three packed
// values. The local origin is sent as differences from the origin, so x costs a flag and a float
// while the equal y and z cost one zero bit each. The push velocity is sent against zero in the
// same way, followed by the rest time and the ground flag.
TEST_F(PhysicsMonsterTest, SnapshotGoldenBitsAndReadBack) {
    vxTestEntity* ent = Place(10, "imp", vxVec3(1, 2, 3));
    vxPhysics_Monster* m = Phys(ent);
    // Save, move by -16 and a push time of 1000 ms give a push velocity of (0 0 -16), so the
    // snapshot has one push field that is not zero.
    m->SaveState();
    m->Translate(vxVec3(0, 0, -16));
    m->SetPushed(1000);
    m->SetLinearVelocity(vxVec3(100, 0, -50));
    ent->bound = true;
    ent->masterOrigin.Set(10, 0, 0);
    m->SetMaster(SpawnEntity(11, "master"));
    ASSERT_EQ(m->CurrentState().localOrigin, vxVec3(-9, 2, -13));

    vxMsg delta;
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, nullptr, &delta.msg);
    m->WriteToSnapshot(writer);
    vxBitPacker expected;
    expected.Float(1).Float(2).Float(-13);
    expected.Put(Packed(100), 16).Put(Packed(0), 16).Put(Packed(-50), 16);
    expected.Put(1, 1).Float(-9).Put(0, 1).Put(0, 1);
    expected.Put(0, 1).Put(0, 1).Put(1, 1).Put(Packed(-16), 16);
    expected.Put(static_cast<unsigned int>(-1), 32).Put(0, 1);
    EXPECT_EQ(delta.msg.GetNumBitsWritten(), expected.bits);
    EXPECT_EQ(delta.Bytes(), expected.bytes);

    // Another monster reads exactly the fields sent; its clip model stays where it was.
    vxPhysics_Monster* other = Phys(Place(12, "copy", vxVec3(0, -300, 0.1f)));
    // Taken before reading, to show that ReadFromSnapshot changes the state but does not link the
    // model at the new origin.
    const vxBounds linkedAt = other->GetAbsBounds();
    vxBitMsgDelta reader;
    delta.msg.BeginReading();
    reader.InitReading(nullptr, nullptr, &delta.msg);
    other->ReadFromSnapshot(reader);
    const vxMonsterMoveState& s = other->CurrentState();
    EXPECT_EQ(s.origin, vxVec3(1, 2, -13));
    EXPECT_EQ(s.velocity, vxVec3(Unpacked(100), Unpacked(0), Unpacked(-50)));
    EXPECT_EQ(s.localOrigin, vxVec3(-9, 2, -13));
    EXPECT_EQ(s.pushVelocity, vxVec3(Unpacked(0), Unpacked(0), Unpacked(-16)));
    EXPECT_EQ(s.atRest, -1);
    EXPECT_FALSE(s.onGround);
    EXPECT_EQ(other->GetAbsBounds(), linkedAt);

    // Against a base of the same state every field is one unchanged bit.
    vxMsg base, unchanged, nothing;
    // The first pass exists to fill the base message; its normal output is thrown away. The base
    // is then rewound and the same state written against it.
    writer.InitWriting(nullptr, &base.msg, &nothing.msg);
    m->WriteToSnapshot(writer);
    base.msg.BeginReading();
    writer.InitWriting(&base.msg, nullptr, &unchanged.msg);
    m->WriteToSnapshot(writer);
    // Twelve components of the four vectors, the rest time and the ground flag make 14 fields.
    EXPECT_EQ(unchanged.msg.GetNumBitsWritten(), 14);
}

TEST_F(PhysicsMonsterTest, ANonFiniteSnapshotKeepsTheState) {
    vxPhysics_Monster* sender = Monster(vxVec3(0, -300, 0.1f));
    sender->SetOrigin(vxVec3(std::numeric_limits<float>::infinity(), 0, 0));
    vxMsg delta;
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, nullptr, &delta.msg);
    sender->WriteToSnapshot(writer);
    // A marker right behind the snapshot. The reader must consume all fields even though it
    // refuses them, or whatever follows in the message would be read from the wrong bit.
    delta.msg.WriteBits(0x5a, 8);

    vxPhysics_Monster* m = Phys(Place(11, "keeper", vxVec3(4, 5, 6)));
    game.warnings.clear();
    vxBitMsgDelta reader;
    delta.msg.BeginReading();
    reader.InitReading(nullptr, nullptr, &delta.msg);
    m->ReadFromSnapshot(reader);
    EXPECT_EQ(m->GetOrigin(), vxVec3(4, 5, 6));
    EXPECT_EQ(m->GetLinearVelocity(), vxVec3(0, 0, 0));
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find("'keeper'"), std::string::npos);
    EXPECT_EQ(delta.msg.ReadBits(8), 0x5a);
}

TEST_F(PhysicsMonsterTest, SaveBytesAndRestore) {
    vxTestEntity* ent = Place(10, "imp", vxVec3(1, 2, 3));
    vxPhysics_Monster* m = Phys(ent);
    m->SetLinearVelocity(vxVec3(4, 5, 6));
    // Saving the state after setting the velocity makes the current and saved states equal, which
    // is why the expected bytes hold the same state twice.
    m->SaveState();
    m->SetMaxStepHeight(12);
    m->UseFlyMove(true);
    m->DisableImpact();
    m->SetDelta(vxVec3(7, 8, 9));

    std::vector<char> buffer(1 << 12);
    vxFile_Memory out("save", buffer.data(), 1 << 12);
    int tableSize;
    {
        vxSaveGame savefile(&out);
        savefile.AddObject(ent);
        savefile.WriteObjectTable();
        // The object table is of no interest here, so the comparison starts behind it. The offset
        // also finds the first float of the state for the damage done further down.
        tableSize = out.Tell();
        m->Save(&savefile);
    }
    vxBytes expected;
    for (int i = 0; i < 2; i++) {
        expected.Vec3(vxVec3(1, 2, 3)).Vec3(vxVec3(4, 5, 6)).Vec3(vxVec3(1, 2, 3)).Vec3(vxVec3(0, 0, 0));
        expected.Bool(false).Int(-1);
    }
    // Step height 12 and the delta come from the setters above; the two true flags come from
    // UseFlyMove and DisableImpact.
    expected.Float(12).Float(0.7f).Vec3(vxVec3(7, 8, 9));
    expected.Bool(false).Bool(true).Bool(false).Bool(true).Int(MONSTER_MOVE_OK).Int(0);
    EXPECT_EQ(std::vector<unsigned char>(buffer.begin() + tableSize, buffer.begin() + out.Tell()), expected.bytes);

    vxFile_Memory in("save", static_cast<const char*>(buffer.data()), out.Tell());
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    vxPhysics_Monster restored;
    restored.Restore(&restore);
    EXPECT_EQ(restored.CurrentState().origin, vxVec3(1, 2, 3));
    EXPECT_EQ(restored.GetMaxStepHeight(), 12.0f);
    EXPECT_EQ(restored.GetMoveResult(), MONSTER_MOVE_OK);
    restored.SetSelf(nullptr);
    restore.DeleteObjects();

    // A damaged float keeps what the object had, with one warning.
    buffer[tableSize + 3] = static_cast<char>(0x7f);
    // Together the two bytes turn the first float, the origin's x of 1.0, from 0x3f800000 into
    // 0x7fc00000, a NaN, as the bytes are stored lowest first.
    buffer[tableSize + 2] = static_cast<char>(0xc0);
    vxFile_Memory bad("save", static_cast<const char*>(buffer.data()), out.Tell());
    vxRestoreGame damaged(&bad);
    damaged.CreateObjects();
    vxPhysics_Monster kept;
    game.warnings.clear();
    kept.Restore(&damaged);
    EXPECT_EQ(kept.CurrentState().origin, vxVec3(0, 0, 0));
    // The step height in the file is 12 and undamaged, yet the default 18 stays. One bad float
    // makes Restore refuse the whole block, so no half-restored mix can arise.
    EXPECT_EQ(kept.GetMaxStepHeight(), 18.0f);
    EXPECT_EQ(game.warnings.size(), 1u);
    kept.SetSelf(nullptr);
    damaged.DeleteObjects();
}

// The collision box on walking physics stays aligned with the world whichever way its owner faces.
// An actor therefore keeps the turn in its view axis.
TEST_F(PhysicsMonsterTest, TurningAnActorTurnsItsViewAndKeepsItsBoxUpright) {
    const vxMat3 turned = vxAngles(0, 30, 0).ToMat3();
    vxPushTestActor* actor = Place<vxPushTestActor>(10, "marine", vxVec3(0, -300, 0.25f));
    actor->SetAxis(turned);
    EXPECT_EQ(actor->ViewAxis(), turned);
    EXPECT_EQ(actor->PhysicsObject()->GetAxis(), mat3Identity);
    // Other entities on walking physics keep their box as it is too; the rest turn it.
    vxTestEntity* walker = Place(11, "walker", vxVec3(100, -300, 0.25f));
    walker->SetAxis(turned);
    EXPECT_EQ(walker->PhysicsObject()->GetAxis(), mat3Identity);
    vxEntity* statue = SpawnEntity(12, "statue");
    // Dropping the replacement returns the entity to its own default physics, which does take the
    // turn.
    statue->ReplacePhysicsObject(nullptr);
    statue->SetAxis(turned);
    EXPECT_EQ(statue->PhysicsObject()->GetAxis(), turned);
}

}  // namespace
