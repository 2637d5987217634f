// The network front: master addresses, the user-command coding and repeat rule, the console's
// hold on input and the session command a game frame returns.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/lib/BitMsg.h"
#include "framework/CVarSystem.h"
#include "framework/Console.h"
#include "framework/UsercmdGen.h"
#include "game/Game.h"
#include "session/AsyncNetwork.h"
#include "session/Session.h"
#include "tests/support/GameDouble.h"
#include "tests/support/ScopedGlobal.h"
#include "tests/support/SessionDouble.h"
#include "tests/support/TestCommon.h"

namespace {

// Exercises the static functions of vxAsyncNetwork directly, with small doubles standing in for
// the engine globals they reach. The console double feeds in a chosen state, while the others
// record the inhibit and GUI calls that come back. Tests that swap a global declare the double
// first and its scope second, so the scope ends while the double still exists. The fixture clears
// captured output and runs vxAsyncNetwork::Init before each of its tests; the user-command tests
// are pure value checks and do without it.
class vxOpenConsole : public vxConsole {
public:
    bool open = false;
    void Init() override {}
    void Shutdown() override {}
    void LoadGraphics() override {}
    bool ProcessEvent(const sysEvent_t*, bool) override { return false; }
    bool Active() override { return open; }
    void ClearNotifyLines() override {}
    void Close() override {}
    void Draw(bool) override {}
    void Print(const char*) override {}
    void SaveHistory() override {}
    void LoadHistory() override {}
};

// Keeps one bit per inhibit reason, so a test can tell which reasons are held at the moment rather
// than how often they were set. Setting a reason twice leaves one bit, and a single release clears
// it.
class vxInhibitRecorder : public vxUsercmdGen {
public:
    int reasons = 0;
    void Init() override {}
    void InitForNewMap() override {}
    void Shutdown() override {}
    void Clear() override {}
    void ClearAngles() override {}
    void InhibitUsercmd(int reason, bool inhibit) override {
        if (inhibit) {
            // The reason is a bit position, not a mask: reason 2 sets bit value 4. It must
            // therefore stay below the width of an int.
            reasons |= 1 << reason;
        } else {
            reasons &= ~(1 << reason);
        }
    }
    vxUsercmd TicCmd(int) override { return vxUsercmd{}; }
    void UsercmdInterrupt() override {}
    int CommandStringUsercmdData(const char*) override { return 0; }
    int NumButtons() override { return 0; }
    const char* ButtonName(int) override { return ""; }
    void MouseState(int*, int*, int*, bool*) override {}
    int ButtonState(int) override { return 0; }
    int KeyState(int) override { return 0; }
    vxUsercmd GetDirectUsercmd() override { return vxUsercmd{}; }
    void JournaledEvent(const sysEvent_t&) override {}
};

class vxMenuSession : public vxSessionDouble {
public:
    // Counted apart from the pointer because a null gui alone could not tell "never called" from
    // "called with null".
    int setGuiCalls = 0;
    vxUserInterface* gui = nullptr;
    void SetGUI(vxUserInterface* newGui, HandleGuiCommand_t) override {
        setGuiCalls++;
        gui = newGui;
    }
};

class vxMenuGame : public vxGameDouble {
public:
    // Only a distinct, non-null address to compare against. No vxUserInterface lives there, so
    // nothing may call through it or dereference it.
    vxUserInterface* menu = reinterpret_cast<vxUserInterface*>(&menuStorage);
    vxUserInterface* GetMultiplayerMenu() override { return menu; }

private:
    int menuStorage = 0;
};

class AsyncNetworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        testCommon.Reset();
        vxAsyncNetwork::Init();
    }
    void TearDown() override {
        // The variables live in the global cvarSystem and outlast a test, so a name left here
        // would leak into the next one. Master 0 is missing from the list because it is read-only.
        for (const char* name : {"net_master1", "net_master2", "net_master3", "net_master4"}) {
            cvarSystem->SetCVarString(name, "");
        }
    }
};

