// Damageable and explodable objects.
#include "game/entities/Damagable.h"

#include <climits>
#include <cstring>

#include "core/math/Matrix.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/anim/Anim.h"
#include "game/entities/Light.h"
#include "game/items/Debris.h"
#include "game/items/Item.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"
#include "renderer/ModelManager.h"

namespace {

const int SND_CHANNEL_ANY = 0;
// Render model and body bits without the solid one: shot at, walked through.
const int CONTENTS_NOT_SOLID = 0xa00;
// Parm slot 7 has two uses, told apart by the entity it is set on: the damage state on the
// breakable itself, a time in seconds on the debris it throws.
const int SHADERPARM_DAMAGE_STATE = 7;
const int SHADERPARM_DEBRIS_TIME = 7;
const int FLASH_MS = 250;
const float FLASH_HEIGHT = 128.0f;
const float BURN_DEPTH = 128.0f;
const float BURN_SIZE = 96.0f;
// The detonation model's diversity parm is a random whole number below this, so 0 to 89.
const int DETONATE_VARIETY = 90;
const int DEBRIS_TIME_MS = 1500;
const float DEBRIS_SPREAD = 8.0f;
const int EXPLODABLE_REMOVE_MS = 2000;

// A time ms after now, held at the largest time instead of wrapping.
int TimeAfterMs(int now, int ms) {
    // The sum is formed in 64 bits because a large delay from a key could pass the int range. With
    // now at 2147483000 and ms at 1000, the result is held at 2147483647 rather than turning
    // negative.
    const long long later = static_cast<long long>(now) + ms;
    return later > INT_MAX ? INT_MAX : later < INT_MIN ? INT_MIN : static_cast<int>(later);
}

// Seconds from a key, truncated to ms.
int SecondsToMs(float seconds) { return vxMath::FloatToIntSat(seconds * 1000.0f); }

// The game time, run ahead on a predicting client.
int ClientTime() { return gameLocal->isClient ? gameLocal->realClientTime : gameLocal->time; }

}  // namespace

// A handle of -1 means nothing is defined in the render world. Both handles must start that way,
// since the free functions take any value from 0 up as a definition to release.
vxDamagable::vxDamagable()
    : count(0),
      nextTriggerTime(0),
      detonateModelDefHandle(-1),
      lightDefHandle(-1),
      lightTime(0),
      hasBrokenModel(false) {
    memset(&detonateRenderEntity, 0, sizeof(detonateRenderEntity));
    memset(&light, 0, sizeof(light));
}

// The flash and the detonation model are definitions this object added to the render world, so
// they are released with it.
vxDamagable::~vxDamagable() {
    count = 0;
    nextTriggerTime = 0;
    FreeDetonateModel();
    FreeLight();
}

// Can be called at any time and repeatedly: resetting the handle to -1 turns a second call into a
// no-op, and without a render world only the handle is dropped.
void vxDamagable::FreeLight() {
    if (lightDefHandle >= 0 && gameRenderWorld) {
        gameRenderWorld->FreeLightDef(lightDefHandle);
    }
    lightDefHandle = -1;
}

void vxDamagable::FreeDetonateModel() {
    if (detonateModelDefHandle >= 0 && gameRenderWorld) {
        gameRenderWorld->FreeEntityDef(detonateModelDefHandle);
    }
    detonateModelDefHandle = -1;
}

void vxDamagable::SetContentsOfAll(int contents) { physics->SetContents(contents); }

