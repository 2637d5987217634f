// Chat lines and their fading history, voice lines and the game's announcements.
#include <cstdarg>
#include <cstdio>

#include "core/lib/BitMsg.h"
#include "core/lib/CmdArgs.h"
#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/mp/MultiplayerGame.h"
#include "game/network/GameMessages.h"
#include "game/player/Player.h"
#include "ui/UserInterface.h"

// Turns what players, the server and the match say into chat lines and shows them in the chat GUI
// until they fade. Player text enters through ProcessChatMessage, which picks the audience, and
// match events enter through PrintMessageEvent, which fills a localized text. Both use AddChatLine
// for the local screen, and the server also sends a reliable message to the others. A voice line
// travels to the server as a key index, which is turned back into a sound and a text. AddChatLine
// and DrawChat share the ring of lines, its counters and the changed flag.
vxCVar g_spectatorChat("g_spectatorChat", "0", CVF_GAME | CVF_BOOL | CVF_ARCHIVE,
                       "let spectators talk to everyone during game");

namespace {

// The definition whose "snd_voc_" keys are the voice lines, numbered in key order.
const char* const VOICE_DEF = "player_vornmarine";
const char* const VOICE_PREFIX = "snd_voc_";
// A chat line as the game prints it.
const int MAX_CHAT_LINE = 1024;
// The sound channel that lets the voice play over whatever the player is saying.
const int VOICE_CHANNEL_ANY = 0;

// What fills an event's text: how many of its parameters name clients, in order from the first.
struct vxMessageEventText {
    const char* key;  // null: the event has no text
    int clientParms;
};

// The table is indexed by the event number, so its rows must stay in the order of the MSG_ values.
// A row left out at the end is zeroed and so counts as an event without text. The range is tested
// before the table is read, because the number may come from a message.
const vxMessageEventText* EventText(int event) {
    static const vxMessageEventText table[MSG_COUNT] = {
        {"#str_04293", 1},                                   // suicide
        {"#str_04292", 2},                                   // killed
        {"#str_04291", 2},                                   // killed by a team-mate
        {"#str_04289", 1},                                   // died
        {"#str_04288", 0},                                   // vote
        {nullptr, 0},      {nullptr, 0}, {"#str_04287", 0},  // sudden death
        {"#str_04286", 1},                                   // forced ready
        {"#str_04285", 1},                                   // joined the spectators
        {"#str_04284", 0},                                   // time limit
        {"#str_04281", 1},                                   // frag limit; the game type picks the text
        {"#str_04290", 2},                                   // telefragged
        {"#str_04280", 1},                                   // joined a team; parameter 2 is the team
        {"#str_06732", 0},                                   // the leader lost the lead inside the hold
    };
    return event >= 0 && event < MSG_COUNT && table[event].key ? &table[event] : nullptr;
}

// The index-th voice key of the definition, or null.
const vxKeyValue* VoiceKey(const vxDict& def, int index) {
    if (index < 0) {
        return nullptr;
    }
    const vxKeyValue* kv = def.MatchPrefix(VOICE_PREFIX);
    for (int i = 0; kv && i < index; i++) {
        kv = def.MatchPrefix(VOICE_PREFIX, kv);
    }
    return kv;
}

void ClientVoiceChat_f(const vxCmdArgs& args) { gameLocal->mpGame.ClientVoiceChat(args, false); }

void ClientVoiceChatTeam_f(const vxCmdArgs& args) { gameLocal->mpGame.ClientVoiceChat(args, true); }

}  // namespace

// Without a language dictionary the key itself is returned, so the caller still has something to
// print. The result points into the dictionary or at the caller's key and is not a copy.
const char* vxMultiplayerGame::Localized(const char* key) {
    const vxLangDict* strings = common ? common->GetLanguageDict() : nullptr;
    return strings ? strings->GetString(key) : key;
}

// Copies the text and puts arg1 and arg2 in place of its first two placeholders, whether written
// %s, %d or %i. With "%s beat %s", "A" and "B" it gives "A beat B"; a third placeholder or a null
// argument becomes nothing. A percent sign before another character is copied as it stands. Output
// that does not fit is cut, and size must be at least 1 because the terminator is written in any
// case.
void vxMultiplayerGame::FillLocalized(char* out, int size, const char* key, const char* arg1, const char* arg2) {
    const char* args[2] = {arg1, arg2};
    int used = 0;
    int at = 0;
    // Texts come from the language files: their placeholders are filled here, never handed to a
    // printf format.
    for (const char* s = Localized(key); *s && at < size - 1; s++) {
        const char* fill = nullptr;
        if (s[0] == '%' && s[1] == '%') {
            fill = "%";
            // Steps over the first of the two characters; the loop's own increment steps over the
            // second. A doubled percent sign uses up no argument.
            s++;
        } else if (s[0] == '%' && (s[1] == 's' || s[1] == 'd' || s[1] == 'i')) {
            fill = used < 2 && args[used] ? args[used] : "";
            used++;
            s++;
        }
        if (!fill) {
            out[at++] = *s;
            continue;
        }
        for (; *fill && at < size - 1; fill++) {
            out[at++] = *fill;
        }
    }
    out[at] = '\0';
}

