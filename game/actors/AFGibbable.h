// The figures that can be gibbed, and the two map ragdolls built on them. vxAFEntity_Gibbable
// breaks into loose figures and items when damage takes its health low enough, may draw a gib
// model afterwards and removes itself 4 s later. vxAFEntity_Generic is the plain ragdoll of maps;
// vxAFEntity_WithAttachedHead carries a separate head entity bound to one of its joints.
#ifndef VX_GAME_ACTORS_AFGIBBABLE_H
#define VX_GAME_ACTORS_AFGIBBABLE_H

#include "core/math/Vector.h"
#include "game/actors/AFEntity.h"

class vxAFAttachment;
class vxRenderModel;

// "<gibbed>": the gibbed entity removes itself.
extern const vxEventDef EV_Gibbed;

class vxAFEntity_Gibbable : public vxAFEntity_Base {
public:
    CLASS_PROTOTYPE(vxAFEntity_Gibbable);

    vxAFEntity_Gibbable();
    ~vxAFEntity_Gibbable() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Present() override;
    void Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3& dir, const char* damageDefName,
                float damageScale, int location) override;

    // Spawns the loose figures and items of the "gib" drop keys and throws them apart.
    virtual void SpawnGibs(const vxVec3& dir, const char* damageDefName);
    // Once per entity: the figure turns into a corpse or a resting ghost, pieces fly (at most
    // one entity per 200 ms game-wide) and the entity goes 4 s later.
    virtual void Gib(const vxVec3& dir, const char* damageDefName);

    bool IsGibbed() const { return gibbed; }
    const vxRenderModel* GetGibModel() const { return gibModel; }
    int GetGibModelDefHandle() const { return gibModelDefHandle; }

protected:
    // The model of "model_gib"; a game error when its joints differ from the entity's model.
    void InitGibModel();

    vxRenderModel* gibModel;  // the model manager's
    int gibModelDefHandle;    // -1 while not in the render world
    bool gibbed;

private:
    void Event_Gib(const char* damageDefName);
};

// A ragdoll placed in a map: at rest or falling from spawn, pushed on activation.
class vxAFEntity_Generic : public vxAFEntity_Gibbable {
public:
    CLASS_PROTOTYPE(vxAFEntity_Generic);

    vxAFEntity_Generic();
    ~vxAFEntity_Generic() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    void Think() override;
    // Physics then runs every frame, even after the figure has come to rest.
    void KeepRunningPhysics() { keepRunningPhysics = true; }
    bool KeepsRunningPhysics() const { return keepRunningPhysics; }

protected:
    bool keepRunningPhysics;

private:
    void Event_Activate(vxEntity* activator);
};

// A ragdoll whose head is a separate attachment bound to the "head_joint" joint; the head
// follows the body's visibility, hit model, overlays and gibbing.
class vxAFEntity_WithAttachedHead : public vxAFEntity_Gibbable {
public:
    CLASS_PROTOTYPE(vxAFEntity_WithAttachedHead);

    vxAFEntity_WithAttachedHead();
    ~vxAFEntity_WithAttachedHead() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // Spawns the head of "def_head" at "head_joint"; nothing when "def_head" is empty.
    void SetupHead();

    void Think() override;
    void Hide() override;
    void Show() override;
    void ProjectOverlay(const vxVec3& origin, const vxVec3& dir, float size, const char* material) override;
    void LinkHitModel() override;
    void UnlinkHitModel() override;
    void Gib(const vxVec3& dir, const char* damageDefName) override;

    // The head while it lives; null without one.
    vxAFAttachment* GetHead() const;

protected:
    vxEntityPtr<vxAFAttachment> head;

private:
    void Event_Gib(const char* damageDefName);
    void Event_Activate(vxEntity* activator);
};

#endif
