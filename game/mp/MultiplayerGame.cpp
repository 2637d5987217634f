// The multiplayer record's construction and reset, the match states and the server frame.
#include "game/mp/MultiplayerGame.h"

#include <cstring>

#include "core/lib/BitMsg.h"
#include "ui/UserInterface.h"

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
    nextStateTime = 0;
    countdownEndTime = 0;
    matchStartTime = 0;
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

void vxMultiplayerGame::Reset() { Clear(); }

void vxMultiplayerGame::Run() {}

void vxMultiplayerGame::NewState(int newState, vxPlayer*) { state = newState; }

void vxMultiplayerGame::MapRestart() {}

void vxMultiplayerGame::CheckAbortGame() {}

void vxMultiplayerGame::DisconnectClient(int) {}

bool vxMultiplayerGame::AllPlayersReady() const { return false; }

bool vxMultiplayerGame::EnoughClientsToPlay() const { return false; }

const char* vxMultiplayerGame::StateName(int) { return nullptr; }

vxPlayer* vxMultiplayerGame::ClientPlayer(int) const { return nullptr; }

void vxMultiplayerGame::RegisterCommands() {
    RegisterChatCommands();
    RegisterTeamCommands();
}

void vxMultiplayerGame::ServerCallVote(int, const vxBitMsg& msg) {
    char argument[1024];
    msg.ReadByte();
    msg.ReadString(argument, sizeof(argument));
}
