// The message channel: the bytes of whole packets and fragments, reliable delivery over a link
// that drops, duplicates and reorders, the full queue, the drop and out-of-order rules and the
// statistics.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/lib/BitMsg.h"
#include "framework/CVarSystem.h"
#include "framework/files/Compressor.h"
#include "framework/files/File.h"
#include "session/MsgChannel.h"
#include "session/MsgChannelCoder.h"
#include "tests/support/MemoryPort.h"
#include "tests/support/TestCommon.h"

namespace {

// Drives two channel ends against each other over in-memory ports and checks both what is
// delivered and the exact bytes on the wire. A test sends through one end, whose port hands the
// datagrams to its peer and can keep a copy of them, then lets the other end receive and looks at
// its counters, buffer and statistics. Several tests skip the peer and copy a captured or
// hand-built datagram into the receive buffer to control order, sender and damage. Packet contents
// are compared with a separate stream compressor used as the reference. The printed text and the
// console variables are shared by both ends, so the fixture resets them around each test.
const int SERVER_PORT = 27666;
const int CLIENT_PORT = 40000;
const int CHANNEL_ID = 7;

using bytes_t = std::vector<uint8_t>;

// The zero-run coder with 3-bit words, as a reference for the compressed part of a packet.
bytes_t Compress(const bytes_t& content) {
    // A lone zero word takes six bits in place of three, so a stream can outgrow its content:
    // alternating zero and non-zero words turn six bits into nine. Twice the message limit leaves
    // room for that.
    std::vector<uint8_t> buffer(MAX_MESSAGE_SIZE * 2);
    vxBitMsg out;
    out.Init(buffer.data(), static_cast<int>(buffer.size()));
    out.BeginWriting();
    vxFile_BitMsg file(out);
    std::unique_ptr<vxCompressor> compressor(vxCompressor::AllocRunLength_ZeroBased());
    compressor->Init(&file, true, 3);
    compressor->Write(content.data(), static_cast<int>(content.size()));
    compressor->FinishCompress();
    // The size is taken after FinishCompress, so that whatever finishing writes is part of the
    // copy.
    return bytes_t(buffer.begin(), buffer.begin() + out.GetSize());
}

bytes_t Decompress(const uint8_t* data, int size, int length) {
    vxBitMsg in;
    in.Init(data, size);
    in.SetSize(size);
    in.BeginReading();
    // A const reference can only bind to a constructor that takes a const message; Compress passes
    // a mutable one because it writes.
    const vxBitMsg& view = in;
    vxFile_BitMsg file(view);
    std::unique_ptr<vxCompressor> compressor(vxCompressor::AllocRunLength_ZeroBased());
    compressor->Init(&file, false, 3);
    bytes_t out(length);
    compressor->Read(out.data(), length);
    return out;
}

// Low byte first, so 1300 (0x0514) becomes 0x14, 0x05. Higher bits are dropped and -1 is stored as
// 0xff, 0xff.
void Append16(bytes_t& b, int v) {
    b.push_back(static_cast<uint8_t>(v & 255));
    b.push_back(static_cast<uint8_t>((v >> 8) & 255));
}

void Append32(bytes_t& b, uint32_t v) {
    for (int i = 0; i < 4; i++) {
        b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 255));
    }
}

// The cast to int16_t keeps the sign: 0xff, 0xff reads as -1, and values above 32767 come out
// negative. The caller must have two bytes at the position.
int Read16(const bytes_t& b, size_t at) { return static_cast<int16_t>(b[at] | (b[at + 1] << 8)); }

