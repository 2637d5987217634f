// Entity network events as bytes, the start-sound age limit, sounds by key, and the colour and
// GUI state of snapshots.
#include <gtest/gtest.h>

#include <vector>

#include "core/lib/BitMsg.h"
#include "core/lib/BitMsgDelta.h"
#include "tests/game/entities/EntityTestSupport.h"

namespace {

class EntitySoundTest : public EntityTest {
protected:
    EntitySoundTest() {
        game.isServer = true;
        game.isNewFrame = true;
        game.time = 0x01020304;
        ent = SpawnTest(Keys({{"name", "box"}, {"snd_empty", ""}}));
    }
    // The little-endian bytes of a 32-bit value.
    static void Append32(std::vector<unsigned char>& out, int value) {
        for (int i = 0; i < 4; i++) {
            out.push_back(static_cast<unsigned char>(static_cast<unsigned>(value) >> (8 * i)));
        }
    }
    vxSpawnTestEntity* ent = nullptr;
};

TEST_F(EntitySoundTest, StopSoundBroadcastsWithoutAnEmitter) {
    ASSERT_NE(ent, nullptr);
    ASSERT_EQ(ent->GetSoundEmitter(), nullptr);
    game.reliableMessages.clear();
    ent->StopSound(3, true);
    ASSERT_EQ(game.reliableMessages.size(), 1u);
    std::vector<unsigned char> expected = {24};
    Append32(expected, game.EntityHandle(ent));
    expected.push_back(vxEntity::EVENT_STOPSOUNDSHADER);
    Append32(expected, game.time);
    expected.push_back(1);  // payload length
    expected.push_back(3);  // channel
    EXPECT_EQ(game.reliableMessages[0].first, -1);
    EXPECT_EQ(game.reliableMessages[0].second, expected);

    // Nothing in a predicted rerun, nothing without broadcast, nothing from a missing key.
    game.isNewFrame = false;
    ent->StopSound(3, true);
    game.isNewFrame = true;
    ent->StopSound(3, false);
    EXPECT_FALSE(ent->PlaySoundByKey("snd_empty", 0, 0, true, nullptr));
    EXPECT_FALSE(ent->PlaySoundByKey("snd_missing", 0, 0, true, nullptr));
    EXPECT_EQ(game.reliableMessages.size(), 1u);
}

TEST_F(EntitySoundTest, SavedEventsAreKeptForLaterClients) {
    byte buf[MAX_EVENT_PARAM_SIZE];
    vxBitMsg payload;
    payload.Init(buf, sizeof(buf));
    payload.WriteBits(0xabcd, 16);
    ent->ServerSendEvent(7, &payload, true, -1);
    const vxEntityNetEvent* saved = game.savedEventQueue.Start();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->event, 7);
    EXPECT_EQ(saved->spawnId, game.EntityHandle(ent));
    ASSERT_EQ(saved->paramsSize, 2);
    EXPECT_EQ(saved->paramsBuf[0], 0xcd);
    EXPECT_EQ(saved->paramsBuf[1], 0xab);
}

TEST_F(EntitySoundTest, StartSoundEventsOlderThanASecondAreDropped) {
    game.isServer = false;
    game.isClient = true;
    game.realClientTime = 5000;
    // The server's remap reset came first: its sound indexes are the client's.
    for (int i = 0; i < 3; i++) {
        game.clientDeclRemap[game.localClientNum][DECL_SOUND].Append(i);
    }
    byte buf[MAX_EVENT_PARAM_SIZE];
    vxBitMsg msg;
    msg.Init(buf, sizeof(buf));
    msg.WriteBits(2, 32);
    msg.WriteBits(1, 8);
    // A dropped event leaves its payload unread; a fresh one reads the shader index.
    struct Case {
        int time;
        int bytesRead;
    };
    for (const Case& c : {Case{4000, 4}, Case{3999, 0}}) {
        msg.BeginReading();
        EXPECT_TRUE(ent->ClientReceiveEvent(vxEntity::EVENT_STARTSOUNDSHADER, c.time, msg));
        EXPECT_EQ(msg.GetReadCount(), c.bytesRead) << c.time;
    }
    msg.BeginReading();
    EXPECT_TRUE(ent->ClientReceiveEvent(vxEntity::EVENT_STOPSOUNDSHADER, 0, msg));
    EXPECT_FALSE(ent->ClientReceiveEvent(2, 0, msg));
    EXPECT_FALSE(ent->ServerReceiveEvent(0, 0, msg));
}

TEST_F(EntitySoundTest, ColourAndGuiStateInSnapshots) {
    byte baseBuf[16], deltaBuf[16];
    vxBitMsg base, delta;
    base.Init(baseBuf, sizeof(baseBuf));
    delta.Init(deltaBuf, sizeof(deltaBuf));
    vxGuiDouble gui;
    gui.SetStateInt("networkState", 7);
    ent->Render().gui[0] = &gui;
    ent->SetShaderParm(0, 1.0f);
    ent->SetShaderParm(1, 0.5f);
    ent->SetShaderParm(2, 0.0f);
    ent->SetShaderParm(3, 1.0f);
    vxBitMsgDelta writer;
    writer.InitWriting(nullptr, &base, &delta);
    ent->WriteColorToSnapshot(writer);
    ent->WriteGuiToSnapshot(writer);
    base.BeginReading();
    EXPECT_EQ(static_cast<unsigned>(base.ReadBits(32)), 0xff8000ffu);  // red in the top byte
    EXPECT_EQ(base.ReadBits(8), 7);

    // Read into another entity: the colour comes back; the same GUI state twice is one event.
    vxSpawnTestEntity* other = SpawnTest(Keys({{"name", "other"}}));
    vxGuiDouble otherGui;
    other->Render().gui[0] = &otherGui;
    for (int round = 0; round < 2; round++) {
        delta.BeginReading();
        vxBitMsgDelta reader;
        reader.InitReading(nullptr, nullptr, &delta);
        other->ReadColorFromSnapshot(reader);
        other->ReadGuiFromSnapshot(reader);
    }
    EXPECT_NEAR(other->Render().shaderParms[1], 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(other->Render().shaderParms[3], 1.0f);
    EXPECT_EQ(otherGui.GetStateInt("networkState", "0"), 7);
    EXPECT_EQ(otherGui.namedEvents, (std::vector<std::string>{"networkState"}));
    ent->Render().gui[0] = nullptr;
    other->Render().gui[0] = nullptr;
}

}  // namespace
