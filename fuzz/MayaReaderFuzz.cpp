// libFuzzer target for the Maya ASCII reader: the input is a scene text read through a file in
// memory; what the reader returns is built into a static model, whose surfaces must index only
// their own vertices. A crash, a read past a buffer, a leak or undefined behaviour is a
// finding; a refused file is only a warning.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/ImporterFuzzSupport.h"
#include "renderer/models/ModelBuild.h"
#include "tools/importers/MayaReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartImporterFuzz();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImporterFuzzFiles().files["fuzz.ma"] = std::string(reinterpret_cast<const char*>(data), size);
    vxMayaModel* ma = LoadMayaFile("fuzz.ma");
    if (ma) {
        vxRenderModelStatic model;
        model.name = "fuzz.ma";
        ConvertMAToModelSurfaces(&model, ma);
        CheckImportedSurfaces(model);
        FreeMayaModel(ma);
    }
    testCommon.Reset();
    return 0;
}
