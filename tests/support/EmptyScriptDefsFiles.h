// A file system that holds one file, the script compiler's definitions file, empty: for code that
// starts the script program and needs none of the engine's definitions.
#ifndef VX_TESTS_SUPPORT_EMPTYSCRIPTDEFSFILES_H
#define VX_TESTS_SUPPORT_EMPTYSCRIPTDEFSFILES_H

#include <cstring>

#include "tests/support/FileSystemDouble.h"

class vxEmptyScriptDefsFiles : public vxFileSystemDouble {
public:
    int ReadFile(const char* name, void** buffer, int* timestamp) override {
        if (strcmp(name, "script/vorn_defs.script") != 0) {
            return -1;
        }
        if (timestamp) {
            *timestamp = 1;
        }
        if (buffer) {
            *buffer = new char[1]();
        }
        return 0;
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

#endif
