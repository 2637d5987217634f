// The system layer's small services over SDL2 and the C library: clock, processor, paths,
// terminal printing, the exit path and the start-up and shut-down hooks.
#include "system/System.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lib/Str.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/Sys.h"
#include "system/Threads.h"

char executablePath[1024];
bool vectorUnitAvailable = false;
bool sdlVideoAvailable = false;

static vxCVar com_pid("com_pid", "0", CVF_INTEGER | CVF_SYSTEM | CVF_INIT, "process id");

unsigned int Sys_Milliseconds() { return SDL_GetTicks(); }

void Sys_Sleep(int msec) { SDL_Delay(static_cast<Uint32>(msec)); }

int Sys_GetProcessorId() {
    int id = PROCESSOR_GENERIC;
    if (SDL_HasMMX()) id |= PROCESSOR_MMX;
    if (SDL_Has3DNow()) id |= PROCESSOR_3DNOW;
    if (SDL_HasSSE()) id |= PROCESSOR_SSE;
    if (SDL_HasSSE2()) id |= PROCESSOR_SSE2;
    if (SDL_HasAltiVec() || vectorUnitAvailable) id |= PROCESSOR_ALTIVEC;
    return id;
}

const char* Sys_GetProcessorString() { return "generic"; }

// The host reports its processor through /proc/cpuinfo; family and model have no entry in
// the labels of the target's processors, so they print as unknown.
const char* Sys_GetCPUString() {
    static char model[256] = "generic";
    static char version[64] = "0";
    double mhz = 0.0;
    FILE* f = fopen("/proc/cpuinfo", "r");
    if (f) {
        char line[512];
        while (fgets(line, sizeof(line), f)) {
            const char* colon = strchr(line, ':');
            if (!colon) continue;
            const char* value = colon + 1;
            while (*value == ' ') value++;
            if (strncmp(line, "model name", 10) == 0 && strcmp(model, "generic") == 0) {
                vxStr::Copynz(model, value, sizeof(model));
                model[strcspn(model, "\n")] = '\0';
            } else if (strncmp(line, "cpu MHz", 7) == 0 && mhz == 0.0) {
                mhz = atof(value);
            } else if (strncmp(line, "stepping", 8) == 0 && strcmp(version, "0") == 0) {
                vxStr::Copynz(version, value, sizeof(version));
                version[strcspn(version, "\n")] = '\0';
            }
        }
        fclose(f);
    }
    vectorUnitAvailable = SDL_HasAltiVec() != SDL_FALSE;
    printf("CPU Family: unknown\n");
    printf("CPU Model: unknown\n");
    printf("CPU Vector Unit: %s\n", vectorUnitAvailable ? "AltiVec" : "none");
    printf("CPU Speed: %lld Mhz\n", static_cast<long long>(mhz));
    printf("CPU: %s V%s\n", model, version);
    return model;
}

int Sys_GetSystemRam() { return 2048; }

static bool IsFolder(const char* path) { return Sys_GetPathType(path) == PATHTYPE_FOLDER; }

bool Sys_GetPath(int kind, vxStr& path) {
    path = "";
    switch (kind) {
        case PATH_BASE: {
            // The base path is the folder that holds "base": the current folder, else the
            // executable's.
            if (IsFolder("base")) {
                path = ".";
                return true;
            }
            common->Warning("base path 'base' does not exist");
            if (executablePath[0] == '\0') {
                return false;
            }
            vxStr folder = executablePath;
            folder.StripFilename();
            vxStr candidate = folder;
            candidate += "/base";
            if (IsFolder(candidate.c_str())) {
                common->Warning("using path of executable: %s", folder.c_str());
                path = folder;
                return true;
            }
            candidate = folder;
            candidate += "/demo/demo00.pk4";
            if (Sys_GetPathType(candidate.c_str()) == PATHTYPE_FILE) {
                common->Warning("using path of executable (seems to contain demo game data): %s", folder.c_str());
                path = folder;
                return true;
            }
            return false;
        }
        case PATH_CONFIG:
        case PATH_SAVE: {
            const char* env = getenv(kind == PATH_CONFIG ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
            if (env) {
                path = env;
                path += "/quolm3";
            } else {
                path = kind == PATH_CONFIG ? "Vorn3-Configs" : "Vorn3-Saves";
            }
            return true;
        }
        case PATH_EXE:
            if (executablePath[0] == '\0') {
                return false;
            }
            path = executablePath;
            return true;
        default:
            return false;
    }
}

int Sys_GetPathType(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return PATHTYPE_NONE;
    if (S_ISDIR(st.st_mode)) return PATHTYPE_FOLDER;
    if (S_ISREG(st.st_mode)) return PATHTYPE_FILE;
    return PATHTYPE_OTHER;
}

int Sys_Mkdir(const char* path) { return mkdir(path, 0777); }

void Sys_VPrintf(const char* fmt, va_list args) {
    vfprintf(stdout, fmt, args);
    fflush(stdout);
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

void Sys_Error(const char* fmt, ...) {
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

// Leaves without running static destructors: another thread may still be inside the
// engine, and the engine was shut down in order already.
void Sys_Exit(int code) {
    fflush(stdout);
    fflush(stderr);
    _exit(code);
}

void Sys_Init() {
    com_pid.SetInteger(static_cast<int>(getpid()));
    common->Printf("pid: %d\n", com_pid.GetInteger());
    common->Printf("%d MB System Memory\n", Sys_GetSystemRam());
    common->Printf("%d MB Video Memory\n", Sys_GetVideoRam());
}

void Sys_Shutdown() {
    Sys_TriggerEvent(4);
    Sys_ClearTerminalHistory();
}

void Sys_SetClipboardData(const char* text) {
    (void)text;
    Sys_Printf("TODO: Sys_SetClipboardData\n");
}

bool Sys_OtherInstanceRunning() { return false; }
void Sys_PreSIMDInitHook() {}
void Sys_ModuleShutdownHook(const char* moduleName) { (void)moduleName; }
void Sys_EngineRestartHook() {}
