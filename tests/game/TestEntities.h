// The entity classes the game tests register. Both game test programs link them, so the class
// listing they print is the same.
#ifndef VX_TESTS_GAME_TESTENTITIES_H
#define VX_TESTS_GAME_TESTENTITIES_H

#include <string>
#include <vector>

#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "game/entities/Entity.h"

// An entity whose bind master's placement a test sets.
class vxTestEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxTestEntity);

    bool bound = false;
    vxVec3 masterOrigin = vxVec3(0, 0, 0);
    vxMat3 masterAxis = mat3Identity;
    bool GetMasterPosition(vxVec3& origin, vxMat3& axis) const override;
};

// A plain entity class for spawning: it records its dormancy hooks and the mover events, and
// lets tests reach the entity base's protected state.
class vxSpawnTestEntity : public vxEntity {
public:
    CLASS_PROTOTYPE(vxSpawnTestEntity);

    std::vector<std::string> calls;
    bool poseChanged = false;

    void DormantBegin() override { calls.push_back("dormant"); }
    void DormantEnd() override { calls.push_back("awake"); }
    bool UpdatePoseControllers() override { return poseChanged; }

    renderEntity_t& Render() { return renderEntity; }
    int ModelHandle() const { return modelDefHandle; }
    int PostHandle() const { return postModelDefHandle; }
    const soundReference_t& Sound() const { return soundRef; }
    const int* Areas() const { return PVSAreas; }
    int RawNumAreas() const { return numPVSAreas; }
    // Joins a team after master, bound to it (or unbound with a null bind master).
    void JoinAfter(vxSpawnTestEntity* master, vxEntity* boundTo);

private:
    void Event_ReachedPos() { calls.push_back("reachedpos"); }
    void Event_ReachedAng() { calls.push_back("reachedang"); }
    void Event_TeamBlocked(vxEntity* part, vxEntity* blocker);
    void Event_PartBlocked(vxEntity* blocker);
};

#endif
