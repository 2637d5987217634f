// libFuzzer targets for the sound world's text inputs, chosen by VX_FUZZ_KIND: 1 parses the
// input as a sound shader declaration, 2 loads it as a reverb file on a loopback device. Bad
// text must end in a warning or the engine's error; a crash, a hang, a leak or undefined
// behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "sound/EFXFile.h"
#include "sound/SoundShader.h"
#include "sound/SoundSystemLocal.h"
#include "tests/sound/ShaderRecord.h"
#include "tests/sound/SoundTestSupport.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/TestCommon.h"

namespace {

vxMemoryFileSystem files;
vxDeclManagerDouble decls;

ALCdevice* OpenLoopback(const ALCchar*) { return vxLoopback().openDevice(nullptr); }
const ALCchar* NoDevices() { return nullptr; }
const vxSoundDeviceSeam loopbackSeam = {OpenLoopback, NoDevices, vxLoopback::Attributes()};

bool Start() {
    StartFuzzEngineCore(&files);
    cvarSystem->Init();
    declManager = &decls;
    cvarSystem->SetCVarString("sys_lang", "french");
    if (VX_FUZZ_KIND == 2) {
        soundSystemLocal.SetDeviceSeam(&loopbackSeam);
        soundSystemLocal.Init();
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    std::string text(reinterpret_cast<const char*>(data), size);
    testCommon.Reset();
    try {
        if (VX_FUZZ_KIND == 1) {
            vxSoundShader shader;
            vxShaderRecord record(&shader, "fuzz");
            record.text = text;
            shader.Parse(text.c_str(), static_cast<int>(text.size()));
            for (int i = -1; i <= shader.GetNumSounds(); i++) {
                shader.GetSound(i);
            }
        } else {
            files.Put("efxs/fuzz.efx", text);
            vxEFXFile reverbs;
            reverbs.LoadFile("efxs/fuzz.efx");
            unsigned int effect = 0;
            reverbs.LookupEffect("default", &effect);
        }
    } catch (const std::exception&) {
        // The engine's error: the expected end of bad input.
    }
    return 0;
}
