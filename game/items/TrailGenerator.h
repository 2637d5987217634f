// The game's trails: vxTrailGeneratorLocal is one ribbon of quads drawn through the edge-point
// pairs its owner adds each frame, newest pair at texture t = 0; vxTrailManagerLocal is the fixed
// pool of 32 of them behind the vxTrailManager interface. A trail's geometry is built on demand by
// its render entity's callback, at most once per game frame.
#ifndef VX_GAME_ITEMS_TRAILGENERATOR_H
#define VX_GAME_ITEMS_TRAILGENERATOR_H

#include "core/lib/List.h"
#include "core/lib/Str.h"
#include "core/math/Vector.h"
#include "game/items/TrailManager.h"
#include "renderer/RenderWorld.h"

class vxDict;
class vxMaterial;

class vxTrailGeneratorLocal : public vxTrailGenerator {
public:
    vxTrailGeneratorLocal();
    ~vxTrailGeneratorLocal() override;
    vxTrailGeneratorLocal(const vxTrailGeneratorLocal&) = delete;
    vxTrailGeneratorLocal& operator=(const vxTrailGeneratorLocal&) = delete;

    // Once, by the manager that gives the trail its uid and slot.
    void Init(int uid, int slot);

    void StartFromDef(const char* defName) override;
    void Restart() override;
    void FadeOut() override;
    void Disable() override;
    void AddPoints(const vxVec3& first, const vxVec3& second) override;
    void RemovePoints() override;
    bool IsRunning() const override { return enabled; }
    bool IsFading() const override { return fading; }
    bool IsDirty() const override { return dirty; }
    bool BuildModel(renderEntity_t* re, const renderView_t* view) override;

    // One game frame of a running fade.
    void ThinkFade();
    void UpdateRenderEntity();
    void FreeRenderEntity();

    // The render entity's callback: finds the trail by the entity number in the game's manager.
    static bool ModelCallback(renderEntity_t* re, const renderView_t* view);

    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    int Uid() const { return uid; }
    int Slot() const { return slot; }
    int MaxPoints() const { return maxPoints; }
    int FadeTime() const { return fadeTime; }
    int RenderHandle() const { return renderHandle; }
    const vxVec3& ColorStep() const { return colorStep; }
    const vxList<vxVec3>& Points() const { return points; }
    const renderEntity_t& RenderEntity() const { return renderEntity; }
    const vxMaterial* Material() const { return material; }

private:
    void SetColor(const vxVec3& color);
    void NewSnapshotModel();
    void FreeModel();

    int uid;
    int slot;
    bool initialised;
    bool enabled;
    bool fading;
    vxVec3 colorStep;
    int fadeTime;
    int fadeEndTime;
    int maxPoints;
    const vxMaterial* material;
    const vxDict* definition;  // the declaration's, not owned
    vxStr definitionName;
    vxList<vxVec3> points;  // oldest first, always in pairs
    renderEntity_t renderEntity;
    int renderHandle;
    int lastBuildTime;
    bool dirty;
};

class vxTrailManagerLocal : public vxTrailManager {
public:
    static const int MAX_TRAILS = 32;

    vxTrailManagerLocal();
    ~vxTrailManagerLocal() override;

    void Init() override;
    void Reset() override;
    void Think() override;
    void FreeLeftoverTrails() override;
    void Shutdown() override;
    void Save(vxSaveGame* savefile) const override;
    void Restore(vxRestoreGame* savefile) override;

    vxTrailGenerator* AllocateTrail() override;
    void FreeTrail(vxTrailGenerator* trail) override;
    int GetTrailUID(const vxTrailGenerator* trail) const override;
    vxTrailGenerator* FindTrailByUID(int uid) const override;
    vxTrailGenerator* GetTrail(int slot) const override;

    bool IsInitialised() const { return initialised; }
    int NextFreeSlot() const { return nextFreeSlot; }
    int HighestSlot() const { return highestSlot; }

private:
    // Frees every trail left in a slot, warning about each when asked.
    void FreeAll(bool warn);
    int SlotOf(const vxTrailGenerator* trail) const;

    bool initialised;
    int lastUid;
    int nextFreeSlot;
    int highestSlot;
    vxTrailGeneratorLocal* slots[MAX_TRAILS];
    int uids[MAX_TRAILS];
};

#endif
