// The bot's weapon selection, balancing, clips and reloads, the per-weapon anim names, and the
// script events that expose them.
#include "game/ai/AIBot.h"

#include "game/GameServices.h"
#include "game/ai/AIMath.h"
#include "game/script/ScriptThread.h"

namespace {

// The script's string return holds this much.
const int MAX_ANIM_NAME = 127;

}  // namespace

// Copies the weapon's flash settings into the light. Null gives no shader, black, radius 0 and
// time 0, so nothing of the previous weapon's flash is left. The flash joint is not set here;
// SelectWeapon keeps it in step.
void vxAI_Bot::SetMuzzleFlashLight(const vxBotWeapon* w) {
    muzzleFlashLight.shader = w ? w->flashShader : nullptr;
    const vxVec3 color = w ? w->flashColor : vxVec3(0.0f, 0.0f, 0.0f);
    muzzleFlashLight.shaderParms[0] = color.x;
    muzzleFlashLight.shaderParms[1] = color.y;
    muzzleFlashLight.shaderParms[2] = color.z;
    const float radius = w ? w->flashRadius : 0.0f;
    muzzleFlashLight.lightRadius = vxVec3(radius, radius, radius);
    flashTime = w ? w->flashTime : 0;
}

// An index out of range is ignored without a warning, because SelectWeapon passes currentWeapon,
// which is -1 when nothing is in hand. A weapon whose entity is gone is skipped too.
void vxAI_Bot::SetWeaponVisible(int index, bool visible) {
    if (index < 0 || index >= weapons.Num()) {
        return;
    }
    if (vxEntity* ent = weapons[index].entity.GetEntity()) {
        if (visible) {
            ent->Show();
        } else {
            ent->Hide();
        }
    }
}

// Makes the weapon current, or puts it away for -1. The refusals come before any change, so a
// false result leaves the old weapon, its flash and its flags as they were.
bool vxAI_Bot::SelectWeapon(int index) {
    // Selecting the current weapon again succeeds without touching weaponChanged or the change
    // time, so repeated script calls do not restart the WeaponChangedMoreThan clock.
    if (index == currentWeapon) {
        return true;
    }
    if (index < -1 || index >= weapons.Num()) {
        gameLocal->PrintWarning("The requested weapon: %d is out of range", index);
        return false;
    }
    // With no weapon there is nothing to reload, so the flag is cleared here instead of being left
    // from the weapon put away.
    if (index == -1) {
        SetWeaponVisible(currentWeapon, false);
        SetBotBool(weaponNeedReload, false);
        currentWeapon = -1;
        flashJoint = -1;
        lastWeaponChangeTime = gameLocal->time;
        SetMuzzleFlashLight(nullptr);
        SetBotBool(weaponChanged, true);
        return true;
    }
    const vxBotWeapon& w = weapons[index];
    if (!w.enabled) {
        gameLocal->PrintWarning("The requested weapon: %d is disabled", index);
        return false;
    }
    // Hide first, then show: if both records refer to the same entity, the other order would leave
    // the new weapon hidden.
    SetWeaponVisible(currentWeapon, false);
    SetWeaponVisible(index, true);
    // An unlimited weapon leaves the flag as the last one set it.
    if (w.clipSize > 0) {
        SetBotBool(weaponNeedReload, w.ammoInClip < 1);
    }
    currentWeapon = index;
    lastWeaponChangeTime = gameLocal->time;
    flashJoint = w.flashJoint;
    SetMuzzleFlashLight(&w);
    SetBotBool(weaponChanged, true);
    return true;
}

// Reads the current record into the light again without a weapon change: the joint, the change
// time and the script flags stay as they are. With no weapon it clears the light.
void vxAI_Bot::UpdateMuzzleFlashFromWeapon() { SetMuzzleFlashLight(CurrentWeaponRecord()); }

// Null means no weapon in hand, and callers must check for it. The pointer goes into the weapons
// list, so it must not be kept across a change to that list.
const vxBotWeapon* vxAI_Bot::CurrentWeaponRecord() const {
    if (currentWeapon < 0 || currentWeapon >= weapons.Num()) {
        return nullptr;
    }
    return &weapons[currentWeapon];
}

bool vxAI_Bot::WeaponInRange(int index) const {
    if (index < 0 || index >= weapons.Num()) {
        gameLocal->PrintWarning("The weapon: %d is out of range", index);
        return false;
    }
    return true;
}

