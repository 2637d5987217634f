// What the network benchmarks share: the engine core bound to 127.0.0.1, the wait for a named
// connectionless message on a real port, and the ENet peers' start and connected pair.
#ifndef VX_BENCH_SESSION_NETBENCHSUPPORT_H
#define VX_BENCH_SESSION_NETBENCHSUPPORT_H

#include <enet/enet.h>

#include <cstdint>
#include <mutex>

#include "bench/BenchEngineCore.h"
#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Net.h"
#include "session/Connectionless.h"
#include "session/MsgChannel.h"
#include "tests/support/TestCommon.h"

// The engine core once for the whole program, with the network on 127.0.0.1.
inline void StartNetBenchCore() {
    static std::once_flag once;
    std::call_once(once, [] {
        StartBenchEngineCore();
        cvarSystem->SetCVarString("net_ip", "127.0.0.1");
    });
}

// The next connectionless message of the name on the port, waiting up to waitMs for each
// datagram; false when none came.
inline bool ReceiveConnectionless(vxPort& port, uint8_t* buffer, vxBitMsg& msg, const char* wanted, vxNetAdr& from,
                                  int waitMs) {
    int size = 0;
    while (port.GetPacketBlocking(from, buffer, size, MAX_MESSAGE_SIZE, waitMs)) {
        msg.Init(buffer, MAX_MESSAGE_SIZE);
        msg.SetSize(size);
        char name[MAX_CONNECTIONLESS_NAME];
        if (Connectionless_ReadName(msg, name) && vxStr::CompareNoCase(name, wanted) == 0) {
            return true;
        }
    }
    return false;
}

inline void StartEnet() {
    static std::once_flag once;
    std::call_once(once, [] { enet_initialize(); });
}

// A server host on 127.0.0.1 and a client host connected to it, one channel each.
struct vxEnetPair {
    ENetHost* server = nullptr;
    ENetHost* client = nullptr;
    ENetPeer* link = nullptr;    // the client's peer: the server
    ENetPeer* remote = nullptr;  // the server's peer: the client
    ~vxEnetPair() {
        if (client) {
            enet_host_destroy(client);
        }
        if (server) {
            enet_host_destroy(server);
        }
    }
};

// Creates and connects the pair; the error to skip with, or nullptr when both ends connected.
inline const char* ConnectEnetPair(vxEnetPair& pair) {
    StartEnet();
    ENetAddress address;
    enet_address_set_host(&address, "127.0.0.1");
    address.port = ENET_PORT_ANY;
    pair.server = enet_host_create(&address, 1, 1, 0, 0);
    pair.client = enet_host_create(nullptr, 1, 1, 0, 0);
    if (!pair.server || !pair.client) {
        return "no ENet host on 127.0.0.1";
    }
    ENetAddress serverAddress;
    enet_address_set_host(&serverAddress, "127.0.0.1");
    serverAddress.port = pair.server->address.port;
    pair.link = enet_host_connect(pair.client, &serverAddress, 1, 0);
    ENetEvent event;
    bool clientConnected = false;
    for (int round = 0; round < 400 && !(clientConnected && pair.remote); round++) {
        if (enet_host_service(pair.server, &event, 2) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) {
            pair.remote = event.peer;
        }
        if (enet_host_service(pair.client, &event, 2) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) {
            clientConnected = true;
        }
    }
    return clientConnected && pair.remote ? nullptr : "ENet did not connect";
}

#endif
