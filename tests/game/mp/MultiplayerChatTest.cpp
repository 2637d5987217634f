// The chat history and its fading in the chat GUI, the game's announcements in the shipped
// English texts, who hears a chat line, the name a client speaks under, and voice lines.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/lib/BitMsg.h"
#include "core/lib/CmdArgs.h"
#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "game/network/GameMessages.h"
#include "session/NetworkSystem.h"
#include "tests/game/entities/EntityTestSupport.h"
#include "tests/game/mp/MultiplayerTestSupport.h"
#include "tests/game/network/NetTestSupport.h"

namespace {

// Keeps what a client sends to the server.
class vxMpClientNetwork : public vxNetworkSystem {
public:
    std::vector<vxBytes> sent;
    void ServerSendReliableMessage(int, const vxBitMsg&) override {}
    void ServerSendReliableMessageExcluding(int, const vxBitMsg&) override {}
    int ServerGetClientPing(int) override { return 0; }
    // Copies the bytes out, because the message only refers to a buffer that belongs to the caller
    // and may be reused after the call.
    void ClientSendReliableMessage(const vxBitMsg& msg) override {
        sent.emplace_back(msg.GetReadData(), msg.GetReadData() + msg.GetSize());
    }
    int ClientGetTimeSinceLastPacket() override { return 0; }
};

// The English texts the game ships.
void LoadShippedStrings(vxLangDict& strings) {
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/base/strings/english.lang", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string buffer = text.str();
    // A failure here leaves only this helper and the fixture's constructor runs on, but googletest
    // then skips the test body because a fatal failure is recorded.
    ASSERT_TRUE(strings.LoadFromBuffer(buffer.c_str(), static_cast<int>(buffer.size()), "english.lang"));
}

// A chat message's shown name and text.
struct vxChatSeen {
    // The client number the message went to, or -1 for everyone.
    int to;
    std::string name;
    std::string text;
};

class MultiplayerChatTest : public MultiplayerTest {
protected:
    MultiplayerChatTest() {
        LoadShippedStrings(strings);
        testCommon.languageDict = &strings;
        mp.chatGui = &chatGui;
        const char* names[] = {"Ann", "Bob", "Cid", "Dee"};
        for (int i = 0; i < 4; i++) {
            game.clientUserInfo[i].Set("ui_name", names[i]);
        }
        // Voice lines are numbered by their place among the "snd_voc_" keys, so voc_yes is 0 and
        // voc_help is 1. The "model" key between them must not count, which the index tests below
        // rely on.
        game.defs["player_vornmarine"] = Keys({{"snd_voc_yes", "voc_yes"},
                                               {"txt_voc_yes", "Yes!"},
                                               {"model", "vornmarine"},
                                               {"snd_voc_help", "voc_help"},
                                               {"txt_voc_help", "Help me"}});
    }
    // The dictionary is a member of this fixture while testCommon keeps a bare pointer to it, so
    // the pointer is cleared before the member is destroyed.
    ~MultiplayerChatTest() override { testCommon.languageDict = nullptr; }

    // Gives the text of the vxTestError that the call throws, or an empty string if it returns
    // normally. Other exception types pass through and fail the test.
    template <class F>
    static std::string ErrorOf(F call) {
        try {
            call();
        } catch (const vxTestError& e) {
            return e.what();
        }
        return "";
    }

    // Sent() hands over the messages gathered since its last call, so a second call right after
    // this one gives an empty list. Messages of other kinds taken along with the chat are dropped.
    std::vector<vxChatSeen> ChatsSent() {
        std::vector<vxChatSeen> out;
        for (const vxMpMessage& m : OfId(Sent(), GAMEMSG_CHAT)) {
            vxBitMsg msg;
            InitReading(msg, m.bytes);
            // Steps over the message id, which OfId has already matched; the name and the text
            // follow it. What comes after the text is left unread.
            msg.ReadByte();
            char name[256];
            char text[256];
            msg.ReadString(name, sizeof(name));
            msg.ReadString(text, sizeof(text));
            out.push_back({m.to, name, text});
        }
        return out;
    }
    // The GUI's five rows, "alpha" beside each shown line.
    std::string Rows() {
        std::string rows;
        for (int i = 0; i < NUM_CHAT_NOTIFY; i++) {
            const std::string n = std::to_string(i);
            const std::string line = chatGui.state.GetString(("chat" + n).c_str());
            // The conditional spans the whole sum, so an empty row is a bare "-" and its alpha is
            // ignored. Two fresh lines give "old@4|new@4|-|-|-".
            rows += line.empty() ? "-" : line + "@" + chatGui.state.GetString(("alpha" + n).c_str());
            rows += i + 1 < NUM_CHAT_NOTIFY ? "|" : "";
        }
        return rows;
    }

