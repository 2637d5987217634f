// The pusher on the physics room: riders lifted with and without a ceiling, a door on an actor
// against a wall, what blocks and what is exploded, crushed or gibbed instead, the push filters,
// impulses, a turning platform with a standing actor, the record and its revert, and the combined
// push with its cleaned axis.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/math/Rotation.h"
#include "game/physics/Clip.h"
#include "game/physics/Physics_Monster.h"
#include "game/physics/Push.h"
#include "game/player/Player.h"
#include "tests/game/physics/PhysicsTestSupport.h"

namespace {

const vxBounds CRATE_BOX(vxVec3(-16, -16, 0), vxVec3(16, 16, 16));
const vxBounds ACTOR_BOX(vxVec3(-8, -8, 0), vxVec3(8, 8, 56));
const vxBounds DOOR_BOX(vxVec3(-10, -32, 0), vxVec3(10, 32, 64));
const vxBounds PLATFORM_BOX(vxVec3(-64, -64, 0), vxVec3(64, 64, 8));

class PushTest : public PhysicsTest {
protected:
    PushTest() { LoadMap("maps/physics/room.map"); }

    // An entity of class T with a box of walking physics at origin.
    template <class T>
    T* Place(int number, const char* name, const vxVec3& origin, const vxBounds& box, float mass = 100.0f) {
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
        phys->SetMass(mass);
        ent->ReplacePhysicsObject(phys);
        return ent;
    }
    static vxPhysics_Monster* Phys(vxEntity* ent) { return static_cast<vxPhysics_Monster*>(ent->PhysicsObject()); }
    static const vxVec3& Origin(vxEntity* ent) { return ent->PhysicsObject()->GetOrigin(); }

    float Translate(vxTraceResult& results, vxEntity* pusher, int flags, const vxVec3& move) {
        return game.pusher.ClipTranslationalPush(results, pusher, flags, Origin(pusher) + move, move);
    }

    std::deque<std::unique_ptr<vxPhysics_Monster>> physics;
};

TEST_F(PushTest, APlatformLiftsItsRiderUnlessTheCeilingIsTooLow) {
    struct Case {
        vxVec3 where;
        float lift;
        bool blocked;
    } cases[] = {
        {vxVec3(0, -300, 0), 20, false},
        {vxVec3(0, -300, 0), 100, false},
        // Under the ceiling at 60 the crate's top at 24.1 has 35.9 to go.
        {vxVec3(320, -384, 0), 20, false},
        {vxVec3(320, -384, 0), 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lift);
        vxEntity* platform = Place<vxTestEntity>(10, "platform", c.where, PLATFORM_BOX);
        vxPushTestMoveable* crate = Place<vxPushTestMoveable>(11, "crate", c.where + vxVec3(0, 0, 8.1f), CRATE_BOX);
        ASSERT_TRUE(Phys(crate)->EvaluateContacts());
        ASSERT_TRUE(Phys(crate)->IsGroundClipModel(10, 0));
        game.pusher.BeginPushRecord();

        vxTraceResult results;
        const float mass = Translate(results, platform, 0, vxVec3(0, 0, c.lift));
        if (c.blocked) {
            EXPECT_EQ(results.fraction, 0.0f);
            EXPECT_EQ(results.c.entityNum, 11);
            EXPECT_EQ(results.endpos, Origin(platform));
            EXPECT_EQ(mass, 0.0f);
            EXPECT_EQ(Origin(crate).z, 8.1f);
            EXPECT_EQ(game.pusher.NumPushed(), 0);
            EXPECT_TRUE(crate->record.calls.empty());
        } else {
            EXPECT_EQ(results.fraction, 1.0f);
            EXPECT_EQ(results.endpos, Origin(platform) + vxVec3(0, 0, c.lift));
            EXPECT_EQ(mass, 100.0f);
            EXPECT_FLOAT_EQ(Origin(crate).z, 8.1f + c.lift);
            ASSERT_EQ(game.pusher.NumPushed(), 1);
            EXPECT_EQ(game.pusher.GetPushedEntity(0), crate);
            EXPECT_EQ(crate->record.calls, std::vector<std::string>({"impulse 0 0 0"}));
        }
        physics.clear();
        game.RemoveEntity(10);
        game.RemoveEntity(11);
    }
}

// The door at x 450..470 closes on a box at 482..498 with the wall at 512.
TEST_F(PushTest, ADoorPushesAnActorAndIsBlockedOrCrushesAtTheWall) {
    struct Case {
        float move;
        int flags;
        float fraction;
        std::vector<std::string> calls;
        float actorX;
    } cases[] = {
        // The pushed box ends the collision epsilon clear of the door.
        {20, 0, 1.0f, {"impulse 0 0 0"}, 498.25f},
        {40, 0, 0.0f, {}, 490},
        {40, PUSH_CRUSH, 1.0f, {"damage damage_crush by door at -1"}, 490},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move + c.flags);
        vxEntity* door = Place<vxTestEntity>(20, "door", vxVec3(460, -200, 0.1f), DOOR_BOX);
        vxPushTestActor* actor = Place<vxPushTestActor>(21, "marine", vxVec3(490, -200, 0.1f), ACTOR_BOX);
        game.pusher.BeginPushRecord();
        vxTraceResult results;
        Translate(results, door, c.flags, vxVec3(c.move, 0, 0));
        EXPECT_EQ(results.fraction, c.fraction);
        EXPECT_EQ(actor->record.calls, c.calls);
        EXPECT_NEAR(Origin(actor).x, c.actorX, 0.01f);
        if (c.fraction == 0.0f) {
            EXPECT_EQ(results.c.entityNum, 21);
            EXPECT_EQ(results.c.id, 0);
            // Seen from the door, the contact faces back at it.
            EXPECT_LT(results.c.normal.x, -0.99f);
        }
        physics.clear();
        game.RemoveEntity(20);
        game.RemoveEntity(21);
    }
}

