// The common object: its state and console variables, the engine's start-up in its fixed
// order, the game half's start-up (also run by "reloadEngine"), the configuration write,
// the language dictionary and the common console commands.
#include "framework/CommonLocal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lib/Dict.h"
#include "core/lib/Heap.h"
#include "core/lib/Str.h"
#include "core/math/Vector.h"
#include "core/simd/Simd.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Console.h"
#include "framework/EventLoop.h"
#include "framework/Input.h"
#include "framework/KeyInput.h"
#include "framework/LocalizationTools.h"
#include "framework/MemoryReport.h"
#include "framework/System.h"
#include "framework/Threads.h"
#include "framework/UsercmdGen.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "game/Game.h"
#include "renderer/Image.h"
#include "renderer/ModelManager.h"
#include "renderer/RenderSystem.h"
#include "session/AsyncNetwork.h"
#include "session/Session.h"
#include "sound/SoundSystem.h"
#include "tools/ToolCommands.h"
#include "tools/convert/ConvertCommands.h"
#include "ui/UserInterface.h"

// Init brings the process up once: platform, library pointers, command line, console variables and
// commands, then InitGame, and last the asynchronous timer. InitGame builds the half that can be
// torn down and built again, so ReloadEngine pairs it with ShutdownGame and leaves the rest of
// Init alone. Settings reach the subsystems in layers, where a later layer wins: the machine
// preset, the configuration files, then the command line. The language dictionary has to be loaded
// before the first loading message, since those texts are looked up in it. The console handlers
// are thin static functions that call the same methods on commonLocal as the start-up does.
static char versionText[256];

// Joins the engine version, a dot and the number 1305, then "amigaos4-ppc" and the compiler's date
// and time. Those two are fixed when this source is compiled, so rebuilding only other sources
// leaves them unchanged. The result lives in the static buffer, and a text over 255 characters is
// cut to fit.
static const char* BuildVersionString() {
    snprintf(versionText, sizeof(versionText), "%s %s.%d%s %s-%s %s %s", "RavavIvoz", ENGINE_VERSION, 1305, "",
             "amigaos4", "ppc", __DATE__, __TIME__);
    return versionText;
}

// Filled during static initialisation and kept above the console variables on purpose: objects in
// one source are constructed from top to bottom, and si_version further down takes this pointer as
// its default. Placed below it, si_version would be given a null pointer.
const char* versionString = BuildVersionString();

// Atomic because the timer thread advances it while other threads read it.
std::atomic<int> com_ticNumber{0};
int frameTime = 0;
int frameNumber = 0;
int editorFlags = 0;
bool toolActive = false;

// Offers 0 to 2, the same range com_timestampPrints is limited to; change both together.
static void ArgCompletion_TimestampPrints(const vxCmdArgs& args, void (*callback)(const char* s)) {
    ArgCompletion_Integer(args, callback, 0, 2);
}

static const int COM_VAR = CVF_SYSTEM;

// SetMachineSpec treats a value outside 1 to 3 as level 0, so the undetected -1 gives the low
// quality preset.
vxCVar com_machineSpec("com_machineSpec", "-1", COM_VAR | CVF_INTEGER | CVF_ARCHIVE,
                       "hardware classification, -1 = not detected, 0 = low quality, 1 = medium quality, "
                       "2 = high quality, 3 = ultra quality");
vxCVar com_timestampPrints("com_timestampPrints", "0", COM_VAR, "print time with each console print, 1 = msec, 2 = sec",
                           0, 2, ArgCompletion_TimestampPrints);
vxCVar com_enableDebuggerServer("com_enableDebuggerServer", "0", COM_VAR | CVF_BOOL,
                                "toggle debugger server and try to connect to com_dbgClientAdr");
// The "error", "crash" and "freeze" commands refuse to run while this is off. WriteConfiguration
// switches it off around its write and then restores it.
vxCVar com_developer("developer", "0", COM_VAR | CVF_BOOL | CVF_NOCHEAT, "developer mode");
vxCVar com_forceGenericSIMD("com_forceGenericSIMD", "0", COM_VAR | CVF_BOOL | CVF_NOCHEAT,
                            "force generic platform independent SIMD");
