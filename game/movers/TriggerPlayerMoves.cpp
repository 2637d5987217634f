// The check-point, forced-movement and blocked-movement triggers: multi triggers whose firing
// records a check point, starts a forced movement of the player, or aborts one.
#include "core/math/Math.h"
#include "game/gamesys/GameTime.h"
#include "game/movers/TriggerKinds.h"
#include "game/physics/Physics.h"
#include "game/player/Player.h"

namespace {

// Start mode 1 is the player's ground-only start; the duration is its block time.
class vxPlayerForcedMoves : public vxForcedMoves {
public:
    bool StartForcedMove(vxPlayer* player, vxEntity* destination, int duration, bool abortable, int startMode,
                         bool force) override {
        return player->StartForcedMove(destination, duration, abortable, startMode != 0, force);
    }
    void AbortForcedMove(vxPlayer* player) override { player->AbortForcedMove(); }
};

vxPlayerForcedMoves playerForcedMoves;

}  // namespace

vxForcedMoves* forcedMoves = &playerForcedMoves;

CLASS_DECLARATION(vxTrigger_Multi, vxTrigger_CheckPoint)
END_CLASS

CLASS_DECLARATION(vxTrigger_Multi, vxTrigger_ForceMov)
END_CLASS

CLASS_DECLARATION(vxTrigger_Multi, vxTrigger_BlockMov)
END_CLASS

namespace {

// Off by less than this the player is moved onto the trigger's X at once; further, it walks.
const int SAFE_X_SNAP_LIMIT = 10;

// A null activator counts as something that is not a player.
vxPlayer* AsPlayer(vxEntity* ent) {
    return ent && ent->IsOfClass(vxPlayer::Type) ? static_cast<vxPlayer*>(ent) : nullptr;
}

bool StartForcedMove(vxPlayer* player, vxEntity* destination, bool abortable, int startMode, bool force) {
    return forcedMoves && forcedMoves->StartForcedMove(player, destination, 0, abortable, startMode, force);
}

}  // namespace

void vxTrigger_CheckPoint::FireAction(vxEntity* activator) {
    vxTrigger_Multi::FireAction(activator);
    if (vxPlayer* player = AsPlayer(activator)) {
        player->ReachCheckpoint(this, spawnArgs.GetBool("useMyOrigin", "0"));
    }
}

void vxTrigger_ForceMov::FireAction(vxEntity* activator) {
    vxPlayer* player = AsPlayer(activator);
    if (!player) {
        gameLocal->PrintWarning("activator is not an vxPlayer");
        return;
    }
    const bool started = spawnArgs.GetBool("safeXpos", "0") ? MoveToSafeXpos(player) : StartMoveToTarget(player);
    if (!started) {
        // Ready again next frame, while the player still stands in the volume.
        nextFireTime = vxGameTime::TimeAfterMs(gameLocal->time, 1);
        return;
    }
    RunScriptFunction();
    if (wait >= 0.0f) {
        nextFireTime = vxGameTime::TimeAfter(gameLocal->time, wait + random * gameLocal->random.CRandomFloat());
    } else {
        nextFireTime = TRIGGER_SPENT;
        PostEventAfterMs(&EV_ImmediateRemove, 0);
    }
}

bool vxTrigger_ForceMov::StartMoveToTarget(vxPlayer* player) {
    vxEntity* target = FirstValidTarget();
    if (!target) {
        gameLocal->PrintWarning("%s has no valid targets!", name.c_str());
        return false;
    }
    return StartForcedMove(player, target, false, 1, spawnArgs.GetBool("forceStart", "0"));
}

bool vxTrigger_ForceMov::MoveToSafeXpos(vxPlayer* player) {
    const float triggerX = physics->GetOrigin().x;
    int offset = vxMath::FloatToIntSat(player->PhysicsObject()->GetOrigin().x - triggerX);
    offset = offset < 0 ? -offset : offset;
    if (offset == 0) {
        return true;
    }
    if (offset < SAFE_X_SNAP_LIMIT) {
        player->SetXLockPosition(triggerX);
        return true;
    }
    if (!StartForcedMove(player, this, false, 1, true)) {
        return false;
    }
    // A running movement applies the lock when it ends.
    player->SetXPositionLock(true);
    return true;
}

void vxTrigger_BlockMov::FireAction(vxEntity* activator) {
    if (vxPlayer* player = AsPlayer(activator)) {
        if (forcedMoves) {
            forcedMoves->AbortForcedMove(player);
        }
    }
    nextFireTime = vxGameTime::TimeAfterMs(gameLocal->time, 1);
}
