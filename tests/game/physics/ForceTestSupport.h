// What the force tests share: a physics object that stands where a test puts it and records the
// forces, impulses and velocities it is given.
#ifndef VX_TESTS_GAME_PHYSICS_FORCETESTSUPPORT_H
#define VX_TESTS_GAME_PHYSICS_FORCETESTSUPPORT_H

#include <vector>

#include "core/math/Matrix.h"
#include "core/math/Vector.h"
#include "game/physics/Physics_Base.h"

// Gives force tests a physics object whose pose, velocities and clip model are plain public
// fields, and logs what a force does to it. Pushes and velocity changes are appended in call
// order, so a test can check how many there were, their ids and their values. Nothing is
// integrated: a force leaves the pose as it was, and a body moves only when the test writes its
// origin or axis. Ids are recorded but select nothing, since all ids share one state.
struct vxRecordedPush {
    int id;
    vxVec3 point;
    vxVec3 vector;
};

class vxRecordingPhysics : public vxPhysics_Base {
public:
    vxVec3 origin = vxVec3(0, 0, 0);
    vxMat3 axis = mat3Identity;
    vxVec3 linearVelocity = vxVec3(0, 0, 0);
    vxVec3 angularVelocity = vxVec3(0, 0, 0);
    vxVec3 pointVelocity = vxVec3(0, 0, 0);  // what the impact record says anywhere
    vxClipModel* clipModel = nullptr;        // not owned
    std::vector<vxRecordedPush> forces;
    std::vector<vxRecordedPush> impulses;
    std::vector<vxRecordedPush> linearVelocities;
    std::vector<vxRecordedPush> angularVelocities;

    const vxVec3& GetOrigin(int) const override { return origin; }
    const vxMat3& GetAxis(int) const override { return axis; }
    vxClipModel* GetClipModel(int) const override { return clipModel; }
    void AddForce(int id, const vxVec3& point, const vxVec3& force) override { forces.push_back({id, point, force}); }
    void ApplyImpulse(int id, const vxVec3& point, const vxVec3& impulse) override {
        impulses.push_back({id, point, impulse});
    }
    // Also stores the value, so a second evaluation starts from the first one's result. A velocity
    // has no point, hence the zero vector.
    void SetLinearVelocity(const vxVec3& v, int id) override {
        linearVelocities.push_back({id, vxVec3(0, 0, 0), v});
        linearVelocity = v;
    }
    void SetAngularVelocity(const vxVec3& w, int id) override {
        angularVelocities.push_back({id, vxVec3(0, 0, 0), w});
        angularVelocity = w;
    }
    const vxVec3& GetLinearVelocity(int) const override { return linearVelocity; }
    const vxVec3& GetAngularVelocity(int) const override { return angularVelocity; }
    // Replaces the whole record first, so nothing the caller left in it survives.
    void GetImpactInfo(int, const vxVec3&, vxImpactInfo* info) const override {
        *info = vxImpactInfo{};
        info->velocity = pointVelocity;
    }
};

#endif
