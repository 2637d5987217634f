// The glTF reader and every builder over it. convert_gltf reads the input as document text,
// convert_glb as a container; each is loaded at levels 1 and 4 from a memory file, then the
// mesh, every animation, the OBJ objects both ways, the static meshes and every animation at
// once are built. A crash, a read past a buffer, a leak or undefined behaviour is a finding.
#include <cstdint>

#include "fuzz/ConvertFuzzSupport.h"
#include "renderer/models/MD5Converted.h"
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelObj.h"
#include "tests/support/TestCommon.h"
#include "tools/convert/ConvertAllAnims.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/GltfReader.h"

namespace {

#if defined(VX_CONVERT_FUZZ_GLB)
const char* const PATH = "fuzz.glb";
#else
const char* const PATH = "fuzz.gltf";
#endif

void BuildAll(const vxGltfReader& reader) {
    // The offset, the rotation and a scale of 2.
    const vxConvertFuzzOptions o = ConvertFuzzOptions(4 | 8 | 16);
    vxMd5ConvertMesh mesh;
    if (reader.ToMd5Mesh(mesh, MD5_CONVERT_ADD_ORIGIN, o.offset, o.rotation, o.scale)) {
        vxStr text;
        vxMd5MeshWriter::Format(mesh, text);
        vxList<vxMd5ConvertAnim> anims;
        ConvertAllGltfAnims(reader, anims, mesh, MD5_CONVERT_ADD_ORIGIN, o.offset, o.rotation, o.scale);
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
    StartImporterFuzz();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testCommon.Reset();
    ImporterFuzzFiles().files[PATH].assign(reinterpret_cast<const char*>(data), size);
    for (int level : {1, 4}) {
        vxGltfReader reader;
        if (reader.Load(PATH, level)) {
            BuildAll(reader);
        }
    }
    testCommon.Reset();
    return 0;
}
