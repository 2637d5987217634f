// vxMultiplayerGame, the rules of a multiplayer match: the record itself, built with the game
// object; the server's frame that moves the match from warm-up to the score review; scores,
// ranks, the tourney line and Last Man lives; chat, voice lines and the game's announcements;
// teams, readiness, skins and spectating; and the match state that travels to clients in
// snapshots and reliable messages. Sources by concern: MultiplayerGame.cpp (record, states),
// MultiplayerScores.cpp, MultiplayerChat.cpp, MultiplayerTeams.cpp, MultiplayerNetwork.cpp, MultiplayerVote.cpp,
// MultiplayerMenus.cpp, MultiplayerView.cpp, MultiplayerCommands.cpp.
#ifndef VX_GAME_MP_MULTIPLAYERGAME_H
#define VX_GAME_MP_MULTIPLAYERGAME_H

#include "core/lib/Lib.h"
#include "core/lib/Str.h"

class vxBitMsg;
class vxBitMsgDelta;
class vxCVar;
class vxCmdArgs;
class vxListGUI;
class vxPlayer;
class vxUserInterface;

// "g_spectatorChat": spectators speak to everyone during the match too.
extern vxCVar g_spectatorChat;

const int MP_MAX_CLIENTS = 32;
const int NUM_CHAT_NOTIFY = 5;
const int LASTMAN_NO_LIVES = -20;

// A chat line's fade count when added; it goes one step down per fade step, out below 0.
const int CHAT_FADE_START = 6;
// The highest alpha the chat GUI is given for a line.
const int CHAT_FADE_ALPHA_MAX = 4;
// Game time between two fade steps, in milliseconds.
const int CHAT_FADE_STEP_TIME = 400;
// Real time a client waits between two voice lines, in milliseconds.
const int VOICE_CHAT_DELAY = 1000;
// How long a frag-limit or sudden-death leader must hold the lead, in milliseconds.
const int FRAG_LIMIT_HOLD_TIME = 2000;
// The frag limit that stands for a "si_fragLimit" of 0 or less.
const int DEFAULT_FRAG_LIMIT = 100;
// The best score the leader search starts from.
const int LEADER_SCORE_FLOOR = -9999;

// Snapshot widths of a client slot's fields (negative: signed) and the clamps applied before
// writing, so a value never wraps on the way.
const int MP_FRAG_BITS = -8;
const int MP_WINS_BITS = 7;
const int MP_PING_BITS = 10;
const int MP_MIN_FRAGS = -100;
const int MP_MAX_FRAGS = 100;
const int MP_MAX_WINS = 100;
const int MP_MAX_PING = 999;
// Ends the client list of a start state.
const int MP_START_STATE_END = 32;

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

enum vxVoteKind {
    VOTE_RESTART = 0,
    VOTE_TIMELIMIT = 1,
    VOTE_FRAGLIMIT = 2,
    VOTE_GAMETYPE = 3,
    VOTE_KICK = 4,
    VOTE_MAP = 5,
    VOTE_SPECTATORS = 6,
    VOTE_NEXTMAP = 7,
    VOTE_COUNT = 8,
    VOTE_NONE = 9  // no vote is running
};

enum vxVoteResult { VOTE_UPDATE = 0, VOTE_FAILED = 1, VOTE_PASSED = 2, VOTE_ABORTED = 3, VOTE_RESET = 4 };

// Global sounds: events 0-9 each play a file, GLOBAL_SOUND_SHADER names a sound shader instead.
enum vxGlobalSound {
    SND_YOUWIN = 0,
    SND_YOULOSE = 1,
    SND_FIGHT = 2,
    SND_VOTE = 3,
    SND_VOTE_PASSED = 4,
    SND_VOTE_FAILED = 5,
    SND_THREE = 6,
    SND_TWO = 7,
    SND_ONE = 8,
    SND_SUDDENDEATH = 9,
    SND_COUNT = 10,
    GLOBAL_SOUND_SHADER = 10
};

