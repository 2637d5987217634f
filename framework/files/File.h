// vxFile, the one stream interface of host files, archive entries, memory buffers and bit
// messages. Only the raw Read and Write operations are declared so far; the file system adds
// the rest of the interface around them.
#ifndef VX_FRAMEWORK_FILES_FILE_H
#define VX_FRAMEWORK_FILES_FILE_H

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/lib/Lib.h"
#include "framework/Common.h"

class vxFile {
public:
    virtual ~vxFile() {}

    // The name the file was opened with; "" for objects without one.
    virtual const char* GetName() { return ""; }
    // Reads up to len bytes into buffer; returns the number read.
    virtual int Read(void* buffer, int len) {
        (void)buffer;
        (void)len;
        vxLib::common->FatalError("vxFile::Read: cannot read from vxFile");
        return 0;
    }
    // Writes len bytes; returns the number written.
    virtual int Write(const void* buffer, int len) {
        (void)buffer;
        (void)len;
        vxLib::common->FatalError("vxFile::Write: cannot write to vxFile");
        return 0;
    }
    // Formatted text with "\n" written as "\r\n"; at most 4094 characters are formatted.
    // Returns the number of bytes written.
    virtual int Printf(const char* fmt, ...) VX_PRINTF_LIKE(2, 3) {
        char buffer[4096];
        va_list args;
        va_start(args, fmt);
        vsnprintf(buffer, sizeof(buffer) - 1, fmt, args);
        va_end(args);
        std::string text;
        for (const char* p = buffer; *p; p++) {
            if (*p == '\n') {
                text += '\r';
            }
            text += *p;
        }
        return Write(text.data(), static_cast<int>(text.size()));
    }
};

#endif
