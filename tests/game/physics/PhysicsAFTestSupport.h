// What the figure tests share: a fixture over a flat floor (a solid slab whose top is z 0) with
// an entity that owns the figure, and builders for box bodies, joint chains and ragdolls.
#ifndef VX_TESTS_GAME_PHYSICS_PHYSICSAFTESTSUPPORT_H
#define VX_TESTS_GAME_PHYSICS_PHYSICSAFTESTSUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "game/SysCvar.h"
#include "game/physics/ClipModel.h"
#include "game/physics/Physics_AF.h"
#include "tests/game/physics/PhysicsTestSupport.h"

const int AF_TEST_ENTITY = 50;
const int AF_STEP_MSEC = 16;

class PhysicsAFFigureTest : public PhysicsTest {
protected:
    PhysicsAFFigureTest() {
        LoadBoxWorld(vxVec3(-2048, -2048, -16), vxVec3(2048, 2048, 0));
        ent = SpawnEntity(AF_TEST_ENTITY, "ragdoll_1");
        game.gravity.Set(0, 0, -1066);
        NewFigure();
    }

    void NewFigure() {
        if (af) {
            ent->ReplacePhysicsObject(nullptr);
        }
        af.reset(new vxPhysics_AF());
        af->SetSelf(ent);
        af->SetClipMask(CONTENTS_SOLID);
        ent->ReplacePhysicsObject(af.get());
    }

    // A figure that starts still would rest in its first step: waking it from rest adds the
    // gravity of its first step.
    void Wake() {
        af->PutToRest();
        af->Activate();
    }
    ~PhysicsAFFigureTest() override {
        ent->ReplacePhysicsObject(nullptr);
        af.reset();
        af_timeScale.SetFloat(1.0f);
        af_useLinearTime.SetBool(true);
        af_maxLinearVelocity.SetFloat(128.0f);
        af_jointFrictionScale.SetFloat(0.0f);
        af_skipFriction.SetBool(false);
    }

    // A box body of the given half extents at origin; density 0.01 unless given.
    static vxAFBody* Box(const char* name, const vxVec3& origin, const vxVec3& half, float density = 0.01f) {
        vxClipModel* model = new vxClipModel(BoxTrm(-half, half));
        model->SetPosition(origin, mat3Identity);
        model->SetContents(CONTENTS_BODY);
        return new vxAFBody(vxStr(name), model, density);
    }

    vxAFBody* AddBox(const char* name, const vxVec3& origin, const vxVec3& half, float density = 0.01f) {
        vxAFBody* b = Box(name, origin, half, density);
        af->AddBody(b);
        return b;
    }

    vxAFConstraint_BallAndSocketJoint* AddBall(const char* name, vxAFBody* b1, vxAFBody* b2, const vxVec3& anchor) {
        vxAFConstraint_BallAndSocketJoint* j = new vxAFConstraint_BallAndSocketJoint(vxStr(name), b1, b2);
        j->SetAnchor(anchor);
        af->AddConstraint(j);
        return j;
    }

    // n boxes of 8 x 4 x 4 in a row along x at height z, each joined to the next at their faces.
    void AddChain(int n, float z) {
        vxAFBody* previous = nullptr;
        for (int i = 0; i < n; i++) {
            const std::string name = "link" + std::to_string(i);
            vxAFBody* b = AddBox(name.c_str(), vxVec3(i * 8.0f, 0.0f, z), vxVec3(4, 2, 2));
            if (previous) {
                AddBall(("joint" + std::to_string(i)).c_str(), b, previous, vxVec3(i * 8.0f - 4.0f, 0.0f, z));
            }
            previous = b;
        }
    }

    // Steps count frames from the fixture's game time on.
    void Run(int count) {
        for (int i = 0; i < count; i++) {
            game.time += AF_STEP_MSEC;
            af->Evaluate(AF_STEP_MSEC, game.time);
        }
    }

    vxTestEntity* ent;
    std::unique_ptr<vxPhysics_AF> af;
};

#endif
