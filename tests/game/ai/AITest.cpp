// The monster: spawn keys with their defaults, the warnings of bad keys, the script links and the
// game error of a missing one, the removal under "g_monsters" 0, save, restore and save again, and
// "listMonsters".
#include <gtest/gtest.h>

#include <climits>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/ai/AASLocal.h"
#include "game/ai/AI.h"
#include "game/anim/AnimCache.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/support/AASGen.h"
#include "tests/support/MemoryFiles.h"
#include "tests/support/ModelDefDoubles.h"
#include "tests/support/MonsterScriptObject.h"

class vxAITestAccess {
public:
    static float KickForce(const vxAI& m) { return m.kickForce; }
    static bool IgnoreObstacles(const vxAI& m) { return m.ignoreObstacles; }
    static float BlockedRadius(const vxAI& m) { return m.blockedRadius; }
    static int BlockedAttackTime(const vxAI& m) { return m.blockedAttackTime; }
    static float FlyBobHorz(const vxAI& m) { return m.flyBobHorz; }
    static int FocusAlignTime(const vxAI& m) { return m.focusAlignTime; }
    static int FlashTime(const vxAI& m) { return m.flashTime; }
    static bool ImpulseImmune(const vxAI& m) { return m.impulseImmune; }
    static int NumLookJoints(const vxAI& m) { return m.lookJoints.Num(); }
    static int FocusJoint(const vxAI& m) { return m.focusJoint; }
    static void SetEnemy(vxAI& m, vxActor* enemy) { m.enemy = enemy; }
    // Appends an emitter with nothing but its time set, which is all the dormancy test looks at.
    static void AddEmitter(vxAI& m, int time) {
        vxParticleEmitter pe;
        pe.time = time;
        m.particles.Append(pe);
    }
    // Reads the first emitter without a check, so AddEmitter must have been called before.
    static int EmitterTime(const vxAI& m) { return m.particles[0].time; }
};

