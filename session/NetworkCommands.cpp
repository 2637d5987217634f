// The network's console variables and its twelve console commands. The commands only check
// their arguments and hand the work to the server or the client.
#include <cstdlib>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "renderer/RenderSystem.h"
#include "session/AsyncNetwork.h"
#include "sound/SoundSystem.h"

namespace {

// The host the read-only first master names; nothing but this machine hears a heartbeat until
// the operator configures a master.
const char* const DEFAULT_MASTER0 = "localhost:27650";
// Client slots a server has.
const int MAX_ASYNC_CLIENTS = 32;

// Completes an argument with the whole numbers 0, 1 and 2. net_verbose and net_serverDedicated
// share it, and each repeats the same limits in its own definition, so a new range for either must
// be changed in both places.
void CompleteZeroToTwo(const vxCmdArgs& args, void (*callback)(const char* s)) {
    ArgCompletion_Integer(args, callback, 0, 2);
}

// The limits match the 1 and 10 in the definition of net_serverMaxUsercmdRelay and have to move
// with them.
void CompleteOneToTen(const vxCmdArgs& args, void (*callback)(const char* s)) {
    ArgCompletion_Integer(args, callback, 1, 10);
}

}  // namespace

vxCVar vxAsyncNetwork::verbose("net_verbose", "0", CVF_SYSTEM | CVF_INTEGER,
                               "1 = verbose output, 2 = even more verbose output", 0, 2, CompleteZeroToTwo);
vxCVar vxAsyncNetwork::allowCheats("net_allowCheats", "0", CVF_SYSTEM | CVF_BOOL | CVF_NETWORKSYNC,
                                   "Allow cheats in network game");
// SpawnServer_f tests for exactly 1 before it shuts down the renderer and the sound; 2 leaves both
// running for the graphical server.
vxCVar vxAsyncNetwork::serverDedicated("net_serverDedicated", "0", CVF_SYSTEM | CVF_INTEGER | CVF_SERVERINFO,
                                       "1 = text console dedicated server, 2 = graphical dedicated server", 0, 2,
                                       CompleteZeroToTwo);
// In milliseconds, unlike the timeouts below, which are in seconds. The default of 50 comes to
// 1000 / 50 = 20 snapshots a second.
vxCVar vxAsyncNetwork::serverSnapshotDelay("net_serverSnapshotDelay", "50", CVF_SYSTEM | CVF_INTEGER,
                                           "delay between snapshots in milliseconds");
// Archived, as is the rate the client asks for. At the defaults, 16000 bytes a second over a 50 ms
// snapshot delay leaves about 16000 * 0.05 = 800 bytes for each snapshot interval.
vxCVar vxAsyncNetwork::serverMaxClientRate("net_serverMaxClientRate", "16000", CVF_SYSTEM | CVF_INTEGER | CVF_ARCHIVE,
                                           "maximum rate to a client in bytes/sec");
vxCVar vxAsyncNetwork::clientMaxRate("net_clientMaxRate", "16000", CVF_SYSTEM | CVF_INTEGER | CVF_ARCHIVE,
                                     "maximum rate requested by client from server in bytes/sec");
vxCVar vxAsyncNetwork::serverMaxUsercmdRelay("net_serverMaxUsercmdRelay", "5", CVF_SYSTEM | CVF_INTEGER,
                                             "maximum number of usercmds from other clients the server relays to a "
                                             "client",
                                             1, 10, CompleteOneToTen);
vxCVar vxAsyncNetwork::serverZombieTimeout("net_serverZombieTimeout", "5", CVF_SYSTEM | CVF_INTEGER,
                                           "disconnected client timeout in seconds");
vxCVar vxAsyncNetwork::serverClientTimeout("net_serverClientTimeout", "40", CVF_SYSTEM | CVF_INTEGER,
                                           "client time out in seconds");
