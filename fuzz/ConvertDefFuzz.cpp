// md5convert entity definitions: the input's lines ("key<TAB>value", a line without a tab a key
// with an empty value) make the definition's dictionary, which is parsed for conversion and for
// cleaning (the settings read back), converted (the type's handler runs against a file system
// that holds no source) and cleaned (the file system finds the first output it is asked about
// and removes nothing on disk).
#include <cstdint>
#include <string>

#include "framework/decls/DeclEntityDef.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/DeclRecordDouble.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/Md5ConvertDefs.h"

namespace {

// What the parse gave: enough to keep every field of the settings read.
size_t Record(const vxMd5ConvertSettings& settings) {
    size_t characters = settings.mesh.Length() + settings.savePath.Length() + settings.type.Length();
    for (int i = 0; i < settings.animations.Num(); i++) {
        characters += settings.animations[i].Length() + settings.animationNames[i].Length();
    }
    return characters + static_cast<size_t>(settings.flags) + (settings.scale > 0.0f ? 1 : 0);
}

// Outputs seem present once, so the cleaning's "left in place" path runs too; no OS path is
// given, so nothing on disk is touched.
class vxCleanFiles : public vxFuzzFiles {
public:
    int ReadFile(const char* relativePath, void** buffer, int* timestamp) override {
        if (buffer == nullptr && asked++ == 0) {
            return 1;
        }
        return vxFuzzFiles::ReadFile(relativePath, buffer, timestamp);
    }
    const char* RelativePathToOSPath(const char*, const char*) override { return ""; }
    int asked = 0;
};

class vxOneDef : public vxDeclManagerDouble {
public:
    const vxDecl* FindType(declType_t, const char*, bool) override { return def; }
    const vxDecl* def = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static vxCleanFiles files;
    StartFuzzEngineCore(&files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testCommon.Reset();
    vxDeclEntityDef def;
    vxDeclRecordDouble record(&def, "md5convert/fuzz", DECL_ENTITYDEF);
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    while (at < input.size()) {
        size_t end = input.find('\n', at);
        if (end == std::string::npos) {
            end = input.size();
        }
        const std::string line = input.substr(at, end - at);
        const size_t tab = line.find('\t');
        const std::string key = line.substr(0, tab);
        const std::string value = tab == std::string::npos ? "" : line.substr(tab + 1);
        def.keyValues.Set(key.c_str(), value.c_str());
        at = end + 1;
    }
    vxOneDef decls;
    decls.def = &def;
    vxDeclManager* const previous = declManager;
    declManager = &decls;
    static_cast<vxCleanFiles*>(fileSystem)->asked = 0;
    for (const bool converting : {true, false}) {
        vxMd5ConvertSettings settings;
        if (ParseMd5ConvertEntityDef(settings, &def, converting)) {
            volatile size_t seen = Record(settings);
            (void)seen;
        }
    }
    ConvertMd5EntityDef(&def);
    FindMd5ConvertEntityDef("fuzz");
    CleanConvertedMd5EntityDef(&def);
    declManager = previous;
    testCommon.Reset();
    return 0;
}
