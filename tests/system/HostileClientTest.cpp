// A live dedicated server against one admitted client that lies, while an engine client plays on
// through a relay. The hostile client is written here over a UDP socket: it connects with the
// declarations' checksum the engine client sent, enters the game and then sends, a row each,
// user commands whose newest frame is at the ends of the int range or far ahead, a pure list
// while in the game, a stale game-init identifier and the right one again, mutated copies of its
// own datagrams, a replay from another port and a print with control characters. After each row
// the server still answers "getInfo" and the engine client's snapshots keep coming; at the end
// the server has spawned no player twice and printed no control character. A server whose player
// cannot spawn drops each client that enters, with the game's error, and runs on.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/lib/BitMsg.h"
#include "session/AsyncNetwork.h"
#include "session/AsyncServer.h"
#include "session/Connectionless.h"
#include "session/MsgChannel.h"
#include "tests/support/DedicatedServer.h"
#include "tests/support/EngineProcess.h"
#include "tests/support/MemoryPort.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UdpFaultProxy.h"

namespace {

const int RUN_LIMIT_MSEC = vxLongRunMilliseconds;
const int HOSTILE_ID = 4321;
int hostileServerPort = 0;

int Milliseconds() {
    static const auto start = std::chrono::steady_clock::now();
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// A UDP socket of 127.0.0.1 on a port of its own, talking to the server.
class vxUdpSocket {
public:
    explicit vxUdpSocket(int serverPort) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof(local));
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(static_cast<uint16_t>(serverPort));
    }
    ~vxUdpSocket() { close(fd); }
    vxUdpSocket(const vxUdpSocket&) = delete;
    vxUdpSocket& operator=(const vxUdpSocket&) = delete;

    void Send(const void* data, size_t size) {
        sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&server), sizeof(server));
    }
    void Send(const std::string& bytes) { Send(bytes.data(), bytes.size()); }
    // One datagram within the time, empty when none came.
    std::string Receive(int milliseconds) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, milliseconds) <= 0) {
            return "";
        }
        char buffer[16384];
        const ssize_t size = recv(fd, buffer, sizeof(buffer), 0);
        return size > 0 ? std::string(buffer, static_cast<size_t>(size)) : "";
    }

private:
    int fd;
    sockaddr_in server{};
};

std::string Connectionless(void (*write)(vxBitMsg&, const void*), const void* fields) {
    uint8_t buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    write(msg, fields);
    return std::string(reinterpret_cast<const char*>(msg.GetReadData()), static_cast<size_t>(msg.GetSize()));
}

// The connectionless message's name and a reader positioned after it.
std::string NameOf(const std::string& datagram, vxBitMsg& msg, std::vector<uint8_t>& storage) {
    storage.assign(datagram.begin(), datagram.end());
    storage.resize(MAX_MESSAGE_SIZE);
    msg.Init(storage.data(), MAX_MESSAGE_SIZE);
    msg.SetSize(static_cast<int>(datagram.size()));
    char name[MAX_CONNECTIONLESS_NAME];
    return Connectionless_ReadName(msg, name) ? name : "";
}

// The hostile client: a channel whose datagrams go out through a capturing port, so every one
// it sent can be sent again, changed or from elsewhere.
class vxHostileClient {
public:
    explicit vxHostileClient(int serverPort)
        : socket(serverPort), serverAdr(vxMemoryPort::LoopbackAddress(serverPort)), outbox(1) {
        outbox.capture = true;
    }

    // Challenge and connect with the checksum; false, with the reason, when no slot was given.
    bool Connect(int checksum, std::string& reason) {
        socket.Send(
            Connectionless([](vxBitMsg& m, const void*) { Connectionless_WriteChallenge(m, HOSTILE_ID); }, nullptr));
        vxBitMsg msg;
        std::vector<uint8_t> storage;
        vxChallengeResponseMsg challenge;
        if (NameOf(socket.Receive(vxScaledMilliseconds(5000)), msg, storage) != "challengeResponse" ||
            !Connectionless_ReadChallengeResponse(msg, challenge)) {
            reason = "no challenge response";
            return false;
        }
        vxConnectMsg connect;
        connect.checksum = checksum;
        connect.challenge = challenge.challenge;
        connect.clientId = HOSTILE_ID;
        connect.maxRate = 16000;
        connect.guid = "HOSTILE";
        socket.Send(Connectionless(
            [](vxBitMsg& m, const void* c) { Connectionless_WriteConnect(m, *static_cast<const vxConnectMsg*>(c)); },
            &connect));
        const int until = Milliseconds() + vxScaledMilliseconds(5000);
        while (Milliseconds() < until) {
            const std::string answer = NameOf(socket.Receive(200), msg, storage);
            vxConnectResponseMsg response;
            if (answer == "connectResponse" && Connectionless_ReadConnectResponse(msg, response)) {
                gameInitId = response.gameInitId;
                slot = response.clientNum;
                channel.Init(serverAdr, HOSTILE_ID);
                return true;
            }
            if (answer == "print") {
                vxPrintMsg print;
                Connectionless_ReadPrint(msg, print);
                reason = print.text.c_str();
                return false;
            }
        }
        reason = "no connect response";
        return false;
    }

