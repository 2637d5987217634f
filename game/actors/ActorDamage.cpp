// The actor's damage zones, damage, pain, damage effects, footsteps and ragdoll, and its event
// table.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "collision/CollisionModel.h"
#include "core/math/Math.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/actors/AFAttachment.h"
#include "game/actors/Actor.h"
#include "game/entities/WorldSpawn.h"
#include "game/items/DamagingFx.h"
#include "game/items/Item.h"
#include "game/physics/Physics.h"
#include "game/script/ScriptThread.h"

// A blow enters through Damage, which filters it, scales it by its definition and by the zone of
// the joint hit, and passes it to Pain while health remains, or to Killed and possibly Gib when it
// does not. Zones and scales are per-joint lists that SetupDamageGroups fills from the spawn
// arguments; until it has run, damage stays unscaled by zone. Pain stores the name of an anim,
// which scripts fetch by event. The definitions and class table here tie script names to handlers,
// including those for anims. Damage effects and the ragdoll are started separately and keep their
// own state.
const vxEventDef AI_EnableEyeFocus("enableEyeFocus");
const vxEventDef AI_DisableEyeFocus("disableEyeFocus");
const vxEventDef AI_Footstep("footstep");
// Left and right foot share Event_Footstep with the plain event, so the side makes no difference
// to the sound.
const vxEventDef AI_LeftFoot("leftFoot");
const vxEventDef AI_RightFoot("rightFoot");
const vxEventDef AI_EnableWalkIK("EnableWalkIK");
const vxEventDef AI_DisableWalkIK("DisableWalkIK");
const vxEventDef AI_EnableLegIK("EnableLegIK", "d");
const vxEventDef AI_DisableLegIK("DisableLegIK", "d");
const vxEventDef AI_StopAnim("stopAnim", "dd");
// The letters describe the call: "ds" is the int and the string that Event_PlayAnim takes, and 'd'
// the int it hands back through ReturnInt. When a handler's parameters or its return call change,
// these letters have to change with them.
const vxEventDef AI_PlayAnim("playAnim", "ds", 'd');
const vxEventDef AI_PlayCycle("playCycle", "ds", 'd');
const vxEventDef AI_IdleAnim("idleAnim", "ds", 'd');
const vxEventDef AI_SetSyncedAnimWeight("setSyncedAnimWeight", "ddf");
const vxEventDef AI_SetBlendFrames("setBlendFrames", "dd");
const vxEventDef AI_GetBlendFrames("getBlendFrames", "d", 'd');
const vxEventDef AI_AnimState("animState", "dsd");
const vxEventDef AI_GetAnimState("getAnimState", "d", 's');
const vxEventDef AI_InAnimState("inAnimState", "ds", 'd');
const vxEventDef AI_FinishAction("finishAction", "s");
const vxEventDef AI_AnimDone("animDone", "dd", 'd');
const vxEventDef AI_OverrideAnim("overrideAnim", "d");
const vxEventDef AI_EnableAnim("enableAnim", "dd");
const vxEventDef AI_PreventPain("preventPain", "f");
const vxEventDef AI_DisablePain("disablePain");
const vxEventDef AI_EnablePain("enablePain");
const vxEventDef AI_GetPainAnim("getPainAnim", nullptr, 's');
const vxEventDef AI_SetAnimPrefix("setAnimPrefix", "s");
const vxEventDef AI_HasAnim("hasAnim", "ds", 'f');
const vxEventDef AI_CheckAnim("checkAnim", "ds");
const vxEventDef AI_ChooseAnim("chooseAnim", "ds", 's');
const vxEventDef AI_AnimLength("animLength", "ds", 'f');
const vxEventDef AI_AnimDistance("animDistance", "ds", 'f');
const vxEventDef AI_HasEnemies("hasEnemies", nullptr, 'd');
const vxEventDef AI_NextEnemy("nextEnemy", "E", 'e');
const vxEventDef AI_ClosestEnemyToPoint("closestEnemyToPoint", "v", 'e');
const vxEventDef AI_SetNextState("setNextState", "s");
const vxEventDef AI_SetState("setState", "s");
const vxEventDef AI_GetState("getState", nullptr, 's');
const vxEventDef AI_GetHead("getHead", nullptr, 'e');
const vxEventDef AI_IsOnScreen("isOnScreen", nullptr, 'd');
const vxEventDef AI_IsXlocked("isXlocked", nullptr, 'd');

