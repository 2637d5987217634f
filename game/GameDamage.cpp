// The services that act on many entities at once or on the world: telefragging, the touch of
// death, radius damage and push, splats, a trigger's required item and the record of
// the last actor that made alerting noise.
#include <cmath>
#include <cstdio>

#include "core/geometry/TraceModel.h"
#include "core/geometry/Winding.h"
#include "core/math/Math.h"
#include "core/math/Matrix.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/actors/AFEntity.h"
#include "game/actors/Actor.h"
#include "game/entities/Entity.h"
#include "game/entities/WorldSpawn.h"
#include "game/items/Projectile.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"

namespace {

// The clip models a physics object's bounds touch that it actually overlaps, excluding its own
// entity and entities that cannot take damage.
int TouchedEntities(vxClip& clip, vxEntity* ent, vxEntity** touched) {
    // Works in two stages: a box query collects candidates by bounds, then an exact test of the
    // two shapes decides. The entity must not be null, and one without physics or a clip model
    // touches nothing.
    vxPhysics* phys = ent->PhysicsObject();
    if (!phys || !phys->GetClipModel()) {
        return 0;
    }
    vxClipModel* clipModels[MAX_GENTITIES];
    const int num = clip.ClipModelsTouchingBounds(phys->GetAbsBounds(), -1, clipModels, MAX_GENTITIES);
    int count = 0;
    for (int i = 0; i < num; i++) {
        vxClipModel* cm = clipModels[i];
        // A trigger volume (a door's, say) is never in the way: a spawn inside one once
        // telefragged the door.
        if (cm->IsRenderModel() || cm->GetContents() == CONTENTS_TRIGGER) {
            continue;
        }
        vxEntity* hit = cm->GetEntity();
        // Takedamage is tested before the exact overlap, so the costlier shape test is spent on
        // entities that can be hurt.
        if (!hit || hit == ent || !hit->entityFlags.takedamage) {
            continue;
        }
        // Overlapping bounds are not enough: two rotated shapes can share a box corner without
        // meeting. A zero result means no contents were found where the shapes stand, and the
        // candidate is dropped.
        if (!clip.ContentsModel(phys->GetOrigin(), phys->GetClipModel(), phys->GetAxis(), -1, cm->Handle(),
                                cm->GetOrigin(), cm->GetAxis())) {
            continue;
        }
        // The list is per clip model, so an entity with several overlapping models is entered
        // several times. The count cannot pass MAX_GENTITIES, because the query was limited to
        // that many.
        touched[count++] = hit;
    }
    return count;
}

}  // namespace

// With catchTeleport set, players in the middle of a teleport are marked and the other overlapping
// entities are left unhurt. Without it, those others take the telefrag damage at once.
void vxGameLocal::Telefrag(vxEntity* ent, bool catchTeleport) {
    vxEntity* touched[MAX_GENTITIES];
    const int num = TouchedEntities(clip, ent, touched);
    for (int i = 0; i < num; i++) {
        vxEntity* hit = touched[i];
        const bool inTeleport =
            hit->IsOfClass(vxPlayer::Type) && static_cast<vxPlayer*>(hit)->teleportEntity.GetEntity() != nullptr;
        if (inTeleport) {
            // A player caught in a teleport of its own dies at its exit, by this entity.
            static_cast<vxPlayer*>(hit)->SetPendingTelefrag(ent->entityNumber);
        } else if (!catchTeleport) {
            hit->Damage(ent, ent, vxVec3(0.0f, 0.0f, 0.0f), "damage_telefrag", 1.0f, -1);
        }
        if (!isMultiplayer) {
            PrintWarning("'%s' telefragged '%s'", ent->Name(), hit->Name());
        }
    }
}

// Damages the overlapping players and nothing else, with neither inflictor nor attacker, so the
// death is credited to no entity.
void vxGameLocal::TouchOfDeath(vxEntity* ent) {
    vxEntity* touched[MAX_GENTITIES];
    const int num = TouchedEntities(clip, ent, touched);
    for (int i = 0; i < num; i++) {
        if (touched[i]->IsOfClass(vxPlayer::Type)) {
            touched[i]->Damage(nullptr, nullptr, vxVec3(0.0f, 0.0f, 0.0f), "damage_touchofdeath", 1.0f, 0);
        }
    }
}

// Measures from a point to the nearest point of a box, axis by axis; a point inside gives 0. For a
// box from 0 to 10 on each axis and the point (13, 5, 14), the gap is (3, 0, 4) and the distance
// 5.
float vxGameLocal::RadiusDamageDistance(const vxVec3& origin, const vxBounds& bounds) {
    vxVec3 gap;
    for (int axis = 0; axis < 3; axis++) {
        if (origin[axis] < bounds[0][axis]) {
            gap[axis] = bounds[0][axis] - origin[axis];
        } else if (origin[axis] > bounds[1][axis]) {
            gap[axis] = origin[axis] - bounds[1][axis];
        } else {
            gap[axis] = 0.0f;
        }
    }
    return gap.Length();
}

