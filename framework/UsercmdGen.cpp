// The user-command generator: each tic it drains the platform's keyboard, mouse and joystick
// poll lists, keeps the buttons that bound keys hold, turns the view and buffers the command.
#include "framework/UsercmdGen.h"

#include <cstdlib>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/Lib.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Math.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Input.h"
#include "framework/KeyInput.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "session/AsyncNetwork.h"

namespace {

// Button actions; 0 is none.
enum {
    // Keys without a valid button action are counted under this entry too, so its count says
    // nothing about a real button.
    UB_NONE,
    UB_UP,
    UB_DOWN,
    UB_LEFT,
    UB_RIGHT,
    UB_FORWARD,
    UB_BACK,
    UB_LOOKUP,
    UB_LOOKDOWN,
    UB_STRAFE,
    UB_MOVELEFT,
    UB_MOVERIGHT,
    // The eight buttons must stay consecutive: CmdButtons reaches 5 to 7 as UB_BUTTON0 + i.
    UB_BUTTON0,
    UB_BUTTON1,
    UB_BUTTON2,
    UB_BUTTON3,
    UB_BUTTON4,
    UB_BUTTON5,
    UB_BUTTON6,
    UB_BUTTON7,
    UB_ATTACK,
    UB_SPEED,
    UB_ZOOM,
    UB_SHOWSCORES,
    UB_MLOOK,
    // Impulse n is UB_IMPULSE0 + n, and Key subtracts the base again to get the number. Only the
    // impulses that code refers to by name have an entry of their own.
    UB_IMPULSE0,
    UB_IMPULSE19 = UB_IMPULSE0 + 19,
    UB_IMPULSE61 = UB_IMPULSE0 + 61,
    UB_IMPULSE63 = UB_IMPULSE0 + 63,
    // UB_IMPULSE0 is 25, so impulse 63 is 88 and this count comes to 89.
    UB_MAX_BUTTONS
};
static_assert(UB_MAX_BUTTONS == NUM_USERCMD_ACTIONS, "89 button actions");

// One binding name and its action. A null string ends the table, which is how
// CommandStringUsercmdData knows where to stop.
struct userCmdString_t {
    const char* string;
    int button;
};

// Matched without regard to case.
const userCmdString_t userCmdStrings[] = {{"_moveUp", UB_UP},
                                          {"_moveDown", UB_DOWN},
                                          {"_left", UB_LEFT},
                                          {"_right", UB_RIGHT},
                                          {"_forward", UB_FORWARD},
                                          {"_back", UB_BACK},
                                          {"_lookUp", UB_LOOKUP},
                                          {"_lookDown", UB_LOOKDOWN},
                                          {"_strafe", UB_STRAFE},
                                          {"_moveLeft", UB_MOVELEFT},
                                          {"_moveRight", UB_MOVERIGHT},

                                          {"_attack", UB_ATTACK},
                                          {"_speed", UB_SPEED},
                                          {"_zoom", UB_ZOOM},
                                          {"_showScores", UB_SHOWSCORES},
                                          {"_mlook", UB_MLOOK},

                                          {"_button0", UB_BUTTON0},
                                          {"_button1", UB_BUTTON1},
                                          {"_button2", UB_BUTTON2},
                                          {"_button3", UB_BUTTON3},
                                          {"_button4", UB_BUTTON4},
                                          {"_button5", UB_BUTTON5},
                                          {"_button6", UB_BUTTON6},
                                          {"_button7", UB_BUTTON7},

                                          {"_impulse0", UB_IMPULSE0},
                                          {"_impulse1", UB_IMPULSE0 + 1},
                                          {"_impulse2", UB_IMPULSE0 + 2},
                                          {"_impulse3", UB_IMPULSE0 + 3},
                                          {"_impulse4", UB_IMPULSE0 + 4},
                                          {"_impulse5", UB_IMPULSE0 + 5},
                                          {"_impulse6", UB_IMPULSE0 + 6},
                                          {"_impulse7", UB_IMPULSE0 + 7},
                                          {"_impulse8", UB_IMPULSE0 + 8},
                                          {"_impulse9", UB_IMPULSE0 + 9},
                                          {"_impulse10", UB_IMPULSE0 + 10},
                                          {"_impulse11", UB_IMPULSE0 + 11},
                                          {"_impulse12", UB_IMPULSE0 + 12},
                                          {"_impulse13", UB_IMPULSE0 + 13},
                                          {"_impulse14", UB_IMPULSE0 + 14},
                                          {"_impulse15", UB_IMPULSE0 + 15},
                                          {"_impulse16", UB_IMPULSE0 + 16},
                                          {"_impulse17", UB_IMPULSE0 + 17},
                                          {"_impulse18", UB_IMPULSE0 + 18},
                                          {"_impulse19", UB_IMPULSE0 + 19},
                                          {"_impulse20", UB_IMPULSE0 + 20},
                                          {"_impulse21", UB_IMPULSE0 + 21},
                                          {"_impulse22", UB_IMPULSE0 + 22},
                                          {"_impulse23", UB_IMPULSE0 + 23},
                                          {"_impulse24", UB_IMPULSE0 + 24},
                                          {"_impulse25", UB_IMPULSE0 + 25},
                                          {"_impulse26", UB_IMPULSE0 + 26},
                                          {"_impulse27", UB_IMPULSE0 + 27},
                                          {"_impulse28", UB_IMPULSE0 + 28},
                                          {"_impulse29", UB_IMPULSE0 + 29},
                                          {"_impulse30", UB_IMPULSE0 + 30},
                                          {"_impulse31", UB_IMPULSE0 + 31},
                                          {"_impulse32", UB_IMPULSE0 + 32},
                                          {"_impulse33", UB_IMPULSE0 + 33},
                                          {"_impulse34", UB_IMPULSE0 + 34},
                                          {"_impulse35", UB_IMPULSE0 + 35},
                                          {"_impulse36", UB_IMPULSE0 + 36},
                                          {"_impulse37", UB_IMPULSE0 + 37},
                                          {"_impulse38", UB_IMPULSE0 + 38},
                                          {"_impulse39", UB_IMPULSE0 + 39},
                                          {"_impulse40", UB_IMPULSE0 + 40},
                                          {"_impulse41", UB_IMPULSE0 + 41},
                                          {"_impulse42", UB_IMPULSE0 + 42},
                                          {"_impulse43", UB_IMPULSE0 + 43},
                                          {"_impulse44", UB_IMPULSE0 + 44},
                                          {"_impulse45", UB_IMPULSE0 + 45},
                                          {"_impulse46", UB_IMPULSE0 + 46},
                                          {"_impulse47", UB_IMPULSE0 + 47},
                                          {"_impulse48", UB_IMPULSE0 + 48},
                                          {"_impulse49", UB_IMPULSE0 + 49},
                                          {"_impulse50", UB_IMPULSE0 + 50},
                                          {"_impulse51", UB_IMPULSE0 + 51},
                                          {"_impulse52", UB_IMPULSE0 + 52},
                                          {"_impulse53", UB_IMPULSE0 + 53},
                                          {"_impulse54", UB_IMPULSE0 + 54},
                                          {"_impulse55", UB_IMPULSE0 + 55},
                                          {"_impulse56", UB_IMPULSE0 + 56},
                                          {"_impulse57", UB_IMPULSE0 + 57},
                                          {"_impulse58", UB_IMPULSE0 + 58},
                                          {"_impulse59", UB_IMPULSE0 + 59},
                                          {"_impulse60", UB_IMPULSE0 + 60},
                                          {"_impulse61", UB_IMPULSE0 + 61},
                                          {"_impulse62", UB_IMPULSE0 + 62},
                                          {"_impulse63", UB_IMPULSE0 + 63},

                                          {nullptr, UB_NONE}};
// Leaves out the end row, so ButtonName cannot hand out its null string.
const int NUM_BUTTON_ROWS = static_cast<int>(sizeof(userCmdStrings) / sizeof(userCmdStrings[0])) - 1;
static_assert(sizeof(userCmdStrings) / sizeof(userCmdStrings[0]) == 89, "88 rows and the end row");

// Valid key numbers are 0 to 253; Key ignores others and KeyState answers -1 for them.
const int NUM_USER_KEYS = 254;
// Must be a power of two, because slots are picked with a mask: tic 65 lands in slot 65 & 63 = 1.
const int MAX_BUFFERED_USERCMD = 64;
// The largest positive value a signed movement byte can hold.
const int KEY_MOVESPEED = 127;
const float MSEC_PER_TIC = 16.0f;
// Also a power of two for masking, and the upper limit of both smoothing variables.
const int MOUSE_HISTORY = 8;
const float MAX_MOUSE_DELTA = 1000.0f;
// 65536 / 360, the number of 16-bit angle units in one degree.
const float ANGLE_TO_SHORT = 182.04445f;
const float JOY_AXIS_SCALE = 2.811753128075355e-05f;
const float JOY_TURN_SCALE = 0.33333334f;
const int NUM_MOUSE_BUTTONS = 8;
// The tic makes its command under this section.
const int JOURNAL_SECTION = 0;

void ArgCompletion_MouseSamples(const vxCmdArgs& args, void (*callback)(const char* s)) {
    ArgCompletion_Integer(args, callback, 1, 8);
}

const int USERCMD_CVAR = CVF_SYSTEM | CVF_STATIC;
const int USERCMD_ARCHIVE = USERCMD_CVAR | CVF_ARCHIVE;

// Has its running effect through AlwaysRun, which also asks for an active server or client;
// InitForNewMap reads it without that condition.
vxCVar in_alwaysRun("in_alwaysRun", "0", USERCMD_ARCHIVE | CVF_BOOL, "always run (reverse _speed button) - only in MP");
vxCVar in_anglespeedkey("in_anglespeedkey", "2.5", USERCMD_ARCHIVE | CVF_FLOAT,
                        "angle change scale when holding down _speed button");
vxCVar in_yawspeed("in_yawspeed", "140", USERCMD_ARCHIVE | CVF_FLOAT,
                   "yaw change speed when holding down _left or _right button");
vxCVar in_pitchspeed("in_pitchspeed", "140", USERCMD_ARCHIVE | CVF_FLOAT,
                     "pitch change speed when holding down look _lookUp or _lookDown button");
vxCVar m_smooth("m_smooth", "8", USERCMD_ARCHIVE | CVF_INTEGER, "number of samples blended for mouse viewing", 1, 8,
                ArgCompletion_MouseSamples);
vxCVar m_strafeSmooth("m_strafeSmooth", "8", USERCMD_ARCHIVE | CVF_INTEGER,
                      "number of samples blended for mouse moving", 1, 8, ArgCompletion_MouseSamples);
vxCVar sensitivity("sensitivity", "7.5", USERCMD_ARCHIVE | CVF_FLOAT, "mouse view sensitivity");
vxCVar m_showMouseRate("m_showMouseRate", "0", USERCMD_CVAR | CVF_BOOL, "shows mouse movement");
vxCVar m_strafeScale("m_strafeScale", "6.25", USERCMD_ARCHIVE | CVF_FLOAT, "mouse strafe movement scale");
vxCVar m_yaw("m_yaw", "0.022", USERCMD_ARCHIVE | CVF_FLOAT, "mouse yaw scale");
vxCVar m_pitch("m_pitch", "0.022", USERCMD_ARCHIVE | CVF_FLOAT, "mouse pitch scale");
vxCVar com_sensitivityJOY("com_sensitivityJOY", "50", USERCMD_ARCHIVE | CVF_INTEGER | CVF_NOCHEAT,
                          "sensitivity of Joypad frames per second");
vxCVar in_freeLook("in_freeLook", "1", USERCMD_ARCHIVE | CVF_BOOL, "look around with mouse (reverse _mlook button)");
vxCVar in_toggleCrouch("in_toggleCrouch", "0", USERCMD_ARCHIVE | CVF_BOOL,
                       "pressing _movedown button toggles player crouching/standing");
vxCVar in_toggleRun("in_toggleRun", "0", USERCMD_ARCHIVE | CVF_BOOL,
                    "pressing _speed button toggles run on/off - only in MP");
vxCVar in_toggleZoom("in_toggleZoom", "0", USERCMD_ARCHIVE | CVF_BOOL, "pressing _zoom button toggles zoom on/off");

// Saturates to the range of one movement byte.
int ClampMove(float value) {
    // Converting with saturation first keeps a huge float from overflowing the integer before it
    // is clamped.
    const int move = vxMath::FloatToIntSat(value);
    return move < -128 ? -128 : (move > 127 ? 127 : move);
}

// For sums already in integers: two held keys giving 127 + 127 = 254 come out as 127.
int ClampMove(int value) { return value < -128 ? -128 : (value > 127 ? 127 : value); }

// Angle in degrees to 65536ths of a turn, keeping the low 16 bits of the truncated value.
int16_t AngleToShort(float degrees) {
    // 90 degrees gives 16384; 270 gives 49152, which reads as -16384 in the signed type, the same
    // direction. Whole turns drop out with the upper bits, so the view angles may grow beyond 360.
    return static_cast<int16_t>(static_cast<uint16_t>(vxMath::FloatToIntSat(degrees * ANGLE_TO_SHORT)));
}

// Adds without overflow trouble: running totals wrap and only their low 16 bits are sent.
int WrappingAdd(int total, int value) {
    // Unsigned addition wraps by definition, whereas overflow of a signed sum would be undefined.
    return static_cast<int>(static_cast<uint32_t>(total) + static_cast<uint32_t>(value));
}

bool MultiplayerRunning() { return vxAsyncNetwork::server.IsActive() || vxAsyncNetwork::client.IsActive(); }

bool AlwaysRun() { return in_alwaysRun.GetBool() && MultiplayerRunning(); }

// A button that may act as a toggle.
struct vxToggleState {
    // Kept as 0 or 1 rather than a bool because KeyMove multiplies by it.
    int on = 0;
    bool held = false;

