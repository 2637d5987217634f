// The network's message channel beside its peers: 1,000 reliable 64-byte messages from one
// channel to another over two UDP ports on 127.0.0.1, each packet acknowledged, beside the same
// through two ENet hosts with one reliable channel; and one snapshot-sized packet (1,200 bytes
// of content) sent and processed through memory beside deflate at level 1 and inflate of the
// same bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "bench/session/NetBenchSupport.h"
#include "session/MsgChannel.h"
#include "tests/support/MemoryPort.h"

namespace {

const int RELIABLE_MESSAGES = 1000;
const int RELIABLE_SIZE = 64;
// Messages added per packet: about one datagram's worth, as ENet packs them.
const int RELIABLE_PER_PACKET = 16;
const int SNAPSHOT_SIZE = 1200;
// The wait for a datagram on the loopback; a lost one ends the run instead of hanging it.
const int RECEIVE_TIMEOUT_MS = 1000;

// Snapshot-like bytes: runs of zeros between small values, the same every run.
std::vector<uint8_t> SnapshotBytes() {
    std::vector<uint8_t> bytes(SNAPSHOT_SIZE);
    uint32_t state = 12345;
    for (uint8_t& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = (state >> 28) < 7 ? 0 : static_cast<uint8_t>(state >> 20);
    }
    return bytes;
}

struct vxEnd {
    vxMsgChannel channel;
    uint8_t buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
};

// Waits for one datagram and gives it to the channel; false when none came in time.
bool ReceiveInto(vxPort& port, vxEnd& end, int time) {
    vxNetAdr from;
    int size = 0;
    for (;;) {
        if (!port.GetPacketBlocking(from, end.buffer, size, MAX_MESSAGE_SIZE, RECEIVE_TIMEOUT_MS)) {
            return false;
        }
        end.msg.Init(end.buffer, MAX_MESSAGE_SIZE);
        end.msg.SetSize(size);
        end.msg.BeginReading();
        end.msg.ReadShort();
        int sequence = 0;
        if (end.channel.Process(from, time, end.msg, sequence)) {
            return true;
        }
    }
}

void BM_ChannelReliable_ours(benchmark::State& state) {
    StartNetBenchCore();
    vxPort senderPort;
    vxPort receiverPort;
    if (!senderPort.InitForPort(-1) || !receiverPort.InitForPort(-1)) {
        state.SkipWithError("no UDP port on 127.0.0.1");
        return;
    }
    static vxEnd sender;
    static vxEnd receiver;
    uint8_t payload[RELIABLE_SIZE];
    uint8_t empty[4];
    uint8_t taken[MAX_MESSAGE_SIZE];
    for (auto _ : state) {
        sender.channel.Init(receiverPort.boundAddress, 1);
        receiver.channel.Init(senderPort.boundAddress, 1);
        sender.channel.SetMaxOutgoingRate(0);
        receiver.channel.SetMaxOutgoingRate(0);
        int sent = 0;
        int delivered = 0;
        int time = 0;
        while (delivered < RELIABLE_MESSAGES) {
            for (int i = 0; i < RELIABLE_PER_PACKET && sent < RELIABLE_MESSAGES; i++, sent++) {
                memset(payload, sent & 255, sizeof(payload));
                vxBitMsg msg;
                msg.Init(payload, sizeof(payload));
                msg.SetSize(sizeof(payload));
                sender.channel.SendReliableMessage(msg);
            }
            vxBitMsg none;
            none.Init(empty, sizeof(empty));
            sender.channel.SendMessage(senderPort, time, none);
            if (!ReceiveInto(receiverPort, receiver, time)) {
                state.SkipWithError("a datagram was lost on the loopback");
                return;
            }
            vxBitMsg message;
            message.Init(taken, sizeof(taken));
            while (receiver.channel.GetReliableMessage(message)) {
                if (taken[0] != (delivered & 255)) {
                    state.SkipWithError("out of order");
                    return;
                }
                delivered++;
            }
            receiver.channel.SendMessage(receiverPort, time, none);
            if (!ReceiveInto(senderPort, sender, time)) {
                state.SkipWithError("an acknowledgement was lost on the loopback");
                return;
            }
            time++;
        }
    }
    state.SetItemsProcessed(state.iterations() * RELIABLE_MESSAGES);
}
BENCHMARK(BM_ChannelReliable_ours)->Unit(benchmark::kMillisecond);

void BM_ChannelReliable_enet(benchmark::State& state) {
    vxEnetPair pair;
    if (const char* error = ConnectEnetPair(pair)) {
        state.SkipWithError(error);
        return;
    }
    ENetHost* server = pair.server;
    ENetHost* client = pair.client;
    ENetPeer* peer = pair.link;
    ENetEvent event;
    uint8_t payload[RELIABLE_SIZE];
    for (auto _ : state) {
        int sent = 0;
        int delivered = 0;
        while (delivered < RELIABLE_MESSAGES) {
            for (int i = 0; i < RELIABLE_PER_PACKET && sent < RELIABLE_MESSAGES; i++, sent++) {
                memset(payload, sent & 255, sizeof(payload));
                enet_peer_send(peer, 0, enet_packet_create(payload, sizeof(payload), ENET_PACKET_FLAG_RELIABLE));
            }
            enet_host_flush(client);
            // The receiver takes what came and acknowledges it; the sender takes the
            // acknowledgements.
            while (enet_host_service(server, &event, 1) > 0) {
                if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                    if (event.packet->data[0] != (delivered & 255)) {
                        state.SkipWithError("out of order");
                        return;
                    }
                    delivered++;
                    enet_packet_destroy(event.packet);
                }
                if (delivered == sent) {
                    break;
                }
            }
            enet_host_flush(server);
            while (enet_host_service(client, &event, 0) > 0) {
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * RELIABLE_MESSAGES);
}
BENCHMARK(BM_ChannelReliable_enet)->Unit(benchmark::kMillisecond);

void BM_SnapshotPacket_ours(benchmark::State& state) {
    StartNetBenchCore();
    static vxMemoryPort senderPort(27666);
    static vxMemoryPort receiverPort(40000);
    senderPort.peer = &receiverPort;
    static vxEnd sender;
    static vxEnd receiver;
    sender.channel.Init(receiverPort.boundAddress, 1);
    receiver.channel.Init(senderPort.boundAddress, 1);
    sender.channel.SetMaxOutgoingRate(0);
    // The content is the acknowledgement, the end mark and the unreliable bytes.
    std::vector<uint8_t> snapshot = SnapshotBytes();
    snapshot.resize(SNAPSHOT_SIZE - 6);
    vxBitMsg msg;
    msg.Init(snapshot.data(), static_cast<int>(snapshot.size()));
    msg.SetSize(static_cast<int>(snapshot.size()));
    int time = 0;
    for (auto _ : state) {
        sender.channel.SendMessage(senderPort, time, msg);
        if (!ReceiveInto(receiverPort, receiver, time)) {
            state.SkipWithError("the packet was refused");
            return;
        }
        benchmark::DoNotOptimize(receiver.msg.GetRemainingData());
        time++;
    }
    state.SetBytesProcessed(state.iterations() * SNAPSHOT_SIZE);
}
BENCHMARK(BM_SnapshotPacket_ours);

void BM_SnapshotPacket_zlib(benchmark::State& state) {
    const std::vector<uint8_t> snapshot = SnapshotBytes();
    std::vector<uint8_t> packed(compressBound(SNAPSHOT_SIZE));
    std::vector<uint8_t> unpacked(SNAPSHOT_SIZE);
    for (auto _ : state) {
        uLongf packedSize = static_cast<uLongf>(packed.size());
        compress2(packed.data(), &packedSize, snapshot.data(), SNAPSHOT_SIZE, 1);
        uLongf unpackedSize = SNAPSHOT_SIZE;
        uncompress(unpacked.data(), &unpackedSize, packed.data(), packedSize);
        benchmark::DoNotOptimize(unpacked.data());
    }
    state.SetBytesProcessed(state.iterations() * SNAPSHOT_SIZE);
}
BENCHMARK(BM_SnapshotPacket_zlib);

}  // namespace
