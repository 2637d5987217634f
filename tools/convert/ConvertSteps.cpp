// The conversion steps every model converter shares.
#include "tools/convert/ConvertSteps.h"

#include <cstdint>
#include <cstring>

#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "framework/Common.h"

// Carries a conversion's geometry from source joints and weights to meshes, animation frames and
// bounds. Most steps go through BuildJointFrames, which gives each joint a parent-relative and a
// model-space form; skinning and bounds read the model-space form, animation frames store the
// relative one. The steps share one convention, row vectors multiplied by a matrix on their right,
// and rely on parents standing before their children. Frames are added singly by
// AddConvertAnimFrame or through vxConvertAnimFrames, which measures bounds in batches with vector
// code that mirrors the scalar sums. Batched bounds are complete only after Finish or the
// destructor.
vxMd5ConvertTransform::vxMd5ConvertTransform(float scale, const vxVec3* offset, const vxMat3* rotation)
    : rotate(rotation != nullptr && !rotation->IsIdentity(1e-6f)),
      rotation(rotation != nullptr ? *rotation : mat3Identity),
      // A negative zero compares equal to zero and moves nothing.
      move(offset != nullptr && (offset->x != 0.0f || offset->y != 0.0f || offset->z != 0.0f)),
      offset(offset != nullptr ? *offset : vxVec3(0.0f, 0.0f, 0.0f)),
      scaled(scale > 0.0f),
      scale(scale) {}

// The order is rotate, move, scale, so the offset is scaled too. With offset (1, 0, 0), scale 2
// and no rotation, (3, 0, 0) becomes (4, 0, 0) and then (8, 0, 0), not (7, 0, 0).
vxVec3 vxMd5ConvertTransform::Point(const vxVec3& p) const {
    vxVec3 result = p;
    if (rotate) {
        result = result * rotation;
    }
    if (move) {
        result += offset;
    }
    // A scale of zero or less means no scaling, which is how the settings' default of -1 passes
    // through.
    if (scaled) {
        result *= scale;
    }
    return result;
}

// Only the rotation turns a joint; offset and scale leave its orientation alone. The rotation is
// multiplied on the right, as in Point, so joints and points turn together. Without one, q comes
// back exactly, spared the rounding of a trip through a matrix.
vxQuat vxMd5ConvertTransform::Orientation(const vxQuat& q) const {
    if (!rotate) {
        return q;
    }
    return (q.ToMat3() * rotation).ToQuat();
}

// Null leaves out the offset or rotation, while a non-null zero offset is still written. Flags 1,
// scale 2, offset (0, 0, 8) and no rotation give the parts "addOrigin", "scale=2" and "offset=(0 0
// 8)".
void ComposeConvertCommandLine(vxStr& out, const char* prefix, int flags, float scale, const vxVec3* offset,
                               const vxMat3* rotation) {
    vxList<vxStr> parts;
    if (flags & 1) {
        parts.Append("addOrigin");
    }
    if (flags & 2) {
        parts.Append("renameOrigin");
    }
    // The longest text is the rotation: 10 characters of name and bracket, three %g numbers of at
    // most 12, two spaces and the closing bracket make 49, well within the buffer.
    char text[160];
    if (scale > 0.0f) {
        vxStr::snPrintf(text, sizeof(text), "scale=%g", scale);
        parts.Append(text);
    }
    if (offset) {
        vxStr::snPrintf(text, sizeof(text), "offset=(%g %g %g)", offset->x, offset->y, offset->z);
        parts.Append(text);
    }
    if (rotation) {
        const vxAngles angles = rotation->ToAngles();
        vxStr::snPrintf(text, sizeof(text), "rotation=(%g %g %g)", angles.pitch, angles.yaw, angles.roll);
        parts.Append(text);
    }
    out = prefix;
    vxStr::Join(out, parts, ", ");
}

