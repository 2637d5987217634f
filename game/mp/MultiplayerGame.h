// vxMultiplayerGame, the rules of a multiplayer match: so far the record itself, built with the
// game object, and its reset to the values a match begins from.
#ifndef VX_GAME_MP_MULTIPLAYERGAME_H
#define VX_GAME_MP_MULTIPLAYERGAME_H

#include "core/lib/Str.h"

class vxBitMsg;
class vxBitMsgDelta;
class vxListGUI;
class vxPlayer;
class vxUserInterface;

const int MP_MAX_CLIENTS = 32;
const int NUM_CHAT_NOTIFY = 5;
const int LASTMAN_NO_LIVES = -20;

enum gameType_t { GAME_SP = 0, GAME_DM = 1, GAME_TOURNEY = 2, GAME_TDM = 3, GAME_LASTMAN = 4 };

enum vxMultiplayerGameState {
    INACTIVE = 0,
    WARMUP = 1,
    COUNTDOWN = 2,
    GAMEON = 3,
    SUDDENDEATH = 4,
    GAMEREVIEW = 5,
    NEXTGAME = 6,
    STATE_COUNT
};

enum playerVote_t { PLAYER_VOTE_NONE = 0, PLAYER_VOTE_NO = 1, PLAYER_VOTE_YES = 2, PLAYER_VOTE_WAIT = 3 };

// No vote is running.
const int VOTE_NONE = 9;

struct vxMultiplayerClientState {
    int ping;
    int frags;  // in Last Man the lives left, LASTMAN_NO_LIVES when out
    int teamFrags;
    int wins;
    int vote;  // a playerVote_t
    bool scoreboardUp;
    bool inGame;
};

struct vxMultiplayerChatLine {
    vxStr line;
    short fade;
};

class vxMultiplayerGame {
public:
    vxMultiplayerGame() { Construct(); }

    // Every integer and flag 0, no tourney players nor winner, no vote, strings empty.
    void Construct();
    // The same values again, menus closed, the chat emptied and the map list GUI released.
    void Clear();

    // What the network game asks of the rules; neutral stand-ins until the rules land.
    void ServerClientConnect(int clientNum);
    void EnterGame(int) {}
    void DisconnectClient(int) {}
    void WriteStartState(int) {}
    void ReadStartState(const vxBitMsg&) {}
    void ReadWarmupTime(const vxBitMsg&) {}
    void WriteToSnapshot(vxBitMsgDelta&) const {}
    void ReadFromSnapshot(vxBitMsgDelta&) {}
    void ProcessChatMessage(int, bool, const char*, const char*, const char*) {}
    void AddChatLine(const char*, const char*) {}
    void KillClient(int) {}
    void DropWeaponOfClient(int) {}
    // Reads the vote kind and its argument.
    void ServerCallVote(int clientNum, const vxBitMsg& msg);
    void CastVote(int, bool) {}
    void ProcessVoiceChat(int, bool, int) {}
    void PlayGlobalSound(int, int, const char*) {}
    void PrintMessageEvent(int, int, int, int) {}
    void ServerStartVote(int, const char*) {}
    void ClientUpdateVote(int, int, int) {}

    bool running;  // its frame has run since the last reset or clear
    int state;
    int nextState;  // 0: none
    int nextPingTime;
    vxMultiplayerClientState clients[MP_MAX_CLIENTS];

    int voteKind;
    int voteTimeout;
    int voteExecTime;
    float yesVotes;
    float noVotes;
    vxStr voteValue;
    vxStr voteText;
    bool localVoted;
    int kickChoices[MP_MAX_CLIENTS];

    int nextStateTime;
    int countdownEndTime;
    int matchStartTime;
    int tourneyPlayers[2];  // -1: empty
    int lastWinner;         // -1: none
    vxStr warmupText;
    bool countdownSaid[3];

    vxUserInterface* scoreboardGui;
    vxUserInterface* spectateGui;
    vxUserInterface* chatGui;
    vxUserInterface* mainGui;
    vxListGUI* mapListGui;
    vxUserInterface* messageModeGui;
    int currentMenu;  // 0 none, 1 main menu, 2 chat entry
    int nextMenu;

    vxMultiplayerChatLine chatLines[NUM_CHAT_NOTIFY];
    int chatLineNext;
    int chatLineCount;
    bool chatChanged;
    int chatFadeTime;

    int rankCount;
    vxPlayer* rankedPlayers[MP_MAX_CLIENTS];

    int fragLimitTimeout;
    int userInfoChangeTime[3];  // "ui_spectate", "ui_ready", "ui_team"
    int voiceChatTime;
    int previousGameType;
    int matchFragLimit;

private:
    void ResetFields();
};

#endif
