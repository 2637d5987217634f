// The player in a network game: its entity and state snapshots, the events of both directions,
// the user information's spectate, ready, team and skin rules, team balance, spectator cycling
// and the lag check through the network system.
#include <gtest/gtest.h>

#include <climits>

#include <string>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "game/mp/MultiplayerGame.h"
#include "session/NetworkSystem.h"
#include "tests/game/player/PlayerTestSupport.h"
#include "tests/game/player/PlayerTicTestSupport.h"

namespace {

// Only client 1 reports the settable silence and other clients report 0, so a check that asked
// about the wrong client number would show. The client-side query gives a fixed 5000, above the
// limit of 1000 used in the lag test, so taking that path by mistake would show as well.
class vxLagNetwork : public vxNetworkSystem {
public:
    int sinceLastPacket = 0;
    void ServerSendReliableMessage(int, const vxBitMsg&) override {}
    void ServerSendReliableMessageExcluding(int, const vxBitMsg&) override {}
    int ServerGetClientPing(int) override { return 0; }
    void ClientSendReliableMessage(const vxBitMsg&) override {}
    int ServerGetClientTimeSinceLastPacket(int clientNum) override { return clientNum == 1 ? sinceLastPacket : 0; }
    int ClientGetTimeSinceLastPacket() override { return 5000; }
};

class PlayerNetworkTest : public PlayerTicTest {
protected:
    // The second player takes client slot 1, so lag queries about it name client 1. The four
    // client slots are more than the two players made here, and tests that count or cycle clients
    // set numClients themselves.
    PlayerNetworkTest() {
        other = NewPlayer(1, vxVec3(260, 352, 0.1f));
        game.entityDefBits = -8;
        game.numClients = 4;
    }

