// The connectionless layouts: the stored bytes of the handshake's messages, every message
// written and read back, and readers that refuse what runs off the end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "session/Connectionless.h"
#include "tests/support/TestCommon.h"

namespace {

using bytes_t = std::vector<uint8_t>;

// Little-endian fields in the order they are appended.
struct vxBytes {
    bytes_t b;
    // Emits the low byte first, so 0x12345678 becomes 78 56 34 12. A negative int passed in wraps
    // to its 32-bit pattern, so -1 is stored as ff ff ff ff.
    vxBytes& Long(uint32_t v) {
        for (int i = 0; i < 4; i++) {
            b.push_back(static_cast<uint8_t>((v >> (8 * i)) & 255));
        }
        return *this;
    }
    // Takes an int so that -1 can be passed directly; masking each half gives ff ff. Bits above
    // the low sixteen are dropped.
    vxBytes& Short(int v) {
        b.push_back(static_cast<uint8_t>(v & 255));
        b.push_back(static_cast<uint8_t>((v >> 8) & 255));
        return *this;
    }
    vxBytes& Byte(int v) {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // Stores the characters followed by a zero, with no length in front. An empty string therefore
    // still takes one byte, which the expected layouts below rely on.
    vxBytes& String(const std::string& s) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return *this;
    }
};

// Builds the start shared by every expected message: the short -1, then the name with its zero.
// "connect" gives 2 + 7 + 1 = 10 bytes. The calls chained on the result return a reference into
// this temporary, so compare its b within the same statement or copy it into a named vxBytes.
vxBytes Header(const char* name) {
    vxBytes h;
    h.Short(-1).String(name);
    return h;
}

// Each test gets a fresh fixture, so buffer and msg are shared only by the steps inside one test.
// The usual cycle is to write a message, compare Written(), call ReadName() and then the matching
// field reader, which expects to start just after the name.
class ConnectionlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // testCommon outlives the fixture, so errors collected by an earlier test have to be
        // cleared before a test can check that there are none.
        testCommon.Reset();
        msg.Init(buffer, sizeof(buffer));
    }

    // Returns a copy of the bytes up to the message's current size. The copy stays valid when the
    // next write reuses buffer.
    bytes_t Written() const { return bytes_t(buffer, buffer + msg.GetSize()); }

    // Reads the name back and leaves the message at the first field.
    std::string ReadName() {
        char name[MAX_CONNECTIONLESS_NAME];
        // EXPECT is needed here because gtest's ASSERT macros return without a value and so only
        // compile in void functions. Callers also rely on this read starting from the front of the
        // message each time, even when fields were already read.
        EXPECT_TRUE(Connectionless_ReadName(msg, name));
        return name;
    }

    // Cuts the written message to size bytes for reading.
    void Truncate(int size) {
        // Only the size changes; the bytes past the cut remain in buffer, so a loop can raise the
        // size step by step without writing the message again. The cut must not fall inside the
        // name, or the expectation in ReadName fails.
        msg.SetSize(size);
        ReadName();
    }

    uint8_t buffer[16384];
    vxBitMsg msg;
};

TEST_F(ConnectionlessTest, ChallengeResponseBytes) {
    vxChallengeResponseMsg response;
    response.challenge = 0x12345678;
    response.serverId = 0x1234;
    response.gameBase = "";
    response.game = "vxmod";
    ASSERT_TRUE(Connectionless_WriteChallengeResponse(msg, response));
    // The empty gameBase still contributes its single zero byte. Without it, a reader would take
    // the game's name for the base.
    EXPECT_EQ(Written(), Header("challengeResponse").Long(0x12345678).Short(0x1234).String("").String("vxmod").b);

    EXPECT_EQ(ReadName(), "challengeResponse");
    vxChallengeResponseMsg read;
    ASSERT_TRUE(Connectionless_ReadChallengeResponse(msg, read));
    EXPECT_EQ(read.challenge, 0x12345678);
    EXPECT_EQ(read.serverId, 0x1234);
    EXPECT_STREQ(read.game.c_str(), "vxmod");
}

