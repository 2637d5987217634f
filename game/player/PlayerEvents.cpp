// The player's script events, declared in this order, and its event table; the small getters
// and the common enemy live here, the other handlers with the work they drive.
#include <cstdio>

#include "game/actors/AFGibbable.h"
#include "game/player/Player.h"
#include "game/player/Weapon.h"
#include "game/script/ScriptThread.h"

// Maps names that scripts call to vxPlayer handlers: each definition gives the script name, the
// argument letters and the return letter, and the table below ties events to methods. The getters
// read the current user command, view, weapon slots or physics, and hand the result to vxThread
// instead of returning it in C++. Weapon names pass through one bounded copy on the way out. The
// common enemy is kept between calls as a spawn id, which one handler writes and the other
// resolves again on reading.
const vxEventDef EV_Player_GetButtons("getButtons", nullptr, 'd');
const vxEventDef EV_Player_GetMove("getMove", nullptr, 'v');
const vxEventDef EV_Player_GetViewAngles("getViewAngles", nullptr, 'v');
const vxEventDef EV_Player_StopFxFov("stopFxFov");
const vxEventDef EV_Player_EnableWeapon("enableWeapon");
const vxEventDef EV_Player_DisableWeapon("disableWeapon");
const vxEventDef EV_Player_GetCurrentWeapon("getCurrentWeapon", nullptr, 's');
const vxEventDef EV_Player_GetPreviousWeapon("getPreviousWeapon", nullptr, 's');
const vxEventDef EV_Player_SelectWeapon("selectWeapon", "s");
const vxEventDef EV_Player_GetWeaponEntity("getWeaponEntity", nullptr, 'e');
const vxEventDef EV_Player_OpenPDA("openPDA");
const vxEventDef EV_Player_InPDA("inPDA", nullptr, 'd');
const vxEventDef EV_Player_ExitTeleporter("exitTeleporter");
const vxEventDef EV_Player_StopAudioLog("stopAudioLog");
const vxEventDef EV_Player_HideTip("hideTip");
const vxEventDef EV_Player_LevelTrigger("levelTrigger");
const vxEventDef EV_Player_SpectatorTouch("spectatorTouch", "et");
const vxEventDef EV_Player_GetIdealWeapon("getIdealWeapon", nullptr, 's');
const vxEventDef EV_Player_WeaponAvailable("weaponAvailable", "s", 'd');
const vxEventDef EV_Player_GetImpulseKey("getImpulseKey", nullptr, 'd');
const vxEventDef EV_Player_HudEvent("hudEvent", "s");
const vxEventDef EV_Player_SetHudParm("setHudParm", "ss");
const vxEventDef EV_Player_GetHudFloat("getHudFloat", "s", 'f');
const vxEventDef EV_Player_ShowStats("showStats");
const vxEventDef EV_Player_DropWeapon("<dropWeapon>", "d");
const vxEventDef EV_Player_DoubleJumpEnabled("doubleJumpEnabled", "d");
const vxEventDef EV_Player_WallJumpEnabled("wallJumpEnabled", "d");
const vxEventDef EV_Player_SetFullBodyAnimOn("setFullBodyAnimOn", "ddd");
const vxEventDef EV_Player_SetFullBodyAnimOff("setFullBodyAnimOff");
const vxEventDef EV_Player_SetGravityInAnimMove("setGravityInAnimMove", "f");
const vxEventDef EV_Player_HideInfo("hideInfo");
const vxEventDef EV_Player_GetWaterLevel("getWaterLevel", nullptr, 'd');
const vxEventDef EV_Player_ForceUpdateNpcStatus("forceUpdateNpcStatus");
const vxEventDef EV_Player_StartKick("startKick", "sf");
const vxEventDef EV_Player_StopKick("stopKick");
// The handler takes a null entity as a request to clear the common enemy.
const vxEventDef EV_Player_SetCommonEnemy("setCommonEnemy", "E");
const vxEventDef EV_Player_GetCommonEnemy("getCommonEnemy", nullptr, 'e');
// Declared by the entity base too; the player answers it with its own skin member.
const vxEventDef EV_Player_SetSkin("setSkin", "s");

