// Input and window events: SDL events pushed into the queue come out as the expected sysEvents
// and poll entries; text conversion to ISO-8859-1; the console key per keyboard layout; the
// keyboard-grab report; the joystick's lifetime; the grab decision.
#include <gtest/gtest.h>

#include <SDL.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/lib/Heap.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/GLimp.h"
#include "framework/Input.h"
#include "tests/support/SdlEvents.h"
#include "tests/support/TestCommon.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Turns an event into the short text used by the expected lists, so a whole run of events compares
// as one vector and a mismatch prints readably. Pressing the A key gives "KEY 97 1", where value
// is the key and value2 is 1 for down and 0 for up.
std::string Describe(const sysEvent_t& e) {
    char text[128];
    switch (e.type) {
        case SYSEV_NONE: return "NONE";
        case SYSEV_KEY: snprintf(text, sizeof(text), "KEY %d %d", e.value, e.value2); break;
        case SYSEV_CHAR: snprintf(text, sizeof(text), "CHAR %d", e.value); break;
        case SYSEV_MOUSE: snprintf(text, sizeof(text), "MOUSE %d %d", e.value, e.value2); break;
        case SYSEV_JOYSTICK_AXIS: snprintf(text, sizeof(text), "AXIS %d %d", e.value, e.value2); break;
        // The length after the slash counts the terminator, so "quit" shows as "CONSOLE quit/5". A
        // null ptr is replaced by a fixed word because passing null to %s is undefined.
        case SYSEV_CONSOLE:
            snprintf(text, sizeof(text), "CONSOLE %s/%d", e.ptr ? static_cast<const char*>(e.ptr) : "(null)",
                     e.ptrLength);
            break;
        default: snprintf(text, sizeof(text), "TYPE %d", e.type); break;
    }
    return text;
}

// Calls Sys_GetEvent until SDL's queue is empty and it answers SYSEV_NONE; a run of NONE
// answers in between is kept as one (SDL's poll sentinel can end a pump cycle early), the last
// one is not kept.
std::vector<std::string> Drain() {
    std::vector<std::string> seen;
    // The limit of 200 calls keeps a queue that never runs dry from hanging the test; what was
    // collected by then is still returned.
    for (int i = 0; i < 200; i++) {
        sysEvent_t e = Sys_GetEvent();
        // NONE by itself does not mean the end. After SDL_QUIT the first call answers NONE but
        // leaves the "quit" text queued as a user event, so SDL_HasEvents is still true and the
        // loop goes on to fetch it.
        if (e.type == SYSEV_NONE && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
            break;
        }
        if (e.type != SYSEV_NONE || seen.empty() || seen.back() != "NONE") {
            seen.push_back(Describe(e));
        }
        // The receiver of an event owns its ptr and must free it. Describe has already copied the
        // text into its own string.
        if (e.ptr) {
            Mem_Free(e.ptr);
        }
    }
    return seen;
}

// The poll lists as text: k<key><+|->, m<action>=<value>, j<axis>=<value>; emptied after.
std::vector<std::string> TakePolls() {
    // The order is by device (keyboard, mouse, joystick), not by arrival, so expected lists that
    // mix devices must be grouped the same way.
    std::vector<std::string> polls;
    char text[64];
    int a = 0;
    int b = 0;
    bool down = false;
    // Reads from index 0 until the call returns false, so no separate count is needed.
    for (int i = 0; Sys_KeyboardPollEntry(i, a, down); i++) {
        snprintf(text, sizeof(text), "k%d%c", a, down ? '+' : '-');
        polls.push_back(text);
    }
    for (int i = 0; Sys_MousePollEntry(i, a, b); i++) {
        snprintf(text, sizeof(text), "m%d=%d", a, b);
        polls.push_back(text);
    }
    for (int i = 0; Sys_JoystickPollEntry(i, a, b); i++) {
        snprintf(text, sizeof(text), "j%d=%d", a, b);
        polls.push_back(text);
    }
    // Without these three clears the entries of one table row would show up again in the next.
    Sys_KeyboardPollClear();
    Sys_MousePollClear();
    Sys_JoystickPollClear();
    return polls;
}

// For events where the type is all that matters; the other fields stay zero. SDL_PushEvent copies
// the event, so a local variable is enough.
void PushSimple(Uint32 type) {
    SDL_Event e = {};
    e.type = type;
    SDL_PushEvent(&e);
}

void PushUser(int code) {
    SDL_Event e = {};
    e.type = SDL_USEREVENT;
    e.user.code = code;
    SDL_PushEvent(&e);
}

// data1 and data2 stay zero, so this does not suit window events that carry a position; the window
// move test fills in its own event.
void PushWindow(Uint8 kind) {
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = kind;
    SDL_PushEvent(&e);
}