namespace {

// The entity's "stopSound": the same event, answered by the actor for its head too.
const vxEventDef EV_ActorStopSound("stopSound", "dd");

}  // namespace

// Pairs the definitions above with their handlers. An event added above also needs its line here,
// or this class has no handler for it.
CLASS_DECLARATION(vxAFEntity_Gibbable, vxActor)
EVENT(AI_EnableEyeFocus, vxActor::Event_EnableEyeFocus)
EVENT(AI_DisableEyeFocus, vxActor::Event_DisableEyeFocus)
EVENT(AI_Footstep, vxActor::Event_Footstep)
EVENT(AI_LeftFoot, vxActor::Event_Footstep)
EVENT(AI_RightFoot, vxActor::Event_Footstep)
EVENT(AI_EnableWalkIK, vxActor::Event_EnableWalkIK)
EVENT(AI_DisableWalkIK, vxActor::Event_DisableWalkIK)
EVENT(AI_EnableLegIK, vxActor::Event_EnableLegIK)
EVENT(AI_DisableLegIK, vxActor::Event_DisableLegIK)
EVENT(AI_StopAnim, vxActor::Event_StopAnim)
EVENT(AI_PlayAnim, vxActor::Event_PlayAnim)
EVENT(AI_PlayCycle, vxActor::Event_PlayCycle)
EVENT(AI_IdleAnim, vxActor::Event_IdleAnim)
EVENT(AI_SetSyncedAnimWeight, vxActor::Event_SetSyncedAnimWeight)
EVENT(AI_SetBlendFrames, vxActor::Event_SetBlendFrames)
EVENT(AI_GetBlendFrames, vxActor::Event_GetBlendFrames)
EVENT(AI_AnimState, vxActor::Event_AnimState)
EVENT(AI_GetAnimState, vxActor::Event_GetAnimState)
EVENT(AI_InAnimState, vxActor::Event_InAnimState)
EVENT(AI_FinishAction, vxActor::Event_FinishAction)
EVENT(AI_AnimDone, vxActor::Event_AnimDone)
EVENT(AI_OverrideAnim, vxActor::Event_OverrideAnim)
EVENT(AI_EnableAnim, vxActor::Event_EnableAnim)
EVENT(AI_PreventPain, vxActor::Event_PreventPain)
EVENT(AI_DisablePain, vxActor::Event_DisablePain)
EVENT(AI_EnablePain, vxActor::Event_EnablePain)
EVENT(AI_GetPainAnim, vxActor::Event_GetPainAnim)
EVENT(AI_SetAnimPrefix, vxActor::Event_SetAnimPrefix)
EVENT(AI_HasAnim, vxActor::Event_HasAnim)
EVENT(AI_CheckAnim, vxActor::Event_CheckAnim)
EVENT(AI_ChooseAnim, vxActor::Event_ChooseAnim)
EVENT(AI_AnimLength, vxActor::Event_AnimLength)
EVENT(AI_AnimDistance, vxActor::Event_AnimDistance)
EVENT(AI_HasEnemies, vxActor::Event_HasEnemies)
EVENT(AI_NextEnemy, vxActor::Event_NextEnemy)
EVENT(AI_ClosestEnemyToPoint, vxActor::Event_ClosestEnemyToPoint)
EVENT(AI_SetNextState, vxActor::Event_SetNextState)
EVENT(AI_SetState, vxActor::Event_SetState)
EVENT(AI_GetState, vxActor::Event_GetState)
EVENT(AI_GetHead, vxActor::Event_GetHead)
EVENT(AI_IsOnScreen, vxActor::Event_IsOnScreen)
EVENT(AI_IsXlocked, vxActor::Event_IsXlocked)
EVENT(EV_ActorStopSound, vxActor::Event_StopSound)
END_CLASS