vxCVar com_speeds("com_speeds", "0", COM_VAR | CVF_BOOL | CVF_NOCHEAT, "show engine timings");
static vxCVar com_product_lang_ext("com_product_lang_ext", "1", COM_VAR | CVF_INTEGER | CVF_ARCHIVE,
                                   "Extension to use when creating language files.");
vxCVar com_skipRenderer("com_skipRenderer", "0", COM_VAR | CVF_BOOL, "skip the renderer completely");
vxCVar com_asyncInput("com_asyncInput", "0", COM_VAR | CVF_BOOL, "sample input from the async thread");
vxCVar com_asyncSound("com_asyncSound", "2", COM_VAR | CVF_INTEGER,
                      "0: mix sound inline, 1 or 3: async update every 16ms 2: async update about every 100ms "
                      "(original behavior)",
                      0, 3);
vxCVar com_preciseTic("com_preciseTic", "1", COM_VAR | CVF_BOOL, "run one game tick every async thread update");
vxCVar com_timescale("timescale", "1", COM_VAR | CVF_FLOAT, "scales the time", 0.1f, 10.0f);
static vxCVar si_version("si_version", versionString, COM_VAR | CVF_SERVERINFO | CVF_READONLY, "engine version");
// The machine presets set this to 1 at all four quality levels, so the default 0 holds only until
// SetMachineSpec has run or a stored value is loaded.
static vxCVar com_purgeAll("com_purgeAll", "0", COM_VAR | CVF_BOOL | CVF_ARCHIVE,
                           "purge everything between level loads");
static vxCVar com_memoryMarker("com_memoryMarker", "-1", COM_VAR | CVF_INTEGER | CVF_INIT,
                               "used as a marker for memory stats");
static vxCVar com_allowConsole("com_allowConsole", "0", COM_VAR | CVF_BOOL | CVF_NOCHEAT,
                               "allow toggling console with the tilde key");
vxCVar com_showFPS("com_showFPS", "0", COM_VAR | CVF_BOOL | CVF_NOCHEAT | CVF_ARCHIVE,
                   "show frames rendered per second");
vxCVar com_showMemoryUsage("com_showMemoryUsage", "0", COM_VAR | CVF_BOOL | CVF_NOCHEAT,
                           "show total and per frame memory usage");
vxCVar com_showAsyncStats("com_showAsyncStats", "0", COM_VAR | CVF_BOOL | CVF_NOCHEAT, "show async network stats");
vxCVar com_showSoundDecoders("com_showSoundDecoders", "0", COM_VAR | CVF_BOOL | CVF_NOCHEAT, "show sound decoders");
static vxCVar com_makingBuild("com_makingBuild", "0", COM_VAR | CVF_BOOL, "1 when making a build");
static vxCVar com_updateLoadSize("com_updateLoadSize", "0", COM_VAR | CVF_BOOL | CVF_NOCHEAT,
                                 "update the load size after loading a map");
static vxCVar com_dbgClientAdr("com_dbgClientAdr", "localhost", COM_VAR | CVF_ARCHIVE, "debuggerApp client address");
static vxCVar com_dbgServerAdr("com_dbgServerAdr", "localhost", COM_VAR | CVF_ARCHIVE, "debugger server address");

vxCommonLocal commonLocal;
vxCommon* common = &commonLocal;

vxCommonLocal::vxCommonLocal()
    : initialized(false),
      refreshOnPrint(false),
      errorState(ERP_NONE),
      shuttingDown(false),
      redirectBuffer(nullptr),
      redirectBufferSize(0),
      redirectFlush(nullptr),
      asyncTimer(false),
      lastTicMsec(0),
      lastErrorTime(0),
      errorCount(0),
      lastSpeedsTime(0),
      commandLineLineCount(0) {
    errorMessage[0] = '\0';
    warningList.SetGranularity(16);
    errorList.SetGranularity(16);
}

