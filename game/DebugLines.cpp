// The debug-line commands and their drawing.
#include "game/DebugLines.h"

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "core/math/Math.h"
#include "game/GameCommands.h"
#include "game/GameServices.h"

vxDebugLineEntry vxDebugLines::lines[MAX_DEBUGLINES];
vxDebugLines::drawing_t vxDebugLines::drawings[MAX_DEBUGLINES];

// The countdown moves on used entries alone, because && skips the decrement for free ones. With
// slots 0, 2 and 5 used, ordinal 1 passes slot 0 at zero and returns slot 2 when it drops to -1.
vxDebugLineEntry* vxDebugLines::FindByOrdinal(int ordinal) {
    for (vxDebugLineEntry& line : lines) {
        if (line.used && --ordinal < 0) {
            return &line;
        }
    }
    return nullptr;
}

void vxDebugLines::AddLine(const vxCmdArgs& args) {
    if (!gameLocal->CheatCommandAllowed(true)) {
        return;
    }
    if (args.Argc() < 7) {
        gameLocal->Print("usage: addline <x y z> <x y z> <color>\n");
        return;
    }
    vxDebugLineEntry* line = nullptr;
    for (vxDebugLineEntry& candidate : lines) {
        if (!candidate.used) {
            line = &candidate;
            break;
        }
    }
    if (!line) {
        gameLocal->Print("no free debug lines\n");
        return;
    }
    line->used = true;
    line->blink = false;
    // Both commands share this handler, so the name it was called by decides whether a head is
    // drawn.
    line->arrow = vxStr::CompareNoCase(args.Argv(0), "addarrow") == 0;
    int arg = 1;
    for (int i = 0; i < 3; i++) {
        line->start[i] = vxGameCommands::NextFloatArgument(args, arg);
    }
    for (int i = 0; i < 3; i++) {
        line->end[i] = vxGameCommands::NextFloatArgument(args, arg);
    }
    line->color = vxMath::FloatToIntSat(vxGameCommands::NextFloatArgument(args, arg));
    // The two tables run in parallel, and the pointer difference is the entry's index. This comes
    // last because it reads the start, end and colour set above.
    PrepareDrawing(*line, drawings[line - lines]);
}

void vxDebugLines::RemoveLine(const vxCmdArgs& args) {
    if (!gameLocal->CheatCommandAllowed(true)) {
        return;
    }
    if (args.Argc() < 2) {
        gameLocal->Print("usage: removeline <num>\n");
        return;
    }
    vxDebugLineEntry* line = FindByOrdinal(vxGameCommands::IntArgument(args.Argv(1)));
    if (!line) {
        gameLocal->Print("line not found\n");
        return;
    }
    // The slot becomes free for the next AddLine. Later used entries move down one ordinal, so a
    // number from an earlier listing may now name another line.
    line->used = false;
}

void vxDebugLines::BlinkLine(const vxCmdArgs& args) {
    if (!gameLocal->CheatCommandAllowed(true)) {
        return;
    }
    if (args.Argc() < 2) {
        gameLocal->Print("usage: blinkline <num>\n");
        return;
    }
    vxDebugLineEntry* line = FindByOrdinal(vxGameCommands::IntArgument(args.Argv(1)));
    if (!line) {
        gameLocal->Print("line not found\n");
        return;
    }
    // A second blinkline on the same entry makes it steady again.
    line->blink = !line->blink;
}

void vxDebugLines::ListLines(const vxCmdArgs&) {
    if (!gameLocal->CheatCommandAllowed(true)) {
        return;
    }
    gameLocal->Print("line num: x1     y1     z1     x2     y2     z2     c  b  a\n");
    int ordinal = 0;
    for (const vxDebugLineEntry& line : lines) {
        if (!line.used) {
            continue;
        }
        // Counted from 0 over the used entries in table order, the same numbering that
        // FindByOrdinal resolves.
        gameLocal->Print("line %3d: ", ordinal++);
        // Each coordinate takes at least seven columns; longer numbers are printed whole.
        for (int i = 0; i < 3; i++) {
            gameLocal->Print("%-7.2f", line.start[i]);
        }
        for (int i = 0; i < 3; i++) {
            gameLocal->Print("%-7.2f", line.end[i]);
        }
        gameLocal->Print("%d  %d  %d\n", line.color, line.blink ? 1 : 0, line.arrow ? 1 : 0);
    }
    if (ordinal == 0) {
        gameLocal->Print("no debug lines\n");
    }
}

void vxDebugLines::PrepareDrawing(const vxDebugLineEntry& line, drawing_t& drawing) {
    // Each of the low three bits switches one channel fully on: colour 5 is binary 101, red and
    // blue. Higher bits are ignored.
    drawing.color.Set(static_cast<float>(line.color & 1), static_cast<float>((line.color >> 1) & 1),
                      static_cast<float>((line.color >> 2) & 1), 1.0f);
    vxVec3 forward = line.end - line.start;
    const float length = forward.Length();
    // A line of no length keeps a zero direction instead of dividing by zero; its head size is
    // then zero too, and both corners fall on the end point.
    if (length > 0.0f) {
        forward /= length;
    }
    // The head is a fifth of the line up to 15 units and 3 units beyond, so the size does not jump
    // there: a line of 10 gets a head 2 long and 0.8 to each side.
    const float headLength = length > 15.0f ? 3.0f : 0.2f * length;
    const float halfWidth = 0.4f * headLength;
    // The head lies in the horizontal plane; a vertical arrow spreads it along x.
    vxVec3 right(1.0f, 0.0f, 0.0f);
    const float flat = vxMath::Sqrt(forward.x * forward.x + forward.y * forward.y);
    if (flat > 0.0f) {
        // The horizontal part of the direction turned by 90 degrees; dividing by its own length
        // makes it a unit vector.
        right.Set(-forward.y / flat, forward.x / flat, 0.0f);
    }
    const vxVec3 base = line.end - headLength * forward;
    drawing.headLeft = base + halfWidth * right;
    drawing.headRight = base - halfWidth * right;
}

void vxDebugLines::Draw() {
    vxRenderWorld* world = gameRenderWorld;
    if (!world) {
        return;
    }
    // Bit 9 of the time in milliseconds is clear from 0 to 511 and set from 512 to 1023, so all
    // blinking lines appear and vanish together.
    const bool blinkShown = (gameLocal->time & (1 << 9)) != 0;
    for (int i = 0; i < MAX_DEBUGLINES; i++) {
        const vxDebugLineEntry& line = lines[i];
        if (!line.used || (line.blink && !blinkShown)) {
            continue;
        }
        const drawing_t& drawing = drawings[i];
        world->DebugLine(drawing.color, line.start, line.end, 0, false);
        if (line.arrow) {
            world->DebugLine(drawing.color, line.end, drawing.headLeft, 0, false);
            world->DebugLine(drawing.color, line.end, drawing.headRight, 0, false);
            world->DebugLine(drawing.color, drawing.headLeft, drawing.headRight, 0, false);
        }
    }
}
