// The command system: the console commands every subsystem registers, the command buffer that
// start-up, configuration files, the console, key bindings and the network fill, the built-in
// commands and the completion helpers of the console's edit line.
#include "framework/CmdSystem.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/Heap.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/FileSystem.h"

namespace {

const int MAX_CMD_BUFFER = 0x10000;

// A command that buffers itself again (a file that execs itself, a variable whose "vstr" runs
// "vstr" of itself) would keep one frame busy for ever. No real script runs this many lines in
// one frame, so reaching it means a loop, and the rest of the buffer is dropped.
const int MAX_LINES_PER_EXECUTE = 0x10000;

const char EXEC_TOKENIZED[] = "_execTokenized";

struct vxCommandDef {
    vxCommandDef* next;
    char* name;
    cmdHandlerFn handler;
    argCompletionFn argCompletion;
    int flags;
    char* description;
};

// Arguments queued by BufferCommandArgs. The position is where their marker line starts in the
// stream of buffered text, so a marker line that was typed is told apart from the real one.
struct vxTokenizedCmd {
    vxCmdArgs args;
    int64_t markerPosition;
};

// The text of a file that "exec" put into the buffer and that is still being executed: it
// ends where the text behind it begins, in stream positions.
struct vxExecRegion {
    vxStr fileName;
    int64_t end;
};

// The rest of a file longer than the buffer: its pieces go in one at a time, each when the
// buffer has run the one before and is back at the text that followed the file.
struct vxPendingFile {
    vxStr fileName;
    vxStr nameAsGiven;  // for the overflow message
    vxStr text;
    int offset;
    int64_t resumeAt;
};

// Buffered text set aside while an engine reload runs its configuration files; marker
// positions are relative to the text's start.
struct vxHeldCommands {
    vxStr text;
    vxList<vxTokenizedCmd> tokenizedCmds;
};

int CompareCommandNames(const vxCommandDef* const* a, const vxCommandDef* const* b) {
    return vxStr::CompareNoCase((*a)->name, (*b)->name);
}

int CountQuotes(const char* text) {
    int quotes = 0;
    for (; *text; text++) {
        quotes += *text == '"';
    }
    return quotes;
}

}  // namespace

class vxCmdSystemLocal : public vxCmdSystem {
public:
    void Init() override;
    void Shutdown() override;
    void AddCommand(const char* name, cmdHandlerFn handler, int flags, const char* description,
                    argCompletionFn argCompletion = nullptr) override;
    void RemoveCommand(const char* name) override;
    void RemoveFlaggedCommands(int flags) override;
    void CommandCompletion(void (*callback)(const char* s)) override;
    void ArgCompletion(const char* cmdString, void (*callback)(const char* s)) override;
    void BufferCommandText(cmdExecution_t exec, const char* text) override;
    void ExecuteCommandBuffer() override;
    void ArgCompletion_FolderExtension(const vxCmdArgs& args, void (*callback)(const char* s), const char* folder,
                                       int stripFolder, ...) override;
    void ArgCompletion_DeclName(const vxCmdArgs& args, void (*callback)(const char* s), int type) override;
    void BufferCommandArgs(cmdExecution_t exec, const vxCmdArgs& args) override;
    void SetupReloadEngine(const vxCmdArgs& args) override;
    bool PostReloadEngine() override;
    void HoldBufferedCommands() override;
    void ReleaseHeldCommands() override;
    void SetMultiplayerQuery(bool (*query)()) override { isMultiplayer = query; }
    bool ExecLeftTextUnrun(const char* fileName) const override;
    bool NextCommandIs(const char* name) const override;
    int RunningCommandFlags() const override { return runningFlags; }

    // Tokenizes one line and executes it when it has arguments.
    void ExecuteCommandText(const char* text);
    const char* GetCommandDescription(const char* name) const;

private:
    vxCommandDef* commands = nullptr;
    int wait = 0;
    int textLength = 0;
    // The buffered text lies at textStart, so consuming a line moves nothing; one byte more than
    // the buffer holds keeps room for the terminator of a last line that fills it.
    int textStart = 0;
    char textBuf[MAX_CMD_BUFFER + 1];
    // Stream position of the first buffered byte: consuming moves it forward, inserting back.
    int64_t textPosition = 0;
    vxStr completionString;
    vxList<vxStr> completionParms;
    vxList<vxTokenizedCmd> tokenizedCmds{16};
    vxCmdArgs postReload;
    bool (*isMultiplayer)() = nullptr;
    int runningFlags = 0;
    // Stream position of the buffered line being executed, while one is (inserting in front
    // of the buffer takes positions below 0 too).
    int64_t linePosition = 0;
    bool executingLine = false;
    int executeDepth = 0;
    // The files whose text encloses the line being executed, outermost first.
    vxList<vxExecRegion> execRegions;
    vxList<vxHeldCommands> heldCommands;
    // Files run in pieces, innermost last.
    vxList<vxPendingFile> pendingFiles;
    // Files whose last "exec" left text unrun.
    vxList<vxStr> incompleteFiles;
    // Files exec'd with the position of the text behind them, until they have run: a file
    // still has text to run while the line being run starts before that position.
    vxList<vxExecRegion> bufferedFiles;

