// Debris: placing, launching, the flight's smoke and bounce sounds, the two ends, save and restore.
#include "game/items/Debris.h"

#include "game/SaveGame.h"
#include "game/items/Projectile.h"

const vxEventDef EV_Fizzle("<fizzle>");

CLASS_DECLARATION(vxEntity, vxDebris)
EVENT(EV_Explode, vxDebris::Event_Explode)
EVENT(EV_Fizzle, vxDebris::Event_Fizzle)
END_CLASS

vxDebris::vxDebris()
    : flySmoke(nullptr),
      flySmokeTime(0),
      nextSoundTime(0),
      soundInterval(0),
      continuousSmoke(false),
      bounceSound(nullptr) {}

vxDebris::~vxDebris() {}

void vxDebris::Spawn() {}

void vxDebris::Save(vxSaveGame*) const {}

void vxDebris::Restore(vxRestoreGame*) {}

void vxDebris::PlaceAt(vxEntity*, const vxVec3&, const vxMat3&) {}

void vxDebris::Launch() {}

void vxDebris::Think() { vxEntity::Think(); }

bool vxDebris::Collide(const vxTraceResult&, const vxVec3&) { return false; }

void vxDebris::Killed(vxEntity*, vxEntity*, int, const vxVec3&, int) {}

void vxDebris::Explode() {}

void vxDebris::Fizzle() {}

void vxDebris::EmitPuff() {}

bool vxDebris::StartSmoke(const char*) { return false; }

void vxDebris::Stop() {}
