// The clip world: the game's spatial index of clip models. A fixed two-way tree of 8191
// axis-aligned sectors over the world model's bounds keeps every linked clip model in the leaves
// its bounds touch; gatherings collect the enabled models touching a box, and the queries sweep
// shapes against the world model and the gathered models through the collision model manager.
#ifndef VX_GAME_PHYSICS_CLIP_H
#define VX_GAME_PHYSICS_CLIP_H

#include "collision/CollisionModel.h"
#include "game/physics/ClipModel.h"

class vxFixedWinding;
class vxRotation;
class vxVec6;

const int CLIPSECTOR_DEPTH = 12;
const int CLIPSECTOR_WIDTH = 1 << CLIPSECTOR_DEPTH;
const int MAX_SECTORS = (1 << (CLIPSECTOR_DEPTH + 1)) - 1;
const int MAX_GATHER = 4096;  // clip models one trace gathering returns at most

// One sweep of the clip world kept with its answer, for a caller that asks the same again. The
// answer is given back while the clip models' change count stands and every argument is the
// same, bit for bit; an answer that went through a render model, which follows its animation, is
// never kept. A sweep against at most one clip model has no order of equal hits to keep, so its
// answer stands through models linked again in place too, while the placement count stands.
// Owned by its caller; empty as constructed.
struct vxClipTraceCache {
    uint64_t changeCount = 0;  // 0 while nothing is kept; the count starts at 1
    uint64_t placementCount = 0;
    bool anyOrder = false;  // no order of the gathered models could change the answer
    const vxClip* clip = nullptr;
    const vxCollisionModelManager* manager = nullptr;
    vxVec3 start;
    vxVec3 end;
    const vxTraceModel* trm = nullptr;
    vxMat3 trmAxis;
    int contentMask = 0;
    const vxEntity* passEntity = nullptr;
    const vxEntity* passOwner = nullptr;
    vxTraceResult results;
};

struct vxClipSector {
    int axis;  // -1 for a leaf
    float dist;
    vxClipSector* children[2];  // 0 holds the side at or above dist
    vxClipLink* clipLinks;
};

class vxClip {
public:
    vxClip();
    ~vxClip();

    vxClip(const vxClip&) = delete;
    vxClip& operator=(const vxClip&) = delete;

    void Init();
    void Shutdown();
    // A restore replaces the trace-model cache, whose old entries the clip world's own models
    // held: they take theirs again from the new cache.
    void TraceModelsRestored();
    bool IsInitialized() const { return clipSectors != nullptr; }

    // Sweeps against the world and the gathered entities; true when something was hit.
    bool Translation(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxClipModel* mdl,
                     const vxMat3& trmAxis, int contentMask, const vxEntity* passEntity);
    bool Rotation(vxTraceResult& results, const vxVec3& start, const vxRotation& rotation, const vxClipModel* mdl,
                  const vxMat3& trmAxis, int contentMask, const vxEntity* passEntity);
    bool Motion(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxRotation& rotation,
                const vxClipModel* mdl, const vxMat3& trmAxis, int contentMask, const vxEntity* passEntity);
    int Contacts(vxContactInfo* contacts, int maxContacts, const vxVec3& start, const vxVec6& dir, float depth,
                 const vxClipModel* mdl, const vxMat3& trmAxis, int contentMask, const vxEntity* passEntity);
    int Contents(const vxVec3& start, const vxClipModel* mdl, const vxMat3& trmAxis, int contentMask,
                 const vxEntity* passEntity);
    // Translation's answer, from the cache when it holds this very sweep; the answer lives in
    // the cache until its next sweep.
    const vxTraceResult& CachedTranslation(vxClipTraceCache& cache, const vxVec3& start, const vxVec3& end,
                                           const vxClipModel* mdl, const vxMat3& trmAxis, int contentMask,
                                           const vxEntity* passEntity);
    // The same sweep against the gathered entities only.
    void TranslationEntities(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxClipModel* mdl,
                             const vxMat3& trmAxis, int contentMask, const vxEntity* passEntity);

