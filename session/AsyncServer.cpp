// The server's object, the connectionless dispatcher, challenges, the connect checks in their
// order, and the life of a client slot.
#include "session/AsyncServer.h"

#include <sys/random.h>

#include <cstring>

#include "core/lib/LangDict.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "game/Game.h"
#include "session/AsyncNetwork.h"
#include "session/Connectionless.h"
#include "session/SessionLocal.h"

namespace {

// Identifiers and challenges must not be guessable from the clock: the kernel's generator.
unsigned int KernelRandom() {
    unsigned int value = 0;
    // getrandom returns the number of bytes it wrote, or -1. Anything but the full size counts as
    // failure, so a partly filled value is not returned.
    if (getrandom(&value, sizeof(value), 0) != static_cast<ssize_t>(sizeof(value))) {
        // Without the kernel's generator the clock is all there is.
        value = Sys_Milliseconds() * 2654435761u;
    }
    return value;
}

// Compared with "<=" in ValidateChallenge: a client that connected at 10000 is turned away up to
// 11999 and may try again from 12000.
const int RECONNECT_GUARD_MSEC = 1999;

// Sys_CompareNetAdrBase leaves the port out, so it is compared separately here. Challenges need
// this strict form, while client slots also accept a changed port when the client id matches.
bool SameAddressAndPort(const vxNetAdr& a, const vxNetAdr& b) {
    return Sys_CompareNetAdrBase(a, b) && a.port == b.port;
}

}  // namespace

// The clock, the sleep and the random numbers are reached through pointers, so they can be
// replaced without touching the server's logic. New challenges come from randomSource.
unsigned int (*vxAsyncServer::clockSource)() = Sys_Milliseconds;
void (*vxAsyncServer::sleepSource)(int) = Sys_Sleep;
unsigned int (*vxAsyncServer::randomSource)() = KernelRandom;

// Leaves an idle server with every slot free and no port. A localClientNum of -1 matches no slot,
// so the exemptions for the local client in DropClient and CheckClientTimeouts apply to nobody
// until one is set.
vxAsyncServer::vxAsyncServer() {
    active = false;
    realTime = serverTime = 0;
    UsePort(nullptr);
    serverId = serverDataChecksum = 0;
    localClientNum = -1;
    ClearChallenges();
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        ClearClient(i);
    }
    memset(userCmds, 0, sizeof(userCmds));
    gameInitId = gameFrame = gameTime = gameTimeResidual = 0;
    memset(&rconAddress, 0, sizeof(rconAddress));
    nextHeartbeatTime = nextAsyncStatsTime = 0;
    serverReloadingEngine = false;
    noRconOutput = true;
    memset(stats, 0, sizeof(stats));
    statsIndex = statsSum = statsMax = statsMaxIndex = 0;
    memset(rconRefusals, 0, sizeof(rconRefusals));
    rconRefusalNext = 0;
    memset(&challengeLines, 0, sizeof(challengeLines));
    memset(&infoLines, 0, sizeof(infoLines));
    memset(&badPacketLines, 0, sizeof(badPacketLines));
    memset(&reconnectLines, 0, sizeof(reconnectLines));
}

namespace {
// The limit applies to each vxFloodLines object separately, so a flood of challenges does not use
// up the lines for bad packets.
const int FLOOD_LINES_PER_SECOND = 4;
}

// Counts in windows of one second that begin with a call, not on a fixed beat. Of ten calls within
// one window four are allowed and six counted. The next call at least 1000 ms after the window
// began prints that six were left out and is allowed itself. Without another call the number is
// not printed.
bool vxFloodLines::Allow(int now, const char* kind) {
    // The second test restarts the window when the clock has gone back. Otherwise output could
    // stay blocked until the old time was reached again.
    if (now - windowStart >= 1000 || now < windowStart) {
        if (leftOut > 0) {
            common->Printf("%d %s lines left out\n", leftOut, kind);
        }
        windowStart = now;
        printed = leftOut = 0;
    }
    if (printed < FLOOD_LINES_PER_SECOND) {
        printed++;
        return true;
    }
    leftOut++;
    return false;
}

// Zeroed entries have time 0, so ProcessChallengeMessage picks them before any entry with a later
// time.
void vxAsyncServer::ClearChallenges() { memset(challenges, 0, sizeof(challenges)); }

// The range test comes first, so any number may be passed, including the -1 that stands for no
// client.
bool vxAsyncServer::IsClientInGame(int clientNum) const {
    return clientNum >= 0 && clientNum < MAX_ASYNC_CLIENTS && clients[clientNum].clientState == SCS_INGAME;
}

