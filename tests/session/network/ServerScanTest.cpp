// The client's queries and the server scan over real UDP sockets on 127.0.0.1: a fake master and
// fake servers are sockets of the test, the client runs on a test clock that moves when it waits.
// The LAN query's destination points at the fake servers, so no broadcast leaves the machine.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/lib/BitMsg.h"
#include "framework/CVarSystem.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "session/AsyncClient.h"
#include "session/AsyncNetwork.h"
#include "session/Connectionless.h"
#include "tests/session/network/NetHarness.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/MemoryPort.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "ui/UserInterface.h"

namespace {

// Runs a real client against fake servers and a fake master to check how it sends queries, paces
// them, times them out and lists the answers. Time is this variable: the client's port adds the
// timeout whenever a wait finds no datagram, and the tests add the rest. A query sent in one frame
// is answered at the start of the next, because Frame lets the servers answer before the client
// runs. The last fixture checks the client beside a local server, on in-memory ports instead.
int scanNow = 0;
unsigned int ScanClock() { return static_cast<unsigned int>(scanNow); }

vxNetAdr Loopback(int port) { return vxMemoryPort::LoopbackAddress(port); }

// The client's socket: a wait moves the test clock instead of sleeping, and datagrams go only to
// the test's own sockets; every destination is recorded.
class vxClockedPort : public vxPort {
public:
    // Ports that datagrams may really go to; AddServer enters each fake server's port here.
    std::set<int> reachable;
    std::vector<vxNetAdr> sentTo;
    std::vector<std::vector<uint8_t>> sent;

    // A waiting datagram is returned at once and costs no time. Only when there is none does the
    // whole timeout pass on the test clock, so an idle client frame moves time on and a busy one
    // may not. A timeout of zero or less leaves the clock alone.
    bool GetPacketBlocking(vxNetAdr& from, void* data, int& size, int maxSize, int timeout) override {
        if (GetPacket(from, data, size, maxSize)) {
            return true;
        }
        scanNow += timeout > 0 ? timeout : 0;
        return false;
    }
    void SendPacket(const vxNetAdr& to, const void* data, int size) override {
        // Recorded before the check below, so tests can count and read datagrams that were never
        // sent. The bytes are copied, as the caller's buffer may be used again.
        sentTo.push_back(to);
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        sent.emplace_back(bytes, bytes + size);
        if (to.type == NA_LOOPBACK && reachable.count(to.port)) {
            vxPort::SendPacket(to, data, size);
        }
    }
    // Counts the datagrams the client addressed to a port, whether or not they were passed on.
    int SentTo(int port) const {
        int count = 0;
        for (const vxNetAdr& adr : sentTo) {
            count += adr.port == port ? 1 : 0;
        }
        return count;
    }
};

// A server that answers "getInfo" with its info, or stays silent.
struct vxFakeServer {
    vxPort port;
    vxInfoResponseMsg info;
    bool answers = true;
    int challengeShift = 0;  // added to the challenge it repeats
    int queries = 0;

    // The system picks the port when the socket opens, so this holds a usable number only after
    // InitForPort.
    int Port() const { return port.boundAddress.port; }

