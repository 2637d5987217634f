// The platform lift: a binary mover raised by a living player on its trigger volume, in three
// modes (plain, held up while ridden, toggling with a second trigger at the top).
#include "game/movers/BinaryMover.h"

#include "core/geometry/TraceModel.h"
#include "game/SaveGame.h"
#include "game/entities/MoverEvents.h"
#include "game/entities/SpawnKeys.h"
#include "game/physics/ClipModel.h"
#include "game/player/Player.h"

const vxEventDef EV_Plat_GoToPos("goToPos", "d");

CLASS_DECLARATION(vxMover_Binary, vxPlat)
EVENT(EV_Touch, vxPlat::Event_Touch)
EVENT(EV_TeamBlocked, vxPlat::Event_TeamBlocked)
EVENT(EV_PartBlocked, vxPlat::Event_PartBlocked)
EVENT(EV_Plat_GoToPos, vxPlat::Event_GoToPos)
EVENT(EV_PostSpawn, vxPlat::Event_PostSpawn)
END_CLASS

namespace {

// How far the trigger stays inside the plat's edges, and how far it reaches above its top.
const float PLAT_TRIGGER_INSET = 33.0f;
const float PLAT_TRIGGER_RISE = 8.0f;
// A rider's touch holds a hold lift up this long.
const int PLAT_HOLD_MS = 100;

enum { PLAT_MODE_PLAIN = 0, PLAT_MODE_HOLD = 1, PLAT_MODE_TOGGLE = 2 };

}  // namespace

vxPlat::vxPlat() : trigger(nullptr), topTrigger(nullptr), localTriggerOrigin(0.0f, 0.0f, 0.0f), mode(0) {
    localTriggerAxis.Identity();
}

vxPlat::~vxPlat() {
    delete trigger;
    delete topTrigger;
}

void vxPlat::Spawn() {
    // The target's place is known once every map entity exists.
    if (spawnArgs.GetBool("use_target", "0") && gameLocal->GameState() == GAME_STATE_MAP_LOADING) {
        PostEventAfterMs(&EV_PostSpawn, 0);
        return;
    }
    SetUp();
}

void vxPlat::SetUp() {
    // Beyond the world the platform's two places would be NaN or far off: the keys go back to
    // their defaults, in the keys too, so what is saved loads back.
    DefaultUnusableSpawnKey(this, "height", "", SPAWN_WORLD_BOUND, "the platform's height less the lip");
    DefaultUnusableSpawnKey(this, "lip", "8", SPAWN_WORLD_BOUND, "8");
    const float speed = spawnArgs.GetFloat("speed", "100");
    spawnArgs.GetFloat("damage", "0", damage);
    spawnArgs.GetFloat("wait", "1", wait);
    const float lip = spawnArgs.GetFloat("lip", "8");
    const float accel = spawnArgs.GetFloat("accel_time", "0.25");
    const float decel = spawnArgs.GetFloat("decel_time", "0.25");
    float height;
    if (!spawnArgs.GetFloat("height", "0", height)) {
        const vxBounds& bounds = physicsObj.GetBounds();
        height = (bounds[1].z - bounds[0].z) - lip;
    }

    spawnArgs.GetInt("mode", "0", mode);
    bool noTouch = true;
    if (mode != PLAT_MODE_HOLD) {
        noTouch = spawnArgs.GetBool("no_touch", "0");
        if (mode == PLAT_MODE_TOGGLE) {
            spawnArgs.Set("toggle", "1");
        }
    }

    const vxVec3 origin = physicsObj.GetOrigin();
    vxEntity* target = spawnArgs.GetBool("use_target", "0") ? FirstValidTarget() : nullptr;
    vxVec3 lowered;
    vxVec3 raised;
    if (target && target->PhysicsObject()) {
        raised = target->PhysicsObject()->GetOrigin();
        lowered = origin;
    } else {
        raised = origin;
        lowered = origin - vxVec3(0.0f, 0.0f, height);
    }

    float seconds;
    if (spawnArgs.GetFloat("time", "1", seconds)) {
        InitByTime(lowered, raised, seconds, accel, decel);
    } else {
        InitBySpeed(lowered, raised, speed, accel, decel);
    }
    SetMoveState(AT_POS1, gameLocal->time);
    RefreshVisuals();

    if (!noTouch) {
        const vxBounds box = TriggerBounds(physicsObj.GetBounds());
        trigger = SpawnTrigger(box, pos1, MOVER_TRIGGER_CLIP_ID);
        if (mode == PLAT_MODE_TOGGLE) {
            topTrigger = SpawnTrigger(box, pos2, MOVER_SECOND_TRIGGER_CLIP_ID);
        }
    }
}

vxBounds vxPlat::TriggerBounds(const vxBounds& localBounds) {
    vxBounds box(vxVec3(localBounds[0].x + PLAT_TRIGGER_INSET, localBounds[0].y + PLAT_TRIGGER_INSET, localBounds[0].z),
                 vxVec3(localBounds[1].x - PLAT_TRIGGER_INSET, localBounds[1].y - PLAT_TRIGGER_INSET,
                        localBounds[1].z + PLAT_TRIGGER_RISE));
    // A plat too small for the inset keeps a one-unit trigger at its middle.
    for (int axis = 0; axis < 3; axis++) {
        if (box[1][axis] <= box[0][axis]) {
            box[0][axis] = (localBounds[0][axis] + localBounds[1][axis]) * 0.5f;
            box[1][axis] = box[0][axis] + 1.0f;
        }
    }
    return box;
}

