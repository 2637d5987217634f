// libFuzzer target for the ASE scene reader: the input is an ASE text read through a file in
// memory; what the reader returns is built into a static model, whose surfaces must index only
// their own vertices. A crash, a read past a buffer, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/ImporterFuzzSupport.h"
#include "renderer/models/ModelBuild.h"
#include "tools/importers/AseModel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartImporterFuzz();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImporterFuzzFiles().files["fuzz.ase"] = std::string(reinterpret_cast<const char*>(data), size);
    vxAseModel* ase = LoadAseFile("fuzz.ase");
    if (ase) {
        vxRenderModelStatic model;
        model.name = "fuzz.ase";
        ConvertASEToModelSurfaces(&model, ase);
        CheckImportedSurfaces(model);
        FreeAseModel(ase);
    }
    testCommon.Reset();
    return 0;
}
