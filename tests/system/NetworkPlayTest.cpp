// A network game of two engine processes on 127.0.0.1: a dedicated server on two_rooms and a
// client that plays the client journal (idle while it joins, "w" held, a screenshot, "disconnect",
// "quit"). The client is admitted, reads snapshots and walks; again through a relay that drops,
// duplicates and reorders datagrams both ways; a server stopped for three seconds keeps it; and
// a pure server admits it only with the server's archives.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/DedicatedServer.h"
#include "tests/support/EngineProcess.h"
#include "tests/support/GoldenFrame.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UdpFaultProxy.h"

namespace {

const int RUN_LIMIT_MSEC = vxLongRunMilliseconds;

vxEngineOptions Options(const vxTempFolder& folder) {
    vxEngineOptions options = NetworkEngineOptions(folder);
    options.timeoutMilliseconds = RUN_LIMIT_MSEC;
    return options;
}

// The server lets cheats through: without that a client resets every cheat-protected variable
// when it enters, "g_showviewpos" among them, and would print no view.
std::vector<std::string> ServerArguments(const vxTempFolder& folder, int port) {
    return DedicatedServerArguments(folder, port, "server_", {{"si_pure", "0"}, {"net_allowCheats", "1"}});
}

std::vector<std::string> ClientArguments(const vxTempFolder& folder, int port) {
    return {"+set",
            "fs_basepath",
            VX_SOURCE_DIR,
            "+set",
            "fs_configpath",
            folder / "client_config",
            "+set",
            "fs_savepath",
            folder / "client_save",
            "+set",
            "net_ip",
            "127.0.0.1",
            "+set",
            "g_showviewpos",
            "1",
            "+set",
            "com_journal",
            "2",
            "+connect",
            "localhost:" + std::to_string(port)};
}

bool WriteClientJournal(const vxTempFolder& folder) {
    const std::string command = "python3 '" + std::string(VX_SOURCE_DIR) + "/scripts/make_journal.py' --client '" +
                                (folder / "client_save/base") + "' > /dev/null";
    return std::system(command.c_str()) == 0;
}

// How far the printed view ("x y z : pitch yaw roll") got from where it was first printed.
double ViewTravel(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    bool first = true;
    double x0 = 0, y0 = 0, z0 = 0, farthest = 0;
    while (std::getline(lines, line)) {
        double x, y, z;
        char colon = 0;
        std::istringstream fields(line);
        if (!(fields >> x >> y >> z >> colon) || colon != ':') {
            continue;
        }
        if (first) {
            x0 = x, y0 = y, z0 = z;
            first = false;
        }
        farthest = std::max(farthest, std::sqrt((x - x0) * (x - x0) + (y - y0) * (y - y0) + (z - z0) * (z - z0)));
    }
    return farthest;
}

// How far the last printed view is from the first: once the walk's key is up, the client predicts
// no step of its own, so its view rests where the server's snapshots put its player.
double ViewRest(const std::string& output) {
    std::istringstream lines(output);
    std::string line;
    bool first = true;
    double x0 = 0, y0 = 0, z0 = 0, last = 0;
    while (std::getline(lines, line)) {
        double x, y, z;
        char colon = 0;
        std::istringstream fields(line);
        if (!(fields >> x >> y >> z >> colon) || colon != ':') {
            continue;
        }
        if (first) {
            x0 = x, y0 = y, z0 = z;
            first = false;
        }
        last = std::sqrt((x - x0) * (x - x0) + (y - y0) * (y - y0) + (z - z0) * (z - z0));
    }
    return last;
}

struct vxNetGame {
    vxTempFolder folder{"vx_netplay"};
    int port = FreeUdpPort();
    vxEngineProcess server{Options(folder)};

