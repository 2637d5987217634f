// Portal, vacuum and location separators, navigation-area switches, the vacuum and location
// entities and the sky portal.
#include "game/entities/PortalEntities.h"

#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/physics/Physics.h"
#include "renderer/RenderWorld.h"

namespace {

// Turns the placement of entities into changes of the map's areas. A portal or separator looks up
// the render portal near it at spawn and sets that portal's blocking state through gameLocal; a
// handle of 0 means that none was found. Two other entities flag the navigation areas inside their
// bounds, and the vacuum and sky entities each fill one game-wide slot. The classes with a Restore
// send their state out again on load, as reading the fields alone would not change the areas.
const float FUNC_PORTAL_SLACK = 32.0f;
const float SEPARATOR_SLACK = 16.0f;
const int AREACONTENTS_PORTAL = 4;
const int AREACONTENTS_OBSTACLE = 8;

// The first portal whose winding bounds touch the bounds widened by slack on every side.
int PortalTouching(const vxBounds& bounds, float slack) {
    if (!gameRenderWorld) {
        return 0;
    }
    const vxVec3 widen(slack, slack, slack);
    return gameRenderWorld->PortalForBounds(vxBounds(bounds[0] - widen, bounds[1] + widen));
}

// The search box is the spawn origin widened by 16 on every side: an origin of (100, 0, 0) covers
// x from 84 to 116. The entity's own bounds play no part.
int SeparatorPortal(const vxDict& args) {
    vxVec3 origin;
    args.GetVector("origin", "0 0 0", origin);
    return PortalTouching(vxBounds(origin), SEPARATOR_SLACK);
}

// A saved handle must name one of this map's portals: the render world would only warn.
void CheckRestoredPortal(vxRestoreGame* savefile, int handle) {
    const int numPortals = gameRenderWorld ? gameRenderWorld->NumPortals() : 0;
    // Handles are 1-based, so with 12 portals 0 to 12 pass, while -1 and 13 raise the error.
    // Without a render world only 0 passes.
    if (handle < 0 || handle > numPortals) {
        savefile->Error("portal handle %d outside the map's %d portals", handle, numPortals);
    }
}

}  // namespace

vxFuncPortal::vxFuncPortal() : portalHandle(0), portalClosed(false) {}

// Here start_on closes the portal rather than opening it. With no portal in reach the entity stays
// inert, since Event_Activate tests the same handle.
void vxFuncPortal::Spawn() {
    portalHandle = PortalTouching(physics->GetAbsBounds(), FUNC_PORTAL_SLACK);
    if (portalHandle > 0) {
        portalClosed = spawnArgs.GetBool("start_on", "0");
        gameLocal->SetPortalState(portalHandle, portalClosed ? PORTAL_CLOSED : PORTAL_OPEN);
    }
}

void vxFuncPortal::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(portalHandle);
    savefile->WriteBool(portalClosed);
}

void vxFuncPortal::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(portalHandle);
    CheckRestoredPortal(savefile, portalHandle);
    savefile->ReadBool(portalClosed);
    gameLocal->SetPortalState(portalHandle, portalClosed ? PORTAL_CLOSED : PORTAL_OPEN);
}

void vxFuncPortal::Event_Activate(vxEntity*) {
    if (portalHandle > 0) {
        portalClosed = !portalClosed;
        gameLocal->SetPortalState(portalHandle, portalClosed ? PORTAL_CLOSED : PORTAL_OPEN);
    }
}

vxVacuumSeparatorEntity::vxVacuumSeparatorEntity() : portalHandle(0) {}

void vxVacuumSeparatorEntity::Spawn() {
    portalHandle = SeparatorPortal(spawnArgs);
    if (portalHandle) {
        gameLocal->SetPortalState(portalHandle, PORTAL_BLOCK_VACUUM);
    } else {
        gameLocal->PrintWarning("VacuumSeparator '%s' didn't contact a portal", spawnArgs.GetString("name"));
    }
}

// The entity keeps no copy of the state, so the live value is read from the render world. A
// separator activated before the save therefore comes back open.
void vxVacuumSeparatorEntity::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(portalHandle);
    savefile->WriteInt(portalHandle && gameRenderWorld ? gameRenderWorld->GetPortalState(portalHandle) : 0);
}

void vxVacuumSeparatorEntity::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(portalHandle);
    CheckRestoredPortal(savefile, portalHandle);
    int state;
    savefile->ReadInt(state);
    gameLocal->SetPortalState(portalHandle, state);
}

