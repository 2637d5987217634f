// libFuzzer target for the skeletal and vertex-animated model readers (VX_MODELMD_FUZZ_MD3
// chooses): the input is an md5mesh text or an MD3 file. What loads is skinned in its bind pose
// or interpolated at every frame, so a count or index that escapes its arrays is found;
// crashes, reads past the input and leaks are findings.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/geometry/DrawVert.h"
#include "core/lib/Lib.h"
#include "core/simd/Simd.h"
#include "framework/decls/DeclManager.h"
#include "renderer/models/ModelMD3.h"
#include "renderer/models/ModelMD5.h"
#include "renderer/shadows/TriSurf.h"
#include "tests/support/DeclManagerDouble.h"
#include "tests/support/TestCommon.h"

namespace {

#if !VX_MODELMD_FUZZ_MD3
float FuzzMD5(const uint8_t* data, size_t size) {
    vxMD5MeshText text;
    if (!ParseMD5MeshText(reinterpret_cast<const char*>(data), static_cast<int>(size), "fuzz.md5mesh", text)) {
        return 0.0f;
    }
    float sum = 0.0f;
    const vxJointMat* joints = text.bindMatrices.Num() > 0 ? &text.bindMatrices[0] : nullptr;
    for (int m = 0; m < text.meshes.Num(); m++) {
        const vxMD5Mesh& mesh = *text.meshes[m];
        std::vector<vxDrawVert> verts(static_cast<size_t>(mesh.NumVerts()) + 1);
        mesh.TransformScaledVerts(verts.data(), joints, 2.0f);
        const vxBounds bounds = mesh.CalcBounds(joints);
        sum += bounds[0].x + mesh.NearestJoint(0, 1, 2);
    }
    return sum;
}
#else
float FuzzMD3(const uint8_t* data, size_t size) {
    vxMD3Data md3;
    vxList<const vxMaterial*> materials;
    if (!LoadMD3Data(data, static_cast<int>(size), "fuzz.md3", md3, materials)) {
        return 0.0f;
    }
    float sum = 0.0f;
    for (int s = 0; s < md3.surfaces.Num(); s++) {
        const md3Surface_t& surface = *md3.surfaces[s];
        std::vector<vxDrawVert> verts(static_cast<size_t>(surface.numVerts) + 1);
        for (int f = 0; f < md3.frames.Num() && f < 4; f++) {
            MD3_LerpPositions(surface, f + 1, f, 0.5f, verts.data());
            sum += verts[0].position.x;
        }
    }
    return sum;
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) {
        return 0;
    }
    common = &testCommon;
    vxLib::common = &testCommon;
    if (simdProcessor == nullptr) {
        vxSIMD::Init();
        R_InitTriSurfData();
    }
    testCommon.Reset();
    vxDeclManagerDouble decls;
    declManager = &decls;
    // A copy of exactly the input's bytes, so a read one past them is caught.
    std::vector<uint8_t> copy(data, data + size);
#if VX_MODELMD_FUZZ_MD3
    const float sum = FuzzMD3(copy.data(), size);
#else
    const float sum = FuzzMD5(copy.data(), size);
#endif
    declManager = nullptr;
    return sum == 1234.5f ? 1 : 0;
}
