// The server scan: the LAN and internet scans, the pending queries with their time-outs, the
// answers kept as records, and the browser's rows, filters, sorting and selected-server keys.
#include "session/ServerScan.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "core/lib/LangDict.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Net.h"
#include "framework/decls/DeclEntityDef.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "session/AsyncClient.h"
#include "ui/ListGUI.h"
#include "ui/UserInterface.h"

namespace {

// Runs one scan at a time as a small state machine and turns the answers into browser rows.
// Addresses from a master list gather in candidates; NetScan and RunFrame query them through the
// client, and each query waits in pendingRequests until InfoResponse matches it or it times out.
// An accepted answer is appended to servers and its index to sortedServers, so sorting and
// filtering handle indices while the records stay put. The same index is the row's id in the list
// GUI, which ties a selection back to its record. Once the state is IDLE again, InfoResponse drops
// whatever still arrives.
const int QUERY_TIMEOUT_MSEC = 999;
const int LAN_SCAN_MSEC = 999;
const int INIT_WAIT_MSEC = 1000;
// Wait for the first address after StartServers. AddServer then replaces it with the shorter wait
// below, so a list that stops arriving counts as finished 1.5 seconds after its last address. Both
// apply only while incomingUseTimeout is set.
const int MASTER_FIRST_WAIT_MSEC = 10000;
const int MASTER_LAST_WAIT_MSEC = 1500;
const int LEVELSHOT_SIZE = 1024;
// Stands for the keys player1 to player8. A higher count needs more entries in selectedKeys, or
// ClearSelectedKeys would leave old names on screen.
const int BROWSER_PLAYER_KEYS = 8;

// The order is part of the setting: gui_filter_gameType holds an entry's index plus one, so 3
// means "Team DM". Moving entries would change what an archived value selects.
const char* const knownGameTypes[] = {"Deathmatch", "Tourney", "Team DM", "Last Man", "CTF"};
const int NUM_KNOWN_GAME_TYPES = 5;

// Each key that GUIUpdateSelected sets has to be listed here, or it would keep its old text when
// nothing is selected.
const char* const selectedKeys[] = {
    "server_name", "player1", "player2",    "player3",           "player4",         "player5",   "player6",
    "player7",     "player8", "server_map", "browser_levelshot", "server_gameType", "server_IP", "server_passworded"};

// The port counts too: two servers on one machine are two entries, not a duplicate.
bool SameAddress(const vxNetAdr& a, const vxNetAdr& b) {
    return a.type == b.type && memcmp(a.ip, b.ip, sizeof(a.ip)) == 0 && a.port == b.port;
}

bool IsExpansionGame(const char* game) { return vxStr::CompareNoCase(game, "vr3xp") == 0; }

}  // namespace

// For four of these five variables 0 switches the filter off. gui_filter_idle is the reverse: at 0
// it hides servers that report themselves idle. A change reaches rows already listed only when
// ApplyFilter rebuilds them.
vxCVar vxServerScan::filterPassword("gui_filter_password", "0", CVF_GUI | CVF_INTEGER | CVF_ARCHIVE, "Password filter");
vxCVar vxServerScan::filterPlayers("gui_filter_players", "0", CVF_GUI | CVF_INTEGER | CVF_ARCHIVE, "Players filter");
vxCVar vxServerScan::filterGameType("gui_filter_gameType", "0", CVF_GUI | CVF_INTEGER | CVF_ARCHIVE, "Gametype filter");
vxCVar vxServerScan::filterIdle("gui_filter_idle", "0", CVF_GUI | CVF_INTEGER | CVF_ARCHIVE, "Idle servers filter");
vxCVar vxServerScan::filterGame("gui_filter_game", "0", CVF_GUI | CVF_INTEGER | CVF_ARCHIVE, "Game filter");

vxServerScan::vxServerScan() {
    client = nullptr;
    gui = nullptr;
    listGUI = nullptr;
    sortField = SORT_PING;
    sortAscending = true;
    challenge = 0;
    endWaitTime = 0;
    servers.SetGranularity(16);
    candidates.SetGranularity(16);
    sortedServers.SetGranularity(16);
    scanState = IDLE;
    incomingNet = false;
    incomingUseTimeout = false;
    incomingLastTime = 0;
    lanPingTime = -1;
    nextCandidate = 0;
}