uint32_t Read32(const bytes_t& b, size_t at) {
    // Only the top byte needs the cast: a uint8_t is promoted to int, and shifting 0x80 by 24
    // would not fit a signed int. Fragment datagrams set that bit, as in 01 00 00 80, which reads
    // as 0x80000001.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// One end of a connection: its port, its channel to the other end and a receive buffer.
struct vxChannelEnd {
    vxMemoryPort port;
    vxMsgChannel channel;
    // Holds the incoming datagram and, after Process, the decoded content in the same memory.
    // message is a view of it, so the next datagram overwrites what the last one left.
    uint8_t buffer[MAX_MESSAGE_SIZE];
    vxBitMsg message;
    std::vector<std::string> reliable;  // every reliable message taken off, in order
    int packets = 0;                    // whole packets accepted

    explicit vxChannelEnd(int portNumber) : port(portNumber) {}

    // Takes every waiting datagram through the channel.
    void Receive(int time) {
        vxNetAdr from;
        int size = 0;
        // The result of ProcessDatagram is ignored, so a refused datagram or an unfinished
        // fragment does not stop the ones waiting behind it.
        while (port.GetPacket(from, buffer, size, sizeof(buffer))) {
            ProcessDatagram(from, size, time);
        }
    }

    // Expects the datagram's size bytes to be at the start of buffer already. False means either
    // that the channel refused it or that it was a fragment which did not complete a packet; true
    // means message now stands at the unreliable part.
    bool ProcessDatagram(const vxNetAdr& from, int size, int time) {
        message.Init(buffer, sizeof(buffer));
        message.SetSize(size);
        message.BeginReading();
        // Takes the 2-byte channel id off first, because Process reads on from the sequence number
        // behind it.
        message.ReadShort();
        int sequence = 0;
        if (!channel.Process(from, time, message, sequence)) {
            return false;
        }
        packets++;
        uint8_t reliableBuffer[MAX_MESSAGE_SIZE];
        vxBitMsg reliableMsg;
        reliableMsg.Init(reliableBuffer, sizeof(reliableBuffer));
        while (channel.GetReliableMessage(reliableMsg)) {
            // The size is passed along, so zero bytes inside a message survive, and the string is
            // a copy because the next round reuses reliableBuffer.
            reliable.emplace_back(reinterpret_cast<const char*>(reliableBuffer), reliableMsg.GetSize());
        }
        return true;
    }

    // Sends one message completely, with all its fragments, and returns what SendMessage gave: a
    // sequence number, or -1 when nothing was sent. Waiting reliable messages travel in the same
    // packet, so an empty unreliable part is still useful.
    int Send(int time, const bytes_t& unreliable) {
        vxBitMsg msg;
        std::vector<uint8_t> data(unreliable.begin(), unreliable.end());
        // The message is set up over a full MAX_MESSAGE_SIZE buffer, so the vector must really be
        // that long. unreliable may not be longer than this, or the size set below would count
        // bytes that were cut off.
        data.resize(MAX_MESSAGE_SIZE);
        msg.Init(data.data(), MAX_MESSAGE_SIZE);
        msg.SetSize(static_cast<int>(unreliable.size()));
        const int sequence = channel.SendMessage(port, time, msg);
        // SendMessage may leave fragments of its message waiting; sending them here means no later
        // step of a test finds a half-sent packet.
        while (channel.UnsentFragmentsLeft()) {
            channel.SendNextFragment(port, time);
        }
        return sequence;
    }

    // Only queues the text. Nothing reaches the port until the next Send, and false means the
    // channel did not take it, for example because its queue is full.
    bool SendReliable(const std::string& text) {
        std::vector<uint8_t> data(text.begin(), text.end());
        data.resize(MAX_MESSAGE_SIZE);
        vxBitMsg msg;
        msg.Init(data.data(), MAX_MESSAGE_SIZE);
        msg.SetSize(static_cast<int>(text.size()));
        return channel.SendReliableMessage(msg);
    }
};

class MsgChannelTest : public ::testing::Test {
protected:
    // Some tests call this again inside a loop to get a new pair of channels, with sequence
    // numbers starting at 1 again. The console variables are not touched here, so a setting made
    // before such a loop holds for all its rounds.
    void SetUp() override {
        testCommon.Reset();
        server = std::make_unique<vxChannelEnd>(SERVER_PORT);
        client = std::make_unique<vxChannelEnd>(CLIENT_PORT);
        // Both ends must exist before they are joined, since each needs the other's port and
        // address. The peers are plain pointers into objects the fixture owns.
        server->port.peer = &client->port;
        client->port.peer = &server->port;
        server->channel.Init(client->port.boundAddress, CHANNEL_ID);
        client->channel.Init(server->port.boundAddress, CHANNEL_ID);
        // Only the server's datagrams are kept. They are captured even while its peer is null,
        // which lets tests lose a packet on the link and still deliver it by hand later.
        server->port.capture = true;
    }

    void TearDown() override {
        // The variables outlive the fixture, and TearDown also runs after a failed assertion, so a
        // test that switched printing on cannot change the printed text of the next one.
        cvarSystem->SetCVarBool("net_channelShowPackets", false);
        cvarSystem->SetCVarBool("net_channelShowDrop", false);
    }

    // The unreliable size that makes the sender's total (4 + queue + 4 + message) this long.
    static bytes_t UnreliableForTotal(int total, uint8_t fill) { return bytes_t(total - 8, fill); }

    std::unique_ptr<vxChannelEnd> server;
    std::unique_ptr<vxChannelEnd> client;
};

TEST_F(MsgChannelTest, AWholePacketIsTheHeaderThenTheLengthThenTheCompressedContent) {
    // 1,299 bytes in all: one datagram.
    const bytes_t unreliable = UnreliableForTotal(1299, 0x5a);
    // The first packet of a channel has number 1. The total of 1,299 gives 1,291 unreliable bytes,
    // which with the 4-byte acknowledgement and the 2-byte end mark make a content of 1,297.
    EXPECT_EQ(server->Send(0, unreliable), 1);
    ASSERT_EQ(server->port.captured.size(), 1u);
    const bytes_t& datagram = server->port.captured[0];

    bytes_t content;
    Append32(content, 0);  // nothing received yet
    Append16(content, 0);  // no reliable messages
    content.insert(content.end(), unreliable.begin(), unreliable.end());
    bytes_t expected;
    Append16(expected, CHANNEL_ID);
    Append32(expected, 1);
    // The header carries the length before compression, 1,297 here, because the decoder must be
    // told how many bytes to make.
    Append16(expected, static_cast<int>(content.size()));
    const bytes_t compressed = Compress(content);
    expected.insert(expected.end(), compressed.begin(), compressed.end());
    EXPECT_EQ(datagram, expected);
    EXPECT_EQ(server->channel.GetOutgoingSequence(), 2);

    client->Receive(0);
    EXPECT_EQ(client->packets, 1);
    EXPECT_EQ(client->message.GetRemainingData(), static_cast<int>(unreliable.size()));
    // The read position is then 6, behind the acknowledgement and the end mark, so the unreliable
    // bytes start there in the buffer.
    EXPECT_EQ(memcmp(client->buffer + client->message.GetReadCount(), unreliable.data(), unreliable.size()), 0);
}

// Contents of every shape the runs take: long and short zero runs, runs of exactly eight and
// nine zero words, no zeros at all, and ends at each bit offset of a word.
std::vector<bytes_t> CoderContents() {
    std::vector<bytes_t> contents;
    // A fixed seed gives the same contents on each run, so a failure can be repeated.
    uint32_t state = 99;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after very few steps, and the code below uses
        // just the lowest one to three, so the weakest eight are shifted out.
        return state >> 8;
    };
    // Sizes 1, 2 and 3 are 8, 16 and 24 bits, which leave 2, 1 and 0 bits over after whole 3-bit
    // words; the longer sizes repeat these three cases.
    const int sizes[] = {1, 2, 3, 4, 5, 7, 8, 9, 23, 24, 25, 64, 500, 1299, 2900};
    for (int size : sizes) {
        contents.push_back(bytes_t(size, 0));
        contents.push_back(bytes_t(size, 0xff));
        bytes_t sparse(size);
        bytes_t noisy(size);
        bytes_t blocks(size);
        for (int i = 0; i < size; i++) {
            // Six of eight draws give a zero byte, so about three quarters of the bytes are zero
            // and runs of many lengths appear.
            sparse[i] = (next() & 7) < 6 ? 0 : static_cast<uint8_t>(next());
            noisy[i] = static_cast<uint8_t>(next());
        }
        // Long runs of either kind, against the ends of the coder's windows.
        for (int i = 0; i < size;) {
            const uint8_t fill = (next() & 1) ? 0xff : 0;
            // Spans are 1 to 12 bytes, and neighbours with the same fill join up. Twelve zero
            // bytes are 96 bits or 32 words, which takes several codes of at most eight words
            // each.
            for (int run = 1 + next() % 12; run > 0 && i < size; run--) {
                blocks[i++] = fill;
            }
        }
        contents.push_back(sparse);
        contents.push_back(noisy);
        contents.push_back(blocks);
    }
    // 24 and 27 zero bits: a run of eight words, and eight and one more.
    contents.push_back({0xff, 0, 0, 0, 0xff});
    contents.push_back({0xff, 0, 0, 0, 0xf8, 0xff});
    return contents;
}