    bool StartServer() {
        return folder.Created() && port != 0 && WriteClientJournal(folder) &&
               server.Start(ServerArguments(folder, port)) &&
               server.WaitForOutput("Server spawned on port " + std::to_string(port) + ".", RUN_LIMIT_MSEC);
    }
};

void ExpectAdmittedAndWalked(const vxEngineRun& client) {
    EXPECT_FALSE(client.timedOut) << "the time limit ended the client\n" << client.output;
    EXPECT_EQ(client.exitCode, 0) << client.output;
    EXPECT_NE(client.output.find("received connect response from localhost:"), std::string::npos) << client.output;
    EXPECT_GE(ViewTravel(client.output), 64.0) << client.output;
}

TEST(NetworkPlayTest, AClientIsAdmittedReadsSnapshotsAndWalks) {
    vxNetGame net;
    ASSERT_TRUE(net.StartServer()) << net.server.Output();
    vxEngineProcess client(Options(net.folder));
    ASSERT_TRUE(client.Start(ClientArguments(net.folder, net.port)));
    const vxEngineRun run = client.Wait();
    ExpectAdmittedAndWalked(run);
    EXPECT_NE(run.output.find("Wrote screenshots/shot00001.tga"), std::string::npos);
    // The lag-o-meter (on by default) keeps its picture uploaded with every snapshot.
    EXPECT_EQ(run.output.find("lagometer: UploadImage failed"), std::string::npos) << run.output;
    // The client draws the world its player stands in (it drew black while the player's view lost
    // its owner to the server's spawn identifier): the lit west room, above the HUD.
    vxFrame shot;
    ASSERT_TRUE(GoldenFrame_ReadScreenshot(net.folder / "client_save/korvath/screenshots/shot00001.tga", shot));
    EXPECT_GT(GoldenFrame_MeanBrightness(shot, shot.height * 410 / 480), 5.0f);
    // The journal's "disconnect" reaches the server.
    EXPECT_TRUE(net.server.WaitForOutput("client 0 disconnected", 10000)) << net.server.Output();
    EXPECT_EQ(net.server.Output().find("no info_player_deathmatch in map"), std::string::npos);
}

TEST(NetworkPlayTest, ThroughALossyRelayTheClientStillGetsInAndWalks) {
    vxNetGame net;
    ASSERT_TRUE(net.StartServer()) << net.server.Output();
    vxUdpFaults faults;
    faults.seed = 2024;
    vxUdpFaultProxy proxy(net.port, faults);
    ASSERT_TRUE(proxy.Start());
    vxEngineProcess client(Options(net.folder));
    ASSERT_TRUE(client.Start(ClientArguments(net.folder, proxy.Port())));
    const vxEngineRun run = client.Wait();
    ExpectAdmittedAndWalked(run);
    EXPECT_GT(proxy.Dropped(), 0);
    EXPECT_GT(proxy.Duplicated(), 0);
    EXPECT_GT(proxy.Reordered(), 0);
}

// A client whose every frame takes longer than several of the server's tics (a slow or loaded
// machine; here each frame sleeps 60 ms more): its clock keeps up with the server's, the server
// refuses none of its commands and its player walks there, where the client's view rests once
// the walk's key is up.
TEST(NetworkPlayTest, AClientSlowerThanTheServersTicsPlays) {
    vxNetGame net;
    ASSERT_TRUE(net.folder.Created() && net.port != 0 && WriteClientJournal(net.folder));
    std::vector<std::string> serverArgs = DedicatedServerArguments(
        net.folder, net.port, "server_", {{"si_pure", "0"}, {"net_allowCheats", "1"}, {"developer", "1"}});
    ASSERT_TRUE(net.server.Start(serverArgs));
    ASSERT_TRUE(net.server.WaitForOutput("Server spawned on port " + std::to_string(net.port) + ".", RUN_LIMIT_MSEC))
        << net.server.Output();
    vxEngineProcess client(Options(net.folder));
    std::vector<std::string> clientArgs = {"+set", "net_clientFrameSleep", "60"};
    const std::vector<std::string> rest = ClientArguments(net.folder, net.port);
    clientArgs.insert(clientArgs.end(), rest.begin(), rest.end());
    ASSERT_TRUE(client.Start(clientArgs));
    const vxEngineRun run = client.Wait();
    ExpectAdmittedAndWalked(run);
    EXPECT_GE(ViewRest(run.output), 64.0) << "the server's player did not walk\n" << run.output;
    EXPECT_TRUE(net.server.WaitForOutput("client 0 disconnected", 10000)) << net.server.Output();
    EXPECT_EQ(net.server.Output().find("outside the server's frame"), std::string::npos) << net.server.Output();
    EXPECT_EQ(run.output.find("was dropped"), std::string::npos) << run.output;
}

TEST(NetworkPlayTest, AServerStoppedForThreeSecondsKeepsItsClient) {
    vxNetGame net;
    ASSERT_TRUE(net.StartServer()) << net.server.Output();
    vxEngineProcess client(Options(net.folder));
    ASSERT_TRUE(client.Start(ClientArguments(net.folder, net.port)));
    ASSERT_TRUE(net.server.WaitForOutput("Player entered the game", RUN_LIMIT_MSEC)) << net.server.Output();
    ASSERT_EQ(kill(net.server.Pid(), SIGSTOP), 0);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_EQ(kill(net.server.Pid(), SIGCONT), 0);
    const vxEngineRun run = client.Wait();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("The server stopped answering"), std::string::npos) << run.output;
    EXPECT_TRUE(net.server.WaitForOutput("client 0 disconnected", 10000)) << net.server.Output();
    EXPECT_EQ(net.server.Output().find("client 0 timed out"), std::string::npos);
}

}  // namespace

namespace {

// Nobody answers on the default master, this machine's port 27650: two seconds later (the 200
// frames of the wait are at least one 16 ms tic each) the client finds no update.
TEST(NetworkPlayTest, AVersionCheckWithoutAnAnswerFindsNoUpdate) {
    vxTempFolder folder{"vx_versioncheck"};
    ASSERT_TRUE(folder.Created());
    const vxEngineRun run = vxRunEngine(
        {"+set", "fs_basepath", VX_SOURCE_DIR, "+set", "fs_configpath", folder / "config", "+set", "fs_savepath",
         folder / "save", "+set", "developer", "1", "+checkNewVersion", "+wait", "200", "+quit"},
        Options(folder));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const size_t sent = run.output.find("sent a version check request\n");
    ASSERT_NE(sent, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("No update available\n", sent), std::string::npos) << run.output;
}

}  // namespace

