/*
 * Builds a small multiplayer server around a game double and tears it down again after each test.
 * The constructor puts the doubles into the global pointers, starts the event and class systems
 * and sets a plain Deathmatch without warm-up or time limit. Tests then add players, step the
 * clock and collect what the game queued. Sent, Printed and Executed each empty their source, so a
 * call returns only what came since the last.
 */
#include "tests/game/mp/MultiplayerTestSupport.h"

#include "game/SysCvar.h"
#include "game/gamesys/Event.h"

MultiplayerTest::MultiplayerTest()
    : ownGame(new vxMpGameDouble),
      game(*ownGame),
      mp(game.mpGame),
      installed(gameLocal, &game),
      installedSounds(gameSoundWorld, &sounds),
      installedCommands(cmdSystem, &commands),
      savedDeveloper(developer.GetBool()),
      savedReady(ui_ready.GetString()) {
    vxEvent::Init();
    vxClass::InitClasses();
    developer.SetBool(true);
    game.isMultiplayer = true;
    game.isServer = true;
    game.isClient = false;
    game.localClientNum = -1;
    game.gameType = GAME_DM;
    game.time = 1000;
    game.serverInfo.Set("si_warmup", "0");
    game.serverInfo.Set("si_fragLimit", "10");
    game.serverInfo.Set("si_timeLimit", "0");
    game.numClients = 0;
    // Drops output from the setup, since tests compare the printed text exactly.
    game.printed.clear();
}

MultiplayerTest::~MultiplayerTest() {
    // Entities must go before the event and class systems they rely on are shut down.
    for (int i = 0; i < MAX_GENTITIES; i++) {
        if (game.entities[i]) {
            game.RemoveEntity(i);
        }
    }
    vxEvent::Shutdown();
    vxClass::ShutdownClasses();
    developer.SetBool(savedDeveloper);
    ui_ready.SetString(savedReady.c_str());
}

vxPlayer* MultiplayerTest::AddPlayer(int clientNum, int team, bool inGame) {
    vxPlayer* player = new vxPlayer;
    game.spawnArgs.Clear();
    // Makes the entity number equal the client number.
    game.spawnArgs.Set("spawn_entnum", std::to_string(clientNum).c_str());
    game.RegisterEntity(player);
    player->team = team;
    mp.clients[clientNum].inGame = inGame;
    if (clientNum >= game.numClients) {
        game.numClients = clientNum + 1;
    }
    return player;
}

void MultiplayerTest::RemovePlayer(int clientNum) { game.RemoveEntity(clientNum); }

void MultiplayerTest::Frame() {
    game.time += 16;
    mp.Run();
}

int MultiplayerTest::RunUntilStateChange(int maxMsec) {
    const int from = mp.state;
    // A frame is 16 ms, so the wait may overshoot: 100 ms takes 7 frames, 112 ms. On a timeout the
    // unchanged state is returned.
    const int until = game.time + maxMsec;
    while (mp.state == from && game.time < until) {
        Frame();
    }
    return mp.state;
}

std::vector<vxMpMessage> MultiplayerTest::Sent() {
    std::vector<vxMpMessage> out;
    for (const auto& m : game.reliableMessages) {
        // The first byte is the id; an empty message gets -1.
        out.push_back({m.first, m.second.empty() ? -1 : m.second[0], m.second});
    }
    game.reliableMessages.clear();
    return out;
}

std::vector<vxMpMessage> MultiplayerTest::OfId(const std::vector<vxMpMessage>& messages, int id) {
    std::vector<vxMpMessage> out;
    for (const vxMpMessage& m : messages) {
        if (m.id == id) {
            out.push_back(m);
        }
    }
    return out;
}

std::string MultiplayerTest::Printed() {
    std::string out;
    out.swap(game.printed);
    return out;
}

std::vector<std::string> MultiplayerTest::Executed() {
    std::vector<std::string> out;
    for (const std::string& call : game.worldCalls) {
        if (call.compare(0, 5, "exec ") == 0) {
            out.push_back(call.substr(5));
        }
    }
    // Clears the other recorded calls too, not just the "exec " ones returned.
    game.worldCalls.clear();
    return out;
}
