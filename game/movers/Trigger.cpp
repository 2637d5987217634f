// The trigger base and the multi trigger.
#include "game/movers/Trigger.h"

#include "core/math/Angles.h"
#include "game/SaveGame.h"
#include "game/entities/EntityKey.h"
#include "game/entities/SpawnKeys.h"
#include "game/gamesys/GameTime.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"

// Turns touches and activations of a volume into the activation of its targets and the start of a
// script function. The base class resolves that function, switches the volume on and off and draws
// the overlay. In the multi trigger a touch passes the latch and lockout, then the filters, and an
// activation passes nearly the same tests; both end in BeginFiring, which calls FireAction at once
// or posts EV_TriggerAction for later. nextFireTime ties these together: it is compared with the
// game time on entry, set on acceptance and set again when the trigger fires.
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

namespace {

// Degrees per radian as the facing test has always rounded it.
const float FACING_RAD2DEG = 57.2957763671875f;

// Read at every accepted touch: a script may change them between touches.
const vxEntityKey FACING_KEY("facing");
const vxEntityKey ANGLE_LIMIT_KEY("angleLimit");
const vxEntityKey TOGGLE_TRIGGER_FIRST_KEY("toggleTriggerFirst");

// Orange marks the trigger volumes, yellow the arrows to targets, green the target origins and
// white the text.
const vxVec4 overlayOrange(1.0f, 0.5f, 0.0f, 1.0f);
const vxVec4 overlayYellow(1.0f, 1.0f, 0.0f, 1.0f);
const vxVec4 overlayGreen(0.0f, 1.0f, 0.0f, 1.0f);
const vxVec4 overlayWhite(1.0f, 1.0f, 1.0f, 1.0f);

bool BoundsTouch(const vxBounds& a, const vxBounds& b) {
    for (int i = 0; i < 3; i++) {
        // Strict comparisons make boxes that share a face touch: one ending at 64 meets one
        // starting at 64.
        if (a[0][i] > b[1][i] || b[0][i] > a[1][i]) {
            return false;
        }
    }
    return true;
}

vxBounds Expanded(const vxVec3& origin, float by) {
    const vxVec3 d(by, by, by);
    return vxBounds(origin - d, origin + d);
}

// The origin as warnings print it.
const char* OriginText(const vxPhysics* phys) { return (phys ? phys->GetOrigin() : vxVec3(0, 0, 0)).ToString(0); }

// A null activator is neither a player nor anything else that a test could ask about.
vxPlayer* AsPlayer(vxEntity* ent) {
    return ent && ent->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(ent) : nullptr;
}

}  // namespace

vxTrigger::vxTrigger() : callFunction(nullptr) {}

void vxTrigger::Spawn() {
    physics->SetContents(CONTENTS_TRIGGER);
    const char* funcName = spawnArgs.GetString("call", "");
    if (funcName[0]) {
        // Resolved once here; a name that is not found costs a warning and the script call, while
        // the volume still works.
        callFunction = gameLocal->program ? gameLocal->program->FindFunction(funcName) : nullptr;
        if (!callFunction) {
            gameLocal->PrintWarning("trigger '%s' at (%s) calls unknown function '%s'", name.c_str(),
                                    physics->GetOrigin().ToString(0), funcName);
        }
    } else {
        callFunction = nullptr;
    }
}

// Saved by name, as a pointer means nothing to the next run; the empty string stands for no
// function.
void vxTrigger::Save(vxSaveGame* savefile) const { savefile->WriteString(callFunction ? callFunction->Name() : ""); }

void vxTrigger::Restore(vxRestoreGame* savefile) {
    vxStr funcName;
    savefile->ReadString(funcName);
    callFunction = nullptr;
    if (funcName.Length()) {
        // The scripts may no longer hold the function, so a failed lookup warns and leaves null,
        // which RunScriptFunction accepts.
        callFunction = gameLocal->program ? gameLocal->program->FindFunction(funcName.c_str()) : nullptr;
        if (!callFunction) {
            gameLocal->PrintWarning("vxTrigger_Multi '%s' at (%s) calls unknown function '%s'", name.c_str(),
                                    OriginText(physics), funcName.c_str());
        }
    }
}

