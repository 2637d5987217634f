// The 16 ms game frame on the two-room fixture: time, stopped time, the think walk, session
// commands, cinematic skips with and without their timeout, the fields of view, the combat
// value, entity network events, and the same run twice giving the same states and prints.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/player/Player.h"
#include "renderer/RenderSystem.h"
#include "sound/SoundSystem.h"
#include "tests/game/MapTestSupport.h"
#include "tests/game/player/BarePlayer.h"
#include "tests/support/NullSound.h"
#include "tests/ui/RecordingRenderSystem.h"

namespace {

// Steps the game through AdvanceFrame on a small map and checks what each call did to time,
// entities, sound and the returned result. The fixture replaces the entities' think, cinematic and
// event calls with free functions, which find a test's callbacks and counters through the global
// thinkers pointer. A test enlists entities with Activate, calls Frame and then reads the
// counters, the recorded mutes, the delivered events or the game's own fields. Several tests set
// console variables that outlive them and put them back by hand. The combat value and the field of
// view are checked from tables without a map.
class vxMuteRecorder : public vxNullSoundSystem {
public:
    std::vector<bool> mutes;
    void SetMute(bool mute) override { mutes.push_back(mute); }
};

// What the active entities do when they think, by entity; each is linked into the active list
// by a node of its own.
struct vxThinker {
    // The neighbours in the active list point at this node, so it lives on the heap, where its
    // address stays the same for as long as it is linked.
    std::unique_ptr<vxLinkList<vxEntity>> node;
    std::function<void(vxEntity*)> think;
    // The answer IsCinematic gives for this entity; while a cinematic plays it decides whether the
    // entity thinks.
    bool cinematic = false;
    int thoughts = 0;
};

// The free functions below have no fixture to reach their data through. This leads them to the
// running test's table and is null between tests, so they may be called only while a fixture is
// alive.
std::map<const vxEntity*, vxThinker>* thinkers = nullptr;

// Counts the call even when the entity has no callback, so a test can enlist an entity just to see
// how often it thinks. An entity missing from the table does nothing.
void Think(vxEntity* ent) {
    auto it = thinkers->find(ent);
    if (it != thinkers->end()) {
        it->second.thoughts++;
        if (it->second.think) {
            it->second.think(ent);
        }
    }
}

bool IsCinematic(const vxEntity* ent) {
    auto it = thinkers->find(ent);
    return it != thinkers->end() && it->second.cinematic;
}

std::vector<std::string> delivered;

// Reads one byte from the message, so an event queued by a test has to carry at least one. The
// text is recorded before the answer is formed, and therefore a refused event shows up in the list
// too.
bool ReceiveEvent(vxEntity* ent, int event, int time, const vxBitMsg& msg) {
    delivered.push_back(std::string(ent->Name()) + " " + std::to_string(event) + " at " + std::to_string(time) +
                        " byte " + std::to_string(msg.ReadByte()));
    // Event 99 plays the one the entity does not know; false is the answer for that.
    return event != 99;
}

class GameFrameTest : public MapGameTest {
protected:
    GameFrameTest() : installedSound(soundSystem, &sound) {
        // The table and the calls are in place before Start, because entities may already be asked
        // to think or to answer while the map starts. The table is still empty then, so Think has
        // no effect.
        thinkers = &table;
        game.entityCalls.think = Think;
        game.entityCalls.isCinematic = IsCinematic;
        game.entityCalls.receiveEvent = ReceiveEvent;
        delivered.clear();
        Start();
        // The test's thinkers stand for the entities: the entities' own links leave the list.
        for (vxEntity* ent = game.spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
            // Only the active link is cut. The walk follows spawnNode, so it is not disturbed by
            // the removal.
            ent->activeNode.Remove();
        }
    }
    // The table dies before the base class does, so its nodes leave the active list here;
    // otherwise the game would be left with links into freed memory during its own teardown.
    ~GameFrameTest() override {
        for (auto& t : table) {
            t.second.node->Remove();
        }
        thinkers = nullptr;
    }