TEST_F(AsyncNetworkTest, MasterAddressesResolveOncePerChangeOfTheirVariable) {
    vxNetAdr adr;
    // The read-only first master is this machine until one is configured.
    ASSERT_TRUE(vxAsyncNetwork::GetMasterAddress(0, adr));
    EXPECT_EQ(adr.ip[0], 127);
    EXPECT_EQ(adr.port, 27650);
    EXPECT_EQ(vxAsyncNetwork::GetMasterAddress().port, 27650);

    // A name without a port takes the master port; one with a port keeps it.
    cvarSystem->SetCVarString("net_master1", "127.0.0.1");
    ASSERT_TRUE(vxAsyncNetwork::GetMasterAddress(1, adr));
    EXPECT_EQ(adr.port, 27650);
    cvarSystem->SetCVarString("net_master3", "127.0.0.1:28000");
    ASSERT_TRUE(vxAsyncNetwork::GetMasterAddress(3, adr));
    EXPECT_EQ(adr.port, 28000);

    // An empty name is skipped silently, a bad one reported once until the variable changes.
    EXPECT_FALSE(vxAsyncNetwork::GetMasterAddress(4, adr));
    cvarSystem->SetCVarString("net_master2", "no.such.host.invalid");
    EXPECT_FALSE(vxAsyncNetwork::GetMasterAddress(2, adr));
    // The comparison covers the whole output since SetUp, so it also proves that the successful
    // lookups and the empty fourth name printed nothing.
    EXPECT_EQ(testCommon.printed, "Failed to resolve master2: no.such.host.invalid\n");
    testCommon.Reset();
    // The second call returns true although the name never resolved: the remembered failure is
    // handed out as an address of type NA_BAD. A true result alone does not mean the address is
    // usable.
    ASSERT_TRUE(vxAsyncNetwork::GetMasterAddress(2, adr));
    EXPECT_EQ(adr.type, NA_BAD);
    EXPECT_EQ(testCommon.printed, "");
    cvarSystem->SetCVarString("net_master2", "127.0.0.1:27999");
    ASSERT_TRUE(vxAsyncNetwork::GetMasterAddress(2, adr));
    EXPECT_EQ(adr.port, 27999);
    // Index 5 lies past the last master variable and is refused.
    EXPECT_FALSE(vxAsyncNetwork::GetMasterAddress(5, adr));
}

vxUsercmd Command(int time, int buttons, int forward, int right, int up) {
    vxUsercmd cmd;
    // Clears the fields that have no parameter, such as angles, mouse, impulse and duplicateCount,
    // so that comparisons never depend on stack contents.
    memset(&cmd, 0, sizeof(cmd));
    cmd.gameTime = time;
    // The narrowing keeps the bit pattern, so 0x81 stays 0x81 in the unsigned button byte. Moves
    // must fit -128 to 127.
    cmd.buttons = static_cast<uint8_t>(buttons);
    cmd.forwardMove = static_cast<int8_t>(forward);
    cmd.rightMove = static_cast<int8_t>(right);
    cmd.upMove = static_cast<int8_t>(up);
    return cmd;
}

