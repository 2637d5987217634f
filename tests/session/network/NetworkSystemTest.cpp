// The network system interface: with nothing running every query is 0 and nothing is sent; on
// a listen server the local player's messages reach the game, and a server's slots answer.
#include <gtest/gtest.h>

#include <vector>

#include "session/NetworkSystem.h"
#include "tests/session/network/NetHarness.h"

namespace {

// Calls the network system interface first with no server or client running and then against a
// listen server that is spawned anew. A message sent through the client half of the interface
// arrives in this game double as two numbers, slot and first byte. The server half is then asked
// about an empty slot and about one taken by a raw client.
class vxLocalMessageGame : public vxServerGame {
public:
    std::vector<int> fromClients;
    void ProcessClientMessage(int clientNum, const vxBitMsg& msg) override {
        fromClients.push_back(clientNum);
        fromClients.push_back(msg.ReadByte());
    }
};

TEST(NetworkSystemTest, NothingRunningAnswersZero) {
    vxNetworkSystem* network = vxAsyncNetworkSystem();
    uint8_t data[4] = {1, 2, 3, 4};
    vxBitMsg msg;
    msg.Init(data, sizeof(data));
    // The bytes are already in the array, so the size is set by hand instead of growing through
    // writes.
    msg.SetSize(4);
    testCommon.Reset();
    network->ServerSendReliableMessage(-1, msg);
    network->ServerSendReliableMessageExcluding(0, msg);
    network->ClientSendReliableMessage(msg);
    // Sending with nothing running must also be silent: a warning from one of the three calls
    // would show here.
    EXPECT_EQ(testCommon.printed, "");
    EXPECT_EQ(network->ServerGetClientPing(0), 0);
    EXPECT_EQ(network->ServerGetClientPrediction(0), 0);
    EXPECT_EQ(network->ServerGetClientTimeSinceLastPacket(0), 0);
    EXPECT_EQ(network->ServerGetClientTimeSinceLastInput(0), 0);
    EXPECT_EQ(network->ServerGetClientOutgoingRate(0), 0);
    EXPECT_EQ(network->ServerGetClientIncomingRate(0), 0);
    EXPECT_EQ(network->ServerGetClientIncomingPacketLoss(0), 0.0f);
    EXPECT_EQ(network->ClientGetPrediction(), 0);
    EXPECT_EQ(network->ClientGetTimeSinceLastPacket(), 0);
    EXPECT_EQ(network->ClientGetOutgoingRate(), 0);
    EXPECT_EQ(network->ClientGetIncomingRate(), 0);
    EXPECT_EQ(network->ClientGetIncomingPacketLoss(), 0.0f);
}

class NetworkSystemServerTest : public vxServerHarness {};

TEST_F(NetworkSystemServerTest, AListenServersPlayerReachesTheGameAndSlotsAnswer) {
    vxLocalMessageGame localGame;
    vxScopedGlobal<vxGame> scope(game, &localGame);
    // The harness's server is replaced by one spawned with net_serverDedicated at 0. The variable
    // has to change before Spawn for the new server to have a local player.
    server().StopServer();
    cvarSystem->SetCVarInteger("net_serverDedicated", 0);
    server().Spawn();
    vxNetworkSystem* network = vxAsyncNetworkSystem();
    uint8_t data[1] = {42};
    vxBitMsg msg;
    msg.Init(data, sizeof(data));
    msg.SetSize(1);
    network->ClientSendReliableMessage(msg);
    // One message gives two entries: slot 0, the local player, and the byte 42.
    EXPECT_EQ(localGame.fromClients, (std::vector<int>{0, 42}));

    // A slot that is not connected reports the Part's placeholders; a connected one its own.
    EXPECT_EQ(network->ServerGetClientPing(5), 99999);
    EXPECT_EQ(network->ServerGetClientOutgoingRate(5), -1);
    vxRawClient& remote = AddClient(990);
    // The slot number is used below, so the test stops unless the connection was accepted.
    ASSERT_EQ(Connect(remote), "connectResponse");
    EXPECT_EQ(network->ServerGetClientPing(remote.slot), 0);
    EXPECT_GE(network->ServerGetClientOutgoingRate(remote.slot), 0);
    EXPECT_LT(network->ServerGetClientTimeSinceLastPacket(remote.slot), 100);
}

}  // namespace
