// The figure editor's services of the game-edit interface: the test figure before the player
// (its keys, placement and physics), the refusals, and reloading figures by file name.
#include <gtest/gtest.h>

#include "core/math/Angles.h"
#include "game/GameEdit.h"
#include "game/actors/AFGibbable.h"
#include "game/physics/Physics_AF.h"
#include "tests/game/entities/AnimatedEntityTestSupport.h"

namespace {

class GameEditFigureTest : public AnimatedEntityTest {
protected:
    GameEditFigureTest() {
        animDecls.DefineFigure("ragdoll", TwoBodyRagdollText("ragdoll", "figure"));
        game.clip.Init();
    }
    ~GameEditFigureTest() override {
        game.localPlayer = nullptr;
        for (int i = 0; i < MAX_GENTITIES; i++) {
            if (game.entities[i]) {
                game.RemoveEntity(i);
            }
        }
        game.clip.Shutdown();
    }

    vxRecordingPlayer* LocalPlayer(const char* origin, float yaw) {
        vxRecordingPlayer* player = SpawnPlayer(Keys({{"name", "player1"}, {"origin", origin}}));
        player->viewAngles = vxAngles(0.0f, yaw, 0.0f);
        game.localPlayer = player;
        return player;
    }
    // The figure entity spawned last.
    vxAFEntity_Generic* LastFigure() const {
        vxAFEntity_Generic* found = nullptr;
        for (vxEntity* ent = game.spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
            if (ent->IsOfClass(vxAFEntity_Generic::Type)) {
                found = static_cast<vxAFEntity_Generic*>(ent);
            }
        }
        return found;
    }
};

TEST_F(GameEditFigureTest, TheTestFigureStandsBeforeThePlayerFacingItAndKeepsRunning) {
    vxRecordingPlayer* player = LocalPlayer("10 20 0", 0.0f);
    ASSERT_TRUE(gameEditLocal.SpawnArticulatedFigureEntity("ragdoll"));
    vxAFEntity_Generic* figure = LastFigure();
    ASSERT_NE(figure, nullptr);
    EXPECT_STREQ(figure->spawnArgs.GetString("angle"), "180.000000");
    EXPECT_STREQ(figure->spawnArgs.GetString("origin"), "90 20 1") << "80 ahead and 1 up";
    EXPECT_STREQ(figure->spawnArgs.GetString("spawnclass"), "vxAFEntity_Generic");
    EXPECT_STREQ(figure->spawnArgs.GetString("model"), "figure");
    EXPECT_STREQ(figure->spawnArgs.GetString("articulatedFigure"), "ragdoll");
    EXPECT_STREQ(figure->spawnArgs.GetString("nodrop"), "1");
    EXPECT_FALSE(figure->spawnArgs.FindKey("skin"));
    EXPECT_TRUE(figure->KeepsRunningPhysics());
    EXPECT_TRUE(figure->entityFlags.forcePhysicsUpdate);
    EXPECT_NE(figure->thinkFlags & THINK_LOGIC, 0);
    EXPECT_EQ(player->dragSupport.selected.GetEntity(), figure) << "selected in the dragger";

    // Looking along +y: 80 along +y, facing back at 270 degrees.
    player->viewAngles = vxAngles(0.0f, 90.0f, 0.0f);
    ASSERT_TRUE(gameEditLocal.SpawnArticulatedFigureEntity("ragdoll"));
    EXPECT_STREQ(LastFigure()->spawnArgs.GetString("angle"), "270.000000");
    EXPECT_STREQ(LastFigure()->spawnArgs.GetString("origin"), "10 100 1");
}

TEST_F(GameEditFigureTest, AFigureWithoutAModelTakesItsOwnNameAsTheModel) {
    std::string text = TwoBodyRagdollText("figure", "figure");
    text.replace(text.find("    model \"figure\"\n"), 19, "");
    animDecls.DefineFigure("figure", text);
    LocalPlayer("0 0 0", 0.0f);
    ASSERT_TRUE(gameEditLocal.SpawnArticulatedFigureEntity("figure"));
    EXPECT_STREQ(LastFigure()->spawnArgs.GetString("model"), "figure");
}

TEST_F(GameEditFigureTest, NoPlayerRefusedCheatsOrNoDeclarationSpawnNothing) {
    EXPECT_FALSE(gameEditLocal.SpawnArticulatedFigureEntity("ragdoll")) << "no local player";
    LocalPlayer("0 0 0", 0.0f);
    EXPECT_FALSE(gameEditLocal.SpawnArticulatedFigureEntity("missing")) << "no declaration";
    game.isMultiplayer = true;
    EXPECT_FALSE(gameEditLocal.SpawnArticulatedFigureEntity("ragdoll"));
    EXPECT_NE(game.printed.find("Not allowed in multiplayer."), std::string::npos);
    game.isMultiplayer = false;
    EXPECT_EQ(LastFigure(), nullptr);
}

TEST_F(GameEditFigureTest, ReloadingByFileNameLoadsTheFigureAgainAndPutsItToRest) {
    LocalPlayer("0 0 0", 0.0f);
    ASSERT_TRUE(gameEditLocal.SpawnArticulatedFigureEntity("ragdoll"));
    vxAFEntity_Generic* figure = LastFigure();
    figure->GetAFPhysics()->Activate();
    gameEditLocal.ReloadArticulatedFigures("other.af");
    EXPECT_FALSE(figure->GetAFPhysics()->IsAtRest()) << "another figure's file";
    gameEditLocal.ReloadArticulatedFigures("RAGDOLL.af");
    EXPECT_TRUE(figure->GetAFPhysics()->IsAtRest()) << "the name without its extension, case aside";
}

}  // namespace
