// The render entity against a recording render world: presentation once per change, hiding,
// the "shader_post" copy, shader parms, the passable contents, overlays, the camera view and the
// render areas.
#include <gtest/gtest.h>

#include "core/math/Angles.h"
#include "game/physics/Physics.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// Drives a spawned entity through presentation and compares the calls that reach a recording
// render world, written as a verb and a handle. Changes made to the entity only mark it, and
// Present turns them into an add, update or free, while some calls free the entries at once.
// Handles count up from 1 and are not given out again in these tests, so the call list also shows
// whether an entry was kept or replaced. Most tests start from the same crate with a few keys
// added.
class EntityRenderTest : public EntityTest {
protected:
    EntityRenderTest() { AddModel("models/crate", vxVec3(-8, -8, 0), vxVec3(8, 8, 16)); }
    // The keys are taken by value, so adding the model and size leaves the caller's dictionary
    // alone. Those two keys override any the caller passes.
    vxSpawnTestEntity* Crate(vxDict keys = vxDict()) {
        keys.Set("model", "models/crate");
        keys.Set("size", "16 16 16");
        return SpawnTest(keys);
    }
};

TEST_F(EntityRenderTest, TwoChangesInAFrameGiveOneUpdate) {
    vxSpawnTestEntity* ent = Crate();
    ent->Present();
    ent->SetColor(1, 0, 0);
    ent->SetColor(0, 1, 0);
    ent->Present();
    ent->Present();  // nothing changed since
    // The first Present adds, the two colour changes share one update and the last Present adds
    // nothing. Green is 1 in the record because the second colour replaced the first.
    EXPECT_EQ(renderWorld.calls, (Calls{"add 1", "update 1"}));
    EXPECT_EQ(renderWorld.records[1].shaderParms[1], 1.0f);
    EXPECT_EQ(renderWorld.records[1].entityNum, ent->entityNumber);
}

TEST_F(EntityRenderTest, APredictedRerunPresentsNothing) {
    vxSpawnTestEntity* ent = Crate();
    game.isNewFrame = false;
    ent->Present();
    EXPECT_TRUE(renderWorld.calls.empty());
    // The flag must stay set when nothing is presented, or the change would be lost to the next
    // new frame.
    EXPECT_NE(ent->thinkFlags & THINK_PRESENT, 0);
}

TEST_F(EntityRenderTest, HiddenIsFreedAndComesBackWithANewHandle) {
    vxSpawnTestEntity* ent = Crate();
    ent->Present();
    ent->Hide();
    ent->Present();
    // After the free the handle is -1, which tells Present to add a new entry later instead of
    // updating one that is gone.
    EXPECT_EQ(ent->ModelHandle(), -1);
    ent->Show();
    ent->Present();
    EXPECT_EQ(renderWorld.calls, (Calls{"add 1", "free 1", "add 2"}));
    EXPECT_EQ(ent->ModelHandle(), 2);
}

TEST_F(EntityRenderTest, AHideKeyHidesAtTheNextEventService) {
    vxSpawnTestEntity* ent = Crate(Keys({{"hide", "1"}}));
    EXPECT_TRUE(ent->IsHidden());
    ent->Present();
    EXPECT_TRUE(renderWorld.calls.empty());
}

TEST_F(EntityRenderTest, APostShaderAddsASecondEntryThatHideFrees) {
    vxSpawnTestEntity* ent = Crate(Keys({{"shader_post", "textures/glow"}}));
    ent->Present();
    EXPECT_EQ(renderWorld.calls, (Calls{"add 1", "add 2"}));
    EXPECT_EQ(renderWorld.records[2].customShader, game.Material("textures/glow"));
    // Only the second entry carries the post shader; the first keeps the model's own look.
    EXPECT_EQ(renderWorld.records[1].customShader, nullptr);
    ent->Hide();
    // Both entries go during Hide itself, with no Present in between.
    EXPECT_EQ(renderWorld.calls, (Calls{"add 1", "add 2", "free 1", "free 2"}));
    EXPECT_EQ(ent->PostHandle(), -1);
}

TEST_F(EntityRenderTest, ShaderParmIndices) {
    vxSpawnTestEntity* ent = Crate();
    ent->SetShaderParm(11, 0.5f);
    EXPECT_EQ(ent->Render().shaderParms[11], 0.5f);
    // Indices 0 to 11 are valid, so 12 and -1 lie just outside either end. The warnings are
    // cleared on each pass so that the count belongs to one index.
    for (int bad : {12, -1}) {
        game.warnings.clear();
        ent->SetShaderParm(bad, 9.0f);
        ASSERT_EQ(game.warnings.size(), 1u);
        EXPECT_EQ(game.warnings[0], "shader parm index (" + std::to_string(bad) + ") out of range");
    }
}

TEST_F(EntityRenderTest, PassablePlatformContents) {
    const struct {
        const char* monsterPass;
        int hidden;
        int shown;
    } cases[] = {{"0", 0x70, 0x78}, {"1", 0x60, 0x68}};
    for (const auto& c : cases) {
        vxSpawnTestEntity* ent = Crate(Keys({{"jpt_monster_pass", c.monsterPass}}));
        ent->Present();
        ent->HidePassable();
        EXPECT_EQ(ent->PhysicsObject()->GetContents(), c.hidden);
        EXPECT_EQ(ent->ModelHandle(), -1);
        // HidePassable frees the model without marking the entity hidden, which is why the next
        // Present brings it back.
        EXPECT_FALSE(ent->IsHidden());
        ent->Present();  // the model comes back
        EXPECT_NE(ent->ModelHandle(), -1);
        ent->ShowPassable();
        EXPECT_EQ(ent->PhysicsObject()->GetContents(), c.shown);
        game.RemoveEntity(ent->entityNumber);
    }
}

