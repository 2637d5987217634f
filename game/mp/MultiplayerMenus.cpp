// The match's own menus: the main menu the escape key opens, the chat entry, their state keys
// and the commands their buttons send back.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/mp/MultiplayerGame.h"
#include "game/player/Player.h"
#include "sound/SoundWorld.h"
#include "ui/ListGUI.h"
#include "ui/UserInterface.h"

namespace {

// A map enters the menu's list when its declaration has a nonzero value under at least one of
// these keys; the game type being played plays no part.
const char* const MAP_GAME_TYPE_KEYS[] = {"deathmatch", "Tourney", "Team DM", "Last Man"};
// Used only to size one row of the kick list: 32 * 48 = 1536, divided by 32 clients gives 48, plus
// 64 makes a 112-byte entry.
const int MAX_KICK_CHOICES_TEXT = MP_MAX_CLIENTS * 48;

// Without a cvar system this is 0 on each call, so the before and after comparison in
// HandleGuiCommands sees no change.
int MachineQuality() { return cvarSystem ? cvarSystem->GetCVarInteger("com_machineSpec") : 0; }

// The quoted form of a console argument: quotes inside would end it early, so they go.
vxStr Quoted(const char* text) {
    vxStr out = "\"";
    for (; *text; text++) {
        if (*text != '"') {
            out.Append(*text);
        }
    }
    out += "\"";
    return out;
}

}  // namespace

// Works as a toggle on currentMenu. A null result means that there is no GUI to show, which is
// also how closing is reported.
vxUserInterface* vxMultiplayerGame::StartMenu() {
    vxGameLocal& game = *gameLocal;
    if (!mainGui) {
        return nullptr;
    }
    if (currentMenu) {
        // An open menu takes precedence over a pending request: the call only closes it, and the
        // nextMenu value is dropped below.
        currentMenu = 0;
    } else {
        // MessageMode leaves 2 here to get the chat entry; without a request the main menu opens.
        currentMenu = nextMenu > 0 ? nextMenu : 1;
    }
    ui_chat.SetBool(currentMenu != 0);
    // The request counts once, so the next opening falls back to the main menu. The
    // "game_startmenu" that MessageMode stored is dropped with it.
    nextMenu = 0;
    game.sessionCommand.Clear();
    if (currentMenu == 1) {
        SetMenuState();
        if (voteKind == VOTE_NONE) {
            bool any = false;
            for (int kind = 0; kind < VOTE_COUNT; kind++) {
                // A set bit in "g_voteFlags" forbids the kind with that number. With 5, binary
                // 101, "vote0" and "vote2" become 0 and the other kinds stay 1.
                const bool allowed = !(g_voteFlags.GetInteger() & (1 << kind));
                char key[16];
                snprintf(key, sizeof(key), "vote%d", kind);
                mainGui->SetStateInt(key, allowed ? 1 : 0);
                any |= allowed;
            }
            // "callvote" has three values: 0 when each kind is forbidden, 1 when at least one can
            // be called, 2 while a vote is already running.
            mainGui->SetStateInt("callvote", any ? 1 : 0);
        } else {
            mainGui->SetStateInt("callvote", 2);
        }
        // Built at each opening of the main menu, so that the row the GUI sends back later can be
        // looked up in kickChoices by MenuCallVote.
        BuildKickChoices();
        mainGui->SetStateString("chattext", "");
        mainGui->Activate(true, game.time);
        return mainGui;
    }
    if (currentMenu == 2 && messageModeGui) {
        messageModeGui->Activate(true, game.time);
        ui_chat.SetBool(true);
        return messageModeGui;
    }
    return nullptr;
}

// Joins the rows with semicolons and records which client each row stands for. Slots without a
// player are left out, so row and client number differ: with players in slots 0, 3 and 5, rows 0,
// 1 and 2 map to kickChoices 0, 3, 5. Needs mainGui, which StartMenu has checked.
void vxMultiplayerGame::BuildKickChoices() {
    vxGameLocal& game = *gameLocal;
    vxStr choices;
    kickChoiceCount = 0;
    for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
        if (!ClientPlayer(i)) {
            continue;
        }
        char entry[MAX_KICK_CHOICES_TEXT / MP_MAX_CLIENTS + 64];
        snprintf(entry, sizeof(entry), "\"%d - %s\"", i, game.clientUserInfo[i].GetString("ui_name"));
        if (kickChoiceCount) {
            choices += ";";
        }
        choices += entry;
        kickChoices[kickChoiceCount++] = i;
    }
    mainGui->SetStateString("kickChoices", choices.c_str());
}