void vxDamagable::Spawn() {
    const bool solid = spawnArgs.GetInt("solid_to_actors", "0") != 0;
    health = spawnArgs.GetInt("health", "5");
    count = spawnArgs.GetInt("count", "1");
    nextTriggerTime = 0;

    const char* broken = spawnArgs.GetString("broken");
    hasBrokenModel = broken[0] != '\0';
    // The broken model is checked here so that a bad key stops the map at spawn, not in play when
    // the object first takes a hit.
    if (hasBrokenModel && (!renderModelManager || !renderModelManager->CheckModel(broken))) {
        gameLocal->RaiseError("vxDamagable '%s' at (%s): cannot load broken model '%s'", name.c_str(),
                              physics->GetOrigin().ToString(0), broken);
    }
    entityFlags.takedamage = true;
    SetContentsOfAll(solid ? CONTENTS_SOLID : CONTENTS_NOT_SOLID);

    detonateModelDefHandle = -1;
    lightDefHandle = -1;
    lightTime = 0;
    memset(&detonateRenderEntity, 0, sizeof(detonateRenderEntity));
    memset(&light, 0, sizeof(light));
    if (spawnArgs.MatchPrefix("broken_ent")) {
        // Posted rather than called directly because the companions are looked up by name, and
        // some of them may spawn after this object.
        PostEventAfterMs(&EV_HideBrokenEntities, 0);
    }
}

// Restore reads these fields in exactly this order, so a field added or moved here must be added
// or moved there as well.
void vxDamagable::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(count);
    savefile->WriteInt(nextTriggerTime);
    savefile->WriteRenderHandle(detonateModelDefHandle);
    savefile->WriteRenderHandle(lightDefHandle);
    savefile->WriteRenderEntity(detonateRenderEntity);
    savefile->WriteRenderLight(light);
    savefile->WriteInt(lightTime);
    savefile->WriteBool(hasBrokenModel);
}

void vxDamagable::Restore(vxRestoreGame* savefile) {
    int savedDetonateHandle;
    int savedLightHandle;
    savefile->ReadInt(count);
    savefile->ReadInt(nextTriggerTime);
    savefile->ReadInt(savedDetonateHandle);
    savefile->ReadInt(savedLightHandle);
    savefile->ReadRenderEntity(detonateRenderEntity);
    savefile->ReadRenderLight(light);
    savefile->ReadInt(lightTime);
    savefile->ReadBool(hasBrokenModel);
    // A saved handle names a definition of the world that wrote it: never free it here. The
    // detonation model comes back from its record; the flash is over by now.
    detonateModelDefHandle = -1;
    lightDefHandle = -1;
    // The old handle only tells that a model was shown. Its record must also have a render model
    // before it is added again, under a new handle.
    if (savedDetonateHandle >= 0 && detonateRenderEntity.hModel && gameRenderWorld) {
        detonateModelDefHandle = gameRenderWorld->AddEntityDef(&detonateRenderEntity);
    }
}

void vxDamagable::Think() {
    vxEntity::Think();
    // The flash outlives its limit by up to one think: started at 1000, it is still kept at 1250
    // and goes at the first think after that. The subtraction is done in 64 bits so that it cannot
    // overflow.
    if (lightDefHandle >= 0 && static_cast<long long>(gameLocal->time) - lightTime > FLASH_MS) {
        FreeLight();
    }
    if (lightDefHandle < 0) {
        ClearActivityFlags(THINK_LOGIC);
    }
}

// Handles a hit that used up the health. Before nextTriggerTime the damage is given back, so
// health of -3 after a hit of 8 returns to 5, and no points are awarded. An accepted hit scores
// for a player whether or not it is the one that breaks the object.
void vxDamagable::Killed(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3&, int) {
    if (gameLocal->time < nextTriggerTime) {
        health += damage;
        return;
    }
    bool chained = false;
    // An inflictor of this class means another breakable caused the hit. With a positive
    // chainDelay the break is posted for later, so a row of objects goes off one after another
    // instead of all in one nested call.
    if (inflictor && inflictor->IsOfClass(vxDamagable::Type)) {
        const int delay = SecondsToMs(spawnArgs.GetFloat("chainDelay", "0"));
        if (delay > 0) {
            PostEventAfterMs2(&EV_ChainBecomeBroken, delay, attacker, inflictor);
            // Refuses more hits within this same millisecond. The delay is at least 1 ms, so the
            // posted event still passes the time test in TryBecomeBroken.
            nextTriggerTime = TimeAfterMs(gameLocal->time, 1);
            chained = true;
        }
    }
    if (!chained) {
        BecomeBroken(attacker, nullptr);
    }
    if (attacker && attacker->IsOfClass(vxPlayer::Type)) {
        static_cast<vxPlayer*>(attacker)->AddPoints(spawnArgs.GetInt("score", "12"));
    }
}

