// The server browser sorting 4,096 scanned servers by name and writing its rows into a list GUI
// bound to a GUI double; beside boost's pdqsort of the same records by the same comparison, then
// the same rows written. Both start from the ping order each iteration.
#include <benchmark/benchmark.h>

#include <boost/sort/pdqsort/pdqsort.hpp>
#include <cstdio>
#include <vector>

#include "bench/session/NetBenchSupport.h"
#include "core/lib/Lib.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "session/AsyncClient.h"
#include "session/ServerScan.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ListGuiManager.h"
#include "tests/support/StateGui.h"
#include "tests/support/TestCommon.h"
#include "ui/ListGUI.h"

namespace {

const int BROWSER_SERVERS = 4096;

int browserNow = 1000;
unsigned int BrowserNow() { return static_cast<unsigned int>(browserNow); }

// 4,096 answers with names in a scrambled order, some with colour escapes.
std::vector<vxNetworkServer> MakeServers() {
    std::vector<vxNetworkServer> servers(BROWSER_SERVERS);
    for (int i = 0; i < BROWSER_SERVERS; i++) {
        vxNetworkServer& server = servers[i];
        server.adr.type = NA_IP;
        server.adr.ip[0] = 10;
        // The index is split over two bytes to keep the addresses distinct: server 4095 gets 15
        // and 255.
        server.adr.ip[2] = static_cast<uint8_t>(i >> 8);
        server.adr.ip[3] = static_cast<uint8_t>(i);
        server.adr.port = DEFAULT_SERVER_PORT;
        // The product wraps at 32 bits and the shift keeps the top 20, so neighbouring indices get
        // distant names. Server 1 becomes 2654435761 >> 12 = 648055, with ping 648055 * 7 % 300 =
        // 85; server 0 is "^3Server 000000" with ping 0.
        const unsigned scrambled = (static_cast<unsigned>(i) * 2654435761u) >> 12;
        char name[64];
        snprintf(name, sizeof(name), "%sServer %06u", i % 7 == 0 ? "^3" : "", scrambled);
        server.serverInfo.Set("si_name", name);
        server.serverInfo.Set("si_maxPlayers", "16");
        server.serverInfo.Set("si_gameType", i % 2 ? "Deathmatch" : "CTF");
        server.serverInfo.Set("si_map", "two_rooms");
        server.clients = i % 17;
        server.ping = static_cast<int>((scrambled * 7u) % 300u);
    }
    return servers;
}

struct vxBrowserBench {
    vxListGuiManager guis;
    vxFileSystemDouble files;
    vxStateGui gui;
    vxServerScan scan;
    std::vector<vxNetworkServer> records = MakeServers();
    // These initialisers run before the constructor's body, so they hold the globals as they were
    // before the doubles go in.
    vxUserInterfaceManager* savedGuis = userInterfaceManager;
    vxDeclManager* savedDecls = declManager;
    vxFileSystem* savedFiles = fileSystem;

    vxBrowserBench() {
        StartNetBenchCore();
        userInterfaceManager = &guis;
        declManager = nullptr;
        fileSystem = &files;
        vxAsyncClient::clockSource = BrowserNow;
        scan.GUIConfig(&gui, "serverList");
        scan.SetupLANScan();
        for (vxNetworkServer& record : records) {
            record.challenge = scan.GetChallenge();
            const int ping = record.ping;
            // The answer is handed in with the clock moved on by this record's ping; the clock
            // then goes back, so delays do not add up over 4,096 records.
            browserNow += ping;
            scan.InfoResponse(record);
            browserNow -= ping;
        }
    }
    // The scan shuts down while the doubles are still bound; the globals go back next, and the
    // members are destroyed last.
    ~vxBrowserBench() {
        scan.Shutdown();
        userInterfaceManager = savedGuis;
        declManager = savedDecls;
        fileSystem = savedFiles;
        vxAsyncClient::clockSource = Sys_Milliseconds;
    }
};

void BM_BrowserSort_ours(benchmark::State& state) {
    vxBrowserBench bench;
    for (auto _ : state) {
        state.PauseTiming();
        // Going back to ping order is kept out of the time; without it, passes after the first
        // would ask for the order already in place.
        bench.scan.SetSorting(SORT_PING);
        state.ResumeTiming();
        bench.scan.SetSorting(SORT_SERVERNAME);
    }
    benchmark::DoNotOptimize(bench.gui.state.GetNumKeyVals());
}
BENCHMARK(BM_BrowserSort_ours)->Unit(benchmark::kMicrosecond);

void BM_BrowserSort_boost(benchmark::State& state) {
    vxBrowserBench bench;
    // The scan's own records, with the map names it added.
    const vxServerScan& records = bench.scan;
    std::vector<int> byPing(static_cast<size_t>(records.Num()));
    for (size_t i = 0; i < byPing.size(); i++) {
        byPing[i] = static_cast<int>(i);
    }
    // Sorted once, outside the loop: pdqsort is not stable, so servers with equal pings may land
    // in either order, but each pass then starts from the same result.
    boost::sort::pdqsort(byPing.begin(), byPing.end(),
                         [&records](int a, int b) { return records[a].ping < records[b].ping; });
    std::vector<int> order;
    vxListGUI* list = bench.scan.GetListGUI();
    for (auto _ : state) {
        state.PauseTiming();
        order = byPing;
        state.ResumeTiming();
        boost::sort::pdqsort(order.begin(), order.end(), [&records](int a, int b) {
            return vxStr::CompareNoColor(records[a].serverInfo.GetString("si_name"),
                                         records[b].serverInfo.GetString("si_name")) < 0;
        });
        list->SetStateChanges(false);
        list->Clear();
        for (int index : order) {
            bench.scan.GUIAdd(index, records[index]);
        }
        list->SetStateChanges(true);
    }
    benchmark::DoNotOptimize(bench.gui.state.GetNumKeyVals());
}
BENCHMARK(BM_BrowserSort_boost)->Unit(benchmark::kMicrosecond);

}  // namespace
