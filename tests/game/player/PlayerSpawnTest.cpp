// The player's spawn through the game's own spawn at a start: the members after Spawn and Init,
// the start raised by 5 with its skin and side-camera keys, the facing, the skill and lives
// tables, the weapon toggles, the movement settings from spawn keys, the script variables and
// the errors of a player without its client slot, joints or script variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/geometry/MapFile.h"
#include "framework/CVarSystem.h"
#include "tests/game/player/PlayerTestSupport.h"
#include "tests/support/CVarSnapshot.h"

namespace {

using playertest::PlayerTest;

// Keyboard aiming: the spawn's first think then keeps the facing the start gave, which mouse
// aiming would take from the cursor (these players have no cursor GUI to place).
class PlayerEntitySpawnTest : public PlayerTest {
protected:
    PlayerEntitySpawnTest() : mouselook({"g_mouselook"}) { cvarSystem->SetCVarBool("g_mouselook", false); }
    vxCVarSnapshot mouselook;
};

TEST_F(PlayerEntitySpawnTest, SpawnAndInitLeaveTheMembersOfAFreshSinglePlayer) {
    SpawnStart();
    vxPlayer* player = SpawnFixturePlayer(Keys({{"hud", "guis/hud.gui"}, {"cursor", "guis/cursor.gui"}}));
    ASSERT_NE(player, nullptr);

    EXPECT_EQ(player->hipJoint, player->GetAnimator()->GetJointHandle("hips"));
    EXPECT_EQ(player->chestJoint, player->GetAnimator()->GetJointHandle("chest"));
    EXPECT_EQ(player->headJoint, player->GetAnimator()->GetJointHandle("head"));
    EXPECT_NE(player->hipJoint, -1);
    EXPECT_EQ(player->weaponSlotFists, 0);
    EXPECT_EQ(player->weaponSlotPda, 2);
    EXPECT_EQ(player->weaponSlotHomingCube, -1);
    EXPECT_EQ(player->chargeCount, 3);
    EXPECT_EQ(player->heartRate, 70);
    EXPECT_EQ(player->lastArmorPulseTime, -10000);
    EXPECT_EQ(player->lastTeleportFxTime, -9999);
    EXPECT_EQ(player->teleportKiller, -1);
    // Init clears the choice, then the persistent information gives "current_weapon", "1" by
    // default; the spawn's first think loads it into the new weapon entity, which starts holstered.
    EXPECT_EQ(player->idealWeapon, 1);
    EXPECT_EQ(player->currentWeapon, 1);
    ASSERT_NE(player->weapon.GetEntity(), nullptr);
    EXPECT_EQ(player->weapon.GetEntity()->GetOwner(), player);
    EXPECT_TRUE(player->weapon.GetEntity()->IsLinked());
    EXPECT_TRUE(player->weaponEnabled);
    EXPECT_FALSE(player->respawning);
    EXPECT_TRUE(player->cursorResetPending);
    EXPECT_FALSE(player->cameraSnapZ) << "the spawn's first think took the camera height at once";
    EXPECT_FALSE(player->cameraBlendX);
    EXPECT_TRUE(player->IsXLocked());
    EXPECT_TRUE(player->IsOnScreen());
    EXPECT_TRUE(player->cinematic);
    EXPECT_FLOAT_EQ(player->stamina, pm_stamina.GetFloat());
    EXPECT_EQ(player->airTics, pm_air.GetInteger());
    EXPECT_EQ(player->PhysicsObject(), &player->physics);
    EXPECT_EQ(player->GetRenderEntity()->suppressSurfaceInViewId, 1);
    EXPECT_TRUE(player->GetRenderEntity()->noSelfShadow);

    // The variables are linked: the script's constructor set AI_RELOAD, and the first think's
    // weapon update cleared it, as nothing reloads.
    ASSERT_NE(player->aiReload, nullptr);
    EXPECT_EQ(*player->aiReload, 0);
    EXPECT_EQ(*player->aiDead, 0);

    EXPECT_EQ(guis.requests, (std::vector<std::string>{"guis/hud.gui 101", "guis/cursor.gui 100", "guis/pda.gui 101"}));
    EXPECT_EQ(player->hud, guis.guis["guis/hud.gui"].get());
    EXPECT_EQ(player->pdaGui, guis.guis["guis/pda.gui"].get());
    // Init slots the owned weapons (none: slot 0 is marked, then the display finds the current
    // weapon in no slot); the first think's weapon update shows the ammunition.
    EXPECT_EQ(guis.guis["guis/hud.gui"]->namedEvents,
              (std::vector<std::string>{"selectSlot0", "selectExtraSlot", "updSlotIcons", "aim_clear", "updateAmmo",
                                        "itemPickup"}));
    EXPECT_STREQ(guis.guis["guis/cursor.gui"]->state.GetString("combatcursor"), "1");
    EXPECT_STREQ(guis.guis["guis/cursor.gui"]->state.GetString("talkcursor"), "0");
    EXPECT_TRUE(game.warnings.empty()) << game.warnings[0];
}

TEST_F(PlayerEntitySpawnTest, TheGameSpawnsItsClientsPlayerAtTheStart) {
    SpawnStart();
    game.defs["player_vornmarine"] = game.defs["player_test"];
    game.spawnForReal = true;
    game.SpawnPlayer(0);
    ASSERT_NE(game.entities[0], nullptr);
    ASSERT_TRUE(game.entities[0]->IsOfClass(vxPlayer::Type));
    vxPlayer* player = static_cast<vxPlayer*>(game.entities[0]);
    EXPECT_STREQ(player->Name(), "player1");
    EXPECT_TRUE(player->physics.GetOrigin().Compare(vxVec3(16, -32, 13), 0.01f));
    EXPECT_NE(player->aiTurnRight, nullptr);
    EXPECT_EQ(game.numClients, 1);
    EXPECT_TRUE(game.warnings.empty()) << game.warnings[0];
}

TEST_F(PlayerEntitySpawnTest, TheStartIsRaisedByFiveAndLendsItsSkinAndSideCamera) {
    SpawnStart();
    vxPlayer* player = SpawnFixturePlayer();
    ASSERT_NE(player, nullptr);
    const vxVec3 expected(16, -32, 13);
    EXPECT_TRUE(player->physics.GetOrigin().Compare(expected, 0.01f)) << player->physics.GetOrigin().ToString();
    EXPECT_TRUE(player->checkpointOrigin.Compare(expected, 0.01f));
    EXPECT_NEAR(player->viewAngles.yaw, 90.0f, 0.01f);
    EXPECT_NEAR(player->spawnAngles.yaw, 90.0f, 0.01f);
    EXPECT_NEAR(player->oldViewYaw, 90.0f, 0.01f);
    EXPECT_FLOAT_EQ(player->XLockPosition(), 16.0f);
    EXPECT_STREQ(player->spawnArgs.GetString("spawn_skin"), "skins/player_red");

    // "cameraHeight" -5 reads as 50, the value the player has: no change.
    EXPECT_FLOAT_EQ(player->cameraDist, 420.0f);
    EXPECT_FLOAT_EQ(player->cameraHeight, 50.0f);
    EXPECT_TRUE(player->cameraLockedY);
    EXPECT_FLOAT_EQ(player->cameraLockedYpos, 128.0f);
    EXPECT_TRUE(player->cameraLockedZ);
    EXPECT_FLOAT_EQ(player->cameraLockedZpos, 8.0f);  // the start's own height without a position key
    EXPECT_TRUE(player->checkpointCamera.lockedY);
    EXPECT_FLOAT_EQ(player->checkpointCamera.dist, 420.0f);
    EXPECT_FLOAT_EQ(pm_thirdPersonRange.GetFloat(), 420.0f);
    EXPECT_FALSE(pm_thirdPersonRange.IsModified());
}

TEST_F(PlayerEntitySpawnTest, TheStartsYawDecidesTheFacing) {
    const struct {
        const char* angle;
        float facing;
    } cases[] = {
        {"90", 20.0f}, {"1", 20.0f}, {"179", 20.0f}, {"0", -20.0f}, {"180", -20.0f}, {"270", -20.0f}, {"-45", -20.0f},
    };
    for (const auto& c : cases) {
        vxEntity* start = SpawnStart(Keys({{"angle", c.angle}}));
        vxPlayer* player = SpawnFixturePlayer();
        ASSERT_NE(player, nullptr) << c.angle;
        EXPECT_FLOAT_EQ(player->facingInput, c.facing) << c.angle;
        game.RemoveEntity(player->entityNumber);
        game.RemoveEntity(start->entityNumber);
    }
}

TEST_F(PlayerEntitySpawnTest, TheSkillSetsHealthProtectionAndHealthTaking) {
    SpawnStart();
    const struct {
        int skill;
        bool dynamicProtection;
        int health;
        const char* armorProtection;
        float damageScale;
        bool healthTake;
    } cases[] = {
        {2, false, 10, "0.2", 1.0f, false},
        {0, false, 25, "0.3", 2.0f, false},  // a harder game before must not leave its protection behind
        {3, false, 10, "0.2", 1.0f, true},
        {1, true, 25, "0.3", 1.0f, false},
    };
    g_healthTakeTime.SetInteger(5);
    for (const auto& c : cases) {
        g_skill.SetInteger(c.skill);
        g_useDynamicProtection.SetBool(c.dynamicProtection);
        g_damageScale.SetFloat(2.0f);
        vxPlayer* player = SpawnFixturePlayer(Keys({{"health", "10"}}));
        ASSERT_NE(player, nullptr) << c.skill;
        EXPECT_EQ(player->health, c.health) << c.skill;
        EXPECT_STREQ(g_armorProtection.GetString(), c.armorProtection) << c.skill;
        EXPECT_FLOAT_EQ(g_damageScale.GetFloat(), c.damageScale) << c.skill;
        EXPECT_EQ(player->healthTake, c.healthTake) << c.skill;
        EXPECT_EQ(player->nextHealthTakeTime, c.healthTake ? game.time + 5000 : 0) << c.skill;
        game.RemoveEntity(player->entityNumber);
    }
}

TEST_F(PlayerEntitySpawnTest, LivesComeFromTheSkillsKey) {
    SpawnStart();
    const int lives[] = {5, 3, 1, 1};
    for (int skill = 0; skill < 4; skill++) {
        g_skill.SetInteger(skill);
        vxPlayer* player = SpawnFixturePlayer();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->numLives, lives[skill]) << skill;
        game.RemoveEntity(player->entityNumber);
    }
}

