// What a launched projectile does when it touches something, runs out of fuse or is killed:
// bounce or detonate, the direct hit, the rail shot, the explosion with its light, splash and
// debris, and the fizzle. A network client predicts and draws, but damages nothing.
#include <cmath>

#include "collision/CollisionModel.h"
#include "core/lib/BitMsg.h"
#include "framework/decls/DeclManager.h"
#include "game/SysCvar.h"
#include "game/actors/AFAttachment.h"
#include "game/actors/Actor.h"
#include "game/ai/AI.h"
#include "game/entities/AnimatedEntity.h"
#include "game/entities/WorldSpawn.h"
#include "game/gamesys/GameTime.h"
#include "game/items/Debris.h"
#include "game/items/MoveableItem.h"
#include "game/items/Projectile.h"
#include "game/items/Tracer.h"
#include "game/movers/BinaryMover.h"
#include "game/movers/Moveable.h"
#include "game/network/NetEventQueue.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"

namespace {

// Carries a projectile from its first contact to its removal. Collide filters out contacts that
// must not count, then either lets the projectile bounce or applies push, wound and direct damage
// and calls Explode. Fuse, touch and death have no contact, so they build a synthesised record and
// use the same Explode, or end in Fizzle. The state member ties these paths together: once it is
// FIZZLED or EXPLODED, Collide, Explode and Fizzle return at once. On a network client the path
// stops after the visible effects, before splash, debris and removal.
const char* const surfaceTypes[16] = {"none",       "metal",      "stone",      "flesh",     "wood",       "cardboard",
                                      "liquid",     "glass",      "plastic",    "ricochet",  "surftype10", "surftype11",
                                      "surftype12", "surftype13", "surftype14", "surftype15"};

const int SURFACE_NO_IMPACT = 0x100;

// The contact's joint: a negative clip model number n names joint ~n.
int ContactJoint(int clipId) { return clipId < 0 ? ~clipId : -1; }

// The frenzy of a player owner scales its projectile damage.
float ProjectileDamageModifier(const vxPlayer* player) {
    return (player->inventory.powerUpBits & (1 << POWERUP_FRENZY)) ? 2.0f : 1.0f;
}

// A key of a surface type: the prefix and the type's name.
vxStr TypedKey(const char* prefix, const char* type) {
    // For example, "snd_" and "flesh" give "snd_flesh"; sounds, decals, decal sizes and smoke are
    // all looked up this way.
    vxStr key(prefix);
    key += type;
    return key;
}

// The entity a contact names; a slot freed this frame is the world.
vxEntity* ContactEntity(const vxTraceResult& collision) {
    const int num = collision.c.entityNum;
    // The range test protects the array from entity numbers that are not slots.
    vxEntity* ent = num >= 0 && num < MAX_GENTITIES ? gameLocal->entities[num] : nullptr;
    return ent ? ent : static_cast<vxEntity*>(gameLocal->world);
}

// The synthesised record touches nothing: entity 0 without contents, material or clip model.
bool IsContactless(const vxTraceResult& collision) {
    // Entity number 0 alone is not proof, since a real contact can name that slot too; the other
    // fields must be empty as well.
    return collision.c.entityNum == 0 && collision.c.contents == 0 && !collision.c.material && collision.c.id == 0 &&
           collision.c.type == 0;
}

int SurfaceFlags(const vxMaterial* material) {
    // Without a material or a collision material manager the flags are 0, which reads as surface
    // type 0 with no special bits.
    return material && collisionMaterials ? collisionMaterials->GetSurfaceFlags(material) : 0;
}

bool NoImpactSurface(const vxTraceResult& collision) {
    return (SurfaceFlags(collision.c.material) & SURFACE_NO_IMPACT) != 0;
}

// Whether the entity draws its own wound: breakable panes, animated entities and moveables.
bool DrawsOwnWound(const vxEntity* ent) {
    if (!ent) {
        return false;
    }
    // The class is looked up by name, and the lookup may find nothing, hence the null test before
    // it is used.
    const vxClassRecord* brittle = vxClassRecord::FindByName("vxBrittleFracture");
    return ent->IsOfClass(vxAnimatedEntity::Type) || ent->IsOfClass(vxMoveable::Type) ||
           ent->IsOfClass(vxMoveableItem::Type) || (brittle && ent->IsOfClass(*brittle));
}

}  // namespace