namespace {

// Sets the value after "+set name", or adds the pair before the first other command.
void SetArgument(std::vector<std::string>& args, const std::string& name, const std::string& value) {
    for (size_t i = 0; i + 2 < args.size(); i++) {
        if (args[i] == "+set" && args[i + 1] == name) {
            args[i + 2] = value;
            return;
        }
    }
    args.insert(args.begin(), {"+set", name, value});
}

// A pack of what the folder holds, entries relative to it, through python's zipfile.
bool PackFolder(const std::string& folder, const std::string& pack) {
    std::string names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return false;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names += " '" + name + "'";
        }
    }
    closedir(dir);
    const std::string command = "cd '" + folder + "' && python3 -m zipfile -c '" + pack + "'" + names + " > /dev/null";
    return std::system(command.c_str()) == 0;
}

// A pure server whose game lies in archives: the shipped base folder as one pack and a small
// pack of the test's own in the server's save folder. A client with both packs is admitted and
// plays the map (the models it converts into its save folder from the pure archives are read
// back); one without the small pack (and with downloads off) is told which archive it lacks.
TEST(NetworkPlayTest, APureServerAdmitsTheClientWithItsArchivesAndRefusesAnother) {
    vxNetGame net;
    ASSERT_TRUE(net.folder.Created());
    for (const char* made : {"pure", "pure/base", "server_save", "server_save/base", "client_save", "client_save/base",
                             "other_save", "other_save/base"}) {
        mkdir((net.folder / made).c_str(), 0777);
    }
    ASSERT_TRUE(PackFolder(std::string(VX_SOURCE_DIR) + "/base", net.folder / "pure/base/pak000.pk4"));
    ASSERT_TRUE(PackFolder(VX_TEST_DATA "/network/pure_pack", net.folder / "server_save/base/pak001.pk4"));
    ASSERT_TRUE(PackFolder(VX_TEST_DATA "/network/pure_pack", net.folder / "client_save/base/pak001.pk4"));

    std::vector<std::string> serverArgs = ServerArguments(net.folder, net.port);
    SetArgument(serverArgs, "fs_basepath", net.folder / "pure");
    SetArgument(serverArgs, "si_pure", "1");
    SetArgument(serverArgs, "developer", "1");
    ASSERT_TRUE(net.server.Start(serverArgs));
    // A pure server admits nobody before its game's first frame (the game says "not yet", and the
    // journal's client would have played its walk by the time it asks again).
    ASSERT_TRUE(net.server.WaitForOutput("INACTIVE -> WARMUP", RUN_LIMIT_MSEC)) << net.server.Output();

    // Plain clients (a journal's client reads its folders from the journal): each joins, waits
    // and quits.
    std::vector<std::string> clientArgs = ClientArguments(net.folder, net.port);
    SetArgument(clientArgs, "fs_basepath", net.folder / "pure");
    SetArgument(clientArgs, "com_journal", "0");
    clientArgs.insert(clientArgs.end(), {"+wait", "600", "+quit"});
    std::vector<std::string> otherArgs = clientArgs;
    SetArgument(otherArgs, "fs_savepath", net.folder / "other_save");
    SetArgument(otherArgs, "fs_configpath", net.folder / "other_config");
    SetArgument(otherArgs, "net_clientDownload", "0");
    // The admitted client stays until it has entered the game.
    clientArgs.resize(clientArgs.size() - 3);

    vxEngineProcess client(Options(net.folder));
    vxEngineProcess other(Options(net.folder));
    ASSERT_TRUE(client.Start(clientArgs));
    ASSERT_TRUE(other.Start(otherArgs));
    EXPECT_TRUE(client.WaitForOutput("Player entered the game", RUN_LIMIT_MSEC)) << client.Output();
    kill(client.Pid(), SIGTERM);
    const vxEngineRun run = client.Wait();
    EXPECT_FALSE(run.timedOut) << run.output;
    EXPECT_NE(run.output.find("received connect response from localhost:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Convert md5mesh successful"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Couldn't load model"), std::string::npos) << run.output;
    const vxEngineRun refused = other.Wait();
    EXPECT_FALSE(refused.timedOut) << refused.output;
    EXPECT_NE(refused.output.find("needs archives this game does not have. 1 archives are missing: 0x"),
              std::string::npos)
        << refused.output;
    EXPECT_EQ(refused.output.find("received connect response"), std::string::npos) << refused.output;
    EXPECT_TRUE(net.server.WaitForOutput("passed pure checks", 10000)) << net.server.Output();
    EXPECT_TRUE(net.server.WaitForOutput("client 0 connected.", 10000)) << net.server.Output();
}

}  // namespace
