// The target family: every class registered on the base, the simple targets' actions on their
// live targets, and every class's save record read back and written again unchanged.
#include <gtest/gtest.h>

#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "tests/game/movers/TargetTestSupport.h"

namespace {

using Texts = std::vector<std::string>;

// Checks the whole target family by class name, then the simple targets one behaviour at a time.
// The names here drive two tests: one looks up each class's record, the other spawns, saves and
// restores each class. In between, recorders stand in for the targets and write to one shared log,
// so the order of the calls is tested as well as their content. A target must be serviced once
// after spawning to find its targets, and removals wait for the next service. A new target class
// belongs in this list and in the count checked below.
const char* const FAMILY[] = {"vxTarget_PlayerUtils",
                              "vxTarget_Camera",
                              "vxTarget_EnableTargets",
                              "vxTarget_Secret",
                              "vxTarget_NoLockPath",
                              "vxTarget_SetPlatPos",
                              "vxTarget_Remove",
                              "vxTarget_Show",
                              "vxTarget_Show_Repeat",
                              "vxTarget_Hide_Repeat",
                              "vxTarget_Damage",
                              "vxTarget_SessionCommand",
                              "vxTarget_EndLevel",
                              "vxTarget_WaitForButton",
                              "vxTarget_SetGlobalShaderTime",
                              "vxTarget_SetShaderParm",
                              "vxTarget_SetShaderTime",
                              "vxTarget_FadeEntity",
                              "vxTarget_LightFadeIn",
                              "vxTarget_LightFadeOut",
                              "vxTarget_Give",
                              "vxTarget_GiveEmail",
                              "vxTarget_SetModel",
                              "vxTarget_SetKeyVal",
                              "vxTarget_SetPrimaryObjective",
                              "vxTarget_LockDoor",
                              "vxTarget_CallObjectFunction",
                              "vxTarget_EnableLevelWeapons",
                              "vxTarget_Tip",
                              "vxTarget_GiveSecurity",
                              "vxTarget_RemoveWeapons",
                              "vxTarget_LevelTrigger",
                              "vxTarget_EnableStamina",
                              "vxTarget_FadeSoundClass",
                              "vxTarget_StopMusic",
                              "vxTarget_SetFov",
                              "vxTarget_SetInfluence"};

TEST_F(TargetTest, EveryClassDerivesFromThePlainTargetWhichDoesNothing) {
    // Makes a change to the list deliberate: adding or dropping a name fails here until the number
    // is changed too.
    ASSERT_EQ(sizeof(FAMILY) / sizeof(FAMILY[0]), 37u);
    const vxClassRecord* base = vxClassRecord::FindByName("vxTarget");
    ASSERT_NE(base, nullptr);
    EXPECT_STREQ(base->superclass, "vxEntity");
    // The base has no handler for activation, so the subclasses must bring their own.
    EXPECT_FALSE(base->RespondsTo(EV_Activate));
    for (const char* name : FAMILY) {
        const vxClassRecord* type = vxClassRecord::FindByName(name);
        // An assert, because the next lines read through the pointer.
        ASSERT_NE(type, nullptr) << name;
        // Compares the direct parent, so a class derived from another target class would fail even
        // though it is still a target.
        EXPECT_STREQ(type->superclass, "vxTarget") << name;
        EXPECT_TRUE(type->RespondsTo(EV_Activate)) << name;
    }

    Recorder("a");
    // It does have a resolved target, so the empty log shows that the activation was not passed
    // on; the recorder would have noted an "activate a".
    vxTarget* plain = Target<vxTarget>(Keys({{"name", "plain"}, {"target", "a"}}));
    ActivateBy(plain);
    EXPECT_TRUE(log.empty());
}

// One row: the class and its extra keys, how often it is fired, and the complete log expected from
// both recorders, in target order.
struct SimpleCase {
    const char* spawnclass;
    std::vector<std::pair<const char*, const char*>> keys;
    int activations;
    Texts calls;
};

TEST_F(TargetTest, TheSimpleTargetsActOnEveryLiveTarget) {
    // With "toggle" the state flips after every use, so enable=1 fired three times gives enable,
    // disable, enable. Without it the same call repeats, and a missing "enable" key means enable.
    // Damage is fired without an activator, so the target "t" is both inflictor and attacker.
    const SimpleCase cases[] = {
        {"vxTarget_EnableTargets",
         {{"toggle", "1"}, {"enable", "1"}},
         3,
         {"enable a", "enable b", "disable a", "disable b", "enable a", "enable b"}},
        {"vxTarget_EnableTargets", {{"enable", "0"}}, 2, {"disable a", "disable b", "disable a", "disable b"}},
        {"vxTarget_EnableTargets", {}, 2, {"enable a", "enable b", "enable a", "enable b"}},
        {"vxTarget_SetPlatPos", {}, 1, {"goto a 0", "goto b 0"}},
        {"vxTarget_SetPlatPos", {{"useDestPos", "1"}}, 1, {"goto a 1", "goto b 1"}},
        // Text without a leading integer reads 0.
        {"vxTarget_SetPlatPos", {{"useDestPos", "down"}}, 1, {"goto a 0", "goto b 0"}},
        {"vxTarget_Show_Repeat", {}, 2, {"show a", "show b", "show a", "show b"}},
        {"vxTarget_Hide_Repeat", {}, 2, {"hide a", "hide b", "hide a", "hide b"}},
        {"vxTarget_Damage",
         {},
         1,
         {"damage a damage_generic by t/t 1.000000 -1", "damage b damage_generic by t/t 1.000000 -1"}},
        {"vxTarget_Damage",
         {{"def_damage", "damage_crush"}},
         1,
         {"damage a damage_crush by t/t 1.000000 -1", "damage b damage_crush by t/t 1.000000 -1"}},
        {"vxTarget_Secret", {}, 2, {}},
        {"vxTarget_NoLockPath", {}, 1, {}},
    };
    for (const SimpleCase& c : cases) {
        SCOPED_TRACE(c.spawnclass);
        // The log is compared as a whole, so entries from the previous row must go.
        log.clear();
        vxTargetRecorder* a = Recorder("a");
        vxTargetRecorder* b = Recorder("b");
        vxDict keys = Keys({{"name", "t"}, {"target", "a"}, {"target2", "b"}});
        for (const auto& kv : c.keys) {
            keys.Set(kv.first, kv.second);
        }
        // The class is known only by name here, so the Target template can't be used and the
        // service it would run follows by hand.
        vxEntity* target = SpawnClass(c.spawnclass, keys);
        Service();
        // Without this check, the rows that expect no calls would pass even if the target had
        // found nothing to act on.
        ASSERT_EQ(target->targets.Num(), 2);
        for (int i = 0; i < c.activations; i++) {
            ActivateBy(target);
        }
        EXPECT_EQ(log, c.calls);
        // The names t, a and b are reused by the next row and targets are found by name, so all
        // three go. The casts give the braced list a single element type.
        for (vxEntity* ent : {target, static_cast<vxEntity*>(a), static_cast<vxEntity*>(b)}) {
            game.RemoveEntity(ent->entityNumber);
        }
    }
}

TEST_F(TargetTest, ARemovedTargetIsSkippedAndTheRestStillAct) {
    vxTargetRecorder* a = Recorder("a");
    Recorder("b");
    // Resolved while "a" still exists; the removal below therefore hits a link already made, not a
    // name that can't be found.
    vxEntity* target = Target<vxTarget_Show_Repeat>(Keys({{"name", "t"}, {"target", "a"}, {"target2", "b"}}));
    game.RemoveEntity(a->entityNumber);
    // A new entity in the freed slot is not the one the target named.
    Recorder("c");
    ActivateBy(target);
    // A link that held just the slot number would have logged "show c" here.
    EXPECT_EQ(log, (Texts{"show b"}));
}

TEST_F(TargetTest, ASecretCountsOnceAndWithoutAPlayerOnlyMarksItselfFound) {
    const int before = game.numSecrets;
    vxTarget_Secret* secret = Target<vxTarget_Secret>(Keys({{"name", "s"}}));
    vxTarget_Secret* lonely = Target<vxTarget_Secret>(Keys({{"name", "s2"}}));
    // A secret adds itself to the level's total when it spawns, before anyone finds it.
    EXPECT_EQ(game.numSecrets, before + 2);
    // Fired before Player is called, so there is no one to credit: the secret is marked but the
    // found count stays at 0.
    ActivateBy(lonely);
    EXPECT_TRUE(lonely->Found());
    EXPECT_EQ(game.numSecretsFound, 0);

    vxTargetPlayer* player = Player();
    ActivateBy(secret, player);
    // The second activation must not count again, which keeps the found count from passing the
    // total.
    ActivateBy(secret, player);
    EXPECT_TRUE(secret->Found());
    EXPECT_EQ(game.numSecretsFound, 1);
}

TEST_F(TargetTest, NoLockPathFlipsItsOwnKey) {
    // A missing key counts as 0, so the first flip writes "1" and later ones alternate.
    vxEntity* absent = Target<vxTarget_NoLockPath>(Keys({{"name", "n"}}));
    Texts seen;
    for (int i = 0; i < 3; i++) {
        ActivateBy(absent);
        seen.push_back(absent->spawnArgs.GetString("allowLock"));
    }
    EXPECT_EQ(seen, (Texts{"1", "0", "1"}));
    // "yes" has no leading number and reads as 0, so it flips to "1" just like a missing key.
    vxEntity* text = Target<vxTarget_NoLockPath>(Keys({{"name", "n2"}, {"allowLock", "yes"}}));
    ActivateBy(text);
    EXPECT_STREQ(text->spawnArgs.GetString("allowLock"), "1");
}

TEST_F(TargetTest, RemoveAndShowGoAtTheNextService) {
    vxTargetRecorder* a = Recorder("a");
    // Slots are noted up front because the entity pointers can't be used once the service has
    // removed their entities.
    const int aSlot = a->entityNumber;
    vxEntity* remover = Target<vxTarget_Remove>(Keys({{"name", "r"}, {"target", "a"}}));
    vxEntity* lonely = Target<vxTarget_Remove>(Keys({{"name", "r2"}}));
    const int removerSlot = remover->entityNumber;
    const int lonelySlot = lonely->entityNumber;
    ActivateBy(remover);
    ActivateBy(lonely);
    EXPECT_EQ(game.entities[aSlot], a) << "nothing goes before the queue is serviced";
    Service();
    EXPECT_EQ(game.entities[aSlot], nullptr);
    EXPECT_EQ(game.entities[removerSlot], nullptr);
    EXPECT_EQ(game.entities[lonelySlot], nullptr) << "a remover without targets still removes itself";

    Recorder("b");
    vxEntity* show = Target<vxTarget_Show>(Keys({{"name", "s"}, {"target", "b"}}));
    const int showSlot = show->entityNumber;
    ActivateBy(show);
    // The show itself happens during the activation; what waits for the service is the target's
    // removal of itself.
    EXPECT_EQ(log, (Texts{"show b"}));
    Service();
    EXPECT_EQ(game.entities[showSlot], nullptr);
}

TEST_F(TargetTest, LockDoorTogglesEveryDoorAndSkipsTheRest) {
    vxDoor* open = Spawn<vxDoor>(Keys({{"name", "open"}, {"mins", "-63 -3 1"}, {"maxs", "63 3 95"}}));
    vxDoor* locked =
        Spawn<vxDoor>(Keys({{"name", "shut"}, {"mins", "-63 -3 1"}, {"maxs", "63 3 95"}, {"locked", "3"}}));
    Recorder("other");
    Service();
    ASSERT_EQ(open->IsLocked(), 0);
    ASSERT_EQ(locked->IsLocked(), 3);
    // The target's "locked" value goes to doors that are unlocked, and doors with any lock are set
    // to 0. Starting from 0 and 3, the first use gives 2 and 0, the second 0 and 2: the old 3 is
    // not remembered.
    vxEntity* lock = Target<vxTarget_LockDoor>(
        Keys({{"name", "l"}, {"target", "open"}, {"target2", "shut"}, {"target3", "other"}, {"locked", "2"}}));
    ActivateBy(lock);
    EXPECT_EQ(open->IsLocked(), 2);
    EXPECT_EQ(locked->IsLocked(), 0);
    ActivateBy(lock);
    EXPECT_EQ(open->IsLocked(), 0);
    EXPECT_EQ(locked->IsLocked(), 2);
    EXPECT_TRUE(log.empty()) << "the recorder is no door";
}

// The whole record of an object: its table, then its class chain.
std::vector<char> SavedChain(const vxEntity* ent) {
    // 65536 bytes is the ceiling for one record; the vector is cut to the written length at the
    // end, so comparing two records doesn't take in unused space.
    std::vector<char> bytes(1 << 16);
    vxFile_Memory out("save", bytes.data(), static_cast<int>(bytes.size()));
    vxSaveGame savefile(&out);
    // The sole object entered in the table, which is why the restore below asks for index 1.
    savefile.AddObject(ent);
    // The table goes first because the reader must create the objects from it before any of them
    // can read its fields.
    savefile.WriteObjectTable();
    ent->GetType()->RunSaveChain(ent, &savefile);
    bytes.resize(out.Tell());
    return bytes;
}

TEST_F(TargetTest, EveryClassSavesRestoresAndSavesTheSameBytes) {
    // Player and recorder are made once and outlive all the rows; many of the classes act on one
    // or the other when fired.
    Player();
    Recorder("a");
    for (const char* name : FAMILY) {
        SCOPED_TRACE(name);
        // One set of keys serves all classes; a class reads those it knows and the rest lie unused
        // in its spawn args.
        vxEntity* target = SpawnClass(name, Keys({{"name", "t"},
                                                  {"target", "a"},
                                                  {"toggle", "1"},
                                                  {"fadetime", "2"},
                                                  {"time", "1"},
                                                  {"fov", "60"},
                                                  {"radius", "64"}}));
        Service();
        // The one-shot removers would be gone before the save.
        const bool removes = target->IsOfClass(vxTarget_Remove::Type) || target->IsOfClass(vxTarget_Show::Type);
        if (!removes) {
            ActivateBy(target);
            // Firing and a short run let the record carry state that differs from a fresh spawn.
            Advance(16);
        }
        const std::vector<char> saved = SavedChain(target);
        // Slot and spawn id together identify an entity, so both are kept to give the restored
        // object the same identity.
        const int slot = target->entityNumber;
        const int spawnId = game.spawnIds[slot];
        game.RemoveEntity(slot);
        // Drops events left by the activation, so none fires during the restore or for the next
        // class.
        vxEvent::ClearEventList();

        // Restored as a loaded game does: made from the table, in its old slot and spawn id.
        vxFile_Memory in("save", saved.data(), static_cast<int>(saved.size()));
        vxRestoreGame restore(&in);
        // Makes empty objects of the recorded classes; their fields are filled later by the
        // restore chain, which continues from the same position in the file.
        restore.CreateObjects();
        vxEntity* back = static_cast<vxEntity*>(restore.GetObject(1));
        ASSERT_STREQ(back->ClassName(), name);
        // Nothing was spawned here, so the links between the object and the game's tables are set
        // by hand, in both directions.
        back->entityNumber = slot;
        game.entities[slot] = back;
        game.spawnIds[slot] = spawnId;
        back->GetType()->RunRestoreChain(back, &restore);
        // A field that is saved but read back wrongly, or in the wrong order, comes out as
        // different bytes on the second save.
        EXPECT_EQ(SavedChain(back), saved);
        // Frees the slot and the name "t" before the next class takes them.
        game.RemoveEntity(slot);
        vxEvent::ClearEventList();
    }
}

}  // namespace
