// The interaction triggers: offers the player chooses from inside the volume, and the lane
// changer that sends the player to a target beside it on X.
#include <cstdlib>

#include "game/SaveGame.h"
#include "game/gamesys/GameTime.h"
#include "game/movers/TriggerKinds.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"

// Lets a player inside a volume choose an interaction, and fires it once chosen. A touch only
// offers the trigger's mode bits to the player; CanInteract tells whether a choice is open, and
// Event_Interact passes it to the virtual FireAction. The base version activates targets and runs
// the script, while the lane changer treats its targets as destinations and starts a forced move
// to one of them. Both share nextFireTime as their lockout, and the lane changer works out its
// mode bits from where its targets stand.
const vxEventDef EV_CheckTargets("<checkTargets>", nullptr);

CLASS_DECLARATION(vxTrigger, vxTrigger_Interact)
EVENT(EV_Touch, vxTrigger_Interact::Event_Touch)
EVENT(EV_Interact, vxTrigger_Interact::Event_Interact)
EVENT(EV_Activate, vxTrigger_Interact::Event_Activate)
END_CLASS

CLASS_DECLARATION(vxTrigger_Interact, vxTrigger_Interact_ChangeXpos)
EVENT(EV_CheckTargets, vxTrigger_Interact_ChangeXpos::Event_CheckTargets)
END_CLASS

namespace {

const float INFO_TEXT_SECONDS = 6.0f;
// Targets this close to the trigger's X are not beside it.
const float LANE_MIN_OFFSET = 10.0f;

// These are bits, so that one trigger can offer several interactions in a single mask.
const int INTERACT_USE = 1;
const int INTERACT_HIGHER_X = 2;
const int INTERACT_LOWER_X = 4;

vxPlayer* AsPlayer(vxEntity* ent) {
    return ent && ent->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(ent) : nullptr;
}

}  // namespace

// ---- general interaction ----

vxTrigger_Interact::vxTrigger_Interact() : wait(0.0f), nextFireTime(0), interactMode(0), triggerFirst(false) {}

void vxTrigger_Interact::Spawn() {
    spawnArgs.GetFloat("wait", "0.5", wait);
    spawnArgs.GetBool("triggerFirst", "0", triggerFirst);
    interactMode = 0;
    // Every key that begins with the prefix adds its bits: values 2 and 4 under two such keys give
    // 6. Text that is not a number adds 0.
    for (const vxKeyValue* kv = spawnArgs.MatchPrefix("interactMode"); kv;
         kv = spawnArgs.MatchPrefix("interactMode", kv)) {
        interactMode |= atoi(kv->GetValue().c_str());
    }
    nextFireTime = 0;
}

void vxTrigger_Interact::Save(vxSaveGame* savefile) const {
    savefile->WriteFloat(wait);
    savefile->WriteInt(nextFireTime);
    savefile->WriteBool(triggerFirst);
    savefile->WriteInt(interactMode);
}

void vxTrigger_Interact::Restore(vxRestoreGame* savefile) {
    savefile->ReadFloat(wait);
    savefile->ReadInt(nextFireTime);
    savefile->ReadBool(triggerFirst);
    savefile->ReadInt(interactMode);
}

bool vxTrigger_Interact::CanInteract(int flags) const {
    if (triggerFirst || nextFireTime > gameLocal->time) {
        return false;
    }
    // With mode 6, flags 2 pass and flags 1 do not; mode 0 refuses everything.
    return (flags & interactMode) != 0;
}

void vxTrigger_Interact::FireAction(vxPlayer* player, int) {
    ActivateTargets(player);
    RunScriptFunction();
    const char* infoText = spawnArgs.GetString("infoText", "");
    if (infoText[0]) {
        player->ShowInfo(infoText, INFO_TEXT_SECONDS);
    }
    if (wait >= 0.0f) {
        nextFireTime = vxGameTime::TimeAfter(gameLocal->time, wait);
    } else {
        // The removal is only queued, so the spent mark keeps the trigger locked until it happens.
        nextFireTime = TRIGGER_SPENT;
        PostEventAfterMs(&EV_ImmediateRemove, 0);
    }
}