// The game's announcements in the chat; 5, 6 and anything above MSG_LEADER_LOST have no text.
enum vxMessageEvent {
    MSG_SUICIDE = 0,
    MSG_KILLED = 1,
    MSG_KILLEDTEAM = 2,
    MSG_DIED = 3,
    MSG_VOTE = 4,
    MSG_SUDDENDEATH = 7,
    MSG_FORCEREADY = 8,
    MSG_JOINEDSPEC = 9,
    MSG_TIMELIMIT = 10,
    MSG_FRAGLIMIT = 11,
    MSG_TELEFRAGGED = 12,
    MSG_JOINTEAM = 13,
    MSG_LEADER_LOST = 14,
    MSG_COUNT
};

// The throttled user-information keys, in the order they are checked.
enum vxThrottledUserInfo { USERINFO_SPECTATE = 0, USERINFO_READY = 1, USERINFO_TEAM = 2, USERINFO_COUNT = 3 };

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

    // The record, the states and the server frame (MultiplayerGame.cpp).

    // Every integer and flag 0, no tourney players nor winner, no vote, strings empty.
    void Construct();
    // The same values again, menus closed, the chat emptied and the map list GUI released.
    void Clear();
    // At a map start or a save-game load: Clear, then the match GUIs loaded or found again.
    void Reset();
    // The server's frame: votes, respawns, the next state, pings, then the state's step.
    void Run();
    // Enters a state; the winner matters for GAMEREVIEW only.
    void NewState(int newState, vxPlayer* winner = nullptr);
    // Back to WARMUP; in Team DM just switched on, the teams balanced.
    void MapRestart();
    bool IsWarmup() const { return state == WARMUP; }
    // Ends the match without a winner when it lacks players; drops gone tourney players.
    void CheckAbortGame();
    void DisconnectClient(int clientNum);
    // Zeroes the slot of a connecting client.
    void ClearClientSlot(int clientNum);
    // At least two players take part (both teams in Team DM) and, with warm-up, all are ready.
    bool AllPlayersReady() const;
    // The count test of AllPlayersReady without the readiness.
    bool EnoughClientsToPlay() const;
    // The printed name of a state; null outside 0-6.
    static const char* StateName(int state);
    // The player in a client slot; null for an empty slot, a non-player or a number outside.
    vxPlayer* ClientPlayer(int clientNum) const;
    // "clientVoiceChat", "clientVoiceChatTeam", "serverForceReady", "clientDropWeapon".
    static void RegisterCommands();

    // Scores, ranks, the tourney line and Last Man lives (MultiplayerScores.cpp).

    // Scores and announces a death; killer null for a death without one.
    void PlayerDeath(vxPlayer* dead, vxPlayer* killer, bool telefrag);
    // The delta to the client's frags and to the team frags of every player of the team.
    void TeamScore(int clientNum, int team, int delta);
    // Rebuilds rankedPlayers by a stable insertion in the game type's order.
    void UpdatePlayerRanks();
    // The single frag leader, or null; sets every player's leader flag.
    vxPlayer* FragLeader();
    // The player whose frags end the match, or null.
    vxPlayer* FragLimitHit();
    bool TimeLimitHit() const;
    // Counts the win and plays the win and lose sounds; null forgets the last winner.
    void UpdateWinsLosses(vxPlayer* winner);
    // Plays for the target (-1 all) the event's file or, with GLOBAL_SOUND_SHADER, the shader;
    // a server also sends it.
    void PlayGlobalSound(int to, int event, const char* shader = nullptr);
    void SendGlobalSound(int to, int event, const char* shader);
    // The sound file of an event 0-9; null for any other number.
    static const char* GlobalSoundFile(int event);
    void FillTourneySlots();
    // The last winner stays, the next in line joins, everyone else spectates.
    void CycleTourneyPlayers();
    // Tells every waiting player its place in the line.
    void UpdateTourneyLine();
    void UpdateTourneyLineInTourney();
    void PrintTourneyRanks();
    // Brings players into play or to spectating; the given player also when it wants no respawn.
    void CheckRespawns(vxPlayer* spectator = nullptr);
    // Does not want to spectate and its slot is in the game.
    bool CanPlay(const vxPlayer* player) const;
    // Wants a respawn and can play.
    bool WantRespawn(const vxPlayer* player) const;
    void MarkLastManPlayAgain();
    void MarkLastManPlayAgainInLastMan();
    // A client's player spawned.
    void SpawnPlayer(int clientNum);
    // A client's player first entered the game: its slot joins and everyone is told.
    void EnterGame(int clientNum);

    // Chat, voice lines and message events (MultiplayerChat.cpp).

    // Prints the line and adds it to the fading history.
    void AddChatLine(const char* fmt, ...) VX_PRINTF_LIKE(2, 3);
    void ClearChatData();
    // Fades the history and draws the chat GUI.
    void DrawChat();
    // Adds the event's line; a server also sends it to the target (-1 all).
    void PrintMessageEvent(int to, int event, int parm1, int parm2);
    // Delivers a chat line to its audience (server). A sender below 0 is the server itself; a
    // client sender is named by its stored "ui_name", never by the name it sent.
    void ProcessChatMessage(int clientNum, bool team, const char* name, const char* text, const char* sound);
    // The console commands "clientVoiceChat" and "clientVoiceChatTeam".
    void ClientVoiceChat(const vxCmdArgs& args, bool team);
    // A client's voice line by index (server).
    void ProcessVoiceChat(int clientNum, bool team, int index);

    // Teams, readiness, skins and spectating (MultiplayerTeams.cpp).

    void ToggleSpectate();
    void ToggleReady();
    void ToggleTeam();
    // Sets back a throttled user-info key changed too soon after the last change.
    void ThrottleUserInfo();
    // "serverForceReady".
    void ForceReady();
    // oldTeam or newTeam -1 for none.
    void SwitchToTeam(int clientNum, int oldTeam, int newTeam);
    void DropWeaponOfClient(int clientNum);
    void KillClient(int clientNum);
    // The main menu's "skin%i" keys from "mod_validSkins" and "ui_skin".
    void SetMenuSkin();
    // Loads the multiplayer player definition, skins, feedback sounds and GUIs once.
    void Precache();
    // "team=%d score=%d tks=%d", empty for a slot without a player.
    void FormatClientScore(int clientNum, char* buffer, int bufferSize) const;

    // The match state in snapshots and reliable messages (MultiplayerNetwork.cpp).

    void WriteToSnapshot(vxBitMsgDelta& msg) const;
    // A state outside 0-6 is a game error.
    void ReadFromSnapshot(vxBitMsgDelta& msg);
    // The start state, the server info and, in COUNTDOWN, the warm-up time to a new client.
    void WriteStartState(int clientNum);
    // A cut list, a client number outside 0-31 or one without a player is a game error.
    void ReadStartState(const vxBitMsg& msg);
    void ReadWarmupTime(const vxBitMsg& msg);

    // The main menu and the chat entry (MultiplayerMenus.cpp).

    // Opens the next menu, or closes the open one; the GUI to show, or null.
    vxUserInterface* StartMenu();
    void DisableMenu();
    // The main menu's state keys.
    void SetMenuState();
    // A menu's command text: "continue", null when the menu closed, or the text itself.
    const char* HandleGuiCommands(const char* menuCommand);
    // The selected map's screenshot on the main menu.
    void SetMapShot();
    // "clientMessageMode": the chat entry opens at the session's next menu start.
    void MessageMode(const vxCmdArgs& args);

    // The match client's view (MultiplayerView.cpp).

    // Draws a client's view, HUD, chat, spectator texts, scoreboard and menu; false without
    // the client's player or the one it follows.
    bool Draw(int clientNum);
    void UpdateHud(const vxPlayer* viewed, vxUserInterface* hud);
    // The timer text in a static buffer that the next call overwrites.
    const char* GameTime();
    void UpdateScoreboardVisibility(vxPlayer* player);
    void UpdateScoreboard(vxUserInterface* gui, const vxPlayer* player);
    // Blanks the rows of the scoreboard and of every client's HUD.
    void ClearGuis();

    // The chat, kick and kill console commands (MultiplayerCommands.cpp).

    // Speaks in the chat as the local player, or as "server" on a dedicated server.
    void Say(const char* text, bool team);
    static void SayCommand(const vxCmdArgs& args, bool team);
    static void Say_f(const vxCmdArgs& args);
    static void SayTeam_f(const vxCmdArgs& args);
    static void AddChatLine_f(const vxCmdArgs& args);
    static void TestId_f(const vxCmdArgs& args);
    static void GameKick_f(const vxCmdArgs& args);
    static void Kill_f(const vxCmdArgs& args);
    static void MessageMode_f(const vxCmdArgs& args);

    // Voting (MultiplayerVote.cpp).

    // Asks the server for a vote.
    void ClientCallVote(int kind, const char* argument);
    // Reads the vote kind and its argument from a client's request.
    void ServerCallVote(int clientNum, const vxBitMsg& msg);
    // Checks a called vote's kind and argument and starts it, or tells the caller why not.
    void CallVote(int clientNum, int kind, const char* argument);
    void StartVote(int clientNum, int kind, const char* argument);
    // Announces a vote; a client calls it for the server's announcement.
    void ServerStartVote(int clientNum, const char* text);
    void CastVote(int clientNum, bool yes);
    // A server sends the result; everyone shows it.
    void ClientUpdateVote(int result, int yesCount, int noCount);
    // The server frame's decision on the running vote.
    void CheckVote();
    void ExecuteVote();
    void SetClientVote(int clientNum, int vote);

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
    int kickChoiceCount;  // rows of the kick list

    int nextStateTime;
    int countdownEndTime;
    int matchStartTime;
    int tourneyPlayers[2];  // -1: empty
    int lastWinner;         // -1: none
    vxStr warmupText;
    bool countdownSaid[3];  // one, two, three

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
    int userInfoChangeTime[USERINFO_COUNT];  // "ui_spectate", "ui_ready", "ui_team"
    int voiceChatTime;
    int previousGameType;
    int matchFragLimit;

