// The system layer's small services over SDL2 and the C library: clock, processor, paths,
// host files and folders, terminal printing, the exit path with its program hand-over, and
// the start-up and shut-down hooks.
#include "framework/System.h"

#include <SDL.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Sys.h"
#include "framework/Threads.h"

char executablePath[1024];
bool sdlVideoAvailable = false;

static vxCVar com_pid("com_pid", "0", CVF_INTEGER | CVF_SYSTEM | CVF_INIT, "process id");

// The program Sys_Exit hands over to, with its one argument; empty when none.
static char exitSpawnPath[1024];
static char exitSpawnArgument[1024];

unsigned int Sys_Milliseconds() { return SDL_GetTicks(); }

void Sys_Sleep(int msec) { SDL_Delay(static_cast<Uint32>(msec)); }

int Sys_GetProcessorId() {
    int id = PROCESSOR_GENERIC;
    if (SDL_HasMMX())
        id |= PROCESSOR_MMX;
    if (SDL_Has3DNow())
        id |= PROCESSOR_3DNOW;
    if (SDL_HasSSE())
        id |= PROCESSOR_SSE;
    if (SDL_HasSSE2())
        id |= PROCESSOR_SSE2;
    if (SDL_HasAltiVec() || vectorUnitAvailable)
        id |= PROCESSOR_ALTIVEC;
    return id;
}

const char* Sys_GetProcessorString() { return "generic"; }

int Sys_GetSystemRam() { return 2048; }

// ---- Processor description

namespace {

// What the host reports about its processor; family and model follow the label tables.
struct vxProcessorInfo {
    int family = 0;
    int model = 0;
    bool altiVec = false;
    long long speed = 0;
    long cacheSize[3] = {0, 0, 0};
    char modelText[256] = "generic";
    char versionText[64] = "0";
};

const char* const familyNames[] = {"unknown\n",     "PowerPC 60x\n",  "G3 PowerPC 7x0\n", "G4 PowerPC 74xx\n",
                                   "PowerPC 4xx\n", "Semi PowerPC\n", "E300 PowerPC\n",   "E5500 PowerPC\n"};

const char* const modelNames[] = {"unknown\n",
                                  "PPC 603 E\n",
                                  "PPC 604 E\n",
                                  "PPC 750 CXE\n",
                                  "PPC 750 FX\n",
                                  "PPC GX\n",
                                  "PPC 7410\n",
                                  "PPC 74xx (Vger type)\n",
                                  "PPC 74xx (Apollo type)\n",
                                  "PPC 405 LP\n",
                                  "PPC 405 EP\n",
                                  "PPC 405 GP\n",
                                  "PPC 405 GPR\n",
                                  "PPC 440 EP\n",
                                  "PPC 440 GP\n",
                                  "PPC 440 GX\n",
                                  "PPC 440 SX\n",
                                  "PPC 440 CP\n",
                                  "PPC PA6T\n",
                                  "PPC 460 EX\n",
                                  "PPC 5121 E\n",
                                  "PPC P50XX\n"};

// PowerPC hosts name the core in the "cpu" line; the first matching prefix wins, so longer
// names come before their shorter relatives.
struct vxCoreName {
    const char* prefix;
    int family;
    int model;
};
const vxCoreName coreNames[] = {
    {"603e", 1, 1},   {"604e", 1, 2},   {"60", 1, 0},      {"750CXe", 2, 3}, {"750FX", 2, 4},  {"750GX", 2, 5},
    {"740", 2, 0},    {"750", 2, 0},    {"7410", 3, 6},    {"7441", 3, 7},   {"7450", 3, 7},   {"7451", 3, 7},
    {"7445", 3, 8},   {"7447", 3, 8},   {"7448", 3, 8},    {"7455", 3, 8},   {"7457", 3, 8},   {"74", 3, 0},
    {"405LP", 4, 9},  {"405EP", 4, 10}, {"405GPr", 4, 12}, {"405GP", 4, 11}, {"440EP", 4, 13}, {"440GP", 4, 14},
    {"440GX", 4, 15}, {"440SP", 4, 16}, {"440CP", 4, 17},  {"460EX", 4, 19}, {"4", 4, 0},      {"PA6T", 5, 18},
    {"e300", 6, 0},   {"e5500", 7, 21},
};

// The value of a "label : value" line of /proc/cpuinfo when the line has exactly that label.
const char* CpuInfoValue(const char* line, const char* label) {
    const size_t length = strlen(label);
    if (strncmp(line, label, length) != 0) {
        return nullptr;
    }
    const char* rest = line + length;
    while (*rest == ' ' || *rest == '\t')
        rest++;
    if (*rest != ':')
        return nullptr;
    rest++;
    while (*rest == ' ' || *rest == '\t')
        rest++;
    return rest;
}

void CopyValue(char* dest, const char* value, int size) {
    vxStr::Copynz(dest, value, size);
    dest[strcspn(dest, "\n")] = '\0';
}

void ReadPowerPCCore(const char* value, vxProcessorInfo& info) {
    for (const vxCoreName& core : coreNames) {
        if (strncasecmp(value, core.prefix, strlen(core.prefix)) == 0) {
            info.family = core.family;
            info.model = core.model;
            break;
        }
    }
    if (strstr(value, "altivec"))
        info.altiVec = true;
}

void QueryProcessor(vxProcessorInfo& info) {
    bool haveModel = false, haveVersion = false;
    FILE* f = fopen("/proc/cpuinfo", "r");
    if (f) {
        char line[512];
        while (fgets(line, sizeof(line), f)) {
            const char* value;
            if (!haveModel && (value = CpuInfoValue(line, "model name"))) {
                CopyValue(info.modelText, value, sizeof(info.modelText));
                haveModel = true;
            } else if (!haveModel && (value = CpuInfoValue(line, "cpu"))) {
                CopyValue(info.modelText, value, sizeof(info.modelText));
                ReadPowerPCCore(value, info);
                haveModel = true;
            } else if (info.speed == 0 &&
                       ((value = CpuInfoValue(line, "cpu MHz")) || (value = CpuInfoValue(line, "clock")))) {
                info.speed = atoll(value);
            } else if (!haveVersion &&
                       ((value = CpuInfoValue(line, "stepping")) || (value = CpuInfoValue(line, "revision")))) {
                CopyValue(info.versionText, value, sizeof(info.versionText));
                haveVersion = true;
            }
        }
        fclose(f);
    }
    if (SDL_HasAltiVec())
        info.altiVec = true;
    const int cacheQueries[3] = {_SC_LEVEL1_DCACHE_SIZE, _SC_LEVEL2_CACHE_SIZE, _SC_LEVEL3_CACHE_SIZE};
    for (int i = 0; i < 3; i++) {
        const long size = sysconf(cacheQueries[i]);
        info.cacheSize[i] = size > 0 ? size : 0;
    }
}

}  // namespace

