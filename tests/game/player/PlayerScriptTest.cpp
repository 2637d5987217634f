// The shipped player script on the real script runtime: every state the player's code names
// exists, each charge move spends a charge and throws the player its way, and the end of a
// map's spawn protection makes the player take damage again.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/player/WeaponTestSupport.h"

namespace {

using weapontest::WeaponTest;

class PlayerScriptTest : public WeaponTest {
protected:
    PlayerScriptTest() {
        const std::string text = weapontest::SourceText("base/script/vorn_player.script");
        EXPECT_TRUE(program->CompileText("vorn_player.script", text.c_str(), false));
    }

    // The fixture player with the shipped script object, facing screen right (+y).
    vxPlayer* ScriptedPlayer(vxDict keys = vxDict()) {
        SpawnStart();
        keys.Set("scriptobject", "vorn_player");
        vxPlayer* player = SpawnFixturePlayer(keys);
        EXPECT_NE(player, nullptr);
        return player;
    }
};

TEST_F(PlayerScriptTest, EveryStateThePlayerSetsIsInTheShippedScript) {
    vxPlayer* player = ScriptedPlayer();
    ASSERT_NE(player, nullptr);
    for (const char* state : {"ChargeMoveU", "ChargeMoveUf", "ChargeMoveF", "ChargeMoveDf", "ChargeMoveD", "SlideMove",
                              "BlinkOff", "EnterCinematic", "ExitCinematic", "Torso_Death", "Legs_Death"}) {
        EXPECT_NE(player->GetScriptFunction(state), nullptr) << state;
    }
}

TEST_F(PlayerScriptTest, EachChargeMoveSpendsAChargeAndThrowsThePlayerItsWay) {
    const struct {
        int kind;  // the player's charge-move numbering
        const char* name;
        int forward;  // sign of the throw along the facing
        int up;       // sign of the throw upwards
    } cases[] = {
        {1, "ChargeMoveU", 0, 1},   {2, "ChargeMoveUf", 1, 1}, {3, "ChargeMoveF", 1, 0},
        {4, "ChargeMoveDf", 1, -1}, {5, "ChargeMoveD", 0, -1},
    };
    vxPlayer* player = ScriptedPlayer();
    ASSERT_NE(player, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player->spawnArgs.Set("charge_amount", "2");
        player->physics.SetLinearVelocity(vxVec3(0.0f, 0.0f, 0.0f));
        player->chargeMoveKind = c.kind;
        player->StartChargeMove();
        EXPECT_EQ(player->spawnArgs.GetInt("charge_amount"), 1);
        EXPECT_EQ(player->chargeTime, game.time);
        const vxVec3 velocity = player->physics.GetLinearVelocity();
        const vxVec3 facing = vxAngles(0.0f, player->viewAngles.yaw, 0.0f).ToForward();
        const float along = velocity * facing;
        EXPECT_EQ(along > 1.0f ? 1 : along < -1.0f ? -1 : 0, c.forward) << velocity.ToString();
        EXPECT_EQ(velocity.z > 1.0f ? 1 : velocity.z < -1.0f ? -1 : 0, c.up) << velocity.ToString();
    }
    // The last charge goes, and none is owed after it.
    player->spawnArgs.Set("charge_amount", "0");
    player->chargeMoveKind = 3;
    player->StartChargeMove();
    EXPECT_EQ(player->spawnArgs.GetInt("charge_amount"), 0);
    EXPECT_TRUE(game.errors.empty()) << game.errors[0];
}

TEST_F(PlayerScriptTest, TheEndOfTheSpawnProtectionLetsDamageThroughAgain) {
    vxPlayer* player = ScriptedPlayer(Keys({{"waitfordamage", "1"}}));
    ASSERT_NE(player, nullptr);
    player->Hide();
    player->SetStateByName("BlinkOff");
    player->UpdateScript();
    EXPECT_EQ(player->spawnArgs.GetInt("waitfordamage"), 0);
    EXPECT_FALSE(player->IsHidden());
    EXPECT_TRUE(game.errors.empty()) << game.errors[0];
}

}  // namespace
