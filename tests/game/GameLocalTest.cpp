// The game object's start-up, shutdown and reset, where its warnings and errors go, its random
// generator and its small slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/math/Plane.h"
#include "framework/CVarSystem.h"
#include "game/SysCvar.h"
#include "game/ai/AAS.h"
#include "game/anim/AnimCache.h"
#include "game/gamesys/Event.h"
#include "game/script/ScriptThread.h"
#include "tests/game/script/ScriptRunSupport.h"
#include "tests/game/script/ScriptTestSupport.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/DeclManagerDouble.h"

namespace {
const vxEventDef EV_Test_GameWarning("testGameWarning", "s");
const vxEventDef EV_Test_GameError("testGameError", "s");
const vxEventDef EV_Test_ThreadWarning("testThreadWarning", "s");
}  // namespace

// Reports through the game object's own warning and error paths, as game code called from a
// script event does.
class vxReportingEntity : public vxEntity {
public:
    // Filled in by the GameReportTest constructor before an entity is made; until then GetType
    // answers null.
    static vxClassRecord* type;
    static const vxEventCallback eventCallbacks[];
    static vxClass* Create() { return new vxReportingEntity; }
    vxClassRecord* GetType() const override { return type; }

    // The qualified name bypasses virtual dispatch, so the game's own routing runs instead of the
    // test game's override. What the thread then reports goes through the override and is recorded
    // there.
    void Event_GameWarning(const char* text) { gameLocal->vxGameLocal::PrintWarning("%s", text); }
    void Event_GameError(const char* text) { gameLocal->vxGameLocal::RaiseError("%s", text); }
    // Works only when called from a script, since it uses the current thread without checking for
    // one.
    void Event_ThreadWarning(const char* text) { vxThread::CurrentThread()->Warning("%s", text); }
};

vxClassRecord* vxReportingEntity::type = nullptr;
// The handlers are paired with the events defined at the top, and the entry of nulls marks the end
// of the table.
const vxEventCallback vxReportingEntity::eventCallbacks[] = {
    EVENT(EV_Test_GameWarning, vxReportingEntity::Event_GameWarning)
        EVENT(EV_Test_GameError, vxReportingEntity::Event_GameError)
            EVENT(EV_Test_ThreadWarning, vxReportingEntity::Event_ThreadWarning){nullptr, {nullptr, 0}}};

namespace {

// Counts the AAS objects alive; answers every query with nothing.
int liveAAS = 0;

class vxAASDouble : public vxAAS {
public:
    // The constructor and destructor keep the count, so a test sees leaked or doubly made objects
    // without asking the game.
    vxAASDouble() { liveAAS++; }
    ~vxAASDouble() override { liveAAS--; }
    // Has the signature of vxAAS::Alloc, where GameLocalTest installs it, so the game makes these
    // objects instead of real ones.
    static vxAAS* Make() { return new vxAASDouble; }