namespace {

const int SND_CHANNEL_VOICE = 1;
const int SND_CHANNEL_BODY = 3;
// Stands in when "gibHealth" is absent or 0. The comparison is strict, so a body at -20 stays
// whole and one at -21 can gib.
const int DEFAULT_GIB_HEALTH = -20;
// The floor applied before Killed runs: 100 health hit for 5000 would be -4900 and becomes -999. A
// "gibHealth" of -999 or lower is therefore out of reach unless Killed lowers the health further.
const int MIN_HEALTH = -999;
const int MAX_DAMAGE_FX_TYPE = 3;

// Indexed by the low four bits of the surface flags, so it must keep 16 entries in this order. The
// names become part of spawn argument keys such as "snd_footstep_metal"; renaming one silently
// disconnects the definitions that use it.
const char* const surfaceTypeNames[16] = {
    "none",    "metal",    "stone",      "flesh",      "wood",       "cardboard",  "liquid",     "glass",
    "plastic", "ricochet", "surftype10", "surftype11", "surftype12", "surftype13", "surftype14", "surftype15"};

// The game time that many ms after the given one; huge delays saturate instead of wrapping.
int TimeAfter(int time, int ms) {
    // The sum is formed in 64 bits so that it can be compared before narrowing: 1000 plus INT_MAX
    // comes out as INT_MAX and not as a negative time that would already have passed.
    const long long t = static_cast<long long>(time) + ms;
    return t > INT_MAX ? INT_MAX : (t < INT_MIN ? INT_MIN : static_cast<int>(t));
}

// The zone a "damage_zone " or "damage_scale " key names: the key without the prefix at either end.
vxStr ZoneOfKey(const vxStr& key, const char* prefix) {
    // "damage_zone head" gives "head". The prefix includes its trailing space, so the zone has no
    // leading blank that would spoil the later comparison with joint zones.
    vxStr zone = key;
    zone.StripLeadingString(prefix);
    zone.StripTrailingString(prefix);
    return zone;
}

// Only the homing cube missile, or a class derived from it, hurts a final boss; without that
// class nothing does.
bool HurtsFinalBoss(const vxEntity* inflictor) {
    const vxClassRecord* missile = vxClassRecord::FindByName("vxHomingCubeMissile");
    return inflictor && missile && inflictor->IsOfClass(*missile);
}

}  // namespace

// Damage zones

void vxActor::SetupDamageGroups() {
    // Gives each joint a zone name and a scale, both lists indexed by joint number. The zones must
    // be complete before the scales are read, because a scale finds its joints through their zone
    // name.
    const int numJoints = animator.NumJoints();
    damageGroups.SetNum(numJoints);
    for (int i = 0; i < numJoints; i++) {
        // Cleared explicitly so that a repeated call does not leave joints in zones they no longer
        // belong to.
        damageGroups[i] = "";
    }
    vxList<int> jointList;
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("damage_zone "); kv;
         kv = spawnArgs.MatchPrefix("damage_zone ", kv)) {
        const vxStr zone = ZoneOfKey(kv->GetKey(), "damage_zone ");
        jointList.Clear();
        animator.JointListFromNames(kv->GetValue().c_str(), jointList);
        for (int i = 0; i < jointList.Num(); i++) {
            if (jointList[i] >= 0 && jointList[i] < numJoints) {
                // A joint named by several zones ends up in the one whose key is visited last.
                damageGroups[jointList[i]] = zone;
            }
        }
    }

    damageScale.SetNum(numJoints);
    for (int i = 0; i < numJoints; i++) {
        damageScale[i] = 1.0f;
    }
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("damage_scale "); kv;
         kv = spawnArgs.MatchPrefix("damage_scale ", kv)) {
        // A scale that is not finite is the default 1, with the actor's warning.
        const float scale = spawnArgs.GetFloat(kv->GetKey().c_str(), "1");
        const vxStr zone = ZoneOfKey(kv->GetKey(), "damage_scale ");
        for (int i = 0; i < numJoints; i++) {
            // An exact match, upper and lower case included. A scale for a zone that no joint
            // belongs to has no effect.
            if (strcmp(damageGroups[i].c_str(), zone.c_str()) == 0) {
                damageScale[i] = scale;
            }
        }
    }
}