// The list GUI belongs to the GUI manager, which may be gone by now: Shutdown frees it.
vxServerScan::~vxServerScan() {}

// Send times and deadlines in the scan come from this one clock, so they can be subtracted from
// each other; the cast makes the differences signed.
int vxServerScan::Now() const { return static_cast<int>(vxAsyncClient::clockSource()); }

// Drops the scan, its candidates and the rows, but keeps the records in servers. The pending
// queries must go together with the candidates, because their values are indices into that list.
void vxServerScan::LocalClear() {
    scanState = IDLE;
    incomingNet = false;
    lanPingTime = -1;
    pendingRequests.Clear();
    candidates.Clear();
    nextCandidate = 0;
    if (listGUI) {
        listGUI->Clear();
    }
    incomingUseTimeout = false;
    sortedServers.Clear();
}

void vxServerScan::Clear() {
    LocalClear();
    servers.Clear();
}

void vxServerScan::SetupLANScan() {
    Clear();
    // With the records gone, this blanks the selected-server keys even if the list still reports a
    // selection.
    GUIUpdateSelected();
    scanState = LAN_SCAN;
    // LAN queries have no pending entries, so the challenge is what separates this scan's answers
    // from those of an earlier one.
    challenge++;
    // One start time serves the whole LAN scan: each answer's ping is its arrival minus this, and
    // RunFrame ends the scan by it.
    lanPingTime = Now();
    common->DeveloperPrintf("SetupLANScan with challenge %d\n", challenge);
}

// One scan may take two calls. With the port closed, the first call opens it and starts a wait of
// a second, after which RunFrame calls again to send the queries. The candidates are kept
// throughout.
void vxServerScan::NetScan() {
    if (!client) {
        return;
    }
    if (!client->IsPortOpen()) {
        // A port that cannot open would be retried every second for ever.
        if (!client->InitPort()) {
            scanState = IDLE;
            return;
        }
        scanState = WAIT_ON_INIT;
        endWaitTime = Now() + INIT_WAIT_MSEC;
        return;
    }
    scanState = NET_SCAN;
    // Raised before the queries go out, so a late answer to the previous scan fails InfoResponse's
    // challenge test even when its address is queried again.
    challenge++;
    servers.Clear();
    // These are indices into servers and must be emptied with it, or ApplyFilter would read
    // records that no longer exist.
    sortedServers.Clear();
    pendingRequests.Clear();
    // The candidates stay, so starting at 0 asks the same addresses again: a refresh needs no new
    // master list.
    nextCandidate = 0;
    if (listGUI) {
        listGUI->Clear();
    }
    GUIUpdateSelected();
    common->DeveloperPrintf("NetScan with challenge %d\n", challenge);
    const int now = Now();
    // Sends the first batch only. Of 100 candidates, 0 to 31 are queried here and RunFrame sends
    // the rest as answers and time-outs free their places.
    while (nextCandidate < candidates.Num() && nextCandidate < MAX_PINGREQUESTS) {
        QueryNextCandidate(now);
    }
}

// Needs nextCandidate to be a valid index, which both callers check in their loops.
void vxServerScan::QueryNextCandidate(int now) {
    vxServerCandidate& candidate = candidates[nextCandidate];
    EmitGetInfo(candidate.adr);
    candidate.time = now;
    char index[16];
    // The dictionary holds text, so index 7 is stored as "7" and read back with atoi.
    vxStr::snPrintf(index, sizeof(index), "%i", nextCandidate);
    pendingRequests.Set(Sys_NetAdrToString(candidate.adr), index);
    nextCandidate++;
}

// Marks the list as still arriving, which keeps RunFrame from ending the scan when no query
// happens to be pending. With timeout false there is no limit, and the mark stays until EndServers
// or LocalClear removes it.
void vxServerScan::StartServers(bool timeout) {
    incomingNet = true;
    incomingUseTimeout = timeout;
    incomingLastTime = Now() + MASTER_FIRST_WAIT_MSEC;
}