const char* ProjectileSurfaceType(const vxMaterial* material) {
    // The mask keeps the index within the sixteen names: flags of 0x103 give 3, "flesh", and the
    // no-impact bit 0x100 plays no part. A material with type 0 is "none", whereas a missing
    // material is "metal".
    return material ? surfaceTypes[SurfaceFlags(material) & 15] : "metal";
}

// Decides between the actor and world detonation settings, and which entities a rail shot hurts.
// An attachment without a body does not count as an actor.
bool HitsActor(const vxEntity* ent) {
    if (!ent) {
        return false;
    }
    if (ent->IsOfClass(vxActor::Type)) {
        return true;
    }
    if (ent->IsOfClass(vxAFAttachment::Type)) {
        const vxEntity* body = static_cast<const vxAFAttachment*>(ent)->BodyEntity();
        return body && body->IsOfClass(vxActor::Type);
    }
    return false;
}

vxTraceResult vxProjectile::SynthesisedCollision() const {
    // Value initialisation zeroes the whole record, and IsContactless recognises it by those
    // zeros. Filling in contents, material, id or type here would make it pass for a real contact.
    vxTraceResult collision{};
    collision.endAxis = physicsObj.GetAxis();
    collision.endpos = physicsObj.GetOrigin();
    collision.c.point = physicsObj.GetOrigin();
    collision.c.normal = vxVec3(0.0f, 0.0f, 1.0f);
    return collision;
}

// Returns true when the flight is over and false when the projectile goes on. The order of the
// tests matters: contacts to be discarded leave before push, door activation or damage can happen.
bool vxProjectile::Collide(const vxTraceResult& collision, const vxVec3& velocity) {
    if (state == FIZZLED || state == EXPLODED) {
        return true;
    }
    if (gameLocal->isClient) {
        // A client decides from the damage definition's keys, or the spawn keys without one,
        // instead of the flag bits. For net_instanthit projectiles it asks for no impact effect
        // here.
        if (CheckDetonation(DamageDict(), collision, velocity, !spawnArgs.GetBool("net_instanthit", "0"))) {
            Explode(collision, nullptr);
            return true;
        }
        return false;
    }
    if (tracerEffect && (tracerEffect->Flags() & TRACER_RAIL)) {
        // Fired before the early exits below, so the beam is drawn even when the surface swallows
        // the shot. The rail flag is what justifies the cast.
        static_cast<vxRailBeam*>(tracerEffect)->Fire(collision.c.point);
    }
    if (NoImpactSurface(collision)) {
        // The removal is posted, not done on the spot, because this object is still running its
        // own collision code. No explosion or wound is produced.
        PostEventAfterMs(&EV_ImmediateRemove, 0);
        gameLocal->DeveloperPrint("Projectile collision no impact\n");
        return true;
    }
    vxEntity* ent = ContactEntity(collision);
    vxEntity* shooter = owner.GetEntity();
    // A contact with the shooter ends here, without push, damage or explosion.
    if (ent && ent == shooter) {
        return true;
    }
    if (ent && ent->IsOfClass(vxPlayer::Type) && static_cast<vxPlayer*>(ent)->noClip) {
        PostEventAfterMs(&EV_ImmediateRemove, 0);
        return true;
    }
    // A monster's shot at an entity marked ai_cant_damage just vanishes; shots by other owners go
    // on to the normal handling.
    if (ent && shooter && vxAI::IsMonster(shooter) && ent->spawnArgs.GetBool("ai_cant_damage", "0")) {
        PostEventAfterMs(&EV_ImmediateRemove, 0);
        return true;
    }
    vxVec3 dir = velocity;
    // Scales the velocity to unit length: (300, 0, 400) becomes (0.6, 0, 0.8). The push below then
    // has exactly the strength given by its key.
    dir *= vxMath::InvSqrt(dir.LengthSqr());

    // Comes before the detonation test, so a projectile that merely bounces off pushes what it
    // hits as well.
    if (ent && spawnArgs.FindKey("push")) {
        const float push = spawnArgs.GetFloat("push");
        if (push > 0.0f) {
            ent->ApplyImpulse(this, collision.c.id, collision.c.point, dir * push);
        }
    }
    // In multiplayer a shot can open a closed door, unless the door has no_touch set. This too
    // happens whether the projectile then bounces or detonates.
    if (ent && gameLocal->isMultiplayer && ent->IsOfClass(vxDoor::Type) && !static_cast<vxDoor*>(ent)->IsOpen() &&
        !ent->spawnArgs.GetBool("no_touch", "0")) {
        ent->ProcessEventNow1(&EV_Activate, this);
    }

    // Actors and everything else have separate flags, so a grenade can bounce off walls yet go off
    // on a body. Without the matching flag the contact becomes a bounce.
    const int detonateFlag = HitsActor(ent) ? FLAG_DETONATE_ON_ACTOR : FLAG_DETONATE_ON_WORLD;
    if (!(projectileFlags & detonateFlag)) {
        return Bounce(velocity);
    }

    PlaceAt(collision.endpos);
    SetAxis(collision.endAxis);
    // Takes the projectile out of the clip world before the rail traces and the damage below run.
    physicsObj.UnlinkClip();
    // Without a damage definition the name is null: DamageHit then deals nothing, and ImpactEffect
    // passes on an empty name.
    const char* name = damageDef ? damageDefName.c_str() : nullptr;
    if (spawnArgs.GetBool("railgun", "0")) {
        RailgunDamage(collision.endpos, dir, velocity, name);
    }
    // Must run before Explode: it may set FLAG_OWN_WOUND, which ExplosionModel reads to leave out
    // the surface smoke.
    ImpactEffect(ent, collision, velocity, name);

    vxEntity* ignore = nullptr;
    if (ent && ent->entityFlags.takedamage) {
        DamageHit(ent, dir, name, collision.c.id, true);
        // By default the entity hit directly is spared the splash so it is not hurt by both. With
        // ignore_splash_damage set to 0, or if it takes no damage, nothing is exempted.
        ignore = spawnArgs.GetBool("ignore_splash_damage", "1") ? ent : nullptr;
    }
    Explode(collision, ignore);
    return true;
}

