// Gibbable figures, generic ragdolls and figures with an attached head.
#include "game/actors/AFGibbable.h"

#include "game/SaveGame.h"
#include "game/actors/AFAttachment.h"

const vxEventDef EV_Gibbed("<gibbed>");

CLASS_DECLARATION(vxAFEntity_Base, vxAFEntity_Gibbable)
EVENT(EV_Gib, vxAFEntity_Gibbable::Event_Gib)
EVENT(EV_Gibbed, vxAFEntity_Gibbable::Event_Remove)
END_CLASS

vxAFEntity_Gibbable::vxAFEntity_Gibbable() : gibModel(nullptr), gibModelDefHandle(-1), gibbed(false) {}

vxAFEntity_Gibbable::~vxAFEntity_Gibbable() {}

void vxAFEntity_Gibbable::Spawn() {}

void vxAFEntity_Gibbable::Save(vxSaveGame*) const {}

void vxAFEntity_Gibbable::Restore(vxRestoreGame*) {}

void vxAFEntity_Gibbable::Present() { vxEntity::Present(); }

void vxAFEntity_Gibbable::Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3& dir, const char* damageDefName,
                                 float damageScale, int location) {
    vxEntity::Damage(inflictor, attacker, dir, damageDefName, damageScale, location);
}

void vxAFEntity_Gibbable::SpawnGibs(const vxVec3&, const char*) {}

void vxAFEntity_Gibbable::Gib(const vxVec3&, const char*) {}

void vxAFEntity_Gibbable::InitGibModel() {}

void vxAFEntity_Gibbable::Event_Gib(const char* damageDefName) { Gib(vxVec3(0, 0, 1), damageDefName); }

void vxAFEntity_Base::DropArticulatedFigures(vxEntity*, const char*, vxList<vxEntity*>*) {}

CLASS_DECLARATION(vxAFEntity_Gibbable, vxAFEntity_Generic)
EVENT(EV_Activate, vxAFEntity_Generic::Event_Activate)
END_CLASS

vxAFEntity_Generic::vxAFEntity_Generic() : keepRunningPhysics(false) {}

vxAFEntity_Generic::~vxAFEntity_Generic() {}

void vxAFEntity_Generic::Spawn() {}

void vxAFEntity_Generic::Save(vxSaveGame*) const {}

void vxAFEntity_Generic::Restore(vxRestoreGame*) {}

void vxAFEntity_Generic::Think() { vxAFEntity_Base::Think(); }

void vxAFEntity_Generic::Event_Activate(vxEntity*) {}

CLASS_DECLARATION(vxAFEntity_Gibbable, vxAFEntity_WithAttachedHead)
EVENT(EV_Gib, vxAFEntity_WithAttachedHead::Event_Gib)
EVENT(EV_Activate, vxAFEntity_WithAttachedHead::Event_Activate)
END_CLASS

vxAFEntity_WithAttachedHead::vxAFEntity_WithAttachedHead() {}

vxAFEntity_WithAttachedHead::~vxAFEntity_WithAttachedHead() {}

void vxAFEntity_WithAttachedHead::Spawn() {}

void vxAFEntity_WithAttachedHead::Save(vxSaveGame*) const {}

void vxAFEntity_WithAttachedHead::Restore(vxRestoreGame*) {}

void vxAFEntity_WithAttachedHead::SetupHead() {}

void vxAFEntity_WithAttachedHead::Think() { vxAFEntity_Base::Think(); }

void vxAFEntity_WithAttachedHead::Hide() { vxEntity::Hide(); }

void vxAFEntity_WithAttachedHead::Show() { vxEntity::Show(); }

void vxAFEntity_WithAttachedHead::ProjectOverlay(const vxVec3& origin, const vxVec3& dir, float size,
                                                 const char* material) {
    vxEntity::ProjectOverlay(origin, dir, size, material);
}

void vxAFEntity_WithAttachedHead::LinkHitModel() {}

void vxAFEntity_WithAttachedHead::UnlinkHitModel() {}

void vxAFEntity_WithAttachedHead::Gib(const vxVec3& dir, const char* damageDefName) {
    vxAFEntity_Gibbable::Gib(dir, damageDefName);
}

void vxAFEntity_WithAttachedHead::Event_Gib(const char* damageDefName) { Gib(vxVec3(0, 0, 1), damageDefName); }

void vxAFEntity_WithAttachedHead::Event_Activate(vxEntity*) {}
