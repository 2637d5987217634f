// Projectile launchers, random spawners, the two selectors and radio chatter, on the fake clock.
#include <gtest/gtest.h>

#include "game/entities/ProjLauncher.h"
#include "game/gamesys/Event.h"
#include "game/physics/Physics.h"
#include "game/script/ScriptInterpreter.h"
#include "game/script/ScriptProgram.h"
#include "tests/game/entities/BreakableTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// Launches go through projectiles that record their owner, start, direction and calls, so a test
// can compare what the launcher passed on. A launcher checks its definition while it spawns and
// then fires directly, by activation or by script event. The entity count shows whether a
// projectile was left behind.
class ProjLauncherTest : public BreakableTest {
protected:
    ProjLauncherTest() { DefineProjectile("projectile_rocket"); }

    // The dictionary is taken by value, so setting the name does not touch the caller's keys. The
    // counter gives launcher0, launcher1 and so on, which lets one test hold several launchers
    // without a name clash.
    vxProjLauncher* Launcher(vxDict keys) {
        keys.Set("name", ("launcher" + std::to_string(launchers++)).c_str());
        return Spawn<vxProjLauncher>(keys);
    }
    int launchers = 0;
    // Slots in the entity table can be null, so used ones are counted rather than taking the size
    // of the table.
    int NumEntities() const {
        int n = 0;
        for (vxEntity* ent : game.entities) {
            n += ent != nullptr;
        }
        return n;
    }
    // The cast is unchecked: it is valid only for projectiles whose definition spawns the
    // recording class. A null stays null, so callers can still test the result.
    static vxRecordingProjectile* Fired(vxProjectile* proj) { return static_cast<vxRecordingProjectile*>(proj); }
};

TEST_F(ProjLauncherTest, SpawnChecksTheDefinitionOnce) {
    game.defs["not_projectile"] = Keys({{"classname", "not_projectile"}, {"spawnclass", "vxSpawnTestEntity"}});
    game.defs["no_class"] = Keys({{"classname", "no_class"}, {"spawnclass", "vxNoSuchClass"}});
    EXPECT_EQ(ErrorOf([&] {
                  Launcher(Keys({{"def_projectile", "not_projectile"}}));
              }),
              "'vxSpawnTestEntity' is not an vxProjectile");
    EXPECT_EQ(ErrorOf([&] {
                  Launcher(Keys({{"def_projectile", "no_class"}}));
              }),
              "Could not spawn entityDef 'no_class'");

    // The launcher spawns a projectile to check the definition. A rise of just one means the
    // launcher itself stayed and the trial projectile was removed.
    const int before = NumEntities();
    vxProjLauncher* good = Launcher(Keys({{"def_projectile", "projectile_rocket"}}));
    EXPECT_EQ(NumEntities(), before + 1) << "the test projectile is gone again";
    // Compares addresses: the launcher refers to the definition held by the game, not to a copy of
    // it.
    EXPECT_EQ(good->ProjectileDef(), &game.defs["projectile_rocket"]);

    game.warnings.clear();
    // An unknown definition is milder than a wrong class. It warns and leaves a launcher that
    // spawns but whose every shot returns null.
    vxProjLauncher* missing = Launcher(Keys({{"def_projectile", "nowhere"}}));
    EXPECT_EQ(game.warnings, (Calls{"No projectile defined in 'nowhere'"}));
    EXPECT_EQ(missing->ProjectileDef(), nullptr);
    EXPECT_STREQ(missing->ProjectileName(), "");
    EXPECT_EQ(missing->FireProjectile(vxVec3(1, 0, 0)), nullptr);
}