TEST_F(ConnectionlessTest, ConnectBytesKeepEightBitPasswordsOnly) {
    vxConnectMsg connect;
    // 0xdeadbeef is too large for a positive int; the cast keeps its bit pattern as a negative
    // number, which the layout stores as the same four bytes.
    connect.checksum = static_cast<int>(0xdeadbeef);
    connect.challenge = 0x01020304;
    connect.clientId = 0x0abc;
    connect.maxRate = 16000;
    // The guid and the password both carry the byte e9. The expected layout has a dot in its place
    // in the guid, while the password keeps it unchanged.
    connect.guid = "ABCDEFGHIJ\xe9";
    connect.password = "p\xe9ss";
    ASSERT_TRUE(Connectionless_WriteConnect(msg, connect));
    // The protocol number comes first although the test never sets it. It is spelled out as a
    // literal so that a change to the constant shows up as a change in the stored bytes. The
    // closing zero short is also part of the layout without any field being filled in here.
    EXPECT_EQ(Written(), Header("connect")
                             .Long(0x1002a)
                             .Long(0xdeadbeef)
                             .Long(0x01020304)
                             .Short(0x0abc)
                             .Long(16000)
                             .String("ABCDEFGHIJ.")
                             .String("p\xe9ss")
                             .Short(0)
                             .b);

    ReadName();
    vxConnectMsg read;
    ASSERT_TRUE(Connectionless_ReadConnect(msg, read));
    // Ties the literal 0x1002a in the expected bytes to the named constant.
    EXPECT_EQ(read.protocol, ASYNC_PROTOCOL_VERSION);
    EXPECT_EQ(read.checksum, static_cast<int>(0xdeadbeef));
    EXPECT_EQ(read.clientId, 0x0abc);
    EXPECT_EQ(read.maxRate, 16000);
    EXPECT_STREQ(read.guid.c_str(), "ABCDEFGHIJ.");
    EXPECT_STREQ(read.password.c_str(), "p\xe9ss");
}

TEST_F(ConnectionlessTest, ConnectKeepsElevenGuidAndSixteenPasswordCharacters) {
    vxConnectMsg connect;
    // Sixteen characters go in and the first eleven come back, ending at a. The twenty-character
    // password below comes back as sixteen, ending at p. Only the round trip is checked, so either
    // the writer or the reader may do the cutting.
    connect.guid = "0123456789abcdef";
    connect.password = "abcdefghijklmnopqrst";
    connect.maxRate = 7;
    ASSERT_TRUE(Connectionless_WriteConnect(msg, connect));
    ReadName();
    vxConnectMsg read;
    ASSERT_TRUE(Connectionless_ReadConnect(msg, read));
    EXPECT_STREQ(read.guid.c_str(), "0123456789a");
    EXPECT_STREQ(read.password.c_str(), "abcdefghijklmnop");
}

TEST_F(ConnectionlessTest, InfoResponseWithoutClientsEndsWithThirtyTwoAndMinusOne) {
    vxInfoResponseMsg info;
    info.challenge = 7;
    info.serverInfo.Set("si_map", "two_rooms");
    ASSERT_TRUE(Connectionless_WriteInfoResponse(msg, info));
    // The server info is stored as key and value strings, closed by an empty key and an empty
    // value. Byte 32 then closes the client list, here with no clients before it, and the long of
    // all ones ends the message.
    EXPECT_EQ(Written(), Header("infoResponse")
                             .Long(7)
                             .Long(0x1002a)
                             .String("si_map")
                             .String("two_rooms")
                             .String("")
                             .String("")
                             .Byte(32)
                             .Long(0xffffffff)
                             .b);
}

TEST_F(ConnectionlessTest, InfoResponseCarriesClientsWithNamesCutToWhatReadersKeep) {
    vxInfoResponseMsg info;
    info.challenge = 99;
    info.serverInfo.Set("si_name", "test");
    info.numClients = 2;
    // The initializer order is slot, ping, rate, name. Slots 3 and 30 are not consecutive, so the
    // test also shows that a client's slot travels with it and is not derived from its position in
    // the list.
    info.clients[0] = {3, 45, 16000, "Player"};
    info.clients[1] = {30, 999, 25000, ""};
    // The text is 31 characters long and must come back whole, so MAX_INFO_NAME has to leave room
    // for them and the terminating zero.
    vxStr::Copynz(info.clients[1].name, "a name of exactly thirty-one ch", MAX_INFO_NAME);
    ASSERT_TRUE(Connectionless_WriteInfoResponse(msg, info));
    ReadName();
    vxInfoResponseMsg read;
    ASSERT_TRUE(Connectionless_ReadInfoResponse(msg, read));
    EXPECT_EQ(read.challenge, 99);
    EXPECT_STREQ(read.serverInfo.GetString("si_name"), "test");
    // Stops the test before the entries are compared if the count is wrong.
    ASSERT_EQ(read.numClients, 2);
    EXPECT_EQ(read.clients[0].slot, 3);
    EXPECT_EQ(read.clients[0].ping, 45);
    EXPECT_EQ(read.clients[0].rate, 16000);
    EXPECT_STREQ(read.clients[0].name, "Player");
    EXPECT_EQ(read.clients[1].slot, 30);
    EXPECT_STREQ(read.clients[1].name, "a name of exactly thirty-one ch");
}