private:
    void ResetFields();
    // The server frame's step in each state, and what entering GAMEON does.
    void RunWarmup();
    void RunCountdown();
    void RunGameOn();
    void RunSuddenDeath();
    void RunNextGame();
    void EnterGameOn();
    // A Last Man player's respawn: into play, or out of lives.
    void RespawnLastMan(vxPlayer* player);
    // Whether a player that can play still has lives.
    bool LastManPlayerLeft() const;
    // The console commands' registration, by concern.
    static void RegisterChatCommands();
    // The language files' text of a key, the key itself without them.
    static const char* Localized(const char* key);
    // A localized text with its "%s", "%d" and "%i" filled by the arguments in order, cut to size;
    // the text is data, never a printf format.
    static void FillLocalized(char* out, int size, const char* key, const char* arg1 = nullptr,
                              const char* arg2 = nullptr);
    static void RegisterTeamCommands();
    void UpdateSpectateGui(const vxPlayer* player);
    void ScoreboardOtherRow(vxUserInterface* gui, int row, const vxPlayer* other, const vxPlayer* self);
    // "%s (y: %d n: %d)" while a vote runs, else empty.
    void VoteLine(char* out, int size) const;
    void BuildKickChoices();
    void ScanMaps();
    void MenuCallVote();
    // A chat line from "server" to one client.
    void SendServerChat(int to, const char* text);
    // Tells a caller why its vote was refused.
    void RefuseVote(int clientNum, const char* key, const char* arg = nullptr);
};

#endif
