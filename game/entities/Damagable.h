// Objects that break: the damageable takes a number of hits, shows damage states and, on the
// last one, swaps in its broken model, explodes (splash, sound, flash, burn mark, detonation
// model), throws debris, drops items, swaps its companion entities and may come back after a
// delay; the explodable is a hidden effect that deals radius damage once activated and removes
// itself two seconds later.
#ifndef VX_GAME_ENTITIES_DAMAGABLE_H
#define VX_GAME_ENTITIES_DAMAGABLE_H

#include "game/entities/Entity.h"

extern const vxEventDef EV_RestoreDamagable;
extern const vxEventDef EV_HideBrokenEntities;
extern const vxEventDef EV_ChainBecomeBroken;

class vxDamagable : public vxEntity {
public:
    CLASS_PROTOTYPE(vxDamagable);

    vxDamagable();
    ~vxDamagable() override;

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);
    void Think() override;
    void Killed(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) override;

    // One accepted hit: counts down and breaks on the last.
    void BecomeBroken(vxEntity* attacker, vxEntity* chainInflictor);
    // The same hit, refused before nextTriggerTime.
    void TryBecomeBroken(vxEntity* attacker, vxEntity* chainInflictor);
    void AddLight(const char* materialName);
    void AddDetonateModel(const char* name);

    int Count() const { return count; }
    int NextTriggerTime() const { return nextTriggerTime; }
    int LightDefHandle() const { return lightDefHandle; }
    int DetonateModelDefHandle() const { return detonateModelDefHandle; }

    void Event_Activate(vxEntity* activator);
    void Event_ChainBecomeBroken(vxEntity* attacker, vxEntity* chainInflictor);
    void Event_HideBrokenEntities() { SetBrokenEntities(false); }
    void Event_RestoreDamagable();

private:
    void SetContentsOfAll(int contents);
    void SplashDamage(vxEntity* attacker, vxEntity* chainInflictor);
    void ExplodeEffects();
    void SpawnDebris(const char* prefix);
    void SetBrokenEntities(bool broken);
    void DropItems();
    void UpdateDamageState();
    void FreeLight();
    void FreeDetonateModel();

    int count;
    int nextTriggerTime;
    int detonateModelDefHandle;
    int lightDefHandle;
    renderEntity_t detonateRenderEntity;
    renderLight_t light;
    int lightTime;
    bool hasBrokenModel;
};

class vxExplodable : public vxEntity {
public:
    CLASS_PROTOTYPE(vxExplodable);

    void Spawn();

    void Event_Activate(vxEntity* activator);
};

#endif
