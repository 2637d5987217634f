// The weapon on the network: the snapshot's stored bits, what a client reads from it for its own
// and other players' weapons, and the reload and skin events with their ages and bad numbers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "tests/game/player/WeaponSkinTestSupport.h"

namespace {

using weapontest::WeaponSkinTest;

// Both ends of the wire meet in this fixture. Written and Read run the weapon's own snapshot code,
// and Receive hands it an event message. Snapshot and Long build the expected bytes by hand, so a
// mistake shared by writer and reader still shows up against them.
class WeaponNetworkTest : public WeaponSkinTest {
protected:
    WeaponNetworkTest() { game.defs["player_weapon"] = Keys({{"spawnclass", "vxWeapon"}}); }

    vxWeapon* Pistol() {
        vxWeapon* weapon = OwnedWeapon();
        weapon->LoadWeaponDef("weapon_pistol", -1);
        // The streamed message is evaluated only when the check fails, so errors[0] is not touched
        // while the list is empty.
        EXPECT_TRUE(game.errors.empty()) << game.errors[0];
        return weapon;
    }
    // The snapshot written against no base: its bytes, and the bits used in bitsWritten.
    std::vector<unsigned char> Written(const vxWeapon* weapon, int* bitsWritten = nullptr) {
        byte buffer[16] = {};
        vxBitMsg delta;
        delta.Init(buffer, sizeof(buffer));
        vxBitMsgDelta msg;
        msg.InitWriting(nullptr, nullptr, &delta);
        weapon->WriteToSnapshot(msg);
        if (bitsWritten) {
            *bitsWritten = delta.GetNumBitsWritten();
        }
        // GetSize counts whole bytes, so the nine bits of a full snapshot come back as two bytes,
        // the upper bits of the second staying zero.
        return std::vector<unsigned char>(buffer, buffer + delta.GetSize());
    }
    // Reads the snapshot bytes into the weapon.
    void Read(vxWeapon* weapon, std::vector<unsigned char> bytes) {
        // The bytes are taken by value because the message wants a writable buffer. Init gives it
        // the storage, SetSize says how much of it is message, and BeginReading goes to the start;
        // the reader is attached after that.
        vxBitMsg delta;
        delta.Init(bytes.data(), static_cast<int>(bytes.size()));
        delta.SetSize(static_cast<int>(bytes.size()));
        delta.BeginReading();
        vxBitMsgDelta msg;
        msg.InitReading(nullptr, nullptr, &delta);
        weapon->ReadFromSnapshot(msg);
    }
    // The layout with no base: the clip in the low seven bits of the first byte, the light in its
    // top bit, the firing bit lowest in the second. Clip 8 with both set gives 0x88, 0x01; clip -1
    // alone is masked to 0x7f, 0x00.
    static std::vector<unsigned char> Snapshot(int clip, bool light, bool firing) {
        return {static_cast<unsigned char>((clip & 0x7f) | (light ? 0x80 : 0)), static_cast<unsigned char>(firing)};
    }
    bool Receive(vxWeapon* weapon, int event, int time, std::vector<unsigned char> payload = {}) {
        // The spare byte keeps the buffer non-empty when an event has no payload. SetSize below
        // leaves it out of the message, so a payload that is too short stays too short for the
        // weapon's reader.
        payload.resize(payload.size() + 1);
        vxBitMsg msg;
        msg.Init(payload.data(), static_cast<int>(payload.size()));
        msg.SetSize(static_cast<int>(payload.size()) - 1);
        msg.BeginReading();
        return weapon->ClientReceiveEvent(event, time, msg);
    }
    // Lowest byte first: 1 becomes 01 00 00 00 and -7 becomes f9 ff ff ff. Going through unsigned
    // keeps the shifts well defined for negative numbers.
    static std::vector<unsigned char> Long(int value) {
        const uint32_t v = static_cast<uint32_t>(value);
        return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
                static_cast<unsigned char>(v >> 24)};
    }
};