TEST(AsyncNetworkUsercmd, DuplicatesFadeAttackAndLargeMovesPastTwentyFiveRepeats) {
    struct vxCase {
        int previousCount;
        int forward, right, up;
        int wantForward, wantRight, wantUp;
        bool attack;
    };
    // The limit applies to the new count: 24 becomes 25 and passes whole, 25 becomes 26 and fades.
    // Shifting right rounds down, so 127 gives 63, 3 gives 1 and -3 gives -2. Moves of magnitude 2
    // or less stay as they are, which keeps a slow move from fading to 0.
    const vxCase cases[] = {
        {24, 127, -128, 2, 127, -128, 2, true},  // the 25th repeat still fires
        {25, 127, -128, 2, 63, -64, 2, false},   // the 26th: halved by arithmetic shift
        {25, 3, -3, -2, 1, -2, -2, false},
        {40, -1, 1, 0, -1, 1, 0, false},
    };
    for (const vxCase& c : cases) {
        vxUsercmd previous = Command(100, UCB_ATTACK | UCB_RUN, c.forward, c.right, c.up);
        previous.duplicateCount = c.previousCount;
        previous.angles[1] = 1234;
        vxUsercmd current = Command(100, 0, 0, 0, 0);
        // Both commands carry time 100, so current counts as missing input and is filled from
        // previous. Frame 7 and time 116 come from the arguments, not from the copied command.
        ASSERT_TRUE(vxAsyncNetwork::DuplicateUsercmd(previous, current, 7, 116));
        EXPECT_EQ(current.gameFrame, 7);
        EXPECT_EQ(current.gameTime, 116);
        EXPECT_EQ(current.duplicateCount, c.previousCount + 1);
        EXPECT_EQ(current.forwardMove, c.wantForward) << c.previousCount;
        EXPECT_EQ(current.rightMove, c.wantRight) << c.previousCount;
        EXPECT_EQ(current.upMove, c.wantUp) << c.previousCount;
        EXPECT_EQ((current.buttons & UCB_ATTACK) != 0, c.attack) << c.previousCount;
        // Fading removes the attack bit alone; the other buttons keep repeating.
        EXPECT_TRUE(current.buttons & UCB_RUN);
        EXPECT_EQ(current.angles[1], 1234);
    }
    // Newer input is left alone; an equal time is no new input.
    vxUsercmd previous = Command(100, 0, 10, 0, 0);
    vxUsercmd newer = Command(101, 0, 5, 0, 0);
    EXPECT_FALSE(vxAsyncNetwork::DuplicateUsercmd(previous, newer, 1, 200));
    EXPECT_EQ(newer.forwardMove, 5);
    vxUsercmd same = Command(100, 0, 5, 0, 0);
    EXPECT_TRUE(vxAsyncNetwork::DuplicateUsercmd(previous, same, 1, 200));
    EXPECT_EQ(same.forwardMove, 10);
}

TEST(AsyncNetworkUsercmd, InputChangeIgnoresMouseImpulseAndFlags) {
    const vxUsercmd base = Command(0, 1, 2, 3, 4);
    struct vxCase {
        const char* field;
        void (*change)(vxUsercmd&);
        bool changed;
    };
    // Each row alters a single kind of input on a fresh copy of base, so a failure names the field
    // responsible. The false rows matter as much as the true ones: time differs between any two
    // frames and must not count as new input.
    const vxCase cases[] = {
        {"buttons", [](vxUsercmd& c) { c.buttons ^= 2; }, true},
        {"forward", [](vxUsercmd& c) { c.forwardMove++; }, true},
        {"right", [](vxUsercmd& c) { c.rightMove++; }, true},
        {"up", [](vxUsercmd& c) { c.upMove++; }, true},
        {"pitch", [](vxUsercmd& c) { c.angles[0]++; }, true},
        {"yaw", [](vxUsercmd& c) { c.angles[1]++; }, true},
        {"roll", [](vxUsercmd& c) { c.angles[2]++; }, true},
        {"mouse", [](vxUsercmd& c) { c.mouseX = 50, c.mouseY = -50; }, false},
        {"impulse", [](vxUsercmd& c) { c.impulse = 9; }, false},
        {"flags", [](vxUsercmd& c) { c.flags = 1; }, false},
        {"time", [](vxUsercmd& c) { c.gameTime = 99; }, false},
    };
    for (const vxCase& c : cases) {
        vxUsercmd changed = base;
        c.change(changed);
        EXPECT_EQ(vxAsyncNetwork::UsercmdInputChanged(base, changed), c.changed) << c.field;
    }
}

