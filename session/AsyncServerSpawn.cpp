// The server's port, its spawn, the map change every new map and restart goes through, the
// listen server's own player, the pacifier during a load and the orderly stop.
#include <cstring>

#include "core/lib/Dict.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "game/Game.h"
#include "session/AsyncNetwork.h"
#include "session/AsyncServer.h"
#include "session/Connectionless.h"
#include "session/Session.h"
#include "session/SessionLocal.h"

namespace {

const int FIRST_DEFAULT_PORT = 27666;
// Together with the first port this gives 27666 to 27669.
const int NUM_DEFAULT_PORTS = 4;
// Four rounds of 10 milliseconds make StopServer sleep about 40 milliseconds in all.
const int STOP_ROUNDS = 4;
const int STOP_ROUND_MSEC = 10;

void StartSessionMap() { vxSessionStartMap(&sessionLocal, false); }

// The variable system counts every variable that is neither archived nor exempt as a cheat, the
// network's own among them: a reset of the cheats would wipe the password, the timeouts and the
// rest of what the operator set before "spawnServer". They keep their values.
const char* const OPERATOR_SETTINGS[] = {"net_ip",
                                         "net_port",
                                         "net_verbose",
                                         "net_serverSnapshotDelay",
                                         "net_serverMaxUsercmdRelay",
                                         "net_serverZombieTimeout",
                                         "net_serverClientTimeout",
                                         "net_clientServerTimeout",
                                         "net_serverDrawClient",
                                         "net_serverRemoteConsolePassword",
                                         "net_clientPrediction",
                                         "net_clientMaxPrediction",
                                         "net_clientUsercmdBackup",
                                         "net_clientRemoteConsoleAddress",
                                         "net_clientRemoteConsolePassword",
                                         "net_LANServer",
                                         "net_serverReloadEngine"};

}  // namespace

// Reads the listed settings, resets everything flagged as a cheat, then writes the values back.
// The reading must come before the reset. A new network variable that should survive a spawn has
// to be added to OPERATOR_SETTINGS.
void vxAsyncNetwork::ResetCheatsKeepingNetworkSettings() {
    const int count = static_cast<int>(sizeof(OPERATOR_SETTINGS) / sizeof(OPERATOR_SETTINGS[0]));
    vxStr kept[sizeof(OPERATOR_SETTINGS) / sizeof(OPERATOR_SETTINGS[0])];
    for (int i = 0; i < count; i++) {
        kept[i] = cvarSystem->GetCVarString(OPERATOR_SETTINGS[i]);
    }
    cvarSystem->ResetFlaggedVariables(CVF_CHEAT);
    for (int i = 0; i < count; i++) {
        cvarSystem->SetCVarString(OPERATOR_SETTINGS[i], kept[i].c_str());
    }
}

// ExecuteMapChange loads the map through this pointer, so whatever is assigned here replaces the
// session's own map start.
void (*vxAsyncServer::startMap)() = StartSessionMap;

// InitPort takes 0 to mean that no port is open yet.
int vxAsyncServer::GetPort() const { return port->boundAddress.port; }

vxNetAdr vxAsyncServer::GetBoundAdr() const { return port->boundAddress; }

// Does nothing if a port is already open. The failure text goes to the caller when a string is
// passed and to the console otherwise.
bool vxAsyncServer::InitPort(vxStr* failure) {
    if (GetPort() != 0) {
        return true;
    }
    vxStr reason;
    const int configured = cvarSystem->GetCVarInteger("net_port");
    // A configured port is the only one tried; the default range is used only when net_port is 0.
    if (configured != 0) {
        if (port->InitForPort(configured)) {
            return true;
        }
        vxStr::Format(reason, "Unable to open server on port %d (net_port)", configured);
    } else {
        for (int i = 0; i < NUM_DEFAULT_PORTS; i++) {
            if (port->InitForPort(FIRST_DEFAULT_PORT + i)) {
                return true;
            }
        }
        reason = "Unable to open server network port.";
    }
    if (failure) {
        *failure = reason;
    } else {
        common->Printf("%s\n", reason.c_str());
    }
    return false;
}

void vxAsyncServer::ClosePort() {
    port->Close();
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        clients[i].channel.Shutdown();
    }
}