// -1, meaning no weapon, counts as enabled because SelectWeapon accepts it. It is tested first,
// since WeaponInRange would warn about it and return false.
bool vxAI_Bot::IsWeaponEnabled(int index) const {
    if (index == -1) {
        return true;
    }
    return WeaponInRange(index) && weapons[index].enabled;
}

// Searches round the list from the weapon after the current one and reaches the current one last.
// With 4 weapons and number 2 in hand the order is 3, 0, 1, 2. Getting the current index back
// therefore means that no other weapon qualifies. The list must not be empty when a weapon is
// current, as the remainder by count would divide by zero.
int vxAI_Bot::FindEnabledWeaponAfterCurrent(int minPriority) const {
    const int count = weapons.Num();
    const int start = currentWeapon < 0 ? 0 : (currentWeapon + 1) % count;
    for (int n = 0; n < count; n++) {
        const int i = (start + n) % count;
        if (weapons[i].enabled && weapons[i].priorityLevel >= minPriority) {
            return i;
        }
    }
    return -1;
}

// Tries the first minimum priority, then the second if that finds nothing but the current weapon.
// With minimums 5 and 1, a priority 5 weapon in hand and one other enabled weapon of priority 2,
// the first search returns the current weapon and the second finds the other. Returns 1 or 0, not
// an index.
int vxAI_Bot::SelectAnotherWeapon(int minPriorityFirst, int minPrioritySecond) {
    if (weapons.Num() == 0) {
        return 0;
    }
    const int first = FindEnabledWeaponAfterCurrent(minPriorityFirst);
    if (first != -1 && first != currentWeapon) {
        return SelectWeapon(first) ? 1 : 0;
    }
    const int second = FindEnabledWeaponAfterCurrent(minPrioritySecond);
    if (second == -1 || second == currentWeapon) {
        return 0;
    }
    return SelectWeapon(second) ? 1 : 0;
}

void vxAI_Bot::AddWeaponInBalancing(int index) {
    if (WeaponInRange(index)) {
        weapons[index].inBalancing = true;
    }
}

// A larger multiplier makes a weapon come up less often. With multipliers 1 and 2 and both scores
// at 0, registering each choice gives the order A, B, A, A, B, A: scores 4 and 2 times 2, so A
// attacks twice as often.
void vxAI_Bot::RegisterAttackForBalancing(int index) {
    if (WeaponInRange(index)) {
        weapons[index].balancingScore += weapons[index].balancingMultiplier;
    }
}

// Picks the candidate with the lowest score; on a tie the lower index wins, as the comparison is
// strict. It only returns the index: selecting the weapon and registering the attack are left to
// the script.
int vxAI_Bot::GetBalancedWeapon() {
    // A score of 0 is a real score: only "no candidate yet" lets any candidate win.
    int choice = -1;
    for (int i = 0; i < weapons.Num(); i++) {
        vxBotWeapon& w = weapons[i];
        if (!w.inBalancing) {
            continue;
        }
        // Cleared for losers as well as the winner, so that candidates do not carry over into the
        // next request.
        w.inBalancing = false;
        if (choice == -1 || w.balancingScore < weapons[choice].balancingScore) {
            choice = i;
        }
    }
    return choice;
}

// Fills the clip to its full size at once, whatever was left in it. The reload flag is cleared
// even when no weapon is in hand.
void vxAI_Bot::ReloadWeapon() {
    SetBotBool(weaponNeedReload, false);
    if (currentWeapon >= 0 && currentWeapon < weapons.Num()) {
        weapons[currentWeapon].ammoInClip = weapons[currentWeapon].clipSize;
    }
}

int vxAI_Bot::AmmoInClip() const {
    const vxBotWeapon* w = CurrentWeaponRecord();
    return w ? w->ammoInClip : 0;
}

int vxAI_Bot::ClipSize() const {
    const vxBotWeapon* w = CurrentWeaponRecord();
    return w ? w->clipSize : 0;
}

// True when the rounds left are at or below the tolerance: with a tolerance of 5, 5 rounds give
// true and 6 give false. This lets the script reload before the clip is empty, which is when
// SelectWeapon raises weaponNeedReload. A clip size of 0 never asks for a reload.
bool vxAI_Bot::CheckReloadTolerance() const {
    const vxBotWeapon* w = CurrentWeaponRecord();
    return w && w->clipSize != 0 && w->reloadTolerance >= w->ammoInClip;
}

