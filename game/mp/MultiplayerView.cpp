// What a match client sees: the followed player's view with the HUD's match keys, the chat, the
// spectator texts, the scoreboard and the open menu.
#include <algorithm>
#include <cstdio>

#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/mp/MultiplayerGame.h"
#include "game/player/Player.h"
#include "ui/UserInterface.h"

namespace {

// Builds one frame for a client and pushes its data into the guis as named string, int and float
// keys. Draw is the entry point: it chooses whose view to show, refreshes the ranks, fills the
// HUD, draws the view, and then shows either the open menu or the spectator texts, chat and
// scoreboard. HUD and scoreboard both read rankedPlayers and rankCount, so the ranks must be
// refreshed before either is written. Gui rows count from 1 while the arrays behind them count
// from 0. Keys keep their last value, so unused rows and columns are written blank on purpose.
const int HUD_RANK_ROWS = 5;
const int SCOREBOARD_MIN_ROWS = 4;
const int GUI_ROWS = 32;
// Also sizes the number texts of SetRowNumber, so it bounds both keys and short values.
const int KEY_SIZE = 32;
// Room for any minute count the 64-bit sum gives.
const int TIMER_SIZE = 32;
// Shared by the spectator lines, the vote line and the scoreboard's info lines; longer text is cut
// off.
const int MAX_SPECTATE_TEXT = 256;

// Row keys are formed into a fixed buffer: the scoreboard is written every frame.
const char* RowKey(char* key, const char* format, int row) {
    // The format must take exactly one int. The longest in use, "player%i_tdm_tscore", has 17
    // fixed characters, so even an 11-character int fits. The returned pointer is the caller's own
    // buffer and lives only as long as that does.
    snprintf(key, KEY_SIZE, format, row);
    return key;
}

void SetRowString(vxUserInterface* gui, const char* format, int row, const char* value) {
    char key[KEY_SIZE];
    gui->SetStateString(RowKey(key, format, row), value);
}

void SetRowInt(vxUserInterface* gui, const char* format, int row, int value) {
    char key[KEY_SIZE];
    gui->SetStateInt(RowKey(key, format, row), value);
}

// The key's colour index starts at 1 and the vector's at 0: for row 2, color[0] goes to
// "rank2_color1" and color[2] to "rank2_color3".
void SetRowColor(vxUserInterface* gui, int row, const vxVec3& color) {
    for (int c = 1; c <= 3; c++) {
        char key[KEY_SIZE];
        snprintf(key, sizeof(key), "rank%i_color%i", row, c);
        gui->SetStateFloat(key, color[c - 1]);
    }
}

// The number is stored as a string, so the same key can be blanked with "" on an empty row, and
// numberFormat can add text: "/ %i" with 7 gives "/ 7".
void SetRowNumber(vxUserInterface* gui, const char* format, int row, const char* numberFormat, int value) {
    char text[KEY_SIZE];
    snprintf(text, sizeof(text), numberFormat, value);
    SetRowString(gui, format, row, text);
}

int Clamp(int value, int low, int high) { return std::min(std::max(value, low), high); }

}  // namespace

// Gives an empty string when no vote runs, so callers can set the key unconditionally. The size
// must be at least 1, because the terminator is written without a check. The tallies are floats
// and are cast for display: 3.0 and 1.0 read "(y: 3 n: 1)".
void vxMultiplayerGame::VoteLine(char* out, int size) const {
    if (voteKind == VOTE_NONE) {
        out[0] = '\0';
        return;
    }
    snprintf(out, size, "%s (y: %d n: %d)", voteText.c_str(), static_cast<int>(yesVotes), static_cast<int>(noVotes));
}

