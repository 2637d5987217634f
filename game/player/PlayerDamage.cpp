// What a hit costs the player, its feedback, the death with its respawn windows, suicide, the
// multiplayer death skin and the single-player heart rate.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/math/Math.h"
#include "framework/decls/DeclEntityDef.h"
#include "framework/decls/DeclManager.h"
#include "game/SysCvar.h"
#include "game/entities/WorldSpawn.h"
#include "game/gamesys/GameTime.h"
#include "game/mp/MultiplayerGame.h"
#include "game/player/Player.h"
#include "renderer/RenderWorld.h"
#include "sound/SoundWorld.h"

namespace {

// Carries a hit from its definition to the player's health and on to respawning. Damage checks
// whether the hit counts, lets ComputeDamage split it between health and armour, applies push and
// feedback, and hands the rest to ApplyHealthDamage, which ends in Pain or Killed. Killed sets
// aiDead, the respawn window and the falling heart rate, which UpdateRespawn and UpdateHeartRate
// then follow frame by frame. Numbers in damage definitions are read through the Def helpers,
// which replace unusable text with the default.
const int SOUND_CHANNEL_VOICE = 1;
const int SOUND_CHANNEL_BODY2 = 4;
const int SOUND_CHANNEL_BODY3 = 5;
const int SOUND_CHANNEL_ITEM = 7;
const int SOUND_CHANNEL_HEART = 8;
// Lowest health a player can have; it leaves room for further hits on the corpse without overflow.
const int HEALTH_FLOOR = -999;
const int CONTENTS_PLAYER_CORPSE = 0x400;
const int CONTENTS_PLAYER_MONSTERCLIP = 0x10;

// The definition's dictionary, the "_mp" variant first in multiplayer, and its declaration
// index (-1 when the declarations do not hold it).
const vxDict* FindDamageDef(const char* name, int& index) {
    index = -1;
    if (!name) {
        return nullptr;
    }
    char mpName[1024];
    vxStr::snPrintf(mpName, sizeof(mpName), "%s_mp", name);
    // Falls back to the plain name when there is no "_mp" variant, so a definition needs one only
    // where multiplayer differs.
    const char* found = gameLocal->isMultiplayer && gameLocal->FindEntityDefDict(mpName, false) ? mpName : name;
    const vxDict* dict = gameLocal->FindEntityDefDict(found, false);
    if (dict && declManager && declManager->GetNumDeclTypes() > DECL_ENTITYDEF) {
        if (const vxDecl* decl = declManager->FindType(DECL_ENTITYDEF, found, false)) {
            index = decl->Index();
        }
    }
    return dict;
}

// A definition value that is not a number takes the default, as a missing one does.
const char* NumberText(const vxDict& dict, const char* key, const char* defaultText) {
    // Accepts a finite number with blanks or tabs after it. "20 " passes, while "20x", "abc", an
    // empty text and "1e999", which overflows to infinity, all give the default. Callers parse the
    // result without another check, so defaultText must itself be a number.
    const char* text = dict.GetString(key, defaultText);
    char* end = nullptr;
    const double value = strtod(text, &end);
    if (end == text || !std::isfinite(value)) {
        return defaultText;
    }
    while (*end == ' ' || *end == '\t') {
        end++;
    }
    return *end ? defaultText : text;
}
int DefInt(const vxDict& dict, const char* key, const char* defaultText) {
    const double value = strtod(NumberText(dict, key, defaultText), nullptr);
    // Clamped before the cast, because converting a double outside int's range is undefined. "3e9"
    // gives 2147483647, and "19.9" is cut to 19.
    return value >= 2147483647.0 ? 2147483647 : (value <= -2147483648.0 ? -2147483647 - 1 : static_cast<int>(value));
}
float DefFloat(const vxDict& dict, const char* key, const char* defaultText) {
    return static_cast<float>(strtod(NumberText(dict, key, defaultText), nullptr));
}
bool DefBool(const vxDict& dict, const char* key, const char* defaultText) {
    // Goes through the integer, so "0.5" is false, and a word such as "true" is no number and
    // takes the default.
    return DefInt(dict, key, defaultText) != 0;
}

// Linear between start and end, and held at either end outside that span. From 100 to 60 over
// 10000 ms, the value after 2500 ms is 90. The result is kept for repeated calls with the same
// time.
float Interpolated(vxPlayerInterpolate& interp, float time) {
    if (time == interp.currentTime) {
        return interp.currentValue;
    }
    interp.currentTime = time;
    if (time <= interp.startTime) {
        interp.currentValue = interp.startValue;
    } else if (time >= interp.startTime + interp.duration) {
        // Together with the test above this catches a duration of 0, so the division below never
        // sees it.
        interp.currentValue = interp.endValue;
    } else {
        interp.currentValue =
            interp.startValue + (interp.endValue - interp.startValue) * (time - interp.startTime) / interp.duration;
    }
    return interp.currentValue;
}

// Script variables may be unlinked: a null pointer reads as false, and writing to it does nothing.
bool ScriptFlag(const int* var) { return var && *var; }
void SetScriptFlag(int* var, bool value) {
    if (var) {
        *var = value ? 1 : 0;
    }
}

bool IsMonster(const vxEntity* ent) {
    // Looked up by name on the first call and kept. If the class is not found, no entity counts as
    // a monster.
    static const vxClassRecord* monster = vxClassRecord::FindByName("vxAI");
    return ent && monster && ent->IsOfClass(*monster);
}

vxVec3 Normalized(const vxVec3& v) {
    vxVec3 n = v;
    n.Normalize();
    return n;
}

}  // namespace

