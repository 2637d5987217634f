// The converted skeletal model: the records every converter fills (one mesh with its bind-pose
// skeleton, one record per animation) and the writers that store them as md5mesh and md5anim
// text of version 10.
#ifndef VX_RENDERER_MODELS_MD5CONVERTED_H
#define VX_RENDERER_MODELS_MD5CONVERTED_H

#include <cstdint>

#include "core/geometry/Bounds.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Quat.h"
#include "core/math/Vector.h"

const int MD5_CONVERT_VERSION = 10;

struct vxMd5ConvertJoint {
    vxStr name;
    int32_t parent = -1;                                  // earlier in the list, -1 for a root
    vxVec3 position = vxVec3(0.0f, 0.0f, 0.0f);           // object space
    vxQuat orientation = vxQuat(0.0f, 0.0f, 0.0f, 1.0f);  // object space
};

struct vxMd5ConvertVert {
    vxVec2 texCoord = vxVec2(0.0f, 0.0f);
    int32_t firstWeight = 0;
    int32_t numWeights = 0;
};

struct vxMd5ConvertTri {
    int32_t indexes[3] = {0, 0, 0};
};

struct vxMd5ConvertWeight {
    int32_t joint = 0;
    float bias = 0.0f;
    vxVec3 offset = vxVec3(0.0f, 0.0f, 0.0f);  // in the joint's space
};

// Converters that write every field of these size their lists without the default fill.
template <>
struct vxListUnconstructedRecords<vxMd5ConvertVert> : std::true_type {};
template <>
struct vxListUnconstructedRecords<vxMd5ConvertTri> : std::true_type {};
template <>
struct vxListUnconstructedRecords<vxMd5ConvertWeight> : std::true_type {};

struct vxMd5ConvertSubMesh {
    vxStr name;  // the source group's name; never written
    vxStr shader;
    vxList<vxMd5ConvertVert> verts;
    vxList<vxMd5ConvertTri> tris;
    vxList<vxMd5ConvertWeight> weights;
};

class vxMd5ConvertMesh {
public:
    vxMd5ConvertMesh() { Clear(); }

    // An empty record; frees nothing.
    void Clear();
    // Frees the sub-meshes, the joints and the command line.
    void FreeMeshes();
    // Empties the record for reuse.
    void FreeContents();

    int32_t version;
    vxStr commandLine;
    vxList<vxMd5ConvertJoint> joints;
    vxList<vxMd5ConvertSubMesh> meshes;
};

struct vxMd5ConvertHierarchyJoint {
    vxStr name;
    int32_t parent = -1;
    int32_t flags = 0;  // 1, 2, 4 position x, y, z; 8, 16, 32 orientation x, y, z
    int32_t firstComponent = 0;
};

// Relative to the parent joint; the orientation's w is non-negative and implied.
struct vxMd5ConvertJointPose {
    vxVec3 position = vxVec3(0.0f, 0.0f, 0.0f);
    vxCQuat orientation = vxCQuat(0.0f, 0.0f, 0.0f);
};

struct vxMd5ConvertFrame {
    int32_t index = 0;
    vxList<vxMd5ConvertJointPose> joints;
};

class vxMd5ConvertAnim {
public:
    vxMd5ConvertAnim();
    ~vxMd5ConvertAnim();

    void Clear();

    int32_t version;
    vxStr commandLine;
    int32_t frameRate;
    int32_t numAnimatedComponents;
    vxList<vxMd5ConvertHierarchyJoint> hierarchy;
    vxList<vxBounds> bounds;  // one per frame
    vxList<vxMd5ConvertJointPose> baseFrame;
    vxList<vxMd5ConvertFrame> frames;
};

class vxMd5MeshWriter {
public:
    // Writes below "fs_savepath", whole or not at all; false when the write failed, which leaves
    // the old file as it was.
    static bool Write(const vxMd5ConvertMesh& mesh, const char* path);
    // The text Write stores.
    static void Format(const vxMd5ConvertMesh& mesh, vxStr& text);
};

class vxMd5AnimWriter {
public:
    static bool Write(const vxMd5ConvertAnim& anim, const char* path);
    static void Format(const vxMd5ConvertAnim& anim, vxStr& text);
};

#endif