    // Takes the server's datagrams through the channel for the time; the count taken.
    int Pump(int milliseconds) {
        int taken = 0;
        const int until = Milliseconds() + milliseconds;
        for (int left = milliseconds; left > 0; left = until - Milliseconds()) {
            const std::string datagram = socket.Receive(left);
            if (datagram.size() < 4 || (datagram[0] == '\xff' && datagram[1] == '\xff')) {
                continue;
            }
            std::vector<uint8_t> storage(datagram.begin(), datagram.end());
            storage.resize(MAX_MESSAGE_SIZE);
            vxBitMsg msg;
            msg.Init(storage.data(), MAX_MESSAGE_SIZE);
            msg.SetSize(static_cast<int>(datagram.size()));
            msg.BeginReading();
            msg.ReadShort();
            int sequence = 0;
            if (!channel.Process(serverAdr, Milliseconds(), msg, sequence)) {
                continue;
            }
            taken++;
            uint8_t reliable[MAX_MESSAGE_SIZE];
            vxBitMsg reliableMsg;
            reliableMsg.Init(reliable, sizeof(reliable));
            while (channel.GetReliableMessage(reliableMsg)) {
                if (reliableMsg.ReadByte() == SERVER_RELIABLE_MESSAGE_DISCONNECT && reliableMsg.ReadLong() == slot) {
                    char text[MAX_STRING_CHARS];
                    reliableMsg.ReadString(text, sizeof(text));
                    droppedReason = text;
                }
            }
        }
        return taken;
    }

    // An unreliable message: its header with the game-init identifier, then the bytes.
    void SendUnreliable(int id, const std::vector<uint8_t>& rest = {}, int gameInit = -1) {
        std::vector<uint8_t> data(MAX_MESSAGE_SIZE);
        vxBitMsg msg;
        msg.Init(data.data(), MAX_MESSAGE_SIZE);
        msg.WriteLong(channel.GetIncomingSequence());
        msg.WriteLong(gameInit == -1 ? gameInitId : gameInit);
        msg.WriteLong(0);
        msg.WriteByte(id);
        msg.WriteData(rest.data(), static_cast<int>(rest.size()));
        channel.SendMessage(outbox, Milliseconds(), msg);
        while (channel.UnsentFragmentsLeft()) {
            channel.SendNextFragment(outbox, Milliseconds());
        }
        Flush();
    }

    void SendReliable(const std::vector<uint8_t>& bytes) {
        std::vector<uint8_t> data(bytes);
        data.resize(MAX_MESSAGE_SIZE);
        vxBitMsg msg;
        msg.Init(data.data(), MAX_MESSAGE_SIZE);
        msg.SetSize(static_cast<int>(bytes.size()));
        channel.SendReliableMessage(msg);
        SendUnreliable(CLIENT_UNRELIABLE_MESSAGE_EMPTY);
    }

    // User commands ending at the frame, from the prediction field on.
    static std::vector<uint8_t> UserCmds(int newest, int count) {
        std::vector<uint8_t> data(256);
        vxBitMsg msg;
        msg.Init(data.data(), static_cast<int>(data.size()));
        msg.WriteShort(0);
        msg.WriteLong(newest);
        msg.WriteByte(count);
        vxUsercmd cmds[4] = {};
        const vxUsercmd* base = nullptr;
        for (int i = 0; i < count; i++) {
            cmds[i].forwardMove = 100;
            vxAsyncNetwork::WriteUserCmdDelta(msg, cmds[i], base);
            base = &cmds[i];
        }
        data.resize(msg.GetSize());
        return data;
    }

    // Keeps the slot in the game for the time: an empty message every 50 ms, the server's taken.
    int Play(int milliseconds) {
        int taken = 0;
        for (int spent = 0; spent < milliseconds; spent += 50) {
            SendUnreliable(CLIENT_UNRELIABLE_MESSAGE_EMPTY);
            taken += Pump(50);
        }
        return taken;
    }

