// The system layer's plain functions: clock, processor, paths, host files, terminal printing,
// the exit path and the hooks the common object calls at fixed points of start-up and
// shut-down.
#ifndef VX_SYSTEM_SYSTEM_H
#define VX_SYSTEM_SYSTEM_H

#include <cstdarg>

#include "core/lib/Lib.h"

class vxStr;

// Path kinds of Sys_GetPath.
enum {
    PATH_BASE = 0,    // the folder that holds "base"
    PATH_CONFIG = 1,
    PATH_SAVE = 2,
    PATH_EXE = 3
};

// Path types of Sys_GetPathType.
enum {
    PATHTYPE_NONE = 0,
    PATHTYPE_FILE = 1,
    PATHTYPE_FOLDER = 2,
    PATHTYPE_OTHER = 3
};

// Absolute path of the executable, empty when it could not be resolved; written by main.
extern char executablePath[1024];
// Set by Sys_GetCPUString.
extern bool vectorUnitAvailable;
// Whether the renderer's back end runs on its own thread.
extern bool multithreadActive;

unsigned int Sys_Milliseconds();
void Sys_Sleep(int msec);
int Sys_GetProcessorId();
const char* Sys_GetProcessorString();
// Prints the processor details on standard output and returns the model text.
const char* Sys_GetCPUString();
int Sys_GetSystemRam();
int Sys_GetVideoRam();
bool Sys_GetPath(int kind, vxStr& path);
int Sys_GetPathType(const char* path);
int Sys_Mkdir(const char* path);

void Sys_Printf(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
void Sys_VPrintf(const char* fmt, va_list args);
void Sys_DebugPrintf(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
void Sys_DebugVPrintf(const char* fmt, va_list args);

[[noreturn]] void Sys_Error(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
[[noreturn]] void Sys_Quit();
[[noreturn]] void Sys_Exit(int code);

void Sys_Init();
void Sys_Shutdown();
void Sys_InitMultithreadFlag();
void Sys_GrabInput();
void Sys_SetClipboardData(const char* text);
void Sys_ClearTerminalHistory();

bool Sys_OtherInstanceRunning();
void Sys_PreSIMDInitHook();
void Sys_ModuleShutdownHook(const char* moduleName);
void Sys_EngineRestartHook();

// Whether SDL's video subsystem started; false on a machine without a display.
extern bool sdlVideoAvailable;

#endif
