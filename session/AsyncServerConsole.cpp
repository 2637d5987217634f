// The server's services that need no slot: the remote console, "getInfo" answers, heartbeats to
// the master servers and the console print of this server.
#include <cstring>

#include "core/lib/Dict.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "session/AsyncNetwork.h"
#include "session/AsyncServer.h"
#include "session/Connectionless.h"
#include "session/SessionLocal.h"

namespace {

// Size of the buffer that collects a remote command's output; each text the redirect hands back
// goes out as one print message.
const int RCON_BUFFER_SIZE = 952;
const int HEARTBEAT_MSEC = 300000;
// A wrong password is answered at most this often per address; the rest are dropped.
const int RCON_REFUSAL_MSEC = 1000;

// Only the ASCII letters A to Z change, so 'A' (65) becomes 'a' (97) and bytes above 127 pass
// through whatever the locale.
unsigned char FoldCase(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// The password compared without letter case in a time that depends only on the guess's length:
// how long a refusal takes must not tell how much of a guess was right.
bool SamePassword(const char* given, const char* expected) {
    const size_t expectedLength = strlen(expected);
    size_t i = 0;
    unsigned difference = 0;
    for (; given[i] != '\0'; i++) {
        // Past the expected end the guess is compared with 0xff, so the loop goes on to the
        // guess's end instead of stopping early.
        const unsigned char want = i < expectedLength ? FoldCase(static_cast<unsigned char>(expected[i])) : 0xff;
        difference |= FoldCase(static_cast<unsigned char>(given[i])) ^ want;
    }
    // The length test is needed as well: the guess "ab" for "abc" leaves difference at 0 but stops
    // at i = 2, not 3.
    return difference == 0 && i == expectedLength;
}

// The command as the log shows it: what follows a word that names a password (setting a new
// one, a join password) is a secret and is left out.
vxStr LoggedCommand(const char* command) {
    const vxStr text = PeerText(command);
    vxStr lowered = text;
    lowered.ToLower();
    const char* found = strstr(lowered.c_str(), "password");
    if (!found) {
        return text;
    }
    // The offset found in the lowered copy is used on the text in its own case. For "g_password
    // abc" the match is at 2, end moves to the space at 10, and the log shows "g_password ...".
    // Everything after that word goes, later commands included.
    int end = static_cast<int>(found - lowered.c_str());
    while (text[end] != '\0' && text[end] != ' ' && text[end] != ';' && text[end] != '"') {
        end++;
    }
    vxStr shown = text;
    shown.Truncate(end);
    shown += " ...";
    return shown;
}

}  // namespace

// Remembers recent refusals in a small ring; when no entry matches, the next slot in turn is
// overwritten.
bool vxAsyncServer::AllowRconRefusal(const vxNetAdr from) {
    const int count = static_cast<int>(sizeof(rconRefusals) / sizeof(rconRefusals[0]));
    for (int i = 0; i < count; i++) {
        vxRconRefusal& refusal = rconRefusals[i];
        if (refusal.address.type != NA_BAD && Sys_CompareNetAdrBase(refusal.address, from)) {
            // After a refusal at 5000, one at 5999 is dropped and one at 6000 is answered. Dropped
            // ones leave the time alone, so a steady guesser still gets an answer each second. The
            // second test ends the wait if the clock has gone back.
            if (realTime - refusal.time < RCON_REFUSAL_MSEC && realTime >= refusal.time) {
                return false;
            }
            refusal.time = realTime;
            return true;
        }
    }
    vxRconRefusal& refusal = rconRefusals[rconRefusalNext];
    rconRefusalNext = (rconRefusalNext + 1) % count;
    refusal.address = from;
    refusal.time = realTime;
    return true;
}

// An empty password setting turns the remote console off: every request is refused before its
// message is read.
bool vxAsyncServer::ProcessRemoteConsoleMessage(const vxNetAdr from, const vxBitMsg& msg) {
    const char* password = vxAsyncNetwork::serverRemoteConsolePassword.GetString();
    if (password[0] == '\0') {
        if (AllowRconRefusal(from)) {
            SendConnectionlessPrint(from, SERVER_PRINT_MISC, "#str_04846");
        }
        return false;
    }
    vxRconMsg rcon;
    const bool whole = Connectionless_ReadRcon(msg, rcon);
    if (!SamePassword(rcon.password.c_str(), password)) {
        if (AllowRconRefusal(from)) {
            SendConnectionlessPrint(from, SERVER_PRINT_MISC, "#str_04847");
        }
        return false;
    }
    // Checked after the password, so a sender without it can't fill the log with these lines.
    if (!whole) {
        common->DeveloperPrintf("%s: bad rcon message\n", Sys_NetAdrToString(from));
        return false;
    }
    // Logged before the redirect begins, so this line stays out of the reply.
    common->Printf("rcon from %s: %s\n", Sys_NetAdrToString(from), LoggedCommand(rcon.command.c_str()).c_str());
    // The redirect callback gets only text, so the address and the flag must be set before the
    // command runs.
    rconAddress = from;
    noRconOutput = true;
    static char buffer[RCON_BUFFER_SIZE];
    common->BeginRedirect(buffer, sizeof(buffer), RemoteConsoleRedirect);
    // The command must run at once, between BeginRedirect and EndRedirect, or its output would
    // miss the reply.
    cmdSystem->BufferCommandText(EXEC_NOW, rcon.command.c_str());
    common->EndRedirect();
    // Still true only if RemoteConsoleOutput was never called; the sender then gets a notice
    // instead of silence.
    if (noRconOutput) {
        SendConnectionlessPrint(rconAddress, SERVER_PRINT_RCON, "#str_04848");
    }
    return true;
}

void vxAsyncServer::RemoteConsoleRedirect(const char* text) { vxAsyncNetwork::server.RemoteConsoleOutput(text); }

void vxAsyncServer::RemoteConsoleOutput(const char* text) {
    noRconOutput = false;
    SendConnectionlessPrint(rconAddress, SERVER_PRINT_RCON, text);
}

void vxAsyncServer::SendInfoResponse(const vxNetAdr from, const vxBitMsg& msg) {
    if (!active) {
        return;
    }
    if (infoLines.Allow(realTime, "info response")) {
        common->DeveloperPrintf("Sending info response to %s\n", Sys_NetAdrToString(from));
    }
    // Kept between calls, so the fields are set anew and numClients starts again from 0.
    static vxInfoResponseMsg info;
    if (!Connectionless_ReadGetInfo(msg, info.challenge)) {
        return;
    }
    info.protocol = ASYNC_PROTOCOL_VERSION;
    info.serverInfo = sessionLocal.mapSpawnData.serverInfo;
    info.numClients = 0;
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        // The states are ordered: free, zombie and pure-waiting slots are left out.
        if (clients[i].clientState < SCS_CONNECTED) {
            continue;
        }
        vxInfoClient& entry = info.clients[info.numClients++];
        // Entries are packed, so each carries its slot: with slots 0 and 5 connected, entry 1 has
        // slot 5.
        entry.slot = i;
        entry.ping = clients[i].clientPing;
        entry.rate = clients[i].channel.GetMaxOutgoingRate();
        const char* name = sessionLocal.mapSpawnData.userInfo[i].GetString("ui_name", "Player");
        vxStr::Copynz(entry.name, name, sizeof(entry.name));
    }
    static byte buffer[MAX_MESSAGE_SIZE];
    vxBitMsg out;
    out.Init(buffer, sizeof(buffer));
    if (Connectionless_WriteInfoResponse(out, info)) {
        port->SendPacket(from, out.GetReadData(), out.GetSize());
    }
}

