// vxNetworkSystem, the asynchronous network as the game sees it: reliable game messages to the
// clients or to the server, a client's ping, and how long the client has heard nothing. The
// network layer installs its implementation in networkSystem; without one (a map without a
// network game, the tests) nothing is sent.
#ifndef VX_SESSION_NETWORKSYSTEM_H
#define VX_SESSION_NETWORKSYSTEM_H

class vxBitMsg;

class vxNetworkSystem {
public:
    virtual ~vxNetworkSystem() {}

    // To one client, or to every client with -1.
    virtual void ServerSendReliableMessage(int clientNum, const vxBitMsg& msg) = 0;
    // To every client but one.
    virtual void ServerSendReliableMessageExcluding(int clientNum, const vxBitMsg& msg) = 0;
    // Milliseconds.
    virtual int ServerGetClientPing(int clientNum) = 0;
    virtual int ServerGetClientPrediction(int) { return 0; }
    // Milliseconds since the server last heard from the client; 0 while none is connected.
    virtual int ServerGetClientTimeSinceLastPacket(int) { return 0; }
    virtual int ServerGetClientTimeSinceLastInput(int) { return 0; }
    // Bytes per second.
    virtual int ServerGetClientOutgoingRate(int) { return 0; }
    virtual int ServerGetClientIncomingRate(int) { return 0; }
    // Percent.
    virtual float ServerGetClientIncomingPacketLoss(int) { return 0.0f; }
    // From the client to the server.
    virtual void ClientSendReliableMessage(const vxBitMsg& msg) = 0;
    virtual int ClientGetPrediction() { return 0; }
    // Milliseconds since the last packet from the server.
    virtual int ClientGetTimeSinceLastPacket() = 0;
    virtual int ClientGetOutgoingRate() { return 0; }
    virtual int ClientGetIncomingRate() { return 0; }
    virtual float ClientGetIncomingPacketLoss() { return 0.0f; }

    // The menus' update check.
    virtual void ClientSendVersionCheck(bool) {}
};

extern vxNetworkSystem* networkSystem;

#endif
