// The network system interface: the game's way to the network, forwarding each call to the
// server or the client, whichever runs; with neither nothing is sent and every query is 0.
#include "session/NetworkSystem.h"

#include "core/lib/BitMsg.h"
#include "session/AsyncNetwork.h"

namespace {

// Passes the game's network calls on to the one server and the one client held by vxAsyncNetwork.
// It keeps no state and asks IsActive anew on each forwarded message or query, so either side may
// start or stop between calls.
class vxNetworkSystemLocal : public vxNetworkSystem {
public:
    // clientNum goes through unchanged, including the -1 that means every client. Without an
    // active server the message is dropped and the caller is not told.
    void ServerSendReliableMessage(int clientNum, const vxBitMsg& msg) override {
        if (Server().IsActive()) {
            Server().SendReliableGameMessage(clientNum, msg);
        }
    }
    void ServerSendReliableMessageExcluding(int clientNum, const vxBitMsg& msg) override {
        if (Server().IsActive()) {
            Server().SendReliableGameMessageExcluding(clientNum, msg);
        }
    }
    // IsActive guards against a missing server only; clientNum is not checked here, in this query
    // or the ones below.
    int ServerGetClientPing(int clientNum) override {
        return Server().IsActive() ? Server().GetClientPing(clientNum) : 0;
    }
    int ServerGetClientPrediction(int clientNum) override {
        return Server().IsActive() ? Server().GetClientPrediction(clientNum) : 0;
    }
    int ServerGetClientTimeSinceLastPacket(int clientNum) override {
        return Server().IsActive() ? Server().GetClientTimeSinceLastPacket(clientNum) : 0;
    }
    int ServerGetClientTimeSinceLastInput(int clientNum) override {
        return Server().IsActive() ? Server().GetClientTimeSinceLastInput(clientNum) : 0;
    }
    int ServerGetClientOutgoingRate(int clientNum) override {
        return Server().IsActive() ? Server().GetClientOutgoingRate(clientNum) : 0;
    }
    int ServerGetClientIncomingRate(int clientNum) override {
        return Server().IsActive() ? Server().GetClientIncomingRate(clientNum) : 0;
    }
    // A result of 0 can mean no loss or no server, and the caller cannot tell which.
    float ServerGetClientIncomingPacketLoss(int clientNum) override {
        return Server().IsActive() ? Server().GetClientIncomingPacketLoss(clientNum) : 0.0f;
    }
    // The client is asked first; a listen server's own player has no client.
    void ClientSendReliableMessage(const vxBitMsg& msg) override {
        if (Client().IsActive()) {
            Client().SendReliableGameMessage(msg);
        } else if (Server().IsActive()) {
            // The message goes straight to the server in this process. When neither side is active
            // it is dropped silently.
            Server().LocalClientSendReliableMessage(msg);
        }
    }
    // The client queries have no server branch, unlike the send above, so a listen server's own
    // player reads 0 from each.
    int ClientGetPrediction() override { return Client().IsActive() ? Client().GetPrediction() : 0; }
    int ClientGetTimeSinceLastPacket() override { return Client().IsActive() ? Client().GetTimeSinceLastPacket() : 0; }
    int ClientGetOutgoingRate() override { return Client().IsActive() ? Client().GetOutgoingRate() : 0; }
    int ClientGetIncomingRate() override { return Client().IsActive() ? Client().GetIncomingRate() : 0; }
    float ClientGetIncomingPacketLoss() override {
        return Client().IsActive() ? Client().GetIncomingPacketLoss() : 0.0f;
    }

    // The main menu's update check.
    void ClientSendVersionCheck(bool fromMenu) override { Client().SendVersionCheck(fromMenu); }

private:
    // The static objects are looked up at each call, so constructing networkSystemLocal does not
    // depend on them being constructed first.
    static vxAsyncServer& Server() { return vxAsyncNetwork::server; }
    static vxAsyncClient& Client() { return vxAsyncNetwork::client; }
};

vxNetworkSystemLocal networkSystemLocal;

}  // namespace

// Returns the address of the static instance, which callers must not delete. It does not set
// networkSystem itself.
vxNetworkSystem* vxAsyncNetworkSystem() { return &networkSystemLocal; }
