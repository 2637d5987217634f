// The IQM reader and every builder over it. The input is an IQM file read from memory in the
// load mode its first byte picks; the mesh is built under options from its second byte, then
// every animation, the OBJ objects and the static model's surfaces. A crash, a read past a
// list, a leak or undefined behaviour is a finding.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/math/Angles.h"
#include "framework/files/File.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "renderer/Material.h"
#include "renderer/models/MD5Converted.h"
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/models/ModelObj.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderSystemLocal.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/TestCommon.h"
#include "tools/convert/IqmReader.h"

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

void BuildAll(const vxIqmReader& reader, uint8_t options) {
    const vxVec3 offset(1.0f, -2.0f, 3.0f);
    const vxMat3 rotation = vxAngles(10.0f, 90.0f, -30.0f).ToMat3();
    const int flags = options & 3;
    const vxVec3* o = (options & 4) ? &offset : nullptr;
    const vxMat3* r = (options & 8) ? &rotation : nullptr;
    const float scale = (options & 16) ? 2.0f : -1.0f;
    vxMd5ConvertMesh mesh;
    if (reader.ToMd5Mesh(mesh, flags, o, r, scale)) {
        vxStr text;
        vxMd5MeshWriter::Format(mesh, text);
        // One past the animations too: refused without a read.
        for (int a = 0; a <= reader.NumAnims() && a < 64; a++) {
            vxMd5ConvertAnim anim;
            if (reader.ToMd5Anim(anim, mesh, a, flags, o, r, scale)) {
                vxMd5AnimWriter::Format(anim, text);
            }
        }
    }
    mesh.FreeMeshes();
    vxObjModel obj;
    reader.BuildObjSurfaces(obj);
    vxRenderModelStatic model;
    model.name = "models/fuzz.iqm";
    ConvertIQMToModelSurfaces(&model, &reader);
    model.PurgeModel();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    StartFuzzEngineCore(&files);
    declManager = new vxFuzzMaterials;
    tr.defaultMaterial = new vxMaterial;
    R_InitTriSurfData();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    testCommon.Reset();
    vxIqmReader reader;
    // The reader closes what it holds through the file system; the fuzz one deletes it.
    reader.file = new vxFile_Memory("fuzz.iqm", reinterpret_cast<const char*>(data) + 2, static_cast<int>(size - 2));
    if (reader.Parse("fuzz.iqm", data[0] % 7)) {
        BuildAll(reader, data[1]);
    }
    testCommon.Reset();
    return 0;
}
