// vxAsyncServer, the multiplayer server: one UDP port, 1,024 challenges and 32 client slots,
// each with its message channel. It hands out challenges, checks connects, runs 16 ms game
// frames with the clients' user commands and sends snapshots within each client's rate; it
// answers info queries and the remote console and tells the master servers it exists.
#ifndef VX_SESSION_ASYNCSERVER_H
#define VX_SESSION_ASYNCSERVER_H

#include "core/lib/NetAdr.h"
#include "framework/Net.h"
#include "framework/UsercmdGen.h"
#include "session/MsgChannel.h"

class vxStr;
class vxDict;

const int MAX_ASYNC_CLIENTS = 32;
const int MAX_CHALLENGES = 1024;
const int MAX_USERCMD_BACKUP = 256;
const int MAX_USERCMD_RELAY = 10;
// The reliable bytes the server takes from one client: a burst, then a steady rate.
const int RELIABLE_BURST_BYTES = 4096;
const int RELIABLE_BYTES_PER_SECOND = 2048;
const int ASYNC_STATS_SAMPLES = 60;
// The game-init identifier a client sends while it loads a map.
const int ID_MAP_LOAD = -2;

enum serverClientState_t { SCS_FREE = 0, SCS_ZOMBIE = 1, SCS_PUREWAIT = 2, SCS_CONNECTED = 3, SCS_INGAME = 4 };

enum serverPureState_t { PURE_NONE = 0, PURE_WAIT = 1, PURE_DONE = 2 };

// Unreliable and reliable message identifiers, both ways.
enum {
    SERVER_UNRELIABLE_MESSAGE_EMPTY = 0,
    SERVER_UNRELIABLE_MESSAGE_PING = 1,
    SERVER_UNRELIABLE_MESSAGE_GAMEINIT = 2,
    SERVER_UNRELIABLE_MESSAGE_SNAPSHOT = 3
};
enum {
    SERVER_RELIABLE_MESSAGE_PURE = 0,
    SERVER_RELIABLE_MESSAGE_RELOAD = 1,
    SERVER_RELIABLE_MESSAGE_CLIENTINFO = 2,
    SERVER_RELIABLE_MESSAGE_SYNCEDCVARS = 3,
    SERVER_RELIABLE_MESSAGE_PRINT = 4,
    SERVER_RELIABLE_MESSAGE_DISCONNECT = 5,
    SERVER_RELIABLE_MESSAGE_APPLYSNAPSHOT = 6,
    SERVER_RELIABLE_MESSAGE_GAME = 7,
    SERVER_RELIABLE_MESSAGE_ENTERGAME = 8
};
enum {
    CLIENT_UNRELIABLE_MESSAGE_EMPTY = 0,
    CLIENT_UNRELIABLE_MESSAGE_PINGRESPONSE = 1,
    CLIENT_UNRELIABLE_MESSAGE_USERCMD = 2
};
enum {
    CLIENT_RELIABLE_MESSAGE_PURE = 0,
    CLIENT_RELIABLE_MESSAGE_CLIENTINFO = 1,
    CLIENT_RELIABLE_MESSAGE_PRINT = 2,
    CLIENT_RELIABLE_MESSAGE_DISCONNECT = 3,
    CLIENT_RELIABLE_MESSAGE_GAME = 4
};

struct vxServerChallenge {
    vxNetAdr address;
    int clientId;
    int challenge;
    int time;
    int pingTime;
    bool connected;
    int pureState;
};

// Lines that anyone on the network can cause, printed at most a few a second per kind; the
// first line of the next second says how many were left out.
struct vxFloodLines {
    int windowStart;
    int printed;
    int leftOut;
    bool Allow(int now, const char* kind);
};

struct vxServerClient {
    int clientId;
    int clientState;
    int clientPrediction;
    int clientAheadTime;
    int clientRate;
    int clientPing;
    int gameInitSequence;
    int gameFrame;
    int gameTime;
    vxMsgChannel channel;
    int lastConnectTime;
    int lastEmptyTime;
    int lastPingTime;
    int lastSnapshotTime;
    int lastPacketTime;
    int lastInputTime;
    int snapshotSequence;
    int acknowledgeSnapshotSequence;
    int numDuplicatedUsercmds;
    // User command messages refused in a row for a frame far from ours, and the server time of
    // the first of them.
    int refusedUsercmds;
    int firstRefusedUsercmdTime;
    // The game holds a player for the slot: entering the game again frees it first.
    bool playerSpawned;
    char guid[12];
    // What the client's reliable messages may still take, in byte-milliseconds, and when it
    // was last filled: the rest wait in its channel.
    int reliableBudget;
    int reliableBudgetTime;
};

