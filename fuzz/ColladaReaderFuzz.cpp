// libFuzzer target for the Collada reader: the input is a document read through a file in
// memory; what the reader returns is built into a static model, whose surfaces must index only
// their own vertices. A crash, a read past a buffer, a leak, deep recursion or undefined
// behaviour is a finding; a refused document is only a warning.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/ImporterFuzzSupport.h"
#include "renderer/models/ModelBuild.h"
#include "tools/importers/ColladaParser.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartImporterFuzz();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImporterFuzzFiles().files["fuzz.dae"] = std::string(reinterpret_cast<const char*>(data), size);
    ColladaParser* dae = LoadColladaFile("fuzz.dae");
    if (dae) {
        vxRenderModelStatic model;
        model.name = "fuzz.dae";
        ConvertDAEToModelSurfaces(&model, dae);
        CheckImportedSurfaces(model);
        delete dae;
    }
    testCommon.Reset();
    return 0;
}
