/*
 * Supplies entity classes whose handlers and overrides leave something a test can read back: lines
 * of text, a counter, or fields carried through a snapshot. Each declaration block names the
 * parent class and routes the listed events to member functions, so a handler runs for an event
 * only if it has an entry there. The network entities pair a writer with a reader, and the two
 * must agree on field order and bit widths.
 */
#include "tests/game/TestEntities.h"

#include "core/lib/BitMsgDelta.h"
#include "game/GameServices.h"
#include "game/entities/MoverEvents.h"

CLASS_DECLARATION(vxEntity, vxTestEntity)
END_CLASS

bool vxTestEntity::GetMasterPosition(vxVec3& origin, vxMat3& axis) const {
    // Both outputs are filled even when there is no master, so a caller that ignores the result
    // still reads a zero origin and an identity axis.
    if (!bound) {
        origin.Zero();
        axis.Identity();
        return false;
    }
    origin = masterOrigin;
    axis = masterAxis;
    return true;
}

CLASS_DECLARATION(vxEntity, vxRandomRestoreTestEntity)
END_CLASS

int vxRandomRestoreTestEntity::draws = 0;

// Takes one number from the game's shared random generator, so restoring this entity shifts every
// later draw. The counter is static and therefore adds up over all instances.
void vxRandomRestoreTestEntity::Restore(vxRestoreGame*) {
    gameLocal->random.RandomInt();
    draws++;
}

CLASS_DECLARATION(vxEntity, vxSpawnTestEntity)
EVENT(EV_ReachedPos, vxSpawnTestEntity::Event_ReachedPos)
EVENT(EV_ReachedAng, vxSpawnTestEntity::Event_ReachedAng)
EVENT(EV_TeamBlocked, vxSpawnTestEntity::Event_TeamBlocked)
EVENT(EV_PartBlocked, vxSpawnTestEntity::Event_PartBlocked)
END_CLASS

void vxSpawnTestEntity::JoinAfter(vxSpawnTestEntity* master, vxEntity* boundTo) {
    // Walks to the end of the chain and appends there: with A leading B, joining C gives A, B, C.
    // The cast below requires the last member to be a vxSpawnTestEntity. The master also becomes
    // its own team master, which covers a team that starts with a lone entity.
    vxEntity* last = master;
    while (last->GetNextTeamEntity()) {
        last = last->GetNextTeamEntity();
    }
    static_cast<vxSpawnTestEntity*>(last)->teamChain = this;
    master->teamMaster = master;
    teamMaster = master;
    bindMaster = boundTo;
}

// Accepts null, so a blocked event without a blocker is recorded as "by none".
static std::string NameOf(const vxEntity* ent) { return ent ? ent->Name() : "none"; }

void vxSpawnTestEntity::Event_TeamBlocked(vxEntity* part, vxEntity* blocker) {
    calls.push_back("teamblocked " + NameOf(part) + " by " + NameOf(blocker));
}

void vxSpawnTestEntity::Event_PartBlocked(vxEntity* blocker) { calls.push_back("partblocked by " + NameOf(blocker)); }

// The recording entity's events, declared with the formats the game's classes give them.
namespace {

const vxEventDef EV_TestFootstep("footstep");
const vxEventDef EV_TestLeftFoot("leftFoot");
const vxEventDef EV_TestAttackEnd("attackEnd");
const vxEventDef EV_TestAttackMelee("attackMelee", "s", 'd');
const vxEventDef EV_TestMuzzleFlash("muzzleFlash", "s");
const vxEventDef EV_TestDirectDamage("directDamage", "es");
const vxEventDef EV_TestFireMissileAtTarget("fireMissileAtTarget", "ss", 'e');
const vxEventDef EV_TestEnableLegIK("EnableLegIK", "d");
const vxEventDef EV_TestStartAutoMelee("startAutoMelee", "fd");
const vxEventDef EV_TestStartKick("startKick", "sf");

}  // namespace