// Takes joints placed in model space. With an unrotated parent at (0, 0, 10), a joint at (0, 0,
// 15) gets the local origin (0, 0, 5) and the model-space origin (0, 0, 15).
void BuildJointFrames(const vxList<vxMd5ConvertJoint>& joints, vxList<vxMd5ConvertJointFrame>& frames) {
    frames.SetNum(joints.Num());
    for (int i = 0; i < joints.Num(); i++) {
        const vxMd5ConvertJoint& joint = joints[i];
        vxMd5ConvertJointFrame& frame = frames[i];
        frame.index = i;
        frame.parent = joint.parent;
        frame.jointPosition = joint.position;
        frame.jointOrientation = joint.orientation;
        const vxMat3 matrix = joint.orientation.ToMat3();
        // A parent that does not stand earlier has no finished frame to build on, so the joint is
        // treated as a root. frame.parent still keeps the index it was given.
        if (joint.parent < 0 || joint.parent >= i) {
            frame.parentFrame = nullptr;
            frame.origin = frame.localOrigin = joint.position;
            frame.axis = frame.localAxis = matrix;
        } else {
            const vxMd5ConvertJointFrame& parent = frames[joint.parent];
            // The transpose equals the inverse only for a pure rotation, so joint orientations
            // must be unit quaternions.
            const vxMat3 parentInverse = parent.axis.Transpose();
            // The list gets its full size before the loop, so entries do not move while it is
            // filled. The pointer holds only as long as the list keeps that storage.
            frame.parentFrame = &parent;
            frame.localOrigin = (joint.position - parent.origin) * parentInverse;
            frame.localAxis = matrix * parentInverse;
            // The model-space values are composed again from the local ones, so they match what
            // playing back the local pose gives, rounding included.
            frame.axis = frame.localAxis * parent.axis;
            frame.origin = parent.origin + frame.localOrigin * parent.axis;
        }
        frame.bindOrigin = frame.origin;
        frame.bindAxis = frame.axis;
    }
}

// Sums each weight's offset, carried to model space by its joint, times its bias. Points at x = 0
// and x = 8 with biases 0.25 and 0.75 give x = 6. Biases are used as they are, so they should add
// up to 1; a vertex without weights lands on the origin.
vxVec3 SkinConvertVertex(const vxMd5ConvertSubMesh& sub, const vxMd5ConvertVert& vert,
                         const vxList<vxMd5ConvertJointFrame>& frames) {
    vxVec3 position(0.0f, 0.0f, 0.0f);
    for (int w = 0; w < vert.numWeights; w++) {
        const int index = vert.firstWeight + w;
        // A vertex's weights lie in one run, so the first index outside the list ends the sum. A
        // bad joint index below skips just its own weight.
        if (index < 0 || index >= sub.weights.Num()) {
            break;
        }
        const vxMd5ConvertWeight& weight = sub.weights[index];
        if (weight.joint < 0 || weight.joint >= frames.Num()) {
            continue;
        }
        const vxMd5ConvertJointFrame& frame = frames[weight.joint];
        position += (weight.offset * frame.axis + frame.origin) * weight.bias;
    }
    return position;
}

