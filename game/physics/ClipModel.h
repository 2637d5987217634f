// A clip model: one collision shape of an entity, placed in the world and linked into the
// leaf sectors of the clip world that its bounds touch. Its geometry is a collision model of
// the collision model manager, a trace model held once in the process-wide cache, or the mesh
// of a render entity. The links come from one block pool that only the clip world's Shutdown
// empties.
#ifndef VX_GAME_PHYSICS_CLIPMODEL_H
#define VX_GAME_PHYSICS_CLIPMODEL_H

#include <cstdint>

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

    // Every setter that changes what a linked model shows the clip world's queries moves the
    // change count; an unlinked model is never gathered, and linking moves the count itself.
    void Enable() { SetEnabled(true); }
    void Disable() { SetEnabled(false); }
    void SetEnabled(bool on) {
        NoteChangeIfLinked();
        enabled = on;
    }
    void SetMaterial(const vxMaterial* m) {
        NoteChangeIfLinked();
        material = m;
    }
    const vxMaterial* GetMaterial() const { return material; }
    void SetContents(int newContents) {
        NoteChangeIfLinked();
        contents = newContents;
    }
    int GetContents() const { return contents; }
    void SetEntity(vxEntity* newEntity);
    vxEntity* GetEntity() const { return entity; }
    void SetId(int newId) {
        NoteChangeIfLinked();
        clipNum = newId;
    }
    int GetId() const { return clipNum; }
    void SetOwner(vxEntity* newOwner) {
        NoteChangeIfLinked();
        owner = newOwner;
    }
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
    static const vxTraceModel* GetCachedTraceModel(int traceModelIndex);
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

    // Moves on every change a query of any clip world could see: a link, an unlink, a move, a
    // change of a linked model's contents, owner, entity, id, material, bounds or shape, the
    // trace-model cache emptied, a clip world started or shut down, an entity's number given up.
    // A query's answer stays right while the count stands, except through render models, which
    // follow their animation.
    static uint64_t ChangeCount() { return changeCount; }
    // Moves with the change count on every change but a model linked again where it was, which
    // only moves its links to the front of their sectors' lists. An answer that no order of the
    // gathered models could change stays right while this count stands.
    static uint64_t PlacementCount() { return placementCount; }
    static void NoteWorldChange() {
        changeCount++;
        placementCount++;
    }

private:
    friend class vxClip;
    friend class vxClipModelTestAccess;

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
    int touchCount;  // the clip world's mark of its last gathering; no query's answer

    static uint64_t changeCount;
    static uint64_t placementCount;

    void NoteChangeIfLinked() {
        if (clipLinks) {
            NoteWorldChange();
        }
    }
    void Init();
    bool LinkedInPlace(const vxClip& clp, const vxEntity* ent, int newId, const vxVec3& newOrigin,
                       const vxMat3& newAxis, int newRenderModelHandle);
    vxBounds LinkBounds() const;
    void LinkSectors_r(vxClipSector* node, const vxBounds& linkBounds);
    void FreeHeldTraceModel();
};

// Reads an object reference that must be an entity or none; anything else is a damaged save.
void ReadEntityObject(vxRestoreGame* savefile, vxEntity*& entity);
// The same for a reference already read, in a run of values.
vxEntity* EntityObjectAt(vxRestoreGame* savefile, int index);

#endif