// Works out the cost without changing health or armour; the caller takes both off. The order
// matters, as each step works on the rounded result of the one before. A hit of 20 on skill 2
// becomes 34; with a protection of 0.3, armour saves 11 (10.2 rounded up) and health loses 23.
void vxPlayer::ComputeDamage(vxEntity* inflictor, vxEntity* attacker, const vxDict& damageDef, float damageScale,
                             int location, int& healthDamage, int& armorSave) {
    int damage = DefInt(damageDef, "damage", "20");
    damage = ApplyZoneDamageScale(damage, location);
    vxPlayer* attackingPlayer =
        attacker && attacker->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(attacker) : nullptr;

    // Skill changes hits in single player only, and not those inflicted by the world itself.
    if (!gameLocal->isMultiplayer && inflictor != static_cast<vxEntity*>(gameLocal->world)) {
        switch (g_skill.GetInteger()) {
            case 0:
                damage = vxMath::FloatToIntSat(damage * 0.8f);
                // On the easiest skill a hit of 1 would shrink to 0.8 and vanish, so it is kept at
                // 1. Later steps can still bring it to zero.
                if (damage < 1) {
                    damage = 1;
                }
                break;
            case 2: damage = vxMath::FloatToIntSat(damage * 1.7f); break;
            case 3: damage = vxMath::FloatToIntSat(damage * 3.5f); break;
            default: break;
        }
    }
    damage = vxMath::FloatToIntSat(damage * damageScale);
    if (attacker == this) {
        damage = vxMath::FloatToIntSat(damage *
                                       DefFloat(damageDef, "selfDamageScale", gameLocal->isMultiplayer ? "0.5" : "1"));
    }
    // "noGod" lets a definition get through god mode, but not through the two spawn arguments
    // checked next.
    if (!DefBool(damageDef, "noGod", "0") && godMode) {
        damage = 0;
    }
    waitForDamage = spawnArgs.GetInt("waitfordamage", "0");
    if (waitForDamage > 0) {
        damage = 0;
    }
    noDamage = spawnArgs.GetBool("nodamage", "0");
    if (noDamage) {
        damage = 0;
    }
    if (attacker) {
        // Passes damage by reference, so the attacker may change it. A player with frenzy raises
        // it by 1.7 in DamageFeedback, and armour then works on the raised value.
        attacker->DamageFeedback(this, inflictor, damage);
    }

    armorSave = 0;
    if (!DefBool(damageDef, "noArmor", "0") && damage != 0) {
        const float protection =
            gameLocal->isMultiplayer ? g_armorProtectionMP.GetFloat() : g_armorProtection.GetFloat();
        armorSave = vxMath::FloatToIntSat(std::ceil(damage * protection));
        // Armour below zero (a hostile definition's INT_MIN) saves nothing.
        if (armorSave > inventory.armor) {
            armorSave = inventory.armor > 0 ? inventory.armor : 0;
        }
        // Armour never takes a hit below one point.
        if (armorSave >= damage) {
            // A hit of 1 shows the edge: its share rounds up to 1, which would absorb everything,
            // so armour saves 0 and health still loses 1.
            armorSave = damage - 1;
            damage = 1;
        } else {
            damage -= armorSave;
        }
    }

    // Without team damage, hits from a teammate cost no health, but the player's own hits still
    // do. "noTeam" in the definition lifts the protection.
    if (gameLocal->gameType == GAME_TDM && !gameLocal->serverInfo.GetBool("si_teamDamage", "0") &&
        !DefBool(damageDef, "noTeam", "0") && attackingPlayer && attackingPlayer != this &&
        attackingPlayer->team == team) {
        damage = 0;
    }
    healthDamage = damage;
}

