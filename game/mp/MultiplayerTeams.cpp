// Teams, readiness and spectating, the user-info throttle, skins, precaching and score lines.
#include <cstdio>

#include "core/lib/BitMsg.h"
#include "core/lib/CmdArgs.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/gamesys/GameTime.h"
#include "game/mp/MultiplayerGame.h"
#include "game/network/GameMessages.h"
#include "game/player/Player.h"
#include "ui/UserInterface.h"

namespace {

// A throttled user-info key: its console variable, the localized name messages give it, and
// the seconds a change holds before the next one is taken.
struct vxThrottledKey {
    // This holds what the user now asks for; the value under key in the client's stored user info
    // is what it is compared with.
    vxCVar* cvar;
    const char* key;
    const char* nameKey;
    int delaySeconds;
};

// The rows are indexed by the USERINFO_ values, and userInfoChangeTime uses the same index, so a
// new key needs its row in the matching place.
const vxThrottledKey throttledKeys[USERINFO_COUNT] = {
    {&ui_spectate, "ui_spectate", "#str_06738", 8},
    {&ui_ready, "ui_ready", "#str_06737", 5},
    {&ui_team, "ui_team", "#str_01991", 5},
};

// The player skins preloaded besides those of "mod_validSkins".
const char* const playerSkins[] = {
    "skins/characters/player/marine_mp",        "skins/characters/player/marine_mp_red",
    "skins/characters/player/marine_mp_blue",   "skins/characters/player/marine_mp_green",
    "skins/characters/player/marine_mp_yellow",
};

const char* const multiplayerGuis[] = {"guis/mphud.gui", "guis/mpmain.gui", "guis/mpmsgmode.gui", "guis/netmenu.gui"};

// The player's entity event that ends a teleport in progress on the clients.
const int PLAYER_EVENT_ABORT_TELEPORTER = 4;

void ServerForceReady_f(const vxCmdArgs&) {
    vxGameLocal& game = *gameLocal;
    // The command can be typed at any time, so it tests for itself that this is a multiplayer
    // server.
    if (!game.isMultiplayer || game.isClient) {
        game.Print("forceReady: multiplayer server only\n");
        return;
    }
    game.mpGame.ForceReady();
}

void ClientDropWeapon_f(const vxCmdArgs&) {
    vxGameLocal& game = *gameLocal;
    if (!game.isMultiplayer) {
        game.Print("clientDropWeapon: only valid in multiplayer\n");
        return;
    }
    byte buffer[16];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteByte(GAMEMSG_DROP_WEAPON);
    game.ClientSendReliableMessage(msg);
}

}  // namespace

void vxMultiplayerGame::ToggleSpectate() {
    // Going back to play is always possible; only the way to spectating depends on the server's
    // setting. Case is ignored, and any value other than "Spectate" counts as playing.
    if (vxStr::CompareNoCase(ui_spectate.GetString(), "Spectate") == 0) {
        ui_spectate.SetString("Play");
        return;
    }
    if (!gameLocal->serverInfo.GetBool("si_spectators")) {
        AddChatLine("%s", Localized("#str_06747"));
        return;
    }
    ui_spectate.SetString("Spectate");
}

void vxMultiplayerGame::ToggleReady() {
    ui_ready.SetString(vxStr::CompareNoCase(ui_ready.GetString(), "Ready") == 0 ? "Not Ready" : "Ready");
}

void vxMultiplayerGame::ToggleTeam() {
    // Any value other than "Red", an empty one included, turns into "Red".
    ui_team.SetString(vxStr::CompareNoCase(ui_team.GetString(), "Red") == 0 ? "Blue" : "Red");
}

// Compares each wanted value with the stored one. A change that comes too early is undone with a
// chat line; one that comes in time is left as it is and starts a new hold.
void vxMultiplayerGame::ThrottleUserInfo() {
    const vxGameLocal& game = *gameLocal;
    const int clientNum = game.localClientNum;
    if (clientNum < 0 || clientNum >= MP_MAX_CLIENTS) {
        return;
    }
    const vxDict& stored = game.clientUserInfo[clientNum];
    for (int i = 0; i < USERINFO_COUNT; i++) {
        const vxThrottledKey& throttled = throttledKeys[i];
        const char* storedValue = stored.GetString(throttled.key);
        if (vxStr::CompareNoCase(storedValue, throttled.cvar->GetString()) == 0) {
            continue;
        }
        if (game.realClientTime < userInfoChangeTime[i]) {
            char seconds[16];
            vxStr::snPrintf(seconds, sizeof(seconds), "%d", (userInfoChangeTime[i] - game.time) / 1000 + 1);
            char line[MAX_CHAT_TEXT * 2];
            FillLocalized(line, sizeof(line), "#str_04299", Localized(throttled.nameKey), seconds);
            AddChatLine("%s", line);
            // Putting the old value back drops the change and also keeps the message from coming
            // again on the next call.
            throttled.cvar->SetString(storedValue);
        } else {
            // The hold starts only with a change that was let through. For ui_ready it is 5 * 1000
            // = 5000 ms from the present game time.
            userInfoChangeTime[i] =
                vxGameTime::TimeAfterMs(game.time, vxSaturatingInt::Mul(throttled.delaySeconds, 1000));
        }
    }
}

void vxMultiplayerGame::ForceReady() {
    const vxGameLocal& game = *gameLocal;
    for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
        const vxPlayer* player = ClientPlayer(i);
        if (player && !player->ready && !player->forcedReady) {
            PrintMessageEvent(-1, MSG_FORCEREADY, i, 0);
        }
    }
}