// Makes the sound of a bounce; the motion itself is left to the physics. A ricochet sound, if one
// plays, takes the place of the bounce sound. The result is false on all paths, which tells
// Collide's caller that the flight continues.
bool vxProjectile::Bounce(const vxVec3& velocity) {
    if (PlaySoundByKey("snd_ricochet", 7, 0, true, nullptr)) {
        return false;
    }
    const float speed = velocity.Length();
    if (speed > 100.0f) {
        // The volume rises with the square root of the speed above 100: 225 gives sqrt(125) /
        // sqrt(500) = 0.5, and 600 gives 1, where the cap takes over without a jump. At 100 or
        // below there is no sound.
        const float volume = speed > 600.0f ? 1.0f : std::sqrt(speed - 100.0f) / std::sqrt(500.0f);
        SetSoundVolume(volume);
        PlaySoundByKey("snd_bounce", 0, 0, true, nullptr);
    }
    return false;
}

// Chooses who draws the wound: the entity itself if it can and bleeds, otherwise the projectile
// with a sound and decal. Nothing happens unless impact_damage_effect is set.
void vxProjectile::ImpactEffect(vxEntity* ent, const vxTraceResult& collision, const vxVec3& velocity,
                                const char* name) {
    if (!spawnArgs.GetBool("impact_damage_effect", "0")) {
        return;
    }
    StopSound(3, false);
    if (DrawsOwnWound(ent) && ent->spawnArgs.GetBool("bleed", "1")) {
        // Remembers for ExplosionModel that the entity has drawn its wound, so no surface smoke is
        // added on top.
        projectileFlags |= FLAG_OWN_WOUND;
        ent->ApplyWoundEffect(collision, velocity, name ? name : "", this);
    } else {
        AddDefaultDamageEffect(collision, velocity);
    }
}