// Returns false, with nothing drawn, when the client has no player or the one he follows has none;
// otherwise true. The guis may be missing and are tested before use.
bool vxMultiplayerGame::Draw(int clientNum) {
    vxGameLocal& game = *gameLocal;
    for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
        vxPlayer* other = ClientPlayer(i);
        if (other && other->HeadIconStatus() == 0) {
            other->HideHeadIcon();
        }
    }
    vxPlayer* player = ClientPlayer(clientNum);
    if (!player) {
        return false;
    }
    vxPlayer* viewed = player;
    // A spectator whose spectatedClient is his own number follows nobody and keeps his own view.
    if (player->spectating && player->spectatedClient != clientNum) {
        viewed = ClientPlayer(player->spectatedClient);
        if (!viewed) {
            return false;
        }
    }
    UpdatePlayerRanks();
    // The values come from the followed player but go into the client's own HUD, which is then
    // drawn over the followed player's view.
    UpdateHud(viewed, player->hud);
    viewed->screenView.DrawView(player->hud);

    // An open menu takes the place of the spectator texts and the scoreboard. Returning early also
    // leaves scoreboardUp untouched, so the scoreboard's state is only settled again once the menu
    // is closed.
    if (currentMenu) {
        if (mainGui) {
            mainGui->SetStateString("spectext", Localized(player->wantSpectate ? "#str_04249" : "#str_04250"));
        }
        DrawChat();
        // Value 1 stands for mainGui, whose state is refreshed just before drawing; any other
        // non-zero value draws messageModeGui.
        if (currentMenu == 1 && mainGui) {
            SetMenuState();
            mainGui->Redraw(game.time);
        } else if (messageModeGui) {
            messageModeGui->Redraw(game.time);
        }
        return true;
    }
    if (player->spectating && spectateGui) {
        UpdateSpectateGui(player);
        spectateGui->Redraw(game.time);
    }
    DrawChat();
    UpdateScoreboardVisibility(player);
    return true;
}

// Fills two text lines by case: a player waiting in Tourney or Last Man gets his waiting text
// first and the followed name second, while a pure spectator has only one line. Needs a non-null
// spectateGui, which Draw checks.
void vxMultiplayerGame::UpdateSpectateGui(const vxPlayer* player) {
    vxGameLocal& game = *gameLocal;
    const int own = player->entityNumber;
    const int followed = player->spectatedClient;
    const bool followsOther = followed != own;
    // spectatedClient indexes the user information, so a number outside the client range yields an
    // empty name instead of an array access.
    const char* name =
        followed >= 0 && followed < MP_MAX_CLIENTS ? game.clientUserInfo[followed].GetString("ui_name") : "";
    char text0[MAX_SPECTATE_TEXT] = "";
    char text1[MAX_SPECTATE_TEXT] = "";
    if (game.gameType == GAME_TOURNEY && !player->wantSpectate) {
        char line[MAX_SPECTATE_TEXT];
        char place[16];
        snprintf(place, sizeof(place), "%d", player->tourneyLine);
        // The first three places in line have texts of their own. Any other value is written into
        // a common text, so tourneyLine 5 passes "5" to "#str_07006".
        switch (player->tourneyLine) {
            case 0: vxStr::Copynz(line, Localized("#str_07003"), sizeof(line)); break;
            case 1: vxStr::Copynz(line, Localized("#str_07004"), sizeof(line)); break;
            case 2: vxStr::Copynz(line, Localized("#str_07005"), sizeof(line)); break;
            default: FillLocalized(line, sizeof(line), "#str_07006", place); break;
        }
        snprintf(text0, sizeof(text0), "%s%s", Localized("#str_04246"), line);
        if (followsOther) {
            FillLocalized(text1, sizeof(text1), "#str_07008", name);
        }
    } else if (game.gameType == GAME_LASTMAN && !player->wantSpectate) {
        vxStr::Copynz(text0, Localized("#str_07007"), sizeof(text0));
        if (followsOther) {
            FillLocalized(text1, sizeof(text1), "#str_07008", name);
        }
    } else if (!followsOther) {
        vxStr::Copynz(text0, Localized("#str_04246"), sizeof(text0));
    } else {
        FillLocalized(text0, sizeof(text0), "#str_07008", name);
    }
    // Both keys are written every time, so a name left from following someone disappears when
    // text1 is empty.
    spectateGui->SetStateString("spectatetext0", text0);
    spectateGui->SetStateString("spectatetext1", text1);
    char vote[MAX_SPECTATE_TEXT];
    VoteLine(vote, sizeof(vote));
    spectateGui->SetStateString("vote", vote);
}