    // Against one given collision model; no gathering, no world.
    void TranslationModel(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxClipModel* mdl,
                          const vxMat3& trmAxis, int contentMask, int model, const vxVec3& modelOrigin,
                          const vxMat3& modelAxis);
    void RotationModel(vxTraceResult& results, const vxVec3& start, const vxRotation& rotation, const vxClipModel* mdl,
                       const vxMat3& trmAxis, int contentMask, int model, const vxVec3& modelOrigin,
                       const vxMat3& modelAxis);
    int ContactsModel(vxContactInfo* contacts, int maxContacts, const vxVec3& start, const vxVec6& dir, float depth,
                      const vxClipModel* mdl, const vxMat3& trmAxis, int contentMask, int model,
                      const vxVec3& modelOrigin, const vxMat3& modelAxis);
    int ContentsModel(const vxVec3& start, const vxClipModel* mdl, const vxMat3& trmAxis, int contentMask, int model,
                      const vxVec3& modelOrigin, const vxMat3& modelAxis);

    // A box of the bounds through the world and the entities (the temporary clip model).
    bool TraceBounds(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxBounds& bounds,
                     int contentMask, const vxEntity* passEntity);

    int ClipModelsTouchingBounds(const vxBounds& bounds, int contentMask, vxClipModel** clipModelList,
                                 int maxCount) const;
    int EntitiesTouchingBounds(const vxBounds& bounds, int contentMask, vxEntity** entityList, int maxCount) const;
    // The gathering of every query: the pass entity, its owner and what they own become null.
    int GetTraceClipModels(const vxBounds& bounds, int contentMask, const vxEntity* passEntity,
                           vxClipModel** clipModelList) const;

    const vxBounds& GetWorldBounds() const { return worldBounds; }
    vxClipModel* DefaultClipModel() { return &defaultClipModel; }
    vxClipModel* TemporaryClipModel() { return &temporaryClipModel; }
    vxClipSector* Sectors() const { return clipSectors; }
    int NumSectors() const { return numClipSectors; }

    void PrintStatistics();
    void DrawClipModels(const vxVec3& eye, float radius, const vxEntity* passEntity);
    bool DrawModelContactFeature(const vxContactInfo& contact, const vxClipModel* clipModel, int lifetime) const;
    bool GetModelContactFeature(const vxContactInfo& contact, const vxClipModel* clipModel,
                                vxFixedWinding& winding) const;

    int numTranslations;
    int numRotations;
    int numMotions;
    int numRenderModelTraces;
    int numContents;
    int numContacts;

private:
    // The owner of the pass entity's first clip model, which a gathering passes by as well.
    static const vxEntity* PassOwner(const vxEntity* passEntity);
    int GetTraceClipModels(const vxBounds& bounds, int contentMask, const vxEntity* passEntity,
                           const vxEntity* passOwner, vxClipModel** clipModelList) const;
    // Translation past the huge-move refusal, with the swept shape and the pass owner known.
    bool TranslateShape(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxTraceModel* trm,
                        const vxMat3& trmAxis, int contentMask, const vxEntity* passEntity, const vxEntity* passOwner);
    // Whether the last TranslateShape's answer holds for any order of the models it gathered.
    bool SweptAnyOrder() const;
    void LoadDefaultClipModel();
    vxClipSector* CreateClipSectors_r(int depth, const vxBounds& bounds, vxVec3& maxSector);
    void ClipModelsTouchingBounds_r(const vxClipSector* node, const vxBounds& box, int contentMask, vxClipModel** list,
                                    int maxCount, int& count) const;
    // Nearest wins over the first num gathered models.
    void TranslateAgainst(vxTraceResult& results, int num, const vxVec3& start, const vxVec3& end,
                          const vxTraceModel* trm, const vxMat3& trmAxis, float radius, int contentMask);
    void RotateAgainst(vxTraceResult& results, int num, const vxVec3& start, const vxRotation& rotation,
                       const vxTraceModel* trm, const vxMat3& trmAxis, int contentMask);
    bool HugeMove(vxTraceResult& results, const vxVec3& start, const vxVec3& end, const vxClipModel* mdl,
                  const vxMat3& trmAxis);
    void TraceRenderModel(vxTraceResult& trace, const vxVec3& start, const vxVec3& end, float radius,
                          const vxMat3& axis, vxClipModel* touch) const;

    int numClipSectors;
    vxClipSector* clipSectors;
    vxBounds worldBounds;
    vxClipModel temporaryClipModel;
    vxClipModel defaultClipModel;
    mutable int touchCount;
    // Scratch of the queries and EntitiesTouchingBounds; queries never nest.
    mutable vxClipModel* gathered[MAX_GATHER];
    // The models the last TranslateShape gathered, the first of gathered; 0 when the world stopped it.
    int numShapeGathered = 0;
};

#endif
