// The console's drawing: the sliding background with the scroll-back text, the version line
// and the input line, the recent lines while it is closed, and the corner overlays (frame
// rate, memory, network statistics, sound decoders). Everything goes through the render
// system's 2D calls in the 640 by 480 virtual screen.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/lib/Color.h"
#include "core/lib/Heap.h"
#include "core/lib/Str.h"
#include "core/math/Math.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/ConsoleLocal.h"
#include "framework/EventLoop.h"
#include "framework/KeyInput.h"
#include "framework/System.h"
#include "renderer/RenderSystem.h"
#include "session/AsyncNetwork.h"
#include "sound/SoundSystem.h"

namespace {

// Draw runs once per drawn frame: it first brings the page-key scrolling and the slide up to date,
// then paints the open console or the recent lines, and the overlays last so that they lie on top.
// The text comes from the ring textBuffer, read through Row with line numbers that keep growing
// while the rows behind them are reused. The overlays pass a vertical position from one to the
// next, so one that is switched off takes no room. The render colour outlives a call, so the text
// rows carry the current colour along, and the console parts leave it cyan when they finish.
const int SCREEN_WIDTH = 640;
const int SCREEN_HEIGHT = 480;
const int SMALLCHAR_WIDTH = 8;
const int SMALLCHAR_HEIGHT = 16;
const int BIGCHAR_WIDTH = 16;
// The version line of the open console: name, engine version and build number.
const char VERSION_TEXT[] = "RavavIvoz " ENGINE_VERSION ".1305";
// Taken from the array's size less its terminator, so the right alignment follows when the engine
// version gets longer or shorter.
const int VERSION_LENGTH = static_cast<int>(sizeof(VERSION_TEXT)) - 1;
const int PAGE_REPEAT_DELAY_MSEC = 200;
const int CYAN_INDEX = 5;
const int WHITE_INDEX = 7;

// The part played, in percent; a decoder without samples counts as played out.
int PercentPlayed(const soundDecoderInfo_t& info) {
    // The sample count covers all channels together, while the clock advances once per sample of
    // one channel: 88200 samples in stereo last 44100 ticks.
    const int sampleTime = info.numChannels > 0 ? info.num44kHzSamples / info.numChannels : 0;
    if (sampleTime <= 0) {
        return 100;
    }
    // 64 bits, because elapsed * 100 would overflow an int after about 21 million ticks.
    const int64_t elapsed = static_cast<int64_t>(info.current44kHzTime) - info.start44kHzTime;
    // A looping sound wraps: with a length of 44100 and 110250 ticks elapsed the remainder is
    // 22050, which gives 50. A sound that does not loop stays at 100.
    if (elapsed > sampleTime) {
        return info.looping ? static_cast<int>((elapsed % sampleTime) * 100 / sampleTime) : 100;
    }
    return static_cast<int>(elapsed * 100 / sampleTime);
}

}  // namespace

// Four frames last total milliseconds, so 40000 / total is ten times the rate; adding 5 before
// dividing by 10 rounds it to the nearest whole number. Durations of 16, 17, 17 and 16 give 66,
// then 606, then 61. A total of 0 is taken as 1 to avoid dividing by zero, which gives 4000.
int vxConsoleLocal::FrameRateFromDurations(const int durations[4]) {
    int total = durations[0] + durations[1] + durations[2] + durations[3];
    if (total == 0) {
        total = 1;
    }
    return (40000 / total + 5) / 10;
}

void vxConsoleLocal::Draw(bool forceFullScreen) {
    // Without the character set nothing can be drawn, so neither the slide nor the overlays run
    // until it is loaded.
    if (!charSetMaterial) {
        return;
    }
    // The forced console covers the whole screen at once: the background gets 1.0 whatever the
    // slide's position is. consoleOpen has to be set after Close, so that Active reports true.
    if (forceFullScreen) {
        Close();
        consoleOpen = true;
        RepeatPageKeys();
        AdvanceSlide();
        DrawBackground(1.0f);
    } else {
        RepeatPageKeys();
        AdvanceSlide();
        // The recent lines appear only when the console has slid fully out of sight, so they never
        // overlap a closing one.
        if (shownFraction != 0.0f) {
            DrawBackground(shownFraction);
        } else if (!con_noPrint.GetBool()) {
            DrawNotifyLines();
        }
    }

    // Each overlay returns the first free position below its own lines.
    float y = 0.0f;
    if (com_showFPS.GetBool()) {
        y = DrawFrameRate(y);
    }
    if (com_showMemoryUsage.GetBool()) {
        y = DrawMemoryLines(y);
    }
    if (com_showAsyncStats.GetBool()) {
        y = DrawNetworkLines(y);
    }
    if (com_showSoundDecoders.GetBool()) {
        DrawDecoderLines(y);
    }
}

