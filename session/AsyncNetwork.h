// The asynchronous network's front: the one server and the one client, the master servers, the
// network commands and console variables, and the network's part of every engine frame. The
// common object starts it, runs it from Frame and GUIFrame and stops it.
#ifndef VX_SESSION_ASYNCNETWORK_H
#define VX_SESSION_ASYNCNETWORK_H

#include "core/lib/NetAdr.h"
#include "core/lib/Str.h"
#include "game/PeerClock.h"
#include "session/AsyncClient.h"
#include "session/AsyncServer.h"

class vxBitMsg;
class vxCVar;
class vxUsercmd;

const int MAX_MASTER_SERVERS = 5;
// Where a master listens when its name carries no port.
const int DEFAULT_MASTER_PORT = 27650;
// Past this many repeats of one command in a row its attack and large moves fade.
const int MAX_USERCMD_DUPLICATION = 25;
// The user-command inhibit reason the network holds while the console is open.
const int INHIBIT_ASYNC = 1;
// The longest round trip a ping records: the info answer carries it in a short.
const int MAX_CLIENT_PING = 32767;

struct vxMasterServer {
    vxCVar* var;
    vxNetAdr address;  // all zero (NA_BAD) until resolved, and when resolution failed
    bool resolved;
};

class vxAsyncNetwork {
public:
    static vxAsyncServer server;
    static vxAsyncClient client;

    static void Init();
    static void Shutdown();
    static void RunFrame();

    // The address of master server index (0 to 4), resolved once per change of its variable;
    // false when it has no name or the name did not resolve.
    static bool GetMasterAddress(int index, vxNetAdr& adr);
    // Master 0's entry as it stands: all zero when it has none.
    static vxNetAdr GetMasterAddress();

    // One user command, whole without a base, else coded against it. The reader clears the
    // whole record first.
    static void WriteUserCmdDelta(vxBitMsg& msg, const vxUsercmd& cmd, const vxUsercmd* base);
    static void ReadUserCmdDelta(const vxBitMsg& msg, vxUsercmd& cmd, const vxUsercmd* base);

    // Makes current a repeat of previous for the frame and time when current holds no newer
    // input; true when it did.
    static bool DuplicateUsercmd(const vxUsercmd& previous, vxUsercmd& current, int frame, int time);
    // Buttons, moves or angles differ; mouse deltas, impulse and flags do not count.
    static bool UsercmdInputChanged(const vxUsercmd& previous, const vxUsercmd& current);

    // The session command a game frame returned: only "game_startmenu" does anything.
    static void ExecuteSessionCommand(const char* sessCmd);

    // A "#str_" key's text, or the text itself.
    static const char* Localize(const char* text);
    // A language text with its "%s", "%d" or "%i" replaced by the arguments in order.
    static vxStr FormatLocalized(const char* key, const char* first, const char* second = nullptr);
    // Resets the cheat-protected variables, but not the network's own settings.
    static void ResetCheatsKeepingNetworkSettings();

    // The registration of the network's console commands.
    static void RegisterCommands();

    // The network's console variables.
    static vxCVar verbose;
    static vxCVar allowCheats;
    static vxCVar serverDedicated;
    static vxCVar serverSnapshotDelay;
    static vxCVar serverMaxClientRate;
    static vxCVar clientMaxRate;
    static vxCVar serverMaxUsercmdRelay;
    static vxCVar serverZombieTimeout;
    static vxCVar serverClientTimeout;
    static vxCVar clientServerTimeout;
    static vxCVar serverDrawClient;
    static vxCVar serverRemoteConsolePassword;
    static vxCVar clientPrediction;
    static vxCVar clientMaxPrediction;
    static vxCVar clientUsercmdBackup;
    static vxCVar clientFrameSleep;
    static vxCVar clientRemoteConsoleAddress;
    static vxCVar clientRemoteConsolePassword;
    static vxCVar master0;
    static vxCVar master1;
    static vxCVar master2;
    static vxCVar master3;
    static vxCVar master4;
    static vxCVar LANServer;
    static vxCVar serverReloadEngine;
    static vxCVar idleServer;
    static vxCVar clientDownload;

private:
    static vxMasterServer masterServers[MAX_MASTER_SERVERS];
};

// The network system interface's one object, which vxAsyncNetworkInit installs in networkSystem.
class vxNetworkSystem;
vxNetworkSystem* vxAsyncNetworkSystem();

// The common object's and the main menu's entry points.
void vxAsyncNetworkInit();
void vxAsyncNetworkRunFrame();
void vxAsyncNetworkShutdown();
void vxAsyncNetworkRequestServerList();

#endif
