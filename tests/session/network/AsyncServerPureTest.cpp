// The server's pure checks and download offers over the harness: the lists a client may send
// during the handshake, the reliable pure reply after a new game, and the game's offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/session/network/NetHarness.h"

namespace {

// A file system with a pure list and archives of known sizes by checksum.
class vxPureFiles : public vxServerFiles {
public:
    // Order counts: the list goes to the server as it stands here, and a client that sends the
    // same checksums in another order is refused.
    std::vector<int> pure;
    std::vector<std::pair<int, std::string>> archives;  // checksum, name; size = 1000 + index
    void GetPureServerChecksums(int checksums[MAX_PURE_PAKS]) override {
        for (size_t i = 0; i < pure.size(); i++) {
            checksums[i] = pure[i];
        }
        // The 0 closes the list and needs a slot of its own, so pure must stay shorter than
        // MAX_PURE_PAKS. A checksum of 0 would end the list early.
        checksums[pure.size()] = 0;
    }
    int ValidateDownloadPak(int checksum, char path[MAX_OSPATH]) override {
        for (size_t i = 0; i < archives.size(); i++) {
            if (archives[i].first == checksum) {
                vxStr::Copynz(path, archives[i].second.c_str(), MAX_OSPATH);
                // The size carries the index, so a test can tell which archive an answer was built
                // from: the second one gives 1001.
                return 1000 + static_cast<int>(i);
            }
        }
        return 0;
    }
};

// A game that keeps the archive lists it is asked about and answers with a fixed reply, which a
// test sets before the request.
class vxDownloadGame : public vxServerGame {
public:
    bool offers = true;
    std::string reply;
    std::vector<std::string> lists;
    bool HandleDownloadRequest(const char*, const char*, const char* paks, char out[MAX_GAME_COMMAND_TEXT]) override {
        lists.push_back(paks);
        vxStr::Copynz(out, reply.c_str(), MAX_GAME_COMMAND_TEXT);
        return offers;
    }
};

// Runs the harness with si_pure on and three archives in the list. Tests change the list before a
// client connects, because the server's answer is drawn from it.
class AsyncServerPureTest : public vxServerHarness {
protected:
    void SetUp() override {
        vxServerHarness::SetUp();
        sessionLocal.mapSpawnData.serverInfo.Set("si_pure", "1");
        pureFiles.pure = {0x1111, 0x2222, 0x3333};
    }
    void TearDown() override {
        sessionLocal.mapSpawnData.serverInfo.Set("si_pure", "0");
        vxServerHarness::TearDown();
    }

    // Challenge and a first connect: the server answers with its list.
    vxRawClient& PureWaiting() {
        // The number grows with the clients already there, 500 for the first and 501 for the next,
        // so the rows of a table get clients of their own.
        vxRawClient& client = AddClient(500 + static_cast<int>(clientList.size()));
        client.SendChallenge();
        Frame(1);
        // NextConnectionless leaves the message's body in client.msg, ready for the reader below.
        // The checks are EXPECT because an ASSERT cannot return from a function that has a result.
        EXPECT_EQ(client.NextConnectionless(), "challengeResponse");
        vxChallengeResponseMsg response;
        Connectionless_ReadChallengeResponse(client.msg, response);
        client.challenge = response.challenge;
        client.SendConnect();
        Frame(1);
        EXPECT_EQ(client.NextConnectionless(), "pureServer");
        return client;
    }

    // Builds both list messages: challenge, client id, the request number if there is one, the
    // checksums and a closing 0. A pure reply leaves the number at -1, so nothing is written for
    // it.
    void SendList(vxRawClient& client, const char* name, const std::vector<int>& list, int requestNum = -1) {
        std::vector<uint8_t> data(MAX_MESSAGE_SIZE);
        vxBitMsg out;
        out.Init(data.data(), MAX_MESSAGE_SIZE);
        Connectionless_Begin(out, name);
        out.WriteLong(client.challenge);
        out.WriteShort(client.clientId);
        if (requestNum >= 0) {
            out.WriteLong(requestNum);
        }
        for (int checksum : list) {
            out.WriteLong(checksum);
        }
        out.WriteLong(0);
        client.Send(out);
        Frame(1);
    }

