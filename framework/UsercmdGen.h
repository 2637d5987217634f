// User-command generation: one command of a client's input per 16 ms tic, made from the polled
// keyboard, mouse and joystick input and the keys bound to buttons.
#ifndef VX_FRAMEWORK_USERCMDGEN_H
#define VX_FRAMEWORK_USERCMDGEN_H

#include <cstdint>

#include "framework/Sys.h"

// Button bits of vxUsercmd::buttons; 0x20, 0x40 and 0x80 are "_button5" to "_button7".
enum { UCB_ATTACK = 1 << 0, UCB_RUN = 1 << 1, UCB_ZOOM = 1 << 2, UCB_SCORES = 1 << 3, UCB_MOUSELOOK = 1 << 4 };

// Bits of vxUsercmd::flags. The sequence bit flips with every new impulse, so a repeated
// impulse number still reads as new.
enum { UCF_IMPULSE_SEQUENCE = 1 << 0 };

// One client's input for one tic. Save games and the network store these fields in this order
// and with these widths.
class vxUsercmd {
public:
    int32_t gameFrame;       // set by the session and the network
    int32_t gameTime;        // milliseconds, set by the session and the network
    int32_t duplicateCount;  // times repeated in place of missing commands
    uint8_t buttons;         // UCB_* bits
    int8_t forwardMove;
    int8_t rightMove;
    int8_t upMove;
    int16_t angles[3];  // pitch, yaw, roll in 65536ths of a turn
    int16_t mouseX;     // low 16 bits of the running total
    int16_t mouseY;
    int8_t impulse;
    uint8_t flags;     // UCF_* bits
    int32_t sequence;  // the tic the command was made for

    // Converts angles and sequence between host order and little-endian.
    void ByteSwap();
    // Compares the input fields, not the frame, time, duplicate count or sequence.
    bool operator==(const vxUsercmd& other) const;
    bool operator!=(const vxUsercmd& other) const { return !(*this == other); }
};

static_assert(sizeof(vxUsercmd) == 32, "vxUsercmd is stored as 32 bytes");

// A command demo's tic record: the command as it lies in memory with its angles and sequence
// little-endian, then the game's consistency value little-endian.
const int USERCMD_RECORD_BYTES = 36;
void Usercmd_WriteRecord(const vxUsercmd& cmd, int32_t consistency, byte record[USERCMD_RECORD_BYTES]);
void Usercmd_ReadRecord(const byte record[USERCMD_RECORD_BYTES], vxUsercmd& cmd, int32_t& consistency);

const int NUM_USERCMD_ACTIONS = 89;

class vxUsercmdGen {
public:
    virtual ~vxUsercmdGen() {}

    virtual void Init() = 0;
    virtual void InitForNewMap() = 0;
    virtual void Shutdown() = 0;
    // Releases every held button and key; the running mouse totals stay.
    virtual void Clear() = 0;
    virtual void ClearAngles() = 0;
    // Sets or clears one of the 32 reasons that suppress input.
    virtual void InhibitUsercmd(int reason, bool inhibit) = 0;
    // The buffered command of the tic; a tic past com_ticNumber + 1 is an error.
    virtual vxUsercmd TicCmd(int ticNumber) = 0;
    // Makes and buffers the command of the next tic; runs on the timer thread.
    virtual void UsercmdInterrupt() = 0;
    // The button action the binding text names, 0 for none.
    virtual int CommandStringUsercmdData(const char* cmdString) = 0;
    virtual int NumButtons() = 0;
    // "" outside the button table.
    virtual const char* ButtonName(int index) = 0;
    virtual void MouseState(int* x, int* y, int* button, bool* down) = 0;
    // 1 when the button action is held, 0 when not, -1 outside the actions.
    virtual int ButtonState(int action) = 0;
    // The key's down flag, -1 outside the keys.
    virtual int KeyState(int key) = 0;
    // Makes a command from the polled input now, without buffering it.
    virtual vxUsercmd GetDirectUsercmd() = 0;
    // An event played back from the journal: it holds the input the platform would have put in
    // its poll lists (keys, mouse buttons, motion and wheel, joystick axes), so the next command
    // reads it as it would read live input.
    virtual void JournaledEvent(const sysEvent_t& event) = 0;
};

extern vxUsercmdGen* usercmdGen;

#endif
