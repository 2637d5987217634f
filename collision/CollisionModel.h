// The collision model's interface: the records other subsystems hold (the result of a trace and
// the contact it ends at) and the manager that keeps a map's collision models and answers
// translations, rotations, contents and contact queries on them.
#ifndef VX_COLLISION_COLLISIONMODEL_H
#define VX_COLLISION_COLLISIONMODEL_H

#include "core/math/Matrix.h"
#include "core/math/Vector.h"

class vxMaterial;
class vxBounds;
class vxFixedWinding;
class vxMapEntity;
class vxMapFile;
class vxRotation;
class vxTraceModel;

enum vxContactType {
    ContactNone = 0,
    ContactEdgeEdge = 1,     // a trace-model edge met a model polygon edge
    ContactModelVertex = 2,  // a model vertex met a trace-model polygon
    ContactTraceVertex = 3   // a trace-model vertex met a model polygon
};

struct vxContactInfo {
    int type;  // vxContactType
    vxVec3 point;
    vxVec3 normal;  // from the model towards the trace model
    float dist;     // plane distance: normal * x = dist
    int contents;
    const vxMaterial* material;  // of the polygon touched, or null
    int modelFeature;            // edge number, vertex index or polygon number by type
    int trmFeature;
    int entityNum;  // filled by the clip world, 0 from the collision model
    int id;         // clip model identifier
};

struct vxTraceResult {
    float fraction;  // 1.0 when nothing was hit
    vxVec3 endpos;
    vxMat3 endAxis;
    vxContactInfo c;  // meaningful only when fraction is below 1.0
};

// A model's index in the manager's table; 2048 is the trace-model slot.
typedef int vxCollisionModelHandle;

constexpr int CM_MAX_MODELS = 2048;
constexpr vxCollisionModelHandle CM_TRACE_MODEL_HANDLE = CM_MAX_MODELS;
constexpr float CM_CLIP_EPSILON = 0.25f;      // moving shapes stop this far in front of surfaces
constexpr float CM_MAX_TRACE_DIST = 4096.0f;  // longer box moves are refused

class vxCollisionModelManager {
public:
    virtual ~vxCollisionModelManager() {}

    // Loads the map's collision models from its collision file when that matches the map, else
    // builds them from the map and its ".proc" and writes the file; rebuild always builds and
    // writes (the map compiler's case: a file whose CRC matches may still be stale).
    virtual void LoadMap(const vxMapFile* mapFile, bool rebuild = false) = 0;
    virtual void FreeMap() = 0;
    // 0 when nothing of that name can be found (0 is also the world's handle).
    virtual vxCollisionModelHandle LoadModel(const char* modelName, bool precache) = 0;
    // Puts the trace model into the reserved slot; always answers that slot's handle.
    virtual vxCollisionModelHandle SetupTrmModel(const vxTraceModel& trm, const vxMaterial* material) = 0;
    virtual bool TrmFromModel(const char* modelName, vxTraceModel& trm) = 0;

    virtual const char* GetModelName(vxCollisionModelHandle model) const = 0;
    virtual bool GetModelBounds(vxCollisionModelHandle model, vxBounds& bounds) const = 0;
    virtual bool GetModelContents(vxCollisionModelHandle model, int& contents) const = 0;
    virtual bool GetModelVertex(vxCollisionModelHandle model, int vertexNum, vxVec3& vertex) const = 0;
    virtual bool GetModelEdge(vxCollisionModelHandle model, int edgeNum, vxVec3& start, vxVec3& end) const = 0;
    // polygonNum is the identity a polygon contact reports in its model feature.
    virtual bool GetModelPolygon(vxCollisionModelHandle model, int polygonNum, vxFixedWinding& winding) const = 0;

    virtual void Translation(vxTraceResult* results, const vxVec3& start, const vxVec3& end, const vxTraceModel* trm,
                             const vxMat3& trmAxis, int contentMask, vxCollisionModelHandle model,
                             const vxVec3& modelOrigin, const vxMat3& modelAxis) = 0;
    virtual void Rotation(vxTraceResult* results, const vxVec3& start, const vxRotation& rotation,
                          const vxTraceModel* trm, const vxMat3& trmAxis, int contentMask, vxCollisionModelHandle model,
                          const vxVec3& modelOrigin, const vxMat3& modelAxis) = 0;
    virtual int Contents(const vxVec3& start, const vxTraceModel* trm, const vxMat3& trmAxis, int contentMask,
                         vxCollisionModelHandle model, const vxVec3& modelOrigin, const vxMat3& modelAxis) = 0;
    virtual int Contacts(vxContactInfo* contacts, int maxContacts, const vxVec3& start, const vxVec6& dir, float depth,
                         const vxTraceModel* trm, const vxMat3& trmAxis, int contentMask, vxCollisionModelHandle model,
                         const vxVec3& modelOrigin, const vxMat3& modelAxis) = 0;

    virtual void DebugOutput(const vxVec3& origin) = 0;
    virtual void DrawModel(vxCollisionModelHandle model, const vxVec3& modelOrigin, const vxMat3& modelAxis,
                           const vxVec3& viewOrigin, float radius) = 0;
    virtual void ModelInfo(vxCollisionModelHandle model) = 0;
    virtual void ListModels() = 0;
    virtual bool WriteCollisionModelForMapEntity(const vxMapEntity* mapEnt, const char* filename,
                                                 bool testTraceModel = true) = 0;
};

extern vxCollisionModelManager* collisionModelManager;

// How the collision model reads a material: its lookup and the flags that decide what collides.
// The engine's reader goes through the declaration manager; tests install a table of their own.
class vxCollisionMaterials {
public:
    virtual ~vxCollisionMaterials() {}
    virtual const vxMaterial* FindMaterial(const char* name, bool makeDefault) = 0;
    virtual int GetContentFlags(const vxMaterial* material) const = 0;
    virtual int GetSurfaceFlags(const vxMaterial* material) const = 0;
    // Two-sided cull, or back sides asked for: such faces collide from both sides.
    virtual bool IsTwoSided(const vxMaterial* material) const = 0;
    // The name collision files store the material by.
    virtual const char* GetMaterialName(const vxMaterial* material) const = 0;
};

extern vxCollisionMaterials* collisionMaterials;

#endif
