// The menus' command interpreters: the main menu's, the intro's and the restart menu's. Each
// walks a command text word by word; a word consumes its own arguments, and the words that
// leave the menu drop the rest of the text.
#include <cstdio>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/KeyInput.h"
#include "framework/files/FileSystem.h"
#include "session/AsyncNetwork.h"
#include "session/NetworkSystem.h"
#include "session/SessionLocal.h"
#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"
#include "ui/ListGUI.h"
#include "ui/UserInterface.h"

// The map "startGame" starts when its text names none.
static const char* const DEFAULT_START_MAP = "game/ostrel_city1";
// Shown instead of a language text that is not a one-number format.
static const char* const NO_SERVER_SELECTED = "Select a server in the list first.";
// PlayerLimitText uses this without checking it again, so it must itself keep exactly one integer
// conversion.
static const char* const FALLBACK_PLAYER_LIMIT = "This connection speed allows at most %d players.";

static bool Is(const char* word, const char* name) { return vxStr::CompareNoCase(word, name) == 0; }

// Without a dictionary the id itself is shown. ScanMaps also passes map names and paths through
// here, not just ids.
static const char* Lang(const char* id) {
    vxLangDict* dict = common->GetLanguageDict();
    return dict ? dict->GetString(id) : id;
}

// Runs the text before returning, which callers rely on when they read a variable straight
// afterwards. Work that must wait until the menu code has finished uses EXEC_APPEND instead.
static void RunNow(const char* text) { cmdSystem->BufferCommandText(EXEC_NOW, text); }

static int GuiInt(vxUserInterface* gui, const char* key) { return gui ? gui->GetStateInt(key, "0") : 0; }

static bool GuiBool(vxUserInterface* gui, const char* key) { return gui && gui->GetStateBool(key, "0"); }

// A format from the language files must hold exactly one integer conversion and no other
// ("%%" is a plain percent sign); anything else could read arguments that are not there.
static bool IsOneIntegerFormat(const char* format) {
    // "%d of 100%%" counts one and passes; "%d of %d" counts two and fails; "%s" fails at once.
    int conversions = 0;
    for (const char* c = format; *c; c++) {
        if (*c != '%') {
            continue;
        }
        // A lone '%' at the end of the text lands on the terminator here, which is neither 'd' nor
        // 'i', so the function returns before the loop could step past the end.
        c++;
        if (*c == '%') {
            continue;
        }
        // Flags and a width are accepted, as in "%-3d". A precision, a length modifier or '*' is
        // refused, since the next character must then be 'd' or 'i'.
        while (*c == '-' || *c == '+' || *c == ' ' || *c == '0' || *c == '#') {
            c++;
        }
        while (*c >= '0' && *c <= '9') {
            c++;
        }
        if (*c != 'd' && *c != 'i') {
            return false;
        }
        conversions++;
    }
    return conversions == 1;
}

// An address typed into the menu goes into a console command: anything that would start
// another command or quote is refused.
// Console text from a GUI runs only when the GUI is the game's own: a pack downloaded from a
// server could otherwise run any command on this machine.
static bool GuiMayExec(vxUserInterface* gui) {
    if (gui && fileSystem->FileIsInDownloadedPak(gui->Name())) {
        common->Warning("refused \"exec\" from %s: the GUI came in a downloaded pack", gui->Name());
        return false;
    }
    return true;
}

// "host;quit" fails because strpbrk finds the ';'. An empty text passes, so the caller tests for
// that itself.
static bool IsSafeAddress(const char* address) { return strpbrk(address, ";\"\n\r") == nullptr; }

static vxStr PlayerLimitText(int limit) {
    const char* format = Lang("#str_04315");
    if (!IsOneIntegerFormat(format)) {
        common->Warning("\"#str_04315\" is not a format with one integer: \"%s\"", format);
        format = FALLBACK_PLAYER_LIMIT;
    }
    char text[512];
    // With the fallback and a limit of 4 this reads "This connection speed allows at most 4
    // players." A translation longer than 511 characters is cut off.
    snprintf(text, sizeof(text), format, limit);
    return vxStr(text);
}

// Works from si_map, so callers update that variable first. The buffer starts zeroed and is
// therefore a valid empty string even if the lookup writes nothing.
void vxSessionLocal::ShowLevelShot() {
    char shot[1024] = {};
    fileSystem->FindMapScreenshot(cvarSystem->GetCVarString("si_map"), shot, sizeof(shot));
    if (mainMenuGui) {
        mainMenuGui->SetStateString("current_levelshot", shot);
    }
}

