// The vertex-animated model read from MD3 files: the file's frames, tags and surfaces in the
// host's byte order, and per entity a static model holding one frame or a blend of two.
#ifndef VX_RENDERER_MODELS_MODELMD3_H
#define VX_RENDERER_MODELS_MODELMD3_H

#include <cstdint>

#include "core/geometry/Bounds.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "renderer/models/ModelLocal.h"

class vxMaterial;
class vxDrawVert;

const int MD3_VERSION = 15;
const int MD3_HEADER_SIZE = 108;
const int MD3_FRAME_SIZE = 56;
const int MD3_TAG_SIZE = 112;
const int MD3_SURFACE_HEADER_SIZE = 108;
const int MD3_SHADER_SIZE = 68;
const int MD3_MAX_VERTS = 1000;
const int MD3_MAX_TRIANGLES = 2000;
// Positions are stored in 1/64 units.
const float MD3_XYZ_SCALE = 1.0f / 64.0f;

struct md3Frame_t {
    vxBounds bounds;
    vxVec3 localOrigin;
    float radius;
};

struct md3Tag_t {
    vxStr name;
    vxVec3 origin;
    vxMat3 axis;
};

struct md3Surface_t {
    vxStr name;  // lowercased, a trailing "_x" removed
    int32_t numFrames = 0;
    int32_t numVerts = 0;
    int32_t numTris = 0;
    vxList<int32_t> shaderMaterials;  // per shader: index in the model's material list, or -1
    vxList<int32_t> indexes;          // three per triangle, each below numVerts
    vxList<vxVec2> texCoords;         // one per vertex
    vxList<int16_t> xyzNormals;       // x, y, z, packed normal per vertex, frame by frame
};

// What an MD3 file holds once read and checked against its own size.
struct vxMD3Data {
    vxList<md3Frame_t> frames;
    int32_t numTags = 0;
    vxList<md3Tag_t> tags;  // frame by frame
    vxList<md3Surface_t*> surfaces;

    ~vxMD3Data() { Clear(); }
    void Clear();
};

// Reads an MD3 file image. Faults other than a file too short for its header are warned with
// the file's name; false gives the default model. Surface materials are found (made when
// missing) and appended to materials once each.
bool LoadMD3Data(const unsigned char* buffer, int length, const char* fileName, vxMD3Data& out,
                 vxList<const vxMaterial*>& materials);

// A frame number from a shader parameter, held inside 0 .. count - 1.
int MD3_ClampFrame(float parm, int count);

// Positions of one surface's vertices for frame, blended back towards oldFrame by backLerp;
// both frames are clamped to the surface's own frame count.
void MD3_LerpPositions(const md3Surface_t& surface, int frame, int oldFrame, float backLerp, vxDrawVert* verts);

class vxRenderModelMD3 : public vxRenderModelStatic {
public:
    vxRenderModelMD3() = default;
    ~vxRenderModelMD3() override;

    void InitFromFile(const char* fileName) override;
    dynamicModel_t IsDynamicModel() const override { return DM_CACHED; }
    vxBounds Bounds(const renderEntity_t* ent) const override;
    vxRenderModel* InstantiateDynamicModel(const renderEntity_t* ent, const viewDef_t* view,
                                           vxRenderModel* cachedModel) override;

private:
    vxMD3Data* md3 = nullptr;  // none until a load succeeds
    vxList<const vxMaterial*> materials;
};

#endif
