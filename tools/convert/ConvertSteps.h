// The conversion steps every model converter shares once its format is read: the command
// line, the origin bone and single root, the settings' rotation, offset and scale, joint
// frames, skinning and bounds, draw vertices, bias normalisation and the animation layout.
#ifndef VX_TOOLS_CONVERT_CONVERTSTEPS_H
#define VX_TOOLS_CONVERT_CONVERTSTEPS_H

#include "core/geometry/Bounds.h"
#include "core/geometry/DrawVert.h"
#include "core/lib/List.h"
#include "core/math/Matrix.h"
#include "core/math/Quat.h"
#include "core/math/Vector.h"
#include "renderer/models/MD5Converted.h"

// The working transform of one joint.
struct vxMd5ConvertJointFrame {
    int index = 0;
    int parent = -1;
    const vxMd5ConvertJointFrame* parentFrame = nullptr;
    vxVec3 origin;  // object space
    vxMat3 axis;
    vxVec3 localOrigin;  // relative to the parent
    vxMat3 localAxis;
    vxVec3 bindOrigin;  // as first built
    vxMat3 bindAxis;
    vxVec3 jointPosition;  // the source joint's
    vxQuat jointOrientation;
};

// The settings' rotation, offset and scale, each kept only when it changes something.
class vxMd5ConvertTransform {
public:
    // Null offset or rotation: none was given.
    vxMd5ConvertTransform(float scale, const vxVec3* offset, const vxMat3* rotation);

    bool Any() const { return rotate || move || scaled; }
    // (p x R + o) x s, each part only when it counts.
    vxVec3 Point(const vxVec3& p) const;
    // The orientation turned with the model.
    vxQuat Orientation(const vxQuat& q) const;

    bool rotate;
    vxMat3 rotation;
    bool move;
    vxVec3 offset;
    bool scaled;
    float scale;
};

// The builder's prefix, then the applied settings joined by ", ".
void ComposeConvertCommandLine(vxStr& out, const char* prefix, int flags, float scale, const vxVec3* offset,
                               const vxMat3* rotation);

// Object-space transforms of the joints, parents first; a parent that is not an earlier joint
// makes the joint a root.
void BuildJointFrames(const vxList<vxMd5ConvertJoint>& joints, vxList<vxMd5ConvertJointFrame>& frames);

// The vertex's position under the joint frames: its weights' biased points summed.
vxVec3 SkinConvertVertex(const vxMd5ConvertSubMesh& sub, const vxMd5ConvertVert& vert,
                         const vxList<vxMd5ConvertJointFrame>& frames);

vxBounds ComputeSubMeshBounds(const vxMd5ConvertSubMesh& sub, const vxList<vxMd5ConvertJointFrame>& frames);
vxBounds ComputeMeshBounds(const vxMd5ConvertMesh& mesh, const vxList<vxMd5ConvertJointFrame>& frames);
// The frame's bounds from its poses, chained through the mesh's parents.
void ComputeFrameBounds(const vxMd5ConvertMesh& mesh, const vxMd5ConvertAnim& anim, int frame, vxBounds& bounds);
void ComputeAllFrameBounds(vxMd5ConvertAnim& anim, const vxMd5ConvertMesh& mesh);

// Skinned positions, texture coordinates and summed (unnormalised) face normals.
void BuildSubMeshDrawVerts(const vxMd5ConvertMesh& mesh, int subMesh, const vxList<vxMd5ConvertJointFrame>& frames,
                           vxList<vxDrawVert>& verts);

// Makes the run sum to exactly 1.
void NormalizeWeightBiases(float* biases, int count);

// Origin bone and single root on a skeleton read from a source (object space, source order).
// With add-origin a new root "origin" leads and every parent shifts by one; otherwise the first
// root may be renamed "origin". Every further root warns "Has more root bone: %d" with its
// source index and is put under adopter (an index of the result). Returns the index shift
// (1 with the origin bone, else 0) the caller applies to weight joints.
int ShapeConvertSkeleton(const vxList<vxMd5ConvertJoint>& source, int flags, int adopter,
                         vxList<vxMd5ConvertJoint>& joints);

// Applies the transform to skeleton and weights: joints (but an added origin bone) are moved
// and turned, weights re-expressed in the new bind frames with their biases kept.
void TransformConvertMesh(vxMd5ConvertMesh& mesh, const vxMd5ConvertTransform& transform, bool hasOriginBone);

// The hierarchy (every component animated) and base frame from the mesh's bind pose.
void BuildConvertAnimLayout(const vxMd5ConvertMesh& mesh, vxMd5ConvertAnim& anim);
// Appends one frame from an object-space pose of the mesh's joints (already transformed): its
// parent-relative poses and its bounds.
void AddConvertAnimFrame(const vxMd5ConvertMesh& mesh, const vxList<vxMd5ConvertJoint>& posed, vxMd5ConvertAnim& anim);

// AddConvertAnimFrame for a run of frames, the bounds measured a batch of frames at a time:
// one pass over the mesh's weights serves the whole batch, each frame's sums formed as
// ComputeMeshBounds forms them, so the bounds are the same. The last batch is measured by
// Finish or the destructor.
class vxConvertAnimFrames {
public:
    vxConvertAnimFrames(const vxMd5ConvertMesh& mesh, vxMd5ConvertAnim& anim);
    ~vxConvertAnimFrames();
    void Add(const vxList<vxMd5ConvertJoint>& posed);
    void Finish();

    static const int BATCH = 8;

private:
    const vxMd5ConvertMesh& mesh;
    vxMd5ConvertAnim& anim;
    vxList<vxMd5ConvertJointFrame> frames;  // the frame being added
    vxList<float> values;                   // per joint its axis and origin, each value BATCH frames wide
    int numJoints;                          // of the batch's frames
    int firstBound;                         // the batch's first entry in anim.bounds
    int pending;                            // frames in the batch

    void MeasureBatch();
    vxConvertAnimFrames(const vxConvertAnimFrames&) = delete;
    vxConvertAnimFrames& operator=(const vxConvertAnimFrames&) = delete;
};

#endif