TEST_F(PlayerEntitySpawnTest, WeaponTogglesReadNumbersAndRefuseKeysTooLongForTheirName) {
    SpawnStart();
    const std::string longKey = "weapontoggle" + std::string(52, 'x');     // 64 characters
    const std::string longestKey = "weapontoggle" + std::string(51, 'y');  // 63: fits
    vxPlayer* player =
        SpawnFixturePlayer(Keys({{longKey.c_str(), "1 2"}, {longestKey.c_str(), "2"}, {"weapontoggle3", ""}}));
    ASSERT_NE(player, nullptr);
    const struct {
        std::string key;
        std::vector<int> list;
    } cases[] = {
        {"weapontoggle1", {1, 2, 0}},
        {"weapontoggle2", {2, 0, 1}},  // "fists" is no number
        {longestKey, {2}},
        {"weapontoggle3", {}},
    };
    EXPECT_EQ(player->weaponToggles.Num(), 4);
    for (const auto& c : cases) {
        const vxWeaponToggle* toggle = player->weaponToggles.Get(c.key.c_str());
        ASSERT_NE(toggle, nullptr) << c.key;
        EXPECT_STREQ(toggle->name, c.key.c_str());
        std::vector<int> list;
        for (int i = 0; i < toggle->toggleList.Num(); i++) {
            list.push_back(toggle->toggleList[i]);
        }
        EXPECT_EQ(list, c.list) << c.key;
    }
    EXPECT_EQ(player->weaponToggles.Get(longKey.c_str()), nullptr);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find(longKey), std::string::npos) << game.warnings[0];
}

