// The bot's script events: their definitions, and the class record with the handler table. A bot
// answers every monster event the table does not name with the monster's handler.
#include "game/ai/AIBot.h"

// The second argument has one letter for each script argument and the last one is the return type.
// The letters must fit the handler's parameters: "d" arrives as an int, "s" as a const char* and
// "f" as a float, so "dd" needs a handler with two ints. A null or omitted format means no
// arguments. Yes/no answers go back as 'd', 1 or 0.
const vxEventDef AI_SelectBotWeapon("selectBotWeapon", "d", 'd');
const vxEventDef AI_IsBotWeaponEnabled("isBotWeaponEnabled", "d", 'd');
// Balancing takes three calls in order: add each candidate, ask for the balanced weapon, then
// register the attack so that the score moves. Without the last call the same candidate keeps
// winning.
const vxEventDef AI_AddWeaponInBalancing("addWeaponInBalancing", "d");
// Returns -1 when no candidate was added. Asking also empties the candidate set, so the script
// adds its candidates again before each request.
const vxEventDef AI_GetBalancedWeapon("getBalancedWeapon", nullptr, 'd');
const vxEventDef AI_RegisterAttackForBalancing("registerAttackForBalancing", "d");
// The two numbers are minimum priorities, tried in turn, and not weapon indices. The result is 1
// or 0 for whether the weapon changed.
const vxEventDef AI_SelectAnotherWeapon("selectAnotherWeapon", "dd", 'd');
const vxEventDef AI_GetNextSquadMate("getNextSquadMate", "E", 'e');
// Returns -1 while no weapon is in hand, the same number that selectBotWeapon takes to put the
// weapon away.
const vxEventDef AI_GetCurrentBotWeapon("getCurrentBotWeapon", nullptr, 'd');
const vxEventDef AI_GetBotWeaponNumByName("getBotWeaponNumByName", "s", 'd');
const vxEventDef AI_FireWeapon("fireWeapon", nullptr, 'e');
const vxEventDef AI_CanHitEnemyFromCurrentWeapon("canHitEnemyFromCurrentWeapon", nullptr, 'd');
const vxEventDef AI_CanFireToEnemyNoSelfDamage("canFireToEnemyNoSelfDamage", "d", 'd');
const vxEventDef AI_CanHitEnemyFromFireAnim("canHitEnemyFromFireAnim", "d", 'd');
const vxEventDef AI_GetIdleAnim("getIdleAnim", nullptr, 's');
const vxEventDef AI_GetReloadAnim("getReloadAnim", nullptr, 's');
const vxEventDef AI_GetFireAnim("getFireAnim", nullptr, 's');
const vxEventDef AI_ReloadWeapon("reloadWeapon");
const vxEventDef AI_GetAmmoInClip("getAmmoInClip", nullptr, 'd');
const vxEventDef AI_GetClipSize("getClipSize", nullptr, 'd');
const vxEventDef AI_CheckReloadTolerance("checkReloadTolerance", nullptr, 'd');
// The entity's own event again: the entity's handler answers it.
const vxEventDef AI_GetRandomTargetTypePrefix("getRandomTargetTypePrefix", "ss", 'e');
const vxEventDef AI_LostTimeMoreThan("lostTimeMoreThan", "d", 'd');
// The argument is in whole seconds, and the answer turns to 1 only once strictly more time than
// that has passed.
const vxEventDef AI_WeaponChangedMoreThan("weaponChangedMoreThan", "d", 'd');
const vxEventDef AI_PlayAnimOnWeapon("playAnimOnWeapon", "s");
const vxEventDef AI_FindEnemyAIorPL("findEnemyAIorPL", "d", 'e');
// A nonzero value does more than set the bot's flag: it also restarts the chatter locks that all
// bots share. Zero only clears the flag.
const vxEventDef AI_CanSpeak("canSpeak", "f");