CLASS_DECLARATION(vxEntity, vxAnimTestEntity)
EVENT(EV_TestFootstep, vxAnimTestEntity::Event_Footstep)
EVENT(EV_TestLeftFoot, vxAnimTestEntity::Event_LeftFoot)
EVENT(EV_TestAttackEnd, vxAnimTestEntity::Event_AttackEnd)
EVENT(EV_TestAttackMelee, vxAnimTestEntity::Event_AttackMelee)
EVENT(EV_TestMuzzleFlash, vxAnimTestEntity::Event_MuzzleFlash)
EVENT(EV_TestDirectDamage, vxAnimTestEntity::Event_DirectDamage)
EVENT(EV_TestFireMissileAtTarget, vxAnimTestEntity::Event_FireMissileAtTarget)
EVENT(EV_TestEnableLegIK, vxAnimTestEntity::Event_EnableLegIK)
EVENT(EV_TestStartAutoMelee, vxAnimTestEntity::Event_StartAutoMelee)
EVENT(EV_TestStartKick, vxAnimTestEntity::Event_StartKick)
EVENT(EV_Activate, vxAnimTestEntity::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxActor, vxPushTestActor)
EVENT(EV_Gib, vxPushTestActor::Event_Gib)
END_CLASS

CLASS_DECLARATION(vxAFEntity_Base, vxPushTestRagdoll)
EVENT(EV_Gib, vxPushTestRagdoll::Event_Gib)
END_CLASS

CLASS_DECLARATION(vxMoveableItem, vxPushTestItem)
EVENT(EV_Gib, vxPushTestItem::Event_Gib)
END_CLASS

CLASS_DECLARATION(vxMoveable, vxPushTestMoveable)
END_CLASS

CLASS_DECLARATION(vxProjectile, vxPushTestProjectile)
EVENT(EV_Explode, vxPushTestProjectile::Event_Explode)
END_CLASS

CLASS_DECLARATION(vxEntity, vxNetWideTestEntity)
END_CLASS

const int vxNetWideTestEntity::WIDTHS[NUM_FIELDS] = {32, 5, -9, 32, 1, 17};

void vxNetWideTestEntity::WriteToSnapshot(vxBitMsgDelta& msg) const {
    // The same loop and width table serve the reader below; changing the order or a width on one
    // side only would shift every field after it.
    for (int i = 0; i < NUM_FIELDS; i++) {
        msg.WriteBits(fields[i], WIDTHS[i]);
    }
}

void vxNetWideTestEntity::ReadFromSnapshot(vxBitMsgDelta& msg) {
    for (int i = 0; i < NUM_FIELDS; i++) {
        fields[i] = msg.ReadBits(WIDTHS[i]);
    }
}

CLASS_DECLARATION(vxEntity, vxNetTestEntity)
END_CLASS

void vxNetTestEntity::WriteToSnapshot(vxBitMsgDelta& msg) const {
    for (int i = 0; i < NUM_FIELDS; i++) {
        // A value that needs more than 16 bits can't come back whole.
        msg.WriteBits(fields[i], 16);
    }
}

void vxNetTestEntity::ReadFromSnapshot(vxBitMsgDelta& msg) {
    for (int i = 0; i < NUM_FIELDS; i++) {
        fields[i] = msg.ReadBits(16);
    }
}

// Event 5 at time 1200 with 8 bytes of data, received by the client, reads "client 5 1200 8
// bytes".
static std::string EventLine(const char* side, int event, int time, const vxBitMsg& msg) {
    return std::string(side) + " " + std::to_string(event) + " " + std::to_string(time) + " " +
           std::to_string(msg.GetSize()) + " bytes";
}

// Event 99 stands for one the entity refuses. It is recorded before false is returned, so a test
// can see that it arrived; the server side works the same way.
bool vxNetTestEntity::ClientReceiveEvent(int event, int time, const vxBitMsg& msg) {
    events.push_back(EventLine("client", event, time, msg));
    return event != 99;
}

bool vxNetTestEntity::ServerReceiveEvent(int event, int time, const vxBitMsg& msg) {
    events.push_back(EventLine("server", event, time, msg));
    return event != 99;
}