// The location is a joint number. Never gives null: a number out of range and a joint without a
// zone both yield "", which ChoosePainAnim relies on when it reads the first character. The
// pointer leads into the list and ends with the next SetupDamageGroups.
const char* vxActor::DamageGroupName(int location) const {
    return location >= 0 && location < damageGroups.Num() ? damageGroups[location].c_str() : "";
}

int vxActor::ApplyZoneDamageScale(int damage, int location) const {
    if (location < 0 || location >= damageScale.Num()) {
        return damage;
    }
    // Rounded up, so a small positive scale cannot turn a hit into nothing: 5 at 0.5 is 2.5 and
    // becomes 3, and 1 at 0.1 becomes 1. A scale of 0 does give 0.
    return vxMath::FloatToIntSat(std::ceil(static_cast<float>(damage) * damageScale[location]));
}

// Damage and pain

void vxActor::Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3& dir, const char* damageDefName,
                     float damageScale_, int location) {
    if (!entityFlags.takedamage) {
        return;
    }
    // The world stands in for a missing inflictor or attacker, so damage without a source still
    // has an entity to report. It also takes part in the team test below.
    if (!inflictor) {
        inflictor = gameLocal->world;
    }
    if (!attacker) {
        attacker = gameLocal->world;
    }
    if (finalBoss && !HurtsFinalBoss(inflictor)) {
        return;
    }
    const vxDict* damageDef = gameLocal->FindEntityDefDict(damageDefName, false);
    if (!damageDef) {
        gameLocal->RaiseError("Unknown damageDef '%s'", damageDefName);
    }
    // The team is read from the attacker's spawn arguments and is 0 when not given there. An
    // attacker without a team, the world included, therefore counts as a friend of a team 0 actor
    // when the definition ignores friends.
    const int attackerTeam = attacker ? attacker->spawnArgs.GetInt("team", "0") : 0;
    if (damageDef->GetInt("ignore_friends", "0") != 0 && team == attackerTeam) {
        return;
    }
    if (!gibbed) {
        // Despite its name this starts the effect. It runs before the amount is known, so a hit
        // that ends up doing no damage can still set one off.
        AllowsDamageFx(damageDef);
    }

    int damage = vxMath::FloatToIntSat(static_cast<float>(damageDef->GetInt("damage", "0")) * damageScale_);
    // Zones count while the actor is alive; a dead body takes the unscaled amount. Example: a
    // definition of 20 with a factor of 1.5 gives 30, and a zone scale of 2 makes that 60 on a
    // living actor and leaves 30 on a corpse.
    if (health > 0 && location >= 0 && location < damageScale.Num()) {
        damage = ApplyZoneDamageScale(damage, location);
    }
    // Told before the early return and before the health changes, so the attacker also hears of
    // hits that came to 0 and still sees the health from before the blow.
    if (attacker) {
        attacker->DamageFeedback(this, inflictor, damage);
    }
    if (damage <= 0) {
        // The blow must not leave a resting figure moving.
        if (af.IsLoaded()) {
            af.Rest();
            SetActivityFlags(THINK_PHYSICS);
        }
        return;
    }

    health -= damage;
    if (health > 0) {
        Pain(inflictor, attacker, damage, dir, location);
        return;
    }
    if (health < MIN_HEALTH) {
        health = MIN_HEALTH;
    }
    // Reached by each damaging blow that leaves health at 0 or below, so also by further hits on a
    // body. Killed has to cope with being called more than once.
    Killed(inflictor, attacker, damage, dir, location);
    // Killed may change the health, so the gib test reads it afterwards.
    int gibHealth = spawnArgs.GetInt("gibHealth", "0");
    if (gibHealth == 0) {
        gibHealth = DEFAULT_GIB_HEALTH;
    }
    // Both sides must agree: the actor's definition and the damage definition each need "gib" set,
    // besides health below the limit.
    if (health < gibHealth && spawnArgs.GetBool("gib", "0") && damageDef->GetBool("gib", "0")) {
        Gib(dir, damageDefName);
    }
}

