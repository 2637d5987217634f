// Damageable objects (hits, damage states, breaking, chains, restores, effects, debris, drops,
// companions, points, save records) and explodable objects, on the fake clock.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/anim/Anim.h"
#include "game/entities/Damagable.h"
#include "game/entities/Light.h"
#include "game/gamesys/Event.h"
#include "game/items/Item.h"
#include "game/physics/Physics.h"
#include "tests/game/entities/BreakableTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// What these tests expect of a crate spawned without "solid_to_actors". With that key, or after a
// restore, they expect 1.
const int NOT_SOLID = 0xa00;

// The model definition "fx/boom", with no render model of its own.
class vxModelDefDecls : public vxEntityDecls {
public:
    vxDeclModelDef boom;
    // Other types and names find nothing, which is how a test gets a detonation model that does
    // not exist.
    const vxDecl* FindType(declType_t type, const char* name, bool) override {
        return type == DECL_MODELDEF && std::string(name) == "fx/boom" ? &boom : nullptr;
    }
};

struct vxDrop {
    std::string classname;
    vxVec3 origin;
};
// The drop hook is a plain function and cannot carry the fixture with it, so it reaches the
// current test's list through this pointer.
std::vector<vxDrop>* drops = nullptr;

vxEntity* RecordDrop(const char* classname, const vxVec3& origin, const vxMat3&, const vxVec3& velocity,
                     int activateDelay, int removeDelay, bool dropToFloor) {
    // Stands in for the making of an item. A breaking object must drop at rest, at once, for good
    // and without moving the item to the floor; anything else fails here, whichever test caused
    // the drop.
    EXPECT_EQ(velocity, vxVec3(0, 0, 0));
    EXPECT_EQ(activateDelay, 0);
    EXPECT_EQ(removeDelay, 0);
    EXPECT_FALSE(dropToFloor);
    drops->push_back({classname, origin});
    return nullptr;
}

class DamagableTest : public BreakableTest {
protected:
    DamagableTest() : installedDecls(declManager, &modelDecls) {
        drops = &dropped;
        // The hook is static and outlives the fixture. The destructor clears it, or a later test
        // would write into a list that no longer exists.
        vxItem::dropHook = RecordDrop;
        DefineDebris("debris_chunk");
    }
    ~DamagableTest() override { vxItem::dropHook = nullptr; }

    // Fills in a name and a size only where the test gave none. The name matters to tests that
    // compare messages, and a second crate in the same test passes its own.
    vxDamagable* Crate(vxDict keys) {
        if (!keys.FindKey("name")) {
            keys.Set("name", "crate");
        }
        if (!keys.FindKey("size")) {
            keys.Set("size", "16 16 16");  // a clip model to hold the contents
        }
        return Spawn<vxDamagable>(keys);
    }
    // A kill of that much damage, as the damage path makes it.
    static void Kill(vxDamagable* crate, vxEntity* attacker, int damage = 10, vxEntity* inflictor = nullptr) {
        // Health goes down before Killed is called, because a refused kill hands the damage back:
        // 5 - 3 is 2, and adding 3 makes 5 again. Without this step a refused kill would raise the
        // health.
        crate->health -= damage;
        crate->Killed(inflictor, attacker, damage, vxVec3(1, 0, 0), 0);
    }
    static float Parm(vxEntity* ent, int n) { return ent->GetRenderEntity()->shaderParms[n]; }
    static int Contents(vxEntity* ent) { return ent->PhysicsObject()->GetContents(); }

    vxModelDefDecls modelDecls;
    std::vector<vxDrop> dropped;

private:
    vxScopedGlobal<vxDeclManager> installedDecls;
};