// SkinConvertVertex and AddPoint for every vertex, written out: animations run it over every
// vertex of every frame. The sums are formed in the same order, so the results are the same.
vxBounds ComputeSubMeshBounds(const vxMd5ConvertSubMesh& sub, const vxList<vxMd5ConvertJointFrame>& frames) {
    vxBounds bounds;
    bounds.Clear();
    vxVec3 mins = bounds[0], maxs = bounds[1];
    const int numVerts = sub.verts.Num();
    const int numWeights = sub.weights.Num();
    const int numFrames = frames.Num();
    // Taking the address of element 0 needs a non-empty list. With a count of zero the null
    // pointer is not read, because the loop or the range checks stop first.
    const vxMd5ConvertVert* verts = numVerts > 0 ? &sub.verts[0] : nullptr;
    const vxMd5ConvertWeight* weights = numWeights > 0 ? &sub.weights[0] : nullptr;
    const vxMd5ConvertJointFrame* frame0 = numFrames > 0 ? &frames[0] : nullptr;
    for (int v = 0; v < numVerts; v++) {
        const vxMd5ConvertVert& vert = verts[v];
        // A vertex that gathers no weights stays at the origin and still widens the bounds, just
        // as it would through SkinConvertVertex.
        float x = 0.0f, y = 0.0f, z = 0.0f;
        for (int w = 0; w < vert.numWeights; w++) {
            const int index = vert.firstWeight + w;
            if (index < 0 || index >= numWeights) {
                break;
            }
            const vxMd5ConvertWeight& weight = weights[index];
            if (weight.joint < 0 || weight.joint >= numFrames) {
                continue;
            }
            const vxMd5ConvertJointFrame& frame = frame0[weight.joint];
            const vxMat3& a = frame.axis;
            const vxVec3& o = weight.offset;
            // Row vector times matrix, written out: a[0], a[1] and a[2] are the axis rows. Float
            // sums depend on their order, so a change here has to be made in AddWeightLanes too,
            // or single and batched frames would get different bounds.
            x += (a[0].x * o.x + a[1].x * o.y + a[2].x * o.z + frame.origin.x) * weight.bias;
            y += (a[0].y * o.x + a[1].y * o.y + a[2].y * o.z + frame.origin.y) * weight.bias;
            z += (a[0].z * o.x + a[1].z * o.y + a[2].z * o.z + frame.origin.z) * weight.bias;
        }
        // As AddPoint: a value widens a side only when it lies beyond it.
        mins.x = x < mins.x ? x : mins.x;
        mins.y = y < mins.y ? y : mins.y;
        mins.z = z < mins.z ? z : mins.z;
        maxs.x = x > maxs.x ? x : maxs.x;
        maxs.y = y > maxs.y ? y : maxs.y;
        maxs.z = z > maxs.z ? z : maxs.z;
    }
    bounds[0] = mins;
    bounds[1] = maxs;
    return bounds;
}

// Joins the sub-mesh bounds side by side. A sub-mesh without vertices returns cleared bounds,
// which change nothing here.
vxBounds ComputeMeshBounds(const vxMd5ConvertMesh& mesh, const vxList<vxMd5ConvertJointFrame>& frames) {
    vxBounds bounds;
    bounds.Clear();
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        const vxBounds sub = ComputeSubMeshBounds(mesh.meshes[m], frames);
        for (int k = 0; k < 3; k++) {
            if (sub[0][k] < bounds[0][k]) {
                bounds[0][k] = sub[0][k];
            }
            if (sub[1][k] > bounds[1][k]) {
                bounds[1][k] = sub[1][k];
            }
        }
    }
    return bounds;
}

// The stored poses are already relative to their parents, so this only composes them down the
// hierarchy, without the inverse step of BuildJointFrames. The frame number must be valid, since
// it is not checked.
void ComputeFrameBounds(const vxMd5ConvertMesh& mesh, const vxMd5ConvertAnim& anim, int frame, vxBounds& bounds) {
    const vxList<vxMd5ConvertJointPose>& poses = anim.frames[frame].joints;
    vxList<vxMd5ConvertJointFrame> frames;
    frames.SetNum(mesh.joints.Num());
    for (int i = 0; i < mesh.joints.Num(); i++) {
        vxMd5ConvertJointFrame& f = frames[i];
        // A frame with fewer poses than the mesh has joints is filled up with default poses.
        const vxMd5ConvertJointPose pose = i < poses.Num() ? poses[i] : vxMd5ConvertJointPose();
        f.index = i;
        f.parent = mesh.joints[i].parent;
        f.localOrigin = pose.position;
        f.localAxis = pose.orientation.ToMat3();
        if (f.parent < 0 || f.parent >= i) {
            f.parentFrame = nullptr;
            f.origin = f.localOrigin;
            f.axis = f.localAxis;
        } else {
            const vxMd5ConvertJointFrame& parent = frames[f.parent];
            f.parentFrame = &parent;
            f.axis = f.localAxis * parent.axis;
            f.origin = parent.origin + f.localOrigin * parent.axis;
        }
        f.bindOrigin = f.origin;
        f.bindAxis = f.axis;
    }
    bounds = ComputeMeshBounds(mesh, frames);
}