class vxAsyncServer {
public:
    vxAsyncServer();

    bool IsActive() const { return active; }
    // The reason of a failure goes to `failure` when given, else to the console.
    bool InitPort(vxStr* failure = nullptr);
    void ClosePort();
    int GetPort() const;
    vxNetAdr GetBoundAdr() const;
    void Spawn();
    void StopServer();
    void ExecuteMapChange();
    void RunFrame();
    void PacifierUpdate();

    void DropClient(int clientNum, const char* reason);
    void UpdateUI(int clientNum);
    void SendHeartbeatIfDue(bool force);
    void PrintLocalServerInfo();
    int GetLocalClientNum() const { return localClientNum; }
    bool IsClientInGame(int clientNum) const;
    int GetNumClients() const;
    int GetNumIdleClients() const;

    // Game messages, for the network system interface.
    void SendReliableGameMessage(int clientNum, const vxBitMsg& msg);
    void SendReliableGameMessageExcluding(int clientNum, const vxBitMsg& msg);
    void LocalClientSendReliableMessage(const vxBitMsg& msg);

    // Statistics.
    int GetOutgoingRate() const;
    int GetIncomingRate() const;
    int GetClientOutgoingRate(int clientNum) const;
    int GetClientIncomingRate(int clientNum) const;
    float GetClientOutgoingCompression(int clientNum) const;
    float GetClientIncomingCompression(int clientNum) const;
    float GetClientIncomingPacketLoss(int clientNum) const;
    int GetClientPing(int clientNum) const;
    int GetClientPrediction(int clientNum) const;
    int GetClientTimeSinceLastPacket(int clientNum) const;
    int GetClientTimeSinceLastInput(int clientNum) const;
    void GetAsyncStatsMessage(vxStr& msg) const;
    // The residual not yet turned into game frames, the console's "server delay".
    int GetServerDelay() const { return gameTimeResidual; }

    // What the tests and benchmarks replace: the port the server uses (the server's own by
    // default), the clock and the random source of identifiers and challenges. The port reads
    // ahead: a frame drains every client's datagrams.
    void UsePort(vxPort* replacement) {
        port = replacement ? replacement : &serverPort;
        port->SetReadAhead(true);
    }
    static unsigned int (*clockSource)();
    static void (*sleepSource)(int milliseconds);
    // Loads and starts the map of the session's spawn data.
    static void (*startMap)();
    static unsigned int (*randomSource)();

    // One of a client's user commands, as vxAsyncNetwork::ReadUserCmdDelta reads it, with the
    // read position held in a register while the message has room for the longest command.
    static void ReadUserCmd(const vxBitMsg& msg, vxUsercmd& cmd, const vxUsercmd* base);

    // Read access for the tests.
    const vxServerClient& GetClient(int clientNum) const { return clients[clientNum]; }
    const vxServerChallenge& GetChallenge(int index) const { return challenges[index]; }
    int GetGameFrame() const { return gameFrame; }
    int GetGameTime() const { return gameTime; }
    int GetServerTime() const { return serverTime; }
    int GetGameInitId() const { return gameInitId; }
    int GetServerId() const { return serverId; }
    const vxUsercmd& GetUserCmd(int frame, int clientNum) const {
        return userCmds[frame & (MAX_USERCMD_BACKUP - 1)][clientNum];
    }

private:
    bool active;
    int realTime;
    int serverTime;
    vxPort serverPort;
    vxPort* port;
    int serverId;
    int serverDataChecksum;
    int localClientNum;
    vxServerChallenge challenges[MAX_CHALLENGES];
    vxServerClient clients[MAX_ASYNC_CLIENTS];
    vxUsercmd userCmds[MAX_USERCMD_BACKUP][MAX_ASYNC_CLIENTS];
    int gameInitId;
    int gameFrame;
    int gameTime;
    int gameTimeResidual;
    vxNetAdr rconAddress;
    int nextHeartbeatTime;
    int nextAsyncStatsTime;
    bool serverReloadingEngine;
    bool noRconOutput;
    int stats[ASYNC_STATS_SAMPLES];
    int statsIndex;
    int statsSum;
    int statsMax;
    int statsMaxIndex;
    // Failed remote-console passwords are answered once a second per address.
    struct vxRconRefusal {
        vxNetAdr address;
        int time;
    };
    vxRconRefusal rconRefusals[16];
    int rconRefusalNext;
    vxFloodLines challengeLines;
    vxFloodLines infoLines;
    vxFloodLines badPacketLines;
    vxFloodLines reconnectLines;