void vxServerScan::AddServer(int number, const char* address) {
    incomingNet = true;
    // Extended before the address is parsed, since even a rejected one shows that the list is
    // still arriving.
    incomingLastTime = Now() + MASTER_LAST_WAIT_MSEC;
    vxServerCandidate candidate;
    memset(&candidate, 0, sizeof(candidate));
    if (!Sys_StringToNetAdr(address, candidate.adr, false)) {
        common->DeveloperPrintf("vxServerScan::AddServer: failed to parse server %s\n", address);
        return;
    }
    if (candidates.Num() >= MAX_SCAN_CANDIDATES) {
        common->DeveloperPrintf("vxServerScan::AddServer: more than %d servers, %s dropped\n", MAX_SCAN_CANDIDATES,
                                address);
        return;
    }
    if (candidate.adr.port == 0) {
        candidate.adr.port = DEFAULT_SERVER_PORT;
    }
    candidate.listNumber = number;
    candidates.Append(candidate);
}

// Until this runs, rows stand in the order their answers came in; the sort and the rebuild put
// them in the chosen order.
void vxServerScan::EndServers() {
    incomingNet = false;
    SortServers();
    ApplyFilter();
}

void vxServerScan::EmitGetInfo(const vxNetAdr& adr) {
    if (client) {
        client->GetServerInfo(adr);
    }
}

// Stores the displayed name beside si_map, which GUIUpdateSelected still needs to find the
// screenshot. Without a map declaration or its "name" key the raw map name is used, and without a
// language dictionary the untranslated name.
void vxServerScan::SetMapName(vxNetworkServer& server) const {
    const char* map = server.serverInfo.GetString("si_map");
    const vxDecl* decl = declManager ? declManager->FindType(DECL_MAPDEF, map, false) : nullptr;
    // Casting a null pointer gives null, so the single test below covers both a missing manager
    // and a missing declaration.
    const vxDeclEntityDef* mapDef = static_cast<const vxDeclEntityDef*>(decl);
    if (!mapDef) {
        server.serverInfo.Set("si_mapName", map);
        return;
    }
    const vxKeyValue* name = mapDef->keyValues.FindKey("name");
    if (!name) {
        server.serverInfo.Set("si_mapName", map);
        return;
    }
    vxLangDict* lang = common ? common->GetLanguageDict() : nullptr;
    server.serverInfo.Set("si_mapName", lang ? lang->GetString(name->GetValue().c_str()) : name->GetValue().c_str());
}

// Completes the caller's record in place with list number, ping and map name, then stores it. The
// state, challenge and address tests come first, so a rejected answer adds no record.
int vxServerScan::InfoResponse(vxNetworkServer& server) {
    if (scanState == IDLE) {
        return 0;
    }
    const int now = Now();
    if (server.challenge != challenge) {
        common->DeveloperPrintf("vxServerScan::InfoResponse - ignoring response from %s, wrong challenge %d.",
                                Sys_NetAdrToString(server.adr), server.challenge);
        return 0;
    }
    if (scanState == NET_SCAN) {
        const char* address = Sys_NetAdrToString(server.adr);
        const int pending = pendingRequests.FindKeyIndex(address);
        if (pending < 0) {
            common->DeveloperPrintf("vxServerScan::InfoResponse NET_SCAN: reply from unknown %s\n", address);
            return 0;
        }
        // In range because candidates only grows during a scan, and LocalClear empties it together
        // with pendingRequests.
        const int index = atoi(pendingRequests.GetKeyVal(pending)->GetValue().c_str());
        // With the entry gone, a second answer from this address counts as unknown. Hence only the
        // LAN branch has to search for duplicates.
        pendingRequests.Delete(address);
        assert(index >= 0 && index < candidates.Num());
        server.listNumber = candidates[index].listNumber;
        server.ping = now - candidates[index].time;
    } else {
        server.listNumber = 0;
        server.ping = now - lanPingTime;
        for (int i = 0; i < servers.Num(); i++) {
            if (SameAddress(servers[i].adr, server.adr)) {
                common->DeveloperPrintf("vxServerScan::InfoResponse LAN_SCAN: duplicate server %s\n",
                                        Sys_NetAdrToString(server.adr));
                return 1;
            }
        }
    }
    SetMapName(server);
    // This index identifies the record from here on: as sorted entry, row id and return value. It
    // stays valid because records are not removed singly.
    const int index = servers.Append(server);
    sortedServers.Append(index);
    // Without a bound list (a dedicated server scanning) the answer is kept without a row.
    if (listGUI && listGUI->IsConfigured()) {
        // A filtered server gets no row but keeps its record and sorted entry, so a looser filter
        // can show it without a new scan.
        if (!IsFiltered(servers[index])) {
            GUIAdd(index, servers[index]);
        }
        if (listGUI->GetSelection(nullptr, 0) == index) {
            GUIUpdateSelected();
        }
    }
    return index;
}

