// The hurt, fade and touch triggers.
#include "game/SaveGame.h"
#include "game/gamesys/GameTime.h"
#include "game/movers/TriggerKinds.h"
#include "game/physics/Clip.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"
#include "game/script/ScriptThread.h"

// Runs three kinds of trigger volume that differ in what sets them off. The first deals damage on
// touch, with one lockout for all touchers, and activation flips it on and off. The second answers
// activation by fading the local player's screen and posts an event that activates its targets
// later. The third polls instead of waiting for touches: while its logic thinking is on, each
// Think gathers the entities inside a private copy of the volume, then activates the targets and,
// while there is room, starts a script thread for each.
CLASS_DECLARATION(vxTrigger, vxTrigger_Hurt)
EVENT(EV_Touch, vxTrigger_Hurt::Event_Touch)
EVENT(EV_Activate, vxTrigger_Hurt::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTrigger, vxTrigger_Fade)
EVENT(EV_Activate, vxTrigger_Fade::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTrigger, vxTrigger_Touch)
EVENT(EV_Activate, vxTrigger_Touch::Event_Activate)
END_CLASS

namespace {}  // namespace

// ---- hurt ----

vxTrigger_Hurt::vxTrigger_Hurt() : on(false), delay(0.0f), nextHurtTime(0) {}

void vxTrigger_Hurt::Spawn() {
    spawnArgs.GetBool("on", "1", on);
    spawnArgs.GetFloat("delay", "1.0", delay);
    // Starting from the present time lets the very first touch hurt.
    nextHurtTime = gameLocal->time;
    // This runs whatever the "on" key says; a trigger spawned off is held back by the test in
    // Event_Touch.
    Enable();
}

void vxTrigger_Hurt::Save(vxSaveGame* savefile) const {
    savefile->WriteBool(on);
    savefile->WriteFloat(delay);
    savefile->WriteInt(nextHurtTime);
}

void vxTrigger_Hurt::Restore(vxRestoreGame* savefile) {
    savefile->ReadBool(on);
    savefile->ReadFloat(delay);
    savefile->ReadInt(nextHurtTime);
}

void vxTrigger_Hurt::Event_Touch(vxEntity* other, vxTraceResult*) {
    // The lockout belongs to the trigger, not the toucher: with delay 1, a hit at 5000 ms sets
    // nextHurtTime to 6000, so another entity touching at 5999 is passed over and one at 6000 is
    // hurt.
    if (!on || !other || gameLocal->time < nextHurtTime) {
        return;
    }
    const char* damageDefName = spawnArgs.GetString("def_damage", "damage_painTrigger");
    other->Damage(nullptr, nullptr, vxVec3(0.0f, 0.0f, 0.0f), damageDefName, 1.0f, -1);
    ActivateTargets(other);
    RunScriptFunction();
    nextHurtTime = vxGameTime::TimeAfter(gameLocal->time, delay);
}

void vxTrigger_Hurt::Event_Activate(vxEntity*) { on = !on; }

// ---- fade ----

void vxTrigger_Fade::Event_Activate(vxEntity* activator) {
    vxEntity* local = gameLocal->LocalPlayer();
    // Without a local player the method ends here, and the targets are not activated either.
    if (!local || !local->IsOfClass(vxPlayer::Type)) {
        return;
    }
    vxPlayer* player = static_cast<vxPlayer*>(local);
    vxVec4 color;
    spawnArgs.GetVec4("fadeColor", "0 0 0 1", color);
    const int fadeTime = vxGameTime::SecondsToMs(spawnArgs.GetFloat("fadeTime", "0.5"));
    player->screenView.Fade(color, fadeTime);
    // The entities' own event, which activates the targets when it falls due.
    if (const vxEventDef* activateTargets = vxEventDef::FindEvent("activateTargets")) {
        // The fade and the event share fadeTime, so the default of 0.5 makes the targets fall due
        // 500 ms after the activation.
        PostEventAfterMs1(activateTargets, fadeTime, vxEventArg(activator));
    }
}

// ---- touch ----

vxTrigger_Touch::vxTrigger_Touch() : touchClipModel(nullptr), numLiveThreads(0), threadLimitWarned(false) {}

vxTrigger_Touch::~vxTrigger_Touch() { delete touchClipModel; }

void vxTrigger_Touch::Spawn() {
    // The volume leaves the clip world: the trigger tests its own copy and gets no touches.
    if (physics->GetNumClipModels() > 0) {
        delete touchClipModel;
        touchClipModel = new vxClipModel(physics->GetClipModel());
    }
    // The copy has to be taken before this line, which detaches the original from the physics
    // object.
    physics->SetClipModel(nullptr, 1.0f);
    if (spawnArgs.GetBool("start_on", "0")) {
        SetActivityFlags(THINK_LOGIC);
    }
}

