// The recording entity's events, declared with the formats the game's classes give them.
#include "tests/game/anim/FigureTestSupport.h"

namespace {

// The first string names the event and the optional second gives its argument format, one letter
// per argument in order, so an event without one carries no arguments.
const vxEventDef EV_TestFootstep("footstep");
const vxEventDef EV_TestLeftFoot("leftFoot");
const vxEventDef EV_TestAttackEnd("attackEnd");
const vxEventDef EV_TestAttackMelee("attackMelee", "s");
const vxEventDef EV_TestMuzzleFlash("muzzleFlash", "s");
// Two letters mean two arguments, here an entity and then a string; swapping the letters would
// describe a different call.
const vxEventDef EV_TestDirectDamage("directDamage", "es");
const vxEventDef EV_TestFireMissileAtTarget("fireMissileAtTarget", "ss");
const vxEventDef EV_TestEnableLegIK("EnableLegIK", "d");
const vxEventDef EV_TestStartAutoMelee("startAutoMelee", "fd");
const vxEventDef EV_TestStartKick("startKick", "sf");

}  // namespace

// Ties each definition to the method that handles it, so a new event needs both a definition above
// and an entry here. EV_Activate is the exception, with its definition coming from the includes.
CLASS_DECLARATION(vxEntity, vxAnimTestEntity)
EVENT(EV_TestFootstep, vxAnimTestEntity::Event_Footstep)
EVENT(EV_TestLeftFoot, vxAnimTestEntity::Event_LeftFoot)
EVENT(EV_TestAttackEnd, vxAnimTestEntity::Event_AttackEnd)
EVENT(EV_TestAttackMelee, vxAnimTestEntity::Event_AttackMelee)
EVENT(EV_TestMuzzleFlash, vxAnimTestEntity::Event_MuzzleFlash)
EVENT(EV_TestDirectDamage, vxAnimTestEntity::Event_DirectDamage)
EVENT(EV_TestFireMissileAtTarget, vxAnimTestEntity::Event_FireMissileAtTarget)
EVENT(EV_TestEnableLegIK, vxAnimTestEntity::Event_EnableLegIK)
EVENT(EV_TestStartAutoMelee, vxAnimTestEntity::Event_StartAutoMelee)
EVENT(EV_TestStartKick, vxAnimTestEntity::Event_StartKick)
EVENT(EV_Activate, vxAnimTestEntity::Event_Activate)
END_CLASS