// A console that does nothing except answer Active() from a plain field, so the grab test can open
// and close it by setting a bool.
class vxConsoleDouble : public vxConsole {
public:
    bool active = false;
    void Init() override {}
    void Shutdown() override {}
    void LoadGraphics() override {}
    bool ProcessEvent(const sysEvent_t*, bool) override { return false; }
    bool Active() override { return active; }
    void ClearNotifyLines() override {}
    void Close() override {}
    void Draw(bool) override {}
    void Print(const char*) override {}
    void SaveHistory() override {}
    void LoadHistory() override {}
};

// SDL's subsystems start once for the whole suite, while cvars, input state, queue and recorded
// output are put back before each test. Tests may therefore shut input down or leave events behind
// without affecting the next one.
class InputTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // SDL reads this hint when video starts, so it has to be set first. The offscreen driver
        // is tried first because the grab test needs GL from it; the dummy driver is enough for
        // the event tests.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!videoUp) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
            videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        }
        // SDL counts subsystem starts, so asking for events here, although video already implies
        // them, is matched by the same flags in the tear-down.
        SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK);
    }
    static void TearDownTestSuite() {
        // Input goes first because it closes the joystick it holds, which needs the joystick
        // subsystem still running.
        Sys_ShutdownInput();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK);
    }
    void SetUp() override {
        // A failed assertion here skips the test body, so each test reports SDL's error instead of
        // failing later on missing video.
        ASSERT_TRUE(videoUp) << SDL_GetError();
        cvarSystem->SetCVarString("in_kbd", "auto");
        cvarSystem->SetCVarBool("in_ignoreConsoleKey", false);
        cvarSystem->SetCVarBool("in_nograb", false);
        // Brings back what an earlier test may have removed with Sys_ShutdownInput, such as the
        // text converter. The recorded output is reset last so that messages from this set-up do
        // not count in the test.
        Sys_SetInput();
        Sys_ClearEvents();
        testCommon.Reset();
    }
    void TearDown() override {
        Sys_ClearEvents();
        cvarSystem->SetCVarBool("in_ignoreConsoleKey", false);
    }

    // Static because SetUpTestSuite fills it before any fixture object exists.
    static bool videoUp;
};

bool InputTest::videoUp = false;

typedef std::vector<std::string> Texts;

// ---------------------------------------------------------------------------------------------
// SDL events to engine events and poll entries