TEST_F(ProjLauncherTest, FiresAheadAtTargetsAndAlongScriptedAngles) {
    vxProjLauncher* launcher =
        Launcher(Keys({{"def_projectile", "projectile_rocket"}, {"origin", "0 0 32"}, {"angle", "90"}}));
    vxEntity* target = SpawnTest(Keys({{"origin", "100 0 0"}, {"size", "8 8 8"}}));

    // With no target the aim is the launcher's own forward direction, and a yaw of 90 turns that
    // to +y.
    vxRecordingProjectile* ahead = Fired(launcher->FireProjectile(launcher->GetAimDir(nullptr)));
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(ahead->owner, launcher);
    EXPECT_EQ(ahead->start, vxVec3(0, 0, 32));
    EXPECT_TRUE(ahead->dir.Compare(vxVec3(0, 1, 0), 1e-6f)) << ahead->dir.ToString(4);
    // The projectile must be prepared before it is launched, and a launcher that stands still adds
    // no push.
    EXPECT_EQ(ahead->calls, (Calls{"prepare", "launch push 0 0 0 0.000000 1.000000 1.000000"}));
    EXPECT_EQ(ahead->launchStart, ahead->start);
    EXPECT_EQ(ahead->launchDir, ahead->dir);

    launcher->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    int projectiles = 0;
    for (vxEntity* ent : game.entities) {
        projectiles += ent && ent->IsOfClass(vxProjectile::Type);
    }
    // The count includes the projectile fired directly above, so activation accounts for the
    // second one.
    EXPECT_EQ(projectiles, 2) << "activation fires one too";

    // The expected direction is worked out from the centre of the target's bounds and not from its
    // origin, which is the point the launcher aims at.
    vxVec3 toTarget = target->PhysicsObject()->GetAbsBounds().GetCenter() - vxVec3(0, 0, 32);
    toTarget.Normalize();
    EXPECT_TRUE(launcher->GetAimDir(target).Compare(toTarget, 1e-6f));

    // The script events hand the projectile back: yaw 180 is -x, no target is straight ahead.
    std::unique_ptr<vxScriptProgram> program(new vxScriptProgram);
    // Script events leave their result in the program's return slot, so a program with that slot
    // set up has to be in place before the first one is sent.
    program->BeginCompilation();
    game.program = program.get();
    // Reads the slot afresh at each call, so it gives the result of the latest event only.
    auto returned = [&]() -> vxRecordingProjectile* {
        return static_cast<vxRecordingProjectile*>(
            vxInterpreter::EntityFromReference(*game.program->returnDef->value.intPtr));
    };
    launcher->ProcessEventNow1(&EV_FireProjectile, vxVec3(0, 180, 0));
    ASSERT_NE(returned(), nullptr);
    EXPECT_TRUE(returned()->dir.Compare(vxVec3(-1, 0, 0), 1e-6f)) << returned()->dir.ToString(4);
    // An argument built from an entity pointer does not carry the type that allows null. The type
    // is set by hand so that the same helper serves with and without a target.
    auto maybe = [](vxEntity* ent) {
        vxEventArg arg(ent);
        arg.type = D_EVENT_ENTITY_NULL;
        return arg;
    };
    launcher->ProcessEventNow1(&EV_FireProjAtTarget, maybe(nullptr));
    ASSERT_NE(returned(), nullptr);
    EXPECT_TRUE(returned()->dir.Compare(vxVec3(0, 1, 0), 1e-6f)) << returned()->dir.ToString(4);
    launcher->ProcessEventNow1(&EV_FireProjAtTarget, maybe(target));
    ASSERT_NE(returned(), nullptr);
    EXPECT_TRUE(returned()->dir.Compare(toTarget, 1e-6f));
    // The slot still holds the last projectile at this point, so the null below shows that a
    // client writes an empty result instead of leaving the old one.
    game.isClient = true;
    launcher->ProcessEventNow1(&EV_FireProjAtTarget, maybe(target));
    EXPECT_EQ(returned(), nullptr) << "a client fires nothing";
    // The program is destroyed at the end of this test while the fixture's game lives on, so the
    // pointer is cleared first.
    game.program = nullptr;
}

