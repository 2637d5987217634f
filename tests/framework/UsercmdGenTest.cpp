// The user-command generator fed through the platform's poll lists: SDL events are pushed and
// drained with Sys_GetEvent, as the frame does, and the command shows what the bound keys, the
// mouse and the joystick hold. Also the command's layout and byte form, and the ring of tics.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Input.h"
#include "framework/KeyInput.h"
#include "framework/UsercmdGen.h"
#include "tests/support/SdlEvents.h"
#include "tests/support/TestCommon.h"

namespace {

// What the frame's event loop does: every SDL event becomes an engine event and fills the polls.
void DrainEvents() {
    // Sys_GetEvent does the work as a side effect, so the body is empty. The cap of 1000 makes a
    // queue that never runs dry fail a test instead of hanging it.
    for (int i = 0; i < 1000 && Sys_GetEvent().type != SYSEV_NONE; i++) {
    }
}

// Events pushed since the last call all land in this one command. A press and its release pushed
// together are therefore seen within the same tic, which the wheel and toggle tests rely on.
vxUsercmd NextCmd() {
    DrainEvents();
    return usercmdGen->GetDirectUsercmd();
}

// Gives the action number that ButtonState takes, or 0 for a name the table does not hold.
int Action(const char* name) { return usercmdGen->CommandStringUsercmdData(name); }

// Written again before each test, so a value changed by one test cannot reach the next. The
// expected numbers below are worked out from these values: with m_smooth at 1, for instance, a
// mouse delta counts in full in the tic it arrives.
const char* const defaults[][2] = {
    {"in_alwaysRun", "0"},     {"in_anglespeedkey", "2.5"}, {"in_yawspeed", "140"}, {"in_pitchspeed", "140"},
    {"m_smooth", "1"},         {"m_strafeSmooth", "1"},     {"sensitivity", "7.5"}, {"m_showMouseRate", "0"},
    {"m_strafeScale", "6.25"}, {"m_yaw", "0.022"},          {"m_pitch", "0.022"},   {"com_sensitivityJOY", "50"},
    {"in_freeLook", "1"},      {"in_toggleCrouch", "0"},    {"in_toggleRun", "0"},  {"in_toggleZoom", "0"},
};

// The generator, key table, command system and cvars are globals that outlive a test, so each test
// has to start by putting them back into a known state.
class UsercmdGenTest : public testing::Test {
protected:
    // SDL's event queue must exist before the first push. SDL counts subsystem starts, so the
    // single quit in the teardown balances this one.
    static void SetUpTestSuite() { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_EVENTS); }

    // The cvars get their values before ResetGenerator, because that already makes commands from
    // them. The recorder is cleared last, so a test that counts errors sees only its own.
    void SetUp() override {
        vxLib::cvarSystem = cvarSystem;
        vxCVar::RegisterStaticVars();
        cmdSystem->Init();
        vxKeyTable::Init();
        for (const auto& d : defaults) {
            cvarSystem->SetCVarString(d[0], d[1]);
        }
        ResetGenerator();
        testCommon.Reset();
    }
    // Takes the systems down in the reverse order of SetUp. The interrupt test expects a generator
    // that is not initialised, so its Init must not carry over to a later run.
    void TearDown() override {
        usercmdGen->Shutdown();
        vxKeyTable::Shutdown();
        cmdSystem->Shutdown();
        Sys_ClearEvents();
    }

    // Setting a binding releases buttons already held, as RebindingReleasesHeldButtons checks, so
    // bind a key before pushing its press.
    static void Bind(int key, const char* binding) { vxKeyTable::SetBinding(key, binding); }

    // Also called in the middle of tests that need zero angles and an empty mouse history again.
    // Old events go first, then the centred axes are drained into the polls, and only then do the
    // commands run that use them up.
    static void ResetGenerator() {
        Sys_ClearEvents();
        // The joystick axes keep their last values across maps.
        for (Uint8 axis = 0; axis < 4; axis++) {
            PushAxis(axis, 0);
        }
        DrainEvents();
        usercmdGen->InitForNewMap();
        // Empties the mouse history that every command shares.
        for (int i = 0; i < 8; i++) {
            // Each command without motion puts a zero sample into the history. Eight are enough,
            // since larger m_smooth values act like 8 (see SmoothingSampleCountsAreClamped).
            usercmdGen->GetDirectUsercmd();
        }
    }
    // The total keeps running from test to test, so callers take it as a baseline and compare
    // differences, not absolute values.
    static int MouseTotalX() {
        int x, y, button;
        bool down;
        usercmdGen->MouseState(&x, &y, &button, &down);
        return x;
    }
};

// Turns degrees into the command's 16-bit angle, 65536 steps to the circle. The value is cut to an
// int first because converting an out-of-range float straight to int16_t is undefined, while the
// int wraps: 270 degrees gives 49152 and then -16384. Fractions are dropped, so 2.24 degrees gives
// 407.
int16_t Short(float degrees) { return static_cast<int16_t>(static_cast<int>(degrees * 182.04445f)); }

