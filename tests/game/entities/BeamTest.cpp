// Beams (target matching, following, fades, snapshot, save) and text entities.
#include <gtest/gtest.h>

#include <cstring>

#include "game/SysCvar.h"
#include "game/entities/Beam.h"
#include "game/gamesys/Event.h"
#include "game/physics/Physics.h"
#include "tests/game/entities/MapEntityTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// Checks beams in pairs and then text entities that draw through the game double. SpawnPair puts
// "b" 100 units along x and aims "a" at it; the link is made in the 16 ms step that follows, not
// in the spawn. Tests then send events or call Think by hand and read the result from the render
// entity's shader parameters: colour in 0 to 3, end point in 8 to 10, width in 11.
class BeamTest : public MapEntityTest {
protected:
    float Parm(vxEntity* ent, int i) { return ent->GetRenderEntity()->shaderParms[i]; }
    // A beam from "a" at the origin to "b" further along x.
    void SpawnPair(vxDict aKeys = vxDict()) {
        b = Spawn<vxBeam>(Keys({{"name", "b"}, {"origin", "100 0 0"}}));
        aKeys.Set("name", "a");
        aKeys.Set("target", "b");
        a = Spawn<vxBeam>(aKeys);
        // A failed ASSERT leaves just this helper, not the test that called it.
        ASSERT_NE(a, nullptr);
        Advance(16);
    }
    vxBeam* a = nullptr;
    vxBeam* b = nullptr;
};

TEST_F(BeamTest, ABeamRendersToItsTargetAndFollowsIt) {
    SpawnPair(Keys({{"width", "6"}}));
    EXPECT_EQ(a->BeamTarget(), b);
    EXPECT_EQ(b->BeamMaster(), a);
    EXPECT_FALSE(a->IsHidden());
    EXPECT_TRUE(b->IsHidden()) << "a beam without targets stays hidden";
    EXPECT_EQ(Parm(a, 11), 6.0f);
    EXPECT_EQ(vxVec3(Parm(a, 8), Parm(a, 9), Parm(a, 10)), vxVec3(100, 0, 0));

    b->PlaceAt(vxVec3(50, 50, 0));
    // The target's own think carries its new place into the master's end point; "a" does not think
    // here.
    b->Think();
    EXPECT_EQ(vxVec3(Parm(a, 8), Parm(a, 9), Parm(a, 10)), vxVec3(50, 50, 0));

    game.RemoveEntity(b->entityNumber);
    a->Think();
    EXPECT_TRUE(a->IsHidden());
}

TEST_F(BeamTest, StartOffAndActivation) {
    SpawnPair(Keys({{"start_off", "1"}}));
    EXPECT_TRUE(a->IsHidden());
    // Activation toggles the beam: the first call shows it, the second hides it again. The cast
    // gives the null activator its entity type.
    a->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_FALSE(a->IsHidden());
    a->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr));
    EXPECT_TRUE(a->IsHidden());
}

TEST_F(BeamTest, TargetsWithoutABeamAreAGameError) {
    SpawnTest(Keys({{"name", "post"}}));
    vxBeam* beam = Spawn<vxBeam>(Keys({{"name", "lonely"}, {"target", "post"}}));
    // Targets are matched in the first frame after the spawn, so the error comes from Advance and
    // the spawn itself succeeds.
    EXPECT_EQ(ErrorOf([&] { Advance(16); }), "Could not find valid beam target for 'lonely'");
    EXPECT_TRUE(beam->IsHidden());
}

TEST_F(BeamTest, AFadeStepsTenThinksWithoutSnapping) {
    SpawnPair(Keys(
        {{"fadeTime", "160"}, {"shaderParm0", "1"}, {"shaderParm1", "1"}, {"shaderParm2", "1"}, {"shaderParm3", "1"}}));
    a->ProcessEventNow(&EV_FadeOutBeam);
    EXPECT_EQ(a->FadeEndTime(), game.time + 160);
    EXPECT_TRUE(a->thinkFlags & THINK_LOGIC);
    // Ten steps of 16 ms make up the 160 ms fade from 1 towards 0, so the third think gives 0.7
    // and the ninth 0.1. At the tenth the clock equals the end time and the colour stays at 0.1
    // instead of dropping to 0; after one more think the end time is cleared and thinking has
    // stopped.
    for (int i = 1; i <= 10; i++) {
        game.time += 16;
        a->Think();
        if (i < 10) {
            EXPECT_NEAR(Parm(a, 0), 1.0f - 0.1f * i, 1e-5f) << i;
        }
    }
    EXPECT_NEAR(Parm(a, 3), 0.1f, 1e-5f) << "the tenth think ends the fade: no snapping";
    game.time += 16;
    a->Think();
    EXPECT_EQ(a->FadeEndTime(), 0);
    EXPECT_FALSE(a->thinkFlags & THINK_LOGIC);
    EXPECT_NEAR(Parm(a, 3), 0.1f, 1e-5f);
}

