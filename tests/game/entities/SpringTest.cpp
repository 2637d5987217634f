// Springs: the ends found after spawn, the forces and debug line of each frame, a removed end,
// and the save.
#include <gtest/gtest.h>

#include "core/math/Angles.h"
#include "core/math/Matrix.h"
#include "game/SysCvar.h"
#include "game/entities/Spring.h"
#include "game/gamesys/Event.h"
#include "game/physics/Physics_Static.h"
#include "tests/game/entities/MapEntityTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// A still body that notes the forces it is given.
class vxForceRecordingPhysics : public vxPhysics_Static {
public:
    // One entry per force, as "id at point force", with the numbers printed without decimals.
    std::vector<std::string> forces;
    // The force is noted and not passed to the base class, so the bodies stay where the test put
    // them and each frame's result can be worked out by hand.
    void AddForce(const int id, const vxVec3& point, const vxVec3& force) override {
        forces.push_back(std::to_string(id) + " at " + point.ToString(0) + " " + force.ToString(0));
    }
};

// Two bodies 100 units apart on the x axis, which the springs find by the entity names "a" and
// "b".
class SpringTest : public MapEntityTest {
protected:
    SpringTest() {
        a = Body("a", vxVec3(0, 0, 0), physicsA);
        b = Body("b", vxVec3(100, 0, 0), physicsB);
    }
    // The recording physics belong to this fixture: the entities go first.
    ~SpringTest() override {
        // The console variable outlives the fixture, so it is reset here even when a test stopped
        // early on a failed assertion.
        g_debugMover.SetBool(false);
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        // The bodies' entities are gone: their physics must not look back at them.
        physicsA.SetSelf(nullptr);
        physicsB.SetSelf(nullptr);
    }
    // The body learns its owner and position before the entity takes it over. The fixture keeps
    // ownership of the physics object.
    vxEntity* Body(const char* name, const vxVec3& origin, vxForceRecordingPhysics& phys) {
        vxEntity* ent = SpawnTest(Keys({{"name", name}}));
        phys.SetSelf(ent);
        phys.SetOrigin(origin);
        ent->ReplacePhysicsObject(&phys);
        return ent;
    }
    // The fixed name and origin are what the expected messages quote as "'coil' at (1 2 3)". The
    // keys are taken by value, so the caller's dictionary is not changed.
    vxSpring* SpawnSpring(vxDict keys) {
        keys.Set("name", "coil");
        keys.Set("origin", "1 2 3");
        return Spawn<vxSpring>(keys);
    }

    vxForceRecordingPhysics physicsA;
    vxForceRecordingPhysics physicsB;
    vxEntity* a;
    vxEntity* b;
};

TEST_F(SpringTest, TheEndsAreFoundAfterSpawnAndPulledTogetherEachFrame) {
    vxSpring* spring = SpawnSpring(
        Keys({{"ent1", "a"}, {"ent2", "b"}, {"constant", "2"}, {"damping", "0"}, {"id2", "3"}, {"point2", "-10 0 0"}}));
    // The lookup is left to an event posted at spawn for the current time. An end that is spawned
    // after the spring can therefore still be found by name.
    EXPECT_EQ(spring->End1(), nullptr);
    EXPECT_EQ(PostedAt(spring, &EV_PostSpawn), game.time);
    EXPECT_FALSE(spring->thinkFlags & THINK_LOGIC);
    Advance(16);
    EXPECT_EQ(spring->End1(), a);
    EXPECT_EQ(spring->End2(), b);
    ASSERT_TRUE(spring->thinkFlags & THINK_LOGIC);

    spring->Think();
    // Stretched by 90 with no rest length: 90 * 90 * 2 along x, and the end point in b's space.
    EXPECT_EQ(physicsA.forces, (Calls{"0 at 0 0 0 16200 0 0"}));
    // The attachment is b's x of 100 plus -10 = 90, and id 3 comes from id2. The force is a's
    // negated, which turns its zeros into -0 in the text.
    EXPECT_EQ(physicsB.forces, (Calls{"3 at 90 0 0 -16200 -0 -0"}));
    EXPECT_TRUE(game.worldCalls.empty()) << "no debug line unless asked";

    g_debugMover.SetBool(true);
    physicsB.SetAxis(vxAngles(0, 90, 0).ToMat3());  // point2 turns to -y
    spring->Think();
    ASSERT_EQ(game.worldCalls.size(), 1u);
    // The last six numbers are the line's two ends: a at 0 0 0, and b's point, now 10 units along
    // -y from 100 0 0.
    EXPECT_EQ(game.worldCalls[0], "line 1 1 0 1 0 0 0 100 -10 0 0 depth");
}