TEST_F(MsgChannelTest, TheChannelCoderMakesAndReadsTheZeroRunCodersBits) {
    for (const bytes_t& content : CoderContents()) {
        SCOPED_TRACE(testing::Message() << "size " << content.size() << " first " << int(content[0]));
        const bytes_t expected = Compress(content);
        bytes_t padded = content;
        // A word that straddles the end of the content takes its missing bits from these zeros.
        // For the single byte 0xff the third word starts at bit 6 and gets its last bit from the
        // padding.
        padded.resize(content.size() + vxMsgChannelCoder::INPUT_PADDING, 0);
        bytes_t stream(2 * content.size() + 64, 0xcd);
        int consumed = 0;
        const int length = static_cast<int>(content.size());
        const int size =
            vxMsgChannelCoder::Encode(padded.data(), length, stream.data(), static_cast<int>(stream.size()), consumed);
        ASSERT_EQ(size, static_cast<int>(expected.size()));
        EXPECT_EQ(bytes_t(stream.begin(), stream.begin() + size), expected);
        // The ratio the statistics show, as the stream coder counts it.
        std::vector<uint8_t> buffer(MAX_MESSAGE_SIZE * 2);
        vxBitMsg out;
        out.Init(buffer.data(), static_cast<int>(buffer.size()));
        vxFile_BitMsg file(out);
        std::unique_ptr<vxCompressor> reference(vxCompressor::AllocRunLength_ZeroBased());
        reference->Init(&file, true, 3);
        reference->Write(content.data(), length);
        reference->FinishCompress();
        // consumed counts the bytes touched by the words taken, not length. One byte 0xff is taken
        // as three words or nine bits, so consumed is 2, the stream is 2 bytes and the ratio is 0;
        // dividing by the length of 1 would give another figure.
        EXPECT_FLOAT_EQ((consumed - size) * 100.0f / consumed, reference->GetCompressionRatio());
        // One byte short of room is refused.
        EXPECT_EQ(vxMsgChannelCoder::Encode(padded.data(), length, stream.data(), size - 1, consumed), -1);

        bytes_t decoded(content.size() + 8, 0xcd);
        const int reached = vxMsgChannelCoder::Decode(expected.data(), static_cast<int>(expected.size()),
                                                      decoded.data(), length, consumed);
        EXPECT_EQ(bytes_t(decoded.begin(), decoded.begin() + length), content);
        vxBitMsg in;
        in.Init(expected.data(), static_cast<int>(expected.size()));
        in.SetSize(static_cast<int>(expected.size()));
        const vxBitMsg& view = in;
        vxFile_BitMsg inFile(view);
        // Starts the reference over for reading, so its ratio for writing has to be compared
        // before this point.
        reference->Init(&inFile, false, 3);
        bytes_t referenceDecoded(content.size());
        reference->Read(referenceDecoded.data(), length);
        // When decoding, reached is the output made and consumed the stream read. A single zero
        // byte is coded as one run of eight words, 1 byte of stream, and decodes to 24 bits:
        // reached is 3, although only 1 byte is kept, and the ratio is about 66.7.
        EXPECT_FLOAT_EQ((reached - consumed) * 100.0f / reached, reference->GetCompressionRatio());
        // Nothing is stored past the output.
        EXPECT_EQ(decoded[length], 0xcd);
    }
}