void vxTrigger::Enable() {
    physics->SetContents(CONTENTS_TRIGGER);
    if (vxClipModel* clipModel = physics->GetClipModel()) {
        clipModel->Enable();
    }
}

void vxTrigger::Disable() {
    // Zero contents also take the volume out of the overlay, which picks entities by these bits.
    physics->SetContents(0);
    if (vxClipModel* clipModel = physics->GetClipModel()) {
        clipModel->Disable();
    }
}

void vxTrigger::RunScriptFunction() const {
    if (callFunction) {
        vxThread* thread = new vxThread(callFunction);
        // The delayed start keeps the script out of the touch or activation that fired the
        // trigger; it runs after that call has unwound.
        thread->DelayedStart(0);
    }
}

void vxTrigger::DrawTriggers() {
    vxEntity* player = gameLocal->LocalPlayer();
    if (!gameRenderWorld || !player || !player->IsOfClass(vxPlayer::Type)) {
        return;
    }
    const vxMat3 viewAxis = static_cast<vxPlayer*>(player)->viewAngles.ToMat3();
    // Five units up in the view's own axes, so that definition name, entity name and script line
    // stack from top to bottom at any view angle.
    const vxVec3 up = viewAxis[2] * 5.0f;
    const vxVec3& origin = player->PhysicsObject()->GetOrigin();
    // Two ranges, measured along each axis: volumes and arrows appear within 512 units of the
    // player, text within 128.
    const vxBounds textBox = Expanded(origin, 128.0f);
    const vxBounds viewBox = Expanded(origin, 512.0f);

    for (vxEntity* ent = gameLocal->spawnedEntities.Next(); ent; ent = ent->spawnNode.Next()) {
        const vxPhysics* phys = ent->PhysicsObject();
        if (!phys || !(phys->GetContents() & (CONTENTS_TRIGGER | CONTENTS_FLASHLIGHT_TRIGGER))) {
            continue;
        }
        const vxBounds& bounds = phys->GetAbsBounds();
        bool show = BoundsTouch(bounds, viewBox);
        // A distant trigger is still drawn when one of its targets is near, so that an arrow
        // ending close by has its source shown.
        for (int i = 0; !show && i < ent->targets.Num(); i++) {
            const vxEntity* target = ent->targets[i].GetEntity();
            show = target && BoundsTouch(target->PhysicsObject()->GetAbsBounds(), viewBox);
        }
        if (!show) {
            continue;
        }
        gameRenderWorld->DebugBounds(overlayOrange, bounds);
        const vxVec3 centre = bounds.GetCenter();
        if (BoundsTouch(bounds, textBox)) {
            gameRenderWorld->DrawText(ent->Name(), centre, 0.1f, overlayWhite, viewAxis, 1, 0, false);
            gameRenderWorld->DrawText(ent->EntityDefName(), centre + up, 0.1f, overlayWhite, viewAxis, 1, 0, false);
            if (ent->IsOfClass(vxTrigger::Type)) {
                if (const vxScriptFunction* func = static_cast<vxTrigger*>(ent)->ScriptFunction()) {
                    vxStr text;
                    vxStr::Format(text, "call script '%s'", func->Name());
                    gameRenderWorld->DrawText(text.c_str(), centre - up, 0.1f, overlayWhite, viewAxis, 1, 0, false);
                }
            }
        }
        for (int i = 0; i < ent->targets.Num(); i++) {
            const vxEntity* target = ent->targets[i].GetEntity();
            if (!target) {
                continue;
            }
            const vxVec3& targetOrigin = target->PhysicsObject()->GetOrigin();
            gameRenderWorld->DebugArrow(overlayYellow, centre, targetOrigin, 10);
            gameRenderWorld->DebugBounds(overlayGreen, vxBounds(vxVec3(-4, -4, -4), vxVec3(4, 4, 4)), targetOrigin);
            const vxBounds& targetBounds = target->PhysicsObject()->GetAbsBounds();
            // Target labels depend on the target's own distance, not on the trigger's.
            if (BoundsTouch(targetBounds, textBox)) {
                gameRenderWorld->DrawText(target->Name(), targetBounds.GetCenter(), 0.1f, overlayWhite, viewAxis, 1, 0,
                                          false);
            }
        }
    }
}

