// The multiplayer record's construction and reset, the match states and the server frame.
#include "game/mp/MultiplayerGame.h"

#include <cstring>

#include "core/lib/BitMsg.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/gamesys/GameTime.h"
#include "game/network/GameMessages.h"
#include "game/player/Player.h"
#include "session/NetworkSystem.h"
#include "ui/ListGUI.h"
#include "ui/UserInterface.h"

// Runs a match on the server as a state machine, from warmup through countdown and play to review
// and the next game. Run is called for each server frame: it first carries out a state change that
// is due, then lets the current state's method decide what follows. NewState does the work of
// entering a state, while nextState and nextStateTime hold a change planned for later. ResetFields
// puts the record back to its values before a match and frees nothing, so Clear must release the
// map list first.
void vxMultiplayerGame::ResetFields() {
    running = false;
    state = INACTIVE;
    nextState = INACTIVE;
    nextPingTime = 0;
    memset(clients, 0, sizeof(clients));
    voteKind = VOTE_NONE;
    voteTimeout = 0;
    voteExecTime = 0;
    yesVotes = 0.0f;
    noVotes = 0.0f;
    voteValue.Clear();
    voteText.Clear();
    localVoted = false;
    memset(kickChoices, 0, sizeof(kickChoices));
    kickChoiceCount = 0;
    nextStateTime = 0;
    countdownEndTime = 0;
    matchStartTime = 0;
    // Zero is a valid client number, so -1 stands for an empty slot here and for no winner below.
    tourneyPlayers[0] = tourneyPlayers[1] = -1;
    lastWinner = -1;
    warmupText.Clear();
    memset(countdownSaid, 0, sizeof(countdownSaid));
    scoreboardGui = nullptr;
    spectateGui = nullptr;
    chatGui = nullptr;
    mainGui = nullptr;
    mapListGui = nullptr;
    messageModeGui = nullptr;
    currentMenu = 0;
    nextMenu = 0;
    // These entries hold strings, so they are cleared one by one and not with memset like the
    // plain arrays.
    for (vxMultiplayerChatLine& chat : chatLines) {
        chat.line.Clear();
        chat.fade = 0;
    }
    chatLineNext = 0;
    chatLineCount = 0;
    chatChanged = false;
    chatFadeTime = 0;
    rankCount = 0;
    memset(rankedPlayers, 0, sizeof(rankedPlayers));
    fragLimitTimeout = 0;
    memset(userInfoChangeTime, 0, sizeof(userInfoChangeTime));
    voiceChatTime = 0;
    previousGameType = 0;
    matchFragLimit = -1;
}

// Sets the fields without reading them first, so it suits a record that holds no values yet. Clear
// looks at mapListGui and therefore needs one that has been constructed.
void vxMultiplayerGame::Construct() { ResetFields(); }

void vxMultiplayerGame::Clear() {
    // The map list is ours; the other GUIs belong to the GUI manager and are only forgotten.
    if (mapListGui && userInterfaceManager) {
        userInterfaceManager->FreeListGUI(mapListGui);
    }
    ResetFields();
}

void vxMultiplayerGame::ClearClientSlot(int clientNum) {
    if (clientNum >= 0 && clientNum < MP_MAX_CLIENTS) {
        memset(&clients[clientNum], 0, sizeof(clients[clientNum]));
    }
}

