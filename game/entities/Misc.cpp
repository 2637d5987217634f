// The records of the miscellaneous map classes, in the order they register (their type numbers
// follow it), and the events this family defines. The classes live in PlayerStart, Damagable,
// StaticEntity, Animated, Beam, PortalEntities, TrailWrapper, Shaking, Spring, ForceField,
// PhantomObjects and ProjLauncher.
#include "game/entities/Animated.h"
#include "game/entities/Beam.h"
#include "game/entities/Damagable.h"
#include "game/entities/ForceField.h"
#include "game/entities/PhantomObjects.h"
#include "game/entities/PlayerStart.h"
#include "game/entities/PortalEntities.h"
#include "game/entities/ProjLauncher.h"
#include "game/entities/Shaking.h"
#include "game/entities/Spring.h"
#include "game/entities/StaticEntity.h"
#include "game/entities/TrailWrapper.h"

// Defines the events this family of map classes answers, then gives each class a record that names
// its base and pairs events with handler methods. An event sent to an object is resolved through
// the object's class, so EV_Activate reaches a different handler in each class that binds it. A
// record with no line for an event leaves that event to the base class. Bases that have a record
// here stand above the classes derived from them, as vxStaticEntity, vxFuncEmitter and vxFuncSplat
// show.
const vxEventDef EV_TeleportStage("<TeleportStage>", "e");
// A null argument string means the event carries no parameters, so the handler bound to it in
// vxDamagable must take none.
const vxEventDef EV_RestoreDamagable("<RestoreDamagable>", nullptr);
const vxEventDef EV_HideBrokenEntities("<HideBrokenEntities>", nullptr);
// The string holds one letter per parameter: two entities here. Adding or dropping a letter means
// changing vxDamagable::Event_ChainBecomeBroken and the senders in the same step.
const vxEventDef EV_ChainBecomeBroken("<ChainBecomeBroken>", "ee");
// The name is a plain identifier, unlike the bracketed names around it, which cannot be written as
// one in a script. Renaming a plain name can therefore break scripts that use it. Of the records
// below, only vxForceField binds this event.
const vxEventDef EV_Toggle("Toggle", nullptr);
// Despite the name, vxSpring does not bind this event. It is vxAnimated that handles it, in
// Event_Start.
const vxEventDef EV_StartSpring("<start>", nullptr);
// Six parameters in this order: four strings, an integer and a float.
// vxAnimated::Event_LaunchMissiles has to match that layout exactly.
const vxEventDef EV_LaunchMissiles("launchMissiles", "ssssdf");
// Differs from the event above only by the brackets in its name, yet it is a separate event with
// four integers and its own handler, Event_LaunchMissilesInternal. Keep the brackets, or the two
// names would collide.
const vxEventDef EV_LaunchMissilesUpdate("<launchMissiles>", "dddd");
// Carries one integer to vxAnimated::Event_AnimDone.
const vxEventDef EV_AnimDone("<AnimDone>", "d");
const vxEventDef EV_StartRagdoll("startRagdoll", nullptr);
// Bound by vxFuncSplat but not by its base vxFuncEmitter, so a plain emitter has no handler for it
// in its record.
const vxEventDef EV_Splat("<Splat>", nullptr);
// Separate from EV_Activate, so a beam can be told to fade without running its activation handler.
const vxEventDef EV_FadeOutBeam("<fadeOutBeam>", nullptr);
const vxEventDef EV_ResetRadioHud("<resetradiohud>", "e");
// The third argument is the return type: the event takes a vector and gives an entity back to the
// caller. Events defined without it return nothing.
const vxEventDef EV_FireProjectile("fireProjectile", "v", 'e');
// The capital E is a different argument code from the lower-case e used for entities above, so its
// case matters. The return type after it is an ordinary entity.
const vxEventDef EV_FireProjAtTarget("fireProjAtTarget", "E", 'e');
// The path corner's; the monsters define the same.
const vxEventDef EV_RandomPath("randomPath", nullptr, 'e');

// The base class comes first and the class being recorded second. An empty body is still needed:
// it registers the class, which then relies on the handlers of its base.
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

CLASS_DECLARATION(vxEntity, vxDamagable)
EVENT(EV_Activate, vxDamagable::Event_Activate)
EVENT(EV_ChainBecomeBroken, vxDamagable::Event_ChainBecomeBroken)
EVENT(EV_HideBrokenEntities, vxDamagable::Event_HideBrokenEntities)
EVENT(EV_RestoreDamagable, vxDamagable::Event_RestoreDamagable)
END_CLASS

CLASS_DECLARATION(vxEntity, vxExplodable)
EVENT(EV_Activate, vxExplodable::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxEntity, vxSpring)
EVENT(EV_PostSpawn, vxSpring::Event_Postspawn)
END_CLASS

CLASS_DECLARATION(vxEntity, vxForceField)
EVENT(EV_Activate, vxForceField::Event_Activate)
EVENT(EV_Toggle, vxForceField::Event_Toggle)
EVENT(EV_FindTargets, vxForceField::Event_FindTargets)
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

CLASS_DECLARATION(vxEntity, vxTrailWrapper)
EVENT(EV_Activate, vxTrailWrapper::Event_Activate)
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

CLASS_DECLARATION(vxEntity, vxShaking)
EVENT(EV_Activate, vxShaking::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxEntity, vxEarthQuake)
EVENT(EV_Activate, vxEarthQuake::Event_Activate)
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

CLASS_DECLARATION(vxEntity, vxFuncRadioChatter)
EVENT(EV_Activate, vxFuncRadioChatter::Event_Activate)
EVENT(EV_ResetRadioHud, vxFuncRadioChatter::Event_Resetradiohud)
END_CLASS

CLASS_DECLARATION(vxEntity, vxPhantomObjects)
EVENT(EV_Activate, vxPhantomObjects::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxEntity, vxProjLauncher)
EVENT(EV_Activate, vxProjLauncher::Event_Activate)
EVENT(EV_FireProjectile, vxProjLauncher::Event_FireProjectile)
EVENT(EV_FireProjAtTarget, vxProjLauncher::Event_FireProjAtTarget)
END_CLASS

CLASS_DECLARATION(vxEntity, vxRandomSpawner)
EVENT(EV_Activate, vxRandomSpawner::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxEntity, vxRandomSpawnerSelector)
EVENT(EV_Activate, vxRandomSpawnerSelector::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxEntity, vxRandomTargetSelector)
EVENT(EV_Activate, vxRandomTargetSelector::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxEntity, vxPortalSky)
EVENT(EV_PostSpawn, vxPortalSky::Event_PostSpawn)
EVENT(EV_Activate, vxPortalSky::Event_Activate)
END_CLASS