TEST_F(DamagableTest, CountThreeReArmsHealthTwiceAndBreaksOnTheThirdKill) {
    vxActivationTarget* target = SpawnTarget("t1");
    vxEntity* attacker = SpawnTest(Keys({}));
    vxDamagable* crate = Crate(Keys({{"count", "3"}, {"health", "10"}, {"numstates", "3"}, {"target", "t1"}}));
    // One frame for the events queued at spawn to run before the first hit.
    Advance(16);
    EXPECT_EQ(crate->health, 10);
    EXPECT_EQ(Contents(crate), NOT_SOLID);

    // A copy of the game's generator, drawn in step with the object, foretells each random value.
    // Comparing seeds afterwards also catches a draw too many or too few.
    vxRandom expected = game.random;
    for (int hit = 1; hit <= 3; hit++) {
        SCOPED_TRACE(hit);
        Kill(crate, attacker);
        // The remainder is 0 to 2, so the state is 1 to 3; 0 is left for an undamaged object.
        EXPECT_EQ(Parm(crate, 7), static_cast<float>(expected.RandomInt() % 3 + 1));
        EXPECT_EQ(game.random.GetSeed(), expected.GetSeed()) << "one draw per hit";
        // The negative of the game time in seconds: at 2000 ms the value is -2.
        EXPECT_EQ(Parm(crate, 4), -static_cast<float>(game.time) * 0.001f);
        // Without a "wait" key the next kill is accepted 100 ms later.
        EXPECT_EQ(crate->NextTriggerTime(), game.time + 100);
        EXPECT_EQ(crate->Count(), 3 - hit);
        EXPECT_EQ(target->activators.size(), static_cast<size_t>(hit));
        EXPECT_EQ(target->activators.back(), attacker);
        // The first two kills use up the count and fill the health again. The third finds nothing
        // left and breaks the object, so these checks would fail on it.
        if (hit < 3) {
            EXPECT_EQ(crate->health, 10);
            EXPECT_TRUE(crate->entityFlags.takedamage);
            EXPECT_FALSE(crate->IsHidden());
        }
        // Seven frames of 16 ms, the first whole number of frames past the 100 ms wait.
        Advance(112);
    }
    EXPECT_FALSE(crate->entityFlags.takedamage);
    EXPECT_TRUE(crate->IsHidden());
    EXPECT_EQ(Contents(crate), NOT_SOLID) << "deadSolid keeps the contents";
    // PostedAt gives -1 for an event that is not queued; without "restore" the break is final.
    EXPECT_EQ(PostedAt(crate, &EV_RestoreDamagable), -1);
}

TEST_F(DamagableTest, CountZeroNeverBreaksAndThrowsHitDebrisEachTime) {
    // A count of 0 means no limit, so it stays 0 and each kill only fills the health again.
    vxDamagable* crate = Crate(Keys({{"count", "0"}, {"origin", "10 20 30"}, {"def_dmg_debris", "debris_chunk"}}));
    for (int hit = 0; hit < 3; hit++) {
        SCOPED_TRACE(hit);
        debrisLog.clear();
        vxRandom expected = game.random;
        // The draws have to be made in the object's order: two for the direction of the debris,
        // then one for the damage state. That last one is used up even though a single state
        // leaves no choice, as any number % 1 + 1 is 1.
        const float r1 = expected.RandomFloat();
        const float r2 = expected.RandomFloat();
        expected.RandomInt();  // the damage state of one state
        Kill(crate, nullptr, 7);
        EXPECT_EQ(game.random.GetSeed(), expected.GetSeed());
        EXPECT_EQ(debrisLog, (Calls{"place", "launch"}));
        // The crate has no "health" key and comes back to 5: the hit of 7 takes it to -2 and it is
        // then filled again.
        EXPECT_EQ(crate->health, 5);
        EXPECT_EQ(crate->Count(), 0);
        EXPECT_TRUE(crate->entityFlags.takedamage);
        EXPECT_EQ(Parm(crate, 7), 1.0f);

        vxRecordingDebris* debris = nullptr;
        // Starts behind the slots kept for players and takes the first debris found. This is right
        // only because each round removes its piece.
        for (int i = MAX_CLIENTS; i < MAX_GENTITIES && !debris; i++) {
            vxEntity* ent = game.entities[i];
            if (ent && ent->IsOfClass(vxDebris::Type)) {
                debris = static_cast<vxRecordingDebris*>(ent);
            }
        }
        ASSERT_NE(debris, nullptr);
        // Each draw shifts the direction by up to 4 either way. With both at 0.5 it is exactly the
        // y axis.
        vxVec3 dir(8.0f * (r1 - 0.5f), 1.0f + 8.0f * (r2 - 0.5f), 0.0f);  // the crate's second axis row is y
        dir.Normalize();
        EXPECT_TRUE(debris->axis[0].Compare(dir, 1e-6f)) << debris->axis[0].ToString(4) << " " << dir.ToString(4);
        EXPECT_EQ(debris->origin, vxVec3(10, 20, 30));
        EXPECT_EQ(debris->owner, crate);
        // The piece is given a time 1500 ms ahead, in seconds.
        EXPECT_FLOAT_EQ(Parm(debris, 7), static_cast<float>(game.time + 1500) * 0.001f);
        game.RemoveEntity(debris->entityNumber);
        Advance(112);
    }
}