const char* Sys_CPUFamilyName(int family) {
    const int count = static_cast<int>(sizeof(familyNames) / sizeof(familyNames[0]));
    return family > 0 && family < count ? familyNames[family] : familyNames[0];
}

const char* Sys_CPUModelName(int model) {
    const int count = static_cast<int>(sizeof(modelNames) / sizeof(modelNames[0]));
    return model > 0 && model < count ? modelNames[model] : modelNames[0];
}

// Printed straight to standard output: this runs before the terminal console or the common
// object exist. The cache and model lines carry a no-break space (0xA0) after the colon.
const char* Sys_GetCPUString() {
    static vxProcessorInfo info;
    info = vxProcessorInfo();
    QueryProcessor(info);
    vectorUnitAvailable = info.altiVec;
    printf("CPU Family: %s", Sys_CPUFamilyName(info.family));
    printf("CPU Model: %s", Sys_CPUModelName(info.model));
    printf("CPU Vector Unit: %s", info.altiVec ? "AltiVec\n" : "none\n");
    printf("CPU Speed: %lld Mhz\n", info.speed);
    static const char* const cacheLabels[3] = {"L1CacheSize:\xA0%ld kBytes\n", "L2CacheSize:\xA0%ld kBytes\n",
                                               "L3CacheSize:\xA0%ld kBytes\n"};
    for (int i = 0; i < 3; i++) {
        if (info.cacheSize[i] != 0)
            printf(cacheLabels[i], info.cacheSize[i] / 1024);
    }
    printf("CPU:\xA0%s V%s\n", info.modelText, info.versionText);
    return info.modelText;
}

// ---- Paths

// The executable's folder, standing in for the program's own folder assign: the host's link
// to the running executable first, the path main resolved second.
static bool ProgramFolder(vxStr& folder) {
    char link[1024];
    const ssize_t length = readlink("/proc/self/exe", link, sizeof(link) - 1);
    if (length > 0) {
        link[length] = '\0';
        folder = link;
    } else if (executablePath[0] != '\0') {
        folder = executablePath;
    } else {
        return false;
    }
    folder.StripFilename();
    return folder.Length() > 0;
}