// Stores the line in a ring: chatLineNext counts the lines added since the last clear, and its
// remainder picks the slot, so a full ring overwrites its oldest line. Text that comes from
// players or language files must be passed through "%s", since fmt is a real printf format.
void vxMultiplayerGame::AddChatLine(const char* fmt, ...) {
    vxGameLocal& game = *gameLocal;
    char text[MAX_CHAT_LINE];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    game.Print("%s\n", text);
    vxMultiplayerChatLine& chat = chatLines[chatLineNext % NUM_CHAT_NOTIFY];
    chat.line = text;
    chat.fade = CHAT_FADE_START;
    chatLineNext++;
    if (chatLineCount < NUM_CHAT_NOTIFY) {
        chatLineCount++;
    }
    chatChanged = true;
    // Restarting the fade clock here gives the new line a whole step before its first fade, and it
    // holds back the older lines as well.
    chatFadeTime = game.time;
}

void vxMultiplayerGame::ClearChatData() {
    for (vxMultiplayerChatLine& chat : chatLines) {
        chat.line.Clear();
        chat.fade = 0;
    }
    chatLineNext = 0;
    chatLineCount = 0;
    // Marks the chat as changed so that the next DrawChat blanks the rows the GUI still holds.
    chatChanged = true;
}

// Ages the lines at most one step per call, then sends them to the GUI only if something changed,
// and redraws it in any case. Without a chat GUI nothing ages either.
void vxMultiplayerGame::DrawChat() {
    const vxGameLocal& game = *gameLocal;
    if (!chatGui) {
        return;
    }
    if (game.time - chatFadeTime > CHAT_FADE_STEP_TIME) {
        if (chatLineCount > 0) {
            const int count = chatLineCount;
            const int oldest = chatLineNext - count;
            for (int j = 0; j < count; j++) {
                vxMultiplayerChatLine& chat = chatLines[(oldest + j) % NUM_CHAT_NOTIFY];
                chat.fade--;
                if (chat.fade < 0) {
                    chatLineCount--;
                }
            }
            chatChanged = true;
        }
        chatFadeTime = game.time;
    }
    if (chatChanged) {
        const int oldest = chatLineNext - chatLineCount;
        char key[16];
        int j = 0;
        for (; j < chatLineCount; j++) {
            const vxMultiplayerChatLine& chat = chatLines[(oldest + j) % NUM_CHAT_NOTIFY];
            vxStr::snPrintf(key, sizeof(key), "chat%i", j);
            chatGui->SetStateString(key, chat.line.c_str());
            vxStr::snPrintf(key, sizeof(key), "alpha%i", j);
            // A line's fade may start above the cap, in which case it stays at full strength until
            // the fade drops below CHAT_FADE_ALPHA_MAX.
            chatGui->SetStateInt(key, chat.fade < CHAT_FADE_ALPHA_MAX ? chat.fade : CHAT_FADE_ALPHA_MAX);
        }
        // Rows beyond the live lines are emptied, or a line that has faded out would stay on the
        // screen.
        for (; j < NUM_CHAT_NOTIFY; j++) {
            vxStr::snPrintf(key, sizeof(key), "chat%i", j);
            chatGui->SetStateString(key, "");
        }
        chatGui->Activate(true, game.time);
        chatChanged = false;
    }
    chatGui->Redraw(game.time);
}

