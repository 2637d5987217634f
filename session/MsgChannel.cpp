// The message channel: reliable queues in rings, packets compressed with the zero-run coder,
// fragments of long packets, and the rate and loss statistics.
#include "session/MsgChannel.h"

#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Net.h"
#include "session/MsgChannelCoder.h"

// Turning this on shows the dropped packets too, see ShowDrops.
static vxCVar net_channelShowPackets("net_channelShowPackets", "0", CVF_SYSTEM | CVF_BOOL, "show all packets");
// The least time between two lines about a translated port of one channel.
static const int PORT_FIX_LINE_MSEC = 1000;

static vxCVar net_channelShowDrop("net_channelShowDrop", "0", CVF_SYSTEM | CVF_BOOL, "show dropped packets");

// ---- vxMsgQueue ----

vxMsgQueue::vxMsgQueue() { Init(0); }

// The queue holds the messages first up to but not including last, so equal numbers mean empty.
// The given sequence becomes the number of the next message added.
void vxMsgQueue::Init(int sequence) {
    first = last = sequence;
    startIndex = endIndex = 0;
}

bool vxMsgQueue::Add(const byte* data, int size) {
    // Tested before anything is written, so a refused message leaves the queue as it was. A record
    // takes 6 bytes besides its data, 2 for the length and 4 for the number; the test asks for two
    // more than that.
    if (size < 0 || GetSpaceLeft() < size + 8) {
        return false;
    }
    // The length, the number and the data lie in the ring just as they go on the wire:
    // WriteMessageData copies them raw and ReadMessageData parses them. A change to this layout
    // has to be made there too.
    WriteShort(size);
    WriteLong(last);
    WriteData(data, size);
    last++;
    return true;
}

// With null data the oldest message is thrown away. A message longer than maxSize is cut, and the
// rest is skipped so that the next Get starts at a record: of 10 stored bytes and a maxSize of 4,
// 4 are copied and 6 are lost.
bool vxMsgQueue::Get(byte* data, int maxSize, int& size) {
    if (first == last) {
        size = 0;
        return false;
    }
    const int stored = ReadShort();
    // The stored number is stepped over; first already counts along with it.
    ReadLong();
    const int copied = data ? (stored < maxSize ? stored : maxSize) : 0;
    ReadData(data, copied);
    ReadData(nullptr, stored - copied);
    size = copied;
    first++;
    return true;
}

int vxMsgQueue::GetTotalSize() const {
    if (startIndex <= endIndex) {
        return endIndex - startIndex;
    }
    // The data wraps: the part from startIndex to the end of the buffer plus the part from its
    // start to endIndex.
    return MAX_MSG_QUEUE_SIZE - startIndex + endIndex;
}

int vxMsgQueue::GetSpaceLeft() const {
    if (startIndex <= endIndex) {
        // One byte always stays free. A full ring would have equal indices, which already means an
        // empty one.
        return MAX_MSG_QUEUE_SIZE - (endIndex - startIndex) - 1;
    }
    // With startIndex at 10 and endIndex at 4, the bytes 4 to 8 can be filled: 5 of them.
    return (startIndex - endIndex) - 1;
}

// Lays the ring out in one piece, oldest message first, without removing anything. buf needs room
// for GetTotalSize bytes.
void vxMsgQueue::CopyToBuffer(byte* buf) const {
    if (startIndex <= endIndex) {
        memcpy(buf, buffer + startIndex, endIndex - startIndex);
    } else {
        memcpy(buf, buffer + startIndex, MAX_MSG_QUEUE_SIZE - startIndex);
        memcpy(buf + MAX_MSG_QUEUE_SIZE - startIndex, buffer, endIndex);
    }
}

void vxMsgQueue::WriteByte(byte b) {
    buffer[endIndex] = b;
    // The mask wraps the index, which works only while MAX_MSG_QUEUE_SIZE is a power of two. Room
    // is not checked here; Add has done that for the whole record.
    endIndex = (endIndex + 1) & (MAX_MSG_QUEUE_SIZE - 1);
}