vxCommonLocal::~vxCommonLocal() {
    languageDict.Clear();
    warningList.Clear();
    errorList.Clear();
    warningCaption.Clear();
}

// The arguments are scanned for a usage word before anything is started, so that exit has nothing
// to shut down. Everything up to the loaded console history runs inside the try block, because
// there is no frame yet to catch a vxException: a recoverable error during start-up therefore ends
// in Sys_Error.
void vxCommonLocal::Init(int argc, const char* const* argv) {
    for (int i = 0; i < argc; i++) {
        if (IsUsageWord(argv[i])) {
            // The usage asked for is the run's whole work, done.
            PrintUsage();
            Sys_Exit(0);
        }
    }
    Sys_StartSDL();
    Sys_InitThreads();
    try {
        // The core library reaches the engine only through these pointers, so they are set before
        // vxLib::Init and before anything in it can print or read a variable.
        vxLib::common = common;
        vxLib::sys = sys;
        vxLib::fileSystem = fileSystem;
        vxLib::cvarSystem = cvarSystem;
        vxLib::Init();

        ClearWarnings(ENGINE_VERSION " initialization");
        // Has to come before the StartupVariable calls, which apply the "set" lines collected
        // here.
        ParseCommandLine(argc, argv);

        cmdSystem->Init();
        cvarSystem->Init();
        // Applied ahead of the full pass below, so the value from the command line already holds
        // while the static variables are registered and the console starts.
        StartupVariable("win_outputDebugString", false);
        vxCVar::RegisterStaticVars();

        vxKeyTable::Init();
        console->Init();
        Sys_Init();
        // The full pass waits until the static variables are registered, and comes before
        // net_serverDedicated and com_forceGenericSIMD are read below. Moved further down, it
        // would leave those two at their defaults whatever the command line says.
        StartupVariable(nullptr, false);

        Sys_InitMultithreadFlag();
        // Only a process that is not a dedicated server gives way to a running instance; servers
        // may run side by side or next to a game.
        if (cvarSystem->GetCVarInteger("net_serverDedicated") == 0 && Sys_OtherInstanceRunning()) {
            Sys_Quit();
        }

        Sys_PreSIMDInitHook();
        vxSIMD::InitProcessor("vorn", com_forceGenericSIMD.GetBool());
        // The value has just been used, so a modified flag seen later means a change made after
        // this point.
        com_forceGenericSIMD.ClearModified();

        // Comes before InitGame, which runs the configuration files: they may use these commands,
        // and InitGame itself queues "reloadLanguage".
        AddCommands();
        InitGame();

        // The menu opens only when the command line brought no start-up command of its own, such
        // as one that loads a map.
        if (!AddStartupCommands()) {
            session->StartMenu(true);
        }

        PrintWarnings();
        console->ClearNotifyLines();
        ClearCommandLine();
        console->LoadHistory();
    } catch (vxException&) {
        Sys_Error("Error during initialization");
    }
    // Until this is set, ReloadEngine and WriteConfiguration return at once, so a start-up that
    // fails halfway cannot overwrite the user's configuration through the automatic write.
    initialized = true;

    // Started last, so that no tic arrives while the subsystems it may touch are still being
    // built. At 16 ms a tic this gives 62.5 tics a second.
    asyncTimer = Sys_StartAsyncTimer(USERCMD_MSEC, AsyncTimerCallback);
    if (!asyncTimer) {
        Sys_Error("Error while starting the async timer: %s", Sys_PlatformError());
    }
}

// Draws nothing when the text is missing or empty, so a start without language files goes on
// without messages. Needs the renderer and the dictionary to be up.
void vxCommonLocal::LoadingMessage(const char* key) {
    const char* text = languageDict.GetString(key);
    if (text && text[0]) {
        PrintLoadingMessage(text);
    }
}