    const std::vector<std::vector<uint8_t>>& Sent() const { return outbox.captured; }
    void SendRaw(const std::vector<uint8_t>& datagram) { socket.Send(datagram.data(), datagram.size()); }
    int gameInitId = 0;
    int slot = -1;
    // The reason of the server's drop of this client, once it came.
    std::string droppedReason;

private:
    void Flush() {
        for (; flushed < outbox.captured.size(); flushed++) {
            socket.Send(outbox.captured[flushed].data(), outbox.captured[flushed].size());
        }
    }

    vxUdpSocket socket;
    vxNetAdr serverAdr;
    vxMemoryPort outbox;
    vxMsgChannel channel;
    size_t flushed = 0;
};

bool AnswersInfo(int serverPort) {
    vxUdpSocket query(serverPort);
    for (int attempt = 0; attempt < 10; attempt++) {
        query.Send(std::string("\xff\xffgetInfo", 9) + '\0' + std::string("\x07\x00\x00\x00", 4));
        const std::string answer = query.Receive(vxScaledMilliseconds(500));
        if (answer.compare(0, 15, std::string("\xff\xffinfoResponse", 14) + '\0') == 0) {
            return true;
        }
    }
    return false;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        count++;
    }
    return count;
}

// A dedicated server of the shipped map on port, not pure, with a remote console to quit it by.
bool StartServer(vxEngineProcess& server, const vxTempFolder& folder, int port) {
    if (!server.Start(DedicatedServerArguments(folder, port, "server_",
                                               {{"si_pure", "0"}, {"net_serverRemoteConsolePassword", "Hostile"}}))) {
        return false;
    }
    return server.WaitForOutput("Server spawned on port " + std::to_string(port) + ".", RUN_LIMIT_MSEC);
}

// An engine client joining the server on port, its folders beside the server's.
std::vector<std::string> PlayerArguments(const vxTempFolder& folder, int port) {
    return {"+set",
            "fs_basepath",
            VX_SOURCE_DIR,
            "+set",
            "fs_configpath",
            folder / "player_config",
            "+set",
            "fs_savepath",
            folder / "player_save",
            "+set",
            "net_ip",
            "127.0.0.1",
            "+set",
            "com_journal",
            "0",
            "+connect",
            "localhost:" + std::to_string(port)};
}

// Quits the server through its remote console; its run.
vxEngineRun QuitServer(vxEngineProcess& server, int port) {
    vxUdpSocket console(port);
    console.Send(std::string("\xff\xffrcon", 6) + '\0' + "Hostile" + '\0' + "quit" + '\0');
    return server.Wait();
}