TEST_F(PlayerEntitySpawnTest, SpawnKeysSetOnlyThePlayerMovementSettings) {
    SpawnStart();
    vxPlayer* player =
        SpawnFixturePlayer(Keys({{"pm_walkspeed", "123"}, {"pm_nosuchsetting", "1"}, {"pm_stamina", "7"}}));
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(pm_walkspeed.GetFloat(), 123.0f);
    EXPECT_FLOAT_EQ(player->stamina, 7.0f);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_NE(game.warnings[0].find("'pm_nosuchsetting'"), std::string::npos) << game.warnings[0];
    EXPECT_EQ(cvarSystem->Find("pm_nosuchsetting"), nullptr);
}

TEST_F(PlayerEntitySpawnTest, EachMissingScriptVariableIsNamedWithTheScriptObject) {
    static const char* const NAMES[] = {
        "AI_FORWARD",      "AI_BACKWARD",    "AI_STRAFE_LEFT", "AI_STRAFE_RIGHT", "AI_ATTACK_HELD",
        "AI_WEAPON_FIRED", "AI_JUMP",        "AI_DEAD",        "AI_CROUCH",       "AI_ONGROUND",
        "AI_ONLADDER",     "AI_HARDLANDING", "AI_SOFTLANDING", "AI_RUN",          "AI_PAIN",
        "AI_RELOAD",       "AI_TELEPORT",    "AI_TURN_LEFT",   "AI_TURN_RIGHT",
    };
    // One object per variable, without that one; the last has it as a float instead.
    std::string script;
    for (int missing = 0; missing < 19; missing++) {
        script += "object lacks_" + std::to_string(missing) + " {\n";
        for (int i = 0; i < 19; i++) {
            if (i != missing) {
                script += std::string("    boolean ") + NAMES[i] + ";\n";
            } else if (missing == 18) {
                script += std::string("    float ") + NAMES[i] + ";\n";
            }
        }
        script += "};\n";
    }
    program->CompileText("lacks.script", script.c_str(), false);
    SpawnStart();
    vxPlayer* player = SpawnFixturePlayer();
    ASSERT_NE(player, nullptr);
    for (int missing = 0; missing < 19; missing++) {
        const std::string type = "lacks_" + std::to_string(missing);
        ASSERT_TRUE(player->scriptObject.SetType(type.c_str()));
        EXPECT_EQ(ErrorOf([&] { player->LinkScriptVariables(); }),
                  std::string("Missing '") + NAMES[missing] + "' field in script object '" + type + "'");
    }
    ASSERT_TRUE(player->scriptObject.SetType("player_test"));
    player->LinkScriptVariables();
    EXPECT_NE(player->aiTurnRight, nullptr);
}

