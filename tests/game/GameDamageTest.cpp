// The game's services to entities: radius damage and push against recording entities in the
// clip world, telefragging, decals, the alert record and a trigger's required item.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/geometry/Winding.h"
#include "framework/CVarSystem.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/actors/AFEntity.h"
#include "game/actors/Actor.h"
#include "game/entities/Entity.h"
#include "game/items/Projectile.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"
#include "tests/game/TestEntities.h"
#include "tests/game/actors/AFTestAccess.h"
#include "tests/game/physics/PhysicsTestSupport.h"
#include "tests/support/RenderWorldDouble.h"
#include "tests/support/ScopedGlobal.h"

namespace {

// Records what it is dealt; a box of its own in the clip world.
template <class Base>
class vxRecordingTarget : public Base {
public:
    // The name is copied into a string, so a recorded hit stays readable whatever becomes of the
    // pointer passed to Damage.
    struct Hit {
        std::string def;
        float scale;
        vxVec3 dir;
    };
    std::vector<Hit> hits;
    std::vector<vxVec3> impulses;

    // Gives the entity a cube of side 2 x half around origin and makes its built-in default
    // physics object the active one. With the one-unit margin of absolute bounds, a cube of half 8
    // at x 109 begins at x 100, which is how the tests choose their distances.
    void Place(const vxVec3& origin, float half) {
        vxTraceModel trm;
        trm.SetupBox(vxBounds(vxVec3(-half, -half, -half), vxVec3(half, half, half)));
        this->defaultPhysicsObj.SetSelf(this);
        this->defaultPhysicsObj.SetClipModel(new vxClipModel(trm), 1.0f);
        this->defaultPhysicsObj.SetOrigin(origin);
        this->StorePhysicsObject(&this->defaultPhysicsObj);
        this->entityFlags.takedamage = true;
    }
    // Reports every target as reachable at its own origin, so nothing standing between it and the
    // blast matters and the tests measure distance alone.
    bool CanDamage(const vxVec3&, vxVec3& point) const override {
        point = this->PhysicsObject()->GetOrigin();
        return true;
    }
    // Records instead of hurting: health stays as the test set it, and hits pile up over several
    // calls until a test clears them.
    void Damage(vxEntity*, vxEntity*, const vxVec3& dir, const char* def, float scale, int) override {
        hits.push_back({def, scale, dir});
    }
    // Keeps the vector only; the clip model id and the point of application are dropped, so no
    // test here can check them.
    void ApplyImpulse(vxEntity*, int, const vxVec3&, const vxVec3& impulse) override { impulses.push_back(impulse); }
};

typedef vxRecordingTarget<vxTestEntity> vxTarget;

// Stands in for the render world and keeps each projected winding with its fade depth. The two
// vectors grow together, so equal indices belong to the same decal.
class vxDecalWorld : public vxRenderWorldDouble {
public:
    std::vector<vxWinding> windings;
    std::vector<float> fades;
    void ProjectDecalOntoWorld(const vxWinding& winding, const vxVec3&, bool, float fadeDepth, const vxMaterial*,
                               int) override {
        windings.push_back(winding);
        fades.push_back(fadeDepth);
    }
};

// Builds a small world in which entities are entered by hand rather than spawned. "damage_blast"
// sets damage, radius and push, while "damage_plain" sets only damage, so that the fallback values
// can be seen.
class GameDamageTest : public PhysicsTest {
protected:
    GameDamageTest() : installedWorld(gameRenderWorld, &decals) {
        // The slab's top lies at z -32. The largest target, half 16 at z 0, reaches down to -17
        // with its margin, so no target overlaps the slab.
        LoadBoxWorld(vxVec3(-2048, -2048, -64), vxVec3(2048, 2048, -32));
        game.defs["damage_blast"].Set("damage", "40");
        game.defs["damage_blast"].Set("radius", "100");
        game.defs["damage_blast"].Set("push", "1000");
        game.defs["damage_plain"].Set("damage", "20");
    }
    // Runs before the members are destroyed, so each target is still alive when it lets go of the
    // physics object that Place gave it.
    ~GameDamageTest() override {
        for (auto& t : targets) {
            t->StorePhysicsObject(nullptr);
        }
    }
    // Makes an entity without the spawn path: it fills the number, the entity table and the spawn
    // id itself, then places the box. T has to derive from vxRecordingTarget, because Place comes
    // from there. Use each number once in a test, since a second use overwrites the table entry of
    // the first.
    template <class T = vxTarget>
    T* Target(int number, const vxVec3& origin, float half) {
        T* t = new T;
        t->entityNumber = number;
        game.entities[number] = t;
        game.spawnIds[number] = 1;
        t->Place(origin, half);
        owned.emplace_back(t);
        targets.push_back(t);
        return t;
    }

