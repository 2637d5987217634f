// Network addresses and ports on 127.0.0.1: address text in and out, comparison, UDP datagrams
// through vxPort (oversized ones dropped whole, read ahead and sent in batches), and a TCP
// connection to a listener of the test.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/CVarSystem.h"
#include "framework/System.h"
#include "system/Net.h"
#include "tests/support/TestCommon.h"

namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The parts are narrowed by casts, so they must fit: an octet above 255 or a port above 65535
// would wrap silently, 65536 becoming port 0.
vxNetAdr MakeAdr(netadrtype_t type, int a, int b, int c, int d, int port) {
    vxNetAdr adr;
    adr.type = type;
    adr.ip[0] = static_cast<uint8_t>(a);
    adr.ip[1] = static_cast<uint8_t>(b);
    adr.ip[2] = static_cast<uint8_t>(c);
    adr.ip[3] = static_cast<uint8_t>(d);
    adr.port = static_cast<uint16_t>(port);
    return adr;
}

TEST(NetAdrTest, ParsesAddressTexts) {
    struct {
        const char* text;
        bool lookup;
        netadrtype_t type;
        uint8_t ip[4];
        int port;
    } cases[] = {
        {"192.168.1.5:27666", false, NA_IP, {192, 168, 1, 5}, 27666},
        {"127.0.0.1", false, NA_LOOPBACK, {127, 0, 0, 1}, 0},
        {"127.0.0.1:27666", true, NA_LOOPBACK, {127, 0, 0, 1}, 27666},
        {"127.0.0.2", false, NA_IP, {127, 0, 0, 2}, 0},
        {"0.0.0.0", false, NA_IP, {0, 0, 0, 0}, 0},
        {"10.0.0.1:0", false, NA_IP, {10, 0, 0, 1}, 0},
        // An empty port is no port.
        {"10.0.0.1:", false, NA_IP, {10, 0, 0, 1}, 0},
        {"255.255.255.255:65535", false, NA_IP, {255, 255, 255, 255}, 65535},
        // Host names without lookups are not examined.
        {"some.host", false, NA_IP, {0, 0, 0, 0}, 0},
        {"some.host:27666", false, NA_IP, {0, 0, 0, 0}, 0},
        // Resolved from the hosts file, no network needed.
        {"localhost", true, NA_LOOPBACK, {127, 0, 0, 1}, 0},
        {"localhost:28000", true, NA_LOOPBACK, {127, 0, 0, 1}, 28000},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        vxNetAdr adr = MakeAdr(NA_BAD, 9, 9, 9, 9, 9);
        ASSERT_TRUE(Sys_ParseNetAdr(test.text, adr, test.lookup));
        EXPECT_EQ(adr.type, test.type);
        EXPECT_EQ(memcmp(adr.ip, test.ip, 4), 0);
        EXPECT_EQ(adr.port, test.port);
    }
}

// The refused texts sit at the edges: 65536 is one past a 16-bit port, 99999999999 overflows a
// 32-bit integer, and signs, trailing letters, hex octets and a wrong number of octets are not
// accepted. A bad port refuses a host name with or without lookup.
TEST(NetAdrTest, RefusesMalformedTextsAndLeavesTheRecord) {
    struct {
        const char* text;
        bool lookup;
    } cases[] = {
        {"", false},
        {"", true},
        {"1.2.3", false},
        {"256.1.1.1", false},
        {"1.2.3.4.5", false},
        {"1.2.3.4:65536", false},
        {"1.2.3.4:99999999999", false},
        {"1.2.3.4:-1", false},
        {"1.2.3.4:+80", false},
        {"1.2.3.4:80x", false},
        {"0x7f.0.0.1", false},
        {"host:70000", false},
        {"host:70000", true},
        {"localhost:port", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.text) + (test.lookup ? " (lookup)" : ""));
        // Clearing the record for each text makes the count of one warning below belong to this
        // text alone.
        testCommon.Reset();
        vxNetAdr adr = MakeAdr(NA_IP, 9, 9, 9, 9, 9);
        EXPECT_FALSE(Sys_ParseNetAdr(test.text, adr, test.lookup));
        // The nines set before the call must survive, so a caller keeps its earlier address when a
        // text is refused.
        EXPECT_EQ(adr.type, NA_IP);
        EXPECT_EQ(adr.ip[0], 9);
        EXPECT_EQ(adr.port, 9);
        ASSERT_EQ(testCommon.warnings.size(), 1u);
        EXPECT_EQ(testCommon.warnings[0].find("bad network address \""), 0u) << testCommon.warnings[0];
    }
}