// Gives the client its copy of the team score and, in a running match, kills a player who changes
// sides. An old team of -1 means a first join, which costs no life.
void vxMultiplayerGame::SwitchToTeam(int clientNum, int oldTeam, int newTeam) {
    const vxGameLocal& game = *gameLocal;
    if (clientNum < 0 || clientNum >= MP_MAX_CLIENTS) {
        return;
    }
    if (!game.isClient && newTeam >= 0 && clients[clientNum].inGame) {
        PrintMessageEvent(-1, MSG_JOINTEAM, clientNum, newTeam);
    }
    // The newcomer's copy of the team score is that of its first team-mate.
    clients[clientNum].teamFrags = 0;
    for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
        const vxPlayer* mate = i != clientNum ? ClientPlayer(i) : nullptr;
        if (mate && mate->team == newTeam) {
            // TeamScore keeps the copies of all members equal, so one is enough: if the first mate
            // holds 12, the newcomer starts with 12. With no mate the score stays 0.
            clients[clientNum].teamFrags = clients[i].teamFrags;
            break;
        }
    }
    if (state != GAMEON || oldTeam == -1) {
        return;
    }
    vxPlayer* player = ClientPlayer(clientNum);
    if (!player) {
        return;
    }
    // A teleport in progress is ended on the clients and its camera released before the player is
    // killed.
    if (player->teleportEntity.GetEntity()) {
        player->ServerSendEvent(PLAYER_EVENT_ABORT_TELEPORTER, nullptr, false, -1);
        player->SetExternalCamera(nullptr);
    }
    player->KillSelf(true, true);
    CheckAbortGame();
}

void vxMultiplayerGame::DropWeaponOfClient(int clientNum) {
    if (vxPlayer* player = ClientPlayer(clientNum)) {
        // A client asks to drop what it holds and go on with its next weapon.
        player->DropWeapon(true);
    }
}

void vxMultiplayerGame::KillClient(int clientNum) {
    // The player is looked up at each request, and a number without a player does nothing.
    if (vxPlayer* player = ClientPlayer(clientNum)) {
        player->KillSelf(false, false);
    }
}

void vxMultiplayerGame::SetMenuSkin() {
    if (!mainGui) {
        return;
    }
    vxList<vxStr> skins;
    vxGameLocal::SplitLowerList(skins, mod_validSkins.GetString());
    // The menu numbers skins from 1. A current skin that isn't in the list shows the first as
    // chosen.
    int selected = 1;
    for (int i = 0; i < skins.Num(); i++) {
        if (vxStr::CompareNoCase(skins[i].c_str(), ui_skin.GetString()) == 0) {
            selected = i + 1;
            break;
        }
    }
    char key[16];
    // Even an empty list gets one entry, so "skin1" is set and the menu has a selection.
    const int count = skins.Num() > 0 ? skins.Num() : 1;
    for (int i = 1; i <= count; i++) {
        vxStr::snPrintf(key, sizeof(key), "skin%i", i);
        mainGui->SetStateInt(key, 0);
    }
    // Set after the loop, which has cleared all the entries, so exactly one of them holds 1: for
    // the third skin, "skin3".
    vxStr::snPrintf(key, sizeof(key), "skin%i", selected);
    mainGui->SetStateInt(key, 1);
}

void vxMultiplayerGame::Precache() {
    vxGameLocal& game = *gameLocal;
    if (!game.isMultiplayer) {
        return;
    }
    // The result is dropped; the lookup is made for its effect of getting the definition ready
    // before play.
    game.LookupEntityDefDict("player_vornmarine", false);
    if (declManager) {
        vxList<vxStr> skins;
        vxGameLocal::SplitLowerList(skins, mod_validSkins.GetString());
        for (int i = 0; i < skins.Num(); i++) {
            // The list setting can yield empty names, which are no skins to look up.
            if (skins[i].Length() > 0) {
                declManager->FindSkin(skins[i].c_str(), false);
            }
        }
        for (const char* skin : playerSkins) {
            declManager->FindSkin(skin, false);
        }
    }
    if (fileSystem) {
        for (int i = 0; i < SND_COUNT; i++) {
            // The file is closed as soon as it is found; no sound data is read here. A missing
            // file is passed over.
            if (vxFile* f = fileSystem->OpenFileRead(GlobalSoundFile(i))) {
                fileSystem->CloseFile(f);
            }
        }
    }
    if (userInterfaceManager) {
        for (const char* gui : multiplayerGuis) {
            userInterfaceManager->FindGui(gui, true);
        }
    }
}

void vxMultiplayerGame::FormatClientScore(int clientNum, char* buffer, int bufferSize) const {
    if (!buffer || bufferSize <= 0) {
        return;
    }
    // Set before the checks, so a bad number or a slot without a player leaves an empty string and
    // not old text.
    buffer[0] = '\0';
    if (clientNum < 0 || clientNum >= gameLocal->numClients) {
        return;
    }
    if (const vxPlayer* player = ClientPlayer(clientNum)) {
        // A line longer than the buffer is cut, as the caller asked for no more.
        snprintf(buffer, static_cast<size_t>(bufferSize), "team=%d score=%d tks=%d", player->team,
                 clients[clientNum].frags, clients[clientNum].teamFrags);
    }
}

void vxMultiplayerGame::RegisterTeamCommands() {
    // Without a command system there is nowhere to register, and the game goes on without these
    // commands.
    if (!cmdSystem) {
        return;
    }
    // Registration doesn't depend on the game type, so both handlers test for multiplayer when
    // they run.
    cmdSystem->AddCommand("clientDropWeapon", ClientDropWeapon_f, CMDF_GAME, "drop current weapon");
    cmdSystem->AddCommand("serverForceReady", ServerForceReady_f, CMDF_GAME, "force all players ready");
}