vxCVar vxAsyncNetwork::clientServerTimeout("net_clientServerTimeout", "40", CVF_SYSTEM | CVF_INTEGER,
                                           "server time out in seconds");
// Client numbers start at 0, so the default of -1 matches no client.
vxCVar vxAsyncNetwork::serverDrawClient("net_serverDrawClient", "-1", CVF_SYSTEM | CVF_INTEGER,
                                        "number of client for which to draw view on server");
vxCVar vxAsyncNetwork::serverRemoteConsolePassword("net_serverRemoteConsolePassword", "", CVF_SYSTEM,
                                                   "remote console password");
vxCVar vxAsyncNetwork::clientPrediction("net_clientPrediction", "16", CVF_SYSTEM | CVF_INTEGER,
                                        "additional client side prediction in milliseconds");
vxCVar vxAsyncNetwork::clientMaxPrediction("net_clientMaxPrediction", "1000", CVF_SYSTEM | CVF_INTEGER,
                                           "maximum number of milliseconds a client can predict ahead of server.");
vxCVar vxAsyncNetwork::clientUsercmdBackup("net_clientUsercmdBackup", "5", CVF_SYSTEM | CVF_INTEGER,
                                           "number of usercmds to resend");
// Limited to 0 through 1000, so the longest sleep is one second per frame.
vxCVar vxAsyncNetwork::clientFrameSleep("net_clientFrameSleep", "0", CVF_SYSTEM | CVF_INTEGER,
                                        "milliseconds the client sleeps each frame, to test a slow machine", 0, 1000);
vxCVar vxAsyncNetwork::clientRemoteConsoleAddress("net_clientRemoteConsoleAddress", "localhost", CVF_SYSTEM,
                                                  "remote console address");
vxCVar vxAsyncNetwork::clientRemoteConsolePassword("net_clientRemoteConsolePassword", "", CVF_SYSTEM,
                                                   "remote console password");
// Read-only, so masters of the operator's own go into net_master1 to net_master4, which are
// archived.
vxCVar vxAsyncNetwork::master0("net_master0", DEFAULT_MASTER0, CVF_SYSTEM | CVF_READONLY,
                               "vxnet master server address");
vxCVar vxAsyncNetwork::master1("net_master1", "", CVF_SYSTEM | CVF_ARCHIVE, "1st master server address");
vxCVar vxAsyncNetwork::master2("net_master2", "", CVF_SYSTEM | CVF_ARCHIVE, "2nd master server address");
vxCVar vxAsyncNetwork::master3("net_master3", "", CVF_SYSTEM | CVF_ARCHIVE, "3rd master server address");
vxCVar vxAsyncNetwork::master4("net_master4", "", CVF_SYSTEM | CVF_ARCHIVE, "4th master server address");
vxCVar vxAsyncNetwork::LANServer("net_LANServer", "0", CVF_SYSTEM | CVF_BOOL,
                                 "config LAN games only - affects clients and servers");
vxCVar vxAsyncNetwork::serverReloadEngine("net_serverReloadEngine", "0", CVF_SYSTEM | CVF_INTEGER,
                                          "perform a full reload on next map restart (including flushing referenced "
                                          "pak files) - decreased if > 0");
vxCVar vxAsyncNetwork::idleServer("si_idleServer", "0", CVF_SYSTEM | CVF_BOOL | CVF_INIT | CVF_SERVERINFO,
                                  "game clients are idle");
vxCVar vxAsyncNetwork::clientDownload("net_clientDownload", "1", CVF_SYSTEM | CVF_INTEGER | CVF_ARCHIVE,
                                      "client pk4 downloads policy: 0 - never, 1 - ask, 2 - always (will still "
                                      "prompt for binary code)");