TEST(NetAdrTest, FormatsAddressTexts) {
    struct {
        vxNetAdr adr;
        const char* text;
    } cases[] = {
        {MakeAdr(NA_LOOPBACK, 127, 0, 0, 1, 0), "localhost"},
        {MakeAdr(NA_LOOPBACK, 127, 0, 0, 1, 27666), "localhost:27666"},
        {MakeAdr(NA_IP, 1, 2, 3, 4, 0), "1.2.3.4:0"},
        {MakeAdr(NA_IP, 255, 254, 253, 252, 65535), "255.254.253.252:65535"},
    };
    for (const auto& test : cases) {
        EXPECT_STREQ(Sys_NetAdrToString(test.adr), test.text);
    }
    // Types without a text leave the shared buffer as the last formatting left it.
    const char* previous = Sys_NetAdrToString(MakeAdr(NA_IP, 10, 0, 0, 1, 5));
    EXPECT_STREQ(Sys_NetAdrToString(MakeAdr(NA_BROADCAST, 1, 1, 1, 1, 1)), "10.0.0.1:5");
    EXPECT_STREQ(Sys_NetAdrToString(MakeAdr(NA_BAD, 1, 1, 1, 1, 1)), "10.0.0.1:5");
    // This compares pointers, not characters: the result is the same buffer on each of these
    // calls. Code that needs two address texts at once has to copy the first before asking for the
    // second.
    EXPECT_EQ(Sys_NetAdrToString(MakeAdr(NA_BAD, 0, 0, 0, 0, 0)), previous);
}

TEST(NetAdrTest, ComparesAddressesWithoutPorts) {
    struct {
        vxNetAdr a;
        vxNetAdr b;
        bool same;
        bool complains;
    } cases[] = {
        {MakeAdr(NA_IP, 1, 2, 3, 4, 10), MakeAdr(NA_IP, 1, 2, 3, 4, 20), true, false},
        {MakeAdr(NA_IP, 1, 2, 3, 4, 10), MakeAdr(NA_IP, 1, 2, 3, 5, 10), false, false},
        {MakeAdr(NA_LOOPBACK, 127, 0, 0, 1, 1), MakeAdr(NA_LOOPBACK, 0, 0, 0, 0, 2), true, false},
        {MakeAdr(NA_IP, 127, 0, 0, 1, 1), MakeAdr(NA_LOOPBACK, 127, 0, 0, 1, 1), false, false},
        {MakeAdr(NA_BAD, 0, 0, 0, 0, 0), MakeAdr(NA_BAD, 0, 0, 0, 0, 0), false, true},
        {MakeAdr(NA_BROADCAST, 1, 1, 1, 1, 1), MakeAdr(NA_BROADCAST, 1, 1, 1, 1, 1), false, true},
    };
    for (const auto& test : cases) {
        testCommon.Reset();
        EXPECT_EQ(Sys_CompareNetAdrBase(test.a, test.b), test.same);
        // The whole printed text is compared, so an ordinary comparison must also print nothing.
        EXPECT_EQ(testCommon.printed, test.complains ? "Sys_CompareNetAdrBase: bad address type\n" : "");
    }
}

TEST(NetAdrTest, NetworkVariablesAreDeclared) {
    vxCVar* ip = cvarSystem->Find("net_ip");
    vxCVar* port = cvarSystem->Find("net_port");
    ASSERT_TRUE(ip && port);
    // The variable system marks every variable that is not archived or no-cheat as a cheat.
    const int added = CVF_STATIC | CVF_MODIFIED | CVF_CHEAT;
    EXPECT_STREQ(ip->GetString(), "localhost");
    // Masking off the added flags leaves only what the declaration itself asked for, so the
    // equality also catches a flag too many.
    EXPECT_EQ(ip->GetFlags() & ~added, CVF_SYSTEM);
    EXPECT_STREQ(port->GetString(), "");
    EXPECT_EQ(port->GetInteger(), 0);
    EXPECT_EQ(port->GetFlags() & ~added, CVF_SYSTEM | CVF_INTEGER);
}

class NetPortTest : public testing::Test {
protected:
    void SetUp() override {
        cvarSystem->SetCVarString("net_ip", "127.0.0.1");
        testCommon.Reset();
    }
    // The variable is shared by the whole test program. Without this, NetworkVariablesAreDeclared
    // would depend on running before these tests, because it expects "localhost".
    void TearDown() override { cvarSystem->SetCVarString("net_ip", "localhost"); }