void vxMultiplayerGame::DisableMenu() {
    vxGameLocal& game = *gameLocal;
    game.sessionCommand.Clear();
    // currentMenu tells which GUI to deactivate, so it may be zeroed only after this choice.
    if (currentMenu == 1 && mainGui) {
        mainGui->Activate(false, game.time);
    } else if (currentMenu == 2 && messageModeGui) {
        messageModeGui->Activate(false, game.time);
    }
    currentMenu = 0;
    // Also forgets a chat entry that was requested but not yet opened.
    nextMenu = 0;
    ui_chat.SetBool(false);
}

void vxMultiplayerGame::SetMenuState() {
    vxGameLocal& game = *gameLocal;
    if (!mainGui) {
        return;
    }
    const bool warmup = state == WARMUP;
    // Several states go out as a pair of opposite keys, here and for the team and vote keys; both
    // halves must change together.
    mainGui->SetStateInt("readyon", warmup ? 1 : 0);
    mainGui->SetStateInt("readyoff", warmup ? 0 : 1);
    const bool ready = vxStr::CompareNoCase(ui_ready.GetString(), "ready") == 0;
    mainGui->SetStateString("ui_ready", Localized(ready ? "#str_04248" : "#str_04247"));
    const bool teams = game.gameType == GAME_TDM;
    mainGui->SetStateInt("teamon", teams ? 1 : 0);
    mainGui->SetStateInt("teamoff", teams ? 0 : 1);
    if (teams) {
        const vxPlayer* local = ClientPlayer(game.localClientNum);
        // Team 0 stands in while the local client has no player.
        mainGui->SetStateInt("team", local ? local->team : 0);
    }
    const bool voting = voteKind != VOTE_NONE;
    // On only while a vote runs that this client has not answered yet; "voteoff" is the exact
    // opposite, so it is also 1 when no vote runs.
    mainGui->SetStateInt("voteon", voting && !localVoted ? 1 : 0);
    mainGui->SetStateInt("voteoff", !voting || localVoted ? 1 : 0);
    mainGui->SetStateInt("isLastMan", game.gameType == GAME_LASTMAN ? 1 : 0);
    // Each server info pair becomes a menu key under its own name, so the menu can read "si_map"
    // directly.
    for (int i = 0; i < game.serverInfo.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = game.serverInfo.GetKeyVal(i);
        mainGui->SetStateString(kv->GetKey().c_str(), kv->GetValue().c_str());
    }
    mainGui->StateChanged(game.time);
    mainGui->SetStateString("driver_prompt", "");
}

void vxMultiplayerGame::SetMapShot() {
    char path[1024] = "";
    if (mapListGui && fileSystem) {
        // The selection yields the id given to the row by ScanMaps, which is the map declaration's
        // index and not the row's position. Below 0 there is no selection, and path stays empty.
        const int id = mapListGui->GetSelection(nullptr, 0);
        const vxDict* decl = id >= 0 ? fileSystem->GetMapDecl(id) : nullptr;
        if (decl) {
            vxStr::Copynz(path, decl->GetString("path"), sizeof(path));
        }
    }
    char shot[1024] = "";
    if (fileSystem) {
        fileSystem->FindMapScreenshot(path, shot, sizeof(shot));
    }
    if (mainGui) {
        mainGui->SetStateString("current_levelshot", shot);
    }
}

void vxMultiplayerGame::ScanMaps() {
    if (!mapListGui || !fileSystem) {
        return;
    }
    mapListGui->Clear();
    // Stays without a selection unless the loop meets the map the server is running.
    mapListGui->SetSelection(-1);
    int rows = 0;
    for (int i = 0; i < fileSystem->GetNumMaps(); i++) {
        const vxDict* decl = fileSystem->GetMapDecl(i);
        if (!decl) {
            continue;
        }
        bool playable = false;
        for (const char* key : MAP_GAME_TYPE_KEYS) {
            playable |= decl->GetInt(key) != 0;
        }
        if (!playable) {
            continue;
        }
        const char* name = decl->GetString("name");
        // The row carries the declaration index as its id while rows counts positions. If maps 0
        // and 2 are playable and 1 is not, ids 0 and 2 stand at rows 0 and 1. A map without a name
        // is listed by its path.
        mapListGui->Add(i, Localized(name[0] ? name : decl->GetString("path")));
        if (vxStr::CompareNoCase(decl->GetString("path"), gameLocal->serverInfo.GetString("si_map")) == 0) {
            // Selecting goes by position, so this must run before rows is advanced for the current
            // map.
            mapListGui->SetSelection(rows);
        }
        rows++;
    }
}

