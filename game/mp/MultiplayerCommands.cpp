// The console commands that speak in the match's chat, kick a client by name and kill a player.
// A client's name is player data: it is only ever shown in the chat, never put into a command
// line, where its quotes and semicolons would run commands on the server.
#include <cstdio>
#include <cstdlib>

#include "core/lib/BitMsg.h"
#include "core/lib/CmdArgs.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "game/GameServices.h"
#include "game/mp/MultiplayerGame.h"
#include "game/network/GameMessages.h"
#include "game/player/Player.h"

namespace {

// Handles the console commands for talking, testing a localized string, kicking and killing. The
// talk commands clean up their text in SayCommand and hand it to Say, which sends it to the server
// from a client and otherwise passes it straight to ProcessChatMessage. Kick and kill use the same
// Say to announce what they do. The handlers reach the match through the global game object.
const int CHAT_MESSAGE_SIZE = 256;
const int SUICIDE_MESSAGE_SIZE = 8192;
const int MAX_TESTID_FILLS = 3;

// Tests the class before the cast, so an entity that is not a player gives null, just as a null
// entity does.
vxPlayer* AsPlayer(vxEntity* ent) {
    return ent && ent->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(ent) : nullptr;
}

bool DedicatedServer() { return cvarSystem && cvarSystem->GetCVarInteger("net_serverDedicated") != 0; }

}  // namespace

