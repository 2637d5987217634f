// libFuzzer target for the game's reliable messages: after a scripted connection (a server and
// a client game, two players and a few synchronised entities on each side), the first byte
// picks the direction and the sending client, the rest is one message handed to the server's or
// the client's dispatcher, whose queued entity events are then run (and on a client the match
// timer drawn). On the client a bad message is a game error (caught here); on the server nothing
// a client sends may raise one. A crash, a leak, an error on the server or undefined behaviour
// is a finding.
#include <cstddef>
#include <cstdint>

#include "fuzz/NetFuzzSupport.h"

namespace {

void Start() {
    StartGames();
    for (vxFuzzGame* game : {server, client}) {
        game->defs["player_vornmarine_mp"].Set("spawnclass", "vxFuzzNetEntity");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (Start(), true);
    (void)started;
    if (size < 1) {
        return 0;
    }
    const bool toServer = (data[0] & 0x80) != 0;
    const int clientNum = data[0] & 0x1f;
    vxFuzzGame& game = toServer ? *server : *client;
    Connect(game, toServer);
    vxBitMsg msg;
    msg.Init(data + 1, static_cast<int>(size - 1));
    msg.SetSize(static_cast<int>(size - 1));
    msg.BeginReading();
    gameLocal = &game;
    try {
        if (toServer) {
            game.ProcessClientMessage(clientNum, msg);
            for (int i = 0; i < 4; i++) {
                game.time += 500;
                game.ServerRunNetEvents();
            }
        } else {
            game.ProcessServerMessage(0, msg);
            game.time += 5000;
            game.ClientRunNetEvents();
            // The match timer subtracts the clocks a start state or a warm-up time gave.
            game.mpGame.GameTime();
        }
    } catch (const vxFuzzError&) {
    }
    Disconnect(game);
    vxEvent::ClearEventList();
    return 0;
}
