// The player's script events through a compiled script against a spawned player: the getters,
// the common enemy forgotten once dead, the PDA in multiplayer, the anim-move events, and the
// kick with its single hit per entity, its surface sound and its missing definition.
#include <gtest/gtest.h>

#include <string>

#include "game/player/PlayerInventory.h"
#include "tests/game/player/WeaponTestSupport.h"

namespace {

using weapontest::WeaponTest;

// Drives the player's events the way a level script does. PROBE_SCRIPT is compiled once per test;
// its functions call events on $player1 and copy the answers into pb globals, which ScriptGlobal
// reads back after Run has executed a function. Strings and entities are compared inside the
// script and leave only a 1 behind. Events that no script function covers are sent with
// ProcessEventNow, and the kick tests first start a kick by script, then aim the trace double at a
// second player and step UpdateKick themselves.
const char* const PROBE_SCRIPT =
    "float pbButtons; float pbForward; float pbUp; float pbYaw; float pbImpulse; float pbInPda;\n"
    "float pbWater; float pbCurrentEmpty; float pbIdealIsPistol; float pbWeaponIsNull;\n"
    "float pbEnemyIsSet; float pbEnemyIsNull;\n"
    "void probePlayer() {\n"
    "    pbButtons = $player1.getButtons();\n"
    "    vector movement = $player1.getMove();\n"
    "    pbForward = movement_x; pbUp = movement_z;\n"
    "    vector angles = $player1.getViewAngles();\n"
    "    pbYaw = angles_y;\n"
    "    pbImpulse = $player1.getImpulseKey();\n"
    "    pbInPda = $player1.inPDA();\n"
    "    pbWater = $player1.getWaterLevel();\n"
    "    if ($player1.getCurrentWeapon() == \"\") { pbCurrentEmpty = 1; }\n"
    "    if ($player1.getIdealWeapon() == \"weapon_pistol\") { pbIdealIsPistol = 1; }\n"
    "    if (!$player1.getWeaponEntity()) { pbWeaponIsNull = 1; }\n"
    "}\n"
    "void shareEnemy() { $player1.setCommonEnemy($player2); }\n"
    "void probeEnemy() {\n"
    "    pbEnemyIsSet = 0; pbEnemyIsNull = 0;\n"
    "    if ($player1.getCommonEnemy() == $player2) { pbEnemyIsSet = 1; }\n"
    "    if (!$player1.getCommonEnemy()) { pbEnemyIsNull = 1; }\n"
    "}\n"
    "void openPda() { $player1.openPDA(); }\n"
    "void animMove() { $player1.setFullBodyAnimOn(2, 0, 1); $player1.setGravityInAnimMove(0); }\n"
    "void badAnimMove() { $player1.setFullBodyAnimOn(5, 0, 0); }\n"
    "void jumps() { $player1.doubleJumpEnabled(1); $player1.wallJumpEnabled(7); }\n"
    "void kick() { $player1.startKick(\"kick_test\", 2); }\n"
    "void badKick() { $player1.startKick(\"kick_missing\", 1); }\n";

class PlayerEventsTest : public WeaponTest {
protected:
    PlayerEventsTest() {
        // EXPECT rather than ASSERT, because the fatal form returns from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(program->CompileText("player_probe.script", PROBE_SCRIPT, false));
        vxThread::Restart();
        player = Owner();
        // The values differ from one another, so a key read into the wrong field shows: the
        // distance of 40 and the tracer width of 3 are checked after the kick starts.
        game.defs["kick_test"] = Keys({{"from_joint", "hips"},
                                       {"to_joint", "head"},
                                       {"kick_distance", "40"},
                                       {"push", "10"},
                                       {"kick_tracerWidth", "3"},
                                       {"snd_stone", "kick_stone"},
                                       {"snd_metal", "kick_metal"}});
    }