    // Loopback is quick but not instant: poll for a while before calling it lost.
    static bool WaitForPacket(vxPort& port, vxNetAdr& from, void* data, int& size, int maxSize) {
        // A false from GetPacket is simply tried again, up to 2000 times with a short sleep
        // between, so a datagram dropped on the way does not end the wait for the one behind it.
        for (int tries = 0; tries < 2000; tries++) {
            if (port.GetPacket(from, data, size, maxSize)) {
                return true;
            }
            Sys_Sleep(1);
        }
        return false;
    }

    // Call this only after the port has been opened: until then its number is 0, which is no
    // destination.
    static vxNetAdr LoopbackTo(const vxPort& port) {
        return MakeAdr(NA_LOOPBACK, 127, 0, 0, 1, port.boundAddress.port);
    }
};

TEST_F(NetPortTest, OpensOnAnyFreePort) {
    vxPort port;
    EXPECT_EQ(port.boundAddress.port, 0);
    // The number -1 lets any free port be taken, so tests never collide over a fixed one. The real
    // number is known only from boundAddress afterwards, which is why the expected texts are built
    // from it.
    ASSERT_TRUE(port.InitForPort(-1));
    EXPECT_NE(port.boundAddress.port, 0);
    EXPECT_EQ(testCommon.printed, "Opening IP socket: 127.0.0.1:" + std::to_string(port.boundAddress.port) + "\n");
    EXPECT_EQ(port.boundAddress.type, NA_LOOPBACK);
    EXPECT_STREQ(Sys_NetAdrToString(port.boundAddress),
                 ("localhost:" + std::to_string(port.boundAddress.port)).c_str());
    // Closing puts the address back to port 0 and type NA_BAD, so a stale address can't be
    // mistaken for an open port.
    port.Close();
    EXPECT_EQ(port.boundAddress.port, 0);
    EXPECT_EQ(port.boundAddress.type, NA_BAD);
}

// These values of net_ip, the empty one included, bind 0.0.0.0. The bound address is then a plain
// one and not loopback, although the variable says localhost.
TEST_F(NetPortTest, LocalhostInAnyCaseBindsEveryInterface) {
    for (const char* ip : {"localhost", "LocalHost", ""}) {
        SCOPED_TRACE(ip);
        cvarSystem->SetCVarString("net_ip", ip);
        vxPort port;
        ASSERT_TRUE(port.InitForPort(-1));
        EXPECT_EQ(port.boundAddress.type, NA_IP);
        // The right side is a std::string, so this compares the characters and not the pointer to
        // the shared buffer.
        EXPECT_EQ(Sys_NetAdrToString(port.boundAddress), "0.0.0.0:" + std::to_string(port.boundAddress.port));
    }
}

// A number out of range must be refused before it is narrowed: cut to 16 bits, 70000 would quietly
// become port 4464. Of the negative numbers, -1 has a meaning of its own and -2 does not.
TEST_F(NetPortTest, RefusesPortsOutsideTheRange) {
    for (int number : {-2, 65536, 70000, -70000}) {
        SCOPED_TRACE(number);
        testCommon.Reset();
        vxPort port;
        EXPECT_FALSE(port.InitForPort(number));
        EXPECT_EQ(port.boundAddress.port, 0);
        EXPECT_TRUE(Contains(testCommon.printed, "out of range")) << testCommon.printed;
    }
}

TEST_F(NetPortTest, SendsAndReceivesDatagrams) {
    vxPort sender;
    vxPort receiver;
    ASSERT_TRUE(sender.InitForPort(-1));
    ASSERT_TRUE(receiver.InitForPort(-1));

    const char message[] = "connect challenge";
    // The size takes in the closing zero of the text, so 18 bytes travel for 17 characters.
    sender.SendPacket(LoopbackTo(receiver), message, sizeof(message));
    char buffer[64];
    int size = 0;
    vxNetAdr from = MakeAdr(NA_BAD, 0, 0, 0, 0, 0);
    ASSERT_TRUE(WaitForPacket(receiver, from, buffer, size, sizeof(buffer)));
    EXPECT_EQ(size, static_cast<int>(sizeof(message)));
    EXPECT_EQ(memcmp(buffer, message, sizeof(message)), 0);
    EXPECT_EQ(from.type, NA_LOOPBACK);
    EXPECT_EQ(from.port, sender.boundAddress.port);
    EXPECT_TRUE(Sys_CompareNetAdrBase(from, sender.boundAddress));

    // An empty datagram is a datagram.
    sender.SendPacket(LoopbackTo(receiver), message, 0);
    // Whether something arrived is told by the return value alone; a size of 0 is a valid result
    // and must not be read as "nothing waiting".
    ASSERT_TRUE(WaitForPacket(receiver, from, buffer, size, sizeof(buffer)));
    EXPECT_EQ(size, 0);

    // With both datagrams taken, an empty socket is an ordinary false and must not be printed as a
    // receive error.
    EXPECT_FALSE(receiver.GetPacket(from, buffer, size, sizeof(buffer)));
    EXPECT_EQ(testCommon.printed.find("vxPort::GetPacket"), std::string::npos);
}