void ComputeAllFrameBounds(vxMd5ConvertAnim& anim, const vxMd5ConvertMesh& mesh) {
    // Existing bounds are replaced, leaving exactly one entry per frame at the same index.
    anim.bounds.SetNum(anim.frames.Num());
    for (int f = 0; f < anim.frames.Num(); f++) {
        ComputeFrameBounds(mesh, anim, f, anim.bounds[f]);
    }
}

namespace {

// The bit estimate refined by one Newton step.
float FastInverseSqrt(float x) {
    uint32_t bits;
    // Copying the bytes reads the float's bits without breaking the language's aliasing rules, as
    // a pointer cast would.
    memcpy(&bits, &x, sizeof(bits));
    bits = 0x5F3759DFu - (bits >> 1);
    float y;
    memcpy(&y, &bits, sizeof(y));
    const float half = x * 0.5f;
    // One Newton step towards 1/sqrt(x). For x = 4 an estimate of 0.48 becomes 0.48 * (1.5 - 2 *
    // 0.2304), about 0.4988, against the exact 0.5.
    return y * (1.5f - half * y * y);
}

}  // namespace

// Positions come first, since the face normals are computed from them. Each vertex ends with the
// sum of its faces' near-unit normals, so large and small faces count alike; the sum itself is not
// scaled back to unit length.
void BuildSubMeshDrawVerts(const vxMd5ConvertMesh& mesh, int subMesh, const vxList<vxMd5ConvertJointFrame>& frames,
                           vxList<vxDrawVert>& verts) {
    const vxMd5ConvertSubMesh& sub = mesh.meshes[subMesh];
    verts.SetNum(sub.verts.Num());
    for (int v = 0; v < sub.verts.Num(); v++) {
        vxDrawVert& out = verts[v];
        // The normals are summed up below, so they have to start at zero.
        memset(&out, 0, sizeof(out));
        out.position = SkinConvertVertex(sub, sub.verts[v], frames);
        out.texCoord = sub.verts[v].texCoord;
    }
    const int numVerts = sub.verts.Num();
    for (int t = 0; t < sub.tris.Num(); t++) {
        const int* idx = sub.tris[t].indexes;
        if (idx[0] < 0 || idx[0] >= numVerts || idx[1] < 0 || idx[1] >= numVerts || idx[2] < 0 || idx[2] >= numVerts) {
            continue;
        }
        const vxVec3& a = verts[idx[0]].position;
        const vxVec3& b = verts[idx[1]].position;
        const vxVec3& c = verts[idx[2]].position;
        // The operand order fixes the side the normal points to. For a = (0, 0, 0), b = (1, 0, 0),
        // c = (0, 1, 0) it is (0, 0, -1), the side from which a, b, c run clockwise.
        vxVec3 normal = (c - a).Cross(b - a);
        const float lengthSq = normal.LengthSqr();
        if (lengthSq == 0.0f) {
            continue;  // a degenerate face adds nothing
        }
        normal *= FastInverseSqrt(lengthSq);
        for (int k = 0; k < 3; k++) {
            verts[idx[k]].normal += normal;
        }
    }
}

// Rescales the biases to add up to 1. For 2, 1, 1 the sum is 4, the first two become 0.5 and 0.25,
// and the last takes the remaining 0.25.
void NormalizeWeightBiases(float* biases, int count) {
    if (count <= 0) {
        return;
    }
    if (count == 1) {
        biases[0] = 1.0f;
        return;
    }
    float sum = 0.0f;
    for (int i = 0; i < count; i++) {
        sum += biases[i];
    }
    // Biases that already sum to exactly 1 are left bit for bit as they were.
    if (sum == 1.0f) {
        return;
    }
    // Written as a negation so that a NaN sum is caught along with zero and negative ones.
    if (!(sum > 0.0f)) {
        // Nothing to rescale: equal shares rather than infinities.
        for (int i = 0; i < count; i++) {
            biases[i] = 1.0f / static_cast<float>(count);
        }
        // With the sum set to 1 the rescaling below leaves the equal shares alone.
        sum = 1.0f;
    }
    const float inverse = 1.0f / sum;
    float others = 0.0f;
    for (int i = 0; i < count - 1; i++) {
        biases[i] *= inverse;
        others += biases[i];
    }
    // The last bias takes what is left instead of being scaled, so it absorbs the rounding of the
    // others.
    biases[count - 1] = 1.0f - others;
}

