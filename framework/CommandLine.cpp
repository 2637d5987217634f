// The command line: its "+" lines, the usage text, the early "set" lines, the tool words and
// the hand-over of every line to the command buffer.
#include <cstdio>
#include <cstring>

#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/CommonLocal.h"

// Appends a word to a line. False when the line has no room for all of its bytes: the word
// would be cut. A line of 64 words drops further words, as command arguments do.
static bool AppendWholeWord(vxCmdArgs& line, const char* word) {
    // The new word lands at index `before`, because argument indices start at 0 and Argc is one
    // past the last one.
    const int before = line.Argc();
    // A full line reports success although the word is dropped, so ParseCommandLine keeps the line
    // with the words it already has instead of discarding it.
    if (before == vxCmdArgs::MAX_COMMAND_ARGS) {
        return true;
    }
    line.AppendArg(word);
    // The stored copy is compared with the original, since a word cut to fit still raises Argc.
    // Argv(before) is read only once the count shows that a word was added.
    return line.Argc() > before && strcmp(line.Argv(before), word) == 0;
}

// Splits the arguments into lines: a word with "+" starts one, and the words after it join it.
// "+map a +set b 1" gives {map, a} and {set, b, 1}. Parsing starts at argv[0], so a program name
// passed there would be taken as a word.
void vxCommonLocal::ParseCommandLine(int argc, const char* const* argv) {
    commandLineLineCount = 0;
    bool overflowed = false;
    vxStr dropped;              // every line past the table, as it was given, for the warning
    bool droppingLine = false;  // the current line held a word too long for it
    vxCmdArgs lastDropped;      // the last line past the table: a closing "quit" is still run
    for (int i = 0; i < argc; i++) {
        const char* arg = argv[i];
        const char* word = arg;
        if (arg[0] == '+') {
            droppingLine = false;
            if (commandLineLineCount == MAX_CONSOLE_LINES) {
                // Further lines would not fit in the table; their words are dropped too.
                overflowed = true;
                // Each dropped line after the first closes the quote of the one before it. The
                // last quote is closed by the warning's format string, so "+a 1 +b" prints as "+a
                // 1", "+b".
                dropped += dropped.Length() ? "\", \"" : "\"";
                dropped += arg;
                // Starting afresh for each dropped line leaves only the last one here, so a "quit"
                // followed by another dropped line is not run.
                lastDropped = vxCmdArgs();
                lastDropped.AppendArg(arg + 1);
                continue;
            }
            commandLineLines[commandLineLineCount++] = vxCmdArgs();
            word = arg + 1;
        } else if (overflowed) {
            dropped += " ";
            dropped += arg;
            lastDropped.AppendArg(arg);
            continue;
        } else if (droppingLine) {
            // This test must come before the empty-table test below. If the very first line was
            // dropped, the count is 0 again and its remaining words would otherwise start a line
            // of their own.
            continue;
        } else if (commandLineLineCount == 0) {
            commandLineLines[0] = vxCmdArgs();
            commandLineLineCount = 1;
        }
        if (!AppendWholeWord(commandLineLines[commandLineLineCount - 1], word)) {
            // A cut word would run a different command than the one asked for.
            printf(
                "WARNING: command line: \"%.32s...\" (%d characters) does not fit in a command of %d bytes, "
                "ignoring its line\n",
                word, static_cast<int>(strlen(word)), vxCmdArgs::MAX_COMMAND_STRING);
            // Gives the slot back; the next "+" word clears and reuses it. droppingLine then keeps
            // the rest of this line's words from joining the line before it.
            commandLineLineCount--;
            droppingLine = true;
        }
    }
    if (overflowed) {
        printf("WARNING: command line: more than %d \"+\" lines, ignoring %s\"\n", MAX_CONSOLE_LINES, dropped.c_str());
        // A run that ends in "+quit" must still end: the table keeps a slot for that line.
        if (vxStr::CompareNoCase(lastDropped.Argv(0), "quit") == 0) {
            printf("WARNING: command line: too many command-line commands, still running the closing \"+quit\"\n");
            // The count can now be MAX_CONSOLE_LINES + 1, so loops over the table must go by
            // commandLineLineCount and not by the constant.
            commandLineLines[commandLineLineCount++] = lastDropped;
        }
    }
}

// Applies "set" lines straight to the cvar system, without waiting for the command buffer. A null
// match takes every such line, otherwise only those naming that cvar. With once, an applied line
// is removed, so AddStartupCommands does not queue it again; without it the line stays and is
// queued too. "seta" lines are left for the buffer.
void vxCommonLocal::StartupVariable(const char* match, bool once) {
    int i = 0;
    while (i < commandLineLineCount) {
        const vxCmdArgs& line = commandLineLines[i];
        if (vxStr::Compare(line.Argv(0), "set") != 0 || (match && vxStr::CompareNoCase(line.Argv(1), match) != 0)) {
            i++;
            continue;
        }
        cvarSystem->SetCVarString(line.Argv(1), line.Argv(2));
        if (!once) {
            i++;
            continue;
        }
        for (int j = i + 1; j < commandLineLineCount; j++) {
            commandLineLines[j - 1] = commandLineLines[j];
        }
        commandLineLineCount--;
    }
}

