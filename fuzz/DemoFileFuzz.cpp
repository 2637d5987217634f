// libFuzzer target for demo files. The first byte picks the mode:
// - read (even): the rest is a demo file, read as records (a kind, then a table string, a
//   dictionary, a string or floats) until its final 0; a damaged table may end it with
//   "demo hash index out of range", nothing worse;
// - write and read back (odd): the second byte is the scheme, the rest lines of text, each
//   written through the string table (every third as a dictionary pair) and read back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/lib/Dict.h"
#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/files/DemoFile.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"

namespace {

// One file in memory: read from the input, or written and then read back.
class OneFileSystem : public vxFileSystemDouble {
public:
    std::string data;
    class Out : public vxFile_Memory {
    public:
        explicit Out(std::string& to) : vxFile_Memory("fuzz.demo"), to(to) {}
        ~Out() override { to.assign(filePtr ? filePtr : "", static_cast<size_t>(fileSize)); }
        std::string& to;
    };
    vxFile* OpenFileReadDefault(const char*, bool, const char*) override {
        const char* bytes = data.data();
        return new vxFile_Memory("fuzz.demo", bytes, static_cast<int>(data.size()));
    }
    vxFile* OpenFileWrite(const char*, const char*) override { return new Out(data); }
};

OneFileSystem files;

bool Start() {
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::Init();
    vxLib::cvarSystem = cvarSystem;
    vxCVar::RegisterStaticVars();
    fileSystem = &files;
    return true;
}

void ReadRecords(vxDemoFile& demo) {
    vxDict dict;
    vxStr text;
    float values[3];
    for (int record = 0; record < 4096; record++) {
        int kind = 0;
        demo.ReadInt(kind);
        if (kind == 0) {
            return;
        }
        switch (kind & 3) {
            case 0: demo.ReadHashString(); break;
            case 1: demo.ReadDict(dict); break;
            case 2: demo.ReadString(text); break;
            default: demo.Read(values, sizeof(values)); break;
        }
    }
}

void WriteAndReadBack(int scheme, const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size; i++) {
        if (data[i] == '\n') {
            lines.emplace_back();
        } else if (data[i] != 0) {
            lines.back() += static_cast<char>(data[i]);
        }
    }
    com_compressDemos.SetInteger(scheme);
    vxDemoFile demo;
    if (!demo.OpenForWriting("fuzz.demo")) {
        abort();
    }
    std::vector<vxDict> written(lines.size());
    for (size_t i = 0; i < lines.size(); i++) {
        if (i % 3 == 2) {
            written[i].Set(lines[i].c_str(), lines[i - 1].c_str());
            demo.WriteDict(written[i]);
        } else {
            demo.WriteHashString(lines[i].c_str());
        }
    }
    demo.Close();
    if (!demo.OpenForReading("fuzz.demo")) {
        abort();
    }
    for (size_t i = 0; i < lines.size(); i++) {
        if (i % 3 == 2) {
            vxDict dict;
            demo.ReadDict(dict);
            const vxDict& was = written[i];
            if (dict.GetNumKeyVals() != was.GetNumKeyVals()) {
                abort();
            }
            for (int pair = 0; pair < was.GetNumKeyVals(); pair++) {
                if (strcmp(dict.GetKeyVal(pair)->GetKey().c_str(), was.GetKeyVal(pair)->GetKey().c_str()) != 0 ||
                    strcmp(dict.GetKeyVal(pair)->GetValue().c_str(), was.GetKeyVal(pair)->GetValue().c_str()) != 0) {
                    abort();
                }
            }
        } else if (lines[i] != demo.ReadHashString()) {
            abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Start();
    (void)started;
    if (size < 2) {
        return 0;
    }
    testCommon.Reset();
    com_preloadDemos.SetBool((data[0] & 2) != 0);
    if (data[0] & 1) {
        WriteAndReadBack(data[1] % 6, data + 2, size - 2);
        return 0;
    }
    files.data.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    vxDemoFile demo;
    try {
        if (demo.OpenForReading("fuzz.demo")) {
            ReadRecords(demo);
        }
    } catch (const vxTestError&) {
        // "demo hash index out of range": the demo is closed.
    }
    return 0;
}