void vxProjectile::DamageHit(vxEntity* ent, const vxVec3& dir, const char* name, int clipId, bool countHit) {
    // A damage scale of 0 counts as 1, so it means normal damage and not none.
    float scale = damageScale != 0.0f ? damageScale : 1.0f;
    vxEntity* shooter = owner.GetEntity();
    if (shooter && shooter->IsOfClass(vxPlayer::Type) && ent->IsOfClass(vxActor::Type)) {
        vxPlayer* player = static_cast<vxPlayer*>(shooter);
        if (countHit) {
            player->AddProjectileHits(1);
        }
        // The frenzy factor applies when a player hits an actor: a scale of 1.5 becomes 3 with
        // frenzy and stays 1.5 without.
        scale *= ProjectileDamageModifier(player);
    }
    if (name && *name) {
        // A clip model id of -4 is passed on as joint 3, while ids of 0 and above are passed as
        // -1, no joint.
        ent->Damage(this, shooter, dir, name, scale, ContactJoint(clipId));
    }
}

// Predicts on a client whether Collide should explode. It looks the entity up strictly: unlike
// ContactEntity, an empty slot is not replaced by the world, and the answer is then false.
bool vxProjectile::CheckDetonation(const vxDict& def, const vxTraceResult& collision, const vxVec3& velocity,
                                   bool addDamageEffect) {
    if (NoImpactSurface(collision)) {
        return false;
    }
    const int num = collision.c.entityNum;
    vxEntity* ent = num >= 0 && num < MAX_GENTITIES ? gameLocal->entities[num] : nullptr;
    if (!ent || (ent->IsOfClass(vxPlayer::Type) && static_cast<vxPlayer*>(ent)->noClip)) {
        return false;
    }
    const bool detonate =
        HitsActor(ent) ? def.GetBool("detonate_on_actor", "0") : def.GetBool("detonate_on_world", "0");
    if (!detonate) {
        return false;
    }
    // An entity with bleed set gets no sound or decal from here.
    if (addDamageEffect && def.GetBool("impact_damage_effect", "0") && !ent->spawnArgs.GetBool("bleed", "0")) {
        DefaultDamageEffect(this, def, collision, velocity);
    }
    return true;
}

// A trace fraction of 1 or more means the shot hit nothing. The zero velocity makes no difference,
// because DefaultDamageEffect does not read it.
void vxProjectile::ClientImpact(vxEntity* weapon, const vxDict& projectileDef, const vxTraceResult& collision) {
    if (collision.fraction >= 1.0f || NoImpactSurface(collision)) {
        return;
    }
    DefaultDamageEffect(weapon, projectileDef, collision, vxVec3(0.0f, 0.0f, 0.0f));
}

// Hurts the actors along the line from the projectile's spawn origin to the impact point by
// tracing repeatedly and continuing from each hit. The traces use the projectile's own bounds, so
// its size decides how close a near miss may be.
void vxProjectile::RailgunDamage(const vxVec3& end, const vxVec3& dir, const vxVec3& velocity, const char* name) {
    vxVec3 start;
    spawnArgs.GetVector("origin", "0 0 0", start);
    const vxBounds& bounds = physicsObj.GetBounds();
    vxVec3 d = end - start;
    d *= vxMath::InvSqrt(d.LengthSqr());
    // Moves the start five units forward along the line, away from the point where the shot was
    // spawned.
    start += d * 5.0f;

    vxEntity* shooter = owner.GetEntity();
    const vxEntity* ignore = shooter;
    bool counted = false;
    // Ten traces at most, which bounds the work when many things stand in line or a trace makes no
    // progress.
    for (int i = 0; i < 10; i++) {
        vxTraceResult tr;
        gameLocal->ClipTraceBounds(tr, start, end, bounds[0], bounds[1], CONTENTS_RENDERMODEL, ignore);
        if (tr.fraction >= 1.0f) {
            break;
        }
        vxEntity* hit = gameLocal->GetTraceEntity(tr);
        // The next trace skips what was just hit; without this it would report the same entity
        // again from the new start.
        ignore = hit;
        if (hit && hit != shooter && HitsActor(hit)) {
            if (spawnArgs.FindKey("push")) {
                const float push = spawnArgs.GetFloat("push");
                if (push > 0.0f) {
                    hit->ApplyImpulse(this, tr.c.id, tr.c.point, d * push);
                }
            }
            ImpactEffect(hit, tr, velocity, name);
            if (hit->entityFlags.takedamage) {
                const bool playerOwner = shooter && shooter->IsOfClass(vxPlayer::Type);
                // However many actors the line crosses, this loop credits a player owner with one
                // projectile hit at most.
                DamageHit(hit, dir, name, tr.c.id, playerOwner && !counted);
                counted = counted || playerOwner;
            }
        }
        // When the shooter is hit, the start stays where it was and the next trace merely ignores
        // the shooter.
        if (hit == shooter && hit) {
            continue;
        }
        start = tr.endpos;
    }
}