static bool IsFolder(const char* path) { return Sys_GetPathType(path) == PATHTYPE_FOLDER; }

static int PathTypeBelow(const vxStr& folder, const char* tail) {
    vxStr path = folder;
    path += tail;
    return Sys_GetPathType(path.c_str());
}

// The folder that holds "base": the current folder when it has one, else the executable's.
static bool BasePath(vxStr& path) {
    if (IsFolder("base")) {
        path = ".";
        return true;
    }
    common->Warning("base path 'base' does not exist");
    vxStr folder;
    if (!ProgramFolder(folder)) {
        return false;
    }
    if (PathTypeBelow(folder, "/base") == PATHTYPE_FOLDER) {
        common->Warning("using path of executable: %s", folder.c_str());
        path = folder;
        return true;
    }
    if (PathTypeBelow(folder, "/demo/demo00.pk4") == PATHTYPE_FILE) {
        common->Warning("using path of executable (seems to contain demo game data): %s", folder.c_str());
        path = folder;
        return true;
    }
    if (IsFolder(folder.c_str())) {
        common->Warning("using hardcoded default base path: %s", folder.c_str());
        path = folder;
        return true;
    }
    return false;
}

bool Sys_GetPath(int kind, vxStr& path) {
    path = "";
    switch (kind) {
        case PATH_BASE: return BasePath(path);
        case PATH_CONFIG:
        case PATH_SAVE: {
            // An empty setting counts as none: it would put the folder at the root.
            const char* env = getenv(kind == PATH_CONFIG ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
            if (env && env[0] != '\0') {
                path = env;
                path += "/quolm3";
            } else {
                path = kind == PATH_CONFIG ? "Vorn3-Configs" : "Vorn3-Saves";
            }
            return true;
        }
        case PATH_EXE: return ProgramFolder(path);
        default: return false;
    }
}

// ---- Host files and folders

int Sys_GetPathType(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0)
        return PATHTYPE_NONE;
    if (S_ISDIR(st.st_mode))
        return PATHTYPE_FOLDER;
    if (S_ISREG(st.st_mode))
        return PATHTYPE_FILE;
    return PATHTYPE_OTHER;
}

int Sys_Mkdir(const char* path) { return mkdir(path, 0777); }

int Sys_Rmdir(const char* path) { return rmdir(path); }

time_t Sys_FileTimeStamp(FILE* stream) {
    struct stat st;
    if (!stream || fstat(fileno(stream), &st) != 0) {
        return 0;
    }
    return st.st_mtime;
}

// Whether a listed name may belong in the list by its extension alone (any name for an empty
// extension).
static bool ListingNameMatches(const char* name, const char* extension) {
    if (extension[0] == '\0') {
        return true;
    }
    vxStr entryExtension;
    vxStr(name).ExtractFileExtension(entryExtension);
    return vxStr::CompareNoCase(entryExtension.c_str(), extension + 1) == 0;
}

// Whether a listed entry is a folder, following links as stat does; false when it is gone.
static bool ListedEntryIsFolder(const char* folder, const dirent* entry, bool* exists) {
    *exists = true;
#ifdef _DIRENT_HAVE_D_TYPE
    // The folder's own record names plain files and folders; links and unknown kinds are asked.
    if (entry->d_type == DT_REG) {
        return false;
    }
    if (entry->d_type == DT_DIR) {
        return true;
    }
#endif
    char path[1024];
    snprintf(path, sizeof(path), "%s/%s", folder, entry->d_name);
    struct stat st;
    if (stat(path, &st) != 0) {
        *exists = false;
        return false;
    }
    return S_ISDIR(st.st_mode);
}

// "." and ".." are never listed: a tree walk over the folders would otherwise recurse into
// the same folder or its parent for ever.
int Sys_ListFiles(const char* folder, const char* extension, vxList<vxStr>& list) {
    list.Clear();
    const bool debug = cvarSystem->GetCVarBool("fs_debug");
    if (!extension) {
        extension = "";
    }
    const bool foldersOnly = strcmp(extension, "/") == 0;
    if (foldersOnly) {
        extension = "";
    }
    DIR* dir = opendir(folder);
    if (!dir) {
        if (debug)
            common->Printf("Sys_ListFiles: opendir %s failed\n", folder);
        return -1;
    }
    while (const dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        // Folders are listed only for "/", and files only when their extension matches.
        if (!foldersOnly && !ListingNameMatches(entry->d_name, extension)) {
            continue;
        }
        bool exists = false;
        const bool isFolder = ListedEntryIsFolder(folder, entry, &exists);
        if (exists && isFolder == foldersOnly) {
            list.Append(entry->d_name);
        }
    }
    closedir(dir);
    if (debug)
        common->Printf("Sys_ListFiles: %d entries in %s\n", list.Num(), folder);
    return list.Num();
}