// What stops the door at the wall: projectiles explode and let it pass, gibbable figures and items
// gib and still block, crushing goes before gibbing.
TEST_F(PushTest, WhatBlocksTableInItsOrder) {
    enum Kind { PROJECTILE, RAGDOLL, ITEM, ACTOR };
    struct Case {
        Kind kind;
        int flags;
        const char* gib;
        bool active;
        bool rotate;
        std::vector<std::string> calls;
        bool blocked;
    } cases[] = {
        {PROJECTILE, 0, "1", false, false, {"explode"}, false},
        {PROJECTILE, PUSH_CRUSH, "0", false, false, {"explode"}, false},
        {RAGDOLL, 0, "1", true, false, {"gib damage_Gib"}, true},
        {RAGDOLL, 0, "1", false, false, {}, true},
        {RAGDOLL, 0, "0", true, false, {}, true},
        {RAGDOLL, 0, nullptr, true, false, {}, true},
        {RAGDOLL, PUSH_CRUSH, "1", true, false, {"damage damage_crush by door at -1"}, false},
        {ITEM, 0, "1", false, false, {"gib damage_Gib"}, true},
        {ITEM, 0, "0", false, false, {}, true},
        {ACTOR, 0, "1", true, false, {"gib damage_Gib"}, true},
        // A turning door gibs figures only.
        {RAGDOLL, 0, "1", true, true, {"gib damage_Gib"}, true},
        {ITEM, 0, "1", false, true, {}, true},
        {PROJECTILE, 0, "0", false, true, {"explode"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " flags " << c.flags << " rotate " << c.rotate);
        // The turning door: a bar from a hinge near the -y wall sweeping towards it.
        const vxVec3 doorAt = c.rotate ? vxVec3(400, -470, 0.1f) : vxVec3(460, -200, 0.1f);
        const vxVec3 checkAt = c.rotate ? vxVec3(440, -490, 0.1f) : vxVec3(490, -200, 0.1f);
        const vxBounds doorBox = c.rotate ? vxBounds(vxVec3(0, -4, 0), vxVec3(64, 4, 64)) : DOOR_BOX;
        vxEntity* door = Place<vxTestEntity>(30, "door", doorAt, doorBox);
        vxEntity* check = nullptr;
        vxPushRecord* record = nullptr;
        if (c.kind == PROJECTILE) {
            auto* e = Place<vxPushTestProjectile>(31, "rocket", checkAt, ACTOR_BOX);
            check = e, record = &e->record;
        } else if (c.kind == RAGDOLL) {
            auto* e = Place<vxPushTestRagdoll>(31, "corpse", checkAt, ACTOR_BOX);
            e->SetActiveAF(c.active);
            check = e, record = &e->record;
        } else if (c.kind == ITEM) {
            auto* e = Place<vxPushTestItem>(31, "medkit", checkAt, ACTOR_BOX);
            check = e, record = &e->record;
        } else {
            auto* e = Place<vxPushTestActor>(31, "marine", checkAt, ACTOR_BOX);
            e->SetActiveAF(c.active);
            check = e, record = &e->record;
        }
        if (c.gib) {
            check->spawnArgs.Set("gib", c.gib);
        }
        game.pusher.BeginPushRecord();
        vxTraceResult results;
        if (c.rotate) {
            const vxRotation turn(doorAt, vxVec3(0, 0, 1), 90);
            game.pusher.ClipRotationalPush(results, door, c.flags, turn.ToMat3(), turn);
        } else {
            Translate(results, door, c.flags, vxVec3(40, 0, 0));
        }
        EXPECT_EQ(record->calls, c.calls);
        EXPECT_EQ(results.fraction, c.blocked ? 0.0f : 1.0f);
        if (c.blocked) {
            EXPECT_EQ(results.c.entityNum, 31);
        }
        physics.clear();
        game.RemoveEntity(30);
        game.RemoveEntity(31);
    }
}

TEST_F(PushTest, FiltersNoclipPlayersNonMoveablesAndWhatThePusherStandsOn) {
    // A player in noclip mode is never pushed.
    vxEntity* door = Place<vxTestEntity>(40, "door", vxVec3(460, -200, 0.1f), DOOR_BOX);
    vxPlayer* player = Place<vxPlayer>(41, "player", vxVec3(490, -200, 0.1f), ACTOR_BOX);
    vxTraceResult results;
    for (bool noclip : {true, false}) {
        player->noClip = noclip;
        Phys(player)->SetOrigin(vxVec3(490, -200, 0.1f));
        game.pusher.BeginPushRecord();
        Translate(results, door, 0, vxVec3(20, 0, 0));
        EXPECT_EQ(results.fraction, 1.0f);
        EXPECT_EQ(game.pusher.NumPushed(), noclip ? 0 : 1) << noclip;
        EXPECT_NEAR(Origin(player).x, noclip ? 490.0f : 498.25f, 0.01f);
    }

    // Moveables only: the player stays, a moveable goes.
    Phys(player)->SetOrigin(vxVec3(490, -200, 0.1f));
    game.pusher.BeginPushRecord();
    Translate(results, door, PUSH_ONLY_MOVEABLES, vxVec3(20, 0, 0));
    EXPECT_EQ(game.pusher.NumPushed(), 0);
    vxEntity* barrel = Place<vxPushTestMoveable>(42, "barrel", vxVec3(490, -100, 0.1f), ACTOR_BOX);
    vxEntity* otherDoor = Place<vxTestEntity>(43, "door2", vxVec3(460, -100, 0.1f), DOOR_BOX);
    Translate(results, otherDoor, PUSH_ONLY_MOVEABLES, vxVec3(20, 0, 0));
    ASSERT_EQ(game.pusher.NumPushed(), 1);
    EXPECT_EQ(game.pusher.GetPushedEntity(0), barrel);

    // A walker going down onto the crate it stands on would push it into the floor.
    vxEntity* crate = Place<vxPushTestMoveable>(44, "crate", vxVec3(0, -300, 0.1f), CRATE_BOX);
    vxEntity* walker = Place<vxTestEntity>(45, "walker", vxVec3(0, -300, 16.2f), ACTOR_BOX);
    ASSERT_TRUE(Phys(walker)->EvaluateContacts());
    ASSERT_TRUE(Phys(walker)->IsGroundEntity(44));
    Translate(results, walker, 0, vxVec3(0, 0, -10));
    EXPECT_EQ(results.fraction, 0.0f);
    EXPECT_EQ(results.c.entityNum, 44);
    Translate(results, walker, PUSH_NOT_GROUND_ENTITIES, vxVec3(0, 0, -10));
    EXPECT_EQ(results.fraction, 1.0f);
    EXPECT_EQ(Origin(crate).z, 0.1f);
}

TEST_F(PushTest, ImpulsesPerUnitMassOncePerEntity) {
    vxEntity* door = Place<vxTestEntity>(50, "door", vxVec3(0, -300, 0.1f), DOOR_BOX);
    vxPushTestMoveable* a = Place<vxPushTestMoveable>(51, "a", vxVec3(30, -316, 0.1f), CRATE_BOX);
    vxPushTestMoveable* b = Place<vxPushTestMoveable>(52, "b", vxVec3(30, -282, 0.1f), CRATE_BOX, 50.0f);
    game.pusher.BeginPushRecord();
    vxTraceResult results;
    EXPECT_EQ(Translate(results, door, PUSH_IMPULSE, vxVec3(20, 0, 0)), 150.0f);
    EXPECT_EQ(results.fraction, 1.0f);
    EXPECT_EQ(a->record.calls, std::vector<std::string>({"impulse 1000 0 1000"}));
    EXPECT_EQ(b->record.calls, std::vector<std::string>({"impulse 500 0 500"}));
    EXPECT_NEAR(Origin(a).x, 46.25f, 0.01f);
    EXPECT_EQ(game.pusher.NumPushed(), 2);
}

TEST_F(PushTest, ATurningPlatformTurnsItsRiderAndKeepsItUpright) {
    vxEntity* platform = Place<vxTestEntity>(60, "platform", vxVec3(0, -250, 0), PLATFORM_BOX);
    vxPushTestActor* rider = Place<vxPushTestActor>(61, "rider", vxVec3(32, -250, 8.1f), ACTOR_BOX);
    ASSERT_TRUE(Phys(rider)->EvaluateContacts());
    game.pusher.BeginPushRecord();

    const vxRotation turn(vxVec3(0, -250, 0), vxVec3(0, 0, 1), 45);
    vxTraceResult results;
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(game.pusher.ClipRotationalPush(results, platform, 0, turn.ToMat3(), turn), 100.0f);
        EXPECT_EQ(results.fraction, 1.0f);
        EXPECT_EQ(Phys(rider)->GetAxis(), mat3Identity);
    }
    // A positive angle turns clockwise seen from above: two eighths of a turn take the rider
    // from the platform's +x side to its -y side, and its view from yaw 0 to yaw 270.
    EXPECT_NEAR((Origin(rider) - vxVec3(0, -282, 8.1f)).Length(), 0.0f, 0.01f);
    EXPECT_NEAR(turn.ToMat3()[0].ToYaw(), 315.0f, 0.01f);
    EXPECT_NEAR(rider->ViewAnglesOffset().yaw, 630.0f, 0.01f);
    // The platform is back where it was: its mover links it itself.
    EXPECT_EQ(platform->PhysicsObject()->GetClipModel()->GetAxis(), mat3Identity);

    // Remembered once; the revert puts back the state from before the first turn.
    ASSERT_EQ(game.pusher.NumPushed(), 1);
    game.pusher.RevertPushedEntities();
    EXPECT_EQ(Origin(rider), vxVec3(32, -250, 8.1f));
    EXPECT_EQ(rider->ViewAnglesOffset().yaw, 0.0f);
    EXPECT_EQ(game.pusher.NumPushed(), 1);
}