// Run by Init and again by each ReloadEngine, so whatever is added here must be undone by
// ShutdownGame.
void vxCommonLocal::InitGame() {
    fileSystem->Init();
    declManager->Init();
    CheckToolMode();

    // A missing "config.spec" marks the first start on this machine.
    bool firstStart = false;
    vxFile* spec = fileSystem->OpenExplicitFileRead(fileSystem->RelativePathToOSPath("config.spec", "fs_configpath"));
    if (spec) {
        fileSystem->CloseFile(spec);
    } else {
        firstStart = true;
        // Only the file's presence counts, so it is written empty.
        fileSystem->WriteFile("config.spec", "", 0, "fs_configpath");
        // Detects and applies the preset before the renderer starts, so the renderer already sees
        // it. With 768 MB of memory, for example, CheckMachineSpec picks level 2, and
        // SetMachineSpec then sets r_mode to 4 and image_anisotropy to 8.
        CheckMachineSpec();
        SetMachineSpec();
    }

    renderSystem->Init();
    InitLanguageDict();

    LoadingMessage("#str_04344");
    console->LoadGraphics();
    eventLoop->Init();
    LoadingMessage("#str_04345");

    // The files are queued and run in this order, so a later one overrides an earlier one:
    // defaults first, then the user's saved settings, then autoexec.cfg. Safe mode leaves out only
    // the saved settings.
    cmdSystem->BufferCommandText(EXEC_APPEND, "exec editor.cfg\n");
    cmdSystem->BufferCommandText(EXEC_APPEND, "exec default.cfg\n");
    if (!TakeSafeModeLine()) {
        cmdSystem->BufferCommandText(EXEC_APPEND, "exec vorn3.cfg\n");
    }
    cmdSystem->BufferCommandText(EXEC_APPEND, "exec autoexec.cfg\n");
    // Queued last because the files before it may have changed sys_lang; the dictionary loaded
    // above used the value from before they ran.
    cmdSystem->BufferCommandText(EXEC_APPEND, "reloadLanguage\n");
    cmdSystem->ExecuteCommandBuffer();
    // Must follow the execution directly: it asks whether part of vorn3.cfg was left unrun, and if
    // so blocks the automatic write, which would otherwise replace the file with an incomplete set
    // of values.
    CheckUserConfigurationLoaded();

    // The command line's "set" values win over the configuration files.
    StartupVariable(nullptr, false);
    // Values just read from the files are not changes by the user. Without this, the next
    // WriteConfiguration would rewrite the file although nothing had changed.
    cvarSystem->ClearModifiedFlags(CVF_ARCHIVE);

    usercmdGen->Init();
    LoadingMessage("#str_04346");
    // A dedicated server plays no sound: set before the sound system opens a device, whose
    // mixer would otherwise run for ever.
    if (cvarSystem->GetCVarInteger("net_serverDedicated") == 1) {
        cvarSystem->SetCVarBool("s_noSound", true);
    }
    soundSystem->Init();
    LoadingMessage("#str_04347");
    vxAsyncNetworkInit();

    // Only the value 1 takes the server branch. Any other value goes on to the renderer, even
    // though a non-zero one has skipped the instance check in Init.
    if (cvarSystem->GetCVarInteger("net_serverDedicated") == 1) {
        // A dedicated server without its port has nobody to serve.
        vxStr failure;
        if (!vxAsyncNetwork::server.InitPort(&failure)) {
            FatalError("%s", failure.c_str());
        }
    } else {
        LoadingMessage("#str_04348");
        if (!com_skipRenderer.GetBool()) {
            renderSystem->InitOpenGL();
            LoadingMessage("#str_04343");
        }
    }

    LoadingMessage("#str_04349");
    userInterfaceManager->Init();
    LoadingMessage("#str_04350");
    if (game) {
        game->InitGame();
        LoadingMessage("#str_04351");
    }
    session->Init();

    if (firstStart) {
        // Repeated because the configuration files run in between may have overwritten values of
        // the first preset.
        CheckMachineSpec();
        SetMachineSpec();
        // The preset of step 3 changed archived variables before the configuration files ran,
        // and that change was cleared with the files' own; without this it would never be
        // written, and the next start, finding "config.spec", would not detect it again.
        cvarSystem->SetModifiedFlags(CVF_ARCHIVE);
        cvarSystem->SetCVarInteger("s_numberOfSpeakers", 2);
        // The sound system is already running with the earlier speaker count, so it is restarted
        // to take up the new one.
        cmdSystem->BufferCommandText(EXEC_NOW, "s_restart\n");
        cmdSystem->ExecuteCommandBuffer();
    }
}