TEST_F(ProjLauncherTest, OwnerInstantHitAndClients) {
    game.defs["projectile_rocket"].Set("networkSync", "1");
    // The copy is made after networkSync is set, so both definitions ask for syncing. The
    // difference between the two shots below therefore comes from net_instanthit alone.
    game.defs["projectile_hitscan"] = game.defs["projectile_rocket"];
    game.defs["projectile_hitscan"].Set("classname", "projectile_hitscan");
    game.defs["projectile_hitscan"].Set("net_instanthit", "1");
    vxEntity* turret = SpawnTest(Keys({{"name", "turret"}}));
    vxProjLauncher* launcher = Launcher(Keys({{"def_projectile", "projectile_hitscan"}}));
    launcher->Bind(turret, true);
    vxRecordingProjectile* shot = Fired(launcher->FireProjectile(vxVec3(1, 0, 0)));
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->owner, turret) << "a bound launcher fires for its master";
    EXPECT_FALSE(shot->entityFlags.networkSync);

    vxProjLauncher* plain = Spawn<vxProjLauncher>(Keys({{"name", "plain"}, {"def_projectile", "projectile_rocket"}}));
    vxRecordingProjectile* synced = Fired(plain->FireProjectile(vxVec3(1, 0, 0)));
    EXPECT_TRUE(synced->entityFlags.networkSync);

    game.isClient = true;
    const int before = NumEntities();
    EXPECT_EQ(plain->FireProjectile(vxVec3(1, 0, 0)), nullptr);
    // The client must not only return null but also leave no entity behind.
    EXPECT_EQ(NumEntities(), before);
}

TEST_F(ProjLauncherTest, SaveRestoreSaveGivesTheSameBytes) {
    vxProjLauncher* launcher = Launcher(Keys({{"def_projectile", "projectile_rocket"}}));
    const std::vector<char> saved = SavedRecord(*launcher);
    // The copy is spawned without a projectile, so the definition it has afterwards can come only
    // from the record. The restored pointer must again lead to the game's own entry.
    vxProjLauncher* copy = Spawn<vxProjLauncher>(Keys({{"name", "copy"}}));
    RestoreRecord(*copy, saved);
    EXPECT_EQ(copy->ProjectileDef(), &game.defs["projectile_rocket"]);
    EXPECT_EQ(SavedRecord(*copy), saved);
}

// Sets up lists of two, one and no usable entries. Keys that begin with def count as entries, with
// or without a number, and the key other does not, so rnd_two has a length of 2. The entries spawn
// activation targets, which lets a test see both what was spawned and who triggered it.
class RandomSpawnerTest : public BreakableTest {
protected:
    RandomSpawnerTest() {
        game.defs["pick_a"] = Keys({{"classname", "pick_a"}, {"spawnclass", "vxActivationTarget"}});
        game.defs["pick_b"] = Keys({{"classname", "pick_b"}, {"spawnclass", "vxActivationTarget"}});
        game.defs["rnd_two"] = Keys({{"def1", "pick_a"}, {"def2", "pick_b"}, {"other", "x"}});
        game.defs["rnd_one"] = Keys({{"def", "pick_a"}});
        game.defs["rnd_none"] = Keys({{"other", "pick_a"}});
    }
    // The name and list are set last and so win over the same keys from the caller. The list is
    // also written to the definition that all spawners share, so the latest call decides what any
    // of them draws from when activated. A test with several spawners has to keep that order in
    // mind.
    vxRandomSpawner* Spawner(const char* spawnerName, const char* list, vxDict keys = vxDict()) {
        keys.Set("name", spawnerName);
        keys.Set("def_rndlist", list);
        vxRandomSpawner* spawner = Spawn<vxRandomSpawner>(keys);
        // The game draws the class from the spawner's own definition's list.
        game.defs["def_vxRandomSpawner"].Set("def_rndlist", list);
        return spawner;
    }
    // Compares the exact type, so entities of other classes, such as a test's activator, are left
    // out.
    std::vector<vxActivationTarget*> Spawned() const {
        std::vector<vxActivationTarget*> found;
        for (vxEntity* ent : game.entities) {
            if (ent && ent->GetType() == vxActivationTarget::record) {
                found.push_back(static_cast<vxActivationTarget*>(ent));
            }
        }
        return found;
    }
};