    vxLangDict strings;
    vxGuiDouble chatGui;
    vxMpClientNetwork net;
    // Must stay below net: members are destroyed in reverse order, so this holder goes before the
    // object it points to. The same holds for decls and installedDecls.
    vxScopedGlobal<vxNetworkSystem> installedNet{networkSystem, &net};
    // No sound shaders: a shader's sound travels by a number only declarations give.
    vxDeclManagerDouble decls;
    vxScopedGlobal<vxDeclManager> installedDecls{declManager, &decls};
};

TEST_F(MultiplayerChatTest, TheHistoryKeepsTheNewestFiveLines) {
    for (int i = 1; i <= 6; i++) {
        mp.AddChatLine("line %d", i);
    }
    EXPECT_EQ(mp.chatLineCount, 5);
    // A running count that does not wrap at five. An entry's place is the count modulo
    // NUM_CHAT_NOTIFY, so the sixth line, added at count 5, lands in 5 % 5 = 0, and the newest
    // line is at (chatLineNext - 1) % NUM_CHAT_NOTIFY.
    EXPECT_EQ(mp.chatLineNext, 6);
    EXPECT_EQ(mp.chatLines[0].line, "line 6");  // the first line's entry, overwritten
    mp.DrawChat();
    EXPECT_EQ(Rows(), "line 2@4|line 3@4|line 4@4|line 5@4|line 6@4");
    EXPECT_FALSE(mp.chatChanged);
    EXPECT_NE(Printed().find("line 6\n"), std::string::npos);

    mp.ClearChatData();
    EXPECT_EQ(mp.chatLineCount, 0);
    // Clearing the history does not by itself prove the GUI is empty, so a draw follows to show
    // that the old rows are blanked as well.
    mp.DrawChat();
    EXPECT_EQ(Rows(), "-|-|-|-|-");
}

// A line starts at 6, loses one per step and is removed below 0. The GUI shows at most 4, so a new
// line stays at full strength for its first two steps: 6, 5 and 4 all read "@4".
TEST_F(MultiplayerChatTest, LinesFadeOneStepPerDrawAfter400Milliseconds) {
    mp.AddChatLine("old");
    // 1000 ms is more than two fading intervals, yet the draw takes only one step. Had it taken
    // two, "old" would show 3 in the second row of the table.
    game.time += 1000;
    mp.DrawChat();  // a step: 6 -> 5
    mp.AddChatLine("new");
    const struct {
        int advance;
        const char* rows;
    } steps[] = {
        {400, "old@4|new@4|-|-|-"},  // not more than 400 ms since the line was added: no step
        {1, "old@4|new@4|-|-|-"},    // old 4, new 5
        {401, "old@3|new@4|-|-|-"},  // 3, 4
        {401, "old@2|new@3|-|-|-"}, {401, "old@1|new@2|-|-|-"},
        {401, "old@0|new@1|-|-|-"}, {401, "new@0|-|-|-|-"},  // old went below 0 at its seventh step
        {401, "-|-|-|-|-"},
    };
    for (const auto& step : steps) {
        // The advances add up on the game clock, so each row depends on all the rows before it and
        // cannot be moved or removed alone.
        game.time += step.advance;
        mp.DrawChat();
        EXPECT_EQ(Rows(), step.rows) << game.time;
    }
    // Faded lines leave the history itself and are not merely hidden.
    EXPECT_EQ(mp.chatLineCount, 0);
}

TEST_F(MultiplayerChatTest, EventsReadTheShippedTextsAndTravelToTheTarget) {
    const struct {
        int event;
        int parm1;
        // Its meaning depends on the event: the other player for the kill events, the team number
        // for MSG_JOINTEAM (0 Red, 1 Blue), and unused by events that name one player or none.
        int parm2;
        int gameType;
        const char* line;
    } cases[] = {
        {MSG_SUICIDE, 1, 0, GAME_DM, "Bob^0 committed suicide."},
        {MSG_KILLED, 0, 1, GAME_DM, "Ann^0 was killed by Bob^0."},
        {MSG_KILLEDTEAM, 0, 1, GAME_TDM, "Ann^0 was killed by team-mate Bob^0."},
        {MSG_TELEFRAGGED, 2, 3, GAME_DM, "Cid^0 was telefragged by Dee^0."},
        {MSG_DIED, 3, 0, GAME_DM, "Dee^0 died."},
        {MSG_VOTE, 0, 0, GAME_DM, "A vote has been called."},
        {MSG_SUDDENDEATH, 0, 0, GAME_DM, "Sudden death!"},
        {9, 2, 0, GAME_DM, "Cid^0 joined the spectators."},
        {MSG_TIMELIMIT, 0, 0, GAME_DM, "Time limit reached."},
        {MSG_FRAGLIMIT, 1, 0, GAME_DM, "Bob^0 reached the frag limit."},
        {MSG_FRAGLIMIT, 1, 0, GAME_LASTMAN, "Bob^0 is the last man standing."},
        {MSG_FRAGLIMIT, 1, 0, GAME_TDM, "Team Blue^0 reached the frag limit."},
        {MSG_JOINTEAM, 0, 1, GAME_TDM, "Ann^0 joined the Blue team."},
        {MSG_JOINTEAM, 0, 0, GAME_TDM, "Ann^0 joined the Red team."},
        {MSG_LEADER_LOST, 0, 0, GAME_DM, "The leader lost the lead: sudden death!"},
    };
    // At the frag limit in the team game the event still carries client 1, and the line names the
    // team found in that client's "ui_team".
    game.clientUserInfo[1].Set("ui_team", "Blue");
    for (const auto& c : cases) {
        game.gameType = c.gameType;
        // The first argument is the receiver. Client 2 is sent the event while the same text
        // enters the server's own chat, so both effects are checked for each case.
        mp.PrintMessageEvent(2, c.event, c.parm1, c.parm2);
        EXPECT_EQ(mp.chatLines[(mp.chatLineNext - 1) % NUM_CHAT_NOTIFY].line, c.line) << c.event;
        const std::vector<vxMpMessage> sent = Sent();
        ASSERT_EQ(sent.size(), 1u) << c.event;
        EXPECT_EQ(sent[0].to, 2);
        // Only the numbers travel, one byte each, and not the finished text.
        EXPECT_EQ(sent[0].bytes, (vxBytes{GAMEMSG_PRINT_EVENT, static_cast<unsigned char>(c.event),
                                          static_cast<unsigned char>(c.parm1), static_cast<unsigned char>(c.parm2)}));
    }
    EXPECT_TRUE(game.warnings.empty());
}

TEST_F(MultiplayerChatTest, EventsWithoutTextOnlyPrint) {
    for (int event : {5, 6, 15, 255, -1}) {
        // Reading the printed text also empties it, so the comparison below sees just this event's
        // output.
        Printed();
        mp.PrintMessageEvent(-1, event, 0, 0);
        EXPECT_EQ(Printed(), "PrintMessageEvent: unknown message type " + std::to_string(event) + "\n");
        EXPECT_TRUE(Sent().empty());
        EXPECT_EQ(mp.chatLineNext, 0);
    }
}

TEST_F(MultiplayerChatTest, ForcedReadyMarksThePlayer) {
    // The event sets a flag on the player entity in slot 1, so that entity has to exist before the
    // call.
    vxPlayer* player = AddPlayer(1);
    mp.PrintMessageEvent(-1, MSG_FORCEREADY, 1, 0);
    EXPECT_TRUE(player->forcedReady);
    EXPECT_EQ(mp.chatLines[0].line, "Bob^0 was forced ready.");
}

TEST_F(MultiplayerChatTest, AnEventNamingNoClientIsRefused) {
    // From the server's wire a client refuses it as a game error, before any name is looked up.
    game.isClient = true;
    game.isServer = false;
    // 255 is the most that one byte on the wire can carry. The first parameter is a valid client
    // here, so the error can come only from the second one.
    for (int parm : {32, 255, -1}) {
        EXPECT_NE(ErrorOf([&] { mp.PrintMessageEvent(-1, MSG_KILLED, 0, parm); }), "") << parm;
    }
    // Here the first parameter is the wrong one.
    EXPECT_NE(ErrorOf([&] { mp.PrintMessageEvent(-1, MSG_DIED, 40, 0); }), "");
    // Parameters that name no client are not checked.
    mp.PrintMessageEvent(-1, MSG_TIMELIMIT, 200, 200);
    // Just the time limit line was added; the refused events left the history untouched.
    EXPECT_EQ(mp.chatLineNext, 1);
    // The server's own slip is a warning, and nothing goes out.
    game.isClient = false;
    game.isServer = true;
    mp.PrintMessageEvent(-1, MSG_SUICIDE, 99, 0);
    EXPECT_EQ(game.warnings.size(), 1u);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(mp.chatLineNext, 1);
}

TEST_F(MultiplayerChatTest, SpectatorsAndTeamsHearTheirLines) {
    enum { EVERYONE = -1 };
    // A spectator's words stay among spectators in GAMEON and SUDDENDEATH, unless g_spectatorChat
    // is on; in WARMUP everyone hears them. Team chat from a spectator goes to spectators even
    // where both would open it up, and the "(spectating)" prefix wins over "(team)".
    const struct {
        bool spectating;
        bool team;
        int state;
        bool spectatorChat;
        const char* name;
        std::vector<int> to;
    } cases[] = {
        // Bob (1) and Dee (3) play on team 1, Ann (0) on team 0, Cid (2) spectates.
        {false, false, GAMEON, false, "Bob", {EVERYONE}},
        {false, true, GAMEON, false, "(team) Bob", {1, 3}},
        {true, false, GAMEON, false, "(spectating) Bob", {1, 2}},
        {true, false, SUDDENDEATH, false, "(spectating) Bob", {1, 2}},
        {true, false, GAMEON, true, "(spectating) Bob", {EVERYONE}},
        {true, false, WARMUP, false, "(spectating) Bob", {EVERYONE}},
        {true, true, WARMUP, true, "(spectating) Bob", {1, 2}},
    };
    AddPlayer(0, 0);
    vxPlayer* sender = AddPlayer(1, 1);
    AddPlayer(2, 0)->spectating = true;
    AddPlayer(3, 1);
    for (const auto& c : cases) {
        sender->spectating = c.spectating;
        mp.state = c.state;
        g_spectatorChat.SetBool(c.spectatorChat);
        mp.ProcessChatMessage(1, c.team, "Bob", "hello", nullptr);
        std::vector<int> to;
        for (const vxChatSeen& s : ChatsSent()) {
            to.push_back(s.to);
            EXPECT_EQ(s.name, c.name);
            EXPECT_EQ(s.text, "hello");
        }
        // Compares the receivers in client order, so a missing, extra or repeated message fails.
        // It also catches a case that sends nothing, where the loop above checks nothing.
        EXPECT_EQ(to, c.to) << c.name << " team " << c.team << " state " << c.state;
    }
    // The console variable is global and outlives the fixture, so it is put back for the tests
    // that follow.
    g_spectatorChat.SetBool(false);
}

TEST_F(MultiplayerChatTest, TheLocalListenerReadsItsLineInsteadOfReceivingIt) {
    AddPlayer(0, 0);
    AddPlayer(1, 0);
    game.localClientNum = 0;
    mp.ProcessChatMessage(1, true, "Bob", "go", "voc_yes");
    // Kept in a variable because reading the messages empties them, and they are looked at twice
    // below.
    const std::vector<vxMpMessage> sent = Sent();
    // Each team-mate hears the sound; the remote one is sent the line, the local one reads it.
    ASSERT_EQ(OfId(sent, GAMEMSG_CHAT).size(), 1u);
    EXPECT_EQ(OfId(sent, GAMEMSG_CHAT)[0].to, 1);
    EXPECT_EQ(mp.chatLines[0].line, "(team) Bob^0: go\n");
    EXPECT_EQ(sounds.played, std::vector<std::string>{"voc_yes"});
}

TEST_F(MultiplayerChatTest, AClientSpeaksUnderItsOwnName) {
    AddPlayer(0);
    AddPlayer(1);
    // The chat message a client sends names a speaker; the server shows its stored name instead.
    vxBitWriter w;
    w.Put(GAMEMSG_CHAT, 8).Text("Ann").Text("I am Ann");
    vxBitMsg msg;
    InitReading(msg, w.bytes);
    // The number 1 says which client the message came from, and the sender's name is taken from
    // that slot's stored information.
    game.ProcessClientMessage(1, msg);
    const std::vector<vxChatSeen> seen = ChatsSent();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].name, "Bob");
    EXPECT_EQ(mp.chatLines[0].line, "Bob^0: I am Ann\n");

    // A slot without a player says nothing; the server itself speaks under the name it gives.
    mp.ProcessChatMessage(5, false, "Ann", "ghost", nullptr);
    EXPECT_TRUE(ChatsSent().empty());
    mp.ProcessChatMessage(-1, false, "server", "welcome", nullptr);
    ASSERT_EQ(ChatsSent().size(), 1u);
    // Entry 1 directly follows Bob's line in entry 0, which shows that the ghost's words were not
    // added to the server's own chat either.
    EXPECT_EQ(mp.chatLines[1].line, "server^0: welcome\n");
}