TEST_F(WeaponNetworkTest, TheSnapshotStoresSevenSignedBitsThenTheLightAndFiringBits) {
    vxWeapon* weapon = Pistol();
    const struct {
        int clip;
        bool light, firing;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {63, false, false, {0x3f, 0x00}}, {-1, false, false, {0x7f, 0x00}}, {0, true, false, {0x80, 0x00}},
        {-64, false, true, {0x40, 0x01}}, {8, true, true, {0x88, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        weapon->ammoClip = c.clip;
        weapon->lightOn = c.light;
        weapon->isFiring = c.firing;
        int bits = 0;
        EXPECT_EQ(Written(weapon, &bits), c.bytes);
        // Seven bits of clip and one each for light and firing; without a base no change flags are
        // added.
        EXPECT_EQ(bits, 9);
        // 100 doesn't fit in seven signed bits, so a read that left the clip alone could not match
        // any row.
        weapon->ammoClip = 100;
        Read(weapon, c.bytes);
        EXPECT_EQ(weapon->AmmoInClip(), c.clip);
        EXPECT_EQ(weapon->isFiring, c.firing);
    }
}

TEST_F(WeaponNetworkTest, AClipBeyondSevenBitsWarnsAndSendsItsLowBits) {
    vxWeapon* weapon = Pistol();
    // One past the largest clip, 63. Its low seven bits are 0x40, whose top bit is the sign, so
    // the reader gets -64.
    weapon->ammoClip = 64;
    // Loading the pistol may have warned already; what is left after the write must come from the
    // write.
    testCommon.warnings.clear();
    EXPECT_EQ(Written(weapon), Snapshot(64, false, false));
    EXPECT_FALSE(testCommon.warnings.empty());
    Read(weapon, Snapshot(64, false, false));
    EXPECT_EQ(weapon->AmmoInClip(), -64);
}

TEST_F(WeaponNetworkTest, AnUnchangedSnapshotSendsOnlyItsChangedBits) {
    vxWeapon* weapon = Pistol();
    weapon->ammoClip = 5;
    byte baseBuffer[16] = {}, deltaBuffer[16] = {};
    vxBitMsg base, delta;
    base.Init(baseBuffer, sizeof(baseBuffer));
    vxBitMsgDelta first;
    first.InitWriting(nullptr, nullptr, &base);
    weapon->WriteToSnapshot(first);
    // The first snapshot is now the base. It has to be set to reading from its start, since the
    // second write compares its fields with it.
    base.BeginReading();
    delta.Init(deltaBuffer, sizeof(deltaBuffer));
    vxBitMsgDelta second;
    second.InitWriting(&base, nullptr, &delta);
    weapon->WriteToSnapshot(second);
    EXPECT_FALSE(second.HasChanged());
    // One "unchanged" flag for each of the three fields, in place of the nine bits of a full
    // snapshot.
    EXPECT_EQ(delta.GetNumBitsWritten(), 3);
}

TEST_F(WeaponNetworkTest, OnlyAnotherPlayersWeaponFollowsTheFiringBit) {
    const struct {
        const char* what;
        int localClient;
        bool netFiring, firing;
        const char* idealState;
        bool netFiringAfter;
    } cases[] = {
        {"another's weapon starts firing", 1, false, true, "Fire", true},
        {"another's weapon stops firing", 1, true, false, "Idle", false},
        {"already firing asks no new state", 1, true, true, "", true},
        {"not firing stays so", 1, false, false, "", false},
        {"the local player's own weapon ignores the bit", 0, false, true, "", false},
    };
    vxWeapon* weapon = Pistol();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The weapon belongs to client 0, so a local client of 1 makes it another player's.
        game.localClientNum = c.localClient;
        // Emptied before the read, so an empty string afterwards means that no state was asked
        // for.
        weapon->idealState = "";
        *weapon->WEAPON_NETFIRING = c.netFiring;
        Read(weapon, Snapshot(3, false, c.firing));
        EXPECT_STREQ(weapon->GetIdealState(), c.idealState);
        EXPECT_EQ(*weapon->WEAPON_NETFIRING != 0, c.netFiringAfter);
        // The plain flag follows the bit even on the local player's own weapon. The rows alternate
        // the bit, so from the second row on the read has to change it.
        EXPECT_EQ(weapon->isFiring, c.firing);
    }
}

TEST_F(WeaponNetworkTest, ALightBitThatDiffersAsksTheScriptToToggleIt) {
    vxWeapon* weapon = Pistol();
    const struct {
        bool lightOn, bit, linked, reload;
    } cases[] = {{false, true, true, true},
                 {true, false, true, true},
                 {true, true, true, false},
                 {false, false, true, false},
                 {false, true, false, false}};
    // The script is asked through WEAPON_RELOAD, and just when the bit differs from lightOn on a
    // linked weapon. The last row differs too, but is unlinked and asks nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.lightOn) + std::to_string(c.bit) + std::to_string(c.linked));
        weapon->lightOn = c.lightOn;
        weapon->isLinked = c.linked;
        *weapon->WEAPON_RELOAD = false;
        Read(weapon, Snapshot(3, c.bit, false));
        EXPECT_EQ(*weapon->WEAPON_RELOAD != 0, c.reload);
        EXPECT_EQ(weapon->lightOn, c.lightOn) << "the light itself is the script's";
    }
}