    vxDecalWorld decals;
    // The place among the members matters. They are destroyed in reverse order, so the entities in
    // owned go first, then this override, and decals last.
    vxScopedGlobal<vxRenderWorld> installedWorld;
    std::vector<std::unique_ptr<vxEntity>> owned;
    // The same pointers as in owned, without ownership; the destructor walks them.
    std::vector<vxEntity*> targets;
};

TEST_F(GameDamageTest, RadiusDamageScalesByTheGapToTheBounds) {
    // Absolute bounds reach a unit beyond a clip model's box.
    vxTarget* inside = Target(40, vxVec3(0, 0, 0), 8);
    vxTarget* edge = Target(41, vxVec3(109, 0, 0), 8);  // its bounds from x 100: exactly on the radius
    vxTarget* half = Target(42, vxVec3(-59, 0, 0), 8);  // to x -50
    vxTarget* attacker = Target(43, vxVec3(0, 59, 0), 8);
    // Compared exactly, because the edge case means something only if the bounds begin at 100 and
    // not a rounding error to either side.
    ASSERT_EQ(edge->PhysicsObject()->GetAbsBounds()[0].x, 100.0f);
    game.ApplyRadiusDamage(vxVec3(0, 0, 0), nullptr, attacker, nullptr, nullptr, "damage_blast", 2.0f);

    ASSERT_EQ(inside->hits.size(), 1u);
    EXPECT_EQ(inside->hits[0].def, "damage_blast");
    EXPECT_FLOAT_EQ(inside->hits[0].scale, 2.0f);
    // The target's origin is the blast's centre, so the whole vector is the lift of 24 that is
    // added to the direction.
    EXPECT_EQ(inside->hits[0].dir, vxVec3(0, 0, 24));
    EXPECT_TRUE(edge->hits.empty());
    ASSERT_EQ(half->hits.size(), 1u);
    EXPECT_FLOAT_EQ(half->hits[0].scale, 1.0f);
    ASSERT_EQ(attacker->hits.size(), 1u);
    // The attacker's bounds begin at y 50, so before the attacker's factor its scale equals that
    // of the target called half.
    EXPECT_FLOAT_EQ(attacker->hits[0].scale, 0.5f * 1.0f);  // attackerDamageScale's default

    // The push: 1000 x power, none for the attacker without "attackerPushScale".
    ASSERT_EQ(half->impulses.size(), 1u);
    // The push does not fade with distance. The unit direction (-1, 0, 0) gets 1 added to its z,
    // and the sum times 1000 x 2 gives (-2000, 0, 2000).
    EXPECT_NEAR(half->impulses[0].x, -2000.0f, 0.5f);
    EXPECT_NEAR(half->impulses[0].z, 2000.0f, 0.5f);
    // The attacker is not skipped: its impulse is still applied, with a strength of zero.
    ASSERT_EQ(attacker->impulses.size(), 1u);
    EXPECT_EQ(attacker->impulses[0], vxVec3(0, 0, 0));
}

// The gap is 31 - 8 - 1 = 22, so with the default radius of 50 the scale is 1 - 0.44 = 0.56. The
// default push is 100 x 20 x 1 = 2000.
TEST_F(GameDamageTest, DefaultsAndRefusals) {
    vxTarget* target = Target(40, vxVec3(31, 0, 0), 8);  // its bounds from x 22
    // Without "push" the push is 100 x damage x power; without "radius" 50.
    game.ApplyRadiusDamage(vxVec3(0, 0, 0), nullptr, nullptr, nullptr, nullptr, "damage_plain", 1.0f);
    ASSERT_EQ(target->hits.size(), 1u);
    EXPECT_FLOAT_EQ(target->hits[0].scale, 1.0f - 22.0f / 50.0f);
    ASSERT_EQ(target->impulses.size(), 1u);
    EXPECT_NEAR(target->impulses[0].x, 2000.0f, 0.5f);

    // Earlier hits have to go first, or the empty checks below would fail on them.
    target->hits.clear();
    game.ApplyRadiusDamage(vxVec3(0, 0, 0), nullptr, nullptr, nullptr, nullptr, "damage_none", 1.0f);
    EXPECT_TRUE(target->hits.empty());
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "Unknown damageDef 'damage_none'");