TEST_F(PushTest, NoMoveNoPushAndTheClippedMove) {
    vxEntity* door = Place<vxTestEntity>(70, "door", vxVec3(460, -200, 0.1f), DOOR_BOX);
    Place<vxPushTestActor>(71, "marine", vxVec3(475, -200, 0.1f), ACTOR_BOX);
    game.pusher.BeginPushRecord();
    vxTraceResult results;
    EXPECT_EQ(Translate(results, door, 0, vxVec3(0, 0, 0)), 0.0f);
    EXPECT_EQ(results.fraction, 1.0f);
    const vxRotation still(vxVec3(460, -200, 0), vxVec3(0, 0, 1), 0);
    EXPECT_EQ(game.pusher.ClipRotationalPush(results, door, 0, mat3Identity, still), 0.0f);
    EXPECT_EQ(results.fraction, 1.0f);
    EXPECT_EQ(game.pusher.NumPushed(), 0);

    // Clipped against the world, the door reaches only the wall 42 units on.
    physics.clear();
    game.RemoveEntity(70);
    game.RemoveEntity(71);
    door = Place<vxTestEntity>(70, "door", vxVec3(460, -200, 0.1f), DOOR_BOX);
    EXPECT_EQ(Translate(results, door, PUSH_CLIP_MOVE, vxVec3(60, 0, 0)), 0.0f);
    EXPECT_NEAR(results.fraction, 42.0f / 60.0f, 0.01f);
    EXPECT_TRUE(door->PhysicsObject()->GetClipModel()->IsEnabled());
    // Against the wall it cannot move at all.
    Phys(door)->SetOrigin(vxVec3(502, -200, 0.1f));
    EXPECT_EQ(Translate(results, door, PUSH_CLIP_MOVE, vxVec3(60, 0, 0)), 0.0f);
    EXPECT_EQ(results.fraction, 0.0f);
}

