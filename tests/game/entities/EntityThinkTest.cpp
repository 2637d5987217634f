// Think bits and the active list with the team-master rules, dormancy on a fake clock, and the
// bind team's physics step: what each member has done around its move, and a blocked part.
#include <gtest/gtest.h>

#include "game/physics/Physics_Static.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace {

// Static physics that reports what a test sets: motion, a blocking entity, move end times, and
// the state saved and restored.
class vxScriptedPhysics : public vxPhysics_Static {
public:
    vxEntity* blocker = nullptr;
    bool moves = false;
    bool atRest = true;
    int linearEnd = 0;
    int angularEnd = 0;
    int evaluations = 0;
    int restores = 0;
    int time = 0;

    std::vector<std::string>* steps = nullptr;  // the team step's calls, each after name
    std::string name;

    bool Evaluate(int, int endTimeMSec) override {
        evaluations++;
        time = endTimeMSec;
        Note("evaluate");
        return moves;
    }
    void DisableClip() override { Note("disable"); }
    void EnableClip() override { Note("enable"); }
    void SaveState() override { Note("save"); }
    void Note(const char* step) {
        if (steps) {
            steps->push_back(name + " " + step);
        }
    }
    void UpdateTime(int endTimeMSec) override { time = endTimeMSec; }
    vxEntity* GetBlockingEntity() const override { return blocker; }
    int GetLinearEndTime() const override { return linearEnd; }
    int GetAngularEndTime() const override { return angularEnd; }
    void RestoreState() override { restores++; }
    bool IsAtRest() const override { return atRest; }
};

class EntityThinkTest : public EntityTest {
protected:
    vxSpawnTestEntity* Spawn(const char* name) { return SpawnTest(Keys({{"name", name}})); }
    // Leaves only the bits a test sets, with the active list and the count as a frame's end leaves them.
    void Settle(vxSpawnTestEntity* ent) {
        ent->ClearActivityFlags(ent->thinkFlags);
        ent->activeNode.Remove();
        game.numEntitiesToDeactivate = 0;
    }
    // The entity's physics until the fixture goes.
    void Install(vxEntity* ent, int i) {
        physics[i].SetSelf(ent);
        ent->ReplacePhysicsObject(&physics[i]);
    }
    vxScriptedPhysics physics[3];
};

TEST_F(EntityThinkTest, PhysicsBitsBelongToTheTeamMaster) {
    vxSpawnTestEntity* master = Spawn("master");
    vxSpawnTestEntity* member = Spawn("member");
    Settle(master);
    Settle(member);
    member->JoinAfter(master, master);

    member->SetActivityFlags(THINK_PHYSICS);
    EXPECT_TRUE(master->IsActive());
    EXPECT_TRUE(member->IsActive());
    EXPECT_EQ(master->thinkFlags, THINK_PHYSICS);

    // The master keeps its bit while the member moves; the other bits go.
    master->SetActivityFlags(THINK_LOGIC);
    master->ClearActivityFlags(THINK_PHYSICS | THINK_LOGIC);
    EXPECT_EQ(master->thinkFlags, THINK_PHYSICS);

    // The member stops and its master is at rest: both drop the bit, and both count for the
    // unlink after the frame while still linked.
    Install(member, 0);
    Install(master, 1);
    member->ClearActivityFlags(THINK_PHYSICS);
    EXPECT_EQ(member->thinkFlags, 0);
    EXPECT_EQ(master->thinkFlags, 0);
    EXPECT_TRUE(master->IsActive());
    EXPECT_EQ(game.numEntitiesToDeactivate, 2);

    // A bit set again before the unlink keeps it linked and balances the count.
    master->SetActivityFlags(THINK_LOGIC);
    EXPECT_EQ(game.numEntitiesToDeactivate, 1);
    member->ReplacePhysicsObject(nullptr);
    master->ReplacePhysicsObject(nullptr);
}

TEST_F(EntityThinkTest, AMasterNotAtRestKeepsItsBit) {
    vxSpawnTestEntity* master = Spawn("master");
    vxSpawnTestEntity* member = Spawn("member");
    member->JoinAfter(master, master);
    physics[1].atRest = false;
    Install(master, 1);
    member->SetActivityFlags(THINK_PHYSICS);
    member->ClearActivityFlags(THINK_PHYSICS);
    EXPECT_EQ(master->thinkFlags & THINK_PHYSICS, THINK_PHYSICS);
    master->ReplacePhysicsObject(nullptr);
}

// Spawned at 1000 ms and cut off from the players: dormant from 1080 ms. Woken once, it goes
// dormant again only 3000 ms after it is cut off.
TEST_F(EntityThinkTest, DormancyOnAFakeClock) {
    vxSpawnTestEntity* ent = Spawn("monster");
    game.fakeVisibility = true;
    const struct {
        int time;
        bool inAreas;
        bool inPVS;
        bool dormant;
    } steps[] = {
        {1064, false, false, false}, {1080, false, false, true},  {1500, true, false, true},
        {1516, true, true, false},   {1600, false, false, false}, {4584, false, false, false},
        {4600, false, false, true},  {4616, true, false, false},
    };
    for (const auto& s : steps) {
        game.time = s.time;
        game.entitiesInAreas = s.inAreas;
        game.entitiesInPVS = s.inPVS;
        EXPECT_EQ(ent->CheckDormant(), s.dormant) << s.time;
        EXPECT_EQ(ent->entityFlags.isDormant, s.dormant) << s.time;
    }
    EXPECT_EQ(ent->calls, (std::vector<std::string>{"dormant", "awake", "dormant", "awake"}));

    vxSpawnTestEntity* guard = SpawnTest(Keys({{"name", "guard"}, {"neverDormant", "1"}}));
    game.entitiesInAreas = false;
    game.time += 10000;
    EXPECT_FALSE(guard->CheckDormant());
}