    vxPureFiles pureFiles;
    vxDownloadGame downloadGame;
    vxScopedGlobal<vxFileSystem> pureScope{fileSystem, &pureFiles};
    vxScopedGlobal<vxGame> downloadScope{game, &downloadGame};
};

TEST_F(AsyncServerPureTest, TheClientsListAgainstTheServers) {
    std::vector<int> many;
    // The values run from 0x1001 to 0x107f; none may be 0, which would close a list early. In the
    // two long rows the server lists the first 126, and the client sends the same or one more.
    for (int i = 1; i <= 127; i++) {
        many.push_back(0x1000 + i);
    }
    struct vxCase {
        const char* name;
        std::vector<int> server;
        std::vector<int> client;
        const char* refusal;  // "" when it passes
    };
    // The lists are compared place by place: with 0x2222 first the server already misses 0x1111,
    // although it comes second. The 127 row gets a message of its own and not the one about an
    // extra pak.
    const vxCase cases[] = {
        {"equal", {0x1111, 0x2222, 0x3333}, {0x1111, 0x2222, 0x3333}, ""},
        {"another order", {0x1111, 0x2222, 0x3333}, {0x2222, 0x1111, 0x3333}, "pak missing ( 0x1111 )\n"},
        {"one fewer", {0x1111, 0x2222, 0x3333}, {0x1111, 0x2222}, "pak missing ( 0x3333 )\n"},
        {"one more", {0x1111, 0x2222}, {0x1111, 0x2222, 0x4444}, "extra pak file referenced ( 0x4444 )\n"},
        {"126", std::vector<int>(many.begin(), many.begin() + 126), std::vector<int>(many.begin(), many.begin() + 126),
         ""},
        {"127", std::vector<int>(many.begin(), many.begin() + 126), many, "#str_07144"},
    };
    for (const vxCase& c : cases) {
        SCOPED_TRACE(c.name);
        pureFiles.pure = c.server;
        vxRawClient& client = PureWaiting();
        SendList(client, "pureClient", c.client);
        if (c.refusal[0]) {
            ASSERT_EQ(client.NextConnectionless(), "print");
            vxPrintMsg print;
            ASSERT_TRUE(Connectionless_ReadPrint(client.msg, print));
            EXPECT_EQ(print.text.c_str(), std::string(c.refusal));
            // Still waiting: a connect draws the list again.
            client.SendConnect();
            Frame(1);
            EXPECT_EQ(client.NextConnectionless(), "pureServer");
        } else {
            // A list that passes draws no answer; the client learns of it by connecting again,
            // which now goes through.
            EXPECT_EQ(client.NextConnectionless(), "");
            client.SendConnect();
            Frame(1);
            EXPECT_EQ(client.NextConnectionless(), "connectResponse");
        }
    }
}

TEST_F(AsyncServerPureTest, AnEmptyListSkipsTheCheckAndTheListsBytesAreLittleEndian) {
    pureFiles.pure.clear();
    vxRawClient& plain = AddClient(700);
    EXPECT_EQ(Connect(plain), "connectResponse");

    pureFiles.pure = {0x04030201};
    vxRawClient& client = PureWaiting();
    // The name, then 01 02 03 04 and the closing 0.
    const std::vector<uint8_t>& sent = serverPort.captured.back();
    const std::vector<uint8_t> tail(sent.end() - 8, sent.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{1, 2, 3, 4, 0, 0, 0, 0}));
    (void)client;
}

