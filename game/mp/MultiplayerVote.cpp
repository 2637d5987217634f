// Votes: a client calls one, the server checks its kind and argument and announces it, the
// players answer, and the server carries out a vote that passed.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lib/BitMsg.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/mp/MultiplayerGame.h"
#include "game/network/GameMessages.h"
#include "game/player/Player.h"
#include "sound/SoundWorld.h"

namespace {

// Carries a vote from the call to its effect. ClientCallVote sends the request, ServerCallVote
// reads it, CallVote checks it, and StartVote sets up the tallies before ServerStartVote announces
// it. CastVote collects answers, while CheckVote, which has to be called repeatedly, decides the
// result and runs ExecuteVote after a short delay. voteKind is the shared gate: VOTE_NONE means no
// vote is running, and anything else blocks a new one. ServerStartVote, CastVote and
// ClientUpdateVote contain both the server's and the client's side, split by isClient.
const int VOTE_ANSWER_TIME = 20000;
// Milliseconds of game time between the announcement of a passed vote and its execution.
const int VOTE_EXECUTE_DELAY = 2000;
const int MAX_VOTE_ARGUMENT = 1024;

// Indexed by the number given in a game type vote, so the order matters and CallVote's bound of 4
// must match the count.
const char* const GAME_TYPE_NAMES[] = {"Deathmatch", "Tourney", "Team DM", "Last Man"};

// The map declaration whose "path" is the given one, or null.
const vxDict* MapDeclOfPath(const char* path) {
    // Without a file system no map can be found, so every map vote is then refused.
    if (!fileSystem) {
        return nullptr;
    }
    for (int i = 0; i < fileSystem->GetNumMaps(); i++) {
        const vxDict* decl = fileSystem->GetMapDecl(i);
        // The whole path must match. CallVote relies on this to accept only declared maps, and
        // StartVote uses it again to find the map's name.
        if (decl && vxStr::Compare(decl->GetString("path"), path) == 0) {
            return decl;
        }
    }
    return nullptr;
}

// Accepts an optional minus and at least one digit, nothing else. "-", "+5", " 5" and "5x" all
// fail, although strtoll would take a number from the last three.
bool IsDecimal(const char* text) {
    if (*text == '-') {
        text++;
    }
    if (!*text) {
        return false;
    }
    for (; *text; text++) {
        if (*text < '0' || *text > '9') {
            return false;
        }
    }
    return true;
}

// A vote's number as its caller wrote it: decimal digits inside the int range. Beyond it atoi
// would wrap the text into another number ("4294967296" a kick of client 0).
bool ParseVoteNumber(const char* text, int* number) {
    if (!IsDecimal(text)) {
        return false;
    }
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would otherwise reject
    // a good number.
    errno = 0;
    const long long value = strtoll(text, nullptr, 10);
    // ERANGE catches what does not fit 64 bits, the two comparisons what does not fit an int. On
    // failure *number is left as it was.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return false;
    }
    *number = static_cast<int>(value);
    return true;
}

}  // namespace