    bool Init(const char*, unsigned int) override { return false; }
    void Stats() const override {}
    void Test(const vxVec3&) override {}
    const vxAASSettings* GetSettings() const override { return nullptr; }
    int PointAreaNum(const vxVec3&) const override { return 0; }
    int PointReachableAreaNum(const vxVec3&, const vxBounds&, int) const override { return 0; }
    int BoundsReachableAreaNum(const vxBounds&, int) const override { return 0; }
    void PushPointIntoAreaNum(int, vxVec3&) const override {}
    vxVec3 AreaCenter(int) const override { return vxVec3(0.0f, 0.0f, 0.0f); }
    int AreaFlags(int) const override { return 0; }
    int AreaTravelFlags(int) const override { return 0; }
    bool Trace(vxAASTrace&, const vxVec3&, const vxVec3&) const override { return false; }
    // A reference must refer to something, which is the only reason for the plane member.
    const vxPlane& GetPlane(int) const override { return plane; }
    int GetWallEdges(int, const vxBounds&, int, int*, int) const override { return 0; }
    void SortWallEdges(int*, int) const override {}
    // Both numbers are written, so a caller does not go on with uninitialised ones.
    void GetEdgeVertexNumbers(int, int verts[2]) const override { verts[0] = verts[1] = 0; }
    void GetEdge(int, vxVec3&, vxVec3&) const override {}
    bool SetAreaState(const vxBounds&, const int, bool) override { return false; }
    int AddObstacle(const vxBounds&) override { return -1; }
    void RemoveObstacle(const int) override {}
    void RemoveAllObstacles() override {}
    int TravelTimeToGoalArea(int, const vxVec3&, int, int) const override { return 0; }
    bool RouteToGoalArea(int, const vxVec3, int, int, int&, vxAASReachability**) const override { return false; }
    bool WalkPathToGoal(vxAASPath&, int, const vxVec3&, int, const vxVec3&, int) const override { return false; }
    bool WalkPathValid(int, const vxVec3&, int, const vxVec3&, int, vxVec3&, int&) const override { return false; }
    bool FlyPathToGoal(vxAASPath&, int, const vxVec3&, int, const vxVec3&, int) const override { return false; }
    bool FlyPathValid(int, const vxVec3&, int, const vxVec3&, int, vxVec3&, int&) const override { return false; }
    void ShowWalkPath(const vxVec3&, int, const vxVec3&) const override {}
    void ShowFlyPath(const vxVec3&, int, const vxVec3&) const override {}
    bool FindNearestGoal(vxAASGoal&, int, const vxVec3, const vxVec3&, int, vxAASGoalObstacle*, int,
                         vxAASCallback&) const override {
        return false;
    }
    void Shutdown() override {}

private:
    vxPlane plane;
};

// Notes what the game asks for and runs none of it. A command's name and flags are appended
// together, so the same index in added and addedFlags belongs to one command.
class vxRecordingCommands : public vxCmdSystemDouble {
public:
    std::vector<std::string> added;
    std::vector<int> addedFlags;
    std::vector<std::string> buffered;
    int executed = 0;
    std::vector<int> removedFlags;
    void AddCommand(const char* name, cmdHandlerFn, int flags, const char*, argCompletionFn) override {
        added.push_back(name);
        addedFlags.push_back(flags);
    }
    void RemoveFlaggedCommands(int flags) override { removedFlags.push_back(flags); }
    void BufferCommandText(cmdExecution_t, const char* text) override { buffered.push_back(text); }
    void ExecuteCommandBuffer() override { executed++; }
};

class GameLocalTest : public ScriptTest {
protected:
    GameLocalTest()
        : commandsInstalled(cmdSystem, &commands),
          declsInstalled(declManager, &decls),
          allocInstalled(vxAAS::Alloc, &vxAASDouble::Make) {
        files.files["script/vorn_main.script"] = "void vorn_main() {}\n";
        // With the variable set InitGame buffers no commands; the test of the default bindings
        // turns it off again itself.
        korvath_bind_run_once.SetBool(true);
        game.defs["aas_types"].Set("type1", "aas48");
        // A key that does not begin with "type" must not count as a navigation type, so two of the
        // three values are expected.
        game.defs["aas_types"].Set("size", "ignored");
        game.defs["aas_types"].Set("type2", "aas96");
    }
    ~GameLocalTest() override {
        if (game.GameState() != GAME_STATE_UNINITIALIZED) {
            game.ShutdownGame();
        }
        korvath_bind_run_once.SetBool(false);
    }

