// libFuzzer target for a match's menu commands and vote requests: a server game with four
// players and the menus open on GUI state doubles. Byte 0 picks the path: below 0x80 the rest
// is a menu command text (the GUI files are game data) with the menu's vote keys drawn from
// byte 1; from 0x80 the rest is one client's vote message (a call or a cast) for the server's
// dispatcher, then the server frame decides the vote (a passed one ends unexecuted). A crash, a leak, undefined
// behaviour or a game error on the server is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/NetFuzzSupport.h"
#include "game/network/GameMessages.h"
#include "game/player/Player.h"
#include "tests/support/StateGui.h"
#include "ui/UserInterface.h"

namespace {

const int PLAYERS = 4;

// A GUI that only keeps its state.
class vxMenuFuzzGui : public vxStateGui {};

vxMenuFuzzGui menu;
vxMenuFuzzGui chatEntry;

void Start() {
    StartGames();
    gameLocal = server;
    server->InitNetworkState();
    server->isMultiplayer = true;
    server->isServer = true;
    server->isClient = false;
    server->gameState = GAME_STATE_RUNNING;
    server->spawnCount = 1;
    server->time = 1000;
    for (int i = 0; i < PLAYERS; i++) {
        AddEntity(*server, new vxPlayer, i);
        server->mpGame.clients[i].inGame = true;
        server->clientUserInfo[i].Set("ui_name", "p\";quit;\"");
    }
    server->numClients = PLAYERS;
    server->localClientNum = 0;
    server->mpGame.mainGui = &menu;
    server->mpGame.messageModeGui = &chatEntry;
}

void RunMenuCommand(vxFuzzGame& game, const uint8_t* data, size_t size) {
    vxMultiplayerGame& mp = game.mpGame;
    if (mp.currentMenu == 0) {
        mp.nextMenu = data[1] & 1 ? 2 : 0;
        mp.StartMenu();
    }
    menu.state.Set("voteIndex", std::to_string(data[1] >> 4).c_str());
    menu.state.Set("str_voteValue", std::to_string((data[1] & 0x0e) - 4).c_str());
    chatEntry.state.Set("messagemode", std::to_string(data[1] & 2).c_str());
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    menu.state.Set("chattext", text.c_str());
    chatEntry.state.Set("chattext", text.c_str());
    mp.HandleGuiCommands(text.c_str());
}

void RunVoteMessage(vxFuzzGame& game, const uint8_t* data, size_t size) {
    const int id = data[2];
    if (id != GAMEMSG_CALL_VOTE && id != GAMEMSG_CAST_VOTE) {
        return;
    }
    vxBitMsg msg;
    msg.Init(data + 2, static_cast<int>(size - 2));
    msg.SetSize(static_cast<int>(size - 2));
    msg.BeginReading();
    game.ProcessClientMessage(data[1] & 0x1f, msg);
    // The server lives across inputs: its clock starts over well before it could overflow.
    if (game.time > (1 << 30)) {
        game.time = 0;
    }
    game.time += 16 * (data[0] & 0x7f) * 20;
    vxMultiplayerGame& mp = game.mpGame;
    mp.CheckVote();
    // A passed vote restarts or changes the map, which the bare players here cannot go
    // through; carrying votes out has tests of its own.
    if (mp.voteExecTime) {
        mp.voteExecTime = 0;
        mp.voteKind = VOTE_NONE;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    if (size < 3) {
        return 0;
    }
    vxFuzzGame& game = *server;
    gameLocal = &game;
    if (data[0] < 0x80) {
        RunMenuCommand(game, data, size);
    } else {
        RunVoteMessage(game, data, size);
    }
    return 0;
}
