// The built engine as a text-console dedicated server on a free port of 127.0.0.1: it spawns,
// starts two_rooms, answers "getInfo" with its server info, runs a remote-console command with
// its password and sends the output back, and "quit" sent that way ends it with exit code 0; it
// opens no sound device.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/DedicatedServer.h"
#include "tests/support/EngineProcess.h"
#include "tests/support/TempFolder.h"

namespace {

class vxUdpQuery {
public:
    explicit vxUdpQuery(int serverPort) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        server.sin_family = AF_INET;
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server.sin_port = htons(static_cast<uint16_t>(serverPort));
    }
    ~vxUdpQuery() { close(fd); }

    // Sends a connectionless message: 16-bit -1, then the given bytes.
    void Send(const std::string& body) {
        std::string datagram = std::string("\xff\xff", 2) + body;
        sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&server), sizeof(server));
    }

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

    // The next datagram of the named connectionless message, skipping others (late answers to
    // repeated queries); empty when none came within the time.
    std::string ReceiveNamed(const std::string& name, int milliseconds) {
        const auto start = std::chrono::steady_clock::now();
        const std::string head = std::string("\xff\xff", 2) + name + '\0';
        for (;;) {
            const auto spent = std::chrono::steady_clock::now() - start;
            const int left =
                milliseconds - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(spent).count());
            if (left <= 0) {
                return "";
            }
            const std::string datagram = Receive(left);
            if (datagram.compare(0, head.size(), head) == 0) {
                return datagram;
            }
        }
    }

    // The map loads before the server answers: "getInfo" asked every half second until an answer
    // comes; empty when none came within the time.
    std::string AskInfo(int milliseconds) {
        std::string info;
        const auto start = std::chrono::steady_clock::now();
        while (info.empty() && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(milliseconds)) {
            Send(std::string("getInfo") + '\0' + std::string("\x07\x00\x00\x00", 4));
            info = Receive(500);
        }
        return info;
    }

private:
    int fd;
    sockaddr_in server{};
};

std::string Rcon(const std::string& password, const std::string& command) {
    return std::string("rcon") + '\0' + password + '\0' + command + '\0';
}

TEST(DedicatedServerTest, SpawnsAnswersInfoRunsRemoteCommandsAndQuits) {
    vxTempFolder folder{"vx_dedicated"};
    ASSERT_TRUE(folder.Created());
    const int port = FreeUdpPort();
    ASSERT_NE(port, 0);
    const vxEngineOptions options = NetworkEngineOptions(folder);
    const int limit = options.timeoutMilliseconds;
    vxEngineProcess engine(options);
    ASSERT_TRUE(
        engine.Start(DedicatedServerArguments(folder, port, "", {{"net_serverRemoteConsolePassword", "Secret"}})));
    const std::string spawned = "Server spawned on port " + std::to_string(port) + ".";
    ASSERT_TRUE(engine.WaitForOutput(spawned, limit)) << engine.Output();

    vxUdpQuery query(port);
    const std::string info = query.AskInfo(limit);
    ASSERT_FALSE(info.empty()) << "no infoResponse before the time limit\n" << engine.Output();
    EXPECT_EQ(info.compare(2, 13, std::string("infoResponse") + '\0'), 0);
    EXPECT_NE(info.find(std::string("si_map") + '\0' + "two_rooms" + '\0'), std::string::npos);

    query.Send(Rcon("secret", "echo remote hello"));
    const std::string output = query.ReceiveNamed("print", limit);
    EXPECT_NE(output.find("remote hello"), std::string::npos) << output;

    query.Send(Rcon("secret", "quit"));
    const vxEngineRun run = engine.Wait();
    EXPECT_FALSE(run.timedOut) << "the time limit ended the server\n" << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("rcon from localhost:"), std::string::npos);
    // No sound device: its mixer would keep an idle server busy.
    EXPECT_NE(run.output.find("Sound disabled with s_noSound 1"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Setup OpenAL device"), std::string::npos) << run.output;
    // Nor a window, whose grab the loading screen would hand over.
    EXPECT_EQ(run.output.find("called without window"), std::string::npos) << run.output;
}

// A second engine asks the running server with "serverInfo": the answer's info and its numbered
// line print, and a query outside a scan lists nothing.
TEST(DedicatedServerTest, AClientEngineQueriesTheServersInfo) {
    vxTempFolder folder{"vx_dedicated_query"};
    ASSERT_TRUE(folder.Created());
    const int port = FreeUdpPort();
    ASSERT_NE(port, 0);
    const vxEngineOptions options = NetworkEngineOptions(folder);
    const int limit = options.timeoutMilliseconds;
    vxEngineProcess server(options);
    ASSERT_TRUE(server.Start(DedicatedServerArguments(folder, port, "", {{"si_name", "Query Test"}})));
    ASSERT_TRUE(server.WaitForOutput("Server spawned on port " + std::to_string(port) + ".", limit)) << server.Output();
    vxUdpQuery query(port);
    const std::string info = query.AskInfo(limit);
    ASSERT_FALSE(info.empty()) << server.Output();

    const std::string address = "localhost:" + std::to_string(port);
    vxEngineProcess client(options);
    ASSERT_TRUE(client.Start({"+set", "fs_basepath", VX_SOURCE_DIR, "+set", "fs_configpath", folder / "client", "+set",
                              "fs_savepath", folder / "client", "+set", "net_ip", "127.0.0.1", "+serverInfo", address,
                              "+wait", "60", "+listServers", "+quit"}));
    const vxEngineRun run = client.Wait();
    EXPECT_FALSE(run.timedOut) << run.output;
    EXPECT_NE(run.output.find("server IP = " + address), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("0: server " + address + " - protocol 1.42 - Query Test\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("  0: Query Test"), std::string::npos) << run.output;
    // The client's any-port socket says the port it got.
    EXPECT_NE(run.output.find("Opening IP socket: 127.0.0.1:"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Opening IP socket: 127.0.0.1:-1"), std::string::npos) << run.output;
}

// A dedicated server whose port someone else holds has nobody to serve: it exits with the error
// instead of running without a port.
TEST(DedicatedServerTest, AServerWhosePortIsTakenExitsWithTheError) {
    vxTempFolder folder{"vx_dedicated_taken"};
    ASSERT_TRUE(folder.Created());
    const int holder = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(addr);
    ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&addr), &length), 0);
    const int port = ntohs(addr.sin_port);
    vxEngineProcess server(NetworkEngineOptions(folder));
    ASSERT_TRUE(server.Start(DedicatedServerArguments(folder, port, "", {})));
    const vxEngineRun run = server.Wait();
    close(holder);
    EXPECT_FALSE(run.timedOut) << "the server ran on without its port\n" << run.output;
    EXPECT_NE(run.exitCode, 0) << run.output;
    const std::string error = "Unable to open server on port " + std::to_string(port) + " (net_port)";
    EXPECT_NE(run.output.find("Sys_Error: " + error), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(error + "\n"), run.output.find("shutting down: " + error) + 15) << run.output;
    EXPECT_EQ(run.output.find("Server spawned"), std::string::npos) << run.output;
}

}  // namespace
