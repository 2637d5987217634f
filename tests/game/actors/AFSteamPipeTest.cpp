// The steam pipe: the outlet body and its force of two draws of the game's generator, a force of
// steam without sideways push, the steam model's lookup by definition or by file, and a missing
// outlet body.
#include <gtest/gtest.h>

#include <vector>

#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "game/actors/AFSteamPipe.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"

namespace {

// Fixture for the steam pipe on a two-body ragdoll, where the tests find pelvis as body 0 and
// chest as body 1. A test spawns a pipe through SpawnPipe, runs frames on it and compares its
// force with draws made from a copy of the game's generator.
class AFSteamPipeTest : public AnimatedEntityTest {
protected:
    AFSteamPipeTest() {
        animDecls.DefineFigure("pipe", TwoBodyRagdollText("pipe", "figure"));
        game.clip.Init();
    }
    ~AFSteamPipeTest() override {
        // The entities go first, while the clip world started in the constructor is still there.
        // Shutting it down before them would leave the pipes' clip models without it.
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        game.clip.Shutdown();
    }

    vxAFEntity_SteamPipe* SpawnPipe(vxDict keys) {
        // A name in the test's keys wins and "pipe" is the fallback, so two pipes in one test can
        // be told apart. The model and figure keys are overwritten whatever the test passed.
        keys.Set("name", keys.GetString("name", "pipe"));
        keys.Set("model", "figure");
        keys.Set("articulatedFigure", "pipe");
        return Spawn<vxAFEntity_SteamPipe>(keys);
    }
    // The force the pipe last set, read back from the force's own record.
    static vxVec3 SteamForceOf(const vxAFEntity_SteamPipe* pipe) {
        std::vector<char> buffer(256);
        vxFile_Memory out("force", buffer.data(), static_cast<int>(buffer.size()));
        {
            vxSaveGame savefile(&out);
            savefile.WriteObjectTable();
            // The object table comes before the force in the buffer, so its end is noted and cut
            // off below. After that the force's own record begins at byte 0.
            const size_t start = out.Tell();
            pipe->Force().Save(&savefile);
            buffer.erase(buffer.begin(), buffer.begin() + static_cast<long>(start));
        }
        vxVec3 force;
        // The first three floats of the force's record are taken as its vector, so a new field
        // saved ahead of it would break this helper.
        memcpy(force.ToFloatPtr(), buffer.data(), sizeof(float) * 3);
        return force;
    }
};

TEST_F(AFSteamPipeTest, TheSteamJittersTheOutletByTwoDrawsAFrame) {
    vxAFEntity_SteamPipe* pipe = SpawnPipe(Keys({{"steamBody", "chest"}}));
    ASSERT_NE(pipe, nullptr);
    EXPECT_EQ(pipe->SteamBody(), 1);
    EXPECT_EQ(pipe->SteamForce(), 2000.0f);
    EXPECT_EQ(pipe->SteamUpForce(), 10.0f);
    EXPECT_EQ(pipe->PhysicsObject(), pipe->GetAFPhysics());
    EXPECT_TRUE(pipe->entityFlags.takedamage);
    EXPECT_NE(pipe->thinkFlags & THINK_LOGIC, 0);
    EXPECT_EQ(pipe->SteamModelDefHandle(), -1) << "no steam model";
    for (int frame = 0; frame < 3; frame++) {
        // A copy, so drawing from it leaves the game's generator where it was and the pipe's frame
        // gets the same two numbers. It is taken anew each pass because the frame has moved the
        // generator on.
        vxRandom draws = game.random;
        const float r1 = draws.CRandomFloat();
        const float r2 = draws.CRandomFloat();
        Frames(pipe, 1);
        // The first draw scales x and the second y, both by steamForce. The upward part is
        // steamUpForce, without any jitter.
        EXPECT_TRUE(SteamForceOf(pipe).Compare(vxVec3(r1 * 2000.0f, r2 * 2000.0f, 10.0f))) << frame;
    }
    // With steamForce 0 both draws are multiplied to zero, so the result needs no copy of the
    // generator.
    vxAFEntity_SteamPipe* still = SpawnPipe(Keys({{"name", "still"}, {"steamBody", "pelvis"}, {"steamForce", "0"}}));
    Frames(still, 1);
    EXPECT_EQ(still->SteamBody(), 0);
    EXPECT_TRUE(SteamForceOf(still).Compare(vxVec3(0, 0, 10))) << "straight up";
}

TEST_F(AFSteamPipeTest, TheSteamModelIsADefinitionUnlessItsNameHoldsADot) {
    vxAFEntity_SteamPipe* byDef = SpawnPipe(Keys({{"steamBody", "chest"}, {"model_steam", "figure"}}));
    ASSERT_GE(byDef->SteamModelDefHandle(), 0);
    EXPECT_EQ(byDef->SteamRenderEntity().hModel, models.models["models/figure.md5mesh"]);
    EXPECT_TRUE(byDef->SteamRenderEntity().origin.Compare(byDef->GetAFPhysics()->GetOrigin(1)));
    EXPECT_EQ(byDef->SteamRenderEntity().shaderParms[0], 1.0f);
    // Counting the calls made so far limits the search below to those of the next frame, leaving
    // out what spawning did.
    const size_t before = splatWorld.calls.size();
    Frames(byDef, 1);
    const std::string update = "update " + std::to_string(byDef->SteamModelDefHandle());
    EXPECT_NE(std::find(splatWorld.calls.begin() + static_cast<long>(before), splatWorld.calls.end(), update),
              splatWorld.calls.end())
        << "follows the outlet every frame";

    vxAFEntity_SteamPipe* byFile =
        SpawnPipe(Keys({{"name", "file"}, {"steamBody", "chest"}, {"model_steam", "models/figure.md5mesh"}}));
    EXPECT_EQ(byFile->SteamRenderEntity().hModel, models.models["models/figure.md5mesh"]);
    vxAFEntity_SteamPipe* none =
        SpawnPipe(Keys({{"name", "none"}, {"steamBody", "chest"}, {"model_steam", "models/none.obj"}}));
    EXPECT_GE(none->SteamModelDefHandle(), 0) << "added with zero bounds";
    EXPECT_EQ(none->SteamRenderEntity().hModel, nullptr);
    // Read before the removal, since the pipe can't be asked afterwards.
    const int handle = none->SteamModelDefHandle();
    game.RemoveEntity(none->entityNumber);
    EXPECT_EQ(splatWorld.calls.back(), "free " + std::to_string(handle));
}

TEST_F(AFSteamPipeTest, ARestoredPipeIsSetUpAgainFromItsKeys) {
    vxAFEntity_SteamPipe* pipe = SpawnPipe(Keys({{"steamBody", "chest"}, {"steamForce", "50"}}));
    const std::vector<char> bytes = SavedRecord(*pipe);
    // A pipe that was never spawned writes the same bytes, so neither the body nor the force of 50
    // is in the record.
    EXPECT_EQ(bytes, SavedRecord(vxAFEntity_SteamPipe())) << "nothing of its own is saved";
    // Changing the key between save and restore shows where the value comes from: chest would mean
    // the old state was kept, pelvis means the keys were read again.
    pipe->spawnArgs.Set("steamBody", "pelvis");
    RestoreRecord(*pipe, bytes);
    EXPECT_EQ(pipe->SteamBody(), 0) << "from the keys as they stand";
    EXPECT_EQ(pipe->SteamForce(), 50.0f);
    vxRandom draws = game.random;
    const float r1 = draws.CRandomFloat();
    const float r2 = draws.CRandomFloat();
    Frames(pipe, 1);
    EXPECT_TRUE(SteamForceOf(pipe).Compare(vxVec3(r1 * 50.0f, r2 * 50.0f, 10.0f))) << "the game's draws go on";
}

TEST_F(AFSteamPipeTest, AnOutletTheFigureLacksIsTheBodyLookupsError) {
    EXPECT_EQ(ErrorOf([&] {
                  SpawnPipe(Keys({{"steamBody", "nozzle"}}));
              }),
              "GetBodyId: no body with the name 'nozzle' is not part of the articulated figure.\n");
    // Without a steamBody key the lookup still runs, with an empty name, and fails in the same
    // way.
    EXPECT_EQ(ErrorOf([&] {
                  SpawnPipe(Keys({{"name", "bare"}}));
              }),
              "GetBodyId: no body with the name '' is not part of the articulated figure.\n");
}

}  // namespace
