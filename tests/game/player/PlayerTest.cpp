// The player's record and small operations: the construction defaults, the clip model, the
// cinematics with their script states and variables, the escape key, bone effects, aim points,
// the navigation answer without a file, the skin event, map restarts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/entities/ProjLauncher.h"
#include "game/items/EntityFx.h"
#include "game/physics/ClipModel.h"
#include "tests/game/player/PlayerTestSupport.h"

namespace {

using playertest::PlayerTest;

// The player is built here without being spawned, so the tables hold what the constructor alone
// leaves. Spawning changes part of it: weaponSlotFists is -1 here and 0 once the fixture player
// has spawned.
TEST_F(PlayerTest, ConstructionTakesTheDefaultsOfTheMemberTable) {
    vxPlayer player;
    const struct {
        const char* member;
        float value;
        // Integers are cast to float so that one table serves both kinds of member.
        float expected;
    } cases[] = {
        {"cameraDist", player.cameraDist, 350},
        {"cameraHeight", player.cameraHeight, 50},
        {"checkpointCamera.dist", player.checkpointCamera.dist, 350},
        {"checkpointCamera.height", player.checkpointCamera.height, 50},
        {"lastTeleportFxTime", static_cast<float>(player.lastTeleportFxTime), -9999},
        {"lastArmorPulseTime", static_cast<float>(player.lastArmorPulseTime), -10000},
        {"heartRate", static_cast<float>(player.heartRate), 70},
        {"waitForDamage", static_cast<float>(player.waitForDamage), 1},
        {"latchedTeam", static_cast<float>(player.latchedTeam), -1},
        {"teleportKiller", static_cast<float>(player.teleportKiller), -1},
        {"hudWeaponSlot", static_cast<float>(player.hudWeaponSlot), -1},
        {"checkpointNumber", static_cast<float>(player.checkpointNumber), -1},
        {"weaponSlotFists", static_cast<float>(player.weaponSlotFists), -1},
        {"currentWeapon", static_cast<float>(player.currentWeapon), -1},
        {"hipJoint", static_cast<float>(player.hipJoint), -1},
        {"kickToJoint", static_cast<float>(player.kickToJoint), -1},
        {"mpAimClient", static_cast<float>(player.mpAimClient), -1},
        {"headIcon.iconHandle", static_cast<float>(player.headIcon.iconHandle), -1},
        {"headIcon.iconType", static_cast<float>(player.headIcon.iconType), 2},
        {"weaponToggles", static_cast<float>(player.weaponToggles.Num()), 0},
        {"inventory.weapInSlot[1]", static_cast<float>(player.inventory.weapInSlot[1]), -1},
        {"inventory.nextPickupSlot", static_cast<float>(player.inventory.nextPickupSlot), 1},
        {"xLockPosition", player.XLockPosition(), 0},
    };
    // Exact comparison is sound here: each expected value is a small whole number, which a float
    // holds without rounding.
    for (const auto& c : cases) {
        EXPECT_EQ(c.value, c.expected) << c.member;
    }
    // Pointers enter this table as a comparison with nullptr. The script variables stay unlinked
    // until a script object is set up, so code that runs before that must not dereference them.
    const struct {
        const char* member;
        bool value;
        bool expected;
    } flags[] = {
        {"animMoveOption1", player.animMoveOption1, true},
        {"animMoveOption2", player.animMoveOption2, false},
        {"cursorResetPending", player.cursorResetPending, true},
        {"cameraSnapZ", player.cameraSnapZ, true},
        {"legsForward", player.legsForward, true},
        {"weaponEnabled", player.weaponEnabled, true},
        {"useInitialSpawns", player.useInitialSpawns, false},
        {"networkSync", player.entityFlags.networkSync, true},
        {"pinX", player.IsXLocked(), true},
        {"updateXLock", player.UpdatesXLock(), true},
        {"aiForward linked", player.aiForward != nullptr, false},
        {"aiTurnRight linked", player.aiTurnRight != nullptr, false},
    };
    for (const auto& f : flags) {
        EXPECT_EQ(f.value, f.expected) << f.member;
    }
    EXPECT_TRUE(player.firstPersonViewAxis.Compare(vxMat3(1, 0, 0, 0, 1, 0, 0, 0, 1)));
}

TEST_F(PlayerTest, TheClipModelIsTheStandingBoxOrTheSpectatorsCube) {
    SpawnStart();
    vxPlayer* player = SpawnFixturePlayer();
    ASSERT_NE(player, nullptr);
    // Kept as a copy of the bounds. The box is centred on the origin sideways but starts at the
    // feet: a width of 32 would give -16 to 16 in x and y, with z running from 0 up to
    // pm_normalheight.
    const vxBounds standing = player->physics.GetClipModel()->GetBounds();
    const float w = pm_bboxwidth.GetFloat() / 2;
    EXPECT_TRUE(standing[0].Compare(vxVec3(-w, -w, 0), 0.01f)) << standing[0].ToString();
    EXPECT_TRUE(standing[1].Compare(vxVec3(w, w, pm_normalheight.GetFloat()), 0.01f)) << standing[1].ToString();

    // The flag has to be set before the call, since SetClipModel picks the shape by it.
    player->spectating = true;
    player->SetClipModel();
    const float s = pm_spectatebbox.GetFloat() / 2;
    // The clip model is fetched again after the call, so the check holds even if SetClipModel put
    // a new one in place. Unlike the standing box, the cube reaches below the origin, from -s to s
    // in z as well.
    const vxBounds cube = player->physics.GetClipModel()->GetBounds();
    EXPECT_TRUE(cube[0].Compare(vxVec3(-s, -s, -s), 0.01f)) << cube[0].ToString();
    EXPECT_TRUE(cube[1].Compare(vxVec3(s, s, s), 0.01f)) << cube[1].ToString();
    EXPECT_TRUE(player->physics.GetClipModel()->GetOrigin().Compare(player->physics.GetOrigin(), 0.01f));
}

TEST_F(PlayerTest, CinematicsRunTheirScriptStatesAndResetTheVariables) {
    SpawnStart();
    vxPlayer* player = SpawnFixturePlayer(Keys({{"hud", "guis/hud.gui"}}));
    ASSERT_NE(player, nullptr);
    vxGuiDouble* hud = guis.guis["guis/hud.gui"].get();
    // The spawn has already sent events to this HUD; without clearing them the exact list at the
    // end would not match.
    hud->namedEvents.clear();
    // One round for a living player and one for a dead one. Each variable first gets the opposite
    // of what is expected, so only a real write passes: aiDead starts as 1 - 0 = 1 at health 50
    // and as 1 - 1 = 0 at health 0.
    for (int health : {50, 0}) {
        *player->aiForward = 1;
        *player->aiOnGround = 0;
        *player->aiDead = 1 - (health < 1);
        player->health = health;
        // A moving player is needed here, or the check for zero velocity after EnterCinematic
        // would prove nothing.
        player->physics.SetLinearVelocity(vxVec3(0, 100, 0));
        player->EnterCinematic();
        EXPECT_TRUE(player->IsHidden());
        EXPECT_EQ(*player->aiForward, 0) << health;
        EXPECT_EQ(*player->aiOnGround, 1) << health;
        EXPECT_EQ(*player->aiDead, health < 1 ? 1 : 0) << health;
        EXPECT_TRUE(player->physics.GetLinearVelocity().Compare(vxVec3(0, 0, 0), 0.001f));
        player->ExitCinematic();
        EXPECT_FALSE(player->IsHidden());
    }
    // Two rounds must leave each counter at exactly 2, so a state that was skipped or run twice in
    // a round shows up.
    EXPECT_FLOAT_EQ(ScriptGlobal("cinematicEntered"), 2.0f);
    EXPECT_FLOAT_EQ(ScriptGlobal("cinematicLeft"), 2.0f);
    // One pair of events per round, in this order, whether the player is alive or dead.
    EXPECT_EQ(hud->namedEvents,
              (std::vector<std::string>{"audioLogDown", "radioChatterDown", "audioLogDown", "radioChatterDown"}));
}

TEST_F(PlayerTest, EscapeClosesThePdaOrSkipsTheNextCursorUpdate) {
    SpawnStart();
    vxPlayer* player = SpawnFixturePlayer();
    ASSERT_NE(player, nullptr);
    // Only a player holding a PDA has it open.
    player->inventory.pdas.Append("personal");
    player->pdaOpen = true;
    // The two calls build on each other: the first closes the PDA, returns true and leaves the
    // cursor alone; the second finds nothing open, returns false and sets cursorSkipOnce.
    EXPECT_TRUE(player->HandleEscape());
    EXPECT_FALSE(player->pdaOpen);
    EXPECT_FALSE(player->cursorSkipOnce);
    EXPECT_FALSE(player->HandleEscape());
    EXPECT_TRUE(player->cursorSkipOnce);
}

struct vxStartedFx {
    std::string fx;
    vxVec3 origin;
    bool bind;
};
// Shared at file level because RecordFx is a plain function with no object to write to. It keeps
// its entries between uses, so a test clears it first.
std::vector<vxStartedFx> startedFx;

// Stands in for starting an effect: it notes the name, place and binding, and returns null because
// no entity is made. A null origin is recorded as zero.
vxEntityFx* RecordFx(const char* fx, const vxVec3* origin, const vxMat3*, vxEntity*, bool bind, bool, int) {
    startedFx.push_back({fx, origin ? *origin : vxVec3(0, 0, 0), bind});
    return nullptr;
}

TEST_F(PlayerTest, BoneEffectsStartAtTheBoneOrSayItIsMissing) {
    SpawnStart();
    vxPlayer* player = SpawnFixturePlayer();
    ASSERT_NE(player, nullptr);
    // The hook is static and would outlive the test. The destructor resets it even when a failed
    // ASSERT returns early.
    struct Hook {
        Hook() { vxEntityFx::startFxHook = RecordFx; }
        ~Hook() { vxEntityFx::startFxHook = nullptr; }
    } hook;
    startedFx.clear();
    game.printed.clear();
    player->StartBoneFx("fx/sparks", "tail");
    EXPECT_EQ(game.printed, "Cannot find bone tail\n");
    EXPECT_TRUE(startedFx.empty());

    player->StartBoneFx("fx/sparks", "head");
    ASSERT_EQ(startedFx.size(), 1u);
    vxVec3 offset;
    vxMat3 axis;
    // The joint transform is relative to the player, so the expected place is the offset turned by
    // the physics axis and added to the origin. It is taken at the same game time as the effect,
    // as an animated joint may move.
    player->GetAnimator()->GetJointTransform(player->headJoint, game.time, offset, axis);
    EXPECT_EQ(startedFx[0].fx, "fx/sparks");
    EXPECT_TRUE(startedFx[0].origin.Compare(player->physics.GetOrigin() + offset * player->physics.GetAxis(), 0.01f));
    EXPECT_TRUE(startedFx[0].bind);
}

TEST_F(PlayerTest, AimPointsFollowTheLastSeenPosition) {
    SpawnStart();
    vxPlayer* player = SpawnFixturePlayer();
    ASSERT_NE(player, nullptr);
    vxVec3 head, chest, movedHead, movedChest;
    player->GetAimPoints(player->physics.GetOrigin(), head, chest);
    EXPECT_GT(head.z, chest.z);  // the head joint stands above the chest
    // The points are offsets from the position passed in, not from where the player stands: 40
    // further along y and 8 lower must move head and chest by just that much.
    const vxVec3 shift(0, 40, -8);
    player->GetAimPoints(player->physics.GetOrigin() + shift, movedHead, movedChest);
    EXPECT_TRUE(movedHead.Compare(head + shift, 0.01f));
    EXPECT_TRUE(movedChest.Compare(chest + shift, 0.01f));
}

// A projectile launcher aims at a player's head, not at the middle of its bounds.
TEST_F(PlayerTest, ALauncherAimsAtThePlayersHead) {
    SpawnStart();
    vxPlayer* player = SpawnFixturePlayer();
    ASSERT_NE(player, nullptr);
    game.defs["aim_launcher"] = Keys({{"spawnclass", "vxProjLauncher"}});
    vxEntity* ent = nullptr;
    // The qualified name calls the vxGameLocal version directly, bypassing any override in the
    // fixture's game class, so a real launcher is spawned.
    game.vxGameLocal::SpawnEntityFromDict(Keys({{"classname", "aim_launcher"}, {"origin", "0 300 40"}}), &ent, true);
    ASSERT_NE(ent, nullptr);
    vxProjLauncher* launcher = static_cast<vxProjLauncher*>(ent);
    vxVec3 head, chest;
    player->GetAimPoints(player->physics.GetOrigin(), head, chest);
    // Guards the test itself: if the head lay within 0.5 of the bounds' centre, the final check
    // could hardly tell one target from the other.
    ASSERT_FALSE(head.Compare(player->physics.GetAbsBounds().GetCenter(), 0.5f));
    // Measured from the launcher's own origin key, "0 300 40"; the two must be changed together.
    vxVec3 toHead = head - vxVec3(0, 300, 40);
    toHead.Normalize();
    EXPECT_TRUE(launcher->GetAimDir(player).Compare(toHead, 1e-5f)) << launcher->GetAimDir(player).ToString(4);
}

TEST_F(PlayerTest, WithoutANavigationFileThePlayerIsInAreaZeroAtItsOrigin) {
    SpawnStart();
    vxPlayer* player = SpawnFixturePlayer();
    ASSERT_NE(player, nullptr);
    // Both outputs start with values that cannot be the answer, so LocateInAAS has to write them
    // even when it gets no navigation file.
    vxVec3 pos(1, 2, 3);
    int area = 7;
    player->LocateInAAS(nullptr, pos, area);
    EXPECT_EQ(area, 0);
    EXPECT_TRUE(pos.Compare(player->physics.GetOrigin(), 0.001f));
    EXPECT_FALSE(player->OnLadder());
}

TEST_F(PlayerTest, TheSkinEventTakesTheSkinOfThatName) {
    SpawnStart();
    vxPlayer* player = SpawnFixturePlayer();
    ASSERT_NE(player, nullptr);
    playerDecls.skins.insert("skins/blue");
    const vxDeclSkin* blue = playerDecls.FindSkin("skins/blue", true);
    player->ProcessEventNow1(&EV_Player_SetSkin, "skins/blue");
    EXPECT_EQ(player->skin, blue);
    EXPECT_EQ(player->GetSkin(), blue);
    // This name was never registered. The blue skin set just before shows that an unknown name
    // clears the skin instead of keeping the last one.
    player->ProcessEventNow1(&EV_Player_SetSkin, "skins/none");
    EXPECT_EQ(player->skin, nullptr);
    EXPECT_EQ(player->GetSkin(), nullptr);
}

TEST_F(PlayerTest, SettingUpTheScriptObjectAgainLinksTheNewObjectsVariables) {
    // The child adds nothing and inherits the variables of player_test, so linking succeeds, but
    // into a different object's storage.
    program->CompileText("player_child.script", "object player_child : player_test { };\n", false);
    SpawnStart();
    vxPlayer* player = SpawnFixturePlayer();
    ASSERT_NE(player, nullptr);
    player->spawnArgs.Set("scriptobject", "player_child");
    player->SetUpScriptObject();
    EXPECT_STREQ(player->scriptObject.GetTypeName(), "player_child");
    // Compares addresses, not values: pointers left over from the previous script object could
    // still read plausible values and would fail only here.
    EXPECT_EQ(reinterpret_cast<unsigned char*>(player->aiForward), player->scriptObject.GetVariable("AI_FORWARD", 14));
    EXPECT_EQ(reinterpret_cast<unsigned char*>(player->aiTurnRight),
              player->scriptObject.GetVariable("AI_TURN_RIGHT", 14));
}

TEST_F(PlayerTest, AMapRestartSpectatesThenRespawnsAtTheStart) {
    SpawnStart();
    vxPlayer* player = SpawnFixturePlayer();
    ASSERT_NE(player, nullptr);
    // The value 3 sets bits 0 and 1, and the end time below belongs to bit 1; the restart must
    // clear both records.
    player->inventory.powerUpBits = 3;
    player->inventory.powerUpEndTime[1] = 5000;
    player->PrepareForMapRestart();
    EXPECT_EQ(player->inventory.powerUpBits, 0);
    EXPECT_EQ(player->inventory.powerUpEndTime[1], 0);
    EXPECT_TRUE(player->spectating);
    EXPECT_TRUE(player->forceRespawn);

    player->spectating = false;
    // Moved far from the start, so that standing there afterwards can only be the work of Restart.
    player->PlaceAt(vxVec3(500, 0, 0));
    player->Restart();
    EXPECT_TRUE(player->useInitialSpawns);
    // The start is at height 8 and the spawn raises it by 5, which gives 13.
    EXPECT_TRUE(player->physics.GetOrigin().Compare(vxVec3(16, -32, 13), 0.01f));
}

}  // namespace
