// What a network client runs for every player: the prediction think with its gates, the
// smoothing of other players' views and the lag that holds a player still, and the head icon
// drawn over other players only, with one render entity per change of its kind.
#include <gtest/gtest.h>

#include "tests/game/player/PlayerTicTestSupport.h"
#include "tests/support/ModelManagerDouble.h"
#include "tests/support/RenderWorldDouble.h"

namespace {

class PlayerClientThinkTest : public PlayerTicTest {
protected:
    PlayerClientThinkTest() {
        other = NewPlayer(1, vxVec3(260, 352, 0.1f));
        game.isMultiplayer = true;
        game.isClient = true;
        game.isNewFrame = true;
        game.localPlayer = player;
        sprite.name = "_sprite";
        models.models["_sprite"] = &sprite;
    }

    void ClientTic(vxPlayer* p, const vxUsercmd& cmd) {
        game.time += 16;
        game.frameNum++;
        game.clientUserCmds[p->entityNumber] = cmd;
        p->ClientThink();
    }

    vxPlayer* other = nullptr;
    vxEntityDefRecordingWorld world;
    vxModelDouble sprite;
    vxModelManagerDouble models;
    vxScopedGlobal<vxRenderModelManager> modelsSwap{renderModelManager, &models};
    vxScopedGlobal<vxRenderWorld> worldSwap{gameRenderWorld, &world};
};

TEST_F(PlayerClientThinkTest, OtherPlayersLoseTheAttackButtonAndTheLocalPlayerKeepsIt) {
    ClientTic(other, Cmd(0, 0, 0, UCB_ATTACK | UCB_RUN));
    EXPECT_EQ(other->userCmd.buttons, UCB_RUN);
    ClientTic(player, Cmd(0, 0, 0, UCB_ATTACK | UCB_RUN));
    EXPECT_EQ(player->userCmd.buttons, UCB_ATTACK | UCB_RUN);
    // The button mask still holds what was pressed before.
    other->buttonMask = UCB_RUN;
    ClientTic(other, Cmd(0, 0, 0, UCB_RUN));
    EXPECT_EQ(other->userCmd.buttons, 0);
}

TEST_F(PlayerClientThinkTest, ALaggedPlayerStaysWhereItsSnapshotPutIt) {
    other->physics.SetLinearVelocity(vxVec3(0, 200, 300));
    other->isLagged = true;
    const vxVec3 before = other->physics.GetOrigin();
    ClientTic(other, Cmd(127));
    EXPECT_TRUE(other->physics.GetOrigin() == before);
    other->isLagged = false;
    ClientTic(other, Cmd(127));
    EXPECT_FALSE(other->physics.GetOrigin() == before) << "an unlagged player moves";
}

TEST_F(PlayerClientThinkTest, OtherPlayersViewsEaseAndLargeTurnsAreTakenAtOnce) {
    game.clientSmoothing = 0.5f;
    other->smoothedFrame = 0;
    other->smoothedAngles = vxAngles(0, 10, 0);
    other->viewAngles = vxAngles(0, 30, 0);
    other->SmoothOtherPlayersView(false);
    EXPECT_FLOAT_EQ(other->viewAngles.yaw, 20.0f);
    EXPECT_FLOAT_EQ(other->smoothedAngles.yaw, 20.0f);
    // Across the ±180 seam the short way round counts.
    other->smoothedAngles = vxAngles(0, 170, 0);
    other->viewAngles = vxAngles(0, -170, 0);
    other->SmoothOtherPlayersView(false);
    EXPECT_FLOAT_EQ(vxMath::Fabs(other->viewAngles.yaw), 180.0f);
    other->smoothedAngles = vxAngles(0, 0, 0);
    other->viewAngles = vxAngles(0, 120, 0);
    other->SmoothOtherPlayersView(false);
    EXPECT_FLOAT_EQ(other->viewAngles.yaw, 120.0f);
    // The local player's own view is its own.
    player->smoothedAngles = vxAngles(0, 10, 0);
    player->viewAngles = vxAngles(0, 30, 0);
    player->SmoothOtherPlayersView(true);
    EXPECT_FLOAT_EQ(player->viewAngles.yaw, 30.0f);
}

TEST_F(PlayerClientThinkTest, HeadIconsShowOnlyOverOtherPlayersOneEntityPerKind) {
    other->headJoint = 0;
    other->spawnArgs.Set("mtr_icon_chat", "textures/chat");
    other->isLagged = true;
    other->UpdateHeadIcon();
    other->UpdateHeadIcon();
    ASSERT_EQ(world.calls.size(), 2u);
    EXPECT_EQ(world.calls[0], "add 1");
    EXPECT_EQ(world.calls[1], "update 1");
    const renderEntity_t& icon = world.records[1];
    EXPECT_EQ(icon.hModel, &sprite);
    EXPECT_EQ(icon.shaderParms[8], 16.0f);
    EXPECT_EQ(icon.shaderParms[9], 16.0f);
    EXPECT_EQ(icon.shaderParms[3], 1.0f);
    EXPECT_TRUE(icon.noShadow && icon.noSelfShadow);
    EXPECT_EQ(icon.customShader, game.FindMaterial("_default")) << "no lag material key";
    EXPECT_EQ(other->headIcon.iconType, 0);

    other->isLagged = false;
    other->chatting = 1;
    other->UpdateHeadIcon();
    EXPECT_EQ(world.calls[2], "free 1");
    EXPECT_EQ(world.calls[3], "add 2");
    EXPECT_EQ(world.records[2].customShader, game.FindMaterial("textures/chat"));
    EXPECT_EQ(other->headIcon.iconType, 1);

    other->chatting = 0;
    other->UpdateHeadIcon();
    EXPECT_EQ(world.calls.back(), "free 2");
    EXPECT_EQ(other->headIcon.iconHandle, -1);
    EXPECT_EQ(other->headIcon.iconType, 2);

    // The local client's own player never shows one, nor a player without a head joint.
    world.calls.clear();
    player->headJoint = 0;
    player->isLagged = true;
    player->UpdateHeadIcon();
    other->headJoint = -1;
    other->isLagged = true;
    other->UpdateHeadIcon();
    EXPECT_TRUE(world.calls.empty());
}

}  // namespace
