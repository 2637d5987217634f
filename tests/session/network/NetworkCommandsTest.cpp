// The network's console variables row by row against the variable system, and its twelve
// commands: registration order and help texts, and what each prints with no server running.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/decls/DeclManager.h"
#include "session/AsyncNetwork.h"
#include "session/Session.h"
#include "tests/support/CmdSystemDouble.h"
#include "tests/support/MemoryPort.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/SessionDouble.h"
#include "tests/support/TestCommon.h"
#include "ui/UserInterface.h"

namespace {

// Checks the network commands as they register themselves and the network's console variables as
// the variable system holds them. RegisterCommands hands its handlers to the command double, which
// keeps them in a list; Run then tokenizes a typed line and calls the matching handler directly,
// and the tests compare the help texts or what testCommon gathered. The doubles must be in place
// before the commands register, or the handlers would land in another command system. The variable
// test stands apart from the fixture and reads cvarSystem itself.
struct vxRegistered {
    std::string name;
    std::string help;
    cmdHandlerFn handler;
    argCompletionFn completion;
};

class vxRegisteringCmdSystem : public vxCmdSystemDouble {
public:
    std::vector<vxRegistered> commands;
    std::vector<std::string> buffered;
    // Name and help are copied into strings, so neither may be null. The flags are checked here,
    // at registration, and are not kept.
    void AddCommand(const char* name, cmdHandlerFn handler, int flags, const char* description,
                    argCompletionFn completion) override {
        EXPECT_EQ(flags, CMDF_SYSTEM) << name;
        commands.push_back({name, description, handler, completion});
    }
    void BufferCommandText(cmdExecution_t, const char* text) override { buffered.push_back(text); }

    // Runs a line without the real command buffer: "kick 0" becomes two tokens, the first picks
    // the handler and the handler receives both. The name must match exactly, case included. An
    // unknown name fails the test, so a misspelt row cannot pass as a command that prints nothing.
    void Run(const char* line) {
        vxCmdArgs args;
        args.TokenizeString(line, false);
        for (const vxRegistered& command : commands) {
            if (command.name == args.Argv(0)) {
                command.handler(args);
                return;
            }
        }
        ADD_FAILURE() << "no command " << args.Argv(0);
    }
};

class NetworkCommandsTest : public ::testing::Test {
protected:
    // The members are already built when this runs, so cmdSystem points at the double and the list
    // is empty for each test. The client is a static object shared by the whole program and is
    // lent this fixture's port.
    void SetUp() override {
        testCommon.Reset();
        vxAsyncNetwork::RegisterCommands();
        vxAsyncNetwork::client.UsePort(&clientPort);
    }
    // The static client outlives the fixture. It disconnects while its port and the doubles still
    // exist, and then lets go of the port, which would otherwise leave it with a pointer to a
    // destroyed member.
    void TearDown() override {
        vxAsyncNetwork::client.DisconnectFromServer();
        vxAsyncNetwork::client.UsePort(nullptr);
    }

    vxRegisteringCmdSystem commands;
    vxSessionDouble sessionDouble;
    vxMemoryPort clientPort{42000};
    // The scopes come after the doubles they point at: members are destroyed in reverse order, so
    // a scope ends before its double does.
    vxScopedGlobal<vxCmdSystem> scope{cmdSystem, &commands};
    vxScopedGlobal<vxSession> sessionScope{session, &sessionDouble};
    vxScopedGlobal<vxUserInterfaceManager> uiScope{userInterfaceManager, nullptr};
    vxScopedGlobal<vxDeclManager> declScope{declManager, nullptr};
};

TEST_F(NetworkCommandsTest, TwelveCommandsInOrderWithTheirHelp) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"spawnServer", "spawns a server"},
        {"nextMap", "loads the next map on the server"},
        {"connect", "connects to a server"},
        {"reconnect", "reconnect to the last server we tried to connect to"},
        {"serverInfo", "shows server info"},
        {"LANScan", "scans LAN for servers"},
        {"listServers", "lists scanned servers"},
        {"rcon", "sends remote console command to server"},
        {"heartbeat", "send a heartbeat to the the master servers"},
        {"kick", "kick a client by connection number"},
        {"checkNewVersion", "check if a new version of the game is available"},
        {"updateUI", "internal - cause a sync down of game-modified userinfo"},
    };
    // Stops the test on a wrong count, since the loop below indexes both lists by the same number.
    ASSERT_EQ(commands.commands.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(commands.commands[i].name, expected[i].first);
        EXPECT_EQ(commands.commands[i].help, expected[i].second);
    }
    // Index 0 is spawnServer, the one command whose argument completion is checked.
    EXPECT_NE(commands.commands[0].completion, nullptr);
}