    // The ignored entity and the inflictor take no damage.
    game.ApplyRadiusDamage(vxVec3(0, 0, 0), target, nullptr, nullptr, nullptr, "damage_plain", 1.0f);
    // The target is passed as the second argument before and as the fourth here. Only hits are
    // checked; these two calls say nothing about the push.
    game.ApplyRadiusDamage(vxVec3(0, 0, 0), nullptr, nullptr, target, nullptr, "damage_plain", 1.0f);
    EXPECT_TRUE(target->hits.empty());
}

TEST_F(GameDamageTest, DeadPlayersInMultiplayerAndPlayersArePushedOnlyByQuakes) {
    typedef vxRecordingTarget<vxPlayer> vxPlayerTarget;
    vxPlayerTarget* dead = Target<vxPlayerTarget>(0, vxVec3(20, 0, 0), 8);
    // Stays at -5 through both blasts, as the recording Damage takes nothing off, so the two calls
    // differ only in the multiplayer flag.
    dead->health = -5;
    game.isMultiplayer = true;
    game.ApplyRadiusDamage(vxVec3(0, 0, 0), nullptr, nullptr, nullptr, nullptr, "damage_plain", 1.0f);
    EXPECT_TRUE(dead->hits.empty());
    EXPECT_TRUE(dead->impulses.empty());
    game.isMultiplayer = false;
    game.ApplyRadiusDamage(vxVec3(0, 0, 0), nullptr, nullptr, nullptr, nullptr, "damage_plain", 1.0f);
    EXPECT_EQ(dead->hits.size(), 1u);

    game.ApplyRadiusPush(vxVec3(0, 0, 0), 50.0f, 300.0f, nullptr, nullptr, 0.0f, true);
    // The count of one covers the single-player blast as well: had that pushed the player, there
    // would be two impulses by now.
    ASSERT_EQ(dead->impulses.size(), 1u);
    // A quake pushes straight up at full strength, whatever the direction of the target.
    EXPECT_EQ(dead->impulses[0], vxVec3(0, 0, 300));
}

// A ragdoll whose figure runs, and a projectile.
class vxRagdollTarget : public vxRecordingTarget<vxAFEntity_Base> {
public:
    // Target only constructs and places the entity, so the running state is set directly on the
    // figure.
    void Activate() { vxAFTestAccess::SetActive(af, true); }
};
typedef vxRecordingTarget<vxProjectile> vxProjectileTarget;

