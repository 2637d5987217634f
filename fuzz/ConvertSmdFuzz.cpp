// The SMD reader and its builders: the input (after its first byte) read as SMD text, built into
// an md5 mesh under the options the first byte picks and into an animation with itself as the
// model, written into memory; its OBJ objects and its static-model surfaces built too.
#include <cstdint>

#include "fuzz/ConvertFuzzSupport.h"
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelObj.h"
#include "renderer/models/ModelSkeletalScene.h"
#include "tools/convert/SmdConvert.h"
#include "tools/convert/SmdReader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartImporterFuzz();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    testCommon.Reset();
    const vxConvertFuzzOptions o = ConvertFuzzOptions(data[0]);
    vxSmdReader smd;
    if (smd.LoadText(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1), "fuzz.smd")) {
        vxMd5ConvertMesh mesh;
        if (smd.ToMd5Mesh(mesh, o.flags, o.offset, o.rotation, o.scale)) {
            vxStr text;
            vxMd5MeshWriter::Format(mesh, text);
            vxMd5ConvertAnim anim;
            if (smd.ToMd5Anim(smd, anim, mesh, o.flags, o.offset, o.rotation, o.scale)) {
                vxMd5AnimWriter::Format(anim, text);
            }
        }
        vxObjModel obj;
        smd.BuildObjSurfaces(obj);
        vxRenderModelStatic model;
        model.name = "models/fuzz";
        ConvertSMDToModelSurfaces(&model, &smd);
        model.PurgeModel();
    }
    testCommon.Reset();
    return 0;
}