    // Runs the script function to its end on a thread of its own; the error it raised, if any.
    std::string Run(const char* function) {
        // Script errors arrive as exceptions. Turning them into text lets a test demand either an
        // empty string, meaning the function raised nothing, or a particular message.
        try {
            vxThread* thread = new vxThread(program->FindFunction(function));
            thread->Execute();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    // A kickable entity the trace double hits.
    vxEntity* KickTarget(const char* bleed) {
        // The second player is spawned once and reused, so a test that already has one does not
        // get another in the same slot.
        vxEntity* target = player2 ? player2 : (player2 = SpawnFixturePlayer(vxDict(), 1));
        target->spawnArgs.Set("bleed", bleed);
        // A fraction below 1 reports a hit, and entityNum names the entity that was struck.
        game.nextTrace.fraction = 0.5f;
        game.nextTrace.c.entityNum = target->entityNumber;
        game.nextTrace.c.id = 0;
        return target;
    }

    vxPlayer* player = nullptr;
    vxPlayer* player2 = nullptr;
};

TEST_F(PlayerEventsTest, TheGettersAnswerTheCommandTheViewAndTheWeapons) {
    player->userCmd.buttons = 0x41;
    // Negative moves and impulses check the sign on the way into the script: taken as an unsigned
    // byte, -3 would come back as 253.
    player->userCmd.forwardMove = -127;
    player->userCmd.upMove = 64;
    player->userCmd.impulse = -3;
    player->viewAngles = vxAngles(10.0f, -90.0f, 0.0f);
    // Index -1 means no weapon, so the script must get an empty name. The ideal weapon takes the
    // other path, where index 1 leads to the key def_weapon1 and its value.
    player->currentWeapon = -1;
    player->idealWeapon = 1;
    player->spawnArgs.Set("def_weapon1", "weapon_pistol");
    ASSERT_EQ(Run("probePlayer"), "");
    EXPECT_EQ(ScriptGlobal("pbButtons"), 65.0f);
    EXPECT_EQ(ScriptGlobal("pbForward"), -127.0f);
    EXPECT_EQ(ScriptGlobal("pbUp"), 64.0f);
    EXPECT_EQ(ScriptGlobal("pbYaw"), -90.0f);
    EXPECT_EQ(ScriptGlobal("pbImpulse"), -3.0f) << "the impulse is signed";
    EXPECT_EQ(ScriptGlobal("pbInPda"), 0.0f);
    EXPECT_EQ(ScriptGlobal("pbWater"), 0.0f);
    EXPECT_EQ(ScriptGlobal("pbCurrentEmpty"), 1.0f) << "no current weapon gives an empty name";
    EXPECT_EQ(ScriptGlobal("pbIdealIsPistol"), 1.0f);
    EXPECT_EQ(ScriptGlobal("pbWeaponIsNull"), 1.0f) << "the tests' owner has no weapon entity";
}

TEST_F(PlayerEventsTest, TheCommonEnemyIsForgottenOnceDead) {
    player2 = SpawnFixturePlayer(vxDict(), 1);
    ASSERT_EQ(Run("shareEnemy"), "");
    ASSERT_EQ(Run("probeEnemy"), "");
    EXPECT_EQ(ScriptGlobal("pbEnemyIsSet"), 1.0f);
    // Health is written directly and no death code runs, so it is the getter, called by the next
    // probe, that finds the enemy dead and clears the stored reference.
    player2->health = 0;
    ASSERT_EQ(Run("probeEnemy"), "");
    EXPECT_EQ(ScriptGlobal("pbEnemyIsNull"), 1.0f);
    EXPECT_EQ(player->commonEnemy, 0) << "forgotten, not only hidden";
    // With health restored, a getter that only hid dead enemies would return this one again. The
    // probe resets both flags at its start, so the 1 read here is a new answer.
    player2->health = 100;
    ASSERT_EQ(Run("probeEnemy"), "");
    EXPECT_EQ(ScriptGlobal("pbEnemyIsNull"), 1.0f) << "a live enemy once forgotten stays forgotten";
}

TEST_F(PlayerEventsTest, OpenPdaDoesNothingInMultiplayer) {
    game.isMultiplayer = true;
    // The call must also raise no error: in multiplayer the script carries on and the PDA just
    // stays closed.
    ASSERT_EQ(Run("openPda"), "");
    EXPECT_FALSE(player->pdaOpen);
}

TEST_F(PlayerEventsTest, AnimMovesSetTheirTypeAndAGravityThatIsNeverZero) {
    ASSERT_EQ(Run("animMove"), "");
    EXPECT_TRUE(player->IsFullBodyAnim());
    EXPECT_EQ(player->animMoveType, 2);
    EXPECT_FALSE(player->animMoveOption1);
    EXPECT_TRUE(player->animMoveOption2);
    // The script asked for 0, and the event uses a factor of 0.0001 in its place, so the gravity
    // vector still has a direction.
    const vxVec3 gravity = game.GetGravity() * 0.0001f;
    EXPECT_FLOAT_EQ(player->physics.GetGravity().z, gravity.z);
    EXPECT_NE(player->physics.GetGravity().z, 0.0f);

    // A negative value is not a factor: it freezes the move and puts the world's full gravity
    // back.
    player->ProcessEventNow1(&EV_Player_SetGravityInAnimMove, -1.0f);
    EXPECT_TRUE(player->animMoveFrozen);
    EXPECT_FLOAT_EQ(player->physics.GetGravity().z, game.GetGravity().z);

    // Switching off undoes what the script set: option 1, which it had cleared, is true again and
    // the freeze is gone. The facing is only marked for realignment here.
    player->ProcessEventNow(&EV_Player_SetFullBodyAnimOff);
    EXPECT_FALSE(player->IsFullBodyAnim());
    EXPECT_FALSE(player->animMoveFrozen);
    EXPECT_TRUE(player->animMoveOption1);
    EXPECT_TRUE(player->facingRealignPending);

    EXPECT_NE(Run("badAnimMove").find("Unknown animMoveType!"), std::string::npos);
    // The script passes 7 for the wall jump, so a value other than 1 counts as on.
    ASSERT_EQ(Run("jumps"), "");
    EXPECT_TRUE(player->physics.airJumpEnabled);
    EXPECT_TRUE(player->physics.wallJumpEnabled);
}

TEST_F(PlayerEventsTest, AKickHitsEachEntityOnceAndAMissingDefinitionFailsTheScript) {
    EXPECT_NE(Run("badKick").find("No kickDef"), std::string::npos);
    ASSERT_EQ(Run("kick"), "");
    ASSERT_TRUE(player->kicking);
    EXPECT_EQ(player->kickScale, 2.0f);
    EXPECT_EQ(player->kickDistance, 40.0f);
    EXPECT_EQ(player->kickBounds[1].x, 3.0f);

    vxEntity* target = KickTarget("1");
    const int healthBefore = target->health;
    // Cleared so that the last recorded call belongs to this kick's trace. The trace must pass
    // over player1, or the kick could strike the kicker.
    game.worldCalls.clear();
    EXPECT_TRUE(player->UpdateKick());
    EXPECT_LT(target->health, healthBefore);
    const int healthAfter = target->health;
    ASSERT_FALSE(game.worldCalls.empty());
    EXPECT_NE(game.worldCalls.back().find("mask 2049 pass player1"), std::string::npos) << game.worldCalls.back();
    // The trace still points at the same target, so it is the kick's own record that has to refuse
    // it on the following tics.
    for (int tic = 0; tic < 5; tic++) {
        game.time += 16;
        EXPECT_FALSE(player->UpdateKick()) << "one hit per kick";
    }
    EXPECT_EQ(target->health, healthAfter);

    // Stopping also returns the scale to 1, so the 2 of this kick does not carry over.
    player->ProcessEventNow(&EV_Player_StopKick);
    EXPECT_FALSE(player->kicking);
    EXPECT_EQ(player->kickScale, 1.0f);
}

TEST_F(PlayerEventsTest, AKickOnWhatDoesNotBleedSoundsAtMostOnceASecond) {
    ASSERT_EQ(Run("kick"), "");
    vxEntity* target = KickTarget("0");
    target->entityFlags.takedamage = false;
    const int start = game.time;
    int sounds = 0;
    // -1 stands for no sound yet and keeps the first one out of the spacing check.
    int lastSoundTime = -1;
    // Two and a half seconds of tics on the same entity that takes no damage.
    for (; game.time < start + 2500; game.time += 16) {
        // A changed kickSoundTime is the sign that a sound was played in this call.
        const int before = player->kickSoundTime;
        player->UpdateKick();
        if (player->kickSoundTime != before) {
            if (lastSoundTime >= 0) {
                EXPECT_GE(game.time - lastSoundTime, 1000);
            }
            lastSoundTime = game.time;
            sounds++;
        }
    }
    // With at least 1000 ms between them, 2500 ms hold at most three sounds, near 0, 1000 and 2000
    // ms. The lower bound of two shows that the sound does repeat within one kick.
    EXPECT_GE(sounds, 2);
    EXPECT_LE(sounds, 3);
}

}  // namespace
