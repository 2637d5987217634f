// The server browser's list: the rows as the menu shows them, the filters, the sort columns and
// the selected server's keys, over the real list GUI bound to a GUI that keeps its state.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "framework/System.h"
#include "framework/decls/DeclEntityDef.h"
#include "framework/decls/DeclManager.h"
#include "session/AsyncClient.h"
#include "session/ServerScan.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/DeclRecordDouble.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/ListGuiManager.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/StateGui.h"
#include "tests/support/TestCommon.h"

namespace {

// Feeds made-up server answers to a vxServerScan and reads back what it wrote into the state of a
// GUI double. Answer builds a server record and passes it to InfoResponse; Rows and Names then
// read the list rows out of the GUI state. The scan measures pings with this clock, which moves
// only when a test moves it. A LAN scan has to be open before an answer is given, since the
// answers repeat its current challenge.
int browserNow = 0;
unsigned int BrowserClock() { return static_cast<unsigned int>(browserNow); }

class vxShotFiles : public vxFileSystemDouble {
public:
    // Puts the map name into the result, so a test can see which map was asked for; the length
    // bounds the write.
    void FindMapScreenshot(const char* path, char* buf, int len) override { snprintf(buf, len, "shots/%s", path); }
};

// One answer: a name, then key and value pairs.
struct vxAnswer {
    const char* name;  // nullptr: no "si_name"
    int clients;
    // May be negative: the answer then comes before the query on the test clock, and the row shows
    // "na".
    int ping;
    std::vector<std::pair<const char*, const char*>> keys;
};

class ServerBrowserTest : public testing::Test {
protected:
    void SetUp() override {
        testCommon.Reset();
        vxAsyncClient::clockSource = BrowserClock;
        browserNow = 5000;
        // The list GUI is created here, once, before the scan starts and answers arrive. The clock
        // is set earlier still, so the scan's query counts from 5000.
        scan.GUIConfig(&gui, "serverList");
        ASSERT_EQ(guis.allocated, 1);
        scan.SetupLANScan();
    }
    void TearDown() override {
        // Shutdown must give back the one list GUI that SetUp saw allocated. The filter variables
        // outlive the fixture, so they go back to 0 for the next test.
        scan.Shutdown();
        EXPECT_EQ(guis.freed, 1);
        vxAsyncClient::clockSource = Sys_Milliseconds;
        for (const char* name : {"gui_filter_password", "gui_filter_players", "gui_filter_gameType", "gui_filter_idle",
                                 "gui_filter_game"}) {
            cvarSystem->SetCVarInteger(name, 0);
        }
    }

    void Answer(const vxAnswer& answer) {
        vxNetworkServer server;
        server.adr.type = NA_LOOPBACK;
        server.adr.ip[0] = 127;
        server.adr.ip[3] = 1;
        // The port grows with the list, so no two answers come from the same address: the first is
        // 27701 and the second 27702.
        server.adr.port = static_cast<uint16_t>(27701 + scan.Num());
        server.challenge = scan.GetChallenge();
        if (answer.name) {
            server.serverInfo.Set("si_name", answer.name);
        }
        for (const auto& kv : answer.keys) {
            server.serverInfo.Set(kv.first, kv.second);
        }
        server.clients = answer.clients;
        const char* names[] = {"ann", "bob", "cyd"};
        // Names exist for three players at most; a server with 8 clients still counts 8 but has
        // three nicknames.
        for (int i = 0; i < answer.clients && i < 3; i++) {
            snprintf(server.nickname[i], sizeof(server.nickname[i]), "%s", names[i]);
        }
        // The LAN scan's ping is the time since its query.
        const int sentAt = browserNow;
        // A ping of 40 moves the clock from 5000 to 5040 for the length of the call. Setting it
        // back afterwards makes the next answer count from the same query time.
        browserNow += answer.ping;
        scan.InfoResponse(server);
        browserNow = sentAt;
    }

    // The rows the GUI holds, in order.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (int i = 0;; i++) {
            const char* row = gui.state.GetString(("serverList_item_" + std::to_string(i)).c_str(), nullptr);
            // The list ends at the first row that is absent or empty, so rows cleared by a filter
            // or a new scan are not returned.
            if (!row || !row[0]) {
                return rows;
            }
            rows.push_back(row);
        }
    }
    // The first cell of every row, joined by blanks.
    std::string Names() const {
        std::string names;
        for (const std::string& row : Rows()) {
            names += (names.empty() ? "" : " ") + row.substr(0, row.find('\t'));
        }
        return names;
    }

    vxListGuiManager guis;
    vxShotFiles files;
    vxStateGui gui;
    vxScopedGlobal<vxUserInterfaceManager> guiScope{userInterfaceManager, &guis};
    vxScopedGlobal<vxFileSystem> fileScope{fileSystem, &files};
    vxScopedGlobal<vxDeclManager> noDecls{declManager, nullptr};
    // Declared last and so destroyed first, while the GUI, the file system and the scopes it works
    // with still exist.
    vxServerScan scan;
};

