// The connectionless datagrams of the network: queries, the connection handshake, pure-archive
// lists, download offers, the remote console and the master server's messages. Each is a
// 16-bit -1, the message name and its fields; this file holds the layouts as writers and
// readers, and vxNetReader, the checked reader every message from a peer goes through.
#ifndef VX_SESSION_CONNECTIONLESS_H
#define VX_SESSION_CONNECTIONLESS_H

#include "core/lib/BitMsg.h"
#include "core/lib/Dict.h"
#include "core/lib/List.h"
#include "core/lib/NetAdr.h"
#include "core/lib/Str.h"
#include "framework/files/FileSystem.h"

const int CONNECTIONLESS_MESSAGE_ID = -1;
const int ASYNC_PROTOCOL_MAJOR = 1;
const int ASYNC_PROTOCOL_MINOR = 42;
const int ASYNC_PROTOCOL_VERSION = (ASYNC_PROTOCOL_MAJOR << 16) | ASYNC_PROTOCOL_MINOR;
// Receivers read a message name into this many bytes.
const int MAX_CONNECTIONLESS_NAME = 2048;
const int MAX_INFO_CLIENTS = 32;
// What the readers keep of a player name in "infoResponse", and of the texts of
// "newVersion" and the remote console.
const int MAX_INFO_NAME = 32;
const int MAX_STRING_CHARS = 1024;
// What a server keeps of the client identifier and the password of "connect".
const int MAX_CONNECT_GUID = 12;
const int MAX_CONNECT_PASSWORD = 17;

enum {
    SERVER_PRINT_MISC = 0,
    SERVER_PRINT_BADPROTOCOL = 1,
    SERVER_PRINT_RCON = 2,
    SERVER_PRINT_GAMEDENY = 3,
    SERVER_PRINT_BADCHALLENGE = 4
};

enum { SERVER_DL_REDIRECT = 1, SERVER_DL_LIST = 2, SERVER_DL_NONE = 3 };

enum { SERVER_PAK_NO = 0, SERVER_PAK_YES = 1, SERVER_PAK_END = 2 };

// Reads a peer's message without trusting it: past the end every number is -1 and every
// string empty, and overrun says that the message ran out before the layout did.
class vxNetReader {
public:
    explicit vxNetReader(const vxBitMsg& msg) : msg(msg) {}

    int Long() { return Bits(32); }
    int Short() { return Bits(-16); }
    int Byte() { return Bits(8); }
    int Bits(int numBits);
    // At most size - 1 characters are kept; the rest of a longer string is read and dropped.
    void String(char* buffer, int size);
    void String(vxStr& text, int size);
    // A dictionary written against no base.
    void Dict(vxDict& dict);
    // A list of longs ending with 0; false when it ran out or held more than maxCount.
    bool ChecksumList(int* checksums, int maxCount, int& count);

    bool overrun = false;
    const vxBitMsg& msg;
};

// Peer text made safe to print: control characters below 32 but the line end are dropped, so
// no escape sequence, bell or clear reaches this machine's terminal.
vxStr PeerText(const char* text);

// Starts a connectionless datagram: overflow is allowed, so a message too long for its buffer
// comes back with IsOverflowed set and is not sent.
void Connectionless_Begin(vxBitMsg& msg, const char* name);
// The name of a connectionless datagram, read from its start; false when the first 16 bits
// are not -1 or no name follows.
bool Connectionless_ReadName(const vxBitMsg& msg, char name[MAX_CONNECTIONLESS_NAME]);

// ---- client to server ----

struct vxConnectMsg {
    int protocol = ASYNC_PROTOCOL_VERSION;
    int checksum = 0;
    int challenge = 0;
    int clientId = 0;
    int maxRate = 0;
    vxStr guid;
    vxStr password;
};

struct vxChecksumListMsg {
    int challenge = 0;
    int clientId = 0;
    int requestNum = 0;  // "downloadRequest" only
    int numChecksums = 0;
    int checksums[MAX_PURE_PAKS];
};

struct vxRconMsg {
    vxStr password;
    vxStr command;
};

bool Connectionless_WriteGetInfo(vxBitMsg& msg, int challenge);
bool Connectionless_WriteChallenge(vxBitMsg& msg, int clientId);
bool Connectionless_WriteConnect(vxBitMsg& msg, const vxConnectMsg& connect);
bool Connectionless_WritePureClient(vxBitMsg& msg, const vxChecksumListMsg& list);
bool Connectionless_WriteDownloadRequest(vxBitMsg& msg, const vxChecksumListMsg& list);
bool Connectionless_WriteRcon(vxBitMsg& msg, const char* password, const char* command);