// Returns true when a pain anim was chosen. Two gates follow each other: painDebounceTime holds
// back sound and anim alike, while allowPain, painTime and painThreshold hold back the anim alone.
bool vxActor::Pain(vxEntity*, vxEntity*, int damage, const vxVec3&, int location) {
    if (af.IsLoaded()) {
        af.Rest();
        SetActivityFlags(THINK_PHYSICS);
    }
    // The figure has already been put to rest above, so that happens on each blow, even within the
    // delay.
    if (gameLocal->time < painDebounceTime) {
        return false;
    }
    // Set before the second gate, so a blow that gets a sound but no anim still uses up the delay.
    painDebounceTime = TimeAfter(gameLocal->time, painDelay);

    // Damage has already subtracted the blow, so the sound reflects the health that is left: 76
    // gives the small one, 75 and 60 the medium one, 25 the huge one.
    const char* painSound = health > 75   ? "snd_pain_small"
                            : health > 50 ? "snd_pain_medium"
                            : health > 25 ? "snd_pain_large"
                                          : "snd_pain_huge";
    PlaySoundByKey(painSound, SND_CHANNEL_VOICE, 0, false, nullptr);

    // A threshold of 0 means none. With a threshold of 10, a hit of 9 is ignored and a hit of 10
    // counts.
    if (!allowPain || gameLocal->time < painTime || (painThreshold != 0 && damage < painThreshold)) {
        return false;
    }
    ChoosePainAnim(DamageGroupName(location));
    if (g_debugDamage.GetBool()) {
        gameLocal->Print("Damage: joint: '%s', zone '%s', anim '%s'\n", animator.GetJointName(location),
                         DamageGroupName(location), painAnim.c_str());
    }
    return true;
}

void vxActor::ChoosePainAnim(const char* zone) {
    // The empty name marks "nothing found yet" for the steps below; without clearing it, the
    // choice from the previous blow would stop the search.
    painAnim = "";
    // The legs have no pain anims of their own.
    const bool zoned = zone[0] && strcmp(zone, "legs") != 0;
    char name[256];
    // From the most specific name to the most general. With the prefix "rifle" and the zone "head"
    // the order is "rifle_pain_head", "pain_head", "rifle_pain", "pain". Without a prefix it is
    // "pain_head", "pain", and for the legs with a prefix "rifle_pain", "pain".
    if (animPrefix.Length()) {
        if (zoned) {
            snprintf(name, sizeof(name), "%s_pain_%s", animPrefix.c_str(), zone);
            if (!TryPainAnim(name)) {
                snprintf(name, sizeof(name), "pain_%s", zone);
                TryPainAnim(name);
            }
        }
        if (!painAnim.Length()) {
            snprintf(name, sizeof(name), "%s_pain", animPrefix.c_str());
            TryPainAnim(name);
        }
    } else if (zoned) {
        snprintf(name, sizeof(name), "pain_%s", zone);
        TryPainAnim(name);
    }
    if (!painAnim.Length()) {
        // The last resort is not looked up in the animator, so the name is set even if the model
        // has no such anim.
        painAnim = "pain";
    }
}

// Stores the name only if the body's animator has it, so a failed try leaves painAnim as it was
// and the next name can be tried.
bool vxActor::TryPainAnim(const char* name) {
    if (!animator.HasAnim(name)) {
        return false;
    }
    painAnim = name;
    return true;
}

// Damage effects

void vxActor::AllowsDamageFx(const vxDict* damageDef) {
    // Actors take part only when their spawn arguments set "allowDmgfxs". The type is 0 when the
    // definition names none, which the range test below drops quietly instead of letting
    // StartDamageFx warn.
    if (!damageDef || spawnArgs.GetInt("allowDmgfxs", "0") == 0) {
        return;
    }
    const int type = damageDef->GetInt("dmgFxType", "0");
    if (type >= 1 && type <= MAX_DAMAGE_FX_TYPE) {
        StartDamageFx(type);
    }
}

