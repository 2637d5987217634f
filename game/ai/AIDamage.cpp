// The monster's melee attacks, direct damage, its answer to damage, pain and death.
#include "game/ai/AI.h"

void vxAI::BeginAttack(const char* name) {
    attackName = name;
    lastAttackTime = gameLocal->time;
}

void vxAI::EndAttack() { attackName = ""; }

void vxAI::DirectDamage(const char*, vxEntity*) {}

bool vxAI::TestMelee() const { return false; }

bool vxAI::AttackMelee(const char*) { return false; }

void vxAI::DamageFeedback(vxEntity* victim, vxEntity* inflictor, int& damage) {
    vxActor::DamageFeedback(victim, inflictor, damage);
}

bool vxAI::Pain(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) {
    return vxActor::Pain(inflictor, attacker, damage, dir, location);
}

void vxAI::Killed(vxEntity* inflictor, vxEntity* attacker, int damage, const vxVec3& dir, int location) {
    vxActor::Killed(inflictor, attacker, damage, dir, location);
}
