// The console's text and input: the scroll-back ring with word wrapping and colours, the
// input line with its history, the "clear" and "conDump" commands and the history file.
// Drawing lives in ConsoleDraw.cpp.
#include "framework/ConsoleLocal.h"

#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/EventLoop.h"
#include "framework/Input.h"
#include "framework/KeyInput.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "session/Session.h"

// Holds console text as 16 bit cells, a colour above a character, in a ring of rows, and turns key
// and character events into edits, scrolling and commands. Print writes at column on row
// currentLine, and displayLine, which sets the view, follows it until the user scrolls back.
// ProcessEvent opens and closes the console and passes presses to KeyDownEvent, whose Enter queues
// the line as a command and records it in the history ring. Init must come before LoadHistory,
// because it blanks the history, and before the two commands can act on a console.
vxCVar con_speed("con_speed", "3", CVF_SYSTEM, "speed at which the console moves up and down");
vxCVar con_notifyTime("con_notifyTime", "3", CVF_SYSTEM,
                      "time messages are displayed onscreen when console is pulled up");
vxCVar con_noPrint("con_noPrint", "1", CVF_BOOL | CVF_SYSTEM | CVF_NOCHEAT,
                   "print on the console but not onscreen when console is pulled up");

static vxConsoleLocal localConsole;
vxConsole* console = &localConsole;

namespace {

const char* const HISTORY_FILE_NAME = "consolehistory.dat";

// The console whose Init registered "clear" and "conDump".
vxConsoleLocal* commandConsole = nullptr;

// In C++ the remainder of a negative number is negative, hence the second step. In a ring of 8,
// say, line -1 gives (-1 + 8) % 8 = 7; EnterLine asks for that line before the first entry.
int HistoryIndex(int line) { return ((line % CON_COMMAND_HISTORY) + CON_COMMAND_HISTORY) % CON_COMMAND_HISTORY; }

}  // namespace

vxConsoleLocal::vxConsoleLocal()
    : charSetMaterial(nullptr),
      consoleOpen(false),
      currentLine(0),
      column(0),
      displayLine(0),
      pageKeyTime(-1),
      shownFraction(0.0f),
      targetFraction(0.0f),
      fractionTime(0),
      visibleHeight(0),
      notifyTimes(),
      nextHistoryLine(0),
      historyLine(0),
      whiteMaterial(nullptr),
      consoleMaterial(nullptr),
      previousFrameClock(0),
      frameRateCount(0),
      frameDurations() {
    for (uint16_t& cell : textBuffer) {
        cell = CON_BLANK_CELL;
    }
}

// Leaves the text buffer and line counters alone, so text printed earlier stays readable.
void vxConsoleLocal::Init() {
    consoleOpen = false;
    pageKeyTime = -1;
    inputLine.Clear();
    inputLine.SetWidthInChars(CON_LINE_WIDTH);
    for (vxEditLine& line : history) {
        line.Clear();
        line.SetWidthInChars(CON_LINE_WIDTH);
    }
    commandConsole = this;
    cmdSystem->AddCommand("clear", Clear_f, CMDF_SYSTEM, "clears the console");
    cmdSystem->AddCommand("conDump", Dump_f, CMDF_SYSTEM, "dumps the console text to a file");
}

void vxConsoleLocal::Shutdown() {
    cmdSystem->RemoveCommand("clear");
    cmdSystem->RemoveCommand("conDump");
    if (commandConsole == this) {
        commandConsole = nullptr;
    }
}

void vxConsoleLocal::LoadGraphics() {
    charSetMaterial = declManager->FindMaterial("textures/bigchars");
    whiteMaterial = declManager->FindMaterial("_white");
    consoleMaterial = declManager->FindMaterial("console");
}

void vxConsoleLocal::ClearNotifyLines() {
    for (int& time : notifyTimes) {
        time = 0;
    }
}

void vxConsoleLocal::Close() {
    consoleOpen = false;
    shownFraction = 0.0f;
    targetFraction = 0.0f;
    fractionTime = frameTime;
    ClearNotifyLines();
}

void vxConsoleLocal::SetSlideTarget(float fraction) {
    targetFraction = fraction;
    fractionTime = frameTime;
}