namespace {

// Writes the source of a script object with the monster variables and an empty init. The variable
// named by skip is left out, and null keeps them all; the name is used both for the object and for
// its init, which must agree.
std::string MonsterObject(const char* name, const char* skip) {
    std::string text = std::string("object ") + name + " {\n";
    text += MonsterScriptVariables(skip);
    return text + "    void init();\n};\nvoid " + name + "::init() { }\n";
}

class AITest : public MapEntityTest {
protected:
    AITest() {
        vxThread::Restart();
        std::ifstream defs(std::string(VX_SOURCE_DIR) + "/base/script/vorn_defs.script");
        std::stringstream defsText;
        defsText << defs.rdbuf();
        // The global file system is swapped for the memory files, so the shipped definitions are
        // copied in from the source tree before the program starts.
        files.files["script/vorn_defs.script"] = defsText.str();
        game.program = &program;
        game.gameState = GAME_STATE_RUNNING;
        game.time = 1000;
        program.Startup(nullptr);
        // Both objects go into one text: the complete one that Monster uses by default, and one
        // without AI_MOVE_DONE for the test of the game error.
        const std::string script =
            MonsterObject("monster_obj", nullptr) + MonsterObject("lacks_move_done", "AI_MOVE_DONE");
        program.CompileText("test.script", script.c_str(), false);
    }
    ~AITest() override {
        // The entities go first, while the game still has the program their script objects come
        // from.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        vxThread::Restart();
        game.program = nullptr;
        modelDecls.Clear();
        animCache.Shutdown();
        // The cvar outlives the fixture, and a test that left it at 0 would have the monsters of
        // later tests removed at spawn.
        g_monsters.SetBool(true);
    }
    // Fills in only the keys that are absent, so a key given with a bad value, such as health 0,
    // reaches the spawn unchanged. The dictionary is a copy, and the caller's keep their content.
    vxAI* Monster(vxDict keys) {
        if (!keys.FindKey("name")) {
            keys.Set("name", "m");
        }
        if (!keys.FindKey("scriptobject")) {
            keys.Set("scriptobject", "monster_obj");
        }
        if (!keys.FindKey("health")) {
            keys.Set("health", "50");
        }
        return Spawn<vxAI>(keys);
    }
    // A part of the warning's text is enough, in any warning collected so far.
    bool Warned(const std::string& text) const {
        for (const std::string& w : game.warnings) {
            if (w.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    // The order of these members matters: each double comes before the swap that points a global
    // at it, so on destruction the global is put back before the double is gone.
    vxMemoryFiles files;
    vxScopedGlobal<vxFileSystem> filesSwap{fileSystem, &files};
    vxScopedGlobal<vxLibFileSystem> libFilesSwap{vxLib::fileSystem, &files};
    vxModelDeclsDouble modelDecls;
    vxScopedGlobal<vxDeclManager> modelDeclsSwap{declManager, &modelDecls};
    vxScriptProgram program;
};

// Times are keys of text: a number of seconds too large gives a time the monster can hold,
// never an overflow, and one that is not a number the key's default.
TEST_F(AITest, SecondsKeysOutOfRangeGiveHoldableTimes) {
    // 0.5 seconds become 500 ms, while 1e30 seconds are far beyond an int and end at its limit on
    // either side. The text "nan" gives 1000, the same value the spawn test expects without the
    // key.
    const struct {
        const char* seconds;
        int ms;
    } cases[] = {{"0.5", 500}, {"nan", 1000}, {"1e30", INT_MAX}, {"-1e30", INT_MIN}};
    for (const auto& c : cases) {
        vxDict keys;
        // The monsters of all cases stay in the game together, so each gets a name of its own.
        keys.Set("name", (std::string("m_") + c.seconds).c_str());
        keys.Set("focus_align_time", c.seconds);
        vxAI* m = Monster(keys);
        ASSERT_NE(m, nullptr) << c.seconds;
        EXPECT_EQ(vxAITestAccess::FocusAlignTime(*m), c.ms) << c.seconds;
    }
}

// A gravity direction so long that its squared length overflows would leave the physics without
// a gravity normal: it warns and falls back to straight down.
TEST_F(AITest, AnOverflowingGravityDirectionFallsBackToDown) {
    vxDict keys;
    // 1e30 squared is 1e60, while a float ends near 3.4e38.
    keys.Set("gravityDir", "0 0 -1e30");
    vxAI* m = Monster(keys);
    ASSERT_NE(m, nullptr);
    const vxVec3 gravity = m->PhysicsObject()->GetGravity();
    EXPECT_EQ(gravity.x, 0.0f);
    EXPECT_EQ(gravity.y, 0.0f);
    EXPECT_LT(gravity.z, 0.0f);
    // Bounds the length at 1e6, so a gravity merely scaled by the key's 1e30 fails here, and so do
    // infinity and NaN.
    EXPECT_LT(gravity.LengthSqr(), 1e12f);
}

TEST_F(AITest, SpawnReadsItsKeysWithTheirDefaults) {
    vxAI* m = Monster(vxDict());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(vxAITestAccess::KickForce(*m), 4096.0f);
    EXPECT_TRUE(vxAITestAccess::IgnoreObstacles(*m)) << "obstacles are ignored unless the key says 0";
    EXPECT_EQ(vxAITestAccess::BlockedRadius(*m), -1.0f);
    EXPECT_EQ(vxAITestAccess::BlockedAttackTime(*m), 450);
    EXPECT_EQ(vxAITestAccess::FlyBobHorz(*m), 2.7f);
    EXPECT_EQ(vxAITestAccess::FocusAlignTime(*m), 1000);
    EXPECT_EQ(vxAITestAccess::FlashTime(*m), 250);
    EXPECT_EQ(m->Team(), 1);
    EXPECT_EQ(m->TalkState(), TALK_NEVER);
    EXPECT_TRUE(m->AllowMove());
    EXPECT_TRUE(m->MoveDone());
    // No origin key is given, so the quarter unit of height comes from the spawn itself.
    EXPECT_EQ(m->PhysicsObject()->GetOrigin().z, 0.25f);
    // ScriptBool gives a pointer to the script object's own variable, null while it is not linked,
    // so it is tested before the values are read through it.
    ASSERT_NE(m->ScriptBool(AI_VAR_MOVE_DONE), nullptr);
    EXPECT_EQ(*m->ScriptBool(AI_VAR_MOVE_DONE), 1);
    EXPECT_EQ(*m->ScriptBool(AI_VAR_INHIBIT_MOVE), 0);
    EXPECT_EQ(m->GetAAS(), nullptr);
    EXPECT_EQ(m->GetEnemy(), nullptr);
    EXPECT_EQ(m->Move().moveStatus, MOVE_STATUS_DONE);
}

TEST_F(AITest, TalkAndNoMoveKeys) {
    // A name alone makes the monster busy, and "talks" has to be added before it will talk. Both
    // values of "noMove" set the script's inhibit flag, but only 2 also makes the monster immune
    // to impulses.
    const struct {
        const char* name;
        vxDict keys;
        int talkState;
        int inhibitMove;
        bool impulseImmune;
    } cases[] = {
        {"a", Keys({{"npc_name", ""}}), TALK_BUSY, 0, false},
        {"b", Keys({{"npc_name", "Bob"}, {"talks", "1"}}), TALK_OK, 0, false},
        {"c", Keys({{"noMove", "1"}}), TALK_NEVER, 1, false},
        {"d", Keys({{"noMove", "2"}}), TALK_NEVER, 1, true},
    };
    for (const auto& c : cases) {
        vxDict keys = c.keys;
        keys.Set("name", c.name);
        vxAI* m = Monster(keys);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_EQ(m->TalkState(), c.talkState) << c.name;
        EXPECT_EQ(*m->ScriptBool(AI_VAR_INHIBIT_MOVE), c.inhibitMove) << c.name;
        EXPECT_EQ(vxAITestAccess::ImpulseImmune(*m), c.impulseImmune) << c.name;
    }
}

TEST_F(AITest, BadKeysWarnAndAreRepaired) {
    // Three bad keys share one spawn to show that none of them ends it. The health is raised to 1,
    // the unknown look joint is dropped from the list, and the focus joint stays at -1.
    vxAI* m = Monster(Keys({{"health", "0"}, {"look_joint neck", "10 0 0"}, {"bone_focus", "eye"}}));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->health, 1);
    EXPECT_TRUE(Warned("entity 'm' doesn't have health set"));
    EXPECT_TRUE(Warned("Unknown look_joint 'neck' on entity m"));
    EXPECT_TRUE(Warned("Joint 'eye' not found on 'm'"));
    EXPECT_EQ(vxAITestAccess::NumLookJoints(*m), 0);
    EXPECT_EQ(vxAITestAccess::FocusJoint(*m), -1);
}

TEST_F(AITest, AMissingScriptVariableIsTheGameError) {
    // The message must name both the field and the object, as a script's writer needs the two to
    // find the gap.
    const std::string error = ErrorOf([&] { Monster(Keys({{"scriptobject", "lacks_move_done"}})); });
    EXPECT_EQ(error, "Missing 'AI_MOVE_DONE' field in script object 'lacks_move_done'");
}

TEST_F(AITest, NoMonstersRemovesItUnread) {
    g_monsters.SetBool(false);
    vxAI* m = Monster(Keys({{"health", "0"}}));
    // The removal does not free the monster at once: the pointer is still good for the checks
    // below. The health of 0 would have become 1 had the spawn read its keys.
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->health, 0) << "no key read, no repair";
    EXPECT_FALSE(Warned("doesn't have health set"));
    EXPECT_EQ(m->ScriptBool(AI_VAR_MOVE_DONE), nullptr);
}

TEST_F(AITest, SaveRestoreSaveGivesTheSameBytes) {
    // Runs once off and once on the X lock. The other keys carry values unlike the defaults, so a
    // field that is lost on the way changes the second record.
    for (const char* locked : {"0", "1"}) {
        vxAI* a = Monster(Keys({{"name", locked[0] == '0' ? "free" : "locked"},
                                {"isXlocked", locked},
                                {"fly_speed", "37"},
                                {"noMove", "2"}}));
        ASSERT_NE(a, nullptr);
        std::vector<char> first(16384);
        vxFile_Memory out("save", first.data(), static_cast<int>(first.size()));
        {
            // The inner block ends the savefile's life before the written size is taken from the
            // file.
            vxSaveGame savefile(&out);
            savefile.AddObject(a);
            savefile.WriteObjectTable();
            // The qualified call runs exactly vxAI's own Save, without virtual dispatch, as the
            // matching Restore does below.
            a->vxAI::Save(&savefile);
        }
        first.resize(out.Tell());

        const std::vector<char>& record = first;
        vxFile_Memory in("save", record.data(), static_cast<int>(record.size()));
        vxRestoreGame restore(&in);
        restore.CreateObjects();
        // The monster was the only object added to the table, and it comes back as number 1.
        vxAI* b = static_cast<vxAI*>(restore.GetObject(1));
        // The spawn keys and the script object's type are put in place by hand before Restore,
        // which links the script variables again and needs a typed object for that.
        b->spawnArgs = a->spawnArgs;
        ASSERT_TRUE(b->scriptObject.SetType("monster_obj"));
        b->vxAI::Restore(&restore);
        EXPECT_NE(b->ScriptBool(AI_VAR_FORWARD), nullptr) << "linked again";

        std::vector<char> second(16384);
        vxFile_Memory out2("save", second.data(), static_cast<int>(second.size()));
        {
            vxSaveGame savefile(&out2);
            savefile.AddObject(b);
            savefile.WriteObjectTable();
            b->vxAI::Save(&savefile);
        }
        second.resize(out2.Tell());
        // Comparing the vectors compares their lengths too, so a record that is cut short or grows
        // also fails.
        EXPECT_EQ(second, first) << locked;
        // The test deletes the restored monster itself, once it has let go of its restored links.
        // The first one stays in the game for the fixture to remove.
        b->ForgetRestoredLinks();
        delete b;
    }
}

TEST_F(AITest, TheNavigationOfUseAas) {
    auto layout = vxAASGenGrid(2, 1, 64, 48);
    const vxBounds box = layout.settings.boundingBoxes[0];
    // An unusual step height, so that finding 13 in the monster's physics proves it was taken from
    // the navigation.
    layout.settings.maxStepHeight = 13.0f;
    const std::unique_ptr<vxAASFileLocal> built(vxAASGenBuild(layout));
    files.files["maps/test.aas48"] = vxAASGenText(*built, 0);
    vxAASLocal aas;
    ASSERT_TRUE(aas.Init("maps/test.aas48", 0));
    game.aasList.Append(&aas);
    game.aasNames.Append("aas48");
    char mins[64];
    char maxs[64];
    snprintf(mins, sizeof(mins), "%g %g %g", box[0].x, box[0].y, box[0].z);
    snprintf(maxs, sizeof(maxs), "%g %g %g", box[1].x, box[1].y, box[1].z);

    // Its bounds are exactly the navigation's box, the largest that still fits.
    vxAI* fits = Monster(Keys({{"name", "fits"}, {"use_aas", "aas48"}, {"mins", mins}, {"maxs", maxs}}));
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(fits->GetAAS(), &aas);
    EXPECT_EQ(static_cast<vxPhysics_Monster*>(fits->PhysicsObject())->GetMaxStepHeight(), 13.0f);

    // Cleared so that the search below sees only what the second spawn prints.
    game.printed.clear();
    vxAI* other = Monster(Keys({{"name", "other"}, {"use_aas", "AAS48"}}));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->GetAAS(), nullptr) << "the name matches exactly";
    EXPECT_NE(game.printed.find("WARNING: other has no AAS file\n"), std::string::npos) << game.printed;