int vxAsyncServer::GetNumClients() const {
    int count = 0;
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        // Client states are compared by order throughout this code, so their order in the
        // enumeration is part of the logic. Slots still in the pure check are not counted here,
        // although ProcessConnectMessage does count them.
        count += clients[i].clientState >= SCS_CONNECTED ? 1 : 0;
    }
    return count;
}

int vxAsyncServer::GetNumIdleClients() const {
    int count = 0;
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        // Idle means more than 30 seconds of server time without input. InitClient sets
        // lastInputTime to the current time, so a newcomer is not idle at once.
        if (clients[i].clientState >= SCS_CONNECTED && serverTime - clients[i].lastInputTime > 30000) {
            count++;
        }
    }
    return count;
}

// Answers a sender who has no channel yet, so delivery is not guaranteed. The text may be a
// "#str_" key. The code carries the game's reply when it denies a connection. Text that does not
// fit the buffer is not sent at all.
void vxAsyncServer::SendConnectionlessPrint(const vxNetAdr to, int type, const char* text, int code) {
    byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    vxPrintMsg print;
    print.type = type;
    print.code = code;
    print.text = text;
    if (Connectionless_WritePrint(msg, print)) {
        port->SendPacket(to, msg.GetReadData(), msg.GetSize());
    }
}

// A client normally comes through here several times: "challenge" gives it a number, "connect"
// presents that number, and on a pure server "pureClient" comes before a second "connect".
// "getInfo" and "rcon" are tested before the active check, so they work with no game running.
// Every other name then gets a print, while on an active server an unknown name is ignored. Only
// the remote console's result is passed back to the caller; the rest return false.
bool vxAsyncServer::ProcessConnectionlessMessage(const vxNetAdr from, const vxBitMsg& msg) {
    char name[MAX_CONNECTIONLESS_NAME];
    vxNetReader reader(msg);
    reader.String(name, sizeof(name));
    if (vxStr::CompareNoCase(name, "getInfo") == 0) {
        SendInfoResponse(from, msg);
        return false;
    }
    if (vxStr::CompareNoCase(name, "rcon") == 0) {
        return ProcessRemoteConsoleMessage(from, msg);
    }
    if (!active) {
        SendConnectionlessPrint(from, SERVER_PRINT_MISC, "#str_04849");
        return false;
    }
    if (vxStr::CompareNoCase(name, "challenge") == 0) {
        ProcessChallengeMessage(from, msg);
    } else if (vxStr::CompareNoCase(name, "connect") == 0) {
        ProcessConnectMessage(from, msg);
    } else if (vxStr::CompareNoCase(name, "pureClient") == 0) {
        ProcessPureClientMessage(from, msg);
    } else if (vxStr::CompareNoCase(name, "downloadRequest") == 0) {
        ProcessDownloadRequest(from, msg);
    }
    return false;
}

// A client that repeats its request, for example because the answer was lost, gets the same
// challenge again. A new one would make the number it may already be using worthless.
void vxAsyncServer::ProcessChallengeMessage(const vxNetAdr from, const vxBitMsg& msg) {
    int clientId = 0;
    if (!Connectionless_ReadChallenge(msg, clientId)) {
        if (badPacketLines.Allow(realTime, "bad packet")) {
            common->DeveloperPrintf("%s: bad challenge message\n", Sys_NetAdrToString(from));
        }
        return;
    }
    int oldest = 0;
    int oldestTime = 0x7fffffff;
    int i = 0;
    for (; i < MAX_CHALLENGES; i++) {
        const vxServerChallenge& entry = challenges[i];
        // Entries already used for a connection are passed over, so that client gets a new
        // challenge. The port is not compared; the client id tells apart several clients behind
        // one address.
        if (!entry.connected && Sys_CompareNetAdrBase(entry.address, from) && entry.clientId == clientId) {
            break;
        }
        if (entry.time < oldestTime) {
            oldestTime = entry.time;
            oldest = i;
        }
    }
    // No match: the entry with the smallest creation time is overwritten. The table therefore
    // stays at a fixed size, and a flood of requests pushes out the oldest challenges first.
    if (i == MAX_CHALLENGES) {
        i = oldest;
        vxServerChallenge& entry = challenges[i];
        entry.address = from;
        entry.clientId = clientId;
        entry.challenge = static_cast<int>(randomSource());
        entry.time = serverTime;
        entry.connected = false;
        entry.pureState = PURE_NONE;
    }
    vxServerChallenge& entry = challenges[i];
    // Set on every request, while time is set only on creation. Repeated requests therefore do not
    // protect an entry from being replaced, and the ping is measured from the latest one.
    entry.pingTime = serverTime;
    if (challengeLines.Allow(realTime, "challenge")) {
        common->Printf("sending challenge 0x%x to %s\n", entry.challenge, Sys_NetAdrToString(from));
    }

    byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg out;
    out.Init(buffer, sizeof(buffer));
    vxChallengeResponseMsg response;
    response.challenge = entry.challenge;
    response.serverId = serverId;
    response.gameBase = cvarSystem->GetCVarString("fs_game_base");
    response.game = cvarSystem->GetCVarString("fs_game");
    if (Connectionless_WriteChallengeResponse(out, response)) {
        port->SendPacket(from, out.GetReadData(), out.GetSize());
    }
}

