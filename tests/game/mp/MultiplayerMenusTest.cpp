// The main menu and the chat entry: opening and closing, the vote and kick keys, and the
// command words their buttons send.
#include <gtest/gtest.h>

#include "core/lib/BitMsg.h"
#include "core/lib/CmdArgs.h"
#include "game/SysCvar.h"
#include "game/network/GameMessages.h"
#include "session/NetworkSystem.h"
#include "tests/game/entities/EntityTestSupport.h"
#include "tests/game/mp/MultiplayerTestSupport.h"

namespace {

// Keeps what the local client sends to the server.
class vxMenuNetwork : public vxNetworkSystem {
public:
    // The raw bytes of each message in the order sent, identifier first.
    std::vector<std::vector<unsigned char>> sent;
    void ServerSendReliableMessage(int, const vxBitMsg&) override {}
    void ServerSendReliableMessageExcluding(int, const vxBitMsg&) override {}
    int ServerGetClientPing(int) override { return 0; }
    // Copies the bytes, because the message is lent for the length of the call and the tests read
    // it later.
    void ClientSendReliableMessage(const vxBitMsg& msg) override {
        sent.emplace_back(msg.GetReadData(), msg.GetReadData() + msg.GetSize());
    }
    int ClientGetTimeSinceLastPacket() override { return 0; }
};

// Puts GUI doubles and a recording network in place of the real ones, so a test can set the menu's
// state, hand over a command word and look at what came of it.
class MultiplayerMenusTest : public MultiplayerTest {
protected:
    MultiplayerMenusTest()
        : installedNetwork(networkSystem, &network),
          savedFlags(g_voteFlags.GetInteger()),
          savedTeam(ui_team.GetString()) {
        mp.mainGui = &menu;
        mp.messageModeGui = &chatEntry;
    }
    // The doubles are members here and are destroyed before the base class part, so the match must
    // let go of its pointers first. The two cvars are global and would carry their values into
    // later tests.
    ~MultiplayerMenusTest() override {
        mp.mainGui = nullptr;
        mp.messageModeGui = nullptr;
        g_voteFlags.SetInteger(savedFlags);
        ui_team.SetString(savedTeam.c_str());
    }
    // chatLineNext counts on, and its remainder gives the slot in the ring: after the first line
    // it is 1, so the newest is in slot 0. The count is tested first because with no lines the
    // index would be -1.
    std::string LastChat() const {
        return mp.chatLineCount ? mp.chatLines[(mp.chatLineNext - 1) % NUM_CHAT_NOTIFY].line.c_str() : "";
    }

