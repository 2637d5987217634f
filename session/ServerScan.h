// vxServerScan, the servers found for the main menu's browser: a LAN scan lists every server that
// answers one broadcast query within a second; an internet scan queries the master's list, at
// most 32 at a time with a second each. The scan sends nothing itself (its client sends the
// queries) and shows what it found as rows of a list GUI, filtered and sorted.
#ifndef VX_SESSION_SERVERSCAN_H
#define VX_SESSION_SERVERSCAN_H

#include <cstdint>

#include "core/lib/Dict.h"
#include "core/lib/List.h"
#include "core/lib/NetAdr.h"

class vxAsyncClient;
class vxCVar;
class vxListGUI;
class vxUserInterface;

const int MAX_SCAN_PLAYERS = 32;
const int MAX_SCAN_NICKLEN = 32;
// Queries awaiting an answer at once.
const int MAX_PINGREQUESTS = 32;
// What a master list may add to one scan: a sender passing for the master cannot grow it further.
const int MAX_SCAN_CANDIDATES = 4096;

// One scanned server as the browser keeps it.
struct vxNetworkServer {
    vxNetAdr adr = {};
    vxDict serverInfo;
    int ping = 0;
    int listNumber = 0;
    int clients = 0;
    char nickname[MAX_SCAN_PLAYERS][MAX_SCAN_NICKLEN] = {};
    int16_t pings[MAX_SCAN_PLAYERS] = {};
    int rate[MAX_SCAN_PLAYERS] = {};
    int challenge = 0;
};

struct vxServerCandidate {
    vxNetAdr adr;
    int listNumber;
    int time;  // when its query was sent
};

enum serverSort_t {
    SORT_PING = 0,
    SORT_SERVERNAME = 1,
    SORT_PLAYERS = 2,
    SORT_GAMETYPE = 3,
    SORT_MAP = 4,
    SORT_GAME = 5
};

class vxServerScan {
public:
    enum scanState_t { IDLE = 0, WAIT_ON_INIT = 1, LAN_SCAN = 2, NET_SCAN = 3 };

    vxServerScan();
    ~vxServerScan();
    vxServerScan(const vxServerScan&) = delete;
    vxServerScan& operator=(const vxServerScan&) = delete;

    // The client that sends the queries and owns the port.
    void SetClient(vxAsyncClient* owner) { client = owner; }

    void SetupLANScan();
    void NetScan();
    void StartServers(bool timeout);
    void AddServer(int number, const char* address);
    void EndServers();
    // The answer's index in the list, 0 when it is ignored and 1 for a LAN duplicate.
    int InfoResponse(vxNetworkServer& server);
    void RunFrame();
    int GetChallenge() const { return challenge; }
    void EmitGetInfo(const vxNetAdr& adr);
    // The first of the smallest pings; false when nothing was found.
    bool GetBestPing(vxNetworkServer& server) const;
    void LocalClear();
    void Clear();

    // The browser.
    void GUIConfig(vxUserInterface* pGUI, const char* name);
    void GUIUpdateSelected();
    void ApplyFilter();
    void SetSorting(int field);
    bool IsFiltered(const vxNetworkServer& server) const;
    void GUIAdd(int index, const vxNetworkServer& server);
    // Releases the list GUI.
    void Shutdown();

    int Num() const { return servers.Num(); }
    const vxNetworkServer& operator[](int index) const { return servers[index]; }
    vxNetAdr GetAddress(int index) const { return servers[index].adr; }

    // Read access for the tests.
    int GetState() const { return scanState; }
    int NumPending() const { return pendingRequests.GetNumKeyVals(); }
    int NumCandidates() const { return candidates.Num(); }
    int GetSortField() const { return sortField; }
    bool IsSortAscending() const { return sortAscending; }
    vxListGUI* GetListGUI() const { return listGUI; }

    static vxCVar filterPassword;
    static vxCVar filterPlayers;
    static vxCVar filterGameType;
    static vxCVar filterIdle;
    static vxCVar filterGame;

private:
    vxAsyncClient* client;
    vxList<vxNetworkServer> servers;
    int scanState;
    bool incomingNet;
    bool incomingUseTimeout;
    int incomingLastTime;
    int lanPingTime;
    vxDict pendingRequests;
    vxList<vxServerCandidate> candidates;
    int nextCandidate;
    int challenge;
    int endWaitTime;

    vxUserInterface* gui;
    vxListGUI* listGUI;
    int sortField;
    bool sortAscending;
    vxList<int> sortedServers;

    int Now() const;
    void QueryNextCandidate(int now);
    void TimeOutPending(int now);
    void SetMapName(vxNetworkServer& server) const;
    void SortServers();
    void ClearSelectedKeys();
};

#endif
