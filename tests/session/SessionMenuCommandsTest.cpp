// The menus' interpreters against recording doubles: every main-menu word with what it consumes
// and calls, the words that drop the rest of the text, the server start's boxes, key binding,
// and the intro's and restart menu's words.
#include <gtest/gtest.h>

#include <functional>

#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "framework/KeyInput.h"
#include "session/AsyncNetwork.h"
#include "session/SessionLocal.h"
#include "tests/session/SessionRecorders.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/MemoryPort.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/TestCommon.h"
#include "ui/ListGUILocal.h"

// The menu's rate preset is read-only to the console; the options page sets it.
extern vxCVar gui_configServerRate;

namespace {

// Message boxes answer from a script: each reduced frame presses the next queued button.
class vxBoxCommon : public vxTestCommon {
public:
    // Buttons still to be pressed, front first. A test assigns the whole queue before it runs a
    // text, so presses left over from an earlier box do not carry on into the next one.
    std::vector<std::string> presses;
    // Set by Quit instead of ending the process, so a test can go on after the word "quit" and
    // check the flag later.
    bool quit = false;

    void Quit() override { quit = true; }
    // While the session ignores buttons the frame presses nothing and takes nothing from the
    // queue, so the scripted answer waits until the box accepts input. With an empty queue the
    // frame presses "stop".
    void GUIFrame(bool, bool) override {
        if (!sessionLocal.msgIgnoreButtons) {
            // The press is copied out before the erase below. A reference to the front element
            // would dangle by the time HandleMsgCommands reads its text.
            const std::string press = presses.empty() ? "stop" : presses.front();
            if (!presses.empty()) {
                presses.erase(presses.begin());
            }
            sessionLocal.HandleMsgCommands(press.c_str());
        }
    }
};

// Serves map declarations, made-up screenshot paths and one path that counts as downloaded, which
// is what the map list and the "exec" check ask of the file system.
class vxShotFiles : public vxFileSystemDouble {
public:
    std::vector<vxDict> maps;
    int GetNumMaps() override { return static_cast<int>(maps.size()); }
    // An index outside the list gives null. The returned pointer leads into the vector, so
    // changing maps invalidates it.
    const vxDict* GetMapDecl(int index) override { return index >= 0 && index < GetNumMaps() ? &maps[index] : nullptr; }
    // The map's path stays readable in the result, "mp/pit" becoming "shots/mp/pit", so a test can
    // tell which map's picture was asked for.
    void FindMapScreenshot(const char* path, char* buf, int len) override { snprintf(buf, len, "shots/%s", path); }
    std::string downloaded;  // the GUI that came in a downloaded pack
    bool FileIsInDownloadedPak(const char* path) override { return downloaded == path; }
};

// Runs the real session, cvar system and server browser with doubles around them. Those three
// outlive a test, so the constructor brings them to a known state and the destructor takes back
// the pointers to this fixture's members.
class SessionMenuCommandsTest : public testing::Test {
protected:
    SessionMenuCommandsTest()
        : gameDouble(&log),
          sound(&log),
          cmds(&log),
          network(&log),
          menuWorld("menuWorld", &log),
          gameWorld("gameWorld", &log),
          mainMenu("mainmenu", &log),
          intro("intro", &log),
          msg("msg", &log),
          restart("restart", &log),
          installedCommon(common, &boxCommon),
          installedGame(game, &gameDouble),
          installedSound(soundSystem, &sound),
          installedCmds(cmdSystem, &cmds),
          installedNetwork(networkSystem, &network),
          installedFiles(fileSystem, &files),
          installedGuis(userInterfaceManager, &guis) {
        guis.listGui = &serverList;
        // The browser is a static object and keeps this port beyond the constructor, which is why
        // the destructor hands it null before the port member goes away.
        vxAsyncNetwork::client.UsePort(&browserPort);
        vxAsyncNetwork::client.serverList.GUIConfig(&mainMenu, "serverList");
        // Clear runs before the pointers are assigned, so that it cannot undo the setup that
        // follows it.
        sessionLocal.Clear();
        sessionLocal.mainMenuGui = &mainMenu;
        sessionLocal.introGui = &intro;
        sessionLocal.msgGui = &msg;
        sessionLocal.restartGui = &restart;
        // The two sound worlds carry different log names, so an expected call such as "gameWorld
        // PlayLocalShader died -1" also proves which world was used.
        sessionLocal.menuSoundWorld = &menuWorld;
        sessionLocal.sw = &gameWorld;
        sessionLocal.activeGui = &mainMenu;
        boxCommon.languageDict = &languageDict;
        // These cvars are shared by the tests of the whole program. Emptying them keeps a server
        // start or skin choice in one test from deciding the outcome of another.
        for (const char* name : {"net_serverDedicated", "net_LANServer", "gui_configServerRate", "si_maxPlayers",
                                 "net_serverMaxClientRate", "si_map", "si_gameType", "sys_lang", "ui_skin"}) {
            cvarSystem->SetCVarString(name, "");
        }
        cvarSystem->SetCVarInteger("net_serverDedicated", 0);
    }
    // The server list is shut down while mainMenu and serverList, the GUI objects it was
    // configured with, still exist. The session's pointers are nulled for the same reason: they
    // lead to members that are about to be destroyed.
    ~SessionMenuCommandsTest() override {
        vxAsyncNetwork::client.serverList.Shutdown();
        vxAsyncNetwork::client.serverList.Clear();
        vxAsyncNetwork::client.UsePort(nullptr);
        sessionLocal.Clear();
        sessionLocal.mainMenuGui = nullptr;
        sessionLocal.introGui = nullptr;
        sessionLocal.msgGui = nullptr;
        sessionLocal.restartGui = nullptr;
        sessionLocal.sw = nullptr;
        sessionLocal.menuSoundWorld = nullptr;
        cvarSystem->SetCVarInteger("net_serverDedicated", 0);
        gui_configServerRate.SetInteger(0);
    }