// One datagram is a byte over the 64-byte buffer and the other fills it exactly, which pins the
// limit as inclusive.
TEST_F(NetPortTest, DropsDatagramsLargerThanTheBuffer) {
    vxPort sender;
    vxPort receiver;
    ASSERT_TRUE(sender.InitForPort(-1));
    ASSERT_TRUE(receiver.InitForPort(-1));
    std::vector<unsigned char> big(65);
    std::vector<unsigned char> exact(64);
    for (size_t i = 0; i < big.size(); i++) {
        big[i] = static_cast<unsigned char>(i);
    }
    for (size_t i = 0; i < exact.size(); i++) {
        // Counting down from 200 keeps the two patterns apart: over the first 64 bytes one holds 0
        // to 63 and the other 200 to 137, so a cut-off oversized datagram can't pass for the exact
        // one.
        exact[i] = static_cast<unsigned char>(200 - i);
    }
    // The oversized one goes first, so the reader has to get past it to reach the one that fits.
    sender.SendPacket(LoopbackTo(receiver), big.data(), static_cast<int>(big.size()));
    sender.SendPacket(LoopbackTo(receiver), exact.data(), static_cast<int>(exact.size()));

    // The oversized one goes whole; the one that just fits comes through intact.
    unsigned char buffer[64];
    int size = 0;
    vxNetAdr from;
    ASSERT_TRUE(WaitForPacket(receiver, from, buffer, size, sizeof(buffer)));
    EXPECT_EQ(size, 64);
    EXPECT_EQ(memcmp(buffer, exact.data(), 64), 0);
    EXPECT_TRUE(Contains(testCommon.printed, "dropped a datagram from localhost:")) << testCommon.printed;
    EXPECT_FALSE(receiver.GetPacket(from, buffer, size, sizeof(buffer)));

    // The waiting form drops it too, and reports nothing taken.
    testCommon.Reset();
    sender.SendPacket(LoopbackTo(receiver), big.data(), static_cast<int>(big.size()));
    // The arrival ends the wait, but the datagram is dropped, so false here does not mean that the
    // time ran out. A caller that still has time left has to call again.
    EXPECT_FALSE(receiver.GetPacketBlocking(from, buffer, size, sizeof(buffer), 2000));
    EXPECT_TRUE(Contains(testCommon.printed, "dropped a datagram")) << testCommon.printed;
    // A different size, 10, shows that the next read gets this datagram and no remainder of the
    // dropped one.
    sender.SendPacket(LoopbackTo(receiver), exact.data(), 10);
    ASSERT_TRUE(receiver.GetPacketBlocking(from, buffer, size, sizeof(buffer), 2000));
    EXPECT_EQ(size, 10);
}

TEST_F(NetPortTest, BlockingReceiveWaitsPollsOrDoesNotWait) {
    vxPort sender;
    vxPort receiver;
    ASSERT_TRUE(sender.InitForPort(-1));
    ASSERT_TRUE(receiver.InitForPort(-1));
    char buffer[16];
    int size = 0;
    vxNetAdr from;
    EXPECT_FALSE(receiver.GetPacketBlocking(from, buffer, size, sizeof(buffer), 0));
    // Nothing has been sent yet, so a negative timeout must return as well; it does not mean
    // waiting for ever.
    EXPECT_FALSE(receiver.GetPacketBlocking(from, buffer, size, sizeof(buffer), -1));
    EXPECT_FALSE(receiver.GetPacketBlocking(from, buffer, size, sizeof(buffer), 20));

    sender.SendPacket(LoopbackTo(receiver), "ping", 4);
    ASSERT_TRUE(receiver.GetPacketBlocking(from, buffer, size, sizeof(buffer), 5000));
    EXPECT_EQ(size, 4);
    EXPECT_EQ(from.port, sender.boundAddress.port);
}