// Prints a match event here and, when this is not a client, sends its numbers rather than its
// text, so that each receiver can build the line in its own language. The parameters are checked
// before use because they index clientUserInfo. Only the parameters the table counts as clients
// are checked.
void vxMultiplayerGame::PrintMessageEvent(int to, int event, int parm1, int parm2) {
    vxGameLocal& game = *gameLocal;
    const vxMessageEventText* text = EventText(event);
    if (!text) {
        game.DeveloperPrint("PrintMessageEvent: unknown message type %d\n", event);
        return;
    }
    const int parms[2] = {parm1, parm2};
    for (int i = 0; i < text->clientParms; i++) {
        if (parms[i] >= 0 && parms[i] < MP_MAX_CLIENTS) {
            continue;
        }
        // From a server the number came off the wire; on the server itself it is a caller's slip.
        if (game.isClient) {
            game.RaiseError("GAMEMSG_PRINT_EVENT: event %d names client %d", event, parms[i]);
        }
        game.PrintWarning("PrintMessageEvent: event %d names client %d", event, parms[i]);
        return;
    }
    const char* name1 = text->clientParms > 0 ? game.clientUserInfo[parm1].GetString("ui_name") : "";
    const char* name2 = text->clientParms > 1 ? game.clientUserInfo[parm2].GetString("ui_name") : "";
    char line[MAX_CHAT_LINE];
    switch (event) {
        case MSG_FRAGLIMIT:
            if (game.gameType == GAME_LASTMAN) {
                FillLocalized(line, sizeof(line), "#str_04283", name1);
            } else if (game.gameType == GAME_TDM) {
                // In a team game the winner is a team, so the line shows the team setting of the
                // client in parm1 instead of its name.
                FillLocalized(line, sizeof(line), "#str_04282", game.clientUserInfo[parm1].GetString("ui_team"));
            } else {
                FillLocalized(line, sizeof(line), "#str_04281", name1);
            }
            break;
        case MSG_JOINTEAM:
            // Parameter 2 is a team here and not a client: zero picks the first team's text and
            // any other value the second's.
            FillLocalized(line, sizeof(line), text->key, name1, Localized(parm2 ? "#str_02500" : "#str_02499"));
            break;
        default: FillLocalized(line, sizeof(line), text->key, name1, name2); break;
    }
    if (event == MSG_FORCEREADY) {
        if (vxPlayer* player = ClientPlayer(parm1)) {
            player->forcedReady = true;
        }
    }
    AddChatLine("%s", line);
    if (!game.isClient) {
        byte buffer[MAX_GAME_MESSAGE_SIZE];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.WriteByte(GAMEMSG_PRINT_EVENT);
        msg.WriteByte(event);
        // Each parameter travels as one byte, so only 0 to 255 arrive unchanged; -1 would be sent
        // as 255.
        msg.WriteByte(parm1 & 0xff);
        msg.WriteByte(parm2 & 0xff);
        game.ServerSendReliableMessage(to, msg);
    }
}