TEST_F(PushTest, CombinedPushCleansTheAxisAndGivesBackTheOldPlaceWhenBlocked) {
    vxEntity* door = Place<vxTestEntity>(80, "door", vxVec3(460, -200, 0.1f), DOOR_BOX);
    const vxVec3 oldOrigin = Origin(door);
    vxVec3 newOrigin = oldOrigin;
    vxMat3 newAxis = vxRotation(oldOrigin, vxVec3(0, 0, 1), 90).ToMat3();
    ASSERT_NE(newAxis[0].x, 0.0f);  // the turn is inexact before the cleaning
    vxTraceResult results;
    game.pusher.BeginPushRecord();
    game.pusher.ClipCombinedPush(results, door, 0, oldOrigin, mat3Identity, newOrigin, newAxis);
    EXPECT_EQ(results.fraction, 1.0f);
    EXPECT_EQ(newOrigin, oldOrigin);
    EXPECT_EQ(newAxis[0], vxVec3(0, -1, 0));
    EXPECT_EQ(newAxis[1], vxVec3(1, 0, 0));
    EXPECT_EQ(newAxis[2], vxVec3(0, 0, 1));

    // Into an actor against the wall: nothing of the move is kept.
    Place<vxPushTestActor>(81, "marine", vxVec3(490, -200, 0.1f), ACTOR_BOX);
    newOrigin = oldOrigin + vxVec3(40, 0, 0);
    newAxis = vxAngles(0, 30, 0).ToMat3();
    game.pusher.ClipCombinedPush(results, door, 0, oldOrigin, mat3Identity, newOrigin, newAxis);
    EXPECT_EQ(results.fraction, 0.0f);
    EXPECT_EQ(results.c.entityNum, 81);
    EXPECT_EQ(newOrigin, oldOrigin);
    EXPECT_EQ(newAxis, mat3Identity);
}