TEST_F(AsyncServerPureTest, TheReliablePureReplyAfterANewGame) {
    pureFiles.pure.clear();
    vxRawClient& client = AddClient(800);
    ASSERT_EQ(Connect(client), "connectResponse");
    // The client connected under an empty list; filling it before the map change is what sends the
    // client into the pure wait of the new game.
    pureFiles.pure = {0x1111, 0x2222};
    server().ExecuteMapChange();
    ASSERT_EQ(server().GetClient(client.slot).clientState, SCS_PUREWAIT);
    auto reply = [&](int gameInitId, const std::vector<int>& list) {
        uint8_t data[256];
        vxBitMsg out;
        out.Init(data, sizeof(data));
        out.WriteByte(CLIENT_RELIABLE_MESSAGE_PURE);
        out.WriteLong(gameInitId);
        for (int checksum : list) {
            out.WriteLong(checksum);
        }
        out.WriteLong(0);
        // The reliable message is only queued here; the empty unreliable one after it makes the
        // packet that takes it along.
        client.channel.SendReliableMessage(out);
        client.SendUnreliable(now, CLIENT_UNRELIABLE_MESSAGE_EMPTY);
        Frame(16);
    };
    // An old game's reply is ignored; the current one with the right list passes.
    reply(server().GetGameInitId() ^ 1, {0x1111, 0x2222});
    // Flipping the lowest bit gives an id that is certain to differ from the current game's, while
    // the list itself is right.
    EXPECT_EQ(server().GetClient(client.slot).clientState, SCS_PUREWAIT);
    reply(server().GetGameInitId(), {0x1111, 0x2222});
    EXPECT_EQ(server().GetClient(client.slot).clientState, SCS_CONNECTED);
    // Outside the wait the client is told to reload.
    reply(server().GetGameInitId(), {0x1111, 0x2222});
    EXPECT_EQ(server().GetClient(client.slot).clientState, SCS_CONNECTED);
    // After another new game a wrong list drops the client with the reason.
    server().ExecuteMapChange();
    testCommon.Reset();
    // The first place holds 0x2222 where the server has 0x1111, so 0x1111 is the one named.
    reply(server().GetGameInitId(), {0x2222});
    EXPECT_EQ(server().GetClient(client.slot).clientState, SCS_ZOMBIE);
    EXPECT_NE(testCommon.printed.find("pak missing ( 0x1111 )"), std::string::npos) << testCommon.printed;
}

