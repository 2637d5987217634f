// The system layer's interface object and the input event record it produces.
#ifndef VX_FRAMEWORK_SYS_H
#define VX_FRAMEWORK_SYS_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "core/lib/Lib.h"
#include "core/lib/LibServices.h"

// Lets engine code reach the platform through one abstract object, sys, and gives input a single
// record shape for different kinds of events. The type of an event decides how its two integers
// are read, so producer and consumer must agree on it. The numbers are fixed by hand and leave
// gaps.
enum sysEventType_t {
    SYSEV_NONE = 0,
    SYSEV_KEY = 1,
    SYSEV_CHAR = 2,
    SYSEV_MOUSE = 3,
    SYSEV_JOYSTICK_AXIS = 5,
    SYSEV_CONSOLE = 7
};

// One input event. ptr is owned by the event and allocated with Mem_Alloc.
struct sysEvent_t {
    int type;
    // For SYSEV_KEY the key number, with value2 nonzero on a press; for SYSEV_MOUSE the x and y
    // motion; for SYSEV_JOYSTICK_AXIS the axis and its position.
    int value;
    int value2;
    int ptrLength;
    void* ptr;
};

// Extends the core library's view, vxLibSys.
class vxSys : public vxLibSys {
public:
    virtual void DebugPrintf(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) = 0;
    virtual void DebugVPrintf(const char* fmt, va_list args) = 0;
    virtual unsigned int GetClockTicks() = 0;
    virtual int GetProcessorId() = 0;
    virtual const char* GetProcessorString() = 0;
    virtual void FPU_SetFTZ(bool enable) = 0;
    virtual void FPU_SetDAZ(bool enable) = 0;
    virtual const char* FPU_GetState() = 0;
    virtual bool FPU_StackIsEmpty() = 0;
    virtual bool LockMemory(void* ptr, int bytes) = 0;
    virtual bool UnlockMemory(void* ptr, int bytes) = 0;
    virtual uintptr_t LoadLibrary(const char* path) = 0;
    virtual void* GetLibraryProc(uintptr_t handle, const char* symbol) = 0;
    virtual void UnloadLibrary(uintptr_t handle) = 0;
    virtual void LibraryFileName(const char* baseName, char* buffer, int bufferSize) = 0;
    virtual sysEvent_t GenerateMouseButtonEvent(int button, bool down) = 0;
    virtual sysEvent_t GenerateMouseMoveEvent(int deltaX, int deltaY) = 0;
    virtual sysEvent_t GenerateValuePairEvent(int value, int value2) = 0;
    virtual void OpenURL(const char* url, bool quit) = 0;
    virtual void StartProcess(const char* exePath, bool quit) = 0;

protected:
    // Protected, so outside code cannot delete the system object through a vxSys pointer.
    ~vxSys() {}
};

extern vxSys* sys;

#endif