TEST_F(SpringTest, MissingEndsAreGameErrors) {
    SpawnSpring(Keys({{"ent1", "nobody"}}));
    // Spawning succeeds with an unknown name; the error comes from the posted lookup, which runs
    // during Advance.
    EXPECT_EQ(ErrorOf([&] { Advance(16); }), "vxSpring 'coil' at (1 2 3): cannot find first entity 'nobody'");
}

TEST_F(SpringTest, AMissingSecondEndIsAGameErrorToo) {
    SpawnSpring(Keys({{"ent1", "a"}, {"ent2", "gone"}}));
    // The first end resolves here, so the lookup gets as far as the second and names it in the
    // message.
    EXPECT_EQ(ErrorOf([&] { Advance(16); }), "vxSpring 'coil' at (1 2 3): cannot find second entity 'gone'");
}

TEST_F(SpringTest, WithoutEndsTheSpringHoldsWorldPointsAndThinks) {
    // A key left out is no error, unlike a key that names a missing entity: that end becomes a
    // fixed point in the world.
    vxSpring* spring = SpawnSpring(Keys({{"point2", "0 0 50"}}));
    Frames(spring, 3);
    EXPECT_TRUE(spring->thinkFlags & THINK_LOGIC);
    EXPECT_TRUE(physicsA.forces.empty());
    EXPECT_TRUE(game.warnings.empty());
}

TEST_F(SpringTest, ARemovedEndStopsTheSpringWithAWarning) {
    vxSpring* spring = SpawnSpring(Keys({{"ent1", "a"}, {"ent2", "b"}}));
    Advance(16);
    // Removed after the lookup, so the spring had already found this end when it vanished.
    game.RemoveEntity(b->entityNumber);
    physicsA.forces.clear();
    spring->Think();
    EXPECT_EQ(game.warnings, (Calls{"vxSpring 'coil' at (1 2 3): the entity at its second end is gone"}));
    EXPECT_FALSE(spring->thinkFlags & THINK_LOGIC);
    EXPECT_TRUE(physicsA.forces.empty()) << "the freed end's physics is never used";
    // Thinking once more by hand, although the flag is off, must not repeat the warning.
    spring->Think();
    EXPECT_EQ(game.warnings.size(), 1u);
}

TEST_F(SpringTest, SaveRestoreSaveGivesTheSameBytesAndFindsTheEndsAgain) {
    vxSpring* spring = SpawnSpring(Keys({{"ent1", "a"}, {"ent2", "b"}, {"id1", "2"}, {"point1", "1 1 1"}}));
    Advance(16);
    const std::vector<char> saved = SavedRecord(*spring);
    vxSpring restored;
    // The record is restored into an unspawned object, and the ends are looked up by the ent1 and
    // ent2 names, so the spawn keys have to be supplied here.
    restored.spawnArgs.Copy(spring->spawnArgs);
    RestoreRecord(restored, saved);
    // Restoring posts the lookup again; the ends are found on the next Advance, as after a spawn.
    EXPECT_EQ(PostedAt(&restored, &EV_PostSpawn), game.time);
    EXPECT_EQ(SavedRecord(restored), saved);
    Advance(16);
    EXPECT_EQ(restored.End2(), b);
    EXPECT_TRUE(restored.thinkFlags & THINK_LOGIC);
}

}  // namespace