// All three boxes lie well within the radius of 50. The ragdolls carry the same scale key and
// differ only in running: the active one gets 100 x 0.5 = 50 and the other the full 100, so the
// key counts only for an active figure.
TEST_F(GameDamageTest, ProjectilesAreNeverPushedAndRunningRagdollsByTheirScale) {
    vxProjectileTarget* projectile = Target<vxProjectileTarget>(40, vxVec3(20, 0, 0), 4);
    vxRagdollTarget* ragdoll = Target<vxRagdollTarget>(41, vxVec3(0, 20, 0), 4);
    ragdoll->spawnArgs.Set("ragdoll_push_scale", "0.5");
    vxRagdollTarget* still = Target<vxRagdollTarget>(42, vxVec3(0, -20, 0), 4);
    still->spawnArgs.Set("ragdoll_push_scale", "0.5");
    ragdoll->Activate();
    game.ApplyRadiusPush(vxVec3(0, 0, 0), 50.0f, 100.0f, nullptr, nullptr, 0.0f, true);
    EXPECT_TRUE(projectile->impulses.empty());
    ASSERT_EQ(ragdoll->impulses.size(), 1u);
    EXPECT_EQ(ragdoll->impulses[0], vxVec3(0, 0, 50));
    ASSERT_EQ(still->impulses.size(), 1u);
    EXPECT_EQ(still->impulses[0], vxVec3(0, 0, 100));
}

// The teleporter's box spans x -16 to 16 and that of "a" 0 to 16, so they overlap, while "far"
// begins beyond 190. The first call must only warn; the second, on the same positions, deals the
// damage.
TEST_F(GameDamageTest, TelefragWithCatchTeleportWarnsForEachAndDamagesNone) {
    vxTarget* teleporter = Target(40, vxVec3(0, 0, 0), 16);
    teleporter->SetName("mover");
    vxTarget* a = Target(41, vxVec3(8, 0, 0), 8);
    a->SetName("a");
    vxTarget* far = Target(42, vxVec3(200, 0, 0), 8);
    game.Telefrag(teleporter, true);
    EXPECT_TRUE(a->hits.empty());
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "'mover' telefragged 'a'");
    game.Telefrag(teleporter, false);
    ASSERT_EQ(a->hits.size(), 1u);
    EXPECT_EQ(a->hits[0].def, "damage_telefrag");
    EXPECT_TRUE(far->hits.empty());
    EXPECT_TRUE(teleporter->hits.empty());
}

// A door's trigger volume is a clip model of the door: a player spawned inside it once
// telefragged the door.
TEST_F(GameDamageTest, TelefragPassesTriggerVolumes) {
    vxTarget* teleporter = Target(40, vxVec3(0, 0, 0), 16);
    teleporter->SetName("player1");
    vxTarget* door = Target(41, vxVec3(8, 0, 0), 8);
    door->SetName("door_1");
    // With the trigger bit as its only contents the overlapping door is passed over, without even
    // a warning.
    door->PhysicsObject()->GetClipModel()->SetContents(CONTENTS_TRIGGER);
    game.Telefrag(teleporter, false);
    EXPECT_TRUE(door->hits.empty());
    EXPECT_TRUE(game.warnings.empty());
    door->PhysicsObject()->GetClipModel()->SetContents(CONTENTS_SOLID | CONTENTS_TRIGGER);
    game.Telefrag(teleporter, false);
    EXPECT_EQ(door->hits.size(), 1u) << "a solid body with a trigger is in the way";
}

// A player in the middle of its own teleport is not damaged at once: the kill waits for its exit,
// by the teleporting entity.
TEST_F(GameDamageTest, APlayerInATeleportGetsThePendingTelefrag) {
    typedef vxRecordingTarget<vxPlayer> vxPlayerTarget;
    vxTarget* teleporter = Target(40, vxVec3(0, 0, 0), 16);
    vxPlayerTarget* player = Target<vxPlayerTarget>(0, vxVec3(8, 0, 0), 8);
    player->teleportEntity = teleporter;
    for (const bool catchTeleport : {true, false}) {
        // Reset in each round, so that the second cannot pass on the killer left by the first. The
        // 40 expected below is the teleporter's entity number.
        player->SetPendingTelefrag(-1);
        game.Telefrag(teleporter, catchTeleport);
        EXPECT_TRUE(player->hits.empty()) << catchTeleport;
        EXPECT_EQ(player->teleportKiller, 40) << catchTeleport;
    }
    // Drops the link before the fixture deletes both entities.
    player->teleportEntity = nullptr;
}

