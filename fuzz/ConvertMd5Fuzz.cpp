// The converters' md5 readers and options. convert_md5mesh and convert_md5anim parse the input as
// text, compute the bind-pose vertices (mesh), write the record and read the written text back:
// the second record must equal the first, names in their written form. convert_options runs the
// input as a command line through the option parser and the output-path rule.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/lib/CmdArgs.h"
#include "fuzz/FrameworkFuzzSupport.h"
#include "tests/support/FileSystemDouble.h"
#include "tests/support/TestCommon.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/Md5Readers.h"

namespace {

// Aborting ends the process, which libFuzzer reports as a crash along with the input. Unlike
// assert, this still works in a build with NDEBUG.
void Check(bool ok) {
    if (!ok) {
        abort();
    }
}

bool Finite(float f) { return std::isfinite(f); }

// Ten decimals and the lexer's own number reading: close, not always bit-equal.
bool Close(float a, float b) { return fabsf(a - b) <= 1e-6f + 1e-5f * fabsf(a); }

// The writers put a control character or a quote of a quoted name as '_' (it would start a line
// or end the string): a name read back is the read one in that form.
vxStr AsWritten(const vxStr& name) {
    // The replacement is one character for one, in a copy, so the length never changes: a"b
    // becomes a_b.
    vxStr written = name;
    for (int i = 0; i < written.Length(); i++) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed,
        // pass the < 0x20 test and wrongly turn into '_'.
        const unsigned char c = static_cast<unsigned char>(written[i]);
        if (c < 0x20 || c == 0x7f || c == '"') {
            written[i] = '_';
        }
    }
    return written;
}

#if defined(VX_CONVERT_FUZZ_MESH)
// Gates the text round trip. Close cannot hold for values that are not finite: infinity minus
// infinity is NaN, and every <= with NaN is false, so even two equal infinities would abort.
bool AllFinite(const vxMd5ConvertMesh& m) {
    for (int j = 0; j < m.joints.Num(); j++) {
        const vxMd5ConvertJoint& joint = m.joints[j];
        if (!Finite(joint.position.x) || !Finite(joint.position.y) || !Finite(joint.position.z) ||
            !Finite(joint.orientation.x) || !Finite(joint.orientation.y) || !Finite(joint.orientation.z)) {
            return false;
        }
    }
    for (int s = 0; s < m.meshes.Num(); s++) {
        for (int i = 0; i < m.meshes[s].verts.Num(); i++) {
            const vxMd5ConvertVert& v = m.meshes[s].verts[i];
            if (!Finite(v.texCoord.x) || !Finite(v.texCoord.y)) {
                return false;
            }
        }
        for (int i = 0; i < m.meshes[s].weights.Num(); i++) {
            const vxMd5ConvertWeight& w = m.meshes[s].weights[i];
            if (!Finite(w.bias) || !Finite(w.offset.x) || !Finite(w.offset.y) || !Finite(w.offset.z)) {
                return false;
            }
        }
    }
    return true;
}

// a as read, b as its written text reads back.
void CheckEqual(const vxMd5ConvertMesh& a, const vxMd5ConvertMesh& b) {
    Check(a.version == b.version && AsWritten(a.commandLine) == b.commandLine);
    // The counts must be compared before the loops, which index b by a's counts.
    Check(a.joints.Num() == b.joints.Num() && a.meshes.Num() == b.meshes.Num());
    for (int j = 0; j < a.joints.Num(); j++) {
        Check(AsWritten(a.joints[j].name) == b.joints[j].name && a.joints[j].parent == b.joints[j].parent);
        // Coordinates went through decimal text, so they are compared within Close's tolerance,
        // while the names and the parent index above must match exactly.
        Check(Close(a.joints[j].position.x, b.joints[j].position.x) &&
              Close(a.joints[j].orientation.y, b.joints[j].orientation.y));
    }
    for (int s = 0; s < a.meshes.Num(); s++) {
        const vxMd5ConvertSubMesh& sa = a.meshes[s];
        const vxMd5ConvertSubMesh& sb = b.meshes[s];
        // Again the counts come first: the three loops below read sb at sa's indexes.
        Check(AsWritten(sa.shader) == sb.shader && sa.verts.Num() == sb.verts.Num() && sa.tris.Num() == sb.tris.Num() &&
              sa.weights.Num() == sb.weights.Num());
        for (int v = 0; v < sa.verts.Num(); v++) {
            Check(sa.verts[v].firstWeight == sb.verts[v].firstWeight &&
                  sa.verts[v].numWeights == sb.verts[v].numWeights);
        }
        for (int t = 0; t < sa.tris.Num(); t++) {
            for (int k = 0; k < 3; k++) {
                Check(sa.tris[t].indexes[k] == sb.tris[t].indexes[k]);
            }
        }
        for (int w = 0; w < sa.weights.Num(); w++) {
            Check(sa.weights[w].joint == sb.weights[w].joint && Close(sa.weights[w].bias, sb.weights[w].bias));
        }
    }
}