// An event's argument letters must agree with its method's parameters, so "sf" needs a string and
// then a float. HideAudioLog, HideTip and HideInfo are bound directly, without an Event_ wrapper,
// so giving one of them a parameter would break its match with an event that carries none.
CLASS_DECLARATION(vxActor, vxPlayer)
EVENT(EV_Player_GetButtons, vxPlayer::Event_GetButtons)
EVENT(EV_Player_GetMove, vxPlayer::Event_GetMove)
EVENT(EV_Player_GetViewAngles, vxPlayer::Event_GetViewAngles)
EVENT(EV_Player_StopFxFov, vxPlayer::Event_StopFxFov)
EVENT(EV_Player_EnableWeapon, vxPlayer::Event_EnableWeapon)
EVENT(EV_Player_DisableWeapon, vxPlayer::Event_DisableWeapon)
EVENT(EV_Player_GetCurrentWeapon, vxPlayer::Event_GetCurrentWeapon)
EVENT(EV_Player_GetPreviousWeapon, vxPlayer::Event_GetPreviousWeapon)
EVENT(EV_Player_SelectWeapon, vxPlayer::Event_SelectWeapon)
EVENT(EV_Player_GetWeaponEntity, vxPlayer::Event_GetWeaponEntity)
EVENT(EV_Player_OpenPDA, vxPlayer::Event_OpenPDA)
EVENT(EV_Player_InPDA, vxPlayer::Event_InPDA)
EVENT(EV_Player_ExitTeleporter, vxPlayer::Event_ExitTeleporter)
EVENT(EV_Player_StopAudioLog, vxPlayer::HideAudioLog)
EVENT(EV_Player_HideTip, vxPlayer::HideTip)
EVENT(EV_Player_LevelTrigger, vxPlayer::Event_LevelTrigger)
EVENT(EV_Player_GetIdealWeapon, vxPlayer::Event_GetIdealWeapon)
EVENT(EV_Player_WeaponAvailable, vxPlayer::Event_WeaponAvailable)
EVENT(EV_Player_GetImpulseKey, vxPlayer::Event_GetImpulseKey)
EVENT(EV_Player_HudEvent, vxPlayer::Event_HudEvent)
EVENT(EV_Player_SetHudParm, vxPlayer::Event_SetHudParm)
EVENT(EV_Player_GetHudFloat, vxPlayer::Event_GetHudFloat)
EVENT(EV_Player_ShowStats, vxPlayer::Event_ShowStats)
EVENT(EV_Player_DropWeapon, vxPlayer::Event_DropWeapon)
EVENT(EV_Player_DoubleJumpEnabled, vxPlayer::Event_DoubleJumpEnabled)
EVENT(EV_Player_WallJumpEnabled, vxPlayer::Event_WallJumpEnabled)
EVENT(EV_Player_SetFullBodyAnimOn, vxPlayer::Event_SetFullBodyAnimOn)
EVENT(EV_Player_SetFullBodyAnimOff, vxPlayer::Event_SetFullBodyAnimOff)
EVENT(EV_Player_SetGravityInAnimMove, vxPlayer::Event_SetGravityInAnimMove)
EVENT(EV_Player_HideInfo, vxPlayer::HideInfo)
EVENT(EV_Player_GetWaterLevel, vxPlayer::Event_GetWaterLevel)
EVENT(EV_Player_ForceUpdateNpcStatus, vxPlayer::Event_ForceUpdateNpcStatus)
EVENT(EV_Player_StartKick, vxPlayer::Event_StartKick)
EVENT(EV_Player_StopKick, vxPlayer::Event_StopKick)
EVENT(EV_Player_SetCommonEnemy, vxPlayer::Event_SetCommonEnemy)
EVENT(EV_Player_GetCommonEnemy, vxPlayer::Event_GetCommonEnemy)
EVENT(EV_Gibbed, vxPlayer::Event_Gibbed)
EVENT(EV_Player_SetSkin, vxPlayer::Event_SetSkin)
EVENT(EV_Weapon_StartAutoMelee, vxPlayer::Event_StartAutoMelee)
EVENT(EV_Weapon_StopAutoMelee, vxPlayer::Event_StopAutoMelee)
END_CLASS

