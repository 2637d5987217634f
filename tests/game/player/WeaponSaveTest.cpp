// The weapon's save record: a loaded pistol with its particle and light saves, restores and saves
// again to the same bytes; the records' bits are stored reversed; a lit light comes back in the
// load's render world; damaged records end the load with an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "framework/files/File.h"
#include "game/SaveGame.h"
#include "tests/game/player/WeaponTestSupport.h"

namespace {

using weapontest::WeaponTest;

std::vector<char> SaveWeapon(const vxWeapon& weapon) {
    std::vector<char> buffer(1 << 16);
    vxFile_Memory out("save", buffer.data(), static_cast<int>(buffer.size()));
    {
        vxSaveGame savefile(&out);
        savefile.WriteObjectTable();
        weapon.vxWeapon::Save(&savefile);
    }
    buffer.resize(out.Tell());
    return buffer;
}

void RestoreWeapon(vxWeapon& weapon, const std::vector<char>& bytes) {
    vxFile_Memory in("save", bytes.data(), static_cast<int>(bytes.size()));
    vxRestoreGame restore(&in);
    restore.CreateObjects();
    weapon.vxWeapon::Restore(&restore);
}

size_t Find(const std::vector<char>& bytes, const std::string& text) {
    const auto at = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    EXPECT_NE(at, bytes.end()) << text;
    return at - bytes.begin();
}

void PutInt(std::vector<char>& bytes, size_t at, int value) {
    const uint32_t u = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; i++) {
        bytes[at + i] = static_cast<char>((u >> (8 * i)) & 0xff);
    }
}

class WeaponSaveTest : public WeaponTest {
protected:
    // A weapon of the same definition, without the thread and owner that the lone record
    // cannot name.
    vxWeapon* Target() {
        vxWeapon* weapon = OwnedWeapon(false);
        weapon->LoadWeaponDef("weapon_pistol", -1);
        delete weapon->thread;
        weapon->thread = nullptr;
        return weapon;
    }
    // Where a record's bits byte sits: before the length of its name.
    static size_t BitsOf(const std::vector<char>& bytes, const char* name) { return Find(bytes, name) - 5; }
};

TEST_F(WeaponSaveTest, SaveRestoreSaveGivesTheSameBytes) {
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_pistol", 5);
    weapon->Raise();
    Frames(weapon, 3);
    weapon->LowerWeapon();
    WeaponParticle* smoke = weapon->weaponParticles.Get("muzzle_smoke");
    smoke->Set(WeaponParticle::ACTIVE, true);
    smoke->startTime = game.time;
    const std::vector<char> first = SaveWeapon(*weapon);
    // The fuzz seeds: point VX_WEAPON_SAVE_OUT at a folder outside the tree and copy its files
    // into tests/data/fuzz/weapon_restore/.
    if (const char* out = getenv("VX_WEAPON_SAVE_OUT")) {
        std::ofstream(std::string(out) + "/pistol.save", std::ios::binary).write(first.data(), first.size());
        vxWeapon fresh;
        const std::vector<char> small = SaveWeapon(fresh);
        std::ofstream(std::string(out) + "/fresh.save", std::ios::binary).write(small.data(), small.size());
    }

    vxWeapon* copy = Target();
    RestoreWeapon(*copy, first);
    EXPECT_EQ(copy->AmmoInClip(), 5);
    EXPECT_STREQ(copy->GetState(), weapon->GetState());
    EXPECT_EQ(copy->hideStartTime, weapon->hideStartTime);
    EXPECT_EQ(copy->GetWeaponDef(), weapon->GetWeaponDef());
    EXPECT_NE(copy->meleeDef, nullptr);
    ASSERT_NE(copy->weaponParticles.Get("muzzle_smoke"), nullptr);
    EXPECT_EQ(copy->weaponParticles.Get("muzzle_smoke")->bits, smoke->bits);
    EXPECT_NE(copy->weaponParticles.Get("muzzle_smoke")->particle, nullptr);
    EXPECT_EQ(copy->weaponLights.Get("muzzle_glow")->endTime, 100);
    EXPECT_EQ(FirstDifference(SaveWeapon(*copy), first), -1);
}

// In the file the bits run the other way round: the smoke particle on the world model (0x44 in
// memory) is stored as 0x22, the light on the world model (0x08) as 0x10.
TEST_F(WeaponSaveTest, TheRecordsBitsAreStoredReversed) {
    const struct {
        uint8_t memory, saved;
    } cases[] = {{0x80, 0x01}, {0x44, 0x22}, {0x01, 0x80}, {0x08, 0x10}, {0xF8, 0x1F}, {0x00, 0x00}};
    for (const auto& c : cases) {
        EXPECT_EQ(WeaponBitsToSave(c.memory), c.saved) << int(c.memory);
        EXPECT_EQ(WeaponBitsFromSave(c.saved), c.memory) << int(c.memory);
    }
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_pistol", -1);
    const std::vector<char> bytes = SaveWeapon(*weapon);
    EXPECT_EQ(static_cast<uint8_t>(bytes[BitsOf(bytes, "muzzle_smoke")]), 0x22);
    EXPECT_EQ(static_cast<uint8_t>(bytes[BitsOf(bytes, "muzzle_glow")]), 0x10);
}

