// libFuzzer targets for the model readers. model_obj: the input is OBJ text parsed into its
// record, whose four corner lists must stay parallel and a multiple of 3 long. ase_token: the
// input is ASE text read word by word; every word must fit the token field and the position
// must stay inside the text. A crash, a read past a buffer, a leak or undefined behaviour is a
// finding.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/FrameworkFuzzSupport.h"
#include "renderer/models/ModelObj.h"
#include "renderer/models/ModelScene.h"

namespace {

vxFuzzFiles files;

#ifndef VX_FUZZ_ASE_TOKEN
int FuzzObj(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vxObjModel* model = ParseOBJ("fuzz.obj", text.data(), static_cast<int>(text.size()));
    if (model) {
        for (int i = 0; i < model->objects.Num(); i++) {
            const vxObjObject* object = model->objects[i];
            const int n = object->vertexes.Num();
            if (n == 0 || n % 3 != 0 || object->texcoords.Num() != n || object->normals.Num() != n ||
                object->indexes.Num() != n) {
                __builtin_trap();
            }
        }
    }
    delete model;
    testCommon.Reset();
    return 0;
}
#else
int FuzzAseToken(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    memset(&ase, 0, sizeof(ase));
    ase.text = text.data();
    ase.position = ase.text;
    ase.length = static_cast<int>(text.size());
    while (ReadAseToken()) {
        if (strlen(ase.token) >= sizeof(ase.token) || ase.position < ase.text || ase.position > ase.text + ase.length) {
            __builtin_trap();
        }
    }
    return 0;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
#ifdef VX_FUZZ_ASE_TOKEN
    return FuzzAseToken(data, size);
#else
    return FuzzObj(data, size);
#endif
}