TEST_F(DamagableTest, AKillWithinWaitGivesItsDamageBackAndDoesNothingElse) {
    vxActivationTarget* target = SpawnTarget("t1");
    vxDamagable* crate = Crate(Keys({{"count", "3"}, {"wait", "1"}, {"target", "t1"}}));
    Advance(16);
    Kill(crate, nullptr);
    ASSERT_EQ(crate->Count(), 2);
    // 992 ms is one frame short of the 1000 ms wait, so the next kill comes as late as it can and
    // still be refused.
    Advance(992);
    const int seed = game.random.GetSeed();
    Kill(crate, nullptr, 3);
    EXPECT_EQ(crate->health, 5) << "the damage came back";
    EXPECT_EQ(crate->Count(), 2);
    EXPECT_EQ(target->activators.size(), 1u);
    // An unchanged seed shows that neither a damage state nor a debris direction was drawn.
    EXPECT_EQ(game.random.GetSeed(), seed);

    Advance(16);  // the wait is over
    Kill(crate, nullptr, 3);
    EXPECT_EQ(crate->Count(), 1);
}

TEST_F(DamagableTest, ABreakByAnotherDamagableChainsAfterItsDelay) {
    vxDamagable* breaker = Crate(Keys({{"name", "barrel"}}));
    vxDamagable* crate = Crate(Keys({{"chainDelay", "0.5"}, {"def_splash_damage", "splash_none"}}));
    const int killedAt = game.time;
    // The inflictor decides here: being broken by another damageable object is what makes
    // "chainDelay" count.
    Kill(crate, nullptr, 10, breaker);
    EXPECT_FALSE(crate->IsHidden());
    // The next trigger time is only 1 ms away, so it does not tell when the break will come; the
    // queued event does.
    EXPECT_EQ(crate->NextTriggerTime(), killedAt + 1);
    EXPECT_EQ(PostedAt(crate, &EV_ChainBecomeBroken), killedAt + 500);
    // The splash names an unknown definition on purpose. Its warning marks the moment the splash
    // is tried, so there must be none before the delay has run out.
    EXPECT_TRUE(game.warnings.empty());

    // 496 ms is 31 frames, still under 500; the next frame brings 512 and the break.
    Advance(496);
    EXPECT_FALSE(crate->IsHidden());
    Advance(16);
    EXPECT_TRUE(crate->IsHidden());
    EXPECT_EQ(game.warnings, (Calls{"Unknown damageDef 'splash_none'"})) << "the splash went off";
    EXPECT_EQ(Contents(crate), NOT_SOLID) << "its contents came back after the splash";

    // Without a delay the chain breaks at once.
    vxDamagable* next = Crate(Keys({{"name", "crate2"}}));
    Kill(next, nullptr, 10, breaker);
    EXPECT_TRUE(next->IsHidden());
}

