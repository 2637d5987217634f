// The timer, counter and entity-name triggers of map logic.
#include "game/SaveGame.h"
#include "game/entities/SpawnKeys.h"
#include "game/gamesys/GameTime.h"
#include "game/movers/TriggerKinds.h"
#include "game/physics/Physics.h"

// Drives map logic through posted events: a repeating timer, a counter of activations and a
// trigger that answers to one named entity. The timer keeps itself going, as each tick posts the
// next, so there must be at most one pending tick. The counter and the named trigger check their
// conditions when activated or touched, and can put off the firing itself through
// EV_TriggerAction. Those two remove themselves by a queued event once they are used up.
const vxEventDef EV_Timer("<timer>", nullptr);

CLASS_DECLARATION(vxTrigger, vxTrigger_Timer)
EVENT(EV_Timer, vxTrigger_Timer::Event_Timer)
EVENT(EV_Activate, vxTrigger_Timer::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTrigger, vxTrigger_Count)
EVENT(EV_Activate, vxTrigger_Count::Event_Activate)
EVENT(EV_TriggerAction, vxTrigger_Count::Event_TriggerAction)
END_CLASS

CLASS_DECLARATION(vxTrigger, vxTrigger_EntityName)
EVENT(EV_Touch, vxTrigger_EntityName::Event_Touch)
EVENT(EV_Activate, vxTrigger_EntityName::Event_Activate)
EVENT(EV_TriggerAction, vxTrigger_EntityName::Event_TriggerAction)
END_CLASS

namespace {

// A null activator has no name: it matches no name that is set.
const char* NameOf(const vxEntity* ent) { return ent ? ent->Name() : ""; }

}  // namespace

// ---- timer ----

vxTrigger_Timer::vxTrigger_Timer() : random(0.0f), wait(0.0f), running(false), delay(0.0f) {}

void vxTrigger_Timer::Spawn() {
    // A NaN spread would make every period NaN, and the timer fire every frame.
    random = spawnArgs.GetFloat("random", "1");
    spawnArgs.GetFloat("wait", "1", wait);
    spawnArgs.GetBool("start_on", "0", running);
    spawnArgs.GetFloat("delay", "0", delay);
    onName = spawnArgs.GetString("onName", "");
    offName = spawnArgs.GetString("offName", "");

    // No test that random is set: the defaults of 1 and 1 clamp too.
    if (random >= wait && wait >= 0.0f) {
        random = static_cast<float>(static_cast<double>(wait) - 0.001);
        gameLocal->PrintWarning("vxTrigger_Timer '%s' at (%s) has random >= wait", name.c_str(),
                                physics->GetOrigin().ToString(0));
    }
    if (running) {
        // The delay applies to the first tick alone; later ones are spaced by wait and random.
        PostEventAfterSec(&EV_Timer, delay);
    }
}

void vxTrigger_Timer::Save(vxSaveGame* savefile) const {
    // Restore reads the fields back in this same order, so a change to one method needs the same
    // change in the other.
    savefile->WriteFloat(random);
    savefile->WriteFloat(wait);
    savefile->WriteBool(running);
    savefile->WriteFloat(delay);
    savefile->WriteString(onName.c_str());
    savefile->WriteString(offName.c_str());
}

void vxTrigger_Timer::Restore(vxRestoreGame* savefile) {
    savefile->ReadFloat(random);
    savefile->ReadFloat(wait);
    savefile->ReadBool(running);
    savefile->ReadFloat(delay);
    savefile->ReadString(onName);
    savefile->ReadString(offName);
}

void vxTrigger_Timer::SwitchOn() {
    running = true;
    PostEventAfterSec(&EV_Timer, delay);
}

void vxTrigger_Timer::SwitchOff() {
    running = false;
    // Event_Timer does not look at running, so a tick left in the queue would still fire and post
    // its successor.
    CancelEvents(&EV_Timer);
}