TEST_F(RandomSpawnerTest, TheCopiedDictionaryLosesNameClassAndEditorKeys) {
    vxRandomSpawner* spawner = Spawner("sp", "rnd_two",
                                       Keys({{"origin", "1 2 3"},
                                             {"model", "m"},
                                             {"editor_usage", "x"},
                                             {"editor_var", "y"},
                                             {"triggerOnSpawn", "1"}}));
    EXPECT_EQ(spawner->ListCount(), 2);
    EXPECT_TRUE(spawner->IsHidden());
    const vxDict& copy = spawner->SpawnDict();
    // The name has to go so that a spawned entity does not take the spawner's own, and the
    // spawner's model and class must not override those of the drawn definition. The origin stays,
    // which puts the new entity where the spawner is.
    for (const char* gone : {"name", "model", "spawnclass", "triggerOnSpawn", "editor_usage", "editor_var"}) {
        EXPECT_EQ(copy.FindKey(gone), nullptr) << gone;
    }
    EXPECT_STREQ(copy.GetString("random_class"), "1");
    EXPECT_STREQ(copy.GetString("def_rndlist"), "rnd_two");
    EXPECT_STREQ(copy.GetString("origin"), "1 2 3");
}

TEST_F(RandomSpawnerTest, TriggerOnSpawnPassesTheActivatorOn) {
    vxEntity* activator = SpawnTest(Keys({}));
    for (const char* trigger : {"1", "0"}) {
        SCOPED_TRACE(trigger);
        vxRandomSpawner* spawner =
            Spawner(trigger[0] == '1' ? "on" : "off", "rnd_one", Keys({{"triggerOnSpawn", trigger}}));
        game.printed.clear();
        spawner->ProcessEventNow1(&EV_Activate, activator);
        EXPECT_NE(game.printed.find("*** vxRandomSpawner::Event_Activate: *** \n"), std::string::npos);
        std::vector<vxActivationTarget*> spawned = Spawned();
        ASSERT_EQ(spawned.size(), 1u);
        EXPECT_STRNE(spawned[0]->Name(), "on") << "a name of its own";
        // The spawned entity is triggered through the event queue and not inside the spawner's
        // activation, so the clock has to move before its activators are read.
        Advance(16);
        EXPECT_EQ(spawned[0]->activators,
                  trigger[0] == '1' ? std::vector<vxEntity*>{activator} : std::vector<vxEntity*>{});
        // Without this the second pass would find two spawned entities and fail its count.
        game.RemoveEntity(spawned[0]->entityNumber);
    }
}

TEST_F(RandomSpawnerTest, MissingAndEmptyListsWarn) {
    vxRandomSpawner* missing = Spawner("sp1", "rnd_nowhere");
    vxRandomSpawner* empty = Spawner("sp2", "rnd_none");
    empty->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    // The first two warnings come from spawning and the third from the activation. A list that
    // does not exist and a list without entries are told apart.
    EXPECT_EQ(game.warnings,
              (Calls{"No valid 'def_rndlist' found on sp1.", "sp2 's list is empty (check 'def_rndlist' key).",
                     "sp2 's list is empty (check 'def_rndlist' key)."}));
    EXPECT_EQ(missing->ListCount(), 0);
    EXPECT_TRUE(Spawned().empty());
}

TEST_F(RandomSpawnerTest, SaveRestoreSaveGivesTheSameBytes) {
    vxRandomSpawner* spawner = Spawner("sp", "rnd_two", Keys({{"origin", "1 2 3"}}));
    const std::vector<char> saved = SavedRecord(*spawner);
    // The copy starts with an empty list, so a count of 2 after the restore can come only from the
    // record.
    vxRandomSpawner* copy = Spawner("copy", "rnd_none");
    RestoreRecord(*copy, saved);
    EXPECT_EQ(copy->ListCount(), 2);
    EXPECT_STREQ(copy->SpawnDict().GetString("origin"), "1 2 3");
    EXPECT_EQ(SavedRecord(*copy), saved);
}

