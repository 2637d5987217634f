// IQM to md5: the joints posed in object space and the meshes' used vertices weighted against
// them, animations decoded from the poses' channels frame by frame, OBJ objects a vertex per
// corner, and the driver, the md5convert handler and the OBJ command around them.
#include "tools/convert/IqmConvert.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/lib/CmdArgs.h"
#include "core/math/Math.h"
#include "core/math/Matrix.h"
#include "core/math/Quat.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "renderer/models/MD5Converted.h"
#include "renderer/models/ModelBuildConvert.h"
#include "renderer/models/ModelObj.h"
#include "tools/convert/ConvertDriver.h"
#include "tools/convert/ConvertJoints.h"
#include "tools/convert/ConvertSettings.h"
#include "tools/convert/ConvertSteps.h"
#include "tools/convert/IqmReader.h"

namespace {

// Both the mesh and the animation pass this to ComposeConvertCommandLine, so the command lines in
// the two outputs start with the same words.
const char* const IQM_PREFIX = "Convert from iqm file: ";

vxQuat Normalized(const vxQuat& q) {
    const float length = sqrtf(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero quaternion has no direction to keep, so it goes back unchanged instead of being
    // divided by zero.
    if (length == 0.0f) {
        return q;
    }
    const float inverse = 1.0f / length;
    return vxQuat(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

// a * b with a on the left, normalised: a's rotation, then b's.
vxQuat Compose(const vxQuat& a, const vxQuat& b) {
    // Normalising after each product keeps rounding error from growing down a long chain of
    // joints, since each child composes with a parent that was itself composed.
    return Normalized(
        vxQuat(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
               a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z));
}

// An IQM joint or pose value made an object-space md5 joint: the root turned and moved, every
// joint scaled, the rotation conjugated, then composed with the parent already posed.
void PoseJoint(vxList<vxMd5ConvertJoint>& joints, int j, bool root, vxVec3 t, vxQuat q,
               const vxMd5ConvertTransform& transform) {
    // Only a root takes the rotation and offset directly; its descendants receive them through the
    // parent composition below. Turning a child here as well would apply the rotation twice.
    if (root && transform.rotate) {
        t = t * transform.rotation;
        q = (transform.rotation.Transpose() * q.ToMat3()).ToQuat();
    }
    if (root && transform.move) {
        t += transform.offset;
    }
    // Every joint is scaled because each translation is still relative to its parent. The scale
    // comes after the offset and so multiplies it too: a root at (1,0,0) with offset (0,0,2) and
    // scale 2 ends at (2,0,4).
    if (transform.scaled) {
        t *= transform.scale;
    }
    vxMd5ConvertJoint& joint = joints[j];
    joint.position = t;
    joint.orientation = Normalized(vxQuat(-q.x, -q.y, -q.z, q.w));
    // The parent must already be in object space, so callers pose joints in ascending order and
    // first refuse a parent that is not an earlier joint.
    if (joint.parent >= 0) {
        const vxMd5ConvertJoint& parent = joints[joint.parent];
        // The joint's own translation is turned by the parent's axis before the parent's position
        // is added, which takes it from the parent's frame to object space.
        joint.position = parent.position + joint.position * parent.orientation.ToMat3();
        joint.orientation = Compose(joint.orientation, parent.orientation);
    }
}

// The 64-bit index lets signed and unsigned 32-bit values be tested without wrapping; a negative
// one is simply outside.
bool InList(int64_t index, int count) { return index >= 0 && index < count; }

// The reader's vertex arrays and their counts, taken once: the stores into the sub-mesh cannot
// alias locals, so the loops below keep them in registers instead of reloading every list.
struct iqmVertexArrays_t {
    explicit iqmVertexArrays_t(const vxIqmReader& reader)
        : triangles(First(reader.triangles)),
          positions(First(reader.positions)),
          texCoords(First(reader.texCoords)),
          blendIndexes(First(reader.blendIndexes)),
          blendWeights(First(reader.blendWeights)),
          numPositions(reader.positions.Num()),
          numTexCoords(reader.texCoords.Num()),
          numBlendIndexes(reader.blendIndexes.Num()),
          numBlendWeights(reader.blendWeights.Num()) {}
    template <class T>
    static const T* First(const vxList<T>& list) {
        // An empty list has no first element to point at, so it yields null. The counts stored
        // beside the pointers must be tested before any of them is read.
        return list.Num() > 0 ? &list[0] : nullptr;
    }

    // These point into the reader's own lists, so they hold only while the reader lives and those
    // lists are not resized.
    const vxIqmTriangle* triangles;
    const vxVec3* positions;
    const vxVec2* texCoords;
    const vxIqmByte4* blendIndexes;
    const vxIqmByte4* blendWeights;
    int numPositions, numTexCoords, numBlendIndexes, numBlendWeights;
};

// Weights of a vertex: its leading nonzero bytes.
inline int LeadingWeights(const vxIqmByte4& bytes) {
    int n = 0;
    // Counting ends at the first zero byte, even if a later one is nonzero: bytes 200, 0, 55, 0
    // give one weight and the 55 is ignored.
    while (n < 4 && bytes.b[n] != 0) {
        n++;
    }
    return n;
}

// The weights vertex v will get; 0 when the mesh is refused for it, after the warning that
// says why when warn is set.
inline int CheckVertexBlend(const iqmVertexArrays_t& a, int v, int numJoints, bool warn) {
    // A file may carry fewer blend entries than positions, so both lists are tested before either
    // is indexed.
    if (!InList(v, a.numBlendWeights) || !InList(v, a.numBlendIndexes)) {
        if (warn) {
            common->Warning("Vertex '%d' has no blend weights", v);
        }
        return 0;
    }
    const vxIqmByte4& indexBytes = a.blendIndexes[v];
    const int n = LeadingWeights(a.blendWeights[v]);
    if (n == 0) {
        if (warn) {
            common->Warning("wedge weight num is zero in wedge '%d'", v);
        }
        return 0;
    }
    // Only slots that carry a weight are tested; an index byte behind the leading weights is never
    // read later and may hold anything. The comparison is with IQM joint numbers, before any shift
    // for an added origin.
    for (int s = 0; s < n; s++) {
        if (indexBytes.b[s] >= numJoints) {
            if (warn) {
                common->Warning("Vertex '%d' blend index %d is not below the %d joints", v, indexBytes.b[s], numJoints);
            }
            return 0;
        }
    }
    return n;
}

// Checked vertex v made md5 vertex `vert` with its n weights from `out` on.
inline void MakeVertex(const vxIqmReader& reader, const iqmVertexArrays_t& a, int v, int n,
                       const vxConvertBindColumns* binds, const vxMd5ConvertTransform& transform, bool transformed,
                       int shift, vxMd5ConvertVert& vert, int firstWeight, vxMd5ConvertWeight* out) {
    // Nothing is range-checked from here on: v has to have passed CheckVertexBlend and lie below
    // both the position and the texture coordinate count.
    const vxIqmByte4& weightBytes = a.blendWeights[v];
    const vxIqmByte4& indexBytes = a.blendIndexes[v];
    vert.texCoord = a.texCoords[v];
    vert.firstWeight = firstWeight;
    vert.numWeights = n;
    const vxVec3 p = transformed ? transform.Point(a.positions[v]) : a.positions[v];
    float sum = 0.0f;
    for (int s = 0; s < n; s++) {
        vxMd5ConvertWeight& weight = out[s];
        // With an added origin, shift is 1 and IQM joint 3 becomes md5 joint 4. The bind columns
        // are built from the shifted md5 joints, so they are indexed by the same number.
        weight.joint = indexBytes.b[s] + shift;
        // A lone weight becomes exactly 1 whatever its byte says, so the vertex follows its joint
        // fully. Several weights are scaled from bytes: 128 and 127 give about 0.502 and 0.498.
        weight.bias = n == 1 ? 1.0f : weightBytes.b[s] * (1.0f / 255.0f);
        // (p - origin) x axis transposed: each row of the axis with the difference.
        weight.offset = binds[weight.joint].InFrame(p);
        sum += weight.bias;
    }
    if (n == 1 && weightBytes.b[0] != 255) {
        // The reader's joints have no added origin, so the name is looked up with the unshifted
        // index.
        const char* bone = reader.NameForNumber(reader.joints[indexBytes.b[0]].name);
        common->Warning("Vertex '%d' only 1 bone '%s' but weight is not 1 '%u'", v, bone ? bone : "",
                        static_cast<unsigned>(weightBytes.b[0]));
    }
    // This only reports; the biases are kept as they are and not rescaled. Bytes 100 and 100 sum
    // to about 0.784 and warn, while a lone weight was set to 1 above and cannot reach this.
    if (sum < 1.0f - FLT_EPSILON) {
        common->Warning("Vertex '%d' weight sum is less than 1.0: %f", v, static_cast<double>(sum));
    }
}

// Where numbering a mesh's triangles stopped: the corner whose vertex refuses the mesh.
struct iqmRefusal_t {
    // The other fields mean something only once this is set. If it is set and outside is not, the
    // vertex was refused for its blend data.
    bool refused = false;
    bool outside = false;  // the vertex is past the positions or texture coordinates
    int triangle = 0;
    int vertex = 0;
};

// The vertices of one mesh as they are first used: each checked, numbered and listed.
struct iqmNumbering_t {
    const iqmVertexArrays_t& a;
    int numJoints;
    // Indexed by IQM vertex, with -1 for one not yet used; used is the inverse, indexed by md5
    // number. For every numbered vertex, used[number[v]] equals v.
    int* number;
    int* used;
    // Doubles as the next number to give out, so md5 numbers run from 0 without gaps.
    int numVerts = 0;
    int numWeights = 0;

    // Vertex v at its first use: its number, or -1 when the mesh is refused for it. Kept out of
    // the corner loop, which mostly meets numbered vertices.
    __attribute__((noinline)) int Make(int v) {
        // Checked silently, because warnings about the vertices accepted earlier are given only
        // when MakeSubMeshVerts runs and have to come first.
        const int n = CheckVertexBlend(a, v, numJoints, false);
        if (n == 0) {
            return -1;
        }
        // Nothing is recorded until the check has passed, so a refused vertex leaves no number, no
        // list entry and no counted weights.
        number[v] = numVerts;
        used[numVerts] = v;
        numWeights += n;
        return numVerts++;
    }
};

// Numbers the triangles first to end in place: each vertex at its first use, listed in used,
// its weights counted; a triangle is written once its three corners pass. Stops at the first
// corner that refuses the mesh, noted in refusal, its warning not yet given.
__attribute__((noinline)) void NumberSubMesh(const vxIqmReader& reader, vxMd5ConvertSubMesh& sub, int first, int end,
                                             vxList<int>& md5Number, vxList<int>& used, int& numWeights,
                                             iqmRefusal_t& refusal) {
    const iqmVertexArrays_t a(reader);
    int* number = md5Number.Num() > 0 ? &md5Number[0] : nullptr;
    // Making a vertex reads both its position and its texture coordinate, so only indexes below
    // the shorter list are accepted. It never exceeds the length of md5Number, which has one entry
    // per position.
    const int limit = a.numPositions < a.numTexCoords ? a.numPositions : a.numTexCoords;
    // A vertex is listed at most once.
    used.SetNumToWrite(limit);
    iqmNumbering_t numbering{a, reader.joints.Num(), number, used.Num() > 0 ? &used[0] : nullptr};
    // Cut to the triangles written below.
    sub.tris.SetNumUninitialized(end - first);
    vxMd5ConvertTri* tris = sub.tris.Num() > 0 ? &sub.tris[0] : nullptr;
    const vxIqmTriangle* triangles = a.triangles;
    // Corner k of triangle t numbered into out; false, noted, when it refuses the mesh.
    const auto corner = [&](int t, int k, int32_t& out) {
        const int v = triangles[t].vertex[k];
        // Tested before number[v] is read, since v comes straight from the file and may lie past
        // the array.
        if (!InList(v, limit)) {
            refusal = {true, true, t, v};
            return false;
        }
        // A vertex shared by triangles is checked and counted once. Triangles (5,9,7) and (7,9,12)
        // become (0,1,2) and (2,1,3), with used holding 5, 9, 7, 12.
        const int made = number[v] >= 0 ? number[v] : numbering.Make(v);
        if (made < 0) {
            refusal = {true, false, t, v};
            return false;
        }
        out = made;
        return true;
    };
    int numTris = 0;
    for (int t = first; t < end; t++) {
        // Written in place: a triangle cut short lies past the count and is dropped with it.
        vxMd5ConvertTri& tri = tris[numTris];
        // The corners are taken strictly in order and the first failure stops the rest. Corners
        // numbered before it stay in used, so a refused mesh can hold vertices that no kept
        // triangle names.
        if (!corner(t, 0, tri.indexes[0]) || !corner(t, 1, tri.indexes[1]) || !corner(t, 2, tri.indexes[2])) {
            break;
        }
        numTris++;
    }
    // From here the length of used is the vertex count, which MakeSubMeshVerts relies on to size
    // the vertex list.
    used.SetNum(numbering.numVerts);
    sub.tris.SetNum(numTris);
    numWeights = numbering.numWeights;
}

// The numbered vertices made, in the order they were numbered, into lists sized to hold them.
__attribute__((noinline)) void MakeSubMeshVerts(const vxIqmReader& reader, vxMd5ConvertSubMesh& sub,
                                                const vxList<int>& used, int numWeights,
                                                const vxList<vxConvertBindColumns>& bindList,
                                                const vxMd5ConvertTransform& transform, int shift) {
    const iqmVertexArrays_t a(reader);
    // Worked out once, so that without a transform the positions are taken as they are and not
    // recomputed for every vertex.
    const bool transformed = transform.Any();
    const vxConvertBindColumns* binds = bindList.Num() > 0 ? &bindList[0] : nullptr;
    // Every field of each vertex and of each weight numbering counted is written below.
    sub.verts.SetNumUninitialized(used.Num());
    sub.weights.SetNumUninitialized(numWeights);
    vxMd5ConvertVert* verts = sub.verts.Num() > 0 ? &sub.verts[0] : nullptr;
    vxMd5ConvertWeight* weights = sub.weights.Num() > 0 ? &sub.weights[0] : nullptr;
    // Counts the weights laid down so far and is also the next vertex's firstWeight. Vertices with
    // 2, 1 and 3 weights start at 0, 2 and 3, and numWeights must be 6.
    int written = 0;
    for (int m = 0; m < used.Num(); m++) {
        // Counts the same leading bytes that CheckVertexBlend counted, which is why the total
        // matches the size given to the weight list.
        const int v = used[m];
        // Numbering checked the vertex and counted these.
        const int n = LeadingWeights(a.blendWeights[v]);
        VX_ASSERT(n > 0 && written + n <= numWeights);
        MakeVertex(reader, a, v, n, binds, transform, transformed, shift, verts[m], written, weights + written);
        written += n;
    }
    VX_ASSERT(written == numWeights);
}

}  // namespace

int vxIqmReader::ToMd5Mesh(vxMd5ConvertMesh& mesh, int flags, const vxVec3* offset, const vxMat3* rotation,
                           float scale) const {
    ComposeConvertCommandLine(mesh.commandLine, IQM_PREFIX, flags, scale, offset, rotation);
    const bool addOrigin = (flags & MD5_CONVERT_ADD_ORIGIN) != 0;
    const int shift = addOrigin ? 1 : 0;
    const vxMd5ConvertTransform transform(scale, offset, rotation);
    const int numJoints = joints.Num();
    // An added origin takes slot 0 and moves every IQM joint up by one, which is what shift stands
    // for in the rest of the conversion.
    mesh.joints.SetNum(numJoints + shift);
    if (addOrigin) {
        mesh.joints[0].name = "origin";
        mesh.joints[0].parent = -1;
        // The added origin stays at identity and is never passed through PoseJoint; the rotation,
        // offset and scale act on the file's own roots beneath it.
        mesh.joints[0].position.Set(0.0f, 0.0f, 0.0f);
        mesh.joints[0].orientation = vxQuat(0.0f, 0.0f, 0.0f, 1.0f);
    }
    bool rootFound = false;
    for (int i = 0; i < numJoints; i++) {
        const vxIqmJoint& source = joints[i];
        // PoseJoint reads the parent's finished pose, so a joint that names itself or a later one
        // is refused. A negative parent passes and marks a root.
        if (source.parent >= i) {
            common->Warning("Joint '%d' has parent %d, which is not an earlier joint", i, source.parent);
            return 0;
        }
        vxMd5ConvertJoint& joint = mesh.joints[i + shift];
        const char* name = NameForNumber(source.name);
        joint.name = name ? name : "";
        const bool root = source.parent < 0;
        if (!root) {
            joint.parent = source.parent + shift;
        } else if (addOrigin) {
            // Every root of the file hangs from the added origin, so several roots need no warning
            // in this case.
            joint.parent = 0;
        } else if (!rootFound) {
            rootFound = true;
            joint.parent = -1;
            // Only the first root can be renamed, and only when no origin was added.
            if (flags & MD5_CONVERT_RENAME_ORIGIN) {
                joint.name = "origin";
            }
        } else {
            common->Warning("Has more root bone: %d", i);
            // The first joint becomes the parent, so the md5 skeleton keeps a single joint without
            // one.
            joint.parent = 0;
        }
        const vxVec3 t(source.translate[0], source.translate[1], source.translate[2]);
        const vxQuat q(source.rotate[0], source.rotate[1], source.rotate[2], source.rotate[3]);
        PoseJoint(mesh.joints, i + shift, root, t, q, transform);
    }
    // Built only after every joint has been posed, because the weight offsets are measured in the
    // joints' final object-space frames.
    vxList<vxMd5ConvertJointFrame> frames;
    BuildJointFrames(mesh.joints, frames);
    vxList<vxConvertBindColumns> binds;
    binds.SetNumToWrite(frames.Num());
    for (int j = 0; j < frames.Num(); j++) {
        binds[j].Set(frames[j].bindOrigin, frames[j].bindAxis);
    }

    // md5 number of each IQM vertex in the sub-mesh being built; -1 when not yet used.
    vxList<int> md5Number;
    // Shared by all meshes and filled with -1 once; each mesh then puts back only the entries it
    // changed.
    md5Number.SetNum(positions.Num());
    for (int v = 0; v < md5Number.Num(); v++) {
        md5Number[v] = -1;
    }
    vxList<int> used;
    mesh.meshes.SetNum(meshes.Num());
    for (int m = 0; m < meshes.Num(); m++) {
        const vxIqmMesh& source = meshes[m];
        vxMd5ConvertSubMesh& sub = mesh.meshes[m];
        const char* material = NameForNumber(source.material);
        sub.shader = material ? material : "";
        // Added in 64 bits so that large counts cannot wrap past the test: 4294967295 + 2 would be
        // 1 in 32 bits. Once it has passed, both values fit the int casts below.
        if (static_cast<uint64_t>(source.firstTriangle) + source.numTriangles >
            static_cast<uint64_t>(triangles.Num())) {
            common->Warning("Mesh '%d' triangles %u to %u pass the %d triangles", m, source.firstTriangle,
                            source.firstTriangle + source.numTriangles, triangles.Num());
            return 0;
        }
        const int first = static_cast<int>(source.firstTriangle);
        const int end = first + static_cast<int>(source.numTriangles);
        int numWeights = 0;
        iqmRefusal_t refusal;
        NumberSubMesh(*this, sub, first, end, md5Number, used, numWeights, refusal);
        // A refused mesh keeps the vertices and triangles made before the corner that refused
        // it, and their warnings come before the refusal's, as they were met.
        MakeSubMeshVerts(*this, sub, used, numWeights, binds, transform, shift);
        // The mesh stays partly filled on this path, and RunIqmConversion releases it with
        // FreeMeshes when it sees the 0.
        if (refusal.refused) {
            if (refusal.outside) {
                common->Warning("Triangle '%d' names vertex %d of %d", refusal.triangle, refusal.vertex,
                                positions.Num());
            } else {
                // Numbering found the fault silently; the same check is run again on the same
                // vertex, this time to give its warning.
                CheckVertexBlend(iqmVertexArrays_t(*this), refusal.vertex, joints.Num(), true);
            }
            return 0;
        }
        // Clearing only the listed vertices keeps the cost in line with this mesh and not with the
        // whole file. Without it the next mesh would take over numbers that belong to this one.
        for (int u = 0; u < used.Num(); u++) {
            md5Number[used[u]] = -1;
        }
    }
    return 1;
}

namespace {

// Values a pose takes from each frame.
int ValuesPerFrame(const vxIqmPose& pose, int version) {
    // Version 1 poses have nine channels and later ones ten, because version 1 stores no fourth
    // rotation component. Mask bits above those take no value.
    const uint32_t mask = pose.channelmask & (version == 1 ? 0x1FFu : 0x3FFu);
    int count = 0;
    for (int bit = 0; bit < 10; bit++) {
        count += (mask >> bit) & 1u;
    }
    return count;
}

// Reads one frame's packed values in sequence. A channel whose mask bit is clear has no stored
// value, so positions depend on everything read before: each channel of each pose must be decoded
// or skipped once, in ascending order.
class vxIqmChannelCursor {
public:
    vxIqmChannelCursor(const vxList<uint16_t>& values, int at) : values(values), at(at) {}
    float Decode(const vxIqmPose& pose, int channel) {
        // A channel without its mask bit is constant over the animation and equals its offset.
        // With the bit set, offset 1.0, scale 0.5 and a stored 6 give 4.0.
        float value = pose.channeloffset[channel];
        if (pose.channelmask & (1u << channel)) {
            value += static_cast<float>(values[at++]) * pose.channelscale[channel];
        }
        return value;
    }
    // Steps over a stored value that md5 has no use for; left unread, it would be taken for the
    // next pose's first channel.
    void Skip(const vxIqmPose& pose, int bit) {
        if (pose.channelmask & (1u << bit)) {
            at++;
        }
    }

private:
    const vxList<uint16_t>& values;
    // Not tested against the list's length here; ToMd5Anim proves beforehand that the values of
    // every frame it reads exist.
    int at;
};

}  // namespace

int vxIqmReader::ToMd5Anim(vxMd5ConvertAnim& anim, const vxMd5ConvertMesh& mesh, int index, int flags,
                           const vxVec3* offset, const vxMat3* rotation, float scale) const {
    if (static_cast<uint32_t>(index) >= header.num_anims) {
        return 0;
    }
    // The header's count and the records actually loaded can differ, so the index has to be inside
    // both.
    if (index >= anims.Num()) {
        common->Warning("Animation '%d' has no record in the file", index);
        return 0;
    }
    const vxIqmAnim& source = anims[index];
    if (static_cast<uint64_t>(source.firstFrame) + source.numFrames > header.num_frames) {
        common->Warning("Animation '%d' frames %u to %u pass the file's %u frames", index, source.firstFrame,
                        source.firstFrame + source.numFrames, header.num_frames);
        return 0;
    }
    const bool addOrigin = (flags & MD5_CONVERT_ADD_ORIGIN) != 0;
    const int shift = addOrigin ? 1 : 0;
    const int numJoints = mesh.joints.Num();
    // Each mesh joint other than an added origin takes the pose of the same number, so there must
    // be at least that many. Extra poses are left unread.
    if (numJoints - shift > poses.Num()) {
        common->Warning("Animation '%d' needs %d poses, the file has %d", index, numJoints - shift, poses.Num());
        return 0;
    }
    // Adds up the values one frame's poses will consume, counting only poses that belong to mesh
    // joints.
    int demanded = 0;
    for (int p = 0; p < numJoints - shift; p++) {
        if (poses[p].parent >= p) {
            common->Warning("Pose '%d' has parent %d, which is not an earlier pose", p, poses[p].parent);
            return 0;
        }
        demanded += ValuesPerFrame(poses[p], static_cast<int>(header.version));
    }
    // The poses' parents were tested above, but PoseJoint follows the parents stored in the mesh,
    // so those have to be in order as well.
    for (int j = 0; j < numJoints; j++) {
        if (mesh.joints[j].parent >= j) {
            common->Warning("Joint '%d' has parent %d, which is not an earlier joint", j, mesh.joints[j].parent);
            return 0;
        }
    }
    const uint64_t framesEnd = static_cast<uint64_t>(source.firstFrame) + source.numFrames;
    // One frame's values must fit the stride between frames, and the last frame must end inside
    // the list. Frames 20 to 30 with 12 channels need 360 values. framesEnd is at most num_frames,
    // so the 64-bit product cannot overflow. Poses made only of constants read nothing and need no
    // values.
    if (demanded > 0 && (static_cast<uint64_t>(demanded) > header.num_framechannels ||
                         framesEnd * header.num_framechannels > static_cast<uint64_t>(frames.Num()))) {
        common->Warning("Animation '%d' needs %d values a frame, the file holds %u a frame and %d in all", index,
                        demanded, header.num_framechannels, frames.Num());
        return 0;
    }

    anim.frameRate = vxMath::FloatToIntSat(source.framerate);
    ComposeConvertCommandLine(anim.commandLine, IQM_PREFIX, flags, scale, offset, rotation);
    BuildConvertAnimLayout(mesh, anim);
    anim.frames.Resize(static_cast<int>(source.numFrames));
    anim.bounds.Resize(static_cast<int>(source.numFrames));
    const vxMd5ConvertTransform transform(scale, offset, rotation);
    const bool version1 = header.version == 1;
    // With an added origin the file's roots have parent 0, and every other joint was shifted to a
    // parent of at least 1. Comparing with this value therefore finds the roots in both layouts.
    const int rootParent = addOrigin ? 0 : -1;
    vxList<vxMd5ConvertJoint> posed;
    vxConvertAnimFrames added(mesh, anim);
    for (uint32_t f = 0; f < source.numFrames; f++) {
        // Starting from the mesh's joints each frame restores the names, the parents and the added
        // origin's pose. The joints from shift on then have position and orientation replaced.
        posed = mesh.joints;
        // The start is computed from the frame number and not carried over, so values of poses
        // beyond the mesh's joints cannot shift the next frame. First frame 10, f of 2 and 12
        // channels start at 144.
        vxIqmChannelCursor cursor(frames, static_cast<int>((source.firstFrame + f) * header.num_framechannels));
        for (int j = shift; j < numJoints; j++) {
            const vxIqmPose& pose = poses[j - shift];
            vxVec3 t;
            for (int c = 0; c < 3; c++) {
                t[c] = cursor.Decode(pose, c);
            }
            vxQuat q;
            q.x = cursor.Decode(pose, 3);
            q.y = cursor.Decode(pose, 4);
            q.z = cursor.Decode(pose, 5);
            if (version1) {
                // The fourth component is rebuilt from unit length: x of 0.6 with y and z at 0
                // gives 0.8. The absolute value keeps the root real when rounding takes the
                // squares slightly over 1.
                q.w = sqrtf(fabsf(1.0f - q.x * q.x - q.y * q.y - q.z * q.z));
                for (int bit = 6; bit <= 8; bit++) {
                    cursor.Skip(pose, bit);
                }
            } else {
                q.w = cursor.Decode(pose, 6);
                // Channels 7 to 9 hold the scale, which an md5 joint cannot carry, but their
                // stored values still have to be passed.
                for (int bit = 7; bit <= 9; bit++) {
                    cursor.Skip(pose, bit);
                }
            }
            PoseJoint(posed, j, posed[j].parent == rootParent, t, q, transform);
        }
        added.Add(posed);
    }
    // Called once, after the last frame has been added.
    added.Finish();
    return 1;
}

int vxIqmReader::ToMd5AnimByName(vxMd5ConvertAnim& anim, const vxMd5ConvertMesh& mesh, const char* name, int flags,
                                 const vxVec3* offset, const vxMat3* rotation, float scale) const {
    // The first name that matches without regard to case wins; a later animation with the same
    // name can be reached only by its number. Animations without a name are passed over.
    for (int a = 0; a < anims.Num(); a++) {
        const char* animName = NameForNumber(anims[a].name);
        if (animName != nullptr && vxStr::CompareNoCase(animName, name) == 0) {
            return ToMd5Anim(anim, mesh, a, flags, offset, rotation, scale);
        }
    }
    common->Warning("Animation '%s' not found in iqm", name);
    return 0;
}

bool vxIqmReader::BuildObjSurfaces(vxObjModel& model) const {
    for (int m = 0; m < meshes.Num(); m++) {
        const vxIqmMesh& mesh = meshes[m];
        // Each IQM mesh becomes its own object. Its vertex, texture coordinate and normal lists
        // grow together, one entry per corner, so a single index serves all three.
        vxObjObject* object = new vxObjObject;
        // Handed to the model before any check, so an early return leaves it in the model's list
        // and the pointer is not lost.
        model.objects.Append(object);
        const char* material = NameForNumber(mesh.material);
        object->material = material ? material : "";
        if (static_cast<uint64_t>(mesh.firstTriangle) + mesh.numTriangles > static_cast<uint64_t>(triangles.Num())) {
            common->Warning("Mesh '%d' triangles %u to %u pass the %d triangles", m, mesh.firstTriangle,
                            mesh.firstTriangle + mesh.numTriangles, triangles.Num());
            return false;
        }
        const int first = static_cast<int>(mesh.firstTriangle);
        const int end = first + static_cast<int>(mesh.numTriangles);
        for (int t = first; t < end; t++) {
            int corner[3];
            for (int k = 0; k < 3; k++) {
                const int v = triangles[t].vertex[k];
                // Position and texture coordinate are both read below, so the vertex must be
                // inside both lists.
                if (!InList(v, positions.Num()) || !InList(v, texCoords.Num())) {
                    common->Warning("Triangle '%d' names vertex %d of %d", t, v, positions.Num());
                    return false;
                }
                corner[k] = object->vertexes.Append(positions[v]);
                object->texcoords.Append(texCoords[v]);
                // A file with missing normals gets zero vectors, which keeps this list as long as
                // the other two.
                object->normals.Append(v < normals.Num() ? normals[v] : vxVec3(0.0f, 0.0f, 0.0f));
            }
            // The last two corners are swapped, which reverses the winding: corners 0, 1, 2 are
            // written as 0, 2, 1.
            object->indexes.Append(corner[0]);
            object->indexes.Append(corner[2]);
            object->indexes.Append(corner[1]);
        }
    }
    return true;
}

// Turns an animation's name into a single file name that cannot contain a folder separator. Every
// byte other than an ASCII letter, digit, underscore, hyphen or dot becomes an underscore:
// "walk/fast 2" gives "walk_fast_2".
vxStr SafeAnimationFileName(const char* name, int number) {
    vxStr safe;
    bool onlyDots = true;
    for (const char* c = name; *c != 0; c++) {
        const unsigned char ch = static_cast<unsigned char>(*c);
        const bool kept = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                          ch == '_' || ch == '-' || ch == '.';
        const char out[2] = {kept ? static_cast<char>(ch) : '_', 0};
        safe += out;
        onlyDots = onlyDots && ch == '.';
    }
    // Names such as "." and ".." mean folders, so they are replaced by the number: ".." as
    // animation 3 gives "anim3". An empty name leaves onlyDots true and is replaced in the same
    // way.
    if (onlyDots) {
        safe = FormatTempString("anim%d", number);
    }
    return safe;
}

// True when the entry holds nothing but decimal digits, so "-1" and "1e3" are names. An empty
// entry has no other character and counts as 0. The number is written only on success.
bool IsAnimationNumber(const char* entry, uint32_t& number) {
    uint64_t value = 0;
    for (const char* c = entry; *c != 0; c++) {
        if (*c < '0' || *c > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        // Holding the value at the 32-bit maximum after each digit keeps the next multiplication
        // far inside 64 bits, however long the entry is: "4294967296" gives 4294967295 and does
        // not wrap to 0.
        if (value > UINT32_MAX) {
            value = UINT32_MAX;
        }
    }
    number = static_cast<uint32_t>(value);
    return true;
}

namespace {

// Compares without regard to case, like ToMd5AnimByName, so a name found here is also found by the
// conversion.
bool HasAnimationNamed(const vxIqmReader& reader, const char* name) {
    for (int a = 0; a < reader.NumAnims(); a++) {
        const char* animation = reader.AnimationName(static_cast<uint32_t>(a));
        if (animation != nullptr && vxStr::CompareNoCase(animation, name) == 0) {
            return true;
        }
    }
    return false;
}

// The file a conversion writes for the entry, beside the mesh or in the save folder: a number is
// the animation's safe name, a name the file holds whole keeps its dots, any other loses its
// extension. False for a number the file has no animation of.
bool IqmAnimFileName(const vxIqmReader& reader, const char* meshPath, const char* entry, const char* saveFolder,
                     vxStr& output) {
    uint32_t number;
    if (IsAnimationNumber(entry, number)) {
        const int shown = number > INT32_MAX ? INT32_MAX : static_cast<int>(number);
        if (reader.AnimationName(number) == nullptr) {
            return false;
        }
        // A numbered entry has no path of its own, so the mesh's folder is used: "models/a/b.iqm"
        // with animation "walk" gives "models/a/walk" before the md5anim name is made from it.
        vxStr beside = meshPath;
        beside.StripFilename();
        beside.AppendPath(SafeAnimationFileName(reader.AnimationName(number), shown).c_str());
        MakeMd5AnimFileNameWhole(output, beside.c_str(), saveFolder);
        return true;
    }
    // The folder is dropped only for the lookup; the output name is made from the entry with its
    // path intact.
    vxStr bare = entry;
    bare.StripPath();
    if (HasAnimationNamed(reader, bare.c_str())) {
        MakeMd5AnimFileNameWhole(output, entry, saveFolder);
    } else {
        MakeMd5AnimFileName(output, entry, saveFolder);
    }
    return true;
}

// One entry of the work list converted and written; 1 when its file was written.
int ConvertIqmAnimEntry(const vxIqmReader& reader, const vxMd5ConvertMesh& mesh, const char* meshPath,
                        const char* entry, int flags, const vxVec3* offset, const vxMat3* rotation,
                        const char* saveFolder, float scale) {
    vxMd5ConvertAnim anim;
    uint32_t number;
    // Digits are taken as an index before names are looked at, so an animation whose name is "3"
    // is not found by that entry unless it is also number 3.
    if (IsAnimationNumber(entry, number)) {
        const int shown = number > INT32_MAX ? INT32_MAX : static_cast<int>(number);
        const char* name = reader.AnimationName(number);
        if (name == nullptr) {
            common->Warning("Invalid animation index '%d'", shown);
            return 0;
        }
        const vxStr display = SafeAnimationFileName(name, shown);
        common->Printf("Convert iqm animation to md5anim: %d -> %s\n", shown, display.c_str());
        if (!reader.ToMd5Anim(anim, mesh, shown, flags, offset, rotation, scale)) {
            common->Warning("Convert md5anim fail: %s", display.c_str());
            return 0;
        }
        vxStr output;
        // The result needs no test, because the name for this number was already found above.
        IqmAnimFileName(reader, meshPath, entry, saveFolder, output);
        return WriteConvertedAnimAs(anim, display.c_str(), output);
    }
    // A name with dots is an animation's whole name when the file has one so called ("run.fast"),
    // else the dot starts an extension ("run.md5anim").
    vxStr bare = entry;
    bare.StripPath();
    const bool whole = HasAnimationNamed(reader, bare.c_str());
    if (!whole) {
        bare.StripFileExtension();
    }
    common->Printf("Convert iqm animation to md5anim: %s -> %s\n", entry, bare.c_str());
    if (!reader.ToMd5AnimByName(anim, mesh, bare.c_str(), flags, offset, rotation, scale)) {
        common->Warning("Convert md5anim fail: %s", entry);
        return 0;
    }
    vxStr output;
    IqmAnimFileName(reader, meshPath, entry, saveFolder, output);
    return WriteConvertedAnimAs(anim, entry, output);
}

// The driver; expected receives 1 + the work list's length, the files a full success writes.
int RunIqmConversion(const char* meshPath, int writeMesh, const vxList<vxStr>* animations, int flags,
                     const vxVec3* offset, const vxMat3* rotation, const char* saveFolder, float scale, int& expected) {
    // Set before the first return so that the caller can read it on every path; an empty list is
    // counted again once its work is known.
    expected = 1 + (animations ? animations->Num() : 0);
    if (!ConvertSourceNamed(meshPath, "iqm conversion")) {
        return 0;
    }
    vxIqmReader reader;
    // Without an animation list only the data for the skinned mesh is requested.
    if (!reader.Load(meshPath, animations == nullptr ? IQM_LOAD_SKINNED : IQM_LOAD_ANIMATED)) {
        common->Warning("Parse iqm fail: %s", meshPath);
        return 0;
    }
    vxMd5ConvertMesh mesh;
    if (!reader.ToMd5Mesh(mesh, flags, offset, rotation, scale)) {
        common->Warning("Convert md5mesh fail: %s", meshPath);
        mesh.FreeMeshes();
        return 0;
    }
    int written = 0;
    // When the mesh is not to be written it is still built, since the animations need its joints.
    // It then adds nothing to written, although expected goes on counting it.
    if (writeMesh) {
        written += WriteConvertedMesh(mesh, meshPath, saveFolder) ? 1 : 0;
    } else {
        common->Printf("Convert md5mesh successful: %s\n", meshPath);
    }
    // A null list asks for the mesh alone, while an empty list asks for every animation in the
    // file.
    if (animations == nullptr) {
        mesh.FreeMeshes();
        return written;
    }
    vxList<vxStr> work;
    if (animations->Num() > 0) {
        work = *animations;
    } else {
        work.SetNum(reader.NumAnims());
        for (int a = 0; a < work.Num(); a++) {
            // The entries become "0", "1" and so on, which ConvertIqmAnimEntry reads back as
            // indexes, so animations that share a name are each converted.
            work[a] = vxStr(a);
        }
    }
    expected = 1 + work.Num();
    // A failed entry adds 0 and the loop goes on, so one bad animation does not hold back the
    // others; the caller sees it as written falling short of expected.
    for (int e = 0; e < work.Num(); e++) {
        written +=
            ConvertIqmAnimEntry(reader, mesh, meshPath, work[e].c_str(), flags, offset, rotation, saveFolder, scale);
    }
    mesh.FreeMeshes();
    return written;
}

}  // namespace

int ConvertIqmToMd5(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags, const vxVec3* offset,
                    const vxMat3* rotation, const char* savePath, float scale) {
    int expected;
    return RunIqmConversion(mesh, writeMesh, animations, flags, offset, rotation, savePath, scale, expected);
}

int ConvertIqmToMd5Counting(const char* mesh, int writeMesh, const vxList<vxStr>* animations, int flags,
                            const vxVec3* offset, const vxMat3* rotation, const char* savePath, float scale,
                            int* animationsDue) {
    int expected;
    const int written =
        RunIqmConversion(mesh, writeMesh, animations, flags, offset, rotation, savePath, scale, expected);
    *animationsDue = expected - 1;  // expected counts the mesh
    return written;
}

// Reports the paths through the same naming function that the conversion uses, so the two agree.
// Paths are appended to the caller's list, and a number without an animation adds none, so
// positions need not match settings.animations.
bool IqmConvertedAnimFileNames(const vxMd5ConvertSettings& settings, vxList<vxStr>& paths) {
    vxIqmReader reader;
    if (!reader.Load(settings.mesh.c_str(), IQM_LOAD_ANIMATED)) {
        return false;
    }
    // An empty save path is passed on as null, just as ConvertIqmEntityDef does, so both name the
    // same files.
    const char* saveFolder = settings.savePath.Length() > 0 ? settings.savePath.c_str() : nullptr;
    for (int i = 0; i < settings.animations.Num(); i++) {
        vxStr path;
        if (IqmAnimFileName(reader, settings.mesh.c_str(), settings.animations[i].c_str(), saveFolder, path)) {
            paths.Append(path);
        }
    }
    return true;
}

int ConvertIqmEntityDef(const vxMd5ConvertSettings& settings) {
    const vxVec3& o = settings.offset;
    // An offset of zero and a rotation within 1e-6 of identity are passed as null, meaning that
    // none was given.
    const bool hasOffset = o.x != 0.0f || o.y != 0.0f || o.z != 0.0f;
    const bool hasRotation = !settings.rotation.IsIdentity(1e-6f);
    int expected;
    const int written = RunIqmConversion(
        settings.mesh.c_str(), 1, &settings.animations, settings.flags, hasOffset ? &settings.offset : nullptr,
        hasRotation ? &settings.rotation : nullptr,
        settings.savePath.Length() > 0 ? settings.savePath.c_str() : nullptr, settings.scale, expected);
    // Success needs every file: the mesh and three animations make 4, and 3 written gives the
    // warning and 0. Files already written are left in place.
    if (written == expected) {
        return 1;
    }
    common->Warning("Convert iqm to md5mesh/md5anim fail in entityDef '%s'",
                    settings.entityDef ? settings.entityDef->GetName() : "");
    return 0;
}

namespace {

// Writes the OBJ; false when nothing was written.
bool WriteIqmObj(const vxCmdArgs& args) {
    // A command without an argument gives an empty path, which goes to ConvertSourceNamed under
    // the command's own name.
    const char* path = args.Argc() > 1 ? args.Argv(1) : "";
    if (!ConvertSourceNamed(path, args.Argv(0))) {
        return false;
    }
    vxIqmReader reader;
    // The file is opened and parsed here step by step without going through Load, so the reader is
    // cleared first and given its file by hand before Parse runs.
    reader.Clear();
    reader.file = fileSystem->OpenFileReadDefault(path, true, nullptr);
    if (reader.file == nullptr) {
        common->Warning("Load iqm file fail: %s", path);
        common->Warning("Parse iqm fail: %s", path);
        return false;
    }
    if (!reader.Parse(path, IQM_LOAD_STATIC)) {
        common->Warning("Parse iqm fail: %s", path);
        return false;
    }
    vxObjModel model;
    // A model that was built but has no triangles also counts as a failure, so no file is written
    // for it.
    if (!reader.BuildObjSurfaces(model) || !ObjHasTriangles(model, path)) {
        common->Warning("Convert obj fail: %s", path);
        return false;
    }
    vxStr output = path;
    // The OBJ goes beside the source under the same name: "models/a/b.iqm" is written to
    // "models/a/b.obj".
    output.SetFileExtension(".obj");
    if (!WriteModelSurfacesOBJ(&model, output.c_str())) {
        common->Warning("Write obj fail: %s", output.c_str());
        return false;
    }
    common->Printf("Convert obj successful: %s -> %s\n", path, output.c_str());
    return true;
}

}  // namespace

void IqmToObj_f(const vxCmdArgs& args) {
    // WriteIqmObj has already warned about the cause; this only marks the command as failed.
    if (!WriteIqmObj(args)) {
        common->ToolCommandFailed();
    }
}