// Returns the entry's index in challenges, or -1 when the connect must stop. A client that returns
// too soon is only noted on the server's console, while a wrong challenge is also answered with a
// print.
int vxAsyncServer::ValidateChallenge(const vxNetAdr from, int challenge, int clientId) {
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        const vxServerClient& client = clients[i];
        if (client.clientState == SCS_FREE) {
            continue;
        }
        const vxNetAdr& remote = client.channel.GetRemoteAddress();
        // The same host counts as the same client if either the id or the port agrees. That covers
        // a restarted client with a new id on its old port as well as one whose port has changed.
        if (Sys_CompareNetAdrBase(from, remote) && (clientId == client.clientId || from.port == remote.port)) {
            if (serverTime - client.lastConnectTime <= RECONNECT_GUARD_MSEC) {
                if (reconnectLines.Allow(realTime, "reconnect")) {
                    common->Printf("%s: reconnect rejected : too soon\n", Sys_NetAdrToString(from));
                }
                return -1;
            }
            // The first matching slot decides. If it is old enough, the reconnect goes on to the
            // challenge test like any other connect.
            break;
        }
    }
    for (int i = 0; i < MAX_CHALLENGES; i++) {
        // Address, port and number must all agree, so a challenge cannot be used from another port
        // than the one it was issued to.
        if (SameAddressAndPort(challenges[i].address, from) && challenges[i].challenge == challenge) {
            return i;
        }
    }
    SendConnectionlessPrint(from, SERVER_PRINT_BADCHALLENGE, "#str_04840");
    return -1;
}