// Draws one complete frame by itself, so it must not be called between another BeginFrame and
// EndFrame.
void vxCommonLocal::PrintLoadingMessage(const char* msg) {
    if (!msg || !msg[0]) {
        return;
    }
    renderSystem->BeginFrame(renderSystem->GetScreenWidth(), renderSystem->GetScreenHeight());
    renderSystem->DrawStretchPic(0, 0, 640, 480, 0, 0, 1, 1, declManager->FindMaterial("splashScreen"));
    const int length = static_cast<int>(strlen(msg));
    // Centres the text on the 640 wide screen, counting 8 units a character: 20 characters start
    // at (80 - 20) * 4 = 240 and end at 400. The length is in bytes, and a text over 80 of them
    // starts left of the screen.
    renderSystem->DrawSmallString((80 - length) * 4, 410, msg, vxVec4(0.0f, 0.81f, 0.94f, 1.0f), true,
                                  declManager->FindMaterial("textures/bigchars"));
    renderSystem->EndFrame(nullptr, nullptr);
}

// With menu set, the restart hooks are skipped and the main menu opens afterwards, unless
// PostReloadEngine reports that it has taken over. The held commands are released only after
// InitGame, whose own ExecuteCommandBuffer would otherwise run them among the configuration files.
void vxCommonLocal::ReloadEngine(bool menu) {
    if (!initialized) {
        return;
    }
    Printf("============= ReloadEngine start =============\n");
    if (!menu) {
        Sys_EngineRestartHook();
    }
    ShutdownGame(true);
    // The commands queued behind the reload run in the reloaded engine, after its
    // configuration files.
    cmdSystem->HoldBufferedCommands();
    InitGame();
    cmdSystem->ReleaseHeldCommands();
    if (!menu && cvarSystem->GetCVarInteger("net_serverDedicated") == 0) {
        Sys_EngineRestartHook();
    }
    Printf("============= ReloadEngine end ===============\n");
    if (!cmdSystem->PostReloadEngine() && menu) {
        session->StartMenu(false);
    }
}

void vxCommonLocal::InitTool(int toolFlag, const vxDict* dict) {
    (void)toolFlag;
    (void)dict;
}

// Keeps the files under "strings/" whose name begins with the language.
static void FilterLanguageFiles(const vxFileList* files, const char* language, vxList<vxStr>& kept) {
    kept.Clear();
    const int languageLength = static_cast<int>(strlen(language));
    for (int i = 0; i < files->GetNumFiles(); i++) {
        const char* name = files->GetFile(i);
        // The 8 skips "strings/", and the length test keeps name + 8 inside the text. For the
        // language "english", "strings/english01.lang" is compared from "english01.lang" over 7
        // characters and kept, so one language can be spread over several files.
        if (strlen(name) > 8 && vxStr::CompareNoCaseN(name + 8, language, languageLength) == 0) {
            kept.Append(vxStr(name));
        }
    }
}

// Also serves "reloadLanguage", hence the clearing first. The kept files are loaded one after
// another into the same dictionary.
void vxCommonLocal::InitLanguageDict() {
    languageDict.Clear();
    vxFileList* files = fileSystem->ListFilesTree("strings", ".lang", true);
    StartupVariable("sys_lang", false);
    vxList<vxStr> kept;
    FilterLanguageFiles(files, cvarSystem->GetCVarString("sys_lang"), kept);
    if (kept.Num() == 0) {
        // No file fits the chosen language, so it falls back to the variable's default. EXEC_NOW
        // matters: the next line reads sys_lang again and needs the reset done. If that finds
        // nothing either, the dictionary stays empty.
        cmdSystem->BufferCommandText(EXEC_NOW, "reset sys_lang");
        FilterLanguageFiles(files, cvarSystem->GetCVarString("sys_lang"), kept);
    }
    for (int i = 0; i < kept.Num(); i++) {
        languageDict.Load(kept[i].c_str(), false);
    }
    fileSystem->FreeFileList(files);
    Sys_AfterLanguageLoad();
}