void vxGameLocal::ApplyRadiusDamage(const vxVec3& origin, vxEntity* inflictor, vxEntity* attacker,
                                    vxEntity* ignoreDamage, vxEntity* ignorePush, const char* damageDefName,
                                    float dmgPower) {
    // The false argument asks for no default definition, so an unknown name ends here with a
    // warning and neither damage nor push.
    const vxDict* damageDef = LookupEntityDefDict(damageDefName, false);
    if (!damageDef) {
        PrintWarning("Unknown damageDef '%s'", damageDefName);
        return;
    }
    const int damage = damageDef->GetInt("damage", "20");
    int radius = damageDef->GetInt("radius", "50");
    char pushDefault[32];
    // Without a "push" key the push follows the damage: damage 20 gives a default of 2000.
    snprintf(pushDefault, sizeof(pushDefault), "%d", damage * 100);
    const int push = damageDef->GetInt("push", pushDefault);
    const float attackerDamageScale = damageDef->GetFloat("attackerDamageScale", "0.5");
    const float attackerPushScale = damageDef->GetFloat("attackerPushScale", "0");
    // The radius divides the distance below, so it is kept at 1 or more.
    if (radius < 1) {
        radius = 1;
    }

    const vxVec3 extent(static_cast<float>(radius), static_cast<float>(radius), static_cast<float>(radius));
    vxEntity* entityList[MAX_GENTITIES];
    const int num =
        clip.EntitiesTouchingBounds(vxBounds(origin - extent, origin + extent), -1, entityList, MAX_GENTITIES);
    for (int i = 0; i < num; i++) {
        vxEntity* ent = entityList[i];
        if (!ent->entityFlags.takedamage || ent == inflictor || ent == ignoreDamage) {
            continue;
        }
        // Players already dead in a multiplayer game are not hit again.
        if (isMultiplayer && ent->entityNumber < MAX_CLIENTS && ent->IsOfClass(vxPlayer::Type) && ent->health < 0) {
            continue;
        }
        if (!ent->PhysicsObject()) {
            continue;
        }
        // Distance runs to the bounds, not the origin, so a large entity is hit when its near side
        // is in range. The query above covers a cube, and this test cuts it to a sphere: with
        // radius 100, a gap of (80, 80, 0) is about 113 and misses.
        const float dist = RadiusDamageDistance(origin, ent->PhysicsObject()->GetAbsBounds());
        if (dist >= static_cast<float>(radius)) {
            continue;
        }
        vxVec3 damagePoint;
        if (!ent->CanDamage(origin, damagePoint)) {
            continue;
        }
        // The direction is raised by 24 units, so the knock from a blast level with the target
        // also lifts it.
        vxVec3 dir = ent->PhysicsObject()->GetOrigin() - origin;
        dir.z += 24.0f;
        // Damage falls off linearly: at distance 25 of radius 100 the scale is 0.75 of dmgPower.
        // If the target is the attacker, the default attacker scale of 0.5 brings that to 0.375.
        float scale = dmgPower * (1.0f - dist / static_cast<float>(radius));
        if (ent == attacker) {
            scale *= attackerDamageScale;
        }
        ent->Damage(inflictor, attacker, dir, damageDefName, scale, -1);
    }

    // Push is a separate pass with its own ignored entity, so things that took no damage can still
    // be thrown. The attacker goes in as the inflictor, and its default push scale of 0 leaves it
    // unmoved.
    if (push) {
        ApplyRadiusPush(origin, static_cast<float>(radius), static_cast<float>(push) * dmgPower, attacker, ignorePush,
                        attackerPushScale, false);
    }
}

