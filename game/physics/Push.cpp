// The pusher's record of pushed entities; its clip operations do not push yet.
#include "game/physics/Push.h"

#include <cstring>

#include "game/physics/Physics.h"

vxPusher::vxPusher() : numPushed(0) { memset(pushed, 0, sizeof(pushed)); }

void vxPusher::RememberPushedEntity(vxEntity*) {}

void vxPusher::RevertPushedEntities() {}

static void FreeMove(vxTraceResult& results, const vxVec3& endpos, const vxMat3& endAxis) {
    memset(&results, 0, sizeof(results));
    results.fraction = 1.0f;
    results.endpos = endpos;
    results.endAxis = endAxis;
}

float vxPusher::ClipTranslationalPush(vxTraceResult& results, vxEntity*, int, const vxVec3& newOrigin, const vxVec3&) {
    FreeMove(results, newOrigin, mat3Identity);
    return 0.0f;
}

float vxPusher::ClipRotationalPush(vxTraceResult& results, vxEntity*, int, const vxMat3& newAxis, const vxRotation&) {
    FreeMove(results, zeroVec3, newAxis);
    return 0.0f;
}

float vxPusher::ClipCombinedPush(vxTraceResult& results, vxEntity*, int, const vxVec3&, const vxMat3&,
                                 vxVec3& newOrigin, vxMat3& newAxis) {
    FreeMove(results, newOrigin, newAxis);
    return 0.0f;
}