const char* vxCommonLocal::KeysFromBinding(const char* bind) { return vxKeyTable::KeysFromBinding(bind); }

const char* vxCommonLocal::BindingFromKey(const char* key) { return vxKeyTable::BindingFromKey(key); }

int vxCommonLocal::ButtonState(int key) { return usercmdGen->ButtonState(key); }

int vxCommonLocal::KeyState(int key) { return usercmdGen->KeyState(key); }

// The handlers of the common commands.
class vxCommonCommands {
public:
    // With any argument it tests FatalError, which ends the process; without one it tests Error,
    // which unwinds to the frame loop. Neither call returns.
    static void Error_f(const vxCmdArgs& args) {
        if (!com_developer.GetBool()) {
            commonLocal.Printf("error may only be used in developer mode\n");
            return;
        }
        if (args.Argc() > 1) {
            commonLocal.FatalError("Testing fatal error");
        }
        commonLocal.Error("Testing drop error");
    }

    static void Crash_f(const vxCmdArgs&) {
        if (!com_developer.GetBool()) {
            commonLocal.Printf("crash may only be used in developer mode\n");
            return;
        }
        // Ends the process without running destructors or exit handlers, so nothing is shut down
        // or saved on the way.
        abort();
    }

    static void Freeze_f(const vxCmdArgs& args) {
        if (args.Argc() != 2) {
            commonLocal.Printf("freeze <seconds>\n");
            return;
        }
        if (!com_developer.GetBool()) {
            commonLocal.Printf("freeze may only be used in developer mode\n");
            return;
        }
        const float seconds = static_cast<float>(atof(args.Argv(1)));
        const int start = eventLoop->Milliseconds();
        // Spins on purpose without running frames, so the calling thread is blocked throughout.
        // Text that is not a number counts as 0, which ends once the clock has moved on by a
        // millisecond; a negative number ends at once.
        while ((eventLoop->Milliseconds() - start) * 0.001f <= seconds) {
        }
    }

    static void Quit_f(const vxCmdArgs&) { commonLocal.Quit(); }

    static void WriteConfig_f(const vxCmdArgs& args) {
        if (args.Argc() != 2) {
            commonLocal.Printf("Usage: writeconfig <filename>\n");
            return;
        }
        vxStr filename = args.Argv(1);
        // Checked before the extension is added and before anything is written, so a rejected name
        // leaves the disk untouched.
        if (!vxStr::IsPlainRelativePath(filename.c_str())) {
            commonLocal.Printf("writeConfig: '%s' must be a relative path without '..' or ':'\n", filename.c_str());
            return;
        }
        filename.DefaultFileExtension(".cfg");
        commonLocal.Printf("Writing %s.\n", filename.c_str());
        // Goes straight to the writer, past the tests in WriteConfiguration: it writes even when
        // nothing was modified, during journal playback, or after vorn3.cfg ran only in part.
        commonLocal.WriteConfigToFile(filename.c_str());
    }

    static void ReloadEngine_f(const vxCmdArgs& args) {
        // Only the word "menu", in upper or lower case, selects the menu form; another argument is
        // ignored.
        commonLocal.ReloadEngine(args.Argc() > 1 && vxStr::CompareNoCase(args.Argv(1), "menu") == 0);
    }

    // Only detects and stores com_machineSpec. The quality settings stay as they are until
    // "execMachineSpec" applies the matching preset.
    static void SetMachineSpec_f(const vxCmdArgs&) { commonLocal.CheckMachineSpec(); }

    static void ExecMachineSpec_f(const vxCmdArgs&) { commonLocal.SetMachineSpec(); }

