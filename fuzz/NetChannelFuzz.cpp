// libFuzzer targets of the network's message layer, one source for two targets:
// - net_channel: the input is a run of datagrams, each a 2-byte little-endian length and its
//   bytes, given to vxMsgChannel::Process of a set-up channel with the reliable messages taken
//   off after each; the channel's first packet of the run is sent by the target, so an
//   acknowledgement can reach the reliable queue;
// - net_connectionless (VX_FUZZ_CONNECTIONLESS): every connectionless reader on the bytes.
// No datagram may reach Error or FatalError, or read or write outside a buffer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/FrameworkFuzzSupport.h"
#include "session/Connectionless.h"
#include "session/MsgChannel.h"
#include "tests/support/MemoryPort.h"

namespace {

vxFuzzFiles files;

// The message readers see: the input copied into a buffer of the network's size.
void MakeMessage(const uint8_t* data, size_t size, uint8_t* buffer, vxBitMsg& msg) {
    const int length = size < static_cast<size_t>(MAX_MESSAGE_SIZE) ? static_cast<int>(size) : MAX_MESSAGE_SIZE;
    memcpy(buffer, data, static_cast<size_t>(length));
    msg.Init(buffer, MAX_MESSAGE_SIZE);
    msg.SetSize(length);
    msg.BeginReading();
}

#ifdef VX_FUZZ_CONNECTIONLESS

void ReadAll(const uint8_t* data, size_t size) {
    static uint8_t buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    MakeMessage(data, size, buffer, msg);
    char name[MAX_CONNECTIONLESS_NAME];
    Connectionless_ReadName(msg, name);
    int value = 0;
    int other = 0;
    vxConnectMsg connect;
    vxChecksumListMsg list;
    vxRconMsg rcon;
    vxInfoResponseMsg info;
    vxChallengeResponseMsg challenge;
    vxConnectResponseMsg response;
    int checksums[MAX_PURE_PAKS];
    vxDownloadInfoMsg download;
    vxPrintMsg print;
    vxGetServersMsg servers;
    vxList<vxNetAdr> addresses;
    vxVersionCheckMsg check;
    vxNewVersionMsg version;
    // Each reader from the start, as a receiver would after a name of any length.
    msg.BeginReading();
    Connectionless_ReadGetInfo(msg, value);
    msg.BeginReading();
    Connectionless_ReadChallenge(msg, value);
    msg.BeginReading();
    Connectionless_ReadConnect(msg, connect);
    msg.BeginReading();
    Connectionless_ReadPureClient(msg, list);
    msg.BeginReading();
    Connectionless_ReadDownloadRequest(msg, list);
    msg.BeginReading();
    Connectionless_ReadRcon(msg, rcon);
    msg.BeginReading();
    Connectionless_ReadInfoResponse(msg, info);
    msg.BeginReading();
    Connectionless_ReadChallengeResponse(msg, challenge);
    msg.BeginReading();
    Connectionless_ReadConnectResponse(msg, response);
    msg.BeginReading();
    Connectionless_ReadPureServer(msg, checksums, MAX_PURE_PAKS, value);
    msg.BeginReading();
    Connectionless_ReadDownloadInfo(msg, download);
    msg.BeginReading();
    Connectionless_ReadPrint(msg, print);
    msg.BeginReading();
    Connectionless_ReadGetServers(msg, servers);
    msg.BeginReading();
    Connectionless_ReadServers(msg, addresses);
    msg.BeginReading();
    Connectionless_ReadVersionCheck(msg, check);
    msg.BeginReading();
    Connectionless_ReadNewVersion(msg, version);
    msg.BeginReading();
    Connectionless_ReadVersionDL(msg, value, other);
}

#else

vxMemoryPort* port;
vxMsgChannel* channel;

void ProcessRun(const uint8_t* data, size_t size) {
    static uint8_t buffer[MAX_MESSAGE_SIZE];
    static uint8_t reliableBuffer[MAX_MESSAGE_SIZE];
    const vxNetAdr from = vxMemoryPort::LoopbackAddress(27666);
    channel->Init(from, 3);
    // Something to acknowledge: a queued reliable message sent once.
    vxBitMsg outgoing;
    outgoing.Init(reliableBuffer, sizeof(reliableBuffer));
    outgoing.WriteString("queued");
    channel->SendReliableMessage(outgoing);
    outgoing.BeginWriting();
    channel->SendMessage(*port, 0, outgoing);
    int time = 0;
    size_t at = 0;
    while (at + 2 <= size) {
        const size_t length = data[at] | (static_cast<size_t>(data[at + 1]) << 8);
        at += 2;
        const size_t take = length < size - at ? length : size - at;
        vxBitMsg msg;
        MakeMessage(data + at, take, buffer, msg);
        at += take;
        msg.ReadShort();
        int sequence = 0;
        vxNetAdr sender = from;
        sender.port = static_cast<uint16_t>(27666 + (take & 1));
        channel->Process(sender, time, msg, sequence);
        time += 16;
        vxBitMsg reliable;
        reliable.Init(reliableBuffer, sizeof(reliableBuffer));
        while (channel->GetReliableMessage(reliable)) {
            if (reliable.GetSize() <= 0 || reliable.GetSize() > MAX_MESSAGE_SIZE) {
                abort();
            }
        }
    }
    channel->Shutdown();
}

#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
#ifndef VX_FUZZ_CONNECTIONLESS
    port = new vxMemoryPort(40000);
    channel = new vxMsgChannel;
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testCommon.Reset();
    try {
#ifdef VX_FUZZ_CONNECTIONLESS
        ReadAll(data, size);
#else
        ProcessRun(data, size);
#endif
    } catch (const vxTestError& error) {
        // A peer's bytes must never reach the engine's error paths.
        fprintf(stderr, "%s\n", error.what());
        abort();
    }
    return 0;
}
