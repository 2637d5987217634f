// The client's queries: one server's info, the LAN scan, the master's internet list, the remote
// console, and the answers "infoResponse" and "servers" that feed the server scan.
#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/lib/Dict.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "session/AsyncClient.h"
#include "session/AsyncNetwork.h"
#include "session/Connectionless.h"

namespace {

// Builds and sends the client's outgoing queries and handles the two answers that feed serverList.
// A request goes out through port once InitPort or IsPortOpen has allowed it. An info answer then
// arrives in ProcessInfoResponseMessage, which turns it into a vxNetworkServer entry, while a
// master's answer arrives in ProcessServersListMessage, which adds addresses to be scanned. The
// LAN scan and the internet list share serverList and the LANServer variable, so starting one
// replaces the mode set by the other. The remote console uses the same port but leaves the list
// alone.
const int LAN_FIRST_PORT = 27666;
// The scan covers ports 27666 to 27673, so a LAN server on a port outside that range does not hear
// it.
const int LAN_PORT_COUNT = 8;

vxNetAdr BroadcastAddress(int port) {
    vxNetAdr adr;
    memset(&adr, 0, sizeof(adr));
    adr.type = NA_BROADCAST;
    memset(adr.ip, 255, sizeof(adr.ip));
    adr.port = static_cast<uint16_t>(port);
    return adr;
}

// A name or address from the console, on the default server port when it names none.
bool ResolveServer(const char* text, vxNetAdr& adr) {
    if (!Sys_StringToNetAdr(text, adr, true)) {
        common->Printf("Couldn't get server address for \"%s\"\n", text);
        return false;
    }
    // Port 0 stands for "none named" after parsing, so a port given in the text is kept.
    if (adr.port == 0) {
        adr.port = DEFAULT_SERVER_PORT;
    }
    return true;
}

}  // namespace

// GetLANServers asks this pointer for the target of each port, so the scan can be aimed somewhere
// other than the broadcast address without changing its loop.
vxNetAdr (*vxAsyncClient::lanQueryAddress)(int) = BroadcastAddress;

// With no address the choice runs in order: the server this client is connected to, then the
// server running in this process, which prints its info directly with no packet sent, then a
// message that there is none. A given address goes through ResolveServer, which has already
// printed the reason when it fails.
void vxAsyncClient::GetServerInfo(const char* address) {
    vxNetAdr adr;
    if (!address || address[0] == '\0') {
        if (active) {
            adr = serverAddress;
        } else if (vxAsyncNetwork::server.IsActive()) {
            vxAsyncNetwork::server.PrintLocalServerInfo();
            return;
        } else {
            common->Printf("no server found\n");
            return;
        }
        // serverAddress has not been through ResolveServer, so a missing port is filled in here.
        if (adr.port == 0) {
            adr.port = DEFAULT_SERVER_PORT;
        }
    } else if (!ResolveServer(address, adr)) {
        return;
    }
    GetServerInfo(adr);
}

// The answer does not come back through this call. It arrives later as an info response, and
// ProcessInfoResponseMessage hands its challenge on to serverList.
void vxAsyncClient::GetServerInfo(const vxNetAdr& adr) {
    if (!InitPort()) {
        return;
    }
    byte buffer[64];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    if (Connectionless_WriteGetInfo(msg, serverList.GetChallenge())) {
        port->SendPacket(adr, msg.GetReadData(), msg.GetSize());
    }
}

void vxAsyncClient::GetLANServers() {
    if (!InitPort()) {
        return;
    }
    vxAsyncNetwork::LANServer.SetBool(true);
    // The scan is set up before the challenge is read below, so the packets carry the value the
    // list holds for this scan.
    serverList.SetupLANScan();
    byte buffer[64];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    if (!Connectionless_WriteGetInfo(msg, serverList.GetChallenge())) {
        return;
    }
    // One message is written once and sent to all eight ports. The broadcast type lets any host on
    // the network answer, and each answer is handled on its own.
    for (int i = 0; i < LAN_PORT_COUNT; i++) {
        port->SendPacket(lanQueryAddress(LAN_FIRST_PORT + i), msg.GetReadData(), msg.GetSize());
    }
}

// The scan is started before the master is asked, so it is already running when the addresses
// arrive, and it also runs when no master is configured. Unlike the other queries this one only
// tests whether the port is open and does not call InitPort itself.
void vxAsyncClient::RequestServerList() {
    vxAsyncNetwork::LANServer.SetBool(false);
    serverList.Clear();
    serverList.NetScan();
    serverList.StartServers(true);
    vxNetAdr master;
    if (!vxAsyncNetwork::GetMasterAddress(0, master) || !IsPortOpen()) {
        return;
    }
    vxGetServersMsg request;
    request.game = cvarSystem->GetCVarString("fs_game");
    // The filter variables travel with the request as numbers, read at this moment. Changing one
    // later has no effect on a request already sent.
    request.filterPassword = vxServerScan::filterPassword.GetInteger();
    request.filterPlayers = vxServerScan::filterPlayers.GetInteger();
    request.filterGameType = vxServerScan::filterGameType.GetInteger();
    // The game folder is the one text of variable length in the request, hence a full string's
    // room plus some for the fixed fields.
    byte buffer[MAX_STRING_CHARS + 64];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    if (Connectionless_WriteGetServers(msg, request)) {
        port->SendPacket(master, msg.GetReadData(), msg.GetSize());
    }
}