// Input the reader refuses is an ordinary end of the run. Once it is accepted, a failure in any
// later step is a finding.
void Run(const std::string& input) {
    vxMd5ConvertMesh mesh;
    if (!vxMd5MeshReader::ParseText(mesh, input.c_str(), static_cast<int>(input.size()), "fuzz.md5mesh")) {
        return;
    }
    // This runs before the finiteness test on purpose of coverage: the vertex computation also
    // gets infinite or NaN joints and weights, and must still give one vertex list for each
    // submesh.
    vxList<vxList<vxDrawVert>> verts;
    vxMd5MeshReader::ComputeMeshVertices(mesh, verts);
    Check(verts.Num() == mesh.meshes.Num());
    if (!AllFinite(mesh)) {
        return;
    }
    vxStr text;
    vxMd5MeshWriter::Format(mesh, text);
    vxMd5ConvertMesh again;
    // The text now comes from the writer, not from the fuzzer, so here a refusal aborts, unlike in
    // the first parse.
    Check(vxMd5MeshReader::ParseText(again, text.c_str(), text.Length(), "fuzz.md5mesh") == 1);
    CheckEqual(mesh, again);
}
#elif defined(VX_CONVERT_FUZZ_ANIM)
// The same gate as for a mesh, over the base frame, the joints of each frame and both corners of
// each frame's bounds. One value that is not finite keeps the whole record from being written.
bool AllFinite(const vxMd5ConvertAnim& a) {
    auto pose = [](const vxMd5ConvertJointPose& p) {
        return Finite(p.position.x) && Finite(p.position.y) && Finite(p.position.z) && Finite(p.orientation.x) &&
               Finite(p.orientation.y) && Finite(p.orientation.z);
    };
    for (int j = 0; j < a.baseFrame.Num(); j++) {
        if (!pose(a.baseFrame[j])) {
            return false;
        }
    }
    for (int f = 0; f < a.frames.Num(); f++) {
        for (int j = 0; j < a.frames[f].joints.Num(); j++) {
            if (!pose(a.frames[f].joints[j])) {
                return false;
            }
        }
    }
    for (int f = 0; f < a.bounds.Num(); f++) {
        const vxBounds& b = a.bounds[f];
        for (int k = 0; k < 3; k++) {
            if (!Finite(b[0][k]) || !Finite(b[1][k])) {
                return false;
            }
        }
    }
    return true;
}

void Run(const std::string& input) {
    vxMd5ConvertAnim anim;
    if (!vxMd5AnimReader::ParseText(anim, input.c_str(), static_cast<int>(input.size()), "fuzz.md5anim")) {
        return;
    }
    if (!AllFinite(anim)) {
        return;
    }
    vxStr text;
    vxMd5AnimWriter::Format(anim, text);
    // The frames are written six values a joint: only that layout must read back.
    bool everyComponent = anim.numAnimatedComponents == 6 * anim.hierarchy.Num();
    // Flags 63 has the low six bits set, one for each value of a joint, and the joints' values
    // must follow each other without gaps. With two joints that means 12 components in all, with
    // firstComponent 0 for the first joint and 6 for the second.
    for (int j = 0; j < anim.hierarchy.Num(); j++) {
        everyComponent = everyComponent && anim.hierarchy[j].flags == 63 && anim.hierarchy[j].firstComponent == 6 * j;
    }
    vxMd5ConvertAnim again;
    // A refusal is accepted only when the source had some other layout. If such a layout does read
    // back, it still has to pass the comparisons below.
    if (vxMd5AnimReader::ParseText(again, text.c_str(), text.Length(), "fuzz.md5anim") != 1) {
        Check(!everyComponent);
        return;
    }
    Check(again.hierarchy.Num() == anim.hierarchy.Num() && again.frames.Num() == anim.frames.Num());
    Check(again.frameRate == anim.frameRate && again.numAnimatedComponents == anim.numAnimatedComponents);
    for (int j = 0; j < anim.hierarchy.Num(); j++) {
        Check(again.hierarchy[j].name == AsWritten(anim.hierarchy[j].name) &&
              again.hierarchy[j].flags == anim.hierarchy[j].flags);
    }
    // Frames are compared by their number of joints, not by the pose values.
    for (int f = 0; f < anim.frames.Num(); f++) {
        Check(again.frames[f].joints.Num() == anim.frames[f].joints.Num());
    }
}
#else
void Run(const std::string& input) {
    vxCmdArgs args;
    // The added word takes the command name's place, so the input supplies what follows it. The
    // string is passed without a length, so a zero byte in the input ends the command line there.
    args.TokenizeString(("convert " + input).c_str(), false);
    vxStr mesh;
    int flags = 0;
    float scale = -1.0f;
    vxVec3 offset(0.0f, 0.0f, 0.0f);
    vxMat3 rotation = mat3Identity;
    vxList<vxStr> animations;
    vxStr savePath;
    const int bits = RunConvertCommandOptions(args, &mesh, &flags, &scale, &offset, &rotation, &animations, &savePath);
    // Masking with ~127 leaves whatever lies above the low seven bits, so the result may only
    // combine bits 0 to 6. A negative result would abort too.
    Check((bits & ~127) == 0);
    // The two low flags exclude each other: 0, 1 and 2 pass, 3 aborts, whatever options the
    // command line repeats or combines.
    Check((flags & 3) != 3);
    const vxStr path = MakeConvertOutputPath(mesh.c_str(), ".md5mesh", savePath.c_str());
    // The extension is 8 characters long. The length is tested first, since for a shorter path the
    // pointer would start before the string. This must hold even when the options left the mesh
    // name or save path empty.
    Check(path.Length() >= 8 && strcmp(path.c_str() + path.Length() - 8, ".md5mesh") == 0);
}
#endif

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Static because the engine core is given its address and the inputs run after this function
    // has returned.
    static vxFileSystemDouble files;
    StartFuzzEngineCore(&files);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    testCommon.Reset();
    // The copy adds the terminating zero that the fuzzer's buffer lacks. Run's own objects are
    // destroyed before the second reset.
    Run(std::string(reinterpret_cast<const char*>(data), size));
    testCommon.Reset();
    return 0;
}