namespace {

// The script's string slot holds at most 128 bytes with the terminator.
const int MAX_RETURN_STRING = 128;

// Longer text is cut to 127 characters plus the terminator. The "%s" format keeps percent signs in
// the text from being read as conversions. The text must not be null.
void ReturnBoundedString(const char* text) {
    char bounded[MAX_RETURN_STRING];
    snprintf(bounded, sizeof(bounded), "%s", text);
    vxThread::ReturnString(bounded);
}

}  // namespace

// The whole bit mask goes out, so a script has to test single bits itself, as the C++ side does
// with UCB_ATTACK.
void vxPlayer::Event_GetButtons() { vxThread::ReturnInt(userCmd.buttons); }

// Packs forward, right and up into x, y and z. These are the raw command values relative to the
// player, not a world direction or a velocity.
void vxPlayer::Event_GetMove() {
    vxThread::ReturnVector(vxVec3(static_cast<float>(userCmd.forwardMove), static_cast<float>(userCmd.rightMove),
                                  static_cast<float>(userCmd.upMove)));
}

void vxPlayer::Event_GetViewAngles() { vxThread::ReturnVector(vxVec3(viewAngles[0], viewAngles[1], viewAngles[2])); }

// Scripts see the weapon's definition name, not the slot number. The result is empty when the slot
// is negative or has no key in the spawn arguments.
void vxPlayer::Event_GetCurrentWeapon() { ReturnBoundedString(SlotWeaponDefName(currentWeapon)); }
void vxPlayer::Event_GetIdealWeapon() { ReturnBoundedString(SlotWeaponDefName(idealWeapon)); }

// Slot 3 reads the key "def_weapon3". A missing key gives an empty string, so callers never have
// to handle null.
const char* vxPlayer::SlotWeaponDefName(int slot) const {
    // Negative slots stand for no weapon and must not reach the key lookup.
    if (slot < 0) {
        return "";
    }
    // The prefix takes 10 characters and a non-negative 32-bit int at most 10 digits, so 21 bytes
    // with the terminator fit.
    char key[32];
    snprintf(key, sizeof(key), "def_weapon%d", slot);
    return spawnArgs.GetString(key, "");
}

void vxPlayer::Event_GetWeaponEntity() { vxThread::ReturnEntity(weapon.GetEntity()); }

// Does nothing in multiplayer. The call goes to a toggle without looking at pdaOpen, so a script
// that depends on the current state can ask inPDA first.
void vxPlayer::Event_OpenPDA() {
    if (!gameLocal->isMultiplayer) {
        TogglePDA();
    }
}

void vxPlayer::Event_InPDA() { vxThread::ReturnInt(pdaOpen ? 1 : 0); }
void vxPlayer::Event_GetImpulseKey() { vxThread::ReturnInt(userCmd.impulse); }
void vxPlayer::Event_GetWaterLevel() { vxThread::ReturnInt(physics.GetLiquidLevel()); }

// Accepts actors only; null or an entity of another class clears the stored enemy instead of
// leaving the old one in place.
void vxPlayer::Event_SetCommonEnemy(vxEntity* enemy) {
    if (enemy && enemy->IsOfClass(vxActor::Type)) {
        // The temporary reference serves only to turn the pointer into a spawn id, so no raw
        // pointer is held between calls.
        vxEntityPtr<vxEntity> ref;
        ref = enemy;
        commonEnemy = ref.GetSpawnId();
    } else {
        commonEnemy = 0;
    }
}

// Reading can also change state: an enemy found dead is forgotten here, so it does not come back
// on a later call even if its health rises again.
void vxPlayer::Event_GetCommonEnemy() {
    vxEntityPtr<vxEntity> ref;
    ref.SetSpawnId(commonEnemy);
    vxEntity* enemy = ref.GetEntity();
    // Health of exactly 0 already counts as dead. An id that no longer resolves skips this block
    // and the script receives null.
    if (enemy && enemy->health <= 0) {
        commonEnemy = 0;
        enemy = nullptr;
    }
    vxThread::ReturnEntity(enemy);
}