// Clears the record first, so the old map list is released before a new one is allocated. In
// single player the GUI pointers stay null, which DrawChat checks for.
void vxMultiplayerGame::Reset() {
    Clear();
    // Only a match shows them; a single-player map would only warn of the missing files.
    if (gameLocal->isMultiplayer && userInterfaceManager) {
        // A copy already loaded is reused: every client's view of the match shares them.
        scoreboardGui = userInterfaceManager->FindGui("guis/scoreboard.gui", true, false, true);
        spectateGui = userInterfaceManager->FindGui("guis/spectate.gui", true, false, true);
        chatGui = userInterfaceManager->FindGui("guis/chat.gui", true, false, true);
        mainGui = userInterfaceManager->FindGui("guis/mpmain.gui", true, false, true);
        mapListGui = userInterfaceManager->AllocListGUI();
        // The list is bound to a window of the main menu, so mainGui has to be found before this
        // point.
        if (mapListGui && mainGui) {
            mapListGui->Config(mainGui, "mapList");
        }
        if (mainGui) {
            mainGui->SetStateBool("gameDraw", true);
            mainGui->SetKeyBindingNames();
            mainGui->SetStateInt("com_machineSpec", cvarSystem ? cvarSystem->GetCVarInteger("com_machineSpec") : 0);
        }
        SetMenuSkin();
        messageModeGui = userInterfaceManager->FindGui("guis/mpmsgmode.gui", true, false, true);
        if (messageModeGui) {
            messageModeGui->SetStateBool("gameDraw", true);
        }
    }
    ClearChatData();
    chatChanged = true;
    countdownEndTime = 0;
}

// The names must stay in the order of the state values. A value out of range gives null, which
// NewState prints as "?".
const char* vxMultiplayerGame::StateName(int gameState) {
    static const char* const names[STATE_COUNT] = {"INACTIVE",    "WARMUP",     "COUNTDOWN", "GAMEON",
                                                   "SUDDENDEATH", "GAMEREVIEW", "NEXTGAME"};
    return gameState >= 0 && gameState < STATE_COUNT ? names[gameState] : nullptr;
}

// Client numbers are also the indexes of the first entities. Out of range numbers, empty slots and
// entities that are not players all give null, so callers can pass a tourney slot of -1.
vxPlayer* vxMultiplayerGame::ClientPlayer(int clientNum) const {
    if (clientNum < 0 || clientNum >= MP_MAX_CLIENTS) {
        return nullptr;
    }
    vxEntity* ent = gameLocal->entities[clientNum];
    return ent && ent->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(ent) : nullptr;
}

void vxMultiplayerGame::Run() {
    vxGameLocal& game = *gameLocal;
    running = true;
    CheckVote();
    if (state == INACTIVE) {
        previousGameType = game.gameType;
        NewState(WARMUP);
    }
    CheckRespawns();

    // Carries out a planned change in the first frame after its time. The plan is cleared after
    // NewState, so a nextState set while entering a state from here would be lost. The switch
    // below already runs the new state in the same frame.
    if (nextState != INACTIVE && game.time > nextStateTime) {
        NewState(nextState);
        nextState = INACTIVE;
    }
    if (nextPingTime < game.time) {
        if (networkSystem) {
            for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
                clients[i].ping = networkSystem->ServerGetClientPing(i);
            }
        }
        nextPingTime = game.time + 1000;
    }
    // The text is rebuilt each frame by the warmup and countdown methods, so it is empty in the
    // other states.
    warmupText.Clear();

    switch (state) {
        case WARMUP: RunWarmup(); break;
        case COUNTDOWN: RunCountdown(); break;
        case GAMEON: RunGameOn(); break;
        case SUDDENDEATH: RunSuddenDeath(); break;
        case GAMEREVIEW:
            // The test makes the review set its end only once; without it the time would move on
            // each frame and the review would not finish. With a pause of 10 seconds, a review
            // first run at 50000 ends after 60000.
            if (nextState == INACTIVE) {
                nextState = NEXTGAME;
                nextStateTime =
                    vxGameTime::TimeAfterMs(game.time, vxSaturatingInt::Mul(1000, g_gameReviewPause.GetInteger()));
            }
            break;
        case NEXTGAME:
            if (nextState == INACTIVE) {
                RunNextGame();
            }
            break;
        default: break;
    }
}

void vxMultiplayerGame::RunWarmup() {
    if (AllPlayersReady()) {
        NewState(COUNTDOWN);
        nextState = GAMEON;
        // Uses the same setting and clock as the end time NewState has just sent to the clients,
        // so their countdown and the server's change to GAMEON agree.
        nextStateTime = vxGameTime::TimeAfterMs(gameLocal->time, vxSaturatingInt::Mul(1000, g_countDown.GetInteger()));
    }
    warmupText = "Warming up.. waiting for players to get ready";
    // Clears the marks so that the next countdown speaks its numbers again.
    memset(countdownSaid, 0, sizeof(countdownSaid));
}