// ---------------------------------------------------------------------------------------------
// The command's layout

TEST(UsercmdTest, LayoutIsThirtyTwoBytesInFieldOrder) {
    // The fields fill the 32 bytes without padding: three ints to 12, four bytes to 16, three
    // angles to 22, two mouse shorts to 26, two bytes to 28 and the sequence. Tests that compare
    // whole commands with memcmp depend on that.
    EXPECT_EQ(sizeof(vxUsercmd), 32u);
    EXPECT_EQ(offsetof(vxUsercmd, gameFrame), 0u);
    EXPECT_EQ(offsetof(vxUsercmd, gameTime), 4u);
    EXPECT_EQ(offsetof(vxUsercmd, duplicateCount), 8u);
    EXPECT_EQ(offsetof(vxUsercmd, buttons), 12u);
    EXPECT_EQ(offsetof(vxUsercmd, forwardMove), 13u);
    EXPECT_EQ(offsetof(vxUsercmd, rightMove), 14u);
    EXPECT_EQ(offsetof(vxUsercmd, upMove), 15u);
    EXPECT_EQ(offsetof(vxUsercmd, angles), 16u);
    EXPECT_EQ(offsetof(vxUsercmd, mouseX), 22u);
    EXPECT_EQ(offsetof(vxUsercmd, mouseY), 24u);
    EXPECT_EQ(offsetof(vxUsercmd, impulse), 26u);
    EXPECT_EQ(offsetof(vxUsercmd, flags), 27u);
    EXPECT_EQ(offsetof(vxUsercmd, sequence), 28u);
}

TEST(UsercmdTest, ByteSwapMakesAnglesAndSequenceLittleEndian) {
    vxUsercmd cmd = {};
    // Each byte of the value differs, so a swap of this field would show.
    cmd.gameFrame = 0x01020304;
    cmd.angles[0] = 0x1122;
    cmd.angles[1] = -2;  // 0xfffe
    cmd.angles[2] = 0x3344;
    cmd.mouseX = 0x5566;
    cmd.sequence = 0x0a0b0c0d;
    cmd.ByteSwap();
    // The check reads raw memory because the swapped fields hold different numbers on a big-endian
    // host, while their bytes are the same on both.
    unsigned char bytes[32];
    memcpy(bytes, &cmd, sizeof(bytes));
    const unsigned char angles[] = {0x22, 0x11, 0xfe, 0xff, 0x44, 0x33};
    const unsigned char sequence[] = {0x0d, 0x0c, 0x0b, 0x0a};
    EXPECT_EQ(memcmp(bytes + 16, angles, sizeof(angles)), 0);
    EXPECT_EQ(memcmp(bytes + 28, sequence, sizeof(sequence)), 0);
    // The other fields stay in host order.
    EXPECT_EQ(cmd.gameFrame, 0x01020304);
    EXPECT_EQ(cmd.mouseX, 0x5566);
    // The swap is its own inverse, so a second call brings back the host's values on either byte
    // order.
    cmd.ByteSwap();
    EXPECT_EQ(cmd.angles[1], -2);
    EXPECT_EQ(cmd.sequence, 0x0a0b0c0d);
}

TEST(UsercmdTest, EqualityIgnoresFrameTimeDuplicatesAndSequence) {
    vxUsercmd a = {};
    // Buttons and one angle start out non-zero, so that the changes below which set them to 0
    // really change something.
    a.buttons = UCB_ATTACK;
    a.angles[2] = 7;
    vxUsercmd b = a;
    b.gameFrame = 5;
    b.gameTime = 80;
    b.duplicateCount = 2;
    b.sequence = 9;
    EXPECT_TRUE(a == b);
    const struct {
        const char* field;
        void (*change)(vxUsercmd&);
    } changes[] = {
        {"buttons", [](vxUsercmd& c) { c.buttons = 0; }},     {"forwardMove", [](vxUsercmd& c) { c.forwardMove = 1; }},
        {"rightMove", [](vxUsercmd& c) { c.rightMove = 1; }}, {"upMove", [](vxUsercmd& c) { c.upMove = 1; }},
        {"angles", [](vxUsercmd& c) { c.angles[2] = 0; }},    {"mouseX", [](vxUsercmd& c) { c.mouseX = 1; }},
        {"mouseY", [](vxUsercmd& c) { c.mouseY = 1; }},       {"impulse", [](vxUsercmd& c) { c.impulse = 1; }},
        {"flags", [](vxUsercmd& c) { c.flags = 1; }},
    };
    for (const auto& c : changes) {
        // Each change is made to a new copy, so a field missing from the comparison cannot hide
        // behind an earlier change.
        vxUsercmd changed = a;
        c.change(changed);
        EXPECT_TRUE(a != changed) << c.field;
    }
}

// ---------------------------------------------------------------------------------------------
// The button table

