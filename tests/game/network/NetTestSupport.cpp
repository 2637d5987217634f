/*
 * Holds a server game and a client game in one process and carries messages between them as byte
 * vectors. Write takes a snapshot from the server, Read gives it to the client, and Acknowledge
 * then settles it on both, so tests call them in that order. Both games rely on the global
 * gameLocal, which vxNetSide swaps in for setup and cleanup and then restores.
 */
#include "tests/game/network/NetTestSupport.h"

#include "game/gamesys/Event.h"

void InitReading(vxBitMsg& msg, const vxBytes& bytes) {
    // An empty vector may return a null data pointer, so an empty message points at this byte
    // instead.
    static const byte none = 0;
    msg.Init(bytes.empty() ? &none : bytes.data(), static_cast<int>(bytes.size()));
    msg.SetSize(static_cast<int>(bytes.size()));
    msg.BeginReading();
}

vxNetSide::vxNetSide() : game(new vxNetGameDouble) {
    vxGameLocal* saved = gameLocal;
    gameLocal = game.get();
    game->InitNetworkState();
    game->isMultiplayer = true;
    gameLocal = saved;
}

vxNetSide::~vxNetSide() { Clear(); }

void vxNetSide::Clear() {
    vxGameLocal* saved = gameLocal;
    gameLocal = game.get();
    // No delete messages while the table empties.
    game->gameState = GAME_STATE_MAP_SHUTDOWN;
    for (int i = 0; i < MAX_GENTITIES; i++) {
        delete game->entities[i];
        // Cleared slots let the destructor call Clear again after NetTest has already done so.
        game->entities[i] = nullptr;
    }
    game->FreeNetworkState();
    gameLocal = saved;
}

NetTest::NetTest() : server(*serverSide.game), client(*clientSide.game), installed(gameLocal, serverSide.game.get()) {
    vxEvent::Init();
    vxClass::InitClasses();
    server.isServer = true;
    server.time = client.time = 1000;
}

NetTest::~NetTest() {
    // Both sides are emptied before the event and class systems shut down; the members' own
    // destructors would run too late.
    serverSide.Clear();
    clientSide.Clear();
    vxEvent::Shutdown();
    vxClass::ShutdownClasses();
}

vxBytes NetTest::Write(int sequence, int clientNum) {
    byte buffer[MAX_GAME_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    unsigned char visible[4];
    On(server, [&] { server.WriteClientSnapshot(clientNum, sequence, msg, visible, 32); });
    return vxBytes(buffer, buffer + msg.GetSize());
}

void NetTest::Read(const vxBytes& bytes, int sequence, int clientNum) {
    vxBitMsg msg;
    InitReading(msg, bytes);
    On(client, [&] { client.ClientReadSnapshot(clientNum, sequence, sequence, client.time + 16, 0, 0, msg); });
}

void NetTest::Acknowledge(int sequence, int clientNum) {
    bool kept = false;
    On(server, [&] { kept = server.AcknowledgeSnapshot(clientNum, sequence); });
    // Stops before the client moves its base if the server refused, so the two do not drift apart.
    ASSERT_TRUE(kept) << sequence;
    On(client, [&] { kept = client.ClientAcknowledgeSnapshot(clientNum, sequence); });
    ASSERT_TRUE(kept) << sequence;
}

void NetTest::ToClient(const vxBytes& bytes, int clientNum) {
    vxBitMsg msg;
    InitReading(msg, bytes);
    On(client, [&] { client.ProcessServerMessage(clientNum, msg); });
}

void NetTest::ToServer(const vxBytes& bytes, int clientNum) {
    vxBitMsg msg;
    InitReading(msg, bytes);
    On(server, [&] { server.ProcessClientMessage(clientNum, msg); });
}