TEST_F(ConnectionlessTest, DownloadRequestWithAnEmptyListIsItsThreeFieldsAndZero) {
    vxChecksumListMsg request;
    request.challenge = 5;
    request.clientId = 9;
    request.requestNum = 3;
    ASSERT_TRUE(Connectionless_WriteDownloadRequest(msg, request));
    // No count is stored. A zero long closes the list, so an empty list is just that zero, and a
    // checksum of 0 could not be told apart from the end.
    EXPECT_EQ(Written(), Header("downloadRequest").Long(5).Short(9).Long(3).Long(0).b);
    ReadName();
    vxChecksumListMsg read;
    ASSERT_TRUE(Connectionless_ReadDownloadRequest(msg, read));
    EXPECT_EQ(read.requestNum, 3);
    EXPECT_EQ(read.numChecksums, 0);
}

TEST_F(ConnectionlessTest, ChecksumListsTravelInOrder) {
    vxChecksumListMsg list;
    list.challenge = 11;
    // A negative id has to come back as -2, not as 65534, so the sign must survive the trip.
    list.clientId = -2;
    list.numChecksums = 3;
    list.checksums[0] = 0x11111111;
    list.checksums[1] = -5;
    list.checksums[2] = 42;
    ASSERT_TRUE(Connectionless_WritePureClient(msg, list));
    EXPECT_EQ(ReadName(), "pureClient");
    vxChecksumListMsg read;
    ASSERT_TRUE(Connectionless_ReadPureClient(msg, read));
    EXPECT_EQ(read.challenge, 11);
    EXPECT_EQ(read.clientId, -2);
    ASSERT_EQ(read.numChecksums, 3);
    EXPECT_EQ(read.checksums[1], -5);

    // Writing starts the message over, so nothing of the pureClient message may remain. This
    // layout has neither challenge nor client id: the checksums follow the name directly, with -5
    // stored as fffffffb, and a zero long closes them.
    ASSERT_TRUE(Connectionless_WritePureServer(msg, list.checksums, 3));
    EXPECT_EQ(Written(), Header("pureServer").Long(0x11111111).Long(0xfffffffb).Long(42).Long(0).b);
    ReadName();
    int checksums[MAX_PURE_PAKS];
    int count = 0;
    ASSERT_TRUE(Connectionless_ReadPureServer(msg, checksums, MAX_PURE_PAKS, count));
    EXPECT_EQ(count, 3);
    // A list longer than the reader keeps is refused.
    EXPECT_FALSE(Connectionless_ReadPureServer(msg, checksums, 2, count));
}

TEST_F(ConnectionlessTest, PrintTypesCarryTheirFields) {
    // Each row is type, code, text. The code is nonzero only for SERVER_PRINT_GAMEDENY, the one
    // type whose code is stored; any other row needs 0 for the code comparison after reading to
    // hold.
    const vxPrintMsg prints[] = {
        {SERVER_PRINT_MISC, 0, "#str_04849"},         {SERVER_PRINT_BADPROTOCOL, 0, "server uses protocol 1.42\n"},
        {SERVER_PRINT_RCON, 0, "rcon output"},        {SERVER_PRINT_GAMEDENY, 2, "#str_04843"},
        {SERVER_PRINT_BADCHALLENGE, 0, "#str_04840"},
    };
    for (const vxPrintMsg& print : prints) {
        ASSERT_TRUE(Connectionless_WritePrint(msg, print));
        // Copies the chained result into a named object, because the temporary from Header is gone
        // after this statement and more fields are still to be appended.
        vxBytes expected = Header("print").Long(print.type);
        if (print.type == SERVER_PRINT_GAMEDENY) {
            expected.Long(print.code);
        }
        // Appending the text changes expected, so this can be done once per round. The printed
        // type tells which row failed.
        EXPECT_EQ(Written(), expected.String(print.text.c_str()).b) << print.type;
        ReadName();
        vxPrintMsg read;
        ASSERT_TRUE(Connectionless_ReadPrint(msg, read));
        EXPECT_EQ(read.type, print.type);
        EXPECT_EQ(read.code, print.code);
        EXPECT_STREQ(read.text.c_str(), print.text.c_str());
    }
}