// The time gate for activations and chained breaks. Killed makes the same test itself because it
// also has to give back the damage.
void vxDamagable::TryBecomeBroken(vxEntity* attacker, vxEntity* chainInflictor) {
    if (gameLocal->time >= nextTriggerTime) {
        BecomeBroken(attacker, chainInflictor);
    }
}

void vxDamagable::Event_Activate(vxEntity* activator) { TryBecomeBroken(activator, nullptr); }

void vxDamagable::Event_ChainBecomeBroken(vxEntity* attacker, vxEntity* chainInflictor) {
    TryBecomeBroken(attacker, chainInflictor);
}

// Takes one accepted hit. With count 3, the first two hits show damage and refill the health, and
// the third breaks the object. A count of 0 or less never breaks: each hit only shows damage.
void vxDamagable::BecomeBroken(vxEntity* attacker, vxEntity* chainInflictor) {
    // Set before anything else, because the splash and the activated targets below can lead back
    // to this object. With the default wait of 0.1, a hit at 5000 blocks others until 5100.
    nextTriggerTime = TimeAfterMs(gameLocal->time, SecondsToMs(spawnArgs.GetFloat("wait", "0.1")));
    bool breaks = false;
    if (count > 0) {
        count--;
        if (count > 0) {
            health = spawnArgs.GetInt("health", "5");
        } else {
            breaks = true;
        }
    }
    if (breaks) {
        entityFlags.takedamage = false;
        if (hasBrokenModel) {
            SetModel(spawnArgs.GetString("broken"));
        } else {
            // deadHidden and deadSolid count only without a broken model; an object that has one
            // stays visible and keeps its contents.
            if (spawnArgs.GetInt("deadHidden", "1")) {
                Hide();
            }
            if (!spawnArgs.GetInt("deadSolid", "1")) {
                SetContentsOfAll(0);
            }
        }
        // Runs after the contents are settled, since SplashDamage puts back whatever it finds on
        // entry.
        SplashDamage(attacker, chainInflictor);
        ExplodeEffects();
        SpawnDebris("def_expl_debris");
        SetBrokenEntities(true);
        DropItems();
    } else {
        // The broken model already appears on the first hit that does not break the object.
        if (hasBrokenModel) {
            SetModel(spawnArgs.GetString("broken"));
        }
        SpawnDebris("def_dmg_debris");
    }
    UpdateDamageState();
    if (spawnArgs.GetInt("updParm4", "1")) {
        // The negative time in seconds makes the material's clock start at this hit: at 5000 ms
        // the offset is -5.
        SetShaderParm(SHADERPARM_TIMEOFFSET, -static_cast<float>(gameLocal->time) * 0.001f);
    }
    ActivateTargets(attacker);
    if (!breaks) {
        // Also covers a count of 0, whose health was not refilled above.
        health = spawnArgs.GetInt("health", "5");
        return;
    }
    if (spawnArgs.GetInt("restore", "0")) {
        const int restoreTime = TimeAfterMs(gameLocal->time, SecondsToMs(spawnArgs.GetFloat("restoreDelay", "1")));
        // The object returns at the later of the two times. At 10000 with a wait of 3 and a
        // restoreDelay of 1, nextTriggerTime is 13000 and the event is posted 3000 ms ahead. Until
        // then activations are refused too.
        if (restoreTime > nextTriggerTime) {
            nextTriggerTime = restoreTime;
        }
        PostEventAfterMs(&EV_RestoreDamagable, nextTriggerTime - gameLocal->time);
        SetActivityFlags(THINK_LOGIC);
    }
}