// Rebuilds the map list for the current game type, keeps the current map selected if it is still
// listed, then writes the resulting selection back to si_map so that list, variable and picture
// agree.
void vxSessionLocal::ScanMaps() {
    if (!mapListGui) {
        return;
    }
    vxStr gameType = cvarSystem->GetCVarString("si_gameType");
    // The game type serves as a key into each map's dictionary below, so an empty or single-player
    // value is replaced by a multiplayer type before the lookup.
    if (gameType.Length() == 0 || Is(gameType.c_str(), "singleplayer")) {
        gameType = "Deathmatch";
    }
    const vxStr currentMap = cvarSystem->GetCVarString("si_map");
    mapListGui->Clear();
    // Row 0 is the default, used when the current map does not support this game type.
    mapListGui->SetSelection(0);
    const int numMaps = fileSystem->GetNumMaps();
    for (int i = 0; i < numMaps; i++) {
        const vxDict* dict = fileSystem->GetMapDecl(i);
        if (!dict || !dict->GetBool(gameType.c_str())) {
            continue;
        }
        const char* name = dict->GetString("name");
        if (!name[0]) {
            name = dict->GetString("path");
        }
        // The id stored with a row is the map's index, not the row number. If maps 0, 3 and 7 fit,
        // they occupy rows 0, 1 and 2, and a current map of 3 selects row Num() - 1 = 1 right
        // after it is added.
        mapListGui->Add(i, Lang(name));
        if (vxStr::CompareNoCase(dict->GetString("path"), currentMap.c_str()) == 0) {
            mapListGui->SetSelection(mapListGui->Num() - 1);
        }
    }
    const int selected = mapListGui->GetSelection(nullptr, 0);
    const vxDict* dict = selected >= 0 ? fileSystem->GetMapDecl(selected) : nullptr;
    // With nothing selected si_map becomes empty, so a map left out by the game type does not stay
    // set.
    cvarSystem->SetCVarString("si_map", dict ? dict->GetString("path") : "");
    ShowLevelShot();
}

// Unlike ScanMaps, this leaves si_map alone when nothing is selected, and then just shows the
// picture of the map already set.
static void ChooseMap(vxSessionLocal* s) {
    if (!s->mapListGui) {
        return;
    }
    const int selected = s->mapListGui->GetSelection(nullptr, 0);
    const vxDict* dict = selected >= 0 ? fileSystem->GetMapDecl(selected) : nullptr;
    if (dict) {
        cvarSystem->SetCVarString("si_map", dict->GetString("path"));
    }
    s->ShowLevelShot();
}

// Players a rate preset allows besides the host, and the rate it sets (0 leaves it).
static void RatePreset(int preset, int* rate, int* players) {
    // Both tables are indexed by preset - 1: preset 2 gives a rate of 9500 and 3 players. They
    // must stay the same length as the range tested below.
    static const int rates[] = {8000, 9500, 10500, 14000};
    static const int allowed[] = {2, 3, 4, 4};
    *rate = 0;
    *players = 0;
    if (preset >= 1 && preset <= 4) {
        *rate = rates[preset - 1];
        *players = allowed[preset - 1];
    }
}