    void Answer() {
        uint8_t buffer[MAX_MESSAGE_SIZE];
        vxNetAdr from;
        int size = 0;
        // Takes all that has arrived since the last call, so a single frame can answer several
        // queries.
        while (port.GetPacket(from, buffer, size, sizeof(buffer))) {
            vxBitMsg msg;
            msg.Init(buffer, sizeof(buffer));
            msg.SetSize(size);
            char name[MAX_CONNECTIONLESS_NAME];
            int challenge = 0;
            // The order matters: the name is read first, and the challenge follows it in the same
            // message. Datagrams that are not a well-formed "getInfo" are skipped and not counted.
            if (!Connectionless_ReadName(msg, name) || strcmp(name, "getInfo") != 0 ||
                !Connectionless_ReadGetInfo(msg, challenge)) {
                continue;
            }
            // Silent servers count too, which lets a test see that a query arrived although no
            // answer follows.
            queries++;
            if (answers) {
                // The answer repeats the challenge of the query; a shift of -1 turns it into one
                // the client did not give out.
                info.challenge = challenge + challengeShift;
                Reply(from);
            }
        }
    }
    // Sends the info as it stands, with whatever challenge it holds. Tests also call it without a
    // query, to repeat an answer or to send one nobody asked for.
    void Reply(const vxNetAdr& to) {
        uint8_t buffer[MAX_MESSAGE_SIZE];
        vxBitMsg out;
        out.Init(buffer, sizeof(buffer));
        ASSERT_TRUE(Connectionless_WriteInfoResponse(out, info));
        port.SendPacket(to, out.GetReadData(), out.GetSize());
    }
};

std::vector<int> lanPorts;         // the ports the LAN query was asked for
std::vector<int> lanDestinations;  // where each of them goes instead
// Turns the port of a LAN query into an index: with the default port 27666, 27668 gives 2 and so
// the third destination. Anything without an entry goes to port 1, which is not among the
// reachable ports, so the client's port records the query and sends nothing.
vxNetAdr LanToTestServers(int port) {
    lanPorts.push_back(port);
    const int index = port - DEFAULT_SERVER_PORT;
    return Loopback(index >= 0 && index < static_cast<int>(lanDestinations.size()) ? lanDestinations[index] : 1);
}

class ServerScanTest : public testing::Test {
protected:
    void SetUp() override {
        testCommon.Reset();
        // Must come before any socket opens, so that the test's sockets are bound to the local
        // address.
        cvarSystem->SetCVarString("net_ip", "127.0.0.1");
        cvarSystem->SetCVarBool("developer", true);
        scanNow = 100000;
        vxAsyncClient::clockSource = ScanClock;
        vxAsyncClient::lanQueryAddress = LanToTestServers;
        lanPorts.clear();
        lanDestinations.clear();
        vxAsyncNetwork::Init();
        // Built after the clock and the LAN address are replaced, so it never runs on the real
        // ones.
        client = std::make_unique<vxAsyncClient>();
        client->UsePort(&clientPort);
        // The client's real time starts at the test clock's.
        client->RunFrame();
        // Any free port will do: the master only sends in these tests, and the client's requests
        // to the default master port are recorded and not passed on.
        ASSERT_TRUE(master.InitForPort(-1));
    }
    void TearDown() override {
        // The client goes first, while its port and the command double still exist and before the
        // real clock returns.
        client.reset();
        vxAsyncClient::clockSource = Sys_Milliseconds;
        cvarSystem->SetCVarString("net_ip", "localhost");
        cvarSystem->SetCVarBool("developer", false);
        cvarSystem->SetCVarBool("net_LANServer", false);
        for (const char* name : {"gui_filter_password", "gui_filter_players", "gui_filter_gameType"}) {
            cvarSystem->SetCVarInteger(name, 0);
        }
    }

    // The tests that ask a master call this first, because SendList needs the client's port
    // number. The LAN tests leave the opening to the client.
    void OpenClientPort() { ASSERT_TRUE(clientPort.InitForPort(-1)); }

    vxFakeServer& AddServer(const char* name, int clients = 0) {
        // Each server is held by pointer, so the references that tests keep stay valid while the
        // list grows.
        servers.push_back(std::make_unique<vxFakeServer>());
        vxFakeServer& server = *servers.back();
        EXPECT_TRUE(server.port.InitForPort(-1));
        server.info.serverInfo.Set("si_name", name);
        server.info.serverInfo.Set("si_maxPlayers", "8");
        server.info.numClients = clients;
        for (int i = 0; i < clients; i++) {
            // Number, ping, rate and name: the second player has number 1, ping 51 and rate 16000.
            server.info.clients[i] = {i, 50 + i, 16000, "player"};
        }
        // Only possible after the socket has opened; without it the client's queries would be
        // recorded and never arrive.
        clientPort.reachable.insert(server.Port());
        return server;
    }

