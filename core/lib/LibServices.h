// What the core library needs of the engine, as interfaces the core library owns: the engine
// core's objects (vxCommon, vxSys, vxFileSystem, vxCVarSystem, vxFile) implement them, so the
// core library compiles and links without any header above it. Each holds only the operations
// the core library calls; the engine's interfaces redeclare them in place.
#ifndef VX_CORE_LIB_LIBSERVICES_H
#define VX_CORE_LIB_LIBSERVICES_H

#include <cstdarg>

#include "core/lib/Lib.h"

// Printing, warnings and errors: every message of the core library ends here.
class vxLibCommon {
public:
    virtual void Printf(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) = 0;
    virtual void VPrintf(const char* fmt, va_list args) = 0;
    virtual void DeveloperPrintf(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) = 0;
    virtual void Warning(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) = 0;
    virtual void DeveloperWarning(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) = 0;
    // A recoverable error: unwinds to the frame. Never returns.
    [[noreturn]] virtual void Error(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) = 0;
    // Shuts the engine down and ends the process. Never returns.
    [[noreturn]] virtual void FatalError(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) = 0;
    // Whether every print refreshes the screen at once (the SIMD timings print slowly).
    virtual void SetRefreshOnPrint(bool set) = 0;

protected:
    ~vxLibCommon() {}
};

// Processor feature bits of GetProcessorId.
enum {
    PROCESSOR_GENERIC = 0x2,
    PROCESSOR_MMX = 0x10,
    PROCESSOR_3DNOW = 0x20,
    PROCESSOR_SSE = 0x40,
    PROCESSOR_SSE2 = 0x80,
    PROCESSOR_ALTIVEC = 0x200
};

// The processor and the debug output: the SIMD start-up and the assertion reporter.
class vxLibSys {
public:
    virtual void DebugPrintf(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) = 0;
    virtual int GetProcessorId() = 0;
    virtual void FPU_SetFTZ(bool enable) = 0;
    virtual void FPU_SetDAZ(bool enable) = 0;

protected:
    ~vxLibSys() {}
};

// A byte stream: the dictionaries, the Base64 coder and the map writer read and write stored
// data through it.
class vxLibFile {
public:
    virtual ~vxLibFile() {}
    // The name the file was opened with, for messages.
    virtual const char* GetName() = 0;
    // Reads up to len bytes into buffer; returns the number read.
    virtual int Read(void* buffer, int len) = 0;
    // Writes len bytes; returns the number written.
    virtual int Write(const void* buffer, int len) = 0;
};

// Whole-file reads for the lexer, the JSON reader, the language dictionary and the map file;
// the language dictionary's save; the host paths the map writer writes beside.
class vxLibFileSystem {
public:
    // Reads a whole file into a new buffer with a zero byte after the data and returns the
    // length, or -1 (and a null buffer). Without a buffer only the length and time are given.
    virtual int ReadFile(const char* relativePath, void** buffer, int* timestamp = nullptr) = 0;
    // Releases a buffer returned by ReadFile.
    virtual void FreeFile(void* buffer) = 0;
    // Opens a file for writing under the base-path variable's folder; null on failure. The file
    // goes back through CloseLibFile.
    virtual vxLibFile* OpenLibFileWrite(const char* relativePath, const char* basePath) = 0;
    virtual void CloseLibFile(vxLibFile* f) = 0;
    // The host path of a relative path under the folder that the base-path variable names.
    virtual const char* RelativePathToOSPath(const char* relativePath, const char* basePath = "fs_devpath") = 0;
    // Creates every folder of a host path before its last component.
    virtual void CreateOSPath(const char* OSPath) = 0;
    // Forgets the cached folder listings after a write.
    virtual void ClearDirCache() = 0;

protected:
    ~vxLibFileSystem() {}
};

// Console-variable lookups by name: "$name" in command text and the solvers' report switch.
class vxLibCVarSystem {
public:
    virtual const char* GetCVarString(const char* name) const = 0;
    virtual bool GetCVarBool(const char* name) const = 0;

protected:
    ~vxLibCVarSystem() {}
};

#endif