    // Handshake and slots.
    bool ProcessConnectionlessMessage(const vxNetAdr from, const vxBitMsg& msg);
    void ProcessChallengeMessage(const vxNetAdr from, const vxBitMsg& msg);
    void ProcessConnectMessage(const vxNetAdr from, const vxBitMsg& msg);
    int ValidateChallenge(const vxNetAdr from, int challenge, int clientId);
    void InitClient(int clientNum, int clientId, int clientRate);
    void ClearClient(int clientNum);
    // Takes a slot out of the game to a waiting state; its player goes with it.
    void LeaveGame(int clientNum, int state);
    void CheckClientTimeouts();
    void SendConnectionlessPrint(const vxNetAdr to, int type, const char* text, int code = 0);
    void ClearChallenges();

    // The frame.
    int UpdateTime(int limit);
    bool ProcessMessage(const vxNetAdr from, vxBitMsg& msg);
    // A client's datagram, reliable messages first; an error the game raises on them drops
    // that client, and the server goes on with the others.
    void ProcessClientMessages(int clientNum, const vxBitMsg& msg);
    void ProcessUnreliableClientMessage(int clientNum, const vxBitMsg& msg);
    void ProcessReliableClientMessages(int clientNum);
    void FillReliableBudget(vxServerClient& client) const;
    void RefuseUsercmds(int clientNum);
    void ProcessConnectionlessMessages();
    void UpdateIdleFlag();
    void RunGameFrames();
    void SendToClients();
    void PrintAsyncStats();
    void LocalClientInput();
    void DuplicateUserCommands(int frame, int time);
    void UpdateAsyncStats();

    // Senders.
    void SendEmptyToClient(int clientNum, bool force);
    void SendPingToClient(int clientNum);
    void SendGameInitMessage(int clientNum);
    bool SendSnapshotToClient(int clientNum);
    bool SendReliableMessage(int clientNum, const vxBitMsg& msg);
    void SendUserInfoToClient(int clientNum, int infoNum, const vxDict& info);
    void SendUserInfoBroadcast(int clientNum, const vxDict& info, bool sendToAll);
    void SendSyncedCvarsToClient(int clientNum, const vxDict& cvars);
    void SendSyncedCvarsBroadcast(const vxDict& cvars);
    void SendPrintToClient(int clientNum, const char* text);
    void SendPrintBroadcast(const char* text);
    void SendApplySnapshotToClient(int clientNum, int sequence);
    void SendEnterGameToClient(int clientNum);
    void SendUnreliable(int clientNum, const vxBitMsg& msg);
    // Fills the message with an unreliable header: gameInitId and the identifier.
    void BeginUnreliable(vxBitMsg& msg, int id) const;

    // Remote console, info and heartbeats.
    // True when a command ran: only then does the frame stop early.
    bool ProcessRemoteConsoleMessage(const vxNetAdr from, const vxBitMsg& msg);
    bool AllowRconRefusal(const vxNetAdr from);
    void SendInfoResponse(const vxNetAdr from, const vxBitMsg& msg);
    void SendHeartbeat();
    static void RemoteConsoleRedirect(const char* text);
    void RemoteConsoleOutput(const char* text);

    // Pure checks and download offers.
    bool IsPure() const;
    // False, with nothing sent, while the server's pure list is empty.
    bool SendPureServerMessage(const vxNetAdr to);
    bool SendReliablePureToClient(int clientNum);
    // Reads a client's list and compares it with the server's; the refusal's text in reply.
    bool ProcessPureMessage(const char* who, const vxBitMsg& msg, vxStr& reply);
    void ProcessPureClientMessage(const vxNetAdr from, const vxBitMsg& msg);
    void ProcessReliablePure(int clientNum, const vxBitMsg& msg);
    void ProcessDownloadRequest(const vxNetAdr from, const vxBitMsg& msg);

    // Spawn and map change.
    void InitLocalClient(int clientNum);
    void BeginLocalClient();
};

#endif