    // The writer's entity snapshot, read by the reader against no base.
    void Transfer(const vxPlayer* writer, vxPlayer* reader, int sequence) {
        // One buffer serves both directions: the writer fills it, BeginReading rewinds it, and the
        // reader takes the same bits. With no base on either side, the fields don't depend on an
        // earlier snapshot.
        byte buffer[MAX_ENTITY_STATE_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        vxBitMsgDelta out;
        out.InitWriting(nullptr, nullptr, &msg);
        writer->WriteToSnapshot(out);
        msg.BeginReading();
        vxBitMsgDelta in;
        in.InitReading(nullptr, nullptr, &msg);
        // The sequence has to be in place before the read, because ReadFromSnapshot measures its
        // distance from lastSnapshotSequence to tell a fresh hurt from a stale one, then stores it
        // there.
        reader->snapshotSequence = sequence;
        reader->ReadFromSnapshot(in);
    }

    // A client event with the payload bits given by fill.
    template <typename Fill>
    bool ClientEvent(vxPlayer* p, int event, Fill fill) {
        byte buffer[MAX_EVENT_PARAM_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        // The fill callback must write its bits in the order and widths in which
        // ClientReceiveEvent reads them for that event; nothing in the message describes its
        // layout.
        fill(msg);
        msg.BeginReading();
        return p->ClientReceiveEvent(event, game.time, msg);
    }

    // This is a reference into the game's own dictionary, so a test both sets the keys
    // ApplyUserInfo reads and sees the values it writes back.
    vxDict& Info(int client) { return game.clientUserInfo[client]; }

    vxPlayer* other;
};

// Two spawned fixture players, with their script objects and definitions.
class PlayerNetworkSpawnedTest : public playertest::PlayerTest {
protected:
    PlayerNetworkSpawnedTest() {
        SpawnStart();
        player = SpawnFixturePlayer();
        game.time = 5000;
        game.entityDefBits = -8;
        game.numClients = 2;
    }
    // These helpers do the same as those in PlayerNetworkTest, which has a different base class; a
    // change to how a snapshot or event is passed belongs in both.
    void Transfer(const vxPlayer* writer, vxPlayer* reader, int sequence) {
        byte buffer[MAX_ENTITY_STATE_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        vxBitMsgDelta out;
        out.InitWriting(nullptr, nullptr, &msg);
        writer->WriteToSnapshot(out);
        msg.BeginReading();
        vxBitMsgDelta in;
        in.InitReading(nullptr, nullptr, &msg);
        reader->snapshotSequence = sequence;
        reader->ReadFromSnapshot(in);
    }
    template <typename Fill>
    bool ClientEvent(vxPlayer* p, int event, Fill fill) {
        byte buffer[MAX_EVENT_PARAM_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        fill(msg);
        msg.BeginReading();
        return p->ClientReceiveEvent(event, game.time, msg);
    }
    vxDict& Info(int client) { return game.clientUserInfo[client]; }

    vxPlayer* player = nullptr;
};

TEST_F(PlayerNetworkTest, TheEntitySnapshotCarriesItsFieldsToAnotherPlayer) {
    player->health = 73;
    player->idealWeapon = 5;
    // Bits 31, 5 and 0 are set, so the mask arrives intact only if all 32 bits travel, the sign
    // bit included.
    player->inventory.weaponBits = 0x80000021;
    player->spectatedClient = 3;
    player->weaponGone = true;
    player->isLagged = true;
    player->chatting = 1;
    player->lastDamageLocation = -7;
    player->SetViewAnglesOffset(vxAngles(1.5f, -90.0f, 0.25f));
    player->physics.SetOrigin(vxVec3(200, 352, 40));
    // Equal health on both sides keeps the read from looking like a hurt, so damage feedback plays
    // no part in this test.
    other->health = 73;

    Transfer(player, other, 1);
    EXPECT_EQ(other->health, 73);
    EXPECT_EQ(other->idealWeapon, 5);
    EXPECT_EQ(other->inventory.weaponBits, static_cast<int>(0x80000021));
    EXPECT_EQ(other->spectatedClient, 3);
    EXPECT_TRUE(other->weaponGone);
    EXPECT_TRUE(other->isLagged);
    EXPECT_EQ(other->chatting, 1);
    EXPECT_EQ(other->lastDamageLocation, -7);
    EXPECT_EQ(other->ViewAnglesOffset().yaw, -90.0f);
    EXPECT_EQ(other->ViewAnglesOffset().roll, 0.25f);
    EXPECT_EQ(other->physics.GetOrigin().z, 40.0f);
    // Another player's ammunition is never shown as it is.
    for (int i = 0; i < MAX_AMMO_TYPES; i++) {
        EXPECT_EQ(other->inventory.ammo[i], 999);
    }
}

TEST_F(PlayerNetworkTest, TheIdealWeaponTravelsFromMinusOneToThirtyOneAndNothingBeyond) {
    // The receiver holds 7 beforehand, so a refused value shows as 7. The 32 case tells keeping
    // from masking: its low five bits would give 0, whereas those of 39 happen to give 7 as well.
    const struct {
        int sent;
        int received;
    } cases[] = {{-1, -1}, {0, 0}, {31, 31}, {39, 7}, {32, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        other->idealWeapon = 7;
        player->idealWeapon = c.sent;
        game.warnings.clear();
        Transfer(player, other, 1);
        EXPECT_EQ(other->idealWeapon, c.received);
        // The warning list is empty exactly when the value got through, so an out of range weapon
        // is reported and not dropped silently.
        EXPECT_EQ(game.warnings.empty(), c.sent == c.received);
    }
}

// The distance between two sequences is taken in 64 bits: the first snapshot after none (-1), a
// sequence at the top of the range after one at the bottom, are a stale hurt like any other jump.
TEST_F(PlayerNetworkTest, ASequenceJumpAcrossTheIntRangeIsStale) {
    // None of these distances fits in 32 bits. From -1 to INT_MAX is 2147483648, and from INT_MIN
    // to INT_MAX is 4294967295, which would wrap to -1 and look like no jump forward at all.
    const int jumps[][2] = {{-1, INT_MAX}, {INT_MIN, INT_MAX}, {INT_MIN, 0}};
    for (const auto& jump : jumps) {
        SCOPED_TRACE(std::to_string(jump[0]) + " to " + std::to_string(jump[1]));
        other->lastSnapshotSequence = jump[0];
        other->health = 100;
        other->lastDamageTime = 0;
        player->health = 60;
        player->lastDamageDef = 200;
        Transfer(player, other, jump[1]);
        EXPECT_EQ(other->health, 60);
        EXPECT_EQ(other->lastDamageTime, game.time) << "not taken as a stale snapshot";
        EXPECT_EQ(other->lastSnapshotSequence, jump[1]);
    }
}

TEST_F(PlayerNetworkTest, AStaleHurtOnlyMovesTheDamageTime) {
    // Going from 10 to 13 skips snapshots, so the drop from 100 to 60 counts as stale. The health
    // and damage time are still taken, but the definition is never looked up, which is why the bad
    // number 200 raises no warning here.
    other->lastSnapshotSequence = 10;
    other->health = 100;
    other->lastDamageTime = 0;
    player->health = 60;
    player->lastDamageDef = 200;  // no such definition
    Transfer(player, other, 13);
    EXPECT_EQ(other->health, 60);
    EXPECT_EQ(other->lastDamageTime, game.time);
    EXPECT_TRUE(game.warnings.empty());

    // A fresh hurt naming no definition warns and gives no feedback.
    other->lastDamageTime = 0;
    player->health = 40;
    // The first transfer left lastSnapshotSequence at 13, so 14 is the direct successor and the
    // drop from 60 to 40 is fresh. Now definition 200 is looked up, and its failure leaves the
    // damage time at 0.
    Transfer(player, other, 14);
    EXPECT_EQ(other->lastDamageTime, 0);
    ASSERT_FALSE(game.warnings.empty());
    EXPECT_NE(game.warnings.back().find("no damage def for damage feedback"), std::string::npos);
}

TEST_F(PlayerNetworkSpawnedTest, ADeathInTheSnapshotMarksThePlayerDead) {
    player->health = 100;
    player->inventory.powerUpBits = 1 << POWERUP_FRENZY;
    // The power-up would last another 5000 past the current time, so its disappearance below comes
    // from the death and not from running out.
    player->inventory.powerUpEndTime[POWERUP_FRENZY] = game.time + 5000;
    // The writer is a bare player that was never spawned; only its health of 0 matters. The reader
    // must be a spawned one, since aiDead points to a script variable and is checked for null
    // before it is read.
    vxPlayer writer;
    writer.health = 0;
    Transfer(&writer, player, 1);
    ASSERT_NE(player->aiDead, nullptr);
    EXPECT_EQ(*player->aiDead, 1);
    EXPECT_EQ(player->physics.GetMoveState().movementType, PMTYPE_DEAD);
    EXPECT_EQ(player->inventory.powerUpBits, 0);
}

TEST_F(PlayerNetworkTest, AWeaponReferenceToAnotherKindOfEntityIsIgnored) {
    vxWeapon* before = player->weapon.GetEntity();
    // The writer's weapon handle names the other player, which is no weapon.
    other->weapon.SetSpawnId(game.EntityHandle(player));
    // With equal health the read has no hurt to handle, leaving the weapon handle as the point of
    // the test.
    other->health = player->health;
    Transfer(other, player, 1);
    EXPECT_EQ(player->weapon.GetEntity(), before);
    // The handle is cleared so that it no longer names a player when the test ends.
    other->weapon.SetSpawnId(0);
}

TEST_F(PlayerNetworkTest, TheHitToggleFlipsOncePerClientTime) {
    game.realClientTime = 5000;
    other->lastHitToggle = false;
    // A hit travels as a changed bit, not as a count: the reader sees a hit when the sent toggle
    // differs from its own, then stores the new toggle and the client time.
    player->lastHitToggle = true;
    player->health = other->health;
    Transfer(player, other, 1);
    EXPECT_TRUE(other->lastHitToggle);
    EXPECT_EQ(other->lastHitTime, 5000);

    // At the same client time a second toggle does not flip it back.
    player->lastHitToggle = false;
    // The sent false differs from the held true, but realClientTime is still 5000, equal to
    // lastHitTime, so the change is ignored.
    Transfer(player, other, 2);
    EXPECT_TRUE(other->lastHitToggle);
}

TEST_F(PlayerNetworkTest, TheStateSnapshotHasItsWidths) {
    player->inventory.weaponBits = 0x12345678;
    player->inventory.armor = 200;
    // The values press against their widths: ammunition reaches 1015 of the 1023 that ten bits
    // hold, armor 200 needs all eight bits unsigned, and clips run from -16 to 15, so their seven
    // bits must carry a sign.
    for (int i = 0; i < MAX_AMMO_TYPES; i++) {
        player->inventory.ammo[i] = 1000 + i;
    }
    for (int i = 0; i < MAX_WEAPONS; i++) {
        player->inventory.clip[i] = i - 16;
    }
    byte buffer[MAX_ENTITY_STATE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    vxBitMsgDelta out;
    out.InitWriting(nullptr, nullptr, &msg);
    player->WriteStateToSnapshot(out);
    // The sum is 424 bits, for the weapon mask, armor, 16 ammunition counts and 32 clips. Changing
    // a width or array size changes this number, and the writer and reader must then change
    // together.
    EXPECT_EQ(msg.GetNumBitsWritten(), 32 + 8 + 16 * 10 + 32 * 7);

    // The first pass reads raw bits to pin the field order, apart from ReadStateFromSnapshot. The
    // message is rewound before the real reader gets it.
    msg.BeginReading();
    EXPECT_EQ(msg.ReadBits(32), 0x12345678);
    EXPECT_EQ(msg.ReadBits(8), 200);
    EXPECT_EQ(msg.ReadBits(10), 1000);
    msg.BeginReading();
    vxBitMsgDelta in;
    in.InitReading(nullptr, nullptr, &msg);
    game.time = 2000;
    // The last shot at 1000 lies before the game time of 2000, so the server's ammunition counts
    // are accepted.
    other->inventory.lastAmmoUseTime = 1000;
    other->ReadStateFromSnapshot(in);
    EXPECT_EQ(other->inventory.armor, 200);
    EXPECT_EQ(other->inventory.ammo[15], 1015);
    EXPECT_EQ(other->inventory.clip[0], -16);
    EXPECT_EQ(other->inventory.clip[31], 15);

    // Ammunition the client has just spent stays its own.
    msg.BeginReading();
    vxBitMsgDelta again;
    again.InitReading(nullptr, nullptr, &msg);
    other->inventory.ammo[3] = 5;
    // The last use is now 2001, after the game time of 2000, so the predicted 5 stays although the
    // message carries 1003 for this slot.
    other->inventory.lastAmmoUseTime = game.time + 1;
    other->ReadStateFromSnapshot(again);
    EXPECT_EQ(other->inventory.ammo[3], 5);
}

TEST_F(PlayerNetworkTest, ThePowerupEventIsCheckedBeforeItReachesThePowerups) {
    game.isClient = true;
    game.isMultiplayer = true;
    // These are the first index outside each end of the valid range and the two limits of the
    // 16-bit field. The event still returns true, as it counts as handled, but it leaves one
    // warning and no power-up.
    for (int index : {-1, MAX_POWERUPS, 32767, -32768}) {
        SCOPED_TRACE(index);
        game.warnings.clear();
        EXPECT_TRUE(ClientEvent(player, vxPlayer::EVENT_POWERUP, [&](vxBitMsg& m) {
            m.WriteShort(index);
            m.WriteBits(0, 1);
        }));
        EXPECT_EQ(game.warnings.size(), 1u);
        EXPECT_EQ(player->inventory.powerUpBits, 0);
    }
    // After the index comes one bit that chooses the action: 1 gives the power-up and 0 takes it
    // away.
    ClientEvent(player, vxPlayer::EVENT_POWERUP, [](vxBitMsg& m) {
        m.WriteShort(POWERUP_ADRENALINE);
        m.WriteBits(1, 1);
    });
    EXPECT_TRUE(player->PowerUpActive(POWERUP_ADRENALINE));
    ClientEvent(player, vxPlayer::EVENT_POWERUP, [](vxBitMsg& m) {
        m.WriteShort(POWERUP_ADRENALINE);
        m.WriteBits(0, 1);
    });
    EXPECT_FALSE(player->PowerUpActive(POWERUP_ADRENALINE));
}

TEST_F(PlayerNetworkSpawnedTest, SpectateAndPickupEventsFromTheServer) {
    game.isClient = true;
    game.isMultiplayer = true;
    ClientEvent(player, vxPlayer::EVENT_SPECTATE, [](vxBitMsg& m) { m.WriteBits(1, 1); });
    EXPECT_TRUE(player->spectating);
    // Until another target is chosen, a new spectator watches itself, so spectatedClient is its
    // own entity number.
    EXPECT_EQ(player->spectatedClient, player->entityNumber);
    EXPECT_FALSE(player->weaponEnabled);
    ClientEvent(player, vxPlayer::EVENT_SPECTATE, [](vxBitMsg& m) { m.WriteBits(0, 1); });
    EXPECT_FALSE(player->spectating);
    EXPECT_TRUE(player->weaponEnabled);

    // A name that fills the whole event without its end arrives cut, never past its buffer.
    const std::string longName(MAX_EVENT_PARAM_SIZE, 'x');
    ClientEvent(player, vxPlayer::EVENT_PICKUPNAME,
                [&](vxBitMsg& m) { m.WriteData(longName.data(), MAX_EVENT_PARAM_SIZE); });
    ASSERT_EQ(player->inventory.pickupNotices.Num(), 1);
    EXPECT_LT(player->inventory.pickupNotices[0].name.Length(), 128);
}

TEST_F(PlayerNetworkSpawnedTest, SpectatingAndReadinessFollowTheUserInformation) {
    game.isMultiplayer = true;
    // The modified column is ApplyUserInfo's result, true only where it rewrote ui_spectate. In
    // the sudden death row a spectator asks to play, is held, and gets "Spectate" written back;
    // with canModify false the same request goes through. A respawn is forced only where
    // wantSpectate goes from true to false.
    const struct {
        const char* name;
        bool allowed;
        int state;
        bool canModify;
        bool wantBefore;
        const char* spectate;
        bool want;
        bool forceRespawn;
        bool modified;
        const char* written;
    } cases[] = {
        {"asks to spectate", true, WARMUP, true, false, "spectate", true, false, false, "spectate"},
        {"asks to play", true, WARMUP, true, true, "Play", false, true, false, "Play"},
        {"held in sudden death", true, SUDDENDEATH, true, true, "", true, false, true, "Spectate"},
        {"sudden death read only", true, SUDDENDEATH, false, true, "", false, true, false, ""},
        {"no spectators", false, WARMUP, true, false, "Spectate", false, false, true, "Play"},
        {"any text plays", true, WARMUP, true, false, "Spectator!", false, false, false, "Spectator!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        game.serverInfo.Set("si_spectators", c.allowed ? "1" : "0");
        game.mpGame.state = c.state;
        // The player is reused for each row, so these flags are put back first; a forceRespawn
        // left over from one row would spoil the next.
        player->wantSpectate = c.wantBefore;
        player->forceRespawn = false;
        player->spectating = false;
        Info(0).Set("ui_spectate", c.spectate);
        EXPECT_EQ(player->ApplyUserInfo(c.canModify), c.modified);
        EXPECT_EQ(player->wantSpectate, c.want);
        EXPECT_EQ(player->forceRespawn, c.forceRespawn);
        EXPECT_STREQ(Info(0).GetString("ui_spectate"), c.written);
    }

    // Readiness changes are announced in warm-up only; the peer's name is never a format.
    game.mpGame.state = WARMUP;
    Info(0).Set("ui_spectate", "");
    // Used as a format, this name would make the print read and write through arguments that were
    // never passed.
    Info(0).Set("ui_name", "%s%n%s");
    Info(0).Set("ui_ready", "READY");
    player->wantSpectate = false;
    // Readiness starts false so that "READY" is a real change. The second half turns it off again
    // in sudden death, where the flag must follow but nothing may be printed.
    player->ready = false;
    game.printed.clear();
    player->ApplyUserInfo(false);
    EXPECT_TRUE(player->ready);
    EXPECT_FALSE(game.printed.empty());
    game.mpGame.state = SUDDENDEATH;
    Info(0).Set("ui_ready", "");
    game.printed.clear();
    player->ApplyUserInfo(false);
    EXPECT_FALSE(player->ready);
    EXPECT_TRUE(game.printed.empty());
}

TEST_F(PlayerNetworkSpawnedTest, TeamsSkinsAndColourBars) {
    game.isMultiplayer = true;
    game.gameType = GAME_DM;
    // The skin name is searched for a colour, with case counting: "skins/Red" matches none and
    // gets 0. Where two colours appear, red wins over blue, so "skins/red_and_blue" gives 1 and
    // not 3.
    const struct {
        const char* skin;
        int index;
    } cases[] = {
        {"skins/red_and_blue", 1}, {"skins/Red", 0},    {"skins/green", 2},
        {"skins/blue", 3},         {"skins/yellow", 4}, {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.skin);
        Info(0).Set("ui_skin", c.skin);
        player->ApplyUserInfo(false);
        EXPECT_EQ(player->colorBarIndex, c.index);
    }
    // The last row left ui_skin empty, which falls back to the plain marine skin and the grey bar
    // of index 0.
    EXPECT_STREQ(player->baseSkinName.c_str(), "skins/characters/player/marine_mp");
    EXPECT_EQ(player->colorBar, vxVec3(0.25f, 0.25f, 0.25f));

    game.gameType = GAME_TDM;
    Info(0).Set("ui_team", "blue");
    player->ApplyUserInfo(false);
    EXPECT_EQ(player->team, 1);
    EXPECT_STREQ(player->baseSkinName.c_str(), "skins/characters/player/marine_mp_blue");
    EXPECT_EQ(player->colorBar, vxVec3(0.2f, 0.5f, 0.8f));
    // The team must match as a whole word, though not by case: "blue" gave team 1, while "Blues"
    // falls to team 0 with red's bar index 1.
    Info(0).Set("ui_team", "Blues");
    player->ApplyUserInfo(false);
    EXPECT_EQ(player->team, 0);
    EXPECT_EQ(player->colorBarIndex, 1);
}

TEST_F(PlayerNetworkTest, BalanceMovesOnlyToAStrictlySmallerTeam) {
    vxPlayer* third = NewPlayer(2, vxVec3(300, 352, 0.1f));
    game.numClients = 3;
    player->team = 0;
    other->team = 0;
    third->team = 1;
    EXPECT_FALSE(third->BalanceTeam());  // already on the smaller team
    // The teams stand two to one with the player itself counted, so team 1 is strictly smaller and
    // the move happens. It is also written to ui_team, or the next ApplyUserInfo in a team game
    // would undo it.
    EXPECT_TRUE(player->BalanceTeam());
    EXPECT_EQ(player->team, 1);
    EXPECT_STREQ(Info(0).GetString("ui_team"), "Blue");

    vxPlayer* fourth = NewPlayer(3, vxVec3(340, 352, 0.1f));
    game.numClients = 4;
    fourth->team = 0;
    other->team = 0;
    player->team = 1;
    third->team = 1;
    EXPECT_FALSE(other->BalanceTeam());  // two and two
    EXPECT_EQ(other->team, 0);
}

TEST_F(PlayerNetworkTest, ASpectatorCyclesPastSpectatorsAndStopsAtItsStart) {
    game.isMultiplayer = true;
    vxPlayer* third = NewPlayer(2, vxVec3(300, 352, 0.1f));
    game.numClients = 3;
    player->spectating = true;
    other->spectating = true;
    third->spectating = false;
    // The search starts after client 0, passes client 1 because it spectates, and stops at 2. With
    // client 2 spectating too, it comes round to 0 and returns the start instead of looping on.
    EXPECT_EQ(player->NextSpectatedClient(0), 2);
    third->spectating = true;
    EXPECT_EQ(player->NextSpectatedClient(0), 0);
}

TEST_F(PlayerNetworkTest, TheLagCheckAsksTheNetworkAndTheIconFollows) {
    vxLagNetwork network;
    // The network object is declared before the scoped global, so it is destroyed after it and the
    // global pointer never outlives what it points to.
    vxScopedGlobal<vxNetworkSystem> installed(networkSystem, &network);
    vxScopedPlayerCVar maxPrediction(net_clientMaxPrediction, "1000");
    // The limit itself is still allowed: a silence of 1000 is no lag, 1001 is. The check also sets
    // isLagged, which is what HeadIconStatus then reports.
    network.sinceLastPacket = 1000;
    EXPECT_FALSE(other->CheckClientPrediction());
    network.sinceLastPacket = 1001;
    EXPECT_TRUE(other->CheckClientPrediction());
    EXPECT_EQ(other->HeadIconStatus(), 1);
    // Each player asks about its own client only.
    EXPECT_FALSE(player->CheckClientPrediction());
    other->isLagged = false;
    // Lag is cleared by hand so that chatting alone must raise the icon; both causes give status
    // 1.
    other->chatting = 1;
    EXPECT_EQ(other->HeadIconStatus(), 1);
    other->chatting = 0;
    EXPECT_EQ(other->HeadIconStatus(), 0);
    // The local client's own player shows no icon.
    player->isLagged = true;
    EXPECT_EQ(player->HeadIconStatus(), 0);
}

}  // namespace
