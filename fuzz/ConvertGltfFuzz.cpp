// The glTF reader and every builder over it. convert_gltf reads the input as document text,
// convert_glb as a container; each is loaded at levels 1 and 4 from a memory file, then the
// mesh, every animation, the OBJ objects both ways, the static meshes and every animation at
// once are built. A crash, a read past a buffer, a leak or undefined behaviour is a finding.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/math/Angles.h"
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
#include "tools/convert/ConvertAllAnims.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/GltfReader.h"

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

#if defined(VX_CONVERT_FUZZ_GLB)
const char* const PATH = "fuzz.glb";
#else
const char* const PATH = "fuzz.gltf";
#endif

void BuildAll(const vxGltfReader& reader) {
    const vxVec3 offset(1.0f, -2.0f, 3.0f);
    const vxMat3 rotation = vxAngles(10.0f, 90.0f, -30.0f).ToMat3();
    vxMd5ConvertMesh mesh;
    if (reader.ToMd5Mesh(mesh, MD5_CONVERT_ADD_ORIGIN, &offset, &rotation, 2.0f)) {
        vxStr text;
        vxMd5MeshWriter::Format(mesh, text);
        vxList<vxMd5ConvertAnim> anims;
        ConvertAllGltfAnims(reader, anims, mesh, MD5_CONVERT_ADD_ORIGIN, &offset, &rotation, 2.0f);
        for (int a = 0; a < anims.Num(); a++) {
            vxMd5AnimWriter::Format(anims[a], text);
        }
    }
    mesh.FreeMeshes();
    vxMd5ConvertMesh renamed;
    if (reader.ToMd5Mesh(renamed, MD5_CONVERT_RENAME_ORIGIN, nullptr, nullptr, -1.0f)) {
        vxMd5ConvertAnim anim;
        reader.ToMd5Anim(anim, renamed, 0, MD5_CONVERT_RENAME_ORIGIN, nullptr, nullptr, -1.0f);
    }
    renamed.FreeMeshes();
    for (int noMerge = 0; noMerge < 2; noMerge++) {
        vxObjModel obj;
        reader.BuildObjSurfaces(obj, noMerge);
    }
    vxRenderModelStatic model;
    model.name = "models/fuzz";
    ConvertGLTFToModelSurfaces(&model, &reader);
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
    testCommon.Reset();
    files.files[PATH].assign(reinterpret_cast<const char*>(data), size);
    for (int level : {1, 4}) {
        vxGltfReader reader;
        if (reader.Load(PATH, level)) {
            BuildAll(reader);
        }
    }
    testCommon.Reset();
    return 0;
}