// Picks sound and decal by surface type, from the specific key to the general one. Flesh tries
// snd_flesh, then snd_metal, then snd_impact; the decal tries mtr_wound_flesh, then mtr_wound. A
// missing sound does not prevent the decal.
void vxProjectile::DefaultDamageEffect(vxEntity* soundEnt, const vxDict& def, const vxTraceResult& collision,
                                       const vxVec3&) {
    const char* type = ProjectileSurfaceType(collision.c.material);
    const char* sound = def.GetString(TypedKey("snd_", type).c_str(), "");
    if (!*sound) {
        sound = def.GetString("snd_metal", "");
    }
    if (!*sound) {
        sound = def.GetString("snd_impact", "");
    }
    if (*sound && soundEnt && declManager) {
        soundEnt->StartSoundShader(declManager->FindSoundShader(sound, true), 3, 0, false, nullptr);
    }

    const char* decal = def.GetString(TypedKey("mtr_wound_", type).c_str(), "");
    if (g_debugDamage.GetBool() && collision.c.material) {
        gameLocal->Print("\n Collision Material Type: %s", type);
        gameLocal->Print("\n File: %s", MaterialDeclFileName(collision.c.material));
        gameLocal->Print("\n Collision material: %s", MaterialDeclName(collision.c.material));
    }
    if (!*decal) {
        decal = def.GetString("mtr_wound", "");
    }
    if (!*decal) {
        return;
    }
    // The size for the surface type wins if its key exists, then size_wound, then 6.
    const vxStr sizeKey = TypedKey("size_wound_", type);
    const float size =
        def.FindKey(sizeKey.c_str()) ? def.GetFloat(sizeKey.c_str(), "6.0") : def.GetFloat("size_wound", "6.0");
    // Projected against the surface normal, that is, into the surface that was hit.
    gameLocal->ProjectDecal(collision.c.point, -collision.c.normal, 8.0f, true, size, decal);
}

// Draws the effect locally and, on a multiplayer server, sends it to the clients for a projectile
// that is network synchronised.
void vxProjectile::AddDefaultDamageEffect(const vxTraceResult& collision, const vxVec3& velocity) {
    DefaultDamageEffect(this, DamageDict(), collision, velocity);
    if (!gameLocal->isServer || !gameLocal->isMultiplayer || !entityFlags.networkSync) {
        return;
    }
    unsigned char buffer[MAX_EVENT_PARAM_SIZE];
    vxBitMsg msg;
    msg.Init(buffer, sizeof(buffer));
    msg.BeginWriting();
    // The receiver must read the fields in this order and with these widths: point, normal in 24
    // bits, material in 32 bits, then the velocity in a shortened float form.
    msg.WriteFloat(collision.c.point.x);
    msg.WriteFloat(collision.c.point.y);
    msg.WriteFloat(collision.c.point.z);
    msg.WriteDir(collision.c.normal, 24);
    const int index = collision.c.material ? MaterialDeclIndex(collision.c.material) : -1;
    // The material index is remapped before sending; -1 stands for no material.
    msg.WriteBits(index < 0 ? -1 : gameLocal->ServerRemapDecl(-1, DECL_MATERIAL, index), 32);
    msg.WriteFloat(velocity.x, 5, 10);
    msg.WriteFloat(velocity.y, 5, 10);
    msg.WriteFloat(velocity.z, 5, 10);
    vxEntity* shooter = owner.GetEntity();
    // The shooter of an instant-hit shot is left out, since its client draws that impact itself
    // through ClientImpact.
    const int exclude = spawnArgs.GetBool("net_instanthit", "0") && shooter ? shooter->entityNumber : -1;
    ServerSendEvent(EVENT_DAMAGE_EFFECT, &msg, false, exclude);
}