TEST_F(EntityRenderTest, OverlaysNeedAHandleAndACachedModel) {
    vxSpawnTestEntity* ent = Crate();
    // The seed is read after spawning, so any difference later comes from the overlays alone.
    const int seed = game.random.GetSeed();
    ent->ProjectOverlay(vxVec3(0, 0, 8), vxVec3(1, 0, 0), 16.0f, "textures/scorch");
    EXPECT_TRUE(renderWorld.calls.empty());
    ent->Present();
    ent->ProjectOverlay(vxVec3(0, 0, 8), vxVec3(1, 0, 0), 16.0f, "textures/scorch");
    EXPECT_EQ(renderWorld.calls, (Calls{"add 1"}));  // a static model takes none
    // A refused overlay must not draw a random number, or it would shift the sequence for
    // everything that draws after it.
    EXPECT_EQ(game.random.GetSeed(), seed);

    static_cast<vxBoxModel*>(models.models["models/crate"])->kind = DM_CACHED;
    ent->ProjectOverlay(vxVec3(0, 0, 8), vxVec3(1, 0, 0), 16.0f, "textures/scorch");
    EXPECT_EQ(renderWorld.calls, (Calls{"add 1", "overlay 1"}));
    // A second generator starts from the same seed and advances once. Equal seeds then prove a
    // single draw, whatever the angle came out as.
    vxRandom oneDraw(seed);
    oneDraw.RandomInt();
    EXPECT_EQ(game.random.GetSeed(), oneDraw.GetSeed());  // the angle is one draw of the game's
}

TEST_F(EntityRenderTest, TheCameraViewLooksFromThePhysics) {
    vxSpawnTestEntity* cam = Crate(Keys({{"origin", "10 20 30"}, {"angle", "90"}}));
    game.globalShaderParms[3] = 0.25f;
    game.time = 5000;
    const renderView_t* view = cam->GetRenderView();
    EXPECT_TRUE(view->viewOrigin.Compare(vxVec3(10, 20, 30)));
    // The axis is compared with a tolerance, since a turn of 90 degrees built from float sines and
    // cosines is not exact.
    EXPECT_TRUE(view->viewAxis.Compare(vxAngles(0, 90, 0).ToMat3(), 1e-5f));
    EXPECT_EQ(view->fov_x, 120.0f);
    EXPECT_EQ(view->fov_y, 120.0f);
    EXPECT_EQ(view->shaderParms[3], 0.25f);
    EXPECT_EQ(view->time, 5000);
    EXPECT_EQ(cam->GetRenderView(), view);  // kept
}

TEST_F(EntityRenderTest, MoreThanFourAreasKeepTheBoxAroundTheCentre) {
    renderWorld.areasOf = [](const vxBounds& b) {
        // The entity's own bounds touch six areas, the 128-unit box three.
        if (b[1].x - b[0].x > 128.5f) {
            return std::vector<int>{1, 2, 3, 4, 5, 6};
        }
        return std::vector<int>{7, 8, 9};
    };
    AddModel("models/hall", vxVec3(-500, -10, 0), vxVec3(500, 10, 10));
    vxSpawnTestEntity* ent = SpawnTest(Keys({{"model", "models/hall"}, {"origin", "100 0 0"}}));
    // Queries made while spawning are dropped, so that index 1 below is the second query of this
    // count.
    renderWorld.areaQueries.clear();
    EXPECT_EQ(ent->NumPVSAreas(), 3);
    EXPECT_EQ(std::vector<int>(ent->Areas(), ent->Areas() + 4), (std::vector<int>{7, 8, 9, 0}));
    ASSERT_EQ(renderWorld.areaQueries.size(), 2u);
    // The bounds at x = 100 have their centre at (100, 0, 5), and 64 units to each side give (36,
    // -64, -59) and (164, 64, 69).
    EXPECT_TRUE(renderWorld.areaQueries[1][0].Compare(vxVec3(36, -64, -59)));
    EXPECT_TRUE(renderWorld.areaQueries[1][1].Compare(vxVec3(164, 64, 69)));

    // Five areas from the box as well: the first four are kept.
    renderWorld.areasOf = [](const vxBounds&) { return std::vector<int>{1, 2, 3, 4, 5}; };
    // The stored areas are dropped so that the next count asks the render world again, now with
    // the new answers.
    ent->ClearPVSAreas();
    EXPECT_EQ(ent->NumPVSAreas(), 4);
    EXPECT_EQ(std::vector<int>(ent->Areas(), ent->Areas() + 4), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(EntityRenderTest, TheModelCallbackWarnsForAMissingEntity) {
    renderEntity_t re = {};
    re.entityNum = 77;
    EXPECT_FALSE(vxEntity::ModelCallback(&re, nullptr));
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "vxEntity::ModelCallback: callback with NULL game entity");
}

TEST_F(EntityRenderTest, SetModelTakesTheBoundsOrZero) {
    vxSpawnTestEntity* ent = Crate();
    ent->Present();
    ent->SetModel("models/missing");
    EXPECT_EQ(ent->Render().hModel, nullptr);
    EXPECT_EQ(ent->Render().bounds, bounds_zero);
    // The old entry is freed by SetModel itself, before any Present, and the zero bounds leave
    // nothing of the crate's size behind.
    EXPECT_EQ(renderWorld.calls, (Calls{"add 1", "free 1"}));
    ent->Present();
    EXPECT_EQ(renderWorld.calls.size(), 2u);  // nothing to draw
}

}  // namespace
