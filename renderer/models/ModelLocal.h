// The static model, the one concrete base of every render model, and the welding grids the
// surface builders share. Private to the renderer.
#ifndef VX_RENDERER_MODELS_MODELLOCAL_H
#define VX_RENDERER_MODELS_MODELLOCAL_H

#include "core/geometry/Bounds.h"
#include "core/lib/HashIndex.h"
#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Vector.h"
#include "renderer/Model.h"

class vxCVar;
class vxObjModel;

// Surface welding and merging settings read by the surface builders.
extern vxCVar r_mergeModelSurfaces;
extern vxCVar r_slopVertex;
extern vxCVar r_slopTexCoord;
extern vxCVar r_slopNormal;

// A model that is a list of surfaces: imported files, the world-area models of a map, and the
// per-entity result that a dynamic model fills when it is instantiated.
class vxRenderModelStatic : public vxRenderModel {
public:
    vxRenderModelStatic();
    ~vxRenderModelStatic() override;

    void InitFromFile(const char* fileName) override;
    void PartialInitFromFile(const char* fileName) override;
    void InitEmpty(const char* name) override;
    void AddSurface(modelSurface_t surface) override;
    void FinishSurfaces() override;
    void PurgeModel() override;
    void Reset() override {}
    void LoadModel() override;
    bool IsLoaded() override { return !purged; }
    void SetLevelLoadReferenced(bool referenced) override { levelLoadReferenced = referenced; }
    bool IsLevelLoadReferenced() override { return levelLoadReferenced; }
    void TouchData() override;
    void FreeVertexCache() override;
    const char* Name() const override { return name.c_str(); }
    void Print() const override;
    void List() const override;
    int Memory() const override;
    int Timestamp() const override { return timestamp; }
    int NumSurfaces() const override { return surfaces.Num(); }
    int NumBaseSurfaces() const override { return surfaces.Num() - overlaysAdded; }
    const modelSurface_t* Surface(int surfaceNum) const override { return &surfaces[surfaceNum]; }
    triSurf_t* AllocSurfaceTriangles(int numVerts, int numIndexes) const override;
    void FreeSurfaceTriangles(triSurf_t* tris) const override;
    triSurf_t* ShadowHull() const override { return shadowHull; }
    bool IsStaticWorldModel() const override { return staticWorldModel; }
    bool IsReloadable() const override { return reloadable; }
    dynamicModel_t IsDynamicModel() const override { return DM_STATIC; }
    bool IsDefaultModel() const override { return defaulted; }
    vxBounds Bounds(const renderEntity_t* = nullptr) const override { return bounds; }
    float DepthHack() const override { return 0.0f; }
    vxRenderModel* InstantiateDynamicModel(const renderEntity_t* ent, const viewDef_t* view,
                                           vxRenderModel* cachedModel) override;
    int NumJoints() const override { return 0; }
    const vxMD5Joint* GetJoints() const override { return nullptr; }
    jointHandle_t GetJointHandle(const char*) const override { return INVALID_JOINT; }
    const char* GetJointName(jointHandle_t) const override { return ""; }
    const vxJointQuat* GetDefaultPose() const override { return nullptr; }
    int NearestJoint(int, int, int, int) const override { return INVALID_JOINT; }
    void ReadFromDemoFile(vxDemoFile* f) override;
    void WriteToDemoFile(vxDemoFile* f) override;

    // Turns the model into the cube that stands in for a model that failed to load.
    void MakeDefaultModel();
    bool RemoveSurfaceById(int id);
    // Removes the surfaces with negative identifiers; overlaysAdded is the overlays' to change.
    void RemoveOverlaySurfaces();
    bool FindSurfaceById(int id, int* surfaceNum) const;

    // The "flt" importer: a square grid of big-endian heights.
    bool LoadHeightFieldModel(const char* fileName);

    vxList<modelSurface_t> surfaces;
    vxBounds bounds;
    int overlaysAdded;
    int modifiedFrame;
    int archivedFrame;
    vxStr name;
    // Shadow geometry the map loader attaches to a world-area model; never freed here.
    triSurf_t* shadowHull;
    bool staticWorldModel;
    bool defaulted;
    bool purged;
    // Only bounds are made: no welding, no clean-up.
    bool partialLoad;
    bool reloadable;
    bool levelLoadReferenced;
    int timestamp;

private:
    static void AddDefaultCubeFace(triSurf_t* tri, const vxVec3& v1, const vxVec3& v2, const vxVec3& v3,
                                   const vxVec3& v4);
    bool ImportByExtension(const vxStr& extension, bool* known);
    // Whether any surface holds a whole triangle.
    bool HasTriangles() const;

    vxRenderModelStatic(const vxRenderModelStatic&) = delete;
    vxRenderModelStatic& operator=(const vxRenderModelStatic&) = delete;
};

// The fine cells behind a near-vector grid: the representatives in the order they were added,
// filed under cells about four distances wide, so a lookup compares a handful of neighbours
// however many vectors there are. Laid out again when the distance changes.
struct vxWeldCells {
    vxList<int> reps;
    bool laidOut = false;
    float eps = 0.0f;
    bool walkMeetsAll = false;  // the 32-cell walk meets every representative within eps
    float spacing = 0.0f;       // representatives lie more than this apart (-1: not known)
    double scale[3] = {0.0, 0.0, 0.0};
    double reach[3] = {0.0, 0.0, 0.0};  // a little over eps, in cells
    int cells[3] = {0, 0, 0};
    unsigned long long stride[3] = {0, 0, 0};
};

// Welds 3-vectors that lie within a distance of an earlier one. The answer is the one a walk of
// a 32-cell grid over the vectors' bounds gives (its cell and chain order decide between two
// representatives in reach); the walk itself runs over fine cells in the hash index.
class vxNearVectorGrid3 {
public:
    // Prepares the grid for a new set of vectors inside the bounds; the tables are allocated
    // again on the first add.
    void Init(const vxVec3& minimum, const vxVec3& maximum);
    // The first earlier representative within eps of vectors[j] on every axis, or j itself
    // after adding it as a representative.
    int FindOrAdd(const vxVec3* vectors, int j, float eps);

    vxHashIndex hash;
    vxVec3 min = vxVec3(0.0f, 0.0f, 0.0f);
    vxVec3 max = vxVec3(0.0f, 0.0f, 0.0f);
    int cellCount = 0;
    vxVec3 cellScale = vxVec3(0.0f, 0.0f, 0.0f);
    vxVec3 halfCell = vxVec3(0.0f, 0.0f, 0.0f);

private:
    // Representatives by their exact bits: a vector equal to one is answered without the walk.
    vxHashIndex exact;
    vxWeldCells fine;
};

// The same for texture coordinates.
class vxNearVectorGrid2 {
public:
    void Init(const vxVec2& minimum, const vxVec2& maximum);
    int FindOrAdd(const vxVec2* vectors, int j, float eps);

    vxHashIndex hash;
    vxVec2 min = vxVec2(0.0f, 0.0f);
    vxVec2 max = vxVec2(0.0f, 0.0f);
    int cellCount = 0;
    vxVec2 cellScale = vxVec2(0.0f, 0.0f);
    vxVec2 halfCell = vxVec2(0.0f, 0.0f);

private:
    // Representatives by their exact bits: a vector equal to one is answered without the walk.
    vxHashIndex exact;
    vxWeldCells fine;
};

#endif