void vxMultiplayerGame::RunCountdown() {
    // The division drops the fraction, so with 2500 ms left this is 2: "three" is played and the
    // text says 3. With 900 ms left it is 0, for "one" and the text 1. The marks keep each number
    // from being repeated in the many frames of the same second.
    const int seconds = (nextStateTime - gameLocal->time) / 1000;
    // countdownSaid holds one, two and three in that order.
    if (seconds == 2 && !countdownSaid[2]) {
        PlayGlobalSound(-1, SND_THREE);
        countdownSaid[2] = true;
    } else if (seconds == 1 && !countdownSaid[1]) {
        PlayGlobalSound(-1, SND_TWO);
        countdownSaid[1] = true;
    } else if (seconds == 0 && !countdownSaid[0]) {
        PlayGlobalSound(-1, SND_ONE);
        countdownSaid[0] = true;
    }
    vxStr::Format(warmupText, "Match starts in %i", seconds + 1);
}

// Reaching the frag limit does not end the match at once: the lead has to last through a hold
// first. A nonzero fragLimitTimeout means the hold is running. It does not record who leads, so a
// change of leader does not restart it as long as FragLimitHit still returns somebody. The time
// limit is looked at only when no hold is running.
void vxMultiplayerGame::RunGameOn() {
    vxGameLocal& game = *gameLocal;
    if (vxPlayer* winner = FragLimitHit()) {
        if (fragLimitTimeout == 0) {
            game.DeveloperPrint("enter FragLimit timeout, player %d is leader\n", winner->entityNumber);
            fragLimitTimeout = game.time + FRAG_LIMIT_HOLD_TIME;
        }
        if (game.time > fragLimitTimeout) {
            NewState(GAMEREVIEW, winner);
            PrintMessageEvent(-1, MSG_FRAGLIMIT, winner->entityNumber, 0);
        }
    } else if (fragLimitTimeout != 0) {
        // The leader lost the lead inside the hold.
        MarkLastManPlayAgainInLastMan();
        PrintMessageEvent(-1, MSG_LEADER_LOST, 0, 0);
        // Zeroed so that sudden death starts a hold of its own and does not inherit this one.
        fragLimitTimeout = 0;
        NewState(SUDDENDEATH);
    } else if (TimeLimitHit()) {
        // At the time limit a single leader wins, while a tie goes on in sudden death.
        if (vxPlayer* leader = FragLeader()) {
            NewState(GAMEREVIEW, leader);
            PrintMessageEvent(-1, MSG_TIMELIMIT, 0, 0);
        } else {
            NewState(SUDDENDEATH);
        }
    }
}

// Here a lead is enough and the frag limit need not be reached, but it must last through the same
// hold. If the lead is lost, the hold is dropped and the state stays as it is.
void vxMultiplayerGame::RunSuddenDeath() {
    vxGameLocal& game = *gameLocal;
    if (vxPlayer* leader = FragLeader()) {
        if (fragLimitTimeout == 0) {
            game.DeveloperPrint("enter sudden death FragLeader timeout, player %d is leader\n", leader->entityNumber);
            fragLimitTimeout = game.time + FRAG_LIMIT_HOLD_TIME;
        }
        if (game.time > fragLimitTimeout) {
            NewState(GAMEREVIEW, leader);
            PrintMessageEvent(-1, MSG_FRAGLIMIT, leader->entityNumber, 0);
        }
    } else if (fragLimitTimeout != 0) {
        MarkLastManPlayAgainInLastMan();
        PrintMessageEvent(-1, MSG_LEADER_LOST, 0, 0);
        fragLimitTimeout = 0;
    }
}

