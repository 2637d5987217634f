/*
 * Picks a loose moveable near the monster and hurls it at the enemy, in two script calls linked
 * only by the entity the script passes from one to the other. The choosing call returns an object
 * for which a trajectory was found, or null. The throwing call works out its aim afresh from where
 * the object is by then and sets its velocity. Both aim at the enemy's last seen eye position,
 * which need not be where it stands now. A script must test the chosen entity before throwing,
 * since a null one raises an error.
 */
#include "game/ai/AIHurler.h"

#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/movers/Moveable.h"
#include "game/physics/Clip.h"
#include "game/script/ScriptThread.h"

namespace {

const float THROW_MAX_HEIGHT = 262144.0f;
const int MAX_TOUCHING = 4096;
const float COLLISION_DAMAGE_SECONDS = 2.5f;

}  // namespace

const vxEventDef AI_Hurler_ChooseObjectToThrow("hurler_ChooseObjectToThrow", "vvfff", 'e');
const vxEventDef AI_Hurler_ThrowObjectAtEnemy("hurler_ThrowObjectAtEnemy", "ef");

CLASS_DECLARATION(vxAI, vxAI_Hurler)
EVENT(AI_Hurler_ChooseObjectToThrow, vxAI_Hurler::Event_ChooseObjectToThrow)
EVENT(AI_Hurler_ThrowObjectAtEnemy, vxAI_Hurler::Event_ThrowObjectAtEnemy)
END_CLASS

vxVec3 vxAI_Hurler::AimAt(const vxVec3& from, float speed, const vxPhysics* objectPhysics) const {
    return PredictTrajectory(from, EnemyEye(), speed, objectPhysics->GetGravity(), objectPhysics->GetClipModel(),
                             objectPhysics->GetClipMask(), THROW_MAX_HEIGHT, nullptr, enemy.GetEntity(),
                             ai_debugTrajectory.GetBool());
}

vxEntity* vxAI_Hurler::ChooseObjectToThrow(const vxVec3& mins, const vxVec3& maxs, float speed, float minDist,
                                           float offset) {
    const vxActor* e = enemy.GetEntity();
    if (!e || e->health <= 0) {
        return nullptr;
    }
    const vxVec3& org = PhysicsObject()->GetOrigin();
    // Static to keep 4096 pointers off the stack, so the next call overwrites the list.
    static vxEntity* touching[MAX_TOUCHING];
    const int num =
        gameLocal->clip.EntitiesTouchingBounds(vxBounds(mins + org, maxs + org), -1, touching, MAX_TOUCHING);
    if (num <= 0) {
        return nullptr;
    }
    // A random start with wrap-round varies the pick yet tests each entry at most once: with num 5
    // and start 3 the order is 3, 4, 0, 1, 2. The return above keeps num from being zero in the
    // modulo.
    const int start = gameLocal->random.RandomInt() % num;
    const vxVec3 eye = EnemyEye();
    for (int i = 0; i < num; i++) {
        vxEntity* ent = touching[(start + i) % num];
        if (!ent || !ent->IsOfClass(vxMoveable::Type) || ent->IsHidden()) {
            continue;
        }
        const vxPhysics* phys = ent->PhysicsObject();
        const vxVec3& objOrg = phys->GetOrigin();
        if ((eye - objOrg).Length() < minDist) {
            continue;
        }
        // The monster itself must not stand between the object and the enemy.
        vxBounds grown = PhysicsObject()->GetAbsBounds();
        // Growing the monster's box by the object's radius lets a single line stand for the whole
        // width of the object.
        const float radius = phys->GetBounds().GetRadius();
        grown[0] -= vxVec3(radius, radius, radius);
        grown[1] += vxVec3(radius, radius, radius);
        if (grown.LineIntersection(objOrg, eye)) {
            continue;
        }
        const vxVec3 launch = objOrg + vxVec3(0, 0, offset);
        // A zero direction counts as no usable path, and the search goes on to the next object.
        const vxVec3 dir =
            PredictTrajectory(launch, eye, speed, phys->GetGravity(), phys->GetClipModel(), phys->GetClipMask(),
                              THROW_MAX_HEIGHT, nullptr, enemy.GetEntity(), ai_debugTrajectory.GetBool());
        if (dir.LengthSqr() > 0.0f) {
            return ent;
        }
    }
    return nullptr;
}

void vxAI_Hurler::ThrowObjectAtEnemy(vxEntity* ent, float speed) {
    vxPhysics* phys = ent->PhysicsObject();
    const vxActor* e = enemy.GetEntity();
    vxVec3 dir;
    if (e && e->health > 0) {
        dir = AimAt(phys->GetOrigin(), speed, phys);
    } else {
        // Without a live enemy the throw follows the view's forward row, turned into world space
        // by the gravity axis.
        dir = viewAxis[0] * monsterPhysics.GetGravityAxis();
    }
    phys->SetLinearVelocity(dir * speed, 0);
    if (ent->IsOfClass(vxMoveable::Type)) {
        static_cast<vxMoveable*>(ent)->EnableDamage(true, COLLISION_DAMAGE_SECONDS);
    }
}

void vxAI_Hurler::Event_ChooseObjectToThrow(const vxVec3* mins, const vxVec3* maxs, float speed, float minDist,
                                            float offset) {
    vxThread::ReturnEntity(ChooseObjectToThrow(*mins, *maxs, speed, minDist, offset));
}

void vxAI_Hurler::Event_ThrowObjectAtEnemy(vxEntity* ent, float speed) {
    // The script must hand over an object; without one its thread ends rather than the game.
    if (!ent) {
        gameLocal->RaiseError("hurler_ThrowObjectAtEnemy: no object");
    }
    ThrowObjectAtEnemy(ent, speed);
}