    // The renderer and the sound system first fill in their parts of the report; the table below
    // copies those numbers, so it has to be built after both calls.
    static void PrintMemInfo_f(const vxCmdArgs&) {
        memoryReport_t report;
        report.mapName = session->GetCurrentMapName();
        renderSystem->PrintMemInfo(&report);
        soundSystem->PrintMemInfo(&report);
        const struct {
            const char* format;
            int bytes;
        } lines[] = {
            {" Used image memory: %s bytes\n", report.imageBytes},
            {" Used model memory: %s bytes\n", report.modelBytes},
            {" Used sound memory: %s bytes\n", report.soundBytes},
        };
        for (const auto& line : lines) {
            // The total builds up in the report itself, so it is complete only after the loop,
            // where the console line and the file line both use it.
            report.assetTotal += line.bytes;
            commonLocal.Printf(line.format, vxStr::FormatNumber(line.bytes).c_str());
        }
        commonLocal.Printf(" Used asset memory: %s bytes\n", vxStr::FormatNumber(report.assetTotal).c_str());

        // Appends one line per call, so the figures of several maps collect in one file. If it
        // cannot be opened, the console output above is still complete.
        vxFile* f = fileSystem->OpenFileAppend("maps/printmeminfo.txt", false, "fs_basepath");
        if (!f) {
            return;
        }
        f->Printf("total(%s ) image(%s ) model(%s ) sound(%s ): %s\n", vxStr::FormatNumber(report.assetTotal).c_str(),
                  vxStr::FormatNumber(report.imageBytes).c_str(), vxStr::FormatNumber(report.modelBytes).c_str(),
                  vxStr::FormatNumber(report.soundBytes).c_str(), report.mapName.c_str());
        fileSystem->CloseFile(f);
    }

    static void StartBuild_f(const vxCmdArgs&) { imageManager->StartBuild(); }

    static void FinishBuild_f(const vxCmdArgs& args) {
        // The game module may be absent, and the images are finished without its precaching then.
        // Any argument at all passes true to FinishBuild.
        if (game) {
            game->PrecacheDictMedia(nullptr);
        }
        imageManager->FinishBuild(args.Argc() > 1);
    }

    static void ReloadLanguage_f(const vxCmdArgs&) { commonLocal.InitLanguageDict(); }
};