TEST_F(UsercmdGenTest, ButtonTableNamesAndActions) {
    // Names match in any letter case but only as a whole: "_MOVEDOWN" is found, "_forward " with
    // its trailing space is not. The impulses run on from 25, so _impulse19 is 25 + 19 = 44 and
    // _impulse63 is 88.
    const struct {
        const char* name;
        int action;
    } cases[] = {
        {"_moveUp", 1},     {"_MOVEDOWN", 2},    {"_left", 3},     {"_right", 4},     {"_forward", 5},
        {"_back", 6},       {"_lookUp", 7},      {"_lookDown", 8}, {"_strafe", 9},    {"_moveLeft", 10},
        {"_moveRight", 11}, {"_button0", 12},    {"_button7", 19}, {"_attack", 20},   {"_speed", 21},
        {"_zoom", 22},      {"_showScores", 23}, {"_mlook", 24},   {"_impulse0", 25}, {"_impulse19", 44},
        {"_impulse63", 88}, {"_impulse64", 0},   {"forward", 0},   {"", 0},           {"_forward ", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Action(c.name), c.action) << c.name;
    }
    EXPECT_EQ(Action(nullptr), 0);
    // The count includes the empty name that ends the table, so the usable indexes are 0 to 87. An
    // index is not an action number: _attack sits at index 11 but is action 20.
    EXPECT_EQ(usercmdGen->NumButtons(), 89);
    EXPECT_STREQ(usercmdGen->ButtonName(0), "_moveUp");
    EXPECT_STREQ(usercmdGen->ButtonName(11), "_attack");
    EXPECT_STREQ(usercmdGen->ButtonName(16), "_button0");
    EXPECT_STREQ(usercmdGen->ButtonName(87), "_impulse63");
    EXPECT_STREQ(usercmdGen->ButtonName(88), "");
    EXPECT_STREQ(usercmdGen->ButtonName(-1), "");
    for (int i = 0; i < 88; i++) {
        EXPECT_NE(Action(usercmdGen->ButtonName(i)), 0) << i;
    }
    // -1 marks a number out of range and differs from 0, a valid button or key that is up. Buttons
    // run from 0 to 88, because action 0 has a slot too, and keys from 0 to 253.
    EXPECT_EQ(usercmdGen->ButtonState(-1), -1);
    EXPECT_EQ(usercmdGen->ButtonState(89), -1);
    EXPECT_EQ(usercmdGen->ButtonState(88), 0);
    EXPECT_EQ(usercmdGen->KeyState(254), -1);
    EXPECT_EQ(usercmdGen->KeyState(-1), -1);
    EXPECT_EQ(usercmdGen->KeyState(253), 0);
}

// ---------------------------------------------------------------------------------------------
// Bound buttons from the poll lists

TEST_F(UsercmdGenTest, IdleCommandHasNoMovesAndFreeLook) {
    vxUsercmd cmd = NextCmd();
    EXPECT_EQ(cmd.forwardMove, 0);
    EXPECT_EQ(cmd.rightMove, 0);
    EXPECT_EQ(cmd.upMove, 0);
    // Free look alone sets this bit, with no key held, which is why most expected button values
    // below contain it.
    EXPECT_EQ(cmd.buttons, UCB_MOUSELOOK);
    EXPECT_EQ(cmd.angles[0], 0);
    EXPECT_EQ(cmd.angles[1], 0);
    // A command made directly belongs to no buffered tic. UsercmdInterrupt is what yields a
    // sequence, as the ring test shows.
    EXPECT_EQ(cmd.sequence, 0);
    cvarSystem->SetCVarBool("in_freeLook", false);
    EXPECT_EQ(NextCmd().buttons, 0);
}

// Chooses which SDL event a case pushes, and so how its code is to be read.
enum inputKind { KEY, MOUSE_BUTTON, JOY_BUTTON };

