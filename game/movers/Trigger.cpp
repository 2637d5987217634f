// The trigger base and the multi trigger.
#include "game/movers/Trigger.h"

#include "game/SaveGame.h"
#include "game/physics/Physics.h"

const vxEventDef EV_Enable("enable", nullptr);
const vxEventDef EV_Disable("disable", nullptr);
const vxEventDef EV_TriggerAction("<triggerAction>", "e");

CLASS_DECLARATION(vxEntity, vxTrigger)
EVENT(EV_Enable, vxTrigger::Event_Enable)
EVENT(EV_Disable, vxTrigger::Event_Disable)
END_CLASS

CLASS_DECLARATION(vxTrigger, vxTrigger_Multi)
EVENT(EV_Touch, vxTrigger_Multi::Event_Touch)
EVENT(EV_Activate, vxTrigger_Multi::Event_Activate)
EVENT(EV_TriggerAction, vxTrigger_Multi::Event_TriggerAction)
END_CLASS

vxTrigger::vxTrigger() : callFunction(nullptr) {}

void vxTrigger::Spawn() {}

void vxTrigger::Save(vxSaveGame*) const {}

void vxTrigger::Restore(vxRestoreGame*) {}

void vxTrigger::Enable() {}

void vxTrigger::Disable() {}

void vxTrigger::RunScriptFunction() const {}

void vxTrigger::DrawTriggers() {}

void vxTrigger::Event_Enable() { Enable(); }

void vxTrigger::Event_Disable() { Disable(); }

vxTrigger_Multi::vxTrigger_Multi()
    : wait(0.0f),
      random(0.0f),
      delay(0.0f),
      random_delay(0.0f),
      nextFireTime(0),
      removeItem(0),
      touchPlayers(false),
      touchOthers(false),
      triggerFirst(false),
      triggerWithSelf(false) {}

void vxTrigger_Multi::Spawn() {}

void vxTrigger_Multi::Save(vxSaveGame*) const {}

void vxTrigger_Multi::Restore(vxRestoreGame*) {}

bool vxTrigger_Multi::FacingAllows(vxEntity*) const { return true; }

void vxTrigger_Multi::FireAction(vxEntity*) {}

void vxTrigger_Multi::BeginFiring(vxEntity*) {}

void vxTrigger_Multi::Event_Touch(vxEntity*, vxTraceResult*) {}

void vxTrigger_Multi::Event_Activate(vxEntity*) {}

void vxTrigger_Multi::Event_TriggerAction(vxEntity* activator) { FireAction(activator); }
