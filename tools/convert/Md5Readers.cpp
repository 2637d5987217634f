// md5mesh and md5anim version 10 text into the converted records. Every index is checked
// against the table it names before anything uses it; the first fault ends the read.
#include "tools/convert/Md5Readers.h"

#include <cmath>
#include <cstdarg>

#include "framework/files/FileSystem.h"
#include "tools/convert/ConvertLexer.h"
#include "tools/convert/ConvertSteps.h"

namespace {

// An animation keeps adjacent quoted strings apart.
const int MESH_LEXER_FLAGS = CONVERT_LEXER_FLAGS;
const int ANIM_LEXER_FLAGS = CONVERT_LEXER_FLAGS | LEXER_NO_STRING_CONCAT;

// The stored three give w, kept defined for a slightly long vector.
vxQuat ExpandOrientation(const float* xyz) {
    // A unit quaternion's w follows from the other three: (0.6, 0, 0) gives sqrt(1 - 0.36) = 0.8.
    // Rounding can push the sum just past 1, and fabsf then keeps the root from becoming a NaN.
    // The result is never negative.
    const float w = sqrtf(fabsf(1.0f - xyz[0] * xyz[0] - xyz[1] * xyz[1] - xyz[2] * xyz[2]));
    return vxQuat(xyz[0], xyz[1], xyz[2], w);
}

// mesh.joints must already have its final size, since the loop runs over the list and not up to a
// closing brace. One joint more or less in the text than announced therefore fails on a token.
bool ReadJoints(vxConvertLexer& r, vxMd5ConvertMesh& mesh) {
    if (!r.Expect("joints") || !r.Expect("{")) {
        return false;
    }
    for (int i = 0; i < mesh.joints.Num(); i++) {
        vxMd5ConvertJoint& joint = mesh.joints[i];
        float q[3];
        if (!r.Token(joint.name) || !r.Int(joint.parent)) {
            return false;
        }
        // A parent has to come before its child, so joint 0 can only be a root and the hierarchy
        // cannot contain a cycle.
        if (joint.parent >= i) {
            return r.Refuse("Invalid parent for joint '%s'", joint.name.c_str());
        }
        // Any negative parent becomes -1, leaving later code a single value for "none".
        if (joint.parent < 0) {
            joint.parent = -1;
        }
        if (!r.Vector(3, joint.position.ToFloatPtr()) || !r.Vector(3, q)) {
            return false;
        }
        joint.orientation = ExpandOrientation(q);
    }
    return r.Expect("}");
}

// Reads one mesh block in its fixed order: name if present, shader, vertices, triangles, weights.
// `count` is reused for all three tables, so a check against an earlier table must use that list's
// own size.
bool ReadSubMesh(vxConvertLexer& r, int numJoints, vxMd5ConvertSubMesh& sub) {
    if (!r.Expect("mesh") || !r.Expect("{")) {
        return false;
    }
    if (r.lex.CheckTokenString("name") && !r.Token(sub.name)) {
        return false;
    }
    // The optional name was looked for directly on the lexer, so an error raised there is picked
    // up here before going on.
    if (r.lex.HadError() || !r.Expect("shader") || !r.Token(sub.shader)) {
        return false;
    }
    int32_t count = 0;
    if (!r.Expect("numverts") || !r.Count(count)) {
        return false;
    }
    sub.verts.SetNum(count);
    int64_t highestEnd = 0;
    bool weightRangeBad = false;
    for (int v = 0; v < count; v++) {
        vxMd5ConvertVert& vert = sub.verts[v];
        // Skip passes over the number written after "vert". Entries are stored in the order they
        // appear, whatever that number says; "tri" and "weight" work the same way.
        if (!r.Expect("vert") || !r.Skip() || !r.Vector(2, vert.texCoord.ToFloatPtr()) || !r.Int(vert.firstWeight) ||
            !r.Int(vert.numWeights)) {
            return false;
        }
        // Needs its own flag because a negative value can hide from highestEnd: first weight -5
        // with 3 weights ends at -2, which raises nothing.
        if (vert.firstWeight < 0 || vert.numWeights < 0) {
            weightRangeBad = true;
        }
        // Summed in 64 bits, since two large 32-bit values from the file could overflow an int.
        const int64_t end = static_cast<int64_t>(vert.firstWeight) + vert.numWeights;
        highestEnd = end > highestEnd ? end : highestEnd;
    }
    if (!r.Expect("numtris") || !r.Count(count)) {
        return false;
    }
    sub.tris.SetNum(count);
    for (int t = 0; t < count; t++) {
        int32_t* idx = sub.tris[t].indexes;
        if (!r.Expect("tri") || !r.Skip() || !r.Int(idx[0]) || !r.Int(idx[1]) || !r.Int(idx[2])) {
            return false;
        }
        for (int k = 0; k < 3; k++) {
            if (idx[k] < 0 || idx[k] >= sub.verts.Num()) {
                return r.Refuse("Triangle index out of range(%d): %d", sub.verts.Num(), idx[k]);
            }
        }
    }
    if (!r.Expect("numweights") || !r.Count(count)) {
        return false;
    }
    // The weight count comes after the vertices in the text, so their ranges can be judged only
    // now. A vertex with first weight 4 and 3 weights ends at 7: numweights 7 accepts it, 6
    // refuses it.
    if (weightRangeBad || highestEnd > count) {
        return r.Refuse("Vertices reference out of range weights in model (%d of %d weights).",
                        static_cast<int>(highestEnd), count);
    }
    sub.weights.SetNum(count);
    for (int w = 0; w < count; w++) {
        vxMd5ConvertWeight& weight = sub.weights[w];
        if (!r.Expect("weight") || !r.Skip() || !r.Int(weight.joint)) {
            return false;
        }
        if (weight.joint < 0 || weight.joint >= numJoints) {
            return r.Refuse("Joint Index out of range(%d): %d", numJoints, weight.joint);
        }
        if (!r.Float(weight.bias) || !r.Vector(3, weight.offset.ToFloatPtr())) {
            return false;
        }
    }
    return r.Expect("}");
}

// Both counts precede the data they size, so the lists get their length first and the block
// readers just fill them. Joints are read before the meshes because each weight's joint index is
// checked against their number.
bool ReadMesh(vxConvertLexer& r, vxMd5ConvertMesh& mesh) {
    int32_t count = 0;
    if (!r.Expect("MD5Version") || !r.Int(mesh.version) || !r.Expect("commandline") || !r.Token(mesh.commandLine)) {
        return false;
    }
    if (!r.Expect("numJoints") || !r.Count(count)) {
        return false;
    }
    mesh.joints.SetNum(count);
    if (!r.Expect("numMeshes") || !r.Count(count)) {
        return false;
    }
    mesh.meshes.SetNum(count);
    if (!ReadJoints(r, mesh)) {
        return false;
    }
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        if (!ReadSubMesh(r, mesh.joints.Num(), mesh.meshes[m])) {
            return false;
        }
    }
    return true;
}