    vxGuiDouble menu;
    vxGuiDouble chatEntry;
    vxMenuNetwork network;
    // Declared after network, so it is built with a network that comes before it and destroyed
    // while that still exists.
    vxScopedGlobal<vxNetworkSystem> installedNetwork;
    int savedFlags;
    vxStr savedTeam;
};

TEST_F(MultiplayerMenusTest, EscapeOpensTheMenuAndClosesItAgain) {
    vxUserInterface* gui = nullptr;
    EXPECT_EQ(game.HandleEscapeKey(&gui), ESC_GUI);
    EXPECT_EQ(gui, &menu);
    EXPECT_TRUE(ui_chat.GetBool());
    EXPECT_EQ(game.HandleEscapeKey(&gui), ESC_GUI);
    // Closing answers ESC_GUI as well, just with a null GUI, so the result alone doesn't tell
    // opening from closing.
    EXPECT_EQ(gui, nullptr);
    EXPECT_FALSE(ui_chat.GetBool());

    game.isMultiplayer = false;
    EXPECT_EQ(game.HandleEscapeKey(&gui), ESC_MAIN);  // no local player
}

// A set bit forbids the vote of that number: 1 << 3 switches off vote 3 and keeps voting open,
// while 0xff leaves nothing to call. The kick list quotes each row, so the semicolon in "Bo;b"
// doesn't split it in two.
TEST_F(MultiplayerMenusTest, VoteKeysFollowTheFlagsAndTheKickListQuotesItsRows) {
    AddPlayer(0);
    AddPlayer(2);
    game.clientUserInfo[0].Set("ui_name", "Ann");
    game.clientUserInfo[2].Set("ui_name", "Bo;b");
    const struct {
        int flags;
        const char* callvote;
        const char* vote3;
    } cases[] = {{0, "1", "1"}, {0xff, "0", "0"}, {1 << 3, "1", "0"}};
    for (const auto& c : cases) {
        g_voteFlags.SetInteger(c.flags);
        ASSERT_EQ(mp.StartMenu(), &menu);
        EXPECT_STREQ(menu.state.GetString("callvote"), c.callvote);
        EXPECT_STREQ(menu.state.GetString("vote3"), c.vote3);
        // A second call closes the menu again, so the next row opens it afresh with its own flags.
        mp.StartMenu();
    }
    EXPECT_STREQ(menu.state.GetString("kickChoices"), "\"0 - Ann\";\"2 - Bo;b\"");
    // A row's place is not the client number: row 1 belongs to client 2.
    EXPECT_EQ(mp.kickChoices[1], 2);
}

// The answer steers the menu: null means it has closed, "continue" that it stays open. An unknown
// word is reported on the console and keeps it open.
TEST_F(MultiplayerMenusTest, CommandWordsAndTheirAnswers) {
    AddPlayer(0);
    game.localClientNum = 0;
    ui_team.SetString("Red");
    mp.StartMenu();
    // The first toggle closes the menu and the rest is not read.
    EXPECT_EQ(mp.HandleGuiCommands("readytoggle teamtoggle"), nullptr);
    EXPECT_STREQ(ui_team.GetString(), "Red");
    EXPECT_EQ(mp.currentMenu, 0);

    mp.StartMenu();
    EXPECT_STREQ(mp.HandleGuiCommands(""), "continue");
    const char* sound = "sound_click";
    // Compares pointers, not text: a sound word is handed back as the very string that came in.
    EXPECT_EQ(mp.HandleGuiCommands(sound), sound);
    Printed();
    EXPECT_STREQ(mp.HandleGuiCommands("frobnicate"), "continue");
    EXPECT_EQ(Printed(), "vxMultiplayerGame::HandleGuiCommands: 'frobnicate'\tunknown\n");
    EXPECT_STREQ(mp.HandleGuiCommands("bind \"k;quit\" \"say x\""), "continue");
    // Both arguments are quoted again when the command is built, which keeps the semicolon inside
    // the key from starting a second command.
    EXPECT_EQ(Executed(), std::vector<std::string>{"bindunbindtwo \"k;quit\" \"say x\"\n"});
    EXPECT_EQ(mp.HandleGuiCommands("quit"), nullptr);
    EXPECT_EQ(commands.appended, std::vector<std::string>{"quit\n"});
}

TEST_F(MultiplayerMenusTest, AChatMessageGoesToTheChatNotTheConsole) {
    AddPlayer(0);
    game.localClientNum = 0;
    game.clientUserInfo[0].Set("ui_name", "Ann");
    mp.StartMenu();
    // Quote and semicolons would break out of a console command if the text were put into one. It
    // must arrive in the chat unchanged, with nothing executed.
    menu.SetStateString("chattext", "hi\";quit;\"");
    EXPECT_STREQ(mp.HandleGuiCommands("chatmessage"), "continue");
    EXPECT_NE(LastChat().find("Ann^0: hi\";quit;\""), std::string::npos) << LastChat();
    EXPECT_TRUE(Executed().empty());
    EXPECT_STREQ(menu.state.GetString("chattext"), "");
    EXPECT_EQ(mp.currentMenu, 1);

    // Closes the main menu, which stayed open after the message. The next call can then open the
    // chat entry chosen by nextMenu, and that one closes once its message is sent.
    mp.StartMenu();
    mp.nextMenu = 2;
    ASSERT_EQ(mp.StartMenu(), &chatEntry);
    chatEntry.SetStateString("chattext", "again");
    EXPECT_EQ(mp.HandleGuiCommands("chatmessage"), nullptr);
    EXPECT_EQ(mp.currentMenu, 0);
}

// The GUI gives a row, and the vote carries the client number found for it: row 1 becomes client
// 5. Row 2 is past the list and -1 before it. "x" must not pass as 0, which would name client 0.
TEST_F(MultiplayerMenusTest, AKickVoteSendsTheRowsClientAndRefusesOtherRows) {
    AddPlayer(0);
    AddPlayer(5);
    const struct {
        const char* row;
        const char* argument;  // null: nothing sent
    } cases[] = {{"1", "5"}, {"0", "0"}, {"2", nullptr}, {"-1", nullptr}, {"x", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        network.sent.clear();
        mp.StartMenu();
        menu.SetStateInt("voteIndex", VOTE_KICK);
        menu.SetStateString("str_voteValue", c.row);
        // The menu closes for a refused row too, so StartMenu opens it again in the next case.
        EXPECT_EQ(mp.HandleGuiCommands("callVote"), nullptr);
        if (!c.argument) {
            EXPECT_TRUE(network.sent.empty());
            continue;
        }
        ASSERT_EQ(network.sent.size(), 1u);
        vxBitMsg msg;
        msg.Init(static_cast<const byte*>(network.sent[0].data()), static_cast<int>(network.sent[0].size()));
        msg.SetSize(static_cast<int>(network.sent[0].size()));
        EXPECT_EQ(msg.ReadByte(), GAMEMSG_CALL_VOTE);
        EXPECT_EQ(msg.ReadByte(), VOTE_KICK);
        char argument[16];
        msg.ReadString(argument, sizeof(argument));
        EXPECT_STREQ(argument, c.argument);
    }
}

TEST_F(MultiplayerMenusTest, MessageModeAsksTheSessionForTheChatEntry) {
    vxCmdArgs args;
    args.TokenizeString("clientMessageMode 1", false, false);
    mp.MessageMode(args);
    EXPECT_STREQ(chatEntry.state.GetString("messagemode"), "1");
    // The command doesn't open the entry itself. It leaves a session command behind, and the
    // StartMenu call that follows picks the chat entry.
    EXPECT_EQ(game.sessionCommand, "game_startmenu");
    EXPECT_EQ(mp.StartMenu(), &chatEntry);

    game.isMultiplayer = false;
    Printed();
    mp.MessageMode(args);
    EXPECT_EQ(Printed(), "clientMessageMode: only valid in multiplayer\n");
}

}  // namespace