void vxTrigger::Event_Enable() { Enable(); }

void vxTrigger::Event_Disable() { Disable(); }

vxTrigger_Multi::vxTrigger_Multi()
    : nextFireTime(0),
      touchPlayers(false),
      touchOthers(false),
      triggerFirst(false),
      triggerWithSelf(false),
      wait(0.0f),
      random(0.0f),
      delay(0.0f),
      random_delay(0.0f),
      removeItem(0) {}

void vxTrigger_Multi::Spawn() {
    spawnArgs.GetFloat("wait", "0.5", wait);
    // A NaN spread would make every lockout NaN, and the trigger fire every frame.
    random = spawnArgs.GetFloat("random", "0");
    spawnArgs.GetFloat("delay", "0", delay);
    random_delay = spawnArgs.GetFloat("random_delay", "0");

    // The spread is drawn on both sides of the wait, so it must stay smaller: wait 2 with random 3
    // becomes random 1, a lockout of 1 to 3 seconds. A negative wait has no lockout and is exempt.
    if (random != 0.0f && random >= wait && wait >= 0.0f) {
        random = wait - 1.0f;
        gameLocal->PrintWarning("vxTrigger_Multi '%s' at (%s) has random >= wait", name.c_str(),
                                physics->GetOrigin().ToString(0));
    }
    // The same rule for the delay. With delay 0 the adjusted number has no effect, since
    // BeginFiring uses it for positive delays alone.
    if (random_delay != 0.0f && random_delay >= delay && delay >= 0.0f) {
        random_delay = delay - 1.0f;
        gameLocal->PrintWarning("vxTrigger_Multi '%s' at (%s) has random_delay >= delay", name.c_str(),
                                physics->GetOrigin().ToString(0));
    }

    requires = spawnArgs.GetString("requires", "");
    spawnArgs.GetInt("removeItem", "0", removeItem);
    spawnArgs.GetBool("triggerFirst", "0", triggerFirst);
    spawnArgs.GetBool("triggerWithSelf", "0", triggerWithSelf);

    // The first match wins: "anyTouch" before "noTouch" before "noClient", with players alone as
    // the default. These flags filter touches; Event_Activate does not consult them.
    if (spawnArgs.GetBool("anyTouch", "0")) {
        touchPlayers = true;
        touchOthers = true;
    } else if (spawnArgs.GetBool("noTouch", "0")) {
        touchPlayers = false;
        touchOthers = false;
    } else if (spawnArgs.GetBool("noClient", "0")) {
        touchPlayers = false;
        touchOthers = true;
    } else {
        touchPlayers = true;
        touchOthers = false;
    }

    nextFireTime = 0;
    physics->SetContents(spawnArgs.GetBool("flashlight_trigger", "0") ? CONTENTS_FLASHLIGHT_TRIGGER : CONTENTS_TRIGGER);
}

// Restore reads in this same order, so a field added or moved here must move there too.
void vxTrigger_Multi::Save(vxSaveGame* savefile) const {
    savefile->WriteFloat(wait);
    savefile->WriteFloat(random);
    savefile->WriteFloat(delay);
    savefile->WriteFloat(random_delay);
    savefile->WriteInt(nextFireTime);
    savefile->WriteString(requires.c_str());
    savefile->WriteInt(removeItem);
    savefile->WriteBool(touchPlayers);
    savefile->WriteBool(touchOthers);
    savefile->WriteBool(triggerFirst);
    savefile->WriteBool(triggerWithSelf);
}

void vxTrigger_Multi::Restore(vxRestoreGame* savefile) {
    savefile->ReadFloat(wait);
    savefile->ReadFloat(random);
    savefile->ReadFloat(delay);
    savefile->ReadFloat(random_delay);
    savefile->ReadInt(nextFireTime);
    savefile->ReadString(requires);
    savefile->ReadInt(removeItem);
    savefile->ReadBool(touchPlayers);
    savefile->ReadBool(touchOthers);
    savefile->ReadBool(triggerFirst);
    savefile->ReadBool(triggerWithSelf);
}