    vxRecordingCommands commands;
    vxDeclManagerDouble decls;
    // The three installers are declared after the objects they point to and so are destroyed
    // before them.
    vxScopedGlobal<vxCmdSystem> commandsInstalled;
    vxScopedGlobal<vxDeclManager> declsInstalled;
    vxScopedGlobal<vxAAS*()> allocInstalled;
};

TEST_F(GameLocalTest, InitShutdownInitMovesThroughTheStatesAndFreesWhatItMade) {
    EXPECT_EQ(game.GameState(), GAME_STATE_UNINITIALIZED);
    // A leftover time that InitGame has to clear; the check of GetGameTime below would find 500
    // otherwise.
    game.time = 500;
    game.InitGame();
    EXPECT_EQ(game.GameState(), GAME_STATE_NO_MAP);
    EXPECT_EQ(game.GetGameTime(0), 0);
    // A position of 0 requires the banner to be the very first output. The text stops before the
    // date itself, which is not compared.
    EXPECT_EQ(game.printed.find("----- Initializing Game -----\ngamename: baseVORN-1\ngamedate: "), 0u);
    EXPECT_NE(game.printed.find("...2 aas types\n"), std::string::npos);
    ASSERT_EQ(game.aasNames.Num(), 2);
    EXPECT_EQ(game.aasNames[0], "aas48");
    EXPECT_EQ(game.aasNames[1], "aas96");
    EXPECT_EQ(liveAAS, 2);
    ASSERT_GE(commands.added.size(), 2u);
    EXPECT_EQ(commands.added[0], "listModelDefs");
    EXPECT_EQ(commands.added[1], "printModelDefs");
    EXPECT_EQ(commands.addedFlags[0], 18);
    EXPECT_EQ(commands.addedFlags[1], 18);

    // The anim cache forgets even the names whose load failed.
    EXPECT_EQ(animCache.GetAnim("anims/missing.md5anim"), nullptr);
    // The failed load leaves an entry behind, so the shutdown below has something to clear.
    EXPECT_EQ(animCache.NumEntries(), 1);

    game.printed.clear();
    game.ShutdownGame();
    EXPECT_EQ(game.GameState(), GAME_STATE_UNINITIALIZED);
    EXPECT_EQ(game.printed.find("----- Game Shutdown -----\n"), 0u);
    EXPECT_EQ(animCache.NumEntries(), 0);
    EXPECT_EQ(liveAAS, 0);
    EXPECT_EQ(game.aasList.Num(), 0);
    // The commands are taken out with a single call by flag and not one by one.
    EXPECT_EQ(commands.removedFlags, std::vector<int>{CMDF_GAME});

    // Starting again shows that the shutdown left nothing in the way. The count must be 2 and not
    // 4, so the first pair was really freed.
    game.InitGame();
    EXPECT_EQ(game.GameState(), GAME_STATE_NO_MAP);
    EXPECT_EQ(liveAAS, 2);
    game.ShutdownGame();
    EXPECT_EQ(liveAAS, 0);
}

TEST_F(GameLocalTest, NavigationTypesComeFromTheMultiplayerDefinitionWhenThereIsOne) {
    // The fixture's single player definition with its two types is still there, so a single name
    // proves which definition was read.
    game.defs["aas_types_mp"].Set("type1", "aas_mp");
    game.isMultiplayer = true;
    game.InitAASTypes();
    ASSERT_EQ(game.aasNames.Num(), 1);
    EXPECT_EQ(game.aasNames[0], "aas_mp");
    // InitAASTypes was called directly and the game is still uninitialised, so the fixture's
    // destructor will not shut it down and the object has to be freed here.
    delete game.aasList[0];
    game.aasList.Clear();
}

TEST_F(GameLocalTest, WithoutNavigationTypesTheStartIsAGameError) {
    game.defs.clear();
    EXPECT_EQ(ErrorOf([&] { game.InitGame(); }), "Unable to find entityDef for 'aas_types'");
    // The start broke off partway, and shutdown has to cope with a game in that condition.
    game.ShutdownGame();
}

TEST_F(GameLocalTest, TheDefaultBindingsRunOncePerConfiguration) {
    game.InitGame();
    // The constructor set the variable, so this first start takes the branch that leaves the
    // bindings alone.
    EXPECT_TRUE(commands.buffered.empty());
    EXPECT_EQ(commands.executed, 0);
    game.ShutdownGame();

    korvath_bind_run_once.SetBool(false);
    game.InitGame();
    // The order matters: the configuration is executed first, and only then is the variable set
    // that prevents a repeat. The recorder runs neither text, so the variable stays off in this
    // test.
    EXPECT_EQ(commands.buffered, (std::vector<std::string>{"exec default.cfg\n", "seta korvath_bind_run_once 1\n"}));
    EXPECT_EQ(commands.executed, 1);
}

class GameReportTest : public ScriptRunTest {
protected:
    GameReportTest() {
        // The class record has to be known before the entity exists, because GetType hands it out.
        vxReportingEntity::type = &reportingClass.Type();
        reporter = new vxReportingEntity;
        // The entity is entered by hand, so its number, its slot and the spawn identifier must
        // agree. The name comes last and is what sys.getEntity looks for.
        reporter->entityNumber = 5;
        game.entities[5] = reporter;
        game.spawnIds[5] = 1;
        reporter->SetName("reporter");
    }
    std::string RunReporting(const std::string& body) {
        return Run(
            "scriptEvent void testGameWarning(string s);\nscriptEvent void testGameError(string s);"
            " scriptEvent void testThreadWarning(string s);\n"
            "void main() {\nentity r = sys.getEntity(\"reporter\");\n" +
            body + "\n}\n");
    }
    ~GameReportTest() override { game.RemoveEntity(5); }  // while its class is still known