byte vxMsgQueue::ReadByte() {
    const byte b = buffer[startIndex];
    startIndex = (startIndex + 1) & (MAX_MSG_QUEUE_SIZE - 1);
    return b;
}

void vxMsgQueue::WriteShort(int s) {
    // Low byte first: 300 is stored as 44, 1.
    WriteByte(static_cast<byte>(s & 255));
    WriteByte(static_cast<byte>((s >> 8) & 255));
}

int vxMsgQueue::ReadShort() {
    const int low = ReadByte();
    const int high = ReadByte();
    // Never negative, since both bytes are unsigned: 0 to 65535.
    return low | (high << 8);
}

void vxMsgQueue::WriteLong(int l) {
    // Split and joined as unsigned, so that numbers with the top bit set shift without trouble.
    const uint32_t u = static_cast<uint32_t>(l);
    WriteByte(static_cast<byte>(u & 255));
    WriteByte(static_cast<byte>((u >> 8) & 255));
    WriteByte(static_cast<byte>((u >> 16) & 255));
    WriteByte(static_cast<byte>((u >> 24) & 255));
}

int vxMsgQueue::ReadLong() {
    uint32_t u = ReadByte();
    u |= static_cast<uint32_t>(ReadByte()) << 8;
    u |= static_cast<uint32_t>(ReadByte()) << 16;
    u |= static_cast<uint32_t>(ReadByte()) << 24;
    return static_cast<int>(u);
}

void vxMsgQueue::WriteData(const byte* data, int size) {
    // A block needs at most two copies: up to the end of the buffer, then on from its start. A
    // block that ends exactly at the end takes one, and the mask below brings the index back to 0.
    const int beforeWrap = MAX_MSG_QUEUE_SIZE - endIndex;
    if (size <= beforeWrap) {
        memcpy(buffer + endIndex, data, size);
    } else {
        memcpy(buffer + endIndex, data, beforeWrap);
        memcpy(buffer, data + beforeWrap, size - beforeWrap);
    }
    endIndex = (endIndex + size) & (MAX_MSG_QUEUE_SIZE - 1);
}

void vxMsgQueue::ReadData(byte* data, int size) {
    // Null data only moves startIndex on, which is how Get skips a number, the tail of a cut
    // message or a whole one.
    if (data) {
        const int beforeWrap = MAX_MSG_QUEUE_SIZE - startIndex;
        if (size <= beforeWrap) {
            memcpy(data, buffer + startIndex, size);
        } else {
            memcpy(data, buffer + startIndex, beforeWrap);
            memcpy(data + beforeWrap, buffer, size - beforeWrap);
        }
    }
    startIndex = (startIndex + size) & (MAX_MSG_QUEUE_SIZE - 1);
}

// ---- vxMsgChannel ----

vxMsgChannel::vxMsgChannel() {
    memset(&remoteAddress, 0, sizeof(remoteAddress));
    channelId = -1;
    maxRate = 50000;
    // Until Init is called SendMessage and Process refuse to work.
    ready = false;
    ResetRate();
    outgoingCompression = incomingCompression = 0.0f;
    incomingReceivedPackets = incomingDroppedPackets = 0.0f;
    incomingPacketLossTime = 0;
    outgoingSequence = 1;
    incomingSequence = 0;
    unsentFragments = false;
    unsentFragmentStart = 0;
    fragmentSequence = 0;
    fragmentLength = 0;
    portFixShown = false;
    portFixTime = 0;
    reliableSend.Init(0);
    reliableReceive.Init(0);
}

vxMsgChannel::~vxMsgChannel() { Shutdown(); }

// Sets every counter and both queues back, so a channel can be used again for another peer.
void vxMsgChannel::Init(const vxNetAdr& adr, int id) {
    remoteAddress = adr;
    channelId = id;
    maxRate = 50000;
    ready = true;
    ResetRate();
    outgoingCompression = incomingCompression = 0.0f;
    incomingReceivedPackets = incomingDroppedPackets = 0.0f;
    incomingPacketLossTime = 0;
    // Numbers start at 1 against an incomingSequence of 0, because Process accepts only numbers
    // above the last one it took.
    outgoingSequence = 1;
    incomingSequence = 0;
    unsentFragments = false;
    unsentFragmentStart = 0;
    fragmentSequence = 0;
    fragmentLength = 0;
    portFixShown = false;
    portFixTime = 0;
    // The two queues start one apart on purpose. The first message sent gets number 1, and the
    // receiver takes GetLast() + 1, which is 1. After that its GetLast is the number of the newest
    // message it holds, and that is what goes back as the acknowledgement.
    reliableSend.Init(1);
    reliableReceive.Init(0);
}