TEST_F(NetPortTest, ClosedPortsAndBadAddresses) {
    vxPort closed;
    char buffer[16];
    int size = 0;
    vxNetAdr from;
    EXPECT_FALSE(closed.GetPacket(from, buffer, size, sizeof(buffer)));
    EXPECT_FALSE(closed.GetPacketBlocking(from, buffer, size, sizeof(buffer), 10));
    // Using a port that was never opened is quiet: the reads return false and the send does
    // nothing, with no print and no warning.
    closed.SendPacket(MakeAdr(NA_LOOPBACK, 127, 0, 0, 1, 9), "x", 1);
    EXPECT_EQ(testCommon.printed, "");
    EXPECT_TRUE(testCommon.warnings.empty());

    // The address type is checked even though the port is closed, so a bad address is warned about
    // in either state.
    closed.SendPacket(MakeAdr(NA_BAD, 0, 0, 0, 0, 0), "x", 1);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "vxPort::SendPacket: bad address type NA_BAD - ignored");

    // Port 0 is no destination: the failure names the address and the reason.
    vxPort open;
    ASSERT_TRUE(open.InitForPort(-1));
    testCommon.Reset();
    open.SendPacket(MakeAdr(NA_LOOPBACK, 127, 0, 0, 1, 0), "x", 1);
    // The address is printed without a number because a loopback address with port 0 formats as
    // plain "localhost".
    EXPECT_EQ(testCommon.printed.find("vxPort::SendPacket ERROR: to localhost: "), 0u) << testCommon.printed;
}

// The batched paths against the plain one-datagram-a-call path: the same datagrams, in the same
// order, with the same drops and failure reports.
class NetBatchTest : public NetPortTest, public testing::WithParamInterface<bool> {
protected:
    // Each test runs once with the batched system calls and once without, so both paths must meet
    // the same expectations. The switch is set after the base has prepared net_ip and the captured
    // output.
    void SetUp() override {
        NetPortTest::SetUp();
        Sys_NetUseBatchCalls(GetParam());
    }
    void TearDown() override {
        // The switch outlives the test, so it goes back to batched whichever value this run used.
        Sys_NetUseBatchCalls(true);
        NetPortTest::TearDown();
    }

    // Bytes of datagram number n: its number and size first, then a pattern of both.
    static std::vector<unsigned char> Datagram(int n, int size) {
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        for (int i = 0; i < size; i++) {
            // Values are cut to a byte: datagram 3 of 1501 bytes starts with 3, then 221 (1501
            // modulo 256), then 95 (3 * 31 + 2). Mixed-up, shifted or cut datagrams therefore
            // differ in content. A size of 0 has no header at all.
            bytes[static_cast<size_t>(i)] = static_cast<unsigned char>(i < 2 ? (i == 0 ? n : size) : n * 31 + i);
        }
        return bytes;
    }

    // Waits for the next datagram and checks it is number n of the size, from the sender.
    static void ExpectDatagram(vxPort& receiver, const vxPort& sender, int n, int size, int maxSize) {
        std::vector<unsigned char> buffer(static_cast<size_t>(maxSize));
        // Starting from -1 makes sure that a size of 0 was really written by the receive.
        int got = -1;
        vxNetAdr from;
        // A fatal assertion leaves only this helper; the calling test carries on with its next
        // datagram and may report further failures that follow from the first.
        ASSERT_TRUE(WaitForPacket(receiver, from, buffer.data(), got, maxSize)) << "datagram " << n;
        ASSERT_EQ(got, size) << "datagram " << n;
        EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + size, Datagram(n, size).begin())) << "datagram " << n;
        EXPECT_EQ(from.type, NA_LOOPBACK);
        EXPECT_EQ(from.port, sender.boundAddress.port);
    }

    static int Count(const std::string& text, const char* part) {
        int count = 0;
        // The search moves on by one character after each hit, so overlapping occurrences would be
        // counted too.
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            count++;
        }
        return count;
    }
};

