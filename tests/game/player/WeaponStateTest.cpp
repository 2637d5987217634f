// The weapon's script state machine on the real script runtime: the pistol's states from raise
// to holstered, the bound on state changes in one frame, the lower and raise move, the owner's
// death, theft, cinematics, ammunition accounting and the owner's questions.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "game/SysCvar.h"
#include "tests/game/player/WeaponTestSupport.h"

namespace {

using weapontest::WeaponTest;

class WeaponStateTest : public WeaponTest {
protected:
    int Count(const std::string& text, const std::string& what) const {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            n++;
        }
        return n;
    }
};

// Raise, ready, fire while the attack is held, lower and holstered, as the pistol's script and
// the owner's calls drive them; the status follows and the script booleans clear.
TEST_F(WeaponStateTest, ThePistolGoesFromRaiseToHolstered) {
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_pistol", -1);
    ASSERT_TRUE(weapon->IsLinked());
    EXPECT_EQ(weapon->GetStatus(), WP_HOLSTERED);

    weapon->Raise();
    Frames(weapon, 1);
    EXPECT_STREQ(weapon->GetState(), "Raise");
    EXPECT_EQ(weapon->GetStatus(), WP_RISING);
    EXPECT_FALSE(weapon->ShowCrosshair());
    Frames(weapon, 20);  // the script's 0.3 s
    EXPECT_STREQ(weapon->GetState(), "Idle");
    EXPECT_EQ(weapon->GetStatus(), WP_READY);
    EXPECT_FALSE(*weapon->WEAPON_RAISEWEAPON);
    EXPECT_TRUE(weapon->ShowCrosshair());

    weapon->BeginAttack();
    EXPECT_EQ(weapon->lastAttack, game.time);
    Frames(weapon, 2);
    EXPECT_STREQ(weapon->GetState(), "Fire");
    EXPECT_TRUE(weapon->isFiring);
    // One shot a press: the pistol waits in its fire state until the attack ends.
    Frames(weapon, 30);
    EXPECT_STREQ(weapon->GetState(), "Fire");
    weapon->EndAttack();
    EXPECT_FALSE(*weapon->WEAPON_ATTACK);
    Frames(weapon, 2);
    EXPECT_STREQ(weapon->GetState(), "Idle");

    weapon->PutAway();
    Frames(weapon, 2);
    EXPECT_STREQ(weapon->GetState(), "Lower");
    EXPECT_EQ(weapon->GetStatus(), WP_LOWERING);
    Frames(weapon, 20);
    EXPECT_STREQ(weapon->GetState(), "Holstered");
    EXPECT_EQ(weapon->GetStatus(), WP_HOLSTERED);
    EXPECT_TRUE(weapon->IsHolstered());
    EXPECT_FALSE(*weapon->WEAPON_LOWERWEAPON);

    // An empty clip with bullets left reloads at the next attack.
    weapon->Raise();
    Frames(weapon, 25);
    EXPECT_EQ(weapon->GetStatus(), WP_READY);
    weapon->ammoClip = 0;
    Frames(weapon, 1);
    // Out of ammunition an attack is no attack for the nozzle's glow.
    weapon->status = WP_OUTOFAMMO;
    const int lastAttack = weapon->lastAttack;
    weapon->BeginAttack();
    EXPECT_EQ(weapon->lastAttack, lastAttack);
    Frames(weapon, 2);
    EXPECT_STREQ(weapon->GetState(), "Reload");
    EXPECT_TRUE(weapon->IsReloading());
    weapon->EndAttack();
    Frames(weapon, 70);
    EXPECT_EQ(weapon->AmmoInClip(), 8);
    EXPECT_EQ(weapon->GetStatus(), WP_READY);
    EXPECT_TRUE(game.errors.empty());
}

// A script that asks a new state on every run stops after ten changes in one frame; the
// once-a-press booleans clear at the end of every update.
TEST_F(WeaponStateTest, TenStateChangesAFrameAtMost) {
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_test", -1);
    EXPECT_EQ(Global("testInits"), 1.0f);
    weapon->SetState("Spin", 0);
    g_debugWeapon.SetBool(true);
    game.printed.clear();
    *weapon->WEAPON_RELOAD = true;
    *weapon->WEAPON_SPECIAL = true;
    *weapon->WEAPON_SPECIAL_HOLD = true;
    weapon->UpdateScript();
    EXPECT_EQ(Count(game.printed, ": weapon state : Spin\n"), 10);
    EXPECT_EQ(Global("testSpins"), 11.0f);  // the thread runs once more than it changes state
    EXPECT_FALSE(*weapon->WEAPON_RELOAD);
    EXPECT_FALSE(*weapon->WEAPON_SPECIAL);
    EXPECT_TRUE(*weapon->WEAPON_SPECIAL_HOLD);
    // The state the last run asked for starts the next frame.
    EXPECT_STREQ(weapon->GetIdealState(), "Spin");

    // Prediction frames do not run the script.
    game.isNewFrame = false;
    weapon->PresentWeapon();
    EXPECT_EQ(Global("testSpins"), 11.0f);

    EXPECT_EQ(ErrorOf([&] { weapon->SetState("Nothing", 0); }),
              "Can't find function 'Nothing' in object 'weapon_test'");
    EXPECT_STREQ(weapon->GetState(), "Spin");
}