// A call can do without its inflictor or attacker, but not without a known definition. Push, view
// kick and sounds follow even when the health damage comes out as 0, as with god mode.
void vxPlayer::Damage(vxEntity* inflictor, vxEntity* attacker, const vxVec3& dir, const char* damageDefName,
                      float damageScale, int location) {
    if (gameLocal->isClient || !entityFlags.takedamage || noClip || spectating || gameLocal->inCinematic) {
        return;
    }
    if (!inflictor) {
        // The world stands in for a missing source, so later steps can use both pointers, and the
        // skill check recognises it as the inflictor.
        inflictor = static_cast<vxEntity*>(gameLocal->world);
    }
    if (!attacker) {
        attacker = static_cast<vxEntity*>(gameLocal->world);
    }
    // Monsters cannot hurt a player who has frenzy or is under an influence. The return comes
    // before push and feedback, so the hit leaves no trace at all.
    if (IsMonster(attacker) && (PowerUpActive(POWERUP_FRENZY) || influenceLevel != 0)) {
        return;
    }
    int defIndex;
    const vxDict* damageDef = FindDamageDef(damageDefName, defIndex);
    if (!damageDef) {
        gameLocal->PrintWarning("Unknown damageDef '%s'", damageDefName ? damageDefName : "");
        return;
    }
    if (DefBool(*damageDef, "ignore_player", "0")) {
        return;
    }
    if (DefBool(*damageDef, "ignore_friends", "0") && attacker && attacker->spawnArgs.GetInt("team", "0") == Team()) {
        return;
    }
    const float scale = DefFloat(*damageDef, "playerDamageScale", "1");
    AllowsDamageFx(damageDef);

    int damage;
    int armorSave;
    ComputeDamage(inflictor, attacker, *damageDef, scale * damageScale, location, damage, armorSave);

    const int knockback = DefInt(*damageDef, "knockback", "20");
    if (knockback != 0 && !entityFlags.noknockback) {
        // Own hits push only if the definition sets "attackerPushScale"; the default of 0 cancels
        // the push.
        const float push = attacker == this ? DefFloat(*damageDef, "attackerPushScale", "0") : 1.0f;
        // With g_knockback at 1000, a knockback of 20 adds 1000 * 20 / 200 = 100 units per second
        // along the hit.
        const vxVec3 kick = Normalized(dir) * (g_knockback.GetFloat() * knockback * push / 200.0f);
        physics.SetLinearVelocity(physics.GetLinearVelocity() + kick);
        int knockbackTime = knockback * 2;
        // Keeps the time between 50 and 200 ms: a knockback of 20 gives 40 and is raised to 50, 60
        // gives 120, and 150 gives 300 and is cut to 200.
        knockbackTime = knockbackTime < 50 ? 50 : (knockbackTime > 200 ? 200 : knockbackTime);
        physics.SetKnockBack(knockbackTime);
    }

    if (armorSave != 0) {
        inventory.armor -= armorSave;
        // The time is renewed by each armour hit, not just by those that sound. Hits 100 ms apart
        // therefore play the sound once, until a pause of more than 200 ms.
        if (gameLocal->time > lastArmorPulseTime + 200) {
            PlaySoundByKey("snd_hitArmor", SOUND_CHANNEL_ITEM, 0, false, nullptr);
        }
        lastArmorPulseTime = gameLocal->time;
    }
    if (DefBool(*damageDef, "burn", "0")) {
        PlaySoundByKey("snd_burn", SOUND_CHANNEL_BODY3, 0, false, nullptr);
    } else if (DefBool(*damageDef, "no_air", "0") && armorSave == 0 && health > 0) {
        PlaySoundByKey("snd_airGasp", SOUND_CHANNEL_ITEM, 0, false, nullptr);
    }
    if (g_debugDamage.GetInteger() != 0) {
        gameLocal->Print("client:%i health:%i damage:%i armor:%i\n", entityNumber, health, damage, armorSave);
    }

    const vxVec3 damageFrom = Normalized(dir);
    const vxMat3& axis = ViewAxis();
    // Each component is the dot product with one view axis, which turns the world direction into
    // the player's view space for the view kick.
    const vxVec3 localDamage(axis[0] * damageFrom, axis[1] * damageFrom, axis[2] * damageFrom);
    waitForDamage = spawnArgs.GetInt("waitfordamage", "0");
    noDamage = spawnArgs.GetBool("nodamage", "0");
    // A positive "waitfordamage" holds back the view kick, unless "nodamage" is set as well.
    if (health > 0 && (waitForDamage <= 0 || noDamage)) {
        screenView.DamageImpulse(localDamage, damageDef);
    }

    if (damage > 0) {
        ApplyHealthDamage(inflictor, attacker, damage, dir, location, *damageDef);
    } else if (af.IsLoaded()) {
        // The blow must not leave a resting figure moving.
        af.Rest();
        SetActivityFlags(THINK_PHYSICS);
    }
    // Stored after the health step, so Pain and Killed still find the previous hit in these fields
    // and get the current one through their arguments.
    lastDamageDef = defIndex;
    lastDamageDir = damageFrom;
    lastDamageLocation = location;
}