TEST(HostileClientTest, ALiveServerOutlastsAClientThatLiesWhileAnotherPlays) {
    vxTempFolder folder{"vx_hostile"};
    ASSERT_TRUE(folder.Created());
    const int port = FreeUdpPort();
    ASSERT_NE(port, 0);
    vxEngineOptions options = NetworkEngineOptions(folder);
    options.timeoutMilliseconds = RUN_LIMIT_MSEC;
    vxEngineProcess server(options);
    ASSERT_TRUE(StartServer(server, folder, port)) << server.Output();

    // The engine client plays through a relay without faults, which keeps its connect message.
    vxUdpFaultProxy relay(port, vxUdpFaults{1, 0, 0, 0});
    relay.CaptureFirstUp(std::string("\xff\xff", 2) + "connect" + '\0');
    ASSERT_TRUE(relay.Start());
    vxEngineProcess player(options);
    ASSERT_TRUE(player.Start(PlayerArguments(folder, relay.Port())));
    ASSERT_TRUE(server.WaitForOutput("SpawnPlayer: 0", RUN_LIMIT_MSEC)) << server.Output() << player.Output();

    vxBitMsg msg;
    std::vector<uint8_t> storage;
    vxConnectMsg sent;
    ASSERT_EQ(NameOf(relay.CapturedUp(), msg, storage), "connect");
    ASSERT_TRUE(Connectionless_ReadConnect(msg, sent));

    vxHostileClient hostile(port);
    std::string reason;
    ASSERT_TRUE(hostile.Connect(sent.checksum, reason)) << reason << "\n" << server.Output();
    hostile.Play(300);
    ASSERT_TRUE(server.WaitForOutput("SpawnPlayer: 1", RUN_LIMIT_MSEC)) << server.Output();

    struct vxRow {
        const char* what;
        void (*send)(vxHostileClient& client);
    };
    const vxRow rows[] = {
        {"user commands up to frame 0x7fffffff",
         [](vxHostileClient& c) {
             c.SendUnreliable(CLIENT_UNRELIABLE_MESSAGE_USERCMD, vxHostileClient::UserCmds(INT_MAX, 1));
         }},
        {"user commands from INT_MIN",
         [](vxHostileClient& c) {
             c.SendUnreliable(CLIENT_UNRELIABLE_MESSAGE_USERCMD, vxHostileClient::UserCmds(INT_MIN, 2));
         }},
        {"user commands far ahead of the server",
         [](vxHostileClient& c) {
             c.SendUnreliable(CLIENT_UNRELIABLE_MESSAGE_USERCMD, vxHostileClient::UserCmds(1 << 30, 3));
         }},
        {"pings of INT_MIN and INT_MAX",
         [](vxHostileClient& c) {
             // The server takes its clock less this as the round trip: at the ends of the range
             // the subtraction overflowed (the sanitizer server ended).
             for (const int echoed : {INT_MIN, INT_MAX}) {
                 const uint32_t bits = static_cast<uint32_t>(echoed);
                 c.SendUnreliable(CLIENT_UNRELIABLE_MESSAGE_PINGRESPONSE,
                                  {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                   static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)});
             }
         }},
        {"a reliable pure list while in the game",
         [](vxHostileClient& c) {
             std::vector<uint8_t> pure = {CLIENT_RELIABLE_MESSAGE_PURE};
             for (int shift = 0; shift < 32; shift += 8) {
                 pure.push_back(static_cast<uint8_t>((static_cast<unsigned>(c.gameInitId) >> shift) & 255));
             }
             pure.insert(pure.end(), {0, 0, 0, 0});
             c.SendReliable(pure);
         }},
        {"a stale game-init identifier, then the right one",
         [](vxHostileClient& c) {
             c.SendUnreliable(CLIENT_UNRELIABLE_MESSAGE_EMPTY, {}, c.gameInitId ^ 0x40);
             c.Pump(100);
         }},
        {"mutated copies of its own datagrams",
         [](vxHostileClient& c) {
             // The identifier and sequence are kept: a copy the channel took as new would end
             // this client's own channel, not test the server.
             const std::vector<std::vector<uint8_t>> sent = c.Sent();
             uint32_t seed = 7;
             for (size_t i = sent.size() > 20 ? sent.size() - 20 : 0; i < sent.size(); i++) {
                 for (int copy = 0; copy < 4 && sent[i].size() > 6; copy++) {
                     std::vector<uint8_t> datagram = sent[i];
                     seed = seed * 1664525u + 1013904223u;
                     datagram[6 + (seed >> 8) % (datagram.size() - 6)] ^= static_cast<uint8_t>(1 + (seed >> 24) % 255);
                     if (copy == 3) {
                         datagram.resize(datagram.size() / 2);
                     }
                     c.SendRaw(datagram);
                 }
             }
         }},
        {"a replay of each datagram from another port",
         [](vxHostileClient& c) {
             // A steady replayer: each datagram the client sends comes again from elsewhere at once.
             vxUdpSocket other(hostileServerPort);
             int taken = 0;
             for (int i = 0; i < 12; i++) {
                 c.SendUnreliable(CLIENT_UNRELIABLE_MESSAGE_EMPTY);
                 other.Send(c.Sent().back().data(), c.Sent().back().size());
                 taken += c.Pump(50);
             }
             EXPECT_GT(taken, 0) << "the replayer took the slot's packets";
         }},
        {"a print with control characters",
         [](vxHostileClient& c) {
             const std::string text = "\x1b[2J\x1b[31mhostile\a\r print";
             std::vector<uint8_t> print = {CLIENT_RELIABLE_MESSAGE_PRINT};
             print.insert(print.end(), text.begin(), text.end());
             print.push_back(0);
             c.SendReliable(print);
         }},
    };
    hostileServerPort = port;
    for (const vxRow& row : rows) {
        SCOPED_TRACE(row.what);
        const int before = relay.FromServer();
        row.send(hostile);
        const int taken = hostile.Play(600);
        EXPECT_TRUE(AnswersInfo(port)) << "no info answer\n" << server.Output();
        // The hostile client's slot stays where it is: the server's packets still come here.
        EXPECT_GT(taken, 0);
        EXPECT_GT(relay.FromServer(), before + 5) << "the engine client's snapshots stopped";
    }

    // The last row's print: the server's output up to it has been read.
    EXPECT_TRUE(server.WaitForOutput("[2J[31mhostile print", 10000)) << server.Output();
    const std::string& output = server.Output();
    EXPECT_EQ(output.find("is not a free entity number"), std::string::npos) << output;
    EXPECT_EQ(output.find("Failed to spawn player"), std::string::npos) << output;
    EXPECT_EQ(output.find("timed out"), std::string::npos) << output;
    EXPECT_EQ(output.find('\x1b'), std::string::npos);
    EXPECT_EQ(output.find('\a'), std::string::npos);
    // The hostile client entered three times (once, after the reload and after the stale
    // identifier), each after its last player went; the engine client once.
    EXPECT_EQ(Count(output, "SpawnPlayer: 0"), 1u);
    EXPECT_EQ(Count(output, "SpawnPlayer: 1"), 3u);

    // Command frames that stay outside the server's for seconds: the client is told why and
    // dropped, while the engine client's snapshots keep coming.
    const int before = relay.FromServer();
    for (int spent = 0; spent < vxScaledMilliseconds(8000) && hostile.droppedReason.empty(); spent += 50) {
        hostile.SendUnreliable(CLIENT_UNRELIABLE_MESSAGE_USERCMD, vxHostileClient::UserCmds(1 << 30, 1));
        hostile.Pump(50);
    }
    EXPECT_EQ(hostile.droppedReason, "was dropped: its game frames fell too far from the server's");
    EXPECT_TRUE(server.WaitForOutput("client 1 was dropped: its game frames fell too far from the server's", 10000))
        << server.Output();
    EXPECT_GT(relay.FromServer(), before + 5) << "the engine client's snapshots stopped";

    kill(player.Pid(), SIGTERM);
    player.Wait();
    const vxEngineRun run = QuitServer(server, port);
    EXPECT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