// Decides who sees a line and sends it to them. A negative clientNum is the server speaking: it
// keeps the name passed in and reaches everyone, even when team is set. A spectator's line goes to
// spectators alone if it is team chat, or if g_spectatorChat is off during GAMEON or SUDDENDEATH;
// in the other states it reaches everyone.
void vxMultiplayerGame::ProcessChatMessage(int clientNum, bool team, const char* name, const char* text,
                                           const char* sound) {
    vxGameLocal& game = *gameLocal;
    enum { TO_EVERYONE, TO_SPECTATORS, TO_TEAM } audience = TO_EVERYONE;
    const char* prefix = nullptr;
    const vxPlayer* sender = nullptr;
    if (clientNum >= 0) {
        sender = ClientPlayer(clientNum);
        if (!sender) {
            return;
        }
        // A client speaks as itself: the name it sent is never shown.
        name = game.clientUserInfo[clientNum].GetString("ui_name");
        if (sender->spectating) {
            prefix = "spectating";
            if (team || (!g_spectatorChat.GetBool() && (state == GAMEON || state == SUDDENDEATH))) {
                audience = TO_SPECTATORS;
            }
        } else if (team) {
            prefix = "team";
            audience = TO_TEAM;
        }
    }
    char shown[MAX_CHAT_TEXT];
    if (prefix) {
        snprintf(shown, sizeof(shown), "(%s) %s", prefix, name ? name : "");
    } else {
        vxStr::Copynz(shown, name ? name : "", sizeof(shown));
    }
    char line[MAX_CHAT_TEXT];
    vxStr::Copynz(line, text ? text : "", sizeof(line));

    // The message is built once, before the audience is looked at, and the same bytes go to each
    // receiver.
    byte buffer[MAX_GAME_MESSAGE_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.WriteByte(GAMEMSG_CHAT);
    msg.WriteString(shown, -1, true);
    msg.WriteString(line, -1, false);

    if (audience == TO_EVERYONE) {
        AddChatLine("%s^0: %s\n", shown, line);
        game.ServerSendReliableMessage(-1, msg);
        if (sound) {
            PlayGlobalSound(-1, GLOBAL_SOUND_SHADER, sound);
        }
        return;
    }
    for (int i = 0; i < game.numClients && i < MP_MAX_CLIENTS; i++) {
        const vxPlayer* player = ClientPlayer(i);
        if (!player) {
            continue;
        }
        // The sender cannot be null here, since the audience is narrowed only in the branch that
        // found a player.
        const bool hears = audience == TO_SPECTATORS ? player->spectating : player->team == sender->team;
        if (!hears) {
            continue;
        }
        if (sound) {
            PlayGlobalSound(i, GLOBAL_SOUND_SHADER, sound);
        }
        // The player on this machine gets the line directly, while the others get it by message.
        // If the local player is not in the audience, nothing is printed here.
        if (i == game.localClientNum) {
            AddChatLine("%s^0: %s\n", shown, line);
        } else {
            game.ServerSendReliableMessage(i, msg);
        }
    }
}

// Finds the voice line whose sound shader matches the argument, ignoring case, and sends its
// position among the voice keys. The message takes 8 + 32 + 1 = 41 bits, so 16 bytes are ample.
void vxMultiplayerGame::ClientVoiceChat(const vxCmdArgs& args, bool team) {
    vxGameLocal& game = *gameLocal;
    if (!game.isMultiplayer) {
        game.Print("clientVoiceChat: only valid in multiplayer\n");
        return;
    }
    if (args.Argc() != 2) {
        game.Print("clientVoiceChat: bad args\n");
        return;
    }
    if (game.realClientTime < voiceChatTime) {
        return;
    }
    const vxDict* def = game.FindEntityDefDict(VOICE_DEF, false);
    int index = 0;
    for (const vxKeyValue* kv = def ? def->MatchPrefix(VOICE_PREFIX) : nullptr; kv;
         kv = def->MatchPrefix(VOICE_PREFIX, kv), index++) {
        if (vxStr::CompareNoCase(kv->GetValue().c_str(), args.Argv(1)) != 0) {
            continue;
        }
        byte buffer[16];
        vxBitMsg msg;
        msg.Init(buffer, sizeof(buffer));
        msg.WriteByte(GAMEMSG_VOICE_CHAT);
        msg.WriteLong(index);
        msg.WriteBits(team ? 1 : 0, 1);
        game.ClientSendReliableMessage(msg);
        // The delay starts only once a request has been sent, so a mistyped shader name does not
        // cost the player a wait.
        voiceChatTime = game.realClientTime + VOICE_CHAT_DELAY;
        return;
    }
    game.Print("Voice command not found: %s\n", args.Argv(1));
}

void vxMultiplayerGame::ProcessVoiceChat(int clientNum, bool team, int index) {
    vxGameLocal& game = *gameLocal;
    vxPlayer* sender = ClientPlayer(clientNum);
    if (!sender || sender->spectating) {
        return;
    }
    const vxDict* def = game.FindEntityDefDict(VOICE_DEF, false);
    const vxKeyValue* voice = def ? VoiceKey(*def, index) : nullptr;
    if (!voice) {
        game.DeveloperPrint("ProcessVoiceChat: unknown chat index %d\n", index);
        return;
    }
    char textKey[MAX_CHAT_TEXT];
    // Skipping four characters drops "snd_" from the key, so "snd_voc_yes" becomes "txt_voc_yes",
    // the key of the matching text. Each key found here begins with the voice prefix, which is
    // longer than that.
    vxStr::snPrintf(textKey, sizeof(textKey), "txt_%s", voice->GetKey().c_str() + 4);
    const char* name = game.clientUserInfo[clientNum].GetString("ui_name");
    const char* text = def->GetString(textKey);
    const char* shader = voice->GetValue().c_str();
    // Team lines, and all voice lines during the countdown or the review, are sent as a global
    // sound to those who get the text.
    if (team || state == COUNTDOWN || state == GAMEREVIEW) {
        ProcessChatMessage(clientNum, team, name, text, shader);
        return;
    }
    // In play the voice comes from the player, heard where it stands.
    if (declManager) {
        sender->StartSoundShader(declManager->FindSoundShader(shader, false), VOICE_CHANNEL_ANY, 0, true, nullptr);
    }
    // The sound is passed as null because the player has already started it; otherwise listeners
    // would hear it twice.
    ProcessChatMessage(clientNum, false, name, text, nullptr);
}

void vxMultiplayerGame::RegisterChatCommands() {
    if (!cmdSystem) {
        return;
    }
    cmdSystem->AddCommand("clientVoiceChat", ClientVoiceChat_f, CMDF_GAME,
                          "voice chats: clientVoiceChat <sound shader>");
    cmdSystem->AddCommand("clientVoiceChatTeam", ClientVoiceChatTeam_f, CMDF_GAME,
                          "team voice chats: clientVoiceChat <sound shader>");
}