TEST_F(MsgChannelTest, ADamagedStreamDecodesItsMissingEndAsZerosWhateverCameBefore) {
    // The channel's own traffic first, so that nothing of it can reach the damaged packet.
    server->SendReliable("earlier traffic");
    server->Send(0, bytes_t(200, 0x6d));
    client->Receive(0);
    client->Send(0, bytes_t(200, 0x93));
    ASSERT_EQ(client->packets, 1);
    struct vxCase {
        const char* name;
        bytes_t stream;
    };
    const vxCase cases[] = {
        {"no stream at all", {}},
        {"one byte of stream", {0x3f}},
    };
    // The server's packet 1 was already accepted, so the hand-made packets go on from 2; a number
    // that is not newer would be refused as out of order.
    int sequence = 2;
    for (const vxCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int length = 40;
        bytes_t datagram;
        Append16(datagram, CHANNEL_ID);
        Append32(datagram, sequence++);
        Append16(datagram, length);
        datagram.insert(datagram.end(), c.stream.begin(), c.stream.end());
        // The stream with its missing end as zero bytes.
        bytes_t whole = c.stream;
        // Missing stream reads as zero words, each followed by a zero count, so six bits of stream
        // make three of content. The 40 bytes therefore need about 80 bytes of stream, and four
        // times the length is more than enough.
        whole.resize(4 * length, 0);
        const bytes_t expected = Decompress(whole.data(), static_cast<int>(whole.size()), length);
        memcpy(client->buffer, datagram.data(), datagram.size());
        client->message.Init(client->buffer, sizeof(client->buffer));
        client->message.SetSize(static_cast<int>(datagram.size()));
        client->message.BeginReading();
        client->message.ReadShort();
        int accepted = 0;
        // The byte 0x3f decodes to two words of 7 and then zeros, so that content begins with an
        // acknowledgement of 63. Whether such a packet is accepted is left open; only its decoded
        // bytes are compared.
        const bool taken = client->channel.Process(server->port.boundAddress, 0, client->message, accepted);
        EXPECT_EQ(bytes_t(client->buffer, client->buffer + length), expected);
        // All zeros: no acknowledgement, no reliable message, zeros for the unreliable part.
        if (c.stream.empty()) {
            EXPECT_TRUE(taken);
            EXPECT_EQ(expected, bytes_t(length, 0));
        }
    }
}

TEST_F(MsgChannelTest, ThirteenHundredBytesGoAsFragmentsOfOneSequenceNumber) {
    // The acknowledgement and end mark shrink, so the stream may fit one short piece.
    const bytes_t unreliable = UnreliableForTotal(1300, 0xff);
    // For a fragmented message the returned number is one past the number its datagrams carry: 2
    // here, while the fragments say 1. A message sent whole returns the number in its datagram.
    EXPECT_EQ(server->Send(0, unreliable), 2);
    const auto& sent = server->port.captured;
    ASSERT_GE(sent.size(), 1u);
    for (const bytes_t& fragment : sent) {
        EXPECT_EQ(Read16(fragment, 0), CHANNEL_ID);
        // The top bit marks a fragment and the other bits are the sequence number, the same in
        // each fragment of one message.
        EXPECT_EQ(Read32(fragment, 2), 0x80000001u);
    }
    EXPECT_EQ(Read16(sent[0], 6), 0);
    // A fragment shorter than FRAGMENT_SIZE is what tells the receiver that the packet is
    // complete.
    EXPECT_LT(Read16(sent.back(), 8), FRAGMENT_SIZE);
    // The fragment header is 10 bytes: channel id 2, sequence number 4, offset 2 and length 2.
    EXPECT_EQ(sent.back().size(), 10u + Read16(sent.back(), 8));
    // The stream is the length of the content, then the content compressed.
    EXPECT_EQ(Read16(sent[0], 10), 1298);

    client->Receive(0);
    EXPECT_EQ(client->packets, 1);
    EXPECT_EQ(client->channel.GetIncomingSequence(), 1);
    // 1,298 bytes of content less the 4-byte acknowledgement and the 2-byte end mark.
    EXPECT_EQ(client->message.GetRemainingData(), 1292);
}

TEST_F(MsgChannelTest, AStreamOfTwoFragmentsExactlyEndsWithAnEmptyOne) {
    // 0xff words never run, so each extra byte of the message is one more byte of stream.
    int size = 2000;
    for (; size < 3000; size++) {
        bytes_t content;
        Append32(content, 0);
        Append16(content, 0);
        content.resize(content.size() + size, 0xff);
        // The 2 is the content length that stands in front of the compressed bytes and is cut into
        // fragments along with them.
        if (2 + Compress(content).size() == 2u * FRAGMENT_SIZE) {
            break;
        }
    }
    ASSERT_LT(size, 3000);
    server->Send(0, bytes_t(size, 0xff));
    const auto& sent = server->port.captured;
    ASSERT_EQ(sent.size(), 3u);
    // Only a short fragment ends a packet, so a stream that fills its last fragment exactly needs
    // one more of length 0 at offset 2 * FRAGMENT_SIZE.
    const int lengths[] = {FRAGMENT_SIZE, FRAGMENT_SIZE, 0};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(Read32(sent[i], 2), 0x80000001u) << i;
        EXPECT_EQ(Read16(sent[i], 6), i * FRAGMENT_SIZE) << i;
        EXPECT_EQ(Read16(sent[i], 8), lengths[i]) << i;
    }
    EXPECT_EQ(server->channel.GetOutgoingSequence(), 2);

    // The packet is complete only with the empty fragment.
    vxNetAdr from;
    int datagramSize = 0;
    for (int i = 0; i < 3; i++) {
        ASSERT_TRUE(client->port.GetPacket(from, client->buffer, datagramSize, MAX_MESSAGE_SIZE));
        EXPECT_EQ(client->ProcessDatagram(from, datagramSize, 0), i == 2) << i;
    }
    EXPECT_EQ(client->message.GetRemainingData(), size);
}