// The queues and counters stay as they are until the next Init.
void vxMsgChannel::Shutdown() { ready = false; }

void vxMsgChannel::ResetRate() {
    lastSendTime = 0;
    lastDataBytes = 0;
    outgoingRateTime = 0;
    outgoingRateBytes = 0;
    incomingRateTime = 0;
    incomingRateBytes = 0;
}

// Tells whether the line has had time to carry what was sent before; SendMessage does not ask this
// itself. Times are in milliseconds and maxRate in bytes a second, with 0 for no limit.
bool vxMsgChannel::ReadyToSend(int time) const {
    if (!maxRate) {
        return true;
    }
    const int deltaTime = time - lastSendTime;
    if (deltaTime > 1000) {
        return true;
    }
    // With a rate of 50000 and 1400 bytes sent, 20 ms carry 1000 bytes and 400 still wait: not
    // ready. After 28 ms nothing is left.
    return lastDataBytes - (deltaTime * maxRate) / 1000 <= 0;
}

bool vxMsgChannel::ShowDrops() const { return net_channelShowDrop.GetBool() || net_channelShowPackets.GetBool(); }

void vxMsgChannel::UpdateOutgoingRate(int time, int size) {
    const int deltaTime = time - lastSendTime;
    if (deltaTime > 1000) {
        lastDataBytes = 0;
    } else {
        // The same drain as in ReadyToSend, but stored before the new packet is added. It stops at
        // 0, so an idle time earns no credit for later.
        lastDataBytes -= (deltaTime * maxRate) / 1000;
        if (lastDataBytes < 0) {
            lastDataBytes = 0;
        }
    }
    lastDataBytes += size;
    lastSendTime = time;

    // A running sum over about one second. The time is stored 1000 ms back, so the excess over
    // 1000 is the time since the last packet, and the sum loses that share of a second. From 2000
    // bytes, 100 ms later, 200 go; a packet of 500 then makes it 2300.
    if (time - outgoingRateTime > 1000) {
        outgoingRateBytes -= outgoingRateBytes * (time - outgoingRateTime - 1000) / 1000;
        if (outgoingRateBytes < 0) {
            outgoingRateBytes = 0;
        }
    }
    outgoingRateTime = time - 1000;
    outgoingRateBytes += size;
}

void vxMsgChannel::UpdateIncomingRate(int time, int size) {
    // Works like the outgoing sum. Process feeds it before any check, so refused datagrams count
    // as traffic too.
    if (time - incomingRateTime > 1000) {
        incomingRateBytes -= incomingRateBytes * (time - incomingRateTime - 1000) / 1000;
        if (incomingRateBytes < 0) {
            incomingRateBytes = 0;
        }
    }
    incomingRateTime = time - 1000;
    incomingRateBytes += size;
}

void vxMsgChannel::UpdatePacketLoss(int time, int numReceived, int numDropped) {
    if (time - incomingPacketLossTime > 5000) {
        // Both counts fade over five seconds, 0.0002 being 1 / 5000. With 10 packets received and
        // 1000 ms since the last update the scale is 0.8, which leaves 8. After more than five
        // seconds the scale is negative, and the tests below bring the counts to 0.
        const float scale = 1.0f - static_cast<float>(time - incomingPacketLossTime - 5000) * 0.0002f;
        incomingReceivedPackets *= scale;
        if (incomingReceivedPackets < 0.0f) {
            incomingReceivedPackets = 0.0f;
        }
        incomingDroppedPackets *= scale;
        if (incomingDroppedPackets < 0.0f) {
            incomingDroppedPackets = 0.0f;
        }
    }
    incomingPacketLossTime = time - 5000;
    incomingReceivedPackets += static_cast<float>(numReceived);
    incomingDroppedPackets += static_cast<float>(numDropped);
}