    // Puts the entity at the end of the active list, so the order of these calls is the order of
    // thinking. The returned reference stays valid while more entities are added, since the table
    // is a std::map. A second call for the same entity replaces node and callback but keeps its
    // count and its cinematic mark.
    vxThinker& Activate(vxEntity* ent, std::function<void(vxEntity*)> think = nullptr) {
        ent->activeNode.Remove();
        vxThinker& t = table[ent];
        t.node.reset(new vxLinkList<vxEntity>);
        t.node->SetOwner(ent);
        t.node->AddToEnd(game.activeEntities);
        t.think = std::move(think);
        return t;
    }
    vxEntity* MapEntity(const char* name) { return game.FindEntityByName(name); }
    // Asks for entity number 0 and sets the client count by hand, since this player is spawned
    // directly and does not join the game.
    vxPlayer* SpawnLocalPlayer() {
        vxDict args;
        args.Set("classname", "player_vornmarine");
        args.Set("spawn_entnum", "0");
        args.Set("name", "player1");
        vxPlayer* player = SpawnBarePlayer(args);
        game.numClients = 1;
        return player;
    }
    // Passes zeroed commands for each client. One call can run several game frames while a
    // cinematic is being skipped.
    vxGameReturn Frame() {
        vxUsercmd cmds[MAX_CLIENTS] = {};
        return game.AdvanceFrame(cmds);
    }

