// The records of the miscellaneous map classes, in the order they register (their type numbers
// follow it), and the events this family defines. The classes live in PlayerStart, StaticEntity,
// Animated, Beam and PortalEntities.
#include "game/entities/Animated.h"
#include "game/entities/Beam.h"
#include "game/entities/PlayerStart.h"
#include "game/entities/PortalEntities.h"
#include "game/entities/StaticEntity.h"

const vxEventDef EV_TeleportStage("<TeleportStage>", "e");
const vxEventDef EV_RestoreDamagable("<RestoreDamagable>", nullptr);
const vxEventDef EV_HideBrokenEntities("<HideBrokenEntities>", nullptr);
const vxEventDef EV_ChainBecomeBroken("<ChainBecomeBroken>", "ee");
const vxEventDef EV_Toggle("Toggle", nullptr);
const vxEventDef EV_StartSpring("<start>", nullptr);
const vxEventDef EV_LaunchMissiles("launchMissiles", "ssssdf");
const vxEventDef EV_LaunchMissilesUpdate("<launchMissiles>", "dddd");
const vxEventDef EV_AnimDone("<AnimDone>", "d");
const vxEventDef EV_StartRagdoll("startRagdoll", nullptr);
const vxEventDef EV_Splat("<Splat>", nullptr);
const vxEventDef EV_FadeOutBeam("<fadeOutBeam>", nullptr);
const vxEventDef EV_ResetRadioHud("<resetradiohud>", "e");
const vxEventDef EV_FireProjectile("fireProjectile", "v", 'e');
const vxEventDef EV_FireProjAtTarget("fireProjAtTarget", "E", 'e');
// The path corner's; the monsters define the same.
const vxEventDef EV_RandomPath("randomPath", nullptr, 'e');

CLASS_DECLARATION(vxEntity, vxSpawnableEntity)
END_CLASS

CLASS_DECLARATION(vxEntity, vxPlayerStart)
EVENT(EV_Activate, vxPlayerStart::Event_Activate)
EVENT(EV_TeleportStage, vxPlayerStart::Event_TeleportStage)
END_CLASS

CLASS_DECLARATION(vxEntity, vxActivator)
EVENT(EV_Activate, vxActivator::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxEntity, vxPathCorner)
EVENT(EV_RandomPath, vxPathCorner::Event_RandomPath)
END_CLASS

CLASS_DECLARATION(vxAFEntity_Gibbable, vxAnimated)
EVENT(EV_Activate, vxAnimated::Event_Activate)
EVENT(EV_StartSpring, vxAnimated::Event_Start)
EVENT(EV_StartRagdoll, vxAnimated::Event_StartRagdoll)
EVENT(EV_AnimDone, vxAnimated::Event_AnimDone)
EVENT(EV_Footstep, vxAnimated::Event_Footstep)
EVENT(EV_FootstepLeft, vxAnimated::Event_Footstep)
EVENT(EV_FootstepRight, vxAnimated::Event_Footstep)
EVENT(EV_LaunchMissiles, vxAnimated::Event_LaunchMissiles)
EVENT(EV_LaunchMissilesUpdate, vxAnimated::Event_LaunchMissilesInternal)
END_CLASS

CLASS_DECLARATION(vxEntity, vxStaticEntity)
EVENT(EV_Activate, vxStaticEntity::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxStaticEntity, vxFuncEmitter)
EVENT(EV_Activate, vxFuncEmitter::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxFuncEmitter, vxFuncSplat)
EVENT(EV_Activate, vxFuncSplat::Event_Activate)
EVENT(EV_Splat, vxFuncSplat::Event_Splat)
END_CLASS

CLASS_DECLARATION(vxEntity, vxFuncSmoke)
EVENT(EV_Activate, vxFuncSmoke::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxEntity, vxTextEntity)
END_CLASS

CLASS_DECLARATION(vxEntity, vxVacuumSeparatorEntity)
EVENT(EV_Activate, vxVacuumSeparatorEntity::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxEntity, vxLocationSeparatorEntity)
END_CLASS

CLASS_DECLARATION(vxEntity, vxVacuumEntity)
END_CLASS

CLASS_DECLARATION(vxEntity, vxLocationEntity)
END_CLASS

CLASS_DECLARATION(vxEntity, vxBeam)
EVENT(EV_PostSpawn, vxBeam::Event_MatchTarget)
EVENT(EV_Activate, vxBeam::Event_Activate)
EVENT(EV_FadeOutBeam, vxBeam::Event_FadeOut)
END_CLASS

CLASS_DECLARATION(vxEntity, vxFuncPortal)
EVENT(EV_Activate, vxFuncPortal::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxEntity, vxFuncAASPortal)
EVENT(EV_Activate, vxFuncAASPortal::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxEntity, vxFuncAASObstacle)
EVENT(EV_Activate, vxFuncAASObstacle::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxEntity, vxPortalSky)
EVENT(EV_PostSpawn, vxPortalSky::Event_PostSpawn)
EVENT(EV_Activate, vxPortalSky::Event_Activate)
END_CLASS