TEST_F(WeaponNetworkTest, ReloadEventsAndTheirAges) {
    vxWeapon* weapon = Pistol();
    // Late enough that the ages 999 and 1000 give the positive times 49001 and 49000, on either
    // side of the limit for a reload. An end of reload has no such limit: age 100000 gives time
    // -50000 and still counts.
    game.time = 50000;
    const struct {
        int event, age;
        bool reload, endReload;
    } cases[] = {
        {vxWeapon::EVENT_RELOAD, 0, true, false},         {vxWeapon::EVENT_RELOAD, 999, true, false},
        {vxWeapon::EVENT_RELOAD, 1000, false, true},      {vxWeapon::EVENT_ENDRELOAD, 0, false, true},
        {vxWeapon::EVENT_ENDRELOAD, 100000, false, true}, {vxWeapon::EVENT_RELOAD, -2147483647, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.event) + " " + std::to_string(c.age));
        *weapon->WEAPON_NETRELOAD = false;
        *weapon->WEAPON_NETENDRELOAD = true;
        // The end flag starts opposite to what a fresh event should leave: a reload has to clear
        // it, an end of reload has to set it.
        if (c.event == vxWeapon::EVENT_ENDRELOAD) {
            *weapon->WEAPON_NETENDRELOAD = false;
        }
        // The time is the sender's; an age past the int range is still old.
        const long long sent = static_cast<long long>(game.time) - c.age;
        // The age -2147483647 is a marker for the earliest int time. Measured from 50000 that time
        // is 2147533648 old, more than an int holds, so a plain int subtraction would overflow.
        const int time = c.age == -2147483647 ? -2147483647 - 1 : static_cast<int>(sent);
        EXPECT_TRUE(Receive(weapon, c.event, time));
        EXPECT_EQ(*weapon->WEAPON_NETRELOAD != 0, c.reload);
        EXPECT_EQ(*weapon->WEAPON_NETENDRELOAD != 0, c.endReload);
    }
    // Unbound variables are left alone.
    weapon->Clear();
    // With no script variable to set, the events still count as handled.
    EXPECT_TRUE(Receive(weapon, vxWeapon::EVENT_RELOAD, game.time));
    EXPECT_TRUE(Receive(weapon, vxWeapon::EVENT_ENDRELOAD, game.time));
}

TEST_F(WeaponNetworkTest, TheSkinEventTakesOnlyNumbersOfSkinDeclarations) {
    // The order matters, as the event carries a skin's number: plain is 0, gold is 1, and 2 is the
    // first number past the end.
    skinDecls.AddSkin("skins/plain");
    const vxDeclSkin* gold = skinDecls.AddSkin("skins/gold");
    vxWeapon* weapon = Pistol();
    const struct {
        const char* what;
        std::vector<unsigned char> payload;
        const vxDeclSkin* skin;
        bool warns;
    } cases[] = {
        {"a skin's number", Long(1), gold, false},
        {"-1 is no skin", Long(-1), nullptr, false},
        {"a number past the skins", Long(2), nullptr, true},
        {"a large number", Long(0x7fffffff), nullptr, true},
        {"another negative number", Long(-7), nullptr, true},
        {"a payload too short reads as no skin", {0x01}, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starting from gold, a row that expects no skin passes only if the event really cleared
        // it.
        weapon->GetRenderEntity()->customSkin = gold;
        game.warnings.clear();
        EXPECT_TRUE(Receive(weapon, vxWeapon::EVENT_CHANGESKIN, game.time, c.payload));
        EXPECT_EQ(weapon->GetRenderEntity()->customSkin, c.skin);
        EXPECT_EQ(game.warnings.size(), c.warns ? 1u : 0u);
    }
    game.warnings.clear();
    Receive(weapon, vxWeapon::EVENT_CHANGESKIN, game.time, Long(5));
    // An ASSERT, so that the test stops here rather than index an empty list on the next line.
    ASSERT_EQ(game.warnings.size(), 1u);
    EXPECT_EQ(game.warnings[0], "weapon 'player1_weapon': the server's skin 5 is no skin declaration");
}

TEST_F(WeaponNetworkTest, OtherEventNumbersGoToTheEntityBase) {
    vxWeapon* weapon = Pistol();
    EXPECT_TRUE(Receive(weapon, vxEntity::EVENT_STOPSOUNDSHADER, game.time, {0}));
    // The weapon has no event of this number and neither has its base, so the result is false,
    // unlike the sound event above, which the base handles.
    EXPECT_FALSE(Receive(weapon, vxWeapon::EVENT_MAXEVENTS, game.time));
    EXPECT_FALSE(Receive(weapon, 255, game.time));
}

}  // namespace