// A held page key scrolls two lines per drawn frame once it has been down for 200 ms.
void vxConsoleLocal::RepeatPageKeys() {
    // A pageKeyTime of -1 switches the repeat off. The first scroll of a key press is not made
    // here.
    if (pageKeyTime == -1 || eventLoop->Milliseconds() - pageKeyTime < PAGE_REPEAT_DELAY_MSEC) {
        return;
    }
    if (vxKeyTable::IsDown(K_PGUP)) {
        ScrollBack(2);
    } else if (vxKeyTable::IsDown(K_PGDN)) {
        ScrollForward(2);
    }
}

void vxConsoleLocal::AdvanceSlide() {
    // Speeds up to 0.1 mean no animation: the console jumps to its target.
    if (con_speed.GetFloat() <= 0.1f) {
        if (shownFraction != targetFraction) {
            shownFraction = targetFraction;
            fractionTime = frameTime;
        }
        return;
    }
    // The speed is in screen heights per second and the times are in milliseconds: speed 3 over 16
    // ms moves the console by 0.048.
    const float step = con_speed.GetFloat() * static_cast<float>(frameTime - fractionTime) * 0.001f;
    if (targetFraction < shownFraction) {
        shownFraction -= step;
        // Stopping exactly on the target matters: an overshoot would make the console swing back
        // in the next frame, and Draw compares shownFraction with exactly 0. fractionTime is not
        // moved while the console rests, so it must be current when a new target is set, or the
        // first step covers the whole rest.
        if (shownFraction < targetFraction) {
            shownFraction = targetFraction;
        }
        fractionTime = frameTime;
    } else if (targetFraction > shownFraction) {
        shownFraction += step;
        if (shownFraction > targetFraction) {
            shownFraction = targetFraction;
        }
        fractionTime = frameTime;
    }
}

// One line of cells at x = 8, 16, ...; the colour is set only when it changes.
void vxConsoleLocal::DrawTextLine(const uint16_t* cells, int y, int& currentColor) {
    // A cell holds the character in its low byte and the colour in the four bits above: 0x241 is
    // 'A' in colour 2. The caller must have set the render colour to currentColor beforehand,
    // since a cell of that same colour does not set it again. Blanks are skipped before their
    // colour is looked at.
    for (int x = 0; x < CON_LINE_WIDTH; x++) {
        const int ch = cells[x] & 0xff;
        if (ch == ' ') {
            continue;
        }
        const int color = (cells[x] >> 8) & 15;
        if (color != currentColor) {
            currentColor = color;
            renderSystem->SetColor(*vxStr::ColorForIndex(color));
        }
        renderSystem->DrawSmallChar((x + 1) * SMALLCHAR_WIDTH, y, ch, charSetMaterial);
    }
}

void vxConsoleLocal::DrawBackground(float fraction) {
    // lines is the console's height in pixels: a fraction of 0.5 gives 240. Below one whole pixel
    // there is nothing to draw.
    int lines = vxMath::FloatToIntSat(fraction * SCREEN_HEIGHT);
    if (lines <= 0) {
        return;
    }
    if (lines > SCREEN_HEIGHT) {
        lines = SCREEN_HEIGHT;
    }

    // The picture slides in with the console.
    float barY = 0.0f;
    // 0.00625 of the screen is 3 pixels. Under that the picture is left out, as its height after
    // taking off the 2-pixel bar would be next to nothing or negative, and the bar stays at the
    // top edge.
    if (fraction >= 0.00625f) {
        barY = fraction * SCREEN_HEIGHT - 2;
        renderSystem->DrawStretchPic(0, 0, SCREEN_WIDTH, barY, 0, 1.0f - shownFraction, 1, 1, consoleMaterial);
    }
    renderSystem->SetColor(colorCyan);
    renderSystem->DrawStretchPic(0, barY, SCREEN_WIDTH, 2, 0, 0, 0, 0, whiteMaterial);

    renderSystem->SetColor(*vxStr::ColorForIndex(CYAN_INDEX));
    // The screen is 80 characters wide, so the last character of the version ends at the right
    // edge, 640.
    for (int i = 0; i < VERSION_LENGTH; i++) {
        renderSystem->DrawSmallChar(SMALLCHAR_WIDTH * (80 - VERSION_LENGTH + i), lines - 24,
                                    static_cast<unsigned char>(VERSION_TEXT[i]), charSetMaterial);
    }

    int rows = (lines - SMALLCHAR_WIDTH) / SMALLCHAR_WIDTH;
    // DrawInputLine places itself by visibleHeight, so this must be set before it is called.
    visibleHeight = lines;
    // The lowest text row starts 48 pixels above the bottom edge, which leaves the row at 32 to
    // the input line.
    int y = lines - 3 * SMALLCHAR_HEIGHT;

    // Scrolled back: a row of carets takes the place of the bottom text row.
    if (displayLine != currentLine) {
        renderSystem->SetColor(*vxStr::ColorForIndex(CYAN_INDEX));
        for (int x = 0; x < CON_LINE_WIDTH; x += 4) {
            renderSystem->DrawSmallChar((x + 1) * SMALLCHAR_WIDTH, y, '^', charSetMaterial);
        }
        y -= SMALLCHAR_HEIGHT;
        rows--;
    }

    int currentColor = WHITE_INDEX;
    renderSystem->SetColor(*vxStr::ColorForIndex(currentColor));
    int line = displayLine;
    for (int i = 0; i < rows; i++, y -= SMALLCHAR_HEIGHT, line--) {
        if (line < 0) {
            break;
        }
        if (currentLine - line >= CON_TOTAL_LINES) {
            continue;
        }
        DrawTextLine(Row(line), y, currentColor);
    }

    DrawInputLine();
    renderSystem->SetColor(colorCyan);
}

