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
#include "ui/UserInterface.h"

namespace {

const int PLAYERS = 4;

// A GUI that only keeps its state.
class vxMenuFuzzGui : public vxUserInterface {
public:
    vxDict state;
    const char* Name() const override { return "menuFuzzGui"; }
    const char* Comment() const override { return ""; }
    bool IsInteractive() const override { return true; }
    bool IsUniqued() const override { return false; }
    void SetUniqued(bool) override {}
    bool InitFromFile(const char*, bool, bool) override { return true; }
    const char* HandleEvent(const sysEvent_t*, int, bool*) override { return ""; }
    void HandleNamedEvent(const char*) override {}
    void Redraw(int) override {}
    void DrawCursor() override {}
    const vxDict& State() const override { return state; }
    void DeleteStateVar(const char* key) override { state.Delete(key); }
    void SetStateString(const char* key, const char* value) override { state.Set(key, value); }
    void SetStateBool(const char* key, bool value) override { state.Set(key, value ? "1" : "0"); }
    void SetStateInt(const char* key, int value) override { state.Set(key, std::to_string(value).c_str()); }
    void SetStateFloat(const char* key, float value) override {
        char text[32];
        snprintf(text, sizeof(text), "%f", value);
        state.Set(key, text);
    }
    const char* GetStateString(const char* key, const char* d) const override { return state.GetString(key, d); }
    bool GetStateBool(const char* key, const char* d) const override { return state.GetBool(key, d); }
    int GetStateInt(const char* key, const char* d) const override { return state.GetInt(key, d); }
    float GetStateFloat(const char* key, const char* d) const override { return state.GetFloat(key, d); }
    void StateChanged(int, bool) override {}
    const char* Activate(bool, int) override { return ""; }
    void Trigger(int) override {}
    void ReadFromDemoFile(vxDemoFile*) override {}
    void WriteToDemoFile(vxDemoFile*) override {}
    bool WriteToSaveGame(vxFile*) const override { return true; }
    bool ReadFromSaveGame(vxFile*) override { return true; }
    void SetKeyBindingNames() override {}
    void SetCursor(float, float) override {}
    float CursorX() const override { return 0.0f; }
    float CursorY() const override { return 0.0f; }
};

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
