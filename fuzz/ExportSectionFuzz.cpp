// libFuzzer target for "export" sections: the input (after one byte choosing the section mask,
// the force flag and the converter's answer) is a declaration file run through the exporter
// with a converter double. Sources "models/a.ma" and "models/b.ma" exist, and
// "models/a.md5mesh" carries a header for the up-to-date test. Bad syntax must end in warnings;
// crashes, reads past the input, leaks and undefined behaviour are findings.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/EntityFuzzSupport.h"
#include "game/SysCvar.h"
#include "game/anim/ModelExport.h"
#include "tests/support/FileSystemDouble.h"

namespace {

class vxExportFuzzFiles : public vxFileSystemDouble {
public:
    std::string declarations;

    int ReadFile(const char* path, void** buffer, int* timestamp) override {
        const std::string* text = Find(path);
        if (timestamp) {
            *timestamp = text ? 2 : -1;
        }
        if (buffer) {
            *buffer = nullptr;
        }
        if (!text) {
            return -1;
        }
        if (buffer) {
            char* copy = new char[text->size() + 1];
            memcpy(copy, text->data(), text->size());
            copy[text->size()] = '\0';
            *buffer = copy;
        }
        return static_cast<int>(text->size());
    }
    void FreeFile(void* buffer) override { delete[] static_cast<char*>(buffer); }

private:
    const std::string* Find(const char* path) const {
        static const std::string source = "source";
        static const std::string header = "MD5Version 10\ncommandline \"mesh models/a.ma -dest models/a.md5mesh\"\n";
        if (strcmp(path, "def/fuzz.def") == 0) {
            return &declarations;
        }
        if (strcmp(path, "models/a.ma") == 0 || strcmp(path, "models/b.ma") == 0) {
            return &source;
        }
        return strcmp(path, "models/a.md5mesh") == 0 ? &header : nullptr;
    }
};

class vxExportFuzzConverter : public vxModelConverter {
public:
    const char* answer = "Ok";
    const char* ConvertModel(const char*, const char* commandLine) override {
        return commandLine[0] ? answer : "empty";
    }
    void Shutdown() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = (StartFuzzGame(), true);
    (void)started;
    if (size < 1 || size > (1 << 16)) {
        return 0;
    }
    static vxExportFuzzFiles files;
    static vxExportFuzzConverter converter;
    fileSystem = &files;
    vxLib::fileSystem = &files;
    files.declarations.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    g_exportMask.SetString((data[0] & 1) ? "fred" : "");
    vxModelExporter::forceExport = (data[0] & 2) != 0;
    converter.answer = (data[0] & 4) ? "bad joint" : "Ok";
    modelConverter = (data[0] & 8) ? nullptr : &converter;
    testCommon.Reset();
    try {
        modelExporter->ExportModelsFromFile("def/fuzz.def");
    } catch (const std::exception&) {
    }
    modelExporter->Shutdown();
    vxModelExporter::forceExport = false;
    return 0;
}
