// The server's pure checks and download offers: its archive list to a client during the
// handshake and after every new game, the comparison with the client's list, and the game's
// offer for the archives a client lacks.
#include <cstdlib>
#include <cstring>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "game/Game.h"
#include "session/AsyncNetwork.h"
#include "session/AsyncServer.h"
#include "session/Connectionless.h"
#include "session/SessionLocal.h"

namespace {

// What a download entry needs beyond the message's free space.
const int DOWNLOAD_ENTRY_RESERVE = 5;

// The server's list without its closing 0.
int ServerPureList(int checksums[MAX_PURE_PAKS]) {
    // Zeroing the whole array first lets the count below stop at the right place when the file
    // system fills in only some entries. Without a file system the list is simply empty.
    memset(checksums, 0, sizeof(int) * MAX_PURE_PAKS);
    if (!fileSystem) {
        return 0;
    }
    fileSystem->GetPureServerChecksums(checksums);
    int count = 0;
    // The bound is tested before the element is read, so a completely filled array ends the count
    // at MAX_PURE_PAKS. Because a 0 ends the list, no counted checksum is ever 0;
    // ProcessPureMessage relies on that.
    while (count < MAX_PURE_PAKS && checksums[count] != 0) {
        count++;
    }
    return count;
}

// The reply text split at ";", empty pieces kept.
vxList<vxStr> SplitReply(const char* reply) {
    vxList<vxStr> tokens;
    vxStr token;
    // The loop has no end condition because the closing '\0' must also store the last piece. An
    // empty text gives one empty token, and "a;;b" gives "a", "" and "b". The download offer
    // matches tokens to archives by position, so dropping an empty piece would shift every later
    // one.
    for (const char* c = reply;; c++) {
        if (*c == ';' || *c == '\0') {
            tokens.Append(token);
            token.Clear();
            if (*c == '\0') {
                break;
            }
            continue;
        }
        token.Append(*c);
    }
    return tokens;
}

}  // namespace

// Reads the server info of the map spawn data, not the variable itself, so a new si_pure value
// counts only once that info has been refreshed.
bool vxAsyncServer::IsPure() const { return sessionLocal.mapSpawnData.serverInfo.GetInt("si_pure") != 0; }

// False means there is no list to check against. True means only that a list exists: the packet
// goes out just when the whole message could be written.
bool vxAsyncServer::SendPureServerMessage(const vxNetAdr to) {
    int checksums[MAX_PURE_PAKS];
    const int count = ServerPureList(checksums);
    if (count == 0) {
        return false;
    }
    common->DeveloperPrintf("client %s: sending pure pak list\n", Sys_NetAdrToString(to));
    byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    if (Connectionless_WritePureServer(msg, checksums, count)) {
        port->SendPacket(to, msg.GetReadData(), msg.GetSize());
    }
    return true;
}

// False tells ExecuteMapChange that there is nothing for the client to answer, and it then moves
// the client on to SCS_CONNECTED. True does not report whether the reliable message was accepted.
bool vxAsyncServer::SendReliablePureToClient(int clientNum) {
    int checksums[MAX_PURE_PAKS];
    const int count = ServerPureList(checksums);
    if (count == 0) {
        return false;
    }
    common->DeveloperPrintf("client %d: sending pure pak list (reliable channel) @ gameInitId %d\n", clientNum,
                            gameInitId);
    byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteByte(SERVER_RELIABLE_MESSAGE_PURE);
    // The identifier ties the list to the current game. ProcessReliablePure drops an answer that
    // carries a different one.
    msg.WriteLong(gameInitId);
    for (int i = 0; i < count; i++) {
        msg.WriteLong(checksums[i]);
    }
    // No count is sent, so this 0 is what ends the list.
    msg.WriteLong(0);
    SendReliableMessage(clientNum, msg);
    return true;
}

// Callers read their own header fields from msg first; the checksum list follows them. On failure,
// reply holds the text for the client, which the handshake path prints to it and the reliable path
// uses as the drop reason. On success, reply is left untouched.
bool vxAsyncServer::ProcessPureMessage(const char* who, const vxBitMsg& msg, vxStr& reply) {
    vxNetReader reader(msg);
    int clientList[MAX_PURE_PAKS];
    int clientCount = 0;
    for (;;) {
        // The 128th value fails whatever it is: 126 checksums and the closing 0 at the most.
        if (clientCount == MAX_PURE_PAKS - 1) {
            common->Warning("client %s: more than %d pure checksums (MAX_PURE_PAKS)", who, MAX_PURE_PAKS);
            reply = "#str_07144";
            return false;
        }
        const int checksum = reader.Long();
        // The overrun test comes before the value is used, so a list cut short is refused instead
        // of being compared as if it were complete.
        if (reader.overrun) {
            common->DeveloperPrintf("client %s: the pure list runs off the message\n", who);
            reply = "#str_07144";
            return false;
        }
        if (checksum == 0) {
            break;
        }
        clientList[clientCount++] = checksum;
    }
    int serverList[MAX_PURE_PAKS];
    const int serverCount = ServerPureList(serverList);
    // The lists are compared place by place, so order matters. With server list A, B, C and client
    // list A, C, the second place differs and B is reported missing. A client list that ends early
    // counts as 0 there, which never equals a server checksum.
    for (int i = 0; i < serverCount; i++) {
        const int theirs = i < clientCount ? clientList[i] : 0;
        if (theirs != serverList[i]) {
            common->DeveloperPrintf("client %s: pak missing ( 0x%x )\n", who, serverList[i]);
            vxStr::Format(reply, "pak missing ( 0x%x )\n", serverList[i]);
            return false;
        }
    }
    // Reached only when every server entry matched, so the element at serverCount is the client's
    // first surplus checksum. With an empty server list, any checksum from the client is surplus.
    if (clientCount > serverCount) {
        common->DeveloperPrintf("client %s: extra pak file referenced ( 0x%x )\n", who, clientList[serverCount]);
        vxStr::Format(reply, "extra pak file referenced ( 0x%x )\n", clientList[serverCount]);
        return false;
    }
    return true;
}

