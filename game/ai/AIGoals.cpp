// The monster's goal-search tests. Each test runs its cheap steps first and stops at the first
// refusal; the PVS sets are built once per search by the constructors.
#include "game/ai/AIGoals.h"

#include "game/GameServices.h"
#include "game/ai/AI.h"
#include "game/ai/AIMath.h"
#include "game/physics/Clip.h"

namespace {

// Passed as the limit whenever an area list is filled, so the PVSAreas members must have room for
// at least this many entries.
const int MAX_PVS_AREAS = 4;
const int CONTENTS_OPAQUE = 2;

// The box a monster would hide in or fire from at pos.
int StandingPVSAreas(const vxVec3& pos, int* pvsAreas) {
    // pos is taken at the feet: the box is 32 wide and reaches 64 up, but not below pos.
    const vxBounds box(pos - vxVec3(16, 16, 0), pos + vxVec3(16, 16, 64));
    return gameLocal->pvs.GetPVSAreas(box, pvsAreas, MAX_PVS_AREAS);
}

}  // namespace

int AreaProbePVSAreas(const vxAAS* aas, int areaNum, int* pvsAreas, int maxAreas) {
    vxVec3 centre = aas->AreaCenter(areaNum);
    // The lift by 1 makes the probe reach from 15 below the area centre to 17 above it.
    centre.z += 1.0f;
    const vxBounds box(centre - vxVec3(16, 16, 16), centre + vxVec3(16, 16, 16));
    return gameLocal->pvs.GetPVSAreas(box, pvsAreas, maxAreas);
}

// Cover.

vxAASFindCover::vxAASFindCover(const vxVec3& hideFromPos) {
    const int numPVSAreas = StandingPVSAreas(hideFromPos, PVSAreas);
    // The handle must stay valid for every TestArea call, so it is held until the destructor frees
    // it.
    hidePVS = gameLocal->pvs.SetupCurrentPVSFromAreas(PVSAreas, numPVSAreas, PVS_TYPE_NORMAL);
}

vxAASFindCover::~vxAASFindCover() { gameLocal->pvs.FreeCurrentPVS(hidePVS); }

// Accepts an area only when the PVS of the hiding point does not reach it. No trace is made, so an
// area that is potentially visible is refused even if something blocks the actual view.
bool vxAASFindCover::TestArea(const vxAAS* aas, int areaNum) {
    int areas[MAX_PVS_AREAS];
    const int numAreas = AreaProbePVSAreas(aas, areaNum, areas, MAX_PVS_AREAS);
    return !gameLocal->pvs.InCurrentPVS(hidePVS, areas, numAreas);
}

// Out of range.

vxAASFindAreaOutOfRange::vxAASFindAreaOutOfRange(const vxVec3& targetPos, float range)
    : targetPos(targetPos), maxDistSqr(range * range) {}

bool vxAASFindAreaOutOfRange::TestArea(const vxAAS* aas, int areaNum) {
    const vxVec3 centre = aas->AreaCenter(areaNum);
    // A range of zero turns the distance test off and leaves only the line of sight.
    if (maxDistSqr > 0.0f) {
        // Height does not count.
        const float dx = targetPos.x - centre.x;
        const float dy = targetPos.y - centre.y;
        // Squares are compared to spare a root: with a range of 300, offsets of 200 and 200 give
        // 80000 against 90000 and the area is refused. Exactly 300 away passes.
        if (dx * dx + dy * dy < maxDistSqr) {
            return false;
        }
    }
    vxTraceResult tr;
    // With no clip model this sweeps a point, from the target to just above the area centre.
    gameLocal->clip.Translation(tr, targetPos, centre + vxVec3(0, 0, 1), nullptr, mat3Identity, CONTENTS_OPAQUE,
                                nullptr);
    // Distance alone is not enough: the line must arrive unblocked, so the area chosen is in open
    // view of targetPos.
    return tr.fraction >= 1.0f;
}

// Attack position.

vxAASFindAttackPosition::vxAASFindAttackPosition(vxAI* self, const vxMat3& gravityAxis, vxEntity* target,
                                                 const vxVec3& targetPos, const vxVec3& eyeOffset)
    : self(self),
      target(target),
      excludeBounds(vxVec3(-64, -64, -8), vxVec3(64, 64, 64)),
      targetPos(targetPos),
      eyeOffset(eyeOffset),
      gravityAxis(gravityAxis) {
    // Moves the box from monster space to the world once; it does not follow the monster later.
    // From the origin, a fire position at (50, 0, 1) lies inside and is refused.
    excludeBounds = excludeBounds + self->PhysicsObject()->GetOrigin();
    const int numPVSAreas = StandingPVSAreas(targetPos, PVSAreas);
    targetPVS = gameLocal->pvs.SetupCurrentPVSFromAreas(PVSAreas, numPVSAreas, PVS_TYPE_NORMAL);
}

vxAASFindAttackPosition::~vxAASFindAttackPosition() { gameLocal->pvs.FreeCurrentPVS(targetPVS); }

bool vxAASFindAttackPosition::TestArea(const vxAAS* aas, int areaNum) {
    vxVec3 firePos = aas->AreaCenter(areaNum);
    firePos.z += 1.0f;
    // Never where the monster stood when the search began.
    if (vxAIMath::BoundsContain(excludeBounds, firePos)) {
        return false;
    }
    int areas[MAX_PVS_AREAS];
    const int numAreas = AreaProbePVSAreas(aas, areaNum, areas, MAX_PVS_AREAS);
    // Weeds out areas by PVS before the costlier aim test. The set was built from targetPos, so it
    // does not follow a target that moves during the search.
    if (!gameLocal->pvs.InCurrentPVS(targetPVS, areas, numAreas)) {
        return false;
    }
    const vxVec3 toTarget = targetPos - firePos;
    // Height is dropped in the gravity frame, so the eye offset is only turned about the vertical
    // and not tilted. An offset of 16 forward and 60 up becomes 16 towards the target and still 60
    // up.
    vxVec3 dir(toTarget * gravityAxis[0], toTarget * gravityAxis[1], 0.0f);
    dir.Normalize();
    firePos += eyeOffset * dir.ToMat3();
    vxVec3 aimDir;
    // Only the yes or no counts here; the direction written to aimDir is discarded.
    return self->GetAimDir(firePos, target, self, aimDir);
}