TEST_F(ConnectionlessTest, DownloadInfoOfEachOfferType) {
    vxDownloadInfoMsg redirect;
    redirect.requestNum = 4;
    redirect.type = SERVER_DL_REDIRECT;
    redirect.url = "http://127.0.0.1/base";
    ASSERT_TRUE(Connectionless_WriteDownloadInfo(msg, redirect));
    // A redirect is the request number, the type byte 1 and the address, with nothing to close it.
    EXPECT_EQ(Written(), Header("downloadInfo").Long(4).Byte(1).String("http://127.0.0.1/base").b);

    vxDownloadInfoMsg list;
    list.requestNum = 5;
    list.type = SERVER_DL_LIST;
    vxDownloadEntry no;
    no.type = SERVER_PAK_NO;
    no.name = "missing.pk4";
    vxDownloadEntry yes;
    yes.type = SERVER_PAK_YES;
    yes.name = "maps.pk4";
    yes.url = "http://127.0.0.1/maps.pk4";
    yes.size = 123456;
    list.entries.Append(no);
    list.entries.Append(yes);
    ASSERT_TRUE(Connectionless_WriteDownloadInfo(msg, list));
    // Each entry starts with its own type byte: 0 is followed by a name only, 1 by name, address
    // and size. The first Byte(2) is the offer type; the last one stands where another entry's
    // type would be and closes the list.
    EXPECT_EQ(Written(), Header("downloadInfo")
                             .Long(5)
                             .Byte(2)
                             .Byte(0)
                             .String("missing.pk4")
                             .Byte(1)
                             .String("maps.pk4")
                             .String("http://127.0.0.1/maps.pk4")
                             .Long(123456)
                             .Byte(2)
                             .b);
    ReadName();
    vxDownloadInfoMsg read;
    ASSERT_TRUE(Connectionless_ReadDownloadInfo(msg, read));
    ASSERT_EQ(read.entries.Num(), 2);
    EXPECT_STREQ(read.entries[1].url.c_str(), "http://127.0.0.1/maps.pk4");
    EXPECT_EQ(read.entries[1].size, 123456);

    // The type is left at its default, which is stored as 3 and followed by no further fields.
    vxDownloadInfoMsg none;
    none.requestNum = 6;
    ASSERT_TRUE(Connectionless_WriteDownloadInfo(msg, none));
    EXPECT_EQ(Written(), Header("downloadInfo").Long(6).Byte(3).b);
}