    std::map<const vxEntity*, vxThinker> table;
    vxMuteRecorder sound;
    // Declared after the recorder it points to, so the recorder is built before it is installed
    // and destroyed only after it is taken out.
    vxScopedGlobal<vxSoundSystem> installedSound;
};

TEST_F(GameFrameTest, EachFrameAdvancesTimeBy16AndTheSeedByOneDraw) {
    // A second generator runs beside the game's from the same seed and draws once per frame; equal
    // seeds mean the frame itself drew exactly once.
    vxRandom expected;
    expected.SetSeed(0);
    const int frames[] = {1, 2, 10, 63};
    int run = 0;
    for (int n : frames) {
        // run carries over between rounds, so the numbers are totals: 1, 1, 8 and 53 further
        // frames are run, and the last check is at 16 x 63 = 1008 ms.
        while (run < n) {
            Frame();
            expected.RandomInt();
            run++;
        }
        EXPECT_EQ(game.time, 16 * n);
        EXPECT_EQ(game.previousTime, 16 * (n - 1));
        EXPECT_EQ(game.frameNum, n);
        EXPECT_EQ(game.realClientTime, game.time);
        EXPECT_EQ(game.random.GetSeed(), expected.GetSeed()) << n;
    }
}

TEST_F(GameFrameTest, ActiveEntitiesThinkInListOrderAndDeactivatedOnesLeave) {
    std::string order;
    Activate(MapEntity("lamp"), [&](vxEntity*) { order += "lamp "; });
    Activate(MapEntity("start"), [&](vxEntity*) { order += "start "; });
    Frame();
    EXPECT_EQ(order, "lamp start ");
    // With think flags all clear an entity leaves the list once deactivation is asked for.
    game.entityCalls.thinkFlags = [](const vxEntity* ent) { return vxStr::Compare(ent->Name(), "lamp") == 0 ? 0 : 1; };
    // The flags alone remove nobody; the nonzero count makes the frame look for entities to drop.
    // Only the lamp has its flags clear.
    game.numEntitiesToDeactivate = 1;
    Frame();
    EXPECT_EQ(game.activeEntities.Num(), 1);
    // Forgets what was noted during the removing frame, so only the next frame's walk is compared.
    order.clear();
    Frame();
    EXPECT_EQ(order, "start ");
    EXPECT_EQ(game.numEntitiesToDeactivate, 0);
}

TEST_F(GameFrameTest, StoppedTimeOnlyLetsTheLocalPlayerThink) {
    vxPlayer* player = SpawnLocalPlayer();
    vxThinker& playerThinks = Activate(player);
    vxThinker& lampThinks = Activate(MapEntity("lamp"));
    Frame();
    g_stopTime.SetBool(true);
    Frame();
    Frame();
    // Put back before the checks, because the variable is global and would stop time in later
    // tests too.
    g_stopTime.SetBool(false);
    EXPECT_EQ(game.time, 16);
    EXPECT_EQ(game.frameNum, 1);
    EXPECT_EQ(lampThinks.thoughts, 1);
    EXPECT_EQ(playerThinks.thoughts, 3) << "once in the frame, once in each stopped one";
}

TEST_F(GameFrameTest, TheLocalPlayerFillsTheResultInSinglePlayer) {
    vxPlayer* player = SpawnLocalPlayer();
    player->health = 57;
    player->heartRate = 70;
    player->stamina = 42.9f;
    // The frame first moves time to 20016, so the last damage lies 1016 ms back and 0.005 x 1016 =
    // 5.08 is cut to 5. The stamina of 42.9 is cut to 42 in the same way.
    game.time = 20000;
    player->lastDamageTime = 19000;
    const vxGameReturn ret = Frame();
    EXPECT_EQ(ret.health, 57);
    EXPECT_EQ(ret.heartRate, 70);
    EXPECT_EQ(ret.stamina, 42);
    EXPECT_EQ(ret.combat, 5) << "0.005 x 1016 ms";
    EXPECT_EQ(ret.consistencyValue, 0);
    EXPECT_FALSE(ret.syncNextGameFrame);
}

// An event of the frame that removes the local player: the frame's result reads no freed player.
TEST_F(GameFrameTest, APlayerRemovedDuringTheFrameLeavesAnEmptyResult) {
    vxPlayer* player = SpawnLocalPlayer();
    player->health = 57;
    player->PostEventAfterMs(&EV_Remove, 0);
    // The removal posts the deletion: it runs in this frame's events or the next's.
    vxGameReturn ret = Frame();
    // The second frame runs only if the player outlived the first. Either way ret comes from the
    // frame in which the player went.
    if (game.LocalPlayer()) {
        ret = Frame();
    }
    ASSERT_EQ(game.LocalPlayer(), nullptr);
    EXPECT_EQ(ret.health, 0);
}

TEST(CombatValueTest, FromTheLastDamageAndHitTimes) {
    // Each part is cut to a whole number before the two are added: at 9999 ms it is 49.995, so 49,
    // and two of them give 98 rather than 99. An age of 10000 ms already counts as nothing.
    struct combatCase_t {
        int now, damage, hit, combat;
    } cases[] = {
        {50000, 0, 0, 0},           // neither time set
        {50000, 30000, 35000, 0},   // both older than 10 s
        {50000, 45000, 0, 25},      // 0.005 x 5000
        {50000, 0, 48000, 10},      // 0.005 x 2000
        {50000, 45000, 48000, 35},  // both add
        {50000, 40001, 40001, 98},  // the most: 49 + 49
        {50000, 40000, 0, 0},       // exactly 10 s ago is over
    };
    for (const combatCase_t& c : cases) {
        EXPECT_EQ(vxGameLocal::CombatValue(c.now, c.damage, c.hit), c.combat) << c.damage << " " << c.hit;
    }
}

TEST_F(GameFrameTest, ASessionCommandEndsTheFrameLoopEvenWhileSkipping) {
    Activate(MapEntity("lamp"), [this](vxEntity*) {
        if (game.frameNum == 3) {
            game.sessionCommand = "endOfGame";
        }
    }).cinematic = true;
    // The skip is set up through the fields instead of SkipCinematic, with a limit far beyond
    // three frames (48 ms), so only the session command can end the loop. The lamp is marked
    // cinematic because it would not think otherwise.
    game.inCinematic = true;
    game.skipCinematic = true;
    game.cinematicMaxSkipTime = 100000;
    const vxGameReturn ret = Frame();
    EXPECT_STREQ(ret.sessionCommand, "endOfGame");
    EXPECT_EQ(game.frameNum, 3) << "three frames in one call";
    EXPECT_TRUE(ret.syncNextGameFrame);
    EXPECT_FALSE(game.skipCinematic);
    EXPECT_STREQ(game.sessionCommand.c_str(), "endOfGame") << "kept until the next map";
    // The command is still set, so an ordinary later frame reports it again.
    EXPECT_STREQ(Frame().sessionCommand, "endOfGame");
}

TEST_F(GameFrameTest, ASkipRunsUntilTheCinematicEndsAndUnmutes) {
    vxEntity* camera = MapEntity("lamp");
    game.SetCamera(camera);
    // The camera has to be set first: it is what puts the game in a cinematic that can be skipped.
    // Starting the skip mutes the sound at once.
    ASSERT_TRUE(game.SkipCinematic());
    EXPECT_EQ(sound.mutes, std::vector<bool>{true});
    Activate(MapEntity("start"), [this](vxEntity*) {
        if (game.frameNum == 5) {
            game.SetCamera(nullptr);
        }
    }).cinematic = true;
    const vxGameReturn ret = Frame();
    // Frame 5 ends the camera; the frame after it still runs, being within 16 ms of the stop.
    EXPECT_EQ(game.frameNum, 6);
    EXPECT_TRUE(ret.syncNextGameFrame);
    EXPECT_FALSE(game.skipCinematic);
    // One mute and one unmute, in that order; a skip that ended without the second would leave the
    // game silent.
    EXPECT_EQ(sound.mutes, (std::vector<bool>{true, false}));
    EXPECT_FALSE(Frame().syncNextGameFrame);
}

TEST_F(GameFrameTest, ASkipPastItsLongestTimeWarnsAndGivesUp) {
    game.SetCamera(MapEntity("lamp"));
    // The variable is in seconds, and SkipCinematic turns it into 160 ms. It is read at that
    // moment, so putting it back to 600 right afterwards does not lengthen the skip under way.
    g_cinematicMaxSkipTime.SetFloat(0.16f);
    ASSERT_TRUE(game.SkipCinematic());
    g_cinematicMaxSkipTime.SetFloat(600.0f);
    EXPECT_EQ(game.cinematicMaxSkipTime, 160);
    const vxGameReturn ret = Frame();
    // Frame 10 reaches 160 ms, which is not yet past the limit; frame 11 reaches 176 ms and ends
    // the loop.
    EXPECT_EQ(game.time, 176) << "the first frame past 160 ms stops it";
    EXPECT_FALSE(ret.syncNextGameFrame);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "Exceeded maximum cinematic skip length.  Cinematic may be looping infinitely.");
    EXPECT_EQ(sound.mutes, (std::vector<bool>{true, false}));
    EXPECT_TRUE(game.inCinematic) << "the cinematic itself goes on";
}