// Reads the match from viewed's side and writes to the given HUD, which may belong to another
// player. A null HUD is skipped.
void vxMultiplayerGame::UpdateHud(const vxPlayer* viewed, vxUserInterface* hud) {
    vxGameLocal& game = *gameLocal;
    if (!hud) {
        return;
    }
    hud->SetStateBool("warmup", state == WARMUP);
    if (state == WARMUP) {
        hud->SetStateString("warmuptext",
                            Localized(viewed->ready || viewed->forcedReady ? "#str_04251" : "#str_07002"));
        hud->SetStateString("timer", Localized("#str_04251"));
    } else if (state == SUDDENDEATH) {
        hud->SetStateString("timer", Localized("#str_04252"));
    } else {
        hud->SetStateString("timer", GameTime());
    }
    char vote[MAX_SPECTATE_TEXT];
    VoteLine(vote, sizeof(vote));
    hud->SetStateString("vote", vote);
    // Cleared first because the viewed player may not be ranked; the loop below sets it again only
    // when it meets him.
    hud->SetStateInt("rank_self", 0);
    // Stays 1 in every state but GAMEON, which blanks all the rank rows, in sudden death too.
    int blankFrom = 1;
    if (state == GAMEON) {
        for (int n = 1; n <= rankCount; n++) {
            const vxPlayer* ranked = rankedPlayers[n - 1];
            const vxMultiplayerClientState& slot = clients[ranked->entityNumber];
            // Team DM shows the team's frags here; the other game types show the player's own.
            SetRowNumber(hud, "player%i_score", n, "%i", game.gameType == GAME_TDM ? slot.teamFrags : slot.frags);
            SetRowInt(hud, "rank%i", n, 1);
            SetRowColor(hud, n, ranked->colorBar);
            if (ranked == viewed) {
                hud->SetStateInt("rank_self", n);
            }
        }
        // With five or more ranked players no row is left to blank. With three, blankFrom becomes
        // 4 and rows 4 and 5 are cleared.
        if (rankCount > 4) {
            return;
        }
        blankFrom = rankCount + 1;
    }
    for (int row = blankFrom; row <= HUD_RANK_ROWS; row++) {
        SetRowString(hud, "player%i", row, "");
        SetRowString(hud, "player%i_score", row, "");
        SetRowInt(hud, "rank%i", row, 0);
    }
}

// The result points to one static buffer that the next call overwrites, so use or copy it at once.
const char* vxMultiplayerGame::GameTime() {
    static char buffer[TIMER_SIZE];
    vxGameLocal& game = *gameLocal;
    if (state == COUNTDOWN) {
        const int ms = countdownEndTime - game.realClientTime;
        if (ms <= 0) {
            snprintf(buffer, sizeof(buffer), "WMP --");
        } else {
            // Adding one keeps the last partial second from showing as 0: 2500 ms gives "WMP 3"
            // and 1 ms gives "WMP 1".
            snprintf(buffer, sizeof(buffer), "WMP %i", ms / 1000 + 1);
        }
        return buffer;
    }
    // A client's limit is the server's word and may be any int: the sums are taken in 64 bits.
    const long long limit = game.serverInfo.GetInt("si_timeLimit");
    const long long played = static_cast<long long>(game.time) - matchStartTime;
    // With a limit the clock counts down and stops at zero; with limit 0 it counts up. A limit of
    // 10 after 90500 ms leaves 509500 ms, shown as "8:29".
    const long long ms = std::max(limit ? limit * 60000 - played : played, 0LL);
    const long long seconds = ms / 1000;
    const int second = static_cast<int>(seconds % 60);
    // Tens and units are printed separately to keep the leading zero: 5 seconds gives "0:05".
    snprintf(buffer, sizeof(buffer), "%lld:%d%d", seconds / 60, second / 10, second % 10);
    return buffer;
}

// Activate is called only when the scoreboard opens or closes, with scoreboardUp in the client's
// slot remembering which. The contents are rewritten on every call while it is up.
void vxMultiplayerGame::UpdateScoreboardVisibility(vxPlayer* player) {
    vxGameLocal& game = *gameLocal;
    vxMultiplayerClientState& slot = clients[player->entityNumber];
    if (!scoreboardGui) {
        return;
    }
    // The review state shows the scoreboard whether or not the player opened it.
    if (player->scoreboardOpen || state == GAMEREVIEW) {
        if (!slot.scoreboardUp) {
            scoreboardGui->Activate(true, game.time);
            slot.scoreboardUp = true;
        }
        UpdateScoreboard(scoreboardGui, player);
    } else if (slot.scoreboardUp) {
        scoreboardGui->Activate(false, game.time);
        slot.scoreboardUp = false;
    }
}