TEST_F(UsercmdGenTest, HeldBindingsBecomeCommandFields) {
    // The turn of one tic at the default speed of 140: 2.24 degrees, or 407 as a command angle.
    // Turning left raises the yaw and looking up lowers the pitch.
    const float turn = 0.001f * 16.0f * 140.0f;
    const struct {
        const char* binding;
        inputKind kind;
        int code;  // key symbol, SDL mouse button or joystick button
        // Several codes can share a key number: left and right shift both arrive as K_SHIFT.
        // Joystick buttons count from 0 in SDL but from 1 in the key names, so button 15 is
        // K_JOY16.
        int key;   // the key number the binding sits on
        // Some bindings have side effects: _impulse19 also sets the scores bit, and _mlook held
        // while free look is on turns mouse look off, leaving no buttons at all.
        int forward, right, up, buttons, impulse;
        float pitch, yaw;
    } cases[] = {
        {"_forward", KEY, 'w', 'w', 127, 0, 0, UCB_MOUSELOOK, 0, 0, 0},
        {"_back", KEY, SDLK_DOWN, K_DOWNARROW, -127, 0, 0, UCB_MOUSELOOK, 0, 0, 0},
        {"_moveLeft", KEY, 'a', 'a', 0, -127, 0, UCB_MOUSELOOK, 0, 0, 0},
        {"_moveRight", KEY, SDLK_KP_6, K_KP_RIGHTARROW, 0, 127, 0, UCB_MOUSELOOK, 0, 0, 0},
        {"_moveUp", KEY, ' ', K_SPACE, 0, 0, 127, UCB_MOUSELOOK, 0, 0, 0},
        {"_moveDown", KEY, 'c', 'c', 0, 0, -127, UCB_MOUSELOOK, 0, 0, 0},
        {"_left", KEY, SDLK_LEFT, K_LEFTARROW, 0, 0, 0, UCB_MOUSELOOK, 0, 0, turn},
        {"_right", KEY, SDLK_RIGHT, K_RIGHTARROW, 0, 0, 0, UCB_MOUSELOOK, 0, 0, -turn},
        {"_lookUp", KEY, SDLK_PAGEUP, K_PGUP, 0, 0, 0, UCB_MOUSELOOK, 0, -turn, 0},
        {"_lookDown", KEY, SDLK_PAGEDOWN, K_PGDN, 0, 0, 0, UCB_MOUSELOOK, 0, turn, 0},
        {"_attack", MOUSE_BUTTON, SDL_BUTTON_LEFT, K_MOUSE1, 0, 0, 0, UCB_MOUSELOOK | UCB_ATTACK, 0, 0, 0},
        {"_button0", KEY, SDLK_LCTRL, K_CTRL, 0, 0, 0, UCB_MOUSELOOK | UCB_ATTACK, 0, 0, 0},
        {"_button1", KEY, SDLK_LSHIFT, K_SHIFT, 0, 0, 0, UCB_MOUSELOOK | UCB_RUN, 0, 0, 0},
        {"_speed", KEY, SDLK_RSHIFT, K_SHIFT, 0, 0, 0, UCB_MOUSELOOK | UCB_RUN, 0, 0, 0},
        {"_zoom", MOUSE_BUTTON, SDL_BUTTON_RIGHT, K_MOUSE2, 0, 0, 0, UCB_MOUSELOOK | UCB_ZOOM, 0, 0, 0},
        {"_button2", MOUSE_BUTTON, SDL_BUTTON_MIDDLE, K_MOUSE3, 0, 0, 0, UCB_MOUSELOOK | UCB_ZOOM, 0, 0, 0},
        {"_showScores", KEY, SDLK_TAB, K_TAB, 0, 0, 0, UCB_MOUSELOOK | UCB_SCORES, 0, 0, 0},
        {"_button3", KEY, SDLK_F1, K_F1, 0, 0, 0, UCB_MOUSELOOK | UCB_SCORES, 0, 0, 0},
        {"_impulse19", KEY, SDLK_F2, K_F2, 0, 0, 0, UCB_MOUSELOOK | UCB_SCORES, 19, 0, 0},
        {"_impulse3", KEY, '3', '3', 0, 0, 0, UCB_MOUSELOOK, 3, 0, 0},
        {"_mlook", KEY, 'm', 'm', 0, 0, 0, 0, 0, 0, 0},
        {"_button4", MOUSE_BUTTON, 4, K_MOUSE4, 0, 0, 0, UCB_MOUSELOOK, 0, 0, 0},
        {"_button5", MOUSE_BUTTON, 5, K_MOUSE5, 0, 0, 0, UCB_MOUSELOOK | 0x20, 0, 0, 0},
        {"_button6", JOY_BUTTON, 0, K_JOY1, 0, 0, 0, UCB_MOUSELOOK | 0x40, 0, 0, 0},
        {"_button7", JOY_BUTTON, 15, K_JOY16, 0, 0, 0, UCB_MOUSELOOK | 0x80, 0, 0, 0},
        {"_forward", JOY_BUTTON, 3, K_JOY4, 127, 0, 0, UCB_MOUSELOOK, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.binding);
        // No case sends a release, so this clears the key held by the last one. It also zeroes the
        // angles and the impulse bit, which lets every case expect exact values.
        usercmdGen->InitForNewMap();
        Bind(c.key, c.binding);
        switch (c.kind) {
            // No scancode is given, so the key symbol alone has to decide the key number.
            case KEY: PushKey(true, SDL_SCANCODE_UNKNOWN, c.code); break;
            case MOUSE_BUTTON: PushButton(true, static_cast<Uint8>(c.code)); break;
            case JOY_BUTTON: PushJoyButton(true, static_cast<Uint8>(c.code)); break;
        }
        const vxUsercmd cmd = NextCmd();
        EXPECT_EQ(usercmdGen->KeyState(c.key), 1);
        EXPECT_EQ(usercmdGen->ButtonState(Action(c.binding)), 1);
        EXPECT_EQ(cmd.forwardMove, c.forward);
        EXPECT_EQ(cmd.rightMove, c.right);
        EXPECT_EQ(cmd.upMove, c.up);
        EXPECT_EQ(cmd.buttons, c.buttons);
        EXPECT_EQ(cmd.impulse, c.impulse);
        // The bit starts clear after InitForNewMap, so a first impulse leaves it set.
        EXPECT_EQ(cmd.flags, c.impulse ? UCF_IMPULSE_SEQUENCE : 0);
        EXPECT_EQ(cmd.angles[0], Short(c.pitch));
        EXPECT_EQ(cmd.angles[1], Short(c.yaw));
        vxKeyTable::UnbindKey(c.key);
    }
}