    // Called once for each command made without inhibition, with the current key state. When
    // toggling, a press flips the state once, however long it lasts: press, hold, release, press
    // gives on = 1, 1, 1, 0.
    void SetKeyState(bool keyDown, bool toggling) {
        if (!toggling) {
            on = keyDown ? 1 : 0;
            // Cleared here so that switching to toggle mode starts without a remembered press.
            held = false;
        } else if (!keyDown) {
            held = false;
        } else if (!held) {
            // Marks this press as used; without it the state would flip again on each tic the key
            // stays down.
            held = true;
            on ^= 1;
        }
    }
};

// Mouse motions of the last tics, shared by every command made.
int mouseHistory[MOUSE_HISTORY][2];
// Counts the entries written and, masked, names the slot for the next one. MouseMove raises it
// after smoothing, so during smoothing it points at the newest entry.
int mouseHistoryCount = 0;

// Turns device input into commands in two stages. The device readers pass poll entries to Key and
// the axis and motion totals, which outlive a single command; MakeCurrent then derives angles,
// buttons and movement from that state. UsercmdInterrupt stores the result in the ring that TicCmd
// reads, while GetDirectUsercmd returns it straight away. Both drain the same input, so what one
// takes is gone for the other.
class vxUsercmdGenLocal : public vxUsercmdGen {
public:
    // Only opens the gate in UsercmdInterrupt; input state is reset by InitForNewMap or Clear.
    void Init() override { initialized = true; }
    void InitForNewMap() override;
    void Shutdown() override { initialized = false; }
    void Clear() override;
    void ClearAngles() override;
    void InhibitUsercmd(int reason, bool inhibit) override;
    vxUsercmd TicCmd(int ticNumber) override;
    void UsercmdInterrupt() override;
    int CommandStringUsercmdData(const char* cmdString) override;
    int NumButtons() override { return UB_MAX_BUTTONS; }
    const char* ButtonName(int index) override;
    void MouseState(int* x, int* y, int* button, bool* down) override;
    int ButtonState(int action) override;
    int KeyState(int key) override;
    vxUsercmd GetDirectUsercmd() override;
    void JournaledEvent(const sysEvent_t& event) override;

private:
    // The state is a count, so with two keys bound to one action it stays held until both are up.
    bool Held(int action) const { return buttonState[action] > 0; }
    // Opposite actions held together cancel to 0; otherwise the result is 127 or -127.
    int HeldMove(int positive, int negative) const {
        return KEY_MOVESPEED * (Held(positive) ? 1 : 0) - KEY_MOVESPEED * (Held(negative) ? 1 : 0);
    }
    // The two conditions reverse each other: with always-run in force, an active run state means
    // walking instead of running.
    bool Running() const { return (toggledRun.on != 0) != AlwaysRun(); }