TEST_F(InputTest, SdlEventsBecomeEngineEventsAndPollEntries) {
    // Each row pushes SDL events, then lists the engine events and poll entries they must give, in
    // order. push is a plain function pointer, so the lambdas cannot capture anything.
    const struct {
        const char* what;
        void (*push)();
        Texts events;
        Texts polls;
    } cases[] = {
        {"letter down and up",
         [] {
             PushKey(true, SDL_SCANCODE_A, SDLK_a);
             PushKey(false, SDL_SCANCODE_A, SDLK_a);
         },
         {"KEY 97 1", "KEY 97 0"},
         {"k97+", "k97-"}},
        {"digit row gives digits whatever the symbol",
         [] {
             // The symbols are not the digits on purpose: '&' is 38 and 'a' is 97, yet the keys
             // come out as 49, 57 and 48, the codes of '1', '9' and '0'. The position of the key
             // decides, which keeps the digit row usable on layouts that need Shift for digits.
             PushKey(true, SDL_SCANCODE_1, '&');
             PushKey(true, SDL_SCANCODE_9, SDLK_a);
             PushKey(true, SDL_SCANCODE_0, 224);
         },
         {"KEY 49 1", "KEY 57 1", "KEY 48 1"},
         {"k49+", "k57+", "k48+"}},
        {"console key is 126 whatever its symbol",
         [] { PushKey(true, SDL_SCANCODE_GRAVE, '^'); },
         {"KEY 126 1"},
         {"k126+"}},
        {"backspace press then its character; release only the key",
         [] {
             // One SDL press makes two engine events, so the character has to wait for a later
             // Sys_GetEvent call. The poll list records the key only once.
             PushKey(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
             PushKey(false, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
         },
         {"KEY 127 1", "CHAR 127", "KEY 127 0"},
         {"k127+", "k127-"}},
        {"return, escape, tab, space",
         [] {
             PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN);
             PushKey(true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
             PushKey(true, SDL_SCANCODE_TAB, SDLK_TAB);
             PushKey(true, SDL_SCANCODE_SPACE, SDLK_SPACE);
         },
         {"KEY 13 1", "KEY 27 1", "KEY 9 1", "KEY 32 1"},
         {"k13+", "k27+", "k9+", "k32+"}},
        {"symbol table keys",
         [] {
             // The expected numbers follow the order of these presses. F1 to F12 run from 149 to
             // 160, but F15 is 164 and not 163, so a function key's number cannot be worked out by
             // counting on from F1.
             PushKey(true, SDL_SCANCODE_DELETE, SDLK_DELETE);
             PushKey(true, SDL_SCANCODE_F1, SDLK_F1);
             PushKey(true, SDL_SCANCODE_F12, SDLK_F12);
             PushKey(true, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER);
             PushKey(true, SDL_SCANCODE_KP_0, SDLK_KP_0);
             PushKey(true, SDL_SCANCODE_RSHIFT, SDLK_RSHIFT);
             PushKey(true, SDL_SCANCODE_RALT, SDLK_RALT);
             PushKey(true, SDL_SCANCODE_MODE, SDLK_MODE);
             PushKey(true, SDL_SCANCODE_POWER, SDLK_POWER);
             PushKey(true, SDL_SCANCODE_F15, SDLK_F15);
             PushKey(true, SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN);
             PushKey(true, SDL_SCANCODE_APPLICATION, SDLK_APPLICATION);
         },
         {"KEY 144 1", "KEY 149 1", "KEY 160 1", "KEY 174 1", "KEY 175 1", "KEY 142 1", "KEY 140 1", "KEY 253 1",
          "KEY 131 1", "KEY 164 1", "KEY 252 1", "KEY 128 1"},
         {"k144+", "k149+", "k160+", "k174+", "k175+", "k142+", "k140+", "k253+", "k131+", "k164+", "k252+", "k128+"}},
        {"keys without a usable symbol fall back to the scancode table",
         [] {
             // The symbols here are zero, a non-ASCII letter (233) and a scancode-style value
             // without a match. The results are the numbers from 256 up that ScancodeKeyNames
             // checks: 256 is SC_A, 294 is SC_NONUSBACKSLASH and 307 is SC_CURRENCYSUBUNIT.
             PushKey(true, SDL_SCANCODE_A, 0);
             PushKey(true, SDL_SCANCODE_APOSTROPHE, 233);
             PushKey(true, SDL_SCANCODE_NONUSBACKSLASH, 0x40000000 | 500);
             PushKey(true, SDL_SCANCODE_CURRENCYSUBUNIT, 0);
         },
         {"KEY 256 1", "KEY 289 1", "KEY 294 1", "KEY 307 1"},
         {"k256+", "k289+", "k294+", "k307+"}},
        {"an unmapped key is dropped", [] { PushKey(true, SDL_SCANCODE_AUDIONEXT, SDLK_AUDIONEXT); }, {}, {}},
        {"text of two characters", [] { PushText("ab"); }, {"CHAR 97", "CHAR 98"}, {}},
        {"small e with acute", [] { PushText("\xc3\xa9"); }, {"CHAR 233"}, {}},
        {"mixed text converted", [] { PushText("a\xc3\xa9z"); }, {"CHAR 97", "CHAR 233", "CHAR 122"}, {}},
        {"text outside Latin-1 is dropped", [] { PushText("\xe2\x82\xac"); }, {}, {}},
        {"empty text is dropped", [] { PushText(""); }, {}, {}},
        {"mouse motion", [] { PushMotion(5, -3); }, {"MOUSE 5 -3"}, {"m8=5", "m9=-3"}},
        {"mouse buttons",
         [] {
             // SDL numbers the middle button 2 and the right one 3, but the engine puts right
             // (188, action 1) before middle (189, action 2). From button 4 on the order is
             // straight: 4 gives 190 and action 3, 8 gives 194 and action 7. Button 9 is past the
             // end and gives nothing.
             PushButton(true, SDL_BUTTON_LEFT);
             PushButton(true, SDL_BUTTON_RIGHT);
             PushButton(false, SDL_BUTTON_MIDDLE);
             PushButton(true, 4);
             PushButton(true, 8);
             PushButton(true, 9);
         },
         {"KEY 187 1", "KEY 188 1", "KEY 189 0", "KEY 190 1", "KEY 194 1"},
         {"m0=1", "m1=1", "m2=0", "m3=1", "m7=1"}},
        {"wheel up, down and sideways",
         [] {
             // The poll value holds only the direction, so a turn of -2 is stored as -1. A
             // sideways turn gives an event with key 0 and no poll entry.
             PushWheel(0, 1);
             PushWheel(0, -2);
             PushWheel(1, 0);
         },
         {"KEY 196 1", "KEY 195 1", "KEY 0 1"},
         {"m10=1", "m10=-1"}},
        {"joystick axes",
         [] {
             // Axis values pass through unscaled over the full signed 16-bit range. Axis 5 comes
             // out as an event of zeros and adds no poll entry.
             PushAxis(2, -32768);
             PushAxis(3, 32767);
             PushAxis(5, 100);
         },
         {"AXIS 2 -32768", "AXIS 3 32767", "AXIS 0 0"},
         {"j2=-32768", "j3=32767"}},
        {"joystick buttons",
         [] {
             // Buttons 0 to 15 map to 197 to 212. Button 16 becomes key 0 and, unlike the sideways
             // wheel, is still added to the poll list.
             PushJoyButton(true, 0);
             PushJoyButton(false, 15);
             PushJoyButton(true, 16);
         },
         {"KEY 197 1", "KEY 212 0", "KEY 0 1"},
         {"k197+", "k212-", "k0+"}},
        {"quit comes back as console text on the next call",
         [] { PushSimple(SDL_QUIT); },
         {"NONE", "CONSOLE quit/5"},
         {}},
        {"an unknown user event is dropped", [] { PushUser(3); }, {}, {}},
        {"window focus and other window events make no event",
         [] {
             // No event comes out, but these are not without effect: focus gain also changes the
             // modifier keys, which FocusGainKeepsOnlyCapsLock checks.
             PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
             PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
             PushWindow(SDL_WINDOWEVENT_EXPOSED);
         },
         {},
         {}},
        {"controller and editing events are dropped",
         [] {
             PushSimple(SDL_CONTROLLERBUTTONDOWN);
             PushSimple(SDL_TEXTEDITING);
             PushSimple(SDL_JOYHATMOTION);
         },
         {},
         {}},
    };
    for (const auto& c : cases) {
        c.push();
        // Drain has to run before TakePolls, because the poll lists are filled while Sys_GetEvent
        // handles the SDL events.
        EXPECT_EQ(Drain(), c.events) << c.what;
        EXPECT_EQ(TakePolls(), c.polls) << c.what;
    }
}

TEST_F(InputTest, UnmappedKeyAndUnknownUserEventAreReported) {
    PushKey(true, SDL_SCANCODE_AUDIONEXT, SDLK_AUDIONEXT);
    PushKey(false, SDL_SCANCODE_AUDIONEXT, SDLK_AUDIONEXT);
    PushUser(3);
    // Empty also means that dropped events do not end a call: one Sys_GetEvent works past them, or
    // Drain would have noted a NONE with events still queued.
    EXPECT_TRUE(Drain().empty());
    char unmapped[64];
    snprintf(unmapped, sizeof(unmapped), "unmapped SDL key %d (scancode %d)", SDLK_AUDIONEXT, SDL_SCANCODE_AUDIONEXT);
    // The press and the release of the unmapped key together give just one warning.
    EXPECT_EQ(testCommon.warnings, Texts({unmapped, "unknown user event 3"}));
}

// 31 characters and the terminator fill the 32-byte text field of an SDL text event, so this is
// the longest ASCII text one event can hold. Sys_GetEvent is called directly to show that no NONE
// comes between the characters.
TEST_F(InputTest, TextOfThirtyOneCharactersComesOneCharacterPerCall) {
    const std::string text = "abcdefghijklmnopqrstuvwxyz01234";
    ASSERT_EQ(text.size(), 31u);
    PushText(text.c_str());
    for (size_t i = 0; i < text.size(); i++) {
        const sysEvent_t e = Sys_GetEvent();
        ASSERT_EQ(e.type, SYSEV_CHAR) << i;
        EXPECT_EQ(e.value, text[i]) << i;
    }
    EXPECT_EQ(Sys_GetEvent().type, SYSEV_NONE);
}

TEST_F(InputTest, WithoutConverterNonAsciiTextMakesNoEventButAsciiStillDoes) {
    // Shutting input down removes the converter. The accented letter needs it and is lost, while
    // 'q' (113) gets through without it.
    Sys_ShutdownInput();
    PushText("\xc3\xa9");
    PushText("q");
    EXPECT_EQ(Drain(), Texts({"CHAR 113"}));
}

TEST_F(InputTest, AltReturnTogglesFullScreenAndQueuesVideoRestart) {
    cvarSystem->SetCVarInteger("r_fullscreen", 0);
    glConfig.isFullscreen = 0;
    PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    // The key press is swallowed: there is no "KEY 13 1" and no poll entry. The command has 11
    // characters, and the terminator makes 12.
    EXPECT_EQ(Drain(), Texts({"NONE", "CONSOLE vid_restart/12"}));
    EXPECT_EQ(cvarSystem->GetCVarInteger("r_fullscreen"), 1);
    EXPECT_TRUE(TakePolls().empty());

    // The window state is set by hand because no real restart happens here. It is a global shared
    // with other tests, so it goes back to 0 at the end.
    glConfig.isFullscreen = 1;
    PushKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_RALT);
    Drain();
    EXPECT_EQ(cvarSystem->GetCVarInteger("r_fullscreen"), 0);
    glConfig.isFullscreen = 0;
}

TEST_F(InputTest, ConsoleKeyIgnoredGivesTheSymbolsOwnKey) {
    cvarSystem->SetCVarBool("in_ignoreConsoleKey", true);
    // Without the flag both presses would give key 126; with it they give their symbols, 94 and
    // 96.
    PushKey(true, SDL_SCANCODE_GRAVE, '^');
    PushKey(true, SDL_SCANCODE_GRAVE, '`');
    EXPECT_EQ(Drain(), Texts({"KEY 94 1", "KEY 96 1"}));
}

TEST_F(InputTest, WindowMovesAreStoredUnlessFullScreen) {
    cvarSystem->SetCVarInteger("win_xpos", 1);
    cvarSystem->SetCVarInteger("win_ypos", 2);
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_MOVED;
    e.window.data1 = 40;
    e.window.data2 = 50;
    SDL_PushEvent(&e);
    Drain();
    EXPECT_EQ(cvarSystem->GetCVarInteger("win_xpos"), 40);
    EXPECT_EQ(cvarSystem->GetCVarInteger("win_ypos"), 50);

    // The same event with a new x is sent in full screen. The stored x must stay 40, not become 7.
    glConfig.isFullscreen = 1;
    e.window.data1 = 7;
    SDL_PushEvent(&e);
    Drain();
    glConfig.isFullscreen = 0;
    EXPECT_EQ(cvarSystem->GetCVarInteger("win_xpos"), 40);
}

TEST_F(InputTest, FocusGainKeepsOnlyCapsLock) {
    // Alt, Caps Lock and Shift are all set before focus returns; only Caps Lock, a toggle rather
    // than a held key, may remain.
    SDL_SetModState(static_cast<SDL_Keymod>(KMOD_LALT | KMOD_CAPS | KMOD_LSHIFT));
    PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
    Drain();
    EXPECT_EQ(SDL_GetModState(), KMOD_CAPS);
    // SDL keeps the modifier state for the whole process, so it is cleared for later tests.
    SDL_SetModState(KMOD_NONE);
}

TEST_F(InputTest, ClearEventsDropsQueuedEventsWithTheirTextAndEmptiesPolls) {
    PushKey(true, SDL_SCANCODE_A, SDLK_a);
    // Handling the press leaves an entry in the keyboard list, so the clear below has something to
    // empty.
    ASSERT_EQ(Sys_GetEvent().type, SYSEV_KEY);
    PushSimple(SDL_QUIT);
    Sys_GetEvent();  // queues the "quit" text as a user event
    // Stays unhandled in SDL's queue, next to the queued "quit" text, when Sys_ClearEvents is
    // called.
    PushMotion(1, 1);
    Sys_ClearEvents();
    EXPECT_EQ(Sys_KeyboardPollCount(), 0);
    EXPECT_EQ(Sys_MousePollCount(), 0);
    EXPECT_TRUE(Drain().empty());
}

// ---------------------------------------------------------------------------------------------
// Poll access

TEST_F(InputTest, PollEntryPastTheEndReturnsFalseAndWritesNothing) {
    PushKey(true, SDL_SCANCODE_B, SDLK_b);
    PushMotion(2, 3);
    PushAxis(1, 9);
    Drain();
    ASSERT_EQ(Sys_KeyboardPollCount(), 1);
    // One motion event adds two entries, one per axis, so the count is 2.
    ASSERT_EQ(Sys_MousePollCount(), 2);
    ASSERT_EQ(Sys_JoystickPollCount(), 1);
    // None of the pushed events produces these values, so any write by a failing call would show.
    int a = -5;
    int b = -6;
    bool down = false;
    EXPECT_FALSE(Sys_KeyboardPollEntry(1, a, down));
    // A negative index has to be refused as well as one past the end.
    EXPECT_FALSE(Sys_KeyboardPollEntry(-1, a, down));
    EXPECT_FALSE(Sys_MousePollEntry(2, a, b));
    EXPECT_FALSE(Sys_JoystickPollEntry(1, a, b));
    EXPECT_EQ(a, -5);
    EXPECT_EQ(b, -6);
    EXPECT_FALSE(down);
    EXPECT_TRUE(Sys_KeyboardPollEntry(0, a, down));
    EXPECT_EQ(a, 'b');
    EXPECT_TRUE(down);
    // Clearing one list must leave the others alone, so the two mouse entries remain.
    Sys_KeyboardPollClear();
    EXPECT_EQ(Sys_KeyboardPollCount(), 0);
    EXPECT_EQ(Sys_MousePollCount(), 2);
}

// The tic thread reads and clears the lists while the main thread fills them.
TEST_F(InputTest, PollListsMayBeReadFromAnotherThreadWhileFilled) {
    std::atomic<bool> stop(false);
    std::atomic<int> seen(0);
    std::thread reader([&] {
        while (!stop) {
            int action = 0;
            int value = 0;
            // The count may be out of date at once, but the other thread only adds entries and
            // this one alone clears them, so the indexes below it stay valid during the loop.
            const int count = Sys_MousePollCount();
            for (int i = 0; i < count; i++) {
                if (Sys_MousePollEntry(i, action, value)) {
                    seen += value;
                }
            }
            // Entries added after the count was taken are dropped here unread.
            Sys_MousePollClear();
        }
    });
    for (int i = 0; i < 2000; i++) {
        PushMotion(1, 0);
        Sys_GetEvent();
    }
    stop = true;
    // The reader must have ended before the rest is added up, or both threads could count the same
    // entry.
    reader.join();
    int action = 0;
    int value = 0;
    for (int i = 0; Sys_MousePollEntry(i, action, value); i++) {
        seen += value;
    }
    Sys_MousePollClear();
    // 2000 motions of 1 can add up to 2000 at most. The sum may be lower because of entries
    // cleared unread, but a higher one would mean an entry was counted twice or misread.
    EXPECT_LE(seen.load(), 2000);
}

// ---------------------------------------------------------------------------------------------
// UTF-8 to ISO-8859-1

TEST_F(InputTest, Utf8ToLatin1) {
    const std::string a40(40, 'a');
    const std::string a31(31, 'a');
    // ok is true in every row: skipped bytes, characters without a Latin-1 form and cut-off text
    // do not count as failure. The output buffer of 32 leaves room for 31 characters.
    const struct {
        std::string in;
        bool ok;
        std::string out;
    } cases[] = {
        {"abc", true, "abc"},
        {"\xc3\xa9t\xc3\xa9", true, "\xe9t\xe9"},
        {"\xc2\xb0", true, "\xb0"},
        {"", true, ""},
        {"a\xff"
         "b",
         true, "ab"},                // an invalid byte is skipped
        {"\xe2\x82\xac", true, ""},  // the euro sign has no Latin-1 form
        {"x\xc3", true, "x"},        // cut sequence before the terminator
        {a31, true, a31},            // 31 characters and the terminator fit
        {a40, true, a31},            // cut to 31 and terminated
        {a31 + "\xc3\xa9", true, a31},
    };
    for (const auto& c : cases) {
        char out[32];
        // Filling the buffer with 'Z' exposes a missing terminator: the string built below would
        // then run on into the filler.
        memset(out, 'Z', sizeof(out));
        EXPECT_EQ(Sys_Utf8ToLatin1(c.in.c_str(), out), c.ok) << c.in;
        EXPECT_EQ(std::string(out, strnlen(out, sizeof(out))), c.out) << c.in;
    }
    // The rows above printed messages of their own, so the record is emptied before the exact text
    // of the cut-off message is checked.
    testCommon.Reset();
    char out[32];
    Sys_Utf8ToLatin1(a40.c_str(), out);
    EXPECT_EQ(testCommon.printed, "Cutting off UTF-8 to ISO-8859-1 conversion to '" + a31 +
                                      "' because destination is too small for '" + a40 + "'\n");
}

TEST_F(InputTest, Utf8ToLatin1WithoutConverterFails) {
    // Without the converter even plain ASCII is refused and the destination stays untouched. Text
    // events differ: there ASCII still gets through.
    Sys_ShutdownInput();
    char out[32] = "unchanged";
    EXPECT_FALSE(Sys_Utf8ToLatin1("abc", out));
    EXPECT_STREQ(out, "unchanged");
}

// ---------------------------------------------------------------------------------------------
// Console key

// The offscreen and dummy drivers use SDL's US keymap: the key left of 1 is the grave accent.
TEST_F(InputTest, ConsoleKeyPerLayout) {
    ASSERT_EQ(SDL_GetKeyFromScancode(SDL_SCANCODE_GRAVE), '`');
    // Codes above 127 are Latin-1, so 176 is the degree sign. A warning is expected where the
    // layout's plain key differs from the grave accent that the keymap really has.
    const struct {
        const char* layout;
        int plain;
        int shifted;
        bool warns;
    } cases[] = {
        {"auto", '`', '~', false},     {"", '`', '~', false},          {"english", '`', '~', false},
        {"ENGLISH", '`', '~', false},  {"french", '<', '>', true},     {"german", '^', 176, true},
        {"italian", '\\', '|', true},  {"spanish", 186, 170, true},    {"turkish", '"', 233, true},
        {"norwegian", '|', 167, true}, {"brazilian", '\'', '"', true},
    };
    for (const auto& c : cases) {
        cvarSystem->SetCVarString("in_kbd", c.layout);
        // Marks the cvar as changed even where its text is the same as before, as with "auto"
        // right after SetUp, so the layout is worked out again for this row.
        cvarSystem->Find("in_kbd")->SetModified();
        testCommon.Reset();
        EXPECT_EQ(Sys_GetConsoleKey(false), c.plain) << c.layout;
        EXPECT_EQ(Sys_GetConsoleKey(true), c.shifted) << c.layout;
        // Two calls were made, but the mismatch is reported only once per change of the cvar.
        EXPECT_EQ(testCommon.warnings.size(), c.warns ? 1u : 0u) << c.layout;
    }
}

TEST_F(InputTest, ConsoleKeyReportsDetectionAndMismatch) {
    cvarSystem->SetCVarString("in_kbd", "auto");
    cvarSystem->Find("in_kbd")->SetModified();
    testCommon.Reset();
    Sys_GetConsoleKey(false);
    EXPECT_EQ(testCommon.printed, "Detected keyboard layout as \"english\"\n");
    // Detection runs once per change.
    testCommon.Reset();
    Sys_GetConsoleKey(false);
    EXPECT_EQ(testCommon.printed, "");

    // The German layout expects '^' (94), while the US keymap gives '`' (96), so the warning names
    // both.
    cvarSystem->SetCVarString("in_kbd", "german");
    cvarSystem->Find("in_kbd")->SetModified();
    testCommon.Reset();
    Sys_GetConsoleKey(false);
    ASSERT_EQ(testCommon.warnings.size(), 1u);
    EXPECT_EQ(testCommon.warnings[0],
              "in_kbd is set to \"german\", but the actual keycode of the 'console key' is ` (96), not ^ (94), so "
              "this might not work that well..\n");
}

TEST_F(InputTest, IgnoredConsoleKeyIsNone) {
    cvarSystem->SetCVarBool("in_ignoreConsoleKey", true);
    // Zero stands for no console key, with or without Shift.
    EXPECT_EQ(Sys_GetConsoleKey(false), 0);
    EXPECT_EQ(Sys_GetConsoleKey(true), 0);
}

// ---------------------------------------------------------------------------------------------
// Key names

TEST_F(InputTest, ScancodeKeyNames) {
    // The rows take the ends of the runs: 26 letters from 256 to 281, and nine international keys
    // from 295 to 303. Each is checked in both directions, number to name and back.
    const struct {
        int key;
        const char* name;
    } cases[] = {{256, "SC_A"},
                 {281, "SC_Z"},
                 {282, "SC_MINUS"},
                 {290, "SC_GRAVE"},
                 {294, "SC_NONUSBACKSLASH"},
                 {295, "SC_INTERNATIONAL1"},
                 {303, "SC_INTERNATIONAL9"},
                 {304, "SC_THOUSANDSSEPARATOR"},
                 {307, "SC_CURRENCYSUBUNIT"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(Sys_ScancodeKeyName(c.key), c.name) << c.key;
        EXPECT_EQ(Sys_ScancodeKeyNumForName(c.name), c.key) << c.name;
    }
    // The valid numbers are 256 to 307; one step outside on either side gives null.
    EXPECT_EQ(Sys_ScancodeKeyName(255), nullptr);
    EXPECT_EQ(Sys_ScancodeKeyName(308), nullptr);
    // The lookup ignores case, but the bare prefix is not a name and gives -1.
    EXPECT_EQ(Sys_ScancodeKeyNumForName("sc_grave"), 290);
    EXPECT_EQ(Sys_ScancodeKeyNumForName("SC_"), -1);
    EXPECT_EQ(Sys_LocalizedScancodeKeyName(255), nullptr);
    EXPECT_EQ(Sys_LocalizedScancodeKeyName(308), nullptr);
    // The US keymap names the A key "A".
    EXPECT_STREQ(Sys_LocalizedScancodeKeyName(256), "A");
    // The 0x100 bit is dropped, which leaves 0x61, the code of 'a'.
    EXPECT_EQ(Sys_CharForKey(0x161), 0x61);
}

// ---------------------------------------------------------------------------------------------
// Set-up, grabbing and the joystick

TEST_F(InputTest, KeyboardGrabIsReportedOnceAfterSetInput) {
    const struct {
        const char* env;
        const char* printedAtSetInput;
        const char* printedAtGrab;
        const char* hint;
    } cases[] = {
        {nullptr, "",
         "in_grabKeyboard: Will *not* grab the keyboard if mouse is grabbed, so global keyboard-shortcuts (like "
         "Alt-Tab) will still work\n",
         "0"},
        {"1",
         "The SDL_GRAB_KEYBOARD environment variable is set, setting the in_grabKeyboard CVar to the same value "
         "(1)\n",
         "in_grabKeyboard: Will grab the keyboard if mouse is grabbed, so global keyboard-shortcuts (like Alt-Tab or "
         "the Windows key) will *not* work\n",
         "1"},
    };
    for (const auto& c : cases) {
        // The cvar starts at "0" in both rows, so the "1" in the second can only come from the
        // environment variable.
        cvarSystem->SetCVarString("in_grabKeyboard", "0");
        if (c.env) {
            setenv("SDL_GRAB_KEYBOARD", c.env, 1);
        } else {
            unsetenv("SDL_GRAB_KEYBOARD");
        }
        testCommon.Reset();
        Sys_SetInput();
        EXPECT_NE(testCommon.printed.find(c.printedAtSetInput), std::string::npos) << testCommon.printed;
        testCommon.Reset();
        Sys_GrabInput();
        EXPECT_NE(testCommon.printed.find(c.printedAtGrab), std::string::npos) << testCommon.printed;
        EXPECT_STREQ(SDL_GetHint(SDL_HINT_GRAB_KEYBOARD), c.hint);
        testCommon.Reset();
        // A second grab must not repeat the report. Sys_SetInput makes it due again, which is why
        // both rows can see it.
        Sys_GrabInput();
        EXPECT_EQ(testCommon.printed.find("in_grabKeyboard"), std::string::npos);
    }
    // The environment belongs to the whole process, so the variable must not stay set for later
    // tests.
    unsetenv("SDL_GRAB_KEYBOARD");
    cvarSystem->SetCVarString("in_grabKeyboard", "0");
}

TEST_F(InputTest, JoystickIsOpenedOnceAndClosedAtShutdown) {
    const int first = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 4, 16, 0);
    const int second = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 4, 16, 0);
    ASSERT_GE(first, 0) << SDL_GetError();
    ASSERT_GE(second, 0) << SDL_GetError();
    // A device index can shift when devices come or go, while the instance ID stays the same, so
    // the checks below use the ID.
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(1);
    // Repeated calls work through the events queued by attaching, and would expose a joystick that
    // is opened again on each call.
    for (int i = 0; i < 10; i++) {
        Sys_GetEvent();
    }
    // SDL finds a joystick by instance ID only while it is open. It also counts opens, so a second
    // open would keep the device alive after the single close at shutdown.
    EXPECT_NE(SDL_JoystickFromInstanceID(id), nullptr);
    Sys_ShutdownInput();
    // One close undoes the one open: the device is no longer open anywhere.
    EXPECT_EQ(SDL_JoystickFromInstanceID(id), nullptr);
    // The higher index goes first, because removing the lower one would shift the other down.
    SDL_JoystickDetachVirtual(second);
    SDL_JoystickDetachVirtual(first);
    Sys_ClearEvents();
}