TEST_F(UsercmdGenTest, StrafeTurnsTurningKeysIntoSideMoves) {
    // While _strafe is held, _right gives a full side move and leaves the yaw alone, where without
    // it the view would turn by 2.24 degrees.
    Bind(K_ALT, "_strafe");
    Bind(K_RIGHTARROW, "_right");
    PushKey(true, SDL_SCANCODE_UNKNOWN, SDLK_LALT);
    PushKey(true, SDL_SCANCODE_UNKNOWN, SDLK_RIGHT);
    const vxUsercmd cmd = NextCmd();
    EXPECT_EQ(cmd.rightMove, 127);
    EXPECT_EQ(cmd.angles[1], 0);
}

TEST_F(UsercmdGenTest, TwoKeysOnOneButtonCountSeparately) {
    Bind('w', "_forward");
    Bind(K_UPARROW, "_forward");
    PushKey(true, SDL_SCANCODE_UNKNOWN, 'w');
    PushKey(true, SDL_SCANCODE_UNKNOWN, SDLK_UP);
    EXPECT_EQ(NextCmd().forwardMove, 127);
    // The button counts the keys that hold it, so releasing one of two keeps the move going.
    PushKey(false, SDL_SCANCODE_UNKNOWN, 'w');
    EXPECT_EQ(NextCmd().forwardMove, 127);
    PushKey(false, SDL_SCANCODE_UNKNOWN, SDLK_UP);
    PushKey(false, SDL_SCANCODE_UNKNOWN, SDLK_UP);  // a second release of a key already up changes nothing
    EXPECT_EQ(NextCmd().forwardMove, 0);
    EXPECT_EQ(usercmdGen->ButtonState(Action("_forward")), 0);
    // Shows that the extra release did not push the count below zero. At -1 this press would only
    // bring it back to 0 and no move would follow.
    PushKey(true, SDL_SCANCODE_UNKNOWN, 'w');
    EXPECT_EQ(NextCmd().forwardMove, 127);
}

TEST_F(UsercmdGenTest, RebindingReleasesHeldButtons) {
    Bind('w', "_forward");
    PushKey(true, SDL_SCANCODE_UNKNOWN, 'w');
    EXPECT_EQ(NextCmd().forwardMove, 127);
    // The new binding is on another key, yet _forward is let go as well, although no release of
    // 'w' was ever pushed.
    Bind('e', "_attack");
    EXPECT_EQ(usercmdGen->ButtonState(Action("_forward")), 0);
    EXPECT_EQ(NextCmd().forwardMove, 0);
}

TEST_F(UsercmdGenTest, ImpulsesFlipTheSequenceBitAndStayOffWhileInhibited) {
    Bind('3', "_impulse3");
    PushKey(true, SDL_SCANCODE_UNKNOWN, '3');
    vxUsercmd first = NextCmd();
    // The release comes first so that the key goes down anew and the impulse fires again.
    PushKey(false, SDL_SCANCODE_UNKNOWN, '3');
    PushKey(true, SDL_SCANCODE_UNKNOWN, '3');
    vxUsercmd second = NextCmd();
    EXPECT_EQ(first.impulse, 3);
    EXPECT_EQ(second.impulse, 3);
    // Both commands carry impulse 3, so the flipped bit is the only sign that it was fired twice
    // and not just carried over.
    EXPECT_NE(first.flags & UCF_IMPULSE_SEQUENCE, second.flags & UCF_IMPULSE_SEQUENCE);
    EXPECT_EQ(NextCmd().flags, second.flags);  // carried while nothing new comes

    Bind(K_F5, "_impulse62");
    PushKey(true, SDL_SCANCODE_UNKNOWN, SDLK_F5);
    vxUsercmd held = NextCmd();
    EXPECT_EQ(usercmdGen->ButtonState(Action("_impulse62")), 1);
    // Impulse 62 registers as a held button but sends nothing: the last impulse and its bit stay
    // as they were.
    EXPECT_EQ(held.impulse, 3);
    EXPECT_EQ(held.flags, second.flags);

    Bind('4', "_impulse4");
    usercmdGen->InhibitUsercmd(1, true);
    PushKey(true, SDL_SCANCODE_UNKNOWN, '4');
    vxUsercmd inhibited = NextCmd();
    // Inhibiting stops the impulse, not the tracking of buttons, so the key still counts as down.
    EXPECT_EQ(usercmdGen->ButtonState(Action("_impulse4")), 1);
    EXPECT_EQ(inhibited.impulse, 3);
    EXPECT_EQ(inhibited.flags, second.flags);
    usercmdGen->InhibitUsercmd(1, false);
}

