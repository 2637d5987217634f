// The client's object and its connection: the port, the connect command's forms, the resends of
// "challenge" and "connect", the connectionless dispatcher with its sender checks, the answers of
// the handshake, refusals, the time-out and the disconnect.
#include "session/AsyncClient.h"

#include <sys/random.h>

#include <cstdlib>
#include <cstring>

#include "core/lib/Dict.h"
#include "core/lib/LangDict.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "session/AsyncNetwork.h"
#include "session/Connectionless.h"
#include "session/Session.h"
#include "session/SessionLocal.h"
#include "ui/UserInterface.h"

namespace {

// Identifiers must differ between clients started in the same millisecond: the server tells
// clients on one address apart by them.
unsigned int KernelRandom() {
    unsigned int value = 0;
    // getrandom reports how many bytes it wrote, so a failure and a short read both take the clock
    // path. The multiplier is odd and the product wraps, so two times less than 32768 ms apart
    // still differ in the low 15 bits, which are all that StartConnection keeps.
    if (getrandom(&value, sizeof(value), 0) != static_cast<ssize_t>(sizeof(value))) {
        value = Sys_Milliseconds() * 2654435761u;
    }
    return value;
}

vxUsercmd DirectUsercmd() {
    // Without a command generator the caller still gets a valid command, zeroed in every field.
    if (usercmdGen) {
        return usercmdGen->GetDirectUsercmd();
    }
    vxUsercmd cmd;
    memset(&cmd, 0, sizeof(cmd));
    return cmd;
}

void StartSessionMap(bool noFadeWipe) { vxSessionStartMap(&sessionLocal, noFadeWipe); }

// SetupConnection sends only when more than this has passed, so the shortest gap between two sends
// is 1000 ms.
const int CONNECT_RESEND_MSEC = 999;
// How long after lastRconTime a message from lastRconAddress is still let through the dispatcher,
// even if that address is not the game server's.
const int RCON_REPLY_MSEC = 10000;
const int MAX_GAME_FOLDER_NAME = 63;

// A game folder name from a server: one folder, never a path.
bool IsPlainFolderName(const char* name) {
    // Every character is checked before the length. A dot or slash fails at once, so "../base" is
    // refused on its first character; 63 letters pass and 64 do not. An empty name never enters
    // the loop and is accepted.
    int length = 0;
    for (const char* c = name; *c; c++, length++) {
        const char ch = *c;
        const bool allowed =
            (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-';
        if (!allowed) {
            return false;
        }
    }
    return length <= MAX_GAME_FOLDER_NAME;
}

}  // namespace

// The client reaches the outside through these four pointers, which can be replaced as long as the
// signatures match. For example, StartConnection draws the client identifier from randomSource and
// an accepted connect response loads the map through startMap.
unsigned int (*vxAsyncClient::clockSource)() = Sys_Milliseconds;
unsigned int (*vxAsyncClient::randomSource)() = KernelRandom;
vxUsercmd (*vxAsyncClient::usercmdSource)() = DirectUsercmd;
void (*vxAsyncClient::startMap)(bool) = StartSessionMap;

const char* vxAsyncNetwork::Localize(const char* text) {
    // Without a dictionary the key itself is returned, so a message still shows something.
    vxLangDict* lang = common ? common->GetLanguageDict() : nullptr;
    return lang ? lang->GetString(text) : text;
}

// A language text is data: it may hold any "%" sequence. Each "%s", "%d" or "%i" takes the next
// argument (the first, then the second; later ones stay as they stand), "%%" is one "%", and
// every other character is kept.
vxStr vxAsyncNetwork::FormatLocalized(const char* key, const char* first, const char* second) {
    const char* format = Localize(key);
    const char* arguments[2] = {first, second};
    int used = 0;
    vxStr text;
    for (const char* c = format; *c; c++) {
        // This test comes first so that "%%s" gives the text "%s" and takes no argument. The extra
        // step skips the second character of the pair here and below. With first "3" and second
        // null, "%d of %s, 5%%" becomes "3 of %s, 5%": the null argument leaves its "%s" in place.
        if (c[0] == '%' && c[1] == '%') {
            text.Append('%');
            c++;
        } else if (used < 2 && arguments[used] && c[0] == '%' && (c[1] == 's' || c[1] == 'd' || c[1] == 'i')) {
            // An inserted argument goes straight to the output and is not scanned again, so a "%"
            // inside it stays as it is.
            text += arguments[used++];
            c++;
        } else {
            text.Append(*c);
        }
    }
    return text;
}

vxAsyncClient::vxAsyncClient() {
    serverList.SetClient(this);
    port = &clientPort;
    spawnData = nullptr;
    guiNetMenu = nullptr;
    memset(&serverAddress, 0, sizeof(serverAddress));
    // Set here and not in ResetConnection, because every connection attempt resets the connection
    // and the flag must outlive the reconnect that follows an engine restart.
    gameRestartDone = false;
    updateState = UPDATE_NONE;
    updateSentTime = 0;
    showUpdateMessage = false;
    updateDirectDownload = false;
    updateOpenMode = 0;
    backgroundDownload.completed = true;
    downloadList.SetGranularity(16);
    ResetConnection();
}

void vxAsyncClient::UseSpawnData(vxMapSpawnData* data) { spawnData = data; }

// Until UseSpawnData supplies another object, the client works on the session's own spawn data.
vxMapSpawnData& vxAsyncClient::SpawnData() { return spawnData ? *spawnData : sessionLocal.mapSpawnData; }

// Clears what belongs to one connection. The server address, the port, the menu and
// gameRestartDone are left alone, so StartConnection can set the address before calling this,
// while the identifier, the checksum and the state have to be set after it.
void vxAsyncClient::ResetConnection() {
    active = false;
    realTime = clientTime = 0;
    clockStarted = false;
    clientId = clientDataChecksum = clientNum = 0;
    clientState = CS_DISCONNECTED;
    clientPrediction = clientPredictTime = 0;
    serverId = serverChallenge = serverMessageSequence = 0;
    snapshotSequence = snapshotGameFrame = snapshotGameTime = 0;
    gameFrame = gameTime = gameTimeResidual = 0;
    numPredictedFrames = 0;
    // A time far in the past opens the resend gate: with clientTime 0 the gap is 9999 ms, so the
    // first SetupConnection sends at once. For lastPacketTime the negative value also keeps
    // CheckTimeout switched off.
    lastConnectTime = lastEmptyTime = lastPacketTime = lastSnapshotTime = -9999;
    gameInitId = -1;
    ClearUsercmds();
    memset(&lastRconAddress, 0, sizeof(lastRconAddress));
    lastRconTime = 0;
    ResetDownloads();
}

bool vxAsyncClient::InitPort() {
    // InitForPort runs only while no port is bound, so a connect made with the port already open
    // keeps using it.
    if (port->boundAddress.port == 0 && !port->InitForPort(-1)) {
        common->Printf("Couldn't open client network port.\n");
        return false;
    }
    // One menu for the client's life: each connect opens the port again.
    if (userInterfaceManager && !guiNetMenu) {
        guiNetMenu = userInterfaceManager->FindGui("guis/netmenu.gui", true, false, true);
    }
    return true;
}

// The menu goes back with the port; the manager ignores one it has already freed.
void vxAsyncClient::ClosePort() {
    port->Close();
    if (userInterfaceManager && guiNetMenu) {
        userInterfaceManager->DeAlloc(guiNetMenu);
        guiNetMenu = nullptr;
    }
}

void vxAsyncClient::ClearPendingPackets() {
    // The packets are read only to be thrown away; nobody looks at the contents of this buffer.
    static byte buffer[MAX_MESSAGE_SIZE];
    vxNetAdr from;
    int size = 0;
    while (port->GetPacket(from, buffer, size, sizeof(buffer))) {
    }
}

void vxAsyncClient::Shutdown() { DisconnectFromServer(); }

void vxAsyncClient::SetStatus(const char* text) {
    if (guiNetMenu) {
        guiNetMenu->SetStateString("status", text);
    }
}

void vxAsyncClient::ShowNetMenu() {
    if (session) {
        // HandleGuiCommand is handed over together with the menu, so the menu's abort commands end
        // in a "disconnect".
        session->SetGUI(guiNetMenu, HandleGuiCommand);
    }
}

void vxAsyncClient::ConnectToServer(const vxNetAdr adr) {
    // Stopping comes before anything is reset. A goodbye is sent only from CS_CONNECTED upwards,
    // so once StartConnection had cleared the state the old server would no longer be told.
    if (session) {
        session->Stop();
    }
    if (!InitPort()) {
        return;
    }
    if (vxAsyncNetwork::serverDedicated.GetInteger() != 0) {
        common->Printf("Can't connect to a server as dedicated\n");
        return;
    }
    // Packets still waiting belong to earlier traffic and must not be taken as answers to the new
    // attempt.
    ClearPendingPackets();
    StartConnection(adr);
}

void vxAsyncClient::StartConnection(const vxNetAdr adr) {
    serverAddress = adr;
    ResetConnection();
    // The mask keeps 15 bits, so the identifier lies between 0 and 32767 and is never negative:
    // 0x1234ABCD gives 0x2BCD.
    clientId = static_cast<int>(randomSource() & 0x7fff);
    clientDataChecksum = declManager ? declManager->GetChecksum() : 0;
    active = true;
    // No packet leaves here. SetupConnection sees this state and sends the challenge, then repeats
    // it until an answer changes the state.
    clientState = CS_CHALLENGING;
    const vxStr address = Sys_NetAdrToString(adr);
    SetStatus(vxAsyncNetwork::FormatLocalized("#str_06749", address.c_str()).c_str());
    ShowNetMenu();
}

void vxAsyncClient::ConnectToServer(const char* address) {
    // A connect the user asks for may restart the engine once more.
    gameRestartDone = false;
    vxNetAdr adr;
    // A number is an index into the server list, not an address: "3" connects to entry 3. An index
    // outside the list ends in a message box and leaves the current connection untouched.
    if (vxStr::IsNumeric(address)) {
        const int index = atoi(address);
        if (index < 0 || index >= serverList.Num()) {
            const vxStr text = vxAsyncNetwork::FormatLocalized("#str_06733", FormatTempString("%d", index));
            if (session) {
                session->MessageBox(MSGBOX_OK, text.c_str(), vxAsyncNetwork::Localize("#str_06735"), true);
            }
            return;
        }
        adr = serverList.GetAddress(index);
    } else {
        if (!Sys_StringToNetAdr(address, adr, true)) {
            const vxStr text = vxAsyncNetwork::FormatLocalized("#str_06734", address);
            if (session) {
                session->MessageBox(MSGBOX_OK, text.c_str(), vxAsyncNetwork::Localize("#str_06735"), true);
            }
            return;
        }
    }
    // Port 0 means that none was given.
    if (adr.port == 0) {
        adr.port = DEFAULT_SERVER_PORT;
    }
    common->Printf("\"%s\" resolved to %s\n", address, Sys_NetAdrToString(adr));
    ConnectToServer(adr);
}

// Goes to the address overload, which does not clear gameRestartDone. The reconnect queued after
// an engine restart therefore still counts as the second try.
void vxAsyncClient::Reconnect() { ConnectToServer(serverAddress); }

void vxAsyncClient::SendConnectionless(const vxBitMsg& msg) {
    port->SendPacket(serverAddress, msg.GetReadData(), msg.GetSize());
}

void vxAsyncClient::SetupConnection() {
    // A connect sent at 5000 is not repeated at 5999 but is at 6000.
    if (clientTime - lastConnectTime <= CONNECT_RESEND_MSEC) {
        return;
    }
    byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    if (clientState == CS_CHALLENGING) {
        common->Printf("sending challenge to %s\n", Sys_NetAdrToString(serverAddress));
        if (Connectionless_WriteChallenge(msg, clientId)) {
            SendConnectionless(msg);
        }
    } else if (clientState == CS_CONNECTING) {
        common->Printf("sending connect to %s with challenge 0x%x\n", Sys_NetAdrToString(serverAddress),
                       serverChallenge);
        vxConnectMsg connect;
        connect.checksum = clientDataChecksum;
        connect.challenge = serverChallenge;
        connect.clientId = clientId;
        connect.maxRate = vxAsyncNetwork::clientMaxRate.GetInteger();
        // The identity and password are read again for each send, so a password entered after a
        // refusal goes out with the next repeat.
        connect.guid = cvarSystem->GetCVarString("com_guid");
        connect.password = cvarSystem->GetCVarString("password");
        if (Connectionless_WriteConnect(msg, connect)) {
            SendConnectionless(msg);
        }
    }
    // Stamped even if the message could not be written, so a failed write also waits for the next
    // interval. ProcessConnectResponseMessage measures the round trip from this time.
    lastConnectTime = clientTime;
}

void vxAsyncClient::ProcessConnectionlessMessage(const vxNetAdr from, const vxBitMsg& msg) {
    char name[MAX_CONNECTIONLESS_NAME];
    vxNetReader reader(msg);
    // Only the name is consumed, through a local reader; the handlers receive the message itself
    // and parse it on their own.
    reader.String(name, sizeof(name));
    // Server browsing involves servers other than the one being joined, so these two replies are
    // dispatched before the sender test below and carry the sender along.
    if (vxStr::CompareNoCase(name, "infoResponse") == 0) {
        ProcessInfoResponseMessage(from, msg);
        return;
    }
    if (vxStr::CompareNoCase(name, "servers") == 0) {
        ProcessServersListMessage(from, msg);
        return;
    }
    vxNetAdr master;
    // A version reply counts only from the first master, and only while a request is outstanding.
    // From any other sender the name gets no special treatment and falls through to the tests
    // below.
    if (vxAsyncNetwork::GetMasterAddress(0, master) && Sys_CompareNetAdrBase(from, master)) {
        if (vxStr::CompareNoCase(name, "newVersion") == 0) {
            if (updateState == UPDATE_SENT) {
                ProcessVersionMessage(msg);
            } else {
                common->Printf("ProcessVersionMessage: version reply, != UPDATE_SENT\n");
            }
            return;
        }
    }
    const bool fromServer = Sys_CompareNetAdrBase(from, serverAddress);
    // This lets a remote console answer through when it comes from a host other than the game
    // server. Handlers that must hear only the game server compare the address again.
    const bool fromRcon = realTime - lastRconTime <= RCON_REPLY_MSEC && Sys_CompareNetAdrBase(from, lastRconAddress);
    if (!fromServer && !fromRcon) {
        common->DeveloperPrintf("got message '%s' from bad source: %s\n", PeerText(name).c_str(),
                                Sys_NetAdrToString(from));
        return;
    }
    if (vxStr::CompareNoCase(name, "challengeResponse") == 0) {
        ProcessChallengeResponseMessage(from, msg);
    } else if (vxStr::CompareNoCase(name, "connectResponse") == 0) {
        ProcessConnectResponseMessage(from, msg);
    } else if (vxStr::CompareNoCase(name, "disconnect") == 0) {
        ProcessDisconnectMessage(from);
    } else if (vxStr::CompareNoCase(name, "print") == 0) {
        ProcessPrintMessage(from, msg);
    } else if (vxStr::CompareNoCase(name, "pureServer") == 0) {
        ProcessPureServerMessage(from, msg);
    } else if (vxStr::CompareNoCase(name, "downloadInfo") == 0) {
        ProcessDownloadInfoMessage(from, msg);
    } else {
        common->DeveloperPrintf("ignored message from %s: %s\n", Sys_NetAdrToString(from), PeerText(name).c_str());
    }
}

void vxAsyncClient::ProcessChallengeResponseMessage(const vxNetAdr from, const vxBitMsg& msg) {
    // The first accepted answer moves the state on, so a repeated one ends here and cannot replace
    // the challenge in use.
    if (clientState != CS_CHALLENGING) {
        common->Printf("Unwanted challenge response received.\n");
        return;
    }
    vxChallengeResponseMsg response;
    if (!Connectionless_ReadChallengeResponse(msg, response)) {
        common->DeveloperPrintf("%s: bad challenge response\n", Sys_NetAdrToString(from));
        return;
    }
    // Both pointers refer to strings inside response and are valid only while it lives.
    const char* gameBase = response.gameBase.c_str();
    const char* gameName = response.game.c_str();
    // The names are checked before they can reach the cvars that select the game folders.
    if (!IsPlainFolderName(gameBase) || !IsPlainFolderName(gameName)) {
        common->Printf("The server's game folders (%s-%s) are not folder names. Aborting the connection..\n",
                       PeerText(gameBase).c_str(), PeerText(gameName).c_str());
        cmdSystem->BufferCommandText(EXEC_APPEND, "disconnect\n");
        return;
    }
    if (vxStr::CompareNoCase(gameBase, cvarSystem->GetCVarString("fs_game_base")) == 0 &&
        vxStr::CompareNoCase(gameName, cvarSystem->GetCVarString("fs_game")) == 0) {
        serverChallenge = response.challenge;
        // Keeps the low 16 bits as a signed number: 40000 would become -25536.
        serverId = static_cast<int16_t>(response.serverId);
        common->Printf("received challenge response 0x%x from %s\n", serverChallenge, Sys_NetAdrToString(from));
        clientState = CS_CONNECTING;
        // Reopens the resend gate, so that the connect leaves on the next SetupConnection instead
        // of waiting out the challenge's interval.
        lastConnectTime = -9999;
        serverAddress = from;
        return;
    }
    const bool expansion = fileSystem && fileSystem->HasExpansionPak();
    if (!expansion && (vxStr::CompareNoCase(gameBase, "vr3xp") == 0 || vxStr::CompareNoCase(gameName, "vr3xp") == 0)) {
        common->Printf(
            "The server is running Vorn3: Ashen Tide expansion pack. AsT is not installed on this client. Aborting "
            "the connection..\n");
        cmdSystem->BufferCommandText(EXEC_APPEND, "disconnect\n");
        return;
    }
    // After one restart the folders should match; a server that still differs would restart
    // the engine for ever.
    if (gameRestartDone) {
        common->Printf("The server still runs a different mod (%s-%s) after a restart. Aborting the connection..\n",
                       gameBase, gameName);
        cmdSystem->BufferCommandText(EXEC_APPEND, "disconnect\n");
        return;
    }
    // The flag and both cvars are set before "reloadEngine", which runs immediately and needs the
    // new folders. "reconnect" is appended to the buffer, so it runs later.
    gameRestartDone = true;
    common->Printf("The server is running a different mod (%s-%s). Restarting..\n", gameBase, gameName);
    cvarSystem->SetCVarString("fs_game_base", gameBase);
    cvarSystem->SetCVarString("fs_game", gameName);
    cmdSystem->BufferCommandText(EXEC_NOW, "reloadEngine");
    cmdSystem->BufferCommandText(EXEC_APPEND, "reconnect\n");
}

void vxAsyncClient::ProcessConnectResponseMessage(const vxNetAdr from, const vxBitMsg& msg) {
    // This test and the next rely on the order of the state values: anything above CS_CONNECTING
    // has already been accepted, anything below has not sent a connect yet.
    if (clientState > CS_CONNECTING) {
        common->Printf("Duplicate connect received.\n");
        return;
    }
    if (clientState < CS_CONNECTING) {
        common->Printf("Connect response packet while not connecting.\n");
        return;
    }
    // The dispatcher also admits the remote console's address, so the sender is compared with the
    // game server once more.
    if (!Sys_CompareNetAdrBase(from, serverAddress)) {
        common->Printf("Connect response from a different server.\n");
        const vxStr sender = Sys_NetAdrToString(from);
        common->Printf("%s should have been %s\n", sender.c_str(), Sys_NetAdrToString(serverAddress));
        return;
    }
    vxConnectResponseMsg response;
    if (!Connectionless_ReadConnectResponse(msg, response)) {
        common->DeveloperPrintf("%s: bad connect response\n", Sys_NetAdrToString(from));
        return;
    }
    // The slot indexes the command ring and the session's user info.
    if (response.clientNum < 0 || response.clientNum >= CLIENT_MAX_CLIENTS) {
        common->DeveloperPrintf("%s: connect response with client number %d\n", Sys_NetAdrToString(from),
                                response.clientNum);
        return;
    }
    // This is the last check, and nothing has been changed so far. A refused response leaves the
    // client in CS_CONNECTING, where the connect is simply repeated.
    if (!ServerClockKept("connect response", response.gameFrame, response.gameTime)) {
        return;
    }
    common->Printf("received connect response from %s\n", Sys_NetAdrToString(from));
    // The channel uses the same identifier that the connect message carried.
    channel.Init(from, clientId);
    clientNum = response.clientNum;
    clientState = CS_CONNECTED;
    // Keeps the time-out off until a later packet sets a real time.
    lastPacketTime = -9999;
    InitGame(response.gameInitId, response.gameFrame, response.gameTime, response.serverInfo);
    if (session) {
        session->SetGUI(nullptr, nullptr);
    }
    startMap(false);
    // The first prediction is the time since the latest connect was sent, limited to the range
    // from 0 to the configured maximum. With a maximum of 1000, a connect sent at 12000 and a
    // clientTime of 12080 give 80, while a gap of 2500 gives 1000.
    int prediction = clientTime - lastConnectTime;
    const int maxPrediction = vxAsyncNetwork::clientMaxPrediction.GetInteger();
    prediction = prediction < 0 ? 0 : (prediction > maxPrediction ? maxPrediction : prediction);
    clientPrediction = clientPredictTime = prediction;
}

void vxAsyncClient::ProcessPrintMessage(const vxNetAdr from, const vxBitMsg& msg) {
    vxPrintMsg print;
    if (!Connectionless_ReadPrint(msg, print)) {
        common->DeveloperPrintf("%s: bad print message\n", Sys_NetAdrToString(from));
        return;
    }
    // The server may send a language key, which is looked up here and so appears in the player's
    // own language; PeerText then processes the result before it is printed or shown.
    const vxStr text = PeerText(vxAsyncNetwork::Localize(print.text.c_str()));
    common->Printf("%s\n", text.c_str());
    SetStatus(text.c_str());
    // Code 1 asks for a password, code 3 shows the text and disconnects, and any other code only
    // leaves the text in the console and the menu, with the connection attempt still running.
    if (print.type == SERVER_PRINT_GAMEDENY) {
        if (print.code == 1) {
            const char* entered = session ? session->MessageBox(MSGBOX_PROMPT, vxAsyncNetwork::Localize("#str_04321"),
                                                                text.c_str(), true, "passprompt_ok")
                                          : nullptr;
            // Refusals that arrived while the prompt was open are dropped; otherwise each would
            // open it again.
            ClearPendingPackets();
            SetStatus(vxAsyncNetwork::Localize("#str_04322"));
            // A null or empty answer gives up the connection. With a password the state stays as
            // it is, and the next repeated connect carries the new value.
            if (entered && entered[0] != '\0') {
                const vxStr password = entered;
                cvarSystem->SetCVarString("password", "");
                cvarSystem->SetCVarString("password", password.c_str());
            } else {
                cmdSystem->BufferCommandText(EXEC_NOW, "disconnect");
            }
        } else if (print.code == 3) {
            if (session) {
                session->MessageBox(MSGBOX_OK, text.c_str(), vxAsyncNetwork::Localize("#str_04323"), true);
            }
            ClearPendingPackets();
            cmdSystem->BufferCommandText(EXEC_NOW, "disconnect");
        }
        return;
    }
    // A rejected challenge cannot be repaired by repeating the connect, so the handshake starts
    // over. While the client is still asking for a challenge there is none to replace.
    if (print.type == SERVER_PRINT_BADCHALLENGE && clientState >= CS_CONNECTING) {
        cmdSystem->BufferCommandText(EXEC_NOW, "reconnect");
    }
}

bool vxAsyncClient::CheckTimeout() {
    // The cvar is in seconds and the clock in milliseconds: with a limit of 20 and a last packet
    // at 5000, the connection ends once clientTime passes 25000. Until a packet has set
    // lastPacketTime above zero, this never fires.
    if (lastPacketTime > 0 && clientTime > lastPacketTime + vxAsyncNetwork::clientServerTimeout.GetInteger() * 1000) {
        if (session) {
            session->StopBox();
            session->MessageBox(MSGBOX_OK, vxAsyncNetwork::Localize("#str_04328"),
                                vxAsyncNetwork::Localize("#str_04329"), true);
        }
        cmdSystem->BufferCommandText(EXEC_NOW, "disconnect");
        return true;
    }
    return false;
}

void vxAsyncClient::DisconnectFromServer() {
    // Before CS_CONNECTED the channel has not been set up for this server, so there is nobody to
    // notify. A second call finds CS_DISCONNECTED and sends nothing either.
    if (clientState >= CS_CONNECTED) {
        if (fileSystem) {
            fileSystem->ClearPureChecksums();
        }
        byte buffer[64];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.WriteByte(CLIENT_RELIABLE_MESSAGE_DISCONNECT);
        msg.WriteString("disconnect");
        // A full queue would raise an Error whose path disconnects again, and a queue too large
        // for one packet never leaves: what waits is dropped, so that the disconnect goes out.
        if (!channel.SendReliableMessage(msg)) {
            channel.ClearReliableMessages();
            channel.SendReliableMessage(msg);
        }
        // No acknowledgement is awaited, since the channel is shut down right after, so the
        // message is sent three times to survive lost packets. If a send fails, the queue is
        // emptied and refilled with the disconnect alone before one more attempt.
        for (int i = 0; i < 3; i++) {
            if (!SendEmptyToServer(true, false)) {
                channel.ClearReliableMessages();
                channel.SendReliableMessage(msg);
                SendEmptyToServer(true, false);
            }
        }
    }
    // A restart for the pure check keeps its channel and state so that the connection can be
    // continued; only active is cleared.
    if (clientState != CS_PURERESTART) {
        channel.Shutdown();
        clientState = CS_DISCONNECTED;
    }
    active = false;
}

void vxAsyncClient::ProcessDisconnectMessage(const vxNetAdr from) {
    // Also catches repeats: the first disconnect packet has already brought the client to this
    // state.
    if (clientState == CS_DISCONNECTED) {
        common->Printf("Disconnect packet while not connected.\n");
        return;
    }
    if (!Sys_CompareNetAdrBase(from, serverAddress)) {
        common->Printf("Disconnect packet from unknown server.\n");
        return;
    }
    if (session) {
        session->Stop();
    }
    // The session's Stop disconnects the engine's own client; any other one stops here.
    DisconnectFromServer();
    if (session) {
        session->MessageBox(MSGBOX_OK, vxAsyncNetwork::Localize("#str_04320"), nullptr, true);
        session->StartMenu(false);
    }
}

bool vxAsyncClient::HandleGuiCommand(const char* cmd) {
    // Both abort commands take the same path. The result tells whether the command was recognised.
    if (strcmp(cmd, "abort") == 0 || strcmp(cmd, "pure_abort") == 0) {
        common->DeveloperPrintf("connection aborted\n");
        cmdSystem->BufferCommandText(EXEC_NOW, "disconnect");
        return true;
    }
    common->Warning("vxAsyncClient::HandleGuiCommand: unknown cmd %s", cmd);
    return false;
}
