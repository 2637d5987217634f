// Scores, ranks, the leader, wins, global sounds, the tourney line, respawns and Last Man lives.
#include <cstring>

#include "core/lib/BitMsg.h"
#include "core/lib/LangDict.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/mp/MultiplayerGame.h"
#include "game/network/GameMessages.h"
#include "game/player/Player.h"
#include "sound/SoundWorld.h"

namespace {

// Whether a beats b in the ranked list of Team DM (teamGame) or of the other types.
bool RankBeats(const vxMultiplayerClientState* clients, bool teamGame, const vxPlayer* a, const vxPlayer* b) {
    const vxMultiplayerClientState& sa = clients[a->entityNumber];
    const vxMultiplayerClientState& sb = clients[b->entityNumber];
    // Within a team, and outside Team DM, a player's own frags decide. Between teams the team
    // score goes first and the lower team number breaks a tie, which keeps team-mates together:
    // with both teams on 10, a team 0 player with 1 frag stands before a team 1 player with 9.
    if (!teamGame || a->team == b->team) {
        return sa.frags > sb.frags;
    }
    if (sa.teamFrags != sb.teamFrags) {
        return sa.teamFrags > sb.teamFrags;
    }
    return a->team < b->team;
}

const char* LanguageString(const char* key) {
    const vxLangDict* strings = common ? common->GetLanguageDict() : nullptr;
    // Without a language dictionary the key itself is returned, so callers still have text to
    // show.
    return strings ? strings->GetString(key) : key;
}

// The localized format with its one "%s" filled; the text is data, never a printf format.
void FillName(char* out, int size, const char* format, const char* name) {
    const vxStr text(format);
    const int at = text.Find("%s");
    if (at < 0) {
        vxStr::Copynz(out, format, size);
        return;
    }
    vxStr filled;
    text.Left(at, filled);
    filled += name;
    // The 2 skips the "%s" itself: "%s joined" with the name Bob becomes "Bob joined". Only the
    // first "%s" is filled, and percent signs in the name stay plain characters.
    filled += format + at + 2;
    vxStr::Copynz(out, filled.c_str(), size);
}

}  // namespace

const char* vxMultiplayerGame::GlobalSoundFile(int event) {
    // The event number is the index, so the files must stand in the order of the SND_ values.
    static const char* const files[SND_COUNT] = {"sound/feedback/voc_youwin.wav",  "sound/feedback/voc_youlose.wav",
                                                 "sound/feedback/fight.wav",       "sound/feedback/vote_now.wav",
                                                 "sound/feedback/vote_passed.wav", "sound/feedback/vote_failed.wav",
                                                 "sound/feedback/three.wav",       "sound/feedback/two.wav",
                                                 "sound/feedback/one.wav",         "sound/feedback/sudden_death.wav"};
    return event >= 0 && event < SND_COUNT ? files[event] : nullptr;
}

void vxMultiplayerGame::PlayerDeath(vxPlayer* dead, vxPlayer* killer, bool telefrag) {
    const vxGameLocal& game = *gameLocal;
    if (!dead || dead->entityNumber < 0 || dead->entityNumber >= MP_MAX_CLIENTS) {
        return;
    }
    const int deadNum = dead->entityNumber;
    // With no killer, or one whose number is no client slot, the dead player loses a frag of their
    // own in every game type, and the code below can rely on two valid slots.
    if (!killer || killer->entityNumber < 0 || killer->entityNumber >= MP_MAX_CLIENTS) {
        PrintMessageEvent(-1, MSG_DIED, deadNum, 0);
        clients[deadNum].frags--;
        return;
    }
    const int killerNum = killer->entityNumber;
    const bool suicide = killer == dead;
    const bool teamKill = game.gameType == GAME_TDM && !suicide && killer->team == dead->team;
    // In Last Man frags are the lives left: a player with 3 goes to 2, however they died, and the
    // killer gains nothing.
    if (game.gameType == GAME_LASTMAN) {
        clients[deadNum].frags--;
    } else if (game.gameType == GAME_TDM) {
        // A suicide or a team kill takes a point from the killer and from the killer's team. On a
        // suicide killer and dead are the same player, so the killer's slot is the right one in
        // each case.
        TeamScore(killerNum, killer->team, suicide || teamKill ? -1 : 1);
    } else {
        clients[killerNum].frags += suicide ? -1 : 1;
    }
    if (suicide) {
        PrintMessageEvent(-1, MSG_SUICIDE, deadNum, 0);
    } else if (telefrag) {
        PrintMessageEvent(-1, MSG_TELEFRAGGED, deadNum, killerNum);
    } else {
        PrintMessageEvent(-1, teamKill ? MSG_KILLEDTEAM : MSG_KILLED, deadNum, killerNum);
    }
}

