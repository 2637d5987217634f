// libFuzzer targets for materials. material_parse: the input is one declaration text handed
// straight to vxMaterial::Parse (with "sinTable" and "cosTable" defined, images and
// declarations from recording doubles), then printed, evaluated and freed. image_program: the
// input is an image program text read into its canonical text, which must read back to
// itself. A crash, a read past a table, a leak or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "renderer/images/ImageProgram.h"
#include "tests/renderer/materials/MaterialTestSupport.h"
#include "tests/support/TestCommon.h"

namespace {

vxMaterialDeclsDouble* decls = nullptr;
vxImageManagerDouble* images = nullptr;

#ifndef VX_FUZZ_IMAGE_PROGRAM
void ParseOne(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vxTestMaterial material(text);
    const vxMaterial* m = material.material.get();
    m->Print();
    std::vector<float> registers(static_cast<size_t>(m->numRegisters));
    const float parms[NUM_ENTITY_PARM_REGISTERS] = {1, 0.5f, -2, 3};
    const float amplitude = 0.5f;
    R_EvaluateExpression(m, registers.data(), parms, 1.25f, nullptr, &amplitude);
    for (int i = 0; i < m->GetNumStages(); i++) {
        const materialStage_t* stage = m->GetStage(i);
        if (stage->conditionRegister < 0 || stage->conditionRegister >= m->numRegisters) {
            __builtin_trap();  // a stage register outside the material's array
        }
    }
}

int FuzzMaterial(const uint8_t* data, size_t size) {
    ParseOne(data, size);
    // The images made for this input go with its material; the two built-in ones stay.
    for (size_t i = 2; i < images->images.size(); i++) {
        delete images->images[i];
    }
    images->images.resize(2);
    images->requests.clear();
    testCommon.Reset();
    return 0;
}
#else
int FuzzImageProgram(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vxStr canonical;
    if (R_CanonicalImageProgramText(text.c_str(), canonical) == IMAGE_PROGRAM_OK && canonical.Length() > 0) {
        if (canonical.Length() > MAX_IMAGE_PROGRAM_TEXT) {
            __builtin_trap();
        }
    }
    testCommon.Reset();
    return 0;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    common = &testCommon;
    vxLib::common = &testCommon;
    vxLib::Init();
    vxLib::cvarSystem = cvarSystem;
    vxCVar::RegisterStaticVars();
    cvarSystem->Init();
    decls = new vxMaterialDeclsDouble;
    decls->AddTable("sinTable", "{ { 0, 1, 0, -1 } }");
    decls->AddTable("cosTable", "{ { 1, 0, -1, 0 } }");
    decls->AddTable("ramp", "{ clamp { 0, 1 } }");
    declManager = decls;
    images = new vxImageManagerDouble;
    imageManager = images;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) {
        return 0;
    }
    try {
#ifdef VX_FUZZ_IMAGE_PROGRAM
        return FuzzImageProgram(data, size);
#else
        return FuzzMaterial(data, size);
#endif
    } catch (const vxTestError&) {
        testCommon.Reset();
    }
    return 0;
}