float vxMsgChannel::GetIncomingPacketLoss() const {
    // Without any packet the division would be 0 by 0.
    if (incomingReceivedPackets == 0.0f && incomingDroppedPackets == 0.0f) {
        return 0.0f;
    }
    return incomingDroppedPackets * 100.0f / (incomingReceivedPackets + incomingDroppedPackets);
}

// Packs one packet's content: the acknowledgement, all queued reliable messages, a 0 as their end,
// then the message itself. The whole is compressed behind its plain length.
bool vxMsgChannel::WriteMessageData(vxBitMsg& out, const vxBitMsg& msg) {
    byte contentBuffer[MAX_MESSAGE_SIZE + vxMsgChannelCoder::INPUT_PADDING];
    vxBitMsg content;
    content.Init(contentBuffer, MAX_MESSAGE_SIZE);
    content.BeginWriting();
    content.WriteLong(reliableReceive.GetLast());
    // The caller checked that everything fits.
    const int queued = reliableSend.GetTotalSize();
    // Copied, not taken out: the reliable messages go along with every packet until the peer
    // acknowledges them in ReadMessageData. That is how a lost packet is made good.
    reliableSend.CopyToBuffer(contentBuffer + content.GetSize());
    content.SetSize(content.GetSize() + queued);
    content.WriteShort(0);
    content.WriteData(msg.GetReadData(), msg.GetSize());
    // The coder's padding lies behind the content and is not part of its size; cleared, it holds
    // the same bytes every time.
    memset(contentBuffer + content.GetSize(), 0, vxMsgChannelCoder::INPUT_PADDING);

    // The plain length goes ahead of the stream, so that the receiver knows how much to decode.
    out.WriteShort(content.GetSize());
    // Zero words cost twice their size, so a content can grow up to twice as long: a stream
    // that does not fit the packet is refused instead of the message's own overflow error.
    int consumed = 0;
    const int size = vxMsgChannelCoder::Encode(contentBuffer, content.GetSize(), out.GetWriteData() + out.GetSize(),
                                               out.GetRemainingSpace(), consumed);
    if (size < 0) {
        return false;
    }
    // The coder wrote straight into the buffer of out, which does not know of these bytes until
    // its size is moved.
    out.SetSize(out.GetSize() + size);
    // The share saved, in percent: 1000 bytes coded into 600 give 40. It is negative when the
    // stream grew.
    outgoingCompression = consumed > 0 ? (consumed - size) * 100.0f / consumed : 0.0f;
    return !out.IsOverflowed();
}

bool vxMsgChannel::ReadMessageData(vxBitMsg& out, const vxBitMsg& msg) {
    // The length comes from the peer, so it is held between 0 and the room in out before anything
    // is decoded.
    int length = msg.ReadShort();
    if (length < 0) {
        length = 0;
    } else if (length > out.GetMaxSize()) {
        length = out.GetMaxSize();
    }
    out.BeginWriting();
    out.SetSize(length);
    // A damaged stream decodes short: the rest reads as zeros, the same every time.
    int consumed = 0;
    const int reached = vxMsgChannelCoder::Decode(msg.GetReadData() + msg.GetReadCount(), msg.GetRemainingData(),
                                                  out.GetWriteData(), length, consumed);
    incomingCompression = reached > 0 ? (reached - consumed) * 100.0f / reached : 0.0f;
    out.BeginReading();
    const int ack = out.ReadLong();
    // The acknowledgement covers every message up to its number. With 3, 4 and 5 queued, an ack of
    // 4 leaves 5; an old ack of 2 removes nothing.
    while (reliableSend.GetFirst() != reliableSend.GetLast() && reliableSend.GetFirst() <= ack) {
        int skipped;
        reliableSend.Get(nullptr, 0, skipped);
    }

    for (;;) {
        const int reliableLength = out.ReadShort();
        if (reliableLength == 0) {
            // The read position now stands at the start of the unreliable message, where the
            // caller goes on.
            return true;
        }
        // The length must leave room for the 4 bytes of the number as well as the data, or the
        // copy below would read past the content.
        if (reliableLength < 0 || out.GetRemainingData() < 4 + reliableLength) {
            common->Printf("%s: bad reliable message\n", Sys_NetAdrToString(remoteAddress));
            return false;
        }
        const int reliableSequence = out.ReadLong();
        // Only the next message in order is taken. With 6 as the last one, the repeats of 5 and 6
        // are passed over, while 7 and then 8 are added.
        if (reliableSequence == reliableReceive.GetLast() + 1) {
            // If the queue is full nothing is added and GetLast stays put. The later messages then
            // do not match either, the acknowledgement does not move, and the peer sends them all
            // again.
            reliableReceive.Add(out.GetReadData() + out.GetReadCount(), reliableLength);
        }
        // Steps over the data whether it was taken or not, to reach the next length.
        out.ReadData(nullptr, reliableLength);
    }
}

