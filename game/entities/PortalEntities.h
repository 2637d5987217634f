// Entities that change the map's area structure rather than show anything: they open and close
// render portals, mark portals as vacuum or location boundaries, switch flags of navigation
// areas, name the vacuum area or a location, and select the game's sky portal.
#ifndef VX_GAME_ENTITIES_PORTALENTITIES_H
#define VX_GAME_ENTITIES_PORTALENTITIES_H

#include "game/entities/Entity.h"

// Blocking bits of a render portal.
const int PORTAL_OPEN = 0;
const int PORTAL_BLOCK_LOCATION = 2;
const int PORTAL_BLOCK_VACUUM = 6;
const int PORTAL_CLOSED = 7;

class vxFuncPortal : public vxEntity {
public:
    CLASS_PROTOTYPE(vxFuncPortal);

    vxFuncPortal();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    int PortalHandle() const { return portalHandle; }
    bool PortalClosed() const { return portalClosed; }

    void Event_Activate(vxEntity* activator);

private:
    int portalHandle;  // 1-based, 0 for none
    bool portalClosed;
};

class vxVacuumSeparatorEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxVacuumSeparatorEntity);

    vxVacuumSeparatorEntity();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    int PortalHandle() const { return portalHandle; }

    void Event_Activate(vxEntity* activator);

private:
    int portalHandle;
};

class vxLocationSeparatorEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxLocationSeparatorEntity);

    void Spawn();
};

class vxVacuumEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxVacuumEntity);

    void Spawn();
};

class vxLocationEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxLocationEntity);

    void Spawn();
    const char* GetLocation() const { return spawnArgs.GetString("location"); }
};

// The navigation-area switches: area portals (flag 4) and obstacles (flag 8).
class vxFuncAASPortal : public vxEntity {
public:
    CLASS_PROTOTYPE(vxFuncAASPortal);

    vxFuncAASPortal();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    bool AreaFlagOn() const { return areaFlagOn; }

    void Event_Activate(vxEntity* activator);

private:
    bool areaFlagOn;
};

class vxFuncAASObstacle : public vxEntity {
public:
    CLASS_PROTOTYPE(vxFuncAASObstacle);

    vxFuncAASObstacle();

    void Spawn();
    void Save(vxSaveGame* savefile) const;
    void Restore(vxRestoreGame* savefile);

    bool AreaFlagOn() const { return areaFlagOn; }

    void Event_Activate(vxEntity* activator);

private:
    bool areaFlagOn;
};

class vxPortalSky : public vxEntity {
public:
    CLASS_PROTOTYPE(vxPortalSky);

    void Spawn();

    void Event_PostSpawn();
    void Event_Activate(vxEntity* activator);
};

#endif