void vxTrigger_Interact::Event_Touch(vxEntity* other, vxTraceResult*) {
    if (triggerFirst) {
        return;
    }
    if (vxPlayer* player = AsPlayer(other)) {
        // The player's mask for this frame: it shows the offers and answers its inputs.
        player->AddAvailableInteraction(interactMode);
    }
}

void vxTrigger_Interact::Event_Interact(vxEntity* activator, int kind) {
    vxPlayer* player = AsPlayer(activator);
    if (!player) {
        return;
    }
    // Set before FireAction, so CanInteract already refuses while the targets are being activated;
    // FireAction then writes the real lockout.
    nextFireTime = vxGameTime::TimeAfterMs(gameLocal->time, 1);
    FireAction(player, kind);
}

// Activation never fires the trigger; it only lifts the triggerFirst hold.
void vxTrigger_Interact::Event_Activate(vxEntity*) { triggerFirst = false; }

// ---- lane changer ----

void vxTrigger_Interact_ChangeXpos::Spawn() {
    if (!spawnArgs.MatchPrefix("target")) {
        gameLocal->PrintWarning("%s has no targets!", name.c_str());
        interactMode = 0;
        Disable();
        return;
    }
    if (gameLocal->GameState() == GAME_STATE_MAP_LOADING) {
        // The target list is resolved once every map entity exists.
        PostEventAfterMs(&EV_CheckTargets, 0);
    } else {
        UpdateInteractMode();
    }
}

vxEntity* vxTrigger_Interact_ChangeXpos::FindXposTarget(bool higher) const {
    const float x = physics->GetOrigin().x;
    for (int i = 0; i < targets.Num(); i++) {
        vxEntity* target = targets[i].GetEntity();
        if (!target || !target->PhysicsObject()) {
            continue;
        }
        const float offset = target->PhysicsObject()->GetOrigin().x - x;
        // List order decides, not distance. For a trigger at X 100 with targets at 105, 130 and
        // 60, the higher side gives 130, since 105 is only 5 away, and the lower side gives 60.
        if (higher ? offset > LANE_MIN_OFFSET : offset < -LANE_MIN_OFFSET) {
            return target;
        }
    }
    return nullptr;
}

void vxTrigger_Interact_ChangeXpos::UpdateInteractMode() {
    // This replaces whatever the spawn keys put in the mode; targets on both sides give 6.
    interactMode = (FindXposTarget(true) ? INTERACT_HIGHER_X : 0) | (FindXposTarget(false) ? INTERACT_LOWER_X : 0);
}

void vxTrigger_Interact_ChangeXpos::FireAction(vxPlayer* player, int kind) {
    const bool higher = (kind & INTERACT_HIGHER_X) != 0;
    if (vxEntity* target = FindXposTarget(higher)) {
        const bool canAbort = spawnArgs.GetBool("canAbort", "1");
        // The script runs only if the move was accepted; a refused start still gets the lockout
        // below.
        if (forcedMoves && forcedMoves->StartForcedMove(player, target, 0, canAbort, 0, false)) {
            RunScriptFunction();
        }
    } else {
        gameLocal->PrintWarning("vxTrigger_Interact_ChangeXpos::failed to find the target\n");
        // Dropping the bit stops the trigger from offering a side that no longer has a target.
        interactMode &= ~(higher ? INTERACT_HIGHER_X : INTERACT_LOWER_X);
    }
    // A wait of 0.5 locks for 500 ms. Zero or a negative wait locks for 1 ms, so here a negative
    // wait does not remove the trigger as it does in the base class.
    nextFireTime = vxGameTime::TimeAfterMs(gameLocal->time, wait > 0.0f ? vxGameTime::SecondsToMs(wait) : 1);
}
