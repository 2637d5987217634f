// Drives the terminal console in a forked child: on a pseudo-terminal for line editing,
// history, completion, output around the typed line and the terminal modes at exit; on a
// pipe for whole-line reading with the terminal console off.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "core/lib/CmdArgs.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/System.h"
#include "tests/support/EngineProcess.h"
#include "tests/support/TempFolder.h"

namespace {

void NoCommand(const vxCmdArgs&) {}

// The child's frame loop: every completed line comes back as "<line>"; "later" prints a
// message a moment afterwards, so it lands while the next line is being typed, and "fail later"
// a fatal error the same way; "quit" leaves through the engine's exit path.
[[noreturn]] void TerminalChild(bool tty, const char* term) {
    if (term)
        setenv("TERM", term, 1);
    else
        unsetenv("TERM");
    cmdSystem->AddCommand("vxtermtest_alpha", NoCommand, 0, "");
    cvarSystem->SetCVarBool("in_tty", tty);
    Sys_InitTerminalConsole();
    unsigned int messageAt = 0;
    unsigned int failAt = 0;
    const unsigned int giveUp = Sys_Milliseconds() + 20000;
    while (Sys_Milliseconds() < giveUp) {
        if (const char* line = Sys_ReadTerminalLine()) {
            Sys_Printf("<%s>\n", line);
            if (strcmp(line, "quit") == 0)
                Sys_Exit(0);
            if (strcmp(line, "later") == 0)
                messageAt = Sys_Milliseconds() + 300;
            if (strcmp(line, "fail later") == 0)
                failAt = Sys_Milliseconds() + 300;
        }
        if (messageAt && Sys_Milliseconds() >= messageAt) {
            Sys_Printf("MESSAGE\n");
            messageAt = 0;
        }
        if (failAt && Sys_Milliseconds() >= failAt) {
            Sys_Error("boom %d", 5);
        }
        usleep(2000);
    }
    Sys_Exit(3);
}

// The built engine in a temporary game folder, run on the given standard input and output.
[[noreturn]] void EngineChild(const std::string& folder, const char* inTty) {
    if (chdir(folder.c_str()) != 0)
        _exit(99);
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    setenv("TERM", "xterm", 1);
    const std::string config = folder + "/config", save = folder + "/save";
    execl(VX_ENGINE_PATH, VX_ENGINE_PATH, "+set", "in_tty", inTty, "+set", "fs_configpath", config.c_str(), "+set",
          "fs_savepath", save.c_str(), static_cast<char*>(nullptr));
    _exit(98);
}

// One child on one end of a pseudo-terminal or of two pipes; the test writes its input and
// reads everything it prints.
class TerminalConsoleTest : public testing::Test {
protected:
    void TearDown() override {
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (input >= 0)
            close(input);
        if (output >= 0 && output != input)
            close(output);
        if (slave >= 0)
            close(slave);
        TearDownFolder();
        folder.clear();
    }

    void TearDownFolder() {
        if (!folder.empty()) {
            EXPECT_TRUE(vxTempFolder::RemoveTree(folder));
        }
    }

    // A game folder for the engine: what it cannot start without.
    void MakeGameFolder() {
        folder = vxTempFolder::Create("vx_terminal");
        ASSERT_FALSE(folder.empty());
        ASSERT_TRUE(vxMakeEngineBase(folder));
    }

    void StartOnTerminal(const char* term = "xterm", bool engine = false, bool lineEditing = true) {
        int master = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        ASSERT_EQ(tcgetattr(slave, &before), 0);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(slave, 2);
            close(master);
            if (engine)
                EngineChild(folder, "1");
            TerminalChild(lineEditing, term);
        }
        input = output = master;
    }

