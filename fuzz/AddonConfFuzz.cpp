// libFuzzer target for "addon.conf": arbitrary text parsed as an addon definition; every map
// it keeps must have its path, and a refused text leaves nothing behind.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/files/FileSystemLocal.h"
#include "fuzz/FrameworkFuzzSupport.h"

namespace {
vxFuzzFiles files;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vxAddonInfo* info = vxFileSystemLocal::ParseAddonDef(text.c_str(), static_cast<int>(size));
    if (info) {
        for (int i = 0; i < info->mapDecls.Num(); i++) {
            if (!info->mapDecls[i]->FindKey("path"))
                abort();
        }
        delete info;
    }
    testCommon.Reset();
    return 0;
}