vxClipModel* vxPlat::SpawnTrigger(const vxBounds& bounds, const vxVec3& position, int id) {
    vxTraceModel trm;
    trm.SetupBox(bounds);
    vxClipModel* model = new vxClipModel(trm);
    model->Link(gameLocal->clip, this, id, position, mat3Identity);
    model->SetContents(CONTENTS_TRIGGER);
    return model;
}

void vxPlat::StoreLocalTriggerPosition() {
    if (!trigger) {
        return;
    }
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    GetMasterPosition(masterOrigin, masterAxis);
    const vxMat3 toLocal = masterAxis.Transpose();
    localTriggerOrigin = (trigger->GetOrigin() - masterOrigin) * toLocal;
    localTriggerAxis = trigger->GetAxis() * toLocal;
}

void vxPlat::Save(vxSaveGame* savefile) const {
    savefile->WriteClipModel(trigger);
    savefile->WriteVec3(localTriggerOrigin);
    savefile->WriteMat3(localTriggerAxis);
    savefile->WriteClipModel(topTrigger);
    savefile->WriteInt(mode);
}

void vxPlat::Restore(vxRestoreGame* savefile) {
    delete trigger;
    trigger = nullptr;
    savefile->ReadClipModel(trigger);
    savefile->ReadVec3(localTriggerOrigin);
    savefile->ReadMat3(localTriggerAxis);
    delete topTrigger;
    topTrigger = nullptr;
    savefile->ReadClipModel(topTrigger);
    savefile->ReadInt(mode);
}

void vxPlat::Think() {
    vxMover_Binary::Think();
    vxVec3 masterOrigin;
    vxMat3 masterAxis;
    if ((thinkFlags & THINK_PHYSICS) && GetMasterPosition(masterOrigin, masterAxis) && trigger) {
        // The volumes ride with the master; each keeps its own number, so touches still tell
        // the lower volume from the upper one.
        const vxVec3 origin = masterOrigin + localTriggerOrigin * masterAxis;
        const vxMat3 axis = localTriggerAxis * masterAxis;
        trigger->Link(gameLocal->clip, this, trigger->GetId(), origin, axis);
        if (topTrigger) {
            topTrigger->Link(gameLocal->clip, this, topTrigger->GetId(), origin - pos1 + pos2, axis);
        }
    }
}

void vxPlat::PreBind() { vxMover_Binary::PreBind(); }

// The pointers are cleared or replaced whenever a volume is freed, so a stale one never matches.
bool vxPlat::OwnsTriggerClipModel(const vxClipModel* clipModel) const {
    return clipModel && (clipModel == trigger || clipModel == topTrigger);
}

void vxPlat::PostBind() {
    vxMover_Binary::PostBind();
    StoreLocalTriggerPosition();
}

void vxPlat::Event_Touch(vxEntity* other, vxTraceResult* trace) {
    if (!other || !other->IsOfClass(vxPlayer::Type) || other->health <= 0) {
        return;
    }
    const int touched = trace ? trace->c.id : -1;
    switch (mode) {
        case PLAT_MODE_PLAIN:
            if (moveState == AT_POS1 && trigger && touched == trigger->GetId()) {
                Activate(other);
            }
            break;
        case PLAT_MODE_HOLD:
            if (moveState == AT_POS1 || moveState == MOVING_TO_POS1) {
                Activate(other);
            }
            // Every touch puts the return off: it comes 100 ms after the rider's last.
            if (moveState == AT_POS2 || moveState == MOVING_TO_POS2) {
                PostUseToReturnToPos1(PLAT_HOLD_MS);
            }
            break;
        case PLAT_MODE_TOGGLE:
            if (gameLocal->time - stateTime <= vxMath::FloatToIntSat(wait * 1000.0f)) {
                break;
            }
            if ((moveState == AT_POS1 && trigger && touched == trigger->GetId()) ||
                (moveState == AT_POS2 && topTrigger && touched == topTrigger->GetId())) {
                Activate(other);
            }
            break;
        default: break;
    }
}

void vxPlat::Event_TeamBlocked(vxEntity*, vxEntity*) { Activate(GetActivator()); }

void vxPlat::Event_PartBlocked(vxEntity* blockingEntity) {
    if (damage > 0.0f && blockingEntity) {
        blockingEntity->Damage(this, this, zeroVec3, "damage_moverCrush", damage, -1);
    }
}

void vxPlat::Event_GoToPos(int pos) {
    vxEntity* player = gameLocal->LocalPlayer();
    if (!player) {
        return;
    }
    const bool up = pos == 0;
    if (up && (moveState == AT_POS1 || moveState == MOVING_TO_POS1)) {
        Activate(player);
    } else if (!up && (moveState == AT_POS2 || moveState == MOVING_TO_POS2)) {
        Activate(player);
    }
}

void vxPlat::Event_PostSpawn() { SetUp(); }
