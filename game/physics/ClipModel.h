// A clip model: one collision shape of an entity, placed in the world and linked into the
// leaf sectors of the clip world that its bounds touch. Its geometry is a collision model of
// the collision model manager, a trace model held once in the process-wide cache, or the mesh
// of a render entity. The links come from one block pool that only the clip world's Shutdown
// empties.
#ifndef VX_GAME_PHYSICS_CLIPMODEL_H
#define VX_GAME_PHYSICS_CLIPMODEL_H

#include "core/geometry/Bounds.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"

class vxClip;
class vxEntity;
class vxMaterial;
class vxSaveGame;
class vxRestoreGame;
class vxTraceModel;
struct vxClipSector;
class vxClipModel;

// Grows absolute bounds of linked models and every gathering box.
extern const vxVec3 vec3_boxEpsilon;

// Contents flags the physics uses.
const int CONTENTS_SOLID = 1;
const int CONTENTS_WATER = 4;
const int CONTENTS_BODY = 256;
const int CONTENTS_RENDERMODEL = 2048;
const int CONTENTS_TRIGGER = 0x1000;
const int MASK_ALL = -1;

const int ENTITYNUM_WORLD = 4094;

struct vxClipLink {
    vxClipModel* clipModel;
    vxClipSector* sector;
    vxClipLink* prevInSector;
    vxClipLink* nextInSector;
    vxClipLink* nextLink;  // next link of the same clip model
};

class vxClipModel {
public:
    vxClipModel();
    explicit vxClipModel(const char* name);
    explicit vxClipModel(const vxTraceModel& trm);
    explicit vxClipModel(int renderModelHandle);
    vxClipModel(const vxClipModel* model);
    ~vxClipModel();

    vxClipModel(const vxClipModel&) = delete;
    vxClipModel& operator=(const vxClipModel&) = delete;

    bool LoadModel(const char* name);
    void LoadTraceModel(const vxTraceModel& trm);
    void LoadRenderModel(int renderModelHandle);

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Link(vxClip& clp, vxEntity* ent, int newId, const vxVec3& newOrigin, const vxMat3& newAxis,
              int newRenderModelHandle = -1);
    // Links again at the stored origin and axis; a model without an entity keeps its links.
    void Relink(vxClip& clp);
    void Unlink();
    void SetPosition(const vxVec3& newOrigin, const vxMat3& newAxis);

    void Enable() { enabled = true; }
    void Disable() { enabled = false; }
    void SetMaterial(const vxMaterial* m) { material = m; }
    const vxMaterial* GetMaterial() const { return material; }
    void SetContents(int newContents) { contents = newContents; }
    int GetContents() const { return contents; }
    void SetEntity(vxEntity* newEntity);
    vxEntity* GetEntity() const { return entity; }
    void SetId(int newId) { clipNum = newId; }
    int GetId() const { return clipNum; }
    void SetOwner(vxEntity* newOwner) { owner = newOwner; }
    vxEntity* GetOwner() const { return owner; }
    const vxBounds& GetBounds() const { return bounds; }
    const vxBounds& GetAbsBounds() const { return absBounds; }
    const vxVec3& GetOrigin() const { return origin; }
    const vxMat3& GetAxis() const { return axis; }
    bool IsTraceModel() const { return traceModelIndex != -1; }
    bool IsRenderModel() const { return renderModelHandle != -1; }
    bool IsLinked() const { return clipLinks != nullptr; }
    bool IsEnabled() const { return enabled; }
    int GetRenderModelHandle() const { return renderModelHandle; }
    int GetCollisionModelHandle() const { return collisionModelHandle; }
    int GetTraceModelIndex() const { return traceModelIndex; }

    // The collision-model handle to query with; a trace model goes into the manager's slot.
    int Handle() const;
    const vxTraceModel* GetTraceModel() const;
    void GetMassProperties(float density, float& mass, vxVec3& centerOfMass, vxMat3& inertiaTensor) const;

    static int CheckModel(const char* name);

    // The shared trace-model cache.
    static int AllocTraceModel(const vxTraceModel& trm);
    static void FreeTraceModel(int traceModelIndex);
    static vxTraceModel* GetCachedTraceModel(int traceModelIndex);
    static int GetTraceModelHashKey(const vxTraceModel& trm);
    static void ClearTraceModelCache();
    static int TraceModelCacheSize();
    static int NumCachedTraceModels();
    static int TraceModelRefCount(int traceModelIndex);
    static void SaveTraceModels(vxSaveGame* savefile);
    static void RestoreTraceModels(vxRestoreGame* savefile);

    // The link pool: slots allocated and in use; Shutdown of the clip world frees it.
    static int NumLinksAllocated();
    static int NumLinksUsed();
    static void FreeLinkPool();

    // Fields, in the record's order.
    bool enabled;
    vxEntity* entity;
    int clipNum;
    vxEntity* owner;
    vxVec3 origin;
    vxMat3 axis;
    vxBounds bounds;
    vxBounds absBounds;
    const vxMaterial* material;
    int contents;
    int collisionModelHandle;
    int traceModelIndex;
    int renderModelHandle;
    vxClipLink* clipLinks;
    int touchCount;

private:
    void Init();
    void LinkSectors_r(vxClipSector* node, const vxBounds& linkBounds);
    void FreeHeldTraceModel();
};

// Reads an object reference that must be an entity or none; anything else is a damaged save.
void ReadEntityObject(vxRestoreGame* savefile, vxEntity*& entity);

#endif
