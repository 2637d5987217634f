// Pushes SDL input events the way the platform would deliver them; a push SDL refuses fails
// the test, since every later check would read an event that never arrived.
#ifndef VX_TESTS_SUPPORT_SDLEVENTS_H
#define VX_TESTS_SUPPORT_SDLEVENTS_H

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

// Builds one zeroed event per helper, fills in the fields that matter and queues it through
// PushSdlEvent. SDL copies the event into its queue, so a local is enough. The assertion wants
// exactly 1, so an event dropped by a filter fails as well as an error does.
inline void PushSdlEvent(SDL_Event& e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

inline void PushKey(bool down, SDL_Scancode scancode, SDL_Keycode symbol, Uint16 mod = KMOD_NONE) {
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = symbol;
    e.key.keysym.mod = mod;
    PushSdlEvent(e);
}

inline void PushText(const char* text) {
    SDL_Event e = {};
    e.type = SDL_TEXTINPUT;
    // Copying one byte less than the array holds leaves the zeroed last byte as the terminator;
    // longer text is cut.
    strncpy(e.text.text, text, sizeof(e.text.text) - 1);
    PushSdlEvent(e);
}

inline void PushMotion(int dx, int dy) {
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    // Only the relative motion is set; the absolute position stays 0, 0.
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    PushSdlEvent(e);
}

inline void PushButton(bool down, int button) {
    SDL_Event e = {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.button = static_cast<Uint8>(button);
    PushSdlEvent(e);
}

inline void PushWheel(int x, int y) {
    SDL_Event e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = x;
    e.wheel.y = y;
    PushSdlEvent(e);
}

inline void PushAxis(int axis, int value) {
    SDL_Event e = {};
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.axis = static_cast<Uint8>(axis);
    // The axis field is a signed 16-bit number, so values should lie within -32768 to 32767.
    e.jaxis.value = static_cast<Sint16>(value);
    PushSdlEvent(e);
}

inline void PushJoyButton(bool down, int button) {
    SDL_Event e = {};
    e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.jbutton.button = static_cast<Uint8>(button);
    PushSdlEvent(e);
}

#endif