TEST_F(DamagableTest, TheDamageStateFollowsItsFourRules) {
    struct Case {
        const char* cycle;
        const char* forcestate;
        const char* numstates;
        std::vector<float> states;  // over successive hits; -1 = drawn below numstates, plus 1
    };
    // Cycling counts up and wraps to 0 after the last state, so three states give 1, 2, 3, 0, 1. A
    // forced state is used as it stands, fractions included. With neither, the state is drawn, and
    // with no states at all it is 1 without a draw.
    const Case cases[] = {{"1", "0", "3", {1, 2, 3, 0, 1}},
                          {"0", "2.5", "3", {2.5f, 2.5f}},
                          {"0", "0", "4", {-1, -1, -1}},
                          {"0", "0", "0", {1, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("cycle ") + c.cycle + " forcestate " + c.forcestate + " numstates " + c.numstates);
        // The count of 0 keeps the object whole, and the wait of 0 lets kills at the same clock
        // time all be accepted.
        vxDamagable* crate = Crate(Keys({{"count", "0"},
                                         {"wait", "0"},
                                         {"cycle", c.cycle},
                                         {"forcestate", c.forcestate},
                                         {"numstates", c.numstates}}));
        vxRandom expected = game.random;
        for (float state : c.states) {
            Kill(crate, nullptr);
            // The copy draws only for a state of -1, so the seed check below also proves that the
            // other rules draw nothing. The 4 is the "numstates" of the one case that draws.
            EXPECT_EQ(Parm(crate, 7), state < 0 ? static_cast<float>(expected.RandomInt() % 4 + 1) : state);
            EXPECT_EQ(game.random.GetSeed(), expected.GetSeed());
        }
        game.RemoveEntity(crate->entityNumber);
    }
    vxDamagable* still = Crate(Keys({{"name", "still"}, {"count", "0"}, {"updParm4", "0"}}));
    Kill(still, nullptr);
    // With "updParm4" off the parameter keeps its 0 and does not take the time of the hit.
    EXPECT_EQ(Parm(still, 4), 0.0f);
}

TEST_F(DamagableTest, TheRestoreComesAtTheLaterOfWaitAndRestoreDelay) {
    struct Case {
        const char* wait;
        const char* delay;
        int restoreAfter;
    };
    AddModel("models/crate", vxVec3(-8, -8, 0), vxVec3(8, 8, 16));
    AddModel("models/crate_broken", vxVec3(-8, -8, 0), vxVec3(8, 8, 4));
    // The later of the two times wins: a wait of 10 s outlasts a delay of 5 s, while a wait of 2 s
    // gives way to it.
    for (const Case& c : {Case{"10", "5", 10000}, Case{"2", "5", 5000}}) {
        SCOPED_TRACE(c.wait);
        vxDamagable* crate = Crate(Keys({{"count", "2"},
                                         {"health", "20"},
                                         {"restore", "1"},
                                         {"restoreDelay", c.delay},
                                         {"wait", c.wait},
                                         {"model", "models/crate"},
                                         {"broken", "models/crate_broken"},
                                         {"cycle", "1"},
                                         {"solid_to_actors", "0"}}));
        Kill(crate, nullptr);
        // Goes past the longer wait, so that the second kill is accepted and uses up the count of
        // 2.
        Advance(10000);
        // Puts the health well below zero before the breaking kill. The restore has to set it to
        // 20 and must not add to what is left.
        crate->health = -3;
        const int brokeAt = game.time;
        Kill(crate, nullptr);
        ASSERT_FALSE(crate->entityFlags.takedamage);
        EXPECT_EQ(crate->GetRenderEntity()->hModel, models.models["models/crate_broken"]);
        EXPECT_EQ(crate->NextTriggerTime(), brokeAt + c.restoreAfter);
        EXPECT_EQ(PostedAt(crate, &EV_RestoreDamagable), brokeAt + c.restoreAfter);
        EXPECT_TRUE(crate->thinkFlags & THINK_LOGIC);

        Advance(c.restoreAfter);
        EXPECT_TRUE(crate->entityFlags.takedamage);
        EXPECT_EQ(crate->Count(), 2);
        EXPECT_EQ(crate->health, 20);
        // The crate was spawned with "solid_to_actors" off, so these are not the contents it
        // started with.
        EXPECT_EQ(Contents(crate), 1) << "a restored object is solid";
        EXPECT_EQ(Parm(crate, 7), 0.0f);
        EXPECT_EQ(crate->GetRenderEntity()->hModel, models.models["models/crate"]);
        game.RemoveEntity(crate->entityNumber);
    }
}

TEST_F(DamagableTest, APlayersAcceptedKillsScore) {
    vxScoringPlayer* player = SpawnScoringPlayer();
    ASSERT_NE(player, nullptr);
    vxDamagable* crate = Crate(Keys({{"count", "2"}, {"wait", "1"}}));
    Kill(crate, player);
    Kill(crate, player);  // refused: within the wait
    Kill(crate, SpawnTest(Keys({})));
    // All three kills fall at the same clock time, so only the first is accepted. Without a
    // "score" key it is worth 12, and the refused ones add no entry.
    EXPECT_EQ(player->points, (std::vector<int>{12}));
    vxDamagable* valuable = Crate(Keys({{"name", "safe"}, {"score", "30"}, {"chainDelay", "1"}}));
    Kill(valuable, player, 10, crate);
    EXPECT_EQ(player->points, (std::vector<int>{12, 30})) << "a chained kill scores at once";
}

TEST_F(DamagableTest, SpawnSetsContentsAndChecksTheBrokenModel) {
    EXPECT_EQ(Contents(Crate(Keys({{"name", "a"}, {"solid_to_actors", "1"}}))), 1);
    EXPECT_EQ(Contents(Crate(Keys({{"name", "b"}}))), NOT_SOLID);
    // A missing broken model is refused when the object spawns, not when it breaks, and the
    // message gives the class, name and place needed to find it in a map.
    EXPECT_EQ(ErrorOf([&] {
                  Crate(Keys({{"origin", "1 2 3"}, {"broken", "models/nope"}}));
              }),
              "vxDamagable 'crate' at (1 2 3): cannot load broken model 'models/nope'");
}

TEST_F(DamagableTest, CompanionsSwapOnBreakAndRestore) {
    vxEntity* whole = SpawnTest(Keys({{"name", "sign_whole"}}));
    vxEntity* wreck = SpawnTest(Keys({{"name", "sign_wreck"}}));
    game.defs["light"] = Keys({{"spawnclass", "vxLight"}});
    vxEntity* ent = nullptr;
    game.SpawnEntityFromDict(Keys({{"classname", "light"}, {"name", "fire_glow"}}), &ent, true);
    vxLight* glow = static_cast<vxLight*>(ent);
    ASSERT_NE(glow, nullptr);
    // The light has to be on to begin with, or the level of 0 checked later would prove nothing.
    ASSERT_GT(glow->Level(), 0);
    // Each key that begins with "broken_ent" names one companion, so a numbered key adds another.
    // A name that cannot be found gives a warning, and the others are still handled.
    vxDamagable* crate = Crate(Keys({{"broken_ent", "sign_wreck"},
                                     {"broken_ent1", "fire_glow"},
                                     {"broken_ent2", "nobody"},
                                     {"fixed_ent", "sign_whole"},
                                     {"restore", "1"},
                                     {"restoreDelay", "1"}}));
    // The hiding is queued and not done during the spawn. The companions are whole until the next
    // frame.
    EXPECT_EQ(PostedAt(crate, &EV_HideBrokenEntities), game.time);
    Advance(16);
    EXPECT_TRUE(wreck->IsHidden());
    EXPECT_FALSE(whole->IsHidden());
    EXPECT_EQ(glow->Level(), 0) << "a companion light goes out with it";
    EXPECT_EQ(game.warnings, (Calls{"Couldn't find entity 'nobody' specified in 'broken_ent2' key in entity 'crate'"}));

    crate->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_FALSE(wreck->IsHidden());
    EXPECT_TRUE(whole->IsHidden());
    EXPECT_EQ(glow->Level(), glow->NumLevels());
    // The restore comes after the delay of 1 s and swaps the companions back. The crate has no
    // broken model, so it was hidden while broken and shows again now.
    Advance(1000);
    EXPECT_TRUE(wreck->IsHidden());
    EXPECT_FALSE(whole->IsHidden());
    EXPECT_FALSE(crate->IsHidden());
}

TEST_F(DamagableTest, TheFlashLightLastsALittleOver250Ms) {
    vxDamagable* crate =
        Crate(Keys({{"origin", "0 0 16"}, {"mtr_lightexplode", "lights/flash"}, {"light_radius", "200"}}));
    crate->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    // The recording world keeps an unused entry at 0, so the first real light has handle 1.
    ASSERT_EQ(flashWorld.lightCalls, (Calls{"add light 1"}));
    const renderLight_t& light = flashWorld.lights[1];
    // The light hangs 128 units above the crate's origin: 16 + 128 is 144.
    EXPECT_EQ(light.origin, vxVec3(0, 0, 144));
    EXPECT_EQ(light.lightRadius, vxVec3(200, 200, 200));
    EXPECT_TRUE(light.pointLight);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(light.shaderParms[i], 2.0f);
    }
    EXPECT_EQ(crate->LightDefHandle(), 1);
    EXPECT_TRUE(crate->thinkFlags & THINK_LOGIC);

    Frames(crate, 15);  // 240 ms
    EXPECT_EQ(crate->LightDefHandle(), 1);
    Frames(crate, 1);  // exactly 256: over the 250
    EXPECT_EQ(flashWorld.lightCalls, (Calls{"add light 1", "free light 1"}));
    EXPECT_EQ(crate->LightDefHandle(), -1);
    EXPECT_FALSE(crate->thinkFlags & THINK_LOGIC);
}