TEST_F(MsgChannelTest, AContentThatCompressesBelowOneFragmentGoesAsOneShortFragment) {
    server->Send(0, UnreliableForTotal(1300, 0));
    // The choice between whole and fragmented is made on the size before compression, so this
    // message takes the fragment form although it shrinks. Eight zero words, 24 bits, become 6,
    // and the 1,298 bytes end up as about 325.
    ASSERT_EQ(server->port.captured.size(), 1u);
    EXPECT_EQ(Read32(server->port.captured[0], 2), 0x80000001u);
    EXPECT_LT(Read16(server->port.captured[0], 8), FRAGMENT_SIZE);
    client->Receive(0);
    EXPECT_EQ(client->packets, 1);
}

TEST_F(MsgChannelTest, AReliableMessageRidesEveryPacketUntilAcknowledged) {
    ASSERT_TRUE(server->SendReliable("hello"));
    server->Send(0, {});
    server->Send(10, {});
    ASSERT_EQ(server->port.captured.size(), 2u);
    bytes_t expectedContent;
    Append32(expectedContent, 0);
    // A reliable message is stored as its 2-byte length, its 4-byte number and its bytes. A length
    // of 0 ends the list, and the unreliable part, empty here, would follow: 4 + 2 + 4 + 5 + 2 =
    // 17 bytes.
    Append16(expectedContent, 5);
    Append32(expectedContent, 1);
    for (char c : std::string("hello")) {
        expectedContent.push_back(static_cast<uint8_t>(c));
    }
    Append16(expectedContent, 0);
    for (const bytes_t& datagram : server->port.captured) {
        ASSERT_EQ(Read16(datagram, 6), static_cast<int>(expectedContent.size()));
        // The compressed content starts behind the 8-byte header of a whole packet.
        EXPECT_EQ(Decompress(datagram.data() + 8, static_cast<int>(datagram.size()) - 8,
                             static_cast<int>(expectedContent.size())),
                  expectedContent);
    }

    // Delivered once although it came twice.
    client->Receive(10);
    EXPECT_EQ(client->reliable, std::vector<std::string>{"hello"});
    // The client's acknowledgement makes the server forget it.
    client->Send(20, {});
    server->Receive(20);
    server->port.captured.clear();
    server->Send(30, {});
    bytes_t emptyContent;
    // Still 0 although the server has just taken a packet from the client: this field acknowledges
    // reliable messages, and the client has sent none.
    Append32(emptyContent, 0);
    Append16(emptyContent, 0);
    const bytes_t& last = server->port.captured[0];
    EXPECT_EQ(Read16(last, 6), 6);
    EXPECT_EQ(Decompress(last.data() + 8, static_cast<int>(last.size()) - 8, 6), emptyContent);
}

TEST(MsgQueueTest, MessagesComeOutWholeAcrossTheRingsEndAndCutToTheReadersRoom) {
    vxMsgQueue queue;
    queue.Init(1);
    // Sizes that leave every offset against the end of the ring in turn.
    for (int i = 0; i < 60; i++) {
        const int size = 700 + 37 * i;
        bytes_t message(size);
        for (int b = 0; b < size; b++) {
            // The pattern shifts with each round, so bytes left in the ring by an earlier round
            // would not pass for the new message.
            message[b] = static_cast<uint8_t>(b * 7 + i);
        }
        ASSERT_TRUE(queue.Add(message.data(), size));
        // The same message is queued twice: the first copy is read in full, the second into too
        // little room.
        ASSERT_TRUE(queue.Add(message.data(), size));
        bytes_t got(size + 16, 0);
        int gotSize = 0;
        ASSERT_TRUE(queue.Get(got.data(), static_cast<int>(got.size()), gotSize));
        ASSERT_EQ(gotSize, size) << i;
        EXPECT_EQ(bytes_t(got.begin(), got.begin() + size), message) << i;
        // The copy behind it, into less room: its start, and the rest passed over.
        bytes_t part(100, 0);
        ASSERT_TRUE(queue.Get(part.data(), 100, gotSize));
        // The reported size is what was stored, not the length of the message that was cut.
        EXPECT_EQ(gotSize, 100);
        EXPECT_EQ(part, bytes_t(message.begin(), message.begin() + 100)) << i;
        // Zero shows that the unread rest of the cut message was removed as well, so the next Get
        // would not start in the middle of it.
        EXPECT_EQ(queue.GetTotalSize(), 0) << i;
    }
    // Init(1) numbers the first message 1, and 60 rounds took two each, so 120 are gone and 121 is
    // next.
    EXPECT_EQ(queue.GetFirst(), 121);
}

TEST_F(MsgChannelTest, AFullQueueRefusesAndKeepsTheEarlierMessages) {
    std::vector<std::string> accepted;
    for (int i = 0;; i++) {
        // One zero bit a byte: no zero words, so the packet does not grow when compressed.
        std::string text(1000, static_cast<char>(0xff ^ (1 << (i % 8))));
        if (!server->SendReliable(text)) {
            break;
        }
        accepted.push_back(text);
        // Stops the otherwise endless loop should the queue never refuse.
        ASSERT_LT(i, 100);
    }
    // 1,006 bytes stored each in a ring of 16,383 usable bytes, 1,008 needed for the next.
    EXPECT_EQ(accepted.size(), 16u);
    EXPECT_FALSE(server->SendReliable(std::string(1000, 'z')));
    // All sixteen fit one packet: 4 + 16,096 + 2 = 16,102 bytes of content, below the limit of
    // 16,384, sent as fragments.
    server->Send(0, {});
    client->Receive(0);
    // Compared as a bool, so a failure prints the count and not 16,000 bytes of text.
    EXPECT_TRUE(client->reliable == accepted) << client->reliable.size() << " messages arrived";
}

