// The fixed video modes, their copy sorted by size, "listModes" and the menu's mode lists.
#include "core/lib/Str.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderSystemLocal.h"

// Holds the video mode table, where the position is the mode number, and derives a size-sorted
// view of it for the two menu strings. R_SortModes must run before R_CustomResolutionList and
// R_ModeChoiceValues: sortedModes starts zeroed and entries with a null mode are skipped, so the
// strings would hold just their first item. R_GetModeInfo reads the table directly and does not
// depend on the sort. New modes belong at the end, or existing mode numbers change meaning.
const vidmode_t r_vidModes[NUM_VIDEO_MODES] = {
    {"Mode  0: 320x240", 320, 240},      {"Mode  1: 400x300", 400, 300},      {"Mode  2: 512x384", 512, 384},
    {"Mode  3: 640x480", 640, 480},      {"Mode  4: 720x405", 720, 405},      {"Mode  5: 720x480", 720, 480},
    {"Mode  6: 720x576", 720, 576},      {"Mode  7: 800x600", 800, 600},      {"Mode  8: 960x540", 960, 540},
    {"Mode  9: 960x600", 960, 600},      {"Mode  10: 960x720", 960, 720},     {"Mode  11: 1024x576", 1024, 576},
    {"Mode  12: 1024x640", 1024, 640},   {"Mode  13: 1024x768", 1024, 768},   {"Mode  14: 1152x864", 1152, 864},
    {"Mode  15: 1280x720", 1280, 720},   {"Mode  16: 1280x768", 1280, 768},   {"Mode  17: 1280x960", 1280, 960},
    {"Mode  18: 1280x1024", 1280, 1024}, {"Mode  19: 1366x768", 1366, 768},   {"Mode  20: 1440x810", 1440, 810},
    {"Mode  21: 1440x900", 1440, 900},   {"Mode  22: 1400x1050", 1400, 1050}, {"Mode  23: 1440x1080", 1440, 1080},
    {"Mode  24: 1600x900", 1600, 900},   {"Mode  25: 1600x1000", 1600, 1000}, {"Mode  26: 1680x1050", 1680, 1050},
    {"Mode  27: 1600x1200", 1600, 1200}, {"Mode  28: 1920x1080", 1920, 1080}, {"Mode  29: 1920x1200", 1920, 1200},
    {"Mode  30: 1920x1440", 1920, 1440}, {"Mode  31: 2048x1152", 2048, 1152}, {"Mode  32: 2560x1600", 2560, 1600},
    {"Mode  33: 3200x2400", 3200, 2400}, {"Mode  34: 3840x2160", 3840, 2160}, {"Mode  35: 4096x2304", 4096, 2304},
    {"Mode  36: 2880x1800", 2880, 1800}, {"Mode  37: 2560x1440", 2560, 1440},
};

sortedMode_t sortedModes[NUM_VIDEO_MODES];

// Width decides and height breaks ties: 2560x1440, mode 37, goes just before 2560x1600, mode 32.
static int R_CompareModeSizes(const sortedMode_t& a, const sortedMode_t& b) {
    if (a.mode->width != b.mode->width) {
        return a.mode->width - b.mode->width;
    }
    return a.mode->height - b.mode->height;
}

void R_SortModes() {
    for (int i = 0; i < NUM_VIDEO_MODES; i++) {
        // modeNum keeps the table index, which the position in sortedModes no longer tells after
        // sorting.
        sortedModes[i] = {&r_vidModes[i], i};
    }
    // Insertion sort: 38 entries, built once.
    for (int i = 1; i < NUM_VIDEO_MODES; i++) {
        const sortedMode_t key = sortedModes[i];
        int j = i - 1;
        while (j >= 0 && R_CompareModeSizes(sortedModes[j], key) > 0) {
            sortedModes[j + 1] = sortedModes[j];
            j--;
        }
        sortedModes[j + 1] = key;
    }
}

// The size of a mode: -1 the custom size, 0 to 37 the table; any other leaves the size as given.
bool R_GetModeInfo(int& width, int& height, int mode) {
    if (mode == -1) {
        width = r_customWidth.GetInteger();
        height = r_customHeight.GetInteger();
        return true;
    }
    if (mode < 0 || mode >= NUM_VIDEO_MODES) {
        return false;
    }
    width = r_vidModes[mode].width;
    height = r_vidModes[mode].height;
    return true;
}

// Builds "r_custom*;640x480;720x405;...". The test modeNum > 2 leaves out the three smallest
// modes, and it must match the one in R_ModeChoiceValues so that the two lists stay paired by
// position.
vxStr R_CustomResolutionList() {
    vxStr list = "r_custom*";
    for (const sortedMode_t& s : sortedModes) {
        if (s.mode && s.modeNum > 2) {
            list += FormatTempString(";%dx%d", s.mode->width, s.mode->height);
        }
    }
    return list;
}

// The mode numbers follow the sorted sizes, so they do not simply count up: after 19 comes 22,
// because 1400x1050 is narrower than 1440x810, mode 20.
vxStr R_ModeChoiceValues() {
    vxStr list = "-1";
    for (const sortedMode_t& s : sortedModes) {
        if (s.mode && s.modeNum > 2) {
            list += FormatTempString(";%d", s.modeNum);
        }
    }
    return list;
}
