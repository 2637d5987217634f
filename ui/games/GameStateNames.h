// The names an arcade game window gives the GUI: its state keys and named events, each after
// the window's "statePrefix" (empty unless the GUI sets one). Several games in one GUI share
// its state and every named event reaches every window, so each game there needs its own.
#ifndef VX_UI_GAMES_GAMESTATENAMES_H
#define VX_UI_GAMES_GAMESTATENAMES_H

#include <cstdio>

#include "core/lib/Str.h"

class vxGameStateNames {
public:
    // The window key that names the prefix.
    static bool IsPrefixKey(const char* key) { return vxStr::CompareNoCase(key, "statePrefix") == 0; }
    void SetPrefix(const char* text) { prefix = text; }

    static constexpr int MAX_NAME = 128;
    // prefix + name, in a buffer of the caller's; cut to fit.
    const char* Name(char (&out)[MAX_NAME], const char* name) const {
        snprintf(out, MAX_NAME, "%s%s", prefix.c_str(), name);
        return out;
    }

private:
    vxStr prefix;
};

#endif