TEST_F(MsgChannelTest, EveryReliableMessageArrivesOnceAndInOrderOverABadLink) {
    for (vxChannelEnd* end : {server.get(), client.get()}) {
        end->port.seed = 12345;
        end->port.dropPercent = 20;
        end->port.duplicatePercent = 10;
        end->port.reorderPercent = 20;
    }
    std::vector<std::string> expected;
    int next = 0;
    // The time limit ends the test after at most 1,250 rounds if messages stop arriving; the size
    // check below then fails.
    for (int time = 0; time < 20000 && client->reliable.size() < 200; time += 16) {
        // Up to seven messages are queued per round. A refusal does not advance next, so the same
        // message is offered again in the next round.
        while (next < 200 && server->SendReliable("message " + std::to_string(next))) {
            expected.push_back("message " + std::to_string(next));
            next++;
            if (next % 7 == 0) {
                break;
            }
        }
        server->Send(time, bytes_t(40, 1));
        // These empty packets bring back the acknowledgements. Without them the server's queue
        // would never empty and would soon refuse everything.
        client->Send(time, {});
        client->Receive(time);
        server->Receive(time);
    }
    EXPECT_EQ(client->reliable, expected);
    // The comparison above would also hold if both lists had stopped short together, so the full
    // count is checked separately.
    EXPECT_EQ(client->reliable.size(), 200u);
    EXPECT_GT(client->channel.GetIncomingPacketLoss(), 5.0f);
}

TEST_F(MsgChannelTest, LossStatisticFollowsTheLinkAndTheSameSeedGivesTheSameBytes) {
    std::vector<std::vector<uint8_t>> firstRun;
    for (int run = 0; run < 2; run++) {
        // Makes new channels and ports for each run; the seed and the drop rate have to be set
        // after it, because they belong to the port just made.
        SetUp();
        server->port.seed = 99;
        server->port.dropPercent = 15;
        for (int i = 0; i < 3000; i++) {
            server->Send(i, bytes_t(20, static_cast<uint8_t>(i)));
            client->Receive(i);
        }
        EXPECT_NEAR(client->channel.GetIncomingPacketLoss(), 15.0f, 3.0f);
        if (run == 0) {
            firstRun = server->port.captured;
        } else {
            EXPECT_EQ(server->port.captured, firstRun);
        }
    }
}

TEST_F(MsgChannelTest, GapsOutOfOrderPacketsAndTranslatedPorts) {
    // Before the first packet there is nothing to divide by, and the loss reads as 0.
    EXPECT_EQ(client->channel.GetIncomingPacketLoss(), 0.0f);
    server->Send(0, {});
    client->Receive(0);
    // Packets 2 and 3 lost: 4 counts two dropped.
    server->port.peer = nullptr;
    server->Send(1, {});
    server->Send(2, {});
    server->port.peer = &client->port;
    server->Send(3, {});
    client->Receive(3);
    EXPECT_EQ(client->packets, 2);
    // Packets 1 and 4 arrived and 2 and 3 were missed: 2 of 4.
    EXPECT_NEAR(client->channel.GetIncomingPacketLoss(), 50.0f, 0.01f);

    // Packet 2 arriving late from a new port, and a replay of the accepted packet 4 from it: both
    // refused, and neither moves the channel to the sender.
    cvarSystem->SetCVarBool("net_channelShowDrop", true);
    testCommon.Reset();
    const int oldPort = client->channel.GetRemoteAddress().port;
    vxNetAdr moved = server->port.boundAddress;
    moved.port = 30000;
    // captured counts from 0, so these entries are packets 2 and 4.
    for (const bytes_t& stale : {server->port.captured[1], server->port.captured[3]}) {
        memcpy(client->buffer, stale.data(), stale.size());
        EXPECT_FALSE(client->ProcessDatagram(moved, static_cast<int>(stale.size()), 4));
        EXPECT_EQ(client->channel.GetRemoteAddress().port, oldPort);
    }
    const std::string at = Sys_NetAdrToString(client->channel.GetRemoteAddress());
    EXPECT_EQ(testCommon.printed, at + ": out of order packet 2 at 4\n" + at + ": out of order packet 4 at 4\n");
    // A refused packet counts neither as received nor as dropped.
    EXPECT_NEAR(client->channel.GetIncomingPacketLoss(), 50.0f, 0.01f);

    // A newer packet from the new port is a translated port: the channel follows it.
    testCommon.Reset();
    server->port.peer = nullptr;
    server->Send(4, {});
    const bytes_t& newer = server->port.captured.back();
    memcpy(client->buffer, newer.data(), newer.size());
    EXPECT_TRUE(client->ProcessDatagram(moved, static_cast<int>(newer.size()), 5));
    EXPECT_EQ(client->channel.GetRemoteAddress().port, 30000);
    EXPECT_EQ(testCommon.printed, "vxMsgChannel::Process: fixing up a translated port\n");

    // A peer that changes its port with every packet is followed each time, printed once a second.
    testCommon.Reset();
    // The last message was printed at 5. Times 6 to 9 and 1004 are less than 1,000 ms later, 1005
    // is exactly 1,000 and prints, and 1006 is again too soon.
    for (const int time : {6, 7, 8, 9, 1004, 1005, 1006}) {
        server->Send(time, {});
        const bytes_t& next = server->port.captured.back();
        memcpy(client->buffer, next.data(), next.size());
        // Odd and even times alternate between 30002 and 30001, and the first, 30001, differs from
        // the 30000 reached above, so the port changes with each packet.
        moved.port = static_cast<uint16_t>(30001 + time % 2);
        EXPECT_TRUE(client->ProcessDatagram(moved, static_cast<int>(next.size()), time));
        EXPECT_EQ(client->channel.GetRemoteAddress().port, moved.port);
    }
    EXPECT_EQ(testCommon.printed, "vxMsgChannel::Process: fixing up a translated port\n") << "once, at 1005";
}

