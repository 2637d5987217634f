// What an actor sees: the field of view (0 degrees without limit, behind, above), lines of sight
// through a clip world (hidden targets, non-actors at their origin, blockers bound to the
// target), eye and aim points, blinks with the generator's draws, and the enemy walks with
// their errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/geometry/MapFile.h"
#include "core/geometry/TraceModel.h"
#include "game/physics/ClipModel.h"
#include "game/script/ScriptInterpreter.h"
#include "tests/game/actors/ActorAnimTestSupport.h"
#include "tests/game/physics/PhysicsTestSupport.h"

namespace actortest {
namespace {

// Taken before any fixture replaces it; the address is set at constant initialisation.
vxCollisionModelManager* const realCollision = collisionModelManager;

// A floor far below; the actors stand in the open above it.
const char* const FLOOR_MAP =
    "Version 2\n{\n\"classname\" \"worldspawn\"\n{\n brushDef3\n {\n"
    "  ( 1 0 0 -2000 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
    "  ( -1 0 0 -2000 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
    "  ( 0 1 0 -2000 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
    "  ( 0 -1 0 -2000 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
    "  ( 0 0 1 1000 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
    "  ( 0 0 -1 -2000 ) ( ( 1 0 0 ) ( 0 1 0 ) ) \"textures/floor\" 0 0 0\n"
    " }\n}\n}\n";

// Swaps the collision manager captured at constant initialisation back in for the life of a test,
// so that traces run through a loaded map and the boxes added with Block.
class ActorPerceptionTest : public ActorAnimTest {
protected:
    // The swap sits in the initialiser list because the body already loads the map through the
    // global pointer.
    ActorPerceptionTest() : realWorld(collisionModelManager, realCollision) {
        // The floor and the blockers need the collision model's materials.
        files.files["maps/floor.map"] = FLOOR_MAP;
        map.reset(new vxMapFile);
        EXPECT_TRUE(map->Parse("maps/floor.map"));
        collisionModelManager->LoadMap(map.get());
        // Init comes after LoadMap and Shutdown before FreeMap, so the clip world exists only
        // while its collision map is loaded.
        game.clip.Init();
    }
    // This body runs before the members are destroyed, so the swapped-in collision manager is
    // still the one that FreeMap reaches. The order undoes the set-up: boxes, entities, clip
    // world, cached trace models, map.
    ~ActorPerceptionTest() override {
        // The boxes are linked into game.clip and name entities as their owners, so they go while
        // both still exist.
        blockers.clear();
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        game.clip.Shutdown();
        vxClipModel::ClearTraceModelCache();
        collisionModelManager->FreeMap();
    }

    // An actor at the origin with its eye 64 up, looking along +x.
    vxAnimTestActor* Watcher(const char* name, const vxVec3& origin = vxVec3(0, 0, 0)) {
        vxAnimTestActor* actor = NewActor(false, Keys({{"name", name}, {"origin", origin.ToString(0)}}));
        // The height is set outright, so the expected 64 does not depend on the model or the
        // bounds.
        actor->SetEyeHeight(64.0f);
        actor->SetViewAxis(mat3Identity);
        return actor;
    }
    // A solid, opaque box belonging to the entity.
    void Block(vxEntity* owner, const vxVec3& mins, const vxVec3& maxs) {
        // The box is linked at the world origin without rotation, so mins and maxs are world
        // coordinates wherever the owner stands. The shield below has its origin at x 150 and
        // still passes 140 to 160.
        vxTraceModel trm;
        trm.SetupBox(vxBounds(mins, maxs));
        blockers.emplace_back(new vxClipModel(trm));
        blockers.back()->SetContents(1 | 2);  // solid and opaque
        blockers.back()->Link(game.clip, owner, 0, vxVec3(0, 0, 0), mat3Identity);
    }
    // An event hands an entity back as a number in the program's one return slot. Read it right
    // after the event, before another one overwrites the slot.
    vxEntity* ReturnedEntity() const {
        return vxInterpreter::EntityFromReference(*game.program->returnDef->value.intPtr);
    }
    // The constructor picks a type tag of its own; the tag is replaced by the one for an entity
    // that may be null, because the enemy walk is started with nullptr.
    static vxEventArg MaybeEntity(vxEntity* ent) {
        vxEventArg arg(ent);
        arg.type = D_EVENT_ENTITY_NULL;
        return arg;
    }