TEST_P(NetBatchTest, ReadAheadKeepsOrderAndDropsWhatDoesNotFit) {
    vxPort sender;
    vxPort receiver;
    ASSERT_TRUE(sender.InitForPort(-1));
    ASSERT_TRUE(receiver.InitForPort(-1));
    receiver.SetReadAhead(true);
    const int maxSize = 1500;
    // More than one read-ahead's worth; 3 and 17 do not fit the caller (17 fits no slot either).
    const int count = 45;
    // Ordinary sizes run from 100 to 1376 (44 * 29 + 100), all within the 1500 of the caller. The
    // exceptions are one byte too many at 3, far too many at 17 and an empty datagram at 9.
    auto sizeOf = [](int n) { return n == 3 ? 1501 : n == 17 ? 20000 : n == 9 ? 0 : 100 + n * 29; };
    for (int n = 0; n < count; n++) {
        sender.SendPacket(LoopbackTo(receiver), Datagram(n, sizeOf(n)).data(), sizeOf(n));
    }
    for (int n = 0; n < count; n++) {
        // The dropped numbers are not waited for: 4 has to follow directly after 2, and 18 after
        // 16.
        if (n != 3 && n != 17) {
            ExpectDatagram(receiver, sender, n, sizeOf(n), maxSize);
        }
    }
    char buffer[16];
    int size = 0;
    vxNetAdr from;
    EXPECT_FALSE(receiver.GetPacket(from, buffer, size, sizeof(buffer)));
    EXPECT_EQ(Count(testCommon.printed, "dropped a datagram from localhost:"), 2) << testCommon.printed;
    EXPECT_TRUE(Contains(testCommon.printed, "larger than the 1500-byte buffer")) << testCommon.printed;

    // A datagram one byte over the largest read the slots take is not handed on cut to fit.
    testCommon.Reset();
    // The datagram one byte too large is sent ahead of the one that fits, so number 52 arriving
    // first, together with a single drop report, proves that 51 was discarded whole.
    sender.SendPacket(LoopbackTo(receiver), Datagram(51, 16385).data(), 16385);
    sender.SendPacket(LoopbackTo(receiver), Datagram(52, 16384).data(), 16384);
    ExpectDatagram(receiver, sender, 52, 16384, 16384);
    EXPECT_EQ(Count(testCommon.printed, "larger than the 16384-byte buffer"), 1) << testCommon.printed;

    // A read larger than any slot still takes a datagram that size whole.
    sender.SendPacket(LoopbackTo(receiver), Datagram(50, 20000).data(), 20000);
    // The same 20000 bytes were dropped as number 17 above, when the caller offered 1500. Here it
    // offers 30000, so the buffer of the caller decides and not the size of a slot.
    ExpectDatagram(receiver, sender, 50, 20000, 30000);
}

TEST_P(NetBatchTest, BlockingReadsTakeWhatWasReadAheadAndCloseForgetsIt) {
    vxPort sender;
    vxPort receiver;
    ASSERT_TRUE(sender.InitForPort(-1));
    ASSERT_TRUE(receiver.InitForPort(-1));
    receiver.SetReadAhead(true);
    for (int n = 0; n < 4; n++) {
        sender.SendPacket(LoopbackTo(receiver), Datagram(n, 40).data(), 40);
    }
    unsigned char buffer[64];
    int size = 0;
    vxNetAdr from;
    // Once all four are in, the socket itself is empty after the first read.
    for (int n = 0; n < 3; n++) {
        // A blocking read has to look at what was already read ahead before it waits on the
        // socket; otherwise it would sleep through its timeout while datagrams lie ready.
        ASSERT_TRUE(receiver.GetPacketBlocking(from, buffer, size, sizeof(buffer), 5000)) << n;
        EXPECT_EQ(buffer[0], n);
        EXPECT_EQ(from.port, sender.boundAddress.port);
        // If the first read caught only some of the four, the pause gives the rest time to arrive
        // so that a later read can take them in.
        if (n == 0) {
            Sys_Sleep(20);
        }
    }
    // The fourth was read from the closed socket: the port opened again has nothing.
    receiver.Close();
    ASSERT_TRUE(receiver.InitForPort(-1));
    // Both ways of reading are tried, since either could hand out a datagram left over from before
    // the close.
    EXPECT_FALSE(receiver.GetPacketBlocking(from, buffer, size, sizeof(buffer), 0));
    EXPECT_FALSE(receiver.GetPacket(from, buffer, size, sizeof(buffer)));
}