TEST_F(NetworkCommandsTest, WhatTheCommandsPrintWithoutAServer) {
    struct vxCase {
        const char* line;
        const char* printed;
    };
    const vxCase cases[] = {
        {"connect", "USAGE: connect <serverName>\n"},
        {"connect a b", "USAGE: connect <serverName>\n"},
        {"connect 127.0.0.1", "\"127.0.0.1\" resolved to localhost:27666\n"},
        {"kick", "server is not running\n"},
        {"kick 0", "server is not running\n"},
        {"heartbeat", "server is not running\n"},
        {"updateUI", ""},
        {"updateUI 3", ""},
        {"updateUI 99", ""},
        {"nextMap", ""},
        {"serverInfo", ""},
    };
    for (const vxCase& c : cases) {
        // Empties the gathered text before each row, because the comparison below is for the whole
        // output: an extra line fails it, and an empty expectation means that nothing at all was
        // printed.
        testCommon.Reset();
        commands.Run(c.line);
        EXPECT_EQ(testCommon.printed, c.printed) << c.line;
    }
}

TEST_F(NetworkCommandsTest, ConnectTurnsAsynchronousInputOff) {
    // Set to true first, so that the false read below can come only from the command and not from
    // an earlier test.
    cvarSystem->SetCVarBool("com_asyncInput", true);
    commands.Run("connect localhost");
    EXPECT_FALSE(cvarSystem->GetCVarBool("com_asyncInput"));
}