TEST_F(DamagableTest, TheDetonationModelAndBurnMark) {
    // The model definition found under this name holds no render model, so the one registered here
    // under the same name has to be used instead.
    vxBoxModel* boom = AddModel("fx/boom", vxVec3(-1, -1, -1), vxVec3(1, 1, 1));
    vxDamagable* crate = Crate(Keys(
        {{"origin", "0 0 0"}, {"size", "16 16 16"}, {"model_detonate", "fx/boom"}, {"mtr_burnmark", "textures/burn"}}));
    // Three draws follow in a fixed order: the burn mark's rotation, the model's parameter 5 and
    // the damage state. The parameter can be foretold only if the first draw is made and thrown
    // away.
    vxRandom expected = game.random;
    crate->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    const int handle = crate->DetonateModelDefHandle();
    ASSERT_GT(handle, 0);
    const renderEntity_t& det = flashWorld.records[handle];
    EXPECT_EQ(det.hModel, boom);
    EXPECT_EQ(det.origin, crate->PhysicsObject()->GetAbsBounds().GetCenter());
    EXPECT_EQ(det.shaderParms[4], -static_cast<float>(game.time) * 0.001f);
    EXPECT_EQ(flashWorld.decals, 1);
    expected.RandomInt();  // the burn mark's rotation
    EXPECT_EQ(det.shaderParms[5], static_cast<float>(expected.RandomInt() % 90));
    expected.RandomInt();  // the damage state
    EXPECT_EQ(game.random.GetSeed(), expected.GetSeed());

    // Neither a model nor a definition goes by this name, so nothing is added to the world and the
    // handle stays at -1.
    vxDamagable* plain = Crate(Keys({{"name", "plain"}, {"model_detonate", "fx/none"}}));
    plain->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_EQ(plain->DetonateModelDefHandle(), -1);
}