TEST_F(PlayerEntitySpawnTest, AMissingJointOrClientSlotEndsTheSpawnWithItsError) {
    SpawnStart();
    const struct {
        const char* key;
        const char* value;  // null: the key is removed
        const char* error;
    } cases[] = {
        {"bone_hips", nullptr, "Joint '' not found for 'bone_hips' on 'player1'"},
        {"bone_chest", "tail", "Joint 'tail' not found for 'bone_chest' on 'player1'"},
        {"bone_head", "", "Joint '' not found for 'bone_head' on 'player1'"},
    };
    for (const auto& c : cases) {
        vxDict& def = game.defs["player_test"];
        const vxStr saved = def.GetString(c.key);
        if (c.value) {
            def.Set(c.key, c.value);
        } else {
            def.Delete(c.key);
        }
        EXPECT_EQ(ErrorOf([&] { SpawnFixturePlayer(); }), c.error);
        EXPECT_EQ(game.entities[0], nullptr) << c.key;
        def.Set(c.key, saved.c_str());
    }
    EXPECT_EQ(ErrorOf([&] { SpawnFixturePlayer(vxDict(), MAX_CLIENTS + 8); }),
              "entityNum > MAX_CLIENTS for player.  Player may only be spawned with a client.");
    game.defs["player_test"].Set("scriptobject", "actor_test");
    EXPECT_EQ(ErrorOf([&] { SpawnFixturePlayer(); }), "Missing 'AI_FORWARD' field in script object 'actor_test'");
    EXPECT_EQ(game.entities[0], nullptr);
}