int vxMsgChannel::SendMessage(vxPort& port, int time, const vxBitMsg& msg) {
    if (remoteAddress.type == NA_BAD || !ready) {
        return -1;
    }
    // The rest of the last message still lies in unsentBuffer and would be overwritten. The caller
    // has to run SendNextFragment until none are left.
    if (unsentFragments) {
        common->Error("vxMsgChannel::SendMessage: called with unsent fragments left");
    }
    // The first 4 is the acknowledgement, the second the two shorts: the plain length in front and
    // the 0 after the reliable messages. This is the test that WriteMessageData relies on for its
    // content buffer.
    const int totalLength = 4 + reliableSend.GetTotalSize() + 4 + msg.GetSize();
    if (totalLength > MAX_MESSAGE_SIZE) {
        common->Printf("vxMsgChannel::SendMessage: message too large, length = %i\n", totalLength);
        return -1;
    }

    unsentMsg.Init(unsentBuffer, sizeof(unsentBuffer));
    unsentMsg.SetAllowOverflow(true);
    unsentMsg.BeginWriting();

    // Decided by the length before compression, so a message that shrinks well may still go out as
    // one short fragment.
    if (totalLength >= FRAGMENT_SIZE) {
        if (!WriteMessageData(unsentMsg, msg)) {
            common->Printf("vxMsgChannel::SendMessage: message too large, length = %i\n", totalLength);
            return -1;
        }
        unsentFragments = true;
        unsentFragmentStart = 0;
        // Only the first piece goes out here. unsentMsg holds no packet header in this case, since
        // each fragment gets its own.
        SendNextFragment(port, time);
        return outgoingSequence;
    }

    // Must match what the receiver reads: the channel id, then the number, which is where Process
    // starts.
    unsentMsg.WriteShort(channelId);
    unsentMsg.WriteLong(outgoingSequence);
    if (!WriteMessageData(unsentMsg, msg)) {
        common->Printf("vxMsgChannel::SendMessage: message too large, length = %i\n", totalLength);
        return -1;
    }
    port.SendPacket(remoteAddress, unsentMsg.GetReadData(), unsentMsg.GetSize());
    UpdateOutgoingRate(time, unsentMsg.GetSize());
    if (net_channelShowPackets.GetBool()) {
        common->Printf("%d send %4i : s = %i ack = %i\n", channelId, unsentMsg.GetSize(), outgoingSequence - 1,
                       incomingSequence);
    }
    outgoingSequence++;
    return outgoingSequence - 1;
}