// The blocked part itself keeps what its physics did; the team skips the frame's motion.
TEST_F(EntityThinkTest, ALoneEntityBlockedByScriptedPhysicsSkipsTheFrameAndHearsBothEvents) {
    vxSpawnTestEntity* door = Spawn("door");
    vxSpawnTestEntity* crate = Spawn("crate");
    physics[0].blocker = crate;
    physics[0].moves = true;
    Install(door, 0);
    door->SetActivityFlags(THINK_PHYSICS);
    EXPECT_FALSE(door->RunPhysics());
    EXPECT_EQ(physics[0].time, game.time);
    EXPECT_EQ(physics[0].restores, 0);
    EXPECT_EQ(door->calls, (std::vector<std::string>{"teamblocked door by crate", "partblocked by crate"}));

    // On a client nothing is sent.
    door->calls.clear();
    game.isClient = true;
    EXPECT_FALSE(door->RunPhysics());
    game.isClient = false;
    EXPECT_TRUE(door->calls.empty());
    door->ReplacePhysicsObject(nullptr);
}

TEST_F(EntityThinkTest, ABlockedSecondPartRestoresTheFirstAndSkipsTheThird) {
    vxSpawnTestEntity* parts[3] = {Spawn("lift"), Spawn("cage"), Spawn("lamp")};
    vxSpawnTestEntity* crate = Spawn("crate");
    parts[1]->JoinAfter(parts[0], parts[0]);
    parts[2]->JoinAfter(parts[0], parts[1]);
    for (int i = 0; i < 3; i++) {
        physics[i].moves = true;
        Install(parts[i], i);
    }
    physics[1].blocker = crate;
    parts[0]->SetActivityFlags(THINK_PHYSICS);
    EXPECT_FALSE(parts[0]->RunPhysics());
    EXPECT_EQ(physics[0].restores, 1);
    EXPECT_EQ(physics[1].restores, 0);
    EXPECT_EQ(physics[2].evaluations, 0);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(physics[i].time, game.time) << i;
    }
    EXPECT_EQ(parts[0]->calls, (std::vector<std::string>{"teamblocked cage by crate"}));
    EXPECT_EQ(parts[1]->calls, (std::vector<std::string>{"partblocked by crate"}));
    // A member does not run the team.
    EXPECT_FALSE(parts[1]->RunPhysics());
    for (int i = 0; i < 3; i++) {
        parts[i]->ReplacePhysicsObject(nullptr);
    }
}

// Every member, a lone entity too, is hidden from what the move sets off and has its state kept
// before it moves, and is shown again after: the enable also shows a model hidden before the
// frame. A member solid for its team is neither hidden nor shown.
TEST_F(EntityThinkTest, EachMemberIsHiddenAndSavedBeforeTheMoveAndShownAfter) {
    const struct {
        int members;
        bool solidSecond;
        std::vector<std::string> steps;
    } cases[] = {
        {1, false, {"lift disable", "lift save", "lift evaluate", "lift enable"}},
        {2,
         false,
         {"lift disable", "lift save", "cage disable", "cage save", "lift evaluate", "cage evaluate", "lift enable",
          "cage enable"}},
        {2, true, {"lift disable", "lift save", "cage save", "lift evaluate", "cage evaluate", "lift enable"}},
    };
    int k = 0;
    for (const auto& c : cases) {
        const std::string n = std::to_string(k++);
        vxSpawnTestEntity* parts[2] = {Spawn(("lift" + n).c_str()), Spawn(("cage" + n).c_str())};
        std::vector<std::string> steps;
        for (int i = 0; i < c.members; i++) {
            physics[i].moves = true;
            physics[i].steps = &steps;
            physics[i].name = i == 0 ? "lift" : "cage";
            Install(parts[i], i);
        }
        if (c.members == 2) {
            parts[1]->JoinAfter(parts[0], parts[0]);
            parts[1]->entityFlags.solidForTeam = c.solidSecond;
        }
        parts[0]->SetActivityFlags(THINK_PHYSICS);
        EXPECT_TRUE(parts[0]->RunPhysics());
        EXPECT_EQ(steps, c.steps) << c.members << " " << c.solidSecond;
        for (int i = 0; i < c.members; i++) {
            physics[i].steps = nullptr;
            parts[i]->ReplacePhysicsObject(nullptr);
        }
    }
}

TEST_F(EntityThinkTest, MovesThatEndThisFrameReportTheirEnd) {
    const struct {
        int linearEnd;
        int angularEnd;
        std::vector<std::string> calls;
    } cases[] = {
        {1000, 0, {"reachedpos"}},
        {984, 1000, {"reachedang"}},  // the frame's start is not in it
        {990, 990, {"reachedpos", "reachedang"}},
        {1001, 0, {}},
    };
    vxSpawnTestEntity* mover = Spawn("mover");
    Install(mover, 0);
    for (const auto& c : cases) {
        mover->calls.clear();
        physics[0].linearEnd = c.linearEnd;
        physics[0].angularEnd = c.angularEnd;
        mover->SetActivityFlags(THINK_PHYSICS);
        EXPECT_TRUE(mover->RunPhysics());
        EXPECT_EQ(mover->calls, c.calls) << c.linearEnd << " " << c.angularEnd;
    }
    mover->ReplacePhysicsObject(nullptr);
}

TEST_F(EntityThinkTest, ChangedPoseControllersRequestAnimation) {
    vxSpawnTestEntity* ent = Spawn("figure");
    Settle(ent);
    ent->poseChanged = true;
    ent->Think();
    EXPECT_EQ(ent->thinkFlags, THINK_ANIMATE);
}

}  // namespace
