// Force fields: the field each set of keys builds, switching by activation and "wait", aiming at
// the first target, and the save.
#include <gtest/gtest.h>

#include <functional>

#include "game/entities/ForceField.h"
#include "game/gamesys/Event.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "tests/game/entities/MapEntityTestSupport.h"

namespace {

class ForceFieldEntityTest : public MapEntityTest {
protected:
    // A volume 64 units tall centred on the origin.
    vxForceField* SpawnField(vxDict keys) {
        // Set on the by-value copy, so a test can't change the volume through its own keys; a name
        // it gives is kept.
        keys.Set("mins", "-8 -8 -32");
        keys.Set("maxs", "8 8 32");
        if (!keys.FindKey("name")) {
            keys.Set("name", "field");
        }
        return Spawn<vxForceField>(keys);
    }
    void Activate(vxEntity* ent) { ent->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr)); }
    // The field's stored form, which holds every setting.
    static std::vector<char> Form(const vxForce_Field& field) { return SavedRecord(field); }
};

// Each row pairs spawn keys with the setter calls that should build the same field by hand. Where
// two keys compete, the row shows the winner: uniform over explosion, explosion over implosion,
// increase over decrease, force over impulse.
TEST_F(ForceFieldEntityTest, TheKeysBuildTheFieldInTheirOrderOfPrecedence) {
    const struct {
        std::vector<std::pair<const char*, const char*>> keys;
        std::function<void(vxForce_Field&)> expect;
    } cases[] = {
        {{}, [](vxForce_Field& f) { f.SetDistances(0, 32); }},
        {{{"uniform", "0 0 0"}, {"explosion", "5"}}, [](vxForce_Field& f) { f.SetUniform(vxVec3(0, 0, 0)); }},
        {{{"explosion", "5"}, {"implosion", "3"}}, [](vxForce_Field& f) { f.SetExplosion(5); }},
        {{{"implosion", "3"}, {"randomTorque", "7"}},
         [](vxForce_Field& f) {
             f.SetImplosion(3);
             f.SetRandomTorque(7);
         }},
        {{{"increase_w_dist", "1"}, {"decrease_w_dist", "1"}, {"dist_offset", "-5"}, {"dist_radius", "100"}},
         [](vxForce_Field& f) {
             f.SetMagnitudeType(FORCEFIELD_MAGNITUDE_INCREASING);
             // The negative offset of -5 becomes 0, while the radius of 100 stands.
             f.SetDistances(0, 100);
         }},
        {{{"decrease_w_dist", "1"}, {"dist_offset", "4"}, {"dist_radius", "-1"}},
         [](vxForce_Field& f) {
             f.SetMagnitudeType(FORCEFIELD_MAGNITUDE_DECREASING);
             // Here the offset of 4 stands and the radius of -1 falls back to 32.
             f.SetDistances(4, 32);
         }},
        {{{"applyForce", "1"}, {"applyImpulse", "1"}, {"oldVelocityPct", "0.5"}},
         [](vxForce_Field& f) { f.SetApplyType(FORCEFIELD_APPLY_FORCE); }},
        {{{"applyImpulse", "1"}}, [](vxForce_Field& f) { f.SetApplyType(FORCEFIELD_APPLY_IMPULSE); }},
        {{{"oldVelocityPct", "0.5"}, {"playerOnly", "1"}, {"monsterOnly", "1"}},
         [](vxForce_Field& f) {
             f.SetOldVelocityPct(0.5f);
             f.SetPlayerOnly(true);
             f.SetMonsterOnly(true);
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        vxDict keys;
        for (const auto& kv : c.keys) {
            keys.Set(kv.first, kv.second);
        }
        const std::string name = "field" + std::to_string(n++);
        keys.Set("name", name.c_str());
        SCOPED_TRACE(name);
        vxForceField* ent = SpawnField(keys);
        ASSERT_NE(ent->Field().GetClipModel(), nullptr);
        EXPECT_EQ(ent->Field().GetClipModel()->GetBounds(), vxBounds(vxVec3(-8, -8, -32), vxVec3(8, 8, 32)));
        EXPECT_EQ(ent->PhysicsObject()->GetNumClipModels(), 0) << "the entity itself no longer collides";
        EXPECT_FALSE(ent->On());

        // The settings of a field without keys come first, so that the row's own calls can replace
        // them. A setting that the row doesn't mention must keep these values.
        vxForce_Field expected;
        expected.SetApplyType(FORCEFIELD_APPLY_VELOCITY);
        expected.SetDistances(0, 32);
        c.expect(expected);
        // The stored form includes the clip model, so the expected field gets a copy of the same
        // shape; without it the two forms could not match.
        expected.SetClipModel(new vxClipModel(ent->Field().GetClipModel()));
        EXPECT_EQ(Form(ent->Field()), Form(expected));
    }
}

TEST_F(ForceFieldEntityTest, WaitSwitchesBackAndAPendingToggleStillArrives) {
    vxForceField* ent = SpawnField(Keys({{"wait", "2"}}));
    Activate(ent);
    EXPECT_TRUE(ent->On());
    EXPECT_EQ(PostedAt(ent, &EV_Toggle), game.time + 2000);
    // The wait of 2 seconds ends at 2000 ms; 1984 is one 16 ms frame short of it.
    Advance(1984);
    EXPECT_TRUE(ent->On());
    Advance(16);
    EXPECT_FALSE(ent->On());

    // Counted from this activation: on at 0 with a toggle due at 2000, off at 1000 with another
    // due at 3000. The first toggle finds the field off and turns it on, the second turns it off
    // again.
    Activate(ent);
    Advance(1000);
    Activate(ent);  // off at once, another toggle pending
    EXPECT_FALSE(ent->On());
    Advance(1000);
    EXPECT_TRUE(ent->On()) << "the first pending toggle";
    Advance(1000);
    EXPECT_FALSE(ent->On()) << "the second";
}

TEST_F(ForceFieldEntityTest, StartOnAndToggleWithoutWait) {
    vxForceField* ent = SpawnField(Keys({{"start_on", "1"}}));
    EXPECT_TRUE(ent->On());
    Activate(ent);
    EXPECT_FALSE(ent->On());
    // With no "wait" key the activation leaves no toggle pending, which PostedAt reports as -1.
    EXPECT_EQ(PostedAt(ent, &EV_Toggle), -1);
    ent->ProcessEventNow(&EV_Toggle);
    EXPECT_TRUE(ent->On());
}

TEST_F(ForceFieldEntityTest, AUniformFieldAimsAtItsFirstTarget) {
    game.gameState = GAME_STATE_MAP_LOADING;  // the targets are found after the spawn
    SpawnTest(Keys({{"name", "goal"}, {"origin", "100 0 20"}}));
    vxForceField* ent = SpawnField(Keys({{"target", "goal"}, {"target2", "lost"}, {"origin", "0 0 20"}}));
    EXPECT_EQ(PostedAt(ent, &EV_FindTargets), game.time);
    // Runs the posted search for targets, which sets the direction; "lost" names no entity and
    // must not disturb the aim.
    Advance(16);
    vxForce_Field expected;
    expected.SetApplyType(FORCEFIELD_APPLY_VELOCITY);
    expected.SetDistances(0, 32);
    // From the field at (0, 0, 20) to the goal at (100, 0, 20) is (100, 0, 0), not scaled to unit
    // length.
    expected.SetUniform(vxVec3(100, 0, 0));
    expected.SetClipModel(new vxClipModel(ent->Field().GetClipModel()));
    EXPECT_EQ(Form(ent->Field()), Form(expected));
}

TEST_F(ForceFieldEntityTest, SaveRestoreSaveGivesTheSameBytes) {
    vxForceField* ent = SpawnField(Keys({{"explosion", "50"}, {"applyImpulse", "1"}, {"randomTorque", "3"}}));
    const std::vector<char> saved = SavedRecord(*ent);
    // This object is never spawned from keys, so its settings can come only from its constructor
    // and the record.
    vxForceField restored;
    RestoreRecord(restored, saved);
    EXPECT_EQ(SavedRecord(restored), saved);
    EXPECT_EQ(Form(restored.Field()), Form(ent->Field()));
}

}  // namespace