// Each check either answers and stops or passes the request on, and nothing is given to the client
// until all have passed. The message's own fields come first, then the challenge, which shows that
// the sender receives packets at its address. Only after that are the game and the pure list
// consulted and a slot taken.
void vxAsyncServer::ProcessConnectMessage(const vxNetAdr from, const vxBitMsg& msg) {
    vxConnectMsg connect;
    const bool whole = Connectionless_ReadConnect(msg, connect);
    // Tested before completeness, since another protocol version may have a different layout. Such
    // a client is told the server's version instead of being ignored as malformed.
    if (connect.protocol != ASYNC_PROTOCOL_VERSION) {
        SendConnectionlessPrint(
            from, SERVER_PRINT_BADPROTOCOL,
            FormatTempString("server uses protocol %d.%d\n", ASYNC_PROTOCOL_MAJOR, ASYNC_PROTOCOL_MINOR));
        return;
    }
    if (!whole) {
        if (badPacketLines.Allow(realTime, "bad packet")) {
            common->DeveloperPrintf("%s: bad connect message\n", Sys_NetAdrToString(from));
        }
        return;
    }
    // Anyone may send a connect, and the game prints its identifier: no terminal controls in it.
    vxStr guid;
    // The unsigned comparison keeps bytes from 128 up, which would be negative as a signed char.
    // Only values below 32 are removed.
    for (const char* c = connect.guid.c_str(); *c; c++) {
        if (static_cast<unsigned char>(*c) >= 32) {
            guid.Append(*c);
        }
    }
    connect.guid = guid;
    const vxDict& serverInfo = sessionLocal.mapSpawnData.serverInfo;
    const int pure = serverInfo.GetInt("si_pure");
    // A server that is not pure compares the data checksum at once. A pure server leaves the
    // comparison until after the exchange of the pure list.
    if (pure == 0 && connect.checksum != serverDataChecksum) {
        SendConnectionlessPrint(from, SERVER_PRINT_MISC, "#str_04842");
        return;
    }
    const int ichallenge = ValidateChallenge(from, connect.challenge, connect.clientId);
    if (ichallenge == -1) {
        return;
    }
    vxServerChallenge& challenge = challenges[ichallenge];
    // The list has been sent but not yet confirmed. It is sent again in case it was lost, and the
    // game is not asked a second time.
    if (challenge.pureState == PURE_WAIT) {
        SendPureServerMessage(from);
        return;
    }
    int numClients = 0;
    // Counts every occupied slot, including those still in the pure check, so the game decides
    // with the places that are already taken.
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        numClients += clients[i].clientState >= SCS_PUREWAIT ? 1 : 0;
    }
    char reason[MAX_GAME_COMMAND_TEXT];
    reason[0] = '\0';
    const int reply =
        game->AdmitClient(numClients, Sys_NetAdrToString(from), connect.guid.c_str(), connect.password.c_str(), reason);
    if (reply != ALLOW_YES) {
        common->DeveloperPrintf("game denied connection for %s\n", Sys_NetAdrToString(from));
        // The game writes into this buffer. It is emptied before the call and terminated here, so
        // the text has an end whatever the game left in it.
        reason[MAX_GAME_COMMAND_TEXT - 1] = '\0';
        SendConnectionlessPrint(from, SERVER_PRINT_GAMEDENY, reason, reply);
        return;
    }
    // A server with an empty pure list sends nothing and the connect goes on.
    if (pure != 0 && challenge.pureState != PURE_DONE && SendPureServerMessage(from)) {
        // Later connects with this challenge stop at the PURE_WAIT test above until the state has
        // moved on.
        challenge.pureState = PURE_WAIT;
        return;
    }
    if (pure != 0 && connect.checksum != serverDataChecksum) {
        SendConnectionlessPrint(from, SERVER_PRINT_MISC, "#str_04844");
        return;
    }
    // The ping covers the time from the latest challenge request to this connect: a request at
    // 12000 and a connect at 12085 print 85.
    common->Printf("challenge from %s connecting with %d ping\n", Sys_NetAdrToString(from),
                   serverTime - challenge.pingTime);
    challenge.connected = true;

    // Three passes in order of preference: the slot this client already holds, whatever its state,
    // then a free or zombie slot last used by the same host, then the first free one. A zombie of
    // another host is not taken over, so the server can report itself full until
    // CheckClientTimeouts frees that slot. The "slot == -1" conditions skip the later passes once
    // one has succeeded.
    int slot = -1;
    for (int i = 0; i < MAX_ASYNC_CLIENTS && slot == -1; i++) {
        const vxNetAdr& remote = clients[i].channel.GetRemoteAddress();
        if (Sys_CompareNetAdrBase(from, remote) &&
            (connect.clientId == clients[i].clientId || from.port == remote.port)) {
            slot = i;
        }
    }
    for (int i = 0; i < MAX_ASYNC_CLIENTS && slot == -1; i++) {
        if (clients[i].clientState <= SCS_ZOMBIE &&
            Sys_CompareNetAdrBase(from, clients[i].channel.GetRemoteAddress())) {
            slot = i;
        }
    }
    for (int i = 0; i < MAX_ASYNC_CLIENTS && slot == -1; i++) {
        if (clients[i].clientState == SCS_FREE) {
            slot = i;
        }
    }
    if (slot == -1) {
        SendConnectionlessPrint(from, SERVER_PRINT_MISC, "#str_04845");
        return;
    }
    vxServerClient& client = clients[slot];
    // The channel is bound to the address and the identifier copied before InitClient runs,
    // because InitClient sets the channel's rate and passes client.guid to the game.
    client.channel.Init(from, serverId);
    vxStr::Copynz(client.guid, connect.guid.c_str(), sizeof(client.guid));

    common->Printf("sending connect response to %s\n", Sys_NetAdrToString(from));
    byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg out;
    out.Init(buffer, sizeof(buffer));
    vxConnectResponseMsg response;
    // Tells the client its slot and the server's current frame and time, which is where it joins
    // the game.
    response.clientNum = slot;
    response.gameInitId = gameInitId;
    response.gameFrame = gameFrame;
    response.gameTime = gameTime;
    response.serverInfo = serverInfo;
    if (Connectionless_WriteConnectResponse(out, response)) {
        port->SendPacket(from, out.GetReadData(), out.GetSize());
    }
    InitClient(slot, connect.clientId, connect.maxRate);
    // InitClient sets this to -1, so the starting value has to be written after it.
    client.gameInitSequence = 1;
    client.snapshotSequence = 1;
    // A challenge is good for one connection. Zeroing the entry also sets its time to 0, which
    // makes it the first to be reused.
    memset(&challenge, 0, sizeof(challenge));
}