void vxMultiplayerGame::RunNextGame() {
    vxGameLocal& game = *gameLocal;
    // When the map cycle moves on, the restart is queued and the rest is skipped; what follows is
    // for playing on the same map.
    if (game.RunMapCycle()) {
        if (cmdSystem) {
            cmdSystem->BufferCommandText(EXEC_APPEND, "serverMapRestart\n");
        }
        return;
    }
    NewState(WARMUP);
    if (game.gameType == GAME_TOURNEY) {
        CycleTourneyPlayers();
    }
    for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
        vxPlayer* player = ClientPlayer(i);
        // The review made every player a spectator, so those who did not ask for that are brought
        // back here.
        if (player && !player->wantSpectate) {
            CheckRespawns(player);
        }
    }
}

// With si_warmup off, having enough players is all it takes. Otherwise each player who can play
// must be ready or forced ready, and in a tourney only the two in the slots are asked.
bool vxMultiplayerGame::AllPlayersReady() const {
    if (!EnoughClientsToPlay()) {
        return false;
    }
    const vxGameLocal& game = *gameLocal;
    if (!game.serverInfo.GetBool("si_warmup")) {
        return true;
    }
    for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
        if (game.gameType == GAME_TOURNEY && i != tourneyPlayers[0] && i != tourneyPlayers[1]) {
            continue;
        }
        const vxPlayer* player = ClientPlayer(i);
        if (player && CanPlay(player) && !player->ready && !player->forcedReady) {
            return false;
        }
    }
    return true;
}

bool vxMultiplayerGame::EnoughClientsToPlay() const {
    const vxGameLocal& game = *gameLocal;
    int count = 0;
    int teamCount[2] = {0, 0};
    for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
        const vxPlayer* player = ClientPlayer(i);
        if (player && CanPlay(player)) {
            count++;
            if (player->team == 0 || player->team == 1) {
                teamCount[player->team]++;
            }
        }
    }
    // A team game needs somebody on both sides, so three players against none is not enough
    // although the total is above two.
    if (game.gameType == GAME_TDM && (teamCount[0] == 0 || teamCount[1] == 0)) {
        return false;
    }
    return count >= 2;
}

// Does the work of entering a state and sets state last, so the methods called from here still see
// the old one. Only GAMEREVIEW uses winner, and it is null when a match is broken off.
void vxMultiplayerGame::NewState(int newState, vxPlayer* winner) {
    vxGameLocal& game = *gameLocal;
    const char* from = StateName(state);
    const char* to = StateName(newState);
    game.DeveloperPrint("%s -> %s\n", from ? from : "?", to ? to : "?");
    switch (newState) {
        case COUNTDOWN: {
            countdownEndTime = vxGameTime::TimeAfterMs(game.time, vxSaturatingInt::Mul(1000, g_countDown.GetInteger()));
            byte buffer[MAX_GAME_MESSAGE_SIZE];
            vxBitMsg msg;
            msg.Init(buffer, sizeof(buffer));
            msg.WriteByte(GAMEMSG_WARMUP_TIME);
            msg.WriteLong(countdownEndTime);
            game.ServerSendReliableMessage(-1, msg);
            break;
        }
        case GAMEON: EnterGameOn(); break;
        case SUDDENDEATH:
            PrintMessageEvent(-1, MSG_SUDDENDEATH, 0, 0);
            PlayGlobalSound(-1, SND_SUDDENDEATH);
            break;
        case GAMEREVIEW:
            // Drops any planned change. A match broken off during the countdown still has GAMEON
            // planned, which would otherwise start the game out of the review.
            nextState = INACTIVE;
            for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
                if (vxPlayer* player = ClientPlayer(i)) {
                    // A forced ready counts for one match only; kept, it would carry over into the
                    // next warmup.
                    player->forcedReady = false;
                    player->SetSpectating(true);
                }
            }
            UpdateWinsLosses(winner);
            break;
        default: break;
    }
    state = newState;
}