TEST_F(ServerBrowserTest, RowsHoldTheSevenCellsWithTheirTabs) {
    Answer({"Alpha",
            3,
            40,
            {{"sv_antiCheat", "1"},
             {"fs_game_base", "VR3XP"},
             {"si_maxPlayers", "8"},
             {"si_gameType", "CTF"},
             {"si_map", "two_rooms"}}});
    // No name, no player limit and a negative ping: the row falls back to the default server name,
    // "0/0" and "na".
    Answer({nullptr, 0, -3, {{"fs_game", "mymod"}}});
    Answer({"Plain",
            1,
            5,
            {{"sv_antiCheat", "0"}, {"si_maxPlayers", "4"}, {"si_gametype", "Deathmatch"}, {"si_map", "m"}}});
    // Each cell ends with a tab, the last one too. An absent sv_antiCheat and the value "0" both
    // leave the second cell empty, and "si_gametype" in small letters still fills the game type
    // cell.
    EXPECT_EQ(Rows(), (std::vector<std::string>{
                          "Alpha\tmtr_antiCheat\tmtr_vorn3XPIcon\t3/8\t40\tCTF\ttwo_rooms\t",
                          "Vorn3 1.5.6 MesaGL AmigaOS4 Server\t\tmtr_vorn3Mod\t0/0\tna\t\t\t",
                          "Plain\t\tmtr_vorn3Icon\t1/4\t5\tDeathmatch\tm\t",
                      }));
    // The best ping is the first of the smallest.
    vxNetworkServer best;
    // A new scan empties the list, and an empty list has no best ping.
    scan.SetupLANScan();
    EXPECT_FALSE(scan.GetBestPing(best));
    Answer({"Slow", 0, 9, {}});
    Answer({"Tie1", 0, 5, {}});
    Answer({"Tie2", 0, 5, {}});
    ASSERT_TRUE(scan.GetBestPing(best));
    EXPECT_STREQ(best.serverInfo.GetString("si_name"), "Tie1");
}

TEST_F(ServerBrowserTest, FiltersHideInTheirOrder) {
    Answer({"empty", 0, 1, {{"si_maxPlayers", "8"}}});
    Answer({"full", 8, 1, {{"si_maxPlayers", "8"}}});
    Answer({"some", 3, 1, {{"si_maxPlayers", "8"}}});
    Answer({"ctf", 0, 1, {{"si_gameType", "ctf"}}});
    Answer({"odd", 0, 1, {{"si_gameType", "Capture"}}});
    Answer({"idle", 0, 1, {{"si_idleServer", "1"}}});
    Answer({"locked", 0, 1, {{"si_usePass", "1"}}});
    Answer({"open", 0, 1, {{"si_usePass", "0"}}});
    Answer({"mod", 0, 1, {{"fs_game", "mymod"}}});
    Answer({"xp", 0, 1, {{"fs_game", "vr3xp"}}});  // without the expansion: always hidden
    // Values 1 and 2 of the player filter hide "full" at 8/8 and "empty" at 0/8; "ctf" has no
    // limit and no players, and passes both. Password 1 hides only "open", which says "0"
    // outright, while servers without the key stay. Game type 1 hides "ctf" but not the unknown
    // "Capture", and game type 5 hides nothing.
    const struct {
        const char* cvar;
        int value;
        const char* shown;
    } cases[] = {
        {"gui_filter_idle", 0, "empty full some ctf odd locked open mod"},
        {"gui_filter_idle", 1, "empty full some ctf odd idle locked open mod"},
        {"gui_filter_players", 1, "empty some ctf odd locked open mod"},
        {"gui_filter_players", 2, "some ctf odd locked open mod"},
        {"gui_filter_gameType", 1, "empty full some odd locked open mod"},
        {"gui_filter_gameType", 5, "empty full some ctf odd locked open mod"},
        {"gui_filter_password", 1, "empty full some ctf odd locked mod"},
        {"gui_filter_password", 2, "empty full some ctf odd open mod"},
        {"gui_filter_game", 1, "empty full some ctf odd locked open"},
        {"gui_filter_game", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.cvar) + " " + std::to_string(c.value));
        cvarSystem->SetCVarInteger(c.cvar, c.value);
        // Applies the filter again to the answers already held; none is sent a second time.
        scan.ApplyFilter();
        EXPECT_EQ(Names(), c.shown);
        // Back to 0, so that the next row tests its filter alone.
        cvarSystem->SetCVarInteger(c.cvar, 0);
    }
}