const char* Sys_CurrentDirectory() {
    static char currentFolder[1024];
    if (!getcwd(currentFolder, sizeof(currentFolder))) {
        currentFolder[0] = '\0';
    }
    return currentFolder;
}

// ---- Stubs of this platform

void Sys_SetPhysicalWorkMemory(int, int) { common->DeveloperPrintf("TODO: Sys_SetPhysicalWorkMemory\n"); }

int Sys_GetDriveFreeSpace(const char*) {
    common->DeveloperPrintf("TODO: Sys_GetDriveFreeSpace\n");
    return 1024000;
}

char* Sys_GetClipboardData() {
    Sys_Printf("TODO: Sys_GetClipboardData\n");
    return nullptr;
}

void Sys_SetClipboardData(const char*) { Sys_Printf("TODO: Sys_SetClipboardData\n"); }

// ---- Printing

// The typed line of the terminal console is taken off the screen around every output and put
// back after it, so it always stays below the printed text.
void Sys_VPrintf(const char* fmt, va_list args) {
    Sys_TerminalHide();
    vfprintf(stdout, fmt, args);
    fflush(stdout);
    Sys_TerminalShow();
}

void Sys_Printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    Sys_VPrintf(fmt, args);
    va_end(args);
}

void Sys_DebugVPrintf(const char* fmt, va_list args) { Sys_VPrintf(fmt, args); }

void Sys_DebugPrintf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    Sys_VPrintf(fmt, args);
    va_end(args);
}

// ---- Errors and exit

// The typed line stays hidden from here on, so the message stands on a line of its own.
void Sys_Error(const char* fmt, ...) {
    Sys_TerminalHide();
    Sys_Printf("Sys_Error: ");
    va_list args;
    va_start(args, fmt);
    Sys_VPrintf(fmt, args);
    va_end(args);
    Sys_Printf("\n");
    Sys_Exit(1);
}

void Sys_Quit() {
    SDL_Quit();
    Sys_Exit(0);
}

void Sys_SetExitSpawn(const char* path, const char* argument) {
    vxStr::Copynz(exitSpawnPath, path ? path : "", sizeof(exitSpawnPath));
    vxStr::Copynz(exitSpawnArgument, argument ? argument : "", sizeof(exitSpawnArgument));
}

const char* Sys_GetExitSpawn() { return exitSpawnPath; }

// Leaves without running static destructors: another thread may still be inside the
// engine, and the engine was shut down in order already.
void Sys_Exit(int code) {
    if (Sys_TerminalActive()) {
        // Taken off the screen for good: the shell's prompt follows, not a half-typed line.
        Sys_TerminalHide();
        Sys_Printf("shutdown terminal support\n");
        if (!Sys_RestoreTerminalModes()) {
            Sys_Printf("tcsetattr failed: %s\n", strerror(errno));
        }
    }
    if (exitSpawnPath[0] != '\0') {
        Sys_SpawnProcess(exitSpawnPath, exitSpawnArgument[0] != '\0' ? exitSpawnArgument : nullptr);
    }
    fflush(stdout);
    fflush(stderr);
    _exit(code);
}

// ---- Start-up and shut-down

void Sys_Init() {
    Sys_InitTerminalConsole();
    com_pid.SetInteger(static_cast<int>(getpid()));
    common->Printf("pid: %d\n", com_pid.GetInteger());
    common->Printf("%d MB System Memory\n", Sys_GetSystemRam());
    common->Printf("%d MB Video Memory\n", Sys_GetVideoRam());
}

void Sys_Shutdown() {
    Sys_TriggerEvent(4);
    Sys_ClearTerminalHistory();
}

bool Sys_OtherInstanceRunning() { return false; }
void Sys_PreSIMDInitHook() {}
void Sys_ModuleShutdownHook(const char*) {}
void Sys_EngineRestartHook() {}

// ---- Termination signals

// SDL's handlers only queue a quit event for the frame loop, which a stuck engine never reads.
// The first signal still takes that way; a second one, or the first left unhonoured for two
// seconds, ends the process as the signal's default would.
static struct sigaction sdlTermination[2];
static const int terminationSignals[2] = {SIGTERM, SIGINT};
static struct sigaction ownTermination;
static volatile sig_atomic_t terminationAsked = 0;