// Stops at the first line that starts with a tool word and turns fullscreen off, so at most one
// editor flag is set per call. "renderbump" and "dmap" set no flag but still force windowed mode.
void vxCommonLocal::CheckToolMode() {
    static const char* const toolWords[] = {"renderbump", "editor", "guieditor", "debugger", "dmap", "materialEditor"};
    for (int i = 0; i < commandLineLineCount; i++) {
        const char* word = commandLineLines[i].Argv(0);
        if (vxStr::CompareNoCase(word, "guieditor") == 0) {
            editorFlags |= EDITOR_GUI;
        } else if (vxStr::CompareNoCase(word, "debugger") == 0) {
            editorFlags |= EDITOR_DEBUGGER;
        } else if (vxStr::CompareNoCase(word, "editor") == 0) {
            editorFlags |= EDITOR_RADIANT;
        } else if (vxStr::CompareNoCase(word, "materialEditor") == 0) {
            editorFlags |= EDITOR_MATERIAL;
        }
        for (const char* tool : toolWords) {
            if (vxStr::CompareNoCase(word, tool) == 0) {
                cvarSystem->SetCVarBool("r_fullscreen", false);
                return;
            }
        }
    }
}

// Queues the lines in the order given; they run later, when the command buffer is executed.
// Returns true only if some line does more than set a variable: "+set a 1" alone gives false,
// "+set a 1 +map x" gives true.
bool vxCommonLocal::AddStartupCommands() {
    bool added = false;
    for (int i = 0; i < commandLineLineCount; i++) {
        const vxCmdArgs& line = commandLineLines[i];
        // TakeSafeModeLine leaves an empty line behind where it took one.
        if (line.Argc() == 0) {
            continue;
        }
        // Comparing three letters covers "set" and "seta" alike. These lines are still queued
        // below; they just don't count as a startup command.
        if (vxStr::CompareNoCaseN(line.Argv(0), "set", 3) != 0) {
            added = true;
        }
        cmdSystem->BufferCommandArgs(EXEC_APPEND, line);
    }
    return added;
}

// Consumes the first matching line, so a second call returns false unless the command line holds
// another one.
bool vxCommonLocal::TakeSafeModeLine() {
    for (int i = 0; i < commandLineLineCount; i++) {
        const char* word = commandLineLines[i].Argv(0);
        if (vxStr::CompareNoCase(word, "safe") == 0 || vxStr::CompareNoCase(word, "cvar_restart") == 0) {
            // Blanked rather than removed, so the other lines keep their indices and
            // AddStartupCommands skips this one instead of running it as a command.
            commandLineLines[i] = vxCmdArgs();
            return true;
        }
    }
    return false;
}

// Matches the whole word in any case: "-H" counts, "-hx" does not.
bool vxCommonLocal::IsUsageWord(const char* arg) {
    static const char* const words[] = {"--help", "-h", "-help", "-?", "/?"};
    for (const char* word : words) {
        if (vxStr::CompareNoCase(arg, word) == 0) {
            return true;
        }
    }
    return false;
}

void vxCommonLocal::PrintUsage() {
    // ENGINE_VERSION must be a string literal, as it is joined to the text at compile time. The
    // whole text is the printf format, so a percent sign added to it has to be doubled.
    printf(ENGINE_VERSION
           " - https://vorn3.example.org\n"
           "Commandline arguments:\n"
           "-h or --help: Show this help\n"
           "+<command> [command arguments]\n"
           "  executes a command (with optional arguments)\n"
           "\nSome interesting commands:\n"
           "+map <map>\n"
           "  directly loads the given level, e.g. +map game/depths1\n"
           "+exec <config>\n"
           "  execute the given config (mainly relevant for dedicated servers)\n"
           "+disconnect\n"
           "  starts the game, goes directly into main menu without showing\n  logo video\n"
           "+connect <host>[:port]\n"
           "  directly connect to multiplayer server at given host/port\n"
           "  e.g. +connect server.example.org\n"
           "  e.g. +connect server.example.org:27667\n"
           "  e.g. +connect 192.0.2.10:27666\n"
           "+set <cvarname> <value>\n"
           "  Set the given cvar to the given value, e.g. +set r_fullscreen 0\n"
           "+seta <cvarname> <value>\n"
           "  like +set, but also makes sure the changed cvar is saved (\"archived\")\n  in a cfg\n"
           "\nSome interesting cvars:\n"
           "+set fs_basepath <gamedata path>\n"
           "  set path to your Vorn3 game data (the directory base/ is in)\n"
           "+set fs_game <modname>\n"
           "  start the given addon/mod, e.g. +set fs_game vr3xp\n"
           "+set r_fullscreen <0 or 1>\n"
           "  start game in windowed (0) or fullscreen (1) mode\n"
           "+set r_mode <modenumber>\n"
           "  start game in resolution belonging to <modenumber>,\n"
           "  use -1 for custom resolutions:\n"
           "+set r_customWidth  <size in pixels>\n"
           "+set r_customHeight <size in pixels>\n"
           "  if r_mode is set to -1, these cvars allow you to specify the\n"
           "  width/height of your custom resolution\n"
           "\nSee https://vorn3.example.org/wiki/CVars for more cvars\n"
           "See https://vorn3.example.org/wiki/Commands for more commands\n");
}