void vxDamagable::SplashDamage(vxEntity* attacker, vxEntity* chainInflictor) {
    const char* splash = spawnArgs.GetString("def_splash_damage");
    if (!splash[0]) {
        return;
    }
    // The splash must not stop at the object's own clip models.
    const int contents = physics->GetContents();
    SetContentsOfAll(0);
    gameLocal->ApplyRadiusDamage(physics->GetOrigin(), this, attacker, chainInflictor, this, splash, 1.0f);
    // Contents that were already 0 need no repair, so an object made passable by deadSolid stays
    // passable.
    if (contents) {
        SetContentsOfAll(contents);
    }
}

// Picks the damage state by priority: cycle, then a nonzero forcestate, then a random state.
// Cycling passes through 0 as well, so numstates 2 gives 1, 2, 0, 1. A random state is never 0:
// with numstates 3, a draw of 7 gives 7 % 3 + 1 = 2.
void vxDamagable::UpdateDamageState() {
    const int numStates = spawnArgs.GetInt("numstates", "1");
    const int cycle = spawnArgs.GetInt("cycle", "0");
    const float forceState = spawnArgs.GetFloat("forcestate", "0");
    float state;
    if (cycle) {
        state = renderEntity.shaderParms[SHADERPARM_DAMAGE_STATE] + 1.0f;
        if (state > static_cast<float>(numStates)) {
            state = 0.0f;
        }
    } else if (forceState != 0.0f) {
        state = forceState;
    } else if (numStates) {
        // Reached only with a nonzero numstates, which keeps the remainder from dividing by zero.
        state = static_cast<float>(gameLocal->random.RandomInt() % numStates + 1);
    } else {
        state = 1.0f;
    }
    SetShaderParm(SHADERPARM_DAMAGE_STATE, state);
}

void vxDamagable::ExplodeEffects() {
    PlaySoundByKey("snd_explode", SND_CHANNEL_ANY, 0, false, nullptr);
    const char* lightMaterial = spawnArgs.GetString("mtr_lightexplode");
    if (lightMaterial[0]) {
        AddLight(lightMaterial);
    }
    const char* burnMark = spawnArgs.GetString("mtr_burnmark");
    if (burnMark[0]) {
        gameLocal->ProjectDecal(physics->GetOrigin(), physics->GetGravityNormal(), BURN_DEPTH, true, BURN_SIZE,
                                burnMark, 0.0f);
    }
    AddDetonateModel(spawnArgs.GetString("model_detonate"));
}

void vxDamagable::AddLight(const char* materialName) {
    // The previous flash must go before its handle is overwritten, or it could no longer be freed.
    FreeLight();
    memset(&light, 0, sizeof(light));
    light.axis.Identity();
    const float radius = spawnArgs.GetFloat("light_radius", "0");
    light.lightRadius.Set(radius, radius, radius);
    light.pointLight = true;
    light.origin = physics->GetOrigin() + vxVec3(0.0f, 0.0f, FLASH_HEIGHT);
    light.shader = declManager ? declManager->FindMaterial(materialName, true) : nullptr;
    for (int i = SHADERPARM_RED; i <= SHADERPARM_ALPHA; i++) {
        light.shaderParms[i] = 2.0f;
    }
    lightDefHandle = gameRenderWorld ? gameRenderWorld->AddLightDef(&light) : -1;
    lightTime = ClientTime();
    // Think is what ends the flash, so the logic bit has to be set whenever one is added.
    SetActivityFlags(THINK_LOGIC);
}