    // The calls a command text made, without the GUIs' event and activation noise.
    vxCallLog Run(const char* text) {
        // The log still holds calls from the setup or an earlier text. Clearing it here lets a
        // test compare the result with an exact list.
        log.clear();
        sessionLocal.HandleMainMenuCommands(text);
        vxCallLog kept;
        for (const std::string& call : log) {
            // The spaces around the names are part of the match. " HandleEvent " does not occur in
            // "mainmenu HandleNamedEvent cvar read render", so named events stay in the result and
            // can be expected by tests.
            if (call.find(" HandleEvent ") == std::string::npos && call.find(" Activate ") == std::string::npos) {
                kept.push_back(call);
            }
        }
        return kept;
    }

    // One log takes the calls of the doubles, so the order between them can be compared, for
    // example a GUI event before a console command. It is declared ahead of them because their
    // constructors receive its address.
    vxCallLog log;
    vxBoxCommon boxCommon;
    vxLogGame gameDouble;
    vxLogSoundSystem sound;
    vxLogCmdSystem cmds;
    vxLogNetwork network;
    vxShotFiles files;
    vxLangDict languageDict;
    vxLogSoundWorld menuWorld, gameWorld;
    vxLogGui mainMenu, intro, msg, restart;
    vxLogGuiManager guis{&log};
    vxLogListGUI serverList{"serverList", &log};
    // The browser's scans send to no network.
    vxMemoryPort browserPort{41999};

private:
    // These come after the doubles on purpose. Members are destroyed in reverse order, so the
    // globals let go of the doubles while those still exist.
    vxScopedGlobal<vxCommon> installedCommon;
    vxScopedGlobal<vxGame> installedGame;
    vxScopedGlobal<vxSoundSystem> installedSound;
    vxScopedGlobal<vxCmdSystem> installedCmds;
    vxScopedGlobal<vxNetworkSystem> installedNetwork;
    vxScopedGlobal<vxFileSystem> installedFiles;
    vxScopedGlobal<vxUserInterfaceManager> installedGuis;
};

// What the browser's list shows of the scan: a filter or sort writes the list again, the
// selection is read, a new scan empties the list.
const vxCallLog shown = {"serverList SetStateChanges 0", "serverList Clear", "serverList GetSelection",
                         "serverList SetStateChanges 1"};
// The word "serverList" reads the selection and does nothing else, which makes it a probe. Placed
// at the end of a text, it shows up as this call if the words before it let the text go on, and is
// missing if one of them dropped the rest.
const vxCallLog selected = {"serverList GetSelection"};
// Unlike a rewrite of the list, this has no pair of SetStateChanges calls around it.
const vxCallLog netScan = {"serverList Clear", "serverList GetSelection"};

// Strings the expected calls of several words together in text order, so that one comparison
// covers the order of the words as well as the calls inside each.
vxCallLog Join(std::initializer_list<vxCallLog> parts) {
    vxCallLog all;
    for (const vxCallLog& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The rows also fix how arguments are read. In "play a_sound play 3 other play 7" the first sound
// has no number and plays with 1, the second takes the 3 before its name, and the last has a
// number but no name and plays an empty name with 7. A "play" at the very end, as in "music theme
// play", plays nothing.
TEST_F(SessionMenuCommandsTest, EveryWordConsumesItsArgumentsAndCallsItsTarget) {
    const struct {
        const char* text;
        // The complete log after Run's filter, so a row fails on an extra call as well as on a
        // missing one.
        vxCallLog calls;
    } cases[] = {
        // The internet refresh clears the list, then scans.
        {"UpdateServers RefreshServers FilterServers", Join({{"serverList Clear"}, netScan, netScan, shown})},
        {"sortServerName sortGame SORTPLAYERS sortPing sortGameType sortMap",
         Join({shown, shown, shown, shown, shown, shown})},
        {"serverList CheckUpdate CheckUpdate2 punkbuster 1 serverList",
         Join({selected, {"net SendVersionCheck 0", "net SendVersionCheck 1"}, shown, selected})},
        {"unknownWord serverList", selected},
        {"play a_sound play 3 other play 7",
         {"menuWorld PlayLocalShader a_sound 1", "menuWorld PlayLocalShader other 3", "menuWorld PlayLocalShader  7"}},
        {"music theme play", {"menuWorld PlayLocalShader theme 2"}},
        {"resetdefaults loadBinds",
         {"cmd now exec default.cfg", "mainmenu SetKeyBindingNames", "mainmenu SetKeyBindingNames"}},
        {"systemCvars", {"mainmenu HandleNamedEvent cvar read render", "mainmenu HandleNamedEvent cvar read sound"}},
        {"sound drivar", {"cmd now s_restart|"}},
        {"sound", {"cmd now s_restart|"}},
        {"video restart", {"mainmenu HandleNamedEvent cvar write render", "cmd now vid_restart|"}},
        {"video recommended", {"cmd now setMachineSpec|"}},
        {"exec \"echo hi\" serverList", Join({{"cmd now echo hi"}, selected})},
        {"LANConnect serverList", {"cmd now Connect 7|"}},
        {"quit serverList", {"sound SetPlayingSoundWorld gameWorld"}},
        {"close serverList", selected},
        {"clearBind", {}},
        {"loadMod serverList", selected},
    };
    // Set once for all rows. It is the source of the 7 in the "Connect 7" that the LANConnect row
    // expects.
    mainMenu.state.Set("serverList_selid_0", "7");
    for (const auto& c : cases) {
        EXPECT_EQ(c.calls, Run(c.text)) << c.text;
    }
    // Checked after the loop because the "quit" row is in the middle of the table and the double
    // lets the rows after it run.
    EXPECT_TRUE(boxCommon.quit);
}

// The numbers are the columns that GetSortField reports. They do not follow the order of the
// words: sortPing is column 0 and sortGame column 5.
TEST_F(SessionMenuCommandsTest, EachSortWordSortsByItsColumnAndTheSameWordReverses) {
    const struct {
        const char* word;
        int field;
    } sorts[] = {{"sortServerName", 1}, {"sortGame", 5},     {"sortPlayers", 2},
                 {"sortPing", 0},       {"sortGameType", 3}, {"sortMap", 4}};
    // Neighbouring rows use different words, so each run changes the column, and a new column must
    // start ascending whatever came before.
    for (const auto& sort : sorts) {
        Run(sort.word);
        EXPECT_EQ(sort.field, vxAsyncNetwork::client.serverList.GetSortField()) << sort.word;
        EXPECT_TRUE(vxAsyncNetwork::client.serverList.IsSortAscending()) << sort.word;
    }
    // The loop ended with sortMap, so this is the second time in a row for that word and the
    // direction turns to descending.
    Run("sortMap");
    EXPECT_FALSE(vxAsyncNetwork::client.serverList.IsSortAscending());
}

// Both refresh words give the same single console command here, and the browser's own list is left
// alone: neither a Clear nor a GetSelection is expected.
TEST_F(SessionMenuCommandsTest, TheLanSwitchScansTheLocalNetworkInstead) {
    mainMenu.state.Set("lanSet", "1");
    EXPECT_EQ((vxCallLog{"cmd now LANScan", "cmd now LANScan"}), Run("UpdateServers RefreshServers"));
}

TEST_F(SessionMenuCommandsTest, ConnectAndModWordsReadTheirGuiKeys) {
    mainMenu.state.Set("inetGame", "host.example:27666");
    // The trailing probe leaves no call, so a connect that goes ahead drops the rest of the text.
    // The refused and empty addresses further down let it go on.
    EXPECT_EQ((vxCallLog{"cmd now connect host.example:27666"}), Run("inetConnect serverList"));

    // The address is pasted into a command text, as the expected call above shows. A semicolon, a
    // quote or a line break in it would change where that command ends, so such an address is
    // turned down with a warning and no command is issued.
    const char* unsafe[] = {"a;quit", "a\"b", "a\nquit"};
    for (const char* address : unsafe) {
        // Without this the warnings of the earlier addresses would add up and the count of one
        // below would fail on the second round.
        boxCommon.Reset();
        mainMenu.state.Set("inetGame", address);
        EXPECT_EQ(selected, Run("inetConnect serverList")) << address;
        EXPECT_EQ(1u, boxCommon.warnings.size()) << address;
    }
    mainMenu.state.Set("inetGame", "");
    EXPECT_EQ(selected, Run("inetConnect serverList"));

    // The names are put straight into the session's list, where the position is the row number:
    // row 0 is "mymod" and row 1 is "VR3LE".
    sessionLocal.modsList.Append("mymod");
    sessionLocal.modsList.Append("VR3LE");
    const struct {
        const char* sel;
        const char* game;
        // Expected fs_game_base. Picking "VR3LE" must also set "vr3xp" as its base, while "mymod"
        // goes without one.
        const char* base;
    } mods[] = {{"0", "mymod", ""}, {"1", "VR3LE", "vr3xp"}};
    for (const auto& m : mods) {
        mainMenu.state.Set("modsList_sel_0", m.sel);
        // The reload is appended, not run now, so that it does not start while the menu's handler
        // is still working through its text.
        EXPECT_EQ((vxCallLog{"cmd append reloadEngine menu|"}), Run("loadMod"));
        EXPECT_STREQ(m.game, cvarSystem->GetCVarString("fs_game"));
        EXPECT_STREQ(m.base, cvarSystem->GetCVarString("fs_game_base"));
    }
    // A list reports -1 when no row is chosen. It must not be used as an index into the mods, and
    // no reload may follow.
    mainMenu.state.Set("modsList_sel_0", "-1");
    EXPECT_TRUE(Run("loadMod").empty());

    // The skin name is taken as the argument of mpSkin and ends up in the cvar without a console
    // command.
    EXPECT_TRUE(Run("mpSkin skins/characters/player/marine_mp_green").empty());
    EXPECT_STREQ("skins/characters/player/marine_mp_green", cvarSystem->GetCVarString("ui_skin"));
    mainMenu.state.Set("chattext", "hello");
    Run("chatdone");
    EXPECT_STREQ("", mainMenu.state.GetString("chattext"));
}

// The limit depends on both the rate and the kind of server. With rate 1 and 4 players wanted, a
// listen server is offered 3 and a dedicated one 2. Rate 6 leaves room for nobody, yet the offer
// is still 1. LAN games and rates 0 and 5 open no box.
TEST_F(SessionMenuCommandsTest, ServerStartOffersThePlayerLimitOfTheRate) {
    languageDict.AddKeyVal("#str_04315", "At most %d players");
    const struct {
        const char* name;
        int rate;
        int maxPlayers;
        bool dedicated;
        bool lan;
        // "left" accepts the lower limit, which is then written to si_maxPlayers. "right" and
        // "stop" refuse, so the old value stays and no server is started.
        std::vector<std::string> presses;
        const char* message;  // of the last box, "" for none
        int maxPlayersAfter;
        // The "refused" row expects 8000 although no server starts, so the client rate is written
        // whatever the answer to the box. Rates 0 and 6 leave it at the -1 set before the run.
        int clientRate;  // -1: unchanged
        bool started;
    } cases[] = {
        {"rate 1, 4 players, listen", 1, 4, false, false, {"left"}, "At most 3 players", 3, 8000, true},
        {"refused", 1, 4, false, false, {"right"}, "At most 3 players", 4, 8000, false},
        {"dedicated offers one less", 1, 4, true, false, {"left"}, "At most 2 players", 2, 8000, true},
        {"rate 3 allows four", 3, 4, false, false, {}, "", 4, 10500, true},
        {"rate 4, dedicated: four fit", 4, 4, true, false, {}, "", 4, 14000, true},
        {"rate 5: no limit", 5, 4, true, false, {}, "", 4, 25600, true},
        {"lan: no limit", 1, 4, false, true, {}, "", 4, 25600, true},
        {"rate 0: nothing checked", 0, 4, true, false, {}, "", 4, -1, true},
        {"rate 6 allows no one", 6, 2, false, false, {"left"}, "At most 1 players", 1, -1, true},
        {"a box that cannot open refuses", 6, 2, false, false, {"stop"}, "At most 1 players", 2, -1, false},
    };
    for (const auto& c : cases) {
        gui_configServerRate.SetInteger(c.rate);
        cvarSystem->SetCVarInteger("si_maxPlayers", c.maxPlayers);
        cvarSystem->SetCVarInteger("net_serverMaxClientRate", -1);
        // Put back for each row, so that a 1 found after the run was written by this start and is
        // not left from a dedicated row before it.
        cvarSystem->SetCVarInteger("net_serverDedicated", 0);
        // The menu's own keys choose between dedicated and listen and between LAN and internet;
        // the start word has to carry the first over into net_serverDedicated.
        mainMenu.state.Set("dedicated", c.dedicated ? "1" : "0");
        mainMenu.state.Set("server_type", c.lan ? "1" : "0");
        // A message from the row before would otherwise remain and fail the rows that expect no
        // box.
        msg.state.Clear();
        boxCommon.presses = c.presses;
        // Each row begins from the main menu, whatever GUI the last box left active.
        sessionLocal.activeGui = &mainMenu;
        const vxCallLog calls = Run("startMultiplayer serverList");
        EXPECT_STREQ(c.message, msg.state.GetString("message")) << c.name;
        EXPECT_EQ(c.maxPlayersAfter, cvarSystem->GetCVarInteger("si_maxPlayers")) << c.name;
        EXPECT_EQ(c.clientRate, cvarSystem->GetCVarInteger("net_serverMaxClientRate")) << c.name;
        // Only two calls matter here, so the log is searched for them instead of compared as a
        // whole.
        const bool spawned = std::find(calls.begin(), calls.end(), "cmd append SpawnServer|") != calls.end();
        const bool goesOn = std::find(calls.begin(), calls.end(), "serverList GetSelection") != calls.end();
        EXPECT_EQ(c.started, spawned) << c.name;
        EXPECT_EQ(!c.started, goesOn) << c.name << ": a started server ends the text";
        // The dedicated cvar is compared only for a server that started; what a refused start
        // leaves in it is not pinned down here.
        if (c.started) {
            EXPECT_EQ(c.dedicated ? 1 : 0, cvarSystem->GetCVarInteger("net_serverDedicated")) << c.name;
        }
    }
}

// The browser's "Connect" with no row chosen (the list's -1) asks for one instead of looking for
// server -1; a chosen row connects to it.
TEST_F(SessionMenuCommandsTest, TheBrowsersConnectWithoutASelectionAsksForOne) {
    mainMenu.state.Set("serverList_selid_0", "-1");
    // One press is enough to dismiss the notice.
    boxCommon.presses = {"mid"};
    sessionLocal.activeGui = &mainMenu;
    const std::vector<std::string> calls = Run("LANConnect");
    EXPECT_STREQ("Select a server in the list first.", msg.state.GetString("message"));
    // The check is for the bare word anywhere in a call, so a connect with some other argument
    // would fail it too.
    for (const std::string& call : calls) {
        EXPECT_EQ(call.find("Connect"), std::string::npos) << call;
    }
    // Server 0 is a real choice, so the test for a missing selection must not mistake zero for
    // none.
    mainMenu.state.Set("serverList_selid_0", "0");
    EXPECT_EQ(Run("LANConnect"), (std::vector<std::string>{"cmd now Connect 0|"}));
}

// The translated text is used as a format with one integer. "%s" would read that integer as a
// pointer, "%d of %d" would read an argument that was never passed, and "%n" would write through
// one. Each must be replaced by the built-in English sentence, with one warning.
TEST_F(SessionMenuCommandsTest, APlayerLimitTextThatIsNotOneNumberIsReplaced) {
    const char* formats[] = {"%s players", "%d of %d", "no number", "%n"};
    for (const char* format : formats) {
        languageDict.AddKeyVal("#str_04315", format);
        boxCommon.Reset();
        // Rate 1 with 4 players on a listen server gives the limit of 3 that appears in the
        // expected message.
        gui_configServerRate.SetInteger(1);
        cvarSystem->SetCVarInteger("si_maxPlayers", 4);
        boxCommon.presses = {"right"};
        sessionLocal.activeGui = &mainMenu;
        Run("startMultiplayer");
        EXPECT_STREQ("This connection speed allows at most 3 players.", msg.state.GetString("message")) << format;
        EXPECT_EQ(1u, boxCommon.warnings.size()) << format;
    }
    // A width, the %i form and an escaped percent sign are still one number, so this text is
    // accepted: 3 padded to three places gives "  3" and "%%" prints as "%".
    languageDict.AddKeyVal("#str_04315", "%3i%% full");
    boxCommon.Reset();
    // Refusing keeps si_maxPlayers at 4. The last round of the loop refused as well, which is why
    // this run still goes over the limit and opens a box without setting the cvar again.
    boxCommon.presses = {"right"};
    sessionLocal.activeGui = &mainMenu;
    Run("startMultiplayer");
    EXPECT_STREQ("  3% full", msg.state.GetString("message"));
    EXPECT_TRUE(boxCommon.warnings.empty());
}

// A binding holds at most two keys. With 65 and 66 bound, binding 67 does not push out one of them
// but clears both, so the count goes from 2 to 1.
TEST_F(SessionMenuCommandsTest, AThirdKeyTakesABindingAlone) {
    // The fixture does not set up the key table, so this test starts it here and shuts it down at
    // its end.
    vxKeyTable::Init();
    // The counts below are exact, so no key may hold _attack at the start.
    vxKeyTable::UnbindBinding("_attack");
    Run("bind 65 _attack bind 66 _attack");
    EXPECT_EQ(2, vxKeyTable::NumBinds("_attack"));
    Run("bind 66 _attack");
    EXPECT_EQ(2, vxKeyTable::NumBinds("_attack")) << "re-binding one of the two changes nothing";
    EXPECT_EQ((vxCallLog{"mainmenu SetKeyBindingNames"}), Run("bind 67 _attack"));
    EXPECT_EQ(1, vxKeyTable::NumBinds("_attack"));
    EXPECT_TRUE(vxKeyTable::KeyIsBoundTo(67, "_attack"));
    EXPECT_TRUE(Run("bind 68").empty()) << "a key without a binding binds nothing";
    Run("clearBind _attack");
    EXPECT_EQ(0, vxKeyTable::NumBinds("_attack"));
    vxKeyTable::Shutdown();
}

// Four answers about EFX are covered: 0 and -1 turn the reverb off, each with its own message, 1
// leaves it on but still shows a box, and 2 leaves it on without one.
TEST_F(SessionMenuCommandsTest, SoundAndVideoSettings) {
    cvarSystem->SetCVarBool("s_useEAXReverb", true);
    const struct {
        int efx;
        const char* message;
        bool stillOn;
    } eax[] = {{0, "#str_07232", false}, {1, "#str_04137", true}, {-1, "#str_07233", false}, {2, "", true}};
    for (const auto& e : eax) {
        // Switched on again for each row, since two of the rows end with it off and would hide
        // what the next one does.
        cvarSystem->SetCVarBool("s_useEAXReverb", true);
        sound.efxAvailable = e.efx;
        msg.state.Clear();
        boxCommon.presses = {"mid"};
        sessionLocal.activeGui = &mainMenu;
        Run("sound eax");
        // The dictionary has no entries in this test, so the box shows the string ids themselves
        // and the rows can tell them apart.
        EXPECT_STREQ(e.message, msg.state.GetString("message")) << e.efx;
        EXPECT_EQ(e.stillOn, cvarSystem->GetCVarBool("s_useEAXReverb")) << e.efx;
    }

    // Starts from a class other than "high", which is 2, so that the first run is a real change
    // and the second is not.
    cvarSystem->SetCVarInteger("com_machineSpec", 0);
    EXPECT_EQ((vxCallLog{"mainmenu StateChanged ", "cmd now execMachineSpec|"}), Run("video high"));
    EXPECT_EQ(2, cvarSystem->GetCVarInteger("com_machineSpec"));
    // The menu shows its own copy of the value, so the GUI key has to follow the cvar.
    EXPECT_STREQ("2", mainMenu.state.GetString("com_machineSpec"));
    EXPECT_TRUE(Run("video high").empty()) << "an unchanged machine class runs nothing";
}

// The order of the three commands matters: the defaults are loaded after the cvars are reset, and
// the machine settings come last, on top of both.
TEST_F(SessionMenuCommandsTest, ExecOfCvarRestartKeepsTheLanguage) {
    cvarSystem->SetCVarString("sys_lang", "german");
    EXPECT_EQ((vxCallLog{"cmd now cvar_restart", "cmd now exec default.cfg", "cmd now setMachineSpec|"}),
              Run("exec cvar_restart"));
    EXPECT_STREQ("german", cvarSystem->GetCVarString("sys_lang"));
}

// With the game type at "singleplayer" the list still takes the Deathmatch maps, so the city map,
// which lacks that key, is left out.
TEST_F(SessionMenuCommandsTest, MapListTakesTheGameTypesMapsAndTheirShots) {
    vxDict dm, sp, unnamed;
    dm.Set("Deathmatch", "1");
    dm.Set("name", "Arena");
    dm.Set("path", "mp/arena");
    sp.Set("path", "game/city");
    // This map has no name, so its row falls back to the path, "mp/pit".
    unnamed.Set("Deathmatch", "1");
    unnamed.Set("path", "mp/pit");
    // The middle map is skipped, so row 1 of the list stands for map 2. Row numbers and map
    // indices must not be mixed up.
    files.maps = {dm, sp, unnamed};
    // Names the map that lands in the second row. The scan has to keep it selected and show its
    // picture instead of going back to the first row.
    cvarSystem->SetCVarString("si_map", "mp/pit");
    cvarSystem->SetCVarString("si_gameType", "singleplayer");
    vxListGUILocal list;
    // A real list is used in place of the recording one because the test reads the mapList_item
    // keys it writes into the menu.
    list.Config(&mainMenu, "mapList");
    sessionLocal.mapListGui = &list;
    Run("MAPScan");
    EXPECT_EQ(2, list.Num());
    EXPECT_STREQ("Arena", mainMenu.state.GetString("mapList_item_0"));
    EXPECT_STREQ("mp/pit", mainMenu.state.GetString("mapList_item_1"));
    EXPECT_STREQ("mp/pit", cvarSystem->GetCVarString("si_map"));
    EXPECT_STREQ("shots/mp/pit", mainMenu.state.GetString("current_levelshot"));

    // Picks the other row by hand, as a click would, so both the cvar and the picture have to
    // change.
    mainMenu.state.Set("mapList_sel_0", "0");
    Run("click_mapList");
    EXPECT_STREQ("mp/arena", cvarSystem->GetCVarString("si_map"));
    EXPECT_STREQ("shots/mp/arena", mainMenu.state.GetString("current_levelshot"));

    files.maps.clear();
    Run("MAPScan");
    EXPECT_STREQ("", cvarSystem->GetCVarString("si_map")) << "nothing selected";
    // The list is a local variable, so the session must drop its pointer before the test returns.
    sessionLocal.mapListGui = nullptr;
}

// A GUI that came in a downloaded pack may not run console text, from either menu.
TEST_F(SessionMenuCommandsTest, ExecFromADownloadedGuiIsRefused) {
    files.downloaded = "mainmenu";
    EXPECT_TRUE(Run("exec \"echo hi\"").empty());
    // The refusal names the GUI it came from, so the restart menu has to be the active one for the
    // second warning.
    sessionLocal.activeGui = &restart;
    files.downloaded = "restart";
    // Run passes its text to the main menu's interpreter only, so the log is cleared by hand for
    // the restart menu.
    log.clear();
    sessionLocal.HandleRestartMenuCommands("exec \"echo x\"");
    EXPECT_TRUE(log.empty());
    // One warning from each menu. This is an ASSERT because the next line reads the second
    // element.
    ASSERT_EQ(2u, boxCommon.warnings.size());
    EXPECT_NE(std::string::npos, boxCommon.warnings[1].find("refused \"exec\" from restart")) << boxCommon.warnings[1];
    files.downloaded = "";
    EXPECT_EQ((vxCallLog{"cmd now echo hi"}), Run("exec \"echo hi\""));
}

TEST_F(SessionMenuCommandsTest, IntroAndRestartMenus) {
    log.clear();
    // In the intro "play" goes to the menu's sound world with -1, and startGame first silences
    // that world and then switches the output to the game's.
    sessionLocal.HandleIntroMenuCommands("play intro_music startGame");
    EXPECT_EQ((vxCallLog{"menuWorld PlayLocalShader intro_music -1", "menuWorld ClearAllSoundEmitters",
                         "sound SetPlayingSoundWorld gameWorld"}),
              log);

    log.clear();
    // The restart menu differs from the main menu in two ways: its sounds play in the game's
    // world, and "exec" is appended instead of run now. "quit" ends the text, so "play never"
    // leaves no call.
    sessionLocal.HandleRestartMenuCommands("play died exec \"echo x\" quit play never");
    EXPECT_EQ(
        (vxCallLog{"gameWorld PlayLocalShader died -1", "cmd append echo x", "sound SetPlayingSoundWorld gameWorld"}),
        log);
    EXPECT_TRUE(boxCommon.quit);
}

}  // namespace