void vxAsyncServer::Spawn() {
    // The session is stopped before the active test, so a spawn on a server that is still active
    // gets this far and no further.
    if (session) {
        session->Stop();
    }
    if (active || !InitPort()) {
        return;
    }
    static byte buffer[MAX_MESSAGE_SIZE];
    vxNetAdr from;
    int size = 0;
    // Throws away packets that were waiting on the port, so the new server does not answer traffic
    // from before its start. The port may have stayed open since an earlier run.
    while (port->GetPacket(from, buffer, size, sizeof(buffer))) {
    }
    if (!vxAsyncNetwork::allowCheats.GetBool()) {
        vxAsyncNetwork::ResetCheatsKeepingNetworkSettings();
    }
    ClearChallenges();
    memset(userCmds, 0, sizeof(userCmds));
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        ClearClient(i);
    }
    common->Printf("Server spawned on port %i.\n", GetPort());
    serverDataChecksum = declManager ? declManager->GetChecksum() : 0;
    // A 15-bit identifier: it heads every packet to the clients and must not be -1.
    serverId = static_cast<int>(randomSource() & 0x7fff);
    // Must be set before ExecuteMapChange, which returns at once on an inactive server.
    active = true;
    nextHeartbeatTime = 0;
    nextAsyncStatsTime = 0;
    ExecuteMapChange();
}

void vxAsyncServer::ExecuteMapChange() {
    // Without a running server there is no map to change ("nextMap" typed alone).
    if (!active) {
        return;
    }
    if (fileSystem) {
        // The previous game's checksums must not carry over; the new list is built after the map
        // has loaded.
        fileSystem->ClearPureChecksums();
    }
    char gameType[MAX_GAME_COMMAND_TEXT];
    // The game has the last word on the game type for this map. Its choice is stored before
    // rescanSI runs, and that command runs at once because the map name is read from the server
    // info right after it.
    game->CopyCommandText(cvarSystem->GetCVarString("si_map"), cvarSystem->GetCVarString("si_gametype"), gameType);
    gameType[MAX_GAME_COMMAND_TEXT - 1] = '\0';
    cvarSystem->SetCVarString("si_gametype", gameType);
    cmdSystem->BufferCommandText(EXEC_NOW, "rescanSI");

    vxMapSpawnData& spawnData = sessionLocal.mapSpawnData;
    vxStr mapName;
    vxStr::Format(mapName, "maps/%s", spawnData.serverInfo.GetString("si_map"));
    mapName.SetFileExtension(".map");
    const findFile_t found = fileSystem ? fileSystem->FindFile(mapName.c_str(), !serverReloadingEngine) : FIND_NONE;
    if (found == FIND_NONE) {
        common->Printf("Can't find map %s\n", mapName.c_str());
        cmdSystem->BufferCommandText(EXEC_APPEND, "disconnect\n");
        return;
    }
    bool addon = false;
    if (found == FIND_IN_ADDON) {
        common->Printf("map %s is in an addon pak - reloading\n", mapName.c_str());
        addon = true;
    }
    const int reloadEngine = vxAsyncNetwork::serverReloadEngine.GetInteger();
    // The flag allows one reload per map change. Without it, an addon map or a lasting
    // net_serverReloadEngine would ask for another reload after every respawn.
    if (!serverReloadingEngine && (addon || reloadEngine != 0)) {
        if (reloadEngine != 0) {
            common->Printf("net_serverReloadEngine enabled - doing a full reload\n");
        }
        byte buffer[4];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.WriteByte(SERVER_RELIABLE_MESSAGE_RELOAD);
        for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
            if (clients[i].clientState >= SCS_PUREWAIT && i != localClientNum) {
                // A remote client becomes a zombie only if the reload message was accepted for it.
                // The local player is skipped, as it shares this process.
                if (SendReliableMessage(i, msg)) {
                    clients[i].clientState = SCS_ZOMBIE;
                }
            }
        }
        cmdSystem->BufferCommandText(EXEC_NOW, "reloadEngine");
        serverReloadingEngine = true;
        cmdSystem->BufferCommandText(EXEC_APPEND, "spawnServer\n");
        // A positive setting counts down: 2 reloads for this change and the next, then stands at
        // 0. A negative value is never lowered, so every map change reloads.
        if (reloadEngine > 0) {
            vxAsyncNetwork::serverReloadEngine.SetInteger(reloadEngine - 1);
        }
        return;
    }
    serverReloadingEngine = false;
    serverTime = 0;
    // The identifier stays non-negative, so it never reads as the map-load marker.
    gameInitId = (gameInitId ^ static_cast<int>(clockSource())) & 0x7fffffff;
    gameFrame = gameTime = gameTimeResidual = 0;
    memset(userCmds, 0, sizeof(userCmds));

    if (vxAsyncNetwork::serverDedicated.GetInteger() != 0) {
        // With -1, no slot matches the local client in the loops of this class.
        localClientNum = -1;
    } else {
        InitLocalClient(0);
    }
    // Clients from SCS_PUREWAIT upward are carried into the new game with their old identifier and
    // rate. On a pure server they are only marked as waiting here; their list follows after the
    // map load.
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        if (i == localClientNum || clients[i].clientState < SCS_PUREWAIT) {
            continue;
        }
        InitClient(i, clients[i].clientId, clients[i].clientRate);
        SendGameInitMessage(i);
        if (IsPure()) {
            clients[i].clientState = SCS_PUREWAIT;
        }
    }
    startMap();
    // The local slot was set up before the load, but the player can enter the game only once the
    // map is running.
    if (localClientNum >= 0) {
        BeginLocalClient();
    } else {
        game->SetLocalClientNumber(-1);
    }
    if (IsPure()) {
        if (fileSystem) {
            // The list has to be refreshed after startMap and before any client receives it.
            fileSystem->UpdatePureServerChecksums();
        }
        for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
            // With an empty list no question is sent, so the client must not be left waiting for
            // an answer.
            if (clients[i].clientState == SCS_PUREWAIT && !SendReliablePureToClient(i)) {
                clients[i].clientState = SCS_CONNECTED;
            }
        }
    }
    SendHeartbeatIfDue(true);
}

