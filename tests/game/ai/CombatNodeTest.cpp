// Combat nodes: the keys and the region they make (heights, distances, the cone at "fov" 120),
// a dead actor, use and activation, and the saved record.
#include <gtest/gtest.h>

#include <vector>

#include "game/SaveGame.h"
#include "game/actors/Actor.h"
#include "game/ai/CombatNode.h"
#include "game/gamesys/Event.h"
#include "tests/game/entities/MapEntityTestSupport.h"
#include "tests/support/MemoryFiles.h"

namespace {

// A dictionary of keys becomes a spawned node through Node, and one shared target actor comes from
// Actor; the tests then question the node directly. The destructor body runs before the base
// fixture is torn down, so every entity still registered is removed while the game it belongs to
// exists.
class CombatNodeTest : public MapEntityTest {
protected:
    ~CombatNodeTest() override {
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
    }
    vxCombatNode* Node(vxDict keys) {
        // The dictionary arrives by value, so filling in the default name "node" leaves the
        // caller's copy alone. A test that spawns several nodes passes its own names.
        keys.Set("name", keys.GetString("name", "node"));
        return Spawn<vxCombatNode>(keys);
    }
    // A point actor: its bounds are empty at its origin.
    vxActor* Actor() {
        // Spawned on first use and kept, so a health change made by a test stays in force for its
        // later calls.
        if (!actor) {
            actor = Spawn<vxActor>(Keys({{"name", "target"}}));
            actor->health = 100;
        }
        return actor;
    }
    vxActor* actor = nullptr;
};

TEST_F(CombatNodeTest, TheRegionOfTheKeys) {
    // Facing +x from the origin: 64 to 256 units ahead, the band 0 to 100 high, 60 degrees
    // either side of the facing.
    vxCombatNode* node = Node(Keys({{"min", "64"}, {"max", "256"}, {"height", "100"}, {"offset", "0 0 50"}}));
    ASSERT_NE(node, nullptr);
    // Cosine and sine of 60 degrees, half the 120 degree cone. At 200 units the edge lies at (100,
    // 173.2); one unit more in x gives about 59.75 degrees, inside, and one less gives about
    // 60.25, outside.
    const float c60 = 0.5f;
    const float s60 = 0.8660254f;
    const struct {
        vxVec3 pos;
        bool inView;
    } cases[] = {
        {vxVec3(128, 0, 50), true},
        {vxVec3(63, 0, 50), false},                      // nearer than "min"
        {vxVec3(257, 0, 50), false},                     // beyond "max"
        {vxVec3(128, 0, -1), false},                     // below the band
        {vxVec3(128, 0, 100), false},                    // at its top: not below it
        {vxVec3(-128, 0, 50), false},                    // behind
        {vxVec3(200 * c60 + 1, 200 * s60, 50), true},    // just inside the left edge of the cone
        {vxVec3(200 * c60 - 1, -200 * s60, 50), false},  // just outside its right edge
        {vxVec3(200 * c60 + 1, -200 * s60, 50), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(node->EntityInView(Actor(), c.pos), c.inView) << c.pos.ToString();
    }
    // The position is that of the first row, which passed, so health alone can turn the answer.
    // The loop has already spawned the actor.
    actor->health = 0;
    EXPECT_FALSE(node->EntityInView(actor, vxVec3(128, 0, 50))) << "a dead actor is never in view";
    EXPECT_FALSE(node->EntityInView(nullptr, vxVec3(128, 0, 50)));
}

TEST_F(CombatNodeTest, WithoutKeysOnlyDistanceZeroPasses) {
    vxCombatNode* node = Node(vxDict());
    ASSERT_NE(node, nullptr);
    EXPECT_FALSE(node->IsDisabled());
    EXPECT_FALSE(node->EntityInView(Actor(), vxVec3(1, 0, 0)));
}

TEST_F(CombatNodeTest, UseOnceAndActivate) {
    vxCombatNode* plain = Node(Keys({{"name", "plain"}}));
    vxCombatNode* once = Node(Keys({{"name", "once"}, {"use_once", "1"}}));
    vxCombatNode* off = Node(Keys({{"name", "off"}, {"start_off", "1"}}));
    ASSERT_TRUE(plain && once && off);
    EXPECT_TRUE(off->IsDisabled());
    plain->ProcessEventNow(&EV_CombatNode_MarkUsed);
    once->ProcessEventNow(&EV_CombatNode_MarkUsed);
    EXPECT_FALSE(plain->IsDisabled()) << "without use_once nothing changes";
    EXPECT_TRUE(once->IsDisabled());
    // Activation enables a used-up node and one that started off alike, with an activator or with
    // null.
    once->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(plain));
    off->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_FALSE(once->IsDisabled());
    EXPECT_FALSE(off->IsDisabled());
}

TEST_F(CombatNodeTest, SaveRestoreSaveGivesTheSameBytes) {
    // Values that differ from one another make a lost or swapped field show up in the bytes.
    vxCombatNode* a = Node(Keys({{"min", "8"},
                                 {"max", "90"},
                                 {"height", "40"},
                                 {"fov", "70"},
                                 {"start_off", "1"},
                                 {"angle", "45"},
                                 {"offset", "1 2 3"}}));
    ASSERT_NE(a, nullptr);
    std::vector<char> first(1024);
    vxFile_Memory out("save", first.data(), static_cast<int>(first.size()));
    {
        vxSaveGame savefile(&out);
        // The qualified call bypasses virtual dispatch, and the 20 + 36 + 1 = 57 bytes checked
        // below are this class's own fields.
        a->vxCombatNode::Save(&savefile);
    }
    first.resize(out.Tell());
    EXPECT_EQ(first.size(), 5u * 4 + 3u * 12 + 1) << "five floats, three vectors, a bool";

    // Through a const reference data() yields const char*, so the file is opened over read-only
    // bytes.
    const std::vector<char>& record = first;
    vxFile_Memory in("save", record.data(), static_cast<int>(record.size()));
    vxRestoreGame restore(&in);
    // This node is never spawned from keys, so its disabled state must come from the record.
    vxCombatNode b;
    b.vxCombatNode::Restore(&restore);
    EXPECT_TRUE(b.IsDisabled());
    std::vector<char> second(1024);
    vxFile_Memory out2("save", second.data(), static_cast<int>(second.size()));
    {
        vxSaveGame savefile(&out2);
        b.vxCombatNode::Save(&savefile);
    }
    second.resize(out2.Tell());
    EXPECT_EQ(second, first);
}

}  // namespace