// The readers start after the name and return false when the message was malformed.
bool Connectionless_ReadGetInfo(const vxBitMsg& msg, int& challenge);
bool Connectionless_ReadChallenge(const vxBitMsg& msg, int& clientId);
bool Connectionless_ReadConnect(const vxBitMsg& msg, vxConnectMsg& connect);
bool Connectionless_ReadPureClient(const vxBitMsg& msg, vxChecksumListMsg& list);
bool Connectionless_ReadDownloadRequest(const vxBitMsg& msg, vxChecksumListMsg& list);
bool Connectionless_ReadRcon(const vxBitMsg& msg, vxRconMsg& rcon);

// ---- server to client ----

struct vxInfoClient {
    int slot;
    int ping;
    int rate;
    char name[MAX_INFO_NAME];
};

struct vxInfoResponseMsg {
    int challenge = 0;
    int protocol = ASYNC_PROTOCOL_VERSION;
    vxDict serverInfo;
    int numClients = 0;
    vxInfoClient clients[MAX_INFO_CLIENTS];
};

struct vxChallengeResponseMsg {
    int challenge = 0;
    int serverId = 0;
    vxStr gameBase;
    vxStr game;
};

struct vxConnectResponseMsg {
    int clientNum = 0;
    int gameInitId = 0;
    int gameFrame = 0;
    int gameTime = 0;
    vxDict serverInfo;
};

struct vxDownloadEntry {
    int type = SERVER_PAK_NO;
    vxStr name;
    vxStr url;  // SERVER_PAK_YES only
    int size = 0;
};

struct vxDownloadInfoMsg {
    int requestNum = 0;
    int type = SERVER_DL_NONE;
    vxStr url;                        // SERVER_DL_REDIRECT
    vxList<vxDownloadEntry> entries;  // SERVER_DL_LIST
};

struct vxPrintMsg {
    int type = SERVER_PRINT_MISC;
    int code = 0;  // SERVER_PRINT_GAMEDENY only
    vxStr text;
};

bool Connectionless_WriteInfoResponse(vxBitMsg& msg, const vxInfoResponseMsg& info);
bool Connectionless_WriteChallengeResponse(vxBitMsg& msg, const vxChallengeResponseMsg& response);
bool Connectionless_WriteConnectResponse(vxBitMsg& msg, const vxConnectResponseMsg& response);
bool Connectionless_WritePureServer(vxBitMsg& msg, const int* checksums, int count);
bool Connectionless_WriteDownloadInfo(vxBitMsg& msg, const vxDownloadInfoMsg& info);
bool Connectionless_WritePrint(vxBitMsg& msg, const vxPrintMsg& print);
bool Connectionless_WriteDisconnect(vxBitMsg& msg);

bool Connectionless_ReadInfoResponse(const vxBitMsg& msg, vxInfoResponseMsg& info);
bool Connectionless_ReadChallengeResponse(const vxBitMsg& msg, vxChallengeResponseMsg& response);
bool Connectionless_ReadConnectResponse(const vxBitMsg& msg, vxConnectResponseMsg& response);
bool Connectionless_ReadPureServer(const vxBitMsg& msg, int* checksums, int maxCount, int& count);
bool Connectionless_ReadDownloadInfo(const vxBitMsg& msg, vxDownloadInfoMsg& info);
bool Connectionless_ReadPrint(const vxBitMsg& msg, vxPrintMsg& print);

// ---- master server and update service ----

struct vxGetServersMsg {
    int protocol = ASYNC_PROTOCOL_VERSION;
    vxStr game;
    int filterPassword = 0;  // 2 bits each
    int filterPlayers = 0;
    int filterGameType = 0;
};

struct vxVersionCheckMsg {
    int protocol = ASYNC_PROTOCOL_VERSION;
    vxStr version;
    vxStr guid;
};

struct vxNewVersionMsg {
    vxStr message;
    bool directDownload = false;
    vxStr url;
    int fileType = 0;
    vxStr fallbackUrl;
};

bool Connectionless_WriteHeartbeat(vxBitMsg& msg);
bool Connectionless_WriteGetServers(vxBitMsg& msg, const vxGetServersMsg& request);
bool Connectionless_WriteServers(vxBitMsg& msg, const vxNetAdr* servers, int count);
bool Connectionless_WriteVersionCheck(vxBitMsg& msg, const vxVersionCheckMsg& check);
bool Connectionless_WriteNewVersion(vxBitMsg& msg, const vxNewVersionMsg& version);
bool Connectionless_WriteVersionDL(vxBitMsg& msg, int status);

bool Connectionless_ReadGetServers(const vxBitMsg& msg, vxGetServersMsg& request);
// Every whole address left in the datagram; a partial one at the end is dropped.
bool Connectionless_ReadServers(const vxBitMsg& msg, vxList<vxNetAdr>& servers);
bool Connectionless_ReadVersionCheck(const vxBitMsg& msg, vxVersionCheckMsg& check);
bool Connectionless_ReadNewVersion(const vxBitMsg& msg, vxNewVersionMsg& version);
bool Connectionless_ReadVersionDL(const vxBitMsg& msg, int& protocol, int& status);

#endif
