#include "tests/game/TestEntities.h"

#include "game/entities/MoverEvents.h"

CLASS_DECLARATION(vxEntity, vxTestEntity)
END_CLASS

bool vxTestEntity::GetMasterPosition(vxVec3& origin, vxMat3& axis) const {
    if (!bound) {
        origin.Zero();
        axis.Identity();
        return false;
    }
    origin = masterOrigin;
    axis = masterAxis;
    return true;
}

CLASS_DECLARATION(vxEntity, vxSpawnTestEntity)
EVENT(EV_ReachedPos, vxSpawnTestEntity::Event_ReachedPos)
EVENT(EV_ReachedAng, vxSpawnTestEntity::Event_ReachedAng)
EVENT(EV_TeamBlocked, vxSpawnTestEntity::Event_TeamBlocked)
EVENT(EV_PartBlocked, vxSpawnTestEntity::Event_PartBlocked)
END_CLASS

void vxSpawnTestEntity::JoinAfter(vxSpawnTestEntity* master, vxEntity* boundTo) {
    vxEntity* last = master;
    while (last->GetNextTeamEntity()) {
        last = last->GetNextTeamEntity();
    }
    static_cast<vxSpawnTestEntity*>(last)->teamChain = this;
    master->teamMaster = master;
    teamMaster = master;
    bindMaster = boundTo;
}

static std::string NameOf(const vxEntity* ent) { return ent ? ent->Name() : "none"; }

void vxSpawnTestEntity::Event_TeamBlocked(vxEntity* part, vxEntity* blocker) {
    calls.push_back("teamblocked " + NameOf(part) + " by " + NameOf(blocker));
}

void vxSpawnTestEntity::Event_PartBlocked(vxEntity* blocker) { calls.push_back("partblocked by " + NameOf(blocker)); }