// Turns the projectile into its own explosion effect: flight sound, smoke, model and light end
// first, then the explosion's model and light take over the same entity. The server goes on to
// splash, debris and removal. The state test at the top lets this happen once.
void vxProjectile::Explode(const vxTraceResult& collision, vxEntity* ignore) {
    if (state == FIZZLED || state == EXPLODED) {
        return;
    }
    StopSound(4, false);
    // Whole damage scales 2, 3 and 4 have their own sounds; other values use snd_explode.
    const int power = vxMath::FloatToIntSat(damageScale);
    const char* sound = power == 2   ? "snd_explode2"
                        : power == 3 ? "snd_explode3"
                        : power == 4 ? "snd_explode4"
                                     : "snd_explode";
    PlaySoundByKey(sound, 3, 0, true, nullptr);
    flySmokeTime = 0;
    // Hides the flying model and frees its light first, because ExplosionModel may show the entity
    // again with a new model and ExplosionLight sets up a new light.
    Hide();
    FreeLightDef();

    vxVec3 axisDir = collision.c.normal;
    // Lets the definition fix the direction of the effect; otherwise it follows the surface
    // normal.
    if (spawnArgs.FindKey("detonation_axis")) {
        spawnArgs.GetVector("detonation_axis", "0 0 0", axisDir);
    }
    physicsObj.SetAxis(axisDir.ToMat3());
    // Half a unit off the surface: an impact on a floor at z 10 puts the effect at z 10.5. Splash
    // and debris start from here as well.
    physicsObj.SetOrigin(collision.endpos + collision.c.normal * 0.5f);

    int removeTime = spawnArgs.GetInt("remove_time", "1500");
    if (ExplosionModel(collision)) {
        // Leaves a model time to play: the default 1500 ms becomes 3000, while a remove_time of
        // 5000 stays.
        removeTime = std::max(removeTime, 3000);
    }
    ExplosionLight();

    entityFlags.takedamage = false;
    physicsObj.SetContents(0);
    physicsObj.PutToRest();
    ExplosionTracer();
    // Set before the splash below, so damage or contacts that lead back into Explode or Collide
    // find the projectile already finished.
    state = EXPLODED;
    // A client has shown all it needs to; alerting, binding, damage, debris and removal are left
    // to the server.
    if (gameLocal->isClient) {
        return;
    }

    gameLocal->AlertAI(owner.GetEntity());
    // Only a real contact binds: a detonation without one names entity 0 by accident.
    const int num = collision.c.entityNum;
    vxEntity* hit = num >= 0 && num < MAX_GENTITIES ? gameLocal->entities[num] : nullptr;
    if (hit && !IsContactless(collision) && spawnArgs.GetBool("bindOnImpact", "0")) {
        Bind(hit, true);
    }

    removeTime = SplashAfterExplosion(ignore, removeTime);
    const int count = spawnArgs.GetInt("debris_count", "0");
    // A count of zero must not reach ThrowPieces, which takes a remainder by it.
    if (count != 0) {
        ThrowPieces("def_debris", 8.0f, 8.0f, 0.0f, "'projectile_debris' is not an vxDebris", count);
        ThrowPieces("def_shrapnel", 16.0f, 8.0f, 1.0f, "'projectile_shrapnel' is not an vxDebris", count);
    }
    // Drops a fuse event still pending, as the explosion has now happened.
    CancelEvents(&EV_Explode);
    PostEventAfterMs(&EV_ImmediateRemove, removeTime);
}