void vxMsgChannel::SendNextFragment(vxPort& port, int time) {
    // Does nothing when no fragments are left, so it can be called at any time.
    if (remoteAddress.type == NA_BAD || !unsentFragments) {
        return;
    }
    byte buffer[MAX_PACKETLEN];
    vxBitMsg datagram;
    datagram.Init(buffer, sizeof(buffer));
    datagram.BeginWriting();

    int fragLength = FRAGMENT_SIZE;
    if (unsentFragmentStart + fragLength > unsentMsg.GetSize()) {
        fragLength = unsentMsg.GetSize() - unsentFragmentStart;
    }
    datagram.WriteShort(channelId);
    // All pieces of a message carry the same number; the bit marks them as pieces. With the id,
    // start and length the header takes 10 bytes, which have to fit the buffer besides a full
    // fragment.
    datagram.WriteLong(outgoingSequence | FRAGMENT_BIT);
    datagram.WriteShort(unsentFragmentStart);
    datagram.WriteShort(fragLength);
    datagram.WriteData(unsentMsg.GetReadData() + unsentFragmentStart, fragLength);

    port.SendPacket(remoteAddress, datagram.GetReadData(), datagram.GetSize());
    UpdateOutgoingRate(time, datagram.GetSize());
    if (net_channelShowPackets.GetBool()) {
        common->Printf("%d send %4i : s = %i fragment = %i,%i\n", channelId, datagram.GetSize(), outgoingSequence - 1,
                       unsentFragmentStart, fragLength);
    }

    unsentFragmentStart += fragLength;
    // An exact multiple of the fragment size ends with an empty fragment, so the receiver
    // always sees one short piece.
    if (unsentFragmentStart == unsentMsg.GetSize() && fragLength != FRAGMENT_SIZE) {
        // The number moves on only after the last piece, as the receiver joins pieces by their
        // common number.
        outgoingSequence++;
        unsentFragments = false;
    }
}

// Only queues the message; it travels with the next SendMessage. False means that there is no peer
// address or that the queue has no room, and then nothing was queued.
bool vxMsgChannel::SendReliableMessage(const vxBitMsg& msg) {
    if (remoteAddress.type == NA_BAD) {
        return false;
    }
    // A length of 0 ends the reliable block on the wire: an empty message has nothing to carry
    // and would cut off the messages queued behind it.
    if (msg.GetSize() == 0) {
        return true;
    }
    return reliableSend.Add(msg.GetReadData(), msg.GetSize());
}

bool vxMsgChannel::GetReliableMessage(vxBitMsg& msg) {
    int size = 0;
    // A message longer than the buffer of msg is cut to it. With nothing waiting the result is
    // false and msg is left empty.
    const bool result = reliableReceive.Get(msg.GetWriteData(), msg.GetMaxSize(), size);
    msg.SetSize(size);
    msg.BeginReading();
    return result;
}

void vxMsgChannel::ClearReliableMessages() {
    // The same start numbers as in Init. Both ends have to start over together: a peer that still
    // expects a higher number would pass over every message numbered from 1 again.
    reliableSend.Init(1);
    reliableReceive.Init(0);
}

