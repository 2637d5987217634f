// The platform lift.
#include "game/movers/BinaryMover.h"

#include "game/SaveGame.h"
#include "game/entities/MoverEvents.h"
#include "game/physics/ClipModel.h"

const vxEventDef EV_Plat_GoToPos("goToPos", "d");

CLASS_DECLARATION(vxMover_Binary, vxPlat)
EVENT(EV_Touch, vxPlat::Event_Touch)
EVENT(EV_TeamBlocked, vxPlat::Event_TeamBlocked)
EVENT(EV_PartBlocked, vxPlat::Event_PartBlocked)
EVENT(EV_Plat_GoToPos, vxPlat::Event_GoToPos)
EVENT(EV_PostSpawn, vxPlat::Event_PostSpawn)
END_CLASS

vxPlat::vxPlat() : trigger(nullptr), topTrigger(nullptr), localTriggerOrigin(0.0f, 0.0f, 0.0f), mode(0) {
    localTriggerAxis.Identity();
}

vxPlat::~vxPlat() {
    delete trigger;
    delete topTrigger;
}

void vxPlat::Spawn() {}

void vxPlat::Save(vxSaveGame*) const {}

void vxPlat::Restore(vxRestoreGame*) {}

void vxPlat::Think() { vxMover_Binary::Think(); }

void vxPlat::PreBind() { vxMover_Binary::PreBind(); }

void vxPlat::PostBind() { vxMover_Binary::PostBind(); }

void vxPlat::SetUp() {}

vxBounds vxPlat::TriggerBounds(const vxBounds& localBounds) { return localBounds; }

vxClipModel* vxPlat::SpawnTrigger(const vxBounds&, const vxVec3&, int) { return nullptr; }

void vxPlat::StoreLocalTriggerPosition() {}

void vxPlat::Event_Touch(vxEntity*, vxTraceResult*) {}

void vxPlat::Event_TeamBlocked(vxEntity*, vxEntity*) {}

void vxPlat::Event_PartBlocked(vxEntity*) {}

void vxPlat::Event_GoToPos(int) {}

void vxPlat::Event_PostSpawn() {}