// A silent server is given up, not asked again, and a reply after this counts as unknown. The walk
// goes from the last entry down, so a deletion shifts only entries already visited.
void vxServerScan::TimeOutPending(int now) {
    for (int i = pendingRequests.GetNumKeyVals() - 1; i >= 0; i--) {
        const vxKeyValue* kv = pendingRequests.GetKeyVal(i);
        const int index = atoi(kv->GetValue().c_str());
        if (now - candidates[index].time > QUERY_TIMEOUT_MSEC) {
            // The key is copied because kv points into the dictionary entry that is about to be
            // deleted.
            const vxStr address = kv->GetKey();
            common->DeveloperPrintf("timeout %s\n", address.c_str());
            pendingRequests.Delete(address.c_str());
        }
    }
}

// Has to be called regularly: time-outs and the queries after the first batch happen only here.
void vxServerScan::RunFrame() {
    const int now = Now();
    switch (scanState) {
        case IDLE: break;
        case WAIT_ON_INIT:
            if (now >= endWaitTime) {
                // Left at IDLE in case NetScan returns early for want of a client; otherwise
                // NetScan sets the next state itself.
                scanState = IDLE;
                NetScan();
            }
            break;
        case LAN_SCAN:
            if (now - lanPingTime > LAN_SCAN_MSEC) {
                common->Printf("Scanned for servers on the LAN\n");
                scanState = IDLE;
            }
            break;
        case NET_SCAN:
            // Expired queries go first, so the loop below can refill their places in the same
            // frame.
            TimeOutPending(now);
            while (nextCandidate < candidates.Num() && pendingRequests.GetNumKeyVals() < MAX_PINGREQUESTS) {
                QueryNextCandidate(now);
            }
            // Candidates may still come, so the scan goes on even with nothing pending. With the
            // time-out in use and a last address at 20000, the limit is 21500 and the list counts
            // as finished from 21501.
            if (incomingNet && !(incomingUseTimeout && now > incomingLastTime)) {
                break;
            }
            // Nothing pending also means no candidate is left, since the loop above would have
            // queried it.
            if (pendingRequests.GetNumKeyVals() == 0) {
                EndServers();
                common->Printf("Scanned %d servers.\n", nextCandidate);
                scanState = IDLE;
            }
            break;
        default: break;
    }
}

// The record is copied out and so outlives a later Clear; on false the caller's record is left as
// it was.
bool vxServerScan::GetBestPing(vxNetworkServer& server) const {
    int best = -1;
    for (int i = 0; i < servers.Num(); i++) {
        if (best < 0 || servers[i].ping < servers[best].ping) {
            best = i;
        }
    }
    if (best < 0) {
        return false;
    }
    server = servers[best];
    return true;
}

// ---- the browser ----

void vxServerScan::GUIConfig(vxUserInterface* pGUI, const char* name) {
    gui = pGUI;
    // Allocated once and bound again on later calls, so the list GUI pointer stays the same until
    // Shutdown.
    if (!listGUI && userInterfaceManager) {
        listGUI = userInterfaceManager->AllocListGUI();
    }
    if (listGUI) {
        listGUI->Config(pGUI, name);
    }
}

void vxServerScan::Shutdown() {
    gui = nullptr;
    if (listGUI) {
        listGUI->Config(nullptr, "");
        if (userInterfaceManager) {
            userInterfaceManager->FreeListGUI(listGUI);
        }
        // Null lets a later GUIConfig allocate a new list and makes a second Shutdown harmless.
        listGUI = nullptr;
    }
}

