// libFuzzer target for the client's snapshot reading: a connected client (its player and three
// synchronised entities, with the bases of an acknowledged first snapshot from a scripted
// server) reads the input as the next snapshot and, when the first byte asks (bit 0), acknowledges
// it and reads a good snapshot after it. With bit 1 the next eight bytes are the snapshot's frame
// and time, little-endian, as the header of a server's datagram gives them; with bit 2 the four
// after those are its sequence. A bad snapshot is a
// game error (caught here); a crash, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>

#include "fuzz/NetFuzzSupport.h"
#include "tests/support/DeclManagerDouble.h"

namespace {

void Start() {
    // The engine always has a declaration manager: here one that finds nothing.
    static vxDeclManagerDouble noDecls;
    declManager = &noDecls;
    StartGames();
    Connect(*server, true);
}

// The server's next snapshot for client 0.
int WriteSnapshot(int sequence, byte* buffer, int size) {
    gameLocal = server;
    vxBitMsg msg;
    msg.Init(buffer, size);
    unsigned char visible[4];
    server->WriteClientSnapshot(0, sequence, msg, visible, 32);
    return msg.GetSize();
}

void ReadSnapshot(int sequence, const byte* data, int size, int frame, int time) {
    gameLocal = client;
    vxBitMsg msg;
    msg.Init(data, size);
    msg.SetSize(size);
    msg.BeginReading();
    client->ClientReadSnapshot(0, sequence, frame, time, sequence & 3, 0, msg);
}

void ReadSnapshot(int sequence, const byte* data, int size) {
    ReadSnapshot(sequence, data, size, sequence, 1000 + 16 * sequence);
}

int Long(const uint8_t* data) {
    return static_cast<int>(data[0] | (static_cast<uint32_t>(data[1]) << 8) | (static_cast<uint32_t>(data[2]) << 16) |
                            (static_cast<uint32_t>(data[3]) << 24));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    if (size < 1) {
        return 0;
    }
    Connect(*client, false);
    static byte good[MAX_GAME_MESSAGE_SIZE];
    gameLocal = server;
    server->DropClient(0);  // frees the client's kept snapshots and bases, then the player
    AddEntity(*server, new vxFuzzNetEntity, 0);
    for (int n : {40, 41, 42}) {
        static_cast<vxFuzzNetEntity*>(server->entities[n])->a = n + data[0];
    }
    try {
        const int goodSize = WriteSnapshot(1, good, sizeof(good));
        ReadSnapshot(1, good, goodSize);
        gameLocal = server;
        server->AcknowledgeSnapshot(0, 1);
        gameLocal = client;
        client->AcknowledgeSnapshot(0, 1);
        if ((data[0] & 6) == 6 && size >= 13) {
            ReadSnapshot(Long(data + 9), data + 13, static_cast<int>(size - 13), Long(data + 1), Long(data + 5));
        } else if ((data[0] & 2) && size >= 9) {
            ReadSnapshot(2, data + 9, static_cast<int>(size - 9), Long(data + 1), Long(data + 5));
        } else {
            ReadSnapshot(2, data + 1, static_cast<int>(size - 1));
        }
        if (data[0] & 1) {
            gameLocal = client;
            client->AcknowledgeSnapshot(0, 2);
            const int nextSize = WriteSnapshot(3, good, sizeof(good));
            ReadSnapshot(3, good, nextSize);
        }
    } catch (const vxFuzzError&) {
    }
    Disconnect(*client);
    vxEvent::ClearEventList();
    return 0;
}