// Keeps at most one running effect per type: a second hit of the same type restarts the existing
// effect instead of stacking another on the actor.
void vxActor::StartDamageFx(int type) {
    if (type < 1 || type > MAX_DAMAGE_FX_TYPE) {
        gameLocal->PrintWarning("StartDamageFx: invalid dmgFxType");
        return;
    }
    // Entries whose entity has gone are removed first, because the next loop uses each entity
    // without a null test. Walking backwards keeps the remaining indexes right while entries are
    // taken out.
    for (int i = damageFxEntities.Num() - 1; i >= 0; i--) {
        if (!damageFxEntities[i].GetEntity()) {
            damageFxEntities.RemoveIndex(i);
        }
    }
    for (int i = damageFxEntities.Num() - 1; i >= 0; i--) {
        vxDamagingFx* fx = damageFxEntities[i].GetEntity();
        if (fx->GetDamageFxType() == type) {
            fx->Restart();
            return;
        }
    }
    vxDamagingFx* fx = vxDamagingFx::StartDamagingFx(type, this);
    // If no effect could be started, nothing is stored, so the next hit of that type tries again.
    if (fx) {
        vxEntityPtr<vxDamagingFx> ptr;
        ptr = fx;
        damageFxEntities.Append(ptr);
    }
}

void vxActor::StopDamageFx() {
    // The entries stay in the list after the fade is requested; StartDamageFx removes them once
    // their entities are gone.
    for (int i = damageFxEntities.Num() - 1; i >= 0; i--) {
        vxDamagingFx* fx = damageFxEntities[i].GetEntity();
        if (fx) {
            fx->FadeOut();
        }
    }
}

// Footsteps

void vxActor::PlayFootStepSound() {
    if (!physics || !physics->HasGroundContacts() || physics->GetNumContacts() < 1) {
        return;
    }
    // The first contact decides the sound, even when the actor stands on several surfaces.
    const vxMaterial* material = physics->GetContact(0).material;
    const char* sound = "";
    if (material && collisionMaterials) {
        char key[64];
        snprintf(key, sizeof(key), "snd_footstep_%s",
                 surfaceTypeNames[collisionMaterials->GetSurfaceFlags(material) & 15]);
        sound = spawnArgs.GetString(key, "");
    }
    // Used when there is no material or no sound for that surface. If the plain key is empty too,
    // the step stays silent.
    if (!sound[0]) {
        sound = spawnArgs.GetString("snd_footstep", "");
    }
    if (!sound[0] || !declManager) {
        return;
    }
    StartSoundShader(declManager->FindSoundShader(sound), SND_CHANNEL_BODY, 0, false, nullptr);
}

// Ragdoll and gibs

bool vxActor::LoadAF() {
    const vxKeyValue* kv = spawnArgs.FindKey("ragdoll");
    if (!kv || !kv->GetValue().Length()) {
        return false;
    }
    const vxStr fileName = kv->GetValue();
    // The figure is given the animator before Load, which is when it is set up for this actor.
    // False means no "ragdoll" argument or a failed load.
    af.SetAnimator(GetAnimator());
    return af.Load(this, fileName.c_str());
}