void vxPlayer::ApplyHealthDamage(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location,
                                 const vxDict& damageDef) {
    if (!gameLocal->isMultiplayer) {
        float scale = g_damageScale.GetFloat();
        // Dynamic protection: hits spaced apart lower the scale step by step on easy skills.
        if (g_useDynamicProtection.GetBool() && g_skill.GetInteger() < 2 && gameLocal->time > lastDamageTime + 500 &&
            scale > 0.25f) {
            // The lowered scale is written back to the cvar and already applies to this hit: from
            // 1.0 the first spaced hit counts at 0.95. It stops falling once it is no longer above
            // 0.25.
            scale -= 0.05f;
            g_damageScale.SetFloat(scale);
        }
        // A scale of zero or less leaves the damage unscaled. With a positive scale a hit costs at
        // least one point.
        if (scale > 0.0f) {
            damage = vxMath::FloatToIntSat(damage * scale);
            if (damage < 1) {
                damage = 1;
            }
        }
    }
    const int oldHealth = health;
    // Health stays above the floor, so a huge hit cannot wrap it.
    health = damage > health - HEALTH_FLOOR ? HEALTH_FLOOR : health - damage;
    if (oldHealth > 0) {
        // A fatal hit counts only the health that was left: 100 points against 30 health add 30.
        // Hits on a corpse add nothing.
        statDamageTaken += health <= 0 ? oldHealth : damage;
    }
    if (health <= 0) {
        if (health < HEALTH_FLOOR) {
            health = HEALTH_FLOOR;
        }
        // Must be set before Killed, which passes it on to the multiplayer game.
        telefragged = DefBool(damageDef, "telefrag", "0");
        lastDamageTime = gameLocal->time;
        Killed(inflictor, attacker, damage, dir, location);
    } else {
        blinkTime = 0;
        SetScriptFlag(aiPain, Pain(inflictor, attacker, damage, dir, location));
        if (!g_testDeath.GetBool()) {
            lastDamageTime = gameLocal->time;
        }
    }
    RunScriptState("BlinkOn");
}

// Runs on the attacker, called from the victim's ComputeDamage, and may change the damage through
// the reference.
void vxPlayer::DamageFeedback(vxEntity* victim, vxEntity*, int& damage) {
    const float mod = PowerUpActive(POWERUP_FRENZY) ? 1.7f : 1.0f;
    if (gameLocal->isMultiplayer && !gameLocal->isClient) {
        if (PowerUpActive(POWERUP_MEGAHEALTH)) {
            // A spent pool is refilled with up to 100 points, but no more than the health missing:
            // at 60 of 100 health the pool becomes 40. Without the power-up the pool is emptied.
            if (healthPool <= 0.0f && !ScriptFlag(aiDead) && health > 0) {
                const float room = static_cast<float>(inventory.maxHealth - health);
                const float pool = healthPool + 100.0f;
                healthPool = pool < room ? pool : room;
                nextHealthPulseTime = gameLocal->time;
            }
        } else {
            healthPool = 0.0f;
        }
    }
    damage = vxMath::FloatToIntSat(damage * mod);
    if (damage != 0 && victim != this && victim && victim->IsOfClass(vxActor::Type)) {
        SetLastHitTime(gameLocal->time);
    }
}