// PORTAL_OPEN has no blocking bits, so the location block goes too: PORTAL_BLOCK_VACUUM, 6,
// includes bit 2. This is no toggle; a second activation requests the same state.
void vxVacuumSeparatorEntity::Event_Activate(vxEntity*) {
    if (portalHandle) {
        gameLocal->SetPortalState(portalHandle, PORTAL_OPEN);
    }
}

void vxLocationSeparatorEntity::Spawn() {
    const int portal = SeparatorPortal(spawnArgs);
    if (!portal) {
        gameLocal->PrintWarning("LocationSeparator '%s' didn't contact a portal", spawnArgs.GetString("name"));
    }
    // Sent even without a portal: the clients receive the request all the same.
    gameLocal->SetPortalState(portal, PORTAL_BLOCK_LOCATION);
}

// A vacuumAreaNum of -1 marks the slot as free, so the first entity to claim an area keeps it and
// later ones only warn.
void vxVacuumEntity::Spawn() {
    if (gameLocal->vacuumAreaNum != -1) {
        gameLocal->PrintWarning("vxVacuumEntity::Spawn: multiple vxVacuumEntity in level");
        return;
    }
    vxVec3 origin;
    spawnArgs.GetVector("origin", "0 0 0", origin);
    gameLocal->vacuumAreaNum = gameRenderWorld ? gameRenderWorld->PointInArea(origin) : -1;
}

// Without a location key the entity's own name is stored under it, which is what GetLocation then
// returns.
void vxLocationEntity::Spawn() {
    if (!spawnArgs.FindKey("location")) {
        spawnArgs.Set("location", name.c_str());
    }
}

vxFuncAASPortal::vxFuncAASPortal() : areaFlagOn(false) {}

void vxFuncAASPortal::Spawn() {
    spawnArgs.GetBool("start_on", "0", areaFlagOn);
    gameLocal->SetAASAreaState(physics->GetAbsBounds(), AREACONTENTS_PORTAL, areaFlagOn);
}

void vxFuncAASPortal::Save(vxSaveGame* savefile) const { savefile->WriteBool(areaFlagOn); }

void vxFuncAASPortal::Restore(vxRestoreGame* savefile) {
    savefile->ReadBool(areaFlagOn);
    gameLocal->SetAASAreaState(physics->GetAbsBounds(), AREACONTENTS_PORTAL, areaFlagOn);
}

void vxFuncAASPortal::Event_Activate(vxEntity*) {
    areaFlagOn = !areaFlagOn;
    gameLocal->SetAASAreaState(physics->GetAbsBounds(), AREACONTENTS_PORTAL, areaFlagOn);
}

vxFuncAASObstacle::vxFuncAASObstacle() : areaFlagOn(false) {}

// Works like vxFuncAASPortal with the obstacle flag: start_on gives the first state, and each
// activation flips it for the areas in the current bounds.
void vxFuncAASObstacle::Spawn() {
    spawnArgs.GetBool("start_on", "0", areaFlagOn);
    gameLocal->SetAASAreaState(physics->GetAbsBounds(), AREACONTENTS_OBSTACLE, areaFlagOn);
}

void vxFuncAASObstacle::Save(vxSaveGame* savefile) const { savefile->WriteBool(areaFlagOn); }

void vxFuncAASObstacle::Restore(vxRestoreGame* savefile) {
    savefile->ReadBool(areaFlagOn);
    gameLocal->SetAASAreaState(physics->GetAbsBounds(), AREACONTENTS_OBSTACLE, areaFlagOn);
}

void vxFuncAASObstacle::Event_Activate(vxEntity*) {
    areaFlagOn = !areaFlagOn;
    gameLocal->SetAASAreaState(physics->GetAbsBounds(), AREACONTENTS_OBSTACLE, areaFlagOn);
}

// The selection is posted 1 ms ahead rather than made here, so it happens after Spawn has
// returned. With triggered set, the sky waits for an activation.
void vxPortalSky::Spawn() {
    if (!spawnArgs.GetBool("triggered", "0")) {
        PostEventAfterMs(&EV_PostSpawn, 1);
    }
}

void vxPortalSky::Event_PostSpawn() { gameLocal->SetPortalSkyEntity(this); }

void vxPortalSky::Event_Activate(vxEntity*) { gameLocal->SetPortalSkyEntity(this); }