    // The master's list of the given servers, with extra raw entries.
    void SendList(const std::vector<vxNetAdr>& entries) {
        uint8_t buffer[MAX_MESSAGE_SIZE];
        vxBitMsg out;
        out.Init(buffer, sizeof(buffer));
        ASSERT_TRUE(Connectionless_WriteServers(out, entries.data(), static_cast<int>(entries.size())));
        // Sent from the master's socket, so the client sees the master as the sender. The client's
        // port must already be open.
        master.SendPacket(Loopback(clientPort.boundAddress.port), out.GetReadData(), out.GetSize());
    }
    std::vector<vxNetAdr> AllServers(size_t first = 0) const {
        std::vector<vxNetAdr> entries;
        for (size_t i = first; i < servers.size(); i++) {
            vxNetAdr adr = Loopback(servers[i]->Port());
            // The list carries plain IP entries, although the host is the loopback address.
            adr.type = NA_IP;
            entries.push_back(adr);
        }
        return entries;
    }

    // The fake servers answer, then the client takes what waits; the clock moves a millisecond.
    void Frame() {
        for (auto& server : servers) {
            server->Answer();
        }
        client->RunFrame();
    }
    void Advance(int milliseconds) {
        // Time moves before the frame, so the servers' answers and the client's timeouts in that
        // frame both fall at the later time.
        scanNow += milliseconds;
        Frame();
    }
    int Queries() const {
        int count = 0;
        for (const auto& server : servers) {
            count += server->queries;
        }
        return count;
    }