// Joins the weapon's name and the suffix, so a weapon named "rifle" gives "rifle_fire". Without a
// weapon the answer is plain "idle" for every suffix, fire and reload included.
vxStr vxAI_Bot::WeaponAnimName(const char* suffix) const {
    const vxBotWeapon* w = CurrentWeaponRecord();
    if (!w) {
        return "idle";
    }
    vxStr animName = w->name;
    animName += "_";
    animName += suffix;
    if (animName.Length() > MAX_ANIM_NAME) {
        animName.Truncate(MAX_ANIM_NAME);
    }
    return animName;
}

bool vxAI_Bot::WeaponChangedMoreThan(int seconds) const {
    // The 64-bit type keeps the sum below from overflowing an int for a large number of seconds.
    const long long ms = vxAIMath::MsFromSeconds(static_cast<float>(seconds));
    return lastWeaponChangeTime + ms < gameLocal->time;
}

void vxAI_Bot::PlayAnimOnWeapon(const char* animName) {
    const vxBotWeapon* w = CurrentWeaponRecord();
    vxEntity* ent = w ? w->entity.GetEntity() : nullptr;
    vxAnimator* anim = ent ? ent->GetAnimator() : nullptr;
    if (!anim || !anim->ModelDef()) {
        return;
    }
    const int num = anim->GetAnim(animName);
    // Anim number 0 means the model has no anim of that name. The channel is then cleared, so the
    // previous anim does not go on playing in its place.
    if (num) {
        anim->PlayAnim(0, num, gameLocal->time, 0);
        return;
    }
    gameLocal->PrintWarning("missing '%s' animation on current weapon!", animName);
    anim->Clear(0, gameLocal->time, 0);
}

// Script events.

void vxAI_Bot::Event_SelectBotWeapon(int index) { vxThread::ReturnInt(SelectWeapon(index) ? 1 : 0); }

void vxAI_Bot::Event_IsBotWeaponEnabled(int index) { vxThread::ReturnInt(IsWeaponEnabled(index) ? 1 : 0); }

void vxAI_Bot::Event_AddWeaponInBalancing(int index) { AddWeaponInBalancing(index); }

void vxAI_Bot::Event_GetBalancedWeapon() { vxThread::ReturnInt(GetBalancedWeapon()); }

void vxAI_Bot::Event_RegisterAttackForBalancing(int index) { RegisterAttackForBalancing(index); }

void vxAI_Bot::Event_SelectAnotherWeapon(int minPriorityFirst, int minPrioritySecond) {
    vxThread::ReturnInt(SelectAnotherWeapon(minPriorityFirst, minPrioritySecond));
}

void vxAI_Bot::Event_GetCurrentBotWeapon() { vxThread::ReturnInt(currentWeapon); }

void vxAI_Bot::Event_GetBotWeaponNumByName(const char* weaponName) {
    vxThread::ReturnInt(GetWeaponNumByName(weaponName));
}

// The name is a temporary that lives until the end of this statement, so its c_str() may be passed
// to the call but not stored in a pointer first.
void vxAI_Bot::Event_GetIdleAnim() { vxThread::ReturnString(WeaponAnimName("idle").c_str()); }

void vxAI_Bot::Event_GetReloadAnim() { vxThread::ReturnString(WeaponAnimName("reload").c_str()); }

void vxAI_Bot::Event_GetFireAnim() { vxThread::ReturnString(WeaponAnimName("fire").c_str()); }

void vxAI_Bot::Event_ReloadWeapon() { ReloadWeapon(); }

void vxAI_Bot::Event_GetAmmoInClip() { vxThread::ReturnInt(AmmoInClip()); }

void vxAI_Bot::Event_GetClipSize() { vxThread::ReturnInt(ClipSize()); }

void vxAI_Bot::Event_CheckReloadTolerance() { vxThread::ReturnInt(CheckReloadTolerance() ? 1 : 0); }

void vxAI_Bot::Event_WeaponChangedMoreThan(int seconds) { vxThread::ReturnInt(WeaponChangedMoreThan(seconds) ? 1 : 0); }

void vxAI_Bot::Event_PlayAnimOnWeapon(const char* animName) { PlayAnimOnWeapon(animName); }