// Turns the menu's choice into the text argument of a vote: a map's path from the list, a client
// number from the kick list, or the typed value unchanged. Needs mainGui, which the caller checks.
void vxMultiplayerGame::MenuCallVote() {
    const int kind = mainGui->GetStateInt("voteIndex");
    if (kind == VOTE_MAP) {
        const int id = mapListGui ? mapListGui->GetSelection(nullptr, 0) : -1;
        const vxDict* decl = id >= 0 && fileSystem ? fileSystem->GetMapDecl(id) : nullptr;
        // With no map selected, no vote is called.
        if (decl) {
            ClientCallVote(kind, decl->GetString("path"));
        }
        return;
    }
    const char* value = mainGui->GetStateString("str_voteValue");
    if (kind == VOTE_KICK) {
        // The row comes from the GUI file: only a row of the list built for it names a client.
        const int row = atoi(value);
        // atoi gives 0 for text that is no number, which would pick the first row, hence the
        // separate numeric test.
        if (!vxStr::IsNumeric(value) || row < 0 || row >= kickChoiceCount) {
            gameLocal->PrintWarning("kick vote: no row %s in the kick list\n", value);
            return;
        }
        // The vote takes a client number, not a row: with kickChoices 0, 3, 5 the value "1"
        // becomes "3".
        ClientCallVote(kind, vxStr(kickChoices[row]).c_str());
        return;
    }
    ClientCallVote(kind, value);
}