// The team score has no place of its own: each member's slot holds a copy, so a change must reach
// them all. With two members on 6, a delta of 1 makes both copies 7, while only clientNum's own
// frags rise. SwitchToTeam gives newcomers their copy.
void vxMultiplayerGame::TeamScore(int clientNum, int team, int delta) {
    if (clientNum < 0 || clientNum >= MP_MAX_CLIENTS) {
        return;
    }
    clients[clientNum].frags += delta;
    for (int i = 0; i < gameLocal->numClients && i < MP_MAX_CLIENTS; i++) {
        const vxPlayer* player = ClientPlayer(i);
        if (player && player->team == team) {
            clients[i].teamFrags += delta;
        }
    }
}

// Builds the list by insertion in a local array and copies it to rankedPlayers at the end. Each
// client slot is looked at once, so the array can't overflow.
void vxMultiplayerGame::UpdatePlayerRanks() {
    const vxGameLocal& game = *gameLocal;
    const bool tourney = game.gameType == GAME_TOURNEY;
    const bool lastMan = game.gameType == GAME_LASTMAN;
    const bool teamGame = game.gameType == GAME_TDM;
    const int slots = game.numClients < MP_MAX_CLIENTS ? game.numClients : MP_MAX_CLIENTS;
    struct Entry {
        int frags;
        vxPlayer* player;
    } ranked[MP_MAX_CLIENTS];
    int count = 0;
    for (int i = 0; i < slots; i++) {
        vxPlayer* player = ClientPlayer(i);
        if (!player || player->wantSpectate || !clients[i].inGame) {
            continue;
        }
        if (tourney && i != tourneyPlayers[0] && i != tourneyPlayers[1]) {
            continue;
        }
        const int frags = clients[i].frags;
        // A player who is out holds this mark in place of a score, so it must not be ranked as
        // one.
        if (lastMan && frags == LASTMAN_NO_LIVES) {
            continue;
        }
        // Before the first entry it beats, so equal entries keep client order. Outside Team DM
        // the list stays ordered by frags and the place is found by halving.
        int at = 0;
        if (teamGame) {
            // The list is ordered by team score first, so the frags compared by the halving below
            // can't find the place here.
            while (at < count && !RankBeats(clients, true, player, ranked[at].player)) {
                at++;
            }
        } else {
            int high = count;
            while (at < high) {
                const int middle = (at + high) / 2;
                // Equal frags move the search to the right, which puts a newcomer behind its
                // equals. With 9, 7, 7, 3 in the list and a new 7, middle 2 moves at to 3, middle
                // 3 moves high to 3, and the new entry goes to place 3.
                if (ranked[middle].frags >= frags) {
                    at = middle + 1;
                } else {
                    high = middle;
                }
            }
        }
        // Moved from the end backwards, so no entry is overwritten before it has been copied.
        for (int j = count; j > at; j--) {
            ranked[j] = ranked[j - 1];
        }
        ranked[at].frags = frags;
        ranked[at].player = player;
        count++;
    }
    for (int i = 0; i < count; i++) {
        rankedPlayers[i] = ranked[i].player;
    }
    // Entries of rankedPlayers from here on are not cleared and may hold old pointers; readers
    // must stop at rankCount.
    rankCount = count;
}