TEST_F(UsercmdGenTest, InhibitedInputLeavesMovesAndViewAlone) {
    Bind('w', "_forward");
    Bind(K_LEFTARROW, "_left");
    // Taken before the motion, since earlier tests have already added to the total.
    const int totalX = MouseTotalX();
    usercmdGen->InhibitUsercmd(0, true);
    PushKey(true, SDL_SCANCODE_UNKNOWN, 'w');
    PushKey(true, SDL_SCANCODE_UNKNOWN, SDLK_LEFT);
    PushMotion(50, 0);
    vxUsercmd cmd = NextCmd();
    EXPECT_EQ(cmd.forwardMove, 0);
    EXPECT_EQ(cmd.angles[1], 0);
    EXPECT_EQ(cmd.buttons, UCB_MOUSELOOK);
    EXPECT_EQ(cmd.mouseX, static_cast<int16_t>(totalX + 50));  // the running total still counts
    usercmdGen->InhibitUsercmd(0, false);
    cmd = NextCmd();
    // The key was pressed while input was inhibited and is still down, so it takes effect without
    // a new press.
    EXPECT_EQ(cmd.forwardMove, 127);
    // One tic's turn, 407, and not two: the inhibited tic is not made up for later.
    EXPECT_EQ(cmd.angles[1], Short(0.001f * 16.0f * 140.0f));
}

TEST_F(UsercmdGenTest, WheelStepsPressAndReleaseTheirKey) {
    Bind(K_MWHEELDOWN, "_impulse5");
    Bind(K_MWHEELUP, "_forward");
    // Each wheel step is a press and a release of the same key, so the three steps fire the
    // impulse three times within one tic. The bit goes from 0 to 1, 0 and 1; an even number of
    // steps would leave it clear.
    PushWheel(0, -1);
    PushWheel(0, -1);
    PushWheel(0, -1);
    vxUsercmd cmd = NextCmd();
    EXPECT_EQ(cmd.impulse, 5);
    EXPECT_EQ(cmd.flags, UCF_IMPULSE_SEQUENCE);  // flipped three times
    EXPECT_EQ(usercmdGen->KeyState(K_MWHEELDOWN), 0);
    int x, y, button;
    bool down;
    usercmdGen->MouseState(&x, &y, &button, &down);
    EXPECT_EQ(button, K_MWHEELDOWN);
    // MouseState reports the last button event as down even though KeyState has the wheel key up
    // again.
    EXPECT_TRUE(down);
    PushWheel(0, 1);
    // Moves look at what is held when the command is made, while an impulse fires on the press
    // itself. A wheel step can thus send an impulse but not a move.
    EXPECT_EQ(NextCmd().forwardMove, 0);  // released again within the tic
}

TEST_F(UsercmdGenTest, MouseButtonsAndMotionShowInMouseState) {
    PushButton(true, SDL_BUTTON_RIGHT);
    PushMotion(3, -4);
    NextCmd();
    // Motion in a second tic shows that the command carries the running totals from MouseState,
    // cut to 16 bits, and not just this tic's delta.
    PushMotion(10, 20);
    vxUsercmd cmd = NextCmd();
    int x, y, button;
    bool down;
    usercmdGen->MouseState(&x, &y, &button, &down);
    EXPECT_EQ(button, K_MOUSE2);
    EXPECT_TRUE(down);
    EXPECT_EQ(cmd.mouseX, static_cast<int16_t>(x));
    EXPECT_EQ(cmd.mouseY, static_cast<int16_t>(y));
    PushButton(false, SDL_BUTTON_RIGHT);
    NextCmd();
    usercmdGen->MouseState(&x, &y, &button, &down);
    EXPECT_FALSE(down);
}

// ---------------------------------------------------------------------------------------------
// Mouse and joystick motion

TEST_F(UsercmdGenTest, MouseTurnsTheViewWithSensitivityAndScale) {
    PushMotion(10, 20);
    vxUsercmd cmd = NextCmd();
    // 10 counts x 7.5 x 0.022 are 1.65 degrees, or -300 as an angle, as moving right lowers the
    // yaw. Moving 20 down raises the pitch by 3.3 degrees.
    EXPECT_EQ(cmd.angles[1], Short(-(10.0f * 7.5f) * 0.022f));
    EXPECT_EQ(cmd.angles[0], Short(20.0f * 7.5f * 0.022f));
    EXPECT_EQ(cmd.forwardMove, 0);
}

TEST_F(UsercmdGenTest, MouseMovesWhenStrafingOrWithoutMouseLook) {
    cvarSystem->SetCVarBool("in_freeLook", false);
    // Without mouse look the vertical motion becomes a backward move, scaled by m_strafeScale and
    // not by sensitivity.
    PushMotion(0, 10);
    vxUsercmd cmd = NextCmd();
    EXPECT_EQ(cmd.forwardMove, -62);  // 10 x 6.25, truncated
    EXPECT_EQ(cmd.angles[0], 0);

    cvarSystem->SetCVarBool("in_freeLook", true);
    Bind(K_ALT, "_strafe");
    PushKey(true, SDL_SCANCODE_UNKNOWN, SDLK_LALT);
    PushMotion(100, 0);  // 625 scaled to the length 127
    cmd = NextCmd();
    EXPECT_EQ(cmd.rightMove, 127);
    EXPECT_EQ(cmd.angles[1], 0);
}