// Copies the skeleton so that one root remains. Source parents -1, 0, -1 with flag 1 and no
// adopter become -1, 0, 1, 1 behind the added origin. The result is the number of places the
// joints moved, which source joint indexes such as those in weights need added. The two lists must
// be different, because the shifted copy would overwrite joints still to be read.
int ShapeConvertSkeleton(const vxList<vxMd5ConvertJoint>& source, int flags, int adopter,
                         vxList<vxMd5ConvertJoint>& joints) {
    const int shift = (flags & 1) ? 1 : 0;
    joints.SetNum(source.Num() + shift);
    if (shift) {
        vxMd5ConvertJoint& origin = joints[0];
        origin.name = "origin";
        origin.parent = -1;
        origin.position.Set(0.0f, 0.0f, 0.0f);
        origin.orientation = vxQuat(0.0f, 0.0f, 0.0f, 1.0f);
    }
    int firstRoot = -1;
    for (int i = 0; i < source.Num(); i++) {
        vxMd5ConvertJoint& joint = joints[i + shift];
        joint = source[i];
        if (source[i].parent >= 0) {
            joint.parent = source[i].parent + shift;
            continue;
        }
        if (firstRoot < 0) {
            firstRoot = i + shift;
            joint.parent = shift ? 0 : -1;
            // Renaming applies only when no bone was added, so with both bits set the added bone
            // is the origin and the source root keeps its name.
            if (!shift && (flags & 2)) {
                joint.name = "origin";
            }
            continue;
        }
        common->Warning("Has more root bone: %d", i);
        // The adopter must stand earlier to keep parents first.
        joint.parent = (adopter >= 0 && adopter < i + shift) ? adopter : firstRoot;
    }
    return shift;
}

void TransformConvertMesh(vxMd5ConvertMesh& mesh, const vxMd5ConvertTransform& transform, bool hasOriginBone) {
    vxList<vxMd5ConvertJointFrame> oldFrames;
    // Must run before the joints change, because the weights below need the old bind pose to find
    // their points.
    BuildJointFrames(mesh.joints, oldFrames);
    if (!transform.Any()) {
        return;
    }
    // An added origin bone stays at zero, unrotated; only the joints after it are transformed.
    for (int j = hasOriginBone ? 1 : 0; j < mesh.joints.Num(); j++) {
        vxMd5ConvertJoint& joint = mesh.joints[j];
        joint.position = transform.Point(joint.position);
        joint.orientation = transform.Orientation(joint.orientation);
    }
    vxList<vxMd5ConvertJointFrame> newFrames;
    BuildJointFrames(mesh.joints, newFrames);
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        vxList<vxMd5ConvertWeight>& weights = mesh.meshes[m].weights;
        for (int w = 0; w < weights.Num(); w++) {
            vxMd5ConvertWeight& weight = weights[w];
            if (weight.joint < 0 || weight.joint >= mesh.joints.Num()) {
                continue;
            }
            const vxMd5ConvertJointFrame& before = oldFrames[weight.joint];
            const vxMd5ConvertJointFrame& after = newFrames[weight.joint];
            // The weight's point is found through the old frame, transformed, and then expressed
            // in the new one. At scale 2, a joint at z = 10 with offset z = 1 holds a point at 11;
            // they become 20 and 22, so the new offset is 2.
            const vxVec3 point = transform.Point(weight.offset * before.bindAxis + before.bindOrigin);
            weight.offset = (point - after.bindOrigin) * after.bindAxis.Transpose();
        }
    }
}