void vxConsoleLocal::DrawInputLine() {
    const int completionLength = inputLine.GetAutoCompleteLength();
    const int length = static_cast<int>(strlen(inputLine.GetBuffer()));
    // The part of the line behind completionLength is a proposal, marked with a red box. With 4
    // characters kept out of 9 the box starts at x = 16 + 32 = 48 and is 40 wide.
    if (completionLength != 0 && length > completionLength) {
        renderSystem->SetColor4(0.8f, 0.2f, 0.2f, 0.45f);
        renderSystem->DrawStretchPic(static_cast<float>(2 * SMALLCHAR_WIDTH + completionLength * SMALLCHAR_WIDTH),
                                     static_cast<float>(visibleHeight - 30),
                                     static_cast<float>((length - completionLength) * SMALLCHAR_WIDTH), 14, 0, 0, 0, 0,
                                     whiteMaterial);
    }
    renderSystem->SetColor(*vxStr::ColorForIndex(CYAN_INDEX));
    renderSystem->DrawSmallChar(SMALLCHAR_WIDTH, visibleHeight - 32, ']', charSetMaterial);
    inputLine.Draw(2 * SMALLCHAR_WIDTH, visibleHeight - 32, true, charSetMaterial);
}

void vxConsoleLocal::DrawNotifyLines() {
    int currentColor = WHITE_INDEX;
    renderSystem->SetColor(*vxStr::ColorForIndex(currentColor));
    int y = 0;
    // Only the newest four lines can show, as notifyTimes holds just that many stamps. The mask
    // picks a line's slot and works because their number is a power of two.
    for (int line = currentLine - (CON_NUM_NOTIFY_TIMES - 1); line <= currentLine; line++) {
        if (line < 0) {
            continue;
        }
        const int time = notifyTimes[line & (CON_NUM_NOTIFY_TIMES - 1)];
        // A stamp of 0 means there is nothing to show; con_notifyTime is in seconds. y moves on
        // for drawn lines only, so the remaining ones close up when an older one expires.
        if (time == 0 || static_cast<float>(frameTime - time) > con_notifyTime.GetFloat() * 1000.0f) {
            continue;
        }
        DrawTextLine(Row(line), y, currentColor);
        y += SMALLCHAR_HEIGHT;
    }
    renderSystem->SetColor(colorCyan);
}

//
// Overlays
//

void vxConsoleLocal::DrawOverlayText(float& y, bool rightAligned, const char* fmt, va_list args) {
    char text[1024];
    vxStr::vsnPrintf(text, sizeof(text), fmt, args);
    // Right-aligned text ends at x = 635: 20 characters start at 475. Text that does not fit the
    // buffer is cut by vsnPrintf before it is measured.
    const int x = rightAligned ? 635 - SMALLCHAR_WIDTH * static_cast<int>(strlen(text)) : 0;
    renderSystem->DrawSmallString(x, static_cast<int>(y) + 2, text, colorWhite, true, charSetMaterial);
    y += 20;
}

void vxConsoleLocal::DrawLeftText(float& y, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    DrawOverlayText(y, false, fmt, args);
    va_end(args);
}

