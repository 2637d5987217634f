// Small map entities driven by activation: the projectile launcher, the random spawner (one
// entity of a class drawn from a list per activation), the selectors that activate one random
// spawner (weighted by list length) or one random target (with a chance), and the radio chatter
// that plays a message on the player while the HUD shows the radio.
#ifndef VX_GAME_ENTITIES_PROJLAUNCHER_H
#define VX_GAME_ENTITIES_PROJLAUNCHER_H

#include "game/entities/Entity.h"

class vxProjectile;

extern const vxEventDef EV_ResetRadioHud;
extern const vxEventDef EV_FireProjectile;
extern const vxEventDef EV_FireProjAtTarget;

class vxProjLauncher : public vxEntity {
public:
    CLASS_PROTOTYPE(vxProjLauncher);

    vxProjLauncher();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    // Fires along the direction; null on a client or without a usable definition.
    vxProjectile* FireProjectile(const vxVec3& dir);
    // Towards the target's aim point; straight ahead without a target.
    vxVec3 GetAimDir(vxEntity* target) const;
    const vxDict* ProjectileDef() const { return projectileDef; }
    const char* ProjectileName() const { return projectileName.c_str(); }

    void Event_Activate(vxEntity* activator);
    void Event_FireProjectile(const vxVec3* angles);
    void Event_FireProjAtTarget(vxEntity* target);

private:
    vxVec3 Forward() const;
    // The definition of the name, made on demand; null when it holds no keys.
    static const vxDict* UsableDef(const char* defName);

    const vxDict* projectileDef;  // not owned
    vxStr projectileName;
};

class vxRandomSpawner : public vxEntity {
public:
    CLASS_PROTOTYPE(vxRandomSpawner);

    vxRandomSpawner();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    int ListCount() const { return listCount; }
    const vxDict& SpawnDict() const { return spawnDict; }

    void Event_Activate(vxEntity* activator);

private:
    vxDict spawnDict;
    int listCount;  // 0: nothing to spawn
};

class vxRandomSpawnerSelector : public vxEntity {
public:
    CLASS_PROTOTYPE(vxRandomSpawnerSelector);

    void Event_Activate(vxEntity* activator);
};

class vxRandomTargetSelector : public vxEntity {
public:
    CLASS_PROTOTYPE(vxRandomTargetSelector);

    void Event_Activate(vxEntity* activator);
};

class vxFuncRadioChatter : public vxEntity {
public:
    CLASS_PROTOTYPE(vxFuncRadioChatter);

    vxFuncRadioChatter();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    float ChatterTime() const { return chatterTime; }

    void Event_Activate(vxEntity* activator);
    void Event_Resetradiohud(vxEntity* activator);

private:
    float chatterTime;  // seconds the radio shows
};

#endif