// A move with nothing in its way leaves the results as a save game stores them: cleared, with
// where the pusher ends and the axis of the last push made (the old one after a translation).
TEST_F(PushTest, AnUnblockedCombinedPushLeavesClearedResults) {
    vxEntity* door = Place<vxTestEntity>(82, "door", vxVec3(460, -200, 0.1f), DOOR_BOX);
    const vxVec3 oldOrigin = Origin(door);
    const vxMat3 turned = vxAngles(0, 90, 0).ToMat3();
    const struct {
        const char* what;
        vxVec3 move;
        bool turns;
    } rows[] = {{"still", vxVec3(0, 0, 0), false},
                {"translation", vxVec3(-12, 4, 0), false},
                {"turn", vxVec3(0, 0, 0), true},
                {"both", vxVec3(-12, 4, 0), true}};
    for (const auto& r : rows) {
        Phys(door)->SetOrigin(oldOrigin);
        vxVec3 newOrigin = oldOrigin + r.move;
        vxMat3 newAxis = r.turns ? turned : mat3Identity;
        vxTraceResult results;
        memset(&results, 0xab, sizeof(results));
        game.pusher.BeginPushRecord();
        game.pusher.ClipCombinedPush(results, door, 0, oldOrigin, mat3Identity, newOrigin, newAxis);
        vxTraceResult expected;
        memset(&expected, 0, sizeof(expected));
        expected.fraction = 1.0f;
        expected.endpos = oldOrigin + r.move;
        expected.endAxis = r.turns ? newAxis : mat3Identity;
        EXPECT_EQ(memcmp(&results, &expected, sizeof(results)), 0) << r.what;
        EXPECT_EQ(newOrigin, oldOrigin + r.move) << r.what;
    }
}