void vxAsyncClient::ListServers() {
    for (int i = 0; i < serverList.Num(); i++) {
        const vxNetworkServer& server = serverList[i];
        // The name was chosen by the remote server, so it passes through PeerText before it
        // reaches the console. The number printed before it is the entry's position in serverList.
        const vxStr name = PeerText(server.serverInfo.GetString("si_name"));
        common->Printf("%3d: %s %dms (%s)\n", i, name.c_str(), server.ping, Sys_NetAdrToString(server.adr));
    }
}

// A connected client addresses its own server and ignores the configured remote console address,
// which counts only while no connection is active.
void vxAsyncClient::RemoteConsole(const char* command) {
    if (!InitPort()) {
        return;
    }
    vxNetAdr target;
    if (active) {
        target = serverAddress;
    } else if (!ResolveServer(vxAsyncNetwork::clientRemoteConsoleAddress.GetString(), target)) {
        return;
    }
    // Needed for the connected case. ResolveServer has already filled in the port for the other
    // one.
    if (target.port == 0) {
        target.port = DEFAULT_SERVER_PORT;
    }
    // The target and the time are stored before the send, so they describe the latest request even
    // when its text does not fit and no packet leaves.
    lastRconAddress = target;
    lastRconTime = realTime;
    // Password and command may each be a full string, so the buffer has room for both and the
    // fixed fields.
    byte buffer[2 * MAX_STRING_CHARS + 64];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    if (Connectionless_WriteRcon(msg, vxAsyncNetwork::clientRemoteConsolePassword.GetString(), command)) {
        port->SendPacket(target, msg.GetReadData(), msg.GetSize());
    }
}

void vxAsyncClient::ProcessInfoResponseMessage(const vxNetAdr from, const vxBitMsg& msg) {
    const bool verbose = from.type == NA_LOOPBACK || cvarSystem->GetCVarBool("developer");
    const vxStr sender = Sys_NetAdrToString(from);
    vxInfoResponseMsg info;
    const bool whole = Connectionless_ReadInfoResponse(msg, info);
    // The protocol is judged before completeness, because a server of another version may lay out
    // the rest differently and would otherwise be reported as cut off. The major number is in the
    // high 16 bits and the minor in the low 16: 65577 is 1 * 65536 + 41 and prints as 1.41.
    if (info.protocol != ASYNC_PROTOCOL_VERSION) {
        common->Printf("server %s ignored - protocol %d.%d, expected %d.%d\n", sender.c_str(), info.protocol >> 16,
                       info.protocol & 0xffff, ASYNC_PROTOCOL_MAJOR, ASYNC_PROTOCOL_MINOR);
        return;
    }
    if (!whole) {
        common->DeveloperPrintf("server %s ignored - the info response is cut off\n", sender.c_str());
        return;
    }
    if (verbose) {
        common->Printf("server IP = %s\n", sender.c_str());
        for (int i = 0; i < info.serverInfo.GetNumKeyVals(); i++) {
            const vxKeyValue* kv = info.serverInfo.GetKeyVal(i);
            common->Printf("%s = %s\n", PeerText(kv->GetKey().c_str()).c_str(),
                           PeerText(kv->GetValue().c_str()).c_str());
        }
    }
    // The entry is put together in full before InfoResponse sees it. Its address is the packet's
    // sender, not anything the message claims.
    vxNetworkServer server;
    server.adr = from;
    server.challenge = info.challenge;
    server.serverInfo = info.serverInfo;
    server.clients = info.numClients;
    for (int i = 0; i < info.numClients; i++) {
        const vxInfoClient& player = info.clients[i];
        if (verbose) {
            common->Printf("client %2d: %s, ping = %d, rate = %d\n", player.slot, PeerText(player.name).c_str(),
                           player.ping, player.rate);
        }
        // pings, rate and nickname are parallel arrays filled by position in the answer. The slot
        // number the server sent is only printed.
        server.pings[i] = static_cast<int16_t>(player.ping);
        server.rate[i] = player.rate;
        vxStr::Copynz(server.nickname[i], player.name, MAX_SCAN_NICKLEN);
    }
    const int index = serverList.InfoResponse(server);
    // Any sender's answer is printed: its texts are the sender's.
    const vxStr name = PeerText(info.serverInfo.GetString("si_name"));
    common->Printf("%d: server %s - protocol %d.%d - %s\n", index, sender.c_str(), ASYNC_PROTOCOL_MAJOR,
                   ASYNC_PROTOCOL_MINOR, name.c_str());
}

void vxAsyncClient::ProcessServersListMessage(const vxNetAdr from, const vxBitMsg& msg) {
    vxNetAdr master;
    // Only the host is compared, so a master may answer from another port. Any other host's list
    // is dropped before its contents are read.
    if (!vxAsyncNetwork::GetMasterAddress(0, master) || !Sys_CompareNetAdrBase(from, master)) {
        common->DeveloperPrintf("received a server list from %s - not a valid master\n", Sys_NetAdrToString(from));
        return;
    }
    vxList<vxNetAdr> addresses;
    Connectionless_ReadServers(msg, addresses);
    for (int i = 0; i < addresses.Num(); i++) {
        const vxNetAdr& adr = addresses[i];
        char text[32];
        vxStr::snPrintf(text, sizeof(text), "%i.%i.%i.%i:%i", adr.ip[0], adr.ip[1], adr.ip[2], adr.ip[3], adr.port);
        serverList.AddServer(serverList.Num(), text);
    }
}