    bool AppendText(const char* text);
    // With a file name, the overflow message names the file whose text did not fit.
    bool InsertText(const char* text, const char* fileName = nullptr);
    int EnclosingRegionOf(const char* fileName);
    void DropRegion(int region);
    void ExecFile(const char* fileName, const char* nameAsGiven);
    bool InsertNextPiece(vxPendingFile& file);
    void FeedPendingFile();
    void MarkIncomplete(const char* fileName, bool incomplete);
    void ExecuteTokenizedString(const vxCmdArgs& args);
    bool RefusedInMultiplayer(const vxCommandDef* cmd) const;
    int FindLineEnd(int* quotes, int offset = 0) const;
    bool IsQueuedMarker(const char* line) const;
    void TokenizeLine(const char* line, int length, int quotes, vxCmdArgs& args) const;
    void ConsumeText(int count);
    // Drops the buffered text; droppedFrom is where the first line not run starts.
    void DropBuffer(int64_t droppedFrom);
    void ListByFlags(const vxCmdArgs& args, int flags) const;
    void AddFolderCompletions(const char* cmdName, const vxStr& path, const char* extension, const char* folder,
                              bool stripFolder, bool isFolder);
    static void FreeCommand(vxCommandDef* cmd);

    static void List_f(const vxCmdArgs& args);
    static void SystemList_f(const vxCmdArgs& args);
    static void RendererList_f(const vxCmdArgs& args);
    static void SoundList_f(const vxCmdArgs& args);
    static void GameList_f(const vxCmdArgs& args);
    static void ToolList_f(const vxCmdArgs& args);
    static void Exec_f(const vxCmdArgs& args);
    static void Vstr_f(const vxCmdArgs& args);
    static void Echo_f(const vxCmdArgs& args);
    static void Parse_f(const vxCmdArgs& args);
    static void Wait_f(const vxCmdArgs& args);
    static void ExecCompletion(const vxCmdArgs& args, void (*callback)(const char* s));
};

static vxCmdSystemLocal cmdSystemLocal;
vxCmdSystem* cmdSystem = &cmdSystemLocal;

// ---------------------------------------------------------------------------------------------
// Registration

void vxCmdSystemLocal::Init() {
    AddCommand("listCmds", List_f, CMDF_SYSTEM, "lists commands");
    AddCommand("listSystemCmds", SystemList_f, CMDF_SYSTEM, "lists system commands");
    AddCommand("listRendererCmds", RendererList_f, CMDF_SYSTEM, "lists renderer commands");
    AddCommand("listSoundCmds", SoundList_f, CMDF_SYSTEM, "lists sound commands");
    AddCommand("listGameCmds", GameList_f, CMDF_SYSTEM, "lists game commands");
    AddCommand("listToolCmds", ToolList_f, CMDF_SYSTEM, "lists tool commands");
    AddCommand("exec", Exec_f, CMDF_SYSTEM, "executes a config file", ExecCompletion);
    AddCommand("vstr", Vstr_f, CMDF_SYSTEM, "inserts the current value of a cvar as command text");
    AddCommand("echo", Echo_f, CMDF_SYSTEM, "prints text");
    AddCommand("parse", Parse_f, CMDF_SYSTEM, "prints tokenized string");
    AddCommand("wait", Wait_f, CMDF_SYSTEM, "delays remaining buffered commands one or more frames");

    // A start is clean whatever the last run left: no text, no wait pending.
    completionString = "*";
    textLength = 0;
    textStart = 0;
    wait = 0;
    // Queued arguments belong to marker lines of the text just dropped.
    tokenizedCmds.Clear();
    execRegions.Clear();
    heldCommands.Clear();
    pendingFiles.Clear();
    bufferedFiles.Clear();
}

void vxCmdSystemLocal::Shutdown() {
    while (commands) {
        vxCommandDef* cmd = commands;
        commands = cmd->next;
        FreeCommand(cmd);
    }
    completionString.Clear();
    completionParms.Clear();
    tokenizedCmds.Clear();
    execRegions.Clear();
    heldCommands.Clear();
    pendingFiles.Clear();
    bufferedFiles.Clear();
    incompleteFiles.Clear();
    postReload.TokenizeString(nullptr, false);
}