void vxTrigger_Touch::Save(vxSaveGame* savefile) const { savefile->WriteClipModel(touchClipModel); }

void vxTrigger_Touch::Restore(vxRestoreGame* savefile) {
    delete touchClipModel;
    touchClipModel = nullptr;
    savefile->ReadClipModel(touchClipModel);
    // The copy stays out of the clip world whatever the record says.
    if (touchClipModel && touchClipModel->IsLinked()) {
        touchClipModel->Unlink();
    }
}

void vxTrigger_Touch::Think() {
    if (thinkFlags & THINK_LOGIC) {
        ActivateTouchingEntities();
    }
    vxEntity::Think();
}

// Touch events play no part here, so switching on and off means only setting or clearing the
// thinking flag.
void vxTrigger_Touch::Enable() { SetActivityFlags(THINK_LOGIC); }

void vxTrigger_Touch::Disable() { ClearActivityFlags(THINK_LOGIC); }

void vxTrigger_Touch::Event_Activate(vxEntity*) {
    if (thinkFlags & THINK_LOGIC) {
        ClearActivityFlags(THINK_LOGIC);
    } else {
        SetActivityFlags(THINK_LOGIC);
    }
}

bool vxTrigger_Touch::ThreadRoomLeft() {
    // Ended threads are removed by moving the last entry into their slot. Going backwards means
    // the moved entry has already been tested: with 7, 9, 12 and only 7 ended, slot 0 receives 12
    // and the count drops to 2.
    for (int i = numLiveThreads - 1; i >= 0; i--) {
        if (!vxThread::GetThread(liveThreads[i])) {
            liveThreads[i] = liveThreads[--numLiveThreads];
        }
    }
    if (numLiveThreads < MAX_LIVE_THREADS) {
        return true;
    }
    if (!threadLimitWarned) {
        threadLimitWarned = true;
        gameLocal->PrintWarning("vxTrigger_Touch '%s' has %d script threads running: no more start until some end",
                                name.c_str(), MAX_LIVE_THREADS);
    }
    return false;
}

int vxTrigger_Touch::TouchingEntities(int* handles, int maxCount) const {
    if (!touchClipModel) {
        return 0;
    }
    vxBounds bounds;
    bounds.FromTransformedBounds(touchClipModel->GetBounds(), touchClipModel->GetOrigin(), touchClipModel->GetAxis());
    // Static, so every trigger of this class shares the one buffer; its contents count only within
    // this call.
    static vxClipModel* clipModels[MAX_GATHER];
    const int num = gameLocal->clip.ClipModelsTouchingBounds(bounds, -1, clipModels, MAX_GATHER);
    int count = 0;
    int volumeHandle = -1;  // set up once: a trace model's handle is built anew at each call
    for (int i = 0; i < num && count < maxCount; i++) {
        const vxClipModel* candidate = clipModels[i];
        // The entity the model belongs to; brushes and the world carry no trace model.
        const vxEntity* owner = candidate->GetEntity();
        if (!candidate->IsTraceModel() || !owner) {
            continue;
        }
        if (volumeHandle == -1) {
            volumeHandle = touchClipModel->Handle();
        }
        // The bounds query is only a coarse filter; this tests the two models against each other
        // at their real positions and axes.
        if (gameLocal->clip.ContentsModel(candidate->GetOrigin(), candidate, candidate->GetAxis(), -1, volumeHandle,
                                          touchClipModel->GetOrigin(), touchClipModel->GetAxis())) {
            handles[count++] = gameLocal->EntityHandle(owner);
        }
    }
    return count;
}

void vxTrigger_Touch::ActivateTouchingEntities() {
    if (!touchClipModel || !callFunction) {
        return;
    }
    // Handles, not pointers: a target or a script may remove an entity still on the list.
    int handles[MAX_GATHER];
    const int num = TouchingEntities(handles, MAX_GATHER);
    for (int i = 0; i < num; i++) {
        vxEntity* owner = gameLocal->EntityFromHandle(handles[i]);
        if (!owner) {
            continue;
        }
        ActivateTargets(owner);
        // Going on instead of returning keeps activating the targets for the remaining entities
        // when no thread may start.
        if (!ThreadRoomLeft()) {
            continue;
        }
        vxThread* thread = new vxThread(owner, callFunction);
        // ThreadRoomLeft has just returned true, so the index is at most 63.
        liveThreads[numLiveThreads++] = thread->GetThreadNum();
        thread->DelayedStart(0);
    }
}