// currentLine and column stay, so the next text goes on at the same place in the emptied buffer.
void vxConsoleLocal::Clear() {
    for (uint16_t& cell : textBuffer) {
        cell = CON_BLANK_CELL;
    }
    displayLine = currentLine;
}

//
// Printing
//

void vxConsoleLocal::StampNotifyTime() {
    if (currentLine >= 0) {
        notifyTimes[currentLine & (CON_NUM_NOTIFY_TIMES - 1)] = frameTime;
    }
}

void vxConsoleLocal::LineFeed() {
    StampNotifyTime();
    column = 0;
    // The view follows new text only when it was at the newest line; a scrolled-back view stays
    // where it is.
    if (displayLine == currentLine) {
        displayLine++;
    }
    currentLine++;
    uint16_t* row = Row(currentLine);
    for (int i = 0; i < CON_LINE_WIDTH; i++) {
        row[i] = CON_BLANK_CELL;
    }
}

// Writes one cell at the column and moves on, feeding the line at its end.
void vxConsoleLocal::PutCell(int color, int ch) {
    // Colour 1 and 'A' (65) give 0x0141. The feed at the end keeps column below CON_LINE_WIDTH
    // between calls, so this write stays inside the row.
    Row(currentLine)[column] = static_cast<uint16_t>((color << 8) | ch);
    column++;
    if (column >= CON_LINE_WIDTH) {
        LineFeed();
    }
}

// The colour starts at the default on each call, but column carries over, so one line can be built
// from several prints.
void vxConsoleLocal::Print(const char* text) {
    int color = CON_DEFAULT_COLOR;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(text);
    for (; *c; c++) {
        if (vxStr::IsColorEscape(reinterpret_cast<const char*>(c))) {
            // The digit's low four bits are the colour, '1' (0x31) giving 1. This step and the
            // loop's own skip the two characters of the escape.
            color = c[1] == '0' ? CON_DEFAULT_COLOR : (c[1] & 15);
            c++;
            continue;
        }
        // A word that would not fit on the rest of the line starts a new one, unless it is
        // too long for any line.
        if (*c > ' ' && (column == 0 || (Row(currentLine)[column - 1] & 0xff) <= ' ')) {
            int length = 0;
            while (length < CON_LINE_WIDTH && c[length] > ' ') {
                length++;
            }
            // Filling the last column feeds the line, so a word that would end there moves as
            // well: at a width of 80 and column 75, 5 letters move and 4 stay. At column 0 the
            // test fails, so no empty line is made.
            if (length < CON_LINE_WIDTH && column + length >= CON_LINE_WIDTH) {
                LineFeed();
            }
        }
        switch (*c) {
            case '\n': LineFeed(); break;
            case '\r': column = 0; break;
            // Writes at least one space, up to the next multiple of 4: from column 5 to 8, from 4
            // to 8. A line feed on the way sets column to 0, which also ends the loop.
            case '\t': do { PutCell(color, ' ');
                } while (column & 3);
                break;
            default: PutCell(color, *c); break;
        }
    }
    StampNotifyTime();
}

//
// Input
//

bool vxConsoleLocal::ProcessEvent(const sysEvent_t* event, bool forceAccept) {
    // Returns true when the event is used up. forceAccept passes over both the console key and the
    // test for an open console.
    if (event->type == SYSEV_KEY && !forceAccept) {
        const int consoleKey = Sys_GetConsoleKey(false);
        const int shiftedConsoleKey = Sys_GetConsoleKey(true);
        if (event->value != 0 && (event->value == consoleKey || event->value == shiftedConsoleKey)) {
            if (event->value2) {
                inputLine.ClearAutoComplete();
                // The shifted key opens a smaller console.
                ToggleOpen(vxKeyTable::IsDown(K_SHIFT) && event->value != K_ESCAPE ? 0.2f : 0.5f);
            }
            return true;
        }
    }
    if (!forceAccept && !consoleOpen) {
        return false;
    }
    if (event->type == SYSEV_CHAR) {
        // The console key can also arrive as a character; it is swallowed here so that it is not
        // typed into the line.
        if (event->value == Sys_GetConsoleKey(vxKeyTable::IsDown(K_SHIFT))) {
            return true;
        }
        inputLine.CharEvent(event->value);
        return true;
    }
    if (event->type != SYSEV_KEY) {
        return false;
    }
    if (event->value2) {
        KeyDownEvent(event->value);
    }
    return true;
}