void vxAsyncServer::PrintLocalServerInfo() {
    const vxDict& serverInfo = sessionLocal.mapSpawnData.serverInfo;
    common->Printf("server '%s' IP = %s\nprotocol %d.%d\n", serverInfo.GetString("si_name"),
                   Sys_NetAdrToString(port->boundAddress), ASYNC_PROTOCOL_MAJOR, ASYNC_PROTOCOL_MINOR);
    serverInfo.Print();
    for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
        if (clients[i].clientState >= SCS_CONNECTED) {
            // The name is the client's own text.
            common->Printf("client %2d: %s, ping = %d, rate = %d\n", i,
                           PeerText(sessionLocal.mapSpawnData.userInfo[i].GetString("ui_name", "Player")).c_str(),
                           clients[i].clientPing, clients[i].channel.GetMaxOutgoingRate());
        }
    }
}

// The message is built once and the same bytes go to each master.
void vxAsyncServer::SendHeartbeat() {
    byte buffer[64];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    if (!Connectionless_WriteHeartbeat(msg)) {
        return;
    }
    for (int i = 0; i < MAX_MASTER_SERVERS; i++) {
        vxNetAdr adr;
        // A master whose name did not resolve has no address to send to.
        if (vxAsyncNetwork::GetMasterAddress(i, adr) && adr.type != NA_BAD) {
            common->Printf("Sending heartbeat to %s\n", Sys_NetAdrToString(adr));
            port->SendPacket(adr, msg.GetReadData(), msg.GetSize());
        }
    }
}

void vxAsyncServer::SendHeartbeatIfDue(bool force) {
    // The LAN setting wins over force, which then only prints why nothing is sent.
    if (vxAsyncNetwork::LANServer.GetBool()) {
        if (force) {
            common->Printf("net_LANServer is enabled. Not sending heartbeats\n");
        }
        return;
    }
    if (force) {
        nextHeartbeatTime = 0;
    }
    if (serverTime >= nextHeartbeatTime) {
        // Set before sending, so a heartbeat that can't be written also waits the full interval:
        // at 10000 the next is due at 310000. A forced one restarts the interval too.
        nextHeartbeatTime = serverTime + HEARTBEAT_MSEC;
        SendHeartbeat();
    }
}