TEST_F(WeaponSaveTest, ALitLightAndFlashComeBackInTheLoadsWorld) {
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_pistol", -1);
    WeaponLight* glow = weapon->weaponLights.Get("muzzle_glow");
    glow->Set(WeaponLight::ACTIVE, true);
    glow->lightHandle = 7;  // a handle of the world that was saved
    weapon->muzzleFlashHandle = 9;
    weapon->nozzleGlowHandle = 4;
    const std::vector<char> bytes = SaveWeapon(*weapon);
    glow->lightHandle = -1;
    weapon->muzzleFlashHandle = -1;
    weapon->nozzleGlowHandle = -1;

    vxWeapon* copy = Target();
    world.lightCalls.clear();
    RestoreWeapon(*copy, bytes);
    ASSERT_EQ(world.lightCalls.size(), 2u);
    EXPECT_EQ(copy->muzzleFlashHandle, static_cast<int>(world.lights.size()) - 2);
    EXPECT_EQ(copy->weaponLights.Get("muzzle_glow")->lightHandle, static_cast<int>(world.lights.size()) - 1);
    EXPECT_FLOAT_EQ(world.lights.back().lightRadius[0], 48.0f);
    // The nozzle glow never enters a world: its saved handle names nothing.
    EXPECT_EQ(copy->nozzleGlowHandle, -1);
}

TEST_F(WeaponSaveTest, DamagedRecordsEndTheLoad) {
    vxWeapon* weapon = OwnedWeapon();
    weapon->LoadWeaponDef("weapon_pistol", -1);
    const std::vector<char> good = SaveWeapon(*weapon);
    const size_t particleCount = BitsOf(good, "muzzle_smoke") - 4;
    const size_t lightCount = BitsOf(good, "muzzle_glow") - 4;

    // Names longer than the records' fields, as a file of another build could hold them.
    WeaponParticle longPart = *weapon->weaponParticles.Get("muzzle_smoke");
    vxWeapon* longer = OwnedWeapon(false);
    longer->LoadWeaponDef("weapon_pistol", -1);
    const std::string longName(63, 'n');
    std::vector<char> longBytes = SaveWeapon(*longer);
    {
        vxStr::Copynz(longPart.name, longName.c_str(), sizeof(longPart.name));
        longer->weaponParticles.Set(longPart.name, longPart);
        longBytes = SaveWeapon(*longer);
        // One more letter in the file than any record holds.
        const size_t at = Find(longBytes, longName);
        PutInt(longBytes, at - 4, 64);
        longBytes.insert(longBytes.begin() + at, 'n');
    }

    vxWeapon* jointed = OwnedWeapon(false);
    jointed->LoadWeaponDef("weapon_pistol", -1);
    jointed->weaponParticles.Get("muzzle_smoke")->joint = 99;
    const std::vector<char> badJoint = SaveWeapon(*jointed);

    const struct {
        const char* what;
        std::vector<char> bytes;
        const char* error;
    } cases[] = {
        {"a huge particle count",
         [&] {
             std::vector<char> b = good;
             PutInt(b, particleCount, 0x7fffffff);
             return b;
         }(),
         "vxWeapon::Restore: bad weapon particle count 2147483647 on '"},
        {"a negative light count",
         [&] {
             std::vector<char> b = good;
             PutInt(b, lightCount, -1);
             return b;
         }(),
         "vxWeapon::Restore: bad weapon light count -1 on '"},
        {"a long particle name", longBytes, "vxWeapon::Restore: weapon particle name of 64 characters on '"},
        {"a joint the model lacks", badJoint, "vxWeapon::Restore: joint 99 out of range on '"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vxWeapon* copy = Target();
        // The message names the weapon restored into.
        EXPECT_EQ(ErrorOf([&] { RestoreWeapon(*copy, c.bytes); }).find(c.error), 0u);
        delete copy;
    }

    // A file cut anywhere ends in an error, never past the bytes there are.
    for (size_t cut : {size_t(4), good.size() / 3, good.size() / 2, good.size() - 1}) {
        vxWeapon* copy = Target();
        std::vector<char> bytes(good.begin(), good.begin() + cut);
        EXPECT_NE(ErrorOf([&] { RestoreWeapon(*copy, bytes); }), "") << cut;
        delete copy;
    }
}

}  // namespace