// The first pass clears the leader flags and finds the best score, the second flags those who have
// it. The flags are a lasting side effect: CheckRespawns uses isLeader to decide who plays on in
// sudden death.
vxPlayer* vxMultiplayerGame::FragLeader() {
    const vxGameLocal& game = *gameLocal;
    const bool teamGame = game.gameType == GAME_TDM;
    const bool tourney = game.gameType == GAME_TOURNEY;
    bool candidate[MP_MAX_CLIENTS] = {};
    int best = LEADER_SCORE_FLOOR;
    const int count = game.numClients < MP_MAX_CLIENTS ? game.numClients : MP_MAX_CLIENTS;
    for (int i = 0; i < count; i++) {
        vxPlayer* player = ClientPlayer(i);
        if (!player) {
            continue;
        }
        player->isLeader = false;
        if (!CanPlay(player) || player->lastManOver) {
            continue;
        }
        if (tourney && i != tourneyPlayers[0] && i != tourneyPlayers[1]) {
            continue;
        }
        candidate[i] = true;
        const int score = teamGame ? clients[i].teamFrags : clients[i].frags;
        if (score > best) {
            best = score;
        }
    }
    vxPlayer* leader = nullptr;
    int flagged = 0;
    bool teamLeads[2] = {false, false};
    for (int i = 0; i < count; i++) {
        vxPlayer* player = ClientPlayer(i);
        // A spectating candidate has counted towards the best score but can't be flagged. With 10
        // for such a player and 8 for the others, nobody is flagged and there is no leader.
        if (!candidate[i] || player->spectating) {
            continue;
        }
        const int score = teamGame ? clients[i].teamFrags : clients[i].frags;
        if (score != best) {
            continue;
        }
        player->isLeader = true;
        flagged++;
        leader = player;
        if (player->team == 0 || player->team == 1) {
            teamLeads[player->team] = true;
        }
    }
    if (teamGame) {
        // Team-mates share one score, so several flags are normal here; what counts is that only
        // one team has them. The player returned is its flagged member with the highest client
        // number and stands for the team.
        return teamLeads[0] != teamLeads[1] ? leader : nullptr;
    }
    // On a tie the result is null, yet all the tied players keep isLeader.
    return flagged == 1 ? leader : nullptr;
}

vxPlayer* vxMultiplayerGame::FragLimitHit() {
    const vxGameLocal& game = *gameLocal;
    int limit = game.serverInfo.GetInt("si_fragLimit");
    // An unset, zero or negative limit doesn't mean endless play; the default takes its place.
    if (limit <= 0) {
        limit = DEFAULT_FRAG_LIMIT;
    }
    vxPlayer* leader = FragLeader();
    // A tie has no leader, so it can't end the match even past the limit: with a limit of 20 and
    // two players on 21, play goes on until one is ahead.
    if (!leader) {
        return nullptr;
    }
    // Here the limit isn't compared with a score: the leader wins once no other player who can
    // play has a life left.
    if (game.gameType == GAME_LASTMAN) {
        for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
            const vxPlayer* player = ClientPlayer(i);
            if (player && player != leader && CanPlay(player) && clients[i].frags > 0) {
                return nullptr;
            }
        }
        return leader;
    }
    const vxMultiplayerClientState& slot = clients[leader->entityNumber];
    const int score = game.gameType == GAME_TDM ? slot.teamFrags : slot.frags;
    return score >= limit ? leader : nullptr;
}

bool vxMultiplayerGame::TimeLimitHit() const {
    const vxGameLocal& game = *gameLocal;
    // A match begun late in the game clock ends past the int range.
    const long long minutes = game.serverInfo.GetInt("si_timeLimit");
    // Zero means no time limit. The minutes are long long, so the sum is worked out in that type
    // too: a start at 30000 and a limit of 10 end the match from 630000 on.
    return minutes != 0 && game.time >= matchStartTime + minutes * 60000;
}

void vxMultiplayerGame::UpdateWinsLosses(vxPlayer* winner) {
    const vxGameLocal& game = *gameLocal;
    if (!winner) {
        // With no winner, CycleTourneyPlayers must not keep a player from an earlier match.
        lastWinner = -1;
        return;
    }
    for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
        const vxPlayer* player = ClientPlayer(i);
        if (!player) {
            continue;
        }
        bool won = player == winner;
        bool lost = !won;
        if (game.gameType == GAME_TDM) {
            won = won || player->team == winner->team;
            lost = !won;
        } else if (game.gameType == GAME_TOURNEY) {
            // Players waiting in the tourney line neither won nor lost, so they hear nothing.
            lost = !won && (i == tourneyPlayers[0] || i == tourneyPlayers[1]);
        } else {
            lost = !won && !player->wantSpectate;
        }
        if (won) {
            clients[i].wins++;
            PlayGlobalSound(i, SND_YOUWIN);
        } else if (lost) {
            PlayGlobalSound(i, SND_YOULOSE);
        }
    }
    lastWinner = winner->entityNumber;
}