// True only when msg holds a whole decoded message. False can also mean that a fragment was stored
// and more are to come.
bool vxMsgChannel::Process(const vxNetAdr from, int time, vxBitMsg& msg, int& sequence) {
    UpdateIncomingRate(time, msg.GetSize());
    // A datagram too short for its header is no packet: nothing past its end is read.
    if (!ready || msg.GetRemainingData() < 4) {
        return false;
    }

    // Reading starts at the number, so the caller must already have read the 16-bit channel id.
    sequence = msg.ReadLong();
    const bool fragmented = (sequence & FRAGMENT_BIT) != 0;
    int fragStart = 0;
    int fragLength = 0;
    if (fragmented) {
        sequence &= ~FRAGMENT_BIT;
        if (msg.GetRemainingData() < 4) {
            return false;
        }
        fragStart = msg.ReadShort();
        fragLength = msg.ReadShort();
        if (net_channelShowPackets.GetBool()) {
            common->Printf("%d recv %4i : s = %i fragment = %i,%i\n", channelId, msg.GetSize(), sequence, fragStart,
                           fragLength);
        }
    } else if (net_channelShowPackets.GetBool()) {
        common->Printf("%d recv %4i : s = %i\n", channelId, msg.GetSize(), sequence);
    }

    // Repeats and late packets end here: after 7, both 7 and 6 are refused. Fragments of one
    // message all pass, because incomingSequence moves only when the message is complete.
    if (sequence <= incomingSequence) {
        if (ShowDrops()) {
            common->Printf("%s: out of order packet %i at %i\n", Sys_NetAdrToString(remoteAddress), sequence,
                           incomingSequence);
        }
        return false;
    }
    // Only a datagram newer than any accepted moves the channel: a replayed copy from another
    // port of the same address must not divert the traffic to its sender.
    if (remoteAddress.port != from.port) {
        // A peer that changes its port with every packet must not fill the log: a line a second.
        if (!portFixShown || time - portFixTime >= PORT_FIX_LINE_MSEC || time < portFixTime) {
            // The line also appears when the clock has gone back, or the wait could last far
            // longer than a second.
            common->Printf("vxMsgChannel::Process: fixing up a translated port\n");
            portFixShown = true;
            portFixTime = time;
        }
        remoteAddress.port = from.port;
    }

    // Widened so that a sequence number near the top of the range cannot overflow the count.
    const int64_t dropped = static_cast<int64_t>(sequence) - (static_cast<int64_t>(incomingSequence) + 1);
    if (dropped > 0) {
        // After 7, the number 10 means that 8 and 9 are missing: 10 - (7 + 1) = 2. The count is
        // held to what an int can take.
        const int droppedCount = dropped > 0x7fffffff ? 0x7fffffff : static_cast<int>(dropped);
        if (ShowDrops()) {
            common->Printf("%s: dropped %i packets at %i\n", Sys_NetAdrToString(remoteAddress), droppedCount, sequence);
        }
        UpdatePacketLoss(time, 0, droppedCount);
    }

    if (fragmented) {
        // A piece of another message drops whatever was collected before; only one message is put
        // together at a time.
        if (sequence != fragmentSequence) {
            fragmentSequence = sequence;
            fragmentLength = 0;
        }
        // Pieces are taken only in order, each starting where the collected data ends. After a
        // lost piece the later ones do not match, and a repeated piece does not either, so the
        // message stays incomplete unless the expected piece still arrives.
        if (fragStart != fragmentLength) {
            if (ShowDrops()) {
                common->Printf("%s: dropped a message fragment at seq %d\n", Sys_NetAdrToString(remoteAddress),
                               sequence);
            }
            UpdatePacketLoss(time, 0, 1);
            return false;
        }
        // Checked before the copy: the length must be covered by the bytes in the datagram, and
        // the sum must fit fragmentBuffer.
        if (fragLength < 0 || fragLength > msg.GetRemainingData() || fragmentLength + fragLength > MAX_MESSAGE_SIZE) {
            if (ShowDrops()) {
                common->Printf("%s: illegal fragment length\n", Sys_NetAdrToString(remoteAddress));
            }
            UpdatePacketLoss(time, 0, 1);
            return false;
        }
        memcpy(fragmentBuffer + fragmentLength, msg.GetReadData() + msg.GetReadCount(), fragLength);
        fragmentLength += fragLength;
        UpdatePacketLoss(time, 1, 0);
        // A full piece means that more follow. The sender always ends with a shorter one, if need
        // be an empty one.
        if (fragLength == FRAGMENT_SIZE) {
            return false;
        }
    } else {
        // An unfragmented packet uses the same buffer, so that both kinds are decoded in the same
        // way below.
        fragmentLength = msg.GetRemainingData();
        if (fragmentLength > MAX_MESSAGE_SIZE) {
            fragmentLength = MAX_MESSAGE_SIZE;
        }
        memcpy(fragmentBuffer, msg.GetReadData() + msg.GetReadCount(), fragmentLength);
        UpdatePacketLoss(time, 1, 0);
    }

    // Set only when the message is complete; earlier, the test at the top would refuse its
    // remaining fragments. It comes before decoding, so a packet that fails to decode is not taken
    // a second time.
    incomingSequence = sequence;
    vxBitMsg stream;
    stream.Init(static_cast<const byte*>(fragmentBuffer), fragmentLength);
    stream.SetSize(fragmentLength);
    stream.BeginReading();
    // msg changes its role here: it brought the datagram in and now receives the decoded content.
    // That works because the datagram's bytes were copied to fragmentBuffer first.
    return ReadMessageData(msg, stream);
}
