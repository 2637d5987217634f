// The version-6 md5 reader and its builders. convert_md5v6mesh reads the input (after its first
// byte) as a v6 md5mesh and builds it, and a fixed animation against it; convert_md5v6anim reads
// it as a v6 md5anim and builds it against a fixed mesh. The first byte picks the options; the
// records are written into memory.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/math/Angles.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"
#include "tools/convert/Md5V6Convert.h"
#include "tools/convert/Md5V6Reader.h"

namespace {

// Bone b is a child of a, 4 units along z. Each vertex of the single triangle has one weight of
// bias 1: the first on bone 0, the other two on bone 1.
const char* const FIXED_MESH =
    "MD5Version 6 commandline \"\" numbones 2 bone 0 { name \"a\" bindpos 0 0 0 bindmat 1 0 0 0 1 0 0 0 1 } "
    "bone 1 { name \"b\" bindpos 0 0 4 bindmat 1 0 0 0 1 0 0 0 1 parent \"a\" } nummeshes 1 mesh 0 { shader \"s\" "
    "numverts 3 vert 0 0 0 0 1 vert 1 1 0 1 1 vert 2 0 1 2 1 numtris 1 tri 0 0 2 1 numweights 3 weight 0 0 1 0 0 0 "
    "weight 1 1 1 1 0 0 weight 2 1 1 0 1 0 }";
// The first channel moves joint b, which FIXED_MESH has. A fuzzed mesh need not have it, so the
// builder can also meet a channel without a matching bone.
const char* const FIXED_ANIM =
    "MD5Version 6 commandline \"\" numchannels 2 channel 0 { joint \"b\" attribute \"pitch\" starttime 0 endtime 1 "
    "framerate 24 strings 0 range 0 3 keys 2 10 20 } channel 1 { joint \"boundsMin\" attribute \"x\" starttime 0 "
    "endtime 1 framerate 24 strings 0 range 0 3 keys 1 0 }";

// The animation is built against the converted mesh, so the mesh comes first and both get the same
// options. For example, 22 is 16 + 4 + 2: flags 2, the offset, no rotation and a scale of 2. Bits
// 5 to 7 are ignored.
void Build(const vxMd5V6Mesh& source, const vxMd5V6Anim& sourceAnim, uint8_t options) {
    const vxVec3 offset(1.0f, -2.0f, 3.0f);
    const vxMat3 rotation = vxAngles(10.0f, 90.0f, -30.0f).ToMat3();
    const int flags = options & 3;
    const vxVec3* o = (options & 4) ? &offset : nullptr;
    const vxMat3* r = (options & 8) ? &rotation : nullptr;
    const float scale = (options & 16) ? 2.0f : -1.0f;
    vxMd5ConvertMesh mesh;
    if (!BuildMd5V6Mesh(source, mesh, flags, o, r, scale)) {
        return;
    }
    vxStr text;
    vxMd5MeshWriter::Format(mesh, text);
    vxMd5ConvertAnim anim;
    if (BuildMd5V6Anim(sourceAnim, source, anim, mesh, flags, o, r, scale)) {
        vxMd5AnimWriter::Format(anim, text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static vxFileSystemDouble files;
    StartFuzzEngineCore(&files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The options byte must exist. An input of just that byte goes on with empty text.
    if (size < 1) {
        return 0;
    }
    testCommon.Reset();
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    vxMd5V6Mesh mesh;
    vxMd5V6Anim anim;
#if defined(VX_CONVERT_FUZZ_V6_MESH)
    // The input is parsed first, so the fixed animation is read only for a mesh the reader
    // accepted. Both records are local, so nothing carries over to the next input.
    if (vxMd5V6Reader::ParseMeshText(mesh, input.c_str(), static_cast<int>(input.size()), "fuzz.md5mesh") &&
        vxMd5V6Reader::ParseAnimText(anim, FIXED_ANIM, static_cast<int>(strlen(FIXED_ANIM)), "fixed.md5anim")) {
        Build(mesh, anim, data[0]);
    }
#else
    // The roles are swapped: the fixed mesh is parsed anew for each input, and the input is read
    // as the animation.
    if (vxMd5V6Reader::ParseMeshText(mesh, FIXED_MESH, static_cast<int>(strlen(FIXED_MESH)), "fixed.md5mesh") &&
        vxMd5V6Reader::ParseAnimText(anim, input.c_str(), static_cast<int>(input.size()), "fuzz.md5anim")) {
        Build(mesh, anim, data[0]);
    }
#endif
    testCommon.Reset();
    return 0;
}