// A target of -1 means everyone. The sound is played here if it is meant for this machine's
// client, and a server also sends it on, as its own client gets nothing over the network.
void vxMultiplayerGame::PlayGlobalSound(int to, int event, const char* shader) {
    vxGameLocal& game = *gameLocal;
    if (to == -1 || to == game.localClientNum) {
        // A given shader goes before the event's file. GLOBAL_SOUND_SHADER without a shader names
        // no sound and ends in the warning.
        const char* name = shader ? shader : event == GLOBAL_SOUND_SHADER ? nullptr : GlobalSoundFile(event);
        if (!name) {
            game.PrintWarning("unknown global sound event %d", event);
        } else if (gameSoundWorld) {
            gameSoundWorld->PlayLocalShader(name, 0);
        }
    }
    if (!game.isClient) {
        SendGlobalSound(to, event, shader);
    }
}

void vxMultiplayerGame::SendGlobalSound(int to, int event, const char* shader) {
    vxGameLocal& game = *gameLocal;
    byte buffer[MAX_GAME_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    if (shader) {
        const vxDecl* decl = declManager ? declManager->FindType(DECL_SOUND, shader, false) : nullptr;
        // A shader with no declaration has no index to send, so the message is dropped.
        if (!decl) {
            return;
        }
        msg.WriteByte(GAMEMSG_SOUND_SHADER);
        // Declaration indexes belong to one machine, so the number is translated for the receiver
        // first.
        msg.WriteLong(game.ServerRemapDecl(to, DECL_SOUND, decl->Index()));
    } else {
        msg.WriteByte(GAMEMSG_SOUND_EVENT);
        msg.WriteByte(event);
    }
    game.ServerSendReliableMessage(to, msg);
}

// Fills only slots that hold -1, so callers clear those they want chosen again. The highest
// tourneyRank wins, then the earliest spawn: of two players with rank 1, spawned at 5000 and 8000,
// the first is taken. If the times are equal too, the higher client number gets the slot.
void vxMultiplayerGame::FillTourneySlots() {
    const vxGameLocal& game = *gameLocal;
    for (int& slot : tourneyPlayers) {
        if (slot != -1) {
            continue;
        }
        const vxPlayer* choice = nullptr;
        for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
            const vxPlayer* player = ClientPlayer(i);
            // Both slots are tested on each round; the first choice is already stored when the
            // second is made, so one player can't get both.
            if (!player || i == tourneyPlayers[0] || i == tourneyPlayers[1] || player->wantSpectate) {
                continue;
            }
            if (!choice || player->tourneyRank > choice->tourneyRank ||
                (player->tourneyRank == choice->tourneyRank && player->spawnedTime <= choice->spawnedTime)) {
                choice = player;
            }
        }
        slot = choice ? choice->entityNumber : -1;
    }
}

void vxMultiplayerGame::CycleTourneyPlayers() {
    const vxGameLocal& game = *gameLocal;
    tourneyPlayers[0] = tourneyPlayers[1] = -1;
    // The last winner stays in the match, but may have left since, so the player is looked up
    // again.
    if (lastWinner != -1 && ClientPlayer(lastWinner)) {
        tourneyPlayers[0] = lastWinner;
    }
    FillTourneySlots();
    for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
        if (vxPlayer* player = ClientPlayer(i)) {
            // Must follow the choice of both slots: the two match players are put into play and
            // everyone else becomes a spectator.
            player->SetSpectating(i != tourneyPlayers[0] && i != tourneyPlayers[1]);
        }
    }
    UpdateTourneyLine();
}