TEST_F(GameFrameTest, DuringACinematicOnlyCinematicEntitiesThink) {
    vxThinker& lamp = Activate(MapEntity("lamp"));
    vxThinker& start = Activate(MapEntity("start"));
    start.cinematic = true;
    game.SetCamera(MapEntity("spot1"));
    Frame();
    EXPECT_EQ(lamp.thoughts, 0);
    EXPECT_EQ(start.thoughts, 1);
    // With the variable off the camera is still set, but the lamp, which is not cinematic, thinks
    // again.
    g_cinematic.SetBool(false);
    Frame();
    g_cinematic.SetBool(true);
    EXPECT_EQ(lamp.thoughts, 1);
}

TEST_F(GameFrameTest, EntitiesTimedPastTheLimitArePrinted) {
    Activate(MapEntity("lamp"));
    // A limit below zero is exceeded even by a think that takes no measurable time, so the line is
    // printed on any machine.
    g_timeEntities.SetFloat(-1.0f);
    game.printed.clear();
    Frame();
    g_timeEntities.SetFloat(0.0f);
    EXPECT_NE(game.printed.find("16: entity 'lamp': "), std::string::npos) << game.printed;
    g_frametime.SetBool(true);
    game.printed.clear();
    Frame();
    g_frametime.SetBool(false);
    // A position of 0 requires the timing line to open the output. The time in it is 32 because
    // this is the second frame.
    EXPECT_EQ(game.printed.find("game 32: all:"), 0u) << game.printed;
    EXPECT_NE(game.printed.find(" 1 ents \n"), std::string::npos) << game.printed;
}