TEST_F(PlayerEntitySpawnTest, ACheckpointBringsBackItsCameraAndPlace) {
    SpawnStart();
    vxPlayer* player = SpawnFixturePlayer();
    ASSERT_NE(player, nullptr);
    player->checkpointOrigin = vxVec3(0, 200, 40);
    player->checkpointCamera = {false, true, 0.0f, 64.0f, 300.0f, 80.0f};
    player->cameraLockedY = true;
    player->cameraDist = 500.0f;
    player->SpawnAtCheckpoint();
    EXPECT_TRUE(player->physics.GetOrigin().Compare(vxVec3(0, 200, 40), 0.01f));
    EXPECT_FALSE(player->cameraLockedY);
    EXPECT_TRUE(player->cameraLockedZ);
    EXPECT_FLOAT_EQ(player->cameraLockedZpos, 64.0f);
    EXPECT_FLOAT_EQ(player->cameraDist, 300.0f);
    EXPECT_FLOAT_EQ(player->cameraHeight, 80.0f);
    EXPECT_FLOAT_EQ(player->facingInput, -20.0f);  // zero angles face screen right
    // A checkpoint respawn keeps the health of the definition.
    EXPECT_EQ(player->health, 80);
}

// A restart in place spawns the map again around the players it keeps, each prepared before
// and spawned again after.
TEST_F(PlayerEntitySpawnTest, AMapRestartPreparesThePlayerAndSpawnsItAgain) {
    game.defs["worldspawn"] = Keys({{"spawnclass", "vxWorldspawn"}});
    vxMapFile map;
    vxMapEntity* worldEntity = new vxMapEntity;
    worldEntity->epairs.Set("classname", "worldspawn");
    map.AddEntity(worldEntity);
    vxMapEntity* startEntity = new vxMapEntity;
    startEntity->epairs = game.defs["start_keys"];
    startEntity->epairs.Set("classname", "info_player_start");
    startEntity->epairs.Set("name", "start");
    map.AddEntity(startEntity);
    game.mapFile = &map;
    game.spawnForReal = true;
    // The fixture's scripts stand for the ones the engine compiles at its start: a restart keeps them.
    program->FinishCompilation();

    SpawnStart();
    vxPlayer* player = SpawnFixturePlayer();
    ASSERT_NE(player, nullptr);
    player->physics.SetOrigin(vxVec3(300, 40, 64));
    player->inventory.powerUpBits = 1;
    const int playerId = game.spawnIds[0];
    game.RestartCurrentMap();
    game.mapFile = nullptr;

    ASSERT_EQ(game.entities[0], player);
    EXPECT_EQ(game.spawnIds[0], playerId);
    EXPECT_EQ(game.FindEntityByName("player1"), player);
    EXPECT_EQ(game.GameState(), GAME_STATE_RUNNING);
    // Prepared: its power-ups gone and spectating until the rules bring it into play; restarted:
    // spawned again at a spot of the map, the initial spots first.
    EXPECT_EQ(player->inventory.powerUpBits, 0);
    EXPECT_TRUE(player->spectating);
    EXPECT_TRUE(player->useInitialSpawns);
    EXPECT_FALSE(player->physics.GetOrigin().Compare(vxVec3(300, 40, 64), 0.01f))
        << player->physics.GetOrigin().ToString();
    EXPECT_TRUE(game.errors.empty());
    // The restart spread the locations again; the fixture ends no map that would free them.
    delete[] game.locationEntities;
    game.locationEntities = nullptr;
}

}  // namespace