    // As a member it is built before the constructor's body runs, so Type() can be used there, and
    // it is destroyed only after the destructor's body has removed the entity.
    vxScopedEntityClass reportingClass{"vxReportingEntity", vxReportingEntity::eventCallbacks,
                                       vxReportingEntity::Create};
    vxReportingEntity* reporter;
};

// Inside a running script the thread adds the script's place and reports through the game
// again; outside one the report goes straight to the engine.
TEST_F(GameReportTest, AWarningInARunningScriptGoesToItsThread) {
    testCommon.Reset();
    ASSERT_EQ(RunReporting("r.testGameWarning(\"careful\");"), "");
    // Exactly one warning: the entity's plain text went to the thread and came back with the
    // script's place. The engine stays without one because the test game keeps it while
    // forwardWarnings is off.
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "test.script(14): Thread 'main': careful");
    EXPECT_TRUE(testCommon.warnings.empty());

    // No thread is running now, so the text reaches the engine without a prefix and the game's own
    // list does not grow.
    game.vxGameLocal::PrintWarning("outside %d", 1);
    EXPECT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings, std::vector<std::string>{"outside 1"});
    testCommon.Reset();
}

// A thread's own warning reaches the engine with the script's place once, not twice.
TEST_F(GameReportTest, AThreadsOwnWarningIsPrefixedOnce) {
    testCommon.Reset();
    // Lets the test game pass the thread's report on while that thread is still the current one. A
    // routing that did not notice this would hand it back to the thread and prefix it a second
    // time.
    game.forwardWarnings = true;
    ASSERT_EQ(RunReporting("r.testThreadWarning(\"careful\");"), "");
    game.forwardWarnings = false;
    EXPECT_EQ(testCommon.warnings, std::vector<std::string>{"test.script(14): Thread 'main': careful"});
    testCommon.Reset();
}

TEST_F(GameReportTest, AnErrorInARunningScriptIsTheThreadsError) {
    testCommon.Reset();
    // The error ends the script and comes back as the result of the run, with the script's place
    // in front and a line break behind.
    EXPECT_EQ(RunReporting("r.testGameError(\"broken\");"), "test.script(14): Thread 'main': broken\n");
    EXPECT_TRUE(testCommon.errors.empty());
    // The thread's report came back once: the next one outside a script reaches the engine.
    EXPECT_THROW(game.vxGameLocal::RaiseError("outside"), vxTestError);
    EXPECT_EQ(testCommon.errors, std::vector<std::string>{"outside"});
    testCommon.Reset();
}

TEST(GameRandomTest, DrawsTheGoldenSequences) {
    const struct {
        int seed;
        int draws[5];
        unsigned int lastSeed;
    } cases[] = {
        {0, {1, 3534, 1015, 14284, 2653}, 772999773u},
        {12345, {678, 3311, 32356, 18965, 25554}, 1639408594u},
    };
    for (const auto& c : cases) {
        vxRandom random(c.seed);
        for (int draw : c.draws) {
            EXPECT_EQ(random.RandomInt(), draw) << c.seed;
        }
        // The seed is compared as well because a draw shows only its low 15 bits: 772999773 modulo
        // 32768 is 2653, the last draw of the first row.
        EXPECT_EQ(static_cast<unsigned int>(random.GetSeed()), c.lastSeed) << c.seed;
    }
}