void vxAsyncServer::ProcessPureClientMessage(const vxNetAdr from, const vxBitMsg& msg) {
    vxNetReader reader(msg);
    const int challenge = reader.Long();
    const int clientId = reader.Short();
    if (reader.overrun) {
        common->DeveloperPrintf("%s: bad pureClient message\n", Sys_NetAdrToString(from));
        return;
    }
    const int index = ValidateChallenge(from, challenge, clientId);
    if (index == -1) {
        return;
    }
    // A client that has already passed is in PURE_DONE, so a repeated answer stops here and
    // changes nothing.
    if (challenges[index].pureState != PURE_WAIT) {
        common->DeveloperPrintf("client %s: got pure message, not in PURE_WAIT\n", Sys_NetAdrToString(from));
        return;
    }
    const vxStr who = Sys_NetAdrToString(from);
    vxStr reply;
    // A failed check leaves the challenge in PURE_WAIT, the state ProcessDownloadRequest requires,
    // so the client can still ask for the archives it lacks or send a new list.
    if (!ProcessPureMessage(who.c_str(), msg, reply)) {
        SendConnectionlessPrint(from, SERVER_PRINT_MISC, reply.c_str());
        return;
    }
    common->DeveloperPrintf("client %s: passed pure checks\n", who.c_str());
    challenges[index].pureState = PURE_DONE;
}

void vxAsyncServer::ProcessReliablePure(int clientNum, const vxBitMsg& msg) {
    vxServerClient& client = clients[clientNum];
    const int clientGameInitId = msg.ReadLong();
    // Each map change alters gameInitId. A late answer to the previous game's list would otherwise
    // be compared with the new list and could get the client dropped.
    if (clientGameInitId != gameInitId) {
        common->DeveloperPrintf("client %d: ignoring reliable pure from an old gameInit (%d)\n", clientNum,
                                clientGameInitId);
        return;
    }
    if (client.clientState != SCS_PUREWAIT) {
        common->DeveloperPrintf("client %d: got reliable pure while != SCS_PUREWAIT, sending a reload\n", clientNum);
        byte buffer[4];
        vxBitMsg reload;
        reload.Init(buffer, sizeof(buffer));
        reload.WriteByte(SERVER_RELIABLE_MESSAGE_RELOAD);
        // The client goes back to SCS_CONNECTED only if the reload message was accepted; otherwise
        // its state is not touched here.
        if (SendReliableMessage(clientNum, reload)) {
            LeaveGame(clientNum, SCS_CONNECTED);
        }
        return;
    }
    vxStr reply;
    // Unlike the handshake, a failed check here drops the client, with the reply as the reason.
    if (!ProcessPureMessage(FormatTempString("%d", clientNum), msg, reply)) {
        DropClient(clientNum, reply.c_str());
        return;
    }
    common->DeveloperPrintf("client %d: passed pure checks (reliable channel)\n", clientNum);
    client.clientState = SCS_CONNECTED;
}

