// The chat, kick and kill console commands and the client lookups behind them: who a command
// names, what the chat shows, and that a player's name never reaches the command buffer.
#include <gtest/gtest.h>

#include "core/lib/CmdArgs.h"
#include "framework/decls/DeclManager.h"
#include "tests/game/mp/MultiplayerTestSupport.h"

namespace {

// Splits a line as the console commands expect it, with the command's name as argument 0.
vxCmdArgs Args(const char* line) {
    vxCmdArgs args;
    args.TokenizeString(line, false, false);
    return args;
}

class MultiplayerCommandsTest : public MultiplayerTest {
protected:
    // The newest chat line, or an empty string when there is none. The check on the count also
    // keeps a fresh history from giving (0 - 1) % NUM_CHAT_NOTIFY, a negative index.
    std::string LastChat() const {
        return mp.chatLineCount ? mp.chatLines[(mp.chatLineNext - 1) % NUM_CHAT_NOTIFY].line.c_str() : "";
    }
};

// A name is extended with "_" while it reads as a number or another player holds it, ignoring
// case. "BOB" becomes "BOB_", which collides with client 1's "bob_", and so ends as "BOB__".
// Numeric names have to go because commands read a number as a client's slot.
TEST_F(MultiplayerCommandsTest, UniqueNamesExtendUntilNoOtherPlayerHoldsThem) {
    const struct {
        int client;
        const char* name;  // null: no "ui_name" at all
        const char* stored;
        bool answered;  // the changed information goes back
    } cases[] = {
        {0, "Bob", "Bob", false},
        {1, "bob", "bob_", true},
        {2, "BOB", "BOB__", true},
        {3, "123", "123_", true},
        {4, "", "_", true},
        // "_" is numeric no more, but client 4 holds it now.
        {5, nullptr, "__", true},
        {6, "-1.5", "-1.5_", true},
    };
    // All the players exist before the first name is stored. The names are then stored in table
    // order, which matters because later rows collide with earlier ones.
    for (const auto& c : cases) {
        AddPlayer(c.client);
    }
    // The players' skins need declarations these rules do without.
    vxScopedGlobal<vxDeclManager> noDecls(declManager, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        vxDict info;
        if (c.name) {
            info.Set("ui_name", c.name);
        }
        const vxDict* answer = game.StoreClientUserInfo(c.client, info, false, true);
        // The answer is null when the information was stored as it came, so a client is told only
        // about a changed name.
        EXPECT_EQ(answer != nullptr, c.answered);
        EXPECT_STREQ(game.clientUserInfo[c.client].GetString("ui_name"), c.stored);
        if (answer) {
            EXPECT_STREQ(answer->GetString("ui_name"), c.stored);
        }
    }
    vxDict info;
    info.Set("ui_name", "bob");
    // No slot has this number, so nothing is stored and there is no answer.
    EXPECT_EQ(game.StoreClientUserInfo(40, info, true, true), nullptr);
    EXPECT_TRUE(game.isClient);  // taken before the number is checked
}

TEST_F(MultiplayerCommandsTest, ArgumentsNameAClientByNumberOrName) {
    vxPlayer* zero = AddPlayer(0);
    AddPlayer(1);
    vxPlayer* three = AddPlayer(3);
    game.clientUserInfo[0].Set("ui_name", "^1Red^0Eye");
    // The argument "3" must find the player in slot 3 and not this one, whose name merely begins
    // with the digit.
    game.clientUserInfo[1].Set("ui_name", "3_");
    game.clientUserInfo[3].Set("ui_name", "Bob");
    const struct {
        const char* line;
        vxEntity* found;
        const char* printed;
    } cases[] = {
        {"kill 3", three, ""},
        {"kill redeye", zero, ""},
        {"kill", nullptr, ""},
        {"kill \"\"", nullptr, ""},
        // Out of range finds nobody: client 0 is often the host.
        {"kill 7", nullptr, "Player '7' not found\n"},
        {"kill -1", nullptr, "Player '-1' not found\n"},
        {"kill nobody", nullptr, "Player 'nobody' not found\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Printed();
        EXPECT_EQ(game.EntityByClientArgs(Args(c.line)), c.found);
        EXPECT_EQ(Printed(), c.printed);
    }
}

TEST_F(MultiplayerCommandsTest, NextClientSkipsEmptySlots) {
    game.numClients = 0;
    // With no clients at all the search still ends and gives 0.
    EXPECT_EQ(game.NextClientNum(5), 0);
    AddPlayer(1);
    AddPlayer(4);
    EXPECT_EQ(game.NextClientNum(1), 4);
    // The search wraps past the last client and passes over the empty slot 0. When client 1 is
    // alone, below, it comes back to client 1 itself.
    EXPECT_EQ(game.NextClientNum(4), 1);
    RemovePlayer(4);
    EXPECT_EQ(game.NextClientNum(1), 1);
}

TEST_F(MultiplayerCommandsTest, AHostileNameIsKickedAndKilledWithoutRunningIt) {
    AddPlayer(0);
    AddPlayer(1);
    game.clientUserInfo[1].Set("ui_name", "a';quit;'");
    vxMultiplayerGame::GameKick_f(Args("gameKick 1"));
    // The command is built from the client's number. The quotes and semicolons in the name would
    // otherwise split it into further commands, here a "quit".
    EXPECT_EQ(Executed(), std::vector<std::string>{"kick 1\n"});
    EXPECT_NE(LastChat().find("kicking out client 1 'a';quit;'^0'"), std::string::npos) << LastChat();

    vxMultiplayerGame::Kill_f(Args("kill 1"));
    // Kill acts on the player directly and puts nothing in the command buffer; the name appears
    // only as chat text.
    EXPECT_TRUE(Executed().empty());
    EXPECT_NE(LastChat().find("killed client 1 'a';quit;'^0'"), std::string::npos) << LastChat();
}

TEST_F(MultiplayerCommandsTest, CommandsRefuseOutsideTheirGame) {
    const struct {
        bool multiplayer;
        bool client;
        void (*command)(const vxCmdArgs&);
        const char* line;
        const char* printed;
    } cases[] = {
        {false, false, vxMultiplayerGame::SayTeam_f, "sayTeam hi", "sayTeam can only be used in a multiplayer game\n"},
        {true, false, vxMultiplayerGame::Say_f, "say", "usage: say <text>\n"},
        {false, false, vxMultiplayerGame::GameKick_f, "gameKick 0", "kick can only be used in a multiplayer game\n"},
        {true, true, vxMultiplayerGame::GameKick_f, "gameKick 0", "You have no such power. This is a server command\n"},
        {true, false, vxMultiplayerGame::GameKick_f, "gameKick",
         "usage: kick <client nickname> or kick <client index>\n"},
        {true, false, vxMultiplayerGame::Kill_f, "kill", "kill <client nickname> or kill <client index>\n"},
        {true, false, vxMultiplayerGame::TestId_f, "testid", "usage: testid <string id>\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Both flags are set for every case, since they stay as the case before left them. The
        // rows without an argument are multiplayer and not a client, so the usage text is what
        // stops them.
        game.isMultiplayer = c.multiplayer;
        game.isClient = c.client;
        Printed();
        c.command(Args(c.line));
        EXPECT_EQ(Printed(), c.printed);
        EXPECT_TRUE(Executed().empty());
    }
}

TEST_F(MultiplayerCommandsTest, SayDropsTheNewlineAndSpeaksAsTheHost) {
    AddPlayer(0);
    game.localClientNum = 0;
    game.clientUserInfo[0].Set("ui_name", "Host");
    vxCmdArgs args;
    args.AppendArg("say");
    // Added directly instead of through the tokenizer, so that the newline is part of the argument
    // itself.
    args.AppendArg("hello\n");
    vxMultiplayerGame::Say_f(args);
    EXPECT_NE(LastChat().find("Host^0: hello"), std::string::npos) << LastChat();
    // The chat line ends with a newline of its own, so one left in the argument would show up as
    // two in a row.
    EXPECT_EQ(LastChat().find("hello\n\n"), std::string::npos);
}

TEST_F(MultiplayerCommandsTest, TestIdShowsPlaceholdersAsText) {
    // The arguments are joined without a space: "0" and "1" give "#str_01".
    vxMultiplayerGame::TestId_f(Args("testid 0 1"));
    EXPECT_NE(LastChat().find("#str_01"), std::string::npos) << LastChat();
    // The text has to reach the chat as an argument and not as the format string, or "%s" and "%d"
    // would read values that were never passed.
    vxMultiplayerGame::AddChatLine_f(Args("addChatLine \"50%s %d\""));
    EXPECT_NE(LastChat().find("50%s %d"), std::string::npos) << LastChat();
}

}  // namespace