TEST_F(UsercmdGenTest, RidiculousMouseDeltasAreIgnoredUnlessSmoothedAway) {
    // The message goes to standard output, so it is captured there and not looked up in the test
    // common's records.
    testing::internal::CaptureStdout();
    PushMotion(1500, 0);
    vxUsercmd cmd = NextCmd();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("vxUsercmdGenLocal::MouseMove: Ignoring ridiculous mouse delta.\n"), std::string::npos);
    EXPECT_EQ(cmd.angles[1], 0);

    // Drops the 1500 from the mouse history, so the second half averages one large sample with
    // seven zeros.
    ResetGenerator();
    cvarSystem->SetCVarInteger("m_smooth", 8);
    PushMotion(1500, 0);
    cmd = NextCmd();
    // The limit is checked after smoothing: 1500 / 8 = 187.5 passes and turns the view by about
    // 30.9 degrees.
    EXPECT_EQ(cmd.angles[1], Short(-(1500.0f / 8.0f * 7.5f) * 0.022f));
}

TEST_F(UsercmdGenTest, SmoothingSampleCountsAreClamped) {
    const struct {
        int smooth;
        // The 80 counts divided by the clamped sample count. Counts below 1 act as 1 and give 80,
        // while 12 acts as 8 and gives 10.
        float averaged;
    } cases[] = {{0, 80.0f}, {-3, 80.0f}, {1, 80.0f}, {2, 40.0f}, {8, 10.0f}, {12, 10.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smooth);
        // Without this the samples and angles of the previous case would be mixed into the next
        // one.
        ResetGenerator();
        vxCVar* smooth = cvarSystem->Find("m_smooth");
        ASSERT_NE(smooth, nullptr);
        smooth->SetInteger(c.smooth);
        PushMotion(80, 0);
        const vxUsercmd cmd = NextCmd();
        EXPECT_EQ(cmd.angles[1], Short(-(c.averaged * 7.5f) * 0.022f));
    }
}

TEST_F(UsercmdGenTest, PitchMovesAtMostNinetyDegreesPerTic) {
    // With both factors at 1, a mouse count is one degree, so the limit can be read straight from
    // the angles.
    cvarSystem->SetCVarFloat("m_pitch", 1.0f);
    cvarSystem->SetCVarFloat("sensitivity", 1.0f);
    PushMotion(0, 200);
    EXPECT_EQ(NextCmd().angles[0], Short(90.0f));
    // The step is limited to 90 in this direction too, so the pitch goes from 90 back to 0 and not
    // to -210.
    PushMotion(0, -300);
    EXPECT_EQ(NextCmd().angles[0], Short(0.0f));
}

TEST_F(UsercmdGenTest, JoystickAxesMoveAndTurn) {
    // Axis 0 moves sideways and axis 1 forward, with a negative value meaning forward. Axis 2
    // turns and axis 3 pitches.
    PushAxis(0, 32767);
    PushAxis(1, -32768);
    PushAxis(2, 32767);
    PushAxis(3, -16384);
    vxUsercmd cmd = NextCmd();
    EXPECT_EQ(cmd.rightMove, 127);
    EXPECT_EQ(cmd.forwardMove, 127);
    const float v2 = 32767.0f * 2.811753128075355e-05f;
    const float v3 = -16384.0f * 2.811753128075355e-05f;
    // The response is quadratic, so half deflection turns at about a quarter of the speed. Full
    // deflection is 0.9213 squared x 256 = 217.3, cut to 217; the half gives 54. Squaring loses
    // the sign, so axis 3 gets its minus back here.
    const int axis2 = static_cast<int>(256.0f * v2 * v2);
    const int axis3 = -static_cast<int>(256.0f * v3 * v3);
    EXPECT_EQ(axis2, 217);
    const float yaw = -(0.001f * 140.0f * 0.33333334f * static_cast<float>(axis2));
    const float pitch = 0.001f * 140.0f * 0.33333334f * static_cast<float>(axis3);
    EXPECT_EQ(cmd.angles[1], Short(yaw));
    EXPECT_EQ(cmd.angles[0], Short(pitch));

    // The axes keep their values until the next event; too little sensitivity stops turning.
    cvarSystem->SetCVarInteger("com_sensitivityJOY", 49);
    // 10495 / 256 is 40.99 and is cut to 40, so the low byte of an axis value does not count.
    PushAxis(0, 256 * 40 + 255);
    cmd = NextCmd();
    EXPECT_EQ(cmd.rightMove, 40);
    EXPECT_EQ(cmd.forwardMove, 127);
    // Axis 2 is still fully deflected, but at sensitivity 49 it adds nothing, so the yaw stays
    // where the first command left it.
    EXPECT_EQ(cmd.angles[1], Short(yaw));
}