bool vxTrigger_Multi::FacingAllows(vxEntity* activator) const {
    if (!FACING_KEY.Bool(this)) {
        return true;
    }
    const vxPlayer* player = AsPlayer(activator);
    if (!player) {
        return true;
    }
    const float dot = player->viewAngles.ToForward() * physics->GetAxis(0)[0];
    float angle;
    // Rounding can push the product of two unit vectors just past 1 or -1, where the arc cosine is
    // undefined.
    if (dot <= -1.0f) {
        angle = vxMath::Pi;
    } else if (dot >= 1.0f) {
        angle = 0.0f;
    } else {
        angle = vxMath::ACos(dot);
    }
    // The limit is inclusive: a product of 0.9 is about 26 degrees and passes the default 30, 0.5
    // is 60 and fails. Pitch counts too, as the full view direction is used.
    return angle * FACING_RAD2DEG <= ANGLE_LIMIT_KEY.Float(this, 30.0f);
}

void vxTrigger_Multi::FireAction(vxEntity* activator) {
    // From here the targets see the trigger as the activator in place of whoever set it off.
    if (triggerWithSelf) {
        activator = this;
    }
    ActivateTargets(activator);
    RunScriptFunction();
    if (wait >= 0.0f) {
        // Counted from the firing, not the touch, so the wait follows any delay; it replaces the
        // lock set by BeginFiring.
        nextFireTime = vxGameTime::TimeAfter(gameLocal->time, wait + random * gameLocal->random.CRandomFloat());
    } else {
        // Touches arrive while the clip world is walked: the trigger goes at the next event service,
        // and a player spawned inside it touches it again before that.
        nextFireTime = TRIGGER_SPENT;
        PostEventAfterMs(&EV_ImmediateRemove, 0);
    }
}

void vxTrigger_Multi::BeginFiring(vxEntity* activator) {
    // Locked before anything fires: a target that activates this trigger back within the same
    // frame finds nextFireTime above the game time and is refused, which stops the recursion.
    nextFireTime = vxGameTime::TimeAfterMs(gameLocal->time, 1);
    if (delay > 0.0f) {
        // The random part lengthens only the lockout; the firing comes after exactly the delay.
        nextFireTime = vxGameTime::TimeAfter(nextFireTime, delay + random_delay * gameLocal->random.CRandomFloat());
        PostEventAfterSec1(&EV_TriggerAction, delay, vxEventArg(activator));
    } else {
        FireAction(activator);
    }
}

void vxTrigger_Multi::Event_Touch(vxEntity* other, vxTraceResult*) {
    // The lockout ends most touches; the tests of the toucher change nothing, so it goes first,
    // and the rest is a call of its own so that this test saves no registers.
    if (triggerFirst || nextFireTime > gameLocal->time) {
        return;
    }
    TouchedUnlocked(other);
}

void vxTrigger_Multi::TouchedUnlocked(vxEntity* other) {
    if (const vxPlayer* player = AsPlayer(other)) {
        if (!touchPlayers || player->spectating) {
            return;
        }
    } else if (!touchOthers) {
        return;
    }
    // Asked after the lockout and the toucher filter, because a yes may take the item; a touch
    // refused by those costs nothing.
    if (!gameLocal->ActivatorMeetsRequirement(other, requires.c_str(), removeItem != 0)) {
        return;
    }
    if (!FacingAllows(other)) {
        return;
    }
    if (TOGGLE_TRIGGER_FIRST_KEY.Bool(this)) {
        // Latches again on an accepted touch, so the next touch needs another activation first.
        triggerFirst = true;
    }
    BeginFiring(other);
}

void vxTrigger_Multi::Event_Activate(vxEntity* activator) {
    if (nextFireTime > gameLocal->time) {
        return;
    }
    if (!gameLocal->ActivatorMeetsRequirement(activator, requires.c_str(), removeItem != 0)) {
        return;
    }
    if (!FacingAllows(activator)) {
        return;
    }
    // The arming activation clears the latch and returns without firing or locking, so a touch in
    // the same frame can already be accepted.
    if (triggerFirst) {
        triggerFirst = false;
        return;
    }
    BeginFiring(activator);
}

// No lock is tested here: the activator was accepted earlier and that acceptance set the lock
// itself, so a test could swallow the firing.
void vxTrigger_Multi::Event_TriggerAction(vxEntity* activator) { FireAction(activator); }