TEST_F(DamagableTest, DebrisNeedsDebrisAndUnknownDefinitionsAreSkipped) {
    // With "numstates" at 0 the damage state draws nothing either, so the seed may be compared
    // directly.
    vxDamagable* crate = Crate(Keys({{"def_expl_debris", "ghost"}, {"numstates", "0"}}));
    const int seed = game.random.GetSeed();
    crate->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_TRUE(debrisLog.empty());
    EXPECT_EQ(game.random.GetSeed(), seed) << "a skipped key draws nothing";

    // This definition exists and spawns, but as a class that is not debris. That is an error,
    // unlike an unknown name, which is skipped.
    game.defs["not_debris"] = Keys({{"classname", "not_debris"}, {"spawnclass", "vxSpawnTestEntity"}});
    vxDamagable* wrong = Crate(Keys({{"name", "wrong"}, {"def_expl_debris", "not_debris"}}));
    EXPECT_EQ(ErrorOf([&] { wrong->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr)); }),
              "'projectile_debris' is not an vxDebris");
    // The piece is already spawned when its class is found to be wrong, so it must be removed
    // before the error is raised. The check works because this test spawns no such entity itself.
    for (vxEntity* ent : game.entities) {
        EXPECT_FALSE(ent && ent->IsOfClass(vxSpawnTestEntity::Type)) << "the wrong piece is not left behind";
    }
}