TEST(NetworkVariables, EveryRowOfTheTable) {
    struct vxRow {
        const char* name;
        const char* value;
        int flags;
        // A minimum above the maximum, 1 and -1, stands for a variable without a range; 0 and 2 is
        // a real one.
        float min, max;
        const char* description;
    };
    const int S = CVF_SYSTEM;
    const int I = CVF_INTEGER;
    const int B = CVF_BOOL;
    const vxRow rows[] = {
        {"net_master0", "localhost:27650", S | CVF_READONLY, 1, -1, "vxnet master server address"},
        {"net_master1", "", S | CVF_ARCHIVE, 1, -1, "1st master server address"},
        {"net_master2", "", S | CVF_ARCHIVE, 1, -1, "2nd master server address"},
        {"net_master3", "", S | CVF_ARCHIVE, 1, -1, "3rd master server address"},
        {"net_master4", "", S | CVF_ARCHIVE, 1, -1, "4th master server address"},
        {"net_verbose", "0", S | I, 0, 2, "1 = verbose output, 2 = even more verbose output"},
        {"net_allowCheats", "0", S | B | CVF_NETWORKSYNC, 1, -1, "Allow cheats in network game"},
        {"net_serverDedicated", "0", S | I | CVF_SERVERINFO, 0, 2,
         "1 = text console dedicated server, 2 = graphical dedicated server"},
        {"net_serverSnapshotDelay", "50", S | I, 1, -1, "delay between snapshots in milliseconds"},
        {"net_serverMaxClientRate", "16000", S | I | CVF_ARCHIVE, 1, -1, "maximum rate to a client in bytes/sec"},
        {"net_clientMaxRate", "16000", S | I | CVF_ARCHIVE, 1, -1,
         "maximum rate requested by client from server in bytes/sec"},
        {"net_serverMaxUsercmdRelay", "5", S | I, 1, 10,
         "maximum number of usercmds from other clients the server relays to a client"},
        {"net_serverZombieTimeout", "5", S | I, 1, -1, "disconnected client timeout in seconds"},
        {"net_serverClientTimeout", "40", S | I, 1, -1, "client time out in seconds"},
        {"net_clientServerTimeout", "40", S | I, 1, -1, "server time out in seconds"},
        {"net_serverDrawClient", "-1", S | I, 1, -1, "number of client for which to draw view on server"},
        {"net_serverRemoteConsolePassword", "", S, 1, -1, "remote console password"},
        {"net_clientPrediction", "16", S | I, 1, -1, "additional client side prediction in milliseconds"},
        {"net_clientMaxPrediction", "1000", S | I, 1, -1,
         "maximum number of milliseconds a client can predict ahead of server."},
        {"net_clientUsercmdBackup", "5", S | I, 1, -1, "number of usercmds to resend"},
        {"net_clientRemoteConsoleAddress", "localhost", S, 1, -1, "remote console address"},
        {"net_clientRemoteConsolePassword", "", S, 1, -1, "remote console password"},
        {"net_LANServer", "0", S | B, 1, -1, "config LAN games only - affects clients and servers"},
        {"net_serverReloadEngine", "0", S | I, 1, -1,
         "perform a full reload on next map restart (including flushing referenced pak files) - decreased if > 0"},
        {"si_idleServer", "0", S | B | CVF_SERVERINFO | CVF_INIT, 1, -1, "game clients are idle"},
        {"net_clientDownload", "1", S | I | CVF_ARCHIVE, 1, -1,
         "client pk4 downloads policy: 0 - never, 1 - ask, 2 - always (will still prompt for binary code)"},
        {"net_channelShowPackets", "0", S | B, 1, -1, "show all packets"},
        {"net_channelShowDrop", "0", S | B, 1, -1, "show dropped packets"},
    };
    // The cheat mark is the variable system's own judgement, not a declared flag.
    const int checkedFlags = CVF_BOOL | CVF_INTEGER | CVF_FLOAT | CVF_SYSTEM | CVF_GUI | CVF_GAME | CVF_USERINFO |
                             CVF_SERVERINFO | CVF_NETWORKSYNC | CVF_NOCHEAT | CVF_INIT | CVF_READONLY | CVF_ARCHIVE;
    for (const vxRow& row : rows) {
        // A missing variable ends the test here, before its pointer is used below.
        vxCVar* cvar = cvarSystem->Find(row.name);
        ASSERT_NE(cvar, nullptr) << row.name;
        // Within the mask the flags must match exactly, so a flag too many fails just as a missing
        // one does; bits outside the mask are ignored.
        EXPECT_EQ(cvar->GetFlags() & checkedFlags, row.flags) << row.name;
        EXPECT_STREQ(cvar->GetDescription(), row.description) << row.name;
        EXPECT_EQ(cvar->GetMinValue(), row.min) << row.name;
        EXPECT_EQ(cvar->GetMaxValue(), row.max) << row.name;
        // Completion is required of booleans and of variables with a range. net_verbose with 0 to
        // 2 needs it, and so does net_LANServer as a boolean, while net_serverSnapshotDelay with 1
        // and -1 is not checked.
        if ((row.flags & CVF_BOOL) || row.max > row.min) {
            EXPECT_NE(cvar->GetValueCompletion(), nullptr) << row.name;
        }
    }
    // Other tests in this program set some of them: the defaults are what a reset restores.
    cvarSystem->ResetFlaggedVariables(CVF_SYSTEM);
    // A second pass, because the values can be compared only after the reset. Each row carries
    // CVF_SYSTEM, so the reset reaches the whole table.
    for (const vxRow& row : rows) {
        EXPECT_STREQ(cvarSystem->GetCVarString(row.name), row.value) << row.name;
    }
}

}  // namespace