// Applies the server settings from the active GUI, asking the player where they conflict. Returns
// true once the menu is closed and the spawn is queued; on false the menu stays open, and settings
// written before the refusal keep their new values.
bool vxSessionLocal::StartMultiplayerServer() {
    const bool dedicated = GuiInt(activeGui, "dedicated") != 0;
    cvarSystem->SetCVarBool("net_LANServer", GuiInt(activeGui, "server_type") != 0);
    const bool lanServer = cvarSystem->GetCVarBool("net_LANServer");
    const int preset = cvarSystem->GetCVarInteger("gui_configServerRate");
    if (preset > 0) {
        // A LAN server gets the highest rate whatever the preset, and like preset 5 it skips the
        // player limit check.
        if (preset == 5 || lanServer) {
            cvarSystem->SetCVarInteger("net_serverMaxClientRate", 25600);
        } else {
            int rate = 0;
            int players = 0;
            RatePreset(preset, &rate, &players);
            if (rate) {
                cvarSystem->SetCVarInteger("net_serverMaxClientRate", rate);
            }
            // The host's own slot is not counted unless the server is dedicated. With 8 players
            // and preset 2, which allows 3 others, a playing host gives 7 > 3 and a limit of 4; a
            // dedicated server gives 8 > 3 and a limit of 3.
            const int others = cvarSystem->GetCVarInteger("si_maxPlayers") - 1 + (dedicated ? 1 : 0);
            if (others > players) {
                const int limit = dedicated ? players : players + 1;
                const vxStr text = PlayerLimitText(limit);
                const char* answer =
                    MessageBox(MSGBOX_OK_CANCEL, text.c_str(), Lang("#str_04316"), true, "OK", nullptr);
                // No answer counts as a refusal, which also covers a box that SetGUI abandoned.
                if (!answer || !answer[0]) {
                    return false;
                }
                cvarSystem->SetCVarInteger("si_maxPlayers", limit);
            }
        }
    }
    if (!dedicated) {
        // Asked again here because presets of 0 or 5 skip the check above, so more than 4 players
        // can still be set for a host who also plays.
        if (!lanServer && cvarSystem->GetCVarInteger("si_maxPlayers") > 4) {
            const char* answer =
                MessageBox(MSGBOX_YES_NO, Lang("#str_00100625"), Lang("#str_00100626"), true, "yes", nullptr);
            if (!answer || !answer[0]) {
                return false;
            }
        }
        cvarSystem->SetCVarInteger("net_serverDedicated", 0);
    } else {
        cvarSystem->SetCVarInteger("net_serverDedicated", 1);
    }
    // The menu is left first and the spawn is only queued, so the server starts after this command
    // handler has returned rather than in the middle of it.
    ExitMenu();
    cmdSystem->BufferCommandText(EXEC_APPEND, "SpawnServer\n");
    return true;
}

// A third key takes a binding alone: a binding is on at most two keys.
static void BindKey(vxSessionLocal* s, int key, const char* binding) {
    // With a binding on keys A and B, binding C frees both and leaves C alone. Binding A again
    // frees nothing, because A already has it.
    if (vxKeyTable::NumBinds(binding) >= 2 && !vxKeyTable::KeyIsBoundTo(key, binding)) {
        vxKeyTable::UnbindBinding(binding);
    }
    vxKeyTable::SetBinding(key, binding);
    if (s->mainMenuGui) {
        s->mainMenuGui->SetKeyBindingNames();
    }
}

void vxSessionLocal::HandleSoundCommand(const char* sub) {
    if (!sub[0] || Is(sub, "speakers")) {
        // Remembered across the restart, which can change the count; the message appears only if
        // it did.
        const int speakers = cvarSystem->GetCVarInteger("s_numberOfSpeakers");
        RunNow("s_restart\n");
        if (cvarSystem->GetCVarInteger("s_numberOfSpeakers") != speakers) {
            MessageBox(MSGBOX_OK, Lang("#str_07230"), Lang("#str_04141"), true);
        }
    }
    if (Is(sub, "eax")) {
        // This message is shown when reverb is off or is available. The two failure results turn
        // the setting off again and pick their own text, and an unknown result shows no box.
        const char* text = "#str_04137";
        if (cvarSystem->GetCVarBool("s_useEAXReverb")) {
            const int available = soundSystem->IsEFXAvailable();
            if (available == 0) {
                cvarSystem->SetCVarBool("s_useEAXReverb", false);
                text = "#str_07232";
            } else if (available == -1) {
                cvarSystem->SetCVarBool("s_useEAXReverb", false);
                text = "#str_07233";
            } else if (available != 1) {
                text = nullptr;
            }
        }
        if (text) {
            MessageBox(MSGBOX_OK, Lang(text), Lang("#str_07231"), true);
        }
    }
    if (Is(sub, "drivar")) {
        RunNow("s_restart\n");
    }
}

// A quality word, "recommended" and "restart" share one path: the machine spec is compared before
// and after, so whichever word changed it, the follow-up runs once.
void vxSessionLocal::HandleVideoCommand(const char* sub) {
    const int oldMachine = cvarSystem->GetCVarInteger("com_machineSpec");
    static const char* const specs[] = {"low", "medium", "high", "ultra"};
    for (int i = 0; i < 4; i++) {
        if (Is(sub, specs[i])) {
            cvarSystem->SetCVarInteger("com_machineSpec", i);
        }
    }
    if (Is(sub, "recommended")) {
        RunNow("setMachineSpec\n");
    }
    const int newMachine = cvarSystem->GetCVarInteger("com_machineSpec");
    // Choosing "medium" when the value is already 1 ends up here with no difference, and
    // execMachineSpec does not run.
    if (newMachine != oldMachine) {
        if (activeGui) {
            activeGui->SetStateInt("com_machineSpec", newMachine);
            activeGui->StateChanged(frameTime, false);
        }
        RunNow("execMachineSpec\n");
    }
    if (Is(sub, "restart")) {
        if (activeGui) {
            // Comes before the restart, so that whatever the GUI's script does on this event is
            // finished when the video system starts again.
            activeGui->HandleNamedEvent("cvar write render");
        }
        RunNow("vid_restart\n");
    }
}