// ---------------------------------------------------------------------------------------------
// Toggles

TEST_F(UsercmdGenTest, ToggleCrouchHoldsUntilTheNextPress) {
    cvarSystem->SetCVarBool("in_toggleCrouch", true);
    Bind('c', "_moveDown");
    // A press flips the crouch and a release does nothing. A command is made after every event
    // because the toggle is looked at once per tic.
    PushKey(true, SDL_SCANCODE_UNKNOWN, 'c');
    EXPECT_EQ(NextCmd().upMove, -127);
    PushKey(false, SDL_SCANCODE_UNKNOWN, 'c');
    EXPECT_EQ(NextCmd().upMove, -127);
    PushKey(true, SDL_SCANCODE_UNKNOWN, 'c');
    EXPECT_EQ(NextCmd().upMove, 0);
    PushKey(false, SDL_SCANCODE_UNKNOWN, 'c');
    EXPECT_EQ(NextCmd().upMove, 0);
}

TEST_F(UsercmdGenTest, ToggleZoomKeepsTheZoomBit) {
    cvarSystem->SetCVarBool("in_toggleZoom", true);
    Bind('z', "_zoom");
    PushKey(true, SDL_SCANCODE_UNKNOWN, 'z');
    PushKey(false, SDL_SCANCODE_UNKNOWN, 'z');
    EXPECT_EQ(NextCmd().buttons & UCB_ZOOM, 0);  // pressed and released before the tic looked
    // The earlier tap left the toggle off, so this press turns the zoom on. Had the tap counted,
    // it would turn it off.
    PushKey(true, SDL_SCANCODE_UNKNOWN, 'z');
    EXPECT_EQ(NextCmd().buttons & UCB_ZOOM, UCB_ZOOM);
    PushKey(false, SDL_SCANCODE_UNKNOWN, 'z');
    EXPECT_EQ(NextCmd().buttons & UCB_ZOOM, UCB_ZOOM);
    PushKey(true, SDL_SCANCODE_UNKNOWN, 'z');
    EXPECT_EQ(NextCmd().buttons & UCB_ZOOM, 0);
}

TEST_F(UsercmdGenTest, RunningScalesTurning) {
    Bind(K_SHIFT, "_speed");
    Bind(K_LEFTARROW, "_left");
    PushKey(true, SDL_SCANCODE_UNKNOWN, SDLK_LSHIFT);
    PushKey(true, SDL_SCANCODE_UNKNOWN, SDLK_LEFT);
    const vxUsercmd cmd = NextCmd();
    EXPECT_EQ(cmd.buttons & UCB_RUN, UCB_RUN);
    // Running multiplies the turn by in_anglespeedkey: 2.24 x 2.5 = 5.6 degrees in one tic.
    EXPECT_EQ(cmd.angles[1], Short(0.001f * 16.0f * 2.5f * 140.0f));
}

// ---------------------------------------------------------------------------------------------
// The ring of buffered tics

TEST_F(UsercmdGenTest, InterruptBuffersTheNextTicOnlyAfterInit) {
    Bind('w', "_forward");
    const int tic = com_ticNumber;
    PushKey(true, SDL_SCANCODE_UNKNOWN, 'w');
    // Drains without making a command, so the press stays in the keyboard poll for the interrupt
    // to find.
    DrainEvents();
    const vxUsercmd before = usercmdGen->TicCmd(tic + 1);
    usercmdGen->UsercmdInterrupt();  // not initialised: nothing made, nothing polled
    const vxUsercmd after = usercmdGen->TicCmd(tic + 1);
    // Compares all bytes because the command's own equality ignores the sequence and the frame
    // fields, which a newly made command could change.
    EXPECT_EQ(memcmp(&before, &after, sizeof(before)), 0);
    // The press is still waiting, which is what lets the initialised interrupt below turn it into
    // a forward move.
    EXPECT_EQ(Sys_KeyboardPollCount(), 1);

    usercmdGen->Init();
    usercmdGen->UsercmdInterrupt();
    const vxUsercmd cmd = usercmdGen->TicCmd(tic + 1);
    // The interrupt fills the slot one past the current tic and stamps that number on the command.
    EXPECT_EQ(cmd.sequence, tic + 1);
    EXPECT_EQ(cmd.forwardMove, 127);
}

TEST_F(UsercmdGenTest, TicCmdPastTheNextTicIsAnError) {
    const int tic = com_ticNumber;
    // The next tic is the furthest one that may be asked for. This call must pass, so that the
    // error below is due to the second step alone.
    usercmdGen->TicCmd(tic + 1);
    EXPECT_THROW(usercmdGen->TicCmd(tic + 2), vxTestError);
    ASSERT_EQ(testCommon.errors.size(), 1u);
    EXPECT_EQ(testCommon.errors[0], "vxUsercmdGenLocal::TicCmd ticNumber > com_ticNumber");
}

}  // namespace
