/*
 * Stands in for the file system so that a script program can compile from, and write to, maps in
 * memory. The fixture installs the double for both the game and the library, puts the shipped
 * definitions in the map, and owns the program that compiles against them. Reads copy a map entry
 * into a new block, and writes append to a string that the test can look at.
 */
#include "tests/game/script/ScriptTestSupport.h"

#include <cstring>
#include <fstream>
#include <iterator>

#include "framework/files/File.h"

namespace {
// A written file whose bytes land in the double's map.
class vxCapturedFile : public vxFile_Memory {
public:
    // Clearing the string makes reopening a file replace its earlier content.
    vxCapturedFile(const char* name, std::string* sink) : vxFile_Memory(name), sink(sink) { sink->clear(); }
    int Write(const void* buffer, int len) override {
        sink->append(static_cast<const char*>(buffer), len);
        return len;
    }

private:
    std::string* sink;
};

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
}  // namespace

// A missing file gives -1. With a null buffer just the size is reported; it leaves out the
// terminating zero added to the copy.
int vxScriptFiles::ReadFile(const char* relativePath, void** buffer, int* timestamp) {
    if (buffer) {
        *buffer = nullptr;
    }
    if (timestamp) {
        *timestamp = -1;
    }
    auto found = files.find(relativePath);
    if (found == files.end()) {
        return -1;
    }
    if (buffer) {
        char* block = new char[found->second.size() + 1];
        memcpy(block, found->second.data(), found->second.size());
        block[found->second.size()] = '\0';
        *buffer = block;
        liveBuffers++;
    }
    if (timestamp) {
        *timestamp = 0;
    }
    return static_cast<int>(found->second.size());
}

// Must receive the block ReadFile allocated; liveBuffers returns to 0 once each one is freed.
void vxScriptFiles::FreeFile(void* buffer) {
    if (buffer) {
        liveBuffers--;
    }
    delete[] static_cast<char*>(buffer);
}

vxFile* vxScriptFiles::OpenFileByMode(const char* relativePath, fsMode_t mode) {
    if (mode != FS_WRITE) {
        return nullptr;
    }
    // The map's strings keep their address when other entries are added, so the file can hold a
    // pointer to one.
    return new vxCapturedFile(relativePath, &written[relativePath]);
}

ScriptTest::ScriptTest()
    : filesInstalled(fileSystem, &files), libFilesInstalled(vxLib::fileSystem, &files), program(new vxScriptProgram) {
    files.files["script/vorn_defs.script"] = ShippedDefinitions();
    game.program = program.get();
}

ScriptTest::~ScriptTest() {
    // The program is destroyed while the game still points to it.
    program.reset();
    game.program = nullptr;
}

std::string ScriptTest::ShippedDefinitions() {
    return ReadWhole(std::string(VX_TEST_DATA) + "/../../base/script/vorn_defs.script");
}

std::string ScriptTest::DataFile(const std::string& name) {
    return ReadWhole(std::string(VX_TEST_DATA) + "/script/" + name);
}

std::string ScriptTest::Compile(const std::string& text) {
    program->Startup(nullptr);
    return ErrorOf([&] { program->CompileText("test.script", text.c_str(), false); });
}

std::string ScriptTest::Listing() {
    program->Disassemble();
    return files.written["script/disasm.txt"];
}