TEST_F(ConnectionlessTest, SmallMessagesAndTheMasterServersLayouts) {
    // The messages below are written one after another into the same msg without a new Init.
    // Comparing the whole of Written() each time also checks that a writer starts over instead of
    // appending.
    ASSERT_TRUE(Connectionless_WriteGetInfo(msg, 77));
    EXPECT_EQ(Written(), Header("getInfo").Long(77).b);
    ASSERT_TRUE(Connectionless_WriteChallenge(msg, 0x7fff));
    EXPECT_EQ(Written(), Header("challenge").Long(0x7fff).b);
    ASSERT_TRUE(Connectionless_WriteRcon(msg, "secret", "status"));
    EXPECT_EQ(Written(), Header("rcon").String("secret").String("status").b);
    ASSERT_TRUE(Connectionless_WriteDisconnect(msg));
    EXPECT_EQ(Written(), Header("disconnect").b);
    ASSERT_TRUE(Connectionless_WriteHeartbeat(msg));
    EXPECT_EQ(Written(), Header("heartbeat").b);
    ASSERT_TRUE(Connectionless_WriteVersionDL(msg, 2));
    EXPECT_EQ(Written(), Header("versionDL").Long(0x1002a).Short(2).b);

    // Three 2-bit filters packed into one byte, lowest first.
    vxGetServersMsg request;
    request.game = "vxmod";
    request.filterPassword = 1;
    request.filterPlayers = 2;
    request.filterGameType = 3;
    ASSERT_TRUE(Connectionless_WriteGetServers(msg, request));
    // The filters 1, 2 and 3 give 1 + 8 + 48 = 57. Reading back, bits 2 and 3 of 57 give 2 and
    // bits 4 and 5 give 3; the distinct values would expose swapped fields.
    EXPECT_EQ(Written(), Header("getServers").Long(0x1002a).String("vxmod").Byte(1 | (2 << 2) | (3 << 4)).b);
    ReadName();
    vxGetServersMsg readRequest;
    ASSERT_TRUE(Connectionless_ReadGetServers(msg, readRequest));
    EXPECT_EQ(readRequest.filterPlayers, 2);
    EXPECT_EQ(readRequest.filterGameType, 3);

    // Zeroes every address, so the ip bytes not set below are the zeros in the expected layout.
    vxNetAdr servers[2] = {};
    servers[0].ip[0] = 10;
    servers[0].ip[3] = 7;
    servers[0].port = 27666;
    servers[1].ip[0] = 192;
    servers[1].port = 27667;
    ASSERT_TRUE(Connectionless_WriteServers(msg, servers, 2));
    // Each server takes six bytes: four for the ip and a short for the port, where 27666 becomes
    // 12 6c. There is neither a count nor a closing mark, so the size of the message alone tells
    // how many follow.
    EXPECT_EQ(Written(), Header("servers")
                             .Byte(10)
                             .Byte(0)
                             .Byte(0)
                             .Byte(7)
                             .Short(27666)
                             .Byte(192)
                             .Byte(0)
                             .Byte(0)
                             .Byte(0)
                             .Short(27667)
                             .b);
    // A partial address at the end is left out.
    msg.WriteByte(1);
    // Thirteen bytes now follow the name: two addresses of six and one left over, which must not
    // turn into a third server.
    ReadName();
    vxList<vxNetAdr> readServers;
    ASSERT_TRUE(Connectionless_ReadServers(msg, readServers));
    ASSERT_EQ(readServers.Num(), 2);
    EXPECT_EQ(readServers[1].port, 27667);
    EXPECT_EQ(readServers[0].ip[3], 7);

    vxVersionCheckMsg check;
    check.version = "vorn3 1.0";
    check.guid = "ABCDE";
    ASSERT_TRUE(Connectionless_WriteVersionCheck(msg, check));
    EXPECT_EQ(Written(), Header("versionCheck").Long(0x1002a).String("vorn3 1.0").String("ABCDE").b);

    vxNewVersionMsg version;
    version.message = "new";
    version.directDownload = true;
    version.url = "http://127.0.0.1/u";
    version.fileType = 1;
    version.fallbackUrl = "http://127.0.0.1/f";
    ASSERT_TRUE(Connectionless_WriteNewVersion(msg, version));
    EXPECT_EQ(
        Written(),
        Header("newVersion").String("new").Byte(1).String("http://127.0.0.1/u").Byte(1).String("http://127.0.0.1/f").b);
    ReadName();
    vxNewVersionMsg readVersion;
    ASSERT_TRUE(Connectionless_ReadNewVersion(msg, readVersion));
    EXPECT_TRUE(readVersion.directDownload);
    // The fallback address is the last field, so it matches only if the fields before it were read
    // at their right lengths.
    EXPECT_STREQ(readVersion.fallbackUrl.c_str(), "http://127.0.0.1/f");
}

TEST_F(ConnectionlessTest, ReadersRefuseMessagesThatRunOffTheEnd) {
    vxConnectResponseMsg response;
    response.clientNum = 3;
    response.serverInfo.Set("si_map", "two_rooms");
    ASSERT_TRUE(Connectionless_WriteConnectResponse(msg, response));
    // Taken before any cut, because Truncate changes what GetSize returns.
    const int whole = msg.GetSize();
    ReadName();
    vxConnectResponseMsg read;
    ASSERT_TRUE(Connectionless_ReadConnectResponse(msg, read));
    EXPECT_EQ(read.clientNum, 3);
    EXPECT_STREQ(read.serverInfo.GetString("si_map"), "two_rooms");
    // Every cut inside the fields is refused; the name's own end is 18 bytes in.
    for (int size = 18; size < whole; size++) {
        // The first round leaves the name and no fields at all; the last one drops only the final
        // byte.
        Truncate(size);
        EXPECT_FALSE(Connectionless_ReadConnectResponse(msg, read)) << size;
    }

    vxInfoResponseMsg info;
    info.numClients = 1;
    info.clients[0] = {0, 10, 20, "Player"};
    ASSERT_TRUE(Connectionless_WriteInfoResponse(msg, info));
    // Without the closing long the list is whole; one byte less and it is not.
    const int listEnd = msg.GetSize() - 4;
    // The name ends at 2 + 12 + 1 = 15 bytes. The last size tried is one below listEnd, which
    // takes away the byte that closes the client list.
    for (int size = 15; size < listEnd; size++) {
        Truncate(size);
        vxInfoResponseMsg readInfo;
        EXPECT_FALSE(Connectionless_ReadInfoResponse(msg, readInfo)) << size;
    }
    // Exactly the closing long is missing now, and the reader must still accept the message, so it
    // may not insist on that long.
    Truncate(listEnd);
    vxInfoResponseMsg readInfo;
    EXPECT_TRUE(Connectionless_ReadInfoResponse(msg, readInfo));

    // Starts a message that holds only the short 5 where the -1 of every header belongs.
    // Connectionless_ReadName is called directly because the fixture's ReadName expects success.
    msg.BeginWriting();
    msg.WriteShort(5);
    char name[MAX_CONNECTIONLESS_NAME];
    EXPECT_FALSE(Connectionless_ReadName(msg, name));
}

