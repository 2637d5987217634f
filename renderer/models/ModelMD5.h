// The skinned model read from md5mesh text: a joint hierarchy, its default pose, and meshes whose
// vertices are weighted sums of joint-relative offsets. Each entity that shows it gets its own
// "_MD5_Snapshot_" static model, skinned with the entity's joint matrices.
#ifndef VX_RENDERER_MODELS_MODELMD5_H
#define VX_RENDERER_MODELS_MODELMD5_H

#include <cstdint>

#include "core/geometry/Bounds.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/JointTransform.h"
#include "core/math/Vector.h"
#include "renderer/models/ModelLocal.h"

class vxLexer;
class vxMaterial;
class vxDrawVert;
struct deformInfo_t;
struct modelSurface_t;

const int MD5_VERSION = 10;
const char* const MD5_MESH_EXT = "md5mesh";
const char* const MD5_SNAPSHOT_NAME = "_MD5_Snapshot_";

class vxMD5Joint {
public:
    vxStr name;
    const vxMD5Joint* parent = nullptr;  // none for a root
};

class vxMD5Mesh {
public:
    vxMD5Mesh();
    ~vxMD5Mesh();

    // Reads one mesh block after the keyword "mesh". The triangle indexes go to indexes (checked
    // against the vertex count) for BuildDeformInfo. False after a reported error.
    bool Parse(vxLexer& lex, int textLength, int numJoints, vxList<int32_t>& indexes);
    void Free();
    // The topology every skinned copy shares, from the bind-pose vertices and the indexes.
    void BuildDeformInfo(const vxJointMat* bindPose, const vxList<int32_t>& indexes);

    // Skins the source vertices' positions.
    void TransformVerts(vxDrawVert* verts, const vxJointMat* joints) const;
    // The same with every position scaled about the model origin.
    void TransformScaledVerts(vxDrawVert* verts, const vxJointMat* joints, float scale) const;
    vxBounds CalcBounds(const vxJointMat* joints) const;
    // The joint whose weight on the first valid vertex of a, b, c is largest.
    int NearestJoint(int a, int b, int c) const;
    void UpdateSurface(const struct renderEntity_t* ent, const vxJointMat* joints, modelSurface_t* surface);

    int NumVerts() const { return texCoords.Num(); }
    int NumTris() const { return numTris; }
    int NumWeights() const { return numWeights; }

    vxList<vxVec2> texCoords;
    int32_t numWeights;
    vxVec4* scaledWeights;  // offset * factor, factor
    int32_t* weightIndex;   // pairs: joint matrix byte offset, last weight of its vertex
    const vxMaterial* material;
    int32_t numTris;
    deformInfo_t* deformInfo;
    int32_t surfaceIndex;  // in the last snapshot; -1 when left out

private:
    vxMD5Mesh(const vxMD5Mesh&) = delete;
    vxMD5Mesh& operator=(const vxMD5Mesh&) = delete;
};

// What an md5mesh text holds once read: the model's lists and the object-space bind pose.
struct vxMD5MeshText {
    vxList<vxStr> jointNames;
    vxList<int32_t> jointParents;     // below the joint's own index, -1 for a root
    vxList<vxJointQuat> defaultPose;  // relative to the parent
    vxList<vxMD5Mesh*> meshes;        // owned
    vxList<vxJointMat> bindMatrices;  // object space

    ~vxMD5MeshText() { FreeMeshes(); }
    void FreeMeshes();
};

// Reads md5mesh text of version 10. Every fault is a warning with file and line, and false.
bool ParseMD5MeshText(const char* text, int length, const char* fileName, vxMD5MeshText& out);

class vxRenderModelMD5 : public vxRenderModelStatic {
public:
    vxRenderModelMD5() = default;
    ~vxRenderModelMD5() override;

    void InitFromFile(const char* fileName) override;
    void PurgeModel() override;
    void LoadModel() override;
    void TouchData() override;
    void Print() const override;
    void List() const override;
    int Memory() const override;
    dynamicModel_t IsDynamicModel() const override { return DM_CACHED; }
    vxBounds Bounds(const renderEntity_t* ent) const override;
    vxRenderModel* InstantiateDynamicModel(const renderEntity_t* ent, const viewDef_t* view,
                                           vxRenderModel* cachedModel) override;
    int NumJoints() const override { return joints.Num(); }
    const vxMD5Joint* GetJoints() const override { return joints.Num() > 0 ? &joints[0] : nullptr; }
    jointHandle_t GetJointHandle(const char* name) const override;
    const char* GetJointName(jointHandle_t handle) const override;
    const vxJointQuat* GetDefaultPose() const override { return defaultPose.Num() > 0 ? &defaultPose[0] : nullptr; }
    int NearestJoint(int surfaceNum, int a, int b, int c) const override;

    // Reads the md5mesh file of the model's name; a missing or bad file gives the default model.
    void ParseMD5Mesh();
    void CalculateBounds(const vxJointMat* jointMats);

    vxList<vxMD5Joint> joints;
    vxList<vxJointQuat> defaultPose;
    vxList<vxMD5Mesh*> meshes;

private:
    void FreeMD5Data();
    void MakeDefaultBox();
};

#endif