// Returns "continue" when the menu stays, null when it closed, or the text itself for the
// session's sound commands.
const char* vxMultiplayerGame::HandleGuiCommands(const char* menuCommand) {
    vxGameLocal& game = *gameLocal;
    // With any menu but the main one this is the chat entry's GUI. It can be null, so the branches
    // that use it test it first.
    vxUserInterface* gui = currentMenu == 1 ? mainGui : messageModeGui;
    if (!menuCommand || !menuCommand[0]) {
        game.Print("vxMultiplayerGame::HandleGuiCommands: empty command\n");
        return "continue";
    }
    vxCmdArgs words;
    words.TokenizeString(menuCommand, false, false);
    // One text may hold several commands. A branch moves w past the arguments it consumes, and a
    // branch that returns drops the words after it.
    for (int w = 0; w < words.Argc(); w++) {
        const char* cmd = words.Argv(w);
        // Looks ahead without moving w; null past the last word.
        auto next = [&](int ahead) { return w + ahead < words.Argc() ? words.Argv(w + ahead) : nullptr; };
        if (!vxStr::CompareNoCase(cmd, "video")) {
            const char* quality = next(1);
            if (!quality) {
                continue;
            }
            w++;
            // Kept to notice a change made by either of the two ways below.
            const int old = MachineQuality();
            static const char* const QUALITIES[] = {"low", "medium", "high", "ultra"};
            for (int q = 0; q < 4; q++) {
                if (!vxStr::CompareNoCase(quality, QUALITIES[q]) && cvarSystem) {
                    // The position in the list is the stored value: "high" sets 2.
                    cvarSystem->SetCVarInteger("com_machineSpec", q);
                }
            }
            if (!vxStr::CompareNoCase(quality, "recommended")) {
                game.ExecuteCommandText("setMachineSpec\n");
            }
            // The setting is applied, and the GUI told, only if the value really changed; choosing
            // the current quality again does nothing.
            if (MachineQuality() != old && gui) {
                gui->SetStateInt("com_machineSpec", MachineQuality());
                gui->StateChanged(game.realClientTime);
                game.ExecuteCommandText("execMachineSpec\n");
            }
            // "restart" matches no quality name, so it leaves the setting alone and only queues
            // the video restart.
            if (!vxStr::CompareNoCase(quality, "restart") && cmdSystem) {
                cmdSystem->BufferCommandText(EXEC_APPEND, "vid_restart\n");
            }
        } else if (!vxStr::CompareNoCase(cmd, "play")) {
            const char* first = next(1);
            if (!first) {
                continue;
            }
            int channel = 1;
            const char* sound = first;
            w++;
            // A first word of one character is taken as the channel: "play 3 name" plays name on
            // channel 3, "play name" plays it on channel 1.
            if (strlen(first) == 1) {
                channel = atoi(first);
                sound = next(1);
                if (!sound) {
                    continue;
                }
                w++;
            }
            if (gameSoundWorld) {
                gameSoundWorld->PlayLocalShader(sound, channel);
            }
        } else if (!vxStr::CompareNoCase(cmd, "mpSkin")) {
            if (const char* skin = next(1)) {
                ui_skin.SetString(skin);
                w++;
            }
            // Runs without a skin word too, refreshing the menu's skin keys from the current
            // "ui_skin".
            SetMenuSkin();
        } else if (!vxStr::CompareNoCase(cmd, "quit") || !vxStr::CompareNoCase(cmd, "disconnect")) {
            if (cmdSystem) {
                // CompareNoCase gives 0 on a match, so the first text belongs to "disconnect" and
                // the second to "quit".
                cmdSystem->BufferCommandText(EXEC_APPEND,
                                             vxStr::CompareNoCase(cmd, "quit") ? "disconnect\n" : "quit\n");
            }
            return nullptr;
        } else if (!vxStr::CompareNoCase(cmd, "close")) {
            DisableMenu();
            return nullptr;
        } else if (!vxStr::CompareNoCase(cmd, "spectate")) {
            ToggleSpectate();
            DisableMenu();
            return nullptr;
        } else if (!vxStr::CompareNoCase(cmd, "chatmessage")) {
            if (!gui) {
                continue;
            }
            // The text goes straight to the chat: as a console line its quotes and semicolons
            // would run commands.
            const bool team = gui->GetStateInt("messagemode") != 0;
            vxStr text = gui->GetStateString("chattext");
            // An empty entry sends nothing, but is otherwise handled like a sent one.
            if (text.Length()) {
                Say(text.c_str(), team);
            }
            gui->SetStateString("chattext", "");
            // The main menu stays open for further chat, while the chat entry closes after one
            // line.
            if (currentMenu == 1) {
                return "continue";
            }
            DisableMenu();
            return nullptr;
        } else if (!vxStr::CompareNoCase(cmd, "readytoggle")) {
            ToggleReady();
            DisableMenu();
            return nullptr;
        } else if (!vxStr::CompareNoCase(cmd, "teamtoggle")) {
            ToggleTeam();
            DisableMenu();
            return nullptr;
        } else if (!vxStr::CompareNoCase(cmd, "callVote")) {
            if (mainGui) {
                MenuCallVote();
            }
            DisableMenu();
            return nullptr;
        } else if (!vxStr::CompareNoCase(cmd, "voteyes") || !vxStr::CompareNoCase(cmd, "voteno")) {
            CastVote(game.localClientNum, !vxStr::CompareNoCase(cmd, "voteyes"));
            DisableMenu();
            return nullptr;
        } else if (!vxStr::CompareNoCase(cmd, "bind")) {
            const char* key = next(1);
            const char* command = next(2);
            // An incomplete bind is skipped without moving w, so the word after it is then read as
            // a command.
            if (!key || !command) {
                continue;
            }
            w += 2;
            // Both arguments are quoted so that each stays one console word: key a and command
            // _attack give bindunbindtwo "a" "_attack".
            vxStr line = "bindunbindtwo ";
            line += Quoted(key).c_str();
            line += " ";
            line += Quoted(command).c_str();
            line += "\n";
            game.ExecuteCommandText(line.c_str());
            // The menu shows key names, which have to be fetched again after a binding changes.
            if (mainGui) {
                mainGui->SetKeyBindingNames();
            }
        } else if (!vxStr::CompareNoCase(cmd, "clearbind")) {
            const char* key = next(1);
            if (!key) {
                continue;
            }
            w++;
            vxStr line = "unbind ";
            line += Quoted(key).c_str();
            line += "\n";
            game.ExecuteCommandText(line.c_str());
            if (mainGui) {
                mainGui->SetKeyBindingNames();
            }
        } else if (!vxStr::CompareNoCase(cmd, "MAPScan")) {
            // The list comes first, because the screenshot is looked up from the selection that
            // the scan makes.
            ScanMaps();
            SetMapShot();
            return "continue";
        } else if (!vxStr::CompareNoCase(cmd, "click_maplist")) {
            SetMapShot();
            return "continue";
        } else if (!vxStr::CompareNoCaseN(cmd, "sound", 5)) {
            // Matches any word that begins with "sound" and hands back the whole text, including
            // words already handled here.
            return menuCommand;
        } else {
            // An unknown word is only reported; the loop goes on with the next one.
            game.Print("vxMultiplayerGame::HandleGuiCommands: '%s'\tunknown\n", cmd);
        }
    }
    return "continue";
}

// Prepares the chat entry but does not open it: the session command asks for a menu start, and
// StartMenu then finds nextMenu at 2.
void vxMultiplayerGame::MessageMode(const vxCmdArgs& args) {
    vxGameLocal& game = *gameLocal;
    if (!game.isMultiplayer) {
        game.Print("clientMessageMode: only valid in multiplayer\n");
        return;
    }
    if (!mainGui) {
        game.Print("no local client\n");
        return;
    }
    if (messageModeGui) {
        const char* mode = args.Argv(1);
        // Reduced to "1" or "0", which the "chatmessage" command later reads as the team flag. A
        // missing argument or a non-number gives "0", chat to everyone.
        messageModeGui->SetStateString("messagemode", mode[0] && atoi(mode) ? "1" : "0");
        messageModeGui->SetStateString("chattext", "");
    }
    nextMenu = 2;
    game.sessionCommand = "game_startmenu";
}
