// libFuzzer target for restoring the script state from a save game: the object table of the
// threads, the script program's record, each thread with its interpreter, and the event
// queue, read into a fresh program; a restored game then runs a few frames and is saved
// again. A damaged save must end in the save-game error path (caught here); a crash, a hang,
// a leak or undefined behaviour is a finding. Seeds are saves of the save tests' scripts.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/FrameworkFuzzSupport.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/gamesys/Class.h"
#include "game/gamesys/Event.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"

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

vxFuzzFiles files;
vxFuzzGame fuzzGame;
vxScriptProgram* program = nullptr;

std::string ReadSource(const char* path) {
    std::ifstream in(std::string(VX_SOURCE_DIR) + "/" + path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Restore(const uint8_t* data, size_t size) {
    vxFile_Memory in("save", reinterpret_cast<const char*>(data), static_cast<int>(size));
    vxRestoreGame savefile(&in);
    savefile.ReadBuildNumber();
    savefile.CreateObjects();
    if (!program->Restore(&savefile)) {
        savefile.DeleteObjects();
        return;
    }
    int count;
    savefile.ReadInt(count);
    for (int i = 0; i < count; i++) {
        vxClass* obj = nullptr;
        savefile.ReadObject(obj);
        if (!obj || !obj->IsOfClass(vxThread::Type)) {
            savefile.Error("not a thread");
        }
        static_cast<vxThread*>(obj)->Restore(&savefile);
    }
    vxEvent::Restore(&savefile);
    // Objects of the table that no record named are not threads of this game.
    for (int i = 0; i < 8; i++) {
        fuzzGame.time += 16;
        fuzzGame.realClientTime = fuzzGame.time;
        vxEvent::ServiceEvents();
    }
    std::vector<char> buffer(1 << 20);
    vxFile_Memory out("again", buffer.data(), static_cast<int>(buffer.size()));
    vxSaveGame again(&out);
    for (int i = 0; i < vxThread::NumThreads(); i++) {
        again.AddObject(vxThread::ThreadByIndex(i));
    }
    again.WriteObjectTable();
    program->Save(&again);
    for (int i = 0; i < vxThread::NumThreads(); i++) {
        vxThread::ThreadByIndex(i)->Save(&again);
    }
    vxEvent::Save(&again);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    files.files["script/vorn_defs.script"] = ReadSource("base/script/vorn_defs.script");
    files.files["script/vorn_main.script"] = ReadSource("tests/data/script/save_main.script");
    files.files["script/map.script"] = ReadSource("tests/data/script/save_map.script");
    gameLocal = &fuzzGame;
    vxEvent::Init();
    vxClass::InitClasses();
    program = new vxScriptProgram;
    fuzzGame.program = program;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vxThread::Restart();
    vxEvent::ClearEventList();
    fuzzGame.time = 0;
    fuzzGame.realClientTime = 0;
    try {
        program->Startup("script/vorn_main.script");
        Restore(data, size);
    } catch (const vxFuzzError&) {
    } catch (const vxTestError&) {
    }
    vxThread::Restart();
    vxEvent::ClearEventList();
    testCommon.Reset();
    return 0;
}
