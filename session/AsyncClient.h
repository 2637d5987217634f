// vxAsyncClient, the multiplayer client: one UDP port of its own and one message channel to one
// server. It joins through challenge and connect, then every 16 ms game frame sends the player's
// user commands, reads snapshots and reliable messages and predicts ahead of the server through
// the game. vxServerScan, the list of servers found, is its first member.
#ifndef VX_SESSION_ASYNCCLIENT_H
#define VX_SESSION_ASYNCCLIENT_H

#include <cstdint>

#include "core/lib/NetAdr.h"
#include "core/lib/Str.h"
#include "framework/Net.h"
#include "framework/UsercmdGen.h"
#include "framework/files/FileSystem.h"
#include "session/MsgChannel.h"
#include "session/ServerScan.h"

class vxBitMsg;
class vxDict;
class vxUserInterface;
struct vxMapSpawnData;

// One archive of a server's download offer, in the server's order.
struct vxPakDownload {
    vxStr url;       // empty when the server offers nothing for it
    vxStr filename;  // relative to the save folder
    int size = 0;
    int checksum = 0;  // the one requested at the same place
};

enum clientUpdateState_t { UPDATE_NONE = 0, UPDATE_SENT = 1, UPDATE_READY = 2, UPDATE_DLING = 3, UPDATE_DONE = 4 };

enum clientState_t {
    CS_DISCONNECTED = 0,
    CS_PURERESTART = 1,
    CS_CHALLENGING = 2,
    CS_CONNECTING = 3,
    CS_CONNECTED = 4,
    CS_INGAME = 5
};

const int CLIENT_USERCMD_BACKUP = 256;
const int CLIENT_MAX_CLIENTS = 32;
// Where a server listens when its address names no port.
const int DEFAULT_SERVER_PORT = 27666;

class vxAsyncClient {
public:
    vxServerScan serverList;

    vxAsyncClient();

    bool IsActive() const { return active; }
    // Disconnects and stops the client.
    void Shutdown();
    bool InitPort();
    bool IsPortOpen() const { return port->boundAddress.port != 0; }
    void ClosePort();
    void ClearPendingPackets();
    void RunFrame();
    void ConnectToServer(const vxNetAdr adr);
    // The "connect" command's form: a number is an index into the server list.
    void ConnectToServer(const char* address);
    void Reconnect();
    void DisconnectFromServer();
    // The "serverInfo" command's form: a text to resolve, or empty for the joined server.
    void GetServerInfo(const char* address);
    // Sends "getInfo" with the scan's challenge.
    void GetServerInfo(const vxNetAdr& adr);
    void GetLANServers();
    void ListServers();
    void RemoteConsole(const char* command);
    void SendVersionCheck(bool fromMenu);
    void RequestServerList();
    // A game message to the server, in game only.
    void SendReliableGameMessage(const vxBitMsg& msg);
    // Keeps the server seeing the client while a map loads.
    void PacifierUpdate();
    // The network menu's commands: "abort" and "pure_abort" disconnect.
    static bool HandleGuiCommand(const char* cmd);

    // Statistics: -1 (or 0.0) until the channel is up.
    int GetTimeSinceLastPacket() const;
    int GetOutgoingRate() const;
    int GetIncomingRate() const;
    int GetPrediction() const;
    float GetOutgoingCompression() const;
    float GetIncomingCompression() const;
    float GetIncomingPacketLoss() const;
    int GetPredictedFrames() const { return numPredictedFrames; }
    // The slot the server gave this client; -1 until the channel is up.
    int GetLocalClientNum() const { return clientState >= CS_CONNECTED ? clientNum : -1; }

    // What the tests, the benchmark and the fuzz target replace: the port, the clock, the
    // identifiers' random source, the player's input, the map start and the session's data.
    void UsePort(vxPort* replacement) { port = replacement ? replacement : &clientPort; }
    void UseSpawnData(vxMapSpawnData* data);
    static unsigned int (*clockSource)();
    static unsigned int (*randomSource)();
    static vxUsercmd (*usercmdSource)();
    // Loads and starts the map of the session's spawn data; the flag as vxSessionStartMap's.
    static void (*startMap)(bool noFadeWipe);
    // Where the LAN query to a port goes: the broadcast address, which no test may use.
    static vxNetAdr (*lanQueryAddress)(int port);

    // Read access for the tests.
    int GetState() const { return clientState; }
    int GetClientNum() const { return clientNum; }
    int GetClientId() const { return clientId; }
    int GetClientTime() const { return clientTime; }
    int GetGameFrame() const { return gameFrame; }
    int GetGameTime() const { return gameTime; }
    int GetGameInitId() const { return gameInitId; }
    int GetSnapshotGameFrame() const { return snapshotGameFrame; }
    int GetSnapshotGameTime() const { return snapshotGameTime; }
    int GetSnapshotSequence() const { return snapshotSequence; }
    int GetGameTimeResidual() const { return gameTimeResidual; }
    int GetClientPredictTime() const { return clientPredictTime; }
    const vxNetAdr& GetServerAddress() const { return serverAddress; }
    int GetDownloadRequestId() const { return downloadRequestId; }
    const vxList<vxPakDownload>& GetDownloadList() const { return downloadList; }
    int GetUpdateState() const { return updateState; }
    const char* GetUpdateFile() const { return updateFile.c_str(); }
    const vxUsercmd& GetUserCmd(int frame, int slot) const {
        return userCmds[frame & (CLIENT_USERCMD_BACKUP - 1)][slot];
    }

private:
    bool active;
    int realTime;
    // Set by the first clock step after a reset: that step starts the clock and takes no time.
    bool clockStarted = false;
    int clientTime;
    vxPort clientPort;
    vxPort* port;
    vxMapSpawnData* spawnData;
    int clientId;
    int clientDataChecksum;
    int clientNum;
    int clientState;
    int clientPrediction;
    int clientPredictTime;
    vxNetAdr serverAddress;
    int serverId;
    int serverChallenge;
    int serverMessageSequence;
    vxNetAdr lastRconAddress;
    int lastRconTime;
    vxMsgChannel channel;
    int lastConnectTime;
    int lastEmptyTime;
    int lastPacketTime;
    int lastSnapshotTime;
    // A server in other game folders restarts the engine once per connect the user asked for.
    bool gameRestartDone;