// Covers the six component bits only; ReadHierarchy refuses flags outside 0 to 63 before calling
// it. Flags 56 have bits 3, 4 and 5 set and give 3.
int CountBits(int flags) {
    int n = 0;
    for (int bit = 0; bit < 6; bit++) {
        n += (flags >> bit) & 1;
    }
    return n;
}

// Its checks are what let SpreadFrameValues index the frame's values without any test of its own.
bool ReadHierarchy(vxConvertLexer& r, vxMd5ConvertAnim& anim) {
    if (!r.Expect("hierarchy") || !r.Expect("{")) {
        return false;
    }
    for (int j = 0; j < anim.hierarchy.Num(); j++) {
        vxMd5ConvertHierarchyJoint& h = anim.hierarchy[j];
        if (!r.Token(h.name) || !r.Int(h.parent) || !r.Int(h.flags) || !r.Int(h.firstComponent)) {
            return false;
        }
        // Unlike in ReadJoints, -1 is the only negative parent accepted.
        if (h.parent < -1 || h.parent >= j) {
            return r.Refuse("Invalid parent num: %d", h.parent);
        }
        if (h.flags < 0 || h.flags > 63) {
            return r.Refuse("Invalid anim bits: %d", h.flags);
        }
        // One past the joint's last value. First component 6 with flags 56 gives 9, which fits 9
        // animated components but not 8. A joint with flags 0 reads no values, so only a negative
        // start is refused for it.
        const int64_t last = static_cast<int64_t>(h.firstComponent) + CountBits(h.flags);
        if (h.firstComponent < 0 || (h.flags != 0 && last > anim.numAnimatedComponents)) {
            return r.Refuse("Invalid first component: %d", h.firstComponent);
        }
    }
    return r.Expect("}");
}

// There is one pair of bounds per frame but one base pose per joint; ReadAnim sizes the two lists
// accordingly before the call.
bool ReadPoses(vxConvertLexer& r, vxMd5ConvertAnim& anim) {
    if (!r.Expect("bounds") || !r.Expect("{")) {
        return false;
    }
    for (int f = 0; f < anim.bounds.Num(); f++) {
        if (!r.Vector(3, anim.bounds[f][0].ToFloatPtr()) || !r.Vector(3, anim.bounds[f][1].ToFloatPtr())) {
            return false;
        }
    }
    if (!r.Expect("}") || !r.Expect("baseframe") || !r.Expect("{")) {
        return false;
    }
    for (int j = 0; j < anim.baseFrame.Num(); j++) {
        vxMd5ConvertJointPose& pose = anim.baseFrame[j];
        if (!r.Vector(3, pose.position.ToFloatPtr()) || !r.Vector(3, pose.orientation.ToFloatPtr())) {
            return false;
        }
    }
    return r.Expect("}");
}