// The lists have lengths 1 and 3, so the draw is taken modulo 4: a 0 picks one, and 1 to 3 pick
// three. The bystander is a target but no spawner, and adds no weight.
TEST_F(RandomSpawnerTest, TheSpawnerSelectorWeighsByListLength) {
    game.defs["rnd_three"] = Keys({{"def1", "pick_a"}, {"def2", "pick_a"}, {"def3", "pick_b"}});
    vxRandomSpawner* one = Spawner("one", "rnd_one");
    vxRandomSpawner* three = Spawner("three", "rnd_three");
    SpawnTest(Keys({{"name", "bystander"}}));
    vxEntity* selector = Spawn<vxRandomSpawnerSelector>(
        Keys({{"name", "sel"}, {"target", "bystander"}, {"target1", "one"}, {"target2", "three"}}));
    Advance(16);
    for (int i = 0; i < 8; i++) {
        // Copying the generator gives the next draw without using it up in the game.
        vxRandom expected = game.random;
        const int r = expected.RandomInt() % 4;
        selector->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
        EXPECT_EQ(game.random.GetSeed(), expected.GetSeed()) << "one draw";
        EXPECT_EQ(PostedAt(one, &EV_Activate), r < 1 ? game.time : -1) << r;
        EXPECT_EQ(PostedAt(three, &EV_Activate), r < 1 ? -1 : game.time) << r;
        // The activations are posted for the current time and the clock stands still, so they
        // would pile up. Cancelling them lets the next round see only its own.
        one->CancelEvents(&EV_Activate);
        three->CancelEvents(&EV_Activate);
    }

    vxEntity* lonely = Spawn<vxRandomSpawnerSelector>(Keys({{"name", "lonely"}}));
    vxEntity* idle = Spawn<vxRandomSpawnerSelector>(Keys({{"name", "idle"}, {"target", "bystander"}}));
    Advance(16);
    game.warnings.clear();
    const int seed = game.random.GetSeed();
    lonely->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    idle->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_EQ(game.warnings, (Calls{"lonely has no targets!", "idle: its targets are empty!"}));
    // An unchanged seed shows that both selectors gave up before drawing.
    EXPECT_EQ(game.random.GetSeed(), seed);
}

// The draw lies between 0 and 99 and fires when it is not above the percentage. At 0 that still
// leaves one chance in a hundred, at 99 it fires every time but uses a draw, and at 100 no draw is
// made.
TEST_F(RandomSpawnerTest, TheTargetSelectorFiresWhenTheDrawIsNotAboveThePercentage) {
    vxActivationTarget* target = SpawnTarget("t1");
    for (const char* pct : {"0", "99", "100"}) {
        SCOPED_TRACE(pct);
        vxEntity* selector = Spawn<vxRandomTargetSelector>(Keys({{"randomPct", pct}, {"target", "t1"}}));
        Advance(16);
        target->activators.clear();
        vxRandom expected = game.random;
        size_t fires = 0;
        for (int i = 0; i < 300; i++) {
            const bool drawn = atoi(pct) <= 99;
            // The short circuit is part of the model: the generator moves only when the selector
            // would draw too. Swapping the two operands would put the seeds out of step at 100.
            const bool fire = !drawn || expected.RandomInt() % 100 <= atoi(pct);
            if (fire) {
                // Choosing the target costs a second draw, even when there is only one to choose
                // from.
                expected.RandomInt();  // the target
                fires++;
            }
            selector->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
        }
        EXPECT_EQ(game.random.GetSeed(), expected.GetSeed());
        Advance(16);
        EXPECT_EQ(target->activators.size(), fires);
        if (atoi(pct) >= 99) {
            EXPECT_EQ(fires, 300u);
        } else {
            // With 300 tries at one in a hundred, about 3 are expected. The limits are loose, and
            // the exact count is checked above against the predicted draws.
            EXPECT_GT(fires, 0u);
            EXPECT_LT(fires, 15u) << "about one in a hundred";
        }
        // The target is told that the selector activated it, not the null activator that the
        // selector was given.
        EXPECT_TRUE(target->activators.empty() || target->activators[0] == selector);
        game.RemoveEntity(selector->entityNumber);
    }
}