void vxTrigger_Timer::Enable() {
    // Without this test a second call would post another tick, and two chains would run side by
    // side.
    if (!running) {
        SwitchOn();
    }
}

void vxTrigger_Timer::Disable() {
    if (running) {
        SwitchOff();
    }
}

void vxTrigger_Timer::Event_Activate(vxEntity* activator) {
    // One event serves as a toggle, with a separate name filter for each direction. Names are
    // compared without case, and an activator that fails the filter leaves the timer as it was.
    if (running) {
        if (offName.Length() && vxStr::CompareNoCase(offName.c_str(), NameOf(activator)) != 0) {
            return;
        }
        SwitchOff();
    } else {
        if (onName.Length() && vxStr::CompareNoCase(onName.c_str(), NameOf(activator)) != 0) {
            return;
        }
        SwitchOn();
    }
}

void vxTrigger_Timer::Event_Timer() {
    ActivateTargets(this);
    if (wait >= 0.0f) {
        // The spread is drawn afresh for each tick: with wait 2 and random 0.5, a draw of 0.4
        // gives a period of 2.2 seconds.
        PostEventAfterMs(&EV_Timer, vxGameTime::PeriodMs(wait + random * gameLocal->random.CRandomFloat()));
    }
}

// ---- counter ----

vxTrigger_Count::vxTrigger_Count() : requiredCount(0), currentCount(0), delay(0.0f) {}

void vxTrigger_Count::Spawn() {
    spawnArgs.GetInt("count", "1", requiredCount);
    spawnArgs.GetFloat("delay", "0", delay);
    currentCount = 0;
}

void vxTrigger_Count::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(requiredCount);
    savefile->WriteInt(currentCount);
    savefile->WriteFloat(delay);
}

void vxTrigger_Count::Restore(vxRestoreGame* savefile) {
    savefile->ReadInt(requiredCount);
    savefile->ReadInt(currentCount);
    savefile->ReadFloat(delay);
}

void vxTrigger_Count::Event_Activate(vxEntity* activator) {
    // A counter that has fired for good ignores activations that arrive before its removal.
    if (requiredCount < 0) {
        return;
    }
    currentCount++;
    // With count 3 the first two activations stop here and the third goes on; a count of 1 or 0
    // fires on the first.
    if (currentCount < requiredCount) {
        return;
    }
    if (spawnArgs.GetBool("repeat", "0")) {
        // Reset now rather than at the firing, so activations during the delay already count
        // towards the next round.
        currentCount = 0;
    } else {
        requiredCount = -1;
    }
    PostEventAfterSec1(&EV_TriggerAction, delay, vxEventArg(activator));
}

void vxTrigger_Count::Event_TriggerAction(vxEntity* activator) {
    ActivateTargets(activator);
    RunScriptFunction();
    // Event_Activate set this mark when it posted the event; a repeating counter keeps its
    // positive count and stays.
    if (requiredCount == -1) {
        PostEventAfterMs(&EV_ImmediateRemove, 0);
    }
}

// ---- entity-name trigger ----

vxTrigger_EntityName::vxTrigger_EntityName()
    : wait(0.0f), random(0.0f), delay(0.0f), random_delay(0.0f), nextFireTime(0), triggerFirst(false) {}

