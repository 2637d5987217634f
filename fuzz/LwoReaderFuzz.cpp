// libFuzzer target for the LightWave object reader: the input is an object of either form read
// through a file in memory; what the reader returns is turned into an ASE scene and built into a
// static model, whose surfaces must index only their own vertices. A crash, a read past a buffer,
// a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/ImporterFuzzSupport.h"
#include "renderer/models/ModelBuild.h"
#include "tools/importers/LwoObject.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartImporterFuzz();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImporterFuzzFiles().files["fuzz.lwo"] = std::string(reinterpret_cast<const char*>(data), size);
    uint32_t failId = 0;
    int failPos = -1;
    vxLwoObject* lwo = LoadLwoObject("fuzz.lwo", &failId, &failPos);
    if (lwo) {
        vxAseModel* ase = ConvertLWOToASE("fuzz.lwo", lwo, "fuzz.lwo");
        FreeAseModel(ase);
        vxRenderModelStatic model;
        model.name = "fuzz.lwo";
        ConvertLWOToModelSurfaces(&model, lwo);
        CheckImportedSurfaces(model);
        FreeLwoObject(lwo);
    }
    testCommon.Reset();
    return 0;
}