namespace {

// Starts a server, or restarts the running one on the chosen map. Neither way of starting takes a
// map or a game type as an argument, so both travel through the si_ variables, which must be set
// before the last step.
void SpawnServer_f(const vxCmdArgs& args) {
    // The count includes the command's own name, so "spawnServer" alone gives 1 and keeps the
    // si_map already set, while a map name makes it 2.
    if (args.Argc() > 1) {
        cvarSystem->SetCVarString("si_map", args.Argv(1));
    }
    // A network server does not run the single-player game type. The comparison ignores case, and
    // every other game type is left as the operator set it.
    if (vxStr::CompareNoCase(cvarSystem->GetCVarString("si_gameType"), "singleplayer") == 0) {
        cvarSystem->SetCVarString("si_gameType", "deathmatch");
    }
    cvarSystem->SetCVarBool("com_asyncInput", false);
    // A text console server needs neither picture nor sound, so both are released before the map
    // is loaded.
    if (vxAsyncNetwork::serverDedicated.GetInteger() == 1) {
        // The renderer may be absent, and after an earlier spawnServer its OpenGL may already be
        // down; in both cases there is nothing to shut down.
        if (renderSystem && renderSystem->IsOpenGLRunning()) {
            renderSystem->ShutdownOpenGL();
        }
        if (soundSystem) {
            soundSystem->SetMute(true);
            soundSystem->ShutdownHW();
        }
    }
    // A server that is already active goes through the restart command instead of a second Spawn.
    // EXEC_NOW runs that command within this call, so it sees the variables set above.
    if (vxAsyncNetwork::server.IsActive()) {
        cmdSystem->BufferCommandText(EXEC_NOW, "serverMapRestart");
    } else {
        vxAsyncNetwork::server.Spawn();
    }
}

// Offers the .map files under maps/ as the argument of spawnServer. The nullptr ends the list of
// extensions, so a further extension goes in front of it.
void CompleteMapName(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "maps/", 1, ".map", nullptr);
}

void NextMap_f(const vxCmdArgs&) { vxAsyncNetwork::server.ExecuteMapChange(); }

// Joins another server. Both refusals come before anything is changed, so a rejected command
// leaves com_asyncInput and the client's state alone.
void Connect_f(const vxCmdArgs& args) {
    if (vxAsyncNetwork::server.IsActive()) {
        common->Printf("already running a server\n");
        return;
    }
    // Exactly one argument is accepted: the command name and the server make 2. A name split by a
    // space makes 3 and prints the usage.
    if (args.Argc() != 2) {
        common->Printf("USAGE: connect <serverName>\n");
        return;
    }
    cvarSystem->SetCVarBool("com_asyncInput", false);
    vxAsyncNetwork::client.ConnectToServer(args.Argv(1));
}

void Reconnect_f(const vxCmdArgs&) { vxAsyncNetwork::client.Reconnect(); }

// The argument count is not tested here, so GetServerInfo also receives whatever Argv(1) yields
// when no server is named.
void GetServerInfo_f(const vxCmdArgs& args) { vxAsyncNetwork::client.GetServerInfo(args.Argv(1)); }

void GetLANServers_f(const vxCmdArgs&) { vxAsyncNetwork::client.GetLANServers(); }

void ListServers_f(const vxCmdArgs&) { vxAsyncNetwork::client.ListServers(); }

// Args() passes the rest of the line as one string, so a remote command keeps its own arguments:
// "rcon kick 3" hands over "kick 3".
void RemoteConsole_f(const vxCmdArgs& args) { vxAsyncNetwork::client.RemoteConsole(args.Args()); }

void Heartbeat_f(const vxCmdArgs&) {
    if (!vxAsyncNetwork::server.IsActive()) {
        common->Printf("server is not running\n");
        return;
    }
    vxAsyncNetwork::server.SendHeartbeatIfDue(true);
}

