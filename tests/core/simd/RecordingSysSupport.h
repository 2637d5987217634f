// A system layer double for the SIMD tests: reports chosen feature bits and records the
// floating-point mode requests.
#ifndef VX_TESTS_CORE_SIMD_RECORDINGSYSSUPPORT_H
#define VX_TESTS_CORE_SIMD_RECORDINGSYSSUPPORT_H

#include <cstdarg>
#include <cstdint>
#include <string>

#include "framework/Sys.h"

// Answers the processor query from a field the test sets and logs floating-point mode requests as
// text, in call order. The other calls do nothing or return a fixed neutral result: memory locks
// succeed and library loads yield 0. Nothing here clears the log, so a test that compares it must
// start from an empty one.
class vxRecordingSys : public vxSys {
public:
    int processorId = PROCESSOR_GENERIC;
    std::string fpuCalls;

    void DebugPrintf(const char*, ...) override {}
    void DebugVPrintf(const char*, va_list) override {}
    unsigned int GetClockTicks() override { return 0; }
    int GetProcessorId() override { return processorId; }
    const char* GetProcessorString() override { return "test"; }
    // Upper case means switched on, lower case switched off. The trailing space keeps calls apart,
    // so enabling both modes reads "FTZ DAZ ".
    void FPU_SetFTZ(bool enable) override { fpuCalls += enable ? "FTZ " : "ftz "; }
    void FPU_SetDAZ(bool enable) override { fpuCalls += enable ? "DAZ " : "daz "; }
    const char* FPU_GetState() override { return ""; }
    bool FPU_StackIsEmpty() override { return true; }
    bool LockMemory(void*, int) override { return true; }
    bool UnlockMemory(void*, int) override { return true; }
    uintptr_t LoadLibrary(const char*) override { return 0; }
    void* GetLibraryProc(uintptr_t, const char*) override { return nullptr; }
    void UnloadLibrary(uintptr_t) override {}
    // Ignores the size, so the buffer must hold at least one char.
    void LibraryFileName(const char*, char* buffer, int) override { buffer[0] = '\0'; }
    sysEvent_t GenerateMouseButtonEvent(int, bool) override { return sysEvent_t(); }
    sysEvent_t GenerateMouseMoveEvent(int, int) override { return sysEvent_t(); }
    sysEvent_t GenerateValuePairEvent(int, int) override { return sysEvent_t(); }
    void OpenURL(const char*, bool) override {}
    void StartProcess(const char*, bool) override {}
};

#endif