TEST_F(WeaponStateTest, PresentingCopiesTheOwnersView) {
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_test", -1);
    weapon->SetState("Rest", 0);
    owner->firstPersonViewOrigin = vxVec3(1, 2, 3);
    owner->firstPersonViewAxis = vxMat3(0, 1, 0, -1, 0, 0, 0, 0, 1);
    weapon->GetRenderEntity()->suppressShadowInViewId = 7;
    weapon->PresentWeapon();
    EXPECT_EQ(weapon->playerViewOrigin, owner->firstPersonViewOrigin);
    EXPECT_TRUE(weapon->playerViewAxis.Compare(owner->firstPersonViewAxis));
    EXPECT_EQ(weapon->GetRenderEntity()->suppressShadowInViewId, 0);
}

// The offset move turns round from where it is: 100 ms into a 300 ms raise, the lowering starts
// as if it had begun 200 ms ago.
TEST_F(WeaponStateTest, LoweringAndRaisingContinueFromTheCurrentOffset) {
    game.time = 8000;
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_test", -1);
    EXPECT_EQ(weapon->hideStartTime, 7700);
    game.time = 9000;
    weapon->LowerWeapon();
    EXPECT_EQ(weapon->hideStartTime, 9000);
    EXPECT_FLOAT_EQ(weapon->hideEnd, -15.0f);
    EXPECT_FALSE(weapon->IsReady());

    game.time = 9900;
    weapon->RaiseWeapon();
    EXPECT_EQ(weapon->hideStartTime, 9900);
    EXPECT_FLOAT_EQ(weapon->hideStart, -15.0f);
    EXPECT_FLOAT_EQ(weapon->hideEnd, 0.0f);
    EXPECT_FALSE(weapon->IsHidden());

    game.time = 10000;
    weapon->LowerWeapon();
    EXPECT_EQ(weapon->hideStartTime, 9800);
    EXPECT_TRUE(weapon->hide);
    // Already lowered: the second call changes nothing.
    game.time = 10050;
    weapon->LowerWeapon();
    EXPECT_EQ(weapon->hideStartTime, 9800);
}

TEST_F(WeaponStateTest, ReadyAndCrosshairFollowTheStatus) {
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_test", -1);
    weapon->Show();
    const struct {
        int status;
        bool ready, crosshair;
    } cases[] = {
        {WP_READY, true, true},       {WP_OUTOFAMMO, true, true}, {WP_RELOADING, true, true},
        {WP_HOLSTERED, false, false}, {WP_RISING, false, false},  {WP_LOWERING, false, false},
    };
    for (const auto& c : cases) {
        weapon->status = c.status;
        EXPECT_EQ(weapon->IsReady(), c.ready) << c.status;
        EXPECT_EQ(weapon->ShowCrosshair(), c.crosshair) << c.status;
    }
    weapon->status = WP_READY;
    weapon->HideWeapon();
    EXPECT_FALSE(weapon->IsReady());
}

