// libFuzzer target for the script compiler: arbitrary text compiled into a fresh program
// (after the shipped definitions file), listed when it compiles, restarted and freed. A malformed
// script must end in the compiler's error (raised as a game error, caught here) or the
// parser's; a crash, a hang, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "fuzz/FrameworkFuzzSupport.h"
#include "game/GameServices.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/script/ScriptProgram.h"

namespace {

struct vxFuzzError : std::runtime_error {
    vxFuzzError() : std::runtime_error("game error") {}
};

class vxFuzzGame : public vxGameLocal {
public:
    void Print(const char*, ...) override {}
    void PrintWarning(const char*, ...) override {}
    [[noreturn]] void RaiseError(const char*, ...) override { throw vxFuzzError(); }
};

// The listing goes to a file in memory.
class vxScriptFuzzFiles : public vxFuzzFiles {
public:
    vxFile* OpenFileByMode(const char* relativePath, fsMode_t mode) override {
        return mode == FS_WRITE ? new vxFile_Memory(relativePath) : nullptr;
    }
};

vxScriptFuzzFiles files;
vxFuzzGame fuzzGame;
vxScriptProgram* program = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    std::ifstream in(VX_SOURCE_DIR "/base/script/vorn_defs.script", std::ios::binary);
    files.files["script/vorn_defs.script"] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    gameLocal = &fuzzGame;
    vxEvent::Init();
    vxClass::InitClasses();
    program = new vxScriptProgram;
    fuzzGame.program = program;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    program->Startup(nullptr);
    try {
        if (program->CompileText("fuzz.script", text.c_str(), false)) {
            program->Disassemble();
        }
    } catch (const vxFuzzError&) {
    } catch (const vxTestError&) {
    }
    // What the text added goes again, as at a map's end, then everything.
    program->Restart();
    program->FreeData();
    testCommon.Reset();
    return 0;
}
