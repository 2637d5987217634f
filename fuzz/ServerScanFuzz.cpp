// libFuzzer target of the server scan: a client over in-memory ports whose scan the first byte
// puts in one of its states (idle, waiting for its port, LAN, internet). Then a run of records:
// a byte (bits 0-1: the sender, 0 master 0 and 1-3 three other addresses; bits 2-3: 0 the bytes
// as they are, 1 an "infoResponse" with the scan's challenge before them, 2 a "servers" list of
// them), a 2-byte little-endian length and the bytes. Each record reaches the client, which then
// runs a frame. Last, a byte sets the five filters, every sort column runs in both directions
// and every row is selected. Nothing may read or write outside a buffer, and the scan stays in
// its states and bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "fuzz/SessionFuzzSupport.h"
#include "tests/support/ListGuiManager.h"
#include "tests/support/StateGui.h"
#include "ui/ListGUI.h"

namespace {

vxFuzzFiles fuzzFiles;
vxListGuiManager fuzzGuis;
vxStateGui fuzzMenu;
vxMemoryPort* clientPort;
vxAsyncClient* client;

const int CLIENT_PORT = 41000;
const int MASTER_PORT = 27650;

// Never the broadcast address: the LAN query goes to a port of this process.
vxNetAdr LanQuery(int port) { return vxMemoryPort::LoopbackAddress(port + 1000); }

vxNetAdr Sender(int index) {
    if (index == 0) {
        return vxMemoryPort::LoopbackAddress(MASTER_PORT);
    }
    vxNetAdr adr;
    memset(&adr, 0, sizeof(adr));
    adr.type = NA_IP;
    adr.ip[0] = 10;
    adr.ip[3] = static_cast<uint8_t>(index);
    adr.port = DEFAULT_SERVER_PORT;
    return adr;
}

void Frame() {
    SessionFuzzWait(16);
    client->RunFrame();
}

void StartScan(int state) {
    vxServerScan& scan = client->serverList;
    scan.Clear();
    switch (state & 3) {
        case 0: break;
        case 1: {
            // The scan waits when its port was closed.
            const uint16_t bound = clientPort->boundAddress.port;
            clientPort->boundAddress.port = 0;
            client->RequestServerList();
            clientPort->boundAddress.port = bound;
            break;
        }
        case 2: client->GetLANServers(); break;
        default: client->RequestServerList(); break;
    }
}

void Deliver(int kind, int sender, const uint8_t* data, size_t size) {
    static uint8_t buffer[MAX_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    if (kind == 1 || kind == 2) {
        Connectionless_Begin(msg, kind == 1 ? "infoResponse" : "servers");
        if (kind == 1) {
            msg.WriteLong(client->serverList.GetChallenge());
        }
    }
    const size_t room = static_cast<size_t>(msg.GetRemainingSpace());
    msg.WriteData(data, static_cast<int>(size < room ? size : room));
    clientPort->Deliver(Sender(sender), msg.GetReadData(), msg.GetSize());
}

void Browse(int filters) {
    vxServerScan& scan = client->serverList;
    cvarSystem->SetCVarInteger("gui_filter_password", filters % 3);
    cvarSystem->SetCVarInteger("gui_filter_players", (filters / 3) % 3);
    cvarSystem->SetCVarInteger("gui_filter_gameType", (filters / 9) % 6);
    cvarSystem->SetCVarInteger("gui_filter_idle", (filters / 54) % 2);
    cvarSystem->SetCVarInteger("gui_filter_game", (filters / 108) % 3);
    scan.ApplyFilter();
    for (int field = -1; field <= SORT_GAME + 1; field++) {
        scan.SetSorting(field);
        scan.SetSorting(field);
    }
    for (int row = -1; row <= scan.Num(); row++) {
        fuzzMenu.SetStateInt("serverList_sel_0", row);
        scan.GUIUpdateSelected();
    }
    vxNetworkServer best;
    if (scan.GetBestPing(best) != (scan.Num() > 0)) {
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The scan plays no game: the engine's own game object stays.
    StartSessionFuzz(&fuzzFiles, game);
    // A few hundred inputs before the clock wraps: every campaign scans across the wrap.
    sessionFuzzNow = 0xfff00000u;
    userInterfaceManager = &fuzzGuis;
    vxAsyncClient::lanQueryAddress = LanQuery;
    clientPort = SessionFuzzPort(CLIENT_PORT, 256);
    vxAsyncNetwork::Init();
    client = StartSessionFuzzClient(clientPort, nullptr);
    client->serverList.GUIConfig(&fuzzMenu, "serverList");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testCommon.Reset();
    if (size < 2) {
        return 0;
    }
    StartScan(data[0]);
    size_t at = 1;
    int answers = 0;
    while (at + 3 <= size - 1) {
        const int kind = (data[at] >> 2) & 3;
        const int sender = data[at] & 3;
        const size_t length = data[at + 1] | (static_cast<size_t>(data[at + 2]) << 8);
        at += 3;
        const size_t take = length < size - 1 - at ? length : size - 1 - at;
        Deliver(kind, sender, data + at, take);
        answers++;
        at += take;
        Frame();
        const vxServerScan& scan = client->serverList;
        if (scan.GetState() < vxServerScan::IDLE || scan.GetState() > vxServerScan::NET_SCAN ||
            scan.NumCandidates() > MAX_SCAN_CANDIDATES || scan.NumPending() > MAX_PINGREQUESTS ||
            scan.Num() > answers) {
            abort();
        }
    }
    Browse(data[size - 1]);
    // A second's frames let time-outs and the scan's end run over what was listed.
    for (int i = 0; i < 8; i++) {
        SessionFuzzWait(500);
        client->RunFrame();
    }
    return 0;
}