// Restarts the map before it touches scores or spectators, then sets up each player for the match.
void vxMultiplayerGame::EnterGameOn() {
    vxGameLocal& game = *gameLocal;
    game.RestartCurrentMap();
    byte buffer[MAX_GAME_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteByte(GAMEMSG_RESTART);
    msg.WriteBits(0, 1);
    game.ServerSendReliableMessage(-1, msg);

    PlayGlobalSound(-1, SND_FIGHT);
    matchStartTime = game.time;
    // A match won by frags leaves its hold time set, and the next one would take that for a hold
    // already running.
    fragLimitTimeout = 0;
    const bool tourney = game.gameType == GAME_TOURNEY;
    // In last man the score starts at the frag limit, so with a limit of 10 each player begins at
    // 10; the other game types begin at 0.
    const int startFrags = game.gameType == GAME_LASTMAN ? game.serverInfo.GetInt("si_fragLimit") : 0;
    for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
        vxPlayer* player = ClientPlayer(i);
        if (!player) {
            continue;
        }
        player->isLeader = false;
        if (tourney && i != tourneyPlayers[0] && i != tourneyPlayers[1]) {
            // Waiting a match moves a player up the line.
            player->SetSpectating(true);
            player->tourneyRank++;
        } else {
            clients[i].frags = startFrags;
            clients[i].teamFrags = startFrags;
            if (!player->wantSpectate) {
                player->SetSpectating(false);
                if (tourney) {
                    // Having got a match, the player goes back to the start of the line.
                    player->tourneyRank = 0;
                }
            }
        }
        // Read after the spectator changes above, so that it reflects who takes part in this
        // match.
        player->lastManPresent = CanPlay(player);
    }
    ui_ready.SetString("Not Ready");
    userInfoChangeTime[USERINFO_READY] = 0;
    matchFragLimit = game.serverInfo.GetInt("si_fragLimit");
}

void vxMultiplayerGame::MapRestart() {
    vxGameLocal& game = *gameLocal;
    if (state != WARMUP) {
        NewState(WARMUP);
        // Cancels a change planned by the state that was left, or it would still take place during
        // the warmup.
        nextState = INACTIVE;
        nextStateTime = 0;
    }
    // Teams are balanced only when the game has just become a team game. A restart within the same
    // type leaves them alone, which is why the type is stored at the end.
    if (g_balanceTDM.GetBool() && game.gameType == GAME_TDM && previousGameType != GAME_TDM) {
        for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
            vxPlayer* player = ClientPlayer(i);
            if (player && player->BalanceTeam()) {
                char command[32];
                vxStr::snPrintf(command, sizeof(command), "updateUI %d\n", i);
                game.ExecuteCommandText(command);
            }
        }
    }
    previousGameType = game.gameType;
}

// Reacts when a player leaves or turns spectator. In a tourney's warmup it only empties the slots
// concerned; once the countdown has begun, a missing player in either slot ends the match, as does
// having too few players in the other game types. These reviews have no winner.
void vxMultiplayerGame::CheckAbortGame() {
    const vxGameLocal& game = *gameLocal;
    if (game.gameType == GAME_TOURNEY && state == WARMUP) {
        for (int& slot : tourneyPlayers) {
            const vxPlayer* player = ClientPlayer(slot);
            if (slot >= 0 && (!player || player->spectating)) {
                slot = -1;
            }
        }
        return;
    }
    if (state != COUNTDOWN && state != GAMEON && state != SUDDENDEATH) {
        return;
    }
    if (game.gameType == GAME_TOURNEY) {
        for (int slot : tourneyPlayers) {
            const vxPlayer* player = ClientPlayer(slot);
            if (!player || player->spectating) {
                NewState(GAMEREVIEW);
                return;
            }
        }
        return;
    }
    if (!EnoughClientsToPlay()) {
        NewState(GAMEREVIEW);
    }
}

void vxMultiplayerGame::DisconnectClient(int clientNum) {
    // The number may later go to another client, who must not be taken for the last winner.
    if (lastWinner == clientNum) {
        lastWinner = -1;
    }
    UpdatePlayerRanks();
    CheckAbortGame();
}

void vxMultiplayerGame::RegisterCommands() {
    if (cmdSystem) {
        cmdSystem->AddCommand("clientMessageMode", MessageMode_f, CMDF_GAME, "ingame gui message mode");
    }
    RegisterChatCommands();
    RegisterTeamCommands();
}