TEST_F(GameFrameTest, GravityFollowsItsVariableAndZeroBecomesOne) {
    g_gravity.SetFloat(800.0f);
    Frame();
    EXPECT_EQ(game.GetGravity(), vxVec3(0, 0, -800));
    // Zero is turned into a downward pull of 1, so the gravity vector keeps a direction.
    g_gravity.SetFloat(0.0f);
    Frame();
    EXPECT_EQ(game.GetGravity(), vxVec3(0, 0, -1));
    // The variable outlives the test, so a nonzero value is left in it, and one more frame carries
    // it into the game.
    g_gravity.SetFloat(1066.0f);
    Frame();
}

TEST_F(GameFrameTest, ThePlayersSetsLiveForOneFrame) {
    SpawnLocalPlayer();
    // Sets up both handles by hand; -1 is the index of a handle that holds nothing, which the
    // frame must restore for both.
    game.SetupPlayerPVS();
    EXPECT_NE(game.playerPVS.i, -1);
    EXPECT_NE(game.playerConnectedAreas.i, -1);
    Frame();
    EXPECT_EQ(game.playerPVS.i, -1);
    EXPECT_EQ(game.playerConnectedAreas.i, -1);
}

TEST_F(GameFrameTest, DueNetworkEventsReachTheirEntitiesAndTheRestWait) {
    // Queues an event with a single parameter byte equal to its number, so the delivered text also
    // shows that the parameters arrived with the right event.
    auto queue = [this](int handle, int event, int time) {
        vxEntityNetEvent* e = game.eventQueue.NewEvent();
        e->spawnId = handle;
        e->event = event;
        e->time = time;
        e->paramsSize = 1;
        e->paramsBuf[0] = static_cast<unsigned char>(event);
        game.eventQueue.Append(e);
    };
    // A handle holds the entity number in its low bits and the spawn identifier above them.
    // Flipping bits above GENTITYNUM_BITS keeps the lamp's number but names a spawn that does not
    // match, so that event has to be dropped.
    const int lamp = game.EntityHandle(MapEntity("lamp"));
    queue(lamp, 3, 16);
    queue(lamp ^ (5 << GENTITYNUM_BITS), 4, 16);  // a spawn identifier that is gone
    queue(lamp, 99, 16);                          // an event the entity does not know
    queue(lamp, 6, 48);
    game.isServer = true;
    Frame();
    EXPECT_EQ(delivered, (std::vector<std::string>{"lamp 3 at 16 byte 3", "lamp 99 at 16 byte 99"}));
    ASSERT_NE(game.eventQueue.Start(), nullptr);
    EXPECT_EQ(game.eventQueue.Start()->event, 6);
    // Time goes to 32 and then 48 ms, where the waiting event falls due; with the two delivered
    // before that makes three.
    Frame();
    Frame();
    EXPECT_EQ(delivered.size(), 3u);
    EXPECT_EQ(game.eventQueue.Start(), nullptr);
    // Dropped and refused events must be given back as well, not only those that were handled.
    EXPECT_EQ(game.eventQueue.AllocatedCount(), 0);
}