    vxClockedPort clientPort;
    vxPort master;
    std::unique_ptr<vxAsyncClient> client;
    std::vector<std::unique_ptr<vxFakeServer>> servers;
    vxCmdSystemDouble commands;
    vxScopedGlobal<vxCmdSystem> commandScope{cmdSystem, &commands};
    vxScopedGlobal<vxDeclManager> noDecls{declManager, nullptr};
    vxScopedGlobal<vxUserInterfaceManager> noGuis{userInterfaceManager, nullptr};
};

TEST_F(ServerScanTest, FortyCandidatesAreQueriedThirtyTwoAtOnceAndTheRestAsPlacesFree) {
    OpenClientPort();
    for (int i = 0; i < 40; i++) {
        // Names the servers by their index; the reference is used at once to decide whether this
        // one will answer.
        vxFakeServer& server = AddServer(("server " + std::to_string(i)).c_str());
        // The first five answer, the next 27 never do, the last eight answer.
        server.answers = i < 5 || i >= 32;
    }
    client->RequestServerList();
    SendList(AllServers());
    Frame();
    EXPECT_EQ(client->serverList.NumCandidates(), 40);
    EXPECT_EQ(client->serverList.NumPending(), 32);
    // The queries went out at the end of this frame, after the servers had already looked for
    // them.
    EXPECT_EQ(Queries(), 0);
    // Each frame the servers hear what was sent, and every answer frees a place.
    const struct {
        int queries;
        int listed;
        int pending;
    } frames[] = {{32, 5, 32}, {37, 10, 30}, {40, 13, 27}};
    // In the first frame 32 queries arrive and 5 are answered; the 5 free places go to servers 32
    // to 36, so 32 are pending again. In the second those 5 answer and only 3 candidates are left
    // to ask, which makes 27 + 3 = 30. In the third these 3 answer as well: 40 asked, 13 listed
    // and the 27 silent ones pending.
    for (const auto& f : frames) {
        Frame();
        EXPECT_EQ(Queries(), f.queries);
        EXPECT_EQ(client->serverList.Num(), f.listed);
        EXPECT_EQ(client->serverList.NumPending(), f.pending);
    }
    // The silent 27 time out after a second; the list is still open.
    Advance(1000);
    EXPECT_EQ(client->serverList.NumPending(), 0);
    EXPECT_NE(testCommon.printed.find("timeout localhost:"), std::string::npos);
    EXPECT_EQ(client->serverList.GetState(), vxServerScan::NET_SCAN);
    // It ends 1,500 ms after its last address once nothing is pending.
    Advance(500);
    EXPECT_EQ(client->serverList.GetState(), vxServerScan::IDLE);
    EXPECT_NE(testCommon.printed.find("Scanned 40 servers.\n"), std::string::npos) << testCommon.printed;
}

TEST_F(ServerScanTest, TheLanScanAsksEightPortsAndListsEachServerOnceWithTheCurrentChallenge) {
    vxFakeServer& stale = AddServer("stale");
    // This server answers with the challenge before the current one, so its answer must be
    // refused.
    stale.challengeShift = -1;
    vxFakeServer& twice = AddServer("twice", 2);
    vxFakeServer& other = AddServer("other", 0);
    for (int i = 0; i < 8; i++) {
        // The first three queries reach the three servers. The other five go to port 9, which is
        // not reachable, so they are recorded only.
        lanDestinations.push_back(i == 0 ? stale.Port() : (i == 1 ? twice.Port() : (i == 2 ? other.Port() : 9)));
    }
    client->GetLANServers();
    EXPECT_TRUE(vxAsyncNetwork::LANServer.GetBool());
    // Eight consecutive ports from the default one, asked in rising order.
    EXPECT_EQ(lanPorts, (std::vector<int>{27666, 27667, 27668, 27669, 27670, 27671, 27672, 27673}));
    Frame();
    // "twice" answers again, as a server on two interfaces would.
    twice.Reply(Loopback(clientPort.boundAddress.port));
    Frame();
    // Three servers answered and one answered twice, yet two are listed: "stale" has the wrong
    // challenge and the repeated answer adds no row. "twice" therefore stands at index 0.
    ASSERT_EQ(client->serverList.Num(), 2) << testCommon.printed;
    EXPECT_STREQ(client->serverList[0].serverInfo.GetString("si_name"), "twice");
    EXPECT_EQ(client->serverList[0].clients, 2);
    EXPECT_STREQ(client->serverList[0].nickname[1], "player");
    EXPECT_STREQ(client->serverList[1].serverInfo.GetString("si_name"), "other");
    EXPECT_EQ(client->serverList[1].clients, 0);
    EXPECT_NE(testCommon.printed.find("wrong challenge"), std::string::npos);
    EXPECT_NE(testCommon.printed.find("LAN_SCAN: duplicate server"), std::string::npos);
    // The duplicate answers 1, like the second server's index.
    EXPECT_NE(
        testCommon.printed.find("1: server localhost:" + std::to_string(twice.Port()) + " - protocol 1.42 - twice\n"),
        std::string::npos)
        << testCommon.printed;
    // Each frame's wait moves the clock too.
    Advance(900);
    EXPECT_EQ(client->serverList.GetState(), vxServerScan::LAN_SCAN);
    // The scan is open after 900 ms and closed after 1,000, which puts its end between the two.
    Advance(100);
    EXPECT_EQ(client->serverList.GetState(), vxServerScan::IDLE);
    EXPECT_NE(testCommon.printed.find("Scanned for servers on the LAN\n"), std::string::npos);
    // A later scan raises the challenge: the old answers no longer count.
    const int first = client->serverList.GetChallenge();
    client->GetLANServers();
    // The challenge goes up by one and the list starts empty, so an answer to the first scan no
    // longer matches.
    EXPECT_EQ(client->serverList.GetChallenge(), first + 1);
    EXPECT_EQ(client->serverList.Num(), 0);
}

TEST_F(ServerScanTest, WithoutAMasterListTheScanEndsAfterTenSecondsWithNone) {
    OpenClientPort();
    cvarSystem->SetCVarInteger("gui_filter_password", 1);
    cvarSystem->SetCVarInteger("gui_filter_players", 2);
    cvarSystem->SetCVarInteger("gui_filter_gameType", 3);
    client->RequestServerList();
    EXPECT_FALSE(vxAsyncNetwork::LANServer.GetBool());
    // "getServers" to master 0 on its default port, the filters as 2-bit fields.
    ASSERT_EQ(clientPort.SentTo(DEFAULT_MASTER_PORT), 1);
    // The request is read back from the recorded bytes, since nothing was sent to the master's
    // default port.
    const std::vector<uint8_t>& request = clientPort.sent.back();
    vxBitMsg msg;
    msg.Init(const_cast<uint8_t*>(request.data()), static_cast<int>(request.size()));
    msg.SetSize(static_cast<int>(request.size()));
    char name[MAX_CONNECTIONLESS_NAME];
    ASSERT_TRUE(Connectionless_ReadName(msg, name));
    EXPECT_STREQ(name, "getServers");
    // Marks where the protocol number starts, directly after the name. The next four bytes are
    // 0x0001002a with the lowest byte first: 1 in the upper half and 0x2a, or 42, in the lower,
    // which the console shows as 1.42.
    const int protocolAt = msg.GetReadCount();
    EXPECT_EQ(std::vector<uint8_t>(request.begin() + protocolAt, request.begin() + protocolAt + 4),
              (std::vector<uint8_t>{0x2a, 0x00, 0x01, 0x00}));
    vxGetServersMsg got;
    ASSERT_TRUE(Connectionless_ReadGetServers(msg, got));
    EXPECT_EQ(got.filterPassword, 1);
    EXPECT_EQ(got.filterPlayers, 2);
    EXPECT_EQ(got.filterGameType, 3);

    // 98 steps of 100 ms make 9,800 ms, and the waits inside the frames add a little. The scan
    // must still be open then; the next 200 ms take it past ten seconds.
    for (int i = 0; i < 98; i++) {
        Advance(100);
    }
    EXPECT_EQ(client->serverList.GetState(), vxServerScan::NET_SCAN);
    Advance(200);
    EXPECT_EQ(client->serverList.GetState(), vxServerScan::IDLE);
    EXPECT_NE(testCommon.printed.find("Scanned 0 servers.\n"), std::string::npos);
}

TEST_F(ServerScanTest, MasterEntriesKeepTheirPortsAndAnEntryWithoutOneGoesTo27666) {
    OpenClientPort();
    client->RequestServerList();
    // No port, the highest port and an ordinary one. Port 0 is to become 27666, and 65535 shows
    // that the port is kept as an unsigned 16-bit number.
    std::vector<vxNetAdr> entries = {Loopback(0), Loopback(65535), Loopback(27001)};
    for (vxNetAdr& adr : entries) {
        adr.type = NA_IP;
    }
    SendList(entries);
    Frame();
    // None of the three is reachable: the queries are counted here and then have to time out.
    EXPECT_EQ(clientPort.SentTo(DEFAULT_SERVER_PORT), 1);
    EXPECT_EQ(clientPort.SentTo(65535), 1);
    EXPECT_EQ(clientPort.SentTo(27001), 1);
    Advance(1000);
    EXPECT_NE(testCommon.printed.find("timeout localhost:65535\n"), std::string::npos);
    EXPECT_NE(testCommon.printed.find("timeout localhost:27666\n"), std::string::npos);
}

TEST_F(ServerScanTest, AMasterListBeyondTheCapIsDropped) {
    OpenClientPort();
    client->RequestServerList();
    for (int datagram = 0; datagram < 3; datagram++) {
        std::vector<vxNetAdr> entries;
        for (int i = 0; i < 2000; i++) {
            vxNetAdr adr = Loopback(1000 + i);
            adr.type = NA_IP;
            // The port range repeats in each datagram, so the third address byte keeps all 6,000
            // entries different; otherwise the later lists would be repeats of the first.
            adr.ip[2] = static_cast<uint8_t>(datagram);
            entries.push_back(adr);
        }
        SendList(entries);
    }
    // Gives the client frames enough to take in all three lists.
    for (int i = 0; i < 3; i++) {
        Frame();
    }
    // Two lists bring 4,000 candidates, so the third has room for 96 and its other entries are
    // dropped.
    EXPECT_EQ(client->serverList.NumCandidates(), MAX_SCAN_CANDIDATES);
    EXPECT_NE(testCommon.printed.find("more than 4096 servers"), std::string::npos);
}

// What an "infoResponse" may carry: another protocol, no players, more players than a record holds.
TEST_F(ServerScanTest, InfoResponsesAreReadInOrderAndBoundedToTheRecord) {
    // Called before any destination is set, so its queries reach nobody. It opens the port and the
    // scan, and the answers below are sent by hand.
    client->GetLANServers();
    vxFakeServer& old = AddServer("old");
    // 1 in the upper half and 0x29, or 41, in the lower: protocol 1.41.
    old.info.protocol = 0x10029;
    vxFakeServer& crowded = AddServer("crowded");
    vxFakeServer& empty = AddServer("empty");
    const vxNetAdr to = Loopback(clientPort.boundAddress.port);
    for (auto& server : servers) {
        // All answers carry the right challenge, so the protocol number and the player count are
        // what decides.
        server->info.challenge = client->serverList.GetChallenge();
    }
    old.Reply(to);
    empty.Reply(to);
    Frame();
    // 40 players written by hand: the writer stops at 32.
    uint8_t buffer[MAX_MESSAGE_SIZE];
    vxBitMsg out;
    out.Init(buffer, sizeof(buffer));
    Connectionless_Begin(out, "infoResponse");
    out.WriteLong(client->serverList.GetChallenge());
    out.WriteLong(ASYNC_PROTOCOL_VERSION);
    // Written against no base, so the whole dictionary is in the message.
    out.WriteDeltaDict(crowded.info.serverInfo, nullptr);
    for (int i = 0; i < 40; i++) {
        // Player numbers wrap, 32 becoming 0, because the byte 32 ends the player list, as written
        // after the loop. An unwrapped number would end it at the 33rd player.
        out.WriteByte(i & 31);
        out.WriteShort(i);
        out.WriteLong(1000 + i);
        out.WriteString(("p" + std::to_string(i)).c_str());
    }
    out.WriteByte(32);
    out.WriteLong(-1);
    crowded.port.SendPacket(to, out.GetReadData(), out.GetSize());
    Frame();

    EXPECT_NE(testCommon.printed.find("server localhost:" + std::to_string(old.Port()) +
                                      " ignored - protocol 1.41, expected 1.42\n"),
              std::string::npos);
    ASSERT_EQ(client->serverList.Num(), 2);
    EXPECT_STREQ(client->serverList[0].serverInfo.GetString("si_name"), "empty");
    EXPECT_EQ(client->serverList[0].clients, 0);
    const vxNetworkServer& full = client->serverList[1];
    // Of the 40 players the record takes the first 32. The last one kept is i = 31, with ping 31
    // and rate 1000 + 31, which shows that the fields are read in the order number, ping, rate,
    // name.
    EXPECT_EQ(full.clients, 32);
    EXPECT_STREQ(full.nickname[31], "p31");
    EXPECT_EQ(full.pings[31], 31);
    EXPECT_EQ(full.rate[31], 1031);
    // A loopback sender prints the whole answer.
    EXPECT_NE(testCommon.printed.find("client 31: p31, ping = 31, rate = 1031\n"), std::string::npos);
}

// Anyone may send an "infoResponse": its texts reach the console without control characters,
// whether the answer was asked for or not.
TEST_F(ServerScanTest, InfoResponseTextsReachTheConsoleWithoutControlCharacters) {
    // The escape and bell characters sit between printable ones, so the checks can look for
    // "[2J]0;ownedname", the text that is left once they are taken out.
    vxFakeServer& hostile = AddServer("\x1b[2J\x1b]0;owned\aname");
    hostile.info.serverInfo.Set("si_\x1b[31mkey", "\x1b[5mvalue\b\r");
    hostile.info.numClients = 1;
    hostile.info.clients[0] = {0, 5, 16000, "\x1b[8mplayer\a"};
    client->GetLANServers();
    const vxNetAdr to = Loopback(clientPort.boundAddress.port);
    for (const bool asked : {false, true}) {
        SCOPED_TRACE(asked ? "the scan's challenge" : "another challenge");
        testCommon.Reset();
        // The first pass adds 1 for a challenge that does not match. The second uses the right one
        // and so also puts the server into the list that ListServers prints below.
        hostile.info.challenge = client->serverList.GetChallenge() + (asked ? 0 : 1);
        hostile.Reply(to);
        Frame();
        // The printable rest has to be there as well; printing nothing would pass the search for
        // control characters.
        EXPECT_NE(testCommon.printed.find("[2J]0;ownedname"), std::string::npos) << testCommon.printed;
        EXPECT_NE(testCommon.printed.find("[8mplayer"), std::string::npos) << testCommon.printed;
        for (const char control : {'\x1b', '\a', '\b', '\r'}) {
            EXPECT_EQ(testCommon.printed.find(control), std::string::npos) << static_cast<int>(control);
        }
    }
    // The list of found servers, and a message of a name nobody asked for, print as text too.
    testCommon.Reset();
    client->ListServers();
    // Two 0xff bytes open a connectionless message, then comes its name. The closing zero is added
    // separately, because a string built from the literal ends before it.
    const std::string unasked = std::string("\xff\xff\x1b[2Junasked") + '\0';
    hostile.port.SendPacket(to, unasked.data(), static_cast<int>(unasked.size()));
    Frame();
    EXPECT_NE(testCommon.printed.find("[2J]0;ownedname"), std::string::npos) << testCommon.printed;
    EXPECT_NE(testCommon.printed.find("'[2Junasked'"), std::string::npos) << testCommon.printed;
    EXPECT_EQ(testCommon.printed.find('\x1b'), std::string::npos);
    EXPECT_EQ(testCommon.printed.find('\a'), std::string::npos);
}

TEST_F(ServerScanTest, QueriesOutsideAScanAndTheirTargets) {
    vxFakeServer& server = AddServer("alone");
    const struct {
        const char* text;
        int port;             // where "getInfo" went, 0 for nowhere
        const char* printed;  // a line the console shows
    } cases[] = {
        {"", 0, "no server found\n"},
        {"no.such.host.invalid", 0, "Couldn't get server address for \"no.such.host.invalid\"\n"},
        {"127.0.0.1", DEFAULT_SERVER_PORT, ""},
        {"127.0.0.1:65535", 65535, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        testCommon.Reset();
        // The count before the call shows whether it sent exactly one datagram or none.
        const size_t before = clientPort.sentTo.size();
        client->GetServerInfo(c.text);
        if (c.port) {
            // The target is read from the record; neither port belongs to a fake server, so
            // nothing is passed on. An address without a port must go to the default server port.
            ASSERT_EQ(clientPort.sentTo.size(), before + 1);
            EXPECT_EQ(clientPort.sentTo.back().port, c.port);
        } else {
            EXPECT_EQ(clientPort.sentTo.size(), before);
        }
        // An empty expectation is found in any text, so the last two rows check the target only.
        EXPECT_NE(testCommon.printed.find(c.printed), std::string::npos) << testCommon.printed;
    }
    // A real server's answer outside a scan is printed and not listed.
    testCommon.Reset();
    client->GetServerInfo(("127.0.0.1:" + std::to_string(server.Port())).c_str());
    Frame();
    Frame();
    EXPECT_NE(
        testCommon.printed.find("0: server localhost:" + std::to_string(server.Port()) + " - protocol 1.42 - alone\n"),
        std::string::npos)
        << testCommon.printed;
    // Outside a scan the answer reaches the console but leaves the list empty.
    EXPECT_EQ(client->serverList.Num(), 0);
}

TEST_F(ServerScanTest, TheRemoteConsoleHearsItsTargetForTenSeconds) {
    vxFakeServer& server = AddServer("console");
    const struct {
        const char* address;
        int port;
    } targets[] = {{"127.0.0.1", DEFAULT_SERVER_PORT}, {"127.0.0.1:27555", 27555}};
    cvarSystem->SetCVarString("net_clientRemoteConsolePassword", "Secret");
    for (const auto& target : targets) {
        cvarSystem->SetCVarString("net_clientRemoteConsoleAddress", target.address);
        client->RemoteConsole("status now");
        // The second address names its own port, 27555, and must keep it; the first has none and
        // takes the default.
        ASSERT_EQ(clientPort.sentTo.back().port, target.port);
    }
    vxBitMsg msg;
    // The last recorded datagram is the command to the second target.
    const std::vector<uint8_t>& sent = clientPort.sent.back();
    msg.Init(const_cast<uint8_t*>(sent.data()), static_cast<int>(sent.size()));
    msg.SetSize(static_cast<int>(sent.size()));
    char name[MAX_CONNECTIONLESS_NAME];
    ASSERT_TRUE(Connectionless_ReadName(msg, name));
    vxRconMsg rcon;
    ASSERT_TRUE(Connectionless_ReadRcon(msg, rcon));
    EXPECT_EQ(rcon.password, "Secret");
    EXPECT_EQ(rcon.command, "status now");

    // Replies count from the target for 10,000 ms after the command.
    const struct {
        int after;
        bool heard;
    } windows[] = {{0, true}, {9990, true}, {10020, false}};
    // Each round sends a new command and so opens a new window. The frame before it brings the
    // client's time up to the test clock; the clock then jumps without a frame, and the reply
    // comes from the very server the command went to. At 9,990 ms the reply is still printed, at
    // 10,020 it is not.
    for (const auto& window : windows) {
        SCOPED_TRACE(window.after);
        cvarSystem->SetCVarString("net_clientRemoteConsoleAddress",
                                  ("127.0.0.1:" + std::to_string(server.Port())).c_str());
        client->RunFrame();
        client->RemoteConsole("status");
        scanNow += window.after;
        // Drops what the command itself printed, so only the reply can supply the text searched
        // for.
        testCommon.Reset();
        uint8_t buffer[256];
        vxBitMsg out;
        out.Init(buffer, sizeof(buffer));
        vxPrintMsg print;
        print.type = SERVER_PRINT_RCON;
        print.text = "console output";
        ASSERT_TRUE(Connectionless_WritePrint(out, print));
        server.port.SendPacket(Loopback(clientPort.boundAddress.port), out.GetReadData(), out.GetSize());
        client->RunFrame();
        EXPECT_EQ(testCommon.printed.find("console output\n") != std::string::npos, window.heard) << testCommon.printed;
    }
    // The variables outlive the test, so the password and the address are emptied again.
    cvarSystem->SetCVarString("net_clientRemoteConsolePassword", "");
    cvarSystem->SetCVarString("net_clientRemoteConsoleAddress", "");
}

}  // namespace

namespace {

// "serverInfo" without an address beside a running server: the server prints its own info and
// the client sends nothing.
class LocalServerInfoTest : public vxServerHarness {};

TEST_F(LocalServerInfoTest, ServerInfoWithoutAnAddressPrintsTheLocalServer) {
    vxMemoryPort clientSide(41500);
    clientSide.capture = true;
    // The client's port joins the same in-memory network as the running server, so a query could
    // reach it; sending none is the client's own choice.
    clientSide.network = &ports;
    ports.push_back(&clientSide);
    vxAsyncClient client;
    client.UsePort(&clientSide);
    // The printed name comes from the session's own map data, which the running server reads, and
    // not from an answer.
    sessionLocal.mapSpawnData.serverInfo.Set("si_name", "Local One");
    testCommon.Reset();
    client.GetServerInfo("");
    EXPECT_NE(testCommon.printed.find("server 'Local One' IP = localhost:27666\nprotocol 1.42\n"), std::string::npos)
        << testCommon.printed;
    // The count covers all sending through this port since it was made, so not even a query to the
    // local server may leave.
    EXPECT_EQ(clientSide.sentCount, 0);
    client.UsePort(nullptr);
}

}  // namespace