// Needs listGUI, which the callers check. Builds one row of tab-separated columns: name,
// anti-cheat mark, game icon, players, ping, game type and map. An empty column still adds its
// tab, or the later ones would shift left.
void vxServerScan::GUIAdd(int index, const vxNetworkServer& server) {
    const vxDict& info = server.serverInfo;
    vxStr row = info.GetString("si_name", "Vorn3 1.5.6 MesaGL AmigaOS4 Server");
    row += "\t";
    if (info.GetString("sv_antiCheat")[0] == '1') {
        row += "mtr_antiCheat";
    }
    row += "\t";
    const vxKeyValue* game = info.FindKey("fs_game");
    // Tested before the mod case, so a mod based on the expansion shows the expansion's icon.
    if (IsExpansionGame(info.GetString("fs_game")) || IsExpansionGame(info.GetString("fs_game_base"))) {
        row += "mtr_vorn3XPIcon\t";
    } else if (game && game->GetValue().c_str()[0] != '\0') {
        row += "mtr_vorn3Mod\t";
    } else {
        row += "mtr_vorn3Icon\t";
    }
    char cell[64];
    vxStr::snPrintf(cell, sizeof(cell), "%i/%i\t", server.clients, info.GetInt("si_maxPlayers"));
    row += cell;
    if (server.ping < 0) {
        row += "na\t";
    } else {
        vxStr::snPrintf(cell, sizeof(cell), "%i\t", server.ping);
        row += cell;
    }
    row += info.GetString("si_gametype");
    row += "\t";
    row += info.GetString("si_mapName");
    row += "\t";
    listGUI->Add(index, row);
}

// True hides the server, and the first test that matches decides. The password, player, game type
// and idle tests are skipped when the server did not send their key.
bool vxServerScan::IsFiltered(const vxNetworkServer& server) const {
    const vxDict& info = server.serverInfo;
    const vxKeyValue* usePass = info.FindKey("si_usePass");
    if (usePass) {
        const bool open = usePass->GetValue().c_str()[0] == '0';
        const int filter = filterPassword.GetInteger();
        // 1 hides open servers, 2 hides those with a password.
        if ((filter == 1 && open) || (filter == 2 && !open)) {
            return true;
        }
    }
    const vxKeyValue* maxPlayers = info.FindKey("si_maxPlayers");
    if (maxPlayers) {
        const int most = atoi(maxPlayers->GetValue().c_str());
        const int filter = filterPlayers.GetInteger();
        // 1 hides full servers, 2 hides full and empty ones: with 8 places, 2 hides 0 and 8
        // players and lets 1 to 7 through.
        if ((filter == 1 && server.clients == most) ||
            (filter == 2 && (server.clients == 0 || server.clients == most))) {
            return true;
        }
    }
    const vxKeyValue* gameType = info.FindKey("si_gameType");
    const int typeFilter = filterGameType.GetInteger();
    if (gameType && typeFilter != 0) {
        // "CTF" has index 4 and passes only filter 5. A type that is not in the table matches no
        // entry and is shown whatever the filter.
        for (int i = 0; i < NUM_KNOWN_GAME_TYPES; i++) {
            if (vxStr::CompareNoCase(gameType->GetValue().c_str(), knownGameTypes[i]) == 0) {
                if (typeFilter != i + 1) {
                    return true;
                }
                break;
            }
        }
    }
    const vxKeyValue* idle = info.FindKey("si_idleServer");
    if (idle && filterIdle.GetInteger() == 0 && strcmp(idle->GetValue().c_str(), "1") == 0) {
        return true;
    }
    const char* game = info.GetString("fs_game");
    // Without the expansion installed its servers are hidden, whatever gui_filter_game says.
    if (!(fileSystem && fileSystem->HasExpansionPak()) && IsExpansionGame(game)) {
        return true;
    }
    const int gameFilter = filterGame.GetInteger();
    // 1 keeps servers that name no game folder, 2 keeps only the expansion's.
    return (gameFilter == 1 && game[0] != '\0') || (gameFilter == 2 && !IsExpansionGame(game));
}