TEST_F(MsgChannelTest, FragmentsOutOfOrderLoseThePacket) {
    server->port.peer = nullptr;
    server->Send(0, UnreliableForTotal(4000, 0xff));
    const auto sent = server->port.captured;
    ASSERT_GE(sent.size(), 3u);
    auto process = [&](const bytes_t& datagram) {
        memcpy(client->buffer, datagram.data(), datagram.size());
        return client->ProcessDatagram(server->port.boundAddress, static_cast<int>(datagram.size()), 0);
    };
    cvarSystem->SetCVarBool("net_channelShowDrop", true);
    // A piece at offset 1,300 with nothing before it is dropped. The next call then starts the
    // packet properly, and the third brings offset 2,600 where 1,300 is expected, so the packet is
    // lost.
    EXPECT_FALSE(process(sent[1]));
    EXPECT_FALSE(process(sent[0]));
    EXPECT_FALSE(process(sent[2]));
    EXPECT_NE(testCommon.printed.find("localhost:27666: dropped a message fragment at seq 1\n"), std::string::npos);
    EXPECT_EQ(client->packets, 0);
    // One dropped for the first stray piece, one for the third; the first piece was received.
    EXPECT_FLOAT_EQ(client->channel.GetIncomingPacketLoss(), 100.0f * 2 / 3);
}

TEST_F(MsgChannelTest, MalformedDatagramsAreRefusedWithoutReadingPastTheirEnd) {
    struct vxCase {
        const char* name;
        bytes_t datagram;
        const char* print;
    };
    bytes_t shortHeader;
    Append16(shortHeader, CHANNEL_ID);
    // Only two of the four bytes of a sequence number.
    Append16(shortHeader, 1);
    bytes_t longFragment;
    Append16(longFragment, CHANNEL_ID);
    Append32(longFragment, 0x80000001u);
    Append16(longFragment, 0);
    // Claims 900 bytes where 10 follow.
    Append16(longFragment, 900);
    longFragment.resize(longFragment.size() + 10, 0xff);
    bytes_t negativeFragment = longFragment;
    // Bytes 8 and 9 are the fragment length, which becomes -1. It is below any upper limit, so a
    // check against the remaining size alone would let it through.
    negativeFragment[8] = 0xff;
    negativeFragment[9] = 0xff;
    bytes_t badReliable;
    Append16(badReliable, CHANNEL_ID);
    Append32(badReliable, 1);
    bytes_t content;
    Append32(content, 0);
    // The header's length agrees with the content, so the packet gets past decoding and is refused
    // only when the reliable list is read.
    Append16(content, 500);  // a reliable message longer than the content
    Append32(content, 1);
    Append16(badReliable, static_cast<int>(content.size()));
    const bytes_t compressed = Compress(content);
    badReliable.insert(badReliable.end(), compressed.begin(), compressed.end());
    const vxCase cases[] = {
        {"header cut short", shortHeader, ""},
        {"fragment longer than the datagram", longFragment, "localhost:27666: illegal fragment length\n"},
        {"negative fragment length", negativeFragment, "localhost:27666: illegal fragment length\n"},
        {"reliable message past the content", badReliable, "localhost:27666: bad reliable message\n"},
    };
    cvarSystem->SetCVarBool("net_channelShowDrop", true);
    for (const vxCase& c : cases) {
        // Each case uses sequence number 1, so it needs a channel that has received nothing yet,
        // and the printed text must start empty.
        SetUp();
        memcpy(client->buffer, c.datagram.data(), c.datagram.size());
        EXPECT_FALSE(client->ProcessDatagram(server->port.boundAddress, static_cast<int>(c.datagram.size()), 0))
            << c.name;
        EXPECT_EQ(testCommon.printed, c.print) << c.name;
        EXPECT_TRUE(client->reliable.empty()) << c.name;
    }
}

