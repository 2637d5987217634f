// The console's implementation, shared by its text and input file (Console.cpp) and its
// drawing file (ConsoleDraw.cpp). Other code reaches it only through `console`.
#ifndef VX_FRAMEWORK_CONSOLELOCAL_H
#define VX_FRAMEWORK_CONSOLELOCAL_H

#include <cstdarg>
#include <cstdint>

#include "framework/Console.h"
#include "framework/EditLine.h"

class vxCmdArgs;
class vxFile;
class vxCVar;
class vxMaterial;

const int CON_LINE_WIDTH = 78;
const int CON_TOTAL_LINES = 2520;
const int CON_NUM_NOTIFY_TIMES = 4;
const int CON_COMMAND_HISTORY = 64;
// A blank in colour 5 (cyan).
const uint16_t CON_BLANK_CELL = 0x520;
const int CON_DEFAULT_COLOR = 5;

extern vxCVar con_speed;
extern vxCVar con_notifyTime;
extern vxCVar con_noPrint;
// The corner overlays' switches, defined with the common object's variables.
extern vxCVar com_showFPS;
extern vxCVar com_showMemoryUsage;
extern vxCVar com_showAsyncStats;
extern vxCVar com_showSoundDecoders;

class vxConsoleLocal : public vxConsole {
public:
    vxConsoleLocal();

    void Init() override;
    void Shutdown() override;
    void LoadGraphics() override;
    bool ProcessEvent(const sysEvent_t* event, bool forceAccept) override;
    bool Active() override { return consoleOpen; }
    void ClearNotifyLines() override;
    void Close() override;
    void Draw(bool forceFullScreen) override;
    void Print(const char* text) override;
    void SaveHistory() override;
    void LoadHistory() override;

    void SetSlideTarget(float fraction);
    // The "clear" command's effect.
    void Clear();
    // Writes the text to a file in the save folder (the "conDump" command); false when it
    // could not be written whole.
    bool Dump(const char* fileName);
    // The visible text, one line per row.
    void WriteText(vxFile* f);

    // The frame-rate overlay's number from the last four frame durations in milliseconds.
    static int FrameRateFromDurations(const int durations[4]);

    static void Clear_f(const vxCmdArgs& args);
    static void Dump_f(const vxCmdArgs& args);

    // The fields, in the order the console's description gives them. Tests read them.
    const vxMaterial* charSetMaterial;
    bool consoleOpen;
    uint16_t textBuffer[CON_TOTAL_LINES * CON_LINE_WIDTH];
    int currentLine;
    int column;
    int displayLine;
    int pageKeyTime;
    float shownFraction;
    float targetFraction;
    int fractionTime;
    int visibleHeight;
    int notifyTimes[CON_NUM_NOTIFY_TIMES];
    vxEditLine history[CON_COMMAND_HISTORY];
    int nextHistoryLine;
    int historyLine;
    vxEditLine inputLine;
    const vxMaterial* whiteMaterial;
    const vxMaterial* consoleMaterial;
    int previousFrameClock;
    int frameRateCount;
    int frameDurations[4];

private:
    uint16_t* Row(int line) { return textBuffer + (line % CON_TOTAL_LINES) * CON_LINE_WIDTH; }
    void LineFeed();
    void StampNotifyTime();
    void PutCell(int color, int ch);
    void KeyDownEvent(int key);
    void EnterLine();
    void ScrollBack(int lines);
    void ScrollForward(int lines);
    void ToggleOpen(float openFraction);

    // ConsoleDraw.cpp
    void RepeatPageKeys();
    void AdvanceSlide();
    void DrawBackground(float fraction);
    void DrawInputLine();
    void DrawNotifyLines();
    void DrawTextLine(const uint16_t* cells, int y, int& currentColor);
    void DrawOverlayText(float& y, bool rightAligned, const char* fmt, va_list args);
    void DrawLeftText(float& y, const char* fmt, ...) VX_PRINTF_LIKE(3, 4);
    void DrawRightText(float& y, const char* fmt, ...) VX_PRINTF_LIKE(3, 4);
    float DrawFrameRate(float y);
    float DrawMemoryLines(float y);
    float DrawNetworkLines(float y);
    float DrawDecoderLines(float y);
};

#endif