// Works per clip model rather than per entity, so a figure made of several bodies gets an impulse
// on each body that qualifies. The push does not weaken with distance inside the radius.
void vxGameLocal::ApplyRadiusPush(const vxVec3& origin, float radius, float push, const vxEntity* inflictor,
                                  const vxEntity* ignore, float inflictorScale, bool quake) {
    const vxVec3 extent(radius, radius, radius);
    vxClipModel* clipModels[MAX_GENTITIES];
    const int num =
        clip.ClipModelsTouchingBounds(vxBounds(origin - extent, origin + extent), -1, clipModels, MAX_GENTITIES);
    for (int i = 0; i < num; i++) {
        vxClipModel* cm = clipModels[i];
        vxEntity* ent = cm->GetEntity();
        if (cm->IsRenderModel() || !ent || ent == ignore || ent->IsOfClass(vxProjectile::Type)) {
            continue;
        }
        // Players are moved here only by a quake; an ordinary blast leaves them out.
        if (!quake && ent->IsOfClass(vxPlayer::Type)) {
            continue;
        }
        modelTrace_t trace;
        // World geometry between the origin and the model's origin blocks the push. Without a
        // render world there is nothing to trace against and the push goes through.
        if (gameRenderWorld && gameRenderWorld->FastWorldTrace(trace, origin, cm->GetOrigin())) {
            continue;
        }
        float clipPush = push;
        if (ent == inflictor) {
            clipPush *= inflictorScale;
        } else if (ent->IsOfClass(vxAFEntity_Base::Type) && static_cast<vxAFEntity_Base*>(ent)->IsActiveAF()) {
            clipPush *= ent->spawnArgs.GetFloat("ragdoll_push_scale", "1.0");
        }
        // A quake throws straight up with the same strength wherever the model stands; otherwise
        // the push points away from the origin.
        if (quake) {
            ent->ApplyImpulse(world, cm->GetId(), cm->GetOrigin(), vxVec3(0.0f, 0.0f, clipPush));
        } else {
            RadiusPushClipModel(origin, clipPush, cm);
        }
    }
}

void vxGameLocal::RadiusPushClipModel(const vxVec3& origin, float push, const vxClipModel* clipModel) {
    vxVec3 dir = clipModel->GetAbsBounds().GetCenter() - origin;
    const float lengthSqr = dir.LengthSqr();
    vxVec3 impulse(0.0f, 0.0f, push);
    // A model centred exactly on the origin has no direction, so it keeps the straight upward
    // impulse. Otherwise 1 is added to the unit direction's z: a model level with the origin along
    // x and a push of 2000 gets (2000, 0, 2000).
    if (lengthSqr > 0.0f) {
        dir *= vxMath::FastInvSqrt(lengthSqr);
        dir.z += 1.0f;
        impulse = push * dir;
    }
    clipModel->GetEntity()->ApplyImpulse(world, clipModel->GetId(), clipModel->GetOrigin(), impulse);
}

void vxGameLocal::ProjectSplatDecal(const vxVec3& origin, const vxVec3& dir, float size, const char* material) {
    if (!g_bloodEffects.GetBool()) {
        return;
    }
    const float halfSize = size * 0.5f;
    // The decal is half the size plus a random share of the other half: for size 96 and a random
    // value of 0.5 it is 48 + 24 = 72. The traced square keeps its fixed size.
    const float decalSize = halfSize + random.RandomFloat() * halfSize;
    const vxVec3 square[4] = {vxVec3(0.0f, halfSize, halfSize), vxVec3(0.0f, halfSize, -halfSize),
                              vxVec3(0.0f, -halfSize, -halfSize), vxVec3(0.0f, -halfSize, halfSize)};
    vxTraceModel trm;
    trm.SetupPolygon(square, 4);
    vxClipModel splat(trm);
    vxMat3 identity;
    identity.Identity();
    vxTraceResult results;
    // Sweeps the square up to 64 units along dir to find where the splat lands. The last argument
    // below, an angle of 0, makes ProjectDecal choose a random turn.
    clip.Translation(results, origin, origin + dir * 64.0f, &splat, identity, CONTENTS_SOLID, nullptr);
    ProjectDecal(results.endpos, dir, 2.0f * decalSize, true, decalSize, material, 0.0f);
}

bool vxGameLocal::ActivatorMeetsRequirement(vxEntity* activator, const char* requiredItem, bool removeItem) {
    if (!requiredItem || !requiredItem[0]) {
        return true;
    }
    // Requirements bind players only: a null activator or any other kind of entity passes even
    // when an item is named.
    if (!activator || !activator->IsOfClass(vxPlayer::Type)) {
        return true;
    }
    vxPlayer* player = static_cast<vxPlayer*>(activator);
    const vxDict* item = player->FindInventoryItem(requiredItem);
    if (!item) {
        return false;
    }
    // The item is taken only after it was found, so a refused player loses nothing.
    if (removeItem) {
        player->RemoveInventoryItem(item);
    }
    return true;
}

void vxGameLocal::AlertAI(vxEntity* ent) {
    if (ent && ent->IsOfClass(vxActor::Type)) {
        // Noise at time 1000 is remembered through 1016, and AlertEntity answers null from 1017
        // on. A later actor's noise replaces the earlier one; a null or non-actor entity leaves
        // the record alone.
        lastAlertTime = time + 16;
        lastAlertEntity = ent;
    }
}

vxEntity* vxGameLocal::AlertEntity() const {
    if (lastAlertTime < time) {
        return nullptr;
    }
    return lastAlertEntity.GetEntity();
}
