// The goal-search tests a monster hands the navigation: cover from a position, an area out of
// range of a target, and an area from which it can fire at its target. Each lives for one search
// and holds its PVS set for exactly that time.
#ifndef VX_GAME_AI_AIGOALS_H
#define VX_GAME_AI_AIGOALS_H

#include "core/geometry/Bounds.h"
#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "game/Pvs.h"
#include "game/ai/AAS.h"

class vxAI;
class vxEntity;

// The PVS areas of an area's probe box: its centre raised by 1 and widened by 16.
int AreaProbePVSAreas(const vxAAS* aas, int areaNum, int* pvsAreas, int maxAreas);

class vxAASFindCover : public vxAASCallback {
public:
    explicit vxAASFindCover(const vxVec3& hideFromPos);
    ~vxAASFindCover() override;
    vxAASFindCover(const vxAASFindCover&) = delete;
    vxAASFindCover& operator=(const vxAASFindCover&) = delete;

    bool TestArea(const vxAAS* aas, int areaNum) override;

private:
    vxPVSHandle hidePVS;
    int PVSAreas[4];
};

class vxAASFindAreaOutOfRange : public vxAASCallback {
public:
    vxAASFindAreaOutOfRange(const vxVec3& targetPos, float range);

    bool TestArea(const vxAAS* aas, int areaNum) override;

private:
    vxVec3 targetPos;
    float maxDistSqr;
};

class vxAASFindAttackPosition : public vxAASCallback {
public:
    vxAASFindAttackPosition(vxAI* self, const vxMat3& gravityAxis, vxEntity* target, const vxVec3& targetPos,
                            const vxVec3& eyeOffset);
    ~vxAASFindAttackPosition() override;
    vxAASFindAttackPosition(const vxAASFindAttackPosition&) = delete;
    vxAASFindAttackPosition& operator=(const vxAASFindAttackPosition&) = delete;

    bool TestArea(const vxAAS* aas, int areaNum) override;

private:
    vxAI* self;
    vxEntity* target;
    vxBounds excludeBounds;
    vxVec3 targetPos;
    vxVec3 eyeOffset;
    vxMat3 gravityAxis;
    vxPVSHandle targetPVS;
    int PVSAreas[4];
};

#endif
