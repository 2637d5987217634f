// SMD text models (a node list, skeleton frames and skinned triangles) read into plain records;
// nothing is converted or cross-checked. The static-model import and the converters share it.
#ifndef VX_TOOLS_CONVERT_SMDREADER_H
#define VX_TOOLS_CONVERT_SMDREADER_H

#include <cstdint>

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "renderer/models/MD5Converted.h"

class vxLexer;
class vxObjModel;

struct vxSmdNode {
    int32_t index = 0;  // as written, never used for placement
    vxStr name;
    int32_t parent = -1;
};

struct vxSmdBonePose {
    int32_t bone = 0;  // as written
    vxVec3 position;
    vxVec3 rotation;  // Euler angles about x, y, z in radians
};

struct vxSmdFrame {
    int32_t time = 0;             // the frame number; an animation places its frames by it
    vxList<vxSmdBonePose> bones;  // one a node, in node order
};

struct vxSmdLink {
    int32_t bone;
    float weight;
};

struct vxSmdVertex {
    int32_t parentBone = 0;
    vxVec3 position;
    vxVec3 normal;
    vxVec2 texCoord;       // s = u, t = 1 - v
    int32_t numLinks = 0;  // as written; 0 without link data
    vxList<vxSmdLink> links;
};

struct vxSmdTriangle {
    vxStr material;
    vxSmdVertex verts[3];  // the file's vertex lines in reverse order
};

class vxSmdReader {
public:
    vxSmdReader();
    ~vxSmdReader();

    void Clear();
    // True when the whole file was read; false after a warning naming the file and line.
    bool Load(const char* path);
    // The same from text in memory.
    bool LoadText(const char* text, int length, const char* name);
    // Triangle numbers by material name (case-sensitive, in order of first use).
    int GroupTrianglesByMaterial(vxList<vxList<int32_t>>& groups, vxList<vxStr>& names) const;
    bool HasSkeleton() const { return frames.Num() > 0 && frames[0].bones.Num() > 0; }
    bool HasTriangles() const { return triangles.Num() > 0; }
    const vxList<vxSmdBonePose>& BindPose() const { return frames[0].bones; }
    void MarkSection(int bit) { sections |= 1 << bit; }
    bool HasSection(int bit) const { return (sections >> bit) & 1; }
    // The triangles as OBJ objects, one a material, every corner its own vertex; false (after
    // a warning) without triangles.
    bool BuildObjSurfaces(vxObjModel& model) const;
    void Print() const;

    // The mesh of the nodes posed by the first frame, a sub-mesh a material with its equal
    // corners welded (SmdConvert.cpp); false after a warning.
    bool ToMd5Mesh(vxMd5ConvertMesh& mesh, int flags, const vxVec3* offset, const vxMat3* rotation, float scale) const;
    // This file's frames as an animation of the mesh ToMd5Mesh made of model with the same
    // options; joints no node is named after keep the model's first-frame pose.
    bool ToMd5Anim(const vxSmdReader& model, vxMd5ConvertAnim& anim, const vxMd5ConvertMesh& mesh, int flags,
                   const vxVec3* offset, const vxMat3* rotation, float scale) const;

    int32_t version;
    vxList<vxSmdNode> nodes;
    vxList<vxSmdTriangle> triangles;
    vxList<vxSmdFrame> frames;
    vxLexer* lexer;  // only while a load runs
    int32_t sections;

private:
    bool Parse();
    int ReadNodes();
    int ReadSkeleton();
    int ReadTriangles();
    bool ReadFrameBones(vxSmdFrame& frame);
    bool ReadVertex(vxSmdVertex& vertex);
    void SkipSection();

    vxLexer* linkLexer;  // the link tails' own lexer, while a load runs

    vxSmdReader(const vxSmdReader&) = delete;
    vxSmdReader& operator=(const vxSmdReader&) = delete;
};

#endif
