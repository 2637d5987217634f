// The think bits and the active list, dormancy, the base think, and the bind team's physics
// step, which moves the whole team or undoes the move when a member is blocked.
#include "game/GameServices.h"
#include "game/entities/Entity.h"
#include "game/entities/MoverEvents.h"
#include "game/physics/Physics.h"

namespace {

const int DELAY_DORMANT_TIME = 3000;

// Movers and actors push what they touch: their activation reorders the active list.
bool IsPusherPhysics(const vxPhysics* phys) {
    if (!phys) {
        return false;
    }
    static const vxClassRecord* const parametric = vxClassRecord::FindByName("vxPhysics_Parametric");
    static const vxClassRecord* const actor = vxClassRecord::FindByName("vxPhysics_Actor");
    return (parametric && phys->IsOfClass(*parametric)) || (actor && phys->IsOfClass(*actor));
}

}  // namespace

void vxEntity::SetActivityFlags(int flags) {
    const int oldFlags = thinkFlags;
    if (flags & THINK_PHYSICS) {
        if (teamMaster && teamMaster != this) {
            teamMaster->SetActivityFlags(THINK_PHYSICS);
        } else if (!(thinkFlags & THINK_PHYSICS) && IsPusherPhysics(physics)) {
            gameLocal->sortPushers = true;
        }
    }
    thinkFlags |= flags;
    if (!thinkFlags) {
        return;
    }
    if (!IsActive()) {
        activeNode.AddToEnd(gameLocal->activeEntities);
    } else if (!oldFlags) {
        // Cleared earlier this frame and counted for the unlink that no longer happens.
        gameLocal->numEntitiesToDeactivate--;
    }
}

void vxEntity::ClearActivityFlags(int flags) {
    const int asked = flags;
    if ((flags & THINK_PHYSICS) && teamMaster == this) {
        // The master runs the team's physics while a member still moves or hangs on a joint.
        for (vxEntity* ent = teamChain; ent; ent = ent->teamChain) {
            if ((ent->thinkFlags & THINK_PHYSICS) || (ent->bindMaster == this && ent->bindJoint != -1)) {
                flags &= ~THINK_PHYSICS;
                break;
            }
        }
    }
    if (thinkFlags) {
        thinkFlags &= ~flags;
        if (!thinkFlags && IsActive()) {
            // The game unlinks it after the frame.
            gameLocal->numEntitiesToDeactivate++;
        }
    }
    if ((asked & THINK_PHYSICS) && teamMaster && teamMaster != this && teamMaster->IsAtRest()) {
        teamMaster->ClearActivityFlags(THINK_PHYSICS);
    }
}

bool vxEntity::DoDormantTests() {
    if (entityFlags.neverDormant) {
        return false;
    }
    if (!gameLocal->InPlayerAreas(this)) {
        if (dormantStart == 0) {
            dormantStart = gameLocal->time;
        }
        return gameLocal->time - dormantStart >= DELAY_DORMANT_TIME;
    }
    if (!entityFlags.hasAwakened && !gameLocal->InPlayerPVS(this)) {
        return true;
    }
    // Once woken, only being cut off from the players' areas makes it dormant again.
    dormantStart = 0;
    entityFlags.hasAwakened = true;
    return false;
}

bool vxEntity::CheckDormant() {
    const bool dormant = DoDormantTests();
    if (dormant && !entityFlags.isDormant) {
        entityFlags.isDormant = true;
        DormantBegin();
    } else if (!dormant && entityFlags.isDormant) {
        entityFlags.isDormant = false;
        DormantEnd();
    }
    return dormant;
}

void vxEntity::Think() {
    RunPhysics();
    if (thinkFlags & THINK_PRESENT) {
        Present();
    }
    if (thinkFlags & THINK_DAMAGE_EFFECTS) {
        UpdateDamageEffects();
    }
}

void vxEntity::ClientThink() {
    RunPhysics();
    Present();
}

bool vxEntity::RunPhysics() {
    if (!(thinkFlags & THINK_PHYSICS)) {
        if (UpdatePoseControllers()) {
            SetActivityFlags(THINK_ANIMATE);
        }
        return false;
    }
    // The master runs the whole team.
    if (teamMaster && teamMaster != this) {
        return false;
    }
    const int startTime = gameLocal->previousTime;
    const int endTime = gameLocal->time;
    gameLocal->pusher.BeginPushRecord();

    // Team members do not block each other while the team moves.
    for (vxEntity* part = this; part; part = part->teamChain) {
        if (part->physics) {
            if (!part->entityFlags.solidForTeam) {
                part->physics->DisableClip();
            }
            part->physics->SaveState();
        }
    }

    vxEntity* blockedPart = nullptr;
    for (vxEntity* part = this; part; part = part->teamChain) {
        if (!part->physics) {
            continue;
        }
        const bool moved = part->physics->Evaluate(endTime - startTime, endTime);
        if (part->physics->GetBlockingEntity()) {
            blockedPart = part;
            break;
        }
        if (moved || part->entityFlags.forcePhysicsUpdate) {
            part->RefreshVisuals();
        }
        if (part->UpdatePoseControllers()) {
            part->SetActivityFlags(THINK_ANIMATE);
        }
    }

    for (vxEntity* part = this; part; part = part->teamChain) {
        if (part->physics && !part->entityFlags.solidForTeam) {
            part->physics->EnableClip();
        }
    }

    if (!blockedPart) {
        for (int i = 0; i < gameLocal->pusher.NumPushed(); i++) {
            vxEntity* pushed = gameLocal->pusher.GetPushedEntity(i);
            if (pushed && pushed->physics) {
                pushed->physics->SetPushed(endTime - startTime);
            }
        }
        if (gameLocal->isClient) {
            return true;
        }
        for (vxEntity* part = this; part; part = part->teamChain) {
            if (!part->physics) {
                continue;
            }
            const int linearEnd = part->physics->GetLinearEndTime();
            if (linearEnd > startTime && linearEnd <= endTime) {
                part->ProcessEventNow(&EV_ReachedPos);
            }
            const int angularEnd = part->physics->GetAngularEndTime();
            if (angularEnd > startTime && angularEnd <= endTime) {
                part->ProcessEventNow(&EV_ReachedAng);
            }
        }
        return true;
    }

    // Blocked: the members moved so far go back, and the whole team skips this frame's motion.
    for (vxEntity* part = this; part != blockedPart; part = part->teamChain) {
        if (part->physics) {
            part->physics->RestoreState();
            part->RefreshVisuals();
        }
    }
    for (vxEntity* part = this; part; part = part->teamChain) {
        if (part->physics) {
            part->physics->UpdateTime(endTime);
        }
    }
    gameLocal->pusher.RevertPushedEntities();
    if (gameLocal->isClient) {
        return false;
    }
    vxEntity* blocking = blockedPart->physics->GetBlockingEntity();
    FireSignal(SIG_BLOCKED);
    ProcessEventNow2(&EV_TeamBlocked, vxEventArg(static_cast<const vxEntity*>(blockedPart)),
                     vxEventArg(static_cast<const vxEntity*>(blocking)));
    blockedPart->ProcessEventNow1(&EV_PartBlocked, vxEventArg(static_cast<const vxEntity*>(blocking)));
    return false;
}
