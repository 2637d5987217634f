// A file system double serving files held in memory by game path: ReadFile hands out a copy
// with a terminator after the bytes (so ASan sees a read past them), ReadFileStart copies the
// first bytes asked for, and both count the reads that found a file.
#ifndef VX_TESTS_SUPPORT_MEMORYFILES_H
#define VX_TESTS_SUPPORT_MEMORYFILES_H

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "tests/support/FileSystemDouble.h"

class vxMemoryFiles : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> files;
    int reads = 0;

    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        auto it = files.find(path);
        if (timestamp) {
            *timestamp = it == files.end() ? -1 : 1;
        }
        if (buffer) {
            *buffer = nullptr;
        }
        if (it == files.end()) {
            return -1;
        }
        reads++;
        if (buffer) {
            char* copy = new char[it->second.size() + 1];
            memcpy(copy, it->second.data(), it->second.size());
            copy[it->second.size()] = '\0';
            *buffer = copy;
        }
        return static_cast<int>(it->second.size());
    }
    // The first bytes only, as the real file system reads them.
    int ReadFileStart(const char* path, void* buffer, int size, int* timestamp) override {
        auto it = files.find(path);
        if (timestamp) {
            *timestamp = it == files.end() ? -1 : 1;
        }
        if (it == files.end()) {
            return -1;
        }
        reads++;
        const int count = std::min(size, static_cast<int>(it->second.size()));
        memcpy(buffer, it->second.data(), static_cast<size_t>(count));
        return count;
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
};

#endif