void vxAsyncServer::ProcessDownloadRequest(const vxNetAdr from, const vxBitMsg& msg) {
    vxNetReader reader(msg);
    const int challenge = reader.Long();
    const int clientId = reader.Short();
    const int requestNum = reader.Long();
    if (reader.overrun) {
        common->DeveloperPrintf("%s: bad downloadRequest message\n", Sys_NetAdrToString(from));
        return;
    }
    const int index = ValidateChallenge(from, challenge, clientId);
    if (index == -1) {
        return;
    }
    // Downloads are offered only between the pure list and a passed check. After PURE_DONE a
    // request is ignored.
    if (challenges[index].pureState != PURE_WAIT) {
        common->DeveloperPrintf("client %s: got download request message, not in PURE_WAIT\n",
                                Sys_NetAdrToString(from));
        return;
    }
    // Entry 0 is reserved; an unknown archive keeps its place with an empty name.
    vxList<vxStr> names;
    vxList<int> sizes;
    // This empty first entry makes the text for the game start with ";": a single known archive
    // "a" becomes ";a". names and sizes must grow together, because one index serves both.
    names.Append(vxStr());
    sizes.Append(0);
    int numKnown = 0;
    int checksums[MAX_PURE_PAKS];
    int count = 0;
    if (!reader.ChecksumList(checksums, MAX_PURE_PAKS, count)) {
        common->DeveloperPrintf("%s: bad downloadRequest list\n", Sys_NetAdrToString(from));
        return;
    }
    for (int i = 0; i < count; i++) {
        char path[MAX_OSPATH];
        path[0] = '\0';
        const int size = fileSystem ? fileSystem->ValidateDownloadPak(checksums[i], path) : 0;
        // Ends the text even if the call filled the whole buffer.
        path[MAX_OSPATH - 1] = '\0';
        names.Append(size > 0 ? vxStr(path) : vxStr());
        sizes.Append(size > 0 ? size : 0);
        numKnown += size > 0 ? 1 : 0;
    }
    vxStr listText;
    for (int i = 0; i < names.Num(); i++) {
        if (i > 0) {
            listText += ";";
        }
        listText += names[i].c_str();
    }
    common->DeveloperPrintf("got download request for %d paks - %s\n", numKnown, listText.c_str());

    byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg out;
    out.Init(buffer, sizeof(buffer));
    Connectionless_Begin(out, "downloadInfo");
    // The request number goes back unchanged in each kind of answer.
    out.WriteLong(requestNum);
    char reply[MAX_GAME_COMMAND_TEXT];
    reply[0] = '\0';
    const vxStr address = Sys_NetAdrToString(from);
    if (!game->HandleDownloadRequest(address.c_str(), "", listText.c_str(), reply)) {
        common->DeveloperPrintf("game: no downloads\n");
        out.WriteByte(SERVER_DL_NONE);
        port->SendPacket(from, out.GetReadData(), out.GetSize());
        return;
    }
    reply[MAX_GAME_COMMAND_TEXT - 1] = '\0';
    const vxList<vxStr> tokens = SplitReply(reply);
    int at = 0;
    // Tokens that read as 0, including empty ones and plain words, are skipped; the first other
    // number is the answer type. If none is found, no packet is sent.
    while (at < tokens.Num() && atoi(tokens[at].c_str()) == 0) {
        at++;
    }
    if (at == tokens.Num()) {
        return;
    }
    const int type = atoi(tokens[at++].c_str());
    // A redirect uses only the token right after the type, so its URL must not contain ";", which
    // would cut it short.
    if (type == SERVER_DL_REDIRECT) {
        if (at == tokens.Num()) {
            return;
        }
        common->DeveloperPrintf("download request: redirect to URL %s\n", tokens[at].c_str());
        out.WriteByte(SERVER_DL_REDIRECT);
        out.WriteString(tokens[at].c_str());
        if (!out.IsOverflowed()) {
            port->SendPacket(from, out.GetReadData(), out.GetSize());
        }
        return;
    }
    if (type != SERVER_DL_LIST) {
        common->DeveloperPrintf("wrong op type %d\n", type);
        return;
    }
    out.WriteByte(SERVER_DL_LIST);
    int offered = 0;
    int totalSize = 0;
    // A URL token names the list entry of its position; tokens past the list name nothing.
    for (int entry = 0; at < tokens.Num() && entry < names.Num(); at++, entry++) {
        // Each entry is built in a buffer of its own, so it joins the packet whole or not at all.
        byte entryBuffer[MAX_STRING_CHARS * 3];
        vxBitMsg entryMsg;
        entryMsg.Init(entryBuffer, sizeof(entryBuffer));
        entryMsg.SetAllowOverflow(true);
        entryMsg.BeginWriting();
        // An archive is offered only if the server knows it and the game gave a URL for it. Other
        // entries are still written, marked SERVER_PAK_NO, which keeps the positions intact.
        const bool yes = sizes[entry] > 0 && tokens[at].Length() > 0;
        entryMsg.WriteByte(yes ? SERVER_PAK_YES : SERVER_PAK_NO);
        entryMsg.WriteString(names[entry].c_str());
        if (yes) {
            entryMsg.WriteString(tokens[at].c_str());
            entryMsg.WriteLong(sizes[entry]);
        }
        // With 100 bytes free, an entry of 94 leaves 6 and is added, while one of 95 leaves 5 and
        // ends the list. What remains has room for the SERVER_PAK_END byte below.
        if (entryMsg.IsOverflowed() ||
            out.GetMaxSize() - out.GetSize() - entryMsg.GetSize() <= DOWNLOAD_ENTRY_RESERVE) {
            break;
        }
        out.WriteData(entryMsg.GetReadData(), entryMsg.GetSize());
        if (yes) {
            offered++;
            totalSize += sizes[entry];
        }
    }
    out.WriteByte(SERVER_PAK_END);
    common->DeveloperPrintf("download request: download %d paks, %d bytes\n", offered, totalSize);
    if (!out.IsOverflowed()) {
        port->SendPacket(from, out.GetReadData(), out.GetSize());
    }
}