// Resets a slot for a new occupant. The channel's address and the identifier must already be in
// place and are left as they are.
void vxAsyncServer::InitClient(int clientNum, int clientId, int clientRate) {
    vxServerClient& client = clients[clientNum];
    sessionLocal.mapSpawnData.userInfo[clientNum].Clear();
    client.clientPrediction = client.clientAheadTime = 0;
    client.gameFrame = client.gameTime = 0;
    client.clientPing = 0;
    client.acknowledgeSnapshotSequence = 0;
    client.numDuplicatedUsercmds = 0;
    client.clientId = clientId;
    client.clientState = SCS_CONNECTED;
    client.gameInitSequence = -1;
    client.channel.ResetRate();
    const int maxRate = vxAsyncNetwork::serverMaxClientRate.GetInteger();
    // No wish, or one that is no rate, takes the server's: the channel multiplies by it.
    if (clientRate <= 0) {
        clientRate = maxRate;
    }
    client.clientRate = clientRate;
    // The channel gets the smaller of the two rates, while clientRate keeps the client's wish.
    // With a server limit of 16000, a wish of 25000 is stored but sends at 16000, a wish of 8000
    // stays 8000, and a wish of 0 becomes 16000.
    client.channel.SetMaxOutgoingRate(clientRate < maxRate ? clientRate : maxRate);
    // All timers start now. Old values would let CheckClientTimeouts drop the client before its
    // first packet.
    client.lastConnectTime = client.lastEmptyTime = client.lastPingTime = serverTime;
    client.lastSnapshotTime = client.lastPacketTime = client.lastInputTime = serverTime;
    // The budget is held in bytes times 1000, and any code that draws on it must use the same
    // unit.
    client.reliableBudget = RELIABLE_BURST_BYTES * 1000;
    client.reliableBudgetTime = serverTime;
    // Removes the previous occupant's commands from every stored frame, so they cannot be taken
    // for the new client's input.
    for (int frame = 0; frame < MAX_USERCMD_BACKUP; frame++) {
        memset(&userCmds[frame][clientNum], 0, sizeof(vxUsercmd));
    }
    client.playerSpawned = false;
    if (game) {
        // Told last, when the slot is complete, so the game may look at it during the call.
        game->ServerClientConnect(clientNum, client.guid);
    }
}

// Takes a client out of the game without ending its connection: no message is sent, no chat line
// is written, and the caller chooses the next state. The game is told only about a player that had
// spawned, so a second call does not remove it twice.
void vxAsyncServer::LeaveGame(int clientNum, int state) {
    vxServerClient& client = clients[clientNum];
    if (client.playerSpawned && game) {
        game->DropClient(clientNum);
    }
    client.playerSpawned = false;
    client.clientState = state;
}

// Returns a slot to the state of one never used, including its identifier and channel. Unlike
// DropClient it tells neither the other clients nor the game.
void vxAsyncServer::ClearClient(int clientNum) {
    vxServerClient& client = clients[clientNum];
    client.clientId = 0;
    client.clientState = SCS_FREE;
    client.clientPrediction = client.clientAheadTime = 0;
    client.clientRate = client.clientPing = 0;
    client.gameInitSequence = 0;
    client.gameFrame = client.gameTime = 0;
    client.lastConnectTime = client.lastEmptyTime = client.lastPingTime = 0;
    client.lastSnapshotTime = client.lastPacketTime = client.lastInputTime = 0;
    client.snapshotSequence = client.acknowledgeSnapshotSequence = 0;
    client.numDuplicatedUsercmds = 0;
    client.refusedUsercmds = client.firstRefusedUsercmdTime = 0;
    client.playerSpawned = false;
    memset(client.guid, 0, sizeof(client.guid));
    client.reliableBudget = RELIABLE_BURST_BYTES * 1000;
    client.reliableBudgetTime = 0;
    client.channel.Shutdown();
}

// A chat line is one quoted argument: quotes and control characters in a name or reason would
// end it early or start another command.
static vxStr ChatSafe(const char* text) {
    vxStr safe;
    for (const char* c = text; *c; c++) {
        // Taken as unsigned so that bytes from 128 up, as in accented names, pass the test for
        // control characters. Without the quotes a name stays within the one argument.
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u == '"' || u < 32 || u == 127) {
            continue;
        }
        safe.Append(*c);
    }
    return safe;
}

