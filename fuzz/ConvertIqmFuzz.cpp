// The IQM reader and every builder over it. The input is an IQM file read from memory in the
// load mode its first byte picks; the mesh is built under options from its second byte, then
// every animation, the OBJ objects and the static model's surfaces. A crash, a read past a
// list, a leak or undefined behaviour is a finding.
#include <cstdint>

#include "framework/files/File.h"
#include "fuzz/ConvertFuzzSupport.h"
#include "renderer/models/MD5Converted.h"
#include "renderer/models/ModelBuild.h"
#include "renderer/models/ModelObj.h"
#include "tests/support/TestCommon.h"
#include "tools/convert/IqmReader.h"

namespace {

void BuildAll(const vxIqmReader& reader, uint8_t options) {
    const vxConvertFuzzOptions o = ConvertFuzzOptions(options);
    vxMd5ConvertMesh mesh;
    if (reader.ToMd5Mesh(mesh, o.flags, o.offset, o.rotation, o.scale)) {
        vxStr text;
        vxMd5MeshWriter::Format(mesh, text);
        // One past the animations too: refused without a read.
        for (int a = 0; a <= reader.NumAnims() && a < 64; a++) {
            vxMd5ConvertAnim anim;
            if (reader.ToMd5Anim(anim, mesh, a, o.flags, o.offset, o.rotation, o.scale)) {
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
    StartImporterFuzz();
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