void vxSessionLocal::HandleExecCommand(const char* text) {
    // Must be read before the text runs, since a reset would already have replaced the value.
    const vxStr language = cvarSystem->GetCVarString("sys_lang");
    RunNow(text);
    // Compares the whole text, so the recovery steps follow only a bare "cvar_restart" and not a
    // longer line that contains it.
    if (!Is(text, "cvar_restart")) {
        return;
    }
    // The variables were reset to their defaults: take the defaults file and this machine's
    // settings again, and keep the language the menus are shown in.
    RunNow("exec default.cfg");
    RunNow("setMachineSpec\n");
    const float brightness = cvarSystem->GetCVarFloat("r_brightness");
    // Writing the same value alone would change nothing; going through 0 makes the variable really
    // change, so the brightness is applied again.
    cvarSystem->SetCVarFloat("r_brightness", 0.0f);
    cvarSystem->SetCVarFloat("r_brightness", brightness);
    cvarSystem->SetModifiedFlags(CVF_USERINFO);
    if (activeGui) {
        activeGui->SetStateInt("com_machineSpec", cvarSystem->GetCVarInteger("com_machineSpec"));
    }
    cvarSystem->SetCVarString("sys_lang", language.c_str());
}

static void PlayMenuSound(vxSoundWorld* world, const char* name, int channel) {
    if (world) {
        world->PlayLocalShader(name, channel);
    }
}

