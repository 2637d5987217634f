// libFuzzer targets for the RoQ encoder (VX_ROQ_FUZZ_KIND picks one). "roqparams" reads the
// input as a parameter file and asks for every frame name; "roqencode" draws one to three
// pictures of 16 to 64 pixels from the input, encodes them into a file in memory and plays
// it back through the engine's player. Drop errors are expected; crashes, hangs, leaks and
// undefined behaviour are findings.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/lib/CmdArgs.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "renderer/Cinematic.h"
#include "renderer/world/RenderCVars.h"
#include "renderer/world/RenderCommon.h"
#include "tools/ToolCommands.h"
#include "tools/roqencoder/RoqParams.h"

namespace {

// Keeps what the encoder writes where the player and the next run read it.
class vxRoqFuzzFiles : public vxFuzzFiles {
public:
    class vxWritten : public vxFile_Memory {
    public:
        explicit vxWritten(const char* name) : vxFile_Memory(name) {}
        std::string Bytes() const { return filePtr ? std::string(filePtr, static_cast<size_t>(fileSize)) : ""; }
    };
    vxFile* OpenFileWrite(const char* name, const char*) override {
        written = new vxWritten(name);
        return written;
    }
    void CloseFile(vxFile* f) override {
        if (f == written) {
            files[f->GetName()] = written->Bytes();
            written = nullptr;
        }
        delete f;
    }
    vxWritten* written = nullptr;
};

vxRoqFuzzFiles files;

// Frame names asked of a parameter file at most: enough to pass every kind of line.
const int MAX_NAMES = 4096;

bool Start() {
    StartFuzzEngineCore(&files);
    cvarSystem->Init();
    vxCinematic::InitCinematic();
    r_skipROQ.SetBool(false);
    return true;
}

void FuzzParams(const uint8_t* data, size_t size) {
    files.files.clear();
    files.files["p.rqp"].assign(reinterpret_cast<const char*>(data), size);
    vxRoqParams params;
    try {
        params.initFromFile("p.rqp");
        for (int n = 0; n < MAX_NAMES && params.HasMoreFrames(); n++) {
            params.NextFrameFileName();
        }
    } catch (const vxTestError&) {
    }
}

void Put16(std::string& out, int value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

// A 32-bit TGA of the size whose pixels repeat the bytes.
std::string Picture(int width, int height, const uint8_t* bytes, size_t count) {
    std::string tga(12, '\0');
    tga[2] = 2;
    Put16(tga, width);
    Put16(tga, height);
    tga += static_cast<char>(32);
    tga += static_cast<char>(0x20);
    for (int i = 0; i < width * height * 4; i++) {
        tga += static_cast<char>(count ? bytes[static_cast<size_t>(i) % count] : 0);
    }
    return tga;
}

void FuzzEncode(const uint8_t* data, size_t size) {
    if (size < 3) {
        return;
    }
    files.files.clear();
    const int pictures = 1 + data[0] % 3;
    const int width = 16 + data[1] % 49;
    const int height = 16 + data[2] % 49;
    std::string param = "filename f.roq\ninput\n";
    for (int k = 0; k < pictures; k++) {
        const std::string name = "p" + std::to_string(k) + ".tga";
        // Each picture repeats the bytes from its own share of the input on.
        const size_t body = size - 3;
        const size_t offset = body * static_cast<size_t>(k) / static_cast<size_t>(pictures);
        files.files[name] = Picture(width, height, data + 3 + offset, body - offset);
        param += name + "\n";
    }
    files.files["f.rqp"] = param + "end_input\n";
    vxCmdArgs args;
    args.AppendArg("roq");
    args.AppendArg("f.rqp");
    try {
        RoqCommand(args);
    } catch (const vxTestError&) {
        return;
    }
    std::unique_ptr<vxCinematic> cin(vxCinematic::Alloc());
    if (cin->InitFromFile("f.roq", true)) {
        for (int t = 0; t < 200; t += 33) {
            cin->ImageForTime(t);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = Start();
    (void)started;
    if (size > (1 << 14)) {
        return 0;
    }
    if (VX_ROQ_FUZZ_KIND == 0) {
        FuzzParams(data, size);
    } else {
        FuzzEncode(data, size);
    }
    testCommon.Reset();
    return 0;
}