// The monster's events whose handlers the bot replaces: repeated definitions share the
// monster's numbers.
const vxEventDef AI_Bot_CanHitEnemyFromAnim("canHitEnemyFromAnim", "s", 'd');
const vxEventDef AI_Bot_CreateMissile("createMissile", "s", 'e');
const vxEventDef AI_Bot_LaunchMissile("launchMissile", "vv", 'e');
const vxEventDef AI_Bot_CanHitEnemyFromJoint("canHitEnemyFromJoint", "s", 'd');

// The parent class comes first, then the class itself. A definition above reaches a bot handler
// only through an entry here, so a new bot event needs the definition, the handler and the entry.
CLASS_DECLARATION(vxAI, vxAI_Bot)
EVENT(AI_SelectBotWeapon, vxAI_Bot::Event_SelectBotWeapon)
EVENT(AI_IsBotWeaponEnabled, vxAI_Bot::Event_IsBotWeaponEnabled)
EVENT(AI_AddWeaponInBalancing, vxAI_Bot::Event_AddWeaponInBalancing)
EVENT(AI_GetBalancedWeapon, vxAI_Bot::Event_GetBalancedWeapon)
EVENT(AI_RegisterAttackForBalancing, vxAI_Bot::Event_RegisterAttackForBalancing)
EVENT(AI_SelectAnotherWeapon, vxAI_Bot::Event_SelectAnotherWeapon)
EVENT(AI_GetNextSquadMate, vxAI_Bot::Event_GetNextSquadMate)
EVENT(AI_GetCurrentBotWeapon, vxAI_Bot::Event_GetCurrentBotWeapon)
EVENT(AI_GetBotWeaponNumByName, vxAI_Bot::Event_GetBotWeaponNumByName)
EVENT(AI_FireWeapon, vxAI_Bot::Event_FireWeapon)
EVENT(AI_CanHitEnemyFromCurrentWeapon, vxAI_Bot::Event_CanHitEnemyFromCurrentWeapon)
EVENT(AI_CanFireToEnemyNoSelfDamage, vxAI_Bot::Event_CanFireToEnemyNoSelfDamage)
EVENT(AI_CanHitEnemyFromFireAnim, vxAI_Bot::Event_CanHitEnemyFromFireAnim)
EVENT(AI_GetIdleAnim, vxAI_Bot::Event_GetIdleAnim)
EVENT(AI_GetReloadAnim, vxAI_Bot::Event_GetReloadAnim)
EVENT(AI_GetFireAnim, vxAI_Bot::Event_GetFireAnim)
EVENT(AI_ReloadWeapon, vxAI_Bot::Event_ReloadWeapon)
EVENT(AI_GetAmmoInClip, vxAI_Bot::Event_GetAmmoInClip)
EVENT(AI_GetClipSize, vxAI_Bot::Event_GetClipSize)
EVENT(AI_CheckReloadTolerance, vxAI_Bot::Event_CheckReloadTolerance)
EVENT(AI_LostTimeMoreThan, vxAI_Bot::Event_LostTimeMoreThan)
EVENT(AI_WeaponChangedMoreThan, vxAI_Bot::Event_WeaponChangedMoreThan)
EVENT(AI_PlayAnimOnWeapon, vxAI_Bot::Event_PlayAnimOnWeapon)
EVENT(AI_FindEnemyAIorPL, vxAI_Bot::Event_FindEnemyAIorPL)
EVENT(AI_CanSpeak, vxAI_Bot::Event_CanSpeak)
EVENT(AI_Bot_CanHitEnemyFromAnim, vxAI_Bot::Event_CanHitEnemyFromAnim)
EVENT(AI_Bot_CreateMissile, vxAI_Bot::Event_CreateMissile)
EVENT(AI_Bot_LaunchMissile, vxAI_Bot::Event_LaunchMissile)
EVENT(AI_Bot_CanHitEnemyFromJoint, vxAI_Bot::Event_CanHitEnemyFromJoint)
END_CLASS
