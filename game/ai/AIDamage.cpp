// The monster's melee attacks with the player's saving throw, direct damage, its answer to the
// damage it does and takes, and its death with drops, score and statistics.
#include "core/lib/Color.h"
#include "framework/decls/DeclManager.h"
#include "game/GameServices.h"
#include "game/SysCvar.h"
#include "game/actors/AFAttachment.h"
#include "game/ai/AI.h"
#include "game/ai/AIMath.h"
#include "game/items/Projectile.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"

namespace {

// Voice, ambient and damage sounds use separate channels, so Killed can stop the first two by
// number while a hit or miss sound on the third plays on.
const int SND_CHANNEL_VOICE = 1;
const int SND_CHANNEL_AMBIENT = 12;
const int SND_CHANNEL_DAMAGE = 13;
const int MASK_SOLID_AND_BODY = 0x101;
// Both limits are milliseconds of game time since the last throw. Up to 999 a lethal blow still
// misses, from 1000 to 5000 it lands, and above 5000 a new throw is due.
const int SAVING_THROW_WINDOW = 5000;
const int SAVING_THROW_GRACE = 999;

// The last saving throw of each client's player, by spawn identifier so a new player starts afresh.
struct vxSavingThrow {
    int spawnId;
    int time;
};
vxSavingThrow savingThrows[MAX_CLIENTS];

// Returns a reference into the table, so the caller stores a new throw time by assigning to it. A
// handle that differs from the stored one resets the time to 0 first.
int& LastSavingThrowTime(const vxPlayer* player) {
    vxSavingThrow& entry = savingThrows[player->entityNumber % MAX_CLIENTS];
    const int spawnId = gameLocal->EntityHandle(player);
    if (entry.spawnId != spawnId) {
        entry.spawnId = spawnId;
        entry.time = 0;
    }
    return entry.time;
}

// Null for an empty name or without a declaration manager, so callers test the pointer and play
// nothing.
const vxSoundShader* SoundOfKey(const vxDict& def, const char* key) {
    const char* name = def.GetString(key);
    return *name && declManager ? declManager->FindSoundShader(name) : nullptr;
}

bool InflictorIsProjectile(const vxEntity* inflictor) { return inflictor && inflictor->IsOfClass(vxProjectile::Type); }

}  // namespace

// The name stays set until EndAttack clears it: DirectDamage does so after a hit and Killed on
// death. Event_ChargeAttack opens its attack here.
void vxAI::BeginAttack(const char* name) {
    attackName = name;
    lastAttackTime = gameLocal->time;
}

void vxAI::EndAttack() { attackName = ""; }

// "kickDir" turned from the monster's axes into the world.
static vxVec3 GlobalKick(const vxDict& def, const vxMat3& viewAxis, const vxMat3& gravityAxis) {
    vxVec3 kickDir;
    def.GetVector("kickDir", "0 0 0", kickDir);
    // The order of the product matters: the view axis is applied first, then the gravity axis. A
    // def without the key gives a zero kick.
    return kickDir * (viewAxis * gravityAxis);
}

// Makes no reach or sight test of its own; Event_MeleeAttackToJoint, for one, traces to the target
// before it calls this. A target that takes no damage yields the miss sound and leaves the attack
// open, since EndAttack is reached only after a hit.
void vxAI::DirectDamage(const char* damageDefName, vxEntity* ent) {
    const vxDict* def = gameLocal->LookupEntityDefDict(damageDefName, false);
    if (!def) {
        gameLocal->RaiseError("Unknown damage def '%s' on '%s'", damageDefName, Name());
    }
    if (!ent->entityFlags.takedamage) {
        if (declManager) {
            StartSoundShader(declManager->FindSoundShader(def->GetString("snd_miss")), SND_CHANNEL_DAMAGE, 0, false,
                             nullptr);
        }
        return;
    }
    if (const vxSoundShader* hit = SoundOfKey(*def, "snd_hit")) {
        StartSoundShader(hit, SND_CHANNEL_DAMAGE, 0, false, nullptr);
    }
    const vxVec3 kick = GlobalKick(*def, viewAxis, monsterPhysics.GetGravityAxis());
    ent->Damage(this, this, kick, damageDefName, 1.0f, -1);
    // A multi-frame attack ends with its first hit.
    EndAttack();
}