TEST_F(RandomSpawnerTest, ATargetSelectorWithoutTargetsStopsAfterItsWarning) {
    vxEntity* selector = Spawn<vxRandomTargetSelector>(Keys({{"name", "sel"}}));
    Advance(16);
    selector->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_EQ(game.warnings, (Calls{"sel no target selected!"}));
    // Walks the whole queue, since there is no target on which a stray activation could be looked
    // up.
    for (const vxEvent* ev = vxEvent::FirstQueued(); ev; ev = ev->NextQueued()) {
        EXPECT_NE(ev->GetDef(), &EV_Activate) << "nothing to activate";
    }
}

class RadioChatterTest : public BreakableTest {
protected:
    RadioChatterTest() {
        player = SpawnScoringPlayer();
        player->hud = &hud;
    }
    // The hud is a member of this class and is destroyed before the base fixture, so the player
    // must not keep pointing at it during the rest of the teardown.
    ~RadioChatterTest() override { player->hud = nullptr; }

    vxScoringPlayer* player;
    vxGuiDouble hud;
};

TEST_F(RadioChatterTest, TheIndicatorStaysUpForTheTimeOrTheMessage) {
    vxActivationTarget* target = SpawnTarget("after");
    struct Case {
        const char* sound;
        int length;
        int up;
    };
    // Neither case sets a time key. Without a sound the indicator stays up for the default of 5000
    // ms. With one, the message length decides, plus 150 ms: 1200 gives 1350.
    for (const Case& c : {Case{"", 0, 5000}, Case{"radio/hq_1", 1200, 1350}}) {
        SCOPED_TRACE(c.up);
        sounds.soundLength = c.length;
        vxFuncRadioChatter* chatter =
            Spawn<vxFuncRadioChatter>(Keys({{"snd_radiochatter", c.sound}, {"target", "after"}}));
        // Lets the events queued by the spawn run, so that the target is resolved before the
        // chatter needs it.
        Advance(16);
        sounds.calls.clear();
        hud.namedEvents.clear();
        target->activators.clear();
        chatter->ProcessEventNow1(&EV_Activate, player);
        EXPECT_EQ(hud.namedEvents, (Calls{"radioChatterUp"}));
        EXPECT_EQ(sounds.calls, c.sound[0] ? Calls{"start 11"} : Calls{});
        EXPECT_EQ(PostedAt(chatter, &EV_ResetRadioHud), game.time + c.up);
        // Stops one 16 ms step before the end, where only the opening event may have been sent.
        Advance(c.up - 16);
        EXPECT_EQ(hud.namedEvents.size(), 1u);
        Advance(16);
        EXPECT_EQ(hud.namedEvents, (Calls{"radioChatterUp", "radioChatterDown"}));
        // The original activator is passed on, so the target sees the player and not the chatter
        // entity.
        EXPECT_EQ(target->activators, (std::vector<vxEntity*>{player}));
        game.RemoveEntity(chatter->entityNumber);
    }
}

// A non-player and a null activator both lead to the local player. While there is none, the
// activation must not queue a reset.
TEST_F(RadioChatterTest, AnotherActivatorTurnsToTheLocalPlayer) {
    vxFuncRadioChatter* chatter = Spawn<vxFuncRadioChatter>(Keys({{"time", "2"}}));
    chatter->ProcessEventNow1(&EV_Activate, SpawnTest(Keys({})));
    EXPECT_EQ(PostedAt(chatter, &EV_ResetRadioHud), -1) << "no local player";
    game.localPlayer = player;
    chatter->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_EQ(hud.namedEvents, (Calls{"radioChatterUp"}));
    // The time key is in seconds, so 2 becomes 2000 ms.
    EXPECT_EQ(PostedAt(chatter, &EV_ResetRadioHud), game.time + 2000);
    game.localPlayer = nullptr;

    const std::vector<char> saved = SavedRecord(*chatter);
    // The copy has no time key of its own, so the 2 seconds read back below come from the record.
    vxFuncRadioChatter* copy = Spawn<vxFuncRadioChatter>(Keys({{"name", "copy"}}));
    RestoreRecord(*copy, saved);
    EXPECT_EQ(copy->ChatterTime(), 2.0f);
    EXPECT_EQ(SavedRecord(*copy), saved);
}

}  // namespace