TEST(GameClearTest, ResetsTheFieldsAGameWithoutAMapStartsFrom) {
    std::unique_ptr<vxGameLocal> local(new vxGameLocal);
    // Each field set here gets a value that differs from the one Clear must give, so an untouched
    // field fails its check.
    local->spawnCount = 77;
    local->gravity.Set(1.0f, 2.0f, 3.0f);
    local->clientSmoothing = 0.7f;
    local->isNewFrame = false;
    local->random.SetSeed(99);
    local->spawnIds[40] = 3;
    local->numEntities = 41;
    local->gameState = GAME_STATE_RUNNING;
    local->sessionCommand = "map x";
    local->playerPVS.i = 3;
    local->Clear();
    EXPECT_EQ(local->spawnCount, 1);
    EXPECT_EQ(local->mapSpawnCount, 0);
    EXPECT_EQ(local->gravity, vxVec3(0.0f, 0.0f, -1.0f));
    EXPECT_FLOAT_EQ(local->clientSmoothing, 0.1f);
    EXPECT_TRUE(local->isNewFrame);
    EXPECT_EQ(local->random.GetSeed(), 0);
    // -1 marks a slot that holds no spawn. Live identifiers start from spawnCount, which is 1
    // after a reset, so the two cannot be confused.
    EXPECT_EQ(local->spawnIds[40], -1);
    EXPECT_EQ(local->numEntities, 0);
    EXPECT_EQ(local->gameState, GAME_STATE_UNINITIALIZED);
    EXPECT_EQ(local->sessionCommand, "");
    EXPECT_EQ(local->playerPVS.i, -1);
    EXPECT_EQ(local->playerPVS.h, 0xffffffffu);
    EXPECT_EQ(local->localClientNum, 0);
    EXPECT_EQ(local->mpGame.voteKind, VOTE_NONE);
    EXPECT_EQ(local->mpGame.matchFragLimit, -1);
    EXPECT_EQ(local->mpGame.tourneyPlayers[0], -1);
}

TEST(GameSlotsTest, CopyCommandTextKeepsTheFirst1023CharactersOfTheGameType) {
    std::unique_ptr<vxGameLocal> local(new vxGameLocal);
    char buffer[MAX_GAME_COMMAND_TEXT];
    local->CopyCommandText("ignored", "Tourney", buffer);
    EXPECT_STREQ(buffer, "Tourney");
    const std::string longType(1100, 'x');
    local->CopyCommandText("ignored", longType.c_str(), buffer);
    // The 1100 characters come back as the first 1023 and a terminator, which the conversion to
    // std::string relies on. The first argument never reaches the buffer.
    EXPECT_EQ(std::string(buffer), longType.substr(0, 1023));
    local->SetLocalClientNumber(5);
    EXPECT_EQ(local->localClientNum, 5);
}

TEST(NetEventQueueTest, ResetForgetsTheLinksAndReleaseBlocksFreesThePool) {
    vxNetEventQueue queue;
    vxEntityNetEvent* event = queue.NewEvent();
    EXPECT_EQ(event->next, nullptr);
    EXPECT_EQ(event->prev, nullptr);
    EXPECT_EQ(queue.AllocatedCount(), 1);
    // The first event makes the queue allocate a whole block of 32, one of which is in use.
    EXPECT_EQ(queue.TotalCount(), 32);
    queue.Reset();
    EXPECT_EQ(queue.Start(), nullptr);
    // Reset empties the queue without returning the event to the pool, so it still counts as
    // allocated.
    EXPECT_EQ(queue.AllocatedCount(), 1);
    // This frees the block the event lies in, so the pointer taken above must not be used from
    // here on.
    queue.ReleaseBlocks();
    EXPECT_EQ(queue.AllocatedCount(), 0);
    EXPECT_EQ(queue.TotalCount(), 0);
}

}  // namespace
