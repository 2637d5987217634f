// Helpers shared by the text tests: a parser's tokens as one line of text, the error that
// stopped a parser, and a file system serving the test data folder.
#ifndef VX_TESTS_CORE_TEXT_TOKENSTREAMSUPPORT_H
#define VX_TESTS_CORE_TEXT_TOKENSTREAMSUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/text/Parser.h"
#include "framework/files/FileSystem.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

namespace vxTokenStream {

// How string tokens show in a stream: in double quotes, or as their bare text.
enum StringForm { QUOTED_STRINGS, BARE_STRINGS };

// Token texts joined by blanks; with lines, the line of each token is appended there.
inline std::string Stream(vxParser& parser, std::vector<int>* lines = nullptr, StringForm strings = QUOTED_STRINGS) {
    std::string text;
    vxToken token;
    while (parser.ReadToken(&token)) {
        if (!text.empty()) {
            text += ' ';
        }
        const bool quoted = strings == QUOTED_STRINGS && token.type == TOKEN_STRING;
        text += quoted ? "\"" + std::string(token.c_str()) + "\"" : token.c_str();
        if (lines) {
            lines->push_back(token.line);
        }
    }
    return text;
}

inline std::string StreamOf(const std::string& source, int flags = 0, StringForm strings = QUOTED_STRINGS) {
    vxParser parser(source.c_str(), static_cast<int>(source.size()), "test", flags);
    return Stream(parser, nullptr, strings);
}

// The text of the error that ended reading, or "" when none did.
inline std::string ErrorOf(const std::string& source, int flags = 0) {
    testCommon.Reset();
    vxParser parser(source.c_str(), static_cast<int>(source.size()), "test", flags);
    try {
        Stream(parser);
    } catch (const vxTestError& e) {
        return e.what();
    }
    return "";
}

// Reads game-relative names from the test data folder, keeping track of the buffers it hands
// out and of the names asked for. Every file carries the given time; with strictFrees, freeing
// a buffer it did not hand out fails the test.
class vxDataFolderFileSystem : public vxFileSystemDouble {
public:
    std::set<void*> live;
    std::vector<std::string> asked;

    vxDataFolderFileSystem(int fileTime, bool strictFrees) : fileTime(fileTime), strictFrees(strictFrees) {}

    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        asked.push_back(relativePath);
        if (buffer) {
            *buffer = nullptr;
        }
        std::ifstream in(std::string(VX_TEST_DATA) + "/" + relativePath, std::ios::binary);
        if (!in) {
            return -1;
        }
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (timestamp) {
            *timestamp = fileTime;
        }
        if (buffer) {
            char* block = new char[data.size() + 1];
            memcpy(block, data.data(), data.size());
            block[data.size()] = '\0';
            live.insert(block);
            *buffer = block;
        }
        return static_cast<int>(data.size());
    }
    void FreeFile(void* buffer) override {
        if (strictFrees) {
            ASSERT_EQ(live.erase(buffer), 1u);
        } else {
            live.erase(buffer);
        }
        delete[] static_cast<char*>(buffer);
    }

private:
    const int fileTime;
    const bool strictFrees;
};

}  // namespace vxTokenStream

#endif
