// The render model interface: how the render world, the model manager, the game, the collision
// model and the tools see any render model, static or dynamic.
#ifndef VX_RENDERER_MODEL_H
#define VX_RENDERER_MODEL_H

#include <cstdint>

#include "core/geometry/Bounds.h"

class vxMaterial;
class vxDemoFile;
class vxJointQuat;
class vxMD5Joint;
struct triSurf_t;
struct renderEntity_t;
struct viewDef_t;

// One surface of a model: a material and the triangles drawn with it.
struct modelSurface_t {
    int32_t identifier;          // importers count from 0; overlay surfaces are negative
    const vxMaterial* material;  // not owned
    triSurf_t* geometry;         // owned by the model
};

// How often a model must be instantiated for the entities that show it.
enum dynamicModel_t {
    DM_STATIC = 0,     // never: the model is drawn as it is
    DM_CACHED = 1,     // once per entity, kept until the entity changes (MD5, MD3)
    DM_CONTINUOUS = 2  // for every view (liquid, beam, sprite, particle)
};

// Index into a model's joint list.
typedef int32_t jointHandle_t;
const jointHandle_t INVALID_JOINT = -1;

class vxRenderModel {
public:
    virtual ~vxRenderModel() {}

    // Load from a file; a file that fails to load leaves the default cube.
    virtual void InitFromFile(const char* fileName) = 0;
    // Load only what the bounds need.
    virtual void PartialInitFromFile(const char* fileName) = 0;
    virtual void InitEmpty(const char* name) = 0;
    virtual void AddSurface(modelSurface_t surface) = 0;
    // Completes the surfaces after loading: clean-up, back faces, bounds.
    virtual void FinishSurfaces() = 0;
    virtual void PurgeModel() = 0;
    // Per-level state.
    virtual void Reset() = 0;
    // Purges and loads again from the model's own name.
    virtual void LoadModel() = 0;
    virtual bool IsLoaded() = 0;
    virtual void SetLevelLoadReferenced(bool referenced) = 0;
    virtual bool IsLevelLoadReferenced() = 0;
    // Makes sure the materials, and with them their images, are loaded.
    virtual void TouchData() = 0;
    virtual void FreeVertexCache() = 0;
    virtual const char* Name() const = 0;
    virtual void Print() const = 0;
    // One line of the model list.
    virtual void List() const = 0;
    // Bytes used.
    virtual int Memory() const = 0;
    // File time of the source file.
    virtual int Timestamp() const = 0;
    virtual int NumSurfaces() const = 0;
    // The surfaces that were not added by overlays.
    virtual int NumBaseSurfaces() const = 0;
    // No range check: keep the index below NumSurfaces.
    virtual const modelSurface_t* Surface(int surfaceNum) const = 0;
    virtual triSurf_t* AllocSurfaceTriangles(int numVerts, int numIndexes) const = 0;
    virtual void FreeSurfaceTriangles(triSurf_t* tris) const = 0;
    virtual triSurf_t* ShadowHull() const = 0;
    virtual bool IsStaticWorldModel() const = 0;
    // Whether the model came from a file that may be loaded again.
    virtual bool IsReloadable() const = 0;
    virtual dynamicModel_t IsDynamicModel() const = 0;
    virtual bool IsDefaultModel() const = 0;
    // The bounds as the entity shows the model; ent may be null.
    virtual vxBounds Bounds(const renderEntity_t* ent = nullptr) const = 0;
    // Depth-range factor; 0 for normal depth.
    virtual float DepthHack() const = 0;
    // The model to draw for this entity and view; a static model has none and raises an error.
    virtual vxRenderModel* InstantiateDynamicModel(const renderEntity_t* ent, const viewDef_t* view,
                                                   vxRenderModel* cachedModel) = 0;
    virtual int NumJoints() const = 0;
    virtual const vxMD5Joint* GetJoints() const = 0;
    virtual jointHandle_t GetJointHandle(const char* name) const = 0;
    virtual const char* GetJointName(jointHandle_t handle) const = 0;
    virtual const vxJointQuat* GetDefaultPose() const = 0;
    // The joint that moves the triangle a, b, c of the surface most.
    virtual int NearestJoint(int surfaceNum, int a, int b, int c) const = 0;
    virtual void ReadFromDemoFile(vxDemoFile* f) = 0;
    virtual void WriteToDemoFile(vxDemoFile* f) = 0;
};

#endif