TEST_F(MultiplayerChatTest, LongNamesAndTextsAreCutToFitTheMessage) {
    AddPlayer(1)->spectating = true;
    const std::string longName(400, 'n');
    const std::string longText(3000, 't');
    game.clientUserInfo[1].Set("ui_name", longName.c_str());
    mp.ProcessChatMessage(1, false, "x", longText.c_str(), nullptr);
    const std::vector<vxChatSeen> seen = ChatsSent();
    ASSERT_EQ(seen.size(), 1u);
    // MAX_CHAT_TEXT counts the terminating zero, and "(spectating) " takes 13 characters. The
    // prefix survives whole and the name loses its end.
    EXPECT_EQ(seen[0].name, "(spectating) " + longName.substr(0, MAX_CHAT_TEXT - 1 - 13));
    EXPECT_EQ(seen[0].text, longText.substr(0, MAX_CHAT_TEXT - 1));
}

TEST_F(MultiplayerChatTest, VoiceRequestsNameTheLineByIndexAndWaitASecond) {
    game.realClientTime = 5000;
    const auto Say = [&](const char* line) {
        vxCmdArgs args;
        args.TokenizeString(line, false, false);
        // "clientVoiceChat" has 15 characters, so index 15 is the 'T' of "clientVoiceChatTeam" or
        // the terminating zero of the plain command.
        mp.ClientVoiceChat(args, args.Argv(0)[15] == 'T');
    };
    Say("clientVoiceChatTeam VOC_HELP");
    ASSERT_EQ(net.sent.size(), 1u);
    // After the id come the team flag and the index as four bytes, highest first. VOC_HELP finds
    // voc_help, so the lookup ignores case.
    EXPECT_EQ(net.sent[0], (vxBytes{GAMEMSG_VOICE_CHAT, 1, 0, 0, 0, 1}));
    // The earliest time for the next request: 5000 + 1000. A request at 5999 is dropped, and one
    // at exactly 6000 goes out.
    EXPECT_EQ(mp.voiceChatTime, 6000);
    game.realClientTime = 5999;
    Say("clientVoiceChat voc_yes");
    EXPECT_EQ(net.sent.size(), 1u);
    Printed();
    game.realClientTime = 6000;
    Say("clientVoiceChat voc_yes");
    ASSERT_EQ(net.sent.size(), 2u);
    EXPECT_EQ(net.sent[1], (vxBytes{GAMEMSG_VOICE_CHAT, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Printed(), "");

    // Well past the new waiting time, so the refusals below come from the arguments or the game
    // type and not from the wait.
    game.realClientTime = 10000;
    const struct {
        const char* line;
        bool multiplayer;
        const char* printed;
    } refusals[] = {
        {"clientVoiceChat voc_none", true, "Voice command not found: voc_none\n"},
        {"clientVoiceChat", true, "clientVoiceChat: bad args\n"},
        {"clientVoiceChat voc_yes voc_help", true, "clientVoiceChat: bad args\n"},
        {"clientVoiceChat voc_yes", false, "clientVoiceChat: only valid in multiplayer\n"},
    };
    for (const auto& r : refusals) {
        game.isMultiplayer = r.multiplayer;
        Say(r.line);
        EXPECT_EQ(Printed(), r.printed) << r.line;
    }
    EXPECT_EQ(net.sent.size(), 2u);
}

TEST_F(MultiplayerChatTest, AVoiceLineIsAChatLineWithItsSoundOutsideThePlay) {
    AddPlayer(0, 0);
    AddPlayer(1, 0);
    // A player on the other team, who would turn up among the receivers if a team line reached too
    // far.
    AddPlayer(2, 1);
    game.localClientNum = 0;
    const struct {
        int state;
        bool team;
        const char* line;
        std::vector<int> chatTo;
        // Whether the sound is played through the local speakers. It is false when the player
        // entity speaks, which leaves sounds.played empty.
        bool soundHere;
    } cases[] = {
        // The countdown and the review hear it from everyone's speakers, even without team chat.
        {COUNTDOWN, false, "Bob^0: Help me\n", {-1}, true},
        {GAMEREVIEW, false, "Bob^0: Help me\n", {-1}, true},
        // Team chat goes to the team with its sound; the local client 0 reads it here.
        {GAMEON, true, "(team) Bob^0: Help me\n", {1}, true},
        {WARMUP, true, "(team) Bob^0: Help me\n", {1}, true},
        // In play the player itself says it, where it stands.
        {GAMEON, false, "Bob^0: Help me\n", {-1}, false},
    };
    for (const auto& c : cases) {
        mp.state = c.state;
        // The list grows from call to call, so each case starts from an empty one.
        sounds.played.clear();
        mp.ProcessVoiceChat(1, c.team, 1);
        std::vector<int> chatTo;
        for (const vxChatSeen& seen : ChatsSent()) {
            chatTo.push_back(seen.to);
        }
        EXPECT_EQ(chatTo, c.chatTo) << c.state << " " << c.team;
        EXPECT_EQ(mp.chatLines[(mp.chatLineNext - 1) % NUM_CHAT_NOTIFY].line, c.line);
        EXPECT_EQ(sounds.played, c.soundHere ? std::vector<std::string>{"voc_help"} : std::vector<std::string>{})
            << c.state << " " << c.team;
    }
}

TEST_F(MultiplayerChatTest, VoiceLinesNeedAPlayingSenderAndAKnownIndex) {
    vxPlayer* sender = AddPlayer(1);
    sender->spectating = true;
    mp.ProcessVoiceChat(1, false, 0);
    // Slot 7 has no player; like the spectator above, it is ignored and nothing is sent.
    mp.ProcessVoiceChat(7, false, 0);
    EXPECT_TRUE(Sent().empty());
    sender->spectating = false;
    Printed();
    // With two voice lines known, 2 is the first index past the end. The extremes show that
    // negative and very large numbers take the same way out.
    for (int index : {2, -1, 0x7fffffff}) {
        mp.ProcessVoiceChat(1, false, index);
        EXPECT_EQ(Printed(), "ProcessVoiceChat: unknown chat index " + std::to_string(index) + "\n");
    }
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(mp.chatLineNext, 0);
}

}  // namespace
