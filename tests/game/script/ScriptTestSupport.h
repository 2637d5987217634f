// A script program over an in-memory file system for the compiler and program tests: the
// shipped definitions file, texts a test adds, and the listing captured as text.
#ifndef VX_TESTS_GAME_SCRIPT_SCRIPTTESTSUPPORT_H
#define VX_TESTS_GAME_SCRIPT_SCRIPTTESTSUPPORT_H

#include <map>
#include <memory>
#include <string>

#include "game/script/ScriptProgram.h"
#include "tests/game/GameTestSupport.h"
#include "tests/support/FileSystemDouble.h"

class vxScriptFiles : public vxFileSystemDouble {
public:
    std::map<std::string, std::string> files;
    std::map<std::string, std::string> written;
    int liveBuffers = 0;

    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override;
    void FreeFile(void* buffer) override;
    vxFile* OpenFileByMode(const char* relativePath, fsMode_t mode) override;
};

class ScriptTest : public GameSystemTest {
protected:
    ScriptTest();
    ~ScriptTest() override;

    // The shipped definitions file, read from the source tree.
    static std::string ShippedDefinitions();
    // Starts the program with no default script, then compiles the text as "test.script";
    // returns the error raised, "" on success.
    std::string Compile(const std::string& text);
    // The listing of every compiled function.
    std::string Listing();
    // A committed text under tests/data/script/.
    static std::string DataFile(const std::string& name);

    vxScriptFiles files;
    vxScopedGlobal<vxFileSystem> filesInstalled;
    vxScopedGlobal<vxLibFileSystem> libFilesInstalled;
    std::unique_ptr<vxScriptProgram> program;
};

#endif