TEST_F(ConnectionlessTest, AnOverflowIsReportedInsteadOfAnError) {
    uint8_t small[48];
    vxBitMsg tiny;
    tiny.Init(small, sizeof(small));
    // The message needs 7 bytes for the header, 9 for the password and 41 for the command, 57 in
    // all against a buffer of 48. The writer has to return false.
    EXPECT_FALSE(Connectionless_WriteRcon(tiny, "password", "a command of forty characters, no fewer."));
    // Needs 7 + 9 + 7 = 23 bytes. It goes into the same message that has just overflowed, so the
    // writer must also clear the overflow when it starts over.
    EXPECT_TRUE(Connectionless_WriteRcon(tiny, "password", "status"));
    // Running out of room is reported through the return value alone; SetUp emptied this list, so
    // an entry here would come from this test.
    EXPECT_TRUE(testCommon.errors.empty());
}

// Writes one of each message as the connectionless fuzz target's seeds when VX_NET_SEED_DIR
// names a folder; otherwise checks only that each was written.
TEST_F(ConnectionlessTest, WrittenMessagesServeAsFuzzSeeds) {
    // Holds copies, since every message is written over the one before it in buffer.
    std::vector<bytes_t> seeds;
    vxConnectMsg connect;
    connect.guid = "ABCDEFGHIJK";
    connect.password = "secret";
    ASSERT_TRUE(Connectionless_WriteConnect(msg, connect));
    seeds.push_back(Written());
    vxInfoResponseMsg info;
    info.serverInfo.Set("si_map", "two_rooms");
    info.numClients = 1;
    info.clients[0] = {1, 20, 16000, "Player"};
    ASSERT_TRUE(Connectionless_WriteInfoResponse(msg, info));
    seeds.push_back(Written());
    vxDownloadInfoMsg download;
    download.type = SERVER_DL_LIST;
    vxDownloadEntry entry;
    entry.type = SERVER_PAK_YES;
    entry.name = "a.pk4";
    entry.url = "http://127.0.0.1/a.pk4";
    download.entries.Append(entry);
    ASSERT_TRUE(Connectionless_WriteDownloadInfo(msg, download));
    seeds.push_back(Written());
    vxPrintMsg print = {SERVER_PRINT_GAMEDENY, 1, "#str_04843"};
    ASSERT_TRUE(Connectionless_WritePrint(msg, print));
    seeds.push_back(Written());
    const int checksums[] = {1, 2, 3};
    ASSERT_TRUE(Connectionless_WritePureServer(msg, checksums, 3));
    seeds.push_back(Written());
    // Looked up only after all the writes, so the assertions above run whether or not a folder is
    // given.
    const char* folder = getenv("VX_NET_SEED_DIR");
    if (!folder) {
        return;
    }
    // Files are named message0 to message4 in the order the seeds were added: connect, info
    // response, download info, print, pure server. Inserting a seed in the middle renumbers the
    // ones after it.
    for (size_t i = 0; i < seeds.size(); i++) {
        // Binary mode keeps a byte such as 0a from being expanded on platforms that translate line
        // ends. The stream creates or replaces the file but not the folder, which has to exist
        // already.
        std::ofstream out(std::string(folder) + "/message" + std::to_string(i), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seeds[i].data()), seeds[i].size());
    }
}

}  // namespace