[[noreturn]] static void EndBySignal(int sig) {
    if (Sys_TerminalActive()) {
        Sys_RestoreTerminalModes();
    }
    signal(sig, SIG_DFL);
    raise(sig);
    _exit(128 + sig);
}

static void TerminationAlarm(int) { EndBySignal(terminationAsked ? static_cast<int>(terminationAsked) : SIGTERM); }

static void TerminationSignal(int sig) {
    if (terminationAsked) {
        EndBySignal(sig);
    }
    terminationAsked = sig;
    alarm(2);
    const int index = sig == SIGTERM ? 0 : 1;
    const struct sigaction& chained = sdlTermination[index];
    if (chained.sa_handler == SIG_DFL || (chained.sa_flags & SA_SIGINFO)) {
        EndBySignal(sig);
    }
    chained.sa_handler(sig);
    // SDL's handler installs itself again; the second signal must still come here.
    struct sigaction again;
    sigaction(sig, nullptr, &again);
    if (again.sa_handler != TerminationSignal) {
        sigaction(sig, &ownTermination, nullptr);
    }
}

bool Sys_QuitRequested() {
    if (terminationAsked) {
        return true;
    }
    if (!SDL_WasInit(SDL_INIT_EVENTS)) {
        return false;
    }
    // The close stays queued for the frame loop; only its presence is looked at.
    SDL_PumpEvents();
    return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

static void InstallTerminationWatchdog() {
    // Once only: a second install would chain to itself.
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    struct sigaction alarmAction = {};
    alarmAction.sa_handler = TerminationAlarm;
    sigemptyset(&alarmAction.sa_mask);
    sigaction(SIGALRM, &alarmAction, nullptr);
    ownTermination = {};
    ownTermination.sa_handler = TerminationSignal;
    sigemptyset(&ownTermination.sa_mask);
    ownTermination.sa_flags = SA_RESTART;
    for (int i = 0; i < 2; i++) {
        sigaction(terminationSignals[i], &ownTermination, &sdlTermination[i]);
        // A signal the parent told us to ignore stays ignored.
        if (sdlTermination[i].sa_handler == SIG_IGN) {
            sigaction(terminationSignals[i], &sdlTermination[i], nullptr);
        }
    }
}

void Sys_StartSDL() {
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_JOYSTICK) != 0) {
        Sys_Error("Error while initializing EGL-SDL: %s", SDL_GetError());
    }
    // Without a display the engine still runs, windowless.
    sdlVideoAvailable = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!sdlVideoAvailable) {
        printf("SDL video could not start (%s): running without a window\n", SDL_GetError());
    }
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    InstallTerminationWatchdog();
    const int joysticks = SDL_NumJoysticks();
    if (joysticks <= 0) {
        fprintf(stderr, "Vorn3 AOS4 joystick: No joystick found, please! connect your joystick.\n");
        return;
    }
    SDL_JoystickEventState(SDL_ENABLE);
    for (int i = 0; i < joysticks; i++) {
        SDL_Joystick* joystick = SDL_JoystickOpen(i);
        if (!joystick) {
            continue;
        }
        printf("Vorn3 AOS4 joystick:  %s\n", SDL_JoystickName(joystick));
        printf("Vorn3 AOS4 joystick:  %d-axis %d-buttons %d-balls %d-hats \n", SDL_JoystickNumAxes(joystick),
               SDL_JoystickNumButtons(joystick), SDL_JoystickNumBalls(joystick), SDL_JoystickNumHats(joystick));
    }
}

void Sys_QuitSDL() { SDL_Quit(); }

static unsigned int (*asyncTic)() = nullptr;
static SDL_TimerID asyncTimer = 0;

static Uint32 AsyncTimerCallback(Uint32, void*) { return asyncTic(); }

bool Sys_StartAsyncTimer(unsigned int firstDelay, unsigned int (*tic)()) {
    asyncTic = tic;
    asyncTimer = SDL_AddTimer(firstDelay, AsyncTimerCallback, nullptr);
    return asyncTimer != 0;
}

void Sys_StopAsyncTimer() {
    SDL_RemoveTimer(asyncTimer);
    asyncTimer = 0;
    // Stopping the timer thread waits for a callback in flight, which still triggers an event
    // that is about to be destroyed.
    SDL_QuitSubSystem(SDL_INIT_TIMER);
}

const char* Sys_PlatformError() { return SDL_GetError(); }
