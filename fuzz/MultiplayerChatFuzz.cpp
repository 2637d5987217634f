// libFuzzer target for the chat and voice lines a match server takes from its clients: four
// players (names, teams and spectating drawn from the input) in a server game, the match in a
// state the input picks; the first bytes choose the sender, the state and the players, the rest
// is one client message for the server's dispatcher (chat, team chat, a voice line, a weapon
// drop or a suicide request), followed by the chat history's drawing. Nothing a client sends may raise a game error
// on the server; a crash, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/NetFuzzSupport.h"
#include "game/network/GameMessages.h"
#include "game/player/Player.h"

namespace {

const int PLAYERS = 4;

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
    server->defs["player_vornmarine"].Set("snd_voc_yes", "voc_yes");
    server->defs["player_vornmarine"].Set("txt_voc_yes", "Yes!");
    server->defs["player_vornmarine"].Set("snd_voc_no", "voc_no");
    for (int i = 0; i < PLAYERS; i++) {
        AddEntity(*server, new vxPlayer, i);
        server->mpGame.clients[i].inGame = true;
    }
    server->numClients = PLAYERS;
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
    // Byte 0: sender (low 5 bits; slots 4 and up hold no player) and whether the server has a
    // local client; byte 1: the match state (any byte, states outside 0-6 too); byte 2: each
    // player's team (bit 2i) and spectating (bit 2i+1).
    const int clientNum = data[0] & 0x1f;
    game.localClientNum = (data[0] & 0x20) ? 0 : -1;
    game.mpGame.state = data[1];
    for (int i = 0; i < PLAYERS; i++) {
        vxPlayer* player = static_cast<vxPlayer*>(game.entities[i]);
        player->team = (data[2] >> (2 * i)) & 1;
        player->spectating = ((data[2] >> (2 * i + 1)) & 1) != 0;
        game.clientUserInfo[i].Set("ui_name", i == 1 ? std::string(300, 'n').c_str() : "player");
    }
    // Only the match's own requests: the other messages have targets of their own.
    const int id = size > 3 ? data[3] : -1;
    if (id != GAMEMSG_CHAT && id != GAMEMSG_TEAM_CHAT && id != GAMEMSG_VOICE_CHAT && id != GAMEMSG_SUICIDE &&
        id != GAMEMSG_DROP_WEAPON) {
        return 0;
    }
    vxBitMsg msg;
    msg.Init(data + 3, static_cast<int>(size - 3));
    msg.SetSize(static_cast<int>(size - 3));
    msg.BeginReading();
    game.ProcessClientMessage(clientNum, msg);
    game.time += 500;
    game.mpGame.DrawChat();
    return 0;
}
