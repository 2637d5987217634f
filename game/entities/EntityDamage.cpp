// Damage on the entity base: whether a blast reaches the entity, health lost to a damage
// definition with the pain or death reaction, and the wound a hit leaves (impact sound and
// smoke puffs that follow the entity).
#include <cstdio>

#include "collision/CollisionModel.h"
#include "core/math/Matrix.h"
#include "framework/decls/DeclManager.h"
#include "framework/decls/DeclParticle.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/entities/Entity.h"
#include "game/entities/SmokeParticles.h"
#include "game/entities/WorldSpawn.h"

namespace {

// Handles a hit on an entity in separate steps that share no call order here: a reach test by
// traces, the loss of health, and the visible and audible wound. Damage and ApplyWoundEffect look
// up the same kind of damage definition by name, but neither calls the other. For a wound, the
// surface name from this table is built into dictionary keys, and the entity's spawn arguments are
// asked before the definition. Smoke is queued on the damageEffects list, which owns its nodes:
// ApplyWoundEffect adds them, UpdateDamageEffects emits from them and deletes finished ones, and
// FreeDamageEffects empties the list.
const char* const surfaceTypeNames[16] = {
    "none",    "metal",    "stone",      "flesh",      "wood",       "cardboard",  "liquid",     "glass",
    "plastic", "ricochet", "surftype10", "surftype11", "surftype12", "surftype13", "surftype14", "surftype15"};

const int SOUND_CHANNEL_WOUND = 3;
// Fixed reach of CanDamage's extra test points, whatever the entity's size: a centre of (0, 0, 40)
// also gives (15, 15, 40) and (0, 0, 55).
const float DAMAGE_TEST_OFFSET = 15.0f;

// The first non-empty value of the keys, in order.
const char* FirstValue(const vxDict& first, const char* firstKey, const vxDict& def, const char* const* keys,
                       int numKeys) {
    const char* value = first.GetString(firstKey);
    for (int i = 0; !value[0] && i < numKeys; i++) {
        value = def.GetString(keys[i]);
    }
    return value;
}

// A random value of the keys beginning with the prefix, drawn from the game's generator.
const char* RandomValue(const vxDict& dict, const char* prefix) {
    // The seed is copied out, handed to the draw and stored back, so the draw counts as a step of
    // the shared generator.
    int seed = gameLocal->random.GetSeed();
    const char* value = dict.RandomPrefix(prefix, seed);
    gameLocal->random.SetSeed(seed);
    return value;
}

}  // namespace

// The wound's decal: one of the entity's own materials for the surface, else the definition's,
// else its plain one.
void vxEntity::ProjectWoundDecal(const vxTraceResult& collision, const vxDict& def, const char* type) const {
    const vxMaterial* material = collision.c.material;
    if (g_debugDamage.GetBool()) {
        const char* materialName = material && collisionMaterials ? collisionMaterials->GetMaterialName(material) : "";
        const vxDecl* decl =
            materialName[0] && declManager ? declManager->FindType(DECL_MATERIAL, materialName, false) : nullptr;
        gameLocal->Print("\n Collision Material Type- %s", type);
        gameLocal->Print("\n file :%s", decl ? decl->GetFileName() : "");
        gameLocal->Print("\n Collision material:%s", materialName);
    }
    // For "flesh" the key is mtr_wound_flesh, used as a prefix, so numbered variants of it can be
    // drawn too.
    char key[256];
    snprintf(key, sizeof(key), "mtr_wound_%s", type);
    const char* decal = RandomValue(spawnArgs, key);
    if (!decal[0]) {
        decal = RandomValue(def, key);
    }
    if (!decal[0]) {
        decal = def.GetString("mtr_wound");
    }
    if (!decal[0]) {
        return;
    }
    snprintf(key, sizeof(key), "size_wound_%s", type);
    // The size comes from the definition even when the decal came from the entity: the surface's
    // own size if that key exists, else size_wound, else 6.
    const float size = def.FindKey(key) ? def.GetFloat(key) : def.GetFloat("size_wound", "6.0");
    // The normal points out of the surface, so it is negated to project into it.
    gameLocal->ProjectDecal(collision.c.point, -collision.c.normal, 8.0f, true, size, decal, 0.0f);
}