    vxPhysicsTestMaterials traceMaterials;
    // Declared after traceMaterials, whose address it holds: members die in reverse order, so the
    // global is put back before the materials go.
    vxScopedGlobal<vxCollisionMaterials> traceMaterialsSwap{collisionMaterials, &traceMaterials};
    vxScopedGlobal<vxCollisionModelManager> realWorld;
    std::unique_ptr<vxMapFile> map;
    std::vector<std::unique_ptr<vxClipModel>> blockers;
};

TEST_F(ActorPerceptionTest, FieldOfViewIsHorizontalAndZeroDegreesIsUnlimited) {
    vxAnimTestActor* actor = Watcher("watcher");
    const vxVec3 eye(0, 0, 64);
    EXPECT_EQ(actor->EyePoint(), eye) << "the eye is up against gravity";
    EXPECT_EQ(actor->EyeOffset(), vxVec3(0, 0, 64));

    // The result is the cosine of half the angle, so 0 degrees gives cos 0 = 1. CheckFov takes
    // that value as no limit, while PointInFov still compares against it: straight behind has a
    // dot product of -1 and fails, straight ahead has 1 and passes on equality.
    EXPECT_EQ(actor->SetFov(0.0f), 1.0f);
    const vxVec3 behind = eye + vxVec3(-100, 0, 0);
    EXPECT_TRUE(actor->CheckFov(behind)) << "0 degrees puts no limit on sight";
    EXPECT_FALSE(actor->PointInFov(behind));
    EXPECT_TRUE(actor->PointInFov(eye + vxVec3(100, 0, 0))) << "straight ahead passes even the test alone";

    // The limit is half the angle to either side. For 90 degrees that is 45: 96.57 / 100 is the
    // tangent of 44 degrees and passes, 103.55 / 100 that of 46 and fails. For 350 it is 175, so
    // 180 is still outside. Height is dropped before the test: (1, 0, 5000) counts as straight
    // ahead and (-1, 0, 5000) as straight behind.
    const struct {
        const char* label;
        float fov;
        vxVec3 offset;  // from the eye
        bool seen;
    } cases[] = {
        {"44 degrees off in 90", 90.0f, vxVec3(100, 96.57f, 0), true},
        {"46 degrees off in 90", 90.0f, vxVec3(100, 103.55f, 0), false},
        {"behind in 350", 350.0f, vxVec3(-100, 0, 0), false},
        {"high above, a little ahead", 90.0f, vxVec3(1, 0, 5000), true},
        {"high above, a little behind", 90.0f, vxVec3(-1, 0, 5000), false},
        {"far below, ahead", 30.0f, vxVec3(10, 0, -5000), true},
    };
    for (const auto& c : cases) {
        actor->SetFov(c.fov);
        EXPECT_EQ(actor->CheckFov(eye + c.offset), c.seen) << c.label;
    }
}

TEST_F(ActorPerceptionTest, LinesOfSight) {
    vxAnimTestActor* watcher = Watcher("watcher");
    watcher->SetFov(90.0f);
    vxAnimTestActor* target = Watcher("target", vxVec3(200, 0, 0));
    // The crate shares the target's origin, so a different answer for the two comes from the point
    // that is looked at.
    vxEntity* crate = Spawn<vxAnimatedEntity>(Keys({{"name", "crate"}, {"origin", "200 0 0"}}));
    ASSERT_NE(crate, nullptr);

    // The second argument turns the field of view test on. Both actors face +x, which puts the
    // watcher behind the target; with the test off the same line is clear.
    EXPECT_TRUE(watcher->CanSeeEntity(target, true));
    EXPECT_FALSE(target->CanSeeEntity(watcher, true)) << "the watcher is behind the target";
    EXPECT_TRUE(target->CanSeeEntity(watcher, false));

    // A wall at eye height hides the target's eye, not the crate's origin on the floor.
    vxEntity* wall = Spawn<vxAnimatedEntity>(Keys({{"name", "wall"}}));
    // The line between the eyes runs at z 64, inside the wall's 50 to 80. The line to the crate's
    // origin falls from 64 to 0 over 200 units: it is at 35.2 at x 90 and 28.8 at x 110, below the
    // wall.
    Block(wall, vxVec3(90, -50, 50), vxVec3(110, 50, 80));
    EXPECT_FALSE(watcher->CanSeeEntity(target, true)) << "an actor is looked at in the eye";
    EXPECT_TRUE(watcher->CanSeeEntity(crate, true)) << "anything else at its origin";
    EXPECT_FALSE(watcher->PointVisible(vxVec3(200, 0, 63)));
    EXPECT_TRUE(watcher->PointVisible(vxVec3(200, 0, -1))) << "the point is raised by 1";

    // What stops the trace counts as the target when it is bound to it.
    vxEntity* shield = Spawn<vxAnimatedEntity>(Keys({{"name", "shield"}, {"origin", "150 0 0"}}));
    shield->Bind(crate, false);
    // The line to the crate is at z 19.2 at x 140, inside the shield, so the trace stops there.
    // Bound to the crate the shield counts as the crate; once unbound the same hit means the view
    // is blocked.
    Block(shield, vxVec3(140, -20, -20), vxVec3(160, 20, 40));
    EXPECT_TRUE(watcher->CanSeeEntity(crate, true));
    shield->Unbind();
    EXPECT_FALSE(watcher->CanSeeEntity(crate, true));

    crate->Hide();
    wall->Hide();
    target->Hide();
    EXPECT_FALSE(watcher->CanSeeEntity(target, false)) << "hidden is never seen";
    // One unit ahead and far short of the wall at x 90, so that neither distance nor a blocker can
    // explain the refusal.
    vxAnimTestActor* close = Watcher("close", vxVec3(1, 0, 0));
    close->Hide();
    EXPECT_FALSE(watcher->CanSeeEntity(close, false)) << "not even point-blank";
}

TEST_F(ActorPerceptionTest, AimPointsFromTheEyeHeight) {
    vxAnimTestActor* actor = Watcher("watcher");
    vxVec3 headPos, chestPos;
    const vxVec3 seen(100, 20, 0);
    actor->GetAimPoints(seen, headPos, chestPos);
    EXPECT_EQ(headPos, vxVec3(100, 20, 64));
    const vxVec3 centre = actor->PhysicsObject()->GetBounds().GetCenter();
    // The chest is halfway between the head and the seen position plus the bounds' centre. With a
    // centre of (0, 0, 36) it would be (200, 40, 100) * 0.5 = (100, 20, 50).
    EXPECT_EQ(chestPos, (headPos + seen + centre) * 0.5f);
    vxVec3 origin;
    vxMat3 axis;
    actor->GetViewPosition(origin, axis);
    EXPECT_EQ(origin, vxVec3(0, 0, 64));
}

TEST_F(ActorPerceptionTest, BlinksDrawOncePerBlink) {
    vxAnimTestActor* actor = Watcher("watcher");
    vxAnimator& body = actor->Body();
    actor->blinkAnim = body.GetAnim("blink");
    actor->blinkMin = 500;
    actor->blinkMax = 8000;
    actor->health = 100;
    game.random.SetSeed(1234);
    // Predicts the next blink from a copy of the generator, leaving the game's own seed alone, so
    // call it before the code that makes the draw. The span is 8000 - 500 = 7500: a draw of 0.5 at
    // time 1000 gives 1000 + 500 + 3750 = 5250. The sum is made in float and cut to int, since the
    // result is compared exactly.
    auto expectedNext = [&](int now) {
        vxRandom copy;
        copy.SetSeed(game.random.GetSeed());
        const float when = static_cast<float>(now) + 500.0f + copy.RandomFloat() * 7500.0f;
        return static_cast<int>(when);
    };

    actor->UpdateEyeBlink();
    EXPECT_EQ(body.Slot(ANIMCHANNEL_EYELIDS, 0).AnimNum(), 0) << "no blinking without eye focus";
    const int next = expectedNext(1000);
    actor->ProcessEventNow(&AI_EnableEyeFocus);
    EXPECT_EQ(actor->blinkTime, next);
    EXPECT_EQ(AnimatedEntityTest::DrawsBetween(1234, game.random.GetSeed()), 1);

    // One millisecond early nothing plays; at the exact time the blink starts and the following
    // one is drawn.
    game.time = next - 1;
    actor->UpdateEyeBlink();
    EXPECT_EQ(body.Slot(ANIMCHANNEL_EYELIDS, 0).AnimNum(), 0) << "not before its time";
    game.time = next;
    const int seedBefore = game.random.GetSeed();
    const int after = expectedNext(next);
    actor->UpdateEyeBlink();
    EXPECT_EQ(On(body, ANIMCHANNEL_EYELIDS, next), (Playing{"blink", next, 0}));
    EXPECT_EQ(actor->blinkTime, after);
    EXPECT_EQ(AnimatedEntityTest::DrawsBetween(seedBefore, game.random.GetSeed()), 1);

    actor->ProcessEventNow(&AI_DisableEyeFocus);
    EXPECT_FALSE(actor->allowEyeFocus);
    // 2 frames at 24 a second last 83.3 ms, cut to 83.
    EXPECT_EQ(body.Slot(ANIMCHANNEL_EYELIDS, 0).EndTime(), next + 83) << "the eyelids fade out over 2 frames";
    game.time = after;
    // The time has reached the next blink, so an unchanged seed shows that the disabled path stops
    // before the draw.
    const int seedDisabled = game.random.GetSeed();
    actor->UpdateEyeBlink();
    EXPECT_EQ(game.random.GetSeed(), seedDisabled);

    actor->ProcessEventNow(&AI_EnableEyeFocus);
    actor->health = 0;
    // Enabling the focus drew a new blink time. Moving the clock there makes the blink due, which
    // leaves zero health as the reason nothing is drawn.
    game.time = actor->blinkTime;
    const int seedDead = game.random.GetSeed();
    actor->UpdateEyeBlink();
    EXPECT_EQ(game.random.GetSeed(), seedDead) << "the dead do not blink";
}

TEST_F(ActorPerceptionTest, TheHeadEntityBlinks) {
    vxAnimTestActor* actor = NewActor(true);
    vxAnimator& headAnimator = *actor->GetHeadEntity()->GetAnimator();
    // Anim numbers belong to one animator, so the blink is looked up in the head's, where it will
    // be played.
    actor->blinkAnim = headAnimator.GetAnim("blink");
    actor->health = 10;
    actor->allowEyeFocus = true;
    // A time of 0 makes the blink due at once.
    actor->blinkTime = 0;
    actor->UpdateEyeBlink();
    EXPECT_EQ(headAnimator.Slot(ANIMCHANNEL_EYELIDS, 0).AnimName(), std::string("blink"));
    EXPECT_EQ(actor->Body().Slot(ANIMCHANNEL_EYELIDS, 0).AnimNum(), 0);
}

TEST_F(ActorPerceptionTest, EnemyWalksSkipTheHidden) {
    vxAnimTestActor* actor = Watcher("hunter");
    vxAnimTestActor* near = Watcher("near", vxVec3(10, 0, 0));
    vxAnimTestActor* hidden = Watcher("hidden", vxVec3(1, 0, 0));
    vxAnimTestActor* far = Watcher("far", vxVec3(500, 0, 0));
    // An actor that is not put in the list, for the second error below; the crate raises the first
    // because it is no actor at all.
    vxAnimTestActor* stranger = Watcher("stranger", vxVec3(2, 0, 0));
    vxEntity* crate = Spawn<vxAnimatedEntity>(Keys({{"name", "crate"}}));
    actor->ProcessEventNow(&AI_HasEnemies);
    EXPECT_EQ(ReturnedFloat(), 0.0f);
    // The list order is what the walk follows: hidden, near, far. Hiding an enemy leaves it
    // linked, so each query has to skip it.
    for (vxAnimTestActor* enemy : {hidden, near, far}) {
        enemy->EnemyNode().AddToEnd(actor->EnemyList());
    }
    hidden->Hide();
    near->health = 50;
    far->health = 80;

    actor->ProcessEventNow(&AI_HasEnemies);
    EXPECT_EQ(ReturnedFloat(), 1.0f);
    actor->ProcessEventNow1(&AI_NextEnemy, MaybeEntity(nullptr));
    EXPECT_EQ(ReturnedEntity(), near) << "the first visible one";
    // Passing the actor itself starts from the front, as null does.
    actor->ProcessEventNow1(&AI_NextEnemy, MaybeEntity(actor));
    EXPECT_EQ(ReturnedEntity(), near);
    actor->ProcessEventNow1(&AI_NextEnemy, MaybeEntity(near));
    EXPECT_EQ(ReturnedEntity(), far);
    actor->ProcessEventNow1(&AI_NextEnemy, MaybeEntity(far));
    EXPECT_EQ(ReturnedEntity(), nullptr);

    const vxVec3 point(0, 0, 0);
    actor->ProcessEventNow1(&AI_ClosestEnemyToPoint, point);
    EXPECT_EQ(ReturnedEntity(), near) << "the hidden one is nearer";
    EXPECT_EQ(actor->HealthiestEnemy(), far);
    // A health of -9999 does not win either, so a candidate has to be strictly above it.
    near->health = -9999;
    far->health = -10000;
    EXPECT_EQ(actor->HealthiestEnemy(), nullptr);

    EXPECT_EQ(ErrorOf([&] { actor->ProcessEventNow1(&AI_NextEnemy, MaybeEntity(crate)); }),
              "'crate' cannot be an enemy");
    EXPECT_EQ(ErrorOf([&] { actor->ProcessEventNow1(&AI_NextEnemy, MaybeEntity(stranger)); }),
              "'stranger' is not in 'hunter' enemy list");
    far->Hide();
    near->Hide();
    actor->ProcessEventNow(&AI_HasEnemies);
    EXPECT_EQ(ReturnedFloat(), 0.0f);
}

}  // namespace
}  // namespace actortest
