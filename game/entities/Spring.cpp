// The spring between two entities.
#include "game/entities/Spring.h"

#include "core/math/Matrix.h"
#include "game/SaveGame.h"
#include "game/SysCvar.h"
#include "game/entities/WorldSpawn.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"

// Ties two entities, or an entity and the world, together with a spring force. Spawn only reads
// the keys and queues EV_PostSpawn; Event_Postspawn then looks the ends up and sets THINK_LOGIC if
// both can be attached. From then on Think hands the ends' physics to the force again before each
// evaluation, and stops evaluating once an end has gone. Restore queues the same event, so a
// loaded spring takes the same path as a new one.
vxSpring::vxSpring() : bodyId1(0), bodyId2(0), point1(0, 0, 0), point2(0, 0, 0) {}

void vxSpring::Spawn() {
    bodyId1 = spawnArgs.GetInt("id1", "0");
    bodyId2 = spawnArgs.GetInt("id2", "0");
    spawnArgs.GetVector("point1", "0 0 0", point1);
    spawnArgs.GetVector("point2", "0 0 0", point2);
    const float constant = spawnArgs.GetFloat("constant", "100.0f");
    const float damping = spawnArgs.GetFloat("damping", "10.0f");
    const float restLength = spawnArgs.GetFloat("restlength", "0.0f");
    spring.InitSpring(constant, 0.0f, damping, restLength);
    ent1 = nullptr;
    ent2 = nullptr;
    PostEventAfterMs(&EV_PostSpawn, 0);
}

// The world pointer returned for an empty key can itself be null, which leaves the handle at zero;
// AttachEnds accepts that as a fixed end.
vxEntity* vxSpring::FindEnd(const char* key, const char* which) const {
    const char* name = spawnArgs.GetString(key);
    if (!name[0]) {
        return gameLocal->world;
    }
    vxEntity* ent = gameLocal->FindEntityByName(name);
    if (!ent) {
        gameLocal->RaiseError("vxSpring '%s' at (%s): cannot find %s entity '%s'", Name(),
                              physics->GetOrigin().ToString(0), which, name);
    }
    return ent;
}

void vxSpring::Event_Postspawn() {
    ent1 = FindEnd("ent1", "first");
    ent2 = FindEnd("ent2", "second");
    if (AttachEnds()) {
        SetActivityFlags(THINK_LOGIC);
    }
}

bool vxSpring::AttachEnds() {
    // A zero handle is the world of a game without one: a bare world point.
    const vxEntity* end1 = ent1.GetEntity();
    const vxEntity* end2 = ent2.GetEntity();
    // A nonzero spawn id whose entity no longer resolves means the end was set and has since been
    // removed, unlike a zero id, which was never set.
    if ((ent1.GetSpawnId() && !end1) || (ent2.GetSpawnId() && !end2)) {
        // Both physics pointers are cleared, the surviving end's too, so the force keeps no
        // pointer to a removed entity's physics.
        spring.SetPosition(nullptr, bodyId1, point1, nullptr, bodyId2, point2);
        gameLocal->PrintWarning("vxSpring '%s' at (%s): the entity at its %s end is gone", Name(),
                                physics->GetOrigin().ToString(0), end1 ? "second" : "first");
        return false;
    }
    spring.SetPosition(end1 ? end1->PhysicsObject() : nullptr, bodyId1, point1, end2 ? end2->PhysicsObject() : nullptr,
                       bodyId2, point2);
    return true;
}

vxVec3 vxSpring::EndPoint(const vxEntity* ent, const vxVec3& point) const {
    const vxPhysics* phys = ent ? ent->PhysicsObject() : nullptr;
    // The point is local to the entity: it is turned by the axis, then moved by the origin. With
    // an unrotated entity at (10, 0, 0), point (0, 0, 5) lands at (10, 0, 5).
    return phys ? phys->GetOrigin() + point * phys->GetAxis() : point;
}

void vxSpring::Think() {
    RunPhysics();
    if (thinkFlags & THINK_LOGIC) {
        // Attaching must come before Evaluate in every frame, as an end may have been removed
        // since the last one.
        if (!AttachEnds()) {
            ClearActivityFlags(THINK_LOGIC);
        } else {
            spring.Evaluate(gameLocal->time);
            if (g_debugMover.GetBool()) {
                gameLocal->DebugLine(vxVec4(1.0f, 1.0f, 0.0f, 1.0f), EndPoint(ent1.GetEntity(), point1),
                                     EndPoint(ent2.GetEntity(), point2), 0, true);
            }
        }
    }
    Present();
}

void vxSpring::Save(vxSaveGame* savefile) const {
    savefile->WriteObject(ent1.GetEntity());
    savefile->WriteObject(ent2.GetEntity());
    savefile->WriteInt(bodyId1);
    savefile->WriteInt(bodyId2);
    savefile->WriteVec3(point1);
    savefile->WriteVec3(point2);
    savefile->WriteStaticObject(spring);
}

void vxSpring::Restore(vxRestoreGame* savefile) {
    // The read fills a plain pointer, which is then assigned to the handle; the order of reads
    // must match Save.
    vxEntity* end;
    ReadEntityObject(savefile, end);
    ent1 = end;
    ReadEntityObject(savefile, end);
    ent2 = end;
    savefile->ReadInt(bodyId1);
    savefile->ReadInt(bodyId2);
    savefile->ReadVec3(point1);
    savefile->ReadVec3(point2);
    savefile->ReadStaticObject(spring);
    // The ends are found again by name once every object is back.
    PostEventAfterMs(&EV_PostSpawn, 0);
}