// Chooses the effect in steps: the test particle while g_testParticle is 1, then model_detonate,
// then the damage definition's smoke for the surface. Returns false when none is named, which
// leaves the projectile hidden and its removal time unchanged.
bool vxProjectile::ExplosionModel(const vxTraceResult& collision) {
    vxStr fx =
        g_testParticle.GetInteger() == 1 ? g_testParticleName.GetString() : spawnArgs.GetString("model_detonate", "");
    // Surface smoke is a fallback for hits where the entity has not drawn its own wound.
    if (fx.Length() == 0 && !(projectileFlags & FLAG_OWN_WOUND) && damageDef) {
        const vxMaterial* material = collision.c.material;
        // Here a material of type 0 also counts as metal, unlike in ProjectileSurfaceType, where
        // it would be "none".
        const char* type = material && (SurfaceFlags(material) & 15) != 0 ? ProjectileSurfaceType(material) : "metal";
        fx = damageDef->GetString(TypedKey("smoke_wound_", type).c_str(), "");
        if (fx.Length() == 0) {
            fx = damageDef->GetString("smoke_wound", "");
        }
    }
    if (fx.Length() == 0) {
        return false;
    }
    // With a beam tracer the render entity is freed and reset first, so no beam settings carry
    // over into the explosion's model.
    if (tracerEffect && (tracerEffect->Flags() & TRACER_BEAM)) {
        FreeModelDef();
        renderEntity = renderEntity_t{};
    }
    SetModel(fx.c_str());
    for (int i = 0; i < 4; i++) {
        renderEntity.shaderParms[i] = 1.0f;
    }
    // Starts the effect's clock at this moment: at game time 12500 ms the offset is -12.5 seconds.
    // The light below uses the same value.
    renderEntity.shaderParms[SHADERPARM_TIMEOFFSET] = -static_cast<float>(gameLocal->time) * 0.001f;
    renderEntity.shaderParms[SHADERPARM_DIVERSITY] = gameLocal->random.CRandomFloat();
    Show();
    return true;
}

// Reuses the projectile's light for the flash. Without a light shader key the light stays as it is
// and no fade is started.
void vxProjectile::ExplosionLight() {
    const char* shader = spawnArgs.GetString("mtr_explode_light_shader", "");
    if (!*shader) {
        return;
    }
    light.shader = declManager ? declManager->FindMaterial(shader, false) : nullptr;
    light.pointLight = true;
    const float radius = spawnArgs.GetFloat("explode_light_radius", "0");
    light.lightRadius = vxVec3(radius, radius, radius);
    spawnArgs.GetVector("explode_light_color", "1 1 1", lightColor);
    light.shaderParms[0] = lightColor.x;
    light.shaderParms[1] = lightColor.y;
    light.shaderParms[2] = lightColor.z;
    light.shaderParms[3] = 1.0f;
    light.shaderParms[SHADERPARM_TIMEOFFSET] = -static_cast<float>(gameLocal->time) * 0.001f;
    lightStartTime = gameLocal->time;
    // With the default fade time of 0.5 the light ends half a second after the explosion.
    lightEndTime = vxGameTime::TimeAfter(gameLocal->time, spawnArgs.GetFloat("explode_light_fadetime", "0.5"));
    // Asks for thinking in its own right, because Explode puts the body to rest straight after
    // this call.
    SetActivityFlags(THINK_LOGIC);
}

// A tracer with its own live render entity is kept and goes on thinking as particles, and a rail
// beam is kept as it is. Other tracers are deleted now.
void vxProjectile::ExplosionTracer() {
    if (!tracerEffect) {
        return;
    }
    if ((tracerEffect->Flags() & TRACER_OWN_ENTITY) &&
        static_cast<vxSpeedTracer*>(tracerEffect)->RenderHandle() != -1) {
        SetActivityFlags(THINK_PARTICLES);
    } else if (!(tracerEffect->Flags() & TRACER_RAIL)) {
        SetTracerEffect(nullptr);
    }
}

// Deals the splash at once or posts it for later, and returns the removal time that goes with it.
int vxProjectile::SplashAfterExplosion(vxEntity* ignore, int removeTime) {
    const float delay = spawnArgs.GetFloat("delay_splash", "0");
    if (delay == 0.0f) {
        ProcessEventNow1(&EV_RadiusDamage, ignore);
        return removeTime;
    }
    // The projectile has to outlive its own delayed event: with a delay of 2 seconds and a removal
    // time of 1500 ms, removal moves to 2100 ms.
    if (static_cast<float>(removeTime) < delay * 1000.0f) {
        removeTime = vxMath::FloatToIntSat((delay + 0.1f) * 1000.0f);
    }
    PostEventAfterSec1(&EV_RadiusDamage, delay, ignore);
    return removeTime;
}