// Describes the skeleton of an animation and stores the mesh's bind pose, relative to parents, as
// its base frame. It adds no frames.
void BuildConvertAnimLayout(const vxMd5ConvertMesh& mesh, vxMd5ConvertAnim& anim) {
    const int numJoints = mesh.joints.Num();
    vxList<vxMd5ConvertJointFrame> frames;
    BuildJointFrames(mesh.joints, frames);
    anim.hierarchy.SetNum(numJoints);
    anim.baseFrame.SetNum(numJoints);
    for (int j = 0; j < numJoints; j++) {
        vxMd5ConvertHierarchyJoint& h = anim.hierarchy[j];
        h.name = mesh.joints[j].name;
        h.parent = mesh.joints[j].parent;
        // All six low bits are set because every joint stores six components. Joint j owns
        // components 6 * j to 6 * j + 5, so joint 2 begins at 12.
        h.flags = 63;
        h.firstComponent = 6 * j;
        anim.baseFrame[j].position = frames[j].localOrigin;
        anim.baseFrame[j].orientation = frames[j].localAxis.ToCQuat();
    }
    anim.numAnimatedComponents = 6 * numJoints;
}

// Takes joints in model space, in the mesh's joint order, because the weights refer to them by
// index. The bounds are measured at once, unlike in vxConvertAnimFrames.
void AddConvertAnimFrame(const vxMd5ConvertMesh& mesh, const vxList<vxMd5ConvertJoint>& posed, vxMd5ConvertAnim& anim) {
    vxList<vxMd5ConvertJointFrame> frames;
    BuildJointFrames(posed, frames);
    const int number = anim.frames.Num();
    vxMd5ConvertFrame& frame = anim.frames[anim.frames.Append(vxMd5ConvertFrame())];
    frame.index = number;
    frame.joints.SetNum(frames.Num());
    for (int j = 0; j < frames.Num(); j++) {
        frame.joints[j].position = frames[j].localOrigin;
        frame.joints[j].orientation = frames[j].localAxis.ToCQuat();
    }
    anim.bounds.Append(ComputeMeshBounds(mesh, frames));
}

vxConvertAnimFrames::vxConvertAnimFrames(const vxMd5ConvertMesh& mesh, vxMd5ConvertAnim& anim)
    : mesh(mesh), anim(anim), numJoints(0), firstBound(0), pending(0) {}

// Measures a last partial batch, which would otherwise keep its cleared bounds.
vxConvertAnimFrames::~vxConvertAnimFrames() { Finish(); }

void vxConvertAnimFrames::Add(const vxList<vxMd5ConvertJoint>& posed) {
    BuildJointFrames(posed, frames);
    // The buffer is laid out for one joint count, so a different count closes the running batch
    // first.
    if (pending > 0 && frames.Num() != numJoints) {
        MeasureBatch();
    }
    const int number = anim.frames.Num();
    vxMd5ConvertFrame& frame = anim.frames[anim.frames.Append(vxMd5ConvertFrame())];
    frame.index = number;
    frame.joints.SetNum(frames.Num());
    for (int j = 0; j < frames.Num(); j++) {
        frame.joints[j].position = frames[j].localOrigin;
        frame.joints[j].orientation = frames[j].localAxis.ToCQuat();
    }
    // A new batch fixes its joint count and the index of its first bounds. Until it is measured
    // nothing else may add or remove bounds, since results are written back from firstBound on.
    if (pending == 0) {
        numJoints = frames.Num();
        firstBound = anim.bounds.Num();
        values.SetNum(numJoints * 12 * BATCH);
        for (int i = 0; i < values.Num(); i++) {
            values[i] = 0.0f;
        }
    }
    // The placeholder keeps bounds and frames in step until MeasureBatch fills in the real values.
    vxBounds unmeasured;
    unmeasured.Clear();
    anim.bounds.Append(unmeasured);
    for (int j = 0; j < numJoints; j++) {
        // Value v of joint j for lane f lies at (j * 12 + v) * BATCH + f, so the same value of
        // neighbouring frames is adjacent and loads as one vector. If BATCH were 8, the origin's y
        // (v = 10) of joint 1 in lane 3 would be at 22 * 8 + 3 = 179.
        float* joint = &values[j * 12 * BATCH];
        const vxMat3& a = frames[j].axis;
        for (int c = 0; c < 9; c++) {
            joint[c * BATCH + pending] = a[c / 3][c % 3];
        }
        for (int c = 0; c < 3; c++) {
            joint[(9 + c) * BATCH + pending] = frames[j].origin[c];
        }
    }
    pending++;
    if (pending == BATCH) {
        MeasureBatch();
    }
}