TEST_P(NetBatchTest, SendBatchesKeepOrderAndReportEachFailure) {
    vxPort sender;
    vxPort first;
    vxPort second;
    ASSERT_TRUE(sender.InitForPort(-1));
    ASSERT_TRUE(first.InitForPort(-1));
    ASSERT_TRUE(second.InitForPort(-1));
    unsigned char buffer[64];
    int size = 0;
    vxNetAdr from;

    // Only the outermost end sends.
    sender.BeginSendBatch();
    sender.BeginSendBatch();
    sender.SendPacket(LoopbackTo(first), Datagram(1, 30).data(), 30);
    sender.EndSendBatch();
    // The pause gives a datagram sent too early time to arrive, so the failed read after it really
    // shows that the inner end sent nothing.
    Sys_Sleep(20);
    EXPECT_FALSE(first.GetPacket(from, buffer, size, sizeof(buffer)));
    sender.EndSendBatch();
    ExpectDatagram(first, sender, 1, 30, 64);

    // Past the queue's datagram count and bytes, with an empty datagram, one the system refuses
    // (port 0) between good ones, and a bad address.
    testCommon.Reset();
    const int count = 70;
    // Seventy datagrams, 69 of 1200 bytes and number 5 empty, make 82800 bytes in one batch.
    auto sizeOf = [](int n) { return n == 5 ? 0 : 1200; };
    {
        // The extra braces end the life of this object, and with it the batch, before the
        // receiving loop starts waiting.
        vxPortSendBatch batch(sender);
        for (int n = 0; n < count; n++) {
            // Even numbers go to one receiver and odd ones to the other, so a batch has to keep
            // the destination of each datagram as well as the order.
            vxPort& to = n % 2 ? second : first;
            // The vector is a temporary that is gone at the end of this statement, so a queued
            // send can't rely on the pointer later.
            sender.SendPacket(LoopbackTo(to), Datagram(n, sizeOf(n)).data(), sizeOf(n));
            if (n == 20 || n == 60) {
                // The refused datagram lies between good ones, so a failure must neither stop the
                // batch nor cost the datagrams behind it.
                sender.SendPacket(MakeAdr(NA_LOOPBACK, 127, 0, 0, 1, 0), "x", 1);
            }
            if (n == 30) {
                sender.SendPacket(MakeAdr(NA_BAD, 0, 0, 0, 0, 0), "x", 1);
            }
        }
    }
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0], "vxPort::SendPacket: bad address type NA_BAD - ignored");
    for (int n = 0; n < count; n++) {
        ExpectDatagram(n % 2 ? second : first, sender, n, sizeOf(n), 1500);
    }
    // One report for each of the two refused datagrams: none is lost in the batch, and none is
    // repeated when the rest is sent.
    EXPECT_EQ(Count(testCommon.printed, "vxPort::SendPacket ERROR: to localhost: "), 2) << testCommon.printed;

    // Closing sends what is queued first.
    sender.BeginSendBatch();
    sender.SendPacket(LoopbackTo(first), Datagram(99, 30).data(), 30);
    // The address is copied first because closing resets the port number to 0.
    const vxNetAdr senderAdr = sender.boundAddress;
    sender.Close();
    ASSERT_TRUE(WaitForPacket(first, from, buffer, size, sizeof(buffer)));
    EXPECT_EQ(size, 30);
    EXPECT_EQ(buffer[0], 99);
    EXPECT_EQ(from.port, senderAdr.port);
    // This pairs with the begin above, although the port has been closed in between; an end that
    // arrives late has to be accepted.
    sender.EndSendBatch();
}

// The bool chooses the path, and the name generator makes the two runs readable in the test names
// as "Batched" and "Plain".
INSTANTIATE_TEST_SUITE_P(BatchCalls, NetBatchTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Batched" : "Plain"; });

// A listening TCP socket of the test's own on 127.0.0.1.
class NetTCPTest : public testing::Test {
protected:
    void SetUp() override {
        testCommon.Reset();
        listener = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in addr;
        // The zeroed port asks the system for any free one, and getsockname below finds out which
        // it was, in network byte order.
        memset(&addr, 0, sizeof(addr));
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        // Once the socket listens, the system completes connections by itself. A test can
        // therefore connect first and accept afterwards on the same thread.
        ASSERT_EQ(listen(listener, 1), 0);
        socklen_t length = sizeof(addr);
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &length), 0);
        port = ntohs(addr.sin_port);
    }
    void TearDown() override {
        if (peer >= 0) {
            close(peer);
        }
        close(listener);
    }

    // Reads until something arrives; the client socket never blocks.
    static int ReadSome(vxTCP& tcp, char* buffer, int size) {
        for (int tries = 0; tries < 2000; tries++) {
            // Zero means nothing yet and is tried again; a positive count or -1 ends the loop, so
            // a closed connection is reported at once.
            int got = tcp.Read(buffer, size);
            if (got != 0) {
                return got;
            }
            Sys_Sleep(1);
        }
        return 0;
    }

    int listener = -1;
    // Stays -1 until a test accepts a connection. A test that closes the peer itself must set it
    // back, or TearDown would close the same descriptor number a second time.
    int peer = -1;
    int port = 0;
};