// Spawns a random number of debris entities from the definition under defKey and launches them
// from the explosion. A missing definition means no pieces, without an error.
void vxProjectile::ThrowPieces(const char* defKey, float spread, float lift, float liftBase, const char* error,
                               int count) {
    const vxDict* def = gameLocal->LookupEntityDefDict(spawnArgs.GetString(defKey, ""), false);
    if (!def) {
        return;
    }
    // The remainder runs from 0 to one less than the count, so a count of 5 throws 0 to 4 pieces.
    const int amount = gameLocal->random.RandomInt() % count;
    for (int i = 0; i < amount; i++) {
        vxVec3 dir;
        // Sideways the range is half the spread either way: a spread of 8 gives -4 to 4. Upwards,
        // debris gets 0 to 8, and shrapnel, with a base of 1, gets 8 to 16. Normalising then
        // leaves the direction alone.
        dir.x = (gameLocal->random.RandomFloat() - 0.5f) * spread;
        dir.y = (gameLocal->random.RandomFloat() - 0.5f) * spread;
        dir.z = (gameLocal->random.RandomFloat() + liftBase) * lift;
        dir *= vxMath::InvSqrt(dir.LengthSqr());
        vxEntity* ent = nullptr;
        gameLocal->SpawnEntityFromDict(*def, &ent, true);
        if (!ent || !ent->IsOfClass(vxDebris::Type)) {
            if (ent) {
                ent->PostEventAfterMs(&EV_Remove, 0);
            }
            gameLocal->RaiseError("%s", error);
        }
        vxDebris* debris = static_cast<vxDebris*>(ent);
        debris->PlaceAt(owner.GetEntity(), physicsObj.GetOrigin(), dir.ToMat3());
        debris->Launch();
    }
}

// Runs at once or after the splash delay, and reads the origin and owner at that time. Without
// def_splash_damage the event does nothing.
void vxProjectile::Event_RadiusDamage(vxEntity* ignore) {
    const char* splash = spawnArgs.GetString("def_splash_damage", "");
    if (*splash) {
        gameLocal->ApplyRadiusDamage(physicsObj.GetOrigin(), this, owner.GetEntity(), ignore, this, splash,
                                     damageScale);
    }
}

// Ends the flight without an explosion: no splash, debris or light, just a sound. Contents are
// cleared and the body is unlinked and stopped, so nothing can collide with it while it waits for
// removal.
void vxProjectile::Fizzle() {
    if (state == FIZZLED || state == EXPLODED) {
        return;
    }
    StopSound(3, false);
    PlaySoundByKey("snd_fizzle", 3, 0, false, nullptr);
    flySmokeTime = 0;
    entityFlags.takedamage = false;
    physicsObj.SetContents(0);
    physicsObj.UnlinkClip();
    physicsObj.PutToRest();
    ClearActivityFlags(THINK_PHYSICS);
    Hide();
    FreeLightDef();
    state = FIZZLED;
    // A client leaves the removal to the server. Here a pending fizzle event is cancelled before
    // the removal is posted.
    if (!gameLocal->isClient) {
        CancelEvents(&EV_Fizzle);
        PostEventAfterMs(&EV_ImmediateRemove, spawnArgs.GetInt("remove_time", "1500"));
    }
}

// Being shot down either detonates the projectile where it is or makes it fizzle; inflictor,
// attacker and damage play no part in the choice.
void vxProjectile::Killed(vxEntity*, vxEntity*, int, const vxVec3&, int) {
    if (spawnArgs.GetBool("detonate_on_death", "0")) {
        Explode(SynthesisedCollision(), nullptr);
        physicsObj.ClearContacts();
        physicsObj.PutToRest();
    } else {
        Fizzle();
    }
}

// The fuse's detonation. It also draws the default impact effect, which a death through Killed
// does not; as the record has no material, the metal keys are used.
void vxProjectile::Event_Explode() {
    const vxTraceResult collision = SynthesisedCollision();
    AddDefaultDamageEffect(collision, vxVec3(0.0f, 0.0f, 1.0f));
    Explode(collision, nullptr);
}

void vxProjectile::Event_Fizzle() { Fizzle(); }

// Ignores touches while the projectile is hidden, and those of its owner. Other touches detonate
// it without a contact record, so what touched it gets no direct hit, just what the splash deals.
void vxProjectile::Event_Touch(vxEntity* other, vxTraceResult*) {
    if (IsHidden()) {
        return;
    }
    vxEntity* shooter = owner.GetEntity();
    if (other == shooter) {
        return;
    }
    Event_Explode();
}