TEST_F(DamagableTest, DropsAreNamedAfterTheirOffsetKeys) {
    // The offset belongs to the key without its "def_" and with "Offset" put behind it:
    // "def_dropItem2" reads "dropItem2Offset". The offsets are listed the other way round here, so
    // pairing them by order would fail.
    vxDamagable* crate = Crate(Keys({{"origin", "0 0 0"},
                                     {"size", "16 16 16"},
                                     {"def_dropItem", "item_medkit"},
                                     {"def_dropItem2", "item_ammo"},
                                     {"dropItem2Offset", "0 0 8"},
                                     {"dropItemOffset", "1 0 0"}}));
    crate->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    // Offsets count from the middle of the object's bounds, not from its origin.
    const vxVec3 centre = crate->PhysicsObject()->GetAbsBounds().GetCenter();
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0].classname, "item_medkit");
    EXPECT_EQ(dropped[0].origin, centre + vxVec3(1, 0, 0));
    EXPECT_EQ(dropped[1].classname, "item_ammo");
    EXPECT_EQ(dropped[1].origin, centre + vxVec3(0, 0, 8));
}

TEST_F(DamagableTest, SaveRestoreSaveGivesTheSameBytes) {
    vxDamagable* crate = Crate(Keys({{"count", "3"}, {"wait", "2"}}));
    Kill(crate, nullptr);
    const std::vector<char> saved = SavedRecord(*crate);
    // The copy has neither "count" nor "wait", so the count of 2 and the trigger time below must
    // come from the record. Comparing the second save with the first also catches a field that is
    // written but not read back.
    vxDamagable* copy = Crate(Keys({{"name", "copy"}}));
    RestoreRecord(*copy, saved);
    EXPECT_EQ(copy->Count(), 2);
    EXPECT_EQ(copy->NextTriggerTime(), game.time + 2000);
    EXPECT_EQ(SavedRecord(*copy), saved);
}