// Ends a connection in a fixed order: the notice goes out to the clients, the console and chat
// line are written, the game removes the player, and the slot becomes a zombie. The reason may be
// a "#str_" key. It is sent as it stands, so each receiver can use its own language, and is
// translated here only for local output.
void vxAsyncServer::DropClient(int clientNum, const char* reason) {
    if (clientNum < 0 || clientNum >= MAX_ASYNC_CLIENTS) {
        return;
    }
    vxServerClient& client = clients[clientNum];
    // Makes a repeated call harmless, which matters because a drop can lead to further drops
    // below.
    if (client.clientState <= SCS_ZOMBIE) {
        return;
    }
    // A named local object, so it stays in force until the function returns, through the sends,
    // the chat command and the call into the game.
    const vxClientErrorScope notTheClients(false);
    if (clientNum != localClientNum) {
        byte buffer[MAX_MESSAGE_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.SetAllowOverflow(true);
        msg.WriteByte(SERVER_RELIABLE_MESSAGE_DISCONNECT);
        msg.WriteLong(clientNum);
        msg.WriteString(reason);
        // A reason too long for the buffer means nobody is sent the notice, but the drop itself
        // still goes on.
        if (!msg.IsOverflowed()) {
            for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
                // The dropped client is told in whatever state it is, even before it is fully
                // connected. Other clients hear of it only once connected, and the local client is
                // not sent it over a channel.
                if (i == localClientNum || (i != clientNum && clients[i].clientState < SCS_CONNECTED)) {
                    continue;
                }
                if (!clients[i].channel.SendReliableMessage(msg)) {
                    // A client whose reliable queue takes no more cannot be kept in step and is
                    // dropped as well. Its queue is cleared before the nested call, which sends a
                    // notice of its own through the same channel.
                    clients[i].channel.ClearReliableMessages();
                    if (i != clientNum) {
                        DropClient(i, "#str_07136");
                    }
                }
            }
        }
    }
    vxLangDict* lang = common->GetLanguageDict();
    // Without a language dictionary the key itself is printed.
    const char* translated = lang ? lang->GetString(reason) : reason;
    common->Printf("client %d %s\n", clientNum, translated);
    // A client that never sent its user info has no name yet: the slot names it.
    const char* name = sessionLocal.mapSpawnData.userInfo[clientNum].GetString("ui_name");
    if (!name[0]) {
        name = FormatTempString("client %d", clientNum);
    }
    // The whole line is filtered after it has been put together, so both the name and the reason
    // are covered.
    const vxStr line = ChatSafe(FormatTempString("%s^0 %s", name, translated));
    cmdSystem->BufferCommandText(EXEC_NOW, FormatTempString("addChatLine \"%s\"", line.c_str()));
    // Called whether or not the player had spawned, unlike in LeaveGame, because InitClient
    // announces every new client to the game.
    if (game) {
        game->DropClient(clientNum);
    }
    client.playerSpawned = false;
    // The channel stays open in this state, so the disconnect notice can still be delivered.
    // CheckClientTimeouts closes it and frees the slot later.
    client.clientState = SCS_ZOMBIE;
}

void vxAsyncServer::CheckClientTimeouts() {
    // Both variables are in seconds and become the earliest acceptable packet time. At server time
    // 100000 a timeout of 40 gives 60000: a last packet at 59999 is too old, and one at 60000 is
    // not.
    const int zombieTimeout = serverTime - vxAsyncNetwork::serverZombieTimeout.GetInteger() * 1000;
    const int clientTimeout = serverTime - vxAsyncNetwork::serverClientTimeout.GetInteger() * 1000;
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        vxServerClient& client = clients[i];
        if (i == localClientNum) {
            continue;
        }
        // A packet time in the future means that server time has been set back. The wait starts
        // again from now, as the client would otherwise not time out until the old time was
        // passed.
        if (client.lastPacketTime > serverTime) {
            client.lastPacketTime = serverTime;
            continue;
        }
        // The wait is measured from the last packet, not from the drop, since DropClient leaves
        // lastPacketTime alone.
        if (client.clientState == SCS_ZOMBIE && client.lastPacketTime < zombieTimeout) {
            client.channel.Shutdown();
            client.clientState = SCS_FREE;
            continue;
        }
        // A silent client first becomes a zombie here, and its slot is freed at the earliest by
        // the next call.
        if (client.clientState >= SCS_PUREWAIT && client.lastPacketTime < clientTimeout) {
            DropClient(i, "#str_07137");
        }
    }
}