// Shows the model at the centre of the object's bounds. Unlike the flash it has no time limit in
// Think: it stays until another replaces it or the object is destroyed. An empty name leaves an
// earlier model in place.
void vxDamagable::AddDetonateModel(const char* modelName) {
    if (!modelName[0]) {
        return;
    }
    FreeDetonateModel();
    memset(&detonateRenderEntity, 0, sizeof(detonateRenderEntity));
    const vxDeclModelDef* modelDef =
        declManager ? static_cast<const vxDeclModelDef*>(declManager->FindType(DECL_MODELDEF, modelName, true))
                    : nullptr;
    if (!modelDef) {
        return;
    }
    detonateRenderEntity.origin = physics->GetAbsBounds().GetCenter();
    detonateRenderEntity.axis.Identity();
    detonateRenderEntity.hModel = modelDef->RenderModel();
    // If the definition yields no render model, the name is tried as a model of its own.
    if (!detonateRenderEntity.hModel && renderModelManager) {
        detonateRenderEntity.hModel = renderModelManager->FindModel(modelName);
    }
    for (int i = SHADERPARM_RED; i <= SHADERPARM_ALPHA; i++) {
        detonateRenderEntity.shaderParms[i] = 1.0f;
    }
    detonateRenderEntity.shaderParms[SHADERPARM_TIMEOFFSET] = -static_cast<float>(ClientTime()) * 0.001f;
    detonateRenderEntity.shaderParms[SHADERPARM_DIVERSITY] =
        static_cast<float>(gameLocal->random.RandomInt() % DETONATE_VARIETY);
    detonateModelDefHandle = gameRenderWorld ? gameRenderWorld->AddEntityDef(&detonateRenderEntity) : -1;
}

// Spawns one piece for each key that starts with the prefix; a value that names no entity
// definition is skipped silently.
void vxDamagable::SpawnDebris(const char* prefix) {
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix(prefix); kv; kv = spawnArgs.MatchPrefix(prefix, kv)) {
        const vxDict* def = gameLocal->FindEntityDefDict(kv->GetValue().c_str(), false);
        if (!def) {
            continue;
        }
        const vxVec3 side = physics->GetAxis()[1];
        const float r1 = gameLocal->random.RandomFloat();
        const float r2 = gameLocal->random.RandomFloat();
        // The throw starts from the object's side axis, and x and y each get a random shift
        // between -4 and 4: a draw of 0.75 adds 2. The z part is not shifted, so an upright object
        // throws its debris level.
        vxVec3 dir(side.x + DEBRIS_SPREAD * (r1 - 0.5f), side.y + DEBRIS_SPREAD * (r2 - 0.5f), side.z);
        dir.Normalize();
        vxEntity* ent = nullptr;
        gameLocal->SpawnEntityFromDict(*def, &ent);
        if (!ent || !ent->IsOfClass(vxDebris::Type)) {
            // Deleting null does nothing, so this one branch serves both a failed spawn and an
            // entity of the wrong class. The cast below relies on it.
            delete ent;
            gameLocal->RaiseError("'projectile_debris' is not an vxDebris");
        }
        vxDebris* debris = static_cast<vxDebris*>(ent);
        debris->PlaceAt(this, physics->GetOrigin(), dir.ToMat3());
        debris->Launch();
        // The parm holds the game time 1.5 seconds ahead: at 5000 ms it is 6.5.
        debris->SetShaderParm(SHADERPARM_DEBRIS_TIME, static_cast<float>(gameLocal->time + DEBRIS_TIME_MS) * 0.001f);
    }
}