// Opening sets only the target and leaves the shown fraction alone, while closing goes through
// Close, which zeroes both at once.
void vxConsoleLocal::ToggleOpen(float openFraction) {
    if (!consoleOpen) {
        inputLine.Clear();
        consoleOpen = true;
        targetFraction = openFraction;
        fractionTime = frameTime;
        cvarSystem->SetCVarBool("ui_chat", true);
    } else {
        Close();
        Sys_GrabMouseCursor(true);
        cvarSystem->SetCVarBool("ui_chat", false);
    }
}

void vxConsoleLocal::ScrollBack(int lines) {
    displayLine -= lines;
    // The oldest row kept is CON_TOTAL_LINES - 1 above the newest: with 100 rows and currentLine
    // 250 the view stops at 151.
    if (displayLine < currentLine - (CON_TOTAL_LINES - 1)) {
        displayLine = currentLine - (CON_TOTAL_LINES - 1);
    }
}

void vxConsoleLocal::ScrollForward(int lines) {
    displayLine += lines;
    if (displayLine > currentLine) {
        displayLine = currentLine;
    }
}

void vxConsoleLocal::EnterLine() {
    common->Printf("]%s\n", inputLine.GetBuffer());
    cmdSystem->BufferCommandText(EXEC_APPEND, inputLine.GetBuffer());
    cmdSystem->BufferCommandText(EXEC_APPEND, "\n");
    // A line equal to the one before it is not recorded twice, so repeating a command does not
    // push older ones out.
    if (strcmp(inputLine.GetBuffer(), history[HistoryIndex(nextHistoryLine - 1)].GetBuffer()) != 0) {
        history[HistoryIndex(nextHistoryLine)] = inputLine;
        nextHistoryLine++;
    }
    historyLine = nextHistoryLine;
    // The slot after the newest entry is blanked, so stepping down past that entry empties the
    // input line.
    history[HistoryIndex(nextHistoryLine)].Clear();
    inputLine.Clear();
    inputLine.SetWidthInChars(CON_LINE_WIDTH);
    if (session) {
        session->UpdateScreen();
    }
}

void vxConsoleLocal::KeyDownEvent(int key) {
    const bool ctrl = vxKeyTable::IsDown(K_CTRL);
    const int letter = (key >= 'A' && key <= 'Z') ? key + ('a' - 'A') : key;

    if (key == K_TAB) {
        inputLine.AutoComplete();
    } else if (key == K_ENTER || key == K_KP_ENTER) {
        EnterLine();
    } else if (letter == 'l' && ctrl) {
        Clear();
    } else if (key == K_UPARROW || (letter == 'p' && ctrl)) {
        if (nextHistoryLine - historyLine < CON_COMMAND_HISTORY && historyLine > 0) {
            historyLine--;
        }
        inputLine = history[HistoryIndex(historyLine)];
    } else if (key == K_DOWNARROW || (letter == 'n' && ctrl)) {
        if (historyLine != nextHistoryLine) {
            historyLine++;
            inputLine = history[HistoryIndex(historyLine)];
        }
    } else if (key >= K_F1 && key <= K_F12) {
        vxKeyTable::ExecKeyBinding(key);
    } else if (key == K_PGUP || key == K_PGDN) {
        if (key == K_PGUP) {
            ScrollBack(2);
        } else {
            ScrollForward(2);
        }
        pageKeyTime = eventLoop->Milliseconds();
    } else if (key == K_MWHEELUP) {
        ScrollBack(2);
    } else if (key == K_MWHEELDOWN) {
        ScrollForward(2);
    } else if (key == K_HOME && ctrl) {
        displayLine = 0;
    } else if (key == K_END && ctrl) {
        displayLine = currentLine;
    } else {
        inputLine.KeyDownEvent(key);
    }
}

//
// Commands and files
//

void vxConsoleLocal::Clear_f(const vxCmdArgs&) {
    if (commandConsole) {
        commandConsole->Clear();
    }
}