// Writes a row for a client outside the ranking, or for anyone during warmup. The cases are tested
// in order: not yet in game, warming up, out of lives, and the rest as spectators. Only the middle
// two get the rank mark and a colour.
void vxMultiplayerGame::ScoreboardOtherRow(vxUserInterface* gui, int row, const vxPlayer* other, const vxPlayer* self) {
    const int num = other->entityNumber;
    const vxMultiplayerClientState& slot = clients[num];
    const char* name = gameLocal->clientUserInfo[num].GetString("ui_name");
    if (!slot.inGame) {
        SetRowString(gui, "player%i", row, Localized("#str_04244"));
        SetRowString(gui, "player%i_score", row, Localized("#str_04245"));
        SetRowInt(gui, "rank%i", row, 0);
    } else if (state == WARMUP && !other->spectating) {
        SetRowString(gui, "player%i", row, name);
        SetRowString(gui, "player%i_score", row,
                     Localized(other->ready || other->forcedReady ? "#str_04247" : "#str_04248"));
        SetRowInt(gui, "rank%i", row, 1);
        SetRowColor(gui, row, other->colorBar);
    } else if (gameLocal->gameType == GAME_LASTMAN && slot.frags == LASTMAN_NO_LIVES) {
        SetRowString(gui, "player%i", row, name);
        SetRowString(gui, "player%i_score", row, Localized("#str_06736"));
        SetRowInt(gui, "rank%i", row, 1);
        SetRowColor(gui, row, other->colorBar);
    } else {
        SetRowString(gui, "player%i", row, name);
        SetRowString(gui, "player%i_score", row, Localized("#str_04246"));
        SetRowInt(gui, "rank%i", row, 0);
    }
    // The row may have held a ranked player a frame earlier, so the columns that do not apply here
    // are blanked.
    SetRowString(gui, "player%i_tdm_tscore", row, "");
    SetRowString(gui, "player%i_tdm_score", row, "");
    SetRowString(gui, "player%i_wins", row, "");
    SetRowNumber(gui, "player%i_ping", row, "%i", slot.ping);
    if (other == self) {
        gui->SetStateInt("rank_self", row);
    }
}