// From an axis already turned: the same axis again is no turn and hands the old one back, a
// further quarter turn comes out cleaned to the exact axes.
TEST_F(PushTest, ACombinedPushFromATurnedAxisTurnsOnlyByTheDifference) {
    vxEntity* door = Place<vxTestEntity>(83, "door", vxVec3(460, -200, 0.1f), DOOR_BOX);
    const vxVec3 oldOrigin = Origin(door);
    const vxMat3 quarter(vxVec3(0, 1, 0), vxVec3(-1, 0, 0), vxVec3(0, 0, 1));
    const struct {
        const char* what;
        vxMat3 to;
        vxMat3 expected;
    } rows[] = {{"same axis", quarter, quarter},
                {"a further quarter", vxAngles(0, 180, 0).ToMat3(),
                 vxMat3(vxVec3(-1, 0, 0), vxVec3(0, -1, 0), vxVec3(0, 0, 1))}};
    for (const auto& r : rows) {
        vxVec3 newOrigin = oldOrigin;
        vxMat3 newAxis = r.to;
        vxTraceResult results;
        game.pusher.BeginPushRecord();
        game.pusher.ClipCombinedPush(results, door, 0, oldOrigin, quarter, newOrigin, newAxis);
        EXPECT_EQ(results.fraction, 1.0f) << r.what;
        EXPECT_EQ(newOrigin, oldOrigin) << r.what;
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(newAxis[i], r.expected[i]) << r.what << " row " << i;
        }
    }
}

TEST_F(PushTest, MoreEntitiesThanSlotsIsAGameError) {
    std::vector<std::unique_ptr<vxTestEntity>> many;
    for (int i = 0; i <= MAX_GENTITIES; i++) {
        many.emplace_back(new vxTestEntity);
        many.back()->ReplacePhysicsObject(nullptr);
    }
    game.pusher.BeginPushRecord();
    for (int i = 0; i < MAX_GENTITIES; i++) {
        game.pusher.RememberPushedEntity(many[i].get());
    }
    game.pusher.RememberPushedEntity(many[0].get());
    EXPECT_EQ(game.pusher.NumPushed(), MAX_GENTITIES);
    EXPECT_EQ(ErrorOf([&] { game.pusher.RememberPushedEntity(many.back().get()); }), "more than 4096 pushed entities");
}

}  // namespace