    void StartOnPipe(bool tty, bool engine = false) {
        int toChild[2], fromChild[2];
        ASSERT_EQ(pipe(toChild), 0);
        ASSERT_EQ(pipe(fromChild), 0);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            close(toChild[1]);
            close(fromChild[0]);
            if (engine)
                EngineChild(folder, tty ? "1" : "0");
            TerminalChild(tty, "xterm");
        }
        close(toChild[0]);
        close(fromChild[1]);
        input = toChild[1];
        output = fromChild[0];
    }

    // Standard input is a named fifo, which every write below opens and closes again.
    void StartOnFifo() {
        folder = vxTempFolder::Create("vx_terminal");
        ASSERT_FALSE(folder.empty());
        fifoPath = folder + "/input";
        ASSERT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);
        int fromChild[2];
        ASSERT_EQ(pipe(fromChild), 0);
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int fifo = open(fifoPath.c_str(), O_RDONLY);
            if (fifo < 0)
                _exit(97);
            dup2(fifo, 0);
            dup2(fromChild[1], 1);
            close(fromChild[0]);
            TerminalChild(false, "xterm");
        }
        close(fromChild[1]);
        output = fromChild[0];
    }

    void WriteToFifo(const std::string& bytes) {
        const int writer = open(fifoPath.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        EXPECT_EQ(write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(writer);
    }

    void Type(const std::string& bytes) {
        ASSERT_EQ(write(input, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Reads until the text has appeared in what the child printed; false after the limit.
    // The limit is the release tree's; the sanitizer trees and a loaded machine scale it.
    bool WaitFor(const std::string& text, int releaseMilliseconds = 10000) {
        const int milliseconds = vxScaledMilliseconds(releaseMilliseconds);
        for (int waited = 0; waited < milliseconds && printed.find(text) == std::string::npos;) {
            struct pollfd ready = {output, POLLIN, 0};
            if (poll(&ready, 1, 50) > 0) {
                char buffer[4096];
                const ssize_t got = read(output, buffer, sizeof(buffer));
                if (got <= 0)
                    break;
                printed.append(buffer, static_cast<size_t>(got));
            } else {
                waited += 50;
            }
        }
        return printed.find(text) != std::string::npos;
    }

    int WaitForExit() {
        int status = 0;
        for (int waited = 0; waited < 10000; waited += 10) {
            if (waitpid(child, &status, WNOHANG) == child) {
                child = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(10000);
        }
        return -1;
    }

    pid_t child = -1;
    int input = -1;
    int output = -1;
    int slave = -1;
    std::string folder;
    std::string fifoPath;
    struct termios before = {};
    std::string printed;
};

// ESC [ A and ESC [ B: history back and forward.
const std::string up = "\x1b[A";
const std::string down = "\x1b[B";

TEST_F(TerminalConsoleTest, EditingKeysShapeTheEnteredLine) {
    StartOnTerminal();
    ASSERT_TRUE(WaitFor("terminal support enabled ( use +set in_tty 0 to disable )\r\n")) << printed;
    struct Case {
        const char* typed;
        const char* line;
    };
    const Case cases[] = {
        {"abc\x01x\n", "<xabc>"},                  // Ctrl-A, then typing at the start
        {"abc\x7f\x08\n", "<a>"},                  // delete and Ctrl-H
        {"abcd\x1b[D\x1b[DZ\n", "<abZcd>"},        // left arrow twice
        {"abc\x1b[D\x1b[3~\n", "<ab>"},            // delete under the cursor
        {"abc\x1bOHy\x1bOFz\n", "<yabcz>"},        // home and end
        {"abc\x1b[1~u\x1b[4~\x05v\n", "<uabcv>"},  // home and end, tilde forms, Ctrl-E
    };
    for (const Case& c : cases) {
        Type(c.typed);
        EXPECT_TRUE(WaitFor(std::string(c.line) + "\r\n")) << c.typed << "\n" << printed;
    }
    // The redraw leaves the terminal cursor after the x, three characters before the end.
    EXPECT_NE(printed.find("xabc\b\b\b"), std::string::npos) << printed;
}

TEST_F(TerminalConsoleTest, HistoryStepsBackAndForward) {
    StartOnTerminal();
    ASSERT_TRUE(WaitFor("terminal support enabled")) << printed;
    // With an empty history the typed line stays as it is.
    Type("q" + up + "\n");
    ASSERT_TRUE(WaitFor("<q>")) << printed;
    Type("one\ntwo\nthree\n");
    ASSERT_TRUE(WaitFor("<three>")) << printed;
    Type(up + up + "\n");
    ASSERT_TRUE(WaitFor("<two>")) << printed;
    // Back twice and forward twice returns the line as it was typed, cursor included.
    Type("typed\x1b[D" + up + up + down + down + "X\n");
    EXPECT_TRUE(WaitFor("<typeXd>")) << printed;
}

TEST_F(TerminalConsoleTest, HistoryKeepsTheLast64Lines) {
    StartOnTerminal();
    ASSERT_TRUE(WaitFor("terminal support enabled")) << printed;
    std::string lines;
    for (int i = 1; i <= 65; i++)
        lines += "L" + std::to_string(i) + "\n";
    Type(lines);
    ASSERT_TRUE(WaitFor("<L65>")) << printed;
    // The 65th line replaced the oldest: one step back is L65, 64 steps back L2, and one
    // more wraps to the typed line.
    std::string steps;
    for (int i = 0; i < 64; i++)
        steps += up;
    Type(steps + "\n");
    EXPECT_TRUE(WaitFor("<L2>")) << printed;
    Type("typed" + steps + up + "\n");
    EXPECT_TRUE(WaitFor("<typed>")) << printed;
}

TEST_F(TerminalConsoleTest, TabCompletesCommandNames) {
    StartOnTerminal();
    ASSERT_TRUE(WaitFor("terminal support enabled")) << printed;
    Type("vxtermtest_al\t\n");
    EXPECT_TRUE(WaitFor("<vxtermtest_alpha")) << printed;
}

TEST_F(TerminalConsoleTest, OutputIsPrintedAboveTheTypedLine) {
    StartOnTerminal();
    ASSERT_TRUE(WaitFor("terminal support enabled")) << printed;
    Type("later\n");
    ASSERT_TRUE(WaitFor("<later>")) << printed;
    Type("ab\x1b[D");
    // Hidden: one step right to the end, two erases; then the message, then ab again with
    // the cursor back between a and b.
    EXPECT_TRUE(WaitFor("\x1b[C\b \b\b \bMESSAGE\r\nab\b")) << printed;
}

TEST_F(TerminalConsoleTest, UnknownBytesAreDroppedWithTheRestOfTheInput) {
    StartOnTerminal();
    ASSERT_TRUE(WaitFor("terminal support enabled")) << printed;
    Type("ab");
    ASSERT_TRUE(WaitFor("ab")) << printed;
    Type("\x02xy");
    EXPECT_TRUE(WaitFor("dropping sequence: '2' '120' '121' \r\nab")) << printed;
    Type("\x1b[Zq");
    EXPECT_TRUE(WaitFor("dropping sequence: '27' '91' '90' '113' \r\nab")) << printed;
    Type("\n");
    EXPECT_TRUE(WaitFor("<ab>")) << printed;
}

TEST_F(TerminalConsoleTest, ExitRestoresTheTerminal) {
    ASSERT_NO_FATAL_FAILURE(StartOnTerminal());
    ASSERT_TRUE(WaitFor("terminal support enabled")) << printed;
    struct termios during;
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(fcntl(slave, F_GETFL) & O_NONBLOCK, 0);
    Type("quit\n");
    EXPECT_TRUE(WaitFor("shutdown terminal support")) << printed;
    EXPECT_EQ(WaitForExit(), 0);
    struct termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_cc[VMIN], before.c_cc[VMIN]);
    // The shell shares the open terminal: it must not be left non-blocking.
    EXPECT_EQ(fcntl(slave, F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(TerminalConsoleTest, FatalErrorLeavesOnACleanLine) {
    StartOnTerminal();
    ASSERT_TRUE(WaitFor("terminal support enabled")) << printed;
    Type("fail later\n");
    ASSERT_TRUE(WaitFor("<fail later>")) << printed;
    Type("ab");
    EXPECT_TRUE(WaitFor("\b \b\b \bSys_Error: boom 5\r\nshutdown terminal support\r\n")) << printed;
    EXPECT_EQ(WaitForExit(), 1);
    WaitFor("nothing more comes: read what is left", 200);
    EXPECT_EQ(printed.find("ab", printed.find("Sys_Error")), std::string::npos) << printed;
    struct termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
}

TEST_F(TerminalConsoleTest, UnknownTerminalTypeIsReported) {
    struct Case {
        const char* term;
        bool warned;
    };
    for (const Case c : {Case{"vt100", true}, Case{"xterm", false}, Case{"screen", false}}) {
        TearDown();
        child = input = output = slave = -1;
        printed.clear();
        StartOnTerminal(c.term);
        ASSERT_TRUE(WaitFor("terminal support enabled")) << printed;
        const std::string warning = "WARNING: terminal type '" + std::string(c.term) + "' is unknown";
        EXPECT_EQ(printed.find(warning) != std::string::npos, c.warned) << c.term << "\n" << printed;
    }
}

TEST_F(TerminalConsoleTest, PipedInputArrivesOneWholeLineAtATime) {
    StartOnPipe(true);
    ASSERT_TRUE(WaitFor("terminal support disabled: stdin is not a tty\n")) << printed;
    Type("map test\n");
    EXPECT_TRUE(WaitFor("<map test>\n")) << printed;
    // Two lines in one write are two commands; a line in two writes is one.
    Type("one\ntwo\nthr");
    EXPECT_TRUE(WaitFor("<one>\n<two>\n")) << printed;
    Type("ee\n");
    EXPECT_TRUE(WaitFor("<two>\n<three>\n")) << printed;
}

// The end of the input is not for ever: a terminal's Ctrl-D and a fifo's last writer end it
// for the moment, and what comes after is still read. A line without its line feed prints only
// once the end has been read.
TEST_F(TerminalConsoleTest, TypingAfterCtrlDIsStillRead) {
    StartOnTerminal("xterm", false, false);
    ASSERT_TRUE(WaitFor("terminal support disabled\r\n")) << printed;
    // The first Ctrl-D hands over the unended line, the second reads as the end.
    Type("first\x04\x04");
    ASSERT_TRUE(WaitFor("<first>")) << printed;
    Type("second\n");
    EXPECT_TRUE(WaitFor("<second>")) << printed;
}

TEST_F(TerminalConsoleTest, AFifoWrittenAgainAfterItsEndIsStillRead) {
    ASSERT_NO_FATAL_FAILURE(StartOnFifo());
    WriteToFifo("first");
    ASSERT_TRUE(WaitFor("<first>")) << printed;
    WriteToFifo("second\n");
    EXPECT_TRUE(WaitFor("<second>")) << printed;
}

TEST_F(TerminalConsoleTest, OverlongPipedLineIsRefusedWhole) {
    StartOnPipe(false);
    ASSERT_TRUE(WaitFor("terminal support disabled\n")) << printed;
    Type(std::string(255, 'k') + "\n");
    ASSERT_TRUE(WaitFor("<" + std::string(255, 'k') + ">\n")) << printed;
    // 600 characters: reported once, and no part of them runs as a command.
    Type(std::string(300, 'a') + std::string(300, 'b') + "\nnext\n");
    EXPECT_TRUE(WaitFor("<next>\n")) << printed;
    EXPECT_NE(printed.find("read overflow\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("<a"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("<b"), std::string::npos) << printed;
    // The last line may end the input without a line feed.
    Type("quit");
    close(input);
    input = -1;
    EXPECT_EQ(WaitForExit(), 0);
}

// The whole path through the engine: a typed line runs as a console command in the next
// frame, and quitting hands the terminal back as it was.
TEST_F(TerminalConsoleTest, EngineRunsTypedCommandsAndRestoresTheTerminal) {
    ASSERT_NO_FATAL_FAILURE(MakeGameFolder());
    StartOnTerminal("xterm", true);
    ASSERT_TRUE(WaitFor("terminal support enabled")) << printed;
    Type("echo MARK_typed\n");
    EXPECT_TRUE(WaitFor("echo MARK_typed\r\n")) << printed;
    EXPECT_TRUE(WaitFor("MARK_typed \r\n")) << printed;
    Type("quit\n");
    EXPECT_EQ(WaitForExit(), 0) << printed;
    struct termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(fcntl(slave, F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(TerminalConsoleTest, EngineRunsPipedCommands) {
    ASSERT_NO_FATAL_FAILURE(MakeGameFolder());
    StartOnPipe(false, true);
    Type("echo MARK_piped\nquit\n");
    EXPECT_TRUE(WaitFor("MARK_piped")) << printed;
    EXPECT_EQ(WaitForExit(), 0) << printed;
}

}  // namespace
