// The ballistic aim of a projectile that falls: the launch direction that brings it from the fire
// position to the target, tried on the lower arc first and checked for a free flight. The
// monster's PredictTrajectory hook, whose callers take a direction alone, answers through it.
#ifndef VX_GAME_AI_AITRAJECTORY_H
#define VX_GAME_AI_AITRAJECTORY_H

#include "core/math/Vector.h"

class vxClipModel;
class vxEntity;

namespace vxAIBallistic {

// True when a free trajectory hits the target; aimDir is written in every case (the first arc's
// direction, or straight at the target when no arc reaches it). drawTime > 0 draws the test.
bool PredictTrajectory(const vxVec3& firePos, const vxVec3& target, float projectileSpeed, const vxVec3& projGravity,
                       const vxClipModel* clip, int clipmask, float maxHeight, const vxEntity* ignore,
                       const vxEntity* targetEntity, int drawTime, vxVec3& aimDir);
// Whether the arc from start to end, launched with that vertical speed, stays below maxHeight
// and meets nothing before the target entity.
bool TrajectoryClear(const vxVec3& start, const vxVec3& end, float zVel, float gravity, float time, float maxHeight,
                     const vxClipModel* clip, int clipmask, const vxEntity* ignore, const vxEntity* targetEntity,
                     int drawTime);

// The hook's form: the direction alone, drawn for a frame when asked.
vxVec3 AimDirection(const vxVec3& firePos, const vxVec3& target, float projectileSpeed, const vxVec3& projGravity,
                    const vxClipModel* clip, int clipmask, float maxHeight, const vxEntity* ignore,
                    const vxEntity* targetEntity, bool drawTrajectory);

}  // namespace vxAIBallistic

#endif