TEST_F(BeamTest, ANoTimeFadeSetsTheEndColourAtOnce) {
    SpawnPair(Keys({{"end_color", "0.5 0.25 0 1"}}));
    // Without "fadeTime" there is nothing to step through, so no think is needed.
    a->ProcessEventNow(&EV_FadeOutBeam);
    EXPECT_EQ(vxVec4(Parm(a, 0), Parm(a, 1), Parm(a, 2), Parm(a, 3)), vxVec4(0.5f, 0.25f, 0, 1));
    EXPECT_EQ(a->FadeEndTime(), 0);
}

TEST_F(BeamTest, RemoveAfterFadeRemovesTheBeam) {
    SpawnPair(Keys({{"fadeTime", "32"}, {"removeAfterFade", "1"}}));
    a->ProcessEventNow(&EV_FadeOutBeam);
    const int number = a->entityNumber;
    // The thinks fall at 16, 32 and 48 ms, past the 32 ms fade. The beam must outlive this loop,
    // which still uses it; Advance then serves the removal.
    for (int i = 0; i < 3; i++) {
        game.time += 16;
        a->Think();
    }
    Advance(16);
    EXPECT_EQ(game.entities[number], nullptr);
}

TEST_F(BeamTest, SnapshotEndsWithTheRawEndPointAndSaveRoundTrips) {
    SpawnPair();
    const vxSnapshotBits snapshot(*a);
    // Changed after the snapshot was taken, so the 100 read by the client can only come from the
    // snapshot's bits.
    a->SetShaderParm(8, 0.0f);
    vxBeam* client = Spawn<vxBeam>(Keys({}));
    snapshot.ReadInto(*client);
    EXPECT_EQ(vxVec3(Parm(client, 8), Parm(client, 9), Parm(client, 10)), vxVec3(100, 0, 0));

    // The end point's bits are the snapshot's last 96.
    snapshot.msg.BeginReading();
    // Skips in pieces of at most 16 bits; 40 bits would go as 16, 16 and 8. What remains is three
    // 32-bit floats.
    for (int left = snapshot.Bits() - 96; left > 0; left -= 16) {
        snapshot.msg.ReadBits(left < 16 ? left : 16);
    }
    const float x = 100.0f;
    int bits;
    // Copies the float's bit pattern, so the comparison shows that x was written raw, without
    // rounding.
    memcpy(&bits, &x, sizeof(bits));
    EXPECT_EQ(snapshot.msg.ReadBits(32), bits);

    const std::vector<char> saved = SavedRecord(*a);
    vxBeam restored;
    RestoreRecord(restored, saved);
    EXPECT_EQ(restored.BeamTarget(), b);
    EXPECT_EQ(SavedRecord(restored), saved);
}

class TextEntityTest : public MapEntityTest {};

TEST_F(TextEntityTest, DrawsOnlyInDeveloperModeOrWhenForced) {
    SpawnTest(Keys({{"name", "goal"}, {"origin", "0 10 0"}}));
    vxTextEntity* quiet = Spawn<vxTextEntity>(Keys({{"text", "hello"}}));
    EXPECT_FALSE(quiet->thinkFlags & THINK_LOGIC);
    vxTextEntity* loud = Spawn<vxTextEntity>(Keys({{"text", "hello"}, {"force", "1"}, {"target", "goal"}}));
    Advance(16);
    // Drops what the spawns and the frame above drew, leaving the calls of the two thinks below.
    game.worldCalls.clear();
    quiet->Think();
    EXPECT_TRUE(game.worldCalls.empty());
    loud->Think();
    ASSERT_EQ(game.worldCalls.size(), 2u);
    // A search from the back limited to position 0 matches just a prefix.
    EXPECT_EQ(game.worldCalls[0].rfind("text hello at ", 0), 0u) << game.worldCalls[0];
    EXPECT_NE(game.worldCalls[0].find(" align 1 0"), std::string::npos) << game.worldCalls[0];
    EXPECT_EQ(game.worldCalls[1], "arrow 0 0 1 1 0 0 0 0 10 0 1 0") << "blue, to the target, size 1, one frame";
}

TEST_F(BeamTest, ABeamWithAMasterSpawnsNoOther) {
    SpawnPair();
    // SpawnPair already made "a" the master of "b", so the call warns and returns null instead of
    // adding a second.
    EXPECT_EQ(b->SpawnMaster(vxVec3(0, 0, 0)), nullptr);
    EXPECT_EQ(game.warnings, (Calls{"This beam already has a master!"}));
}

}  // namespace