void vxPlayer::Killed(vxEntity* inflictor, vxEntity* attacker, int, const vxVec3& dir, int) {
    // Damage checks this flag, so later hits no longer push the body.
    entityFlags.noknockback = true;
    if (health < HEALTH_FLOOR) {
        health = HEALTH_FLOOR;
    }
    // The corpse keeps taking damage, so this can run again. Everything below must happen once per
    // death; a repeat only raises the pain flag.
    if (ScriptFlag(aiDead)) {
        SetScriptFlag(aiPain, true);
        return;
    }
    const float now = static_cast<float>(gameLocal->time);
    heartRateInterp.Init(0.0f, 0.0f, 0.0f, 70.0f);
    // Lets the heart rate fall from its present value to 0 over ten seconds: from 120 it is at 60
    // after five. UpdateHeartRate starts no new ramp while aiDead is set.
    heartRateInterp.Init(now, 10000.0f, static_cast<float>(heartRate), 0.0f);

    const bool testDeath = g_testDeath.GetBool();
    // Only the death that uses up the last life fades the screen to black.
    if (!testDeath && numLives == 0) {
        screenView.Fade(vxVec4(0.0f, 0.0f, 0.0f, 1.0f), 12000);
    }
    SetScriptFlag(aiDead, true);
    SetAnimState(ANIMCHANNEL_LEGS, "Legs_Death", 4);
    SetAnimState(ANIMCHANNEL_TORSO, "Torso_Death", 4);
    SetPendingAction("");
    animator.ClearJointMods();

    // The respawn window runs from minRespawnTime, when the attack button begins to count, to
    // maxRespawnTime, when respawning is forced. With a ragdoll it opens after half a second,
    // otherwise after "respawn_delay" seconds, and lasts ten seconds either way.
    if (StartRagdoll()) {
        pm_modelView.SetInteger(0);
        minRespawnTime = gameLocal->time + 500;
        maxRespawnTime = gameLocal->time + 10500;
    } else {
        minRespawnTime = vxGameTime::TimeAfter(gameLocal->time, spawnArgs.GetFloat("respawn_delay", "0"));
        maxRespawnTime = vxGameTime::TimeAfterMs(minRespawnTime, 10000);
    }
    physics.SetMovementType(PMTYPE_DEAD);
    PlaySoundByKey("snd_death", SOUND_CHANNEL_VOICE, 0, false, nullptr);
    StopSound(SOUND_CHANNEL_BODY2, false);
    entityFlags.takedamage = true;  // the corpse can still be hit

    if (vxWeapon* ent = weapon.GetEntity()) {
        ent->OwnerDied();
    }
    if (!testDeath) {
        FaceKiller(inflictor, attacker);
    }
    if (gameLocal->isMultiplayer || testDeath) {
        vxPlayer* killer = attacker && attacker->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(attacker) : nullptr;
        // Only a player can gib: either the hit took health below -20, or the killer has frenzy.
        if (killer && (health < -20 || killer->PowerUpActive(POWERUP_FRENZY))) {
            gibDeath = true;
            gibsDirection = dir;
            gibsLaunched = false;
        }
        gameLocal->mpGame.PlayerDeath(this, killer, telefragged);
    } else {
        physics.SetContents(CONTENTS_PLAYER_CORPSE | CONTENTS_PLAYER_MONSTERCLIP);
    }

    // Comes after the gib check, because the killer may be this very player, whose frenzy has to
    // be still active there.
    for (int i = 0; i < MAX_POWERUPS; i++) {
        if (PowerUpActive(i)) {
            ClearPowerUp(i);
        }
    }
    inventory.ClearPowerUps();
    RefreshVisuals();
    chatting = 0;
}