    // The last download request: -1 while none is pending.
    int downloadRequestId;
    int requestedChecksums[MAX_PURE_PAKS];
    int requestedCount;
    vxList<vxPakDownload> downloadList;
    int totalDownloaded;
    int totalSize;

    // The version check and the update download.
    int updateState;
    int updateSentTime;
    bool showUpdateMessage;
    vxStr updateMessage;
    bool updateDirectDownload;
    vxStr updateURL;
    vxStr updateFile;
    int updateOpenMode;
    vxStr updateFallback;
    vxBackgroundDownload backgroundDownload;

    int snapshotSequence;
    int snapshotGameFrame;
    int snapshotGameTime;
    int gameInitId;
    int gameFrame;
    int gameTime;
    int gameTimeResidual;
    int numPredictedFrames;
    vxUsercmd userCmds[CLIENT_USERCMD_BACKUP][CLIENT_MAX_CLIENTS];
    // Per client, a bit for each command whose frame or time may be set: a snapshot clears
    // only those instead of the whole ring.
    uint64_t usercmdsTimed[CLIENT_MAX_CLIENTS][CLIENT_USERCMD_BACKUP / 64];
    vxUserInterface* guiNetMenu;

    vxMapSpawnData& SpawnData();
    void ResetConnection();
    void StartConnection(const vxNetAdr adr);
    void SetupConnection();
    bool CheckTimeout();
    void SendConnectionless(const vxBitMsg& msg);
    void SetStatus(const char* text);
    void ShowNetMenu();

    // Connectionless messages.
    void ProcessConnectionlessMessage(const vxNetAdr from, const vxBitMsg& msg);
    void ProcessChallengeResponseMessage(const vxNetAdr from, const vxBitMsg& msg);
    void ProcessConnectResponseMessage(const vxNetAdr from, const vxBitMsg& msg);
    void ProcessDisconnectMessage(const vxNetAdr from);
    void ProcessPrintMessage(const vxNetAdr from, const vxBitMsg& msg);
    void ProcessInfoResponseMessage(const vxNetAdr from, const vxBitMsg& msg);
    void ProcessServersListMessage(const vxNetAdr from, const vxBitMsg& msg);

    // Pure checks.
    bool ProcessPureMessage(const vxNetAdr from, const vxBitMsg& msg);
    void ProcessPureServerMessage(const vxNetAdr from, const vxBitMsg& msg);
    void ProcessReliableMessagePure(const vxBitMsg& msg);
    void UpdateDownloadRequest(const int missing[MAX_PURE_PAKS], int count);
    void ProcessDownloadInfoMessage(const vxNetAdr from, const vxBitMsg& msg);
    void ResetDownloads();
    void ReadDownloadList(const vxBitMsg& msg, bool& firstOffered, bool& complete);
    void AskDownloadConsent(bool firstOffered, bool complete);
    void HandleDownloads();
    void HandleArchiveDownloads();
    bool FetchArchive(const vxPakDownload& entry, int index, int startCount);
    void DownloadFailed(const char* reason);
    // The box for an archive whose checksum is not the one asked for; false.
    bool ChecksumFailed(int obtained, int expected);
    void ProcessVersionMessage(const vxBitMsg& msg);
    void SendVersionDLUpdate(int state);
    void HandleUpdateOffer();

    // The frame and the in-game messages.
    int UpdateTime(int limit);
    void ProcessDatagram(const vxNetAdr& from, byte* buffer, int size);
    void ProcessMessage(const vxNetAdr from, vxBitMsg& msg);
    void ProcessUnreliableServerMessage(const vxBitMsg& msg);
    void ProcessSnapshot(const vxBitMsg& msg, int serverGameInitId);
    void ProcessReliableServerMessages();
    void ProcessClientInfo(const vxBitMsg& msg);
    void ProcessSyncedCvars(const vxBitMsg& msg);
    void ProcessClientLeft(const vxBitMsg& msg);
    void InitGame(int initId, int frame, int time, const vxDict& serverInfo);
    // Whether a frame and time the server sent are a clock a server keeps; a developer print
    // names what was refused.
    static bool ServerClockKept(const char* what, int frame, int time);
    // Leaves the server with the text in a box and returns to the menu.
    void EndConnection(const char* text);
    void RunGameFrames();
    void DuplicateUsercmds(int frame, int time);
    void ClearUsercmds();
    void MarkUsercmdTimed(int frame, int client) {
        const int index = frame & (CLIENT_USERCMD_BACKUP - 1);
        usercmdsTimed[client][index >> 6] |= uint64_t(1) << (index & 63);
    }
    // The frame and time of every command of the client's ring but the count from frame.
    void ClearUsercmdTimesOutside(int client, int frame, int count);
    vxUsercmd TakeUsercmd();

    // Senders.
    void BeginUnreliable(vxBitMsg& msg, int gameInit, int id) const;
    // False when the channel refused the packet (a queue too large to travel).
    bool SendUnreliable(const vxBitMsg& msg);
    void SendReliable(const vxBitMsg& msg);
    bool SendEmptyToServer(bool force, bool mapLoad);
    void SendPingResponseToServer(int time);
    void SendUsercmdsToServer();
    void SendUserInfoToServer();
};

#endif