// Traces from the blast origin to the centre of the bounds and six points around it, stopping at
// the first one reached. damagePoint is written only when the result is true.
bool vxEntity::CanDamage(const vxVec3& origin, vxVec3& damagePoint) const {
    const vxBounds& bounds = physics->GetAbsBounds();
    const vxVec3 centre = (bounds[0] + bounds[1]) * 0.5f;
    const float o = DAMAGE_TEST_OFFSET;
    const vxVec3 points[7] = {centre,
                              centre + vxVec3(o, o, 0),
                              centre + vxVec3(o, -o, 0),
                              centre + vxVec3(-o, o, 0),
                              centre + vxVec3(-o, -o, 0),
                              centre + vxVec3(0, 0, o),
                              centre + vxVec3(0, 0, -o)};
    for (const vxVec3& point : points) {
        vxTraceResult tr;
        gameLocal->ClipTranslation(tr, origin, point, mat3Identity, 1, nullptr);
        // A fraction of 1 means nothing stood in the way. A trace stopped by this entity counts as
        // well, since its own body must not shield it.
        if (tr.fraction == 1.0f || gameLocal->GetTraceEntity(tr) == this) {
            damagePoint = tr.endpos;
            return true;
        }
    }
    return false;
}

void vxEntity::Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3& dir, const char* damageDefName, float,
                      int location) {
    if (!entityFlags.takedamage) {
        return;
    }
    vxEntity* world = gameLocal->world;
    if (!inflictor) {
        inflictor = world;
    }
    // The world stands in for a missing attacker, but it may be null itself, hence the test before
    // DamageFeedback.
    if (!attacker) {
        attacker = world;
    }
    // The lookup creates a default for a name it lacks, which does no damage: a misspelt
    // definition is worth a warning.
    const vxDict* damageDef = gameLocal->LookupEntityDefDict(damageDefName, false);
    if (!damageDef) {
        gameLocal->PrintWarning("Unknown damageDef '%s'\n", damageDefName);
        damageDef = gameLocal->LookupEntityDefDict(damageDefName, true);
    }
    if (!damageDef) {
        gameLocal->RaiseError("Unknown damageDef '%s'\n", damageDefName);
    }
    int damage = damageDef->GetInt("damage");
    if (attacker) {
        // damage goes by reference, so the attacker may change it. This must stay ahead of the
        // zero test and the subtraction, or the change would be lost.
        attacker->DamageFeedback(this, inflictor, damage);
    }
    if (damage == 0) {
        return;
    }
    health -= damage;
    if (health <= 0) {
        // Health has a floor: 50 less 2000 would be -1950 and is stored as -999, while Killed
        // still receives the full 2000.
        if (health < -999) {
            health = -999;
        }
        Killed(inflictor, attacker, damage, dir, location);
    } else {
        Pain(inflictor, attacker, damage, dir, location);
    }
}

void vxEntity::DamageFeedback(vxEntity*, vxEntity*, int&) {}

// The base has no pain reaction; Damage ignores the result.
bool vxEntity::Pain(vxEntity*, vxEntity*, int, const vxVec3&, int) { return false; }

void vxEntity::Killed(vxEntity*, vxEntity*, int, const vxVec3&, int) {}