// The local client gets the line straight into his chat, anyone else through a reliable message.
// The text is passed as an argument, not as the format, so percent signs in it do no harm.
void vxMultiplayerGame::SendServerChat(int to, const char* text) {
    vxGameLocal& game = *gameLocal;
    if (to == game.localClientNum) {
        AddChatLine("server^0: %s\n", text);
        return;
    }
    byte buffer[MAX_GAME_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteByte(GAMEMSG_CHAT);
    msg.WriteString("server", -1, true);
    msg.WriteString(text, -1, false);
    game.ServerSendReliableMessage(to, msg);
}

// Tells only the caller why his vote or answer was turned down; the optional argument is filled
// into the localized text.
void vxMultiplayerGame::RefuseVote(int clientNum, const char* key, const char* arg) {
    char line[MAX_GAME_COMMAND_TEXT];
    FillLocalized(line, sizeof(line), key, arg);
    SendServerChat(clientNum, line);
}

// Writes type, kind and argument in the order ServerCallVote depends on. A null argument is sent
// as an empty string.
void vxMultiplayerGame::ClientCallVote(int kind, const char* argument) {
    byte buffer[MAX_GAME_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteByte(GAMEMSG_CALL_VOTE);
    msg.WriteByte(kind);
    msg.WriteString(argument ? argument : "");
    gameLocal->ClientSendReliableMessage(msg);
}

// Starts reading at the kind, so the message type byte must already have been consumed. Nothing is
// checked here; CallVote does that for both values.
void vxMultiplayerGame::ServerCallVote(int clientNum, const vxBitMsg& msg) {
    char argument[MAX_VOTE_ARGUMENT];
    const int kind = msg.ReadByte();
    msg.ReadString(argument, sizeof(argument));
    CallVote(clientNum, kind, argument);
}

// Runs the checks from general to specific and returns at the first that fails, leaving the vote
// state untouched. Only a request that passes them all reaches StartVote, with its argument
// brought into a uniform form.
void vxMultiplayerGame::CallVote(int clientNum, int kind, const char* argument) {
    vxGameLocal& game = *gameLocal;
    if (!ClientPlayer(clientNum)) {
        game.DeveloperPrint("client %d: called a vote without a player\n", clientNum);
        return;
    }
    // One vote at a time. This also holds during the delay between passing and execution, since
    // voteKind is still set then.
    if (voteKind != VOTE_NONE) {
        RefuseVote(clientNum, "#str_04273");
        game.DeveloperPrint("client %d: called vote while voting already in progress - ignored\n", clientNum);
        return;
    }
    // The kind indexes the flag bits: an unknown one is refused before it is used as a shift.
    char kindText[16];
    snprintf(kindText, sizeof(kindText), "%d", kind);
    if (kind < VOTE_RESTART || kind > VOTE_NEXTMAP) {
        RefuseVote(clientNum, "#str_04297", kindText);
        game.DeveloperPrint("client %d: unknown vote index %d\n", clientNum, kind);
        return;
    }
    // A set bit forbids its kind: a flag value of 8, for example, blocks kind 3. The caller gets
    // no chat line in this case.
    if (g_voteFlags.GetInteger() & (1 << kind)) {
        return;
    }
    vxStr value;
    int number = 0;
    const bool isNumber = ParseVoteNumber(argument, &number);
    switch (kind) {
        case VOTE_TIMELIMIT:
        case VOTE_FRAGLIMIT: {
            const bool time = kind == VOTE_TIMELIMIT;
            const vxCVar& limit = time ? si_timeLimit : si_fragLimit;
            // Tested before the range, so asking for the current value gets the "already set"
            // answer.
            if (isNumber && number == limit.GetInteger()) {
                RefuseVote(clientNum, time ? "#str_04270" : "#str_04267");
                game.DeveloperPrint(time ? "client %d: already at the voted Time Limit\n"
                                         : "client %d: already at the voted Frag Limit\n",
                                    clientNum);
                return;
            }
            // The bounds are the variable's own, so a change to its declared range applies to
            // votes too.
            if (!isNumber || number < limit.GetMinValue() || number > limit.GetMaxValue()) {
                RefuseVote(clientNum, time ? "#str_04269" : "#str_04266");
                game.DeveloperPrint(time ? "client %d: timelimit value out of range for vote: %s\n"
                                         : "client %d: fraglimit value out of range for vote: %s\n",
                                    clientNum, argument);
                return;
            }
            // Rebuilding the text from the number normalizes it: "007" is announced and later
            // executed as "7".
            value = vxStr(number);
            break;
        }
        case VOTE_GAMETYPE: {
            // A number from 0 to 3 becomes the matching name, so "2" turns into "Team DM"; any
            // other argument is taken as the name itself.
            value = isNumber && number >= 0 && number < 4 ? GAME_TYPE_NAMES[number] : argument;
            if (vxStr::CompareNoCase(value.c_str(), si_gameType.GetString()) == 0) {
                RefuseVote(clientNum, "#str_04259");
                game.DeveloperPrint("client %d: already at the voted Game Type\n", clientNum);
                return;
            }
            break;
        }
        case VOTE_KICK: {
            // The argument names a client slot holding a player; anything else would read
            // outside the user information.
            if (!isNumber || !ClientPlayer(number)) {
                RefuseVote(clientNum, "#str_04297", kindText);
                game.DeveloperPrint("client %d: kick vote names no player: %s\n", clientNum, argument);
                return;
            }
            // A dedicated server has no player of its own to protect.
            const bool hostPlays = ClientPlayer(game.localClientNum) != nullptr;
            if (hostPlays && number == game.localClientNum) {
                RefuseVote(clientNum, "#str_04257");
                game.DeveloperPrint("client %d: called kick for the server host\n", clientNum);
                return;
            }
            // StartVote turns this back into an index into the user information, which is why the
            // slot had to be checked first.
            value = vxStr(number);
            break;
        }
        case VOTE_MAP: {
            // Looks for the argument anywhere inside the current map's path, so part of that path
            // also counts as the running map.
            if (strstr(si_map.GetString(), argument)) {
                RefuseVote(clientNum, "#str_04295", argument);
                game.DeveloperPrint("client %d: already running the voted map: %s\n", clientNum, argument);
                return;
            }
            if (!MapDeclOfPath(argument)) {
                RefuseVote(clientNum, "#str_04296", argument);
                game.Print("client %d: map not found: %s\n", clientNum, argument);
                return;
            }
            value = argument;
            break;
        }
        // Restart, spectators and next map take no argument; value stays empty for them.
        default: break;
    }
    StartVote(clientNum, kind, value.c_str());
}

// Sets the server's vote state and builds the announcement. It expects an argument already checked
// by CallVote, and keeps it in voteValue for ExecuteVote.
void vxMultiplayerGame::StartVote(int clientNum, int kind, const char* argument) {
    vxGameLocal& game = *gameLocal;
    voteKind = kind;
    // The caller's own yes is counted at once, matching the PLAYER_VOTE_YES his slot gets below.
    yesVotes = 1.0f;
    noVotes = 0.0f;
    voteValue = argument;
    // In game time: a vote called at 50000 can run out after 70000.
    voteTimeout = game.time + VOTE_ANSWER_TIME;
    for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
        if (i == clientNum) {
            clients[i].vote = PLAYER_VOTE_YES;
        } else {
            // Slots marked PLAYER_VOTE_NONE are left out of the voter count in CheckVote and
            // cannot answer.
            clients[i].vote = ClientPlayer(i) ? PLAYER_VOTE_WAIT : PLAYER_VOTE_NONE;
        }
    }
    char text[MAX_GAME_COMMAND_TEXT];
    switch (kind) {
        case VOTE_RESTART: FillLocalized(text, sizeof(text), "#str_04271"); break;
        case VOTE_TIMELIMIT: FillLocalized(text, sizeof(text), "#str_04268", argument); break;
        // In Last Man the frag limit is announced under the same label the scoreboard uses for
        // lives.
        case VOTE_FRAGLIMIT:
            FillLocalized(text, sizeof(text), "#str_04303",
                          Localized(game.gameType == GAME_LASTMAN ? "#str_04264" : "#str_04265"), argument);
            break;
        case VOTE_GAMETYPE: FillLocalized(text, sizeof(text), "#str_04258", argument); break;
        case VOTE_KICK:
            FillLocalized(text, sizeof(text), "#str_04302", argument,
                          game.clientUserInfo[atoi(argument)].GetString("ui_name"));
            break;
        case VOTE_MAP: {
            const vxDict* decl = MapDeclOfPath(argument);
            // Shows the declared map name, or the path itself if no declaration is found.
            FillLocalized(text, sizeof(text), "#str_04256", Localized(decl ? decl->GetString("name") : argument));
            break;
        }
        case VOTE_SPECTATORS:
            // The vote flips the setting, so its present value decides which of the two texts is
            // right.
            FillLocalized(text, sizeof(text), si_spectators.GetBool() ? "#str_04255" : "#str_04254");
            break;
        default: FillLocalized(text, sizeof(text), "#str_04272"); break;
    }
    ServerStartVote(clientNum, text);
}

// The server sends the announcement and then shows it locally; a client only shows it. The number
// is range checked because it indexes the user information below.
void vxMultiplayerGame::ServerStartVote(int clientNum, const char* text) {
    vxGameLocal& game = *gameLocal;
    if (clientNum < 0 || clientNum >= MP_MAX_CLIENTS) {
        game.RaiseError("vote called by client %d\n", clientNum);
    }
    if (!game.isClient) {
        byte buffer[MAX_GAME_MESSAGE_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.WriteByte(GAMEMSG_START_VOTE);
        msg.WriteByte(clientNum);
        msg.WriteString(text);
        game.ServerSendReliableMessage(-1, msg);
    }
    voteText = text;
    char line[MAX_GAME_COMMAND_TEXT];
    FillLocalized(line, sizeof(line), "#str_04279", game.clientUserInfo[clientNum].GetString("ui_name"));
    AddChatLine("%s", line);
    if (gameSoundWorld) {
        gameSoundWorld->PlayLocalShader("sound/feedback/vote_now.wav", -1);
    }
    // The caller has already voted by calling, so on his machine the vote counts as answered.
    localVoted = clientNum == game.localClientNum;
    if (game.isClient) {
        // The message does not carry the kind. Any value but VOTE_NONE will do on a client: it
        // makes VoteLine show the text and lets ClientUpdateVote go on. The tallies start at one
        // yes, as on the server.
        voteKind = VOTE_RESTART;
        yesVotes = 1.0f;
        noVotes = 0.0f;
    }
}

// On a client this only sends the answer; the new counts come back through ClientUpdateVote. On
// the server it checks the slot, adds to a tally and reports the counts.
void vxMultiplayerGame::CastVote(int clientNum, bool yes) {
    vxGameLocal& game = *gameLocal;
    if (clientNum == game.localClientNum) {
        // Set before any check, so it holds even if the server then refuses the answer.
        localVoted = true;
    }
    if (game.isClient) {
        byte buffer[16];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.WriteByte(GAMEMSG_CAST_VOTE);
        msg.WriteByte(yes ? 1 : 0);
        game.ClientSendReliableMessage(msg);
        return;
    }
    if (clientNum < 0 || clientNum >= MP_MAX_CLIENTS) {
        return;
    }
    if (voteKind == VOTE_NONE) {
        RefuseVote(clientNum, "#str_04275");
        game.DeveloperPrint("client %d: cast vote while no vote in progress\n", clientNum);
        return;
    }
    // Only a waiting slot may answer, which stops a second vote from the same client as well as
    // one from a slot that was never asked.
    if (clients[clientNum].vote != PLAYER_VOTE_WAIT) {
        RefuseVote(clientNum, "#str_04274");
        game.DeveloperPrint("client %d: cast vote - vote %d != PLAYER_VOTE_WAIT\n", clientNum, clients[clientNum].vote);
        return;
    }
    if (yes) {
        yesVotes += 1.0f;
        clients[clientNum].vote = PLAYER_VOTE_YES;
    } else {
        noVotes += 1.0f;
        clients[clientNum].vote = PLAYER_VOTE_NO;
    }
    ClientUpdateVote(VOTE_UPDATE, static_cast<int>(yesVotes), static_cast<int>(noVotes));
}

// The server sends the result and counts, then shows its own line and sound; a client shows them
// and takes over the counts. VOTE_UPDATE and VOTE_RESET have neither line nor sound.
void vxMultiplayerGame::ClientUpdateVote(int result, int yesCount, int noCount) {
    vxGameLocal& game = *gameLocal;
    if (!game.isClient) {
        byte buffer[16];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.WriteByte(GAMEMSG_UPDATE_VOTE);
        msg.WriteByte(result);
        msg.WriteByte(yesCount);
        msg.WriteByte(noCount);
        game.ServerSendReliableMessage(-1, msg);
    }
    // The message has already gone out by now, so clients are told in any case. For the server's
    // own line and sound, voteKind must still be set when this is called.
    if (voteKind == VOTE_NONE) {
        return;
    }
    const char* line = nullptr;
    const char* sound = nullptr;
    switch (result) {
        case VOTE_FAILED:
            line = "#str_04278";
            sound = "sound/feedback/vote_failed.wav";
            break;
        case VOTE_PASSED:
            line = "#str_04277";
            sound = "sound/feedback/vote_passed.wav";
            break;
        case VOTE_ABORTED: line = "#str_04276"; break;
        default: break;
    }
    if (line) {
        AddChatLine("%s", Localized(line));
    }
    if (sound && gameSoundWorld) {
        gameSoundWorld->PlayLocalShader(sound, -1);
    }
    if (game.isClient) {
        // VOTE_PASSED is left out on purpose of this test: the vote stays on a client's screen
        // through the delay, until VOTE_RESET arrives.
        if (result == VOTE_FAILED || result == VOTE_ABORTED || result == VOTE_RESET) {
            voteKind = VOTE_NONE;
        }
        yesVotes = static_cast<float>(yesCount);
        noVotes = static_cast<float>(noCount);
    }
}

// Has two phases: while voteExecTime is 0 it weighs the answers, and once that is set it only
// waits for the moment to execute, ignoring the tallies.
void vxMultiplayerGame::CheckVote() {
    vxGameLocal& game = *gameLocal;
    if (voteKind == VOTE_NONE) {
        return;
    }
    if (voteExecTime) {
        if (game.time > voteExecTime) {
            voteExecTime = 0;
            // Clients close the vote before it takes effect, since that may restart the map.
            // ExecuteVote still needs voteKind, so it is cleared only afterwards.
            ClientUpdateVote(VOTE_RESET, 0, 0);
            ExecuteVote();
            voteKind = VOTE_NONE;
        }
        return;
    }
    // Counted afresh on each check, so a slot that no longer has a player stops weighing on the
    // result.
    int voters = 0;
    for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
        if (ClientPlayer(i) && clients[i].vote != PLAYER_VOTE_NONE) {
            voters++;
        }
    }
    // Ends a vote nobody is left to answer, and keeps the divisions below from having a zero
    // divisor.
    if (voters == 0) {
        voteKind = VOTE_NONE;
        ClientUpdateVote(VOTE_ABORTED, static_cast<int>(yesVotes), static_cast<int>(noVotes));
        return;
    }
    const float count = static_cast<float>(voters);
    // Yes needs more than half, no only half. Of four voters, three yes pass (0.75), while two no
    // fail it (0.5). A lone caller passes at once with 1 of 1. Yes is tested first, so a majority
    // wins even after the time has run out.
    if (yesVotes / count > 0.5f) {
        ClientUpdateVote(VOTE_PASSED, static_cast<int>(yesVotes), static_cast<int>(noVotes));
        // A non-zero time moves the next check to the waiting phase, so the result is announced
        // just once.
        voteExecTime = game.time + VOTE_EXECUTE_DELAY;
    } else if (game.time > voteTimeout || noVotes / count >= 0.5f) {
        ClientUpdateVote(VOTE_FAILED, static_cast<int>(yesVotes), static_cast<int>(noVotes));
        // Cleared after the update, which would otherwise skip the local line and sound.
        voteKind = VOTE_NONE;
    }
}

// Applies voteValue according to voteKind. Map and game type are set before the restart that
// follows them; the limits and the spectator setting only mark the server information as changed,
// to be handled together at the end.
void vxMultiplayerGame::ExecuteVote() {
    vxGameLocal& game = *gameLocal;
    bool serverInfoChanged = false;
    switch (voteKind) {
        case VOTE_RESTART: game.RestartCurrentMap(); break;
        case VOTE_TIMELIMIT:
            // CallVote stored a plain decimal inside the int range, so atoi gives back exactly the
            // number voted for.
            si_timeLimit.SetInteger(atoi(voteValue.c_str()));
            serverInfoChanged = true;
            break;
        case VOTE_FRAGLIMIT:
            si_fragLimit.SetInteger(atoi(voteValue.c_str()));
            serverInfoChanged = true;
            break;
        case VOTE_GAMETYPE:
            si_gameType.SetString(voteValue.c_str());
            game.RestartCurrentMap();
            break;
        case VOTE_KICK: {
            // Only a number reaches the command buffer.
            char command[32];
            snprintf(command, sizeof(command), "kick %d", atoi(voteValue.c_str()));
            game.ExecuteCommandText(command);
            break;
        }
        case VOTE_MAP:
            si_map.SetString(voteValue.c_str());
            game.RestartCurrentMap();
            break;
        case VOTE_SPECTATORS:
            si_spectators.SetBool(!si_spectators.GetBool());
            serverInfoChanged = true;
            break;
        case VOTE_NEXTMAP:
            if (cmdSystem) {
                // Appended to the command buffer rather than run in the middle of the vote check.
                cmdSystem->BufferCommandText(EXEC_APPEND, "serverNextMap\n");
            }
            break;
        default: break;
    }
    if (!serverInfoChanged) {
        return;
    }
    // The answer is taken before "rescanSI" runs and used after it; keep this order when changing
    // the block.
    const bool newMap = game.ServerInfoChangeNeedsNewMap();
    game.ExecuteCommandText("rescanSI");
    if (newMap && cmdSystem) {
        cmdSystem->BufferCommandText(EXEC_APPEND, "nextMap");
    }
}

// Changes the slot only: tallies stay as they are and no message is sent. Numbers outside the
// client range are ignored.
void vxMultiplayerGame::SetClientVote(int clientNum, int vote) {
    if (clientNum >= 0 && clientNum < MP_MAX_CLIENTS) {
        clients[clientNum].vote = vote;
    }
}