void vxTrigger_EntityName::Spawn() {
    spawnArgs.GetFloat("wait", "0.5", wait);
    random = spawnArgs.GetFloat("random", "0");
    spawnArgs.GetFloat("delay", "0", delay);
    random_delay = spawnArgs.GetFloat("random_delay", "0");

    // A spread of 0 is exempt, so a wait of 0 without any spread passes with no warning. Otherwise
    // wait 3 with random 5 brings random down to 2.
    if (random != 0.0f && random >= wait && wait >= 0.0f) {
        random = wait - 1.0f;
        gameLocal->PrintWarning("vxTrigger_EntityName '%s' at (%s) has random >= wait", name.c_str(),
                                physics->GetOrigin().ToString(0));
    }
    if (random_delay != 0.0f && random_delay >= delay && delay >= 0.0f) {
        random_delay = delay - 1.0f;
        gameLocal->PrintWarning("vxTrigger_EntityName '%s' at (%s) has random_delay >= delay", name.c_str(),
                                physics->GetOrigin().ToString(0));
    }
    spawnArgs.GetBool("triggerFirst", "0", triggerFirst);
    entityName = spawnArgs.GetString("entityname", "");
    // The name is required, because NameMatches has nothing else to tell the wanted entity by.
    if (!entityName.Length()) {
        gameLocal->RaiseError("vxTrigger_EntityName '%s' at (%s) doesn't have 'entityname' key specified", name.c_str(),
                              physics->GetOrigin().ToString(0));
    }
    nextFireTime = 0;
}

void vxTrigger_EntityName::Save(vxSaveGame* savefile) const {
    savefile->WriteFloat(wait);
    savefile->WriteFloat(random);
    savefile->WriteFloat(delay);
    savefile->WriteFloat(random_delay);
    savefile->WriteInt(nextFireTime);
    savefile->WriteBool(triggerFirst);
    savefile->WriteString(entityName.c_str());
}

void vxTrigger_EntityName::Restore(vxRestoreGame* savefile) {
    savefile->ReadFloat(wait);
    savefile->ReadFloat(random);
    savefile->ReadFloat(delay);
    savefile->ReadFloat(random_delay);
    savefile->ReadInt(nextFireTime);
    savefile->ReadBool(triggerFirst);
    savefile->ReadString(entityName);
}

bool vxTrigger_EntityName::NameMatches(const vxEntity* ent) const { return ent && entityName == ent->Name(); }

void vxTrigger_EntityName::BeginFire(vxEntity* activator) {
    // Even without a delay the trigger is locked for 1 ms before FireAction runs, so activating
    // the targets cannot set it off again in the same frame.
    nextFireTime = vxGameTime::TimeAfterMs(gameLocal->time, 1);
    if (delay > 0.0f) {
        nextFireTime = vxGameTime::TimeAfter(nextFireTime, delay + random_delay * gameLocal->random.CRandomFloat());
        // The activator travels with the event, so the delayed firing passes on the same entity.
        // FireAction then replaces this lockout with one built from wait.
        PostEventAfterSec1(&EV_TriggerAction, delay, vxEventArg(activator));
    } else {
        FireAction(activator);
    }
}

void vxTrigger_EntityName::FireAction(vxEntity* activator) {
    ActivateTargets(activator);
    RunScriptFunction();
    if (wait >= 0.0f) {
        nextFireTime = vxGameTime::TimeAfter(gameLocal->time, wait + random * gameLocal->random.CRandomFloat());
    } else {
        // Blocks both touches and activations until the queued removal takes place.
        nextFireTime = TRIGGER_SPENT;
        PostEventAfterMs(&EV_ImmediateRemove, 0);
    }
}

void vxTrigger_EntityName::Event_Touch(vxEntity* other, vxTraceResult*) {
    // A touch neither fires nor lifts the triggerFirst hold; only an activation can clear it.
    if (triggerFirst || nextFireTime > gameLocal->time || !NameMatches(other)) {
        return;
    }
    BeginFire(other);
}

void vxTrigger_EntityName::Event_Activate(vxEntity* activator) {
    if (nextFireTime > gameLocal->time || !NameMatches(activator)) {
        return;
    }
    // The first activation by the named entity only arms the trigger. The name is tested before
    // this, so another activator cannot arm it, and no lockout is set, so the next touch or
    // activation may fire at once.
    if (triggerFirst) {
        triggerFirst = false;
        return;
    }
    BeginFire(activator);
}

void vxTrigger_EntityName::Event_TriggerAction(vxEntity* activator) { FireAction(activator); }
