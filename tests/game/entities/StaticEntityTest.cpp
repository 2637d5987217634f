// Static entities (contents, visibility by activation, fades, snapshot), func emitters, splats
// and smoke emitters.
#include <gtest/gtest.h>

#include <cstring>

#include "game/entities/StaticEntity.h"
#include "game/entities/WorldSpawn.h"
#include "game/gamesys/Event.h"
#include "game/physics/Physics.h"
#include "tests/game/entities/MapEntityTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// Gives the float's exact bit pattern, for comparison with raw bits read from a snapshot. Copying
// the bytes is well defined, where reading the float through an integer pointer is not.
uint32_t Bits(float f) {
    uint32_t bits;
    memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// Shared by the static, emitter, splat and smoke tests, which all activate entities and read their
// shader parameters.
class StaticEntityTest : public MapEntityTest {
protected:
    // Contents need a clip model: every static here has a box.
    vxStaticEntity* SpawnStatic(vxDict keys) {
        keys.Set("size", "16 16 16");
        return Spawn<vxStaticEntity>(keys);
    }
    void Activate(vxEntity* ent) { ent->ProcessEventNow1(&EV_Activate, static_cast<vxEntity*>(nullptr)); }
    // The parameters checked below are 4, a time offset in seconds; 5 and 7, which flip with
    // activation; and 8, which is zero while an emitter runs.
    float Parm(vxEntity* ent, int i) { return ent->GetRenderEntity()->shaderParms[i]; }
};

TEST_F(StaticEntityTest, ContentsFromTheKeys) {
    const struct {
        std::vector<std::pair<const char*, const char*>> keys;
        int contents;
    } cases[] = {
        {{}, 0},
        {{{"solid", "1"}}, 1},
        {{{"solid", "1"}, {"hide", "1"}}, 0},
        {{{"platform", "1"}}, 0x78},
        {{{"platform", "1"}, {"jpt_monster_pass", "1"}}, 0x68},
        {{{"solid", "1"}, {"inline", "1"}}, 0},
    };
    // Hide and inline each cancel the contents that solid alone would give. For a platform,
    // jpt_monster_pass clears one bit: 0x78 without 0x10 is 0x68.
    for (const auto& c : cases) {
        vxDict keys;
        for (const auto& kv : c.keys) {
            keys.Set(kv.first, kv.second);
        }
        // The trace names the first key of the case. The empty case has no key 0 to ask for, hence
        // the count check.
        SCOPED_TRACE(keys.GetNumKeyVals() ? keys.GetKeyVal(0)->GetKey().c_str() : "none");
        vxStaticEntity* ent = SpawnStatic(keys);
        ASSERT_NE(ent, nullptr);
        EXPECT_EQ(ent->PhysicsObject()->GetContents(), c.contents);
    }
}

TEST_F(StaticEntityTest, HiddenSolidBecomesSolidWhenShown) {
    vxStaticEntity* ent = SpawnStatic(Keys({{"solid", "1"}, {"hide", "1"}}));
    ent->Hide();
    EXPECT_EQ(ent->PhysicsObject()->GetContents(), 0);
    // The spawn left the contents at 0 because of the hide key, so Show cannot simply bring back
    // the spawned value: it has to give the contents that the solid key asks for.
    ent->Show();
    EXPECT_EQ(ent->PhysicsObject()->GetContents(), 1);
}

TEST_F(StaticEntityTest, TheHideKeysPresenceMakesActivationToggleVisibility) {
    const struct {
        const char* extraKey;
        bool toggles;
    } cases[] = {{"hide", true}, {"platform", false}, {"solid", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extraKey);
        // The value is "0" on purpose: having the key is enough to make activation toggle
        // visibility.
        vxDict keys = Keys({{"hide", "0"}});
        // The "hide" row tests that key alone, so its "0" must not be overwritten with "1".
        if (strcmp(c.extraKey, "hide") != 0) {
            keys.Set(c.extraKey, "1");
        }
        vxStaticEntity* ent = SpawnStatic(keys);
        Activate(ent);
        // A platform keeps its visibility although the hide key is present; the solid key makes no
        // such exception.
        EXPECT_EQ(ent->IsHidden(), c.toggles);
        EXPECT_TRUE(ent->Activated());
        // Activation stores minus the game time in seconds: -1000 / 1000 = -1.
        EXPECT_FLOAT_EQ(Parm(ent, 4), -1.0f) << "game time 1000 ms";
        EXPECT_EQ(Parm(ent, 5), 1.0f);
        EXPECT_EQ(Parm(ent, 7), 1.0f);
        Activate(ent);
        // True in all rows: the toggling ones are shown again, and the platform was not hidden in
        // the first place. Parameters 5 and 7 flip back in every row.
        EXPECT_FALSE(ent->IsHidden());
        EXPECT_EQ(Parm(ent, 5), 0.0f);
        EXPECT_EQ(Parm(ent, 7), 0.0f);
    }
}

TEST_F(StaticEntityTest, TheWorldCanInlineEveryStatic) {
    vxWorldspawn* world = static_cast<vxWorldspawn*>(SpawnClass("vxWorldspawn", Keys({{"inlineAllStatics", "1"}})));
    ASSERT_NE(world, nullptr);
    // The static looks at the game's current world when it spawns, so the world has to be in place
    // first.
    game.world = world;
    vxStaticEntity* ent = SpawnStatic(Keys({{"solid", "1"}}));
    // The static has no inline key of its own; the world's key alone hides it and takes away its
    // solid contents.
    EXPECT_TRUE(ent->IsHidden());
    EXPECT_EQ(ent->PhysicsObject()->GetContents(), 0);
    // Cleared so that the pointer does not outlast this test's use of the world.
    game.world = nullptr;
}

TEST_F(StaticEntityTest, ParticleModelsGetATimeOffsetFromOneDraw) {
    game.random.SetSeed(5);
    // A twin generator with the same seed gives the number the spawn is expected to draw.
    vxRandom expected(5);
    vxStaticEntity* ent = Spawn<vxStaticEntity>(Keys({{"model", "smoke.prt"}}));
    // The remainder lies between 0 and 32766, which a float holds exactly, so plain equality
    // works.
    EXPECT_EQ(Parm(ent, 4), static_cast<float>(expected.RandomInt() % 32767));
    vxStaticEntity* plain = Spawn<vxStaticEntity>(Keys({{"model", "crate.PRT"}}));
    EXPECT_EQ(Parm(plain, 4), 0.0f) << "the match is case-sensitive";
}

TEST_F(StaticEntityTest, AFadeIsLinearAndEndsTheThinking) {
    vxStaticEntity* ent = Spawn<vxStaticEntity>(Keys({{"runGui", "1"}}));
    // The fade runs from white to red over 2 s. After 1 s green and blue are halfway, 1 - 0.5 =
    // 0.5; after 2 s they reach 0.
    ent->Fade(vxVec4(1, 0, 0, 1), 2.0f);
    Advance(1000);
    ent->Think();
    vxVec4 color;
    ent->GetColorVec4(color);
    EXPECT_EQ(color, vxVec4(1, 0.5f, 0.5f, 1));
    Advance(1000);
    ent->Think();
    ent->GetColorVec4(color);
    EXPECT_EQ(color, vxVec4(1, 0, 0, 1));
    EXPECT_FALSE(ent->thinkFlags & THINK_LOGIC) << "even with runGui";
}

TEST_F(StaticEntityTest, TheSnapshotEndsWithTheHiddenBit) {
    vxStaticEntity* ent = SpawnStatic(Keys({{"hide", "1"}}));
    ent->Hide();
    // Written by a second static without the hide key, for comparison in size and for showing the
    // client again below.
    const vxSnapshotBits visible(*SpawnStatic(Keys({})));
    const vxSnapshotBits hidden(*ent);
    ASSERT_EQ(hidden.Bits(), visible.Bits());
    hidden.msg.BeginReading();
    // Skips all but the last bit, in reads of at most 16. With 40 bits, for example, 39 are
    // skipped as 16, 16 and 7, and the next read gives the final one.
    for (int left = hidden.Bits() - 1; left > 0; left -= 16) {
        hidden.msg.ReadBits(left < 16 ? left : 16);
    }
    EXPECT_EQ(hidden.msg.ReadBits(1), 1);

    vxStaticEntity* client = SpawnStatic(Keys({{"solid", "1"}}));
    // The hidden bit has to act like Hide and Show on the client: its solid contents go to 0 here
    // and come back to 1 with the visible snapshot.
    hidden.ReadInto(*client);
    EXPECT_TRUE(client->IsHidden());
    EXPECT_EQ(client->PhysicsObject()->GetContents(), 0);
    visible.ReadInto(*client);
    EXPECT_FALSE(client->IsHidden());
    EXPECT_EQ(client->PhysicsObject()->GetContents(), 1);
}

TEST_F(StaticEntityTest, SaveRestoreSaveGivesTheSameBytes) {
    vxStaticEntity* ent = Spawn<vxStaticEntity>(Keys({{"runGui", "1"}}));
    Activate(ent);
    // Saved with the activation done and a fade in progress, so the record carries more than spawn
    // defaults.
    ent->Fade(vxVec4(0, 1, 0, 0.5f), 3.0f);
    const std::vector<char> saved = SavedRecord(*ent);
    vxStaticEntity restored;
    RestoreRecord(restored, saved);
    EXPECT_TRUE(restored.Activated());
    EXPECT_EQ(SavedRecord(restored), saved);
}

class FuncEmitterTest : public StaticEntityTest {};

TEST_F(FuncEmitterTest, StartOffThenActivationStartsAndStops) {
    vxFuncEmitter* emitter = Spawn<vxFuncEmitter>(Keys({{"start_off", "1"}}));
    EXPECT_TRUE(emitter->EmitterOff());
    // Parameter 8 is set to a tiny value instead of 0, because 0 stands for an emitter that is
    // running.
    EXPECT_EQ(Parm(emitter, 8), 0.001f);
    Advance(500);
    Activate(emitter);
    EXPECT_FALSE(emitter->EmitterOff());
    EXPECT_EQ(Parm(emitter, 8), 0.0f);
    // The clock starts at 1000 ms, so after 500 more the offset is -1500 / 1000 = -1.5.
    EXPECT_FLOAT_EQ(Parm(emitter, 4), -1.5f);
    Advance(500);
    Activate(emitter);
    EXPECT_TRUE(emitter->EmitterOff());
    // Stopping stores the time itself, with no minus sign: 1000 + 500 + 500 = 2000 ms is 2.0.
    EXPECT_FLOAT_EQ(Parm(emitter, 8), 2.0f) << "stopped at that moment";
}

TEST_F(FuncEmitterTest, CycleTriggerRestartsInsteadOfStopping) {
    vxFuncEmitter* emitter = Spawn<vxFuncEmitter>(Keys({{"cycleTrigger", "1"}}));
    Advance(1000);
    // With cycleTrigger a running emitter is restarted: the offset moves to -(1000 + 1000) / 1000
    // = -2, and parameter 8 stays 0.
    Activate(emitter);
    EXPECT_FALSE(emitter->EmitterOff());
    EXPECT_FLOAT_EQ(Parm(emitter, 4), -2.0f);
    EXPECT_EQ(Parm(emitter, 8), 0.0f);
}

TEST_F(FuncEmitterTest, TheSnapshotIsOneBitAndTwoRawFloats) {
    vxFuncEmitter* emitter = Spawn<vxFuncEmitter>(Keys({{"start_off", "1"}}));
    emitter->SetShaderParm(4, -2.5f);
    const vxSnapshotBits snapshot(*emitter);
    // 1 + 32 + 32 bits: the off bit, then parameter 8, then parameter 4. Reader and writer must
    // keep this order.
    ASSERT_EQ(snapshot.Bits(), 65);
    snapshot.msg.BeginReading();
    EXPECT_EQ(snapshot.msg.ReadBits(1), 1);
    EXPECT_EQ(static_cast<uint32_t>(snapshot.msg.ReadBits(32)), Bits(0.001f));
    // The cast matters here: the sign bit of -2.5 is set, and the comparison is between unsigned
    // patterns.
    EXPECT_EQ(static_cast<uint32_t>(snapshot.msg.ReadBits(32)), Bits(-2.5f));

    // The client starts out running, so all three values checked below must have come from the
    // snapshot.
    vxFuncEmitter* client = Spawn<vxFuncEmitter>(Keys({}));
    snapshot.ReadInto(*client);
    EXPECT_TRUE(client->EmitterOff());
    EXPECT_EQ(Parm(client, 8), 0.001f);
    EXPECT_EQ(Parm(client, 4), -2.5f);
}

TEST_F(FuncEmitterTest, ASplatWithoutMaterialsStillPlaysItsSound) {
    decls.FindSoundShader("splat", true);
    vxFuncSplat* splat = Spawn<vxFuncSplat>(Keys({{"splatCount", "3"}, {"snd_splat", "splat"}, {"splatDelay", "0.5"}}));
    ASSERT_NE(splat, nullptr);
    Activate(splat);
    EXPECT_TRUE(splat->EmitterOff()) << "the emitter's own activation ran";
    // The splat is posted, not done at once: a splatDelay of 0.5 s is due 500 ms from now.
    EXPECT_EQ(PostedAt(splat, &EV_Splat), game.time + 500);
    // Drops what the spawn and the activation logged, leaving the sound of the delayed splat.
    sounds.calls.clear();
    Advance(500);
    EXPECT_EQ(sounds.calls, (Calls{"start 0"}));
    EXPECT_TRUE(renderWorld.calls.empty() || renderWorld.calls.back().find("decal") == std::string::npos);
}

class FuncSmokeTest : public StaticEntityTest {};

TEST_F(FuncSmokeTest, WithoutADeclarationItStaysIdle) {
    vxFuncSmoke* smoke = Spawn<vxFuncSmoke>(Keys({}));
    EXPECT_EQ(smoke->SmokeStartTime(), 0);
    EXPECT_FALSE(smoke->RestartSmoke());
    EXPECT_FALSE(smoke->thinkFlags & THINK_PARTICLES);
    EXPECT_EQ(smoke->PhysicsObject()->GetContents(), 0);
}

TEST_F(FuncSmokeTest, ActivationWhileEmittingTogglesTheRestart) {
    vxFuncSmoke* smoke = Spawn<vxFuncSmoke>(Keys({{"start_off", "1"}}));
    Advance(100);
    // The first activation turns on particle thinking and sets the start time to now, 100 ms after
    // the spawn.
    Activate(smoke);
    EXPECT_TRUE(smoke->thinkFlags & THINK_PARTICLES);
    EXPECT_TRUE(smoke->RestartSmoke());
    EXPECT_EQ(smoke->SmokeStartTime(), game.time);
    Activate(smoke);
    EXPECT_FALSE(smoke->RestartSmoke()) << "the puff ends without restarting";
    Activate(smoke);
    EXPECT_TRUE(smoke->RestartSmoke()) << "restarting resumes";
    // The record has the same size for an activated smoke and a fresh one, so its layout does not
    // depend on the state.
    EXPECT_EQ(SavedRecord(*smoke).size(), SavedRecord(*Spawn<vxFuncSmoke>(Keys({}))).size());
}

}  // namespace