// The window exists only where the offscreen driver gives GL. That driver has no relative mouse
// mode, so the cursor and the window grab show the flags.
TEST_F(InputTest, GrabFollowsFocusConsoleAndNoGrab) {
    glimpParms_t parms = {};
    parms.width = 64;
    parms.height = 48;
#if defined(__SANITIZE_ADDRESS__)
    // The GL driver keeps allocations of its own start-up until the process ends.
    __lsan_disable();
#endif
    const bool windowUp = GLimp_Init(parms);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    if (!windowUp) {
        GTEST_SKIP() << "no GL window here";
    }
    // SetUp called this before the window existed; it runs again now that there is one.
    Sys_SetInput();
    vxConsoleDouble consoleDouble;
    // The double is a local object, so the global pointer must be put back before the test
    // returns.
    vxConsole* savedConsole = console;
    console = &consoleDouble;
    // The rows show what wins over what. No focus, an active tool or an open console each give no
    // grab at all, and the console does so even with in_nograb set. in_nograb alone still hides
    // the cursor, and only with none of these is everything grabbed.
    const struct {
        bool focus;
        bool tool;
        bool consoleOpen;
        bool nograb;
        int flags;
    } cases[] = {
        {false, false, false, false, 0},
        {true, true, false, false, 0},
        {true, false, true, false, 0},
        {true, false, true, true, 0},
        {true, false, false, true, GRAB_HIDE_CURSOR},
        {true, false, false, false, GRAB_WINDOW | GRAB_HIDE_CURSOR | GRAB_RELATIVE_MOUSE},
    };
    for (const auto& c : cases) {
        // Focus reaches the input code through its event handling, so the event must be drained
        // before Sys_GrabInput decides.
        PushWindow(c.focus ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST);
        Drain();
        toolActive = c.tool;
        consoleDouble.active = c.consoleOpen;
        cvarSystem->SetCVarBool("in_nograb", c.nograb);
        Sys_GrabInput();
        // SDL_QUERY reads the cursor state without changing it.
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY) == SDL_DISABLE, (c.flags & GRAB_HIDE_CURSOR) != 0) << c.flags;
        const bool grabbed = (SDL_GetWindowFlags(SDL_GL_GetCurrentWindow()) & SDL_WINDOW_MOUSE_GRABBED) != 0;
        EXPECT_EQ(grabbed, (c.flags & GRAB_WINDOW) != 0) << c.flags;
    }
    toolActive = false;
    console = savedConsole;
    // The last row leaves the window grabbed and the cursor hidden, so the grab is released while
    // the window still exists.
    GLimp_GrabInput(0);
    GLimp_Shutdown();
}

}  // namespace