// A size of 10 puts the corners 5 out along both axes, so each lies 5 x sqrt 2, about 7.07, from
// the centre. Turning keeps that length, so the check holds for any angle. The depth of 4 moves
// the winding to z -4, and the fade depth is half of it, 2.
TEST_F(GameDamageTest, DecalsTakeTheirCornersAndOnlyRotateRandomlyForAngleZero) {
    ASSERT_TRUE(cvarSystem);
    // Kept as a string so that the last line can put back the exact setting for the tests that
    // follow.
    const vxStr decalsWas = g_decals.GetString();
    g_decals.SetBool(true);
    game.random.SetSeed(7);
    game.ProjectDecal(vxVec3(0, 0, 0), vxVec3(0, 0, -1), 4.0f, true, 10.0f, "textures/decal", vxMath::HalfPi);
    EXPECT_EQ(game.random.GetSeed(), 7);  // a given angle draws nothing
    ASSERT_EQ(decals.windings.size(), 1u);
    const vxWinding& w = decals.windings[0];
    ASSERT_EQ(w.GetNumPoints(), 4);
    const float st[4][2] = {{1, 1}, {0, 1}, {0, 0}, {1, 0}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(w[i][3], st[i][0]) << i;
        EXPECT_EQ(w[i][4], st[i][1]) << i;
        EXPECT_NEAR(w[i][2], -4.0f, 1e-4f) << i;  // depth along the direction
        EXPECT_NEAR(vxVec3(w[i][0], w[i][1], 0).Length(), 5.0f * vxMath::Sqrt2, 1e-3f) << i;
    }
    EXPECT_EQ(decals.fades[0], 2.0f);

    game.ProjectDecal(vxVec3(0, 0, 0), vxVec3(0, 0, -1), 4.0f, true, 10.0f, "textures/decal", 0.0f);
    // Angle zero stands for "choose one": the angle is drawn from the game's generator, which
    // moves its seed on.
    EXPECT_NE(game.random.GetSeed(), 7);
    EXPECT_EQ(decals.windings.size(), 2u);

    g_decals.SetBool(false);
    game.ProjectDecal(vxVec3(0, 0, 0), vxVec3(0, 0, -1), 4.0f, true, 10.0f, "textures/decal", 1.0f);
    // Still two: with g_decals off the call returns without projecting.
    EXPECT_EQ(decals.windings.size(), 2u);
    g_decals.SetString(decalsWas.c_str());
}

TEST_F(GameDamageTest, TheAlertLastsOneTicAndRequirementsOfNonPlayers) {
    vxTarget* other = Target(41, vxVec3(0, 100, 0), 8);
    typedef vxRecordingTarget<vxActor> vxActorTarget;
    vxActorTarget* actor = Target<vxActorTarget>(40, vxVec3(0, 0, 0), 8);
    game.time = 1000;
    game.AlertAI(other);  // not an actor: nothing changes
    game.AlertAI(nullptr);
    EXPECT_EQ(game.AlertEntity(), nullptr);
    game.AlertAI(actor);
    // The alert's end is stored, not its start: 1000 + 16 = 1016. It still holds at 1016 itself
    // and is over at 1032.
    EXPECT_EQ(game.lastAlertTime, 1016);
    EXPECT_EQ(game.AlertEntity(), actor);
    game.time += 16;
    EXPECT_EQ(game.AlertEntity(), actor);
    game.time += 16;
    EXPECT_EQ(game.AlertEntity(), nullptr);

    EXPECT_TRUE(game.ActivatorMeetsRequirement(other, "", false));
    // The target carries no such item, yet the requirement counts as met; a null activator passes
    // in the same way.
    EXPECT_TRUE(game.ActivatorMeetsRequirement(other, "key_red", true));
    EXPECT_TRUE(game.ActivatorMeetsRequirement(nullptr, "key_red", true));
}

}  // namespace