void vxConsoleLocal::Dump_f(const vxCmdArgs& args) {
    if (args.Argc() != 2) {
        common->Printf("usage: conDump <filename>\n");
        return;
    }
    if (!vxStr::IsPlainRelativePath(args.Argv(1))) {
        common->Printf("conDump: \"%s\" may not be an absolute path or contain \"..\"\n", args.Argv(1));
        return;
    }
    vxStr fileName = args.Argv(1);
    fileName.DefaultFileExtension(".txt");
    if (!commandConsole) {
        return;
    }
    if (commandConsole->Dump(fileName.c_str())) {
        common->Printf("Dumped console text to %s.\n", fileName.c_str());
    } else {
        common->Warning("couldn't write %s", fileName.c_str());
    }
}

bool vxConsoleLocal::Dump(const char* fileName) {
    vxFile_Memory text(fileName);
    WriteText(&text);
    return FS_WriteMemoryFile(text, fileName, "fs_savepath") >= 0;
}

void vxConsoleLocal::WriteText(vxFile* f) {
    int line = currentLine - (CON_TOTAL_LINES - 1);
    if (line < 0) {
        line = 0;
    }
    // Leading lines without any visible character are left out.
    for (; line <= currentLine; line++) {
        const uint16_t* row = Row(line);
        int x = 0;
        while (x < CON_LINE_WIDTH && (row[x] & 0xff) <= ' ') {
            x++;
        }
        if (x < CON_LINE_WIDTH) {
            break;
        }
    }
    char text[CON_LINE_WIDTH + 2];
    for (; line <= currentLine; line++) {
        const uint16_t* row = Row(line);
        int length = 0;
        for (int x = 0; x < CON_LINE_WIDTH; x++) {
            text[x] = static_cast<char>(row[x] & 0xff);
            if ((row[x] & 0xff) > ' ') {
                // Ends just after the last visible character, so trailing blanks are cut and inner
                // ones kept: "ab c" followed by spaces gives 4.
                length = x + 1;
            }
        }
        text[length] = '\r';
        text[length + 1] = '\n';
        f->Write(text, length + 2);
    }
}

// Written whole: a full disk keeps the old history rather than an emptied one.
void vxConsoleLocal::SaveHistory() {
    vxFile_Memory f(HISTORY_FILE_NAME);
    // Oldest first.
    for (int i = 0; i < CON_COMMAND_HISTORY; i++) {
        // The slot at nextHistoryLine is the next to be overwritten, so reading round from it
        // gives age order, and LoadHistory can fill from slot 0.
        const char* text = history[HistoryIndex(nextHistoryLine + i)].GetBuffer();
        if (text[0]) {
            f.WriteString(text);
        }
    }
    FS_WriteMemoryFile(f, HISTORY_FILE_NAME, "fs_savepath");
}

// historyLine doubles as the count of entries read. It ends equal to nextHistoryLine, so the first
// Up key shows the newest entry.
void vxConsoleLocal::LoadHistory() {
    vxFile* f = fileSystem->OpenFileReadDefault(HISTORY_FILE_NAME);
    if (!f) {
        return;
    }
    historyLine = 0;
    while (f->Tell() < f->Length() && historyLine < CON_COMMAND_HISTORY) {
        // Each record is a little-endian length and that many characters. A length the file
        // cannot hold marks a damaged or cut file: keep what was read and stop.
        int length = 0;
        // The 4 bytes are the length field itself: with 10 left, a record can hold at most 6
        // characters. With fewer than 4 left the result is negative and any length is refused.
        const int remaining = f->Length() - f->Tell() - 4;
        if (f->ReadInt(length) != 4 || length < 0 || length > remaining) {
            common->Warning("Error reading from console history file %s (entry %d)", HISTORY_FILE_NAME,
                            historyLine + 1);
            break;
        }
        char text[MAX_EDIT_LINE];
        const int kept = length < MAX_EDIT_LINE - 1 ? length : MAX_EDIT_LINE - 1;
        // A record too long for an edit line is shortened, and the rest is skipped so that the
        // next read starts at a length field.
        if (f->Read(text, kept) != kept || (length > kept && f->Seek(length - kept, SEEK_FROM_CURRENT) != 0)) {
            common->Warning("Error reading from console history file %s (entry %d)", HISTORY_FILE_NAME,
                            historyLine + 1);
            break;
        }
        text[kept] = '\0';
        history[historyLine].SetBuffer(text);
        historyLine++;
    }
    // Reached after a break as well, so entries read before the damage stay in use.
    nextHistoryLine = historyLine;
    fileSystem->CloseFile(f);
}