void vxEntity::ApplyWoundEffect(const vxTraceResult& collision, const vxVec3&, const char* damageDefName,
                                vxEntity* soundEnt) {
    const vxDict* def = gameLocal->LookupEntityDefDict(damageDefName, false);
    if (!def) {
        return;
    }
    const vxMaterial* material = collision.c.material;
    // The mask keeps the index within the 16 names: flags of 0x13 give 3, "flesh". Without a
    // material the index is 0, "none".
    const int surfaceType = material && collisionMaterials ? collisionMaterials->GetSurfaceFlags(material) & 15 : 0;
    const char* type = surfaceTypeNames[surfaceType];
    char key[256];

    snprintf(key, sizeof(key), "snd_%s", type);
    // For flesh the order is the entity's snd_flesh, then the definition's snd_flesh, snd_metal
    // and snd_impact.
    const char* const soundKeys[] = {key, "snd_metal", "snd_impact"};
    const char* sound = FirstValue(spawnArgs, key, *def, soundKeys, 3);
    if (sound[0] && declManager) {
        const vxSoundShader* shader = declManager->FindSoundShader(sound, true);
        if (gameLocal->isNewFrame) {
            vxEntity* player = soundEnt ? soundEnt : this;
            player->StartSoundShader(shader, SOUND_CHANNEL_WOUND, 0, false, nullptr);
        }
    }

    if (g_decals.GetBool()) {
        ProjectWoundDecal(collision, *def, type);
    }

    snprintf(key, sizeof(key), "smoke_wound_%s", type);
    const char* const smokeKeys[] = {key, "smoke_wound_metal", "smoke_wound"};
    const char* smoke = FirstValue(spawnArgs, key, *def, smokeKeys, 3);
    if (smoke[0] && declManager) {
        vxDamageEffect* de = new vxDamageEffect;
        const vxMat3 axisT = renderEntity.axis.Transpose();
        // Position and normal are stored relative to the entity so the puffs follow it as it moves
        // and turns. The transposed axis undoes the rotation that UpdateDamageEffects applies
        // again.
        de->localOrigin = (collision.c.point - renderEntity.origin) * axisT;
        de->localNormal = collision.c.normal * axisT;
        de->type = static_cast<const vxDeclParticle*>(declManager->FindType(DECL_PARTICLE, smoke, true));
        // -1 marks an effect not yet started; the first update that emits it puts in the game
        // time.
        de->time = -1;
        de->next = damageEffects;
        damageEffects = de;
        if (!(thinkFlags & THINK_DAMAGE_EFFECTS)) {
            SetActivityFlags(THINK_DAMAGE_EFFECTS);
        }
    }
}

void vxEntity::UpdateDamageEffects() {
    // link points at the pointer that leads to the node, so removing the head needs no special
    // case.
    for (vxDamageEffect** link = &damageEffects; *link;) {
        vxDamageEffect* de = *link;
        if (de->time == 0) {
            *link = de->next;
            delete de;
        } else {
            link = &de->next;
        }
    }
    // Finished effects are deleted before this test, so switching blood off pauses the remaining
    // ones without blocking the cleanup.
    if (!g_bloodEffects.GetBool()) {
        return;
    }
    if (!damageEffects) {
        if (thinkFlags & THINK_DAMAGE_EFFECTS) {
            ClearActivityFlags(THINK_DAMAGE_EFFECTS);
        }
        return;
    }
    for (vxDamageEffect* de = damageEffects; de; de = de->next) {
        const vxVec3 origin = renderEntity.origin + de->localOrigin * renderEntity.axis;
        vxVec3 normal = de->localNormal * renderEntity.axis;
        if (de->time == -1) {
            de->time = gameLocal->time;
        }
        const int r = gameLocal->random.RandomInt();
        // Maps the draw to -1 up to just under 1: 0 gives -1, 16384 gives 0.
        const float diversity = 2.0f * (static_cast<float>(r) / 32768.0f - 0.5f);
        if (!gameLocal->smokeParticles ||
            !gameLocal->smokeParticles->EmitSmoke(de->type, de->time, diversity, origin, normal.ToMat3())) {
            // Zero marks the effect as finished; the next call unlinks and deletes it, so this
            // loop never frees the node it stands on.
            de->time = 0;
        }
    }
}

void vxEntity::FreeDamageEffects() {
    while (damageEffects) {
        vxDamageEffect* next = damageEffects->next;
        delete damageEffects;
        damageEffects = next;
    }
}