// Two stages: a cheap overlap of boxes, then a line from eye to eye. No enemy or a melee range of
// exactly 0 fails at once.
bool vxAI::TestMelee() const {
    const vxActor* enemyEnt = enemy.GetEntity();
    if (!enemyEnt || meleeRange == 0.0f) {
        return false;
    }
    const vxVec3 origin = monsterPhysics.GetOrigin();
    const vxBounds& own = monsterPhysics.GetBounds();
    // The range replaces the monster's own width rather than adding to it. With a range of 64 and
    // a body from 0 to 72 high, the box runs 64 units to either side and from -4 to 76 in height.
    const vxBounds reach(vxVec3(-meleeRange, -meleeRange, own[0].z - 4.0f),
                         vxVec3(meleeRange, meleeRange, own[1].z + 4.0f));
    const vxBounds ownBox = reach + origin;
    const vxPhysics* enemyPhysics = enemyEnt->PhysicsObject();
    const vxBounds enemyBox = enemyPhysics->GetBounds() + enemyPhysics->GetOrigin();
    if (ai_debugMove.GetBool() && gameRenderWorld) {
        gameRenderWorld->DebugBounds(colorYellow, ownBox, vxVec3(0, 0, 0), 16);
    }
    if (!vxAIMath::BoundsOverlap(ownBox, enemyBox)) {
        return false;
    }
    vxTraceResult tr;
    // Overlapping boxes may have a wall between them, so the line must be free or end on the enemy
    // itself.
    gameLocal->clip.Translation(tr, EyePoint(), enemyEnt->EyePoint(), nullptr, mat3Identity, MASK_SOLID_AND_BODY, this);
    return tr.fraction == 1.0f || gameLocal->GetTraceEntity(tr) == enemyEnt;
}

// Resolves one blow at once and returns true only if it landed. A missing enemy, a forced miss and
// a failed TestMelee all play the miss sound and return false, without touching lastAttackTime.
bool vxAI::AttackMelee(const char* meleeDefName) {
    const vxDict* def = gameLocal->LookupEntityDefDict(meleeDefName, false);
    if (!def) {
        gameLocal->RaiseError("Unknown melee '%s'", meleeDefName);
    }
    vxActor* enemyEnt = enemy.GetEntity();
    if (!enemyEnt) {
        if (const vxSoundShader* miss = SoundOfKey(*def, "snd_miss")) {
            StartSoundShader(miss, SND_CHANNEL_DAMAGE, 0, false, nullptr);
        }
        return false;
    }

    // On the easier skills a lethal blow misses once, and every lethal blow in the next second.
    bool forceMiss = false;
    if (enemyEnt->IsOfClass(vxPlayer::Type) && g_skill.GetInteger() <= 1) {
        vxPlayer* player = static_cast<vxPlayer*>(enemyEnt);
        int damage = 0;
        int armorSave = 0;
        // The damage is worked out ahead of the blow so that it can be compared with the player's
        // health. At 20 health a blow of 20 counts as lethal and one of 19 does not.
        player->ComputeDamage(this, this, *def, 1.0f, -1, damage, armorSave);
        if (player->health <= damage) {
            int& lastThrow = LastSavingThrowTime(player);
            // After a throw at 10000, a lethal blow at 10999 also misses, one at 11000 lands, and
            // the next throw is possible from 15001. Misses within the grace time don't renew it,
            // because only a new throw writes lastThrow.
            const int since = gameLocal->time - lastThrow;
            if (since > SAVING_THROW_WINDOW) {
                lastThrow = gameLocal->time;
                forceMiss = true;
            } else if (since <= SAVING_THROW_GRACE) {
                forceMiss = true;
            }
            if (forceMiss) {
                gameLocal->Print("Saving throw.\n");
            }
        }
    }

    if (forceMiss || !TestMelee()) {
        if (const vxSoundShader* miss = SoundOfKey(*def, "snd_miss")) {
            StartSoundShader(miss, SND_CHANNEL_DAMAGE, 0, false, nullptr);
        }
        return false;
    }
    if (const vxSoundShader* hit = SoundOfKey(*def, "snd_hit")) {
        StartSoundShader(hit, SND_CHANNEL_DAMAGE, 0, false, nullptr);
    }
    const vxVec3 kick = GlobalKick(*def, viewAxis, monsterPhysics.GetGravityAxis());
    enemyEnt->Damage(this, this, kick, meleeDefName, 1.0f, -1);
    lastAttackTime = gameLocal->time;
    return true;
}