TEST_F(NetTCPTest, ConnectsSendsAndReceives) {
    vxTCP tcp;
    std::string host = "127.0.0.1:" + std::to_string(port);
    // The default port of 1 is a decoy: the number in the text must win, which the port check
    // below confirms.
    ASSERT_TRUE(tcp.Init(host.c_str(), 1));
    EXPECT_TRUE(
        Contains(testCommon.printed, ("\"" + host + "\" resolved to 127.0.0.1:" + std::to_string(port) + "\n").c_str()))
        << testCommon.printed;
    EXPECT_TRUE(Contains(testCommon.printed, "Opened TCP connection\n"));
    EXPECT_EQ(tcp.address.type, NA_IP);  // a TCP peer is never typed loopback
    EXPECT_EQ(tcp.address.port, port);
    peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);

    char buffer[32];
    EXPECT_EQ(tcp.Read(buffer, sizeof(buffer)), 0);  // nothing waiting
    EXPECT_EQ(tcp.Write("hello", 5), 5);
    // Zero filled and longer than the five bytes sent, so the text is terminated when it is
    // compared as a string.
    char received[8] = {};
    ASSERT_EQ(recv(peer, received, sizeof(received), 0), 5);
    EXPECT_STREQ(received, "hello");

    ASSERT_EQ(send(peer, "world!", 6, 0), 6);
    ASSERT_EQ(ReadSome(tcp, buffer, sizeof(buffer)), 6);
    EXPECT_EQ(memcmp(buffer, "world!", 6), 0);

    // The peer goes away: reading says so, and writing fails rather than raising SIGPIPE.
    close(peer);
    peer = -1;
    testCommon.Reset();
    EXPECT_EQ(ReadSome(tcp, buffer, sizeof(buffer)), -1);
    EXPECT_TRUE(Contains(testCommon.printed, "vxTCP::Read: read 0 bytes - assume connection closed\n"));
    int written = 0;
    // The first writes after the peer has gone may still succeed, because the system accepts the
    // bytes before the refusal comes back. Hence the repeated tries until one fails.
    for (int tries = 0; tries < 100 && written >= 0; tries++) {
        written = tcp.Write("x", 1);
        Sys_Sleep(1);
    }
    EXPECT_EQ(written, -1);
    EXPECT_TRUE(Contains(testCommon.printed, "ERROR: vxTCP::Write: ")) << testCommon.printed;
    // The failed write leaves the connection uninitialized, so the next one gives the other
    // message and never reaches a socket.
    EXPECT_EQ(tcp.Write("x", 1), -1);
    EXPECT_TRUE(Contains(testCommon.printed, "vxTCP::Write: not initialized\n"));
}

TEST_F(NetTCPTest, UsesTheDefaultPortWhenTheTextHasNone) {
    vxTCP tcp;
    ASSERT_TRUE(tcp.Init("127.0.0.1", port));
    EXPECT_EQ(tcp.address.port, port);
    peer = accept(listener, nullptr, nullptr);
    EXPECT_GE(peer, 0);
}

TEST_F(NetTCPTest, FailuresAreReported) {
    vxTCP tcp;
    char buffer[4];
    EXPECT_EQ(tcp.Read(buffer, sizeof(buffer)), -1);
    EXPECT_EQ(testCommon.printed, "vxTCP::Read: not initialized\n");

    testCommon.Reset();
    EXPECT_FALSE(tcp.Init("1.2.3", 27666));
    EXPECT_TRUE(Contains(testCommon.printed, "Couldn't resolve server name \"1.2.3\"\n"));
    // The default port is checked for its range as well, not only a number given in the text.
    EXPECT_FALSE(tcp.Init("127.0.0.1", 70000));
    EXPECT_TRUE(Contains(testCommon.printed, "out of range"));

    // Nobody listens once the listener is gone.
    close(listener);
    // A fresh socket that is neither bound nor listening takes the place of the closed one, so
    // TearDown still has a descriptor of its own to close while the old port number refuses
    // connections.
    listener = socket(AF_INET, SOCK_STREAM, 0);
    testCommon.Reset();
    EXPECT_FALSE(tcp.Init(("127.0.0.1:" + std::to_string(port)).c_str(), 0));
    EXPECT_TRUE(Contains(testCommon.printed, "ERROR: vxTCP::Init: connect: ")) << testCommon.printed;
    // After a failed Init the object reads as if it had never been opened.
    EXPECT_EQ(tcp.Read(buffer, sizeof(buffer)), -1);
}

}  // namespace