void vxCmdSystemLocal::FreeCommand(vxCommandDef* cmd) {
    Mem_Free(cmd->name);
    Mem_Free(cmd->description);
    delete cmd;
}

void vxCmdSystemLocal::AddCommand(const char* name, cmdHandlerFn handler, int flags, const char* description,
                                  argCompletionFn argCompletion) {
    for (vxCommandDef* cmd = commands; cmd; cmd = cmd->next) {
        if (vxStr::Compare(name, cmd->name) == 0) {
            // Subsystems that restart register again with the same handler; that is no error.
            if (handler != cmd->handler) {
                common->Printf("vxCmdSystemLocal::AddCommand: %s already defined\n", name);
            }
            return;
        }
    }
    vxCommandDef* cmd = new vxCommandDef;
    cmd->name = Mem_CopyString(name);
    cmd->handler = handler;
    cmd->argCompletion = argCompletion;
    cmd->flags = flags;
    cmd->description = Mem_CopyString(description ? description : "");
    cmd->next = commands;
    commands = cmd;
}

void vxCmdSystemLocal::RemoveCommand(const char* name) {
    for (vxCommandDef** link = &commands; *link; link = &(*link)->next) {
        vxCommandDef* cmd = *link;
        if (vxStr::Compare(name, cmd->name) == 0) {
            *link = cmd->next;
            FreeCommand(cmd);
            return;
        }
    }
}

void vxCmdSystemLocal::RemoveFlaggedCommands(int flags) {
    vxCommandDef** link = &commands;
    while (*link) {
        vxCommandDef* cmd = *link;
        if (cmd->flags & flags) {
            *link = cmd->next;
            FreeCommand(cmd);
        } else {
            link = &cmd->next;
        }
    }
}

