// The trail wrapper: a trail generator fed from the entity's origin and up axis.
#include "game/entities/TrailWrapper.h"

#include "core/geometry/TraceModel.h"
#include "core/math/Matrix.h"
#include "game/SaveGame.h"
#include "game/items/TrailManager.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics.h"

namespace {

// Movement below this on every axis feeds no new points.
const float TRAIL_POINT_THRESHOLD = 1.0f;

// Each axis is tested by itself, and a difference of exactly the threshold doesn't count: a move
// of (0.9, 0.9, 0.9) is no movement, (1.1, 0, 0) is.
bool MovedFrom(const vxVec3& a, const vxVec3& b) {
    for (int i = 0; i < 3; i++) {
        if (vxMath::Fabs(a[i] - b[i]) > TRAIL_POINT_THRESHOLD) {
            return true;
        }
    }
    return false;
}

}  // namespace

vxTrailWrapper::vxTrailWrapper() : trail(nullptr), trailSize(0) {
    // The first think compares against these: left unset it reads whatever the memory held.
    for (int i = 0; i < 2; i++) {
        lastPoints[i].Zero();
        currentPoints[i].Zero();
    }
}

vxTrailWrapper::~vxTrailWrapper() {
    // The trail belongs to the manager, so it is handed back there, and only if the game and its
    // manager still exist.
    if (gameLocal && gameLocal->trailManager) {
        gameLocal->trailManager->FreeTrail(trail);
    }
    trail = nullptr;
}

void vxTrailWrapper::Spawn() {
    // Read ahead of the possible start below, since Think uses it to place the trail's second
    // edge.
    trailSize = spawnArgs.GetInt("trailSize", "25");
    if (spawnArgs.GetInt("startActive", "0")) {
        RestartTrail();
    }
    vxTraceModel box;
    box.SetupBox(vxBounds(vxVec3(-4.0f, -4.0f, -4.0f), vxVec3(4.0f, 4.0f, 4.0f)));
    physics->SetClipModel(new vxClipModel(box), 1.0f);
    // The 8-unit box gives the entity a clip model, but contents of 0 keep it from being solid.
    physics->SetContents(0);
}

void vxTrailWrapper::Save(vxSaveGame* savefile) const {
    const vxTrailManager* manager = gameLocal->trailManager;
    // The trail is saved as its id in the manager; Restore takes 0 as "no trail" and looks up
    // anything else.
    savefile->WriteInt(manager ? manager->GetTrailUID(trail) : 0);
    savefile->WriteInt(trailSize);
}

void vxTrailWrapper::Restore(vxRestoreGame* savefile) {
    int uid;
    savefile->ReadInt(uid);
    const vxTrailManager* manager = gameLocal->trailManager;
    trail = uid != 0 && manager ? manager->FindTrailByUID(uid) : nullptr;
    savefile->ReadInt(trailSize);
    // The points aren't saved. Starting from zero, the first think after loading normally counts
    // as movement.
    for (int i = 0; i < 2; i++) {
        lastPoints[i].Zero();
        currentPoints[i].Zero();
    }
}

void vxTrailWrapper::StartTrail() {
    const vxKeyValue* def = spawnArgs.FindKey("def_trail");
    if (!def) {
        gameLocal->PrintWarning("vxTrailWrapper '%s' has not trail defined! ", Name());
        return;
    }
    vxTrailManager* manager = gameLocal->trailManager;
    // Stays null without a manager or when none can be allocated, so callers must check trail
    // afterwards.
    trail = manager ? manager->AllocateTrail() : nullptr;
    if (trail) {
        trail->StartFromDef(def->GetValue().c_str());
        SetActivityFlags(THINK_LOGIC);
    }
}

void vxTrailWrapper::RestartTrail() {
    if (!trail) {
        StartTrail();
        if (!trail) {
            return;
        }
    }
    trail->Restart();
    SetActivityFlags(THINK_LOGIC);
}

// Disables the trail but keeps the pointer, so RestartTrail can reuse it instead of allocating
// another.
void vxTrailWrapper::StopTrail() {
    if (trail) {
        trail->Disable();
        ClearActivityFlags(THINK_LOGIC);
    }
}

void vxTrailWrapper::Event_Activate(vxEntity*) {
    if (!trail) {
        RestartTrail();
        return;
    }
    // A trail already fading is restarted rather than faded again, so triggering twice in quick
    // succession brings it back.
    if (trail->IsRunning() && !trail->IsFading()) {
        trail->FadeOut();
    } else {
        trail->Restart();
    }
    // Needed for the fade too: Think goes on until the trail is no longer running, then clears the
    // flag itself.
    SetActivityFlags(THINK_LOGIC);
}

void vxTrailWrapper::Hide() {
    vxEntity::Hide();
    StopTrail();
}

void vxTrailWrapper::Show() {
    vxEntity::Show();
    // Starts the trail even if it wasn't running before the entity was hidden, allocating one if
    // there is none yet.
    RestartTrail();
}

void vxTrailWrapper::Think() {
    vxEntity::Think();
    if (!(thinkFlags & THINK_LOGIC)) {
        return;
    }
    if (!trail || !trail->IsRunning()) {
        ClearActivityFlags(THINK_LOGIC);
        return;
    }
    currentPoints[0] = physics->GetOrigin();
    // The second edge lies trailSize units up the entity's own axis: upright at (0, 0, 10) with
    // size 25, it is (0, 0, 35).
    currentPoints[1] = currentPoints[0] + static_cast<float>(trailSize) * physics->GetAxis()[2];
    // Checking both edges catches an entity that tilts in place, where only the far one moves.
    if (MovedFrom(currentPoints[0], lastPoints[0]) || MovedFrom(currentPoints[1], lastPoints[1])) {
        trail->AddPoints(currentPoints[0], currentPoints[1]);
    } else {
        trail->RemovePoints();
    }
    // Stored on every think, moved or not, so the threshold applies to the movement between two
    // thinks, not to the distance since the last point added.
    lastPoints[0] = currentPoints[0];
    lastPoints[1] = currentPoints[1];
}