// Called once from Init; ReloadEngine does not repeat it.
void vxCommonLocal::AddCommands() {
    cmdSystem->AddCommand("error", vxCommonCommands::Error_f, CMDF_SYSTEM | CMDF_CHEAT, "causes an error");
    cmdSystem->AddCommand("crash", vxCommonCommands::Crash_f, CMDF_SYSTEM | CMDF_CHEAT, "causes a crash");
    cmdSystem->AddCommand("freeze", vxCommonCommands::Freeze_f, CMDF_SYSTEM | CMDF_CHEAT,
                          "freezes the game for a number of seconds");
    cmdSystem->AddCommand("quit", vxCommonCommands::Quit_f, CMDF_SYSTEM, "quits the game");
    cmdSystem->AddCommand("exit", vxCommonCommands::Quit_f, CMDF_SYSTEM, "exits the game");
    cmdSystem->AddCommand("writeConfig", vxCommonCommands::WriteConfig_f, CMDF_SYSTEM, "writes a config file");
    cmdSystem->AddCommand("reloadEngine", vxCommonCommands::ReloadEngine_f, CMDF_SYSTEM,
                          "reloads the engine down to including the file system");
    cmdSystem->AddCommand("setMachineSpec", vxCommonCommands::SetMachineSpec_f, CMDF_SYSTEM,
                          "detects system capabilities and sets com_machineSpec to appropriate value");
    cmdSystem->AddCommand("execMachineSpec", vxCommonCommands::ExecMachineSpec_f, CMDF_SYSTEM,
                          "execs the appropriate config files and sets cvars based on com_machineSpec");
    cmdSystem->AddCommand("dmap", DmapCommand, CMDF_TOOL, "compiles a map", ArgCompletion_MapFile);
    cmdSystem->AddCommand("renderbump", RenderBumpCommand, CMDF_TOOL, "renders a bump map", ArgCompletion_ModelName);
    cmdSystem->AddCommand("renderbumpFlat", RenderBumpFlatCommand, CMDF_TOOL, "renders a flat bump map",
                          ArgCompletion_ModelName);
    cmdSystem->AddCommand("runSingleAAS", RunSingleAASCommand, CMDF_GAME,
                          "compiles an AAS file of single type for a map for multiplayer-game", ArgCompletion_MapFile);
    cmdSystem->AddCommand("runAAS", RunAASCommand, CMDF_TOOL, "compiles an AAS file for a map", ArgCompletion_MapFile);
    cmdSystem->AddCommand("runAASDir", RunAASDirCommand, CMDF_TOOL, "compiles AAS files for all maps in a folder",
                          ArgCompletion_MapFile);
    cmdSystem->AddCommand("runReach", RunReachCommand, CMDF_TOOL, "calculates reachability for an AAS file",
                          ArgCompletion_MapFile);
    cmdSystem->AddCommand("roq", RoqCommand, CMDF_TOOL, "encodes a roq file");
    // From here to RegisterMd5ConvertDefCommands, each converter registers its own commands, so a
    // new one adds a call here and not its single commands.
    RegisterModelImporters();
    RegisterMd5V6ConvertCommands();
    RegisterPskConvertCommands();
    RegisterIqmConvertCommands();
    RegisterSmdConvertCommands();
    RegisterGltfConvertCommands();
    RegisterMd5ConvertDefCommands();
    cmdSystem->AddCommand("printMemInfo", vxCommonCommands::PrintMemInfo_f, CMDF_SYSTEM,
                          "prints memory debugging data");
    cmdSystem->AddCommand("memoryDump", Mem_Dump_f, CMDF_SYSTEM | CMDF_CHEAT, "creates a memory dump");
    cmdSystem->AddCommand("memoryDumpCompressed", Mem_DumpCompressed_f, CMDF_SYSTEM | CMDF_CHEAT,
                          "creates a compressed memory dump");
    cmdSystem->AddCommand("showStringMemory", vxStr::ShowMemoryUsage, CMDF_SYSTEM, "shows memory used by strings");
    cmdSystem->AddCommand("showDictMemory", vxDict::ShowMemoryUsage, CMDF_SYSTEM, "shows memory used by dictionaries");
    cmdSystem->AddCommand("listDictKeys", vxDict::ListKeys, CMDF_SYSTEM | CMDF_CHEAT,
                          "lists all keys used by dictionaries");
    cmdSystem->AddCommand("listDictValues", vxDict::ListValues, CMDF_SYSTEM | CMDF_CHEAT,
                          "lists all values used by dictionaries");
    cmdSystem->AddCommand("testSIMD", vxSIMD::TestCommand, CMDF_SYSTEM | CMDF_CHEAT, "test SIMD code");
    cmdSystem->AddCommand("localizeGuis", LocalizeGuis_f, CMDF_SYSTEM | CMDF_CHEAT, "localize guis");
    cmdSystem->AddCommand("localizeMaps", LocalizeMaps_f, CMDF_SYSTEM | CMDF_CHEAT, "localize maps");
    cmdSystem->AddCommand("reloadLanguage", vxCommonCommands::ReloadLanguage_f, CMDF_SYSTEM, "reload language dict");
    cmdSystem->AddCommand("localizeGuiParmsTest", LocalizeGuiParmsTest_f, CMDF_SYSTEM,
                          "Create test files that show gui parms localized and ignored.");
    cmdSystem->AddCommand("localizeMapsTest", LocalizeMapsTest_f, CMDF_SYSTEM,
                          "Create test files that shows which strings will be localized.");
    cmdSystem->AddCommand("startBuild", vxCommonCommands::StartBuild_f, CMDF_SYSTEM | CMDF_CHEAT,
                          "prepares to make a build");
    cmdSystem->AddCommand("finishBuild", vxCommonCommands::FinishBuild_f, CMDF_SYSTEM | CMDF_CHEAT,
                          "finishes the build process");
}