const char* vxCmdSystemLocal::GetCommandDescription(const char* name) const {
    for (const vxCommandDef* cmd = commands; cmd; cmd = cmd->next) {
        if (vxStr::CompareNoCase(name, cmd->name) == 0) {
            return cmd->description;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Execution

void vxCmdSystemLocal::ExecuteTokenizedString(const vxCmdArgs& args) {
    for (vxCommandDef** link = &commands; *link; link = &(*link)->next) {
        vxCommandDef* cmd = *link;
        if (vxStr::CompareNoCase(args.Argv(0), cmd->name) != 0) {
            continue;
        }
        // Frequently used commands stay near the head, where the search finds them first.
        *link = cmd->next;
        cmd->next = commands;
        commands = cmd;

        if (RefusedInMultiplayer(cmd)) {
            common->Printf("Command '%s' not valid in multiplayer mode.\n", cmd->name);
            return;
        }
        if (cmd->handler) {
            // Put back on every way out: the error path leaves the handler by a throw.
            struct flagsScope_t {
                int& slot;
                int saved;
                ~flagsScope_t() { slot = saved; }
            } scope{runningFlags, runningFlags};
            runningFlags = cmd->flags;
            cmd->handler(args);
            return;
        }
        break;
    }
    if (!cvarSystem || !cvarSystem->Command(args)) {
        common->Printf("Unknown command '%s'\n", args.Argv(0));
    }
}

bool vxCmdSystemLocal::RefusedInMultiplayer(const vxCommandDef* cmd) const {
    if (!(cmd->flags & (CMDF_CHEAT | CMDF_TOOL))) {
        return false;
    }
    if (!isMultiplayer || !isMultiplayer()) {
        return false;
    }
    return !cvarSystem || !cvarSystem->GetCVarBool("net_allowCheats");
}

void vxCmdSystemLocal::ExecuteCommandText(const char* text) {
    if (!text) {
        return;
    }
    vxCmdArgs args;
    TokenizeLine(text, static_cast<int>(strnlen(text, INT_MAX)), CountQuotes(text), args);
    if (args.Argc() > 0) {
        ExecuteTokenizedString(args);
    }
}

// A line the argument buffer cannot hold is refused: executing the part that happened to fit
// would run another command than the one written. An unpaired quote is only reported; the
// tokenizer drops the text from that quote on.
void vxCmdSystemLocal::TokenizeLine(const char* line, int length, int quotes, vxCmdArgs& args) const {
    if (length >= vxCmdArgs::MAX_COMMAND_STRING) {
        common->Printf("Command line of %d bytes is too long (at most %d), skipped: %.40s...\n", length,
                       vxCmdArgs::MAX_COMMAND_STRING - 1, line);
        args.TokenizeString(nullptr, false);
        return;
    }
    if (quotes & 1) {
        common->Printf("Unpaired quote in command line: %s\n", line);
    }
    args.TokenizeString(line, false);
}

void vxCmdSystemLocal::BufferCommandText(cmdExecution_t exec, const char* text) {
    switch (exec) {
        case EXEC_NOW: ExecuteCommandText(text); break;
        case EXEC_INSERT: InsertText(text); break;
        case EXEC_APPEND: AppendText(text); break;
        default: common->FatalError("vxCmdSystemLocal::BufferCommandText: bad exec type");
    }
}

void vxCmdSystemLocal::BufferCommandArgs(cmdExecution_t exec, const vxCmdArgs& args) {
    switch (exec) {
        case EXEC_NOW:
            if (args.Argc() > 0) {
                ExecuteTokenizedString(args);
            }
            break;
        case EXEC_APPEND: {
            const int64_t markerPosition = textPosition + textLength;
            if (AppendText("_execTokenized\n")) {
                tokenizedCmds.Append(vxTokenizedCmd{args, markerPosition});
            }
            break;
        }
        default: common->FatalError("vxCmdSystemLocal::BufferCommandArgs: bad exec type");
    }
}

// ---------------------------------------------------------------------------------------------
// The buffer

bool vxCmdSystemLocal::AppendText(const char* text) {
    if (!text) {
        return false;
    }
    const size_t length = strlen(text);
    if (length >= static_cast<size_t>(MAX_CMD_BUFFER - textLength)) {
        common->Printf("vxCmdSystemLocal::AppendText: buffer overflow\n");
        return false;
    }
    const int count = static_cast<int>(length);
    if (textStart + textLength + count > MAX_CMD_BUFFER) {
        memmove(textBuf, textBuf + textStart, static_cast<size_t>(textLength));
        textStart = 0;
    }
    memcpy(textBuf + textStart + textLength, text, length);
    textLength += count;
    return true;
}

bool vxCmdSystemLocal::InsertText(const char* text, const char* fileName) {
    if (!text) {
        return false;
    }
    const size_t length = strlen(text);
    if (length + 1 > static_cast<size_t>(MAX_CMD_BUFFER - textLength)) {
        if (fileName) {
            common->Printf("vxCmdSystemLocal::InsertText: buffer overflow, couldn't exec %s\n", fileName);
        } else {
            common->Printf("vxCmdSystemLocal::InsertText: buffer overflow\n");
        }
        return false;
    }
    const int count = static_cast<int>(length) + 1;
    if (textStart < count) {
        memmove(textBuf + count, textBuf + textStart, static_cast<size_t>(textLength));
        textStart = count;
    }
    textStart -= count;
    memcpy(textBuf + textStart, text, length);
    textBuf[textStart + count - 1] = '\n';
    textLength += count;
    // Text put in front takes positions a file run to its end held: that file is done.
    for (int i = bufferedFiles.Num() - 1; i >= 0; i--) {
        if (bufferedFiles[i].end <= textPosition) {
            bufferedFiles.RemoveIndex(i);
        }
    }
    textPosition -= count;
    return true;
}

// Length of the first line at offset: up to a line feed, a carriage return or a ';' outside
// quotes. A "//" comment outside quotes runs to the line's end: a ';' in it must not start a
// command.
int vxCmdSystemLocal::FindLineEnd(int* quotes, int offset) const {
    const char* text = textBuf + textStart + offset;
    const int available = textLength - offset;
    int count = 0;
    int i = 0;
    bool comment = false;
    for (; i < available; i++) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            break;
        }
        if (comment) {
            continue;
        }
        if (c == '"') {
            count++;
        } else if (c == ';' && !(count & 1)) {
            break;
        } else if (c == '/' && !(count & 1) && i + 1 < available && text[i + 1] == '/') {
            comment = true;
        }
    }
    *quotes = count;
    return i;
}

// A marker line stands for queued arguments only where BufferCommandArgs put it; the same text
// typed or read from a file is an ordinary (unknown) command.
bool vxCmdSystemLocal::IsQueuedMarker(const char* line) const {
    return tokenizedCmds.Num() > 0 && tokenizedCmds[0].markerPosition == textPosition &&
           strcmp(line, EXEC_TOKENIZED) == 0;
}

// Looks past empty lines to the first command waiting, without consuming anything.
bool vxCmdSystemLocal::NextCommandIs(const char* name) const {
    for (int offset = 0; offset < textLength;) {
        int quotes = 0;
        const int length = FindLineEnd(&quotes, offset);
        if (length >= vxCmdArgs::MAX_COMMAND_STRING) {
            return false;
        }
        char line[vxCmdArgs::MAX_COMMAND_STRING];
        memcpy(line, textBuf + textStart + offset, static_cast<size_t>(length));
        line[length] = '\0';
        vxCmdArgs args;
        // Only the marker BufferCommandArgs put at this place stands for queued arguments.
        if (tokenizedCmds.Num() > 0 && tokenizedCmds[0].markerPosition == textPosition + offset &&
            strcmp(line, EXEC_TOKENIZED) == 0) {
            args = tokenizedCmds[0].args;
        } else {
            args.TokenizeString(line, false);
        }
        if (args.Argc() > 0) {
            return vxStr::CompareNoCase(args.Argv(0), name) == 0;
        }
        offset += length + 1;
    }
    return false;
}

void vxCmdSystemLocal::ConsumeText(int count) {
    textStart += count;
    textLength -= count;
    textPosition += count;
    if (textLength == 0) {
        textStart = 0;
    }
    // A marker appended right after text without a line end was swallowed by that line; its
    // arguments can never run.
    while (tokenizedCmds.Num() > 0 && tokenizedCmds[0].markerPosition < textPosition) {
        tokenizedCmds.RemoveIndex(0);
    }
}

// Every file with text still waiting, in the buffer or in pieces, did not run whole.
void vxCmdSystemLocal::DropBuffer(int64_t droppedFrom) {
    for (int i = 0; i < bufferedFiles.Num(); i++) {
        if (bufferedFiles[i].end > droppedFrom) {
            MarkIncomplete(bufferedFiles[i].fileName.c_str(), true);
        }
    }
    for (int i = 0; i < pendingFiles.Num(); i++) {
        MarkIncomplete(pendingFiles[i].fileName.c_str(), true);
    }
    bufferedFiles.Clear();
    textPosition += textLength;
    textLength = 0;
    textStart = 0;
    tokenizedCmds.Clear();
    execRegions.Clear();
    pendingFiles.Clear();
}

void vxCmdSystemLocal::ExecuteCommandBuffer() {
    vxCmdArgs args;
    int executed = 0;
    // A file met again in a later pass, after a "wait", is a timed script, not a loop.
    if (executeDepth == 0) {
        execRegions.Clear();
    }
    const int64_t outerLinePosition = linePosition;
    const bool outerExecutingLine = executingLine;
    executeDepth++;
    for (FeedPendingFile(); textLength > 0; FeedPendingFile()) {
        if (wait > 0) {
            wait--;
            break;
        }
        int quotes = 0;
        const int length = FindLineEnd(&quotes);
        const int64_t lineStart = textPosition;
        char* line = textBuf + textStart;
        line[length] = '\0';
        if (IsQueuedMarker(line)) {
            args = tokenizedCmds[0].args;
            tokenizedCmds.RemoveIndex(0);
        } else {
            TokenizeLine(line, length, quotes, args);
        }
        // Removed before it runs, so text the command inserts goes in front of the waiting lines.
        ConsumeText(length < textLength ? length + 1 : length);
        if (args.Argc() == 0) {
            continue;
        }
        if (executed == MAX_LINES_PER_EXECUTE) {
            common->Printf(
                "More than %d command lines in one frame, probably a command loop: the rest of the "
                "buffer was dropped\n",
                MAX_LINES_PER_EXECUTE);
            DropBuffer(lineStart);
            break;
        }
        executed++;
        linePosition = lineStart;
        executingLine = true;
        ExecuteTokenizedString(args);
    }
    linePosition = outerLinePosition;
    executingLine = outerExecutingLine;
    executeDepth--;
}

// ---------------------------------------------------------------------------------------------
// Completion

void vxCmdSystemLocal::CommandCompletion(void (*callback)(const char* s)) {
    for (const vxCommandDef* cmd = commands; cmd; cmd = cmd->next) {
        callback(cmd->name);
    }
}

void vxCmdSystemLocal::ArgCompletion(const char* cmdString, void (*callback)(const char* s)) {
    vxCmdArgs args;
    args.TokenizeString(cmdString, false);
    for (const vxCommandDef* cmd = commands; cmd; cmd = cmd->next) {
        if (cmd->argCompletion && vxStr::CompareNoCase(args.Argv(0), cmd->name) == 0) {
            cmd->argCompletion(args, callback);
            return;
        }
    }
}

void vxCmdSystemLocal::ArgCompletion_FolderExtension(const vxCmdArgs& args, void (*callback)(const char* s),
                                                     const char* folder, int stripFolder, ...) {
    vxStr key = args.Argv(0);
    key += " ";
    key += args.Argv(1);
    // The console asks again on every key press; the listing is made once per partial line.
    if (vxStr::CompareNoCase(key.c_str(), completionString.c_str()) != 0) {
        completionString = key;
        completionParms.Clear();

        vxStr path;
        vxStr(args.Argv(1)).ExtractFilePath(path);
        if (stripFolder || path.Length() == 0) {
            vxStr prefixed = folder;
            prefixed.AppendStr(path);
            path = prefixed;
        }
        path.StripTrailing('/');

        AddFolderCompletions(args.Argv(0), path, "/", folder, stripFolder != 0, true);
        va_list extensions;
        va_start(extensions, stripFolder);
        for (const char* extension = va_arg(extensions, const char*); extension;
             extension = va_arg(extensions, const char*)) {
            AddFolderCompletions(args.Argv(0), path, extension, folder, stripFolder != 0, false);
        }
        va_end(extensions);
    }
    for (int i = 0; i < completionParms.Num(); i++) {
        callback(completionParms[i].c_str());
    }
}

void vxCmdSystemLocal::AddFolderCompletions(const char* cmdName, const vxStr& path, const char* extension,
                                            const char* folder, bool stripFolder, bool isFolder) {
    if (!fileSystem) {
        return;
    }
    vxFileList* names = fileSystem->ListFiles(path.c_str(), extension, true, true);
    if (!names) {
        return;
    }
    const char* strip = stripFolder ? folder : "/";
    for (int i = 0; i < names->GetNumFiles(); i++) {
        vxStr name = names->GetFile(i);
        name.StripLeadingString(strip);
        name.StripTrailingString(strip);
        vxStr candidate = cmdName;
        candidate += " ";
        candidate.AppendStr(name);
        if (isFolder) {
            candidate += "/";
        }
        completionParms.Append(candidate);
    }
    fileSystem->FreeFileList(names);
}

void vxCmdSystemLocal::ArgCompletion_DeclName(const vxCmdArgs& args, void (*callback)(const char* s), int type) {
    if (declManager == nullptr || type < 0 || type >= declManager->GetNumDeclTypes()) {
        return;
    }
    const declType_t declType = static_cast<declType_t>(type);
    const int count = declManager->GetNumDecls(declType);
    for (int i = 0; i < count; i++) {
        callback(FormatTempString("%s %s", args.Argv(0), declManager->DeclByIndex(declType, i, false)->GetName()));
    }
}

// ---------------------------------------------------------------------------------------------
// Engine reload

void vxCmdSystemLocal::SetupReloadEngine(const vxCmdArgs& args) {
    BufferCommandText(EXEC_APPEND, "reloadEngine\n");
    postReload = args;
}

void vxCmdSystemLocal::HoldBufferedCommands() {
    heldCommands.SetNum(heldCommands.Num() + 1);
    vxHeldCommands& held = heldCommands[heldCommands.Num() - 1];
    textBuf[textStart + textLength] = '\0';  // the buffer keeps a byte for it
    held.text = textBuf + textStart;
    held.tokenizedCmds = tokenizedCmds;
    for (int i = 0; i < held.tokenizedCmds.Num(); i++) {
        held.tokenizedCmds[i].markerPosition -= textPosition;
    }
    textPosition += textLength;
    textLength = 0;
    textStart = 0;
    tokenizedCmds.Clear();
}

void vxCmdSystemLocal::ReleaseHeldCommands() {
    if (heldCommands.Num() == 0) {
        return;
    }
    const vxHeldCommands& held = heldCommands[heldCommands.Num() - 1];
    const int64_t base = textPosition + textLength;
    if (AppendText(held.text.c_str())) {
        for (int i = 0; i < held.tokenizedCmds.Num(); i++) {
            tokenizedCmds.Append(
                vxTokenizedCmd{held.tokenizedCmds[i].args, base + held.tokenizedCmds[i].markerPosition});
        }
    }
    heldCommands.RemoveIndex(heldCommands.Num() - 1);
}

bool vxCmdSystemLocal::PostReloadEngine() {
    if (postReload.Argc() == 0) {
        return false;
    }
    BufferCommandArgs(EXEC_APPEND, postReload);
    postReload.TokenizeString(nullptr, false);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Built-in commands

void vxCmdSystemLocal::ListByFlags(const vxCmdArgs& args, int flags) const {
    vxStr match;
    for (const char* p = args.Args(1, -1); *p; p++) {
        if (*p != ' ') {
            match.Append(*p);
        }
    }
    vxList<const vxCommandDef*> kept;
    for (const vxCommandDef* cmd = commands; cmd; cmd = cmd->next) {
        if (flags != CMDF_ALL && !(cmd->flags & flags)) {
            continue;
        }
        if (match.Length() > 0 && !vxStr::MatchFilter(match.c_str(), cmd->name, false)) {
            continue;
        }
        kept.Append(cmd);
    }
    kept.Sort(CompareCommandNames);
    for (int i = 0; i < kept.Num(); i++) {
        common->Printf("  %-21s %s\n", kept[i]->name, kept[i]->description);
    }
    common->Printf("%i commands\n", kept.Num());
}

void vxCmdSystemLocal::List_f(const vxCmdArgs& args) { cmdSystemLocal.ListByFlags(args, CMDF_ALL); }
void vxCmdSystemLocal::SystemList_f(const vxCmdArgs& args) { cmdSystemLocal.ListByFlags(args, CMDF_SYSTEM); }
void vxCmdSystemLocal::RendererList_f(const vxCmdArgs& args) { cmdSystemLocal.ListByFlags(args, CMDF_RENDERER); }
void vxCmdSystemLocal::SoundList_f(const vxCmdArgs& args) { cmdSystemLocal.ListByFlags(args, CMDF_SOUND); }
void vxCmdSystemLocal::GameList_f(const vxCmdArgs& args) { cmdSystemLocal.ListByFlags(args, CMDF_GAME); }
void vxCmdSystemLocal::ToolList_f(const vxCmdArgs& args) { cmdSystemLocal.ListByFlags(args, CMDF_TOOL); }

void vxCmdSystemLocal::Exec_f(const vxCmdArgs& args) {
    if (args.Argc() != 2) {
        common->Printf("exec <filename> : execute a script file\n");
        return;
    }
    vxStr filename = args.Argv(1);
    filename.DefaultFileExtension(".cfg");
    cmdSystemLocal.ExecFile(filename.c_str(), args.Argv(1));
}

// The region of this file's text that encloses the line being executed, directly or through
// files it execs, or -1: the file would then run itself for ever. Regions the line lies beyond
// are done.
int vxCmdSystemLocal::EnclosingRegionOf(const char* fileName) {
    if (!executingLine) {
        execRegions.Clear();
        return -1;
    }
    while (execRegions.Num() > 0 && execRegions[execRegions.Num() - 1].end <= linePosition) {
        execRegions.RemoveIndex(execRegions.Num() - 1);
    }
    for (int i = 0; i < execRegions.Num(); i++) {
        if (vxStr::CompareNoCase(execRegions[i].fileName.c_str(), fileName) == 0) {
            return i;
        }
    }
    return -1;
}

// Drops what is left of a region's text, and of every file it execs; what was buffered behind
// the region stays.
void vxCmdSystemLocal::DropRegion(int region) {
    const vxExecRegion& dropped = execRegions[region];
    while (pendingFiles.Num() > 0) {
        const vxPendingFile& file = pendingFiles[pendingFiles.Num() - 1];
        const bool inside = file.resumeAt < dropped.end;
        const bool itsOwn =
            file.resumeAt == dropped.end && vxStr::CompareNoCase(file.fileName.c_str(), dropped.fileName.c_str()) == 0;
        if (!inside && !itsOwn) {
            break;
        }
        pendingFiles.RemoveIndex(pendingFiles.Num() - 1);
        if (itsOwn) {
            break;
        }
    }
    const int64_t left = dropped.end - textPosition;
    ConsumeText(static_cast<int>(left < textLength ? left : textLength));
    execRegions.SetNum(region);
}

void vxCmdSystemLocal::ExecFile(const char* fileName, const char* nameAsGiven) {
    const int region = EnclosingRegionOf(fileName);
    if (region >= 0) {
        common->Printf("exec %s: the file runs itself again, probably a command loop: the rest of it was dropped\n",
                       nameAsGiven);
        DropRegion(region);
        return;
    }
    void* buffer = nullptr;
    const int length = fileSystem ? fileSystem->ReadFile(fileName, &buffer, nullptr) : -1;
    if (length < 0 || !buffer) {
        common->Printf("couldn't exec %s\n", nameAsGiven);
        MarkIncomplete(fileName, false);
        return;
    }
    common->Printf("execing %s\n", nameAsGiven);
    const int64_t end = textPosition;
    // The buffer's limit is per insertion: a longer file runs in pieces.
    vxPendingFile file{vxStr(fileName), vxStr(nameAsGiven), vxStr(static_cast<const char*>(buffer)), 0, end};
    fileSystem->FreeFile(buffer);
    MarkIncomplete(fileName, false);
    const bool inserted = InsertNextPiece(file);
    if (inserted && executingLine) {
        execRegions.Append(vxExecRegion{vxStr(fileName), end});
    }
    if (inserted && file.offset < file.text.Length()) {
        pendingFiles.Append(file);
    }
}

// Inserts the next piece of a file, as much of it as the buffer takes, cut after a line.
bool vxCmdSystemLocal::InsertNextPiece(vxPendingFile& file) {
    const char* text = file.text.c_str();
    const int room = MAX_CMD_BUFFER - textLength - 1;
    while (file.offset < file.text.Length()) {
        const int left = file.text.Length() - file.offset;
        int count = left;
        if (left > room && room > 0) {
            count = room;
            while (count > 0 && text[file.offset + count - 1] != '\n' && text[file.offset + count - 1] != '\r') {
                count--;
            }
        }
        if (count == 0) {
            // A line longer than the buffer's room never runs; cutting it would run another command.
            common->Warning("exec %s: a line too long for the command buffer was skipped", file.fileName.c_str());
            MarkIncomplete(file.fileName.c_str(), true);
            const char* lineEnd = strpbrk(text + file.offset + room, "\r\n");
            file.offset = lineEnd ? static_cast<int>(lineEnd - text) + 1 : file.text.Length();
            continue;
        }
        const vxStr piece = file.text.Mid(file.offset, count);
        if (!InsertText(piece.c_str(), file.nameAsGiven.c_str())) {
            MarkIncomplete(file.fileName.c_str(), true);
            file.offset = file.text.Length();
            return false;
        }
        file.offset += count;
        bufferedFiles.Append(vxExecRegion{file.fileName, file.resumeAt});
        return true;
    }
    return false;
}

// The innermost file run in pieces gets its next piece once the buffer is back at the text
// that followed it.
void vxCmdSystemLocal::FeedPendingFile() {
    while (pendingFiles.Num() > 0) {
        vxPendingFile& file = pendingFiles[pendingFiles.Num() - 1];
        if (textPosition != file.resumeAt) {
            return;
        }
        const bool inserted = InsertNextPiece(file);
        if (!inserted || file.offset >= file.text.Length()) {
            pendingFiles.RemoveIndex(pendingFiles.Num() - 1);
        }
        if (inserted) {
            return;
        }
    }
}

void vxCmdSystemLocal::MarkIncomplete(const char* fileName, bool incomplete) {
    for (int i = 0; i < incompleteFiles.Num(); i++) {
        if (vxStr::CompareNoCase(incompleteFiles[i].c_str(), fileName) == 0) {
            if (!incomplete) {
                incompleteFiles.RemoveIndex(i);
            }
            return;
        }
    }
    if (incomplete) {
        incompleteFiles.Append(vxStr(fileName));
    }
}

bool vxCmdSystemLocal::ExecLeftTextUnrun(const char* fileName) const {
    for (int i = 0; i < incompleteFiles.Num(); i++) {
        if (vxStr::CompareNoCase(incompleteFiles[i].c_str(), fileName) == 0) {
            return true;
        }
    }
    return false;
}

void vxCmdSystemLocal::ExecCompletion(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystemLocal.ArgCompletion_FolderExtension(args, callback, "/", true, ".cfg", nullptr);
}

void vxCmdSystemLocal::Vstr_f(const vxCmdArgs& args) {
    if (args.Argc() != 2) {
        common->Printf("vstr <variablename> : execute a variable command\n");
        return;
    }
    const char* value = cvarSystem ? cvarSystem->GetCVarString(args.Argv(1)) : nullptr;
    vxStr text = value ? value : "";
    text += "\n";
    cmdSystemLocal.AppendText(text.c_str());
}

void vxCmdSystemLocal::Echo_f(const vxCmdArgs& args) {
    // One print, so a time-stamped console shows one stamp for the line.
    vxStr text;
    for (int i = 1; i < args.Argc(); i++) {
        text += args.Argv(i);
        text += " ";
    }
    text += "\n";
    common->Printf("%s", text.c_str());
}

void vxCmdSystemLocal::Parse_f(const vxCmdArgs& args) {
    for (int i = 0; i < args.Argc(); i++) {
        common->Printf("%i: %s\n", i, args.Argv(i));
    }
}

// A negative count would stop the buffer for good, so it counts as no wait at all.
void vxCmdSystemLocal::Wait_f(const vxCmdArgs& args) {
    if (args.Argc() != 2) {
        cmdSystemLocal.wait = 1;
        return;
    }
    const long frames = strtol(args.Argv(1), nullptr, 10);
    if (frames <= 0) {
        cmdSystemLocal.wait = 0;
    } else {
        cmdSystemLocal.wait = frames > INT_MAX ? INT_MAX : static_cast<int>(frames);
    }
}