// May be called repeatedly: with nothing pending it does nothing, and a later Add starts a new
// batch.
void vxConvertAnimFrames::Finish() {
    if (pending > 0) {
        MeasureBatch();
    }
}

namespace {

// The batch's frames side by side; every operation is the scalar one lane by lane. Built for
// processors with AVX too, where the batch is one register instead of two.
typedef float vxFrameLanes __attribute__((vector_size(4 * vxConvertAnimFrames::BATCH)));
// The AVX copy is chosen on first use, not through an indirect-function resolver: a resolver
// runs while the program is relocated, before a sanitizer's runtime is ready.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VX_FRAME_LANES_AVX 1
#endif

// memcpy asks for no vector alignment, which a plain float buffer does not promise.
inline void LoadLanes(const float* p, vxFrameLanes& v) { memcpy(&v, p, sizeof(v)); }

// One weight's biased point added for the batch: a holds the joint's twelve values (its axis
// row by row, then its origin), each a batch wide. Vectors go by reference: by value their
// passing would depend on the build's instruction set.
inline void AddWeightLanes(const float* a, float ox, float oy, float oz, float bias, vxFrameLanes& x, vxFrameLanes& y,
                           vxFrameLanes& z) {
    const int B = vxConvertAnimFrames::BATCH;
    vxFrameLanes r0x, r0y, r0z, r1x, r1y, r1z, r2x, r2y, r2z, tx, ty, tz;
    LoadLanes(a + 0 * B, r0x);
    LoadLanes(a + 1 * B, r0y);
    LoadLanes(a + 2 * B, r0z);
    LoadLanes(a + 3 * B, r1x);
    LoadLanes(a + 4 * B, r1y);
    LoadLanes(a + 5 * B, r1z);
    LoadLanes(a + 6 * B, r2x);
    LoadLanes(a + 7 * B, r2y);
    LoadLanes(a + 8 * B, r2z);
    LoadLanes(a + 9 * B, tx);
    LoadLanes(a + 10 * B, ty);
    LoadLanes(a + 11 * B, tz);
    // Offset and bias are single numbers spread over the lanes, since only the joint's pose
    // differs between frames.
    x += (r0x * ox + r1x * oy + r2x * oz + tx) * bias;
    y += (r0y * ox + r1y * oy + r2y * oz + ty) * bias;
    z += (r0z * ox + r1z * oy + r2z * oz + tz) * bias;
}

// As AddPoint: a value widens a side only when it lies beyond it.
inline void WidenLanes(const vxFrameLanes& value, vxFrameLanes& mins, vxFrameLanes& maxs) {
    // Compares and picks lane by lane. A NaN lane compares false and keeps the old side.
    mins = value < mins ? value : mins;
    maxs = value > maxs ? value : maxs;
}

// ComputeMeshBounds for every frame of a batch: per frame lane the same products, sums and
// comparisons in the same order. joints holds numJoints joints' values, each a batch wide.
inline __attribute__((always_inline)) void MeasureLanesBody(const vxMd5ConvertMesh& mesh, const float* joints,
                                                            int numJoints, float* mins, float* maxs) {
    vxFrameLanes allMins[3], allMaxs[3];
    for (int k = 0; k < 3; k++) {
        // Adding a scalar to a zero vector fills each lane with it. Starting inverted lets the
        // first vertex set both sides.
        allMins[k] = vxFrameLanes{} + vxMath::Infinity;
        allMaxs[k] = vxFrameLanes{} - vxMath::Infinity;
    }
    for (int m = 0; m < mesh.meshes.Num(); m++) {
        const vxMd5ConvertSubMesh& sub = mesh.meshes[m];
        vxFrameLanes minX = vxFrameLanes{} + vxMath::Infinity, minY = minX, minZ = minX;
        vxFrameLanes maxX = vxFrameLanes{} - vxMath::Infinity, maxY = maxX, maxZ = maxX;
        const int numVerts = sub.verts.Num();
        const int numWeights = sub.weights.Num();
        const vxMd5ConvertVert* verts = numVerts > 0 ? &sub.verts[0] : nullptr;
        const vxMd5ConvertWeight* weights = numWeights > 0 ? &sub.weights[0] : nullptr;
        for (int v = 0; v < numVerts; v++) {
            const vxMd5ConvertVert& vert = verts[v];
            vxFrameLanes x = {}, y = {}, z = {};
            for (int w = 0; w < vert.numWeights; w++) {
                const int index = vert.firstWeight + w;
                // The same stop and skip rules as in SkinConvertVertex, so a mesh with bad indexes
                // gets the same bounds either way.
                if (index < 0 || index >= numWeights) {
                    break;
                }
                const vxMd5ConvertWeight& weight = weights[index];
                if (weight.joint < 0 || weight.joint >= numJoints) {
                    continue;
                }
                const vxVec3& o = weight.offset;
                AddWeightLanes(joints + weight.joint * 12 * vxConvertAnimFrames::BATCH, o.x, o.y, o.z, weight.bias, x,
                               y, z);
            }
            WidenLanes(x, minX, maxX);
            WidenLanes(y, minY, maxY);
            WidenLanes(z, minZ, maxZ);
        }
        const vxFrameLanes subMins[3] = {minX, minY, minZ}, subMaxs[3] = {maxX, maxY, maxZ};
        for (int k = 0; k < 3; k++) {
            // As ComputeMeshBounds joins its sub-meshes.
            allMins[k] = subMins[k] < allMins[k] ? subMins[k] : allMins[k];
            allMaxs[k] = subMaxs[k] > allMaxs[k] ? subMaxs[k] : allMaxs[k];
        }
    }
    for (int k = 0; k < 3; k++) {
        // The output holds x for all lanes, then y, then z, the order MeasureBatch reads.
        memcpy(mins + k * vxConvertAnimFrames::BATCH, &allMins[k], sizeof(allMins[k]));
        memcpy(maxs + k * vxConvertAnimFrames::BATCH, &allMaxs[k], sizeof(allMaxs[k]));
    }
}

#ifdef VX_FRAME_LANES_AVX
// The body is forced inline so that it is compiled with this function's instruction set. The
// target names avx without fma, as fused multiply-adds round once and could make the bounds differ
// from the scalar ones.
__attribute__((target("avx"))) void MeasureLanesAvx(const vxMd5ConvertMesh& mesh, const float* joints, int numJoints,
                                                    float* mins, float* maxs) {
    MeasureLanesBody(mesh, joints, numJoints, mins, maxs);
}
#endif

void MeasureLanes(const vxMd5ConvertMesh& mesh, const float* joints, int numJoints, float* mins, float* maxs) {
#ifdef VX_FRAME_LANES_AVX
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) {
        MeasureLanesAvx(mesh, joints, numJoints, mins, maxs);
        return;
    }
#endif
    MeasureLanesBody(mesh, joints, numJoints, mins, maxs);
}

}  // namespace

// Lanes past the pending frames hold zeros; their bounds are not kept.
void vxConvertAnimFrames::MeasureBatch() {
    float mins[3 * BATCH], maxs[3 * BATCH];
    // Without joints the buffer is empty and null is passed; no weight then passes the joint
    // check, so it is not read.
    MeasureLanes(mesh, numJoints > 0 ? &values[0] : nullptr, numJoints, mins, maxs);
    for (int f = 0; f < pending; f++) {
        vxBounds& bounds = anim.bounds[firstBound + f];
        for (int k = 0; k < 3; k++) {
            bounds[0][k] = mins[k * BATCH + f];
            bounds[1][k] = maxs[k * BATCH + f];
        }
    }
    // Marks the batch as written, so the next Add begins a new one and Finish does not measure it
    // twice.
    pending = 0;
}