void vxMultiplayerGame::Say(const char* text, bool team) {
    vxGameLocal& game = *gameLocal;
    vxStr name = "player";
    const int local = game.localClientNum;
    const bool hasLocal = local >= 0 && local < MP_MAX_CLIENTS && game.entities[local];
    // A client uses its own player's name whatever net_serverDedicated says. If neither branch
    // applies, or the player has no "ui_name", the name stays "player".
    if ((game.isClient || !DedicatedServer()) && hasLocal) {
        const vxPlayer* player = AsPlayer(game.entities[local]);
        const vxDict* info = player ? player->UserInfo() : nullptr;
        if (info && info->FindKey("ui_name")) {
            name = info->GetString("ui_name");
        }
    } else if (DedicatedServer()) {
        name = "server";
    }
    // The first byte carries the choice between team and public chat. The name is sent too, but
    // ProcessChatMessage replaces it with the stored user info for a line that comes from a client
    // number.
    if (game.isClient) {
        byte buffer[CHAT_MESSAGE_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.WriteByte(team ? GAMEMSG_TEAM_CHAT : GAMEMSG_CHAT);
        msg.WriteString(name.c_str());
        msg.WriteString(text, -1, false);
        game.ClientSendReliableMessage(msg);
        return;
    }
    // Without a local player the number is -1, which marks the line as the server's own; only then
    // is the name built above the one shown.
    game.mpGame.ProcessChatMessage(hasLocal ? local : -1, team, name.c_str(), text, nullptr);
}

void vxMultiplayerGame::SayCommand(const vxCmdArgs& args, bool team) {
    vxGameLocal& game = *gameLocal;
    const char* cmd = team ? "sayTeam" : "say";
    if (!game.isMultiplayer) {
        game.Print("%s can only be used in a multiplayer game\n", cmd);
        return;
    }
    if (args.Argc() < 2) {
        game.Print("usage: %s <text>\n", cmd);
        return;
    }
    vxStr text = args.Args();
    // One trailing newline is removed, so "hi\n" is sent as "hi". The length is tested first
    // because an empty text has no last character, and a text that was only a newline is dropped
    // below.
    if (text.Length() && text[text.Length() - 1] == '\n') {
        text.Truncate(text.Length() - 1);
    }
    if (text.Length() == 0) {
        return;
    }
    gameLocal->mpGame.Say(text.c_str(), team);
}

void vxMultiplayerGame::Say_f(const vxCmdArgs& args) { SayCommand(args, false); }

void vxMultiplayerGame::SayTeam_f(const vxCmdArgs& args) { SayCommand(args, true); }

// Adds the line on this machine only and sends no message. Without an argument it adds an empty
// line.
void vxMultiplayerGame::AddChatLine_f(const vxCmdArgs& args) {
    gameLocal->mpGame.AddChatLine("%s", args.Argc() > 1 ? args.Argv(1) : "");
}

void vxMultiplayerGame::TestId_f(const vxCmdArgs& args) {
    vxGameLocal& game = *gameLocal;
    if (args.Argc() < 2) {
        game.Print("usage: testid <string id>\n");
        return;
    }
    vxStr id;
    for (int i = 1; i < args.Argc(); i++) {
        // The arguments are joined without spaces, so an id that was split into "#str_" and
        // "02500" becomes whole again. A bare "02500" gets its prefix below.
        id += args.Argv(i);
    }
    if (vxStr::CompareN(id.c_str(), "#str_", 5) != 0) {
        vxStr prefixed = "#str_";
        prefixed += id.c_str();
        id = prefixed;
    }
    // The looked-up text is data: its first placeholders are shown as such, never formatted.
    vxStr shown;
    int fills = 0;
    for (const char* s = Localized(id.c_str()); *s; s++) {
        // Only the first three %s are replaced; a fourth is shown as written.
        if (s[0] == '%' && s[1] == 's' && fills < MAX_TESTID_FILLS) {
            shown += "<nothing>";
            fills++;
            s++;
        } else {
            shown.Append(*s);
        }
    }
    game.mpGame.AddChatLine("%s", shown.c_str());
}

void vxMultiplayerGame::GameKick_f(const vxCmdArgs& args) {
    vxGameLocal& game = *gameLocal;
    if (!game.isMultiplayer) {
        game.Print("kick can only be used in a multiplayer game\n");
        return;
    }
    if (game.isClient) {
        game.Print("You have no such power. This is a server command\n");
        return;
    }
    vxEntity* ent = game.EntityByClientArgs(args);
    if (!ent) {
        game.Print("usage: kick <client nickname> or kick <client index>\n");
        return;
    }
    const int num = ent->entityNumber;
    char line[CHAT_MESSAGE_SIZE];
    snprintf(line, sizeof(line), "kicking out client %d '%s^0'", num, game.clientUserInfo[num].GetString("ui_name"));
    // The announcement goes out before the kick, while the number still belongs to that client.
    game.mpGame.Say(line, false);
    char command[32];
    // The command carries only the number: "kick ", at most 11 characters, a newline and the
    // terminator make 18 of the 32 bytes.
    snprintf(command, sizeof(command), "kick %d\n", num);
    game.ExecuteCommandText(command);
}

// Has three cases. In single player the local player dies; a client asks the server with a message
// of one byte and its arguments are ignored, so it cannot name somebody else; the server finds the
// player by name or index, kills it and announces it.
void vxMultiplayerGame::Kill_f(const vxCmdArgs& args) {
    vxGameLocal& game = *gameLocal;
    if (!game.isMultiplayer) {
        if (vxPlayer* player = AsPlayer(game.LocalPlayer())) {
            player->KillSelf(false, false);
        }
        return;
    }
    if (game.isClient) {
        byte buffer[SUICIDE_MESSAGE_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.WriteByte(GAMEMSG_SUICIDE);
        game.ClientSendReliableMessage(msg);
        return;
    }
    vxPlayer* player = AsPlayer(game.EntityByClientArgs(args));
    if (!player) {
        game.Print("kill <client nickname> or kill <client index>\n");
        return;
    }
    player->KillSelf(false, false);
    const int num = player->entityNumber;
    char line[CHAT_MESSAGE_SIZE];
    snprintf(line, sizeof(line), "killed client %d '%s^0'", num, game.clientUserInfo[num].GetString("ui_name"));
    game.mpGame.Say(line, false);
}

void vxMultiplayerGame::MessageMode_f(const vxCmdArgs& args) { gameLocal->mpGame.MessageMode(args); }
