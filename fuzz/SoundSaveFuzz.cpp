// libFuzzer target for the sound world's save games and demos. The first byte chooses the
// reader: even reads the rest as a save game into a world (ReadFromSaveGame), odd writes it
// into an uncompressed demo and replays its sound records (ProcessDemoCommand). Bad data must
// end in the engine's error; a crash, a hang, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/files/DemoFile.h"
#include "framework/files/FileSystem.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "sound/SoundCache.h"
#include "sound/SoundShader.h"
#include "sound/SoundSystemLocal.h"
#include "sound/SoundWorldLocal.h"
#include "tests/sound/ShaderRecord.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/TestCommon.h"

namespace {

// Written files stay readable by name, so a demo can be written and read back.
class vxFuzzFileSystem : public vxMemoryFileSystem {
public:
    std::map<vxFile*, std::string> open;
    vxFile* OpenFileWrite(const char* name, const char*) override {
        vxFile_Memory* f = new vxFile_Memory(name);
        open[f] = name;
        return f;
    }
    vxFile* OpenFileReadDefault(const char* name, bool, const char*) override {
        return OpenFileRead(name, 0, nullptr, false, nullptr);
    }
    void CloseFile(vxFile* f) override {
        auto it = open.find(f);
        if (it != open.end()) {
            vxFile_Memory* m = static_cast<vxFile_Memory*>(f);
            m->MakeReadOnly();
            std::string bytes(static_cast<size_t>(m->Length()), '\0');
            m->Read(&bytes[0], m->Length());
            files[it->second] = bytes;
            open.erase(it);
        }
        delete f;
    }
};

// Every name is one shader of one built-in tone.
class vxFuzzDecls : public vxDeclManagerDouble {
public:
    vxSoundShader shader;
    vxShaderRecord* record = nullptr;
    const vxSoundShader* FindSoundShader(const char*, bool) override { return &shader; }
};

vxFuzzFileSystem files;
vxFuzzDecls decls;

ALCdevice* OpenLoopback(const ALCchar*) { return vxLoopback().openDevice(nullptr); }
const ALCchar* NoDevices() { return nullptr; }
const vxSoundDeviceSeam loopbackSeam = {OpenLoopback, NoDevices, vxLoopback::Attributes()};

bool Start() {
    StartFuzzEngineCore(&files);
    cvarSystem->Init();
    declManager = &decls;
    cvarSystem->SetCVarString("com_compressDemos", "0");
    soundSystemLocal.SetDeviceSeam(&loopbackSeam);
    soundSystemLocal.Init();
    soundSystemLocal.InitHW();
    decls.record = new vxShaderRecord(&decls.shader, "fuzz");
    decls.shader.parms = vxSoundShaderParms{1.0f, 10.0f, 0.0f, 0.0f, 0, 0};
    decls.shader.numEntries = 1;
    decls.shader.entries[0] = soundSystemLocal.sampleCache->FindSound("sound/none.wav", false);
    return true;
}

void Replay(vxSoundWorldLocal* world, const uint8_t* data, size_t size) {
    vxDemoFile out;
    if (!out.OpenForWriting("fuzz.demo")) {
        return;
    }
    out.Write(data, static_cast<int>(size));
    out.Close();
    vxDemoFile in;
    if (!in.OpenForReading("fuzz.demo")) {
        return;
    }
    // Each record starts with its mark; the commands read what follows.
    for (int records = 0, mark = 0; records < 4096 && in.ReadInt(mark) == 4 && mark == DEMO_MARK_SOUND; records++) {
        world->ProcessDemoCommand(&in);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    if (size < 1) {
        return 0;
    }
    testCommon.Reset();
    vxSoundWorldLocal* world = static_cast<vxSoundWorldLocal*>(soundSystemLocal.AllocSoundWorld(nullptr));
    try {
        if (data[0] % 2 == 0) {
            vxFile_Memory f("fuzz.save", reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
            world->ReadFromSaveGame(&f);
            world->UnPause();
            vxFile_Memory again("again");
            world->WriteToSaveGame(&again);
        } else {
            Replay(world, data + 1, size - 1);
        }
    } catch (const std::exception&) {
        // The engine's error: the expected end of bad input.
    }
    delete world;
    return 0;
}
