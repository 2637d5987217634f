// Reading weapon definitions: the shipped pistol and fists, the edges of the keys (times, ammo
// types, clips, effects, the world model) and every bad definition's message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/player/WeaponTestSupport.h"

namespace {

using weapontest::WeaponTest;

// Puts dictionaries into game.defs, loads them with LoadWeaponDef and reads the weapon's fields
// back. The second argument of a load is the number of rounds in the clip, and -1 asks for as many
// as the clip and the owner's ammunition allow. Define supplies a script object because a load
// without one stops with an error, so a test lists just the keys it is about. OwnedWeapon gives
// the weapon an owner, whose entity number and inventory show up in the expected values.
class WeaponDefTest : public WeaponTest {
protected:
    // A definition of the test script object with the keys given over it.
    void Define(const char* name, std::initializer_list<std::pair<const char*, const char*>> keys) {
        // The caller's keys are set after this one, so a test may replace the script object too,
        // as weapon_plain does with weapon_noskin.
        vxDict dict = Keys({{"weapon_scriptobject", "weapon_test"}});
        for (const auto& kv : keys) {
            dict.Set(kv.first, kv.second);
        }
        // Assigning the whole dictionary drops a definition already stored under the name, so no
        // key of an earlier one is left behind.
        game.defs[name] = dict;
    }
};

TEST_F(WeaponDefTest, ThePistolLoadsItsKeysModelJointsAndEffects) {
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_pistol", -1);
    EXPECT_TRUE(game.errors.empty());

    EXPECT_EQ(weapon->ammoType, 1);
    EXPECT_EQ(weapon->ammoRequired, 1);
    EXPECT_EQ(weapon->clipSize, 8);
    // The load asked for -1 rounds, so the clip is filled to its size of 8. With fewer than 8
    // bullets on the owner the count would be lower.
    EXPECT_EQ(weapon->ammoClip, 8);
    EXPECT_EQ(weapon->lowAmmo, 2);
    EXPECT_EQ(weapon->maxAmmo, 60);
    EXPECT_EQ(weapon->hideTime, 300);
    // Times are kept in milliseconds. The 100 has to come from the pistol's own definition, since
    // one without the key gets 250.
    EXPECT_EQ(weapon->flashTime, 100);
    EXPECT_EQ(weapon->zoomFov, 70);
    EXPECT_EQ(weapon->weaponAngleOffsetAverages, 10);
    EXPECT_FLOAT_EQ(weapon->weaponOffsetScale, 0.005f);
    EXPECT_TRUE(weapon->CanDrop());
    // A script that forbids dropping keeps the weapon in hand.
    weapon->allowDrop = false;
    // allowDrop is the one thing changed since CanDrop answered true, and the null result means
    // that nothing was dropped.
    EXPECT_EQ(weapon->DropItem(vxVec3(0, 0, 0), 0, 0), nullptr);
    weapon->allowDrop = true;

    // The world model hangs from the owner's chest, hidden in the owner's own view.
    EXPECT_EQ(weapon->GetBindMaster(), owner);
    // View ids are the entity number plus one, so a player in slot 0 has view 1. The flash and the
    // effects below use the same id, while the light id for the shadow is offset by 100.
    EXPECT_EQ(weapon->GetRenderEntity()->suppressSurfaceInViewId, owner->entityNumber + 1);
    EXPECT_EQ(weapon->GetRenderEntity()->suppressShadowInLightId, owner->entityNumber + 100);
    // Joints are indices into the model. The effects further down are checked against the same
    // numbers (2 is the flash joint), and -1 stands for a joint that was not found.
    EXPECT_EQ(weapon->barrelJoint, 1);
    EXPECT_EQ(weapon->flashJoint, 2);
    EXPECT_EQ(weapon->ejectJoint, 3);
    EXPECT_EQ(weapon->meleeJoint, 4);
    // Loading leaves the model hidden although the script has already asked for Raise, so a test
    // that wants to see the weapon has to call Show itself.
    EXPECT_TRUE(weapon->IsHidden());

    // The flash is drawn in every view but the owner's.
    EXPECT_EQ(weapon->muzzleFlash.suppressLightInViewId, owner->entityNumber + 1);
    EXPECT_EQ(weapon->muzzleFlash.lightId, owner->entityNumber + 1);
    EXPECT_TRUE(weapon->muzzleFlash.pointLight);
    EXPECT_FLOAT_EQ(weapon->muzzleFlash.lightRadius[2], 120.0f);
    EXPECT_FLOAT_EQ(weapon->muzzleFlash.shaderParms[1], 0.8f);
    EXPECT_FLOAT_EQ(weapon->muzzleFlash.shaderParms[3], 1.0f);
    // The nozzle glow is the reverse of the flash: an allow id instead of a suppress id, which
    // limits it to the owner's view.
    EXPECT_EQ(weapon->nozzleGlow.allowLightInViewId, owner->entityNumber + 1);

    // ASSERT rather than EXPECT, here and at the lookups, because the lines below dereference what
    // Get returns and a null would crash the whole run.
    ASSERT_EQ(weapon->weaponParticles.Num(), 1);
    const WeaponParticle* smoke = weapon->weaponParticles.Get("muzzle_smoke");
    ASSERT_NE(smoke, nullptr);
    EXPECT_STREQ(smoke->particleName, "demo/smoke");
    // The whole mask is compared, so ACTIVE and CONTINUOUS must be clear too: a load declares the
    // effect but does not start it.
    EXPECT_EQ(smoke->bits, WeaponParticle::SMOKE | WeaponParticle::ON_WORLD_MODEL);
    EXPECT_EQ(smoke->joint, 2);
    EXPECT_NE(smoke->particle, nullptr);
    // A handle of -1 means the particle has no entity in the render world. It gets one from an
    // update after it has been started.
    EXPECT_EQ(smoke->modelDefHandle, -1);

    ASSERT_EQ(weapon->weaponLights.Num(), 1);
    const WeaponLight* glow = weapon->weaponLights.Get("muzzle_glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->bits, WeaponLight::ON_WORLD_MODEL);
    // While a light is off, endTime holds its duration in milliseconds. Starting the light turns
    // it into a clock time, and going out turns it back.
    EXPECT_EQ(glow->endTime, 100);
    EXPECT_EQ(glow->joint, 2);
    EXPECT_EQ(glow->lightHandle, -1);
    EXPECT_EQ(glow->light.suppressLightInViewId, owner->entityNumber + 1);
    EXPECT_FLOAT_EQ(glow->light.lightRadius[0], 48.0f);

    // Linked, and the constructor ran at once: the pistol asks to be raised.
    EXPECT_TRUE(weapon->IsLinked());
    // Linking the script object sets these pointers to its booleans. An object that lacks such a
    // field is refused with an error, as the weapon_short row further down shows.
    ASSERT_NE(weapon->WEAPON_ATTACK, nullptr);
    ASSERT_NE(weapon->WEAPON_LOWERWEAPON, nullptr);
    EXPECT_STREQ(weapon->GetIdealState(), "Raise");
    EXPECT_STREQ(weapon->spawnArgs.GetString("def_dropItem"), "moveable_item_pistol");
}

TEST_F(WeaponDefTest, TheFistsNeedNoAmmunitionAndHaveNoModel) {
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_fists", -1);
    EXPECT_TRUE(game.errors.empty());
    EXPECT_EQ(weapon->ammoType, 0);
    EXPECT_EQ(weapon->ammoClip, -1);  // no ammunition is an unlimited supply
    EXPECT_NE(weapon->meleeDef, nullptr);
    EXPECT_FLOAT_EQ(weapon->meleeDistance, 48.0f);
    EXPECT_FALSE(weapon->IsBound());
    EXPECT_EQ(weapon->GetRenderEntity()->hModel, nullptr);
    // With no model there is nothing to look a joint up in, so the four indices come out as -1,
    // which the effect code takes as no joint.
    for (int joint : {weapon->barrelJoint, weapon->flashJoint, weapon->ejectJoint, weapon->meleeJoint}) {
        EXPECT_EQ(joint, -1);
    }
    EXPECT_FALSE(weapon->CanDrop());
    EXPECT_EQ(weapon->DropItem(vxVec3(0, 0, 0), 0, 0), nullptr);
}

TEST_F(WeaponDefTest, TimesAndClipsAtTheirEdges) {
    // 15 is the highest type number accepted; 16 is refused in BadDefinitionsSayWhatIsWrong. The
    // key must be in place before the load that looks the name up.
    game.defs["ammo_types"].Set("ammo_last", "15");
    // The loop writes to owner->inventory before it asks for a weapon, so the owner has to exist
    // by then.
    Owner();
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        int clipArg;
        int bullets;  // the owner's, -1 unlimited
        int hideTime, flashTime, ammoType, clip;
    } cases[] = {
        {"the defaults", {}, 0, 100, 300, 250, 0, 0},
        {"seconds truncate to milliseconds", {{"hide_time", "0.5"}, {"flashTime", "0.0019"}}, 0, 100, 500, 1, 0, 0},
        {"the last ammo type", {{"ammoType", "ammo_last"}, {"ammoRequired", "1"}}, 0, 100, 300, 250, 15, 0},
        {"a clip given is kept",
         {{"ammoType", "ammo_bullets"}, {"ammoRequired", "1"}, {"clipSize", "8"}},
         5,
         100,
         300,
         250,
         1,
         5},
        {"no clip given fills it",
         {{"ammoType", "ammo_bullets"}, {"ammoRequired", "1"}, {"clipSize", "8"}},
         -1,
         100,
         300,
         250,
         1,
         8},
        {"too much for the clip fills it",
         {{"ammoType", "ammo_bullets"}, {"ammoRequired", "1"}, {"clipSize", "8"}},
         9,
         100,
         300,
         250,
         1,
         8},
        {"a full clip needs the shots",
         {{"ammoType", "ammo_bullets"}, {"ammoRequired", "1"}, {"clipSize", "8"}},
         -1,
         3,
         300,
         250,
         1,
         3},
        {"two units a shot",
         {{"ammoType", "ammo_bullets"}, {"ammoRequired", "2"}, {"clipSize", "8"}},
         -1,
         7,
         300,
         250,
         1,
         3},
        {"unlimited ammunition",
         {{"ammoType", "ammo_bullets"}, {"ammoRequired", "1"}, {"clipSize", "8"}},
         -1,
         -1,
         300,
         250,
         1,
         -1},
        {"no ammunition type is unlimited", {{"clipSize", "8"}}, -1, 100, 300, 250, 0, -1},
        {"numbers given as text read as 0", {{"clipSize", "lots"}, {"hide_time", "soon"}}, 4, 100, 0, 250, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxDict dict = Keys({{"weapon_scriptobject", "weapon_test"}});
        for (const auto& kv : c.keys) {
            dict.Set(kv.first, kv.second);
        }
        game.defs["weapon_case"] = dict;
        // Type 1 is ammo_bullets. The amount is written in every pass because earlier rows leave
        // 3, 7 or -1 behind.
        owner->inventory.ammo[1] = c.bullets;
        vxWeapon* weapon = OwnedWeapon();
        weapon->LoadWeaponDef("weapon_case", c.clipArg);
        // The default of 300 applies when the key is absent. A key whose text is no number still
        // counts as given and reads as 0, so "soon" yields 0 and not 300.
        EXPECT_EQ(weapon->hideTime, c.hideTime);
        // The fraction is dropped: 0.0019 s is 1.9 ms and becomes 1, where rounding would give 2.
        EXPECT_EQ(weapon->flashTime, c.flashTime);
        EXPECT_EQ(weapon->ammoType, c.ammoType);
        // A count the clip can hold is kept: 5 of 8 stays 5. For -1 or 9 the clip is filled to 8
        // and then cut to the shots the owner has, so 3 bullets give 3, and 7 bullets at 2 a shot
        // give 7 / 2 = 3. From an unlimited supply the fill gives -1. The first row has no ammo
        // type either, but its count of 0 fits and is kept.
        EXPECT_EQ(weapon->ammoClip, c.clip);
        // A new weapon for each row means a field the load failed to write cannot pass on a value
        // left by the row before.
        delete weapon;
    }
    EXPECT_TRUE(game.errors.empty());
}

TEST_F(WeaponDefTest, EffectsOfTheDefinition) {
    // The weapon_particle and weapon_light keys give just a name. The settings are read from keys
    // that begin with that name, which is why "puff" listed twice leads to the same settings and a
    // single record.
    Define("weapon_fx", {{"model_world", "weapon_pistol_world"},
                         {"joint_attach", "chest"},
                         {"world_barrel_joint", "flash"},
                         {"melee_tracerWidth", "3"},
                         // One name twice: one record, from the name's own keys.
                         {"weapon_particle1", "puff"},
                         {"weapon_particle2", "puff"},
                         {"puff_particle", "models/puff.prt"},
                         {"puff_offset", "1 2 3"},
                         {"puff_weaponDepthHack", "1"},
                         // A point light keeps no projection, an always-on one no end time.
                         {"weapon_light1", "lamp"},
                         {"lamp_pointLight", "1"},
                         {"lamp_target", "9 9 9"},
                         {"lamp_endTime", "2"},
                         {"lamp_color", "0.5 0.25 1"},
                         {"weapon_light2", "spot"},
                         {"spot_alwaysOn", "0"},
                         {"spot_target", "0 0 64"},
                         {"spot_onWorldModel", "1"},
                         {"spot_joint", "melee"},
                         {"snd_hum", "two_rooms/hum"}});
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_fx", -1);
    // The barrel key names the model's flash joint, so the index is 2 and not the pistol's 1.
    EXPECT_EQ(weapon->barrelJoint, 2);
    EXPECT_TRUE(weapon->meleeTraceHasWidth);
    // The width is used as a reach to both sides: 3 makes a box from -3 to 3, which is 6 units
    // across.
    EXPECT_FLOAT_EQ(weapon->meleeTraceBounds[0][1], -3.0f);
    EXPECT_FLOAT_EQ(weapon->meleeTraceBounds[1][2], 3.0f);
    EXPECT_NE(weapon->hum, nullptr);
    EXPECT_STREQ(weapon->spawnArgs.GetString("snd_hum"), "two_rooms/hum");

    ASSERT_EQ(weapon->weaponParticles.Num(), 1);
    const WeaponParticle* puff = weapon->weaponParticles.Get("puff");
    // No key asks for CONTINUOUS, so it is the default for a particle. ON_WORLD_MODEL is missing
    // because it has to be asked for, and that also puts the particle in the owner's view below.
    EXPECT_EQ(puff->bits, WeaponParticle::HAS_OFFSET | WeaponParticle::CONTINUOUS);
    EXPECT_EQ(puff->joint, -1);
    EXPECT_FLOAT_EQ(puff->offset[2], 3.0f);
    EXPECT_FLOAT_EQ(puff->dir[0], 1.0f);
    // Seen only in the owner's view, with the depth hack.
    EXPECT_EQ(puff->renderEntity.allowSurfaceInViewId, owner->entityNumber + 1);
    EXPECT_TRUE(puff->renderEntity.weaponDepthHack);
    EXPECT_FLOAT_EQ(puff->renderEntity.shaderParms[3], 1.0f);

    const WeaponLight* lamp = weapon->weaponLights.Get("lamp");
    ASSERT_NE(lamp, nullptr);
    // ALWAYS_ON is a default as well. It overrides the 2 seconds in lamp_endTime, leaving 0, since
    // a light that stays on has no duration to count down.
    EXPECT_EQ(lamp->bits, WeaponLight::ALWAYS_ON);
    EXPECT_EQ(lamp->endTime, 0);
    EXPECT_FLOAT_EQ(lamp->light.target[0], 0.0f);
    EXPECT_FLOAT_EQ(lamp->light.shaderParms[1], 0.25f);
    EXPECT_EQ(lamp->light.allowLightInViewId, owner->entityNumber + 1);
    const WeaponLight* spot = weapon->weaponLights.Get("spot");
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->bits, WeaponLight::ON_WORLD_MODEL);
    // No end time is given for the spot, and it comes out as 250 ms, the same number as the
    // default flash time.
    EXPECT_EQ(spot->endTime, 250);
    EXPECT_EQ(spot->joint, 4);
    // The definition gives a target but no end, and the end takes the target's 64.
    EXPECT_FLOAT_EQ(spot->light.end[2], 64.0f);

    // Loading again starts from a clear weapon: the old sound keys and records go.
    weapon->LoadWeaponDef("weapon_test", -1);
    EXPECT_EQ(weapon->spawnArgs.FindKey("snd_hum"), nullptr);
    EXPECT_EQ(weapon->weaponParticles.Num(), 0);
    EXPECT_EQ(weapon->weaponLights.Num(), 0);
    EXPECT_EQ(weapon->hum, nullptr);
}

// Each bad definition names itself; a long effect name is refused rather than cut to a name
// another effect may have.
TEST_F(WeaponDefTest, BadDefinitionsSayWhatIsWrong) {
    // 16 and -1 are the nearest values outside the accepted range of 0 to 15, one on either side.
    game.defs["ammo_types"].Set("ammo_big", "16");
    game.defs["ammo_types"].Set("ammo_neg", "-1");
    // One character more than the 63 allowed. The table keeps plain pointers into this string, so
    // it must outlive the loop.
    const std::string longName(64, 'p');
    const std::string longParticle(128, 'q');
    const struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> keys;
        const char* error;    // "" for none
        const char* warning;  // "" for none
    } cases[] = {
        {"ammo type 16",
         {{"ammoType", "ammo_big"}},
         "Ammo type 'ammo_big' value out of range.  Maximum ammo types is 16.\n",
         ""},
        {"ammo type -1",
         {{"ammoType", "ammo_neg"}},
         "Ammo type 'ammo_neg' value out of range.  Maximum ammo types is 16.\n",
         ""},
        {"an unknown ammo type", {{"ammoType", "ammo_acorns"}}, "Unknown ammo type 'ammo_acorns'", ""},
        {"an unknown melee", {{"def_melee", "damage_nothing"}}, "Unknown melee 'damage_nothing'", ""},
        {"an unknown brass", {{"def_ejectBrass", "debris_nothing"}}, "", "Unknown brass 'debris_nothing'"},
        {"no script object", {{"weapon_scriptobject", nullptr}}, "No 'weapon_scriptobject' set on 'weapon_bad'.", ""},
        {"a script object that does not exist",
         {{"weapon_scriptobject", "weapon_nothing"}},
         "Script object 'weapon_nothing' not found on weapon 'weapon_bad'.",
         ""},
        {"a missing boolean",
         {{"weapon_scriptobject", "weapon_short"}},
         "Missing 'WEAPON_SPECIAL' field in script object 'weapon_short'",
         ""},
        {"no constructor",
         {{"weapon_scriptobject", "weapon_noinit"}},
         "Missing constructor on 'weapon_noinit' for weapon",
         ""},
        {"a long particle name",
         {{"weapon_particle1", longName.c_str()}},
         "",
         "Weapon particle name 'pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp' of 64 characters is "
         "too "
         "long on 'weapon_bad' (at most 63)"},
        {"a long light name",
         {{"weapon_light1", longName.c_str()}},
         "",
         "Weapon light name 'pppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppppp' of 64 characters is too "
         "long on 'weapon_bad' (at most 63)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxDict dict = Keys({{"weapon_scriptobject", "weapon_test"}});
        for (const auto& kv : c.keys) {
            // A null value takes the key out of the base dictionary, which is how a row can test a
            // missing script object.
            if (kv.second) {
                dict.Set(kv.first, kv.second);
            } else {
                dict.Delete(kv.first);
            }
        }
        game.defs["weapon_bad"] = dict;
        game.warnings.clear();
        vxWeapon* weapon = OwnedWeapon();
        // The error must match in full. Rows that give only a warning expect an empty error, so
        // their load runs to its end.
        EXPECT_EQ(ErrorOf([&] { weapon->LoadWeaponDef("weapon_bad", -1); }), c.error);
        std::string warnings;
        for (const std::string& w : game.warnings) {
            warnings += w;
        }
        // Warnings are joined and searched, so a further warning from the same load does not fail
        // the row.
        EXPECT_NE(warnings.find(c.warning), std::string::npos) << warnings;
        // The weapon can still be read and deleted after a failed load, and a refused effect name
        // leaves no record behind.
        EXPECT_EQ(weapon->weaponParticles.Num() + weapon->weaponLights.Num(), 0);
        delete weapon;
    }

    // The particle's declaration name has a field of its own.
    Define("weapon_longdecl", {{"weapon_particle1", "puff"}, {"puff_particle", longParticle.c_str()}});
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_longdecl", -1);
    EXPECT_EQ(weapon->weaponParticles.Num(), 0);

    // A definition that does not exist loads as an empty one.
    EXPECT_EQ(ErrorOf([&] { weapon->LoadWeaponDef("weapon_missing", -1); }),
              "No 'weapon_scriptobject' set on 'weapon_missing'.");
}

// The script's skin function runs on the frame-command thread once the weapon is linked; a
// script without one is warned about.
TEST_F(WeaponDefTest, LoadingRunsTheScriptsSkinFunction) {
    game.frameCommandThread = new vxThread;
    game.frameCommandThread->ManualDelete();
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_test", -1);
    // One load runs the script function exactly once; the script counts its runs in this global.
    EXPECT_EQ(Global("testSkins"), 1.0f);
    Define("weapon_plain", {{"weapon_scriptobject", "weapon_noskin"}});
    game.warnings.clear();
    weapon->LoadWeaponDef("weapon_plain", -1);
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "Can't find function 'UpdateSkin' in object 'weapon_noskin'");
    delete game.frameCommandThread;
    // The test deletes the thread itself, so the pointer is cleared to keep the game from using a
    // freed thread during teardown.
    game.frameCommandThread = nullptr;
}

TEST_F(WeaponDefTest, CachingLoadsTheGuiOfAnExistingDefinition) {
    Define("weapon_gui", {{"gui", "guis/weapons/pistol.gui"}});
    // CacheWeapon is static and needs no weapon or owner. The second name has no definition and
    // must add no request, which the count of one confirms.
    vxWeapon::CacheWeapon("weapon_gui");
    vxWeapon::CacheWeapon("weapon_none");
    ASSERT_EQ(guis.requests.size(), 1u);
    EXPECT_EQ(guis.requests[0], "guis/weapons/pistol.gui 101");
}

}  // namespace