void vxMultiplayerGame::UpdateTourneyLine() {
    vxGameLocal& game = *gameLocal;
    const int count = game.numClients < MP_MAX_CLIENTS ? game.numClients : MP_MAX_CLIENTS;
    int previousRank = 0;
    for (int place = 1; place <= count; place++) {
        vxPlayer* pick = nullptr;
        for (int i = 0; i < count; i++) {
            vxPlayer* player = ClientPlayer(i);
            if (!player || i == tourneyPlayers[0] || i == tourneyPlayers[1] || player->wantSpectate) {
                continue;
            }
            if (place > 1 && player->tourneyRank >= previousRank) {
                continue;
            }
            if (!pick || player->tourneyRank > pick->tourneyRank) {
                pick = player;
            }
        }
        if (!pick) {
            break;
        }
        previousRank = pick->tourneyRank;
        byte buffer[16];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.WriteByte(GAMEMSG_TOURNEY_LINE);
        // Places count from 1 for the first in line. The two match players are skipped and get no
        // message.
        msg.WriteByte(place);
        game.ServerSendReliableMessage(pick->entityNumber, msg);
        // The network carries nothing to the server's own client.
        if (pick->entityNumber == game.localClientNum) {
            pick->tourneyLine = place;
        }
    }
}

void vxMultiplayerGame::UpdateTourneyLineInTourney() {
    if (gameLocal->gameType == GAME_TOURNEY) {
        UpdateTourneyLine();
    }
}

void vxMultiplayerGame::PrintTourneyRanks() {
    vxGameLocal& game = *gameLocal;
    for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
        if (const vxPlayer* player = ClientPlayer(i)) {
            game.Print("client %d: rank %d\n", i, player->tourneyRank);
        }
    }
}

// Looks at what the player wants, not at player->spectating, so one who is put aside until the
// next respawn still counts as playing. The player must not be null.
bool vxMultiplayerGame::CanPlay(const vxPlayer* player) const {
    const int num = player->entityNumber;
    return !player->wantSpectate && num >= 0 && num < MP_MAX_CLIENTS && clients[num].inGame;
}

bool vxMultiplayerGame::WantRespawn(const vxPlayer* player) const { return player->forceRespawn && CanPlay(player); }

bool vxMultiplayerGame::LastManPlayerLeft() const {
    for (int i = 0; i < gameLocal->numClients && i < MP_MAX_CLIENTS; i++) {
        const vxPlayer* player = ClientPlayer(i);
        if (player && CanPlay(player) && !player->lastManOver) {
            return true;
        }
    }
    return false;
}

void vxMultiplayerGame::RespawnLastMan(vxPlayer* player) {
    const int num = player->entityNumber;
    const bool inPlay = state == WARMUP || state == COUNTDOWN;
    if (inPlay) {
        player->SetSpectating(false);
        return;
    }
    if (state != GAMEON && state != SUDDENDEATH) {
        return;
    }
    // During the match a life left is enough. In sudden death lives no longer help, and only those
    // marked by MarkLastManPlayAgain come back.
    if (player->lastManPresent && ((state == GAMEON && clients[num].frags > 0) || player->lastManPlayAgain)) {
        player->SetSpectating(false);
        return;
    }
    // While the frag limit timeout runs, no one is put out, and a player who is out already isn't
    // handled twice.
    if (fragLimitTimeout != 0 || player->lastManOver) {
        return;
    }
    gameLocal->DeveloperPrint("client %d has lost all last man lives\n", num);
    // Kept because the next lines overwrite the lives with the mark, and the player may have to
    // get them back.
    const int livesLeft = clients[num].frags;
    player->lastManOver = true;
    clients[num].frags = LASTMAN_NO_LIVES;
    player->SetSpectating(true);
    // The player has to be marked out before this test, or they would be counted as the one still
    // left.
    if (!LastManPlayerLeft()) {
        // Everyone else is out already: this one stays in, so the match has a winner.
        player->lastManOver = false;
        clients[num].frags = livesLeft;
        player->SetSpectating(false);
    }
}