TEST_F(DamagableTest, RestoredHandlesNeverFreeAnotherEntitysDefinitions) {
    AddModel("fx/boom", vxVec3(-1, -1, -1), vxVec3(1, 1, 1));
    vxDamagable* crate = Crate(Keys({{"model_detonate", "fx/boom"}, {"mtr_lightexplode", "lights/flash"}}));
    crate->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    const int savedHandle = crate->DetonateModelDefHandle();
    ASSERT_GT(savedHandle, 0);
    ASSERT_EQ(crate->LightDefHandle(), 1);
    const std::vector<char> saved = SavedRecord(*crate);

    // The first crate is still there and holds its handles, as another entity might after a load.
    // If the copy took the saved number for its own, it would free a definition that belongs to
    // the crate.
    vxDamagable* copy = Crate(Keys({{"name", "copy"}}));
    // Forgets the calls made so far, so that only those of the restore and the removal are looked
    // at.
    flashWorld.calls.clear();
    flashWorld.lightCalls.clear();
    RestoreRecord(*copy, saved);
    EXPECT_EQ(copy->LightDefHandle(), -1) << "the flash is not brought back";
    const int readded = copy->DetonateModelDefHandle();
    EXPECT_NE(readded, savedHandle);
    // One add and no free: the saved handle is dropped without being released, and the model gets
    // a new one.
    EXPECT_EQ(flashWorld.calls, (Calls{"add " + std::to_string(readded)}));
    EXPECT_EQ(flashWorld.records[readded].hModel, models.models["fx/boom"]);

    game.RemoveEntity(copy->entityNumber);
    // The flash was not restored, so removing the copy must not free a light either.
    EXPECT_EQ(flashWorld.lightCalls, Calls{});
    EXPECT_NE(std::find(flashWorld.calls.begin(), flashWorld.calls.end(), "free " + std::to_string(readded)),
              flashWorld.calls.end());
    EXPECT_EQ(std::find(flashWorld.calls.begin(), flashWorld.calls.end(), "free " + std::to_string(savedHandle)),
              flashWorld.calls.end());
}

class ExplodableTest : public BreakableTest {};

TEST_F(ExplodableTest, ActivationShowsDamagesAndRemovesTwoSecondsAfterTheFirst) {
    vxActivationTarget* target = SpawnTarget("t1");
    vxEntity* activator = SpawnTest(Keys({}));
    vxEntity* blast = Spawn<vxExplodable>(Keys({{"name", "blast"}, {"def_damage", "damage_none"}, {"target", "t1"}}));
    Advance(16);
    EXPECT_TRUE(blast->IsHidden());
    // Kept because the entity is gone at the end of the test; its slot is looked at then and not
    // the old pointer.
    const int number = blast->entityNumber;
    const int firstAt = game.time;
    blast->ProcessEventNow1(&EV_Activate, activator);
    EXPECT_FALSE(blast->IsHidden());
    EXPECT_EQ(blast->GetRenderEntity()->shaderParms[4], -static_cast<float>(game.time) * 0.001f);
    EXPECT_EQ(blast->GetRenderEntity()->shaderParms[0], 1.0f);
    EXPECT_EQ(target->activators, (std::vector<vxEntity*>{activator}));
    Advance(1000);
    blast->ProcessEventNow1(&EV_Activate, activator);
    // The definition is unknown, so each try at radius damage leaves one warning, and these can be
    // counted.
    EXPECT_EQ(game.warnings, (Calls{"Unknown damageDef 'damage_none'", "Unknown damageDef 'damage_none'"}))
        << "both activations deal damage";
    // The clock is 1000 ms past the first activation, so this runs 984 ms and stops one frame
    // before the removal. A second activation that put the removal off would fail the last check.
    Advance(firstAt + 2000 - game.time - 16);
    EXPECT_EQ(game.entities[number], blast);
    Advance(16);
    EXPECT_EQ(game.entities[number], nullptr);

    // Without "def_damage" no radius damage is tried.
    vxEntity* quiet = Spawn<vxExplodable>(Keys({{"name", "quiet"}}));
    // Clears the two warnings from above, so that a new one would show.
    game.warnings.clear();
    quiet->ProcessEventNow1(&EV_Activate, activator);
    EXPECT_TRUE(game.warnings.empty());
}

}  // namespace