// The frame's values go to the components whose bits are set; the others stay 0.
void SpreadFrameValues(const vxMd5ConvertAnim& anim, const vxList<float>& values, vxMd5ConvertFrame& frame) {
    for (int j = 0; j < anim.hierarchy.Num(); j++) {
        const vxMd5ConvertHierarchyJoint& h = anim.hierarchy[j];
        float pose[6] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
        // Values are packed: only set bits consume one. With flags 37 (bits 0, 2 and 5) and first
        // component 4, values 4, 5 and 6 go to position x, position z and orientation z. A 0
        // elsewhere means "not animated", so h.flags must be consulted to tell it from a real
        // zero.
        int next = h.firstComponent;
        for (int bit = 0; bit < 6; bit++) {
            if (h.flags & (1 << bit)) {
                pose[bit] = values[next++];
            }
        }
        frame.joints[j].position.Set(pose[0], pose[1], pose[2]);
        frame.joints[j].orientation = vxCQuat(pose[3], pose[4], pose[5]);
    }
}

bool ReadFrames(vxConvertLexer& r, vxMd5ConvertAnim& anim) {
    vxList<float> values;
    // One buffer serves all frames. Each frame must supply the full number of values, so nothing
    // from the previous one survives.
    values.SetNum(anim.numAnimatedComponents);
    for (int f = 0; f < anim.frames.Num(); f++) {
        vxMd5ConvertFrame& frame = anim.frames[f];
        // The written frame number is kept in the record but does not choose the slot; frames are
        // stored in text order.
        if (!r.Expect("frame") || !r.Int(frame.index) || !r.Expect("{")) {
            return false;
        }
        for (int c = 0; c < values.Num(); c++) {
            if (!r.Float(values[c])) {
                return false;
            }
        }
        if (!r.Expect("}")) {
            return false;
        }
        frame.joints.SetNum(anim.hierarchy.Num());
        SpreadFrameValues(anim, values, frame);
    }
    return true;
}

// numAnimatedComponents has to be read before the hierarchy, which is checked against it, and the
// hierarchy before the frames, which are spread by its flags. hierarchy and baseFrame get the same
// length, so one joint index serves both.
bool ReadAnim(vxConvertLexer& r, vxMd5ConvertAnim& anim) {
    int32_t numFrames = 0;
    int32_t numJoints = 0;
    if (!r.Expect("MD5Version") || !r.Int(anim.version) || !r.Expect("commandline") || !r.Skip()) {
        return false;
    }
    if (!r.Expect("numFrames") || !r.Count(numFrames) || !r.Expect("numJoints") || !r.Count(numJoints) ||
        !r.Expect("frameRate") || !r.Int(anim.frameRate) || !r.Expect("numAnimatedComponents") ||
        !r.Count(anim.numAnimatedComponents)) {
        return false;
    }
    anim.hierarchy.SetNum(numJoints);
    if (!ReadHierarchy(r, anim)) {
        return false;
    }
    anim.bounds.SetNum(numFrames);
    anim.baseFrame.SetNum(numJoints);
    if (!ReadPoses(r, anim)) {
        return false;
    }
    anim.frames.SetNum(numFrames);
    return ReadFrames(r, anim);
}

}  // namespace

// Returns 1 or 0. On failure the record is emptied, so a caller does not see a half-read mesh
// whose later indexes were never checked.
int vxMd5MeshReader::ParseText(vxMd5ConvertMesh& mesh, const char* text, int length, const char* name) {
    vxConvertLexer reader(MESH_LEXER_FLAGS, length);
    if (!reader.Load(text, length, name) || !ReadMesh(reader, mesh)) {
        mesh.FreeMeshes();
        mesh.Clear();
        return 0;
    }
    return 1;
}

int vxMd5MeshReader::Parse(vxMd5ConvertMesh& mesh, const char* path) {
    char* text = nullptr;
    int length = 0;
    if (!LoadConvertText(path, &text, &length)) {
        return 0;
    }
    const int result = ParseText(mesh, text, length, path);
    // The text belongs to this call and is released whether the parse succeeded or not; its result
    // is therefore held until after the release.
    fileSystem->FreeFile(text);
    return result;
}

void vxMd5MeshReader::ComputeMeshVertices(const vxMd5ConvertMesh& mesh, vxList<vxList<vxDrawVert>>& meshVertices) {
    // Sized up front so that meshVertices[m] matches mesh.meshes[m]. The joint frames are built
    // once and shared by all sub-meshes.
    meshVertices.SetNum(mesh.meshes.Num());
    vxList<vxMd5ConvertJointFrame> frames;
    BuildJointFrames(mesh.joints, frames);
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        BuildSubMeshDrawVerts(mesh, m, frames, meshVertices[m]);
    }
}

int vxMd5AnimReader::ParseText(vxMd5ConvertAnim& anim, const char* text, int length, const char* name) {
    vxConvertLexer reader(ANIM_LEXER_FLAGS, length);
    if (!reader.Load(text, length, name) || !ReadAnim(reader, anim)) {
        anim.Clear();
        return 0;
    }
    return 1;
}

// When the text cannot be loaded, anim is left as it was; it is cleared only when the text was
// loaded but refused.
int vxMd5AnimReader::Parse(vxMd5ConvertAnim& anim, const char* path) {
    char* text = nullptr;
    int length = 0;
    if (!LoadConvertText(path, &text, &length)) {
        return 0;
    }
    const int result = ParseText(anim, text, length, path);
    fileSystem->FreeFile(text);
    return result;
}