    void MakeNext();
    void InitCurrent();
    void Key(int keyNum, bool down);
    void Mouse();
    void MouseEntry(int action, int value);
    void Keyboard();
    void Joystick();
    void JoystickEntry(int axis, int value);
    void MakeCurrent();
    void AdjustAngles();
    void CmdButtons();
    void KeyMove();
    void MouseMove();
    void JoystickMove();

    // Degrees, with pitch in 0 and yaw in 1. Pitch grows as the view turns down, yaw as it turns
    // left. They accumulate from command to command until ClearAngles.
    float viewAngles[3] = {};
    // Flags and impulse carry over between commands: InitCurrent copies them into the new command
    // and MakeCurrent saves them again. The impulse sequence bit depends on this, as a press flips
    // its previous value.
    int flags = 0;
    int impulse = 0;
    vxToggleState toggledCrouch;
    vxToggleState toggledRun;
    vxToggleState toggledZoom;
    // How many held keys drive each action, not a plain up or down.
    int buttonState[UB_MAX_BUTTONS] = {};
    // Last known state of each key. Key compares against it to drop repeats, which keeps the
    // counts in buttonState balanced.
    bool keyState[NUM_USER_KEYS] = {};
    // One bit for each reason; input shapes commands only while all bits are clear.
    uint32_t inhibitMask = 0;
    bool initialized = false;
    vxUsercmd cmd = {};
    // Ring of the last 64 tic commands, indexed by the low six bits of the tic number.
    vxUsercmd buffered[MAX_BUFFERED_USERCMD] = {};
    // Running totals that Clear leaves alone. Commands carry their low 16 bits, unlike mouseDx and
    // mouseDy, which hold just the motion since the last command.
    int mouseX = 0;
    int mouseY = 0;
    int mouseButton = 0;
    bool mouseDown = false;
    int mouseDx = 0;
    int mouseDy = 0;
    // Each axis keeps its last reported position, so a stick held still goes on moving the player
    // without new entries.
    int joystickAxis[4] = {};
    // Input replayed from the journal, in the platform's poll form: filled on the main thread,
    // drained by the tic, both under critical section 0.
    vxList<sysKeyboardPoll> journaledKeys;
    vxList<sysMousePoll> journaledMouse;
    vxList<sysJoystickPoll> journaledJoystick;
};

void vxUsercmdGenLocal::InitForNewMap() {
    flags = 0;
    impulse = 0;
    toggledCrouch = vxToggleState();
    toggledZoom = vxToggleState();
    toggledRun.on = in_alwaysRun.GetBool() ? 1 : 0;
    toggledRun.held = false;
    Clear();
    ClearAngles();
    // Replayed input from before the map is dropped, as the platform drops live input then.
    Sys_EnterCriticalSection(JOURNAL_SECTION);
    journaledKeys.SetNum(0);
    journaledMouse.SetNum(0);
    journaledJoystick.SetNum(0);
    Sys_LeaveCriticalSection(JOURNAL_SECTION);
}

void vxUsercmdGenLocal::Clear() {
    // Counts and key states are cleared together. If a key is still physically down, its later
    // release matches the cleared state and Key ignores it, so no count is lowered wrongly.
    memset(buttonState, 0, sizeof(buttonState));
    memset(keyState, 0, sizeof(keyState));
    // Drops all inhibit reasons as well; a caller that still wants input blocked has to set its
    // reason again.
    inhibitMask = 0;
    mouseDx = 0;
    mouseDy = 0;
    mouseButton = 0;
    mouseDown = false;
}

void vxUsercmdGenLocal::ClearAngles() { viewAngles[0] = viewAngles[1] = viewAngles[2] = 0.0f; }

void vxUsercmdGenLocal::InhibitUsercmd(int reason, bool inhibit) {
    // Reasons are bit positions in a 32-bit mask, and a shift outside 0 to 31 would be undefined.
    if (reason < 0 || reason > 31) {
        return;
    }
    const uint32_t bit = 1u << reason;
    if (inhibit) {
        inhibitMask |= bit;
    } else {
        // Lifts just this reason. With reasons 0 and 2 set the mask is 5; clearing 0 leaves 4, and
        // input stays inhibited.
        inhibitMask &= ~bit;
    }
}

vxUsercmd vxUsercmdGenLocal::TicCmd(int ticNumber) {
    // Slot com_ticNumber + 1 is written before the counter reaches it; later slots are stale.
    if (ticNumber > com_ticNumber + 1) {
        common->Error("vxUsercmdGenLocal::TicCmd ticNumber > com_ticNumber");
    }
    // Nothing checks how old the tic is. The ring holds 64 commands, so once tic 100 is written to
    // slot 36, asking for tic 36 returns the command of tic 100.
    return buffered[ticNumber & (MAX_BUFFERED_USERCMD - 1)];
}

void vxUsercmdGenLocal::UsercmdInterrupt() {
    if (!initialized) {
        return;
    }
    MakeNext();
    // The command is made for the tic about to begin, one ahead of the counter, which is why
    // TicCmd accepts com_ticNumber + 1.
    const int tic = com_ticNumber + 1;
    // Set after MakeNext, because InitCurrent resets the whole command.
    cmd.sequence = tic;
    buffered[tic & (MAX_BUFFERED_USERCMD - 1)] = cmd;
}

vxUsercmd vxUsercmdGenLocal::GetDirectUsercmd() {
    // Works without Init and leaves the ring untouched, but consumes waiting input and updates the
    // view angles just as a tic does.
    MakeNext();
    cmd.duplicateCount = 0;
    return cmd;
}

void vxUsercmdGenLocal::MakeNext() {
    // Must come first: Key writes impulses and flags straight into cmd, and a later reset would
    // lose them.
    InitCurrent();
    Mouse();
    Keyboard();
    Joystick();
    // Must come last, since it reads the key counts, motion totals and axes that the three device
    // readers have just updated.
    MakeCurrent();
}

int vxUsercmdGenLocal::CommandStringUsercmdData(const char* cmdString) {
    if (!cmdString) {
        // Null and unknown names both give 0, so a caller can use the result as a test for a
        // button binding.
        return UB_NONE;
    }
    for (const userCmdString_t* row = userCmdStrings; row->string; row++) {
        if (vxStr::CompareNoCase(cmdString, row->string) == 0) {
            return row->button;
        }
    }
    return UB_NONE;
}

const char* vxUsercmdGenLocal::ButtonName(int index) {
    // The index is a table row, not an action number: row 11 is "_attack", while action 11 is
    // UB_MOVERIGHT. Index 88, still below NumButtons, gives an empty text.
    return (index >= 0 && index < NUM_BUTTON_ROWS) ? userCmdStrings[index].string : "";
}

void vxUsercmdGenLocal::MouseState(int* x, int* y, int* button, bool* down) {
    *x = mouseX;
    *y = mouseY;
    *button = mouseButton;
    *down = mouseDown;
}

int vxUsercmdGenLocal::ButtonState(int action) {
    if (action < 0 || action >= UB_MAX_BUTTONS) {
        // Tells an invalid action apart from 0 for up and 1 for held.
        return -1;
    }
    return Held(action) ? 1 : 0;
}

int vxUsercmdGenLocal::KeyState(int key) {
    if (key < 0 || key >= NUM_USER_KEYS) {
        return -1;
    }
    return keyState[key] ? 1 : 0;
}

void vxUsercmdGenLocal::InitCurrent() {
    cmd = vxUsercmd();
    cmd.flags = static_cast<uint8_t>(flags);
    cmd.impulse = static_cast<int8_t>(impulse);
    // These button bits last only while input is inhibited; otherwise CmdButtons replaces the
    // whole set.
    cmd.buttons = AlwaysRun() ? UCB_RUN : 0;
    if (in_freeLook.GetBool()) {
        cmd.buttons |= UCB_MOUSELOOK;
    }
}

void vxUsercmdGenLocal::Key(int keyNum, bool down) {
    // A press of a key already down, such as a keyboard repeat, ends here. Counting it would leave
    // the action held after the single release.
    if (keyNum < 0 || keyNum >= NUM_USER_KEYS || keyState[keyNum] == down) {
        return;
    }
    keyState[keyNum] = down;
    int action = vxKeyTable::GetButtonAction(keyNum);
    if (action < 0 || action >= UB_MAX_BUTTONS) {
        action = UB_NONE;
    }
    if (!down) {
        // Keeps the count from going below zero when a release finds no matching press under its
        // action.
        if (buttonState[action] > 0) {
            buttonState[action]--;
        }
        return;
    }
    buttonState[action]++;
    // "_impulse62" and "_impulse63" are held like buttons but make no impulse.
    if (inhibitMask == 0 && action >= UB_IMPULSE0 && action <= UB_IMPULSE61) {
        cmd.impulse = static_cast<int8_t>(action - UB_IMPULSE0);
        // The impulse number stays in later commands, so the number alone cannot show a new press.
        // Pressing impulse 5 on two different tics leaves 5 both times, but the bit changes with
        // each press.
        cmd.flags ^= UCF_IMPULSE_SEQUENCE;
    }
}

void vxUsercmdGenLocal::Mouse() {
    const int count = Sys_MousePollCount();
    for (int i = 0; i < count; i++) {
        int action = 0;
        int value = 0;
        if (Sys_MousePollEntry(i, action, value)) {
            MouseEntry(action, value);
        }
    }
    Sys_MousePollClear();
    // Replayed entries follow the live ones and take the same path. The section is held until the
    // list is emptied, so an event appended meanwhile cannot be thrown away unread.
    Sys_EnterCriticalSection(JOURNAL_SECTION);
    for (int i = 0; i < journaledMouse.Num(); i++) {
        MouseEntry(journaledMouse[i].action, journaledMouse[i].value);
    }
    journaledMouse.SetNum(0);
    Sys_LeaveCriticalSection(JOURNAL_SECTION);
}

void vxUsercmdGenLocal::MouseEntry(int action, int value) {
    if (action >= MOUSE_ACTION_BUTTON1 && action <= MOUSE_ACTION_BUTTON8) {
        mouseButton = K_MOUSE1 + action;
        mouseDown = value != 0;
        Key(mouseButton, mouseDown);
    } else if (action == MOUSE_ACTION_DX) {
        // Each motion feeds two totals: this one is used up by the next command, while mouseX
        // keeps running.
        mouseDx = WrappingAdd(mouseDx, value);
        mouseX = WrappingAdd(mouseX, value);
    } else if (action == MOUSE_ACTION_DY) {
        mouseDy = WrappingAdd(mouseDy, value);
        mouseY = WrappingAdd(mouseY, value);
    } else if (action == MOUSE_ACTION_WHEEL) {
        // The sign gives the direction and the size the number of steps; a value of 0 makes no
        // steps.
        const int key = value >= 0 ? K_MWHEELUP : K_MWHEELDOWN;
        // Widened before negating, because the smallest int has no positive counterpart in 32
        // bits.
        const long long steps = value >= 0 ? value : -static_cast<long long>(value);
        for (long long step = 0; step < steps; step++) {
            // Each step is a complete press and release, so -3 gives three presses of
            // K_MWHEELDOWN. A step can fire an impulse each time, but an action that must be held
            // is up again before MakeCurrent looks at it.
            Key(key, true);
            Key(key, false);
            mouseButton = key;
            mouseDown = true;
        }
    }
}

void vxUsercmdGenLocal::Keyboard() {
    const int count = Sys_KeyboardPollCount();
    for (int i = 0; i < count; i++) {
        int key = 0;
        bool down = false;
        if (Sys_KeyboardPollEntry(i, key, down)) {
            Key(key, down);
        }
    }
    Sys_KeyboardPollClear();
    // Guards the replay list against JournaledEvent from reading through emptying.
    Sys_EnterCriticalSection(JOURNAL_SECTION);
    for (int i = 0; i < journaledKeys.Num(); i++) {
        Key(journaledKeys[i].key, journaledKeys[i].down);
    }
    journaledKeys.SetNum(0);
    Sys_LeaveCriticalSection(JOURNAL_SECTION);
}

void vxUsercmdGenLocal::Joystick() {
    const int count = Sys_JoystickPollCount();
    for (int i = 0; i < count; i++) {
        int axis = 0;
        int value = 0;
        if (Sys_JoystickPollEntry(i, axis, value)) {
            JoystickEntry(axis, value);
        }
    }
    Sys_JoystickPollClear();
    Sys_EnterCriticalSection(JOURNAL_SECTION);
    for (int i = 0; i < journaledJoystick.Num(); i++) {
        JoystickEntry(journaledJoystick[i].axis, journaledJoystick[i].value);
    }
    journaledJoystick.SetNum(0);
    Sys_LeaveCriticalSection(JOURNAL_SECTION);
}

void vxUsercmdGenLocal::JoystickEntry(int axis, int value) {
    if (axis == 0 || axis == 1) {
        // Brings a 16-bit position to the range of a movement byte: 32767 becomes 127 and -32768
        // becomes -128.
        joystickAxis[axis] = value / 256;
    } else if (axis == 2 || axis == 3) {
        // A square response: fine control near the centre, about 217 at full deflection.
        const float v = static_cast<float>(value) * JOY_AXIS_SCALE;
        // Half deflection, 16384, gives v of about 0.46 and a magnitude of 54, a quarter of the
        // full 217.
        const int magnitude = vxMath::FloatToIntSat(256.0f * v * v);
        // Squaring loses the sign, so the direction is put back from v.
        joystickAxis[axis] = v < 0.0f ? -magnitude : magnitude;
    }
}

// The platform files each live event in its poll lists as it hands the event out; a replayed
// event gets the same entries here, so the commands of a replay are those of the recorded run.
void vxUsercmdGenLocal::JournaledEvent(const sysEvent_t& event) {
    Sys_EnterCriticalSection(JOURNAL_SECTION);
    if (event.type == SYSEV_KEY) {
        const bool down = event.value2 != 0;
        // Mouse buttons arrive as key events but are filed as mouse entries, so that MouseEntry
        // also updates what MouseState reports.
        if (event.value >= K_MOUSE1 && event.value < K_MOUSE1 + NUM_MOUSE_BUTTONS) {
            journaledMouse.Append(sysMousePoll{MOUSE_ACTION_BUTTON1 + event.value - K_MOUSE1, down ? 1 : 0});
        } else if (event.value == K_MWHEELUP || event.value == K_MWHEELDOWN) {
            // The platform reports a wheel step as a press alone.
            if (down) {
                journaledMouse.Append(sysMousePoll{MOUSE_ACTION_WHEEL, event.value == K_MWHEELUP ? 1 : -1});
            }
        } else if (event.value > 0) {
            // Key 0 is what the platform sends for input it has no key for, and polls nothing.
            journaledKeys.Append(sysKeyboardPoll{event.value, down});
        }
    } else if (event.type == SYSEV_MOUSE) {
        // One motion event becomes two entries, because a poll entry carries a single action and
        // value.
        journaledMouse.Append(sysMousePoll{MOUSE_ACTION_DX, event.value});
        journaledMouse.Append(sysMousePoll{MOUSE_ACTION_DY, event.value2});
    } else if (event.type == SYSEV_JOYSTICK_AXIS) {
        journaledJoystick.Append(sysJoystickPoll{event.value, event.value2});
    }
    Sys_LeaveCriticalSection(JOURNAL_SECTION);
}

void vxUsercmdGenLocal::MakeCurrent() {
    // Taken before anything turns the view; the limit on the pitch change below is measured from
    // it.
    const float oldPitch = viewAngles[0];
    if (inhibitMask != 0) {
        // Motion made while inhibited is discarded. Kept, it would turn the view in one jump as
        // soon as input is allowed again.
        mouseDx = 0;
        mouseDy = 0;
    } else {
        // The toggles are settled first, because Running, CmdButtons and KeyMove read them for
        // this same command.
        toggledCrouch.SetKeyState(Held(UB_DOWN), in_toggleCrouch.GetBool());
        toggledRun.SetKeyState(Held(UB_SPEED), in_toggleRun.GetBool() && MultiplayerRunning());
        toggledZoom.SetKeyState(Held(UB_ZOOM), in_toggleZoom.GetBool());
        AdjustAngles();
        // Has to run before MouseMove, which takes the mouse-look bit from cmd.buttons.
        CmdButtons();
        // Assigns the movement bytes, whereas MouseMove and JoystickMove add to them; run later,
        // it would wipe out their share.
        KeyMove();
        MouseMove();
        JoystickMove();
        // Limits the pitch change of one command to 90 degrees, not the pitch itself: from 10, a
        // turn to 130 ends at 100.
        if (viewAngles[0] - oldPitch > 90.0f) {
            viewAngles[0] = oldPitch + 90.0f;
        } else if (oldPitch - viewAngles[0] > 90.0f) {
            viewAngles[0] = oldPitch - 90.0f;
        }
    }
    // Runs under inhibition too, so the command still carries the current view instead of zero
    // angles.
    for (int i = 0; i < 3; i++) {
        cmd.angles[i] = AngleToShort(viewAngles[i]);
    }
    // Sends the low 16 bits of the running total: 65537 goes out as 1.
    cmd.mouseX = static_cast<int16_t>(static_cast<uint16_t>(mouseX));
    cmd.mouseY = static_cast<int16_t>(static_cast<uint16_t>(mouseY));
    // Saves what Key may have changed, for InitCurrent to put into the next command.
    flags = cmd.flags;
    impulse = cmd.impulse;
}

void vxUsercmdGenLocal::AdjustAngles() {
    // The tic length in seconds, 0.016. At the default yaw speed of 140 a held key turns 2.24
    // degrees a command, or 5.6 when running with the default scale of 2.5.
    float speed = 0.001f * MSEC_PER_TIC;
    if (Running()) {
        speed *= in_anglespeedkey.GetFloat();
    }
    // With strafe held, the turn keys become side movement in KeyMove, so they must not turn the
    // view as well.
    if (!Held(UB_STRAFE)) {
        if (Held(UB_RIGHT)) {
            viewAngles[1] -= speed * in_yawspeed.GetFloat();
        }
        if (Held(UB_LEFT)) {
            viewAngles[1] += speed * in_yawspeed.GetFloat();
        }
    }
    if (Held(UB_LOOKUP)) {
        viewAngles[0] -= speed * in_pitchspeed.GetFloat();
    }
    if (Held(UB_LOOKDOWN)) {
        viewAngles[0] += speed * in_pitchspeed.GetFloat();
    }
}

void vxUsercmdGenLocal::CmdButtons() {
    // Starts from zero, dropping the bits InitCurrent set; both run and mouse look are worked out
    // again below.
    int buttons = 0;
    if (Held(UB_ATTACK) || Held(UB_BUTTON0)) {
        buttons |= UCB_ATTACK;
    }
    if (Held(UB_BUTTON1) || Running()) {
        buttons |= UCB_RUN;
    }
    if (Held(UB_BUTTON2) || toggledZoom.on) {
        buttons |= UCB_ZOOM;
    }
    // Impulse 19 acts in two ways: its press sends the impulse, and holding it keeps the scores
    // bit set.
    if (Held(UB_BUTTON3) || Held(UB_SHOWSCORES) || Held(UB_IMPULSE19)) {
        buttons |= UCB_SCORES;
    }
    // Holding the look button reverses in_freeLook: with free look on it switches mouse look off,
    // and the other way round.
    if (Held(UB_BUTTON4) || Held(UB_MLOOK) != in_freeLook.GetBool()) {
        buttons |= UCB_MOUSELOOK;
    }
    for (int i = 5; i <= 7; i++) {
        if (Held(UB_BUTTON0 + i)) {
            // Buttons 5 to 7 map directly to the bits of the same number, 32, 64 and 128.
            buttons |= 1 << i;
        }
    }
    cmd.buttons = static_cast<uint8_t>(buttons);
}

void vxUsercmdGenLocal::KeyMove() {
    const int forward = HeldMove(UB_FORWARD, UB_BACK);
    int side = HeldMove(UB_MOVERIGHT, UB_MOVELEFT);
    if (Held(UB_STRAFE)) {
        // May bring the sum to 254 when both right-hand actions are held; the clamp below brings
        // it back to 127.
        side += HeldMove(UB_RIGHT, UB_LEFT);
    }
    // Down comes from the crouch state rather than the key, so a toggled crouch lasts after the
    // key is released. Up and crouch together cancel to 0.
    const int up = KEY_MOVESPEED * (Held(UB_UP) ? 1 : 0) - KEY_MOVESPEED * toggledCrouch.on;
    cmd.forwardMove = static_cast<int8_t>(ClampMove(forward));
    cmd.rightMove = static_cast<int8_t>(ClampMove(side));
    cmd.upMove = static_cast<int8_t>(ClampMove(up));
}

// The average of the last samples history entries, the newest included.
void SmoothedMouse(int samples, float& x, float& y) {
    // Keeps the divisor above zero and stops an entry from being counted twice.
    samples = samples < 1 ? 1 : (samples > MOUSE_HISTORY ? MOUSE_HISTORY : samples);
    x = 0.0f;
    y = 0.0f;
    for (int i = 0; i < samples; i++) {
        // Walks backwards round the ring: with a count of 9 and three samples it reads slots 1, 0
        // and 7. Before the ring has filled, the unused slots add zero.
        const int* entry = mouseHistory[(mouseHistoryCount - i) & (MOUSE_HISTORY - 1)];
        x += static_cast<float>(entry[0]);
        y += static_cast<float>(entry[1]);
    }
    // Divides by the full sample count, so smoothing spreads motion instead of losing it: a single
    // motion of 80 over 8 samples gives 10 in each of eight commands.
    x /= static_cast<float>(samples);
    y /= static_cast<float>(samples);
}

void vxUsercmdGenLocal::MouseMove() {
    // Stored before smoothing so that this tic's motion counts at once. Idle tics store zeros,
    // which lets earlier motion fade out.
    mouseHistory[mouseHistoryCount & (MOUSE_HISTORY - 1)][0] = mouseDx;
    mouseHistory[mouseHistoryCount & (MOUSE_HISTORY - 1)][1] = mouseDy;
    float viewX, viewY, strafeX, strafeY;
    SmoothedMouse(m_smooth.GetInteger(), viewX, viewY);
    SmoothedMouse(m_strafeSmooth.GetInteger(), strafeX, strafeY);
    // Raised once both averages are taken; earlier, they would start at the oldest slot instead of
    // the newest.
    mouseHistoryCount++;

    // Tests the averaged motion, before sensitivity is applied. Only the view part is dropped; the
    // strafe averages go on unchanged.
    if (vxMath::Fabs(viewX) > MAX_MOUSE_DELTA || vxMath::Fabs(viewY) > MAX_MOUSE_DELTA) {
        Sys_DebugPrintf("vxUsercmdGenLocal::MouseMove: Ignoring ridiculous mouse delta.\n");
        viewX = viewY = 0.0f;
    } else {
        viewX *= sensitivity.GetFloat();
        viewY *= sensitivity.GetFloat();
    }
    if (m_showMouseRate.GetBool()) {
        Sys_DebugPrintf("[%3i %3i  = %5.1f %5.1f = %5.1f %5.1f] ", mouseDx, mouseDy, viewX, viewY, strafeX, strafeY);
    }
    // The motion now lives in the history, so the next command starts counting from zero.
    mouseDx = 0;
    mouseDy = 0;
    if (strafeX == 0.0f && strafeY == 0.0f) {
        return;
    }

    const bool mouseLook = (cmd.buttons & UCB_MOUSELOOK) != 0;
    // The strafe values are scaled just for the cases that use them as movement below.
    if (Held(UB_STRAFE) || !mouseLook) {
        strafeX *= m_strafeScale.GetFloat();
        strafeY *= m_strafeScale.GetFloat();
        const float lengthSqr = strafeX * strafeX + strafeY * strafeY;
        if (lengthSqr > 127.0f * 127.0f) {
            // Shortens the vector to 127 but keeps its direction: 300 by 400 has length 500 and
            // becomes 76.2 by 101.6. Clamping each part alone would bend the movement towards the
            // diagonal.
            const float scale = 127.0f / vxMath::Sqrt(lengthSqr);
            strafeX *= scale;
            strafeY *= scale;
        }
    }
    // While strafing, both mouse axes move the player on top of the keys, and the view stays
    // still.
    if (Held(UB_STRAFE)) {
        cmd.rightMove = static_cast<int8_t>(ClampMove(static_cast<float>(cmd.rightMove) + strafeX));
        cmd.forwardMove = static_cast<int8_t>(ClampMove(static_cast<float>(cmd.forwardMove) - strafeY));
        return;
    }
    // Motion to the right lowers yaw. With default settings an average motion of 10 turns the view
    // 10 * 7.5 * 0.022 = 1.65 degrees.
    viewAngles[1] -= viewX * m_yaw.GetFloat();
    if (mouseLook) {
        viewAngles[0] += viewY * m_pitch.GetFloat();
    } else {
        // Without mouse look the vertical motion walks instead of tilting the view, while the
        // horizontal motion still turns it.
        cmd.forwardMove = static_cast<int8_t>(ClampMove(static_cast<float>(cmd.forwardMove) - strafeY));
    }
}

void vxUsercmdGenLocal::JoystickMove() {
    float speed = 0.001f;
    if (Running()) {
        speed *= in_anglespeedkey.GetFloat();
    }
    speed *= static_cast<float>(com_sensitivityJOY.GetInteger() / 50);
    // Adds the stick to what keys and mouse gave, then clamps, so several devices together cannot
    // overflow the byte.
    cmd.rightMove = static_cast<int8_t>(ClampMove(cmd.rightMove + joystickAxis[0]));
    cmd.forwardMove = static_cast<int8_t>(ClampMove(cmd.forwardMove - joystickAxis[1]));
    // At full deflection, about 217, with default settings and no running, this turns the view
    // roughly 10 degrees a command.
    viewAngles[1] -= speed * in_yawspeed.GetFloat() * JOY_TURN_SCALE * static_cast<float>(joystickAxis[2]);
    viewAngles[0] += speed * in_pitchspeed.GetFloat() * JOY_TURN_SCALE * static_cast<float>(joystickAxis[3]);
}

vxUsercmdGenLocal usercmdGenLocal;

}  // namespace

// The way in for other code, since the class and its single instance are hidden in the unnamed
// namespace.
vxUsercmdGen* usercmdGen = &usercmdGenLocal;