// Swaps the two companion groups: when broken, the broken_ent entities show and the fixed_ent ones
// hide, otherwise the reverse. Spawning and restoring both use the unbroken form.
void vxDamagable::SetBrokenEntities(bool broken) {
    static const char* const prefixes[] = {"broken_ent", "fixed_ent"};
    for (int p = 0; p < 2; p++) {
        const char* prefix = prefixes[p];
        const bool show = p == 0 ? broken : !broken;
        for (const vxKeyValue* kv = spawnArgs.MatchPrefix(prefix); kv; kv = spawnArgs.MatchPrefix(prefix, kv)) {
            vxEntity* ent = gameLocal->FindEntityByName(kv->GetValue().c_str());
            if (!ent) {
                gameLocal->PrintWarning("Couldn't find entity '%s' specified in '%s' key in entity '%s'",
                                        kv->GetValue().c_str(), kv->GetKey().c_str(), name.c_str());
                // A missing companion only costs a warning, and the remaining keys are still
                // handled.
                continue;
            }
            vxLight* companionLight = ent->IsOfClass(vxLight::Type) ? static_cast<vxLight*>(ent) : nullptr;
            if (show) {
                ent->Show();
                // Lights are switched along with being shown or hidden.
                if (companionLight) {
                    companionLight->TurnOn();
                }
            } else {
                ent->Hide();
                if (companionLight) {
                    companionLight->TurnOff();
                }
            }
        }
    }
}

void vxDamagable::DropItems() {
    const char* prefix = "def_dropItem";
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix(prefix); kv; kv = spawnArgs.MatchPrefix(prefix, kv)) {
        // "def_dropItem2" places its item by "dropItem2Offset".
        vxStr offsetKey = kv->GetKey().c_str() + 4;
        // The offset is added in world axes and does not turn with the object. Without the key it
        // is zero and the item appears at the centre of the bounds.
        offsetKey += "Offset";
        vxVec3 offset;
        spawnArgs.GetVector(offsetKey.c_str(), "0 0 0", offset);
        const vxVec3 point = physics->GetAbsBounds().GetCenter() + offset;
        vxItem::SpawnDroppedItem(kv->GetValue().c_str(), point, physics->GetAxis(), vxVec3(0.0f, 0.0f, 0.0f), 0, 0,
                                 false);
    }
}

// Undoes a break: health, count, model, companions, contents and visibility are set again from the
// spawn arguments or fixed values. nextTriggerTime is left alone, as the event was posted for that
// very time.
void vxDamagable::Event_RestoreDamagable() {
    health = spawnArgs.GetInt("health", "5");
    if (hasBrokenModel) {
        const char* model = spawnArgs.GetString("model");
        if (model[0]) {
            SetModel(model);
        }
    }
    SetBrokenEntities(false);
    SetContentsOfAll(CONTENTS_SOLID);
    entityFlags.takedamage = true;
    count = spawnArgs.GetInt("count", "1");
    // A cycling object starts over from here, so its next hit shows state 1.
    SetShaderParm(SHADERPARM_DAMAGE_STATE, 0.0f);
    Show();
}

// Stays unseen until activation shows it.
void vxExplodable::Spawn() { Hide(); }

// Deals its damage first, then starts the sound and the visible effect, and posts its own removal.
// Without a def_damage key the effect still plays but hurts nothing.
void vxExplodable::Event_Activate(vxEntity* activator) {
    if (const vxKeyValue* damage = spawnArgs.FindKey("def_damage")) {
        gameLocal->ApplyRadiusDamage(physics->GetOrigin(), activator, activator, this, this, damage->GetValue().c_str(),
                                     1.0f);
    }
    PlaySoundByKey("snd_explode", SND_CHANNEL_ANY, 0, false, nullptr);
    for (int i = SHADERPARM_RED; i <= SHADERPARM_ALPHA; i++) {
        renderEntity.shaderParms[i] = 1.0f;
    }
    renderEntity.shaderParms[SHADERPARM_DIVERSITY] = 0.0f;
    // Starts the effect's material clock at the activation, not at the spawn, which may lie far
    // back.
    renderEntity.shaderParms[SHADERPARM_TIMEOFFSET] = -static_cast<float>(gameLocal->time) * 0.001f;
    Show();
    PostEventAfterMs(&EV_ImmediateRemove, EXPLODABLE_REMOVE_MS);
    ActivateTargets(activator);
}