TEST_F(GameFrameTest, TheSameSeedAndCommandsGiveTheSameStatesAndPrints) {
    // The second start names the map by its file, as the session does: the same map starts.
    auto run = [this](const char* mapName) {
        std::string trace;
        game.EndMap();
        // The keys are pointers to entities of the ended map. A new entity may get the same
        // address, so old records must not remain.
        table.clear();
        game.printed.clear();
        game.StartMap(mapName, &world, nullptr, false, false, 1234);
        // The map's start prints how long its PVS took: the frames' prints are compared.
        game.printed.clear();
        for (const char* name : {"lamp", "start", "spot1"}) {
            vxEntity* ent = MapEntity(name);
            Activate(ent, [this, &trace](vxEntity* e) {
                // The draw depends on how many draws came before it, so one draw more or less, or
                // a changed order of thinking, shifts the values that follow.
                const int draw = game.random.RandomInt();
                e->health += draw % 7 - 3;
                if (draw % 5 == 0) {
                    game.Print("%s %d %d\n", e->Name(), game.time, e->health);
                }
                trace += std::to_string(e->health) + ",";
            });
        }
        for (int i = 0; i < 1000; i++) {
            Frame();
        }
        // The callbacks refer to the local trace, so the nodes leave the active list before run
        // returns.
        for (auto& t : table) {
            t.second.node->Remove();
        }
        return trace + "|" + game.printed + "|" + std::to_string(game.random.GetSeed());
    };
    const std::string first = run("maps/two_rooms");
    const std::string second = run("maps/two_rooms.map");
    // 1000 frames with three thinkers add 3000 entries of at least two characters each; this keeps
    // two empty runs from passing as equal.
    EXPECT_GT(first.size(), 3000u);
    EXPECT_EQ(first, second);
}

class CalcFovTest : public testing::Test {
protected:
    CalcFovTest() : installed(renderSystem, &render) {}
    // The aspect variable is global, so the mode the last row set must not reach later tests.
    ~CalcFovTest() override { r_aspectRatio.SetInteger(-1); }
    vxGameLocal game;
    vxRecordingRenderSystem render;
    vxScopedGlobal<vxRenderSystem> installed;
};

TEST_F(CalcFovTest, FieldsOfViewByAspect) {
    // The base field is meant for a 4:3 picture: 90 degrees across gives tan 45 x 3/4 = 0.75,
    // which is 73.74 degrees up. Wider shapes keep that height and widen: 0.75 x 16/9 = 1.333,
    // whose arc tangent doubled is 106.26, and 16/10 gives 100.39. Modes 0 to 2 fix the shape
    // whatever the screen size is, and -1 takes it from the screen.
    struct fovCase_t {
        int aspect;
        int width, height;
        float base, fovX, fovY;
    } cases[] = {
        {0, 640, 480, 90.0f, 90.0f, 73.7398f},
        {1, 640, 480, 90.0f, 106.2602f, 73.7398f},
        {2, 640, 480, 90.0f, 100.3888f, 73.7398f},
        {-1, 1920, 1080, 90.0f, 106.2602f, 73.7398f},
        {-1, 640, 480, 90.0f, 90.0f, 73.7398f},
        {-1, 0, 480, 90.0f, 90.0f, 73.7398f},  // no screen: the base field
        // Narrower than 4:3: the horizontal field stays the base and the vertical one grows.
        {-1, 480, 640, 90.0f, 90.0f, 106.2602f},
    };
    for (const fovCase_t& c : cases) {
        r_aspectRatio.SetInteger(c.aspect);
        render.screenWidth = c.width;
        render.screenHeight = c.height;
        float fovX = 0.0f;
        float fovY = 0.0f;
        game.CalcFov(c.base, fovX, fovY);
        EXPECT_NEAR(fovX, c.fovX, 1e-3f) << c.aspect << " " << c.width << "x" << c.height;
        EXPECT_NEAR(fovY, c.fovY, 1e-3f) << c.aspect << " " << c.width << "x" << c.height;
    }
}

}  // namespace