// Turns the dead player's view to the attacker, or to the inflictor if the attacker is the player
// himself or missing. With neither, or with a target straight above or below, the yaw stays. Pitch
// and roll are levelled in every case.
void vxPlayer::FaceKiller(vxEntity* inflictor, vxEntity* attacker) {
    vxEntity* target = attacker && attacker != this ? attacker : nullptr;
    if (!target && inflictor && inflictor != this) {
        target = inflictor;
    }
    vxAngles face = viewAngles;
    if (target && target->PhysicsObject() && PhysicsObject()) {
        const vxVec3 toTarget = target->PhysicsObject()->GetOrigin() - PhysicsObject()->GetOrigin();
        if (toTarget.x != 0.0f || toTarget.y != 0.0f) {
            face.yaw = toTarget.ToYaw();
        }
    }
    face.pitch = 0.0f;
    face.roll = 0.0f;
    vxAngles offset;
    for (int i = 0; i < 3; i++) {
        // The view is rebuilt from the command angles plus this offset, so the offset must cancel
        // whatever the command holds now.
        offset[i] = face[i] - userCmd.angles[i] * (360.0f / 65536.0f);
    }
    SetViewAnglesOffset(offset);
    viewAngles = face;
}

// For a spectator this only ends spectating. Moving to spectator returns before the suicide hit,
// so that path does no damage.
void vxPlayer::KillSelf(bool delayRespawn, bool toSpectator) {
    if (spectating) {
        SetSpectating(false);
        return;
    }
    if (health > 0) {
        // God mode would otherwise reduce the suicide damage to zero, unless the definition has
        // "noGod".
        godMode = false;
    }
    if (toSpectator) {
        Spectate(true);
        // A player not yet placed has no position to keep.
        if (PhysicsObject() && PhysicsObject()->GetClipModel()) {
            vxVec3 origin = PhysicsObject()->GetOrigin();
            origin.z += 25.0f + EyeHeight();
            PlaceAtSpawnPoint(origin, viewAngles);
        }
        forceRespawn = true;
        return;
    }
    Damage(this, this, vxVec3(0.0f, 0.0f, 0.0f), "damage_suicide", 1.0f, -1);
    if (delayRespawn) {
        forceRespawn = false;
        // Whole seconds, as a suicide's delay always was.
        const float delay = std::trunc(spawnArgs.GetFloat("respawn_delay", "0"));
        // Follows the Damage call because Killed sets the same two times; done earlier, this delay
        // would be overwritten. A "respawn_delay" of 2.7 counts as 2 seconds.
        minRespawnTime = vxGameTime::TimeAfter(gameLocal->time, delay);
        maxRespawnTime = vxGameTime::TimeAfterMs(minRespawnTime, 10000);
    }
}

void vxPlayer::UpdateDeathSkin(bool stateHitch) {
    if (!gameLocal->isMultiplayer && !g_testDeath.GetBool()) {
        return;
    }
    if (health > 0) {
        renderEntity.noShadow = false;
        renderEntity.shaderParms[SHADERPARM_TIME_OF_DEATH] = 0.0f;
        RefreshVisuals();
        deathSkinActive = false;
        return;
    }
    // Runs once per death. deathSkinActive stays set until a call finds the player alive again.
    if (!deathSkinActive) {
        // The key holds an absolute game time.
        deathSkinEndTime = spawnArgs.GetInt("deathSkinTime", "0");
        deathSkinActive = true;
        renderEntity.noShadow = true;
        float deathTime = gameLocal->time * 0.001f;
        if (stateHitch) {
            // Dates the death two seconds back, so an effect driven by this time starts out partly
            // elapsed.
            deathTime -= 2.0f;
        }
        renderEntity.shaderParms[SHADERPARM_TIME_OF_DEATH] = deathTime;
        RefreshVisuals();
    }
    // An end time of 0 means none. Clearing it after use keeps the hit model from being unlinked
    // again on each call.
    if (deathSkinEndTime != 0 && gameLocal->time > deathSkinEndTime) {
        UnlinkHitModel();
        deathSkinEndTime = 0;
    }
}