TEST_F(MsgChannelTest, ShowPacketsPrintsEverySendAndReceive) {
    cvarSystem->SetCVarBool("net_channelShowPackets", true);
    server->Send(0, {});
    client->Receive(0);
    server->Send(1, UnreliableForTotal(1400, 0xff));
    client->Receive(1);
    const std::string printed = testCommon.printed;
    const int whole = static_cast<int>(server->port.captured[0].size());
    const int first = static_cast<int>(server->port.captured[1].size());
    // A send is printed with a number one below that in the datagram: packet 1 shows s = 0, while
    // the receiver shows s = 1. The fragments of packet 2 likewise show 1 and then 2.
    EXPECT_NE(printed.find(std::to_string(CHANNEL_ID) + " send   " + std::to_string(whole) + " : s = 0 ack = 0\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("7 recv   " + std::to_string(whole) + " : s = 1\n"), std::string::npos) << printed;
    // The pair is the fragment's offset and length; its size in the print also includes the
    // 10-byte header.
    EXPECT_NE(printed.find("7 send " + std::to_string(first) + " : s = 1 fragment = 0,1300\n"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("7 recv " + std::to_string(first) + " : s = 2 fragment = 0,1300\n"), std::string::npos)
        << printed;
}

TEST_F(MsgChannelTest, TooLargeAndUnsetChannelsSendNothing) {
    // Adding 8 to MAX_MESSAGE_SIZE - 7 gives 16,385, one byte over the limit.
    EXPECT_EQ(server->Send(0, bytes_t(MAX_MESSAGE_SIZE - 7, 1)), -1);
    EXPECT_EQ(testCommon.printed, "vxMsgChannel::SendMessage: message too large, length = 16385\n");
    vxMsgChannel unset;
    vxBitMsg msg;
    uint8_t data[16] = {};
    msg.Init(data, sizeof(data));
    msg.SetSize(4);
    // Without Init the channel has no remote address, and both ways of sending refuse.
    EXPECT_EQ(unset.SendMessage(server->port, 0, msg), -1);
    EXPECT_FALSE(unset.SendReliableMessage(msg));
    EXPECT_EQ(server->port.captured.size(), 0u);
}

TEST_F(MsgChannelTest, ReadyToSendFollowsTheRateLimit) {
    // At 1,000 bytes a second a datagram of S bytes drains in S ms; past 1,000 ms the limiter
    // forgets it whatever is left.
    server->Send(0, bytes_t(1100, 0xff));
    const int size = static_cast<int>(server->port.captured[0].size());
    // The cases at 1,000 bytes a second rely on this: after 1,000 ms some bytes must still be
    // left, so that becoming ready at 1,001 can only come from the one-second cutoff.
    ASSERT_GT(size, 1001);
    struct vxCase {
        int maxRate;
        int time;
        bool ready;
    };
    // A rate of 0 means no limit. At 2,000 bytes a second two bytes drain per ms: of 1,111 bytes,
    // 3 are left at 554 ms and none at 556.
    const vxCase cases[] = {
        {0, 0, true},
        {1000, 0, false},
        {1000, 1000, false},
        {1000, 1001, true},
        {2000, size / 2 - 1, false},
        {2000, (size + 1) / 2, true},
    };
    for (const vxCase& c : cases) {
        SetUp();
        server->channel.SetMaxOutgoingRate(c.maxRate);
        server->Send(0, bytes_t(1100, 0xff));
        EXPECT_EQ(server->channel.ReadyToSend(c.time), c.ready) << "rate " << c.maxRate << " at " << c.time;
    }
}

TEST_F(MsgChannelTest, RatesDecayByTheTimeBetweenDatagrams) {
    server->Send(0, bytes_t(10, 1));
    const int size = static_cast<int>(server->port.captured[0].size());
    EXPECT_EQ(server->channel.GetOutgoingRate(), size);
    // Each datagram decays what was counted by the time since the one before.
    server->Send(500, bytes_t(10, 1));
    // Follows the channel's integer arithmetic, so the order of operations matters: for 15 bytes
    // it is 15 - 7 + 15 = 23, while 15 / 2 + 15 would give 22.
    const int atHalfSecond = size - size * 500 / 1000 + size;
    EXPECT_EQ(server->channel.GetOutgoingRate(), atHalfSecond);
    client->Receive(500);
    // The client takes both datagrams at time 500, so no time passes between them and nothing
    // decays.
    EXPECT_EQ(client->channel.GetIncomingRate(), size + size);
    // More than a second later nothing of the old bytes is left.
    server->Send(2000, bytes_t(10, 1));
    EXPECT_EQ(server->channel.GetOutgoingRate(), size);
}

// Writes the datagrams of a few exchanges as the channel fuzz target's seeds (each file a run
// of datagrams, every one behind its 2-byte length) when VX_NET_SEED_DIR names a folder;
// otherwise checks only that they were made.
TEST_F(MsgChannelTest, CapturedDatagramsServeAsFuzzSeeds) {
    server->SendReliable("seed reliable");
    server->Send(0, bytes_t(30, 3));
    // In 0x11 bytes one word in four is zero and stands alone, so 12 bits become 15. The roughly
    // 2,900 bytes grow to about 3,600 and go out as three fragments, entries 1 to 3 of captured.
    server->Send(16, UnreliableForTotal(2900, 0x11));
    server->Send(32, UnreliableForTotal(1300, 0));
    const auto& sent = server->port.captured;
    ASSERT_GE(sent.size(), 5u);
    const char* folder = getenv("VX_NET_SEED_DIR");
    if (!folder) {
        return;
    }
    // A whole packet, one fragmented packet, the full exchange in order, and the fragments out of
    // order with the whole packet last.
    const std::vector<std::vector<size_t>> runs = {{0}, {1, 2, 3}, {0, 1, 2, 3, 4}, {2, 1, 3, 0}};
    for (size_t r = 0; r < runs.size(); r++) {
        std::ofstream out(std::string(folder) + "/run" + std::to_string(r), std::ios::binary);
        for (size_t index : runs[r]) {
            const bytes_t& datagram = sent[index < sent.size() ? index : 0];
            bytes_t length;
            // The length in front lets a reader split the file into datagrams again; it is stored
            // low byte first, like the channel's own fields.
            Append16(length, static_cast<int>(datagram.size()));
            out.write(reinterpret_cast<const char*>(length.data()), 2);
            out.write(reinterpret_cast<const char*>(datagram.data()), datagram.size());
        }
    }
}

}  // namespace