void vxConsoleLocal::DrawRightText(float& y, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    DrawOverlayText(y, true, fmt, args);
    va_end(args);
}

// The durations come from the system clock and go into a ring of four; their order does not matter
// because they are summed. The first number appears on the fifth call, when the fifth duration has
// replaced the first one, which reaches back to an old clock value. The 20 pixels are taken even
// before that, so the overlays below do not jump.
float vxConsoleLocal::DrawFrameRate(float y) {
    const int now = static_cast<int>(Sys_Milliseconds());
    frameDurations[frameRateCount % 4] = now - previousFrameClock;
    previousFrameClock = now;
    frameRateCount++;
    // The first four durations include the time before the overlay was switched on.
    if (frameRateCount > 4) {
        char text[32];
        vxStr::snPrintf(text, sizeof(text), "%ifps", FrameRateFromDurations(frameDurations));
        const int x = 635 - BIGCHAR_WIDTH * static_cast<int>(strlen(text));
        renderSystem->DrawBigString(x, static_cast<int>(y) + 2, text, colorWhite, true, charSetMaterial);
    }
    return y + 20;
}

float vxConsoleLocal::DrawMemoryLines(float y) {
    allocStats_t allocs, frees, totals;
    Mem_GetStats(totals);
    Mem_GetFrameStats(allocs, frees);
    DrawRightText(y, "total allocated memory: %4d, %4dkB", totals.count, totals.total >> 10);
    DrawRightText(y, "frame alloc: %4d, %4dkB  frame free: %4d, %4dkB", allocs.count, allocs.total >> 10, frees.count,
                  frees.total >> 10);
    // Has to come after Mem_GetFrameStats: the frame figures cover the time since the last
    // clearing, and clearing first would lose them.
    Mem_ClearFrameStats();
    return y;
}

float vxConsoleLocal::DrawNetworkLines(float y) {
    vxAsyncServer& server = vxAsyncNetwork::server;
    vxAsyncClient& client = vxAsyncNetwork::client;
    // When both are active, the server's lines are shown and the client's are not.
    if (server.IsActive()) {
        DrawRightText(y, "server delay = %d msec", server.GetServerDelay());
        DrawRightText(y, "total outgoing rate = %d KB/s", server.GetOutgoingRate() >> 10);
        DrawRightText(y, "total incoming rate = %d KB/s", server.GetIncomingRate() >> 10);
        for (int i = 0; i < MAX_ASYNC_CLIENTS; i++) {
            const int outRate = server.GetClientOutgoingRate(i);
            const int inRate = server.GetClientIncomingRate(i);
            // A rate of -1 marks a slot without figures, which gets no line.
            if (outRate != -1 && inRate != -1) {
                DrawRightText(y, "client %d: out rate = %d B/s (% -2.1f%%), in rate = %d B/s (% -2.1f%%)", i, outRate,
                              server.GetClientOutgoingCompression(i), inRate, server.GetClientIncomingCompression(i));
            }
        }
        vxStr msg;
        server.GetAsyncStatsMessage(msg);
        // Passed as an argument and not as the format, so a percent sign in the message is printed
        // as it is.
        DrawRightText(y, "%s", msg.c_str());
    } else if (client.IsActive()) {
        const int outRate = client.GetOutgoingRate();
        const int inRate = client.GetIncomingRate();
        if (outRate != -1 && inRate != -1) {
            DrawRightText(y, "out rate = %d B/s (% -2.1f%%), in rate = %d B/s (% -2.1f%%)", outRate,
                          client.GetOutgoingCompression(), inRate, client.GetIncomingCompression());
        }
        DrawRightText(y, "packet loss = %d%%, client prediction = %d",
                      vxMath::FloatToIntSat(client.GetIncomingPacketLoss()), client.GetPrediction());
        DrawRightText(y, "predicted frames: %d", client.GetPredictedFrames());
    }
    return y;
}

float vxConsoleLocal::DrawDecoderLines(float y) {
    soundDecoderInfo_t info;
    int index = -1;
    // An index of -1 starts the walk and each call returns the next decoder's index, or -1 at the
    // end. n numbers the lines without gaps even where the indices have them.
    for (int n = 0; (index = soundSystem->GetSoundDecoderInfo(index, info)) != -1; n++) {
        DrawLeftText(y, "%3d: %3d%% (%1.2f) %s: %s (%dkB)", n, PercentPlayed(info), info.lastVolume,
                     info.format.c_str(), info.name.c_str(), info.numBytes >> 10);
    }
    return y;
}