TEST(AsyncNetworkUsercmd, CommandsTravelWholeOrAgainstABase) {
    vxUsercmd cmd = Command(0x01020304, 0x81, -2, 3, -128);
    cmd.mouseX = -300;
    cmd.mouseY = 7;
    cmd.angles[0] = 0x1234;
    cmd.angles[1] = -1;
    cmd.angles[2] = 5;
    cmd.impulse = 4;
    cmd.sequence = 77;
    uint8_t buffer[64];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.BeginWriting();
    vxAsyncNetwork::WriteUserCmdDelta(msg, cmd, nullptr);
    // Little-endian, 18 bytes: time in four, buttons 0x81, mouse -300 as d4 fe and 7 as 07 00, the
    // three moves as fe 03 80, then three two-byte angles. Reordering or resizing a field changes
    // this layout for both ends.
    const uint8_t whole[] = {0x04, 0x03, 0x02, 0x01, 0x81, 0xd4, 0xfe, 0x07, 0x00,
                             0xfe, 0x03, 0x80, 0x34, 0x12, 0xff, 0xff, 0x05, 0x00};
    ASSERT_EQ(msg.GetSize(), static_cast<int>(sizeof(whole)));
    EXPECT_EQ(memcmp(buffer, whole, sizeof(whole)), 0);

    vxUsercmd read;
    // A non-zero fill shows up any field the reader forgets to set; with zeros, the checks for 0
    // below would pass by accident.
    memset(&read, 0x55, sizeof(read));
    msg.BeginReading();
    vxAsyncNetwork::ReadUserCmdDelta(msg, read, nullptr);
    EXPECT_EQ(read.gameTime, cmd.gameTime);
    vxUsercmd travelled = cmd;
    // Impulse is not sent, so it is cleared before comparing. Sequence stays 77 here while read
    // holds 0, so the equality operator does not take sequence into account.
    travelled.impulse = 0;
    EXPECT_TRUE(read == travelled);
    // What does not travel reads as 0.
    EXPECT_EQ(read.impulse, 0);
    EXPECT_EQ(read.sequence, 0);
    EXPECT_EQ(read.gameFrame, 0);

    // Equal to its base: one bit a field after the time counter's length of 0.
    msg.BeginWriting();
    vxAsyncNetwork::WriteUserCmdDelta(msg, cmd, &cmd);
    // Five bits hold the time counter's length, and the nine are buttons, two mouse axes, three
    // moves and three angles: 14 bits in all, against 144 for the whole form.
    EXPECT_EQ(msg.GetNumBitsWritten(), 5 + 9);
    vxUsercmd next = cmd;
    next.gameTime += 16;
    next.forwardMove = 100;
    msg.BeginWriting();
    vxAsyncNetwork::WriteUserCmdDelta(msg, next, &cmd);
    msg.BeginReading();
    // The reader needs the same base as the writer, since unchanged fields are sent only as a bit
    // and their values come from the base.
    vxAsyncNetwork::ReadUserCmdDelta(msg, read, &cmd);
    EXPECT_EQ(read.gameTime, next.gameTime);
    EXPECT_EQ(read.forwardMove, 100);
    EXPECT_EQ(read.angles[0], 0x1234);
}

TEST_F(AsyncNetworkTest, AnOpenConsoleHoldsTheNetworksInhibitReason) {
    vxOpenConsole openConsole;
    vxInhibitRecorder inhibits;
    vxScopedGlobal<vxConsole> consoleScope(console, &openConsole);
    vxScopedGlobal<vxUsercmdGen> usercmdScope(usercmdGen, &inhibits);
    openConsole.open = true;
    vxAsyncNetwork::RunFrame();
    EXPECT_EQ(inhibits.reasons, 1 << INHIBIT_ASYNC);
    openConsole.open = false;
    // The release has to come from RunFrame itself: once the console closes, the next frame clears
    // the bit. Otherwise input would stay held.
    vxAsyncNetwork::RunFrame();
    EXPECT_EQ(inhibits.reasons, 0);
}

TEST_F(AsyncNetworkTest, OnlyGameStartMenuOpensTheMultiplayerMenu) {
    vxMenuSession menuSession;
    vxMenuGame menuGame;
    vxScopedGlobal<vxSession> sessionScope(session, &menuSession);
    vxScopedGlobal<vxGame> gameScope(game, &menuGame);
    // An empty string, a longer name with the right prefix and an unrelated command must all leave
    // the GUI alone, so the match is on the whole word. The upper-case call below shows that
    // letter case is ignored.
    vxAsyncNetwork::ExecuteSessionCommand("");
    vxAsyncNetwork::ExecuteSessionCommand("game_startmenux");
    vxAsyncNetwork::ExecuteSessionCommand("disconnect");
    EXPECT_EQ(menuSession.setGuiCalls, 0);
    vxAsyncNetwork::ExecuteSessionCommand("GAME_STARTMENU");
    EXPECT_EQ(menuSession.setGuiCalls, 1);
    EXPECT_EQ(menuSession.gui, menuGame.menu);
}

}  // namespace
