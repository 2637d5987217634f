// The console's debug lines: a fixed table of 128 coloured lines or arrows that developers
// place with "addline" and "addarrow" and that every frame draws until they are removed. The
// commands address lines by their ordinal among the used entries, never by table index.
#ifndef VX_GAME_DEBUGLINES_H
#define VX_GAME_DEBUGLINES_H

#include "core/math/Vector.h"

class vxCmdArgs;

const int MAX_DEBUGLINES = 128;

struct vxDebugLineEntry {
    bool used;
    vxVec3 start;
    vxVec3 end;  // the arrow head sits here
    int color;   // bit 0 red, bit 1 green, bit 2 blue
    bool blink;  // shown only in alternate 512 ms periods of game time
    bool arrow;
};

class vxDebugLines {
public:
    // "addline" and "addarrow".
    static void AddLine(const vxCmdArgs& args);
    static void RemoveLine(const vxCmdArgs& args);
    static void BlinkLine(const vxCmdArgs& args);
    static void ListLines(const vxCmdArgs& args);
    // Queues every used entry into the game's render world for this frame.
    static void Draw();

    // The table, for the game's tests: what they may change is the used flag.
    static vxDebugLineEntry* Table() { return lines; }

private:
    // What an entry draws, worked out when it is added: entries only change through the
    // commands, and the frame then only queues lines.
    struct drawing_t {
        vxVec4 color;
        vxVec3 headLeft;
        vxVec3 headRight;
    };

    // The used entry the ordinal names: a negative ordinal names the first; null past the end.
    static vxDebugLineEntry* FindByOrdinal(int ordinal);
    static void PrepareDrawing(const vxDebugLineEntry& line, drawing_t& drawing);

    static vxDebugLineEntry lines[MAX_DEBUGLINES];
    static drawing_t drawings[MAX_DEBUGLINES];
};

#endif