TEST_F(AsyncServerPureTest, DownloadRequestsAndTheGamesOffers) {
    pureFiles.archives = {{0xa, "base/a.pk4"}, {0xc, "base/c.pk4"}};
    struct vxCase {
        const char* name;
        bool offers;
        const char* reply;
        bool answered;
        int type;
        std::vector<std::pair<int, std::string>> entries;  // type, name
    };
    // A list reply is matched field by field with what the game was given, the field before the
    // first name included. An entry is offered if it has both an archive and a URL: b has a URL
    // but no archive, and a with an empty URL is refused but keeps its name.
    const vxCase cases[] = {
        {"no downloads", false, "", true, SERVER_DL_NONE, {}},
        {"redirect", true, "1;http://example.invalid/paks", true, SERVER_DL_REDIRECT, {}},
        {"a leading 0", true, "0;1;http://example.invalid/paks", true, SERVER_DL_REDIRECT, {}},
        {"list",
         true,
         "2;;http://x/a.pk4;http://x/b.pk4;http://x/c.pk4",
         true,
         SERVER_DL_LIST,
         {{SERVER_PAK_NO, ""}, {SERVER_PAK_YES, "base/a.pk4"}, {SERVER_PAK_NO, ""}, {SERVER_PAK_YES, "base/c.pk4"}}},
        {"a list with an empty URL",
         true,
         "2;;;;http://x/c.pk4",
         true,
         SERVER_DL_LIST,
         {{SERVER_PAK_NO, ""}, {SERVER_PAK_NO, "base/a.pk4"}, {SERVER_PAK_NO, ""}, {SERVER_PAK_YES, "base/c.pk4"}}},
        {"another type", true, "7;x", false, 0, {}},
        {"a redirect without its URL", true, "1", false, 0, {}},
    };
    for (const vxCase& c : cases) {
        SCOPED_TRACE(c.name);
        downloadGame.offers = c.offers;
        downloadGame.reply = c.reply;
        downloadGame.lists.clear();
        vxRawClient& client = PureWaiting();
        SendList(client, "downloadRequest", {0xa, 0xb, 0xc}, 42);
        ASSERT_EQ(downloadGame.lists.size(), 1u);
        // Each checksum adds a semicolon and its archive's name; 0xb has no archive and adds just
        // the semicolon.
        EXPECT_EQ(downloadGame.lists[0], ";base/a.pk4;;base/c.pk4");
        if (!c.answered) {
            EXPECT_EQ(client.NextConnectionless(), "");
            continue;
        }
        ASSERT_EQ(client.NextConnectionless(), "downloadInfo");
        vxDownloadInfoMsg info;
        ASSERT_TRUE(Connectionless_ReadDownloadInfo(client.msg, info));
        EXPECT_EQ(info.requestNum, 42);
        EXPECT_EQ(info.type, c.type);
        if (c.type == SERVER_DL_REDIRECT) {
            EXPECT_EQ(info.url.c_str(), std::string("http://example.invalid/paks"));
        }
        ASSERT_EQ(info.entries.Num(), static_cast<int>(c.entries.size()));
        for (int i = 0; i < info.entries.Num(); i++) {
            EXPECT_EQ(info.entries[i].type, c.entries[i].first) << i;
            EXPECT_EQ(info.entries[i].name.c_str(), c.entries[i].second) << i;
        }
        if (c.type == SERVER_DL_LIST && info.entries.Num() == 4) {
            EXPECT_EQ(info.entries[3].size, 1001);
        }
    }
    // Outside the pure wait a request draws nothing.
    vxRawClient& late = AddClient(900);
    late.SendChallenge();
    Frame(1);
    late.NextConnectionless();
    vxChallengeResponseMsg response;
    Connectionless_ReadChallengeResponse(late.msg, response);
    // The challenge is a valid one, so what holds the request back is that this client has never
    // sent a connect.
    late.challenge = response.challenge;
    downloadGame.lists.clear();
    SendList(late, "downloadRequest", {0xa}, 1);
    EXPECT_TRUE(downloadGame.lists.empty());
}

TEST_F(AsyncServerPureTest, AnOfferThatDoesNotFitEndsEarlyWithRoomToSpare) {
    // Each name has 5 + 900 + 4 = 909 characters, so forty of them need 36360 bytes, more than one
    // message takes.
    const std::string longName = "base/" + std::string(900, 'n') + ".pk4";
    std::vector<int> wanted;
    for (int i = 0; i < 40; i++) {
        pureFiles.archives.push_back({0x100 + i, longName});
        wanted.push_back(0x100 + i);
    }
    // Type 2 followed by 41 empty fields, one before the first name and one for each of the forty
    // archives. Entries without a URL still carry their name, so they fill the message.
    downloadGame.reply = "2" + std::string(41, ';');
    vxRawClient& client = PureWaiting();
    SendList(client, "downloadRequest", wanted, 3);
    ASSERT_EQ(client.NextConnectionless(), "downloadInfo");
    const std::vector<uint8_t>& sent = serverPort.captured.back();
    EXPECT_LT(static_cast<int>(sent.size()), MAX_MESSAGE_SIZE - 5 + 1);
    // An entry takes a little over 909 bytes; more than 1000 left free would mean that the server
    // stopped while another one still fitted.
    EXPECT_GT(static_cast<int>(sent.size()), MAX_MESSAGE_SIZE - 1000);
    EXPECT_EQ(sent.back(), SERVER_PAK_END);
    vxDownloadInfoMsg info;
    ASSERT_TRUE(Connectionless_ReadDownloadInfo(client.msg, info));
    EXPECT_LT(info.entries.Num(), 41);
    EXPECT_GT(info.entries.Num(), 10);
}

}  // namespace