TEST_F(ServerBrowserTest, AColumnSortsAscendingAndTheSameColumnAgainReverses) {
    Answer({"b", 2, 30, {}});
    Answer({"^1a", 1, 10, {}});
    Answer({"C", 3, 20, {}});
    // Rows come in order of arrival until a sort.
    EXPECT_EQ(Names(), "b ^1a C");
    // The clicks build on each other: a column that differs from the one before starts ascending,
    // and a repeated one turns round. Ping gives 10, 20, 30 first and 30, 20, 10 on the second
    // click.
    const struct {
        int field;
        const char* shown;
        bool ascending;
    } clicks[] = {
        {SORT_SERVERNAME, "^1a b C", true},  // colour escapes and case do not count
        {SORT_SERVERNAME, "C b ^1a", false}, {SORT_PLAYERS, "^1a b C", true},
        {SORT_PING, "^1a C b", true},        {SORT_PING, "b C ^1a", false},
    };
    for (const auto& click : clicks) {
        scan.SetSorting(click.field);
        EXPECT_EQ(Names(), click.shown) << click.field;
        EXPECT_EQ(scan.IsSortAscending(), click.ascending) << click.field;
    }
}

TEST_F(ServerBrowserTest, TheSelectionFillsTheDetailKeysAndANewScanEmptiesThem) {
    Answer({"First", 0, 1, {}});
    Answer({"Locked",
            2,
            1,
            {{"si_usePass", "1"}, {"si_map", "two_rooms"}, {"si_gameType", "Tourney"}, {"si_maxPlayers", "4"}}});
    // The GUI holds the selection as a row number counted from 0, so "1" is "Locked", the second
    // answer, with port 27702.
    gui.state.Set("serverList_sel_0", "1");
    scan.GUIUpdateSelected();
    const struct {
        const char* key;
        const char* value;
    } keys[] = {
        {"server_name", "Locked"},
        {"player1", "ann"},
        {"player2", "bob"},
        {"player3", ""},
        {"player8", ""},
        {"server_map", "two_rooms"},
        {"browser_levelshot", "shots/two_rooms"},
        {"server_gameType", "Tourney"},
        {"server_IP", "localhost:27702"},
        {"server_passworded", "PASSWORD REQUIRED"},
    };
    for (const auto& k : keys) {
        // The fallback "missing" tells a key that was never written from one written as empty:
        // "player3" must exist and be empty, as only two players are on the server.
        EXPECT_STREQ(gui.state.GetString(k.key, "missing"), k.value) << k.key;
    }
    // Moving to a server without a password must clear the text the previous selection left.
    gui.state.Set("serverList_sel_0", "0");
    scan.GUIUpdateSelected();
    EXPECT_STREQ(gui.state.GetString("server_passworded", "missing"), "");
    EXPECT_STREQ(gui.state.GetString("server_name", "missing"), "First");

    // Fills the details again first, so that the empty values below are the work of the new scan.
    gui.state.Set("serverList_sel_0", "1");
    scan.GUIUpdateSelected();
    scan.SetupLANScan();
    for (const auto& k : keys) {
        EXPECT_STREQ(gui.state.GetString(k.key, "missing"), "") << k.key;
    }
    EXPECT_TRUE(Rows().empty());
}

// Two map declarations: one whose "name" is a language key, one without a name.
class vxMapDecls : public vxDeclManagerDouble {
public:
    vxDeclEntityDef named, unnamed;
    vxDeclRecordDouble namedRecord{&named, "two_rooms", DECL_MAPDEF};
    vxDeclRecordDouble unnamedRecord{&unnamed, "bare", DECL_MAPDEF};
    vxMapDecls() { named.keyValues.Set("name", "#str_map_two_rooms"); }
    const vxDecl* FindType(declType_t type, const char* name, bool makeDefault) override {
        // The lookup must not ask for a default declaration, or an unknown map would get one
        // instead of null.
        EXPECT_FALSE(makeDefault);
        if (type != DECL_MAPDEF) {
            return nullptr;
        }
        return strcmp(name, "two_rooms") == 0 ? &named : (strcmp(name, "bare") == 0 ? &unnamed : nullptr);
    }
};

TEST_F(ServerBrowserTest, TheMapNameComesFromTheMapDeclarationThroughTheLanguage) {
    vxMapDecls decls;
    vxScopedGlobal<vxDeclManager> declScope{declManager, &decls};
    vxLangDict lang;
    lang.AddKeyVal("#str_map_two_rooms", "Two Rooms");
    testCommon.languageDict = &lang;
    const struct {
        const char* map;
        const char* mapName;
    } cases[] = {{"two_rooms", "Two Rooms"}, {"bare", "bare"}, {"unknown", "unknown"}, {nullptr, ""}};
    // A declared name goes through the dictionary, "#str_map_two_rooms" to "Two Rooms". A
    // declaration without a name and an unknown map both fall back to the map's own name, and an
    // answer without a map still gets the key, as an empty text.
    for (const auto& c : cases) {
        vxAnswer answer{"s", 0, 1, {}};
        if (c.map) {
            answer.keys.push_back({"si_map", c.map});
        }
        Answer(answer);
        // The latest answer is the last in the list.
        EXPECT_STREQ(scan[scan.Num() - 1].serverInfo.GetString("si_mapName", "missing"), c.mapName)
            << (c.map ? c.map : "no map");
    }
    // The dictionary is local to this test, so the pointer to it is dropped before it goes out of
    // scope.
    testCommon.languageDict = nullptr;
}

}  // namespace