// Writes the shipped player definitions into a save folder's game folder, which is searched before
// the shipped one, with the multiplayer player made of a class that is no player: its spawn is
// the game's error.
bool WritePlayerThatCannotSpawn(const std::string& saveFolder) {
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/base/def/player.def");
    std::stringstream text;
    text << in.rdbuf();
    std::string defs = text.str();
    const std::string player = "entityDef player_vornmarine_mp\n{\n";
    const size_t at = defs.find(player);
    if (!in || at == std::string::npos) {
        return false;
    }
    defs.insert(at + player.size(), "\t\"spawnclass\"\t\"vxStaticEntity\"\n");
    std::error_code error;
    std::filesystem::create_directories(saveFolder + "/base/def", error);
    std::ofstream out(saveFolder + "/base/def/player.def");
    out << defs;
    return !error && out.good();
}

// The live path of a game error on a client's messages: the client entering the game fails to
// spawn; the dedicated server drops it with the error and goes on answering, where it used to
// end its process.
TEST(HostileClientTest, AClientWhosePlayerCannotSpawnIsDroppedAndTheServerRunsOn) {
    vxTempFolder folder{"vx_spawnfail"};
    ASSERT_TRUE(folder.Created());
    ASSERT_TRUE(WritePlayerThatCannotSpawn(folder / "server_save"));
    ASSERT_TRUE(WritePlayerThatCannotSpawn(folder / "player_save"));
    const int port = FreeUdpPort();
    ASSERT_NE(port, 0);
    vxEngineOptions options = NetworkEngineOptions(folder);
    options.timeoutMilliseconds = RUN_LIMIT_MSEC;
    vxEngineProcess server(options);
    ASSERT_TRUE(StartServer(server, folder, port)) << server.Output();

    vxEngineProcess player(options);
    ASSERT_TRUE(player.Start(PlayerArguments(folder, port)));
    const std::string error = "server error: 'player_vornmarine_mp' spawned the player as a 'vxStaticEntity'";
    EXPECT_TRUE(server.WaitForOutput("client 0 " + error, RUN_LIMIT_MSEC)) << server.Output();
    // The client shows the reason in a box and leaves its game.
    EXPECT_TRUE(player.WaitForOutput("Game Map Shutdown", RUN_LIMIT_MSEC)) << player.Output();
    EXPECT_TRUE(AnswersInfo(port)) << "no info answer\n" << server.Output();

    kill(player.Pid(), SIGTERM);
    player.Wait();
    const vxEngineRun run = QuitServer(server, port);
    EXPECT_FALSE(run.timedOut) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Sys_Error"), std::string::npos) << run.output;
}

}  // namespace