// The spectator passed in is treated as if it had asked to respawn, whatever its forceRespawn and
// CanPlay say; null matches nobody. The rest are handled by their own wishes and the rules of the
// game type.
void vxMultiplayerGame::CheckRespawns(vxPlayer* spectator) {
    const vxGameLocal& game = *gameLocal;
    const bool playing = state == WARMUP || state == COUNTDOWN || state == GAMEON;
    for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
        vxPlayer* player = ClientPlayer(i);
        if (!player) {
            continue;
        }
        if (WantRespawn(player) || player == spectator) {
            // Last Man has its own sudden death rules in RespawnLastMan, so it passes on to the
            // last branch.
            if (state == SUDDENDEATH && game.gameType != GAME_LASTMAN) {
                if (fragLimitTimeout != 0) {
                    continue;
                }
                // Depends on the flags of the last FragLeader call: tied leaders play on and the
                // others are made spectators. In Team DM both teams keep all their players.
                if (game.gameType == GAME_TDM || player->isLeader) {
                    player->SetSpectating(false);
                } else {
                    player->SetSpectating(true);
                    CheckAbortGame();
                }
            } else if (game.gameType == GAME_DM || game.gameType == GAME_TDM) {
                if (playing) {
                    player->SetSpectating(false);
                }
            } else if (game.gameType == GAME_TOURNEY) {
                const bool matchPlayer = i == tourneyPlayers[0] || i == tourneyPlayers[1];
                if (matchPlayer && playing) {
                    player->SetSpectating(false);
                } else if (!matchPlayer && state == WARMUP) {
                    // Being here doesn't give this player the slot: another one waiting may rank
                    // higher, so the slots are compared again before this one enters play.
                    FillTourneySlots();
                    if (i == tourneyPlayers[0] || i == tourneyPlayers[1]) {
                        player->SetSpectating(false);
                    }
                }
            } else if (game.gameType == GAME_LASTMAN) {
                RespawnLastMan(player);
            }
        } else if (player->wantSpectate && !player->spectating) {
            clients[i].frags = 0;
            player->SetSpectating(true);
            UpdateTourneyLineInTourney();
            CheckAbortGame();
        }
    }
}

// Marks those still in, so that RespawnLastMan lets them return in sudden death without counting
// lives.
void vxMultiplayerGame::MarkLastManPlayAgain() {
    for (int i = 0; i < gameLocal->numClients && i < MP_MAX_CLIENTS; i++) {
        vxPlayer* player = ClientPlayer(i);
        if (player && CanPlay(player) && !player->lastManOver) {
            player->lastManPlayAgain = true;
        }
    }
}

void vxMultiplayerGame::MarkLastManPlayAgainInLastMan() {
    if (gameLocal->gameType == GAME_LASTMAN) {
        MarkLastManPlayAgain();
    }
}

void vxMultiplayerGame::SpawnPlayer(int clientNum) {
    vxGameLocal& game = *gameLocal;
    if (clientNum < 0 || clientNum >= MP_MAX_CLIENTS) {
        return;
    }
    // The clearing below also wipes inGame, so a server saves it and puts it back. A client leaves
    // it false until a snapshot brings the server's value.
    const bool inGame = clients[clientNum].inGame;
    memset(&clients[clientNum], 0, sizeof(clients[clientNum]));
    if (game.isClient) {
        return;
    }
    clients[clientNum].inGame = inGame;
    vxPlayer* player = ClientPlayer(clientNum);
    if (!player) {
        return;
    }
    player->spawnedTime = game.time;
    if (game.gameType == GAME_TDM) {
        // The old team -1 marks a first join: SwitchToTeam then sets the team score and returns
        // before it would kill the player. It must follow the clearing above, which would wipe
        // that score.
        SwitchToTeam(clientNum, -1, player->team);
    }
    // One who joins a running tourney match gets rank 1 and so goes before players with rank 0
    // when FillTourneySlots chooses.
    player->tourneyRank = game.gameType == GAME_TOURNEY && state == GAMEON ? 1 : 0;
}

void vxMultiplayerGame::EnterGame(int clientNum) {
    vxGameLocal& game = *gameLocal;
    // A client already in the game is turned away here, so the join line isn't repeated.
    if (clientNum < 0 || clientNum >= MP_MAX_CLIENTS || clients[clientNum].inGame) {
        return;
    }
    clients[clientNum].inGame = true;
    if (!game.isMultiplayer) {
        return;
    }
    char text[MAX_CHAT_TEXT];
    FillName(text, sizeof(text), LanguageString("#str_07177"), game.clientUserInfo[clientNum].GetString("ui_name"));
    game.SendChatLine(-1, LanguageString("#str_02047"), text);
}