TEST_F(WeaponStateTest, AmmunitionComesOutOfTheClipAndTheInventory) {
    Owner();
    const struct {
        const char* what;
        bool powerAmmo;
        int required, clipSize, clip, bullets, amount;
        bool add;
        int clipAfter, bulletsAfter;
    } cases[] = {
        {"a shot takes units times the shots", false, 3, 8, 8, 30, 2, false, 2, 24},
        {"power ammunition counts shots", true, 3, 8, 8, 30, 2, false, 6, 28},
        {"the clip stops at empty", false, 3, 8, 4, 30, 2, false, 0, 24},
        {"a weapon without a clip only uses the inventory", false, 1, 0, 0, 30, 2, false, 0, 28},
        {"adding stops at the clip size", false, 1, 8, 7, 30, 5, true, 8, 30},
        {"adding stops at the shots left", false, 1, 8, 0, 3, 5, true, 3, 3},
        {"unlimited ammunition leaves the clip unlimited", false, 1, 8, 0, -1, 5, true, -1, -1},
        // A hostile definition or script: the products and sums once wrapped round.
        {"a use past the int range takes nothing it cannot", false, 1000, 8, 8, 30, 3000000, false, 0, 30},
        {"a huge addition stops at the clip size", false, 1, 8, 7, 30, INT_MAX, true, 8, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        game.defs["weapon_case"] = Keys({{"weapon_scriptobject", "weapon_test"},
                                         {"ammoType", "ammo_bullets"},
                                         {"ammoRequired", std::to_string(c.required).c_str()},
                                         {"clipSize", std::to_string(c.clipSize).c_str()},
                                         {"powerAmmo", c.powerAmmo ? "1" : "0"}});
        owner->inventory.ammo[1] = c.bullets;
        vxWeapon* weapon = OwnedWeapon();
        weapon->LoadWeaponDef("weapon_case", c.clip);
        if (c.add) {
            weapon->AddToClip(c.amount);
        } else {
            weapon->UseAmmo(c.amount);
        }
        EXPECT_EQ(weapon->AmmoInClip(), c.clipAfter);
        EXPECT_EQ(owner->inventory.ammo[1], c.bulletsAfter);
        delete weapon;
    }
}

TEST_F(WeaponStateTest, TheOwnersDeathTheftAndCinematics) {
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_test", -1);
    weapon->SetState("Rest", 0);
    weapon->Show();

    // Without a prepared projectile a theft runs no script, yet holsters and hides the weapon.
    weapon->status = WP_READY;
    weapon->WeaponStolen();
    EXPECT_EQ(weapon->GetStatus(), WP_HOLSTERED);
    EXPECT_TRUE(weapon->IsHidden());
    EXPECT_TRUE(game.errors.empty());

    weapon->Show();
    for (int* var : {weapon->WEAPON_ATTACK, weapon->WEAPON_RAISEWEAPON, weapon->WEAPON_NETFIRING}) {
        *var = true;
    }
    weapon->EnterCinematic();
    EXPECT_EQ(Global("testCinematics"), 1.0f);
    EXPECT_FALSE(*weapon->WEAPON_ATTACK);
    EXPECT_FALSE(*weapon->WEAPON_RAISEWEAPON);
    EXPECT_FALSE(*weapon->WEAPON_NETFIRING);
    EXPECT_TRUE(weapon->disabled);
    EXPECT_TRUE(weapon->hide);
    weapon->Hide();
    weapon->ExitCinematic();
    EXPECT_EQ(Global("testCinematics"), 11.0f);
    EXPECT_FALSE(weapon->disabled);
    EXPECT_FALSE(weapon->hide);
    EXPECT_FALSE(weapon->IsHidden());

    // The owner's death runs the script's state, hides the weapon and asks for it to be
    // cleared at the next event service.
    weapon->OwnerDied();
    EXPECT_EQ(Global("testDeaths"), 1.0f);
    EXPECT_TRUE(weapon->IsHidden());
    EXPECT_EQ(PostedAt(weapon, &EV_Weapon_Clear), game.time);
    EXPECT_TRUE(weapon->IsLinked());
}

TEST_F(WeaponStateTest, ClearingRunsTheScriptsDestructorAndForgetsTheDefinition) {
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_test", -1);
    weapon->spawnArgs.Set("snd_extra", "two_rooms/hum");
    weapon->Clear();
    EXPECT_EQ(Global("testDestroys"), 1.0f);
    EXPECT_FALSE(weapon->IsLinked());
    EXPECT_EQ(weapon->WEAPON_ATTACK, nullptr);
    EXPECT_EQ(weapon->spawnArgs.FindKey("snd_extra"), nullptr);
    EXPECT_EQ(weapon->GetStatus(), WP_HOLSTERED);
    EXPECT_EQ(weapon->zoomFov, 90);
    // While the game shuts down the destructor is skipped.
    weapon->LoadWeaponDef("weapon_test", -1);
    game.gameState = GAME_STATE_MAP_SHUTDOWN;
    weapon->Clear();
    EXPECT_EQ(Global("testDestroys"), 1.0f);
    game.gameState = GAME_STATE_RUNNING;
}

// A map's end deletes the players, in the first slots, before their weapons.
TEST_F(WeaponStateTest, AWeaponGoesAfterItsOwner) {
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_pistol", -1);
    game.RemoveEntity(owner->entityNumber);
    owner = nullptr;
    delete weapon;
    EXPECT_TRUE(game.errors.empty());
}

TEST_F(WeaponStateTest, TheOwnerNamesTheWeapon) {
    vxWeapon* weapon = OwnedWeapon();
    EXPECT_STREQ(weapon->Name(), "player1_weapon");
    EXPECT_NE(weapon->thread, nullptr);
}

}  // namespace