// Walks the text with icmd as the cursor, which stands just past the current word when a branch
// runs. A branch must step icmd over every argument it uses, or the argument is read as the next
// command. An unknown word is skipped silently.
void vxSessionLocal::HandleMainMenuCommands(const char* menuCommand) {
    vxCmdArgs args;
    args.TokenizeString(menuCommand, false);
    const int argc = args.Argc();
    for (int icmd = 0; icmd < argc;) {
        const char* cmd = args.Argv(icmd++);
        // Save game words are tried first in all three interpreters, so they work the same from
        // each menu.
        if (HandleSaveGameMenuCommand(args, icmd)) {
            continue;
        }
        if (Is(cmd, "startGame")) {
            // Set before StartNewGame, so that the new game starts with the skill chosen in the
            // menu.
            cvarSystem->SetCVarInteger("g_skill", GuiInt(mainMenuGui, "skill"));
            const char* mapName = icmd < argc ? args.Argv(icmd++) : DEFAULT_START_MAP;
            StartNewGame(mapName, false);
            common->GUIFrame(false, false);
            SetGUI(introGui, nullptr);
            if (introGui) {
                introGui->StateChanged(frameTime, true);
            }
            // Starting a game is done in two stages: the map is started here, but the intro stays
            // on screen with the menu's sound world until its own "startGame" calls ExitMenu.
            soundSystem->SetPlayingSoundWorld(menuSoundWorld);
        } else if (Is(cmd, "quit")) {
            ExitMenu();
            common->Quit();
            return;
        } else if (Is(cmd, "loadMod")) {
            const int index = GuiInt(activeGui, "modsList_sel_0");
            // The selection comes from the GUI's state, so both ends are checked before it indexes
            // modsList; nothing selected as -1 is ignored.
            if (index >= 0 && index < modsList.Num()) {
                const char* folder = modsList[index].c_str();
                const bool expansion = Is(folder, "vr3le") || Is(folder, "didozevuvu3ro");
                cvarSystem->SetCVarString("fs_game", folder);
                // Written for ordinary mods too, as an empty text, so a base left by an earlier
                // choice does not carry over.
                cvarSystem->SetCVarString("fs_game_base", expansion ? "vr3xp" : "");
                // Queued rather than run now, because reloading the engine here would happen while
                // this menu's command is still being walked.
                cmdSystem->BufferCommandText(EXEC_APPEND, "reloadEngine menu\n");
            }
        } else if (Is(cmd, "UpdateServers")) {
            if (GuiBool(activeGui, "lanSet")) {
                RunNow("LANScan");
            } else {
                vxAsyncNetworkRequestServerList();
            }
        } else if (Is(cmd, "RefreshServers")) {
            // On a LAN this does the same as "UpdateServers". Otherwise it scans through the
            // existing server list object instead of requesting a list.
            if (GuiBool(activeGui, "lanSet")) {
                RunNow("LANScan");
            } else {
                vxAsyncNetwork::client.serverList.NetScan();
            }
        } else if (Is(cmd, "FilterServers") || Is(cmd, "punkbuster")) {
            // The value is skipped so that the loop does not take it for a command.
            if (Is(cmd, "punkbuster") && icmd < argc) {
                icmd++;  // the value is not used
            }
            vxAsyncNetwork::client.serverList.ApplyFilter();
        } else if (Is(cmd, "sortServerName") || Is(cmd, "sortGame") || Is(cmd, "sortPlayers") || Is(cmd, "sortPing") ||
                   Is(cmd, "sortGameType") || Is(cmd, "sortMap")) {
            static const char* const sorts[] = {"sortServerName", "sortGame",     "sortPlayers",
                                                "sortPing",       "sortGameType", "sortMap"};
            // Runs parallel to sorts: "sortGame" is entry 1 and gives field 5. Reordering one
            // table without the other sorts by the wrong column.
            static const int fields[] = {1, 5, 2, 0, 3, 4};
            for (int i = 0; i < 6; i++) {
                if (Is(cmd, sorts[i])) {
                    vxAsyncNetwork::client.serverList.SetSorting(fields[i]);
                }
            }
        } else if (Is(cmd, "serverList")) {
            vxAsyncNetwork::client.serverList.GUIUpdateSelected();
        } else if (Is(cmd, "LANConnect")) {
            const int selected = GuiInt(activeGui, "serverList_selid_0");
            // The list selects nothing as -1, which no "Connect" may be asked to find.
            if (selected < 0) {
                MessageBox(MSGBOX_OK, NO_SERVER_SELECTED, Lang("#str_06735"), true);
                return;
            }
            char text[64];
            // A selection of 3 becomes "Connect 3", passing the id from the list rather than an
            // address.
            snprintf(text, sizeof(text), "Connect %d\n", selected);
            RunNow(text);
            return;
        } else if (Is(cmd, "MAPScan")) {
            ScanMaps();
        } else if (Is(cmd, "click_mapList")) {
            ChooseMap(this);
        } else if (Is(cmd, "inetConnect")) {
            const char* address = mainMenuGui ? mainMenuGui->GetStateString("inetGame", "") : "";
            // An empty address does nothing and the walk goes on with the next word, while a
            // connection attempt drops the rest of the text.
            if (address[0]) {
                if (!IsSafeAddress(address)) {
                    common->Warning("refused to connect to \"%s\": an address holds no ';', quote or line break",
                                    address);
                    continue;
                }
                vxStr text = "connect ";
                text += address;
                RunNow(text.c_str());
                return;
            }
        } else if (Is(cmd, "startMultiplayer")) {
            if (StartMultiplayerServer()) {
                return;
            }
        } else if (Is(cmd, "mpSkin")) {
            if (icmd < argc) {
                cvarSystem->SetCVarString("ui_skin", args.Argv(icmd++));
            }
        } else if (Is(cmd, "close")) {
            // Without a map there is nothing to return to, so the main menu stays up.
            if (mapSpawned) {
                ExitMenu();
            }
        } else if (Is(cmd, "resetdefaults")) {
            RunNow("exec default.cfg");
            if (mainMenuGui) {
                mainMenuGui->SetKeyBindingNames();
            }
        } else if (Is(cmd, "bind")) {
            // Needs two arguments: for "bind 32 _jump" icmd is 1 and argc is 3, so 2 < 3 holds.
            // The key is read in its own statement, which fixes the order in which the two words
            // are taken.
            if (icmd + 1 < argc) {
                const int key = atoi(args.Argv(icmd++));
                BindKey(this, key, args.Argv(icmd++));
            }
        } else if (Is(cmd, "play")) {
            if (icmd < argc) {
                const char* name = args.Argv(icmd++);
                int channel = 1;
                // A one-character word is taken as the channel and the sound name follows: "play 3
                // door" uses channel 3, while "play door" uses the default 1.
                if (strlen(name) == 1) {
                    channel = atoi(name);
                    name = icmd < argc ? args.Argv(icmd++) : "";
                }
                PlayMenuSound(menuSoundWorld, name, channel);
            }
        } else if (Is(cmd, "music")) {
            if (icmd < argc) {
                PlayMenuSound(menuSoundWorld, args.Argv(icmd++), 2);
            }
        } else if (Is(cmd, "sound")) {
            // A missing argument becomes an empty text, which HandleSoundCommand treats as
            // "speakers"; in HandleVideoCommand below it matches nothing.
            HandleSoundCommand(icmd < argc ? args.Argv(icmd++) : "");
        } else if (Is(cmd, "video")) {
            HandleVideoCommand(icmd < argc ? args.Argv(icmd++) : "");
        } else if (Is(cmd, "clearBind")) {
            if (icmd < argc) {
                vxKeyTable::UnbindBinding(args.Argv(icmd++));
                if (mainMenuGui) {
                    mainMenuGui->SetKeyBindingNames();
                }
            }
        } else if (Is(cmd, "chatdone")) {
            if (activeGui) {
                activeGui->SetStateString("chattext", "");
            }
        } else if (Is(cmd, "exec")) {
            if (icmd < argc) {
                // Taken before the permission check, so that a refused text is consumed and not
                // then walked as menu words.
                const char* text = args.Argv(icmd++);
                if (GuiMayExec(activeGui)) {
                    HandleExecCommand(text);
                }
            }
        } else if (Is(cmd, "loadBinds")) {
            if (mainMenuGui) {
                mainMenuGui->SetKeyBindingNames();
            }
        } else if (Is(cmd, "systemCvars")) {
            if (activeGui) {
                activeGui->HandleNamedEvent("cvar read render");
                activeGui->HandleNamedEvent("cvar read sound");
            }
        } else if (Is(cmd, "CheckUpdate") || Is(cmd, "CheckUpdate2")) {
            if (networkSystem) {
                networkSystem->ClientSendVersionCheck(Is(cmd, "CheckUpdate2"));
            }
        }
    }
}

