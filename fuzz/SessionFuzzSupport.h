// What the session's client fuzz targets share: the engine core with doubles for the game's
// neighbours, a test clock and a seeded random source, in-memory ports on one network, and the
// scripted server's answer to a client's challenge.
#ifndef VX_FUZZ_SESSIONFUZZSUPPORT_H
#define VX_FUZZ_SESSIONFUZZSUPPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "framework/decls/DeclManager.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "game/Game.h"
#include "session/AsyncClient.h"
#include "session/AsyncNetwork.h"
#include "session/Connectionless.h"
#include "session/Session.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/MemoryPort.h"
#include "tests/support/SessionDouble.h"
#include "ui/UserInterface.h"

// Unsigned, as the system's millisecond clock is: it wraps on purpose, so a long campaign also
// runs the code across the clock's wrap instead of overflowing a signed count.
inline uint32_t sessionFuzzNow = 1000;
inline uint32_t sessionFuzzSeed = 1;
inline std::vector<vxMemoryPort*> sessionFuzzPorts;
inline vxCmdSystemDouble sessionFuzzCommands;
inline vxSessionDouble sessionFuzzSession;

inline unsigned int SessionFuzzNow() { return sessionFuzzNow; }
inline void SessionFuzzWait(int milliseconds) { sessionFuzzNow += static_cast<uint32_t>(milliseconds); }
inline unsigned int SessionFuzzRandom() {
    sessionFuzzSeed = sessionFuzzSeed * 1664525u + 1013904223u;
    return sessionFuzzSeed >> 8;
}

// The engine core over the files, with the game, quiet commands and session, no declarations
// or GUIs, and the client on the test clock.
inline void StartSessionFuzz(vxFileSystem* files, vxGame* fuzzGame) {
    StartFuzzEngineCore(files);
    game = fuzzGame;
    cmdSystem = &sessionFuzzCommands;
    session = &sessionFuzzSession;
    declManager = nullptr;
    userInterfaceManager = nullptr;
    vxAsyncClient::clockSource = SessionFuzzNow;
    vxAsyncClient::randomSource = SessionFuzzRandom;
    vxAsyncClient::startMap = [](bool) {};
}

// A port on the targets' network; a blocking read that finds nothing moves the clock on.
inline vxMemoryPort* SessionFuzzPort(int number, int inboxSlots = vxMemoryPort::INBOX_SLOTS) {
    vxMemoryPort* port = new vxMemoryPort(number, inboxSlots);
    port->network = &sessionFuzzPorts;
    port->onWait = SessionFuzzWait;
    sessionFuzzPorts.push_back(port);
    return port;
}

// A client on the port, keeping its spawn data.
inline vxAsyncClient* StartSessionFuzzClient(vxMemoryPort* port, vxMapSpawnData* spawnData) {
    vxAsyncClient* client = new vxAsyncClient;
    client->UsePort(port);
    client->UseSpawnData(spawnData);
    return client;
}

// Empties every port of the network.
inline void DrainSessionFuzzPorts() {
    static uint8_t drain[MAX_MESSAGE_SIZE];
    for (vxMemoryPort* port : sessionFuzzPorts) {
        vxNetAdr from;
        int length = 0;
        while (port->GetPacket(from, drain, length, sizeof(drain))) {
        }
    }
}

// The next connectionless message on the port, by name; "" when none.
inline std::string NextConnectionless(vxMemoryPort& port, vxBitMsg& msg, uint8_t* buffer) {
    vxNetAdr from;
    int size = 0;
    while (port.GetPacket(from, buffer, size, MAX_MESSAGE_SIZE)) {
        msg.Init(buffer, MAX_MESSAGE_SIZE);
        msg.SetSize(size);
        char name[MAX_CONNECTIONLESS_NAME];
        if (Connectionless_ReadName(msg, name)) {
            return name;
        }
    }
    return "";
}

// The scripted server's challenge response, from its port to the client's, for this game.
inline void SendChallengeResponse(vxMemoryPort& server, int clientPort, int challenge, int serverId) {
    static uint8_t out[MAX_MESSAGE_SIZE];
    vxBitMsg reply;
    reply.Init(out, sizeof(out));
    vxChallengeResponseMsg response;
    response.challenge = challenge;
    response.serverId = serverId;
    response.gameBase = cvarSystem->GetCVarString("fs_game_base");
    response.game = cvarSystem->GetCVarString("fs_game");
    Connectionless_WriteChallengeResponse(reply, response);
    server.SendPacket(vxMemoryPort::LoopbackAddress(clientPort), reply.GetReadData(), reply.GetSize());
}

#endif