void vxServerScan::ApplyFilter() {
    if (!listGUI) {
        return;
    }
    // Held off during the rebuild so the GUI takes the finished list; the call at the end must
    // switch it on again.
    listGUI->SetStateChanges(false);
    listGUI->Clear();
    const int count = sortedServers.Num();
    for (int i = 0; i < count; i++) {
        // The stored order is ascending. Descending reads it from the back: with 5 entries, i = 0
        // takes entry 4.
        const int index = sortedServers[sortAscending ? i : count - 1 - i];
        if (!IsFiltered(servers[index])) {
            GUIAdd(index, servers[index]);
        }
    }
    GUIUpdateSelected();
    listGUI->SetStateChanges(true);
}

void vxServerScan::SortServers() {
    // The early return also protects &sortedServers[0], which needs an element to exist.
    if (sortField < SORT_PING || sortField > SORT_GAME || sortedServers.Num() < 2) {
        return;
    }
    const vxList<vxNetworkServer>& list = servers;
    const int field = sortField;
    // Each comparison is a strict "less", as std::sort demands. The sort is not stable, so servers
    // with equal values may come out in any order.
    std::sort(&sortedServers[0], &sortedServers[0] + sortedServers.Num(), [&list, field](int a, int b) {
        const vxNetworkServer& x = list[a];
        const vxNetworkServer& y = list[b];
        switch (field) {
            case SORT_PING: return x.ping < y.ping;
            case SORT_SERVERNAME:
                return vxStr::CompareNoColor(x.serverInfo.GetString("si_name"), y.serverInfo.GetString("si_name")) < 0;
            case SORT_PLAYERS: return x.clients < y.clients;
            case SORT_GAMETYPE:
                return vxStr::CompareNoCase(x.serverInfo.GetString("si_gameType"),
                                            y.serverInfo.GetString("si_gameType")) < 0;
            case SORT_MAP:
                return vxStr::CompareNoCase(x.serverInfo.GetString("si_mapName"),
                                            y.serverInfo.GetString("si_mapName")) < 0;
            default:
                return vxStr::CompareNoCase(x.serverInfo.GetString("fs_game"), y.serverInfo.GetString("fs_game")) < 0;
        }
    });
}

// The same field again only flips the direction, and ApplyFilter reads the existing order the
// other way round. A new field starts ascending and needs a sort.
void vxServerScan::SetSorting(int field) {
    if (field == sortField) {
        sortAscending = !sortAscending;
    } else {
        sortField = field;
        sortAscending = true;
        SortServers();
    }
    ApplyFilter();
}

// Needs gui, which GUIUpdateSelected has checked.
void vxServerScan::ClearSelectedKeys() {
    for (const char* key : selectedKeys) {
        gui->SetStateString(key, "");
    }
}

void vxServerScan::GUIUpdateSelected() {
    if (!gui) {
        return;
    }
    const int selected = listGUI ? listGUI->GetSelection(nullptr, 0) : -1;
    // The selection can be missing or name a record that a new scan has cleared; blank keys keep
    // an old server's details from staying up.
    if (selected < 0 || selected >= servers.Num()) {
        ClearSelectedKeys();
        return;
    }
    const vxNetworkServer& server = servers[selected];
    const vxDict& info = server.serverInfo;
    gui->SetStateString("server_name", info.GetString("si_name"));
    // All eight keys are written each time: with 3 players, player4 to player8 become empty, which
    // removes the previous server's names.
    for (int i = 0; i < BROWSER_PLAYER_KEYS; i++) {
        char key[16];
        vxStr::snPrintf(key, sizeof(key), "player%i", i + 1);
        gui->SetStateString(key, i < server.clients ? server.nickname[i] : "");
    }
    gui->SetStateString("server_map", info.GetString("si_mapName"));
    char levelshot[LEVELSHOT_SIZE];
    // Ended at once, because without a file system the buffer is passed to the GUI as it is.
    levelshot[0] = '\0';
    if (fileSystem) {
        fileSystem->FindMapScreenshot(info.GetString("si_map"), levelshot, sizeof(levelshot));
    }
    gui->SetStateString("browser_levelshot", levelshot);
    gui->SetStateString("server_gameType", info.GetString("si_gameType"));
    gui->SetStateString("server_IP", Sys_NetAdrToString(server.adr));
    gui->SetStateString("server_passworded", info.GetInt("si_usePass", "0") != 0 ? "PASSWORD REQUIRED" : "");
}