void vxSessionLocal::HandleIntroMenuCommands(const char* menuCommand) {
    vxCmdArgs args;
    args.TokenizeString(menuCommand, false);
    const int argc = args.Argc();
    for (int icmd = 0; icmd < argc;) {
        const char* cmd = args.Argv(icmd++);
        if (HandleSaveGameMenuCommand(args, icmd)) {
            continue;
        }
        if (Is(cmd, "startGame")) {
            // Clears the menu world's emitters before the switch to the game's sound world, so the
            // intro's sounds do not linger there for the next visit to the menu.
            if (menuSoundWorld) {
                menuSoundWorld->ClearAllSoundEmitters();
            }
            ExitMenu();
        } else if (Is(cmd, "play")) {
            if (icmd < argc) {
                PlayMenuSound(menuSoundWorld, args.Argv(icmd++), -1);
            }
        }
    }
}

void vxSessionLocal::HandleRestartMenuCommands(const char* menuCommand) {
    vxCmdArgs args;
    args.TokenizeString(menuCommand, false);
    const int argc = args.Argc();
    for (int icmd = 0; icmd < argc;) {
        const char* cmd = args.Argv(icmd++);
        if (HandleSaveGameMenuCommand(args, icmd)) {
            continue;
        }
        if (Is(cmd, "restart")) {
            // Read before LoadGame is tried, because the name is still needed for the fallback if
            // loading fails.
            const vxStr mapName = mapSpawnData.serverInfo.GetString("si_map");
            // Prefers the autosave of the current map; if it cannot be loaded, the map is started
            // afresh.
            if (!LoadGame(SessionAutosaveName(mapName.c_str()).c_str())) {
                MoveToNewMap(mapName.c_str());
            }
        } else if (Is(cmd, "quit")) {
            ExitMenu();
            common->Quit();
            return;
        } else if (Is(cmd, "exec")) {
            if (icmd < argc) {
                const char* text = args.Argv(icmd++);
                if (GuiMayExec(activeGui)) {
                    // Queued here, whereas the main menu's "exec" runs its text at once and has
                    // extra steps for "cvar_restart".
                    cmdSystem->BufferCommandText(EXEC_APPEND, text);
                }
            }
        } else if (Is(cmd, "play")) {
            if (icmd < argc) {
                // Uses the game's sound world, unlike the main menu and the intro, which play in
                // the menu's.
                PlayMenuSound(sw, args.Argv(icmd++), -1);
            }
        }
    }
}