bool vxActor::StartRagdoll() {
    if (!af.IsLoaded()) {
        return false;
    }
    // A second call reports success without repeating the rest, so the friction and time settings
    // are not restarted and items are dropped once.
    if (af.IsActive()) {
        return true;
    }
    // The clip of the current physics goes off before the figure starts, so the two do not occupy
    // the same space as solid bodies.
    if (physics) {
        physics->DisableClip();
    }
    af.StartFromCurrentPose(spawnArgs.GetInt("velocityTime", "0"));

    // The fall starts in slow motion and the joints and contacts grip less for a while.
    const float now = gameLocal->time * 0.001f;
    vxPhysics_AF* afPhysics = af.GetPhysics();
    // All of these are seconds of game time. With the defaults and a start at 10.0 the time ramp
    // runs from 8.4 to 10.8, so the fall begins part of the way through it; the joint friction
    // dent runs from 10.2 to 11.2 and the contact friction dent from 11.0 to 12.0.
    afPhysics->SetTimeScaleRamp(now + spawnArgs.GetFloat("ragdoll_slomoStart", "-1.6"),
                                now + spawnArgs.GetFloat("ragdoll_slomoEnd", "0.8"));
    afPhysics->SetJointFrictionDent(spawnArgs.GetFloat("ragdoll_jointFrictionDent", "0.1"),
                                    now + spawnArgs.GetFloat("ragdoll_jointFrictionStart", "0.2"),
                                    now + spawnArgs.GetFloat("ragdoll_jointFrictionEnd", "1.2"));
    afPhysics->SetContactFrictionDent(spawnArgs.GetFloat("ragdoll_contactFrictionDent", "0.1"),
                                      now + spawnArgs.GetFloat("ragdoll_contactFrictionStart", "1.0"),
                                      now + spawnArgs.GetFloat("ragdoll_contactFrictionEnd", "2.0"));

    vxItem::DropItemsByPrefix(this, "death", nullptr);
    DropArticulatedFigures(this, "death", nullptr);
    RemoveAttachments();
    return true;
}

void vxActor::SpawnGibs(const vxVec3& dir, const char* damageDefName) {
    vxAFEntity_Gibbable::SpawnGibs(dir, damageDefName);
    RemoveAttachments();
}

void vxActor::Gib(const vxVec3& dir, const char* damageDefName) {
    // The gibbed test must come before the base call, so that a body comes apart once. In
    // multiplayer actors do not gib here at all.
    if (gameLocal->isMultiplayer || gibbed) {
        return;
    }
    vxAFEntity_Gibbable::Gib(dir, damageDefName);
    // The head is an entity of its own, so whatever the base class does to the body does not cover
    // it.
    if (head.GetEntity()) {
        head.GetEntity()->Hide();
    }
    StopSound(SND_CHANNEL_VOICE, false);
    StopDamageFx();
}

// Events

void vxActor::Event_Footstep() { PlayFootStepSound(); }

void vxActor::Event_EnableWalkIK() { walkIK.EnableAll(); }

void vxActor::Event_DisableWalkIK() { walkIK.DisableAll(); }

// The leg shift warns of a number outside the legs and leaves the set as it is.
void vxActor::Event_EnableLegIK(int num) { walkIK.EnableLeg(num); }

void vxActor::Event_DisableLegIK(int num) { walkIK.DisableLeg(num); }

void vxActor::Event_PreventPain(float duration) {
    // Seconds become milliseconds: 2.5 at time 10000 blocks pain anims until 12500. The new end
    // replaces the old one, so a short call can cut a longer block short. Pain sounds are not
    // affected.
    painTime = TimeAfter(gameLocal->time, vxMath::FloatToIntSat(duration * 1000.0f));
}

// Holds until Event_EnablePain or until SetAnimState gives the torso or the legs a state.
void vxActor::Event_DisablePain() { allowPain = false; }

void vxActor::Event_EnablePain() { allowPain = true; }

// Answers "pain" when no blow has chosen an anim yet, so the script has a name to play in that
// case too.
void vxActor::Event_GetPainAnim() { vxThread::ReturnString(painAnim.Length() ? painAnim.c_str() : "pain"); }

void vxActor::Event_GetHead() { vxThread::ReturnEntity(head.GetEntity()); }

void vxActor::Event_IsOnScreen() { vxThread::ReturnInt(onScreen ? 1 : 0); }

void vxActor::Event_IsXlocked() { vxThread::ReturnInt(xLocked ? 1 : 0); }

void vxActor::Event_StopSound(int channel, int netSync) {
    // The voice may be playing on the head entity, so it is stopped there as well as on the actor
    // itself; other channels are stopped on the actor alone.
    if (channel == SND_CHANNEL_VOICE && head.GetEntity()) {
        head.GetEntity()->StopSound(channel, netSync != 0);
    }
    StopSound(channel, netSync != 0);
}