// The damage comes by reference, so halving it changes the caller's value: 7 becomes 4, and 1
// stays 1. Other damage is left as it is, and harming the current enemy raises a script flag.
void vxAI::DamageFeedback(vxEntity* victim, vxEntity* inflictor, int& damage) {
    if (victim == this && InflictorIsProjectile(inflictor)) {
        // Half the damage of its own projectiles, odd values going up.
        damage = (damage + 1) / 2;
        return;
    }
    if (victim == enemy.GetEntity()) {
        SetScriptBool(AI_VAR_HIT_ENEMY, true);
    }
}

// The inflictor's "special_damage", 0 without one.
static float SpecialDamageOf(const vxEntity* inflictor) {
    return inflictor ? static_cast<float>(inflictor->spawnArgs.GetInt("special_damage", "0")) : 0.0f;
}

// Answers with the script's own pain flag after setting it from the base class result, so the
// answer is false where the script variable does not exist.
bool vxAI::Pain(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) {
    const bool pain = vxActor::Pain(inflictor, attacker, damage, dir, location);
    SetScriptBool(AI_VAR_PAIN, pain);
    SetScriptBool(AI_VAR_DAMAGE, true);
    blinkTime = 0;
    // Damage the monster did to itself ends here: it neither updates the special damage nor picks
    // a new enemy.
    if (attacker == this) {
        return ScriptBool(AI_VAR_PAIN) && *ScriptBool(AI_VAR_PAIN) != 0;
    }
    if (float* special = ScriptFloat(AI_VAR_SPECIAL_DAMAGE)) {
        *special = SpecialDamageOf(inflictor);
    }
    // Switches to another actor that hurt the monster, if the reaction allows it. AlertAI runs
    // first, so the attacker is already announced when SetEnemy takes it.
    if (attacker && attacker != enemy.GetEntity() && attacker->IsOfClass(vxActor::Type) &&
        (ReactionTo(attacker) & ATTACK_ON_DAMAGE)) {
        gameLocal->AlertAI(attacker);
        SetEnemy(static_cast<vxActor*>(attacker));
    }
    return ScriptBool(AI_VAR_PAIN) && *ScriptBool(AI_VAR_PAIN) != 0;
}