// A number is a client slot only inside the server's 32; anything else is not a client number.
bool ParseClientNumber(const char* text, int& clientNum) {
    // Empty text is refused by its own test, because atoi would turn it into 0, which is a valid
    // slot.
    if (text[0] == '\0' || !vxStr::IsNumeric(text)) {
        return false;
    }
    // The number is stored before its range is checked: "31" gives true, while "32" gives false
    // yet leaves 32 in clientNum. Callers may use clientNum only after a true result.
    clientNum = atoi(text);
    return clientNum >= 0 && clientNum < MAX_ASYNC_CLIENTS;
}

// Drops one client from the running server. The checks run from the server's state to the argument
// to the host's own slot, and each failure prints its own message and stops.
void Kick_f(const vxCmdArgs& args) {
    if (!vxAsyncNetwork::server.IsActive()) {
        common->Printf("server is not running\n");
        return;
    }
    int clientNum = 0;
    if (!ParseClientNumber(args.Argv(1), clientNum)) {
        common->Printf("usage: kick <client number>\n");
        return;
    }
    // The host plays inside the server's process and is not a remote client to drop. This test has
    // to follow the parse, since clientNum is still the placeholder 0 before it.
    if (clientNum == vxAsyncNetwork::server.GetLocalClientNum()) {
        common->Printf("can't kick the host\n");
        return;
    }
    // The slot is known to be within 0 to 31 here, but not whether a client occupies it. The
    // reason is passed as a #str_ key, not as finished text.
    vxAsyncNetwork::server.DropClient(clientNum, "#str_07134");
}

// The argument is the fromMenu flag, which the network system interface passes on from the menus;
// a check typed at the console gives false.
void CheckNewVersion_f(const vxCmdArgs&) { vxAsyncNetwork::client.SendVersionCheck(false); }

// Internal command, so a wrong argument count, an inactive server or a bad client number ends it
// without a message, where Kick_f would print one.
void UpdateUI_f(const vxCmdArgs& args) {
    if (args.Argc() != 2 || !vxAsyncNetwork::server.IsActive()) {
        return;
    }
    int clientNum = 0;
    if (ParseClientNumber(args.Argv(1), clientNum)) {
        vxAsyncNetwork::server.UpdateUI(clientNum);
    }
}

}  // namespace

// Makes the commands reachable: their functions are local to this file, so the table built here is
// the only way to them from outside. cmdSystem must already exist when this is called. Only
// spawnServer has argument completion.
void vxAsyncNetwork::RegisterCommands() {
    cmdSystem->AddCommand("spawnServer", SpawnServer_f, CMDF_SYSTEM, "spawns a server", CompleteMapName);
    cmdSystem->AddCommand("nextMap", NextMap_f, CMDF_SYSTEM, "loads the next map on the server");
    cmdSystem->AddCommand("connect", Connect_f, CMDF_SYSTEM, "connects to a server");
    cmdSystem->AddCommand("reconnect", Reconnect_f, CMDF_SYSTEM, "reconnect to the last server we tried to connect to");
    cmdSystem->AddCommand("serverInfo", GetServerInfo_f, CMDF_SYSTEM, "shows server info");
    cmdSystem->AddCommand("LANScan", GetLANServers_f, CMDF_SYSTEM, "scans LAN for servers");
    cmdSystem->AddCommand("listServers", ListServers_f, CMDF_SYSTEM, "lists scanned servers");
    cmdSystem->AddCommand("rcon", RemoteConsole_f, CMDF_SYSTEM, "sends remote console command to server");
    cmdSystem->AddCommand("heartbeat", Heartbeat_f, CMDF_SYSTEM, "send a heartbeat to the the master servers");
    cmdSystem->AddCommand("kick", Kick_f, CMDF_SYSTEM, "kick a client by connection number");
    cmdSystem->AddCommand("checkNewVersion", CheckNewVersion_f, CMDF_SYSTEM,
                          "check if a new version of the game is available");
    cmdSystem->AddCommand("updateUI", UpdateUI_f, CMDF_SYSTEM,
                          "internal - cause a sync down of game-modified userinfo");
}