    // Bounds from keys that the navigation's box does not hold take that box, with a warning; a
    // "size" of 1e30 once ended the map.
    snprintf(maxs, sizeof(maxs), "%g %g %g", box[1].x + 1.0f, box[1].y, box[1].z);
    // The first case is a single unit too wide in x, which is already enough. Its warning quotes
    // "mins" although maxs holds the excess, so the value expected in the text is that of mins.
    const struct {
        const char* name;
        const char* key;
        std::string value;
    } big[] = {{"big", "mins", mins}, {"huge", "size", "1e30 1e30 1e30"}};
    for (const auto& c : big) {
        game.warnings.clear();
        vxAI* monster = nullptr;
        // An empty text from ErrorOf means that no game error was raised. The lambda stores the
        // monster in a variable outside it, since ErrorOf returns only the text.
        EXPECT_EQ(ErrorOf([&] {
                      monster =
                          c.key == std::string("mins")
                              ? Monster(Keys({{"name", c.name}, {"use_aas", "aas48"}, {"mins", mins}, {"maxs", maxs}}))
                              : Monster(Keys({{"name", c.name}, {"use_aas", "aas48"}, {"size", c.value.c_str()}}));
                  }),
                  "")
            << c.name;
        ASSERT_NE(monster, nullptr) << c.name;
        EXPECT_EQ(monster->PhysicsObject()->GetBounds(), box) << c.name;
        EXPECT_EQ(monster->GetAAS(), &aas);
        // The fallback warns once, not once for each bound or axis.
        ASSERT_EQ(game.warnings.size(), 1u) << c.name;
        EXPECT_EQ(game.warnings[0], std::string("entity '") + c.name + "': \"" + c.key + "\" \"" + c.value +
                                        "\" is out of range; the box of use_aas aas48 is used");
    }
    game.aasList.Clear();
    game.aasNames.Clear();
}

TEST_F(AITest, ReactionToOthersByTeamRankAndFlags) {
    vxAI* m = Monster(Keys({{"name", "boss"}, {"team", "1"}, {"rank", "2"}}));
    ASSERT_NE(m, nullptr);
    // The boss is of team 1 and rank 2. Another team draws every kind of attack, notarget takes
    // away only the one on sight, and hidden takes away all. On its own team the boss answers
    // damage from a lower rank, 1 against 2, and ignores an equal.
    const struct {
        const char* name;
        const char* team;
        const char* rank;
        bool notarget;
        bool hidden;
        int reaction;
    } cases[] = {
        {"foe", "2", "0", false, false, ATTACK_ON_DAMAGE | ATTACK_ON_ACTIVATE | ATTACK_ON_SIGHT},
        {"unseen", "2", "0", true, false, ATTACK_ON_DAMAGE | ATTACK_ON_ACTIVATE},
        {"ghost", "2", "0", false, true, ATTACK_IGNORE},
        {"grunt", "1", "1", false, false, ATTACK_ON_DAMAGE},
        {"peer", "1", "2", false, false, ATTACK_IGNORE},
    };
    for (const auto& c : cases) {
        vxAI* other = Monster(Keys({{"name", c.name}, {"team", c.team}, {"rank", c.rank}}));
        ASSERT_NE(other, nullptr) << c.name;
        // The flags are set after the spawn, as ReactionTo reads them afresh at each call.
        other->entityFlags.notarget = c.notarget;
        other->entityFlags.hidden = c.hidden;
        EXPECT_EQ(m->ReactionTo(other), c.reaction) << c.name;
    }
    EXPECT_EQ(m->ReactionTo(nullptr), ATTACK_IGNORE);
}

TEST_F(AITest, DormancyStopsAndRestartsTheParticles) {
    vxAI* m = Monster(vxDict());
    ASSERT_NE(m, nullptr);
    vxAI* foe = Monster(Keys({{"name", "foe"}, {"team", "2"}}));
    ASSERT_NE(foe, nullptr);
    vxAITestAccess::SetEnemy(*m, foe);
    vxAITestAccess::AddEmitter(*m, 500);
    // SetEnemy writes the pointer alone, so the monster is put on its enemy's list by hand.
    m->EnemyNode().AddToEnd(foe->EnemyList());
    m->DormantBegin();
    EXPECT_EQ(vxAITestAccess::EmitterTime(*m), 0);
    EXPECT_EQ(foe->EnemyList().Num(), 0) << "a dormant monster leaves its enemy's attackers";
    // The clock moves on so that a restart at the present time, 2500, can be told from a return of
    // the old 500.
    game.time = 2500;
    m->DormantEnd();
    EXPECT_EQ(vxAITestAccess::EmitterTime(*m), 2500);
    EXPECT_EQ(foe->EnemyList().Num(), 1);
    // Takes the monster off the other's list again before the fixture removes the two one after
    // the other.
    m->EnemyNode().Remove();
}

TEST_F(AITest, ListMonstersPrintsEachMonster) {
    Monster(Keys({{"name", "grunt"}}));
    // Drops what the spawn printed, leaving only the listing to be searched.
    game.printed.clear();
    vxAI::ListMonsters_f(vxCmdArgs());
    const std::string all = game.printed;
    EXPECT_NE(all.find(" Num  EntityDef            Name\n"), std::string::npos) << all;
    EXPECT_NE(all.find("grunt"), std::string::npos) << all;
    // The script's init sets no state, so the listing has to cope with a monster that has none.
    EXPECT_NE(all.find("NULL state  move: 1\n"), std::string::npos) << all;
    EXPECT_NE(all.find("...1 monsters\n"), std::string::npos) << all;
}

}  // namespace
