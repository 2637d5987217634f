// The SMD reader and its builders: the input (after its first byte) read as SMD text, built into
// an md5 mesh under the options the first byte picks and into an animation with itself as the
// model, written into memory; its OBJ objects and its static-model surfaces built too.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/math/Angles.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "renderer/Material.h"
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/models/ModelObj.h"
#include "renderer/models/ModelSkeletalScene.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/support/DeclManagerDouble.h"
#include "tools/convert/SmdConvert.h"
#include "tools/convert/SmdReader.h"

namespace {

vxFuzzFiles files;

class vxFuzzMaterials : public vxDeclManagerDouble {
public:
    std::map<std::string, std::unique_ptr<vxMaterial>> materials;
    const vxMaterial* FindMaterial(const char* name, bool) override {
        std::unique_ptr<vxMaterial>& slot = materials[name];
        if (!slot) {
            slot.reset(new vxMaterial);
        }
        return slot.get();
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    declManager = new vxFuzzMaterials;
    tr.defaultMaterial = new vxMaterial;
    R_InitTriSurfData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    testCommon.Reset();
    static const vxVec3 offset(1.0f, -2.0f, 3.0f);
    static const vxMat3 rotation = vxAngles(10.0f, 90.0f, -30.0f).ToMat3();
    const uint8_t options = data[0];
    const int flags = options & 3;
    const vxVec3* o = (options & 4) ? &offset : nullptr;
    const vxMat3* r = (options & 8) ? &rotation : nullptr;
    const float scale = (options & 16) ? 2.0f : -1.0f;
    vxSmdReader smd;
    if (smd.LoadText(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1), "fuzz.smd")) {
        vxMd5ConvertMesh mesh;
        if (smd.ToMd5Mesh(mesh, flags, o, r, scale)) {
            vxStr text;
            vxMd5MeshWriter::Format(mesh, text);
            vxMd5ConvertAnim anim;
            if (smd.ToMd5Anim(smd, anim, mesh, flags, o, r, scale)) {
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