void vxPlayer::UpdateRespawn() {
    if (health <= 0) {
        const bool attack = (userCmd.buttons & UCB_ATTACK) != 0;
        // Attack counts only after the minimum time; past the maximum no button is needed.
        if ((gameLocal->time > minRespawnTime && attack) || gameLocal->time > maxRespawnTime) {
            forceRespawn = true;
        }
    }
    // In multiplayer and in death tests the request stays set and is not answered here.
    if (!forceRespawn || gameLocal->isMultiplayer || g_testDeath.GetBool()) {
        return;
    }
    // The request is answered once: the respawned player must not ask again.
    forceRespawn = false;
    if (numLives > 0) {
        numLives--;
        SpawnAtCheckpoint();
    } else {
        gameLocal->sessionCommand = "died";
    }
}

void vxPlayer::UpdateHeartRate() {
    // The resting rate rises as health falls: 80 at 50 health, 90 at 0.
    const int base = static_cast<int>(90.0f - health * 0.2f);
    const int now = gameLocal->time;
    bool beat;
    if (PowerUpActive(POWERUP_ADRENALINE)) {
        heartRate = 135;
        // 444 ms is the gap between beats at 135 per minute (60000 / 135).
        beat = now - lastHeartBeatTime > 444;
    } else {
        heartRate = static_cast<int>(Interpolated(heartRateInterp, static_cast<float>(now)));
        const float maxStamina = pm_stamina.GetFloat();
        // Without stamina the player is always rested: the divide would have no meaning.
        const float tired = maxStamina > 0.0f ? 1.0f - stamina / maxStamina : 0.0f;
        // Lost stamina moves the target from the resting rate towards 115. With a base of 70 and
        // half the stamina left it is 70 + 45 * 0.5, cut to 92. A recent hit then adds 15, 10 or
        // 5, fading out after five seconds.
        int target = static_cast<int>(base + (115 - base) * tired);
        if (lastDamageTime != 0) {
            const int since = now - lastDamageTime;
            if (since <= 999) {
                target += 15;
            } else if (since <= 2499) {
                target += 10;
            } else if (since <= 4999) {
                target += 5;
            }
        }
        // A new ramp starts only after more than 2500 ms, the length of a ramp, so each one
        // finishes before the next begins.
        if (health >= 0 && now > lastHeartAdjustTime + 2500 && static_cast<float>(target) != heartRateInterp.endValue &&
            !ScriptFlag(aiDead)) {
            heartRateInterp.Init(static_cast<float>(now), 2500.0f, static_cast<float>(heartRate),
                                 static_cast<float>(target));
            lastHeartAdjustTime = now;
        }
        // The first test guards the division, as the rate reaches 0 after death. At 120 a beat is
        // due after more than 500 ms.
        beat = heartRate > 0 && now - lastHeartBeatTime > 60000 / heartRate;
    }
    if (!beat) {
        return;
    }
    float volume = 0.0f;
    bool change = false;
    const bool adrenaline = PowerUpActive(POWERUP_ADRENALINE);
    if (health > 0 && (adrenaline || heartRate > 70)) {
        if (heartRate != base) {
            // Louder the further the rate lies above rest: with a base of 70, a rate of 100 gives
            // 45 * 30 / 60 - 40 = -17.5. The divisor cannot be 0, as the base stays at 90 or less
            // while health is positive.
            volume = 45.0f * (heartRate - base) / (130 - base) - 40.0f;
            change = true;
        }
    } else if (health <= 0 && adrenaline) {
        volume = 15.0f;
        change = true;
    } else if (health <= 0) {
        // After death the beat fades with the falling rate: 70 or more gives full volume, 50 gives
        // 55 * 0.5 - 40 = -12.5, and from 30 down the volume is no longer changed.
        float pct = (heartRate - 30) / 40.0f;
        pct = pct < 0.0f ? 0.0f : (pct > 1.0f ? 1.0f : pct);
        if (pct != 0.0f) {
            volume = 55.0f * pct - 40.0f;
            change = true;
        }
    }
    if (change) {
        SetHeartVolume(volume);
    }
    // Moves on with every beat that is due, even one that changed no volume, so the rhythm holds.
    lastHeartBeatTime = now;
}

void vxPlayer::SetHeartVolume(float volume) {
    if (vxSoundEmitter* emitter = GetSoundEmitter()) {
        vxSoundShaderParms parms;
        // Clears the other parameters, so that volume is the only one set in the request.
        memset(&parms, 0, sizeof(parms));
        parms.volume = volume;
        emitter->ModifySound(SOUND_CHANNEL_HEART, &parms);
    }
}