// Fills rows from the top with ranked players, then the other clients, then blanks, using one
// running row counter. The gui must not be null, and it is redrawn at the end.
void vxMultiplayerGame::UpdateScoreboard(vxUserInterface* gui, const vxPlayer* player) {
    vxGameLocal& game = *gameLocal;
    const bool lastMan = game.gameType == GAME_LASTMAN;
    gui->SetStateString("scoretext", Localized(lastMan ? "#str_04242" : "#str_04243"));
    int row = 0;
    if (state != WARMUP) {
        for (int n = 0; n < rankCount; n++) {
            const vxPlayer* ranked = rankedPlayers[n];
            const vxMultiplayerClientState& slot = clients[ranked->entityNumber];
            row++;
            SetRowString(gui, "player%i", row, game.clientUserInfo[ranked->entityNumber].GetString("ui_name"));
            // Only the displayed number is clamped; the slot keeps its value.
            const int score = Clamp(slot.frags, MP_MIN_FRAGS, MP_MAX_FRAGS);
            // Team DM splits the score into own frags and "/ team" columns, the other types use
            // one. The unused columns are blanked so that text from another game type cannot
            // linger.
            if (game.gameType == GAME_TDM) {
                SetRowNumber(gui, "player%i_tdm_score", row, "%i", score);
                SetRowNumber(gui, "player%i_tdm_tscore", row, "/ %i",
                             Clamp(slot.teamFrags, MP_MIN_FRAGS, MP_MAX_FRAGS));
                SetRowString(gui, "player%i_score", row, "");
            } else {
                SetRowNumber(gui, "player%i_score", row, "%i", score);
                SetRowString(gui, "player%i_tdm_score", row, "");
                SetRowString(gui, "player%i_tdm_tscore", row, "");
            }
            SetRowNumber(gui, "player%i_wins", row, "%i", Clamp(slot.wins, 0, MP_MAX_WINS));
            SetRowNumber(gui, "player%i_ping", row, "%i", slot.ping);
            SetRowInt(gui, "rank%i", row, 1);
            SetRowColor(gui, row, ranked->colorBar);
            if (ranked == player) {
                gui->SetStateInt("rank_self", row);
            }
        }
    }
    // Warmup lists nobody as ranked, so two passes give the order: first those who play, then the
    // spectators.
    const int passes = state == WARMUP ? 2 : 1;
    for (int pass = 0; pass < passes; pass++) {
        for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
            const vxPlayer* other = ClientPlayer(i);
            if (!other) {
                continue;
            }
            if (state == WARMUP) {
                if (other->spectating != (pass == 1)) {
                    continue;
                }
            } else if (std::find(rankedPlayers, rankedPlayers + rankCount, other) != rankedPlayers + rankCount) {
                // Already has a row from the ranked loop above and would otherwise be listed
                // twice.
                continue;
            }
            ScoreboardOtherRow(gui, ++row, other, player);
        }
    }
    // Steps past the last used row first: after two rows it blanks 3 and 4, after four or more it
    // does nothing.
    for (row++; row <= SCOREBOARD_MIN_ROWS; row++) {
        SetRowString(gui, "player%i", row, "");
        SetRowString(gui, "player%i_score", row, "");
        SetRowString(gui, "player%i_tdm_tscore", row, "");
        SetRowString(gui, "player%i_tdm_score", row, "");
        SetRowString(gui, "player%i_wins", row, "");
        SetRowString(gui, "player%i_ping", row, "");
        SetRowInt(gui, "rank%i", row, 0);
    }
    char text[MAX_SPECTATE_TEXT];
    snprintf(text, sizeof(text), "%s: %s", Localized("#str_02376"), game.serverInfo.GetString("si_gameType"));
    gui->SetStateString("gameinfo", text);
    if (lastMan) {
        // While a match is running the lives come from matchFragLimit, not from the current server
        // setting.
        const int lives =
            state == GAMEON || state == SUDDENDEATH ? matchFragLimit : game.serverInfo.GetInt("si_fragLimit");
        snprintf(text, sizeof(text), "%s: %i", Localized("#str_04264"), lives);
    } else {
        snprintf(text, sizeof(text), "%s: %i", Localized("#str_01982"), game.serverInfo.GetInt("si_fragLimit"));
    }
    gui->SetStateString("livesinfo", text);
    const int timeLimit = game.serverInfo.GetInt("si_timeLimit");
    if (timeLimit >= 1) {
        snprintf(text, sizeof(text), "%s: %i", Localized("#str_01983"), timeLimit);
    } else {
        vxStr::Copynz(text, Localized("#str_07209"), sizeof(text));
    }
    gui->SetStateString("timeinfo", text);
    gui->Redraw(game.time);
}

// Blanks the row keys of the scoreboard and the HUDs and resets rank_self. Missing guis and
// players are skipped.
void vxMultiplayerGame::ClearGuis() {
    for (int row = 1; row <= GUI_ROWS; row++) {
        if (scoreboardGui) {
            SetRowString(scoreboardGui, "player%i", row, "");
            SetRowString(scoreboardGui, "player%i_score", row, "");
            SetRowString(scoreboardGui, "player%i_tdm_tscore", row, "");
            SetRowString(scoreboardGui, "player%i_tdm_score", row, "");
            SetRowString(scoreboardGui, "player%i_wins", row, "");
            SetRowString(scoreboardGui, "player%i_status", row, "");
            SetRowInt(scoreboardGui, "rank%i", row, 0);
            scoreboardGui->SetStateInt("rank_self", 0);
        }
        // The counter doubles as a client number one lower: row 1 goes with client 0.
        const vxPlayer* player = ClientPlayer(row - 1);
        if (player && player->hud) {
            SetRowString(player->hud, "player%i", row, "");
            SetRowString(player->hud, "player%i_score", row, "");
            SetRowString(player->hud, "player%i_ready", row, "");
            SetRowInt(player->hud, "rank%i", row, 0);
            player->hud->SetStateInt("rank_self", 0);
        }
    }
}
