// vxMsgChannel, the sequenced channel between one client and its server: every datagram is one
// numbered packet holding the acknowledgement, every reliable message the peer has not yet
// acknowledged and at most one unreliable message, compressed together and cut into fragments
// when long. The channel does no input or output of its own: its owner hands it the port to
// send with, the received datagrams and the time.
#ifndef VX_SESSION_MSGCHANNEL_H
#define VX_SESSION_MSGCHANNEL_H

#include "core/lib/BitMsg.h"
#include "core/lib/Lib.h"
#include "core/lib/NetAdr.h"

class vxPort;

const int MAX_MESSAGE_SIZE = 16384;
const int MAX_PACKETLEN = 1400;
const int FRAGMENT_SIZE = MAX_PACKETLEN - 100;
const int FRAGMENT_BIT = static_cast<int>(0x80000000u);
const int MAX_MSG_QUEUE_SIZE = 16384;

// Whole messages in a ring: each a 2-byte length, the 4-byte sequence number it was added
// under and its bytes, all little-endian.
class vxMsgQueue {
public:
    vxMsgQueue();

    void Init(int sequence);
    // False, with the queue unchanged, when fewer than size + 8 bytes are left.
    bool Add(const byte* data, int size);
    // The oldest message into data (at most maxSize bytes; none copied with no buffer);
    // false when empty.
    bool Get(byte* data, int maxSize, int& size);
    int GetTotalSize() const;
    int GetSpaceLeft() const;
    int GetFirst() const { return first; }
    int GetLast() const { return last; }
    // The held bytes in order into a flat buffer of at least GetTotalSize bytes.
    void CopyToBuffer(byte* buf) const;

private:
    byte buffer[MAX_MSG_QUEUE_SIZE];
    int first;       // sequence of the oldest message held
    int last;        // sequence the next added message gets
    int startIndex;  // ring position of the oldest message
    int endIndex;    // ring position after the newest

    void WriteByte(byte b);
    byte ReadByte();
    void WriteShort(int s);
    int ReadShort();
    void WriteLong(int l);
    int ReadLong();
    void WriteData(const byte* data, int size);
    void ReadData(byte* data, int size);
};

class vxMsgChannel {
public:
    vxMsgChannel();
    ~vxMsgChannel();
    vxMsgChannel(const vxMsgChannel&) = delete;
    vxMsgChannel& operator=(const vxMsgChannel&) = delete;

    void Init(const vxNetAdr& adr, int id);
    void Shutdown();
    void ResetRate();

    int GetChannelId() const { return channelId; }
    const vxNetAdr& GetRemoteAddress() const { return remoteAddress; }
    void SetMaxOutgoingRate(int rate) { maxRate = rate; }
    int GetMaxOutgoingRate() const { return maxRate; }
    int GetOutgoingRate() const { return outgoingRateBytes; }
    int GetIncomingRate() const { return incomingRateBytes; }
    float GetOutgoingCompression() const { return outgoingCompression; }
    float GetIncomingCompression() const { return incomingCompression; }
    float GetIncomingPacketLoss() const;
    bool UnsentFragmentsLeft() const { return unsentFragments; }
    int GetOutgoingSequence() const { return outgoingSequence; }
    int GetIncomingSequence() const { return incomingSequence; }

    // Whether the rate limit lets a packet go at time.
    bool ReadyToSend(int time) const;
    // One packet with msg as its unreliable part; the packet's sequence number, -1 when
    // nothing was sent.
    int SendMessage(vxPort& port, int time, const vxBitMsg& msg);
    void SendNextFragment(vxPort& port, int time);
    // False when the channel is not set up or its queue is full: the owner drops the peer.
    bool SendReliableMessage(const vxBitMsg& msg);
    // The oldest received reliable message into msg; false when none waits.
    bool GetReliableMessage(vxBitMsg& msg);
    void ClearReliableMessages();
    // One received datagram, read from after its channel identifier. True when a whole packet
    // was accepted: msg then holds its content, read from its unreliable part, and sequence
    // its number.
    bool Process(const vxNetAdr from, int time, vxBitMsg& msg, int& sequence);

private:
    vxNetAdr remoteAddress;
    int channelId;
    int maxRate;
    bool ready;  // set up by Init, until Shutdown

    int lastSendTime;
    int lastDataBytes;
    int outgoingRateTime;
    int outgoingRateBytes;
    int incomingRateTime;
    int incomingRateBytes;
    float outgoingCompression;
    float incomingCompression;
    float incomingReceivedPackets;
    float incomingDroppedPackets;
    int incomingPacketLossTime;
    // When the last line about a translated port was printed, if one was.
    bool portFixShown;
    int portFixTime;

    int outgoingSequence;
    int incomingSequence;

    bool unsentFragments;
    int unsentFragmentStart;
    byte unsentBuffer[MAX_MESSAGE_SIZE];
    vxBitMsg unsentMsg;

    int fragmentSequence;
    int fragmentLength;
    byte fragmentBuffer[MAX_MESSAGE_SIZE];

    vxMsgQueue reliableSend;
    vxMsgQueue reliableReceive;

    // The packet stream: the content's length, then the content compressed; false when the
    // compressed stream did not fit.
    bool WriteMessageData(vxBitMsg& out, const vxBitMsg& msg);
    bool ReadMessageData(vxBitMsg& out, const vxBitMsg& msg);
    void UpdateOutgoingRate(int time, int size);
    void UpdateIncomingRate(int time, int size);
    void UpdatePacketLoss(int time, int numReceived, int numDropped);
    bool ShowDrops() const;
};

#endif