// The local player has no network address, so its channel gets a zeroed one, and it starts
// directly in SCS_INGAME without a handshake or pure check. Its user info is stored here for
// BeginLocalClient to pass on.
void vxAsyncServer::InitLocalClient(int clientNum) {
    localClientNum = clientNum;
    InitClient(clientNum, 0, 0);
    vxNetAdr none;
    memset(&none, 0, sizeof(none));
    clients[clientNum].channel.Init(none, serverId);
    clients[clientNum].clientState = SCS_INGAME;
    sessionLocal.mapSpawnData.userInfo[clientNum] = *cvarSystem->MoveCVarsToDict(CVF_USERINFO);
}

// Needs a valid localClientNum, since it indexes the user info. The game learns the number and the
// user info before the player begins.
void vxAsyncServer::BeginLocalClient() {
    game->SetLocalClientNumber(localClientNum);
    game->StoreClientUserInfo(localClientNum, sessionLocal.mapSpawnData.userInfo[localClientNum], false, false);
    game->BeginClient(localClientNum);
}

// Keeps remote clients supplied with packets while normal frames are not running. Connectionless
// requests are answered too, so realTime is refreshed first.
void vxAsyncServer::PacifierUpdate() {
    if (!active) {
        return;
    }
    realTime = static_cast<int>(clockSource());
    ProcessConnectionlessMessages();
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        if (i == localClientNum || clients[i].clientState < SCS_PUREWAIT) {
            continue;
        }
        // A message already split into fragments is continued first; an empty message goes out
        // only when nothing is pending.
        if (clients[i].channel.UnsentFragmentsLeft()) {
            clients[i].channel.SendNextFragment(*port, serverTime);
        } else {
            SendEmptyToClient(i, false);
        }
    }
}

void vxAsyncServer::StopServer() {
    if (!active) {
        return;
    }
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        DropClient(i, "#str_07135");
    }
    // Dropped clients stay as zombies for these rounds, and each gets one packet per round: the
    // next fragment if any is left, otherwise an empty message. The pauses spread the packets out.
    for (int round = 0; round < STOP_ROUNDS; round++) {
        for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
            if (clients[i].clientState != SCS_ZOMBIE) {
                continue;
            }
            if (clients[i].channel.UnsentFragmentsLeft()) {
                clients[i].channel.SendNextFragment(*port, serverTime);
            } else {
                SendEmptyToClient(i, true);
            }
        }
        sleepSource(STOP_ROUND_MSEC);
    }
    if (fileSystem) {
        fileSystem->ClearPureChecksums();
    }
    // Cleared before the session stops, so a call back into StopServer from there would return at
    // once.
    active = false;
    if (session) {
        session->Stop();
    }
}
