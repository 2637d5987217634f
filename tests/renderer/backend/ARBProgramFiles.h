// A file system for the ARB program tests: the test's own texts first, then the shipped
// "base/glprogs/" files; writes are recorded.
#ifndef VX_TESTS_RENDERER_BACKEND_ARBPROGRAMFILES_H
#define VX_TESTS_RENDERER_BACKEND_ARBPROGRAMFILES_H

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/FileSystemDouble.h"

// Answers reads from memory when a test has stored a text under the exact path, and otherwise from
// the shipped files on disk; either way the caller gets a heap copy that FreeFile releases. Writes
// only go into a second map, which ReadFile does not consult, so a test can compare what was
// written without changing what is read next.
class ProgramFiles : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> written;

    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        if (timestamp) {
            *timestamp = 0;
        }
        std::string text;
        auto found = files.find(path);
        if (found != files.end()) {
            text = found->second;
        } else {
            std::ifstream in(std::string(VX_TEST_DATA) + "/../../base/" + path, std::ios::binary);
            if (!in) {
                *buffer = nullptr;
                return -1;
            }
            std::stringstream all;
            all << in.rdbuf();
            text = all.str();
        }
        // One byte more than the returned size: the buffer ends in a zero, but the length leaves
        // it out.
        char* copy = new char[text.size() + 1];
        memcpy(copy, text.c_str(), text.size() + 1);
        *buffer = copy;
        return static_cast<int>(text.size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }
    int WriteFile(const char* path, const void* buffer, int size, const char*) override {
        written[path] = std::string(static_cast<const char*>(buffer), static_cast<size_t>(size));
        return size;
    }
};

#endif