// The first call runs the whole death; later ones find the dead flag set and stop early, so drops,
// score and the kill count happen once.
void vxAI::Killed(vxEntity* inflictor, vxEntity* attacker, int, const vxVec3&, int location) {
    EndAttack();
    if (g_debugDamage.GetBool()) {
        gameLocal->Print("Damage: joint: '%s', zone '%s'\n", animator.GetJointName(location),
                         DamageGroupName(location));
    }
    // Stands before the test for a corpse, so hits after death update it too.
    if (float* special = ScriptFloat(AI_VAR_SPECIAL_DAMAGE)) {
        *special = SpecialDamageOf(inflictor);
    }
    const int* dead = ScriptBool(AI_VAR_DEAD);
    if (dead && *dead) {
        // A corpse is hit: nothing more than the flags.
        SetScriptBool(AI_VAR_PAIN, true);
        SetScriptBool(AI_VAR_DAMAGE, true);
        return;
    }

    StopSound(SND_CHANNEL_VOICE, false);
    if (vxAFAttachment* headEnt = head.GetEntity()) {
        headEnt->StopSound(SND_CHANNEL_VOICE, false);
        headEnt->GetAnimator()->ClearAllChannels(gameLocal->time, 100);
    }

    move.moveType = MOVETYPE_DEAD;
    disableGravity = false;
    afPushMoveables = false;
    monsterPhysics.UseFlyMove(false);
    monsterPhysics.UseVelocityMove(false);
    StopSound(SND_CHANNEL_AMBIENT, false);

    if (attacker && attacker->IsOfClass(vxActor::Type)) {
        gameLocal->AlertAI(attacker);
    }

    ActivateTargets(attacker);
    RemoveAttachments();
    RemoveProjectile();
    StopMove(MOVE_STATUS_DONE);
    // Also takes the monster out of its enemy's list of attackers, so searches through that list
    // no longer find it.
    ClearEnemy();
    SetScriptBool(AI_VAR_DEAD, true);

    // The living body leaves the clip world before the ragdoll or the death model takes over.
    monsterPhysics.SetContents(0);
    monsterPhysics.UnlinkClip();
    if (vxClipModel* hitClip = GetHitModel()) {
        hitClip->SetContents(0);
    }
    Unbind();

    if (StartRagdoll()) {
        PlaySoundByKey("snd_death", SND_CHANNEL_VOICE, 0, false, nullptr);
    }
    if (spawnArgs.FindKey("model_death")) {
        PlaySoundByKey("snd_death", SND_CHANNEL_VOICE, 0, false, nullptr);
        // Minus the game time in seconds: at 2500 ms the offset is -2.5, which cancels the time
        // already run so that the material's effect starts at the death.
        renderEntity.shaderParms[SHADERPARM_TIMEOFFSET] = -(static_cast<float>(gameLocal->time) * 0.001f);
        SetModel(spawnArgs.GetString("model_death"));
        monsterPhysics.SetLinearVelocity(vxVec3(0, 0, 0));
        monsterPhysics.PutToRest();
        monsterPhysics.DisableImpact();
    }

    restartParticles = false;
    SetState(GetScriptFunction("state_Killed"));
    SetPendingAction("");

    const vxVec3 origin = monsterPhysics.GetOrigin();
    // The previous pair is passed back in to find the next, so several keys with this prefix drop
    // one entity each.
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("def_drops", nullptr); kv;
         kv = spawnArgs.MatchPrefix("def_drops", kv)) {
        vxDict args;
        args.Set("classname", kv->GetValue().c_str());
        args.Set("origin", origin.ToString(2));
        gameLocal->SpawnEntityFromDict(args);
    }

    if (attacker && attacker->IsOfClass(vxPlayer::Type)) {
        vxPlayer* player = static_cast<vxPlayer*>(attacker);
        const vxClassRecord* homingCube = vxClassRecord::FindByName("vxHomingCubeMissile");
        // A kill by the cube itself, or one without an inflictor, does not count towards readying
        // it. If the class is not registered, any inflictor counts.
        if (inflictor && !(homingCube && inflictor->IsOfClass(*homingCube))) {
            player->CheckHomingCubeReady();
        }
        player->AddPoints(spawnArgs.GetInt("score", "0"));
    }

    // Team 0 and monsters marked with noStats stay out of the count; a monster without a team key
    // counts as team 1.
    if (spawnArgs.GetInt("noStats", "0") == 0 && spawnArgs.GetInt("team", "1") != 0) {
        gameLocal->numMonstersKilled++;
    }
}
