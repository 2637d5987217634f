// The stand-in trajectory prediction: straight at the point.
#include "game/ai/AI.h"

#include "core/math/Vector.h"
#include "game/entities/Entity.h"

namespace {

vxVec3 AimStraight(const vxVec3& start, const vxVec3& target, float, const vxVec3&, const vxClipModel*, int, float,
                   const vxEntity*, const vxEntity*, bool) {
    vxVec3 dir = target - start;
    dir.Normalize();
    return dir;
}

bool OfMonsterClass(const vxEntity* ent) {
    const vxClassRecord* monster = vxClassRecord::FindByName("vxAI");
    return ent && monster && ent->IsOfClass(*monster);
}

}  // namespace

vxVec3 (*vxAI::PredictTrajectory)(const vxVec3&, const vxVec3&, float, const vxVec3&, const vxClipModel*, int, float,
                                  const vxEntity*, const vxEntity*, bool) = AimStraight;

void (*vxAI::TalkTo)(vxEntity*, vxPlayer*) = nullptr;

bool (*vxAI::IsMonster)(const vxEntity*) = OfMonsterClass;
